// Spectrum products: multiplying packed spectra is circular convolution
// (a kernel-internal block, built into the test program from its source).
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "../../kernel/audio/spectrum.cpp"
#include "talunk.h"

TEST(KernelSpectrum, ProductOfSpectraIsCircularConvolution)
{
    const unsigned long n = 64;
    std::vector<double> a(n), b(n), want(n, 0.0);
    for (unsigned long i = 0; i < n; ++i) {
        a[i] = std::sin(i * 0.7) + (i == 3);
        b[i] = (i < 5) ? 1.0 / (i + 1) : 0.0;
    }
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = 0; j < n; ++j)
            want[(i + j) % n] += a[i] * b[j];
    HYQFFT f = YqSig_PrepareFFT(nullptr, n, nullptr);
    ASSERT_NE(f, nullptr);
    // Forward with scale n on one side and 1 on the other: the product of
    // (s/n)-scaled spectra, inverted with scale 1, is the convolution.
    std::vector<double> A = a, B = b;
    ASSERT_EQ(YqSig_FFT(f, A.data(), n, (double)n), 1);
    ASSERT_EQ(YqSig_FFT(f, B.data(), n, 1.0), 1);
    SpectrumProduct(A.data(), B.data(), n);
    ASSERT_EQ(YqSig_InverseFFT(f, A.data(), n, 1.0), 1);
    for (unsigned long i = 0; i < n; ++i)
        EXPECT_NEAR(A[i], want[i], 1e-12) << i;
    std::vector<float> F(a.begin(), a.end());
    ASSERT_EQ(YqSig_FFT_Float(f, F.data(), n, (float)n), 1);
    SpectrumProduct(F.data(), B.data(), n);
    ASSERT_EQ(YqSig_InverseFFT_Float(f, F.data(), n, 1.0f), 1);
    for (unsigned long i = 0; i < n; ++i)
        EXPECT_NEAR(F[i], want[i], 1e-4) << i;
    YqSig_UnprepareFFT(f);
    double one[1] = {3.0}, two[1] = {2.0};
    SpectrumProduct(one, two, 1);
    EXPECT_EQ(one[0], 6.0);
}
