// blend.cpp - a source region composited into a destination region through
// the pixel exchange: the plain blend, soft rectangle edges, the soft
// outline of the key modes and the keyed blend with its softened mask.
#include <string.h>
#include <memory>
#include <new>
#include <vector>
#include "talunk/blend.h"
#include "talunk/dibcopy.h"
#include "talunk/pixelxchg.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Maps 0 to 1 onto the full channel range, cutting off the fraction: 0.5 gives 32767, or 127 in
// the 8-bit version below. Values outside are clamped and NaN becomes 0.
inline WORD scale16(double v) { v *= 65535.0; return (WORD)(!(v > 0) ? 0 : v > 65535 ? 65535 : v); }
inline BYTE scale8(double v) { v *= 255.0; return (BYTE)(!(v > 0) ? 0 : v > 255 ? 255 : v); }

// The exchange parameter block from the floats of the blend.
tYQCOMPOSEPARAMS block(LONG mode, const double colour[4], double f1, double f2, double f3)
{
    // Colour and factors are stored in both 16-bit and 8-bit form, so the same block serves
    // whichever pixel width the exchange settles on.
    tYQCOMPOSEPARAMS c = {};
    c.eOp = mode;
    for (int k = 0; k < 4; ++k) {
        c.Key16[k] = scale16(colour[k]);
        c.Key8[k] = scale8(colour[k]);
    }
    c.nTolerance = scale16(f1);
    c.wAmount = scale16(f2);
    c.wAmount2 = scale16(f3);
    c.sTolerance8 = scale8(f1);
    c.bAmount8 = scale8(f2);
    c.bAmount2_8 = scale8(f3);
    return c;
}

// Colour in the block's channel order blue, green, red, alpha.
void colourOf(const tYQBLENDPARAMS& p, double c[4])
{
    c[0] = p.fBlue;
    c[1] = p.fGreen;
    c[2] = p.fRed;
    c[3] = p.fAlpha;
}

// What the blend passes share: the prepared geometry, the pixel types with their bits per pixel,
// and the caller's flags. YqDibBlend fills it once, and the passes take it as const.
struct Context {
    tYQDIBGENERICPARAMS g;
    int sbpp = 0, dbpp = 0, st = 0, dt = 0;
    DWORD flags = 0;
    LONG w() const { return g.Dst.nWidth; }
    LONG h() const { return g.Dst.nHeight; }

    // Pixel (X, Y) of the destination region, Y counted from its lowest row in memory.
    void destAt(LONG X, LONG Y, BYTE*& p, LONG& bit) const
    {
        // The bit position is 64 bits wide so that long rows cannot overflow. At 1 bit per pixel
        // with start bit 3, X 10 is bit 13: byte 1, bit 5.
        const LONGLONG pos = (LONGLONG)g.Dst.nBitOffset + (LONGLONG)dbpp * X;
        p = g.Dst.pFirstRow + (LONG_PTR)Y * g.Dst.lPitch + (LONG_PTR)(pos / 8);
        bit = (LONG)(pos % 8);
    }

    // The source pixel that maps onto destination pixel (X, Y), into x->pixA.
    void sample(tYQDIBXCHGPARAMS* x, LONG X, LONG Y) const
    {
        const LONG sw = g.Src.nWidth, sh = g.Src.nHeight;
        if (!g.fScaled) {
            const LONGLONG pos = (LONGLONG)g.Src.nBitOffset + (LONGLONG)sbpp * X;
            x->pbSrc = g.Src.pFirstRow + (LONG_PTR)Y * g.Src.lPitch + (LONG_PTR)(pos / 8);
            x->nSrcBit = (LONG)(pos % 8);
            x->pfnFetch(x);
            return;
        }
        // Steps have 14 fraction bits. Enlarging twofold with a step of 0x2000, Y 3 gives 0x6000:
        // source row 1 and a fraction of one half.
        const LONGLONG sy = (LONGLONG)Y * g.yStep, sx = (LONGLONG)X * g.xStep;
        LONG row = (LONG)(sy >> 14), col = (LONG)(sx >> 14);
        // The last row and column have no neighbour to interpolate with, so they are pinned. The
        // last destination row or column also takes the last source one, whatever the step's
        // rounding gives.
        const bool lastRow = Y == h() - 1 || row >= sh - 1 || sh == 1;
        const bool lastCol = X == w() - 1 || col >= sw - 1 || sw == 1;
        if (lastRow)
            row = sh - 1;
        if (lastCol)
            col = sw - 1;
        const LONGLONG pos = (LONGLONG)g.Src.nBitOffset + (LONGLONG)sbpp * col;
        x->pbSrc = g.Src.pFirstRow + (LONG_PTR)row * g.Src.lPitch + (LONG_PTR)(pos / 8);
        x->nSrcBit = (LONG)(pos % 8);
        x->nFracY = lastRow ? 0 : (LONG)(sy & 0x3FFF);
        // With a zero row step the fetch cannot reach past the last source row.
        x->nSrcRowStep = lastRow ? 0 : g.Src.lPitch;
        // No pixel lies to the right, so interpolation is vertical only.
        if (lastCol) {
            x->nFracX = 0;
            x->pfnFetchVertical(x);
        } else {
            x->nFracX = (LONG)(sx & 0x3FFF);
            x->pfnFetchBilinear(x);
        }
    }
};

// The two records of a composite pass: layer (source to destination type)
// and base (destination to destination), same mode word and block.
struct Records {
    std::unique_ptr<XchgRecord> layer, base;
    HRESULT prepare(const Context& c, int dstType, int srcType, const tYQCOMPOSEPARAMS& b, const BITMAPINFOHEADER* dh,
                    const BITMAPINFOHEADER* sh, bool forceWide = false)
    {
        layer.reset(new (std::nothrow) XchgRecord);
        base.reset(new (std::nothrow) XchgRecord);
        if (!layer || !base)
            return E_OUTOFMEMORY;
        // The edge bits 0xF000 steer the feathering in this file and are kept out of the exchange
        // mode.
        DWORD mode = c.flags & 0x00FF0FFF;
        if (forceWide)
            mode |= YQXCHG_16BIT;
        // The layer record comes first because the base record is prepared with the mode it ended
        // up with. Both then use the same pixel width, and a pixel can be handed from one to the
        // other.
        HRESULT hr = DibPrepareXchgParam(dstType, srcType, mode, layer.get(), &b);
        if (SUCCEEDED(hr))
            hr = DibPrepareXchgParam(dstType, dstType, layer->fdwMode, base.get(), &b);
        if (FAILED(hr))
            return hr;
        if ((srcType == 23 || srcType == 24) && sh)
            setSourceColours(layer.get(), sh);
        // The base record reads the destination as its source, so its source colours come from the
        // destination's header.
        if ((dstType == 23 || dstType == 24) && dh)
            setSourceColours(base.get(), dh);
        base->pInverseMap = c.g.pQuantizer;
        layer->pInverseMap = c.g.pQuantizer;
        return S_OK;
    }
    // Tells how pixA is to be read: as 16-bit channels if true, otherwise as bytes.
    bool wide() const { return (base->fdwMode & YQXCHG_16BIT) != 0; }
};

// base->pixA = destination pixel (X, Y); cursor left on it for the store.
void fetchDest(const Context& c, tYQDIBXCHGPARAMS* base, LONG X, LONG Y)
{
    // The address is kept in locals and set for the store after the fetch, so the store hits the
    // same pixel even if the fetch moves its cursor.
    BYTE* p;
    LONG bit;
    c.destAt(X, Y, p, bit);
    base->pbSrc = p;
    base->nSrcBit = bit;
    base->pfnFetch(base);
    base->pbDst = p;
    base->nDstBit = bit;
}

// Sets the share for the next compose in both widths, clamped to 16 bits; the 8-bit form is the
// high byte, so 0x8000 gives 0x80.
void setAmount(tYQDIBXCHGPARAMS* x, LONG t)
{
    if (t > 65535)
        t = 65535;
    if (t < 0)
        t = 0;
    x->Compose.wAmount = (WORD)t;
    x->Compose.bAmount8 = (BYTE)(t >> 8);
}

// Composes each source pixel over its destination pixel. Unscaled rows go in groups of four with
// cursors set once per row; the remainder, and scaled rows entirely, go pixel by pixel. A width of
// 10 takes two groups, then pixels 8 and 9.
HRESULT plainBlend(const Context& c, const tYQCOMPOSEPARAMS& b, const BITMAPINFOHEADER* dh,
                   const BITMAPINFOHEADER* sh)
{
    Records r;
    HRESULT hr = r.prepare(c, c.dt, c.st, b, dh, sh);
    if (FAILED(hr))
        return hr;
    tYQDIBXCHGPARAMS* L = r.layer.get();
    tYQDIBXCHGPARAMS* B = r.base.get();
    for (LONG Y = 0; Y < c.h(); ++Y) {
        LONG X = 0;
        if (!c.g.fScaled) {
            // Groups of four through the four-pixel operations.
            BYTE* dp;
            LONG dbit;
            c.destAt(0, Y, dp, dbit);
            const LONGLONG spos = c.g.Src.nBitOffset;
            L->pbSrc = c.g.Src.pFirstRow + (LONG_PTR)Y * c.g.Src.lPitch + (LONG_PTR)(spos / 8);
            L->nSrcBit = (LONG)(spos % 8);
            B->pbSrc = B->pbDst = dp;
            B->nSrcBit = B->nDstBit = dbit;
            for (; X + 4 <= c.w(); X += 4) {
                L->pfnFetch4(L);
                B->pfnFetch4(B);
                B->pfnCompose4(B, L);
                B->pfnStore4(B);
            }
        }
        // X continues where the groups stopped. Both positions are computed afresh, so the cursors
        // left by the groups do not matter.
        for (; X < c.w(); ++X) {
            c.sample(L, X, Y);
            fetchDest(c, B, X, Y);
            // The compose operation combines pixA, the destination, with pixB, the layer, and
            // leaves its result in pixA for the store.
            B->pixB = L->pixA;
            B->pfnCompose(B);
            B->pfnStore(B);
        }
    }
    return S_OK;
}

// Blends as usual, then mixes the old destination pixel back in near the edges marked in the
// flags, so that the blend fades out towards them.
HRESULT rectangleFeather(const Context& c, const tYQCOMPOSEPARAMS& b, const BITMAPINFOHEADER* dh,
                         const BITMAPINFOHEADER* sh)
{
    // The feather width in pixels, 0 to 255. With 0 no distance is small enough and the result is
    // the plain blend.
    const LONG n = (LONG)((c.flags >> 16) & 0xFF);
    Records r, mix;
    HRESULT hr = r.prepare(c, c.dt, c.st, b, dh, sh);
    tYQCOMPOSEPARAMS m = b;
    m.eOp = 3;
    if (SUCCEEDED(hr))
        hr = mix.prepare(c, c.dt, c.dt, m, dh, dh, r.wide());
    if (FAILED(hr))
        return hr;
    tYQDIBXCHGPARAMS* L = r.layer.get();
    tYQDIBXCHGPARAMS* B = r.base.get();
    tYQDIBXCHGPARAMS* M = mix.base.get();
    // One step of the fade. For width 4 it is 13107, so the old pixel's share runs from 52428,
    // about 80 percent, at the edge to 13107 four pixels in. Dividing by n + 1 keeps some of the
    // blend even in the outermost pixel.
    const LONG unit = 65535 / (n + 1);
    const LONG w = c.w(), h = c.h();
    for (LONG Y = 0; Y < h; ++Y)
        for (LONG X = 0; X < w; ++X) {
            c.sample(L, X, Y);
            fetchDest(c, B, X, Y);
            const tYQPIXEL64 old = B->pixA;
            B->pixB = L->pixA;
            B->pfnCompose(B);
            LONG k = 0;
            // Keeps the strongest fade of the marked edges, so in a corner the nearest edge
            // decides and the fades do not add up.
            auto edge = [&](DWORD bit, LONG dist) {
                if ((c.flags & bit) && dist < n && n - dist > k)
                    k = n - dist;
            };
            edge(0x1000, h - 1 - Y);  // top as seen: the highest row in memory
            edge(0x2000, Y);
            edge(0x4000, X);
            edge(0x8000, w - 1 - X);
            if (k > 0) {
                // The operands are in this order because the amount is the share of pixB, here the
                // old pixel.
                M->pixA = B->pixA;
                M->pixB = old;
                setAmount(M, k * unit);
                M->pfnCompose(M);
                B->pixA = M->pixA;
            }
            B->pfnStore(B);
        }
    return S_OK;
}

// A 16-bit grey mask of the destination region's size, zero-filled.
struct Mask {
    // Owns the bitmap and frees it when destroyed. A copied Mask would free the same bitmap twice,
    // so masks are passed by reference.
    BITMAPINFOHEADER* h = nullptr;
    DibView v;
    ~Mask() { YqDibFree(h, 0); }
    HRESULT alloc(LONG w, LONG hh)
    {
        // The view is located only after the allocation succeeded; the row accessors depend on it.
        HRESULT hr = YqDibAlloc(&h, 21, w, hh, nullptr, 0, 1);
        if (SUCCEEDED(hr) && !locate(v, h, nullptr, nullptr))
            hr = E_OUTOFMEMORY;
        return hr;
    }
    // Row Y from the lowest in memory, as the destination region's rows.
    WORD* row(LONG Y) const { return (WORD*)(v.bits + (LONG_PTR)Y * v.pitch); }
    WORD& at(LONG X, LONG Y) const { return row(Y)[X]; }
};

// The weights sum to 121, and those of the small kernel to 16. soften divides by the same numbers,
// so an even area keeps its value; changing a weight means changing the divisor there.
const int k5[25] = {1, 2, 3, 2, 1, 2, 7, 11, 7, 2, 3, 11, 17, 11, 3, 2, 7, 11, 7, 2, 1, 2, 3, 2, 1};
const int k3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};

// One softening pass from in to out: pixels the kernel cannot centre on
// keep their value, 0 stays 0.
void soften(const Mask& in, const Mask& out, bool five)
{
    // in and out must be different masks, since neighbours are read unsoftened. As zeros stay, the
    // edge softens inwards only: with the small kernel, a 65535 pixel beside a straight zero edge
    // loses 4 of 16 parts and becomes 49151.
    const LONG w = in.v.width, h = in.v.height, r = five ? 2 : 1, size = five ? 5 : 3;
    const int* k = five ? k5 : k3;
    for (LONG Y = 0; Y < h; ++Y)
        for (LONG X = 0; X < w; ++X) {
            const WORD v = in.at(X, Y);
            if (v == 0 || X < r || Y < r || X >= w - r || Y >= h - r) {
                out.at(X, Y) = v;
                continue;
            }
            ULONGLONG sum = 0;
            for (LONG j = 0; j < size; ++j)
                for (LONG i = 0; i < size; ++i)
                    sum += (ULONGLONG)k[j * size + i] * in.at(X - r + i, Y - r + j);
            out.at(X, Y) = (WORD)(five ? sum / 121 : sum >> 4);
        }
}

HRESULT copyMaskInto(const Mask& m, const Context& c, const BITMAPINFOHEADER* dh, void* dBits,
                     const tYQDIBINFOEXT* dExt)
{
    return YqDibCopy(dh, dBits, &c.g.Dst.rc, dExt, m.h, nullptr, nullptr, nullptr, c.flags & 0x00FF01FF);
}

// Builds a mask of the pixels the key mode covers, softens its outline, and uses it as the share
// of the blend for each pixel.
HRESULT outlineFeather(const Context& c, const tYQCOMPOSEPARAMS& b, const BITMAPINFOHEADER* dh, void* dBits,
                       const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh)
{
    const LONG n = (LONG)((c.flags >> 16) & 0xFF);
    Mask mask, copy;
    if (FAILED(mask.alloc(c.w(), c.h())) || FAILED(copy.alloc(c.w(), c.h())))
        return E_POINTER;
    tYQCOMPOSEPARAMS cover = b;
    cover.eOp = 4;
    Records r4;
    HRESULT hr = r4.prepare(c, c.dt, c.st, cover, dh, sh);
    if (FAILED(hr))
        return hr;
    for (LONG Y = 0; Y < c.h(); ++Y)
        for (LONG X = 0; X < c.w(); ++X) {
            // The layer's pixel goes through the base record's key test, which leaves the coverage
            // in pixA. The first channel decides, read as a word or a byte according to the
            // record's width.
            c.sample(r4.layer.get(), X, Y);
            r4.base->pixB = r4.layer->pixA;
            r4.base->pfnKeyMask(r4.base.get());
            const BYTE* a = (const BYTE*)&r4.base->pixA;
            const bool covered = r4.wide() ? r4.base->pixA.b != 0 : a[0] != 0;
            copy.at(X, Y) = covered ? 0xFFFF : 0;
        }
    // Feather widths above 2 use the large kernel; the width has no further effect on the
    // softening.
    soften(copy, mask, n > 2);
    for (LONG Y = 0; Y < c.h(); ++Y)
        for (LONG X = 0; X < c.w(); ++X) {
            WORD& v = mask.at(X, Y);
            if (v > 0 && v < 0xFFFF) {
                // Cubes the partial coverage so that the outline fades faster: 32768, one half,
                // becomes 8192, one eighth. Full and zero coverage stay as they are.
                const double f = v / 65536.0;
                v = (WORD)(v * f * f);
            }
        }
    // Width 255 writes the mask itself into the destination instead of blending.
    if (n == 255)
        return copyMaskInto(mask, c, dh, dBits, dExt);
    Records r, mix;
    hr = r.prepare(c, c.dt, c.st, b, dh, sh);
    tYQCOMPOSEPARAMS m = b;
    m.eOp = 3;
    if (SUCCEEDED(hr))
        hr = mix.prepare(c, c.dt, c.dt, m, dh, dh, r.wide());
    if (FAILED(hr))
        return hr;
    tYQDIBXCHGPARAMS* L = r.layer.get();
    tYQDIBXCHGPARAMS* B = r.base.get();
    tYQDIBXCHGPARAMS* M = mix.base.get();
    for (LONG Y = 0; Y < c.h(); ++Y)
        for (LONG X = 0; X < c.w(); ++X) {
            const WORD v = mask.at(X, Y);
            // Uncovered pixels are never written, so the destination keeps its exact value.
            if (v == 0)
                continue;
            c.sample(L, X, Y);
            fetchDest(c, B, X, Y);
            const tYQPIXEL64 old = B->pixA;
            B->pixB = L->pixA;
            B->pfnCompose(B);
            // The mask value is the share of the blended pixel.
            M->pixA = old;
            M->pixB = B->pixA;
            setAmount(M, v);
            M->pfnCompose(M);
            B->pixA = M->pixA;
            B->pfnStore(B);
        }
    return S_OK;
}

// Works in stages: a raw mask from the key operation on the source, softening passes into the
// final mask, then the blend with that mask as each pixel's amount. If either mask cannot be
// allocated, it returns before touching the destination.
HRESULT keyedBlend(const Context& c, const tYQBLENDPARAMS& p, const BITMAPINFOHEADER* dh, void* dBits,
                   const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh)
{
    Mask raw, fin;
    HRESULT hr = raw.alloc(c.w(), c.h());
    if (FAILED(hr))
        return hr;
    hr = fin.alloc(c.w(), c.h());
    if (FAILED(hr))
        return hr;
    static const LONG keyOps[4] = {15, 16, 17, 16};
    // A kind outside 0 to 3 is treated as kind 1; kind 3 shares its operation.
    const LONG op = keyOps[p.eKeyKind >= 0 && p.eKeyKind <= 3 ? p.eKeyKind : 1];
    const double key[4] = {p.dKeyBlue, p.dKeyGreen, p.dKeyRed, p.fAlpha};
    const tYQCOMPOSEPARAMS kb = block(op, key, p.dMaskFactor1, p.fFactor2, p.dMaskFactor3);
    {
        // The mask is a grey 16-bit picture: the key operation on the source.
        std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
        if (!x)
            return E_OUTOFMEMORY;
        // The mask's own type is the destination here, and 16 bits are forced so that pixA can be
        // averaged as words below.
        hr = DibPrepareXchgParam(21, c.st, (c.flags & 0x00FF0FFF) | YQXCHG_16BIT, x.get(), &kb);
        if (FAILED(hr))
            return hr;
        if (c.st == 23 || c.st == 24)
            setSourceColours(x.get(), sh);
        for (LONG Y = 0; Y < c.h(); ++Y)
            for (LONG X = 0; X < c.w(); ++X) {
                c.sample(x.get(), X, Y);
                x->pfnCompose(x.get());
                // The three channels are averaged as unsigned, since their sum can exceed 16 bits.
                raw.at(X, Y) = (WORD)(((unsigned)x->pixA.b + x->pixA.g + x->pixA.r) / 3);
            }
    }
    // The final mask starts as the raw one, so that the borders a pass does
    // not reach hold the raw values.
    for (LONG Y = 0; Y < c.h(); ++Y)
        memcpy(fin.row(Y), raw.row(Y), sizeof(WORD) * (size_t)c.w());
    const double soft = p.dSoftness;
    // The whole part of the softness counts passes with the large kernel, and a fraction from
    // 0.499 adds one with the small kernel. So 2.5 gives two large passes and a small one, 0.5 a
    // single small one, and 0.3 none. The threshold lies just under one half so that a slightly
    // inexact 0.5 still counts.
    if (soft > 0.499) {
        // Beyond 64 passes the mask no longer changes visibly; the cap keeps a
        // huge softness from running for hours.
        const LONG passes5 = soft > 64 ? 64 : (LONG)soft;
        const bool pass3 = soft - (double)passes5 >= 0.499;
        const LONG total = passes5 + (pass3 ? 1 : 0);
        // The passes alternate between the two masks, starting from the raw
        // one; a result left in the raw mask is copied into the final one.
        const Mask* from = &raw;
        const Mask* to = &fin;
        for (LONG i = 0; i < total; ++i) {
            soften(*from, *to, i < passes5);
            const Mask* t = from;
            from = to;
            to = t;
        }
        // After the swap, from points to the latest result. Three passes end in the final mask;
        // two end in the raw one and need the copy.
        if (from != &fin)
            for (LONG Y = 0; Y < c.h(); ++Y)
                memcpy(fin.row(Y), from->row(Y), sizeof(WORD) * (size_t)c.w());
    }
    if (p.fShowMask == 1)
        return copyMaskInto(fin, c, dh, dBits, dExt);
    const double fill[4] = {p.dFillBlue, p.dFillGreen, p.dFillRed, p.fAlpha};
    double colour[4];
    colourOf(p, colour);
    // Keeping the colour uses the mix operation with the blend's own colour; otherwise the other
    // operation gets the fill colour. The factors are the same.
    const tYQCOMPOSEPARAMS cb = p.fKeepColor ? block(3, colour, p.fFactor1, p.fFactor2, p.fFactor3)
                                             : block(14, fill, p.fFactor1, p.fFactor2, p.fFactor3);
    Records r;
    hr = r.prepare(c, c.dt, c.st, cb, dh, sh);
    if (FAILED(hr))
        return hr;
    tYQDIBXCHGPARAMS* L = r.layer.get();
    tYQDIBXCHGPARAMS* B = r.base.get();
    const bool wide = r.wide();
    for (LONG Y = 0; Y < c.h(); ++Y)
        for (LONG X = 0; X < c.w(); ++X) {
            const WORD m = fin.at(X, Y);
            c.sample(L, X, Y);
            // The mask replaces the source's alpha. In the narrow layout alpha is the fourth byte
            // and takes the mask's high byte.
            if (wide)
                L->pixA.a = m;
            else
                ((BYTE*)&L->pixA)[3] = (BYTE)(m >> 8);
            fetchDest(c, B, X, Y);
            B->pixB = L->pixA;
            // The amount and the key's alpha in the base record's block vary per pixel, so they
            // must be set before each compose, in both widths.
            setAmount(B, m);
            B->Compose.Key16[3] = m;
            B->Compose.Key8[3] = (BYTE)(m >> 8);
            B->pfnCompose(B);
            B->pfnStore(B);
        }
    return S_OK;
}

}  // namespace

// Prepares the geometry and the context, then runs exactly one of the four passes. The kind
// selects the keyed blend before the edge flags are looked at. With edge flags set, modes 4 and 5
// follow the key's outline and other modes feather the rectangle; without them the blend is plain.
YQEXPORT HRESULT YQAPI YqDibBlend(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                  const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                  const RECT* sRect, const tYQDIBINFOEXT* sExt, const tYQBLENDPARAMS* p,
                                  DWORD flags)
{
    if (!p)
        return E_POINTER;
    std::unique_ptr<Context> c(new (std::nothrow) Context);
    if (!c)
        return E_OUTOFMEMORY;
    // When the preparation reports false the call ends with 0 and the destination is left as it
    // was.
    if (!DibPrepareCopyParam(&c->g, dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, flags))
        return 0;
    c->st = YqGetPixelType(sh);
    c->dt = YqGetPixelType(dh);
    c->sbpp = typeBits(c->st);
    c->dbpp = typeBits(c->dt);
    c->flags = flags;
    double colour[4];
    colourOf(*p, colour);
    const tYQCOMPOSEPARAMS b = block(p->eMode, colour, p->fFactor1, p->fFactor2, p->fFactor3);
    HRESULT hr;
    if (p->eKind == 1)
        hr = keyedBlend(*c, *p, dh, dBits, dExt, sh);
    else if ((flags & 0xF000) && (p->eMode == 4 || p->eMode == 5))
        hr = outlineFeather(*c, b, dh, dBits, dExt, sh);
    else if (flags & 0xF000)
        hr = rectangleFeather(*c, b, dh, sh);
    else
        hr = plainBlend(*c, b, dh, sh);
    // The passes return their errors to this point instead of leaving the function, so the cleanup
    // runs for failures too. It must come last, because the exchange records use the quantizer
    // held in g.
    DibCleanupCopyParam(&c->g);
    return hr;
}
