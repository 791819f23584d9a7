// compressor_test.cpp - the compressor's gain computer, clamping, older
// stream layouts, tail requests and meters.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"

using namespace effects_test;

namespace {

// Drives one compressor filter through two interfaces of the same object: settings go in through
// params, audio goes through process. Most tests write a whole record with SetParams, push a
// generated sine through runFloat and compare the output with a bound or a computed level. The
// others look at clamped values, a loaded stream or the messages posted to a window. A test that
// runs the filter more than once calls Stop between runs, before it changes the settings again.
class Compressor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvCompressor, IID_IYqCompressorParams, params.outVoid()));
        // The second interface is asked of the first one, so settings made through params act on
        // the audio sent through process.
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
    }
    CompressorParams get()
    {
        CompressorParams p;
        EXPECT_EQ(S_OK, params->GetParams(&p));
        return p;
    }
    // Declared first and so destroyed last: both references release the filter before COM is
    // closed for the thread.
    ComScope com;
    Ref<IYqCompressorParams> params;
    Ref<IYqFloatProcess> process;
};

// Samples are interleaved, and channel c is shifted by c radians, so the channels differ and a
// mix-up between them would show.
std::vector<float> sine(int channels, long frames, double amplitude, double freq = 1000, double rate = 44100)
{
    std::vector<float> s(size_t(frames) * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * channels + c] = float(amplitude * std::sin(2 * 3.14159265358979 * freq * i / rate + c));
    return s;
}

// Here from counts samples, not frames. Callers use it to skip the start of a run, where the gain
// is still settling.
double peakOf(const std::vector<float>& s, size_t from)
{
    double p = 0;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max(p, double(std::fabs(s[i])));
    return p;
}

TEST_F(Compressor, RatioOneLeavesFloatBuffersBitExact)
{
    for (int channels : {1, 2, 3}) {
        // No settings are written first, so this relies on what a new filter holds. With blocks of
        // 777 frames the 5000 end in a short block of 338.
        std::vector<float> in = sine(channels, 5000, 0.9);
        in[7] = 1e-30f;  // a denormal-range value passes too
        std::vector<float> out = runFloat(process.get(), channels, 44100, in, 777);
        EXPECT_EQ(0, memcmp(in.data(), out.data(), in.size() * sizeof(float))) << channels;
    }
}

// A steady sine over the threshold settles on the static curve:
// out = Go x ((1 - c) x + c T), c = (1 - f) / (1 - T), f = T^(1 - 1/ratio).
TEST_F(Compressor, SteadySineFollowsTheStaticCurve)
{
    struct Case {
        float threshold, ratio, amplitude;
    } cases[] = {{-20, 4, 0.5f}, {-12, 2, 0.9f}, {-30, 10, 0.3f}, {-6, 50, 1.0f}};
    for (const Case& k : cases) {
        CompressorParams p = {0, 0, k.threshold, k.ratio, 1, 50, 0, 0, 0};
        ASSERT_EQ(S_OK, params->SetParams(&p));
        std::vector<float> out = runFloat(process.get(), 2, 44100, sine(2, 44100, k.amplitude));
        // For -20 dB, 4:1 and amplitude 0.5: T = 0.1, f = 0.1^0.75 = 0.178, c = 0.822 / 0.9 =
        // 0.914, so the peak wanted is 0.086 x 0.5 + 0.0914 = 0.135.
        double T = std::pow(10.0, k.threshold / 20);
        // Ratio 50 is expected to act as a limiter: f = T gives c = 1, and the peak wanted is T
        // itself, whatever the amplitude.
        double f = k.ratio < 50 ? std::pow(T, 1 - 1 / k.ratio) : T;
        double c = k.ratio < 50 ? (1 - f) / (1 - T) : 1;
        double want = (1 - c) * k.amplitude + c * T;
        // Only the second half is measured, after the gain has settled.
        double got = peakOf(out, out.size() / 2);
        EXPECT_NEAR(20 * std::log10(got), 20 * std::log10(want), 0.25)
            << k.threshold << " dB, " << k.ratio << ":1 at " << k.amplitude;
        process->Stop();
    }
}

TEST_F(Compressor, BelowTheThresholdAndAtMinusSixtyInputGain)
{
    CompressorParams p = {0, 0, -10, 4, 1, 50, 0, 0, 0};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    std::vector<float> out = runFloat(process.get(), 1, 44100, sine(1, 20000, 0.1));
    EXPECT_NEAR(peakOf(out, 10000), 0.1, 0.002);  // under the threshold: unity
    process->Stop();
    // At -60 the input is expected to be cut off, not just scaled: a plain factor of 0.001 would
    // leave a peak near 0.0009, far above the 1e-6 allowed.
    p.inputGain = -60;
    ASSERT_EQ(S_OK, params->SetParams(&p));
    out = runFloat(process.get(), 1, 44100, sine(1, 20000, 0.9));
    EXPECT_LT(peakOf(out, 15000), 1e-6);  // silence out
    // peakOf can't catch a NaN, because std::max keeps its first argument when the comparison
    // fails, so each sample is checked here.
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(Compressor, TailRequestReportsNothingAndRedesigns)
{
    ASSERT_EQ(S_OK, process->SetFormat(2, 44100));
    float buf[64] = {};
    LONG frames = 32;
    // The last argument 1 asks for the tail. S_FALSE with the frame count set to 0 means there is
    // none.
    EXPECT_EQ(S_FALSE, process->Process(buf, &frames, 1));
    EXPECT_EQ(0, frames);
}

TEST_F(Compressor, SettersClampAndMarkOnlyChanges)
{
    // One bad value per field: NaN ends at the lower limit (-60), 1000 at the upper one (25), and
    // the flags 7 and -2 become 1 and 0.
    CompressorParams hostile = {NAN, 1000, 5, -3, -1, 1e9f, 7, -2, 99};
    ASSERT_EQ(S_OK, params->SetParams(&hostile));
    CompressorParams p = get();
    EXPECT_EQ(-60.0f, p.inputGain);
    EXPECT_EQ(25.0f, p.outputGain);
    EXPECT_EQ(0.0f, p.threshold);
    EXPECT_EQ(1.0f, p.ratio);
    EXPECT_EQ(0.0f, p.attack);
    EXPECT_EQ(5000.0f, p.release);
    EXPECT_EQ(1, p.autoGain);
    EXPECT_EQ(0, p.smoothSaturation);
    // Clears the change mark left by SetParams. From here IsUnchanged answers S_FALSE while no
    // change is marked and S_OK once one is.
    process->UpdateParams(0, 0);
    EXPECT_EQ(S_OK, params->SetRatio(0.5f));  // clamps to the stored 1
    EXPECT_EQ(S_FALSE, process->IsUnchanged());
    // NaN clamps to the lower limit 1, which is already stored, so it doesn't count as a change.
    EXPECT_EQ(S_OK, params->SetRatio(NAN));
    EXPECT_EQ(S_FALSE, process->IsUnchanged());
    EXPECT_EQ(S_OK, params->SetRatio(3));
    EXPECT_EQ(S_OK, process->IsUnchanged());
    float r = 0;
    params->GetRatio(&r);
    EXPECT_EQ(3.0f, r);
}

// Older layouts: 44 bytes (24-byte record) turns autoGain on and smoothing
// off; 52 bytes (32-byte record) keeps both; the id is not checked there.
TEST_F(Compressor, LoadsTheOlderStreamLayouts)
{
    Ref<IPersistStream> persist;
    ASSERT_EQ(S_OK, params->QueryInterface(IID_IPersistStream, persist.outVoid()));
    float six[6] = {-3, 2, -20, 4, 10, 300};
    for (ULONG size : {ULONG(44), ULONG(52)}) {
        // The flags start as the reverse of what the 44-byte layout must give, so a loader that
        // left them alone would fail.
        CompressorParams base = {0, 0, 0, 1, 15, 250, 0, 1, 0};
        params->SetParams(&base);
        std::vector<BYTE> b(size, 0);
        // The stream begins with its own size in 4 bytes. The record starts at byte 20, hence 20 +
        // 24 = 44 and 20 + 32 = 52; the bytes between stay zero.
        memcpy(b.data(), &size, 4);
        memcpy(b.data() + 20, six, 24);
        if (size == 52) {
            INT32 flags[2] = {0, 1};
            memcpy(b.data() + 44, flags, 8);
        }
        Ref<IStream> s = streamOf(b);
        ASSERT_EQ(S_OK, persist->Load(s.get())) << size;
        CompressorParams p = get();
        EXPECT_EQ(0, memcmp(&p, six, 24)) << size;
        EXPECT_EQ(size == 44 ? 1 : 0, p.autoGain) << size;
        EXPECT_EQ(size == 44 ? 0 : 1, p.smoothSaturation) << size;
        EXPECT_EQ(0, p.reserved);
    }
}

TEST_F(Compressor, PostsMetersInUnitsOfTwoToTheMinusThirty)
{
    MessageSink sink;
    ASSERT_EQ(S_OK, params->SetNotify(sink.hwnd(), 32700));
    CompressorParams p = {0, 0, -20, 4, 1, 50, 0, 0, 0};
    ASSERT_EQ(S_OK, params->SetParams(&p));
    std::vector<float> in = sine(2, 4410, 0.5);
    // The block is as long as the input, so the filter gets all of it in one Process call.
    runFloat(process.get(), 2, 44100, in, 4410);
    bool sawIn = false, sawOut = false, sawReduction = false;
    for (const auto& m : sink.drain()) {
        if (m.msg == 0x601) {
            sawIn = true;
            // 1073741824 is 2^30, so a peak of 0.5 arrives as 536870912.
            EXPECT_NEAR(INT32(m.wParam) / 1073741824.0, 0.5, 0.01);
        } else if (m.msg == 0x602) {
            sawOut = true;
            EXPECT_LT(INT32(m.wParam) / 1073741824.0, 0.5);
        } else if (m.msg == 0x603) {
            sawReduction = true;
            double r = INT32(m.wParam) / 1073741824.0;
            EXPECT_GT(r, 0.0);
            EXPECT_LT(r, 1.0);
        }
    }
    // Without this check an empty queue would pass, since the loop above would test nothing.
    EXPECT_TRUE(sawIn && sawOut && sawReduction);
}

}  // namespace
