// The summary side text file: the sections YqSaveSummaryToFile writes, and
// the side file a save of a file created with the side-text flag leaves.
#include <gtest/gtest.h>
#include "test_paths.h"
#include "summarylist.h"
#include "wavfixture.h"

namespace {

// Two markers and a region whose name holds quotes and a comma, in one list.
void fillMarkers(SummaryList& l)
{
    l.marker(0, 0, 0, "Intro");
    l.marker(15000000, 0, 0x20004, "Drop");  // only the low 16 bits of the flags are written
    // The second number is a length, not an end. In units of 100 ns, 20000000 + 32500000 =
    // 52500000, which the region line shows as the end 00:00:05.250.
    l.marker(20000000, 32500000, YQMARKER_REGION, "Verse \"A\", take 2");
}

void fillCommands(SummaryList& l)
{
    // 610010000 units of 100 ns are 61.001 seconds, written as 00:01:01.001.
    l.command(610010000, "Title", "Hello", "c1");
    // 3723.004 seconds are 1 h, 2 min and 3.004 s. The null parameter comes out as an empty pair
    // of quotes, so the columns keep their places.
    l.command(37230040000LL, "URL", nullptr, "");
}

// Fields are parted by a comma and a tab, and lines end in a bare line feed. The marker section
// closes with an empty line, which the region and command sections do not have.
const char kMarkerSection[] =
    "begin_marker_table\n"
    "00:00:00.000,\t0,\t\"Intro\"\n"
    "00:00:01.500,\t4,\t\"Drop\"\n"
    "end_marker_table\n"
    "\n";
// A quote inside a name is doubled, and the comma in it needs no mark because the whole name is
// quoted.
const char kRegionSection[] =
    "begin_region_table\n"
    "00:00:02.000,\t00:00:05.250,\t1,\t\"Verse \"\"A\"\", take 2\"\n"
    "end_region_table\n";
// Each command line ends with a comma and a tab after its last field, unlike the lines of the
// other sections.
const char kCommandSection[] =
    "begin_command_table\n"
    "00:01:01.001,\t\"Title\",\t\"Hello\",\t\"c1\",\t\n"
    "01:02:03.004,\t\"URL\",\t\"\",\t\"\",\t\n"
    "end_command_table\n";

// Built from the byte range and not from a C string, so the zero bytes of a wide file are kept.
std::string text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The UTF-16LE bytes of ASCII text.
std::string wideBytes(const std::string& ascii)
{
    std::string out;
    // A zero high byte is right for U+0000 to U+00FF only. No byte order mark is put in front, so
    // the compares also require that the writer adds none.
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A scratch file for one test, open for writing.
struct ScratchFile {
    TempPath path{".txt"};
    HANDLE h;
    // The file is created empty and opened for writing. With GENERIC_READ alone it is then closed
    // and opened again for reading, which gives a valid handle that refuses writes.
    ScratchFile(DWORD access = GENERIC_READ | GENERIC_WRITE)
    {
        h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (access != GENERIC_WRITE && access != (GENERIC_READ | GENERIC_WRITE)) {
            CloseHandle(h);
            h = CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        }
    }
    // The body runs before the members are destroyed, so the handle is closed by the time path
    // goes.
    ~ScratchFile() { Close(); }
    void Close()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        // Marking the handle as closed lets the destructor run after contents() without closing it
        // twice.
        h = INVALID_HANDLE_VALUE;
    }
    std::string contents()
    {
        // The writing handle shares nothing, so the file cannot be opened for reading until it is
        // closed. After this call h can no longer be written to.
        Close();
        return text(readAll(path.str()));
    }
};

}  // namespace

TEST(SideTextWriter, SectionLinesNarrowAndWide)
{
    SummaryList markers, commands;
    fillMarkers(markers);
    fillCommands(commands);
    struct Case { HYQLIST list; DWORD kinds; const char* want; };
    // When a mask names several kinds, one section is written: markers come before regions, and
    // regions before commands.
    const Case cases[] = {
        {markers.list, YQSUMMARY_MARKERS, kMarkerSection},
        {markers.list, YQSUMMARY_MARKERS | YQSUMMARY_REGIONS, kMarkerSection},  // the first kind only
        {markers.list, YQSUMMARY_REGIONS, kRegionSection},
        {markers.list, YQSUMMARY_REGIONS | YQSUMMARY_COMMANDS, kRegionSection},
        {commands.list, YQSUMMARY_COMMANDS, kCommandSection},
    };
    for (const Case& c : cases) {
        for (BOOL wide : {FALSE, TRUE}) {
            // Each case and width gets a new file, because the writer appends and a reused one
            // would hold the earlier sections as well.
            ScratchFile f;
            ASSERT_NE(f.h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(YqSaveSummaryToFile(f.h, c.list, c.kinds, wide), S_OK);
            EXPECT_EQ(f.contents(), wide ? wideBytes(c.want) : std::string(c.want))
                << "kinds " << c.kinds << (wide ? " wide" : " narrow");
        }
    }
}

TEST(SideTextWriter, SectionsAreAppended)
{
    SummaryList markers;
    fillMarkers(markers);
    ScratchFile f;
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(f.h, "head\n", 5, &put, nullptr));
    SetFilePointer(f.h, 0, nullptr, FILE_BEGIN);  // the writer moves to the end itself
    EXPECT_EQ(YqSaveSummaryToFile(f.h, markers.list, YQSUMMARY_MARKERS, FALSE), S_OK);
    EXPECT_EQ(YqSaveSummaryToFile(f.h, markers.list, YQSUMMARY_REGIONS, FALSE), S_OK);
    // Had the writer started at the file pointer, which was set back to 0, the first section would
    // have overwritten "head".
    EXPECT_EQ(f.contents(), std::string("head\n") + kMarkerSection + kRegionSection);
}

TEST(SideTextWriter, KindsAndArguments)
{
    SummaryList markers, empty;
    fillMarkers(markers);
    ScratchFile f;
    // A missing list counts as nothing to write and succeeds, while a missing file is an argument
    // error.
    EXPECT_EQ(YqSaveSummaryToFile(f.h, nullptr, YQSUMMARY_MARKERS, FALSE), S_OK);
    EXPECT_EQ(YqSaveSummaryToFile(nullptr, markers.list, YQSUMMARY_MARKERS, FALSE), E_INVALIDARG);
    EXPECT_EQ(YqSaveSummaryToFile(f.h, markers.list, YQSUMMARY_KIND4, FALSE), E_NOTIMPL);
    // The commands bit does not rescue the call: the kind without a section is met first and no
    // command section is written.
    EXPECT_EQ(YqSaveSummaryToFile(f.h, markers.list, YQSUMMARY_TEXTS | YQSUMMARY_COMMANDS, FALSE), E_NOTIMPL);
    EXPECT_EQ(YqSaveSummaryToFile(f.h, markers.list, YQSUMMARY_CART, FALSE), S_OK);
    // A list with no records at all gives no frame, unlike the list further down that merely lacks
    // records of the kind asked for.
    EXPECT_EQ(YqSaveSummaryToFile(f.h, empty.list, YQSUMMARY_MARKERS, FALSE), S_OK);
    EXPECT_EQ(f.contents(), "") << "none of these writes anything";

    // A list with no records of the kind still writes the section's frame.
    SummaryList regionsOnly;
    regionsOnly.marker(10000000, 10000000, YQMARKER_REGION, "R");
    ScratchFile g;
    EXPECT_EQ(YqSaveSummaryToFile(g.h, regionsOnly.list, YQSUMMARY_MARKERS, FALSE), S_OK);
    EXPECT_EQ(g.contents(), "begin_marker_table\nend_marker_table\n\n");

    // A file that cannot be written gives the write failure.
    ScratchFile ro(GENERIC_READ);
    ASSERT_NE(ro.h, INVALID_HANDLE_VALUE);
    // The handle itself is valid, so this failure comes from the write and not from the argument
    // check.
    EXPECT_EQ(YqSaveSummaryToFile(ro.h, markers.list, YQSUMMARY_MARKERS, FALSE), YQ_E_WRITE);
}

TEST(SideTextWriter, TextInTheSystemCodePage)
{
    // Byte E9 stands for U+00E9 in code page 1252. Under another code page it may become a
    // different character, and the wide bytes expected below would not match.
    if (GetACP() != 1252)
        GTEST_SKIP() << "needs the Western code page";
    SummaryList markers;
    markers.marker(0, 0, 0, "Caf\xE9");
    ScratchFile n, w;
    EXPECT_EQ(YqSaveSummaryToFile(n.h, markers.list, YQSUMMARY_MARKERS, FALSE), S_OK);
    EXPECT_EQ(YqSaveSummaryToFile(w.h, markers.list, YQSUMMARY_MARKERS, TRUE), S_OK);
    const std::string line = "00:00:00.000,\t0,\t\"Caf\xE9\"\n";
    EXPECT_EQ(n.contents(), "begin_marker_table\n" + line + "end_marker_table\n\n");
    // U+00E9 in UTF-16LE is E9 00: the same bytes as the ASCII widening.
    EXPECT_EQ(w.contents(), wideBytes("begin_marker_table\n" + line + "end_marker_table\n\n"));
}

namespace {

// Creates a WAV file with the side-text flag and the summary lists, saves
// it, closes it; the save's result.
HRESULT saveWithSideText(const std::string& path, BOOL wide, HYQLIST markers, HYQLIST commands, HYQLIST texts,
                         IStream* source, HRESULT* setSummary = nullptr)
{
    // One format serves as both source format and template. It and the other locals are only
    // pointed to by the create record, so they have to live until the file is closed.
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    YQCREATEINFO ci = {};
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_AUDIO;
    YQSTREAMINFO* streams[1] = {&si};
    void* formats[1] = {&f};
    IStream* sources[1] = {source};
    ci.streamCount = 1;
    ci.sources = sources;
    ci.sourceFormats = formats;
    ci.streams = streams;
    ci.templateData = &f;
    ci.sideText = 1;
    ci.sideTextWide = wide;
    HYQFILE h = nullptr;
    HRESULT hr = YqCreateFile(&h, path.c_str(), &ci);
    if (FAILED(hr))
        return hr;
    // The lists remain the caller's after the close: one test passes the same ones to two saves in
    // a row.
    h->markers = markers;
    // One list serves both sections, since each takes only its own records from it: those with the
    // region flag or those without.
    h->regions = markers;
    h->commands = commands;
    h->infoTexts = texts;
    if (setSummary)
        *setSummary = YqSetSummaryInfo(h, markers, YQSUMMARY_MARKERS);
    // The result is kept while the file is closed, so a failed save closes its file too and its
    // error still reaches the caller.
    hr = YqSaveData(h, nullptr, nullptr);
    YqCloseFile(h);
    return hr;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST(SideTextSave, SaveWritesTheListsBesideTheFile)
{
    FileTypes types;
    SummaryList markers, commands, texts;
    fillMarkers(markers);
    fillCommands(commands);
    texts.marker(0, 0, 0, "INAM");  // kind 8 has no section
    const std::string all = std::string(kMarkerSection) + kRegionSection + kCommandSection;
    for (BOOL wide : {FALSE, TRUE}) {
        TempPath path;
        // The extension is added to the whole name and does not replace ".wav" or whatever the
        // path ends in.
        const std::string side = path.str() + ".txt";
        IStream* s = memorySource(rampBytes(2000));
        HRESULT set = S_OK;
        EXPECT_EQ(saveWithSideText(path.str(), wide, markers.list, commands.list, texts.list, s, &set), S_OK);
        s->Release();
        EXPECT_EQ(set, E_INVALIDARG) << "the summary of a side-text file goes to the side file";
        EXPECT_EQ(text(readAll(side)), wide ? wideBytes(all) : all);
        // A 44-byte header and 2000 bytes of samples: none of the summary lists went into the
        // audio file itself.
        EXPECT_EQ(readAll(path.str()).size(), 44u + 2000u);
        EXPECT_EQ(tempFilesBeside(path.str()), 0);
        DeleteFileA(side.c_str());
    }
    // Lists left empty: an empty side file.
    TempPath path;
    IStream* s = memorySource(rampBytes(100));
    EXPECT_EQ(saveWithSideText(path.str(), FALSE, nullptr, nullptr, nullptr, s), S_OK);
    s->Release();
    const std::string side = path.str() + ".txt";
    EXPECT_TRUE(exists(side));
    // Without lists not even the section frames are written, yet the file is still created.
    EXPECT_EQ(readAll(side).size(), 0u);
    DeleteFileA(side.c_str());
}

TEST(SideTextSave, AFailedSaveKeepsTheOldSideFile)
{
    FileTypes types;
    SummaryList markers;
    fillMarkers(markers);
    TempPath path;
    const std::string side = path.str() + ".txt";
    // A side file from before gives the failing save something to lose.
    ASSERT_TRUE(writeWholeFile(side, "old", 3));
    TestSource* bad = new TestSource(rampBytes(40000), 0x7FFFFFFF, 100);
    EXPECT_EQ(saveWithSideText(path.str(), FALSE, markers.list, nullptr, nullptr, bad), E_FAIL);
    bad->Release();
    EXPECT_EQ(text(readAll(side)), "old");
    // The next good save replaces it.
    IStream* s = memorySource(rampBytes(100));
    EXPECT_EQ(saveWithSideText(path.str(), FALSE, markers.list, nullptr, nullptr, s), S_OK);
    s->Release();
    // The old text is replaced and not added to, although YqSaveSummaryToFile by itself appends.
    // The null command list leaves out its whole section, frame included.
    EXPECT_EQ(text(readAll(side)), std::string(kMarkerSection) + kRegionSection);
    EXPECT_EQ(tempFilesBeside(path.str()), 0);
    DeleteFileA(side.c_str());
}

TEST(SideTextSave, LongPathsAreCutBeforeTheExtension)
{
    FileTypes types;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The length is split between folder and file, because a single name may not exceed 255
    // characters.
    std::string folder = std::string(temp) + "yqside_" + std::string(150, 'd');
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\";
    // The name fills what the folder and ".wav" leave of 257. If the folder with its backslash
    // takes 163 characters, that is 257 - 163 - 4 = 90.
    path += std::string(257 - path.size() - 4, 'n') + ".wav";
    ASSERT_EQ(path.size(), 257u);
    SummaryList markers;
    markers.marker(0, 0, 0, "Intro");
    IStream* s = memorySource(rampBytes(100));
    EXPECT_EQ(saveWithSideText(path, FALSE, markers.list, nullptr, nullptr, s), S_OK);
    s->Release();
    // Keeping 255 characters drops the final "av", so the side file ends in ".w.txt". Its 259
    // characters and the terminator exactly fill MAX_PATH, 260.
    const std::string side = path.substr(0, 255) + ".txt";
    // The one list serves as markers and regions: the region frame follows.
    EXPECT_EQ(text(readAll(side)), "begin_marker_table\n00:00:00.000,\t0,\t\"Intro\"\nend_marker_table\n\n"
                                   "begin_region_table\nend_region_table\n");
    EXPECT_FALSE(exists(path + ".txt"));
    // Both files have to go first, as RemoveDirectoryA only removes an empty folder.
    DeleteFileA(side.c_str());
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(SideTextSave, NoSideFileWithoutTheFlag)
{
    FileTypes types;
    TempPath path;
    IStream* s = memorySource(rampBytes(100));
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    EXPECT_EQ(writeWav(path.c_str(), f, s, f), S_OK);
    s->Release();
    EXPECT_FALSE(exists(path.str() + ".txt"));
}

// Windows half of interop/sidetext_test.py: side files in both forms for
// python to read; acp.txt names the code page of the 8-bit form.
TEST(DISABLED_SideTextInterop, WriteSideFiles)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes types;
    SummaryList markers, commands;
    fillMarkers(markers);
    // This name holds a byte above 7F, whose meaning depends on the code page, so the reader needs
    // acp.txt to decode the narrow file.
    markers.marker(30000000, 0, 0, "Caf\xE9");
    fillCommands(commands);
    for (BOOL wide : {FALSE, TRUE}) {
        IStream* s = memorySource(rampBytes(800));
        // The side files become side_wide.wav.txt and side_narrow.wav.txt. They are not deleted
        // here, since the script reads them afterwards.
        std::string path = out + (wide ? "\\side_wide.wav" : "\\side_narrow.wav");
        EXPECT_EQ(saveWithSideText(path, wide, markers.list, commands.list, nullptr, s), S_OK);
        s->Release();
    }
    std::string acp = std::to_string(GetACP());
    ASSERT_TRUE(writeWholeFile(out + "\\acp.txt", acp.data(), acp.size()));
}
