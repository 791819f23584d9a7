// Raw-buffer operations: the SSE2 kernels against their plain references,
// and the cases of the blends, tables, channel operations, blurs,
// convolution, resampling, HSL and dither that the formulas single out.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>
#include "talunk.h"
#include "../../kernel/image/bilinearfloat.h"
#include "../../kernel/image/rawkernels.h"

using namespace talunk::image;

namespace {

// A raw image of 4-byte or float pixels, rows top to bottom.
struct Img {
    LONG w, h;
    int size;
    std::vector<BYTE> px;
    RECT bounds;
    Img(LONG ww, LONG hh, int sz = 4) : w(ww), h(hh), size(sz), px((size_t)ww * hh * sz), bounds{0, 0, ww, hh} {}
    BYTE* bits() { return px.data(); }
    LONG stride() const { return w * size; }
    BYTE* at(LONG x, LONG y) { return px.data() + (size_t)(y * w + x) * size; }
    float* fat(LONG x, LONG y) { return (float*)at(x, y); }
    void fill(BYTE b, BYTE g, BYTE r, BYTE a)
    {
        for (LONG i = 0; i < w * h; ++i) {
            BYTE* p = &px[4 * (size_t)i];
            p[0] = b; p[1] = g; p[2] = r; p[3] = a;
        }
    }
};

std::vector<BYTE> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = (BYTE)rng();
    return v;
}

}  // namespace

TEST(RawKernelsSse2, MixRowsMatchPlain)
{
    const MixKind kinds[] = {kMixOver, kMixUnder, kMixAbsolute, kMixRelative, kMixColour};
    for (MixKind k : kinds)
        for (LONG n : {1, 2, 3, 7, 64, 129})
            for (int weight : {0, 1, 127, 200, 255}) {
                const std::vector<BYTE> s = randomBytes(4 * n, 11 + n), d = randomBytes(4 * n, 97 + n + weight);
                MixSpec m = {k, weight, {10, 200, 255, 7}};
                std::vector<BYTE> a = d, b = d;
                mixRow8Plain(a.data(), s.data(), n, m);
                mixRow8Sse2(b.data(), s.data(), n, m);
                ASSERT_EQ(a, b) << "kind " << k << " n " << n << " weight " << weight;
            }
}

TEST(RawKernelsSse2, ConvolutionRowsMatchPlain)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const LONG n = 1 + (LONG)(rng() % 40);
        int k[9];
        const int range = trial % 3 == 0 ? 32767 : trial % 3 == 1 ? 20 : 100000;
        for (int& v : k)
            v = (int)(rng() % (2 * range + 1)) - range;
        int div = (int)(rng() % 61) - 30;
        if (div == 0)
            div = 16;
        const std::vector<BYTE> up = randomBytes(4 * n, trial), mid = randomBytes(4 * n, trial + 1000),
                                dn = randomBytes(4 * n, trial + 2000);
        std::vector<BYTE> a(4 * n), b(4 * n);
        conv3Row8Plain(a.data(), up.data(), mid.data(), dn.data(), n, k, div);
        conv3Row8Sse2(b.data(), up.data(), mid.data(), dn.data(), n, k, div);
        ASSERT_EQ(a, b) << "trial " << trial;
    }
}

TEST(RawKernelsSse2, FloatTablesMatchPlain)
{
    std::vector<BYTE> t8 = randomBytes(256, 3);
    std::vector<WORD> t16(65536);
    for (size_t i = 0; i < t16.size(); ++i)
        t16[i] = (WORD)(i * 7919);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-0.5f, 1.5f);
    std::vector<float> v(4 * 300);
    for (auto& f : v)
        f = u(rng);
    v[0] = NAN;
    v[1] = INFINITY;
    v[2] = -INFINITY;
    v[3] = 1.0f;
    for (bool bytes : {true, false}) {
        const void* t = bytes ? (const void*)t8.data() : (const void*)t16.data();
        const void* const tables[4] = {t, nullptr, t, t};
        std::vector<float> a = v, b = v;
        lutRowFloatPlain(a.data(), 300, tables, bytes);
        lutRowFloatSse2(b.data(), 300, tables, bytes);
        ASSERT_EQ(0, memcmp(a.data(), b.data(), a.size() * 4));
        EXPECT_TRUE(isinf(a[1]));  // no table for green
        EXPECT_EQ(a[2], (float)(bytes ? t8[0] : t16[0]) / (bytes ? 255.0f : 65535.0f));  // -inf takes entry 0
        EXPECT_EQ(a[0], (float)(bytes ? t8[0] : t16[0]) / (bytes ? 255.0f : 65535.0f));  // NaN takes entry 0
    }
}

TEST(RawKernelsSse2, GaussianLinesMatchPlain)
{
    GaussCoeffs g = {{0.2f, 0.1f, -0.05f, 0.01f}, {0.15f, 0.08f, -0.02f, 0.005f}, {-1.2f, 0.6f, -0.15f, 0.02f}, 0.9f, 0.1f};
    std::mt19937 rng(1);
    for (LONG n : {1, 2, 5, 37}) {
        std::vector<float> line(4 * n), a(4 * n), b(4 * n), w(4 * n);
        for (auto& f : line)
            f = (float)(rng() % 256);
        line[0] = 1e-9f;
        gaussLinePlain(line.data(), a.data(), w.data(), n, g);
        gaussLineSse2(line.data(), b.data(), w.data(), n, g);
        ASSERT_EQ(0, memcmp(a.data(), b.data(), a.size() * 4)) << n;
    }
}

TEST(RawKernelsSse2, FloatMixRowsMatchPlain)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    const float colour[4] = {0.1f, 0.7f, 0.3f, 0.9f};
    for (MixKind k : {kMixOver, kMixUnder, kMixAbsolute, kMixRelative, kMixColour})
        for (LONG n : {1, 3, 50}) {
            std::vector<float> s(4 * n), d(4 * n);
            for (auto& f : s) f = u(rng);
            for (auto& f : d) f = u(rng);
            std::vector<float> a = d, b = d;
            mixRowFloatPlain(a.data(), s.data(), n, k, 0.37f, colour);
            mixRowFloatSse2(b.data(), s.data(), n, k, 0.37f, colour);
            ASSERT_EQ(0, memcmp(a.data(), b.data(), a.size() * 4)) << "kind " << k << " n " << n;
        }
}

TEST(RawKernelsSse2, FloatNeighbourhoodRowsMatchPlain)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    const float kf[9] = {-0.25f, 0.5f, 0.1f, 0.3f, 1.2f, -0.4f, 0.05f, -0.15f, 0.2f};
    for (bool blur : {true, false})
        for (LONG n : {1, 2, 9, 33}) {
            std::vector<float> up(4 * n), mid(4 * n), dn(4 * n), a(4 * n), b(4 * n);
            for (auto* v : {&up, &mid, &dn})
                for (auto& f : *v) f = u(rng);
            mid[0] = NAN;
            conv3RowFloatPlain(a.data(), up.data(), mid.data(), dn.data(), n, kf, blur);
            conv3RowFloatSse2(b.data(), up.data(), mid.data(), dn.data(), n, kf, blur);
            ASSERT_EQ(0, memcmp(a.data(), b.data(), a.size() * 4)) << "blur " << blur << " n " << n;
        }
}

TEST(RawBlends, AlphaCases)
{
    Img d(2, 1), s(2, 1);
    d.fill(255, 255, 255, 255);
    s.fill(0, 0, 0, 0);
    s.at(1, 0)[3] = 255;
    ASSERT_EQ(YqDibOver(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4, nullptr), S_OK);
    EXPECT_EQ(d.at(0, 0)[0], 255);  // source alpha 0 leaves the destination
    EXPECT_EQ(d.at(1, 0)[0], 1);    // 255 + trunc(-255 x 255 / 256)
    EXPECT_EQ(d.at(1, 0)[3], 255);

    Img u(1, 1), us(1, 1);
    u.fill(200, 0, 0, 255);
    us.fill(100, 0, 0, 10);
    ASSERT_EQ(YqDibUnder(u.bits(), &u.bounds, u.stride(), nullptr, us.bits(), &us.bounds, us.stride(), nullptr, 4), S_OK);
    EXPECT_EQ(u.at(0, 0)[0], 100 + (100 * 255) / 256);

    Img ab(1, 1), as(1, 1);
    ab.fill(100, 100, 100, 100);
    as.fill(200, 200, 200, 200);
    ASSERT_EQ(YqDibAbsoluteAlphaValueBlend(ab.bits(), &ab.bounds, ab.stride(), nullptr, as.bits(), &as.bounds, as.stride(), nullptr, 4, 0.5), S_OK);
    EXPECT_EQ(ab.at(0, 0)[0], 149);  // weight 127

    Img rb(1, 1), rs(1, 1);
    rb.fill(0, 0, 0, 0);
    rs.fill(255, 255, 255, 128);
    ASSERT_EQ(YqDibRelativeAlphaValueBlend(rb.bits(), &rb.bounds, rb.stride(), nullptr, rs.bits(), &rs.bounds, rs.stride(), nullptr, 4, 1.0), S_OK);
    EXPECT_EQ(rb.at(0, 0)[0], (255 * 127) / 256);  // v = (255 x 128) >> 8 = 127
}

TEST(RawBlends, ColourBlendTakesAnAlphaAboveOneAsFull)
{
    Img d(1, 1);
    d.fill(10, 20, 30, 40);
    const double c[4] = {1.0, 0.0, 0.5, 2.0};
    ASSERT_EQ(YqDibBlendWithColor(d.bits(), &d.bounds, d.stride(), nullptr, 4, c), S_OK);
    EXPECT_EQ(d.at(0, 0)[0], 10 + (245 * 255) / 256);
    EXPECT_EQ(d.at(0, 0)[1], 20 + (-20 * 255) / 256);
    EXPECT_EQ(d.at(0, 0)[3], 40);
    Img f(1, 1, 16);
    float* p = f.fat(0, 0);
    p[0] = 0.25f; p[1] = 0.5f; p[2] = 0.75f; p[3] = 0.1f;
    ASSERT_EQ(YqDibBlendWithColor(f.bits(), &f.bounds, f.stride(), nullptr, 16, c), S_OK);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.5f);
    EXPECT_FLOAT_EQ(p[3], 0.1f);
}

TEST(RawBlends, TablesTouchOnlyTheirChannels)
{
    BYTE inv[256];
    for (int i = 0; i < 256; ++i)
        inv[i] = (BYTE)(255 - i);
    Img d(3, 2);
    d.fill(1, 2, 3, 4);
    ASSERT_EQ(YqDibPerChannelLUT(d.bits(), &d.bounds, d.stride(), nullptr, 4, nullptr, inv, nullptr, nullptr, TRUE), S_OK);
    for (LONG i = 0; i < 6; ++i) {
        const BYTE* p = &d.px[4 * i];
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[1], 253);
        EXPECT_EQ(p[2], 3);
        EXPECT_EQ(p[3], 4);
    }
    // Float channels outside 0..1 index the ends of the table.
    Img f(1, 1, 16);
    float* p = f.fat(0, 0);
    p[0] = -0.2f; p[1] = 1.5f; p[2] = NAN; p[3] = 0.5f;
    ASSERT_EQ(YqDibSingleLUT(f.bits(), &f.bounds, f.stride(), nullptr, 16, inv, TRUE, FALSE), S_OK);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 1.0f);
    EXPECT_FLOAT_EQ(p[3], 0.5f);
    EXPECT_EQ(YqDibCustomBlend(d.bits(), &d.bounds, d.stride(), nullptr, d.bits(), &d.bounds, d.stride(), nullptr, 4, nullptr, nullptr), E_POINTER);
}

TEST(RawBlends, FloatRectanglesAreLocatedAtSixteenBytesAPixel)
{
    Img d(4, 1, 16), s(4, 1, 16);
    for (LONG x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c) {
            d.fat(x, 0)[c] = 0.0f;
            s.fat(x, 0)[c] = 1.0f;
        }
    const RECT r = {2, 0, 3, 1};
    ASSERT_EQ(YqDibAbsoluteAlphaValueBlend(d.bits(), &d.bounds, d.stride(), &r, s.bits(), &s.bounds, s.stride(), &r, 16, 0.5), S_OK);
    EXPECT_FLOAT_EQ(d.fat(1, 0)[0], 0.0f);
    EXPECT_FLOAT_EQ(d.fat(2, 0)[0], 0.5f);
    EXPECT_FLOAT_EQ(d.fat(2, 0)[3], 0.5f);
    EXPECT_FLOAT_EQ(d.fat(3, 0)[0], 0.0f);
}

TEST(RawChannels, OffsetsAndSet)
{
    EXPECT_EQ(GetByteOffsetFromChannelEnum(2, 16), 8u);
    EXPECT_EQ(GetByteOffsetFromChannelEnum(5, 4), 0u);
    EXPECT_EQ(GetByteOffsetFromChannelEnum(3, 4), 3u);
    Img d(2, 2);
    ASSERT_EQ(YqDibChannelSet(d.bits(), &d.bounds, d.stride(), nullptr, 4, 3, 1.0), S_OK);
    ASSERT_EQ(YqDibChannelSet(d.bits(), &d.bounds, d.stride(), nullptr, 4, 1, 0.5), S_OK);
    EXPECT_EQ(d.at(1, 1)[3], 255);
    EXPECT_EQ(d.at(1, 1)[1], 127);
    EXPECT_EQ(d.at(1, 1)[0], 0);
    EXPECT_EQ(YqDibChannelOp(d.bits(), &d.bounds, d.stride(), nullptr, 0, d.bits(), &d.bounds, d.stride(), nullptr, 1, 4, nullptr, nullptr), E_POINTER);
    Img s(2, 2);
    s.fill(9, 8, 7, 6);
    ASSERT_EQ(YqDibChannelCopyUnscaled(d.bits(), &d.bounds, d.stride(), nullptr, 2, s.bits(), &s.bounds, s.stride(), nullptr, 0, 4), S_OK);
    EXPECT_EQ(d.at(0, 1)[2], 9);
}

TEST(RawBlurs, ThreeByThreeOfOneBrightPixel)
{
    Img s(5, 5), d(5, 5);
    s.fill(0, 0, 0, 0);
    memset(s.at(2, 2), 255, 4);
    ASSERT_EQ(YqDibBlur(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4), S_OK);
    EXPECT_EQ(d.at(2, 2)[0], 63);
    EXPECT_EQ(d.at(1, 2)[1], 31);
    EXPECT_EQ(d.at(2, 3)[2], 31);
    EXPECT_EQ(d.at(1, 1)[3], 15);
    EXPECT_EQ(d.at(0, 0)[0], 0);
}

TEST(RawBlurs, ChannelBlurWithAmountZeroLeavesBlackOpaque)
{
    Img s(8, 6), d(8, 6);
    s.fill(200, 100, 50, 25);
    d.fill(1, 2, 3, 4);
    ASSERT_EQ(YqDibChannelBlur(d.bits(), &d.bounds, d.stride(), nullptr, 1, s.bits(), &s.bounds, s.stride(), nullptr, 0, 4, 0.0), S_OK);
    for (LONG i = 0; i < 48; ++i) {
        EXPECT_EQ(d.px[4 * i], 0);
        EXPECT_EQ(d.px[4 * i + 1], 0);
        EXPECT_EQ(d.px[4 * i + 3], 255);
    }
}

TEST(RawBlurs, GaussianOfAConstantIsTheConstantAndTheRadiusSignDoesNotMatter)
{
    Img s(20, 12), d(20, 12), e(20, 12);
    s.fill(77, 150, 200, 255);
    ASSERT_EQ(YqDibGaussianBlur(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4.0, 4), S_OK);
    for (LONG i = 0; i < 240; ++i) {
        EXPECT_NEAR(d.px[4 * i], 77, 1);
        EXPECT_NEAR(d.px[4 * i + 2], 200, 1);
        EXPECT_NEAR(d.px[4 * i + 3], 255, 1);
    }
    std::mt19937 rng(4);
    for (auto& b : s.px)
        b = (BYTE)rng();
    ASSERT_EQ(YqDibGaussianBlur(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 3.0, 4), S_OK);
    ASSERT_EQ(YqDibGaussianBlur(e.bits(), &e.bounds, e.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, -3.0, 4), S_OK);
    EXPECT_EQ(d.px, e.px);
}

TEST(RawConvolution, KernelCases)
{
    Img s(6, 4), d(6, 4);
    std::mt19937 rng(2);
    for (auto& b : s.px)
        b = (BYTE)rng();
    const int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(YqDib3x3Convolution(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4, identity, 1), S_OK);
    EXPECT_EQ(d.px, s.px);
    Img flat(6, 4);
    flat.fill(90, 90, 90, 90);
    const int laplace[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    ASSERT_EQ(YqDib3x3Convolution(d.bits(), &d.bounds, d.stride(), nullptr, flat.bits(), &flat.bounds, flat.stride(), nullptr, 4, laplace, 1), S_OK);
    for (BYTE b : d.px)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(YqDib3x3Convolution(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4, identity, 0), E_INVALIDARG);
    EXPECT_EQ(YqDib3x3Convolution(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4, nullptr, 1), E_POINTER);
}

TEST(RawResampling, PixelateDownSampleAndTheirRefusals)
{
    Img s(100, 100), d(10, 10), big(200, 200);
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 100; ++x)
            memset(s.at(x, y), (x / 10) * 20 + (y / 10), 4);
    ASSERT_EQ(YqPixelate(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4), S_OK);
    EXPECT_EQ(d.at(3, 7)[0], 3 * 20 + 7);
    EXPECT_EQ(YqPixelate(big.bits(), &big.bounds, big.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4), E_INVALIDARG);
    Img s3(3, 1), d2(2, 1);
    s3.px = {10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30};
    ASSERT_EQ(YqDownSample(d2.bits(), &d2.bounds, d2.stride(), nullptr, s3.bits(), &s3.bounds, s3.stride(), nullptr, 4), S_OK);
    EXPECT_EQ(d2.at(0, 0)[0], 13);
    EXPECT_EQ(d2.at(1, 0)[0], 26);
    EXPECT_EQ(YqDownSample(s3.bits(), &s3.bounds, s3.stride(), nullptr, d2.bits(), &d2.bounds, d2.stride(), nullptr, 4), E_INVALIDARG);
}

TEST(RawColour, DesaturateAndAccumulate)
{
    Img p(1, 1);
    p.px = {30, 60, 90, 50};
    ASSERT_EQ(YqDibDesaturate(p.bits(), &p.bounds, p.stride(), nullptr, 4, FALSE), S_OK);
    EXPECT_EQ(p.px, (std::vector<BYTE>{50, 50, 50, 50}));
    Img d(4, 4), s(4, 4);
    d.fill(10, 20, 30, 40);
    s.fill(200, 200, 200, 200);
    const std::vector<BYTE> before = d.px;
    EXPECT_EQ(YqDibAccumulate(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 1, 0.5, 0, 0, 4), E_NOTIMPL);
    EXPECT_EQ(YqDibAccumulate(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 2, 0.5, 0, 0, 4), E_NOTIMPL);
    EXPECT_EQ(YqDibAccumulate(nullptr, &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 3, 0.5, 0, 0, 4), E_POINTER);
    ASSERT_EQ(YqDibAccumulate(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 3, 0.0, 0.3, 0.3, 4), S_OK);
    EXPECT_EQ(d.px, before);
    ASSERT_EQ(YqDibAccumulate(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 3, 1.0, 0, 0, 4), S_OK);
    EXPECT_EQ(d.at(2, 2)[0], 210);
    EXPECT_EQ(d.at(2, 2)[3], 240);
}

TEST(RawHsl, Conversions)
{
    YQHSL c;
    const YQRGBA red = {0, 0, 255, 9};
    YQRGBA_To_YQHSL(&c, &red);
    EXPECT_DOUBLE_EQ(c.h, 1.0);
    EXPECT_DOUBLE_EQ(c.s, 1.0);
    EXPECT_DOUBLE_EQ(c.l, 0.5);
    const YQRGBA grey = {128, 128, 128, 0};
    YQRGBA_To_YQHSL(&c, &grey);
    EXPECT_EQ(c.h, 0.0);
    EXPECT_EQ(c.s, 0.0);
    YQRGBA out = {1, 2, 3, 77};
    const YQHSL pure = {0, 1, 0.5};
    YQHSL_To_YQRGBA(&out, &pure);
    EXPECT_EQ(out.r, 255);
    EXPECT_EQ(out.g, 0);
    EXPECT_EQ(out.b, 0);
    EXPECT_EQ(out.a, 77);
    const YQHSL one = {1.0, 1, 0.5};
    YQRGBA out2 = {1, 2, 3, 77};
    YQHSL_To_YQRGBA(&out2, &one);
    EXPECT_EQ(memcmp(&out, &out2, 4), 0);  // hue 1.0 is hue 0
    const YQHSL black = {0.3, 0.7, 0};
    YQHSL_To_YQRGBA(&out, &black);
    EXPECT_EQ(out.r | out.g | out.b | out.a, 0);
    YQRGBAFLOAT f = {0.5f, 0.5f, 0.5f, 0.25f};
    YQHSL_To_YQRGBAFLOAT(&f, &black);
    EXPECT_EQ(f.a, 1.0f);
    EXPECT_EQ(f.r, 0.0f);
}

TEST(RawDither, GreyLevelsAndRegionsTooSmall)
{
    for (int level : {127, 126}) {
        Img s(4, 3), d(4, 3);
        s.fill((BYTE)level, (BYTE)level, (BYTE)level, 255);
        d.fill(9, 9, 9, 9);
        ASSERT_EQ(YqDibBiLevelDither(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4), S_OK);
        DWORD v1, v2, v0;
        memcpy(&v0, d.at(0, 0), 4);
        memcpy(&v1, d.at(1, 0), 4);
        memcpy(&v2, d.at(2, 0), 4);
        EXPECT_EQ(v0, 0x09090909u);
        if (level == 127) {
            EXPECT_EQ(v1, 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(v1, 0u);
            EXPECT_EQ(v2, 0xFFFFFFFFu);
        }
        memcpy(&v0, d.at(1, 2), 4);
        EXPECT_EQ(v0, 0x09090909u);  // last row untouched
    }
    for (LONG w : {2, 5}) {
        const LONG h = w == 2 ? 4 : 1;
        Img s(w, h), d(w, h);
        s.fill(200, 200, 200, 200);
        d.fill(9, 9, 9, 9);
        ASSERT_EQ(YqDibBiLevelDither(d.bits(), &d.bounds, d.stride(), nullptr, s.bits(), &s.bounds, s.stride(), nullptr, 4), S_OK);
        for (BYTE b : d.px)
            EXPECT_EQ(b, 9);
    }
}

TEST(RawBilinearFloat, EdgesOfTheBitmap)
{
    float px[2 * 2 * 4];
    for (int i = 0; i < 16; ++i)
        px[i] = (float)i;
    float out[4];
    EXPECT_EQ(DibFetchBilinearFloat(out, (const BYTE*)px, 2, 2, 32, -0x4000, 0), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(DibFetchBilinearFloat(out, (const BYTE*)px, 2, 2, 32, -1, 0), 1);
    EXPECT_NEAR(out[0], 0.0f - 4.0f / 16384, 1e-5);
    EXPECT_EQ(DibFetchBilinearFloat(out, (const BYTE*)px, 2, 2, 32, 0x4000 + 0x2000, 0x4000), 1);
    EXPECT_EQ(out[1], 13.0f);  // last row and column: the pixel itself
    EXPECT_EQ(DibFetchBilinearFloat(out, (const BYTE*)px, 2, 2, 32, 0x2000, 0x2000), 1);
    EXPECT_FLOAT_EQ(out[0], (0 + 4 + 8 + 12) / 4.0f);
}
