// The windows the track headers open, in the running program: a real click
// (through the system's input queue) on a track header's FX button opens
// the track's chain window as a popup at the button, titled with the
// track, while the button shows pressed; a second open while it runs ends
// it; the colour chooser on a video track's background colour, answered as
// a user does, stores the chosen colour and Cancel leaves the colour as it
// was.  The suite runs in a child process (HeaderPopupsRuns below); each
// test starts and shuts down the program itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/docpane.h"
#include "eventprops.h"
#include "talun/fxchain.h"
#include "talun/mainframe.h"
#include "talun/project.h"
#include "talun/tabcontrol.h"
#include "talun/timeline.h"
#include "talun/trackchain.h"
#include "talun/trackheaders.h"
#include "talun/viewservices.h"
#include "dialogdriver.h"
#include "testplugins.h"
#include "windowcapture.h"
#include "typedkeys.h"
#include "childrun.h"
#include "programrun.h"

#include "../app/trackchainreach.h"
#include "../app/fxchainreach.h"
namespace {

// Lets the program handle its messages for a while, as its loop would.
void runFor(int ms)
{
    const DWORD end = GetTickCount() + (DWORD)ms;
    do {
        pumpFrame();
        Sleep(10);
    } while ((LONG)(GetTickCount() - end) < 0);
}

// A press and release of the left button at a screen point, moved there
// first, all through the system's input queue.
void userClick(POINT at)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) {
        i.type = INPUT_MOUSE;
        i.mi.dx = (LONG)(((LONGLONG)at.x * 65535 + w / 2) / (w - 1));
        i.mi.dy = (LONG)(((LONGLONG)at.y * 65535 + h / 2) / (h - 1));
        i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
    }
    in[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    SendInput(1, &in[0], sizeof(INPUT));
    runFor(60);
    SendInput(2, &in[1], sizeof(INPUT));
    runFor(150);
}

// What the chain popup showed while it ran.
struct Seen {
    bool visible = false;
    RECT rect{};
    std::string title;
    std::vector<std::string> tabs;
    DWORD buttonFlags = 0;
    std::string shot = "not taken";
    bool endedByASecondOpen = false;
};
Seen g_seen;
HTRACKVIEW g_view = nullptr;
YQTRACK* g_track = nullptr;
bool g_openAgain = false;

VOID CALLBACK lookAtChainPopup(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    tDOCPANE* pane = FxChainWindow_GetPane();
    if (!pane)
        return;
    g_seen.visible = IsWindowVisible(pane->hwnd) != FALSE;
    GetWindowRect(pane->hwnd, &g_seen.rect);
    g_seen.title = guitest::windowText(pane->hwnd);
    if (tHEADERCONTROLS* c = TrackHeader_GetControls(g_view, g_track))
        g_seen.buttonFlags = c->flags;
    for (HWND child = GetWindow(pane->hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (guitest::className(child) != "Talun.FxViewParent")
            continue;
        HWND tabs = GetDlgItem(child, FXID_PLUGINTABS);
        for (int i = 0; i < 40; ++i) {
            char text[32] = "";
            if (SendMessageA(tabs, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
                break;
            g_seen.tabs.push_back(text);
        }
    }
    g_seen.shot = guitest::shoot(pane->hwnd, "talun_header_chain_popup",
                                 {guitest::Control(FXID_PLUGINTABS, guitest::Fit::none),
                                  guitest::Control(FXID_PRESETBOX, guitest::Fit::none), FXID_PRESETTOOLBAR, FXID_TOOLBAR,
                                  guitest::Control(FXID_PAGESITE, guitest::Fit::none)});
    if (g_openAgain) {
        // What another button does while the popup runs.
        const RECT anchor{10, 10, 20, 20};
        TrackPopup_Run(g_view, g_track, &anchor, SIZE{0, 0}, TRACKPOPUP_CHAIN);
        g_seen.endedByASecondOpen = true;
        return;
    }
    SetForegroundWindow(pane->hwnd);
    guitest::typeKeys({VK_ESCAPE});
}

class DISABLED_HeaderPopups : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(filtersListed()) << "testfilters.dll is registered and listed";
        PluginCatalogue_Reset();
        FxChainWindow_SetKeepVisible(FALSE);
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        ShowWindow(frame_, SW_RESTORE);
        SetWindowPos(frame_, nullptr, 20, 20, 900, 700, SWP_NOZORDER);
        runFor(100);
        doc_ = App_GetCurrentProject();
        ASSERT_NE(doc_, nullptr);
        view_ = MainFrame_GetTracksView();
        ASSERT_NE(view_, nullptr) << "the program shows its Tracks window";
    }
    void TearDown() override
    {
        if (tDOCPANE* pane = FxChainWindow_GetPane())
            DestroyWindow(pane->hwnd);
        closeProgram(frame_);
        FxChainWindow_SetKeepVisible(FALSE);
        // The pointer goes where no later test's window lies.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    YQTRACK* addTrack(LONG type, const char* name)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc_, type, -1, name), S_OK);
        if (t)
            t->cvSize = 90;
        return t;
    }
    // The header column open and laid out over the project's tracks.
    void showHeaders()
    {
        TrackHeader_SetPaneWidth(view_, 240, FALSE);
        TrackView_SetContentHeight(view_, Timeline_ContentHeight(view_));
        TrackView_Invalidate(view_, TVI_ALL);
        runFor(200);
        TrackHeader_LayoutRows(view_);
    }
    RECT onScreen(RECT r)
    {
        MapWindowPoints(view_->hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND frame_ = nullptr;
    YQPROJECT* doc_ = nullptr;
    HTRACKVIEW view_ = nullptr;
};

}  // namespace

// A user's click on the FX button: the chain shows as a popup below the
// button from its right edge, titled "FX: Track n", with the track's
// plug-in as its tab, while the button shows pressed; Escape ends it and
// releases the button.  Opening again while it runs ends it instead.
TEST_F(DISABLED_HeaderPopups, TheFxButtonOpensTheTracksChainAtTheButton)
{
    YQTRACK* track = addTrack(YQMT_AUDIO, "Voice");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(TrackChain_FreeChain(track), S_OK);
    ASSERT_EQ(TrackChain_InsertPlugin(doc_, track, CLSID_TalunTestFloat), S_OK);
    showHeaders();
    tHEADERCONTROLS* c = TrackHeader_GetControls(view_, track);
    ASSERT_NE(c, nullptr);
    ASSERT_LT(c->fx.left, c->fx.right) << "the row shows its FX button";
    const RECT button = onScreen(c->fx);
    EXPECT_TRUE(guitest::savePng(guitest::capture(view_->hwnd), "talun_header_fx_row"));
    g_view = view_;
    g_track = track;
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "opened again while it runs" : "ended with Escape");
        g_seen = Seen{};
        g_openAgain = again;
        for (int attempt = 0; attempt < 3 && !g_seen.visible; ++attempt) {
            SetTimer(nullptr, 0, 700, lookAtChainPopup);
            SetForegroundWindow(frame_);
            runFor(100);
            userClick(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
            dialogtest::waitFor([] { return g_seen.visible; }, 3000);
            runFor(100);
        }
        ASSERT_TRUE(g_seen.visible) << "the click opened the popup";
        EXPECT_TRUE(g_seen.rect.top == button.bottom || g_seen.rect.bottom == button.top)
            << g_seen.rect.top << "-" << g_seen.rect.bottom << " for a button of " << button.top << "-" << button.bottom;
        EXPECT_TRUE(g_seen.rect.left == button.right || g_seen.rect.right == button.left)
            << g_seen.rect.left << "-" << g_seen.rect.right << " for a button ending at " << button.right;
        EXPECT_EQ(g_seen.title, "FX: Track " + std::to_string(track->nNumber));
        ASSERT_EQ(g_seen.tabs.size(), 1u) << "one tab: the track's one plug-in";
        EXPECT_NE(g_seen.buttonFlags & THC_FXPRESSED, 0u) << "the button shows pressed while the popup runs";
        EXPECT_EQ(g_seen.shot, "");
        EXPECT_TRUE(dialogtest::waitFor([] {
            pumpFrame();
            return FxChainWindow_GetPane() == nullptr;
        }))
            << "the popup ended";
        EXPECT_EQ(g_seen.endedByASecondOpen, again);
        EXPECT_EQ(TrackHeader_GetControls(view_, track)->flags & THC_FXPRESSED, 0u) << "the button is released";
    }
}

// The colour chooser on a video track's background: the colour a user
// enters and confirms with OK is the track's; Cancel leaves the colour the
// track had, whatever was tried meanwhile.
TEST_F(DISABLED_HeaderPopups, AVideoTracksBackgroundColourFromTheChooser)
{
    YQTRACK* track = addTrack(YQMT_VIDEO, "Picture");
    ASSERT_NE(track, nullptr);
    showHeaders();
    struct Case {
        int button;
        const char* red;
        const char* green;
        const char* blue;
    };
    const Case cases[] = {{IDOK, "255", "128", "0"}, {IDCANCEL, "10", "20", "30"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button == IDOK ? "OK" : "Cancel");
        const YQRGBAFLOAT had = track->Video.aColors[0];
        static const Case* current;
        current = &k;
        dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, "Track Colors");
            if (!d.expect(dlg != nullptr, "the colour chooser shows"))
                return;
            d.expectEq(guitest::shoot(dlg, "talun_header_colour", {IDC_CC_ALPHA, IDC_CC_SWATCH, 706, 707, 708}), "",
                       "the chooser as shown");
            SetDlgItemTextA(dlg, 706, current->red);
            SetDlgItemTextA(dlg, 707, current->green);
            SetDlgItemTextA(dlg, 708, current->blue);
            Sleep(300);
            dialogtest::pressButton(dlg, current->button);
        });
        TrackHeader_OnCommand(view_, view_->panes[TVPANE_HEADERS], 41852, track->fdwState, track);
        driver.join();
        EXPECT_EQ(driver.failures(), "");
        const YQRGBAFLOAT now = track->Video.aColors[0];
        if (k.button == IDOK) {
            EXPECT_FLOAT_EQ(now.r, 1.0f);
            EXPECT_FLOAT_EQ(now.g, 128 / 255.0f);
            EXPECT_FLOAT_EQ(now.b, 0.0f);
        } else {
            EXPECT_EQ(now.r, had.r);
            EXPECT_EQ(now.g, had.g);
            EXPECT_EQ(now.b, had.b);
        }
    }
}

TEST(HeaderPopupsRuns, TheHeadersWindowsInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_HeaderPopups.*", "", &ran), 0u);
    EXPECT_EQ(ran, 2);
}
