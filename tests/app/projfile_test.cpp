// Tests of the project file: a project saved and opened again equals the
// original (deep dumps), saves that fail or are cancelled at any step leave
// the previous file byte for byte and the project's path as they were,
// media copied into the project's folder never overwrite another file,
// moved projects relink their media, and damaged files open with an error
// or a warning and nothing read beyond their data.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "persistfixture.h"
#include "process_counts.h"
#include "appdoubles.h"
#include "talun/mediapool.h"
#include "talun/projfile.h"
#include "talunk/riff64.h"

#include "projfilereach.h"
namespace {

std::vector<BYTE> fileBytes(const std::string& path) { return readAll(path); }

bool writeBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    return writeWholeFile(path, bytes.data(), bytes.size());
}

// The files of a folder, by name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(folder + name + "\\");
            else {
                SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((folder + name).c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

// The chunks of a RIFF-64 file: each header's offset, for the damage tests.
std::vector<size_t> chunkOffsets(const std::vector<BYTE>& b)
{
    static const GUID kList = YQRIFF64_GUID_LIST_INIT;
    std::vector<size_t> out;
    std::vector<std::pair<size_t, size_t>> stack{{40, b.size()}};
    while (!stack.empty()) {
        auto [pos, end] = stack.back();
        stack.pop_back();
        while (pos + 24 <= end) {
            ULONGLONG size = 0;
            memcpy(&size, b.data() + pos + 16, 8);
            if (size < 24 || size > end - pos)
                break;
            out.push_back(pos);
            if (memcmp(b.data() + pos, &kList, 16) == 0)
                stack.push_back({pos + 40, pos + (size_t)size});
            pos += (size_t)((size + 7) & ~7ull);
        }
    }
    return out;
}

class ProjFile : public PersistDocument {
protected:
    void SetUp() override
    {
        PersistDocument::SetUp();
        folder = scratchPath("projfile\\");
        removeTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        PersistDocument::TearDown();
        removeTree(folder);
    }

    HRESULT saveAs(const std::string& path, YQPROJFILEJOB* job = nullptr) { return ProjFile_SaveAs(doc, path.c_str(), 0, job); }
    HRESULT open(const std::string& path, YQPROJECT** out, YQPROJFILEJOB* job)
    {
        lstrcpynA(job->szPath, path.c_str(), MAX_PATH);
        HRESULT hr = ProjFile_OpenPath(job, out);
        if (*out)
            others.push_back(*out);
        ProjFile_FreeJobResults(job);
        return hr;
    }

    std::string folder;
};

TEST_F(ProjFile, ASavedProjectOpensEqualToTheOriginal)
{
    buildProject();
    const std::string path = folder + "song.prj";
    YQPROJFILEJOB save{};
    std::vector<LONG> steps;
    save.pvUser = &steps;
    save.pfnProgress = [](YQPROJFILEJOB* j, LONG p) { static_cast<std::vector<LONG>*>(j->pvUser)->push_back(p); };
    ASSERT_EQ(S_OK, saveAs(path, &save));
    EXPECT_EQ((std::vector<LONG>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}), steps);
    EXPECT_STREQ(path.c_str(), doc->szFilePath);
    EXPECT_EQ(0, doc->fUntitled);
    EXPECT_EQ((std::vector<std::string>{"song.prj"}), filesIn(folder)) << "no temporary file is left";

    const std::vector<BYTE> bytes = fileBytes(path);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ULONGLONG content = 0;
    EXPECT_TRUE(ProjFile_IsProjectFile(h, &content));
    CloseHandle(h);
    EXPECT_EQ(bytes.size() - 40, content);
    ULONGLONG stored = 0;
    memcpy(&stored, bytes.data() + 16, 8);
    EXPECT_EQ(bytes.size(), stored) << "the header's size is the file length";

    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    EXPECT_FALSE(job.fMediaMissing);
    EXPECT_FALSE(job.fDamaged);
    EXPECT_EQ(dump::project(doc), dump::project(back));
    EXPECT_EQ(2, dump::count(back->hMediaPool)) << "each used media once";
}

TEST_F(ProjFile, AnEmptyProjectHoldsItsSettingsAndMixerState)
{
    const std::string path = folder + "empty.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> bytes = fileBytes(path);
    const std::vector<size_t> chunks = chunkOffsets(bytes);
    // The settings chunk, the mixer state list, its audio block and bus table.
    ASSERT_EQ(4u, chunks.size());
    EXPECT_EQ(0xB28F2D5Au, *reinterpret_cast<const DWORD*>(bytes.data() + chunks[0]));
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    EXPECT_EQ(dump::project(doc), dump::project(back));
}

TEST_F(ProjFile, AFailedOrCancelledSaveLeavesThePreviousFile)
{
    buildProject();
    const std::string path = folder + "keep.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> before = fileBytes(path);
    ASSERT_FALSE(before.empty());
    Track_SetName(doc, trackOf(doc, 0), "Edited");
    // A cancel at every step of the save.
    for (LONG at : {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}) {
        YQPROJFILEJOB job{};
        job.pvUser = &at;
        job.pfnProgress = [](YQPROJFILEJOB* j, LONG p) {
            if (p == *static_cast<LONG*>(j->pvUser))
                j->fCancel = 1;
        };
        EXPECT_EQ(YQ_E_CANCELLED, saveAs(path, &job)) << at;
        EXPECT_EQ(before, fileBytes(path)) << "cancelled at " << at;
        EXPECT_STREQ(path.c_str(), doc->szFilePath);
    }
    EXPECT_EQ((std::vector<std::string>{"keep.prj"}), filesIn(folder)) << "no temporary file is left";
    // Saves that cannot complete: a folder in place of the target, a folder
    // that does not exist, media that cannot be copied.
    const std::string blocked = folder + "blocked.prj";
    CreateDirectoryA(blocked.c_str(), nullptr);
    EXPECT_TRUE(FAILED(saveAs(blocked)));
    EXPECT_TRUE(FAILED(saveAs(folder + "missing\\x.prj")));
    lstrcpyA(doc->szFilePath, path.c_str());
    const std::string savedPath = doc->szFilePath;
    YQMEDIA* lost = dump::item<YQMEDIA>(doc->hMediaPool, 0);
    const std::string lostPath = lost->szFilePath;
    MediaPool_ReleaseAllReaders(doc);
    const std::string gone = wavA->path();
    wavA.reset();  // its file is gone: the copy cannot open it
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(gone.c_str()));
    YQPROJFILEJOB copy{};
    copy.fCopyMedia = TRUE;
    EXPECT_EQ(YQ_E_CANTOPEN, saveAs(path, &copy));
    EXPECT_EQ(before, fileBytes(path));
    EXPECT_EQ(savedPath, doc->szFilePath);
    EXPECT_EQ(lostPath, lost->szFilePath) << "the media keeps its path";
    for (const std::string& name : filesIn(folder))
        EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
    for (const std::string& name : filesIn(folder))
        EXPECT_EQ(std::string::npos, name.find(".TMP")) << name;
}

TEST_F(ProjFile, CopiedMediaNeverOverwriteAnotherFile)
{
    buildProject();
    const std::string project = folder + "copy.prj";
    // A different file of the first media's name already lies in the folder,
    // and a file equal to the second media's.
    const std::string clash = folder + "talun_media_" + std::to_string(GetCurrentProcessId()) + "_persist_a.wav";
    ASSERT_TRUE(writeBytes(clash, {1, 2, 3, 4}));
    const std::string twin = folder + "talun_media_" + std::to_string(GetCurrentProcessId()) + "_persist_b.wav";
    ASSERT_TRUE(writeBytes(twin, fileBytes(wavB->path())));
    YQPROJFILEJOB job{};
    job.fCopyMedia = TRUE;
    ASSERT_EQ(S_OK, saveAs(project, &job));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4}), fileBytes(clash)) << "the other file is untouched";
    const std::string renamed = folder + "talun_media_" + std::to_string(GetCurrentProcessId()) + "_persist_a (2).wav";
    EXPECT_EQ(fileBytes(wavA->path()), fileBytes(renamed));
    YQMEDIA* a = nullptr;
    YQMEDIA* b = nullptr;
    for (LONG i = 0; i < dump::count(doc->hMediaPool); ++i) {
        YQMEDIA* m = dump::item<YQMEDIA>(doc->hMediaPool, i);
        (strstr(m->szFilePath, "persist_a") ? a : b) = m;
    }
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(renamed.c_str(), a->szFilePath);
    EXPECT_STREQ(twin.c_str(), b->szFilePath) << "an equal file is taken as the copy";
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB open_{};
    ASSERT_EQ(S_OK, open(project, &back, &open_));
    EXPECT_EQ(dump::project(doc), dump::project(back));
}

TEST_F(ProjFile, AMovedProjectRelinksItsMedia)
{
    // The project and its media in old\ (media in old\media\), moved to new\.
    const std::string oldDir = folder + "old\\", newDir = folder + "new\\";
    CreateDirectoryA(oldDir.c_str(), nullptr);
    CreateDirectoryA((oldDir + "media\\").c_str(), nullptr);
    const std::string inMedia = oldDir + "media\\a.wav", beside = oldDir + "b.wav";
    ASSERT_TRUE(writeBytes(inMedia, fileBytes(wavA->path())));
    ASSERT_TRUE(writeBytes(beside, fileBytes(wavB->path())));
    YQTRACK* t = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr));
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, t, 0, sec(1)));
    take(e, media(inMedia), 0, sec(1), nullptr, true);
    YQTRACKEVENT* e2 = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e2, doc, t, sec(2), sec(1)));
    take(e2, media(beside), 0, sec(1), nullptr, true);
    ASSERT_EQ(S_OK, saveAs(oldDir + "moved.prj"));
    Project_Destroy(doc);
    doc = Project_Create();
    appdoubles::shell().currentProject = doc;
    ASSERT_TRUE(MoveFileA(oldDir.c_str(), newDir.c_str()));

    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(newDir + "moved.prj", &back, &job));
    EXPECT_FALSE(job.fMediaMissing);
    ASSERT_EQ(2, dump::count(back->hMediaPool));
    EXPECT_STREQ((newDir + "media\\a.wav").c_str(), dump::item<YQMEDIA>(back->hMediaPool, 0)->szFilePath);
    EXPECT_STREQ((newDir + "b.wav").c_str(), dump::item<YQMEDIA>(back->hMediaPool, 1)->szFilePath);
    EXPECT_TRUE(dump::item<YQMEDIA>(back->hMediaPool, 0)->hStreams) << "opened";

    // With the media gone, the open still succeeds and says so.
    others.pop_back();
    Project_Destroy(back);
    ASSERT_TRUE(DeleteFileA((newDir + "b.wav").c_str()));
    YQPROJECT* again = nullptr;
    YQPROJFILEJOB missing{};
    ASSERT_EQ(S_OK, open(newDir + "moved.prj", &again, &missing));
    EXPECT_TRUE(missing.fMediaMissing);
    EXPECT_EQ((DWORD)YQMF_REPORTED, dump::item<YQMEDIA>(again->hMediaPool, 1)->fdwMedia & YQMF_REPORTED);
}

// Every media file an open finds is checked as when it was added: a file
// gone, held by another program without sharing or written by one, cut in
// its header or not a WAV file at all stays in the pool offline and
// reported; a file cut in its samples opens shorter.  A file that opens
// keeps the last-write time it has on disk, against which a changed file
// is told later.
TEST_F(ProjFile, AnOpenChecksEachMediaFileItFinds)
{
    const std::vector<unsigned char> samples = silence(44100);
    struct Case {
        const char* name;
        bool online;
        LONGLONG frames;  // of an online file
    };
    const Case cases[] = {
        {"good", true, 44100},         {"gone", false, 0},         {"held", false, 0},
        {"written", false, 0},         {"sharedread", true, 44100}, {"headercut", false, 0},
        {"samplescut", true, 1000},    {"nowave", false, 0},       {"empty", false, 0},
    };
    std::vector<std::unique_ptr<WavFile>> files;
    YQTRACK* t = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr));
    for (size_t i = 0; i < std::size(cases); ++i) {
        files.push_back(std::make_unique<WavFile>(folder + cases[i].name + ".wav", waveFormat(1, 2, 44100, 16),
                                                  samples));
        YQTRACKEVENT* e = nullptr;
        ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, t, sec(2.0 * i), sec(1)));
        take(e, media(files[i]->path()), 0, sec(1), nullptr, true);
    }
    const std::string path = folder + "checks.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    Project_Destroy(doc);
    doc = Project_Create();
    appdoubles::shell().currentProject = doc;

    auto file = [&](const char* name) { return folder + name + ".wav"; };
    files[0]->touch(-3600);  // an hour older than when it was added
    ASSERT_TRUE(DeleteFileA(file("gone").c_str()));
    HANDLE held = CreateFileA(file("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE written = CreateFileA(file("written").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE reading = CreateFileA(file("sharedread").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ASSERT_NE(INVALID_HANDLE_VALUE, written);
    ASSERT_NE(INVALID_HANDLE_VALUE, reading);
    std::vector<BYTE> bytes = fileBytes(file("headercut"));
    ASSERT_TRUE(writeBytes(file("headercut"), std::vector<BYTE>(bytes.begin(), bytes.begin() + 30)));
    bytes = fileBytes(file("samplescut"));
    ASSERT_TRUE(writeBytes(file("samplescut"), std::vector<BYTE>(bytes.begin(), bytes.begin() + 44 + 4000)));
    const std::string text = "not a wave file, only text of some length to sniff at\r\n";
    ASSERT_TRUE(writeBytes(file("nowave"), std::vector<BYTE>(text.begin(), text.end())));
    ASSERT_TRUE(writeBytes(file("empty"), {}));

    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    const HRESULT hr = open(path, &back, &job);
    CloseHandle(held);
    CloseHandle(written);
    CloseHandle(reading);
    ASSERT_EQ(S_OK, hr);
    EXPECT_TRUE(job.fMediaMissing);
    ASSERT_EQ((LONG)std::size(cases), dump::count(back->hMediaPool));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        YQMEDIA* m = dump::item<YQMEDIA>(back->hMediaPool, (LONG)i);
        EXPECT_STREQ(file(c.name).c_str(), m->szFilePath) << c.name;
        EXPECT_EQ(!c.online, (m->fdwMedia & YQMF_REPORTED) != 0) << c.name;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        if (!c.online) {
            EXPECT_EQ(nullptr, s) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, s) << c.name;
        EXPECT_NE(nullptr, s->pReader) << c.name << ": the reader opens with the media";
        EXPECT_EQ(c.frames, s->Audio.ccLength) << c.name;
        HANDLE h = CreateFileA(m->szFilePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << c.name;
        FILETIME now{};
        GetFileTime(h, nullptr, nullptr, &now);
        CloseHandle(h);
        EXPECT_EQ(0, CompareFileTime(&now, &m->ftLastWrite)) << c.name;
    }
}

TEST_F(ProjFile, TwoMediaRecordsOfOnePathKeepTheirTakes)
{
    YQTRACK* t = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr));
    YQTRACKEVENT* e1 = nullptr;
    YQTRACKEVENT* e2 = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e1, doc, t, 0, sec(1)));
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e2, doc, t, sec(2), sec(1)));
    take(e1, media(wavA->path()), 0, sec(1), "first", true);
    take(e2, media(wavB->path()), 0, sec(1), "second", true);
    const std::string path = folder + "dup.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    // The second media record is made to name the first's path.
    std::vector<BYTE> bytes = fileBytes(path);
    const std::string nameB = wavB->path().substr(wavB->path().size() - 5);  // "b.wav"
    std::vector<BYTE> wideB, wideA;
    for (char c : wavB->path())
        wideB.insert(wideB.end(), {(BYTE)c, 0});
    for (char c : wavA->path())
        wideA.insert(wideA.end(), {(BYTE)c, 0});
    auto at = std::search(bytes.begin(), bytes.end(), wideB.begin(), wideB.end());
    ASSERT_NE(at, bytes.end());
    ASSERT_EQ(wideA.size(), wideB.size());
    std::copy(wideA.begin(), wideA.end(), at);
    ASSERT_TRUE(writeBytes(path, bytes));
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    ASSERT_EQ(2, dump::count(back->hMediaPool));
    YQMEDIA* second = dump::item<YQMEDIA>(back->hMediaPool, 1);
    EXPECT_NE(nullptr, strstr(second->szFilePath, "* ["));
    EXPECT_TRUE(job.fMediaMissing) << "the suffixed record stays missing";
    YQTRACK* bt = trackOf(back, 0);
    EXPECT_EQ(dump::item<YQMEDIA>(back->hMediaPool, 0), eventOf(bt, 0)->pActiveTake->pMedia);
    EXPECT_EQ(second, eventOf(bt, 1)->pActiveTake->pMedia);
}

// The file's chain list is each track's whole chain: the plug-ins the
// "Insert Effect" preferences give new tracks are not made for the
// tracks of a file (each one a plug-in made and let go again).
TEST_F(ProjFile, TracksOfAFileAreMadeWithoutThePreferencesEffects)
{
    YQTRACK* voice = audioTrack("Voice");
    YQTRACK* bare = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&bare, doc, YQMT_AUDIO, -1, "Bare"));
    ASSERT_EQ(0, TrackChain_GetCount(bare));
    const LONG chained = TrackChain_GetCount(voice);
    ASSERT_GT(chained, 0);
    const std::string path = folder + "effects.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::string testFloat = "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002}";
    appdoubles::setPref(10135, testFloat.c_str(), (DWORD)testFloat.size() + 1);
    YQTRACK* fresh = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&fresh, doc, YQMT_AUDIO, -1, "New"));
    ASSERT_EQ(1, TrackChain_GetCount(fresh)) << "a new track takes the preference";
    const LONG before = filtersMade();
    ASSERT_GE(before, 0);
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    appdoubles::clearPrefs();
    EXPECT_EQ(chained, filtersMade() - before) << "only the file's own plug-ins are made";
    YQTRACK* bv = trackOf(back, 0);
    ASSERT_EQ(chained, TrackChain_GetCount(bv));
    for (LONG i = 0; i < chained; ++i)
        EXPECT_TRUE(IsEqualCLSID(TrackChain_GetEntryRecord(voice, i)->clsid, TrackChain_GetEntryRecord(bv, i)->clsid));
    EXPECT_EQ(0, TrackChain_GetCount(trackOf(back, 1))) << "an empty chain stays empty";
}

TEST_F(ProjFile, AMissingPluginIsLeftOutAndNamed)
{
    audioTrack("Voice");
    const std::string path = folder + "plugin.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    std::vector<BYTE> bytes = fileBytes(path);
    // The first chain entry's class id becomes one nobody lists.
    const BYTE* id = reinterpret_cast<const BYTE*>(&CLSID_TalunTestFloat);
    auto at = std::search(bytes.begin(), bytes.end(), id, id + 16);
    ASSERT_NE(at, bytes.end());
    (*at) ^= 0xFF;
    ASSERT_TRUE(writeBytes(path, bytes));
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    YQTRACK* t = trackOf(back, 0);
    ASSERT_EQ(1, TrackChain_GetCount(t));
    EXPECT_FLOAT_EQ(2.0f, gainValue(TrackChain_GetEntryRecord(t, 0))) << "the second entry is kept";
    EXPECT_NE(nullptr, strstr(job.szDetails, "\"Talun Test Float\" on track #1 was not found")) << job.szDetails;
}

TEST_F(ProjFile, DamagedFilesOpenWithAnErrorOrAWarning)
{
    buildProject();
    const std::string path = folder + "good.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> good = fileBytes(path);
    const std::vector<size_t> chunks = chunkOffsets(good);
    ASSERT_GT(chunks.size(), 40u);
    const std::string bad = folder + "bad.prj";
    auto tryOpen = [&](const std::vector<BYTE>& bytes, const std::string& what) {
        EXPECT_TRUE(writeBytes(bad, bytes));
        YQPROJECT* back = nullptr;
        YQPROJFILEJOB job{};
        const HRESULT hr = open(bad, &back, &job);
        EXPECT_TRUE(FAILED(hr) || hr == S_OK || hr == YQ_S_PROJECTDAMAGED) << what << " " << std::hex << hr;
        EXPECT_EQ(hr == YQ_S_PROJECTDAMAGED, job.fDamaged != FALSE) << what;
        if (hr == YQ_S_PROJECTDAMAGED) {
            EXPECT_EQ(1, back->fUntitled) << "the next save asks for a name: " << what;
            EXPECT_NE(nullptr, strstr(job.szDetails, "damaged")) << what;
        }
        return hr;
    };
    // Cut at every chunk boundary and inside every chunk header.
    for (size_t c : chunks) {
        for (size_t cut : {c, c + 12}) {
            std::vector<BYTE> part(good.begin(), good.begin() + cut);
            const HRESULT hr = tryOpen(part, "cut at " + std::to_string(cut));
            if (cut > chunks[1]) {
                EXPECT_EQ(YQ_S_PROJECTDAMAGED, hr) << "the settings were read: " << cut;
            }
        }
    }
    // Sizes 0, 23, huge and one beyond the container in every header.
    for (size_t c : chunks)
        for (ULONGLONG size : {0ull, 23ull, 0xFFFFFFFFFFFFFFF0ull, (ULONGLONG)good.size()}) {
            std::vector<BYTE> b = good;
            memcpy(b.data() + c + 16, &size, 8);
            tryOpen(b, "size at " + std::to_string(c));
        }
    // A flipped byte of the form GUID: not a project file at all.
    std::vector<BYTE> b = good;
    b[30] ^= 1;
    EXPECT_EQ(YQ_E_READ, tryOpen(b, "form"));
    // A truncated file keeps what comes before the cut.
    std::vector<BYTE> half(good.begin(), good.begin() + good.size() / 2);
    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    writeBytes(bad, half);
    ASSERT_EQ(YQ_S_PROJECTDAMAGED, open(bad, &back, &job));
    EXPECT_DOUBLE_EQ(96.0, back->Time.dTempo);
    EXPECT_EQ(2, dump::count(back->hMediaPool));
}

// A file cut inside its tracks list keeps every track whose list lies
// before the cut, and at most the one the cut runs through (its record read
// whole) besides: a cut list still gives the members it holds whole.
TEST_F(ProjFile, AFileCutInItsTracksKeepsTheTracksBeforeTheCut)
{
    buildProject();
    const std::string path = folder + "tracks.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> good = fileBytes(path);
    // The track lists: lists whose type is the track list's GUID, whose
    // first member, the track record, has no ruler flag (the video ruler
    // track is not one of the project's tracks).
    static const GUID kList = YQRIFF64_GUID_LIST_INIT;
    const DWORD kTrackListType = 0x4D6C0748, kTrackRecord = 0x4D6C0749;
    const size_t kRulerFlag = 24 + 24;  // the record chunk's header, the flag's offset in its data
    const std::vector<size_t> all = chunkOffsets(good);
    std::vector<std::pair<size_t, size_t>> tracks;  // start and end of each track list
    for (size_t c : all) {
        DWORD type = 0;
        memcpy(&type, good.data() + c + 24, 4);
        if (memcmp(good.data() + c, &kList, 16) != 0 || type != kTrackListType)
            continue;
        ULONGLONG size = 0;
        memcpy(&size, good.data() + c + 16, 8);
        DWORD ruler = 1;
        for (size_t m : all) {
            DWORD id = 0;
            memcpy(&id, good.data() + m, 4);
            if (m > c && m < c + size && id == kTrackRecord) {
                memcpy(&ruler, good.data() + m + kRulerFlag, 4);
                break;
            }
        }
        if (!ruler)
            tracks.push_back({c, c + (size_t)size});
    }
    ASSERT_EQ(3u, tracks.size()) << "the project's three tracks";
    const std::string bad = folder + "cut.prj";
    for (size_t cut = tracks.front().first; cut < good.size(); cut += 8) {
        ASSERT_TRUE(writeBytes(bad, std::vector<BYTE>(good.begin(), good.begin() + cut)));
        YQPROJECT* back = nullptr;
        YQPROJFILEJOB job{};
        ASSERT_EQ(YQ_S_PROJECTDAMAGED, open(bad, &back, &job)) << "cut at " << cut;
        LONG whole = 0;
        for (const auto& t : tracks)
            whole += t.second <= cut;
        const LONG opened = back->hTracks ? back->hTracks->count : 0;
        EXPECT_GE(opened, whole) << "cut at " << cut << " of " << good.size();
        EXPECT_LE(opened, whole + 1) << "cut at " << cut;
    }
}

// Opening damaged files again and again leaves nothing behind: after two
// rounds over files cut at many places (caches and first-time allocations
// are made), more rounds of opening, saving what opened and opening that
// again keep the heap's bytes in use where they were.  The project has a
// take on a media file that is missing.
TEST_F(ProjFile, OpeningDamagedFilesLeavesNoMemoryBehind)
{
    buildProject();
    YQTRACK* voice = trackOf(doc, 0);
    YQMEDIA* missing = media("Z:\\talun-missing\\voice.wav");
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, voice, sec(8), sec(1)));
    take(e, missing, 0, sec(1), "Missing", true);
    const std::string path = folder + "leak.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> good = fileBytes(path);
    std::vector<std::string> files;
    for (size_t cut = 64; cut < good.size(); cut += 64) {
        files.push_back(folder + "leak" + std::to_string(cut) + ".prj");
        ASSERT_TRUE(writeBytes(files.back(), std::vector<BYTE>(good.begin(), good.begin() + cut)));
    }
    const std::string again = folder + "again.prj";
    auto openOnce = [&](const std::string& f, bool saveAgain) {
        YQPROJFILEJOB* job = new YQPROJFILEJOB{};
        lstrcpynA(job->szPath, f.c_str(), MAX_PATH);
        YQPROJECT* back = nullptr;
        const bool opened = SUCCEEDED(ProjFile_OpenPath(job, &back));
        ProjFile_FreeJobResults(job);
        delete job;
        if (!opened)
            return false;
        const bool saved = saveAgain && SUCCEEDED(ProjFile_SaveAs(back, again.c_str(), 0, nullptr));
        Project_Destroy(back);
        // The doubles of the views log the keyframe lanes the video effects
        // are given: the test program's memory, not the reader's.
        std::vector<appdoubles::KeyframeLane>().swap(appdoubles::shell().keyframeLanes);
        std::vector<std::string>().swap(appdoubles::shell().viewCalls);
        return saved;
    };
    auto round = [&] {
        for (const std::string& f : files)
            if (openOnce(f, true))
                openOnce(again, false);
    };
    round();
    round();
    const long long before = heapBytesInUse();
    ASSERT_GT(before, 0);
    const int rounds = 3;
    for (int i = 0; i < rounds; ++i)
        round();
    const long long grown = heapBytesInUse() - before;
    const long long opens = (long long)(rounds * files.size());
    EXPECT_LT(grown, opens * 8) << grown << " bytes over " << opens << " opens of damaged files";
    for (const std::string& f : files)
        DeleteFileA(f.c_str());
}

TEST_F(ProjFile, TheAudioBlockIsHeldInRange)
{
    const std::string path = folder + "audio.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    std::vector<BYTE> bytes = fileBytes(path);
    const BYTE block[4] = {0xE2, 0x2B, 0x0D, 0x22};
    auto at = std::search(bytes.begin(), bytes.end(), block, block + 4);
    ASSERT_NE(at, bytes.end());
    const size_t data = (size_t)(at - bytes.begin()) + 24;
    struct Case {
        DWORD values[6];
        DWORD want[6];
    } cases[] = {
        {{42, 99, 0, 0, 0, 7}, {1, 26, 0, 0, 2000, 16}},
        {{3, 0, 0, 0, 1000000, 24}, {3, 1, 0, 0, 192000, 24}},
        {{7, 26, 0, 0, 96000, 32}, {7, 26, 0, 0, 96000, 32}},
    };
    for (const Case& c : cases) {
        memcpy(bytes.data() + data, c.values, 24);
        ASSERT_TRUE(writeBytes(path, bytes));
        YQPROJECT* back = nullptr;
        YQPROJFILEJOB job{};
        ASSERT_EQ(S_OK, open(path, &back, &job));
        EXPECT_EQ(0, memcmp(&back->Audio, c.want, 24)) << c.values[0] << " " << dump::hexOf(&back->Audio, 24);
    }
}

}  // namespace

namespace {

const GUID kListGuid = YQRIFF64_GUID_LIST_INIT;

std::vector<BYTE> chunkBytes(const GUID& id, const std::vector<BYTE>& data)
{
    std::vector<BYTE> c((const BYTE*)&id, (const BYTE*)&id + 16);
    const ULONGLONG size = 24 + ((data.size() + 7) & ~(size_t)7);
    c.insert(c.end(), (const BYTE*)&size, (const BYTE*)&size + 8);
    c.insert(c.end(), data.begin(), data.end());
    c.resize((size_t)size, 0);
    return c;
}

std::vector<BYTE> packedChain(LONG bus, BYTE fill)
{
    tASSIGNABLEFXRECORD r{};
    lstrcpyA(r.szGraphName, "FX");
    r.nBus = bus;
    r.hGraphImage = GlobalAlloc(GMEM_MOVEABLE, 12);
    memset(GlobalLock(r.hGraphImage), fill, 12);
    GlobalUnlock(r.hGraphImage);
    r.cbGraphImage = 12;
    HGLOBAL block = nullptr;
    DWORD size = 0;
    EXPECT_EQ(S_OK, AssignableFx_PackRecord(&r, &block, &size));
    AssignableFx_FreeRecord(&r);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> bytes(p, p + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

}  // namespace

TEST_F(ProjFile, TheMixerStateListHandsTheBusTableAndTheChainsToTheOpenJob)
{
    const std::string path = folder + "mixer.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    std::vector<BYTE> bytes = readAll(path);
    const std::vector<size_t> chunks = chunkOffsets(bytes);
    ASSERT_EQ(4u, chunks.size());  // settings, mixer list, audio block, bus table
    const size_t list = chunks[1], tableAt = chunks[3];
    ULONGLONG tableSize = 0;
    memcpy(&tableSize, bytes.data() + tableAt + 16, 8);
    const std::vector<BYTE> table(bytes.begin() + tableAt, bytes.begin() + tableAt + (size_t)tableSize);
    // The list again: an audio block counting two chains, the bus table and
    // three chain chunks, the third beyond the count.
    YQAUDIOSETTINGS audio = doc->Audio;
    audio.cFxChains = 2;
    const GUID kAudio = {0x220D2BE2, 0x7FD3, 0x11D2, {0x87, 0x18, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
    const GUID kChain = {0x983C103C, 0x6D07, 0x11D2, {0x87, 0x03, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
    std::vector<BYTE> body(bytes.begin() + list + 24, bytes.begin() + list + 40);  // the list type
    for (const auto& member : {chunkBytes(kAudio, std::vector<BYTE>((BYTE*)&audio, (BYTE*)&audio + 24)), table,
                               chunkBytes(kChain, packedChain(3, 0xA1)), chunkBytes(kChain, packedChain(5, 0xB2)),
                               chunkBytes(kChain, packedChain(7, 0xC3))})
        body.insert(body.end(), member.begin(), member.end());
    std::vector<BYTE> file(bytes.begin(), bytes.begin() + list);
    const std::vector<BYTE> mixer = chunkBytes(kListGuid, body);
    file.insert(file.end(), mixer.begin(), mixer.end());
    const ULONGLONG total = file.size();
    memcpy(file.data() + 16, &total, 8);
    ASSERT_TRUE(writeBytes(path, file));

    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, path.c_str(), MAX_PATH);
    YQPROJECT* back = nullptr;
    ASSERT_EQ(S_OK, ProjFile_OpenPath(&job, &back));
    others.push_back(back);
    EXPECT_EQ(2u, back->Audio.cFxChains);
    ASSERT_NE(nullptr, job.hBusTable);
    EXPECT_EQ(tableSize - 24, job.cbBusTable);
    ASSERT_EQ(2, job.cChains);
    const tASSIGNABLEFXRECORD* chains = static_cast<const tASSIGNABLEFXRECORD*>(GlobalLock(job.hChains));
    ASSERT_NE(nullptr, chains);
    EXPECT_EQ(3, chains[0].nBus);
    EXPECT_EQ(5, chains[1].nBus);
    ASSERT_EQ(12u, chains[1].cbGraphImage);
    EXPECT_EQ(0xB2, static_cast<const BYTE*>(GlobalLock(chains[1].hGraphImage))[11]);
    GlobalUnlock(chains[1].hGraphImage);
    GlobalUnlock(job.hChains);
    ProjFile_FreeJobResults(&job);
    EXPECT_EQ(nullptr, job.hChains);
    EXPECT_EQ(0, job.cChains);
}


// A project of thousands of events writes a file of several megabytes,
// more than the save keeps in memory before it writes: the sizes of the
// lists begun before the last write (the tracks, the first track) are
// stored behind it.  The file opens whole and equal to the original, and a
// save over the file it was opened from writes the same bytes again (a
// save under another name differs from byte 17 on: the file stores the
// path it was saved as, and the header its size).
TEST_F(ProjFile, ALargeProjectSavesWholeAndAgainTheSameBytes)
{
    buildProject();
    YQTRACK* edits = audioTrack("Edits");
    YQMEDIA* a = media(wavA->path());
    for (LONG i = 0; i < 9000; ++i) {
        YQTRACKEVENT* e = nullptr;
        ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, edits, sec(20) + i * sec(1) / 10, sec(1) / 10));
        take(e, a, (i % 7) * sec(1) / 10, sec(1) / 10, "Piece", true);
    }
    const std::string path = folder + "large.prj";
    ASSERT_EQ(S_OK, saveAs(path));
    const std::vector<BYTE> bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), (size_t)2 << 20) << "the file is larger than the save's buffer";
    ULONGLONG stored = 0;
    memcpy(&stored, bytes.data() + 16, 8);
    EXPECT_EQ(bytes.size(), stored) << "the header's size is the file length";
    // Every chunk's size ends inside its list: the walk reaches the events
    // of the last track.
    EXPECT_GT(chunkOffsets(bytes).size(), (size_t)9000 * 3);

    YQPROJECT* back = nullptr;
    YQPROJFILEJOB job{};
    ASSERT_EQ(S_OK, open(path, &back, &job));
    EXPECT_FALSE(job.fDamaged);
    EXPECT_EQ(dump::project(doc), dump::project(back));

    // Saved over itself from the document it was opened as, opened again
    // and saved again: the same bytes.
    ASSERT_EQ(S_OK, ProjFile_SaveAs(back, path.c_str(), 0, nullptr));
    const std::vector<BYTE> once = fileBytes(path);
    YQPROJECT* again = nullptr;
    YQPROJFILEJOB job2{};
    ASSERT_EQ(S_OK, open(path, &again, &job2));
    ASSERT_EQ(S_OK, ProjFile_SaveAs(again, path.c_str(), 0, nullptr));
    EXPECT_TRUE(once == fileBytes(path)) << "a project saved over its file unchanged writes the same bytes";
    const std::string longer = folder + "large-copy.prj";
    ASSERT_EQ(S_OK, ProjFile_SaveAs(again, longer.c_str(), 0, nullptr));
    const std::vector<BYTE> copy = fileBytes(longer);
    EXPECT_EQ(once.size() + 8, copy.size()) << "five more characters of path, padded to eight bytes";
    size_t first = 0;
    while (first < once.size() && once[first] == copy[first])
        ++first;
    EXPECT_EQ(16u, first) << "the first difference is the header's size";
}
