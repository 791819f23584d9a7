// colorpicker.cpp - picking an averaged colour from the screen: a popup
// window that paints nothing covers the screen; a click picks the pixel
// under the mouse, a drag the rectangle between press and release, and a
// key or the loss of focus ends the pick where it stands.
#include <string.h>
#include "talunk/colortools.h"

namespace {

const char kClassName[] = "GetColorFromScreen";

struct PickState {
    POINT anchor;
    RECT picked;
    BOOL dragging;
    BOOL done;
};

LRESULT CALLBACK pickProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    PickState* s = (PickState*)GetWindowLongPtrA(w, 0);
    switch (msg) {
    case WM_PAINT: {
        // Validate without drawing: the screen below stays visible.
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        return 0;
    case WM_LBUTTONDOWN:
        if (s) {
            POINT p = {(short)LOWORD(lp), (short)HIWORD(lp)};
            ClientToScreen(w, &p);
            s->anchor = p;
            s->dragging = TRUE;
            SetCapture(w);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s) {
            POINT p = {(short)LOWORD(lp), (short)HIWORD(lp)};
            ClientToScreen(w, &p);
            const POINT a = s->dragging ? s->anchor : p;
            s->picked.left = a.x < p.x ? a.x : p.x;
            s->picked.right = a.x < p.x ? p.x : a.x;
            s->picked.top = a.y < p.y ? a.y : p.y;
            s->picked.bottom = a.y < p.y ? p.y : a.y;
            s->done = TRUE;
        }
        return 0;
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (s)
            s->done = TRUE;
        return 0;
    default:
        return DefWindowProcA(w, msg, wp, lp);
    }
}

// Average blue, green and red of a screen rectangle; false when it cannot be read.
bool averageOf(const RECT& r, BYTE* colour)
{
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = dib ? CreateCompatibleDC(screen) : nullptr;
    bool ok = false;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, dib);
        ok = BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (ok) {
        ULONGLONG sum[3] = {0, 0, 0};
        const BYTE* p = (const BYTE*)bits;
        const ULONGLONG n = (ULONGLONG)w * h;
        for (ULONGLONG i = 0; i < n; ++i, p += 4)
            for (int k = 0; k < 3; ++k)
                sum[k] += p[k];
        for (int k = 0; k < 3; ++k)
            colour[k] = (BYTE)(sum[k] / n);
    }
    if (dib)
        DeleteObject(dib);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace

YQEXPORT int YQAPI YqGetColorFromScreen(BYTE* colour, HWND owner, void*)
{
    if (!colour || !owner)
        return 0;
    RECT screen = {};
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    const int clip = GetClipBox(dc, &screen);
    ReleaseDC(nullptr, dc);
    if (clip == ERROR || clip == NULLREGION || screen.right <= screen.left || screen.bottom <= screen.top)
        return 0;
    PickState* state = (PickState*)LocalAlloc(LPTR, sizeof(PickState));
    if (!state)
        return 0;
    HINSTANCE module = (HINSTANCE)GetWindowLongPtrA(owner, GWLP_HINSTANCE);
    WNDCLASSA wc = {};
    const bool known = GetClassInfoA(module, kClassName, &wc) != 0;
    if (!known) {
        wc = WNDCLASSA();
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = pickProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = module;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = kClassName;
        if (!RegisterClassA(&wc)) {
            LocalFree(state);
            return 0;
        }
    }
    int result = 0;
    HWND w = CreateWindowExA(0, kClassName, "", WS_POPUP, screen.left, screen.top, screen.right - screen.left,
                             screen.bottom - screen.top, owner, nullptr, module, nullptr);
    if (w) {
        SetWindowLongPtrA(w, 0, (LONG_PTR)state);
        ShowWindow(w, SW_SHOW);
        SetForegroundWindow(w);
        SetFocus(w);
        MSG m;
        while (!state->done && GetMessageA(&m, nullptr, 0, 0) > 0) {
            if (m.hwnd == w || IsChild(w, m.hwnd)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            } else if (m.message == WM_PAINT) {
                // Other windows may repaint themselves; nothing else reaches them meanwhile.
                DispatchMessageA(&m);
            }
            if (!IsWindow(w))
                break;
        }
        RECT r = state->picked;
        LONG width = r.right - r.left, height = r.bottom - r.top;
        width = width > 0 ? (width > screen.right - screen.left ? screen.right - screen.left : width) : 1;
        height = height > 0 ? (height > screen.bottom - screen.top ? screen.bottom - screen.top : height) : 1;
        r.right = r.left + width;
        r.bottom = r.top + height;
        if (averageOf(r, colour))
            result = 1;
        ReleaseCapture();
        SetWindowLongPtrA(w, 0, 0);
        DestroyWindow(w);
    }
    LocalFree(state);
    UnregisterClassA(kClassName, module);
    return result;
}
