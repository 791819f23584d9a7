// singlemonitor.h - the single-monitor equivalents of the system's monitor
// functions, for systems that lack them (internal).  They treat the screen
// as one monitor with the handle YQ_PRIMARY_MONITOR.
#pragma once
#include <windows.h>

namespace talunk {
namespace singlemonitor {

HMONITOR WINAPI monitorFromPoint(POINT point, DWORD flags);
HMONITOR WINAPI monitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR WINAPI monitorFromWindow(HWND wnd, DWORD flags);
BOOL WINAPI getMonitorInfo(HMONITOR monitor, LPMONITORINFO info);
BOOL WINAPI enumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data);
// The screen metrics as a system with one monitor answers them.
int systemMetric(int index);

}  // namespace singlemonitor
}  // namespace talunk
