// dither_test.cpp - the requantiser: round-half-away without dither, the
// depth table, the output limits, dither amplitude, and clamping.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"

using namespace effects_test;

namespace {

// Requantises known samples and compares the result with a rounding model, with the bounds of the
// noise or with a second run. Settings go in through params and audio through process, two
// interfaces of one filter made new for each test. Where dither is off the output is fully
// determined, so those tests compare exact values or bytes; with dither on, the test looks at the
// set of values and their mean.
class Dither : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvDither, IID_IYqDitherParams, params.outVoid()));
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
    }
    ComScope com;
    Ref<IYqDitherParams> params;
    Ref<IYqFloatProcess> process;
};

// Negative values are mirrored before the floor: -2.5 gives -floor(3.0) = -3, while floor(v + 0.5)
// would give -2.
double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

TEST_F(Dither, WithoutDitherRoundsHalfAwayToTheDepth)
{
    const int bitsOf[7] = {8, 12, 16, 18, 20, 24, 32};
    for (int index = 0; index < 7; ++index) {
        DitherParams p = {index, 0, 0};
        ASSERT_EQ(S_OK, params->SetParams(&p));
        std::vector<float> in;
        for (int v = -32768; v < 32768; v += 37)
            in.push_back(float(v / 32768.0));
        // At 8 bits this is 0.5 of a step and must become 1/128; its negative must become -1/128.
        in.push_back(0.5f / 128);   // a tie at 8 bits
        in.push_back(-0.5f / 128);
        std::vector<float> out = runFloat(process.get(), 1, 44100, in);
        double x = std::ldexp(1.0, bitsOf[index] - 1);
        for (size_t i = 0; i < in.size(); ++i) {
            // The cap is the 32-bit maximum at every depth, not the top code of the depth. At 8
            // bits the largest input, 32759 / 32768, scales to 127.97, rounds to 128 and comes out
            // as 1.0.
            double want = std::min(2147483647.0, roundHalfAway(x * in[i])) / x;
            ASSERT_EQ(float(want), out[i]) << "depth " << bitsOf[index] << " at " << in[i];
        }
        process->Stop();
    }
}

TEST_F(Dither, DitherSpansHalfAStepPerLevel)
{
    for (INT32 depth : {1, 2}) {
        DitherParams p = {0, depth, 0};
        ASSERT_EQ(S_OK, params->SetParams(&p));
        // Silence in, so what comes out is the rounded noise alone.
        std::vector<float> in(20000, 0.0f);
        std::vector<float> out = runFloat(process.get(), 1, 44100, in);
        // Noise in [0, depth/2) steps of 8 bits, rounded: values 0 and 1/128.
        double mean = 0;
        for (float v : out) {
            // The noise is one-sided, so -1/128 would be an error too.
            ASSERT_TRUE(v == 0.0f || v == 1.0f / 128) << v;
            mean += v * 128;
        }
        mean /= out.size();
        // Uniform on [0, depth/2): P(round up) = 0 for depth 1, 1/2 for depth 2 ... rounding at 0.5.
        if (depth == 1)
            EXPECT_LT(mean, 0.01);
        else
            EXPECT_NEAR(0.5, mean, 0.05);
        process->Stop();
    }
}

TEST_F(Dither, NoiseShapingOffAtOrBelow32kHz)
{
    DitherParams p = {0, 0, 2};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    std::vector<float> in;
    for (int i = 0; i < 4000; ++i)
        in.push_back(float(0.3 * std::sin(i * 0.01)));
    // With no dither there is no randomness, so this run can be compared byte for byte with the
    // one that has shaping off.
    std::vector<float> at32 = runFloat(process.get(), 1, 32000, in);
    process->Stop();
    p.noiseShape = 0;
    params->SetParams(&p);
    std::vector<float> plain = runFloat(process.get(), 1, 32000, in);
    process->Stop();
    EXPECT_EQ(0, memcmp(at32.data(), plain.data(), in.size() * sizeof(float)));
    p.noiseShape = 2;
    params->SetParams(&p);
    // The same settings must change the output at 44100; otherwise the equality at 32000 would
    // prove nothing about the rate limit.
    std::vector<float> at44 = runFloat(process.get(), 1, 44100, in);
    EXPECT_NE(0, memcmp(at44.data(), plain.data(), in.size() * sizeof(float)));
}

TEST_F(Dither, RecordsAreClampedKeepingTheirMeaning)
{
    DitherParams p = {99, 1000000, 7};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    DitherParams got;
    params->GetParams(&got);
    EXPECT_EQ(6, got.depthIndex);  // 32 bits, as any index outside the table
    EXPECT_EQ(2, got.ditherDepth);
    EXPECT_EQ(2, got.noiseShape);
    // A negative index in a record also selects entry 6, while the single setter below takes the
    // same -4 to 0.
    p = {-4, -1, -1};
    params->SetParams(&p);
    params->GetParams(&got);
    EXPECT_EQ(6, got.depthIndex);
    EXPECT_EQ(0, got.ditherDepth);
    EXPECT_EQ(0, got.noiseShape);
    params->SetQuantizeDepth(-4);
    INT32 v;
    params->GetQuantizeDepth(&v);
    EXPECT_EQ(0, v);
    params->GetReserved(&v);
    EXPECT_EQ(0, v);
}

TEST_F(Dither, StopNotifiesAndTailLeavesTheBuffer)
{
    MessageSink sink;
    ASSERT_EQ(S_OK, params->SetNotify(sink.hwnd(), 9));
    ASSERT_EQ(S_OK, process->SetFormat(2, 48000));
    float buf[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    float copy[8];
    memcpy(copy, buf, sizeof buf);
    LONG frames = 4;
    EXPECT_EQ(S_FALSE, process->Process(buf, &frames, 1));
    EXPECT_EQ(0, memcmp(copy, buf, sizeof buf));
    EXPECT_EQ(4, frames) << "the dither has no tail to report, so the count stays as given";
    // Empties the queue first, so that the one message counted below comes from Stop.
    sink.drain();
    ASSERT_EQ(S_OK, process->Stop());
    auto msgs = sink.drain();
    ASSERT_EQ(1u, msgs.size());
    // The low word is the 9 given to SetNotify and the high word is 5.
    EXPECT_EQ(MAKEWPARAM(9, 5), msgs[0].wParam);
}

}  // namespace
