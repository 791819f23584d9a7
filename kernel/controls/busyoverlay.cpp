// busyoverlay.cpp - the invisible overlay laid over a window while the
// program is busy: it takes the mouse input meant for the window below,
// shows the busy cursor and turns Esc into a cancel command for its parent.
#include "controlkit.h"

namespace talunk {
namespace controls {
namespace {

struct Overlay {
    HWND window;
};

LRESULT CALLBACK overlayProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        Overlay* o = (Overlay*)LocalAlloc(LPTR, sizeof(Overlay));
        if (!o)
            return -1;
        o->window = w;
        SetWindowLongPtrA(w, 0, (LONG_PTR)o);
        break;
    }
    case WM_NCDESTROY:
        if (Overlay* o = (Overlay*)GetWindowLongPtrA(w, 0)) {
            SetWindowLongPtrA(w, 0, 0);
            LocalFree(o);
        }
        break;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE)
            SendMessageA(GetParent(w), WM_COMMAND, IDCANCEL, 0);
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerOverlay(HINSTANCE instance)
{
    return registerClassOf(instance, YQKRN_PLEXIGLAS_CLASS, overlayProc, CS_GLOBALCLASS, sizeof(LONG_PTR),
                           (HBRUSH)GetStockObject(HOLLOW_BRUSH), IDC_APPSTARTING);
}

void unregisterOverlay(HINSTANCE instance) { UnregisterClassA(YQKRN_PLEXIGLAS_CLASS, instance); }

}  // namespace controls
}  // namespace talunk
