// Interlaced copy and field merge.
#include <gtest/gtest.h>
#include <string.h>
#include "dib_fixture.h"
#include "talunk.h"

namespace {

// Every memory row m of a 24-bit frame holds the byte 10 m + 1.
void rowsByMemory(TestDib& d)
{
    for (LONG m = 0; m < d.h->biHeight; ++m)
        memset(d.bits() + m * d.pitch(), 10 * m + 1, (size_t)d.pitch());
}

}  // namespace

TEST(DibInterlace, WholePixelFields)
{
    TestDib src(27, 8, 6), half(27, 8, 3);
    rowsByMemory(src);
    ASSERT_EQ(YqDibCopyInterlace(half.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 1, 0), S_OK);
    for (LONG m = 0; m < 3; ++m)
        EXPECT_EQ(half.bits()[m * half.pitch() + 5], 10 * (2 * m) + 1) << m;
    ASSERT_EQ(YqDibCopyInterlace(half.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 2, 0), S_OK);
    for (LONG m = 0; m < 3; ++m)
        EXPECT_EQ(half.bits()[m * half.pitch() + 5], 10 * (2 * m + 1) + 1) << m;
    // Both bits: the first field wins.
    ASSERT_EQ(YqDibCopyInterlace(half.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 3, 0), S_OK);
    EXPECT_EQ(half.bits()[half.pitch()], 21);

    // Stretched over the full height with interpolation between rows of the
    // same field: field rows 1, 21, 41 over 6 rows, step 2 x 16384 / 5.
    TestDib full(27, 8, 6);
    ASSERT_EQ(YqDibCopyInterlace(full.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 1, 3), S_OK);
    const LONG step = (3 * 16384 - 16384) / 5;
    for (LONG m = 0; m < 6; ++m) {
        LONG y = m * step, r = y >> 14, f = y & 0x3FFF;
        int a = 20 * r + 1, b = 20 * (r + 1) + 1;
        // Bytes on the 8-bit path: (a (16384 - f) + b f) >> 14.
        int want = m == 5 ? 41 : (a * (16384 - f) + b * f) >> 14;
        EXPECT_EQ(full.bits()[m * full.pitch()], want) << m;
    }
    TestDib unknown(27, 8, 6);
    unknown.h->biCompression = BI_RLE8;
    EXPECT_EQ(YqDibCopyInterlace(full.h, nullptr, nullptr, nullptr, unknown.h, src.bits(), nullptr, nullptr, 1, 0),
              E_NOTIMPL);
}

TEST(DibInterlace, SubPixelFields)
{
    TestDib src(29, 4, 6), dst(29, 4, 3);
    for (LONG y = 0; y < 6; ++y)
        memset(src.row(y), 10 * y + 5, (size_t)src.pitch());
    RECT whole = {0, 0, 4 << 14, 3 << 14};
    ASSERT_EQ(YqDibCopyInterlace(dst.h, nullptr, &whole, nullptr, src.h, nullptr, nullptr, nullptr, 1, 0x1000000 | 3),
              S_OK);
    EXPECT_EQ(dst.row(0)[4], 5);   // image row 0 of the source
    EXPECT_EQ(dst.row(1)[4], 25);  // image row 2
    EXPECT_EQ(YqDibCopyInterlace(dst.h, nullptr, &whole, nullptr, src.h, nullptr, nullptr, nullptr, 0, 0x1000000),
              E_INVALIDARG);
    // A fractional left edge blends the border column with what was there.
    memset(dst.bits(), 0, dst.size());
    RECT frac = {0x2000, 0, 4 << 14, 3 << 14};
    ASSERT_EQ(YqDibCopyInterlace(dst.h, nullptr, &frac, nullptr, src.h, nullptr, nullptr, nullptr, 1, 0x1000000 | 3),
              S_OK);
    EXPECT_EQ(dst.row(1)[0], (25 * (0x2000 * 255 / 0x4000)) / 256);
}

TEST(DibInterlace, MergeFields)
{
    TestDib a(27, 3, 5), b(27, 3, 5);
    rowsByMemory(b);
    ASSERT_EQ(YqDibMergeFields(a.h, nullptr, nullptr, b.h, nullptr, nullptr, 1, 0), S_OK);
    const int want1[5] = {0, 11, 0, 31, 0};
    for (LONG m = 0; m < 5; ++m)
        EXPECT_EQ(a.bits()[m * a.pitch()], want1[m]);
    memset(a.bits(), 0, a.size());
    ASSERT_EQ(YqDibMergeFields(a.h, nullptr, nullptr, b.h, nullptr, nullptr, 0, 0), S_OK);
    const int want0[5] = {1, 0, 21, 0, 41};
    for (LONG m = 0; m < 5; ++m)
        EXPECT_EQ(a.bits()[m * a.pitch()], want0[m]);
    TestDib c28(28, 3, 5), c29(29, 3, 5), c27(27, 3, 4);
    EXPECT_EQ(YqDibMergeFields(c28.h, nullptr, nullptr, c29.h, nullptr, nullptr, 0, 0), S_OK);
    EXPECT_EQ(YqDibMergeFields(c28.h, nullptr, nullptr, c27.h, nullptr, nullptr, 0, 0), E_NOTIMPL);
}
