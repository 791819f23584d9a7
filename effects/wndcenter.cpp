// wndcenter.cpp - placing a window against its parent, another window, the
// mouse or a point, kept on the screen.
#include "controls.h"

namespace corv {

void WndCenter(HWND window, HWND reference, const POINT* point, UINT flags)
{
    if (!window)
        return;
    HWND parent = GetParent(window);
    HWND ref = (flags & WNDC_PARENT) ? parent : reference;
    RECT area;
    if (ref) {
        if (flags & WNDC_CLIENT) {
            GetClientRect(ref, &area);
            MapWindowPoints(ref, nullptr, reinterpret_cast<POINT*>(&area), 2);
        } else {
            GetWindowRect(ref, &area);
        }
    } else {
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT wr;
    GetWindowRect(window, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    int x = cx - w / 2, y = cy - h / 2;
    switch (flags & 0xF) {
    case WNDC_TOPTHIRD:
        y = area.top + (area.bottom - area.top) / 3 - h / 3;
        break;
    case WNDC_MOUSE: {
        POINT m;
        GetCursorPos(&m);
        x = m.x - w / 2;
        y = m.y - h / 2;
        break;
    }
    case WNDC_POINT:
        if (point) {
            x = point->x - w / 2;
            y = point->y - h / 2;
        }
        break;
    }
    // Kept on the screen: right and bottom first, so that a window larger
    // than the screen keeps its top-left corner visible.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x + w > sw)
        x = sw - w;
    if (y + h > sh)
        y = sh - h;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    POINT at{x, y};
    bool child = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;
    if (child && parent)
        ScreenToClient(parent, &at);
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

}  // namespace corv
