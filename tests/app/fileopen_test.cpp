// fileopen_test.cpp - classification of files by their bytes (a program
// file is never loaded for it), request lists, the recent-files list with
// its stored entries and menu items, and the favourites value.
#include <gtest/gtest.h>
#include <algorithm>
#include <string.h>
#include <string>
#include <vector>
#include "shellfiles.h"
#include "shellstore.h"
#include "temp_file.h"
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "yqfileio.h"
#include "recentfiles.h"
#include "fileopensubmit.h"
#include "favourites.h"

namespace {

// Swaps the test program's file name for the given one, so the result does not depend on the
// current directory: C:\t\tests.exe and openplugin.dll give C:\t\openplugin.dll.
std::string besideTests(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// The file types are looked up once for all cases of the suite and released after the last one.
class FileOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { YqFindFileTypes(257); }
    static void TearDownTestSuite() { YqReleaseFileTypes(); }
};

// Builds the least that looks like a program file: the MZ mark, and at byte 60 the offset of the
// PE header, where a DOS header keeps it. total must be at least 64 to hold that field.
std::vector<unsigned char> mzWithPeAt(uint32_t offset, size_t total)
{
    std::vector<unsigned char> b(total, 0);
    b[0] = 'M';
    b[1] = 'Z';
    memcpy(&b[60], &offset, 4);
    // The PE mark is written only where it fits. With 0x7FFFFFF0 in a file of 128 bytes the offset
    // points far outside, and that is the case being tested.
    if (offset + 4 <= total) {
        b[offset] = 'P';
        b[offset + 1] = 'E';
    }
    return b;
}

}  // namespace

TEST_F(FileOpen, ClassifiesByTheFilesBytes)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        LONG kind;
        // Only success or failure is compared: an E_FAIL in the table accepts any failing code.
        HRESULT hr;
    };
    const std::string edl = "\"ID\";\"Track\";\"StartTime\";\"Length\"\r\n1;1;0.0;1.0\r\n";
    // The same text as UTF-16 little-endian, each ASCII byte followed by a zero, without a byte
    // order mark.
    std::vector<unsigned char> wideEdl;
    for (char c : edl) {
        wideEdl.push_back((unsigned char)c);
        wideEdl.push_back(0);
    }
    // The last row differs from the other unknown ones: a program file that is no plug-in is still
    // classified with success, just as YQOPEN_UNKNOWN.
    const Case cases[] = {
        {"wav", shellfiles::wav(4000), YQOPEN_AUDIO, S_OK},
        {"project", shellfiles::projectHeader(), YQOPEN_PROJECT, S_OK},
        {"RIFF form of another kind", shellfiles::otherRiffForm(), YQOPEN_UNKNOWN, E_FAIL},
        {"edit list", shellfiles::bytesOf(edl), YQOPEN_EDL, S_OK},
        {"wide edit list", wideEdl, YQOPEN_EDL, S_OK},
        {"ID without quotes", shellfiles::bytesOf("ID;Track;Start\r\n1;2;3\r\n"), YQOPEN_UNKNOWN, E_FAIL},
        {"quoted ID only in the last bytes", shellfiles::bytesOf("123456789 \"ID\"1234"), YQOPEN_UNKNOWN, E_FAIL},
        {"too short", shellfiles::bytesOf("\"ID\""), YQOPEN_UNKNOWN, E_FAIL},
        {"program header out of the file", mzWithPeAt(0x7FFFFFF0u, 128), YQOPEN_UNKNOWN, E_FAIL},
        {"program header inside, no version", mzWithPeAt(64, 256), YQOPEN_UNKNOWN, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        tOPENREQUEST request{};
        request.llLength = -1;
        // Starts at a value that is none of the expected kinds, so a call that leaves it unset
        // shows up, on the failing rows too.
        LONG kind = -1;
        const HRESULT hr = FileOpen_Classify(file.path().c_str(), &kind, &request);
        EXPECT_EQ(kind, c.kind);
        if (c.hr == S_OK)
            EXPECT_EQ(hr, S_OK);
        else
            EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    }
    LONG kind = -1;
    // A file that cannot be opened has an error of its own, but the kind is still set. The request
    // may be null when only the kind is wanted.
    EXPECT_EQ(FileOpen_Classify("C:\\no\\such\\file.wav", &kind, nullptr), YQ_E_CANTOPEN);
    EXPECT_EQ(kind, YQOPEN_UNKNOWN);
}

TEST_F(FileOpen, MediaRequestsCarryTheFilesLengthAndStreams)
{
    TempFile file(shellfiles::wav(8000));  // one second at 8000 Hz
    HYQLIST list = nullptr;
    // The high flag bits and the 7 are the caller's own and must come back unchanged in the
    // request.
    ASSERT_EQ(FileOpen_AddFile(&list, file.path().c_str(), 0x00050000, 7, 0, nullptr), S_OK);
    const tOPENREQUEST* r = FileOpen_GetRequest(list, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eKind, YQOPEN_AUDIO);
    // Lengths count in units of 100 ns, so one second is 10000000.
    EXPECT_EQ(r->llLength, 10000000LL);
    EXPECT_EQ(r->fdwStreamKinds, 1u);
    EXPECT_EQ(r->lCallerValue, 7);
    EXPECT_EQ(r->fdwFlags, 0x00050000u) << "the caller's high bits, no range";
    // An explicit range replaces what the classification found.
    ASSERT_EQ(FileOpen_AddRequest(&list, file.path().c_str(), 0, 5000000, 0, 2000000, 0, 0, -1, 0, nullptr), S_OK);
    // Fetched again, because the second request sits at index 1 and r still points at the first.
    // Its range starts at half a second and lasts 0.2 seconds, replacing the full second found in
    // the file.
    r = FileOpen_GetRequest(list, 1);
    EXPECT_EQ(r->llStart, 5000000LL);
    EXPECT_EQ(r->llLength, 2000000LL);
    EXPECT_TRUE(r->fdwFlags & YQOPENF_RANGE);
    FileOpen_FreeList(list);
}

TEST_F(FileOpen, PlugInLibraryIsClassifiedWithoutRunningIt)
{
    const std::string library = besideTests("openplugin.dll");
    const std::string marker = library + ".ran";
    // The marker file is the evidence that the library's code ran. One left from an earlier run
    // would make the check below fail, so it goes first.
    DeleteFileA(marker.c_str());
    // Without the library next to the tests, the checks below would fail for a reason that has
    // nothing to do with classification.
    ASSERT_NE(GetFileAttributesA(library.c_str()), INVALID_FILE_ATTRIBUTES) << library;
    LONG kind = -1;
    EXPECT_EQ(FileOpen_Classify(library.c_str(), &kind, nullptr), S_OK);
    EXPECT_EQ(kind, YQOPEN_PLUGIN);
    HYQLIST list = nullptr;
    FileOpen_AddFile(&list, library.c_str(), 0, -1, 0, nullptr);
    DWORD kinds = 0;
    FileOpen_ClassifyList(list, TRUE, &kinds);
    // The kinds come back as a mask in which bit kind - 1 stands for a kind.
    EXPECT_EQ(kinds, 1u << (YQOPEN_PLUGIN - 1));
    FileOpen_FreeList(list);
    // Looked at after both ways of classifying, the single call and the list, so it covers the two
    // together.
    EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the library's DllMain ran";
    // The test program itself is a program file that does not register itself.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // Program files are recognised with S_OK even when they are not plug-ins; the kind alone tells
    // the difference.
    EXPECT_EQ(FileOpen_Classify(self, &kind, nullptr), S_OK);
    EXPECT_EQ(kind, YQOPEN_UNKNOWN);
}

TEST_F(FileOpen, ListsHoldOneProjectFirstAndDropUnknownFiles)
{
    TempFile media(shellfiles::wav(100));
    TempFile project(shellfiles::projectHeader());
    TempFile second(shellfiles::projectHeader());
    TempFile text(shellfiles::bytesOf("just some words, nothing more to see here"));
    TempFile edl(shellfiles::bytesOf("\"ID\";\"Track\";\"StartTime\"\r\n"));
    HYQLIST list = nullptr;
    // Five files are added with the project in second place. Adding already moves the project to
    // the front and drops the second one, whereas the text file and the edit list stay until the
    // list is classified.
    FileOpen_AddFile(&list, media.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_AddFile(&list, project.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_AddFile(&list, second.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_AddFile(&list, text.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_AddFile(&list, edl.path().c_str(), 0, -1, 0, nullptr);
    ASSERT_EQ(list->count, 4) << "a second project is dropped silently";
    EXPECT_EQ(FileOpen_GetRequest(list, 0)->szPath, project.path());
    DWORD kinds = 0;
    // Takes the list from 4 to 2: the text has no known kind, and an edit list is not kept beside
    // a project.
    EXPECT_EQ(FileOpen_ClassifyList(list, TRUE, &kinds), S_OK);
    ASSERT_EQ(list->count, 2) << "the unknown file and the edit list after the project go";
    EXPECT_EQ(FileOpen_GetRequest(list, 0)->eKind, YQOPEN_PROJECT);
    EXPECT_EQ(FileOpen_GetRequest(list, 1)->eKind, YQOPEN_AUDIO);
    // The mask covers just the requests that are left; the removed edit list has no bit in it.
    EXPECT_EQ(kinds, (1u << (YQOPEN_PROJECT - 1)) | (1u << (YQOPEN_AUDIO - 1)));
    FileOpen_FreeList(list);

    // Without a project the first document is moved to the front.
    list = nullptr;
    // The same audio file and edit list without a project: the edit list is now kept and changes
    // places with the audio file.
    FileOpen_AddFile(&list, media.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_AddFile(&list, edl.path().c_str(), 0, -1, 0, nullptr);
    FileOpen_ClassifyList(list, TRUE, &kinds);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(FileOpen_GetRequest(list, 0)->eKind, YQOPEN_EDL);
    FileOpen_FreeList(list);
    // Freeing a null list is allowed.
    FileOpen_FreeList(nullptr);
}

TEST_F(FileOpen, SubmitWithoutHandlersReportsTheKindCannotOpen)
{
    // The handlers are shared by the whole program, so the test sets the state it needs first and
    // clears it again at the end.
    FileOpen_SetHandlers(nullptr);
    TempFile edl(shellfiles::bytesOf("\"ID\";\"Track\";\"StartTime\"\r\n"));
    // The file itself is a good edit list; the error comes from there being no handler for its
    // kind. The same call succeeds once handlers are installed.
    EXPECT_EQ(FileOpen_OpenFile(edl.path().c_str(), 0, -1), YQ_E_BADFILEKIND);
    shellfiles::installLoggingHandlers();
    EXPECT_EQ(FileOpen_OpenFile(edl.path().c_str(), 0, -1), S_OK);
    ASSERT_EQ(shellfiles::opened().size(), 1u);
    EXPECT_EQ(shellfiles::opened()[0].what, "edl");
    FileOpen_SetHandlers(nullptr);
    HYQLIST empty = nullptr;
    // Submitting an empty list gives 1, which is neither S_OK nor a failure code.
    EXPECT_EQ(FileOpen_SubmitList(empty, TRUE), 1);
}

namespace {

class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The preferences are global, so they are saved here and put back in TearDown, whatever a
        // test changes in between.
        saved = g_Prefs;
        g_Prefs.EnableRecentFilesMenu = TRUE;
        g_Prefs.ShowFullPathsForRecentFiles = TRUE;
        g_Prefs.MaximumRecentFilesInMenu = 6;
        // Any top-level window will do as the frame, because the list needs only a handle that
        // carries a menu.
        frame = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        HMENU bar = CreateMenu();
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 40100, "&New");
        AppendMenuA(file, MF_STRING, 40113, "E&xit");
        // The two commands above are what the File menu holds without recent files; the tests
        // compare against them when the list is empty.
        AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
        SetMenu(frame, bar);
    }
    void TearDown() override
    {
        // Comes first, while the frame still exists and the preferences are still those the test
        // ran with.
        RecentFiles_Save(&recent);
        // The frame owns the menu bar since SetMenu, so the bar and its File menu go with the
        // window, and file must not be used after this.
        DestroyWindow(frame);
        g_Prefs = saved;
    }
    // The File menu as the user would read it, with a separator shown as "-".
    std::vector<std::string> items() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(file); ++i) {
            char t[300] = "";
            if (GetMenuState(file, i, MF_BYPOSITION) & MF_SEPARATOR)
                lstrcpyA(t, "-");
            else
                GetMenuStringA(file, i, t, sizeof(t), MF_BYPOSITION);
            out.push_back(t);
        }
        return out;
    }
    // The paths as the list holds them, apart from how the menu shows them.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (LONG i = 0; i < recent.cEntries; ++i)
            out.push_back(recent.pEntries[i].szPath);
        return out;
    }
    // Being a member, it is there before SetUp and outlives TearDown, so the save made in TearDown
    // still has a store to write to.
    ShellStore store{"TalunRecentTest"};
    tPREFS saved{};
    HWND frame = nullptr;
    HMENU file = nullptr;
    YQRECENTFILES recent{};
};

}  // namespace

TEST_F(RecentFiles, SevenOpensWithAMaximumOfSixKeepTheNewestSix)
{
    ASSERT_EQ(RecentFiles_Load(frame, &recent), S_OK);
    for (int i = 1; i <= 7; ++i)
        RecentFiles_Add(frame, ("C:\\p\\song" + std::to_string(i) + ".tal").c_str(), &recent);
    // Newest first. The seventh file pushes out song1, the oldest.
    EXPECT_EQ(paths(), (std::vector<std::string>{"C:\\p\\song7.tal", "C:\\p\\song6.tal", "C:\\p\\song5.tal",
                                                 "C:\\p\\song4.tal", "C:\\p\\song3.tal", "C:\\p\\song2.tal"}));
    // Opening one already in the list does not move it.
    RecentFiles_Add(frame, "C:\\p\\song4.tal", &recent);
    // song4 stays at index 3 and appears once; a file that is opened again is neither moved nor
    // entered twice.
    EXPECT_EQ(paths()[3], "C:\\p\\song4.tal");
    // The separator comes with the first entry, after the menu's own commands, and the numbers
    // follow the position in the list.
    EXPECT_EQ(items(), (std::vector<std::string>{"&New", "E&xit", "-", "&1 C:\\p\\song7.tal", "&2 C:\\p\\song6.tal",
                                                 "&3 C:\\p\\song5.tal", "&4 C:\\p\\song4.tal", "&5 C:\\p\\song3.tal",
                                                 "&6 C:\\p\\song2.tal"}));
    RecentFiles_Save(&recent);
    std::vector<std::string> names = store.valueNames();
    // Sorted, so the check does not depend on the order in which the store lists its values. Entry
    // i takes the string 1000 + 2i and the binary tag 1001 + 2i, so the sixth has S1010 and B1011.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B1001", "B1003", "B1005", "B1007", "B1009", "B1011", "S1000",
                                               "S1002", "S1004", "S1006", "S1008", "S1010"}));
    char path[MAX_PATH];
    // The newest entry is stored under the lowest number.
    YqGetMetricStringEx(store.handle(), 1000, path, sizeof(path), "", TRUE);
    EXPECT_STREQ(path, "C:\\p\\song7.tal");
}

TEST_F(RecentFiles, LoadNeverReadsPastTheMaximumAndSaveDeletesBeyondIt)
{
    const DWORD tag = YQRECENT_TAG;
    // Plants nine valid entries under 1000 to 1017, more than the maximum of 3 set below, as if an
    // earlier run had allowed a longer list.
    for (int i = 0; i < 9; ++i) {
        YqSetMetricString(store.handle(), 1000 + 2 * i, ("C:\\old" + std::to_string(i) + ".tal").c_str());
        YqSetMetricBinary(store.handle(), 1001 + 2 * i, &tag, 4);
    }
    g_Prefs.MaximumRecentFilesInMenu = 3;
    ASSERT_EQ(RecentFiles_Load(frame, &recent), S_OK);
    EXPECT_EQ(paths(), (std::vector<std::string>{"C:\\old0.tal", "C:\\old1.tal", "C:\\old2.tal"}));
    RecentFiles_Save(&recent);
    // Entries 3 to 8 are values 1006 to 1017. Saving has to delete both halves of each, the path
    // and its tag.
    for (int i = 3; i < 9; ++i) {
        EXPECT_EQ(YqDoesMetricExist(store.handle(), 1000 + 2 * i, YQMETRIC_STRING), S_FALSE) << i;
        EXPECT_EQ(YqDoesMetricExist(store.handle(), 1001 + 2 * i, YQMETRIC_BINARY), S_FALSE) << i;
    }
    // 1004 is the path of the third entry, the last one to keep, so the deleting did not start one
    // too early.
    EXPECT_EQ(YqDoesMetricExist(store.handle(), 1004, YQMETRIC_STRING), S_OK);
}

TEST_F(RecentFiles, AHostileStoredListLoadsWhatIsValid)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing and get the
        // store as their argument.
        void (*store)(HYQMETRIC);
        size_t loaded;
    };
    const Case cases[] = {
        {"a wrong tag ends the list",
         [](HYQMETRIC s) {
             // 400 is the value accepted as a tag, so the first entry loads; 401 stops the reading
             // at the second.
             const DWORD tag = 400, bad = 401;
             YqSetMetricString(s, 1000, "C:\\a.tal");
             YqSetMetricBinary(s, 1001, &tag, 4);
             YqSetMetricString(s, 1002, "C:\\b.tal");
             YqSetMetricBinary(s, 1003, &bad, 4);
         },
         1},
        {"a tag of the wrong length ends the list",
         [](HYQMETRIC s) {
             // 0x90, 1 is 400 in little-endian order, so these eight bytes begin with a valid tag
             // and only their length is wrong.
             const BYTE eight[8] = {0x90, 1};
             YqSetMetricString(s, 1000, "C:\\a.tal");
             YqSetMetricBinary(s, 1001, eight, 8);
         },
         0},
        {"an empty path ends the list",
         [](HYQMETRIC s) {
             const DWORD tag = 400;
             YqSetMetricString(s, 1000, "");
             YqSetMetricBinary(s, 1001, &tag, 4);
         },
         0},
        {"an overlong path ends the list",
         [](HYQMETRIC s) {
             const DWORD tag = 400;
             // Far longer than MAX_PATH. Such a path is not shortened to fit: the list ends before
             // it.
             YqSetMetricString(s, 1000, std::string(2000, 'q').c_str());
             YqSetMetricBinary(s, 1001, &tag, 4);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one store. An entry left over from the case before could carry the list
        // on past the point where it should end.
        for (int i = 0; i < 20; ++i) {
            YqDeleteMetric(store.handle(), 1000 + 2 * i, YQMETRIC_STRING);
            YqDeleteMetric(store.handle(), 1001 + 2 * i, YQMETRIC_BINARY);
        }
        c.store(store.handle());
        // Loading works without a frame too, when there is no menu to fill.
        ASSERT_EQ(RecentFiles_Load(nullptr, &recent), S_OK);
        EXPECT_EQ((size_t)recent.cEntries, c.loaded);
        for (LONG i = 0; i < recent.cEntries; ++i)
            EXPECT_LT(strnlen(recent.pEntries[i].szPath, MAX_PATH), (size_t)MAX_PATH);
    }
}

TEST_F(RecentFiles, RemoveRenumbersAndDisabledListsDoNothing)
{
    ASSERT_EQ(RecentFiles_Load(frame, &recent), S_OK);
    RecentFiles_Add(frame, "C:\\a.tal", &recent);
    RecentFiles_Add(frame, "C:\\b.tal", &recent);
    RecentFiles_Add(frame, "C:\\c.tal", &recent);
    EXPECT_EQ(RecentFiles_Remove(frame, "C:\\b.tal", &recent), S_OK);
    // C:\a.tal was the third item and moves up to number 2 once the middle one is gone.
    EXPECT_EQ(items(), (std::vector<std::string>{"&New", "E&xit", "-", "&1 C:\\c.tal", "&2 C:\\a.tal"}));
    // A path that is not in the list is reported as a failure.
    EXPECT_EQ(RecentFiles_Remove(frame, "C:\\zzz.tal", &recent), E_FAIL);
    RecentFiles_Remove(frame, "C:\\c.tal", &recent);
    RecentFiles_Remove(frame, "C:\\a.tal", &recent);
    EXPECT_EQ(items(), (std::vector<std::string>{"&New", "E&xit"})) << "the separator goes with the last entry";
    RecentFiles_Save(&recent);

    g_Prefs.EnableRecentFilesMenu = FALSE;
    // With the list switched off, loading still succeeds, while adding answers S_FALSE and opening
    // fails. The menu keeps its own two commands only.
    ASSERT_EQ(RecentFiles_Load(frame, &recent), S_OK);
    EXPECT_EQ(RecentFiles_Add(frame, "C:\\a.tal", &recent), S_FALSE);
    EXPECT_EQ(RecentFiles_Open(frame, 0, &recent), E_FAIL);
    EXPECT_EQ(items().size(), 2u);
}

TEST_F(RecentFiles, ItemTexts)
{
    struct Case {
        UINT number;
        const char* path;
        BOOL full;
        int maximum;
        const char* text;
    };
    // A single & would mark a shortcut letter in a menu, so those in the name are doubled. A drive
    // colon ends the folder part just as a backslash does: D:plain.tal is shown as plain.tal.
    const Case cases[] = {
        {1, "C:\\music\\Rock & Roll.tal", FALSE, 270, "&1 Rock && Roll.tal"},
        {2, "C:\\music\\Rock & Roll.tal", TRUE, 270, "&2 C:\\music\\Rock && Roll.tal"},
        {3, "D:plain.tal", FALSE, 270, "&3 plain.tal"},
        {10, "C:\\a\\bcdefgh.tal", TRUE, 8, "&10 C:\\a"},
    };
    for (const Case& c : cases) {
        // Larger than the greatest maximum used, 270. The maximum counts the number and its & as
        // well: with 8, "&10 " leaves four characters for the path, C:\a.
        char text[300];
        RecentFiles_FormatItem(c.number, c.path, text, c.maximum, c.full);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Favourites, PairsRoundTripAndDamageLoadsWhatIsBeforeIt)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::vector<std::string> firsts;
    };
    // Writes each text with its closing zero, and a further zero as the end mark when end is set.
    auto pairs = [](std::initializer_list<const char*> texts, bool end) {
        std::vector<unsigned char> b;
        for (const char* t : texts) {
            b.insert(b.end(), t, t + strlen(t));
            b.push_back(0);
        }
        if (end)
            b.push_back(0);
        return b;
    };
    // A pair counts only when both of its texts are complete. An empty second text is not taken
    // for the end mark, because that is looked for only where a first text would begin.
    const Case cases[] = {
        {"two pairs", pairs({"Music", "C:\\Music\\", "Loops", "D:\\Loops\\"}, true), {"Music", "Loops"}},
        {"no end mark", pairs({"Music", "C:\\Music\\"}, false), {"Music"}},
        {"second text cut off", {'A', 0, 'C', ':'}, {}},
        {"first text cut off", {'A', 'B'}, {}},
        {"empty", {}, {}},
        {"empty second text", pairs({"Root", ""}, true), {"Root"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HYQLIST list = nullptr;
        // The list holds pointers to the favourites, hence the item size of a pointer.
        ASSERT_EQ(YqList_CreateExZ(&list, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(Favorites_Parse(list, c.bytes.data(), (DWORD)c.bytes.size()), S_OK);
        std::vector<std::string> firsts;
        for (LONG i = 0; i < list->count; ++i)
            firsts.push_back(reinterpret_cast<YQFAVORITE**>(list->storage)[i]->texts);
        EXPECT_EQ(firsts, c.firsts);
        // The round trip: what was parsed is written out and parsed again, and the same number of
        // pairs must come back, for the damaged values as well.
        BYTE out[YQFAVORITES_MAXBYTES];
        const DWORD n = Favorites_Serialize(list, out, sizeof(out));
        HYQLIST again = nullptr;
        YqList_CreateExZ(&again, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
        Favorites_Parse(again, out, n);
        EXPECT_EQ(again->count, list->count);
        YqList_Destroy(again);
        YqList_Destroy(list);
    }
    // Saving stops before the value would pass 2048 bytes.
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    std::vector<unsigned char> many;
    // A pair takes 34 bytes with a one-digit number and 36 with two digits, so the hundred make
    // 340 + 3240 = 3580 bytes, well past 2048.
    for (int i = 0; i < 100; ++i) {
        std::string name = "favourite" + std::to_string(i), path = "C:\\some\\folder\\number" + std::to_string(i);
        many.insert(many.end(), name.begin(), name.end());
        many.push_back(0);
        many.insert(many.end(), path.begin(), path.end());
        many.push_back(0);
    }
    Favorites_Parse(list, many.data(), (DWORD)many.size());
    const LONG parsed = list->count;
    EXPECT_LT(parsed, 100) << "a value is read up to 2048 bytes";
    BYTE out[YQFAVORITES_MAXBYTES];
    const DWORD n = Favorites_Serialize(list, out, sizeof(out));
    EXPECT_LE(n, (DWORD)YQFAVORITES_MAXBYTES);
    // The saved value ends on a zero even though the list was cut short.
    EXPECT_EQ(out[n - 1], 0);
    YqList_Destroy(list);
}

namespace {

// The texts live here and not in an object, because the hook's user value is already taken by the
// answer. They are cleared before each part that counts them.
std::vector<std::string>& registrationBoxes()
{
    static std::vector<std::string> texts;
    return texts;
}

// The user value is the button to answer with, so one function serves for both cancelling and
// agreeing.
int CALLBACK answerRegistration(LPARAM answer, HWND, LPCSTR text, LPCSTR, UINT)
{
    registrationBoxes().push_back(text ? text : "");
    return (int)answer;
}

}  // namespace

TEST_F(FileOpen, PlugInLibraryRunsOnlyAfterTheUserConfirms)
{
    const std::string library = besideTests("openplugin.dll");
    const std::string marker = library + ".ran";
    DeleteFileA(marker.c_str());
    YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
    registrationBoxes().clear();
    YqMsgBoxSetHook(answerRegistration, IDCANCEL);
    // Gives 0 here and also after the user agrees below, so the return value does not tell whether
    // the library ran; only the marker file does.
    EXPECT_EQ(FileOpen_RegisterPlugIn(nullptr, library.c_str()), 0);
    ASSERT_EQ(registrationBoxes().size(), 1u);
    EXPECT_NE(registrationBoxes()[0].find("supports self registration"), std::string::npos) << registrationBoxes()[0];
    // The question has to name the library, so that the user sees what would be run.
    EXPECT_NE(registrationBoxes()[0].find(library), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "cancelled: nothing of it ran";

    YqMsgBoxSetHook(answerRegistration, IDYES);
    EXPECT_EQ(FileOpen_RegisterPlugIn(nullptr, library.c_str()), 0);
    EXPECT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "confirmed: it registered itself";
    YqMsgBoxSetHook(nullptr, 0);
    DeleteFileA(marker.c_str());

    // A program file that says nothing about registering is left alone.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    registrationBoxes().clear();
    // Set although no question is expected: one asked by mistake would be recorded and answered,
    // and would not leave the test waiting at a box.
    YqMsgBoxSetHook(answerRegistration, IDYES);
    // 1 means the file was not taken as a plug-in, against 0 for one that was asked about,
    // whatever the answer.
    EXPECT_EQ(FileOpen_RegisterPlugIn(nullptr, self), 1);
    EXPECT_TRUE(registrationBoxes().empty());
    YqMsgBoxSetHook(nullptr, 0);
}
