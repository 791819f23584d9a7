// Filter design and filtering: the shapes, the refusals and the running state.
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_paths.h"

namespace {

// Kinds as the checks below show them: 0 low pass, 1 high pass, 3 band pass, 4 peak or notch, 5
// low shelf, 6 high shelf. Frequency is a fraction of the sampling rate, so 0.5 is the highest.
tDESIGNIIR request(int kind, int response, int order, double f, double bw = 1.0, double gain = 0.0)
{
    tDESIGNIIR r;
    r.filterKind = kind;
    r.response = response;
    r.order = order;
    r.frequency = f;
    r.bandwidth = bw;
    r.gain = gain;
    return r;
}

// |H| of a designed record at frequency f (fraction of the rate).
double magnitude(const tYQIIR_COEFFS& c, double f)
{
    // One sample of delay at frequency f: 1 at f = 0 and -1 at f = 0.5.
    std::complex<double> zi = std::polar(1.0, -2.0 * 3.14159265358979323846 * f);
    std::complex<double> num = c.direct, den = 1.0, zk = 1.0;
    // The undelayed term is in direct, so entry k belongs to a delay of k + 1 samples. Feedback is
    // subtracted because the record stores it with the sign it has when added to the output. With
    // direct and feedforward 0.25 and feedback 0.5, the quotient at f = 0 is 0.5 / 0.5 = 1.
    for (int k = 0; k < c.poles; ++k) {
        zk *= zi;
        num += c.feedforward[k] * zk;
        den -= c.feedback[k] * zk;
    }
    return std::abs(c.dry + c.gain * num / den);
}

} // namespace

TEST(KernelIIR, RefusesOrdersOutsideRangeAndMoreThanEightPoles)
{
    // Band kinds 2 and 3 use two poles per order, so order 4 just fits in eight and order 5 does
    // not. Kind 4 takes two poles whatever the order, so even 99 is accepted.
    struct { int kind, order; int result; } cases[] = {
        {0, 0, -1}, {0, 11, -1}, {0, 8, 0}, {0, 9, -1}, {1, 10, -1},
        {3, 4, 0}, {3, 5, -1}, {2, 5, -1}, {2, 4, 0}, {4, 99, 0},
    };
    for (auto& k : cases) {
        tYQIIR_COEFFS c;
        // The pattern reveals whether a refused design wrote to the record; its first and last
        // bytes are looked at.
        memset(&c, 0x5A, sizeof c);
        tDESIGNIIR r = request(k.kind, 0, k.order, 0.1);
        EXPECT_EQ(YqMakeIIR(&r, &c), k.result) << k.kind << "/" << k.order;
        if (k.result < 0) {
            unsigned char* p = (unsigned char*)&c;
            EXPECT_EQ(p[0], 0x5A);
            EXPECT_EQ(p[sizeof c - 1], 0x5A);
        }
    }
}

TEST(KernelIIR, ChebyshevLowPassHasUnityAtDcAndKeepsHistory)
{
    tYQIIR_COEFFS c{};
    // Set before the design, so that a redesign of a running filter can be shown to leave its
    // state alone.
    for (int k = 0; k < 8; ++k)
        c.history[k] = k + 1;
    tDESIGNIIR r = request(0, 1, 4, 0.2);
    ASSERT_EQ(YqMakeIIR(&r, &c), 0);
    EXPECT_EQ(c.poles, 4);
    EXPECT_EQ(c.dry, 0.0);
    EXPECT_NEAR(magnitude(c, 0.0), 1.0, 1e-12);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(c.history[k], k + 1);
    // 1 dB ripple: the pass band stays within [1, 10^(1/20)] for even orders.
    for (double f = 0.0; f < 0.2; f += 0.01) {
        EXPECT_GE(magnitude(c, f), 1.0 - 1e-9);
        // An even-order Chebyshev response has a ripple minimum at frequency 0. With that minimum
        // scaled to 1, the ripple rises above it, up to 10^(1/20), about 1.122.
        EXPECT_LE(magnitude(c, f), std::pow(10.0, 0.05) + 1e-9);
    }
    EXPECT_LT(magnitude(c, 0.4), 0.01);
}

TEST(KernelIIR, ReferenceGainsOfTheShapes)
{
    tYQIIR_COEFFS c{};
    tDESIGNIIR hp = request(1, 0, 3, 0.1);
    ASSERT_EQ(YqMakeIIR(&hp, &c), 0);
    EXPECT_NEAR(magnitude(c, 0.5), 1.0, 1e-12);
    EXPECT_NEAR(magnitude(c, 0.0), 0.0, 1e-9);

    tDESIGNIIR bp = request(3, 0, 2, 0.1, 1.0);
    ASSERT_EQ(YqMakeIIR(&bp, &c), 0);
    EXPECT_EQ(c.poles, 4);
    // The design overwrites the request: 1 octave goes in and the square root of the edge ratio,
    // 2^0.5 = 1.414, comes out. Fill in bandwidth again before reusing a request.
    EXPECT_DOUBLE_EQ(bp.bandwidth, std::sqrt(2.0));
    double f1 = 0.1 / std::sqrt(2.0), f2 = 0.1 * std::sqrt(2.0);
    // Unity is set at the arithmetic mean of the edges, here (0.0707 + 0.1414) / 2 = 0.106, not at
    // the requested 0.1.
    EXPECT_NEAR(magnitude(c, (f1 + f2) / 2), 1.0, 1e-12);
    // A second design from the same request uses the band-edge ratio as octaves.
    ASSERT_EQ(YqMakeIIR(&bp, &c), 0);
    // The 1.414 left by the first call is now read as octaves: 2^(1.414 / 2) is about 1.633.
    EXPECT_DOUBLE_EQ(bp.bandwidth, std::sqrt(std::pow(2.0, std::sqrt(2.0))));

    tDESIGNIIR notch = request(4, 0, 7, 0.1, 0.5, -100.0);
    ASSERT_EQ(YqMakeIIR(&notch, &c), 0);
    EXPECT_EQ(c.poles, 2);
    // The zero lies at the geometric mean of the pre-warped band edges.
    const double pi = 3.14159265358979323846;
    // Half an octave around 0.1 puts the edges at 0.0841 and 0.1189. Each is warped by 2 tan(pi
    // f), and the check below undoes this with atan(W / 2) / pi.
    double w1 = 2 * std::tan(pi * 0.1 / std::pow(2.0, 0.25)), w2 = 2 * std::tan(pi * 0.1 * std::pow(2.0, 0.25));
    EXPECT_LT(magnitude(c, std::atan(std::sqrt(w1 * w2) / 2) / pi), 1e-6);
    EXPECT_NEAR(magnitude(c, 0.0) * magnitude(c, 0.5), 1.0, 1e-9);

    tDESIGNIIR peak = request(4, 0, 7, 0.1, 0.5, 0.0);
    ASSERT_EQ(YqMakeIIR(&peak, &c), 0);
    EXPECT_EQ(c.poles, 2);
    double e1 = 0.1 / std::pow(2.0, 0.25), e2 = 0.1 * std::pow(2.0, 0.25);
    EXPECT_NEAR(magnitude(c, (e1 + e2) / 2), 1.0, 1e-12);
}

TEST(KernelIIR, ShelvesAddScaledBandToDryInput)
{
    for (int kind : {5, 6}) {
        tYQIIR_COEFFS c{};
        tDESIGNIIR r = request(kind, 0, 2, 0.1, 1.0, 0.0);
        ASSERT_EQ(YqMakeIIR(&r, &c), 0);
        EXPECT_EQ(c.dry, 1.0);
        // 0 dB means that the filtered band adds nothing, so the output must equal the input bit
        // for bit.
        EXPECT_EQ(c.gain, 0.0);
        float in[64], out[64];
        for (int i = 0; i < 64; ++i)
            in[i] = (float)std::sin(i * 0.7) + (i == 3);
        YqIIR(out, in, 64, 1, &c);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out[i], in[i]);

        tDESIGNIIR boost = request(kind, 0, 2, 0.1, 1.0, 6.0);
        ASSERT_EQ(YqMakeIIR(&boost, &c), 0);
        double inBand = magnitude(c, kind == 5 ? 0.0 : 0.5);
        // 6 dB is a factor of about 1.995: 1 from the dry input and 0.995 from the band.
        EXPECT_NEAR(20 * std::log10(inBand), 6.0, 1e-9);
        EXPECT_NEAR(magnitude(c, kind == 5 ? 0.5 : 0.0), 1.0, 1e-9);

        tDESIGNIIR cut = request(kind, 0, 2, 0.1, 1.0, -100.0);
        ASSERT_EQ(YqMakeIIR(&cut, &c), 0);
        // A true -100 dB would leave 0.00001, far above this limit; the gain -100 cancels the dry
        // input completely.
        EXPECT_LT(magnitude(c, kind == 5 ? 0.0 : 0.5), 1e-9);
    }
}

TEST(KernelIIR, OddButterworthHasRealPoleEvenHasNone)
{
    // A one-pole low pass (order 1) is the bilinear image of s = -W.
    tYQIIR_COEFFS c{};
    tDESIGNIIR r = request(0, 0, 1, 0.1);
    ASSERT_EQ(YqMakeIIR(&r, &c), 0);
    ASSERT_EQ(c.poles, 1);
    double W = 2 * std::tan(3.14159265358979323846 * 0.1);
    // W is about 0.650, so the pole lies at 1.350 / 2.650, about 0.510.
    EXPECT_NEAR(c.feedback[0], (2 - W) / (2 + W), 1e-14);
    // Order 2: the denominator's discriminant is negative (complex pair).
    r = request(0, 0, 2, 0.1);
    ASSERT_EQ(YqMakeIIR(&r, &c), 0);
    ASSERT_EQ(c.poles, 2);
    // With this feedback sign the poles solve z^2 - a z - b = 0, whose discriminant is a^2 + 4b.
    EXPECT_LT(c.feedback[0] * c.feedback[0] + 4 * c.feedback[1], 0.0);
}

TEST(KernelIIR, FilteringInPlaceMatchesOutOfPlaceAndDoubleVariant)
{
    tYQIIR_COEFFS a[2]{}, b[2]{}, d[2]{};
    tDESIGNIIR r = request(0, 2, 6, 0.05);
    ASSERT_EQ(YqMakeIIR(&r, &a[0]), 0);
    a[1] = a[0];
    // Copied before any filtering, so that all three runs start from the same history. Each
    // channel has a record of its own.
    b[0] = b[1] = d[0] = d[1] = a[0];
    std::vector<float> in(200), out(200), inplace;
    std::vector<double> dbl(200);
    // Interleaved frames: channel 0 gets a single impulse and channel 1 a cosine, so mixed-up
    // channels would show. The doubles receive the values already rounded to float, giving all
    // runs the same input.
    for (int i = 0; i < 200; ++i)
        dbl[i] = in[i] = (float)((i % 2) ? std::cos(i * 0.3) : (i == 0 ? 1.0 : 0.0));
    inplace = in;
    YqIIR(out.data(), in.data(), 100, 2, a);
    YqIIR(inplace.data(), inplace.data(), 100, 2, b);
    YqIIR(dbl.data(), dbl.data(), 100, 2, d);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(out[i], inplace[i]);
        EXPECT_EQ(out[i], (float)dbl[i]);
    }
    // Zero frames: nothing changes, not even the histories.
    tYQIIR_COEFFS before = a[0];
    float sentinel = 42.0f;
    YqIIR(&sentinel, in.data(), 0, 1, a);
    EXPECT_EQ(sentinel, 42.0f);
    EXPECT_EQ(memcmp(&before, &a[0], sizeof before), 0);
}

// Windows half of iir_test.py: designs written as text for scipy.
TEST(DISABLED_DspIIRInterop, WriteDesigns)
{
    std::string dir = interopOutDir();
    // Fails instead of passing silently when started without an output folder.
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    FILE* f = fopen((dir + "\\iir.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    struct { int kind, response, order; double freq, bw; } cases[] = {
        {0, 0, 1, 0.1, 0}, {0, 0, 4, 0.2, 0}, {0, 0, 7, 0.05, 0}, {0, 0, 8, 0.3, 0},
        {0, 1, 2, 0.1, 0}, {0, 1, 4, 0.25, 0}, {0, 1, 5, 0.15, 0}, {0, 1, 6, 0.2, 0},
        {0, 2, 1, 0.1, 0}, {0, 2, 3, 0.1, 0}, {0, 2, 4, 0.2, 0}, {0, 2, 8, 0.05, 0},
        {1, 0, 3, 0.1, 0}, {1, 1, 4, 0.2, 0}, {1, 2, 5, 0.1, 0},
        {3, 0, 2, 0.1, 1.0}, {3, 1, 3, 0.05, 2.0}, {2, 0, 2, 0.1, 1.0}, {2, 1, 4, 0.2, 0.5},
    };
    for (auto& k : cases) {
        tDESIGNIIR r = request(k.kind, k.response, k.order, k.freq, k.bw);
        tYQIIR_COEFFS c{};
        ASSERT_EQ(YqMakeIIR(&r, &c), 0);
        // 17 significant digits let a double be read back exactly. The bandwidth comes from the
        // table, since the design has changed the one in the request. The pole count comes before
        // the lists and tells their length.
        fprintf(f, "%d %d %d %.17g %.17g %d %.17g %.17g", k.kind, k.response, k.order, k.freq, k.bw,
                c.poles, c.gain, c.direct);
        for (int i = 0; i < c.poles; ++i)
            fprintf(f, " %.17g", c.feedback[i]);
        for (int i = 0; i < c.poles; ++i)
            fprintf(f, " %.17g", c.feedforward[i]);
        fprintf(f, "\n");
    }
    fclose(f);
}
