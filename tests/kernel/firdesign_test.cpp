// The FIR designer (a kernel-internal block, built into the test program
// from its source): request checks, band filters and graphic responses.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "../../kernel/audio/firdesign.cpp"
#include "test_paths.h"

namespace {

// The edges reach the designer as given, so a test can pass a wrong order on purpose. Every other
// field holds a value that validation accepts together with edges such as 1000 and 2000. A test
// that then changes one field can tie the returned code to that field. Callers that use only two
// edges leave e2 and e3 at 0.
FirDesignRequest bandRequest(int type, double e0, double e1, double e2 = 0, double e3 = 0)
{
    FirDesignRequest q{};
    q.channelSets = 1;
    q.method = 1;
    q.passGain = 0.0;
    q.edges[0] = e0;
    q.edges[1] = e1;
    q.edges[2] = e2;
    q.edges[3] = e3;
    q.bandType = type;
    q.stopLevel = -50.0;
    q.ripple = 0.4;
    q.lengthSel = 1;
    return q;
}

// Only the left bands are filled in; the right ones stay zeroed by the initialiser. The gains of
// -6 at 31.5 and +6 at 1000 matter, because a request whose gains are all 0 is refused with code
// 30.
FirDesignRequest graphicRequest()
{
    FirDesignRequest q{};
    q.channelSets = 1;
    q.method = 0;
    const double centres[10] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (int k = 0; k < 10; ++k) {
        q.bandsLeft[k].frequency = centres[k];
        q.bandsLeft[k].gain = 0.0;
        q.bandsLeft[k].enabled = 1;
    }
    q.bandsLeft[0].gain = -6.0;
    q.bandsLeft[5].gain = 6.0;
    q.shape = 1;
    q.lengthSel = 0;
    return q;
}

// Returns the magnitude of the sum of h[i] * exp(-j * 2 * pi * f * i), worked out directly. f is a
// fraction of the sampling rate, not Hz: 4000 Hz at 44100 is about 0.0907, and 0.5 is the highest
// useful value. At f = 0 the result is the absolute sum of the coefficients.
double response(const std::vector<double>& h, double f)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        re += h[i] * std::cos(2 * kPi * f * i);
        im -= h[i] * std::sin(2 * kPi * f * i);
    }
    return std::sqrt(re * re + im * im);
}

} // namespace

TEST(KernelFirDesign, RequestChecks)
{
    // Code 0 means accepted. The second row is the valid first request with a design asked for but
    // no place for the result, which gives 20. Edges too close give 11: a gap of 500 is refused at
    // 10000, while a gap of 1000 at 1000 passes. 23000 lies above half of 44100 and gives 32. In
    // the last row only the fourth edge is out of order, which is enough for 31.
    struct { FirDesignRequest q; int flags; int code; } cases[] = {
        {bandRequest(2, 1000, 2000), FIRDESIGN_VALIDATE, 0},
        {bandRequest(2, 1000, 2000), FIRDESIGN_VALIDATE | FIRDESIGN_DESIGN, 20},
        {bandRequest(2, 2000, 1000), FIRDESIGN_VALIDATE, 31},
        {bandRequest(2, 1000, 1005), FIRDESIGN_VALIDATE, 11},
        {bandRequest(2, 10000, 10500), FIRDESIGN_VALIDATE, 11},
        {bandRequest(2, 1000, 23000), FIRDESIGN_VALIDATE, 32},
        {bandRequest(4, 1000, 2000), FIRDESIGN_VALIDATE, 36},
        {bandRequest(0, 1000, 2000, 4000, 3000), FIRDESIGN_VALIDATE, 31},
    };
    for (auto& k : cases)
        EXPECT_EQ(FirDesign(&k.q, 0, 1, 44100.0, nullptr, k.flags, nullptr), k.code);
    FirDesignRequest q = bandRequest(2, 1000, 2000);
    q.ripple = 0.6;
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 33);
    // Starts again from a valid request, since the ripple of 0.6 left in q would still be refused.
    q = bandRequest(2, 1000, 2000);
    q.stopLevel = -70;
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 34);
    q.stopLevel = 0;
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 30);
    q = bandRequest(2, 1000, 2000);
    q.passGain = 25;
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 35);
    q = bandRequest(2, 1000, 2000);
    q.channelSets = 3;
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 37);
    q = bandRequest(2, 1000, 2000);
    q.lengthSel = 0;
    // Pins only that the request is refused, not with which code.
    EXPECT_NE(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 0);
    FirDesignRequest g = graphicRequest();
    for (auto& b : g.bandsLeft)
        b.gain = 0.0;
    EXPECT_EQ(FirDesign(&g, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 30);
    g = graphicRequest();
    g.bandsRight[3].gain = -80;
    // The third argument decides whether the right bands count: with 1 the gain of -80 there is
    // ignored, with 2 the same request is refused with 35.
    EXPECT_EQ(FirDesign(&g, 0, 1, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 0);
    EXPECT_EQ(FirDesign(&g, 0, 2, 44100.0, nullptr, FIRDESIGN_VALIDATE, nullptr), 35);
}

TEST(KernelFirDesign, LowPassMeetsItsBands)
{
    FirDesignRequest q = bandRequest(2, 4000, 6000);
    FirDesignResult* res = (FirDesignResult*)1;
    double out[3] = {};
    ASSERT_EQ(FirDesign(&q, 0, 1, 44100.0, out, FIRDESIGN_DESIGN | FIRDESIGN_WRITERATE, &res), 0);
    ASSERT_NE(res, nullptr);
    // The designer writes to the caller's request: the ripple of 0.4 comes back as 0.5.
    EXPECT_EQ(q.ripple, 0.5);
    EXPECT_EQ(res->bits, 12);
    EXPECT_EQ(out[0], 44100.0);
    INT32 fields[4];
    // After the rate in out[0] come 16 bytes read as four 32-bit integers, the first being the
    // coefficient count. Copying them out avoids reading doubles through an integer pointer.
    memcpy(fields, out + 1, 16);
    EXPECT_EQ(fields[0], res->count);
    std::vector<double> h(res->coeffs, res->coeffs + res->count);
    int peak = 0;
    for (int i = 0; i < res->count; ++i) {
        // The coefficients mirror around the middle, which gives the filter linear phase.
        EXPECT_DOUBLE_EQ(h[i], h[res->count - 1 - i]);
        peak = std::max(peak, std::abs(res->intCoeffs[i]));
    }
    // The integer coefficients are scaled so that the largest magnitude is 2^12 - 1 = 4095,
    // matching the 12 in bits; the sign is not part of those bits.
    EXPECT_EQ(peak, 4095);
    // The estimated length comes short of the 0.5 dB / -50 dB aims by a
    // little (the exchange itself matches scipy's, see the interop test).
    double dc = response(h, 0.0);
    // Dividing by the response at 0 removes the overall gain. The tolerance of 0.1 allows roughly
    // 0.9 dB either way.
    for (double f = 0; f < 4000 / 44100.0; f += 0.002)
        EXPECT_NEAR(response(h, f) / dc, 1.0, 0.1);
    for (double f = 6000 / 44100.0; f < 0.5; f += 0.003)
        EXPECT_LT(20 * std::log10(response(h, f) / dc), -40.0);
    FirDesign_FreeResult(res);
    FirDesign_FreeResult(nullptr);
}

TEST(KernelFirDesign, GraphicDesignLeavesTheRequestUnchanged)
{
    FirDesignRequest q = graphicRequest();
    FirDesignResult *a = nullptr, *b = nullptr;
    ASSERT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_DESIGN, &a), 0);
    EXPECT_EQ(q.bandsLeft[0].gain, -6.0);
    ASSERT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_DESIGN, &b), 0);
    ASSERT_EQ(a->count, 8192);
    ASSERT_EQ(b->count, 8192);
    // Both results are held at once and compared bit for bit, so a second design must neither
    // disturb the first nor depend on anything it left in the request.
    EXPECT_EQ(memcmp(a->coeffs, b->coeffs, 8192 * sizeof(double)), 0);
    // The free flag leaves nothing behind.
    FirDesignResult* c = (FirDesignResult*)1;
    // c starts as a non-null value, so the null found afterwards must have been stored by the
    // call.
    EXPECT_EQ(FirDesign(&q, 0, 1, 44100.0, nullptr, FIRDESIGN_DESIGN | FIRDESIGN_FREE, &c), 0);
    EXPECT_EQ(c, nullptr);
    FirDesign_FreeResult(a);
    FirDesign_FreeResult(b);
}

// Windows half of firdesign_test.py: the exchange for scipy.signal.remez.
TEST(DISABLED_DspFirInterop, WriteRemezDesigns)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    FILE* f = fopen((dir + "\\remez.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // e holds a start and end per band as fractions of the sampling rate, d the wanted gain and w
    // the weight of each band; two-band rows leave the tail at zero. A symmetric filter of even
    // length has a zero at 0.5, so the row of length 40 must stop there, while the rows that pass
    // at 0.5 have odd lengths, 63 and 51.
    struct { int n; int bands; double e[6], d[3], w[3]; } cases[] = {
        {41, 2, {0, 0.1, 0.15, 0.5}, {1, 0}, {1, 10}},
        {40, 2, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}},
        {63, 2, {0, 0.2, 0.24, 0.5}, {0, 1}, {5, 1}},
        {81, 3, {0, 0.1, 0.14, 0.26, 0.3, 0.5}, {0, 2, 0}, {20, 1, 20}},
        {51, 3, {0, 0.1, 0.15, 0.25, 0.3, 0.5}, {1, 0, 1}, {1, 30, 1}},
    };
    for (auto& k : cases) {
        std::vector<double> h(k.n);
        ASSERT_EQ(FirRemez(k.n, k.e, k.d, k.w, k.bands, 16, 25, h.data()), 0) << k.n;
        // Each case is one line: length, band count, the edges, a gain and weight pair per band,
        // then the coefficients. The first case gives 2 + 4 + 4 + 41 = 51 numbers. The reader
        // depends on this order, and %.17g lets it recover each double exactly.
        fprintf(f, "%d %d", k.n, k.bands);
        for (int i = 0; i < 2 * k.bands; ++i)
            fprintf(f, " %.17g", k.e[i]);
        for (int i = 0; i < k.bands; ++i)
            fprintf(f, " %.17g %.17g", k.d[i], k.w[i]);
        for (double v : h)
            fprintf(f, " %.17g", v);
        fprintf(f, "\n");
    }
    fclose(f);
}
