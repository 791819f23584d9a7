/* talunk/rawops.h - raw-buffer pixel operations for video effects.
 *
 * Every operation works on plain pixel memory: 4-byte pixels (YQRGBA:
 * blue, green, red, alpha) when the pixel size is 4, 16-byte float pixels
 * (YQRGBAFLOAT) for any other pixel size.  An image is given as bits
 * (address of pixel (0, 0)), bounds (its extent, required), stride (bytes
 * from row y to row y + 1) and rect (the area to work on, null = bounds);
 * see YqDibPrepareSet and YqDibPrepareCopy.  Results are S_OK or the
 * preparer's error (E_POINTER, E_INVALIDARG) unless said otherwise. */
#ifndef TALUNK_RAWOPS_H
#define TALUNK_RAWOPS_H

#include "talunk/pixeltypes.h"

/* Called for each pixel of YqDibCustomBlend; writes the destination pixel. */
typedef void (YQAPI* PFNYQCUSTOMBLEND)(void* pDstPixel, const void* pSrcPixel, LPVOID pUser);
/* Called with the address of one channel of each pixel. */
typedef void (YQAPI* PFNYQCHANNELINPLACE)(void* pChannel, LPVOID pUser);
/* Called with the destination and the source channel of each pixel. */
typedef void (YQAPI* PFNYQCHANNELOP)(void* pDstChannel, const void* pSrcChannel, LPVOID pUser);

/* Raw copy, over and under, alpha blends, colour blend, look-up tables, custom blend. */
YQEXPORT HRESULT YQAPI YqDibCopyUnscaled(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                         const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                         const RECT* pSrcRect, int nPixelSize);
/* Source over destination by the source alpha; with a matte (blue, green,
   red doubles) the source is taken as premultiplied against it. */
YQEXPORT HRESULT YQAPI YqDibOver(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                 const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                 int nPixelSize, const double* pMatte);
/* Source under destination by the destination alpha. */
YQEXPORT HRESULT YQAPI YqDibUnder(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                  const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                  int nPixelSize);
/* Blend of the source into the destination by a fixed alpha (0..1). */
YQEXPORT HRESULT YQAPI YqDibAbsoluteAlphaValueBlend(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride,
                                                    const RECT* pDstRect, const BYTE* pSrc, const RECT* pSrcBounds,
                                                    LONG lSrcStride, const RECT* pSrcRect, int nPixelSize,
                                                    double dAlpha);
/* Blend by a fixed alpha times the source alpha. */
YQEXPORT HRESULT YQAPI YqDibRelativeAlphaValueBlend(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride,
                                                    const RECT* pDstRect, const BYTE* pSrc, const RECT* pSrcBounds,
                                                    LONG lSrcStride, const RECT* pSrcRect, int nPixelSize,
                                                    double dAlpha);
/* Blend of the colour channels toward a colour (b, g, r, a doubles) by its alpha. */
YQEXPORT HRESULT YQAPI YqDibBlendWithColor(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                           int nPixelSize, const double* pColor);
/* Blue, green, red (and alpha with fAlpha) through one table. */
YQEXPORT HRESULT YQAPI YqDibSingleLUT(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                      int nPixelSize, const void* pTable, BOOL f8BitTable, BOOL fAlpha);
/* Each channel whose table is given through its table. */
YQEXPORT HRESULT YQAPI YqDibPerChannelLUT(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                          int nPixelSize, const void* pRed, const void* pGreen, const void* pBlue,
                                          const void* pAlpha, BOOL f8BitTable);
/* The callback for every pixel pair; E_POINTER for a null callback. */
YQEXPORT HRESULT YQAPI YqDibCustomBlend(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                        const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                        const RECT* pSrcRect, int nPixelSize, PFNYQCUSTOMBLEND pfn, LPVOID pUser);

/* Channel operations and blurs.  Channels: 0 blue, 1 green, 2 red, 3 alpha. */
YQEXPORT ULONGLONG YQAPI GetByteOffsetFromChannelEnum(int eChannel, int nPixelSize);
/* E_POINTER for a null callback. */
YQEXPORT HRESULT YQAPI YqDibChannelInPlaceOp(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                             int nPixelSize, int eChannel, PFNYQCHANNELINPLACE pfn, LPVOID pUser);
YQEXPORT HRESULT YQAPI YqDibChannelSet(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                       int nPixelSize, int eChannel, double dValue);
YQEXPORT HRESULT YQAPI YqDibChannelOp(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                      int eDstChannel, const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                      const RECT* pSrcRect, int eSrcChannel, int nPixelSize, PFNYQCHANNELOP pfn,
                                      LPVOID pUser);
YQEXPORT HRESULT YQAPI YqDibChannelCopyUnscaled(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride,
                                                const RECT* pDstRect, int eDstChannel, const BYTE* pSrc,
                                                const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                                int eSrcChannel, int nPixelSize);
/* Blur of one channel by reduction (amount 0..1) and bilinear enlargement;
   the destination region is first filled black and opaque. */
YQEXPORT HRESULT YQAPI YqDibChannelBlur(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                        int eDstChannel, const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                        const RECT* pSrcRect, int eSrcChannel, int nPixelSize, double dAmount);
/* Fixed 3 x 3 blur (1 2 1 / 2 4 2 / 1 2 1) / 16 of all four channels. */
YQEXPORT HRESULT YQAPI YqDibBlur(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                 const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                 int nPixelSize);
/* Recursive Gaussian of all four channels; E_OUTOFMEMORY without working memory. */
YQEXPORT HRESULT YQAPI YqDibGaussianBlur(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                         const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                         const RECT* pSrcRect, double dRadius, int nPixelSize);
/* The same on one channel of both images. */
YQEXPORT HRESULT YQAPI YqDibGaussianChannelBlur(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride,
                                                const RECT* pDstRect, const BYTE* pSrc, const RECT* pSrcBounds,
                                                LONG lSrcStride, const RECT* pSrcRect, double dRadius, int eChannel,
                                                int nPixelSize);

/* Convolution, pixelate, bicubic copy, down-sampling, desaturation and accumulation. */
/* Kernel: nine integers, the first row applying to the row one stride
   before the centre; E_INVALIDARG for a divisor of 0, E_POINTER for no kernel. */
YQEXPORT HRESULT YQAPI YqDib3x3Convolution(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                           const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                           const RECT* pSrcRect, int nPixelSize, const int* pKernel, int nDivisor);
/* Block averages; E_INVALIDARG when the source region is the smaller one. */
YQEXPORT HRESULT YQAPI YqPixelate(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                  const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                  int nPixelSize);
YQEXPORT HRESULT YQAPI YqDibCopyBiCubic(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                        const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                        const RECT* pSrcRect, int nPixelSize);
/* Exact area averages; E_INVALIDARG when the source region is the smaller one. */
YQEXPORT HRESULT YQAPI YqDownSample(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                    const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride, const RECT* pSrcRect,
                                    int nPixelSize);
YQEXPORT HRESULT YQAPI YqDibDesaturate(BYTE* pBits, const RECT* pBounds, LONG lStride, const RECT* pRect,
                                       int nPixelSize, BOOL fHSL);
/* Adds weight x the source shifted by the offset (pixels); kind 3 only. */
YQEXPORT HRESULT YQAPI YqDibAccumulate(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                       const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                       const RECT* pSrcRect, int eKind, double dWeight, double dOffsetX,
                                       double dOffsetY, int nPixelSize);

/* HSL conversions and bi-level dither. */
typedef struct YQHSL {
    double h, s, l;
} YQHSL;

YQEXPORT void YQAPI YQRGBA_To_YQHSL(YQHSL* pOut, const YQRGBA* pIn);
YQEXPORT void YQAPI YQRGBAFLOAT_To_YQHSL(YQHSL* pOut, const YQRGBAFLOAT* pIn);
YQEXPORT void YQAPI YQDIBPIXEL_To_YQHSL(YQHSL* pOut, const YQDIBPIXEL* pIn);
YQEXPORT void YQAPI YQHSL_To_YQRGBA(YQRGBA* pOut, const YQHSL* pIn);
YQEXPORT void YQAPI YQHSL_To_YQRGBAFLOAT(YQRGBAFLOAT* pOut, const YQHSL* pIn);
YQEXPORT void YQAPI YQHSL_To_YQDIBPIXEL(YQDIBPIXEL* pOut, const YQHSL* pIn);
/* Black and white by error diffusion; E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqDibBiLevelDither(BYTE* pDst, const RECT* pDstBounds, LONG lDstStride, const RECT* pDstRect,
                                          const BYTE* pSrc, const RECT* pSrcBounds, LONG lSrcStride,
                                          const RECT* pSrcRect, int nPixelSize);

#ifdef __cplusplus
static_assert(sizeof(YQHSL) == 24, "YQHSL is three doubles");
#endif

#endif
