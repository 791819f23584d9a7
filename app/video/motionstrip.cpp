// motionstrip.cpp - the pan/crop window's keyframe strip: painting the
// segments between keyframes with the fade ramps, the handles and the
// cursor; clicks, double-clicks, keyframe drags and the context menu.
// UI thread.
#include <string.h>
#include <new>
#include <vector>
#include "talun/faderamps.h"
#include "talun/keyframestrip.h"
#include "talunk.h"
#include "motioninternal.h"
#include "motionstrip.h"

namespace {

int xOf(LPARAM lp) { return (int)(short)LOWORD(lp); }
int yOf(LPARAM lp) { return (int)(short)HIWORD(lp); }

enum State { kIdle, kPressed, kDragging, kSelecting };

struct Strip {
    MotionHost* host = nullptr;
    HWND window = nullptr;
    tKEYFRAMETARGET target{};
    LONGLONG length = 0;
    State state = kIdle;
    LONG pressedKey = -1;
    LONGLONG dragOffset = 0;
    POINT press{};
};

Strip* stripOf(HWND w) { return reinterpret_cast<Strip*>(GetWindowLongPtrA(w, 0)); }

LONG dataWidth(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return r.right - MOTIONSTRIP_MARGIN > 1 ? r.right - MOTIONSTRIP_MARGIN : 1;
}

std::vector<LONGLONG> times(const Strip* s)
{
    std::vector<LONGLONG> t;
    const tVIDEOMOTION* m = MotionHost_Record(s->host);
    for (LONG i = 0; i < VideoMotion_KeyframeCount(m); ++i)
        t.push_back(VideoMotion_Keyframe(m, i)->time);
    return t;
}

LONGLONG timeAt(const Strip* s, LONG x)
{
    return KeyframeStrip_TimeAtX(0, s->length, dataWidth(s->window), 0, x);
}

LONG xAt(const Strip* s, LONGLONG t) { return KeyframeStrip_XAtTime(0, s->length, dataWidth(s->window), 0, t); }

LONG hitKey(const Strip* s, LONG x)
{
    const std::vector<LONGLONG> t = times(s);
    return KeyframeStrip_HitKey(t.data(), (LONG)t.size(), s->length, dataWidth(s->window), timeAt(s, x));
}

LONGLONG clampToView(const Strip* s, LONGLONG t) { return t < 0 ? 0 : (t > s->length ? s->length : t); }

void setCursor(Strip* s, LONGLONG t)
{
    if (s->length <= 0)
        return;
    MotionHost_SetCurrentTime(s->host, clampToView(s, t));
    InvalidateRect(s->window, nullptr, FALSE);
}

void paint(Strip* s, HDC dc)
{
    RECT r;
    GetClientRect(s->window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    const tVIDEOMOTION* m = MotionHost_Record(s->host);
    const LONG width = dataWidth(s->window);
    if (m && s->length > 0) {
        const std::vector<LONGLONG> t = times(s);
        const int mid = (r.top + r.bottom) / 2;
        const void* set = nullptr;
        for (size_t i = 1; i < t.size(); ++i) {
            RECT seg{xAt(s, t[i - 1]), r.top, xAt(s, t[i]), r.bottom};
            FadeRamps_Draw(dc, &seg, 0.0, 1.0, 0, set);
            set = set ? nullptr : &set;
        }
        if (!t.empty() && t.back() < s->length) {
            RECT seg{xAt(s, t.back()), r.top, width, r.bottom};
            FadeRamps_Draw(dc, &seg, 0.0, 1.0, 1, set);
        }
        // The path of the keyframes, and their handles.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(90, 90, 90));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, mid, nullptr);
        LineTo(dc, width, mid);
        SelectObject(dc, old);
        DeleteObject(pen);
        for (size_t i = 0; i < t.size(); ++i)
            Gdi_DrawHandleEllipse(dc, xAt(s, t[i]), mid, 6, 6, t[i] == m->currentTime);
        RECT beyond{xAt(s, s->length), r.top, r.right, r.bottom};
        if (beyond.left < beyond.right) {
            HBRUSH b = YqGetUIBrush(10014);
            const COLORREF tc = SetTextColor(dc, RGB(128, 128, 128)), bc = SetBkColor(dc, RGB(192, 192, 192));
            FillRect(dc, &beyond, b ? b : (HBRUSH)GetStockObject(GRAY_BRUSH));
            SetTextColor(dc, tc);
            SetBkColor(dc, bc);
        }
        const LONG cx = xAt(s, m->currentTime);
        HPEN cursor = CreatePen(PS_SOLID, 1, YqGetUIColor(130));
        old = SelectObject(dc, cursor);
        MoveToEx(dc, cx, r.top, nullptr);
        LineTo(dc, cx, r.bottom);
        SelectObject(dc, old);
        DeleteObject(cursor);
    } else {
        HBRUSH b = YqGetUIBrush(10014);
        FillRect(dc, &r, b ? b : (HBRUSH)GetStockObject(GRAY_BRUSH));
    }
}

void contextMenu(Strip* s, LONG key, POINT screen)
{
    if (key < 0)
        return;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 1230, "Cut");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 1231, "Copy");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 1232, "Paste");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 1233, "Paste Special...");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | (key == 0 ? MF_GRAYED : 0), MOTIONSTRIP_DELETE, "Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const char* kinds[] = {"Linear Interpolation", "Hold Keyframe", "Slow", "Fast"};
    for (int i = 0; i < 4; ++i)
        AppendMenuA(menu, MF_STRING | (i == 0 ? MF_CHECKED : 0), (UINT_PTR)(1214 + i), kinds[i]);
    const UINT cmd = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y + 4, 0,
                                          s->window, nullptr);
    DestroyMenu(menu);
    if (cmd == MOTIONSTRIP_DELETE && key > 0)
        VideoMotion_DeleteKeyframe(&s->target, key);
    if (cmd)
        MotionHost_Repaint(s->host);
}

LRESULT CALLBACK stripProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Strip* s = stripOf(w);
    switch (msg) {
    case WM_CREATE: {
        Strip* ns = new (std::nothrow) Strip();
        if (!ns)
            return -1;
        ns->host = static_cast<MotionHost*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        ns->window = w;
        SetWindowLongPtrA(w, 0, (LONG_PTR)ns);
        return 0;
    }
    case WM_DESTROY:
        SetWindowLongPtrA(w, 0, 0);
        delete s;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (s)
            paint(s, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (s)
            paint(s, (HDC)wp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!s || s->length <= 0 || s->state != kIdle || !MotionHost_Record(s->host))
            return 0;
        const LONG x = xOf(lp);
        const LONG key = hitKey(s, x);
        const LONGLONG t = clampToView(s, timeAt(s, x));
        if (msg == WM_LBUTTONDBLCLK) {
            if (key >= 0)
                setCursor(s, VideoMotion_Keyframe(MotionHost_Record(s->host), key)->time);
            else if (SUCCEEDED(VideoMotion_AddKeyframeAt(&s->target, t)))
                setCursor(s, t);
            MotionHost_Repaint(s->host);
            return 0;
        }
        s->press = POINT{x, yOf(lp)};
        s->pressedKey = key;
        s->dragOffset = key >= 0 ? VideoMotion_Keyframe(MotionHost_Record(s->host), key)->time - t : 0;
        s->state = key >= 0 ? kPressed : kSelecting;
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s && GetCapture() == w) {
            const LONG x = xOf(lp), y = yOf(lp);
            const LONG dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
            if (s->state == kPressed && (labs(x - s->press.x) > dx || labs(y - s->press.y) > dy))
                s->state = kDragging;
            if (s->state == kDragging && s->pressedKey > 0) {
                VideoMotion_MoveKeyframe(&s->target, s->pressedKey, timeAt(s, x) + s->dragOffset);
                MotionHost_Repaint(s->host);
            } else if (s->state == kSelecting && labs(x - s->press.x) > 2 * dx) {
                setCursor(s, timeAt(s, x));
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s && GetCapture() == w) {
            if (s->state == kPressed || s->state == kSelecting)
                setCursor(s, timeAt(s, xOf(lp)));
            s->state = kIdle;
            s->pressedKey = -1;
            ReleaseCapture();
        }
        return 0;
    case WM_CANCELMODE:
        if (s) {
            s->state = kIdle;
            if (GetCapture() == w)
                ReleaseCapture();
        }
        return 0;
    case WM_CONTEXTMENU:
        if (s && MotionHost_Record(s->host)) {
            POINT p{xOf(lp), yOf(lp)};
            if (lp == -1) {
                p = POINT{xAt(s, MotionHost_Record(s->host)->currentTime), 0};
                ClientToScreen(w, &p);
            }
            POINT c = p;
            ScreenToClient(w, &c);
            contextMenu(s, hitKey(s, c.x), p);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

BOOL MotionStrip_Register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, MOTIONSTRIP_CLASSNAME, &wc))
        return TRUE;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = stripProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = MOTIONSTRIP_CLASSNAME;
    return RegisterClassA(&wc) != 0;
}

void MotionStrip_Unregister(HINSTANCE instance) { UnregisterClassA(MOTIONSTRIP_CLASSNAME, instance); }

HWND MotionStrip_Create(HWND parent, MotionHost* host, int id)
{
    return CreateWindowExA(WS_EX_CLIENTEDGE, MOTIONSTRIP_CLASSNAME, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                           parent, (HMENU)(INT_PTR)id, (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE), host);
}

void MotionStrip_SetTarget(HWND strip, const tKEYFRAMETARGET* target)
{
    if (Strip* s = strip ? stripOf(strip) : nullptr)
        s->target = *target;
}

void MotionStrip_SetLength(HWND strip, LONGLONG length)
{
    if (Strip* s = strip ? stripOf(strip) : nullptr) {
        s->length = length > 0 ? length : 0;
        InvalidateRect(strip, nullptr, FALSE);
    }
}
