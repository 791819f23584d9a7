// skinreach.h - what the tests draw with of the skin's helpers (defined in
// app/widgets; the program's painters use their neighbours)
#pragma once
#include "talun/skin.h"

void    Gdi_DrawCenteredSkinBitmap(HDC dc, const RECT* rect, const LONG* edge, const tSKINBITMAP* thumb,
                                   const tSKINIMAGE* image, tSKINBITMAP* pair);
BOOL    Gdi_DrawSkinnedEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
