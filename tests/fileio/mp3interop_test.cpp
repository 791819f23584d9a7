// Windows half of interop/mp3_test.py: reads the MP3 files that ffmpeg
// made through the file library, whole and from seek targets.
#include <gtest/gtest.h>
#include "test_paths.h"
#include "wavfixture.h"
#include <algorithm>
#include <fstream>

namespace {

// Reads frames frames from a stream record's position into bytes.
void readFrames(IYqAudioDataStream* a, LONGLONG from, LONGLONG frames, int align, std::string* out)
{
    std::vector<char> buf((size_t)1237 * align);
    for (LONGLONG pos = from; pos < from + frames;) {
        LONG want = (LONG)std::min<LONGLONG>(1237, from + frames - pos);
        LONG got = 0;
        ASSERT_EQ(a->ReadAt(pos, buf.data(), want, &got), S_OK) << "at " << pos;
        ASSERT_GT(got, 0) << "at " << pos;
        out->append(buf.data(), (size_t)got * align);
        pos += got;
    }
}

}  // namespace

// For each in_*.mp3: a line "name filter tag channels rate bits frames" in
// read.txt, the whole decode in name.pcm, and for each target t of
// name.seeks (one per line) 4608 frames read after a seek to t, first a
// far one and then back, in name.seek<t>.
TEST(DISABLED_Mp3Interop, ReadToolFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.mp3")) {
        std::string path = out + "\\" + name;
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK) << name;
        YQFILEINFO fi;
        ASSERT_EQ(YqGetOpenFileInfo(file, &fi), S_OK) << name;
        const LONG cookie = fi.type.filterIndex;
        YqFreeFileInfo(&fi);
        YQSTREAMINFO si;
        ASSERT_EQ(YqGetStreamInfo(file, 0, &si, 0), S_OK) << name;
        const WAVEFORMATEX f = *(const WAVEFORMATEX*)si.format;
        const LONGLONG frames = si.sampleCount;
        YqFreeStreamInfo(&si);
        report += name + " " + std::to_string(cookie) + " " + std::to_string(f.wFormatTag) + " " +
                  std::to_string(f.nChannels) + " " + std::to_string(f.nSamplesPerSec) + " " +
                  std::to_string(f.wBitsPerSample) + " " + std::to_string(frames) + "\n";
        IYqDataStream* ds = nullptr;
        ASSERT_EQ(YqGetStream(&ds, file, 0, 0, nullptr), S_OK) << name;
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        std::string pcm;
        readFrames(a, 0, frames, f.nBlockAlign, &pcm);
        ASSERT_TRUE(writeWholeFile(path + ".pcm", pcm.data(), pcm.size()));
        std::ifstream seeks(path + ".seeks");
        LONGLONG target = 0;
        while (seeks >> target) {
            // A read far away first, so that the seek starts decoding again.
            std::string away;
            readFrames(a, frames > 9000 ? frames - 9000 : 0, 100, f.nBlockAlign, &away);
            std::string part;
            const LONGLONG n = std::min<LONGLONG>(4608, frames - target);
            readFrames(a, target, n, f.nBlockAlign, &part);
            ASSERT_TRUE(writeWholeFile(path + ".seek" + std::to_string(target), part.data(), part.size()));
        }
        ds->Release();
        YqCloseFile(file);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\read.txt", report.data(), report.size()));
}
