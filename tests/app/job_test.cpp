// job_test.cpp - the background job thread with a message-only window as
// the main frame: order, completion, holding back after a failure, exit
// codes, cancellation and the progress display.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "talun/job.h"
#include "talunk/errorhandler.h"
#include "talunk/printf.h"
#include "appdoubles.h"
#include "jobframe.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"

namespace {

std::mutex g_logLock;
std::vector<std::string> g_log;
DWORD g_uiThread = 0;
std::atomic<bool> g_completionOffUi{false};

void note(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.push_back(s);
}

std::vector<std::string> takeLog()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    std::vector<std::string> copy;
    copy.swap(g_log);
    return copy;
}

struct TestJob {
    tJOB header;
    int id;
    HRESULT work;         // what the work answers
    HRESULT completion;   // what the completion answers (S_FALSE: the job's result)
    int waitForCancelMs;  // the work waits up to this long for its cancel bit
    int continues;        // times the work asks to continue on the UI thread
    bool commits;         // the work puts its result in place before it waits
    bool commitsLate;     // the work tries to put it in place after it waited
};

HRESULT CALLBACK testRoutine(tJOB* job, int mode)
{
    TestJob* t = reinterpret_cast<TestJob*>(job);
    char text[64];
    if (mode == 0) {
        if (t->commits)
            Job_MarkCommitted(job);
        for (int waited = 0; waited < t->waitForCancelMs && !(job->fdwFlags & YQJOB_CANCEL); waited += 5)
            Sleep(5);
        if (t->commitsLate && !Job_MarkCommitted(job)) {
            snprintf(text, sizeof(text), "w%d refused", t->id);
            note(text);
            return YQ_E_CANCELLED;
        }
        if (t->continues > 0) {
            --t->continues;
            snprintf(text, sizeof(text), "w%d+", t->id);
            note(text);
            return YQ_S_CONTINUEONUI;
        }
        snprintf(text, sizeof(text), "w%d", t->id);
        note(text);
        return t->work;
    }
    if (GetCurrentThreadId() != g_uiThread)
        g_completionOffUi = true;
    snprintf(text, sizeof(text), "c%d:%08lX", t->id, (unsigned long)job->hrResult);
    note(text);
    return t->completion == S_FALSE ? job->hrResult : t->completion;
}

TestJob* makeJob(int id, HRESULT work = S_OK, DWORD flags = 0)
{
    TestJob* t = reinterpret_cast<TestJob*>(Job_Alloc(sizeof(TestJob)));
    t->header.pfnRoutine = testRoutine;
    t->header.fdwFlags = flags;
    t->header.iErrorContext = 21;
    t->id = id;
    t->work = work;
    t->completion = S_FALSE;
    return t;
}

// Closes the error boxes the completions show and counts them.
class BoxCloser {
public:
    explicit BoxCloser(DWORD thread) : thread_(thread)
    {
        worker_ = std::thread([this] {
            while (!stop_) {
                HWND box = dialogtest::waitForDialog(thread_, nullptr, 50);
                if (!box)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(textLock_);
                    // Each box is checked as the user sees it.
                    const std::string name = std::string("job_") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                             "_" + std::to_string(boxes + 1);
                    problems_ += guitest::shoot(box, name, guitest::visibleControls(box));
                    texts_ += dialogtest::windowText(box) + "\n";
                    EnumChildWindows(box, collect, (LPARAM)&texts_);
                }
                ++boxes;
                dialogtest::pressButton(box, button);
                for (int i = 0; i < 50 && IsWindow(box) && IsWindowVisible(box); ++i)
                    Sleep(20);
                if (IsWindow(box) && IsWindowVisible(box))
                    PostMessageA(box, WM_CLOSE, 0, 0);
                for (int i = 0; i < 50 && IsWindow(box) && IsWindowVisible(box); ++i)
                    Sleep(20);
            }
        });
    }
    ~BoxCloser()
    {
        stop_ = true;
        worker_.join();
    }
    std::atomic<int> boxes{0};
    std::atomic<int> button{IDOK};  // the button pressed in each box
    // Every text the boxes showed, their captions and controls.
    std::string texts()
    {
        std::lock_guard<std::mutex> lock(textLock_);
        return texts_;
    }
    // What the screenshots of the boxes showed wrong ("" when nothing).
    std::string problems()
    {
        std::lock_guard<std::mutex> lock(textLock_);
        return problems_;
    }

private:
    static BOOL CALLBACK collect(HWND w, LPARAM lp)
    {
        *reinterpret_cast<std::string*>(lp) += dialogtest::windowText(w) + "\n";
        return TRUE;
    }
    std::mutex textLock_;
    std::string texts_;
    std::string problems_;
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

class Jobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_uiThread = GetCurrentThreadId();
        g_completionOffUi = false;
        takeLog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = jobFrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TalunJobTestFrame";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(frame, nullptr);
        appdoubles::shell() = appdoubles::Shell{};
        appdoubles::shell().mainFrame = frame;
        ASSERT_TRUE(Job_StartThread(0));
        YqPrintF_AddToken("AppName", "Talun");  // as start-up registers it
        closer.reset(new BoxCloser(GetCurrentThreadId()));
    }
    void TearDown() override
    {
        Job_StopThread(0);
        closer.reset();
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        EXPECT_FALSE(g_completionOffUi) << "a completion ran off the UI thread";
    }
    // Runs the modal loop, then the messages still queued for a while.
    void runToIdle()
    {
        Job_RunModalLoop();
        const DWORD until = GetTickCount() + 300;
        MSG msg;
        while ((LONG)(until - GetTickCount()) > 0) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(10);
        }
    }
    HWND frame = nullptr;
    std::unique_ptr<BoxCloser> closer;
};

TEST_F(Jobs, RunInOrderAndComplete)
{
    TestJob* slow = makeJob(1);
    slow->waitForCancelMs = 700;  // long enough for the progress timer
    Job_Submit(&slow->header);
    Job_Submit(&makeJob(2)->header);
    Job_Submit(&makeJob(3)->header);
    EXPECT_TRUE(Job_IsBusy());
    runToIdle();
    EXPECT_FALSE(Job_IsBusy());
    std::vector<std::string> log = takeLog();
    std::vector<std::string> work, done;
    for (auto& s : log)
        (s[0] == 'w' ? work : done).push_back(s);
    EXPECT_EQ(work, (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(done, (std::vector<std::string>{"c1:00000000", "c2:00000000", "c3:00000000"}));
    EXPECT_EQ(Job_GetExitCode(), 0);
    EXPECT_EQ(closer->boxes, 0);
    const std::string& status = appdoubles::shell().statusText;
    EXPECT_EQ(status.rfind("Complete: ", 0), 0u) << status;
    EXPECT_NE(status.find(" Seconds"), std::string::npos) << status;
    EXPECT_FALSE(appdoubles::shell().progressShown);
}

TEST_F(Jobs, ExitCodesForDoneCancelledAndFailed)
{
    struct Case {
        HRESULT work;
        int exitCode;
        int boxes;
    };
    // In order, in one run: a run that reported a failure ends with 2
    // whatever succeeds after it.
    const Case cases[] = {{S_OK, 0, 0}, {YQ_E_CANCELLED, 1, 0}, {E_FAIL, 2, 1}, {1, 2, 0}, {S_OK, 2, 0}};
    for (const Case& c : cases) {
        const int before = closer->boxes;
        Job_Submit(&makeJob(1, c.work)->header);
        runToIdle();
        EXPECT_EQ(Job_GetExitCode(), c.exitCode) << std::hex << c.work;
        EXPECT_EQ(closer->boxes - before, c.boxes) << std::hex << c.work;
        EXPECT_FALSE(Job_IsBusy());
    }
}

TEST_F(Jobs, FailureHoldsBackAndCancelsTheLaterJobs)
{
    Job_Submit(&makeJob(1, E_FAIL)->header);
    Job_Submit(&makeJob(2)->header);
    Job_Submit(&makeJob(3)->header);
    runToIdle();
    std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w2"), 0) << "a held job ran";
    EXPECT_EQ(std::count(log.begin(), log.end(), "w3"), 0) << "a held job ran";
    EXPECT_EQ(std::count(log.begin(), log.end(), "c2:8004E00C"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c3:8004E00C"), 1);
    EXPECT_EQ(closer->boxes, 1) << "one error box: the failing job's";
    EXPECT_EQ(Job_GetExitCode(), 2);
    EXPECT_FALSE(Job_IsBusy());
}

// Without a window no one would press OK: a failure shows no box, it is
// the error details' line and the run's exit code says 2.
TEST_F(Jobs, WithoutAWindowFailuresGoToTheDetailsNotToABox)
{
    appdoubles::shell().noWindow = TRUE;
    struct Case {
        HRESULT work;
        HRESULT completion;  // S_FALSE: the job's result
        int exitCode;
        HRESULT detail;      // the error details' last code afterwards
    } cases[] = {{YQ_E_CANTCREATE, S_FALSE, 2, YQ_E_CANTCREATE},
                 {S_OK, E_OUTOFMEMORY, 2, E_OUTOFMEMORY},
                 {YQ_E_CANCELLED, S_FALSE, 1, S_OK},
                 {S_OK, S_FALSE, 0, S_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.work << " " << c.completion);
        YqErrorHandler_DetailsInit();
        // Each case is a batch of its own: its exit code is its own.
        TestJob* job = makeJob(1, c.work, YQJOB_HASPATH | YQJOB_NEWBATCH);
        job->completion = c.completion;
        strcpy(job->header.szFilePath, "C:\\out\\read only.wav");
        Job_Submit(&job->header);
        runToIdle();
        EXPECT_EQ(Job_GetExitCode(), c.exitCode);
        EXPECT_EQ(YqErrorHandler_GetLastError(), c.detail);
    }
    EXPECT_EQ(closer->boxes, 0) << "no box waits for an answer";
    appdoubles::shell().noWindow = FALSE;
    // With a window the same failure is a box again.
    Job_Submit(&makeJob(2, YQ_E_CANTCREATE)->header);
    runToIdle();
    EXPECT_EQ(closer->boxes, 1);
}

TEST_F(Jobs, ErrorBoxNamesTheJobsFile)
{
    TestJob* job = makeJob(1, YQ_E_CANTOPEN, YQJOB_HASPATH);
    strcpy(job->header.szFilePath, "C:\\projects\\Evening Song.prj");
    Job_Submit(&job->header);
    runToIdle();
    ASSERT_EQ(closer->boxes, 1);
    const std::string shown = closer->texts();
    EXPECT_NE(shown.find("Evening Song.prj"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("C:\\projects"), std::string::npos) << "only the file name part is shown: " << shown;
    EXPECT_EQ(closer->problems(), "");
}

TEST_F(Jobs, HeldJobsResumeWhenTheCompletionSucceeds)
{
    TestJob* first = makeJob(1, E_FAIL);
    first->completion = S_OK;  // the completion recovers
    Job_Submit(&first->header);
    Job_Submit(&makeJob(2)->header);
    Job_Submit(&makeJob(3)->header);
    runToIdle();
    std::vector<std::string> log = takeLog();
    std::vector<std::string> work;
    for (auto& s : log)
        if (s[0] == 'w')
            work.push_back(s);
    EXPECT_EQ(work, (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(closer->boxes, 0);
    EXPECT_EQ(Job_GetExitCode(), 0);
}

TEST_F(Jobs, NewBatchCancelsTheHeldJobs)
{
    Job_Submit(&makeJob(1, E_FAIL)->header);
    Job_Submit(&makeJob(2)->header);
    ASSERT_TRUE(dialogtest::waitFor([] {
        EnterCriticalSection(&Job_GetSystem()->Work.cs);
        bool failed = Job_GetSystem()->fFailed != 0;
        LeaveCriticalSection(&Job_GetSystem()->Work.cs);
        return failed;
    }));
    Job_Submit(&makeJob(3, S_OK, YQJOB_NEWBATCH)->header);
    runToIdle();
    std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w2"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c2:8004E00C"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "w3"), 1) << "the new batch runs";
    EXPECT_EQ(Job_GetExitCode(), 0);
}

TEST_F(Jobs, StaleErrorDetailsNeverFailAGoodJob)
{
    YqErrorHandler_DetailsAddString(E_FAIL, "%s", "left over from an earlier command");
    ASSERT_EQ(YqErrorHandler_GetLastError(), E_FAIL);
    Job_Submit(&makeJob(1)->header);
    runToIdle();
    EXPECT_EQ(Job_GetExitCode(), 0);
    EXPECT_EQ(closer->boxes, 0);
}

TEST_F(Jobs, SupersededJobEndsCancelledAndTheNewOneRuns)
{
    TestJob* old = makeJob(1, S_OK, YQJOB_SUPERSEDE);
    old->waitForCancelMs = 5000;
    Job_Submit(&old->header);
    ASSERT_TRUE(dialogtest::waitFor([] { return Job_GetSystem()->pRunning != nullptr; }));
    Job_Submit(&makeJob(2)->header);
    runToIdle();
    std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "c1:8004E00C"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "w2"), 1);
    EXPECT_EQ(Job_GetExitCode(), 0);
}

// A cancel that comes while the work runs cancels it, unless the work had
// already put its result in place (a render's file moved over the old
// one): then the job is done and reported so.  Work that would put its
// result in place after the cancel came is refused.
TEST_F(Jobs, ACancelAfterTheWorkIsInPlaceLeavesItDone)
{
    struct Case {
        bool commits, commitsLate;
        DWORD flags;
        const char* completion;  // what the completion was told
        int exitCode;
    };
    const Case cases[] = {
        {false, false, 0, "c1:8004E00C", 1},
        {true, false, 0, "c1:00000000", 0},
        {false, false, YQJOB_SYNC, "c1:8004E00C", 1},
        {true, false, YQJOB_SYNC, "c1:00000000", 0},
        {false, true, 0, "c1:8004E00C", 1},
        {false, true, YQJOB_SYNC, "c1:8004E00C", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commits ? "in place" : c.commitsLate ? "too late" : "not in place") +
                     (c.flags ? ", sync" : ""));
        Job_Submit(&makeJob(0, S_OK, YQJOB_NEWBATCH)->header);
        runToIdle();
        takeLog();
        TestJob* job = makeJob(1, S_OK, c.flags | YQJOB_NEWBATCH);
        job->commits = c.commits;
        job->commitsLate = c.commitsLate;
        job->waitForCancelMs = 5000;
        Job_Submit(&job->header);
        // The cancel comes once the work runs (and, for work that commits
        // first, once it has).
        ASSERT_TRUE(dialogtest::waitFor([&] {
            return Job_GetSystem()->pRunning != nullptr &&
                   (!c.commits || (((volatile tJOB*)&job->header)->fdwFlags & YQJOB_COMMITTED));
        }));
        Job_RequestCancel();
        runToIdle();
        std::vector<std::string> log = takeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), c.completion), 1) << ::testing::PrintToString(log);
        EXPECT_EQ(std::count(log.begin(), log.end(), "w1 refused"), c.commitsLate ? 1 : 0)
            << ::testing::PrintToString(log);
        EXPECT_EQ(Job_GetExitCode(), c.exitCode);
        EXPECT_EQ(closer->boxes, 0) << "a cancel shows no box";
        // The cancel was taken: the next job runs.
        Job_Submit(&makeJob(2)->header);
        runToIdle();
        log = takeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "c2:00000000"), 1) << ::testing::PrintToString(log);
    }
}

TEST_F(Jobs, SyncContinueAndBusyOverlay)
{
    TestJob* sync = makeJob(1, S_OK, YQJOB_SYNC | YQJOB_BUSYOVERLAY);
    TestJob* cont = makeJob(2);
    cont->continues = 1;
    cont->completion = S_OK;
    Job_Submit(&sync->header);
    Job_Submit(&cont->header);
    EXPECT_EQ(appdoubles::shell().overlayShown, 1);
    runToIdle();
    std::vector<std::string> log = takeLog();
    EXPECT_EQ(log, (std::vector<std::string>{"w1", "c1:00000000", "w2+", "c2:0004E002", "w2", "c2:00000000"}));
    EXPECT_EQ(appdoubles::shell().overlayHidden, 1);
    EXPECT_GE(appdoubles::shell().flushes, 1);
    EXPECT_EQ(Job_GetSystem()->cModal, 0);
}

TEST_F(Jobs, ShutDownAsksBeforeCancellingARunningJob)
{
    EXPECT_TRUE(Job_ConfirmCancelAtExit()) << "nothing runs: nothing to ask";
    EXPECT_EQ(closer->boxes, 0);
    TestJob* running = makeJob(1);
    running->waitForCancelMs = 20000;
    Job_Submit(&running->header);
    ASSERT_TRUE(dialogtest::waitFor([] { return Job_GetSystem()->pRunning != nullptr; }));
    closer->button = IDNO;
    EXPECT_FALSE(Job_ConfirmCancelAtExit());
    EXPECT_EQ(closer->boxes, 1);
    EXPECT_NE(closer->texts().find("Talun cannot shut down until this operation is complete"), std::string::npos)
        << closer->texts();
    EXPECT_TRUE(Job_IsBusy()) << "No leaves the job running";
    EXPECT_EQ(closer->problems(), "");
    closer->button = IDYES;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(Job_ConfirmCancelAtExit());
    EXPECT_LT(GetTickCount() - start, 15000u) << "Yes cancels the job instead of waiting for it";
    EXPECT_FALSE(Job_IsBusy());
    runToIdle();
    EXPECT_EQ(Job_GetExitCode(), 1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"w1", "c1:8004E00C"}));
}

TEST_F(Jobs, StopThreadFreesQueuedJobsWithoutCompletion)
{
    TestJob* running = makeJob(1);
    running->waitForCancelMs = 5000;
    Job_Submit(&running->header);
    Job_Submit(&makeJob(2)->header);
    Job_Submit(&makeJob(3)->header);
    ASSERT_TRUE(dialogtest::waitFor([] { return Job_GetSystem()->pRunning != nullptr; }));
    const DWORD start = GetTickCount();
    EXPECT_EQ(Job_StopThread(0), S_OK);
    EXPECT_LT(GetTickCount() - start, 4000u) << "the running job was not asked to stop";
    std::vector<std::string> log = takeLog();
    EXPECT_EQ(log, (std::vector<std::string>{"w1"}));
    // The running job's completion message is left; it is not delivered here.
    MSG msg;
    while (PeekMessageA(&msg, frame, UM_JOBDONE, UM_JOBDONE, PM_REMOVE))
        free(reinterpret_cast<void*>(msg.lParam));
}

// A sync job finishing while the thread that owns the main frame stops the
// job thread: its completion, sent to the frame, is taken during the stop's
// wait instead of the two threads waiting for each other.  The frame's
// thread is a helper here, so that a stop that never returns fails the test.
TEST_F(Jobs, StopThreadTakesTheCompletionASyncJobSendsMeanwhile)
{
    Job_StopThread(0);  // started again below by the frame's own thread
    static std::atomic<bool> stopped;
    stopped = false;
    std::thread ui([] {
        HWND own = CreateWindowExA(0, "TalunJobTestFrame", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        appdoubles::shell().mainFrame = own;
        g_uiThread = GetCurrentThreadId();
        if (own && Job_StartThread(0)) {
            TestJob* sync = makeJob(1, S_OK, YQJOB_SYNC);
            sync->waitForCancelMs = 20000;  // works until the stop cancels it
            Job_Submit(&sync->header);
            dialogtest::waitFor([] { return Job_GetSystem()->pRunning != nullptr; });
            Job_StopThread(0);
        }
        stopped = true;
        if (own)
            DestroyWindow(own);
    });
    const bool done = dialogtest::waitFor([] { return stopped.load(); }, 60000);
    EXPECT_TRUE(done) << "the stop waited for a job that waited for the stopping thread";
    if (done)
        ui.join();
    else
        ui.detach();
    appdoubles::shell().mainFrame = frame;
    g_uiThread = GetCurrentThreadId();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"w1", "c1:8004E00C"}));
}

}  // namespace
