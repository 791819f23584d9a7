// waveform.cpp - the waveform of an audio event inside its paint-list item:
// peak bars per pixel column from the stream's peak object, or a line
// through the single samples when the view shows at most one sample per
// pixel; fades scale the peaks; each event keeps the peaks of its visible
// part in its view block so that repaints do not read them again.
#include <math.h>
#include <stdint.h>
#include <vector>
#include "eventpaintinternal.h"
#include "talun/project.h"

using namespace trackview;

namespace {

const COLORREF kGuide = 0x808080;
const COLORREF kSilent = 0x0000FF;
// Gains at or below this are treated as silence: the divisor becomes 0x7FFFFFFF and the wave
// flattens to its centre line. At the default scale of 0x8000 a gain just above it gives a divisor
// near 2^30, which still fits a LONG.
const double kMinGain = 1.0 / 32768;
// Bounds of one read: a stream claiming more channels, or a wider item,
// is not drawn rather than read into a buffer of any size.
const LONG kMaxChannels = 64;
// At 64 channels and 1 << 20 columns a read buffer takes 256 MB, since a column stores two shorts
// per channel. The limit also keeps products such as k * 10 in polylineChannel within a LONG.
const LONG kMaxColumns = 1 << 20;

// The recorded flag overrides the loop flag: a recorded event is read straight through and
// zero-filled past the end of its stream.
bool looped(const YQTRACKEVENT* e) { return (e->fdwState & YQES_LOOP) && !(e->fdwState & YQES_RECORDED); }

LONGLONG streamSamples(const YQMEDIASTREAM* s, DWORD rate)
{
    // Rounded up, so a fraction of a sample at the end counts as a whole one. The product is
    // formed in double, where a long stream times the rate cannot overflow 64 bits.
    return (LONGLONG)ceil((double)s->ntLength * rate / YQ_NT_SECOND);
}

// Columns [0, columns) of n channels from start over span samples; a short
// read continues from sample 0 in loop mode (length L), else zero-fills.
void readColumns(IAudioPeak* peaks, LONGLONG start, LONGLONG span, short* out, LONG columns, LONG n, bool loop,
                 LONGLONG length)
{
    // A column is n pairs of shorts, the minimum before the maximum, so column i of channel c
    // starts at out[(i * n + c) * 2]. The pass limit ends the loop for a very short stream that
    // would have to repeat more than 64 times; columns still missing then become zeros.
    LONG done = 0;
    LONGLONG from = start, over = span;
    for (int pass = 0; done < columns && pass < 64; ++pass) {
        int got = 0;
        const LONG want = columns - done;
        if (over <= 0 || FAILED(peaks->GetPeaks16(from, over, out + (size_t)done * n * 2, want, &got)) ||
            got <= 0)
            break;
        // The count is clamped to what was asked for, so done cannot pass columns even if the peak
        // object reports more.
        done += got < want ? got : want;
        if (!loop || length <= 0)
            break;
        from = 0;
        // The rest gets its proportional share of the span, which keeps the samples per column the
        // same after the wrap. With 100 columns over 1000 samples and 60 delivered, the next pass
        // reads 400 samples from 0 into the last 40 columns.
        over = (LONGLONG)roundAway((double)(columns - done) * span / columns);
    }
    if (done < columns)
        memset(out + (size_t)done * n * 2, 0, (size_t)(columns - done) * n * 2 * sizeof(short));
}

void drawMessage(HDC dc, const RECT& r, UINT id)
{
    char text[80] = "";
    YqLoadString(App_GetLanguage(), id, text, sizeof text);
    const int length = lstrlenA(text);
    SIZE size{0, 0};
    if (!length || !GetTextExtentPoint32A(dc, text, length, &size))
        return;
    // Text that does not fit the item is left out altogether rather than cut. Otherwise it is
    // centred across, with its lower edge on the item's middle: in a 40 pixel high item, 16 pixel
    // text starts 4 pixels below the top.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (size.cx > w || size.cy > h)
        return;
    const COLORREF oldText = SetTextColor(dc, 0x000000), oldBack = SetBkColor(dc, 0xFFFFFF);
    const LONG x = r.left + (w - size.cx) / 2, y = r.top + h / 2 - size.cy;
    RECT box{x, y, x + size.cx, y + size.cy};
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &box, text, (UINT)length, nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

// Read at the start of DirectPixels::open, so a change takes effect with the next band drawn.
bool g_directPixels = true;

// The pixels of a DC whose bitmap is a top-down or bottom-up 32-bit DIB
// section drawn with no mapping: bars are written into them directly, the
// same pixels the strokes below would give, clipped to the DC's clip box
// when its clip region is one rectangle (any other DC takes the strokes).
struct DirectPixels {
    BYTE* bits = nullptr;
    // Bytes from one screen row to the row below it; negative for a bottom-up section.
    LONG stride = 0;
    RECT clip{0, 0, 0, 0};
    uint32_t pixel = 0;
    // Checks whether the DC can be written directly and, if so, fills in the fields that column()
    // uses. On false the caller must draw with GDI and must not call column(), since bits may
    // still be null.
    bool open(HDC dc, COLORREF colour)
    {
        if (!g_directPixels || GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE)
            return false;
        // Preset to non-zero values, so that an origin query which fails and writes nothing also
        // leads to a refusal.
        POINT org{1, 1}, vorg{1, 1};
        GetWindowOrgEx(dc, &org);
        GetViewportOrgEx(dc, &vorg);
        if (org.x || org.y || vorg.x || vorg.y)
            return false;
        DIBSECTION ds{};
        HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        if (!bitmap || GetObjectA(bitmap, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits ||
            ds.dsBm.bmBitsPixel != 32 || ds.dsBmih.biCompression != BI_RGB)
            return false;
        RECT bounds{0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight};
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn gives 1 for a clip region, 0 for none and -1 for an error. Without a region
        // the bitmap's bounds alone are the clip; a region of several rectangles is refused,
        // because column() tests against one box.
        const int has = GetClipRgn(dc, region);
        RECT box;
        int kind = SIMPLEREGION;
        if (has == 1)
            kind = GetRgnBox(region, &box);
        DeleteObject(region);
        if (has < 0 || (has == 1 && kind != SIMPLEREGION && kind != NULLREGION))
            return false;
        clip = bounds;
        if (has == 1 && !IntersectRect(&clip, &clip, &box))
            SetRectEmpty(&clip);
        // With nothing visible the caller falls back to strokes, which GDI clips away; the probes
        // below need at least one pixel inside the clip.
        if (IsRectEmpty(&clip))
            return false;
        // GDI may still hold batched drawing for this bitmap. It must reach the memory before the
        // probes compare it and before bars are written, or older drawing could land on top of
        // them.
        GdiFlush();
        // Which way the rows run: not every system keeps the sign of the
        // height in the section's header, so the pixels tell.
        const LONG h = ds.dsBm.bmHeight, rowBytes = ds.dsBm.bmWidthBytes;
        BYTE* base = static_cast<BYTE*>(ds.dsBm.bmBits);
        const POINT probes[4] = {{clip.left, clip.top}, {clip.right - 1, clip.top}, {clip.left, clip.bottom - 1},
                                 {(clip.left + clip.right) / 2, (clip.top + clip.bottom) / 2}};
        bool topDown = true, bottomUp = true;
        for (const POINT& p : probes) {
            const COLORREF c = GetPixel(dc, p.x, p.y);
            if (c == CLR_INVALID)
                return false;
            // A COLORREF is 0x00BBGGRR while the 32-bit pixel is 0x00RRGGBB, so red and blue
            // change places: 0x0000FF becomes 0xFF0000. The fourth byte is masked off in the
            // comparison.
            const uint32_t want = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            const uint32_t down = *reinterpret_cast<uint32_t*>(base + (size_t)p.y * rowBytes + p.x * 4) & 0xFFFFFF;
            const uint32_t up = *reinterpret_cast<uint32_t*>(base + (size_t)(h - 1 - p.y) * rowBytes + p.x * 4) &
                                0xFFFFFF;
            topDown = topDown && down == want;
            bottomUp = bottomUp && up == want;
        }
        // Equal answers decide nothing. On an evenly coloured background the probes match both row
        // orders, and both flags stay true; if neither order matches, both are false. Either way
        // the strokes are used.
        if (topDown == bottomUp)
            return false;
        stride = rowBytes;
        bits = base;
        // In a bottom-up section screen row 0 is the last row in memory: with 100 rows it lies at
        // row 99. Starting there with a negative stride lets column() use one formula for both
        // orders.
        if (bottomUp) {
            bits += (size_t)(h - 1) * rowBytes;
            stride = -stride;
        }
        pixel = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        return true;
    }
    // Fills rows top up to but not including bottom. Clipping is done here by hand because writes
    // to memory bypass the DC's clip region.
    void column(LONG x, LONG top, LONG bottom) const
    {
        if (x < clip.left || x >= clip.right)
            return;
        if (top < clip.top)
            top = clip.top;
        if (bottom > clip.bottom)
            bottom = clip.bottom;
        // The offset is computed in signed ptrdiff_t because stride can be negative; an unsigned
        // product would be wrong for bottom-up sections.
        BYTE* p = bits + (ptrdiff_t)top * stride + (ptrdiff_t)x * 4;
        for (LONG y = top; y < bottom; ++y, p += stride)
            *reinterpret_cast<uint32_t*>(p) = pixel;
    }
};

// One channel's peak bars in the band (t, b): per column the pixels from
// the maximum's y down to the minimum's, written straight into a DIB
// section's pixels, or drawn as one-pixel vertical strokes of a cosmetic
// pen (a stroke covers its start and stops short of its end: the same
// pixels as a one-pixel-wide fill) in one call per band.
void peakBarsChannel(HDC dc, const short* buffer, LONG step, LONG t, LONG b, LONG s, LONG x0, LONG first, LONG end,
                     COLORREF colour)
{
    if (end <= first)
        return;
    DirectPixels direct;
    const bool fast = direct.open(dc, colour);
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    if (!fast) {
        points.reserve((size_t)(end - first) * 2);
        counts.reserve((size_t)(end - first));
    }
    for (LONG x = first; x < end; ++x) {
        // step is the number of shorts per column over all channels, and buffer already points at
        // this channel's first pair: pair[0] is the minimum, pair[1] the maximum.
        const short* pair = buffer + (size_t)x * step;
        // The + 1 makes the bottom exclusive, so a silent column still gets one pixel. With t = 0,
        // b = 100 and s = 655, the pair (-6550, 6550) gives top 40 and bottom 61, rows 40 to 60;
        // the pair (0, 0) gives row 50 alone.
        LONG yBottom = t + b / 2 - pair[0] / s + 1;
        if (yBottom > t + b)
            yBottom = t + b;
        LONG yTop = t + b / 2 - pair[1] / s;
        if (yTop < t)
            yTop = t;
        // Drops bars that lie wholly outside the band, and pairs whose minimum is above their
        // maximum, which would otherwise give a reversed stroke.
        if (yBottom < t || yTop >= t + b || yBottom <= yTop)
            continue;
        if (fast) {
            direct.column(x0 + x, yTop, yBottom);
        } else {
            points.push_back(POINT{x0 + x, yTop});
            points.push_back(POINT{x0 + x, yBottom});
            counts.push_back(2);
        }
    }
    // The direct path also leaves here, as it never adds to counts; its pixels are already
    // written.
    if (counts.empty())
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The DC may arrive with another raster operation; copy mode makes the strokes plain colour,
    // matching the direct path.
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    PolyPolyline(dc, points.data(), counts.data(), (DWORD)counts.size());
    SetROP2(dc, oldRop);
    // The pen has to be out of the DC before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// One channel's line through its samples, at centre y c.
void polylineChannel(HDC dc, const short* buffer, LONG step, LONG p, LONG k, LONG c, LONG s, LONG x0)
{
    // Takes the second short of the pair, the value that sets the top of a bar. The result is not
    // clamped to the band; the caller's clip rectangle cuts off what goes beyond.
    auto yOf = [&](LONG i) { return c - buffer[(size_t)i * step + 1] / s; };
    POINT at{0, 0};
    GetCurrentPositionEx(dc, &at);
    // A single sample has no line to draw. LineTo leaves out its end point, so a move to x0 and a
    // line to x0 + 1 sets exactly one pixel.
    if (k <= 0) {
        MoveToEx(dc, x0, yOf(0), nullptr);
        LineTo(dc, x0 + 1, yOf(0));
        return;
    }
    if (k < p) {
        if (at.x != x0 || at.y != yOf(0))
            MoveToEx(dc, x0, yOf(0), nullptr);
        // Fewer intervals than pixels: the samples become vertices spread over the span. With k =
        // 4 and p = 100 they fall at 0, 25, 50, 75 and 100 pixels from x0. The 64-bit product
        // keeps i * p from overflowing.
        for (LONG i = 0; i <= k; ++i)
            LineTo(dc, x0 + (LONG)((LONGLONG)i * p / k), yOf(i));
        return;
    }
    // Beyond about 1.3 samples per pixel no line is drawn: for k = 130 the span must be at least
    // 100 pixels.
    if (p < k * 10 / 13)
        return;
    if (at.x != x0 || at.y != yOf(0))
        MoveToEx(dc, x0, yOf(0), nullptr);
    LONG y = yOf(0);
    // From here p <= k, and the line takes one sample per pixel, so samples past the span are not
    // shown. The last step repeats the previous y, which carries the line through to x0 + p.
    for (LONG i = 0; i <= p; ++i) {
        if (i < p && i <= k)
            y = yOf(i);
        LineTo(dc, x0 + i, y);
    }
}

// The bands of the first two channels: band tops and heights, the centre
// guide lines, and the scale each band's values are divided by.
struct Bands {
    LONG count = 1;
    LONG top[2] = {0, 0}, height[2] = {0, 0};
    // Sample units per pixel of height, at least 1 once bandsOf has returned, so the drawing
    // routines can divide by it.
    LONG s = 1;
};

// Besides computing the bands this paints the guide lines, so it has to run before the wave is
// drawn over them. Channels past the second get no band.
Bands bandsOf(HDC dc, const RECT* rect, LONG channels, LONG scale)
{
    Bands b;
    const LONG h = rect->bottom - rect->top;
    if (channels >= 2) {
        // Two equal bands with a black row between them. For h = 101, q is 25 and ch is 50: the
        // bands are rows 0 to 49 and 51 to 100, the separator is row 50 and the guides are rows 25
        // and 76. A scale of 32768 then gives s = 1310.
        const LONG q = (h - 1) / 4, ch = (h - 1) / 2;
        b.count = 2;
        b.s = q > 0 ? scale / q : scale;
        b.top[0] = rect->top;
        b.top[1] = rect->top + ch + 1;
        b.height[0] = b.height[1] = ch;
        fillSolid(dc, rect->left, rect->top + q, rect->right, rect->top + q + 1, kGuide);
        fillSolid(dc, rect->left, rect->top + q + ch + 1, rect->right, rect->top + q + ch + 2, kGuide);
        PatBlt(dc, rect->left, rect->top + ch, rect->right - rect->left, 1, BLACKNESS);
    } else {
        b.s = h / 2 > 0 ? scale / (h / 2) : scale;
        b.top[0] = rect->top;
        b.height[0] = h;
        fillSolid(dc, rect->left, rect->top + h / 2, rect->right, rect->top + h / 2 + 1, kGuide);
    }
    // A high gain can make scale smaller than half the band height, and the integer division then
    // yields 0. The floor of 1 prevents a division by zero later.
    if (b.s < 1)
        b.s = 1;
    return b;
}

// The time on the timeline of stream sample i of a segment half.
NANOTIME sampleTime(const YQRENDERSEGMENT* seg, const YQSEGSIDE* half, LONGLONG i, double perSample)
{
    // i counts from the start of the stream without loop wrapping; a wrapped index would give a
    // time one or more loops too early.
    return seg->ntStart + (NANOTIME)roundAway((double)i * perSample) - half->ntPosition;
}

}  // namespace

void WavePaint_UseDirectPixels(BOOL on) { g_directPixels = on != FALSE; }

void trackview::fillSolid(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour)
{
    if (right <= left || bottom <= top)
        return;
    const COLORREF old = SetBkColor(dc, colour);
    RECT r{left, top, right, bottom};
    // An opaque text call without text fills the rectangle with the background colour, so no brush
    // has to be created and deleted.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// buffer must hold one column of all channels per pixel of rect, with column 0 at rect->left. To
// draw part of an item, move the rectangle's left edge and the buffer by the same number of
// columns.
void WavePaint_DrawPeakBars(HDC dc, const RECT* rect, LONG channels, const short* buffer, LONG scale,
                            COLORREF colour)
{
    const Bands b = bandsOf(dc, rect, channels, scale);
    const LONG w = rect->right - rect->left, step = channels * 2;
    for (LONG c = 0; c < b.count; ++c)
        peakBarsChannel(dc, buffer + c * 2, step, b.top[c], b.height[c], b.s, rect->left, 0, w, colour);
}

void WavePaint_DrawSampleLines(HDC dc, const RECT* rect, LONG lastSample, LONG channels, const short* buffer,
                               LONG scale, COLORREF colour, LONG x0, LONG pixelSpan)
{
    const Bands b = bandsOf(dc, rect, channels, scale);
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (LONG c = 0; c < b.count; ++c) {
        // IntersectClipRect can only narrow the clip. Without restoring it after each band, the
        // second band would be intersected with the first and nothing of it would show.
        const int saved = SaveDC(dc);
        if (b.count == 2)
            IntersectClipRect(dc, rect->left, b.top[c], rect->right, b.top[c] + b.height[c]);
        else
            IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
        polylineChannel(dc, buffer + c * 2, channels * 2, pixelSpan, lastSample, b.top[c] + b.height[c] / 2, b.s,
                        x0);
        RestoreDC(dc, saved);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Scales the peaks in place, so the buffer must be the caller's own copy and not the cache. The
// columns are taken to cover the item's whole visibleLength. A ramp without length leaves them
// unchanged.
void WavePaint_ApplyFadeToPeaks(short* buffer, LONG columns, LONG channels, const tEVENTPAINTITEM* item, int which)
{
    const YQSEGSIDE* half = which ? &item->segment->B : &item->segment->A;
    const NANOTIME f64 = half->ntRampLength;
    if (f64 <= 0 || columns <= 0 || item->visibleLength <= 0)
        return;
    // f is the ramp's length and o the ramp position of column 0, both in columns. For 100 columns
    // over 1 s, a 0.5 s ramp and no offset, f = 50 and o = 0, so m = 51 and column 50 gets exactly
    // the end level.
    const double f = (double)columns * f64 / item->visibleLength;
    const double o = (double)columns * (half->ntRampOffset + item->offset) / item->visibleLength;
    double limit = floor(f - o + 1);
    // The comparison is made in double before the cast, so a ramp far longer than the view cannot
    // overflow the LONG.
    const LONG m = limit < columns ? (limit < 0 ? 0 : (LONG)limit) : columns;
    const double g0 = half->flStartLevel, g1 = half->flEndLevel;
    for (LONG i = 0; i < m; ++i) {
        const double x = o + i;
        double gain;
        // Halfway along a ramp from 0 to 1, curve -2 gives 0.25, curve 2 gives 0.75 and any other
        // value 0.5.
        if (half->iCurve == -2)
            gain = g0 + (g1 - g0) * (x / f) * (x / f);
        else if (half->iCurve == 2)
            gain = g1 - (g1 - g0) * ((f - x) / f) * ((f - x) / f);
        else
            gain = g0 + (g1 - g0) * x / f;
        short* column = buffer + (size_t)i * channels * 2;
        for (LONG v = 0; v < channels * 2; ++v)
            column[v] = (short)(LONG)(column[v] * gain);
    }
    // Columns past the end of the ramp are silenced, not held at the end level.
    if (m < columns)
        memset(buffer + (size_t)m * channels * 2, 0, (size_t)(columns - m) * channels * 2 * sizeof(short));
}

// Stored in the view block's release field by WavePaint_GetCachedPeaks. The buffer is freed only
// when the block names this event as owner: in a block copied from another event the pointer still
// belongs to that one, and freeing it here would free it twice.
void CALLBACK WavePaint_FreePeakCache(void* record)
{
    YQTRACKEVENT* event = static_cast<YQTRACKEVENT*>(record);
    tEVENTVIEWSTATE* vs = EventView_Get(event);
    if (vs->cacheOwner == event && vs->cacheBuffer)
        GlobalFree(vs->cacheBuffer);
    vs->cacheBuffer = nullptr;
    vs->cacheCapacity = 0;
    vs->cachedColumns = 0;
    vs->cacheOwner = nullptr;
    vs->release = nullptr;
    vs->cacheFlags |= EVS_CACHE_REFILL;
}

// Returns the peaks for width columns from x, either as a pointer into the cache or in out. The
// cache covers the event's whole visible part, so several items of one event share one read. Pass
// needsCopy when the result will be modified; a pointer into the cache is good only until the
// cache is refilled or freed.
short* WavePaint_GetCachedPeaks(YQTRACKEVENT* event, YQMEDIASTREAM* stream, short* out, BOOL needsCopy, LONG x,
                                LONG width)
{
    tEVENTVIEWSTATE* vs = EventView_Get(event);
    const WAVEFORMATEX* wfx = stream->Audio.Format.pwfx;
    const LONG n = wfx->nChannels;
    const DWORD r = wfx->nSamplesPerSec;
    const bool loop = looped(event);
    const LONGLONG length = streamSamples(stream, r);
    LONGLONG start = (LONGLONG)(roundAway((double)vs->mediaOffset * r / YQ_NT_SECOND) * event->dRate);
    if (loop && length > 0)
        start %= length;
    const LONGLONG span = (LONGLONG)(roundAway((double)vs->visibleLength * r / YQ_NT_SECOND) * event->dRate);
    const LONG t = vs->visibleWidth > 0 ? vs->visibleWidth : 0;
    // Counts channel columns, each a pair of shorts of 4 bytes. Stereo over 500 pixels gives 1000
    // here and a block of 4000 bytes. cacheCapacity uses the same unit.
    const DWORD words = (DWORD)(n * t);
    if (vs->cacheOwner != event) {
        // The block came with a copy of another event: its cache is not ours.
        vs->cacheBuffer = nullptr;
        vs->cacheCapacity = 0;
        vs->cacheFlags = EVS_CACHE_REFILL;
    }
    vs->release = WavePaint_FreePeakCache;
    vs->cacheKind = EVS_CACHE_PEAKS;
    vs->cacheOwner = event;
    // The block only grows; a narrower view reuses it. At zero width one unit is still allocated,
    // so a null pointer keeps meaning that the allocation failed.
    if (vs->cacheCapacity < words || !vs->cacheBuffer) {
        if (vs->cacheBuffer)
            GlobalFree(vs->cacheBuffer);
        vs->cacheFlags |= EVS_CACHE_REFILL;
        vs->cacheBuffer = static_cast<short*>(GlobalAlloc(GMEM_FIXED, (SIZE_T)(words ? words : 1) * 4));
        vs->cacheCapacity = vs->cacheBuffer ? words : 0;
        if (!vs->cacheBuffer) {
            memset(out, 0, (size_t)n * width * 4);
            return out;
        }
    }
    const DWORD loopBit = loop ? EVS_CACHE_LOOPED : 0;
    // The cache is valid for one start, span, loop state and width; a change in any of them reads
    // it again. Recorded events are read on every call. A cache one column wider than the view is
    // accepted.
    if ((vs->cacheFlags & EVS_CACHE_REFILL) || (event->fdwState & YQES_RECORDED) ||
        (vs->cacheFlags & EVS_CACHE_LOOPED) != loopBit || start != vs->cacheStart || span != vs->cacheSpan ||
        (vs->cachedColumns != (DWORD)t && vs->cachedColumns != (DWORD)t + 1)) {
        if (t > 0)
            readColumns(stream->Audio.pPeaks, start, span, vs->cacheBuffer, t, n, loop, length);
        vs->cacheStart = start;
        vs->cacheSpan = span;
        vs->cacheFlags = (vs->cacheFlags & ~(EVS_CACHE_REFILL | EVS_CACHE_LOOPED)) | loopBit;
        vs->cachedColumns = (DWORD)t;
    }
    // k is the item's first column counted from the left edge of the event's visible part. It can
    // be negative, or reach past the cached columns; such columns come out as zeros in the copy
    // below.
    const LONG k = x - vs->visibleRect.left, cached = (LONG)vs->cachedColumns;
    if (!needsCopy && k >= 0 && k + width <= cached)
        return vs->cacheBuffer + (size_t)k * n * 2;
    for (LONG i = 0; i < width; ++i) {
        short* column = out + (size_t)i * n * 2;
        if (k + i >= 0 && k + i < cached)
            memcpy(column, vs->cacheBuffer + (size_t)(k + i) * n * 2, (size_t)n * 4);
        else
            memset(column, 0, (size_t)n * 4);
    }
    return out;
}

// Draws event A (which = 0) or B of the item's segment. It settles the scale and colours first,
// then takes one of two paths: a line through single samples, or peak bars read through the cache
// or directly.
void WavePaint_DrawEventWave(HDC dc, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list, int which, LONG colorIndex,
                             BOOL selected, BOOL inSelection)
{
    const YQRENDERSEGMENT* seg = item->segment;
    const YQSEGSIDE* half = which ? &seg->B : &seg->A;
    YQMEDIASTREAM* stream = half->pStream;
    YQTRACKEVENT* event = half->pEvent;
    if (!stream || !event || stream->eType != YQMT_AUDIO || !stream->Audio.Format.pwfx)
        return;
    if (!stream->Audio.pPeaks) {
        const HRESULT hr = MediaStream_CreatePeaks(stream);
        if (!stream->Audio.pPeaks) {
            // A stream whose peaks failed before answers without a job building them.
            const bool building = SUCCEEDED(hr) && stream->Audio.pPeakJob;
            drawMessage(dc, item->rect, building ? IDS_WAVE_BUILDINGPEAKS : IDS_WAVE_NOPEAKS);
            return;
        }
    }
    tEVENTVIEWSTATE* vs = EventView_Get(event);
    const WAVEFORMATEX* wfx = stream->Audio.Format.pwfx;
    const LONG n = wfx->nChannels;
    const DWORD r = wfx->nSamplesPerSec;
    const double rate = event->dRate;
    // A zero sample rate or playback rate would make perTime zero and its reciprocal infinite
    // further down.
    if (vs->visibleLength < 0 || n < 1 || n > kMaxChannels || r == 0 || rate <= 0)
        return;
    const LONGLONG samples = (LONGLONG)(roundAway((double)vs->visibleLength * r / YQ_NT_SECOND) * rate);
    // Decided from the event's whole visible part, not from this item, so items of one event do
    // not mix the two styles. At 44100 Hz and rate 1, 10 ms are 441 samples: a line at 500 pixels,
    // bars at 400.
    const bool sampleMode = samples <= vs->visibleWidth;
    const LONGLONG length = streamSamples(stream, r);
    // The length test guards the modulo operations below against a division by zero.
    const bool loop = looped(event) && length > 0;
    const bool fade = half->iCurve != 0;
    LONG s = list->waveScale ? list->waveScale : 0x8000;
    // Without a fade the gain goes into the divisor instead of the samples: a gain of 2 turns
    // 0x8000 into 0x4000, and the bars double in height. With a fade the levels are applied to the
    // peaks by WavePaint_ApplyFadeToPeaks.
    if (!fade) {
        double g = event->Fade.dGain;
        if ((event->fdwState & YQES_NORMALIZE) && prefOn(EVPREF_NORMALIZEDWAVES, true))
            g *= event->Fade.flNormalizeGain;
        s = g <= kMinGain ? 0x7FFFFFFF : (LONG)(s / g);
    }
    const COLORREF* entry = g_TrackColors[colorIndex % EV_TRACKCOLORS];
    COLORREF c = entry[0], cSel = entry[1];
    if (selected)
        c = (list->listFlags & EPL_GREYSELECTED) ? 0x808080 : entry[2];
    // Comes after the selection colours so that a recorded event keeps this colour even when
    // selected.
    if (event->fdwState & YQES_RECORDED)
        c = cSel = kSilent;
    IAudioPeak* peaks = stream->Audio.pPeaks;
    const NANOTIME position = half->ntPosition + item->offset;  // stream time at the item's left edge
    if (sampleMode) {
        const double perTime = (double)r / YQ_NT_SECOND * rate;
        // Rounding up at the left and down at the right keeps the samples whose time lies within
        // the item: from 10.3 to 20.8 these are 11 to 20, so count is 10.
        const LONGLONG firstShown = (LONGLONG)ceil((double)position * perTime);
        LONGLONG first = firstShown;
        const LONGLONG last = (LONGLONG)floor((double)(position + item->visibleLength) * perTime);
        if (last < first || last - first + 1 > kMaxColumns)
            return;
        const LONG count = (LONG)(last - first + 1);
        const double perSample = 1.0 / perTime;
        // Both x positions come from the unwrapped indices; first is reduced to the loop
        // afterwards, for reading only.
        const LONG x0 = TrackPaint_TimeToX(list, sampleTime(seg, half, first, perSample));
        const LONG x1 = TrackPaint_TimeToX(list, sampleTime(seg, half, last, perSample));
        if (loop)
            first %= length;
        std::vector<short> buffer((size_t)count * n * 2);
        readColumns(peaks, first, count, buffer.data(), count, n, loop, length);
        if (fade)
            WavePaint_ApplyFadeToPeaks(buffer.data(), count, n, item, which);
        const LONG span = x1 - x0;
        WavePaint_DrawSampleLines(dc, &item->rect, count - 1, n, buffer.data(), s, c, x0, span);
        if (inSelection && span > 0 && count > 1) {
            // Turns the selection edges from pixels into the nearest sample indices. With 10
            // intervals over 100 pixels, an edge 34 pixels in gives sample 3. The stretch between
            // them is then drawn again in the selection colour.
            const LONG i0 = MulDiv(item->selLeft - x0, count - 1, span);
            const LONG i1 = MulDiv(item->selRight - x0, count - 1, span);
            if (i0 >= 0 && i1 < count && i1 >= i0) {
                // Uses firstShown because first may have been wrapped into the loop by now. Taking
                // x from the sample times puts the vertices of the second line on those of the
                // first.
                const LONG sx0 = TrackPaint_TimeToX(list, sampleTime(seg, half, firstShown + i0,
                                                                     perSample));
                const LONG sx1 = TrackPaint_TimeToX(list, sampleTime(seg, half, firstShown + i1,
                                                                     perSample));
                if (sx1 - sx0 > 0)
                    WavePaint_DrawSampleLines(dc, &item->rect, i1 - i0, n, buffer.data() + (size_t)i0 * n * 2, s,
                                              cSel, sx0, sx1 - sx0);
            }
        }
        return;
    }
    const LONG width = item->rect.right - item->rect.left;
    if (width <= 0 || width > kMaxColumns)
        return;
    // Same rounding as in WavePaint_GetCachedPeaks, rounded to samples before the rate is applied,
    // so both ways of reading agree on where the columns start.
    LONGLONG start = (LONGLONG)(roundAway((double)position * r / YQ_NT_SECOND) * rate);
    if (loop)
        start %= length;
    const LONGLONG span = (LONGLONG)(roundAway((double)item->visibleLength * r / YQ_NT_SECOND) * rate);
    std::vector<short> buffer((size_t)width * n * 2);
    short* columns = buffer.data();
    if (prefOn(EVPREF_CACHEPEAKS, true))
        columns = WavePaint_GetCachedPeaks(event, stream, buffer.data(), fade, item->rect.left, width);
    else
        readColumns(peaks, start, span, columns, width, n, loop, length);
    if (fade)
        WavePaint_ApplyFadeToPeaks(columns, width, n, item, which);
    if (!inSelection) {
        WavePaint_DrawPeakBars(dc, &item->rect, n, columns, s, c);
        return;
    }
    // The parts left of, right of and inside the selection, drawn without overlap. For an item
    // from 100 to 200 and a selection from 150 to 300, clamping leaves 100 to 150 plain and 150 to
    // 200 selected; the right part is empty and skipped.
    const LONG pieces[3][3] = {{item->rect.left, item->selLeft, 0},
                               {item->selRight, item->rect.right, 0},
                               {item->selLeft, item->selRight, 1}};
    for (const auto& piece : pieces) {
        const LONG left = piece[0] > item->rect.left ? piece[0] : item->rect.left;
        const LONG right = piece[1] < item->rect.right ? piece[1] : item->rect.right;
        if (right - left < 1)
            continue;
        RECT part{left, item->rect.top, right, item->rect.bottom};
        WavePaint_DrawPeakBars(dc, &part, n, columns + (size_t)(left - item->rect.left) * n * 2, s,
                               piece[2] ? cSel : c);
    }
}

namespace {

// The waveforms of a body routine (first event 0, second 1), dimmed after
// drawing when the event is muted.
void drawBody(HDC dc, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list, std::initializer_list<int> order)
{
    if (!prefOn(EVPREF_WAVEFORMS, true) || item->rect.bottom - item->rect.top <= 4)
        return;
    // The order is the stacking order: a later event is drawn over an earlier one.
    for (int which : order) {
        const DWORD selected = which ? EPI_SELECTED2 : EPI_SELECTED, inSel = which ? EPI_INSEL2 : EPI_INSEL;
        WavePaint_DrawEventWave(dc, item, list, which, item->colorIndex, (item->flags & selected) != 0,
                                (item->flags & inSel) != 0);
    }
    // Done once after the loop, so that both waves of a crossfade are dimmed by the same amount.
    if (item->flags & EPI_MUTED)
        TrackPaint_DimRect(dc, &item->rect);
}

}  // namespace

// The rectangle argument is not read here; drawing goes to item->rect.
void WavePaint_DrawSegmentA(HDC dc, const RECT*, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list)
{
    drawBody(dc, item, list, {0});
}

void WavePaint_DrawSegmentB(HDC dc, const RECT*, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list)
{
    drawBody(dc, item, list, {1});
}

// The second event first, the first over it.
void WavePaint_DrawCrossfade(HDC dc, const RECT*, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list)
{
    drawBody(dc, item, list, {1, 0});
}
