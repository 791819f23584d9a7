/* talunk/transfer.h - transfer functions, linearisation and gamma.
 *
 * Curves 0..5: 0 power 2.2222 / 0.45, 1 power 2.8 / 0.3571, 2 ITU-R BT.709,
 * 3 SMPTE 240M, 4 identity, 5 power 1 / gamma (1 for a gamma of 0). */
#ifndef TALUNK_TRANSFER_H
#define TALUNK_TRANSFER_H

#include "talunk/pixeltypes.h"

/* A 32-bit RGB or RGBA source into a float RGBA destination of the same
   size through the curve's linearising table; 0, or E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqDibLinearize_YQRGBAFLOAT_From_RGBA(const BITMAPINFOHEADER* pDst, void* pDstBits,
                                                            const RECT* pDstRect, const tYQDIBINFOEXT* pDstExt,
                                                            const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                                            const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt,
                                                            int eCurve, double dGamma);
/* The curve applied in place to a float RGBA bitmap; always 0. */
YQEXPORT HRESULT YQAPI YqDibApplyTransferFunc_YQRGBAFLOAT(const BITMAPINFOHEADER* pbih, void* pBits,
                                                          const RECT* pRect, const tYQDIBINFOEXT* pExt, int eCurve,
                                                          double dGamma, BOOL fUseTable);
/* 8-bit (256 bytes) and 16-bit (65536 words) tables for a gamma; 1, or 0
   when either table is null. */
YQEXPORT int YQAPI YqBuildGammaTables(BYTE* pTable8, WORD* pTable16, double dGamma);
/* The colour channels of a region through the tables (alpha unchanged);
   0 done, 1 nothing to do, E_INVALIDARG for a null table. */
YQEXPORT HRESULT YQAPI YqDibGammaCorrect(const BITMAPINFOHEADER* pbih, void* pBits, const RECT* pRect,
                                         const tYQDIBINFOEXT* pExt, const BYTE* pTable8, const WORD* pTable16,
                                         DWORD dwFlags);

#endif
