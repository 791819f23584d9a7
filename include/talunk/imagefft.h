/* talunk/imagefft.h - the two-dimensional spectrum of a DIB region and its
 * log display.  The spectrum is two float planes (real and imaginary) of
 * power-of-two size: type 32 for colour images (four channels), type 22
 * for grey images; the zero frequency sits at the planes' centre. */
#ifndef TALUNK_IMAGEFFT_H
#define TALUNK_IMAGEFFT_H

#include "talunk/pixeltypes.h"

/* forward non-zero: image region to spectrum; zero: spectrum back into the
   region.  S_OK, E_NOTIMPL (types, plane sizes), E_INVALIDARG,
   E_OUTOFMEMORY, E_FAIL (a transform failed). */
YQEXPORT HRESULT YQAPI YqDibFFT(const BITMAPINFOHEADER* pImage, void* pImageBits, const RECT* pRect,
                                const BITMAPINFOHEADER* pReal, void* pRealBits, const BITMAPINFOHEADER* pImag,
                                void* pImagBits, BOOL fForward, DWORD dwFlags);
/* 4000 ln(v^2) + 32767 of each plane value, clamped to 0..65535, written
   into the destination region; S_OK, E_NOTIMPL, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqDibLogConvertFFT(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                          const BITMAPINFOHEADER* pPlane, const void* pPlaneBits,
                                          const RECT* pPlaneRect, DWORD dwFlags);

#endif
