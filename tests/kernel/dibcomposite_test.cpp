// The composite entry points: the byte examples of the modes, the SSE2 row
// kernels against the plain loops, argument checks, path choice and pixel
// location.  The modes on random pictures are checked against references in
// tests/kernel/interop/composite_test.py.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "../../kernel/compositing/compositerow.h"
#include "dib_fixture.h"
#include "talunk.h"

namespace {

// Wrapping the four bytes in a struct lets a pixel be passed and returned by value, which a bare
// array can't do. Byte 3 is the alpha; in mode 0 the tests expect it to come out as the source
// alpha times the opacity.
struct Px {
    BYTE b[4];
};

// One pixel composited through the unscaled entry point.
Px compositeOne(int mode, float opacity, Px dst, Px src)
{
    // The one rectangle serves as the size of both bitmaps, and a pitch of 4 bytes fits a single
    // pixel. The null rectangles leave the whole 1 x 1 area to be composited.
    const RECT size = {0, 0, 1, 1};
    tYQCOMPOSITEPARAMS p = {0, mode, opacity};
    // The call composites in place into the by-value copy of dst, so the caller's pixel keeps its
    // old bytes. EXPECT_EQ is needed here: ASSERT_EQ returns without a value and would not compile
    // in a function that returns a Px.
    EXPECT_EQ(YqDibCompositeUnscaled(dst.b, &size, 4, nullptr, src.b, &size, 4, nullptr, 4, &p), S_OK);
    return dst;
}

}  // namespace

TEST(DibCompositeModes, ByteExamples)
{
    // The expected bytes pin down rounding and clamping. Mode 1 adds the scaled source, cut
    // towards zero: at opacity -0.5 the source byte 3 gives -1.5, cut to -1, so 100 becomes 99,
    // while 255 gives -127 and the sum is held at 0. Mode 3 multiplies: 100 x 101 / 255 is cut to
    // 39.
    struct Case {
        int mode;
        float opacity;
        Px dst, src, want;
    } cases[] = {
        {0, 1.0f, {{255, 255, 255, 255}}, {{0, 0, 0, 0}}, {{254, 254, 254, 0}}},
        {0, 1.0f, {{9, 80, 200, 17}}, {{10, 20, 30, 255}}, {{10, 20, 30, 255}}},
        {0, 0.0f, {{9, 80, 200, 17}}, {{10, 20, 30, 255}}, {{9, 80, 200, 0}}},
        {0, 0.5f, {{0, 0, 0, 255}}, {{128, 128, 128, 255}}, {{126, 126, 126, 127}}},
        {1, 0.5f, {{100, 100, 100, 100}}, {{101, 3, 255, 255}}, {{150, 101, 227, 227}}},
        {1, -0.5f, {{100, 100, 100, 100}}, {{101, 3, 255, 255}}, {{50, 99, 0, 0}}},
        {1, 2.0f, {{100, 100, 100, 100}}, {{101, 3, 60, 255}}, {{255, 106, 220, 255}}},
        {2, 1.0f, {{100, 100, 100, 100}}, {{101, 3, 60, 255}}, {{0, 97, 40, 0}}},
        {3, 0.0f, {{100, 100, 100, 100}}, {{101, 3, 60, 255}}, {{0, 0, 0, 0}}},
        {3, 1.0f, {{100, 100, 255, 255}}, {{101, 3, 60, 255}}, {{39, 1, 60, 255}}},
        {5, 1.0f, {{9, 80, 200, 17}}, {{10, 20, 30, 255}}, {{9, 80, 200, 17}}},
        {6, 1.0f, {{9, 80, 200, 100}}, {{10, 20, 30, 255}}, {{15, 69, 152, 200}}},
        {6, 1.0f, {{9, 80, 200, 200}}, {{10, 20, 30, 255}}, {{11, 38, 74, 255}}},
        {7, 1.0f, {{9, 80, 200, 100}}, {{10, 20, 30, 255}}, {{13, 51, 109, 255}}},
        {8, 1.0f, {{0, 0, 0, 255}}, {{100, 0, 0, 127}}, {{99, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        Px got = compositeOne(c.mode, c.opacity, c.dst, c.src);
        // Comparing four bytes checks the alpha along with the colours. The casts to int make a
        // mismatch print as numbers, since a BYTE streams as a character.
        EXPECT_EQ(memcmp(got.b, c.want.b, 4), 0)
            << "mode " << c.mode << " opacity " << c.opacity << ": " << (int)got.b[0] << "," << (int)got.b[1] << ","
            << (int)got.b[2] << "," << (int)got.b[3];
    }
}

TEST(DibCompositeModes, NearlyFullOpacityTakesThePartialFormula)
{
    // 0.99999 gives k = 16383: mode 0 then blends instead of replacing.
    const Px dst = {{200, 200, 200, 255}}, src = {{50, 60, 70, 255}};
    // Both calls may start from the same dst because compositeOne works on a copy.
    const Px full = compositeOne(0, 1.0f, dst, src), almost = compositeOne(0, 0.99999f, dst, src);
    EXPECT_EQ(memcmp(full.b, src.b, 4), 0);
    EXPECT_NE(memcmp(almost.b, full.b, 4), 0);
    // The scaled alpha is cut, not rounded: 255 x 16383 / 16384 is 254.98, which gives 254.
    EXPECT_EQ(almost.b[3], 254);
}

TEST(DibCompositeModes, Sse2RowsEqualPlainRows)
{
    using namespace talunk::compositing;
    // The mode is a template argument, so a loop can't choose it at run time; these tables turn it
    // into an index. Entry i must be the instance for mode i in both tables, or the comparison
    // below would set two different modes against each other.
    const PFNCOMPOSITEROW plain[12] = {compositeRowPlain<0>, compositeRowPlain<1>, compositeRowPlain<2>,
                                       compositeRowPlain<3>, compositeRowPlain<4>, compositeRowPlain<5>,
                                       compositeRowPlain<6>, compositeRowPlain<7>, compositeRowPlain<8>,
                                       compositeRowPlain<9>, compositeRowPlain<10>, compositeRowPlain<11>};
    const PFNCOMPOSITEROW fast[12] = {compositeRowSse2<0>, compositeRowSse2<1>, compositeRowSse2<2>,
                                      compositeRowSse2<3>, compositeRowSse2<4>, compositeRowSse2<5>,
                                      compositeRowSse2<6>, compositeRowSse2<7>, compositeRowSse2<8>,
                                      compositeRowSse2<9>, compositeRowSse2<10>, compositeRowSse2<11>};
    // A fixed seed makes each run use the same bytes, so a failure can be repeated. The generator
    // takes bits 16 to 23 because the low bits of such a sequence repeat after short periods; the
    // unsigned multiplication wraps by definition.
    unsigned seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (BYTE)(seed >> 16);
    };
    // Besides ordinary values the list holds the ends 0 and 1, values outside that range, and two
    // that sit next to the ends in 14-bit steps: 0.00007 x 16384 is 1.15, and 0.99999 x 16384 is
    // 16383.8.
    const float opacities[] = {1.0f, 0.0f, 0.5f, 0.25f, 0.99999f, 0.00007f, 0.7311f, 1.5f, -0.3f};
    const LONG n = 4099;  // a tail of three pixels after the groups of four
    std::vector<BYTE> src(n * 4), a(n * 4), b(n * 4);
    for (int round = 0; round < 8; ++round) {
        for (LONG i = 0; i < n * 4; ++i) {
            src[i] = next();
            a[i] = next();
        }
        // Alphas and colours at their extremes, where the weights branch.
        for (LONG i = 0; i < n; i += 3) {
            src[i * 4 + 3] = (BYTE)((i / 3) % 2 ? 255 : 0);
            // The last i is 4098, so i + 1 is 4099 and the remainder brings it back to pixel 0
            // instead of writing past the end of the vector. The line for i + 2 wraps to pixel 1
            // in the same way.
            a[((i + 1) % n) * 4 + 3] = (BYTE)((i / 3) % 3 ? 0 : 255);
            src[((i + 2) % n) * 4 + (i % 3)] = 255;
        }
        // The kernels overwrite their destination, so this copy restores the same start for each
        // mode and opacity. Without it, later cases would run on the output of earlier ones.
        const std::vector<BYTE> dst0 = a;
        for (int mode = 0; mode < 12; ++mode)
            for (float o : opacities) {
                a = dst0;
                b = dst0;
                tYQCOMPOSITEPARAMS p = {0, mode, o};
                plain[mode](a.data(), src.data(), n, &p);
                fast[mode](b.data(), src.data(), n, &p);
                // The vectors are compared whole, so the three tail pixels count as much as the
                // groups of four. The assertion stops at the first differing mode and opacity.
                ASSERT_EQ(a, b) << "mode " << mode << " opacity " << o;
            }
    }
}

TEST(DibCompositeEntry, ModeAndParameterChecks)
{
    BYTE d[16] = {}, s[16] = {};
    const RECT size = {0, 0, 2, 2};
    // Modes 0 to 11 are the accepted range, so -1 and 12 lie just outside it. Mode 11 is accepted
    // further down.
    for (int mode : {-1, 12, 1000}) {
        tYQCOMPOSITEPARAMS p = {0, mode, 1.0f};
        EXPECT_EQ(YqDibCompositeUnscaled(d, &size, 8, nullptr, s, &size, 8, nullptr, 4, &p), E_INVALIDARG);
        EXPECT_EQ(YqDibCompositeSP(d, &size, 8, nullptr, s, &size, 8, nullptr, 4, &p), E_INVALIDARG);
    }
    EXPECT_EQ(YqDibCompositeUnscaled(d, &size, 8, nullptr, s, &size, 8, nullptr, 4, nullptr), E_INVALIDARG);
    tYQCOMPOSITEPARAMS p = {0, 11, 1.0f};
    EXPECT_EQ(YqDibCompositeUnscaled(d, &size, 8, nullptr, s, &size, 8, nullptr, 4, &p), S_OK);
    // A missing size gives E_POINTER, whereas the missing parameter record above gives
    // E_INVALIDARG; callers can tell the two apart.
    EXPECT_EQ(YqDibCompositeUnscaled(d, nullptr, 8, nullptr, s, &size, 8, nullptr, 4, &p), E_POINTER);
    // The unscaled entry point refuses rectangles of different sizes, here 2 x 1 against 1 x 1.
    const RECT a = {0, 0, 2, 1}, b = {0, 0, 1, 1};
    EXPECT_EQ(YqDibCompositeUnscaled(d, &size, 8, &a, s, &size, 8, &b, 4, &p), E_INVALIDARG);
    // A rectangle wholly outside the 2 x 2 bitmap is no error: the call succeeds and has nothing
    // to draw.
    const RECT off = {5, 5, 6, 6};
    EXPECT_EQ(YqDibCompositeUnscaled(d, &size, 8, &off, s, &size, 8, &off, 4, &p), S_OK);
    for (BYTE v : d)
        EXPECT_EQ(v, 0);
}

TEST(DibCompositeEntry, PixelTypePairs)
{
    tYQCOMPOSITEPARAMS p = {0, 1, 1.0f};
    // Types 28 and 29 mix in either direction, while 32 pairs with itself but not with 29. Equal
    // types are not enough: 24 with 24 and 25 with 25 are refused.
    struct Case {
        int dst, src;
        HRESULT want;
    } cases[] = {{28, 29, S_OK}, {29, 28, S_OK}, {29, 29, S_OK}, {32, 32, S_OK}, {27, 29, E_INVALIDARG},
                 {29, 27, E_INVALIDARG}, {25, 25, E_INVALIDARG}, {32, 29, E_INVALIDARG}, {24, 24, E_INVALIDARG}};
    for (const Case& c : cases) {
        TestDib d(c.dst, 4, 3), s(c.src, 4, 3);
        EXPECT_EQ(YqDibComposite(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 0), c.want)
            << c.dst << " <- " << c.src;
    }
}

TEST(DibCompositeEntry, FloatPairComposites)
{
    TestDib d(32, 3, 2), s(32, 3, 2);
    float* dp = (float*)d.bits();
    float* sp = (float*)s.bits();
    // 3 x 2 pixels of four floats make 24 values, and the rows of 48 bytes leave no padding
    // between them. Mode 1 adds the fourth channel like the others.
    for (int i = 0; i < 24; ++i) {
        dp[i] = 0.25f;
        sp[i] = 0.5f;
    }
    tYQCOMPOSITEPARAMS p = {0, 1, 1.0f};
    ASSERT_EQ(YqDibComposite(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 0), S_OK);
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(dp[i], 0.75f);
}

TEST(DibCompositeEntry, PathChoiceAndRectangles)
{
    TestDib d(29, 6, 4), s(29, 6, 4);
    // The checks for zero below rely on a new TestDib starting out cleared; only the source is
    // filled.
    memset(s.bits(), 40, s.size());
    tYQCOMPOSITEPARAMS p = {0, 1, 1.0f};
    // Rectangles in whole pixels read as 14-bit units: under one pixel, nothing drawn.
    const RECT r = {0, 0, 6, 4};
    // A right edge of 6 means 6 / 16384 of a pixel once the flag is set. Such a rectangle still
    // returns S_OK.
    ASSERT_EQ(YqDibComposite(d.h, nullptr, &r, nullptr, s.h, nullptr, &r, nullptr, &p, YQCOMPOSITE_SUBPIXEL), S_OK);
    for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d.bits()[i], 0);
    // Missing rectangles with the flag are the whole bitmaps in 14-bit units.
    ASSERT_EQ(YqDibComposite(d.h, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, YQCOMPOSITE_SUBPIXEL),
              S_OK);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x)
            ASSERT_NE(d.row(y)[x * 4], 0) << x << "," << y;
    // Mode 1 adds to what is there, so without this the whole-pixel call would add 40 to the
    // pixels just drawn.
    memset(d.bits(), 0, d.size());
    // Image rows count from the top: rectangle row 0 is the last memory row.
    const RECT topRow = {1, 0, 3, 1};
    ASSERT_EQ(YqDibComposite(d.h, nullptr, &topRow, nullptr, s.h, nullptr, &topRow, nullptr, &p, 0), S_OK);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x)
            EXPECT_EQ(d.row(y)[x * 4], (y == 0 && x >= 1 && x < 3) ? 40 : 0) << x << "," << y;
}

TEST(DibCompositeEntry, ExtensionPitchIsUsed)
{
    // A 3 x 2 source stored with 20-byte rows instead of 12.
    TestDib d(29, 3, 2);
    // The 40 bytes behind the header hold two rows of 20: 12 bytes of pixels and 8 of gap, which
    // stay zero.
    std::vector<BYTE> srcHeader(sizeof(BITMAPINFOHEADER) + 40, 0);
    TestDib shape(29, 3, 2);
    memcpy(srcHeader.data(), shape.h, sizeof(BITMAPINFOHEADER));
    BYTE* bits = srcHeader.data() + sizeof(BITMAPINFOHEADER);
    for (int row = 0; row < 2; ++row)
        memset(bits + row * 20, row ? 7 : 3, 12);
    // The middle field carries the pitch and has to agree with the row * 20 used in filling.
    tYQDIBINFOEXT ext = {0, 20, 0};
    tYQCOMPOSITEPARAMS p = {0, 1, 1.0f};
    ASSERT_EQ(YqDibComposite(d.h, nullptr, nullptr, nullptr, (BITMAPINFOHEADER*)srcHeader.data(), bits, nullptr,
                             &ext, &p, 0),
              S_OK);
    EXPECT_EQ(d.row(1)[0], 3);   // memory row 0 is the bottom image row
    EXPECT_EQ(d.row(0)[11], 7);
}

TEST(DibCompositeEntry, PixelsBehindLargerHeaders)
{
    // A 108-byte header with bit fields keeps its masks inside: the pixels
    // start right behind it, not 52 bytes after its start.
    std::vector<BYTE> block(sizeof(BITMAPV4HEADER) + 2 * 2 * 4 + 16, 0xEE);
    BITMAPV4HEADER* v4 = (BITMAPV4HEADER*)block.data();
    memset(v4, 0, sizeof(*v4));
    v4->bV4Size = sizeof(BITMAPV4HEADER);
    v4->bV4Width = 2;
    v4->bV4Height = 2;
    v4->bV4Planes = 1;
    v4->bV4BitCount = 32;
    v4->bV4V4Compression = BI_BITFIELDS;
    v4->bV4RedMask = 0xFF0000;
    v4->bV4GreenMask = 0xFF00;
    v4->bV4BlueMask = 0xFF;
    ASSERT_EQ(YqGetPixelType((BITMAPINFOHEADER*)v4), 28);
    BYTE* pixels = block.data() + sizeof(BITMAPV4HEADER);
    memset(pixels, 0, 16);
    // The copy is taken once the header is complete, so that the comparison after the call shows
    // whether the compositing wrote into it. Pixels placed 52 bytes from the start would land
    // inside the 108-byte header.
    const std::vector<BYTE> header(block.begin(), block.begin() + sizeof(BITMAPV4HEADER));
    TestDib s(29, 2, 2);
    memset(s.bits(), 9, s.size());
    tYQCOMPOSITEPARAMS p = {0, 1, 1.0f};
    ASSERT_EQ(YqDibComposite((BITMAPINFOHEADER*)v4, nullptr, nullptr, nullptr, s.h, nullptr, nullptr, nullptr, &p, 0),
              S_OK);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], 9);
    // The last 16 bytes of the block are a guard that keeps its 0xEE filling unless something
    // writes past the four pixels.
    for (size_t i = sizeof(BITMAPV4HEADER) + 16; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xEE);
}
