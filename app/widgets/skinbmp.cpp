// skinbmp.cpp - packed bitmaps of the skin: their sizes and rows, and the
// checks a bitmap from a file or a resource passes before anything draws
// from it.
#include <string.h>
#include "talun/skin.h"

namespace {

SIZE_T colorCount(const BITMAPINFOHEADER* h)
{
    if (h->biBitCount > 8)
        return h->biClrUsed;  // an optional table before the rows
    const SIZE_T full = (SIZE_T)1 << h->biBitCount;
    return h->biClrUsed ? h->biClrUsed : full;
}

SIZE_T rowBytes(const BITMAPINFOHEADER* h) { return (((SIZE_T)h->biWidth * h->biBitCount + 31) / 32) * 4; }

}  // namespace

int Dib_Width(const BITMAPINFOHEADER* dib) { return dib ? dib->biWidth : 0; }
int Dib_Height(const BITMAPINFOHEADER* dib) { return dib ? dib->biHeight : 0; }
SIZE_T Dib_Size(const BITMAPINFOHEADER* dib)
{
    return dib ? dib->biSize + colorCount(dib) * sizeof(RGBQUAD) + rowBytes(dib) * (SIZE_T)dib->biHeight : 0;
}
const void* Dib_Bits(const BITMAPINFOHEADER* dib)
{
    return dib ? reinterpret_cast<const BYTE*>(dib) + dib->biSize + colorCount(dib) * sizeof(RGBQUAD) : nullptr;
}

BOOL Skin_IsValidPackedDib(const BITMAPINFOHEADER* h, SIZE_T size)
{
    if (!h || size < sizeof(BITMAPINFOHEADER) || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size)
        return FALSE;
    if (h->biWidth <= 0 || h->biWidth > 16384 || h->biHeight <= 0 || h->biHeight > 16384 || h->biPlanes != 1)
        return FALSE;
    const WORD bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return FALSE;
    if (h->biCompression != BI_RGB)
        return FALSE;
    if (bits <= 8 && h->biClrUsed > ((DWORD)1 << bits))
        return FALSE;
    if (bits > 8 && h->biClrUsed > 256)
        return FALSE;
    const SIZE_T need = h->biSize + colorCount(h) * sizeof(RGBQUAD) + rowBytes(h) * (SIZE_T)h->biHeight;
    return need <= size;
}

BOOL Skin_IsValidBmpFile(const BYTE* bytes, SIZE_T size)
{
    if (!bytes || size <= 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return FALSE;
    BITMAPFILEHEADER file;
    memcpy(&file, bytes, sizeof(file));
    if (file.bfSize > size || file.bfSize < sizeof(file) + sizeof(BITMAPINFOHEADER))
        return FALSE;
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(bytes + sizeof(file));
    if (!Skin_IsValidPackedDib(h, file.bfSize - sizeof(file)))
        return FALSE;
    // The rows must follow the colour table, as in a packed bitmap.
    return file.bfOffBits == sizeof(file) + h->biSize + colorCount(h) * sizeof(RGBQUAD);
}

