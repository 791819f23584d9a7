// resbitmap.cpp - bitmaps of the language resources, locked in place: the
// splash, the About box and the skin's built-in images use them without a
// copy.
#include <windows.h>
#include "talunk.h"
#include "talun/skin.h"
#include "talun/viewservices.h"

const BITMAPINFOHEADER* Res_LockBitmap(UINT id, LONG* width, LONG* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    HYQLANG lang = App_GetLanguage();
    if (!lang || id == 0)
        return nullptr;
    HRSRC found = YqFindResource(lang, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!found)
        return nullptr;
    HGLOBAL loaded = YqLoadResource(lang, found);
    const void* p = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = YqSizeofResource(lang, found);
    const BITMAPINFOHEADER* dib = static_cast<const BITMAPINFOHEADER*>(p);
    if (!dib || !Skin_IsValidPackedDib(dib, size))
        return nullptr;
    if (width)
        *width = dib->biWidth;
    if (height)
        *height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    return dib;
}
