// convolution.cpp - neighbourhood and resampling operations on raw 4-byte
// and float pixels: the fixed 3 x 3 blur and the 3 x 3 convolution,
// pixelate, the bicubic copy, the exact-area down-sampling, desaturation
// and the shifted, weighted accumulation.
#include <math.h>
#include <string.h>
#include <memory>
#include <mutex>
#include <new>
#include "talunk/rawops.h"
#include "../runtime/cpulevel.h"
#include "bilinearfloat.h"
#include "rawkernels.h"
#include "rawwalk.h"

using namespace talunk::image;

namespace {

// Arguments in order: output row, the rows above, at and below it, the width in pixels, and the
// kernel. The byte form divides by the last argument; the float form gets a kernel already divided
// and a flag for the fixed blur.
typedef void (*PFNCONV3ROW8)(BYTE*, const BYTE*, const BYTE*, const BYTE*, LONG, const int*, int);
typedef void (*PFNCONV3ROWF)(float*, const float*, const float*, const float*, LONG, const float*, bool);

// The table is indexed by processor level, lowest first, so the position of an entry is its
// meaning: only the last of the six levels gets the SSE2 row.
PFNCONV3ROWF conv3RowFloat()
{
    static const PFNCONV3ROWF table[] = {conv3RowFloatPlain, conv3RowFloatPlain, conv3RowFloatPlain,
                                         conv3RowFloatPlain, conv3RowFloatPlain, conv3RowFloatSse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

PFNCONV3ROW8 conv3Row8()
{
    static const PFNCONV3ROW8 table[] = {conv3Row8Plain, conv3Row8Plain, conv3Row8Plain, conv3Row8Plain,
                                         conv3Row8Plain, conv3Row8Sse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

// The weights add up to 16, which is why the blur passes 16 as its divisor and the float form
// scales by 0.0625.
const int kBlurKernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};

// The 3 x 3 walk: rows beyond the region's first and last stand in by the
// row itself, columns likewise.  blur: the float form of the fixed blur
// (the sum times 0.0625, unclamped); else the kernel divided in float.
HRESULT neighbourhood3(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb, LONG ss,
                       const RECT* sr, int size, const int* k, int divisor, bool blur)
{
    const int px = rawPixelBytes(size);
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, px);
    // An empty region is a success with nothing written, so hr is returned as it stands. The loops
    // below can rely on at least one row and one column.
    if (FAILED(hr) || p.empty())
        return hr;
    const LONG w = p.w, h = p.h;
    PFNCONV3ROW8 row8 = conv3Row8();
    PFNCONV3ROWF rowF = conv3RowFloat();
    float kf[9];
    // Divided once here rather than per pixel. The divisor must not be zero, which
    // YqDib3x3Convolution checks before calling.
    for (int i = 0; i < 9; ++i)
        kf[i] = (float)k[i] / (float)divisor;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* mid = p.s + (LONG_PTR)y * ss;
        // At the top and bottom the middle row takes the place of the missing one, so nothing
        // outside the region is read. In a region one row high all three pointers are equal.
        const BYTE* up = y > 0 ? mid - ss : mid;
        const BYTE* dn = y < h - 1 ? mid + ss : mid;
        BYTE* out = p.d + (LONG_PTR)y * ds;
        // Byte pixels use the integer kernel and divisor as given, and the blur flag has no part
        // in them; only float rows take kf.
        if (px == 4) {
            row8(out, up, mid, dn, w, k, divisor);
            continue;
        }
        rowF((float*)out, (const float*)up, (const float*)mid, (const float*)dn, w, kf, blur);
    }
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibBlur(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                                 LONG ss, const RECT* sr, int size)
{
    // The kernel and divisor describe the blur for byte pixels; the final true tells the float row
    // to use its fixed form.
    return neighbourhood3(d, db, ds, dr, s, sb, ss, sr, size, kBlurKernel, 16, true);
}

YQEXPORT HRESULT YQAPI YqDib3x3Convolution(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                           const RECT* sb, LONG ss, const RECT* sr, int size, const int* kernel,
                                           int divisor)
{
    // Both checks come before the regions are examined, so a missing kernel or a zero divisor is
    // reported even when the region is empty. The kernel must hold nine values.
    if (!kernel)
        return E_POINTER;
    if (divisor == 0)
        return E_INVALIDARG;
    return neighbourhood3(d, db, ds, dr, s, sb, ss, sr, size, kernel, divisor, false);
}

namespace {

// Both regions prepared on their own (the sizes may differ).
struct TwoRegions {
    RawOne d, s;
};

// The destination is prepared first and the source only if that succeeded, so the first failure is
// the one returned. The cast drops const because both sides share one type; the callers here only
// read through t.s.
HRESULT prepareBoth(TwoRegions& t, BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                    LONG ss, const RECT* sr, int px)
{
    HRESULT hr = prepareRawOne(t.d, d, db, ds, dr, px);
    if (SUCCEEDED(hr))
        hr = prepareRawOne(t.s, (BYTE*)s, sb, ss, sr, px);
    return hr;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqPixelate(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                                  LONG ss, const RECT* sr, int size)
{
    const int px = rawPixelBytes(size);
    TwoRegions t;
    HRESULT hr = prepareBoth(t, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr) || t.d.empty() || t.s.empty())
        return hr;
    const LONG w = t.d.w, h = t.d.h, sw = t.s.w, sh = t.s.h;
    // Only reduction is allowed. This keeps both ratios at one or more, so each box below holds at
    // least one pixel and inv stays finite.
    if (sw < w || sh < h)
        return E_INVALIDARG;
    // Ratios in 14-bit fixed point, with the box size being their whole part. For 10 columns
    // reduced to 4 the ratio is 2.5, boxes are 2 wide and start at 0, 2, 5 and 7; columns 4 and 9
    // enter no box.
    const LONGLONG fx = (LONGLONG)sw * 0x4000 / w, fy = (LONGLONG)sh * 0x4000 / h;
    const LONGLONG cols = fx >> 14, rows = fy >> 14;
    const double inv = 1.0 / (double)(rows * cols);
    for (LONG y = 0; y < h; ++y) {
        const LONG r0 = (LONG)((y * fy) >> 14);
        for (LONG x = 0; x < w; ++x) {
            const LONG c0 = (LONG)((x * fx) >> 14);
            if (px == 4) {
                ULONGLONG sum[4] = {0, 0, 0, 0};
                for (LONGLONG j = 0; j < rows; ++j) {
                    // The start is a rounded-down multiple of the full ratio, so the last box
                    // still ends inside the source.
                    const BYTE* q = t.s.row(r0 + (LONG)j) + 4 * (size_t)c0;
                    for (LONGLONG i = 0; i < cols; ++i, q += 4)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += q[c];
                }
                BYTE* o = t.d.row(y) + 4 * (size_t)x;
                for (int c = 0; c < 4; ++c)
                    o[c] = (BYTE)(sum[c] * inv);
            } else {
                // Sums are kept in double so that large boxes of float pixels lose little
                // precision; the byte branch adds up exactly in integers.
                double sum[4] = {0, 0, 0, 0};
                for (LONGLONG j = 0; j < rows; ++j) {
                    const float* q = (const float*)t.s.row(r0 + (LONG)j) + 4 * (size_t)c0;
                    for (LONGLONG i = 0; i < cols; ++i, q += 4)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += q[c];
                }
                float* o = (float*)t.d.row(y) + 4 * (size_t)x;
                for (int c = 0; c < 4; ++c)
                    o[c] = (float)(sum[c] * inv);
            }
        }
    }
    return S_OK;
}

namespace {

// Keys' cubic kernel (a = -0.5) tabulated for the 16384 fractions: the
// weights W(1 + t), W(t), W(1 - t), W(2 - t), in float and in 14-bit fixed
// point.  Built once, the first time it is needed.
struct CubicTable {
    // Both tables together take 16384 * 4 * 8 bytes, half a megabyte, so the object is kept on the
    // heap and not on the stack.
    float f[16384][4];
    int q[16384][4];
};

// Gives 1 at 0 and 0 at distances 1 and 2, so a sample falling exactly on a source pixel returns
// that pixel.
double keys(double s)
{
    s = fabs(s);
    if (s <= 1)
        return 1.5 * s * s * s - 2.5 * s * s + 1;
    if (s < 2)
        return -0.5 * s * s * s + 2.5 * s * s - 4 * s + 2;
    return 0;
}

// The table is shared by all threads and lives until the process ends. The once flag also covers a
// failed allocation: the attempt is not repeated, and later calls return null again.
const CubicTable* cubicTable()
{
    static CubicTable* table = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        CubicTable* t = new (std::nothrow) CubicTable;
        if (!t)
            return;
        for (int i = 0; i < 16384; ++i) {
            const double x = i / 16384.0;
            const double w[4] = {keys(1 + x), keys(x), keys(1 - x), keys(2 - x)};
            for (int k = 0; k < 4; ++k) {
                t->f[i][k] = (float)w[k];
                // Cutting toward zero can leave the four fixed-point weights a few units away from
                // 16384 in total. At a fraction of one half they are exact: -1024, 9216, 9216 and
                // -1024.
                t->q[i][k] = (int)(w[k] * 16384);
            }
        }
        table = t;
    });
    return table;
}

// Repeats the edge pixel for positions outside 0 to n - 1. It needs n of at least 1, which the
// empty tests of the caller guarantee.
inline LONG clampIndex(LONGLONG v, LONG n) { return v < 0 ? 0 : v >= n ? n - 1 : (LONG)v; }

}  // namespace

YQEXPORT HRESULT YQAPI YqDibCopyBiCubic(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                        const RECT* sb, LONG ss, const RECT* sr, int size)
{
    const int px = rawPixelBytes(size);
    TwoRegions t;
    HRESULT hr = prepareBoth(t, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr) || t.d.empty() || t.s.empty())
        return hr;
    // Asked for only after the regions are known to be usable, so a failed or empty call does not
    // build the table.
    const CubicTable* tab = cubicTable();
    if (!tab)
        return E_OUTOFMEMORY;
    const LONG w = t.d.w, h = t.d.h, sw = t.s.w, sh = t.s.h;
    const LONGLONG sx = ((LONGLONG)sw << 14) / w, sy = ((LONGLONG)sh << 14) / h;
    for (LONG y = 0; y < h; ++y) {
        const LONGLONG py = 0x2000 + y * sy;
        const LONGLONG ny = py >> 14;
        const int ty = (int)(py & 0x3FFF);
        const BYTE* rows[4];
        // Four neighbouring rows, repeated at the borders: with ny 0 the indices -2, -1, 0 and 1
        // become 0, 0, 0 and 1. They depend on y alone and so are found once per output row.
        for (int k = 0; k < 4; ++k)
            rows[k] = t.s.row(clampIndex(ny - 2 + k, sh));
        for (LONG x = 0; x < w; ++x) {
            const LONGLONG pxx = 0x2000 + x * sx;
            const LONGLONG nx = pxx >> 14;
            const int tx = (int)(pxx & 0x3FFF);
            LONG cols[4];
            for (int k = 0; k < 4; ++k)
                cols[k] = clampIndex(nx - 2 + k, sw);
            if (px == 4) {
                BYTE* o = t.d.row(y) + 4 * (size_t)x;
                for (int c = 0; c < 4; ++c) {
                    LONGLONG col[4];
                    // Two passes: each of the four columns is first filtered vertically, then the
                    // four results are filtered horizontally.
                    for (int i = 0; i < 4; ++i) {
                        LONGLONG v = 0;
                        for (int k = 0; k < 4; ++k)
                            v += (LONGLONG)tab->q[ty][k] * rows[k][4 * cols[i] + c];
                        // Rounded back to pixel scale but not limited. The outer weights are
                        // negative, so an intermediate value may leave 0 to 255 and must keep its
                        // sign for the second pass.
                        col[i] = (v + 0x2000) / 0x4000;
                    }
                    LONGLONG v = 0;
                    for (int i = 0; i < 4; ++i)
                        v += (LONGLONG)tab->q[tx][i] * col[i];
                    // The only place where bytes are limited; next to a sharp edge the cubic can
                    // overshoot in either direction.
                    o[c] = (BYTE)clampByte((v + 0x2000) / 0x4000);
                }
            } else {
                float* o = (float*)t.d.row(y) + 4 * (size_t)x;
                for (int c = 0; c < 4; ++c) {
                    float col[4];
                    for (int i = 0; i < 4; ++i) {
                        float v = 0;
                        for (int k = 0; k < 4; ++k)
                            v += tab->f[ty][k] * ((const float*)rows[k])[4 * cols[i] + c];
                        col[i] = v;
                    }
                    float v = 0;
                    for (int i = 0; i < 4; ++i)
                        v += tab->f[tx][i] * col[i];
                    o[c] = clampUnit(v);
                }
            }
        }
    }
    return S_OK;
}

// Averages the exact source area under each output pixel. Unlike YqPixelate, source pixels cut by
// the border of the area count with the part that lies inside it.
YQEXPORT HRESULT YQAPI YqDownSample(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                                    LONG ss, const RECT* sr, int size)
{
    const int px = rawPixelBytes(size);
    TwoRegions t;
    HRESULT hr = prepareBoth(t, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr) || t.d.empty() || t.s.empty())
        return hr;
    const LONG w = t.d.w, h = t.d.h, sw = t.s.w, sh = t.s.h;
    if (sw < w || sh < h)
        return E_INVALIDARG;
    // Size of one area in 14-bit units. Five columns reduced to two give 40960, or 2.5 columns:
    // the first output pixel takes columns 0 and 1 whole and half of column 2.
    const LONGLONG fx = (LONGLONG)sw * 0x4000 / w, fy = (LONGLONG)sh * 0x4000 / h;
    const double area = (double)fx * (double)fy;
    for (LONG y = 0; y < h; ++y) {
        const LONGLONG y0 = y * fy, y1 = y0 + fy;
        for (LONG x = 0; x < w; ++x) {
            const LONGLONG x0 = x * fx, x1 = x0 + fx;
            ULONGLONG isum[4] = {0, 0, 0, 0};
            double fsum[4] = {0, 0, 0, 0};
            // The end is rounded up so that a partly covered last row is included; the second test
            // keeps the walk inside the source.
            for (LONGLONG r = y0 >> 14; r < ((y1 + 0x3FFF) >> 14) && r < sh; ++r) {
                // Overlap of the area with row r. In the example above, index 2 starts at 32768
                // and the area ends at 40960, which leaves 8192, half a pixel.
                const LONGLONG top = r << 14, cy = (y1 < top + 0x4000 ? y1 : top + 0x4000) - (y0 > top ? y0 : top);
                if (cy <= 0)
                    continue;
                const BYTE* row = t.s.row((LONG)r);
                for (LONGLONG c = x0 >> 14; c < ((x1 + 0x3FFF) >> 14) && c < sw; ++c) {
                    const LONGLONG left = c << 14;
                    const LONGLONG cx = (x1 < left + 0x4000 ? x1 : left + 0x4000) - (x0 > left ? x0 : left);
                    if (cx <= 0)
                        continue;
                    // The covered area, at most 2 to the power 28 for one source pixel, so the
                    // sums need 64 bits.
                    const ULONGLONG wgt = (ULONGLONG)(cx * cy);
                    if (px == 4) {
                        const BYTE* q = row + 4 * (size_t)c;
                        for (int k = 0; k < 4; ++k)
                            isum[k] += wgt * q[k];
                    } else {
                        const float* q = (const float*)row + 4 * (size_t)c;
                        for (int k = 0; k < 4; ++k)
                            fsum[k] += (double)wgt * q[k];
                    }
                }
            }
            if (px == 4) {
                BYTE* o = t.d.row(y) + 4 * (size_t)x;
                // The weights add up to exactly fx * fy, so dividing by it gives a uniform area
                // its own value back. Other averages are rounded down.
                for (int k = 0; k < 4; ++k)
                    o[k] = (BYTE)clampByte((LONGLONG)(isum[k] / (ULONGLONG)(fx * fy)));
            } else {
                float* o = (float*)t.d.row(y) + 4 * (size_t)x;
                for (int k = 0; k < 4; ++k)
                    o[k] = (float)(fsum[k] / area);
            }
        }
    }
    return S_OK;
}

// Turns the picture grey in place, by HSL with no saturation or by the plain average. In both
// forms no colour channel ends up above alpha, as premultiplied pixels require.
YQEXPORT HRESULT YQAPI YqDibDesaturate(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                       BOOL hsl)
{
    const int px = rawPixelBytes(size);
    return walkOne(bits, bounds, stride, rect, px, [&](BYTE* p, LONG w) {
        for (LONG i = 0; i < w; ++i, p += px) {
            if (px == 4) {
                YQRGBA* q = (YQRGBA*)p;
                if (hsl) {
                    YQHSL c;
                    YQRGBA_To_YQHSL(&c, q);
                    c.s = 0;
                    // Taken before the conversion back writes to the same pixel and restored
                    // afterwards, so the alpha is unchanged.
                    const BYTE a = q->a;
                    YQHSL_To_YQRGBA(q, &c);
                    q->a = a;
                    if (q->b > a) q->b = a;
                    if (q->g > a) q->g = a;
                    if (q->r > a) q->r = a;
                } else {
                    int g = (q->b + q->g + q->r) / 3;
                    // For 30, 60 and 120 the average is 70; with an alpha of 50 it is lowered to
                    // 50.
                    if (g > q->a)
                        g = q->a;
                    q->b = q->g = q->r = (BYTE)g;
                }
            } else {
                YQRGBAFLOAT* q = (YQRGBAFLOAT*)p;
                if (hsl) {
                    YQHSL c;
                    YQRGBAFLOAT_To_YQHSL(&c, q);
                    c.s = 0;
                    const float a = q->a;
                    YQHSL_To_YQRGBAFLOAT(q, &c);
                    q->a = a;
                    if (q->b > a) q->b = a;
                    if (q->g > a) q->g = a;
                    if (q->r > a) q->r = a;
                } else {
                    float g = (q->b + q->g + q->r) * 0.33333334f;
                    if (g > q->a)
                        g = q->a;
                    q->b = q->g = q->r = g;
                }
            }
        }
    });
}

YQEXPORT HRESULT YQAPI YqDibAccumulate(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                       const RECT* sb, LONG ss, const RECT* sr, int kind, double weight, double ox,
                                       double oy, int size)
{
    if (!d || !db || !s || !sb)
        return E_POINTER;
    // Written as a negation so that a NaN also becomes 0; a plain test for less than zero would
    // let it through.
    if (!(weight > 0.0))
        weight = 0.0;
    if (weight > 1.0)
        weight = 1.0;
    if (kind != 2 && kind != 3)
        return E_NOTIMPL;
    const int px = rawPixelBytes(size);
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr))
        return hr;
    if (kind == 2)
        return E_NOTIMPL;
    if (p.empty())
        return S_OK;
    // Offsets in 14-bit units; a shift beyond the 32-bit range of the
    // positions samples nothing at all.
    const double qx = ox * 16384.0, qy = oy * 16384.0;
    // The negated tests catch NaN as well and keep the conversions to LONG in range. Regions of
    // 131072 pixels or more on a side are refused too, because 131072 * 16384 no longer fits a
    // signed 32-bit position. The call then succeeds without changing anything.
    if (!(fabs(qx) < 1e9) || !(fabs(qy) < 1e9) || (LONGLONG)p.w << 14 > 0x7FFFFFFF ||
        (LONGLONG)p.h << 14 > 0x7FFFFFFF)
        return S_OK;
    // Fractions are cut toward zero: an offset of 1.5 becomes 24576.
    const LONG ix = (LONG)qx, iy = (LONG)qy;
    const LONG wq = (LONG)(weight * 16384.0);
    const float wf = (float)weight;
    for (LONG y = 0; y < p.h; ++y) {
        BYTE* out = p.d + (LONG_PTR)y * ds;
        const LONGLONG sy = ((LONGLONG)y << 14) + iy;
        for (LONG x = 0; x < p.w; ++x) {
            const LONGLONG sx = ((LONGLONG)x << 14) + ix;
            // Checks only the lower bound and the 32-bit range. A position past the far edge is
            // left to the fetch function, and when that returns false the destination pixel stays
            // as it was.
            const bool inside = sx >= 0 && sy >= 0 && sx <= 0x7FFFFFFF && sy <= 0x7FFFFFFF;
            if (px == 4) {
                BYTE smp[4];
                if (!inside || !YqGetSubPixel32Safe(smp, p.s, p.w, p.h, ss, (LONG)sx, (LONG)sy))
                    continue;
                BYTE* o = out + 4 * (size_t)x;
                // With weight 0.5, wq is 8192 and a sample of 200 adds 100 to the destination. The
                // sum is formed in 64 bits and limited before it is stored.
                for (int k = 0; k < 4; ++k)
                    o[k] = (BYTE)clampByte(o[k] + (((LONGLONG)wq * smp[k]) >> 14));
            } else {
                float smp[4];
                // The float fetch takes a tighter bound, one whole pixel below the 32-bit limit.
                if (!inside || sx >= 0x7FFFC000 || sy >= 0x7FFFC000 ||
                    !DibFetchBilinearFloat(smp, p.s, p.w, p.h, ss, (int)sx, (int)sy))
                    continue;
                float* o = (float*)out + 4 * (size_t)x;
                for (int k = 0; k < 4; ++k)
                    o[k] = clampUnit(o[k] + wf * smp[k]);
            }
        }
    }
    return S_OK;
}
