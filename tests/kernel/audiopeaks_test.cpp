/*
 * Checks the peak scan, which reports for each channel of interleaved audio the largest magnitude,
 * its frame position and whether the channel clipped. Hand-written cases go through scan, which
 * encodes plain values into sample bytes with putSample and runs YqAudio_FindPeaks on them. Random
 * data is encoded by the same putSample, while its values are also kept per channel for
 * referencePeak, a slow model that the results must match exactly. A change to the clipping or
 * position rules therefore has to be made in referencePeak and in the expected values of the known
 * cases alike.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <random>
#include <vector>
#include "audiowfx.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Writes integer value v (or real x for floating types) as sample i.
void putSample(int type, Bytes& b, size_t i, int64_t v, double x = 0)
{
    const int n = bytesOfType(type);
    // The buffer grows on demand, so callers need not size it first.
    if (b.size() < (i + 1) * n) b.resize((i + 1) * n);
    uint8_t* p = &b[i * n];
    if (type == YQST_F32) { float f = (float)x; memcpy(p, &f, 4); return; }
    if (type == YQST_F64) { memcpy(p, &x, 8); return; }
    // Unsigned 8-bit samples have their silence at 128: -128 is stored as 0 and 127 as 255.
    if (type == YQST_U8) v += 128;
    // Writes the low n bytes, lowest first. The cast to unsigned keeps the two's complement
    // pattern, so -1 as a 24-bit sample becomes three bytes of 0xFF.
    for (int k = 0; k < n; ++k) p[k] = (uint8_t)((uint64_t)v >> (8 * k));
}

template <class T>
std::vector<tYQPEAKINFO> scan(int type, int channels, int clipRun, const std::vector<T>& values)
{
    Bytes b;
    for (size_t i = 0; i < values.size(); ++i) {
        if (type == YQST_F32 || type == YQST_F64) putSample(type, b, i, 0, (double)values[i]);
        else putSample(type, b, i, (int64_t)values[i]);
    }
    WAVEFORMATEX w = wfxOfType(type, channels);
    // The fields start at -5, a value no scan reports, so one that the kernel failed to write
    // would show up.
    std::vector<tYQPEAKINFO> out(channels, tYQPEAKINFO{ -5.0f, -5, -5 });
    EXPECT_EQ(YqAudio_FindPeaks(&w, clipRun, b.data(), (DWORD)(values.size() / channels), out.data()), S_OK);
    return out;
}

// The plain reference: the peak scan of one channel written out per type.
tYQPEAKINFO referencePeak(int type, int clipRun, const std::vector<int64_t>& ints, const std::vector<double>& reals)
{
    const bool isF32 = type == YQST_F32, isF64 = type == YQST_F64;
    const size_t n = isF32 || isF64 ? reals.size() : ints.size();
    double best = 0;
    long pos = 0, run = 0;
    bool clipped = false;
    for (size_t k = 0; k < n; ++k) {
        double m;     // magnitude in units of the type's full scale test
        // full marks a sample that lengthens a run of full-scale samples; clipNow marks one that
        // clips by itself. Only 24-in-32 can have both kinds; 32-bit float has just clipNow, and
        // the other types just full.
        bool full = false, clipNow = false;
        double scale;
        if (isF32 || isF64) {
            m = fabs(reals[k]);
            full = isF64 && m >= 1.0;
            clipNow = isF32 && m > 1.0;
            scale = 1;
        } else {
            int64_t v = ints[k];
            int64_t top = 0;
            switch (type) {
            case YQST_U8: case YQST_S8: top = 127; scale = 128; break;
            case YQST_S16: top = 32767; scale = 32768; break;
            // Packed 24-bit values are moved to the top of 32 bits. The positive end becomes
            // 0x7FFFFF00, hence the lower threshold for full, while the negative end is capped at
            // 0x7FFFFFFF.
            case YQST_S24: v *= 256; top = 0x7FFFFFFF; scale = 2147483648.0; break;
            case YQST_S32: top = 0x7FFFFFFF; scale = 2147483648.0; break;
            // For 24-in-32 the cap lies far above the scale, so peaks over 1.0 are possible:
            // 0x1000000 / 8388608 = 2.0.
            default: top = 0x7FFFFFFF; scale = 8388608; break;
            }
            int64_t a = v < 0 ? -v : v;
            if (a > top) a = top;
            m = (double)a;
            switch (type) {
            case YQST_S24: full = a >= 0x7FFFFF00; break;
            case YQST_S24IN32: full = a == 0x7FFFFF; clipNow = a > 0x7FFFFF; break;
            default: full = a >= top; break;
            }
            m /= scale;
        }
        // Of equal peaks the latest wins, so a silent channel reports its last frame. NaN fails
        // the comparison and is passed over.
        if (m >= best) { best = m; pos = (long)k; }
        // 32-bit float never ends the scan early and counts no runs, so a larger peak after the
        // first clipped sample is still found.
        if (isF32) { if (clipNow) clipped = true; continue; }
        if (clipNow) { clipped = true; run = 0; break; }
        run = full ? run + 1 : 0;
        if (clipRun > 0 && run >= clipRun) { clipped = true; break; }
    }
    tYQPEAKINFO r;
    r.flPeak = (float)best;
    // The position steps back over the run still open when the scan ended, but not below 0. With
    // 5, 9 and then full-scale samples at a clip run of 3, the scan stops at frame 4 and reports 4
    // - 3 = 1.
    r.nPos = isF32 ? pos : (pos - run > 0 ? pos - run : 0);
    r.fClipped = clipped;
    return r;
}

void expectPeak(const tYQPEAKINFO& got, float peak, LONG pos, LONG clipped, const char* what)
{
    EXPECT_EQ(got.flPeak, peak) << what;
    EXPECT_EQ(got.nPos, pos) << what;
    EXPECT_EQ(got.fClipped, clipped) << what;
}

} // namespace

TEST(AudioPeaks, SelectorCoversTheLittleEndianTypes)
{
    for (int t : kAllSampleTypes) {
        WAVEFORMATEX w = wfxOfType(t);
        const bool want = t != YQST_S16BE && t != YQST_S24BE && t != YQST_S32BE;
        EXPECT_EQ(YqAudio_GetFindPeaksFunction(&w) != nullptr, want) << t;
    }
    WAVEFORMATEX none = wfxOfType(0), be = wfxOfType(YQST_S16BE);
    EXPECT_EQ(YqAudio_GetFindPeaksFunction(&none), nullptr);
    tYQPEAKINFO p = { 7, 7, 7 };
    int16_t data[2] = { 1, 2 };
    EXPECT_EQ(YqAudio_FindPeaks(&be, 3, data, 2, &p), E_NOTIMPL);
    // Zero frames succeed even for a type without a kernel, and the record keeps its sevens.
    EXPECT_EQ(YqAudio_FindPeaks(&be, 3, data, 0, &p), S_OK);
    WAVEFORMATEX s16 = wfxOfType(YQST_S16);
    EXPECT_EQ(YqAudio_FindPeaks(&s16, 3, data, 0, &p), S_OK);
    EXPECT_EQ(p.flPeak, 7.0f); EXPECT_EQ(p.nPos, 7); EXPECT_EQ(p.fClipped, 7);
    // A kernel run on zero frames reports silence.
    YqAudio_GetFindPeaksFunction(&s16)(1, 3, data, 0, &p);
    expectPeak(p, 0.0f, 0, 0, "zero frames");
}

TEST(AudioPeaks, KnownCases)
{
    auto st = scan(YQST_S16, 2, 3, std::vector<int>{ 100, 0, -200, 0, 200, 0 });
    expectPeak(st[0], 200 / 32768.0f, 2, 0, "stereo left");
    expectPeak(st[1], 0.0f, 2, 0, "stereo right");
    // A run of three full-scale samples clips and stops the scan; the
    // position is never negative.
    expectPeak(scan(YQST_S16, 1, 3, std::vector<int>{ 32767, -32768, 32767, 0 })[0], 32767 / 32768.0f, 0, 1, "clip");
    // A run too short to clip still moves the position: the peak at frame 2 less the open run of 2
    // gives 0.
    expectPeak(scan(YQST_S16, 1, 3, std::vector<int>{ 0, 32767, 32767 })[0], 32767 / 32768.0f, 0, 0, "short run");
    expectPeak(scan(YQST_S16, 1, 3, std::vector<int>{ 5, 9, 32767, 32767, 32767, 32767 })[0], 32767 / 32768.0f, 1, 1,
               "clip after two frames");
    expectPeak(scan(YQST_U8, 1, 3, std::vector<int>{ 0, -128, 127 })[0], 127 / 128.0f, 0, 0, "8-bit unsigned");
    expectPeak(scan(YQST_S8, 1, 2, std::vector<int>{ 3, -128, 127 })[0], 127 / 128.0f, 0, 1, "8-bit signed");
    // Packed 24-bit: both ends of the range count as full scale.
    expectPeak(scan(YQST_S24, 1, 2, std::vector<int>{ 0x7FFFFF, -0x800000 })[0], 0x7FFFFFFF / 2147483648.0f, 0, 1,
               "24-bit both signs");
    expectPeak(scan(YQST_S32, 1, 2, std::vector<int64_t>{ 0x7FFFFFFE, INT32_MIN, 0x7FFFFFFF })[0], 1.0f, 0, 1,
               "32-bit");
    // 24-in-32: full scale extends the run, beyond it clips at once.
    expectPeak(scan(YQST_S24IN32, 1, 3, std::vector<int>{ 0x7FFFFF, 0x7FFFFF, 5 })[0], 0x7FFFFF / 8388608.0f, 1, 0,
               "24-in-32 run");
    expectPeak(scan(YQST_S24IN32, 1, 3, std::vector<int>{ 1, -0x800000, 0x7FFFFF, 0x7FFFFF, 0x7FFFFF })[0], 1.0f, 1, 1,
               "24-in-32 negative end");
    // A clip run of 0 turns off runs only; a value beyond the 24-bit range still clips.
    expectPeak(scan(YQST_S24IN32, 1, 0, std::vector<int>{ 1, 0x1000000, 0x7FFFFF })[0], 2.0f, 1, 1,
               "24-in-32 beyond range");
    expectPeak(scan(YQST_F32, 1, 3, std::vector<float>{ 0.5f, -1.5f, 1.0f })[0], 1.5f, 1, 1, "float over");
    // Exactly 1.0 is not over full scale for 32-bit float, and with no run to subtract the
    // position stays at the last frame.
    expectPeak(scan(YQST_F32, 1, 3, std::vector<float>{ 1.0f, 1.0f, 1.0f, 1.0f })[0], 1.0f, 3, 0, "float at 1");
    expectPeak(scan(YQST_F32, 1, 3, std::vector<float>{ 0.25f, NAN, -0.5f, 0.0f })[0], 0.5f, 2, 0, "float NaN");
    expectPeak(scan(YQST_F64, 1, 3, std::vector<double>{ 1.0, 1.0, 1.0 })[0], 1.0f, 0, 1, "double run");
    expectPeak(scan(YQST_F64, 1, 3, std::vector<double>{ 0.5, -2.0, 0.25 })[0], 2.0f, 1, 0, "double no run");
}

TEST(AudioPeaks, ClipRunOfZeroOrLessDisablesRuns)
{
    for (int run : { 0, -1, -100 }) {
        // The closing 100 ends the run, so nothing is subtracted and the position is 4, the last
        // full-scale sample.
        auto p = scan(YQST_S16, 1, run, std::vector<int>{ 0, 32767, 32767, 32767, 32767, 100 });
        expectPeak(p[0], 32767 / 32768.0f, 4, 0, "16-bit");
        auto d = scan(YQST_F64, 1, run, std::vector<double>{ 0.0, 1.0, 1.0, 0.5 });
        expectPeak(d[0], 1.0f, 2, 0, "double");
    }
}

TEST(AudioPeaks, MatchesReferenceOnRandomData)
{
    std::mt19937 rng(12345);
    const int types[] = { YQST_U8, YQST_S8, YQST_S16, YQST_S24, YQST_S32, YQST_S24IN32, YQST_F32, YQST_F64 };
    for (int type : types)
        for (int channels : { 1, 2, 3 })
            for (int clipRun : { -1, 0, 1, 3 })
                for (int trial = 0; trial < 6; ++trial) {
                    const int frames = (int)(rng() % 300);
                    int64_t top = 0;
                    switch (type) {
                    case YQST_U8: case YQST_S8: top = 127; break;
                    case YQST_S16: top = 32767; break;
                    case YQST_S24: case YQST_S24IN32: top = 0x7FFFFF; break;
                    default: top = 0x7FFFFFFF; break;
                    }
                    std::vector<std::vector<int64_t>> ints(channels);
                    std::vector<std::vector<double>> reals(channels);
                    Bytes b;
                    for (int f = 0; f < frames; ++f)
                        for (int c = 0; c < channels; ++c) {
                            // Quiet stretches, loud ones and runs at full scale.
                            const unsigned k = rng() % 16;
                            int64_t v;
                            // One value in six or so is pinned to each end of the range, which
                            // makes runs long enough to reach the clip limit likely.
                            if (k < 3) v = top;
                            else if (k < 6) v = -top - 1;
                            else if (k == 6 && type == YQST_S24IN32) v = (int64_t)(int32_t)rng();
                            else v = (int64_t)(rng() % (uint64_t)(2 * top + 2)) - top - 1;
                            // top + 1 is a power of two, so the division is exact.
                            double x = (double)v / (double)(top + 1);
                            if (k == 7) x = ((int)(rng() % 5) - 2) * 0.5;
                            if (k == 8) x = 1.0;
                            ints[c].push_back(v);
                            // The reference must see the value as rounded to float, since that is
                            // what putSample stores.
                            reals[c].push_back(type == YQST_F32 ? (double)(float)x : x);
                            putSample(type, b, (size_t)f * channels + c, v, x);
                        }
                    WAVEFORMATEX w = wfxOfType(type, channels);
                    std::vector<tYQPEAKINFO> out(channels);
                    // With no frames YqAudio_FindPeaks leaves the records alone, so there would be
                    // no result to compare.
                    if (frames == 0) continue;
                    ASSERT_EQ(YqAudio_FindPeaks(&w, clipRun, b.data(), (DWORD)frames, out.data()), S_OK);
                    for (int c = 0; c < channels; ++c) {
                        const tYQPEAKINFO want = referencePeak(type, clipRun, ints[c], reals[c]);
                        EXPECT_EQ(out[c].flPeak, want.flPeak) << type << " ch " << c << " run " << clipRun;
                        EXPECT_EQ(out[c].nPos, want.nPos) << type << " ch " << c << " run " << clipRun;
                        EXPECT_EQ(out[c].fClipped, want.fClipped) << type << " ch " << c << " run " << clipRun;
                    }
                }
}
