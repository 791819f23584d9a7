// Filter list, cookies, type detection and the Win32 error map.
#include <gtest/gtest.h>
#include "wavfixture.h"

namespace {

// Checks the library's shared list of file types: how it is built and counted, what its enumerator
// reports, how a file's content picks an entry from it, and how Win32 errors turn into library
// results. The list is global state reached through free functions, so tests that need it keep a
// FileTypes object alive for their scope, while the first test makes the build and release calls
// by hand. A cookie from detection is compared with an entry's position, so the order of the
// entries matters throughout. Small files written on the spot serve as input.
std::vector<unsigned char> smallWav()
{
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    return WavBuilder().fmt(f).chunk("data", rampBytes(20)).bytes();
}

// Returns an empty vector if no enumerator can be had, so callers assert the size before they
// index into the names.
std::vector<std::string> typeNames()
{
    std::vector<std::string> names;
    IYqFileTypeEnum* e = nullptr;
    if (YqGetFileTypeEnum(&e) != S_OK)
        return names;
    YQFILETYPEINFO t;
    while (e->Next(&t) == S_OK)
        names.push_back(t.name);
    e->Release();
    return names;
}

}  // namespace

TEST(FileTypeList, CountedBuildsAndReleases)
{
    // Two builds need two releases: the count goes 2, 1, 0, and the filters go only at 0. A list
    // still held elsewhere in the process would break the E_INVALIDARG checks below.
    EXPECT_EQ(YqFindFileTypes(0x101), S_OK);
    EXPECT_EQ(YqFindFileTypes(0x101), S_OK);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    IYqFileFilter* f = nullptr;
    EXPECT_EQ(YqFileIO_GetFilter(&f, 0), S_OK) << "one release keeps the list";
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    EXPECT_EQ(YqFileIO_GetFilter(&f, 0), E_INVALIDARG) << "the second release empties it";
    // One release too many still reports success and leaves the list empty.
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    EXPECT_EQ(YqFileIO_GetFilter(&f, 0), E_INVALIDARG);
}

// The two runs differ only in bit 0x100. With it there are eight names, without it the first six
// in the same order, so the extra entries come last and shift no index.
TEST(FileTypeList, ProjectFlagAddsPlaceholderAndEdl)
{
    {
        FileTypes list(0x101);
        std::vector<std::string> names = typeNames();
        ASSERT_EQ(names.size(), 8u);
        EXPECT_EQ(names[0], "Microsoft Wave (WAV)");
        EXPECT_EQ(names[1], "Video for Windows (AVI)");
        EXPECT_EQ(names[2], "Audio Interchange File Format (AIFF)");
        EXPECT_EQ(names[3], "MP3 Audio (MP3)");
        EXPECT_EQ(names[4], "Device Independent Bitmap (DIB)");
        // Same name as entry 1: names are not unique, and the two AVI types are told apart by
        // position or filter string.
        EXPECT_EQ(names[5], "Video for Windows (AVI)");
        EXPECT_EQ(names[6], "Talun Project");
        EXPECT_EQ(names[7], "Talun EDL");
    }
    {
        // Without the DirectShow cache's filters, which follow the built-in types.
        FileTypes list(0x001);
        std::vector<std::string> names = typeNames();
        ASSERT_EQ(names.size(), 6u);
        EXPECT_EQ(names[0], "Microsoft Wave (WAV)");
        EXPECT_EQ(names[1], "Video for Windows (AVI)");
        EXPECT_EQ(names[2], "Audio Interchange File Format (AIFF)");
        EXPECT_EQ(names[3], "MP3 Audio (MP3)");
        EXPECT_EQ(names[4], "Device Independent Bitmap (DIB)");
        EXPECT_EQ(names[5], "Video for Windows (AVI)");
    }
}

TEST(FileTypeList, TypeRecordsCarryCapsAndKinds)
{
    FileTypes list;
    IYqFileTypeEnum* e = nullptr;
    ASSERT_EQ(YqGetFileTypeEnum(&e), S_OK);
    // Rows stand in list order, since the loop compares filterIndex with the row number. The kinds
    // combine as bits: both AVI types have 3, the 1 of the sound types plus the 2 of the bitmap
    // type.
    struct Want { const char* filter; DWORD kinds; DWORD caps = 3; } want[] = {
        {"Wave (Microsoft) (*.wav)|*.wav|", 1},
        {"Video for Windows (*.avi)|*.avi|", 3},
        {"AIFF (*.aif)|*.aif|", 1},
        {"MP3 Audio (*.mp3)|*.mp3|", 1},
        {"DIB Format (*.bmp,*.dib)|*.bmp;*.dib|", 2},
        {"DX Video for Windows (*.avi)|*.avi|", 3},
        {"Talun Project (*.tal)|*.tal|", 16},
        {"Talun EDL (*.txt)|*.txt|", 32},
    };
    YQFILETYPEINFO t;
    for (LONG i = 0; i < (LONG)(sizeof(want) / sizeof(want[0])); ++i) {
        ASSERT_EQ(e->Next(&t), S_OK);
        EXPECT_EQ(t.filterIndex, i);
        EXPECT_EQ(t.caps, want[i].caps);
        EXPECT_EQ(t.streamKinds, want[i].kinds);
        EXPECT_STREQ(t.filterString, want[i].filter);
    }
    EXPECT_EQ(e->Next(&t), S_FALSE);
    // The last record read had index 7, so a 0 here shows that Next clears the record even when it
    // has nothing to return.
    EXPECT_EQ(t.filterIndex, 0) << "the record stays zeroed at the end";
    EXPECT_EQ(e->Next(&t), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    ASSERT_EQ(e->Next(&t), S_OK);
    EXPECT_STREQ(t.name, "Microsoft Wave (WAV)");
    void* other = nullptr;
    EXPECT_EQ(e->QueryInterface(IID_IYqFileFormatEnum, &other), E_NOINTERFACE);
    // Zero means the test held the sole reference, so the refused QueryInterface left none behind.
    EXPECT_EQ(e->Release(), 0u);
}

TEST(FileTypeDetection, ContentDecidesOverExtension)
{
    FileTypes list;
    TempFile wav(smallWav());
    // Starts at -1 so that a 0 can only have come from the call.
    LONG cookie = -1;
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, wav.path().c_str(), &cookie), S_OK);
    EXPECT_EQ(cookie, 0) << "a .tmp file with WAVE content";

    // Text named .txt: the edit decision list type never claims files.
    TempPath txt(".txt");
    std::string text = "TITLE: nothing\r\n";
    ASSERT_TRUE(writeWholeFile(txt.str(), text.data(), text.size()));
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, txt.c_str(), &cookie), YQ_E_BADFILEKIND);

    // A .wav that is not RIFF at all.
    TempPath fake(".WAV");
    ASSERT_TRUE(writeWholeFile(fake.str(), text.data(), text.size()));
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, fake.c_str(), &cookie), YQ_E_BADFILEKIND);

    // The caller's own handle is used and left open.
    HANDLE h = openForReading(wav.path());
    cookie = -1;
    // The name ends in .wav but names no file, so success here must come from reading the handle.
    EXPECT_EQ(YqGetFileInfoCookie(h, "no such name.wav", &cookie), S_OK);
    EXPECT_EQ(cookie, 0);
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(h, &flags));
    CloseHandle(h);
}

TEST(FileTypeDetection, RefusedRiffForms)
{
    FileTypes list;
    for (const char* form : {"YQXX", "RUVO", "YQSS"}) {
        Bytes b;
        // The smallest complete RIFF header, 12 bytes: the size 4 covers just the form type. With
        // no chunks present, the form alone causes the refusal.
        b.fourcc("RIFF").u32(4).fourcc(form);
        TempFile file(b.v);
        LONG cookie = -1;
        EXPECT_EQ(YqGetFileInfoCookie(nullptr, file.path().c_str(), &cookie), YQ_E_REFUSEDFORM) << form;
        HYQFILE h = nullptr;
        EXPECT_EQ(YqOpenFile(&h, file.path().c_str(), 0), YQ_E_REFUSEDFORM) << form;
        EXPECT_EQ(h, nullptr);
    }
}

TEST(FileTypeDetection, OpenFailuresAreMapped)
{
    FileTypes list;
    LONG cookie = -1;
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, "Z:\\no\\such\\folder\\x.wav", &cookie), YQ_E_NOTFOUND);
    TempFile wav(smallWav());
    // Share mode 0 makes any second open fail with a sharing violation, error 32, which the map
    // below turns into YQ_E_ACCESSDENIED.
    HANDLE lock = CreateFileA(wav.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, wav.path().c_str(), &cookie), YQ_E_ACCESSDENIED);
    CloseHandle(lock);
}

// The second argument is the fallback for codes without an entry of their own: 6 and 87 give it
// back unchanged, while 0 yields S_OK and not the fallback.
TEST(FileTypeDetection, Win32ErrorMap)
{
    struct { DWORD error; HRESULT want; } cases[] = {
        {0, S_OK}, {2, YQ_E_NOTFOUND}, {3, YQ_E_NOTFOUND}, {4, YQ_E_TOOMANYFILES},
        {5, YQ_E_ACCESSDENIED}, {19, YQ_E_ACCESSDENIED}, {21, YQ_E_ACCESSDENIED}, {32, YQ_E_ACCESSDENIED},
        {33, YQ_E_ACCESSDENIED}, {34, YQ_E_ACCESSDENIED}, {54, YQ_E_ACCESSDENIED}, {65, YQ_E_ACCESSDENIED},
        {108, YQ_E_ACCESSDENIED}, {8, E_OUTOFMEMORY}, {15, YQ_E_BADNAME}, {53, YQ_E_BADNAME},
        {55, YQ_E_BADNAME}, {123, YQ_E_BADNAME}, {161, YQ_E_BADNAME}, {206, YQ_E_BADNAME},
        {1006, YQ_E_BADNAME}, {80, YQ_E_FILEEXISTS}, {183, YQ_E_FILEEXISTS}, {112, YQ_E_DISKFULL},
        {6, (HRESULT)0x8004E0FF}, {87, (HRESULT)0x8004E0FF},
    };
    for (auto& c : cases)
        EXPECT_EQ(YqFileIO_MapWin32Error(c.error, (HRESULT)0x8004E0FF), c.want) << c.error;
}
