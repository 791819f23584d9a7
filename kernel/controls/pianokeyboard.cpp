// pianokeyboard.cpp - the piano keyboard: the keys of a range of MIDI key
// numbers, pressed with the mouse (the whole chord of the chosen kind shown
// pressed), reported to the parent like a scroll bar, and lit where the
// owner marks them; with the chord table and the black-key test.
//
// Geometry is worked out along the keyboard (x, or the height minus y for a
// vertical one) and across it (y, or x), then turned into client
// coordinates: a horizontal keyboard has low keys at the left and black keys
// from the top edge, a vertical one low keys at the bottom and black keys
// from the left edge.
#include "controlkit.h"
#include <stdio.h>
#include <string.h>
#include <vector>

namespace talunk {
namespace controls {
namespace {

constexpr int kKeys = 128;
constexpr int kChordKinds = 11;
constexpr int kChordLength = 6;
constexpr LONG kLastChordKind = kChordKinds - 1;
constexpr DWORD kVerticalStyle = 0x0001;
// Goes out in the high word of a scroll message when no key is meant; being above 127 it cannot be
// mistaken for a key number.
constexpr WORD kNoKey = 0xFFFF;
constexpr int kCursorHorizontal = 176, kCursorVertical = 177;

const COLORREF kLit = RGB(0, 128, 0);
const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kSilver = RGB(192, 192, 192);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// Semitone offsets from the pressed key; a row ends at its first negative entry.
const int kChords[kChordKinds][kChordLength] = {
    {0, -1, -1, -1, -1, -1},   {0, 4, 7, 12, -1, -1},  {0, 3, 7, 12, -1, -1}, {0, 4, 7, 11, -1, -1},
    {0, 3, 7, 10, -1, -1},     {0, 3, 6, 10, -1, -1},  {0, 3, 6, 9, -1, -1},  {0, 4, 7, 10, -1, -1},
    {0, 4, 7, 11, 14, -1},     {0, 3, 7, 10, 14, -1},  {0, 12, -1, -2, -1, 0},
};

// The remainder is the place within the octave, so one table serves the whole range: 61 % 12 is 1,
// a black key, and 60 % 12 is 0, a white one.
bool isBlack(int key)
{
    switch ((unsigned)key % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

// The state record, in the order the control's owners read it (0x611).
struct Keyboard {
    // The style as it was at creation. The orientation does not come from here: layout reads it
    // afresh from the window.
    DWORD style;
    HWND window;
    LONG vertical;
    HFONT font;
    LONG firstKey, lastKey;
    LONG currentKey;  // relative to the first key, -1 none
    LONG clientWidth, clientHeight;
    // layout derives these four from the client size and the range, so they are stale after either
    // changes until it runs again. keyEnd depends on the orientation: for a horizontal keyboard it
    // is the x where the keys end, for a vertical one the width of the trailing margin. Go through
    // keyAreaEnd to get the same meaning for both.
    LONG keyLength, whiteWidth, margin, keyEnd;
    LONG chordKind;
    // Indexed by the absolute key number, unlike currentKey. Bit 0 lights the key; the other bits
    // are stored and handed back but do not change the drawing.
    LONG keyStates[kKeys];
    LONG octaveBase;
};

Keyboard* keyboardOf(HWND w) { return (Keyboard*)GetWindowLongPtrA(w, GWLP_USERDATA); }

// Along the keyboard, the extent of the client area; the key area runs
// from the leading margin to the end before the trailing one.
LONG alongExtent(const Keyboard* k) { return k->vertical ? k->clientHeight : k->clientWidth; }
// The exclusive end of the keys along the keyboard. With a client 220 long and a trailing margin
// of 5 it is 215 either way: keyEnd itself when horizontal, 220 - 5 when vertical.
LONG keyAreaEnd(const Keyboard* k) { return k->vertical ? k->clientHeight - k->keyEnd : k->keyEnd; }
LONG blackLength(const Keyboard* k) { return k->keyLength * 2 / 3; }

// Counted from the first key of the range, this is the number of white keys that lie before a key,
// which gives its place. whitesBetween(48, 84) is 21, seven for each of three octaves.
int whitesBetween(int from, int to)  // white keys in [from, to)
{
    int n = 0;
    for (int key = from; key < to; ++key)
        n += isBlack(key) ? 0 : 1;
    return n;
}

// Has to run after a change of size, range or orientation and before the next paint or hit test.
// Example: keys 48 to 83 hold 21 white keys, so a width of 220 gives 220 / 21 = 10 pixels each, a
// rest of 10, two margins of 5 and a keyEnd of 215.
void layout(Keyboard* k)
{
    RECT client;
    GetClientRect(k->window, &client);
    k->clientWidth = client.right;
    k->clientHeight = client.bottom;
    k->vertical = (GetWindowLongA(k->window, GWL_STYLE) & kVerticalStyle) ? 1 : 0;
    int whites = whitesBetween(k->firstKey, k->lastKey + 1);
    // A range of a single black key holds no white one; counting one avoids a division by zero.
    if (whites < 1)
        whites = 1;
    const LONG along = alongExtent(k);
    k->whiteWidth = along / whites;
    // hitTest divides by this width, so it must not become 0. With more white keys than pixels the
    // keys run past the client edge, and the rest, negative then, is raised to 0.
    if (k->whiteWidth < 1)
        k->whiteWidth = 1;
    LONG rest = along - k->whiteWidth * whites;
    if (rest < 0)
        rest = 0;
    // An odd rest puts the extra pixel at the end: 7 splits into 3 and 4.
    k->margin = rest / 2;
    const LONG trailing = rest - k->margin;
    k->keyEnd = k->vertical ? trailing : k->clientWidth - trailing;
    k->keyLength = k->vertical ? k->clientWidth : k->clientHeight;
}

// A rectangle along and across the keyboard, in client coordinates.
RECT toClient(const Keyboard* k, LONG along0, LONG along1, LONG across0, LONG across1)
{
    // The axis is flipped, so the far end along the keyboard becomes the top. In a client 220
    // high, the span 5 to 15 becomes top 205 and bottom 215, which keeps the rectangle in normal
    // order.
    if (k->vertical)
        return RECT{across0, k->clientHeight - along1, across1, k->clientHeight - along0};
    return RECT{along0, across0, along1, across1};
}

// The span of a key along the keyboard.
void keySpan(const Keyboard* k, int key, LONG* start, LONG* end)
{
    // For a white key this is its own start; for a black key it is the seam between its white
    // neighbours. With first key 48, margin 5 and white width 10, key 50 spans 15 to 25, while key
    // 49 has its seam at 15 and spans 13 to 18.
    const LONG border = k->margin + whitesBetween(k->firstKey, key) * k->whiteWidth;
    if (isBlack(key)) {
        const LONG half = k->whiteWidth / 4;
        *start = border - half;
        *end = *start + k->whiteWidth / 2;
    } else {
        *start = border;
        *end = border + k->whiteWidth;
    }
}

RECT keyRect(const Keyboard* k, int key)
{
    LONG a0, a1;
    keySpan(k, key, &a0, &a1);
    return toClient(k, a0, a1, 0, isBlack(key) ? blackLength(k) : k->keyLength);
}

// The test against kKeys also protects keyStates, which the drawing code indexes with the key
// number.
bool inRange(const Keyboard* k, int key) { return key >= k->firstKey && key <= k->lastKey && key < kKeys; }

// The key under a client point, relative to the first key, or -1.
LONG hitTest(const Keyboard* k, POINT p)
{
    const LONG along = k->vertical ? k->clientHeight - p.y : p.x;
    const LONG across = k->vertical ? p.x : p.y;
    // The ends are exclusive, and the margins count as no key. Testing along against the margin
    // first also keeps the division below from seeing a negative value, which would round towards
    // zero and hit the first key.
    if (along < k->margin || along >= keyAreaEnd(k) || across < 0 || across >= k->keyLength)
        return -1;
    const LONG white = (along - k->margin) / k->whiteWidth;
    int key = k->firstKey, seen = -1;
    // Walks to the white key with the ordinal found above; seen starts at -1 so that the first
    // white key has ordinal 0. Running off the end means the range has too few white keys, as with
    // a lone black one.
    for (; key <= k->lastKey; ++key)
        if (!isBlack(key) && ++seen == white)
            break;
    if (key > k->lastKey)
        return -1;
    // Within the length of the black keys, the outer quarters of a white key belong to its black
    // neighbours if these are in the range. With margin 5 and white width 10, along 14 falls in
    // key 48 at offset 9; that is at least 10 - 2, so the hit is key 49 and the result 1.
    if (across < blackLength(k)) {
        const LONG within = along - k->margin - white * k->whiteWidth;
        if (within < k->whiteWidth / 4 && key - 1 >= k->firstKey && isBlack(key - 1))
            key -= 1;
        else if (within >= k->whiteWidth - k->whiteWidth / 4 && key + 1 <= k->lastKey && isBlack(key + 1))
            key += 1;
    }
    return key - k->firstKey;
}

// Looks only along the keyboard, so a point beyond the keys crosswise still counts; hitTest is
// stricter.
bool inKeyArea(const Keyboard* k, POINT p)
{
    const LONG along = k->vertical ? k->clientHeight - p.y : p.x;
    return along >= k->margin && along < keyAreaEnd(k);
}

// ---- Drawing ----

struct Gdi {
    // Owns the brushes and pens made through it and deletes them when it goes out of scope. The DC
    // is borrowed and must outlive it.
    explicit Gdi(HDC dc) : dc_(dc) {}
    ~Gdi()
    {
        for (HGDIOBJ o : made_)
            DeleteObject(o);
    }
    HBRUSH brush(COLORREF c) { return keep(CreateSolidBrush(c)); }
    void fill(const RECT& r, COLORREF c) { FillRect(dc_, &r, brush(c)); }
    void outline(const RECT& r)
    {
        // Both old objects are selected back before returning, since the destructor deletes the
        // pen and GDI does not delete an object that is still selected into a DC.
        HGDIOBJ pen = SelectObject(dc_, keep(CreatePen(PS_SOLID, 1, kBlack)));
        HGDIOBJ fillBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        Rectangle(dc_, r.left, r.top, r.right, r.bottom);
        SelectObject(dc_, fillBrush);
        SelectObject(dc_, pen);
    }
    template <class T> T keep(T o)
    {
        made_.push_back(o);
        return o;
    }

private:
    HDC dc_;
    std::vector<HGDIOBJ> made_;
};

// A one-pixel line across the keyboard at `along`, or along it at `across`,
// within the key's extent.
void lineAcross(const Keyboard* k, Gdi& g, LONG along, LONG across0, LONG across1, COLORREF c)
{
    g.fill(toClient(k, along, along + 1, across0, across1), c);
}
void lineAlong(const Keyboard* k, Gdi& g, LONG along0, LONG along1, LONG across, COLORREF c)
{
    g.fill(toClient(k, along0, along1, across, across + 1), c);
}

void drawBlack(const Keyboard* k, HDC dc, int key, bool pressed)
{
    Gdi g(dc);
    LONG a0, a1;
    keySpan(k, key, &a0, &a1);
    const LONG length = blackLength(k);
    const RECT r = toClient(k, a0, a1, 0, length);
    g.fill(r, (k->keyStates[key] & 1) ? kLit : kBlack);
    g.outline(r);
    // The shading needs room inside the outline; smaller keys stay plain.
    if (a1 - a0 > 2 && length > 2) {
        lineAlong(k, g, a0 + 1, a1 - 1, length - 2, kWhite);
        if (pressed) {
            lineAlong(k, g, a0 + 1, a1 - 1, length - 3, kWhite);
            lineAlong(k, g, a0 + 1, a1 - 1, length - 4, kGrey);
        } else {
            lineAcross(k, g, a0 + 1, 1, length - 2, kWhite);
        }
    }
}

void drawLabel(const Keyboard* k, HDC dc, int key, const RECT& zone, bool lit)
{
    char text[16];
    // A whole octave shares one number: with an octave base of 5, key 60 gives 5 + 5 - 5 = 5 and
    // key 48 gives 4.
    snprintf(text, sizeof text, "%d", (int)(k->octaveBase + key / 12 - 5));
    HGDIOBJ oldFont = k->font ? SelectObject(dc, k->font) : nullptr;
    SetTextColor(dc, kBlack);
    SetBkColor(dc, lit ? kLit : kWhite);
    SetBkMode(dc, OPAQUE);
    RECT r = zone;
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont)
        SelectObject(dc, oldFont);
}

void drawWhite(const Keyboard* k, HDC dc, int key, bool pressed, HBRUSH button)
{
    LONG a0, a1;
    keySpan(k, key, &a0, &a1);
    const bool lit = (k->keyStates[key] & 1) != 0;
    // A pressed key is drawn one pixel shorter, and the strip this uncovers is filled with the
    // parent's button brush so that no old pixels remain there.
    const LONG length = pressed ? k->keyLength - 1 : k->keyLength;
    {
        Gdi g(dc);
        if (pressed) {
            const RECT strip = toClient(k, a0, a1, length, k->keyLength);
            FillRect(dc, &strip, button);
        }
        const RECT r = toClient(k, a0, a1, 0, length);
        g.fill(r, lit ? kLit : kWhite);
        g.outline(r);
        if (pressed && a1 - a0 > 4) {
            lineAcross(k, g, a0 + 1, 1, length - 1, kGrey);
            lineAcross(k, g, a1 - 2, 1, length - 1, kGrey);
            lineAcross(k, g, a0 + 2, 1, length - 1, kSilver);
        }
    }
    // Only the first key of an octave carries a number. The text is clipped to the part below the
    // black keys, inside the outline.
    if (key % 12 == 0) {
        RECT zone = toClient(k, a0 + 1, a1 - 1, blackLength(k), length - 1);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        const int had = GetClipRgn(dc, clip);
        IntersectClipRect(dc, zone.left, zone.top, zone.right, zone.bottom);
        drawLabel(k, dc, key, zone, lit);
        // GetClipRgn returns 1 if the DC had a clip region and 0 if it had none, in which case
        // null removes the one set here. SelectClipRgn works on a copy, so the region can be
        // deleted at once.
        SelectClipRgn(dc, had == 1 ? clip : nullptr);
        DeleteObject(clip);
    }
    // The halves of the black neighbours that lie over this key.
    const RECT mine = toClient(k, a0, a1, 0, k->keyLength);
    // Painting the white key has wiped these halves, so they are drawn again, clipped to this key
    // to leave the other white neighbour alone. They are drawn unpressed; no chord row has offsets
    // one semitone apart, so this does not undo another pressed key of the same chord.
    for (int n : {key - 1, key + 1}) {
        if (!inRange(k, n) || !isBlack(n))
            continue;
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        const int had = GetClipRgn(dc, clip);
        IntersectClipRect(dc, mine.left, mine.top, mine.right, mine.bottom);
        drawBlack(k, dc, n, false);
        SelectClipRgn(dc, had == 1 ? clip : nullptr);
        DeleteObject(clip);
    }
}

// The parent may choose the background through WM_CTLCOLORBTN. The brush belongs to the parent or
// the system, so it is passed around separately and not handed to Gdi, which would delete it.
HBRUSH buttonBrush(const Keyboard* k, HDC dc)
{
    HWND parent = GetParent(k->window);
    HBRUSH b = parent ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)k->window) : nullptr;
    return b ? b : GetSysColorBrush(COLOR_BTNFACE);
}

void drawKey(const Keyboard* k, HDC dc, int key, bool pressed, HBRUSH button)
{
    if (isBlack(key))
        drawBlack(k, dc, key, pressed);
    else
        drawWhite(k, dc, key, pressed, button);
}

// Repaints one key now, through an off-screen bitmap of its size.
void repaintKey(const Keyboard* k, int key, bool pressed)
{
    if (!inRange(k, key) || !IsWindowVisible(k->window))
        return;
    HDC screen = GetDC(k->window);
    if (!screen)
        return;
    RECT r = keyRect(k, key);
    RECT client{0, 0, k->clientWidth, k->clientHeight};
    IntersectRect(&r, &r, &client);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HBRUSH button = buttonBrush(k, screen);
    if (w > 0 && h > 0) {
        Offscreen off(screen, w, h);
        if (off.ok()) {
            // Shifts the origin so that the drawing code can go on using client coordinates: the
            // key's top left corner lands on pixel 0, 0 of the bitmap.
            SetViewportOrgEx(off.dc(), -r.left, -r.top, nullptr);
            drawKey(k, off.dc(), key, pressed, button);
            SetViewportOrgEx(off.dc(), 0, 0, nullptr);
            off.copyTo(screen, r.left, r.top);
        } else {
            // Without a bitmap the key is drawn straight to the window, clipped to its own
            // rectangle.
            IntersectClipRect(screen, r.left, r.top, r.right, r.bottom);
            drawKey(k, screen, key, pressed, button);
        }
    }
    ReleaseDC(k->window, screen);
}

// A key with the keys of its chord: every offset of the chord kind within
// the range and below 128.
template <class Each> void forChord(const Keyboard* k, LONG index, Each each)
{
    // Callers pass currentKey unchecked, so -1 has to mean no keys at all.
    if (index < 0)
        return;
    const int base = k->firstKey + index;
    // With first key 48, index 12 and chord kind 1, the callback gets 60, 64, 67 and 72. Notes
    // beyond the range are skipped one by one, and the rest of the chord still sounds through to
    // the callback.
    for (int off : kChords[k->chordKind]) {
        if (off < 0)
            break;
        if (inRange(k, base + off))
            each(base + off);
    }
}
void repaintChord(const Keyboard* k, LONG index, bool pressed)
{
    forChord(k, index, [&](int key) { repaintKey(k, key, pressed); });
}

void paintAll(Keyboard* k, HDC target)
{
    const RECT client{0, 0, k->clientWidth, k->clientHeight};
    HBRUSH button = buttonBrush(k, target);
    paintBuffered(target, client.right, client.bottom, [&](HDC dc) {
        FillRect(dc, &client, button);
        IntersectClipRect(dc, 0, 0, client.right, client.bottom);
        // White keys first: each paints the black halves over it again.
        for (int key = k->firstKey; key <= k->lastKey && key < kKeys; ++key)
            if (!isBlack(key))
                drawKey(k, dc, key, false, button);
        for (int key = k->firstKey; key <= k->lastKey && key < kKeys; ++key)
            if (isBlack(key))
                drawKey(k, dc, key, false, button);
        // A press in progress stays shown, with its chord.
        forChord(k, k->currentKey, [&](int key) { drawKey(k, dc, key, true, button); });
    });
}

// ---- Mouse ----

void notify(Keyboard* k, int code, WORD key)
{
    // Follows the layout of a scroll message: the code in the low word, the key number in the high
    // word. The call is synchronous, so the record should already be up to date when it is made.
    if (HWND parent = GetParent(k->window))
        SendMessageA(parent, k->vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, key), (LPARAM)k->window);
}
WORD keyNumber(const Keyboard* k, LONG index) { return index < 0 ? kNoKey : (WORD)(k->firstKey + index); }

void press(Keyboard* k, POINT p)
{
    // A press while the capture is held is ignored, so one press cannot start inside another.
    if (!IsWindowEnabled(k->window) || !inKeyArea(k, p) || GetCapture() == k->window)
        return;
    SetCapture(k->window);
    // May be -1, as inKeyArea ignores the crosswise position. The capture stays, and move picks up
    // the first key the mouse reaches.
    k->currentKey = hitTest(k, p);
    if (k->currentKey >= 0) {
        repaintChord(k, k->currentKey, true);
        notify(k, YQSB_THUMBTRACK, keyNumber(k, k->currentKey));
    }
}

void move(Keyboard* k, POINT p)
{
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < k->clientWidth && p.y < k->clientHeight;
    const LONG key = inside ? hitTest(k, p) : -1;
    // Moves within one key are dropped here, so the parent hears of a key once and not for each
    // pixel.
    if (key == k->currentKey)
        return;
    // The old chord goes up before the new one goes down, so notes common to both end up pressed.
    // Leaving the client area gives key -1 and reports kNoKey.
    repaintChord(k, k->currentKey, false);
    k->currentKey = key;
    repaintChord(k, key, true);
    notify(k, YQSB_THUMBTRACK, keyNumber(k, key));
}

void release(Keyboard* k, POINT p)
{
    if (GetCapture() == k->window)
        ReleaseCapture();
    const LONG key = k->currentKey;
    // Cleared before the repaint and the notification, so that a paint caused by the parent's
    // handler no longer shows the chord.
    k->currentKey = -1;
    if (key < 0)
        return;
    repaintChord(k, key, false);
    // A negative x is the sign for a cancelled press, as passed for Escape: the parent gets kNoKey
    // and no final position. Otherwise the key last tracked is final, not one worked out from the
    // point.
    if (p.x < 0)
        notify(k, YQSB_THUMBTRACK, kNoKey);
    else
        notify(k, YQSB_THUMBPOSITION, keyNumber(k, key));
}

LRESULT setRange(Keyboard* k, LPARAM lp)
{
    const LRESULT previous = MAKELONG(k->firstKey, k->lastKey);
    // The range stays within the 128 keys, first to last.
    LONG first = limit((int)LOWORD(lp), 0, kKeys - 1);
    LONG last = limit((int)(SHORT)HIWORD(lp), 0, kKeys - 1);
    // A reversed pair is swapped: 72 and 48 become the range 48 to 72.
    if (last < first) {
        const LONG t = first;
        first = last;
        last = t;
    }
    k->firstKey = first;
    k->lastKey = last;
    // The index is relative to the old first key and would name another key after the change.
    k->currentKey = -1;
    layout(k);
    InvalidateRect(k->window, nullptr, TRUE);
    return previous;
}

LRESULT privateMessage(Keyboard* k, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case YQKB_SETKEYSTATES: {
        // Expects 128 entries, indexed by absolute key number. States outside the shown range are
        // stored too and appear once the range covers them.
        const LONG* states = (const LONG*)lp;
        if (!states)
            return 0;
        for (int key = 0; key < kKeys; ++key) {
            const bool changed = k->keyStates[key] != states[key];
            k->keyStates[key] = states[key];
            if (changed && wp) {
                // The check for index >= 0 keeps the -1 of "no press" from matching the key just
                // below the range.
                const LONG index = key - k->firstKey;
                repaintKey(k, key, index >= 0 && index == k->currentKey);
            }
        }
        return 0;
    }
    case YQKB_GETKEYSTATES:
        if (lp)
            memcpy((void*)lp, k->keyStates, sizeof(k->keyStates));
        return 0;
    case YQKB_SETCHORD: {
        const LONG previous = k->chordKind;
        // The unsigned comparison catches negative values as well: both 11 and -1 become 10. The
        // kind indexes kChords without further checks.
        k->chordKind = (ULONG)wp > (ULONG)kLastChordKind ? kLastChordKind : (LONG)wp;
        return previous;
    }
    case YQKB_GETCHORD: return k->chordKind;
    case YQKB_SETRANGE: return setRange(k, lp);
    case YQKB_GETRANGE: return MAKELONG(k->firstKey, k->lastKey);
    // Hands out the live record, not a copy; the pointer dies with the window at WM_NCDESTROY.
    case YQKB_GETSTATE: return (LRESULT)k;
    case YQKB_SETOCTAVEBASE: {
        const LONG previous = k->octaveBase;
        k->octaveBase = (LONG)wp;
        InvalidateRect(k->window, nullptr, FALSE);
        return previous;
    }
    }
    return 0;
}

LRESULT CALLBACK keyboardProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Keyboard* k = keyboardOf(w);
    if (msg == WM_CREATE) {
        // LPTR zeroes the memory, so the key states, font and chord kind start at 0. Returning -1
        // makes the window's creation fail.
        k = (Keyboard*)LocalAlloc(LPTR, sizeof(Keyboard));
        if (!k)
            return -1;
        k->style = ((const CREATESTRUCTA*)lp)->style;
        k->window = w;
        k->firstKey = 48;
        k->lastKey = 83;
        k->currentKey = -1;
        k->octaveBase = 5;
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)k);
        layout(k);
        return 0;
    }
    // Messages that arrive before WM_CREATE or after WM_NCDESTROY find no record.
    if (!k)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        LocalFree(k);
        break;
    // No repaint is requested here; the class styles CS_HREDRAW and CS_VREDRAW see to that.
    case WM_SIZE: layout(k); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintAll(k, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintAll(k, (HDC)wp); return 0;
    // paintAll covers the whole client area, so erasing would only add flicker.
    case WM_ERASEBKGND: return 0;
    case WM_SETFONT:
        k->font = (HFONT)wp;
        if (lp)
            InvalidateRect(w, nullptr, FALSE);
        break;
    case WM_GETFONT: return (LRESULT)k->font;
    // During a press all keys are claimed, so that a dialog does not take the Escape that cancels
    // it.
    case WM_GETDLGCODE: return GetCapture() == w ? DLGC_WANTALLKEYS : DLGC_STATIC;
    case WM_SETCURSOR: {
        const POINT p = messagePoint(w);
        SetCursor(inKeyArea(k, p) ? YqGetUICursor(k->vertical ? kCursorVertical : kCursorHorizontal)
                                  : LoadCursorA(nullptr, IDC_ARROW));
        return 1;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click and
    // must press as well. The casts to short keep coordinates left of or above the window
    // negative.
    case WM_LBUTTONDBLCLK: press(k, POINT{(short)LOWORD(lp), (short)HIWORD(lp)}); return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == w)
            move(k, POINT{(short)LOWORD(lp), (short)HIWORD(lp)});
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == w)
            release(k, POINT{(short)LOWORD(lp), (short)HIWORD(lp)});
        return 0;
    case WM_CANCELMODE:
        // Ends like a normal release: x is 0, so the key held is reported as final.
        if (GetCapture() == w || k->currentKey >= 0)
            release(k, POINT{0, 0});
        break;
    case WM_KEYUP:
        if (wp == VK_ESCAPE && GetCapture() == w)
            release(k, POINT{-1, -1});
        return 0;
    default:
        if (msg >= YQKB_SETKEYSTATES && msg <= YQKB_SETOCTAVEBASE)
            return privateMessage(k, msg, wp, lp);
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerPianoKeyboard(HINSTANCE instance)
{
    return registerClassOf(instance, YQKRN_KEYBOARD_CLASS, keyboardProc,
                           CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR), nullptr);
}

void unregisterPianoKeyboard(HINSTANCE instance) { UnregisterClassA(YQKRN_KEYBOARD_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

YQEXPORT const int* YQAPI GetChordKeys(UINT kind)
{
    // An unknown kind gives row 0, the single key, whereas YQKB_SETCHORD falls back to the last
    // kind. The row is static storage; read it up to the first negative entry.
    return talunk::controls::kChords[kind > (UINT)talunk::controls::kLastChordKind ? 0 : kind];
}

YQEXPORT int YQAPI IsAccidental(UINT key) { return talunk::controls::isBlack((int)(key % 12)) ? 1 : 0; }
