// imagefft.cpp - the two-dimensional FFT of a DIB region into a real and an
// imaginary float plane and back, through the kernel's complex float FFT,
// and the log display of a spectrum plane.
#include <math.h>
#include <string.h>
#include <memory>
#include <new>
#include "talunk/dibcopy.h"
#include "talunk/colorquantizer.h"
#include "talunk/fft.h"
#include "talunk/imagefft.h"
#include "talunk/pixelxchg.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Clearing the lowest set bit leaves 0 just for a power of two: 8 & 7 is 0, 12 & 11 is 8. Zero and
// negative sizes are refused first.
inline bool powerOfTwo(LONG v) { return v > 0 && (v & (v - 1)) == 0; }

// Owns the tables for one transform length. h is null when preparing failed, so test it before
// use. The users scope the handle so that one length is released before the next is prepared.
struct FftHandle {
    HYQFFT h = nullptr;
    explicit FftHandle(LONG n) : h(YqSig_PrepareFFT(nullptr, (unsigned long)n, nullptr)) {}
    ~FftHandle() { YqSig_UnprepareFFT(h); }
};

// Plane value of channel c at (x, row) in memory order.
inline float* planeAt(const DibView& p, int channels, LONG x, LONG row, int c)
{
    // The pitch is in bytes, so the row is applied before the cast and the rest counts floats:
    // channel 2 of pixel 3 in a four-channel plane is float 14 of its row.
    return (float*)(p.bits + (LONG_PTR)row * p.pitch) + (size_t)channels * x + c;
}

// Swaps the quadrants diagonally, scaling every value.
void swapQuadrants(const DibView& p, int channels, float scale)
{
    // Relies on even sizes of at least 2. Walking half the rows over the full width meets each
    // pair once; in an 8 by 8 plane (1, 0) trades with (5, 4) and (6, 1) with (2, 5). The swap
    // undoes itself, so both directions of the transform use it.
    const LONG W = p.width, H = p.height, hw = W / 2, hh = H / 2;
    for (LONG y = 0; y < hh; ++y)
        for (LONG x = 0; x < W; ++x) {
            const LONG x2 = (x + hw) % W;
            for (int c = 0; c < channels; ++c) {
                float* a = planeAt(p, channels, x, y, c);
                float* b = planeAt(p, channels, x2, y + hh, c);
                const float t = *a;
                *a = *b * scale;
                *b = t * scale;
            }
        }
}

// Region pixel fetch and store through one exchange record on 16-bit channels.
struct RegionCursor {
    // Source and destination pointers of the one record are set together by start(), so the same
    // cursor reads the region in the forward transform and writes it in the inverse.
    XchgRecord x;
    BYTE* first;  // lowest region row in memory
    LONG pitch;
    LONG bitOffset;
    void start(LONG row)
    {
        x.pbSrc = x.pbDst = first + (LONG_PTR)row * pitch;
        x.nSrcBit = x.nDstBit = bitOffset;
    }
};

}  // namespace

// Forward: region rows are transformed into the planes, then the columns in place, then the
// quadrants are swapped. The inverse runs these steps backwards. The planes hold re and im in
// memory order, with region row 0 being the lowest row in memory.
YQEXPORT HRESULT YQAPI YqDibFFT(const BITMAPINFOHEADER* ih, void* iBits, const RECT* rect,
                                const BITMAPINFOHEADER* rh, void* rBits, const BITMAPINFOHEADER* qh, void* qBits,
                                BOOL forward, DWORD flags)
{
    const int it = YqGetPixelType(ih), rt = YqGetPixelType(rh), qt = YqGetPixelType(qh);
    if (it < 16 || it > 32)
        return E_NOTIMPL;
    // Types from 23 up need planes of type 32 with four floats per pixel; 16 to 22 need type 22
    // with one. Both planes must match.
    const bool colour = it >= 23;
    const int planeType = colour ? 32 : 22, channels = colour ? 4 : 1;
    if (rt != planeType || qt != planeType)
        return E_NOTIMPL;
    DibView img, re, im;
    locate(img, ih, iBits, nullptr);
    locate(re, rh, rBits, nullptr);
    locate(im, qh, qBits, nullptr);
    if (img.bpp == 0)
        return E_INVALIDARG;
    RECT r = rect ? *rect : RECT{0, 0, img.width, img.height};
    if (!clipRect(r, img.width, img.height))
        return S_OK;
    const LONG rw = r.right - r.left, rhh = r.bottom - r.top;
    const LONG W = re.width, H = re.height;
    // The planes set the transform size. They may be larger than the region, which is then padded
    // with zeros, but not smaller; a side of 1 is refused because swapQuadrants could not halve
    // it.
    if (!powerOfTwo(W) || !powerOfTwo(H) || W < rw || H < rhh || im.width != W || im.height != H || W < 2 || H < 2)
        return E_NOTIMPL;
    std::unique_ptr<RegionCursor> cur(new (std::nothrow) RegionCursor);
    if (!cur)
        return E_OUTOFMEMORY;
    // The transform reads and writes 16-bit levels: the 16-bit path always.
    if (FAILED(DibPrepareXchgParam(it, it, (flags & 0x00FF01FF) | YQXCHG_16BIT, &cur->x, nullptr)))
        return E_NOTIMPL;
    BYTE* quant = nullptr;
    // Indexed images need both directions prepared: the colour table to fetch levels, the
    // quantizer to turn levels back into indices. For other types quant stays null.
    if (it == 23 || it == 24) {
        setSourceColours(&cur->x, ih);
        HRESULT hq = YqDibCreateColorQuantizer(&quant, ih);
        if (FAILED(hq))
            return hq;
        cur->x.pInverseMap = quant;
    }
    // Rows are stored bottom up: with height 100 and r.bottom 30 the region starts at memory row
    // 70. The horizontal offset splits into bytes and leftover bits; at 4 bits per pixel a left of
    // 3 is 12 bits, so byte 1 and bit 4.
    cur->first = img.bits + (LONG_PTR)(img.height - r.bottom) * img.pitch + ((LONG_PTR)img.bpp * r.left) / 8;
    cur->pitch = img.pitch;
    cur->bitOffset = (LONG)(((LONGLONG)img.bpp * r.left) % 8);
    const LONG N = W > H ? W : H;
    // Room for four channels of N complex floats at 8 bytes each, whether one or four are used. N
    // is the longer side, so rows and columns share the block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (size_t)N * 32);
    float* work = block ? (float*)GlobalLock(block) : nullptr;
    if (!work) {
        if (block)
            GlobalFree(block);
        YqDibFreeColorQuantizer(quant);
        return E_OUTOFMEMORY;
    }
    // Start of the channel's line, as (real, imaginary) pairs: with N = 256, channel 1 begins at
    // float 512.
    auto arr = [&](int c) { return work + (size_t)2 * N * c; };
    bool ok = true;
    tYQDIBXCHGPARAMS& x = cur->x;
    if (forward) {
        {
            FftHandle f(W);
            ok = f.h != nullptr;
            for (LONG row = 0; ok && row < rhh; ++row) {
                // Needed for each row, since the transform works in place: it clears the old
                // result, the imaginary parts and the padding from rw to W.
                memset(work, 0, (size_t)N * 32);
                cur->start(row);
                for (LONG i = 0; i < rw; ++i) {
                    // Fetch also moves on to the next pixel, so it is called exactly once for
                    // each.
                    x.pfnFetch(&x);
                    const WORD lv[4] = {x.pixA.b, x.pixA.g, x.pixA.r, x.pixA.a};
                    for (int c = 0; c < channels; ++c)
                        arr(c)[2 * i] = (colour ? lv[c] : x.pixA.r) / 65535.0f;
                }
                for (int c = 0; c < channels && ok; ++c)
                    ok = YqSig_FFT_Complex_Float(f.h, arr(c), (unsigned long)W, 1.0f) != 0;
                for (LONG i = 0; ok && i < W; ++i)
                    for (int c = 0; c < channels; ++c) {
                        *planeAt(re, channels, i, row, c) = arr(c)[2 * i];
                        *planeAt(im, channels, i, row, c) = arr(c)[2 * i + 1];
                    }
            }
        }
        {
            FftHandle f(H);
            ok = ok && f.h != nullptr;
            for (LONG col = 0; ok && col < W; ++col) {
                // Only the first rhh plane rows were written by the row pass. The rest of the
                // column comes from this clearing, not from the planes, so whatever they held
                // before has no effect.
                memset(work, 0, (size_t)N * 32);
                for (LONG row = 0; row < rhh; ++row)
                    for (int c = 0; c < channels; ++c) {
                        arr(c)[2 * row] = *planeAt(re, channels, col, row, c);
                        arr(c)[2 * row + 1] = *planeAt(im, channels, col, row, c);
                    }
                for (int c = 0; c < channels && ok; ++c)
                    ok = YqSig_FFT_Complex_Float(f.h, arr(c), (unsigned long)H, 1.0f) != 0;
                // Writes all H rows, which replaces the plane rows that the row pass left alone.
                for (LONG row = 0; ok && row < H; ++row)
                    for (int c = 0; c < channels; ++c) {
                        *planeAt(re, channels, col, row, c) = arr(c)[2 * row];
                        *planeAt(im, channels, col, row, c) = arr(c)[2 * row + 1];
                    }
            }
        }
        if (ok) {
            // Moves the zero frequency from the corner to (W/2, H/2). Colour planes are stored
            // multiplied by 100000; the inverse applies 0.00001, so the two factors must be
            // changed together.
            swapQuadrants(re, channels, colour ? 100000.0f : 1.0f);
            swapQuadrants(im, channels, colour ? 100000.0f : 1.0f);
        }
    } else {
        // The inverse uses the caller's planes as working storage: they are swapped back here and
        // then overwritten by the column pass, so the spectrum is gone afterwards.
        swapQuadrants(re, channels, colour ? 0.00001f : 1.0f);
        swapQuadrants(im, channels, colour ? 0.00001f : 1.0f);
        {
            FftHandle f(H);
            ok = f.h != nullptr;
            for (LONG col = 0; ok && col < W; ++col) {
                // No clearing is needed here, because all 2 * H floats of each line are filled
                // from the planes.
                for (LONG row = 0; row < H; ++row)
                    for (int c = 0; c < channels; ++c) {
                        arr(c)[2 * row] = *planeAt(re, channels, col, row, c);
                        arr(c)[2 * row + 1] = *planeAt(im, channels, col, row, c);
                    }
                for (int c = 0; c < channels && ok; ++c)
                    ok = YqSig_InverseFFT_Complex_Float(f.h, arr(c), (unsigned long)H, 1.0f) != 0;
                for (LONG row = 0; ok && row < H; ++row)
                    for (int c = 0; c < channels; ++c) {
                        *planeAt(re, channels, col, row, c) = arr(c)[2 * row];
                        *planeAt(im, channels, col, row, c) = arr(c)[2 * row + 1];
                    }
            }
        }
        FftHandle f(W);
        ok = ok && f.h != nullptr;
        // With the columns done first, each plane row can be finished by itself, so just the rows
        // the region needs are transformed.
        for (LONG row = 0; ok && row < rhh; ++row) {
            for (LONG i = 0; i < W; ++i)
                for (int c = 0; c < channels; ++c) {
                    arr(c)[2 * i] = *planeAt(re, channels, i, row, c);
                    arr(c)[2 * i + 1] = *planeAt(im, channels, i, row, c);
                }
            for (int c = 0; c < channels && ok; ++c)
                ok = YqSig_InverseFFT_Complex_Float(f.h, arr(c), (unsigned long)W, 1.0f) != 0;
            // Leaves before the store, so a failed row is not written; region rows already stored
            // keep their new pixels.
            if (!ok)
                break;
            cur->start(row);
            // Takes the real parts of the first rw results. The imaginary parts and the padding
            // beyond the region are dropped.
            for (LONG i = 0; i < rw; ++i) {
                WORD lv[4];
                for (int c = 0; c < channels; ++c) {
                    // Rounded and kept to the level range: values just
                    // outside 0..1 must not wrap to the opposite extreme.
                    const double v = floor((double)arr(c)[2 * i] * 65535.0 + 0.5);
                    lv[c] = (WORD)(!(v > 0) ? 0 : v > 65535 ? 65535 : v);
                }
                // A grey result is spread over all four levels, so the store handler sees a
                // neutral pixel.
                if (!colour)
                    lv[1] = lv[2] = lv[3] = lv[0];
                x.pixA.b = lv[0];
                x.pixA.g = lv[1];
                x.pixA.r = lv[2];
                x.pixA.a = lv[3];
                x.pfnStore(&x);
            }
        }
    }
    // Failures inside the loops clear ok and fall through to here, so the block and the quantizer
    // are released on success and failure alike.
    GlobalUnlock(block);
    GlobalFree(block);
    YqDibFreeColorQuantizer(quant);
    return ok ? S_OK : E_FAIL;
}

// Needs the same pairing of image and plane types as YqDibFFT, but reads a single plane and
// changes just the destination bitmap.
YQEXPORT HRESULT YQAPI YqDibLogConvertFFT(const BITMAPINFOHEADER* dh, void* dBits, const RECT* dRect,
                                          const BITMAPINFOHEADER* ph, const void* pBits, const RECT* pRect,
                                          DWORD flags)
{
    const int dt = YqGetPixelType(dh), pt = YqGetPixelType(ph);
    if (dt < 16 || dt > 32)
        return E_NOTIMPL;
    const bool colour = dt >= 23;
    if (pt != (colour ? 32 : 22))
        return E_NOTIMPL;
    DibView d, p;
    locate(d, dh, dBits, nullptr);
    locate(p, ph, pBits, nullptr);
    RECT dr, pr;
    YqDibPrepareRects(dh, &dr, dRect, ph, &pr, pRect, nullptr);
    if (!clipRect(dr, d.width, d.height))
        return S_OK;
    if (!clipRect(pr, p.width, p.height))
        return S_OK;
    const LONG w = dr.right - dr.left, h = dr.bottom - dr.top;
    // Compared after clipping. Pixels are mapped one to one, so rectangles clipped to different
    // sizes are refused.
    if (w != pr.right - pr.left || h != pr.bottom - pr.top)
        return E_INVALIDARG;
    XchgRecord x;
    if (FAILED(DibPrepareXchgParam(dt, dt, (flags & 0x00FF01FF) | YQXCHG_16BIT, &x, nullptr)))
        return E_NOTIMPL;
    BYTE* quant = nullptr;
    // The record is used for storing alone, so an indexed destination needs the quantizer but no
    // source colour table.
    if (dt == 23 || dt == 24) {
        HRESULT hq = YqDibCreateColorQuantizer(&quant, dh);
        if (FAILED(hq))
            return hq;
        x.pInverseMap = quant;
    }
    const int channels = colour ? 4 : 1;
    // Squaring drops the sign, so positive and negative values of equal size look the same. 1 maps
    // to 32767, 10 to 4000 * ln(100) + 32767 = 51187, and 100 saturates at 65535. Zero makes the
    // logarithm minus infinity, which the negated test turns into 0, as it does a NaN.
    auto level = [](float v) {
        const double q = (double)v * v;
        const double l = 4000.0 * log(q) + 32767.0;
        return (WORD)(!(l > 0) ? 0 : l > 65535 ? 65535 : l);
    };
    for (LONG row = 0; row < h; ++row) {
        // Each rectangle is turned into memory rows with its own height, so both walks start at
        // the bottom row of their rectangle and go up together.
        const LONG dy = d.height - dr.bottom + row, py = p.height - pr.bottom + row;
        x.pbDst = d.bits + (LONG_PTR)dy * d.pitch + ((LONG_PTR)d.bpp * dr.left) / 8;
        x.nDstBit = (LONG)(((LONGLONG)d.bpp * dr.left) % 8);
        const float* src = (const float*)(p.bits + (LONG_PTR)py * p.pitch) + (size_t)channels * pr.left;
        for (LONG i = 0; i < w; ++i, src += channels) {
            WORD lv[4];
            // A grey plane has one float per pixel, which supplies all four levels; a colour plane
            // gives each channel, alpha included, its own value.
            for (int c = 0; c < 4; ++c)
                lv[c] = level(src[colour ? c : 0]);
            x.pixA.b = lv[0];
            x.pixA.g = lv[1];
            x.pixA.r = lv[2];
            x.pixA.a = lv[3];
            x.pfnStore(&x);
        }
    }
    YqDibFreeColorQuantizer(quant);
    return S_OK;
}
