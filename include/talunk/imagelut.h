/* talunk/imagelut.h - look-up tables from control points, their
 * application to packed DIBs, histogram equalisation, histograms and
 * channel isolation.  A table for a channel of b bits has 2^b entries of
 * one byte (1..8 bits) or one unsigned 16-bit value (9..16 bits). */
#ifndef TALUNK_IMAGELUT_H
#define TALUNK_IMAGELUT_H

#include "talunk/pixeltypes.h"
#include "talunk/stocklut.h"

/* A control point of YqDibCreatePointLUT, both on the scale 0..1. */
typedef struct YQLUTPOINT {
    float x, y;
} YQLUTPOINT;

/* The region that the table and histogram routines hand their per-type
   handlers. */
typedef struct tYQDIBREGIONPARAMS {
    const BITMAPINFOHEADER* pbih;
    BYTE* pFirst;            /* first pixel of the region's lowest row in memory */
    RECT rc;                 /* the clipped rectangle */
    LONG nWidth, nHeight;
    LONG lPitch;
    const RGBQUAD* pColors;  /* header + biSize, or null when biClrUsed is 0 */
} tYQDIBREGIONPARAMS;

/* A new table of 2^bits entries through the points (increasing x), locked
   moveable global memory that the caller unlocks and frees; null for bad
   arguments or no memory. */
YQEXPORT void* YQAPI YqDibCreatePointLUT(int nBits, int nCount, const YQLUTPOINT* pPoints);
/* One table per channel, each of its channel's width (null: unchanged);
   S_OK, E_NOTIMPL, E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqDibChannelLUT(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                       const void* pRed, const void* pGreen, const void* pBlue, const void* pAlpha);
/* A luminance table that keeps the hue, on 64-bit RGBA pixels; S_OK, E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqDibLUT(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                const tYQDIBINFOEXT* pExt, const WORD* pLut, DWORD dwMode);
/* Histogram equalisation of the region; E_POINTER without a rectangle,
   E_NOTIMPL, E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqDibEqualize(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                     const tYQDIBINFOEXT* pExt);

/* Counts of each level of the wanted channels (arrays of 2^width DWORDs,
   any may be null), their sum (2^red width) and the average of the three
   colour channels (2^red width; types 28, 29, 31); S_OK, E_NOTIMPL, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqDibHistogram(const BITMAPINFOHEADER* pbih, const void* pBits, const RECT* pRect,
                                      const tYQDIBINFOEXT* pExt, DWORD* pRed, DWORD* pGreen, DWORD* pBlue,
                                      DWORD* pAlpha, DWORD* pSum, DWORD* pAverage);
/* One channel (0 blue .. 3 alpha) shown in place: mode 0 alone in its own
   colour, mode 1 as grey; E_INVALIDARG for a channel or mode out of range. */
YQEXPORT HRESULT YQAPI YqDibIsolateChannel(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                           const tYQDIBINFOEXT* pExt, int eChannel, int eMode, DWORD dwFlags);

#ifdef __cplusplus
static_assert(sizeof(YQLUTPOINT) == 8, "a control point is two floats");
#endif

#endif
