// regionwalk.h - the region of one packed DIB as the table and histogram
// routines walk it: from the lowest row in memory, row by row.
#pragma once
#include "talunk/imagelut.h"
#include "dibshape.h"

namespace talunk::image {

// Locates the bitmap and clips the rectangle (null = whole bitmap); false
// when the type is not 16..32.  An empty region has width and height 0.
inline bool prepareRegion(tYQDIBREGIONPARAMS& r, DibView& v, const BITMAPINFOHEADER* h, const void* bits,
                          const RECT* rect, const tYQDIBINFOEXT* ext)
{
    r = tYQDIBREGIONPARAMS();
    if (!locate(v, h, bits, ext))
        return false;
    RECT c = rect ? *rect : RECT{0, 0, v.width, v.height};
    r.pbih = h;
    r.lPitch = v.pitch;
    r.pColors = colourTable(h);
    if (!clipRect(c, v.width, v.height))
        return true;
    r.rc = c;
    r.nWidth = c.right - c.left;
    r.nHeight = c.bottom - c.top;
    r.pFirst = v.bits + (LONG_PTR)(v.height - c.bottom) * v.pitch + ((LONG_PTR)v.bpp * c.left) / 8;
    return true;
}

// fn(pixel address) for every pixel of a region of whole-byte pixels.
template <class Fn>
void forEachPixel(const tYQDIBREGIONPARAMS& r, int bytesPerPixel, Fn fn)
{
    BYTE* row = r.pFirst;
    for (LONG y = 0; y < r.nHeight; ++y, row += r.lPitch) {
        BYTE* p = row;
        for (LONG x = 0; x < r.nWidth; ++x, p += bytesPerPixel)
            fn(p);
    }
}

}  // namespace talunk::image
