// Sub-pixel fetchers, row-walk preparers, plug-in record, raw set and premultiply.
#include <gtest/gtest.h>
#include <string.h>
#include "dib_fixture.h"
#include "talunk.h"

TEST(SubPixelFetch, FastAndSafe)
{
    // 3 x 2 pixels of 4 bytes; pitch 12.
    BYTE img[24];
    // The byte at offset n holds 10 * n, at most 230, so an expected value can be read straight
    // from its offset.
    for (int i = 0; i < 24; ++i)
        img[i] = (BYTE)(i * 10);
    BYTE out[4];
    // Coordinates are fixed point with 0x4000 to a pixel, so 0x2000 is half a pixel. The
    // four-pixel mix below comes to 80.
    YqGetSubPixel32Fast(out, img, 12, 0, 0);
    EXPECT_EQ(out[0], 0);
    YqGetSubPixel32Fast(out, img, 12, 0x2000, 0x2000);
    // (0 + 40 + 120 + 160) / 4 with truncated weights of 4096 each.
    EXPECT_EQ(out[0], (4096 * 0 + 4096 * 40 + 4096 * 120 + 4096 * 160) >> 14);

    // On the last row: the pixel itself; one row up: vertical only.
    const LONG x = 2 * 0x4000 + 0x2000;
    // Here x is 2.5 and y is 1.25: the last column and last row, with no neighbour to the right or
    // below to mix in. At y = 0.5 the rows still blend, giving (90 + 210) / 2 = 150.
    ASSERT_EQ(YqGetSubPixel32Safe(out, img, 3, 2, 12, x, 1 * 0x4000 + 0x1000), 1);
    EXPECT_EQ(out[0], img[12 + 8]);
    ASSERT_EQ(YqGetSubPixel32Safe(out, img, 3, 2, 12, x, 0x2000), 1);
    EXPECT_EQ(out[1], (img[9] * 0x2000 + img[12 + 9] * 0x2000) / 0x4000);
    // Filled with a non-zero value so that the zeros afterwards show that a refused fetch clears
    // the output.
    memset(out, 7, 4);
    EXPECT_EQ(YqGetSubPixel32Safe(out, img, 3, 2, 12, -1, 0), 0);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
    EXPECT_EQ(YqGetSubPixel32Safe(out, img, 3, 2, 12, 0, 2 * 0x4000), 0);

    float f[2 * 2 * 4];
    for (int i = 0; i < 16; ++i)
        f[i] = (float)i;
    float fo[4];
    ASSERT_EQ(YqGetSubPixel128Safe(fo, (const BYTE*)f, 2, 2, 32, 0x2000, 0x2000), 1);
    EXPECT_FLOAT_EQ(fo[0], (0 + 4 + 8 + 12) / 4.0f);
    memset(fo, 1, sizeof(fo));
    EXPECT_EQ(YqGetSubPixel128Safe(fo, (const BYTE*)f, 2, 2, 32, 0, -5), 0);
    EXPECT_EQ(fo[0], 0.0f);
}

TEST(SubPixelFetch, Preparers)
{
    BYTE buf[10 * 10 * 4];
    RECT bounds = {0, 0, 10, 10};
    // Both start at 1 so that the zeros below must have been written: a rectangle wholly outside
    // succeeds with an empty size and is not an error.
    LONG w = 1, h = 1;
    BYTE* row = nullptr;
    RECT outside = {20, 20, 30, 30};
    ASSERT_EQ(YqDibPrepareSet(&w, &h, &row, buf, &bounds, 40, &outside, 4), S_OK);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Columns 10 and 11 lie beyond the bounds, so the width of 4 is cut to 2, and the first byte
    // is at 8 * 4 + 2 * 40 = 112.
    RECT part = {8, 2, 12, 5};
    ASSERT_EQ(YqDibPrepareSet(&w, &h, &row, buf, &bounds, 40, &part, 4), S_OK);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(row, buf + 8 * 4 + 2 * 40);
    EXPECT_EQ(YqDibPrepareSet(&w, &h, &row, buf, nullptr, 40, &part, 4), E_POINTER);

    BYTE* s = nullptr;
    BYTE* d = nullptr;
    RECT a = {0, 0, 10, 10}, b = {0, 0, 10, 11};
    EXPECT_EQ(YqDibPrepareCopy(&w, &h, &s, &d, buf, &bounds, 40, &a, buf, &bounds, 40, &b, 4), E_INVALIDARG);
    // The source sticks out by 3 on the left: both shrink to the common part.
    RECT ds = {0, 0, 6, 4}, ss = {-3, 1, 3, 5};
    // Losing three source columns moves the destination start to column 3, yet clipped.left stays
    // 0: the rectangle returned does not follow the source's overhang.
    RECT clipped;
    ASSERT_EQ(YqDibPrepareTransform(&clipped, &w, &h, &s, &d, buf, &bounds, 40, &ds, buf, &bounds, 40, &ss, 4), S_OK);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(s, buf + 1 * 40);
    EXPECT_EQ(d, buf + 3 * 4);
}

TEST(SubPixelFetch, PluginRecord)
{
    TestDib d29(29, 8, 8), s28(28, 8, 8), f1(32, 8, 8), f2(32, 8, 8);
    tYQDIBPLUGINPARAMS p;
    // The -1 marks show which flags get written. isEmpty is still -1 after a successful call with
    // a non-empty area, so a caller must initialise it before reading it.
    int isFloat = -1, isEmpty = -1;
    EXPECT_EQ(DibPreparePluginParam(&p, d29.h, d29.bits(), nullptr, nullptr, s28.h, s28.bits(), nullptr, nullptr, 5,
                                    &isFloat, &isEmpty),
              E_INVALIDARG);
    RECT r = {2, 1, 6, 7};
    ASSERT_EQ(DibPreparePluginParam(&p, f1.h, f1.bits(), &r, nullptr, f2.h, f2.bits(), nullptr, nullptr, 5, &isFloat,
                                    &isEmpty),
              E_INVALIDARG);  // 4 x 6 against 8 x 8
    ASSERT_EQ(DibPreparePluginParam(&p, f1.h, f1.bits(), &r, nullptr, f2.h, f2.bits(), &r, nullptr, 5, &isFloat,
                                    &isEmpty),
              S_OK);
    EXPECT_EQ(isFloat, 1);
    EXPECT_EQ(isEmpty, -1);
    EXPECT_EQ(p.Dst.nWidth, 4);
    EXPECT_EQ(p.Src.rc.bottom, 7);
    EXPECT_EQ(p.Dst.pFirst, f1.bits() + 1 * f1.pitch() + 2 * 16);
    EXPECT_EQ(p.dwValue, 5u);
    // The same 4 x 6 size as r, so the size check passes; lying outside the 8 x 8 image, it gives
    // S_OK with isEmpty set.
    RECT off = {20, 20, 24, 26};
    ASSERT_EQ(DibPreparePluginParam(&p, f1.h, f1.bits(), &off, nullptr, f2.h, f2.bits(), &r, nullptr, 5, &isFloat,
                                    &isEmpty),
              S_OK);
    EXPECT_EQ(isEmpty, 1);
}

TEST(SubPixelFetch, SetUnscaledAndPremultiply)
{
    BYTE px[2 * 4];
    RECT bounds = {0, 0, 2, 1};
    // The null rectangle covers the whole bounds. Values are clamped to 0..1 and scaled by 255
    // with truncation: 0.5 gives 127.5, stored as 127, 2.0 gives 255 and -1.0 gives 0.
    ASSERT_EQ(YqDibSetUnscaled(px, &bounds, 8, nullptr, 4, 1.0, 0.5, 2.0, -1.0), S_OK);
    EXPECT_EQ(px[0], 255);  // blue clamped
    EXPECT_EQ(px[1], 127);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 0);
    BYTE one[4] = {200, 100, 50, 128};
    RECT b1 = {0, 0, 1, 1};
    // Each colour is multiplied by alpha over full scale, 200 * 128 / 255 = 100.4, stored as 100,
    // and alpha itself stays. The final argument is the pixel size: 4 selects bytes and 16 selects
    // floats, where 0.5 * 0.5 = 0.25.
    ASSERT_EQ(YqDibPremultiply(one, &b1, 4, nullptr, 4), S_OK);
    EXPECT_EQ(one[0], 100);
    EXPECT_EQ(one[1], 50);
    EXPECT_EQ(one[2], 25);
    EXPECT_EQ(one[3], 128);
    float f[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    ASSERT_EQ(YqDibPremultiply((BYTE*)f, &b1, 16, nullptr, 16), S_OK);
    EXPECT_FLOAT_EQ(f[0], 0.25f);
    EXPECT_FLOAT_EQ(f[3], 0.5f);
}
