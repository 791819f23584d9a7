// Tests of the WAVE and AIFF header reader on hand-made files, damaged ones
// among them.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include "talunk.h"
#include "temp_file.h"
#include "test_paths.h"

namespace {

// Big-endian pieces of AIFF files.
struct BeBytes : Bytes {
    // Hides the base method of the same name to return BeBytes&, so that be32, be16 and ext can
    // follow it in one chain; str and fill below do the same.
    BeBytes& fourcc(const char* s) { Bytes::fourcc(s); return *this; }
    BeBytes& str(const char* s, size_t n) { Bytes::str(s, n); return *this; }
    BeBytes& fill(size_t n, unsigned char c = 0) { Bytes::fill(n, c); return *this; }
    BeBytes& be32(unsigned long x) { for (int i = 3; i >= 0; --i) v.push_back((unsigned char)(x >> (8 * i))); return *this; }
    BeBytes& be16(unsigned x) { v.push_back((unsigned char)(x >> 8)); v.push_back((unsigned char)x); return *this; }
    // An 80-bit extended value of an integer rate.
    BeBytes& ext(unsigned long rate)
    {
        // Shifts the rate up until bit 63 is set, since the format stores the leading one, and
        // lowers the exponent once per shift. 44100 is 0xAC44, 16 bits wide: 48 shifts, exponent
        // 16383 + 63 - 48 = 16398, mantissa bytes AC 44 and six zeros. A rate of 0 is written as
        // ten zero bytes.
        int e = 0;
        unsigned long long m = rate;
        while (m && !(m & 0x8000000000000000ull)) { m <<= 1; ++e; }
        be16(rate ? (unsigned)(16383 + 63 - e) : 0);
        for (int i = 7; i >= 0; --i) v.push_back((unsigned char)(m >> (8 * i)));
        return *this;
    }
};

// Takes align and bits as given, so that a caller can make them disagree. A dataSizeField of
// 0xFFFFFFFF stands for the true dataBytes; another value changes only the header, not the bytes
// in the file.
Bytes wave(WORD tag, WORD channels, DWORD rate, WORD bits, WORD align, DWORD dataBytes, DWORD fmtSize = 16,
           DWORD dataSizeField = 0xFFFFFFFF)
{
    Bytes b;
    b.fourcc("RIFF").u32(0).fourcc("WAVE");
    b.fourcc("fmt ").u32(fmtSize);
    Bytes f;
    f.v.push_back((unsigned char)tag); f.v.push_back((unsigned char)(tag >> 8));
    f.v.push_back((unsigned char)channels); f.v.push_back((unsigned char)(channels >> 8));
    f.u32(rate).u32(rate * align);
    f.v.push_back((unsigned char)align); f.v.push_back((unsigned char)(align >> 8));
    f.v.push_back((unsigned char)bits); f.v.push_back((unsigned char)(bits >> 8));
    // Cuts or pads the 16 plain bytes to fmtSize: 14 loses the bits per sample, 40 leaves 24 zero
    // bytes for the extensible fields.
    f.v.resize(fmtSize < 16 ? fmtSize : 16);
    f.v.resize(fmtSize, 0);
    b.raw(f.v.data(), f.v.size());
    if (fmtSize & 1)
        b.fill(1);
    // A chunk between fmt and data makes the reader walk by chunk sizes; one that expected data
    // right after fmt would miss it.
    b.fourcc("LIST").u32(4).fourcc("INFO");
    b.fourcc("data").u32(dataSizeField == 0xFFFFFFFF ? dataBytes : dataSizeField).fill(dataBytes, 0x11);
    // The RIFF size leaves out the first 8 bytes, so it can only be filled in once the file is
    // complete.
    DWORD riff = (DWORD)b.v.size() - 8;
    memcpy(&b.v[4], &riff, 4);
    return b;
}

// The sound starts at 12 + 26 + 12 + 16 = 66 bytes plus offset. The SSND size counts its two
// 4-byte fields and the skipped offset bytes as well as the sound, unless ssndSizeField replaces
// it.
BeBytes aiff(const char* form, WORD channels, DWORD frames, WORD bits, DWORD rate, DWORD ssndBytes,
             DWORD offset = 0, DWORD ssndSizeField = 0xFFFFFFFF)
{
    BeBytes b;
    b.fourcc("FORM").be32(0).fourcc(form);
    b.fourcc("COMM").be32(18).be16(channels).be32(frames).be16(bits).ext(rate);
    // Three bytes of text need a pad byte that the size does not count; a walk that ignores it
    // lands one byte early and never sees SSND.
    b.fourcc("ANNO").be32(3).str("abc", 3).fill(1);
    b.fourcc("SSND").be32(ssndSizeField == 0xFFFFFFFF ? ssndBytes + 8 + offset : ssndSizeField)
        .be32(offset).be32(0).fill(offset + ssndBytes, 0x22);
    DWORD size = (DWORD)b.v.size() - 8;
    b.v[4] = (BYTE)(size >> 24); b.v[5] = (BYTE)(size >> 16); b.v[6] = (BYTE)(size >> 8); b.v[7] = (BYTE)size;
    return b;
}

struct Read {
    bool ok;
    WAVEFORMATEX wfx;
    ULONGLONG frames, offset;
};

Read readFile(const Bytes& bytes)
{
    TempFile f(bytes.v);
    Read r{};
    // Starting from 99 rather than 0 shows up a reader that succeeds without writing these.
    ULONGLONG frames = 99, offset = 99;
    WAVEFORMATEX* w = YqGetFileWfx(f.path().c_str(), &frames, &offset);
    r.ok = w != nullptr;
    if (w) {
        r.wfx = *w;
        // The caller owns the returned structure, so its fixed part is copied out before the
        // release.
        free(w);
    }
    r.frames = frames;
    r.offset = offset;
    return r;
}

}  // namespace

TEST(AudioFileFormat, WaveWidthsGiveFramesAndOffset)
{
    struct Case { WORD tag, channels, bits; } cases[] = {
        {1, 1, 8}, {1, 2, 16}, {1, 2, 24}, {1, 1, 32}, {3, 2, 32}, {3, 1, 64}, {0xFE02, 2, 16}};
    for (const Case& c : cases) {
        WORD align = (WORD)(c.channels * c.bits / 8);
        // Adds half a frame where align allows it: at align 4 the data is 404 + 2 = 406 bytes,
        // still 101 frames.
        Read r = readFile(wave(c.tag, c.channels, 48000, c.bits, align, align * 101 + align / 2));
        ASSERT_TRUE(r.ok) << c.tag << " " << c.bits;
        EXPECT_EQ(r.wfx.wFormatTag, c.tag);
        EXPECT_EQ(r.wfx.nBlockAlign, align);
        EXPECT_EQ(r.wfx.cbSize, 0);
        EXPECT_EQ(r.frames, 101u);  // a part of a frame is no frame
        EXPECT_EQ(r.offset, 12u + 8 + 16 + 12 + 8);
    }
}

TEST(AudioFileFormat, ExtensibleMapsToItsSubformat)
{
    for (WORD sub : {1, 3}) {
        // 80 bytes in frames of 8 give the 10 frames expected below. The 32-bit width suits both
        // integer and float samples, so only the subformat tells them apart.
        Bytes b = wave(0xFFFE, 2, 44100, 32, 8, 80, 40);
        // cbSize 22, valid bits, channel mask, subformat GUID.
        size_t fmt = 20;
        b.v[fmt + 16] = 22;
        b.v[fmt + 18] = 32;
        static const BYTE guid[16] = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        memcpy(&b.v[fmt + 24], guid, 16);
        b.v[fmt + 24] = (BYTE)sub;
        Read r = readFile(b);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.wfx.wFormatTag, sub);
        EXPECT_EQ(r.frames, 10u);
        b.v[fmt + 24] = 2;  // ADPCM subformat: not accepted
        EXPECT_FALSE(readFile(b).ok);
    }
}

TEST(AudioFileFormat, DamagedWaveHeadersAreRefused)
{
    // The rows with align 0 also guard a division by the frame size. The 39-bit row has a matching
    // align if 39 / 8 is rounded down to 4, so the width itself has to be checked. An fmt chunk of
    // 18 bytes ends right after cbSize, before any subformat.
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"stereo 16-bit with align 3", wave(1, 2, 44100, 16, 3, 40)},
        {"fmt of 14 bytes", wave(1, 2, 44100, 16, 4, 40, 14)},
        {"no channels", wave(1, 0, 44100, 16, 0, 40)},
        {"no bits", wave(1, 2, 44100, 0, 0, 40)},
        {"4 bits", wave(1, 2, 44100, 4, 0, 40)},
        {"float of 39 bits in frames of 4 bytes", wave(3, 1, 44100, 39, 4, 40)},
        {"float of 16 bits", wave(3, 1, 44100, 16, 2, 40)},
        {"rate 0", wave(1, 2, 0, 16, 4, 40)},
        {"ADPCM tag", wave(2, 2, 44100, 4, 2048, 40)},
        {"extensible without room for its subformat", wave(0xFFFE, 2, 44100, 16, 4, 40, 18)},
        {"empty file", Bytes{}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readFile(c.bytes).ok) << c.name;
}

TEST(AudioFileFormat, DataSizePastTheEndCountsOnlyFramesInTheFile)
{
    // The header claims 0x7FFFFFF0 bytes but only 400 follow, and 400 / 4 gives 100 frames.
    Read r = readFile(wave(1, 2, 44100, 16, 4, 400, 16, 0x7FFFFFF0));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.frames, 100u);
}

TEST(AudioFileFormat, AiffGivesBigEndianTagsAndCommFrames)
{
    Read r = readFile(aiff("AIFF", 2, 1000, 16, 44100, 4000));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.wfx.wFormatTag, 0xFE02);
    EXPECT_EQ(r.wfx.nBlockAlign, 4);
    EXPECT_EQ(r.wfx.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(r.wfx.nSamplesPerSec, 44100u);
    EXPECT_EQ(r.frames, 1000u);
    EXPECT_EQ(r.offset, 12u + 26 + 12 + 16);

    r = readFile(aiff("AIFF", 1, 50, 8, 8000, 60));  // COMM frames below the data
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.wfx.wFormatTag, 0xFE01);
    EXPECT_EQ(r.frames, 50u);

    // The smaller count wins: COMM says 500, but 400 bytes of 16-bit mono hold 200. In the file
    // before it COMM's 50 was below the 60 in the data.
    r = readFile(aiff("AIFF", 1, 500, 16, 22050, 400, 6));  // SSND offset skipped
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.frames, 200u);
    EXPECT_EQ(r.offset, 12u + 26 + 12 + 16 + 6);
}

TEST(AudioFileFormat, AiffOddWidthsTakeWholeBytes)
{
    // Widths round up to whole bytes, and the format reports the rounded width: 12 bits become 16
    // in 2 bytes, 1 bit becomes 8.
    struct Case { WORD bits, bytes; } cases[] = {{12, 2}, {20, 3}, {24, 3}, {1, 1}};
    for (const Case& c : cases) {
        Read r = readFile(aiff("AIFF", 2, 10, c.bits, 44100, 2 * c.bytes * 10));
        ASSERT_TRUE(r.ok) << c.bits;
        EXPECT_EQ(r.wfx.nBlockAlign, 2 * c.bytes) << c.bits;
        EXPECT_EQ(r.wfx.wBitsPerSample, 8 * c.bytes) << c.bits;
        EXPECT_EQ(r.frames, 10u) << c.bits;
    }
}

TEST(AudioFileFormat, DamagedAiffHeadersAreRefused)
{
    // An SSND of 4 bytes cannot hold its own two fields. In the last row the bytes for offset 100
    // are in the file, but the stated size of 48 leaves only 40 after the fields.
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"AIFC form", aiff("AIFC", 2, 10, 16, 44100, 40)},
        {"no channels", aiff("AIFF", 0, 10, 16, 44100, 40)},
        {"no bits", aiff("AIFF", 2, 10, 0, 44100, 40)},
        {"33 bits", aiff("AIFF", 2, 10, 33, 44100, 40)},
        {"rate 0", aiff("AIFF", 2, 10, 16, 0, 40)},
        {"SSND of 4 bytes", aiff("AIFF", 2, 10, 16, 44100, 40, 0, 4)},
        {"SSND offset past its size", aiff("AIFF", 2, 10, 16, 44100, 40, 100, 48)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readFile(c.bytes).ok) << c.name;
    // A chunk size that runs past the form stops the walk without a hang.
    BeBytes b = aiff("AIFF", 2, 10, 16, 44100, 40);
    // This is the top byte of the ANNO size, which turns 3 into 0xFF000003. SSND comes after ANNO,
    // so no sound is found.
    b.v[12 + 26 + 4] = 0xFF;
    EXPECT_FALSE(readFile(b).ok);
}

TEST(AudioFileFormat, NegativeExtendedRateMeans44100)
{
    // The stored rate differs from 44100, so the expected value can only come from the fallback. A
    // rate of 0, by contrast, is refused.
    BeBytes b = aiff("AIFF", 1, 10, 16, 8000, 20);
    b.v[12 + 8 + 8] |= 0x80;  // sign bit of the rate
    Read r = readFile(b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.wfx.nSamplesPerSec, 44100u);
}

TEST(AudioFileFormat, MissingFileGivesNull)
{
    EXPECT_EQ(YqGetFileWfx("Z:\\no\\such\\file.wav", nullptr, nullptr), nullptr);
}

// Reads every in_* file of the interop folder and reports what it found:
// "name tag channels rate bits align frames offset", or "name null".
TEST(DISABLED_AudioFileFormatInterop, ReadToolFiles)
{
    std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    std::string report;
    for (const std::string& name : filesMatching(dir, "in_*")) {
        ULONGLONG frames = 0, offset = 0;
        WAVEFORMATEX* w = YqGetFileWfx((dir + "\\" + name).c_str(), &frames, &offset);
        char line[200];
        if (w)
            snprintf(line, sizeof(line), "%s %u %u %lu %u %u %llu %llu\n", name.c_str(), w->wFormatTag, w->nChannels,
                     w->nSamplesPerSec, w->wBitsPerSample, w->nBlockAlign, frames, offset);
        else
            snprintf(line, sizeof(line), "%s null\n", name.c_str());
        // Also reached with null, which free accepts.
        free(w);
        report += line;
    }
    ASSERT_TRUE(writeWholeFile(dir + "\\read.txt", report.data(), report.size()));
}
