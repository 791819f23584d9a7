// spinner.cpp - the kernel's up-down control "YqKrn_Spinner_Class": two
// arrows and an optional grab bar; it reports actions, its owner moves the
// value (Spinner_DefScrollProc).  A buddy edit field hands it its
// navigation keys.
#include <new>
#include <string.h>
#include "controlkit.h"
#include "talunk/spinner.h"

namespace talunk {
namespace controls {
namespace {

// Window properties on the buddy: the first leads from the edit field back to its Spinner, the
// second holds the window procedure it had before.
const char kInstanceProperty[] = "SpinMeRound";
const char kProcProperty[] = "SpinMeLo";

// Allocated in WM_CREATE and freed in WM_DESTROY. client, grab and the flags vertical to noFocus
// are derived by applyStyle; taperOffset, taperSpan and fits by rangeUpdate. Change a source field
// and the matching function has to run again.
struct Spinner {
    DWORD style;
    HWND owner;
    HWND buddy;
    WNDPROC buddyProc;
    bool firstDown, secondDown;
    bool vertical, noGrab, noFocus, bitmaps;
    HCURSOR grabCursor;
    HWND window;
    int minimum, maximum, position;
    int taperOffset, taperSpan;
    // Position at the start of the press: the anchor for the drag, and the value Escape returns
    // to.
    int pressPosition;
    int grabX, grabY;
    int lastX, lastY;
    DWORD lastTime;
    // Set while drag moves the cursor itself, to keep it from being entered again.
    bool guard;
    // True if the track has at least one pixel for each step of the range, so a plain drag can
    // reach every value.
    bool fits;
    bool fineAsked, fine;
    int lastNotified;
    int pressAxis;
    bool timer;
    // The part held down: 0 or 1 for an arrow, 5 for the grab bar, -1 for none.
    int pressed;
    HWND previousFocus;
    RECT client, grab;
    // Length in pixels of a drag through the whole range. It is independent of the control's size,
    // which is far too small for that.
    int track;
    bool focus;
};

// Read once, when the first spinner is created, and shared by all of them.
struct Settings {
    bool read = false;
    int half = 0, fineHalf = 0, time = 0, fineTime = 0;
};
Settings gSettings;

int extentAlong(const Spinner* s)
{
    return s->vertical ? s->client.bottom - s->client.top : s->client.right - s->client.left;
}

HWND owner(const Spinner* s) { return ownerOf(s->window, s->owner); }

void send(Spinner* s, int code, int position)
{
    HWND to = owner(s);
    // The high word carries just 16 bits: -5 arrives as 65531. An owner with a wider range can ask
    // for the full value with YQCM_GETPOS.
    if (to)
        SendMessageA(to, s->vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position & 0xFFFF),
                     (LPARAM)s->window);
}

// Prepares w = taperForward(v) * range / taperSpan + taperOffset, which spreads the tapered values
// linearly over the range, with the maximum landing on itself. valueToPixel uses this form and
// pixelToValue its inverse, so the two must change together.
void computeTaper(Spinner* s)
{
    const LONGLONG span = (LONGLONG)taperForward(s->maximum) - taperForward(s->minimum);
    // An empty range must not divide by zero.
    s->taperSpan = span >= 1 && span <= 0x7FFFFFFF ? (int)span : 1;
    s->taperOffset =
        (int)(s->maximum - (LONGLONG)taperForward(s->maximum) * ((LONGLONG)s->maximum - s->minimum) / s->taperSpan);
}

void rangeUpdate(Spinner* s)
{
    if (s->style & YQSS_TAPER)
        computeTaper(s);
    // Compared in 64 bits, as the distance between two ints may not fit an int.
    s->fits = (LONGLONG)s->track >= (LONGLONG)s->maximum - s->minimum;
    // New limits may come as two messages, with a reversed range in between. Going from 0..100 to
    // 200..300, the minimum arrives first and gives 200..100; position 50 is left alone then and
    // becomes 200 once the maximum is 300.
    if (s->minimum <= s->maximum)
        s->position = limit(s->position, s->minimum, s->maximum);
}

int valueToPixel(const Spinner* s, int v)
{
    const LONGLONG range = (LONGLONG)s->maximum - s->minimum;
    // An empty range would divide by zero below.
    if (range == 0)
        return 0;
    LONGLONG w = v;
    if (s->style & YQSS_TAPER)
        w = s->maximum + ((LONGLONG)taperForward(v) - taperForward(s->maximum)) * range / s->taperSpan;
    const LONGLONG p = (w - s->minimum) * s->track / range;
    // A vertical track has the maximum at the top. With track 200 and range 0 to 100, value 25
    // lies at pixel 50 when horizontal and at 200 - 50 = 150 when vertical.
    return (int)(s->vertical ? s->track - p : p);
}

// The value at a point of the track (0 .. track length).
int pixelToValue(const Spinner* s, int pixel)
{
    // Too short a track cannot be divided into values, and a length of 0 would divide by zero.
    if (s->track < 2)
        return s->minimum;
    // Beyond either end the value stays at that end, so the mouse may leave the track during a
    // drag.
    if (pixel < 0)
        return s->vertical ? s->maximum : s->minimum;
    if (pixel > s->track)
        return s->vertical ? s->minimum : s->maximum;
    const LONGLONG range = (LONGLONG)s->maximum - s->minimum;
    const LONGLONG d = s->vertical ? s->track - pixel : pixel;
    // Undoes valueToPixel: pixel 150 on a vertical track of 200 gives d = 50 and, for 0 to 100,
    // the value 25.
    int w = (int)(s->minimum + d * range / s->track);
    if ((s->style & YQSS_TAPER) && range)
        w = taperInverse((int)(((LONGLONG)w - s->taperOffset) * s->taperSpan / range));
    // Integer rounding in the taper can step over a limit.
    return limit(w, s->minimum, s->maximum);
}

// Needs client to be current, so it runs after each change of size or style.
void applyStyle(Spinner* s)
{
    s->vertical = (s->style & YQSS_VERTICAL) != 0;
    s->bitmaps = (s->style & YQSS_BITMAPS) != 0;
    const int w = s->client.right - s->client.left, h = s->client.bottom - s->client.top;
    // Below 4 by 10 pixels there is no room for the grab bar, and the two arrows share the whole
    // area.
    const bool big = s->vertical ? (w >= 4 && h >= 10) : (w >= 10 && h >= 4);
    s->noGrab = !(s->style & 0x0030) || !big;
    s->noFocus = s->noGrab || (s->style & YQSS_NOFOCUS);
    s->grabCursor = YqGetUICursor(s->vertical ? 109 : 108);
    const int extent = extentAlong(s);
    // The band has the parity of the extent, which leaves two equal arrows: 21 splits into 7, 7, 7
    // and 20 into 7, 6, 7. Without a grab bar the band is 0, and the empty rectangle marks the
    // line between the arrows.
    const int band = s->noGrab ? 0 : (extent % 2 ? 7 : 6);
    const int start = (extent - band) / 2;
    s->grab = s->client;
    if (s->vertical) {
        s->grab.top = s->client.top + start;
        s->grab.bottom = s->grab.top + band;
    } else {
        s->grab.left = s->client.left + start;
        s->grab.right = s->grab.left + band;
    }
    s->position = limit(s->position, s->minimum, s->maximum);
}

// The results for the arrows, 0 and 1, are also the scroll codes sent for them; 5 is the grab bar.
// A disabled window is not hit anywhere.
int hitTest(const Spinner* s, POINT p)
{
    if (!IsWindowEnabled(s->window) || !PtInRect(&s->client, p))
        return -1;
    if (!s->noGrab && PtInRect(&s->grab, p))
        return 5;
    if (s->vertical) {
        // Tested first, so without a grab bar the dividing line itself belongs to part 1.
        if (p.y >= s->grab.bottom)
            return 1;
        if (p.y <= s->grab.top)
            return 0;
    } else {
        if (p.x >= s->grab.right)
            return 1;
        if (p.x <= s->grab.left)
            return 0;
    }
    return -1;
}

void repaint(Spinner* s)
{
    InvalidateRect(s->window, nullptr, FALSE);
}

// Part 0 (top or left) and part 1 drawn pressed while pressed and under the mouse.
void setLook(Spinner* s, int partUnderMouse)
{
    // A held arrow pops up while the mouse is off it and goes down again on return; the repaint is
    // limited to real changes.
    const bool first = s->pressed == 0 && partUnderMouse == 0;
    const bool second = s->pressed == 1 && partUnderMouse == 1;
    if (first != s->firstDown || second != s->secondDown) {
        s->firstDown = first;
        s->secondDown = second;
        repaint(s);
    }
}

POINT cursorPoint(const Spinner* s)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(s->window, &p);
    return p;
}

void showCaret(Spinner* s)
{
    if (s->noFocus || !s->focus)
        return;
    RECT r = s->grab;
    InflateRect(&r, -2, -2);
    // The special bitmap value 1 asks Windows for a grey caret, which serves here as the focus
    // mark on the grab bar.
    CreateCaret(s->window, (HBITMAP)1, r.right - r.left, r.bottom - r.top);
    SetCaretPos(r.left, r.top);
    ShowCaret(s->window);
}

void press(Spinner* s, POINT p)
{
    if (!s->noFocus && GetFocus() != s->window)
        SetFocus(s->window);
    const int part = hitTest(s, p);
    if (part < 0)
        return;
    if (!s->noFocus && s->focus)
        HideCaret(s->window);
    // Sent before pressPosition is taken, so a position the owner sets in reply becomes the anchor
    // of the drag.
    send(s, YQSB_PRESS, 0);
    if (s->noFocus && s->buddy && GetFocus() != s->buddy)
        SendMessageA(GetParent(s->buddy), WM_NEXTDLGCTL, (WPARAM)s->buddy, TRUE);
    SetCapture(s->window);
    // A spinner that normally takes no focus borrows it for the press, so that Escape reaches it;
    // endPress gives it back.
    if (s->noFocus) {
        s->previousFocus = GetFocus();
        SetFocus(s->window);
    }
    s->pressed = part;
    s->pressPosition = s->position;
    s->pressAxis = s->vertical ? p.y : p.x;
    s->lastNotified = -1;
    if (part == 5) {
        s->grabX = s->grabY = 0;
        s->lastX = p.x;
        s->lastY = p.y;
        s->lastTime = GetMessageTime();
    } else {
        // The first step is sent at once below; the timer brings the repeats while the arrow is
        // held.
        s->timer = SetTimer(s->window, kRepeatTimer, kRepeatPeriod, nullptr) != 0;
        setLook(s, part);
        send(s, part, 0);
    }
}

// The track position of a mouse coordinate: the press point is the pixel
// of the position at the press.
int trackPixel(const Spinner* s, int axis) { return valueToPixel(s, s->pressPosition) + (axis - s->pressAxis); }

void drag(Spinner* s, POINT p, WPARAM keys)
{
    // Moves to the point already handled are dropped, among them the one that follows from placing
    // the cursor below, since lastX and lastY are set to that place.
    if (s->guard || (p.x == s->lastX && p.y == s->lastY))
        return;
    s->fineAsked = (keys & (MK_CONTROL | MK_RBUTTON)) != 0;
    // The thresholds depend on the mode in force, so entering and leaving the fine mode can have
    // different limits.
    const int half = s->fine ? gSettings.fineHalf : gSettings.half;
    const DWORD time = (DWORD)(s->fine ? gSettings.fineTime : gSettings.time);
    const int dx = p.x - s->lastX, dy = p.y - s->lastY;
    const DWORD now = GetMessageTime();
    // A slow drag turns fine by itself, but only if the track is too short to reach each value.
    // The subtraction of the unsigned times stays right when the tick count wraps round.
    const bool slow = !s->fits && dx > -half && dx < half && dy > -half && dy < half && now - s->lastTime >= time;
    s->fine = s->fineAsked || slow;
    int value;
    POINT kept = p;
    if (s->fine) {
        const int d = s->vertical ? -dy : dx;  // up, or right, is larger
        value = limit((int)((LONGLONG)s->position + halfAway(d)), s->minimum, s->maximum);
        if (value != s->position) {
            // Puts the cursor where a plain drag would have it for the new value, so leaving the
            // fine mode causes no jump. With a horizontal track of 200, range 0 to 1000, a press
            // at x = 10 and position 500, the value 505 is pixel 101 against 100, so x becomes 11.
            const int axis = s->pressAxis + valueToPixel(s, value) - valueToPixel(s, s->pressPosition);
            if (s->vertical)
                kept.y = axis;
            else
                kept.x = axis;
            POINT screen = kept;
            ClientToScreen(s->window, &screen);
            s->guard = true;
            SetCursorPos(screen.x, screen.y);
            s->guard = false;
        }
    } else {
        value = pixelToValue(s, trackPixel(s, s->vertical ? p.y : p.x));
    }
    s->lastX = kept.x;
    s->lastY = kept.y;
    s->lastTime = now;
    if (value != s->lastNotified) {
        // Stored before the notification, so the owner can already read it with YQCM_GETPOS.
        s->position = limit(value, s->minimum, s->maximum);
        s->lastNotified = s->position;
        send(s, YQSB_THUMBTRACK, s->position);
    }
}

void endPress(Spinner* s, bool escape)
{
    // Without the capture there is no press to end, which makes a second call harmless.
    if (GetCapture() != s->window)
        return;
    const int part = s->pressed;
    if (escape) {
        // Escape takes the value back and tells the owner with a track message, before the closing
        // ones.
        s->position = s->pressPosition;
        s->lastNotified = s->pressPosition;
        send(s, YQSB_THUMBTRACK, s->position);
    }
    s->pressed = -1;
    ReleaseCapture();
    // The window that had the focus may have been destroyed during the press.
    if (s->noFocus && s->previousFocus && IsWindow(s->previousFocus))
        SetFocus(s->previousFocus);
    s->previousFocus = nullptr;
    s->fine = false;
    if (part == 5)
        send(s, YQSB_THUMBPOSITION, s->lastNotified);
    if (s->timer) {
        KillTimer(s->window, kRepeatTimer);
        s->timer = false;
    }
    // Closes a press of any part, after the final position of a drag, so the owner can treat it as
    // the end of the whole gesture.
    send(s, YQSB_ENDSCROLL, 0);
    if (!s->noFocus && s->focus)
        ShowCaret(s->window);
    s->firstDown = s->secondDown = false;
    s->position = limit(s->position, s->minimum, s->maximum);
    repaint(s);
}

int middleOfRange(const Spinner* s)
{
    // Zero counts as the middle if the range reaches below it: -10..10 gives 0, but -60..0 gives
    // -60. Other ranges use the midpoint, 50 for 0..100.
    if (s->minimum < 0 && s->maximum >= 0)
        return s->maximum == 0 ? s->minimum : 0;
    return (int)(s->minimum + ((LONGLONG)s->maximum - s->minimum) / 2);
}

// Returns whether the key was one of the spinner's.
bool key(Spinner* s, UINT msg, WPARAM vk, LPARAM data)
{
    // During a mouse press keys are swallowed, and only Escape has an effect.
    if (GetCapture() == s->window) {
        if (msg == WM_KEYDOWN && vk == VK_ESCAPE)
            endPress(s, true);
        return true;
    }
    const int code = trackbarKeyCode(vk);
    if (msg == WM_KEYUP) {
        if (code < 0)
            return false;
        send(s, YQSB_ENDSCROLL, 0);
        return true;
    }
    if (code >= 0) {
        // Bit 30 is set when the key was already down, so auto-repeat sends the code again but
        // YQSB_PRESS just once.
        if (!(data & 0x40000000))
            send(s, YQSB_PRESS, 0);
        send(s, code, 0);
        return true;
    }
    const int digit = digitKey(vk);
    if (digit >= 0) {
        if (s->pressed < 0) {
            s->position = digitValue(s->minimum, s->maximum, digit);
            send(s, YQSB_THUMBPOSITION, s->position);
        }
        return true;
    }
    return false;
}

void drawPart(const Spinner* s, HDC dc, RECT r, bool down, int glyphRow, int direction)
{
    FrameRect(dc, &r, YqGetUIBrush(COLOR_WINDOWFRAME));
    RECT face = r;
    InflateRect(&face, -1, -1);
    fillRect(dc, face, COLOR_BTNFACE);
    if (down) {
        hLine(dc, face.left, face.right, face.top, GetSysColor(COLOR_BTNSHADOW));
        vLine(dc, face.left, face.top, face.bottom, GetSysColor(COLOR_BTNSHADOW));
    } else {
        hLine(dc, face.left, face.right, face.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        vLine(dc, face.right - 1, face.top, face.bottom, GetSysColor(COLOR_BTNSHADOW));
        hLine(dc, face.left, face.right - 1, face.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        vLine(dc, face.left, face.top, face.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    // The grab bar passes -1 and gets the frame and shading without an arrow.
    if (glyphRow < 0)
        return;
    const int shift = down ? 1 : 0;
    const bool enabled = IsWindowEnabled(s->window) != FALSE;
    HBITMAP arrows = spinnerArrows();
    if (s->bitmaps && arrows) {
        RECT inside = r;
        InflateRect(&inside, -2, -2);
        const int w = 11, h = 10;
        int x = (inside.left + inside.right - w) / 2 + shift, y = (inside.top + inside.bottom - h) / 2 + shift;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, arrows);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
        // The bitmap has cells of 11 by 10 pixels, the enabled arrows in the left column and the
        // disabled ones to the right, one row per glyph.
        BitBlt(dc, x, y, w, h, mem, enabled ? 0 : w, glyphRow * h, SRCCOPY);
        RestoreDC(dc, saved);
        // The bitmap is shared by all spinners, so it must be out of this DC before the DC goes.
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    RECT g = r;
    if (s->vertical)
        InflateRect(&g, -3, -2);
    else
        InflateRect(&g, -2, -3);
    OffsetRect(&g, shift, shift);
    drawTriangle(dc, g, direction, enabled);
}

void paint(const Spinner* s, HDC dc)
{
    fillRect(dc, s->client, COLOR_BTNFACE);
    RECT first = s->client, second = s->client;
    if (s->vertical) {
        // Each arrow overlaps the grab bar by one pixel, so that they share a single frame line.
        // Without a grab bar the two meet at the dividing line instead.
        first.bottom = s->grab.top + 1;
        second.top = s->grab.bottom - 1;
        if (s->noGrab) {
            first.bottom = s->grab.top;
            second.top = s->grab.top;
        }
        drawPart(s, dc, first, s->firstDown, 0, 0);
        drawPart(s, dc, second, s->secondDown, 1, 1);
    } else {
        // The first part on the right (code 1), the second on the left (code 0).
        first.left = s->grab.right - 1;
        second.right = s->grab.left + 1;
        if (s->noGrab) {
            first.left = s->grab.left;
            second.right = s->grab.left;
        }
        drawPart(s, dc, first, s->secondDown, 0, 3);
        drawPart(s, dc, second, s->firstDown, 1, 2);
    }
    if (!s->noGrab)
        drawPart(s, dc, s->grab, false, -1, 0);
}

void paintWindow(const Spinner* s, HDC target)
{
    paintBuffered(target, s->client.right, s->client.bottom, [s](HDC dc) { paint(s, dc); });
}

void detachBuddy(Spinner* s)
{
    if (!s->buddy)
        return;
    // The old procedure goes back before the properties are removed, since buddyProc finds its way
    // through them.
    if (IsWindow(s->buddy) && s->buddyProc)
        SetWindowLongPtrA(s->buddy, GWLP_WNDPROC, (LONG_PTR)s->buddyProc);
    RemovePropA(s->buddy, kInstanceProperty);
    RemovePropA(s->buddy, kProcProperty);
    s->buddy = nullptr;
    s->buddyProc = nullptr;
}

LRESULT CALLBACK buddyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Spinner* s = (Spinner*)GetPropA(w, kInstanceProperty);
    WNDPROC own = (WNDPROC)GetPropA(w, kProcProperty);
    if (!own)
        return DefWindowProcA(w, msg, wp, lp);
    if (s) {
        switch (msg) {
        case WM_SETFOCUS: send(s, YQSB_PRESS, 0); break;
        case WM_KILLFOCUS: send(s, YQSB_ENDSCROLL, 0); break;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // Home and End stay with the edit field for moving its caret, unless Ctrl is held.
            const bool mine = wp == VK_PRIOR || wp == VK_NEXT || wp == VK_UP || wp == VK_DOWN ||
                              ((wp == VK_END || wp == VK_HOME) && ctrlDown());
            if (mine) {
                key(s, msg, wp, lp);
                return 0;
            }
            break;
        }
        case WM_NCDESTROY: {
            // The field's own procedure runs first, with its address read beforehand. Then the
            // spinner forgets the window, so that detachBuddy does not touch a dead handle.
            const LRESULT r = CallWindowProcA(own, w, msg, wp, lp);
            RemovePropA(w, kInstanceProperty);
            RemovePropA(w, kProcProperty);
            s->buddy = nullptr;
            s->buddyProc = nullptr;
            return r;
        }
        }
    }
    return CallWindowProcA(own, w, msg, wp, lp);
}

HWND attachBuddy(Spinner* s, HWND buddy, int textLimit)
{
    // A spinner has at most one buddy; a null handle just releases the present one.
    detachBuddy(s);
    if (!buddy || !IsWindow(buddy))
        return nullptr;
    SetLastError(0);
    WNDPROC previous = (WNDPROC)SetWindowLongPtrA(buddy, GWLP_WNDPROC, (LONG_PTR)buddyProc);
    if (!previous)
        return nullptr;
    SetPropA(buddy, kInstanceProperty, s);
    SetPropA(buddy, kProcProperty, (HANDLE)previous);
    s->buddy = buddy;
    s->buddyProc = previous;
    SendMessageA(buddy, EM_LIMITTEXT, textLimit, 0);
    // The buddy now takes the keyboard, so the spinner drops out of the tab order. applyStyle
    // turns the new bit into noFocus.
    s->style = (s->style | YQSS_NOFOCUS);
    SetWindowLongPtrA(s->window, GWL_STYLE, (GetWindowLongPtrA(s->window, GWL_STYLE) | YQSS_NOFOCUS) & ~WS_TABSTOP);
    applyStyle(s);
    RECT r;
    GetWindowRect(buddy, &r);
    // SetWindowPos expects coordinates of the parent. The spinner is placed against the buddy's
    // right edge, 13 pixels wide and equally high.
    MapWindowPoints(nullptr, GetParent(s->window), (POINT*)&r, 2);
    SetWindowPos(s->window, nullptr, r.right, r.top, 13, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
    return buddy;
}

LRESULT privateMessage(Spinner* s, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case YQCM_GETPOS: return s->position;
    case YQCM_GETMIN: return s->minimum;
    case YQCM_GETMAX: return s->maximum;
    case YQCM_SETRANGE:
        // Both limits are signed 16-bit values here; wider ones need YQCM_SETMIN and YQCM_SETMAX.
        s->minimum = (short)LOWORD(lp);
        s->maximum = (short)HIWORD(lp);
        rangeUpdate(s);
        return 0;
    case YQCM_SETMIN:
        s->minimum = (int)lp;
        rangeUpdate(s);
        return 0;
    case YQCM_SETMAX:
        s->maximum = (int)lp;
        rangeUpdate(s);
        return 0;
    case YQCM_SETPOS:
        // Neither notifies nor repaints: the drawing does not show the position, and the owner
        // calling this knows it. The return value is what was stored after limiting.
        s->position = limit((int)lp, s->minimum, s->maximum);
        return s->position;
    case YQSM_GETTRACK: return s->track;
    case YQSM_SETTRACK:
        s->track = (int)lp;
        rangeUpdate(s);
        return 0;
    case YQSM_GETOWNER: return (LRESULT)s->owner;
    case YQSM_SETOWNER: s->owner = (HWND)wp; return (LRESULT)s->owner;
    case YQSM_SETSTYLE: {
        // The low word is replaced as a whole, both here and in the window's style, while the
        // upper half with the window bits is kept.
        s->style = (s->style & 0xFFFF0000u) | LOWORD(wp);
        SetWindowLongPtrA(s->window, GWL_STYLE,
                          (GetWindowLongPtrA(s->window, GWL_STYLE) & ~(LONG_PTR)0xFFFF) | LOWORD(wp));
        applyStyle(s);
        if (LOWORD(lp))
            repaint(s);
        return 0;
    }
    case YQSM_GETBUDDY: return (LRESULT)s->buddy;
    case YQSM_SETBUDDY: return (LRESULT)attachBuddy(s, (HWND)wp, LOWORD(lp));
    default: return 0;
    }
}

Spinner* fromWindow(HWND w) { return (Spinner*)GetWindowLongPtrA(w, 0); }

LRESULT CALLBACK spinnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Spinner* s = fromWindow(w);
    if (msg == WM_CREATE) {
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        s = new (std::nothrow) Spinner;
        if (!s)
            return -1;
        memset((void*)s, 0, sizeof(*s));
        if (!gSettings.read) {
            gSettings.read = true;
            gSettings.half = (int)YqGetMetric(YQ_KERNEL_METRICS, 8);
            gSettings.fineHalf = (int)YqGetMetric(YQ_KERNEL_METRICS, 9);
            gSettings.time = (int)YqGetMetric(YQ_KERNEL_METRICS, 10);
            gSettings.fineTime = (int)YqGetMetric(YQ_KERNEL_METRICS, 11);
        }
        s->window = w;
        s->style = (DWORD)cs->style;
        s->minimum = 0;
        s->maximum = 100;
        s->position = 50;
        s->track = GetSystemMetrics(SM_CYSCREEN) / 4;
        s->pressed = -1;
        s->lastNotified = -1;
        computeTaper(s);
        rangeUpdate(s);
        GetClientRect(w, &s->client);
        applyStyle(s);
        // Stored last, so messages sent to the window before this point still take the default
        // path.
        SetWindowLongPtrA(w, 0, (LONG_PTR)s);
        if ((s->style & YQSS_DIALOG) && cs->hwndParent) {
            const int id = (int)(INT_PTR)cs->hMenu;
            YqDlgDeltaControlMove(cs->hwndParent, id, 0, -1);
            YqDlgDeltaControlSize(cs->hwndParent, id, s->vertical && (cs->cx % 2 == 0) ? 1 : 0, 2);
        }
        return 0;
    }
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    const POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    switch (msg) {
    case WM_DESTROY:
        YqGroup_DestroyControl(w);
        // The buddy's property points to this record, so it has to be detached before the delete.
        detachBuddy(s);
        if (s->timer)
            KillTimer(w, kRepeatTimer);
        SetWindowLongPtrA(w, 0, 0);
        delete s;
        return 0;
    case WM_SIZE:
        GetClientRect(w, &s->client);
        applyStyle(s);
        return 0;
    case WM_SETFOCUS:
        s->focus = true;
        showCaret(s);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        if (!s->noFocus)
            DestroyCaret();
        return 0;
    case WM_ENABLE: repaint(s); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintWindow(s, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintWindow(s, (HDC)wp); return 0;
    case WM_CANCELMODE: endPress(s, false); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR: {
        const POINT c = cursorPoint(s);
        if (!s->noGrab && PtInRect(&s->grab, c)) {
            SetCursor(s->grabCursor);
            return TRUE;
        }
        break;
    }
    case WM_GETDLGCODE: return (s->noFocus || GetCapture() == w) ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (key(s, msg, wp, lp))
            return 0;
        break;
    case WM_TIMER:
        // The repeat pauses while the mouse is off the held arrow and goes on when it returns.
        if (wp == kRepeatTimer && s->pressed >= 0 && s->pressed <= 1 && hitTest(s, cursorPoint(s)) == s->pressed)
            send(s, s->pressed, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == w) {
            if (s->pressed == 5)
                drag(s, p, wp);
            else if (s->pressed >= 0)
                setLook(s, hitTest(s, p));
        }
        return 0;
    case WM_LBUTTONDOWN: press(s, p); return 0;
    case WM_LBUTTONUP: endPress(s, false); return 0;
    case WM_LBUTTONDBLCLK:
        // On the grab bar a double click returns to the middle; on an arrow it counts as another
        // press, so quick clicking loses no step.
        if (hitTest(s, p) == 5) {
            s->position = middleOfRange(s);
            send(s, YQSB_THUMBPOSITION, s->position);
        } else {
            press(s, p);
        }
        return 0;
    default:
        if (msg >= 0x400 && msg <= 0x7FFF)
            return privateMessage(s, msg, wp, lp);
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerSpinner(HINSTANCE instance) { return registerControlClass(instance, YQKRN_SPINNER_CLASS, spinnerProc); }

void unregisterSpinner(HINSTANCE instance) { UnregisterClassA(YQKRN_SPINNER_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// Works out the new position for a scroll message from the spinner, stores it and returns it, for
// the owner to call from its handler. It reads the state through messages. A code without a case
// keeps the position, which suits a drag, where the spinner has already moved it.
YQEXPORT int YQAPI Spinner_DefScrollProc(UINT message, WPARAM code, HWND spinner, int lineStep, int pageStep,
                                         int typedValue)
{
    const int minimum = (int)SendMessageA(spinner, YQCM_GETMIN, 0, 0);
    const int maximum = (int)SendMessageA(spinner, YQCM_GETMAX, 0, 0);
    const int position = (int)SendMessageA(spinner, YQCM_GETPOS, 0, 0);
    // 64 bits, so that neither the tenfold page nor the sum can overflow before the limits are
    // applied.
    LONGLONG page = pageStep ? pageStep : defaultPage(minimum, maximum);
    if (ctrlDown())
        page *= 10;
    LONGLONG v = position;
    const int c = LOWORD(code);
    if (c == 8 || c == 9) {
        v = typedValue;
    } else if (message == WM_HSCROLL) {
        switch (c) {
        case 0: v -= lineStep; break;
        case 1: v += lineStep; break;
        case 2: v -= page; break;
        case 3: v += page; break;
        case 6: v = minimum; break;
        case 7: v = maximum; break;
        }
    } else {
        switch (c) {
        // Vertical runs the other way: the top arrow, code 0, increases the value.
        case 0: v += lineStep; break;
        case 1: v -= lineStep; break;
        case 2: v += page; break;
        case 3: v -= page; break;
        // A range on both sides of zero goes to 0 first and to the maximum with Ctrl: for -60..12
        // that is 0, or 12.
        case 6: v = (minimum < 0 && maximum > 0 && !ctrlDown()) ? 0 : maximum; break;
        case 7: v = minimum; break;
        }
    }
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    // A step past the end stops there: 95 + 10 in 0..100 is stored as 100, and this stored value
    // is what the group gets.
    const int stored = (int)SendMessageA(spinner, YQCM_SETPOS, 0, (LPARAM)(int)v);
    YqGroup_Drag(spinner, stored);
    return stored;
}
