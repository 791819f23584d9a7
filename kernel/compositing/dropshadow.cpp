// dropshadow.cpp - the drop shadow: the source copied into a work bitmap at
// its moved placement, its alpha blurred, and the destination tinted toward
// the shadow colour by that alpha, the alpha accumulating.
#include <math.h>
#include "talunk/dibcopy.h"
#include "talunk/dibfill.h"
#include "talunk/dropshadow.h"
#include "talunk/rawops.h"
#include "pixellayout.h"

using talunk::compositing::PixelLayout;

namespace {

// Rounds a 14-bit position down to a whole pixel, also below zero: -1 gives -1.
inline LONG floorDiv(LONG v) { return (LONG)((LONGLONG)v >> 14); }
// Negating, rounding down and negating again rounds up: 16385 gives 2. The 64-bit type lets even
// LONG_MIN be negated.
inline LONG ceilDiv(LONG v) { return (LONG)(-((-(LONGLONG)v) >> 14)); }

// The whole-pixel bound v moved by the offset, limited to 0..size.
inline LONG moved(LONG v, double offset, LONG size)
{
    double m = v + offset;
    // Limiting while still a double keeps a huge offset from overflowing the LONG. The fraction is
    // then dropped, so 10 moved by 2.7 gives 12.
    m = m < 0 ? 0 : m > size ? size : m;
    return (LONG)m;
}

inline LONG subpixelOffset(double v)
{
    const double s = v * 16384.0;
    // Offsets beyond the 32-bit range are held at its ends; 1.5 pixels give 24576.
    return s >= 2147483647.0 ? LONG_MAX : s <= -2147483648.0 ? LONG_MIN : (LONG)s;
}

inline LONG shifted(LONG v, LONG by)
{
    const LONGLONG r = (LONGLONG)v + by;
    return (LONG)(r < LONG_MIN ? LONG_MIN : r > LONG_MAX ? LONG_MAX : r);
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDropShadow_Pixel(const BITMAPINFOHEADER* dh, void* dBits, DWORD_PTR, const RECT* rect,
                                          const BITMAPINFOHEADER* sh, const void* sBits, DWORD_PTR, DWORD_PTR,
                                          void*, int bpp, const tYQDROPSHADOWPARAMS* p)
{
    if (!dBits || !sBits || !p || !dh || !sh)
        return E_POINTER;
    // The combine pass knows 4-byte and float pixels only, and the size
    // given must be the destination's.
    PixelLayout d;
    if (!d.locate(dh, dBits, nullptr) || (bpp != 4 && bpp != 16) || d.bytesPerPixel != bpp ||
        (bpp == 4 && d.type != YQPIXEL_RGB32 && d.type != YQPIXEL_RGBA32) ||
        (bpp == 16 && d.type != YQPIXEL_RGBA128))
        return E_INVALIDARG;
    const LONG W = d.width, H = d.height;
    // At 131072 pixels the 14-bit size would be 2147483648, one more than a LONG holds.
    if (W >= 131072 || H >= 131072)
        return E_INVALIDARG;
    LONG x0 = 0, x1 = W, y0 = 0, y1 = H;
    if (rect) {
        // Rounding outward takes in the partly covered edge pixels. These bounds limit the tinting
        // loops, so blur that spreads past them is not drawn.
        x0 = floorDiv(rect->left);
        x1 = ceilDiv(rect->right);
        y0 = floorDiv(rect->top);
        y1 = ceilDiv(rect->bottom);
    }
    x0 = moved(x0, p->dOffsetX, W);
    x1 = moved(x1, p->dOffsetX, W);
    y0 = moved(y0, p->dOffsetY, H);
    y1 = moved(y1, p->dOffsetY, H);
    BITMAPINFOHEADER* work = nullptr;
    // The work bitmap has the destination's size and pixel size, so the same x and y address
    // matching pixels in both.
    HRESULT hr = YqDibAlloc(&work, bpp == 16 ? YQPIXEL_RGBA128 : YQPIXEL_RGBA32, W, H, nullptr, 0, 0);
    if (FAILED(hr) || !work)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    PixelLayout w;
    w.locate(work, nullptr, nullptr);
    RECT P = rect ? *rect : RECT{0, 0, W * 16384, H * 16384};
    const LONG dx = subpixelOffset(p->dOffsetX), dy = subpixelOffset(p->dOffsetY);
    // The copy gets the placement with its sub-pixel fraction and without clipping, unlike the
    // whole-pixel bounds above.
    P = {shifted(P.left, dx), shifted(P.top, dy), shifted(P.right, dx), shifted(P.bottom, dy)};
    YqDibSet(work, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 3);
    YqDibCopy(work, nullptr, &P, nullptr, sh, sBits, nullptr, nullptr, 0x1000003);
    if (p->dRadius > 0) {
        const RECT bounds = {0, 0, W, H};
        // The blur runs in place, on channel 3 only, the alpha that the loops below read. A radius
        // of 0 or less skips it and leaves the shadow's edge as copied.
        hr = YqDibGaussianChannelBlur(w.bits, &bounds, w.pitch, &bounds, w.bits, &bounds, w.pitch, &bounds,
                                      p->dRadius, 3, bpp);
        if (FAILED(hr)) {
            YqDibFree(work, 0);
            return hr;
        }
    }
    if (bpp == 4) {
        int k[3];
        // Scales the colour to a byte by truncation, so 0.5 gives 127.
        for (int c = 0; c < 3; ++c)
            k[c] = (int)(LONGLONG)((double)p->fColour[c] * 255.0) & 255;
        for (LONG y = y0; y < y1; ++y) {
            BYTE* dp = d.row(y) + (LONG_PTR)x0 * 4;
            const BYTE* wp = w.row(y) + (LONG_PTR)x0 * 4;
            for (LONG x = x0; x < x1; ++x, dp += 4, wp += 4) {
                const int Wa = wp[3];
                const int A = dp[3] + Wa > 255 ? 255 : dp[3] + Wa;
                for (int c = 0; c < 3; ++c) {
                    // Moves the colour toward the shadow colour by Wa / 256. From 100 toward 200
                    // with Wa = 128 it reaches 150.
                    const int v = (dp[c] + ((k[c] - dp[c]) * Wa) / 256) & 255;
                    // No colour may exceed the new alpha, as premultiplied pixels require: that
                    // 150 over an old alpha of 0 is stored as 128.
                    dp[c] = (BYTE)(v < A ? v : A);
                }
                dp[3] = (BYTE)A;
            }
        }
    } else {
        for (LONG y = y0; y < y1; ++y) {
            float* dp = (float*)(d.row(y) + (LONG_PTR)x0 * 16);
            const float* wp = (const float*)(w.row(y) + (LONG_PTR)x0 * 16);
            // The pointers count floats, so a step of 4 is one 16-byte pixel.
            for (LONG x = x0; x < x1; ++x, dp += 4, wp += 4) {
                const float Wa = wp[3];
                float A = dp[3] + Wa;
                // Holds the summed alpha in 0..1, the float counterpart of the limit of 255 above.
                A = A < 0.0f ? 0.0f : A > 1.0f ? 1.0f : A;
                for (int c = 0; c < 3; ++c) {
                    const float v = dp[c] + (p->fColour[c] - dp[c]) * Wa;
                    dp[c] = v < A ? v : A;
                }
                dp[3] = A;
            }
        }
    }
    YqDibFree(work, 0);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDropShadow(const BITMAPINFOHEADER* dh, void* dBits, DWORD_PTR w3, const RECT* rect,
                                    DWORD_PTR, const BITMAPINFOHEADER* sh, const void* sBits, DWORD_PTR w8,
                                    DWORD_PTR w9, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                    const tYQDROPSHADOWPARAMS* p)
{
    // The header is read here for the pixel size, before the called function can make its own null
    // check.
    if (!dh)
        return E_POINTER;
    // 32 bits become 4 bytes and 128 bits become 16; other sizes are refused there with
    // E_INVALIDARG.
    return YqDropShadow_Pixel(dh, dBits, w3, rect, sh, sBits, w8, w9, nullptr, dh->biBitCount / 8, p);
}
