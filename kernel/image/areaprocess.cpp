// areaprocess.cpp - the neighbourhood process of a bitmap region: weighted
// sum, minimum, median or maximum over a kernel, on 16-bit channels.
#include <algorithm>
#include <string.h>
#include <vector>
#include "talunk/colorquantizer.h"
#include "talunk/colortools.h"
#include "talunk/dibcopy.h"
#include "talunk/pixelxchg.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Kernels beyond this many weights would take hours per frame.
const LONG kMaxWeights = 1 << 16;

// A rectangle within a bitmap view. first is the byte holding the leftmost pixel of the region's
// lowest row in memory, and bit is that pixel's bit offset within the byte, needed below 8 bits
// per pixel.
struct Region {
    DibView v;
    RECT r;
    LONG w, h;
    BYTE* first;
    LONG bit;
};

// Needs g.v filled in by locate. Rectangles count from the top while rows lie bottom-up, so
// r.bottom selects the first row: height 100 and bottom 80 give memory row 20. At 4 bits per
// pixel, left 3 is bit 12, hence byte 1, bit 4.
void locateRegion(Region& g, const RECT& r)
{
    g.r = r;
    g.w = r.right - r.left;
    g.h = r.bottom - r.top;
    g.first = g.v.bits + (LONG_PTR)(g.v.height - r.bottom) * g.v.pitch + ((LONG_PTR)g.v.bpp * r.left) / 8;
    g.bit = (LONG)(((LONGLONG)g.v.bpp * r.left) % 8);
}

// Maps d destination pixels onto s source pixels in fixed point with 14 fraction bits, 0x4000
// being one pixel. Halving 4 to 2 gives positions 0.5 and 2.5, so pixels 0 and 2 are read.
// Otherwise the ends meet: 3 to 5 steps by 0x2000 from 0 to exactly 2. A single destination pixel
// takes step 0, which avoids dividing by zero.
void steps(LONG s, LONG d, LONGLONG& start, LONGLONG& step)
{
    if (s == d) {
        start = 0;
        step = 0x4000;
    } else if (s == 2 * d) {
        start = 0x2000;
        step = 0x8000;
    } else {
        start = 0;
        step = d > 1 ? (LONGLONG)(s - 1) * 0x4000 / (d - 1) : 0;
    }
}

// The brightness order used by minimum, maximum and median. Alpha does not count, and the largest
// sum, 196605, needs more than 16 bits.
inline unsigned colourSum(const tYQPIXEL64& p) { return (unsigned)p.b + p.g + p.r; }

}  // namespace

// Copies the source region to 16-bit pixels, then reduces a kw by kh neighbourhood to one pixel
// for each destination pixel. The copy is complete before the first store, so source and
// destination may overlap.
YQEXPORT HRESULT YQAPI YqDibAreaProcess(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                        const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                        const RECT* sRect, const tYQDIBINFOEXT* sExt, int kw, int kh,
                                        const float* weights, float bias, float divisor, int op, DWORD flags)
{
    // The product is taken in 64 bits, so huge kernel sides cannot wrap past the limit.
    if (kw <= 0 || kh <= 0 || divisor == 0.0f || (LONGLONG)kw * kh > kMaxWeights)
        return E_INVALIDARG;
    if (!weights)
        return E_POINTER;
    Region s, d;
    if (!locate(s.v, sh, sBits, sExt) || !locate(d.v, dh, dBits, dExt))
        return E_NOTIMPL;
    RECT dr, sr;
    YqDibPrepareRects(dh, &dr, dRect, sh, &sr, sRect, nullptr);
    // A region that is empty after clipping is a success with nothing to do.
    if (!clipRect(dr, d.v.width, d.v.height) || !clipRect(sr, s.v.width, s.v.height))
        return 0;
    locateRegion(d, dr);
    locateRegion(s, sr);
    BYTE* quant = nullptr;
    if (d.v.type == 23 || d.v.type == 24) {
        HRESULT hr = YqDibCreateColorQuantizer(&quant, dh);
        if (FAILED(hr))
            return hr;
    }
    HRESULT result = 0;
    // The vectors throw when memory runs out. Catching here keeps exceptions inside the exported
    // function and lets the quantizer be freed below.
    try {
        // The weights turned upside down, row for row: the caller's top row
        // first, the copy in the bitmaps' bottom-up row order.
        std::vector<float> wt((size_t)kw * kh);
        for (int j = 0; j < kh; ++j)
            memcpy(&wt[(size_t)j * kw], weights + (size_t)(kh - 1 - j) * kw, sizeof(float) * kw);
        // The 16-bit flag is forced because the code below reads and writes pixA as 16-bit
        // channels whatever the bitmaps' types.
        XchgRecord x;
        if (FAILED(DibPrepareXchgParam(d.v.type, s.v.type, (flags & 0x00FF01FF) | YQXCHG_16BIT, &x, nullptr))) {
            YqDibFreeColorQuantizer(quant);
            return E_NOTIMPL;
        }
        if (s.v.type == 23 || s.v.type == 24)
            setSourceColours(&x, sh);
        x.pInverseMap = quant;
        // The source region as 16-bit pixels, rows from the lowest in memory.
        std::vector<tYQPIXEL64> src((size_t)s.w * s.h);
        for (LONG y = 0; y < s.h; ++y) {
            // The cursor is set once per row; the fetch moves it on from pixel to pixel.
            x.pbSrc = s.first + (LONG_PTR)y * s.v.pitch;
            x.nSrcBit = s.bit;
            for (LONG i = 0; i < s.w; ++i) {
                x.pfnFetch(&x);
                src[(size_t)y * s.w + i] = x.pixA;
            }
        }
        LONGLONG sx0, sxs, sy0, sys;
        steps(s.w, d.w, sx0, sxs);
        steps(s.h, d.h, sy0, sys);
        // The bias is a fraction of full scale: 0.5 adds 32768 to each channel.
        const LONG biasLevel = (LONG)((LONG)(bias * 65536.0f) & 0xFFFF);
        // An odd kernel is centred; an even one reaches one pixel further to the lower side, so
        // width 4 covers offsets -2 to 1.
        const int cx = kw / 2, cy = kh / 2;
        std::vector<const tYQPIXEL64*> nb((size_t)kw * kh);
        std::vector<unsigned> sums;
        for (LONG Y = 0; Y < d.h; ++Y) {
            const LONG sy = (LONG)((sy0 + Y * sys) >> 14);
            for (LONG X = 0; X < d.w; ++X) {
                const LONG sx = (LONG)((sx0 + X * sxs) >> 14);
                for (int j = 0; j < kh; ++j) {
                    // Positions outside the region are clamped, so its border pixels repeat and
                    // the kernel has kw * kh entries even at the corners.
                    LONG yy = sy - cy + j;
                    yy = yy < 0 ? 0 : yy >= s.h ? s.h - 1 : yy;
                    for (int i = 0; i < kw; ++i) {
                        LONG xx = sx - cx + i;
                        xx = xx < 0 ? 0 : xx >= s.w ? s.w - 1 : xx;
                        nb[(size_t)j * kw + i] = &src[(size_t)yy * s.w + xx];
                    }
                }
                const tYQPIXEL64* pick = nullptr;
                tYQPIXEL64 out;
                const size_t n = nb.size();
                if (op == YQAREA_SUM) {
                    float acc[4] = {0, 0, 0, 0};
                    for (size_t k = 0; k < n; ++k) {
                        const tYQPIXEL64& p = *nb[k];
                        acc[0] += wt[k] * p.b;
                        acc[1] += wt[k] * p.g;
                        acc[2] += wt[k] * p.r;
                        acc[3] += wt[k] * p.a;
                    }
                    WORD res[4];
                    for (int c = 0; c < 4; ++c) {
                        float v = acc[c];
                        if (divisor != 1.0f)
                            v /= divisor;
                        v += (float)biasLevel;
                        // Written as !(v > 0) so that NaN also becomes 0; the clamp must precede
                        // the cast, which is undefined for values out of range.
                        res[c] = (WORD)(!(v > 0) ? 0 : v > 65535.0f ? 65535 : (int)v);
                    }
                    out.b = res[0]; out.g = res[1]; out.r = res[2]; out.a = res[3];
                    pick = &out;
                } else if (op == YQAREA_MINIMUM || op == YQAREA_MAXIMUM) {
                    // Chooses a whole neighbour by its colour sum, so no new colours arise. Zero
                    // weights exclude a position, other weights do not scale it, and ties keep the
                    // first found. Maximum passes over black neighbours, minimum accepts them.
                    for (size_t k = 0; k < n; ++k) {
                        if (wt[k] == 0.0f)
                            continue;
                        const unsigned v = colourSum(*nb[k]);
                        if (op == YQAREA_MAXIMUM && v == 0)
                            continue;
                        if (!pick || (op == YQAREA_MINIMUM ? v < colourSum(*pick) : v > colourSum(*pick)))
                            pick = nb[k];
                    }
                } else if (op == YQAREA_MEDIAN) {
                    // The median is taken over distinct sums, without black: 30, 10, 10, 20 and 0
                    // become 10, 20, 30 and give 20. With an even number of sums the upper middle
                    // one is used.
                    sums.clear();
                    for (size_t k = 0; k < n; ++k)
                        if (wt[k] != 0.0f && colourSum(*nb[k]) != 0)
                            sums.push_back(colourSum(*nb[k]));
                    std::sort(sums.begin(), sums.end());
                    sums.erase(std::unique(sums.begin(), sums.end()), sums.end());
                    if (!sums.empty()) {
                        const unsigned m = sums[sums.size() / 2];
                        for (size_t k = 0; k < n && !pick; ++k)
                            if (wt[k] != 0.0f && colourSum(*nb[k]) == m)
                                pick = nb[k];
                    }
                }
                // No neighbour qualified, so the destination pixel keeps its value.
                if (!pick)
                    continue;
                // The position is computed anew for each pixel because skipped ones would leave a
                // running cursor behind. At 4 bits per pixel, X 3 and a start bit of 4 give bit
                // 16: byte 2, bit 0.
                const LONGLONG pos = (LONGLONG)d.v.bpp * X + d.bit;
                x.pbDst = d.first + (LONG_PTR)Y * d.v.pitch + (LONG_PTR)(pos / 8);
                x.nDstBit = (LONG)(pos % 8);
                x.pixA = *pick;
                x.pfnStore(&x);
            }
        }
    } catch (...) {
        result = E_OUTOFMEMORY;
    }
    YqDibFreeColorQuantizer(quant);
    return result;
}
