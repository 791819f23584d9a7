// FFT: round trips, known spectra, size checks and the progress callback.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_paths.h"

namespace {

struct Fft {
    HYQFFT h;
    explicit Fft(YQFFTPROGRESS cb = nullptr) : h(YqSig_PrepareFFT(nullptr, 4096, cb)) {}
    ~Fft() { YqSig_UnprepareFFT(h); }
};

int g_calls;
int YQAPI cancelAlways(HINSTANCE, HYQFFT, unsigned, unsigned) { ++g_calls; return 0; }
int YQAPI countCalls(HINSTANCE, HYQFFT, unsigned, unsigned) { ++g_calls; return 1; }
int YQAPI refuse(HYQFFT, float*, unsigned long, void*) { return 0; }
int YQAPI halve(HYQFFT, double* d, unsigned long n, void*)
{
    for (unsigned long i = 0; i < n; ++i)
        d[i] *= 0.5;
    return 1;
}

std::vector<double> noise(size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> v(n);
    for (auto& x : v)
        x = u(g);
    return v;
}

} // namespace

TEST(KernelFFT, RoundTripsRestoreTheInput)
{
    Fft f;
    for (unsigned long n = 16; n <= 4096; n *= 2) {
        auto x = noise(2 * n, (unsigned)n);
        std::vector<double> d(x.begin(), x.begin() + n);
        ASSERT_EQ(YqSig_FFT(f.h, d.data(), n, 1.0), 1);
        ASSERT_EQ(YqSig_InverseFFT(f.h, d.data(), n, 1.0), 1);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_NEAR(d[i], x[i], 1e-12);
        std::vector<float> r(x.begin(), x.begin() + n), two(x.begin(), x.end()), c(x.begin(), x.end());
        ASSERT_EQ(YqSig_FFT_Float(f.h, r.data(), n, 1.0f), 1);
        ASSERT_EQ(YqSig_InverseFFT_Float(f.h, r.data(), n, 1.0f), 1);
        ASSERT_EQ(YqSig_FFT_Interleaved_Float(f.h, two.data(), n, 1.0f, 2), 1);
        ASSERT_EQ(YqSig_InverseFFT_Interleaved_Float(f.h, two.data(), n, 1.0f, 2), 1);
        ASSERT_EQ(YqSig_FFT_Complex_Float(f.h, c.data(), n, 1.0f), 1);
        ASSERT_EQ(YqSig_InverseFFT_Complex_Float(f.h, c.data(), n, 1.0f), 1);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_NEAR(r[i], x[i], 1e-5);
        for (unsigned long i = 0; i < 2 * n; ++i) {
            ASSERT_NEAR(two[i], x[i], 1e-5);
            ASSERT_NEAR(c[i], x[i], 1e-5);
        }
    }
}

TEST(KernelFFT, KnownSpectra)
{
    Fft f;
    const unsigned long n = 64;
    std::vector<double> ones(n, 1.0);
    ASSERT_EQ(YqSig_FFT(f.h, ones.data(), n, 1.0), 1);
    EXPECT_NEAR(ones[0], 1.0, 1e-14);
    for (unsigned long i = 1; i < n; ++i)
        EXPECT_NEAR(ones[i], 0.0, 1e-14);
    for (unsigned long k = 1; k < n / 2; ++k) {
        std::vector<double> c(n);
        for (unsigned long j = 0; j < n; ++j)
            c[j] = std::cos(2 * 3.14159265358979323846 * k * j / n);
        ASSERT_EQ(YqSig_FFT(f.h, c.data(), n, 1.0), 1);
        for (unsigned long i = 0; i < n; ++i)
            EXPECT_NEAR(c[i], i == 2 * k ? 0.5 : 0.0, 1e-12) << k << " " << i;
    }
    std::vector<float> cx(2 * 32);
    for (int i = 0; i < 32; ++i)
        cx[2 * i] = 1.0f;
    ASSERT_EQ(YqSig_FFT_Complex_Float(f.h, cx.data(), 32, 1.0f), 1);
    EXPECT_NEAR(cx[0], 0.5f, 1e-7);
}

TEST(KernelFFT, RefusesSizesItCannotTransform)
{
    Fft f;
    std::vector<double> d(64, 1.0);
    std::vector<float> s(64, 1.0f);
    for (unsigned long n : {0ul, 1ul, 2ul, 3ul, 6ul, 12ul, 48ul}) {
        EXPECT_EQ(YqSig_FFT(f.h, d.data(), n, 1.0), 0) << n;
        EXPECT_EQ(YqSig_FFT_Float(f.h, s.data(), n, 1.0f), 0) << n;
        EXPECT_EQ(YqSig_FFT_Interleaved_Float(f.h, s.data(), n, 1.0f, 2), 0) << n;
    }
    EXPECT_EQ(YqSig_FFT_Complex_Float(f.h, s.data(), 3, 1.0f), 0);
    EXPECT_EQ(YqSig_FFT_Complex_Float(f.h, s.data(), 2, 1.0f), 1);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(YqSig_FFT(nullptr, d.data(), 16, 1.0), 0);
    EXPECT_EQ(YqSig_UnprepareFFT(nullptr), 0);
}

TEST(KernelFFT, ProgressCallbackIsRateLimitedAndCanCancel)
{
    std::vector<double> d(4096, 0.25);
    g_calls = 0;
    {
        Fft quick(countCalls);
        ASSERT_NE(quick.h, nullptr);
        EXPECT_EQ(quick.h->stepsExpected, 13u);
        EXPECT_EQ(YqSig_FFT(quick.h, d.data(), 4096, 1.0), 1);
        EXPECT_EQ(g_calls, 0);  // not within 128 ms of preparation
        Sleep(200);
        EXPECT_EQ(YqSig_FFT(quick.h, d.data(), 4096, 1.0), 1);
        EXPECT_EQ(g_calls, 1);  // then once, and not again within 128 ms
    }
    Fft cancel(cancelAlways);
    cancel.h->nextCall = 0;
    EXPECT_EQ(YqSig_FFT(cancel.h, d.data(), 4096, 1.0), 0);
    cancel.h->nextCall = 0;
    std::vector<float> s(4096, 0.5f);
    EXPECT_EQ(YqSig_FFTProcess_Float(cancel.h, s.data(), 4096, 1.0f, 1.0f, nullptr, nullptr), 0);
    Fft plain;
    EXPECT_EQ(YqSig_FFTProcess_Float(plain.h, s.data(), 4096, 1.0f, 1.0f, refuse, nullptr), 0);
    // A process call with a function that halves the spectrum halves the signal.
    auto x = noise(256, 7);
    std::vector<double> y = x;
    EXPECT_EQ(YqSig_FFTProcess(plain.h, y.data(), 256, 1.0, 1.0, halve, nullptr), 1);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_NEAR(y[i], 0.5 * x[i], 1e-12);
    HYQFFT again = YqSig_ReprepareFFT(plain.h, nullptr, 100, nullptr);
    EXPECT_EQ(again, plain.h);
    EXPECT_EQ(again->stepsExpected, 7u);
    EXPECT_EQ(again->stepsDone, 0u);
}

// Windows half of fft_test.py: inputs and spectra for numpy.fft.
TEST(DISABLED_DspFFTInterop, WriteSpectra)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_SKIP();
    Fft f;
    FILE* out = fopen((dir + "\\fft.bin").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (unsigned long n = 4; n <= 4096; n *= 2) {
        auto x = noise(2 * n, (unsigned)(n * 3));
        const double scale = 0.75;
        std::vector<double> d(x.begin(), x.begin() + n);
        ASSERT_EQ(YqSig_FFT(f.h, d.data(), n, scale), 1);
        std::vector<float> r(x.begin(), x.begin() + n), two(x.begin(), x.end()), c(x.begin(), x.end());
        ASSERT_EQ(YqSig_FFT_Float(f.h, r.data(), n, (float)scale), 1);
        ASSERT_EQ(YqSig_FFT_Interleaved_Float(f.h, two.data(), n, (float)scale, 2), 1);
        ASSERT_EQ(YqSig_FFT_Complex_Float(f.h, c.data(), n, (float)scale), 1);
        unsigned int hdr = (unsigned int)n;
        fwrite(&hdr, 4, 1, out);
        fwrite(x.data(), 8, 2 * n, out);
        fwrite(d.data(), 8, n, out);
        fwrite(r.data(), 4, n, out);
        fwrite(two.data(), 4, 2 * n, out);
        fwrite(c.data(), 4, 2 * n, out);
    }
    fclose(out);
}
