// The read-ahead stream: the object on its own (its source is compiled into
// this test, since the library keeps the class to itself), and files
// created with create flag bit 0, which read their sources through it
// (cancel and failing sources with and without it: wavwrite_test.cpp).
#include <gtest/gtest.h>
#include <algorithm>
#include "test_paths.h"
#include "wavfixture.h"
#include "../../fileio/readahead.cpp"

using yqfileio::createReadAheadStream;

namespace {

// A counting source that takes delayMs over every read and, when asked,
// refuses to tell its size.
TestSource* countingSource(std::vector<unsigned char> bytes, DWORD delayMs = 0, bool sizeFails = false)
{
    TestSource* s = new TestSource(std::move(bytes));
    s->delayReads(delayMs);
    if (sizeFails)
        s->refuseSize();
    return s;
}

// Reads with a fixed request size until a read delivers nothing; the
// counts of every read.
std::vector<ULONG> readInPieces(IStream* s, ULONG piece, std::vector<unsigned char>* all, HRESULT* last)
{
    std::vector<ULONG> counts;
    std::vector<unsigned char> buf(piece);
    for (int guard = 0; guard < 100000; ++guard) {
        ULONG got = 0xDEAD;
        *last = s->Read(buf.data(), piece, &got);
        counts.push_back(got);
        all->insert(all->end(), buf.begin(), buf.begin() + got);
        if (FAILED(*last) || got == 0)
            break;
    }
    return counts;
}

LARGE_INTEGER move(LONGLONG n)
{
    LARGE_INTEGER m;
    m.QuadPart = n;
    return m;
}

}  // namespace

TEST(ReadAheadStream, DeliversTheSourceInTheReadersPieces)
{
    struct Case { size_t size; ULONG piece; ULONG sourcePiece; std::vector<ULONG> counts; };
    const Case cases[] = {
        {10000, 4096, 0x7FFFFFFF, {4096, 4096, 1808, 0}},
        {0, 4096, 0x7FFFFFFF, {0}},
        {8192, 4096, 0x7FFFFFFF, {4096, 4096, 0}},
        // A source that hands out short pieces still fills whole requests.
        {10000, 4096, 777, {4096, 4096, 1808, 0}},
        // More blocks than the queue holds.
        {100001, 1000, 0x7FFFFFFF, {}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = rampBytes(c.size);
        TestSource* src = new TestSource(bytes, c.sourcePiece);
        IStream* s = nullptr;
        ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
        src->Release();
        std::vector<unsigned char> got;
        HRESULT last = E_FAIL;
        std::vector<ULONG> counts = readInPieces(s, c.piece, &got, &last);
        EXPECT_EQ(last, S_OK) << c.size;
        if (!c.counts.empty())
            EXPECT_EQ(counts, c.counts) << c.size << " in " << c.piece;
        else
            EXPECT_EQ(counts.size(), c.size / c.piece + 2) << c.size;
        EXPECT_EQ(got, bytes) << c.size << " in " << c.piece;
        // Past the end every read keeps answering S_OK with nothing.
        unsigned char b[16];
        ULONG n = 99;
        EXPECT_EQ(s->Read(b, sizeof(b), &n), S_OK);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(s->Release(), 0u);
    }
}

TEST(ReadAheadStream, SeekRestartsTheReadAhead)
{
    std::vector<unsigned char> bytes = rampBytes(50000);
    IStream* s = nullptr;
    TestSource* src = new TestSource(bytes);
    ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
    src->Release();
    std::vector<unsigned char> buf(25000);
    ULONG got = 0;
    ASSERT_EQ(s->Read(buf.data(), 25000, &got), S_OK);
    ASSERT_EQ(got, 25000u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin()));

    // The current position is the reader's, whatever the worker read ahead.
    ULARGE_INTEGER pos{};
    ASSERT_EQ(s->Seek(move(0), STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 25000u);
    ASSERT_EQ(s->Seek(move(-1000), STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 24000u);
    ASSERT_EQ(s->Read(buf.data(), 100, &got), S_OK);
    ASSERT_EQ(got, 100u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, bytes.begin() + 24000));

    // Back to the start gives the first bytes again.
    ASSERT_EQ(s->Seek(move(0), STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 0u);
    ASSERT_EQ(s->Read(buf.data(), 25000, &got), S_OK);
    ASSERT_EQ(got, 25000u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin()));

    // The end, as a writer asks for the size; nothing is left to read.
    ASSERT_EQ(s->Seek(move(0), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, bytes.size());
    got = 1;
    EXPECT_EQ(s->Read(buf.data(), 100, &got), S_OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(s->Seek(move(0), 7, &pos), STG_E_INVALIDFUNCTION);
    s->Release();
}

TEST(ReadAheadStream, AFailingSourceIsReportedAfterItsGoodBlocks)
{
    std::vector<unsigned char> bytes = rampBytes(40000);
    TestSource* src = new TestSource(bytes, 0x7FFFFFFF, 12000);
    IStream* s = nullptr;
    ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
    src->Release();
    std::vector<unsigned char> got;
    HRESULT last = S_OK;
    std::vector<ULONG> counts = readInPieces(s, 4000, &got, &last);
    EXPECT_EQ(last, E_FAIL) << "the end of a failing source is never a clean end";
    EXPECT_EQ(got.size(), 12000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
    // The failure stays, also after a seek.
    ULONG n = 5;
    unsigned char b[10];
    EXPECT_EQ(s->Read(b, 10, &n), E_FAIL);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(s->Seek(move(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Read(b, 10, &n), E_FAIL);
    s->Release();
}

TEST(ReadAheadStream, StartAndInterfaces)
{
    IStream* s = (IStream*)1;
    EXPECT_EQ(createReadAheadStream(nullptr, &s), E_INVALIDARG);
    EXPECT_EQ(s, nullptr);
    // A source that cannot tell its size is refused, and let go.
    TestSource* blind = countingSource(rampBytes(100), 0, true);
    EXPECT_EQ(createReadAheadStream(blind, &s), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(blind->refs(), 1);
    blind->Release();

    TestSource* src = countingSource(rampBytes(100));
    ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
    EXPECT_EQ(src->refs(), 2) << "the stream keeps one reference";
    EXPECT_EQ(src->reads(), 0) << "nothing is read before the first request";
    for (const IID* iid : {&IID_IUnknown, &IID_IStream, &yqfileio::IID_IYqReadAheadStream}) {
        IUnknown* u = nullptr;
        ASSERT_EQ(s->QueryInterface(*iid, (void**)&u), S_OK);
        EXPECT_EQ(u, (IUnknown*)s);
        u->Release();
    }
    IUnknown* u = (IUnknown*)1;
    EXPECT_EQ(s->QueryInterface(IID_IStorage, (void**)&u), E_NOINTERFACE);
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(s->Write("x", 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(s->Stat(nullptr, 0), E_NOTIMPL);
    IStream* clone = nullptr;
    EXPECT_EQ(s->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(src->refs(), 1) << "released with the stream";
    src->Release();
}

TEST(ReadAheadStream, QueueHoldsTenBlocksAhead)
{
    TestSource* src = countingSource(rampBytes(1000000));
    IStream* s = nullptr;
    ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
    unsigned char buf[100];
    ULONG got = 0;
    ASSERT_EQ(s->Read(buf, 100, &got), S_OK);
    ASSERT_EQ(got, 100u);
    // The block the reader used up and ten blocks waiting: then the worker
    // waits for a free slot.
    for (int i = 0; i < 300 && src->reads() < 11; ++i)
        Sleep(10);
    Sleep(100);
    EXPECT_EQ(src->reads(), 11);
    // Releasing with a full queue returns at once and lets the source go.
    EXPECT_TRUE(finishesInTime([&] { s->Release(); }, 2000));
    EXPECT_EQ(src->refs(), 1);
    src->Release();
}

TEST(ReadAheadStream, ReleaseWhileTheWorkerReadsEndsIt)
{
    TestSource* src = countingSource(rampBytes(1000000), 100);
    IStream* s = nullptr;
    ASSERT_EQ(createReadAheadStream(src, &s), S_OK);
    unsigned char buf[64];
    ULONG got = 0;
    ASSERT_EQ(s->Read(buf, 64, &got), S_OK);
    Sleep(150);  // the worker is inside one of its slow reads
    EXPECT_TRUE(finishesInTime([&] { s->Release(); }, 2000));
    EXPECT_EQ(src->refs(), 1) << "the worker has ended and the source is let go";
    const LONG reads = src->reads();
    Sleep(100);
    EXPECT_EQ(src->reads(), reads) << "nothing reads after the release";
    EXPECT_LT(reads, 11);
    src->Release();
}

namespace {

int CALLBACK stopAtFirstBlock(WRITE_STATUS*, LONGLONG)
{
    return 0;
}

// Creates a WAV file from the source with the create flags and keeps it
// open for the test; Close() closes it.
struct CreatedWav {
    HYQFILE file = nullptr;
    HRESULT created = E_FAIL;
    CreatedWav(const char* path, const WAVEFORMATEX& format, IStream* source, DWORD createFlags)
        : format_(format)
    {
        YQCREATEINFO ci = {};
        si_.kind = YQSTREAM_AUDIO;
        streams_[0] = &si_;
        formats_[0] = &format_;
        sources_[0] = source;
        ci.createFlags = createFlags;
        ci.streamCount = 1;
        ci.sources = sources_;
        ci.sourceFormats = formats_;
        ci.streams = streams_;
        ci.templateData = &format_;
        created = YqCreateFile(&file, path, &ci);
    }
private:
    WAVEFORMATEX format_;
    YQSTREAMINFO si_ = {};
    YQSTREAMINFO* streams_[1];
    void* formats_[1];
    IStream* sources_[1];
};

}  // namespace

TEST(ReadAheadWrite, WritesTheSameFileAsWithoutTheFlag)
{
    FileTypes list;
    struct Case { WAVEFORMATEX source, file; size_t bytes; ULONG piece; };
    const Case cases[] = {
        {waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), 4 * 100000, 0x7FFFFFFF},
        {waveFormat(WAVE_FORMAT_PCM, 2, 22050, 16), waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 22050, 32), 4 * 9001, 999},
        {waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8), waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8), 1001, 0x7FFFFFFF},
        {waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16), waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16), 0, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> pcm = rampBytes(c.bytes);
        std::vector<unsigned char> written[2];
        for (DWORD flags : {(DWORD)0, (DWORD)YQCREATE_READAHEAD}) {
            TempPath path;
            TestSource* s = new TestSource(pcm, c.piece);
            ASSERT_EQ(writeWav(path.c_str(), c.file, s, c.source, nullptr, nullptr, flags), S_OK) << c.bytes;
            s->Release();
            written[flags] = readAll(path.str());
        }
        ASSERT_GE(written[0].size(), 44u + c.bytes);
        EXPECT_EQ(written[1], written[0]) << c.bytes << " bytes";
    }
    // With the flag the source is read by the worker, without it by the
    // thread that saves.
    for (DWORD flags : {(DWORD)0, (DWORD)YQCREATE_READAHEAD}) {
        TempPath path;
        WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        TestSource* s = countingSource(rampBytes(4 * 1000));
        ASSERT_EQ(writeWav(path.c_str(), f, s, f, nullptr, nullptr, flags), S_OK);
        EXPECT_GT(s->reads(), 0);
        EXPECT_EQ(s->readThread() != GetCurrentThreadId(), flags == YQCREATE_READAHEAD) << flags;
        s->Release();
    }
}

TEST(ReadAheadWrite, ClosingEndsTheWorker)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    // Cancelled at the first block while the worker reads ahead slowly.
    {
        TempPath path;
        TestSource* src = countingSource(rampBytes(4 * 8192 * 40), 20);
        CreatedWav w(path.c_str(), f, src, YQCREATE_READAHEAD);
        ASSERT_EQ(w.created, S_OK);
        WRITE_STATUS status = {0, 100};
        EXPECT_EQ(YqSaveData(w.file, &status, stopAtFirstBlock), YQ_E_CANCELLED);
        EXPECT_TRUE(finishesInTime([&] { YqCloseFile(w.file); }, 3000));
        EXPECT_EQ(src->refs(), 1) << "the worker has ended and let the source go";
        EXPECT_LT(src->reads(), 12);
        src->Release();
    }
    // Closed without saving: nothing was read.
    {
        TempPath path;
        TestSource* src = countingSource(rampBytes(4000));
        CreatedWav w(path.c_str(), f, src, YQCREATE_READAHEAD);
        ASSERT_EQ(w.created, S_OK);
        EXPECT_TRUE(finishesInTime([&] { YqCloseFile(w.file); }, 3000));
        EXPECT_EQ(src->reads(), 0);
        EXPECT_EQ(src->refs(), 1);
        src->Release();
    }
    // No source to wrap: the create fails and returns no handle.
    {
        TempPath path;
        CreatedWav w(path.c_str(), f, nullptr, YQCREATE_READAHEAD);
        EXPECT_EQ(w.created, E_INVALIDARG);
        EXPECT_EQ(w.file, nullptr);
    }
}

// Windows half of interop/readahead_test.py: writes WAV files from the raw
// samples the script made, with and without read-ahead, for sox and
// python's wave to read.
TEST(DISABLED_ReadAheadInterop, WriteFromRawSource)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    std::vector<unsigned char> src = readAll(out + "\\src_s16.raw");
    ASSERT_FALSE(src.empty());
    const WAVEFORMATEX s16 = waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16);
    const WAVEFORMATEX f32 = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
    struct Output { const char* name; const WAVEFORMATEX* file; DWORD flags; ULONG piece; };
    const Output outputs[] = {
        {"plain_s16.wav", &s16, 0, 0x7FFFFFFF},
        {"ahead_s16.wav", &s16, YQCREATE_READAHEAD, 0x7FFFFFFF},
        {"ahead_pieces_s16.wav", &s16, YQCREATE_READAHEAD, 999},
        {"plain_f32.wav", &f32, 0, 0x7FFFFFFF},
        {"ahead_f32.wav", &f32, YQCREATE_READAHEAD, 0x7FFFFFFF},
    };
    for (const Output& o : outputs) {
        TestSource* s = new TestSource(src, o.piece);
        EXPECT_EQ(writeWav((out + "\\" + o.name).c_str(), *o.file, s, s16, nullptr, nullptr, o.flags), S_OK) << o.name;
        s->Release();
    }
}
