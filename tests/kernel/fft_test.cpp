// FFT: round trips, known spectra, size checks and the progress callback;
// every kind of transform, both directions, sizes 4 to 2^16, against the
// defining sums evaluated here in long double at a sample of bins (forward)
// or of positions (inverse).
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_paths.h"

namespace {

// Owns one prepared transform handle for the length of a scope, so a test that stops at a failed
// ASSERT still releases it. Tests read and set fields through h directly, and the handle is
// released once, by the object that prepared it. The progress callback is optional.
struct Fft {
    HYQFFT h;
    explicit Fft(YQFFTPROGRESS cb = nullptr) : h(YqSig_PrepareFFT(nullptr, 4096, cb)) {}
    ~Fft() { YqSig_UnprepareFFT(h); }
};

// Counts the calls of both progress callbacks below. A test that checks it must set it to 0 first,
// because the value carries over between tests.
int g_calls;
// A progress callback that returns 0 stops the transform, which then returns 0 itself; countCalls
// returns 1 and lets it run on.
int YQAPI cancelAlways(HINSTANCE, HYQFFT, unsigned, unsigned) { ++g_calls; return 0; }
int YQAPI countCalls(HINSTANCE, HYQFFT, unsigned, unsigned) { ++g_calls; return 1; }
int YQAPI refuse(HYQFFT, float*, unsigned long, void*) { return 0; }
// Scales all n packed values alike. The transform is linear, so the signal that comes back must be
// half the input.
int YQAPI halve(HYQFFT, double* d, unsigned long n, void*)
{
    for (unsigned long i = 0; i < n; ++i)
        d[i] *= 0.5;
    return 1;
}

// The seed fixes the sequence, so a failure at some size comes back on the next run with the same
// values.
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
        // 2n values serve every layout: the first n are the real signal, and all 2n are either two
        // interleaved channels or n complex values.
        auto x = noise(2 * n, (unsigned)n);
        std::vector<double> d(x.begin(), x.begin() + n);
        ASSERT_EQ(YqSig_FFT(f.h, d.data(), n, 1.0), 1);
        // Scale 1 in both directions gives back the input because the forward transform already
        // divides by the length, while the inverse only sums.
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
    // The sum of 64 ones is 64, and the forward division by n makes it 1. Slot 1 holds the real
    // bin n/2, so it must be 0 like the rest.
    EXPECT_NEAR(ones[0], 1.0, 1e-14);
    for (unsigned long i = 1; i < n; ++i)
        EXPECT_NEAR(ones[i], 0.0, 1e-14);
    // Stops below n/2 because that bin has no pair of slots of its own: it is packed into slot 1.
    for (unsigned long k = 1; k < n / 2; ++k) {
        std::vector<double> c(n);
        for (unsigned long j = 0; j < n; ++j)
            c[j] = std::cos(2 * 3.14159265358979323846 * k * j / n);
        ASSERT_EQ(YqSig_FFT(f.h, c.data(), n, 1.0), 1);
        // A cosine of amplitude 1 splits evenly between bin k and its mirror image, and only bin k
        // is stored, in slots 2k (real) and 2k + 1 (imaginary). For k = 3, slot 6 is 0.5 and all
        // other slots are 0.
        for (unsigned long i = 0; i < n; ++i)
            EXPECT_NEAR(c[i], i == 2 * k ? 0.5 : 0.0, 1e-12) << k << " " << i;
    }
    std::vector<float> cx(2 * 32);
    for (int i = 0; i < 32; ++i)
        cx[2 * i] = 1.0f;
    ASSERT_EQ(YqSig_FFT_Complex_Float(f.h, cx.data(), 32, 1.0f), 1);
    // The complex forward transform divides by 2n, not n: 32 ones sum to 32, and 32 / 64 = 0.5.
    // The complex inverse makes up for it with a factor of 2.
    EXPECT_NEAR(cx[0], 0.5f, 1e-7);
}

TEST(KernelFFT, RefusesSizesItCannotTransform)
{
    Fft f;
    std::vector<double> d(64, 1.0);
    std::vector<float> s(64, 1.0f);
    // The real transforms take powers of two from 4 up, so 2 is refused here although the complex
    // one accepts it below. The refusal must come before the data is touched: 48 interleaved
    // frames would be 96 floats, and s holds 64.
    for (unsigned long n : {0ul, 1ul, 2ul, 3ul, 6ul, 12ul, 48ul}) {
        EXPECT_EQ(YqSig_FFT(f.h, d.data(), n, 1.0), 0) << n;
        EXPECT_EQ(YqSig_FFT_Float(f.h, s.data(), n, 1.0f), 0) << n;
        EXPECT_EQ(YqSig_FFT_Interleaved_Float(f.h, s.data(), n, 1.0f, 2), 0) << n;
    }
    EXPECT_EQ(YqSig_FFT_Complex_Float(f.h, s.data(), 3, 1.0f), 0);
    EXPECT_EQ(YqSig_FFT_Complex_Float(f.h, s.data(), 2, 1.0f), 1);
    // Still 1.0 after seven refused calls: a refusal leaves the caller's data as it was.
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(YqSig_FFT(nullptr, d.data(), 16, 1.0), 0);
    EXPECT_EQ(YqSig_UnprepareFFT(nullptr), 0);
}

TEST(KernelFFT, ProgressCallbackIsRateLimitedAndCanCancel)
{
    std::vector<double> d(4096, 0.25);
    g_calls = 0;
    {
        // Prepared right before the first transform, because the wait for the first progress call
        // counts from preparation. A slow step between the two would make the count of 0 below
        // fail.
        Fft quick(countCalls);
        ASSERT_NE(quick.h, nullptr);
        // Equals the number of binary digits of the prepared size: 4096 takes 13, and the 100 used
        // further down takes 7.
        EXPECT_EQ(quick.h->stepsExpected, 13u);
        EXPECT_EQ(YqSig_FFT(quick.h, d.data(), 4096, 1.0), 1);
        EXPECT_EQ(g_calls, 0);  // not within 128 ms of preparation
        // Longer than the 128 ms limit, so one progress call is due as soon as the next transform
        // starts its steps.
        Sleep(200);
        EXPECT_EQ(YqSig_FFT(quick.h, d.data(), 4096, 1.0), 1);
        EXPECT_EQ(g_calls, 1);  // then once, and not again within 128 ms
    }
    Fft cancel(cancelAlways);
    // A due time of 0 lies in the past, so the callback comes at the first chance without a Sleep.
    // It is set again before the next transform, since the rate limit could otherwise hold the
    // call back and nothing would cancel.
    cancel.h->nextCall = 0;
    EXPECT_EQ(YqSig_FFT(cancel.h, d.data(), 4096, 1.0), 0);
    cancel.h->nextCall = 0;
    std::vector<float> s(4096, 0.5f);
    EXPECT_EQ(YqSig_FFTProcess_Float(cancel.h, s.data(), 4096, 1.0f, 1.0f, nullptr, nullptr), 0);
    Fft plain;
    // This handle has no progress callback, so the 0 can only come from the function that is
    // handed the spectrum.
    EXPECT_EQ(YqSig_FFTProcess_Float(plain.h, s.data(), 4096, 1.0f, 1.0f, refuse, nullptr), 0);
    // A process call with a function that halves the spectrum halves the signal.
    auto x = noise(256, 7);
    std::vector<double> y = x;
    EXPECT_EQ(YqSig_FFTProcess(plain.h, y.data(), 256, 1.0, 1.0, halve, nullptr), 1);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_NEAR(y[i], 0.5 * x[i], 1e-12);
    // Preparing again keeps the same handle, so the destructor of plain still releases the right
    // one. The step count follows the new size, which need not be a power of two, and the progress
    // starts over at 0.
    HYQFFT again = YqSig_ReprepareFFT(plain.h, nullptr, 100, nullptr);
    EXPECT_EQ(again, plain.h);
    EXPECT_EQ(again->stepsExpected, 7u);
    EXPECT_EQ(again->stepsDone, 0u);
}

// Windows half of fft_test.py: inputs and spectra for numpy.fft.
TEST(DISABLED_DspFFTInterop, WriteSpectra)
{
    std::string dir = interopOutDir();
    // Fails instead of passing silently when someone enables the disabled tests without an output
    // folder.
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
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
        // Each record is this 4-byte n, 2n input doubles, n doubles of real spectrum, n floats of
        // the same, then 2n floats each for the interleaved and the complex spectrum: 4 + 44n
        // bytes, so 180 for n = 4. The reader needs this exact order, and has to know the scale
        // 0.75, which is not written.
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

namespace {

typedef std::complex<long double> C;
const long double kTwoPi = 6.283185307179586476925286766559L;

// Rounds to float first, so that the transforms and the reference sums start from identical values
// and input rounding does not count as an error.
std::vector<float> floatNoise(size_t n, unsigned seed)
{
    const std::vector<double> d = noise(n, seed);
    return std::vector<float>(d.begin(), d.end());
}

// Bins or positions to check: the ends, the middle and a spread between.
std::vector<size_t> sampled(size_t count)
{
    // Needs a count of at least 2 for count / 2 - 1. Small counts give repeats, which only check a
    // position twice: a count of 4 yields 0, 1, 2, 3, 1, 1 and then 3. The loop adds at most 11
    // positions, which keeps the slow sums affordable at 65536.
    std::vector<size_t> at = {0, 1, count / 2, count - 1, count / 4, count / 2 - 1};
    for (size_t k = 3; k < count; k += count / 11 + 1)
        at.push_back(k);
    return at;
}

// X(k) = scale * sum x(j) e^(+2 pi i jk / n) of the real or complex values.
C forwardSum(const std::vector<C>& x, size_t k, long double scale)
{
    C acc = 0;
    const size_t n = x.size();
    for (size_t j = 0; j < n; ++j) {
        // Taking j * k modulo n keeps the angle within one turn, where the sine and cosine lose no
        // precision. At n = 65536 the product is at most 65535 * 65535 = 4294836225, which still
        // fits 32 bits.
        const long double a = kTwoPi * (long double)((j * k) % n) / (long double)n;
        acc += x[j] * C(cosl(a), sinl(a));
    }
    return acc * scale;
}

// The packed real spectrum's bin k (0 and n/2 real).
C packedBin(const float* p, size_t k, size_t n, size_t stride = 1, size_t imOffset = 1)
{
    // stride is the number of channels and imOffset the distance from a real part to its imaginary
    // part. For the right channel p starts at slot 1, so bin 3 with stride 2 reads slots 13 and 15
    // of the whole buffer.
    if (k == 0)
        return C(p[0], 0);
    if (k == n / 2)
        return C(p[imOffset], 0);
    return C(p[2 * k * stride], p[2 * k * stride + imOffset]);
}

void expectNear(C got, C want, double tol, const char* what, size_t n, size_t k)
{
    EXPECT_NEAR((double)got.real(), (double)want.real(), tol) << what << " n " << n << " at " << k;
    EXPECT_NEAR((double)got.imag(), (double)want.imag(), tol) << what << " n " << n << " at " << k;
}

} // namespace

TEST(FftAccuracy, ForwardTransformsMatchTheirSums)
{
    // Prepared for 64 but used up to 65536: the prepared size sets the expected steps and does not
    // limit the transform.
    HYQFFT h = YqSig_PrepareFFT(nullptr, 64, nullptr);
    ASSERT_NE(h, nullptr);
    for (size_t n = 4; n <= 65536; n *= 2) {
        const std::vector<float> x = floatNoise(2 * n, (unsigned)n);
        // Dividing by n makes the bins of noise shrink like 1 / sqrt(n), while rounding grows with
        // the log2(n) passes. The limit is 2.1e-6 at n = 4 and 2.25e-7 at n = 65536.
        const double tol = 2e-6 / std::sqrt((double)n) * std::log2((double)n) + 1e-7;
        const float scale = 0.75f;

        std::vector<float> r(x.begin(), x.begin() + n);
        ASSERT_EQ(YqSig_FFT_Float(h, r.data(), (unsigned long)n, scale), 1);
        std::vector<C> xr(x.begin(), x.begin() + n);
        std::vector<double> d(x.begin(), x.begin() + n);
        ASSERT_EQ(YqSig_FFT(h, d.data(), (unsigned long)n, 0.75), 1);
        std::vector<float> two(x.begin(), x.end());
        ASSERT_EQ(YqSig_FFT_Interleaved_Float(h, two.data(), (unsigned long)n, scale, 2), 1);
        std::vector<C> left(n), right(n);
        for (size_t j = 0; j < n; ++j) {
            left[j] = x[2 * j];
            right[j] = x[2 * j + 1];
        }
        for (size_t k : sampled(n / 2 + 1)) {
            if (k > n / 2)
                continue;
            const C want = forwardSum(xr, k, 0.75L / n);
            expectNear(packedBin(r.data(), k, n), want, tol, "real float", n, k);
            // The same packing as packedBin, written out because that function reads floats.
            const C dbin = k == 0 ? C(d[0], 0) : k == n / 2 ? C(d[1], 0) : C(d[2 * k], d[2 * k + 1]);
            expectNear(dbin, want, 1e-12, "real double", n, k);
            // Record k of the two channels: Re L, Re R, Im L, Im R.
            expectNear(packedBin(two.data(), k, n, 2, 2), forwardSum(left, k, 0.75L / n), tol, "left", n, k);
            expectNear(packedBin(two.data() + 1, k, n, 2, 2), forwardSum(right, k, 0.75L / n), tol, "right", n,
                       k);
        }

        std::vector<float> c(x.begin(), x.end());
        ASSERT_EQ(YqSig_FFT_Complex_Float(h, c.data(), (unsigned long)n, scale), 1);
        std::vector<C> xc(n);
        for (size_t j = 0; j < n; ++j)
            xc[j] = C(x[2 * j], x[2 * j + 1]);
        for (size_t k : sampled(n))
            expectNear(C(c[2 * k], c[2 * k + 1]), forwardSum(xc, k, 0.75L / (2 * n)), tol, "complex", n, k);
        // Stops at the first size that fails, before the larger sums run and repeat the message. A
        // break still reaches the release below the loop.
        if (HasFailure())
            break;
    }
    YqSig_UnprepareFFT(h);
}

// Inverse transforms of random spectra: real x(j) = s (X(0) + (-1)^j X(n/2)
// + 2 sum Re(X(k) e^(-2 pi i jk/n))), complex x(m) = 2s sum X(k) e^(-2 pi i mk/N).
TEST(FftAccuracy, InverseTransformsMatchTheirSums)
{
    HYQFFT h = YqSig_PrepareFFT(nullptr, 64, nullptr);
    ASSERT_NE(h, nullptr);
    for (size_t n = 4; n <= 65536; n *= 4) {
        const std::vector<float> X = floatNoise(2 * n, (unsigned)n + 5);
        // The inverse does not divide by n, so its results and their errors grow with sqrt(n):
        // 1.6e-5 is allowed at n = 4 and about 0.016 at 65536.
        const double tol = 4e-6 * std::sqrt((double)n) * std::log2((double)n);
        const float scale = 0.5f;

        std::vector<float> r(X.begin(), X.begin() + n);
        ASSERT_EQ(YqSig_InverseFFT_Float(h, r.data(), (unsigned long)n, scale), 1);
        for (size_t j : sampled(n)) {
            // X[1] is the real bin n/2, whose factor e^(-pi i j) is +1 at even positions and -1 at
            // odd ones.
            long double acc = (long double)X[0] + ((j & 1) ? -1.0L : 1.0L) * X[1];
            for (size_t k = 1; k < n / 2; ++k) {
                const long double a = -kTwoPi * (long double)((j * k) % n) / (long double)n;
                // The real part of the product, doubled to stand for the mirrored bin n - k, which
                // the packed form leaves out.
                acc += 2 * (X[2 * k] * cosl(a) - X[2 * k + 1] * sinl(a));
            }
            EXPECT_NEAR(r[j], (double)(acc * scale), tol) << "real inverse n " << n << " at " << j;
        }

        std::vector<float> c(X.begin(), X.end());
        ASSERT_EQ(YqSig_InverseFFT_Complex_Float(h, c.data(), (unsigned long)n, scale), 1);
        for (size_t m : sampled(n)) {
            C acc = 0;
            for (size_t k = 0; k < n; ++k) {
                const long double a = -kTwoPi * (long double)((m * k) % n) / (long double)n;
                acc += C(X[2 * k], X[2 * k + 1]) * C(cosl(a), sinl(a));
            }
            expectNear(C(c[2 * m], c[2 * m + 1]), acc * (2.0L * scale), tol, "complex inverse", n, m);
        }
        if (HasFailure())
            break;
    }
    YqSig_UnprepareFFT(h);
}
