// Bitmap-shaped image operations: transfer curves and gamma, lines and
// colour tools, the area process, the blend, look-up tables, histograms,
// channel isolation, the image FFT and rotation.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>
#include "dib_fixture.h"
#include "talunk.h"

namespace {

// The accessors take y from the top of the image and do no bounds check. Here a pixel is four
// 16-bit words, 8 bytes.
WORD* px64(TestDib& d, LONG x, LONG y) { return (WORD*)(d.row(y) + 8 * x); }
BYTE* px32(TestDib& d, LONG x, LONG y) { return d.row(y) + 4 * x; }
// Four floats a pixel, 16 bytes.
float* pxf(TestDib& d, LONG x, LONG y) { return (float*)(d.row(y) + 16 * x); }

// Bytes are stored in the order blue, green, red, alpha. The loop relies on a positive biHeight,
// that is, a bottom-up bitmap.
void fill32(TestDib& d, BYTE b, BYTE g, BYTE r, BYTE a)
{
    for (LONG y = 0; y < d.h->biHeight; ++y)
        for (LONG x = 0; x < d.h->biWidth; ++x) {
            BYTE* p = px32(d, x, y);
            p[0] = b; p[1] = g; p[2] = r; p[3] = a;
        }
}

}  // namespace

TEST(TransferCurves, GammaZeroAndTablesAndCorrection)
{
    TestDib src(29, 4, 1), a(32, 4, 1), b(32, 4, 1);
    // The four pixels hold 10, 70, 130 and 190 in every byte.
    for (int i = 0; i < 4; ++i)
        memset(px32(src, i, 0), 60 * i + 10, 4);
    // With a gamma of 0.0, curve 5 must give the same bytes as curve 4. The two results are
    // compared bit for bit, not within a tolerance.
    ASSERT_EQ(YqDibLinearize_YQRGBAFLOAT_From_RGBA(a.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 5, 0.0), S_OK);
    ASSERT_EQ(YqDibLinearize_YQRGBAFLOAT_From_RGBA(b.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 4, 0.0), S_OK);
    EXPECT_EQ(0, memcmp(a.bits(), b.bits(), a.size()));
    TestDib s24(27, 4, 1), small(32, 3, 1);
    // Two refusals: a 24-bit source, and a destination 3 pixels wide for a source of 4.
    EXPECT_EQ(YqDibLinearize_YQRGBAFLOAT_From_RGBA(a.h, nullptr, nullptr, nullptr, s24.h, nullptr, nullptr, nullptr, 0, 1.0), E_INVALIDARG);
    EXPECT_EQ(YqDibLinearize_YQRGBAFLOAT_From_RGBA(small.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, 0, 1.0), E_INVALIDARG);
    std::vector<BYTE> t8(256);
    std::vector<WORD> t16(65536);
    // This function reports failure as 0 and success as 1, the reverse of what an HRESULT check
    // would expect.
    EXPECT_EQ(YqBuildGammaTables(nullptr, t16.data(), 1.0), 0);
    // Gamma 0 fills the tables with their maximum. Entry 0 is included, as in 0 to the power 0 =
    // 1.
    ASSERT_EQ(YqBuildGammaTables(t8.data(), t16.data(), 0.0), 1);
    EXPECT_EQ(t8[0], 255);
    EXPECT_EQ(t8[200], 255);
    EXPECT_EQ(t16[0], 65535);
    // Builds the tables again for the checks below, which compare pixels with table entries and
    // not with fixed numbers.
    ASSERT_EQ(YqBuildGammaTables(t8.data(), t16.data(), 2.0), 1);
    TestDib g(29, 3, 2);
    fill32(g, 100, 50, 25, 77);
    ASSERT_EQ(YqDibGammaCorrect(g.h, nullptr, nullptr, nullptr, t8.data(), t16.data(), 0), S_OK);
    EXPECT_EQ(px32(g, 1, 1)[0], t8[100]);
    EXPECT_EQ(px32(g, 1, 1)[2], t8[25]);
    // Alpha must come through unchanged while the colour bytes go through the 8-bit table.
    EXPECT_EQ(px32(g, 1, 1)[3], 77);
    TestDib g16(31, 2, 1);
    px64(g16, 0, 0)[0] = 1000;
    px64(g16, 0, 0)[3] = 1234;
    // With 16-bit channels the second table is used, indexed by the whole word: 1000 becomes
    // t16[1000].
    ASSERT_EQ(YqDibGammaCorrect(g16.h, nullptr, nullptr, nullptr, t8.data(), t16.data(), 0), S_OK);
    EXPECT_EQ(px64(g16, 0, 0)[0], t16[1000]);
    EXPECT_EQ(px64(g16, 0, 0)[3], 1234);
    EXPECT_EQ(YqDibGammaCorrect(g.h, nullptr, nullptr, nullptr, nullptr, t16.data(), 0), E_INVALIDARG);
    const RECT outside = {10, 10, 20, 20};
    // A rectangle that misses the 3 x 2 bitmap gives 1 (S_FALSE), which is neither S_OK nor an
    // error.
    EXPECT_EQ(YqDibGammaCorrect(g.h, nullptr, &outside, nullptr, t8.data(), t16.data(), 0), 1);
}

TEST(TransferCurves, ApplyWithTheTableClampsTheIndex)
{
    TestDib f(32, 2, 1);
    float* p = pxf(f, 0, 0);
    // The input goes beyond the table at both ends: 1.5 has to stop at the last entry and -0.2 at
    // entry 0.
    p[0] = 1.5f; p[1] = -0.2f; p[2] = 0.5f; p[3] = 1.0f;
    ASSERT_EQ(YqDibApplyTransferFunc_YQRGBAFLOAT(f.h, nullptr, nullptr, nullptr, 0, 1.0, TRUE), S_OK);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    // The index is cut, not rounded: 0.5 * 255 = 127.5 reads entry 127, so the expected value
    // starts from 127 / 255 and not from 0.5.
    EXPECT_FLOAT_EQ(p[2], (float)pow(127 / 255.0, 0.45));
    EXPECT_FLOAT_EQ(p[3], 1.0f);
    TestDib byteDib(29, 2, 1);
    fill32(byteDib, 5, 5, 5, 5);
    // A bitmap without float pixels gives S_OK and is left as it was, so the return value alone
    // does not show that a curve was applied.
    EXPECT_EQ(YqDibApplyTransferFunc_YQRGBAFLOAT(byteDib.h, nullptr, nullptr, nullptr, 0, 1.0, TRUE), S_OK);
    EXPECT_EQ(px32(byteDib, 0, 0)[0], 5);
}

TEST(AntiAliasedLine, CoverageAndClipping)
{
    std::vector<BYTE> buf(16 * 8 * 4, 0);
    const int size[2] = {16, 8};
    const BYTE white[4] = {255, 255, 255, 255};
    // Start and end are the same point: the call succeeds and draws nothing.
    ASSERT_EQ(YqAntiAliasedLine_Float(buf.data(), size, 64, 5, 5, 5, 5, 1.0f, white), 0);
    for (BYTE b : buf)
        ASSERT_EQ(b, 0);
    // A horizontal line in row 4 from x = 2 to x = 12. The checks look at x = 6, away from both
    // ends, where coverage depends on the distance from the row alone.
    ASSERT_EQ(YqAntiAliasedLine_Float(buf.data(), size, 64, 2, 4, 12, 4, 1.0f, white), 0);
    // Full coverage gives 254, not 255, because of the division by 256: 255 * 255 / 256 = 254.
    // Half coverage gives 255 * 127 / 256 = 126.
    EXPECT_EQ(buf[4 * 16 * 4 + 4 * 6], 254);             // the row itself: full coverage
    EXPECT_EQ(buf[3 * 16 * 4 + 4 * 6], (255 * 127) / 256);  // coverage 0.5 above and below
    EXPECT_EQ(buf[5 * 16 * 4 + 4 * 6], (255 * 127) / 256);
    EXPECT_EQ(buf[2 * 16 * 4 + 4 * 6], 0);
    // The picture has 32 marked bytes before and after it. The wide line below starts and ends
    // outside the picture, so a write just beyond either end of the buffer would change a mark.
    std::vector<BYTE> guarded(16 * 8 * 4 + 64, 0xCD);
    ASSERT_EQ(YqAntiAliasedLine_Float(guarded.data() + 32, size, 64, -30, -10, 40, 20, 5.0f, white), 0);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(guarded[i], 0xCD);
        EXPECT_EQ(guarded[guarded.size() - 1 - i], 0xCD);
    }
    EXPECT_EQ(YqAntiAliasedLine_Float(nullptr, size, 64, 0, 0, 3, 3, 1.0f, white), E_INVALIDARG);
    // These two entry points report E_NOTIMPL, here with all arguments zero.
    EXPECT_EQ(YqDibLine(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(YqDibChannelLine(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), E_NOTIMPL);
}

TEST(XyzColour, ClampingAndTheMatrices)
{
    // The alpha of 2 lies above the range and must come back as 1.
    const YQXYZA k = {0, 0, 0, 2};
    YQDIBPIXEL p;
    YQXYZA_To_YQDIBPIXEL(&p, &k);
    EXPECT_EQ(p.r, 0.0f);
    EXPECT_EQ(p.a, 1.0f);
    // Comparisons with NaN are false, so a clamp gives 0 for it only if its tests are written in
    // the right order. Both the alpha and the red that is computed from a NaN have to end as 0.
    const YQXYZA bad = {NAN, -1, 0.5f, NAN};
    YQXYZA_To_YQDIBPIXEL(&p, &bad);
    EXPECT_EQ(p.a, 0.0f);
    EXPECT_EQ(p.r, 0.0f);
    // The two matrices are inverse to each other (within their printed precision).
    const YQDIBPIXEL in = {0.2f, 0.5f, 0.7f, 0.3f};
    YQXYZA x;
    YQDIBPIXEL_To_YQXYZA(&x, &in);
    YQXYZA_To_YQDIBPIXEL(&p, &x);
    EXPECT_NEAR(p.r, 0.7f, 1e-3);
    EXPECT_NEAR(p.g, 0.5f, 1e-3);
    EXPECT_NEAR(p.b, 0.2f, 1e-3);
    // Alpha takes no part in the matrices, so it is compared exactly.
    EXPECT_EQ(x.a, 0.3f);
}

TEST(AreaProcess, ArgumentsBiasAndMedian)
{
    TestDib s(29, 4, 1), d(29, 4, 1);
    const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The three refusals are a kernel width of 0, a divisor of 0 and a missing kernel. The last
    // one has its own code, E_POINTER.
    EXPECT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, 0, 3, ones, 0, 1, 0, 3), E_INVALIDARG);
    EXPECT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, 3, 3, ones, 0, 0, 0, 3), E_INVALIDARG);
    EXPECT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, 3, 3, nullptr, 0, 1, 0, 3), E_POINTER);
    BITMAPINFOHEADER bad = *s.h;
    bad.biBitCount = 7;
    // The copied header does not have the pixels behind it, so their address is passed explicitly.
    EXPECT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, &bad, s.bits(), nullptr, nullptr, 3, 3, ones, 0, 1, 0, 3), E_NOTIMPL);
    // Distinct sums 10, 20, 30, 40 (grey levels as 16-bit sums): the median is 30's pixel.
    const BYTE levels[4] = {40, 10, 30, 20};
    for (int i = 0; i < 4; ++i)
        memset(px32(s, i, 0), levels[i], 4);
    const float row[3] = {1, 1, 1};
    // The source is copied so that s4 can also serve as the reference for the comparisons below.
    TestDib s4(29, 4, 1);
    memcpy(s4.bits(), s.bits(), 16);
    // The kernel is 3 wide and 1 high, and operation 2 selects the median. Sorted, the values
    // around pixel 1 are 10, 30, 40, so the middle one is 30.
    ASSERT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s4.h, nullptr, nullptr, nullptr, 3, 1, row, 0, 1, 2, 3), S_OK);
    EXPECT_EQ(px32(d, 1, 0)[0], 30);  // neighbours 40, 10, 30: median of three
    // A bias of 1.0 keeps only the low 16 bits of 65536: no change.
    const float centre[1] = {1};
    ASSERT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s4.h, nullptr, nullptr, nullptr, 1, 1, centre, 1.0f, 1, 0, 3), S_OK);
    EXPECT_EQ(memcmp(d.bits(), s4.bits(), 16), 0);
    // A non-square kernel reads only its own weights.
    const float wide[5] = {0, 0, 1, 0, 0};
    ASSERT_EQ(YqDibAreaProcess(d.h, nullptr, nullptr, nullptr, s4.h, nullptr, nullptr, nullptr, 5, 1, wide, 0, 1, 0, 3), S_OK);
    EXPECT_EQ(memcmp(d.bits(), s4.bits(), 16), 0);
}

namespace {

// Everything is zero except the mode and a full alpha, so a test sets only the fields that it is
// about.
tYQBLENDPARAMS plainParams(LONG mode)
{
    tYQBLENDPARAMS p = {};
    p.eMode = mode;
    p.fAlpha = 1.0f;
    return p;
}

}  // namespace

TEST(Blend, CopyScaledStepsAndErrors)
{
    TestDib s(31, 3, 1), d(31, 6, 1);
    px64(s, 0, 0)[0] = 0;
    px64(s, 1, 0)[0] = 30000;
    px64(s, 2, 0)[0] = 60000;
    const tYQBLENDPARAMS p = plainParams(0);
    ASSERT_EQ(YqDibBlend(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 0x30), S_OK);
    // Steps of (3 - 1) x 0x4000 / (6 - 1) = 6553.
    for (LONG j = 0; j < 5; ++j) {
        const LONG pos = j * 6553, c = pos >> 14, f = pos & 0x3FFF;
        const unsigned a = px64(s, c, 0)[0], b = px64(s, c + 1, 0)[0];
        const unsigned w1 = (unsigned)f, w0 = 16384 - w1;
        EXPECT_EQ(px64(d, j, 0)[0], (w0 * a + w1 * b) >> 14) << j;
    }
    // The last pixel stays out of the loop because it must be the last source pixel exactly. The
    // step is rounded down, so 5 * 6553 = 32765 falls short of 32768 and the formula would give
    // 59994.
    EXPECT_EQ(px64(d, 5, 0)[0], 60000);
    TestDib s6(29, 6, 2), d6(29, 6, 2);
    fill32(s6, 1, 2, 3, 4);
    // Equal sizes with mode 0 and full alpha must give an exact copy.
    ASSERT_EQ(YqDibBlend(d6.h, nullptr, nullptr, nullptr, s6.h, nullptr, nullptr, nullptr, &p, 0), S_OK);
    EXPECT_EQ(memcmp(d6.bits(), s6.bits(), d6.size()), 0);
    EXPECT_EQ(YqDibBlend(d6.h, nullptr, nullptr, nullptr, s6.h, nullptr, nullptr, nullptr, nullptr, 0), E_POINTER);
    const tYQBLENDPARAMS bad = plainParams(25);
    EXPECT_EQ(YqDibBlend(d6.h, nullptr, nullptr, nullptr, s6.h, nullptr, nullptr, nullptr, &bad, 0), E_NOTIMPL);
    const RECT outside = {50, 50, 60, 60};
    // A rectangle outside the bitmap counts as success here, while YqDibGammaCorrect returns 1 for
    // it.
    EXPECT_EQ(YqDibBlend(d6.h, nullptr, &outside, nullptr, s6.h, nullptr, nullptr, nullptr, &p, 0), S_OK);
}

TEST(Blend, SoftLeftEdgeOfWidthThree)
{
    TestDib s(31, 6, 1), d(31, 6, 1);
    for (LONG x = 0; x < 6; ++x)
        px64(s, x, 0)[0] = 65535;
    const tYQBLENDPARAMS p = plainParams(0);
    // The width of the soft edge goes into the flags from bit 16 up.
    ASSERT_EQ(YqDibBlend(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 0x4000 | (3 << 16) | 0x10), S_OK);
    // Blended 65535 mixed toward the old 0 by 3, 2 and 1 times 16383.
    const LONG t[3] = {49149, 32766, 16383};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(px64(d, i, 0)[0], (WORD)(65535 + (LONG)floor(-65535.0 * t[i] / 65536))) << i;
    EXPECT_EQ(px64(d, 3, 0)[0], 65535);
    EXPECT_EQ(px64(d, 5, 0)[0], 65535);
}

TEST(Blend, KeyedMaskShownWithoutSoftening)
{
    TestDib s(29, 5, 5), d(31, 5, 5);
    fill32(s, 0, 255, 0, 255);         // green key colour
    memset(px32(s, 2, 2), 255, 4);     // one white pixel
    tYQBLENDPARAMS p = plainParams(0);
    p.eKind = 1;
    p.dKeyGreen = 1.0;
    p.eKeyKind = 0;
    // The destination receives the key mask itself instead of the blended picture, so the
    // distances can be read directly.
    p.fShowMask = 1;
    // Below 1 the softness must not start a smoothing pass, so the first result holds the
    // unsmoothed distances.
    p.dSoftness = 0.3;
    // Mode 3: bytes expand by 257, so the key colour is exactly 65535 green.
    ASSERT_EQ(YqDibBlend(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    EXPECT_EQ(px64(d, 0, 0)[0], 0);
    // White differs from green by 65535 in red and in blue. Divided by sqrt(3), the largest
    // possible distance would be 65535; this one is 53509 after the cut.
    const WORD dist = (WORD)(sqrt(2.0 * 65535.0 * 65535.0) / sqrt(3.0));  // white from green
    EXPECT_EQ(px64(d, 2, 2)[0], dist);
    EXPECT_EQ(px64(d, 2, 2)[1], dist);
    p.dSoftness = 1.5;  // one 5 x 5 pass (the centre only) and one 3 x 3 pass
    ASSERT_EQ(YqDibBlend(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    // The centre weighs 17 of 121 in the first pass and 4 of 16 in the second, with a cut after
    // each: 17 * 53509 / 121 = 7517, then 4 * 7517 >> 4 = 1879. Both divisions must stay separate
    // for the expected value to match.
    EXPECT_EQ(px64(d, 2, 2)[0], (WORD)((4 * (17 * (unsigned)dist / 121)) >> 4));
    EXPECT_EQ(px64(d, 1, 2)[0], 0);  // 0 stays 0
}

TEST(PointTables, SegmentsAndTheImplicitEnd)
{
    // One point makes two segments: a rise from 0 to full at 0.5, then a flat run to the implicit
    // end (1, 1). Entry 127 lies at 127 / 255 = 0.498 on the rise and gives 254; entry 128 is
    // already past the point.
    const YQLUTPOINT half = {0.5f, 1.0f};
    BYTE* t = (BYTE*)YqDibCreatePointLUT(8, 1, &half);
    ASSERT_TRUE(t != nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[127], 254);
    EXPECT_EQ(t[128], 255);
    EXPECT_EQ(t[255], 255);
    // The caller owns the returned table, which is a locked global block. The handle is found from
    // the pointer, and the block is unlocked before it is freed.
    GlobalUnlock(GlobalHandle(t));
    GlobalFree(GlobalHandle(t));
    // Both points lie on the diagonal, so the table must rise without a step back where the
    // segments meet at 0.3 and 0.6.
    const YQLUTPOINT two[2] = {{0.3f, 0.3f}, {0.6f, 0.6f}};
    t = (BYTE*)YqDibCreatePointLUT(8, 2, two);
    ASSERT_TRUE(t != nullptr);
    for (int i = 1; i < 256; ++i)
        ASSERT_GE(t[i], t[i - 1]) << i;  // no entry left out
    EXPECT_EQ(t[255], 255);
    GlobalUnlock(GlobalHandle(t));
    GlobalFree(GlobalHandle(t));
    const YQLUTPOINT last[2] = {{0.5f, 0.25f}, {1.0f, 0.5f}};
    // With 10 bits the table has 1024 entries of 16 bits, hence the cast to WORD.
    WORD* w = (WORD*)YqDibCreatePointLUT(10, 2, last);
    ASSERT_TRUE(w != nullptr);
    // Half of 1023 is 511.5, so 513 leaves a little room for rounding. An added end point (1, 1)
    // would bring this entry to 1023.
    EXPECT_LE(w[1023], 513);  // the last point ends at 0.5: no implicit (1, 1)
    GlobalUnlock(GlobalHandle(w));
    GlobalFree(GlobalHandle(w));
    // Zero bits or zero points give a null pointer, so there is nothing to free.
    EXPECT_EQ(YqDibCreatePointLUT(0, 1, &half), nullptr);
    EXPECT_EQ(YqDibCreatePointLUT(8, 0, &half), nullptr);
}

TEST(ChannelTables, PackedTypes)
{
    TestDib d(26, 3, 2);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x) {
            // Type 26 packs a pixel as 5 bits red, 6 bits green and 5 bits blue: here 10, 40 and
            // 7.
            const WORD v = (WORD)((10 << 11) | (40 << 5) | 7);
            memcpy(d.row(y) + 2 * x, &v, 2);
        }
    BYTE inv6[64];
    // The table for green needs 64 entries. It inverts the level, so 40 becomes 63 - 40 = 23,
    // while red and blue have no table and must keep 10 and 7.
    for (int i = 0; i < 64; ++i)
        inv6[i] = (BYTE)(63 - i);
    ASSERT_EQ(YqDibChannelLUT(d.h, nullptr, nullptr, nullptr, inv6, nullptr, nullptr), S_OK);
    WORD v;
    // Reads the middle pixel of the last row, so the call has to go past the first row and the
    // first pixel.
    memcpy(&v, d.row(1) + 2, 2);
    EXPECT_EQ(v >> 11, 10);
    EXPECT_EQ((v >> 5) & 63, 23);
    EXPECT_EQ(v & 31, 7);
    TestDib pal(24, 2, 2);
    EXPECT_EQ(YqDibChannelLUT(pal.h, nullptr, nullptr, inv6, nullptr, nullptr, nullptr), E_NOTIMPL);
    TestDib f(32, 2, 2);
    EXPECT_EQ(YqDibChannelLUT(f.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(LuminanceTable, IdentityKeepsPixelsAndSaturatesWhite)
{
    std::vector<WORD> id(65536);
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = (WORD)i;
    TestDib d(31, 3, 1);
    // The fourth word is alpha. It differs in each pixel and is part of the 8-byte comparisons, so
    // it has to survive too.
    const WORD a[4] = {1000, 20000, 40000, 5}, b[4] = {65535, 65535, 65535, 9}, c[4] = {65000, 65535, 65535, 1};
    memcpy(px64(d, 0, 0), a, 8);
    memcpy(px64(d, 1, 0), b, 8);
    // Close to white but with red a little lower: the index must still fall inside the table, so
    // this pixel comes back unchanged.
    memcpy(px64(d, 2, 0), c, 8);
    ASSERT_EQ(YqDibLUT(d.h, nullptr, nullptr, nullptr, id.data(), 0), S_OK);
    EXPECT_EQ(memcmp(px64(d, 0, 0), a, 8), 0);
    EXPECT_EQ(memcmp(px64(d, 2, 0), c, 8), 0);
    EXPECT_EQ(px64(d, 1, 0)[0], 65534);  // the index one past the table reads its last entry
    TestDib rgba(29, 2, 2);
    EXPECT_EQ(YqDibLUT(rgba.h, nullptr, nullptr, nullptr, id.data(), 0), E_NOTIMPL);
    const RECT r = {0, 0, 2, 2};
    EXPECT_EQ(YqDibEqualize(rgba.h, nullptr, &r, nullptr), E_NOTIMPL);
    TestDib grey(21, 2, 2);
    EXPECT_EQ(YqDibEqualize(grey.h, nullptr, &r, nullptr), E_NOTIMPL);
    const RECT all = {0, 0, 3, 1};
    // The rectangle is required here; null does not stand for the whole bitmap as it does in many
    // of the other calls.
    EXPECT_EQ(YqDibEqualize(d.h, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(YqDibEqualize(d.h, nullptr, &all, nullptr), S_OK);
}

TEST(Histogram, ChannelsSumsAndTypes)
{
    TestDib d(27, 4, 2);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x) {
            BYTE* p = d.row(y) + 3 * x;
            // Red is 0, 10, 20 and 30 along a row. With two rows each of these levels is counted
            // twice.
            p[0] = 1; p[1] = 2; p[2] = (BYTE)(x * 10);
        }
    // The tables start with 7 in every entry, so the zero checks prove that the call clears them
    // before counting.
    std::vector<DWORD> red(256, 7), sum(256, 7), avg(256, 7), green(256, 99);
    ASSERT_EQ(YqDibHistogram(d.h, nullptr, nullptr, nullptr, red.data(), nullptr, nullptr, nullptr, sum.data(), avg.data()), S_OK);
    EXPECT_EQ(red[0], 2u);
    EXPECT_EQ(red[30], 2u);
    EXPECT_EQ(red[1], 0u);
    // The tables of the other channels are null in this call, and the sum equals the red counts.
    EXPECT_EQ(sum, red);
    for (DWORD v : avg)
        ASSERT_EQ(v, 0u);  // no average for 24-bit pixels
    TestDib d565(26, 2, 1);
    const WORD p0 = (WORD)((3 << 11) | (20 << 5) | 1), p1 = (WORD)((3 << 11) | (21 << 5) | 1);
    memcpy(d565.row(0), &p0, 2);
    memcpy(d565.row(0) + 2, &p1, 2);
    // Green has 64 levels but the sum has 32, so two green levels share one entry: 20 / 2 and 21 /
    // 2 both give 10.
    std::vector<DWORD> g(64), s(32);
    ASSERT_EQ(YqDibHistogram(d565.h, nullptr, nullptr, nullptr, nullptr, g.data(), nullptr, nullptr, s.data(), nullptr), S_OK);
    EXPECT_EQ(g[20], 1u);
    EXPECT_EQ(g[21], 1u);
    EXPECT_EQ(s[10], 2u);  // level 10 adds green levels 20 and 21
    TestDib pal(24, 2, 2), f(32, 2, 2);
    EXPECT_EQ(YqDibHistogram(pal.h, nullptr, nullptr, nullptr, red.data(), nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(YqDibHistogram(f.h, nullptr, nullptr, nullptr, red.data(), nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(IsolateChannel, ModesAndChannels)
{
    // Channels count in memory order, with 0 for blue and 3 for alpha. Mode 0 keeps the chosen
    // channel and clears the others; mode 1 copies it to all four. Alpha is spread over all four
    // bytes in both modes.
    struct Case { int channel, mode; BYTE out[4]; };
    const Case cases[] = {{2, 0, {0, 0, 30, 0}}, {2, 1, {30, 30, 30, 30}}, {3, 0, {40, 40, 40, 40}},
                          {3, 1, {40, 40, 40, 40}}, {0, 0, {10, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The call works in place, so each case needs a newly filled bitmap.
        TestDib d(29, 2, 1);
        fill32(d, 10, 20, 30, 40);
        ASSERT_EQ(YqDibIsolateChannel(d.h, nullptr, nullptr, nullptr, c.channel, c.mode, 3), S_OK);
        EXPECT_EQ(memcmp(px32(d, 1, 0), c.out, 4), 0) << c.channel << " " << c.mode;
    }
    TestDib d(29, 2, 1);
    EXPECT_EQ(YqDibIsolateChannel(d.h, nullptr, nullptr, nullptr, 4, 0, 3), E_INVALIDARG);
    EXPECT_EQ(YqDibIsolateChannel(d.h, nullptr, nullptr, nullptr, 0, 2, 3), E_INVALIDARG);
}

TEST(ImageFft, RefusalsAndTheCentreOfAConstant)
{
    TestDib img(20, 16, 8), re(22, 16, 8), im(22, 16, 8), wide(22, 96, 8), colour(32, 16, 8);
    memset(img.bits(), 200, img.size());
    // The planes are refused when the width is not a power of two, such as 96, and when they hold
    // four floats a pixel instead of one.
    EXPECT_EQ(YqDibFFT(img.h, nullptr, nullptr, wide.h, nullptr, wide.h, nullptr, TRUE, 0x13), E_NOTIMPL);
    EXPECT_EQ(YqDibFFT(img.h, nullptr, nullptr, colour.h, nullptr, colour.h, nullptr, TRUE, 0x13), E_NOTIMPL);
    ASSERT_EQ(YqDibFFT(img.h, nullptr, nullptr, re.h, nullptr, im.h, nullptr, TRUE, 0x13), S_OK);
    const float* r = (const float*)re.bits();
    const float* q = (const float*)im.bits();
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 16; ++x) {
            // A constant picture has its whole content at the zero frequency, which lies in the
            // middle of the planes: (16 / 2, 8 / 2) = (8, 4). Everywhere else both planes must be
            // zero up to rounding.
            if (x == 8 && y == 4) {
                EXPECT_GT(fabsf(r[y * 16 + x]), 0.1f);
                continue;
            }
            ASSERT_LT(fabsf(r[y * 16 + x]), 1e-4f) << x << "," << y;
            ASSERT_LT(fabsf(q[y * 16 + x]), 1e-4f);
        }
    TestDib dst(20, 16, 8), small(20, 8, 4);
    // The destination may not be smaller than the planes: 8 x 4 for 16 x 8 is refused.
    EXPECT_EQ(YqDibLogConvertFFT(small.h, nullptr, nullptr, re.h, nullptr, nullptr, 0x13), E_INVALIDARG);
    EXPECT_EQ(YqDibLogConvertFFT(dst.h, nullptr, nullptr, re.h, nullptr, nullptr, 0x13), S_OK);
    // The zero frequency sits at memory row 4 (image row 3) of the planes.
    const float v = r[4 * 16 + 8];
    // The logarithm is taken of the square and shifted to the middle of the 16-bit range. A value
    // of 1 gives level 32767 and thus byte 3 * 32767 / 768 = 127.
    const double level = 4000.0 * log((double)v * v) + 32767.0;
    EXPECT_EQ(dst.row(3)[8], (BYTE)((3 * (unsigned)level) / 768));
    // Away from the centre the square is below 1e-8, so the level is under 4000 * -18.4 + 32767,
    // which is negative, and has to be clamped to 0.
    EXPECT_EQ(dst.row(0)[0], 0);
}

TEST(Rotation, OutsideTheSourceAndPerspectiveWithoutTilt)
{
    TestDib s(29, 6, 4), a(29, 8, 6);
    // The fixed seed gives the same pixels in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (size_t i = 0; i < s.size(); ++i)
        s.bits()[i] = (BYTE)rng();
    tYQROTATEPARAMS p = {};
    p.fScaleXNum = p.fScaleXDen = p.fScaleY = p.fAspect = 1.0f;
    p.fRed = 1.0f;
    p.fAlpha = 1.0f;
    p.nDstCenterX = 2;  // the source starts two pixels right of the destination's left
    fill32(a, 7, 7, 7, 7);
    ASSERT_EQ(YqDibRotate(a.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    // The colour fields run from 0 to 1, so full red and full alpha become these bytes in blue,
    // green, red, alpha order.
    const BYTE bg[4] = {0, 0, 255, 255};
    EXPECT_EQ(memcmp(a.row(5), bg, 4), 0);  // left of the source: background
    p.fSoftEdges = 1;
    // The call before painted the background, so the old value has to be put back to show that
    // this one leaves the outside alone.
    fill32(a, 7, 7, 7, 7);
    ASSERT_EQ(YqDibRotate(a.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    EXPECT_EQ(a.row(5)[0], 7);  // soft-edge mode keeps it
    // Softness 0: the inside pixels are the plain samples.
    TestDib c(29, 8, 6);
    p.fSoftEdges = 0;
    ASSERT_EQ(YqDibRotate(c.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    // Compares five pixels of row 3 from column 2 on, where the source starts. The source's last
    // column, at 7, is left out.
    EXPECT_EQ(memcmp(a.row(3) + 8, c.row(3) + 8, 4 * 5), 0);
    // No tilt: the perspective walk maps like the plain rotation (a
    // destination that maps inside the source, so no edge rule differs).
    TestDib big(29, 12, 10), ra(29, 4, 4), rb(29, 4, 4);
    for (size_t i = 0; i < big.size(); ++i)
        big.bits()[i] = (BYTE)rng();
    // The 4 x 4 destination turns about the source point (6, 5). Its farthest corner is 2.83 away,
    // so all samples fall between about 3 and 9 across and 2 and 8 down, inside the 12 x 10
    // source.
    p.fAngle = 0.3f;
    p.nDstCenterX = 2;
    p.nDstCenterY = 2;
    p.nSrcCenterX = 6;
    p.nSrcCenterY = 5;
    ASSERT_EQ(YqDibRotate(ra.h, nullptr, nullptr, nullptr, big.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
    // The fields left at zero mean no tilt. The angle, centres, scales and background repeat those
    // in p, since the results are comparable only if both sets agree.
    tYQPERSPROTATEPARAMS q = {};
    q.nDstCenterX = 2; q.nDstCenterY = 2; q.nSrcCenterX = 6; q.nSrcCenterY = 5;
    q.fAngle = 0.3f;
    q.fScaleA = q.fScaleB = q.fScaleG = 1.0f;
    q.fRed = 1.0f;
    q.fAlpha = 1.0f;
    ASSERT_EQ(YqDibPerspRotate(rb.h, nullptr, nullptr, nullptr, big.h, nullptr, nullptr, nullptr, &q, 3), S_OK);
    int differ = 0;
    for (size_t i = 0; i < ra.size(); ++i)
        differ += abs(ra.bits()[i] - rb.bits()[i]) > 1;
    EXPECT_EQ(differ, 0);
    BITMAPINFOHEADER bad = *s.h;
    bad.biBitCount = 3;
    // As with the area process, the header copy needs the pixel address of the original bitmap.
    EXPECT_EQ(YqDibRotate(a.h, nullptr, nullptr, nullptr, &bad, s.bits(), nullptr, nullptr, &p, 3), E_NOTIMPL);
    EXPECT_EQ(YqDibRotate(a.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, nullptr, 3), E_POINTER);
}
