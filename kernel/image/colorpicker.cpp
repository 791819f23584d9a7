// colorpicker.cpp - picking an averaged colour from the screen: a popup
// window covers the screen and shows it as it was when the pick began (a
// snapshot, so that the picture stays visible wherever windows are drawn
// into surfaces of their own); a click picks the pixel under the mouse, a
// drag the rectangle between press and release, and a key or the loss of
// focus ends the pick where it stands.  The colour is averaged from the
// snapshot: what the user saw.
#include <string.h>
#include "talunk/colortools.h"

namespace {

const char kClassName[] = "GetColorFromScreen";

// The screen as it was: a 32-bit top-down section of the screen area.
struct Snapshot {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const BYTE* bits = nullptr;
    RECT area = {};
    bool take(const RECT& r)
    {
        area = r;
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
        void* p = nullptr;
        bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        dc = bitmap ? CreateCompatibleDC(screen) : nullptr;
        bool ok = false;
        if (dc) {
            old = SelectObject(dc, bitmap);
            ok = BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
            GdiFlush();
        }
        ReleaseDC(nullptr, screen);
        bits = (const BYTE*)p;
        return ok;
    }
    ~Snapshot()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
};

struct PickState {
    POINT anchor;
    RECT picked;
    BOOL dragging;
    BOOL done;
    const Snapshot* snapshot;
};

LRESULT CALLBACK pickProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    PickState* s = (PickState*)GetWindowLongPtrA(w, 0);
    switch (msg) {
    case WM_PAINT: {
        // The screen as it was, so that the user picks from what was there.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (s && s->snapshot && s->snapshot->dc)
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, s->snapshot->dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (s && s->snapshot && s->snapshot->dc) {
            RECT r;
            GetClientRect(w, &r);
            BitBlt((HDC)wp, 0, 0, r.right, r.bottom, s->snapshot->dc, 0, 0, SRCCOPY);
        }
        return 0;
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

// Average blue, green and red of a screen rectangle inside the snapshot.
void averageOf(const Snapshot& snap, const RECT& r, BYTE* colour)
{
    const LONG sw = snap.area.right - snap.area.left;
    ULONGLONG sum[3] = {0, 0, 0}, n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const BYTE* p = snap.bits + 4 * ((size_t)(y - snap.area.top) * sw + (x - snap.area.left));
            for (int k = 0; k < 3; ++k)
                sum[k] += p[k];
            ++n;
        }
    for (int k = 0; k < 3; ++k)
        colour[k] = (BYTE)(n ? sum[k] / n : 0);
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
    Snapshot snap;
    if (!snap.take(screen))
        return 0;
    PickState* state = (PickState*)LocalAlloc(LPTR, sizeof(PickState));
    if (!state)
        return 0;
    state->snapshot = &snap;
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
        // Kept inside the screen area (a release beyond it picks its edge).
        RECT inside;
        if (!IntersectRect(&inside, &r, &screen)) {
            const LONG x = r.left < screen.left ? screen.left : r.left >= screen.right ? screen.right - 1 : r.left;
            const LONG y = r.top < screen.top ? screen.top : r.top >= screen.bottom ? screen.bottom - 1 : r.top;
            inside = RECT{x, y, x + 1, y + 1};
        }
        averageOf(snap, inside, colour);
        result = 1;
        ReleaseCapture();
        SetWindowLongPtrA(w, 0, 0);
        DestroyWindow(w);
    }
    LocalFree(state);
    UnregisterClassA(kClassName, module);
    return result;
}
