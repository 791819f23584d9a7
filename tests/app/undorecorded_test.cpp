// undorecorded_test.cpp - events of a recording read back by undo while the
// transport is stopped: a take still named after the recording gets its
// file's name and the recording marks are cleared; and the take names.
#include <string>
#include "mediafixture.h"
#include "talun/recording.h"
#include "talun/undo.h"

namespace {

YQTRACKEVENT* eventAt(YQTRACK* t, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i]; }

class UndoRecorded : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        // Two seconds of stereo 16-bit silence.
        wav = std::make_unique<WavFile>(scratchPath("Vocal Take 3.wav"), waveFormat(1, 2, 44100, 16),
                                        std::vector<unsigned char>(44100 * 2 * 4, 0));
        ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, wav->path().c_str(), nullptr, &media)));
        ASSERT_EQ(S_OK, Project_AddTrack(&track, doc, YQMT_AUDIO, -1, "Vocal"));
    }
    void TearDown() override
    {
        MediaDocument::TearDown();
        wav.reset();
    }
    YQTRACKEVENT* recordedEvent(LPCSTR takeName, double rate, DWORD state)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, track, (NANOTIME)YQ_NT_SECOND, YQ_NT_SECOND / 2));
        YQREGION templ{};
        templ.ntStrmLength = YQ_NT_SECOND / 2;
        templ.pszName = const_cast<LPSTR>(takeName);
        EXPECT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, TRUE));
        e->dRate = rate;
        e->fdwState |= state;
        return e;
    }
    // Saves the track's events, moves the event and undoes the move.
    YQTRACKEVENT* undoneMove(YQTRACKEVENT* e)
    {
        EXPECT_EQ(S_OK, Undo_BeginAction(doc, 56));
        EXPECT_EQ(S_OK, Undo_SaveTrack(doc, nullptr, track, 1, FALSE));
        Event_SetStart(doc, e, 5 * (NANOTIME)YQ_NT_SECOND, nullptr);
        Undo_MarkChanged(doc);
        EXPECT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        DWORD bits = 0;
        EXPECT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
        EXPECT_EQ(1, track->hEvents->count);
        return track->hEvents->count == 1 ? eventAt(track, 0) : nullptr;
    }

    std::unique_ptr<WavFile> wav;
    YQMEDIA* media = nullptr;
    YQTRACK* track = nullptr;
};

// The stored event keeps the low half of its state only, so a read-back
// event is never marked as recording any more: the take's name is mended,
// the length stays, and no recording mark is left.
TEST_F(UndoRecorded, ATakeNamedAfterTheRecordingGetsItsFilesName)
{
    char title[MAX_PATH];
    Media_GetTitle(wav->path().c_str(), title, MAX_PATH);
    const struct {
        const char* what;
        const char* takeName;
        DWORD state;
        const char* nameAfter;
    } cases[] = {
        {"marked as recording", YQ_RECORDING_TAKE_NAME, YQES_RECORDING | YQES_RECORDED, title},
        {"recorded", YQ_RECORDING_TAKE_NAME, YQES_RECORDED, title},
        {"a take the user named", "Lead line", YQES_RECORDING, "Lead line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        YQTRACKEVENT* back = undoneMove(recordedEvent(c.takeName, 2.0, c.state));
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->pActiveTake, nullptr);
        EXPECT_STREQ(c.nameAfter, back->pActiveTake->pszName);
        EXPECT_EQ((NANOTIME)YQ_NT_SECOND / 2, back->ntLength);
        EXPECT_EQ(0u, back->fdwState & (YQES_RECORDING | YQES_RECORDED));
        EXPECT_EQ((NANOTIME)YQ_NT_SECOND, back->ntStart) << "the undo itself took place";
        Track_DeleteAllEvents(doc, track);
    }
}

TEST(MediaTitle, NameWithoutFolderAndExtension)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\media\\Vocal Take 3.wav", "Vocal Take 3"},
        {"C:/media/mix.final.aif", "mix.final"},
        {"D:noext", "noext"},
        {"C:\\media\\.hidden", ".hidden"},
        {"plain.wav", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[MAX_PATH];
        Media_GetTitle(c.path, out, MAX_PATH);
        EXPECT_STREQ(c.title, out) << c.path;
    }
    char small[5];
    Media_GetTitle("C:\\a\\abcdefgh.wav", small, sizeof(small));
    EXPECT_STREQ("abcd", small) << "cut to the buffer, still terminated";
}

}  // namespace
