// Tests of the render stream read ahead on a thread of its own: what its
// reader gets is the inner stream's bytes in order, whatever the sizes of
// the reads, with the end and a failure where the inner stream had them; a
// seek starts the reading again from the new place; a release stops the
// thread while it reads.
#include <gtest/gtest.h>
#include <windows.h>
#include <new>
#include <string>
#include <vector>
#include "common/streamadapter.h"
#include "../../app/playback/renderreadahead.h"

namespace {

// An inner stream of numbered bytes: whole frames per read, at most max
// frames, the end (or a failure) after total bytes; each read may take a
// little while, as a mix does.
class NumberedStream final : public talun::StreamAdapter {
public:
    NumberedStream(ULONG align, ULONG total, HRESULT atEnd, ULONG maxFrames, DWORD sleepMs = 0)
        : talun::StreamAdapter(1), align_(align), total_(total), atEnd_(atEnd), max_(maxFrames), sleep_(sleepMs)
    {
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        InterlockedIncrement(&reads);
        readThread = GetCurrentThreadId();
        if (sleep_)
            Sleep(sleep_);
        ULONG frames = bytes / align_;
        if (frames > max_)
            frames = max_;
        ULONG n = frames * align_;
        if (n > total_ - position_)
            n = total_ - position_;
        for (ULONG i = 0; i < n; ++i)
            static_cast<BYTE*>(buffer)[i] = (BYTE)((position_ + i) * 7 + 1);
        position_ += n;
        if (read)
            *read = n;
        if (n == 0)
            return atEnd_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* at) override
    {
        if (origin == STREAM_SEEK_SET)
            position_ = (ULONG)offset.QuadPart;
        else if (origin == STREAM_SEEK_END)
            position_ = total_;
        if (at)
            at->QuadPart = position_;
        return S_OK;
    }
    volatile LONG reads = 0;
    volatile DWORD readThread = 0;

private:
    ~NumberedStream() override = default;
    ULONG align_, total_;
    HRESULT atEnd_;
    ULONG max_;
    DWORD sleep_;
    ULONG position_ = 0;
};

BYTE numbered(ULONG at) { return (BYTE)(at * 7 + 1); }

// Reads the stream out in reads of the given size: the bytes, and the
// result that ended the reading.
std::vector<BYTE> readOut(IStream* s, ULONG size, HRESULT* last)
{
    std::vector<BYTE> all, buffer(size);
    for (int guard = 0; guard < 100000; ++guard) {
        ULONG got = 0;
        const HRESULT hr = s->Read(buffer.data(), size, &got);
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        if (hr != S_OK || got == 0) {
            *last = hr;
            return all;
        }
    }
    *last = E_UNEXPECTED;
    return all;
}

}  // namespace

TEST(RenderReadAhead, GivesTheInnerBytesInOrderWithTheirEndOrFailure)
{
    struct Case {
        ULONG align, total;
        HRESULT atEnd;
        ULONG maxFrames, readSize;
        HRESULT expected;  // what ends the reading
    };
    const Case cases[] = {
        {6, 6 * 100000, S_FALSE, 8192, 8192 * 6, S_FALSE},   // the writer's reads, slots of many of them
        {6, 6 * 100000 + 6, S_FALSE, 8192, 1000, S_FALSE},   // reads of partial frames
        {4, 4 * 70001, S_FALSE, 300, 0x50000, S_FALSE},      // reads larger than a slot, inner reads short
        {2, 0, S_FALSE, 8192, 4096, S_FALSE},                // an empty stream
        {6, 6 * 50000, E_FAIL, 8192, 8192 * 6, E_FAIL},      // a failure after the data
        {6, 6 * 50000, S_OK, 8192, 8192 * 6, S_FALSE},       // nothing more read as the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " total " << c.total << " read " << c.readSize);
        NumberedStream* inner = new (std::nothrow) NumberedStream(c.align, c.total, c.atEnd, c.maxFrames);
        ASSERT_NE(nullptr, inner);
        IStream* ahead = nullptr;
        ASSERT_EQ(S_OK, RenderReadAhead_Create(inner, c.align, &ahead));
        HRESULT last = S_OK;
        const std::vector<BYTE> got = readOut(ahead, c.readSize, &last);
        EXPECT_EQ(c.expected, last);
        ASSERT_EQ(c.total, got.size());
        ULONG wrong = 0;
        for (ULONG i = 0; i < got.size(); ++i)
            wrong += got[i] != numbered(i);
        EXPECT_EQ(0u, wrong);
        // Read again after the end: the end (or the failure) once more, nothing read.
        BYTE b[16];
        ULONG n = 99;
        EXPECT_EQ(c.expected, ahead->Read(b, sizeof(b), &n));
        EXPECT_EQ(0u, n);
        if (c.total > 0) {
            EXPECT_NE(0u, inner->readThread);
            EXPECT_NE(GetCurrentThreadId(), inner->readThread);  // the inner stream is read on another thread
        }
        ahead->Release();
        inner->Release();
    }
}

TEST(RenderReadAhead, ASeekReadsAgainFromTheNewPlace)
{
    NumberedStream* inner = new (std::nothrow) NumberedStream(4, 4 * 200000, S_FALSE, 4096);
    IStream* ahead = nullptr;
    ASSERT_EQ(S_OK, RenderReadAhead_Create(inner, 4, &ahead));
    // The writer's first steps: the length from the end, then the start.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    ASSERT_EQ(S_OK, ahead->Seek(zero, STREAM_SEEK_END, &end));
    EXPECT_EQ(4u * 200000, end.QuadPart);
    ASSERT_EQ(S_OK, ahead->Seek(zero, STREAM_SEEK_SET, nullptr));
    std::vector<BYTE> buffer(4000);
    ULONG got = 0;
    ASSERT_EQ(S_OK, ahead->Read(buffer.data(), 4000, &got));
    ASSERT_EQ(4000u, got);
    EXPECT_EQ(numbered(3999), buffer[3999]);
    // A writer that asks for its place and the length half way through and
    // seeks back loses nothing, and the ring it had is kept.
    ULARGE_INTEGER here{}, length{};
    ASSERT_EQ(S_OK, ahead->Seek(zero, STREAM_SEEK_CUR, &here));
    EXPECT_EQ(4000u, here.QuadPart);
    ASSERT_EQ(S_OK, ahead->Seek(zero, STREAM_SEEK_END, &length));
    EXPECT_EQ(4u * 200000, length.QuadPart);
    LARGE_INTEGER back{};
    back.QuadPart = (LONGLONG)here.QuadPart;
    ASSERT_EQ(S_OK, ahead->Seek(back, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, ahead->Read(buffer.data(), 4000, &got));
    ASSERT_EQ(4000u, got);
    EXPECT_EQ(numbered(4000), buffer[0]);
    EXPECT_EQ(numbered(7999), buffer[3999]);
    // A seek while the thread reads ahead: what follows starts at the place sought.
    LARGE_INTEGER place{};
    place.QuadPart = 400000;
    ASSERT_EQ(S_OK, ahead->Seek(place, STREAM_SEEK_SET, nullptr));
    HRESULT last = S_OK;
    const std::vector<BYTE> rest = readOut(ahead, 7000, &last);
    EXPECT_EQ(S_FALSE, last);
    ASSERT_EQ(4u * 200000 - 400000, rest.size());
    EXPECT_EQ(numbered(400000), rest[0]);
    EXPECT_EQ(numbered(4 * 200000 - 1), rest.back());
    ahead->Release();
    inner->Release();
}

TEST(RenderReadAhead, AReleaseStopsTheThreadWhileItReadsAndKeepsMemoryBounded)
{
    // A long stream whose reads take a while: the reader stops after its
    // first read, as a cancelled or failed write does.
    NumberedStream* inner = new (std::nothrow) NumberedStream(8, 8 * 100000000u / 8, S_FALSE, 8192, 5);
    IStream* ahead = nullptr;
    ASSERT_EQ(S_OK, RenderReadAhead_Create(inner, 8, &ahead));
    std::vector<BYTE> buffer(65536);
    ULONG got = 0;
    ASSERT_EQ(S_OK, ahead->Read(buffer.data(), 65536, &got));
    EXPECT_EQ(65536u, got);
    Sleep(200);
    const LONG readsSoFar = inner->reads;
    // The ring holds a few slots: the thread reads that far ahead and waits.
    EXPECT_LT(readsSoFar, 20);
    const DWORD began = GetTickCount();
    ahead->Release();
    EXPECT_LT(GetTickCount() - began, 1000u);
    const LONG readsAtRelease = inner->reads;
    Sleep(50);
    EXPECT_EQ(readsAtRelease, inner->reads);  // nothing reads it any more
    inner->Release();
}
