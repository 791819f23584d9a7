/* talunk/colorquantizer.h - inverse colour maps and palette quantisation. */
#ifndef TALUNK_COLORQUANTIZER_H
#define TALUNK_COLORQUANTIZER_H

#include "talunk/pixeltypes.h"

/* Cell index of a colour: red's top 5 bits in 10..14, green's in 5..9, blue's in 0..4. */
#define YQ_COLORCELL(r, g, b) ((((r) >> 3) << 10) | (((g) >> 3) << 5) | ((b) >> 3))

/* Builds the 32768-byte inverse colour map of a header's colour table.
   S_OK, E_INVALIDARG (no colour table), E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqDibCreateColorQuantizer(BYTE** ppMap, const BITMAPINFOHEADER* pbih);
/* Frees a map made by YqDibCreateColorQuantizer (null does nothing). */
YQEXPORT void YQAPI YqDibFreeColorQuantizer(BYTE* pMap);
/* Chooses the colour table of an indexed destination from a source region.
   S_OK, E_NOTIMPL, E_INVALIDARG, E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqDibQuantizePalette(BITMAPINFOHEADER* pDst, const BITMAPINFOHEADER* pSrc, const void* pSrcBits,
                                            const RECT* pSrcRect, const tYQDIBINFOEXT* pSrcExt, DWORD dwMode);

#endif
