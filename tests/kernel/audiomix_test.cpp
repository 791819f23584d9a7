// Tests of the interleaved mix kernels and YqAudio_Mix.
#include <gtest/gtest.h>
#include <math.h>
#include <random>
#include "mixtestsamples.h"
#include "../../kernel/audio/mixkernels.h"

namespace {

// d and s are in the stored units of their own type, so 16384 is half scale in 16 bits while a
// float holds 0.5. expect is in the units of dst.
struct MixCase {
    int dst, src;
    double d, s, gain, expect;
    const char* what;
};

// One sample of dst type with value d, mixed with one source sample s.
double mixOne(int dt, double d, int st, double s, double gain)
{
    // The formats are mono, so a single gain is all the mix reads and its address can be passed
    // directly.
    WAVEFORMATEX df = wfxOfType(dt), sf = wfxOfType(st);
    auto db = samplesOf(dt, 1, d), sb = samplesOf(st, 1, s);
    // An ASSERT cannot be used in a function that returns a value, so after a refusal the test
    // goes on with the unmixed sample.
    EXPECT_EQ(YqAudio_Mix(&df, db.data(), &sf, sb.data(), 1, &gain), S_OK);
    return sampleAt(dt, db.data(), 0);
}

// A double holds all 32-bit integers exactly, so the 32-bit rows can be compared without a
// tolerance.
const double k2p31 = 2147483648.0;

// With an integer destination the scaled source is clamped first and the sum clamped again. Float
// 2.0 into -5000 gives 32767 - 5000 = 27767; without the first clamp the sum, 60536, would
// saturate to 32767. Gain 1.0 has its own path, which shifts: -1 from 16 to 8 bits stays -1, while
// at gain 0.999 it truncates to 0. A 24-in-32 word is limited only when it changes to another
// integer type: 0x1000000 onto -0x800000 reaches 0x7FFFFF, not -1.
const MixCase kCases[] = {
    { YQST_S16, YQST_S16, 30000, 10000, 1.0, 32767, "sum saturates at the top" },
    { YQST_S16, YQST_S16, -30000, -10000, 1.0, -32768, "sum saturates at the bottom" },
    { YQST_U8, YQST_U8, 128, 128, 1.0, 128, "8-bit silence stays silence" },
    { YQST_U8, YQST_U8, 200, 200, 1.0, 255, "8-bit +72 +72 saturates" },
    { YQST_U8, YQST_U8, 50, 50, 1.0, 0, "8-bit -78 -78 saturates" },
    { YQST_U8, YQST_S16, 128, -32768, 1.0, 0, "16-bit minimum into 8-bit unsigned" },
    { YQST_S16, YQST_F32, 0, 2.0, 1.0, 32767, "float beyond full scale" },
    { YQST_S16, YQST_F32, -5000, 2.0, 1.0, 27767, "contribution clamped before the sum" },
    { YQST_S16, YQST_F32, 0, -1.0, 1.0, -32768, "float -1.0" },
    { YQST_S8, YQST_S16, 0, -1, 1.0, -1, "unity shift rounds toward minus infinity" },
    { YQST_S8, YQST_S16, 0, -1, 0.999, 0, "gain path truncates toward zero" },
    { YQST_S8, YQST_S16, 0, 255, 1.0, 0, "low bits dropped" },
    { YQST_S16, YQST_S8, 1, -128, 1.0, -32767, "8-bit into 16-bit shifts left" },
    { YQST_S16, YQST_S16, 0, 3, 0.5, 1, "trunc(1.5)" },
    { YQST_S16, YQST_S16, 0, -3, 0.5, -1, "trunc(-1.5)" },
    { YQST_S16, YQST_S16, 0, -32768, -1.0, 32767, "negative gain saturates the contribution" },
    { YQST_S16, YQST_S16, 100, 1, 1e10, 32767, "huge gain" },
    { YQST_S16, YQST_S16, 100, 1, -1e10, -32668, "huge negative gain: contribution clamped" },
    { YQST_S16, YQST_S16, -100, 1, -1e10, -32768, "huge negative gain saturates the sum" },
    { YQST_S16, YQST_S16, 100, 0, 1e300, 100, "huge gain times zero" },
    { YQST_S24IN32, YQST_S24IN32, -0x800000, 0x1000000, 1.0, 0x7FFFFF, "24-in-32 word into itself is unlimited" },
    { YQST_S16, YQST_S24IN32, -32768, 0x1000000, 1.0, -1, "24-in-32 word limited before the shift" },
    { YQST_S8, YQST_S24IN32, 0, -0x2000000, 1.0, -128, "24-in-32 word limited at the bottom" },
    { YQST_S24IN32, YQST_S16, 0x7FFF00, 1, 1.0, 0x7FFFFF, "24-in-32 destination saturates" },
    { YQST_S24, YQST_S24, 0x7FFFFF, 1, 1.0, 0x7FFFFF, "packed 24-bit saturates" },
    { YQST_S24, YQST_S16, 0, 3, 0.5, 384, "packed 24-bit with gain" },
    { YQST_S24, YQST_S16, -1, -3, 0.5, -385, "packed 24-bit with gain, negative" },
    { YQST_S24, YQST_F32, 5, -1e-7, 1.0, 4, "packed 24-bit truncates the recombined sum" },
    { YQST_S32, YQST_S32, 0x7FFFFFFF, 1, 1.0, 0x7FFFFFFF, "32-bit saturates at the top" },
    { YQST_S32, YQST_S32, -k2p31, -1, 1.0, -k2p31, "32-bit saturates at the bottom" },
    { YQST_S32, YQST_S32, 1000, -3, 1.0, 997, "32-bit exact sum" },
    { YQST_S32, YQST_F32, 0, 1.0, 1.0, 0x7FFFFFFF, "float 1.0 into 32-bit" },
    { YQST_S32, YQST_F64, -100, 0.5, 1.0, 0x40000000 - 100, "double into 32-bit" },
    { YQST_S32, YQST_F32, 0, NAN, 1.0, 0, "NaN adds nothing to an integer" },
    { YQST_S16, YQST_F32, 7, NAN, 1.0, 7, "NaN adds nothing to 16-bit" },
    { YQST_F32, YQST_S16, 0.25, 16384, 1.0, 0.75, "16-bit into float" },
    { YQST_F32, YQST_U8, 0, 0, 0.5, -0.5, "8-bit unsigned about its midpoint" },
    { YQST_F64, YQST_F64, 1.0, 0.25, -2.0, 0.5, "double into double takes the gain" },
    { YQST_F32, YQST_F32, 0, 1.0, 1e10, 1e10, "float destination is not limited" },
    { YQST_F64, YQST_S24IN32, 0, 0x1000000, 1.0, 2.0, "24-in-32 word unlimited as float" },
    { YQST_F64, YQST_S24, 0, -0x800000, 0.5, -0.5, "packed 24-bit into double" },
    { YQST_F64, YQST_S32, 1.0, -k2p31, 1.0, 0.0, "32-bit minimum into double" },
};

TEST(KernelAudioMix, EdgeCases)
{
    // The comparison is exact, so a new row needs a result that its destination type can hold;
    // 1e10, for one, is 9765625 * 1024 and fits a float.
    for (const MixCase& c : kCases)
        EXPECT_EQ(mixOne(c.dst, c.d, c.src, c.s, c.gain), c.expect) << c.what;
}

TEST(KernelAudioMix, GainZeroLeavesIntegersAndAddsZeroToFloats)
{
    for (int dt : kMixTypes)
        for (int st : kMixTypes) {
            const double d = quarterOf(dt);
            EXPECT_EQ(mixOne(dt, d, st, quarterOf(st), 0.0), d) << dt << " from " << st;
            // Minus zero compares equal to zero but has another bit pattern, so a kernel that
            // tested the bits would treat it differently.
            EXPECT_EQ(mixOne(dt, d, st, quarterOf(st), -0.0), d) << dt << " from " << st;
        }
}

// Left gain 1, right gain 0: the right channel keeps its value and the left
// one gets what a mono mix gives, for every pair.
TEST(KernelAudioMix, StereoGainsApplyPerChannel)
{
    for (int dt : kMixTypes)
        for (int st : kMixTypes) {
            WAVEFORMATEX df = wfxOfType(dt, 2), sf = wfxOfType(st, 2);
            // Five stereo frames are ten samples: a kernel working in fours has two left to finish
            // singly, still with alternating gains.
            const size_t frames = 5;
            auto db = samplesOf(dt, frames * 2, quarterOf(dt));
            auto sb = samplesOf(st, frames * 2, quarterOf(st));
            const double gains[2] = { 1.0, 0.0 };
            ASSERT_EQ(YqAudio_Mix(&df, db.data(), &sf, sb.data(), frames, gains), S_OK);
            const double left = mixOne(dt, quarterOf(dt), st, quarterOf(st), 1.0);
            // Without this check the test would also pass if the mix did nothing.
            EXPECT_NE(left, quarterOf(dt)) << dt << " from " << st;
            for (size_t f = 0; f < frames; ++f) {
                EXPECT_EQ(sampleAt(dt, db.data(), 2 * f), left) << dt << " from " << st;
                EXPECT_EQ(sampleAt(dt, db.data(), 2 * f + 1), quarterOf(dt)) << dt << " from " << st;
            }
        }
}

// A kernel called with a sample count that is no multiple of the channels
// still gives sample i the gain of channel i mod channels.
TEST(KernelAudioMix, KernelGainsFollowSamplePosition)
{
    // Fetches the kernel itself, because YqAudio_Mix counts in frames and could not ask for 7
    // samples of 3 channels.
    WAVEFORMATEX f = wfxOfType(YQST_F64, 3);
    YQMIXFUNCTION fn = YqAudio_GetMixFunction(&f, &f);
    ASSERT_NE(fn, nullptr);
    std::vector<double> d(7, 0.0), s(7, 1.0);
    const double gains[3] = { 1.0, 2.0, 3.0 };
    // Adds 1.0 times the gain to zeros, so each result shows which gain was used: samples 3 and 6
    // start a new frame and get 1.0 again.
    fn(d.data(), s.data(), 7, 3, gains);
    EXPECT_EQ(d, (std::vector<double>{ 1, 2, 3, 1, 2, 3, 1 }));
}

TEST(KernelAudioMix, SelectorCoversTheEightTypes)
{
    for (int dt : kAllSampleTypes)
        for (int st : kAllSampleTypes) {
            WAVEFORMATEX df = wfxOfType(dt), sf = wfxOfType(st);
            // A kernel is expected exactly when both types are mixable, so a type added to the mix
            // also has to be added to the helper's list.
            const bool both = mixTypeIndexOk(dt) && mixTypeIndexOk(st);
            EXPECT_EQ(YqAudio_GetMixFunction(&df, &sf) != nullptr, both) << dt << " from " << st;
        }
    // Type 0 stands for a format without a sample type; it is refused on either side.
    WAVEFORMATEX adpcm = wfxOfType(0), pcm = wfxOfType(YQST_S16);
    EXPECT_EQ(YqAudio_GetMixFunction(&adpcm, &pcm), nullptr);
    EXPECT_EQ(YqAudio_GetMixFunction(&pcm, &adpcm), nullptr);
}

TEST(KernelAudioMix, MixResults)
{
    WAVEFORMATEX s16 = wfxOfType(YQST_S16, 2), be = wfxOfType(YQST_S16BE, 2), mono = wfxOfType(YQST_S16, 1);
    auto d = samplesOf(YQST_S16, 4, 100), s = samplesOf(YQST_S16, 4, 5);
    const double gains[2] = { 1.0, 1.0 };
    // With no frames the mix succeeds even for big-endian samples, which are refused as soon as
    // there is something to mix.
    EXPECT_EQ(YqAudio_Mix(&be, d.data(), &be, s.data(), 0, gains), S_OK);
    EXPECT_EQ(YqAudio_Mix(&be, d.data(), &s16, s.data(), 2, gains), E_NOTIMPL);
    EXPECT_EQ(YqAudio_Mix(&s16, d.data(), &be, s.data(), 2, gains), E_NOTIMPL);
    // Both types are mixable here, so the unequal channel counts are the sole reason for the
    // refusal.
    EXPECT_EQ(YqAudio_Mix(&mono, d.data(), &s16, s.data(), 2, gains), E_INVALIDARG);
    // Covers all four calls above, the one without frames included.
    EXPECT_EQ(d, samplesOf(YQST_S16, 4, 100)) << "a refused mix writes nothing";
    EXPECT_EQ(YqAudio_Mix(&s16, d.data(), &s16, s.data(), 2, gains), S_OK);
    EXPECT_EQ(d, samplesOf(YQST_S16, 4, 105));
}

// Mixing a buffer into itself adds it to itself for every pair of equal types.
TEST(KernelAudioMix, SameBufferAddsToItself)
{
    for (int t : kMixTypes) {
        // A kernel has to read a source sample before it writes the same place, or it would add a
        // value that is already mixed.
        WAVEFORMATEX f = wfxOfType(t);
        const double q = quarterOf(t);
        auto b = samplesOf(t, 3, q);
        const double g = 1.0;
        ASSERT_EQ(YqAudio_Mix(&f, b.data(), &f, b.data(), 3, &g), S_OK);
        // Unsigned 8-bit samples swing about 128, so the distance from 128 is what doubles: 160
        // would become 192, not 320.
        const double expect = t == YQST_U8 ? 128 + 2 * (q - 128) : 2 * q;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(sampleAt(t, b.data(), i), expect) << t;
    }
}

// Random stored bytes of the type, with the floating types' edge values
// (infinities, NaN, denormals, values beyond full scale) spread in.
std::vector<uint8_t> randomBytes(int type, size_t n, unsigned seed)
{
    // The seed fixes the sequence, so a failure comes back with the same data on the next run.
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n * bytesOfType(type));
    for (auto& x : b)
        x = (uint8_t)rng();
    // Raw random bits would make floats of wildly different sizes, so they are replaced by values
    // up to twice full scale.
    if (isFloatType(type)) {
        std::uniform_real_distribution<double> u(-2.0, 2.0);
        // 1e-310 is a denormal only as a double and -1e-40 only as a float, so both widths meet
        // one.
        const double edges[] = { INFINITY, -INFINITY, NAN, 1e-310, -1e-40, 1e30, 1.0, -1.0, 0.0, -0.0 };
        // Samples 3, 8, 13 and so on take the edge values in turn. All ten need 49 samples, so of
        // the lengths used below only 1000 gets through the list.
        for (size_t i = 0; i < n; ++i)
            setSampleAt(type, b.data(), i, i % 5 == 3 ? edges[(i / 5) % 10] : u(rng));
    }
    return b;
}

// Runs a vector kernel and the portable one on identical buffers and demands identical bytes. The
// portable kernel thus defines the result, and a change to its rounding or clamping has to be made
// in the vector kernels too. The AVX2 kernels go through here as well.
template <class D, class S>
void expectSse2MatchesPortable(YQMIXFUNCTION sse2)
{
    const int dt = D::type, st = S::type;
    // Only the first gains, as many as there are channels, take part. The set 1.0, 0.5, 1.0
    // catches a kernel that decides on its unity path from the first gain alone.
    const double gainSets[][3] = { { 1.0, 1.0, 1.0 }, { 0.7, -0.5, 2.0 }, { 1e10, 0.0, 1.0 },
                                   { 1.0, 0.5, 1.0 }, { NAN, 1.0, 1.0 }, { -1.0, 1e-300, 0.0 } };
    // The lengths lie around multiples of 4, 8 and 16 to reach both the vector loops and their
    // leftovers, and many are no whole number of frames. The offset moves the start by up to three
    // samples, so most runs begin at an address that is not aligned for vectors.
    for (const auto& gains : gainSets)
        for (int channels : { 1, 2, 3 })
            for (int n : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20, 33, 1000 })
                for (int offset = 0; offset < 4; ++offset) {
                    // The four extra samples make room for the largest offset of 3. They are part
                    // of the comparison, so a write before or behind the n samples is found too.
                    const auto src = randomBytes(st, n + 4, n * 7 + offset);
                    const auto dst = randomBytes(dt, n + 4, n * 13 + offset + 1);
                    auto a = dst, b = dst;
                    const uint8_t* s = src.data() + offset * S::bytes;
                    talunk::audio::mixKernel<D, S>(a.data() + offset * D::bytes, s, n, channels, gains);
                    sse2(b.data() + offset * D::bytes, s, n, channels, gains);
                    ASSERT_EQ(a, b) << dt << " from " << st << " n " << n << " channels " << channels
                                    << " gains " << gains[0] << " " << gains[1];
                    // Mixing in place needs samples of equal width, so it is tried only for equal
                    // types. Source and destination overlap completely, never by a part.
                    if (dt == st) {
                        auto c = src, e = src;
                        talunk::audio::mixKernel<D, S>(c.data() + offset * D::bytes, c.data() + offset * S::bytes, n, channels, gains);
                        sse2(e.data() + offset * D::bytes, e.data() + offset * S::bytes, n, channels, gains);
                        ASSERT_EQ(c, e) << "in place " << dt << " n " << n << " channels " << channels;
                    }
                }
}

#ifdef __SSE2__
TEST(KernelAudioMix, Sse2KernelsMatchPortable)
{
    using namespace talunk::audio;
    // The template arguments are destination, then source, and have to agree with the kernel
    // passed in. All kernels share one function type, so the compiler does not notice a mismatch.
    expectSse2MatchesPortable<SampleF32, SampleF32>(mixF32fromF32Sse2);
    expectSse2MatchesPortable<SampleF64, SampleF64>(mixF64fromF64Sse2);
    expectSse2MatchesPortable<SampleF32, SampleS16>(mixF32fromS16Sse2);
    expectSse2MatchesPortable<SampleS16, SampleS16>(mixS16fromS16Sse2);
}

TEST(KernelAudioMix, Avx2KernelsMatchPortable)
{
    using namespace talunk::audio;
    // __builtin_cpu_supports reads data that this call fills in.
    __builtin_cpu_init();
    // The surrounding __SSE2__ only tells what the compiler targets. AVX2 has to be asked for at
    // run time, as its instructions would end the test program on a processor without them.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    expectSse2MatchesPortable<SampleF32, SampleF32>(mixF32fromF32Avx2);
    expectSse2MatchesPortable<SampleF32, SampleS16>(mixF32fromS16Avx2);
}
#endif

} // namespace
