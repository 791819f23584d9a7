// singlemonitor.cpp - the single-monitor equivalents of the system's monitor
// functions: the whole screen is the primary monitor.
#include "singlemonitor.h"
#include <string.h>
#include "talunk/monitor.h"

namespace talunk {
namespace singlemonitor {

namespace {

// Either low bit of the flags asks for the primary or the nearest monitor.
constexpr DWORD kDefaultToMonitor = MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST;

// Tests for overlap with the screen, whose right and bottom edges are exclusive: a rectangle with
// right == 0, or with left equal to the screen width, lies outside. Emptiness is not tested, so
// {5,5,5,5} counts as on the screen.
HMONITOR fromRect(const RECT& r, DWORD flags)
{
    if (flags & kDefaultToMonitor)
        return YQ_PRIMARY_MONITOR;
    if (r.right <= 0 || r.bottom <= 0)
        return nullptr;
    if (r.left < systemMetric(SM_CXSCREEN) && r.top < systemMetric(SM_CYSCREEN))
        return YQ_PRIMARY_MONITOR;
    return nullptr;
}

}  // namespace

int systemMetric(int index)
{
    // The virtual screen collapses onto the one monitor: its origin is 0,0 and its size is the
    // primary screen's. Other indexes go to the system unchanged.
    switch (index) {
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVIRTUALSCREEN:
        return GetSystemMetrics(SM_CXSCREEN);
    case SM_CYVIRTUALSCREEN:
        return GetSystemMetrics(SM_CYSCREEN);
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    default:
        return GetSystemMetrics(index);
    }
}

HMONITOR WINAPI monitorFromPoint(POINT point, DWORD flags)
{
    // On a screen 1024 wide, x = 1023 is inside and x = 1024 is not.
    if ((flags & kDefaultToMonitor) ||
        (point.x >= 0 && point.x < systemMetric(SM_CXSCREEN) && point.y >= 0 &&
         point.y < systemMetric(SM_CYSCREEN)))
        return YQ_PRIMARY_MONITOR;
    return nullptr;
}

HMONITOR WINAPI monitorFromRect(LPCRECT rect, DWORD flags)
{
    // Tested before the pointer, so a null rectangle still gets the primary monitor when a default
    // is asked for.
    if (flags & kDefaultToMonitor)
        return YQ_PRIMARY_MONITOR;
    if (!rect)
        return nullptr;
    return fromRect(*rect, flags);
}

HMONITOR WINAPI monitorFromWindow(HWND wnd, DWORD flags)
{
    if (flags & kDefaultToMonitor)
        return YQ_PRIMARY_MONITOR;
    RECT r;
    // A minimised window's rectangle describes its parked icon, so the restored position is tested
    // instead.
    if (IsIconic(wnd)) {
        WINDOWPLACEMENT wp = {};
        // GetWindowPlacement needs length filled in by its caller.
        wp.length = sizeof(wp);
        if (!GetWindowPlacement(wnd, &wp))
            return nullptr;
        r = wp.rcNormalPosition;
    } else if (!GetWindowRect(wnd, &r)) {
        return nullptr;
    }
    return fromRect(r, flags);
}

BOOL WINAPI getMonitorInfo(HMONITOR monitor, LPMONITORINFO info)
{
    if (monitor != YQ_PRIMARY_MONITOR || !info || info->cbSize < sizeof(MONITORINFO))
        return FALSE;
    SetRect(&info->rcMonitor, 0, 0, systemMetric(SM_CXSCREEN), systemMetric(SM_CYSCREEN));
    // The work area leaves out the taskbar; if it can't be had, the whole monitor stands in.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &info->rcWork, 0))
        info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // szDevice exists only in the larger structure, and cbSize tells which one the caller passed.
    if (info->cbSize >= sizeof(MONITORINFOEXA))
        strcpy(((MONITORINFOEXA*)info)->szDevice, "DISPLAY");
    return TRUE;
}

BOOL WINAPI enumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc)
        return FALSE;
    RECT r = {0, 0, systemMetric(SM_CXSCREEN), systemMetric(SM_CYSCREEN)};
    if (dc) {
        RECT box;
        int kind = GetClipBox(dc, &box);
        // Nothing of the DC is visible: a success without a callback.
        if (kind == NULLREGION)
            return TRUE;
        if (kind == ERROR)
            return FALSE;
        // The screen in the DC's coordinates, cut by its clip box.
        POINT origin = {0, 0};
        GetDCOrgEx(dc, &origin);
        // With a DC origin of (100, 50), a 1024x768 screen becomes {-100, -50, 924, 718}.
        OffsetRect(&r, -origin.x, -origin.y);
        if (!IntersectRect(&r, &r, &box))
            return TRUE;
    }
    // clip is taken in the coordinates r now has: the DC's if there is one, otherwise the
    // screen's.
    if (clip && !IntersectRect(&r, &r, clip))
        return TRUE;
    return proc(YQ_PRIMARY_MONITOR, dc, &r, data);
}

}  // namespace singlemonitor
}  // namespace talunk
