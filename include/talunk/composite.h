/* talunk/composite.h - compositing one bitmap onto another in twelve modes,
 * whole-pixel or with sub-pixel placement and scaling. */
#ifndef TALUNK_COMPOSITE_H
#define TALUNK_COMPOSITE_H

#include "talunk/pixeltypes.h"

/* Composite modes (the per-pixel operators). */
enum YqCompositeMode {
    YQCOMPOSITE_OVER = 0,
    YQCOMPOSITE_ADD = 1,
    YQCOMPOSITE_SUBTRACT = 2,
    YQCOMPOSITE_MULTIPLY = 3,
    YQCOMPOSITE_OVER_ADDALPHA = 4,
    YQCOMPOSITE_INVSRCALPHA = 5,
    YQCOMPOSITE_DSTALPHA = 6,
    YQCOMPOSITE_INVDSTALPHA = 7,
    YQCOMPOSITE_ALPHAPRODUCT = 8,
    YQCOMPOSITE_INVALPHAPRODUCT = 9,
    YQCOMPOSITE_MAXALPHA = 10,
    YQCOMPOSITE_MINALPHA = 11,
    YQCOMPOSITE_MODECOUNT = 12
};

/* The caller's composite parameters (12 bytes). */
typedef struct tYQCOMPOSITEPARAMS {
    DWORD dwReserved;  /* the caller's; never read */
    LONG eMode;        /* YqCompositeMode */
    float fOpacity;    /* 1.0 = full strength */
} tYQCOMPOSITEPARAMS;

/* Flag of YqDibComposite: both rectangles are in 14-bit units (16384 = one pixel). */
#define YQCOMPOSITE_SUBPIXEL 0x1000000

#ifdef __cplusplus
static_assert(sizeof(tYQCOMPOSITEPARAMS) == 12, "tYQCOMPOSITEPARAMS is 12 bytes");
#endif

/* Composites the source rectangle onto the destination rectangle of two
 * packed bitmaps (null bits: behind the header; null rectangle: the whole
 * bitmap; null extension: the header's pitch).  Pixel types 28/29 with each
 * other or 32 with 32; E_INVALIDARG otherwise or for a bad mode. */
YQEXPORT HRESULT YQAPI YqDibComposite(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                      const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc,
                                      const void* pSrcBits, const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt,
                                      const tYQCOMPOSITEPARAMS* pParams, DWORD dwFlags);
/* Same-sized whole-pixel rectangles of raw rows (row y at bits + y x pitch);
 * the size rectangles {0, 0, width, height} are required. */
YQEXPORT HRESULT YQAPI YqDibCompositeUnscaled(void* pDstBits, const RECT* pDstSize, LONG lDstPitch,
                                              const RECT* pDstRect, const void* pSrcBits, const RECT* pSrcSize,
                                              LONG lSrcPitch, const RECT* pSrcRect, int nBytesPerPixel,
                                              const tYQCOMPOSITEPARAMS* pParams);
/* Rectangles in 14-bit units, the source stretched onto the destination with
 * bilinear sampling and fractional edge coverage; S_OK also when nothing is drawn. */
YQEXPORT HRESULT YQAPI YqDibCompositeSP(void* pDstBits, const RECT* pDstSize, LONG lDstPitch, const RECT* pDstRect,
                                        const void* pSrcBits, const RECT* pSrcSize, LONG lSrcPitch,
                                        const RECT* pSrcRect, int nBytesPerPixel, const tYQCOMPOSITEPARAMS* pParams);

#endif
