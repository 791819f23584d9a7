// noisegate_test.cpp - the gate's state machine as heard on its output:
// off passes everything, the attack ramp opens it, hold and release close
// it, and parameters are clamped.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"

using namespace effects_test;

namespace {

class NoiseGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvNoiseGate, IID_IYqNoiseGateParams, params.outVoid()));
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
    }
    ComScope com;
    Ref<IYqNoiseGateParams> params;
    Ref<IYqFloatProcess> process;
};

// A steady tone, mono: the ratio out/in at each frame is the gate's gain.
std::vector<float> tone(long frames, float level, long silentFrom = -1)
{
    std::vector<float> s(frames);
    for (long i = 0; i < frames; ++i)
        s[i] = (silentFrom >= 0 && i >= silentFrom) ? 0.0f : float(level * (i % 2 ? 1 : -1));
    return s;
}

TEST_F(NoiseGate, OffPassesEverySampleUnchanged)
{
    std::vector<float> in = tone(5000, 0.001f);
    std::vector<float> out = runFloat(process.get(), 1, 44100, in);
    EXPECT_EQ(0, memcmp(in.data(), out.data(), in.size() * sizeof(float)));
}

TEST_F(NoiseGate, OpensAfterTheAttackRamp)
{
    for (INT32 attackMs : {0, 10, 50}) {
        NoiseGateParams p = {attackMs, 100, -200};  // -20 dB
        ASSERT_EQ(S_OK, params->SetParams(&p));
        const long attack = long(attackMs * 0.001 * 44100);
        std::vector<float> out = runFloat(process.get(), 1, 44100, tone(attack + 3000, 0.5f));
        long opened = -1;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::fabs(out[i]) > 0.5f * 0.99f) {
                opened = long(i);
                break;
            }
        // The ramp takes attackSamples frames; the gain smoother adds a lag
        // of some tens of frames.
        EXPECT_GE(opened, attack) << attackMs;
        EXPECT_LE(opened, attack + 400) << attackMs;
        // Half way through the ramp the gain is about a half.
        if (attack > 400) {
            EXPECT_NEAR(std::fabs(out[attack / 2]) / 0.5, 0.5, 0.1) << attackMs;
        }
        process->Stop();
    }
}

TEST_F(NoiseGate, HoldsThenReleasesLinearlyAndCloses)
{
    NoiseGateParams p = {1, 100, -200};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    const long silent = 10000;
    std::vector<float> out = runFloat(process.get(), 1, 44100, tone(silent + 12000, 0.5f, -1));
    // Feed the level again, then a level under 85 % of the threshold.
    process->Stop();
    std::vector<float> in = tone(silent + 12000, 0.5f);
    for (long i = silent; i < long(in.size()); ++i)
        in[i] = float(0.05 * (i % 2 ? 1 : -1));  // -26 dB: below the close level
    out = runFloat(process.get(), 1, 44100, in);
    auto gainAt = [&](long i) { return std::fabs(out[i]) / std::fabs(in[i]); };
    EXPECT_NEAR(1.0, gainAt(silent - 10), 0.01);
    // The 20 ms window still holds the loud peak, then 4 ms hold, then the
    // 100 ms (4410 frames) release.
    EXPECT_NEAR(1.0, gainAt(silent + 100), 0.01);
    long end = silent + 882 + 176 + 4410 + 600;
    EXPECT_LT(gainAt(end), 0.01);
    double mid = gainAt(silent + 882 + 176 + 2205);
    EXPECT_GT(mid, 0.2);
    EXPECT_LT(mid, 0.8);
}

TEST_F(NoiseGate, TailRequestReportsNoFramesAndLeavesTheBuffer)
{
    ASSERT_EQ(S_OK, process->SetFormat(1, 44100));
    float buf[16];
    for (int i = 0; i < 16; ++i)
        buf[i] = 0.25f * float(i + 1);
    float copy[16];
    memcpy(copy, buf, sizeof buf);
    LONG frames = 16;
    EXPECT_EQ(S_FALSE, process->Process(buf, &frames, 1));
    EXPECT_EQ(0, frames);
    EXPECT_EQ(0, memcmp(copy, buf, sizeof buf));
}

TEST_F(NoiseGate, ParametersAreClamped)
{
    NoiseGateParams p = {-5, 0, 100};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    NoiseGateParams got;
    params->GetParams(&got);
    EXPECT_EQ(0, got.attack);
    EXPECT_EQ(1, got.release);
    EXPECT_EQ(0, got.threshold);
    params->SetAttack(9999);
    params->SetRelease(-3);
    params->SetThreshold(-5000);
    params->GetParams(&got);
    EXPECT_EQ(500, got.attack);
    EXPECT_EQ(1, got.release);
    EXPECT_EQ(-800, got.threshold);
}

TEST_F(NoiseGate, LowRatesStillHaveADetectionWindow)
{
    NoiseGateParams p = {0, 10, -300};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    std::vector<float> out = runFloat(process.get(), 2, 50, tone(400, 0.5f));
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
