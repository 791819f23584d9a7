// pixellayout.h - where the pixels of a bitmap given as (header, bits or
// null, extension or null) lie, for the compositing exports.
#pragma once
#include "talunk/pixeltypes.h"

namespace talunk::compositing {

struct PixelLayout {
    const BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    LONG width = 0, height = 0;
    LONG pitch = 0;
    int type = 0;
    int bitsPerPixel = 0;
    int bytesPerPixel = 0;
    const RGBQUAD* colours = nullptr;  // the header's colour table, or null

    // Colour-table entries stored behind a header: biClrUsed, or 2^bits for
    // an uncompressed header of 8 bits or fewer that leaves it 0.
    static DWORD tableEntries(const BITMAPINFOHEADER* h)
    {
        if (h->biClrUsed)
            return h->biClrUsed;
        if (h->biCompression == BI_RGB && h->biBitCount >= 1 && h->biBitCount <= 8)
            return 1u << h->biBitCount;
        return 0;
    }

    // First pixel byte of a packed bitmap: behind the header, the three
    // bit-field masks of a 40-byte header (larger headers hold their masks
    // inside) and the colour table.
    static BYTE* packedBits(const BITMAPINFOHEADER* h)
    {
        size_t at = h->biSize;
        if (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
            at += 12;
        return (BYTE*)h + at + 4 * (size_t)tableEntries(h);
    }

    static LONG headerPitch(const BITMAPINFOHEADER* h)
    {
        return (LONG)((((LONGLONG)h->biBitCount * h->biWidth + 31) & ~31LL) / 8);
    }

    // False for a missing header, an unknown pixel type or an empty or
    // upside-down (negative) size.
    bool locate(const BITMAPINFOHEADER* h, const void* b, const tYQDIBINFOEXT* ext)
    {
        if (!h || h->biWidth <= 0 || h->biHeight <= 0)
            return false;
        type = YqGetPixelType(h);
        BYTE chan[4];
        bitsPerPixel = YqGetPixelBitsPerChannel(type, chan);
        if (!type || !bitsPerPixel)
            return false;
        header = h;
        bytesPerPixel = bitsPerPixel / 8;
        width = h->biWidth;
        height = h->biHeight;
        bits = b ? (BYTE*)b : packedBits(h);
        pitch = ext ? ext->lPitch : headerPitch(h);
        colours = h->biClrUsed ? (const RGBQUAD*)((const BYTE*)h + h->biSize) : nullptr;
        return true;
    }

    // Start of image row y, counted from the top (rows are stored bottom-up).
    BYTE* row(LONG y) const { return bits + (LONG_PTR)(height - 1 - y) * pitch; }
    BYTE* topRow() const { return row(0); }
};

}  // namespace talunk::compositing
