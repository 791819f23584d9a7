// rotate.cpp - rotation and perspective rotation: every destination pixel
// is mapped back into the source in 14-bit fixed point (64-bit products)
// and sampled bilinearly through the pixel exchange; outside the source
// the background is painted, or in the soft-edge mode the destination is
// kept and the source's borders are feathered into it.
#include <math.h>
#include <string.h>
#include <memory>
#include <new>
#include "talunk/colorquantizer.h"
#include "talunk/pixelxchg.h"
#include "talunk/rotate.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// One image of a rotation with its rectangle already clipped. Source and destination both number
// pixels by column from the region's left edge and by row from its lowest row, so the mapping
// between them needs no vertical flip.
struct Side {
    DibView v;
    RECT r;
    LONG w = 0, h = 0;
    BYTE* first = nullptr;  // region's left pixel in its lowest row
    LONG bitOffset = 0;
    // Byte and bit of region pixel (c, r), r counted upward from the lowest row.
    void at(LONG c, LONG row, BYTE*& p, LONG& bit) const
    {
        // With 4 bits per pixel and a left edge of 3, first lies 1 byte into the row and bitOffset
        // is 4. Column 2 then gives pos 12, one byte further at bit 4, which is bit 20 of the row,
        // where pixel 5 starts.
        const LONGLONG pos = (LONGLONG)v.bpp * c + bitOffset;
        p = first + (LONG_PTR)row * v.pitch + (LONG_PTR)(pos / 8);
        bit = (LONG)(pos % 8);
    }
};

// false with hr set when the side is unusable or empty.
bool prepareSide(Side& s, const BITMAPINFOHEADER* h, const void* bits, const RECT* rect,
                 const tYQDIBINFOEXT* ext, HRESULT& hr)
{
    if (!locate(s.v, h, bits, ext)) {
        hr = E_NOTIMPL;
        return false;
    }
    s.r = rect ? *rect : RECT{0, 0, s.v.width, s.v.height};
    // An empty clip is a success with nothing to draw, so hr is S_OK although the result is false.
    if (!clipRect(s.r, s.v.width, s.v.height)) {
        hr = S_OK;
        return false;
    }
    s.w = s.r.right - s.r.left;
    s.h = s.r.bottom - s.r.top;
    // The row count starts from the rectangle's bottom: with a height of 100 and a bottom of 80,
    // row 0 lies 20 pitches after v.bits.
    s.first = s.v.bits + (LONG_PTR)(s.v.height - s.r.bottom) * s.v.pitch + ((LONG_PTR)s.v.bpp * s.r.left) / 8;
    s.bitOffset = (LONG)(((LONGLONG)s.v.bpp * s.r.left) % 8);
    return true;
}

// State shared by both rotations. prepare must report work before pixel is called, because pixel
// uses the records, background and feather settings without checking them. The unique_ptr members
// make the object non-copyable, so quant has a single owner.
struct Walker {
    Side src, dst;
    std::unique_ptr<XchgRecord> x, old;
    BYTE* quant = nullptr;
    tYQPIXEL64 background = {};
    bool soft = false;
    DWORD flags = 0;
    LONG feather = 0, unit = 0;

    ~Walker() { YqDibFreeColorQuantizer(quant); }

    // Callers must test work rather than the result: an empty source or destination returns S_OK
    // with work still false, and only the last step sets it to true.
    HRESULT prepare(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect, const tYQDIBINFOEXT* dExt,
                    const BITMAPINFOHEADER* sh, const void* sBits, const RECT* sRect, const tYQDIBINFOEXT* sExt,
                    const float bg[4], bool softEdges, DWORD mode, double hscale, bool& work)
    {
        work = false;
        HRESULT hr = S_OK;
        if (!prepareSide(src, sh, sBits, sRect, sExt, hr) || !prepareSide(dst, dh, dBits, dRect, dExt, hr))
            return hr;
        x.reset(new (std::nothrow) XchgRecord);
        old.reset(new (std::nothrow) XchgRecord);
        if (!x || !old)
            return E_OUTOFMEMORY;
        if (dst.v.type == 23 || dst.v.type == 24) {
            hr = YqDibCreateColorQuantizer(&quant, dh);
            if (FAILED(hr))
                return hr;
        }
        flags = mode;
        soft = softEdges;
        tYQCOMPOSEPARAMS mix = {};
        mix.eOp = 3;
        // The edge bits 0x1000 to 0x8000 are masked out of the mode given to the exchange. The
        // full value stays in flags, where edgeWeight reads them.
        hr = DibPrepareXchgParam(dst.v.type, src.v.type, mode & 0x00FF01FF, x.get(), &mix);
        // The second record reads destination pixels back. It takes its mode from x->fdwMode, so
        // it has to be prepared after x, and its pixA can then be copied straight into x->pixB.
        if (SUCCEEDED(hr))
            hr = DibPrepareXchgParam(dst.v.type, dst.v.type, x->fdwMode, old.get(), nullptr);
        if (FAILED(hr))
            return hr;
        if (src.v.type == 23 || src.v.type == 24)
            setSourceColours(x.get(), sh);
        // For old the destination is the source of the fetch, so it needs the colours of the
        // destination header.
        if (dst.v.type == 23 || dst.v.type == 24)
            setSourceColours(old.get(), dh);
        // The record only borrows the quantizer; the destructor still frees it.
        x->pInverseMap = quant;
        const bool wide = (x->fdwMode & YQXCHG_16BIT) != 0;
        const double full = wide ? 65535.0 : 255.0;
        // Truncates after clamping: 0.5 becomes 127, or 32767 in the wide case. The negated test
        // also sends NaN to 0.
        auto level = [full](float f) {
            const double v = (double)f * full;
            return (unsigned)(!(v > 0) ? 0 : v > full ? full : v);
        };
        // bg arrives as red, green, blue, alpha and is reordered to blue, green, red, alpha. The
        // narrow branch packs these as four bytes at the start of background.
        const unsigned lv[4] = {level(bg[2]), level(bg[1]), level(bg[0]), level(bg[3])};
        if (wide) {
            background.b = (WORD)lv[0];
            background.g = (WORD)lv[1];
            background.r = (WORD)lv[2];
            background.a = (WORD)lv[3];
        } else {
            BYTE* b = (BYTE*)&background;
            for (int k = 0; k < 4; ++k)
                b[k] = (BYTE)lv[k];
        }
        if (soft) {
            const LONG s = (LONG)((mode >> 16) & 0xFF);
            // Scales the strength in bits 16 to 23 by the ratio of the image sizes, then divides
            // by the horizontal scale. A 400 x 200 destination, a 200 x 100 source and a strength
            // of 8 give 600 * 8 / 300 = 16; at scale 2 feather is 8 and unit 65535 / 8 = 8191. The
            // divisor is positive because empty sides have already returned.
            const LONGLONG q = ((LONGLONG)dst.w + dst.h) * s / ((LONGLONG)src.w + src.h);
            const double f = (double)q / hscale;
            // The range test keeps the conversion to LONG defined, and a feather of 0 must not
            // reach the division for unit.
            feather = (f > 0 && f < 1e9) ? (LONG)f : 0;
            unit = feather ? 65535 / feather : 0;
        }
        work = true;
        return S_OK;
    }

    // Depth of a source pixel within the feather band, 0 when it lies in none. Only edges enabled
    // in flags count, and in a corner the larger depth wins. With feather 8, column 2 gives 6 at
    // the left edge, and column 199 of 200 gives 7 at the right.
    LONG edgeWeight(LONG c, LONG r) const
    {
        const LONG w = feather;
        LONG L = 0;
        auto take = [&L](LONG v) { if (v > L) L = v; };
        if ((flags & 0x4000) && c < w) take(w - c);
        if ((flags & 0x2000) && r < w) take(w - r);
        if ((flags & 0x8000) && c > src.w - w) take(c - (src.w - w));
        if ((flags & 0x1000) && r > src.h - w) take(r - (src.h - w));
        return L;
    }

    // Samples the source at integer pixel (c, r) with fractions (fx, fy),
    // or paints the background, and stores into destination pixel (X, Y).
    void pixel(LONG X, LONG Y, LONGLONG c, LONGLONG r, LONG fx, LONG fy, bool outside)
    {
        BYTE* dp;
        LONG dbit;
        dst.at(X, Y, dp, dbit);
        // The range is checked on the 64-bit values, before c and r are narrowed to LONG for
        // addressing.
        if (!outside && (c < 0 || r < 0 || c >= src.w || r >= src.h))
            outside = true;
        if (outside) {
            if (!soft) {
                x->pixA = background;
                x->pbDst = dp;
                x->nDstBit = dbit;
                x->pfnStore(x.get());
            }
            return;
        }
        src.at((LONG)c, (LONG)r, x->pbSrc, x->nSrcBit);
        // The bilinear fetch needs the next column and the next row. The last column and row have
        // no such neighbour inside the region, so they take the plain fetch and ignore the
        // fractions.
        if (c < src.w - 1 && r < src.h - 1) {
            x->nFracX = fx;
            x->nFracY = fy;
            x->nSrcRowStep = src.v.pitch;
            x->pfnFetchBilinear(x.get());
        } else {
            x->pfnFetch(x.get());
        }
        if (soft && feather > 0) {
            const LONG L = edgeWeight((LONG)c, (LONG)r);
            if (L) {
                old->pbSrc = dp;
                old->nSrcBit = dbit;
                old->pfnFetch(old.get());
                x->pixB = old->pixA;
                // With unit 8191, a depth of 6 gives 49146 as the 16-bit amount and 191 as the
                // 8-bit one. Both are set, so the compose function finds its amount at either
                // width.
                LONG t = L * unit;
                if (t > 65535)
                    t = 65535;
                x->Compose.wAmount = (WORD)t;
                x->Compose.bAmount8 = (BYTE)(t / 256);
                x->pfnCompose(x.get());
            }
        }
        x->pbDst = dp;
        x->nDstBit = dbit;
        x->pfnStore(x.get());
    }
};

// Lower limit for scales, which keeps the divisions by them away from zero. Negative scales also
// become 0.001, so they do not mirror the image.
inline double atLeast(double v) { return v < 0.001 ? 0.001 : v; }
// Clamps first because converting a double outside the 64-bit range is undefined.
inline LONGLONG trunc64(double v) { return (LONGLONG)(v > 9e18 ? 9e18 : v < -9e18 ? -9e18 : v); }

}  // namespace

YQEXPORT HRESULT YQAPI YqDibRotate(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                   const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                   const RECT* sRect, const tYQDIBINFOEXT* sExt, const tYQROTATEPARAMS* p,
                                   DWORD flags)
{
    if (!p)
        return E_POINTER;
    const double h = atLeast(p->fScaleXNum / atLeast(p->fScaleXDen)), v = atLeast(p->fScaleY);
    const double a = p->fAspect == 0 ? 1.0 : p->fAspect;
    const float bg[4] = {p->fRed, p->fGreen, p->fBlue, p->fAlpha};
    Walker w;
    bool work;
    HRESULT hr = w.prepare(dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, bg, p->fSoftEdges != 0, flags, h, work);
    if (!work)
        return hr;
    const double C = cos(p->fAngle) * 16384, S = sin(p->fAngle) * 16384;
    // Source movement per destination step in 1/16384 pixel: dx and dy for one column, ex and ey
    // for one row. Scales divide because the mapping runs backwards: at angle 0 and scale 2, dx is
    // 8192, half a source pixel.
    const LONGLONG dx = trunc64(C / h), dy = trunc64(-(S / v * a)), ex = trunc64(S / h / a), ey = trunc64(C / v);
    // The offsets make the destination centre land on the source centre. They use the already
    // truncated steps, so the terms cancel exactly there.
    const LONGLONG x0 = (LONGLONG)p->nSrcCenterX * 16384 - (LONGLONG)p->nDstCenterX * dx - (LONGLONG)p->nDstCenterY * ex;
    const LONGLONG y0 = (LONGLONG)p->nSrcCenterY * 16384 - (LONGLONG)p->nDstCenterX * dy - (LONGLONG)p->nDstCenterY * ey;
    for (LONG Y = 0; Y < w.dst.h; ++Y)
        for (LONG X = 0; X < w.dst.w; ++X) {
            const LONGLONG px = x0 + 8192 + X * dx + Y * ex, py = y0 + 8192 + X * dy + Y * ey;
            const bool outside = px < 0 || py < 0;
            w.pixel(X, Y, px >> 14, py >> 14, (LONG)(px & 0x3FFF), (LONG)(py & 0x3FFF), outside);
        }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibPerspRotate(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                        const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                        const RECT* sRect, const tYQDIBINFOEXT* sExt, const tYQPERSPROTATEPARAMS* p,
                                        DWORD flags)
{
    if (!p)
        return E_POINTER;
    const double h = atLeast((double)p->fScaleA * p->fScaleB), v = atLeast(p->fScaleG);
    const float bg[4] = {p->fRed, p->fGreen, p->fBlue, p->fAlpha};
    Walker w;
    bool work;
    HRESULT hr = w.prepare(dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, bg, p->fSoftEdges != 0, flags, h, work);
    if (!work)
        return hr;
    const double C = cos(p->fAngle) * 16384, S = sin(p->fAngle) * 16384;
    // A tilt near a right angle would make the cosine divisors vanish, so values within 0.001 of
    // zero are replaced by 0.001.
    auto awayFromZero = [](double c) { return (c > -0.001 && c < 0.001) ? 0.001 : c; };
    const double c1 = awayFromZero(cos(p->fTiltX)), c2 = awayFromZero(cos(p->fTiltY));
    const LONGLONG Dx = p->nDstCenterX, Dy = p->nDstCenterY, Sx = p->nSrcCenterX, Sy = p->nSrcCenterY;
    const LONGLONG Ex = p->nPerspCenterX, Ey = p->nPerspCenterY;
    const LONGLONG dx = trunc64(C / c2 / h), dy = trunc64(-(S / c2) / h);
    const LONGLONG ex = trunc64(S / c1 / v), ey = trunc64(C / c1 / v);
    const LONGLONG x0 = trunc64(-Dx * (C / c2 / h) - Dy * (S / c1 / v) + Sx * 16384.0);
    const LONGLONG y0 = trunc64(Dx * (S / c2) / h - Dy * (C / c1 / v) + Sy * 16384.0);
    const LONGLONG kx = trunc64(50 * sin(p->fTiltY) * (c2 < 0 ? -1 : 1) / h);
    const LONGLONG ky = trunc64(50 * sin(p->fTiltX) * (c1 < 0 ? -1 : 1) / v);
    // At least 1, so a destination one pixel wide does not divide by zero.
    const LONGLONG half = w.dst.w / 2 > 0 ? w.dst.w / 2 : 1;
    const LONGLONG qStep = kx * Ex / half;
    for (LONG Y = 0; Y < w.dst.h; ++Y) {
        LONGLONG xn = x0 + 8192 + Y * ex, yn = y0 + 8192 + Y * ey;
        // q is the perspective divisor, and 16384 means no change; with both tilts 0 it stays
        // there. With kx 25, Ex 100, half 100 and ky 0 it starts at 13884, grows by 25 a column
        // and reaches 16384 at column 100.
        LONGLONG q = ky * (Ey - 1 - Y) - kx * Ex + 16384;
        for (LONG X = 0; X < w.dst.w; ++X, xn += dx, yn += dy, q += qStep) {
            const LONGLONG qq = q ? q : 1;
            // Scales the distance from the perspective centre by 16384 / qq, then adds the centre
            // back. A zero divisor is replaced by 1 above.
            const LONGLONG c = (xn - Ex * 16384) / qq + Ex, r = (yn - Ey * 16384) / qq + Ey;
            // The remainder of a negative value is negative in C++, so 16384 is added and the
            // remainder taken again: -1 becomes 16383.
            const LONG fx = (LONG)(((xn % 16384) + 16384) % 16384), fy = (LONG)(((yn % 16384) + 16384) % 16384);
            w.pixel(X, Y, c, r, fx, fy, c < 0 || r < 0);
        }
    }
    return S_OK;
}
