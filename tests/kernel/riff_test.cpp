// Tests of the RIFF reader and writer on hand-made files.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "temp_file.h"
#include "../../kernel/runtime/cutrange.h"

namespace {

const FOURCC kWave = YQRIFF_FOURCC('W', 'A', 'V', 'E');
const FOURCC kData = YQRIFF_FOURCC('d', 'a', 't', 'a');
const FOURCC kFmt = YQRIFF_FOURCC('f', 'm', 't', ' ');
const FOURCC kInfo = YQRIFF_FOURCC('I', 'N', 'F', 'O');
const FOURCC kInam = YQRIFF_FOURCC('I', 'N', 'A', 'M');
const FOURCC kAdtl = YQRIFF_FOURCC('a', 'd', 't', 'l');

// RIFF "WAVE": "abcd"(3 bytes, padded), LIST "adtl" (one 2-byte chunk),
// LIST "INFO" (INAM "hi"), "data"(4 bytes).
Bytes sampleFile()
{
    // Offsets: "abcd" at 12, "adtl" list at 24, "INFO" list at 46, "data" at 70, end at 82. After
    // the form there are 70 bytes of chunks, which is the budget several tests below pass. A
    // change here moves the numbers in those tests.
    Bytes b;
    b.fourcc("RIFF").u32(0).fourcc("WAVE");
    b.fourcc("abcd").u32(3).str("xyz", 3).fill(1);
    b.fourcc("LIST").u32(14).fourcc("adtl").fourcc("labl").u32(2).str("ab", 2);
    b.fourcc("LIST").u32(16).fourcc("INFO").fourcc("INAM").u32(3).str("hi\0", 3).fill(1);
    b.fourcc("data").u32(4).str("1234", 4);
    // Filled in last, when the length is known: 82 less the 8 bytes of identifier and size gives
    // 74, which replaces the 0 written above.
    DWORD riffSize = (DWORD)b.v.size() - 8;
    memcpy(&b.v[4], &riffSize, 4);
    return b;
}

}  // namespace

TEST(RiffWriter, ChunkIsPaddedToEvenAndReportsItsFullSize)
{
    // 8 header bytes plus the data rounded up to an even number: 3 gives 8 + 4 = 12, and 1 gives 8
    // + 2 = 10.
    struct Case { DWORD size; DWORD fileBytes; } cases[] = {{3, 12}, {4, 12}, {0, 8}, {1, 10}};
    for (const Case& c : cases) {
        TempFile f;
        HANDLE h = f.open();
        DWORD written = 0;
        ASSERT_EQ(riff_WriteChunk(h, kData, "ABCD", c.size, &written), S_OK);
        f.close();
        std::vector<unsigned char> got = f.bytes();
        EXPECT_EQ(written, c.fileBytes) << "size " << c.size;
        ASSERT_EQ(got.size(), c.fileBytes) << "size " << c.size;
        EXPECT_EQ(memcmp(got.data(), "data", 4), 0);
        // The size field holds the length without the pad, which is how a reader knows that a pad
        // follows.
        EXPECT_EQ(got[4], c.size);
        if (c.size & 1) {
            // For size 3 the source has a 'D' after the data, so a pad taken from the source
            // instead of written as zero would show here.
            EXPECT_EQ(got.back(), 0);
        }
    }
}

TEST(RiffWriter, StringWritesTextZeroAndPad)
{
    // The zero counts as text: "abc" takes 4 bytes and needs no pad, "ab" takes 3 and gets one,
    // and the empty string becomes a zero and a pad. The lengths are given because std::string
    // would otherwise stop at the first zero.
    struct Case { const char* text; std::string bytes; } cases[] = {
        {"abc", std::string("abc\0", 4)}, {"ab", std::string("ab\0\0", 4)}, {"", std::string("\0\0", 2)}};
    for (const Case& c : cases) {
        TempFile f;
        // Not 0, so a count that the call does not set would show.
        DWORD written = 99;
        ASSERT_EQ(riff_WriteANSIString(f.open(), c.text, &written), S_OK);
        f.close();
        std::vector<unsigned char> got = f.bytes();
        EXPECT_EQ(written, c.bytes.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.text;
    }
}

TEST(RiffWriter, HeadersAndSizeUpdates)
{
    TempFile f;
    HANDLE h = f.open();
    // The sizes given here are stored as they are. The 4 counts just the form, and in the next
    // call just the list type.
    ASSERT_EQ(riff_WriteFileID(h, kWave, 4), S_OK);
    ASSERT_EQ(riff_WriteListHeader(h, kInfo, 4), S_OK);
    ASSERT_EQ(filePos(h), 24u);
    ASSERT_EQ(riff_UpdateRIFFSize(h, 12), S_OK);
    EXPECT_EQ(filePos(h), 24u);  // returns to where it was
    // The amount is signed. 4 + 12 - 2 gives the 14 expected in the file below.
    ASSERT_EQ(riff_UpdateRIFFSize(h, -2), S_OK);
    f.close();
    Bytes want;
    want.fourcc("RIFF").u32(14).fourcc("WAVE").fourcc("LIST").u32(4).fourcc("INFO");
    EXPECT_EQ(f.bytes(), want.v);

    // Sizes above 2 GB are unsigned: adding crosses 0x80000000 cleanly.
    h = f.open();
    ASSERT_EQ(riff_SetRIFFSize(h, 0x7FFFFFF0u), S_OK);
    ASSERT_EQ(riff_UpdateRIFFSize(h, 0x100), S_OK);
    ASSERT_EQ(riff_SeekDataStart(h), S_OK);
    EXPECT_EQ(filePos(h), 12u);
    // riff_SeekDataStart left the pointer at 12, but riff_ReadFileID reads from the current
    // position and needs the start of the file.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    DWORD size = 0;
    FOURCC form = 0;
    ASSERT_EQ(riff_ReadFileID(h, &size, &form), S_OK);
    // The size that comes back leaves out the 4 bytes of the form; 0x7FFFFFF0 + 0x100 is
    // 0x800000F0.
    EXPECT_EQ(size, 0x800000F0u - 4);
    EXPECT_EQ(form, kWave);
}

TEST(RiffWriter, FailedWritesReport0x8004E009)
{
    // A complete, valid header, so the lack of write access is the one reason for the calls below
    // to fail.
    TempFile f(Bytes().fourcc("RIFF").u32(4).fourcc("WAVE").v);
    HANDLE h = f.open(GENERIC_READ);
    DWORD written = 0;
    EXPECT_EQ(riff_WriteChunk(h, kData, "ab", 2, &written), YQ_E_WRITE);
    EXPECT_EQ(riff_WriteANSIString(h, "ab", &written), YQ_E_WRITE);
    EXPECT_EQ(riff_SetRIFFSize(h, 8), YQ_E_WRITE);
    EXPECT_EQ(riff_UpdateRIFFSize(h, 8), YQ_E_WRITE);
}

TEST(RiffReader, StringIsCutToTheBufferAndPointerLeavesTheChunk)
{
    // A 10-byte string chunk, then a marker chunk.
    Bytes b;
    b.fourcc("INAM").u32(10).str("abcdefghi\0", 10).fourcc("next").u32(0);
    TempFile f(b.v);
    HANDLE h = f.open();
    FOURCC code;
    DWORD size = 0;
    ASSERT_EQ(riff_ReadChunkHeader(h, &code, &size), S_OK);
    // Filled with 'x' so that a missing end zero would show in the string comparison.
    char text[4] = {'x', 'x', 'x', 'x'};
    // size goes in as the chunk's length and comes back changed, so it has to be set before each
    // call.
    ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
    EXPECT_STREQ(text, "abc");
    // The pointer moves over all 10 bytes of the chunk (8 + 10) although 3 characters were kept,
    // so the marker chunk can be read next.
    EXPECT_EQ(filePos(h), 18u);
    // One more than the chunk's length: room for its 10 bytes and an end zero.
    EXPECT_EQ(size, 11u);
}

TEST(RiffReader, StringOfOddChunkSkipsThePad)
{
    Bytes b;
    b.fourcc("INAM").u32(3).str("hi\0", 3).fill(1).fourcc("next").u32(0);
    TempFile f(b.v);
    HANDLE h = f.open();
    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    char text[16];
    DWORD size = 3;
    ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
    EXPECT_STREQ(text, "hi");
    // 8 + 3 + 1: without the step over the pad, the next header would be read one byte too early.
    EXPECT_EQ(filePos(h), 12u);
}

TEST(RiffReader, StringNeverWritesOutsideTheBuffer)
{
    // An empty chunk and an empty buffer: nothing before or after the
    // buffer changes.
    Bytes b;
    b.fourcc("INAM").u32(0).fourcc("next").u32(0);
    TempFile f(b.v);
    HANDLE h = f.open();
    char area[8];
    memset(area, '#', sizeof(area));
    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    DWORD size = 0;
    // The buffer starts two bytes into the array, so a zero written at "length - 1" for the empty
    // chunk would land on area[1] and show.
    ASSERT_EQ(riff_ReadANSIString(h, area + 2, 4, &size), S_OK);
    EXPECT_EQ(area[1], '#');
    EXPECT_EQ(area[2], '\0');
    // An empty chunk has no data and no pad, so the pointer does not move.
    EXPECT_EQ(filePos(h), 8u);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    size = 4;  // a text that would need room
    memset(area, '#', sizeof(area));
    // With a buffer of 0 bytes not even the end zero may be written.
    ASSERT_EQ(riff_ReadANSIString(h, area + 2, 0, &size), S_OK);
    for (char c : area)
        EXPECT_EQ(c, '#');
}

TEST(RiffReader, DataReadsSkipToTheNextChunk)
{
    Bytes b;
    // The data runs from 8 to 13 and the pad is at 13, so each reading call below has to stop at
    // 14.
    b.fourcc("abcd").u32(5).str("12345", 5).fill(1).fourcc("next").u32(0);
    TempFile f(b.v);
    HANDLE h = f.open();

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    char buf[8] = {};
    // The limit cuts what is copied, not how far the pointer moves: 2 bytes are read and 4
    // skipped.
    ASSERT_EQ(riff_ReadDataBounded(h, buf, 5, 2), S_OK);
    EXPECT_EQ(std::string(buf), "12");
    EXPECT_EQ(filePos(h), 14u);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    ASSERT_EQ(riff_ReadData(h, buf, 5), S_OK);
    EXPECT_EQ(std::string(buf, 5), "12345");
    EXPECT_EQ(filePos(h), 14u);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    tYQRIFFDATA rec = {5, nullptr};
    ASSERT_EQ(riff_ReadDataAlloc(h, &rec), S_OK);
    ASSERT_NE(rec.pData, nullptr);
    EXPECT_EQ(memcmp(rec.pData, "12345", 5), 0);
    // The block belongs to the caller. pData is its locked address, so it is turned back into a
    // handle, unlocked and freed.
    HGLOBAL block = GlobalHandle(rec.pData);
    GlobalUnlock(block);
    GlobalFree(block);

    // The made-up pointer shows that a size of 0 sets pData to null and does not just leave it
    // alone. Nothing is allocated, so there is nothing to free.
    rec = {0, (void*)1};
    EXPECT_EQ(riff_ReadDataAlloc(h, &rec), S_OK);
    EXPECT_EQ(rec.pData, nullptr);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    // 14 bytes are left from offset 8. The call has to fail without handing out a partly filled
    // block.
    rec = {100, nullptr};  // more than the file holds
    EXPECT_EQ(riff_ReadDataAlloc(h, &rec), YQ_E_READ);
    EXPECT_EQ(rec.pData, nullptr);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    // Returns the distance moved, pad included, which is what a caller has to take off its budget.
    EXPECT_EQ(riff_SkipChunk(h, 5), 6u);
    EXPECT_EQ(filePos(h), 14u);
}

TEST(RiffReader, HeaderChecks)
{
    // A file that ends inside the identifier or the size is not a RIFF file at all; one that ends
    // inside the form has a good header, so it is a read error. A size of 2 cannot hold the 4-byte
    // form, and 4 is the smallest that can.
    struct Case { Bytes file; HRESULT fileId; } cases[] = {
        {Bytes(), YQ_E_NOTRIFF},
        {Bytes().fourcc("RIFX").u32(4).fourcc("WAVE"), YQ_E_NOTRIFF},
        {Bytes().fourcc("RIFF").str("\x10\0", 2), YQ_E_NOTRIFF},
        {Bytes().fourcc("RIFF").u32(4).str("WA", 2), YQ_E_READ},
        {Bytes().fourcc("RIFF").u32(2).fourcc("WAVE"), YQ_E_BADCHUNK},
        {Bytes().fourcc("RIFF").u32(4).fourcc("WAVE"), S_OK},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        TempFile f(cases[i].file.v);
        DWORD size = 0;
        FOURCC form = 0;
        EXPECT_EQ(riff_ReadFileID(f.open(), &size, &form), cases[i].fileId) << "case " << i;
    }

    // Two headers in one file: a list of size 2, too small for its 4-byte type, and at offset 12 a
    // chunk that is not a list.
    TempFile f(Bytes().fourcc("LIST").u32(2).fourcc("INFO").fourcc("abcd").u32(4).fourcc("INFO").v);
    HANDLE h = f.open();
    FOURCC type;
    DWORD size;
    EXPECT_EQ(riff_ReadListHeader(h, &type, &size), YQ_E_BADCHUNK);
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    EXPECT_EQ(riff_ReadListHeader(h, &type, &size), YQ_E_NOTLIST);
}

TEST(RiffReader, ValidateAcceptsEveryLengthAFileCanHold)
{
    // Lengths are unsigned, so those from 0x80000000 on are as good as small ones, up to
    // 0xFFFFFFFA. An empty chunk has a code of its own, which lets a caller tell it from a damaged
    // one.
    struct Case { DWORD size; HRESULT hr; } cases[] = {
        {0, YQ_E_ZEROCHUNK}, {1, S_OK}, {0x7FFFFFFF, S_OK}, {0x80000000u, S_OK},
        {0xC0000000u, S_OK}, {0xFFFFFFFAu, S_OK}, {0xFFFFFFFBu, YQ_E_BADCHUNK}, {0xFFFFFFFFu, YQ_E_BADCHUNK}};
    for (const Case& c : cases) {
        tYQRIFFCHUNKHEADER h = {kData, c.size};
        EXPECT_EQ(riff_ValidateChunkHeader(h), c.hr) << std::hex << c.size;
    }
}

TEST(RiffFinder, FindsChunksAndListsWithinTheBudget)
{
    TempFile f(sampleFile().v);
    HANDLE h = f.open();
    DWORD size = 0, budget = 0;
    // Starts at the head of the file whatever the pointer was, and sets budget from the RIFF size,
    // so both variables can be 0 on entry.
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(budget, 4u);  // only the data chunk's 4 bytes remain
    char buf[4];
    ASSERT_EQ(riff_ReadData(h, buf, 4), S_OK);
    EXPECT_EQ(memcmp(buf, "1234", 4), 0);

    // A non-matching list costs exactly the bytes it occupies.
    SetFilePointer(h, 12 + 12, nullptr, FILE_BEGIN);
    // What is left from offset 24 to the end: the "adtl" list, the "INFO" list and the data chunk.
    budget = 22 + 24 + 12;
    ASSERT_EQ(riff_FindListChunk(h, kInfo, &size, &budget), S_OK);
    // 16 less the 4 bytes of the list type.
    EXPECT_EQ(size, 12u);
    // 22 go for the list that does not match and 12 for the header and type of the one that does,
    // leaving 24. The list's content is still in the budget.
    EXPECT_EQ(budget, 58u - 22 - 12);
    EXPECT_EQ(filePos(h), 58u);
    // The pointer already stands on the first chunk inside the list, so the search goes on from
    // there.
    ASSERT_EQ(riff_FindChunkHeader(h, kInam, &size, &budget), S_OK);
    char text[8];
    ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
    EXPECT_STREQ(text, "hi");

    ASSERT_EQ(riff_FindListChunkFromStart(h, kAdtl, &size), S_OK);
    EXPECT_EQ(size, 10u);
    // 24 + 12: the pointer is past the list type, at the "labl" header.
    EXPECT_EQ(filePos(h), 36u);

    // Chunks inside lists are not visited by the top-level walk.
    EXPECT_EQ(riff_FindChunkHeaderInRIFF(h, kInam, &size, &budget), YQ_E_NOTFOUND);
    // The walk used up its whole budget: 12 + 22 + 24 + 12 = 70.
    EXPECT_EQ(budget, 0u);
}

TEST(RiffFinder, BudgetAndEndOfFileEndTheSearch)
{
    TempFile f(sampleFile().v);
    HANDLE h = f.open();
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    // A header takes 8 bytes, so with 7 left the search gives up before it reads anything.
    DWORD size = 0, budget = 7;
    EXPECT_EQ(riff_FindChunkHeader(h, kData, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(filePos(h), 12u);  // nothing read
    budget = 19;                  // "abcd" (12) fits, the next header does not
    EXPECT_EQ(riff_FindChunkHeader(h, kData, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(budget, 7u);
    EXPECT_EQ(filePos(h), 24u);
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    // With no budget the end of the file stops the search, and that is reported as YQ_E_READ and
    // not as YQ_E_NOTFOUND.
    EXPECT_EQ(riff_FindChunkHeader(h, kFmt, &size, nullptr), YQ_E_READ);
}

TEST(RiffFinder, CountsAndSeeksEntries)
{
    TempFile f(sampleFile().v);
    HANDLE h = f.open();
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    DWORD count = 0, budget = 70;
    EXPECT_EQ(riff_GetNumListEntries(h, &count, &budget), S_OK);
    // "abcd", the two lists and "data"; the chunks inside the lists are not counted.
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(filePos(h), 12u);
    EXPECT_EQ(riff_GetNumListEntries(h, &count, nullptr), YQ_E_READ);  // unbounded: ends at the end of the file
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(filePos(h), 12u);

    // The walk takes what it passes off the budget, so each call needs a fresh value.
    budget = 70;
    // Counted from 0: entry 3 is the fourth chunk, "data". The count above put the pointer back at
    // 12, where this walk has to begin.
    ASSERT_EQ(riff_SeekListEntry(h, 3, &budget), S_OK);
    FOURCC code;
    DWORD size;
    ASSERT_EQ(riff_ReadChunkHeader(h, &code, &size), S_OK);
    EXPECT_EQ(code, kData);
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    budget = 70;
    EXPECT_EQ(riff_SeekListEntry(h, 5, &budget), YQ_E_NOTFOUND);

    // A last chunk running past the budget still counts; the budget is spent.
    SetFilePointer(h, 24, nullptr, FILE_BEGIN);
    // From 24, the first list takes 22 and the header of the second takes the last 8. Its content
    // is past the budget, but its header was read, so the count is 2.
    budget = 30;
    EXPECT_EQ(riff_GetNumListEntries(h, &count, &budget), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(budget, 0u);
}

// Damaged files: every walk ends with one of the error codes, quickly.
TEST(RiffDamaged, WalksEndWithAnErrorAndNeverHang)
{
    // A file header with a chosen RIFF size; the walks get that size less the 4 bytes of the form
    // as their budget.
    auto riff = [](DWORD riffSize) { Bytes b; b.fourcc("RIFF").u32(riffSize).fourcc("WAVE"); return b; };
    struct Case { const char* name; Bytes file; HRESULT findData; HRESULT findList; };
    // Sizes within the budget but past the end of the file give YQ_E_READ, those past the budget
    // YQ_E_NOTFOUND. 0xFFFFFFFF plus its pad wraps to 0 in 32 bits; taken as an empty chunk it
    // would wrongly lead to the "data" behind it. In "list size 2" the chunk search moves 2 bytes
    // into "INFO" and reads "FOda" as an identifier and 0x6174 as its size, more than the 78 bytes
    // left, so it ends there.
    Case cases[] = {
        {"empty", Bytes(), YQ_E_NOTRIFF, YQ_E_NOTRIFF},
        {"cut header", Bytes().fourcc("RIFF").str("\1\0", 2), YQ_E_NOTRIFF, YQ_E_NOTRIFF},
        {"cut form", Bytes().fourcc("RIFF").u32(100).str("WA", 2), YQ_E_READ, YQ_E_READ},
        {"riff size 0", riff(0), YQ_E_BADCHUNK, YQ_E_BADCHUNK},
        {"cut chunk header", riff(100).fourcc("fmt ").str("\x10", 1), YQ_E_READ, YQ_E_READ},
        {"size past end", riff(100).fourcc("fmt ").u32(50).fill(10).fourcc("data").u32(0), YQ_E_READ, YQ_E_READ},
        {"size past budget", riff(30).fourcc("fmt ").u32(50).fill(60).fourcc("data").u32(0), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"size 0x80000000", riff(0xFFFFFF00u).fourcc("fmt ").u32(0x80000000u).fourcc("data").u32(0), YQ_E_READ, YQ_E_READ},
        {"size 0xFFFFFFFF", riff(0xFFFFFF00u).fourcc("fmt ").u32(0xFFFFFFFFu).fourcc("data").u32(0), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"size 0xFFFFFFF8 in budget", riff(24).fourcc("fmt ").u32(0xFFFFFFF8u).fourcc("data").u32(0), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"odd size, pad missing", riff(100).fourcc("fmt ").u32(3).str("abc", 3), YQ_E_READ, YQ_E_READ},
        {"list size 0", riff(100).fourcc("LIST").u32(0).fourcc("data").u32(0), S_OK, YQ_E_BADCHUNK},
        {"list size 2", riff(100).fourcc("LIST").u32(2).fourcc("INFO").fourcc("data").u32(0), YQ_E_NOTFOUND, YQ_E_BADCHUNK},
        {"list past budget", riff(100).fourcc("LIST").u32(0x90000000u).fourcc("adtl").fourcc("data").u32(0), YQ_E_NOTFOUND, YQ_E_NOTFOUND},
        {"list past end", riff(0xFFFFFF00u).fourcc("LIST").u32(0x90000000u).fourcc("adtl").fourcc("data").u32(0), YQ_E_READ, YQ_E_READ},
    };
    for (Case& c : cases) {
        TempFile f(c.file.v);
        HANDLE h = f.open();
        // Start values that no row expects, so a call that did not run cannot pass.
        HRESULT data = E_FAIL, list = E_FAIL;
        DWORD count = 0;
        bool done = finishesInTime([&] {
            DWORD size = 0, budget = 0;
            data = riff_FindChunkHeaderInRIFF(h, kData, &size, &budget);
            list = riff_FindListChunkFromStart(h, kInfo, &size);
            SetFilePointer(h, 12, nullptr, FILE_BEGIN);
            riff_GetNumListEntries(h, &count, nullptr);
            DWORD removed = 0;
            // No row holds a usable "INFO" list, so the delete has to fail, and the check of the
            // bytes below then holds for each row.
            riff_DeleteChunk(h, kInfo, &removed, TRUE);
        });
        // Checked before the results, which mean nothing while the walks may still be running.
        ASSERT_TRUE(done) << c.name;
        EXPECT_EQ(data, c.findData) << c.name;
        EXPECT_EQ(list, c.findList) << c.name;
        EXPECT_LE(count, 3u) << c.name;
        f.close();
        EXPECT_EQ(f.bytes(), c.file.v) << c.name << ": a failed delete changed the file";
    }
}

// A data chunk of 3 GB (a sparse file): the chunk after it is found.
TEST(RiffDamaged, ChunksBeyondTwoGigabytesAreFound)
{
    TempFile f;
    HANDLE h = f.open();
    const DWORD dataSize = 0xC0000000u;
    // After the form come a header of 8 with dataSize bytes and a header of 8 with 4 bytes. The
    // sum is 0xC0000018, above 2 GB but still within a DWORD.
    ASSERT_EQ(riff_WriteFileID(h, kWave, 4 + 8 + dataSize + 8 + 4), S_OK);
    ASSERT_EQ(riff_WriteChunkHeader(h, kData, dataSize), S_OK);
    LARGE_INTEGER at;
    // 12 bytes of file header and 8 of chunk header come before the data. The target lies above 2
    // GB, so the 64-bit SetFilePointerEx is used.
    at.QuadPart = 20 + (LONGLONG)dataSize;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    // Makes the file longer without writing 3 GB. If the disk has no room the test is skipped, not
    // failed.
    if (!SetEndOfFile(h))
        GTEST_SKIP() << "no room for a 3 GB sparse file";
    DWORD written = 0;
    ASSERT_EQ(riff_WriteChunk(h, kInam, "end", 4, &written), S_OK);

    DWORD size = 0, budget = 0;
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    EXPECT_EQ(size, dataSize);
    // The step from one chunk to the next is 0xC0000000 bytes, which a signed 32-bit move would
    // take as a step backwards.
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kInam, &size, &budget), S_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(filePos(h), 20 + (ULONGLONG)dataSize + 8);
    EXPECT_EQ(budget, 4u);
    tYQRIFFCHUNKHEADER hdr = {kData, dataSize};
    EXPECT_EQ(riff_ValidateChunkHeader(hdr), S_OK);
    DWORD count = 0;
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    // The RIFF size less the form, which is all that lies behind offset 12.
    budget = 4 + 8 + dataSize + 8 + 4 - 4;
    EXPECT_EQ(riff_GetNumListEntries(h, &count, &budget), S_OK);
    EXPECT_EQ(count, 2u);
}

TEST(RiffDelete, RemovesAnOddChunkWithItsPad)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    HANDLE h = f.open();
    DWORD removed = 0;
    // FALSE looks for a chunk by its identifier; TRUE, as in the next test, looks for a list by
    // its type.
    ASSERT_EQ(riff_DeleteChunk(h, YQRIFF_FOURCC('a', 'b', 'c', 'd'), &removed, FALSE), S_OK);
    EXPECT_EQ(removed, 12u);  // 8 + 3 + pad
    f.close();
    // The expected file: the 12 header bytes, then everything from offset 24 on, with the RIFF
    // size lowered from 74 to 62.
    std::vector<unsigned char> want(b.v.begin(), b.v.begin() + 12);
    want.insert(want.end(), b.v.begin() + 24, b.v.end());
    DWORD riffSize = (DWORD)want.size() - 8;
    memcpy(&want[4], &riffSize, 4);
    EXPECT_EQ(f.bytes(), want);

    h = f.open();
    DWORD size = 0, budget = 0;
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    // Chunks start at even offsets. The 12 bytes removed include the pad, so what follows moves by
    // an even number; without the pad it would move by 11.
    EXPECT_EQ(filePos(h) % 2, 0u);
}

TEST(RiffDelete, RemovesAListByItsType)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    HANDLE h = f.open();
    DWORD removed = 0;
    ASSERT_EQ(riff_DeleteChunk(h, kInfo, &removed, TRUE), S_OK);
    // The whole list goes: 8 bytes of header and 16 of type and content.
    EXPECT_EQ(removed, 24u);
    DWORD size = 0;
    EXPECT_EQ(riff_FindListChunkFromStart(h, kInfo, &size), YQ_E_NOTFOUND);
    // The other list shares the "LIST" identifier, so it stays just because its type differs.
    EXPECT_EQ(riff_FindListChunkFromStart(h, kAdtl, &size), S_OK);
    f.close();
    EXPECT_EQ(f.bytes().size(), b.v.size() - 24);
}

TEST(RiffDelete, FailuresLeaveTheFileAsItWas)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    // Not 0, so the check below shows that a failed delete sets the count itself.
    DWORD removed = 7;

    // Not there.
    EXPECT_EQ(riff_DeleteChunk(f.open(), YQRIFF_FOURCC('c', 'u', 'e', ' '), &removed, FALSE), YQ_E_NOTFOUND);
    EXPECT_EQ(removed, 0u);
    // A handle that cannot write.
    EXPECT_EQ(riff_DeleteChunk(f.open(GENERIC_READ), kAdtl, &removed, TRUE), YQ_E_WRITE);
    f.close();
    EXPECT_EQ(f.bytes(), b.v);
}

// The range removal behind riff_DeleteChunk, on files in memory that fail
// on one chosen read, write or cut: whatever fails, the file comes out
// either compacted or exactly as it was.
namespace {

// A file in a vector that counts its calls and fails the one whose number was chosen. The counters
// go on after a failure, so a fault strikes once and the calls that undo the damage get through. A
// failing call changes no bytes.
class MemoryFile : public talunk::RandomFile {
public:
    std::vector<unsigned char> bytes;
    // -1 turns a fault off, since the counters start at 0 and only grow.
    int failRead = -1, failWrite = -1, failTruncate = -1;  // which call fails (from 0)
    int reads = 0, writes = 0, truncates = 0;

    HRESULT read(ULONGLONG pos, void* buffer, DWORD count) override
    {
        // The counter comes first in the condition, so a read past the end is counted too.
        if (reads++ == failRead || pos + count > bytes.size())
            return YQ_E_READ;
        memcpy(buffer, &bytes[(size_t)pos], count);
        return S_OK;
    }
    HRESULT write(ULONGLONG pos, const void* buffer, DWORD count) override
    {
        if (writes++ == failWrite)
            return YQ_E_WRITE;
        // Writing past the end makes the file longer; the scratch file starts empty and depends on
        // this.
        if (pos + count > bytes.size())
            bytes.resize((size_t)(pos + count));
        memcpy(&bytes[(size_t)pos], buffer, count);
        return S_OK;
    }
    HRESULT truncate(ULONGLONG size) override
    {
        if (truncates++ == failTruncate)
            return YQ_E_WRITE;
        bytes.resize((size_t)size);
        return S_OK;
    }
    ULONGLONG size() override { return bytes.size(); }
};

}  // namespace

TEST(RiffCutRange, EveryFailureLeavesTheFileWhole)
{
    std::vector<unsigned char> original(300000);
    // i * 13 by itself repeats after 256 bytes, so data moved wrongly by a multiple of 256 would
    // look right. The added i >> 8 makes such blocks differ.
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (unsigned char)(i * 13 + (i >> 8));
    // The size field is the file length less 8, as in a RIFF file, and the cut begins right after
    // the 12-byte header.
    const DWORD sizeField = 299992, start = 12, amount = 1000;
    memcpy(&original[4], &sizeField, 4);
    // What a successful cut has to give: 299000 bytes with 298992 in the size field.
    std::vector<unsigned char> compacted(original);
    compacted.erase(compacted.begin() + start, compacted.begin() + start + amount);
    DWORD newField = sizeField - amount;
    memcpy(&compacted[4], &newField, 4);

    struct Fault { bool inScratch; int read, write, truncate; };
    std::vector<Fault> faults;
    // 12 is more than the number of reads or writes made on either file, so the higher numbers
    // never strike. Those runs have to succeed and are compared with the compacted bytes.
    for (int n = 0; n < 12; ++n) {
        faults.push_back({false, n, -1, -1});
        faults.push_back({false, -1, n, -1});
        faults.push_back({true, n, -1, -1});
        faults.push_back({true, -1, n, -1});
    }
    // The file is cut to its new length once, so one fault is enough here.
    faults.push_back({false, -1, -1, 0});
    int failures = 0;
    for (const Fault& fault : faults) {
        MemoryFile file, scratch;
        file.bytes = original;
        // Has to be a reference: with a copy the fault would be set on an object that cutRange
        // does not use.
        MemoryFile& faulty = fault.inScratch ? scratch : file;
        faulty.failRead = fault.read;
        faulty.failWrite = fault.write;
        faulty.failTruncate = fault.truncate;
        // The last argument is the offset of the size field, which is part of the change and has
        // to come back with the rest after a failure.
        HRESULT hr = talunk::cutRange(file, scratch, start, amount, 4);
        std::string where = std::string(fault.inScratch ? "scratch" : "file") + " read " +
                            std::to_string(fault.read) + " write " + std::to_string(fault.write) +
                            " truncate " + std::to_string(fault.truncate);
        // Two outcomes are allowed: success with the compacted bytes or an error with the original
        // ones. Nothing in between passes.
        if (SUCCEEDED(hr)) {
            EXPECT_TRUE(file.bytes == compacted) << where;
        } else {
            ++failures;
            EXPECT_TRUE(file.bytes == original) << where << ": changed after " << std::hex << hr;
        }
    }
    // The calls made: 6 reads and 6 writes of the file (5 blocks, the size
    // field), 5 writes and 5 reads of the scratch file, one cut.
    EXPECT_EQ(failures, 23);
}

// No room for the copy: nothing is changed.
TEST(RiffDelete, NoScratchSpaceLeavesTheFileWhole)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    HANDLE h = f.open();
    char saved[MAX_PATH] = {};
    // 0 means that the variable was not set. It is then restored with a null pointer, which
    // removes it again instead of leaving it empty.
    DWORD had = GetEnvironmentVariableA("TMP", saved, MAX_PATH);
    char savedTemp[MAX_PATH] = {};
    DWORD hadTemp = GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    // Windows looks at TMP before TEMP for the temporary folder, so changing one alone could leave
    // a usable folder. f was created before this, in the real one.
    SetEnvironmentVariableA("TMP", "Z:\\no\\such\\folder");
    SetEnvironmentVariableA("TEMP", "Z:\\no\\such\\folder");
    DWORD removed = 0;
    HRESULT hr = riff_DeleteChunk(h, kInfo, &removed, TRUE);
    // Restored before the result is checked, so a failed check cannot leave later tests with the
    // wrong folder.
    SetEnvironmentVariableA("TMP", had ? saved : nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp ? savedTemp : nullptr);
    EXPECT_EQ(hr, YQ_E_WRITE);
    f.close();
    EXPECT_EQ(f.bytes(), b.v);
}

// ---------------------------------------------------------------------------
// Windows half of tests/kernel/interop/riff_test.py: writes a tagged WAV
// through the riff_ calls, deletes its tag list in a copy, and reads the
// files that the script made with other tools.

#include <stdio.h>
#include <vector>
#include "test_paths.h"

namespace {

const char kTitle[] = "Talun test tag";  // 15 bytes with its zero: padded
// Half a second at 44.1 kHz, or 88200 bytes of 16-bit stereo.
const DWORD kFrames = 22050;

// The test signal: 16-bit stereo, left i * 97, right i * -53 (wrapping).
std::vector<short> testSignal()
{
    std::vector<short> s(kFrames * 2);
    for (DWORD i = 0; i < kFrames; ++i) {
        // Unsigned arithmetic wraps the same way everywhere: frame 676 gives 65572, which is
        // stored as 36.
        s[2 * i] = (short)(unsigned short)(i * 97u);
        s[2 * i + 1] = (short)(unsigned short)(i * (unsigned)-53);
    }
    return s;
}

}  // namespace

TEST(DISABLED_RiffInterop, WriteTaggedWave)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::string path = out + "\\tagged.wav";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    PCMWAVEFORMAT fmt = pcmFormat(2, 44100, 16);
    // The "fmt " chunk is written straight from the structure, so any extra padding in it would
    // end up in the file.
    static_assert(sizeof(fmt) == 16, "PCM format record");
    std::vector<short> samples = testSignal();
    DWORD nameSize = (DWORD)sizeof(kTitle);
    // Type, "INAM" header, text and pad: 4 + 8 + 15 + 1 = 28. The pad counts in the list's size
    // although the "INAM" header leaves it out.
    DWORD listSize = 4 + 8 + nameSize + (nameSize & 1);

    // total starts with the 12 bytes of the file header and grows with each chunk, pads included.
    DWORD written = 0, total = 12;
    // The size is not known yet; 0 is stored and replaced once the last chunk is written.
    ASSERT_EQ(riff_WriteFileID(h, kWave, 0), S_OK);
    ASSERT_EQ(riff_WriteChunk(h, kFmt, &fmt, sizeof(fmt), &written), S_OK);
    total += written;
    ASSERT_EQ(riff_WriteListHeader(h, kInfo, listSize), S_OK);
    // Header and text are written apart, so the size is given by hand: 15 with the zero.
    // riff_WriteANSIString then adds the pad, which makes 16.
    ASSERT_EQ(riff_WriteChunkHeader(h, kInam, nameSize), S_OK);
    ASSERT_EQ(riff_WriteANSIString(h, kTitle, &written), S_OK);
    EXPECT_EQ(written, 16u);
    // By hand, because written now holds the size of the string alone.
    total += 8 + listSize;
    ASSERT_EQ(riff_WriteChunk(h, kData, samples.data(), (DWORD)(samples.size() * 2), &written), S_OK);
    total += written;
    // 12 + 24 + 36 + 88208 = 88280 bytes, less the 8 of identifier and size.
    ASSERT_EQ(riff_SetRIFFSize(h, total - 8), S_OK);
    // The handle was opened without sharing, so CopyFileA below could not read the file while it
    // is open.
    CloseHandle(h);

    std::string copy = out + "\\deleted.wav";
    ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
    h = CreateFileA(copy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD removed = 0;
    ASSERT_EQ(riff_DeleteChunk(h, kInfo, &removed, TRUE), S_OK);
    DWORD size = 0;
    EXPECT_EQ(riff_FindListChunkFromStart(h, kInfo, &size), YQ_E_NOTFOUND);
    CloseHandle(h);
    // Passes the number of removed bytes to the script through a file.
    std::string text = std::to_string(removed) + "\n";
    ASSERT_TRUE(writeWholeFile(out + "\\removed.txt", text.data(), text.size()));
}

// For every in_*.wav: "name tag channels rate bits frames title", and the
// data chunk's bytes in name.raw.
TEST(DISABLED_RiffInterop, ReadToolFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.wav")) {
        HANDLE h = openForReading(out + "\\" + name);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        DWORD size = 0, budget = 0;
        ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kFmt, &size, &budget), S_OK) << name;
        PCMWAVEFORMAT fmt = {};
        // Takes 16 bytes at most and skips what is left, so files with a longer "fmt " chunk can
        // be read too.
        ASSERT_EQ(riff_ReadDataBounded(h, &fmt, size, sizeof(fmt)), S_OK) << name;
        ASSERT_EQ(riff_FindChunkHeader(h, kData, &size, &budget), S_OK) << name;  // after "fmt "
        tYQRIFFDATA data = {size, nullptr};
        ASSERT_EQ(riff_ReadDataAlloc(h, &data), S_OK) << name;
        std::string raw = out + "\\" + name + ".raw";
        ASSERT_TRUE(writeWholeFile(raw, data.pData, size));
        // The block is still needed for the raw file above, so it is freed after that.
        HGLOBAL block = GlobalHandle(data.pData);
        GlobalUnlock(block);
        GlobalFree(block);

        std::string title = "-";
        // Searched from the start of the file, since the list may stand before or after the data.
        // With no list or no "INAM" in it, the title stays "-".
        if (riff_FindListChunkFromStart(h, kInfo, &size) == S_OK) {
            // Keeps the search inside the list; with the budget of the whole file it could run on
            // into the chunks behind it.
            budget = size;
            if (riff_FindChunkHeader(h, kInam, &size, &budget) == S_OK) {
                char text[256];
                ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
                title = text;
            }
        }
        report += name + " " + formatText(fmt, data.dwSize) + " " + title + "\n";
        CloseHandle(h);
    }
    ASSERT_TRUE(writeWholeFile(out + "\\read.txt", report.data(), report.size()));
}

// For every bad_*.wav: the codes of the file header, the "data" search,
// the "INFO" search, the data read and the search for an absent chunk.
TEST(DISABLED_RiffInterop, ReadDamagedFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    reportOnFiles(out, "bad_*.wav", "damaged.txt", [](HANDLE h) {
        DWORD size = 0, budget = 0;
        FOURCC form = 0;
        std::string line = " " + hexCode(riff_ReadFileID(h, &size, &form));
        // Each search begins again at the start of the file, so an error in one does not change
        // what the next one sees.
        HRESULT found = riff_FindChunkHeaderInRIFF(h, kData, &size, &budget);
        std::string read = "-";
        if (found == S_OK) {
            std::vector<char> buf(1 << 20);
            // Has to follow the "data" search at once, because the "INFO" search moves the
            // pointer. The code is kept and added later, as the report lists it after the "INFO"
            // code. The 1 MB buffer limits what a damaged size can bring in.
            read = hexCode(riff_ReadDataBounded(h, buf.data(), size, (DWORD)buf.size()));
        }
        line += " " + hexCode(found);
        line += " " + hexCode(riff_FindListChunkFromStart(h, kInfo, &size));
        line += " " + read;
        line += " " + hexCode(riff_FindChunkHeaderInRIFF(h, YQRIFF_FOURCC('z', 'z', 'z', 'z'), &size, &budget));
        return line;
    });
}
