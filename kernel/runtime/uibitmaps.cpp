// uibitmaps.cpp - 16-colour UI bitmaps with their palette entries replaced
// by UI colours, and the colour translation of a bitmap's key colour.
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"
#include "uiobjects.h"

namespace {

// Builds 16-colour bitmaps with chosen palette entries replaced, and recolours the background of a
// bitmap already selected in a DC. YqLoadUIBitmapEx checks the resource, edits the palette in a
// private copy through quadOf, and lets GDI convert the result for the screen.
// YqBitmapColorTranslate works on pixels instead, using a monochrome mask to find those that match
// the top-left one.
RGBQUAD quadOf(COLORREF c)
{
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    q.rgbReserved = 0;
    return q;
}

}  // namespace

YQEXPORT HBITMAP YQAPI YqLoadUIBitmapEx(HYQLANG lang, int bitmapId, COLORREF c0, COLORREF c7, COLORREF c8,
                                       COLORREF c15, COLORREF c11, COLORREF c10)
{
    if (!lang)
        lang = talunk::kernelState().language;
    HRSRC found = YqFindResource(lang, MAKEINTRESOURCEA(bitmapId), (LPCSTR)RT_BITMAP);
    if (!found)
        return nullptr;
    HGLOBAL res = YqLoadResource(lang, found);
    DWORD size = YqSizeofResource(lang, found);
    const BYTE* data = res ? (const BYTE*)LockResource(res) : nullptr;
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    memcpy(&header, data, sizeof(header));
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 4 || header.biPlanes != 1 ||
        header.biWidth <= 0 || header.biHeight == 0 || header.biCompression != BI_RGB || header.biClrUsed > 16)
        return nullptr;
    // The colour table and the pixels must lie inside the resource.
    const DWORD colours = header.biClrUsed ? header.biClrUsed : 16;
    // A negative height marks a top-down bitmap. It is widened to 64 bits before negation, so the
    // smallest 32-bit value does not overflow.
    const ULONGLONG height = header.biHeight < 0 ? -(LONGLONG)header.biHeight : header.biHeight;
    // Rows are padded to 4 bytes: 17 pixels take 68 bits and therefore 12 bytes.
    const ULONGLONG stride = (((ULONGLONG)header.biWidth * 4 + 31) / 32) * 4;
    const ULONGLONG tableEnd = sizeof(header) + (ULONGLONG)colours * sizeof(RGBQUAD);
    // Tables with fewer than 16 entries are refused because entries up to 15 are overwritten
    // below.
    if (tableEnd + stride * height > size || colours < 16)
        return nullptr;
    // Resource memory is not meant to be written, so the palette is changed in a copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    BYTE* copy = (BYTE*)GlobalLock(block);
    if (!copy) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, data, size);
    BITMAPINFO* info = (BITMAPINFO*)copy;
    info->bmiColors[0] = quadOf(c0);
    info->bmiColors[7] = quadOf(c7);
    info->bmiColors[8] = quadOf(c8);
    info->bmiColors[15] = quadOf(c15);
    info->bmiColors[11] = quadOf(c11);
    info->bmiColors[10] = quadOf(c10);
    HBITMAP bitmap = nullptr;
    {
        talunk::ScreenDC screen;
        if (screen.get())
            bitmap = CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT, copy + tableEnd, info,
                                    DIB_RGB_COLORS);
    }
    // CBM_INIT has already copied the pixels into the new bitmap, so the block can go whether or
    // not creation succeeded.
    GlobalUnlock(block);
    GlobalFree(block);
    return bitmap;
}

YQEXPORT BOOL YQAPI YqBitmapColorTranslate(HDC dc, const BITMAP* bitmap, COLORREF colour)
{
    if (!dc || !bitmap)
        return 0;
    if (bitmap->bmPlanes == 1 && bitmap->bmBitsPixel == 1)
        return 1;
    // The top-left pixel defines the background, so a picture must not reach into that corner.
    const COLORREF key = GetPixel(dc, 0, 0);
    if (key == colour)
        return 1;
    const int w = bitmap->bmWidth, h = bitmap->bmHeight;
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (!mask)
        return 0;
    HDC maskDC = CreateCompatibleDC(dc);
    if (!maskDC) {
        DeleteObject(mask);
        return 0;
    }
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // Copying colour to monochrome: pixels of the background colour become 1.
    COLORREF oldBack = SetBkColor(dc, key);
    BitBlt(maskDC, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // White and black turn mask bits into all ones or all zeros. The raster operation combines
    // colours bit by bit, so other values would mix brush and picture.
    SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Brush where the mask is 1, destination elsewhere.
    BitBlt(dc, 0, 0, w, h, maskDC, 0, 0, 0xE20746);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    // The DC belongs to the caller and gets its own brush and colours back.
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
    DeleteObject(mask);
    return 1;
}
