// Dither and noise-shaped requantisation (a kernel-internal block, built
// into the test program from its source).
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "../../kernel/audio/dither.cpp"
#include "test_waveformat.h"

namespace {

WAVEFORMATEX fmt(int channels, int bits) { return testWaveFormat(3, channels, bits); }

} // namespace

TEST(KernelDither, DrawsComeFromTheKernelsR250Generator)
{
    DitherState s{};
    ASSERT_EQ(Dither_Init(&s, fmt(1, 32), 16, 2, 0), S_OK);
    ASSERT_NE(s.generator, nullptr);
    std::vector<unsigned> v(2000);
    for (auto& x : v)
        x = YqRandStep(s.generator);
    for (size_t n = 250; n < v.size(); ++n)
        ASSERT_EQ(v[n], v[n - 250] ^ v[n - 147]) << n;
    Dither_Free(&s);
    EXPECT_EQ(s.generator, nullptr);
}

TEST(KernelDither, NoiseOnlyNeverLowersASampleAndSharesTheDraw)
{
    DitherState s{};
    ASSERT_EQ(Dither_Init(&s, fmt(2, 32), 16, 2, 0), S_OK);
    EXPECT_EQ(s.errors, nullptr);
    std::vector<float> x(2 * 1000), y;
    for (int i = 0; i < 2000; ++i)
        x[i] = (float)(0.3 * std::sin(i * 0.01));
    y = x;
    Dither_Process(&s, y.data(), 1000);
    bool changed = false;
    for (int i = 0; i < 1000; ++i) {
        for (int c = 0; c < 2; ++c) {
            float d = y[2 * i + c] - x[2 * i + c];
            EXPECT_GE(d, 0.0f);
            EXPECT_LT(d, 1.0f / 32768.0f * 1.0001f);  // below A/2 steps
            changed |= d != 0.0f;
        }
    }
    EXPECT_TRUE(changed);
    ASSERT_EQ(Dither_Set(&s, 16, 0, 0), S_OK);
    y = x;
    Dither_Process(&s, y.data(), 1000);
    EXPECT_EQ(x, y);
    Dither_Free(&s);
    EXPECT_EQ(s.generator, nullptr);
}

TEST(KernelDither, ShapedQuantisationLandsOnTheGrid)
{
    for (int mode : {1, 2}) {
        DitherState s{};
        ASSERT_EQ(Dither_Init(&s, fmt(1, 64), 16, mode == 1 ? 0 : 3, mode), S_OK);
        ASSERT_NE(s.errors, nullptr);
        std::vector<double> x(5000);
        for (int i = 0; i < 5000; ++i)
            x[i] = 0.4 * std::sin(i * 0.003);
        std::vector<double> y = x;
        Dither_Process(&s, y.data(), 5000);
        double err = 0;
        for (int i = 0; i < 5000; ++i) {
            double q = y[i] * 32768.0;
            ASSERT_EQ(q, std::round(q)) << i;
            err = std::fmax(err, std::fabs(y[i] - x[i]));
        }
        // Without noise the first-order loop stays within one step; the
        // running noise of mode 2 rises towards Nyquist and may reach tens of steps.
        EXPECT_LE(err * 32768, mode == 1 ? 1.0 : 40.0) << "mode " << mode;
        Dither_Free(&s);
    }
    // Half a step above a grid point (no error, no noise) rounds away from zero.
    DitherState s{};
    ASSERT_EQ(Dither_Init(&s, fmt(2, 64), 16, 0, 1), S_OK);
    double f[2] = {1.5 / 32768.0, -1.5 / 32768.0};
    Dither_Process(&s, f, 1);
    EXPECT_EQ(f[0], 2.0 / 32768.0);
    EXPECT_EQ(f[1], -2.0 / 32768.0);
    // A change to mode 0 drops the errors; back to 2 makes them anew.
    ASSERT_EQ(Dither_Set(&s, 16, 0, 0), S_OK);
    EXPECT_EQ(s.errors, nullptr);
    ASSERT_EQ(Dither_Set(&s, 16, 0, 2), S_OK);
    EXPECT_NE(s.errors, nullptr);
    Dither_Free(&s);
}

TEST(KernelDither, FirstOrderShapingPushesTheErrorUpwards)
{
    // Error feedback 1 - z^-1: the requantisation error has little energy at
    // low frequencies compared with plain rounding.
    DitherState s{};
    ASSERT_EQ(Dither_Init(&s, fmt(1, 64), 8, 0, 1), S_OK);
    const int n = 8192;
    std::vector<double> x(n), y;
    for (int i = 0; i < n; ++i)
        x[i] = 0.37 * std::sin(i * 0.0123) + 0.2 * std::sin(i * 0.051);
    y = x;
    Dither_Process(&s, y.data(), n);
    // Moving sums over 64 samples: low-pass views of the two errors.
    double shaped = 0, plain = 0;
    for (int i = 0; i + 64 <= n; i += 64) {
        double a = 0, b = 0;
        for (int k = i; k < i + 64; ++k) {
            a += y[k] - x[k];
            b += std::round(x[k] * 128.0) / 128.0 - x[k];
        }
        shaped += a * a;
        plain += b * b;
    }
    EXPECT_LT(shaped, plain * 0.1);
    Dither_Free(&s);
}
