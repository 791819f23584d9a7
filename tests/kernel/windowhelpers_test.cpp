// Tests of the window and dialog helpers: desktop fitting, saved placement,
// centring, control helpers, OLE initialisation and the empty toolbar.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include "talunk.h"
#include "display_check.h"
#include <commctrl.h>
#include <objbase.h>

namespace {

// Owns one native window for a scope. The tests declare a parent before its children, so C++
// destroys the children first. A failed creation leaves wnd null, which the destructor accepts.
struct Window {
    HWND wnd = nullptr;
    Window(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0,
           DWORD exStyle = 0)
    {
        // The menu parameter holds the control identifier when the style has WS_CHILD. For popups
        // it would be a menu handle, so those keep the default id 0, which becomes null.
        wnd = CreateWindowExA(exStyle, cls, "", style, x, y, w, h, parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
    }
    ~Window()
    {
        // DestroyWindow on a parent or owner takes its children and owned windows with it, so the
        // handle may already be dead here.
        if (wnd && IsWindow(wnd))
            DestroyWindow(wnd);
    }
    // Screen coordinates of the whole window including its frame. For a child, map them to the
    // parent before comparing with creation coordinates.
    RECT rect() const
    {
        RECT r;
        GetWindowRect(wnd, &r);
        return r;
    }
};

// Gives the tests their expected edges: the nearest monitor's rectangle without the taskbar.
// cbSize has to be filled in before the query, because it tells the system which structure it was
// given.
RECT workAreaNear(const RECT& r)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    YqMonitor_GetMonitorInfo(YqMonitor_MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

const char* kApp = "TalunWindowHelpersTest";
// This version shows up as the key name 1.0 in the registry path that the round trip test opens,
// next to kApp and the section name Placement.
const DWORD kVersion = 0x01000000;

// A settings handle of the test's own application, deleted afterwards.
struct TestSettings {
    HYQMETRIC h = nullptr;
    TestSettings() { YqMetric_Open(&h, kApp, kVersion, "Placement"); }
    ~TestSettings()
    {
        // The handle is closed before the application's stored values are deleted. As this sits in
        // a destructor, the cleanup also runs when an ASSERT leaves the test early.
        YqMetric_Close(h);
        YqMetric_DeleteAll(kApp, kVersion);
    }
};

}  // namespace

// ---- desktop fitting ---------------------------------------------------------------

TEST(WndDesktopFit, RectsAreMovedInsideTheWorkArea)
{
    NEED_DISPLAY();
    RECT probe = {10, 10, 20, 20};
    const RECT work = workAreaNear(probe);
    const LONG ww = work.right - work.left;
    // mx and my are the margins to keep. The rows run off both sides, off the right, off the
    // bottom, off the top, and not at all. The first is 150 wider than the work area and cannot
    // fit, so its left edge wins and lands at work.left + 5.
    const struct { RECT in; int mx, my; LONG left, top; } cases[] = {
        {{work.left - 50, work.top + 20, work.left + ww + 100, work.top + 70}, 5, 0, work.left + 5, work.top + 20},
        {{work.right - 30, work.top + 10, work.right + 70, work.top + 60}, 8, 0, work.right - 8 - 100, work.top + 10},
        {{work.left + 10, work.bottom - 10, work.left + 60, work.bottom + 40}, 0, 6, work.left + 10,
         work.bottom - 6 - 50},
        {{work.left + 10, work.top - 20, work.left + 60, work.top + 30}, 0, 3, work.left + 10, work.top + 3},
        {{work.left + 10, work.top + 10, work.left + 60, work.top + 60}, 4, 4, work.left + 10, work.top + 10},
    };
    for (const auto& c : cases) {
        RECT r = c.in;
        EXPECT_TRUE(YqForceRectOntoDesktop(&r, c.mx, c.my));
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        // The helper moves and never shrinks: the oversized first row must still be ww + 150 wide
        // afterwards.
        EXPECT_EQ(r.right - r.left, c.in.right - c.in.left);
        EXPECT_EQ(r.bottom - r.top, c.in.bottom - c.in.top);
    }
}

TEST(WndDesktopFit, PopupsGoToTheRoomierSide)
{
    NEED_DISPLAY();
    RECT probe = {10, 10, 20, 20};
    const RECT work = workAreaNear(probe);
    // Anchor in the upper left: the popup goes right of and below it.
    RECT anchor = {work.left + 100, work.top + 100, work.left + 140, work.top + 120};
    // Just the 80 by 60 size matters here. The result starts at the anchor's lower right corner,
    // work.left + 140 and work.top + 120.
    RECT popup = {0, 0, 80, 60};
    YqForcePopupRectOntoDesktop(&popup, &anchor, 0, 0);
    EXPECT_EQ(popup.left, anchor.right);
    EXPECT_EQ(popup.top, anchor.bottom);
    EXPECT_EQ(popup.right - popup.left, 80);
    // Anchor in the lower right: left of and above it.
    RECT anchor2 = {work.right - 140, work.bottom - 120, work.right - 100, work.bottom - 100};
    // Starting at 500, 500 instead of the origin shows that the old position has no influence. The
    // popup ends with its right edge at work.right - 140 and its bottom at work.bottom - 120.
    RECT popup2 = {500, 500, 580, 560};
    YqForcePopupRectOntoDesktop(&popup2, &anchor2, 0, 0);
    EXPECT_EQ(popup2.right, anchor2.left);
    EXPECT_EQ(popup2.bottom, anchor2.top);
    // A popup that would stick out below is pushed back inside the margins.
    RECT anchor3 = {work.left + 10, work.top + 10, work.left + 30, work.top + 30};
    // Placed below the anchor, the popup would run from work.top + 30 to work.bottom + 10. Keeping
    // the margin of 4 moves it up by 14, so its top is at work.top + 16. It then shares rows with
    // the anchor, but still stands to the right of it.
    LONG tall = work.bottom - work.top - 20;
    RECT popup3 = {0, 0, 50, tall};
    YqForcePopupRectOntoDesktop(&popup3, &anchor3, 4, 4);
    EXPECT_EQ(popup3.left, anchor3.right);
    EXPECT_EQ(popup3.bottom, work.bottom - 4);
    EXPECT_EQ(popup3.bottom - popup3.top, tall);
}

TEST(WndDesktopFit, CaptionVisibility)
{
    NEED_DISPLAY();
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The threshold is the height of a small caption. The rectangles below straddle it: one
    // visible row is too little, exactly this many rows is enough.
    const int caption = GetSystemMetrics(SM_CYSMCAPTION);
    RECT on = {100, 100, 400, 300};
    EXPECT_TRUE(YqIsWindowCaptionVisible(&on));
    // These expectations take the primary screen as the whole desktop, so anything beginning at w
    // + 10 lies outside it.
    RECT off = {w + 10, 100, w + 300, 300};
    EXPECT_FALSE(YqIsWindowCaptionVisible(&off));
    RECT sliver = {100, h - 1, 400, h + 200};  // one row of caption left
    EXPECT_FALSE(YqIsWindowCaptionVisible(&sliver));
    RECT enough = {100, h - caption, 400, h + 200};
    EXPECT_TRUE(YqIsWindowCaptionVisible(&enough));
    // The right edge of a RECT is exclusive, so -300 to 1 leaves just column 0 on the screen.
    RECT narrow = {-300, 100, 1, 300};  // one column left
    EXPECT_FALSE(YqIsWindowCaptionVisible(&narrow));
}

// ---- saved placement -----------------------------------------------------------------

TEST(WndPlacement, FixTurnsMinimisedIntoNormalAndBringsCaptionsBack)
{
    NEED_DISPLAY();
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWMINIMIZED;
    SetRect(&wp.rcNormalPosition, 50, 60, 250, 160);
    // The rectangle is already on the screen, so this call changes the show command and leaves the
    // position alone.
    YqFixWindowPlacement(&wp);
    EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWNORMAL);
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    const int w = GetSystemMetrics(SM_CXSCREEN);
    // Second round with the same structure, now 500 pixels past the right edge. It is pushed left
    // until its right edge meets the work area, and its width of 200 survives.
    SetRect(&wp.rcNormalPosition, w + 500, 60, w + 700, 160);
    YqFixWindowPlacement(&wp);
    RECT work = workAreaNear(wp.rcNormalPosition);
    EXPECT_EQ(wp.rcNormalPosition.right, work.right);
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 200);
    EXPECT_TRUE(YqIsWindowCaptionVisible(&wp.rcNormalPosition));
}

TEST(WndPlacement, SavedPlacementRoundTripsThroughTheRegistry)
{
    NEED_DISPLAY();
    TestSettings settings;
    ASSERT_NE(settings.h, nullptr);
    Window win("STATIC", WS_POPUP | WS_VISIBLE, 120, 130, 300, 200);
    ASSERT_TRUE(win.wnd);
    ASSERT_EQ(YqWindowPlacement(win.wnd, settings.h, 7, YQWP_SAVE), S_OK);

    // The stored value is the 44-byte record, binary metric 7.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                            "Software\\Halvorn Ostrel\\TalunWindowHelpersTest\\1.0\\Metrics\\Placement", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    // Larger than the expected record, so a value that is too long would show in the size check
    // instead of failing the query.
    BYTE data[64];
    DWORD type = 0, size = sizeof(data);
    EXPECT_EQ(RegQueryValueExA(key, "B7", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    ASSERT_EQ(size, 44u);
    WINDOWPLACEMENT stored;
    // 44 bytes is the whole WINDOWPLACEMENT: three 4-byte fields, two 8-byte points and a 16-byte
    // rectangle.
    memcpy(&stored, data, 44);
    EXPECT_EQ(stored.length, 44u);
    EXPECT_EQ(stored.rcNormalPosition.left, 120);
    // Top 130 plus height 200.
    EXPECT_EQ(stored.rcNormalPosition.bottom, 330);

    // Moves the window away first, otherwise the load could do nothing and the position checks
    // would still pass.
    SetWindowPos(win.wnd, nullptr, 400, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(YqWindowPlacement(win.wnd, settings.h, 7, YQWP_LOAD), S_OK);
    RECT r = win.rect();
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 300);

    // A placement saved minimised comes back as a normal window.
    stored.showCmd = SW_SHOWMINIMIZED;
    // Reuses the record read back above under a new id, so that the show command is the one
    // difference from metric 7.
    ASSERT_EQ(YqSetMetricBinary(settings.h, 8, &stored, sizeof(stored)), S_OK);
    ASSERT_EQ(YqWindowPlacement(win.wnd, settings.h, 8, YQWP_LOAD), S_OK);
    EXPECT_FALSE(IsIconic(win.wnd));

    // Nothing stored: mode 1 reports it and leaves the window.
    EXPECT_EQ(YqWindowPlacement(win.wnd, settings.h, 9, YQWP_LOAD), S_FALSE);
    // Metric 7 does hold a placement, so these failures come from the mode values 3 and -1 and not
    // from missing data.
    EXPECT_EQ(YqWindowPlacement(win.wnd, settings.h, 7, 3), E_FAIL);
    EXPECT_EQ(YqWindowPlacement(win.wnd, settings.h, 7, -1), E_FAIL);
}

TEST(WndPlacement, DefaultModeKeepsOnlyPlacementsWithoutMaximisedPosition)
{
    TestSettings settings;
    ASSERT_NE(settings.h, nullptr);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    // Any value but -1, -1 makes this a placement with a maximised position. YQWP_LOAD returns it
    // regardless, while YQWP_LOADDEFAULT passes it over in favour of a computed default.
    wp.ptMaxPosition = POINT{10, 10};
    SetRect(&wp.rcNormalPosition, 11, 12, 111, 112);
    ASSERT_EQ(YqSetMetricBinary(settings.h, 3, &wp, sizeof(wp)), S_OK);

    WINDOWPLACEMENT got;
    EXPECT_EQ(YqLoadWindowPlacement(settings.h, 3, YQWP_LOAD, &got), S_OK);
    EXPECT_EQ(got.rcNormalPosition.left, 11);

    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The default leaves a sixteenth of the work area free on each side. For a work area from 0, 0
    // to 1920, 1040, dx is 120 and dy is 65, which gives the rectangle 120, 65, 1800, 975.
    const LONG dx = (work.right - work.left) / 16, dy = (work.bottom - work.top) / 16;
    const int ids[] = {3, 4};  // a placement with a maximised position, and none at all
    for (int id : ids) {
        // Filled with a pattern so that a field the loader forgets to write keeps 0x33 bytes and
        // fails a check below.
        memset(&got, 0x33, sizeof(got));
        EXPECT_EQ(YqLoadWindowPlacement(settings.h, id, YQWP_LOADDEFAULT, &got), S_OK);
        EXPECT_EQ(got.length, 44u);
        EXPECT_EQ(got.flags, 0u);
        EXPECT_EQ(got.showCmd, (UINT)SW_SHOWNORMAL);
        EXPECT_EQ(got.ptMinPosition.x, -1);
        EXPECT_EQ(got.ptMaxPosition.y, -1);
        EXPECT_EQ(got.rcNormalPosition.left, work.left + dx);
        EXPECT_EQ(got.rcNormalPosition.top, work.top + dy);
        EXPECT_EQ(got.rcNormalPosition.right, work.right - dx);
        EXPECT_EQ(got.rcNormalPosition.bottom, work.bottom - dy);
    }
    EXPECT_EQ(YqLoadWindowPlacement(settings.h, 4, YQWP_LOAD, &got), S_FALSE);

    // The same rectangle again, now without a maximised position. The default mode accepts it, so
    // left is the stored 11 and not the computed margin.
    wp.ptMaxPosition = POINT{-1, -1};
    ASSERT_EQ(YqSetMetricBinary(settings.h, 5, &wp, sizeof(wp)), S_OK);
    EXPECT_EQ(YqLoadWindowPlacement(settings.h, 5, YQWP_LOADDEFAULT, &got), S_OK);
    EXPECT_EQ(got.rcNormalPosition.left, 11);

    // A value of another length counts as none stored.
    ASSERT_EQ(YqSetMetricBinary(settings.h, 6, &wp, 40), S_OK);
    EXPECT_EQ(YqLoadWindowPlacement(settings.h, 6, YQWP_LOAD, &got), S_FALSE);
}

// ---- centring --------------------------------------------------------------------------

TEST(WndCenter, WindowsAreCentredOnTheirOwner)
{
    NEED_DISPLAY();
    Window owner("STATIC", WS_POPUP | WS_VISIBLE, 100, 120, 600, 400);
    ASSERT_TRUE(owner.wnd);
    Window popup("STATIC", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, owner.wnd);
    ASSERT_TRUE(popup.wnd);
    // The expected corner is 100 + 200 = 300 and 120 + 150 = 270, from halving the difference
    // between owner and popup sizes.
    ASSERT_TRUE(YqWndCenter(popup.wnd, owner.wnd, nullptr, YQWC_CENTER));
    RECT r = popup.rect();
    EXPECT_EQ(r.left, 100 + (600 - 200) / 2);
    EXPECT_EQ(r.top, 120 + (400 - 100) / 2);
    EXPECT_EQ(r.right - r.left, 200);
    // MONITOR_DEFAULTTONULL yields null for a window that touches no monitor, so neither side is
    // silently replaced by the nearest one.
    EXPECT_EQ(YqMonitor_MonitorFromWindow(popup.wnd, MONITOR_DEFAULTTONULL),
              YqMonitor_MonitorFromWindow(owner.wnd, MONITOR_DEFAULTTONULL));

    // The owner as the "parent" reference, upper third.
    SetWindowPos(popup.wnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // No reference window is passed, so the helper has to find the owner itself. The upper third
    // lines up a third of the popup with a third of the owner: 120 + 133 - 33 = 220 with integer
    // division.
    ASSERT_TRUE(YqWndCenter(popup.wnd, nullptr, nullptr, YQWC_PARENT | YQWC_UPPERTHIRD));
    r = popup.rect();
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 120 + 400 / 3 - 100 / 3);

    // On a point, and limited to the screen.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    POINT p = {400, 300};
    // The popup's centre goes onto the point: 400 - 100 = 300 and 300 - 50 = 250. The owner still
    // exists but plays no part in this mode.
    YqWndCenter(popup.wnd, nullptr, &p, YQWC_POINT);
    r = popup.rect();
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 250);
    // Unlimited, the popup would start at sw - 110 and -90. It would then overlap the right and
    // the top edge, so both coordinates have to be corrected.
    p = POINT{sw - 10, -40};
    YqWndCenter(popup.wnd, nullptr, &p, YQWC_POINT);
    r = popup.rect();
    EXPECT_EQ(r.left, sw - 200);
    EXPECT_EQ(r.top, 0);

    // No reference: the screen.
    YqWndCenter(popup.wnd, nullptr, nullptr, YQWC_CENTER);
    r = popup.rect();
    EXPECT_EQ(r.left, (sw - 200) / 2);
    EXPECT_EQ(r.top, (sh - 100) / 2);
}

TEST(WndCenter, MinimisedParentMeansTheScreen)
{
    NEED_DISPLAY();
    Window owner("STATIC", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120, 600, 400);
    ASSERT_TRUE(owner.wnd);
    Window popup("STATIC", WS_POPUP | WS_VISIBLE, 0, 0, 210, 90, owner.wnd);
    ASSERT_TRUE(popup.wnd);
    // Minimising an owner also hides the popups it owns. The popup's rectangle can still be read
    // and set, so the test goes on without showing it again.
    ShowWindow(owner.wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(owner.wnd));
    YqWndCenter(popup.wnd, nullptr, nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    RECT r = popup.rect();
    EXPECT_EQ(r.left, (sw - 210) / 2);
    // On a screen 1080 high this is 360 - 30 = 330.
    EXPECT_EQ(r.top, sh / 3 - 90 / 3);
}

TEST(WndCenter, ChildrenAreCentredInTheirParent)
{
    NEED_DISPLAY();
    Window parent("STATIC", WS_POPUP | WS_VISIBLE, 50, 60, 400, 300);
    ASSERT_TRUE(parent.wnd);
    Window child("STATIC", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, parent.wnd, 11);
    ASSERT_TRUE(child.wnd);
    // The parent has no border, so its client area is the full 400 by 300. The child belongs at
    // (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125 in client coordinates.
    ASSERT_TRUE(YqWndCenter(child.wnd, nullptr, nullptr, YQWC_PARENT | YQWC_CLIENT));
    RECT r = child.rect();
    // A RECT is laid out as two points, hence the count of 2.
    MapWindowPoints(nullptr, parent.wnd, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 125);
}

// ---- dialog controls ---------------------------------------------------------------------

TEST(WndControls, PositionsSizesAndGroups)
{
    NEED_DISPLAY();
    Window dlg("STATIC", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300);
    ASSERT_TRUE(dlg.wnd);
    Window edit("EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 100, 30, dlg.wnd, 101);
    Window button("BUTTON", WS_CHILD | WS_VISIBLE, 150, 20, 80, 24, dlg.wnd, 102);
    ASSERT_TRUE(edit.wnd && button.wnd);

    // The last argument tells whether the point is in the dialog's client coordinates or on the
    // screen. The dialog is at 200, 150 without a border, so screen point 215, 175 below is the
    // same spot as 15, 25 here. The edit control ends at x = 110, which leaves 115 outside.
    EXPECT_TRUE(YqIsMouseInControl(dlg.wnd, 101, 15, 25, TRUE));
    EXPECT_FALSE(YqIsMouseInControl(dlg.wnd, 101, 115, 25, TRUE));
    EXPECT_TRUE(YqIsMouseInControl(dlg.wnd, 101, 215, 175, FALSE));
    EXPECT_FALSE(YqIsMouseInControl(dlg.wnd, 999, 15, 25, TRUE));

    // From 150, 20 to 155, 10. The deltas are relative to the current position within the dialog,
    // and either sign is allowed.
    EXPECT_TRUE(YqDlgDeltaControlMove(dlg.wnd, 102, 5, -10));
    RECT r;
    GetWindowRect(button.wnd, &r);
    MapWindowPoints(nullptr, dlg.wnd, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 155);
    EXPECT_EQ(r.top, 10);
    EXPECT_FALSE(YqDlgDeltaControlMove(dlg.wnd, 999, 1, 1));

    // The size is the client size plus the deltas: a bordered control loses its border.
    RECT client;
    // Read before the resize, since the expected window size is built from the old client size.
    // With a one-pixel border the client is 98 by 28, and the new window 108 by 28.
    GetClientRect(edit.wnd, &client);
    EXPECT_TRUE(YqDlgDeltaControlSize(dlg.wnd, 101, 10, 0));
    GetWindowRect(edit.wnd, &r);
    EXPECT_EQ(r.right - r.left, client.right + 10);
    EXPECT_EQ(r.bottom - r.top, client.bottom);
    EXPECT_FALSE(YqDlgDeltaControlSize(dlg.wnd, 999, 1, 1));

    // 999 names no control. The group helpers have to step over it and still handle the others.
    const int ids[] = {101, 102, 999};
    YqDlgEnableControls(dlg.wnd, ids, 3, FALSE);
    EXPECT_FALSE(IsWindowEnabled(edit.wnd));
    EXPECT_FALSE(IsWindowEnabled(button.wnd));
    // The count limits the work to the first id, so the button stays disabled.
    YqDlgEnableControls(dlg.wnd, ids, 1, TRUE);
    EXPECT_TRUE(IsWindowEnabled(edit.wnd));
    EXPECT_FALSE(IsWindowEnabled(button.wnd));
    YqDlgShowControls(dlg.wnd, ids, 2, FALSE);
    EXPECT_FALSE(IsWindowVisible(edit.wnd));
    EXPECT_FALSE(IsWindowVisible(button.wnd));
    YqDlgShowControls(dlg.wnd, ids, 2, TRUE);
    EXPECT_TRUE(IsWindowVisible(button.wnd));
}

TEST(WndControls, RadioButtonsAndClientRects)
{
    NEED_DISPLAY();
    Window dlg("STATIC", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300);
    ASSERT_TRUE(dlg.wnd);
    // Plain BS_RADIOBUTTON buttons do not clear each other, which lets the test check two at once.
    Window a("BUTTON", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 10, 10, 80, 20, dlg.wnd, 201);
    Window b("BUTTON", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 10, 40, 80, 20, dlg.wnd, 202);
    Window c("BUTTON", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 10, 70, 80, 20, dlg.wnd, 203);
    EXPECT_EQ(YqDlgWhichRadioButton(dlg.wnd, 201, 203, 77), 77);
    CheckDlgButton(dlg.wnd, 202, BST_CHECKED);
    CheckDlgButton(dlg.wnd, 203, BST_CHECKED);
    // With 202 and 203 both checked, the lower identifier is reported.
    EXPECT_EQ(YqDlgWhichRadioButton(dlg.wnd, 201, 203, 77), 202);
    // A reversed range contains no identifier, so the fallback 77 comes back even though two
    // buttons are checked.
    EXPECT_EQ(YqDlgWhichRadioButton(dlg.wnd, 203, 201, 77), 77);
    EXPECT_EQ(YqDlgWhichRadioButton(dlg.wnd, 201, 201, 77), 77);

    Window scrolled("STATIC", WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 10, 10, 200, 150);
    RECT plain, real;
    GetClientRect(scrolled.wnd, &plain);
    // The real client rectangle counts the space under the scroll bars as well. A window without
    // scroll bars, as checked next, gets the plain client rectangle.
    ASSERT_TRUE(YqGetRealClientRect(scrolled.wnd, &real));
    EXPECT_EQ(real.right, plain.right + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(real.bottom, plain.bottom + GetSystemMetrics(SM_CYHSCROLL));
    ASSERT_TRUE(YqGetRealClientRect(dlg.wnd, &real));
    GetClientRect(dlg.wnd, &plain);
    EXPECT_TRUE(EqualRect(&real, &plain));
}

TEST(WndControls, DroppedComboBoxIsClosed)
{
    NEED_DISPLAY();
    Window dlg("STATIC", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300);
    Window combo("COMBOBOX", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 150, 200, dlg.wnd, 301);
    ASSERT_TRUE(dlg.wnd && combo.wnd);
    SendMessageA(combo.wnd, CB_ADDSTRING, 0, (LPARAM) "one");
    SetForegroundWindow(dlg.wnd);
    // A CBS_DROPDOWN combo box keeps the keyboard focus in its edit child, not in itself. The test
    // puts the focus there, so the helper has to get from the edit control to the combo box around
    // it.
    HWND edit = GetWindow(combo.wnd, GW_CHILD);
    ASSERT_TRUE(edit);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    SendMessageA(combo.wnd, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(combo.wnd, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(YqDlgUndropComboBox(nullptr));
    EXPECT_FALSE(SendMessageA(combo.wnd, CB_GETDROPPEDSTATE, 0, 0));
    // The list is already closed, so there is nothing to undo and the answer changes to FALSE.
    EXPECT_FALSE(YqDlgUndropComboBox(nullptr));
}

// ---- other ---------------------------------------------------------------------------------

TEST(WndOther, RunningInstanceIsFound)
{
    NEED_DISPLAY();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WndOtherInstanceClass";
    ASSERT_TRUE(RegisterClassA(&wc));
    {
        // The inner scope destroys this window before the lookup that expects null, and before the
        // class is unregistered, which would fail while a window of it exists.
        Window main("WndOtherInstanceClass", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
        ASSERT_TRUE(main.wnd);
        EXPECT_EQ(YqActivatePrevAppInstance("WndOtherInstanceClass"), main.wnd);
        ShowWindow(main.wnd, SW_MINIMIZE);
        EXPECT_EQ(YqActivatePrevAppInstance("WndOtherInstanceClass"), main.wnd);
        // A minimised instance is not just found but restored.
        EXPECT_FALSE(IsIconic(main.wnd));
    }
    // The class is still registered at this point, so a registered class without a window counts
    // as not running.
    EXPECT_EQ(YqActivatePrevAppInstance("WndOtherInstanceClass"), nullptr);
    EXPECT_EQ(YqActivatePrevAppInstance("WndOtherNoSuchClass"), nullptr);
    UnregisterClassA("WndOtherInstanceClass", GetModuleHandleA(nullptr));
}

TEST(WndOther, CopyHandleDuplicatesTheBlock)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 300);
    ASSERT_TRUE(block);
    BYTE* p = (BYTE*)GlobalLock(block);
    for (int i = 0; i < 300; ++i)
        p[i] = (BYTE)(i * 7);
    GlobalUnlock(block);
    HGLOBAL copy = YqCopyHandle(block);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, block);
    // GlobalSize may report more than the 300 bytes requested, so the copy is compared with the
    // original block's size.
    EXPECT_EQ(GlobalSize(copy), GlobalSize(block));
    // The copy must come back unlocked: a lock left on it would show in the lock count.
    EXPECT_TRUE(GlobalFlags(copy) == 0 || (GlobalFlags(copy) & GMEM_LOCKCOUNT) == 0);
    const BYTE* a = (const BYTE*)GlobalLock(block);
    const BYTE* b = (const BYTE*)GlobalLock(copy);
    EXPECT_EQ(memcmp(a, b, 300), 0);
    GlobalUnlock(copy);
    GlobalUnlock(block);
    GlobalFree(copy);
    GlobalFree(block);
    EXPECT_EQ(YqCopyHandle(nullptr), nullptr);
}

TEST(WndOther, OleInitialisationIsOneFlag)
{
    EXPECT_FALSE(YqOleInit(FALSE));  // nothing to undo
    // Probes the thread. S_OK means COM was not initialised here, while S_FALSE or
    // RPC_E_CHANGED_MODE would mean it was. The probe is undone at once, because OLE needs a
    // single-threaded apartment and could not start in this one.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(hr, S_OK) << "the thread starts without COM";
    CoUninitialize();

    EXPECT_TRUE(YqOleInit(TRUE));
    EXPECT_TRUE(YqOleInit(TRUE));
    // The refusal proves that the thread is now in a single-threaded apartment. A failed call
    // takes no reference, so it needs no matching CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_FALSE(YqOleInit(FALSE));
    // One uninitialise undoes both initialise calls.
    hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // If the second YqOleInit(TRUE) had counted, the apartment would still exist and this would be
    // RPC_E_CHANGED_MODE.
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr))
        CoUninitialize();
    EXPECT_FALSE(YqOleInit(FALSE));
}

TEST(WndOther, EmptyToolbar)
{
    NEED_DISPLAY();
    Window parent("STATIC", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200);
    ASSERT_TRUE(parent.wnd);
    // CCS_NORESIZE stops the toolbar from stretching itself to the parent's width, which the zero
    // width check relies on.
    HWND tb = YqCreateToolbarEmpty(nullptr, parent.wnd, WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 4001);
    ASSERT_TRUE(tb);
    char cls[32];
    GetClassNameA(tb, cls, sizeof(cls));
    EXPECT_STREQ(cls, "ToolbarWindow32");
    EXPECT_EQ(GetDlgCtrlID(tb), 4001);
    EXPECT_EQ(GetParent(tb), parent.wnd);
    RECT r;
    GetWindowRect(tb, &r);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 0);
    TBBUTTON button = {};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = 77;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    // A toolbar must be told the size of TBBUTTON before it accepts buttons. The test sends no
    // such message, so adding the button and reading 77 back depends on the helper's setup.
    EXPECT_TRUE(SendMessageA(tb, TB_ADDBUTTONSA, 1, (LPARAM)&button));
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 1);
    TBBUTTON back = {};
    ASSERT_TRUE(SendMessageA(tb, TB_GETBUTTON, 0, (LPARAM)&back));
    EXPECT_EQ(back.idCommand, 77);
    // A handle value that belongs to no window, so creating the child fails and null is returned.
    EXPECT_EQ(YqCreateToolbarEmpty(nullptr, (HWND)(ULONG_PTR)0x7FFF0001, WS_CHILD, 1), nullptr);
}
