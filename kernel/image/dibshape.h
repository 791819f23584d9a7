// dibshape.h - locating the pixels of a bitmap given in the call shape
// (header, bits or null, extension or null).  Internal to the image code.
#pragma once
#include "talunk/pixeltypes.h"
#include "talunk/pixelxchg.h"
#include <string.h>

namespace talunk::image {

// Bits per pixel of a pixel type 16..32, 0 for others.
int typeBits(int eType);

// Row pitch from the header: rows padded to 4 bytes.
inline LONG headerPitch(const BITMAPINFOHEADER* h)
{
    return (LONG)((((LONGLONG)h->biBitCount * h->biWidth + 31) / 32) * 4);
}

// Number of colour-table entries that precede the pixels of a packed DIB.
DWORD tableEntries(const BITMAPINFOHEADER* h);

// The colour table (header + biSize) when biClrUsed is not 0, else null.
inline const RGBQUAD* colourTable(const BITMAPINFOHEADER* h)
{
    return h->biClrUsed ? (const RGBQUAD*)((const BYTE*)h + h->biSize) : nullptr;
}

// An exchange record with room for a full-size copy of an indexed source's
// colour table, padded with black, so that indices beyond a short table
// never read past it.  The handlers see the record part only.
struct XchgRecord : tYQDIBXCHGPARAMS {
    RGBQUAD palette[256];
};

// Copies a colour table of n entries into the record's palette (the rest
// black) and points pSrcColors at the copy.
inline void setSourceColourTable(XchgRecord* x, const RGBQUAD* colours, int n)
{
    memset(x->palette, 0, sizeof(x->palette));
    if (colours && n > 0)
        memcpy(x->palette, colours, (size_t)(n > 256 ? 256 : n) * sizeof(RGBQUAD));
    x->pSrcColors = x->palette;
}

// Gives an indexed header's colour table to an exchange record: the entries
// that precede the pixels (2^bits when biClrUsed is 0), padded with black.
void setSourceColours(XchgRecord* x, const BITMAPINFOHEADER* h);

// A bitmap located by the rules of the call shape.
struct DibView {
    const BITMAPINFOHEADER* h = nullptr;
    int type = 0;
    int bpp = 0;
    LONG width = 0, height = 0;
    BYTE* bits = nullptr;
    LONG pitch = 0;
    // Address of the start of image row y (y counted from the top).
    BYTE* row(LONG y) const { return bits + (LONG_PTR)(height - y - 1) * pitch; }
};

// Classifies and locates; false when the type is not 16..32.
bool locate(DibView& v, const BITMAPINFOHEADER* h, const void* bits, const tYQDIBINFOEXT* ext);

// Intersects r with (0, 0, w, h); false when the result is empty.
bool clipRect(RECT& r, LONG w, LONG h);

}  // namespace talunk::image
