// Reverb: levels, preset checks, tail timing and early-reflection panning.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "talunk.h"

namespace {

// A starting preset in which the dry, reverb and early paths are too low to hear; a test raises
// the path it measures to 0. The tail test expects y[0] to y[200] to be exactly 0, so -8000 has to
// give a true zero and not just a small number.
_reverb_props props(int room, int pattern)
{
    _reverb_props p{};
    p.dryLevel = -8000;
    p.reverbLevel = -8000;
    p.earlyLevel = -800;
    p.room = room;
    p.earlyPattern = pattern;
    // Tenths of a second: 20 is the 2 s in the tail test, where the first echo is 10^(-3 *
    // 0.004527 / 2), about 0.9845.
    p.decayTime = 20;
    p.preDelay = 0;
    return p;
}

// Closes the handle when a test ends, also when an ASSERT returns early. Copying one would close
// the same handle twice.
struct Rev {
    HYQREVERB h = nullptr;
    ~Rev() { YqReverbClose(h); }
};

} // namespace

TEST(KernelReverb, RefusesPresetsOutsideTheTables)
{
    struct { int room, pattern; } bad[] = {{-1, 0}, {19, 0}, {0, -1}, {0, 10}};
    for (auto& b : bad) {
        _reverb_props p = props(b.room, b.pattern);
        // A plain handle, not a Rev, which would hand this made-up 1 to YqReverbClose.
        HYQREVERB h = (HYQREVERB)1;
        EXPECT_EQ(YqReverbInit(&h, 1, &p, 44100, 2), E_INVALIDARG);
    }
    Rev r;
    // Room 18 and pattern 9 are the last valid ones, so 19 and 10 above are the first past the
    // end.
    _reverb_props ok = props(18, 9);
    ASSERT_EQ(YqReverbInit(&r.h, 1, &ok, 44100, 2), S_OK);
    _reverb_props worse = props(25, 0);
    // The preset is checked on a handle that is already open too; r still closes it afterwards.
    EXPECT_EQ(YqReverbInit(&r.h, 0, &worse, 0, 0), E_INVALIDARG);
    YqReverbClose(nullptr);
}

TEST(KernelReverb, DryLevelZeroIsAnExactCopy)
{
    for (UINT ch : {1u, 2u}) {
        Rev r;
        _reverb_props p = props(3, 4);
        p.dryLevel = 0;
        ASSERT_EQ(YqReverbInit(&r.h, 1, &p, 44100, ch), S_OK);
        std::vector<float> x(ch * 3000), y(ch * 3000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float)std::sin(i * 0.01);
        YqReverbProcess(r.h, y.data(), x.data(), 3000);
        EXPECT_EQ(x, y);
    }
}

TEST(KernelReverb, TailStartsAfterShortestCombAndPreDelay)
{
    // Room 9's shortest comb is 4.527 ms: 200 samples at 44.1 kHz, then one
    // sample of pre-delay even at 0 ms.
    Rev r;
    _reverb_props p = props(9, 0);
    p.reverbLevel = 0;
    ASSERT_EQ(YqReverbInit(&r.h, 1, &p, 44100, 1), S_OK);
    std::vector<double> x(4000, 0.0), y(4000);
    x[0] = 1.0;
    YqReverbProcess(r.h, y.data(), x.data(), 4000);
    int first = -1;
    for (int i = 0; i < 4000 && first < 0; ++i)
        if (y[i] != 0.0)
            first = i;
    EXPECT_EQ(first, 201);
    // The impulse comes back scaled by that comb's feedback: 60 dB per 2 s.
    EXPECT_NEAR(y[201], std::pow(10.0, -3 * 0.004527 / 2.0), 1e-9);

    // Decay time 0: no tail at all.
    Rev none;
    p.decayTime = 0;
    ASSERT_EQ(YqReverbInit(&none.h, 1, &p, 44100, 1), S_OK);
    // y still holds the first tail, so the zeros below also show that the call overwrites the
    // whole buffer.
    YqReverbProcess(none.h, y.data(), x.data(), 4000);
    for (double v : y)
        ASSERT_EQ(v, 0.0);
}

TEST(KernelReverb, HighCutAtOrAboveTheRateIsOff)
{
    Rev a, b;
    _reverb_props p = props(2, 1);
    p.reverbLevel = 0;
    p.earlyLevel = 0;
    _reverb_props q = p;
    q.highCut = 1;
    q.highCutFreq = 44100;
    ASSERT_EQ(YqReverbInit(&a.h, 1, &p, 44100, 2), S_OK);
    ASSERT_EQ(YqReverbInit(&b.h, 1, &q, 44100, 2), S_OK);
    std::vector<float> x(2 * 5000), ya(x.size()), yb(x.size());
    // 2000 samples are 1000 stereo frames of sine; the 4000 silent frames after them let the tails
    // be compared.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)std::sin(i * 0.013) * (i < 2000);
    YqReverbProcess(a.h, ya.data(), x.data(), 5000);
    YqReverbProcess(b.h, yb.data(), x.data(), 5000);
    EXPECT_EQ(ya, yb);
    // In place gives the same as out of place.
    Rev c;
    ASSERT_EQ(YqReverbInit(&c.h, 1, &p, 44100, 2), S_OK);
    std::vector<float> inplace = x;
    // A fresh instance, because a already holds the tail of its first run.
    YqReverbProcess(c.h, inplace.data(), inplace.data(), 5000);
    EXPECT_EQ(inplace, ya);
}

TEST(KernelReverb, EarlyReflectionsFollowThePatternsPans)
{
    // Pattern 2 in stereo: tap 1 (17.049 ms, 60 %, pan 100) reaches only the right side.
    Rev r;
    _reverb_props p = props(0, 2);
    p.earlyLevel = 0;  // factor 0.01 on the percentages
    ASSERT_EQ(YqReverbInit(&r.h, 1, &p, 44100, 2), S_OK);
    std::vector<float> x(2 * 2000, 0.0f), y(x.size());
    x[0] = 1.0f;
    YqReverbProcess(r.h, y.data(), x.data(), 2000);
    // Delays are cut to whole frames: 489.86 gives 489, 758.52 gives 758 and 1302.41 gives 1302.
    const int t0 = (int)((11.057 + 0.051) * 44.1), t1 = (int)((17.049 + 0.151) * 44.1), t2 = (int)((29.455 + 0.078) * 44.1);
    EXPECT_FLOAT_EQ(y[2 * t1], 0.0f);
    EXPECT_FLOAT_EQ(y[2 * t1 + 1], 0.6f);
    EXPECT_FLOAT_EQ(y[2 * t0], (float)((1 - 0.12) * -47 * 0.01));
    EXPECT_FLOAT_EQ(y[2 * t0 + 1], (float)(0.12 * -47 * 0.01));
    EXPECT_FLOAT_EQ(y[2 * t2], (float)((1 - 0.675) * 28 * 0.01));
    EXPECT_FLOAT_EQ(y[2 * t2 + 1], (float)(0.675 * 28 * 0.01));
    // Three taps on two sides make six values, less the left side of tap 1, which is zero.
    int nonzero = 0;
    for (float v : y)
        nonzero += v != 0.0f;
    EXPECT_EQ(nonzero, 5);
}
