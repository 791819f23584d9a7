// Recording into take files through the record callback: the 512-byte
// header with its JUNK padding, the frames as they came (or one channel of
// them), the peak file the kernel accepts, the take events on the timeline,
// one take and one region per loop pass, and a recording that delivers
// nothing leaving nothing behind.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include "recordfixture.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/markers.h"
#include "talun/undo.h"
#include "test_paths.h"
#include "recordingreach.h"

namespace {

const WAVEFORMATEX kStereo16 = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);

DWORD le32(const std::vector<BYTE>& b, size_t at)
{
    DWORD v = 0;
    memcpy(&v, &b[at], 4);
    return v;
}

std::string tag(const std::vector<BYTE>& b, size_t at) { return std::string((const char*)&b[at], 4); }

class RecordTake : public RecordDocument {
protected:
    void SetUp() override
    {
        RecordDocument::SetUp();
        appdoubles::setPref(YQPREF_POSTRECORDDIALOG, (LONG)0);
    }
    // The port's format, then the take files for the range.
    void begin(NANOTIME start, NANOTIME end, DWORD loop = 0, const WAVEFORMATEX& f = kStereo16)
    {
        code(17, 0, &f);
        ASSERT_EQ(S_OK, RecordTrack_OpenAll(doc, start, end, loop));
        path = RecordTrack_GetFilePath(track);
    }
    // The flush at the stop, then the close of the take files.
    void end(const WAVEFORMATEX& f = kStereo16)
    {
        code(1, 0, &f);
        ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    }
    // The peak object of the take's audio stream.
    IAudioPeak* livePeaks()
    {
        YQMEDIASTREAM* s = poolCount() ? Media_FindStream(poolAt(0), YQMT_AUDIO) : nullptr;
        return s ? s->Audio.pPeaks : nullptr;
    }
    // Records the frames as one session from the range's start.
    void record(const std::vector<BYTE>& frames, NANOTIME start, NANOTIME end, DWORD loop = 0,
                const WAVEFORMATEX& f = kStereo16, LONG chunk = 441)
    {
        begin(start, end, loop, f);
        const LONGLONG first = (LONGLONG)((double)start * 1e-7 * f.nSamplesPerSec + 0.5);
        const LONGLONG last = end > 0 ? (LONGLONG)((double)end * 1e-7 * f.nSamplesPerSec + 0.5) : -1;
        deliver(0, f, frames, chunk, first, loop ? first : -1, loop ? last : -1);
        this->end(f);
    }
    std::string path;
};

}  // namespace

// The take is the header of the Part's layout and the frames as they came;
// its peak file matches it; the event at the record start plays the take.
TEST_F(RecordTake, ATakeHoldsTheInputBehindA512ByteHeader)
{
    const std::vector<BYTE> frames = rampFrames(66150);
    record(frames, sec(1), -1);
    EXPECT_EQ(folder + "\\Vox Recording 1.wav", path);
    const std::vector<BYTE> file = readFile(path);
    ASSERT_EQ(512 + frames.size(), file.size());
    EXPECT_EQ("RIFF", tag(file, 0));
    EXPECT_EQ(frames.size() + 504, le32(file, 4));
    EXPECT_EQ("WAVE", tag(file, 8));
    EXPECT_EQ("fmt ", tag(file, 12));
    EXPECT_EQ(18u, le32(file, 16));
    WAVEFORMATEX stored{};
    memcpy(&stored, &file[20], 18);
    EXPECT_EQ(0, memcmp(&stored, &kStereo16, 16));
    EXPECT_EQ("JUNK", tag(file, 38));
    EXPECT_EQ(458u, le32(file, 42));
    for (size_t i = 46; i < 504; ++i)
        ASSERT_EQ(0, file[i]) << "padding byte " << i;
    EXPECT_EQ("data", tag(file, 504));
    EXPECT_EQ(frames.size(), le32(file, 508));
    EXPECT_TRUE(std::vector<BYTE>(file.begin() + 512, file.end()) == frames) << "the frames as delivered";
    EXPECT_EQ(1, peaksValid(path));

    ASSERT_EQ(1, poolCount());
    YQMEDIA* m = poolAt(0);
    EXPECT_EQ(0u, m->fdwMedia & (YQMF_RECORDING));
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(66150, s->Audio.ccLength);
    EXPECT_EQ(15000000, s->ntLength);
    ASSERT_EQ(1, track->hEvents->count);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(sec(1), e->ntStart);
    EXPECT_EQ(15000000, e->ntLength);
    EXPECT_EQ(YQES_RECORDED, e->fdwState & (YQES_RECORDED | YQES_RECORDING));
    ASSERT_EQ(1, Event_GetTakeCount(e));
    ASSERT_NE(nullptr, e->pActiveTake);
    EXPECT_EQ(m, e->pActiveTake->pMedia);
    EXPECT_EQ(0, e->pActiveTake->ntStrmStart);
    EXPECT_STREQ("Vox Recording 1", e->pActiveTake->pszName);
}

// The channel modes write one channel of stereo input, or both mixed to one.
TEST_F(RecordTake, TheChannelModesWriteMonoTakes)
{
    const std::vector<BYTE> frames = rampFrames(30000, 11);
    for (LONG mode : {YQRCM_LEFT, YQRCM_RIGHT, YQRCM_MIX}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(S_OK, RecordTrack_SetChannelMode(track, mode));
        record(frames, 0, -1);
        const std::vector<BYTE> file = readFile(path);
        ASSERT_EQ(512u + 30000 * 2, file.size());
        WAVEFORMATEX stored{};
        memcpy(&stored, &file[20], 18);
        EXPECT_EQ(1, stored.nChannels);
        EXPECT_EQ(2, stored.nBlockAlign);
        EXPECT_EQ(88200u, stored.nAvgBytesPerSec);
        EXPECT_EQ(60000u, le32(file, 508));
        size_t wrong = 0;
        for (size_t i = 0; i < 30000; ++i) {
            short l, r, got;
            memcpy(&l, &frames[i * 4], 2);
            memcpy(&r, &frames[i * 4 + 2], 2);
            memcpy(&got, &file[512 + i * 2], 2);
            const short want = mode == YQRCM_LEFT ? l : mode == YQRCM_RIGHT ? r : (short)(((int)l + r) / 2);
            wrong += got != want;
        }
        EXPECT_EQ(0u, wrong);
        EXPECT_EQ(1, peaksValid(path));
    }
}

// A recording that delivers nothing leaves no file, no media entry and no event.
TEST_F(RecordTake, ARecordingWithoutFramesLeavesNothing)
{
    record({}, sec(2), -1);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(peakPath(path)));
    EXPECT_EQ(0, poolCount());
    EXPECT_EQ(0, track->hEvents->count);
}

// Three passes of a loop of one second give three takes of one event, each
// a pass of the file, and three regions in the file's summary information.
TEST_F(RecordTake, ALoopRecordingOfThreePassesGivesThreeTakesAndRegions)
{
    const std::vector<BYTE> frames = rampFrames(3 * 44100, 5);
    record(frames, sec(1), sec(2), 1);
    const std::vector<BYTE> file = readFile(path);
    ASSERT_GE(file.size(), 512 + frames.size());
    EXPECT_EQ(frames.size(), le32(file, 508));
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), file.begin() + 512)) << "the passes one after the other";
    ASSERT_EQ(1, track->hEvents->count);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(sec(1), e->ntStart);
    EXPECT_EQ(sec(1), e->ntLength);
    ASSERT_EQ(3, Event_GetTakeCount(e));
    for (LONG j = 0; j < 3; ++j) {
        YQREGION* t = Event_GetTake(e, j);
        EXPECT_EQ(j * sec(1), t->ntStrmStart) << j;
        EXPECT_EQ(sec(1), t->ntStrmLength) << j;
        EXPECT_EQ("Vox Recording 1 Take " + std::to_string(j + 1), std::string(t->pszName));
    }
    HYQFILE summary = nullptr;
    ASSERT_LE(0, YqOpenFile(&summary, path.c_str(), YQOPEN_INFO));
    HYQLIST regions = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&regions, sizeof(void*), 0, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr));
    EXPECT_LE(0, YqGetSummaryInfo(summary, regions, YQSUMMARY_REGIONS));
    YqCloseFile(summary);
    ASSERT_EQ(3, regions->count);
    for (LONG j = 0; j < 3; ++j) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(regions->storage)[j];
        EXPECT_EQ(j * sec(1), m->position);
        EXPECT_EQ(sec(1), m->length);
        EXPECT_EQ("Record Take " + std::to_string(j + 1), std::string(m->name));
    }
    YqList_Destroy(regions);
    EXPECT_EQ(1, peaksValid(path));
}

// Without a take per pass a bounded recording keeps the range's length.
TEST_F(RecordTake, ABoundedRecordingKeepsTheRangesLength)
{
    ASSERT_EQ(S_OK, RecordTrack_SetTakePerPass(track, FALSE));
    record(rampFrames(66150), 0, sec(1));
    EXPECT_EQ(44100 * 4u, takeData(path).size());
    EXPECT_EQ(1, peaksValid(path));
}

// Recording over an event splits it at the range: the middle part plays
// the new take and keeps its earlier one.
TEST_F(RecordTake, ARecordingOverAnEventSplitsItAtTheRange)
{
    TestMedia old(YQMT_AUDIO, sec(10));
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, track, 0, sec(3)));
    YQREGION templ{};
    templ.ntStrmLength = sec(3);
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, &old.media, &templ, 0, TRUE, TRUE));
    record(rampFrames(44100), sec(1), sec(2));
    ASSERT_EQ(3, track->hEvents->count);
    YQTRACKEVENT* mid = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[1];
    EXPECT_EQ(sec(1), mid->ntStart);
    EXPECT_EQ(sec(1), mid->ntLength);
    ASSERT_EQ(2, Event_GetTakeCount(mid));
    EXPECT_EQ(poolAt(0), mid->pActiveTake->pMedia);
    EXPECT_EQ(0, mid->pActiveTake->ntStrmStart);
    for (LONG i : {0, 2}) {
        YQTRACKEVENT* side = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[i];
        EXPECT_EQ(&old.media, side->pActiveTake->pMedia) << i;
        EXPECT_EQ(0u, side->fdwState & (YQES_RECORDING | YQES_RECORDED)) << i;
    }
}

// While an open-ended take records its event grows ahead of the data, and
// its stream draws from the live peaks; the next take goes into the file
// opened when the last one closed.
TEST_F(RecordTake, AnOpenEndedTakeGrowsAndTheNextFileIsReady)
{
    begin(0, -1);
    ASSERT_EQ(1, track->hEvents->count);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(1000000, e->ntLength);
    RecordFile_TakeGrownFlag();
    // A full square wave: peaks of -20000 and 20000 on both channels.
    std::vector<BYTE> frames(5 * 44100 * 4);
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const short v = (i / 2) % 100 < 50 ? 20000 : -20000;
        memcpy(&frames[i * 2], &v, 2);
    }
    deliver(0, kStereo16, frames, 4410, 0);
    EXPECT_TRUE(RecordFile_TakeGrownFlag());
    EXPECT_FALSE(RecordFile_TakeGrownFlag());
    EXPECT_GT(e->ntLength, sec(2)) << "grown with the written buffers";
    EXPECT_LT(e->ntLength, sec(6));
    YQMEDIASTREAM* s = Media_FindStream(poolAt(0), YQMT_AUDIO);
    ASSERT_NE(nullptr, s->Audio.pPeaks);
    const IAudioPeak* live = s->Audio.pPeaks;
    EXPECT_EQ(1, s->Audio.pPeaks->IsValid());
    short out[4 * 4] = {};
    int made = 0;
    ASSERT_EQ(S_OK, s->Audio.pPeaks->GetPeaks16(0, 4 * 4096, out, 4, &made));
    EXPECT_EQ(4, made);
    for (int i = 0; i < 4 * 2; ++i) {
        EXPECT_NEAR(-20000, out[2 * i], 256) << i;
        EXPECT_NEAR(20000, out[2 * i + 1], 256) << i;
    }
    void* unknown = nullptr;
    EXPECT_EQ(S_OK, s->Audio.pPeaks->QueryInterface(IID_IUnknown, &unknown));
    static_cast<IUnknown*>(unknown)->Release();
    code(1, 0, &kStereo16);
    const std::string first = RecordTrack_GetFilePath(track);
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, TRUE, 0));
    EXPECT_NE(live, s->Audio.pPeaks) << "the stream lost the live peaks";
    EXPECT_EQ(sec(5), e->ntLength);
    const std::string next = RecordTrack_GetFilePath(track);
    EXPECT_EQ(folder + "\\Vox Recording 2.wav", next);
    EXPECT_TRUE(exists(next)) << "ready for the next recording";
    EXPECT_EQ(5 * 44100 * 4u, takeData(first).size());
    EXPECT_EQ(1, peaksValid(first));
}

// A take longer than the live peak ring gets no peak file; the take itself is whole.
TEST_F(RecordTake, ATakeLongerThanThePeakRingGetsNoPeakFile)
{
    const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 8000, 8);
    std::vector<BYTE> frames((16384 * 512 + 1) * 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (BYTE)(i * 13);
    begin(0, -1, 0, f);
    deliver(0, f, frames, 65536, 0);
    // The live peaks of the take's start were overwritten by the ring: they
    // read as a hatch; the newest read as the data.
    IAudioPeak* live = livePeaks();
    ASSERT_NE(nullptr, live);
    short out[4 * 4] = {};
    int made = 0;
    ASSERT_EQ(S_OK, live->GetPeaks16(0, 4 * 512, out, 4, &made));
    ASSERT_EQ(4, made);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ((i & 1) ? -32760 : 0, out[(i * 2 + c) * 2]) << i;
            EXPECT_EQ((i & 1) ? 32760 : 0, out[(i * 2 + c) * 2 + 1]) << i;
        }
    const LONGLONG last = (LONGLONG)(frames.size() / 2) - 2 * 12288;
    ASSERT_EQ(S_OK, live->GetPeaks16(last, 512, out, 1, &made));
    EXPECT_EQ(1, made);
    EXPECT_LT(out[0], 0) << "the bytes of the newest peaks span the 8-bit range";
    EXPECT_GT(out[1], 0);
    end(f);
    EXPECT_EQ(frames.size(), takeData(path).size());
    EXPECT_FALSE(exists(peakPath(path)));
}

// The track's display name cannot lead the take file out of the record folder.
TEST_F(RecordTake, TheTrackNameStaysInsideTheRecordFolder)
{
    ASSERT_EQ(S_OK, Track_SetName(doc, track, "..\\..\\x:y"));
    record(rampFrames(1000), 0, -1);
    EXPECT_EQ(folder + "\\.._.._x_y Recording 1.wav", path);
    EXPECT_TRUE(exists(path));
}

// The Windows half of recordfull_test.py: a take into a record folder on a
// small volume that fills up.  The recording stops writing, the record
// failure is raised, and the take keeps the frames that reached the disk in
// a valid file (the script reads it with wave, sox and numpy).
TEST_F(RecordTake, DISABLED_ADiskFullEndsTheTakeWithWhatWasCaptured)
{
    const char* volume = getenv("TALUN_RECORD_FOLDER");
    if (!volume)
        GTEST_FAIL() << "run from recordfull_test.py";
    lstrcpynA(doc->szRecordFolder, volume, MAX_PATH);
    const std::vector<BYTE> frames = rampFrames(44100 * 5);
    begin(0, -1);
    deliver(0, kStereo16, frames, 4410, 0);
    EXPECT_TRUE(PlayEngine_IsRecordFailed()) << "the full volume is reported";
    code(1, 0, &kStereo16);
    RecordTrack_CloseAll(doc, FALSE, 0);
    const std::vector<BYTE> file = readFile(path);
    ASSERT_GT(file.size(), 512u) << "the captured frames are kept";
    EXPECT_LT(file.size(), 512 + frames.size()) << "the volume was full before the end";
    DWORD data = 0, riff = 0;
    memcpy(&riff, &file[4], 4);
    memcpy(&data, &file[508], 4);
    EXPECT_EQ(file.size() - 512, data);
    EXPECT_EQ(data + 504, riff);
    EXPECT_TRUE(std::equal(file.begin() + 512, file.end(), frames.begin()));
    ASSERT_EQ(1, track->hEvents->count);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_NEAR((double)data / 4 / 44100 * 1e7, (double)e->ntLength, 1.0) << "the event covers what was kept";
    doc->szRecordFolder[0] = 0;
}

// The take events are one undo action: undoing it gives the track back as
// it was before the recording started.
TEST_F(RecordTake, UndoTakesTheTakeEventsBack)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    UndoHist_Destroy(doc);
    ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, track, sec(4), sec(1)));
    record(rampFrames(44100), sec(1), sec(2));
    ASSERT_EQ(2, track->hEvents->count);
    LONG code = 0;
    ASSERT_EQ(S_OK, UndoHist_GetNewestActionCode(doc, &code));
    EXPECT_EQ(31, code);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    ASSERT_EQ(1, track->hEvents->count);
    const YQTRACKEVENT* kept = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(sec(4), kept->ntStart);
    EXPECT_EQ(sec(1), kept->ntLength);
    EXPECT_TRUE(exists(path)) << "the take file stays for redo";
}

// An undo while the transport records reads the recording track's events
// back: the event that receives the take goes on growing and gets the take
// when the recording ends, though the stored event lost its recording mark.
TEST_F(RecordTake, UndoDuringTheRecordingKeepsTheTakesEvent)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    UndoHist_Destroy(doc);
    ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
    const std::vector<BYTE> frames = rampFrames(44100);
    const size_t half = frames.size() / 2;
    begin(0, -1);
    deliver(0, kStereo16, std::vector<BYTE>(frames.begin(), frames.begin() + half), 441, 0);
    ASSERT_EQ(1, track->hEvents->count);
    // An edit of the track while it records, then its undo.
    ASSERT_EQ(S_OK, Undo_BeginAction(doc, 56));
    ASSERT_EQ(S_OK, Undo_SaveTrack(doc, nullptr, track, 1, FALSE));
    YQTRACKEVENT* other = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&other, doc, track, sec(5), sec(1)));
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    static_cast<tUNDOHISTORY*>(doc->Undo.pHistory)->fRecording = 1;
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    static_cast<tUNDOHISTORY*>(doc->Undo.pHistory)->fRecording = 0;
    ASSERT_EQ(1, track->hEvents->count);
    deliver(0, kStereo16, std::vector<BYTE>(frames.begin() + half, frames.end()), 441, (LONGLONG)(half / 4));
    this->end();
    ASSERT_EQ(1, track->hEvents->count);
    const YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    ASSERT_NE(e->pActiveTake, nullptr);
    EXPECT_STREQ("Vox Recording 1", e->pActiveTake->pszName) << "the recording's take, not its placeholder";
    EXPECT_NEAR(1e7, (double)e->ntLength, 1.0) << "the event covers the whole recording";
    const std::vector<BYTE> file = readFile(path);
    ASSERT_EQ(512 + frames.size(), file.size());
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), file.begin() + 512)) << "every frame in the take";
}

// A port whose format changes while a take holds frames ends the take with
// what it holds; an input of the extensible layout is recorded under its
// sub-format's tag.
TEST_F(RecordTake, AFormatChangeEndsTheTakeAndExtensibleInputGetsItsTag)
{
    const std::vector<BYTE> frames = rampFrames(30000);
    begin(0, -1);
    deliver(0, kStereo16, frames, 441, 0);
    const WAVEFORMATEX other = waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16);
    code(17, 0, &other);
    EXPECT_TRUE(PlayEngine_IsRecordFailed());
    deliver(0, other, rampFrames(10000, 3), 480, 30000);
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    std::vector<BYTE> file = readFile(path);
    ASSERT_EQ(512 + frames.size(), file.size());
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), file.begin() + 512));
    WAVEFORMATEX stored{};
    memcpy(&stored, &file[20], 18);
    EXPECT_EQ(44100u, stored.nSamplesPerSec);
    EXPECT_EQ(1, peaksValid(path));

    WAVEFORMATEXTENSIBLE x{};
    x.Format = waveFormat(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32);
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = 32;
    x.dwChannelMask = 3;
    x.SubFormat = {WAVE_FORMAT_IEEE_FLOAT, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    std::vector<BYTE> floats(4000 * 8);
    for (size_t i = 0; i < floats.size() / 4; ++i) {
        const float v = (float)((int)(i % 200) - 100) / 128.0f;
        memcpy(&floats[i * 4], &v, 4);
    }
    begin(0, -1, 0, x.Format);
    deliver(0, x.Format, floats, 400, 0);
    end(x.Format);
    file = readFile(path);
    ASSERT_EQ(512 + floats.size(), file.size());
    memcpy(&stored, &file[20], 18);
    EXPECT_EQ(WAVE_FORMAT_IEEE_FLOAT, stored.wFormatTag);
    EXPECT_EQ(0, stored.cbSize);
    EXPECT_EQ(8, stored.nBlockAlign);
    EXPECT_TRUE(std::equal(floats.begin(), floats.end(), file.begin() + 512));
    EXPECT_EQ(1, peaksValid(path));
}

// While a loop records, the live peaks show the current pass: the second
// pass's quieter frames from the loop's start, nothing yet beyond them.
TEST_F(RecordTake, TheLivePeaksOfALoopShowTheCurrentPass)
{
    std::vector<BYTE> frames((44100 + 22050) * 4);
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const short level = i / 2 < 44100 ? 20000 : 2000;
        const short v = (i / 2) % 64 < 32 ? level : (short)-level;
        memcpy(&frames[i * 2], &v, 2);
    }
    begin(sec(1), sec(2), 1);
    deliver(0, kStereo16, frames, 441, 44100, 44100, 88200);
    IAudioPeak* live = livePeaks();
    ASSERT_NE(nullptr, live);
    short out[2 * 4] = {};
    int made = 0;
    ASSERT_EQ(S_OK, live->GetPeaks16(0, 2 * 4096, out, 2, &made));
    ASSERT_EQ(2, made);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(-2000, out[c * 2], 256) << c;
        EXPECT_NEAR(2000, out[c * 2 + 1], 256) << c;
    }
    ASSERT_EQ(S_OK, live->GetPeaks16(33075, 512, out, 1, &made));
    EXPECT_EQ(1, made);
    EXPECT_EQ(0, out[0]) << "beyond the pass's recorded part";
    EXPECT_EQ(0, out[1]);
    end();
}

// The Windows half of recordloop_test.py: a loop recording of three passes
// into the script's folder, whose regions the script reads from the file.
TEST_F(RecordTake, DISABLED_WritesALoopTake)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from recordloop_test.py";
    lstrcpynA(doc->szRecordFolder, out.c_str(), MAX_PATH);
    record(rampFrames(3 * 44100, 5), sec(1), sec(2), 1);
    EXPECT_EQ(out + "\\Vox Recording 1.wav", path);
    ASSERT_EQ(1, track->hEvents->count);
    EXPECT_EQ(3, Event_GetTakeCount(reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0]));
    doc->szRecordFolder[0] = 0;
}
