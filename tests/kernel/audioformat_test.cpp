/*
 * Checks the helpers that classify, repair, compare, silence and describe a WAVEFORMATEX, and the
 * intersection of two regions. Most tests build their formats with wfx(), which can produce a
 * block align that contradicts the other fields, and then run a table of cases through one
 * function. Buffers and results are filled with marker values beforehand, so that a write outside
 * the expected place, or by a call that should leave them alone, is noticed. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "audiowfx.h"
#include "talunk.h"

namespace {

// An align of 0 asks for the computed one, in which bits / 8 rounds down: 20 bits count as 2 bytes
// per sample. The byte rate follows the align in use, even a wrong one.
WAVEFORMATEX wfx(WORD tag, WORD bits, WORD channels = 2, WORD align = 0)
{
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = bits;
    w.nBlockAlign = align ? align : (WORD)(channels * (bits / 8));
    w.nAvgBytesPerSec = 44100u * w.nBlockAlign;
    return w;
}

} // namespace

TEST(AudioFormat, SampleTypeByTagAndBits)
{
    // A type of 0 means that the pair has none. Byte order means nothing for single bytes, so
    // 0xFE02 with 8 bits shares type 16 with plain PCM, and 0xFE01 differs from plain PCM only at
    // 8 bits. Tag 0xFFFE has no type here, so an extensible format has to be mapped to its
    // subformat first.
    struct Case { WORD tag, bits; int type; } cases[] = {
        { 1, 8, 16 }, { 1, 16, 17 }, { 1, 24, 18 }, { 1, 32, 19 }, { 1, 20, 0 }, { 1, 64, 0 },
        { 0xFE01, 8, 49 }, { 0xFE01, 16, 17 }, { 0xFE01, 24, 18 }, { 0xFE01, 32, 19 }, { 0xFE01, 12, 0 },
        { 3, 32, 32 }, { 3, 64, 33 }, { 3, 16, 0 },
        { 0xFE00, 24, 48 }, { 0xFE00, 32, 48 }, { 0xFE00, 16, 0 },
        { 0xFE02, 8, 16 }, { 0xFE02, 16, 64 }, { 0xFE02, 24, 65 }, { 0xFE02, 32, 66 }, { 0xFE02, 64, 0 },
        { 2, 16, 0 }, { 0xFFFE, 16, 0 }, { 0x55, 16, 0 }, { 0, 16, 0 },
    };
    for (const Case& c : cases) {
        // Channels and block align are not consulted.
        WAVEFORMATEX w = wfx(c.tag, c.bits, 7, 1);
        EXPECT_EQ((int)YqAudio_GetSampleType(&w), c.type) << "tag " << c.tag << " bits " << c.bits;
    }
}

TEST(AudioFormat, NormalizeFactor)
{
    // The factor is 2 to the power bits - 1, the size of the most negative sample; for widths
    // outside these four it is 1.0.
    EXPECT_EQ(YqAudio_GetNormalizeFactor(8), 128.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(16), 32768.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(24), 8388608.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(32), 2147483648.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(0), 1.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(20), 1.0);
    EXPECT_EQ(YqAudio_GetNormalizeFactor(64), 1.0);
}

TEST(AudioFormat, FixBadWfxRepairsPcmOnly)
{
    // 20 bits round up to 24, and the align becomes 2 * 3 = 6. The byte rate keeps its odd value,
    // so a caller that relies on it has to recompute it.
    WAVEFORMATEX w = wfx(1, 20, 2, 5);
    w.nAvgBytesPerSec = 12345;
    EXPECT_TRUE(YqAudio_FixBadWfx(&w));
    EXPECT_EQ(w.wBitsPerSample, 24);
    EXPECT_EQ(w.nBlockAlign, 6);
    EXPECT_EQ(w.nAvgBytesPerSec, 12345u);

    // A consistent format returns FALSE and stays the same in every byte.
    WAVEFORMATEX ok = wfx(1, 16, 2);
    WAVEFORMATEX before = ok;
    EXPECT_FALSE(YqAudio_FixBadWfx(&ok));
    EXPECT_EQ(memcmp(&ok, &before, sizeof ok), 0);

    // The width is fine here; the wrong align alone is enough for a repair, to 6 * 2 = 12.
    WAVEFORMATEX align = wfx(1, 16, 6, 4);
    EXPECT_TRUE(YqAudio_FixBadWfx(&align));
    EXPECT_EQ(align.nBlockAlign, 12);

    WAVEFORMATEX other = wfx(3, 20, 2, 5);
    EXPECT_FALSE(YqAudio_FixBadWfx(&other));
    EXPECT_EQ(other.wBitsPerSample, 20);
    EXPECT_EQ(other.nBlockAlign, 5);
}

TEST(AudioFormat, IsEqualFormatIgnoresAlignRateAndExtra)
{
    WAVEFORMATEX a = wfx(1, 16, 2), b = a;
    b.nBlockAlign = 99;
    b.nAvgBytesPerSec = 1;
    b.cbSize = 22;
    EXPECT_TRUE(YqAudio_IsEqualFormat(&a, &b));
    // Each copy changes one of the four fields that do count. The last one has the same sample
    // type as 16-bit PCM, yet a different tag makes it unequal.
    WAVEFORMATEX c = a; c.nChannels = 1;
    WAVEFORMATEX d = a; d.nSamplesPerSec = 48000;
    WAVEFORMATEX e = a; e.wBitsPerSample = 24;
    WAVEFORMATEX f = a; f.wFormatTag = 0xFE01;
    for (const WAVEFORMATEX* x : { &c, &d, &e, &f })
        EXPECT_FALSE(YqAudio_IsEqualFormat(&a, x));
}

TEST(AudioFormat, FillSilenceByTag)
{
    // Silence is 0x80 only for unsigned 8-bit samples and 0 for the rest. A fill of -1 marks a tag
    // that is refused with the buffer left as it was.
    struct Case { WORD tag, bits; int fill; } cases[] = {
        { 1, 8, 0x80 }, { 0xFE02, 8, 0x80 }, { 0xFE01, 8, 0 }, { 1, 16, 0 }, { 1, 24, 0 },
        { 0xFE02, 16, 0 }, { 3, 32, 0 }, { 3, 64, 0 }, { 0xFE00, 24, 0 }, { 0x55, 16, -1 },
    };
    for (const Case& c : cases) {
        // Three channels of odd widths leave a tail that is not a whole word.
        WAVEFORMATEX w = wfx(c.tag, c.bits, 3, c.tag == 0xFE00 ? 12 : 0);
        const unsigned frames = 5;
        // Four bytes past the last frame catch a fill that rounds up to whole words: three 8-bit
        // channels over 5 frames make 15 bytes, which would become 16.
        std::vector<unsigned char> buf(w.nBlockAlign * frames + 4, 0x5A);
        HRESULT hr = YqAudio_FillSilence(&w, buf.data(), frames);
        const size_t n = (size_t)w.nBlockAlign * frames;
        if (c.fill < 0) {
            EXPECT_EQ(hr, E_FAIL);
            for (unsigned char b : buf) EXPECT_EQ(b, 0x5A);
            continue;
        }
        EXPECT_EQ(hr, S_OK);
        for (size_t i = 0; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], i < n ? c.fill : 0x5A) << "tag " << c.tag << " byte " << i;
    }
    WAVEFORMATEX bad = wfx(0x55, 16);
    // With no frames the call succeeds before it looks at the tag or the buffer.
    EXPECT_EQ(YqAudio_FillSilence(&bad, nullptr, 0), S_OK);
}

TEST(AudioFormat, FillSilenceChannelTouchesOnlyThatChannel)
{
    struct Case { WORD tag, bits; WORD width; unsigned char fill; } cases[] = {
        { 1, 8, 1, 0x80 }, { 0xFE02, 8, 1, 0x80 }, { 0xFE01, 8, 1, 0 }, { 1, 16, 2, 0 },
        { 1, 24, 3, 0 }, { 0xFE02, 24, 3, 0 }, { 0xFE00, 24, 4, 0 }, { 0xFE00, 32, 4, 0 },
        { 1, 32, 4, 0 }, { 3, 32, 4, 0 }, { 3, 64, 8, 0 },
    };
    for (const Case& c : cases) {
        const WORD channels = 3;
        WAVEFORMATEX w = wfx(c.tag, c.bits, channels, (WORD)(c.width * channels));
        const unsigned frames = 4;
        std::vector<unsigned char> buf(w.nBlockAlign * frames, 0x5A);
        // Channel 1 is the middle of three, so a write that strays to either side hits a
        // neighbour.
        ASSERT_EQ(YqAudio_FillSilenceChannel(&w, buf.data(), 1, frames), S_OK);
        for (size_t i = 0; i < buf.size(); ++i) {
            // Takes the byte's place within its frame, then the channel it falls in: for packed
            // 24-bit a frame has 9 bytes, and bytes 3 to 5 belong to channel 1.
            const bool inChannel = (i % w.nBlockAlign) / c.width == 1;
            EXPECT_EQ(buf[i], inChannel ? c.fill : 0x5A) << "tag " << c.tag << " bits " << c.bits << " byte " << i;
        }
    }
}

TEST(AudioFormat, FillSilenceChannelRefusals)
{
    WAVEFORMATEX st = wfx(1, 16, 2);
    short buf[4] = { 1, 2, 3, 4 };
    // Channels count from 0, so 2 is out of range for stereo.
    EXPECT_EQ(YqAudio_FillSilenceChannel(&st, buf, 2, 2), E_FAIL);
    EXPECT_EQ(YqAudio_FillSilenceChannel(&st, buf, 0, 0), S_OK);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(YqAudio_FillSilenceChannel(&st, buf, 1, 2), S_OK);
    EXPECT_EQ(buf[0], 1); EXPECT_EQ(buf[1], 0); EXPECT_EQ(buf[2], 3); EXPECT_EQ(buf[3], 0);
    // An align of 6 would fit 3-byte samples, but a 20-bit width has no sample type and is refused
    // all the same.
    WAVEFORMATEX odd = wfx(1, 20, 2, 6);
    EXPECT_EQ(YqAudio_FillSilenceChannel(&odd, buf, 0, 1), E_FAIL);
    WAVEFORMATEX f16 = wfx(3, 16, 2);
    EXPECT_EQ(YqAudio_FillSilenceChannel(&f16, buf, 0, 1), E_FAIL);
    WAVEFORMATEX alaw = wfx(6, 8, 2);
    EXPECT_EQ(YqAudio_FillSilenceChannel(&alaw, buf, 0, 1), E_FAIL);
    // One channel goes through the whole-buffer fill.
    WAVEFORMATEX mono8 = wfx(1, 8, 1);
    unsigned char b8[3] = { 1, 2, 3 };
    EXPECT_EQ(YqAudio_FillSilenceChannel(&mono8, b8, 0, 3), S_OK);
    EXPECT_EQ(b8[0], 0x80); EXPECT_EQ(b8[2], 0x80);
}

TEST(AudioFormat, IntersectRegions)
{
    // A region is a start and a length, its end not included, so regions that only touch do not
    // overlap. For { 0, 10 } and { 5, 100 } the later start is 5 and the earlier end 10, which
    // gives { 5, 5 }. The last row ends at the largest signed 64-bit value, where one more would
    // overflow.
    struct Case { YQLLREGION a, b; BOOL overlap; YQLLREGION out; } cases[] = {
        { { 0, 10 }, { 10, 5 }, FALSE, {} },
        { { 10, 5 }, { 0, 10 }, FALSE, {} },
        { { 0, 10 }, { 5, 100 }, TRUE, { 5, 5 } },
        { { 5, 100 }, { 0, 10 }, TRUE, { 5, 5 } },
        { { 0, 100 }, { 20, 10 }, TRUE, { 20, 10 } },
        { { 20, 10 }, { 0, 100 }, TRUE, { 20, 10 } },
        { { 7, 3 }, { 7, 9 }, TRUE, { 7, 3 } },
        { { 7, 0 }, { 7, 9 }, TRUE, { 7, 0 } }, // an empty region at a shared start still counts
        { { 7, 9 }, { 3, 0 }, FALSE, {} },
        { { -50, 60 }, { -5, 2 }, TRUE, { -5, 2 } },
        { { 0x7000000000000000LL, 0x0FFFFFFFFFFFFFFFLL }, { 0x7FFFFFFFFFFFFFF0LL, 8 }, TRUE,
          { 0x7FFFFFFFFFFFFFF0LL, 8 } },
    };
    for (const Case& c : cases) {
        // These values must survive when there is no overlap.
        YQLLREGION out = { 111, 222 };
        EXPECT_EQ(YqIntersectRegionLongLong(&out, &c.a, &c.b), c.overlap);
        if (c.overlap) {
            EXPECT_EQ(out.start, c.out.start);
            EXPECT_EQ(out.length, c.out.length);
        } else {
            EXPECT_EQ(out.start, 111);
            EXPECT_EQ(out.length, 222);
        }
    }
    // The result may overwrite either argument.
    YQLLREGION a = { 0, 10 }, b = { 5, 100 };
    // Storing the new start before reading the old end would break this: a would end at 5 + 10 =
    // 15 and get length 10.
    EXPECT_TRUE(YqIntersectRegionLongLong(&a, &a, &b));
    EXPECT_EQ(a.start, 5); EXPECT_EQ(a.length, 5);
    YQLLREGION c = { 0, 10 }, d = { 5, 100 };
    EXPECT_TRUE(YqIntersectRegionLongLong(&d, &c, &d));
    EXPECT_EQ(d.start, 5); EXPECT_EQ(d.length, 5);
}

TEST(AudioFormatText, TagNamesAndDescriptions)
{
    char buf[128];
    struct { unsigned tag; const char* name; } tags[] = {
        {1, "PCM"}, {3, "PCM (float)"}, {0xFE00, "PCM (unpacked)"}, {0xFE01, "PCM (signed)"},
        {0xFE02, "PCM (big endian)"},
    };
    for (auto& t : tags) {
        EXPECT_EQ(YqAudio_GetTagText(t.tag, buf, sizeof buf), S_OK);
        EXPECT_STREQ(buf, t.name);
    }
    char small[4] = "xyz";
    EXPECT_EQ(YqAudio_GetTagText(1, small, 3), S_OK);
    EXPECT_STREQ(small, "PC");   // cut to size - 1 and terminated
    EXPECT_EQ(YqAudio_GetTagText(1, nullptr, 0), S_OK);
    // A tag no codec knows.
    EXPECT_EQ(YqAudio_GetTagText(0xBEEF, buf, sizeof buf), E_FAIL);
    EXPECT_STREQ(buf, "Unknown");

    char probe[32];
    // The exact text is compared only where 1000 prints as 1,000 followed by a comma; other number
    // formatting leaves just the looser checks.
    YqPrintF(probe, "$d$, ", 1000);
    WAVEFORMATEX w = {1, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(YqAudio_GetAttribsText(&w, buf, sizeof buf), S_OK);
    if (std::string(probe) == "1,000, ") {
        EXPECT_STREQ(buf, "44,100 Hz, 16-bit, Stereo");
    }
    // Channels and align change together, because an align that does not fit the channels leads to
    // the other path tried at the end.
    w.nChannels = 1;
    w.nBlockAlign = 2;
    YqAudio_GetAttribsText(&w, buf, sizeof buf);
    EXPECT_NE(strstr(buf, "Mono"), nullptr) << buf;
    w.nChannels = 6;
    w.nBlockAlign = 12;
    YqAudio_GetAttribsText(&w, buf, sizeof buf);
    EXPECT_NE(strstr(buf, "6 Channels"), nullptr) << buf;
    w.nBlockAlign = 5;   // not a plain layout: the compression manager is asked
    w.wFormatTag = 0xBEEF;
    EXPECT_EQ(YqAudio_GetAttribsText(&w, buf, sizeof buf), E_FAIL);
    EXPECT_STREQ(buf, "Unknown");
}
