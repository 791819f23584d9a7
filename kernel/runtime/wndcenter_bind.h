// wndcenter_bind.h - window helpers of the kernel reached by name (internal).
// Bound from the kernel's own export table at first use.
#pragma once
#include <windows.h>
#include "kernelstate.h"

namespace talunk {

template <typename Fn>
Fn kernelExport(const char* name)
{
    return (Fn)(void*)GetProcAddress(kernelState().instance, name);
}

// Centres the window as YqWndCenter does with the flags; false when unavailable.
inline bool centreWindow(HWND wnd, DWORD flags)
{
    typedef LRESULT(WINAPI * CenterFn)(HWND, HWND, const POINT*, DWORD);
    static CenterFn fn = kernelExport<CenterFn>("YqWndCenter");
    if (!fn)
        return false;
    fn(wnd, nullptr, nullptr, flags);
    return true;
}

}  // namespace talunk
