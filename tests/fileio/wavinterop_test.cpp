// Windows half of interop/wav_test.py: reads the WAV files that sox,
// ffmpeg and python's wave made, and writes WAV files from every source
// sample type for the tools to read.
#include <gtest/gtest.h>
#include <math.h>
#include "test_paths.h"
#include "wavfixture.h"

namespace {

// Builds "tag channels rate bits frames", separated by single spaces; the read report puts it
// after the file name, so changing the order changes what the script has to parse.
std::string formatLine(const WAVEFORMATEX* f, LONGLONG frames)
{
    return std::to_string(f->wFormatTag) + " " + std::to_string(f->nChannels) + " " +
           std::to_string(f->nSamplesPerSec) + " " + std::to_string(f->wBitsPerSample) + " " +
           std::to_string(frames);
}

// The positions the script reads back: the same rule on both sides.
std::vector<LONGLONG> readPositions(LONGLONG n)
{
    // With n = 3001 this gives 0, 1, 428, 1000, 1500, 2001, 3000 and 3001. A read of 1000 frames
    // at n - 1000 ends exactly at the last frame, the one at n - 1 can deliver a single frame, and
    // the one at n starts past the data.
    std::vector<LONGLONG> p = {0, 1, n / 7, n / 3, n / 2, n - 1000, n - 1, n};
    // Files shorter than 1000 frames would get a negative position: n = 500 turns n - 1000 into
    // -500, which becomes 0. Duplicates stay in the list, so there are eight reads whatever the
    // length.
    for (LONGLONG& x : p)
        if (x < 0)
            x = 0;
    return p;
}

// Returns nonzero while the position is below half the total and 0 from there on, which makes the
// save stop early.
int CALLBACK cancelAtHalf(WRITE_STATUS* status, LONGLONG position)
{
    return position < status->total / 2;
}

}  // namespace

TEST(DISABLED_WavInterop, ReadToolFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.wav")) {
        std::string path = out + "\\" + name;
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK) << name;
        YQSTREAMINFO si;
        ASSERT_EQ(YqGetStreamInfo(file, 0, &si, 0), S_OK) << name;
        const WAVEFORMATEX* f = (const WAVEFORMATEX*)si.format;
        report += name + " " + formatLine(f, si.sampleCount) + "\n";
        const DWORD align = f->nBlockAlign;
        const LONGLONG frames = si.sampleCount;
        YqFreeStreamInfo(&si);

        IYqDataStream* ds = nullptr;
        ASSERT_EQ(YqGetStream(&ds, file, 0, 0, nullptr), S_OK) << name;
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        // The kernel's own header reader must find the same samples.
        LONGLONG start = 0, size = 0;
        ASSERT_EQ(a->GetRawDataInfo(&start, &size, nullptr), S_OK) << name;
        ULONGLONG kFrames = 0, kOffset = 0;
        WAVEFORMATEX* k = YqGetFileWfx(path.c_str(), &kFrames, &kOffset);
        // Both readers' results go on one line, data source first and YqGetFileWfx second, with "-
        // -" when the latter returns null. The test itself does not compare them.
        report += "raw " + name + " " + std::to_string(start) + " " + std::to_string(frames) + " " +
                  (k ? std::to_string(kOffset) + " " + std::to_string(kFrames) : std::string("- -")) + "\n";
        // A null k is fine here, since free ignores null.
        free(k);
        std::string reads;
        for (LONGLONG pos : readPositions(frames)) {
            std::vector<char> buf((size_t)1000 * align);
            LONG got = 0;
            HRESULT hr = a->ReadAt(pos, buf.data(), 1000, &got);
            // End of data is accepted only for the read that starts at the frame count. A read
            // that starts earlier and comes up short, such as the one at n - 1, must still return
            // S_OK.
            ASSERT_TRUE(hr == S_OK || (hr == YQ_E_ENDOFDATA && pos == frames)) << name << " at " << pos;
            // got counts frames, so it is scaled by the block size. The blocks are joined without
            // separators, and only the rule in readPositions tells where each one begins.
            reads.append(buf.data(), (size_t)got * align);
        }
        ASSERT_TRUE(writeWholeFile(path + ".reads", reads.data(), reads.size()));
        ds->Release();

        // 24-bit files once more, delivered as 16-bit samples.
        WAVEFORMATEX pcm16 = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        YQSTREAMINFO wanted = {};
        wanted.kind = YQSTREAM_AUDIO;
        wanted.format = &pcm16;
        if (f->wBitsPerSample == 24 || name.find("24") != std::string::npos) {
            ASSERT_EQ(YqGetStream(&ds, file, 0, 0, &wanted), S_OK) << name;
            a = (IYqAudioDataStream*)ds;
            WAVEFORMATEX* w = nullptr;
            ASSERT_EQ(a->GetFormat(&w, nullptr), S_OK);
            // The size comes from the format the stream reports, not from the one requested. The
            // extra byte keeps the buffer from being empty when the file has no frames.
            std::vector<char> all((size_t)frames * w->nBlockAlign + 1);
            LONG got = 0;
            ASSERT_EQ(a->ReadAt(0, all.data(), (LONG)frames, &got), S_OK) << name;
            ASSERT_TRUE(writeWholeFile(path + ".w16", all.data(), (size_t)got * w->nBlockAlign));
            ds->Release();
        }
        EXPECT_EQ(YqCloseFile(file), S_OK);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\read.txt", report.data(), report.size()));
}

// Writes all 36 pairs of source and file type, each with an .expect file holding the sample bytes
// the WAV should contain.
TEST(DISABLED_WavInterop, WriteFromEverySourceType)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    // Tag 1 is integer PCM and tag 3 is IEEE float.
    struct Type { const char* name; WORD tag, bits; } types[] = {
        {"u8", 1, 8}, {"s16", 1, 16}, {"s24", 1, 24}, {"s32", 1, 32}, {"f32", 3, 32}, {"f64", 3, 64},
    };
    const LONG frames = 3001;
    const DWORD rate = 44100;
    // Two sines at 0.8 of full scale, one per channel.
    WAVEFORMATEX f64 = waveFormat(3, 2, rate, 64);
    // Samples are interleaved: frame i has its left value at 2 * i and its right one at 2 * i + 1.
    // The different frequencies make swapped channels visible.
    std::vector<double> signal(frames * 2);
    for (LONG i = 0; i < frames; ++i) {
        signal[2 * i] = 0.8 * sin(2 * M_PI * 440.0 * i / rate);
        signal[2 * i + 1] = 0.8 * sin(2 * M_PI * 1000.0 * i / rate);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\signal.f64", signal.data(), signal.size() * 8));
    for (auto& s : types) {
        WAVEFORMATEX sf = waveFormat(s.tag, 2, rate, s.bits);
        std::vector<unsigned char> src(frames * sf.nBlockAlign);
        ASSERT_EQ(YqAudio_Copy(&sf, src.data(), &f64, signal.data(), frames, 1.0f), S_OK);
        for (auto& t : types) {
            WAVEFORMATEX tf = waveFormat(t.tag, 2, rate, t.bits);
            std::vector<unsigned char> expect(frames * tf.nBlockAlign);
            // The expectation is converted from the already reduced source, not from the double
            // signal, so it includes the source type's own rounding: u8 to f64 expects 8-bit
            // steps.
            ASSERT_EQ(YqAudio_Copy(&tf, expect.data(), &sf, src.data(), frames, 1.0f), S_OK);
            std::string base = out + "\\out_" + s.name + "_" + t.name;
            IStream* source = memorySource(src);
            ASSERT_EQ(writeWav((base + ".wav").c_str(), tf, source, sf), S_OK) << base;
            source->Release();
            ASSERT_TRUE(writeWholeFile(base + ".expect", expect.data(), expect.size()));
        }
    }
    // A cancelled save: the code, and a file whose header tells the truth.
    WAVEFORMATEX s16 = waveFormat(1, 2, rate, 16);
    // 163,840 stereo frames of 4 bytes, 655,360 bytes in all.
    std::vector<unsigned char> big(8192 * 20 * 4);
    for (size_t i = 0; i < big.size() / 2; ++i)
        ((short*)big.data())[i] = (short)(i * 7);
    IStream* source = memorySource(big);
    WRITE_STATUS status = {0, 100};
    // The result is not asserted here but stored as text for the script. writeWav closes the file
    // even when the save fails, so cancel.wav is finished before the script reads it.
    HRESULT hr = writeWav((out + "\\cancel.wav").c_str(), s16, source, s16, &status, cancelAtHalf);
    source->Release();
    std::string code = hexCode(hr) + "\n";
    ASSERT_TRUE(writeWholeFile(out + "\\cancel.txt", code.data(), code.size()));
    ASSERT_TRUE(writeWholeFile(out + "\\cancel.src", big.data(), big.size()));
}
