// diskreader_test.cpp - the disk read-ahead on WAV files written here:
// blocks equal the file's samples in every mode and at awkward alignments,
// the cache, silence past the data, cancellation, and the disk audio
// source.
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <windows.h>
#include <tlhelp32.h>
#include "mediafixture.h"
#include "diskreaderreach.h"

class DiskReadAhead : public MediaDocument {
protected:
    YQMEDIASTREAM* add(WavFile& wav)
    {
        YQMEDIA* m = nullptr;
        EXPECT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
        return m ? Media_FindStream(m, YQMT_AUDIO) : nullptr;
    }
};

// Blocks at frames all over the file, for block alignments that do and do
// not divide the 2,048-byte read grid, in every request mode.
TEST_F(DiskReadAhead, BlocksHoldTheFileSamplesInEveryMode)
{
    struct Case {
        WORD channels, bits;
        DWORD fmtBytes;  // a larger "fmt " chunk moves the data off the grid
    } cases[] = {{2, 16, 16}, {1, 24, 18}, {3, 24, 16}, {6, 32, 40}, {1, 8, 16}};
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        const LONGLONG frames = 200000 + c.channels * 77;
        const size_t align = c.channels * c.bits / 8;
        const std::vector<unsigned char> data = rampBytes((size_t)frames * align, c.bits);
        WavFile wav(scratchPath("blocks.wav"), waveFormat(1, c.channels, 44100, c.bits), data, c.fmtBytes);
        YQMEDIASTREAM* s = add(wav);
        ASSERT_NE(s, nullptr);
        std::vector<LONGLONG> at = {0, 1, frames - 1, frames - 2};
        for (int i = 0; i < 40; ++i)
            at.push_back((LONGLONG)(rng() % (unsigned)frames));
        for (LONGLONG f : at) {
            for (int mode : {YQDISK_RENDER, YQDISK_PLAYING, YQDISK_IDLE}) {
                const LONG want = 300;
                const std::vector<unsigned char> got = block(s, mode, f, want);
                const size_t expect = (size_t)std::min<LONGLONG>(want, frames - f) * align;
                ASSERT_GE(got.size(), std::min(expect, align)) << "frame " << f << " mode " << mode;
                const size_t n = std::min(got.size(), expect);
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, data.begin() + (size_t)f * align))
                    << c.channels << "x" << c.bits << " frame " << f << " mode " << mode;
            }
        }
        DiskReader_CancelAll();
        ASSERT_EQ(MediaPool_RemoveAll(doc), S_OK);
    }
}

TEST_F(DiskReadAhead, RenderModeReadsRawAndTheCacheServesRepeats)
{
    const std::vector<unsigned char> data = rampBytes(4 * 100000);
    WavFile wav(scratchPath("cache.wav"), waveFormat(1, 2, 44100, 16), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    HRESULT error = S_OK;
    DiskRequest* a = DiskReader_Request(reader, s, YQDISK_RENDER, 5000, &error);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->hFile, nullptr) << "the render thread's reads go straight to the file";
    EXPECT_EQ(a->Overlapped.Offset % 2048, 0u) << "raw reads start on the 2,048-byte grid";
    ASSERT_TRUE(DiskReader_Wait(a, 20000));
    EXPECT_EQ((a->llDataStart + a->llFirstFrame * 4) - ((LONGLONG)a->Overlapped.Offset | ((LONGLONG)a->Overlapped.OffsetHigh << 32)),
              (LONGLONG)a->cbFirstValid) << "the first valid byte is the first frame's";
    EXPECT_LE(a->llFirstFrame, 5000);
    EXPECT_GT(a->llFirstFrame + a->cfValid, 5000);
    // The same stream and a frame the block holds: the same block, no read.
    DiskRequest* b = DiskReader_Request(reader, s, YQDISK_RENDER, a->llFirstFrame + a->cfValid - 1, &error);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->pSlot, nullptr);
    EXPECT_EQ(DiskReader_GetQueuedCount(), 0);
    DiskReader_Release(b);
    DiskReader_Release(a);
    // Cancelled blocks are never found again.
    DiskReader_CancelFor(s);
    DiskRequest* c = DiskReader_Request(reader, s, YQDISK_RENDER, 5000, &error);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(DiskReader_Wait(c, 20000));
    EXPECT_EQ(c->hrResult, S_OK);
    DiskReader_Release(c);
    EXPECT_GT(DiskReader_GetMemoryMB(), 0);
}

TEST_F(DiskReadAhead, TheCacheServesRepeatsOfBlocksReadInAnyOrder)
{
    // Blocks of one stream read far apart, later ones before and between
    // earlier ones (as backwards play reads): a frame that any of them
    // holds is served by that block, with no read.
    const std::vector<unsigned char> data = rampBytes(4 * 400000);
    WavFile wav(scratchPath("order.wav"), waveFormat(1, 2, 44100, 16), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    HRESULT error = S_OK;
    std::vector<DiskRequest*> held;
    for (LONGLONG frame : {200000LL, 5000LL, 350000LL, 100000LL}) {
        DiskRequest* q = DiskReader_Request(reader, s, YQDISK_RENDER, frame, &error);
        ASSERT_NE(q, nullptr) << frame;
        ASSERT_TRUE(DiskReader_Wait(q, 20000)) << frame;
        held.push_back(q);
    }
    for (DiskRequest* q : held) {
        for (LONGLONG frame : {q->llFirstFrame, q->llFirstFrame + q->cfValid / 2, q->llFirstFrame + q->cfValid - 1}) {
            DiskRequest* again = DiskReader_Request(reader, s, YQDISK_RENDER, frame, &error);
            EXPECT_EQ(again, q) << frame;
            EXPECT_EQ(DiskReader_GetQueuedCount(), 0) << frame;
            DiskReader_Release(again);
        }
    }
    for (DiskRequest* q : held)
        DiskReader_Release(q);
}

TEST_F(DiskReadAhead, FramesPastTheDataAreSilenceThatCountsAsRead)
{
    WavFile wav(scratchPath("past.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 1000));
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    for (int mode : {YQDISK_RENDER, YQDISK_PLAYING, YQDISK_IDLE}) {
        HRESULT result = E_FAIL;
        const std::vector<unsigned char> got = block(s, mode, 50000, 100, &result);
        ASSERT_EQ(got.size(), 400u) << mode;
        EXPECT_EQ(result, S_OK) << mode;
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](unsigned char b) { return b == 0; })) << mode;
    }
}

TEST_F(DiskReadAhead, CancellingEveryReadLeavesTheReaderUsable)
{
    const std::vector<unsigned char> data = rampBytes(4 * 400000);
    WavFile wav(scratchPath("cancel.wav"), waveFormat(1, 2, 44100, 16), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    for (int round = 0; round < 3; ++round) {
        std::vector<DiskRequest*> held;
        for (LONGLONG f = 0; f < 400000; f += 20000) {
            HRESULT error = S_OK;
            DiskRequest* q = DiskReader_Request(reader, s, round == 1 ? YQDISK_PLAYING : YQDISK_RENDER, f, &error);
            ASSERT_NE(q, nullptr) << std::hex << error;
            held.push_back(q);
        }
        DiskReader_CancelAll();
        EXPECT_EQ(DiskReader_GetQueuedCount(), 0) << "no read is left in flight";
        for (DiskRequest* q : held)
            DiskReader_Release(q);
        // Reads after the cancel hold the file's samples.
        const std::vector<unsigned char> got = block(s, YQDISK_RENDER, 123456, 10);
        ASSERT_EQ(got.size(), 40u);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 123456 * 4)) << round;
    }
}

TEST_F(DiskReadAhead, SettingsShapeTheBlocks)
{
    DiskReader_Destroy(reader);
    appdoubles::setPref<LONG>(YQPREF_READERBLOCK, 5000);    // rounds up to 8,192
    appdoubles::setPref<LONG>(YQPREF_READERSLOTS, 100);     // at most 64
    appdoubles::setPref<LONG>(YQPREF_READERMIN, 0);
    ASSERT_EQ(DiskReader_Create(&reader), S_OK);
    const std::vector<unsigned char> data = rampBytes(4 * 300000);
    WavFile wav(scratchPath("settings.wav"), waveFormat(1, 2, 44100, 16), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    std::vector<DiskRequest*> held;
    for (int i = 0; i < 70; ++i) {
        HRESULT error = S_OK;
        DiskRequest* q = DiskReader_Request(reader, s, YQDISK_RENDER, (LONGLONG)i * 4000, &error);
        ASSERT_NE(q, nullptr) << i;
        EXPECT_EQ(q->cbBuffer, 8192u);
        EXPECT_LE(DiskReader_GetQueuedCount(), 64);
        held.push_back(q);
    }
    for (DiskRequest* q : held) {
        EXPECT_TRUE(DiskReader_Wait(q, 20000));
        const BYTE* p = nullptr;
        LONG n = DiskRequest_GetFrames(q, q->llFirstFrame, &p);
        ASSERT_GT(n, 0);
        EXPECT_EQ(memcmp(p, data.data() + q->llFirstFrame * 4, (size_t)n * 4), 0);
        DiskReader_Release(q);
    }
}

// The disk audio source reads a whole stream in pieces, idle and while playing.
TEST_F(DiskReadAhead, AudioSourceReadsTheWholeStream)
{
    const LONGLONG frames = 250001;
    const std::vector<unsigned char> data = rampBytes((size_t)frames * 6, 4);
    WavFile wav(scratchPath("source.wav"), waveFormat(1, 2, 48000, 24), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    for (BOOL playing : {FALSE, TRUE}) {
        DiskReader_SetPlaying(playing);
        CDiskAudioSource* source = new CDiskAudioSource(s);
        EXPECT_EQ(source->Open(), S_OK);
        EXPECT_EQ(source->GetLength(), frames);
        EXPECT_EQ(source->GetFormat()->nBlockAlign, 6);
        EXPECT_EQ(source->GetStreamIndex(), -1);
        char name[MAX_PATH];
        EXPECT_EQ(source->GetName(name, 8), S_OK);
        EXPECT_EQ(std::string(name), wav.path().substr(0, 7));
        std::vector<unsigned char> all;
        std::vector<unsigned char> buf(6 * 7777);
        LONGLONG pos = 0;
        int got = 0;
        while (pos < frames) {
            ASSERT_EQ(source->Read(pos, 7777 * 3, buf.data(), 7777, &got), S_OK) << pos;
            ASSERT_GT(got, 0);
            all.insert(all.end(), buf.begin(), buf.begin() + got * 6);
            pos += got;
        }
        EXPECT_TRUE(all == data) << "playing " << playing;
        EXPECT_EQ(source->Read(frames, 10, buf.data(), 10, &got), S_OK);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(source->Read(-1, 10, buf.data(), 10, &got), YQ_E_READ);
        source->Destroy(1);
    }
    DiskReader_SetPlaying(FALSE);
}

// With overlapped reads switched off, the pool opens files for sequential
// reads and every raw read goes through the worker, which sets the notify
// event after each (and no more once it was taken back).
TEST_F(DiskReadAhead, SynchronousReadsGoThroughTheWorker)
{
    DiskReader_Destroy(reader);
    appdoubles::setPref<LONG>(YQPREF_NOOVERLAPPEDIO, 1);
    ASSERT_EQ(DiskReader_Create(&reader), S_OK);
    const std::vector<unsigned char> data = rampBytes(6 * 150000, 9);
    WavFile wav(scratchPath("sync.wav"), waveFormat(1, 2, 44100, 24), data);
    YQMEDIASTREAM* s = add(wav);
    ASSERT_NE(s, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(done, nullptr);
    DiskReader_SetNotify(done);
    for (LONGLONG f : {0LL, 77777LL, 149999LL, 40000LL}) {
        const bool notified = f != 40000;
        if (!notified)
            DiskReader_SetNotify(nullptr);
        HRESULT error = S_OK;
        DiskRequest* q = DiskReader_Request(reader, s, YQDISK_RENDER, f, &error);
        ASSERT_NE(q, nullptr);
        EXPECT_NE(q->hFile, nullptr) << "raw reads still name the file";
        ASSERT_TRUE(DiskReader_Wait(q, 20000));
        EXPECT_EQ(WaitForSingleObject(done, notified ? 5000 : 200), notified ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << f;
        const BYTE* p = nullptr;
        const LONG n = DiskRequest_GetFrames(q, f, &p);
        ASSERT_GT(n, 0);
        EXPECT_EQ(memcmp(p, data.data() + f * 6, (size_t)n * 6), 0) << f;
        DiskReader_Release(q);
    }
    DiskReader_SetNotify(nullptr);
    CloseHandle(done);
}

// Raw reads in the render thread's mode of a render to a file give the
// file's bytes block after block, also once the reads have moved to the
// worker (where the system finishes overlapped reads inside the call); when
// the stream's readers are let go, no handle of the reader's own keeps the
// file open.
TEST_F(DiskReadAhead, RawReadsKeepTheirBytesAndLeaveTheFileFreeWithTheirStream)
{
    const std::vector<unsigned char> data = rampBytes(4 * 700000, 3);
    WavFile wav(scratchPath("worker.wav"), waveFormat(1, 2, 44100, 16), data);
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    ASSERT_NE(s, nullptr);
    DiskReader_SetPlaying(TRUE);
    DiskReader_SetBulk(TRUE);
    for (int round = 0; round < 2; ++round) {
        for (LONGLONG f = 0; f < 700000;) {
            HRESULT error = S_OK;
            DiskRequest* q = DiskReader_Request(reader, s, YQDISK_RENDER, f, &error);
            ASSERT_NE(q, nullptr) << f;
            ASSERT_TRUE(DiskReader_Wait(q, 20000)) << f;
            const BYTE* p = nullptr;
            const LONG n = DiskRequest_GetFrames(q, f, &p);
            ASSERT_GT(n, 0) << f;
            ASSERT_EQ(memcmp(p, data.data() + f * 4, (size_t)n * 4), 0) << "round " << round << " frame " << f;
            DiskReader_Release(q);
            f += n;
        }
        if (round == 0)
            DiskReader_CancelAll();  // the second round reads the file anew
    }
    // Still playing: only the stream's cancelled reads close the file.
    ASSERT_EQ(Media_ReleaseReaders(m), S_OK);
    bool alone = false;
    for (int i = 0; i < 500 && !alone; ++i) {
        HANDLE h = CreateFileA(wav.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        alone = h != INVALID_HANDLE_VALUE;
        if (alone)
            CloseHandle(h);
        else
            Sleep(20);
    }
    EXPECT_TRUE(alone) << "a handle kept the file open after its stream let it go";
    DiskReader_SetBulk(FALSE);
    DiskReader_SetPlaying(FALSE);
}

namespace {

// The threads of this process now.
LONG processThreads()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 e{};
    e.dwSize = sizeof(e);
    LONG n = 0;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId())
            ++n;
    CloseHandle(snap);
    return n;
}

struct Handed {
    DiskRequest* request;
    size_t stream;
    LONGLONG frame;
};

}  // namespace

// A render to a file reads the raw data of many streams at once on the
// workers it adds (one for each processor beyond one, at most four), while
// another thread checks each block and lets it go, and new reads take the
// idle blocks of a small cache: every block holds its own stream's bytes.
TEST_F(DiskReadAhead, ManyStreamsReadOnSeveralWorkersKeepTheirOwnBytes)
{
    DiskReader_Destroy(reader);
    appdoubles::setPref<LONG>(YQPREF_READERLIMIT, 40 * 98304);
    ASSERT_EQ(DiskReader_Create(&reader), S_OK);
    const size_t kStreams = 12;
    const LONGLONG kFrames = 300000;
    std::vector<std::vector<unsigned char>> data;
    std::vector<std::unique_ptr<WavFile>> files;
    std::vector<YQMEDIASTREAM*> streams;
    for (size_t i = 0; i < kStreams; ++i) {
        data.push_back(rampBytes((size_t)kFrames * 4, (unsigned)(11 * i + 1)));
        files.push_back(std::make_unique<WavFile>(scratchPath("many" + std::to_string(i) + ".wav"),
                                                  waveFormat(1, 2, 44100, 16), data.back()));
        streams.push_back(add(*files.back()));
        ASSERT_NE(streams.back(), nullptr);
    }
    DWORD_PTR mine = 0, system = 0;
    LONG processors = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &mine, &system));
    for (DWORD_PTR m = mine; m; m &= m - 1)
        ++processors;
    const LONG before = processThreads();
    DiskReader_SetPlaying(TRUE);
    DiskReader_SetBulk(TRUE);
    const LONG added = std::max(1L, std::min(processors - 1, 4L)) - 1;
    EXPECT_EQ(processThreads() - before, added) << "workers added on " << processors << " processors";

    // The checker: waits for each block handed to it, compares, lets it go.
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    std::deque<Handed> handed;
    volatile LONG finished = 0, wrong = 0, checked = 0;
    struct Checker {
        CRITICAL_SECTION* cs;
        std::deque<Handed>* handed;
        const std::vector<std::vector<unsigned char>>* data;
        volatile LONG *finished, *wrong, *checked;
        static DWORD WINAPI main(void* arg)
        {
            Checker& k = *static_cast<Checker*>(arg);
            for (;;) {
                EnterCriticalSection(k.cs);
                const bool any = !k.handed->empty();
                Handed h = any ? k.handed->front() : Handed{};
                if (any)
                    k.handed->pop_front();
                LeaveCriticalSection(k.cs);
                if (!any) {
                    if (*k.finished)
                        return 0;
                    Sleep(0);
                    continue;
                }
                const BYTE* p = nullptr;
                const LONG n = DiskReader_Wait(h.request, 20000) ? DiskRequest_GetFrames(h.request, h.frame, &p) : 0;
                if (n <= 0 || memcmp(p, (*k.data)[h.stream].data() + h.frame * 4, (size_t)n * 4) != 0)
                    InterlockedIncrement(k.wrong);
                InterlockedIncrement(k.checked);
                DiskReader_Release(h.request);
            }
        }
    } checker{&cs, &handed, &data, &finished, &wrong, &checked};
    HANDLE thread = CreateThread(nullptr, 0, Checker::main, &checker, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Each stream from its start in steps that fall inside and across the
    // blocks, the streams taken in turn: many reads of many files in flight.
    std::vector<LONGLONG> next(kStreams, 0);
    LONG asked = 0;
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < kStreams; ++i) {
            if (next[i] >= kFrames)
                continue;
            more = true;
            HRESULT error = S_OK;
            DiskRequest* q = nullptr;
            for (int tries = 0; tries < 2000 && !q; ++tries) {
                q = DiskReader_Request(reader, streams[i], YQDISK_RENDER, next[i], &error);
                if (!q)
                    Sleep(1);  // every block of the cache held: the checker lets some go
            }
            ASSERT_NE(q, nullptr) << std::hex << error;
            EnterCriticalSection(&cs);
            handed.push_back(Handed{q, i, next[i]});
            LeaveCriticalSection(&cs);
            ++asked;
            next[i] += 7001 + (LONGLONG)i * 13;
        }
    }
    InterlockedExchange(&finished, 1);
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(checked, asked);
    EXPECT_EQ(wrong, 0) << "blocks that did not hold their stream's bytes";
    DiskReader_SetBulk(FALSE);
    DiskReader_SetPlaying(FALSE);
    DiskReader_CancelAll();
}

// A render to a file asks for blocks from several threads at once (the
// track render thread and its helpers), more reads than the reader has
// slots: a thread short of a slot completes the reads it finds done, its
// own and the others', while the others publish new ones.  Every block
// holds its own stream's bytes (a small cache takes each block let go for
// another read soon), and a request that finds no slot free answers at
// once, to be asked again once one is.
TEST_F(DiskReadAhead, SeveralRequestersShareTheSlotsAndEachBlockHoldsItsBytes)
{
    DiskReader_Destroy(reader);
    appdoubles::setPref<LONG>(YQPREF_READERSLOTS, 6);
    appdoubles::setPref<LONG>(YQPREF_READERBLOCK, 8192);
    // A small cache: a block let go is soon taken for another read.
    appdoubles::setPref<LONG>(YQPREF_READERLIMIT, 32 * 8192);
    appdoubles::setPref<LONG>(YQPREF_READERMIN, 0);
    ASSERT_EQ(DiskReader_Create(&reader), S_OK);
    const size_t kThreads = 4, kPerThread = 3;
    const LONGLONG kFrames = 120000;
    std::vector<std::vector<unsigned char>> data;
    std::vector<std::unique_ptr<WavFile>> files;
    std::vector<YQMEDIASTREAM*> streams;
    for (size_t i = 0; i < kThreads * kPerThread; ++i) {
        data.push_back(rampBytes((size_t)kFrames * 4, (unsigned)(7 * i + 3)));
        files.push_back(std::make_unique<WavFile>(scratchPath("share" + std::to_string(i) + ".wav"),
                                                  waveFormat(1, 2, 44100, 16), data.back()));
        streams.push_back(add(*files.back()));
        ASSERT_NE(streams.back(), nullptr);
    }
    DiskReader_SetPlaying(TRUE);
    DiskReader_SetBulk(TRUE);
    struct Requester {
        DiskReader* reader;
        const std::vector<YQMEDIASTREAM*>* streams;
        const std::vector<std::vector<unsigned char>>* data;
        size_t first, count;
        LONGLONG frames;
        volatile LONG wrong = 0, checked = 0, failed = 0, busy = 0, asked = 0;
        static DWORD WINAPI main(void* arg)
        {
            Requester& k = *static_cast<Requester*>(arg);
            // Each stream in steps inside and across the blocks, two blocks
            // of each in flight at once.
            std::vector<LONGLONG> next(k.count, 0);
            std::deque<Handed> mine;
            for (bool more = true; more || !mine.empty();) {
                more = false;
                for (size_t i = 0; i < k.count; ++i) {
                    if (next[i] >= k.frames)
                        continue;
                    more = true;
                    HRESULT error = S_OK;
                    DiskRequest* q = DiskReader_Request(k.reader, (*k.streams)[k.first + i], YQDISK_RENDER, next[i],
                                                        &error);
                    if (!q) {
                        // As the render threads do: every slot busy, the
                        // reader lock taken by an open or every block of
                        // the cache held are asked again later.
                        if (error == YQ_E_NOSLOT && DiskReader_WaitForSlot(20000))
                            InterlockedIncrement(&k.busy);
                        else if (FAILED(error) && error != E_PENDING)
                            InterlockedIncrement(&k.failed);
                        else
                            Sleep(0);
                        continue;
                    }
                    mine.push_back(Handed{q, k.first + i, next[i]});
                    InterlockedIncrement(&k.asked);
                    next[i] += 3001 + (LONGLONG)i * 17;
                }
                while (mine.size() > 2 * k.count || (!more && !mine.empty())) {
                    const Handed h = mine.front();
                    mine.pop_front();
                    const BYTE* p = nullptr;
                    const LONG n = DiskReader_Wait(h.request, 20000) ? DiskRequest_GetFrames(h.request, h.frame, &p) : 0;
                    if (n <= 0 || memcmp(p, (*k.data)[h.stream].data() + h.frame * 4, (size_t)n * 4) != 0)
                        InterlockedIncrement(&k.wrong);
                    InterlockedIncrement(&k.checked);
                    DiskReader_Release(h.request);
                }
                if (k.failed)
                    break;
            }
            return 0;
        }
    };
    std::vector<std::unique_ptr<Requester>> requesters;
    std::vector<HANDLE> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        requesters.push_back(std::make_unique<Requester>());
        Requester& k = *requesters.back();
        k.reader = reader;
        k.streams = &streams;
        k.data = &data;
        k.first = t * kPerThread;
        k.count = kPerThread;
        k.frames = kFrames;
        threads.push_back(CreateThread(nullptr, 0, Requester::main, &k, 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    EXPECT_EQ(WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, 120000), WAIT_OBJECT_0);
    LONG wrong = 0, checked = 0, failed = 0, busy = 0, asked = 0;
    for (size_t t = 0; t < kThreads; ++t) {
        CloseHandle(threads[t]);
        wrong += requesters[t]->wrong;
        checked += requesters[t]->checked;
        failed += requesters[t]->failed;
        busy += requesters[t]->busy;
        asked += requesters[t]->asked;
    }
    LONG expected = 0;  // every step of every stream
    for (size_t i = 0; i < kPerThread; ++i)
        expected += (LONG)kThreads * (LONG)((kFrames + 3000 + (LONGLONG)i * 17) / (3001 + (LONGLONG)i * 17));
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(checked, asked);
    EXPECT_EQ(failed, 0) << "requests that failed other than for a busy slot or reader";
    EXPECT_EQ(wrong, 0) << "blocks that did not hold their stream's bytes";
    EXPECT_GT(busy, 0) << "no request found every slot busy";
    DiskReader_SetBulk(FALSE);
    DiskReader_SetPlaying(FALSE);
    DiskReader_CancelAll();
}
