// Sub-pixel parameter record and the scaling kernels.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "talunk.h"

namespace {

struct Buf {
    LONG w, h;
    std::vector<BYTE> b;
    Buf(LONG w_, LONG h_, BYTE fill = 0) : w(w_), h(h_), b((size_t)w_ * h_ * 4, fill) {}
    BYTE* px(LONG x, LONG y) { return &b[((size_t)y * w + x) * 4]; }
    SIZE size() const { return SIZE{w, h}; }
    LONG pitch() const { return w * 4; }
};

}  // namespace

TEST(DibScale, PrepareRecord)
{
    tYQSUBPIXELPARAMS p;
    BYTE d[4] = {}, s[4] = {};
    SIZE ds = {10, 10}, ss = {20, 5};
    ASSERT_EQ(YqPrepareSubpixelParam(&p, d, &ds, 40, nullptr, s, &ss, 80, nullptr), 1);
    EXPECT_EQ(p.nScaleX, 2 * 16384);
    EXPECT_EQ(p.nScaleY, 8192);
    EXPECT_EQ(p.nStepXEdge, (LONG)((20LL * 16384 - 16384) * 16384 / (10 * 16384 - 16384)));
    // A destination half outside: only the visible part, with the matching source.
    RECT dr = {-5 << 14, 0, 5 << 14, 10 << 14};
    ASSERT_EQ(YqPrepareSubpixelParam(&p, d, &ds, 40, &dr, s, &ss, 80, nullptr), 1);
    EXPECT_EQ(p.rcDstClip.left, 0);
    EXPECT_EQ(p.rcSrcMapped.left, 10 << 14);
    EXPECT_EQ(p.rcSrcMapped.right, 20 << 14);
    // Thinner than a pixel after clipping: nothing to draw.
    RECT thin = {(10 << 14) - 100, 0, (11 << 14), 10 << 14};
    EXPECT_EQ(YqPrepareSubpixelParam(&p, d, &ds, 40, &thin, s, &ss, 80, nullptr), 0);
    // One pixel wide: end-to-end step 0.
    RECT one = {0, 0, 1 << 14, 10 << 14};
    ASSERT_EQ(YqPrepareSubpixelParam(&p, d, &ds, 40, &one, s, &ss, 80, nullptr), 1);
    EXPECT_EQ(p.nStepXEdge, 0);
    // An enlargement whose scale computes to 0 draws nothing.
    SIZE tiny = {1, 1};
    RECT huge = {0, 0, 0x7FFFC000, 1 << 14};
    EXPECT_EQ(YqPrepareSubpixelParam(&p, d, &ds, 40, &huge, s, &tiny, 4, nullptr), 0);
}

TEST(DibScale, EqualRectanglesCopyRows)
{
    Buf s(7, 5), d(7, 5);
    for (size_t i = 0; i < s.b.size(); ++i)
        s.b[i] = (BYTE)(i * 7);
    SIZE ss = s.size(), dsz = d.size();
    EXPECT_EQ(YqDibScale_Bilinear(d.b.data(), &dsz, d.pitch(), nullptr, s.b.data(), &ss, s.pitch(), nullptr, 4, 0), 0);
    EXPECT_EQ(d.b, s.b);
}

TEST(DibScale, BilinearTwiceIsCornerAligned)
{
    Buf s(3, 1), d(6, 2, 9);
    const BYTE v[3] = {0, 100, 200};
    for (LONG x = 0; x < 3; ++x)
        memset(s.px(x, 0), v[x], 4);
    SIZE ss = s.size(), dsz = d.size();
    YqDibScale_Bilinear(d.b.data(), &dsz, d.pitch(), nullptr, s.b.data(), &ss, s.pitch(), nullptr, 4, 0);
    // Edge pixels keep a trace of the old value: old + 255 (r - old) / 256.
    auto edge = [](int r, int old) { return old + (255 * (r - old)) / 256; };
    EXPECT_EQ(d.px(0, 0)[0], edge(0, 9));
    // Truncated step 6553: the last column samples at 32765 (199), column 2
    // at 13106 (79).
    EXPECT_EQ(d.px(5, 1)[0], edge(199, 9));
    EXPECT_EQ(d.px(2, 0)[0], edge(79, 9));
}

TEST(DibScale, PartialEdgesBlendAndInteriorOverwrites)
{
    Buf s(4, 4, 200), d(4, 4, 0);
    SIZE ss = s.size(), dsz = d.size();
    RECT dr = {0x2000, 0x2000, 0x10000 - 0x2000, 0x10000 - 0x2000};
    YqDibScale_BilinearSubPixel(d.b.data(), &dsz, d.pitch(), &dr, s.b.data(), &ss, s.pitch(), nullptr, 4, 0);
    // Truncated weights may sum below 16384 (a uniform 200 gives 199 or 200).
    EXPECT_GE(d.px(1, 1)[0], 199);
    EXPECT_LE(d.px(1, 1)[0], 200);
    const int a = (0x1000 * 255) / 16384;  // corner coverage 0.5 x 0.5
    EXPECT_EQ(d.px(0, 0)[0], (a * 200) / 256);
    EXPECT_EQ(d.px(1, 0)[0], ((0x2000 * 255 / 16384) * 200) / 256);
}

TEST(DibScale, AreaReductionAndBicubic)
{
    Buf s(8, 8, 100), d(4, 4, 0);
    SIZE ss = s.size(), dsz = d.size();
    YqDibScale_Bilinear(d.b.data(), &dsz, d.pitch(), nullptr, s.b.data(), &ss, s.pitch(), nullptr, 4, 1);
    // Fully covered inner pixel: rounded (average - 0.5) gives 100 or 99.
    EXPECT_GE(d.px(1, 1)[0], 99);
    EXPECT_LE(d.px(1, 1)[0], 100);
    // A checkerboard averages to the middle.
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x)
            memset(s.px(x, y), ((x + y) & 1) ? 200 : 0, 4);
    YqDibScale_Bilinear(d.b.data(), &dsz, d.pitch(), nullptr, s.b.data(), &ss, s.pitch(), nullptr, 4, 1);
    EXPECT_NEAR(d.px(2, 2)[0], 100, 1);

    // Bicubic overshoot clamps to 0..255.
    Buf e(4, 1), f(16, 1);
    const BYTE v[4] = {0, 0, 255, 255};
    for (LONG x = 0; x < 4; ++x)
        memset(e.px(x, 0), v[x], 4);
    SIZE es = e.size(), fs = f.size();
    YqDibScale_BiCubic(f.b.data(), &fs, f.pitch(), nullptr, e.b.data(), &es, e.pitch(), nullptr, 4, 0);
    for (LONG x = 1; x < 15; ++x)
        EXPECT_LE(f.px(x, 0)[0], 255);
    EXPECT_EQ(f.px(7, 0)[0], f.px(7, 0)[1]);
    EXPECT_LT(f.px(2, 0)[0], 10);
    EXPECT_GT(f.px(13, 0)[0], 245);

    // Float pixels: a uniform picture stays uniform, written exactly.
    std::vector<float> sf(8 * 8 * 4, 0.25f), df(4 * 4 * 4, 0.0f);
    YqDibScale_Bilinear(df.data(), &dsz, 4 * 16, nullptr, sf.data(), &ss, 8 * 16, nullptr, 16, 1);
    EXPECT_FLOAT_EQ(df[(1 * 4 + 1) * 4], 0.25f);
    EXPECT_FLOAT_EQ(df[0], 0.25f);
}
