// mixerhost.h - the Mixer window's pane class run in a top-level window of
// the test, as the docking framework runs it: the create operation before
// the window exists, the window bound to the record when it is created,
// every message through the pane's handler, and the record torn down after
// the window goes.  Mouse input arrives as the system sends it: a hit test
// at the screen point, then the button and move messages.
#pragma once
#include <windows.h>
#include <string.h>
#include "talun/mixerwindow.h"

class MixerHost {
public:
    bool open(int width, int height)
    {
        memset(&pane_, 0, sizeof(pane_));
        pane_.pClass = MixerWindow_PaneClass();
        pane_.idPane = DPID_MIXER;
        if (pane_.pClass->Create(&pane_, nullptr, 0) < 0)
            return false;
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "Talun.Test.MixerHost";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "Mixer", WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 10, width,
                                  height, nullptr, nullptr, wc.hInstance, this);
        if (window_)
            pump();
        return window_ != nullptr;
    }
    void close()
    {
        if (window_) {
            DestroyWindow(window_);
            window_ = nullptr;
        }
        if (pane_.pClass) {
            pane_.pClass->WindowAttach(&pane_, nullptr);
            pane_.pClass->Destroy(&pane_);
            pane_.pClass = nullptr;
        }
    }
    ~MixerHost() { close(); }
    HWND window() const { return window_; }

    static void pump()
    {
        MSG m;
        for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The system's hit test at a client point, which tells the view where
    // the mouse is.
    void hover(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window_, &p);
        SendMessageA(window_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
    void send(UINT message, int x, int y, WPARAM keys = 0)
    {
        SendMessageA(window_, message, keys, MAKELPARAM(x, y));
    }
    // A press at one point, moves in steps to another, a release there.
    void drag(POINT from, POINT to, int steps = 6)
    {
        hover(from.x, from.y);
        send(WM_MOUSEMOVE, from.x, from.y);
        send(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
        for (int i = 1; i <= steps; ++i) {
            const int x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
            send(WM_MOUSEMOVE, x, y, MK_LBUTTON);
        }
        send(WM_LBUTTONUP, to.x, to.y);
        pump();
    }
    void click(POINT at, WPARAM keys = 0)
    {
        hover(at.x, at.y);
        send(WM_MOUSEMOVE, at.x, at.y, keys);
        send(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON | keys);
        send(WM_LBUTTONUP, at.x, at.y, keys);
        pump();
    }

private:
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        MixerHost* self = reinterpret_cast<MixerHost*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            self = static_cast<MixerHost*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->pane_.hwnd = w;
            self->pane_.pClass->WindowAttach(&self->pane_, w);
            return DefWindowProcA(w, message, wParam, lParam);
        }
        if (!self || !self->pane_.pClass || message == WM_NCDESTROY || message == WM_NCCALCSIZE ||
            message == WM_NCPAINT || message == WM_NCACTIVATE)
            return DefWindowProcA(w, message, wParam, lParam);
        return self->pane_.pClass->Handler(&self->pane_, message, wParam, lParam);
    }
    tDOCPANE pane_{};
    HWND window_ = nullptr;
};

// The centre of a rectangle, and a point inside it at a fraction of its height.
inline POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
inline POINT downIn(const RECT& r, double fraction)
{
    return POINT{(r.left + r.right) / 2, r.top + (LONG)((r.bottom - r.top) * fraction)};
}
