// sinckernels_test.cpp - the SSE2 and AVX2 dot products of the windowed-sinc
// converter against the plain loop: the same bits for every run of output
// frames, on weights and frames of every sign and magnitude, rows shared
// between frames, windows at every offset of a line.
#include <gtest/gtest.h>
#include <stdint.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "../../kernel/audio/sinckernels.h"

#ifdef __SSE2__

namespace {

using namespace talunk::audio::sinc;

template <typename T>
struct Rows {
    std::vector<T> store;
    T* p;
    Rows(int n) : store((size_t)n * kSincRow + 8)
    {
        uintptr_t a = ((uintptr_t)store.data() + 31) & ~(uintptr_t)31;
        p = (T*)a;
    }
};

// Values with mixed exponents, signs, zeros and subnormals, so that the
// order of the additions shows in the last bits.
template <typename T>
T value(std::mt19937& rng)
{
    const unsigned k = rng() % 16;
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    if (k == 0)
        return (T)0.0;
    if (k == 1)
        return (T)-0.0;
    if (k == 2)
        return (T)(u(rng) * 1e-40);
    if (k == 3)
        return (T)(u(rng) * 1e6);
    return (T)(u(rng) * std::ldexp(1.0, (int)(rng() % 8) - 4));
}

template <typename T, class Run>
void expectSameBits(Run fast, const char* name)
{
    std::mt19937 rng(1234);
    const int rowCount = 37, lineLength = 400;
    Rows<T> rows(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        for (int i = 0; i < kSincTaps; ++i)
            rows.p[r * kSincRow + i] = value<T>(rng);
        for (int i = kSincTaps; i < kSincRow; ++i)
            rows.p[r * kSincRow + i] = 0;
    }
    std::vector<T> line(lineLength);
    for (auto& v : line)
        v = value<T>(rng);
    for (int n : {0, 1, 2, 3, 7, 8, 64, 128})
        for (int stride : {1, 2, 5}) {
            std::vector<SincTap<T>> taps(n);
            for (int k = 0; k < n; ++k) {
                taps[k].row = rows.p + (rng() % rowCount) * kSincRow;
                taps[k].start = (int32_t)(rng() % (lineLength - kSincTaps + 1));
            }
            std::vector<T> a((size_t)n * stride + 1, (T)7), b = a;
            runPlain<T>(taps.data(), n, line.data(), a.data(), stride);
            fast(taps.data(), n, line.data(), b.data(), stride);
            ASSERT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0) << name << " n " << n << " stride " << stride;
        }
    // The window ending at the last element of the line: no read beyond it.
    std::vector<T> tail(kSincTaps);
    for (auto& v : tail)
        v = value<T>(rng);
    SincTap<T> one{rows.p, 0};
    T a = 0, b = 0;
    runPlain<T>(&one, 1, tail.data(), &a, 1);
    fast(&one, 1, tail.data(), &b, 1);
    EXPECT_EQ(memcmp(&a, &b, sizeof(T)), 0) << name;
}

TEST(SincKernels, Sse2FloatMatchesThePlainLoop) { expectSameBits<float>(runSse2<float>, "sse2 float"); }

TEST(SincKernels, Sse2DoubleMatchesThePlainLoop) { expectSameBits<double>(runSse2<double>, "sse2 double"); }

TEST(SincKernels, Avx2FloatMatchesThePlainLoop)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    expectSameBits<float>(runAvx2, "avx2 float");
}

} // namespace

#endif
