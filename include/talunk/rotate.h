/* talunk/rotate.h - rotation and perspective rotation of a DIB region.
 * Coordinates are pixels from the region's left column and its lowest row
 * in memory (y grows upward). */
#ifndef TALUNK_ROTATE_H
#define TALUNK_ROTATE_H

#include "talunk/pixeltypes.h"

typedef struct tYQROTATEPARAMS {
    LONG nDstCenterX, nDstCenterY;  /* pivot in the destination */
    LONG nSrcCenterX, nSrcCenterY;  /* pivot in the source */
    float fAngle;                   /* radians */
    float fScaleXNum;               /* horizontal scale = numerator / denominator */
    float fScaleY;                  /* at least 0.001 */
    float fScaleXDen;               /* at least 0.001 */
    float fAspect;                  /* pixel-aspect factor */
    float fRed, fGreen, fBlue, fAlpha; /* background, 0..1 */
    LONG fSoftEdges;                /* non-zero: soft-edge mode */
} tYQROTATEPARAMS;

typedef struct tYQPERSPROTATEPARAMS {
    LONG nDstCenterX, nDstCenterY;
    LONG nSrcCenterX, nSrcCenterY;
    LONG nPerspCenterX, nPerspCenterY; /* source pixels */
    float fAngle;                   /* rotation, radians */
    float fTiltX;                   /* tilt about the horizontal axis */
    float fTiltY;                   /* tilt about the vertical axis */
    float fScaleA;                  /* horizontal scale = A x B */
    float fScaleG;                  /* vertical scale */
    float fScaleB;
    float fRed, fGreen, fBlue, fAlpha;
    LONG fSoftEdges;
} tYQPERSPROTATEPARAMS;

/* Mode word: the pixel-exchange mode; bits 16..23 the softness, 0x1000
   top, 0x2000 bottom, 0x4000 left, 0x8000 right source borders feathered.
   S_OK, E_NOTIMPL (pixel types), E_POINTER, the colour quantiser's error. */
YQEXPORT HRESULT YQAPI YqDibRotate(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                   const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                   const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt, const tYQROTATEPARAMS* p,
                                   DWORD dwFlags);
YQEXPORT HRESULT YQAPI YqDibPerspRotate(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                        const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc,
                                        const void* pSrcBits, const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt,
                                        const tYQPERSPROTATEPARAMS* p, DWORD dwFlags);

#endif
