// subpixel.cpp - bilinear sub-pixel fetchers, the row-walk preparers of raw
// images, the plug-in parameter record, and the raw set and premultiply.
#include <string.h>
#include "talunk/dibcopy.h"
#include "talunk/subpixel.h"
#include "dibshape.h"

using namespace talunk::image;

// Blends four 4-byte pixels with weights that add up to about 0x4000. The caller must pass
// fractions in 0..0x3FFF and make sure that the right neighbour and the next row exist, since
// nothing is checked here. With both fractions 8192, each weight is 4096 and the result is the
// plain average.
YQEXPORT void YQAPI YqGetSubPixel32Fast(BYTE* out, const BYTE* p, LONG pitch, LONG fx, LONG fy)
{
    const unsigned w11 = (unsigned)(fx * fy / 0x4000), w01 = (unsigned)((0x4000 - fx) * fy / 0x4000);
    const unsigned w10 = (unsigned)((0x4000 - fy) * fx / 0x4000);
    const unsigned w00 = (unsigned)((0x4000 - fy) * (0x4000 - fx) / 0x4000);
    const BYTE* q = p + pitch;
    for (int k = 0; k < 4; ++k)
        out[k] = (BYTE)((w00 * p[k] + w10 * p[4 + k] + w01 * q[k] + w11 * q[4 + k]) >> 14);
}

// Float counterpart with the same preconditions. Results are neither clamped nor rounded.
YQEXPORT void YQAPI YqGetSubPixel128Fast(float* out, const BYTE* p, LONG pitch, LONG fx, LONG fy)
{
    const float u = fx / 16384.0f, v = fy / 16384.0f;
    const float w11 = u * v, w01 = v * (1 - u), w10 = u * (1 - v), w00 = (1 - u) * (1 - v);
    const float* a = (const float*)p;
    // The pitch counts bytes, so it is added before the cast to float.
    const float* b = (const float*)(p + pitch);
    for (int k = 0; k < 4; ++k)
        out[k] = w00 * a[k] + w10 * a[4 + k] + w01 * b[k] + w11 * b[4 + k];
}

namespace {

// Bounds-checked sampling shared by both pixel formats. x and y carry 14 fraction bits, so a
// 32-bit LONG reaches pixel 131071 at most. It returns 0 with a zeroed pixel outside the image and
// 1 otherwise; fast and mix supply the arithmetic of the format.
template <class T, int N, class Fast, class Mix>
int safeSample(T* out, const BYTE* bits, LONG w, LONG h, LONG pitch, LONG x, LONG y, Fast fast, Mix mix)
{
    const LONG ix = x >> 14, iy = y >> 14, fx = x & 0x3FFF, fy = y & 0x3FFF;
    if (x < 0 || y < 0 || ix >= w || iy >= h) {
        memset(out, 0, sizeof(T) * N);
        return 0;
    }
    const LONG size = (LONG)(sizeof(T) * 4);
    const BYTE* p = bits + (LONG_PTR)iy * pitch + (LONG_PTR)ix * size;
    // Each branch reads only neighbours that exist. The last column blends downwards with fy, the
    // last row blends sideways with fx, and the final corner is copied. In an image 4 wide, x =
    // 57344 is column 3 with fraction 8192, and that fraction is ignored.
    if (ix <= w - 2 && iy <= h - 2)
        fast(out, p, pitch, fx, fy);
    else if (iy + 1 < h)
        mix(out, (const T*)p, (const T*)(p + pitch), fy);
    else if (ix + 1 < w)
        mix(out, (const T*)p, (const T*)(p + size), fx);
    else
        memcpy(out, p, sizeof(T) * N);
    return 1;
}

}  // namespace

YQEXPORT int YQAPI YqGetSubPixel32Safe(BYTE* out, const BYTE* bits, LONG w, LONG h, LONG pitch, LONG x, LONG y)
{
    return safeSample<BYTE, 4>(out, bits, w, h, pitch, x, y, YqGetSubPixel32Fast,
                               [](BYTE* o, const BYTE* a, const BYTE* b, LONG f) {
                                   // Truncating blend: 10 and 20 with f = 4096 give (122880 +
                                   // 81920) / 16384 = 12.
                                   for (int k = 0; k < 4; ++k)
                                       o[k] = (BYTE)((a[k] * (0x4000 - f) + b[k] * f) / 0x4000);
                               });
}

YQEXPORT int YQAPI YqGetSubPixel128Safe(float* out, const BYTE* bits, LONG w, LONG h, LONG pitch, LONG x, LONG y)
{
    return safeSample<float, 4>(out, bits, w, h, pitch, x, y, YqGetSubPixel128Fast,
                                [](float* o, const float* a, const float* b, LONG f) {
                                    const float t = f / 16384.0f;
                                    for (int k = 0; k < 4; ++k)
                                        o[k] = a[k] * (1 - t) + b[k] * t;
                                });
}

namespace {

inline LONG rw(const RECT& r) { return r.right - r.left; }
inline LONG rh(const RECT& r) { return r.bottom - r.top; }

bool intersectRect(RECT& out, const RECT& a, const RECT& b)
{
    out.left = a.left > b.left ? a.left : b.left;
    out.top = a.top > b.top ? a.top : b.top;
    out.right = a.right < b.right ? a.right : b.right;
    out.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (out.right <= out.left || out.bottom <= out.top) {
        out = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

// Rows are counted from the top of the rectangle, unlike the DIB addressing further down. Widening
// to LONG_PTR before multiplying keeps large offsets from overflowing 32 bits on 64-bit Windows.
inline BYTE* address(BYTE* bits, LONG stride, const RECT& r, int size)
{
    return bits + (LONG_PTR)size * r.left + (LONG_PTR)stride * r.top;
}

// Clips both rectangles of an unscaled two-image operation and returns the common size and first
// addresses. pw, ph, ps and both bounds are required, while pd and srcOut may be null.
HRESULT prepareTwo(RECT* srcOut, LONG* pw, LONG* ph, BYTE** ps, BYTE** pd, BYTE* db, const RECT* dBounds, LONG dStride,
                   const RECT* dRect, BYTE* sb, const RECT* sBounds, LONG sStride, const RECT* sRect, int size)
{
    // Outputs are cleared before any check, so every early return, including the successful empty
    // one, leaves a region of size 0.
    if (pw) *pw = 0;
    if (ph) *ph = 0;
    if (ps) *ps = nullptr;
    if (pd) *pd = nullptr;
    if (!pw || !ph || !ps || !dBounds || !sBounds)
        return E_POINTER;
    const RECT D = dRect ? *dRect : *dBounds, S = sRect ? *sRect : *sBounds;
    // The requested rectangles must agree in size before clipping, because this path does not
    // scale.
    if (rw(D) != rw(S) || rh(D) != rh(S))
        return E_INVALIDARG;
    RECT dc, sc;
    // Nothing visible on one side is success; callers recognise it by the zero size.
    if (!intersectRect(dc, D, *dBounds) || !intersectRect(sc, S, *sBounds))
        return S_OK;
    if (rw(dc) != rw(sc) || rh(dc) != rh(sc)) {
        // Bring the clipped source into the destination's frame, meet the
        // clipped destination there, and shift back.
        RECT shifted = {sc.left - S.left + D.left, sc.top - S.top + D.top, sc.right - S.left + D.left,
                        sc.bottom - S.top + D.top};
        // For example, the destination 0..100 is fully visible, while the source 50..150 is cut at
        // 120. The source's 50..120 shifts to 0..70, the destination shrinks to that, and shifting
        // back gives 50..120 again, so both are 70 wide.
        RECT both;
        if (!intersectRect(both, shifted, dc))
            return S_OK;
        dc = both;
        sc = RECT{both.left - D.left + S.left, both.top - D.top + S.top, both.right - D.left + S.left,
                  both.bottom - D.top + S.top};
        if (rw(dc) != rw(sc) || rh(dc) != rh(sc))
            return E_INVALIDARG;
    }
    *pw = rw(sc);
    *ph = rh(sc);
    *ps = address(sb, sStride, sc, size);
    if (pd)
        *pd = address(db, dStride, dc, size);
    // The rectangle is reported in source coordinates, after clipping.
    if (srcOut)
        *srcOut = sc;
    return S_OK;
}

}  // namespace

// Clips one rectangle against its bounds; a null rect means the whole bounds. A miss returns S_OK
// with zero sizes and a null row, so callers' row loops simply do not run. Each output pointer may
// be null.
YQEXPORT HRESULT YQAPI YqDibPrepareSet(LONG* pw, LONG* ph, BYTE** prow, BYTE* bits, const RECT* bounds, LONG stride,
                                       const RECT* rect, int size)
{
    if (!bounds)
        return E_POINTER;
    RECT c;
    LONG w = 0, h = 0;
    BYTE* row = nullptr;
    if (intersectRect(c, rect ? *rect : *bounds, *bounds)) {
        w = rw(c);
        h = rh(c);
        row = address(bits, stride, c, size);
    }
    if (pw) *pw = w;
    if (ph) *ph = h;
    if (prow) *prow = row;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibPrepareCopy(LONG* pw, LONG* ph, BYTE** ps, BYTE** pd, BYTE* db, const RECT* dBounds,
                                        LONG dStride, const RECT* dRect, BYTE* sb, const RECT* sBounds, LONG sStride,
                                        const RECT* sRect, int size)
{
    return prepareTwo(nullptr, pw, ph, ps, pd, db, dBounds, dStride, dRect, sb, sBounds, sStride, sRect, size);
}

YQEXPORT HRESULT YQAPI YqDibPrepareTransform(RECT* srcOut, LONG* pw, LONG* ph, BYTE** ps, BYTE** pd, BYTE* db,
                                             const RECT* dBounds, LONG dStride, const RECT* dRect, BYTE* sb,
                                             const RECT* sBounds, LONG sStride, const RECT* sRect, int size)
{
    if (!srcOut)
        return E_POINTER;
    // Cleared here because prepareTwo writes srcOut only at its successful end; on an error or an
    // empty region the caller sees an empty rectangle.
    memset(srcOut, 0, sizeof(*srcOut));
    return prepareTwo(srcOut, pw, ph, ps, pd, db, dBounds, dStride, dRect, sb, sBounds, sStride, sRect, size);
}

// Fills the record for a pair of images of the same pixel type, 28, 29 or 32, of which 32 is
// reported as float. isEmpty is written only when a region is empty, so the caller must set it to
// 0 beforehand.
YQEXPORT HRESULT YQAPI DibPreparePluginParam(tYQDIBPLUGINPARAMS* p, const BITMAPINFOHEADER* dh, void* dBits,
                                             const RECT* dRect, const tYQDIBINFOEXT* dExt,
                                             const BITMAPINFOHEADER* sh, void* sBits, const RECT* sRect,
                                             const tYQDIBINFOEXT* sExt, DWORD_PTR value, int* isFloat, int* isEmpty)
{
    if (!p || !dh || !sh)
        return E_POINTER;
    memset(p, 0, sizeof(*p));
    const int dt = YqGetPixelType(dh), st = YqGetPixelType(sh);
    if (dt != st || (dt != 28 && dt != 29 && dt != 32))
        return E_INVALIDARG;
    if (isFloat)
        *isFloat = dt == 32 ? 1 : 0;
    DibView d, s;
    locate(d, dh, dBits, dExt);
    locate(s, sh, sBits, sExt);
    RECT dr, sr;
    YqDibPrepareRects(dh, &dr, dRect, sh, &sr, sRect, p->Cut);
    // When either side clips to nothing, the call succeeds but Dst, Src and dwValue keep the zeros
    // from the memset.
    if (!clipRect(dr, d.width, d.height) || !clipRect(sr, s.width, s.height)) {
        if (isEmpty)
            *isEmpty = 1;
        return S_OK;
    }
    // The sides are not scaled to each other, so their clipped sizes must match.
    if (rw(dr) != rw(sr) || rh(dr) != rh(sr))
        return E_INVALIDARG;
    // Describes one side. pBits keeps the pointer the caller gave, while pFirst points at the
    // region's left pixel in its bottom row: a bottom edge 5 rows above the image's lower border
    // puts it 5 pitches after v.bits.
    auto fill = [](tYQDIBPLUGINSIDE& side, const DibView& v, void* given, const RECT& r) {
        side.pbih = v.h;
        side.pBits = given;
        side.pFirst = v.bits + (LONG_PTR)(v.height - r.bottom) * v.pitch + ((LONG_PTR)v.bpp * r.left) / 8;
        side.nBitOffset = (LONG)(((LONGLONG)v.bpp * r.left) % 8);
        side.rc = r;
        side.nWidth = rw(r);
        side.nHeight = rh(r);
        side.lPitch = v.pitch;
    };
    fill(p->Dst, d, dBits, dr);
    fill(p->Src, s, sBits, sr);
    p->dwValue = value;
    return S_OK;
}

// Fills the clipped rectangle with one colour. The size must be 4 or 16: the clipping offsets use
// it as given, while the fill writes 16 bytes for anything but 4.
YQEXPORT HRESULT YQAPI YqDibSetUnscaled(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                        double r, double g, double b, double a)
{
    LONG w, h;
    BYTE* row;
    HRESULT hr = YqDibPrepareSet(&w, &h, &row, bits, bounds, stride, rect, size);
    if (FAILED(hr))
        return hr;
    BYTE px4[4];
    // Memory order is blue, green, red, alpha. Float pixels take the values unclamped.
    float pxf[4] = {(float)b, (float)g, (float)r, (float)a};
    // Clamps and truncates, so 0.5 becomes 127; the negated comparison turns NaN into 0.
    auto byte = [](double v) {
        v *= 255.0;
        return (BYTE)(!(v > 0) ? 0 : v > 255 ? 255 : (int)v);
    };
    px4[0] = byte(b); px4[1] = byte(g); px4[2] = byte(r); px4[3] = byte(a);
    const int ps = size == 4 ? 4 : 16;
    const void* px = size == 4 ? (const void*)px4 : (const void*)pxf;
    for (LONG y = 0; y < h; ++y, row += stride)
        for (LONG x = 0; x < w; ++x)
            memcpy(row + (size_t)x * ps, px, (size_t)ps);
    return S_OK;
}

// Multiplies the three colour channels by alpha in place and leaves alpha as it is. Calling it
// twice on the same pixels applies alpha twice.
YQEXPORT HRESULT YQAPI YqDibPremultiply(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size)
{
    LONG w, h;
    BYTE* row;
    HRESULT hr = YqDibPrepareSet(&w, &h, &row, bits, bounds, stride, rect, size);
    if (FAILED(hr))
        return hr;
    for (LONG y = 0; y < h; ++y, row += stride) {
        if (size == 4) {
            for (BYTE* p = row; p < row + 4 * (size_t)w; p += 4)
                for (int k = 0; k < 3; ++k)
                    p[k] = (BYTE)((p[k] * p[3]) >> 8);
        } else {
            // Any size other than 4 is walked as four floats per pixel, and the products are not
            // clamped.
            for (float* p = (float*)row; p < (float*)row + 4 * (size_t)w; p += 4)
                for (int k = 0; k < 3; ++k)
                    p[k] *= p[3];
        }
    }
    return S_OK;
}
