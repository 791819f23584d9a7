// spinner.cpp - the library's spinner: two arrow buttons with auto-repeat
// and an optional drag strip between them that moves the value along a
// virtual travel (with a taper and a slow mode); it can take over the
// navigation keys of a buddy edit box.
#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Turns presses, strip drags, keys and timer ticks into WM_HSCROLL or WM_VSCROLL messages for an
// owner window, around one clamped value held per window. spinnerProc looks up the state and
// routes each message: press takes the capture and records the part, stripMove or the timer
// carries on, and endPress closes the sequence. Buttons and navigation keys only send a code, and
// the value changes when the owner answers, for which Spinner_DefScrollProc computes the step and
// stores it with SPN_SETPOS. The strip and the digit keys store the value first and then report
// it. A buddy window is subclassed, so that its keys run through the same onKey.
constexpr UINT_PTR kSpinTimer = 42;
// Window properties on the buddy: the first leads back to the spinner's state, the second holds
// the window procedure that buddyProc replaced and must go on calling.
const char kPropState[] = "SpinMeRound";
const char kPropProc[] = "SpinMeLo";

// One record per window, zeroed and filled at WM_CREATE, freed at WM_DESTROY. The owner and buddy
// handles belong to others and are not destroyed here.
struct SpinnerState {
    DWORD style;
    HWND owner;
    HWND buddy;
    WNDPROC buddyProc;
    bool pressedLooks[2];
    bool vertical, noThumb, noFocus, bitmapArrows;
    HCURSOR thumbCursor;
    HWND window;
    int minimum, maximum, value;
    // Set by taperConstants from the range; they are stale after any change of minimum or maximum
    // until it runs again.
    int taperOffset, taperScale;
    // The value when the press began: the origin of a strip drag, and what Escape goes back to.
    int pressValue;
    int lastX, lastY;
    DWORD lastTime;
    bool warping;
    // True when the travel has at least one pixel per unit of the range, so that slow mode has to
    // be asked for with Ctrl or the right button.
    bool coarse;
    bool forcedSlow, slow;
    // The last value reported in a drag; moves that give the same value again send nothing.
    int lastSent;
    int pressCoordinate;
    bool timer;
    // The part held by the mouse: 0 and 1 are the buttons, 5 the strip, -1 nothing. The numbers
    // double as scroll codes, so a part can be handed straight to notify.
    int part;
    HWND focusBefore;
    RECT client;
    // Length in pixels of the imagined track that the whole range is spread over; it does not
    // depend on the size of the control.
    int travel;
    RECT thumb;
    bool focused;
};

HINSTANCE g_module = nullptr;
HBITMAP g_arrows = nullptr;
int g_slow[4];  // begin size, release size, begin time, release time
bool g_slowRead = false;

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it.
SpinnerState* stateOf(HWND w) { return reinterpret_cast<SpinnerState*>(GetWindowLongPtrA(w, 0)); }

// Takes a long long so that callers can add to a value near the int limits without overflow. In an
// inverted range, with maximum below minimum, each input gives minimum.
int clampValue(const SpinnerState* s, long long v)
{
    int hi = s->maximum < s->minimum ? s->minimum : s->maximum;
    return int(v < s->minimum ? s->minimum : (v > hi ? hi : v));
}

LRESULT notify(SpinnerState* s, int code, int position)
{
    // Code 9 opens a sequence. With SPNS_NOFOCUS the buddy gets the focus first, through
    // WM_NEXTDLGCTL, so that the dialog manager also updates its default button.
    if (code == 9 && s->buddy && (s->style & SPNS_NOFOCUS) && GetFocus() != s->buddy)
        SendMessageA(GetParent(s->buddy), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(s->buddy), TRUE);
    HWND to = s->owner ? s->owner : GetParent(s->window);
    // MAKEWPARAM keeps 16 bits of the position; a receiver with a larger range reads the full
    // value with SPN_GETPOS. The call is synchronous, so the owner may change the spinner's value
    // before it returns.
    return SendMessageA(to, s->vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                        reinterpret_cast<LPARAM>(s->window));
}

// Needed after each change of range or travel. The constants are computed whether or not
// SPNS_TAPER is set, so a style change can switch the taper without coming here.
void taperConstants(SpinnerState* s)
{
    long long tmax = Spinner_Curve(s->maximum), tmin = Spinner_Curve(s->minimum);
    long long scale = tmax - tmin;
    // At least 1, because taperValue divides by it.
    s->taperScale = scale > 0 ? int(scale) : 1;
    // Chosen so that the maximum maps onto itself: the curve term for the maximum is subtracted
    // here and added again in taperValue. The minimum then also lands on itself, apart from
    // integer rounding.
    s->taperOffset = int(s->maximum - tmax * ((long long)s->maximum - s->minimum) / s->taperScale);
    s->coarse = s->travel >= (long long)s->maximum - s->minimum;
}

long long taperValue(const SpinnerState* s, int v)
{
    if (!(s->style & SPNS_TAPER))
        return v;
    return (long long)Spinner_Curve(v) * ((long long)s->maximum - s->minimum) / s->taperScale + s->taperOffset;
}

// Inverse of taperValue. An empty range skips the curve, since the division below would be by
// zero.
int untaperValue(const SpinnerState* s, long long v)
{
    if (!(s->style & SPNS_TAPER) || s->maximum == s->minimum)
        return int(v);
    return Spinner_CurveInverse(int((v - s->taperOffset) * s->taperScale / ((long long)s->maximum - s->minimum)));
}

int valueToPixel(const SpinnerState* s, int v)
{
    if (s->maximum == s->minimum)
        return 0;
    // Range 0 to 100, travel 200, no taper: value 25 gives 50 pixels. A vertical spinner counts
    // from the bottom, so there it gives 150.
    long long p = (taperValue(s, v) - s->minimum) * s->travel / ((long long)s->maximum - s->minimum);
    return int(s->vertical ? s->travel - p : p);
}

int alongLength(const SpinnerState* s) { return s->vertical ? s->client.bottom : s->client.right; }

int pixelToValue(const SpinnerState* s, int coordinate)
{
    if (s->travel < 2)
        return s->minimum;
    // The pointer counts by its distance from the middle of the control, added to the pixel of the
    // value at the press. With range 0 to 100, travel 200, length 40 and a press at 50, a
    // horizontal coordinate of 30 gives 100 + 10 = 110, hence 55; the same move down a vertical
    // spinner gives 45.
    int p = valueToPixel(s, s->pressValue) + (coordinate - alongLength(s) / 2);
    long long offset = s->vertical ? s->travel - p : p;
    if (offset < 0)
        return s->minimum;
    if (offset > s->travel)
        return s->maximum;
    long long v = s->minimum + offset * ((long long)s->maximum - s->minimum) / s->travel;
    return clampValue(s, untaperValue(s, v));
}

// Must run before layout, which reads the orientation and the strip styles. Only the low 16 bits
// are the control's own styles.
void deriveStyle(SpinnerState* s, DWORD style)
{
    s->style = style & 0xFFFF;
    s->vertical = (style & SPNS_VERTICAL) != 0;
    s->bitmapArrows = (style & SPNS_BITMAPARROWS) != 0;
    s->thumbCursor = Controls_GetCursor(s->vertical ? 102 : 110);
}

void layout(SpinnerState* s)
{
    GetClientRect(s->window, &s->client);
    int across = s->vertical ? s->client.right : s->client.bottom;
    int length = alongLength(s);
    bool wanted = (s->style & (SPNS_THUMB | SPNS_THUMB2)) != 0;
    // The strip is dropped when the control is under 4 pixels across or under 10 long. Without a
    // strip there is nowhere to show the focus, so noFocus follows.
    s->noThumb = !wanted || across < 4 || length < 6 + 4;
    s->noFocus = s->noThumb || (s->style & SPNS_NOFOCUS);
    // The strip takes the parity of the length, which leaves both buttons equal: length 25 gives a
    // strip of 7 and 9 pixels on each side, length 24 a strip of 6 and again 9. With no strip the
    // rectangle is empty but still marks the border between the buttons.
    int strip = s->noThumb ? 0 : ((length & 1) ? 7 : 6);
    int start = (length - strip) / 2;
    if (s->vertical)
        s->thumb = RECT{0, start, s->client.right, start + strip};
    else
        s->thumb = RECT{start, 0, start + strip, s->client.bottom};
    s->value = clampValue(s, s->value);
}

// A disabled spinner has no parts, so press and the timer do nothing on it.
int hitTest(const SpinnerState* s, int x, int y)
{
    POINT p{x, y};
    if (!IsWindowEnabled(s->window) || !PtInRect(&s->client, p))
        return -1;
    if (!s->noThumb && PtInRect(&s->thumb, p))
        return 5;
    if (s->vertical) {
        // PtInRect leaves out the bottom edge, so a point exactly on thumb.bottom belongs to
        // button 1.
        if (y >= s->thumb.bottom)
            return 1;
        if (y <= s->thumb.top)
            return 0;
    } else {
        if (x >= s->thumb.right)
            return 1;
        if (x <= s->thumb.left)
            return 0;
    }
    return -1;
}

void redraw(SpinnerState* s)
{
    // Painting is forced at once, so the new look shows before the owner starts on the
    // notification that may follow.
    InvalidateRect(s->window, nullptr, TRUE);
    UpdateWindow(s->window);
}

bool setPressed(SpinnerState* s, int under, bool force)
{
    // A button looks pressed only while it holds the press and the pointer is over it; sliding off
    // raises it without ending the press. An under of -1 raises both.
    bool p0 = s->part == 0 && under == 0, p1 = s->part == 1 && under == 1;
    bool changed = p0 != s->pressedLooks[0] || p1 != s->pressedLooks[1];
    s->pressedLooks[0] = p0;
    s->pressedLooks[1] = p1;
    if (changed || force)
        redraw(s);
    return changed;
}

void line(HDC dc, int color, int x0, int y0, int x1, int y1)
{
    HGDIOBJ old = SelectObject(dc, Controls_GetPen(color));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

// direction: 0 up, 1 down, 2 left, 3 right
void arrow(HDC dc, RECT r, int direction, bool enabled)
{
    if (direction < 2)
        InflateRect(&r, -3, -2);
    else
        InflateRect(&r, -2, -3);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 1 || h < 1)
        return;
    int cx = r.left + w / 2, cy = r.top + h / 2;
    int half = (direction < 2 ? w : h) / 2;
    // For an up arrow with w = 11, half and depth are 5: the base is 10 wide at cy + 2 and the tip
    // is at cy - 2.
    int depth = half < 1 ? 1 : half;
    POINT p[3];
    switch (direction) {
    case 0: p[0] = {cx - half, cy + depth / 2}; p[1] = {cx + half, cy + depth / 2}; p[2] = {cx, cy - depth / 2}; break;
    case 1: p[0] = {cx - half, cy - depth / 2}; p[1] = {cx + half, cy - depth / 2}; p[2] = {cx, cy + depth / 2}; break;
    case 2: p[0] = {cx + depth / 2, cy - half}; p[1] = {cx + depth / 2, cy + half}; p[2] = {cx - depth / 2, cy}; break;
    default: p[0] = {cx - depth / 2, cy - half}; p[1] = {cx - depth / 2, cy + half}; p[2] = {cx + depth / 2, cy}; break;
    }
    HGDIOBJ oldPen = SelectObject(dc, enabled ? GetStockObject(BLACK_PEN) : Controls_GetPen(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush =
        SelectObject(dc, enabled ? GetStockObject(BLACK_BRUSH) : GetStockObject(NULL_BRUSH));
    Polygon(dc, p, 3);
    // The disabled arrow is an outline in the shadow colour, with one side repeated in the
    // highlight colour a pixel down and right for an etched look.
    if (!enabled) {
        SelectObject(dc, Controls_GetPen(COLOR_BTNHIGHLIGHT));
        MoveToEx(dc, p[1].x + 1, p[1].y + 1, nullptr);
        LineTo(dc, p[2].x + 1, p[2].y + 1);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void drawButton(SpinnerState* s, HDC dc, RECT r, bool pressed, int direction)
{
    HGDIOBJ oldPen = SelectObject(dc, Controls_GetPen(COLOR_WINDOWFRAME));
    HGDIOBJ oldBrush = SelectObject(dc, Controls_GetBrush(COLOR_BTNFACE));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (pressed) {
        line(dc, COLOR_BTNSHADOW, in.left, in.top, in.right, in.top);
        line(dc, COLOR_BTNSHADOW, in.left, in.top, in.left, in.bottom);
        // The content moves with the pressed face; the arrow is drawn later in this shifted
        // rectangle.
        OffsetRect(&in, 1, 1);
    } else {
        line(dc, COLOR_BTNHIGHLIGHT, in.left, in.top, in.right, in.top);
        line(dc, COLOR_BTNHIGHLIGHT, in.left, in.top, in.left, in.bottom);
        line(dc, COLOR_BTNSHADOW, in.left, in.bottom - 1, in.right, in.bottom - 1);
        line(dc, COLOR_BTNSHADOW, in.right - 1, in.top, in.right - 1, in.bottom);
    }
    // A negative direction means the strip, which has a face but no arrow.
    if (direction < 0)
        return;
    bool enabled = IsWindowEnabled(s->window) != FALSE;
    if (s->bitmapArrows && g_arrows) {
        BITMAP bm{};
        GetObjectA(g_arrows, sizeof bm, &bm);
        // The bitmap holds four images, two by two: the left column for enabled, the right for
        // disabled, the top row for up and right, the bottom row for down and left. It is centred,
        // not scaled.
        int qw = bm.bmWidth / 2, qh = bm.bmHeight / 2;
        int sx = enabled ? 0 : qw, sy = (direction == 0 || direction == 3) ? 0 : qh;
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(src, g_arrows);
        BitBlt(dc, (in.left + in.right - qw) / 2, (in.top + in.bottom - qh) / 2, qw, qh, src, sx, sy, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
        return;
    }
    arrow(dc, in, direction, enabled);
}

void paintButtons(SpinnerState* s, HDC dc)
{
    const RECT& c = s->client;
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    RECT first, second;
    if (s->vertical) {
        // Each button reaches one pixel into the strip, so their frame lines fall on the same
        // pixels. For a strip from 9 to 16 the first button ends with its frame on row 9, the
        // strip's own first row. The strip is therefore drawn last.
        first = RECT{0, 0, c.right, s->thumb.top + 1};
        second = RECT{0, s->thumb.bottom - 1, c.right, c.bottom};
    } else {
        first = RECT{0, 0, s->thumb.left + 1, c.bottom};
        second = RECT{s->thumb.right - 1, 0, c.right, c.bottom};
    }
    // Button 0 is the top (vertical) or left one; the arrows point out.
    drawButton(s, dc, first, s->pressedLooks[0], s->vertical ? 0 : 2);
    drawButton(s, dc, second, s->pressedLooks[1], s->vertical ? 1 : 3);
    if (!s->noThumb)
        drawButton(s, dc, s->thumb, s->part == 5, -1);
}

void placeCaret(SpinnerState* s, bool create)
{
    if (s->noFocus || !s->focused || s->noThumb)
        return;
    RECT r = s->thumb;
    InflateRect(&r, -2, -2);
    // The caret serves as the focus mark. The bitmap value 1 asks Windows for a grey caret, and a
    // strip too small to hold it after the inset gets none.
    if (create && r.right > r.left && r.bottom > r.top) {
        CreateCaret(s->window, reinterpret_cast<HBITMAP>(1), r.right - r.left, r.bottom - r.top);
        ShowCaret(s->window);
    }
    SetCaretPos(r.left, r.top);
}

void paint(SpinnerState* s, HDC target)
{
    int w = s->client.right, h = s->client.bottom;
    // Drawn off screen and copied in one step to avoid flicker; if the memory DC or bitmap cannot
    // be made, drawing goes straight to the target.
    HDC mem = w > 0 && h > 0 ? CreateCompatibleDC(target) : nullptr;
    HBITMAP bmp = mem ? CreateCompatibleBitmap(target, w, h) : nullptr;
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        paintButtons(s, mem);
        BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    } else {
        paintButtons(s, target);
    }
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
    placeCaret(s, false);
}

void readSlow()
{
    // Read once and then shared by all spinners.
    if (g_slowRead)
        return;
    g_slow[0] = Controls_GetMetric(8);
    g_slow[1] = Controls_GetMetric(9);
    g_slow[2] = Controls_GetMetric(10);
    g_slow[3] = Controls_GetMetric(11);
    g_slowRead = true;
}

void endPress(SpinnerState* s, bool sendThumbEnd)
{
    int part = s->part;
    // Makes a second call harmless, for example a WM_CANCELMODE after the button has already come
    // up.
    if (part < 0)
        return;
    if (s->timer)
        KillTimer(s->window, kSpinTimer);
    s->timer = false;
    // Cleared before the notifications below, because the owner runs inside them and may cause
    // messages that come back here.
    s->part = -1;
    s->slow = s->forcedSlow = false;
    if (GetCapture() == s->window)
        ReleaseCapture();
    // Closing order for the owner: the final strip position with code 4, then code 8 for the end
    // of the sequence. Escape leaves out code 4.
    if (part == 5 && sendThumbEnd)
        notify(s, 4, s->value);
    notify(s, 8, 0);
    setPressed(s, -1, true);
    // The focus goes back only if the spinner still has it, so a window the owner has focused in
    // the meantime keeps it.
    if (s->noFocus && s->focusBefore && IsWindow(s->focusBefore) && GetFocus() == s->window)
        SetFocus(s->focusBefore);
    s->focusBefore = nullptr;
}

void stripMove(SpinnerState* s, int x, int y, DWORD time)
{
    int coordinate = s->vertical ? y : x;
    int dx = x - s->lastX, dy = y - s->lastY;
    bool slow;
    if (s->forcedSlow) {
        slow = true;
    } else if (s->coarse) {
        slow = false;
    } else if (s->slow) {
        // Entering and leaving slow mode use separate limits for movement and time. The time
        // difference is taken unsigned and then read as signed, so it survives the wrap of the
        // tick count.
        slow = dx >= -g_slow[1] && dx < g_slow[1] && dy >= -g_slow[1] && dy < g_slow[1] &&
               (LONG)(time - s->lastTime) >= g_slow[3];
    } else {
        slow = dx >= -g_slow[0] && dx < g_slow[0] && dy >= -g_slow[0] && dy < g_slow[0] &&
               (LONG)(time - s->lastTime) >= g_slow[2];
    }
    s->slow = slow;
    int value;
    if (slow) {
        int moved = s->vertical ? s->lastY - y : x - s->lastX;
        int delta = moved / 2;
        // Two pixels make one unit, but any movement counts for at least one: 5 pixels give 2, 1
        // pixel gives 1, -1 gives -1. Up is positive in a vertical spinner.
        if (delta == 0 && moved != 0)
            delta = moved > 0 ? 1 : -1;
        value = clampValue(s, (long long)s->value + delta);
        // The pointer goes to the place of the new value on the travel.
        int place = alongLength(s) / 2 + (valueToPixel(s, value) - valueToPixel(s, s->pressValue));
        // This place is what pixelToValue would turn back into the new value, so leaving slow mode
        // causes no jump beyond rounding. The last position below is the moved one, so that the
        // next distance starts there.
        POINT to = s->vertical ? POINT{x, place} : POINT{place, y};
        x = to.x;
        y = to.y;
        // Moving the pointer produces a mouse move of its own; the flag makes WM_MOUSEMOVE drop
        // it.
        if (Controls_PutPointer(s->window, to))
            s->warping = true;
    } else {
        value = pixelToValue(s, coordinate);
    }
    s->lastX = x;
    s->lastY = y;
    s->lastTime = time;
    if (value != s->lastSent) {
        s->value = value;
        s->lastSent = value;
        notify(s, 5, value);
    }
}

void press(SpinnerState* s, int x, int y)
{
    int part = hitTest(s, x, y);
    if (part < 0)
        return;
    // A spinner that takes no focus remembers who had it and passes it to the buddy, if there is
    // one.
    if (s->noFocus) {
        s->focusBefore = GetFocus();
        if (s->buddy)
            SetFocus(s->buddy);
    } else {
        SetFocus(s->window);
    }
    s->part = part;
    s->pressValue = s->value;
    s->pressCoordinate = s->vertical ? y : x;
    s->lastX = x;
    s->lastY = y;
    s->lastTime = GetMessageTime();
    s->lastSent = s->value;
    SetCapture(s->window);
    notify(s, 9, 0);
    // The strip reports by movement, so it needs neither a first step nor the timer.
    if (part == 5) {
        redraw(s);
        return;
    }
    setPressed(s, part, true);
    // The first step comes at once, and the timer repeats it every 250 ms while the pointer stays
    // on the button.
    notify(s, part, 0);
    SetTimer(s->window, kSpinTimer, 250, nullptr);
    s->timer = true;
}

void onKey(SpinnerState* s, WPARAM key, bool down)
{
    // During a mouse press the keyboard is shut out except for Escape, which puts back the value
    // from the press, reports it with code 5 and ends the press.
    if (s->part >= 0) {
        if (down && key == VK_ESCAPE) {
            s->value = clampValue(s, s->pressValue);
            notify(s, 5, s->value);
            endPress(s, false);
        }
        return;
    }
    int code = -1;
    switch (key) {
    case VK_PRIOR: code = 2; break;
    case VK_NEXT: code = 3; break;
    case VK_HOME: code = 6; break;
    case VK_END: code = 7; break;
    case VK_LEFT:
    case VK_UP: code = 0; break;
    case VK_RIGHT:
    case VK_DOWN: code = 1; break;
    }
    if (code >= 0) {
        // Key down opens a sequence and steps, key up closes it, so a held key repeats the opening
        // code with each step. The value is left to the owner.
        if (down) {
            notify(s, 9, 0);
            notify(s, code, 0);
        } else {
            notify(s, 8, 0);
        }
        return;
    }
    if (down && key >= '0' && key <= '9') {
        // Digits jump to tenths of the range: in -50 to 50, the key 3 gives -50 + 30 = -20.
        s->value = clampValue(s, s->minimum + ((long long)s->maximum - s->minimum) * int(key - '0') / 10);
        notify(s, 4, s->value);
    }
}

bool buddyKey(WPARAM key)
{
    if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN)
        return true;
    // Home and End are taken only with Ctrl; plain ones, like Left and Right, stay with the edit
    // box for its text cursor.
    return (key == VK_HOME || key == VK_END) && GetKeyState(VK_CONTROL) < 0;
}

LRESULT CALLBACK buddyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* s = static_cast<SpinnerState*>(GetPropA(w, kPropState));
    auto old = reinterpret_cast<WNDPROC>(GetPropA(w, kPropProc));
    if (!old)
        return DefWindowProcA(w, msg, wp, lp);
    if (s) {
        switch (msg) {
        case WM_SETFOCUS:
            // The buddy's whole time in focus is framed as one sequence, from code 9 to code 8.
            notify(s, 9, 0);
            break;
        case WM_KILLFOCUS:
            notify(s, 8, 0);
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (buddyKey(wp)) {
                onKey(s, wp, msg == WM_KEYDOWN);
                return 0;
            }
            break;
        case WM_CHAR:
            if (buddyKey(wp))
                return 0;
            break;
        case WM_NCDESTROY:
            // The buddy is going first: its procedure is put back and the handle cleared, so that
            // detachBuddy later does not touch a dead window.
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            RemovePropA(w, kPropState);
            RemovePropA(w, kPropProc);
            s->buddy = nullptr;
            return CallWindowProcA(old, w, msg, wp, lp);
        }
    }
    return CallWindowProcA(old, w, msg, wp, lp);
}

void detachBuddy(SpinnerState* s)
{
    if (!s->buddy)
        return;
    auto old = reinterpret_cast<WNDPROC>(GetPropA(s->buddy, kPropProc));
    // The procedure is restored before the properties go, since buddyProc without them would fall
    // back to DefWindowProcA.
    if (old)
        SetWindowLongPtrA(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(s->buddy, kPropState);
    RemovePropA(s->buddy, kPropProc);
    s->buddy = nullptr;
}

LRESULT setBuddy(SpinnerState* s, HWND buddy, int limit)
{
    // The old buddy is released first, so a null handle is the way to detach.
    detachBuddy(s);
    if (!buddy || !IsWindow(buddy))
        return 0;
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC));
    if (!old || !SetPropA(buddy, kPropState, s) || !SetPropA(buddy, kPropProc, reinterpret_cast<HANDLE>(old)))
        return 0;
    // The properties are already in place here, because buddyProc may be called as soon as the
    // procedure is swapped.
    if (!SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buddyProc))) {
        RemovePropA(buddy, kPropState);
        RemovePropA(buddy, kPropProc);
        return 0;
    }
    s->buddy = buddy;
    s->buddyProc = old;
    SendMessageA(buddy, EM_LIMITTEXT, WPARAM(limit), 0);
    RECT r;
    GetWindowRect(buddy, &r);
    HWND parent = GetParent(s->window);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // Docks the spinner on the buddy's right edge, 13 pixels wide and equally high, in the
    // parent's coordinates.
    SetWindowPos(s->window, nullptr, r.right, r.top, 13, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
    return reinterpret_cast<LRESULT>(buddy);
}

LRESULT controlMessage(SpinnerState* s, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case SPN_GETPOS: return s->value;
    case SPN_GETMIN: return s->minimum;
    case SPN_GETMAX: return s->maximum;
    case SPN_SETRANGE:
    case SPN_SETMIN:
    case SPN_SETMAX:
    case SPN_SETTRAVEL:
        if (msg == SPN_SETRANGE) {
            // Both ends come packed as signed 16-bit halves, so this message reaches from -32768
            // to 32767; SPN_SETMIN and SPN_SETMAX take a full int.
            s->minimum = (short)LOWORD(lp);
            s->maximum = (short)HIWORD(lp);
        } else if (msg == SPN_SETMIN) {
            s->minimum = int(lp);
        } else if (msg == SPN_SETMAX) {
            s->maximum = int(lp);
        } else {
            s->travel = int(lp);
        }
        taperConstants(s);
        s->value = clampValue(s, s->value);
        return 0;
    case SPN_SETPOS:
        // The return value is the clamped one, which may differ from the request. Nothing is
        // redrawn, as the value is not visible in the control.
        s->value = clampValue(s, int(lp));
        return s->value;
    case SPN_GETTRAVEL: return s->travel;
    case SPN_GETOWNER: return reinterpret_cast<LRESULT>(s->owner);
    case SPN_SETOWNER:
        s->owner = reinterpret_cast<HWND>(wp);
        return wp;
    case SPN_SETSTYLE: {
        LONG style = GetWindowLongA(s->window, GWL_STYLE);
        style = (style & ~0xFFFF) | LONG(wp & 0xFFFF);
        SetWindowLongA(s->window, GWL_STYLE, style);
        deriveStyle(s, DWORD(style));
        layout(s);
        if (LOWORD(lp))
            InvalidateRect(s->window, nullptr, TRUE);
        return 0;
    }
    case SPN_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    case SPN_SETBUDDY: return setBuddy(s, reinterpret_cast<HWND>(wp), LOWORD(lp));
    }
    return 0;
}

LRESULT CALLBACK spinnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    SpinnerState* s = stateOf(w);
    if (msg == WM_CREATE) {
        readSlow();
        s = static_cast<SpinnerState*>(LocalAlloc(LPTR, sizeof(SpinnerState)));
        if (!s)
            return -1;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        s->window = w;
        s->part = -1;
        s->minimum = 0;
        s->maximum = 100;
        s->value = 50;
        s->travel = GetSystemMetrics(SM_CYSCREEN) / 4;
        deriveStyle(s, cs->style);
        taperConstants(s);
        // Stored before the SetWindowPos below, which sends WM_SIZE back into this procedure.
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
        layout(s);
        if ((cs->style & SPNS_ADJUST) && cs->hwndParent) {
            // One pixel up and two taller, to line up with an edit box.
            bool wider = s->vertical && !(cs->cx & 1);
            // A vertical spinner of even width also grows by one pixel, for example from 12 to 13.
            SetWindowPos(w, nullptr, cs->x, cs->y - 1, cs->cx + (wider ? 1 : 0), cs->cy + 2,
                         SWP_NOACTIVATE | SWP_NOZORDER);
        }
        return 0;
    }
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    if (msg >= 0x600 && msg <= 0x60D)
        return controlMessage(s, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        if (s->timer)
            KillTimer(w, kSpinTimer);
        // Must come before the state is freed, because the buddy's property points to it.
        detachBuddy(s);
        SetWindowLongPtrA(w, 0, 0);
        LocalFree(s);
        return 0;
    case WM_SIZE:
        layout(s);
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        placeCaret(s, true);
        return 0;
    case WM_KILLFOCUS:
        if (s->focused && !s->noFocus && !s->noThumb)
            DestroyCaret();
        s->focused = false;
        return 0;
    case WM_ENABLE:
        redraw(s);
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool) { paint(s, dc); });
    case WM_ERASEBKGND:
        return 0;
    case WM_CANCELMODE:
        endPress(s, true);
        return 0;
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        if (!s->noThumb && PtInRect(&s->thumb, p)) {
            SetCursor(s->thumbCursor);
            return 1;
        }
        break;
    }
    case WM_GETDLGCODE:
        // While the mouse is captured all keys are claimed, so that Escape cancels the press
        // instead of closing the dialog.
        return (s->noFocus || GetCapture() == w) ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_KEYDOWN:
    case WM_KEYUP:
        onKey(s, wp, msg == WM_KEYDOWN);
        return 0;
    case WM_TIMER:
        // The timer keeps running when the pointer leaves the button but sends nothing, so the
        // repeat resumes when it returns.
        if (wp == kSpinTimer && s->part >= 0 && s->part != 5) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            int under = hitTest(s, p.x, p.y);
            setPressed(s, under, false);
            if (under == s->part)
                notify(s, s->part, 0);
        }
        return 0;
    case WM_MOUSEMOVE: {
        if (s->warping) {
            s->warping = false;
            return 0;
        }
        // The casts keep the sign: under capture the pointer can be left of or above the client
        // area.
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        if (s->part == 5) {
            s->forcedSlow = (wp & (MK_CONTROL | MK_RBUTTON)) != 0;
            stripMove(s, x, y, GetMessageTime());
        } else if (s->part >= 0) {
            setPressed(s, hitTest(s, x, y), false);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        // A double click on the strip resets the value: -50 to 50 goes to 0, -60 to 0 goes to -60,
        // 20 to 80 goes to its middle, 50. On a button it counts as another press, so fast
        // clicking loses no step.
        if (hitTest(s, x, y) == 5) {
            int v;
            if (s->minimum < 0 && s->maximum > 0)
                v = 0;
            else if (s->maximum == 0 && s->minimum < 0)
                v = s->minimum;
            else
                v = s->minimum + (s->maximum - s->minimum) / 2;
            s->value = clampValue(s, v);
            notify(s, 4, s->value);
            return 0;
        }
        press(s, x, y);
        return 0;
    }
    case WM_LBUTTONDOWN:
        press(s, (short)LOWORD(lp), (short)HIWORD(lp));
        return 0;
    case WM_LBUTTONUP:
        endPress(s, true);
        return 0;
    case WM_RBUTTONUP:
        // Handled here so that DefWindowProcA opens no context menu; the right button serves the
        // slow drag.
        return 1;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

const ControlClassEntry kEntry(kSpinnerClass, Spinner_Register, Spinner_Unregister);

}  // namespace

int Spinner_DefScrollProc(UINT message, int code, HWND spinner, int lineStep, int pageStep, int position)
{
    int lo = int(SendMessageA(spinner, SPN_GETMIN, 0, 0));
    int hi = int(SendMessageA(spinner, SPN_GETMAX, 0, 0));
    long long v = int(SendMessageA(spinner, SPN_GETPOS, 0, 0));
    if (pageStep == 0) {
        // A tenth of the range, rounded, and at least 1: a range of 100 gives 10, a range of 4
        // gives 1.
        pageStep = int(((long long)hi - lo + 5) / 10);
        if (pageStep < 1)
            pageStep = 1;
    }
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    long long page = (long long)pageStep * (ctrl ? 10 : 1);
    bool h = message == WM_HSCROLL;
    switch (code) {
    // The sign depends on the direction: code 0 lowers a horizontal value (left) but raises a
    // vertical one (up).
    case 0: v += h ? -lineStep : lineStep; break;
    case 1: v += h ? lineStep : -lineStep; break;
    case 2: v += h ? -page : page; break;
    case 3: v += h ? page : -page; break;
    // For a vertical range that spans zero, Home stops at 0; with Ctrl it goes to the maximum.
    case 6: v = h ? lo : ((lo < 0 && hi > 0 && !ctrl) ? 0 : hi); break;
    case 7: v = h ? hi : lo; break;
    case 8:
    case 9: v = position; break;
    // Codes 4 and 5 change nothing here, because the spinner stored the value before it sent them.
    default: break;
    }
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi < lo ? lo : hi;
    return int(SendMessageA(spinner, SPN_SETPOS, 0, LPARAM(v)));
}

BOOL Spinner_Register(HINSTANCE module, const char* className)
{
    g_module = module;
    // The system colours are read at registration and built into the arrow bitmap. If the load
    // fails, drawButton draws its own arrows.
    const COLORREF colours[6] = {GetSysColor(COLOR_BTNTEXT),      GetSysColor(COLOR_BTNFACE),
                                 GetSysColor(COLOR_BTNSHADOW),    GetSysColor(COLOR_BTNHIGHLIGHT),
                                 GetSysColor(COLOR_WINDOW),       GetSysColor(COLOR_WINDOWFRAME)};
    g_arrows = Controls_LoadBitmapRemapped(module, MAKEINTRESOURCEA(100), colours);
    return Controls_RegisterClass(module, className, spinnerProc, 1, COLOR_BTNFACE);
}

void Spinner_Unregister(HINSTANCE module, const char* className)
{
    if (g_arrows)
        DeleteObject(g_arrows);
    g_arrows = nullptr;
    UnregisterClassA(className, module);
}

}  // namespace corv
