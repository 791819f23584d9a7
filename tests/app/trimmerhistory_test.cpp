// trimmerhistory_test.cpp - the Trimmer's history of shown files: new
// paths first, a case variant finding its entry, the limit dropping the
// oldest, the job thread only finding entries, which media may enter, the
// order and limit kept in the settings across a restart (a new store and a
// new project), stored values that are not whole paths skipped, and the
// combo's rows with a removed file marked.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "mediafixture.h"
#include "talun/trimmer.h"
#include "talunk/metrics.h"

#include "trimmerreach.h"
namespace {

// Every store the tests open, and every wipe of it, uses this version with kApp, so the deletes in
// SetUp and TearDown reach the same settings the tests wrote.
const DWORD kVersion = 0x010000D0;
const char* kApp = "TalunTrimmerHistoryTest";

// One frame is 4 bytes: a 16-bit sample written twice, once for each channel. The value climbs by
// 37 a frame from -10000 and wraps within 20000, so frame 1 is -9963 and frame 541 (20017 % 20000
// - 10000) is -9983.
std::vector<unsigned char> tone(int frames)
{
    std::vector<unsigned char> d((size_t)frames * 4);
    for (int i = 0; i < frames; ++i) {
        const short v = (short)((i * 37) % 20000 - 10000);
        memcpy(&d[(size_t)i * 4], &v, 2);
        memcpy(&d[(size_t)i * 4 + 2], &v, 2);
    }
    return d;
}

// A 2 by 2 24-bit bitmap: a still image, which is a video stream only.
void writeBitmap(const std::string& path)
{
    // Bitmap rows are padded to a multiple of 4 bytes: 2 pixels of 3 bytes make 6, rounded up to
    // 8, and two rows make 16.
    const DWORD rowBytes = 8, pixels = rowBytes * 2;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + pixels;
    ih.biSize = sizeof(ih);
    ih.biWidth = 2;
    ih.biHeight = 2;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = pixels;
    std::vector<unsigned char> bytes((const unsigned char*)&fh, (const unsigned char*)&fh + sizeof(fh));
    bytes.insert(bytes.end(), (const unsigned char*)&ih, (const unsigned char*)&ih + sizeof(ih));
    bytes.resize(bytes.size() + pixels, 0x80);
    // A fatal assertion leaves only this helper, so the caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(writeWholeFile(path, bytes.data(), bytes.size()));
}

// Gives each test an empty settings store, a project with a rebuilt history, and the wave files it
// asks for. The store belongs to the process and not to the project, which is why it is set and
// unset around each test.
class TrimmerHistory : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        // Values left by a run that ended early would otherwise come back through
        // TrimmerHistory_Rebuild, which also lists stored paths. The store therefore has to be
        // emptied, opened and set before the rebuild.
        YqMetric_DeleteAll(kApp, kVersion);
        ASSERT_EQ(S_OK, YqMetric_Open(&store, kApp, kVersion, nullptr));
        Trimmer_SetSettingsStore(store);
        ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
    }
    void TearDown() override
    {
        TrimmerHistory_Clear(doc);
        // The Trimmer lets go of the store before the handle is closed, so it is never left with a
        // closed one. The values are deleted last, once nothing has them open.
        Trimmer_SetSettingsStore(nullptr);
        YqMetric_Close(store);
        YqMetric_DeleteAll(kApp, kVersion);
        files.clear();
        MediaDocument::TearDown();
    }
    // Makes a tenth of a second of 16-bit stereo (4410 frames at 44100) and returns its path. The
    // object stays in files, so it lives until TearDown unless a test removes the file itself.
    std::string wav(const std::string& name)
    {
        files.emplace_back(new WavFile(scratchPath(name), waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), tone(4410)));
        return files.back()->path();
    }
    std::vector<std::string> entries(YQPROJECT* d)
    {
        std::vector<std::string> out;
        for (LONG i = 0; i < TrimmerHistory_Count(d); ++i) {
            char path[MAX_PATH] = "";
            EXPECT_EQ(S_OK, TrimmerHistory_GetPath(d, i, path, sizeof(path)));
            out.push_back(path);
        }
        return out;
    }
    // Reads the list back from the settings and not from a project, so a test can compare it with
    // entries(). The count returned bounds the range, and each fixed-size row becomes a string up
    // to its terminator.
    std::vector<std::string> stored()
    {
        char paths[TRIMMER_HISTORY_MAX][MAX_PATH];
        const LONG n = TrimmerHistory_LoadStored(paths, TRIMMER_HISTORY_MAX);
        return std::vector<std::string>(paths, paths + n);
    }
    // The settings' key of the history's values, for writing raw values.
    HKEY settingsKey()
    {
        char key[256];
        _snprintf(key, sizeof(key), "Software\\Halvorn Ostrel\\%s\\1.0\\Metrics", kApp);
        HKEY k = nullptr;
        // Opens the key if it exists and creates it otherwise. The caller closes the handle; on
        // failure it stays null, which the caller checks.
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                                 nullptr));
        return k;
    }
    HYQMETRIC store = nullptr;
    std::vector<std::unique_ptr<WavFile>> files;
};

std::string upper(std::string s)
{
    for (char& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

}  // namespace

TEST_F(TrimmerHistory, NewPathsGoFirstAndACaseVariantFindsItsEntry)
{
    const std::string a = wav("h_a.wav"), b = wav("h_b.wav"), c = wav("h_c.wav");
    // No call answers -2, so a 0 afterwards proves that the index was written.
    LONG index = -2;
    EXPECT_EQ(S_OK, TrimmerHistory_AddPath(doc, a.c_str(), &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(S_OK, TrimmerHistory_AddPath(doc, b.c_str(), &index));
    EXPECT_EQ(S_OK, TrimmerHistory_AddPath(doc, c.c_str(), &index));
    EXPECT_EQ((std::vector<std::string>{c, b, a}), entries(doc));
    // The 1 is S_FALSE, a success code, so a caller that only tests for failure takes a known path
    // as accepted. The entry also keeps its place: a stays last, at index 2, and is not moved to
    // the front.
    EXPECT_EQ(1, TrimmerHistory_AddPath(doc, upper(a).c_str(), &index)) << "a known path is not added again";
    EXPECT_EQ(2, index) << "and answers its entry's place";
    EXPECT_EQ(3, TrimmerHistory_Count(doc));
    EXPECT_EQ((std::vector<std::string>{c, b, a}), stored()) << "the settings hold the same order";
}

TEST_F(TrimmerHistory, KeepsAtMostTheLimitDroppingTheOldest)
{
    std::vector<std::string> added;
    for (int i = 0; i < TRIMMER_HISTORY_MAX + 3; ++i) {
        added.push_back(wav("h_limit" + std::to_string(i) + ".wav"));
        ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, added.back().c_str(), nullptr));
    }
    // Reading from the newest end leaves out added[0] to added[2], the three paths beyond the
    // limit; the last one kept is added[3].
    const std::vector<std::string> want(added.rbegin(), added.rbegin() + TRIMMER_HISTORY_MAX);
    EXPECT_EQ(want, entries(doc));
    EXPECT_EQ(want, stored());
    LONG index = 7;
    EXPECT_EQ(S_OK, TrimmerHistory_AddPath(doc, added[0].c_str(), &index)) << "a dropped path comes back as new";
    EXPECT_EQ(0, index);
}

TEST_F(TrimmerHistory, OffTheUiThreadOnlyExistingEntriesAreFound)
{
    const std::string a = wav("h_thread_a.wav"), b = wav("h_thread_b.wav");
    ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, a.c_str(), nullptr));
    // Both start as S_OK, which neither call is expected to return, so the values checked after
    // the join must come from the thread.
    HRESULT known = S_OK, unknown = S_OK;
    LONG knownIndex = -2, unknownIndex = -2;
    std::thread job([&] {
        known = TrimmerHistory_AddPath(doc, a.c_str(), &knownIndex);
        unknown = TrimmerHistory_AddPath(doc, b.c_str(), &unknownIndex);
    });
    job.join();
    EXPECT_EQ(1, known);
    EXPECT_EQ(0, knownIndex);
    EXPECT_EQ(E_FAIL, unknown);
    EXPECT_EQ(-1, unknownIndex);
    EXPECT_EQ((std::vector<std::string>{a}), entries(doc));
    // A project without a history takes nothing.
    YQPROJECT* other = Project_Create();
    ASSERT_NE(other, nullptr);
    LONG index = 5;
    // The same S_FALSE as for a known path; the index tells the two apart, being -1 here and the
    // entry's place there.
    EXPECT_EQ(S_FALSE, TrimmerHistory_AddPath(other, b.c_str(), &index));
    EXPECT_EQ(-1, index);
    Project_Destroy(other);
}

TEST_F(TrimmerHistory, AudioFilesMayEnterAndAStillImageMayNot)
{
    const std::string a = wav("h_eligible.wav");
    const std::string bmp = scratchPath("h_still.bmp");
    ASSERT_NO_FATAL_FAILURE(writeBitmap(bmp));
    YQMEDIA* audio = nullptr;
    YQMEDIA* still = nullptr;
    ASSERT_GE(MediaPool_AddFile(doc, a.c_str(), nullptr, &audio), 0);
    ASSERT_GE(MediaPool_AddFile(doc, bmp.c_str(), nullptr, &still), 0);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(still, nullptr);
    // Makes sure the refusal below is about a still image and not about a media without any
    // stream.
    ASSERT_NE(Media_FindStream(still, 3), nullptr) << "the bitmap is a video stream";
    struct Case {
        const char* what;
        YQMEDIA* media;
        BOOL eligible;
    } cases[] = {{"audio", audio, TRUE}, {"still image", still, FALSE}, {"none", nullptr, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(c.eligible, TrimmerHistory_IsEligibleMedia(c.media)) << c.what;
    // Rebuilding from the pool takes the audio file only.
    ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
    EXPECT_EQ((std::vector<std::string>{a}), entries(doc));
    // The bitmap is not held in files, so the test deletes it itself.
    DeleteFileA(bmp.c_str());
}

TEST_F(TrimmerHistory, TheOrderAndLimitSurviveARestart)
{
    const std::string a = wav("h_run_a.wav"), b = wav("h_run_b.wav"), c = wav("h_run_c.wav");
    for (const std::string& p : {a, b, c})
        ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, p.c_str(), nullptr));
    // The next run: a new store on the same settings and a new project that
    // holds b only.
    TrimmerHistory_Clear(doc);
    Trimmer_SetSettingsStore(nullptr);
    YqMetric_Close(store);
    // Reopens into the fixture's own member, so TearDown closes this handle and not the one closed
    // above.
    ASSERT_EQ(S_OK, YqMetric_Open(&store, kApp, kVersion, nullptr));
    Trimmer_SetSettingsStore(store);
    YQPROJECT* next = Project_Create();
    ASSERT_NE(next, nullptr);
    YQMEDIA* m = nullptr;
    ASSERT_GE(MediaPool_AddFile(next, b.c_str(), nullptr, &m), 0);
    ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(next));
    // The stored order is c, b, a. The project's b goes first and is not listed again when the
    // stored paths follow, which leaves c and a.
    EXPECT_EQ((std::vector<std::string>{b, c, a}), entries(next))
        << "the project's file first, then the last run's in their order";
    TrimmerHistory_Clear(next);
    Project_Destroy(next);
    // Expecting c, b, a again also shows that neither clearing a history nor the other project's
    // rebuild, with b in front, changed the stored order.
    ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
    EXPECT_EQ((std::vector<std::string>{c, b, a}), entries(doc)) << "an empty project lists the last run's files";
}

TEST_F(TrimmerHistory, StoredValuesThatAreNotWholePathsAreSkipped)
{
    HKEY k = settingsKey();
    ASSERT_NE(k, nullptr);
    const std::string good1 = "C:\\media\\one.wav", good2 = "\\\\server\\share\\two.wav";
    // 3 + 400 + 4 makes 407 characters, more than the MAX_PATH of 260 that a row can hold.
    const std::string tooLong = "C:\\" + std::string(400, 'x') + ".wav";
    struct Raw {
        int slot;
        DWORD type;
        std::string bytes;  // written as they are, without a terminator unless they hold one
    } raws[] = {
        {0, REG_SZ, "relative.wav"},
        {1, REG_SZ, good1 + '\0'},
        {2, REG_SZ, std::string()},
        {3, REG_SZ, tooLong + '\0'},
        {4, REG_SZ, "C:\\bad\tname.wav"},  // a control character, no terminator
        {5, REG_SZ, upper(good1) + '\0'},  // a case variant of an earlier one
        {6, REG_BINARY, good2},            // another type under the name
        {7, REG_SZ, good2},                // no terminator
        {8, REG_SZ, "C:"},
    };
    for (const Raw& r : raws) {
        char name[16];
        _snprintf(name, sizeof(name), "S%d", TRIMMER_PREF_HISTORY + r.slot);
        // The size is that of the string, so a terminator is stored only where the table appended
        // one; slot 2 stores zero bytes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, name, 0, r.type, (const BYTE*)r.bytes.data(), (DWORD)r.bytes.size()));
    }
    RegCloseKey(k);
    // Slots 1 and 7 remain, in slot order. Neither file has to exist, and the gaps between them do
    // not end the list.
    EXPECT_EQ((std::vector<std::string>{good1, good2}), stored());
    // Rebuilding a project from them shows the missing files marked, and
    // nothing of the rest.
    ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
    EXPECT_EQ((std::vector<std::string>{good1, good2}), entries(doc));
}

TEST_F(TrimmerHistory, TheComboListsNoneThenTheEntriesAndMarksAFileRemovedFromDisk)
{
    const std::string a = wav("h_combo_a.wav"), b = wav("h_combo_b.wav");
    ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, a.c_str(), nullptr));
    ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, b.c_str(), nullptr));
    ASSERT_TRUE(DeleteFileA(a.c_str()));
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    auto rows = [combo] {
        std::vector<std::string> out;
        const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // CB_GETLBTEXT takes no buffer size, so the buffer has room for a full path and the
            // mark after it.
            char text[MAX_PATH + 80] = "";
            SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
            out.push_back(text);
        }
        return out;
    };
    // Row 0 is (None) and entries start at row 1, so asking for 2 selects a, the second entry.
    // With two entries, 3 is past the end and -1 before the start, and both fall back to row 0.
    struct Case {
        LONG ask, selected;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.selected, TrimmerHistory_FillCombo(doc, combo, c.ask)) << c.ask;
        EXPECT_EQ(c.selected, (LONG)SendMessageA(combo, CB_GETCURSEL, 0, 0)) << c.ask;
    }
    // The combo has been filled four times by now, so exactly three rows means each fill replaces
    // the earlier rows.
    EXPECT_EQ((std::vector<std::string>{"(None)", b, a + " (missing)"}), rows());
    TrimmerHistory_Clear(doc);
    EXPECT_EQ(0, TrimmerHistory_Count(doc));
    char path[MAX_PATH];
    EXPECT_EQ(E_FAIL, TrimmerHistory_GetPath(doc, 0, path, sizeof(path)));
    EXPECT_EQ(0, TrimmerHistory_FillCombo(doc, combo, 1)) << "an empty history selects (None)";
    EXPECT_EQ((std::vector<std::string>{"(None)"}), rows());
    DestroyWindow(combo);
}
