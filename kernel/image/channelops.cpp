// channelops.cpp - operations on one channel of raw 4-byte or float pixels,
// and the channel blur by reduction and bilinear enlargement.
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "talunk/rawops.h"
#include "rawwalk.h"

using namespace talunk::image;

// Handles one channel of raw pixels at a time: sets it, copies it, passes it to a callback, or
// blurs it. The simple operations share one pattern: work out the pixel size and the channel's
// byte offset once, then hand a row function to walkOne or walkTwo, which call it with row
// pointers and a width. The blur instead prepares its own pair of regions, averages the source
// channel into a small byte buffer, and stretches that buffer back over the destination with
// bilinear weights. Channel numbers outside 0 to 3 fall back to offset 0 instead of failing.
YQEXPORT ULONGLONG YQAPI GetByteOffsetFromChannelEnum(int channel, int size)
{
    if (channel < 0 || channel > 3)
        return 0;
    return (ULONGLONG)(DWORD)(channel * (size / 4));
}

namespace {

// Byte offset of a channel inside the pixel as the operations locate it:
// 0..3 for 4-byte pixels, 0, 4, 8, 12 for floats.
inline int channelOffset(int channel, int size)
{
    // Only a size of exactly 4 gives one-byte steps; any other size is taken as floats. Channel 2
    // is thus at byte 2 or at byte 8.
    return (channel < 0 || channel > 3) ? 0 : channel * (size == 4 ? 1 : 4);
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibChannelInPlaceOp(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect,
                                             int size, int channel, PFNYQCHANNELINPLACE pfn, LPVOID user)
{
    if (!pfn)
        return E_POINTER;
    const int px = rawPixelBytes(size), off = channelOffset(channel, size);
    // The callback receives the address of the channel itself, not of the pixel, while p advances
    // by whole pixels.
    return walkOne(bits, bounds, stride, rect, px, [&](BYTE* p, LONG w) {
        for (LONG i = 0; i < w; ++i, p += px)
            pfn(p + off, user);
    });
}

YQEXPORT HRESULT YQAPI YqDibChannelSet(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                       int channel, double value)
{
    const int px = rawPixelBytes(size), off = channelOffset(channel, size);
    // Both forms of the value are made once, before the walk. The float form is stored as given,
    // without being limited to 0..1.
    const BYTE b = (BYTE)unitToByte(value);
    const float f = (float)value;
    return walkOne(bits, bounds, stride, rect, px, [&](BYTE* p, LONG w) {
        for (LONG i = 0; i < w; ++i, p += px) {
            if (px == 4)
                p[off] = b;
            else
                memcpy(p + off, &f, 4);
        }
    });
}

YQEXPORT HRESULT YQAPI YqDibChannelOp(BYTE* d, const RECT* db, LONG ds, const RECT* dr, int dch, const BYTE* s,
                                      const RECT* sb, LONG ss, const RECT* sr, int sch, int size, PFNYQCHANNELOP pfn,
                                      LPVOID user)
{
    if (!pfn)
        return E_POINTER;
    const int px = rawPixelBytes(size), doff = channelOffset(dch, size), soff = channelOffset(sch, size);
    // One pixel size steps both sides, so source and destination must share a format; only the
    // channel may differ between them.
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, px, [&](BYTE* dp, const BYTE* sp, LONG w) {
        for (LONG i = 0; i < w; ++i, dp += px, sp += px)
            pfn(dp + doff, sp + soff, user);
    });
}

YQEXPORT HRESULT YQAPI YqDibChannelCopyUnscaled(BYTE* d, const RECT* db, LONG ds, const RECT* dr, int dch,
                                                const BYTE* s, const RECT* sb, LONG ss, const RECT* sr, int sch,
                                                int size)
{
    const int px = rawPixelBytes(size), doff = channelOffset(dch, size), soff = channelOffset(sch, size);
    // A channel is one byte in a 4-byte pixel and a four-byte float otherwise, so the value is
    // copied bit for bit with no conversion.
    const size_t n = px == 4 ? 1 : 4;
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, px, [&](BYTE* dp, const BYTE* sp, LONG w) {
        for (LONG i = 0; i < w; ++i, dp += px, sp += px)
            memcpy(dp + doff, sp + soff, n);
    });
}

YQEXPORT HRESULT YQAPI YqDibChannelBlur(BYTE* d, const RECT* db, LONG ds, const RECT* dr, int dch, const BYTE* s,
                                        const RECT* sb, LONG ss, const RECT* sr, int sch, int size, double amount)
{
    const int px = rawPixelBytes(size);
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr) || p.empty())
        return hr;
    // Written as a negation so that a NaN amount also becomes 0.
    if (!(amount > 0.0))
        amount = 0.0;
    if (amount > 1.0)
        amount = 1.0;
    const LONG w = p.w, h = p.h;
    // The amount is the share of each side that is taken away: 0.75 on a width of 100 leaves 25
    // columns. An amount of 1 gives 0, which the next lines raise to 2.
    LONG rw = (LONG)((1.0 - amount) * w), rh = (LONG)((1.0 - amount) * h);
    if (rw < 2) rw = 2;
    if (rh < 2) rh = 2;
    // A region of one row or column cannot be reduced: the reduction never
    // grows a side.
    if (rw > w) rw = w;
    if (rh > h) rh = h;
    // The destination region is blackened first: the region is the first
    // pixel of the clipped rectangle with its clipped size.
    const RECT whole = {0, 0, w, h};
    YqDibSetUnscaled(p.d, &whole, ds, nullptr, size, 0.0, 0.0, 0.0, 1.0);
    if ((rw == w && rh == h) || px != 4)
        return S_OK;
    std::vector<BYTE> buf;
    try {
        buf.resize((size_t)rw * (size_t)rh);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    const int soff = channelOffset(sch, size), doff = channelOffset(dch, size);
    // Positions are fixed point with 14 fraction bits, so 0x4000 is one pixel. With w 100 and rw
    // 40, fx is 40960 (2.5 pixels), cols is 2 and stepX is 20480; cell 1 then samples columns 2
    // and 3.
    const LONGLONG fy = (LONGLONG)h * 0x4000 / rh, fx = (LONGLONG)w * 0x4000 / rw;
    // Neither count can be 0, because the reduced sides never exceed the full ones; the divisions
    // below depend on that.
    const LONGLONG rows = fy / 0x4000, cols = fx / 0x4000;
    const LONGLONG stepY = fy / rows, stepX = fx / cols;
    const double inv = 1.0 / (double)(rows * cols);
    for (LONG cy = 0; cy < rh; ++cy)
        for (LONG cx = 0; cx < rw; ++cx) {
            LONGLONG sum = 0;
            for (LONGLONG j = 0; j < rows; ++j) {
                const LONG sy = (LONG)((cy * fy + j * stepY) >> 14);
                const BYTE* row = p.s + (LONG_PTR)sy * ss;
                for (LONGLONG i = 0; i < cols; ++i)
                    sum += row[4 * ((cx * fx + i * stepX) >> 14) + soff];
            }
            buf[(size_t)cy * rw + cx] = (BYTE)(sum * inv);
        }
    // Scaling by rw - 1 keeps the left sample of each pair inside the buffer. With w 100 and rw
    // 40, ex is 6389, so x 50 falls at sample 19 with fraction 8154.
    const LONGLONG ex = ((LONGLONG)(rw - 1) << 14) / w, ey = ((LONGLONG)(rh - 1) << 14) / h;
    for (LONG y = 0; y < h; ++y) {
        const LONGLONG py = y * ey;
        const LONG iy = (LONG)(py >> 14), fyy = (LONG)(py & 0x3FFF);
        const BYTE* r0 = &buf[(size_t)iy * rw];
        // The last row stands in for its missing neighbour, which matters when the buffer has a
        // single row; ix1 does the same for columns.
        const BYTE* r1 = iy + 1 < rh ? r0 + rw : r0;
        BYTE* out = p.d + (LONG_PTR)y * ds + doff;
        for (LONG x = 0; x < w; ++x, out += 4) {
            const LONGLONG pxx = x * ex;
            const LONG ix = (LONG)(pxx >> 14), fxx = (LONG)(pxx & 0x3FFF);
            const LONG ix1 = ix + 1 < rw ? ix + 1 : ix;
            // The four weights are rounded down and add up to at most 0x4000, so the blended value
            // cannot exceed 255. At both fractions 0x2000 each weight is 0x1000, a plain average.
            const unsigned w11 = (unsigned)(fxx * fyy / 0x4000), w01 = (unsigned)((0x4000 - fxx) * fyy / 0x4000);
            const unsigned w10 = (unsigned)((0x4000 - fyy) * fxx / 0x4000);
            const unsigned w00 = (unsigned)((0x4000 - fyy) * (0x4000 - fxx) / 0x4000);
            *out = (BYTE)((w00 * r0[ix] + w10 * r0[ix1] + w01 * r1[ix] + w11 * r1[ix1]) >> 14);
        }
    }
    return S_OK;
}
