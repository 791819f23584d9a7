/* talunk/dibcopy.h - copy with conversion, rectangles and sub-pixel set-up. */
#ifndef TALUNK_DIBCOPY_H
#define TALUNK_DIBCOPY_H

#include "talunk/pixeltypes.h"

/* Copy flags beyond the exchange mode (bits 0..8). */
#define YQDIBCOPY_FEATHER_END    0x1000   /* feather the rows at the end of the rectangle in memory */
#define YQDIBCOPY_FEATHER_START  0x2000   /* feather the rows at its start */
#define YQDIBCOPY_FEATHER_LEFT   0x4000
#define YQDIBCOPY_FEATHER_RIGHT  0x8000
#define YQDIBCOPY_SUBPIXEL       0x1000000 /* rectangles in 14-bit units */
#define YQDIBCOPY_AVERAGE        0x2000000 /* scaler averages when reducing */
#define YQDIBCOPY_BICUBIC        0x4000000 /* scaler interpolates bicubically */

/* One side of the copy parameter record. */
typedef struct tYQDIBCOPYSIDE {
    const BITMAPINFOHEADER* pbih;
    void* pBits;
    BYTE* pFirstRow;        /* bits + (biHeight - rect.bottom) x pitch + (bpp x rect.left) / 8 */
    LONG nBitOffset;        /* (bpp x rect.left) mod 8 */
    RECT rc;                /* rectangle after clipping */
    LONG nWidth, nHeight;
    LONG lPitch;
    const RGBQUAD* pColors; /* header + biSize when biClrUsed is not 0 */
} tYQDIBCOPYSIDE;

/* The copy parameter record. */
typedef struct tYQDIBGENERICPARAMS {
    LONG fScaled;           /* 1 when the clipped rectangles differ in size */
    LONG xStart, yStart;    /* start of the source walk (14-bit) */
    LONG xStep, yStep;      /* step per destination pixel (14-bit) */
    tYQDIBCOPYSIDE Dst;
    tYQDIBCOPYSIDE Src;
    BYTE* pQuantizer;       /* inverse colour map of an indexed destination */
    LONG Clip[4];           /* pixels clipped off the source left, top, right, bottom */
    DWORD dwFlags;
    DWORD dwReserved;
} tYQDIBGENERICPARAMS;

/* The sub-pixel parameter record (rectangles in 14-bit units). */
typedef struct tYQDIBSUBPIXELPARAMS {
    const BITMAPINFOHEADER* pDstHeader;
    BYTE* pDstTop;          /* bits + pitch x (biHeight - 1) */
    LONG lDstStep;          /* -pitch */
    const RGBQUAD* pDstColors;
    RECT rcDstClip;         /* destination rectangle clipped to the bitmap */
    RECT rcDst;             /* destination rectangle as given */
    const BITMAPINFOHEADER* pSrcHeader;
    BYTE* pSrcTop;
    LONG lSrcStep;
    const RGBQUAD* pSrcColors;
    RECT rcSrc;             /* the part of the source that maps into the clipped destination */
    RECT rcSrcClip;         /* source rectangle clipped to the source bitmap */
    LONG xStep, yStep;      /* walk steps */
    LONG xScale, yScale;    /* clipped source size x 0x4000 / destination size */
    BYTE* pQuantizer;
    DWORD dwFlags;
} tYQDIBSUBPIXELPARAMS;

/* General picture copy with conversion, scaling and sub-pixel placement. */
YQEXPORT HRESULT YQAPI YqDibCopy(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                 const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                 const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt, DWORD dwFlags);
/* Clips both rectangles, shrinking each partner in proportion. */
YQEXPORT void YQAPI YqDibPrepareRects(const BITMAPINFOHEADER* pDst, RECT* pDstOut, const RECT* pDstRect,
                                      const BITMAPINFOHEADER* pSrc, RECT* pSrcOut, const RECT* pSrcRect, LONG* pClip);
/* 1 when the record is usable, 0 when not. */
YQEXPORT int YQAPI DibPrepareCopyParam(tYQDIBGENERICPARAMS* p, const BITMAPINFOHEADER* pDst, void* pDstBits,
                                       const RECT* pDstRect, const tYQDIBINFOEXT* pDstExt,
                                       const BITMAPINFOHEADER* pSrc, const void* pSrcBits, const RECT* pSrcRect,
                                       const tYQDIBINFOEXT* pSrcExt, DWORD dwFlags);
/* Frees the record's quantiser. */
YQEXPORT void YQAPI DibCleanupCopyParam(tYQDIBGENERICPARAMS* p);
/* 1 when the record is usable, 0 when not. */
YQEXPORT int YQAPI DibPrepareSubpixelParam(tYQDIBSUBPIXELPARAMS* p, const BITMAPINFOHEADER* pDst, void* pDstBits,
                                           const RECT* pDstRect, const tYQDIBINFOEXT* pDstExt,
                                           const BITMAPINFOHEADER* pSrc, const void* pSrcBits, const RECT* pSrcRect,
                                           const tYQDIBINFOEXT* pSrcExt, DWORD dwFlags);
/* Frees the record's quantiser; null does nothing. */
YQEXPORT void YQAPI DibCleanupSubpixelParam(tYQDIBSUBPIXELPARAMS* p);

#endif
