// mixframes_test.cpp - the SSE2 frame kernels against the plain loops, bit
// for bit: every kernel over frame counts odd and even, short and longer
// than a run of ramp gains, buffers at every float offset (unaligned), in
// place, storing and adding, with gains, matrices and ramps of every curve
// placed before, across and after their span.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>

#include "talun/mixkernels.h"
#include "talunk.h"
#include "../../app/playback/mixframes.h"

namespace {

using playback::FrameKernels;

const LONG kFrameCounts[] = {0, 1, 2, 3, 4, 5, 7, 16, 255, 256, 257, 258, 511, 1001};

// Random samples with the values that take other paths through the
// arithmetic: zeros of both signs, subnormals, infinities, large values.
std::vector<float> samples(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    const float edges[] = {0.0f, -0.0f, 1e-40f, -1e-42f, INFINITY, -INFINITY, 3e38f, -1.0f, 1.0f};
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 7 == 5 ? edges[(i / 7) % 9] : u(rng);
    return v;
}

// Runs one kernel call on a copy of the buffers through a set: the
// destination and source at float offsets, or in place.
struct Buffers {
    std::vector<float> dest, src;
};

template <class Call>
void expectSameBits(const char* what, Call call)
{
    for (LONG frames : kFrameCounts)
        for (int offset = 0; offset < 4; ++offset)
            for (int add = 0; add <= 1; ++add)
                for (int inPlace = 0; inPlace <= 1; ++inPlace) {
                    const size_t n = (size_t)frames * 2 + 8;
                    const Buffers base = {samples(n, frames * 31 + offset), samples(n, frames * 17 + offset + 1)};
                    Buffers out[2] = {base, base};
                    const FrameKernels* sets[2] = {&playback::kPlain, &playback::kSse2};
                    for (int k = 0; k < 2; ++k) {
                        float* d = out[k].dest.data() + offset;
                        const float* s = inPlace ? d : out[k].src.data() + (3 - offset);
                        call(*sets[k], d, s, frames, (BOOL)add);
                    }
                    ASSERT_EQ(0, memcmp(out[0].dest.data(), out[1].dest.data(), n * sizeof(float)))
                        << what << ": frames " << frames << " offset " << offset << " add " << add
                        << " in place " << inPlace;
                }
}

const MixRamp kRamps[] = {
    // curve, first, second, position, length
    {1, 0.9f, 0.1f, 0, 1000},     {-1, 0.0f, 1.0f, 10, 300},   {-2, 0.0f, 0.8f, 0, 700},
    {-5, 1.0f, 0.25f, 100, 400},  {2, 0.2f, 1.0f, 0, 1000},    {7, 1.5f, -0.5f, 250, 260},
    {0, 0.3f, 0.6f, 0, 500},      {1, 0.5f, 0.7f, -300, 400},  {2, 1.0f, 0.0f, -1, 2},
    {-2, 0.4f, 0.9f, 998, 1000},  {1, 0.1f, 0.2f, 5, 0},       {1, 0.0f, 1.0f, 0, 1},
    {-3, -1.0f, 1.0f, 1200, 1000}, {2, 0.0f, 0.0f, 3, 100},    {1, 1e-40f, -0.0f, -2, 3},
};

TEST(MixFrameKernels, GainMatchesThePlainLoop)
{
    for (float g : {1.0f, 0.0f, -0.0f, 0.8f, -0.75f, 1e-30f, 4.0f, 1e30f})
        expectSameBits("gain", [&](const FrameKernels& set, float* d, const float* s, LONG frames, BOOL add) {
            set.gain(d, s, frames, g, add);
        });
}

TEST(MixFrameKernels, MatrixMatchesThePlainLoop)
{
    std::vector<MixPanMatrix> matrices = {{0.7f, 0.9f, 0.3f, 0.0f}, {0.8f, 0.4f, 0.0f, 0.6f},
                                          {0.5f, 1.5f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f},
                                          {-0.0f, 1.0f, 0.0f, -0.0f}, {1e30f, -1e30f, 1e-40f, 2.0f}};
    for (float pan : {-1.0f, -0.37f, 0.0f, 0.5f, 1.0f}) {
        MixPanMatrix m;
        MixPanMatrix_Make(&m, 0.8f, pan);
        matrices.push_back(m);
    }
    for (const MixPanMatrix& m : matrices)
        expectSameBits("matrix", [&](const FrameKernels& set, float* d, const float* s, LONG frames, BOOL add) {
            set.matrix(d, s, frames, &m, add);
        });
}

TEST(MixFrameKernels, RampMatchesThePlainLoopAndAdvancesAlike)
{
    for (const MixRamp& ramp : kRamps)
        expectSameBits("ramp", [&](const FrameKernels& set, float* d, const float* s, LONG frames, BOOL add) {
            MixRamp r = ramp;
            set.ramp(d, s, frames, &r, add);
            EXPECT_EQ(r.position, ramp.position + frames);
            EXPECT_EQ(0, memcmp(&r.first, &ramp.first, sizeof(float) * 2));
        });
}

TEST(MixFrameKernels, PanRampsMatchThePlainLoops)
{
    const size_t count = sizeof(kRamps) / sizeof(kRamps[0]);
    for (size_t i = 0; i < count; ++i)
        for (float x : {0.6f, 1.0f, -0.0f})
            for (int left = 0; left <= 1; ++left)
                expectSameBits(left ? "pan left" : "pan right",
                               [&](const FrameKernels& set, float* d, const float* s, LONG frames, BOOL add) {
                                   MixRamp a = kRamps[i], b = kRamps[(i * 5 + 3) % count];
                                   const LONGLONG a0 = a.position, b0 = b.position;
                                   (left ? set.panRampLeft : set.panRampRight)(d, s, frames, x, &a, &b, add);
                                   EXPECT_EQ(a.position, a0 + frames);
                                   EXPECT_EQ(b.position, b0 + frames);
                               });
}

// Several sources summed by one call give the bits of one gain call per
// source in their order (the first storing or adding, the later ones
// adding), in each set: every count of sources, odd and even frame
// counts, unaligned buffers, gains of both signs and zeros, and samples
// with NaNs of two payloads (an addition of two NaNs keeps its first
// operand's, so the order of each sum's operands shows).
TEST(MixFrameKernels, GainsOfSeveralSourcesMatchOneGainCallEach)
{
    const float gains[playback::kMaxGainSources] = {1.0f, 0.8f, -0.75f, 0.0f, -0.0f, 1e30f, 4.0f, 1e-30f};
    uint32_t nanBits[2] = {0x7FC00001u, 0xFFC00002u};
    for (int sources = 1; sources <= playback::kMaxGainSources; ++sources)
        for (LONG frames : kFrameCounts)
            for (int offset = 0; offset < 4; ++offset)
                for (int add = 0; add <= 1; ++add) {
                    const size_t n = (size_t)frames * 2 + 8;
                    std::vector<std::vector<float>> src;
                    for (int k = 0; k < sources; ++k) {
                        src.push_back(samples(n, frames * 13 + k * 7 + offset));
                        for (size_t i = (size_t)k; i < n; i += 23)
                            memcpy(&src.back()[i], &nanBits[(i / 23 + (size_t)k) % 2], sizeof(float));
                    }
                    std::vector<float> base = samples(n, frames * 5 + offset);
                    memcpy(&base[(size_t)offset + 1], &nanBits[1], sizeof(float));
                    const float* at[playback::kMaxGainSources];
                    for (int k = 0; k < sources; ++k)
                        at[k] = src[(size_t)k].data() + (size_t)((offset + k) % 4);
                    for (const FrameKernels* set : {&playback::kPlain, &playback::kSse2}) {
                        std::vector<float> expected = base, got = base;
                        for (int k = 0; k < sources; ++k)
                            set->gain(expected.data() + offset, at[k], frames, gains[k], k > 0 || add ? TRUE : FALSE);
                        set->gains(got.data() + offset, at, gains, sources, frames, (BOOL)add);
                        ASSERT_EQ(0, memcmp(expected.data(), got.data(), n * sizeof(float)))
                            << (set == &playback::kSse2 ? "sse2" : "plain") << ": sources " << sources
                            << " frames " << frames << " offset " << offset << " add " << add;
                    }
                }
}

// The ramp gains evaluated ahead in runs equal those of one step at a time,
// across the ramp's start and end, whatever the run lengths.
TEST(MixFrameKernels, RampRunsEqualSingleSteps)
{
    for (const MixRamp& ramp : kRamps)
        for (LONG run : {1, 2, 3, 64, 256}) {
            RampStepper single(ramp), runs(ramp);
            std::vector<double> a(1600), b(1600);
            for (double& v : a)
                v = single.next();
            for (size_t at = 0; at < b.size(); at += (size_t)run)
                runs.fill(b.data() + at, (LONG)std::min<size_t>((size_t)run, b.size() - at));
            ASSERT_EQ(0, memcmp(a.data(), b.data(), a.size() * sizeof(double)))
                << "curve " << ramp.curve << " position " << ramp.position << " length " << ramp.length
                << " run " << run;
            EXPECT_EQ(single.p, runs.p);
        }
}

// The routines take the SSE2 set at the processor levels that have it and
// the plain loops below; whichever runs, they give the plain loops' bits.
TEST(MixFrameKernels, ChosenByTheProcessorLevel)
{
    EXPECT_EQ(&playback::forLevel(0), &playback::kPlain);
    EXPECT_EQ(&playback::forLevel(1), &playback::kPlain);
    for (int level = 2; level <= 5; ++level)
        EXPECT_EQ(&playback::forLevel(level), &playback::kSse2);
    EXPECT_EQ(&playback::current(), &playback::forLevel((int)(YqGetCPUSupport(15) & 7)));

    const LONG frames = 333;
    const std::vector<float> src = samples(frames * 2, 5), base = samples(frames * 2, 6);
    std::vector<float> viaRoutine = base, viaSet = base;
    MixRamp r1 = kRamps[4], r2 = kRamps[4];
    MixKernel_Ramp(viaRoutine.data(), src.data(), frames, &r1, TRUE);
    playback::kPlain.ramp(viaSet.data(), src.data(), frames, &r2, TRUE);
    EXPECT_EQ(0, memcmp(viaRoutine.data(), viaSet.data(), viaSet.size() * sizeof(float)));
    EXPECT_EQ(r1.position, r2.position);
}

} // namespace
