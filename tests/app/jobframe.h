// jobframe.h - the window procedure of a test's main frame: it hands the job
// system's messages to their handlers, as the program's main frame does.
#pragma once
#include <windows.h>
#include "talun/job.h"

inline LRESULT CALLBACK jobFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case UM_JOBDONE: Job_OnJobDone(reinterpret_cast<tJOB*>(lp)); return 0;
    case UM_JOBCONTINUE: return Job_OnJobContinue(reinterpret_cast<tJOB*>(lp));
    case UM_JOBFINISHSYNC: return Job_OnJobFinishSync(reinterpret_cast<tJOB*>(lp));
    case UM_JOBQUEUEEMPTY: Job_OnQueueEmpty(); return 0;
    case WM_TIMER:
        if (wp == YQ_JOB_TIMER)
            Job_OnTimer();
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}
