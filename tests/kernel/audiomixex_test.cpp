// Tests of the attack-sustain-release envelopes and the ramped mix.
#include <gtest/gtest.h>
#include <math.h>
#include <limits.h>
#include <random>
#include "mixtestsamples.h"
#include "../../kernel/audio/rampkernels.h"

namespace {

const LONGLONG kMs = 10000; // 100 ns units per millisecond

// Lengths come in milliseconds and are stored in 100 ns units, the cast dropping any fraction. The
// defaults give straight ramps from silence to full level and back, so a test spells out just the
// values it is about. Position, duration and volume are not part of the envelope; they are passed
// to YqAudio_ASRCook.
tYQASR envelope(double attackMs, double releaseMs, int attackCurve = 1, int releaseCurve = 1,
                float start = 0.0f, float sustain = 1.0f, float end = 0.0f)
{
    tYQASR a = {};
    a.flSustain = sustain;
    a.ntAttack = (LONGLONG)(attackMs * kMs);
    a.ntRelease = (LONGLONG)(releaseMs * kMs);
    a.nAttackCurve = attackCurve;
    a.flAttackStart = start;
    a.nReleaseCurve = releaseCurve;
    a.flReleaseEnd = end;
    return a;
}

TEST(KernelAudioMixEx, CookSplitsTheDuration)
{
    struct Case { DWORD rate; double attack, release, duration; LONG cA, cR; LONGLONG cS; };
    // Frames are time multiplied by rate: at 44100 Hz, 10 ms is 441, 20 ms is 882 and 100 ms is
    // 4410, which leaves 4410 - 441 - 882 = 3087 for the sustain. When attack and release together
    // outlast the duration, no sustain is left and the duration is halved between them, the odd
    // frame going to the attack: 101 gives 51 and 50. The split is not proportional, as the last
    // case expects 25 and 25 although its attack is negative.
    const Case cases[] = {
        { 44100, 10, 20, 100, 441, 882, 3087 },
        { 1000, 60, 60, 100, 50, 50, 0 },
        { 1000, 60, 60, 101, 51, 50, 0 },
        { 1000, 0, 0, 5, 0, 0, 5 },
        { 1000, 10, 10, -50, 0, 0, 0 },   // a negative duration holds no frames
        { 1000, -10, 1e13, 50, 25, 25, 0 }, // lengths limited to 0..2^31-1 first
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = wfxOfType(YQST_F32, 1, c.rate);
        tYQASR a = envelope(c.attack, c.release);
        tYQASRCOOK r = {};
        YqAudio_ASRCook(&f, &a, &r, 0, (LONGLONG)(c.duration * kMs), 1.0);
        EXPECT_EQ(r.cAttack, c.cA) << c.duration;
        EXPECT_EQ(r.cRelease, c.cR) << c.duration;
        EXPECT_EQ(r.cSustain, c.cS) << c.duration;
    }
}

TEST(KernelAudioMixEx, CookScalesLevelsByFullScale)
{
    struct Case { int type; double factor; };
    // The 24-in-32 type takes the 24-bit factor, 1 / 2^23, and not that of 32-bit samples, because
    // its full scale is still that of a 24-bit value.
    const Case cases[] = { { YQST_U8, 1 / 128.0 }, { YQST_S8, 1 / 128.0 }, { YQST_S16, 1 / 32768.0 },
                           { YQST_S24, 1 / 8388608.0 }, { YQST_S24IN32, 1 / 8388608.0 },
                           { YQST_S32, 1 / 2147483648.0 }, { YQST_F32, 1 }, { YQST_F64, 1 } };
    for (const Case& c : cases) {
        WAVEFORMATEX f = wfxOfType(c.type, 2, 1000);
        tYQASR a = envelope(10, 10, 1, 1, 0.5f, 0.25f, 0.125f);
        tYQASRCOOK r = {};
        // The volume 2.0 multiplies all three levels before the format factor does: sustain 0.25
        // becomes 0.5, start 0.5 becomes 1.0 and end 0.125 becomes 0.25. Each number here is a
        // power of two, so the products are exact and can be compared with EXPECT_EQ.
        YqAudio_ASRCook(&f, &a, &r, 0, 100 * kMs, 2.0);
        EXPECT_EQ(r.dSustain, 0.5 * c.factor) << c.type;
        EXPECT_EQ(r.dAttackStart, 1.0 * c.factor) << c.type;
        EXPECT_EQ(r.dReleaseEnd, 0.25 * c.factor) << c.type;
    }
}

// Mixes a mono float source of ones into a zero destination under the
// envelope (frames at 1000 Hz) and gives the gains frame by frame.
std::vector<double> gainsOf(const tYQASR& a, LONGLONG duration, size_t frames, LONGLONG position = 0)
{
    // Doubles have the format factor 1, so adding a source of ones to zeros leaves the bare gains
    // in the buffer.
    WAVEFORMATEX f = wfxOfType(YQST_F64, 1, 1000);
    tYQASRCOOK r = {};
    YqAudio_ASRCook(&f, &a, &r, position, duration, 1.0);
    std::vector<double> d(frames, 0.0), s(frames, 1.0);
    EXPECT_EQ(YqAudio_MixEx(&f, d.data(), &f, s.data(), (DWORD)frames, &r), S_OK);
    return d;
}

TEST(KernelAudioMixEx, CurvesOfAttackAndRelease)
{
    struct Case { int attackCurve, releaseCurve; std::vector<double> expect; };
    // Frames 0-3 are the attack, 4-5 the sustain, 6-9 the release and 10-11 the end level. The
    // third 1 in each row is therefore the first release frame, not sustain. Codes of 2 and above
    // bend one way, starting slowly: (1/4)^2 = 1/16 at frame 1. Codes of -2 and below start fast:
    // 1 - (3/4)^2 = 7/16. Codes from -1 to 1 give a line, and 5 and -7 act as 2 and -2.
    const Case cases[] = {
        { 1, 1, { 0, 0.25, 0.5, 0.75, 1, 1, 1, 0.75, 0.5, 0.25, 0, 0 } },
        { 0, -1, { 0, 0.25, 0.5, 0.75, 1, 1, 1, 0.75, 0.5, 0.25, 0, 0 } },
        { 2, 2, { 0, 1 / 16., 4 / 16., 9 / 16., 1, 1, 1, 15 / 16., 12 / 16., 7 / 16., 0, 0 } },
        { -2, -2, { 0, 7 / 16., 12 / 16., 15 / 16., 1, 1, 1, 9 / 16., 4 / 16., 1 / 16., 0, 0 } },
        { 5, -7, { 0, 1 / 16., 4 / 16., 9 / 16., 1, 1, 1, 9 / 16., 4 / 16., 1 / 16., 0, 0 } },
    };
    for (const Case& c : cases) {
        // attack 4 frames, sustain 2, release 4 (10 frames), then the end level
        tYQASR a = envelope(4, 4, c.attackCurve, c.releaseCurve);
        // Ramps of four frames keep every gain a multiple of 1/16, which a double holds exactly,
        // so whole vectors can be compared without a tolerance.
        EXPECT_EQ(gainsOf(a, 10 * kMs, 12), c.expect) << c.attackCurve << " " << c.releaseCurve;
    }
}

TEST(KernelAudioMixEx, SixteenBitSampleAtUnityAddsItsNormalisedValue)
{
    WAVEFORMATEX d = wfxOfType(YQST_F32, 1, 1000), s = wfxOfType(YQST_S16, 1, 1000);
    tYQASR a = envelope(0, 0);
    tYQASRCOOK r = {};
    // The record is cooked for the source format, not the destination, so its gain already
    // contains 1/32768. The mix then gives 0.25 + 16384 / 32768 = 0.75.
    YqAudio_ASRCook(&s, &a, &r, 0, 100 * kMs, 1.0);
    float out = 0.25f;
    int16_t in = 16384;
    EXPECT_EQ(YqAudio_MixEx(&d, &out, &s, &in, 1, &r), S_OK);
    EXPECT_EQ(out, 0.75f);
}

TEST(KernelAudioMixEx, ReCookBeyondTheEndHoldsTheEndLevel)
{
    WAVEFORMATEX f = wfxOfType(YQST_F64, 1, 1000);
    tYQASR a = envelope(4, 4, 2, 2, 0.0f, 1.0f, 0.5f);
    tYQASRCOOK r = {};
    // The result counts the frames left in a ramp and is 0 wherever the gain is constant, whereas
    // cSegmentLeft counts the frames left in any segment. Frame 0 has 4 attack frames ahead; frame
    // 5 is the last of the sustain, so it gives 0 with cSegmentLeft 1; frame 7 has 3 release
    // frames left.
    EXPECT_EQ(YqAudio_ASRCook(&f, &a, &r, 0, 10 * kMs, 1.0), 4);
    EXPECT_EQ(YqAudio_ASRReCook(&r, 5), 0);
    EXPECT_EQ(r.cSegmentLeft, 1);
    EXPECT_EQ(YqAudio_ASRReCook(&r, 7), 3);
    EXPECT_EQ(YqAudio_ASRReCook(&r, 25), 0);
    EXPECT_EQ(r.dGain, 0.5);
    EXPECT_EQ(r.dDelta, 0.0);
    EXPECT_EQ(r.dDelta2, 0.0);
    // Past the release there is no further segment to reach, so the end level is held as a
    // constant segment of the largest possible length.
    EXPECT_EQ(r.cSegmentLeft, LLONG_MAX);
    std::vector<double> d(100, 0.0), s(100, 2.0);
    EXPECT_EQ(YqAudio_MixEx(&f, d.data(), &f, s.data(), 100, &r), S_OK);
    EXPECT_EQ(d, std::vector<double>(100, 1.0));
    // Mixing moves the record on even in this last segment: 25 + 100 = 125 for the position, and
    // the same 100 frames come off cSegmentLeft.
    EXPECT_EQ(r.pos, 125);
    EXPECT_EQ(r.cSegmentLeft, LLONG_MAX - 100);
}

// Positions before the start of an envelope without an attack are in the
// sustain: no division by a zero attack length.
TEST(KernelAudioMixEx, NegativePositionWithoutAttack)
{
    WAVEFORMATEX f = wfxOfType(YQST_F64, 1, 1000);
    tYQASR a = envelope(0, 4);
    tYQASRCOOK r = {};
    // With no attack and a release of 4 in 10 frames, the release starts at frame 6. Seen from
    // position -3 that is 9 frames away, all at the sustain level.
    EXPECT_EQ(YqAudio_ASRCook(&f, &a, &r, -3, 10 * kMs, 1.0), 0);
    EXPECT_EQ(r.dGain, 1.0);
    EXPECT_EQ(r.cSegmentLeft, 9);
}

TEST(KernelAudioMixEx, FallbacksAndResults)
{
    WAVEFORMATEX f32 = wfxOfType(YQST_F32, 2), s16 = wfxOfType(YQST_S16, 2), be = wfxOfType(YQST_S16BE, 2);
    WAVEFORMATEX mono = wfxOfType(YQST_F32, 1);
    tYQASR a = envelope(0, 0, 1, 1, 0.0f, 0.5f, 0.0f);
    tYQASRCOOK r = {};
    YqAudio_ASRCook(&s16, &a, &r, 0, 1000 * kMs, 1.0);
    // The copy is taken before any mix, so the comparison further down also covers the call with
    // zero frames and the one without a ramp.
    const tYQASRCOOK before = r;
    int16_t src[4] = { 16384, -16384, 8192, 0 };
    float fd[4] = { 0, 0, 0, 0 };
    EXPECT_EQ(YqAudio_MixEx(&f32, fd, &s16, src, 0, &r), S_OK);
    // The cooked sustain of 0.5 plays no part without a record: 16384 / 32768 arrives as 0.5, not
    // 0.25.
    EXPECT_EQ(YqAudio_MixEx(&f32, fd, &s16, src, 2, nullptr), S_OK) << "no ramp: a unity mix";
    EXPECT_EQ(fd[0], 0.5f);
    EXPECT_EQ(fd[1], -0.5f);
    EXPECT_EQ(fd[2], 0.25f);
    int16_t id[4] = { 1, 2, 3, 4 };
    // Success with S_FALSE tells the caller that the samples were added but the envelope was not
    // applied: 1 + 16384 = 16385 and 2 - 16384 = -16382. A pair with no mix at all gives E_NOTIMPL
    // instead, and differing channel counts give E_INVALIDARG.
    EXPECT_EQ(YqAudio_MixEx(&s16, id, &s16, src, 2, &r), S_FALSE) << "no ramped kernel";
    EXPECT_EQ(id[0], 16385);
    EXPECT_EQ(id[1], -16382);
    EXPECT_EQ(memcmp(&r, &before, sizeof r), 0) << "the unity fallback leaves the ramp";
    EXPECT_EQ(YqAudio_MixEx(&be, id, &s16, src, 2, &r), E_NOTIMPL);
    EXPECT_EQ(YqAudio_MixEx(&mono, fd, &s16, src, 2, &r), E_INVALIDARG);
    EXPECT_EQ(YqAudio_GetMixExFunction(&s16, &s16), nullptr);
    EXPECT_EQ(YqAudio_GetMixExFunction(&f32, &be), nullptr);
    for (int t : kMixTypes) {
        WAVEFORMATEX st = wfxOfType(t, 2);
        EXPECT_NE(YqAudio_GetMixExFunction(&f32, &st), nullptr) << t;
    }
}

// The level of the envelope at frame t, straight from its curve formulas.
double curveAt(LONGLONG t, LONGLONG cA, LONGLONG cS, LONGLONG cR, int codeA, int codeR,
               double start, double sustain, double end)
{
    // Level at x of L frames between S and E. For S = 0, E = 1, L = 4, x = 1 the three branches
    // give 1/16, 7/16 and 1/4. These closed forms are computed afresh for each frame, so they
    // share no accumulated rounding with a stepped ramp.
    auto seg = [](double S, double E, double L, double x, int code) {
        if (code >= 2)
            return S + (E - S) * (x / L) * (x / L);
        if (code <= -2)
            return E - (E - S) * ((L - x) / L) * ((L - x) / L);
        return S + (E - S) * x / L;
    };
    // Each segment excludes its end frame. This also keeps L from being zero in the division: with
    // cA = 0, no frame from 0 on enters the attack branch.
    if (t < cA)
        return seg(start, sustain, (double)cA, (double)t, codeA);
    if (t < cA + cS)
        return sustain;
    if (t < cA + cS + cR)
        return seg(sustain, end, (double)cR, (double)(t - cA - cS), codeR);
    return end;
}

// A ramp mixed buffer by buffer equals the same ramp mixed in one call,
// sample for sample, whatever the buffer lengths, and follows the curve.
TEST(KernelAudioMixEx, RampContinuesAcrossBuffers)
{
    const int rate = 1000;
    const size_t frames = 3000;
    for (int dt : { YQST_F32, YQST_F64 })
        for (int st : kMixTypes)
            for (int channels : { 1, 2, 3 })
                for (int code : { 1, 2, -2 }) {
                    WAVEFORMATEX df = wfxOfType(dt, channels, rate), sf = wfxOfType(st, channels, rate);
                    // The release takes the negated code, so each pass covers both bends, one per
                    // ramp. The 3000 frames run 500 past the 2500 of the envelope to include the
                    // end level.
                    tYQASR a = envelope(1000, 900, code, -code, 0.125f, 1.0f, 0.25f);
                    const LONGLONG duration = 2500 * kMs; // attack 1000, sustain 600, release 900
                    std::vector<uint8_t> src(frames * channels * bytesOfType(st));
                    for (size_t i = 0; i < frames * channels; ++i)
                        setSampleAt(st, src.data(), i, quarterOf(st));
                    const double norm = isFloatType(st) ? 0.25 : (st == YQST_U8 ? 32 / 128.0 : 0.25);
                    auto whole = samplesOf(dt, frames * channels, 0.0);
                    auto pieces = whole;
                    tYQASRCOOK r1 = {}, r2 = {};
                    YqAudio_ASRCook(&sf, &a, &r1, 0, duration, 1.0);
                    YqAudio_ASRCook(&sf, &a, &r2, 0, duration, 1.0);
                    ASSERT_EQ(YqAudio_MixEx(&df, whole.data(), &sf, src.data(), frames, &r1), S_OK);
                    // The cuts make buffers of a single frame, split the attack at 700, fall
                    // exactly on its end at 1000 and just after it, split the release at 1800 and
                    // leave one last frame alone.
                    const size_t cuts[] = { 0, 1, 700, 1000, 1001, 1800, 2999, frames };
                    for (size_t k = 0; k + 1 < sizeof cuts / sizeof cuts[0]; ++k) {
                        const size_t n = cuts[k + 1] - cuts[k];
                        // r2 is not cooked again between buffers; the position and gain it holds
                        // from the previous call are what join the pieces without a step.
                        ASSERT_EQ(YqAudio_MixEx(&df, pieces.data() + cuts[k] * df.nBlockAlign, &sf,
                                                src.data() + cuts[k] * sf.nBlockAlign, (DWORD)n, &r2), S_OK);
                    }
                    ASSERT_EQ(whole, pieces) << dt << " from " << st << " x" << channels << " curve " << code;
                    EXPECT_EQ(r1.pos, (LONGLONG)frames);
                    EXPECT_EQ(r2.pos, (LONGLONG)frames);
                    for (size_t f = 0; f < frames; f += 37)
                        for (int c = 0; c < channels; ++c) {
                            const double expect = norm * curveAt((LONGLONG)f, 1000, 600, 900, code, -code,
                                                                 0.125, 1.0, 0.25);
                            EXPECT_NEAR(sampleAt(dt, whole.data(), f * channels + c), expect,
                                        dt == YQST_F32 ? 1e-7 : 1e-12)
                                << dt << " from " << st << " frame " << f;
                        }
                }
}

// A one-channel mix reads exactly one source sample per frame: the last
// sample sits right before an inaccessible page.
TEST(KernelAudioMixEx, OneChannelReadsOneSamplePerFrame)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const size_t page = si.dwPageSize;
    uint8_t* mem = (uint8_t*)VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(mem, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(mem + page, page, PAGE_NOACCESS, &old));
    for (int st : kMixTypes) {
        const int frames = 4;
        const size_t bytes = (size_t)frames * bytesOfType(st);
        // The buffer ends exactly at the page boundary, so reading even one byte past the last
        // sample faults instead of passing unnoticed.
        uint8_t* src = mem + page - bytes;
        for (int i = 0; i < frames; ++i)
            setSampleAt(st, src, i, quarterOf(st));
        WAVEFORMATEX df = wfxOfType(YQST_F64, 1, 1000), sf = wfxOfType(st, 1, 1000);
        // An attack of 2 frames gives the gains 0, 0.5, 1, 1, which turn the quarter-scale source
        // into 0, 0.125, 0.25, 0.25. The read is thus checked in a ramp and in a constant segment.
        tYQASR a = envelope(2, 0);
        tYQASRCOOK r = {};
        YqAudio_ASRCook(&sf, &a, &r, 0, 100 * kMs, 1.0);
        double d[frames] = { 0, 0, 0, 0 };
        ASSERT_EQ(YqAudio_MixEx(&df, d, &sf, src, frames, &r), S_OK);
        EXPECT_EQ(d[0], 0.0) << st;
        EXPECT_EQ(d[1], 0.125) << st;
        EXPECT_EQ(d[2], 0.25) << st;
        EXPECT_EQ(d[3], 0.25) << st;
    }
    VirtualFree(mem, 0, MEM_RELEASE);
}

// A 24-in-32 source whose block align counts three bytes per sample still
// steps four bytes per sample across segment boundaries.
TEST(KernelAudioMixEx, SegmentsStepByTheSampleLayout)
{
    WAVEFORMATEX d = wfxOfType(YQST_F64, 2, 1000), s = wfxOfType(YQST_S24IN32, 2, 1000);
    s.nBlockAlign = 6;
    // The attack ends after 2 frames, so the mix must find its place in the source again at frame
    // 2. That is byte 16 by the sample layout; a step of 6 would give byte 12, where the sample is
    // -0.5, and out[4] would have the wrong sign.
    tYQASR a = envelope(2, 0);
    tYQASRCOOK r = {};
    YqAudio_ASRCook(&s, &a, &r, 0, 100 * kMs, 1.0);
    const int32_t src[8] = { 0x400000, -0x400000, 0x400000, -0x400000, 0x400000, -0x400000, 0x200000, 0 };
    double out[8] = {};
    ASSERT_EQ(YqAudio_MixEx(&d, out, &s, src, 4, &r), S_OK);
    const double expect[8] = { 0, 0, 0.25, -0.25, 0.5, -0.5, 0.25, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expect[i]) << i;
}

#ifdef __SSE2__
// The SSE2 two-channel ramps give the bits of the portable kernel, in the
// buffer and in the record, for parabolas, lines and constant gains.
template <class S>
void expectRampSse2MatchesPortable(YQMIXEXFUNCTION sse2)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    // Each row is gain, first difference and second difference: a parabola, a line, a constant, a
    // tiny parabola, gains far beyond the range of float, and NaN.
    const double steps[][3] = { { 0.3, 1e-3, -2e-6 }, { 0.0, 1.0 / 4096, 0.0 }, { 0.7, 0.0, 0.0 },
                                { 1e-5, -3e-7, 1e-9 }, { 1e300, 1e300, 1e300 }, { NAN, 0.0, 0.0 } };
    for (const auto& st : steps)
        for (int frames : { 0, 1, 2, 3, 4, 5, 7, 8, 16, 255, 256, 257, 513, 1000 }) {
            std::vector<uint8_t> src(frames * 2 * S::bytes);
            for (auto& x : src)
                x = (uint8_t)rng();
            // Float sources are rewritten with values from -2 to 2, with an infinity at every
            // ninth sample, so that non-finite products are compared too.
            if (S::isFloat)
                for (int i = 0; i < frames * 2; ++i)
                    setSampleAt(S::type, src.data(), i, i % 9 == 4 ? INFINITY : u(rng));
            std::vector<float> init(frames * 2);
            for (auto& x : init)
                x = (float)u(rng);
            auto a = init, b = init;
            tYQASRCOOK ra = {};
            ra.dGain = st[0];
            ra.dDelta = st[1];
            ra.dDelta2 = st[2];
            tYQASRCOOK rb = ra;
            talunk::audio::rampKernel<talunk::audio::SampleF32, S, 2>(a.data(), src.data(), frames, 2, &ra);
            sse2(b.data(), src.data(), frames, 2, &rb);
            // Bytes are compared because NaN is not equal to itself, and because 0.0 and -0.0
            // would pass as equal.
            ASSERT_EQ(memcmp(a.data(), b.data(), a.size() * 4), 0) << S::type << " frames " << frames;
            ASSERT_EQ(memcmp(&ra, &rb, sizeof ra), 0) << S::type << " frames " << frames;
        }
}

TEST(KernelAudioMixEx, Sse2RampsMatchPortable)
{
    expectRampSse2MatchesPortable<talunk::audio::SampleF32>(talunk::audio::rampStereoF32Sse2<talunk::audio::SampleF32>);
    expectRampSse2MatchesPortable<talunk::audio::SampleS16>(talunk::audio::rampStereoF32Sse2<talunk::audio::SampleS16>);
}

TEST(KernelAudioMixEx, Avx2RampsMatchPortable)
{
    __builtin_cpu_init();
    // Running the AVX2 kernel on a processor without those instructions would end the whole test
    // program, hence the skip.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    expectRampSse2MatchesPortable<talunk::audio::SampleF32>(talunk::audio::rampStereoF32Avx2<talunk::audio::SampleF32>);
    expectRampSse2MatchesPortable<talunk::audio::SampleS16>(talunk::audio::rampStereoF32Avx2<talunk::audio::SampleS16>);
}
#endif

} // namespace
