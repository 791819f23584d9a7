// dibfill.cpp - single-bitmap operations: set and fill, flip, swap red and
// blue, get and set one pixel, fade to a colour.
#include <math.h>
#include <string.h>
#include <memory>
#include <vector>
#include "talunk/colorquantizer.h"
#include "talunk/dibfill.h"
#include "talunk/pixelxchg.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Owns the inverse colour map, so every return path frees it. The destructor also runs while map
// is still null, which is the normal case for types other than 23 and 24. A copy would free the
// same map twice.
struct QuantizerHolder {
    BYTE* map = nullptr;
    ~QuantizerHolder() { YqDibFreeColorQuantizer(map); }
};

// The rectangle of a single-bitmap operation in whole pixels, clipped.
bool regionOf(const DibView& v, const RECT* rect, DWORD flags, RECT& r)
{
    if (rect) {
        r = *rect;
        // Subpixel edges count 0x4000 to the pixel. The division truncates toward zero, so a right
        // edge of 0x6000 (one and a half pixels) becomes 1 and the partly covered pixel is
        // dropped.
        if (flags & YQDIB_SUBPIXELRECT) {
            r.left /= 0x4000; r.top /= 0x4000; r.right /= 0x4000; r.bottom /= 0x4000;
        }
    } else {
        r = RECT{0, 0, v.width, v.height};
    }
    // Callers take false to mean that nothing is left to change, and return S_OK.
    return clipRect(r, v.width, v.height);
}

inline BYTE clampByte(double v) { return (BYTE)(v <= 0 ? 0 : v >= 255 ? 255 : v); }

}  // namespace

// Fills by preparing a conversion from the bitmap's type to itself and then using only its store
// half: the pixel slots are loaded once and written repeatedly, and no source is ever set.
YQEXPORT HRESULT YQAPI YqDibSet(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                                float red, float green, float blue, float alpha, DWORD flags)
{
    DibView v;
    if (!locate(v, h, bits, ext))
        return E_NOTIMPL;
    RECT r;
    if (!regionOf(v, rect, flags, r))
        return S_OK;
    QuantizerHolder q;
    // Types 23 and 24 need an inverse map, built from the header, before a colour can be stored in
    // them.
    if (v.type == 23 || v.type == 24) {
        HRESULT hr = YqDibCreateColorQuantizer(&q.map, h);
        if (FAILED(hr))
            return hr;
    }
    std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
    if (!x)
        return E_OUTOFMEMORY;
    // regionOf has already used up the subpixel flag, so it is masked out of the flags passed on.
    HRESULT hr = DibPrepareXchgParam(v.type, v.type, flags & ~YQDIB_SUBPIXELRECT, x.get(), nullptr);
    if (FAILED(hr))
        return hr;
    x->pInverseMap = q.map;
    tYQPIXEL64 c;
    // Truncation toward zero; components outside 0..1 are clamped so that
    // no undefined conversion happens.
    auto ch = [](float f, double full) {
        // The negated test also sends NaN to 0. With full = 255, an input of 0.5 gives 127.5 and
        // is stored as 127.
        double d = (double)f * full;
        return (WORD)(!(d > 0) ? 0 : d > full ? full : d);
    };
    // The record's mode decides the layout of the pixel: four 16-bit words, or four bytes in the
    // order blue, green, red, alpha with the remaining four bytes zeroed.
    if (x->fdwMode & YQXCHG_16BIT) {
        c.b = ch(blue, 65535); c.g = ch(green, 65535); c.r = ch(red, 65535); c.a = ch(alpha, 65535);
    } else {
        BYTE* b = (BYTE*)&c;
        b[0] = (BYTE)ch(blue, 255); b[1] = (BYTE)ch(green, 255); b[2] = (BYTE)ch(red, 255); b[3] = (BYTE)ch(alpha, 255);
        b[4] = b[5] = b[6] = b[7] = 0;
    }
    x->pixA = x->pixB = x->pixC = x->pixD = c;
    const LONG w = r.right - r.left;
    for (LONG y = r.bottom - 1; y >= r.top; --y) {
        // A pixel may start inside a byte, so its position is split into a byte address and a bit
        // offset. At 4 bits per pixel, left = 3 is bit 12, which gives byte 1 and bit 4. Both are
        // set afresh for each row; within a row the loops rely on the store functions to advance
        // them.
        x->pbDst = v.row(y) + ((LONG_PTR)v.bpp * r.left) / 8;
        x->nDstBit = (LONG)(((LONGLONG)v.bpp * r.left) % 8);
        // A width of 10 takes two four-pixel stores and then two single ones.
        for (LONG i = 0; i < w / 4; ++i)
            x->pfnStore4(x.get());
        for (LONG i = 0; i < w % 4; ++i)
            x->pfnStore(x.get());
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibFillRect(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                                     const YQRGBAFLOAT* colour, DWORD flags)
{
    if (!colour)
        return E_POINTER;
    return YqDibSet(h, bits, rect, ext, colour->r, colour->g, colour->b, colour->a, flags);
}

YQEXPORT HRESULT YQAPI YqDibFillRectChannel(const BITMAPINFOHEADER*, void*, const RECT*, const tYQDIBINFOEXT*, DWORD,
                                            DWORD, DWORD)
{
    return E_NOTIMPL;
}

// Flip and swap work on the rectangle where it lies in the bitmap.
YQEXPORT HRESULT YQAPI YqDibFlip(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                                 DWORD, BOOL vertical)
{
    DibView v;
    if (!locate(v, h, bits, ext))
        return E_NOTIMPL;
    if (v.type != 25 && v.type != 27 && v.type != 28 && v.type != 29)
        return E_NOTIMPL;
    RECT r;
    if (!regionOf(v, rect, 0, r) || !vertical)
        return S_OK;
    // Byte offset and length of the rectangle's part of a row; bpp / 8 is exact only for pixels of
    // whole bytes.
    const size_t off = (size_t)(v.bpp / 8) * r.left, n = (size_t)(v.bpp / 8) * (r.right - r.left);
    std::vector<BYTE> tmp(n);
    const LONG hgt = r.bottom - r.top;
    // Rows are exchanged from the outside in. With top = 2 and bottom = 7, rows 6 and 2 change
    // places, then 5 and 3, and the middle row 4 stays put.
    for (LONG k = 0; k < hgt / 2; ++k) {
        BYTE* a = v.row(r.bottom - 1 - k) + off;
        BYTE* b = v.row(r.top + k) + off;
        memcpy(tmp.data(), a, n);
        memcpy(a, b, n);
        memcpy(b, tmp.data(), n);
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibSwapRB(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext)
{
    DibView v;
    if (!locate(v, h, bits, ext))
        return E_NOTIMPL;
    if (v.type != 27 && v.type != 28 && v.type != 29)
        return E_NOTIMPL;
    RECT r;
    if (!regionOf(v, rect, 0, r))
        return S_OK;
    const int size = v.bpp / 8;
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* p = v.row(y) + (size_t)size * r.left;
        // Only bytes 0 and 2 of a pixel change places, so a second call on the same rectangle
        // restores it.
        for (LONG i = r.left; i < r.right; ++i, p += size) {
            BYTE t = p[0];
            p[0] = p[2];
            p[2] = t;
        }
    }
    return S_OK;
}

namespace {

// Shared by get and set: px is the input when set is true and the output otherwise. With set true
// the function writes through bits despite its const, so the caller must pass writable memory.
HRESULT onePixel(const BITMAPINFOHEADER* h, const void* bits, const tYQDIBINFOEXT* ext, LONG x, LONG y,
                 tYQPIXEL64* px, bool set)
{
    DibView v;
    if (!locate(v, h, bits, ext))
        return E_NOTIMPL;
    if (x < 0 || y < 0 || x >= v.width || y >= v.height)
        return set ? E_INVALIDARG : E_NOTIMPL;
    QuantizerHolder q;
    // The inverse map serves only to store a colour, so a read skips the cost of building it.
    if (set && (v.type == 23 || v.type == 24)) {
        HRESULT hr = YqDibCreateColorQuantizer(&q.map, h);
        if (FAILED(hr))
            return hr;
    }
    std::unique_ptr<XchgRecord> r(new (std::nothrow) XchgRecord);
    if (!r)
        return E_OUTOFMEMORY;
    DibPrepareXchgParam(v.type, v.type, 0x13, r.get(), nullptr);
    if (v.type == 23 || v.type == 24)
        setSourceColours(r.get(), h);
    r->pInverseMap = q.map;
    BYTE* p = v.row(y) + ((LONG_PTR)v.bpp * x) / 8;
    LONG bit = (LONG)(((LONGLONG)v.bpp * x) % 8);
    if (set) {
        r->pbDst = p;
        r->nDstBit = bit;
        r->pixA = *px;
        r->pfnStore(r.get());
    } else {
        r->pbSrc = p;
        r->nSrcBit = bit;
        r->pfnFetch(r.get());
        *px = r->pixA;
    }
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibGetPixel(const BITMAPINFOHEADER* h, const void* bits, const tYQDIBINFOEXT* ext, LONG x,
                                     LONG y, tYQPIXEL64* px)
{
    if (!px)
        return E_POINTER;
    return onePixel(h, bits, ext, x, y, px, false);
}

YQEXPORT HRESULT YQAPI YqDibSetPixel(const BITMAPINFOHEADER* h, void* bits, const tYQDIBINFOEXT* ext, LONG x, LONG y,
                                     const tYQPIXEL64* px)
{
    if (!px)
        return E_POINTER;
    // onePixel takes a non-const pointer because it also serves reads, hence the local copy.
    tYQPIXEL64 c = *px;
    return onePixel(h, bits, ext, x, y, &c, true);
}

// Unlike regionOf, this keeps fractions of a pixel: edges are held in units of 1/0x4000 pixel, and
// pixels on the border are blended in proportion to their covered area.
YQEXPORT HRESULT YQAPI YqDibFadeToColor(const BITMAPINFOHEADER* h, void* bits, const RECT* rect,
                                        const tYQDIBINFOEXT* ext, const YQRGBAFLOAT* colour, float factor, DWORD,
                                        DWORD flags)
{
    DibView v;
    if (!locate(v, h, bits, ext) || (v.type != 28 && v.type != 29 && v.type != 32))
        return E_NOTIMPL;
    if (!colour)
        return E_POINTER;
    // 64 bits are needed because a width of 131072 pixels shifted left by 14 no longer fits a
    // signed 32-bit value.
    LONGLONG L, T, R, B;
    if (!rect) {
        L = 0; T = 0; R = (LONGLONG)v.width << 14; B = (LONGLONG)v.height << 14;
    } else if (flags & YQDIB_SUBPIXELRECT) {
        L = rect->left; T = rect->top; R = rect->right; B = rect->bottom;
    } else {
        L = (LONGLONG)rect->left << 14; T = (LONGLONG)rect->top << 14;
        R = (LONGLONG)rect->right << 14; B = (LONGLONG)rect->bottom << 14;
    }
    if (L < 0) L = 0;
    if (T < 0) T = 0;
    if (R > ((LONGLONG)v.width << 14)) R = (LONGLONG)v.width << 14;
    if (B > ((LONGLONG)v.height << 14)) B = (LONGLONG)v.height << 14;
    if (R <= L || B <= T)
        return S_OK;
    // The first index rounds down and the end index rounds up, so partly covered pixels are
    // included. L = 0x6000 and R = 0xA000 give columns 1 and 2, each half covered.
    const LONGLONG c0 = L >> 14, c1 = (R + 0x3FFF) >> 14, r0 = T >> 14, r1 = (B + 0x3FFF) >> 14;
    auto cover = [](LONGLONG lo, LONGLONG hi, LONGLONG first, LONGLONG last, LONGLONG i) -> LONGLONG {
        // When a single pixel holds both edges, its coverage is simply their distance; the edge
        // cases below would each see only one side.
        if (first == last - 1)
            return hi - lo;
        if (i == first)
            return (lo & 0x3FFF) ? 0x4000 - (lo & 0x3FFF) : 0x4000;
        if (i == last - 1)
            return (hi & 0x3FFF) ? (hi & 0x3FFF) : 0x4000;
        return 0x4000;
    };
    double g = factor;
    // Written as a negation so that a NaN factor becomes 0.
    if (!(g > 0)) g = 0;
    if (g > 1) g = 1;
    const float gf = (float)g;
    const LONG hfull = (LONG)(gf * 0x4000);
    // C is the plain colour, used for partly covered pixels. P below is already multiplied by the
    // factor, for pixels covered in full.
    BYTE C[4] = {clampByte(colour->b * 255.0f), clampByte(colour->g * 255.0f), clampByte(colour->r * 255.0f),
                 clampByte(colour->a * 255.0f)};
    BYTE P[4] = {clampByte(gf * colour->b * 255.0f), clampByte(gf * colour->g * 255.0f),
                 clampByte(gf * colour->r * 255.0f), clampByte(gf * 255.0f)};
    const int keep = 255 - (int)(gf * 255.0f);
    // Fully covered pixels fade their fourth component toward 1.0, partly covered ones toward the
    // colour's own alpha.
    const float col[4] = {colour->b, colour->g, colour->r, 1.0f};
    const float colPartial[4] = {colour->b, colour->g, colour->r, colour->a};
    for (LONGLONG y = r0; y < r1; ++y) {
        LONGLONG rc = cover(T, B, r0, r1, y);
        for (LONGLONG x = c0; x < c1; ++x) {
            LONGLONG cc = cover(L, R, c0, c1, x);
            BYTE* p = v.row((LONG)y) + (size_t)(v.bpp / 8) * x;
            if (v.type == 32) {
                double w = g;
                if (rc != 0x4000) w = w * rc / 0x4000;
                if (cc != 0x4000) w = w * cc / 0x4000;
                float* f = (float*)p;
                // Float pixels are not clamped, so values outside 0..1 stay as they are blended.
                if (rc == 0x4000 && cc == 0x4000) {
                    for (int k = 0; k < 4; ++k)
                        f[k] = (1 - gf) * f[k] + gf * col[k];
                } else {
                    for (int k = 0; k < 4; ++k)
                        f[k] = (float)(f[k] + w * (colPartial[k] - f[k]));
                }
            } else {
                LONGLONG w = hfull;
                if (rc != 0x4000) w = w * rc / 0x4000;
                if (cc != 0x4000) w = w * cc / 0x4000;
                if (w == hfull) {
                    // With factor 0.5, keep is 128 and a component of 1.0 gives P = 127, so a byte
                    // of 200 becomes 127 + 100 = 227. For colour components up to 1 the sum cannot
                    // pass 255.
                    for (int k = 0; k < 4; ++k)
                        p[k] = (BYTE)(P[k] + ((p[k] * keep + 127) >> 8));
                } else {
                    // Factor 0.5 on a half covered pixel gives w = 0x1000 and Lw = 63, so 100
                    // fading toward 200 becomes 124. The signed division truncates toward zero, so
                    // the result never overshoots C.
                    int Lw = (int)(w * 255 / 0x4000);
                    for (int k = 0; k < 4; ++k)
                        p[k] = (BYTE)(p[k] + ((C[k] - p[k]) * Lw) / 256);
                }
            }
        }
    }
    return S_OK;
}
