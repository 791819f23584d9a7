// Copy with conversion: clipping, conversions, scaled and sub-pixel walks.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "dib_fixture.h"

namespace {

using Dib = TestDib;

// Fills the whole pixel block, row padding included, with bytes that depend on the seed alone. A
// test that compares bitmaps bytewise has to clear the padding first if the copy doesn't carry it
// over.
void fillPattern(Dib& d, unsigned seed)
{
    BYTE* b = d.bits();
    for (size_t i = 0; i < d.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = (BYTE)(seed >> 16);
    }
}

}  // namespace

TEST(DibCopy, PrepareRectsClipsInProportion)
{
    Dib dst(27, 640, 480), src(27, 640, 480);
    // Unscaled: 10 of the destination's 100 columns stick out on the left;
    // the source moves by the same 10 columns.
    RECT d = {-10, 0, 90, 100}, s = {100, 0, 200, 100}, dOut, sOut;
    // Entries 0 and 2 receive the amounts cut from the left and right of the source, as the third
    // case below shows.
    LONG clip[4];
    YqDibPrepareRects(dst.h, &dOut, &d, src.h, &sOut, &s, clip);
    EXPECT_EQ(dOut.left, 0);
    EXPECT_EQ(sOut.left, 110);
    EXPECT_EQ(sOut.right - sOut.left, dOut.right - dOut.left);
    // Scaled 2:1: the source moves by 10 x 50 / 100 = 5.
    RECT s2 = {100, 0, 150, 100};
    YqDibPrepareRects(dst.h, &dOut, &d, src.h, &sOut, &s2, clip);
    EXPECT_EQ(sOut.left, 105);
    // Source clipped against its bitmap; clip amounts report it.
    RECT s3 = {600, 0, 700, 100}, d3 = {0, 0, 100, 100};
    // The source loses 700 - 640 = 60 columns. At a scale of 1:1 the destination gives up the same
    // 60 and ends at 40.
    YqDibPrepareRects(dst.h, &dOut, &d3, src.h, &sOut, &s3, clip);
    EXPECT_EQ(sOut.right, 640);
    EXPECT_EQ(dOut.right, 40);
    EXPECT_EQ(clip[2], 60);
    EXPECT_EQ(clip[0], 0);
    // Missing each other: both empty.
    RECT away = {1000, 0, 1100, 10};
    // The destination rectangle lies fully inside its bitmap, yet it comes back empty because the
    // source has nothing to give.
    YqDibPrepareRects(dst.h, &dOut, &d3, src.h, &sOut, &away, clip);
    EXPECT_EQ(sOut.right - sOut.left, 0);
    EXPECT_EQ(dOut.right - dOut.left, 0);
}

TEST(DibCopy, CopyParamSteps)
{
    Dib src(24, 100, 100), dst(29, 200, 200);
    tYQDIBGENERICPARAMS g;
    ASSERT_EQ(DibPrepareCopyParam(&g, dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 3), 1);
    EXPECT_EQ(g.fScaled, 1);
    // In mode 3 the step spans the distances between first and last pixels, 99 source against 199
    // destination, in 14-bit units: 1622016 / 199 is cut to 8150. Destination pixel 199 then falls
    // 166 units short of source column 99.
    EXPECT_EQ(g.xStep, 99 * 0x4000 / 199);
    EXPECT_EQ(g.yStep, 99 * 0x4000 / 199);
    EXPECT_EQ(g.Dst.nWidth, 200);
    EXPECT_EQ(g.Src.pColors, (const RGBQUAD*)(src.h + 1));
    // Each successful prepare in these tests is paired with its cleanup.
    DibCleanupCopyParam(&g);

    // Each row ends on the source's last column, with mode 0 and mode 3.
    RGBQUAD pal[256];
    // Blue equals the index, so a blue byte in the destination tells which source pixel was read.
    // The fourth byte is 0, yet the copied pixels must have an alpha of 255.
    for (int i = 0; i < 256; ++i)
        pal[i] = {(BYTE)i, (BYTE)(i / 2), (BYTE)(255 - i), 0};
    memcpy(src.h + 1, pal, sizeof(pal));
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 100; ++x)
            src.row(y)[x] = (BYTE)(x + y);
    for (DWORD mode : {0u, 3u}) {
        ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, mode), S_OK);
        for (LONG y : {0L, 57L, 199L}) {
            const BYTE* last = dst.row(y) + 4 * 199;
            // Only row 199 has a source row that is the same in both modes, row 99, so the colour
            // is checked there: index 99 + 99 gives blue 198. For the other rows -1 skips the
            // colour and leaves the alpha check.
            const int sy = y == 199 ? 99 : -1;
            if (sy >= 0) {
                EXPECT_EQ(last[0], pal[99 + 99].rgbBlue) << mode;
            }
            EXPECT_EQ(last[3], 255);
        }
        EXPECT_EQ(dst.row(0)[0], pal[0].rgbBlue);
    }
    // Mode 0: pixel 2k takes source pixel k exactly (step 0x2000).
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 0), S_OK);
    // Column 20 x 0x2000 is source column 10 and row 10 is source row 5, hence index 15. Column 21
    // falls on 10.5, which is cut to 10 and reads the same pixel.
    EXPECT_EQ(dst.row(10)[4 * 20], pal[10 + 5].rgbBlue);
    EXPECT_EQ(dst.row(10)[4 * 21], pal[10 + 5].rgbBlue);
}

TEST(DibCopy, FloatToBytes)
{
    Dib src(32, 3, 1), dst(29, 3, 1);
    float* f = (float*)src.bits();
    const float v[12] = {1.0f, 0.999f, -0.5f, 1.5f, 0.5f, 0.0f, 0.25f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    memcpy(f, v, sizeof(v));
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 0), S_OK);
    // Each float is held to 0..1, multiplied by 255 and cut: 0.999 gives 254.7 and becomes 254,
    // 0.5 gives 127.5 and becomes 127, -0.5 becomes 0 and 1.5 becomes 255.
    const BYTE want[12] = {255, 254, 0, 255, 127, 0, 63, 255, 25, 51, 76, 102};
    EXPECT_EQ(memcmp(dst.bits(), want, 12), 0);
}

// Conversions that the pixel types can hold exactly come back unchanged.
TEST(DibCopy, LosslessConversionsRoundTrip)
{
    struct Pair {
        int a, b;
        DWORD mode;
    } pairs[] = {
        {17, 20, 0x10}, {18, 20, 0x10}, {19, 20, 0x10}, {20, 27, 0}, {20, 21, 0x30}, {21, 31, 0},
        {23, 27, 0}, {24, 27, 0}, {24, 29, 0}, {24, 31, 0x10}, {25, 27, 0}, {25, 31, 0},
        {26, 27, 0}, {26, 31, 0}, {27, 28, 0}, {27, 29, 0}, {27, 31, 0}, {27, 31, 0x30},
        {28, 29, 0}, {28, 31, 0x30}, {29, 31, 0x30}, {30, 31, 0}, {16, 27, 0}, {20, 31, 0x30},
    };
    RGBQUAD pal[256];
    // Three bits of the index go to blue, three to green and two to red, so the 256 colours
    // differ. With a repeated colour the way back could choose another index and the round trip
    // would fail.
    for (int i = 0; i < 256; ++i)
        pal[i] = {(BYTE)((i & 7) << 5), (BYTE)(((i >> 3) & 7) << 5), (BYTE)((i >> 6) << 6), 0};
    for (const Pair& p : pairs) {
        const bool idx = p.a == 23 || p.a == 24;
        // Types 23 and 24 are the indexed ones of the list and need a colour table, of 16 and 256
        // entries. The bitmap for the way back gets the same table, so that equal indices mean
        // equal colours.
        Dib a(p.a, 37, 5, idx ? pal : nullptr, idx ? (p.a == 23 ? 16 : 256) : 0);
        Dib b(p.b, 37, 5), back(p.a, 37, 5, idx ? pal : nullptr, idx ? (p.a == 23 ? 16 : 256) : 0);
        fillPattern(a, (unsigned)(p.a * 100 + p.b));
        // Clear padding and bits that the type does not hold.
        for (LONG y = 0; y < 5; ++y) {
            BYTE* r = a.row(y);
            // Rounds the bits of a row up to whole bytes. With 4 bits per pixel, 37 pixels take
            // 148 bits, or 19 bytes; the mask below then becomes 0xF0 and clears the unused half
            // of the last byte.
            LONG used = (37 * a.h->biBitCount + 7) / 8;
            memset(r + used, 0, (size_t)(a.pitch() - used));
            if ((37 * a.h->biBitCount) % 8)
                r[used - 1] &= (BYTE)(0xFF << (8 - (37 * a.h->biBitCount) % 8));
            // Type 25 leaves the top bit of its 16-bit pixels unused. It sits in the second byte
            // of each pair and would not survive the trip.
            if (p.a == 25)
                for (LONG x = 0; x < 37; ++x)
                    r[2 * x + 1] &= 0x7F;
            if (p.a == 23)
                for (LONG x = 0; x < used; ++x)
                    r[x] &= 0xFF;
        }
        ASSERT_EQ(YqDibCopy(b.h, nullptr, nullptr, nullptr, a.h, nullptr, nullptr, nullptr, p.mode), S_OK);
        ASSERT_EQ(YqDibCopy(back.h, nullptr, nullptr, nullptr, b.h, nullptr, nullptr, nullptr, p.mode), S_OK);
        if (p.a == 28) {
            EXPECT_EQ(memcmp(a.bits(), back.bits(), a.size()), 0) << p.a << " via " << p.b;
            continue;
        }
        EXPECT_EQ(memcmp(a.bits(), back.bits(), a.size()), 0) << p.a << " via " << p.b << " mode " << p.mode;
    }
}

TEST(DibCopy, SubPixelRectanglesOfWholePixelsEqualTheWholePixelCopy)
{
    Dib src(27, 16, 8), d1(25, 32, 16), d2(25, 32, 16);
    fillPattern(src, 7);
    RECT s = {2, 1, 12, 7}, d = {3, 2, 23, 14};
    // Shifting by 14 turns whole pixels into units of 1/16384: column 2 becomes 32768. The added
    // 0x1000000 in the second call tells the copy to read them so.
    RECT s14 = {s.left << 14, s.top << 14, s.right << 14, s.bottom << 14};
    RECT d14 = {d.left << 14, d.top << 14, d.right << 14, d.bottom << 14};
    ASSERT_EQ(YqDibCopy(d1.h, nullptr, &d, nullptr, src.h, nullptr, &s, nullptr, 3), S_OK);
    ASSERT_EQ(YqDibCopy(d2.h, nullptr, &d14, nullptr, src.h, nullptr, &s14, nullptr, 3 | 0x1000000), S_OK);
    EXPECT_EQ(memcmp(d1.bits(), d2.bits(), d1.size()), 0);
}

TEST(DibCopy, SubPixelPlacementBlendsEdges)
{
    Dib src(27, 2, 2), dst(27, 4, 1);
    memset(src.bits(), 200, src.size());
    // Two source pixels onto destination x 0.5 .. 2.5 of row 0.
    RECT d = {0x2000, 0, 0xA000, 0x4000};
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, &d, nullptr, src.h, nullptr, nullptr, nullptr, 3 | 0x1000000), S_OK);
    const BYTE* r = dst.row(0);
    // The edge pixels are half covered: 0x2000 x 255 / 0x4000 is cut to 127, and 200 x 127 / 256
    // to 99. Both divisions cut, so the result is 99 and not 100.
    const int half = 200 * (0x2000 * 255 / 0x4000) / 256;
    EXPECT_EQ(r[0], half);
    EXPECT_EQ(r[3], 200);
    EXPECT_EQ(r[6], half);
    EXPECT_EQ(r[9], 0);
}

TEST(DibCopy, IndexedDestinationAndShortPalette)
{
    // A 4-bit source with a two-entry table whose pixels use index 9.
    RGBQUAD two[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Dib src(23, 8, 2, two, 2), dst(27, 8, 2);
    // The high half of a byte is the left pixel, so 0x91 alternates index 9 and index 1.
    memset(src.bits(), 0x91, src.size());
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 0x10), S_OK);
    EXPECT_EQ(dst.row(0)[0], 0);     // index 9: past the table, black
    EXPECT_EQ(dst.row(0)[3], 255);   // index 1: white
    // Into an indexed destination through its quantiser.
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {0, 0, 250, 0}};
    Dib rgb(27, 4, 1), idx(24, 4, 1, pal, 2);
    BYTE* p = rgb.bits();
    // Byte 2 is the red of pixel 0 and byte 5 that of pixel 1. Red 240 goes to the entry with red
    // 250, red 10 to black.
    p[2] = 240;
    p[5] = 10;
    ASSERT_EQ(YqDibCopy(idx.h, nullptr, nullptr, nullptr, rgb.h, nullptr, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(idx.bits()[0], 1);
    EXPECT_EQ(idx.bits()[1], 0);
}

TEST(DibCopy, FeatheredEdgesBlendWithTheDestination)
{
    Dib src(27, 10, 2), dst(27, 10, 2);
    memset(src.bits(), 200, src.size());
    // Left edge, width 3: weights 3, 2, 1 steps of 0xFFFF / 4 towards the old pixel.
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 0x10 | 0x4000 | (3 << 16)),
              S_OK);
    const BYTE* r = dst.row(1);
    // The old pixel is 0, so the new one contributes one, two and three quarters of 200 before
    // full strength is reached at column 3.
    EXPECT_EQ(r[0], 50);
    EXPECT_EQ(r[3], 100);
    EXPECT_EQ(r[6], 150);
    EXPECT_EQ(r[9], 200);
    EXPECT_EQ(r[27], 200);
    // Right and the rows at the start in memory (the bottom row) as well.
    memset(dst.bits(), 0, dst.size());
    ASSERT_EQ(YqDibCopy(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr,
                        0x10 | 0x8000 | 0x2000 | (1 << 16)),
              S_OK);
    EXPECT_EQ(dst.row(0)[0], 200);
    // With a width of 1 the border pixel is an even mix of 200 and the cleared 0, giving 100. Byte
    // 27 is column 9, the last one.
    EXPECT_EQ(dst.row(0)[27], 100);
    EXPECT_EQ(dst.row(1)[0], 100);
}

TEST(DibCopy, SubpixelParamMapsTheVisiblePart)
{
    Dib src(27, 20, 10), dst(24, 10, 10);
    tYQDIBSUBPIXELPARAMS p;
    // Half of the destination rectangle lies left of the bitmap: the source
    // record keeps the right half of the source.
    RECT d = {-5 << 14, 0, 5 << 14, 10 << 14};
    ASSERT_EQ(DibPrepareSubpixelParam(&p, dst.h, nullptr, &d, nullptr, src.h, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(p.rcDstClip.left, 0);
    EXPECT_EQ(p.rcDst.left, -5 << 14);
    EXPECT_EQ(p.rcSrc.left, 10 << 14);
    EXPECT_EQ(p.rcSrc.right, 20 << 14);
    EXPECT_EQ(p.xScale, 2 << 14);
    // One pixel is taken off both visible widths: 9 source pixels over 4 destination pixels give
    // 2.25, or 36864, while xScale stays at 2. The LL keeps the product, about 2.4 thousand
    // million, from overflowing 32 bits.
    EXPECT_EQ(p.xStep, (LONG)(((10LL << 14) - 0x4000) * 0x4000 / ((5 << 14) - 0x4000)));
    // Rows are stored bottom up, so the top image row is the last in memory and the step to the
    // next one down is negative.
    EXPECT_EQ(p.lDstStep, -dst.pitch());
    EXPECT_EQ(p.pDstTop, dst.bits() + dst.pitch() * 9);
    EXPECT_NE(p.pQuantizer, nullptr);  // indexed destination
    DibCleanupSubpixelParam(&p);
    // Cleanup must clear the pointer as well as release the quantiser, and it must accept a null
    // record.
    EXPECT_EQ(p.pQuantizer, nullptr);
    DibCleanupSubpixelParam(nullptr);
    // Under one pixel after clipping: nothing to do.
    RECT thin = {(10 << 14) - 100, 0, 11 << 14, 4 << 14};
    EXPECT_EQ(DibPrepareSubpixelParam(&p, dst.h, nullptr, &thin, nullptr, src.h, nullptr, nullptr, nullptr, 0), 0);
    RECT srcThin = {0, 0, 0x3000, 0x8000};
    EXPECT_EQ(DibPrepareSubpixelParam(&p, dst.h, nullptr, nullptr, nullptr, src.h, nullptr, &srcThin, nullptr, 0), 0);
}
