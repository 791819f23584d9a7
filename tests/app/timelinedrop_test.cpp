// timelinedrop_test.cpp - media files dropped and opened onto the timeline:
// across tracks, across time, outside the tracks and as takes, each event
// with its file's length and one undo action; files that cannot be read
// are left out while the others are placed.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mediafixture.h"
#include "timelinedrop.h"
#include "talun/fileopen.h"
#include "talun/undo.h"
#include "fileopensubmit.h"

namespace {

const NANOTIME S = YQ_NT_SECOND;

// Stereo 16-bit WAV files of a number of frames at 44.1 kHz: length frames / 44100 s.
std::vector<unsigned char> frames(size_t n) { return rampBytes(n * 4); }

class TimelineDrop : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        a.reset(new WavFile(scratchPath("drop_a.wav"), f, frames(44100 * 3 / 2)));  // 1.5 s
        b.reset(new WavFile(scratchPath("drop_b.wav"), f, frames(44100 * 2)));      // 2 s
        c.reset(new WavFile(scratchPath("drop_c.wav"), f, frames(44100 / 4)));      // 0.25 s
    }
    void TearDown() override
    {
        FileOpen_FreeList(requests);
        a.reset();
        b.reset();
        c.reset();
        MediaDocument::TearDown();
    }
    void request(const std::string& path, LONG kind = YQOPEN_AUDIO)
    {
        ASSERT_EQ(FileOpen_AddRequest(&requests, path.c_str(), 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, kind, nullptr), S_OK);
    }
    YQTRACK* addTrack(LONG type = YQMT_AUDIO)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc, type, -1, nullptr), S_OK);
        return t;
    }
    LONG trackCount() const { return doc->hTracks ? doc->hTracks->count : 0; }
    YQTRACK* track(LONG i) const { return reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]; }
    static LONG events(YQTRACK* t) { return t->hEvents ? t->hEvents->count : 0; }
    static YQTRACKEVENT* event(YQTRACK* t, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i]; }
    static std::string mediaOf(YQTRACKEVENT* e) { return e->pActiveTake ? e->pActiveTake->pMedia->szFilePath : ""; }
    LONG newestUndo()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    void expectEvent(YQTRACK* t, LONG i, NANOTIME start, NANOTIME length, const WavFile& file)
    {
        ASSERT_GT(events(t), i);
        YQTRACKEVENT* e = event(t, i);
        EXPECT_EQ(e->ntStart, start);
        EXPECT_EQ(e->ntLength, length);
        EXPECT_EQ(e->eMediaType, YQMT_AUDIO);
        EXPECT_STRCASEEQ(mediaOf(e).c_str(), file.path().c_str());
    }

    std::unique_ptr<WavFile> a, b, c;
    HYQLIST requests = nullptr;
};

TEST_F(TimelineDrop, AcrossTracksFromTheSecondTrack)
{
    addTrack();
    addTrack();
    request(a->path());
    request(b->path());
    const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 1, 10 * S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTRACKS, TLDROP_ACROSSTRACKS, &at), S_OK);
    ASSERT_EQ(trackCount(), 3);  // the second file went to a new third track
    EXPECT_EQ(events(track(0)), 0);
    ASSERT_EQ(events(track(1)), 1);
    expectEvent(track(1), 0, 10 * S, 15 * S / 10, *a);
    ASSERT_EQ(events(track(2)), 1);
    expectEvent(track(2), 0, 10 * S, 2 * S, *b);
    EXPECT_EQ(poolCount(), 2);
    EXPECT_EQ(newestUndo(), TLDROP_UNDO_ADDTRACK);
    EXPECT_EQ(Project_GetLength(doc), 12 * S);
}

TEST_F(TimelineDrop, AcrossTimeEndToEndOnOneTrack)
{
    addTrack();
    addTrack();
    addTrack();
    request(a->path());
    request(b->path());
    request(c->path());
    const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 1, 10 * S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTIME, TLDROP_ACROSSTIME, &at), S_OK);
    ASSERT_EQ(trackCount(), 3);
    ASSERT_EQ(events(track(1)), 3);
    expectEvent(track(1), 0, 10 * S, 15 * S / 10, *a);
    expectEvent(track(1), 1, 115 * S / 10, 2 * S, *b);
    expectEvent(track(1), 2, 135 * S / 10, S / 4, *c);
    EXPECT_EQ(events(track(0)) + events(track(2)), 0);
    EXPECT_EQ(newestUndo(), TLDROP_UNDO_ADDEVENT);
}

TEST_F(TimelineDrop, EachPlacedFileIsOneUndoStep)
{
    addTrack();
    request(a->path());
    request(b->path());
    const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 0, 2 * S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTRACKS, TLDROP_ACROSSTRACKS, &at), S_OK);
    ASSERT_EQ(trackCount(), 2);
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    ASSERT_EQ(trackCount(), 1);  // the added track is gone
    EXPECT_EQ(events(track(0)), 1);
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    EXPECT_EQ(events(track(0)), 0);
}

TEST_F(TimelineDrop, OutsideTheTracksEachFileGetsANewTrackAtTheEnd)
{
    YQTRACK* first = addTrack();
    request(a->path());
    request(b->path());
    const tDROPTARGET below{TLDROP_PANE_DATA, TLDROP_HIT_OUTSIDE, 1, 3 * S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTRACKS, TLDROP_ACROSSTRACKS, &below), S_OK);
    ASSERT_EQ(trackCount(), 3);
    EXPECT_EQ(track(0), first);
    EXPECT_EQ(events(first), 0);
    expectEvent(track(1), 0, 3 * S, 15 * S / 10, *a);
    expectEvent(track(2), 0, 3 * S, 2 * S, *b);
}

TEST_F(TimelineDrop, AudioOnAVideoTrackGoesToANewAudioTrackThere)
{
    YQTRACK* video = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* v = nullptr;
    ASSERT_EQ(Event_CreateWithLength(&v, doc, video, 0, 5 * S), S_OK);
    request(a->path());
    const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 0, S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTRACKS, TLDROP_ACROSSTRACKS, &at), S_OK);
    ASSERT_EQ(trackCount(), 2);
    EXPECT_EQ(track(1), video);
    EXPECT_EQ(track(0)->eMediaType, YQMT_AUDIO);
    expectEvent(track(0), 0, S, 15 * S / 10, *a);
    EXPECT_EQ(events(video), 1);
}

TEST_F(TimelineDrop, AnUnreadableFileIsLeftOutAndTheOthersArePlaced)
{
    const std::string bad = scratchPath("drop_bad.wav");
    ASSERT_TRUE(writeWholeFile(bad, "RIFF\x04\0\0\0WAVEjunk", 16));
    const std::string missing = scratchPath("drop_missing.wav");
    addTrack();
    request(a->path());
    request(bad);
    request(missing);
    request(b->path());
    YqErrorHandler_DetailsInit();
    const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 0, 0, nullptr};
    const HRESULT hr = TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTIME, TLDROP_ACROSSTIME, &at);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    ASSERT_EQ(trackCount(), 1);
    ASSERT_EQ(events(track(0)), 2);
    expectEvent(track(0), 0, 0, 15 * S / 10, *a);
    expectEvent(track(0), 1, 15 * S / 10, 2 * S, *b);
    EXPECT_EQ(poolCount(), 2);  // nothing of the failed files stays in the pool
    // Both failures are in the details the drop shows once.
    char text[4096] = "";
    YqErrorHandler_GetText(YQERR_CTX_OPENFILES, hr, nullptr, FALSE, text, sizeof(text));
    const std::string shown(text);
    EXPECT_NE(shown.find(bad), std::string::npos) << shown;
    EXPECT_NE(shown.find(missing), std::string::npos) << shown;
    EXPECT_EQ(shown.find(a->path()), std::string::npos) << shown;
    DeleteFileA(bad.c_str());
}

TEST_F(TimelineDrop, AsTakesOnAnEventAppendsActiveTakes)
{
    YQTRACK* t = addTrack();
    request(a->path());
    const tDROPTARGET row{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 0, 4 * S, nullptr};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ACROSSTRACKS, TLDROP_ACROSSTRACKS, &row), S_OK);
    ASSERT_EQ(events(t), 1);
    YQTRACKEVENT* e = event(t, 0);
    FileOpen_FreeList(requests);
    requests = nullptr;
    request(b->path());
    request(c->path());
    const tDROPTARGET onEvent{TLDROP_PANE_DATA, TLDROP_HIT_EVENT, 0, 4 * S, e};
    ASSERT_EQ(TimelineDrop_Drop(doc, requests, TLDROP_CMD_ASTAKES, TLDROP_ASTAKES, &onEvent), S_OK);
    EXPECT_EQ(events(t), 1);
    ASSERT_EQ(Event_GetTakeCount(e), 3);
    EXPECT_STRCASEEQ(mediaOf(e).c_str(), c->path().c_str());
    EXPECT_EQ(Event_GetTake(e, 1)->ntStrmLength, 2 * S);
    EXPECT_EQ(newestUndo(), TLDROP_UNDO_ADDTAKE);
    // As takes on an empty row: one event with a take of each file.
    YQTRACK* empty = addTrack();
    const tDROPTARGET emptyRow{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 1, 20 * S, nullptr};
    ASSERT_EQ(TimelineDrop_AddAsTakes(doc, requests, &emptyRow), S_OK);
    ASSERT_EQ(events(empty), 1);
    EXPECT_EQ(event(empty, 0)->ntStart, 20 * S);
    EXPECT_EQ(Event_GetTakeCount(event(empty, 0)), 2);
    EXPECT_EQ(trackCount(), 2);
}

TEST_F(TimelineDrop, ProbingAFileGivesItsStreamsLengths)
{
    NANOTIME audio = -1, video = -1;
    ASSERT_EQ(TimelineDrop_ProbeFile(a->path().c_str(), &audio, &video), S_OK);
    EXPECT_EQ(audio, 15 * S / 10);
    EXPECT_EQ(video, 0);
    ASSERT_EQ(TimelineDrop_ProbeFile(c->path().c_str(), &audio, nullptr), S_OK);
    EXPECT_EQ(audio, S / 4);
    EXPECT_TRUE(FAILED(TimelineDrop_ProbeFile(scratchPath("probe_missing.wav").c_str(), &audio, &video)));
    EXPECT_EQ(audio, 0);
    EXPECT_EQ(poolCount(), 0);  // probing adds nothing to the project
}

TEST_F(TimelineDrop, FileOpenPlacesMediaAtTheCursorOnANewTrack)
{
    YQOPENHANDLERS saved;
    FileOpen_GetHandlers(&saved);
    TimelineDrop_InstallOpenHandler();
    addTrack();
    // Without the Tracks window: at 0.
    ASSERT_EQ(FileOpen_OpenFile(a->path().c_str(), 0, -1), S_OK);
    ASSERT_EQ(trackCount(), 2);
    expectEvent(track(1), 0, 0, 15 * S / 10, *a);
    // With it: at the cursor, or at the start of the time selection.
    int viewHandle = 0;
    appdoubles::setTracksView(&viewHandle);
    appdoubles::shell().cursor = 7 * S;
    ASSERT_EQ(FileOpen_OpenFile(b->path().c_str(), 0, -1), S_OK);
    appdoubles::shell().selectionStart = 3 * S;
    appdoubles::shell().selectionLength = 2 * S;
    ASSERT_EQ(FileOpen_OpenFile(c->path().c_str(), 0, -1), S_OK);
    appdoubles::setTracksView(nullptr);
    ASSERT_EQ(trackCount(), 4);
    expectEvent(track(2), 0, 7 * S, 2 * S, *b);
    expectEvent(track(3), 0, 3 * S, S / 4, *c);
    // A file the library cannot read is refused.
    const std::string bad = scratchPath("open_bad.wav");
    ASSERT_TRUE(writeWholeFile(bad, "RIFF\x04\0\0\0WAVEjunk", 16));
    tOPENREQUEST r{};
    lstrcpynA(r.szPath, bad.c_str(), MAX_PATH);
    r.eKind = YQOPEN_AUDIO;
    EXPECT_TRUE(FAILED(TimelineDrop_OpenFiles(&r)));
    EXPECT_EQ(trackCount(), 4);
    DeleteFileA(bad.c_str());
    FileOpen_SetHandlers(&saved);
}

}  // namespace

namespace {

// A media record of an audio stream and a video stream, held by the test
// (not in any pool).
struct AudioVideoMedia {
    TestMedia audio{YQMT_AUDIO, 4 * S};
    TestMedia video{YQMT_VIDEO, 6 * S, 60};
    AudioVideoMedia(const char* path)
    {
        // The record the placement sees is the audio one with the video stream beside it.
        YQMEDIASTREAM* v = &video.stream;
        YqList_InsertList(audio.media.hStreams, -1, &v, 1);
        video.stream.pMedia = &audio.media;
        lstrcpynA(audio.media.szFilePath, path, MAX_PATH);
    }
    YQMEDIA* media() { return &audio.media; }
};

class TimelineDropVideo : public AppDocument {
protected:
    LONG trackCount() const { return doc->hTracks ? doc->hTracks->count : 0; }
    static LONG events(YQTRACK* t) { return t && t->hEvents ? t->hEvents->count : 0; }
    static YQTRACKEVENT* firstEvent(YQTRACK* t) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[0]; }
};

TEST_F(TimelineDropVideo, AudioAndVideoOutsideTheTracksGoToTheRulerAndANewTopTrackGrouped)
{
    addTrack(YQMT_AUDIO, "kept");
    AudioVideoMedia file("C:\\media\\clip.avi");
    const tDROPTARGET outside{TLDROP_PANE_DATA, TLDROP_HIT_OUTSIDE, -1, 2 * S, nullptr};
    YQTRACKEVENT* placed = nullptr;
    NANOTIME length = 0;
    ASSERT_EQ(TimelineDrop_AddFile(doc, file.media(), nullptr, &outside, FALSE, &length, &placed), S_OK);
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(events(ruler), 1);
    YQTRACKEVENT* v = firstEvent(ruler);
    EXPECT_EQ(v->ntStart, 2 * S);
    EXPECT_EQ(v->ntLength, 6 * S);
    ASSERT_EQ(trackCount(), 2);
    YQTRACK* top = trackAt(0);
    EXPECT_EQ(top->eMediaType, YQMT_AUDIO);
    ASSERT_EQ(events(top), 1);
    YQTRACKEVENT* a = firstEvent(top);
    EXPECT_EQ(placed, a);
    EXPECT_EQ(a->ntStart, 2 * S);
    EXPECT_EQ(a->ntLength, 4 * S);
    ASSERT_NE(a->pGroup, nullptr);
    EXPECT_EQ(a->pGroup, v->pGroup);
    EXPECT_STREQ(a->pGroup->pszName, "clip");
    EXPECT_STREQ(Track_GetDisplayName(trackAt(1)), "kept");
    // A second file finds the ruler taken: its audio goes to a new track at
    // the end, ungrouped, and the user is told that its video is not placed.
    AudioVideoMedia second("C:\\media\\other.avi");
    YqErrorHandler_DetailsInit();
    ASSERT_EQ(TimelineDrop_AddFile(doc, second.media(), nullptr, &outside, FALSE, nullptr, &placed),
              YQ_E_RULERTAKEN);
    EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_RULERTAKEN);
    char told[2048] = "";
    YqErrorHandler_GetText(YQERR_CTX_OPENFILES, YQ_E_RULERTAKEN, nullptr, FALSE, told, sizeof(told));
    EXPECT_NE(strstr(told, "The video of other.avi is not placed: the Video Ruler shows clip.avi."), nullptr) << told;
    EXPECT_EQ(events(ruler), 1);
    ASSERT_EQ(trackCount(), 3);
    EXPECT_EQ(firstEvent(trackAt(2)), placed);
    EXPECT_EQ(placed->pGroup, nullptr);
    // A file of video alone adds nothing then, and says so too.
    TestMedia alone(YQMT_VIDEO, 3 * S, 45);
    lstrcpynA(alone.media.szFilePath, "C:\\media\\alone.avi", MAX_PATH);
    YqErrorHandler_DetailsInit();
    EXPECT_EQ(TimelineDrop_AddFile(doc, &alone.media, nullptr, &outside, FALSE, nullptr, &placed), YQ_E_RULERTAKEN);
    EXPECT_EQ(placed, nullptr);
    EXPECT_EQ(trackCount(), 3);
    EXPECT_EQ(firstEvent(ruler), v);
    YqErrorHandler_GetText(YQERR_CTX_OPENFILES, YQ_E_RULERTAKEN, nullptr, FALSE, told, sizeof(told));
    EXPECT_NE(strstr(told, "The video of alone.avi is not placed"), nullptr) << told;
    YqErrorHandler_DetailsInit();
    // Audio only: no video, the audio at the top.
    AudioVideoMedia third("C:\\media\\third.avi");
    ASSERT_EQ(TimelineDrop_AddFile(doc, third.media(), nullptr, &outside, TRUE, nullptr, &placed), S_OK);
    ASSERT_EQ(trackCount(), 4);
    EXPECT_EQ(firstEvent(trackAt(0)), placed);
    EXPECT_EQ(events(ruler), 1);
}

// A file of sound and pictures dropped on the Video Ruler's lane (which has
// no track index) while the ruler shows another: its video takes the
// ruler's place - at the ruler event's start when dropped on the event,
// else at the drop time - and its sound a new track at the top at the same
// time, the two grouped; the first file's sound stays where it was.
void dropOnTheRulerLane(YQPROJECT* doc, bool onEvent, NANOTIME dropAt, NANOTIME placedAt)
{
    auto count = [](YQTRACK* t) -> LONG { return t && t->hEvents ? t->hEvents->count : 0; };
    auto first = [](YQTRACK* t) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[0]; };
    auto track = [&](LONG i) { return reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]; };
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    AudioVideoMedia clip("C:\\media\\clip.avi"), second("C:\\media\\second.avi");
    const tDROPTARGET outside{TLDROP_PANE_DATA, TLDROP_HIT_OUTSIDE, -1, S, nullptr};
    YQTRACKEVENT* placed = nullptr;
    ASSERT_EQ(TimelineDrop_AddFile(doc, clip.media(), nullptr, &outside, FALSE, nullptr, &placed), S_OK);
    ASSERT_EQ(count(ruler), 1);
    const tDROPTARGET lane{TLDROP_PANE_VIDEORULER, (DWORD)(onEvent ? TLDROP_HIT_EVENT : TLDROP_HIT_ROW), -1, dropAt,
                           onEvent ? first(ruler) : nullptr};
    YqErrorHandler_DetailsInit();
    ASSERT_EQ(TimelineDrop_AddFile(doc, second.media(), nullptr, &lane, FALSE, nullptr, &placed), S_OK);
    EXPECT_EQ(YqErrorHandler_GetLastError(), S_OK) << "nothing to tell";
    ASSERT_EQ(count(ruler), 1);
    YQTRACKEVENT* v = first(ruler);
    ASSERT_NE(v->pActiveTake, nullptr);
    EXPECT_EQ(v->pActiveTake->pMedia, second.media());
    EXPECT_EQ(v->ntStart, placedAt);
    ASSERT_EQ(doc->hTracks->count, 2);
    YQTRACKEVENT* sound = first(track(0));
    ASSERT_NE(sound->pActiveTake, nullptr);
    EXPECT_EQ(sound->pActiveTake->pMedia, second.media()) << "the new sound is on top";
    EXPECT_EQ(sound->ntStart, placedAt);
    ASSERT_NE(sound->pGroup, nullptr);
    EXPECT_EQ(sound->pGroup, v->pGroup);
    ASSERT_EQ(count(track(1)), 1);
    EXPECT_EQ(first(track(1))->pActiveTake->pMedia, clip.media()) << "the first file's sound stays";
}

// A file of sound and pictures dropped on the Video Ruler's lane (which has
// no track index) while the ruler shows another: its video takes the
// ruler's place - at the ruler event's start when dropped on the event,
// else at the drop time - and its sound a new track at the top at the same
// time, the two grouped; the first file's sound stays where it was.
TEST_F(TimelineDropVideo, AFileDroppedOnTheRulerEventTakesItsPlaceWithItsSoundOnTop)
{
    dropOnTheRulerLane(doc, true, 3 * S, S);
}

TEST_F(TimelineDropVideo, AFileDroppedOnTheRulerLanePastTheEventTakesTheRulerThere)
{
    dropOnTheRulerLane(doc, false, 9 * S, 9 * S);
}

TEST_F(TimelineDropVideo, AStillPictureTakesTheDefaultStillLength)
{
    TestMedia still(YQMT_VIDEO, S / 10, 1);
    lstrcpynA(still.media.szFilePath, "C:\\media\\still.bmp", MAX_PATH);
    YQTRACK* video = addTrack(YQMT_VIDEO);
    const tDROPTARGET row{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 0, S, nullptr};
    // A single video stream dropped on a track row is no event there.
    EXPECT_EQ(TimelineDrop_AddFile(doc, &still.media, nullptr, &row, FALSE, nullptr, nullptr), 1);
    EXPECT_EQ(events(video), 0);
    // Outside the tracks it goes onto the empty ruler, 5 s long.
    const tDROPTARGET outside{TLDROP_PANE_DATA, TLDROP_HIT_OUTSIDE, -1, S, nullptr};
    NANOTIME length = 0;
    ASSERT_EQ(TimelineDrop_AddFile(doc, &still.media, nullptr, &outside, FALSE, &length, nullptr), S_OK);
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_EQ(events(ruler), 1);
    EXPECT_EQ(firstEvent(ruler)->ntLength, 5 * S);
    EXPECT_EQ(length, 5 * S);  // the next file across time starts after it
    // The setting's length is used when it is set.
    const LONGLONG twoSeconds = 2 * S;
    appdoubles::setPref(TLDROP_PREF_STILLLENGTH, &twoSeconds, sizeof(twoSeconds));
    YQTRACKEVENT* e = nullptr;
    YQREGION take{};
    take.ntStrmLength = -1;
    ASSERT_EQ(TimelineDrop_AddEvent(doc, video, 0, 0, &take, &still.media, YQMT_VIDEO, &e), S_OK);
    EXPECT_EQ(e->ntLength, 2 * S);
    // A media type the file lacks is refused and adds nothing.
    const LONG before = trackCount();
    EXPECT_EQ(TimelineDrop_AddEvent(doc, nullptr, -1, 0, &take, &still.media, YQMT_AUDIO, &e), YQ_E_WRONGSTREAM);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(trackCount(), before);
}

}  // namespace

TEST_F(TimelineDropVideo, MediaPutOnTheRulerShowTheHiddenLaneAgain)
{
    constexpr LONG kPrefShowVideoRuler = 10093;
    appdoubles::setPref<LONG>(kPrefShowVideoRuler, 0);  // hidden by the lane's menu
    TestMedia clip(YQMT_VIDEO, 4 * S, 100);
    lstrcpynA(clip.media.szFilePath, "C:\\media\\clip.avi", MAX_PATH);
    YQTRACK* audio = addTrack(YQMT_AUDIO);
    YQREGION take{};
    take.ntStrmLength = -1;
    YQTRACKEVENT* e = nullptr;
    // Audio placed elsewhere leaves the lane hidden.
    TestMedia tone(YQMT_AUDIO, 4 * S, 0);
    ASSERT_EQ(TimelineDrop_AddEvent(doc, audio, 0, 0, &take, &tone.media, YQMT_AUDIO, &e), S_OK);
    EXPECT_EQ(0, Prefs_Long(kPrefShowVideoRuler, -1));
    ASSERT_EQ(TimelineDrop_AddEvent(doc, Project_GetVideoRulerTrack(doc), -1, S, &take, &clip.media, YQMT_VIDEO, &e),
              S_OK);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->fdwState & YQES_VIDEORULER);
    EXPECT_EQ(1, Prefs_Long(kPrefShowVideoRuler, -1)) << "the lane is shown again";
}
