// The message loop and the local loops as the user interface thread runs
// them: the one filter and the one timed idle callback, the synthetic
// mouse-leave, popups closing on outside clicks with their safe rectangle,
// WM_QUIT passing through a local loop, in-place edits accepted and
// cancelled, and the menu helpers on menu 100.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "windowcapture.h"

#include "mainframereach.h"
namespace {

// A top-level test window that counts what it receives.
struct Counts {
    int userMessages = 0;
    int mouseLeaves = 0;
    LPARAM leaveParam = 0;
    int buttonPresses = 0;
};
Counts g_counts;

LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_USER + 1:
        ++g_counts.userMessages;
        return 0;
    case WM_MOUSELEAVE:
        ++g_counts.mouseLeaves;
        g_counts.leaveParam = lp;
        return 0;
    case WM_LBUTTONDOWN:
        ++g_counts.buttonPresses;
        return 0;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

const char kClass[] = "TalunLoopTestWindow";

HWND makeWindow(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE | WS_BORDER)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = countingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.cbWndExtra = sizeof(LONG_PTR);
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, kClass, "loop test", style, x, y, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

void drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT)
            DispatchMessageA(&msg);
}

// Posts a left button press to the window as if the cursor were at pt (the
// message's screen point is the cursor position when it is posted).
void pressAt(HWND window, POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    POINT client = pt;
    ScreenToClient(window, &client);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
}

int g_idleCalls = 0;
BOOL CALLBACK quitOnThirdCall(void*)
{
    if (++g_idleCalls == 3)
        PostQuitMessage(7);
    return TRUE;
}

int g_filtered = 0;
BOOL CALLBACK swallowUserOne(MSG* msg, void*)
{
    if (msg && msg->message == WM_USER + 1) {
        ++g_filtered;
        return TRUE;
    }
    return FALSE;
}

class LocalLoops : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_counts = Counts();
        drain();
    }
    void TearDown() override
    {
        App_SetMessageFilter(nullptr, nullptr);
        App_InstallTimedIdleCallback(nullptr, 0, nullptr);
        App_SetHoverWindow(nullptr);
        drain();
    }
};

BOOL CALLBACK noIdle(void*) { return TRUE; }
BOOL CALLBACK noFilter(MSG*, void*) { return FALSE; }

}  // namespace

TEST_F(LocalLoops, OneFilterAndOneIdleCallbackAtATime)
{
    int a = 0, b = 0;
    EXPECT_TRUE(App_SetMessageFilter(noFilter, &a));
    EXPECT_FALSE(App_SetMessageFilter(noFilter, &b));  // refused, nothing changes
    EXPECT_TRUE(App_SetMessageFilter(nullptr, nullptr));
    EXPECT_TRUE(App_SetMessageFilter(nullptr, nullptr));  // removing none is fine
    EXPECT_TRUE(App_SetMessageFilter(noFilter, &b));

    EXPECT_TRUE(App_InstallTimedIdleCallback(noIdle, 50, &a));
    EXPECT_FALSE(App_InstallTimedIdleCallback(quitOnThirdCall, 10, &b));
    EXPECT_EQ(App_GetTimedIdleCallback(), noIdle);
    EXPECT_TRUE(App_InstallTimedIdleCallback(nullptr, 0, nullptr));
    EXPECT_EQ(App_GetTimedIdleCallback(), nullptr);
    EXPECT_TRUE(App_InstallTimedIdleCallback(nullptr, 0, nullptr));
}

// The main loop: the filter sees every message first and swallows its own;
// the timed idle callback runs between messages; WM_QUIT's wParam is the
// loop's result.
TEST_F(LocalLoops, MainLoopRunsFilterAndIdleUntilQuit)
{
    HWND w = makeWindow(50, 50, 200, 100);
    ASSERT_NE(w, nullptr);
    g_idleCalls = 0;
    g_filtered = 0;
    ASSERT_TRUE(App_SetMessageFilter(swallowUserOne, nullptr));
    ASSERT_TRUE(App_InstallTimedIdleCallback(quitOnThirdCall, 5, nullptr));
    // The message the loop waits for with GetMessage is dispatched; from
    // then on, with a filter installed, the filter sees every message first.
    PostMessageA(w, WM_NULL, 0, 0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(App_MessageLoop(), 7);
    EXPECT_EQ(g_idleCalls, 3);
    EXPECT_EQ(g_filtered, 2);
    EXPECT_EQ(g_counts.userMessages, 0);
    // Without the filter the message reaches its window.
    App_SetMessageFilter(nullptr, nullptr);
    App_InstallTimedIdleCallback(nullptr, 0, nullptr);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostQuitMessage(9);
    EXPECT_EQ(App_MessageLoop(), 9);
    EXPECT_EQ(g_counts.userMessages, 1);
    DestroyWindow(w);
}

// A mouse message for another window first gives the hover window its
// WM_MOUSELEAVE (lParam -1) and clears it.
TEST_F(LocalLoops, MouseMessageElsewhereSendsTheHoverWindowItsLeave)
{
    HWND hover = makeWindow(50, 50, 100, 100);
    HWND other = makeWindow(300, 50, 100, 100);
    App_SetHoverWindow(hover);
    PostMessageA(other, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    PostQuitMessage(0);
    EXPECT_EQ(App_MessageLoop(), 0);
    EXPECT_EQ(g_counts.mouseLeaves, 1);
    EXPECT_EQ(g_counts.leaveParam, (LPARAM)-1);
    EXPECT_EQ(App_GetHoverWindow(), nullptr);
    DestroyWindow(hover);
    DestroyWindow(other);
}

// A popup that closes on outside clicks: a press in the safe rectangle is
// swallowed and reported; ModalLoop_EndDialog's result wins.
TEST_F(LocalLoops, PopupSwallowsSafeRectangleClicksAndEndsWithItsResult)
{
    HWND other = makeWindow(400, 300, 200, 200);
    HWND popup = makeWindow(60, 60, 200, 120);
    ASSERT_TRUE(other && popup);
    SetForegroundWindow(popup);
    SetFocus(popup);
    RECT safe = {400, 300, 500, 400};
    pressAt(other, POINT{450, 350});
    // The popup's owner ends it once the press has been looked at.
    PostMessageA(popup, WM_NULL, 0, 0);
    struct Ender {
        static void CALLBACK end(HWND w, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(w, id);
            ModalLoop_EndDialog(w, 42);
        }
    };
    SetTimer(popup, 1, 100, Ender::end);
    BOOL inSafe = FALSE;
    EXPECT_EQ(ModalLoop_RunPopup(popup, TRUE, FALSE, &safe, &inSafe, nullptr), 42);
    EXPECT_TRUE(inSafe);
    EXPECT_EQ(g_counts.buttonPresses, 0) << "the swallowed press never reached its window";
    EXPECT_FALSE(IsWindow(popup)) << "the popup is destroyed at the end";
    EXPECT_EQ(App_GetFlags() & APPF_POPUP, 0u);
    DestroyWindow(other);
}

// A press outside the popup and its safe rectangle ends it with 1 and is
// still delivered afterwards.
TEST_F(LocalLoops, OutsidePressEndsThePopupAndStaysQueued)
{
    HWND other = makeWindow(400, 300, 200, 200);
    HWND popup = makeWindow(60, 60, 200, 120);
    SetForegroundWindow(popup);
    SetFocus(popup);
    RECT safe = {0, 0, 10, 10};
    pressAt(other, POINT{450, 350});
    BOOL inSafe = TRUE;
    EXPECT_EQ(ModalLoop_RunPopup(popup, TRUE, FALSE, &safe, &inSafe, nullptr), 1);
    EXPECT_FALSE(inSafe);
    EXPECT_EQ(g_counts.buttonPresses, 0);
    drain();
    EXPECT_EQ(g_counts.buttonPresses, 1);
    DestroyWindow(other);
}

// WM_QUIT ends a local loop and stays queued for the main loop; a second
// popup while one runs is refused.
TEST_F(LocalLoops, QuitPassesThroughAndSecondPopupIsRefused)
{
    HWND popup = makeWindow(60, 60, 200, 120);
    HWND second = makeWindow(300, 60, 100, 100);
    static int nested = 0;
    nested = 0;
    struct Nest {
        static HWND& secondWindow()
        {
            static HWND w = nullptr;
            return w;
        }
        static void CALLBACK tryNested(HWND w, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(w, id);
            nested = ModalLoop_RunPopup(secondWindow(), FALSE, FALSE, nullptr, nullptr, nullptr);
            PostQuitMessage(5);
        }
    };
    Nest::secondWindow() = second;
    SetTimer(popup, 1, 50, Nest::tryNested);
    EXPECT_EQ(ModalLoop_RunPopup(popup, FALSE, FALSE, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(nested, -1);
    EXPECT_TRUE(IsWindow(second)) << "a refused popup is left alone";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    DestroyWindow(second);
}

// In-place edits: Return and Tab accept the typed text, Escape cancels and
// leaves the buffer as it was, an outside press accepts and stays queued.
TEST_F(LocalLoops, InplaceEditAcceptsAndCancels)
{
    HWND parent = makeWindow(80, 80, 400, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND other = makeWindow(600, 80, 100, 100);
    ASSERT_TRUE(parent && other);
    SetForegroundWindow(parent);
    static UINT s_key = 0;
    static HWND s_other = nullptr;
    s_other = other;
    struct Typist {
        static void CALLBACK type(HWND w, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(w, id);
            HWND edit = GetFocus();
            SetWindowTextA(edit, "typed");
            if (s_key)
                PostMessageA(edit, WM_KEYDOWN, s_key, 0);
            else
                pressAt(s_other, POINT{650, 130});
        }
    };
    const struct {
        UINT key;  // 0: a press on another window
        HRESULT result;
        const char* text;
    } rows[] = {{VK_RETURN, S_OK, "typed"}, {VK_TAB, S_OK, "typed"}, {VK_ESCAPE, S_FALSE, "before"},
                {0, S_OK, "typed"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        g_counts.buttonPresses = 0;
        s_key = r.key;
        char buffer[32] = "before";
        RECT rect = {20, 20, 220, 40};
        SetTimer(parent, 1, 50, Typist::type);
        EXPECT_EQ(InplaceEdit_Run(parent, 77, &rect, 100, buffer, sizeof(buffer)), r.result);
        EXPECT_STREQ(buffer, r.text);
        EXPECT_EQ(GetDlgItem(parent, 77), nullptr) << "the edit is gone";
        drain();
        EXPECT_EQ(g_counts.buttonPresses, r.key ? 0 : 1);
    }
    DestroyWindow(other);
    DestroyWindow(parent);
}

// Menu_FindItem walks menu 100 depth first and names the holder's position.
TEST(MenuHelpers, FindItemAndIdentifyPopupsOfMenu100)
{
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(TALUN_MAINMENU));
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    HMENU edit = GetSubMenu(bar, 1);
    int position = 99;
    EXPECT_EQ(Menu_FindItem(bar, TALUN_CMD_NEW, &position), file);
    EXPECT_EQ(position, 0);  // File is item 0 of the bar
    EXPECT_EQ(Menu_FindItem(file, TALUN_CMD_EXIT, &position), file);
    EXPECT_EQ(position, -1);  // directly in the menu given
    // The editing tools sit in a popup of the Edit popup.
    HMENU tools = Menu_FindItem(bar, 40229, &position);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(GetSubMenu(edit, position), tools);
    EXPECT_EQ(Menu_IdentifyPopup(tools), 13);
    EXPECT_EQ(Menu_FindItem(bar, 12345, &position), nullptr);
    EXPECT_EQ(position, -1);
    // Grid spacing and the web pages by their first ids.
    int gridAt = -1, webAt = -1;
    EXPECT_EQ(Menu_IdentifyPopup(Menu_FindItem(bar, 40526, &gridAt)), 11);
    EXPECT_EQ(Menu_IdentifyPopup(Menu_FindItem(bar, 40903, &webAt)), 16);
    // No menu: nothing shown, command 0.
    EXPECT_EQ(Menu_TrackPopupAndDestroy(nullptr, nullptr, nullptr, 0), 0u);
    DestroyMenu(bar);
}
