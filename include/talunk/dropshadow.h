/* talunk/dropshadow.h - the drop shadow of a picture: its alpha placed,
 * moved, blurred, tinted and combined into a destination bitmap. */
#ifndef TALUNK_DROPSHADOW_H
#define TALUNK_DROPSHADOW_H

#include "talunk/pixeltypes.h"

typedef struct tYQDROPSHADOWPARAMS {
    double dOffsetX;     /* pixels, positive = right */
    double dOffsetY;     /* pixels, positive = down */
    float fColour[3];    /* shadow colour, channels in pixel memory order, 0..1 */
    BYTE bReserved[12];
    double dRadius;      /* blur radius; no blur when <= 0 */
} tYQDROPSHADOWPARAMS;

#ifdef __cplusplus
static_assert(sizeof(tYQDROPSHADOWPARAMS) == 48 && offsetof(tYQDROPSHADOWPARAMS, dRadius) == 40,
              "tYQDROPSHADOWPARAMS layout");
#endif

/* Draws the shadow of the source placed at pRect (14-bit units, null = the
 * whole destination) into the destination.  Destinations of 4-byte (types
 * 28, 29) or float (type 32) pixels; E_INVALIDARG for others, E_POINTER for
 * a missing pointer. */
YQEXPORT HRESULT YQAPI YqDropShadow(const BITMAPINFOHEADER* pDst, void* pDstBits, DWORD_PTR dwReserved3,
                                    const RECT* pRect, DWORD_PTR dwReserved5, const BITMAPINFOHEADER* pSrc,
                                    const void* pSrcBits, DWORD_PTR dwReserved8, DWORD_PTR dwReserved9,
                                    DWORD_PTR dwReserved10, DWORD_PTR dwReserved11, DWORD_PTR dwReserved12,
                                    DWORD_PTR dwReserved13, DWORD_PTR dwReserved14,
                                    const tYQDROPSHADOWPARAMS* pParams);
/* The same with the pixel size given (4 or 16).  A caller's work image is
 * not used: the shadow is built in a work bitmap of the call's own. */
YQEXPORT HRESULT YQAPI YqDropShadow_Pixel(const BITMAPINFOHEADER* pDst, void* pDstBits, DWORD_PTR dwReserved3,
                                          const RECT* pRect, const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                          DWORD_PTR dwReserved7, DWORD_PTR dwReserved8, void* pWorkImage,
                                          int nBytesPerPixel, const tYQDROPSHADOWPARAMS* pParams);

#endif
