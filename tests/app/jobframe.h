// jobframe.h - the window procedure of a test's main frame: it hands the job
// system's messages to their handlers, as the program's main frame does.
#pragma once
#include <windows.h>
#include <functional>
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

// A message-only window of a class of the test's own (registered on first
// use) with the procedure.
inline HWND createMessageWindow(const char* className, WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// A message-only window of the class that hands the job system's messages
// on: a test's main frame.
inline HWND createJobFrame(const char* className) { return createMessageWindow(className, jobFrameProc); }

// Runs the thread's messages until the condition holds, at most ms
// milliseconds (a loaded machine builds peaks slowly).
inline bool pumpUntil(const std::function<bool()>& done, DWORD ms = 90000)
{
    const DWORD until = GetTickCount() + ms;
    MSG msg;
    while ((LONG)(until - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if (done())
            return true;
        Sleep(5);
    }
    return false;
}
