// Equaliser, compressor and time scaling: settings, state and processing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_waveformat.h"
#include "test_paths.h"

namespace {

WAVEFORMATEX floatFormat(int channels, int bits = 32, int rate = 44100)
{
    return testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, channels, bits, rate);
}

// Gain is in decibels and width in octaves; type 1 is the peak band.
tYQFILTER_PARAMS band(int type, double freq, double gain, double width = 1.0, int enabled = 1)
{
    tYQFILTER_PARAMS b;
    b.gain = gain;
    b.bandwidth = width;
    b.frequency = freq;
    b.type = type;
    b.enabled = enabled;
    return b;
}

const double kPi = 3.14159265358979323846;

} // namespace

TEST(KernelEqualizer, RefusesOtherFormatsAndClampsBands)
{
    WAVEFORMATEX pcm = floatFormat(2);
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.wBitsPerSample = 16;
    // Each value lies outside the accepted range on one side or the other, except the last band's
    // frequency, gain and width, where only the type is wrong.
    tYQFILTER_PARAMS b[3] = {band(-3, 0.0, 30.0, 0.01), band(1, 30000.0, -200.0, 9.0), band(7, 20000.0, 3.0, 2.0)};
    // A marker value: a refused format must leave the caller's handle alone.
    HYQEQ eq = (HYQEQ)1;
    EXPECT_EQ(YqEqInit(&eq, &pcm, b, 3, 0), E_NOTIMPL);
    EXPECT_EQ(eq, (HYQEQ)1);
    WAVEFORMATEX f = floatFormat(2);
    ASSERT_EQ(YqEqInit(&eq, &f, b, 3, 0), S_OK);
    // Init writes the clamped settings back into the caller's array, so b itself shows the limits.
    EXPECT_EQ(b[0].frequency, 1.0);
    EXPECT_EQ(b[0].gain, 25.0);
    // The lower limit is the float 0.1f widened to double, which differs from the double 0.1.
    EXPECT_EQ(b[0].bandwidth, (double)0.1f);
    EXPECT_EQ(b[0].type, 0);
    // The upper limit is 1 Hz below half the sample rate: 44100 / 2 - 1.
    EXPECT_EQ(b[1].frequency, 22049.0);
    EXPECT_EQ(b[1].gain, -100.0);
    EXPECT_EQ(b[1].bandwidth, 5.0);
    EXPECT_EQ(b[2].type, 2);
    YqEqClose(eq);
}

TEST(KernelEqualizer, InactiveBandsCostNothingAndUnityIsExact)
{
    WAVEFORMATEX f = floatFormat(2);
    // One band is enabled with 0 dB gain, the other has gain but is disabled; both must be left
    // out of the processing.
    tYQFILTER_PARAMS b[2] = {band(1, 1000.0, 0.0), band(0, 200.0, 6.0, 1.0, 0)};
    HYQEQ eq = nullptr;
    ASSERT_EQ(YqEqInit(&eq, &f, b, 2, 0), S_OK);
    std::vector<float> src(200), dst(200), keep;
    for (int i = 0; i < 200; ++i)
        src[i] = (float)std::sin(i * 0.1);
    keep = src;
    YqEqProcess(eq, dst.data(), src.data(), 100);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(src, keep);
    // An equal output alone could come from a filter that ran at unity. The history still at zero
    // shows that none ran.
    EXPECT_EQ(eq->current[0][0].history[0], 0.0);
    YqEqClose(eq);
}

TEST(KernelEqualizer, SmoothingFadesOverTheFirst32Frames)
{
    WAVEFORMATEX f = floatFormat(2);
    tYQFILTER_PARAMS b[1] = {band(1, 2000.0, 12.0)};
    HYQEQ eq = nullptr, ref = nullptr;
    ASSERT_EQ(YqEqInit(&eq, &f, b, 1, 1), S_OK);
    // ref has the same band without smoothing, so it gives the plain output of the new filter to
    // compare with.
    ASSERT_EQ(YqEqInit(&ref, &f, b, 1, 0), S_OK);
    EXPECT_EQ(eq->fadePending, 1);
    // A short block clears the pending fade without fading.
    std::vector<float> s(2 * 31, 0.0f), r(2 * 31);
    // 31 frames is one short of the fade length, and silence keeps the filter history at zero.
    YqEqProcess(eq, s.data(), s.data(), 31);
    EXPECT_EQ(eq->fadePending, 0);
    // After a change, a block of 64 frames equals the new filter's output from frame 32 on.
    b[0].gain = -6.0;
    // Both get the new gain; only eq, opened with smoothing, fades from the old filter to the new
    // one.
    YqEqReset(eq, b);
    YqEqReset(ref, b);
    std::vector<float> x(2 * 64), y(2 * 64), z(2 * 64);
    for (int i = 0; i < 128; ++i)
        x[i] = (float)std::sin(i * 0.37);
    YqEqProcess(ref, z.data(), s.data(), 31);  // the same history as eq
    YqEqProcess(eq, y.data(), x.data(), 64);
    YqEqProcess(ref, z.data(), x.data(), 64);
    // Index 64 is frame 32 in stereo, the first one after the fade.
    for (int i = 64; i < 128; ++i)
        EXPECT_EQ(y[i], z[i]) << i;
    EXPECT_EQ(y[0], x[0]);  // frame 0 is the previous filters' output (silence history: 12 dB band on x)
    bool differs = false;
    // Without a fade y would equal z here too, so a single difference in frames 1 to 31 is enough.
    for (int i = 2; i < 64; ++i)
        differs |= y[i] != z[i];
    EXPECT_TRUE(differs);
    YqEqClose(eq);
    YqEqClose(ref);
}

// The centre of a peak band: the geometric mean of its pre-warped edges
// f/r and f*r, r = 2^(octaves/2); close to f well below Nyquist.
double bandCentre(double freq, double octaves, double rate)
{
    // For one octave r is the square root of 2, so 1000 Hz has edges near 707 and 1414 Hz. The
    // upper edge must stay below half the rate, or its tangent turns negative.
    double r = std::pow(2.0, octaves / 2);
    double t1 = std::tan(kPi * freq / r / rate), t2 = std::tan(kPi * freq * r / rate);
    // The mean is taken on the warped scale and atan brings it back to Hz, so the centre moves
    // away from freq as freq nears Nyquist.
    return std::atan(std::sqrt(t1 * t2)) / kPi * rate;
}

TEST(KernelEqualizer, PeakBandGainAtItsCentre)
{
    EXPECT_NEAR(bandCentre(1000.0, 1.0, 44100.0), 1000.0, 3.0);
    // Steady state of a sine at the centre frequency, mono and double.
    for (double gain : {-12.0, 6.0, 12.0}) {
        for (double freq : {100.0, 1000.0, 8000.0}) {
            // The test tone must sit on the real centre; at 8000 Hz the nominal frequency is no
            // longer the peak.
            double centre = bandCentre(freq, 1.0, 44100.0);
            WAVEFORMATEX f = floatFormat(1, 64);
            tYQFILTER_PARAMS b[1] = {band(1, freq, gain, 1.0)};
            HYQEQ eq = nullptr;
            ASSERT_EQ(YqEqInit(&eq, &f, b, 1, 0), S_OK);
            const int n = 44100;
            std::vector<double> x(n);
            for (int i = 0; i < n; ++i)
                x[i] = std::sin(2 * kPi * centre * i / 44100.0);
            YqEqProcess(eq, x.data(), x.data(), n);
            double peak = 0;
            // Only the second half second is measured, after the filter's start-up has died away.
            // The input peaks at 1, so the output peak is the gain itself.
            for (int i = n / 2; i < n; ++i)
                peak = std::fmax(peak, std::fabs(x[i]));
            EXPECT_NEAR(20 * std::log10(peak), gain, 0.1) << freq << " Hz " << gain << " dB";
            YqEqClose(eq);
        }
    }
}

TEST(KernelCompressor, DerivedSettings)
{
    HYQCOMPDC k = nullptr;
    ASSERT_EQ(YqCompDCInit(&k, 1, -20.0, 4.0, 0.0, 44100, 0), S_OK);
    // At -20 dB and 4:1 a full-scale signal is lowered by 20 x (1 - 1/4) = 15 dB, and 10^(-15/20)
    // = 10^-0.75. The makeup of 14 dB brings it to -1 dB.
    EXPECT_NEAR(k->fullScaleGain, std::pow(10.0, -0.75), 1e-12);
    EXPECT_NEAR(k->makeup, std::pow(10.0, 0.7), 1e-12);
    EXPECT_EQ(k->gainNow, k->makeup);
    // The coefficients decay to a tenth in 88 and 1323 samples, which is about 2 ms and 30 ms at
    // 44100 Hz.
    EXPECT_NEAR(k->attackCoef, std::pow(0.1, 1.0 / 88), 1e-15);
    EXPECT_NEAR(k->releaseCoef, std::pow(0.1, 1.0 / 1323), 1e-15);
    // With 0 as the second argument the call resets the compressor already in k; that is why a
    // null handle is refused further down.
    ASSERT_EQ(YqCompDCInit(&k, 0, 0.0, 2.0, 3.0, 400, 0), S_OK);
    EXPECT_EQ(k->threshold, 1.0);
    EXPECT_EQ(k->slope, 1.0);
    EXPECT_NEAR(k->makeup, std::pow(10.0, 0.15), 1e-12);
    EXPECT_EQ(k->attackCoef, 0.0);  // below 500 Hz the attack is instant
    YqCompDCClose(k);
    EXPECT_EQ(YqCompDCInit(nullptr, 1, 0, 1, 0, 44100, 0), E_POINTER);
    HYQCOMPDC none = nullptr;
    EXPECT_EQ(YqCompDCInit(&none, 0, 0, 1, 0, 44100, 0), E_POINTER);
    YqCompDCClose(nullptr);
}

TEST(KernelCompressor, FullScaleSineSettlesNearMinusOneDb)
{
    HYQCOMPDC k = nullptr;
    ASSERT_EQ(YqCompDCInit(&k, 1, -20.0, 4.0, 0.0, 44100, 0), S_OK);
    const int n = 44100;
    std::vector<float> x(2 * n), y(2 * n);
    for (int i = 0; i < n; ++i)
        x[2 * i] = x[2 * i + 1] = (float)std::sin(2 * kPi * 1000.0 * i / 44100.0);
    YqCompDC(k, y.data(), x.data(), n, 2);
    double gdb = 20 * std::log10(k->gainNow);
    // 15 dB of reduction and 14 dB of makeup leave -1 dB once the envelope has settled.
    EXPECT_NEAR(gdb, -1.0, 0.5);
    double peak = 0;
    // The samples are interleaved stereo, so index n is the middle of the signal.
    for (int i = n; i < 2 * n; ++i)
        peak = std::fmax(peak, std::fabs(y[i]));
    EXPECT_NEAR(20 * std::log10(peak), -1.0, 0.5);
    YqCompDCClose(k);
}

TEST(KernelCompressor, DetectorInPlaceAndPerChannelDcRemoval)
{
    HYQCOMPDC a = nullptr, b = nullptr;
    ASSERT_EQ(YqCompDCInit(&a, 1, -20.0, 4.0, 0.0, 44100, 0), S_OK);
    // The envelope is set by hand so that one frame is enough to see the detector. It ends at the
    // second channel's 0.3, not at the larger 0.5, so a plain maximum would fail here.
    a->envelope = 0.2;
    float f[2] = {0.5f, 0.3f}, o[2];
    YqCompDC(a, o, f, 1, 2);
    EXPECT_EQ(a->framePeak, (double)0.3f);
    // In place equals out of place.
    ASSERT_EQ(YqCompDCInit(&a, 1, -10.0, 3.0, 2.0, 48000, 1), S_OK);
    ASSERT_EQ(YqCompDCInit(&b, 1, -10.0, 3.0, 2.0, 48000, 1), S_OK);
    const int ch = 4, n = 48000;
    std::vector<double> x(ch * n), y(ch * n), z;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < ch; ++c)
            x[i * ch + c] = 0.3 * std::sin(i * 0.05 * (c + 1)) + 0.25 * (c + 1) * 0.2;
    z = x;
    YqCompDC(a, y.data(), x.data(), n, ch);
    YqCompDC(b, z.data(), z.data(), n, ch);
    EXPECT_EQ(y, z);
    // Every channel, not only the first two, loses its DC offset.
    for (int c = 0; c < ch; ++c) {
        double mean = 0;
        // The last 4410 frames hold about 35 cycles of the slowest tone, so the sines average out
        // and the mean shows what offset is left.
        for (int i = n - 4410; i < n; ++i)
            mean += y[i * ch + c];
        mean /= 4410;
        EXPECT_LT(std::fabs(mean), 0.01) << c;
    }
    // Zero frames change nothing.
    double before = a->gainNow;
    YqCompDC(a, y.data(), x.data(), 0, ch);
    EXPECT_EQ(a->gainNow, before);
    YqCompDCClose(a);
    YqCompDCClose(b);
}

TEST(KernelTimeScale, PicksFramesAtTheRatio)
{
    // Output frame i repeats source frame i x ratio, rounded down, until the source or the room in
    // dst runs out. At ratio 0 the position never moves, so only the capacity ends the run.
    struct { double ratio; DWORD in, cap; std::vector<float> want; } cases[] = {
        {0.5, 4, 20, {0, 0, 1, 1, 2, 2, 3, 3}},
        {2.0, 5, 20, {0, 2, 4}},
        {1.0, 6, 4, {0, 1, 2, 3}},
        {1.0, 3, 8, {0, 1, 2}},
        {0.0, 2, 3, {0, 0, 0}},
        {10.0, 3, 8, {0}},
    };
    for (auto& k : cases) {
        _time_props p{k.ratio};
        HYQTIME t = nullptr;
        ASSERT_EQ(YqTimeInit(&t, 1, &p, 44100, 2), S_OK);
        // The -1 fill makes a frame that was counted but not written show up.
        std::vector<float> src(2 * k.in), dst(2 * k.cap, -1);
        for (DWORD i = 0; i < k.in; ++i)
            src[2 * i] = src[2 * i + 1] = (float)i;
        // n carries the capacity in frames on entry and the number of frames written on return.
        DWORD n = k.cap;
        YqTimeProcess(t, dst.data(), src.data(), &n, k.in);
        ASSERT_EQ(n, k.want.size()) << k.ratio;
        for (DWORD i = 0; i < n; ++i) {
            EXPECT_EQ(dst[2 * i], k.want[i]);
            EXPECT_EQ(dst[2 * i + 1], k.want[i]);
        }
        YqTimeClose(t);
    }
    _time_props p{1.5};
    HYQTIME t = nullptr;
    ASSERT_EQ(YqTimeInit(&t, 1, &p, 44100, 1), S_OK);
    // 100 output frames at ratio 1.5 use up 150 input frames.
    EXPECT_EQ(ccYqTimeGetInBufSize(t, 100), 150);
    double d[4] = {1, 2, 3, 4}, o[4];
    DWORD n = 4;
    YqTimeProcess(t, o, d, &n, 0);
    EXPECT_EQ(n, 0u);
    _time_props bad{-1.0};
    // A refused update of an open handle must keep the earlier ratio.
    EXPECT_EQ(YqTimeInit(&t, 0, &bad, 0, 0), E_INVALIDARG);
    EXPECT_EQ(t->stretchRatio, 1.5);
    YqTimeClose(t);
}

// Windows half of eq_test.py: impulse responses of single bands.
TEST(DISABLED_DspEqualizerInterop, WriteImpulseResponses)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    FILE* out = fopen((dir + "\\eq.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The values must lie within the equaliser's limits: the file records these numbers, not the
    // clamped ones that init writes into b.
    struct { int type; double freq, gain, width; } bands[] = {
        {1, 1000, 6, 1}, {1, 1000, -12, 0.5}, {1, 250, 12, 2}, {1, 5000, -100, 1},
        {0, 200, 6, 1}, {0, 500, -100, 1}, {2, 4000, -6, 1}, {2, 8000, 9, 1},
    };
    const int n = 16384;
    for (auto& k : bands) {
        WAVEFORMATEX f = floatFormat(1, 64);
        tYQFILTER_PARAMS b[1] = {band(k.type, k.freq, k.gain, k.width)};
        HYQEQ eq = nullptr;
        ASSERT_EQ(YqEqInit(&eq, &f, b, 1, 0), S_OK);
        std::vector<double> h(n, 0.0);
        // A single 1 followed by zeros makes the output the filter's impulse response.
        h[0] = 1.0;
        YqEqProcess(eq, h.data(), h.data(), n);
        // One line per band: the four settings, then all n samples. Seventeen significant digits
        // carry a double through text without loss.
        fprintf(out, "%d %.17g %.17g %.17g", k.type, k.freq, k.gain, k.width);
        for (double v : h)
            fprintf(out, " %.17g", v);
        fprintf(out, "\n");
        YqEqClose(eq);
    }
    fclose(out);
}
