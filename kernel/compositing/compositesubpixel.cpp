// compositesubpixel.cpp - the sub-pixel composite kernels: the source is
// sampled bilinearly at 14-bit positions, edge pixels take the opacity scaled
// by how much of them the destination rectangle covers.
#include "compositekernels.h"

namespace talunk::compositing {
namespace {

// The shift rounds toward minus infinity, so -1 falls in pixel -1 and 16383 in pixel 0.
inline LONG floorPx(LONG v) { return v >> 14; }
// Taking 1 off first keeps an exact multiple where it is: 16384 gives 1, while 16385 gives 2.
inline LONG ceilPx(LONG v) { return (((v - 1) | 0x3FFF) + 1) >> 14; }
// The product needs 64 bits, since two 14-bit fixed-point values can overflow a LONG. A step of
// 24576 at coverage 8192 gives 12288.
inline LONG scaleBy(LONG v, LONG cov) { return (LONG)(((LONGLONG)v * cov) / 16384); }

// 8-bit pixels: opacity as the 14-bit factor k.
struct Bytes {
    typedef int K;
    static const int kSize = 4;
    static K factor(const tYQCOMPOSITEPARAMS* p) { return opacityFactor(p->fOpacity); }
    // Half coverage turns the full factor 16384 into 8192. A corner pixel is scaled twice, once
    // for its row and once for its column.
    static K scaled(K k, LONG cov) { return (K)(((LONGLONG)k * cov) / 16384); }
    static bool isFull(K k) { return k == 16384; }
    typedef BYTE Px[4];
    // Each weight is truncated, so for fractions of 0..16383 the four add up to at most 16384 and
    // the result fits a byte without a clamp. With both fractions 0, w00 is 16384 and p00 comes
    // back unchanged.
    static void sample(Px out, const BYTE* p00, const BYTE* p01, const BYTE* p10, const BYTE* p11, LONG fx, LONG fy)
    {
        const LONGLONG w00 = ((LONGLONG)(16384 - fy) * (16384 - fx)) / 16384;
        const LONGLONG w01 = ((LONGLONG)(16384 - fy) * fx) / 16384;
        const LONGLONG w10 = ((LONGLONG)(16384 - fx) * fy) / 16384;
        const LONGLONG w11 = ((LONGLONG)fy * fx) / 16384;
        for (int c = 0; c < 4; ++c)
            out[c] = (BYTE)((p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11) / 16384);
    }
    static void sampleRow(Px out, const BYTE* p0, const BYTE* p1, LONG fx)
    {
        // These two weights add up to exactly 16384, so equal neighbours keep their value.
        for (int c = 0; c < 4; ++c)
            out[c] = (BYTE)(((LONGLONG)p0[c] * (16384 - fx) + (LONGLONG)p1[c] * fx) / 16384);
    }
    template <int MODE>
    static void full(BYTE* d, const Px s) { full8<MODE>(d, s); }
    template <int MODE>
    static void partial(BYTE* d, const Px s, K k) { partial8<MODE>(d, s, k); }
};

// Float pixels: opacity as a float, scaled by the coverage fraction.
struct Floats {
    typedef float K;
    static const int kSize = 16;
    static K factor(const tYQCOMPOSITEPARAMS* p) { return p->fOpacity; }
    static K scaled(K k, LONG cov) { return k * ((float)cov / 16384.0f); }
    static bool isFull(K k) { return k == 1.0f; }
    typedef float Px[4];
    static void sample(Px out, const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d, LONG fx, LONG fy)
    {
        const float u = fx / 16384.0f, v = fy / 16384.0f;
        const float *p00 = (const float*)a, *p01 = (const float*)b, *p10 = (const float*)c, *p11 = (const float*)d;
        for (int i = 0; i < 4; ++i)
            out[i] = p00[i] * (1 - u) * (1 - v) + p01[i] * u * (1 - v) + p10[i] * (1 - u) * v + p11[i] * u * v;
    }
    static void sampleRow(Px out, const BYTE* a, const BYTE* b, LONG fx)
    {
        const float u = fx / 16384.0f;
        const float *p0 = (const float*)a, *p1 = (const float*)b;
        for (int i = 0; i < 4; ++i)
            out[i] = p0[i] * (1 - u) + p1[i] * u;
    }
    template <int MODE>
    static void full(BYTE* d, const Px s)
    {
        float px[4];
        memcpy(px, d, 16);
        fullF<MODE>(px, s);
        memcpy(d, px, 16);
    }
    template <int MODE>
    static void partial(BYTE* d, const Px s, K k)
    {
        float px[4];
        memcpy(px, d, 16);
        partialF<MODE>(px, s, k);
        memcpy(d, px, 16);
    }
};

// Works through the destination in three parts, first row, middle rows and last row, so that a
// touched pixel is composited once. The source position starts at the mapped rectangle's corner
// and is stepped along with the destination.
template <class P, int MODE>
void compositeSubpixel(const tYQSUBPIXELPARAMS* r, const tYQCOMPOSITEPARAMS* params)
{
    typedef typename P::K K;
    const int bpp = P::kSize;
    const LONG L = r->rcDstClip.left, T = r->rcDstClip.top, R = r->rcDstClip.right, B = r->rcDstClip.bottom;
    // Half-open pixel ranges that take in partly covered pixels. Edges at 8192 and 40960 give x0 =
    // 0 and x1 = 3, with leftCov and rightCov both 8192.
    const LONG x0 = floorPx(L), x1 = ceilPx(R), y0 = floorPx(T), y1 = ceilPx(B);
    const LONG sx1 = ceilPx(r->rcSrcMapped.right), sy1 = ceilPx(r->rcSrcMapped.bottom);
    // Past this test sx1 and sy1 are at least 1, which the clamps to sx1 - 1 and sy1 - 1 rely on.
    if (x0 >= x1 || y0 >= y1 || sx1 <= 0 || sy1 <= 0)
        return;
    const LONG xs = r->nStepXEdge, ys = r->nStepYEdge;
    const bool oneCol = x1 - x0 < 2, oneRow = y1 - y0 < 2;
    // When both edges lie in one pixel, its coverage is the distance between them: 4096 to 12288
    // covers 8192.
    const LONG leftCov = oneCol ? R - L : (x0 + 1) * 16384 - L;
    const LONG rightCov = R - (x1 - 1) * 16384;
    const LONG topCov = oneRow ? B - T : (y0 + 1) * 16384 - T;
    const LONG bottomCov = B - (y1 - 1) * 16384;
    const K k = P::factor(params);
    // The source moves on from the first column only by the covered share of a step, which keeps
    // the later columns in line with the rectangle's true left edge.
    const LONG firstStep = scaleBy(xs, leftCov);
    const BYTE* src = r->pSrcBits;
    const LONG_PTR sp = r->lSrcPitch;

    auto dstPixel = [&](LONG x, LONG y) { return r->pDstBits + (LONG_PTR)y * r->lDstPitch + (LONG_PTR)x * bpp; };
    // Source column of a position and its neighbour offset: the neighbour
    // stays inside the mapped source area, whose last column has none.
    auto column = [&](LONG srcX, LONG& sx, LONG& fx, bool wantNeighbour) {
        sx = srcX / 16384;
        // The fraction is taken before sx is clamped: 24576 gives column 1 and fraction 8192.
        fx = srcX - sx * 16384;
        if (sx > sx1 - 1)
            sx = sx1 - 1;
        if (sx < 0)
            sx = 0;
        // With offset 0 both samples read the same pixel, so a fraction kept from a clamped
        // position brings in no other column.
        return (wantNeighbour && sx + 1 < sx1) ? 1 : 0;
    };
    // The source column, neighbour and opacity of destination column x: the
    // first column scales the row's opacity by its coverage, the last takes
    // the last source column (no neighbour) and its own coverage.
    auto pick = [&](LONG x, LONG srcX, K rowOp, LONG& sx, LONG& fx, K& c) {
        // This test must come before the one for the last column, because a single column is both.
        // Its leftCov then already accounts for both edges, and it is sampled at its own position.
        if (x == x0) {
            c = P::scaled(rowOp, leftCov);
            return column(srcX, sx, fx, !oneCol);
        }
        if (x == x1 - 1) {
            // Called for the fraction only; the column it finds is replaced on the next line.
            column(srcX, sx, fx, false);
            sx = sx1 - 1;
            c = P::scaled(rowOp, rightCov);
            return 0;
        }
        c = rowOp;
        return column(srcX, sx, fx, true);
    };
    typename P::Px px;
    // One bilinear row (the first and the middle rows).
    auto bilinearRow = [&](LONG y, LONG srcY, K rowOp, bool firstRow) {
        LONG sy = srcY / 16384, fy = srcY - sy * 16384;
        if (sy > sy1 - 1)
            sy = sy1 - 1;
        if (sy < 0)
            sy = 0;
        const BYTE* row0 = src + (LONG_PTR)sy * sp;
        // The last source row serves as its own neighbour, so nothing below the mapped area is
        // read.
        const BYTE* row1 = sy == sy1 - 1 ? row0 : row0 + sp;
        LONG srcX = r->rcSrcMapped.left;
        for (LONG x = x0; x < x1; ++x) {
            LONG sx, fx;
            K c;
            const int n = pick(x, srcX, rowOp, sx, fx, c);
            const bool edgeCol = x == x0 || x == x1 - 1;
            const LONG_PTR o0 = (LONG_PTR)sx * bpp, o1 = (LONG_PTR)(sx + n) * bpp;
            P::sample(px, row0 + o0, row0 + o1, row1 + o0, row1 + o1, fx, fy);
            BYTE* d = dstPixel(x, y);
            // Edge pixels use the partial formula even at whole coverage. Elsewhere in the middle
            // rows c equals k, so testing k once decides for them all.
            if (!firstRow && !edgeCol && P::isFull(k))
                P::template full<MODE>(d, px);
            else
                P::template partial<MODE>(d, px, c);
            srcX += x == x0 ? firstStep : xs;
        }
    };

    LONG srcY = r->rcSrcMapped.top;
    bilinearRow(y0, srcY, P::scaled(k, topCov), true);
    srcY += scaleBy(ys, topCov);
    // Empty when the rectangle touches fewer than three rows.
    for (LONG y = y0 + 1; y <= y1 - 2; ++y, srcY += ys)
        bilinearRow(y, srcY, k, false);
    // The single row was composited above with both edges in topCov; going on would composite it a
    // second time.
    if (oneRow)
        return;
    // The last row samples the last source row only.
    const BYTE* row = src + (LONG_PTR)(sy1 - 1) * sp;
    const K rowOp = P::scaled(k, bottomCov);
    LONG srcX = r->rcSrcMapped.left;
    for (LONG x = x0; x < x1; ++x) {
        LONG sx, fx;
        K c;
        const int n = pick(x, srcX, rowOp, sx, fx, c);
        P::sampleRow(px, row + (LONG_PTR)sx * bpp, row + (LONG_PTR)(sx + n) * bpp, fx);
        P::template partial<MODE>(dstPixel(x, y1 - 1), px, c);
        srcX += x == x0 ? firstStep : xs;
    }
}

template <class P, int... M>
struct SubpixelTable {
    // The kernel's place in the table is its mode number, so the list of modes must start at 0 and
    // run upward without gaps.
    static constexpr PFNCOMPOSITESP kernels[sizeof...(M)] = {&compositeSubpixel<P, M>...};
};

typedef SubpixelTable<Bytes, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11> SubpixelBytes;
typedef SubpixelTable<Floats, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11> SubpixelFloats;

}  // namespace

PFNCOMPOSITESP compositeSubpixelKernel(int mode, int bpp)
{
    // Keeps the index inside the tables, which hold twelve kernels each; YQCOMPOSITE_MODECOUNT
    // must not exceed that.
    if (mode < 0 || mode >= YQCOMPOSITE_MODECOUNT)
        return nullptr;
    // The size is in bytes per pixel, not bits; sizes other than 4 and 16 give null.
    if (bpp == 4)
        return SubpixelBytes::kernels[mode];
    if (bpp == 16)
        return SubpixelFloats::kernels[mode];
    return nullptr;
}

}  // namespace talunk::compositing
