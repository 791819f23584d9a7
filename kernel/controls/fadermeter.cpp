// fadermeter.cpp - the fader with level meters: a pointer thumb along the
// right edge and three level bars with draggable markers, as the window
// class "YqKrn_FaderMeter_Class" and as a windowless instance.  The value
// mapping and the steps are the fader's.
#include <math.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include "valuecontrol.h"
#include "kernelstate.h"
#include "talunk/fadermeter.h"

namespace talunk {
namespace controls {
namespace {

// The fader meter's own state bits, above the shared ones.
enum FaderMeterFlag : DWORD {
    kVertical = 1u << 3,
    kNoTicks = 1u << 4,
    kNoTrack = 1u << 5,
    kNoThumb = 1u << 6,
    kOwnerBackground = 1u << 7,
    // Selects the gradient zones in buildBitmap; without it the bars use three flat colours.
    kDeep = 1u << 8,
    // The travel has at least as many pixels as the range has steps, so a slow drag gains nothing
    // from fine mode.
    kOnePixel = 1u << 9,
    kFine = 1u << 10,
    kModifier = 1u << 11,
    // Handed to warpCursor; mouse moves are ignored while it is set, so a cursor jump made by a
    // drag is not taken for movement by the user.
    kWarping = 1u << 12,
};

// Layout also divides by a literal 3, and setUp fills three values and a mask of 7, so those
// places have to change together with this count.
constexpr int kChannels = 3;
constexpr int kStrip = 5;  // the thumb's strip of pixel columns

// One channel. Levels are linear, with FaderMeter::floor as the weight of one unit; the px fields
// are heights counted up from the bottom of the meter, recomputed at every paint.
struct Bar {
    RECT bar, marker;
    LONG level, peak, minimum, readout;
    DWORD peakTime, minimumTime;
    int levelPx, peakPx, minimumPx;
};

// The whole record of a control. An instance lives in memory the caller supplies, and setUp zeroes
// it with memset, so a member whose constructor must run cannot be added here.
struct FaderMeter {
    DWORD style, flags;
    int minimum, maximum, position;
    TaperScale taper;
    HWND window;
    int id;
    HWND owner;
    RECT rc, track, thumb;
    int inset, trackBreadth, travel, margin;
    int thumbLength, bevelX, bevelY;
    int grabX, grabY, lastX, lastY;
    DWORD lastTime;
    // lastReported is the last thumb value handled in a drag; it keeps moves that leave the value
    // unchanged from repainting and notifying again.
    int savedPosition, lastReported;
    UINT_PTR timer;
    // -1 while nothing is pressed, 5 for the thumb or a marker, 0 to 3 for the stepping regions,
    // as hitTest returns them.
    int pressCode;
    bool markerPress;
    COLORREF tint;
    LONG_PTR callerWord;
    tSCROLLPROC proc;
    int lineStep, pageStep;
    // The marker positions in the fader's range, unrelated to the levels shown. saved holds them
    // as they were at the press, the base for coarse dragging.
    LONG values[kChannels], saved[kChannels];
    POINT markerPressPoint;
    // Bit k lets a drag move marker k. setUp sets 7, so grabbing one marker moves all three.
    DWORD activeMask;
    int activeChannel;  // 1-based; 0: the thumb
    // Level display.
    SIZE readoutSize, digit;
    bool trim;
    int areaWidth, areaHeight;
    HBITMAP bitmap;
    // unlitX is the column where the unlit copy of the bars starts in the bitmap.
    int bitmapWidth, bitmapHeight, unlitX;
    COLORREF face;
    int gap, meterLength;
    LONG fullScale, clip;
    double floor, logFloor;
    char format[16];
    RECT meter;
    Bar bars[kChannels];
};

// State common to all controls of this kind. live counts them: the first one set up creates the
// memory DC and the checker, the last one torn down frees them. The drag settings and the hold
// time outlive that and are read once.
struct Shared {
    int live = 0;
    HDC memory = nullptr;
    HBITMAP checker = nullptr;
    DragSettings drag;
    // Milliseconds a peak or minimum line stands before it falls back to the level.
    DWORD hold = 700;
};
Shared gShared;

bool vertical(const FaderMeter* f) { return (f->flags & kVertical) != 0; }
// Both bits are needed here: layout sets the pair only when nothing fits, while a disabled control
// has kNoThumb alone and still shows its ticks and bars.
bool tooSmall(const FaderMeter* f) { return (f->flags & kNoThumb) && (f->flags & kNoTrack); }

TrackGeometry geometry(const FaderMeter* f)
{
    return {f->minimum, f->maximum, f->travel, f->margin, f->track, vertical(f),
            (f->style & YQFS_TAPER) ? &f->taper : nullptr};
}
int valueToPixel(const FaderMeter* f, int v) { return trackValueToPixel(geometry(f), v); }
int pixelToValue(const FaderMeter* f, int p) { return trackPixelToValue(geometry(f), p); }

// The callback used for real windows; it turns a notification into a message to the owner. The
// owner is looked up on each call, and without one the event is dropped.
void WINAPI windowNotify(void* record, int id, LONG_PTR callerWord, int code, const LONG* values, DWORD mask)
{
    FaderMeter* f = (FaderMeter*)record;
    HWND to = owner(f);
    if (!to)
        return;
    sendScrollNotify(to, f->window, id, callerWord, kChannels, code, values, mask);
}

// Every event carries all three marker values. The last argument depends on the event: the marker
// mask for a marker drag, the thumb's value for a thumb event, otherwise 0.
void notify(FaderMeter* f, int code, DWORD mask)
{
    if (f->proc)
        f->proc(f, f->id, f->callerWord, code, f->values, mask);
}

// The null handle is what makes drawBars build a new bitmap at the next paint, so this is called
// whenever size or colours may have changed.
void dropBitmap(FaderMeter* f)
{
    if (f->bitmap) {
        DeleteObject(f->bitmap);
        f->bitmap = nullptr;
    }
}

// Has to run after every change of position, values, range or layout, since hit testing and
// painting use only the stored rectangles. It does not repaint.
void placeThumbAndMarkers(FaderMeter* f)
{
    const int p = valueToPixel(f, f->position);
    const int start = p - f->thumbLength / 2;
    if (vertical(f))
        f->thumb = {f->rc.right - kStrip, start, f->rc.right, start + f->thumbLength};
    else
        f->thumb = {start, f->rc.bottom - kStrip, start + f->thumbLength, f->rc.bottom};
    for (int k = 0; k < kChannels; ++k) {
        Bar& b = f->bars[k];
        const int m = valueToPixel(f, f->values[k]);
        // Seven rows with the value in the middle one: a value at pixel 100 covers rows 97 to 103.
        b.marker = {b.bar.left, m - 3, b.bar.right, m + 4};
    }
}

// Derives all geometry from rc and style, and must run after either changes. It drops the bitmap,
// whose size has to match the meter exactly for the copies in drawBars.
void layout(FaderMeter* f)
{
    f->bevelX = f->bevelY = 2;
    f->thumbLength = (f->style & 0x0030) == 0x0010 ? 10 : 20;
    const bool slot = (f->style & 0x0300) == 0x0100;
    f->trackBreadth = slot ? 10 : 8;
    f->margin = slot ? 1 : 2;
    const int L = f->thumbLength, m = f->margin;
    const int w = f->rc.right - f->rc.left, h = f->rc.bottom - f->rc.top;
    const int length = vertical(f) ? h : w, breadth = vertical(f) ? w : h;
    // Cleared first so that a control which was once too small, or disabled, recovers when laid
    // out again.
    f->flags &= ~(kNoTicks | kNoTrack | kNoThumb | kOnePixel);
    dropBitmap(f);
    // The least length leaves the track as long as the thumb. With a 20 pixel thumb and margin 2
    // that is 20 + 2 * (10 - 2) = 36 pixels, and the breadth must be at least 8.
    if (breadth < f->trackBreadth || length < L + 2 * (L / 2 - m)) {
        f->flags |= kNoTicks | kNoTrack | kNoThumb;
        f->travel = 0;
        for (Bar& b : f->bars)
            SetRectEmpty(&b.bar);
        SetRectEmpty(&f->meter);
        return;
    }
    // From the first layout that fits on, tick marks are drawn.
    f->style |= 0x4000;
    // A disabled control loses only its thumb.
    if (f->flags & kDisabled)
        f->flags |= kNoThumb;
    f->inset = (breadth - f->trackBreadth) / 2;
    const int extra = slot ? 0 : 1;
    if (vertical(f))
        f->track = {f->rc.left + f->inset, f->rc.top + L / 2 - m, f->rc.right - f->inset + extra,
                    f->rc.bottom - (L / 2 - m)};
    else
        f->track = {f->rc.left + L / 2 - m, f->rc.top + f->inset, f->rc.right - (L / 2 - m),
                    f->rc.bottom - f->inset + extra};
    // The track starts half a thumb less the margin from each end, so the travel is the length
    // less one thumb: 200 pixels with a 20 pixel thumb and margin 2 give a track from 8 to 192 and
    // a travel of 180.
    f->travel = (vertical(f) ? f->track.bottom - f->track.top : f->track.right - f->track.left) - 2 * m;
    // Widened to 64 bits because maximum - minimum can overflow an int. A travel of 180 covers a
    // range of 0 to 100 but not one of 0 to 1000.
    if ((LONGLONG)f->travel >= (LONGLONG)f->maximum - f->minimum)
        f->flags |= kOnePixel;
    // The meter area: the window's client size, or the host's.
    RECT area{0, 0, 0, 0};
    if (f->window)
        GetClientRect(f->window, &area);
    f->areaWidth = area.right;
    f->areaHeight = area.bottom;
    HFONT font = YqGetUIFont(110);
    YqGetTextExtent(font, " -00.0", 0, &f->readoutSize);
    YqGetFontSize(font, &f->digit);
    const int readout = f->readoutSize.cy + 2;
    if (vertical(f)) {
        // The readouts sit above the meter and the thumb's strip to its right. The markers follow
        // the track's scale, not the meter's, so one near the maximum can lie partly or wholly
        // above its bar.
        f->meter = {f->rc.left, f->rc.top + readout, f->rc.right - kStrip - 1, f->track.bottom};
        const int width = f->meter.right - f->meter.left - 2 * f->gap;
        int x = f->meter.left;
        for (int k = 0; k < kChannels; ++k) {
            // Differences of rounded running totals, so that the widths add up to the whole. A
            // width of 50 gives 17, 16 and 17, where plain division would lose two pixels.
            int each = (int)((double)width * (k + 1) / 3 + 0.49) - (int)((double)width * k / 3 + 0.49);
            if (each < 1)
                each = 1;
            const int right = k == kChannels - 1 ? f->meter.right : x + each;
            // Keeps a bar at least one pixel wide when the control is too narrow for three bars
            // and their gaps.
            f->bars[k].bar = {x, f->meter.top, right > x ? right : x + 1, f->meter.bottom};
            x = right + f->gap;
        }
        f->meterLength = f->meter.bottom - f->meter.top;
    } else {
        // A horizontal control has no bars; with empty rectangles neither hitTest nor drawBars can
        // find one.
        for (Bar& b : f->bars)
            SetRectEmpty(&b.bar);
        SetRectEmpty(&f->meter);
        f->meterLength = 0;
    }
    placeThumbAndMarkers(f);
}

void repaint(FaderMeter* f) { repaintControl(f, kWindowless); }

void moveCaret(FaderMeter* f)
{
    // The caret is shared by all windows of the thread, so without focus this would move another
    // window's caret.
    if (f->flags & kFocus)
        SetCaretPos(f->thumb.left + f->bevelX, f->thumb.top + f->bevelY);
}

// ---- level bars ----

int lengthOf(const FaderMeter* f, LONG level)
{
    // The smallest level is given a fixed three rows; the formula below would give it only the
    // minimum of two.
    if (level == 1)
        return 3;
    // Scales the level so that full scale becomes 1.0: with a floor of 1/32768, level 16384
    // becomes 0.5.
    const double a = level * f->floor;
    // Silence and negative levels end here, before log10 could see them.
    if (a < f->floor || a <= 0)
        return 0;
    // The height is linear in decibels, from the full meter at 1.0 down to the floor. With a floor
    // of 1/32768 each halving costs a fifteenth: in a meter of 150 rows, level 16384 loses 10 and
    // gets 140.
    const int n = f->meterLength - (int)(log10(a) / f->logFloor * f->meterLength + 0.45);
    return n < 2 ? 2 : n;
}

// Renders the full meter twice, side by side: lit on the left, unlit on the right. Painting then
// only copies the right part of each half, without drawing any scale or gradient again.
bool buildBitmap(FaderMeter* f, HDC like)
{
    const int w = f->meter.right - f->meter.left, h = f->meter.bottom - f->meter.top;
    if (w <= 0 || h <= 0)
        return false;
    // Made compatible with the target DC; the memory DC holds a monochrome bitmap when nothing
    // else is selected, and would give a monochrome result.
    f->bitmap = CreateCompatibleBitmap(like, 2 * w, h);
    if (!f->bitmap)
        return false;
    f->bitmapWidth = 2 * w;
    f->bitmapHeight = h;
    f->unlitX = w;
    HDC dc = gShared.memory;
    HGDIOBJ old = SelectObject(dc, f->bitmap);
    RECT all{0, 0, 2 * w, h};
    FillRect(dc, &all, YqGetUIBrush(COLOR_BTNFACE));
    const bool gradient = (f->flags & kDeep) != 0;
    struct Zone {
        double lower;
        COLORREF lit0, lit1, dark0, dark1;
    };
    // Zones from the top down; lower is the amplitude at a zone's bottom edge. 0.7079 is 3 dB
    // below full scale and 0.5 about 6 dB below.
    static const Zone plain[] = {{0.7079, RGB(255, 0, 0), RGB(255, 0, 0), RGB(128, 0, 0), RGB(128, 0, 0)},
                                 {0.5, RGB(255, 255, 0), RGB(255, 255, 0), RGB(128, 128, 0), RGB(128, 128, 0)},
                                 {0.0, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 128, 0), RGB(0, 128, 0)}};
    static const Zone smooth[] = {{0.5, RGB(255, 0, 0), RGB(255, 255, 0), RGB(128, 0, 0), RGB(128, 128, 0)},
                                  {0.1, RGB(255, 255, 0), RGB(0, 255, 0), RGB(128, 128, 0), RGB(0, 128, 0)},
                                  {0.0, RGB(0, 255, 0), RGB(0, 128, 0), RGB(0, 128, 0), RGB(0, 0, 0)}};
    const Zone* zones = gradient ? smooth : plain;
    int from = 0;
    for (int z = 0; z < 3; ++z) {
        int to = h;
        if (zones[z].lower > 0) {
            // Turns the zone's amplitude back into a level and that into a row: 0.5 is level
            // 16384, which is 140 of 150 rows high, so the zone ends at row 10.
            to = h - lengthOf(f, (LONG)(zones[z].lower / f->floor));
            if (gradient)
                to &= ~1;
            // Keeps the zones in order and inside the bitmap; in a very short meter a zone may
            // come out empty.
            to = limit(to, from, h);
        }
        const int n = to - from;
        for (int i = 0; i < n; ++i) {
            // A zone of one row would otherwise divide by zero in the blend.
            const int steps = n > 1 ? n - 1 : 1;
            auto mix = [&](COLORREF a, COLORREF b) {
                // Blends in 16.16 fixed point. From 255 to 0 over three rows, steps is 2 and the
                // rows get 255, 127 and 0.
                auto c = [&](int x, int y) { return (x * 65536 + (y - x) * 65536 / steps * i) >> 16; };
                return RGB(c(GetRValue(a), GetRValue(b)), c(GetGValue(a), GetGValue(b)), c(GetBValue(a), GetBValue(b)));
            };
            hLine(dc, 0, w, from + i, gradient ? mix(zones[z].lit0, zones[z].lit1) : zones[z].lit0);
            hLine(dc, w, 2 * w, from + i, gradient ? mix(zones[z].dark0, zones[z].dark1) : zones[z].dark0);
        }
        from = to;
    }
    // The gaps between the bars, in button face.
    for (int k = 0; k + 1 < kChannels; ++k) {
        const int x0 = f->bars[k].bar.right - f->meter.left, x1 = f->bars[k + 1].bar.left - f->meter.left;
        for (int copy = 0; copy < 2; ++copy) {
            RECT g{x0 + copy * w, 0, x1 + copy * w, h};
            FillRect(dc, &g, YqGetUIBrush(COLOR_BTNFACE));
        }
    }
    // The dB scale: ticks and labels where they fit.
    if (h >= 32) {
        HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
        SetBkMode(dc, TRANSPARENT);
        // Far enough above the bitmap that the first label is never refused for being too close to
        // one before it.
        int previous = -1000;
        for (int db = 3; db <= 138; db += 3) {
            // With the floor at 1/32768, 90 dB still comes to level 1, while 93 dB truncates to 0
            // and ends the loop.
            const int n = lengthOf(f, (LONG)(pow(10.0, -db / 20.0) / f->floor));
            const int y = h - n;
            if (n <= 0 || y < 0)
                break;
            char text[8];
            snprintf(text, sizeof(text), "%d", db);
            SIZE size;
            GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
            for (int copy = 0; copy < 2; ++copy) {
                const COLORREF ink = copy ? RGB(255, 255, 255) : RGB(0, 0, 0);
                hLine(dc, copy * w + w - 2, copy * w + w, y, ink);
                const int top = y - size.cy / 2;
                // A label is drawn only if it is wholly inside and a full text height below the
                // last one; its tick is drawn regardless.
                if (top >= previous + size.cy && top >= 0 && top + size.cy <= h) {
                    SetTextColor(dc, ink);
                    TextOutA(dc, copy * w + w - 3 - size.cx, top, text, (int)strlen(text));
                    // Updated only after the second copy. Set after the first, it would make the
                    // unlit copy refuse the very label the lit copy has just drawn.
                    if (copy)
                        previous = top;
                }
            }
        }
        SelectObject(dc, oldFont);
    }
    // A bitmap can be selected into only one DC at a time and cannot be deleted while selected, so
    // the shared DC must let go of it on every path.
    SelectObject(dc, old);
    return true;
}

// Runs from drawBars, so the holds advance only when the control paints. A peak follows a rising
// level at once, stays for the hold time, then drops straight to the current level; the minimum
// mirrors this.
void updateHolds(FaderMeter* f)
{
    const DWORD now = GetTickCount();
    for (Bar& b : f->bars) {
        // Unsigned subtraction keeps the elapsed time right when GetTickCount wraps around to
        // zero.
        if (now - b.peakTime > gShared.hold || b.level >= b.peak) {
            b.peak = b.level;
            b.peakTime = now;
        }
        if (now - b.minimumTime > gShared.hold || b.level <= b.minimum) {
            b.minimum = b.level;
            b.minimumTime = now;
        }
        if (b.peak < b.level)
            b.peak = b.level;
        b.levelPx = lengthOf(f, b.level);
        b.peakPx = lengthOf(f, b.peak);
        b.minimumPx = lengthOf(f, b.minimum);
    }
}

void drawReadout(const FaderMeter* f, HDC dc, const Bar& b)
{
    RECT r{b.bar.left, f->rc.top, b.bar.right, f->meter.top};
    char text[32];
    bool clipped = false;
    const double a = b.readout * f->floor;
    // With clip at 32767, a readout of 32768 already counts as clipped and gets the red field.
    if (b.readout > f->clip) {
        YqLoadString(talunk::kernelState().language, 66, text, sizeof(text));
        clipped = true;
    } else if (a >= f->floor) {
        // The test above keeps log10 away from zero. Readout 16384 is amplitude 0.5 and prints as
        // -6.0.
        snprintf(text, sizeof(text), f->format, 20.0 * log10(a));
    } else {
        YqLoadString(talunk::kernelState().language, 67, text, sizeof(text));
    }
    int n = (int)strlen(text);
    // In a narrow bar the last two characters go, which for a number are the point and its
    // decimal: "-12.3" with digits 6 pixels wide needs 24 pixels, and below that shows as "-12".
    if (f->trim && n > 2 && r.right - r.left < (n - 1) * f->digit.cx)
        n -= 2;
    HBRUSH red = clipped ? CreateSolidBrush(RGB(255, 0, 0)) : nullptr;
    FillRect(dc, &r, clipped ? red : YqGetUIBrush(COLOR_BTNFACE));
    // Only the red brush is created here and deleted; the one from YqGetUIBrush is not this
    // function's to delete.
    if (red)
        DeleteObject(red);
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

// Copies each bar from the two halves of the bitmap, split at the current level, then lays the
// hold lines and markers on top. The bitmap is built on first use.
void drawBars(FaderMeter* f, HDC dc)
{
    if (f->meter.right <= f->meter.left || f->meter.bottom <= f->meter.top)
        return;
    updateHolds(f);
    // If no bitmap can be made the meter shows as a plain blue field, and the next paint tries
    // again.
    if (!f->bitmap && !buildBitmap(f, dc)) {
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &f->meter, blue);
        DeleteObject(blue);
        return;
    }
    HDC mem = gShared.memory;
    HGDIOBJ old = SelectObject(mem, f->bitmap);
    const int h = f->meter.bottom - f->meter.top;
    // The gaps and everything beside the bars from the lit copy's background.
    BitBlt(dc, f->meter.left, f->meter.top, f->unlitX, h, mem, 0, 0, SRCCOPY);
    for (const Bar& b : f->bars) {
        const int x = b.bar.left - f->meter.left, w = b.bar.right - b.bar.left;
        const int row = h - b.levelPx;  // in the bitmap
        // The unlit half supplies the rows above the level, the lit half the rest: with 150 rows
        // and a level 140 high, rows 0 to 9 are unlit and 10 to 149 lit.
        BitBlt(dc, b.bar.left, f->meter.top, w, row, mem, f->unlitX + x, 0, SRCCOPY);
        BitBlt(dc, b.bar.left, f->meter.top + row, w, h - row, mem, x, row, SRCCOPY);
        if (b.levelPx > 0 && row < h)
            hLine(dc, b.bar.left, b.bar.right, f->meter.top + row, RGB(0, 0, 0));
        // The peak line shows only above the level, in the lit colour belonging to its own row.
        if (b.peakPx > b.levelPx && h - b.peakPx >= 0)
            BitBlt(dc, b.bar.left, f->meter.top + h - b.peakPx, w, 1, mem, x, h - b.peakPx, SRCCOPY);
        // The minimum line shows only inside the lit part, as one unlit row.
        if (b.minimumPx < b.levelPx && b.minimumPx > 0)
            BitBlt(dc, b.bar.left, f->meter.top + h - b.minimumPx, w, 1, mem, f->unlitX + x, h - b.minimumPx,
                   SRCCOPY);
        drawReadout(f, dc, b);
    }
    SelectObject(mem, old);
    // The markers, inverted through the checker pattern.
    HBRUSH pattern = gShared.checker ? CreatePatternBrush(gShared.checker) : nullptr;
    // PATINVERT combines the pattern with what is there, so it must follow the copies above, which
    // put fresh pixels under the markers on each paint. The one-bit pattern takes its two colours
    // from the DC's text and background colours.
    if (pattern) {
        HGDIOBJ oldBrush = SelectObject(dc, pattern);
        for (const Bar& b : f->bars) {
            RECT r;
            // Cuts off the part of a marker that reaches past its bar; a marker wholly outside
            // gives an empty rectangle and draws nothing.
            IntersectRect(&r, &b.marker, &b.bar);
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
        }
        SelectObject(dc, oldBrush);
        DeleteObject(pattern);
    }
}

// Ticks stand every 10 pixels from the minimum end, regardless of the values they fall on. The
// maximum always gets one too: a travel of 185 has ticks at 0 to 180 and a last one at 185.
void drawTicks(const FaderMeter* f, HDC dc)
{
    const COLORREF dark = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int base = vertical(f) ? f->track.bottom - f->margin : f->track.left + f->margin;
    for (int d = 0; d <= f->travel; d += 10) {
        const int p = vertical(f) ? base - d : base + d;
        if (vertical(f)) {
            hLine(dc, f->rc.right - kStrip, f->rc.right, p, dark);
            hLine(dc, f->rc.right - kStrip, f->rc.right, p + 1, light);
        } else {
            vLine(dc, p, f->rc.bottom - kStrip, f->rc.bottom, dark);
            vLine(dc, p + 1, f->rc.bottom - kStrip, f->rc.bottom, light);
        }
    }
    const int end = vertical(f) ? base - f->travel : base + f->travel;
    if (vertical(f)) {
        hLine(dc, f->rc.right - kStrip, f->rc.right, end, dark);
        hLine(dc, f->rc.right - kStrip, f->rc.right, end + 1, light);
    } else {
        vLine(dc, end, f->rc.bottom - kStrip, f->rc.bottom, dark);
        vLine(dc, end + 1, f->rc.bottom - kStrip, f->rc.bottom, light);
    }
}

void drawThumb(const FaderMeter* f, HDC dc)
{
    if (f->flags & (kDisabled | kNoThumb))
        return;
    drawBevelThumb(dc, f->thumb, 1, 1);
    if (f->thumbLength >= 20) {
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        if (vertical(f)) {
            const int mid = (f->thumb.top + f->thumb.bottom) / 2;
            for (int k = -1; k <= 1; ++k)
                hLine(dc, f->thumb.left + 1, f->thumb.right - 1, mid + 4 * k, shadow);
        } else {
            const int mid = (f->thumb.left + f->thumb.right) / 2;
            vLine(dc, mid, f->thumb.top + 1, f->thumb.bottom - 1, shadow);
        }
    }
}

// Background first, then everything on top of it. A control too small for its parts shows only the
// background.
void paintAll(FaderMeter* f, HDC dc)
{
    if ((f->flags & kOwnerBackground) && !(f->flags & kWindowless) && owner(f)) {
        YQCTLPAINTNOTIFY n{};
        n.hdr.hwndFrom = f->window;
        n.hdr.idFrom = (UINT_PTR)f->id;
        n.hdr.code = (UINT)YQCN_PAINTBK;
        n.dc = dc;
        n.rect = f->rc;
        // The reply is not looked at and nothing is filled here afterwards, so an owner that asked
        // for this has to cover the whole rectangle itself.
        SendMessageA(owner(f), WM_NOTIFY, (WPARAM)f->id, (LPARAM)&n);
    } else {
        FillRect(dc, &f->rc, ownerBrush(owner(f), dc, (f->flags & kWindowless) ? nullptr : f->window));
    }
    if (tooSmall(f))
        return;
    if ((f->style & 0x4000) && !(f->flags & kNoTicks))
        drawTicks(f, dc);
    drawThumb(f, dc);
    if (vertical(f))
        drawBars(f, dc);
}

// ---- input ----

int hitTest(FaderMeter* f, POINT p)
{
    // Returns -1 for nowhere, 5 for the thumb or a marker, 2 or 3 for the track and 0 or 1 beside
    // it, the even codes lying toward the maximum. A hit with code 5 also sets activeChannel,
    // which press and dragMarkers rely on.
    if ((f->flags & kDisabled) || tooSmall(f) || !PtInRect(&f->rc, p))
        return -1;
    for (int k = 0; k < kChannels; ++k) {
        if (!PtInRect(&f->bars[k].bar, p))
            continue;
        if (PtInRect(&f->bars[k].marker, p)) {
            f->activeChannel = k + 1;
            return 5;
        }
        // A bar hides whatever lies under it, so a click on it beside the marker does not step the
        // fader even where the track runs behind.
        return -1;
    }
    if (PtInRect(&f->thumb, p)) {
        f->activeChannel = 0;
        return 5;
    }
    const bool maxSide = vertical(f) ? p.y < f->thumb.top : p.x >= f->thumb.right;
    if (PtInRect(&f->track, p))
        return maxSide ? 2 : 3;
    return maxSide ? 0 : 1;
}

// The value a double click restores: zero if the range spans it, the minimum if the range ends at
// zero, else the middle. -10 to 10 gives 0, -60 to 0 gives -60, and 0 to 100 gives 50.
int resetValue(const FaderMeter* f)
{
    if (f->minimum < 0 && f->maximum > 0)
        return 0;
    if (f->maximum == 0)
        return f->minimum;
    return (int)(f->minimum + ((LONGLONG)f->maximum - f->minimum) / 2);
}

// Steps only while the pointer is in the region first pressed, so the stepping pauses once the
// thumb arrives under it. Nothing moves here: the receiver of the code sets the new position, for
// instance through the DefScrollProc functions below.
void repeatStep(FaderMeter* f, POINT p)
{
    if (hitTest(f, p) == f->pressCode)
        notify(f, f->pressCode, 0);
}

// Decides for each move whether the drag is fine: always with Shift or Control held, otherwise
// when the pointer is on the grabbed part and has hardly moved for long enough. Being in fine mode
// already selects its own box and time.
bool fineMode(FaderMeter* f, POINT p, WPARAM keys, bool onGrabbed)
{
    const bool inFine = (f->flags & kFine) != 0;
    const int box = inFine ? gShared.drag.fineBox : gShared.drag.box;
    const DWORD time = inFine ? gShared.drag.fineTime : gShared.drag.time;
    const int dx = p.x - f->lastX, dy = p.y - f->lastY;
    const bool modifier = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
    setFlag(f->flags, kModifier, modifier);
    // The box is half open: a box of 2 accepts movements from -2 to 1.
    const bool slow = !(f->flags & kOnePixel) && dx >= -box && dx < box && dy >= -box && dy < box &&
                      GetMessageTime() - f->lastTime > time;
    const bool fine = modifier || (onGrabbed && slow);
    setFlag(f->flags, kFine, fine);
    return fine;
}

// A coarse drag puts the thumb where the pointer is; a fine one adds a reduced step to the value
// and moves the cursor back onto the thumb.
void dragThumb(FaderMeter* f, POINT p, WPARAM keys)
{
    const bool fine = fineMode(f, p, keys, PtInRect(&f->thumb, p) != FALSE);
    const int along = vertical(f) ? p.y - f->lastY : p.x - f->lastX;
    POINT target = p;
    int value = f->position;
    if (fine) {
        const int step = halfAway(along);
        // Pixels grow downward while values grow upward, hence the sign for a vertical fader. The
        // sum is made in 64 bits so that it cannot overflow near the ends of the int range.
        value = limit((int)((LONGLONG)f->position + (vertical(f) ? -step : step)), f->minimum, f->maximum);
        const int pixel = valueToPixel(f, value);
        if (vertical(f)) {
            target.y = pixel - f->grabY;
            // Keeps the cursor over the thumb, which fine mode without a modifier key requires.
            target.x = limit(p.x, f->thumb.left, f->thumb.right - 1);
        } else {
            target.x = pixel - f->grabX;
            target.y = limit(p.y, f->thumb.top, f->thumb.bottom - 1);
        }
        if (target.x != p.x || target.y != p.y)
            warpCursor(f, target, kWarping);
    } else if (along != 0) {
        // Reached only if the pointer moved along the fader. A sideways move must not map the
        // pixel back to a value, as that could lose a value set between two pixels in fine mode.
        value = limit(pixelToValue(f, vertical(f) ? p.y + f->grabY : p.x + f->grabX), f->minimum, f->maximum);
    }
    // Takes the corrected point, not p, so that the next movement is measured from where the
    // cursor was put.
    markDragPoint(f, target);
    f->position = value;
    if (value != f->lastReported) {
        f->lastReported = value;
        placeThumbAndMarkers(f);
        repaint(f);
        moveCaret(f);
        notify(f, YQSB_THUMBTRACK, (DWORD)value);
    }
}

// Moves every marker in activeMask together. atPress forces a notification even though nothing has
// moved. activeChannel must be 1 or more, since it picks the grabbed bar.
void dragMarkers(FaderMeter* f, POINT p, WPARAM keys, bool atPress)
{
    const Bar& grabbed = f->bars[f->activeChannel - 1];
    const bool fine = fineMode(f, p, keys, PtInRect(&grabbed.marker, p) != FALSE);
    bool changed = atPress;
    POINT target = p;
    if (fine) {
        const int along = vertical(f) ? p.y - f->lastY : p.x - f->lastX;
        const int step = halfAway(along);
        for (int k = 0; k < kChannels; ++k) {
            if (!(f->activeMask & (1u << k)))
                continue;
            const LONG next = limit((int)((LONGLONG)f->values[k] + (vertical(f) ? -step : step)), f->minimum,
                                    f->maximum);
            changed = changed || next != f->values[k];
            f->values[k] = next;
        }
        const int pixel = valueToPixel(f, f->values[f->activeChannel - 1]);
        if (vertical(f))
            target.y = pixel;
        else
            target.x = pixel;
        if (target.x != p.x || target.y != p.y)
            warpCursor(f, target, kWarping);
    } else {
        const int moved = vertical(f) ? p.y - f->markerPressPoint.y : p.x - f->markerPressPoint.x;
        for (int k = 0; k < kChannels; ++k) {
            if (!(f->activeMask & (1u << k)))
                continue;
            // Works from the values at the press and the whole distance since, so rounding does
            // not build up, and markers stopped at a limit regain their spacing when the pointer
            // returns. With a linear range of 0 to 100 over 180 pixels, 18 pixels up takes 50 to
            // 60.
            const LONG next = limit(pixelToValue(f, valueToPixel(f, f->saved[k]) + moved), f->minimum, f->maximum);
            changed = changed || next != f->values[k];
            f->values[k] = next;
        }
    }
    markDragPoint(f, target);
    if (!changed)
        return;
    placeThumbAndMarkers(f);
    repaint(f);
    notify(f, YQSB_THUMBTRACK, f->activeMask);
}

void press(FaderMeter* f, POINT p, bool doubleClick)
{
    const int code = hitTest(f, p);
    // A double click anywhere else goes on as an ordinary press, so fast clicking beside the thumb
    // keeps stepping.
    if (doubleClick && code == 5) {
        f->position = resetValue(f);
        placeThumbAndMarkers(f);
        repaint(f);
        moveCaret(f);
        notify(f, YQSB_THUMBPOSITION, (DWORD)f->position);
        return;
    }
    // Before the test of the code, so that a click on a part that does nothing still brings the
    // focus.
    if (!(f->style & YQFS_NOFOCUS) && GetFocus() != f->window)
        SetFocus(f->window);
    if (code < 0)
        return;
    f->savedPosition = f->position;
    memcpy(f->saved, f->values, sizeof(f->saved));
    f->markerPress = code == 5 && f->activeChannel > 0;
    f->markerPressPoint = p;
    f->lastReported = f->position;
    if (code == 5) {
        const int centre = valueToPixel(f, f->markerPress ? f->values[f->activeChannel - 1] : f->position);
        // The distance from pointer to centre, kept through the drag so the thumb does not jump:
        // pressed at 95 with the centre at 100 gives 5, and a pointer at 85 then puts the centre
        // at 90.
        f->grabX = vertical(f) ? 0 : centre - p.x;
        f->grabY = vertical(f) ? centre - p.y : 0;
        markDragPoint(f, p);
    }
    capturePointer(f);
    f->pressCode = code;
    notify(f, YQSB_PRESS, 0);
    if (code != 5) {
        // The first step is made at once by the call below; the timer supplies the rest.
        f->timer = SetTimer(f->window, kRepeatTimer, kRepeatPeriod, nullptr);
        repeatStep(f, p);
    } else if (f->markerPress) {
        dragMarkers(f, p, 0, true);
    }
}

// Ends a press, whether by the button or through keyTakenFirst. Without the capture there is
// nothing to end, so a second call does nothing.
void release(FaderMeter* f, bool escape)
{
    if (!holdsCapture(f))
        return;
    // Copied because the fields are reset before the notifications that still need them. The reset
    // comes first since ReleaseCapture sends WM_CAPTURECHANGED before it returns.
    const int code = f->pressCode;
    const bool marker = f->markerPress;
    f->pressCode = -1;
    f->markerPress = false;
    if (escape && code == 5)
        f->position = f->savedPosition;
    ReleaseCapture();
    f->flags &= ~(kFine | kModifier);
    if (code == 5)
        notify(f, YQSB_THUMBPOSITION, marker ? f->activeMask : (DWORD)f->position);
    if (f->timer) {
        KillTimer(f->window, kRepeatTimer);
        f->timer = 0;
    }
    notify(f, YQSB_ENDSCROLL, 0);
    if (f->flags & kFocus)
        ShowCaret(f->window);
    // Done after the notifications, so that the final picture includes any position the receiver
    // has set in them.
    placeThumbAndMarkers(f);
    repaint(f);
    moveCaret(f);
}

// Step keys only notify and leave the move to the receiver, digit keys set the position directly,
// and keys not used here go on to the owner.
void keyDown(FaderMeter* f, WPARAM vk, LPARAM data)
{
    if (keyTakenFirst(f, f->pressCode >= 0, vk, release))
        return;
    const int code = faderKeyCode(vk);
    if (code >= 0) {
        notify(f, code, 0);
        return;
    }
    const int digit = digitKey(vk);
    if (digit >= 0) {
        f->position = digitValue(f->minimum, f->maximum, digit);
        placeThumbAndMarkers(f);
        repaint(f);
        moveCaret(f);
        notify(f, YQSB_THUMBPOSITION, (DWORD)f->position);
        return;
    }
    notifyKey(owner(f), f->window, f->id, vk, data);
}

// The position is limited but the notification carries the sum before that: at 98 in a range of 0
// to 100, a turn of 5 sets 100 and reports 103.
void wheel(FaderMeter* f, WPARAM wp)
{
    const LONGLONG sum = f->position + gShared.drag.wheelDelta(wp);
    f->position = limit((int)sum, f->minimum, f->maximum);
    placeThumbAndMarkers(f);
    repaint(f);
    moveCaret(f);
    notify(f, YQSB_THUMBTRACK, (DWORD)(LONG)sum);
}

void focus(FaderMeter* f, bool on)
{
    if (on) {
        takeFocusThumbCaret(f, f->thumb, f->bevelX, f->bevelY, moveCaret);
    } else {
        loseFocus(f);
    }
}

// The taper depends on the range, so it is recomputed before anything is placed. Position and
// markers are pulled into the new range without a notification.
void rangeChanged(FaderMeter* f, bool redraw)
{
    f->taper.compute(f->minimum, f->maximum);
    setFlag(f->flags, kOnePixel, (LONGLONG)f->travel >= (LONGLONG)f->maximum - f->minimum);
    f->position = limit(f->position, f->minimum, f->maximum);
    for (LONG& v : f->values)
        v = limit(v, f->minimum, f->maximum);
    placeThumbAndMarkers(f);
    if (redraw)
        repaint(f);
}

LRESULT privateMessage(FaderMeter* f, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT shared;
    if (ownerBackgroundMessage(f, kOwnerBackground, msg, wp, lp, repaint, &shared) ||
        rangeMessage(f, msg, wp, lp, rangeChanged, nullptr, &shared))
        return shared;
    switch (msg) {
    case YQCM_GETPOS: return f->position;
    // Sends no notification, so a callback may set the position without calling itself again. With
    // wp set it repaints only if the thumb moves by a pixel, and it returns the position after
    // limiting.
    case YQCM_SETPOS: {
        const int before = valueToPixel(f, f->position);
        f->position = limit((int)lp, f->minimum, f->maximum);
        placeThumbAndMarkers(f);
        if (wp && valueToPixel(f, f->position) != before) {
            repaint(f);
            moveCaret(f);
        }
        return f->position;
    }
    default: return 0;
    }
}

// Messages a window and an instance handle alike.
const ControlMessages<FaderMeter> kMessages = {
    focus,
    enableAndLayOut<FaderMeter, layout, repaint>,
    keyDown,
    [](FaderMeter* f, WPARAM vk) {
        // Closes the run of steps a held key has sent; during a mouse press, release sends this
        // code instead.
        if (f->pressCode < 0 && faderKeyCode(vk) >= 0)
            notify(f, YQSB_ENDSCROLL, 0);
    },
    [](FaderMeter* f, POINT p, WPARAM) { press(f, p, false); },
    [](FaderMeter* f, POINT p, WPARAM) { press(f, p, true); },
    [](FaderMeter* f, POINT p, WPARAM keys) {
        // Windows also sends mouse moves when the pointer has not moved; comparing with the last
        // point drops those.
        if (holdsCapture(f) && f->pressCode == 5 && !(f->flags & kWarping) && (p.x != f->lastX || p.y != f->lastY)) {
            if (f->markerPress)
                dragMarkers(f, p, keys, false);
            else
                dragThumb(f, p, keys);
        }
    },
    [](FaderMeter* f, POINT, bool) { release(f, false); },
    privateMessage,
    [](FaderMeter* f, WPARAM id) {
        if (id == kRepeatTimer && holdsCapture(f) && f->pressCode >= 0 && f->pressCode != 5)
            repeatStep(f, messagePoint(f->window));
    },
    wheel,
    nullptr,
    nullptr,
};

// Shared by windows and instances. Layout comes last because it reads the rectangle, flags, range
// and gap set before it.
void setUp(FaderMeter* f, DWORD style, HWND window, int id, HWND ownerWindow, LONG_PTR callerWord, tSCROLLPROC proc,
           bool windowless, const RECT& rc)
{
    memset((void*)f, 0, sizeof(*f));
    if (gShared.live++ == 0) {
        gShared.memory = CreateCompatibleDC(nullptr);
        // Each row of a one-bit bitmap takes a whole WORD; the alternating bits, shifted by one
        // between the rows, make the checker.
        const WORD checker[2] = {0x5555, 0xAAAA};
        gShared.checker = CreateBitmap(2, 2, 1, 1, checker);
    }
    if (!gShared.drag.wasRead) {
        gShared.drag.read();
        gShared.hold = (DWORD)kernelSetting(12, 10, 10000, 700);
    }
    f->style = style;
    bindControl(f, window, id, ownerWindow, callerWord, proc);
    f->minimum = 0;
    f->maximum = 100;
    f->position = 50;
    f->values[0] = f->values[1] = f->values[2] = 50;
    f->activeMask = 7;
    f->activeChannel = 1;
    f->pressCode = -1;
    f->lineStep = 1;
    f->pageStep = 10;
    f->tint = GetSysColor(COLOR_BTNFACE);
    f->trim = true;
    f->gap = 2;
    f->fullScale = 32768;
    f->clip = 32767;
    f->floor = 1.0 / 32768;
    // Has to be kept in step with floor, because lengthOf divides by it.
    f->logFloor = log10(f->floor);
    lstrcpynA(f->format, "%.1f", sizeof(f->format));
    setFlag(f->flags, kDisabled, (style & WS_DISABLED) != 0);
    setFlag(f->flags, kVertical, (style & YQFS_VERTICAL) != 0);
    setFlag(f->flags, kWindowless, windowless);
    setFlag(f->flags, kDeep, deepDisplay());
    f->taper.compute(0, 100);
    f->rc = rc;
    layout(f);
}

// Releases what the control holds but not the record itself. The shared handles are set to null so
// that the next control set up starts afresh.
void tearDown(FaderMeter* f)
{
    if (f->timer && f->window)
        KillTimer(f->window, kRepeatTimer);
    dropBitmap(f);
    if (gShared.live > 0 && --gShared.live == 0) {
        if (gShared.memory)
            DeleteDC(gShared.memory);
        if (gShared.checker)
            DeleteObject(gShared.checker);
        gShared.memory = nullptr;
        gShared.checker = nullptr;
    }
}

const ControlWindow<FaderMeter> kWindow = {
    &kMessages,
    [](FaderMeter* f, HWND w, const CREATESTRUCTA* cs, const RECT& client) {
        // For a window the control id arrives in hMenu and the caller's word in lpCreateParams.
        setUp(f, (DWORD)cs->style, w, (int)(INT_PTR)cs->hMenu, creationOwner(cs, w), (LONG_PTR)cs->lpCreateParams,
              windowNotify, false, client);
    },
    tearDown,
    [](FaderMeter* f) {
        GetClientRect(f->window, &f->rc);
        layout(f);
    },
    [](FaderMeter* f, HDC dc) {
        // Drawn off screen first, since the background, bars and inverted markers overlap and
        // would flicker if drawn directly.
        paintBuffered(dc, f->rc.right, f->rc.bottom, [f](HDC target) { paintAll(f, target); });
    },
    moveCaret,
    [](FaderMeter* f) {
        setFlag(f->flags, kDeep, deepDisplay());
        // The bitmap was made for the former display format and colours.
        dropBitmap(f);
    },
    captureDialogCode<FaderMeter>,
    nullptr,
};

}  // namespace

bool registerFaderMeter(HINSTANCE instance)
{
    return registerControlClass(instance, YQKRN_FADERMETER_CLASS, valueWindowProc<FaderMeter, kWindow>);
}

void unregisterFaderMeter(HINSTANCE instance) { UnregisterClassA(YQKRN_FADERMETER_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// The caller allocates the record for an instance, and this tells it how many bytes to provide.
YQEXPORT int YQAPI FaderMeterInst_GetSize(void) { return (int)sizeof(FaderMeter); }

YQEXPORT BOOL YQAPI FaderMeterInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id,
                                       tSCROLLPROC proc, LONG_PTR callerWord)
{
    if (!inst)
        return FALSE;
    // The host serves as both window and owner, so focus, capture and the repeat timer of an
    // instance are the host's.
    setUp((FaderMeter*)inst, style, host, id, host, callerWord, proc, true, instanceClient(rect));
    return TRUE;
}

YQEXPORT void YQAPI FaderMeterInst_Move(void* inst, const RECT* rect) { moveInstance<FaderMeter, layout>(inst, rect); }

YQEXPORT void YQAPI FaderMeterInst_Draw(void* inst, HDC dc)
{
    if (inst && dc)
        paintAll((FaderMeter*)inst, dc);
}

YQEXPORT LRESULT YQAPI FaderMeterInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam)
{
    FaderMeter* f = (FaderMeter*)inst;
    if (!f)
        return 0;
    if (message == WM_ERASEBKGND) {
        if (wParam)
            paintAll(f, (HDC)wParam);
        // Tells the host that the background is done, as paintAll has filled the whole rectangle.
        return 1;
    }
    // The timer belongs to the host window, so ticks outside a press are not for this control.
    if (message == WM_TIMER && !holdsCapture(f))
        return 0;
    bool handled;
    const LRESULT r = controlMessage(kMessages, f, message, wParam, lParam, &handled);
    return handled ? r : 0;
}

YQEXPORT int YQAPI FaderMeterInst_DefScrollProc(void* inst, WPARAM code, LPARAM, int lineStep, int pageStep)
{
    FaderMeter* f = (FaderMeter*)inst;
    if (!f)
        return 0;
    const int next = faderStep(f->position, f->minimum, f->maximum, LOWORD(code), lineStep, pageStep);
    // Goes through the message so that limiting, repainting and the caret are handled in one
    // place; the result is the new position.
    return (int)privateMessage(f, YQCM_SETPOS, 1, next);
}

YQEXPORT int YQAPI FaderMeter_DefScrollProc(UINT, WPARAM code, HWND faderMeter, int lineStep, int pageStep)
{
    return windowDefaultScroll(faderMeter, code, lineStep, pageStep, faderStep, YQCM_SETPOS, 1);
}
