/* talunk/dibfill.h - set, fill, flip, swap, get and set pixel, fade to colour. */
#ifndef TALUNK_DIBFILL_H
#define TALUNK_DIBFILL_H

#include "talunk/pixeltypes.h"

#define YQDIB_SUBPIXELRECT 0x1000000 /* rectangles in 14-bit sub-pixel units */

/* Fills a region with one colour (red, green, blue, alpha, 1.0 = full). */
YQEXPORT HRESULT YQAPI YqDibSet(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect, const tYQDIBINFOEXT* pExt,
                                float fRed, float fGreen, float fBlue, float fAlpha, DWORD dwFlags);
/* As YqDibSet with the colour as a YQRGBAFLOAT. */
YQEXPORT HRESULT YQAPI YqDibFillRect(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                     const tYQDIBINFOEXT* pExt, const YQRGBAFLOAT* pColor, DWORD dwFlags);
/* Not supported: E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqDibFillRectChannel(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                            const tYQDIBINFOEXT* pExt, DWORD a5, DWORD a6, DWORD a7);
/* Reverses the rows of the rectangle (vertical non-zero). */
YQEXPORT HRESULT YQAPI YqDibFlip(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect, const tYQDIBINFOEXT* pExt,
                                 DWORD dwSpare, BOOL fVertical);
/* Exchanges blue and red of every pixel of the rectangle (types 27, 28, 29). */
YQEXPORT HRESULT YQAPI YqDibSwapRB(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                   const tYQDIBINFOEXT* pExt);
/* Reads pixel (x, y from the top) as a tYQPIXEL64. */
YQEXPORT HRESULT YQAPI YqDibGetPixel(const BITMAPINFOHEADER* pbih, const void* pBits, const tYQDIBINFOEXT* pExt, LONG x,
                                     LONG y, tYQPIXEL64* pPixel);
/* Writes pixel (x, y from the top) from a tYQPIXEL64. */
YQEXPORT HRESULT YQAPI YqDibSetPixel(const BITMAPINFOHEADER* pbih, void* pBits, const tYQDIBINFOEXT* pExt, LONG x,
                                     LONG y, const tYQPIXEL64* pPixel);
/* Blends a region towards a colour by a factor, edges by their coverage. */
YQEXPORT HRESULT YQAPI YqDibFadeToColor(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                        const tYQDIBINFOEXT* pExt, const YQRGBAFLOAT* pColor, float fFactor,
                                        DWORD dwSpare, DWORD dwFlags);

#endif
