// trimmerhost.h - the Trimmer's pane class run in a top-level window of the
// test as the docking framework runs it (the create operation before the
// window, the window bound to the record when it is made, every message
// through the pane's handler, the record torn down after the window), and
// the mouse and keys a user gives its waveform: the system's hit test at
// the point first, then the button and move messages to the view window.
#pragma once
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "talun/docpane.h"
#include "talun/trimmer.h"

class TrimmerHost {
public:
    bool open(int width, int height)
    {
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        block_.assign(sizeof(tDOCPANE) + (size_t)Trimmer_TailSize(), 0);
        pane_ = reinterpret_cast<tDOCPANE*>(block_.data());
        pane_->pClass = Trimmer_PaneClass();
        pane_->idPane = DPID_TRIMMER;
        pane_->cbExtra = Trimmer_TailSize();
        if (pane_->pClass->Create(pane_, nullptr, 0) < 0)
            return false;
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "Talun.Test.TrimmerHost";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "Trimmer", WS_POPUP | WS_BORDER | WS_VISIBLE, 20, 20, width,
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
        if (pane_ && pane_->pClass) {
            pane_->pClass->WindowAttach(pane_, nullptr);
            pane_->pClass->Destroy(pane_);
            pane_->pClass = nullptr;
        }
    }
    ~TrimmerHost() { close(); }
    HWND window() const { return window_; }
    tTRIMMER* trimmer() const { return pane_ ? static_cast<tTRIMMER*>(DocPane_GetExtra(pane_)) : nullptr; }
    tTRACKVIEW* view() const { return &trimmer()->view; }
    HWND viewWindow() const { return trimmer()->viewWindow; }

    static void pump()
    {
        MSG m;
        for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The waveform's area in the view window's client coordinates.
    RECT wave() const { return view()->dataRect; }
    // The view's x of a time, and a time at an x.
    LONG xOf(NANOTIME t) const { return TrackView_TimeToX(view(), t); }

    void send(UINT message, int x, int y, WPARAM keys = 0)
    {
        SendMessageA(viewWindow(), message, keys, MAKELPARAM(x, y));
    }
    void hover(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(viewWindow(), &p);
        SendMessageA(viewWindow(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        send(WM_MOUSEMOVE, x, y);
    }
    // A press, moves in steps, a release: a drag across the waveform.
    void drag(int x0, int x1, int y, int steps = 8)
    {
        hover(x0, y);
        send(WM_LBUTTONDOWN, x0, y, MK_LBUTTON);
        for (int i = 1; i <= steps; ++i)
            send(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y, MK_LBUTTON);
        send(WM_LBUTTONUP, x1, y);
        pump();
    }
    void click(int x, int y)
    {
        hover(x, y);
        send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        send(WM_LBUTTONUP, x, y);
        pump();
    }
    // A key as the view window gets it, with Ctrl held when asked.
    void key(WPARAM vk, bool ctrl = false)
    {
        BYTE state[256];
        GetKeyboardState(state);
        const BYTE saved = state[VK_CONTROL];
        if (ctrl) {
            state[VK_CONTROL] = 0x80;
            SetKeyboardState(state);
        }
        SetFocus(viewWindow());
        SendMessageA(viewWindow(), WM_KEYDOWN, vk, 1);
        SendMessageA(viewWindow(), WM_KEYUP, vk, 0xC0000001);
        if (ctrl) {
            state[VK_CONTROL] = saved;
            SetKeyboardState(state);
        }
        pump();
    }
    void command(UINT id) { SendMessageA(window_, WM_COMMAND, id, 0); pump(); }

private:
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        TrimmerHost* self = reinterpret_cast<TrimmerHost*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            self = static_cast<TrimmerHost*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->pane_->hwnd = w;
            self->pane_->pClass->WindowAttach(self->pane_, w);
            return DefWindowProcA(w, message, wParam, lParam);
        }
        if (!self || !self->pane_ || !self->pane_->pClass || message == WM_NCDESTROY || message == WM_NCCALCSIZE ||
            message == WM_NCPAINT || message == WM_NCACTIVATE)
            return DefWindowProcA(w, message, wParam, lParam);
        return self->pane_->pClass->Handler(self->pane_, message, wParam, lParam);
    }
    std::vector<unsigned char> block_;
    tDOCPANE* pane_ = nullptr;
    HWND window_ = nullptr;
};
