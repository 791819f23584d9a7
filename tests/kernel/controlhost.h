// controlhost.h - a top-level window that hosts the kernel's controls in
// the tests: it logs every notification they send (scroll messages,
// WM_NOTIFY records), can answer scroll messages with a default step the
// way owners do, and drives the controls with posted mouse and key input.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "display_check.h"
#include "talunk.h"

namespace controltest {

inline int pos(HWND w) { return (int)SendMessageA(w, YQCM_GETPOS, 0, 0); }

inline void setRange(HWND w, int lo, int hi)
{
    SendMessageA(w, YQCM_SETMIN, 0, lo);
    SendMessageA(w, YQCM_SETMAX, 1, hi);
}

struct Note {
    UINT message = 0;  // WM_HSCROLL, WM_VSCROLL or WM_NOTIFY
    int code = 0;      // scroll code, or the WM_NOTIFY code
    int high = 0;      // high word of a scroll message's wParam
    HWND from = nullptr;
    int scroll = -1;   // WM_NOTIFY -104: the scroll code
    DWORD mask = 0;    // WM_NOTIFY -104: the mask field
    std::vector<LONG> values;
    int key = 0;       // WM_NOTIFY -102: the virtual key
};

class Host {
public:
    // One top-level window serves every test of the program: destroying a
    // shown top-level window costs seconds under the test display, its
    // children do not.  Each Host takes it over, resized and empty.
    explicit Host(int width = 400, int height = 300, const char* title = "Controls")
    {
        static HWND shared = nullptr;
        if (!shared || !IsWindow(shared)) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = "TalunControlTestHost";
            RegisterClassA(&wc);
            shared = CreateWindowExA(0, "TalunControlTestHost", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                     width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        }
        window = shared;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
        SetWindowTextA(window, title);
        SetWindowPos(window, HWND_TOP, 40, 40, width, height, SWP_SHOWWINDOW);
        SetForegroundWindow(window);
        SetFocus(window);
        pump(30);
    }
    ~Host()
    {
        if (GetCapture())
            ReleaseCapture();
        while (HWND child = GetWindow(window, GW_CHILD))
            DestroyWindow(child);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        pump();
    }
    HWND add(const char* cls, DWORD style, int x, int y, int w, int h, int id = 100, LPVOID param = nullptr)
    {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                               (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), param);
    }

    static void pump(int ms = 0)
    {
        const DWORD end = GetTickCount() + ms;
        MSG m;
        do {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            if (ms)
                Sleep(5);
        } while (ms && (int)(end - GetTickCount()) > 0);
    }

    // Puts the pointer at a screen point and takes the system's own move
    // message for it before going on (waiting for it, bounded): on a loaded
    // machine it comes late, and arriving after the posted input it would
    // move what the input drags back to the pointer.
    static void pointerAt(POINT s)
    {
        POINT now{};
        if (GetCursorPos(&now) && now.x == s.x && now.y == s.y) {
            pump();
            return;
        }
        SetCursorPos(s.x, s.y);
        const DWORD start = GetTickCount();
        bool seen = false;
        MSG m;
        while (!seen && GetTickCount() - start < 5000) {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                seen = seen || (m.message == WM_MOUSEMOVE && m.pt.x == s.x && m.pt.y == s.y);
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            if (!seen)
                Sleep(5);
        }
        pump(30);
    }

    // Posted mouse input at a client point of the control.
    static void mouse(HWND control, UINT message, int x, int y, WPARAM keys = 0)
    {
        // A press puts the pointer there first (the repeat timers read it);
        // the system's own move message is taken before the press arrives.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            POINT s{x, y};
            ClientToScreen(control, &s);
            pointerAt(s);
        }
        if (message != WM_LBUTTONUP)
            keys |= MK_LBUTTON;
        PostMessageA(control, message, keys, MAKELPARAM(x, y));
        pump();
    }
    // A real left press and release (SendInput) at a screen point.
    static void realClick(POINT screen)
    {
        pointerAt(screen);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
        pump(300);
    }
    static void click(HWND control, int x, int y)
    {
        mouse(control, WM_LBUTTONDOWN, x, y);
        mouse(control, WM_LBUTTONUP, x, y, 0);
    }
    static void key(HWND control, WPARAM vk)
    {
        PostMessageA(control, WM_KEYDOWN, vk, 1);
        PostMessageA(control, WM_KEYUP, vk, 0xC0000001);
        pump();
    }

    // The codes of the scroll messages logged (WM_NOTIFY -104 gives its code).
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Note& n : log) {
            if (n.message == WM_HSCROLL || n.message == WM_VSCROLL)
                out.push_back(n.code);
            else if (n.message == WM_NOTIFY && n.code == YQCN_SCROLL)
                out.push_back(n.scroll);
        }
        return out;
    }
    const Note* last(int code) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            const int c = it->message == WM_NOTIFY ? (it->code == YQCN_SCROLL ? it->scroll : -1000) : it->code;
            if (c == code)
                return &*it;
        }
        return nullptr;
    }

    HWND window = nullptr;
    std::vector<Note> log;
    // WM_COMMAND messages received: wParam and lParam.
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    // Called for each scroll message from a control (the owner's answer).
    std::function<void(UINT message, WPARAM wp, HWND control)> onScroll;
    HBRUSH background = nullptr;

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        Host* h = (Host*)GetWindowLongPtrA(w, GWLP_USERDATA);
        if (h) {
            switch (msg) {
            case WM_HSCROLL:
            case WM_VSCROLL: {
                Note n;
                n.message = msg;
                n.code = LOWORD(wp);
                n.high = HIWORD(wp);
                n.from = (HWND)lp;
                h->log.push_back(n);
                if (h->onScroll)
                    h->onScroll(msg, wp, (HWND)lp);
                return 0;
            }
            case WM_NOTIFY: {
                const NMHDR* hdr = (const NMHDR*)lp;
                Note n;
                n.message = msg;
                n.code = (int)hdr->code;
                n.from = hdr->hwndFrom;
                if ((int)hdr->code == YQCN_SCROLL) {
                    const tCTLSCROLLNOTIFY* s = (const tCTLSCROLLNOTIFY*)lp;
                    n.scroll = s->code;
                    n.mask = s->activeMask;
                    for (DWORD i = 0; i < s->channels && s->values; ++i)
                        n.values.push_back(s->values[i]);
                } else if ((int)hdr->code == YQCN_KEY) {
                    n.key = ((const YQCTLKEYNOTIFY*)lp)->virtualKey;
                }
                h->log.push_back(n);
                return 0;
            }
            case WM_COMMAND: h->commands.push_back({wp, lp}); return 0;
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORBTN:
                if (h->background)
                    return (LRESULT)h->background;
                break;
            }
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
};

// Holds a key down in the thread's key state (GetKeyState) for a scope.
class HeldKey {
public:
    explicit HeldKey(int vk) : vk_(vk)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[vk_] |= 0x80;
        SetKeyboardState(state);
    }
    ~HeldKey()
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[vk_] &= ~0x80;
        SetKeyboardState(state);
    }

private:
    int vk_;
};

// A top-down 32-bit picture that instances draw into.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, w, h};
        FillRect(dc_, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    ~Picture()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const
    {
        GdiFlush();
        const DWORD p = bits_[(size_t)y * w_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Rows that hold the colour anywhere.
    std::vector<int> rowsWith(COLORREF c) const
    {
        std::vector<int> rows;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (at(x, y) == c) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};

// What a window paints into its client area (WM_PRINTCLIENT).
inline void printClient(HWND w, Picture& pic) { SendMessageA(w, WM_PRINTCLIENT, (WPARAM)pic.dc(), PRF_CLIENT); }

inline bool samePictures(const Picture& a, const Picture& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// A bitmap of one colour.
inline HBITMAP solidBitmap(int w, int h, COLORREF c)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(c);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return b;
}

}  // namespace controltest
