// Tests of the per-channel copy and mix kernels, YqAudio_CopyChannels and
// YqAudio_MixChannels.
#include <gtest/gtest.h>
#include <math.h>
#include "mixtestsamples.h"

namespace {

// Values worth converting for each type: both range ends, zero, small
// values of both signs, and for 24-in-32 and floats values beyond the range.
std::vector<double> valuesOf(int type)
{
    // Neighbours such as 255 and 256 differ in both of their low bytes, so a kernel that drops or
    // swaps a byte gives a visibly different value.
    switch (type) {
    case YQST_U8: return { 0, 1, 127, 128, 129, 200, 255 };
    case YQST_S8: return { -128, -1, 0, 1, 77, 127 };
    case YQST_S16: return { -32768, -255, -1, 0, 1, 255, 256, 32767 };
    case YQST_S24: return { -8388608, -257, -1, 0, 1, 256, 8388607 };
    case YQST_S24IN32: return { -8388608, -1, 0, 1, 8388607, 16777216, -33554432 };
    case YQST_S32: return { -2147483648.0, -65537, -1, 0, 1, 16777216, 2147483647 };
    // The floating-point types: full scale is 1.0, so 2.0 and 1e10 lie beyond it, 1e-9 is far
    // below one 16-bit step, and NAN has no integer equivalent.
    default: return { -1e10, -1.0, -0.5, -1e-9, 0.0, 1e-9, 0.3, 0.99999, 1.0, 2.0, 1e10, NAN };
    }
}

// An interleaved buffer of `channels` channels whose channel `which` holds
// the values and whose other channels hold `fill`.
std::vector<uint8_t> withChannel(int type, int channels, int which, const std::vector<double>& v, double fill)
{
    auto b = samplesOf(type, v.size() * channels, fill);
    // Samples are indexed across all channels: frame 1 of channel 2 in a three-channel buffer is
    // sample 1 x 3 + 2 = 5.
    for (size_t f = 0; f < v.size(); ++f)
        setSampleAt(type, b.data(), f * channels + which, v[f]);
    return b;
}

// The reverse of withChannel. The frame count comes from the buffer size: 24 bytes of 16-bit
// samples in 3 channels make 24 / 2 / 3 = 4 frames.
std::vector<double> channelOf(int type, const std::vector<uint8_t>& b, int channels, int which)
{
    std::vector<double> v;
    for (size_t f = 0; f < b.size() / bytesOfType(type) / channels; ++f)
        v.push_back(sampleAt(type, b.data(), f * channels + which));
    return v;
}

// Equal values, a NaN matching a NaN.
void expectSameValues(const std::vector<double>& a, const std::vector<double>& b, const char* what, int dt, int st)
{
    // Stops this helper before the loop could read past the shorter vector.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // A NaN compares unequal even to itself, so EXPECT_EQ would fail on a matching pair.
        if (!(isnan(a[i]) && isnan(b[i]))) {
            EXPECT_EQ(a[i], b[i]) << what << ": " << dt << " from " << st << " at " << i;
        }
    }
}

// A channel copied by a channel kernel equals the whole-buffer conversion
// of that channel at gain 1.0, and the other channels stay as they were.
TEST(KernelAudioChannels, CopyKernelsConvertLikeTheBufferCopy)
{
    // Every destination type is paired with every source type, equal types included.
    for (int dt : kMixTypes)
        for (int st : kMixTypes) {
            const auto v = valuesOf(st);
            WAVEFORMATEX d1 = wfxOfType(dt, 1), s1 = wfxOfType(st, 1);
            // The channel counts differ, 3 and 2, so that a kernel using one side's stride for the
            // other reads or writes the wrong samples.
            WAVEFORMATEX d3 = wfxOfType(dt, 3), s2 = wfxOfType(st, 2);
            YQCOPYCHANNELSFUNCTION fn = YqAudio_GetCopyChannelsFunction(&d3, &s2);
            ASSERT_NE(fn, nullptr);
            auto mono = samplesOf(st, v.size(), 0);
            for (size_t i = 0; i < v.size(); ++i)
                setSampleAt(st, mono.data(), i, v[i]);
            auto ref = samplesOf(dt, v.size(), 0);
            // The reference goes through the whole-buffer copy in mono, where no channel stepping
            // is involved.
            ASSERT_EQ(YqAudio_Copy(&d1, ref.data(), &s1, mono.data(), (DWORD)v.size(), 1.0f), S_OK);
            // The unused source channel holds a quarter value rather than zero, so reading the
            // wrong channel shows up.
            auto src = withChannel(st, 2, 1, v, quarterOf(st));
            auto dst = samplesOf(dt, v.size() * 3, quarterOf(dt));
            // The arguments are buffer, channel count and channel index for each side, then
            // frames: source channel 1 of 2 goes to destination channel 2 of 3.
            fn(dst.data(), 3, 2, src.data(), 2, 1, (int)v.size());
            expectSameValues(channelOf(dt, dst, 3, 2), channelOf(dt, ref, 1, 0), "copied channel", dt, st);
            EXPECT_EQ(channelOf(dt, dst, 3, 0), std::vector<double>(v.size(), quarterOf(dt)));
            EXPECT_EQ(channelOf(dt, dst, 3, 1), std::vector<double>(v.size(), quarterOf(dt)));
        }
}

// A channel mixed by a channel kernel equals the interleaved mix of that
// channel with the same gain; the gain applies to every source type.
TEST(KernelAudioChannels, MixKernelsMixLikeTheBufferMix)
{
    // Of the gains, -1.0 inverts the source, 0.0 should add nothing for finite samples, and 1e10
    // drives nearly all nonzero ones out of range.
    for (int dt : kMixTypes)
        for (int st : kMixTypes)
            for (double gain : { 1.0, 0.5, -1.0, 0.0, 1e10 }) {
                const auto v = valuesOf(st);
                WAVEFORMATEX d1 = wfxOfType(dt, 1), s1 = wfxOfType(st, 1);
                WAVEFORMATEX d2 = wfxOfType(dt, 2), s3 = wfxOfType(st, 3);
                YQMIXCHANNELSFUNCTION fn = YqAudio_GetMixChannelsFunction(&d2, &s3);
                ASSERT_NE(fn, nullptr);
                auto mono = withChannel(st, 1, 0, v, 0);
                // Reference and tested buffer start from the same nonzero level, so a kernel that
                // overwrites instead of adding is caught.
                auto ref = samplesOf(dt, v.size(), quarterOf(dt));
                ASSERT_EQ(YqAudio_Mix(&d1, ref.data(), &s1, mono.data(), (DWORD)v.size(), &gain), S_OK);
                auto src = withChannel(st, 3, 2, v, quarterOf(st));
                auto dst = samplesOf(dt, v.size() * 2, quarterOf(dt));
                // Destination channel 0 of 2 takes source channel 2 of 3, so both strides and both
                // offsets differ. The gain is passed by value here, while YqAudio_Mix reads it
                // through a pointer.
                fn(dst.data(), 2, 0, src.data(), 3, 2, (int)v.size(), gain);
                expectSameValues(channelOf(dt, dst, 2, 0), channelOf(dt, ref, 1, 0), "mixed channel", dt, st);
                EXPECT_EQ(channelOf(dt, dst, 2, 1), std::vector<double>(v.size(), quarterOf(dt)));
            }
}

struct MapCase {
    int srcChannels, dstChannels;
    // Indexed by source channel, giving the destination channel; expectFrom is the same routing
    // seen from the other side.
    std::vector<int> map;
    std::vector<int> expectFrom; // per destination channel: source channel, or -1 to keep
};

// Source channel c holds 1000 x (c + 1); untouched destination channels hold 7.
TEST(KernelAudioChannels, CopyChannelsFollowsTheMap)
{
    // A destination outside the range drops its source channel: with { 0, 2, 1 } into two
    // channels, source 1 is dropped and source 2 lands in channel 1. When two sources share a
    // target, as in { 0, 0 }, the later one wins.
    const MapCase cases[] = {
        { 1, 2, { 1 }, { -1, 0 } },
        { 2, 1, { -1, 0 }, { 1 } },
        { 3, 2, { 0, 2, 1 }, { 0, 2 } },
        { 2, 3, { 0, 0 }, { 1, -1, -1 } },
        { 3, 2, { -5, 7, -1 }, { -1, -1 } },
    };
    for (const MapCase& c : cases) {
        WAVEFORMATEX df = wfxOfType(YQST_S16, c.dstChannels), sf = wfxOfType(YQST_S16, c.srcChannels);
        const int frames = 4;
        std::vector<int16_t> src(frames * c.srcChannels), dst(frames * c.dstChannels, 7);
        // Adding the frame number makes each sample distinct: source channel 1 in frame 3 holds
        // 2003, so a wrong frame is noticed as well as a wrong channel.
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.srcChannels; ++ch)
                src[f * c.srcChannels + ch] = (int16_t)(1000 * (ch + 1) + f);
        ASSERT_EQ(YqAudio_CopyChannels(&df, dst.data(), &sf, src.data(), frames, c.map.data()), S_OK);
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.dstChannels; ++ch) {
                const int from = c.expectFrom[ch];
                EXPECT_EQ(dst[f * c.dstChannels + ch], from < 0 ? 7 : 1000 * (from + 1) + f)
                    << c.srcChannels << " to " << c.dstChannels << " channel " << ch;
            }
    }
}

TEST(KernelAudioChannels, CopyChannelsResults)
{
    WAVEFORMATEX s16 = wfxOfType(YQST_S16, 2), f32 = wfxOfType(YQST_F32, 2), mono = wfxOfType(YQST_S16, 1);
    WAVEFORMATEX be = wfxOfType(YQST_S16BE, 1);
    int16_t src[4] = { 16384, -16384, 8192, 0 };
    float out[4] = { 9, 9, 9, 9 };
    const int swap[2] = { 1, 0 };
    // Had the swap been applied, out[0] would be -0.5. The values are the samples divided by
    // 32768, as in 16384 / 32768 = 0.5.
    EXPECT_EQ(YqAudio_CopyChannels(&f32, out, &s16, src, 2, swap), S_OK) << "equal counts ignore the map";
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], 0.25f);
    int16_t m[2] = { 5, 5 };
    // There is no kernel for the big-endian type, but with zero frames the next call succeeds for
    // the same formats and leaves the buffer alone.
    EXPECT_EQ(YqAudio_CopyChannels(&be, m, &s16, src, 2, swap), E_NOTIMPL);
    EXPECT_EQ(YqAudio_CopyChannels(&be, m, &s16, src, 0, swap), S_OK);
    EXPECT_EQ(m[0], 5);
    // The map sends source 0 to channel 1, which mono lacks, and source 1 to channel 0, so m
    // receives the right-hand samples -16384 and 0.
    EXPECT_EQ(YqAudio_CopyChannels(&mono, m, &s16, src, 2, swap), S_OK);
    EXPECT_EQ(m[0], -16384);
    EXPECT_EQ(m[1], 0);
    m[0] = m[1] = 5;
    // Without a map there is no way to pair two channels with one, and nothing may be written
    // before the refusal.
    EXPECT_EQ(YqAudio_CopyChannels(&mono, m, &s16, src, 2, nullptr), E_INVALIDARG) << "no map, counts differ";
    EXPECT_EQ(m[0], 5);
    EXPECT_EQ(m[1], 5);
    // The lookup functions signal an unsupported type with null, on the destination side here and
    // on the source side below.
    EXPECT_EQ(YqAudio_GetCopyChannelsFunction(&be, &s16), nullptr);
    EXPECT_EQ(YqAudio_GetMixChannelsFunction(&s16, &be), nullptr);
}

TEST(KernelAudioChannels, MixChannelsRoutesAndWeighs)
{
    WAVEFORMATEX st16 = wfxOfType(YQST_S16, 2), mono16 = wfxOfType(YQST_S16, 1);
    WAVEFORMATEX monoF = wfxOfType(YQST_F32, 1), stU8 = wfxOfType(YQST_U8, 2), monoU8 = wfxOfType(YQST_U8, 1);
    const int swap[2] = { 1, 0 }, right[1] = { 1 };
    const double unity[2] = { 1.0, 1.0 }, half[2] = { 0.5, 0.5 };
    {
        // A swapped mix would give 12 and 21 instead of 11 and 22.
        int16_t d[2] = { 10, 20 }, s[2] = { 1, 2 };
        EXPECT_EQ(YqAudio_MixChannels(&st16, d, &st16, s, 1, swap, unity), S_OK);
        EXPECT_EQ(d[0], 11) << "equal counts mix straight through";
        EXPECT_EQ(d[1], 22);
    }
    {
        // The mono source is sent to channel 1 only: 20 + 3 = 23 and 40 - 3 = 37, while channel 0
        // keeps 10 and 30.
        int16_t d[4] = { 10, 20, 30, 40 }, s[2] = { 3, -3 };
        EXPECT_EQ(YqAudio_MixChannels(&st16, d, &mono16, s, 2, right, unity), S_OK);
        EXPECT_EQ(d[0], 10);
        EXPECT_EQ(d[1], 23);
        EXPECT_EQ(d[2], 30);
        EXPECT_EQ(d[3], 37);
        // Mixes on top of the previous result. The scaled sample is cut toward zero before it is
        // added: 1.5 becomes 1 and 23 + 1 = 24; -1.5 becomes -1 and 37 - 1 = 36.
        EXPECT_EQ(YqAudio_MixChannels(&st16, d, &mono16, s, 2, right, half), S_OK);
        EXPECT_EQ(d[1], 24) << "the gain applies to a 16-bit source";
        EXPECT_EQ(d[3], 36);
    }
    {
        int16_t d[2] = { 0, 0 };
        float s[1] = { 0.3f };
        EXPECT_EQ(YqAudio_MixChannels(&st16, d, &monoF, s, 1, right, half), S_OK);
        // About 4915.2, cut to 4915. The cast of 0.3f to double repeats the float's own rounding
        // in the expected value.
        EXPECT_EQ(d[1], (int16_t)trunc(0.5 * (double)0.3f * 32768));
    }
    {
        // Unsigned 8-bit silence is 128, so the source samples count as 0 and +72: 200 stays 200,
        // and 50 + 72 = 122.
        uint8_t d[4] = { 128, 200, 128, 50 }, s[2] = { 128, 200 };
        const int to[1] = { 1 };
        EXPECT_EQ(YqAudio_MixChannels(&stU8, d, &monoU8, s, 2, to, unity), S_OK);
        EXPECT_EQ(d[1], 200);
        EXPECT_EQ(d[3], 122);
        // Here 200 + 72 = 272 exceeds the type and must stop at 255 rather than wrap round to 16.
        uint8_t e[4] = { 128, 200, 128, 200 };
        EXPECT_EQ(YqAudio_MixChannels(&stU8, e, &monoU8, s, 2, to, unity), S_OK);
        EXPECT_EQ(e[1], 200);
        EXPECT_EQ(e[3], 255);
    }
    int16_t d[2] = { 1, 1 }, s[2] = { 1, 1 };
    WAVEFORMATEX be = wfxOfType(YQST_S16BE, 2);
    EXPECT_EQ(YqAudio_MixChannels(&be, d, &mono16, s, 1, right, unity), E_NOTIMPL);
    // Zero frames succeed even for a type that has no mix kernel, as with the copy.
    EXPECT_EQ(YqAudio_MixChannels(&be, d, &mono16, s, 0, right, unity), S_OK);
    EXPECT_EQ(YqAudio_MixChannels(&st16, d, &mono16, s, 1, nullptr, unity), E_INVALIDARG)
        << "no map and different counts";
    // Neither the two refusals nor the empty mix may have changed the destination.
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 1);
}

} // namespace
