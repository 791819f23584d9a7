// windowhelpers.cpp - keeping windows and popups on the desktop, saved
// window placement, centring, dialog-control helpers, bringing a running
// instance to the front, copying a global block, the process's OLE
// initialisation and an empty toolbar.
#include <string.h>
#include "talunk.h"
#include <commctrl.h>
#include <ole2.h>

static_assert(sizeof(WINDOWPLACEMENT) == 44, "a stored window placement is 44 bytes");

namespace {

// The work area of the monitor nearest to the rectangle; the screen DC's
// clip box when no monitor information can be had.
RECT workAreaOf(const RECT& r)
{
    RECT area = {0, 0, 0, 0};
    HMONITOR monitor = YqMonitor_MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (monitor && YqMonitor_GetMonitorInfo(monitor, &info))
        return info.rcWork;
    HDC screen = GetDC(nullptr);
    if (screen) {
        GetClipBox(screen, &area);
        ReleaseDC(nullptr, screen);
    }
    return area;
}

void shrink(RECT* r, int dx, int dy)
{
    r->left += dx;
    r->right -= dx;
    r->top += dy;
    r->bottom -= dy;
}

struct CaptionSearch {
    int minimum;
    bool visible;
};

BOOL CALLBACK captionOnMonitor(HMONITOR, HDC, LPRECT r, LPARAM data)
{
    CaptionSearch* s = (CaptionSearch*)data;
    if (r->right - r->left >= s->minimum && r->bottom - r->top >= s->minimum) {
        s->visible = true;
        return FALSE;
    }
    return TRUE;
}

// The control's window rectangle in the dialog's client coordinates.
bool controlRect(HWND dialog, int controlId, HWND* control, RECT* r)
{
    *control = GetDlgItem(dialog, controlId);
    if (!*control || !GetWindowRect(*control, r))
        return false;
    MapWindowPoints(nullptr, dialog, (POINT*)r, 2);
    return true;
}

const UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

bool g_oleInitialised = false;

}  // namespace

// ---- placement on the desktop ----------------------------------------------------

YQEXPORT BOOL YQAPI YqForceRectOntoDesktop(RECT* rect, int marginX, int marginY)
{
    if (!rect)
        return FALSE;
    RECT area = workAreaOf(*rect);
    shrink(&area, marginX, marginY);
    LONG dx = 0, dy = 0;
    if (rect->left < area.left)
        dx = area.left - rect->left;
    else if (rect->right > area.right)
        dx = area.right - rect->right;
    if (rect->top < area.top)
        dy = area.top - rect->top;
    else if (rect->bottom > area.bottom)
        dy = area.bottom - rect->bottom;
    OffsetRect(rect, dx, dy);
    return TRUE;
}

YQEXPORT BOOL YQAPI YqForcePopupRectOntoDesktop(RECT* popup, const RECT* anchor, int marginX, int marginY)
{
    if (!popup || !anchor)
        return FALSE;
    RECT area = workAreaOf(*anchor);
    shrink(&area, marginX, marginY);
    const LONG w = popup->right - popup->left, h = popup->bottom - popup->top;
    RECT c;
    if ((anchor->left + anchor->right) / 2 <= (area.left + area.right) / 2) {
        c.left = anchor->right;
        c.right = c.left + w;
    } else {
        c.right = anchor->left;
        c.left = c.right - w;
    }
    if ((anchor->top + anchor->bottom) / 2 <= (area.top + area.bottom) / 2) {
        c.top = anchor->bottom;
        c.bottom = c.top + h;
    } else {
        c.bottom = anchor->top;
        c.top = c.bottom - h;
    }
    if (c.left < area.left || c.top < area.top || c.right > area.right || c.bottom > area.bottom)
        YqForceRectOntoDesktop(&c, marginX, marginY);
    *popup = c;
    return TRUE;
}

YQEXPORT BOOL YQAPI YqIsWindowCaptionVisible(const RECT* windowRect)
{
    if (!windowRect)
        return FALSE;
    const int height = GetSystemMetrics(SM_CYSMCAPTION);
    RECT strip = {windowRect->left, windowRect->top, windowRect->right, windowRect->top + height};
    CaptionSearch search = {height > 5 ? height / 2 : 3, false};
    YqMonitor_EnumDisplayMonitors(nullptr, &strip, captionOnMonitor, (LPARAM)&search);
    return search.visible;
}

YQEXPORT void YQAPI YqFixWindowPlacement(WINDOWPLACEMENT* wp)
{
    if (!wp)
        return;
    if (wp->showCmd == SW_SHOWMINIMIZED)
        wp->showCmd = SW_SHOWNORMAL;
    if (!YqIsWindowCaptionVisible(&wp->rcNormalPosition))
        YqForceRectOntoDesktop(&wp->rcNormalPosition, 0, 0);
}

YQEXPORT HRESULT YQAPI YqLoadWindowPlacement(HYQMETRIC metrics, int id, int mode, WINDOWPLACEMENT* wp)
{
    if (!wp)
        return E_POINTER;
    const bool read = YqGetMetricBinary(metrics, id, wp, sizeof(*wp)) == sizeof(WINDOWPLACEMENT);
    if (mode != YQWP_LOADDEFAULT)
        return read ? S_OK : S_FALSE;
    if (read && wp->ptMaxPosition.x < 0 && wp->ptMaxPosition.y < 0)
        return S_OK;
    // The default: a normal window over the primary work area less 1/16 on each side.
    memset(wp, 0, sizeof(*wp));
    wp->length = sizeof(*wp);
    wp->showCmd = SW_SHOWNORMAL;
    wp->ptMinPosition.x = wp->ptMinPosition.y = -1;
    wp->ptMaxPosition.x = wp->ptMaxPosition.y = -1;
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    shrink(&work, (work.right - work.left) / 16, (work.bottom - work.top) / 16);
    wp->rcNormalPosition = work;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqWindowPlacement(HWND wnd, HYQMETRIC metrics, int id, int mode)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    switch (mode) {
    case YQWP_SAVE:
        if (!GetWindowPlacement(wnd, &wp))
            return E_FAIL;
        wp.length = sizeof(wp);
        return YqSetMetricBinary(metrics, id, &wp, sizeof(wp));
    case YQWP_LOAD:
    case YQWP_LOADDEFAULT: {
        HRESULT hr = YqLoadWindowPlacement(metrics, id, mode, &wp);
        if (hr != S_OK)
            return hr;
        YqFixWindowPlacement(&wp);
        wp.length = sizeof(wp);
        return SetWindowPlacement(wnd, &wp) ? hr : E_FAIL;
    }
    default:
        return E_FAIL;
    }
}

// ---- centring and positions ------------------------------------------------------------

YQEXPORT BOOL YQAPI YqWndCenter(HWND wnd, HWND reference, const POINT* point, DWORD flags)
{
    RECT self;
    if (!GetWindowRect(wnd, &self))
        return FALSE;
    const LONG w = self.right - self.left, h = self.bottom - self.top;
    const HWND parent = GetParent(wnd);
    if (flags & YQWC_PARENT) {
        reference = parent;
        if (reference && IsIconic(reference))
            reference = nullptr;
    }
    RECT ref;
    if (!reference) {
        SetRect(&ref, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    } else if (flags & YQWC_CLIENT) {
        GetClientRect(reference, &ref);
        MapWindowPoints(reference, nullptr, (POINT*)&ref, 2);
    } else {
        GetWindowRect(reference, &ref);
    }
    const LONG refW = ref.right - ref.left, refH = ref.bottom - ref.top;
    LONG x, y;
    switch (flags & 0xF) {
    case YQWC_UPPERTHIRD:
        x = ref.left + (refW - w) / 2;
        y = ref.top + refH / 3 - h / 3;
        break;
    case YQWC_MOUSE: {
        POINT cursor = {0, 0};
        GetCursorPos(&cursor);
        x = cursor.x - w / 2;
        y = cursor.y - h / 2;
        break;
    }
    case YQWC_POINT:
        x = (point ? point->x : ref.left + refW / 2) - w / 2;
        y = (point ? point->y : ref.top + refH / 2) - h / 2;
        break;
    default:
        x = ref.left + (refW - w) / 2;
        y = ref.top + (refH - h) / 2;
        break;
    }
    // The limits: a child placed in its parent keeps to the screen's size;
    // any other window keeps to the monitor the reference lies on (with one
    // monitor, the screen itself), so that a window centred on an owner on
    // a second monitor stays there.
    RECT bounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool child = reference && reference == parent && (GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD);
    if (child) {
        x -= ref.left;
        y -= ref.top;
    } else {
        RECT target = {x, y, x + w, y + h};
        HMONITOR monitor = YqMonitor_MonitorFromRect(reference ? &ref : &target, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (monitor && YqMonitor_GetMonitorInfo(monitor, &info))
            bounds = info.rcMonitor;
    }
    if (x < bounds.left)
        x = bounds.left;
    if (x > bounds.right - w)
        x = bounds.right - w;
    if (y < bounds.top)
        y = bounds.top;
    if (y > bounds.bottom - h)
        y = bounds.bottom - h;
    // A top-level window that is not a child takes screen positions; a
    // child's position is relative to its parent's client area.
    if (!child && (GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD) && parent) {
        POINT p = {x, y};
        ScreenToClient(parent, &p);
        x = p.x;
        y = p.y;
    }
    return SetWindowPos(wnd, nullptr, x, y, 0, 0, kMoveOnly);
}

YQEXPORT BOOL YQAPI YqIsMouseInControl(HWND dialog, int controlId, int x, int y, BOOL clientCoordinates)
{
    HWND control = GetDlgItem(dialog, controlId);
    RECT r;
    if (!control || !GetWindowRect(control, &r))
        return FALSE;
    if (clientCoordinates)
        MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    POINT p = {x, y};
    return PtInRect(&r, p);
}

YQEXPORT BOOL YQAPI YqGetRealClientRect(HWND wnd, RECT* rect)
{
    if (!rect || !GetClientRect(wnd, rect))
        return FALSE;
    const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    if (style & WS_HSCROLL)
        rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_VSCROLL)
        rect->right += GetSystemMetrics(SM_CXVSCROLL);
    return TRUE;
}

// ---- dialog controls ---------------------------------------------------------------------

YQEXPORT BOOL YQAPI YqDlgDeltaControlMove(HWND dialog, int controlId, int dx, int dy)
{
    HWND control;
    RECT r;
    if (!controlRect(dialog, controlId, &control, &r))
        return FALSE;
    return SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0, kMoveOnly);
}

YQEXPORT BOOL YQAPI YqDlgDeltaControlSize(HWND dialog, int controlId, int dWidth, int dHeight)
{
    HWND control = GetDlgItem(dialog, controlId);
    RECT r;
    if (!control || !GetClientRect(control, &r))
        return FALSE;
    return SetWindowPos(control, nullptr, 0, 0, r.right + dWidth, r.bottom + dHeight,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

YQEXPORT void YQAPI YqDlgEnableControls(HWND dialog, const int* ids, int count, BOOL enable)
{
    for (int i = 0; ids && i < count; ++i) {
        if (HWND control = GetDlgItem(dialog, ids[i]))
            EnableWindow(control, enable);
    }
}

YQEXPORT void YQAPI YqDlgShowControls(HWND dialog, const int* ids, int count, BOOL show)
{
    for (int i = 0; ids && i < count; ++i) {
        if (HWND control = GetDlgItem(dialog, ids[i]))
            ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
    }
}

YQEXPORT int YQAPI YqDlgWhichRadioButton(HWND dialog, int firstId, int lastId, int defaultId)
{
    for (int id = firstId; id <= lastId; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            return id;
    }
    return defaultId;
}

YQEXPORT BOOL YQAPI YqDlgUndropComboBox(void*)
{
    HWND focus = GetFocus();
    if (!focus)
        return FALSE;
    char name[10];
    if (GetClassNameA(focus, name, sizeof(name)) && _stricmp(name, "Edit") == 0)
        focus = GetParent(focus);
    if (!focus || !GetClassNameA(focus, name, sizeof(name)) || _stricmp(name, "ComboBox") != 0)
        return FALSE;
    if (!SendMessageA(focus, CB_GETDROPPEDSTATE, 0, 0))
        return FALSE;
    SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
    return TRUE;
}

// ---- other ---------------------------------------------------------------------------------

YQEXPORT HWND YQAPI YqActivatePrevAppInstance(LPCSTR className)
{
    if (!className)
        return nullptr;
    HWND wnd = FindWindowA(className, nullptr);
    if (!wnd)
        return nullptr;
    HWND popup = GetLastActivePopup(wnd);
    if (!popup)
        popup = wnd;
    if (IsIconic(popup)) {
        ShowWindow(popup, SW_RESTORE);
    } else {
        BringWindowToTop(wnd);
        SetForegroundWindow(popup);
    }
    return wnd;
}

YQEXPORT HGLOBAL YQAPI YqCopyHandle(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return nullptr;
    const void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (!from || !to) {
        if (from)
            GlobalUnlock(block);
        if (to)
            GlobalUnlock(copy);
        GlobalFree(copy);
        return nullptr;
    }
    memcpy(to, from, size);
    // Both blocks are left unlocked, as they were handed over.
    GlobalUnlock(copy);
    GlobalUnlock(block);
    return copy;
}

YQEXPORT BOOL YQAPI YqOleInit(BOOL initialise)
{
    if (initialise) {
        if (g_oleInitialised)
            return TRUE;
        g_oleInitialised = SUCCEEDED(OleInitialize(nullptr));
        return g_oleInitialised;
    }
    if (g_oleInitialised) {
        OleUninitialize();
        g_oleInitialised = false;
    }
    return FALSE;
}

YQEXPORT HWND YQAPI YqCreateToolbarEmpty(HYQLANG lang, HWND parent, DWORD style, UINT controlId)
{
    WNDCLASSA wc;
    if (!GetClassInfoA(nullptr, TOOLBARCLASSNAMEA, &wc)) {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
    }
    HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, style, 0, 0, 0, 0, parent,
                                   (HMENU)(UINT_PTR)controlId, YqLang_InstFromLang(lang), nullptr);
    // The button record of this platform (20 bytes on 32-bit systems).
    if (toolbar)
        SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return toolbar;
}
