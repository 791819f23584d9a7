// The busy overlay laid over a window: Esc becomes a cancel command for the
// parent, the mouse reaches the overlay and not the button below it, and
// it shows the busy cursor.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;

namespace {

WNDPROC gOverlayProc = nullptr;
int gOverlayPresses = 0;

LRESULT CALLBACK countPresses(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_LBUTTONDOWN)
        ++gOverlayPresses;
    return CallWindowProcA(gOverlayProc, w, msg, wp, lp);
}

HWND overlayOver(HWND parent)
{
    RECT r;
    GetClientRect(parent, &r);
    HWND o = CreateWindowExA(WS_EX_TRANSPARENT, YQKRN_PLEXIGLAS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                             r.bottom, parent, (HMENU)900, GetModuleHandleA(nullptr), nullptr);
    SetWindowPos(o, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return o;
}

}  // namespace

TEST(BusyOverlay, EscSendsCancelToTheParent)
{
    NEED_DISPLAY();
    Host h;
    HWND o = overlayOver(h.window);
    ASSERT_TRUE(o);
    SetFocus(o);
    Host::key(o, 'A');
    EXPECT_TRUE(h.commands.empty());
    Host::key(o, VK_ESCAPE);
    ASSERT_EQ(h.commands.size(), 1u);
    EXPECT_EQ(h.commands[0].first, (WPARAM)IDCANCEL);
    EXPECT_EQ(h.commands[0].second, 0);
    DestroyWindow(o);
}

TEST(BusyOverlay, TheMouseReachesTheOverlayNotTheWindowBelow)
{
    NEED_DISPLAY();
    Host h;
    HWND button = CreateWindowExA(0, "BUTTON", "Below", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 120, 40,
                                  h.window, (HMENU)300, GetModuleHandleA(nullptr), nullptr);
    HWND o = overlayOver(h.window);
    ASSERT_TRUE(o);
    gOverlayProc = (WNDPROC)SetWindowLongPtrA(o, GWLP_WNDPROC, (LONG_PTR)countPresses);
    gOverlayPresses = 0;
    POINT p{80, 40};
    ClientToScreen(h.window, &p);
    EXPECT_EQ(WindowFromPoint(p), o);
    // A real click at the button's place.
    Host::realClick(p);
    EXPECT_EQ(gOverlayPresses, 1);
    for (const auto& c : h.commands)
        EXPECT_NE((HWND)c.second, button) << "the button below was clicked";
    // The busy cursor is the overlay's.
    EXPECT_EQ((HCURSOR)GetClassLongPtrA(o, GCLP_HCURSOR), LoadCursorA(nullptr, IDC_APPSTARTING));
    DestroyWindow(o);
    // Without the overlay the same click reaches the button.
    h.commands.clear();
    Host::realClick(p);
    ASSERT_EQ(h.commands.size(), 1u);
    EXPECT_EQ((HWND)h.commands[0].second, button);
}
