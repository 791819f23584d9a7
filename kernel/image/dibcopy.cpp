// dibcopy.cpp - the general picture copy: clipping, conversion through the
// pixel exchange, scaled and sub-pixel walks.
#include <string.h>
#include <memory>
#include "talunk/colorquantizer.h"
#include "talunk/dibcopy.h"
#include "talunk/pixelxchg.h"
#include "talunk/scaling.h"
#include "copywalk.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

inline LONG width(const RECT& r) { return r.right - r.left; }
inline LONG height(const RECT& r) { return r.bottom - r.top; }

// One clip step of R against bounds B, moving the partner P in proportion.
// The partner moves by the part cut off R relative to R's own size, so that
// an unscaled copy stays unscaled when it is clipped.
void clipStep(RECT& R, RECT& P, const RECT& B)
{
    // Leaving early when nothing is cut also keeps the partner free of any rounding.
    if (R.left >= B.left && R.top >= B.top && R.right <= B.right && R.bottom <= B.bottom)
        return;
    // With no overlap, or an R without area, both rectangles are emptied together, so neither side
    // is left with something to copy.
    if (R.right <= B.left || R.left >= B.right || R.bottom <= B.top || R.top >= B.bottom ||
        R.right <= R.left || R.bottom <= R.top) {
        R = P = RECT{0, 0, 0, 0};
        return;
    }
    // Both widths are read before anything moves, because the left and the right cut are shares of
    // the original size.
    const LONGLONG rw = width(R), pw = width(P);
    LONGLONG cl = B.left - R.left, cr = R.right - B.right;
    if (cl < 0) cl = 0;
    if (cr < 0) cr = 0;
    if (width(B) > 0 && rw > 0) {
        // With bounds 0 to 100, R from -20 to 80 loses 20 of its 100 columns; a partner from 0 to
        // 50 loses 20 * 50 / 100 = 10 and starts at 10. The product is formed in 64 bits.
        P.left += (LONG)(cl * pw / rw);
        P.right -= (LONG)(cr * pw / rw);
    }
    R.left += (LONG)cl;
    R.right -= (LONG)cr;
    const LONGLONG rh = height(R), ph = height(P);
    LONGLONG ct = B.top - R.top, cb = R.bottom - B.bottom;
    if (ct < 0) ct = 0;
    if (cb < 0) cb = 0;
    if (height(B) > 0 && rh > 0) {
        P.top += (LONG)(ct * ph / rh);
        P.bottom -= (LONG)(cb * ph / rh);
    }
    R.top += (LONG)ct;
    R.bottom -= (LONG)cb;
}

}  // namespace

// Clips the source to its bitmap and then the destination to its own, each time moving the other
// rectangle in proportion. A missing header counts as a bitmap of size zero, and each of the three
// outputs may be null.
YQEXPORT void YQAPI YqDibPrepareRects(const BITMAPINFOHEADER* dh, RECT* dOut, const RECT* dRect,
                                      const BITMAPINFOHEADER* sh, RECT* sOut, const RECT* sRect, LONG* clip)
{
    const RECT dB = {0, 0, dh ? dh->biWidth : 0, dh ? dh->biHeight : 0};
    const RECT sB = {0, 0, sh ? sh->biWidth : 0, sh ? sh->biHeight : 0};
    RECT d = dRect ? *dRect : dB, s = sRect ? *sRect : sB;
    // Kept unclipped, so that the cuts reported below include both clip steps.
    const RECT s0 = s;
    clipStep(s, d, sB);
    clipStep(d, s, dB);
    // Columns and rows removed from the source rectangle, in the order left, top, right, bottom.
    // The feathered copy uses them to continue an edge that was cut.
    LONG c[4] = {s.left - s0.left, s.top - s0.top, s0.right - s.right, s0.bottom - s.bottom};
    if (width(s) <= 0 || height(s) <= 0)
        c[0] = c[1] = c[2] = c[3] = 0;
    // Without a rectangle a side stands for its whole bitmap, even if clipping the partner moved
    // it. If the partner was cut, the two sizes can then differ and the copy becomes a scaled one.
    if (!sRect) {
        s = sB;
        c[0] = c[1] = c[2] = c[3] = 0;
    }
    if (!dRect)
        d = dB;
    if (dOut) *dOut = d;
    if (sOut) *sOut = s;
    if (clip) memcpy(clip, c, sizeof(c));
}

namespace {

// Describes one side of the copy in memory order, in which the picture's bottom row comes first.
void fillSide(tYQDIBCOPYSIDE& side, const DibView& v, const RECT& r)
{
    side.pbih = v.h;
    side.pBits = v.bits;
    // The rectangle counts from the top, the memory from the bottom, so the first row in memory is
    // the rectangle's last: in a bitmap 100 high a bottom of 30 starts at memory row 70.
    side.pFirstRow = v.bits + (LONG_PTR)(v.height - r.bottom) * v.pitch + ((LONG_PTR)v.bpp * r.left) / 8;
    // Pixels smaller than a byte may begin inside one: at 1 bit per pixel a left edge of 13 means
    // byte 1, bit 5.
    side.nBitOffset = (LONG)(((LONGLONG)v.bpp * r.left) % 8);
    side.rc = r;
    side.nWidth = width(r);
    side.nHeight = height(r);
    side.lPitch = v.pitch;
    side.pColors = colourTable(v.h);
}

inline bool insideBitmap(const RECT& r, const DibView& v)
{
    return r.left >= 0 && r.top >= 0 && r.right <= v.width && r.bottom <= v.height && r.right > r.left &&
           r.bottom > r.top;
}

}  // namespace

// Returns 1 when the record is ready and 0 when there is nothing to copy or a step failed. After a
// 1 the caller has to finish with DibCleanupCopyParam, as the record may own a quantizer.
YQEXPORT int YQAPI DibPrepareCopyParam(tYQDIBGENERICPARAMS* p, const BITMAPINFOHEADER* dh, void* dBits,
                                       const RECT* dRect, const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh,
                                       const void* sBits, const RECT* sRect, const tYQDIBINFOEXT* sExt, DWORD flags)
{
    if (!p)
        return 0;
    memset(p, 0, sizeof(*p));
    DibView s, d;
    if (!locate(s, sh, sBits, sExt))
        return 0;
    RECT dr, sr;
    YqDibPrepareRects(dh, &dr, dRect, sh, &sr, sRect, p->Clip);
    if (!locate(d, dh, dBits, dExt))
        return 0;
    // Rectangles given by the caller may still lie outside when the partner
    // was not given; both must lie inside their bitmaps to be walked.
    if (!insideBitmap(sr, s) || !insideBitmap(dr, d))
        return 0;
    // Destinations of types 23 and 24 need a map built from their header to turn colours into
    // stored values. This is the last step that can fail, so a return of 0 leaves no quantizer
    // behind.
    if (d.type == 23 || d.type == 24) {
        if (FAILED(YqDibCreateColorQuantizer(&p->pQuantizer, dh)))
            return 0;
    }
    fillSide(p->Dst, d, dr);
    fillSide(p->Src, s, sr);
    p->dwFlags = flags;
    p->fScaled = (width(sr) != width(dr) || height(sr) != height(dr)) ? 1 : 0;
    if (!p->fScaled) {
        p->xStep = p->yStep = 0x4000;
    } else {
        const LONGLONG sw = width(sr), sh2 = height(sr), dw = width(dr), dhh = height(dr);
        // Steps run from first pixel to first pixel and from last to last: 5 source columns over 9
        // give 4 * 0x4000 / 8 = 0x2000, half a pixel. A single destination column is handled apart
        // because dw - 1 would be zero.
        p->xStep = (LONG)(dw > 1 ? (sw - 1) * 0x4000 / (dw - 1) : (sw - 1) * 0x4000);
        p->yStep = (LONG)(dhh > 1 ? (sh2 - 1) * 0x4000 / (dhh - 1) : (sh2 - 1) * 0x4000);
    }
    return 1;
}

namespace {

// Takes the pointer by reference and clears it, so a second cleanup of the same record does not
// free the map again.
void releaseQuantizer(BYTE*& map)
{
    YqDibFreeColorQuantizer(map);
    map = nullptr;
}

}  // namespace

YQEXPORT void YQAPI DibCleanupCopyParam(tYQDIBGENERICPARAMS* p)
{
    if (p)
        releaseQuantizer(p->pQuantizer);
}

namespace {

// Splits a column into a byte address and a bit offset: column 3 at 4 bits per pixel is byte 1,
// bit 4.
inline void setSource(tYQDIBXCHGPARAMS* x, BYTE* row, int bpp, LONG col)
{
    x->pbSrc = row + ((LONG_PTR)bpp * col) / 8;
    x->nSrcBit = (LONG)(((LONGLONG)bpp * col) % 8);
}

inline BYTE floatByte(float f)
{
    float v = f * 255.0f;
    // The negated test sends NaN to 0 along with negative values. Values of 1.0 and above give
    // 255; the rest is cut, so 0.5 gives 127.
    return (BYTE)(!(v > 0) ? 0 : v >= 255 ? 255 : (int)v);
}

}  // namespace

namespace talunk::image {

// Moves pixels from source to destination through the exchange record x. Unscaled rows may take a
// direct route; scaled ones are positioned pixel by pixel in 14-bit fixed point, where 0x4000 is
// one source pixel.
void plainWalk(tYQDIBGENERICPARAMS& g, tYQDIBXCHGPARAMS* x, bool exchangeOnly)
{
    const int sbpp = typeBits(YqGetPixelType(g.Src.pbih));
    const int st = x->eSrcType, dt = x->eDstType;
    const LONG dw = g.Dst.nWidth, dh = g.Dst.nHeight, sw = g.Src.nWidth, sh = g.Src.nHeight;
    if (!g.fScaled) {
        BYTE* srow = g.Src.pFirstRow;
        BYTE* drow = g.Dst.pFirstRow;
        for (LONG y = 0; y < dh; ++y, srow += g.Src.lPitch, drow += g.Dst.lPitch) {
            // Direct route from float to byte channels, four per pixel and in unchanged order,
            // without the exchange record.
            if (!exchangeOnly && st == 32 && (dt == 28 || dt == 29)) {
                const float* f = (const float*)srow;
                for (LONG i = 0; i < 4 * dw; ++i)
                    drow[i] = floatByte(f[i]);
            } else if (!exchangeOnly && st == dt && sbpp > 8) {
                // Equal types of more than 8 bits per pixel need no conversion, so the row is
                // moved as bytes. memmove permits the two rows to overlap.
                memmove(drow, srow, (size_t)dw * sbpp / 8);
            } else {
                // Positions are set only at the start of a row. The fetch and store functions must
                // advance them, since the loops below do not.
                x->pbSrc = srow;
                x->nSrcBit = g.Src.nBitOffset;
                x->pbDst = drow;
                x->nDstBit = g.Dst.nBitOffset;
                // Groups of four first, then the rest singly: a width of 10 takes two groups and
                // two single pixels.
                for (LONG i = 0; i < dw / 4; ++i) {
                    x->pfnFetch4(x);
                    x->pfnStore4(x);
                }
                for (LONG i = 0; i < dw % 4; ++i) {
                    x->pfnFetch(x);
                    x->pfnStore(x);
                }
            }
        }
        return;
    }
    LONG xStep = g.xStep, yStep = g.yStep;
    // For these modes the plain size ratio replaces the prepared step: 5 columns over 10 give
    // 8192, where the end-to-end step would be 7281. With exchangeOnly the prepared steps stay in
    // force.
    if (!exchangeOnly && (g.dwFlags & 15) <= 2) {
        xStep = (LONG)((LONGLONG)sw * 0x4000 / dw);
        yStep = (LONG)((LONGLONG)sh * 0x4000 / dh);
    }
    LONGLONG y = 0;
    for (LONG i = 0; i < dh; ++i, y += yStep) {
        LONG srow = (LONG)(y >> 14);
        // The last output row is tied to the last source row, whatever rounding has collected in
        // y.
        if (i == dh - 1 || srow > sh - 1)
            srow = sh - 1;
        x->nFracY = (LONG)(y & 0x3FFF);
        // A row step of zero makes a fetch that blends two rows read the same row twice instead of
        // the memory past the last one.
        x->nSrcRowStep = (i == dh - 1 || sh == 1 || srow == sh - 1) ? 0 : g.Src.lPitch;
        if (srow == sh - 1)
            x->nFracY = 0;
        BYTE* row = g.Src.pFirstRow + (LONG_PTR)srow * g.Src.lPitch;
        LONG bitBase = g.Src.nBitOffset;
        x->pbDst = g.Dst.pFirstRow + (LONG_PTR)i * g.Dst.lPitch;
        x->nDstBit = g.Dst.nBitOffset;
        LONGLONG xs = 0;
        for (LONG j = 0; j < dw; ++j, xs += xStep) {
            LONG col = (LONG)(xs >> 14);
            // The last column has no neighbour to the right, so it is fetched with vertical
            // blending only.
            bool last = (j == dw - 1) || sw == 1 || col >= sw - 1;
            if (last)
                col = sw - 1;
            // Positions inside the source row, counted from the row's first pixel.
            LONGLONG bitpos = (LONGLONG)bitBase + (LONGLONG)sbpp * col;
            // Set anew for each pixel because scaled steps are irregular, whereas the destination
            // position is set per row and moved on by the store.
            x->pbSrc = row + bitpos / 8;
            x->nSrcBit = (LONG)(bitpos % 8);
            if (last) {
                x->nFracX = 0;
                x->pfnFetchVertical(x);
            } else {
                x->nFracX = (LONG)(xs & 0x3FFF);
                x->pfnFetchBilinear(x);
            }
            x->pfnStore(x);
        }
    }
}

}  // namespace talunk::image

namespace {


// Feather count of a pixel at row i, column j (memory order from the
// rectangle's start): how many steps it lies inside a feathered edge.
struct Feather {
    DWORD flags;
    LONG a, width, height, clip[4];
    // The four edges are tested independently and the largest count wins, so corners are not
    // feathered twice. With a of 4 and one column already cut at the left, columns 0, 1 and 2
    // count 3, 2 and 1, and column 3 counts 0.
    LONG count(LONG i, LONG j) const
    {
        LONG w = 0;
        auto take = [&w](LONG v) { if (v > w) w = v; };
        if ((flags & YQDIBCOPY_FEATHER_START) && i + clip[1] < a)
            take(a - clip[1] - i);
        if ((flags & YQDIBCOPY_FEATHER_END) && i - clip[3] >= height - a)
            take(i + a - clip[3] - height + 1);
        if ((flags & YQDIBCOPY_FEATHER_LEFT) && j + clip[0] < a)
            take(a - clip[0] - j);
        if ((flags & YQDIBCOPY_FEATHER_RIGHT) && j - clip[2] >= width - a)
            take(j + a - clip[2] - width + 1);
        return w;
    }
};

// Copy whose feathered edges blend the new pixel with the one already in
// the destination by operator 3: the further out, the more of the old.
void featherWalk(tYQDIBGENERICPARAMS& g, tYQDIBXCHGPARAMS* x, tYQDIBXCHGPARAMS* old)
{
    const int sbpp = typeBits(x->eSrcType), dbpp = typeBits(x->eDstType);
    const LONG dw = g.Dst.nWidth, dh = g.Dst.nHeight, sw = g.Src.nWidth, sh = g.Src.nHeight;
    LONG xStep = 0x4000, yStep = 0x4000;
    // The width of the feather sits in bits 16 to 23 of the flags, so it is at most 255.
    Feather f = {g.dwFlags, (LONG)((g.dwFlags >> 16) & 0xFF), dw, dh, {g.Clip[0], g.Clip[1], g.Clip[2], g.Clip[3]}};
    if (g.fScaled) {
        xStep = g.xStep;
        yStep = g.yStep;
        if ((g.dwFlags & 15) <= 2) {
            xStep = (LONG)((LONGLONG)sw * 0x4000 / dw);
            yStep = (LONG)((LONGLONG)sh * 0x4000 / dh);
        }
        const LONG big = xStep > yStep ? xStep : yStep;
        // In a scaled copy the feather is measured in source pixels, because count is then called
        // with source positions. A width of 8 at a step of two source pixels becomes 16; the
        // larger of the two steps decides.
        f.a = (LONG)((LONGLONG)f.a * big / 0x4000);
        f.width = sw;
        f.height = sh;
        f.clip[0] = (LONG)((LONGLONG)g.Clip[0] * xStep / 0x4000);
        f.clip[2] = (LONG)((LONGLONG)g.Clip[2] * xStep / 0x4000);
        f.clip[1] = (LONG)((LONGLONG)g.Clip[1] * yStep / 0x4000);
        f.clip[3] = (LONG)((LONGLONG)g.Clip[3] * yStep / 0x4000);
    }
    // The added one avoids a division by zero and keeps some of the new pixel at the very edge: a
    // width of 4 gives steps of 13107, so the outermost pixel takes 52428 of 65535 from the old
    // one.
    const LONG weightStep = 0xFFFF / (f.a + 1);
    LONGLONG y = 0;
    for (LONG i = 0; i < dh; ++i, y += yStep) {
        LONG srow = g.fScaled ? (LONG)(y >> 14) : i;
        if (g.fScaled && (i == dh - 1 || srow > sh - 1))
            srow = sh - 1;
        x->nFracY = srow == sh - 1 ? 0 : (LONG)(y & 0x3FFF);
        x->nSrcRowStep = (!g.fScaled || sh == 1 || srow == sh - 1) ? 0 : g.Src.lPitch;
        BYTE* row = g.Src.pFirstRow + (LONG_PTR)srow * g.Src.lPitch;
        BYTE* drow = g.Dst.pFirstRow + (LONG_PTR)i * g.Dst.lPitch;
        LONGLONG xs = 0;
        for (LONG j = 0; j < dw; ++j, xs += xStep) {
            LONG col = g.fScaled ? (LONG)(xs >> 14) : j;
            const bool last = g.fScaled && (j == dw - 1 || sw == 1 || col >= sw - 1);
            if (last)
                col = sw - 1;
            const LONGLONG bitpos = (LONGLONG)g.Src.nBitOffset + (LONGLONG)sbpp * col;
            x->pbSrc = row + bitpos / 8;
            x->nSrcBit = (LONG)(bitpos % 8);
            if (!g.fScaled) {
                x->pfnFetch(x);
            } else if (last) {
                x->nFracX = 0;
                x->pfnFetchVertical(x);
            } else {
                x->nFracX = (LONG)(xs & 0x3FFF);
                x->pfnFetchBilinear(x);
            }
            // The destination address is worked out per pixel because the same place is read
            // through old and then written through x.
            const LONGLONG dpos = (LONGLONG)g.Dst.nBitOffset + (LONGLONG)dbpp * j;
            BYTE* dp = drow + dpos / 8;
            const LONG dbit = (LONG)(dpos % 8);
            const LONG w = f.count(g.fScaled ? srow : i, g.fScaled ? col : j);
            // Pixels inside the feather's inner border skip the read of the destination and are
            // stored as fetched.
            if (w > 0) {
                old->pbSrc = dp;
                old->nSrcBit = dbit;
                old->pfnFetch(old);
                // The old pixel becomes the layer and the new one in pixA is the base, so a larger
                // amount brings back more of the old. Both records must use the same channel width
                // for this copy to make sense.
                x->pixB = old->pixA;
                LONG t = w * weightStep;
                if (t > 0xFFFF)
                    t = 0xFFFF;
                // Both amounts are set because the record may work on 16-bit channels or on bytes;
                // 52428 becomes 204 for bytes.
                x->Compose.wAmount = (WORD)t;
                x->Compose.bAmount8 = (BYTE)(t / 256);
                x->pfnCompose(x);
            }
            x->pbDst = dp;
            x->nDstBit = dbit;
            x->pfnStore(x);
        }
    }
}

}  // namespace

// Prepares a copy whose rectangles are given in 14-bit units, 0x4000 to a pixel. Returns 0 for
// areas under one pixel in either direction; after a 1 the caller must call
// DibCleanupSubpixelParam.
YQEXPORT int YQAPI DibPrepareSubpixelParam(tYQDIBSUBPIXELPARAMS* p, const BITMAPINFOHEADER* dh, void* dBits,
                                           const RECT* dRect, const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh,
                                           const void* sBits, const RECT* sRect, const tYQDIBINFOEXT* sExt,
                                           DWORD flags)
{
    if (!p)
        return 0;
    memset(p, 0, sizeof(*p));
    DibView s, d;
    if (!locate(s, sh, sBits, sExt) || !locate(d, dh, dBits, dExt))
        return 0;
    const LONGLONG sW = (LONGLONG)s.width << 14, sH = (LONGLONG)s.height << 14;
    const LONGLONG dW = (LONGLONG)d.width << 14, dH = (LONGLONG)d.height << 14;
    // Positions are kept in 32 bits, which limits each side of both bitmaps to 131071 pixels.
    if (sW > 0x7FFFFFFF || sH > 0x7FFFFFFF || dW > 0x7FFFFFFF || dH > 0x7FFFFFFF)
        return 0;
    RECT D = dRect ? *dRect : RECT{0, 0, (LONG)dW, (LONG)dH};
    RECT S = sRect ? *sRect : RECT{0, 0, (LONG)sW, (LONG)sH};
    RECT sc = S;
    if (sc.left < 0) sc.left = 0;
    if (sc.top < 0) sc.top = 0;
    if (sc.right > sW) sc.right = (LONG)sW;
    if (sc.bottom > sH) sc.bottom = (LONG)sH;
    if (width(sc) < 0x4000 || height(sc) < 0x4000 || width(D) < 0x4000 || height(D) < 0x4000)
        return 0;
    // Source distance per destination pixel: 2 source pixels over 4 destination pixels give
    // 0x2000.
    const LONGLONG scaleX = (LONGLONG)width(sc) * 0x4000 / width(D);
    const LONGLONG scaleY = (LONGLONG)height(sc) * 0x4000 / height(D);
    // An extreme enlargement can round the scale to zero, and the scale is a divisor below.
    if (scaleX <= 0 || scaleY <= 0)
        return 0;
    RECT dc = D;
    if (dc.left < 0) dc.left = 0;
    if (dc.top < 0) dc.top = 0;
    if (dc.right > dW) dc.right = (LONG)dW;
    if (dc.bottom > dH) dc.bottom = (LONG)dH;
    if (width(dc) < 0x4000 || height(dc) < 0x4000)
        return 0;
    // Source mapped into the destination, intersected with the clipped
    // destination, and mapped back.
    LONGLONG ml = D.left + (LONGLONG)0 * 0x4000 / scaleX;
    LONGLONG mr = D.left + (LONGLONG)width(sc) * 0x4000 / scaleX;
    LONGLONG mt = D.top;
    LONGLONG mb = D.top + (LONGLONG)height(sc) * 0x4000 / scaleY;
    // Only the part of the destination that the source reaches and that lies within the bitmap is
    // mapped back.
    if (ml < dc.left) ml = dc.left;
    if (mt < dc.top) mt = dc.top;
    if (mr > dc.right) mr = dc.right;
    if (mb > dc.bottom) mb = dc.bottom;
    RECT src;
    // If D starts one pixel left of the bitmap and the scale is 0x2000, the visible part starts
    // 0x4000 into D and thus half a pixel into the source.
    src.left = (LONG)(sc.left + ((ml - D.left) * scaleX >> 14));
    src.right = (LONG)(sc.left + ((mr - D.left) * scaleX >> 14));
    src.top = (LONG)(sc.top + ((mt - D.top) * scaleY >> 14));
    src.bottom = (LONG)(sc.top + ((mb - D.top) * scaleY >> 14));
    // Guards against rounding in the two mappings pushing the result outside the clipped source.
    if (src.left < sc.left) src.left = sc.left;
    if (src.top < sc.top) src.top = sc.top;
    if (src.right > sc.right) src.right = sc.right;
    if (src.bottom > sc.bottom) src.bottom = sc.bottom;
    if (d.type == 23 || d.type == 24) {
        if (FAILED(YqDibCreateColorQuantizer(&p->pQuantizer, dh)))
            return 0;
    }
    p->pDstHeader = dh;
    // Rows are counted from the top here, unlike in fillSide: the start is the last row in memory
    // and the step is the negated pitch.
    p->pDstTop = d.bits + (LONG_PTR)d.pitch * (d.height - 1);
    p->lDstStep = -d.pitch;
    p->pDstColors = colourTable(dh);
    p->rcDstClip = dc;
    p->rcDst = D;
    p->pSrcHeader = sh;
    p->pSrcTop = s.bits + (LONG_PTR)s.pitch * (s.height - 1);
    p->lSrcStep = -s.pitch;
    p->pSrcColors = colourTable(sh);
    p->rcSrc = src;
    p->rcSrcClip = sc;
    // Measured between the first and the last pixel: 3 source pixels over 5 give 2 * 0x4000 / 4 =
    // 0x2000. Below two destination pixels the step is 0, which also avoids dividing by zero at
    // exactly one.
    p->xStep = width(dc) >= 0x8000 ? (LONG)(((LONGLONG)width(src) - 0x4000) * 0x4000 / (width(dc) - 0x4000)) : 0;
    p->yStep = height(dc) >= 0x8000 ? (LONG)(((LONGLONG)height(src) - 0x4000) * 0x4000 / (height(dc) - 0x4000)) : 0;
    // A source part narrower than one pixel would give a negative step and walk backwards.
    if (p->xStep < 0) p->xStep = 0;
    if (p->yStep < 0) p->yStep = 0;
    p->xScale = (LONG)scaleX;
    p->yScale = (LONG)scaleY;
    p->dwFlags = flags;
    return 1;
}

YQEXPORT void YQAPI DibCleanupSubpixelParam(tYQDIBSUBPIXELPARAMS* p)
{
    if (p)
        releaseQuantizer(p->pQuantizer);
}

namespace {

// Coverage (14-bit) of pixel i of the span lo..hi (14-bit units).
inline LONG coverage(LONG lo, LONG hi, LONG i)
{
    const LONG first = lo >> 14, last = (hi + 0x3FFF) >> 14;
    // When the span lies within one pixel, both ends cut the same pixel and its length is the
    // coverage.
    if (last - first == 1)
        return hi - lo;
    if (i == first)
        return 0x4000 - (lo & 0x3FFF);
    if (i == last - 1)
        return hi - (last - 1) * 0x4000;
    return 0x4000;
}

void blendInto(tYQDIBXCHGPARAMS* x, const tYQPIXEL64& src, LONG cov)
{
    // pixA holds the destination pixel; the source is blended over it.
    if (x->fdwMode & YQXCHG_16BIT) {
        // Brings the coverage to the 16-bit weight scale: half a pixel, 8192, becomes 32767. The
        // difference may be negative, hence the signed 64-bit product. Alpha is blended like the
        // colours.
        const LONGLONG w = (LONGLONG)cov * 0xFFFF / 0x4000;
        WORD* d = &x->pixA.b;
        const WORD* s = &src.b;
        for (int k = 0; k < 4; ++k)
            d[k] = (WORD)(d[k] + (((LONGLONG)s[k] - d[k]) * w >> 16));
    } else {
        // The same for bytes on a scale of 255: a coverage of 8192 gives 127.
        const int w = (int)((LONGLONG)cov * 255 / 0x4000);
        BYTE* d = (BYTE*)&x->pixA;
        const BYTE* s = (const BYTE*)&src;
        for (int k = 0; k < 4; ++k)
            d[k] = (BYTE)(d[k] + ((s[k] - d[k]) * w) / 256);
    }
}

}  // namespace

namespace talunk::image {

void subpixelWalk(tYQDIBSUBPIXELPARAMS& p, tYQDIBXCHGPARAMS* x, tYQDIBXCHGPARAMS* dx, LONG sh)
{
    const int sbpp = typeBits(x->eSrcType), dbpp = typeBits(x->eDstType);
    const LONG sw = p.pSrcHeader->biWidth;
    const RECT& dc = p.rcDstClip;
    // The range is rounded outward so that partly covered pixels at both ends are visited.
    const LONG c0 = dc.left >> 14, c1 = (dc.right + 0x3FFF) >> 14;
    const LONG r0 = dc.top >> 14, r1 = (dc.bottom + 0x3FFF) >> 14;
    LONGLONG sy = p.rcSrc.top;
    for (LONG yrow = r0; yrow < r1; ++yrow) {
        const LONG rc = coverage(dc.top, dc.bottom, yrow);
        LONG srow = (LONG)(sy >> 14);
        if (srow > sh - 1) srow = sh - 1;
        if (srow < 0) srow = 0;
        BYTE* srcRow = p.pSrcTop + (LONG_PTR)srow * p.lSrcStep;
        x->nFracY = (LONG)(sy & 0x3FFF);
        // On the last readable row the step is zero, so the fetch does not reach beyond it; srow
        // itself is limited just above.
        x->nSrcRowStep = srow >= sh - 1 ? 0 : p.lSrcStep;
        BYTE* dstRow = p.pDstTop + (LONG_PTR)yrow * p.lDstStep;
        LONGLONG sx = p.rcSrc.left;
        for (LONG col = c0; col < c1; ++col) {
            const LONG cc = coverage(dc.left, dc.right, col);
            LONG scol = (LONG)(sx >> 14);
            if (scol > sw - 1) scol = sw - 1;
            if (scol < 0) scol = 0;
            setSource(x, srcRow, sbpp, scol);
            if (scol >= sw - 1 || sw == 1) {
                x->nFracX = 0;
                x->pfnFetchVertical(x);
            } else {
                x->nFracX = (LONG)(sx & 0x3FFF);
                x->pfnFetchBilinear(x);
            }
            BYTE* dp = dstRow + ((LONG_PTR)dbpp * col) / 8;
            LONG dbit = (LONG)(((LONGLONG)dbpp * col) % 8);
            // Row and column coverage multiply: a corner covered by half in both directions gets
            // 4096, a quarter.
            const LONG cov = (LONG)(((LONGLONG)rc * cc) >> 14);
            if (cov < 0x4000) {
                // The fetched pixel is set aside while dx reads the destination into its own pixA.
                // The blended result goes back to x, because x is the record that converts to the
                // destination type and stores.
                tYQPIXEL64 s = x->pixA;
                dx->pbSrc = dp;
                dx->nSrcBit = dbit;
                dx->pfnFetch(dx);
                blendInto(dx, s, cov);
                x->pixA = dx->pixA;
            }
            x->pbDst = dp;
            x->nDstBit = dbit;
            x->pfnStore(x);
            // After a partly covered first column the source advances only by the covered share:
            // with coverage 8192 and a step of 0x4000 it moves 8192, which lines up the whole
            // pixels that follow. Rows are handled likewise.
            sx += (col == c0) ? ((LONGLONG)p.xStep * cc >> 14) : p.xStep;
        }
        sy += (yrow == r0) ? ((LONGLONG)p.yStep * rc >> 14) : p.yStep;
    }
}

}  // namespace talunk::image

namespace {

// Hands the copy to the scaling functions, which get the address of the top row with a negative
// pitch so that their rows count downward from the top. The sub flag tells whether the rectangles
// are in 14-bit units.
HRESULT toScaler(const DibView& d, const RECT* dRect, const DibView& s, const RECT* sRect, DWORD flags, bool sub)
{
    SIZE ds = {d.width, d.height}, ss = {s.width, s.height};
    BYTE* dTop = d.bits + (LONG_PTR)d.pitch * (d.height - 1);
    BYTE* sTop = s.bits + (LONG_PTR)s.pitch * (s.height - 1);
    const int bpp = s.bpp / 8;
    const int area = (flags & YQDIBCOPY_AVERAGE) ? 1 : 0;
    if (flags & YQDIBCOPY_BICUBIC)
        return sub ? YqDibScale_BiCubicSubPixel(dTop, &ds, -d.pitch, dRect, sTop, &ss, -s.pitch, sRect, bpp, area)
                   : YqDibScale_BiCubic(dTop, &ds, -d.pitch, dRect, sTop, &ss, -s.pitch, sRect, bpp, area);
    return sub ? YqDibScale_BilinearSubPixel(dTop, &ds, -d.pitch, dRect, sTop, &ss, -s.pitch, sRect, bpp, area)
               : YqDibScale_Bilinear(dTop, &ds, -d.pitch, dRect, sTop, &ss, -s.pitch, sRect, bpp, area);
}

// Only pairs that need no channel conversion qualify: types 28 and 29 in any combination, or 32 on
// both sides.
inline bool scalerPair(int dt, int st)
{
    return ((dt == 28 || dt == 29) && (st == 28 || st == 29)) || (dt == 32 && st == 32);
}

}  // namespace

// Chooses between three routes: sub-pixel rectangles, the scaler for matching types, and the
// general walk through the exchange record. Bitmaps that cannot be located and rectangles that
// leave nothing to copy end with S_OK.
YQEXPORT HRESULT YQAPI YqDibCopy(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                 const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                 const RECT* sRect, const tYQDIBINFOEXT* sExt, DWORD flags)
{
    DibView d, s;
    if (!locate(d, dh, dBits, dExt) || !locate(s, sh, sBits, sExt))
        return S_OK;
    RECT dr, sr;
    const RECT* pd = dRect;
    const RECT* ps = sRect;
    if (flags & YQDIBCOPY_SUBPIXEL) {
        auto whole = [](const RECT* r) {
            // Joining the four edges with OR lets one mask find a fraction in any of them. A null
            // rectangle means the whole bitmap and so counts as whole.
            return !r || !((r->left | r->top | r->right | r->bottom) & 0x3FFF);
        };
        if (whole(dRect) && whole(sRect)) {
            // Rectangles without fractions are turned into pixel units and the flag is dropped, so
            // the ordinary routes below handle them. A null rectangle stays null.
            if (dRect) { dr = {dRect->left >> 14, dRect->top >> 14, dRect->right >> 14, dRect->bottom >> 14}; pd = &dr; }
            if (sRect) { sr = {sRect->left >> 14, sRect->top >> 14, sRect->right >> 14, sRect->bottom >> 14}; ps = &sr; }
            flags &= ~YQDIBCOPY_SUBPIXEL;
        } else {
            if (scalerPair(d.type, s.type))
                return toScaler(d, dRect, s, sRect, flags, true);
            std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord),
                dx(new (std::nothrow) XchgRecord);
            if (!x || !dx)
                return E_OUTOFMEMORY;
            tYQDIBSUBPIXELPARAMS p;
            if (!DibPrepareSubpixelParam(&p, dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, flags))
                return S_OK;
            const DWORD mode = flags & 0x00FF01FF;
            // The order matters: dx takes over the mode that preparing x settled on, so both hold
            // pixels in the same form. It reads and writes the destination's type, because it
            // fetches the old pixels for blending.
            if (SUCCEEDED(DibPrepareXchgParam(d.type, s.type, mode, x.get(), nullptr)) &&
                SUCCEEDED(DibPrepareXchgParam(d.type, d.type, x->fdwMode, dx.get(), nullptr))) {
                if (s.type == 23 || s.type == 24)
                    setSourceColours(x.get(), sh);
                // For dx the destination is also the source, so it needs the destination's
                // colours.
                if (d.type == 23 || d.type == 24)
                    setSourceColours(dx.get(), dh);
                // Only lent to the record: p keeps the quantizer, which is released after the walk
                // and also when preparing a record failed.
                x->pInverseMap = p.pQuantizer;
                subpixelWalk(p, x.get(), dx.get(), sh->biHeight);
            }
            DibCleanupSubpixelParam(&p);
            return S_OK;
        }
    }
    if (scalerPair(d.type, s.type))
        return toScaler(d, pd, s, ps, flags, false);
    tYQDIBGENERICPARAMS g;
    if (!DibPrepareCopyParam(&g, dh, dBits, pd, dExt, sh, sBits, ps, sExt, flags))
        return S_OK;
    std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
    // Feathering needs at least one edge flag and a width other than zero; if either is missing
    // the copy is a plain one.
    const bool feather = (flags & 0xF000) && ((flags >> 16) & 0xFF);
    if (x && !feather && SUCCEEDED(DibPrepareXchgParam(d.type, s.type, flags & 0x00FF01FF, x.get(), nullptr))) {
        if (s.type == 23 || s.type == 24)
            setSourceColours(x.get(), sh);
        x->pInverseMap = g.pQuantizer;
        plainWalk(g, x.get(), false);
    } else if (x && feather) {
        std::unique_ptr<XchgRecord> old(new (std::nothrow) XchgRecord);
        tYQCOMPOSEPARAMS mix = {};
        // Only the operator is chosen here; featherWalk sets the amounts for each pixel it blends.
        mix.eOp = 3;
        if (old && SUCCEEDED(DibPrepareXchgParam(d.type, s.type, flags & 0x00FF01FF, x.get(), &mix)) &&
            SUCCEEDED(DibPrepareXchgParam(d.type, d.type, x->fdwMode, old.get(), nullptr))) {
            if (s.type == 23 || s.type == 24)
                setSourceColours(x.get(), sh);
            if (d.type == 23 || d.type == 24)
                setSourceColours(old.get(), dh);
            x->pInverseMap = g.pQuantizer;
            featherWalk(g, x.get(), old.get());
        }
    }
    // Reached on every path once g was prepared, even when x could not be allocated, so the
    // quantizer is released in each case.
    DibCleanupCopyParam(&g);
    return x ? S_OK : E_OUTOFMEMORY;
}
