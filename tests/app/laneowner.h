// laneowner.h - a track-view owner for the tests of what is drawn and
// dragged over events and tracks: its data pane is white, paints what the
// test's painter draws and passes the mouse messages to the test's mouse
// routine, as the Tracks window's edit tools do.  Also a picture to paint
// into without a window.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "talun/trackview.h"
#include "../kernel/controlhost.h"

namespace laneowner {

struct Owner {
    HWND frame = nullptr;  // first word: the owner's frame window
    tTRACKVIEW view;
    HWND window = nullptr;
    std::function<void(HDC, const RECT*)> paint;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> mouse;
};

inline Owner* ownerOf(tTRACKVIEW* v) { return static_cast<Owner*>(v->ownerData); }

inline LRESULT paneMessage(tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM l)
{
    Owner* o = ownerOf(v);
    if (o->mouse && ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_CANCELMODE)) {
        if (o->mouse(m, w, l))
            return 0;
    }
    return v->hwnd ? DefWindowProcA(v->hwnd, m, w, l) : 0;
}

inline void panePaint(tTRACKVIEW* v, tTVPANE*, HDC dc, const RECT* r)
{
    FillRect(dc, r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (ownerOf(v)->paint)
        ownerOf(v)->paint(dc, r);
}

inline const tTVPANECLASS& paneClass()
{
    static const tTVPANECLASS c = {
        nullptr, nullptr, nullptr, paneMessage, panePaint, nullptr, nullptr, nullptr, nullptr,
    };
    return c;
}

// A view window of the size showing `span` from time 0, bound to the project.
inline HWND create(Owner& o, struct YQPROJECT* project, int width, int height, NANOTIME span)
{
    TrackView_Init(&o.view, &o.frame);
    o.view.ownerData = &o;
    o.view.dataPane.paneClass = &paneClass();
    o.view.projectLength = span;
    o.view.project = project;
    TrackView_RegisterClass(GetModuleHandleA(nullptr));
    o.window = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), &o.view);
    if (o.window)
        TrackView_ScrollTo(&o.view, 0, span, 1);
    return o.window;
}

// Handles what is waiting in the thread's queue.
inline void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A posted mouse message at a client point, handled at once.
inline void mouse(HWND w, UINT message, int x, int y, WPARAM keys = 0)
{
    PostMessageA(w, message, keys, MAKELPARAM(x, y));
    pump();
}

// A white top-down 32-bit picture to paint into (colours as COLORREF).
struct Canvas : controltest::Picture {
    Canvas(int w, int h) : controltest::Picture(w, h) {}
    // The rows of column x that hold the colour.
    std::vector<int> rowsOf(int x, COLORREF colour) const
    {
        std::vector<int> rows;
        for (int y = 0; y < height(); ++y)
            if (at(x, y) == colour)
                rows.push_back(y);
        return rows;
    }
};

}  // namespace laneowner
