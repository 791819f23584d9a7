// The main frame with background jobs: closing while a job runs asks
// first and keeps the frame when the user says no, the end of the session
// is refused the same way, batch mode closes the frame once the queue is
// done and the exit code is the job thread's (0 done, 1 cancelled,
// 2 failed), and refresh bits that arrive under the busy overlay wait for
// it.  Every test starts and shuts down the program of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/job.h"
#include "talun/project.h"
#include "windowcapture.h"
#include "dialogdriver.h"

namespace {

int g_answer = IDNO;
int g_boxes = 0;
std::string g_lastBox;

int CALLBACK answerBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    ++g_boxes;
    g_lastBox = text ? text : "";
    return g_answer;
}

struct WaitJob {
    tJOB header;
    HRESULT result;     // what the work answers when it is not cancelled
    DWORD waitMs;       // how long the work runs unless cancelled
    volatile LONG ran;
};

HRESULT CALLBACK waitRoutine(tJOB* job, int mode)
{
    WaitJob* w = reinterpret_cast<WaitJob*>(job);
    if (mode != 0)
        return job->hrResult;
    InterlockedExchange(&w->ran, 1);
    for (DWORD waited = 0; waited < w->waitMs; waited += 5) {
        if (job->fdwFlags & YQJOB_CANCEL)
            return YQ_E_CANCELLED;
        Sleep(5);
    }
    return w->result;
}

WaitJob* submit(HRESULT result, DWORD waitMs)
{
    WaitJob* job = reinterpret_cast<WaitJob*>(Job_Alloc(sizeof(WaitJob)));
    job->header.pfnRoutine = waitRoutine;
    job->header.iErrorContext = YQERR_CTX_GENERAL;
    job->result = result;
    job->waitMs = waitMs;
    if (FAILED(Job_Submit(&job->header)))
        return nullptr;
    return job;
}

bool waitUntilRunning(WaitJob* job)
{
    for (int i = 0; i < 2000 && !job->ran; ++i)
        Sleep(5);
    return job->ran != 0;
}

class DISABLED_MainFrameJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(YqMsgBoxSetHook(answerBox, 0));
        g_boxes = 0;
        g_lastBox.clear();
    }
    void TearDown() override
    {
        if (MainFrame_GetWindow()) {
            g_answer = IDYES;
            PostMessageA(MainFrame_GetWindow(), WM_CLOSE, 0, 0);
            App_MessageLoop();
        }
        App_Shutdown(0);
    }
    HWND frame_ = nullptr;
};

}  // namespace

TEST_F(DISABLED_MainFrameJobs, ClosingWhileAJobRunsAsksAndKeepsTheFrameOnNo)
{
    WaitJob* job = submit(S_OK, 60000);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(waitUntilRunning(job));

    g_answer = IDNO;
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame_)) << "the user kept the job: the frame stays";
    EXPECT_EQ(g_boxes, 1);
    EXPECT_NE(g_lastBox.find("A background operation is currently in progress."), std::string::npos) << g_lastBox;
    EXPECT_NE(g_lastBox.find("Talun cannot shut down"), std::string::npos) << g_lastBox;
    EXPECT_EQ(SendMessageA(frame_, WM_QUERYENDSESSION, 0, 0), 0) << "the session may not end";
    EXPECT_TRUE(Job_IsBusy());

    // Yes cancels the job and waits for it; the session may end, and the
    // loop ends with the code of a cancelled run.
    g_answer = IDYES;
    EXPECT_EQ(SendMessageA(frame_, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(Job_IsBusy());
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_EQ(App_MessageLoop(), 1);
    EXPECT_EQ(MainFrame_GetWindow(), nullptr);
}

// Batch mode: the post-start message waits for the queue, then closes the
// frame; the loop's result is the job thread's exit code.
TEST_F(DISABLED_MainFrameJobs, BatchModeClosesWhenTheQueueIsDone)
{
    App_ChangeFlags(0, APPF_EXIT);
    WaitJob* job = submit(S_OK, 300);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(App_MessageLoop(), 0);
    EXPECT_EQ(MainFrame_GetWindow(), nullptr);
    EXPECT_EQ(g_boxes, 0);
}

// The failure is shown once in the kernel's error box, owned by the frame.
TEST_F(DISABLED_MainFrameJobs, BatchModeExitCodeOfAFailedJobIsTwo)
{
    App_ChangeFlags(0, APPF_EXIT);
    ASSERT_NE(submit(E_FAIL, 50), nullptr);
    int boxes = 0;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND box = dialogtest::waitForDialog(thread, "Halvorn Ostrel Talun", 20000);
        if (!d.expect(box != nullptr, "the error box appears"))
            return;
        ++boxes;
        d.expect(GetWindow(box, GW_OWNER) == frame_, "the frame owns the box");
        dialogtest::pressButton(box, IDOK);
        d.expect(dialogtest::waitFor([box] { return !IsWindow(box); }, 20000), "the box closes");
        d.expect(dialogtest::waitForDialog(thread, "Halvorn Ostrel Talun", 1500) == nullptr, "shown once");
    });
    EXPECT_EQ(App_MessageLoop(), 2);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(MainFrame_GetWindow(), nullptr);
}

// Refresh bits wait while the busy overlay is up and are applied once,
// when they are forced through (as the job completions do).
TEST_F(DISABLED_MainFrameJobs, RefreshUnderTheBusyOverlayWaitsAndAppliesOnce)
{
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    YQTRACK* track = nullptr;
    ASSERT_EQ(Project_AddTrack(&track, project, 2, -1, nullptr), S_OK);
    ASSERT_EQ(Project_DeleteTrack(project, track, FALSE), S_OK);
    ASSERT_EQ(Project_GetDeletedTrackList(project)->count, 1);

    tMAINFRAME* frame = MainFrame_GetRecord();
    HWND overlay = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, frame_, nullptr, nullptr, nullptr);
    frame->hwndBusyOverlay = overlay;
    MainFrame_AddRefresh(YQPR_DELETEDTRACK);
    MainFrame_FlushPendingRefresh();
    EXPECT_EQ(*MainFrame_GetPendingRefreshWord(), 0u) << "taken from the word";
    EXPECT_NE(frame->dwDeferredRefresh & YQPR_DELETEDTRACK, 0u) << "held in the frame";
    EXPECT_EQ(Project_GetDeletedTrackList(project)->count, 1) << "nothing applied under the overlay";

    MainFrame_FlushPendingRefreshNow();  // nothing pending: the held bits stay
    MainFrame_ApplyRefresh(frame, 0, TRUE);
    EXPECT_EQ(frame->dwDeferredRefresh, 0u);
    EXPECT_EQ(Project_GetDeletedTrackList(project)->count, 0) << "the deleted track is freed";
    frame->hwndBusyOverlay = nullptr;
    DestroyWindow(overlay);
}
