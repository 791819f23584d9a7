// The time display as the program runs it: its record made with the frame,
// its window floating, docked into the docker and into the band; the
// time it shows follows the cursor in the Tracks window's format, which
// goes to the project; a tall narrow pane draws the text rotated; the
// width setting is put right when the mode changes; without a window it is
// drawn in the Tracks window's header corner and follows the play there.
// The suite runs the real start-up in a child process (TimeDisplayRuns at
// the end).
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/timedisplay.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/trackview.h"
#include "windowcapture.h"
#include "programrun.h"
#include "childrun.h"
#include "test_wav.h"

#include "timedisplayreach.h"
#include "fileopensubmit.h"
#include "../app/trackheadersreach.h"
namespace {

HWND g_frame = nullptr;

void pump(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        pumpFrame();
        Sleep(10);
    }
}

// The columns (or rows) of the picture that hold ink of the text colour.
int inkExtent(const guitest::Shot& shot, const RECT& r, bool columns, COLORREF background)
{
    const uint32_t back = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    int count = 0;
    const int outer = columns ? r.right - r.left : r.bottom - r.top;
    const int inner = columns ? r.bottom - r.top : r.right - r.left;
    for (int a = 0; a < outer; ++a) {
        bool ink = false;
        for (int b = 0; b < inner && !ink; ++b) {
            const int x = columns ? r.left + a : r.left + b, y = columns ? r.top + b : r.top + a;
            ink = shot.at(x, y) != back;
        }
        count += ink;
    }
    return count;
}

class DISABLED_TimeDisplay : public ::testing::Test {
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
        // The peaks of an opened file end first: closing would ask about
        // them; what the suite changed is not saved.
        for (DWORD t0 = GetTickCount(); Job_IsBusy() && GetTickCount() - t0 < 30000;)
            pump();
        YqMsgBoxSetHook(
            [](LPARAM, HWND, LPCSTR text, LPCSTR, UINT type) -> int {
                fprintf(stderr, "the close asked: %s\n", text ? text : "");
                return (type & MB_TYPEMASK) == MB_YESNOCANCEL ? IDNO : (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
            },
            0);
        closeProgram(g_frame);
        YqMsgBoxSetHook(nullptr, 0);
    }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr);
        pump();
    }
};

}  // namespace

TEST_F(DISABLED_TimeDisplay, ItFloatsDocksIntoTheDockerAndIntoTheBand)
{
    tDOCPANE* pane = TimeDisplay_GetPane();
    ASSERT_NE(pane, nullptr) << "the frame makes the record";
    EXPECT_EQ(MainFrame_GetRecord()->pTimeDisplay, pane);
    EXPECT_EQ(pane->hwnd, nullptr) << "no window until the user opens it";
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, FALSE, FALSE));
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    EXPECT_EQ(guitest::windowText(pane->hwnd), "Time Display");
    // Floating: a window of its own, owned by the frame.
    EXPECT_EQ(GetWindowLongA(pane->hwnd, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(GetWindow(pane->hwnd, GW_OWNER), g_frame);
    EXPECT_EQ(guitest::shoot(pane->hwnd, "timedisplay_floating"), "");

    // The dock command docks it into the docker.
    SendMessageA(pane->hwnd, WM_SYSCOMMAND, DPCMD_FLOAT, 0);
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    EXPECT_EQ(GetParent(pane->hwnd), MainFrame_GetRecord()->hwndDocker);
    EXPECT_EQ(pane->fdwDock & DPF_DOCKED, (DWORD)DPF_DOCKED);
    // Floating again, made a bar ("Toolbar") and dragged over the band, it
    // docks there.
    SendMessageA(pane->hwnd, WM_SYSCOMMAND, DPCMD_FLOAT, 0);
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    SendMessageA(pane->hwnd, WM_SYSCOMMAND, DPCMD_TOOLBAR, 0);
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    DocPane_SetDockState(pane, DPF_CHILD, (pane->dwPosition | DPP_BAND) & ~(DWORD)DPP_NOTBAND, TRUE);
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    EXPECT_EQ(GetParent(pane->hwnd), g_frame);
    EXPECT_NE(pane->fdwDock & DPF_BAR, 0u);
    EXPECT_EQ(pane->dwPosition & (DPP_BAND | DPP_NOTBAND), (DWORD)DPP_BAND);
    // Out of the band again: floating.
    SendMessageA(pane->hwnd, WM_SYSCOMMAND, DPCMD_FLOAT, 0);
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    EXPECT_EQ(GetWindowLongA(pane->hwnd, GWL_STYLE) & WS_CHILD, 0);
    // Closing keeps the record.
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, TRUE, FALSE));
    pump();
    EXPECT_EQ(TimeDisplay_GetPane(), pane);
    EXPECT_EQ(pane->hwnd, nullptr);
}

TEST_F(DISABLED_TimeDisplay, ItShowsTheCursorInTheTracksWindowsFormatWhichGoesToTheProject)
{
    tDOCPANE* pane = TimeDisplay_GetPane();
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, FALSE, FALSE));
    pump();
    tTRACKVIEW* view = Timeline_GetMainView();
    ASSERT_NE(view, nullptr);
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    struct Case {
        UINT command;
        LONG code;
        const char* digits;  // the cursor at 1.5 s, at 44.1 kHz, without separators
    };
    const Case cases[] = {
        {40550, YQPOSFMT_SAMPLES, "66150"},
        {40559, YQPOSFMT_SMPTE25, "00000112"},
        {40551, YQPOSFMT_TIME, "000001500"},
    };
    auto digits = [](const char* text) {
        std::string d;
        for (const char* p = text; *p; ++p)
            if (*p >= '0' && *p <= '9')
                d += *p;
        return d;
    };
    TrackView_SetSelection(view, 15000000, 0, 0x1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        // The Tracks window's format command, as its ruler menu sends it.
        SendMessageA(g_frame, WM_COMMAND, c.command, 0);
        pump();
        MainFrame_FlushPendingRefreshNow();
        pump();
        EXPECT_EQ(view->timeFormat.type, c.code);
        EXPECT_EQ(project->Time.eFormat, c.code) << "the format goes to the project";
        EXPECT_EQ(TimeDisplay_GetTimeFormat()->type, c.code);
        const tTIMEDISPLAY* s = TimeDisplay_GetState(pane);
        EXPECT_EQ(digits(s->szText), c.digits) << s->szText;
    }
    // In the samples format a short time still has room for 13 characters.
    SendMessageA(g_frame, WM_COMMAND, 40550, 0);
    pump();
    MainFrame_FlushPendingRefreshNow();
    TrackView_SetSelection(view, 0, 0, 0x1);
    pump();
    const tTIMEDISPLAY* s = TimeDisplay_GetState(pane);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    LOGFONTA lf = {};
    GetObjectA(s->hfont, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWidth, client.right / 14) << "13 characters and one to spare";
    SendMessageA(g_frame, WM_COMMAND, 40551, 0);
    pump();
    MainFrame_FlushPendingRefreshNow();
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, TRUE, FALSE));
    pump();
}

TEST_F(DISABLED_TimeDisplay, ATallNarrowPaneDrawsTheTextRunningDown)
{
    tDOCPANE* pane = TimeDisplay_GetPane();
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, FALSE, FALSE));
    pump();
    ASSERT_NE(pane->hwnd, nullptr);
    auto shape = [&](int width, int height, const char* name) {
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(pane->hwnd, GWL_STYLE), FALSE,
                           (DWORD)GetWindowLongA(pane->hwnd, GWL_EXSTYLE));
        SetWindowPos(pane->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        pump();
        RECT client;
        GetClientRect(pane->hwnd, &client);
        guitest::Shot shot = guitest::capture(pane->hwnd);
        guitest::savePng(shot, name);
        MapWindowPoints(pane->hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        const RECT inImage = shot.fromScreen(client);
        const COLORREF back = GetSysColor(COLOR_BTNFACE);
        return std::make_pair(inkExtent(shot, inImage, true, back), inkExtent(shot, inImage, false, back));
    };
    const auto wide = shape(300, 60, "timedisplay_landscape");
    EXPECT_GT(wide.first, wide.second) << "a wide pane: the text is wider than high";
    // A taller wide pane keeps the characters' shape: the text is as high
    // and as wide as before.
    const auto taller = shape(300, 160, "timedisplay_landscape_taller");
    EXPECT_NEAR(taller.first, wide.first, 3) << "as wide";
    EXPECT_NEAR(taller.second, wide.second, 3) << "as high";
    const auto tall = shape(40, 300, "timedisplay_portrait");
    EXPECT_GT(tall.second, tall.first * 2) << "a tall pane: the text runs down it";
    const tTIMEDISPLAY* s = TimeDisplay_GetState(pane);
    LOGFONTA lf = {};
    GetObjectA(s->hfont, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfEscapement, -900);
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, TRUE, FALSE));
    pump();
}

TEST_F(DISABLED_TimeDisplay, AWidthSettingOutOfRangeIsPutRightWhenTheModeChanges)
{
    tDOCPANE* pane = TimeDisplay_GetPane();
    for (LONG bad : {3L, 21L}) {
        g_Prefs.TimeDisplayWidthChars = bad;
        TimeDisplay_SetMode(pane, TDM_MTCOUT);
        EXPECT_EQ(g_Prefs.TimeDisplayWidthChars, 9) << bad;
        TimeDisplay_SetMode(pane, TDM_CURSOR);
    }
    g_Prefs.TimeDisplayWidthChars = 12;
    TimeDisplay_SetMode(pane, TDM_MTCOUT);
    EXPECT_EQ(g_Prefs.TimeDisplayWidthChars, 12);
    const tTIMEDISPLAY* s = TimeDisplay_GetState(pane);
    EXPECT_STREQ(s->szTitle, "MTC Output");
    EXPECT_GE(s->cchMinimum, 12);
    TimeDisplay_SetMode(pane, TDM_CURSOR);
    EXPECT_STREQ(s->szTitle, "");
    g_Prefs.TimeDisplayWidthChars = 9;
}

// A WAV file of a quiet 16-bit stereo tone at 44.1 kHz, seconds long.
bool writeTone(const std::string& path, DWORD seconds) { return writeStereoSawWav(path, 44100, 44100 * seconds); }

// The pixels of a rectangle of a picture.
std::vector<uint32_t> pixelsOf(const guitest::Shot& shot, const RECT& r)
{
    std::vector<uint32_t> out;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            out.push_back(shot.at(x, y));
    return out;
}

// Without a window of its own the display is drawn in the box at the top of
// the Tracks window's headers: the box shows what the display paints for its
// text, a press there is the display's (hit code 18), during play the
// text and the box follow the transport's position, and a drag from the
// box's left end tears it off into a window of its own.
TEST_F(DISABLED_TimeDisplay, WithoutAWindowItIsDrawnInTheHeadersCornerAndFollowsThePlay)
{
    tDOCPANE* pane = TimeDisplay_GetPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->hwnd, nullptr);
    tTRACKVIEW* view = Timeline_GetMainView();
    ASSERT_NE(view, nullptr);
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    const std::string tone = std::string(tmp) + "talun_timedisplay_" + std::to_string(GetCurrentProcessId()) + ".wav";
    ASSERT_TRUE(writeTone(tone, 20));
    ASSERT_EQ(FileOpen_OpenFile(tone.c_str(), 0, 0), S_OK);
    for (DWORD t0 = GetTickCount(); Job_IsBusy() && GetTickCount() - t0 < 30000;)
        pump();
    ASSERT_FALSE(Job_IsBusy());
    TrackView_SetSelection(view, 0, 0, 0x1);
    TrackHeader_SetPaneWidth(view, 240, FALSE);
    pump();
    RedrawWindow(view->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pump();
    const RECT box = *TrackHeader_GetTimeDisplayRect(view);
    ASSERT_FALSE(IsRectEmpty(&box)) << "the corner holds the display";
    EXPECT_EQ(TrackView_HitTestPoint(view, (box.left + box.right) / 2, (box.top + box.bottom) / 2) & 0xFFFF,
              (DWORD)THHIT_CORNERTIME);

    // What the box shows is what the display paints for its text.
    auto boxMatchesItsPainting = [&](const char* name) {
        RedrawWindow(view->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        guitest::Shot shot = guitest::capture(view->hwnd);
        guitest::savePng(shot, name);
        RECT onScreen = box;
        MapWindowPoints(view->hwnd, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        const RECT inShot = shot.fromScreen(onScreen);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = box.right - box.left;
        bi.bmiHeader.biHeight = -(box.bottom - box.top);
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, dib);
        SetViewportOrgEx(memory, -box.left, -box.top, nullptr);
        TimeDisplay_Paint(pane, memory, &box);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        std::vector<uint32_t> painted(p, p + (box.right - box.left) * (box.bottom - box.top));
        for (uint32_t& v : painted)
            v &= 0xFFFFFF;
        std::vector<uint32_t> shown = pixelsOf(shot, inShot);
        for (uint32_t& v : shown)
            v &= 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return std::make_pair(shown == painted, shown);
    };
    const auto stopped = boxMatchesItsPainting("timedisplay_corner");
    EXPECT_TRUE(stopped.first) << "the box shows the display's painting of " << TimeDisplay_GetState(pane)->szText;

    // Play: the text follows the transport, and so does the box.  The
    // program's own loop runs for three seconds (its idle step polls the
    // transport); a timer notes the texts shown.
    SendMessageA(g_frame, WM_COMMAND, 40301, 0);
    // Half way the box is looked at while the play goes on.
    static std::vector<std::string> texts;
    static DWORD started;
    static tDOCPANE* shown;
    static std::function<void()> halfWay;
    static bool looked;
    texts.clear();
    started = GetTickCount();
    shown = pane;
    looked = false;
    std::pair<bool, std::vector<uint32_t>> playing;
    std::string playingText;
    halfWay = [&] {
        playing = boxMatchesItsPainting("timedisplay_corner_playing");
        playingText = TimeDisplay_GetState(pane)->szText;
    };
    SetTimer(nullptr, 0, 40, [](HWND, UINT, UINT_PTR id, DWORD) {
        const std::string text = TimeDisplay_GetState(shown)->szText;
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        if (!looked && GetTickCount() - started >= 1500) {
            looked = true;
            halfWay();
        }
        if (GetTickCount() - started >= 3000) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
        }
    });
    App_MessageLoop();
    halfWay = nullptr;
    ASSERT_TRUE(TrackView_IsPlaying(view)) << "the project plays";
    SendMessageA(g_frame, WM_COMMAND, 40302, 0);
    pump(10);
    EXPECT_GE(texts.size(), 4u) << "the display follows the play: " << ::testing::PrintToString(texts);
    ASSERT_TRUE(looked);
    EXPECT_TRUE(playing.first) << "the box shows " << playingText;
    EXPECT_TRUE(playing.second != stopped.second) << "the box moved on with the play to " << playingText;

    // The user presses the box's left end and drags: the display comes out
    // of the corner into a floating window of its own, and the corner is
    // plain again.
    RedrawWindow(view->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pump();
    POINT at{box.left + 3, (box.top + box.bottom) / 2};
    ClientToScreen(view->hwnd, &at);
    SetForegroundWindow(g_frame);
    SetCursorPos(at.x, at.y);
    pump();
    auto mouse = [](DWORD flags, LONG dx, LONG dy) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        in.mi.dx = dx;
        in.mi.dy = dy;
        SendInput(1, &in, sizeof(in));
    };
    mouse(MOUSEEVENTF_LEFTDOWN, 0, 0);
    pump(5);
    mouse(MOUSEEVENTF_MOVE, 30, 30);
    mouse(MOUSEEVENTF_MOVE, 30, 30);
    mouse(MOUSEEVENTF_LEFTUP, 0, 0);
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 1000;)
        pump();
    ASSERT_NE(pane->hwnd, nullptr) << "the drag tore the display off";
    EXPECT_EQ(GetWindowLongA(pane->hwnd, GWL_STYLE) & WS_CHILD, 0) << "it floats";
    RedrawWindow(view->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pump();
    EXPECT_TRUE(IsRectEmpty(TrackHeader_GetTimeDisplayRect(view)));
    ASSERT_TRUE(TimeDisplay_Toggle(g_frame, TRUE, FALSE));
    pump();
    DeleteFileA(tone.c_str());
}

TEST(TimeDisplayRuns, TimeDisplayInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_TimeDisplay.*", "", &ran), 0u);
    EXPECT_EQ(ran, 5);
}
