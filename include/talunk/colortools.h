/* talunk/colortools.h - anti-aliased lines, XYZ colour, the screen colour
 * picker and the neighbourhood ("area") process. */
#ifndef TALUNK_COLORTOOLS_H
#define TALUNK_COLORTOOLS_H

#include "talunk/pixeltypes.h"

/* Four floats X, Y, Z, alpha. */
typedef struct YQXYZA {
    float X, Y, Z, a;
} YQXYZA;

/* Area-process operations. */
#define YQAREA_SUM     0 /* weighted sum (convolution) */
#define YQAREA_MINIMUM 1
#define YQAREA_MEDIAN  2
#define YQAREA_MAXIMUM 3

/* Lines on bitmaps are not offered: E_NOTIMPL, nothing touched. */
YQEXPORT HRESULT YQAPI YqDibLine(DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5, DWORD_PTR a6,
                                 DWORD_PTR a7, DWORD_PTR a8, DWORD_PTR a9, DWORD_PTR a10, DWORD_PTR a11,
                                 DWORD_PTR a12, DWORD_PTR a13, DWORD_PTR a14);
YQEXPORT HRESULT YQAPI YqDibChannelLine(DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5,
                                        DWORD_PTR a6, DWORD_PTR a7, DWORD_PTR a8, DWORD_PTR a9, DWORD_PTR a10,
                                        DWORD_PTR a11, DWORD_PTR a12, DWORD_PTR a13, DWORD_PTR a14, DWORD_PTR a15,
                                        DWORD_PTR a16);
/* XYZ to a pixel (clamped to 0..1) and back (not clamped). */
YQEXPORT void YQAPI YQXYZA_To_YQDIBPIXEL(YQDIBPIXEL* pOut, const YQXYZA* pIn);
YQEXPORT void YQAPI YQDIBPIXEL_To_YQXYZA(YQXYZA* pOut, const YQDIBPIXEL* pIn);
/* Lets the user pick a point or drag a rectangle on the screen; writes the
   average blue, green, red bytes; 1, or 0 when nothing was picked. */
YQEXPORT int YQAPI YqGetColorFromScreen(BYTE* pColor, HWND hwndOwner, void* pReserved);
/* An anti-aliased line of any width on 4-byte pixels (size: width and
   height; y counts rows in memory order); 0, or E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqAntiAliasedLine_Float(BYTE* pBits, const int* pSize, UINT uPitch, int x0, int y0, int x1,
                                               int y1, float fWidth, const BYTE* pColor);
/* Weighted sum, minimum, median or maximum over a kernel-sized
   neighbourhood; weights: kernelHeight rows of kernelWidth, top row first.
   0, E_INVALIDARG, E_POINTER, E_NOTIMPL, E_OUTOFMEMORY, the quantiser's error. */
YQEXPORT HRESULT YQAPI YqDibAreaProcess(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                        const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc,
                                        const void* pSrcBits, const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt,
                                        int nKernelWidth, int nKernelHeight, const float* pWeights, float fBias,
                                        float fDivisor, int eOperation, DWORD dwFlags);

#ifdef __cplusplus
static_assert(sizeof(YQXYZA) == 16, "YQXYZA is four floats");
#endif

#endif
