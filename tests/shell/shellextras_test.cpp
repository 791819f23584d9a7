// The small windows of the program as it runs them: the splash at start-up
// (its picture, its place over the frame's area, its click and its timer,
// and no splash with /NOLOGO, a minimum time of 0 or /NOWINDOW), the tip of the day
// over the program's own tip texts (Next Tip, the start-up check box and
// the next tip kept in the settings, Help > Tip of the Day with the box
// off), the About box, and What's This? mode (the help request a click
// sends, Escape and the sizing border ending it, keys reaching the frame).
// Each start runs in a child process (ShellExtrasRuns at the end).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "talun/prefs.h"
#include "talun/shellextras.h"
#include "talun/skin.h"
#include "talun/toolbar.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/timeline.h"
#include "talun/trimmer.h"
#include "talun/viewservices.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "programrun.h"
#include "childrun.h"
#include "quietstart.h"
#include "test_wav.h"

#include "shellextrasreach.h"
namespace {

HWND g_frame = nullptr;

template <typename F> bool pumpUntil(F done, DWORD timeoutMs = 20000)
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

DWORD registryDword(const char* name, DWORD missing)
{
    DWORD value = missing, size = sizeof(value), type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, quietstart::kMetricsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return missing;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = missing;
    RegCloseKey(key);
    return value;
}

// The program's own text of a string id, from this program's resources.
std::string ownString(UINT id)
{
    char text[1024] = "";
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof(text));
    return text;
}

void startProgram()
{
    g_frame = App_Init(GetModuleHandleA(nullptr));
    if (g_frame) {
        ShowWindow(g_frame, SW_RESTORE);
        SetWindowPos(g_frame, nullptr, 20, 20, 900, 650, SWP_NOZORDER);
    }
}

void endProgram()
{
    closeProgram(g_frame);
    g_frame = nullptr;
    quietstart::quiet();
}

// ---- The splash ---------------------------------------------------------------

// Started with the splash on and its default minimum time; the frame's
// placement is the one a first start has.
class DISABLED_Splash : public ::testing::Test {};

TEST_F(DISABLED_Splash, ShowsThePictureOneThirdDownTheFrameAndAClickClosesIt)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, true));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    HWND splash = Splash_GetWindow();
    ASSERT_NE(splash, nullptr) << "no splash at start-up";
    EXPECT_EQ(guitest::className(splash), SPLASH_CLASS);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) << "the splash stays above the frame";
    LONG width = 0, height = 0;
    ASSERT_NE(Res_LockBitmap(YqIsHighColor() ? RESBMP_SPLASH_HIGHCOLOR : RESBMP_SPLASH_256, &width, &height), nullptr);
    RECT r;
    GetWindowRect(splash, &r);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    // Over the frame's normal rectangle: centred across, its one-third line
    // on the area's (the placement the frame was given).
    WINDOWPLACEMENT p = {};
    p.length = sizeof(p);
    GetWindowPlacement(g_frame, &p);
    const RECT& a = p.rcNormalPosition;
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    const LONG x = a.left + (a.right - a.left - width) / 2, y = a.top + (a.bottom - a.top) / 3 - height / 3;
    if (x >= desktop.left && y >= desktop.top && x + width <= desktop.right && y + height <= desktop.bottom) {
        EXPECT_NEAR(r.left, x, 1);
        EXPECT_NEAR(r.top, y, 1);
    }
    // The picture shows: more than a few colours, and the title's white.
    const guitest::Shot shot = guitest::capture(splash);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "splash"));
    int white = 0, blue = 0;
    for (int yy = 0; yy < shot.height; ++yy)
        for (int xx = 0; xx < shot.width; ++xx) {
            const uint32_t c = shot.at(xx, yy);
            const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, b = c & 0xFF;
            white += red > 240 && green > 240 && b > 240;
            blue += b > red + 40 && b > green + 40;
        }
    EXPECT_GT(white, 50) << "the title is written on it";
    EXPECT_GT(blue, shot.width * shot.height / 2) << "the picture's ground";
    // A click closes it before its time.
    SendMessageA(splash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(Splash_GetWindow(), nullptr);
    endProgram();
}

TEST_F(DISABLED_Splash, GoesByItselfAfterTheMinimumTime)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, true));
    // The timer starts when the splash is made, somewhere inside the
    // start-up; it cannot end before the start-up began plus the time.
    const DWORD minimum = 2000;
    ASSERT_TRUE(quietstart::writeDword("10059", minimum));
    const DWORD started = GetTickCount();
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    HWND splash = Splash_GetWindow();
    ASSERT_NE(splash, nullptr);
    // One message at a time, so that the time is read right after the one
    // that closed it (a loaded machine may take long over a batch).
    const DWORD until = GetTickCount() + 10000;
    while (IsWindow(splash) && (LONG)(GetTickCount() - until) < 0) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    const DWORD gone = GetTickCount() - started;
    EXPECT_FALSE(IsWindow(splash)) << "the timer did not close it";
    EXPECT_GE(gone, minimum - 20) << "gone before its time: after " << gone << " ms";
    g_Prefs.MinSplashTimeMs = 3000;
    endProgram();
}

// Started with /NOLOGO on the command line: the preference asks for the
// splash, the command line wins.
TEST_F(DISABLED_Splash, NoneWithNoLogo)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, true));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    EXPECT_EQ(Splash_GetWindow(), nullptr);
    EXPECT_EQ(FindWindowA(SPLASH_CLASS, nullptr), nullptr);
    endProgram();
}

// Started with /NOWINDOW while the preference asks for the splash: a run
// without a window shows none; with /LOGO as well it does (the next test).
TEST_F(DISABLED_Splash, NoneWithoutAWindow)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, true));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    ASSERT_NE(App_GetFlags() & APPF_NOWINDOW, 0u);
    EXPECT_EQ(App_GetFlags() & APPF_SPLASH, 0u);
    EXPECT_EQ(Splash_GetWindow(), nullptr);
    EXPECT_EQ(FindWindowA(SPLASH_CLASS, nullptr), nullptr);
    endProgram();
}

TEST_F(DISABLED_Splash, ShownWithoutAWindowWhenTheCommandLineAsks)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    ASSERT_NE(App_GetFlags() & APPF_NOWINDOW, 0u);
    HWND splash = Splash_GetWindow();
    EXPECT_NE(splash, nullptr) << "/LOGO asked for it";
    EXPECT_TRUE(splash && IsWindowVisible(splash));
    endProgram();
}

// A frame without a window draws no skin: it is loaded when something
// first asks for it, as a view would.
TEST(DISABLED_NoWindowFrame, LoadsTheSkinWhenFirstAskedFor)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    ASSERT_NE(App_GetFlags() & APPF_NOWINDOW, 0u);
    EXPECT_EQ(g_Skin.imgBackground.dib, nullptr) << "loaded at start-up";
    const tSKIN* skin = Frame_GetSkin();
    ASSERT_EQ(skin, &g_Skin);
    EXPECT_NE(skin->imgBackground.dib, nullptr);
    EXPECT_NE(skin->himlMainButtons[0], nullptr);
    EXPECT_NE(Frame_GetHandleFont(), nullptr);
    endProgram();
}

// Started with /LOGO but a minimum time of 0.
TEST_F(DISABLED_Splash, NoneWithAMinimumTimeOfZeroEvenWithLogo)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    ASSERT_TRUE(quietstart::writeDword("10059", 0));
    g_frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(g_frame, nullptr);
    EXPECT_NE(App_GetFlags() & APPF_SPLASH, 0u) << "the command line asked for it";
    EXPECT_EQ(Splash_GetWindow(), nullptr);
    g_Prefs.MinSplashTimeMs = 3000;
    endProgram();
}

// ---- The tip of the day and the About box ----------------------------------------

HWND tipPanel(HWND dialog) { return GetDlgItem(dialog, YQTIP_ID_PANEL); }

TEST(DISABLED_TipOfTheDay, EveryTipIsTheProgramsOwnText)
{
    for (UINT id = TIP_FIRST; id <= TIP_LAST; ++id) {
        const std::string text = ownString(id);
        EXPECT_GT(text.size(), 20u) << "tip " << id;
        EXPECT_EQ(text.find('%'), std::string::npos) << "tip " << id << ": " << text;
        EXPECT_EQ(text.find('$'), std::string::npos) << "tip " << id << ": " << text;
    }
}

// Started with the tip on at start-up and tip 10030 current: the post-start
// step shows it; Next Tip shows 10031; the check box is cleared; the next
// start's tip (10032) and the cleared box are in the settings.  Then the
// Help menu's command shows a tip with the box off.
TEST(DISABLED_TipOfTheDay, ShownAtStartUpAndFromTheHelpMenu)
{
    ASSERT_TRUE(quietstart::setStartupExtras(true, false));
    ASSERT_TRUE(quietstart::writeDword("10239", 10030));
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND tip = dialogtest::waitForDialog(thread, "Tip of the Day", 60000);
        if (!d.expect(tip != nullptr, "the tip at start-up"))
            return;
        d.expectEq(guitest::windowText(tipPanel(tip)), ownString(10030), "the current tip");
        d.expectEq(guitest::shoot(tip, "tipofday", {YQTIP_ID_CLOSE, YQTIP_ID_NEXT, YQTIP_ID_STARTUP}), "",
                   "the tip's picture");
        d.expect(IsDlgButtonChecked(tip, YQTIP_ID_STARTUP) == BST_CHECKED, "the box is on");
        dialogtest::pressButton(tip, YQTIP_ID_NEXT);
        d.expect(dialogtest::waitFor([&] { return guitest::windowText(tipPanel(tip)) == ownString(10031); }),
                 "Next Tip shows 10031: " + guitest::windowText(tipPanel(tip)));
        SendDlgItemMessageA(tip, YQTIP_ID_STARTUP, BM_CLICK, 0, 0);
        dialogtest::pressButton(tip, YQTIP_ID_CLOSE);
    });
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpUntil([] { return g_Prefs.CurrentTipOfTheDay != 10030; }, 60000);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(registryDword("10239", 0), 10032u) << "the next start shows the tip after the last one seen";
    EXPECT_EQ(registryDword("10240", 1), 0u) << "the box was cleared";

    dialogtest::Driver forced([](dialogtest::Driver& d, DWORD thread) {
        HWND tip = dialogtest::waitForDialog(thread, "Tip of the Day");
        if (!d.expect(tip != nullptr, "Help > Tip of the Day shows a tip with the box off"))
            return;
        d.expectEq(guitest::windowText(tipPanel(tip)), ownString(10032), "the next tip");
        d.expect(IsDlgButtonChecked(tip, YQTIP_ID_STARTUP) == BST_UNCHECKED, "the box stays off");
        dialogtest::pressButton(tip, YQTIP_ID_CLOSE);
    });
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TIPOFDAY, 0);
    EXPECT_EQ(forced.failures(), "");
    EXPECT_EQ(registryDword("10239", 0), 10033u);
    endProgram();
}

// The last tip is followed by the first; a stored tip outside the range
// starts at the first.
TEST(DISABLED_TipOfTheDay, TheLastTipWrapsToTheFirst)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    struct Case {
        LONG stored;
        UINT shown, next;
    } cases[] = {{TIP_LAST, TIP_LAST, TIP_FIRST}, {12, TIP_FIRST, TIP_FIRST + 1}, {TIP_LAST + 7, TIP_FIRST, TIP_FIRST + 1}};
    for (const Case& c : cases) {
        g_Prefs.CurrentTipOfTheDay = c.stored;
        std::string shown;
        dialogtest::Driver driver([&shown](dialogtest::Driver& d, DWORD thread) {
            HWND tip = dialogtest::waitForDialog(thread, "Tip of the Day");
            if (!d.expect(tip != nullptr, "the tip"))
                return;
            shown = guitest::windowText(tipPanel(tip));
            dialogtest::pressButton(tip, YQTIP_ID_CLOSE);
        });
        TipOfDay_Show(nullptr, TRUE);
        EXPECT_EQ(driver.failures(), "");
        EXPECT_EQ(shown, ownString(c.shown)) << "stored " << c.stored;
        EXPECT_EQ((UINT)g_Prefs.CurrentTipOfTheDay, c.next) << "stored " << c.stored;
    }
    endProgram();
}

TEST(DISABLED_AboutBox, ShowsTheProgramsTitleVersionAndPicture)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    const std::string caption = std::string("About ") + TALUN_PRODUCT_TITLE;
    dialogtest::Driver driver([&caption](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, caption.c_str());
        if (!d.expect(sheet != nullptr, "the About box: " + caption))
            return;
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        d.expect(page != nullptr, "its first page");
        d.expectEq(dialogtest::itemText(page, YQABOUT_ID_APPNAME), TALUN_PRODUCT_TITLE, "the title");
        d.expectEq(dialogtest::itemText(page, YQABOUT_ID_VERSION), "Version 1.0b (Build 208)", "the version");
        d.expect(dialogtest::itemText(page, YQABOUT_ID_COPYRIGHT).find("Copyright") == 0, "the copyright");
        d.expect(!IsWindowVisible(GetDlgItem(page, YQABOUT_ID_PICTURE)), "the program's picture replaces the icon");
        RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const guitest::Shot shot = guitest::capture(sheet);
        d.expect(guitest::savePng(shot, "aboutbox"), "the picture saved");
        d.expectEq(guitest::check(shot, {}), "", "the box's picture");
        dialogtest::pressButton(sheet, IDOK);
    });
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_ABOUT, 0);
    EXPECT_EQ(driver.failures(), "");
    endProgram();
}

// ---- What's This? ---------------------------------------------------------------

// A child window of the frame that notes the help requests it gets.
HELPINFO g_help;
int g_helpRequests = 0;
LRESULT CALLBACK probeProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_HELP) {
        ++g_helpRequests;
        g_help = *reinterpret_cast<const HELPINFO*>(lp);
        return TRUE;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND makeProbe(HWND frame, HWND* inner)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = probeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunHelpProbe";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
    HWND probe = CreateWindowExA(0, "TalunHelpProbe", "", WS_CHILD | WS_VISIBLE, 300, 200, 200, 150, frame, nullptr,
                                 wc.hInstance, nullptr);
    *inner = CreateWindowExA(0, "STATIC", "inner", WS_CHILD | WS_VISIBLE, 20, 20, 80, 40, probe, (HMENU)1234,
                             wc.hInstance, nullptr);
    SetWindowPos(probe, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return probe;
}

bool menuItemEnabled(HMENU bar, UINT command)
{
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        HMENU popup = GetSubMenu(bar, i);
        if (!popup || GetMenuState(popup, command, MF_BYCOMMAND) == (UINT)-1)
            continue;
        SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(i, FALSE));
        return !(GetMenuState(popup, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    return false;
}

TEST(DISABLED_WhatsThis, AClickSendsTheWindowUnderItsHelpRequest)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    tMAINFRAME* frame = MainFrame_GetRecord();
    ASSERT_NE(frame, nullptr);
    HMENU bar = GetMenu(g_frame);
    ASSERT_NE(bar, nullptr);
    for (UINT command : {TALUN_CMD_WHATSTHIS, TALUN_CMD_TIPOFDAY, TALUN_CMD_ABOUT})
        EXPECT_TRUE(menuItemEnabled(bar, command)) << "command " << command << " is greyed";
    SetWindowPos(g_frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND inner = nullptr;
    HWND probe = makeProbe(g_frame, &inner);
    ASSERT_NE(inner, nullptr);
    UpdateWindow(probe);

    // Escape ends the mode without help.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_WHATSTHIS, 0);
    EXPECT_TRUE(frame->fContextHelp);
    EXPECT_EQ(GetCapture(), g_frame) << "the frame holds the mouse";
    SendMessageA(g_frame, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(frame->fContextHelp);
    EXPECT_NE(GetCapture(), g_frame);
    EXPECT_EQ(g_helpRequests, 0);

    // A click on the inner control of the probe: the probe hears WM_HELP
    // for that control at the click's point, and the mode ends.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_WHATSTHIS, 0);
    ASSERT_TRUE(frame->fContextHelp);
    POINT at = {30, 30};
    ClientToScreen(inner, &at);
    POINT client = at;
    ScreenToClient(g_frame, &client);
    SendMessageA(g_frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    EXPECT_FALSE(frame->fContextHelp);
    ASSERT_EQ(g_helpRequests, 1);
    EXPECT_EQ(g_help.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(g_help.hItemHandle, inner);
    EXPECT_EQ(g_help.iCtrlId, 1234);
    EXPECT_EQ(g_help.MousePos.x, at.x);
    EXPECT_EQ(g_help.MousePos.y, at.y);
    EXPECT_EQ(g_help.cbSize, sizeof(HELPINFO));

    // A press on a sizing border ends it, and no help is asked.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_WHATSTHIS, 0);
    ASSERT_TRUE(frame->fContextHelp);
    // (The frame's own handling would go on into the system's sizing loop,
    // which waits for a real button; the handler's answer lets it.)
    EXPECT_EQ(ContextHelp_HandleMessage(frame, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, 0), 0);
    EXPECT_FALSE(frame->fContextHelp);
    EXPECT_NE(GetCapture(), g_frame);
    EXPECT_EQ(g_helpRequests, 1);

    // A key pressed in another window of the program reaches the frame
    // while the mode is on (the message loop's filter).
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_WHATSTHIS, 0);
    ASSERT_TRUE(frame->fContextHelp);
    // (The loop's first message is the one it waited for; the filter sees
    // what follows it, as in a run where the mode began in a command.)
    PostMessageA(g_frame, WM_NULL, 0, 0);
    PostMessageA(inner, WM_KEYDOWN, VK_ESCAPE, 0);
    PostQuitMessage(0);
    App_MessageLoop();
    EXPECT_FALSE(frame->fContextHelp) << "Escape in a child window did not reach the frame";
    EXPECT_EQ(g_helpRequests, 1);
    // The filter is gone with the mode: another one can be installed.
    EXPECT_TRUE(App_SetMessageFilter([](MSG*, void*) -> BOOL { return FALSE; }, nullptr));
    App_SetMessageFilter(nullptr, nullptr);
    DestroyWindow(probe);
    endProgram();
}

// ---- The palette ---------------------------------------------------------------

// The palette messages of a window: a change the window itself made is
// ignored, another window's change has it realise the program's palette in
// the background and repaint; other messages do nothing.
TEST(DISABLED_Palette, AWindowIgnoresItsOwnPaletteChange)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    EXPECT_EQ(Palette_GetCurrent(), App_GetHalftonePalette());
    ASSERT_NE(Palette_GetCurrent(), nullptr) << "the halftone palette of start-up";
    HWND w = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, g_frame, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    RECT dirty;
    ValidateRect(w, nullptr);
    EXPECT_EQ(Palette_HandleMessage(w, WM_PALETTECHANGED, (WPARAM)w, 0), 0);
    EXPECT_FALSE(GetUpdateRect(w, &dirty, FALSE)) << "its own change repainted it";
    EXPECT_EQ(Palette_HandleMessage(w, WM_PALETTEISCHANGING, (WPARAM)g_frame, 0), 0);
    EXPECT_EQ(Palette_HandleMessage(w, WM_PAINT, 0, 0), 0);
    EXPECT_FALSE(GetUpdateRect(w, &dirty, FALSE));
    EXPECT_GE(Palette_HandleMessage(w, WM_PALETTECHANGED, (WPARAM)g_frame, 0), 0);
    EXPECT_TRUE(GetUpdateRect(w, &dirty, FALSE)) << "another window's change repaints it";
    ValidateRect(w, nullptr);
    EXPECT_GE(SendMessageA(g_frame, WM_QUERYNEWPALETTE, 0, 0), 0);
    DestroyWindow(w);
    endProgram();
}

// The program's palette is the video preview's when it has one, else the
// halftone palette; each palette message hands it to the preview again,
// also one the window caused itself, and the video windows below the
// shell reach both through the frame's services.
int g_previewHanded = 0;
HPALETTE g_previewPalette = nullptr;

TEST(DISABLED_Palette, ThePreviewsPaletteComesFirstAndIsHandedItAgain)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    const VIDEOSERVICES* before = Video_RegisterServices(nullptr);
    VIDEOSERVICES video = before ? *before : VIDEOSERVICES{};
    video.PreviewSetPalette = [] { ++g_previewHanded; };
    video.PreviewGetPalette = []() -> HPALETTE { return g_previewPalette; };
    Video_RegisterServices(&video);

    const HPALETTE halftone = App_GetHalftonePalette();
    ASSERT_NE(halftone, nullptr);
    EXPECT_EQ(Palette_GetCurrent(), halftone) << "the preview answers none";
    EXPECT_EQ(Frame_GetPalette(), halftone) << "the frame's services give the same";
    struct {
        WORD version, count;
        PALETTEENTRY entries[2];
    } log{0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, 0}}};
    g_previewPalette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
    ASSERT_NE(g_previewPalette, nullptr);
    EXPECT_EQ(Palette_GetCurrent(), g_previewPalette) << "the preview's own comes first";
    EXPECT_EQ(Frame_GetPalette(), g_previewPalette);
    HPALETTE own = g_previewPalette;
    g_previewPalette = nullptr;
    DeleteObject(own);

    HWND w = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, g_frame, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    struct Case {
        UINT message;
        WPARAM wParam;
        int handed;
    } const cases[] = {
        {WM_QUERYNEWPALETTE, 0, 1},
        {WM_PALETTECHANGED, (WPARAM)g_frame, 1},
        {WM_PALETTECHANGED, (WPARAM)w, 1},  // its own change: the preview is still told
        {WM_PALETTEISCHANGING, (WPARAM)g_frame, 0},
        {WM_PAINT, 0, 0},
    };
    for (const Case& c : cases) {
        g_previewHanded = 0;
        Palette_HandleMessage(w, c.message, c.wParam, 0);
        EXPECT_EQ(g_previewHanded, c.handed) << "message " << c.message;
        g_previewHanded = 0;
        Frame_HandlePaletteMessage(w, c.message, c.wParam, 0);
        EXPECT_EQ(g_previewHanded, c.handed) << "through the frame's services, message " << c.message;
    }
    g_previewHanded = 0;
    SendMessageA(g_frame, WM_QUERYNEWPALETTE, 0, 0);
    EXPECT_EQ(g_previewHanded, 1) << "the frame's own palette message";
    Video_RegisterServices(before);
    DestroyWindow(w);
    endProgram();
}

// ---- The sound editor ---------------------------------------------------------

std::string scratchFolder()
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string folder = std::string(tmp) + "talun_extras_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// One second of a 16-bit stereo ramp at 44.1 kHz.
bool writeWav(const std::string& path) { return writeStereoSawWav(path, 44100, 44100, 200, 20); }

std::string readText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[1024];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// The editor's message boxes are noted and answered.
int g_boxes = 0;
std::string g_boxText;
int CALLBACK noteBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    ++g_boxes;
    g_boxText = text ? text : "";
    return IDOK;
}

// The sound editor set in the preferences (the stand-in that logs its
// command line) started on a file: the path quoted, a region in frames
// when one is given, the caller's value in hexadecimal.  A media path with
// a quote or a control character, or an editor that is not a program,
// starts nothing and says so with the program's text; so does a missing
// editor.  Tools > Open in Sound Editor is greyed without a selected event.
TEST(DISABLED_SoundEditor, TheEditorGetsTheQuotedPathAndTheRegion)
{
    ASSERT_TRUE(quietstart::setStartupExtras(false, false));
    startProgram();
    ASSERT_NE(g_frame, nullptr);
    pumpFrame();
    YqMsgBoxSetHook(noteBox, 0);
    const std::string folder = scratchFolder();
    const std::string wav = folder + "take one.wav";
    ASSERT_TRUE(writeWav(wav));
    const std::string editor = besideThisProgram("trimmereditor.exe");
    ASSERT_NE(GetFileAttributesA(editor.c_str()), INVALID_FILE_ATTRIBUTES) << editor;
    const std::string log = folder + "editor.txt";
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", log.c_str());
    ASSERT_TRUE(Prefs_Write(10074, editor.c_str(), (DWORD)editor.size() + 1));

    tTRACKVIEW* view = Timeline_GetMainView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Timeline_CountSelectedEvents(view), 0);
    EXPECT_FALSE(menuItemEnabled(GetMenu(g_frame), 42872)) << "greyed without a selected event";

    struct Run {
        LONGLONG start, length;
        DWORD value;
        std::string args;
    } runs[] = {{0, -1, 0, "\"" + wav + "\""},
                {0, 0, 0, "\"" + wav + "\""},
                {44100, 22050, 0xBEEF, "\"" + wav + "\" /Region:44100,22050,beef"}};
    for (const Run& r : runs) {
        DeleteFileA(log.c_str());
        g_boxes = 0;
        EXPECT_EQ(SoundEditor_OpenFile(wav.c_str(), r.start, r.length, r.value), S_OK);
        std::string logged;
        for (DWORD t0 = GetTickCount(); logged.empty() && GetTickCount() - t0 < 20000; Sleep(50))
            logged = readText(log);
        const std::string whole = "\"" + editor + "\" " + r.args;
        EXPECT_EQ(logged, whole) << "the editor's command line";
        EXPECT_EQ(g_boxes, 0);
    }
    DeleteFileA(log.c_str());

    // Paths that would not stay one quoted argument, and editors that are
    // no program.
    const std::string failed = "The specified sound editor can not be opened\r\n" + editor + "\r\n";
    for (const std::string& bad : {folder + "x\ty.wav", folder + "x\"y.wav", folder + "x\r\ny.wav"}) {
        g_boxes = 0;
        g_boxText.clear();
        EXPECT_EQ(SoundEditor_OpenFile(bad.c_str(), 0, -1, 0), E_FAIL) << bad;
        EXPECT_EQ(g_boxes, 1) << bad;
        EXPECT_EQ(g_boxText, failed);
    }
    for (const std::string& bad : {folder + "a\"b.exe", wav, folder}) {
        ASSERT_TRUE(Prefs_Write(10074, bad.c_str(), (DWORD)bad.size() + 1));
        g_boxes = 0;
        g_boxText.clear();
        EXPECT_EQ(SoundEditor_OpenFile(wav.c_str(), 0, -1, 0), E_FAIL) << bad;
        EXPECT_EQ(g_boxes, 1) << bad;
        EXPECT_EQ(g_boxText, "The specified sound editor can not be opened\r\n" + bad + "\r\n");
    }
    EXPECT_EQ(readText(log), "") << "nothing was started";
    // No editor set.
    ASSERT_TRUE(Prefs_Write(10074, "", 1));
    g_boxes = 0;
    g_boxText.clear();
    EXPECT_EQ(SoundEditor_OpenFile(wav.c_str(), 0, -1, 0), S_FALSE);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_boxText, "There is no sound editor specified in Preferences");
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", nullptr);
    YqMsgBoxSetHook(nullptr, 0);
    endProgram();
}

}  // namespace

TEST(ShellExtrasRuns, SplashTipAboutAndWhatsThisInTheProgram)
{
    struct Run {
        const char* filter;
        const char* switches;
        int tests;
    } runs[] = {
        {"DISABLED_Splash.ShowsThePicture*", "", 1},
        {"DISABLED_Splash.GoesByItself*", "", 1},
        {"DISABLED_Splash.NoneWithNoLogo", " /NOLOGO", 1},
        {"DISABLED_Splash.NoneWithAMinimumTime*", " /LOGO", 1},
        {"DISABLED_Splash.NoneWithoutAWindow", " /NOWINDOW", 1},
        {"DISABLED_Splash.ShownWithoutAWindow*", " /NOWINDOW /LOGO", 1},
        {"DISABLED_NoWindowFrame.*", " /NOWINDOW", 1},
        {"DISABLED_TipOfTheDay.EveryTip*", "", 1},
        {"DISABLED_TipOfTheDay.ShownAtStartUp*", "", 1},
        {"DISABLED_TipOfTheDay.TheLastTip*", "", 1},
        {"DISABLED_AboutBox.*", "", 1},
        {"DISABLED_WhatsThis.*", "", 1},
        {"DISABLED_SoundEditor.*", "", 1},
        {"DISABLED_Palette.AWindowIgnores*", "", 1},
        {"DISABLED_Palette.ThePreviewsPalette*", "", 1},
    };
    for (const Run& r : runs) {
        int ran = 0;
        EXPECT_EQ(runShellChild(r.filter, r.switches, &ran), 0u) << r.filter;
        EXPECT_EQ(ran, r.tests) << r.filter;
    }
    quietstart::quiet();
}
