/* talunk/blend.h - YqDibBlend: a source region composited into a
 * destination region through the pixel exchange, with soft edges and keying. */
#ifndef TALUNK_BLEND_H
#define TALUNK_BLEND_H

#include "talunk/pixeltypes.h"

/* The caller's blend parameters (read only). */
typedef struct tYQBLENDPARAMS {
    LONG eMode;                         /* composite mode 0..19 */
    float fRed, fGreen, fBlue, fAlpha;  /* the mode's colour, 0..1 */
    float fFactor1, fFactor2, fFactor3; /* the mode's factors, 0..1 */
    LONG eKind;                         /* 1: keyed blend; else the plain blend */
    /* Keyed blend only. */
    double dKeyRed, dKeyGreen, dKeyBlue;
    double dFillRed, dFillGreen, dFillBlue;
    double dMaskFactor3, dMaskFactor1;
    double dSoftness;                   /* 0 or more */
    LONG eKeyKind;                      /* 0..3 */
    LONG fKeepColor;                    /* 0: composite with the fill colour */
    LONG fShowMask;                     /* 1: output the mask */
    LONG nMaskValue1, nMaskValue2;
} tYQBLENDPARAMS;

/* Flags: the pixel-exchange mode in the low twelve bits; 0x1000 top,
   0x2000 bottom, 0x4000 left, 0x8000 right soft edges; bits 16..23 the
   soft-edge width.  0 (also when there is nothing to do), E_NOTIMPL for a
   mode without composite, E_OUTOFMEMORY, E_POINTER. */
YQEXPORT HRESULT YQAPI YqDibBlend(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                  const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                  const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt, const tYQBLENDPARAMS* pParams,
                                  DWORD dwFlags);

#endif
