// job.cpp - the background job thread.
//
// Threads: the UI thread submits jobs, completes them (the main frame's
// handlers of UM_JOBDONE, UM_JOBCONTINUE, UM_JOBFINISHSYNC and
// UM_JOBQUEUEEMPTY call the Job_On... functions) and shows their progress;
// the job thread runs their work one after the other.
//
// Lock (its place in the program's lock order: app/threads.md): the work
// queue's critical section is the job lock; it guards every
// counter, flag and the running job pointer of the job system and both
// queues.  It is never held while a message is sent to the UI thread or
// while a job's routine runs.
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <objbase.h>
#include "talun/job.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "talunk/language.h"
#include "talunk/msgbox.h"
#include "talunk/paths.h"
#include "talunk/printf.h"
#include "common/lock.h"

namespace {

tJOBSYSTEM g_jobs;
bool g_started = false;
volatile LONG g_quiet = 0;  // no error boxes: a batch run without a window
// The worst a completion of the current batch reported: 0 nothing, 2 a
// failure or a notice.  The exit code is never better.
volatile LONG g_worstReport = 0;
// What the final status of the run (the jobs since the thread was last
// idle) tells, under the job lock: a failure, else a cancel, else the last
// success.  A job that completes after a cancelled one (the peaks a view
// asks for once a render is gone) does not turn the cancel into a success.
HRESULT g_runShown = S_OK;

int shownRank(HRESULT hr) { return hr == YQ_E_CANCELLED ? 1 : FAILED(hr) ? 2 : 0; }

void noteReport(LONG level)
{
    LONG seen = g_worstReport;
    while (level > seen) {
        const LONG was = InterlockedCompareExchange(&g_worstReport, level, seen);
        if (was == seen)
            break;
        seen = was;
    }
}

CRITICAL_SECTION& jobLock() { return g_jobs.Work.cs; }

HRESULT CALLBACK defaultRoutine(tJOB* job, int) { return job->hrResult; }

void formatText(UINT id, LPSTR buffer, int size, const void* argument, bool isNumber)
{
    char format[512];
    buffer[0] = 0;
    if (!id || YqLoadString(App_GetLanguage(), id, format, sizeof(format)) <= 0)
        return;
    char text[2048];
    if (isNumber)
        YqPrintF(text, format, *static_cast<const DWORD*>(argument));
    else
        YqPrintF(text, format, static_cast<LPCSTR>(argument));
    strncpy(buffer, text, (size_t)size - 1);
    buffer[size - 1] = 0;
}

void CALLBACK defaultStatus(tJOB* job, LPSTR buffer, int size)
{
    const char* name = (job->fdwFlags & YQJOB_HASPATH) ? YqGetFileNamePtr(job->szFilePath) : "";
    formatText(job->idsStatus, buffer, size, name, false);
}

void startTimer()
{
    HWND frame = MainFrame_GetWindow();
    bool start;
    {
        talun::Lock lock(jobLock());
        start = g_jobs.idProgressTimer == 0 && frame;
        if (start)
            g_jobs.idProgressTimer = YQ_JOB_TIMER;
    }
    if (start)
        SetTimer(frame, YQ_JOB_TIMER, 250, nullptr);
}

void lowerBusyOverlay()
{
    bool hide;
    {
        talun::Lock lock(jobLock());
        if (g_jobs.cBusyOverlay > 0)
            --g_jobs.cBusyOverlay;
        hide = g_jobs.cBusyOverlay == 0;
    }
    if (hide)
        MainFrame_HideBusyOverlay();
}

void lowerModal()
{
    talun::Lock lock(jobLock());
    if (g_jobs.cModal > 0)
        --g_jobs.cModal;
}

void post(UINT message, tJOB* job)
{
    if (HWND frame = MainFrame_GetWindow())
        PostMessageA(frame, message, 0, (LPARAM)job);
}

LRESULT send(UINT message, tJOB* job)
{
    HWND frame = MainFrame_GetWindow();
    return frame ? SendMessageA(frame, message, 0, (LPARAM)job) : 0;
}

// The completion's result: a success gives way to an error the kernel's
// error details recorded on the way, during this completion; what an
// earlier job or another part left there is not this job's failure.
HRESULT completionResult(tJOB* job, bool callRoutine)
{
    const HRESULT before = YqErrorHandler_GetLastError();
    HRESULT hr = job->hrResult;
    if (callRoutine)
        hr = job->pfnRoutine ? job->pfnRoutine(job, 1) : job->hrResult;
    if (SUCCEEDED(hr)) {
        HRESULT recorded = YqErrorHandler_GetLastError();
        if (FAILED(recorded) && recorded != before)
            hr = recorded;
    }
    return hr;
}

// Without a window no one is there to press OK: the failure becomes a line
// of the error details (and of the standard error output, when the program
// has one) instead of a box, and the run's exit code tells it.
void noteErrorWithoutWindow(tJOB* job, HRESULT hr)
{
    if (hr == YQ_E_CANCELLED)
        return;
    // The text the box would show, with its detail lines, goes to the
    // standard error stream and stays behind as the error details.
    const char* name = (job->fdwFlags & YQJOB_HASPATH) ? YqGetFileNamePtr(job->szFilePath) : nullptr;
    char text[4096];
    YqErrorHandler_GetText(job->iErrorContext, hr, name, FALSE, text, (int)sizeof(text) - 2);
    YqErrorHandler_DetailsAddText(hr, text);
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        lstrcatA(text, "\r\n");
        WriteFile(out, text, (DWORD)lstrlenA(text), &written, nullptr);
    }
}

void showError(tJOB* job, HRESULT hr)
{
    if (hr == S_OK || hr == 1)
        return;
    // A failure or a notice of this batch marks the run; a cancel (also a
    // superseded job's) leaves the exit code to the last result.
    bool thisBatch;
    {
        talun::Lock lock(jobLock());
        thisBatch = job->nBatch == g_jobs.nBatchCounter;
    }
    if (hr != YQ_E_CANCELLED && thisBatch)
        noteReport(2);
    if (g_quiet || App_IsNoWindow()) {
        noteErrorWithoutWindow(job, hr);
        return;
    }
    Splash_Close();
    const char* name = (job->fdwFlags & YQJOB_HASPATH) ? YqGetFileNamePtr(job->szFilePath) : nullptr;
    YqErrorHandler_MsgBox(MainFrame_GetWindow(), MB_ICONEXCLAMATION, job->iErrorContext, hr, name, FALSE);
}

// The failing job's completion decides for the held jobs: they resume when
// it ends in success, else they are cancelled.
void decideHeld(tJOB* job, HRESULT hr)
{
    bool failed;
    {
        talun::Lock lock(jobLock());
        failed = g_jobs.fFailed != 0;
    }
    if (failed && FAILED(job->hrResult))
        Job_ReleaseDeferred(SUCCEEDED(hr));
}

void finishSync(tJOB* job, bool callRoutine)
{
    HRESULT hr = completionResult(job, callRoutine);
    Job_RecordCompletion(job, hr);
    if (job->fdwFlags & YQJOB_BUSYOVERLAY)
        lowerBusyOverlay();
    MainFrame_FlushPendingRefresh();
    if (HWND frame = MainFrame_GetWindow())
        InvalidateRect(frame, nullptr, FALSE);
    showError(job, hr);
    decideHeld(job, hr);
    if (job->fdwFlags & YQJOB_SYNC)
        lowerModal();
    Job_Free(job);
}

DWORD WINAPI jobThread(LPVOID)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    g_jobs.eThreadState = YQJOBTHREAD_IDLE;
    for (;;) {
        tJOB* job = reinterpret_cast<tJOB*>(YqQueueRemove(&g_jobs.Work, 0));
        if (!job) {
            bool idle;
            {
                talun::Lock lock(jobLock());
                job = reinterpret_cast<tJOB*>(YqQueueRemove(&g_jobs.Work, 0));
                idle = job == nullptr;
                if (idle) {
                    g_jobs.pRunning = nullptr;
                    g_jobs.nProgress = 0;
                    g_jobs.eThreadState = YQJOBTHREAD_IDLE;
                    g_jobs.cSubmitted = 0;
                    g_jobs.cDone = 0;
                    g_jobs.msTotal = 0;
                }
            }
            if (idle) {
                post(UM_JOBQUEUEEMPTY, nullptr);
                YqQueueWait(&g_jobs.Work, INFINITE);
                g_jobs.eThreadState = YQJOBTHREAD_WORKING;
                continue;
            }
        }
        if (job->eKind == YQJOB_KIND_END)
            break;
        if (job->eKind == YQJOB_KIND_DROP)
            continue;

        bool cancelled;
        {
            talun::Lock lock(jobLock());
            g_jobs.pRunning = job;
            g_jobs.eThreadState = YQJOBTHREAD_WORKING;
            cancelled = g_jobs.fCancel != 0;
        }
        HRESULT hr = YQ_E_CANCELLED;
        bool superseded = false;
        if (!cancelled) {
            // Error details of an earlier job must not fail this one.
            YqErrorHandler_DetailsInit();
            const DWORD start = GetTickCount();
            hr = job->pfnRoutine ? job->pfnRoutine(job, 0) : job->hrResult;
            const DWORD spent = GetTickCount() - start;
            talun::Lock lock(jobLock());
            g_jobs.msTotal += spent;
            if (g_jobs.fCancel || (job->fdwFlags & YQJOB_CANCEL)) {
                // A job that a newer one superseded gives way to it: its
                // cancellation holds nothing back.
                superseded = !g_jobs.fCancel && (job->fdwFlags & YQJOB_SUPERSEDE);
                g_jobs.fCancel = 0;
                // A cancel that came after the work was put in place is too
                // late: what it replaced is gone, and the job is done.
                if (SUCCEEDED(hr) && !(job->fdwFlags & YQJOB_COMMITTED))
                    hr = YQ_E_CANCELLED;
            }
        }
        job->hrResult = hr;

        EnterCriticalSection(&jobLock());
        if (FAILED(hr) && !superseded) {
            g_jobs.fFailed = 1;
            LONG held = 0;
            tYQQELM* end = nullptr;
            while (tYQQELM* e = YqQueueRemove(&g_jobs.Work, 0)) {
                if (reinterpret_cast<tJOB*>(e)->eKind == YQJOB_KIND_END) {
                    end = e;  // the end of the thread is never held back
                    continue;
                }
                YqQueueInsert(&g_jobs.Deferred, e);
                ++held;
            }
            if (end)
                YqQueueInsertHead(&g_jobs.Work, end);
            g_jobs.cDeferred = held;
            g_jobs.nFailedOrdinal = g_jobs.cDone + 1;
        }
        if (hr == YQ_S_CONTINUEONUI || (job->fdwFlags & YQJOB_SYNC)) {
            LeaveCriticalSection(&jobLock());
            send(hr == YQ_S_CONTINUEONUI ? UM_JOBCONTINUE : UM_JOBFINISHSYNC, job);
            EnterCriticalSection(&jobLock());
            g_jobs.pRunning = nullptr;
        } else {
            g_jobs.pRunning = nullptr;
            Job_RecordCompletion(job, hr);
            post(UM_JOBDONE, job);
        }
        g_jobs.cLastDone = g_jobs.cDone;
        g_jobs.msLastTotal = g_jobs.msTotal;
        LeaveCriticalSection(&jobLock());
    }
    CoUninitialize();
    g_jobs.eThreadState = YQJOBTHREAD_ENDED;
    return 0;
}

}  // namespace

tJOBSYSTEM* Job_GetSystem(void) { return &g_jobs; }

void Job_SetQuiet(BOOL on) { InterlockedExchange(&g_quiet, on ? 1 : 0); }

BOOL Job_StartThread(DWORD_PTR)
{
    if (g_started)
        return TRUE;
    memset(&g_jobs, 0, sizeof(g_jobs));
    InterlockedExchange(&g_worstReport, 0);
    if (!YqQueueInitialize(&g_jobs.Work))
        return FALSE;
    if (!YqQueueInitialize(&g_jobs.Deferred)) {
        YqQueueDelete(&g_jobs.Work);
        return FALSE;
    }
    g_jobs.eThreadState = YQJOBTHREAD_IDLE;
    g_jobs.hThread = CreateThread(nullptr, 0, jobThread, nullptr, 0, &g_jobs.idThread);
    if (!g_jobs.hThread) {
        YqQueueDelete(&g_jobs.Deferred);
        YqQueueDelete(&g_jobs.Work);
        return FALSE;
    }
    g_started = true;
    return TRUE;
}

HRESULT Job_StopThread(DWORD_PTR)
{
    if (!g_started)
        return S_OK;
    static tJOB endJob;
    memset(&endJob, 0, sizeof(endJob));
    endJob.cbSize = sizeof(endJob);
    endJob.eKind = YQJOB_KIND_END;
    {
        talun::Lock lock(jobLock());
        g_jobs.fCancel = 1;
        if (g_jobs.pRunning)
            g_jobs.pRunning->fdwFlags |= YQJOB_CANCEL;
    }
    // The end job goes first: the running job finishes, the queued ones never start.
    YqQueueInsertHead(&g_jobs.Work, &endJob.Links);
    // The running job may be sending its completion to the main frame on
    // this thread: the messages sent to this thread are taken while waiting.
    while (MsgWaitForMultipleObjects(1, &g_jobs.hThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(g_jobs.hThread);
    g_jobs.hThread = nullptr;
    // Jobs left behind are freed without their completion.
    for (tYQQHEAD* q : {&g_jobs.Work, &g_jobs.Deferred})
        while (tYQQELM* e = YqQueueRemove(q, 0))
            if (e != &endJob.Links)
                free(e);
    if (g_jobs.idProgressTimer) {
        if (HWND frame = MainFrame_GetWindow())
            KillTimer(frame, YQ_JOB_TIMER);
        g_jobs.idProgressTimer = 0;
    }
    YqQueueDelete(&g_jobs.Deferred);
    YqQueueDelete(&g_jobs.Work);
    g_started = false;
    return S_OK;
}

tJOB* Job_Alloc(DWORD cbSize)
{
    if (cbSize < sizeof(tJOB))
        cbSize = sizeof(tJOB);
    tJOB* job = static_cast<tJOB*>(calloc(1, cbSize));
    if (!job)
        return nullptr;
    job->cbSize = cbSize;
    job->eKind = YQJOB_KIND_NORMAL;
    job->pfnRoutine = defaultRoutine;
    job->pfnStatus = defaultStatus;
    return job;
}

void Job_Free(tJOB* job)
{
    if (!job)
        return;
    if (g_started) {
        talun::Lock lock(jobLock());
        if (g_jobs.pRunning == job)
            g_jobs.pRunning = nullptr;
    }
    free(job);
}

HRESULT Job_Submit(tJOB* job)
{
    bool showOverlay = false;
    {
        talun::Lock lock(jobLock());
        if (job->fdwFlags & YQJOB_SYNC)
            ++g_jobs.cModal;
        if ((job->fdwFlags & YQJOB_BUSYOVERLAY) && g_jobs.cBusyOverlay++ == 0)
            showOverlay = true;
        if (job->fdwFlags & YQJOB_NEWBATCH) {
            // A new batch reports afresh.
            InterlockedExchange(&g_worstReport, 0);
            ++g_jobs.nBatchCounter;
            if (g_jobs.fFailed)
                Job_ReleaseDeferred(FALSE);
        }
        job->nBatch = g_jobs.nBatchCounter;
        if (g_jobs.pRunning && (g_jobs.pRunning->fdwFlags & YQJOB_SUPERSEDE))
            g_jobs.pRunning->fdwFlags |= YQJOB_CANCEL;
        if (g_jobs.fFailed) {
            ++g_jobs.cDeferred;
            YqQueueInsert(&g_jobs.Deferred, &job->Links);
        } else {
            ++g_jobs.cSubmitted;
            YqQueueInsert(&g_jobs.Work, &job->Links);
        }
    }
    if (showOverlay)
        MainFrame_ShowBusyOverlay();
    startTimer();
    return S_OK;
}

HRESULT Job_SubmitUrgent(tJOB* job)
{
    YqQueueInsertHead(&g_jobs.Work, &job->Links);
    startTimer();
    return S_OK;
}

void Job_SetProgress(DWORD_PTR, LONG percent)
{
    talun::Lock lock(jobLock());
    g_jobs.nProgress = percent;
}

void Job_RecordCompletion(tJOB* job, HRESULT result)
{
    (void)job;
    talun::Lock lock(jobLock());
    g_jobs.nProgress = 0;
    g_jobs.hrLast = result;
    if (g_jobs.cDone == 0 || shownRank(result) >= shownRank(g_runShown))
        g_runShown = result;
    ++g_jobs.cDone;
}

void Job_ReleaseDeferred(BOOL resume)
{
    std::vector<tJOB*> cancelled;
    {
        talun::Lock lock(jobLock());
        if (resume) {
            g_jobs.cSubmitted = g_jobs.cDone = g_jobs.nFailedOrdinal;
            while (tYQQELM* e = YqQueueRemove(&g_jobs.Deferred, 0)) {
                YqQueueInsert(&g_jobs.Work, e);
                ++g_jobs.cSubmitted;
            }
        } else {
            while (tYQQELM* e = YqQueueRemove(&g_jobs.Deferred, 0))
                cancelled.push_back(reinterpret_cast<tJOB*>(e));
        }
        g_jobs.fCancel = 0;
        g_jobs.fFailed = 0;
        g_jobs.cDeferred = 0;
        g_jobs.nFailedOrdinal = 0;
    }
    for (tJOB* job : cancelled) {
        job->hrResult = YQ_E_CANCELLED;
        if (job->pfnRoutine)
            job->pfnRoutine(job, 1);
        if (job->fdwFlags & YQJOB_BUSYOVERLAY)
            lowerBusyOverlay();
        if (job->fdwFlags & YQJOB_SYNC)
            lowerModal();
        Job_Free(job);
    }
}

void Job_UpdateStatus(void)
{
    char text[YQ_JOB_STATUS_SIZE];
    text[0] = 0;
    bool busy;
    LONG progress, done, submitted, lastDone;
    HRESULT last;
    DWORD lastTotal;
    {
        talun::Lock lock(jobLock());
        busy = g_jobs.pRunning || g_jobs.cSubmitted > 0 || g_jobs.fFailed;
        if (g_jobs.pRunning && g_jobs.pRunning->pfnStatus)
            g_jobs.pRunning->pfnStatus(g_jobs.pRunning, text, sizeof(text));
        progress = g_jobs.nProgress;
        done = g_jobs.cDone;
        submitted = g_jobs.cSubmitted;
        lastDone = g_jobs.cLastDone;
        last = g_runShown;
        lastTotal = g_jobs.msLastTotal;
    }
    if (busy) {
        StatusBar_ShowProgress(TRUE, text);
        StatusBar_SetProgress(progress, done, submitted);
        return;
    }
    if (StatusBar_IsProgressShown() && lastDone > 0) {
        const UINT id = last == YQ_E_CANCELLED ? IDS_JOB_CANCELLED : FAILED(last) ? IDS_JOB_FAILED : IDS_JOB_COMPLETE;
        formatText(id, text, sizeof(text), &lastTotal, true);
        StatusBar_ShowProgress(FALSE, text);
    } else if (StatusBar_IsProgressShown()) {
        StatusBar_ShowProgress(FALSE, "");
    }
    bool stop;
    {
        talun::Lock lock(jobLock());
        stop = g_jobs.idProgressTimer != 0;
        g_jobs.idProgressTimer = 0;
    }
    if (stop)
        if (HWND frame = MainFrame_GetWindow())
            KillTimer(frame, YQ_JOB_TIMER);
}

void Job_OnTimer(void) { Job_UpdateStatus(); }
void Job_OnQueueEmpty(void) { Job_UpdateStatus(); }

BOOL Job_IsBusy(void)
{
    if (!g_started)
        return FALSE;
    talun::Lock lock(jobLock());
    return g_jobs.pRunning || g_jobs.cSubmitted > 0 || g_jobs.fFailed;
}

int Job_GetExitCode(void)
{
    HRESULT last;
    {
        talun::Lock lock(jobLock());
        last = g_jobs.hrLast;
    }
    const int code = SUCCEEDED(last) ? 0 : last == YQ_E_CANCELLED ? 1 : 2;
    // A run that reported a failure, or a notice such as a damaged project
    // or missing media, does not end as a clean one.
    return code > (int)g_worstReport ? code : (int)g_worstReport;
}

void Job_RequestCancel(void)
{
    talun::Lock lock(jobLock());
    g_jobs.fCancel = 1;
    if (g_jobs.pRunning)
        g_jobs.pRunning->fdwFlags |= YQJOB_CANCEL;
}

BOOL Job_MarkCommitted(tJOB* job)
{
    if (!job)
        return FALSE;
    talun::Lock lock(jobLock());
    // The check and the mark are one step: a cancel comes either before
    // the work is put in place or after it.
    if (g_jobs.fCancel || (job->fdwFlags & YQJOB_CANCEL))
        return FALSE;
    job->fdwFlags |= YQJOB_COMMITTED;
    return TRUE;
}

void Job_RunModalLoop(void)
{
    auto busy = [] {
        if (Job_IsBusy())
            return true;
        talun::Lock lock(jobLock());
        return g_jobs.cModal > 0;
    };
    while (MainFrame_GetWindow() && busy()) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                Job_RequestCancel();
                break;
            }
            if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_CANCELMODE)
                Job_RequestCancel();
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (busy()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
        }
    }
    if (!MainFrame_GetWindow())
        PostQuitMessage(Job_GetExitCode());
}

BOOL Job_ConfirmCancelAtExit(void)
{
    if (!Job_IsBusy())
        return TRUE;
    Splash_Close();
    char text[1024];
    text[0] = 0;
    YqLoadString(App_GetLanguage(), IDS_JOB_CANCELEXIT, text, sizeof(text));
    // The program's own text is the format, so that its "$(AppName)" token is expanded.
    int answer = YqMsgBox(MainFrame_GetWindow(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, text);
    if (answer == IDNO)
        return FALSE;
    Job_RequestCancel();
    Job_RunModalLoop();
    return TRUE;
}

// ---- the main frame's handlers ----
void Job_OnJobDone(tJOB* job)
{
    HRESULT hr = completionResult(job, true);
    // A completion that fails after good work fails the run as well.
    if (FAILED(hr) && SUCCEEDED(job->hrResult)) {
        talun::Lock lock(jobLock());
        g_jobs.hrLast = hr;
    }
    if (job->fdwFlags & YQJOB_BUSYOVERLAY)
        lowerBusyOverlay();
    showError(job, hr);
    decideHeld(job, hr);
    Job_Free(job);
}

LRESULT Job_OnJobContinue(tJOB* job)
{
    Splash_Close();
    HRESULT hr = job->pfnRoutine ? job->pfnRoutine(job, 1) : job->hrResult;
    job->hrResult = hr;
    if (SUCCEEDED(hr)) {
        Job_SubmitUrgent(job);
        return 0;
    }
    finishSync(job, false);
    return 0;
}

LRESULT Job_OnJobFinishSync(tJOB* job)
{
    finishSync(job, true);
    return 0;
}
