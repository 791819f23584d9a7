// Windows half of interop/aiff_test.py: reads the AIFF and AIFC files that
// sox and ffmpeg made, and writes AIFF files for the tools to read.
#include <gtest/gtest.h>
#include "test_paths.h"
#include "wavfixture.h"

namespace {

// Only the write test needs this: it goes to writeWav as the last argument, while the read test
// opens files by path alone.
const LONG kAiffCookie = 2;

}  // namespace

// Each in_* file: a line "name tag channels rate bits frames" in read.txt
// and every frame, as handed out, in name.reads.
TEST(DISABLED_AiffInterop, ReadToolFiles)
{
    // Both tests are disabled, so gtest runs them only on request. Every path is built from this
    // folder name, so an empty one ends the test at once.
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*")) {
        // The pattern in_* also matches the .reads files written below, so a second run over the
        // same folder would otherwise open its own output as audio.
        if (name.find(".reads") != std::string::npos)
            continue;
        std::string path = out + "\\" + name;
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK) << name;
        YQSTREAMINFO si;
        ASSERT_EQ(YqGetStreamInfo(file, 0, &si, 0), S_OK) << name;
        // Copied by value because f is still used after YqFreeStreamInfo has released the format
        // that si points to.
        const WAVEFORMATEX f = *(const WAVEFORMATEX*)si.format;
        const LONGLONG frames = si.sampleCount;
        YqFreeStreamInfo(&si);
        report += name + " " + std::to_string(f.wFormatTag) + " " + std::to_string(f.nChannels) + " " +
                  std::to_string(f.nSamplesPerSec) + " " + std::to_string(f.wBitsPerSample) + " " +
                  std::to_string(frames) + "\n";
        IYqDataStream* ds = nullptr;
        ASSERT_EQ(YqGetStream(&ds, file, 0, 0, nullptr), S_OK) << name;
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        std::string reads;
        // Holds 997 sample frames, which is 3988 bytes for 16-bit stereo. Reads start at 0, 997,
        // 1994 and so on, so they rarely fall on round positions.
        std::vector<char> buf((size_t)997 * f.nBlockAlign);
        for (LONGLONG pos = 0; pos < frames;) {
            LONG got = 0;
            ASSERT_EQ(a->ReadAt(pos, buf.data(), 997, &got), S_OK) << name << " at " << pos;
            // A successful read of nothing would leave pos where it is and the loop would never
            // end.
            ASSERT_GT(got, 0) << name;
            reads.append(buf.data(), (size_t)got * f.nBlockAlign);
            pos += got;
        }
        ASSERT_TRUE(writeWholeFile(path + ".reads", reads.data(), reads.size()));
        ds->Release();
        YqCloseFile(file);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\read.txt", report.data(), report.size()));
}

// out_<bits>_<channels>_<rate>.aif from the 16-bit or 32-bit little-endian
// source src_<bits>_<channels>.raw of the script.
TEST(DISABLED_AiffInterop, WriteFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    // The row {16, 24, 6, 96000} reads src_16_6.raw and writes out_24_6_96000.aif, so the writer
    // has to widen the samples. Rows may share a source: the three 16-bit stereo rows all read
    // src_16_2.raw.
    struct Case { WORD sourceBits, bits, channels; DWORD rate; } cases[] = {
        {16, 16, 2, 44100}, {16, 8, 1, 8000}, {16, 24, 6, 96000}, {32, 32, 2, 192000}, {16, 16, 1, 11025},
        {16, 16, 2, 48000}, {16, 24, 1, 22050}, {16, 16, 2, 88200},
    };
    for (const Case& c : cases) {
        std::string src = out + "\\src_" + std::to_string(c.sourceBits) + "_" + std::to_string(c.channels) + ".raw";
        std::vector<unsigned char> pcm = readAll(src);
        ASSERT_FALSE(pcm.empty()) << src;
        // The first format describes the raw bytes in memory, the second what the file is to hold.
        // They share rate and channels and differ at most in sample size.
        WAVEFORMATEX in = waveFormat(WAVE_FORMAT_PCM, c.channels, c.rate, c.sourceBits);
        WAVEFORMATEX file = waveFormat(WAVE_FORMAT_PCM, c.channels, c.rate, c.bits);
        std::string path = out + "\\out_" + std::to_string(c.bits) + "_" + std::to_string(c.channels) + "_" +
                           std::to_string(c.rate) + ".aif";
        IStream* source = memorySource(pcm);
        ASSERT_EQ(writeWav(path.c_str(), file, source, in, nullptr, nullptr, 0, kAiffCookie), S_OK) << path;
        source->Release();
    }
}
