// Tests of the RIFF reader and writer on hand-made files.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "temp_file.h"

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
    Bytes b;
    b.fourcc("RIFF").u32(0).fourcc("WAVE");
    b.fourcc("abcd").u32(3).str("xyz", 3).fill(1);
    b.fourcc("LIST").u32(14).fourcc("adtl").fourcc("labl").u32(2).str("ab", 2);
    b.fourcc("LIST").u32(16).fourcc("INFO").fourcc("INAM").u32(3).str("hi\0", 3).fill(1);
    b.fourcc("data").u32(4).str("1234", 4);
    DWORD riffSize = (DWORD)b.v.size() - 8;
    memcpy(&b.v[4], &riffSize, 4);
    return b;
}

}  // namespace

TEST(RiffWriter, ChunkIsPaddedToEvenAndReportsItsFullSize)
{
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
        EXPECT_EQ(got[4], c.size);
        if (c.size & 1)
            EXPECT_EQ(got.back(), 0);
    }
}

TEST(RiffWriter, StringWritesTextZeroAndPad)
{
    struct Case { const char* text; std::string bytes; } cases[] = {
        {"abc", std::string("abc\0", 4)}, {"ab", std::string("ab\0\0", 4)}, {"", std::string("\0\0", 2)}};
    for (const Case& c : cases) {
        TempFile f;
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
    ASSERT_EQ(riff_WriteFileID(h, kWave, 4), S_OK);
    ASSERT_EQ(riff_WriteListHeader(h, kInfo, 4), S_OK);
    ASSERT_EQ(filePos(h), 24u);
    ASSERT_EQ(riff_UpdateRIFFSize(h, 12), S_OK);
    EXPECT_EQ(filePos(h), 24u);  // returns to where it was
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
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    DWORD size = 0;
    FOURCC form = 0;
    ASSERT_EQ(riff_ReadFileID(h, &size, &form), S_OK);
    EXPECT_EQ(size, 0x800000F0u - 4);
    EXPECT_EQ(form, kWave);
}

TEST(RiffWriter, FailedWritesReport0x8004E009)
{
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
    char text[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(filePos(h), 18u);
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
    ASSERT_EQ(riff_ReadANSIString(h, area + 2, 4, &size), S_OK);
    EXPECT_EQ(area[1], '#');
    EXPECT_EQ(area[2], '\0');
    EXPECT_EQ(filePos(h), 8u);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    size = 4;  // a text that would need room
    memset(area, '#', sizeof(area));
    ASSERT_EQ(riff_ReadANSIString(h, area + 2, 0, &size), S_OK);
    for (char c : area)
        EXPECT_EQ(c, '#');
}

TEST(RiffReader, DataReadsSkipToTheNextChunk)
{
    Bytes b;
    b.fourcc("abcd").u32(5).str("12345", 5).fill(1).fourcc("next").u32(0);
    TempFile f(b.v);
    HANDLE h = f.open();

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    char buf[8] = {};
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
    HGLOBAL block = GlobalHandle(rec.pData);
    GlobalUnlock(block);
    GlobalFree(block);

    rec = {0, (void*)1};
    EXPECT_EQ(riff_ReadDataAlloc(h, &rec), S_OK);
    EXPECT_EQ(rec.pData, nullptr);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    rec = {100, nullptr};  // more than the file holds
    EXPECT_EQ(riff_ReadDataAlloc(h, &rec), YQ_E_READ);
    EXPECT_EQ(rec.pData, nullptr);

    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    EXPECT_EQ(riff_SkipChunk(h, 5), 6u);
    EXPECT_EQ(filePos(h), 14u);
}

TEST(RiffReader, HeaderChecks)
{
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
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(budget, 4u);  // only the data chunk's 4 bytes remain
    char buf[4];
    ASSERT_EQ(riff_ReadData(h, buf, 4), S_OK);
    EXPECT_EQ(memcmp(buf, "1234", 4), 0);

    // A non-matching list costs exactly the bytes it occupies.
    SetFilePointer(h, 12 + 12, nullptr, FILE_BEGIN);
    budget = 22 + 24 + 12;
    ASSERT_EQ(riff_FindListChunk(h, kInfo, &size, &budget), S_OK);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(budget, 58u - 22 - 12);
    EXPECT_EQ(filePos(h), 58u);
    ASSERT_EQ(riff_FindChunkHeader(h, kInam, &size, &budget), S_OK);
    char text[8];
    ASSERT_EQ(riff_ReadANSIString(h, text, sizeof(text), &size), S_OK);
    EXPECT_STREQ(text, "hi");

    ASSERT_EQ(riff_FindListChunkFromStart(h, kAdtl, &size), S_OK);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(filePos(h), 36u);

    // Chunks inside lists are not visited by the top-level walk.
    EXPECT_EQ(riff_FindChunkHeaderInRIFF(h, kInam, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(budget, 0u);
}

TEST(RiffFinder, BudgetAndEndOfFileEndTheSearch)
{
    TempFile f(sampleFile().v);
    HANDLE h = f.open();
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    DWORD size = 0, budget = 7;
    EXPECT_EQ(riff_FindChunkHeader(h, kData, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(filePos(h), 12u);  // nothing read
    budget = 19;                  // "abcd" (12) fits, the next header does not
    EXPECT_EQ(riff_FindChunkHeader(h, kData, &size, &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(budget, 7u);
    EXPECT_EQ(filePos(h), 24u);
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    EXPECT_EQ(riff_FindChunkHeader(h, kFmt, &size, nullptr), YQ_E_READ);
}

TEST(RiffFinder, CountsAndSeeksEntries)
{
    TempFile f(sampleFile().v);
    HANDLE h = f.open();
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    DWORD count = 0, budget = 70;
    EXPECT_EQ(riff_GetNumListEntries(h, &count, &budget), S_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(filePos(h), 12u);
    EXPECT_EQ(riff_GetNumListEntries(h, &count, nullptr), YQ_E_READ);  // unbounded: ends at the end of the file
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(filePos(h), 12u);

    budget = 70;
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
    budget = 30;
    EXPECT_EQ(riff_GetNumListEntries(h, &count, &budget), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(budget, 0u);
}

// Damaged files: every walk ends with one of the error codes, quickly.
TEST(RiffDamaged, WalksEndWithAnErrorAndNeverHang)
{
    auto riff = [](DWORD riffSize) { Bytes b; b.fourcc("RIFF").u32(riffSize).fourcc("WAVE"); return b; };
    struct Case { const char* name; Bytes file; HRESULT findData; HRESULT findList; };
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
        HRESULT data = E_FAIL, list = E_FAIL;
        DWORD count = 0;
        bool done = finishesInTime([&] {
            DWORD size = 0, budget = 0;
            data = riff_FindChunkHeaderInRIFF(h, kData, &size, &budget);
            list = riff_FindListChunkFromStart(h, kInfo, &size);
            SetFilePointer(h, 12, nullptr, FILE_BEGIN);
            riff_GetNumListEntries(h, &count, nullptr);
            DWORD removed = 0;
            riff_DeleteChunk(h, kInfo, &removed, TRUE);
        });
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
    ASSERT_EQ(riff_WriteFileID(h, kWave, 4 + 8 + dataSize + 8 + 4), S_OK);
    ASSERT_EQ(riff_WriteChunkHeader(h, kData, dataSize), S_OK);
    LARGE_INTEGER at;
    at.QuadPart = 20 + (LONGLONG)dataSize;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    if (!SetEndOfFile(h))
        GTEST_SKIP() << "no room for a 3 GB sparse file";
    DWORD written = 0;
    ASSERT_EQ(riff_WriteChunk(h, kInam, "end", 4, &written), S_OK);

    DWORD size = 0, budget = 0;
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    EXPECT_EQ(size, dataSize);
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kInam, &size, &budget), S_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(filePos(h), 20 + (ULONGLONG)dataSize + 8);
    EXPECT_EQ(budget, 4u);
    tYQRIFFCHUNKHEADER hdr = {kData, dataSize};
    EXPECT_EQ(riff_ValidateChunkHeader(hdr), S_OK);
    DWORD count = 0;
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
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
    ASSERT_EQ(riff_DeleteChunk(h, YQRIFF_FOURCC('a', 'b', 'c', 'd'), &removed, FALSE), S_OK);
    EXPECT_EQ(removed, 12u);  // 8 + 3 + pad
    f.close();
    std::vector<unsigned char> want(b.v.begin(), b.v.begin() + 12);
    want.insert(want.end(), b.v.begin() + 24, b.v.end());
    DWORD riffSize = (DWORD)want.size() - 8;
    memcpy(&want[4], &riffSize, 4);
    EXPECT_EQ(f.bytes(), want);

    h = f.open();
    DWORD size = 0, budget = 0;
    ASSERT_EQ(riff_FindChunkHeaderInRIFF(h, kData, &size, &budget), S_OK);
    EXPECT_EQ(filePos(h) % 2, 0u);
}

TEST(RiffDelete, RemovesAListByItsType)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    HANDLE h = f.open();
    DWORD removed = 0;
    ASSERT_EQ(riff_DeleteChunk(h, kInfo, &removed, TRUE), S_OK);
    EXPECT_EQ(removed, 24u);
    DWORD size = 0;
    EXPECT_EQ(riff_FindListChunkFromStart(h, kInfo, &size), YQ_E_NOTFOUND);
    EXPECT_EQ(riff_FindListChunkFromStart(h, kAdtl, &size), S_OK);
    f.close();
    EXPECT_EQ(f.bytes().size(), b.v.size() - 24);
}

TEST(RiffDelete, FailuresLeaveTheFileAsItWas)
{
    Bytes b = sampleFile();
    TempFile f(b.v);
    DWORD removed = 7;

    // Not there.
    EXPECT_EQ(riff_DeleteChunk(f.open(), YQRIFF_FOURCC('c', 'u', 'e', ' '), &removed, FALSE), YQ_E_NOTFOUND);
    EXPECT_EQ(removed, 0u);
    // A handle that cannot write.
    EXPECT_EQ(riff_DeleteChunk(f.open(GENERIC_READ), kAdtl, &removed, TRUE), YQ_E_WRITE);
    f.close();
    EXPECT_EQ(f.bytes(), b.v);
}

TEST(RiffDelete, AReadErrorInTheTailLeavesTheFileWhole)
{
    // A large file whose tail cannot be read in one place (locked by another
    // handle): moving block by block would leave it half moved.
    Bytes b;
    b.fourcc("RIFF").u32(0).fourcc("WAVE");
    b.fourcc("LIST").u32(4 + 8 + 2).fourcc("INFO").fourcc("INAM").u32(2).str("hi", 2);
    b.fourcc("data").u32(200000);
    for (int i = 0; i < 200000; ++i)
        b.v.push_back((unsigned char)(i * 7));
    DWORD riffSize = (DWORD)b.v.size() - 8;
    memcpy(&b.v[4], &riffSize, 4);
    TempFile f(b.v);
    HANDLE h = f.open();
    HANDLE other = CreateFileA(f.path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(LockFile(other, 150000, 0, 1000, 0));
    char probe[16];
    DWORD got = 0;
    SetFilePointer(h, 150100, nullptr, FILE_BEGIN);
    if (ReadFile(h, probe, sizeof(probe), &got, nullptr) && got == sizeof(probe)) {
        UnlockFile(other, 150000, 0, 1000, 0);
        CloseHandle(other);
        GTEST_SKIP() << "byte-range locks do not stop reads here";
    }
    DWORD removed = 0;
    HRESULT hr = riff_DeleteChunk(h, kInfo, &removed, TRUE);
    UnlockFile(other, 150000, 0, 1000, 0);
    CloseHandle(other);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(removed, 0u);
    f.close();
    EXPECT_EQ(f.bytes(), b.v);
}
