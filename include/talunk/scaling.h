/* talunk/scaling.h - the sub-pixel parameter record and the scaling entry points. */
#ifndef TALUNK_SCALING_H
#define TALUNK_SCALING_H

#include "talunk/base.h"

/* Prepared geometry of one scaling call (rectangles in 14-bit units). */
typedef struct tYQSUBPIXELPARAMS {
    DWORD dwReserved1;
    BYTE* pDstBits;
    LONG lDstPitch;
    DWORD dwReserved2;
    RECT rcDstClip;     /* destination rectangle clipped to the destination */
    RECT rcDst;         /* destination rectangle as requested */
    DWORD dwReserved3;
    const BYTE* pSrcBits;
    LONG lSrcPitch;
    DWORD dwReserved4;
    RECT rcSrcMapped;   /* the part of the source that lands on rcDstClip */
    RECT rcSrcClip;     /* source rectangle clipped to the source */
    LONG nStepXEdge;    /* end-to-end steps */
    LONG nStepYEdge;
    LONG nScaleX;       /* source sub-pixels per destination pixel */
    LONG nScaleY;
    DWORD dwReserved5[2];
} tYQSUBPIXELPARAMS;

/* 1 when there is something to draw, 0 when not. */
YQEXPORT int YQAPI YqPrepareSubpixelParam(tYQSUBPIXELPARAMS* p, void* pDstBits, const SIZE* pDstSize, LONG lDstPitch,
                                          const RECT* pDstRect, const void* pSrcBits, const SIZE* pSrcSize,
                                          LONG lSrcPitch, const RECT* pSrcRect);
/* Bilinear scaling, rectangles in pixels (null = whole bitmap); returns 0. */
YQEXPORT HRESULT YQAPI YqDibScale_Bilinear(void* pDstBits, const SIZE* pDstSize, LONG lDstPitch, const RECT* pDstRect,
                                           const void* pSrcBits, const SIZE* pSrcSize, LONG lSrcPitch,
                                           const RECT* pSrcRect, int nBytesPerPixel, int fArea);
/* Bicubic scaling, rectangles in pixels; returns 0. */
YQEXPORT HRESULT YQAPI YqDibScale_BiCubic(void* pDstBits, const SIZE* pDstSize, LONG lDstPitch, const RECT* pDstRect,
                                          const void* pSrcBits, const SIZE* pSrcSize, LONG lSrcPitch,
                                          const RECT* pSrcRect, int nBytesPerPixel, int fArea);
/* Bilinear scaling, rectangles in 14-bit units; returns 0. */
YQEXPORT HRESULT YQAPI YqDibScale_BilinearSubPixel(void* pDstBits, const SIZE* pDstSize, LONG lDstPitch,
                                                   const RECT* pDstRect, const void* pSrcBits, const SIZE* pSrcSize,
                                                   LONG lSrcPitch, const RECT* pSrcRect, int nBytesPerPixel,
                                                   int fArea);
/* Bicubic scaling, rectangles in 14-bit units; returns 0. */
YQEXPORT HRESULT YQAPI YqDibScale_BiCubicSubPixel(void* pDstBits, const SIZE* pDstSize, LONG lDstPitch,
                                                  const RECT* pDstRect, const void* pSrcBits, const SIZE* pSrcSize,
                                                  LONG lSrcPitch, const RECT* pSrcRect, int nBytesPerPixel, int fArea);

#endif
