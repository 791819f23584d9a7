// prefs_test.cpp - the preferences record against a settings store of its
// own: the table, round trips, resets, the running flag, hostile stored
// values and the validation rules.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <set>
#include <string.h>
#include "shellstore.h"
#include "temp_file.h"
#include "test_paths.h"
#include "prefsprogram.h"
#include "talun/prefs.h"
#include "talun/viewservices.h"

namespace {

const YQPREFFIELD& row(LONG setting)
{
    const YQPREFFIELD* f = Prefs_FindField(setting);
    EXPECT_NE(f, nullptr) << setting;
    static const YQPREFFIELD none{};
    return f ? *f : none;
}

template <typename T> T fieldValue(const tPREFS& p, LONG setting)
{
    T v{};
    memcpy(&v, reinterpret_cast<const BYTE*>(&p) + row(setting).offset, sizeof(T));
    return v;
}

// Googletest builds a fresh fixture for each test, so the store lives for one test and prefs
// starts zeroed. The tests write through store.handle() and then call Prefs_Load or Prefs_Save,
// which take no store, so they count on the ShellStore being the current settings store for as
// long as it exists.
class Prefs : public ::testing::Test {
protected:
    ShellStore store{"TalunPrefsTest"};
    tPREFS prefs{};
};

}  // namespace

TEST_F(Prefs, TableHasEveryRowWithinTheRecord)
{
    int labelled = 0, separators = 0;
    std::set<LONG> numbers;
    for (const YQPREFFIELD& f : g_PrefFields) {
        // Separator rows share one setting number and hold no data. They must leave the loop
        // before the duplicate check below, or the second of them would be reported as a repeated
        // setting.
        if (f.setting == YQPREF_SEPARATOR) {
            ++separators;
            EXPECT_EQ(f.size, 0u);
            continue;
        }
        EXPECT_TRUE(numbers.insert(f.setting).second) << "setting " << f.setting << " twice";
        EXPECT_GE(f.setting, YQPREF_FIRST);
        EXPECT_LE(f.setting, YQPREF_LAST);
        // The sum may equal sizeof(tPREFS), as it does for a field that ends with the record's
        // last byte.
        EXPECT_LE(f.offset + f.size, sizeof(tPREFS)) << f.setting;
        if (f.label)
            ++labelled;
        // The low byte of type holds the kind of value, and the bits above it hold flags such as
        // YQPF_KEPT. Without the mask a kept double would not compare equal to YQPF_DOUBLE.
        const DWORD type = f.type & 0xFF;
        if (type == YQPF_DOUBLE || type == YQPF_INT64) {
            EXPECT_EQ(f.size, 8u) << f.setting;
        } else if (type != YQPF_TEXT && f.setting != 10234) {
            EXPECT_EQ(f.size, 4u) << f.setting;
        }
    }
    // These totals pin the table, so whoever adds or removes a row has to change them. Labels are
    // counted on real settings alone, because separators have already left the loop.
    EXPECT_EQ(labelled, 126);
    EXPECT_EQ(separators, 15);
    EXPECT_EQ(numbers.size(), 269u);
    // No two fields overlap.
    std::vector<std::pair<DWORD, DWORD>> spans;
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size)
            spans.push_back({f.offset, f.offset + f.size});
    // The spans sort by their start. If each one ends no later than the next begins, no two in the
    // whole list can overlap, so comparing neighbours is enough.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);
}

TEST_F(Prefs, DefaultsOfRowsOtherPartsRelyOn)
{
    // These defaults are asserted or assumed again further down, such as skin 2, tempo 120 and the
    // font Arial. Changing one in the table means changing those tests as well.
    const tPREFS& d = g_DefaultPrefs;
    EXPECT_EQ(d.Version, 0x64u);
    EXPECT_EQ(d.SkinID0To9, 2);
    EXPECT_EQ(d.MeterRange, 32768);
    EXPECT_EQ(d.DefaultMeterFloor, 1024);
    EXPECT_EQ(d.MaximumRecentFilesInMenu, 6);
    EXPECT_EQ(d.DefaultTempo, 120.0);
    EXPECT_EQ(d.DefaultFrameRate, 15.0);
    EXPECT_EQ(d.DefaultTimeSignature, 262148);
    EXPECT_EQ(d.NtDefVideoStillLength, 50000000LL);
    EXPECT_FLOAT_EQ(d.NormalizePeakLevel, 0.98f);
    EXPECT_STREQ(d.InsertEffect1, "{869419dd-501f-11d3-8cdc-00c04f6b8e4c}");
    EXPECT_STREQ(d.FontForTimeDisplay, "Arial");
    EXPECT_STREQ(d.Reserved10252, "wav");
    EXPECT_EQ(d.EmptyTrackColor, 0x400000F);
    EXPECT_EQ(d.EnvelopeShowBits, 0xFFFFFFFFu);
    EXPECT_EQ(d.ReaderPoolMinSizeBytes, 0x900000u);
}

TEST_F(Prefs, SavingTheDefaultsLeavesOnlyTheKeptSettings)
{
    // The load sets the running flag in the store, so the last check of this test sees the save
    // clear it again. What the load read is then replaced by the defaults, which leaves nothing
    // for the save to write except kept rows.
    Prefs_Load(&prefs);
    prefs = g_DefaultPrefs;
    Prefs_Save(&prefs);
    std::set<std::string> kept;
    // The names are built the way the store spells them: S before a text, the bare number for a
    // 4-byte value and B before the rest. Setting 10066 becomes S10066, 10134 stays 10134 and the
    // double 10014 becomes B10014.
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && (f.type & YQPF_KEPT))
            kept.insert(((f.type & 0xFF) == YQPF_TEXT ? "S" : f.size == 4 ? "" : "B") + std::to_string(f.setting));
    std::vector<std::string> names = store.valueNames();
    // Sets are compared, so the order in which the store lists its values does not matter. A value
    // too many fails the test just as a missing one does.
    std::set<std::string> stored(names.begin(), names.end());
    EXPECT_EQ(stored, kept);
    EXPECT_EQ(YqGetMetric(store.handle(), 10000), 0x64u);
    EXPECT_EQ(YqGetMetric(store.handle(), 10005), 0u);
}

TEST_F(Prefs, ChangedValuesSurviveASaveAndLoad)
{
    Prefs_Load(&prefs);
    // The new values lie within the limits the validation applies (a skin up to 9, at most 9
    // recent files), so a difference after the load means the round trip lost something. The
    // 64-bit length needs more than 32 bits and would show a truncation.
    prefs.SkinID0To9 = 7;
    prefs.DefaultTempo = 97.5;
    prefs.MinProjectDisplayLength = 1234567890123LL;
    prefs.DefaultPreviewLevel = 0.5f;
    lstrcpyA(prefs.FontForTimeDisplay, "Courier New");
    prefs.Reserved10234[3] = 0x5A;
    prefs.MaximumRecentFilesInMenu = 9;
    Prefs_Save(&prefs);
    // A second record, zeroed, takes the load, so the values checked below can come from the store
    // or the defaults but not from the record that was saved.
    tPREFS again{};
    Prefs_Load(&again);
    EXPECT_EQ(again.SkinID0To9, 7);
    EXPECT_EQ(again.DefaultTempo, 97.5);
    EXPECT_EQ(again.MinProjectDisplayLength, 1234567890123LL);
    EXPECT_EQ(again.DefaultPreviewLevel, 0.5f);
    EXPECT_STREQ(again.FontForTimeDisplay, "Courier New");
    EXPECT_EQ(again.Reserved10234[3], 0x5A);
    EXPECT_EQ(again.MaximumRecentFilesInMenu, 9);
    // Only the values that differ from the defaults were written, besides the kept ones.
    EXPECT_EQ(YqDoesMetricExist(store.handle(), 10134, YQMETRIC_DWORD), S_OK);
    EXPECT_EQ(YqDoesMetricExist(store.handle(), 10059, YQMETRIC_DWORD), S_FALSE);
    // A saved record's checksum covers the part between the reset flag and itself.
    const DWORD crc = Crc32_Update(0, reinterpret_cast<const BYTE*>(&prefs) + 8, 3772);
    // The sum runs over bytes 8 to 3779 of the record in memory, not over the values in the store.
    // A field added or resized inside that span changes the length 3772 given above.
    EXPECT_EQ(YqGetMetric(store.handle(), 10073), crc);
}

// The function starts from the given value and does not invert it before or after. What it returns
// is therefore the running state, which can be passed straight into the next call, and an empty
// input gives back the starting value, here 0.
TEST_F(Prefs, CrcIsTheReflectedPolynomialWithoutInversions)
{
    // zlib.crc32(b"123456789", 0xFFFFFFFF) ^ 0xFFFFFFFF
    EXPECT_EQ(Crc32_Update(0, "123456789", 9), 0x2DFD2D88u);
    EXPECT_EQ(Crc32_Update(0, "", 0), 0u);
    // The running form: two halves give the same as the whole.
    EXPECT_EQ(Crc32_Update(Crc32_Update(0, "1234", 4), "56789", 5), 0x2DFD2D88u);
}

TEST_F(Prefs, RunningFlagStaysSetUntilACleanSave)
{
    // This builds the store that an interrupted run leaves: a project path and the running flag
    // still at 1. The version must be 100 here, or the load would reset the settings and the
    // project would be empty for another reason.
    YqSetMetricString(store.handle(), 10006, "C:\\projects\\crashed.tal");
    YqSetMetric(store.handle(), 10000, 100);
    YqSetMetric(store.handle(), 10005, 1);
    Prefs_Load(&prefs);
    EXPECT_STREQ(prefs.LastOpenProject, "") << "the project of a run that ended abnormally is not reopened";
    EXPECT_EQ(YqGetMetric(store.handle(), 10005), 1u) << "set at once by the load";
    // The path is filled in after the load has emptied it. The save then writes it and clears the
    // flag, so the next load accepts the project again.
    lstrcpyA(prefs.LastOpenProject, "C:\\projects\\fine.tal");
    Prefs_Save(&prefs);
    EXPECT_EQ(YqGetMetric(store.handle(), 10005), 0u);
    tPREFS again{};
    Prefs_Load(&again);
    EXPECT_STREQ(again.LastOpenProject, "C:\\projects\\fine.tal");
}

TEST_F(Prefs, ResetRequestsRestoreDefaultsAndDeleteTheResetRanges)
{
    struct Case {
        const char* name;
        bool resetFlag;
        DWORD version;
    };
    // Each case has a single cause. The last two leave the reset flag at 0, which shows that a
    // version other than 100, or none, is enough to bring the reset about.
    const Case cases[] = {{"reset asked", true, 100}, {"wrong version", false, 99}, {"no version", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 0 in the table means that the value is absent. It is deleted because the case
        // before has left one in the same store.
        if (c.version)
            YqSetMetric(store.handle(), 10000, c.version);
        else
            YqDeleteMetric(store.handle(), 10000, YQMETRIC_DWORD);
        YqSetMetric(store.handle(), 10067, c.resetFlag);
        YqSetMetric(store.handle(), 10134, 5);                     // not kept
        YqSetMetric(store.handle(), 10057, 77);                    // kept
        const BYTE placement[44] = {44};
        // All values are written again for every case, since the load of the previous case has
        // deleted those in the reset ranges. They cover binary and text values at 100, 200, 1000,
        // 1001 and 20150.
        YqSetMetricBinary(store.handle(), 100, placement, sizeof(placement));
        YqSetMetricString(store.handle(), 1000, "C:\\a.tal");
        YqSetMetricBinary(store.handle(), 1001, placement, 4);
        YqSetMetricBinary(store.handle(), 20150, placement, 8);
        YqSetMetricString(store.handle(), 200, "folder");
        Prefs_Load(&prefs);
        EXPECT_EQ(prefs.SkinID0To9, 2);
        EXPECT_EQ(prefs.Reserved10057, 77);
        // The request must not outlive the load that carried it out, or a later save would store
        // it and the next start would reset again.
        EXPECT_EQ(prefs.ResetAllSettingsOnStartup, 0);
        EXPECT_EQ(prefs.Version, 100u);
        // Existence is asked by type, because a binary value and a text with the same number have
        // different names. The binary numbers are checked here and the text numbers in the loop
        // below.
        for (LONG n : {100L, 1001L, 20150L})
            EXPECT_EQ(YqDoesMetricExist(store.handle(), n, YQMETRIC_BINARY), S_FALSE) << n;
        for (LONG n : {1000L, 200L})
            EXPECT_EQ(YqDoesMetricExist(store.handle(), n, YQMETRIC_STRING), S_FALSE) << n;
    }
}

TEST_F(Prefs, HostileStoredValuesGiveDefaultsOrRangedValues)
{
    // The right version keeps the load from resetting everything, which would give the defaults
    // without looking at the values stored below.
    YqSetMetric(store.handle(), 10000, 100);
    // Values of the wrong length or type, texts without terminators.
    const BYTE three[3] = {1, 2, 3};
    // putRaw takes the value's full name and registry type, so it can store lengths and types that
    // do not fit the setting. Three bytes and nine bytes are both refused for an 8-byte field: the
    // length has to match exactly.
    store.putRaw("B10075", REG_BINARY, three, sizeof(three));        // an 8-byte time, 3 bytes stored
    std::vector<BYTE> big(9, 0x41);
    store.putRaw("B10014", REG_BINARY, big.data(), (DWORD)big.size()); // a double, 9 bytes stored
    store.putRaw("B10234", REG_BINARY, three, sizeof(three));        // 80 bytes expected
    store.putRaw("10059", REG_BINARY, three, sizeof(three));         // a DWORD stored as binary
    std::vector<char> longText(5000, 'x');
    // The 5000 characters come without a terminating zero, so a reader that trusted the stored
    // text to end by itself would run past the data.
    store.putRaw("S10066", REG_SZ, longText.data(), (DWORD)longText.size()); // no terminator, too long
    store.putRaw("S10252", REG_BINARY, "waveform", 8);                // text of the wrong type
    YqSetMetric(store.handle(), 10134, 123);
    YqSetMetric(store.handle(), 10072, 0x10000);
    YqSetMetric(store.handle(), 10071, 1000);
    YqSetMetric(store.handle(), 10070, 0);
    YqSetMetric(store.handle(), 10068, (DWORD)-4);
    YqSetMetric(store.handle(), 10069, 9);
    YqSetMetric(store.handle(), 10278, 1000);
    YqSetMetric(store.handle(), 10151, 0);
    YqSetMetric(store.handle(), 10150, 50);
    YqSetMetric(store.handle(), 10062, (DWORD)-1);
    // These three have the right length, so the range check has to catch them. 0 is raised to 1,
    // the largest 64-bit number is cut to 20000000 and 5 is raised to 100000.
    const LONGLONG zero = 0, tiny = 5, huge = 0x7FFFFFFFFFFFFFFFLL;
    YqSetMetricBinary(store.handle(), 10250, &zero, 8);
    YqSetMetricBinary(store.handle(), 10268, &huge, 8);
    YqSetMetricBinary(store.handle(), 10081, &tiny, 8);
    // A NaN compares false with any bound, so a plain test for too small or too large would let it
    // through. The expected result is the default 0.98, not one of the limits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DWORD nanBits;  // a 4-byte real is a DWORD in the store
    memcpy(&nanBits, &nan, 4);
    YqSetMetric(store.handle(), 10140, nanBits);

    Prefs_Load(&prefs);
    EXPECT_EQ(prefs.MinProjectDisplayLength, g_DefaultPrefs.MinProjectDisplayLength);
    EXPECT_EQ(prefs.DefaultTempo, 120.0);
    EXPECT_EQ(memcmp(prefs.Reserved10234, g_DefaultPrefs.Reserved10234, 80), 0);
    EXPECT_EQ(prefs.MinSplashTimeMs, 3000);
    EXPECT_STREQ(prefs.FontForTimeDisplay, "Arial") << "a text too long for its field is refused";
    EXPECT_STREQ(prefs.Reserved10252, "wav");
    EXPECT_EQ(prefs.SkinID0To9, 2) << "123 becomes its tens digit";
    EXPECT_EQ(prefs.MeterRange, 0x8000);
    EXPECT_EQ(prefs.DefaultMeterFloor, 1024);
    EXPECT_EQ(prefs.MaximumRecentFilesInMenu, 1);
    EXPECT_EQ(prefs.EnableRecentFilesMenu, 0);
    EXPECT_EQ(prefs.ShowFullPathsForRecentFiles, 1);
    EXPECT_EQ(prefs.MaxNumberOfFXPerGraph, 199);
    EXPECT_EQ(prefs.MaxBusCount, 1);
    EXPECT_EQ(prefs.NewProjectBusCount, 1);
    EXPECT_EQ(prefs.SnapToGrid, 0);
    EXPECT_EQ(prefs.QuickFadeLength, 1);
    EXPECT_EQ(prefs.PlaybackBufferingCopy, 20000000);
    EXPECT_EQ(prefs.PlaybackBuffering, 100000);
    EXPECT_FLOAT_EQ(prefs.NormalizePeakLevel, 0.98f);
}

TEST_F(Prefs, ValidationRanges)
{
    struct Case {
        const char* name;
        void (*set)(tPREFS&);
        bool (*holds)(const tPREFS&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers of Case. Most
    // rows test one bound, but skin 12 is cut to 9 while 123 gives its tens digit 2, and the
    // monitor time is limited by another field: 900000 drops to the record time of 200000.
    const Case cases[] = {
        {"skin 12 is at most 9", [](tPREFS& p) { p.SkinID0To9 = 12; }, [](const tPREFS& p) { return p.SkinID0To9 == 9; }},
        {"skin 123 gives 2", [](tPREFS& p) { p.SkinID0To9 = 123; }, [](const tPREFS& p) { return p.SkinID0To9 == 2; }},
        {"meter range 0x800000 stays", [](tPREFS& p) { p.MeterRange = 0x800000; },
         [](const tPREFS& p) { return p.MeterRange == 0x800000; }},
        {"meter floor 2048 stays", [](tPREFS& p) { p.DefaultMeterFloor = 2048; },
         [](const tPREFS& p) { return p.DefaultMeterFloor == 2048; }},
        {"fade length above the maximum", [](tPREFS& p) { p.QuickFadeLength = 30000000; },
         [](const tPREFS& p) { return p.QuickFadeLength == 20000000; }},
        {"10001 at most 0xFFFF", [](tPREFS& p) { p.Reserved10001 = 0x12345; }, [](const tPREFS& p) { return p.Reserved10001 == 0xFFFF; }},
        {"10063 at least -65", [](tPREFS& p) { p.GridSpacing = -100; }, [](const tPREFS& p) { return p.GridSpacing == -65; }},
        {"10079 between 2 and 0x4000", [](tPREFS& p) { p.Reserved10079 = 0x5000; }, [](const tPREFS& p) { return p.Reserved10079 == 0x4000; }},
        {"peak level at least 0.25", [](tPREFS& p) { p.NormalizePeakLevel = 0.1f; },
         [](const tPREFS& p) { return p.NormalizePeakLevel == 0.25f; }},
        {"10187 at most 10186", [](tPREFS& p) { p.RecordBufferTime = 200000; p.MonitorBufferTime = 900000; },
         [](const tPREFS& p) { return p.MonitorBufferTime == 200000; }},
        {"a small pool minimum becomes 8 MB", [](tPREFS& p) { p.ReaderPoolMinSizeBytes = 0x1000; },
         [](const tPREFS& p) { return p.ReaderPoolMinSizeBytes == 0x800000u; }},
        {"row heights at least the UI font", [](tPREFS& p) { p.VideoRowHeight = 0; },
         [](const tPREFS& p) { return p.VideoRowHeight >= 3; }},
        {"text fields end in their buffers", [](tPREFS& p) { memset(p.DefaultRecordPortLabel, 'x', 64); },
         [](const tPREFS& p) { return strnlen(p.DefaultRecordPortLabel, 64) == 63; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new copy of the defaults, so an earlier change cannot influence
        // a later one. The version is checked each time because validation has to leave it at 100.
        tPREFS p = g_DefaultPrefs;
        c.set(p);
        Prefs_ValidateRanges(&p);
        EXPECT_TRUE(c.holds(p));
        EXPECT_EQ(p.Version, 100u);
    }
}

TEST_F(Prefs, ReadFieldCopiesOneSetting)
{
    tPREFS p = g_DefaultPrefs;
    LONG skin = -1;
    // The result is the number of bytes copied, and 0 means that nothing was. A number needs room
    // for its full size, while a text is cut to fit: with 4 bytes, Arial gives the three letters
    // Ari and a terminator, and the count is 4.
    EXPECT_EQ(Prefs_ReadField(&p, 10134, &skin, sizeof(skin)), 4u);
    EXPECT_EQ(skin, 2);
    double tempo = 0;
    EXPECT_EQ(Prefs_ReadField(&p, 10014, &tempo, sizeof(tempo)), 8u);
    EXPECT_EQ(tempo, 120.0);
    EXPECT_EQ(Prefs_ReadField(&p, 10014, &skin, sizeof(skin)), 0u) << "no room for a double";
    char text[4];
    EXPECT_EQ(Prefs_ReadField(&p, 10066, text, sizeof(text)), 4u);
    EXPECT_STREQ(text, "Ari");
    EXPECT_EQ(Prefs_ReadField(&p, 12345, &skin, sizeof(skin)), 0u);
    EXPECT_EQ(Prefs_ReadField(&p, YQPREF_SEPARATOR, &skin, sizeof(skin)), 0u);
}

TEST_F(Prefs, UnusableFoldersAreReplaced)
{
    char program[MAX_PATH];
    YqGetModulePath(GetModuleHandleA(nullptr), program, sizeof(program));
    // The replacement folder ends in a backslash, so the expected text needs one too. A missing
    // folder and an empty path are both replaced by the program's folder.
    YqAddSlashToPathName(program, sizeof(program));
    tPREFS p = g_DefaultPrefs;
    lstrcpyA(p.TemporaryFolder, "C:\\no such folder\\really not\\");
    lstrcpyA(p.RecordPath, "");
    Prefs_ValidatePaths(&p);
    EXPECT_STREQ(p.TemporaryFolder, program);
    EXPECT_STREQ(p.RecordPath, program);
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    lstrcpyA(p.RecordPath, temp);
    Prefs_ValidatePaths(&p);
    EXPECT_STREQ(p.RecordPath, temp) << "a usable folder stays";
}

TEST_F(Prefs, SoundEditorKindFromItsFileName)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    struct Case {
        const char* file;
        int kind;
    };
    const Case cases[] = {{"WAVREL32.EXE", 1}, {"wavrel.exe", 1}, {"WavLum32.exe", 2}, {"editor.exe", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // GetTempPathA returns a path that ends in a backslash, so the file name can follow
        // directly. The files are created empty, so the kind can come from the name alone, and
        // wavrel.exe shows that case does not count.
        std::string path = std::string(folder) + c.file;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        tPREFS p = g_DefaultPrefs;
        lstrcpyA(p.SoundEditor, path.c_str());
        EXPECT_EQ(SoundEditor_Find(&p), c.kind);
        DeleteFileA(path.c_str());
    }
    tPREFS p = g_DefaultPrefs;
    EXPECT_EQ(SoundEditor_Find(&p), 0) << "no editor installed";
}

// The Windows half of interop/prefs_crc_test.py: saves a changed record into
// a store the script reads with the system's registry tool, and dumps the
// record's bytes beside it.
TEST(DISABLED_PrefsCrc, SaveAndDump)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    HYQMETRIC store = nullptr;
    // The store is emptied first, so the script finds values from this run alone. Name and version
    // must be the same in both calls for them to mean the same store.
    YqMetric_DeleteAll("TalunPrefsCrcTest", 0x010000D0);
    ASSERT_EQ(YqMetric_Open(&store, "TalunPrefsCrcTest", 0x010000D0, nullptr), S_OK);
    Settings_SetStore(store);
    tPREFS p{};
    Prefs_Load(&p);
    p.SkinID0To9 = 4;
    p.DefaultTempo = 133.25;
    lstrcpyA(p.RecordPath, "C:\\");
    lstrcpyA(p.FontForTimeDisplay, "Tahoma");
    Prefs_Save(&p);
    // The store is taken out of use before its handle is closed, so the settings code is not left
    // holding a closed handle.
    Settings_SetStore(nullptr);
    YqMetric_Close(store);
    FILE* f = fopen((out + "\\prefs.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The record is dumped after the save, so the bytes in the file are those the stored checksum
    // was made for.
    fwrite(&p, sizeof(p), 1, f);
    fclose(f);
}
