// Channel change, extraction and mono averaging over the sample types.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "talunk.h"
#include "test_waveformat.h"

namespace {

// Feeds tiny hand-made sample buffers to the three channel routines and compares the results
// exactly. ChannelChange sums a frame down to one channel or copies one channel to many,
// MonoChannel writes a frame's mean to every channel, and ExtractChannel picks one channel by
// index. A format built here describes the source, and the last argument counts frames, not
// samples. Several calls pass the same buffer as source and destination, so working in place is
// part of what is checked.
WAVEFORMATEX fmt(WORD tag, int channels, int bits) { return testWaveFormat(tag, channels, bits); }

} // namespace

TEST(KernelChannelChange, SumAndMeanOf16BitFrames)
{
    WAVEFORMATEX st = fmt(WAVE_FORMAT_PCM, 2, 16);
    // The sum 40000 does not fit a short and is clamped to 32767, while the mean has to come from
    // the unclamped sum to be 20000.
    short a[2] = {20000, 20000}, mono[1] = {0}, avg[2];
    EXPECT_EQ(YqAudio_ChannelChange(mono, 1, a, &st, 1), S_OK);
    EXPECT_EQ(mono[0], 32767);
    EXPECT_EQ(YqAudio_MonoChannel(avg, a, &st, 1), S_OK);
    EXPECT_EQ(avg[0], 20000);
    EXPECT_EQ(avg[1], 20000);
    // (3 - 4) / 2 is 0 because the division truncates toward zero; an arithmetic shift would give
    // -1.
    short b[2] = {3, -4};
    EXPECT_EQ(YqAudio_MonoChannel(b, b, &st, 1), S_OK);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
}

TEST(KernelChannelChange, DownmixSaturatesPerType)
{
    // 8-bit: (200-128)+(250-128) = 194 -> 127 -> 255; 24-bit: sum saturates at 0x7FFFFF.
    WAVEFORMATEX u8 = fmt(WAVE_FORMAT_PCM, 2, 8);
    unsigned char b8[2] = {200, 250}, o8 = 0;
    EXPECT_EQ(YqAudio_ChannelChange(&o8, 1, b8, &u8, 1), S_OK);
    EXPECT_EQ(o8, 255);
    WAVEFORMATEX s24 = fmt(WAVE_FORMAT_PCM, 2, 24);
    // Samples are little-endian: 0x600000 + 0x000001 = 0x600001, stored as 01 00 60.
    unsigned char b24[6] = {0x00, 0x00, 0x60, 0x01, 0x00, 0x00}, o24[3];
    EXPECT_EQ(YqAudio_ChannelChange(o24, 1, b24, &s24, 1), S_OK);
    EXPECT_EQ(o24[0], 0x01);
    EXPECT_EQ(o24[2], 0x60);
    unsigned char big[6] = {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(YqAudio_ChannelChange(o24, 1, big, &s24, 1), S_OK);
    EXPECT_EQ(o24[0], 0xFF);
    EXPECT_EQ(o24[1], 0xFF);
    EXPECT_EQ(o24[2], 0x7F);
    WAVEFORMATEX f = fmt(WAVE_FORMAT_IEEE_FLOAT, 3, 32);
    float fl[3] = {0.75f, 0.5f, 0.25f}, of;
    EXPECT_EQ(YqAudio_ChannelChange(&of, 1, fl, &f, 1), S_OK);
    EXPECT_EQ(of, 1.5f);  // not limited
}

TEST(KernelChannelChange, MonoToSixInPlace)
{
    WAVEFORMATEX m = fmt(WAVE_FORMAT_PCM, 1, 16);
    // The five mono samples sit at the front of a buffer sized for 30. A plain front-to-back copy
    // would overwrite samples 1 to 4 with 100 while writing frame 0.
    std::vector<short> buf(6 * 5, -1);
    for (int i = 0; i < 5; ++i)
        buf[i] = (short)(100 + i);
    EXPECT_EQ(YqAudio_ChannelChange(buf.data(), 6, buf.data(), &m, 5), S_OK);
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(buf[i * 6 + c], 100 + i);
}

TEST(KernelChannelChange, RefusesWhatItCannotDo)
{
    WAVEFORMATEX st = fmt(WAVE_FORMAT_PCM, 2, 16), quad = fmt(WAVE_FORMAT_PCM, 4, 16);
    WAVEFORMATEX dbl = fmt(WAVE_FORMAT_IEEE_FLOAT, 2, 64), s32 = fmt(WAVE_FORMAT_PCM, 2, 32);
    short buf[16] = {};
    // Neither 2 to 4 nor 4 to 2 channels is supported.
    EXPECT_EQ(YqAudio_ChannelChange(buf, 4, buf, &st, 1), E_FAIL);
    EXPECT_EQ(YqAudio_ChannelChange(buf, 2, buf, &quad, 1), E_FAIL);
    EXPECT_EQ(YqAudio_ExtractChannel(buf, 0, buf, &dbl, 1), E_FAIL);
    // 32-bit PCM is refused here although MonoChannel accepts it.
    EXPECT_EQ(YqAudio_ChannelChange(buf, 1, buf, &s32, 1), E_FAIL);
    // Channel indices are zero-based, so 2 is already past the end of a stereo frame.
    EXPECT_EQ(YqAudio_ExtractChannel(buf, 2, buf, &st, 1), E_FAIL);
    EXPECT_EQ(YqAudio_ExtractChannel(buf, -1, buf, &st, 1), E_FAIL);
    EXPECT_EQ(YqAudio_MonoChannel(buf, buf, &dbl, 1), E_FAIL);
}

TEST(KernelChannelChange, MeansOf32BitAnd8BitFrames)
{
    WAVEFORMATEX s32 = fmt(WAVE_FORMAT_PCM, 2, 32);
    // The sum 0xC0000000 exceeds a signed 32-bit int, so it has to be formed in a wider type.
    int f[2] = {0x60000000, 0x60000000};
    EXPECT_EQ(YqAudio_MonoChannel(f, f, &s32, 1), S_OK);
    EXPECT_EQ(f[0], 0x60000000);
    EXPECT_EQ(f[1], 0x60000000);
    WAVEFORMATEX u8 = fmt(WAVE_FORMAT_PCM, 3, 8);
    // The raw bytes are averaged: 257 / 3 = 85. Averaging around 128 would give -127 / 3 = -42,
    // thus 86.
    unsigned char b[3] = {0, 255, 2};
    EXPECT_EQ(YqAudio_MonoChannel(b, b, &u8, 1), S_OK);
    EXPECT_EQ(b[0], 85);
    EXPECT_EQ(b[2], 85);
}

TEST(KernelChannelChange, ExtractsOneChannel)
{
    WAVEFORMATEX s24 = fmt(WAVE_FORMAT_PCM, 2, 24);
    // A frame is 6 bytes, so channel 1 is bytes 3 to 5 and 9 to 11.
    unsigned char src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x80}, out[6];
    EXPECT_EQ(YqAudio_ExtractChannel(out, 1, src, &s24, 2), S_OK);
    unsigned char want[6] = {4, 5, 6, 10, 11, 0x80};
    EXPECT_EQ(memcmp(out, want, 6), 0);
    WAVEFORMATEX f = fmt(WAVE_FORMAT_IEEE_FLOAT, 3, 32);
    float fs[6] = {1, 2, 3, 4, 5, 6}, fo[2];
    EXPECT_EQ(YqAudio_ExtractChannel(fo, 2, fs, &f, 2), S_OK);
    EXPECT_EQ(fo[0], 3.0f);
    EXPECT_EQ(fo[1], 6.0f);
}
