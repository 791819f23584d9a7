// Tests of summary lists (stream and RIFF forms, editing), the item
// descriptions and display lists.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "temp_file.h"
#include "test_paths.h"

namespace {

const FOURCC kInam = YQRIFF_FOURCC('I', 'N', 'A', 'M');
const FOURCC kIcmt = YQRIFF_FOURCC('I', 'C', 'M', 'T');
const FOURCC kIart = YQRIFF_FOURCC('I', 'A', 'R', 'T');
const FOURCC kInfo = YQRIFF_FOURCC('I', 'N', 'F', 'O');

// Adds no data to the kernel struct, so &list can go straight to the YqSummary functions. The
// constructor sets the empty state (count 0, items null) that they start from, and the destructor
// frees the texts even when an ASSERT leaves a test early.
struct List : _summarylisttag {
    List() { count = 0; items = nullptr; }
    ~List() { YqSummary_Free(this); }
};

std::vector<BYTE> streamBytes(IStream* s)
{
    // The handle still belongs to the stream, so it is locked for the copy but not freed here; the
    // caller releases the stream.
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(s, &h);
    STATSTG st = {};
    // The length comes from Stat because the memory block behind the stream can be larger than
    // what was written.
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> out((size_t)st.cbSize.QuadPart);
    void* p = GlobalLock(h);
    memcpy(out.data(), p, out.size());
    GlobalUnlock(h);
    return out;
}

IStream* streamOf(const std::vector<BYTE>& bytes)
{
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    ULONG n;
    // An empty vector may have a null data pointer, so nothing is written for it and the stream
    // stays at length 0.
    if (!bytes.empty())
        s->Write(bytes.data(), (ULONG)bytes.size(), &n);
    LARGE_INTEGER zero{};
    // Write leaves the position behind the last byte; without this seek a reader would find the
    // end at once. The caller owns the returned reference.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

}  // namespace

TEST(SummaryList, PersistThenCreateRoundTrips)
{
    List list;
    ASSERT_EQ(YqSummary_SetItem(&list, kInam, "Song"), 0);
    ASSERT_EQ(YqSummary_SetItem(&list, kIcmt, nullptr), 0);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_EQ(list.Persist(s, 0), S_OK);
    std::vector<BYTE> b = streamBytes(s);
    s->Release();
    // Eight bytes of header, then each item as id, byte length and UTF-16 text with its
    // terminator: "Song" takes 5 * 2 = 10 bytes, the null text has length 0 and no bytes. Together
    // that is 34.
    ASSERT_EQ(b.size(), 8u + (4 + 4 + 10) + (4 + 4));
    const BYTE want[] = {8, 0, 0, 0, 2, 0, 0, 0, 'I', 'N', 'A', 'M', 10, 0, 0, 0, 'S', 0, 'o', 0, 'n', 0,
                         'g', 0, 0, 0, 'I', 'C', 'M', 'T', 0, 0, 0, 0};
    EXPECT_EQ(memcmp(b.data(), want, sizeof(want)), 0);
    s = streamOf(b);
    List back;
    ASSERT_EQ(_summarylisttag::Create(s, 0, &back), S_OK);
    s->Release();
    ASSERT_EQ(back.count, 2u);
    EXPECT_EQ(back.items[0].id, kInam);
    EXPECT_STREQ(back.items[0].text, "Song");
    EXPECT_EQ(back.items[1].id, kIcmt);
    // A null text has to stay null and not come back as "", since the two mean different things
    // when the list is saved as RIFF chunks.
    EXPECT_EQ(back.items[1].text, nullptr);
    EXPECT_EQ(YqSummary_Compare(&list, &back), 1);

    // An empty list writes nothing.
    List empty;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    EXPECT_EQ(empty.Persist(s, 0), 0);
    // Not even the eight header bytes are there.
    EXPECT_EQ(streamBytes(s).size(), 0u);
    s->Release();
}

TEST(SummaryList, DamagedStreamsGiveErrors)
{
    List list;
    YqSummary_SetItem(&list, kInam, "First");
    YqSummary_SetItem(&list, kIart, "Second");
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    list.Persist(s, 0);
    std::vector<BYTE> b = streamBytes(s);
    s->Release();
    // Cut inside the second text: the first item stays.
    std::vector<BYTE> cut(b.begin(), b.end() - 3);
    // The whole stream has 8 + (8 + 12) + (8 + 14) = 50 bytes. Without the last 3, only 11 of the
    // 14 bytes of "Second" are left, while its length field still says 14.
    s = streamOf(cut);
    List back;
    EXPECT_EQ(_summarylisttag::Create(s, 0, &back), STG_E_READFAULT);
    s->Release();
    ASSERT_EQ(back.count, 1u);
    EXPECT_STREQ(back.items[0].text, "First");
    // A count no summary has.
    std::vector<BYTE> huge = b;
    // Bytes 4 to 7 hold the item count, which becomes 0xFFFFFFFF.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    s = streamOf(huge);
    List none;
    EXPECT_EQ(_summarylisttag::Create(s, 0, &none), E_INVALIDARG);
    EXPECT_EQ(none.count, 0u);
    s->Release();
    // A text field without its terminator is cut at its last character.
    std::vector<BYTE> open(b);
    // The text of the first item starts at 8 + 8 = 16, and its five characters take 10 bytes, so
    // the terminator is at 26. The length field still says 12 bytes, and the sixth character is
    // the one given up.
    open[26] = 'x';  // the terminator of "First"
    s = streamOf(open);
    List cutText;
    ASSERT_EQ(_summarylisttag::Create(s, 0, &cutText), S_OK);
    s->Release();
    EXPECT_STREQ(cutText.items[0].text, "First");
    EXPECT_EQ(_summarylisttag::Create(s, 0, nullptr), E_INVALIDARG);
}

TEST(SummaryList, EditingCopyAndCompare)
{
    List a;
    EXPECT_EQ(YqSummary_GetItemIndex(&a, kInam), YQ_E_NOTFOUND);
    ASSERT_EQ(YqSummary_SetItem(&a, kInam, "x"), 0);
    ASSERT_EQ(YqSummary_SetItem(&a, kIart, "y"), 0);
    // Setting an id that is already there replaces its text in place: the count stays 2 and kIart
    // keeps index 1.
    ASSERT_EQ(YqSummary_SetItem(&a, kInam, ""), 0);
    EXPECT_EQ(a.count, 2u);
    EXPECT_STREQ(YqSummary_GetItemText(&a, kInam), "");
    EXPECT_EQ(YqSummary_GetItemIndex(&a, kIart), 1);
    ASSERT_EQ(YqSummary_SetItem(&a, kIart, nullptr), 0);
    EXPECT_EQ(YqSummary_GetItemText(&a, kIart), nullptr);
    List b;
    ASSERT_EQ(YqSummary_Copy(&b, &a), 0);
    EXPECT_EQ(YqSummary_Compare(&a, &b), 1);
    EXPECT_NE(b.items[0].text, a.items[0].text);  // a deep copy
    List c;  // same texts under other ids
    YqSummary_SetItem(&c, kIcmt, "");
    YqSummary_SetItem(&c, kInfo, nullptr);
    // Compare goes by the texts in their order, not by the ids; "" equals "" and null equals null
    // here.
    EXPECT_EQ(YqSummary_Compare(&a, &c), 1);
    // Replaces a null text by a real one, which is enough to make the lists differ.
    YqSummary_SetItem(&c, kInfo, "z");
    EXPECT_EQ(YqSummary_Compare(&a, &c), 0);
    EXPECT_EQ(YqSummary_Compare(&a, nullptr), 0);
    // The destructor of b frees the list a second time, so Free has to leave the empty state
    // behind and accept it again.
    YqSummary_Free(&b);
    EXPECT_EQ(b.count, 0u);
    EXPECT_EQ(b.items, nullptr);
}

TEST(SummaryList, SaveAndLoadTheInfoList)
{
    List list;
    YqSummary_SetItem(&list, kInam, "");
    YqSummary_SetItem(&list, kIcmt, nullptr);
    YqSummary_SetItem(&list, kIart, "Ab");
    TempFile f;
    HANDLE h = f.open();
    // Starts at a value that is not zero, so the check below also shows that Save sets the count
    // and does not add to it.
    DWORD written = 99;
    ASSERT_EQ(YqSummary_Save(h, &list, &written), 0);
    // LIST, INFO, INAM (1 byte + pad), IART (3 bytes + pad).
    EXPECT_EQ(written, 8u + 4 + (8 + 2) + (8 + 4));
    // Save leaves the file position behind its last pad byte, ready for the next chunk.
    EXPECT_EQ(filePos(h), written);
    f.close();
    std::vector<BYTE> b = f.bytes();
    ASSERT_EQ(b.size(), written);
    DWORD size;
    memcpy(&size, &b[4], 4);
    // The size field of a chunk leaves out its own 8-byte header: 34 bytes written, 26 in the
    // field.
    EXPECT_EQ(size, written - 8);
    // The chunk size is 1, for the terminator alone. The pad byte that makes the chunk even
    // follows but is not counted.
    EXPECT_EQ(memcmp(&b[12], "INAM\1\0\0\0\0\0", 10), 0);

    h = f.open();
    FOURCC type = 0;
    DWORD body = 0;
    // Reads past the 12 bytes of LIST header and type. Load expects to start at the first item
    // chunk and takes the remaining body size as its budget.
    ASSERT_EQ(riff_ReadListHeader(h, &type, &body), S_OK);
    List back;
    ASSERT_EQ(YqSummary_Load(h, &back, &body), 0);
    // The kIcmt item had no text and was not written, so "Ab" moves up from index 2 to 1.
    ASSERT_EQ(back.count, 2u);
    EXPECT_STREQ(back.items[0].text, "");
    EXPECT_STREQ(back.items[1].text, "Ab");
    f.close();

    // Only an item without text: a LIST holding only its type.
    List bare;
    YqSummary_SetItem(&bare, kIcmt, nullptr);
    TempFile g;
    h = g.open();
    ASSERT_EQ(YqSummary_Save(h, &bare, &written), 0);
    EXPECT_EQ(written, 12u);
    g.close();
    EXPECT_EQ(g.bytes(), (std::vector<BYTE>{'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'}));
}

TEST(SummaryList, LoadTerminatesTextsAndRefusesDamagedLists)
{
    Bytes b;
    b.fourcc("INAM").u32(3).str("abc", 3).fill(1).fourcc("IART").u32(2).str("x\0", 2);
    TempFile f(b.v);
    HANDLE h = f.open();
    // There is no LIST header in this file, so the budget is all of it: (8 + 3 + 1) + (8 + 2) = 22
    // bytes.
    DWORD budget = (DWORD)b.v.size();
    List list;
    ASSERT_EQ(YqSummary_Load(h, &list, &budget), 0);
    ASSERT_EQ(list.count, 2u);
    // The chunk holds three letters and no terminator, so Load has to add one.
    EXPECT_STREQ(list.items[0].text, "abc");
    EXPECT_STREQ(list.items[1].text, "x");
    f.close();
    // A chunk that runs past the end of the file.
    Bytes bad;
    bad.fourcc("INAM").u32(3).str("abc", 3).fill(1).fourcc("IART").u32(200).str("x", 1);
    TempFile g(bad.v);
    h = g.open();
    List none;
    // A null budget is accepted. Unlike the stream form, a failed Load keeps nothing, not even the
    // intact "abc" item.
    EXPECT_TRUE(FAILED(YqSummary_Load(h, &none, nullptr)));
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.items, nullptr);
    g.close();
    // Sizes near 4 GB, as damaged files have them: refused before any text
    // of that size is allocated.
    for (DWORD size : {0xFFFFFFFFu, 0xB7E7009Bu}) {
        Bytes huge;
        huge.fourcc("INAM").u32(3).str("abc", 3).fill(1).fourcc("IART").u32(size).str("x", 1);
        TempFile k(huge.v);
        h = k.open();
        List empty;
        // The budget has room for a chunk of 0xB7E7009B bytes, so the budget alone cannot refuse
        // it. With 0xFFFFFFFF, adding one for a pad byte or terminator would wrap to 0 in 32 bits.
        DWORD left = 0xFFFFFFFF;
        EXPECT_EQ(YqSummary_Load(h, &empty, &left), YQ_E_READ) << size;
        EXPECT_EQ(empty.count, 0u);
    }
}

TEST(SummaryList, StringFromFileRestoresThePosition)
{
    Bytes b;
    b.fourcc("RIFF").u32(0).fourcc("WAVE").fourcc("LIST").u32(4 + 8 + 6).fourcc("INFO");
    b.fourcc("INAM").u32(6).str("Title\0", 6);
    // The RIFF size is known only now: 38 bytes in all, less the 8 of the header, gives 30.
    DWORD riff = (DWORD)b.v.size() - 8;
    memcpy(&b.v[4], &riff, 4);
    TempFile f(b.v);
    HANDLE h = f.open();
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    // The form type "WAVE" has been passed already, so 30 - 4 = 26 bytes remain, which is the LIST
    // chunk of 8 + 18.
    DWORD budget = riff - 4;
    char text[4] = "zzz";
    // Four bytes hold three letters and the terminator. Cutting the text still counts as success.
    ASSERT_EQ(YqSummary_GetStringFromFile(h, kInam, text, sizeof(text), &budget), S_OK);
    EXPECT_STREQ(text, "Tit");
    EXPECT_EQ(filePos(h), 12u);
    char full[32];
    // The budget is passed by address, so it is set afresh before each call.
    budget = riff - 4;
    ASSERT_EQ(YqSummary_GetStringFromFile(h, kInam, full, sizeof(full), &budget), S_OK);
    EXPECT_STREQ(full, "Title");
    budget = riff - 4;
    EXPECT_EQ(YqSummary_GetStringFromFile(h, kIart, full, sizeof(full), &budget), YQ_E_NOTFOUND);
    EXPECT_EQ(filePos(h), 12u);
}

TEST(SummaryList, ItemDescriptionsComeFromTheKernelTexts)
{
    EXPECT_EQ(YqSummary_LoadResources(), 0);  // already loaded at kernel load
    const tYQSUMMARYITEMDESC* d = YqSummary_GetItem(3);
    EXPECT_STREQ(d->fcc, "ICMT");
    EXPECT_STREQ(d->name, "Comments");
    EXPECT_GT(strlen(d->help), 10u);
    EXPECT_EQ(YqSummary_GetFCC(d), kIcmt);
    EXPECT_STREQ(YqSummary_GetItem(23)->fcc, "DISP");
    EXPECT_STREQ(YqSummary_GetItem(14)->name, "Name/Title");
    // One past the last index and one below zero. Both give a description with empty strings, not
    // a null pointer, so callers can read its fields unchecked.
    for (LONG bad : {24L, -1L}) {
        const tYQSUMMARYITEMDESC* e = YqSummary_GetItem(bad);
        EXPECT_STREQ(e->fcc, "");
        EXPECT_STREQ(e->help, "");
        EXPECT_EQ(YqSummary_GetFCC(e), 0u);
    }
}

TEST(DisplayList, SaveLoadAndBitmap)
{
    // A 2x2 24-bit packed DIB.
    BITMAPINFOHEADER bih = {sizeof(bih), 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    // A row of two 3-byte pixels is padded from 6 to 8 bytes, so two rows take 16 and the blob is
    // 40 + 16 = 56 bytes.
    std::vector<BYTE> dib(sizeof(bih) + 16, 0x80);
    memcpy(dib.data(), &bih, sizeof(bih));
    char odd[3] = {1, 2, 3};
    _displayitemtag items[2] = {{CF_DIB, (DWORD)dib.size(), dib.data()}, {CF_TEXT, 3, odd}};
    _displaylisttag list = {2, items};
    TempFile f;
    HANDLE h = f.open();
    riff_WriteFileID(h, YQRIFF_FOURCC('W', 'A', 'V', 'E'), 0);
    // A foreign chunk in front, which Load has to step over to reach the display items.
    riff_WriteChunk(h, YQRIFF_FOURCC('f', 'm', 't', ' '), "abcd", 4, nullptr);
    DWORD written = 0;
    ASSERT_EQ(displist_Save(h, &list, &written), 0);
    // Each item takes an 8-byte header, 4 bytes of type, its data and a pad byte if that is odd:
    // 68 + 16 = 84.
    EXPECT_EQ(written, (8 + 4 + dib.size()) + (8 + 4 + 3 + 1));
    riff_SetRIFFSize(h, (DWORD)(4 + 12 + written));
    f.close();

    h = f.open();
    DWORD body = 0;
    FOURCC form = 0;
    ASSERT_EQ(riff_ReadFileID(h, &body, &form), S_OK);
    // The caller names the types it wants and Load fills in the data. CF_BITMAP is not in the file
    // and stays null; CF_DIB is in the file but was not asked for, so it is not added.
    _displayitemtag want[2] = {{CF_TEXT, 0, nullptr}, {CF_BITMAP, 0, nullptr}};
    _displaylisttag got = {2, want};
    ASSERT_EQ(displist_Load(h, &got, &body), 0);
    EXPECT_EQ(filePos(h), 12u);
    ASSERT_NE(displist_GetItem(&got, CF_TEXT), nullptr);
    EXPECT_EQ(want[0].size, 3u);
    EXPECT_EQ(memcmp(want[0].data, odd, 3), 0);
    EXPECT_EQ(want[1].data, nullptr);
    EXPECT_EQ(displist_GetItem(&got, CF_DIB), nullptr);
    // Frees the data of the items but not the array, which lives on the stack here and is read
    // again below.
    displist_Free(&got);
    EXPECT_EQ(want[0].data, nullptr);
    f.close();

    // Without a screen DC the part that creates a bitmap is left out.
    HDC screen = GetDC(nullptr);
    if (screen) {
        ReleaseDC(nullptr, screen);
        HBITMAP bmp = displist_CreateBitmapFromFile(f.path().c_str());
        ASSERT_NE(bmp, nullptr);
        BITMAP info = {};
        GetObject(bmp, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, 2);
        DeleteObject(bmp);
    }
    // A colour count and size that reach past the blob give no bitmap.
    BITMAPINFOHEADER lying = {sizeof(bih), 200, 200, 1, 8, BI_RGB, 0, 0, 0, 255, 0};
    // items[0] points at this buffer, so the list saves the changed header without being rebuilt.
    memcpy(dib.data(), &lying, sizeof(lying));
    TempFile g;
    h = g.open();
    riff_WriteFileID(h, YQRIFF_FOURCC('W', 'A', 'V', 'E'), 0);
    displist_Save(h, &list, &written);
    riff_SetRIFFSize(h, 4 + written);
    g.close();
    EXPECT_EQ(displist_CreateBitmapFromFile(g.path().c_str()), nullptr);
}

// Writes a WAV with an INFO list made by YqSummary_Save for the tools to read.
TEST(DISABLED_SummaryInterop, WriteTaggedWave)
{
    // The DISABLED_ prefix keeps this test out of normal runs; it has to be asked for and needs an
    // output directory.
    std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    List list;
    YqSummary_SetItem(&list, kInam, "Summary title");
    YqSummary_SetItem(&list, kIart, "Ensemble Norrvik");
    YqSummary_SetItem(&list, kIcmt, nullptr);
    YqSummary_SetItem(&list, YQRIFF_FOURCC('I', 'C', 'R', 'D'), "2024-05-06");
    std::string path = dir + "\\tagged.wav";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    PCMWAVEFORMAT fmt = pcmFormat(1, 8000, 16);
    ASSERT_EQ(riff_WriteFileID(h, YQRIFF_FOURCC('W', 'A', 'V', 'E'), 0), S_OK);
    ASSERT_EQ(riff_WriteChunk(h, YQRIFF_FOURCC('f', 'm', 't', ' '), &fmt, sizeof(fmt), nullptr), S_OK);
    DWORD written = 0;
    ASSERT_EQ(YqSummary_Save(h, &list, &written), 0);
    std::vector<short> samples(800);
    // 800 samples are a tenth of a second at 8000 Hz. The highest, 799 * 40 = 31960, still fits a
    // short.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (short)(i * 40);
    ASSERT_EQ(riff_WriteChunk(h, YQRIFF_FOURCC('d', 'a', 't', 'a'), samples.data(), 1600, nullptr), S_OK);
    ASSERT_EQ(riff_SetRIFFSize(h, 4 + (8 + 16) + written + (8 + 1600)), S_OK);
    CloseHandle(h);
    // Read back through the stream form too.
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    // The stream keeps the kIcmt item without text, which the INFO list in the WAV leaves out.
    ASSERT_EQ(list.Persist(s, 0), S_OK);
    std::vector<BYTE> b = streamBytes(s);
    s->Release();
    ASSERT_TRUE(writeWholeFile(dir + "\\summary.stream", b.data(), b.size()));
}
