// skinbmpadapter.cpp - the skin's image files in the campaign: a damaged
// .bmp is checked as the skin checks the files skins.ini names, and one
// that passes is recoloured and drawn tiled, stretched in slices and
// masked, all from the guarded copy of its bytes.
#include <string.h>
#include "campaign.h"
#include "talun/skin.h"

namespace mutation {
namespace {

// Lays out small uncompressed bitmaps field by field, noting where each damageable field and part
// lies, and runs every mutant through validation, recolouring and drawing. The drawing calls get a
// pointer into the guarded copy, not a bitmap of their own, so palette changes made by the
// recolouring are what the later fills and stretches read. Nothing past the validity check runs
// for a refused file.
Sample bmpSample(const char* name, int w, int h, int bits, DWORD colours)
{
    // Rows are padded to whole 32-bit units: 33 pixels at 4 bits are 132 bits, (132 + 31) / 32 = 5
    // units, so 20 bytes.
    const int stride = ((w * bits + 31) / 32) * 4;
    // Zero colours means a full table, 256 entries at 8 bits; the 4-bit sample stores only 12, and
    // 24-bit pixels have no table.
    const DWORD table = bits <= 8 ? (colours ? colours : (1u << bits)) : 0;
    Bytes b;
    const DWORD offBits = 14 + 40 + table * 4;
    const DWORD size = offBits + (DWORD)(stride * h);
    b.u16(0x4D42).u32(size).u16(0).u16(0).u32(offBits);
    b.u32(40).u32((uint32_t)w).u32((uint32_t)h).u16(1).u16((uint16_t)bits).u32(0).u32((uint32_t)(stride * h));
    b.u32(2835).u32(2835).u32(colours).u32(0);
    for (DWORD i = 0; i < table; ++i)
        b.u8((uint8_t)(i * 7)).u8((uint8_t)(255 - i)).u8((uint8_t)(i ^ 0x5A)).u8(0);
    std::vector<uint8_t> pixels = rampBytes((size_t)(stride * h));
    b.raw(pixels.data(), pixels.size());
    Sample s{name, b.v, {}, {}};
    s.fields = {{2, 4, "bfSize"},        {10, 4, "bfOffBits"},   {14, 4, "biSize"},    {18, 4, "biWidth"},
                {22, 4, "biHeight"},     {26, 2, "biPlanes"},    {28, 2, "biBitCount"}, {30, 4, "biCompression"},
                {34, 4, "biSizeImage"},  {46, 4, "biClrUsed"}};
    // The ends of the file header, info header, colour table and pixels. For the 4-bit sample
    // these are 14, 54, 54 + 12 * 4 = 102 and 102 + 20 * 9 = 282.
    s.boundaries = {14, 54, offBits, size};
    return s;
}

std::vector<Sample> samples()
{
    return {bmpSample("8-bit", 40, 20, 8, 0), bmpSample("4-bit", 33, 9, 4, 12), bmpSample("24-bit", 17, 11, 24, 0),
            bmpSample("1-bit", 70, 5, 1, 2)};
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* data = m.buffer(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    const BOOL valid = Skin_IsValidBmpFile(data, bytes.size());
    m.require(valid != FALSE, "the undamaged bitmap is accepted");
    if (!valid)
        return;
    tSKINIMAGE image{};
    image.dib = reinterpret_cast<BITMAPINFOHEADER*>(data + sizeof(BITMAPFILEHEADER));
    image.flags = SKINIMG_TILE | SKINIMG_MASK;
    // Both calls work on the same savedColors, null before the first; it is freed at the end of
    // the function.
    Skin_ColorizePalette(image.dib, &image.savedColors, 2, TRUE);
    Skin_ColorizePalette(image.dib, &image.savedColors, 3, FALSE);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The screen's DC is used because a new memory DC holds a monochrome bitmap, and a target
    // compatible with that would be monochrome too.
    HBITMAP target = CreateCompatibleBitmap(screen, 96, 64);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT all = {0, 0, 96, 64}, part = {3, 5, 70, 40};
    const POINT origin = {-7, 13};
    Gdi_FillWithSkinBitmap(dc, &all, &origin, &image);
    image.flags = SKINIMG_MASK;
    Gdi_FillWithSkinBitmap(dc, &part, nullptr, &image);
    Gdi_StretchDibSlicedH(dc, &part, image.dib, 3);
    Gdi_StretchDibSlicedV(dc, &part, image.dib, 2);
    tSKINBITMAP pair{};
    Gdi_CacheStretchedBitmap(&pair, 50, 20, &image, 4, FALSE);
    Gdi_BlitMasked(dc, &part, &pair, 0, 0);
    Gdi_FreeBitmapPair(&pair);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    free(image.savedColors);
}

}  // namespace

extern const Adapter skinBmpAdapter = {".bmp", samples, read, nullptr, nullptr};

}  // namespace mutation
