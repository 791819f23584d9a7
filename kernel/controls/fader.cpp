// fader.cpp - the kernel's level slider: the window class
// "YqKrn_Fader_Class" and its windowless instance share one record and one
// set of routines (layout, taper mapping, input, painting).
#include <new>
#include <string.h>
#include "valuecontrol.h"
#include "talunk/fader.h"

namespace talunk {
namespace controls {
namespace {

// The fader's own state bits, above the shared ones.
enum FaderFlag : DWORD {
    kVertical = 1u << 3,
    kStereo = 1u << 4,
    // Layout clears and decides this bit and the next two afresh. All three go up together when
    // the rectangle is too small; otherwise kNoTicks follows the style and kNoThumbs follows
    // kDisabled.
    kNoTicks = 1u << 5,
    kNoTrack = 1u << 6,
    kNoThumbs = 1u << 7,
    kOwnerBackground = 1u << 8,
    kCache = 1u << 9,
    kDeep = 1u << 10,
    // Set when the travel has at least one pixel for every step of the range. Slow dragging then
    // needs no fine mode, because each value can be reached directly.
    kOnePixel = 1u << 11,
    kModifier = 1u << 12,
    kFine = 1u << 13,
    kWarping = 1u << 14,
    kRightDuring = 1u << 15,
    kCaretStale = 1u << 16,
};

// The across extents and the split change only in layout; rc is rebuilt from them by placeThumbs
// whenever a value moves.
struct Thumb {
    RECT rc;
    // Across position of the dividing line. On a stereo fader, the half facing the other thumb
    // grabs both channels.
    int split;
    int acrossLo, acrossHi;  // extent across the track
};

// Must stay a plain record: setUp clears it with memset, and an instance lives in memory the
// caller supplies.
struct Fader {
    DWORD style, flags;
    int minimum, maximum, defaultValue;
    LONG values[2];
    DWORD channels;
    TaperScale taper;
    HWND window;
    int id;
    HWND owner;
    // prevRc is the place occupied before the last move, kept so that the background fill can
    // erase it. area is rc after layout has trimmed it, and track includes the margin at both
    // ends.
    RECT rc, prevRc, area, track;
    int inset, trackBreadth, travel, margin;
    int thumbLength, bevelX, bevelY;
    int grabX, grabY, lastX, lastY;
    DWORD lastTime;
    int lineStep, pageStep;
    // Both values as they stood at the press. Escape restores them, and a coarse drag measures
    // from them.
    LONG saved[2];
    // The hitTest code of the press in progress, or -1 when there is none. Code 0 is a real press,
    // so test the sign and not for zero.
    int pressCode;
    UINT_PTR timer;
    Thumb thumbs[2];
    // Bit 0 is channel 0 and bit 1 is channel 1. Steps, drags and keys act on every channel in the
    // mask, while activeIndex names the one channel that the pointer is measured against.
    DWORD activeMask;
    int activeIndex;
    COLORREF tint;
    HBITMAP caretBitmap, cache;
    // Owned by the caller: tearDown leaves both alone, and FaderInst_SetThumbBitmap hands back the
    // bitmap it replaces.
    HBITMAP thumbBitmap, thumbMask;
    LONG_PTR callerWord;
    tSCROLLPROC proc;
};

// One record for all faders, counted by live. The memory DC exists from the first acquireShared to
// the matching last releaseShared, and refreshCaret draws with it.
struct Shared {
    int live = 0;
    HDC memory = nullptr;
    DragSettings drag;
};
Shared gShared;

void acquireShared()
{
    if (gShared.live++ == 0)
        gShared.memory = CreateCompatibleDC(nullptr);
    gShared.drag.readOnce();
}

void releaseShared()
{
    // The test for a positive count comes first, so a surplus release cannot take the count below
    // zero.
    if (gShared.live > 0 && --gShared.live == 0 && gShared.memory) {
        DeleteDC(gShared.memory);
        gShared.memory = nullptr;
    }
}

bool vertical(const Fader* f) { return (f->flags & kVertical) != 0; }
// A disabled fader has kNoThumbs alone, so both bits are needed to recognise the too-small case.
bool tooSmall(const Fader* f) { return (f->flags & kNoThumbs) && (f->flags & kNoTrack); }

// The scroll procedure that window faders are set up with; it turns a notification into a message
// to the owner. Without an owner the notification is dropped.
void WINAPI windowNotify(void* record, int id, LONG_PTR callerWord, int code, const LONG* values, DWORD mask)
{
    Fader* f = (Fader*)record;
    HWND to = owner(f);
    if (!to)
        return;
    if (f->style & YQFS_NOTIFY) {
        sendScrollNotify(to, f->window, id, callerWord, f->channels, code, values, mask);
        return;
    }
    // A plain scroll message has room for 16 bits of channel 0 only, and only with codes 4 and 5.
    // A value of 70000 arrives as 4464 and -1 as 65535, so an owner with a wider range has to ask
    // for the position.
    const WORD high = (code == 4 || code == 5) ? (WORD)(values[0] & 0xFFFF) : 0;
    SendMessageA(to, vertical(f) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), (LPARAM)f->window);
}

// The procedure receives a pointer to the live values, not a copy. Callers therefore update the
// values first, so that it sees the new state.
void notify(Fader* f, int code, DWORD mask)
{
    if (f->proc)
        f->proc(f, f->id, f->callerWord, code, f->values, mask);
}
void notify(Fader* f, int code) { notify(f, code, f->activeMask); }

// Built anew for every conversion, so it cannot go stale after a layout or range change. It points
// into the record when a taper is in use and must not outlive it.
TrackGeometry geometry(const Fader* f)
{
    return {f->minimum, f->maximum, f->travel, f->margin, f->track, vertical(f),
            (f->style & YQFS_TAPER) ? &f->taper : nullptr};
}
int valueToPixel(const Fader* f, int v) { return trackValueToPixel(geometry(f), v); }
int pixelToValue(const Fader* f, int p) { return trackPixelToValue(geometry(f), p); }

// Turns values into thumb rectangles. It has to follow every change of a value, the range or the
// layout, since hit testing, painting and the caret all read these rectangles.
void placeThumbs(Fader* f)
{
    for (DWORD c = 0; c < f->channels; ++c) {
        Thumb& t = f->thumbs[c];
        // The pixel is the centre of the thumb: with a length of 20 and a centre at 50 the thumb
        // covers 40 to 60.
        const int start = valueToPixel(f, f->values[c]) - f->thumbLength / 2;
        if (vertical(f))
            t.rc = {t.acrossLo, start, t.acrossHi, start + f->thumbLength};
        else
            t.rc = {start, t.acrossLo, start + f->thumbLength, t.acrossHi};
    }
    // The caret picture is drawn from the thumb rectangles, so it is out of date once they move.
    if (f->flags & kFocus)
        f->flags |= kCaretStale;
}

void dropCache(Fader* f)
{
    if (f->cache) {
        DeleteObject(f->cache);
        f->cache = nullptr;
    }
}

// Derives all measurements from rc, the style and the thumb bitmap, then places the thumbs and
// drops the cached background. Style, range, taper and values are read here and have to be set
// beforehand.
void layout(Fader* f)
{
    f->area = f->rc;
    const bool stereo = (f->flags & kStereo) != 0;
    int breadth = vertical(f) ? f->area.right - f->area.left : f->area.bottom - f->area.top;
    // An even breadth loses one pixel, so that the two stereo halves can share a middle line and
    // be equally wide.
    if (stereo && breadth > 0 && breadth % 2 == 0) {
        if (vertical(f))
            --f->area.right;
        else
            --f->area.bottom;
        --breadth;
    }
    f->bevelX = f->bevelY = 2;
    if (f->thumbBitmap) {
        BITMAP bm{};
        GetObjectA(f->thumbBitmap, sizeof(bm), &bm);
        f->thumbLength = vertical(f) ? bm.bmHeight : bm.bmWidth;
    } else {
        f->thumbLength = (f->style & 0x0030) == 0x0010 ? 10 : 20;
    }
    const bool slot = (f->style & 0x0300) == 0x0100;
    f->trackBreadth = slot ? 10 : 8;
    f->margin = slot ? 1 : 2;
    const int L = f->thumbLength, m = f->margin;
    const int length = vertical(f) ? f->area.bottom - f->area.top : f->area.right - f->area.left;
    int needBreadth = f->trackBreadth;
    if (stereo && needBreadth < (vertical(f) ? 14 : 28))
        needBreadth = vertical(f) ? 14 : 28;
    f->flags &= ~(kNoTicks | kNoTrack | kNoThumbs | kOnePixel);
    // Both directions must fit. A thumb of 20 with a margin of 2 needs a length of 36; at 35
    // nothing is drawn and no press is taken. The travel is zeroed and the thumbs are not placed.
    if (length < 2 * L - 2 * m || breadth < needBreadth) {
        f->flags |= kNoTicks | kNoTrack | kNoThumbs;
        f->travel = 0;
        dropCache(f);
        return;
    }
    if (!(f->style & 0xF000))
        f->flags |= kNoTicks;
    if (f->flags & kDisabled)
        f->flags |= kNoThumbs;
    const int lo = vertical(f) ? f->area.left : f->area.top;
    const int hi = lo + breadth;
    if (!stereo) {
        f->thumbs[0].acrossLo = lo;
        f->thumbs[0].acrossHi = hi;
        f->thumbs[0].split = lo + breadth / 2;
    } else {
        Thumb& a = f->thumbs[0];
        Thumb& b = f->thumbs[1];
        a.acrossLo = lo;
        // The halves overlap by one pixel. For a breadth of 29 starting at 0, channel 0 spans 0 to
        // 15 and channel 1 spans 14 to 29.
        a.acrossHi = lo + breadth / 2 + (breadth % 2);
        b.acrossLo = lo + breadth / 2;
        b.acrossHi = hi;
        a.split = a.acrossLo + (a.acrossHi - a.acrossLo) / 2;
        // Mirrors the two-pixel groove of channel 0. With the breadth of 29, the grooves start at
        // 7 and 20 and cover 7-8 and 20-21, each 7 pixels from its outer edge.
        b.split = b.acrossHi - (a.acrossHi - a.acrossLo) / 2 - 2;
    }
    f->inset = (breadth - f->trackBreadth) / 2;
    const int extra = slot ? 0 : 1;
    if (vertical(f)) {
        // The track is the travel plus a margin at each end, so a thumb at either limit just
        // touches the edge of the area. For a length of 120, a thumb of 20 and a margin of 2, it
        // runs from 8 to 112, and the centre travels from 10 to 110.
        f->track = {f->area.left + f->inset, f->area.top + L / 2 - m, f->area.left + breadth - f->inset + extra,
                    f->area.bottom - (L - m - L / 2)};
        if (f->track.right > f->area.right)
            f->track.right = f->area.right;
    } else {
        f->track = {f->area.left + L / 2 - m, f->area.top + f->inset, f->area.right - (L - m - L / 2),
                    f->area.top + breadth - f->inset + extra};
        if (f->track.bottom > f->area.bottom)
            f->track.bottom = f->area.bottom;
    }
    f->travel = length - L;
    // Widened to 64 bits because maximum minus minimum can exceed an int, for example when the
    // range is all of int.
    if ((LONGLONG)f->travel >= (LONGLONG)f->maximum - f->minimum)
        f->flags |= kOnePixel;
    placeThumbs(f);
    // The cached picture holds background, ticks and track at the old measurements. Value changes
    // do not come through here, so they keep the cache.
    dropCache(f);
}

void repaint(Fader* f) { repaintControl(f, kWindowless); }

// Channel under the point (channel 0 first), and whether on its inner half.
int thumbAt(const Fader* f, POINT p, bool* inner)
{
    if (f->flags & kNoThumbs)
        return -1;
    // In the shared middle line of a stereo fader both rectangles match, and channel 0 wins. On a
    // miss *inner is left untouched, so callers initialise it.
    for (DWORD c = 0; c < f->channels; ++c) {
        if (PtInRect(&f->thumbs[c].rc, p)) {
            if (inner) {
                const int across = vertical(f) ? p.x : p.y;
                *inner = f->channels == 2 && (c == 0 ? across >= f->thumbs[0].split : across < f->thumbs[1].split);
            }
            return (int)c;
        }
    }
    return -1;
}

// Returns the scroll code for a point: 5 on a thumb, 2 or 3 on the track beside it, 0 or 1 in the
// area outside the track, -1 for nothing. A hit on a thumb also selects the active channels, and
// doubleClick calls it for that effect alone.
int hitTest(Fader* f, POINT p)
{
    if ((f->flags & (kDisabled | kNoThumbs)) || !PtInRect(&f->area, p))
        return -1;
    bool inner = false;
    const int c = thumbAt(f, p, &inner);
    if (c >= 0) {
        f->activeIndex = c;
        // The inner half of a stereo thumb selects both channels, the outer half only its own.
        f->activeMask = inner ? 3u : (1u << c);
        return 5;
    }
    const RECT& t = f->thumbs[f->activeIndex].rc;
    // Compared with the active thumb, and higher values lie upwards or to the right. With a
    // horizontal thumb at 40 to 60, a press at x = 80 gives 2 on the track and 0 above or below
    // it.
    const bool maxSide = vertical(f) ? p.y < t.top : p.x >= t.right;
    if (PtInRect(&f->track, p))
        return maxSide ? 2 : 3;
    return maxSide ? 0 : 1;
}

// Applies the internal step of a code to the active channels.
void internalStep(Fader* f, int code)
{
    const LONGLONG page = (LONGLONG)f->pageStep * (ctrlDown() ? 10 : 1);
    for (DWORD c = 0; c < f->channels; ++c) {
        if (!(f->activeMask & (1u << c)))
            continue;
        // Computed in 64 bits and limited afterwards, so a large page near the end of the range
        // stops at the limit instead of wrapping.
        LONGLONG v = f->values[c];
        switch (code) {
        case 0: v += f->lineStep; break;
        case 1: v -= f->lineStep; break;
        case 2: v += page; break;
        case 3: v -= page; break;
        // When the range spans zero, code 6 goes to zero, and to the maximum only with Ctrl held.
        // For -60 to 12 that means 0, or 12 with Ctrl.
        case 6: v = (f->minimum < 0 && f->maximum > 0 && !ctrlDown()) ? 0 : f->maximum; break;
        case 7: v = f->minimum; break;
        default: break;
        }
        if (v > f->maximum)
            v = f->maximum;
        if (v < f->minimum)
            v = f->minimum;
        f->values[c] = (LONG)v;
    }
}

void setActive(Fader* f, int value)
{
    for (DWORD c = 0; c < f->channels; ++c)
        if (f->activeMask & (1u << c))
            f->values[c] = value;
}

void limitAll(Fader* f)
{
    f->defaultValue = limit(f->defaultValue, f->minimum, f->maximum);
    for (DWORD c = 0; c < f->channels; ++c)
        f->values[c] = limit(f->values[c], f->minimum, f->maximum);
}

// Called once the new minimum and maximum are in the record. The taper and the limited values have
// to be ready before placeThumbs converts them to pixels.
void rangeChanged(Fader* f, bool redraw)
{
    f->taper.compute(f->minimum, f->maximum);
    limitAll(f);
    f->flags &= ~kOnePixel;
    if ((LONGLONG)f->travel >= (LONGLONG)f->maximum - f->minimum)
        f->flags |= kOnePixel;
    placeThumbs(f);
    dropCache(f);
    if (redraw)
        repaint(f);
}

// ---- painting ----

void drawTicks(const Fader* f, HDC dc)
{
    const COLORREF dark = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int start = vertical(f) ? f->track.bottom - f->margin : f->track.left + f->margin;
    const int dir = vertical(f) ? -1 : 1;
    auto mark = [&](int d) {
        const int p = start + dir * d;
        if (vertical(f)) {
            const int x0 = f->track.left - 5 < f->area.left ? f->area.left : f->track.left - 5;
            const int x1 = f->track.right + 5 > f->area.right ? f->area.right : f->track.right + 5;
            hLine(dc, x0, x1, p, dark);
            hLine(dc, x0, x1, p + 1, light);
        } else {
            const int y0 = f->track.top - 5 < f->area.top ? f->area.top : f->track.top - 5;
            const int y1 = f->track.bottom + 5 > f->area.bottom ? f->area.bottom : f->track.bottom + 5;
            vLine(dc, p, y0, y1, dark);
            vLine(dc, p + 1, y0, y1, light);
        }
    };
    mark(0);
    // Ticks are 10 pixels apart whatever the range, and the remainder is split between the two
    // ends. A travel of 104 gives 0, 2, 12 and so on to 102, then 104. The test for d > 0 avoids
    // drawing the first mark twice when the travel divides evenly.
    for (int d = (f->travel % 10) / 2; d < f->travel; d += 10)
        if (d > 0)
            mark(d);
    mark(f->travel);
}

void drawTrack(const Fader* f, HDC dc)
{
    if ((f->style & 0x0300) == 0x0100) {
        const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), shadow = GetSysColor(COLOR_BTNSHADOW),
                       light = GetSysColor(COLOR_BTNHIGHLIGHT);
        if (vertical(f)) {
            const int x = (f->track.left + f->track.right) / 2 - 1;
            vLine(dc, x - 1, f->track.top, f->track.bottom, shadow);
            vLine(dc, x, f->track.top, f->track.bottom, frame);
            vLine(dc, x + 1, f->track.top, f->track.bottom, frame);
            vLine(dc, x + 2, f->track.top, f->track.bottom, light);
        } else {
            const int y = (f->track.top + f->track.bottom) / 2 - 1;
            hLine(dc, f->track.left, f->track.right, y - 1, shadow);
            hLine(dc, f->track.left, f->track.right, y, frame);
            hLine(dc, f->track.left, f->track.right, y + 1, frame);
            hLine(dc, f->track.left, f->track.right, y + 2, light);
        }
        return;
    }
    RECT inner{f->track.left + f->margin, f->track.top + f->margin, f->track.right - f->margin,
               f->track.bottom - f->margin};
    if ((f->style & YQFS_GRADIENT) && (f->flags & kDeep))
        fillGradientAcross(dc, inner, GetSysColor(COLOR_SCROLLBAR), addColours(GetSysColor(COLOR_BTNSHADOW), f->tint),
                           vertical(f));
    else
        fillRect(dc, inner, COLOR_SCROLLBAR);
    drawSunkenFrame(dc, f->track);
}

void drawGrips(const Fader* f, HDC dc, const RECT& r)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (vertical(f)) {
        const int mid = (r.top + r.bottom) / 2;
        // Three shadow and light pairs, 4 pixels apart around the middle: for mid = 50 the shadows
        // lie at 45, 49 and 53, each with its light line one pixel further on.
        for (int k = -1; k <= 1; ++k) {
            hLine(dc, r.left + 3, r.right - 3, mid + 4 * k - 1, shadow);
            hLine(dc, r.left + 3, r.right - 3, mid + 4 * k, light);
        }
    } else {
        const int mid = (r.left + r.right) / 2;
        for (int k = -1; k <= 1; ++k) {
            vLine(dc, mid + 4 * k - 1, r.top + 3, r.bottom - 3, shadow);
            vLine(dc, mid + 4 * k, r.top + 3, r.bottom - 3, light);
        }
    }
}

void drawThumbs(const Fader* f, HDC dc)
{
    if (f->flags & (kNoThumbs | kDisabled))
        return;
    for (DWORD c = 0; c < f->channels; ++c) {
        const Thumb& t = f->thumbs[c];
        if (f->thumbBitmap) {
            // One bitmap serves both channels. Each takes the part that lies at its own across
            // offset, so with a breadth of 29 channel 1 reads from 14 onwards.
            const int srcAcross = t.acrossLo - (vertical(f) ? f->area.left : f->area.top);
            drawMaskedBitmap(dc, t.rc, vertical(f) ? srcAcross : 0, vertical(f) ? 0 : srcAcross, f->thumbBitmap,
                           f->thumbMask);
            continue;
        }
        drawBevelThumb(dc, t.rc, f->bevelX, f->bevelY);
        RECT grips = t.rc;
        // The groove marks where the inner half begins, and the grips are confined to the outer
        // half.
        if (f->channels == 2) {
            const COLORREF dark = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
            if (vertical(f)) {
                vLine(dc, t.split, t.rc.top + 2, t.rc.bottom - 2, dark);
                vLine(dc, t.split + 1, t.rc.top + 2, t.rc.bottom - 2, light);
                if (c == 0)
                    grips.right = t.split;
                else
                    grips.left = t.split + 1;
            } else {
                hLine(dc, t.rc.left + 2, t.rc.right - 2, t.split, dark);
                hLine(dc, t.rc.left + 2, t.rc.right - 2, t.split + 1, light);
                if (c == 0)
                    grips.bottom = t.split;
                else
                    grips.top = t.split + 1;
            }
        }
        if (f->thumbLength >= 20)
            drawGrips(f, dc, grips);
    }
}

void fillBackground(const Fader* f, HDC dc)
{
    HBRUSH brush = ownerBrush(owner(f), dc, (f->flags & kWindowless) ? nullptr : f->window);
    // After a move the old place is erased as well; an unchanged or empty previous rectangle is
    // skipped.
    if (!EqualRect(&f->prevRc, &f->rc) && !IsRectEmpty(&f->prevRc))
        FillRect(dc, &f->prevRc, brush);
    FillRect(dc, &f->rc, brush);
}

// The whole instance into a DC (background, ticks, track, thumbs).
void paintInstance(const Fader* f, HDC dc)
{
    if (!(f->flags & kOwnerBackground))
        fillBackground(f, dc);
    if (!(f->flags & kNoTicks))
        drawTicks(f, dc);
    if (!(f->flags & kNoTrack))
        drawTrack(f, dc);
    drawThumbs(f, dc);
}

// Rebuilds the caret as a picture the size of the whole control. Windows inverts the screen where
// a caret bitmap is set, so black parts stay invisible and only the inside of the active thumbs
// blinks. Does nothing without focus or while the picture is still current.
void refreshCaret(Fader* f)
{
    if (!(f->flags & kFocus) || !(f->flags & kCaretStale))
        return;
    f->flags &= ~kCaretStale;
    const int w = f->rc.right - f->rc.left, h = f->rc.bottom - f->rc.top;
    HBITMAP bitmap = (w > 0 && h > 0) ? CreateBitmap(w, h, 1, 1, nullptr) : nullptr;
    if (bitmap && gShared.memory) {
        HGDIOBJ old = SelectObject(gShared.memory, bitmap);
        RECT all{0, 0, w, h};
        FillRect(gShared.memory, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        if (!(f->flags & kNoThumbs)) {
            const COLORREF oldText = SetTextColor(gShared.memory, RGB(255, 255, 255));
            const COLORREF oldBk = SetBkColor(gShared.memory, RGB(0, 0, 0));
            for (DWORD c = 0; c < f->channels; ++c) {
                if (!(f->activeMask & (1u << c)))
                    continue;
                RECT r = f->thumbs[c].rc;
                OffsetRect(&r, -f->rc.left, -f->rc.top);
                // Leaves the bevel out, so that the edge of the thumb stays steady.
                InflateRect(&r, -f->bevelX, -f->bevelY);
                FillRect(gShared.memory, &r, YqGetUIBrush(10001));
            }
            SetTextColor(gShared.memory, oldText);
            SetBkColor(gShared.memory, oldBk);
        }
        SelectObject(gShared.memory, old);
    }
    CreateCaret(f->window, bitmap, 0, 0);
    SetCaretPos(f->rc.left, f->rc.top);
    // A new caret starts hidden. During a press it is left so, and release shows it.
    if (f->pressCode < 0)
        ShowCaret(f->window);
    // The old bitmap may go only now: the system uses the caller's bitmap for as long as the caret
    // exists, and CreateCaret above has just replaced that caret.
    if (f->caretBitmap)
        DeleteObject(f->caretBitmap);
    f->caretBitmap = bitmap;
}

// Draws everything except the thumbs, so that a value change costs one copy and the thumbs. The
// bitmap begins at 0,0 while drawing uses control coordinates, which agree because a window's rc
// is its client rectangle.
void buildCache(Fader* f, HDC like)
{
    const int w = f->rc.right - f->rc.left, h = f->rc.bottom - f->rc.top;
    f->cache = CreateCompatibleBitmap(like, w, h);
    if (!f->cache)
        return;
    HDC mem = CreateCompatibleDC(like);
    HGDIOBJ old = SelectObject(mem, f->cache);
    RECT all{0, 0, w, h};
    FillRect(mem, &all, ownerBrush(owner(f), mem, f->window));
    if (!(f->flags & kNoTicks))
        drawTicks(f, mem);
    if (!(f->flags & kNoTrack))
        drawTrack(f, mem);
    // The cache must be deselected first, as a bitmap cannot be deleted or used elsewhere while a
    // DC holds it.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paintWindow(Fader* f, HDC target)
{
    const int w = f->rc.right - f->rc.left, h = f->rc.bottom - f->rc.top;
    if (w <= 0 || h <= 0)
        return;
    if (tooSmall(f)) {
        FillRect(target, &f->rc, ownerBrush(owner(f), target, f->window));
        return;
    }
    // The cache is built on the first paint after it was dropped. If it or the offscreen surface
    // cannot be had, the parts are drawn straight to the target.
    if (!f->cache)
        buildCache(f, target);
    Offscreen off(target, w, h);
    if (!off.ok() || !f->cache) {
        paintInstance(f, target);
        return;
    }
    HDC mem = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(mem, f->cache);
    BitBlt(off.dc(), 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    drawThumbs(f, off.dc());
    off.copyTo(target, 0, 0);
}

// ---- input ----

void dragStep(Fader* f, POINT p, WPARAM keys, bool atPress)
{
    const bool inFine = (f->flags & kFine) != 0;
    // Separate limits apply once fine mode is on, so entering and leaving it can have different
    // thresholds.
    const int box = inFine ? gShared.drag.fineBox : gShared.drag.box;
    const DWORD time = inFine ? gShared.drag.fineTime : gShared.drag.time;
    const DWORD now = GetMessageTime();
    const bool modifier = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
    const int dx = p.x - f->lastX, dy = p.y - f->lastY;
    const bool onThumb = PtInRect(&f->thumbs[f->activeIndex].rc, p) != FALSE;
    // The box is half open: a box of 4 accepts -4 to 3. The unsigned time difference stays right
    // when the message clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const bool slow = !(f->flags & kOnePixel) && dx >= -box && dx < box && dy >= -box && dy < box &&
                      now - f->lastTime > time;
    const bool fine = modifier || (onThumb && slow);
    const int along = vertical(f) ? dy : dx;
    const int ai = f->activeIndex;
    bool changed = false;
    POINT target = p;
    if (modifier)
        f->flags |= kModifier;
    else
        f->flags &= ~kModifier;
    if (fine) {
        f->flags |= kFine;
        if (along != 0) {
            const int step = halfAway(along);
            // Vertical movement is negated because screen y grows downwards while values grow
            // upwards.
            const int next = limit((int)((LONGLONG)f->values[ai] + (vertical(f) ? -step : step)), f->minimum,
                                   f->maximum);
            if (next != f->values[ai]) {
                // The reference channel is limited first, and what is left of the step applies to
                // all active channels. At 98 and 60 with a maximum of 100, a step of 5 becomes 2
                // and gives 100 and 62.
                const LONGLONG delta = (LONGLONG)next - f->values[ai];
                for (DWORD c = 0; c < f->channels; ++c)
                    if (f->activeMask & (1u << c))
                        f->values[c] = limit((int)(f->values[c] + delta), f->minimum, f->maximum);
                changed = true;
            }
            // Where the cursor has to be for the thumb to sit under it as it did at the press. If
            // the centre was 50 and the press at 47, the grab offset is 3, and a new centre of 52
            // puts the cursor at 49.
            const int pixel = valueToPixel(f, f->values[ai]);
            if (vertical(f))
                target.y = pixel - f->grabY;
            else
                target.x = pixel - f->grabX;
        }
    } else {
        f->flags &= ~kFine;
        // No movement along the track leaves the value alone. A press without movement therefore
        // does not snap a value to the one its pixel stands for.
        if (along != 0) {
            const int v = pixelToValue(f, vertical(f) ? p.y + f->grabY : p.x + f->grabX);
            for (DWORD c = 0; c < f->channels; ++c) {
                if (!(f->activeMask & (1u << c)))
                    continue;
                // Measured from the saved values, so the distance between the channels survives a
                // stay at a limit. Saved at 80 and 60 and dragged by the second to 90, they become
                // 100 and 90; dragged back to 70 they are 90 and 70.
                const int next = limit((int)((LONGLONG)f->saved[c] + v - f->saved[ai]), f->minimum, f->maximum);
                if (next != f->values[c]) {
                    f->values[c] = next;
                    changed = true;
                }
            }
        }
    }
    // Marks the target and not the pointer, because the next movement is measured from where the
    // warp leaves the cursor.
    markDragPoint(f, target, now);
    if (fine && (target.x != p.x || target.y != p.y))
        warpCursor(f, target, kWarping);
    // At the press the owner is told even though nothing has changed; later only real changes are
    // reported.
    if (!atPress && !changed)
        return;
    placeThumbs(f);
    repaint(f);
    notify(f, YQSB_THUMBTRACK);
}

void repeatStep(Fader* f, POINT p)
{
    // Tested again on every tick, so stepping pauses once the thumb arrives under the pointer or
    // the pointer leaves the zone.
    if (hitTest(f, p) != f->pressCode)
        return;
    // Without YQFS_NOTIFY the value stays as it is and the owner, told of the code, sets the new
    // position itself.
    if (f->style & YQFS_NOTIFY) {
        internalStep(f, f->pressCode);
        placeThumbs(f);
        repaint(f);
    }
    notify(f, f->pressCode);
}

void press(Fader* f, POINT p, WPARAM keys)
{
    // Focus comes before the tests below, so even a press that does nothing else takes it.
    if (!(f->style & YQFS_NOFOCUS) && GetFocus() != f->window)
        SetFocus(f->window);
    if ((keys & MK_RBUTTON) || (f->flags & kNoThumbs))
        return;
    const int code = hitTest(f, p);
    if (code < 0)
        return;
    // Saved before the first notification and the first step, so that Escape undoes the whole
    // press.
    f->saved[0] = f->values[0];
    f->saved[1] = f->values[1];
    if (code == 5) {
        const int centre = valueToPixel(f, f->values[f->activeIndex]);
        const Thumb& t = f->thumbs[f->activeIndex];
        const int acrossCentre = (t.acrossLo + t.acrossHi) / 2;
        f->grabX = vertical(f) ? acrossCentre - p.x : centre - p.x;
        f->grabY = vertical(f) ? centre - p.y : acrossCentre - p.y;
        markDragPoint(f, p);
    }
    capturePointer(f);
    f->pressCode = code;
    notify(f, YQSB_PRESS);
    if (code != 5) {
        // The timer drives the repeats, and the first step follows at once without waiting for it.
        f->timer = SetTimer(f->window, kRepeatTimer, kRepeatPeriod, nullptr);
        repeatStep(f, p);
    } else {
        dragStep(f, p, keys, true);
    }
}

// Ends a press for both the button and Escape. Without the capture it does nothing, so a second
// call is harmless.
void release(Fader* f, bool escape)
{
    if (!holdsCapture(f))
        return;
    const int code = f->pressCode;
    // Cleared before the capture goes and before the owner is told, so code that runs from either
    // already sees the press as over. The local copy still decides what to report.
    f->pressCode = -1;
    // Restored before the notifications, so the owner receives the old values as the final ones.
    if (escape) {
        f->values[0] = f->saved[0];
        f->values[1] = f->saved[1];
    }
    ReleaseCapture();
    f->flags &= ~(kFine | kModifier);
    if (code == 5)
        notify(f, YQSB_THUMBPOSITION);
    if (f->timer) {
        KillTimer(f->window, kRepeatTimer);
        f->timer = 0;
    }
    notify(f, YQSB_ENDSCROLL);
    if (f->flags & kFocus)
        ShowCaret(f->window);
    placeThumbs(f);
    repaint(f);
    if (f->flags & kWindowless)
        refreshCaret(f);
}

void doubleClick(Fader* f, POINT p, WPARAM keys)
{
    bool inner = false;
    // Away from a thumb the second click counts as an ordinary press, so rapid clicks on the track
    // step each time.
    if (f->flags & (kDisabled | kNoThumbs) || thumbAt(f, p, &inner) < 0) {
        press(f, p, keys);
        return;
    }
    hitTest(f, p);
    const DWORD mask = f->activeMask;
    // A mono thumb or an inner half returns the active channels to the default. On an outer half
    // the channel under the pointer is copied to the other: at 30 and 70, channel 0 makes both 30.
    if (f->channels == 1 || inner)
        setActive(f, f->defaultValue);
    else if (f->activeIndex == 0)
        f->values[1] = f->values[0];
    else
        f->values[0] = f->values[1];
    placeThumbs(f);
    repaint(f);
    notify(f, YQSB_THUMBPOSITION, mask);
}

// Keys are offered in turn to keyTakenFirst, the step codes, the digits and the channel letters,
// and what remains goes to the owner.
void keyDown(Fader* f, WPARAM vk, LPARAM data)
{
    if (keyTakenFirst(f, f->pressCode >= 0, vk, release))
        return;
    const int code = faderKeyCode(vk);
    if (code >= 0) {
        if (f->style & YQFS_NOTIFY) {
            internalStep(f, code);
            placeThumbs(f);
            repaint(f);
        }
        notify(f, code);
        return;
    }
    const int digit = digitKey(vk);
    if (digit >= 0) {
        // Digits set the value themselves in either style, unlike the step codes above.
        setActive(f, digitValue(f->minimum, f->maximum, digit));
        placeThumbs(f);
        repaint(f);
        notify(f, YQSB_THUMBPOSITION);
        return;
    }
    if (f->style & YQFS_NOTIFY) {
        DWORD mask = 0;
        int index = 0;
        switch (vk) {
        case 'L': mask = 1; break;
        case 'R': mask = 2; index = 1; break;
        case 'B':
        case 'C':
        case 'G':
        case 'S': mask = 3; break;
        }
        // The letters are used up on a mono fader too, where they change nothing.
        if (mask) {
            if (f->channels == 2) {
                f->activeMask = mask;
                f->activeIndex = index;
                f->flags |= kCaretStale;
                repaint(f);
            }
            return;
        }
    }
    notifyKey(owner(f), f->window, f->id, vk, data);
}

void wheel(Fader* f, WPARAM wp)
{
    const LONGLONG add = gShared.drag.wheelDelta(wp);
    for (DWORD c = 0; c < f->channels; ++c)
        if (f->activeMask & (1u << c))
            f->values[c] = limit((int)((LONGLONG)f->values[c] + add), f->minimum, f->maximum);
    placeThumbs(f);
    repaint(f);
    notify(f, YQSB_THUMBTRACK);
}

void focus(Fader* f, bool on)
{
    if (on) {
        f->flags |= kFocus | kCaretStale;
        refreshCaret(f);
    } else {
        loseFocus(f, &f->caretBitmap);
    }
}

bool setCursor(Fader* f)
{
    // The position is read from the system, as WM_SETCURSOR carries no coordinates. False means
    // the pointer is not on a usable thumb and the cursor was not set.
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(f->window, &p);
    bool inner = false;
    const int c = thumbAt(f, p, &inner);
    if (c < 0 || (f->flags & kDisabled))
        return false;
    int id = 0;
    if (f->channels == 2 && !inner)
        id = c == 0 ? 153 : 154;
    SetCursor(id ? YqGetUICursor(id) : LoadCursorA(nullptr, IDC_ARROW));
    return true;
}

// Keeps the flags, channel count and active channels in step with the style bits. It does not lay
// out, so callers run layout afterwards.
void setStyle(Fader* f, DWORD style)
{
    // A plain scroll message can carry one channel only, so stereo forces the richer notification.
    if (style & YQFS_STEREO)
        style |= YQFS_NOTIFY;
    f->style = style;
    f->flags &= ~(kVertical | kStereo | kDisabled);
    if (style & YQFS_VERTICAL)
        f->flags |= kVertical;
    if (style & WS_DISABLED)
        f->flags |= kDisabled;
    if (style & YQFS_STEREO) {
        f->flags |= kStereo;
        f->channels = 2;
    } else {
        // Going back to one channel also resets the selection, so that nothing keeps pointing at
        // channel 1.
        f->channels = 1;
        f->activeMask = 1;
        f->activeIndex = 0;
    }
}

// Lets a caller skip the repaint when values differ but fall on the same pixels, which is common
// when the range is much larger than the travel.
bool pixelsMoved(Fader* f, const LONG* before)
{
    for (DWORD c = 0; c < f->channels; ++c)
        if (valueToPixel(f, before[c]) != valueToPixel(f, f->values[c]))
            return true;
    return false;
}

LRESULT privateMessage(Fader* f, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT shared;
    if (ownerBackgroundMessage(f, kOwnerBackground, msg, wp, lp, repaint, &shared) ||
        rangeMessage(f, msg, wp, lp, rangeChanged, dropCache, &shared))
        return shared;
    switch (msg) {
    case YQCM_GETPOS: return f->values[0];
    case YQCM_SETPOS:
    case YQFM_SETVALUES: {
        // For YQFM_SETVALUES the high word of wp picks the channel, with 0 for all, and the low
        // word asks for a redraw. For channel 0, lp points to as many LONGs as there are channels;
        // otherwise it is the value itself.
        const int channel = msg == YQCM_SETPOS ? 1 : HIWORD(wp);
        const bool redraw = msg == YQCM_SETPOS ? wp != 0 : LOWORD(wp) != 0;
        const LONG before[2] = {f->values[0], f->values[1]};
        if (channel == 0) {
            if (!lp)
                return 0;
            memcpy(f->values, (const LONG*)lp, f->channels * sizeof(LONG));
        } else if (channel <= (int)f->channels) {
            f->values[channel - 1] = (LONG)lp;
        } else {
            return 0;
        }
        const bool moved = pixelsMoved(f, before);
        // Done even without a redraw, so that hit testing matches the new values.
        placeThumbs(f);
        if (redraw && moved)
            repaint(f);
        return channel == 0 ? 0 : f->values[channel - 1];
    }
    case YQFM_GETVALUES: {
        const int channel = HIWORD(wp);
        if (channel == 0) {
            if (lp)
                memcpy((LONG*)lp, f->values, f->channels * sizeof(LONG));
            return 0;
        }
        return channel <= (int)f->channels ? f->values[channel - 1] : 0;
    }
    case YQCM_SETDEFAULT:
        f->defaultValue = limit((int)lp, f->minimum, f->maximum);
        return f->defaultValue;
    case YQFM_SETUP: {
        const YQFADERSETUP* s = (const YQFADERSETUP*)lp;
        if (!s)
            return 0;
        f->minimum = s->minimum;
        f->maximum = s->maximum;
        f->defaultValue = limit(s->defaultValue, s->minimum, s->maximum);
        f->lineStep = s->lineStep;
        f->pageStep = s->pageStep ? s->pageStep : defaultPage(s->minimum, s->maximum);
        // Only bits in the mask change: style 0x11 with mask 0x30 and bits 0x20 becomes 0x21. This
        // comes before the values are copied, because it sets how many there are.
        setStyle(f, (f->style & ~s->styleMask) | (s->styleBits & s->styleMask));
        f->taper.compute(f->minimum, f->maximum);
        f->prevRc = f->rc;
        if (s->values)
            memcpy(f->values, s->values, f->channels * sizeof(LONG));
        layout(f);
        // layout has placed the thumbs from the values as given, so they are placed again after
        // limiting.
        limitAll(f);
        placeThumbs(f);
        repaint(f);
        return 0;
    }
    case YQFM_SETACTIVE: {
        // A mono fader accepts channel 0 only, and an empty mask falls back to it, so at least one
        // channel is always active after this message.
        DWORD mask = (DWORD)lp & (f->channels == 2 ? 3u : 1u);
        if (!mask)
            mask = 1;
        f->activeMask = mask;
        f->activeIndex = (mask & 1) ? 0 : 1;
        f->flags |= kCaretStale;
        return 0;
    }
    default: return 0;
    }
}

// Messages a window and an instance handle alike.
const ControlMessages<Fader> kMessages = {
    focus,
    enableAndLayOut<Fader, layout, repaint>,
    keyDown,
    [](Fader* f, WPARAM vk) {
        // Releasing Page Up, Page Down, End, Home or an arrow key closes the scroll that the key
        // began, unless a pointer press is still running.
        if (f->pressCode < 0 && vk >= 0x21 && vk <= 0x28)
            notify(f, YQSB_ENDSCROLL);
    },
    press,
    doubleClick,
    [](Fader* f, POINT p, WPARAM keys) {
        // The move that the cursor warp itself produces changes nothing.
        if (holdsCapture(f) && f->pressCode == 5 && !(f->flags & kWarping) && (p.x != f->lastX || p.y != f->lastY))
            dragStep(f, p, keys, false);
    },
    [](Fader* f, POINT, bool) { release(f, false); },
    privateMessage,
    [](Fader* f, WPARAM id) {
        // A thumb drag has no repeats, and a tick still queued after the release is ignored.
        if (id == kRepeatTimer && holdsCapture(f) && f->pressCode >= 0 && f->pressCode != 5)
            repeatStep(f, messagePoint(f->window));
    },
    wheel,
    [](Fader* f, UINT msg, WPARAM wp) { return rightButtonDuringPress(f->flags, kRightDuring, msg, wp); },
    nullptr,
};

void setUp(Fader* f, DWORD style, HWND window, int id, HWND ownerWindow, LONG_PTR callerWord, tSCROLLPROC proc,
           bool windowless, const RECT& rc)
{
    // Wipes whatever the memory held, so a live fader has to be torn down before it is set up
    // again.
    memset((void*)f, 0, sizeof(*f));
    acquireShared();
    bindControl(f, window, id, ownerWindow, callerWord, proc);
    f->minimum = 0;
    f->maximum = 100;
    f->defaultValue = 50;
    f->values[0] = f->values[1] = 50;
    f->lineStep = 1;
    f->pageStep = 10;
    f->pressCode = -1;
    // Both channels start active. setStyle cuts this to channel 0 for a mono fader, so the mask is
    // set first.
    f->activeMask = 3;
    setStyle(f, style);
    if (f->channels == 1)
        f->activeMask = 1;
    f->taper.compute(0, 100);
    if (windowless)
        f->flags |= kWindowless;
    if (deepDisplay())
        f->flags |= kDeep;
    f->tint = GetSysColor(COLOR_BTNFACE);
    f->rc = f->prevRc = rc;
    // Comes last because it reads the style, range, taper, values and rectangle set above.
    layout(f);
}

// Frees what the fader made itself and gives up its share of the common DC. Every setUp needs
// exactly one tearDown.
void tearDown(Fader* f)
{
    if (f->timer && f->window)
        KillTimer(f->window, kRepeatTimer);
    f->timer = 0;
    if (f->caretBitmap)
        DeleteObject(f->caretBitmap);
    f->caretBitmap = nullptr;
    dropCache(f);
    releaseShared();
}

const ControlWindow<Fader> kWindow = {
    &kMessages,
    [](Fader* f, HWND w, const CREATESTRUCTA* cs, const RECT& client) {
        setUp(f, (DWORD)cs->style, w, (int)(INT_PTR)cs->hMenu, creationOwner(cs, w), (LONG_PTR)cs->lpCreateParams,
              windowNotify, false, client);
        f->flags |= kCache;
    },
    tearDown,
    [](Fader* f) {
        f->prevRc = f->rc;
        GetClientRect(f->window, &f->rc);
        layout(f);
    },
    paintWindow,
    refreshCaret,
    [](Fader* f) {
        setFlag(f->flags, kDeep, deepDisplay());
        // The cached bitmap was made for the former display format, so it is rebuilt at the next
        // paint.
        dropCache(f);
    },
    captureDialogCode<Fader>,
    setCursor,
};

}  // namespace

bool registerFader(HINSTANCE instance)
{
    return registerControlClass(instance, YQKRN_FADER_CLASS, valueWindowProc<Fader, kWindow>, true);
}

void unregisterFader(HINSTANCE instance) { UnregisterClassA(YQKRN_FADER_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// The number of bytes a caller has to provide for FaderInst_Init.
YQEXPORT int YQAPI FaderInst_GetSize(void) { return (int)sizeof(Fader); }

YQEXPORT int YQAPI FaderInst_GetMinSize(void* inst, SIZE* size)
{
    if (!inst)
        return 0;
    const Fader* f = (const Fader*)inst;
    const bool slot = (f->style & 0x0300) == 0x0100;
    const int thumb = (f->style & 0x0030) == 0x0010 ? 10 : 20;
    // The same length that layout demands when no thumb bitmap is set: 36 for the long thumb, or
    // 38 with the slot track.
    const int length = 2 * thumb - 2 * (slot ? 1 : 2);
    const int breadth = f->channels == 2 ? 28 : (slot ? 10 : 8);
    if (size) {
        size->cx = vertical(f) ? breadth : length;
        size->cy = vertical(f) ? length : breadth;
    }
    return length;
}

YQEXPORT BOOL YQAPI FaderInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id, tSCROLLPROC proc,
                                  LONG_PTR callerWord)
{
    if (!inst)
        return FALSE;
    // The host serves as both window and owner, so focus, capture, timer and caret all go through
    // it.
    setUp((Fader*)inst, style, host, id, host, callerWord, proc, true, instanceClient(rect));
    return TRUE;
}

YQEXPORT void YQAPI FaderInst_Deinit(void* inst)
{
    if (inst)
        tearDown((Fader*)inst);
}

YQEXPORT void YQAPI FaderInst_SetId(void* inst, int id) { setInstanceId<Fader>(inst, id); }

YQEXPORT void YQAPI FaderInst_SetOwnerHwnd(void* inst, HWND window)
{
    setInstanceHost((Fader*)inst, window, kWindowless);
}

YQEXPORT void YQAPI FaderInst_SetScrollProc(void* inst, tSCROLLPROC proc, LONG_PTR callerWord)
{
    if (!inst)
        return;
    ((Fader*)inst)->proc = proc;
    ((Fader*)inst)->callerWord = callerWord;
}

YQEXPORT HBITMAP YQAPI FaderInst_SetThumbBitmap(void* inst, HBITMAP bitmap, HBITMAP mask)
{
    if (!inst)
        return nullptr;
    Fader* f = (Fader*)inst;
    HBITMAP previous = f->thumbBitmap;
    // The thumb length is read from the bitmap in layout, so a new size takes effect with the next
    // one, for example through FaderInst_Move.
    f->thumbBitmap = bitmap;
    f->thumbMask = mask;
    return previous;
}

YQEXPORT void YQAPI FaderInst_Move(void* inst, const RECT* rect)
{
    if (!inst || !rect)
        return;
    Fader* f = (Fader*)inst;
    // Nothing is painted here. The old place is remembered, and the next background fill clears
    // it.
    f->prevRc = f->rc;
    f->rc = *rect;
    layout(f);
}

YQEXPORT void YQAPI FaderInst_Draw(void* inst, HDC dc)
{
    if (!inst || !dc)
        return;
    const Fader* f = (const Fader*)inst;
    if (!(f->flags & kNoTrack))
        drawTrack(f, dc);
    drawThumbs(f, dc);
}

YQEXPORT void YQAPI FaderInst_DrawThumb(void* inst, HDC dc)
{
    if (inst && dc)
        drawThumbs((const Fader*)inst, dc);
}

// The host forwards its messages here. Those about the host's own life, size and painting are
// declined, and the instance paints itself on WM_ERASEBKGND instead.
YQEXPORT LRESULT YQAPI FaderInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!inst)
        return 0;
    Fader* f = (Fader*)inst;
    switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_PAINT:
    case WM_GETDLGCODE: return 0;
    case WM_ERASEBKGND:
        if (wParam)
            paintInstance(f, (HDC)wParam);
        // The old place has been dealt with by now, so later paints fill only the current
        // rectangle.
        f->prevRc = f->rc;
        return 1;
    case WM_SETCURSOR: return setCursor(f) ? 1 : 0;
    case WM_TIMER:
        // Without a press in progress the timer may well be the host's own, so it is left alone.
        if (!holdsCapture(f))
            return 0;
        break;
    }
    bool handled;
    const LRESULT r = controlMessage(kMessages, f, message, wParam, lParam, &handled);
    if (message == WM_SETFOCUS || message == WM_LBUTTONUP || message == WM_KEYDOWN)
        refreshCaret(f);
    return handled ? r : 0;
}

YQEXPORT int YQAPI FaderInst_DefScrollProc(void* inst, WPARAM code, LPARAM, int lineStep, int pageStep)
{
    if (!inst)
        return 0;
    Fader* f = (Fader*)inst;
    // Steps from channel 0 and stores the result through YQCM_SETPOS with redraw on, so the return
    // value is the position now in force.
    const int next = faderStep(f->values[0], f->minimum, f->maximum, LOWORD(code), lineStep, pageStep);
    return (int)privateMessage(f, YQCM_SETPOS, 1, next);
}

YQEXPORT int YQAPI Fader_DefScrollProc(UINT, WPARAM code, HWND fader, int lineStep, int pageStep)
{
    // 0x10001 is the wParam for YQFM_SETVALUES: channel 1 in the high word and redraw in the low
    // word.
    return windowDefaultScroll(fader, code, lineStep, pageStep, faderStep, YQFM_SETVALUES, 0x10001);
}
