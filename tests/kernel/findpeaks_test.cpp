// findpeaks_test.cpp - the SSE2 find-peaks kernels against the plain scans:
// 16-bit and float buffers of every channel count the fast kernels take,
// lengths around the block size, unaligned data, quiet and loud signals,
// full-scale runs placed inside, across and at the end of blocks, ties,
// silence, NaNs and infinities, every clip run.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <initializer_list>
#include <random>
#include <vector>
#include "../../kernel/audio/findpeaks.h"

#ifdef __SSE2__

namespace {

using namespace talunk::audio::findpeaks;

const int kFrames[] = {0, 1, 7, 1023, 1024, 1025, 2048, 3001, 5000};

enum Pattern { kNoise, kLoud, kRuns, kSilence, kTies, kEdges, kBlockEnd };

// Sample i of n of a pattern, as a 16-bit value or a float.
int16_t sample16(Pattern p, std::mt19937& rng, size_t i, size_t n, int channels)
{
    switch (p) {
    case kBlockEnd: {
        // A run shorter than the clip run at the end of the first block,
        // then quiet blocks: the run must not outlive its block.
        const size_t frame = i / (size_t)channels;
        if (frame == 1022 || frame == 1023)
            return (i & 1) ? (int16_t)-32768 : (int16_t)32767;
        return (int16_t)((int)(rng() % 2001) - 1000);
    }
    case kNoise: return (int16_t)((int)(rng() % 20001) - 10000);
    case kLoud: return (int16_t)(rng() & 0xFFFF);
    case kRuns: {
        // Full-scale runs of 1 to 4 samples at a few places, among others
        // at a block's end, then loud noise.
        const size_t at[] = {5, 2046, 2047, 4090, n - 3};
        for (size_t a : at)
            if (i >= a && i < a + 1 + (a % 4))
                return (a & 1) ? (int16_t)-32768 : (int16_t)32767;
        return (int16_t)((int)(rng() % 60001) - 30000);
    }
    case kSilence: return 0;
    case kTies: return (int16_t)((i % 3 == 0) ? 12345 : (i % 3 == 1 ? -12345 : 12000));
    default: return (int16_t)(i % 5 == 0 ? 32767 : (i % 5 == 1 ? -32768 : (int)(rng() % 100)));
    }
}

float sampleF(Pattern p, std::mt19937& rng, size_t i)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    switch (p) {
    case kNoise: return 0.5f * u(rng);
    case kLoud: return 1.5f * u(rng);
    case kRuns: return i % 997 == 3 ? 1.0f : (i % 1511 == 7 ? -1.25f : 0.9f * u(rng));
    case kSilence: return (i & 1) ? -0.0f : 0.0f;
    case kTies: return (i % 2) ? 0.75f : -0.75f;
    case kBlockEnd: return i % 1024 == 1023 ? 1.0f : 0.25f * u(rng);
    default: {
        const float edges[] = {NAN, INFINITY, -INFINITY, 1e-42f, -NAN, 3e38f, 0.0f};
        return i % 4 == 1 ? edges[(i / 4) % 7] : u(rng);
    }
    }
}

void expectSame(YQPEAKFUNCTION plain, YQPEAKFUNCTION fast, int channels, int clipRun, const void* data,
                int frames, const char* what)
{
    std::vector<tYQPEAKINFO> a(channels, tYQPEAKINFO{-5.0f, -5, -5}), b = a;
    plain(channels, clipRun, data, frames, a.data());
    fast(channels, clipRun, data, frames, b.data());
    for (int c = 0; c < channels; ++c) {
        ASSERT_EQ(0, memcmp(&a[c].flPeak, &b[c].flPeak, 4)) << what << " ch " << c << ": " << a[c].flPeak
                                                            << " against " << b[c].flPeak;
        ASSERT_EQ(a[c].nPos, b[c].nPos) << what << " ch " << c;
        ASSERT_EQ(a[c].fClipped, b[c].fClipped) << what << " ch " << c;
    }
}

} // namespace

// Every channel count, length, pattern and offset (0: aligned, 1: one
// sample on) of buffers of T made by gen, handed to check.
template <class T, class Gen, class Check>
void overCases(std::initializer_list<int> channelCounts, Gen gen, Check check)
{
    for (int channels : channelCounts)
        for (int frames : kFrames)
            for (Pattern p : {kNoise, kLoud, kRuns, kSilence, kTies, kEdges, kBlockEnd})
                for (int offset = 0; offset < 2; ++offset) {
                    std::mt19937 rng((unsigned)(frames * 7 + channels + p * 131));
                    const size_t n = (size_t)frames * channels;
                    std::vector<T> buf(n + 1);
                    for (size_t i = 0; i < n; ++i)
                        buf[i + offset] = gen(p, rng, i, n, channels);
                    char what[96];
                    snprintf(what, sizeof(what), "ch %d frames %d pattern %d offset %d", channels, frames, (int)p,
                             offset);
                    check(buf.data() + offset, channels, frames, what);
                }
}

TEST(FindPeaksSse2, SixteenBitMatchesThePlainScan)
{
    overCases<int16_t>({1, 2, 4, 8}, sample16, [](const int16_t* data, int channels, int frames, const char* what) {
        for (int clipRun : {-1, 0, 1, 3, 4}) {
            SCOPED_TRACE(clipRun);
            expectSame(findPeaks<PeakS16>, sse2S16(channels), channels, clipRun, data, frames, what);
        }
    });
}

TEST(FindPeaksSse2, SixteenBitWideRegistersMatchThePlainScan)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    EXPECT_EQ(avx2S16(3), nullptr);
    overCases<int16_t>({1, 2, 4, 8}, sample16, [](const int16_t* data, int channels, int frames, const char* what) {
        for (int clipRun : {-1, 0, 1, 3, 4}) {
            SCOPED_TRACE(clipRun);
            expectSame(findPeaks<PeakS16>, avx2S16(channels), channels, clipRun, data, frames, what);
        }
    });
}

TEST(FindPeaksSse2, FloatMatchesThePlainScan)
{
    overCases<float>({1, 2, 4},
                     [](Pattern p, std::mt19937& rng, size_t i, size_t, int) { return sampleF(p, rng, i); },
                     [](const float* data, int channels, int frames, const char* what) {
                         expectSame(findPeaksF32, sse2F32(channels), channels, 3, data, frames, what);
                     });
}

// The fast kernels serve the channel counts they are built for; called with
// another count they give the plain results, and so does the exported scan
// whichever kernel it picks.
TEST(FindPeaksSse2, OtherChannelCountsTakeThePlainScan)
{
    EXPECT_EQ(sse2S16(3), nullptr);
    EXPECT_EQ(sse2S16(16), nullptr);
    EXPECT_EQ(sse2F32(8), nullptr);
    std::mt19937 rng(3);
    std::vector<int16_t> s(3 * 2000);
    std::vector<float> f(3 * 2000);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = sample16(kRuns, rng, i, s.size(), 3);
        f[i] = sampleF(kLoud, rng, i);
    }
    expectSame(findPeaks<PeakS16>, sse2S16(2), 3, 3, s.data(), 2000, "16-bit, 3 channels to the stereo kernel");
    expectSame(findPeaksF32, sse2F32(4), 3, 3, f.data(), 2000, "float, 3 channels to the 4-channel kernel");

    // The exported scan of long buffers gives the plain results.
    for (WORD channels : {1, 2, 3, 4}) {
        WAVEFORMATEX w = {WAVE_FORMAT_PCM, channels, 44100, 0, (WORD)(2 * channels), 16, 0};
        const int frames = (int)(s.size() / channels);
        std::vector<tYQPEAKINFO> a(channels), b(channels);
        findPeaks<PeakS16>(channels, 3, s.data(), frames, a.data());
        ASSERT_EQ(YqAudio_FindPeaks(&w, 3, s.data(), (DWORD)frames, b.data()), S_OK);
        WAVEFORMATEX wf = {WAVE_FORMAT_IEEE_FLOAT, channels, 44100, 0, (WORD)(4 * channels), 32, 0};
        std::vector<tYQPEAKINFO> fa(channels), fb(channels);
        findPeaksF32(channels, 3, f.data(), frames, fa.data());
        ASSERT_EQ(YqAudio_FindPeaks(&wf, 3, f.data(), (DWORD)frames, fb.data()), S_OK);
        for (int c = 0; c < channels; ++c) {
            EXPECT_EQ(a[c].flPeak, b[c].flPeak);
            EXPECT_EQ(a[c].nPos, b[c].nPos);
            EXPECT_EQ(a[c].fClipped, b[c].fClipped);
            EXPECT_EQ(fa[c].flPeak, fb[c].flPeak);
            EXPECT_EQ(fa[c].nPos, fb[c].nPos);
            EXPECT_EQ(fa[c].fClipped, fb[c].fClipped);
        }
    }
}

#endif
