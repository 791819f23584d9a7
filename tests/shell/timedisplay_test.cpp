// The time display as the program runs it: its record made with the frame,
// its window floating, docked into the docker and into the band; the
// time it shows follows the cursor in the Tracks window's format, which
// goes to the project; a tall narrow pane draws the text rotated; the
// width setting is put right when the mode changes.  The suite runs the
// real start-up in a child process (TimeDisplayRuns at the end).
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/timedisplay.h"
#include "talun/timeline.h"
#include "talun/trackview.h"
#include "windowcapture.h"
#include "programrun.h"
#include "childrun.h"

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
    static void TearDownTestSuite() { closeProgram(g_frame); }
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

TEST(TimeDisplayRuns, TimeDisplayInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_TimeDisplay.*", "", &ran), 0u);
    EXPECT_EQ(ran, 4);
}
