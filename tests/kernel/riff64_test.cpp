// Tests of the RIFF-64 reader and writer.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "temp_file.h"

namespace {

const GUID kRiff = YQRIFF64_GUID_RIFF_INIT;
const GUID kList = YQRIFF64_GUID_LIST_INIT;
const GUID kForm = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kA = {0xAAAAAAAA, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const GUID kB = {0xBBBBBBBB, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const GUID kType = {0x74797065, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

// Copies the eight bytes, so the offset needs no alignment; the value is read in the machine's own
// little-endian order.
ULONGLONG u64At(const std::vector<unsigned char>& v, size_t at)
{
    ULONGLONG x = 0;
    memcpy(&x, &v[at], 8);
    return x;
}

// file header, chunk A (5 bytes, stored 29 + 3 padding), list "type" with
// chunk B (8 bytes), chunk B (0 bytes), completed through the API.
std::vector<unsigned char> writeSample()
{
    // Resulting offsets: file header 0, chunk A 40, list 72, the B inside the list 112, the
    // top-level B 144, end 168. The reader and finder tests below use these numbers directly, so a
    // change here moves them all.
    TempFile f;
    HANDLE h = f.open();
    ULONGLONG top = 0, list = 0, written = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a vector.
    EXPECT_EQ(riff64_PrepareChunk(h, kRiff, &top), S_OK);
    EXPECT_EQ(riff64_WriteToFile(h, &kForm, 16), S_OK);
    EXPECT_EQ(riff64_WriteChunk(h, kA, "12345", 5, &written), S_OK);
    EXPECT_EQ(written, 32u);
    EXPECT_EQ(riff64_PrepareList(h, kType, &list), S_OK);
    EXPECT_EQ(riff64_WriteChunk(h, kB, "abcdefgh", 8, nullptr), S_OK);
    // Prepare gives back a position and Complete uses it to fill in the size, so the inner list
    // has to be completed before the file chunk around it.
    EXPECT_EQ(riff64_CompleteChunk(h, list), S_OK);
    EXPECT_EQ(riff64_WriteChunk(h, kB, "", 0, nullptr), S_OK);
    EXPECT_EQ(riff64_CompleteChunk(h, top), S_OK);
    f.close();
    return f.bytes();
}

}  // namespace

TEST(Riff64Writer, StoredSizesFollowBothConventions)
{
    std::vector<unsigned char> v = writeSample();
    ASSERT_EQ(v.size(), 40u + 32 + 72 + 24);
    EXPECT_EQ(memcmp(&v[0], &kRiff, 16), 0);
    EXPECT_EQ(memcmp(v.data(), "riff", 4), 0);
    // The stored size counts its own 24-byte header, so for the file chunk it equals the whole
    // file: 168.
    EXPECT_EQ(u64At(v, 16), v.size());
    EXPECT_EQ(u64At(v, 40 + 16), 29u);       // written with its data size
    EXPECT_EQ(v[40 + 24 + 5], 0);
    EXPECT_EQ(memcmp(&v[72], "list", 4), 0);
    EXPECT_EQ(u64At(v, 72 + 16), 72u);       // 24 + 16 + 32
    EXPECT_EQ(memcmp(&v[72 + 24], &kType, 16), 0);
    EXPECT_EQ(u64At(v, 144 + 16), 24u);

    // Prepared and completed: the padding is counted.
    TempFile f;
    HANDLE h = f.open();
    ASSERT_EQ(riff64_WriteChunkToFile(h, kA, "12345", 5), S_OK);
    f.close();
    std::vector<unsigned char> c = f.bytes();
    ASSERT_EQ(c.size(), 32u);
    // 24 + 8, against 29 for the same data through riff64_WriteChunk. Taking off the 24 header
    // bytes, a reader gets 8 data bytes here and 5 there.
    EXPECT_EQ(u64At(c, 16), 32u);
}

TEST(Riff64Writer, FileIdAndSizeUpdates)
{
    TempFile f;
    HANDLE h = f.open();
    ASSERT_EQ(riff64_WriteFileID(h, kForm, 16), S_OK);
    ASSERT_EQ(riff64_WriteListHeader(h, kType, 16), S_OK);
    // Two headers of 40 bytes, each made of identifier (16), size (8) and form or type (16).
    EXPECT_EQ(riff64_AmountWritten(h, 0), 80);
    ASSERT_EQ(riff64_UpdateRIFFSize(h, 40), S_OK);
    EXPECT_EQ(filePos(h), 80u);
    // A value above 32 bits, so a size cut to a DWORD on the way would show in the check below.
    ASSERT_EQ(riff64_SetRIFFSize(h, 0x123456789ull), S_OK);
    // The amount is signed: -1 makes the file size one smaller.
    ASSERT_EQ(riff64_UpdateRIFFSize(h, -1), S_OK);
    ULONGLONG pos = 0;
    riff64_SaveLocation(h, &pos);
    EXPECT_EQ(pos, 80u);
    riff64_SeekDataStart(h);
    EXPECT_EQ(filePos(h), 40u);
    riff64_RestoreLocation(h, 0);
    ULONGLONG size = 0;
    GUID form;
    ASSERT_EQ(riff64_ReadFileID(h, &size, &form), S_OK);
    // SetRIFFSize takes the size without the 24-byte header and stores it with the header added.
    // UpdateRIFFSize took 1 off, and ReadFileID takes off 40 for the header and the form.
    EXPECT_EQ(size, 0x123456789ull + 24 - 1 - 40);
    EXPECT_TRUE(IsEqualGUID(form, kForm));
    GUID type;
    ASSERT_EQ(riff64_ReadListHeader(h, &type, &size), S_OK);
    EXPECT_TRUE(IsEqualGUID(type, kType));
    // The 16 given to WriteListHeader covered just the type, so no list content is left after it.
    EXPECT_EQ(size, 0u);

    // Reopened without write access, so each writer call below has to report the failed write.
    h = f.open(GENERIC_READ);
    EXPECT_EQ(riff64_WriteChunk(h, kA, "1", 1, nullptr), YQ_E_WRITE);
    EXPECT_EQ(riff64_PrepareList(h, kType, &pos), YQ_E_WRITE);
    EXPECT_EQ(riff64_SetRIFFSize(h, 1), YQ_E_WRITE);
}

TEST(Riff64Reader, ReadsPaddedDataAndStopsAtTheNextChunk)
{
    TempFile f(writeSample());
    HANDLE h = f.open();
    riff64_SeekDataStart(h);
    GUID id;
    ULONGLONG size = 0;
    ASSERT_EQ(riff64_ReadChunkHeader(h, &id, &size), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, kA));
    EXPECT_EQ(size, 5u);
    char buf[16] = {};
    ASSERT_EQ(riff64_ReadData(h, buf, size), S_OK);
    // The data ends at 69; the pointer goes on over the 3 padding bytes to the next header at 72.
    EXPECT_EQ(filePos(h), 72u);
    EXPECT_STREQ(buf, "12345");

    riff64_RestoreLocation(h, 64);
    memset(buf, 0, sizeof(buf));
    // Two bytes are copied and the pointer still leaves the whole chunk, so a short buffer does
    // not upset the walk.
    ASSERT_EQ(riff64_ReadDataBounded(h, buf, 5, 2), S_OK);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(filePos(h), 72u);

    riff64_RestoreLocation(h, 64);
    tYQRIFFDATA rec = {5, nullptr};
    ASSERT_EQ(riff64_ReadDataAlloc(h, &rec), S_OK);
    ASSERT_NE(rec.pData, nullptr);
    EXPECT_EQ(memcmp(rec.pData, "12345", 5), 0);
    // The caller owns the block. pData is the locked address, so the handle has to be looked up,
    // unlocked and then freed.
    HGLOBAL block = GlobalHandle(rec.pData);
    GlobalUnlock(block);
    GlobalFree(block);
    // Offset 160 leaves 8 bytes in the file, too few for the 64 asked for. pData stays null on
    // failure, so there is nothing to free.
    riff64_RestoreLocation(h, 160);
    rec = {64, nullptr};
    EXPECT_EQ(riff64_ReadDataAlloc(h, &rec), YQ_E_READ);
    EXPECT_EQ(rec.pData, nullptr);

    riff64_RestoreLocation(h, 64);
    // Returns the distance moved, 5 rounded up to 8, and not the data size.
    EXPECT_EQ(riff64_SkipChunk(h, 5), 8u);
    EXPECT_EQ(filePos(h), 72u);
}

TEST(Riff64Reader, BoundedReadOfThirteenBytes)
{
    Bytes b;
    // 24 bytes of header, 13 of data and 3 of padding put the header of B at 40. There is no file
    // header: the chunk calls work from wherever the pointer stands.
    b.raw(&kA, 16).u64(24 + 13).str("0123456789abc", 13).fill(3).raw(&kB, 16).u64(24);
    TempFile f(b.v);
    HANDLE h = f.open();
    riff64_RestoreLocation(h, 24);
    char buf[4];
    ASSERT_EQ(riff64_ReadDataBounded(h, buf, 13, 4), S_OK);
    EXPECT_EQ(memcmp(buf, "0123", 4), 0);
    // The whole 13 is rounded up to 16, and the 4 bytes read are taken off that. Rounding up the
    // remaining 9 by itself would give 16 more and end at 44, inside the header of B.
    EXPECT_EQ(filePos(h), 24u + 4 + 12);
}

TEST(Riff64Reader, ValidateAcceptsTheWritersOwnChunks)
{
    // Stored sizes include the 24-byte header, so 24 is an empty chunk and anything from 1 to 23
    // cannot be right. 29 has to pass although it is no multiple of 8, because riff64_WriteChunk
    // stores such sizes. 2^63 would be negative as a LONGLONG.
    struct Case { ULONGLONG size; HRESULT hr; } cases[] = {
        {0, YQ_E_ZEROCHUNK}, {12, YQ_E_BADCHUNK}, {23, YQ_E_BADCHUNK}, {24, S_OK}, {29, S_OK},
        {48, S_OK}, {0x8000000000000000ull, YQ_E_BADCHUNK}};
    for (const Case& c : cases) {
        tYQRIFF64CHUNKHEADER h;
        h.id = kA;
        h.size = c.size;
        EXPECT_EQ(riff64_ValidateChunkHeader(h), c.hr) << c.size;
    }
}

TEST(Riff64Finder, FindsChunksAndListsWithinTheBudget)
{
    TempFile f(writeSample());
    HANDLE h = f.open();
    ULONGLONG size = 0;
    LONGLONG budget = 0;
    // The call goes to the start of the file and sets the budget itself, so the 0 passed in does
    // not matter. Afterwards budget holds the bytes left after the header that was found.
    ASSERT_EQ(riff64_FindChunkHeaderInRIFF(h, kB, &size, &budget), S_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(filePos(h), 168u);  // the top-level B, not the one in the list
    EXPECT_EQ(budget, 0);

    ASSERT_EQ(riff64_FindListChunkFromStart(h, kType, &size), S_OK);
    // 72 less the 24-byte header and the 16-byte type. The pointer is left on the first chunk
    // inside the list.
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(filePos(h), 112u);
    // The list's size becomes the budget, which keeps the next search inside the list. The header
    // found there uses 24 of the 32 bytes, leaving 8.
    budget = (LONGLONG)size;
    ASSERT_EQ(riff64_FindChunkHeader(h, kB, &size, &budget), S_OK);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(budget, 8);

    // A non-matching list costs exactly what it occupies.
    riff64_SeekDataStart(h);
    budget = 110;
    EXPECT_EQ(riff64_FindListChunk(h, kForm, &size, &budget), YQ_E_NOTFOUND);
    // 6 bytes are left, less than a header, so the search stops at 144 without reading the next
    // one.
    EXPECT_EQ(budget, 110 - 32 - 72);
    EXPECT_EQ(filePos(h), 144u);

    riff64_SeekDataStart(h);
    // One byte less than a header: nothing is read and the pointer stays put.
    budget = 23;
    EXPECT_EQ(riff64_FindChunkHeader(h, kB, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(filePos(h), 40u);
    // Without a budget the walk has no limit but the file, so a missing chunk gives YQ_E_READ and
    // not YQ_E_NOTFOUND.
    EXPECT_EQ(riff64_FindChunkHeader(h, kForm, &size, nullptr), YQ_E_READ);
}

TEST(Riff64Finder, CountsAndSeeksEntries)
{
    TempFile f(writeSample());
    HANDLE h = f.open();
    riff64_SeekDataStart(h);
    DWORD count = 0;
    // 168 bytes of file less the 40 of the file header.
    LONGLONG budget = 128;
    EXPECT_EQ(riff64_GetNumListEntries(h, &count, &budget), S_OK);
    // A, the list and the last B. The B inside the list is not counted.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(filePos(h), 40u);
    // Running off the end of the file is reported as an error, but the count is still valid and
    // the pointer is back at 40, where the next seek starts.
    EXPECT_EQ(riff64_GetNumListEntries(h, &count, nullptr), YQ_E_READ);
    EXPECT_EQ(count, 3u);
    budget = 128;
    // Entries are counted from 0, so 2 is the third one, the top-level B.
    ASSERT_EQ(riff64_SeekListEntry(h, 2, &budget), S_OK);
    EXPECT_EQ(filePos(h), 144u);
    riff64_SeekDataStart(h);
    budget = 128;
    EXPECT_EQ(riff64_SeekListEntry(h, 4, &budget), YQ_E_NOTFOUND);
}

TEST(Riff64Damaged, WalksEndWithAnErrorAndNeverHang)
{
    // Builds a file header with a chosen stored size. A walk may use that size less 40, so 1000
    // allows far more than these files hold and 80 allows 40 bytes.
    auto file = [](ULONGLONG stored) { Bytes b; b.raw(&kRiff, 16).u64(stored).raw(&kForm, 16); return b; };
    struct Case { const char* name; Bytes file; HRESULT find; HRESULT list; };
    // A size that fits the budget but not the file gives YQ_E_READ; one beyond the budget gives
    // YQ_E_NOTFOUND. In "size past budget" the header uses 24 of the 40 bytes, and 176 bytes of
    // data do not fit in the other 16. In "list too small" the list has 8 bytes of content, less
    // than a type: the chunk search steps over it and finds B, while the list search refuses it.
    Case cases[] = {
        {"empty", Bytes(), YQ_E_NOTRIFF, YQ_E_NOTRIFF},
        {"cut header", Bytes().raw(&kRiff, 16).str("\x40", 1), YQ_E_NOTRIFF, YQ_E_NOTRIFF},
        {"foreign header", Bytes().raw(&kA, 16).u64(64).raw(&kForm, 16), YQ_E_NOTRIFF, YQ_E_NOTRIFF},
        {"cut form", Bytes().raw(&kRiff, 16).u64(100).str("abc", 3), YQ_E_READ, YQ_E_READ},
        {"file size 24", file(24), YQ_E_BADCHUNK, YQ_E_BADCHUNK},
        {"stored 0", file(1000).raw(&kA, 16).u64(0).raw(&kB, 16).u64(24), YQ_E_BADCHUNK, YQ_E_BADCHUNK},
        {"stored 16", file(1000).raw(&kA, 16).u64(16).raw(&kB, 16).u64(24), YQ_E_BADCHUNK, YQ_E_BADCHUNK},
        {"stored 23", file(1000).raw(&kA, 16).u64(23).raw(&kB, 16).u64(24), YQ_E_BADCHUNK, YQ_E_BADCHUNK},
        {"size past end", file(1000).raw(&kA, 16).u64(200).fill(8).raw(&kB, 16).u64(24), YQ_E_READ, YQ_E_READ},
        {"size past budget", file(80).raw(&kA, 16).u64(200).fill(200).raw(&kB, 16).u64(24), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"size 2^63", file(1000).raw(&kA, 16).u64(0x8000000000000000ull).raw(&kB, 16).u64(24), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"size 2^64-8", file(1000).raw(&kA, 16).u64(0xFFFFFFFFFFFFFFF8ull).raw(&kB, 16).u64(24), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"odd size, no padding", file(1000).raw(&kA, 16).u64(27).str("abc", 3), YQ_E_READ, YQ_E_READ},
        {"list too small", file(1000).raw(&kList, 16).u64(32).raw(&kType, 8).raw(&kB, 16).u64(24), S_OK, YQ_E_BADCHUNK},
    };
    for (Case& c : cases) {
        TempFile f(c.file.v);
        HANDLE h = f.open();
        // E_FAIL is none of the expected codes, so a search that never ran cannot pass.
        HRESULT find = E_FAIL, list = E_FAIL;
        bool done = finishesInTime([&] {
            ULONGLONG size = 0;
            LONGLONG budget = 0;
            find = riff64_FindChunkHeaderInRIFF(h, kB, &size, &budget);
            list = riff64_FindListChunkFromStart(h, kType, &size);
            DWORD count = 0;
            riff64_SeekDataStart(h);
            // The result is not checked; without a budget this walk just has to come to an end.
            riff64_GetNumListEntries(h, &count, nullptr);
        });
        // Comes first, because find and list mean nothing until the walks have finished.
        ASSERT_TRUE(done) << c.name;
        EXPECT_EQ(find, c.find) << c.name;
        EXPECT_EQ(list, c.list) << c.name;
    }
}

// Data sizes beyond any file, as damaged headers give them: the bounded
// read and the skip stop at the end of the file and never move back (the
// rounding up to 8 must not wrap to a small number).
TEST(Riff64Damaged, HugeDataSizesNeverMoveThePointerBack)
{
    Bytes b;
    // Headers of 40 and 24 bytes, then 24 bytes of data from 64 to the end at 88.
    b.raw(&kRiff, 16).u64(88).raw(&kForm, 16).raw(&kA, 16).u64(48).str("0123456789abcdefghijklmn", 24);
    TempFile f(b.v);
    HANDLE h = f.open();
    // Each value upsets a different sum in 64 bits: 2^64-1 plus 7 wraps to 6 and would round to 0,
    // 2^64-24 plus a 24-byte header gives 0, and 2^63 is negative when signed.
    for (ULONGLONG size : {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFF8ull, 0xFFFFFFFFFFFFFFE8ull, 0x8000000000000000ull}) {
        riff64_RestoreLocation(h, 64);
        char buf[4];
        EXPECT_EQ(riff64_ReadDataBounded(h, buf, size, 4), S_OK) << size;
        EXPECT_EQ(memcmp(buf, "0123", 4), 0);
        EXPECT_EQ(filePos(h), 88u) << size;
        riff64_RestoreLocation(h, 64);
        EXPECT_GE(riff64_SkipChunk(h, size), size & ~7ull) << size;
        EXPECT_EQ(filePos(h), 88u) << size;
    }
}

// ---------------------------------------------------------------------------
// Windows half of tests/kernel/interop/riff64_test.py: writes a 64-bit wave
// file with the public form and chunk identifiers, and reads the files that
// the script made with other tools.

#include <stdio.h>
#include <string>
#include <vector>
#include "test_paths.h"

namespace {

// The public 64-bit wave form: "wave", "fmt " and "data" identifiers.
const GUID kWaveForm = {0x65766177, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
const GUID kWaveFmt = {0x20746D66, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
const GUID kWaveData = {0x61746164, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
// An identifier to search for without a match, which takes the search through the chunks up to the
// end or the first damage.
const GUID kAbsent = {0x925F94BC, 0x525A, 0x11D2, {0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};

}  // namespace

// Writes a file of the given frames of a test signal (16-bit stereo).
static void writeWave64(const std::string& path, DWORD frames)
{
    // Read access is needed too, because the finders run on the same handle after the writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    PCMWAVEFORMAT fmt = pcmFormat(2, 44100, 16);
    std::vector<short> s(frames * 2);
    for (DWORD i = 0; i < frames; ++i) {
        // Unsigned arithmetic wraps at 65536, so the signal is the same everywhere: frame 198
        // gives 65538, which is stored as 2.
        s[2 * i] = (short)(unsigned short)(i * 331u);
        s[2 * i + 1] = (short)(unsigned short)(i * (unsigned)-7);
    }
    // 1001 frames are 4004 bytes and take 4008 in the file; 1000 frames are 4000 and need no
    // padding.
    ULONGLONG bytes = s.size() * 2, padded = (bytes + 7) & ~7ull;
    ULONGLONG top = 0, written = 0;
    ASSERT_EQ(riff64_PrepareChunk(h, kRiff, &top), S_OK);
    ASSERT_EQ(riff64_WriteToFile(h, &kWaveForm, sizeof(kWaveForm)), S_OK);
    ASSERT_EQ(riff64_WriteChunk(h, kWaveFmt, &fmt, sizeof(fmt), &written), S_OK);
    ASSERT_EQ(riff64_WriteChunk(h, kWaveData, s.data(), bytes, &written), S_OK);
    EXPECT_EQ(written, 24 + padded);
    ASSERT_EQ(riff64_CompleteChunk(h, top), S_OK);

    // Read back through the finders.
    ULONGLONG size = 0;
    LONGLONG budget = 0;
    ASSERT_EQ(riff64_FindChunkHeaderInRIFF(h, kWaveData, &size, &budget), S_OK);
    EXPECT_EQ(size, bytes);
    // The data chunk is the last one, so its data and padding are all that is left. The size
    // leaves the padding out, the budget does not.
    EXPECT_EQ((ULONGLONG)budget, padded);
    CloseHandle(h);
}

// The DISABLED_ prefix keeps this out of normal runs; it has to be asked for with
// --gtest_also_run_disabled_tests.
TEST(DISABLED_Riff64Interop, WriteWave64)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    // One data size that is a multiple of 8 and one that needs padding.
    writeWave64(out + "\\written.w64", 1000);
    writeWave64(out + "\\written_pad.w64", 1001);
}

// For every in_*.w64: "name tag channels rate bits frames", and the data
// chunk's bytes in name.raw.
TEST(DISABLED_Riff64Interop, ReadToolFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.w64")) {
        HANDLE h = openForReading(out + "\\" + name);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        ULONGLONG size = 0;
        LONGLONG budget = 0;
        GUID form;
        ASSERT_EQ(riff64_ReadFileID(h, &size, &form), S_OK) << name;
        EXPECT_TRUE(IsEqualGUID(form, kWaveForm)) << name;
        ASSERT_EQ(riff64_FindChunkHeaderInRIFF(h, kWaveFmt, &size, &budget), S_OK) << name;
        PCMWAVEFORMAT fmt = {};
        // Copies no more than the structure holds and skips the rest, so a longer "fmt " chunk,
        // say 40 bytes, cannot overrun fmt and still leaves the pointer at the next chunk.
        ASSERT_EQ(riff64_ReadDataBounded(h, &fmt, size, sizeof(fmt)), S_OK) << name;
        // Goes on from the chunk after "fmt " with the remaining budget, so "data" has to come
        // later in the file.
        ASSERT_EQ(riff64_FindChunkHeader(h, kWaveData, &size, &budget), S_OK) << name;
        // Has to come before the cast to DWORD below, which would cut a larger size; it also
        // limits the block to 16 MB.
        ASSERT_LT(size, 1u << 24) << name;
        tYQRIFFDATA data = {(DWORD)size, nullptr};
        ASSERT_EQ(riff64_ReadDataAlloc(h, &data), S_OK) << name;
        ASSERT_TRUE(writeWholeFile(out + "\\" + name + ".raw", data.pData, data.dwSize));
        HGLOBAL block = GlobalHandle(data.pData);
        GlobalUnlock(block);
        GlobalFree(block);
        report += name + " " + formatText(fmt, data.dwSize) + "\n";
        CloseHandle(h);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\read.txt", report.data(), report.size()));
}

// For every bad_*.w64: the codes of the file header, the "fmt " and "data"
// searches, the data read, and the search for an absent chunk.
TEST(DISABLED_Riff64Interop, ReadDamagedFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    reportOnFiles(out, "bad_*.w64", "damaged.txt", [](HANDLE h) {
        ULONGLONG size = 0;
        LONGLONG budget = 0;
        GUID form;
        std::string line = " " + hexCode(riff64_ReadFileID(h, &size, &form));
        line += " " + hexCode(riff64_FindChunkHeaderInRIFF(h, kWaveFmt, &size, &budget));
        HRESULT found = riff64_FindChunkHeaderInRIFF(h, kWaveData, &size, &budget);
        // A dash in the report means that the read was not tried, because the search failed.
        std::string read = "-";
        if (found == S_OK) {
            std::vector<char> buf(1 << 20);
            // The size comes from a damaged header, so the 1 MB buffer sets the limit; longer data
            // is cut and skipped.
            read = hexCode(riff64_ReadDataBounded(h, buf.data(), size, (DWORD)buf.size()));
        }
        line += " " + hexCode(found) + " " + read;
        line += " " + hexCode(riff64_FindChunkHeaderInRIFF(h, kAbsent, &size, &budget));
        return line;
    });
}
