// motionstrip.cpp - the keyframe strip of the pan/crop window and of the
// video effect pane: painting the segments between keyframes with the
// fade ramps, the handles and the cursor; clicks, double-clicks, keyframe
// drags and the context menu, each handed to the strip's source.  UI thread.
#include <string.h>
#include <new>
#include <vector>
#include "talun/faderamps.h"
#include "talun/keyframestrip.h"
#include "talunk.h"
#include "motioninternal.h"
#include "motionstrip.h"

namespace {

// Runs the keyframe strip control. Each window keeps a Strip in its extra bytes, and stripProc
// reaches keyframes only through the KeyframeSource table and host pointer given at creation.
// Painting, hit testing and dragging convert between pixels and times with the same data width and
// length, so what is drawn and what is clicked agree. Mouse messages step a small state machine
// that holds the capture from press to release. Until MotionStrip_SetLength gives a positive
// length, the strip paints plain and ignores the left button. The table near the end binds the
// control to a MotionHost.
int xOf(LPARAM lp) { return (int)(short)LOWORD(lp); }
// The short cast keeps the sign: with the mouse captured, a point above the window arrives as
// 0xFFFB and must read as -5, not 65531.
int yOf(LPARAM lp) { return (int)(short)HIWORD(lp); }

// kPressed is a press on a keyframe that has not yet moved far enough to count as a drag;
// kSelecting is a press on empty strip, which can scrub the cursor.
enum State { kIdle, kPressed, kDragging, kSelecting };

// One per window, allocated in WM_CREATE and deleted in WM_DESTROY. The strip never frees source
// or host, so both must outlive the window.
struct Strip {
    const KeyframeSource* source = nullptr;
    void* host = nullptr;
    HWND window = nullptr;
    tKEYFRAMETARGET target{};
    LONGLONG length = 0;
    State state = kIdle;
    // Index of the keyframe under the press, -1 for none. Index 0 can be pressed, but it is never
    // moved.
    LONG pressedKey = -1;
    // Keyframe time minus the time under the press, so a keyframe grabbed off centre does not
    // jump. Key at 1000 pressed at 980 gives 20; a pointer at 1480 then moves it to 1500.
    LONGLONG dragOffset = 0;
    POINT press{};
};

// Lives on the creator's stack for the length of CreateWindowExA; WM_CREATE copies both pointers
// and must not keep the address.
struct Creation {
    const KeyframeSource* source;
    void* host;
};

Strip* stripOf(HWND w) { return reinterpret_cast<Strip*>(GetWindowLongPtrA(w, 0)); }

// Never below 1, so the time and pixel conversions always get a positive width: a 216 pixel client
// gives 200, a 10 pixel one gives 1.
LONG dataWidth(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return r.right - MOTIONSTRIP_MARGIN > 1 ? r.right - MOTIONSTRIP_MARGIN : 1;
}

LONG countOf(const Strip* s) { return s->source->count(s->host); }

// Reads the times afresh on each call; position i in the result is the source's index i, which
// callers pass back to the source.
std::vector<LONGLONG> times(const Strip* s)
{
    std::vector<LONGLONG> t;
    for (LONG i = 0; i < countOf(s); ++i)
        t.push_back(s->source->time(s->host, i));
    return t;
}

// The result is not clamped here; a caller that needs a time inside the strip passes it through
// clampToView.
LONGLONG timeAt(const Strip* s, LONG x)
{
    return KeyframeStrip_TimeAtX(0, s->length, dataWidth(s->window), 0, x);
}

LONG xAt(const Strip* s, LONGLONG t) { return KeyframeStrip_XAtTime(0, s->length, dataWidth(s->window), 0, t); }

// Callers take a negative result as no keyframe under x.
LONG hitKey(const Strip* s, LONG x)
{
    const std::vector<LONGLONG> t = times(s);
    return KeyframeStrip_HitKey(t.data(), (LONG)t.size(), s->length, dataWidth(s->window), timeAt(s, x));
}

LONGLONG clampToView(const Strip* s, LONGLONG t) { return t < 0 ? 0 : (t > s->length ? s->length : t); }

// Clamps to 0..length before telling the source, and repaints only the strip; anything else that
// shows the current time is the source's job.
void setCursor(Strip* s, LONGLONG t)
{
    if (s->length <= 0)
        return;
    s->source->setCursor(s->host, clampToView(s, t));
    InvalidateRect(s->window, nullptr, FALSE);
}

// The segments between keyframes as ramps: each in the interpolation of
// the keyframe it starts at, the ramp's direction flipping after every
// segment that is not held; a flat run after the last keyframe.
void paint(Strip* s, HDC dc)
{
    RECT r;
    GetClientRect(s->window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    const LONG width = dataWidth(s->window);
    if (countOf(s) > 0 && s->length > 0) {
        const std::vector<LONGLONG> t = times(s);
        const int mid = (r.top + r.bottom) / 2;
        // Only null or not null matters in this function, so the variable's own address serves as
        // the flipped mark. With kinds 0, 1, 0 the three segments get null, non-null, non-null:
        // the held one in the middle does not flip.
        const void* set = nullptr;
        for (size_t i = 1; i < t.size(); ++i) {
            RECT seg{xAt(s, t[i - 1]), r.top, xAt(s, t[i]), r.bottom};
            // Segment i runs from keyframe i - 1 to i, hence the kind of the earlier one.
            const LONG kind = s->source->kind(s->host, (LONG)i - 1);
            FadeRamps_Draw(dc, &seg, 0.0, 1.0, kind, set);
            if (kind != 1)
                set = set ? nullptr : &set;
        }
        // Drawn with kind 1, the held kind, whatever the last keyframe's own kind is.
        if (!t.empty() && t.back() < s->length) {
            RECT seg{xAt(s, t.back()), r.top, width, r.bottom};
            FadeRamps_Draw(dc, &seg, 0.0, 1.0, 1, set);
        }
        // The path of the keyframes, and their handles.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(90, 90, 90));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, mid, nullptr);
        LineTo(dc, width, mid);
        // The old pen goes back first, since a pen must not be deleted while it is selected into a
        // DC.
        SelectObject(dc, old);
        DeleteObject(pen);
        const LONGLONG cursor = s->source->cursor(s->host);
        // A handle is marked only when its time equals the cursor exactly; that is why a
        // double-click on a keyframe sets the cursor from the keyframe's time and not from the
        // pixel.
        for (size_t i = 0; i < t.size(); ++i)
            Gdi_DrawHandleEllipse(dc, xAt(s, t[i]), mid, 6, 6, t[i] == cursor);
        // The part past the owner's length, which includes the right margin, is covered after the
        // ramps and the path.
        RECT beyond{xAt(s, s->length), r.top, r.right, r.bottom};
        if (beyond.left < beyond.right) {
            HBRUSH b = YqGetUIBrush(10014);
            // FillRect uses these two colours when the brush is a monochrome pattern; they are
            // restored so the caller's DC is unchanged.
            const COLORREF tc = SetTextColor(dc, RGB(128, 128, 128)), bc = SetBkColor(dc, RGB(192, 192, 192));
            FillRect(dc, &beyond, b ? b : (HBRUSH)GetStockObject(GRAY_BRUSH));
            SetTextColor(dc, tc);
            SetBkColor(dc, bc);
        }
        // The cursor line comes last so that it stays visible over handles and ramps.
        const LONG cx = xAt(s, cursor);
        HPEN line = CreatePen(PS_SOLID, 1, YqGetUIColor(130));
        old = SelectObject(dc, line);
        MoveToEx(dc, cx, r.top, nullptr);
        LineTo(dc, cx, r.bottom);
        SelectObject(dc, old);
        DeleteObject(line);
    } else {
        // With no keyframes or no length there is no time scale to draw on, so the whole client
        // area gets the brush used past the end.
        HBRUSH b = YqGetUIBrush(10014);
        FillRect(dc, &r, b ? b : (HBRUSH)GetStockObject(GRAY_BRUSH));
    }
}

// Takes the keyframe index and a screen position, and opens nothing when the index is negative.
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
    // The first keyframe cannot be deleted; the check after the menu closes repeats this rule.
    AppendMenuA(menu, MF_STRING | (key == 0 ? MF_GRAYED : 0), MOTIONSTRIP_DELETE, "Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const char* kinds[] = {"Linear Interpolation", "Hold Keyframe", "Slow", "Fast"};
    const LONG kind = s->source->kind(s->host, key);
    // Command ids follow the kind order: kind 0 is 1214 and kind 3 is 1217, so subtracting
    // MOTIONSTRIP_LINEAR gives the kind back. 1218, Delete, lies just past that range.
    for (int i = 0; i < 4; ++i)
        AppendMenuA(menu, MF_STRING | (i == kind ? MF_CHECKED : 0), (UINT_PTR)(MOTIONSTRIP_LINEAR + i), kinds[i]);
    // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND; 0 means the menu was
    // dismissed, and then nothing is repainted.
    const UINT cmd = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y + 4, 0,
                                          s->window, nullptr);
    DestroyMenu(menu);
    if (cmd == MOTIONSTRIP_DELETE && key > 0)
        s->source->deleteAt(s->host, key);
    else if (cmd >= MOTIONSTRIP_LINEAR && cmd < MOTIONSTRIP_LINEAR + 4)
        s->source->setKind(s->host, key, (LONG)(cmd - MOTIONSTRIP_LINEAR));
    if (cmd)
        s->source->repaint(s->host);
}

LRESULT CALLBACK stripProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_CREATE has stored the Strip and again after WM_DESTROY, so the cases below
    // test it.
    Strip* s = stripOf(w);
    switch (msg) {
    case WM_CREATE: {
        const Creation* c = static_cast<const Creation*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        Strip* ns = c && c->source ? new (std::nothrow) Strip() : nullptr;
        // Returning -1 makes CreateWindowExA fail and return null.
        if (!ns)
            return -1;
        ns->source = c->source;
        ns->host = c->host;
        ns->window = w;
        SetWindowLongPtrA(w, 0, (LONG_PTR)ns);
        return 0;
    }
    case WM_DESTROY:
        // Cleared before the delete, so a later message finds null and not a freed Strip.
        SetWindowLongPtrA(w, 0, 0);
        delete s;
        return 0;
    case WM_ERASEBKGND:
        // paint covers the whole client area, so erasing first would only add flicker.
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
        // A press is also ignored while another gesture is running, so pressedKey and dragOffset
        // cannot change in the middle of a drag.
        if (!s || s->length <= 0 || s->state != kIdle || countOf(s) <= 0)
            return 0;
        const LONG x = xOf(lp);
        const LONG key = hitKey(s, x);
        const LONGLONG t = clampToView(s, timeAt(s, x));
        // A double-click finishes here without capture or a state change, so the button-up that
        // follows it is ignored.
        if (msg == WM_LBUTTONDBLCLK) {
            if (key >= 0) {
                s->source->select(s->host, key);
                setCursor(s, s->source->time(s->host, key));
            } else if (SUCCEEDED(s->source->add(s->host, t))) {
                setCursor(s, t);
            }
            s->source->repaint(s->host);
            return 0;
        }
        s->press = POINT{x, yOf(lp)};
        s->pressedKey = key;
        s->dragOffset = key >= 0 ? s->source->time(s->host, key) - t : 0;
        s->state = key >= 0 ? kPressed : kSelecting;
        // Capture keeps moves and the release coming when the pointer leaves the strip.
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s && GetCapture() == w) {
            const LONG x = xOf(lp), y = yOf(lp);
            // Half the system drag size, rounded up: a size of 4 gives 2, so a drag starts at the
            // third pixel.
            const LONG dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
            if (s->state == kPressed && (labs(x - s->press.x) > dx || labs(y - s->press.y) > dy)) {
                s->state = kDragging;
                // Key 0 also enters kDragging but opens no edit, so dragging it changes nothing
                // and its release does not move the cursor.
                if (s->pressedKey > 0)
                    s->source->beginEdit(s->host);
            }
            if (s->state == kDragging && s->pressedKey > 0) {
                s->source->move(s->host, s->pressedKey, timeAt(s, x) + s->dragOffset);
                s->source->repaint(s->host);
            } else if (s->state == kSelecting && labs(x - s->press.x) > 2 * dx) {
                setCursor(s, timeAt(s, x));
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        // WM_CANCELMODE ends the gesture even if the capture is already gone, and without moving
        // the cursor.
        if (s && (msg == WM_CANCELMODE || GetCapture() == w)) {
            if (msg == WM_LBUTTONUP && (s->state == kPressed || s->state == kSelecting))
                setCursor(s, timeAt(s, xOf(lp)));
            // Same condition as beginEdit, so each opened edit is closed once, on cancel as well.
            // Moves already made are kept.
            if (s->state == kDragging && s->pressedKey > 0) {
                s->source->endEdit(s->host);
                s->source->repaint(s->host);
            }
            s->state = kIdle;
            s->pressedKey = -1;
            if (GetCapture() == w)
                ReleaseCapture();
        }
        return 0;
    case WM_CONTEXTMENU:
        if (s && countOf(s) > 0) {
            POINT p{xOf(lp), yOf(lp)};
            // An lParam of -1 means the menu was asked for from the keyboard; it then opens at the
            // cursor and acts on the keyframe there, if there is one.
            if (lp == -1) {
                p = POINT{xAt(s, s->source->cursor(s->host)), 0};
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

// ---- The pan/crop window's source: the bound record's keyframes ------------

MotionHost* motionOf(void* host) { return static_cast<MotionHost*>(host); }

// Returns 0 while nothing is bound. The strip asks for the count before any index, which matters
// because motionTime uses the record without a null test.
LONG motionCount(void* host)
{
    const tVIDEOMOTION* m = MotionHost_Record(motionOf(host));
    return m ? VideoMotion_KeyframeCount(m) : 0;
}

LONGLONG motionTime(void* host, LONG i) { return VideoMotion_Keyframe(MotionHost_Record(motionOf(host)), i)->time; }
LONG motionKind(void*, LONG) { return 0; }  // pan/crop keyframes are always linear
LONGLONG motionCursor(void* host)
{
    const tVIDEOMOTION* m = MotionHost_Record(motionOf(host));
    return m ? m->currentTime : 0;
}
void motionSetCursor(void* host, LONGLONG t) { MotionHost_SetCurrentTime(motionOf(host), t); }
void motionSelect(void*, LONG) {}
HRESULT motionAdd(void* host, LONGLONG t) { return VideoMotion_AddKeyframeAt(MotionHost_Target(motionOf(host)), t); }
// Fills both the beginEdit and the endEdit slot.
void motionNoEdit(void*) {}
void motionMove(void* host, LONG i, LONGLONG t) { VideoMotion_MoveKeyframe(MotionHost_Target(motionOf(host)), i, t); }
void motionDelete(void* host, LONG i) { VideoMotion_DeleteKeyframe(MotionHost_Target(motionOf(host)), i); }
void motionSetKind(void*, LONG, LONG) {}
void motionRepaint(void* host) { MotionHost_Repaint(motionOf(host)); }

// Filled by position, so the order must follow the members of KeyframeSource.
const KeyframeSource kMotionSource = {motionCount,  motionTime,   motionKind,   motionCursor, motionSetCursor,
                                      motionSelect, motionAdd,    motionNoEdit, motionMove,   motionNoEdit,
                                      motionDelete, motionSetKind, motionRepaint};

}  // namespace

BOOL MotionStrip_Register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // A second call finds the class and succeeds, so callers may register more than once.
    if (GetClassInfoA(instance, MOTIONSTRIP_CLASSNAME, &wc))
        return TRUE;
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK. The redraw styles repaint all of the
    // strip on a resize, as every x position depends on the width.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = stripProc;
    // Room for the Strip pointer that stripOf reads at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = MOTIONSTRIP_CLASSNAME;
    return RegisterClassA(&wc) != 0;
}

void MotionStrip_Unregister(HINSTANCE instance) { UnregisterClassA(MOTIONSTRIP_CLASSNAME, instance); }

HWND KeyframeStrip_CreateWindow(HWND parent, const KeyframeSource* source, void* host, int id)
{
    // May be a local because WM_CREATE runs before CreateWindowExA returns. The 10 by 10 size is
    // only a start; the owner places the strip.
    Creation c{source, host};
    return CreateWindowExA(WS_EX_CLIENTEDGE, MOTIONSTRIP_CLASSNAME, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                           parent, (HMENU)(INT_PTR)id, (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE), &c);
}

HWND MotionStrip_Create(HWND parent, MotionHost* host, int id)
{
    return KeyframeStrip_CreateWindow(parent, &kMotionSource, host, id);
}

void MotionStrip_SetTarget(HWND strip, const tKEYFRAMETARGET* target)
{
    if (Strip* s = strip ? stripOf(strip) : nullptr)
        s->target = *target;
}

void MotionStrip_SetLength(HWND strip, LONGLONG length)
{
    if (Strip* s = strip ? stripOf(strip) : nullptr) {
        // A negative length becomes 0, the unbound state.
        s->length = length > 0 ? length : 0;
        InvalidateRect(strip, nullptr, FALSE);
    }
}
