/* talunk/interlace.h - interlaced copy and field merge. */
#ifndef TALUNK_INTERLACE_H
#define TALUNK_INTERLACE_H

#include "talunk/pixeltypes.h"

#define YQFIELD_FIRST  1 /* the first field (wins when both are set) */
#define YQFIELD_SECOND 2 /* the second field */

/* Copies one field of the source into the destination rectangle, converting
   and scaling; S_OK, E_NOTIMPL, E_INVALIDARG or the quantiser's error. */
YQEXPORT HRESULT YQAPI YqDibCopyInterlace(const BITMAPINFOHEADER* pDst, void* pDstBits, const RECT* pDstRect,
                                          const tYQDIBINFOEXT* pDstExt, const BITMAPINFOHEADER* pSrc,
                                          const void* pSrcBits, const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt,
                                          DWORD dwFieldFlags, DWORD dwModeFlags);
/* Copies the rows of one field of a frame over the same rows of another. */
YQEXPORT HRESULT YQAPI YqDibMergeFields(const BITMAPINFOHEADER* pDst, void* pDstBits, const tYQDIBINFOEXT* pDstExt,
                                        const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                        const tYQDIBINFOEXT* pSrcExt, int nField, DWORD dwReserved);

#endif
