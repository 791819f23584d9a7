/* talunk/monitor.h - the system's monitor functions, bound at run time with
 * single-monitor equivalents where they are missing, and window placement
 * per monitor.
 *
 * The "area" of a monitor is its work rectangle when workArea is non-zero,
 * else its whole rectangle; the monitor is the one nearest to the window or
 * rectangle. */
#ifndef TALUNK_MONITOR_H
#define TALUNK_MONITOR_H
#include "base.h"

/* The handle of the primary monitor where the system has no monitor functions. */
#define YQ_PRIMARY_MONITOR ((HMONITOR)(ULONG_PTR)0x12340042)

/* MonitorFromPoint. */
YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromPoint(POINT point, DWORD flags);
/* MonitorFromRect. */
YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromRect(const RECT* rect, DWORD flags);
/* MonitorFromWindow. */
YQEXPORT HMONITOR YQAPI YqMonitor_MonitorFromWindow(HWND wnd, DWORD flags);
/* GetMonitorInfoA (info may be a MONITORINFOEXA). */
YQEXPORT BOOL YQAPI YqMonitor_GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
/* EnumDisplayMonitors. */
YQEXPORT BOOL YQAPI YqMonitor_EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
/* The area of the window's monitor. */
YQEXPORT void YQAPI YqMonitor_GetMonitorRect(HWND wnd, RECT* area, BOOL workArea);
/* Moves rect (size kept) into the area of wnd's monitor, or of the monitor
 * nearest to rect when wnd is null. */
YQEXPORT void YQAPI YqMonitor_ClipRectToMonitor(HWND wnd, RECT* rect, BOOL workArea);
/* Centres rect (size kept) in the area of wnd's monitor. */
YQEXPORT void YQAPI YqMonitor_CenterRectToMonitor(HWND wnd, RECT* rect, BOOL workArea);
/* Centres wnd on the monitor of monitorWindow (no resizing, activation or z-order change). */
YQEXPORT BOOL YQAPI YqMonitor_CenterWindowToMonitor(HWND monitorWindow, HWND wnd, BOOL workArea);
/* Moves wnd into the area of monitorWindow's monitor (no resizing, activation or z-order change). */
YQEXPORT BOOL YQAPI YqMonitor_ClipWindowToMonitor(HWND monitorWindow, HWND wnd, BOOL workArea);
/* Centres the window on the whole rectangle of its nearest monitor. */
YQEXPORT BOOL YQAPI YqMonitor_CenterWindow(HWND wnd);
/* Whether any part of the window is visible on the screen. */
YQEXPORT BOOL YQAPI YqMonitor_IsWindowOnScreen(HWND wnd);
/* Clips a window that is not on screen into its monitor's work area;
 * non-zero when it was visible already, else the move's result. */
YQEXPORT BOOL YQAPI YqMonitor_MakeSureWindowIsVisible(HWND wnd);

#endif
