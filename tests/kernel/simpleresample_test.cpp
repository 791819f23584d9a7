// The block-fitting converter and frame reversal.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "talunk.h"
#include "test_waveformat.h"

namespace {

struct Inst {
    HYQRESAMPLEINSTANCE h = nullptr;
    ~Inst() { YqAudio_ResampleClose(h); }
};

WAVEFORMATEX fmt(WORD tag, int channels, int bits) { return testWaveFormat(tag, channels, bits); }

} // namespace

TEST(KernelResampleStupid, FitsBlocksByLinearInterpolation)
{
    Inst r;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 44100, 1, 1), S_OK);
    float buf[8] = {0.2f, 0.6f, 0.0f, 1.0f};
    // Equal counts: unchanged, b returned.
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, buf, 4, buf, 4), 4);
    EXPECT_EQ(buf[1], 0.6f);
    // Downsampling 4 to 2 averages pairs.
    float down[2];
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, down, 2, buf, 4), 2);
    EXPECT_FLOAT_EQ(down[0], 0.4f);
    EXPECT_FLOAT_EQ(down[1], 0.5f);
    // Zero frames: the last source frame becomes the history.
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, down, 0, buf, 4), 0);
    EXPECT_EQ(r.h->history[0], 1.0);
    // Upsampling 2 to 4 in place starts from the history.
    float up[4] = {0.2f, 0.6f};
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, up, 4, up, 2), 4);
    EXPECT_FLOAT_EQ(up[0], 1.0f + (0.2f - 1.0f) / 2);
    EXPECT_FLOAT_EQ(up[1], 0.2f);
    EXPECT_FLOAT_EQ(up[2], 0.4f);
    EXPECT_FLOAT_EQ(up[3], 0.6f);
    EXPECT_FLOAT_EQ((float)r.h->history[0], 0.6f);
    // No source frame at all: the block holds the history, nothing is read.
    float empty[3] = {9, 9, 9};
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, empty, 3, nullptr, 0), 3);
    for (float v : empty)
        EXPECT_FLOAT_EQ(v, 0.6f);
}

TEST(KernelResampleStupid, IntegerTypesUseIntegerSteps)
{
    Inst r;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_PCM8, 8000, 8000, 2, 1), S_OK);
    unsigned char src[8] = {128, 0, 138, 10, 158, 20, 178, 30}, out[4];
    EXPECT_EQ(YqAudio_ResampleStupid(r.h, out, 2, src, 4), 2);
    EXPECT_EQ(out[0], 133);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 168);
    EXPECT_EQ(out[3], 25);
    Inst s;
    ASSERT_EQ(YqAudio_ResampleOpen(&s.h, YQST_PCM24, 8000, 8000, 1, 0x100), S_OK);
    unsigned char a24[6] = {0x10, 0x00, 0x00, 0x30, 0x00, 0x00}, o24[12];
    EXPECT_EQ(YqAudio_ResampleStupid(s.h, o24, 4, a24, 2), 4);
    EXPECT_EQ(o24[0], 0x08);  // halfway from the zero history
    EXPECT_EQ(o24[3], 0x10);
    EXPECT_EQ(o24[6], 0x20);
    EXPECT_EQ(o24[9], 0x30);
}

TEST(FrameReverse, ReversesWholeFramesAndConvertsFirst)
{
    WAVEFORMATEX d2 = fmt(WAVE_FORMAT_IEEE_FLOAT, 2, 64);
    double f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = i;
    EXPECT_EQ(YqAudio_Reverse(&d2, f, &d2, f, 5, 1.0f), S_OK);
    double want[10] = {8, 9, 6, 7, 4, 5, 2, 3, 0, 1};
    EXPECT_EQ(memcmp(f, want, sizeof f), 0);

    WAVEFORMATEX s16 = fmt(WAVE_FORMAT_PCM, 1, 16);
    short s[3] = {1000, -2000, 3000};
    EXPECT_EQ(YqAudio_Reverse(&s16, s, &s16, s, 3, 0.5f), S_OK);
    EXPECT_EQ(s[0], 1500);
    EXPECT_EQ(s[1], -1000);
    EXPECT_EQ(s[2], 500);

    WAVEFORMATEX f32 = fmt(WAVE_FORMAT_IEEE_FLOAT, 1, 32);
    short in[2] = {16384, -32768};
    float out[2];
    EXPECT_EQ(YqAudio_Reverse(&f32, out, &s16, in, 2, 1.0f), S_OK);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(YqAudio_Reverse(&f32, out, &s16, in, 0, 1.0f), S_OK);
}

TEST(KernelResampleStupid, RefusesUnsupportedTypes)
{
    EXPECT_EQ(YqAudio_ResampleStupid(nullptr, nullptr, 1, nullptr, 1), -1);
}
