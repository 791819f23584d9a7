// slider.cpp - the engine the trackbar and the fader share: the control
// messages, the value <-> pixel maps, the press, drag with slow mode and
// release, the repeat timer, keys and the focus caret.
#include "slider.h"

#include <cstdlib>
#include <new>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// The state pointer lives in the window's extra bytes. It is null until WM_CREATE has stored it
// and again after WM_DESTROY.
SliderState* stateOf(HWND w) { return reinterpret_cast<SliderState*>(GetWindowLongPtrA(w, 0)); }

long long clampLL(long long v, long long lo, long long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A maximum below the minimum counts as equal to it, so a range of 10 to 0 turns every value into
// 10. The argument is 64 bits wide so that callers can add to a position without overflow.
int clampPos(const SliderState* s, long long v)
{
    return int(clampLL(v, s->minimum, s->maximum < s->minimum ? s->minimum : s->maximum));
}

HWND notifyTarget(const SliderState* s)
{
    HWND parent = GetParent(s->window);
    return parent ? parent : s->window;
}

// Sends the notification as a scroll message and returns after the target has handled it, so the
// target may have changed the position meanwhile. The position travels in 16 bits: -5 arrives as
// 0xFFFB.
void notify(SliderState* s, int code, int position = 0)
{
    SendMessageA(notifyTarget(s), s->vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(s->window));
}

// UpdateWindow paints before returning, so the thumb keeps up with the pointer during a drag.
void redraw(SliderState* s)
{
    InvalidateRect(s->window, nullptr, FALSE);
    UpdateWindow(s->window);
}

void placeCaret(SliderState* s)
{
    // The caret is shared by all windows of the thread's message queue; without the focus this
    // would move another window's caret.
    if (!s->focused)
        return;
    int inset = (!s->kind->fader && (s->style & TRKS_SHADEDTHUMB)) ? 1 : 2;
    SetCaretPos(s->thumb.left + inset, s->thumb.top + inset);
}

void createCaret(SliderState* s)
{
    int inset = (!s->kind->fader && (s->style & TRKS_SHADEDTHUMB)) ? 1 : 2;
    int w = s->thumb.right - s->thumb.left - 2 * inset, h = s->thumb.bottom - s->thumb.top - 2 * inset;
    if (w <= 0 || h <= 0 || s->tooSmall)
        return;
    // A bitmap handle of 1 asks for a gray caret. It covers the thumb less the inset on each side,
    // and a new caret stays hidden until ShowCaret.
    CreateCaret(s->window, reinterpret_cast<HBITMAP>(1), w, h);
    placeCaret(s);
    ShowCaret(s->window);
}

// Moves the thumb to a value; with draw, repaints at once when its pixel
// changes.
void setPosition(SliderState* s, int value, bool draw)
{
    value = clampPos(s, value);
    RECT before = s->thumb;
    // The value is kept even when the thumb stays on its pixel. With 100 usable pixels for 0 to
    // 1000, both 500 and 505 lie at pixel 50, and going from one to the other paints nothing.
    s->position = value;
    Slider_PlaceThumb(s);
    if (draw && !EqualRect(&before, &s->thumb))
        redraw(s);
}

int along(const SliderState* s, int x, int y) { return s->vertical ? y : x; }

// The square is half open: a size of 4 accepts distances from -4 to 3.
bool slowInside(int dx, int dy, int size) { return dx >= -size && dx < size && dy >= -size && dy < size; }

// Handles one pointer move of a thumb drag. In normal mode the pointer's place gives the value
// directly; in slow mode the distance moved since the last event changes the value by about half
// as many units.
void thumbMove(SliderState* s, int x, int y, DWORD keys, DWORD time)
{
    const int* m = s->kind->slowMetrics();  // begin size, release size, begin time, release time
    int size = s->slow ? m[1] : m[0];
    int wait = s->slow ? m[3] : m[2];
    int dx = x - s->lastX, dy = y - s->lastY;
    s->forcedSlow = (keys & (MK_CONTROL | MK_RBUTTON)) != 0 || GetKeyState(VK_CONTROL) < 0;
    // Slow mode starts when a move stays near the last point after a long enough pause; once it is
    // on, the release size and time decide whether it lasts. Control or the right button forces it
    // even where noSlow is set. The unsigned time difference stays right when the tick count
    // wraps.
    bool slow = s->forcedSlow || (!s->noSlow && slowInside(dx, dy, size) && (LONG)(time - s->lastTime) > wait);
    POINT p{x, y};
    // Off the thumb, slow mode lasts only while it is forced.
    if (!PtInRect(&s->thumb, p))
        slow = s->forcedSlow;
    s->slow = slow;
    int value;
    if (slow) {
        // Upward movement counts as positive on a vertical control, whose values grow towards the
        // top.
        int moved = s->vertical ? (s->lastY - y) : (x - s->lastX);
        // Halves the distance, rounding away from zero so that a single pixel still counts: 1 and
        // 2 pixels give 1, 3 and 4 give 2, -1 gives -1.
        int delta = moved > 0 ? (moved + 1) / 2 : (moved - 1) / 2;
        if (moved == 0)
            delta = 0;
        value = clampPos(s, (long long)s->position + delta);
        s->position = value;
        Slider_PlaceThumb(s);
        // The pointer goes back onto the thumb.
        int cx = (s->thumb.left + s->thumb.right) / 2, cy = (s->thumb.top + s->thumb.bottom) / 2;
        // The grab offset is the thumb's centre less the pressed point, so subtracting it from the
        // new centre finds the same spot on the thumb. Across the axis the pointer is merely kept
        // within the thumb.
        POINT to = s->vertical ? POINT{x, cy - s->grabY} : POINT{cx - s->grabX, y};
        if (s->vertical)
            to.x = to.x < s->thumb.left ? s->thumb.left : (to.x >= s->thumb.right ? s->thumb.right - 1 : to.x);
        else
            to.y = to.y < s->thumb.top ? s->thumb.top : (to.y >= s->thumb.bottom ? s->thumb.bottom - 1 : to.y);
        x = to.x;
        y = to.y;
        // Moving the pointer causes a mouse move of its own; the flag makes the window procedure
        // drop that one instead of treating it as a drag.
        if (Controls_PutPointer(s->window, to))
            s->warping = true;
    } else {
        // Adding the grab offset maps the thumb's centre rather than the pointer, so the thumb
        // does not jump when it was pressed off centre.
        value = Slider_PixelToValue(s, along(s, x + s->grabX, y + s->grabY));
    }
    s->lastX = x;
    s->lastY = y;
    s->lastTime = time;
    // Reports each value once. The position is stored before the notification, so a parent that
    // asks for TRK_GETPOS while handling it gets the new value.
    if (value != s->lastReported) {
        setPosition(s, value, true);
        s->lastReported = value;
        notify(s, 5, value);
    }
}

void updateArrowLook(SliderState* s, int partUnderMouse)
{
    // An arrow looks pressed while it holds the capture and the pointer is over it; sliding off
    // releases the look but not the capture.
    bool p0 = s->captured == 0 && partUnderMouse == 0, p1 = s->captured == 1 && partUnderMouse == 1;
    if (p0 != s->pressed[0] || p1 != s->pressed[1]) {
        s->pressed[0] = p0;
        s->pressed[1] = p1;
        redraw(s);
    }
}

void press(SliderState* s, int x, int y)
{
    // SetFocus delivers WM_SETFOCUS before it returns, so the focused flag and the caret are up to
    // date when the caret is hidden below.
    SetFocus(s->window);
    if (s->inactive || s->tooSmall)
        return;
    int part = s->kind->hitTest(s, x, y);
    if (part == kPartNone)
        return;
    // Kept for Escape, which returns to this position.
    s->dragStartPos = s->position;
    if (part == kPartThumb) {
        s->grabX = (s->thumb.left + s->thumb.right) / 2 - x;
        s->grabY = (s->thumb.top + s->thumb.bottom) / 2 - y;
        s->lastX = x;
        s->lastY = y;
        s->lastTime = GetMessageTime();
    }
    // Hiding is counted by the system, so release must match this with one ShowCaret.
    if (s->focused)
        HideCaret(s->window);
    SetCapture(s->window);
    s->captured = part;
    s->lastReported = -1;
    notify(s, 9);
    updateArrowLook(s, part);
    // Outside the thumb the part number doubles as the scroll code. The first step is sent at once
    // and the timer repeats it every 250 ms.
    if (part != kPartThumb) {
        SetTimer(s->window, kSliderTimer, 250, nullptr);
        s->timer = true;
        notify(s, part);
    } else {
        // The press reports the thumb's own value: the pixel under the
        // pointer may map to a neighbouring value, and a press alone moves
        // nothing.
        s->lastReported = s->position;
        notify(s, 5, s->position);
    }
}

// Ends a press from whichever side it ends: button up, WM_CANCELMODE, lost capture or Escape.
// Without a press it does nothing.
void release(SliderState* s)
{
    if (s->captured == kPartNone)
        return;
    int part = s->captured;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window; with the
    // part still set, that handler would run the release a second time.
    s->captured = kPartNone;
    if (GetCapture() == s->window)
        ReleaseCapture();
    s->slow = false;
    s->forcedSlow = false;
    if (part == kPartThumb)
        notify(s, 4, s->lastReported);
    if (s->timer) {
        KillTimer(s->window, kSliderTimer);
        s->timer = false;
    }
    // Every press ends with code 8; for the thumb, code 4 with the value comes before it.
    notify(s, 8);
    s->pressed[0] = s->pressed[1] = false;
    if (s->focused)
        ShowCaret(s->window);
    Slider_PlaceThumb(s);
    redraw(s);
}

void doubleClickThumb(SliderState* s)
{
    // Goes to zero when the minimum is negative and zero is in range, else to the middle: -20 to
    // 10 gives 0, and 20 to 80 gives 50.
    int v = (s->minimum < 0 && 0 <= s->maximum) ? 0 : s->minimum + (s->maximum - s->minimum) / 2;
    setPosition(s, v, true);
    notify(s, 4, s->position);
}

void paint(SliderState* s, HDC target)
{
    int w = s->client.right, h = s->client.bottom;
    // Draws into a memory bitmap and copies it in one step to avoid flicker. With an empty client
    // area or when either object cannot be made, it draws directly to the target.
    HDC mem = w > 0 && h > 0 ? CreateCompatibleDC(target) : nullptr;
    HBITMAP bmp = mem ? CreateCompatibleBitmap(target, w, h) : nullptr;
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        s->kind->paint(s, mem);
        BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before it can be deleted.
        SelectObject(mem, old);
    } else {
        s->kind->paint(s, target);
    }
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
    placeCaret(s);
}

LRESULT controlMessage(SliderState* s, UINT msg, WPARAM wp, LPARAM lp)
{
    bool draw = wp != 0;
    switch (msg) {
    case TRK_GETPOS:
        return s->position;
    case TRK_GETMIN:
        return s->minimum;
    case TRK_GETMAX:
        return s->maximum;
    case TRK_SETRANGE:
    case TRK_SETMIN:
    case TRK_SETMAX:
        if (msg == TRK_SETRANGE) {
            // The range message packs both limits as signed 16-bit halves; wider limits need
            // TRK_SETMIN and TRK_SETMAX, which take a full int.
            s->minimum = (short)LOWORD(lp);
            s->maximum = (short)HIWORD(lp);
        } else if (msg == TRK_SETMIN) {
            s->minimum = (int)lp;
        } else {
            s->maximum = (int)lp;
        }
        // The taper's scale must be renewed first, because setPosition places the thumb with it.
        // That call also brings the old position into the new range.
        Slider_RangeChanged(s);
        setPosition(s, s->position, false);
        if (draw)
            redraw(s);
        return 0;
    case TRK_SETPOS:
        setPosition(s, (int)lp, draw);
        // Returns the position after limiting, which may differ from the one asked for;
        // Slider_ScrollPos passes it on.
        return s->position;
    case TRK_GETTRACK:
        if (s->kind->fader)
            return 0;
        return MAKELONG(s->vertical ? s->channel.bottom - s->channel.top : s->channel.right - s->channel.left,
                        s->channel.left);
    }
    return 0;
}

}  // namespace

void Slider_Init(SliderState* s, const SliderKind* kind, DWORD style, int width, int height)
{
    *s = SliderState{};
    s->kind = kind;
    s->style = style & 0xFFFF;
    s->vertical = (style & 1) != 0;
    s->minimum = 0;
    s->maximum = 100;
    s->position = 50;
    s->captured = kPartNone;
    s->lastReported = -1;
    s->client = RECT{0, 0, width, height};
    Slider_RangeChanged(s);
    kind->layout(s);
}

// Derives the scale that maps the tapered limits back onto the plain range. With a range of 0 to
// 100 whose tapered ends are 10 and 50, the divisor is 40 and the offset 100 - 50 * 100 / 40 =
// -25; so 10 maps to 0 and 50 to 100. A difference of zero or less becomes 1, to keep the
// divisions valid.
void Slider_RangeChanged(SliderState* s)
{
    s->taperDivisor = 1;
    s->taperOffset = 0;
    if (s->style & TRKS_TAPER) {
        long long tmax = s->kind->taper(s, s->maximum, false), tmin = s->kind->taper(s, s->minimum, false);
        long long div = tmax - tmin;
        s->taperDivisor = div > 0 ? int(div) : 1;
        s->taperOffset = int(s->maximum - tmax * ((long long)s->maximum - s->minimum) / s->taperDivisor);
    }
    // With at least one pixel per unit, every value can be reached by normal dragging, so a pause
    // does not start slow mode.
    s->noSlow = s->usable >= (long long)s->maximum - s->minimum;
}

// Gives the thumb's centre along the axis, counted from the bottom on a vertical control. For a
// channel starting at 10, an inset of 5, 200 usable pixels and a range of 0 to 100, value 25 lies
// at 10 + 5 + 50 = 65. An empty range puts it at the minimum's end.
int Slider_ValueToPixel(const SliderState* s, int value)
{
    long long v = value;
    long long span = (long long)s->maximum - s->minimum;
    if (s->style & TRKS_TAPER)
        v = s->kind->taper(s, value, false) * span / s->taperDivisor + s->taperOffset;
    long long d = span != 0 ? (v - s->minimum) * s->usable / span : 0;
    if (s->vertical)
        return int(s->channel.bottom - s->insetAlong - d);
    return int(s->channel.left + s->insetAlong + d);
}

// Pixels beyond either end give that end's limit. The division truncates, so this does not exactly
// undo Slider_ValueToPixel: with 100 usable pixels for 0 to 1000, value 505 goes to pixel 50 and
// comes back as 500.
int Slider_PixelToValue(const SliderState* s, int pixel)
{
    if (s->usable < 2)
        return s->minimum;
    long long a;
    if (s->vertical) {
        if (pixel < s->channel.top + s->insetAlong)
            return s->maximum;
        if (pixel > s->channel.bottom - s->insetAlong)
            return s->minimum;
        a = (s->channel.bottom - s->insetAlong) - pixel;
    } else {
        if (pixel < s->channel.left + s->insetAlong)
            return s->minimum;
        if (pixel > s->channel.right - s->insetAlong)
            return s->maximum;
        a = pixel - (s->channel.left + s->insetAlong);
    }
    long long span = (long long)s->maximum - s->minimum;
    long long value = s->minimum + a * span / s->usable;
    if ((s->style & TRKS_TAPER) && span != 0) {
        // Undoes the scaling before the inverse taper: with divisor 40, offset -25 and a span of
        // 100, value 0 becomes 25 * 40 / 100 = 10.
        long long u = (value - s->taperOffset) * s->taperDivisor / span;
        value = s->kind->taper(s, int(u), true);
    }
    return clampPos(s, value);
}

void Slider_PlaceThumb(SliderState* s)
{
    if (s->tooSmall) {
        SetRectEmpty(&s->thumb);
        return;
    }
    int p = Slider_ValueToPixel(s, s->position);
    // Adding the full length to the start keeps odd lengths whole: length 11 at pixel 50 covers 45
    // up to, but not including, 56.
    int half = s->thumbLength / 2;
    if (s->vertical)
        s->thumb = RECT{s->client.left, p - half, s->client.right, p - half + s->thumbLength};
    else
        s->thumb = RECT{p - half, s->client.top, p - half + s->thumbLength, s->client.bottom};
}

// Turns a scroll notification into a new position for the control and returns the position it
// took. It works through the control's messages alone, so it needs no access to the state.
int Slider_ScrollPos(UINT message, int code, HWND control, int lineStep, int pageStep, bool fader)
{
    int lo = (int)SendMessageA(control, TRK_GETMIN, 0, 0);
    int hi = (int)SendMessageA(control, TRK_GETMAX, 0, 0);
    long long pos = (int)SendMessageA(control, TRK_GETPOS, 0, 0);
    if (pageStep == 0) {
        // The default page is a tenth of the range, rounded: 0 to 100 gives 10, 0 to 16 gives 2,
        // and 0 to 3 is raised to 1.
        pageStep = int(((long long)hi - lo + 5) / 10);
        if (pageStep < 1)
            pageStep = 1;
    }
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    long long page = (long long)pageStep * (ctrl ? 10 : 1);
    // Codes not listed, such as the thumb's 4 and 5, leave the position as the control already has
    // it.
    if (!fader || message == WM_HSCROLL) {
        switch (code) {
        case 0: pos -= lineStep; break;
        case 1: pos += lineStep; break;
        case 2: pos -= page; break;
        case 3: pos += page; break;
        case 6: pos = lo; break;
        case 7: pos = hi; break;
        default: break;
        }
    } else {
        // A vertical fader runs the other way, since its top is the maximum. Code 6 stops at zero
        // when the range spans it: for -60 to 12 it gives 0, and 12 with Control held.
        switch (code) {
        case 0: pos += lineStep; break;
        case 1: pos -= lineStep; break;
        case 2: pos += page; break;
        case 3: pos -= page; break;
        case 7: pos = lo; break;
        case 6: pos = (lo < 0 && 0 < hi && !ctrl) ? 0 : hi; break;
        default: break;
        }
    }
    pos = clampLL(pos, lo, hi < lo ? lo : hi);
    return (int)SendMessageA(control, TRK_SETPOS, 1, (LPARAM)pos);
}

// Asks the parent for its dialog background, so that the control blends in; without a parent or an
// answer it takes the system's button face brush, which must not be deleted.
HBRUSH Slider_Background(HWND w, HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(w);
    HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)w))
                      : nullptr;
    return b ? b : GetSysColorBrush(COLOR_BTNFACE);
}

// LineTo leaves out the end point, so callers pass the coordinate one past the last pixel.
void Slider_Line(HDC dc, int x0, int y0, int x1, int y1, int colorIndex)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(colorIndex));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

// A factor of 1 gives a and 0 gives b; 200 and 100 at 0.5 give 150. Factors outside 0 to 1 are
// limited for each colour part.
COLORREF Slider_Mix(COLORREF a, COLORREF b, double f)
{
    auto c = [&](int x, int y) {
        double v = f * (x - y) + y;
        return v < 0 ? 0 : (v > 255 ? 255 : int(v));
    };
    return RGB(c(GetRValue(a), GetRValue(b)), c(GetGValue(a), GetGValue(b)), c(GetBValue(a), GetBValue(b)));
}

BOOL Slider_RegisterClass(HINSTANCE module, const char* className, WNDPROC proc)
{
    return Controls_RegisterClass(module, className, proc, 1, COLOR_BTNFACE);
}

bool Slider_TrueColour(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 8; }

void Slider_Fill(HDC dc, const RECT& r, COLORREF c)
{
    // An opaque text output without text fills the rectangle with no brush to create; the DC keeps
    // the changed background colour.
    SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void Slider_PaintChannel(SliderState* s, HDC dc, bool byRows)
{
    RECT c = s->channel;
    DWORD look = s->style & 0x300;
    if (look == TRKS_THINCHANNEL) {
        if (s->vertical) {
            // The groove is four pixels across: shadow at mid - 1, two frame-coloured pixels, and
            // highlight at mid + 2.
            int mid = (c.left + c.right) / 2 - 1;
            Slider_Line(dc, mid - 1, c.top, mid - 1, c.bottom, COLOR_BTNSHADOW);
            RECT l{mid, c.top, mid + 2, c.bottom};
            Slider_Fill(dc, l, GetSysColor(COLOR_WINDOWFRAME));
            Slider_Line(dc, mid + 2, c.top, mid + 2, c.bottom, COLOR_BTNHIGHLIGHT);
        } else {
            int mid = (c.top + c.bottom) / 2 - 1;
            Slider_Line(dc, c.left, mid - 1, c.right, mid - 1, COLOR_BTNSHADOW);
            RECT l{c.left, mid, c.right, mid + 2};
            Slider_Fill(dc, l, GetSysColor(COLOR_WINDOWFRAME));
            Slider_Line(dc, c.left, mid + 2, c.right, mid + 2, COLOR_BTNHIGHLIGHT);
        }
        return;
    }
    if (look == TRKS_SHADEDCHANNEL && Slider_TrueColour(dc)) {
        COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
        COLORREF start = Slider_Mix(face, shadow, 0.5);
        int n = byRows ? c.bottom - c.top : c.right - c.left;
        for (int i = 0; i < n; ++i) {
            // The first strip has the half-shadowed colour and the last the plain face colour. A
            // single strip takes 1.0, which avoids dividing by zero.
            double f = n > 1 ? double(i) / (n - 1) : 1.0;
            COLORREF col = Slider_Mix(face, start, f);
            RECT r = byRows ? RECT{c.left, c.top + i, c.right, c.top + i + 1}
                                 : RECT{c.left + i, c.top, c.left + i + 1, c.bottom};
            Slider_Fill(dc, r, col);
        }
    } else {
        RECT inner{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
        Slider_Fill(dc, inner, GetSysColor(COLOR_SCROLLBAR));
    }
    // The frame and the bevel come after the fill, because the gradient strips also cover the edge
    // pixels.
    FrameRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
    Slider_Line(dc, c.left + 1, c.top + 1, c.right - 1, c.top + 1, COLOR_BTNSHADOW);
    Slider_Line(dc, c.left + 1, c.top + 1, c.left + 1, c.bottom - 1, COLOR_BTNSHADOW);
    Slider_Line(dc, c.left + 1, c.bottom - 2, c.right - 1, c.bottom - 2, COLOR_BTNHIGHLIGHT);
    Slider_Line(dc, c.right - 2, c.top + 1, c.right - 2, c.bottom - 1, COLOR_BTNHIGHLIGHT);
}

LRESULT Slider_WndProc(const SliderKind* kind, HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    SliderState* s = stateOf(w);
    if (msg == WM_CREATE) {
        s = new (std::nothrow) SliderState{};
        // Returning -1 from WM_CREATE makes the window's creation fail.
        if (!s)
            return -1;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        Slider_Init(s, kind, cs->style, cs->cx, cs->cy);
        s->window = w;
        s->inactive = (cs->style & WS_DISABLED) != 0;
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
        return 0;
    }
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    if (msg >= 0x600 && msg <= 0x607)
        return controlMessage(s, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        if (s->timer)
            KillTimer(w, kSliderTimer);
        // Cleared before the delete, so messages that still follow, such as WM_NCDESTROY, go to
        // the default procedure rather than to freed memory.
        SetWindowLongPtrA(w, 0, 0);
        delete s;
        return 0;
    case WM_SIZE:
        GetClientRect(w, &s->client);
        // The layout runs first, as the range data and the thumb are then computed from the new
        // geometry.
        kind->layout(s);
        Slider_RangeChanged(s);
        Slider_PlaceThumb(s);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        s->inactive = !wp;
        redraw(s);
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased here, since paint copies the whole client area at once.
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool) { paint(s, dc); });
    case WM_SETFOCUS:
        s->focused = true;
        createCaret(s);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        DestroyCaret();
        return 0;
    case WM_GETDLGCODE:
        // During a press all keys are claimed, so that Escape reaches the control and does not
        // close the dialog.
        return s->captured != kPartNone ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_LBUTTONDBLCLK:
        if (!s->inactive && !s->tooSmall && kind->hitTest(s, (short)LOWORD(lp), (short)HIWORD(lp)) == kPartThumb) {
            SetFocus(w);
            doubleClickThumb(s);
            return 0;
        }
        // Off the thumb a double click counts as another press, so fast clicking on an arrow loses
        // no step.
        press(s, (short)LOWORD(lp), (short)HIWORD(lp));
        return 0;
    case WM_LBUTTONDOWN:
        press(s, (short)LOWORD(lp), (short)HIWORD(lp));
        return 0;
    case WM_MOUSEMOVE: {
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        if (s->warping) {
            s->warping = false;
            return 0;
        }
        if (s->captured == kPartThumb)
            thumbMove(s, x, y, (DWORD)wp, GetMessageTime());
        else if (s->captured != kPartNone)
            updateArrowLook(s, kind->hitTest(s, x, y));
        return 0;
    }
    case WM_TIMER:
        // Repeats the step while the pointer is over the pressed part; moving off pauses it and
        // coming back resumes it.
        if (wp == kSliderTimer && s->captured != kPartNone && s->captured != kPartThumb) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            int part = kind->hitTest(s, p.x, p.y);
            updateArrowLook(s, part);
            if (part == s->captured)
                notify(s, part);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        release(s);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lp) != w && s->captured != kPartNone)
            release(s);
        return 0;
    case WM_RBUTTONDOWN:
        if (s->captured == kPartThumb)
            s->forcedSlow = true;
        return 0;
    case WM_RBUTTONUP:
        return 0;
    case WM_KEYDOWN: {
        if (s->captured != kPartNone) {
            if (wp == VK_ESCAPE) {
                setPosition(s, s->dragStartPos, false);
                release(s);
            }
            return 0;
        }
        int code = kind->keyCode(s, wp);
        // A scroll key just notifies the parent; the position changes when the parent answers, for
        // instance through Slider_ScrollPos.
        if (code >= 0) {
            notify(s, code);
            return 0;
        }
        int digit = -1;
        if (wp >= '0' && wp <= '9')
            digit = int(wp - '0');
        else if (wp >= VK_NUMPAD0 && wp <= VK_NUMPAD9)
            digit = int(wp - VK_NUMPAD0);
        if (digit >= 0) {
            // A digit jumps to that many tenths of the range: 3 gives 30 for 0 to 100, and 0 gives
            // -50 for -50 to 50. The 64-bit product cannot overflow.
            setPosition(s, int(s->minimum + ((long long)s->maximum - s->minimum) * digit / 10), true);
            notify(s, 4, s->position);
        }
        return 0;
    }
    case WM_KEYUP:
        if (s->captured == kPartNone && kind->keyCode(s, wp) >= 0)
            notify(s, 8);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace corv
