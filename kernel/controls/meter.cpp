// meter.cpp - the kernel's level meter: the window class
// "YqKrn_Meter_Class" (registered a second time for plug-ins) and its
// windowless instance.  Paints copy rectangles out of one cached bitmap
// that holds the scale twice, lit and unlit.
#include <initializer_list>
#include <math.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include "controlkit.h"
#include "kernelstate.h"
#include "talunk/meter.h"

namespace talunk {
namespace controls {
namespace {

// Takes level values by message, turns them into pixel positions and draws bars with held peaks,
// held valleys and a label or clip lamp for one or two channels. meterProc serves a real window
// and the MeterInst_ functions serve a meter inside a host's window; both lead to the same common,
// layout and paint. A change of shape or scale goes through rebuild, which drops the bitmap so
// that the next paint makes it again. Holds age inside paint, not on a timer. The meters share one
// memory DC in gShared, counted by setUp and tearDown, so those two calls must be paired.
enum : DWORD {
    kVertical = 1u << 0,
    // Lets drawLabel cut the last two characters of a text that is too wide for its band.
    kTrim = 1u << 1,
    kFloat = 1u << 2,
    kWindowless = 1u << 3,
    kDeep = 1u << 4,
    kPlainLabels = 1u << 6,
    kTallBand = 1u << 7,
    // Recomputed by geometry: set by the style, or when a horizontal meter is too low for one line
    // of text per channel.
    kOneLabel = 1u << 8,
    kBottomTicks = 1u << 9,
};

constexpr LONG kFloatOne = 0x3F800000;  // 1.0f
// Indexed by menu command minus 40001, so the order must match the menu: command 40003 picks 128.
const int kRangeDivisors[8] = {4, 16, 128, 1024, 8192, 32768, 1048576, 8388608};

// One channel's values and their positions. The values are raw LONGs: plain integers, or the bits
// of a float when kFloat is set. Non-negative floats sort in the same order as their bits read as
// integers, and a negative float has the sign bit set, so the comparisons in setLevel and
// updateHolds work for both.
struct Channel {
    // maximum lasts until it is reset, unlike peak and valley, which expire. It may exceed the
    // clip value, and that excess is what marks a channel as clipped.
    LONG level, peak, valley, maximum;
    DWORD peakTime, valleyTime;
    // Positions along the scale, counted from its low end up to scaleLength, not pixels of the
    // window; pixelOf converts them.
    int levelPos, peakPos, valleyPos;
};

// State of one meter. It must stay plain data, because setUp clears it with memset and a
// windowless instance lives in raw memory supplied by the caller.
struct Meter {
    // style holds the caller's bits; flags holds what the meter has derived or chosen itself.
    DWORD style, flags;
    HWND window;
    int id;
    HWND owner;
    HFONT font;
    // The client rectangle of a window, or the meter's place inside the host. Mouse points are
    // made relative to it, while width and height drive the drawing.
    RECT rc;
    int width, height;
    int bitmapWidth, bitmapHeight;
    int bandWidth, bandHeight;
    SIZE digit;
    // Offset from the lit copy to the unlit copy in the bitmap. One of the two is zero: the copies
    // lie side by side when vertical and stacked when horizontal.
    int unlitX, unlitY;
    HBITMAP bitmap;
    COLORREF background;
    int gap;
    // Length of the whole scale in pixels. It exceeds the visible length when floorDivisor hides
    // the low end.
    int scaleLength;
    // floorDivisor 0 means the whole range is shown. clip is the highest level the bar can show:
    // range - 1, or the bits of 1.0 in float mode.
    LONG range, floorDivisor, clip;
    // Both follow from range: 1/range and its base 10 logarithm. The logarithm is negative and is
    // used as a divisor, so range must be above 1.
    double floorFraction, logFloor;
    char format[16];
    // channels stays between 1 and maxChannels, and maxChannels must not exceed the size of ch.
    DWORD channels, maxChannels;
    Channel ch[2];
};

// State common to the live meters. The memory DC exists while live is above zero, and hold is the
// time in milliseconds before a peak or valley expires.
struct Shared {
    int live = 0;
    HDC memory = nullptr;
    DWORD hold = 700;
};
Shared gShared;

bool vertical(const Meter* m) { return (m->flags & kVertical) != 0; }
bool isFloat(const Meter* m) { return (m->flags & kFloat) != 0; }
bool reduction(const Meter* m) { return (m->style & YQMS_REDUCTION) != 0; }
HWND owner(const Meter* m) { return ownerOf(m->window, m->owner); }
// A frame pixel is counted just for windowless meters; in a real window WS_BORDER lies outside the
// client area.
int border(const Meter* m) { return ((m->flags & kWindowless) && (m->style & WS_BORDER)) ? 1 : 0; }

// Copies the bits instead of converting the number: 0x3F800000 gives 1.0.
float asFloat(LONG v)
{
    float f;
    memcpy(&f, &v, sizeof(f));
    return f;
}

// Brings both modes to a fraction of full scale: an integer level of 16384 with a range of 32768
// gives 0.5, and a float is used as it is.
double amplitude(const Meter* m, LONG v) { return isFloat(m) ? (double)asFloat(v) : v * m->floorFraction; }

// A printf format with exactly one conversion of a double, else null.
bool safeFormat(const char* f)
{
    // Rejects what would make printf read another argument type: "%s", "%d", "%*f" and "%lf" all
    // fail, while "%+.1f dB" and "%.0f%%" pass.
    int conversions = 0;
    for (const char* p = f; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        while (*p && strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // The test for the terminator is needed because strchr also finds the closing zero, so a
        // text ending in "%" would pass otherwise.
        if (!*p || !strchr("feEgG", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Stores a label format, falling back to "%.1f" when the text is null or does not pass.
void setFormat(Meter* m, const char* text)
{
    char copy[16];
    // The text is cut to 15 characters before the check, so the string tested is the one stored; a
    // cut through a conversion is caught too.
    lstrcpynA(copy, text ? text : "", sizeof(copy));
    lstrcpynA(m->format, safeFormat(copy) ? copy : "%.1f", sizeof(m->format));
}

// Changes the range and the number mode and clears what depended on the old ones. It does not
// touch the bitmap, so the caller has to follow with rebuild.
void setRange(Meter* m, LONG r, bool floatMode)
{
    // Two at least: a range of 1 puts log10(1) = 0 under every division.
    m->range = r < 2 ? 2 : r;
    m->floorFraction = 1.0 / m->range;
    m->logFloor = log10(m->floorFraction);
    // Levels are cleared when the mode changes, since the bits of a float mean nothing as an
    // integer and the reverse. This comes before clip is set because isFloat reads the flag
    // toggled here.
    if (floatMode != isFloat(m)) {
        m->flags ^= kFloat;
        for (Channel& c : m->ch)
            c.level = 0;
    }
    m->clip = isFloat(m) ? kFloatOne : m->range - 1;
    for (Channel& c : m->ch) {
        c.peak = c.valley = 0;
        // A reduction meter tracks its lowest level, so its maximum starts at the top and works
        // down.
        c.maximum = reduction(m) ? m->clip : 0;
    }
    // A divisor as large as the range would hide nothing sensible, so it falls back to the whole
    // scale.
    if (m->floorDivisor >= m->range)
        m->floorDivisor = 0;
}

void dropBitmap(Meter* m)
{
    if (m->bitmap) {
        DeleteObject(m->bitmap);
        m->bitmap = nullptr;
    }
}

// Band sizes, visible length and scale length of the current shape.
void geometry(Meter* m)
{
    HFONT font = YqGetUIFont(110);
    YqGetFontSize(font, &m->digit);
    // Without text the band needs room for the clip lamp alone, hence six pixels.
    SIZE text{6, 6};
    if (m->style & YQMS_LABELTEXT) {
        // Measures a sample with a leading space and sign, so that the band does not change width
        // with the value shown.
        YqGetTextExtent(font, " -00.0", 0, &text);
        text.cx += 2;
        text.cy += 2;
    }
    m->bandWidth = m->bandHeight = 0;
    m->flags &= ~kOneLabel;
    if (m->style & YQMS_ONELABEL)
        m->flags |= kOneLabel;
    if (m->style & YQMS_LABELS) {
        if (vertical(m)) {
            m->bandWidth = m->width;
            m->bandHeight = text.cy;
            // A tall band may take the full height; otherwise a band of more than half the meter
            // is dropped, and with it the label.
            if (m->flags & kTallBand) {
                if (m->bandHeight > m->height)
                    m->bandHeight = m->height;
            } else if (m->bandHeight > m->height / 2) {
                m->bandHeight = 0;
            }
        } else {
            m->bandHeight = m->height;
            m->bandWidth = text.cx;
            if (m->bandWidth > m->width / 2)
                m->bandWidth = 0;
            if (m->height < text.cy * (int)m->channels)
                m->flags |= kOneLabel;
        }
    }
    // Must stay the same formula as visibleLength, as paint places its pixels by that one.
    const int L = vertical(m) ? m->height - m->bandHeight : m->width - m->bandWidth - 2 * border(m);
    int S = L;
    // Stretches the scale so that its visible part starts at the floor. With L = 100, a range of
    // 32768 and a divisor of 1024 in dB mode, the ratio of logarithms is 2/3, so n = 100 - 67 = 33
    // and S = 100 + 100 * 33 / 67 = 149: the low 49 positions fall outside the view.
    if (m->floorDivisor && L > 0) {
        int n;
        if (m->style & YQMS_DBSCALE)
            n = L - (int)(L * log10(1.0 / m->floorDivisor) / m->logFloor + 0.45);
        else
            n = (int)((double)L * m->floorDivisor / m->range);
        // If the floor would take the whole length, the scale stays unstretched, which also keeps
        // L - n from being zero.
        if (n < L)
            S = L + MulDiv(L, n, L - n);
    }
    m->scaleLength = S;
    m->flags &= ~kBottomTicks;
    if (!vertical(m) && m->height >= m->digit.cy + 2 * border(m) + 4)
        m->flags |= kBottomTicks;
}

int visibleLength(const Meter* m)
{
    return vertical(m) ? m->height - m->bandHeight : m->width - m->bandWidth - 2 * border(m);
}

// Turns a fraction of full scale into a position. In dB mode, with S = 150 and a range of 32768,
// 0.5 lies 1/15 of the scale below the top and gives 150 - 10 = 140. A value below 1/range gives
// 0, and one at or above it gives at least 2, so a faint signal differs from silence.
int positionOf(const Meter* m, double a)
{
    const int S = m->scaleLength;
    if (m->style & YQMS_DBSCALE) {
        // The test for zero and below also keeps such values away from log10.
        if (a < m->floorFraction || a <= 0)
            return 0;
        const int p = S - (int)(log10(a) / m->logFloor * S + 0.45);
        return p < 2 ? 2 : p;
    }
    return (int)(a * S);
}

int levelPosition(const Meter* m, LONG level)
{
    const int S = m->scaleLength;
    if (m->style & YQMS_DBSCALE) {
        if (isFloat(m))
            return positionOf(m, asFloat(level));
        // Level 1 sits exactly on the floor, where positionOf would return its minimum of 2; it
        // gets 3 here.
        if (level == 1)
            return 3;
        return positionOf(m, level * m->floorFraction);
    }
    if (isFloat(m))
        return (int)(S * m->floorFraction * asFloat(level));
    // The product is made in 64 bits: a level near 8388608 times a scale of 1000 pixels overflows
    // a LONG.
    return (int)((LONGLONG)level * S / m->range);
}

// Derives size, orientation and geometry from rc, so rc must be set first. Orientation comes
// before geometry, which reads it.
void layout(Meter* m)
{
    const int w = m->rc.right - m->rc.left, h = m->rc.bottom - m->rc.top;
    if (m->style & YQMS_AUTOSHAPE) {
        if (w > h)
            m->flags |= kVertical;
        else
            m->flags &= ~kVertical;
    }
    // A move without a change of size keeps the bitmap, as the bitmap holds no position.
    if (w != m->width || h != m->height)
        dropBitmap(m);
    m->width = w;
    m->height = h;
    geometry(m);
}

// Requests a redraw of a real window. For a windowless meter it does nothing, so the host must
// call MeterInst_Draw after a change.
void repaint(Meter* m, bool now)
{
    if (!m->window || (m->flags & kWindowless))
        return;
    // No erase is needed, because paint covers the whole client area.
    InvalidateRect(m->window, nullptr, FALSE);
    if (now)
        UpdateWindow(m->window);
}

// Use it after any change that shows in the bitmap or the geometry. The geometry is computed now
// rather than at the next paint because inBand uses the band size for mouse tests in between.
void rebuild(Meter* m, bool now)
{
    dropBitmap(m);
    geometry(m);
    repaint(m, now);
}

// ---- levels and holds ----

void setLevel(Meter* m, Channel& c, LONG v)
{
    // A negative value is a full reset, maximum included; zero below silences the channel but
    // leaves the maximum standing.
    if (v < 0) {
        c.level = c.peak = c.valley = 0;
        c.maximum = reduction(m) ? m->clip : 0;
    } else if (v == 0) {
        c.level = c.peak = c.valley = 0;
    } else if (v > m->clip) {
        if (v > c.maximum)
            c.maximum = v;
        c.level = m->clip;
    } else {
        c.level = v;
        // On a reduction meter the extreme worth keeping is the lowest level.
        if (reduction(m) ? v < c.maximum : v > c.maximum)
            c.maximum = v;
    }
}

// Expires held values and refreshes the positions that paint uses, so it must run before any
// drawing.
void updateHolds(Meter* m)
{
    const DWORD now = GetTickCount();
    const int S = m->scaleLength;
    for (DWORD i = 0; i < m->channels; ++i) {
        Channel& c = m->ch[i];
        // The unsigned difference stays right when the tick count wraps. A new extreme restarts
        // the hold time as well.
        if (now - c.peakTime > gShared.hold || c.level >= c.peak) {
            c.peak = c.level;
            c.peakTime = now;
            // -1 lies below any position, so the test further down takes over the current one. If
            // peaks are not held it stays -1, and paint then draws no mark.
            c.peakPos = -1;
        }
        if (now - c.valleyTime > gShared.hold || c.valley >= c.level) {
            c.valley = c.level;
            c.valleyTime = now;
            // The counterpart for valleys: one past the scale, so the current position replaces
            // it, or no mark appears.
            c.valleyPos = S + 1;
        }
        c.levelPos = levelPosition(m, c.level);
        if ((m->style & YQMS_HOLDPEAKS) && c.levelPos > c.peakPos)
            c.peakPos = c.levelPos;
        if ((m->style & YQMS_HOLDVALLEYS) && c.levelPos < c.valleyPos)
            c.valleyPos = c.levelPos;
    }
}

// ---- the cached bitmap ----

// Channel k's extent across, from the start of the meter.
void channelSpan(const Meter* m, int extent, DWORD k, int* from, int* to)
{
    const int count = (int)m->channels;
    const int available = extent - (count - 1) * m->gap;
    int first = (int)((double)available / count + 0.49);
    if (first < 1)
        first = 1;
    int start = 0;
    for (DWORD i = 0; i < k; ++i)
        start += first + m->gap;
    *from = start;
    *to = (int)k + 1 == count ? extent : start + first;
    if (*to > extent)
        *to = extent;
}

// Where a scale position lies: a row of a vertical meter, a column of a
// horizontal one, in meter coordinates.
int pixelOf(const Meter* m, int position)
{
    // Full scale lands on the first row under the band. With S = 149 and 100 visible rows,
    // position 49 lands on the bottom edge and lower ones beyond it, so callers have to clamp or
    // test the result.
    if (vertical(m))
        return m->bandHeight + (m->scaleLength - position);
    return border(m) + visibleLength(m) - (m->scaleLength - position);
}

// One coloured stretch of the scale. lower is the amplitude at its low end; the colours are those
// at its upper and lower ends, for each of the two copies.
struct Zone {
    double lower;
    COLORREF litTop, litBottom, unlitTop, unlitBottom;
};

// Draws the coloured scale line by line into both copies, from full scale downwards. Each table
// must run from high to low and end with 0.0, since that entry fills up to the end of the visible
// scale.
void paintZones(Meter* m, HDC dc, bool gradient)
{
    const int L = visibleLength(m);
    const int across = vertical(m) ? m->width : m->height;
    // 0.70795 is -3 dB and 0.5 about -6 dB, by the same 20 * log10 that the labels use.
    static const Zone flat[] = {
        {0.70795, RGB(255, 0, 0), RGB(255, 0, 0), RGB(128, 0, 0), RGB(128, 0, 0)},
        {0.5, RGB(255, 255, 0), RGB(255, 255, 0), RGB(128, 128, 0), RGB(128, 128, 0)},
        {0.0, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 128, 0), RGB(0, 128, 0)},
    };
    static const Zone smooth[] = {
        {0.5, RGB(255, 0, 0), RGB(255, 255, 0), RGB(128, 0, 0), RGB(128, 128, 0)},
        {0.1, RGB(255, 255, 0), RGB(0, 255, 0), RGB(128, 128, 0), RGB(0, 128, 0)},
        {0.0, RGB(0, 255, 0), RGB(0, 128, 0), RGB(0, 128, 0), RGB(0, 0, 0)},
    };
    static const Zone reduceFlat[] = {{0.0, RGB(255, 0, 0), RGB(255, 0, 0), RGB(128, 0, 0), RGB(128, 0, 0)}};
    static const Zone reduceSmooth[] = {{0.0, RGB(255, 0, 0), RGB(255, 255, 0), RGB(128, 0, 0), RGB(128, 128, 0)}};
    const Zone* zones = reduction(m) ? (gradient ? reduceSmooth : reduceFlat) : (gradient ? smooth : flat);
    const int count = reduction(m) ? 1 : 3;
    // Pixel offsets along the visible scale, 0 at full scale.
    int from = 0;
    for (int z = 0; z < count; ++z) {
        int to;
        if (zones[z].lower <= 0.0) {
            to = L;
        } else {
            to = m->scaleLength - positionOf(m, zones[z].lower);
            // Gradient boundaries are moved to an even offset.
            if (gradient)
                to &= ~1;
            if (to > L)
                to = L;
        }
        const int n = to - from;
        for (int i = 0; i < n; ++i) {
            auto mix = [&](COLORREF a, COLORREF b) {
                const int steps = n > 1 ? n - 1 : 1;
                // Interpolates in 16.16 fixed point. Dividing before multiplying by i keeps the
                // product within an int. From 255 to 0 over three lines, the middle one gets 127.
                auto ch = [&](int x, int y) { return (x * 65536 + (y - x) * 65536 / steps * i) >> 16; };
                return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
                           ch(GetBValue(a), GetBValue(b)));
            };
            const COLORREF lit = gradient ? mix(zones[z].litTop, zones[z].litBottom) : zones[z].litTop;
            const COLORREF unlit = gradient ? mix(zones[z].unlitTop, zones[z].unlitBottom) : zones[z].unlitTop;
            const int at = from + i;
            if (vertical(m)) {
                const int y = m->bandHeight + at;
                hLine(dc, 0, across, y, lit);
                hLine(dc, m->unlitX, m->unlitX + across, y, unlit);
            } else {
                const int x = border(m) + L - 1 - at;
                vLine(dc, x, border(m), m->height - border(m), lit);
                vLine(dc, x, m->unlitY + border(m), m->unlitY + m->height - border(m), unlit);
            }
        }
        // A zone without visible lines leaves the start where it was, so the next zone joins on
        // without a hole.
        if (n > 0)
            from = to;
    }
}

// Draws the bars between channels into both copies. They run through the label band too, which
// buildBitmap paints over afterwards.
void paintGaps(Meter* m, HDC dc)
{
    if (!m->gap)
        return;
    const int extent = vertical(m) ? m->width : m->height;
    for (DWORD k = 0; k + 1 < m->channels; ++k) {
        int a, b;
        channelSpan(m, extent, k, &a, &b);
        for (int copy = 0; copy < 2; ++copy) {
            RECT r = vertical(m) ? RECT{b, 0, b + m->gap, m->height} : RECT{0, b, m->width, b + m->gap};
            if (copy)
                OffsetRect(&r, m->unlitX, m->unlitY);
            FillRect(dc, &r, YqGetUIBrush(COLOR_BTNFACE));
            if (m->gap >= 5)
                DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            else
                DrawEdge(dc, &r, BDR_RAISEDINNER, vertical(m) ? (BF_LEFT | BF_RIGHT) : (BF_TOP | BF_BOTTOM));
        }
    }
}

void paintScaleLabels(Meter* m, HDC dc)
{
    // The figures are decibels, so they need the dB scale as well as their own style bit, and
    // enough pixels to be readable.
    if ((m->style & (YQMS_SCALELABELS | YQMS_DBSCALE)) != (YQMS_SCALELABELS | YQMS_DBSCALE) || m->scaleLength <= 31)
        return;
    if (m->width <= 2 * m->digit.cx + 5 || m->height <= m->digit.cy)
        return;
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
    SetBkMode(dc, TRANSPARENT);
    const bool farSide = (m->style & YQMS_FARLABELS) != 0;
    // Marks stand 3 dB apart, or 6 dB on a scale shorter than 128 pixels.
    const int every = m->scaleLength >= 128 ? 1 : 2;
    // Start values that let the first label through: vertical labels go down from the top,
    // horizontal ones from the right edge to the left.
    int previous = vertical(m) ? -m->digit.cy : m->width - m->bandWidth + 2 * m->digit.cx;
    for (int k = every; k < 48; k += every) {
        // For k = 2 this is 10^(-0.3), about 0.501, labelled "6". The loop ends when a mark falls
        // below the range.
        const int p = positionOf(m, pow(10.0, -3.0 * k / 20.0));
        if (p <= 0)
            break;
        const int at = pixelOf(m, p);
        char text[8];
        snprintf(text, sizeof(text), "%d", 3 * k);
        SIZE size;
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
        for (int copy = 0; copy < 2; ++copy) {
            // Black ink on the bright copy, white on the dark one.
            const COLORREF ink = copy ? RGB(255, 255, 255) : RGB(0, 0, 0);
            const int ox = copy ? m->unlitX : 0, oy = copy ? m->unlitY : 0;
            SetTextColor(dc, ink);
            if (vertical(m)) {
                if (at < m->bandHeight || at >= m->height)
                    continue;
                const int x0 = farSide ? 0 : m->width - 2;
                hLine(dc, ox + x0, ox + x0 + 2, oy + at, ink);
                const int top = at - m->digit.cy / 2 - 1;
                if (top >= previous + m->digit.cy && top + size.cy <= m->height && top >= m->bandHeight) {
                    const int x = farSide ? 4 : m->width - 4 - size.cx;
                    TextOutA(dc, ox + x, oy + top, text, (int)strlen(text));
                    // Updated after the second copy only. Doing it in the first would make the
                    // spacing test fail for the second, and the unlit copy would lose its labels.
                    if (copy)
                        previous = top;
                }
            } else {
                if (at < border(m) || at >= m->width - m->bandWidth)
                    continue;
                const int y0 = farSide ? m->height - 2 : 0;
                vLine(dc, ox + at, oy + y0, oy + y0 + 2, ink);
                if (!farSide && (m->flags & kBottomTicks))
                    vLine(dc, ox + at, oy + m->height - 2, oy + m->height, ink);
                const int left = at - size.cx / 2;
                if (left + 4 * m->digit.cx <= previous && left >= 2 * m->digit.cx) {
                    const int y = farSide ? m->height - 2 - size.cy : 2;
                    TextOutA(dc, ox + left, oy + y, text, (int)strlen(text));
                    if (copy)
                        previous = left;
                }
            }
        }
    }
    SelectObject(dc, oldFont);
}

// Draws both copies of the scale. The order matters: gaps, frame and figures go over the zones,
// and the band then covers whatever reached into it. On failure it returns false and leaves bitmap
// null, so the next paint tries again.
bool buildBitmap(Meter* m, HDC like)
{
    // The gap is set here alone, so channelSpan gives the right spans once the bitmap has been
    // built for the current style and channel count.
    m->gap = 0;
    if ((m->style & YQMS_GAP) && m->channels > 1)
        m->gap = (m->style & YQMS_WIDEGAP) ? 5 : 2;
    geometry(m);
    m->background = GetSysColor(COLOR_BTNFACE);
    m->unlitX = vertical(m) ? m->width : 0;
    m->unlitY = vertical(m) ? 0 : m->height;
    m->bitmapWidth = vertical(m) ? 2 * m->width : m->width;
    m->bitmapHeight = vertical(m) ? m->height : 2 * m->height;
    // Made to match the target DC and not the memory DC, because a new memory DC holds a
    // monochrome bitmap and would yield another one.
    m->bitmap = CreateCompatibleBitmap(like, m->bitmapWidth, m->bitmapHeight);
    if (!m->bitmap)
        return false;
    HDC dc = gShared.memory;
    HGDIOBJ old = SelectObject(dc, m->bitmap);
    RECT all{0, 0, m->bitmapWidth, m->bitmapHeight};
    FillRect(dc, &all, YqGetUIBrush(COLOR_BTNFACE));
    // Smooth colours need both the style and a display that deepDisplay accepted.
    paintZones(m, dc, (m->style & YQMS_GRADIENT) && (m->flags & kDeep));
    paintGaps(m, dc);
    if (border(m)) {
        for (int copy = 0; copy < 2; ++copy) {
            RECT r = vertical(m) ? RECT{0, m->bandHeight, m->width, m->height}
                                 : RECT{0, 0, m->width - m->bandWidth, m->height};
            OffsetRect(&r, copy ? m->unlitX : 0, copy ? m->unlitY : 0);
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        }
    }
    paintScaleLabels(m, dc);
    // The label band: background, or the clip lamp in the lit copy.
    if (m->bandWidth > 0 && m->bandHeight > 0) {
        RECT band = vertical(m) ? RECT{0, 0, m->width, m->bandHeight}
                                : RECT{m->width - m->bandWidth, 0, m->width, m->height};
        for (int copy = 0; copy < 2; ++copy) {
            RECT r = band;
            OffsetRect(&r, copy ? m->unlitX : 0, copy ? m->unlitY : 0);
            FillRect(dc, &r, YqGetUIBrush(COLOR_BTNFACE));
        }
        if (!(m->style & YQMS_LABELTEXT)) {
            if (vertical(m)) {
                // Copies the top of the lit scale into the band of the lit copy. The unlit copy
                // keeps a plain band, so a vertical lamp that is off looks like background.
                BitBlt(dc, 0, 1, m->width, m->bandHeight - 2, dc, 0, m->bandHeight, SRCCOPY);
            } else {
                // Repeats the last scale column, the full-scale colour, as two double stripes.
                // Both copies get them, so a horizontal lamp that is off shows the dark colour.
                const int last = m->width - m->bandWidth - 1 - border(m);
                for (int copy = 0; copy < 2; ++copy) {
                    const int oy = copy ? m->unlitY : 0;
                    for (int col : {1, 2, 4, 5})
                        BitBlt(dc, band.left + col, oy, 1, m->height, dc, last, oy, SRCCOPY);
                }
            }
        }
    }
    // The bitmap must leave the shared DC here; otherwise DeleteObject could not free it later.
    SelectObject(dc, old);
    return true;
}

// ---- painting ----

void labelText(const Meter* m, LONG held, char* out, size_t size, bool* clipped)
{
    const double a = amplitude(m, held);
    *clipped = false;
    if (reduction(m)) {
        if (a >= m->floorFraction) {
            // The attenuation in tenths of a decibel, as a positive number rounded to the nearest
            // integer: 0.5 gives 60.
            const double r = -10.0 * 20.0 * log10(a);
            YqPrintF(out, "$.1z", (int)(r < 0 ? r - 0.5 : r + 0.5));
        } else {
            YqLoadString(talunk::kernelState().language, 67, out, (int)size);
        }
        return;
    }
    if (held > m->clip) {
        *clipped = true;
        // A float still carries the true overshoot, so its figure is shown; an integer meter shows
        // string 66 instead.
        if (isFloat(m))
            snprintf(out, size, m->format, 20.0 * log10(a));
        else
            YqLoadString(talunk::kernelState().language, 66, out, (int)size);
        return;
    }
    if (a >= m->floorFraction && a > 0)
        snprintf(out, size, m->format, 20.0 * log10(a));
    else
        YqLoadString(talunk::kernelState().language, 67, out, (int)size);
}

void drawLabel(const Meter* m, HDC dc, const RECT& band, LONG held)
{
    char text[64];
    bool clipped;
    labelText(m, held, text, sizeof(text), &clipped);
    const int bandWidth = band.right - band.left;
    int n = (int)strlen(text);
    // Drops a decimal point and its digit when space is short: "-12.5" becomes "-12" if the band
    // is narrower than four digits.
    if ((m->flags & kTrim) && n > 2 && bandWidth < (n - 1) * m->digit.cx)
        n -= 2;
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (clipped) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(255, 0, 0));
        FillRect(dc, &band, (HBRUSH)GetStockObject(NULL_BRUSH));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &band, red);
        DeleteObject(red);
    } else if (!(m->flags & kPlainLabels)) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, m->background);
        FillRect(dc, &band, YqGetUIBrush(COLOR_BTNFACE));
    }
    SetBkMode(dc, TRANSPARENT);
    RECT r = band;
    DrawTextA(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(dc, oldFont);
}

// A reduction meter never counts as clipped.
bool clippedChannel(const Meter* m, const Channel& c) { return !reduction(m) && c.maximum > m->clip; }

// Draws the whole meter at ox, oy. It changes state as well: it ages the holds, builds a missing
// bitmap and may set kPlainLabels.
void paint(Meter* m, HDC dc, int ox, int oy, YQMETERLABELPROC proc, LPARAM data)
{
    if (m->width <= 0 || m->height <= 0)
        return;
    updateHolds(m);
    // Without a bitmap the area is filled in blue, so that no stale pixels remain.
    if (!m->bitmap && !buildBitmap(m, dc)) {
        RECT r{ox, oy, ox + m->width, oy + m->height};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &r, blue);
        DeleteObject(blue);
        return;
    }
    HDC mem = gShared.memory;
    HGDIOBJ old = SelectObject(mem, m->bitmap);
    const int extent = vertical(m) ? m->width : m->height;
    const int b = border(m);
    const int L = visibleLength(m);
    // Chooses which copy serves each side of the level. On a reduction meter the lit part
    // therefore runs from full scale down to the level, and a full level shows no bar.
    const int litX = reduction(m) ? m->unlitX : 0, litY = reduction(m) ? m->unlitY : 0;
    const int darkX = reduction(m) ? 0 : m->unlitX, darkY = reduction(m) ? 0 : m->unlitY;
    // Everything but the scale comes straight from the lit copy.
    BitBlt(dc, ox, oy, m->width, m->height, mem, 0, 0, SRCCOPY);
    for (DWORD k = 0; k < m->channels; ++k) {
        const Channel& c = m->ch[k];
        int a, e;
        channelSpan(m, extent, k, &a, &e);
        if (vertical(m)) {
            const int top = m->bandHeight, bottom = m->height;
            int row = pixelOf(m, c.levelPos);
            // A level under the hidden floor gives a row beyond the bottom; the clamp turns that
            // into an empty lit part instead of a negative height.
            if (row < top)
                row = top;
            if (row > bottom)
                row = bottom;
            // Above the level unlit, below lit (a reduction meter swaps them).
            BitBlt(dc, ox + a, oy + top, e - a, row - top, mem, darkX + a, darkY + top, SRCCOPY);
            BitBlt(dc, ox + a, oy + row, e - a, bottom - row, mem, litX + a, litY + row, SRCCOPY);
            // A black line marks the edge of the bar, left out when the level is zero or outside
            // the view.
            if (row < bottom && c.levelPos > 0)
                hLine(dc, ox + a + b, ox + e - b, oy + row, RGB(0, 0, 0));
            // The mark is one line from the lit copy, set above the bar; the valley mark is a line
            // from the unlit copy inside it.
            if (c.peakPos > c.levelPos) {
                const int y = pixelOf(m, c.peakPos);
                if (y >= top && y < bottom)
                    BitBlt(dc, ox + a, oy + y, e - a, 1, mem, a, y, SRCCOPY);
            }
            if (c.valleyPos < c.levelPos) {
                const int y = pixelOf(m, c.valleyPos);
                if (y >= top && y < bottom)
                    BitBlt(dc, ox + a, oy + y, e - a, 1, mem, m->unlitX + a, y, SRCCOPY);
            }
        } else {
            const int left = b, right = b + L;
            int col = pixelOf(m, c.levelPos);
            if (col < left)
                col = left;
            if (col > right)
                col = right;
            BitBlt(dc, ox + left, oy + a, col - left, e - a, mem, litX + left, litY + a, SRCCOPY);
            BitBlt(dc, ox + col, oy + a, right - col, e - a, mem, darkX + col, darkY + a, SRCCOPY);
            if (col < right && c.levelPos > 0)
                vLine(dc, ox + col, oy + a + b, oy + e - b, RGB(0, 0, 0));
            if (c.peakPos > c.levelPos) {
                const int x = pixelOf(m, c.peakPos);
                if (x >= left && x < right)
                    BitBlt(dc, ox + x, oy + a, 1, e - a, mem, x, a, SRCCOPY);
            }
            if (c.valleyPos < c.levelPos) {
                const int x = pixelOf(m, c.valleyPos);
                if (x >= left && x < right)
                    BitBlt(dc, ox + x, oy + a, 1, e - a, mem, x, m->unlitY + a, SRCCOPY);
            }
        }
    }
    // The label band.
    if ((m->style & YQMS_LABELS) && m->bandWidth > 0 && m->bandHeight > 0) {
        // The host supplies the background in this case, so drawLabel must not fill over it. The
        // flag stays set for later paints.
        if (proc && vertical(m))
            m->flags |= kPlainLabels;
        // The callback draws into the cached bitmap, still selected in the memory DC, so its band
        // is in bitmap coordinates without ox and oy.
        if (proc && (m->style & YQMS_LABELTEXT)) {
            RECT band = vertical(m) ? RECT{0, 0, m->width, m->bandHeight}
                                    : RECT{m->width - m->bandWidth, 0, m->width, m->height};
            proc(m, mem, &band, 1, data);
        }
        // Just text is merged into one label; clip lamps stay separate for each channel.
        const bool once = (m->flags & kOneLabel) && m->channels > 1 && (m->style & YQMS_LABELTEXT);
        const DWORD bands = once ? 1 : m->channels;
        for (DWORD k = 0; k < bands; ++k) {
            int a, e;
            if (once) {
                a = 0;
                e = extent;
            } else {
                channelSpan(m, extent, k, &a, &e);
            }
            RECT band = vertical(m) ? RECT{a, 0, e, m->bandHeight} : RECT{m->width - m->bandWidth, a, m->width, e};
            LONG held = m->ch[k].maximum;
            bool clipped = clippedChannel(m, m->ch[k]);
            // A shared label takes the largest held value and counts as clipped if any channel is.
            if (once) {
                for (DWORD i = 0; i < m->channels; ++i) {
                    if (m->ch[i].maximum > held)
                        held = m->ch[i].maximum;
                    clipped = clipped || clippedChannel(m, m->ch[i]);
                }
            }
            if (m->style & YQMS_LABELTEXT) {
                RECT r = band;
                OffsetRect(&r, ox, oy);
                drawLabel(m, dc, r, held);
            } else {
                // The lamp is a choice between the two copies: the lit band when clipped, the
                // unlit one otherwise.
                const int sx = clipped ? 0 : m->unlitX, sy = clipped ? 0 : m->unlitY;
                BitBlt(dc, ox + band.left, oy + band.top, band.right - band.left, band.bottom - band.top, mem,
                       sx + band.left, sy + band.top, SRCCOPY);
            }
        }
    }
    // Pairs with the selection above, as the next meter uses the same DC and dropBitmap needs a
    // free bitmap.
    SelectObject(mem, old);
}

// ---- input, menu and messages ----

bool inBand(const Meter* m, POINT p)
{
    if (!(m->style & YQMS_LABELS) || m->bandWidth <= 0 || m->bandHeight <= 0)
        return false;
    const POINT q{p.x - m->rc.left, p.y - m->rc.top};
    if (q.x < 0 || q.y < 0 || q.x >= m->width || q.y >= m->height)
        return false;
    return vertical(m) ? q.y < m->bandHeight : q.x >= m->width - m->bandWidth;
}

// A click on the band drops the held maximum to the present level, not to zero.
void resetClip(Meter* m, POINT p)
{
    if (!inBand(m, p))
        return;
    if (m->flags & kOneLabel) {
        for (Channel& c : m->ch)
            c.maximum = c.level;
    } else {
        const int extent = vertical(m) ? m->width : m->height;
        const int offset = vertical(m) ? p.x - m->rc.left : p.y - m->rc.top;
        // Finds the channel from the share of the width: two channels, an extent of 40 and an
        // offset of 25 give 50 / 40 = 1.
        const DWORD k = extent > 0 ? (DWORD)((LONGLONG)m->channels * offset / extent) : 0;
        if (k < m->channels)
            m->ch[k].maximum = m->ch[k].level;
    }
    repaint(m, false);
}

// Carries out a menu choice. Choices that alter the scale or its figures call rebuild, while holds
// and maxima are drawn live and need just a repaint.
void runCommand(Meter* m, UINT command)
{
    if (command >= 40001 && command <= 40008) {
        LONG d = kRangeDivisors[command - 40001];
        // The entry equal to the range stands for the whole scale, which is stored as 0.
        if (d >= m->range)
            d = 0;
        if (d != m->floorDivisor) {
            m->floorDivisor = d;
            rebuild(m, false);
        }
    } else if (command == 40009) {
        if (m->floorDivisor) {
            m->floorDivisor = 0;
            rebuild(m, false);
        }
    } else if (command == 40010) {
        m->style ^= YQMS_SCALELABELS;
        rebuild(m, false);
    } else if (command == 40011) {
        for (Channel& c : m->ch)
            c.maximum = c.level;
        repaint(m, false);
    } else if (command == 40012 || command == 40013) {
        m->style ^= command == 40012 ? YQMS_HOLDPEAKS : YQMS_HOLDVALLEYS;
        repaint(m, false);
    } else if (command) {
        HWND to = owner(m);
        if (to)
            SendMessageA(to, WM_COMMAND, command, 0);
    }
}

// Builds the menu afresh for the current state. The point is in screen coordinates.
void contextMenu(Meter* m, POINT screen)
{
    HMENU menu = YqLoadMenu(talunk::kernelState().language, MAKEINTRESOURCEA(162));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    if (popup) {
        if (!(m->style & YQMS_LABELS) && GetMenuItemID(popup, 0) == 40011) {
            // Position 0 is deleted twice because the second entry moves up after the first
            // deletion.
            DeleteMenu(popup, 0, MF_BYPOSITION);
            DeleteMenu(popup, 0, MF_BYPOSITION);
        }
        for (int i = 0; i < 8; ++i) {
            const UINT id = 40001 + i;
            // Sorts the entries by the range. With 32768, the divisor 1048576 gives 0 and is
            // removed, 32768 gives 1 and means the whole scale, and 1024 gives 32 and is a real
            // floor.
            const LONG q = m->range / kRangeDivisors[i];
            if (q == 0)
                DeleteMenu(popup, id, MF_BYCOMMAND);
            else if (q == 1)
                CheckMenuItem(popup, id,
                              (m->floorDivisor == 0 || m->floorDivisor == m->range) ? MF_CHECKED : MF_UNCHECKED);
            else
                CheckMenuItem(popup, id, m->floorDivisor == kRangeDivisors[i] ? MF_CHECKED : MF_UNCHECKED);
        }
        CheckMenuItem(popup, 40010, (m->style & YQMS_SCALELABELS) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 40012, (m->style & YQMS_HOLDPEAKS) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 40013, (m->style & YQMS_HOLDVALLEYS) ? MF_CHECKED : MF_UNCHECKED);
        const UINT command = (UINT)TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                                  screen.y, 0, m->window, nullptr);
        runCommand(m, command);
    }
    // Destroys the popup too, as it is still attached to the menu.
    DestroyMenu(menu);
}

// Passes the help text of the highlighted menu entry to the owner as a WM_NOTIFY.
void menuHelp(Meter* m, WPARAM wp, LPARAM lp)
{
    HWND to = owner(m);
    if (!to)
        return;
    const UINT command = LOWORD(wp), flags = HIWORD(wp);
    char text[256] = "";
    // Windows reports a closed menu by flags of 0xFFFF and no handle. The notification is still
    // sent, with an empty text, so the owner can clear its display.
    const bool closing = lp == 0 && flags == 0xFFFF;
    if (!closing && !(flags & (MF_SYSMENU | MF_POPUP | MF_DISABLED)) && command)
        if (!YqLoadString(talunk::kernelState().language, command, text, sizeof(text)))
            text[0] = 0;
    YQMETERMENUHELP n{};
    n.hdr.hwndFrom = m->window;
    n.hdr.idFrom = (UINT_PTR)m->id;
    n.hdr.code = (UINT)YQCN_MENUHELP;
    n.menu = (HMENU)lp;
    n.command = command;
    n.flags = flags;
    // Points to a local buffer, so the owner has to copy the text before it returns.
    n.text = text;
    SendMessageA(to, WM_NOTIFY, (WPARAM)m->id, (LPARAM)&n);
}

// The high word of wp is the number of LONGs the caller's array can take. Zero returns the first
// channel's value directly; otherwise the result is the count written, never above channels.
LRESULT copyOut(const Meter* m, WPARAM wp, LPARAM lp, bool maxima)
{
    const DWORD n = HIWORD(wp);
    if (n == 0)
        return maxima ? m->ch[0].maximum : m->ch[0].level;
    if (!lp)
        return 0;
    const DWORD count = n < m->channels ? n : m->channels;
    LONG* out = (LONG*)lp;
    for (DWORD i = 0; i < count; ++i)
        out[i] = maxima ? m->ch[i].maximum : m->ch[i].level;
    return count;
}

int labelWidth(const Meter* m)
{
    char text[64];
    // Samples near the lowest value of the range: 20 * log10(1/32768) is about -90.3, and
    // 1/8388608 gives about -138.5.
    snprintf(text, sizeof(text), m->format, m->range <= 32768 ? -90.0 : -138.0);
    SIZE s{0, 0};
    HFONT font = YqGetUIFont(110);
    YqGetTextExtent(font, text, 0, &s);
    int w = s.cx;
    // An integer meter may show the clip word instead of a figure, so the wider of the two counts.
    if (!isFloat(m)) {
        char clip[32] = "Clip";
        YqLoadString(talunk::kernelState().language, 66, clip, sizeof(clip));
        SIZE c{0, 0};
        YqGetTextExtent(font, clip, 0, &c);
        if (c.cx > w)
            w = c.cx;
    }
    w += (m->style & YQMS_WIDEGAP) ? 5 : 2;
    return w * (int)m->channels;
}

LRESULT privateMessage(Meter* m, UINT msg, WPARAM wp, LPARAM lp)
{
    // For most setters the low word of wp asks for an immediate redraw; the high word carries a
    // count or a mode bit.
    const bool now = LOWORD(wp) != 0;
    switch (msg) {
    case YQMM_REBUILD: rebuild(m, now); return 0;
    case YQMM_GETLEVELS: return copyOut(m, wp, lp, false);
    case YQMM_GETRANGE:
        if (!lp)
            return m->range;
        // A float meter reports the lowest amplitude of its scale, 1/range as a float, and the
        // value written through wp tells the caller which kind it got.
        if (isFloat(m)) {
            const float inverse = (float)(1.0 / m->range);
            memcpy((void*)lp, &inverse, sizeof(inverse));
        } else {
            *(LONG*)lp = m->range;
        }
        if (wp)
            *(LONG*)wp = isFloat(m) ? -1 : 0;
        return 0;
    case YQMM_SETLEVELS: {
        const DWORD n = HIWORD(wp);
        if (n == 0) {
            setLevel(m, m->ch[0], (LONG)lp);
            repaint(m, now);
            return m->ch[0].level;
        }
        if (!lp)
            return 0;
        const DWORD count = n < m->channels ? n : m->channels;
        for (DWORD i = 0; i < count; ++i)
            setLevel(m, m->ch[i], ((const LONG*)lp)[i]);
        repaint(m, now);
        return count;
    }
    case YQMM_SETRANGE:
        // Bit 16 of wp selects float mode. The range returned may differ from the one asked for,
        // since it is at least 2.
        setRange(m, (LONG)lp, (wp & 0x10000) != 0);
        rebuild(m, now);
        return m->range;
    case YQMM_GETFLOOR: return m->floorDivisor;
    case YQMM_SETFLOOR: {
        LONG d = (LONG)lp;
        if (d <= 1 || d >= m->range)  // the whole range, or a floor inside it
            d = 0;
        if (d != m->floorDivisor) {
            m->floorDivisor = d;
            rebuild(m, now);
        }
        return m->floorDivisor;
    }
    case YQMM_GETSTYLE: return LOWORD(m->style);
    case YQMM_SETSTYLE: {
        // The low word holds the style bits here, so it cannot ask for a redraw, and a real change
        // redraws at once. Window bits in the high word, such as WS_BORDER, stay out of reach.
        const DWORD bits = LOWORD(wp);
        const DWORD before = m->style;
        if (lp)
            m->style |= bits;
        else
            m->style &= ~bits;
        if (m->style != before)
            rebuild(m, true);
        return LOWORD(m->style);
    }
    case YQMM_GETCHANNELS: return m->channels;
    case YQMM_SETCHANNELS: {
        DWORD count = (DWORD)lp;
        // Keeps the index within ch; a negative request is huge as a DWORD and ends at the upper
        // limit.
        if (count > m->maxChannels)
            count = m->maxChannels;
        // channelSpan divides by this count, so it must not reach zero.
        if (count < 1)
            count = 1;
        if (count != m->channels) {
            m->channels = count;
            rebuild(m, now);
        }
        return m->channels;
    }
    case YQMM_GETFORMAT:
        // wp is the size of the caller's buffer, including the closing zero.
        if (lp && wp)
            lstrcpynA((LPSTR)lp, m->format, (int)wp);
        return wp;
    case YQMM_SETFORMAT:
        if (wp & 0x10000)
            m->flags |= kTrim;
        else
            m->flags &= ~kTrim;
        setFormat(m, (LPCSTR)lp);
        repaint(m, now);
        return 0;
    case YQMM_GETMAXIMA: return copyOut(m, wp, lp, true);
    case YQMM_SETMAXIMA: {
        const DWORD n = HIWORD(wp);
        // Negative values become zero. A value above clip is kept and lights the clip display.
        auto store = [](LONG v) { return v < 0 ? 0 : v; };
        if (n == 0) {
            m->ch[0].maximum = store((LONG)lp);
            repaint(m, now);
            return m->ch[0].maximum;
        }
        if (!lp)
            return 0;
        const DWORD count = n < m->channels ? n : m->channels;
        for (DWORD i = 0; i < count; ++i)
            m->ch[i].maximum = store(((const LONG*)lp)[i]);
        repaint(m, now);
        return count;
    }
    case YQMM_LABELWIDTH: return labelWidth(m);
    // Unknown private messages still count as handled, so DefWindowProc does not see them.
    default: return 0;
    }
}

// Puts a meter into its start state and takes a share of the memory DC. Each call needs one
// tearDown. Passing the same handle as window and parent marks the meter as windowless.
void setUp(Meter* m, DWORD style, HWND window, HWND parent, int id)
{
    memset((void*)m, 0, sizeof(*m));
    m->window = window;
    m->id = id;
    m->style = style;
    if (window == parent) {
        m->flags |= kWindowless;
        m->owner = window;
    } else {
        // A parent that differs from GetParent is kept as the owner; otherwise owner is left null
        // and ownerOf gets just the window to go by.
        m->owner = parent != GetParent(window) ? parent : nullptr;
    }
    m->range = 32768;
    m->clip = 0x7FFF;
    m->floorFraction = 1.0 / 32768;
    m->logFloor = log10(m->floorFraction);
    lstrcpynA(m->format, "%.1f", sizeof(m->format));
    m->channels = 1;
    m->maxChannels = 2;
    // These style bits are copied into flags here, and the drawing code reads the flags.
    if (style & YQMS_VERTICAL)
        m->flags |= kVertical;
    m->flags |= kTrim;
    if (deepDisplay())
        m->flags |= kDeep;
    if (style & YQMS_PLAINLABELS)
        m->flags |= kPlainLabels;
    if (style & YQMS_TALLBAND)
        m->flags |= kTallBand;
    // The first live meter creates the DC and reads the hold time, so a changed setting takes
    // effect once the count has been back to zero.
    if (gShared.live++ == 0) {
        gShared.hold = (DWORD)kernelSetting(12, 10, 10000, 700);
        gShared.memory = CreateCompatibleDC(nullptr);
        if (gShared.memory)
            SetBkMode(gShared.memory, TRANSPARENT);
    }
}

// Frees the bitmap and the share of the DC but not the Meter itself: the window procedure deletes
// its own, and a windowless one belongs to the caller.
void tearDown(Meter* m)
{
    dropBitmap(m);
    if (gShared.live > 0 && --gShared.live == 0 && gShared.memory) {
        DeleteDC(gShared.memory);
        gShared.memory = nullptr;
    }
}

// Messages that both kinds of meter treat alike. handled tells the window procedure whether
// DefWindowProc still has to see the message.
LRESULT common(Meter* m, UINT msg, WPARAM wp, LPARAM lp, bool* handled)
{
    *handled = true;
    switch (msg) {
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        // System colours are baked into the bitmap and font sizes into the geometry, so both are
        // renewed.
        setFlag(m->flags, kDeep, deepDisplay());
        dropBitmap(m);
        layout(m);
        return 0;
    // Stored for WM_GETFONT; the labels use YqGetUIFont(110).
    case WM_SETFONT: m->font = (HFONT)wp; return 0;
    case WM_GETFONT: return (LRESULT)m->font;
    // Arrives while the meter's own menu is open, as the menu is tracked with its window; the
    // owner gets it so that it can do its idle work.
    case WM_ENTERIDLE: {
        HWND to = owner(m);
        return to ? SendMessageA(to, msg, wp, lp) : 0;
    }
    case WM_MENUSELECT:
        if (m->style & YQMS_MENU)
            menuHelp(m, wp, lp);
        return 0;
    default:
        if (msg >= 0x400 && msg <= 0x7FFF)
            return privateMessage(m, msg, wp, lp);
        *handled = false;
        return 0;
    }
}

// Null before WM_CREATE has finished and after WM_DESTROY, since Windows clears the extra bytes of
// a new window.
Meter* fromWindow(HWND w) { return (Meter*)GetWindowLongPtrA(w, 0); }

void paintWindow(Meter* m, HDC target)
{
    paintBuffered(target, m->width, m->height, [m](HDC dc) { paint(m, dc, 0, 0, nullptr, 0); });
}

LRESULT CALLBACK meterProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Meter* m = fromWindow(w);
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        m = new (std::nothrow) Meter;
        // -1 makes the creation of the window fail.
        if (!m)
            return -1;
        setUp(m, (DWORD)cs->style, w, cs->hwndParent, (int)(INT_PTR)cs->hMenu);
        GetClientRect(w, &m->rc);
        layout(m);
        // Set last, so messages that arrive during the set-up do not meet a half-built meter.
        SetWindowLongPtrA(w, 0, (LONG_PTR)m);
        return 0;
    }
    case WM_DESTROY:
        if (m) {
            tearDown(m);
            // Cleared before the delete, so later messages such as WM_NCDESTROY go to
            // DefWindowProc and not to freed memory.
            SetWindowLongPtrA(w, 0, 0);
            delete m;
        }
        return 0;
    }
    if (!m)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_SIZE:
        GetClientRect(w, &m->rc);
        layout(m);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintWindow(m, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintWindow(m, (HDC)wp); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Takes the mouse just where it has a use: everywhere with a menu, on the band with labels.
    // Elsewhere HTTRANSPARENT lets the window beneath have it.
    case WM_NCHITTEST: {
        if (m->style & YQMS_MENU)
            return HTCLIENT;
        if (m->style & YQMS_LABELS) {
            // The casts to short keep the sign, since screen coordinates are negative on a monitor
            // left of or above the main one.
            POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
            ScreenToClient(w, &p);
            return inBand(m, p) ? HTCLIENT : HTTRANSPARENT;
        }
        return HTNOWHERE;
    }
    case WM_CONTEXTMENU:
        if (m->style & YQMS_MENU) {
            if ((HWND)wp == w) {
                POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
                // -1 means the menu was called from the keyboard, so there is no mouse point and a
                // fixed spot in the meter is used.
                if (lp == -1) {
                    p = {16, 16};
                    ClientToScreen(w, &p);
                }
                contextMenu(m, p);
            }
        } else if (HWND to = owner(m)) {
            SendMessageA(to, msg, wp, lp);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (m->style & YQMS_LABELS)
            resetClip(m, POINT{(short)LOWORD(lp), (short)HIWORD(lp)});
        break;
    default: {
        bool handled;
        const LRESULT r = common(m, msg, wp, lp, &handled);
        if (handled)
            return r;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerMeter(HINSTANCE instance, const char* className)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules in the process create the window by name. The redraw
    // styles repaint it after a change of size, since layout does not ask for that.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = meterProc;
    // Room for the Meter pointer that fromWindow reads.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = YqLoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

void unregisterMeter(HINSTANCE instance, const char* className) { UnregisterClassA(className, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// The caller allocates this many bytes, then calls MeterInst_Init, and releases the memory after
// MeterInst_Deinit.
YQEXPORT int YQAPI MeterInst_GetSize(void) { return (int)sizeof(Meter); }

// Passing host twice is what makes the meter windowless. The rectangle is not used here, so the
// size stays zero and paint draws nothing until a layout gives it one.
YQEXPORT BOOL YQAPI MeterInst_Init(void* inst, DWORD style, const RECT*, HWND host, int id)
{
    if (!inst)
        return FALSE;
    setUp((Meter*)inst, style, host, host, id);
    return TRUE;
}

YQEXPORT void YQAPI MeterInst_Deinit(void* inst)
{
    if (inst)
        tearDown((Meter*)inst);
}

YQEXPORT void YQAPI MeterInst_SetOwnerHwnd(void* inst, HWND window)
{
    Meter* m = (Meter*)inst;
    // Ignored for a windowed meter. The host stands for both the window and the owner, so the two
    // change together.
    if (m && (m->flags & kWindowless)) {
        m->owner = window;
        m->window = window;
    }
}

YQEXPORT void YQAPI MeterInst_Draw(void* inst, HDC dc, YQMETERLABELPROC labelBackground, LPARAM data)
{
    Meter* m = (Meter*)inst;
    // Draws at the meter's place in the host, so dc must use the host's client coordinates.
    if (m && dc)
        paint(m, dc, m->rc.left, m->rc.top, labelBackground, data);
}

YQEXPORT void YQAPI MeterInst_Move(void* inst, const RECT* rect) { moveInstance<Meter, layout>(inst, rect); }

// The host passes its own messages on here; whatever is not handled returns 0.
YQEXPORT LRESULT YQAPI MeterInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam)
{
    Meter* m = (Meter*)inst;
    if (!m)
        return 0;
    switch (message) {
    case WM_NCHITTEST: {
        if (m->style & YQMS_MENU)
            return HTCLIENT;
        POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        // The hit-test point is in screen coordinates and is brought into the host's client area,
        // where rc lies.
        if (m->window)
            ScreenToClient(m->window, &p);
        if ((m->style & YQMS_LABELS) && inBand(m, p))
            return HTCLIENT;
        return HTTRANSPARENT;
    }
    case WM_CONTEXTMENU: {
        // This point is taken as client coordinates of the host, unlike the screen point that the
        // window procedure receives, and is converted just before the menu opens.
        POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if ((m->style & YQMS_MENU) && (HWND)wParam == m->window && PtInRect(&m->rc, p)) {
            ClientToScreen(m->window, &p);
            contextMenu(m, p);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (m->style & YQMS_LABELS)
            resetClip(m, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    }
    bool handled;
    return common(m, message, wParam, lParam, &handled);
}
