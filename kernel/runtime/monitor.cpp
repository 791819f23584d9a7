// monitor.cpp - the system's monitor functions bound at run time, with the
// single-monitor equivalents in place of those the system lacks, and window
// placement per monitor.
#include "talunk.h"
#include "monitorbinding.h"
#include "singlemonitor.h"

namespace {

typedef HMONITOR(WINAPI* FromPointFn)(POINT, DWORD);
typedef HMONITOR(WINAPI* FromRectFn)(LPCRECT, DWORD);
typedef HMONITOR(WINAPI* FromWindowFn)(HWND, DWORD);
typedef BOOL(WINAPI* GetInfoFn)(HMONITOR, LPMONITORINFO);
typedef BOOL(WINAPI* EnumFn)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);

// Filled once and never cleared; every slot is valid after binding.
struct MonitorSlots {
    FromPointFn fromPoint = nullptr;
    FromRectFn fromRect = nullptr;
    FromWindowFn fromWindow = nullptr;
    GetInfoFn getInfo = nullptr;
    EnumFn enumerate = nullptr;
    volatile LONG bound = 0;
};

MonitorSlots g_slots;

template <typename Fn>
Fn lookUp(HMODULE user, const char* name, Fn fallback)
{
    Fn fn = user ? (Fn)(void*)GetProcAddress(user, name) : nullptr;
    return fn ? fn : fallback;
}

const MonitorSlots& slots()
{
    if (!g_slots.bound)
        talunk::bindMonitorFunctions();
    return g_slots;
}

HMONITOR nearestToWindow(HWND wnd)
{
    return slots().fromWindow(wnd, MONITOR_DEFAULTTONEAREST);
}

// The area of a monitor; the whole screen when it gives no information.
void monitorArea(HMONITOR monitor, RECT* area, BOOL workArea)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (monitor && slots().getInfo(monitor, &info)) {
        *area = workArea ? info.rcWork : info.rcMonitor;
        return;
    }
    SetRect(area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void clipInto(const RECT& area, RECT* rect)
{
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    LONG left = rect->left < area.right - w ? rect->left : area.right - w;
    LONG top = rect->top < area.bottom - h ? rect->top : area.bottom - h;
    if (left < area.left)
        left = area.left;
    if (top < area.top)
        top = area.top;
    SetRect(rect, left, top, left + w, top + h);
}

void centreIn(const RECT& area, RECT* rect)
{
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    const LONG left = area.left + (area.right - area.left - w) / 2;
    const LONG top = area.top + (area.bottom - area.top - h) / 2;
    SetRect(rect, left, top, left + w, top + h);
}

// Moves the window's top-left corner to a screen position.
BOOL moveWindowTo(HWND wnd, POINT topLeft)
{
    if ((GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD) && GetParent(wnd))
        ScreenToClient(GetParent(wnd), &topLeft);
    return SetWindowPos(wnd, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

namespace talunk {

void bindMonitorFunctions()
{
    HMODULE user = GetModuleHandleA("USER32");
    g_slots.enumerate = lookUp<EnumFn>(user, "EnumDisplayMonitors", singlemonitor::enumDisplayMonitors);
    g_slots.fromRect = lookUp<FromRectFn>(user, "MonitorFromRect", singlemonitor::monitorFromRect);
    g_slots.fromPoint = lookUp<FromPointFn>(user, "MonitorFromPoint", singlemonitor::monitorFromPoint);
    g_slots.getInfo = lookUp<GetInfoFn>(user, "GetMonitorInfoA", singlemonitor::getMonitorInfo);
    g_slots.fromWindow = lookUp<FromWindowFn>(user, "MonitorFromWindow", singlemonitor::monitorFromWindow);
    InterlockedExchange(&g_slots.bound, 1);
}

}  // namespace talunk

YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromPoint(POINT point, DWORD flags)
{
    return slots().fromPoint(point, flags);
}

YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromRect(const RECT* rect, DWORD flags)
{
    return slots().fromRect(rect, flags);
}

YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromWindow(HWND wnd, DWORD flags)
{
    return slots().fromWindow(wnd, flags);
}

YQEXPORT BOOL YQAPI YqMonitor_GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    return slots().getInfo(monitor, info);
}

YQEXPORT BOOL YQAPI YqMonitor_EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data)
{
    return slots().enumerate(dc, clip, proc, data);
}

YQEXPORT void YQAPI YqMonitor_GetMonitorRect(HWND wnd, RECT* area, BOOL workArea)
{
    if (area)
        monitorArea(nearestToWindow(wnd), area, workArea);
}

YQEXPORT void YQAPI YqMonitor_ClipRectToMonitor(HWND wnd, RECT* rect, BOOL workArea)
{
    if (!rect)
        return;
    HMONITOR monitor = wnd ? nearestToWindow(wnd) : slots().fromRect(rect, MONITOR_DEFAULTTONEAREST);
    RECT area;
    monitorArea(monitor, &area, workArea);
    clipInto(area, rect);
}

YQEXPORT void YQAPI YqMonitor_CenterRectToMonitor(HWND wnd, RECT* rect, BOOL workArea)
{
    if (!rect)
        return;
    RECT area;
    monitorArea(nearestToWindow(wnd), &area, workArea);
    centreIn(area, rect);
}

YQEXPORT BOOL YQAPI YqMonitor_CenterWindowToMonitor(HWND monitorWindow, HWND wnd, BOOL workArea)
{
    RECT r;
    if (!GetWindowRect(wnd, &r))
        return FALSE;
    YqMonitor_CenterRectToMonitor(monitorWindow, &r, workArea);
    return moveWindowTo(wnd, POINT{r.left, r.top});
}

YQEXPORT BOOL YQAPI YqMonitor_ClipWindowToMonitor(HWND monitorWindow, HWND wnd, BOOL workArea)
{
    RECT r;
    if (!GetWindowRect(wnd, &r))
        return FALSE;
    RECT area;
    monitorArea(nearestToWindow(monitorWindow), &area, workArea);
    clipInto(area, &r);
    return moveWindowTo(wnd, POINT{r.left, r.top});
}

YQEXPORT BOOL YQAPI YqMonitor_CenterWindow(HWND wnd)
{
    return YqMonitor_CenterWindowToMonitor(wnd, wnd, FALSE);
}

YQEXPORT BOOL YQAPI YqMonitor_IsWindowOnScreen(HWND wnd)
{
    RECT r;
    if (!GetWindowRect(wnd, &r))
        return FALSE;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return FALSE;
    BOOL visible = RectVisible(screen, &r);
    ReleaseDC(nullptr, screen);
    return visible;
}

YQEXPORT BOOL YQAPI YqMonitor_MakeSureWindowIsVisible(HWND wnd)
{
    if (YqMonitor_IsWindowOnScreen(wnd))
        return TRUE;
    return YqMonitor_ClipWindowToMonitor(wnd, wnd, TRUE);
}
