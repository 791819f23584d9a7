// The main frame's status bar as the program runs it: along the frame's
// bottom with its three read-outs, hidden and shown by its View command,
// the read-outs' warning colours, the record time computed at most once
// in five seconds, the progress texts, and a two-hour render cancelled
// from the bar's button, with Escape in the loop that waits for jobs and
// with Escape typed while the program's own loop runs: each keeps the file
// it was to replace and the bar tells the cancel.  The suite runs the real
// start-up in child processes (StatusBarRuns at the end).
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/render.h"
#include "talun/statusbar.h"
#include "statusbarreach.h"
#include "windowcapture.h"
#include "typedkeys.h"
#include "programrun.h"
#include "childrun.h"
#include "test_wav.h"
#include "fileopensubmit.h"

namespace {

HWND g_frame = nullptr;

template <typename F> bool pumpUntil(F done, DWORD timeoutMs = 60000)
{
    const DWORD until = GetTickCount() + timeoutMs;
    while (!done()) {
        if ((LONG)(GetTickCount() - until) > 0)
            return false;
        pumpFrame();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

std::string tempFolder()
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string folder = std::string(tmp) + "talun_statusbar_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    fclose(f);
    return ok;
}
std::vector<BYTE> readFile(const std::string& path)
{
    std::vector<BYTE> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        BYTE buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(f);
    }
    return bytes;
}

// A WAV file of one second of a quiet 16-bit stereo tone at 44.1 kHz.
bool writeToneWav(const std::string& path) { return writeStereoSawWav(path, 44100, 44100); }

tSTATUSBAR* bar() { return StatusBar_GetRecord(); }

class DISABLED_StatusBar : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_frame = App_Init(GetModuleHandleA(nullptr));
        if (g_frame) {
            ShowWindow(g_frame, SW_RESTORE);
            SetWindowPos(g_frame, nullptr, 20, 20, 900, 650, SWP_NOZORDER);
        }
    }
    static void TearDownTestSuite()
    {
        // A job still running (the peaks of the opened file, a render a
        // failed test left) ends first: closing would ask about it.
        if (!pumpUntil([] { return !Job_IsBusy(); }, 30000)) {
            Job_RequestCancel();
            pumpUntil([] { return !Job_IsBusy(); }, 30000);
        }
        // A cancelled job leaves the queue holding what follows it.
        Job_ReleaseDeferred(FALSE);
        closeProgram(g_frame);
    }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr);
        pumpFrame();
    }
};

}  // namespace

TEST_F(DISABLED_StatusBar, TheBarRunsAlongTheBottomAndItsCommandHidesIt)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    HWND w = frame->hwndStatusBar;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(guitest::className(w), STATUSBAR_CLASS);
    EXPECT_EQ(bar()->hwnd, w);
    const SIZE* font = YqGetUIFontSize(100);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(StatusBar_GetHeight(), std::max<LONG>(font->cy + 5, 19));
    RECT client, r;
    GetClientRect(g_frame, &client);
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, g_frame, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom, client.bottom);
    EXPECT_EQ(r.top, client.bottom - StatusBar_GetHeight());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, client.right);
    // The read-outs from the right: disk at the right end, then memory,
    // then record time, each as wide as its widest text, the message left.
    const tSTATUSREADOUT* o = bar()->readouts;
    RECT own;
    GetClientRect(w, &own);
    EXPECT_EQ(o[STATUSBAR_DISK].rc.right, own.right - 1);
    EXPECT_EQ(o[STATUSBAR_MEMORY].rc.right, o[STATUSBAR_DISK].rc.left - 3);
    EXPECT_EQ(o[STATUSBAR_RECORDTIME].rc.right, o[STATUSBAR_MEMORY].rc.left - 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o[i].rc.right - o[i].rc.left, o[i].cxFull) << "read-out " << i;
        EXPECT_GT(o[i].cxFull, 20) << "read-out " << i;
    }
    EXPECT_EQ(bar()->rcMessage.right, o[STATUSBAR_RECORDTIME].rc.left - 3);
    StatusBar_UpdateResourceInfo();
    StatusBar_SetText("Ready to edit");
    EXPECT_STREQ(bar()->szMessage, "Ready to edit");
    EXPECT_EQ(guitest::shoot(w, "statusbar"), "");

    // View > Status Bar hides it and gives its strip to the docker.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_STATUSBAR, 0);
    pumpFrame();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(frame->cyStatusBar, 0);
    GetWindowRect(frame->hwndDocker, &r);
    MapWindowPoints(nullptr, g_frame, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom, client.bottom);
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_STATUSBAR, 0);
    pumpFrame();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(frame->cyStatusBar, StatusBar_GetHeight());
}

TEST_F(DISABLED_StatusBar, TheReadoutsWarnInTheirColours)
{
    const COLORREF none = 0, red = 0xFF, yellow = 0xFFFF, green = 0xFF00;
    struct Case {
        const char* what;
        tSTATUSVALUES v;
        int readout;
        bool whole;  // filled over its whole width, else not at all
        COLORREF colour;
    };
    const Case cases[] = {
        {"recording, 14 minutes left", {0, 14, 0, TRUE, 100, 4096, 0, FALSE}, STATUSBAR_RECORDTIME, true, red},
        {"recording, 29 minutes left", {0, 29, 59, TRUE, 100, 4096, 0, FALSE}, STATUSBAR_RECORDTIME, true, yellow},
        {"recording, 1 hour 5 minutes", {1, 5, 0, TRUE, 100, 4096, 0, FALSE}, STATUSBAR_RECORDTIME, false, none},
        {"not recording, 14 minutes", {0, 14, 0, FALSE, 100, 4096, 0, FALSE}, STATUSBAR_RECORDTIME, false, none},
        {"memory at the machine's less 10", {1, 0, 0, FALSE, 4086, 4096, 0, FALSE}, STATUSBAR_MEMORY, true, red},
        {"memory at the machine's less 15", {1, 0, 0, FALSE, 4081, 4096, 0, FALSE}, STATUSBAR_MEMORY, true, yellow},
        {"memory at the machine's less 16", {1, 0, 0, FALSE, 4080, 4096, 0, FALSE}, STATUSBAR_MEMORY, false, none},
        {"not playing", {1, 0, 0, FALSE, 100, 4096, 90, FALSE}, STATUSBAR_DISK, false, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBar_ResetCaches();
        StatusBar_ApplyValues(bar(), &c.v);
        const tSTATUSREADOUT& r = bar()->readouts[c.readout];
        EXPECT_EQ(r.cxFill, c.whole ? r.cxFull : 0);
        if (c.whole || c.readout == STATUSBAR_DISK) {
            EXPECT_EQ(r.crWarn, c.colour);
        }
    }
    tSTATUSVALUES v = {0, 14, 7, TRUE, 123, 4096, 0, FALSE};
    StatusBar_ApplyValues(bar(), &v);
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_RECORDTIME].szText, "00"), nullptr)
        << bar()->readouts[STATUSBAR_RECORDTIME].szText;
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_RECORDTIME].szText, "14"), nullptr);
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_RECORDTIME].szText, "07"), nullptr);
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_MEMORY].szText, "123"), nullptr);
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_MEMORY].szText, "4"), nullptr);
    // As a user sees it: the warning colour fills the read-out.
    guitest::Shot shot = guitest::capture(bar()->hwnd);
    ASSERT_FALSE(shot.empty());
    guitest::savePng(shot, "statusbar_recording_warning");
    RECT r = bar()->readouts[STATUSBAR_RECORDTIME].rc;
    MapWindowPoints(bar()->hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    r = shot.fromScreen(r);
    int redPixels = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x)
            redPixels += shot.at(x, y) == 0xFF0000;
    EXPECT_GT(redPixels, (r.right - r.left - 4) * (r.bottom - r.top - 4) / 2) << "the read-out is filled red";

    // The disk load: a running average while playing.
    StatusBar_ResetCaches();
    tSTATUSVALUES play = {1, 0, 0, FALSE, 100, 4096, 20, TRUE};
    StatusBar_ApplyValues(bar(), &play);
    EXPECT_EQ(bar()->readouts[STATUSBAR_DISK].crWarn, green);
    EXPECT_NE(strstr(bar()->readouts[STATUSBAR_DISK].szText, "20"), nullptr) << "a light load shows at once";
    play.diskLoad = 100;
    LONG last = 0;
    for (int i = 0; i < 60; ++i) {
        StatusBar_ApplyValues(bar(), &play);
        const LONG fill = bar()->readouts[STATUSBAR_DISK].cxFill;
        EXPECT_GE(fill, last) << "a steady full queue never shows less";
        last = fill;
    }
    EXPECT_EQ(bar()->readouts[STATUSBAR_DISK].crWarn, red) << "a full queue settles red";
    EXPECT_GT(last, bar()->readouts[STATUSBAR_DISK].cxFull * 85 / 100);
}

TEST_F(DISABLED_StatusBar, TwoRefreshesWithinFiveSecondsReadTheFreeSpaceOnce)
{
    ASSERT_NE(App_GetCurrentProject(), nullptr);
    StatusBar_ResetCaches();
    const LONG before = StatusBar_GetFreeSpaceQueries();
    StatusBar_UpdateResourceInfo();
    StatusBar_UpdateResourceInfo();
    EXPECT_EQ(StatusBar_GetFreeSpaceQueries(), before + 1);
}

TEST_F(DISABLED_StatusBar, TheProgressShowsItsCountAndItsButton)
{
    StatusBar_ShowProgress(TRUE, "Rendering a test");
    EXPECT_TRUE(StatusBar_IsProgressShown());
    EXPECT_TRUE(IsWindowVisible(bar()->hwndCancel));
    EXPECT_TRUE(IsWindowVisible(bar()->hwndProgress));
    StatusBar_SetText("menu help");
    EXPECT_STREQ(bar()->szMessage, "Rendering a test") << "menu help waits while a job runs";
    struct Case {
        int percent, index, count;
        const char* text;
    };
    for (const Case& c : {Case{40, 0, 1, "40 %"}, Case{40, 0, 0, "40 %"}, Case{7, 0, 3, "7 % (1 of 3)"},
                          Case{99, 2, 3, "99 % (3 of 3)"}}) {
        StatusBar_SetProgress(c.percent, c.index, c.count);
        EXPECT_EQ(guitest::windowText(bar()->hwndProgress), c.text);
        EXPECT_EQ(SendMessageA(bar()->hwndProgress, YQDB_GETDONE, 0, 0), c.percent);
    }
    EXPECT_EQ(guitest::shoot(bar()->hwnd, "statusbar_progress", {{bar()->hwndCancel}}), "");
    StatusBar_ShowProgress(FALSE, "Done");
    EXPECT_FALSE(StatusBar_IsProgressShown());
    EXPECT_FALSE(IsWindowVisible(bar()->hwndCancel));
    EXPECT_EQ(SendMessageA(bar()->hwndProgress, YQDB_GETDONE, 0, 0), 0);
    EXPECT_STREQ(bar()->szMessage, "Done");
}

// The record time read-out for the record folder the script chose
// (TALUN_OUT): the script compares it with what df reports free there.
// The read-out, the bytes per second of the project's audio format and
// the folder go into recordtime.txt; the bar's picture beside it.
class DISABLED_StatusBarRecord : public DISABLED_StatusBar {};

TEST_F(DISABLED_StatusBarRecord, TheRecordTimeOfTheRecordFolder)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr) << "run by the interop script";
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    App_SetRecordPath(out);
    ASSERT_STREQ(App_GetRecordPath(), out);
    YQAUDIOSETTINGS audio = {};
    Project_GetAudioSettings(project, &audio);
    StatusBar_ResetCaches();
    StatusBar_UpdateResourceInfo();
    pumpFrame();
    const std::string text = bar()->readouts[STATUSBAR_RECORDTIME].szText;
    EXPECT_EQ(text.rfind("Record Time: ", 0), 0u) << text;
    EXPECT_EQ(guitest::shoot(bar()->hwnd, "statusbar_recordtime"), "");
    FILE* f = fopen((std::string(out) + "\\recordtime.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n%lu\n%s\n", text.c_str(), (unsigned long)(audio.nSampleRate * audio.nBitsPerSample * 2 / 8), out);
    fclose(f);
}

// The same program, for a run that ends with a job the user cancelled.
// Every box the program would show comes to the hook: the question the
// close asks about a job still queued is answered Yes, a question about
// saving the project No (what the suite changed is not kept), and any
// other box (an error) is noted: a cancelled job shows none.
int g_closeQuestions = 0;
std::vector<std::string> g_otherBoxes;
int CALLBACK answerBoxes(LPARAM, HWND, LPCSTR text, LPCSTR, UINT type)
{
    const UINT buttons = type & MB_TYPEMASK;
    if (buttons == MB_YESNO && (type & MB_ICONMASK) == MB_ICONQUESTION) {
        ++g_closeQuestions;
        return IDYES;
    }
    if (buttons == MB_YESNOCANCEL)
        return IDNO;
    g_otherBoxes.push_back(text ? text : "");
    fprintf(stderr, "a box the program showed: %s\n", text ? text : "");
    return IDOK;
}
class DISABLED_StatusBarCancel : public DISABLED_StatusBar {
protected:
    static void SetUpTestSuite()
    {
        DISABLED_StatusBar::SetUpTestSuite();
        YqMsgBoxSetHook(answerBoxes, 0);
    }
    static void TearDownTestSuite()
    {
        DISABLED_StatusBar::TearDownTestSuite();
        YqMsgBoxSetHook(nullptr, 0);
        if (g_closeQuestions)
            fprintf(stderr, "the close asked %d question(s) about running jobs\n", g_closeQuestions);
        // The close showed no error either: the child's exit code tells it.
        if (!g_otherBoxes.empty())
            ExitProcess(3);
    }
};

TEST_F(DISABLED_StatusBarCancel, ALongRenderCancelledFromTheBarKeepsTheOldFile)
{
    const std::string folder = tempFolder();
    const std::string tone = folder + "tone.wav";
    ASSERT_TRUE(writeToneWav(tone));
    ASSERT_EQ(FileOpen_OpenFile(tone.c_str(), 0, 0), S_OK);
    pumpUntil([] { return !Job_IsBusy(); });
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_GT(project->hTracks->count, 0);
    YQTRACK* track = reinterpret_cast<YQTRACK**>(project->hTracks->storage)[0];
    ASSERT_GT(track->hEvents->count, 0);
    YQTRACKEVENT* event = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    // Looped to two hours.
    Event_SetStateBits(event, 0x100, 0x100);
    NANOTIME length = 2LL * 3600 * 10000000;
    ASSERT_GE(Event_SetPositionAndLength(event, nullptr, &length, 0, nullptr), 0);
    Project_UpdateLength(project);
    ASSERT_GE(Project_GetLength(project), length);

    // The file's own jobs (its peaks) end before the render is asked for.
    for (int quiet = 0; quiet < 10;) {
        pumpUntil([] { return !Job_IsBusy(); });
        quiet = Job_IsBusy() ? 0 : quiet + 1;
        Sleep(50);
    }
    const std::string out = folder + "mix.wav";
    const char old[] = "the file of an earlier render";
    ASSERT_TRUE(writeFile(out, old, sizeof(old)));
    tRENDERSETTINGS settings{};
    lstrcpynA(settings.szPath, out.c_str(), MAX_PATH);
    ASSERT_EQ(Render_SettingsFromText(project, "wav", nullptr, &settings), S_OK);
    settings.fReplaceAsked = TRUE;
    ASSERT_EQ(Render_QueueJob(project, &settings), S_OK);
    ASSERT_TRUE(pumpUntil([] { return StatusBar_IsProgressShown(); })) << "the progress never showed";
    // The bar moves.
    ASSERT_TRUE(pumpUntil([] { return SendMessageA(bar()->hwndProgress, YQDB_GETDONE, 0, 0) >= 1; }, 120000))
        << "the bar stayed at 0 %";
    EXPECT_TRUE(Job_IsBusy()) << "two hours are not rendered in a moment";
    EXPECT_NE(strstr(bar()->szMessage, "mix"), nullptr) << "the bar shows the render: " << bar()->szMessage;
    // The user clicks the X, twice.
    HWND x = bar()->hwndCancel;
    ASSERT_TRUE(IsWindowVisible(x));
    for (int i = 0; i < 2; ++i) {
        PostMessageA(x, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(x, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        pumpFrame();
    }
    EXPECT_TRUE(pumpUntil([] { return !Job_IsBusy(); }, 120000)) << "the render did not stop";
    pumpUntil([] { return !StatusBar_IsProgressShown(); });
    EXPECT_FALSE(StatusBar_IsProgressShown());
    EXPECT_EQ(std::string(bar()->szMessage).rfind("Cancelled: ", 0), 0u) << "the bar tells the cancel: " << bar()->szMessage;
    const std::vector<BYTE> kept = readFile(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), std::string(old, sizeof(old))) << "the old file was kept";
    // No work file is left beside it.
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*.rendering").c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a work file is left";
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    // Escape cancels too, in the loop the program runs while it waits for
    // its jobs (a close, a file being opened, the command line's work).
    tRENDERSETTINGS again{};
    lstrcpynA(again.szPath, out.c_str(), MAX_PATH);
    ASSERT_EQ(Render_SettingsFromText(project, "wav", nullptr, &again), S_OK);
    again.fReplaceAsked = TRUE;
    ASSERT_EQ(Render_QueueJob(project, &again), S_OK);
    ASSERT_TRUE(pumpUntil([] { return SendMessageA(bar()->hwndProgress, YQDB_GETDONE, 0, 0) >= 1; }, 120000))
        << "the second render's bar stayed at 0 %";
    PostMessageA(g_frame, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(g_frame, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    const DWORD escaped = GetTickCount();
    Job_RunModalLoop();
    EXPECT_FALSE(Job_IsBusy()) << "Escape did not stop the render";
    EXPECT_LT(GetTickCount() - escaped, 60000u);
    const std::vector<BYTE> keptAgain = readFile(out);
    EXPECT_EQ(std::string(keptAgain.begin(), keptAgain.end()), std::string(old, sizeof(old))) << "the old file was kept";
    pumpUntil([] { return !StatusBar_IsProgressShown(); });
    EXPECT_EQ(std::string(bar()->szMessage).rfind("Cancelled: ", 0), 0u) << "the bar tells the cancel: " << bar()->szMessage;
    // The cancel shows no error box.
    EXPECT_TRUE(g_otherBoxes.empty()) << "the cancelled render showed: " << (g_otherBoxes.empty() ? "" : g_otherBoxes[0]);
}

// Escape typed on the keyboard while the program's own message loop runs
// (a render started from the menu): it cancels the render wherever the
// focus went after the render started (here the Tracks window, as a
// window coming back to the front gives it back).  The old file stays and
// the bar tells the cancel.
TEST_F(DISABLED_StatusBarCancel, EscapeInTheProgramsLoopCancelsTheRenderWhereverTheFocusIs)
{
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_GE(Project_GetLength(project), 3600LL * 10000000) << "the two-hour project of the test before";
    const std::string out = tempFolder() + "loop.wav";
    const char old[] = "the file the loop's render would replace";
    ASSERT_TRUE(writeFile(out, old, sizeof(old)));
    tRENDERSETTINGS settings{};
    lstrcpynA(settings.szPath, out.c_str(), MAX_PATH);
    ASSERT_EQ(Render_SettingsFromText(project, "wav", nullptr, &settings), S_OK);
    settings.fReplaceAsked = TRUE;
    ASSERT_EQ(Render_QueueJob(project, &settings), S_OK);
    ASSERT_TRUE(pumpUntil([] { return SendMessageA(bar()->hwndProgress, YQDB_GETDONE, 0, 0) >= 1; }, 120000))
        << "the bar stayed at 0 %";
    SetForegroundWindow(g_frame);
    HWND tracks = MainFrame_GetRecord()->hwndMainView;
    ASSERT_NE(tracks, nullptr);
    SetFocus(tracks);
    ASSERT_EQ(GetFocus(), tracks);
    // The key goes through the system's input queue while the program's
    // loop runs; the loop ends once the render has stopped (or a minute on).
    const DWORD ui = GetCurrentThreadId();
    const DWORD pressed = GetTickCount();
    std::thread user([ui] {
        Sleep(300);
        guitest::typeKeys({VK_ESCAPE});
        for (int i = 0; i < 600 && Job_IsBusy(); ++i)
            Sleep(100);
        PostThreadMessageA(ui, WM_QUIT, 0, 0);
    });
    App_MessageLoop();
    user.join();
    EXPECT_FALSE(Job_IsBusy()) << "Escape did not stop the render";
    EXPECT_LT(GetTickCount() - pressed, 60000u);
    pumpUntil([] { return !Job_IsBusy() && !StatusBar_IsProgressShown(); });
    const std::vector<BYTE> kept = readFile(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), std::string(old, sizeof(old))) << "the old file was kept";
    EXPECT_EQ(std::string(bar()->szMessage).rfind("Cancelled: ", 0), 0u) << "the bar tells the cancel: " << bar()->szMessage;
    EXPECT_TRUE(g_otherBoxes.empty()) << "the cancelled render showed: " << (g_otherBoxes.empty() ? "" : g_otherBoxes[0]);
}

// The script's Windows half: the program's start-up in a child, as the
// program reads its own command line (the record folder comes in TALUN_OUT).
TEST(DISABLED_StatusBarRecordRun, TheRecordTimeInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_StatusBarRecord.*", "", &ran), 0u);
    EXPECT_EQ(ran, 1);
}

TEST(StatusBarRuns, StatusBarInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_StatusBar.*", "", &ran), 0u);
    EXPECT_EQ(ran, 4);
}

// A long render cancelled from the bar, in a program of its own: the child
// ends (its close waits on no box) with its test passed.
TEST(StatusBarRuns, ACancelledRenderInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_StatusBarCancel.*", "", &ran), 0u);
    EXPECT_EQ(ran, 2);
}

