// The project placeholder and edit decision list types, and the format
// and attribute enumerators.
#include <gtest/gtest.h>
#include "wavfixture.h"

namespace {

// The cookie of the type with that name; the placeholders follow the
// built-in file types.
LONG cookieNamed(const char* name)
{
    // The search has no upper limit. It tries cookies from 0 and stops at the first one that fails
    // or yields no filter, so it relies on cookies being consecutive. A name that no filter
    // answers to gives -1.
    for (LONG i = 0;; ++i) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, i)) || !f)
            return -1;
        // Zeroed so that the comparison below has a terminated string even if GetName writes
        // nothing.
        char text[128] = {};
        f->GetName(text, sizeof text);
        if (!strcmp(text, name))
            return i;
    }
}

}  // namespace

TEST(PlaceholderTypes, ProjectFilesReachTheirFilterOnlyByCookie)
{
    FileTypes list(0x101);
    Bytes b;
    b.fourcc("RIFF").u32(16).fourcc("YQXX").fourcc("abcd").u32(0);
    TempFile project(b.v);
    IYqFileFilter* f = nullptr;
    const LONG cookie = cookieNamed("Talun Project");
    ASSERT_EQ(YqFileIO_GetFilter(&f, cookie), S_OK);
    HANDLE h = openForReading(project.path());
    EXPECT_TRUE(f->Sniff(h, project.path().c_str()));
    CloseHandle(h);
    // The same path with an unusable handle is turned down, so the file's name alone is not enough
    // for a match.
    EXPECT_FALSE(f->Sniff(INVALID_HANDLE_VALUE, project.path().c_str()));

    HYQFILE file = nullptr;
    // Recognising a project does not mean it can be opened: a known placeholder cookie answers
    // E_NOTIMPL and gives no handle, while a cookie past the last type answers E_INVALIDARG.
    EXPECT_EQ(YqOpenFileWithCookie(&file, project.path().c_str(), 0, cookie), E_NOTIMPL);
    EXPECT_EQ(file, nullptr);
    // The edit decision list type is the last one.
    EXPECT_EQ(YqOpenFileWithCookie(&file, project.path().c_str(), 0, cookie + 2), E_INVALIDARG);
    YQFILEINFO info;
    // The call fails with E_NOTIMPL yet still fills the record, which starts uninitialised here.
    // Callers can therefore show the type's name and description, with no streams and a duration
    // of -1.
    EXPECT_EQ(YqGetFileInfoWithCookie(cookie, project.path().c_str(), &info, 0), E_NOTIMPL);
    EXPECT_STREQ(info.type.name, "Talun Project");
    EXPECT_STREQ(info.type.description, "Talun Project Place Holder");
    EXPECT_EQ(info.type.streamKinds, 16u);
    EXPECT_EQ(info.streamCount, 0);
    EXPECT_EQ(info.duration, -1);
    // Freed in spite of the failure code above, because the record was filled.
    YqFreeFileInfo(&info);
    EXPECT_EQ(YqGetFileInfoWithCookie(0, project.path().c_str(), nullptr, 0), E_UNEXPECTED);

    // The placeholder's formats.
    YQFILEFORMATINFO fmt = {};
    LONG count = 0;
    EXPECT_EQ(f->BuildFormatList(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(f->GetFormatInfo(0, &fmt), S_OK);
    EXPECT_STREQ(fmt.name, "PCM");
    // The format's kind is 1 although the type itself reports 16; the two values are separate and
    // need not match.
    EXPECT_EQ(fmt.streamKind, 1u);
    // With a count of 1, index 0 is the only valid one.
    EXPECT_EQ(f->GetFormatInfo(1, &fmt), E_INVALIDARG);
    void* p = nullptr;
    // Even IUnknown is refused, so a filter cannot be passed to code that queries it for COM
    // identity.
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, &p), E_NOINTERFACE);
}

TEST(PlaceholderTypes, EdlTypeNamesButNeverClaims)
{
    FileTypes list(0x101);
    IYqFileFilter* f = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&f, cookieNamed("Talun EDL")), S_OK);
    TempFile text(std::vector<unsigned char>{'1', ' ', '2', '\n'});
    HANDLE h = openForReading(text.path());
    // The handle is open and readable, so the refusal is the type's own answer; the type is
    // reached through its cookie instead.
    EXPECT_FALSE(f->Sniff(h, text.path().c_str()));
    CloseHandle(h);
    // Six bytes hold the five letters of "Talun" and the terminator. The rest of "Talun EDL" is
    // dropped and the call still succeeds.
    char name[6];
    EXPECT_EQ(f->GetName(name, sizeof(name)), S_OK);
    EXPECT_STREQ(name, "Talun") << "cut to the buffer and terminated";
    HYQFILE file = nullptr;
    EXPECT_EQ(YqOpenFileWithCookie(&file, text.path().c_str(), 0, cookieNamed("Talun EDL")), E_NOTIMPL);
    YQFILEINFO info;
    EXPECT_EQ(f->GetFileInfo(0, &info, 0), E_INVALIDARG);
    // YQFILEINFO_NOTEXTS empties only the texts: the filter index and the stream kinds are still
    // filled in.
    EXPECT_EQ(f->GetFileInfo(1, &info, YQFILEINFO_NOTEXTS), S_OK);
    EXPECT_EQ(info.type.filterIndex, cookieNamed("Talun EDL"));
    EXPECT_STREQ(info.type.name, "");
    EXPECT_EQ(info.type.streamKinds, 32u);

    YQFILETYPEINFO type;
    ASSERT_EQ(YqFileIO_FillFileTypeInfo(cookieNamed("Talun EDL"), &type), S_OK);
    IYqFileFormatEnum* e = nullptr;
    ASSERT_EQ(YqGetFileFormatEnum(&e, &type), S_OK);
    YQFILEFORMATINFO fmt;
    ASSERT_EQ(e->Next(&fmt), S_OK);
    EXPECT_STREQ(fmt.name, "Text Stream");
    EXPECT_EQ(fmt.streamKind, 32u);
    // The enumerator writes the type into each format record, so a format leads back to its
    // filter.
    EXPECT_EQ(fmt.type.filterIndex, cookieNamed("Talun EDL"));
    EXPECT_EQ(e->Next(&fmt), S_FALSE);
    e->Release();
}

TEST(PlaceholderTypes, FormatAndAttributeEnumerators)
{
    FileTypes list(0x101);
    YQFILETYPEINFO wav;
    ASSERT_EQ(YqFileIO_FillFileTypeInfo(0, &wav), S_OK);
    IYqFileFormatEnum* fe = nullptr;
    ASSERT_EQ(YqGetFileFormatEnum(&fe, &wav), S_OK);
    // The codecs' formats, then PCM.
    YQFILEFORMATINFO fmt = {}, next;
    LONG formats = 0;
    while (fe->Next(&next) == S_OK) {
        EXPECT_EQ(next.formatIndex, formats++);
        EXPECT_STREQ(next.type.name, "Microsoft Wave (WAV)");
        // Frees the format kept from the previous pass before it is overwritten; the first pass
        // frees the zeroed record. The assignment below hands over whatever next holds, so next is
        // not freed as well, and after the loop fmt is the last format.
        YqFreeFileFormatInfo(&fmt);
        fmt = next;
    }
    ASSERT_GE(formats, 1);
    EXPECT_STREQ(fmt.name, "PCM");

    IYqFileAttribEnum* ae = nullptr;
    YQSTREAMINFO stream = {};
    stream.kind = YQSTREAM_AUDIO;
    ASSERT_EQ(YqGetFileAttribEnum(&ae, &fmt, &stream), S_OK);
    YQFILEATTRIBINFO attrib;
    ASSERT_EQ(ae->Next(&attrib), S_OK);
    EXPECT_STREQ(attrib.name, "Default Attributes");
    EXPECT_EQ(attrib.attribIndex, 0);
    EXPECT_STREQ(attrib.format.name, "PCM");
    YqFreeFileFormatInfo(&attrib.format);
    EXPECT_EQ(ae->Next(&attrib), S_FALSE);
    // A count of 0 shows that the test held the last reference to the enumerator.
    EXPECT_EQ(ae->Release(), 0u);
    EXPECT_EQ(fe->Release(), 0u);

    // A type record naming no filter enumerates nothing.
    YQFILETYPEINFO none = {};
    none.filterIndex = 42;
    // An unknown filter index is not an error at creation. It shows only when the first Next
    // answers S_FALSE.
    ASSERT_EQ(YqGetFileFormatEnum(&fe, &none), S_OK);
    EXPECT_EQ(fe->Next(&fmt), S_FALSE);
    fe->Release();
}

TEST(PlaceholderTypes, FailuresLeaveErrorDetails)
{
    FileTypes list;
    // The format has zero channels. The file still opens, and the failure comes only when a stream
    // is requested.
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 0, 8000, 16);
    TempFile file(WavBuilder().fmt(f).chunk("data", rampBytes(8)).bytes());
    YqErrorHandler_DetailsInit();
    HYQFILE h = nullptr;
    ASSERT_EQ(YqOpenFile(&h, file.path().c_str(), 0), S_OK);
    IYqDataStream* s = nullptr;
    EXPECT_EQ(YqGetStream(&s, h, 0, 0, nullptr), YQ_E_UNSUPPORTED);
    EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_UNSUPPORTED);
    YqCloseFile(h);
    YqErrorHandler_DetailsInit();
}

TEST(PlaceholderTypes, ProjectSettingsPage)
{
    FileTypes list(0x101);
    IYqFileFilter* f = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&f, cookieNamed("Talun Project")), S_OK);
    IYqFileFormatPage* page = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IYqFileFormatPage, (void**)&page), S_OK);
    ASSERT_NE(page, nullptr);
    // Starts at 7 so that the 0 expected below must have been written by GetFormat.
    DWORD used = 7;
    BYTE buffer[32];
    EXPECT_EQ(page->GetFormat(buffer, sizeof(buffer), &used), S_OK);
    EXPECT_EQ(used, 0u) << "no dialog, no bytes";
    EXPECT_EQ(page->SetFormat(buffer, 20), S_OK);

    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!parent) {
        // The skip leaves the test at once, so the reference from QueryInterface is given back
        // here first.
        f->Release();
        GTEST_SKIP() << "no display for windows";
    }
    RECT r = {10, 10, 400, 120};
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    // With no class or title given, this finds the parent's first child window, which is the
    // page's dialog.
    HWND dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1011))) << "UNICODE needs the external file";
    // Control 1011 starts disabled and is enabled by this click, so 1010 has to be clicked first.
    SendMessageA(GetDlgItem(dialog, 1010), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1011)));
    SendMessageA(GetDlgItem(dialog, 1011), BM_CLICK, 0, 0);
    // A null buffer asks for the size alone: 20 bytes, the five DWORDs of the block below.
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 20u);
    // Filled with 9 so that the zero expected in block[1] must come from the page.
    DWORD block[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(page->GetFormat(block, sizeof(block), &used), S_OK);
    EXPECT_EQ(used, 20u);
    EXPECT_EQ(block[1], 0u);
    EXPECT_NE(block[2], 0u);
    EXPECT_NE(block[3], 0u);
    SIZE size = {};
    EXPECT_EQ(page->GetSize(&size), S_OK);
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(page->Destroy(), S_OK);
    // Destroy removes the page's dialog but leaves the parent, which the test destroys itself.
    EXPECT_EQ(FindWindowExA(parent, nullptr, nullptr, nullptr), nullptr);
    DestroyWindow(parent);
    f->Release();  // the reference the page came with
}
