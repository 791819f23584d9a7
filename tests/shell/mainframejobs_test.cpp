// The main frame with background jobs: closing while a job runs asks
// first and keeps the frame when the user says no, the end of the session
// is refused the same way, batch mode closes the frame once the queue is
// done and the exit code is the job thread's (0 done, 1 cancelled,
// 2 failed), and refresh bits that arrive under the busy overlay wait for
// it.  Every test starts and shuts down the program of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/mediapool.h"
#include "talun/skin.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "../app/projectreach.h"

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

WaitJob* submit(HRESULT result, DWORD waitMs, DWORD flags = 0)
{
    WaitJob* job = reinterpret_cast<WaitJob*>(Job_Alloc(sizeof(WaitJob)));
    job->header.fdwFlags |= flags;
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

// A job with the overlay flag covers the frame with the busy overlay from
// its submission to its end: the mouse reaches the overlay, not the frame,
// it holds the focus, and it goes when the job is done.
TEST_F(DISABLED_MainFrameJobs, BusyOverlayCoversTheFrameDuringALongJob)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    ASSERT_EQ(frame->hwndBusyOverlay, nullptr);
    WaitJob* job = submit(S_OK, 1500, YQJOB_BUSYOVERLAY);
    ASSERT_NE(job, nullptr);
    HWND overlay = frame->hwndBusyOverlay;
    ASSERT_NE(overlay, nullptr);
    char cls[64] = "";
    GetClassNameA(overlay, cls, sizeof cls);
    EXPECT_STREQ(cls, YQKRN_PLEXIGLAS_CLASS);
    EXPECT_EQ(GetParent(overlay), frame_);
    EXPECT_NE(GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    RECT client, covered;
    GetClientRect(frame_, &client);
    GetWindowRect(overlay, &covered);
    MapWindowPoints(nullptr, frame_, (POINT*)&covered, 2);
    EXPECT_EQ(covered.left, 0);
    EXPECT_EQ(covered.top, 0);
    EXPECT_EQ(covered.right, client.right);
    // Down to the status bar, whose cancel button stays uncovered from the
    // start (the frame's redraw is off while the overlay is made).
    {
        const tMAINFRAME* record = MainFrame_GetRecord();
        const bool statusShown = record->hwndStatusBar && IsWindowVisible(record->hwndStatusBar);
        EXPECT_EQ(covered.bottom, statusShown ? record->yStatusBar : client.bottom);
    }
    EXPECT_EQ(GetFocus(), overlay);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(frame_, &middle);
    // The middle lies over the Tracks window, which the overlay covers with
    // the cover every pane gets: a point there hits a cover.
    HWND hit = WindowFromPoint(middle);
    char hitClass[64] = "";
    GetClassNameA(hit, hitClass, sizeof hitClass);
    EXPECT_STREQ(hitClass, YQKRN_PLEXIGLAS_CLASS) << "the middle of the frame is covered";
    EXPECT_TRUE(hit == overlay || IsChild(frame_, hit));
    EXPECT_EQ(guitest::shoot(frame_, "frame_busyoverlay"), "");
    // The frame grows: the overlay follows.
    RECT outer;
    GetWindowRect(frame_, &outer);
    SetWindowPos(frame_, nullptr, 0, 0, outer.right - outer.left + 40, outer.bottom - outer.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(frame_, &client);
    GetWindowRect(overlay, &covered);
    MapWindowPoints(nullptr, frame_, (POINT*)&covered, 2);
    EXPECT_EQ(covered.right, client.right);
    // Down to the status bar, which stays uncovered.
    const tMAINFRAME* record = MainFrame_GetRecord();
    const bool statusShown = record->hwndStatusBar && IsWindowVisible(record->hwndStatusBar);
    EXPECT_EQ(covered.bottom, statusShown ? record->yStatusBar : client.bottom);
    // The job ends: the overlay goes.
    const DWORD start = GetTickCount();
    MSG m;
    while (frame->hwndBusyOverlay && GetTickCount() - start < 20000) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(5);
    }
    EXPECT_EQ(frame->hwndBusyOverlay, nullptr);
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_FALSE(Job_IsBusy());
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

namespace {

// A short 16-bit mono WAV file of a tone.
bool writeToneFile(const std::string& path)
{
    const DWORD frames = 4410, data = frames * 2;
    std::string bytes("RIFF", 4);
    auto word = [&](DWORD v, int n) { bytes.append(reinterpret_cast<const char*>(&v), (size_t)n); };
    word(36 + data, 4);
    bytes += "WAVEfmt ";
    word(16, 4), word(1, 2), word(1, 2), word(44100, 4), word(88200, 4), word(2, 2), word(16, 2);
    bytes += "data";
    word(data, 4);
    for (DWORD i = 0; i < frames; ++i)
        word((DWORD)(WORD)(short)((i % 100) * 300 - 15000), 2);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    const bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, bytes.data(), (DWORD)bytes.size(), &put, nullptr) &&
                    put == bytes.size();
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    return ok;
}

// A recoloured image of the skin: one of the frame's images that follows
// the system colours and has a colour table.
tSKINIMAGE* recolouredImage()
{
    for (tSKINIMAGE* i : {&g_Skin.imgBackground, &g_Skin.imgTrackHeader, &g_Skin.imgScribblePad,
                          &g_Skin.imgHorzFaderSilk, &g_Skin.imgVertFaderSilk, &g_Skin.imgVertStereoFaderSilk,
                          &g_Skin.imgHorzAssignSilk, &g_Skin.imgHorzScrubSilk, &g_Skin.imgHorzFaderThumb,
                          &g_Skin.imgVertFaderThumb, &g_Skin.imgVertStereoFaderThumb, &g_Skin.imgHorzAssignThumb,
                          &g_Skin.imgScrubThumb, &g_Skin.imgScrubSetThumb})
        if (i->dib && (i->flags & SKINIMG_COLORIZE) && i->dib->biBitCount <= 8)
            return i;
    return nullptr;
}

}  // namespace

// The frame's refresh handles the media pool's bit (media that no event
// uses leave the pool) and the time settings' bit; a change of the system
// colours recolours the skin.
TEST_F(DISABLED_MainFrameJobs, RefreshBitsAndSystemColoursReachTheirConsumers)
{
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string tone = std::string(temp) + "talun_unused_tone.wav";
    ASSERT_TRUE(writeToneFile(tone));
    YQMEDIA* media = nullptr;
    ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(project, tone.c_str(), nullptr, &media)));
    ASSERT_EQ(project->hMediaPool->count, 1);
    tMAINFRAME* frame = MainFrame_GetRecord();
    MainFrame_ApplyRefresh(frame, YQPR_TIMESETTINGS, TRUE);
    EXPECT_EQ(project->hMediaPool->count, 1) << "only the media pool's bit purges";
    MainFrame_ApplyRefresh(frame, YQPR_MEDIAPOOL, TRUE);
    EXPECT_EQ(project->hMediaPool->count, 0) << "the media no event uses left the pool";
    DeleteFileA(tone.c_str());

    tSKINIMAGE* image = recolouredImage();
    ASSERT_NE(image, nullptr) << "the skin has a recoloured image";
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(image->dib) + image->dib->biSize);
    const int entries = image->dib->biClrUsed ? (int)image->dib->biClrUsed : 1 << image->dib->biBitCount;
    const std::vector<RGBQUAD> coloured(table, table + entries);
    // Colours of another system setting, as they stood before a change.
    for (int i = 0; i < entries; ++i)
        table[i] = RGBQUAD{1, 2, 3, 0};
    SendMessageA(frame_, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(memcmp(coloured.data(), table, entries * sizeof(RGBQUAD)), 0)
        << "the skin follows the system colours again";
}
