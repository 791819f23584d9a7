// composite.cpp - the composite entry points: the bitmap form chooses the
// whole-pixel path (row kernels) or the sub-pixel path (scaled, bilinear,
// fractional edges) and hands both the top image row with the pitch negated.
#include <initializer_list>
#include "compositekernels.h"
#include "cpulevel.h"
#include "pixellayout.h"
#include "talunk/subpixel.h"

namespace talunk::compositing {
namespace {

// The mode is used directly as the index into the three tables, so the numbers in Rows must run
// from 0 upward without a gap and match YQCOMPOSITE_MODECOUNT.
template <int... M>
struct RowTable {
    static constexpr PFNCOMPOSITEROW plain[sizeof...(M)] = {&compositeRowPlain<M>...};
    static constexpr PFNCOMPOSITEROW fast[sizeof...(M)] = {&compositeRowSse2<M>...};
    static constexpr PFNCOMPOSITEROW floats[sizeof...(M)] = {&compositeRowFloat<M>...};
};
typedef RowTable<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11> Rows;

// Both entry points that run kernels check this first; YqDibComposite leaves the check to
// whichever of them it calls.
inline bool validParams(const tYQCOMPOSITEPARAMS* p)
{
    return p && p->eMode >= 0 && p->eMode < YQCOMPOSITE_MODECOUNT;
}

inline bool eightBit(int type) { return type == YQPIXEL_RGB32 || type == YQPIXEL_RGBA32; }

}  // namespace

PFNCOMPOSITEROW compositeRowKernel(int mode, int bpp)
{
    if (mode < 0 || mode >= YQCOMPOSITE_MODECOUNT)
        return nullptr;
    if (bpp == 16)
        return Rows::floats[mode];
    if (bpp != 4)
        return nullptr;
    // The processor is asked once, on the first call for 4-byte pixels, and the static keeps the
    // answer for later calls.
    static const bool fast = talunk::audio::processorLevel() >= 2;
    return fast ? Rows::fast[mode] : Rows::plain[mode];
}

}  // namespace talunk::compositing

using namespace talunk::compositing;

YQEXPORT HRESULT YQAPI YqDibCompositeUnscaled(void* dBits, const RECT* dSize, LONG dPitch, const RECT* dRect,
                                              const void* sBits, const RECT* sSize, LONG sPitch, const RECT* sRect,
                                              int bpp, const tYQCOMPOSITEPARAMS* params)
{
    if (!validParams(params))
        return E_INVALIDARG;
    LONG w = 0, h = 0;
    BYTE *sRow = nullptr, *dRow = nullptr;
    // Supplies the copy size in pixels and the address of the first row on each side; the loop
    // below relies on these and does no clipping of its own.
    const HRESULT hr = YqDibPrepareCopy(&w, &h, &sRow, &dRow, (BYTE*)dBits, dSize, dPitch, dRect, (BYTE*)sBits, sSize,
                                        sPitch, sRect, bpp);
    if (FAILED(hr))
        return hr;
    // Only 4-byte and float pixels have kernels; other sizes are left alone.
    const PFNCOMPOSITEROW row = compositeRowKernel(params->eMode, bpp);
    if (!row)
        return hr;
    // The pitches are signed, so the same loop walks up or down in memory as the caller's sign
    // says.
    for (LONG y = 0; y < h; ++y, dRow += dPitch, sRow += sPitch)
        row(dRow, sRow, w, params);
    return hr;
}

YQEXPORT HRESULT YQAPI YqDibCompositeSP(void* dBits, const RECT* dSize, LONG dPitch, const RECT* dRect,
                                        const void* sBits, const RECT* sSize, LONG sPitch, const RECT* sRect, int bpp,
                                        const tYQCOMPOSITEPARAMS* params)
{
    if (!validParams(params))
        return E_INVALIDARG;
    // The size rectangles are read just below, before any callee could check them.
    if (!dSize || !sSize)
        return E_POINTER;
    // Just the extents are passed on; the origin of the size rectangles is dropped.
    const SIZE ds = {dSize->right - dSize->left, dSize->bottom - dSize->top};
    const SIZE ss = {sSize->right - sSize->left, sSize->bottom - sSize->top};
    tYQSUBPIXELPARAMS record;
    // A refused preparation is reported as success with the destination untouched, and so is a
    // pixel size without a kernel.
    if (!YqPrepareSubpixelParam(&record, dBits, &ds, dPitch, dRect, sBits, &ss, sPitch, sRect))
        return S_OK;
    if (const PFNCOMPOSITESP kernel = compositeSubpixelKernel(params->eMode, bpp))
        kernel(&record, params);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibComposite(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                      const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                      const RECT* sRect, const tYQDIBINFOEXT* sExt, const tYQCOMPOSITEPARAMS* params,
                                      DWORD flags)
{
    if (!dh || !sh)
        return E_POINTER;
    // A missing rectangle is the whole bitmap, in the unit the flags give.
    bool subpixel = (flags & YQCOMPOSITE_SUBPIXEL) != 0;
    // The limit keeps the product within a LONG: 131071 x 16384 still fits, while 131072 x 16384
    // is 2 to the power 31 and does not.
    const LONG unit = subpixel && dh->biWidth < 131072 && dh->biHeight < 131072 && sh->biWidth < 131072 &&
                              sh->biHeight < 131072
                          ? 16384
                          : 1;
    RECT D = dRect ? *dRect : RECT{0, 0, dh->biWidth * unit, dh->biHeight * unit};
    RECT S = sRect ? *sRect : RECT{0, 0, sh->biWidth * unit, sh->biHeight * unit};
    // Sizes are compared, not positions, so a plain move stays on the whole-pixel path. A source
    // 100 wide drawn 150 wide becomes 1638400 and 2457600 units.
    if (!subpixel && (D.right - D.left != S.right - S.left || D.bottom - D.top != S.bottom - S.top)) {
        // Rectangles of different sizes are stretched: promote them to 14-bit units.
        for (RECT* r : {&D, &S}) {
            // The shift is done unsigned because coordinates may be negative.
            r->left = (LONG)((ULONG)r->left << 14);
            r->top = (LONG)((ULONG)r->top << 14);
            r->right = (LONG)((ULONG)r->right << 14);
            r->bottom = (LONG)((ULONG)r->bottom << 14);
        }
        subpixel = true;
    }
    const int dType = YqGetPixelType(dh), sType = YqGetPixelType(sh);
    // Both sides must have the same pixel size, as one bpp taken from the source serves both.
    // RGB32 and RGBA32 may be mixed; float pixels pair only with float pixels.
    if (!((eightBit(dType) && eightBit(sType)) || (dType == YQPIXEL_RGBA128 && sType == YQPIXEL_RGBA128)))
        return E_INVALIDARG;
    PixelLayout dl, sl;
    if (!dl.locate(dh, dBits, dExt) || !sl.locate(sh, sBits, sExt))
        return E_INVALIDARG;
    const int bpp = sl.bytesPerPixel;
    const RECT dSize = {0, 0, dl.width, dl.height}, sSize = {0, 0, sl.width, sl.height};
    // The two functions share one signature, so a single call serves both; D and S must by now be
    // in the unit that the chosen one expects.
    auto call = subpixel ? YqDibCompositeSP : YqDibCompositeUnscaled;
    return call(dl.topRow(), &dSize, -dl.pitch, &D, sl.topRow(), &sSize, -sl.pitch, &S, bpp, params);
}
