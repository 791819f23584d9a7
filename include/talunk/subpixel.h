/* talunk/subpixel.h - sub-pixel fetch, the row-walk preparers and the plug-in record. */
#ifndef TALUNK_SUBPIXEL_H
#define TALUNK_SUBPIXEL_H

#include "talunk/pixeltypes.h"

/* One half of the plug-in parameter record. */
typedef struct tYQDIBPLUGINSIDE {
    const BITMAPINFOHEADER* pbih;
    void* pBits;            /* bits as given */
    BYTE* pFirst;           /* byte of the rectangle's first pixel in its lowest row */
    LONG nBitOffset;        /* bit offset of that pixel */
    RECT rc;                /* the clipped rectangle, held in the record itself */
    LONG nWidth, nHeight;
    LONG lPitch;
} tYQDIBPLUGINSIDE;

/* What a video plug-in receives for a destination and a source bitmap. */
typedef struct tYQDIBPLUGINPARAMS {
    tYQDIBPLUGINSIDE Dst;
    tYQDIBPLUGINSIDE Src;
    LONG Cut[4];            /* pixels cut off the source left, top, right, bottom */
    DWORD_PTR dwValue;      /* the caller's value */
    DWORD dwReserved;
} tYQDIBPLUGINPARAMS;

/* Bilinear sample of 4-byte pixels at address, address + 4 and the next row. */
YQEXPORT void YQAPI YqGetSubPixel32Fast(BYTE* pOut, const BYTE* pPixel, LONG lPitch, LONG fx, LONG fy);
/* The same on 16-byte float pixels. */
YQEXPORT void YQAPI YqGetSubPixel128Fast(float* pOut, const BYTE* pPixel, LONG lPitch, LONG fx, LONG fy);
/* Bounds-checked sample at sub-pixel (x, y); 1 when a pixel was produced. */
YQEXPORT int YQAPI YqGetSubPixel32Safe(BYTE* pOut, const BYTE* pBits, LONG nWidth, LONG nHeight, LONG lPitch, LONG x,
                                       LONG y);
/* The same on 16-byte float pixels. */
YQEXPORT int YQAPI YqGetSubPixel128Safe(float* pOut, const BYTE* pBits, LONG nWidth, LONG nHeight, LONG lPitch,
                                        LONG x, LONG y);
/* Clips a rectangle of a raw image; S_OK or E_POINTER. */
YQEXPORT HRESULT YQAPI YqDibPrepareSet(LONG* pWidth, LONG* pHeight, BYTE** ppRow, BYTE* pBits, const RECT* pBounds,
                                       LONG lStride, const RECT* pRect, int nPixelSize);
/* Clips two rectangles of equal size; S_OK, E_POINTER, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqDibPrepareCopy(LONG* pWidth, LONG* pHeight, BYTE** ppSrcRow, BYTE** ppDstRow, BYTE* pDstBits,
                                        const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                        BYTE* pSrcBits, const RECT* pSrcBounds, LONG lSrcStride,
                                        const RECT* pSrcRect, int nPixelSize);
/* As YqDibPrepareCopy, also giving the clipped source rectangle. */
YQEXPORT HRESULT YQAPI YqDibPrepareTransform(RECT* pSrcOut, LONG* pWidth, LONG* pHeight, BYTE** ppSrcRow,
                                             BYTE** ppDstRow, BYTE* pDstBits, const RECT* pDstBounds,
                                             LONG lDstStride, const RECT* pDstRect, BYTE* pSrcBits,
                                             const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                             int nPixelSize);
/* Fills the plug-in record; S_OK, E_POINTER, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI DibPreparePluginParam(tYQDIBPLUGINPARAMS* p, const BITMAPINFOHEADER* pDst, void* pDstBits,
                                             const RECT* pDstRect, const tYQDIBINFOEXT* pDstExt,
                                             const BITMAPINFOHEADER* pSrc, void* pSrcBits, const RECT* pSrcRect,
                                             const tYQDIBINFOEXT* pSrcExt, DWORD_PTR dwValue, int* pIsFloat,
                                             int* pIsEmpty);
/* Fills a rectangle of a raw image with one colour (1.0 = full). */
YQEXPORT HRESULT YQAPI YqDibSetUnscaled(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                        int nPixelSize, double dRed, double dGreen, double dBlue, double dAlpha);
/* Multiplies the colour channels of every pixel by its alpha. */
YQEXPORT HRESULT YQAPI YqDibPremultiply(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                        int nPixelSize);

#endif
