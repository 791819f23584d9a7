// Colour quantiser, fills, flips, single pixels and fades.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "dib_fixture.h"

namespace {

using Dib = TestDib;

// The palette must lie directly behind the 40-byte header, because the quantiser is given only a
// header pointer and finds the entries from there.
struct PalHeader {
    BITMAPINFOHEADER h;
    RGBQUAD q[256];
    PalHeader(std::initializer_list<RGBQUAD> entries)
    {
        // Zeroes the header fields and palette entries not set below. An empty list leaves
        // biClrUsed at 0, and a list may hold at most 256 entries, the size of q.
        memset(this, 0, sizeof(*this));
        h.biSize = 40;
        h.biClrUsed = (DWORD)entries.size();
        int i = 0;
        for (const RGBQUAD& e : entries)
            q[i++] = e;
    }
};

// The map has 32 x 32 x 32 cells, so colours that agree in the top five bits of each channel share
// one. Arguments run red first, whereas RGBQUAD initialisers run blue first.
BYTE lookup(const BYTE* map, int r, int g, int b) { return map[YQ_COLORCELL(r, g, b)]; }

}  // namespace

TEST(ColorQuantizer, InverseMapChoosesNearestEntry)
{
    BYTE* map = nullptr;
    PalHeader one({{9, 9, 9, 0}});
    ASSERT_EQ(YqDibCreateColorQuantizer(&map, &one.h), S_OK);
    for (int c = 0; c < 32768; c += 97)
        EXPECT_EQ(map[c], 0);
    YqDibFreeColorQuantizer(map);

    // Entries 0 and 1 have all channels below 8 and so share a cell, which the lower index keeps:
    // even entry 1's exact colour (red 3, green 2, blue 1) looks up as 0.
    PalHeader shared({{0, 0, 0, 0}, {1, 2, 3, 0}, {255, 255, 255, 0}});
    ASSERT_EQ(YqDibCreateColorQuantizer(&map, &shared.h), S_OK);
    EXPECT_EQ(lookup(map, 3, 2, 1), 0);
    EXPECT_EQ(lookup(map, 60, 60, 60), 0);
    EXPECT_EQ(lookup(map, 200, 200, 200), 2);
    YqDibFreeColorQuantizer(map);

    PalHeader empty({});
    EXPECT_EQ(YqDibCreateColorQuantizer(&map, &empty.h), E_INVALIDARG);
    EXPECT_EQ(map, nullptr);
}

// With 256 entries, the cells of entry 255 stay entry 255's.
TEST(ColorQuantizer, FullPaletteKeepsEntry255)
{
    PalHeader pal({});
    pal.h.biClrUsed = 256;
    // Blue takes the low three bits of i, green the next three and red the top two. The steps of
    // 32 and 64 give each entry a cell of its own, so every index must come back unchanged.
    for (int i = 0; i < 256; ++i)
        pal.q[i] = {(BYTE)((i & 7) << 5), (BYTE)(((i >> 3) & 7) << 5), (BYTE)((i >> 6) << 6), 0};
    BYTE* map = nullptr;
    ASSERT_EQ(YqDibCreateColorQuantizer(&map, &pal.h), S_OK);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(lookup(map, pal.q[i].rgbRed, pal.q[i].rgbGreen, pal.q[i].rgbBlue), i);
    // Next to entry 255's cell (red 192, green 224, blue 224) lies its own region.
    EXPECT_EQ(lookup(map, 192 + 8, 224, 224), 255);
    YqDibFreeColorQuantizer(map);
}

TEST(ColorQuantizer, QuantizePalette)
{
    Dib dst(24, 4, 4);
    Dib src(27, 8, 8);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            BYTE* p = src.row(y) + 3 * x;
            p[0] = 80; p[1] = 160; p[2] = 240;
        }
    RGBQUAD* pal = (RGBQUAD*)(dst.h + 1);
    // A marker: the source holds a single colour, so only entry 0 may be written.
    pal[1] = {1, 2, 3, 0};
    ASSERT_EQ(YqDibQuantizePalette(dst.h, src.h, nullptr, nullptr, nullptr, 0), S_OK);
    // Palette colours keep five bits per channel; 80, 160 and 240 are multiples of 8 and come
    // through exactly.
    EXPECT_EQ(pal[0].rgbBlue, (80 >> 3) * 8);
    EXPECT_EQ(pal[0].rgbGreen, (160 >> 3) * 8);
    EXPECT_EQ(pal[0].rgbRed, (240 >> 3) * 8);
    EXPECT_EQ(pal[1].rgbRed, 3);  // untouched

    // A count of 0 is refused here, not read as a full palette. It is set back to 256 so that the
    // next refusal can come only from the source.
    dst.h->biClrUsed = 0;
    EXPECT_EQ(YqDibQuantizePalette(dst.h, src.h, nullptr, nullptr, nullptr, 0), E_INVALIDARG);
    dst.h->biClrUsed = 256;
    BITMAPINFOHEADER bad = *src.h;
    bad.biCompression = BI_RLE8;
    // The copied header has no pixels behind it, so the bits are passed explicitly.
    EXPECT_EQ(YqDibQuantizePalette(dst.h, &bad, src.bits(), nullptr, nullptr, 0), E_NOTIMPL);
}

TEST(DibFill, SetAndFill)
{
    Dib d(29, 5, 3);
    // The order is blue, green, red, alpha, as the bytes checked below show.
    YQRGBAFLOAT red = {0, 0, 1, 1};
    ASSERT_EQ(YqDibFillRect(d.h, nullptr, nullptr, nullptr, &red, 0), S_OK);
    for (LONG x = 0; x < 5; ++x) {
        const BYTE* p = d.row(2) + 4 * x;
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], 255);
    }

    Dib s(27, 6, 2);
    // With flag 0x1000000 the rectangle is in units of 1/0x4000 pixel: x from 1.5 to 4, y from 0
    // to 1. The half-covered pixel 1 is set in full, not blended.
    RECT sub = {0x6000, 0, 0x10000, 0x4000};
    ASSERT_EQ(YqDibSet(s.h, nullptr, &sub, nullptr, 1, 1, 1, 1, 0x1000000), S_OK);
    for (LONG x = 0; x < 6; ++x)
        EXPECT_EQ(s.row(0)[3 * x], (x >= 1 && x <= 3) ? 255 : 0) << x;
    EXPECT_EQ(s.row(1)[3], 0);

    RGBQUAD pal[3] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    Dib idx(24, 7, 2, pal, 3);
    // The colour arguments run red first here; 0.9 red lies nearest to entry 1, pure red.
    ASSERT_EQ(YqDibSet(idx.h, nullptr, nullptr, nullptr, 0.9f, 0.1f, 0.0f, 1.0f, 0), S_OK);
    for (LONG x = 0; x < 7; ++x)
        EXPECT_EQ(idx.row(1)[x], 1);

    EXPECT_EQ(YqDibFillRectChannel(d.h, nullptr, nullptr, nullptr, 0, 0, 0), E_NOTIMPL);
}

TEST(DibFill, GetAndSetPixel)
{
    Dib d(29, 3, 2);
    d.row(0)[0] = 11;   // top row, first pixel
    d.bits()[0] = 99;   // first pixel in memory = bottom row
    tYQPIXEL64 px;
    ASSERT_EQ(YqDibGetPixel(d.h, nullptr, nullptr, 0, 0, &px), S_OK);
    // Eight bits widen to sixteen by repeating the byte, so 255 would become 65535.
    EXPECT_EQ(px.b, 11 * 257);
    // Both calls are one past the edge, but reading and writing refuse with different codes.
    EXPECT_EQ(YqDibGetPixel(d.h, nullptr, nullptr, 3, 0, &px), E_NOTIMPL);
    EXPECT_EQ(YqDibSetPixel(d.h, nullptr, nullptr, 0, 2, &px), E_INVALIDARG);

    // Every type: a pixel written and read back keeps the values the type holds.
    for (int t = 16; t <= 32; ++t) {
        RGBQUAD pal[16];
        for (int i = 0; i < 16; ++i)
            pal[i] = {(BYTE)(i * 16), (BYTE)(255 - i * 16), (BYTE)(i * 8), 0};
        Dib b(t, 9, 3, (t == 23 || t == 24) ? pal : nullptr, (t == 23 || t == 24) ? 16 : 0);
        tYQPIXEL64 in = {65535, 65535, 65535, 65535}, out;
        // Uses a colour that is in the palette, so the write must find entry 5 exactly.
        if (t == 23 || t == 24)
            in = {(WORD)(pal[5].rgbBlue * 257), (WORD)(pal[5].rgbGreen * 257), (WORD)(pal[5].rgbRed * 257), 65535};
        ASSERT_EQ(YqDibSetPixel(b.h, nullptr, nullptr, 5, 1, &in), S_OK) << t;
        ASSERT_EQ(YqDibGetPixel(b.h, nullptr, nullptr, 5, 1, &out), S_OK);
        if (t == 23 || t == 24) {
            // An indexed read widens by a shift instead: red 40 gives 10240, not 40 x 257 = 10280.
            EXPECT_EQ(out.r, pal[5].rgbRed << 8) << t;
        } else if (t == 25) {
            // Type 25 keeps five bits of red: 31 << 11 = 63488.
            EXPECT_EQ(out.r, 63488);
        } else {
            EXPECT_GE(out.r, 63488) << t;
        }
        ASSERT_EQ(YqDibGetPixel(b.h, nullptr, nullptr, 4, 1, &out), S_OK);
        // The left neighbour must stay unwritten. For types 23 and 24 it reads as palette entry 0,
        // whose green is 255, hence the wide limit.
        EXPECT_LE(out.g, (t == 23 || t == 24) ? 65535 : 0) << t;
    }
}

TEST(DibFill, FlipAndSwapWorkOnTheRectangle)
{
    Dib d(27, 4, 4);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) {
            BYTE* p = d.row(y) + 3 * x;
            p[0] = (BYTE)(y * 10 + x);
            p[2] = 200;
        }
    // Whole pixels this time, as the flags are 0. Rows 1 to 3 of columns 2 and 3 swap top to
    // bottom, so row 1 receives 32 from row 3 and the middle row keeps 22.
    RECT r = {2, 1, 4, 4};
    ASSERT_EQ(YqDibFlip(d.h, nullptr, &r, nullptr, 0, TRUE), S_OK);
    EXPECT_EQ(d.row(1)[3 * 2], 32);
    EXPECT_EQ(d.row(3)[3 * 3], 13);
    EXPECT_EQ(d.row(2)[3 * 2], 22);
    EXPECT_EQ(d.row(1)[3 * 0], 10);  // outside the rectangle
    EXPECT_EQ(d.row(0)[3 * 2], 2);
    // Covers only pixel 1 of the top row; pixel 0 is checked to show that the swap stops at the
    // edge.
    RECT one = {1, 0, 2, 1};
    ASSERT_EQ(YqDibSwapRB(d.h, nullptr, &one, nullptr), S_OK);
    EXPECT_EQ(d.row(0)[3], 200);
    EXPECT_EQ(d.row(0)[5], 1);
    EXPECT_EQ(d.row(0)[0], 0);
    EXPECT_EQ(d.row(0)[2], 200);
    Dib p(24, 4, 4);
    EXPECT_EQ(YqDibFlip(p.h, nullptr, nullptr, nullptr, 0, TRUE), E_NOTIMPL);
    EXPECT_EQ(YqDibSwapRB(p.h, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(DibFill, FadeToColor)
{
    Dib d(29, 4, 4);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) {
            BYTE* p = d.row(y) + 4 * x;
            p[0] = 100; p[1] = 255; p[2] = 0; p[3] = 0;
        }
    YQRGBAFLOAT c = {0.5f, 0.0f, 1.0f, 1.0f};
    Dib e(29, 4, 4);
    // The fade works in place, so e is refilled from d before each call; 4 x 4 pixels of 4 bytes
    // make 64.
    memcpy(e.bits(), d.bits(), 64);
    ASSERT_EQ(YqDibFadeToColor(e.h, nullptr, nullptr, nullptr, &c, 1.0f, 0, 0), S_OK);
    EXPECT_EQ(e.row(0)[0], 127);
    EXPECT_EQ(e.row(0)[2], 255);
    memcpy(e.bits(), d.bits(), 64);
    ASSERT_EQ(YqDibFadeToColor(e.h, nullptr, nullptr, nullptr, &c, 0.0f, 0, 0), S_OK);
    EXPECT_EQ(e.row(0)[0], 100);
    // Weight 0 is not an exact copy: green 255 comes back as 254, while blue 100 is kept.
    EXPECT_EQ(e.row(0)[1], 254);
    // 0.5 x 0.25 of one pixel: weight g x 0.125.
    memcpy(e.bits(), d.bits(), 64);
    RECT part = {0x4000 + 0x1000, 0x4000, 0x4000 + 0x3000, 0x4000 + 0x1000};
    ASSERT_EQ(YqDibFadeToColor(e.h, nullptr, &part, nullptr, &c, 1.0f, 0, 0x1000000), S_OK);
    // Repeats the kernel's integer steps in order, since each division truncates: 4096, then 2048,
    // then 2048 x 255 / 16384 = 31. Red then becomes 255 x 31 / 256 = 30.
    const int L = (int)((0x4000LL * 0x1000 / 0x4000) * 0x2000 / 0x4000 * 255 / 0x4000);
    EXPECT_EQ(e.row(1)[4 + 2], 0 + (255 - 0) * L / 256);
    EXPECT_EQ(e.row(1)[0 + 2], 0);
    Dib f(27, 2, 2);
    EXPECT_EQ(YqDibFadeToColor(f.h, nullptr, nullptr, nullptr, &c, 1.0f, 0, 0), E_NOTIMPL);
}
