// scaling.cpp - the sub-pixel parameter record, the scaling entry points and
// their bilinear, bicubic and area-averaging kernels for 4-byte and float
// pixels.  Positions are 14-bit fixed point (0x4000 = one pixel).
#include <math.h>
#include <string.h>
#include <vector>
#include "talunk/scaling.h"
#include "bilinear8.h"

namespace {

// Widths and heights of caller rectangles, formed wide: corners may lie anywhere.
inline LONGLONG W(const RECT& r) { return (LONGLONG)r.right - r.left; }
inline LONGLONG H(const RECT& r) { return (LONGLONG)r.bottom - r.top; }
// An arithmetic shift, so positions left of or above the origin round down too: -1 gives pixel -1,
// not 0.
inline LONG floorPx(LONG v) { return v >> 14; }
// The sum is formed in 64 bits because a position near the top of the LONG range would overflow
// when 0x3FFF is added. 0x4000 gives 1 and 0x4001 gives 2.
inline LONG ceilPx(LONG v) { return (LONG)(((LONGLONG)v + 0x3FFF) >> 14); }

// Rectangles that do not meet come out inverted, with right below left or bottom below top.
// Callers that care must test W and H afterwards, as prepare does.
void intersect(RECT& r, const RECT& b)
{
    if (r.left < b.left) r.left = b.left;
    if (r.top < b.top) r.top = b.top;
    if (r.right > b.right) r.right = b.right;
    if (r.bottom > b.bottom) r.bottom = b.bottom;
}

// ---- cubic weights ------------------------------------------------------

float g_cubicF[4096][4];
// The float weights scaled to 14 bits and truncated toward zero. Both tables are indexed by a
// 14-bit fraction shifted right by 2, which gives 0..4095.
LONG g_cubicI[4096][4];
// Nonzero until both tables are filled. It is cleared after the last entry is written, so a zero
// means that the weights can be read; a call that comes earlier just computes the same values
// again.
volatile LONG g_cubicPending = 1;

// The cubic convolution kernel with a = -0.5: 1 at distance 0, 0 at distance 1 and from 2 on, and
// negative between 1 and 2. Those negative lobes are why the bicubic results have to be clamped.
double keys(double x)
{
    x = fabs(x);
    if (x < 1)
        return 1.5 * x * x * x - 2.5 * x * x + 1;
    if (x < 2)
        return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
    return 0;
}

void BuildCubicWeightTables()
{
    if (!g_cubicPending)
        return;
    for (int i = 0; i < 4096; ++i) {
        double t = i / 4096.0;
        // The four distances from a point t past the second tap. For t = 0 the weights are 0, 1,
        // 0, 0; for t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
        const double k[4] = {keys(1 + t), keys(t), keys(1 - t), keys(2 - t)};
        for (int j = 0; j < 4; ++j) {
            g_cubicF[i][j] = (float)k[j];
            g_cubicI[i][j] = (LONG)(g_cubicF[i][j] * 16384.0f);
        }
    }
    g_cubicPending = 0;
}

// ---- geometry shared by the kernels --------------------------------------

// One axis of the destination: whole pixels first..last-1 and their coverage.
struct Axis {
    // last is exclusive. Both are whole pixel indices, whereas the constructor's arguments are
    // 14-bit positions.
    LONG first, last;
    std::vector<LONG> cov;
    // Expects lo < hi, which prepare ensures by refusing a clipped destination under one pixel.
    // For lo = 0x2000 and hi = 0xA000, first is 0, last is 3 and the coverages are 0x2000, 0x4000,
    // 0x2000. The coverages add up to hi - lo.
    explicit Axis(LONG lo, LONG hi)
    {
        first = floorPx(lo);
        last = ceilPx(hi);
        cov.resize((size_t)(last - first));
        for (LONG i = first; i < last; ++i) {
            LONG c = 0x4000;
            if (last - first == 1)
                c = hi - lo;
            else if (i == first)
                c = 0x4000 * (first + 1) - lo;
            else if (i == last - 1)
                c = hi - 0x4000 * (last - 1);
            cov[(size_t)(i - first)] = c;
        }
    }
    LONG count() const { return last - first; }
    // Tells the outermost pixels by place, not by coverage, so a fully covered first or last pixel
    // counts as an edge as well and goes through the blending stores.
    bool edge(LONG i) const { return i == first || i == last - 1; }
};

// Positions of an interpolating kernel along one axis, one per pixel.
std::vector<LONGLONG> interpPositions(const Axis& a, LONG start, LONG step)
{
    std::vector<LONGLONG> pos((size_t)a.count());
    // Kept in 64 bits while the steps add up, so that long rows do not overflow it.
    LONGLONG p = start;
    const LONG n = a.count();
    for (LONG j = 0; j < n; ++j) {
        pos[(size_t)j] = p;
        // The steps out of the first pixel and into the last one shrink with the coverage of that
        // pixel. With coverages 0x2000, 0x4000, 0x2000, a step of 0x4000 and a start of 0, the
        // positions are 0, 0x2000 and 0x4000.
        if (j == 0)
            p += ((LONGLONG)step * a.cov[0]) >> 14;
        else if (j + 1 == n - 1 && n >= 3)
            p += ((LONGLONG)step * a.cov[(size_t)(n - 1)]) >> 14;
        else
            p += step;
    }
    return pos;
}

// Source taps of one destination pixel along one axis: index and weight.
struct Tap {
    // Clamped to the bitmap by the builders, so the kernels can address the pixel without a
    // further check.
    LONG idx;
    // In 14 bits, 0x4000 being a weight of one; cubic taps can be negative.
    LONG w;
};
struct Taps {
    std::vector<Tap> t;
    LONGLONG footprint = 0;  // area axes: the footprint length (14-bit)
};

// Area footprints along one axis: each pixel covers scale x coverage >> 14.
std::vector<Taps> areaTaps(const Axis& a, LONG start, LONG scale, LONG limit)
{
    std::vector<Taps> out((size_t)a.count());
    LONGLONG x0 = start;
    for (LONG j = 0; j < a.count(); ++j) {
        // A partly covered destination pixel takes a proportionally shorter stretch of the source.
        // The length can truncate to 0, and kernelArea then skips the pixel.
        LONGLONG len = ((LONGLONG)scale * a.cov[(size_t)j]) >> 14;
        LONGLONG x1 = x0 + len;
        Taps& tp = out[(size_t)j];
        tp.footprint = len;
        // s1 is exclusive. With scale 0x6000, full coverage and start 0, the first footprint is
        // 0..0x6000 and gives pixels 0 and 1 the weights 0x4000 and 0x2000; the next is
        // 0x6000..0xC000 and gives pixels 1 and 2 the weights 0x2000 and 0x4000.
        LONGLONG s0 = x0 >> 14, s1 = (x1 + 0x3FFF) >> 14;
        for (LONGLONG s = s0; s < s1; ++s) {
            LONGLONG w = 0x4000;
            if (s1 - s0 == 1)
                w = x1 - x0;
            else if (s == s0)
                w = 0x4000 * (s0 + 1) - x0;
            else if (s == s1 - 1)
                w = x1 - 0x4000 * (s1 - 1);
            // Stretches outside the bitmap count towards the border pixel instead of being
            // dropped, so the weights still add up to the footprint.
            LONG idx = (LONG)(s < 0 ? 0 : s >= limit ? limit - 1 : s);
            if (w > 0)
                tp.t.push_back(Tap{idx, (LONG)w});
        }
        // Each footprint begins where the one before ended, so neighbouring pixels neither skip
        // nor share any part of the source.
        x0 = x1;
    }
    return out;
}

// Two bilinear taps (second clamped to the mapped area): weights 16384 - f, f.
std::vector<Taps> bilinearTaps(const Axis& a, LONG start, LONG step, LONG mappedEnd, LONG limit)
{
    std::vector<LONGLONG> pos = interpPositions(a, start, step);
    std::vector<Taps> out(pos.size());
    const LONG end = ceilPx(mappedEnd);
    for (size_t j = 0; j < pos.size(); ++j) {
        LONG n = (LONG)(pos[j] >> 14), f = (LONG)(pos[j] & 0x3FFF);
        if (n > limit - 1) n = limit - 1;
        if (n < 0) n = 0;
        // At the end of the mapped area or of the bitmap the first pixel is used twice, so the
        // fraction blends it with itself and nothing from beyond the area leaks in.
        LONG n1 = n + 1 >= end || n + 1 > limit - 1 ? n : n + 1;
        // Two taps are stored even when f is 0. kernelArea tells linear from cubic samples by the
        // number of taps, so that number must not vary.
        out[j].t = {Tap{n, 16384 - f}, Tap{n1, f}};
    }
    return out;
}

// Four cubic taps around position + half a pixel, clamped to the bitmap.
std::vector<Taps> cubicTaps(const Axis& a, LONG start, LONG step, LONG limit, std::vector<LONG>* fracs)
{
    std::vector<LONGLONG> pos = interpPositions(a, start, step);
    std::vector<Taps> out(pos.size());
    // The float path of kernelBicubic needs the fractions to look up unrounded weights; kernelArea
    // works with the integer weights alone and passes null.
    if (fracs)
        fracs->resize(pos.size());
    for (size_t j = 0; j < pos.size(); ++j) {
        LONGLONG p = pos[j] + 8192;
        LONG n = (LONG)(p >> 14), f = (LONG)(p & 0x3FFF);
        if (fracs)
            (*fracs)[j] = f;
        for (int k = 0; k < 4; ++k) {
            LONG i = n - 2 + k;
            // Taps beyond the border repeat the border pixel and keep their weight.
            i = i < 0 ? 0 : i > limit - 1 ? limit - 1 : i;
            // Reads the shared table, so BuildCubicWeightTables must have run before; scaleSub
            // sees to that for each cubic call.
            out[j].t.push_back(Tap{i, g_cubicI[f >> 2][k]});
        }
    }
    return out;
}

// What a kernel needs for one call. p is borrowed from the stack of scaleSub and must outlive the
// kernel; src is the source size in whole pixels, used to clamp the taps.
struct Job {
    const tYQSUBPIXELPARAMS* p;
    SIZE src;
};

// The factors are widened before they are multiplied, so offsets in large bitmaps do not wrap and
// a negative pitch steps backwards through memory.
inline BYTE* dstPixel(const Job& j, LONG x, LONG y, int bpp)
{
    return j.p->pDstBits + (LONG_PTR)y * j.p->lDstPitch + (LONG_PTR)x * bpp;
}
inline const BYTE* srcPixel(const Job& j, LONG x, LONG y, int bpp)
{
    return j.p->pSrcBits + (LONG_PTR)y * j.p->lSrcPitch + (LONG_PTR)x * bpp;
}

// Edge store of the 8-bit kernels: old + alpha x (r - old) / 256.
inline void store8(BYTE* d, const int r[4], bool edge, LONG cov)
{
    // Interior pixels are overwritten in all four channels; cov is not looked at.
    if (!edge) {
        for (int k = 0; k < 4; ++k)
            d[k] = (BYTE)r[k];
        return;
    }
    // Coverage 0x2000 gives alpha 127, so an old value of 0 and a new one of 200 store 99. The
    // result lies between the old and the new value and therefore fits a byte.
    const int alpha = cov >= 0x4000 ? 255 : (int)((LONGLONG)cov * 255 / 16384);
    for (int k = 0; k < 4; ++k)
        d[k] = (BYTE)(d[k] + (alpha * (r[k] - d[k])) / 256);
}

inline void storeF(float* d, const float r[4], bool edge, LONG cov)
{
    // A fully covered edge pixel is stored exactly here, unlike in store8, where alpha stops at
    // 255 of 256. The 16 bytes are the four floats of a pixel.
    if (!edge || cov >= 0x4000) {
        memcpy(d, r, 16);
        return;
    }
    const float c = cov / 16384.0f;
    for (int k = 0; k < 4; ++k)
        d[k] = d[k] + c * (r[k] - d[k]);
}

inline LONG clampTo(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- bilinear interpolation -------------------------------------------------

// The interior sample, chosen once: SSE2 is part of every x64 processor.
const talunk::compositing::PFNBILINEAR8 g_bilinear8 = talunk::compositing::bilinear8Sse2;

// Works out the columns once, then finds the two source rows for each destination row and mixes
// four pixels per sample. Positions use the edge steps from prepare, which run from the first to
// the last mapped pixel, not the plain scale.
template <bool FLOAT>
void kernelBilinear(const Job& j)
{
    const tYQSUBPIXELPARAMS& p = *j.p;
    Axis ax(p.rcDstClip.left, p.rcDstClip.right), ay(p.rcDstClip.top, p.rcDstClip.bottom);
    std::vector<LONGLONG> px = interpPositions(ax, p.rcSrcMapped.left, p.nStepXEdge);
    std::vector<LONGLONG> py = interpPositions(ay, p.rcSrcMapped.top, p.nStepYEdge);
    const LONG endX = ceilPx(p.rcSrcMapped.right), endY = ceilPx(p.rcSrcMapped.bottom);
    const int bpp = FLOAT ? 16 : 4;
    // Per column: byte offsets of the two taps and the fraction; the second
    // tap repeats the first at the end of the mapped source area.
    struct Col {
        LONG_PTR o0, o1;
        LONG f;
    };
    std::vector<Col> cols((size_t)ax.count());
    for (LONG xi = 0; xi < ax.count(); ++xi) {
        // Clamped before the second tap is chosen, so both offsets stay inside the source row.
        LONG m = clampTo((LONG)(px[(size_t)xi] >> 14), 0, j.src.cx - 1);
        LONG m1 = (m + 1 >= endX || m + 1 > j.src.cx - 1) ? m : m + 1;
        cols[(size_t)xi] = Col{(LONG_PTR)m * bpp, (LONG_PTR)m1 * bpp, (LONG)(px[(size_t)xi] & 0x3FFF)};
    }
    for (LONG yi = 0; yi < ay.count(); ++yi) {
        LONG n = clampTo((LONG)(py[(size_t)yi] >> 14), 0, j.src.cy - 1);
        const LONG fy = (LONG)(py[(size_t)yi] & 0x3FFF);
        LONG n1 = (n + 1 >= endY || n + 1 > j.src.cy - 1) ? n : n + 1;
        const LONG y = ay.first + yi;
        const BYTE* r0 = srcPixel(j, 0, n, bpp);
        const BYTE* r1 = srcPixel(j, 0, n1, bpp);
        BYTE* drow = dstPixel(j, ax.first, y, bpp);
        const bool edgeRow = ay.edge(y);
        for (LONG xi = 0; xi < ax.count(); ++xi) {
            const Col& c = cols[(size_t)xi];
            const bool edge = edgeRow || xi == 0 || xi == ax.count() - 1;
            // The share of the pixel's area that is covered: half in x and half in y gives 0x2000
            // x 0x2000 >> 14 = 0x1000, a quarter.
            const LONG cov = (LONG)(((LONGLONG)ax.cov[(size_t)xi] * ay.cov[(size_t)yi]) >> 14);
            BYTE* d = drow + (LONG_PTR)xi * bpp;
            if constexpr (FLOAT) {
                const float* s00 = (const float*)(r0 + c.o0);
                const float* s10 = (const float*)(r0 + c.o1);
                const float* s01 = (const float*)(r1 + c.o0);
                const float* s11 = (const float*)(r1 + c.o1);
                const float u = c.f / 16384.0f, v = fy / 16384.0f;
                // The four weights sum to 1; u belongs to the column fraction and v to the row
                // fraction.
                const float w00 = (1 - u) * (1 - v), w10 = u * (1 - v), w01 = (1 - u) * v, w11 = u * v;
                float r[4];
                for (int k = 0; k < 4; ++k)
                    r[k] = w00 * s00[k] + w10 * s10[k] + w01 * s01[k] + w11 * s11[k];
                storeF((float*)d, r, edge, cov);
            } else if (!edge) {
                // Writes straight to the destination, which is right only for interior pixels,
                // since these keep nothing of the old value.
                g_bilinear8(d, r0 + c.o0, r0 + c.o1, r1 + c.o0, r1 + c.o1, c.f, fy);
            } else {
                BYTE b[4];
                // The sample goes to a temporary first, because store8 still needs the old
                // destination pixel for the blend.
                talunk::compositing::bilinear8Plain(b, r0 + c.o0, r0 + c.o1, r1 + c.o0, r1 + c.o1, c.f, fy);
                const int r[4] = {b[0], b[1], b[2], b[3]};
                store8(d, r, true, cov);
            }
        }
    }
}

// ---- bicubic interpolation ---------------------------------------------------

template <bool FLOAT>
void kernelBicubic(const Job& j)
{
    const tYQSUBPIXELPARAMS& p = *j.p;
    Axis ax(p.rcDstClip.left, p.rcDstClip.right), ay(p.rcDstClip.top, p.rcDstClip.bottom);
    std::vector<LONG> fxs, fys;
    // The step is the plain scale here, not the edge step that the bilinear kernel takes.
    std::vector<Taps> tx = cubicTaps(ax, p.rcSrcMapped.left, p.nScaleX, j.src.cx, &fxs);
    std::vector<Taps> ty = cubicTaps(ay, p.rcSrcMapped.top, p.nScaleY, j.src.cy, &fys);
    const int bpp = FLOAT ? 16 : 4;
    for (LONG yi = 0; yi < ay.count(); ++yi) {
        const Taps& vy = ty[(size_t)yi];
        // Shifted the same way as in cubicTaps, so the float weights belong to the same table row
        // as the integer ones and match the tap indices.
        const float* wyF = g_cubicF[fys[(size_t)yi] >> 2];
        const LONG y = ay.first + yi;
        for (LONG xi = 0; xi < ax.count(); ++xi) {
            const Taps& vx = tx[(size_t)xi];
            const float* wxF = g_cubicF[fxs[(size_t)xi] >> 2];
            const LONG x = ax.first + xi;
            const bool edge = ax.edge(x) || ay.edge(y);
            const LONG cov = (LONG)(((LONGLONG)ax.cov[(size_t)xi] * ay.cov[(size_t)yi]) >> 14);
            if constexpr (FLOAT) {
                float r[4] = {0, 0, 0, 0};
                for (int c = 0; c < 4; ++c) {
                    float col[4] = {0, 0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        const float* s = (const float*)srcPixel(j, vx.t[(size_t)c].idx, vy.t[(size_t)k].idx, bpp);
                        for (int ch = 0; ch < 4; ++ch)
                            col[ch] += wyF[k] * s[ch];
                    }
                    for (int ch = 0; ch < 4; ++ch)
                        r[ch] += wxF[c] * col[ch];
                }
                // The negative weights can push a sample past its neighbours near a hard edge, so
                // the channels are held to 0..1, the fourth included.
                for (int ch = 0; ch < 4; ++ch)
                    r[ch] = r[ch] < 0 ? 0 : r[ch] > 1 ? 1 : r[ch];
                storeF((float*)dstPixel(j, x, y, bpp), r, edge, cov);
            } else {
                // Sums each of the four columns vertically, brings it back to pixel scale, then
                // weights it horizontally. 64-bit sums leave room for values above 255 and below 0
                // until the final clamp.
                LONGLONG acc[4] = {0, 0, 0, 0};
                for (int c = 0; c < 4; ++c) {
                    for (int ch = 0; ch < 4; ++ch) {
                        // Half of 16384, so that the division below rounds positive sums to
                        // nearest.
                        LONGLONG v = 8192;
                        for (int k = 0; k < 4; ++k)
                            v += (LONGLONG)vy.t[(size_t)k].w *
                                 srcPixel(j, vx.t[(size_t)c].idx, vy.t[(size_t)k].idx, bpp)[ch];
                        acc[ch] += (LONGLONG)vx.t[(size_t)c].w * (v / 16384);
                    }
                }
                int r[4];
                for (int ch = 0; ch < 4; ++ch) {
                    LONGLONG v = (acc[ch] + 8192) / 16384;
                    // Clamped before the store, which would otherwise wrap an overshoot: 260 would
                    // become 4 as a byte.
                    r[ch] = (int)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
                store8(dstPixel(j, x, y, bpp), r, edge, cov);
            }
        }
    }
}

// ---- area averaging (on one or both axes) -------------------------------------

enum AxisMode { kArea, kLinear, kCubic };

// Builds a tap list per axis and combines the two. scaleSub passes kArea for the axes that shrink,
// at least one in each call; an axis that does not shrink is interpolated, and its samples are
// averaged along the other.
template <bool FLOAT>
void kernelArea(const Job& j, AxisMode mx, AxisMode my)
{
    const tYQSUBPIXELPARAMS& p = *j.p;
    Axis ax(p.rcDstClip.left, p.rcDstClip.right), ay(p.rcDstClip.top, p.rcDstClip.bottom);
    // The linear taps run on the edge step and need the mapped end; area and cubic taps run on the
    // scale.
    auto build = [&](const Axis& a, AxisMode m, LONG start, LONG scale, LONG step, LONG mappedEnd, LONG limit) {
        if (m == kArea)
            return areaTaps(a, start, scale, limit);
        if (m == kLinear)
            return bilinearTaps(a, start, step, mappedEnd, limit);
        return cubicTaps(a, start, scale, limit, nullptr);
    };
    std::vector<Taps> tx = build(ax, mx, p.rcSrcMapped.left, p.nScaleX, p.nStepXEdge, p.rcSrcMapped.right, j.src.cx);
    std::vector<Taps> ty = build(ay, my, p.rcSrcMapped.top, p.nScaleY, p.nStepYEdge, p.rcSrcMapped.bottom, j.src.cy);
    const bool both = mx == kArea && my == kArea;
    // The reciprocal of a fully covered pixel's footprint area, shared by such pixels to save a
    // division for each channel. With both axes shrinking, each scale is above 16384, so the
    // divisor is not 0.
    const double recip = both ? 1.0 / (double)(((LONGLONG)p.nScaleX * p.nScaleY) >> 14) : 0;
    const int bpp = FLOAT ? 16 : 4;
    // The interpolated axis: one sample per footprint pixel of the averaged axis.
    auto interp = [&](const Taps& it, bool alongX, LONG fixedIdx, int ch) -> double {
        // Float pixels add up in v and 8-bit pixels in iv. The 8-bit result is a whole number
        // carried in a double, so the callers' casts back to LONGLONG lose nothing.
        double v = 0;
        LONGLONG iv = 0;
        for (const Tap& t : it.t) {
            const BYTE* s = alongX ? srcPixel(j, t.idx, fixedIdx, bpp) : srcPixel(j, fixedIdx, t.idx, bpp);
            if (FLOAT)
                v += (double)t.w / 16384.0 * ((const float*)s)[ch];
            else
                iv += (LONGLONG)t.w * s[ch];
        }
        if (FLOAT)
            return v;
        // Four taps mean cubic, which rounds to nearest; two mean linear, which truncates.
        return (double)(it.t.size() == 4 ? (iv + 8192) / 16384 : iv / 16384);
    };
    for (LONG yi = 0; yi < ay.count(); ++yi) {
        const LONG y = ay.first + yi;
        const Taps& vy = ty[(size_t)yi];
        for (LONG xi = 0; xi < ax.count(); ++xi) {
            const LONG x = ax.first + xi;
            const Taps& vx = tx[(size_t)xi];
            // Differs from edge: an outermost pixel can be full, and it then uses the full
            // footprint but is still stored through the blend.
            const bool full = ax.cov[(size_t)xi] == 0x4000 && ay.cov[(size_t)yi] == 0x4000;
            const bool edge = ax.edge(x) || ay.edge(y);
            const LONG cov = (LONG)(((LONGLONG)ax.cov[(size_t)xi] * ay.cov[(size_t)yi]) >> 14);
            double sumF[4] = {0, 0, 0, 0};
            LONGLONG sumI[4] = {0, 0, 0, 0};
            for (int ch = 0; ch < 4; ++ch) {
                if (both) {
                    for (const Tap& a : vy.t)
                        for (const Tap& b : vx.t) {
                            // Two 14-bit weights give a 28-bit product, shifted back to 14 bits:
                            // 0x4000 x 0x2000 becomes 0x2000.
                            LONGLONG w = ((LONGLONG)a.w * b.w) >> 14;
                            const BYTE* s = srcPixel(j, b.idx, a.idx, bpp);
                            if (FLOAT)
                                sumF[ch] += (double)w * ((const float*)s)[ch];
                            else
                                sumI[ch] += w * s[ch];
                        }
                } else if (mx == kArea) {
                    // Averages along x; each source column in the footprint supplies one sample
                    // interpolated along y.
                    for (const Tap& b : vx.t) {
                        double smp = interp(vy, false, b.idx, ch);
                        if (FLOAT)
                            sumF[ch] += b.w * smp;
                        else
                            sumI[ch] += (LONGLONG)b.w * (LONGLONG)smp;
                    }
                } else {
                    // The mirror case: averages along y over rows interpolated along x.
                    for (const Tap& a : vy.t) {
                        double smp = interp(vx, true, a.idx, ch);
                        if (FLOAT)
                            sumF[ch] += a.w * smp;
                        else
                            sumI[ch] += (LONGLONG)a.w * (LONGLONG)smp;
                    }
                }
            }
            LONGLONG foot;
            // The divisor is in the same 14-bit units as the weights. Two source pixels per
            // destination pixel on both axes give 0x8000 x 0x8000 >> 14 = 0x10000, the sum of four
            // taps of 0x4000.
            if (both)
                foot = full ? (((LONGLONG)p.nScaleX * p.nScaleY) >> 14) : ((vx.footprint * vy.footprint) >> 14);
            else if (mx == kArea)
                foot = full ? p.nScaleX : vx.footprint;
            else
                foot = full ? p.nScaleY : vy.footprint;
            // A thinly covered pixel can have a footprint that truncates to 0. It is left as it
            // was, which also keeps the divisions below from dividing by 0.
            if (foot <= 0)
                continue;
            BYTE* d = dstPixel(j, x, y, bpp);
            if constexpr (FLOAT) {
                float r[4];
                for (int ch = 0; ch < 4; ++ch)
                    r[ch] = (float)(sumF[ch] / (double)foot);
                storeF((float*)d, r, edge, cov);
            } else {
                int r[4];
                for (int ch = 0; ch < 4; ++ch) {
                    LONGLONG v = (both && full) ? (LONGLONG)nearbyint((double)sumI[ch] * recip - 0.5)
                                                : sumI[ch] / foot;
                    // Samples from a cubic axis can lie outside 0..255, so their average can too.
                    r[ch] = (int)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
                store8(d, r, edge, cov);
            }
        }
    }
}

// Clips both rectangles, derives the scales and maps the clipped destination back to the source.
// Rectangles are in 14-bit positions, sizes in whole pixels. The bit pointers are merely stored;
// the kernels are what read and write through them.
bool prepare(tYQSUBPIXELPARAMS* p, void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect, const void* sBits,
             const SIZE* sSize, LONG sPitch, const RECT* sRect)
{
    // Cleared first, so an early refusal leaves zeros. A refusal because the destination misses
    // its bitmap comes later and leaves the scales and rcDst filled in.
    memset(p, 0, sizeof(*p));
    // The upper limit keeps size << 14 within a LONG: 131071 << 14 is 2147467264, while 131072 <<
    // 14 would be 2 to the power of 31.
    if (!dSize || !sSize || dSize->cx <= 0 || dSize->cy <= 0 || sSize->cx <= 0 || sSize->cy <= 0 ||
        dSize->cx >= 131072 || dSize->cy >= 131072 || sSize->cx >= 131072 || sSize->cy >= 131072)
        return false;
    const RECT dB = {0, 0, dSize->cx << 14, dSize->cy << 14}, sB = {0, 0, sSize->cx << 14, sSize->cy << 14};
    RECT D = dRect ? *dRect : dB, S = sRect ? *sRect : sB;
    RECT sc = S;
    // The source is clipped before the scale is taken, so what is left of it is stretched over the
    // whole of D. The destination is clipped only afterwards and does not change the scale.
    intersect(sc, sB);
    // Refuses anything under one pixel, inverted rectangles included, so the divisions by W(D) and
    // H(D) below have a positive divisor.
    if (W(sc) < 16384 || H(sc) < 16384 || W(D) < 16384 || H(D) < 16384)
        return false;
    const LONGLONG scaleX = (LONGLONG)W(sc) * 16384 / W(D), scaleY = (LONGLONG)H(sc) * 16384 / H(D);
    // A scale that computes to 0 (an enlargement beyond 16384 times) cannot
    // be divided by: nothing is drawn.
    if (scaleX <= 0 || scaleY <= 0 || scaleX > 0x7FFFFFFF || scaleY > 0x7FFFFFFF)
        return false;
    // Source pixels per destination pixel: 200 pixels drawn onto 100 give 0x8000. Above 16384 the
    // axis shrinks, at 16384 or below it keeps its size or grows.
    p->nScaleX = (LONG)scaleX;
    p->nScaleY = (LONG)scaleY;
    p->rcDst = D;
    RECT dc = D;
    intersect(dc, dB);
    if (W(dc) < 16384 || H(dc) < 16384)
        return false;
    p->rcDstClip = dc;
    p->rcSrcClip = sc;
    LONGLONG l = (LONGLONG)0 * 16384 / scaleX + D.left, t = D.top;
    // The scale was rounded down, so this end does not fall short of the right or bottom of D; the
    // clamps below then bring it back to the clipped rectangle.
    LONGLONG r = (LONGLONG)W(sc) * 16384 / scaleX + D.left, b = (LONGLONG)H(sc) * 16384 / scaleY + D.top;
    if (l < dc.left) l = dc.left;
    if (t < dc.top) t = dc.top;
    if (r > dc.right) r = dc.right;
    if (b > dc.bottom) b = dc.bottom;
    RECT m;
    // Cutting off part of the destination moves the source start by the same share. With D.left
    // two pixels outside the bitmap (-0x8000) and scale 0x8000, l is 0 and the source begins
    // 0x10000, four pixels, into sc.
    m.left = (LONG)((((l - D.left) * scaleX) >> 14) + sc.left);
    m.right = (LONG)((((r - D.left) * scaleX) >> 14) + sc.left);
    m.top = (LONG)((((t - D.top) * scaleY) >> 14) + sc.top);
    m.bottom = (LONG)((((b - D.top) * scaleY) >> 14) + sc.top);
    intersect(m, sc);
    p->rcSrcMapped = m;
    p->pDstBits = (BYTE*)dBits;
    p->lDstPitch = dPitch;
    p->pSrcBits = (const BYTE*)sBits;
    p->lSrcPitch = sPitch;
    // Spreads the pixel starts so that the first destination pixel meets the first mapped one and
    // the last meets the last. Two pixels onto four give 16384 x 16384 / 49152 = 5461, hence
    // positions 0, 5461, 10922 and 16383. Below two pixels there is no distance to spread, and the
    // step is 0.
    p->nStepXEdge = W(dc) >= 32768 ? (LONG)(((LONGLONG)W(m) - 16384) * 16384 / (W(dc) - 16384)) : 0;
    p->nStepYEdge = H(dc) >= 32768 ? (LONG)(((LONGLONG)H(m) - 16384) * 16384 / (H(dc) - 16384)) : 0;
    return true;
}

// Picks the kernel from the scales, the pixel size and the area flag. It returns 0 in every case,
// so the result does not tell whether anything was drawn.
HRESULT scaleSub(bool cubic, void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect, const void* sBits,
                 const SIZE* sSize, LONG sPitch, const RECT* sRect, int bpp, int area)
{
    // Only 4-byte and 16-byte pixels are understood; other sizes would make
    // the kernels address past the caller's rows.
    if (bpp != 4 && bpp != 16)
        return 0;
    tYQSUBPIXELPARAMS p;
    if (!prepare(&p, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect))
        return 0;
    Job j = {&p, *sSize};
    const bool redX = p.nScaleX > 16384, redY = p.nScaleY > 16384;
    const bool fl = bpp == 16;
    // Must come before the kernels are chosen, as both the bicubic and the mixed area kernels read
    // the tables.
    if (cubic)
        BuildCubicWeightTables();
    // Averaging is used just for axes that shrink. Without the flag, reductions fall through to
    // plain interpolation, which looks at a fixed number of source pixels however strong the
    // reduction.
    if (area && redX && redY) {
        fl ? kernelArea<true>(j, kArea, kArea) : kernelArea<false>(j, kArea, kArea);
    } else if (area && redY) {
        AxisMode other = cubic ? kCubic : kLinear;
        fl ? kernelArea<true>(j, other, kArea) : kernelArea<false>(j, other, kArea);
    } else if (area && redX) {
        AxisMode other = cubic ? kCubic : kLinear;
        fl ? kernelArea<true>(j, kArea, other) : kernelArea<false>(j, kArea, other);
    } else if (cubic) {
        fl ? kernelBicubic<true>(j) : kernelBicubic<false>(j);
    } else {
        fl ? kernelBilinear<true>(j) : kernelBilinear<false>(j);
    }
    return 0;
}

// Takes rectangles in whole pixels and turns them into 14-bit positions; a null one stays null and
// means the whole bitmap. Like scaleSub, it returns 0 whether or not it drew.
HRESULT scaleWhole(bool cubic, void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect, const void* sBits,
                   const SIZE* sSize, LONG sPitch, const RECT* sRect, int bpp, int area)
{
    RECT d, s;
    if (dRect) d = {dRect->left << 14, dRect->top << 14, dRect->right << 14, dRect->bottom << 14};
    if (sRect) s = {sRect->left << 14, sRect->top << 14, sRect->right << 14, sRect->bottom << 14};
    tYQSUBPIXELPARAMS p;
    if (!prepare(&p, dBits, dSize, dPitch, dRect ? &d : nullptr, sBits, sSize, sPitch, sRect ? &s : nullptr))
        return 0;
    // Unscaled drawing is a plain row copy, without edge blending. The scales are rounded down, so
    // a tiny reduction passes as unscaled as well: 20001 pixels onto 20000 give 16384.
    if (p.nScaleX == 16384 && p.nScaleY == 16384) {
        const LONG rows = ceilPx(H(p.rcDstClip)), cols = ceilPx(W(p.rcDstClip));
        // rcDstClip and rcSrcMapped are already clipped, so the copy starts at the first visible
        // pixel and its matching source pixel.
        BYTE* dr = p.pDstBits + (LONG_PTR)floorPx(p.rcDstClip.top) * dPitch + (LONG_PTR)floorPx(p.rcDstClip.left) * bpp;
        const BYTE* sr = p.pSrcBits + (LONG_PTR)floorPx(p.rcSrcMapped.top) * sPitch +
                         (LONG_PTR)floorPx(p.rcSrcMapped.left) * bpp;
        for (LONG y = 0; y < rows; ++y, dr += dPitch, sr += sPitch)
            memcpy(dr, sr, (size_t)cols * bpp);
        return 0;
    }
    // scaleSub runs prepare again on the same shifted rectangles; the record built here served
    // only for the test and the copy.
    return scaleSub(cubic, dBits, dSize, dPitch, dRect ? &d : nullptr, sBits, sSize, sPitch, sRect ? &s : nullptr, bpp,
                    area);
}

}  // namespace

// Gives out the geometry the scaling calls work with, without drawing. Returns 1 on success and 0
// for a null record or refused geometry.
YQEXPORT int YQAPI YqPrepareSubpixelParam(tYQSUBPIXELPARAMS* p, void* dBits, const SIZE* dSize, LONG dPitch,
                                          const RECT* dRect, const void* sBits, const SIZE* sSize, LONG sPitch,
                                          const RECT* sRect)
{
    if (!p)
        return 0;
    return prepare(p, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect) ? 1 : 0;
}

// Rectangles are in 14-bit positions, so edges may fall inside a pixel and are blended with what
// is there. bpp counts bytes: 4 for 8-bit channels, 16 for floats.
YQEXPORT HRESULT YQAPI YqDibScale_BilinearSubPixel(void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect,
                                                   const void* sBits, const SIZE* sSize, LONG sPitch,
                                                   const RECT* sRect, int bpp, int area)
{
    return scaleSub(false, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect, bpp, area);
}

YQEXPORT HRESULT YQAPI YqDibScale_BiCubicSubPixel(void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect,
                                                  const void* sBits, const SIZE* sSize, LONG sPitch, const RECT* sRect,
                                                  int bpp, int area)
{
    return scaleSub(true, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect, bpp, area);
}

// The whole-pixel counterpart: the same arguments, but rectangle corners count pixels.
YQEXPORT HRESULT YQAPI YqDibScale_Bilinear(void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect,
                                           const void* sBits, const SIZE* sSize, LONG sPitch, const RECT* sRect,
                                           int bpp, int area)
{
    return scaleWhole(false, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect, bpp, area);
}

YQEXPORT HRESULT YQAPI YqDibScale_BiCubic(void* dBits, const SIZE* dSize, LONG dPitch, const RECT* dRect,
                                          const void* sBits, const SIZE* sSize, LONG sPitch, const RECT* sRect,
                                          int bpp, int area)
{
    return scaleWhole(true, dBits, dSize, dPitch, dRect, sBits, sSize, sPitch, sRect, bpp, area);
}
