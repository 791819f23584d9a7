// trackbar.cpp - the kernel's one-value slider: the window class
// "YqKrn_Trackbar_Class" and its windowless instance share one record and
// one set of routines.
#include <new>
#include <string.h>
#include "valuecontrol.h"
#include "talunk/trackbar.h"

namespace talunk {
namespace controls {
namespace {

// The trackbar's own state bits, above the shared ones.
enum TrackbarFlag : DWORD {
    kVertical = 1u << 3,
    // This bit, kNoChannel, kInactive, kNoButtons and kFits are cleared and worked out again by
    // each layout call, so a value set elsewhere does not last.
    kNoTicks = 1u << 4,
    kNoChannel = 1u << 5,
    kInactive = 1u << 6,
    kNoButtons = 1u << 8,
    kButton0 = 1u << 9,
    kButton1 = 1u << 10,
    kDeep = 1u << 11,
    // Set when the track has at least one pixel per value step, or when the style turns automatic
    // fine dragging off. drag then leaves fine mode to the Ctrl key and the right button.
    kFits = 1u << 12,
    kFineAsked = 1u << 13,
    // Carries the mode of the last move into the next one, where it selects the fine or the normal
    // thresholds.
    kFine = 1u << 14,
    kWarping = 1u << 15,
};

// State of one trackbar, for a window and a windowless instance alike. setUp clears it with
// memset, so each member must accept all-zero bytes. position and the range are the source;
// channel, thumb and buttons are derived by layout and placeThumb and are out of date until those
// run.
struct Trackbar {
    DWORD style;
    DWORD flags;
    int minimum, maximum, defaultValue, position;
    TaperScale taper;
    HWND window;
    int id;
    HWND owner;
    RECT rc;
    int tickDepth;
    RECT channel;
    int channelThickness, trackLength, marginAlong, marginAcross;
    RECT thumb;
    int thumbThickness, insetX, insetY;
    // Supplied by the caller and not deleted here.
    HBITMAP thumbBitmap, thumbMask;
    COLORREF tint;
    RECT buttons;
    // dragX and dragY hold the distance from the pointer to the thumb's centre along the track, so
    // a thumb gripped off centre doesn't jump.
    int dragX, dragY, lastX, lastY;
    DWORD lastTime;
    // pressPosition is what Escape restores; lastReported keeps drag from reporting the same value
    // twice in a row.
    int pressPosition, lastReported;
    UINT_PTR timer;
    // The part under the press as hitTest numbers it, or -1 when nothing is pressed.
    int pressed;
    LONG_PTR callerWord;
    tTRACKBARPROC proc;
};

struct Settings {
    bool read = false;
    int delay = 30, fineDelay = 10, half = 6, fineHalf = 8;
};
// The values are read once, at the first call, and kept for the life of the process. drag uses the
// delays as milliseconds and the halves as pixels.
Settings& settings()
{
    static Settings s;
    if (!s.read) {
        s.read = true;
        s.delay = kernelSetting(6, 0, 1000, 30);
        s.fineDelay = kernelSetting(7, 0, 1000, 10);
        s.half = kernelSetting(4, 0, 1000, 6);
        s.fineHalf = kernelSetting(5, 0, 1000, 8);
    }
    return s;
}

bool vertical(const Trackbar* t) { return (t->flags & kVertical) != 0; }

// The callback of a window trackbar: turns each report into a scroll message to the owner. Only 16
// bits of the position fit, so 70000 arrives as 4464; an owner with a wider range must ask with
// YQCM_GETPOS.
void WINAPI windowNotify(void* record, int, LONG_PTR, int code, int position)
{
    Trackbar* t = (Trackbar*)record;
    HWND to = owner(t);
    if (to)
        SendMessageA(to, vertical(t) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position & 0xFFFF),
                     (LPARAM)t->window);
}

// All scroll notifications leave through here. The callback runs at once and may call back into
// the control, so the state must be consistent before each call.
void report(Trackbar* t, int code, int position)
{
    if (t->proc)
        t->proc(t, t->id, t->callerWord, code, position);
}

int mapped(const Trackbar* t, int v)
{
    return (t->style & YQTBS_TAPER) ? t->taper.map(v, t->minimum, t->maximum) : v;
}

// Maps a value linearly onto the track: 25 in 0..100 on 200 pixels lies 50 pixels from the start.
// A vertical track counts from the bottom, so larger values are higher up. The 64-bit steps keep a
// range wider than int from overflowing, and an empty range gives the start of the track.
int valueToPixel(const Trackbar* t, int v)
{
    const LONGLONG range = (LONGLONG)t->maximum - t->minimum;
    const int d = range ? (int)(((LONGLONG)mapped(t, v) - t->minimum) * t->trackLength / range) : 0;
    return vertical(t) ? t->channel.bottom - t->marginAlong - d : t->channel.left + t->marginAlong + d;
}

// Inverse of valueToPixel, with points beyond the ends held at the limits. Both directions
// truncate: value 1 of 0..3 on 10 pixels becomes pixel 3, and pixel 3 becomes value 0. A stored
// position should therefore not be passed through pixels and back.
int pixelToValue(const Trackbar* t, int p)
{
    if (t->trackLength < 2)
        return t->minimum;
    const LONGLONG range = (LONGLONG)t->maximum - t->minimum;
    LONGLONG u;
    if (vertical(t)) {
        const int top = t->channel.top + t->marginAlong;
        if (p < top)
            return t->maximum;
        if (p > t->channel.bottom - t->marginAlong)
            return t->minimum;
        u = (LONGLONG)top + t->trackLength - p;
    } else {
        const int left = t->channel.left + t->marginAlong;
        if (p < left)
            return t->minimum;
        if (p > t->channel.right - t->marginAlong)
            return t->maximum;
        u = p - left;
    }
    int v = (int)(t->minimum + u * range / t->trackLength);
    if (t->style & YQTBS_TAPER)
        v = t->taper.unmap(v, t->minimum, t->maximum);
    return limit(v, t->minimum, t->maximum);
}

// Centres the thumb on the pixel of the position; a 10 pixel thumb starts 5 before it. Needed
// after each change of position, because hit testing, drawing and the caret all read the
// rectangle.
void placeThumb(Trackbar* t)
{
    const int p = valueToPixel(t, t->position);
    const int start = p - (t->thumbThickness + 1) / 2;
    if (vertical(t))
        t->thumb = {t->rc.left, start, t->rc.right, start + t->thumbThickness};
    else
        t->thumb = {start, t->rc.top, start + t->thumbThickness, t->rc.bottom};
}

// Derives the whole geometry from rc, the style, the range and the thumb bitmap, and has to run
// again when one of them changes.
void layout(Trackbar* t)
{
    t->insetX = t->insetY = 2;
    if (t->thumbBitmap) {
        BITMAP bm{};
        GetObjectA(t->thumbBitmap, sizeof(bm), &bm);
        t->thumbThickness = vertical(t) ? bm.bmHeight : bm.bmWidth;
    } else {
        t->thumbThickness = (t->style & 0x0030) == 0x0010 ? 8 : 10;
    }
    const bool groove = (t->style & 0x0300) == 0x0100;
    t->channelThickness = groove ? 10 : 8;
    t->marginAlong = t->marginAcross = groove ? 1 : 2;
    const int tt = t->thumbThickness, c = t->channelThickness, m = t->marginAlong;
    // d is the gap that keeps half a thumb inside rc at either end. With a 10 pixel thumb and
    // margin 2, d is 3: the minimum lies at rc.left + 3 + 2, and the thumb starts exactly at
    // rc.left.
    const int d = (tt + 1) / 2 - m;
    const int w = t->rc.right - t->rc.left, h = t->rc.bottom - t->rc.top;
    const int along = vertical(t) ? h : w, across = vertical(t) ? w : h;
    t->flags &= ~(kNoTicks | kNoChannel | kInactive | kNoButtons | kFits);
    SetRectEmpty(&t->buttons);
    // Too small to use. The flags suppress drawing and hits, and the zero track length makes
    // pixelToValue answer the minimum.
    if (along < tt + 2 * d || across < c) {
        t->flags |= kNoTicks | kNoChannel | kInactive | kNoButtons;
        t->trackLength = 0;
        SetRectEmpty(&t->channel);
        SetRectEmpty(&t->thumb);
        return;
    }
    if ((t->style & 0x0C00) == 0x0400)
        t->flags |= kNoButtons;
    if (!(t->style & 0xF000))
        t->flags |= kNoTicks;
    if (t->flags & kDisabled)
        t->flags |= kInactive;
    t->tickDepth = (across - c) / 2;
    const int z = t->tickDepth;
    const int sunkenExtra = groove ? 0 : 1;
    if (!vertical(t)) {
        t->channel = {t->rc.left + d, t->rc.top + z, t->rc.right - d, t->rc.bottom - z + sunkenExtra};
        if (!(t->flags & kNoButtons)) {
            // The buttons are placed from the full channel before it loses 17 pixels. For rc
            // 0..100 and d = 3, they span 83..100 and the channel ends at 80; with margin 2 the
            // maximum lies at 78, so a 10 pixel thumb there ends at 83, just touching them.
            t->buttons = {t->channel.right - 17 + d, t->channel.top - 1, t->channel.right + d, t->channel.bottom + 1};
            t->channel.right -= 17;
        }
        t->trackLength = t->channel.right - 2 * m - t->channel.left;
    } else {
        t->channel = {t->rc.left + z, t->rc.top + d, t->rc.right - z + sunkenExtra, t->rc.bottom - d};
        if (!(t->flags & kNoButtons)) {
            t->buttons = {t->channel.left - 1, t->channel.bottom - 17 + d, t->channel.right + 1, t->channel.bottom + d};
            t->channel.bottom -= 17;
        }
        t->trackLength = t->channel.bottom - 2 * m - t->channel.top;
    }
    // The size check above ignores the buttons, which can take more than the track has.
    if (t->trackLength < 0)
        t->trackLength = 0;
    if ((LONGLONG)t->trackLength >= (LONGLONG)t->maximum - t->minimum || (t->style & YQTBS_NOAUTOFINE))
        t->flags |= kFits;
    // Comes last because it needs the finished channel and track length.
    placeThumb(t);
}

void repaint(Trackbar* t) { repaintControl(t, kWindowless); }

void moveCaret(Trackbar* t)
{
    // The caret exists only while the control has the focus.
    if (t->flags & kFocus)
        SetCaretPos(t->thumb.left + t->insetX, t->thumb.top + t->insetY);
}

// Picks a new default, replacing one set by YQCM_SETDEFAULT, so a caller sets the range first.
// 0..100 gives the midpoint 50, -50..50 gives 0, and -60..0 gives -60. If the limits are crossed,
// the position stays as it was.
void rangeChanged(Trackbar* t, bool redraw)
{
    if (t->minimum >= 0 || t->maximum < 0)
        t->defaultValue = (int)(((LONGLONG)t->minimum + t->maximum) / 2);
    else if (t->maximum > 0)
        t->defaultValue = 0;
    else
        t->defaultValue = t->minimum;
    // Must come before layout, since a tapered trackbar places its thumb through this scale.
    t->taper.compute(t->minimum, t->maximum);
    if (t->minimum <= t->maximum)
        t->position = limit(t->position, t->minimum, t->maximum);
    layout(t);
    if (redraw)
        repaint(t);
}

void drawTicks(const Trackbar* t, HDC dc)
{
    int marks[3] = {valueToPixel(t, t->minimum), valueToPixel(t, t->maximum), 0};
    // The third mark shows zero when the range spans it, otherwise the middle of the track in
    // pixels, which on a tapered scale need not be the middle value.
    marks[2] = (t->minimum < 0 && t->maximum > 0) ? valueToPixel(t, 0) : (marks[0] + marks[1]) / 2;
    const COLORREF dark = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int p : marks) {
        if (vertical(t)) {
            hLine(dc, t->rc.left, t->channel.left - 1, p, dark);
            hLine(dc, t->rc.left, t->channel.left - 1, p + 1, light);
            hLine(dc, t->channel.right + 1, t->rc.right, p, dark);
            hLine(dc, t->channel.right + 1, t->rc.right, p + 1, light);
        } else {
            vLine(dc, p, t->rc.top, t->channel.top - 1, dark);
            vLine(dc, p + 1, t->rc.top, t->channel.top - 1, light);
            vLine(dc, p, t->channel.bottom + 1, t->rc.bottom, dark);
            vLine(dc, p + 1, t->channel.bottom + 1, t->rc.bottom, light);
        }
    }
}

void drawChannel(const Trackbar* t, HDC dc)
{
    const int m = t->marginAcross;
    RECT inner{t->channel.left + m, t->channel.top + m, t->channel.right - m, t->channel.bottom - m};
    // The gradient is kept for displays that deepDisplay accepts; others get the plain fill.
    if ((t->style & YQTBS_GRADIENT) && (t->flags & kDeep))
        fillGradientAcross(dc, inner, GetSysColor(COLOR_SCROLLBAR), addColours(GetSysColor(COLOR_BTNSHADOW), t->tint),
                           vertical(t));
    else
        fillRect(dc, inner, COLOR_SCROLLBAR);
    if ((t->style & 0x0300) == 0x0100) {
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
        if (vertical(t)) {
            const int x = (t->channel.left + t->channel.right) / 2 - 1;
            vLine(dc, x, t->channel.top, t->channel.bottom, shadow);
            vLine(dc, x + 1, t->channel.top, t->channel.bottom, light);
        } else {
            const int y = (t->channel.top + t->channel.bottom) / 2 - 1;
            hLine(dc, t->channel.left, t->channel.right, y, shadow);
            hLine(dc, t->channel.left, t->channel.right, y + 1, light);
        }
    } else {
        drawSunkenFrame(dc, t->channel);
    }
}

void drawThumb(const Trackbar* t, HDC dc)
{
    // A disabled trackbar shows its channel without a thumb, and hitTest refuses presses on it in
    // the same state.
    if (t->flags & (kDisabled | kInactive))
        return;
    if (t->thumbBitmap && (t->flags & kWindowless))
        drawMaskedBitmap(dc, t->thumb.left, t->thumb.top, t->thumbBitmap, t->thumbMask);
    else
        drawBevelThumb(dc, t->thumb, t->insetX, t->insetY);
}

void drawButtons(const Trackbar* t, HDC dc)
{
    RECT halves[2] = {t->buttons, t->buttons};
    if (vertical(t)) {
        // hitTest splits the pair at the same midpoint; the two must stay equal, or a click would
        // press the other arrow.
        halves[0].bottom = halves[1].top = (t->buttons.top + t->buttons.bottom) / 2;
    } else {
        halves[0].right = halves[1].left = (t->buttons.left + t->buttons.right) / 2;
    }
    const bool enabled = !(t->flags & kDisabled);
    for (int i = 0; i < 2; ++i) {
        const bool down = (t->flags & (i == 0 ? kButton0 : kButton1)) != 0;
        RECT r = halves[i];
        FrameRect(dc, &r, YqGetUIBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
        fillRect(dc, r, COLOR_BTNFACE);
        if (down) {
            hLine(dc, r.left, r.right, r.top, GetSysColor(COLOR_BTNSHADOW));
            vLine(dc, r.left, r.top, r.bottom, GetSysColor(COLOR_BTNSHADOW));
        } else {
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        }
        RECT g{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        if (down)
            OffsetRect(&g, 1, 1);
        drawTriangle(dc, g, vertical(t) ? (i == 0 ? 0 : 1) : (i == 0 ? 2 : 3), enabled);
    }
}

// Draws back to front, so the thumb covers the channel. The background is left alone: paintWhole
// fills it first, while TrackbarInst_Draw relies on the host for it.
void drawParts(const Trackbar* t, HDC dc)
{
    if (!(t->flags & kNoTicks))
        drawTicks(t, dc);
    if (!(t->flags & kNoChannel))
        drawChannel(t, dc);
    drawThumb(t, dc);
    if (!(t->flags & kNoButtons))
        drawButtons(t, dc);
}

void paintWhole(Trackbar* t, HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    FillRect(dc, &t->rc, ownerBrush(owner(t), dc, t->window));
    drawParts(t, dc);
}

// Returns -1 for nothing, 0 and 1 for the buttons, 2 and 3 for the channel before and after the
// thumb, 5 for the thumb. 0 to 3 equal the standard line and page scroll codes and are reported as
// they are, so they can't be renumbered freely.
int hitTest(const Trackbar* t, POINT p)
{
    if (t->flags & (kInactive | kDisabled))
        return -1;
    // Tested before the channel because the thumb lies on top of it.
    if (PtInRect(&t->thumb, p))
        return 5;
    if (!(t->flags & kNoButtons) && PtInRect(&t->buttons, p)) {
        if (vertical(t))
            return p.y < (t->buttons.top + t->buttons.bottom) / 2 ? 0 : 1;
        return p.x < (t->buttons.left + t->buttons.right) / 2 ? 0 : 1;
    }
    if (PtInRect(&t->channel, p)) {
        if (vertical(t))
            return p.y >= t->thumb.top ? 3 : 2;
        return p.x >= t->thumb.left ? 3 : 2;
    }
    return -1;
}

void setButtonLook(Trackbar* t, int part)
{
    const DWORD before = t->flags & (kButton0 | kButton1);
    t->flags &= ~(kButton0 | kButton1);
    if (part == 0)
        t->flags |= kButton0;
    else if (part == 1)
        t->flags |= kButton1;
    // Called on each mouse move while a button is held, so it repaints only when the look changes.
    if ((t->flags & (kButton0 | kButton1)) != before)
        repaint(t);
}

// Timer ticks carry no mouse position, so it is fetched here, in client coordinates of the window
// or of the instance's host.
POINT cursorInWindow(const Trackbar* t)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(t->window, &p);
    return p;
}

// Starts a press: takes the focus, finds the part, captures the pointer and reports YQSB_PRESS. A
// button or channel press then reports its first step at once and repeats by timer. The position
// doesn't change here; the owner answers each step, for instance through Trackbar_DefScrollProc.
void press(Trackbar* t, POINT p, WPARAM keys)
{
    if (!(t->style & YQTBS_NOFOCUS) && GetFocus() != t->window)
        SetFocus(t->window);
    (void)keys;
    const int part = hitTest(t, p);
    if (part < 0)
        return;
    t->pressPosition = t->position;
    if (part == 5) {
        const int centre = valueToPixel(t, t->position);
        // Pressing at 52 with the centre at 55 stores 3; a move to 60 is then read as 63.
        t->dragX = vertical(t) ? 0 : centre - p.x;
        t->dragY = vertical(t) ? centre - p.y : 0;
        markDragPoint(t, p);
    }
    capturePointer(t);
    t->pressed = part;
    t->lastReported = -1;
    report(t, YQSB_PRESS, 0);
    if (part == 0 || part == 1)
        setButtonLook(t, part);
    if (part != 5) {
        // An instance's timer runs on its host window, so the host has to pass the ticks on for
        // repeating to work.
        t->timer = SetTimer(t->window, kRepeatTimer, kRepeatPeriod, nullptr);
        // The part is tested again because the YQSB_PRESS callback may have moved the thumb or
        // disabled the control.
        if (hitTest(t, p) == part)
            report(t, part, 0);
    }
}

// Follows the thumb in two modes. Normally the pointer's pixel gives the value; in fine mode the
// movement itself is turned into value steps, which reaches values that share a pixel.
void drag(Trackbar* t, POINT p, WPARAM keys)
{
    // The move that the cursor warp itself produces changes nothing.
    if ((t->flags & kWarping) || (p.x == t->lastX && p.y == t->lastY))
        return;
    const Settings& s = settings();
    t->flags &= ~kFineAsked;
    if ((keys & MK_CONTROL) || (keys & MK_RBUTTON))
        t->flags |= kFineAsked;
    const bool inFine = (t->flags & kFine) != 0;
    // The thresholds depend on the mode already active. With the defaults, entering fine mode
    // takes moves within 6 pixels and more than 30 ms apart, while staying in it allows 8 pixels
    // and needs only more than 10 ms.
    const int h = inFine ? s.fineHalf : s.half;
    const DWORD delay = inFine ? s.fineDelay : s.delay;
    const int dx = p.x - t->lastX, dy = p.y - t->lastY;
    const DWORD now = GetMessageTime();
    // The window is lopsided by one: h = 6 accepts -6 to 5 on both axes. The unsigned time
    // difference stays right when the message clock wraps.
    const bool slow = !(t->flags & kFits) && dx >= -h && dx <= h - 1 && dy >= -h && dy <= h - 1 &&
                      now - t->lastTime > delay;
    const bool fine = (t->flags & kFineAsked) || (PtInRect(&t->thumb, p) && slow);
    int value;
    if (fine) {
        t->flags |= kFine;
        // Screen y grows downwards, so the sign is turned to let an upward move raise the value.
        const int step = vertical(t) ? halfAway(-dy) : halfAway(dx);
        value = limit((int)((LONGLONG)t->position + step), t->minimum, t->maximum);
        const int pixel = valueToPixel(t, value);
        POINT target = p;
        if (vertical(t)) {
            // The cursor is pulled back to the thumb, keeping the grip offset. On 100 pixels for
            // 0..1000, going from 500 to 501 stays on pixel 50, so without this the pointer would
            // soon leave the thumb.
            target.y = pixel - t->dragY;
            target.x = limit(p.x, t->thumb.left, t->thumb.right - 1);
        } else {
            target.x = pixel - t->dragX;
            target.y = limit(p.y, t->thumb.top, t->thumb.bottom - 1);
        }
        if (target.x != p.x || target.y != p.y)
            warpCursor(t, target, kWarping);
        // Remembers the point the cursor was sent to, not p, so the next difference counts real
        // movement only.
        t->lastX = target.x;
        t->lastY = target.y;
    } else {
        t->flags &= ~kFine;
        value = pixelToValue(t, vertical(t) ? p.y + t->dragY : p.x + t->dragX);
        t->lastX = p.x;
        t->lastY = p.y;
    }
    t->lastTime = now;
    if (value != t->lastReported) {
        // Stored before the report, so a callback that asks for the position gets the new one in
        // full.
        t->position = value;
        t->lastReported = value;
        placeThumb(t);
        repaint(t);
        report(t, YQSB_THUMBTRACK, value);
    }
}

// Ends a press from mouse or keyboard. Without the capture it does nothing, so a second call is
// harmless.
void release(Trackbar* t)
{
    if (!holdsCapture(t))
        return;
    const int part = t->pressed;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; code reached from
    // there must find no part pressed.
    t->pressed = -1;
    ReleaseCapture();
    t->flags &= ~kFine;
    if (part == 5)
        report(t, YQSB_THUMBPOSITION, t->lastReported);
    if (t->timer) {
        KillTimer(t->window, kRepeatTimer);
        t->timer = 0;
    }
    report(t, YQSB_ENDSCROLL, 0);
    if (t->flags & kFocus)
        ShowCaret(t->window);
    t->flags &= ~(kButton0 | kButton1);
    // Escape may have changed the position, and both the repaint and the caret read the thumb
    // rectangle.
    placeThumb(t);
    repaint(t);
    moveCaret(t);
}

void keyDown(Trackbar* t, WPARAM vk, LPARAM data)
{
    // During a press the keyboard is ignored except for Escape, which puts back the position from
    // before the press.
    if (holdsCapture(t)) {
        if (vk == VK_ESCAPE) {
            t->position = t->pressPosition;
            release(t);
        }
        return;
    }
    // Keypad digits are dropped here, before digitKey could see them; VK_CLEAR is the keypad 5
    // without Num Lock.
    if (vk == VK_CLEAR || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9))
        return;
    const int code = trackbarKeyCode(vk);
    if (code >= 0) {
        // A scroll key only reports; the owner decides on the step. A digit key, below, sets the
        // position itself and reports the result.
        report(t, code, 0);
        return;
    }
    const int digit = digitKey(vk);
    if (digit >= 0) {
        if (t->pressed < 0) {
            t->position = digitValue(t->minimum, t->maximum, digit);
            placeThumb(t);
            repaint(t);
            moveCaret(t);
            report(t, YQSB_THUMBPOSITION, t->position);
        }
        return;
    }
    notifyKey(owner(t), t->window, t->id, vk, data);
}

void setFocus(Trackbar* t, bool on)
{
    if (on) {
        takeFocusThumbCaret(t, t->thumb, t->insetX, t->insetY, moveCaret);
    } else {
        loseFocus(t);
    }
}

LRESULT privateMessage(Trackbar* t, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT shared;
    // Range messages are tried first and call rangeChanged when the limits change; the switch sees
    // only what is left.
    if (rangeMessage(t, msg, wp, lp, rangeChanged, nullptr, &shared))
        return shared;
    switch (msg) {
    case YQCM_GETPOS: return t->position;
    case YQCM_SETPOS: {
        const int v = limit((int)lp, t->minimum, t->maximum);
        // With a redraw asked for, a value on the same pixel is only stored: on 100 pixels for
        // 0..1000, 500 and 505 look alike. Setting the position sends no notification, so an owner
        // can do it from its scroll handler without starting a loop.
        if (wp && valueToPixel(t, v) == valueToPixel(t, t->position)) {
            t->position = v;
            return v;
        }
        t->position = v;
        // Done even without a redraw, so hit testing matches the new value before the next paint.
        placeThumb(t);
        if (wp) {
            repaint(t);
            moveCaret(t);
        }
        return v;
    }
    case YQTBM_GETTRACKINFO: return (LRESULT)(DWORD)MAKELONG(t->trackLength, t->channel.left);
    case YQCM_SETDEFAULT:
        t->defaultValue = limit((int)lp, t->minimum, t->maximum);
        return t->defaultValue;
    default: return 0;
    }
}

// The messages that a window and an instance handle alike.
const ControlMessages<Trackbar> kMessages = {
    setFocus,
    enableAndLayOut<Trackbar, layout, repaint>,
    keyDown,
    [](Trackbar* t, WPARAM vk) {
        // VK_PRIOR to VK_DOWN covers the paging, Home, End and arrow keys. During a mouse press,
        // release sends the end code instead.
        if (!holdsCapture(t) && vk >= VK_PRIOR && vk <= VK_DOWN)
            report(t, YQSB_ENDSCROLL, 0);
    },
    press,
    [](Trackbar* t, POINT p, WPARAM keys) {
        // Only a double click on the thumb restores the default; elsewhere it counts as another
        // press, so quick clicks on a button all take effect.
        if (hitTest(t, p) != 5) {
            press(t, p, keys);
            return;
        }
        t->position = t->defaultValue;
        placeThumb(t);
        repaint(t);
        moveCaret(t);
        report(t, YQSB_THUMBPOSITION, t->position);
    },
    [](Trackbar* t, POINT p, WPARAM keys) {
        if (!holdsCapture(t))
            return;
        if (t->pressed == 5) {
            drag(t, p, keys);
        } else if (t->pressed >= 0) {
            const int part = hitTest(t, p);
            // A held button springs up when the pointer leaves it and goes down again on return;
            // channel presses have no such look.
            if (t->pressed <= 1)
                setButtonLook(t, part == t->pressed ? part : -1);
        }
    },
    [](Trackbar* t, POINT, bool) { release(t); },
    privateMessage,
    [](Trackbar* t, WPARAM id) {
        // Repeats only while the pointer is still over the pressed part. Paging along the channel
        // thus stops when the thumb arrives under the pointer, since hitTest then answers 5.
        if (id == kRepeatTimer && holdsCapture(t) && t->pressed >= 0 && t->pressed != 5) {
            const int part = hitTest(t, cursorInWindow(t));
            if (part == t->pressed)
                report(t, part, 0);
        }
    },
    nullptr,
    nullptr,
    nullptr,
};

// Gives both kinds of trackbar the same start: range 0..100, position and default 50. Style flags,
// rc and the taper scale are set before layout, which reads them.
void setUp(Trackbar* t, DWORD style, HWND window, int id, HWND ownerWindow, LONG_PTR callerWord, tTRACKBARPROC proc,
           bool windowless, const RECT& rc)
{
    // Forgets the old contents entirely, including a running timer and the thumb bitmap, so it
    // belongs at the start of a record's life only.
    memset((void*)t, 0, sizeof(*t));
    t->style = style;
    bindControl(t, window, id, ownerWindow, callerWord, proc);
    settings();
    t->pressed = -1;
    t->lastReported = -1;
    t->minimum = 0;
    t->maximum = 100;
    t->defaultValue = 50;
    t->position = 50;
    t->taper.compute(0, 100);
    if (style & WS_DISABLED)
        t->flags |= kDisabled;
    if (style & YQTBS_VERTICAL)
        t->flags |= kVertical;
    if (windowless)
        t->flags |= kWindowless;
    t->rc = rc;
    layout(t);
    if (deepDisplay())
        t->flags |= kDeep;
    t->tint = GetSysColor(COLOR_BTNFACE);
}

void paintWindow(Trackbar* t, HDC target)
{
    RECT client;
    GetClientRect(t->window, &client);
    paintBuffered(target, client.right, client.bottom, [t](HDC dc) { paintWhole(t, dc); });
}

const ControlWindow<Trackbar> kWindow = {
    &kMessages,
    [](Trackbar* t, HWND w, const CREATESTRUCTA* cs, const RECT& client) {
        // For a child window hMenu carries the control id, and the creation parameter becomes the
        // caller's word.
        setUp(t, (DWORD)cs->style, w, (int)(INT_PTR)cs->hMenu, creationOwner(cs, w), (LONG_PTR)cs->lpCreateParams,
              windowNotify, false, client);
    },
    [](Trackbar* t) {
        if (t->timer)
            KillTimer(t->window, kRepeatTimer);
    },
    [](Trackbar* t) {
        // A new size changes rc, from which layout derives the rest.
        GetClientRect(t->window, &t->rc);
        layout(t);
    },
    paintWindow,
    moveCaret,
    [](Trackbar* t) { setFlag(t->flags, kDeep, deepDisplay()); },
    captureDialogCode<Trackbar>,
    nullptr,
};

}  // namespace

bool registerTrackbar(HINSTANCE instance)
{
    return registerControlClass(instance, YQKRN_TRACKBAR_CLASS, valueWindowProc<Trackbar, kWindow>);
}

void unregisterTrackbar(HINSTANCE instance) { UnregisterClassA(YQKRN_TRACKBAR_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// The caller allocates the instance, so it needs the size before TrackbarInst_Init.
YQEXPORT int YQAPI TrackbarInst_GetSize(void) { return (int)sizeof(Trackbar); }

YQEXPORT BOOL YQAPI TrackbarInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id, tTRACKBARPROC proc,
                                     LONG_PTR callerWord)
{
    if (!inst)
        return FALSE;
    // The host serves as both window and owner, and reports go straight to the caller's proc
    // rather than through windowNotify.
    setUp((Trackbar*)inst, style, host, id, host, callerWord, proc, true, instanceClient(rect));
    return TRUE;
}

YQEXPORT void YQAPI TrackbarInst_SetId(void* inst, int id) { setInstanceId<Trackbar>(inst, id); }

YQEXPORT void YQAPI TrackbarInst_Move(void* inst, const RECT* rect) { moveInstance<Trackbar, layout>(inst, rect); }

// The thumb takes its thickness from the bitmap, hence the new layout; nothing is repainted. The
// previous bitmap goes back to the caller, but the previous mask does not, so the caller has to
// keep track of it.
YQEXPORT HBITMAP YQAPI TrackbarInst_SetThumbBitmap(void* inst, HBITMAP bitmap, HBITMAP mask)
{
    if (!inst)
        return nullptr;
    Trackbar* t = (Trackbar*)inst;
    HBITMAP previous = t->thumbBitmap;
    t->thumbBitmap = bitmap;
    t->thumbMask = mask;
    layout(t);
    return previous;
}

YQEXPORT RECT YQAPI TrackbarInst_GetThumbRect(void* inst)
{
    RECT r{0, 0, 0, 0};
    if (inst)
        r = ((Trackbar*)inst)->thumb;
    return r;
}

YQEXPORT void YQAPI TrackbarInst_Draw(void* inst, HDC dc)
{
    if (inst && dc)
        drawParts((Trackbar*)inst, dc);
}

YQEXPORT void YQAPI TrackbarInst_DrawThumb(void* inst, HDC dc)
{
    if (inst && dc)
        drawThumb((Trackbar*)inst, dc);
}

YQEXPORT LRESULT YQAPI TrackbarInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!inst)
        return 0;
    Trackbar* t = (Trackbar*)inst;
    // For an instance an erase draws the complete control, background included, into the given DC.
    if (message == WM_ERASEBKGND) {
        if (wParam)
            paintWhole(t, (HDC)wParam);
        return 1;
    }
    bool handled;
    return controlMessage(kMessages, t, message, wParam, lParam, &handled);
}

YQEXPORT int YQAPI Trackbar_DefScrollProc(UINT message, WPARAM code, HWND trackbar, int lineStep, int pageStep)
{
    (void)message;
    return windowDefaultScroll(trackbar, code, lineStep, pageStep, trackbarStep, YQCM_SETPOS, 1);
}

YQEXPORT int YQAPI TrackbarInst_DefScrollProc(void* inst, WPARAM code, LPARAM, int lineStep, int pageStep)
{
    if (!inst)
        return 0;
    Trackbar* t = (Trackbar*)inst;
    // Only the low word holds the scroll code, as in the wParam of a scroll message. YQCM_SETPOS
    // then limits the step's result, redraws where needed and returns the value stored.
    const int next = trackbarStep(t->position, t->minimum, t->maximum, LOWORD(code), lineStep, pageStep);
    return (int)privateMessage(t, YQCM_SETPOS, 1, next);
}
