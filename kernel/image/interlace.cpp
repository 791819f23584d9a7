// interlace.cpp - copying one field of an interlaced frame, and weaving the
// rows of one field into another frame.
#include <string.h>
#include <memory>
#include "talunk/colorquantizer.h"
#include "talunk/dibcopy.h"
#include "talunk/interlace.h"
#include "copywalk.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Addresses a field as a bitmap of half the height and twice the pitch, then hands it to the
// ordinary copy walk, which needs to know nothing of interlacing.
HRESULT wholePixel(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect, const tYQDIBINFOEXT* dExt,
                   const BITMAPINFOHEADER* sh, const void* sBits, const RECT* sRect, const tYQDIBINFOEXT* sExt,
                   DWORD field, DWORD mode)
{
    DibView s, d;
    if (!locate(s, sh, sBits, sExt))
        return E_NOTIMPL;
    RECT dr, sr;
    LONG clip[4];
    YqDibPrepareRects(dh, &dr, dRect, sh, &sr, sRect, clip);
    // Tests dh before its size is read. Nothing to copy counts as success.
    if (!clipRect(sr, s.width, s.height) || !dh || !clipRect(dr, dh->biWidth, dh->biHeight))
        return S_OK;
    if (!locate(d, dh, dBits, dExt))
        return E_NOTIMPL;
    tYQDIBGENERICPARAMS g;
    // Zeroed first so that pQuantizer is null for types that need none, and fields not set below
    // have a defined value.
    memset(&g, 0, sizeof(g));
    if (d.type == 23 || d.type == 24) {
        HRESULT hr = YqDibCreateColorQuantizer(&g.pQuantizer, dh);
        if (FAILED(hr))
            return hr;
    }
    LONG fieldHeight = sr.bottom - sr.top;
    LONG step = s.pitch;
    BYTE* base = s.bits;
    // For 480 rows the second field is 240 rows, starting one row later and stepping two. When
    // both flags are set the first field is taken; when neither is, the whole frame is copied. An
    // odd row count rounds down.
    if (field & (YQFIELD_FIRST | YQFIELD_SECOND)) {
        fieldHeight /= 2;
        step *= 2;
        if (!(field & YQFIELD_FIRST))
            base += s.pitch;
    }
    const LONG dw = dr.right - dr.left, dhh = dr.bottom - dr.top, sw = sr.right - sr.left;
    g.Dst.pbih = dh;
    g.Dst.pFirstRow = d.bits + (LONG_PTR)(d.height - dr.bottom) * d.pitch + ((LONG_PTR)d.bpp * dr.left) / 8;
    g.Dst.nBitOffset = (LONG)(((LONGLONG)d.bpp * dr.left) % 8);
    g.Dst.nWidth = dw;
    g.Dst.nHeight = dhh;
    g.Dst.lPitch = d.pitch;
    g.Src.pbih = sh;
    g.Src.pFirstRow = base + (LONG_PTR)(s.height - sr.bottom) * s.pitch + ((LONG_PTR)s.bpp * sr.left) / 8;
    g.Src.nBitOffset = (LONG)(((LONGLONG)s.bpp * sr.left) % 8);
    g.Src.nWidth = sw;
    g.Src.nHeight = fieldHeight;
    g.Src.lPitch = step;
    g.dwFlags = mode;
    HRESULT result = S_OK;
    // A single source row halves to a field of no rows, in which case nothing is copied.
    if (fieldHeight > 0) {
        g.fScaled = (sw != dw || fieldHeight != dhh) ? 1 : 0;
        // Steps are fixed point with 16384 as one pixel. Dividing by one less than the target size
        // puts the first and last pixels of both sides together: 5 rows onto 9 step by 4 * 16384 /
        // 8 = 8192, half a row. A target of one pixel has no second one to reach, hence the test
        // against dividing by 0.
        g.xStep = g.yStep = 0x4000;
        if (g.fScaled) {
            // 64-bit products: frame sizes times 16384 pass 32 bits.
            const LONGLONG xs = (LONGLONG)sw * 16384 - 16384, ys = (LONGLONG)fieldHeight * 16384 - 16384;
            g.xStep = (LONG)(dw > 1 ? xs / (dw - 1) : xs);
            g.yStep = (LONG)(dhh > 1 ? ys / (dhh - 1) : ys);
        }
        std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
        if (!x)
            result = E_OUTOFMEMORY;
        else if (SUCCEEDED(DibPrepareXchgParam(d.type, s.type, mode, x.get(), nullptr))) {
            if (s.type == 23 || s.type == 24)
                setSourceColours(x.get(), sh);
            x->pInverseMap = g.pQuantizer;
            plainWalk(g, x.get(), true);
        }
    }
    YqDibFreeColorQuantizer(g.pQuantizer);
    return result;
}

// Does the same with rectangles in units of 1/16384 pixel, by adjusting the prepared parameters to
// describe one field. Here a field must be named, and each exit cleans up the parameters.
HRESULT subPixel(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect, const tYQDIBINFOEXT* dExt,
                 const BITMAPINFOHEADER* sh, const void* sBits, const RECT* sRect, const tYQDIBINFOEXT* sExt,
                 DWORD field, DWORD mode)
{
    tYQDIBSUBPIXELPARAMS p;
    if (!DibPrepareSubpixelParam(&p, dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, mode)) {
        DibCleanupSubpixelParam(&p);
        return S_OK;
    }
    if (!(field & (YQFIELD_FIRST | YQFIELD_SECOND))) {
        DibCleanupSubpixelParam(&p);
        return E_INVALIDARG;
    }
    LONG t = p.rcSrc.top, b = p.rcSrc.bottom;
    LONG rows = sh->biHeight;
    if (field & YQFIELD_FIRST) {
        // Frame coordinates become field coordinates. 5 frame rows hold 3 rows of the first field
        // and 2 of the second, hence the different rounding of rows.
        t /= 2;
        b /= 2;
        rows = (rows + 1) / 2;
    } else {
        // Row k of the second field is frame row 2k + 1, so one row is taken off before halving:
        // frame row 3 becomes (49152 - 16384) / 2 = 16384, field row 1. A top of 0 gives -8192,
        // which the clamp below raises to 0.
        t = (t - 16384) / 2;
        b /= 2;
        if (b - t >= 16384)
            p.pSrcTop += p.lSrcStep;
        rows /= 2;
    }
    if (t < 0)
        t = 0;
    p.lSrcStep *= 2;
    p.rcSrc.top = t;
    p.rcSrc.bottom = b;
    const LONG dH = p.rcDstClip.bottom - p.rcDstClip.top;
    // Fewer than two destination rows give a step of 0, which also avoids a zero divisor. The
    // product is formed in 64 bits because both factors are already scaled by 16384.
    p.yStep = dH >= 32768 ? (LONG)(((LONGLONG)b - t - 16384) * 16384 / (dH - 16384)) : 0;
    if (p.yStep < 0)
        p.yStep = 0;
    HRESULT result = S_OK;
    // x converts source pixels to the destination type; dx has the destination type on both sides.
    // dx takes its mode from x, so x must be prepared first.
    std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord),
        dx(new (std::nothrow) XchgRecord);
    const int st = YqGetPixelType(sh), dt = YqGetPixelType(dh);
    if (!x || !dx)
        result = E_OUTOFMEMORY;
    else if (rows > 0 && SUCCEEDED(DibPrepareXchgParam(dt, st, mode & ~0x1000000u, x.get(), nullptr)) &&
             SUCCEEDED(DibPrepareXchgParam(dt, dt, x->fdwMode, dx.get(), nullptr))) {
        if (st == 23 || st == 24)
            setSourceColours(x.get(), sh);
        // The destination is the source side of dx, so an indexed destination needs its own colour
        // table there.
        if (dt == 23 || dt == 24)
            setSourceColours(dx.get(), dh);
        x->pInverseMap = p.pQuantizer;
        subpixelWalk(p, x.get(), dx.get(), rows);
    }
    DibCleanupSubpixelParam(&p);
    return result;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibCopyInterlace(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                          const tYQDIBINFOEXT* dExt, const BITMAPINFOHEADER* sh, const void* sBits,
                                          const RECT* sRect, const tYQDIBINFOEXT* sExt, DWORD field, DWORD mode)
{
    if (mode & 0x1000000)
        return subPixel(dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, field, mode);
    return wholePixel(dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, field, mode);
}

YQEXPORT HRESULT YQAPI YqDibMergeFields(const BITMAPINFOHEADER* dh, void* dBits, const tYQDIBINFOEXT* dExt,
                                        const BITMAPINFOHEADER* sh, const void* sBits, const tYQDIBINFOEXT* sExt,
                                        int field, DWORD)
{
    DibView d, s;
    if (!locate(d, dh, dBits, dExt) || !locate(s, sh, sBits, sExt))
        return E_NOTIMPL;
    // Just the pixel size and dimensions are compared, not the types: the bytes are copied as they
    // are, without conversion.
    if (d.bpp != s.bpp || d.width != s.width || d.height != s.height)
        return E_NOTIMPL;
    // Rounds up to whole bytes: 5 pixels of 4 bits take 3. Row padding is left out, so the two
    // pitches may differ.
    const size_t n = (size_t)(((LONGLONG)d.width * d.bpp + 7) / 8);
    // Rows count from the start of the pixels in memory. Any field value other than 0 selects the
    // odd rows; with height 5 these are 1 and 3. The rows between keep their contents.
    for (LONG r = field ? 1 : 0; r < d.height; r += 2)
        memcpy(d.bits + (LONG_PTR)r * d.pitch, s.bits + (LONG_PTR)r * s.pitch, n);
    return S_OK;
}
