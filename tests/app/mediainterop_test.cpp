// Windows half of interop/mediapool_test.py: the files sox made enter the
// pool (their stream records are written out for soxi to judge), the disk
// reader's blocks at the script's frames are written out for python's wave
// to judge, and a file the script cuts short while it is open gives silence
// and an error detail.
#include <fstream>
#include <sstream>
#include "mediafixture.h"
#include "test_paths.h"
#include "talunk/errorhandler.h"

namespace {

std::string lowered(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::vector<LONGLONG> readFrames(const std::string& path)
{
    std::vector<LONGLONG> v;
    std::ifstream in(path);
    LONGLONG f;
    while (in >> f)
        v.push_back(f);
    return v;
}

bool waitForFile(const std::string& path, DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

class DISABLED_MediaInterop : public MediaDocument {};

TEST_F(DISABLED_MediaInterop, PoolRecordsAndBlocks)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::ofstream report(out + "\\pool.txt");
    for (const std::string& name : filesMatching(out, "in_*.wav")) {
        const std::string path = out + "\\" + name;
        YQMEDIA* m = nullptr;
        ASSERT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK) << name;
        YQMEDIA* again = nullptr;
        ASSERT_EQ(MediaPool_AddFile(doc, lowered(path).c_str(), nullptr, &again), 1) << name;
        ASSERT_EQ(again, m) << name;
        ASSERT_EQ(m->hStreams->count, 1) << name;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_NE(s, nullptr) << name;
        const WAVEFORMATEX* f = s->Audio.Format.pwfx;
        report << name << " " << f->wFormatTag << " " << f->nChannels << " " << f->nSamplesPerSec << " "
               << f->wBitsPerSample << " " << s->Audio.ccLength << " " << s->ntLength << "\n";

        const std::vector<LONGLONG> frames = readFrames(out + "\\" + name + ".frames");
        if (frames.empty())
            continue;
        // Each frame's block from the frame on, at most 64 frames, in turn
        // through the raw, the worker's and the caller's reads.
        std::ofstream blocks(out + "\\" + name + ".blocks", std::ios::binary);
        int mode = 0;
        for (LONGLONG frame : frames) {
            HRESULT result = E_FAIL;
            const std::vector<unsigned char> b = block(s, mode, frame, 64, &result);
            ASSERT_EQ(result, S_OK) << name << " frame " << frame;
            const LONG n = (LONG)(b.size() / f->nBlockAlign);
            blocks.write((const char*)&n, sizeof(n));
            blocks.write((const char*)b.data(), (std::streamsize)b.size());
            mode = (mode + 1) % 3;
        }
    }
}

TEST_F(DISABLED_MediaInterop, FileCutShortWhileOpen)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    const std::string path = out + "\\cut.wav";
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK);
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    ASSERT_NE(s, nullptr);
    const LONGLONG length = s->Audio.ccLength;
    const DWORD align = s->Audio.Format.pwfx->nBlockAlign;
    // Reads before the cut hold samples.
    HRESULT result = E_FAIL;
    std::vector<unsigned char> before = block(s, YQDISK_RENDER, length - 100, 10, &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_FALSE(std::all_of(before.begin(), before.end(), [](unsigned char b) { return b == 0; }));
    DiskReader_CancelAll();
    { std::ofstream(out + "\\ready.txt") << "ready"; }
    ASSERT_TRUE(waitForFile(out + "\\cut.txt", 60000)) << "the script did not cut the file";

    // Past the cut every way of reading gives silence and an error detail, in time.
    std::ofstream report(out + "\\cut_report.txt");
    for (int mode : {YQDISK_RENDER, YQDISK_PLAYING, YQDISK_IDLE}) {
        YqErrorHandler_DetailsInit();
        const LONGLONG frame = length - 100 - mode * 1000;
        std::vector<unsigned char> got;
        HRESULT hr = E_FAIL;
        ASSERT_TRUE(finishesInTime([&] { got = block(s, mode, frame, 10, &hr); }, 30000)) << mode;
        report << "mode " << mode << " result " << std::hex << hr << " bytes " << std::dec << got.size()
               << " silent " << std::all_of(got.begin(), got.end(), [](unsigned char b) { return b == 0; })
               << " detail " << std::hex << YqErrorHandler_GetLastError() << "\n";
        EXPECT_EQ(hr, YQ_E_READ) << mode;
        EXPECT_EQ(got.size(), 10 * align) << mode;
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](unsigned char b) { return b == 0; })) << mode;
        // The worker's thread keeps no details of the caller's; the others add one.
        if (mode != YQDISK_PLAYING) {
            EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_READ) << mode;
        }
        DiskReader_CancelAll();
    }
    // The disk audio source: the failure and a silent buffer, never a hang.
    for (BOOL playing : {FALSE, TRUE}) {
        DiskReader_SetPlaying(playing);
        CDiskAudioSource source(s);
        std::vector<unsigned char> buf(100 * align, 0x55);
        int got = -1;
        HRESULT hr = E_FAIL;
        ASSERT_TRUE(finishesInTime([&] { hr = source.Read(length - 200, 100, buf.data(), 100, &got); }, 30000));
        EXPECT_EQ(hr, YQ_E_READ) << playing;
        EXPECT_EQ(got, 0) << playing;
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](unsigned char b) { return b == 0; })) << playing;
        DiskReader_CancelAll();
    }
    DiskReader_SetPlaying(FALSE);
}
