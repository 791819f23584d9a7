// undo_test.cpp - the undo history files and undo/redo of edits: after an
// undo the project's deep dump equals the dump before the edit, after a redo
// the dump after it; the history files keep their RIFF layout.
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "appfixture.h"
#include "projectdump.h"
#include "talun/projstream.h"
#include "talun/undo.h"
#include "undofiles.h"

namespace {

// The list keeps untyped storage that is read here as an array of pointers. The index is not
// checked against count and the cast is not checked against what the list holds, so the caller
// must name the right T and a valid position.
template <typename T> T* item(HYQLIST l, LONG i) { return reinterpret_cast<T**>(l->storage)[i]; }

using undofiles::fileBytes;
using undofiles::u32;

// Every track written deep through the project stream, then the text dump.
std::string deepDump(YQPROJECT* doc)
{
    // Gathers the tracks and then the project settings in one memory stream, so the order of the
    // tracks is part of the result. The hex of those bytes is joined with the text dump, which
    // lets a test compare two whole project states as strings.
    IStream* s = nullptr;
    EXPECT_EQ(S_OK, Stream_CreateOnHGlobal(nullptr, TRUE, &s));
    for (LONG i = 0; i < doc->hTracks->count; ++i)
        EXPECT_EQ(S_OK, ProjStream_Write(item<YQTRACK>(doc->hTracks, i), YQTAG_TRACK, nullptr, s, TRUE, nullptr));
    EXPECT_EQ(S_OK, ProjStream_Write(doc, YQKIND_SETTINGS, nullptr, s, TRUE, nullptr));
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> bytes((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    // The writes leave the stream's position behind the last byte; without going back to the start
    // the Read would find nothing. The size comes from Stat, so the buffer fits the whole stream.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!bytes.empty())
        s->Read(bytes.data(), (ULONG)bytes.size(), &got);
    s->Release();
    return dump::hexOf(bytes.data(), bytes.size()) + "\n" + dump::project(doc);
}

// The pointer belongs to the project and is good only while the project lives; copy the paths out
// of it before a Project_Destroy.
tUNDOHISTORY* hist(YQPROJECT* doc) { return static_cast<tUNDOHISTORY*>(doc->Undo.pHistory); }

// Checks the layout of a history file: RIFF size, action chain, item sizes
// and pad bytes.  Gives the number of live actions or -1.
int checkLayout(const std::vector<BYTE>& b, const tUNDOFILE& f)
{
    // The 12 byte file header is the tag RIFF, a size and the tag UEDL. The length is tested first
    // so that the two tags can be read.
    if (b.size() < 12 || u32(b, 0) != mmioFOURCC('R', 'I', 'F', 'F') || u32(b, 8) != mmioFOURCC('U', 'E', 'D', 'L'))
        return -1;
    size_t at = 12;
    int actions = 0;
    // The oldest action has nothing before it, so its back link is expected to name itself, at
    // offset 12.
    DWORD previous = 12;
    // The walk stops at the write position the history keeps in memory, not at the end of the
    // file, since bytes of discarded or undone actions may still lie behind it.
    while (at < (size_t)f.lWritePos) {
        // Each action is a LIST of type edit that opens with a fmt chunk. The chunk's data starts
        // 20 bytes into the action and is 152 bytes long, so the items begin at 20 + 152 = 172.
        if (u32(b, at) != mmioFOURCC('L', 'I', 'S', 'T') || u32(b, at + 8) != mmioFOURCC('e', 'd', 'i', 't') ||
            u32(b, at + 12) != mmioFOURCC('f', 'm', 't', ' ') || u32(b, at + 16) != 152 || u32(b, at + 20) != 172)
            return -1;
        // The actions are chained both ways: the field at +164 holds the offset of the action
        // before, the one at +168 the offset just behind this one. The latter must agree with the
        // list size, which leaves out the 8 bytes of tag and size: an action at 12 with list size
        // 210 ends at 230.
        if (u32(b, at + 164) != previous || u32(b, at + 168) != at + 8 + u32(b, at + 4))
            return -1;
        const size_t end = u32(b, at + 168);
        size_t it = at + 172;
        DWORD items = 0;
        while (it < end) {
            const DWORD size = u32(b, it + 4);
            // RIFF chunks start at even offsets, so an odd payload is followed by one zero byte
            // that the item's size does not count. The bounds test comes first because the item
            // may be the last thing in the file.
            if (size & 1) {
                if (it + 8 + size >= b.size() || b[it + 8 + size] != 0)
                    return -1;
            }
            it += 8 + size + (size & 1);
            ++items;
        }
        // The items must fill the action exactly, neither short of its end nor past it, and their
        // number must match the count stored at +32.
        if (it != end || items != u32(b, at + 32))
            return -1;
        previous = (DWORD)at;
        at = end;
        ++actions;
    }
    // The RIFF size counts the 4 bytes of the UEDL tag and the live actions only. One action of
    // 218 bytes gives 4 + 218 = 222.
    if (u32(b, 4) != 4 + (DWORD)(at - 12))
        return -1;
    return actions;
}

// Fixture for the history tests: a project with five audio tracks, T0 to T4, of two events each,
// and empty histories. Many expected numbers below, such as track positions, an item at offset 184
// or an edit count of 1, rest on this start.
class Undo : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        ASSERT_NE(hist(doc), nullptr);
        for (int i = 0; i < 5; ++i) {
            char name[16];
            snprintf(name, sizeof(name), "T%d", i);
            YQTRACK* t = addTrack(YQMT_AUDIO, name);
            // Track i gets a one second event at i and a half second one at i + 2, so T4 has them
            // at 4 s and 6 s. No two tracks look the same, and a mixed-up track shows in the dump.
            addEvent(t, sec(i), sec(1));
            addEvent(t, sec(i + 2), sec(0.5));
        }
        // Clearing comes last, so whatever building the tracks may have recorded does not count as
        // an action in a test.
        UndoHist_Clear(doc);
    }
    YQTRACK* track(LONG i) { return item<YQTRACK>(doc->hTracks, i); }
    LONG undoCount()
    {
        // The second argument picks the question: 0 asks for the number of undo actions, 2 for the
        // number of redo actions, and 1, used further down, for an action's header. The result
        // code is dropped here; n starts at 0.
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    LONG redoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 2, 0, &n);
        return (LONG)n;
    }
    // Takes back or repeats one whole action, however many items it holds. With nothing to undo it
    // still gives S_OK, so a loop over it must end on the counts and not on the result.
    HRESULT step(LONG command)
    {
        DWORD bits = 0;
        return UndoHist_UndoRedoStep(doc, command, &bits);
    }
};

// ---- edit families ----
struct EditCase {
    const char* name;
    std::function<void(YQPROJECT*)> edit;
};

void addTwoTracks(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 30);
    for (LONG at : {3, 4}) {
        YQTRACK* t = nullptr;
        ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, at, at == 3 ? "new A" : "new B"));
        // An added track is saved after it is made, as there is nothing to save before. This is
        // the reverse of the other edits, which save the old state first.
        Undo_SaveTrack(doc, nullptr, t, 9, FALSE);
    }
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void deleteTrack(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 33);
    YQTRACK* t = item<YQTRACK>(doc->hTracks, 1);
    // Must come before the delete: undo rebuilds the track with its events from this item, and t
    // is not to be used after Project_DeleteTrack.
    Undo_SaveTrack(doc, nullptr, t, 10, FALSE);
    ASSERT_EQ(S_OK, Project_DeleteTrack(doc, t, TRUE));
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void moveTrack(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 34);
    // track 0 goes to 3: undo moves it from 3 back to 0, redo from 0 to 3
    Undo_SaveTrackValue(doc, nullptr, 0, 3, 3, 0, 11, FALSE);
    ASSERT_EQ(S_OK, YqList_MoveRange(doc->hTracks, 0, 3, 1));
    Project_RenumberTracks(doc);
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void renameTrack(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 20);
    Undo_SaveTrack(doc, nullptr, item<YQTRACK>(doc->hTracks, 2), 12, FALSE);
    Track_SetName(doc, item<YQTRACK>(doc->hTracks, 2), "renamed");
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void moveEvents(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 56);
    YQTRACK* t = item<YQTRACK>(doc->hTracks, 4);
    // One item taken before both changes covers them together, since it holds the track with its
    // events; a single undo step then brings back the start time and the deleted event.
    Undo_SaveTrack(doc, nullptr, t, 1, FALSE);
    Event_SetStart(doc, item<YQTRACKEVENT>(t->hEvents, 0), sec(9), nullptr);
    Track_DeleteEventAt(doc, t, 0, TRUE);
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void oneEvent(YQPROJECT* doc)
{
    // Event edits have their own begin, mark and end calls, and the three must not be mixed with
    // those of the track family. The last argument of the end call forces an action with no items
    // to be kept; here it is FALSE because an item was saved.
    Undo_BeginEventAction(doc, 97);
    YQTRACKEVENT* e = item<YQTRACKEVENT>(item<YQTRACK>(doc->hTracks, 1)->hEvents, 1);
    Undo_SaveEvent(doc, e, 2);
    Event_SetName(doc, e->pTrack, e, "changed");
    Event_SetGain(e, TRUE, 0.25);
    Undo_MarkEventActionChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndEventAction(doc, FALSE, FALSE));
}

void audioSettings(YQPROJECT* doc)
{
    Undo_BeginAction(doc, 310);
    YQTRACK* t = item<YQTRACK>(doc->hTracks, 0);
    Undo_SaveTrack(doc, nullptr, t, 13, FALSE);
    // The level is written straight into the track, so nothing but the item saved just before
    // knows the old value.
    t->Audio.flLevel = 0.125f;
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
}

void projectSettings(YQPROJECT* doc)
{
    // Project settings use the third family of begin, mark and end calls. The item is saved before
    // the tempo changes, and both the tempo and its undo show in the dump through the settings
    // written there.
    Undo_BeginProjectAction(doc, 503);
    Undo_SaveProjectItem(doc, nullptr, nullptr, 15, FALSE);
    doc->Time.dTempo = 97.0;
    Undo_MarkProjectActionChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndProjectAction(doc, FALSE));
}

// One action of one track effect item whose payload is the 13 bytes of the
// effect snapshot it was recorded from.
const BYTE kThirteen[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

void recordThirteenBytes(YQPROJECT* doc)
{
    // Records a finished action in one call, without a begin and end pair. The payload is taken
    // from the snapshot stream while fFxFromSnapshot is set, and the flag is dropped again right
    // after so that later records do not use the snapshot.
    IStream* snap = nullptr;
    ASSERT_EQ(S_OK, Stream_CreateOnHGlobal(nullptr, TRUE, &snap));
    ULONG put = 0;
    snap->Write(kThirteen, sizeof(kThirteen), &put);
    doc->Undo.pstmFxSnapshot = snap;
    doc->Undo.fFxFromSnapshot = 1;
    tUNDOREQUEST r{};
    r.lCode = 1102;
    ASSERT_EQ(S_OK, UndoHist_Record(doc, &r));
    doc->Undo.fFxFromSnapshot = 0;
}

// Each entry must work on the fixture's five tracks, change the deep dump and leave exactly one
// undo action, or the test that runs the table fails. Every case is undone before the next, so the
// entries do not depend on their order.
const EditCase kEdits[] = {
    {"add two tracks at 3 and 4", addTwoTracks},
    {"delete a track", deleteTrack},
    {"move a track", moveTrack},
    {"rename a track", renameTrack},
    {"move and delete events", moveEvents},
    {"one event's properties", oneEvent},
    {"track audio settings", audioSettings},
    {"project settings", projectSettings},
};

}  // namespace

// An empty history is the bare file header. Its size field is 4 because only the UEDL tag follows
// it.
TEST_F(Undo, NewHistoryFileIsTwelveBytes)
{
    const std::vector<BYTE> b = fileBytes(hist(doc)->Undo.szPath);
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(u32(b, 0), mmioFOURCC('R', 'I', 'F', 'F'));
    EXPECT_EQ(u32(b, 4), 4u);
    EXPECT_EQ(u32(b, 8), mmioFOURCC('U', 'E', 'D', 'L'));
    EXPECT_EQ(fileBytes(hist(doc)->Redo.szPath).size(), 12u);
    EXPECT_EQ(S_OK, step(IDM_EDIT_UNDO));  // nothing to undo
    EXPECT_EQ(doc->Undo.cEdits, 0);
}

TEST_F(Undo, OddPayloadGetsItsPadByte)
{
    // an effect change recorded after the fact carries the snapshot's bytes
    recordThirteenBytes(doc);
    const std::vector<BYTE> b = fileBytes(hist(doc)->Undo.szPath);
    // The file header, the action header, the item header, the payload and its pad: 12 + 172 + 32
    // + 13 + 1 = 230 bytes. The RIFF size is 230 - 8 = 222 and the list size 230 - 12 - 8 = 210.
    ASSERT_EQ(b.size(), 12u + 172u + 32u + 13u + 1u);
    EXPECT_EQ(u32(b, 4), 222u);           // RIFF size
    EXPECT_EQ(u32(b, 12 + 4), 210u);      // list size
    EXPECT_EQ(u32(b, 12 + 164), 12u);     // the oldest action names itself
    EXPECT_EQ(u32(b, 12 + 168), (DWORD)b.size());
    EXPECT_EQ(u32(b, 184), mmioFOURCC('t', 'k', 'f', 'x'));
    // The item's size leaves out its first 8 bytes and the pad: 32 - 8 + 13 = 37. The item starts
    // at 12 + 172 = 184, so the payload is at 184 + 32 = 216 and the pad at 216 + 13 = 229.
    EXPECT_EQ(u32(b, 184 + 4), 37u);      // item size
    EXPECT_EQ(0, memcmp(&b[216], kThirteen, 13));
    EXPECT_EQ(b[229], 0);                 // the pad byte
    EXPECT_EQ(1, checkLayout(b, hist(doc)->Undo));
    EXPECT_EQ(hist(doc)->Redo.cActions, 0);
}

TEST_F(Undo, EveryEditFamilyUndoesAndRedoesExactly)
{
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        const std::string before = deepDump(doc);
        c.edit(doc);
        const std::string after = deepDump(doc);
        // Guards the test itself: an edit that changed nothing would pass the undo comparison
        // without proving anything.
        ASSERT_NE(before, after);
        ASSERT_EQ(undoCount(), 1);
        EXPECT_EQ(doc->Undo.cEdits, 1);
        EXPECT_EQ(1, checkLayout(fileBytes(hist(doc)->Undo.szPath), hist(doc)->Undo));

        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(before, deepDump(doc));
        EXPECT_EQ(undoCount(), 0);
        EXPECT_EQ(redoCount(), 1);
        EXPECT_EQ(doc->Undo.cEdits, 0);
        EXPECT_EQ(1, checkLayout(fileBytes(hist(doc)->Redo.szPath), hist(doc)->Redo));

        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
        EXPECT_EQ(after, deepDump(doc));
        // The second undo shows that redo wrote a usable undo action of its own. It also puts the
        // project back for the next case, and the redo action it leaves behind goes with the
        // clear.
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(before, deepDump(doc));
        UndoHist_Clear(doc);
    }
}

TEST_F(Undo, AddedTracksAreDeletedAtTheirOwnPlaces)
{
    const std::string before = deepDump(doc);
    addTwoTracks(doc);
    ASSERT_EQ(doc->hTracks->count, 7);
    EXPECT_STREQ(track(3)->pszName, "new A");
    EXPECT_STREQ(track(4)->pszName, "new B");
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    ASSERT_EQ(doc->hTracks->count, 5);
    EXPECT_STREQ(track(3)->pszName, "T3");
    EXPECT_STREQ(track(4)->pszName, "T4");
    EXPECT_EQ(before, deepDump(doc));
    // the redo action holds both tracks whole and puts them back at 3 and 4
    ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
    EXPECT_STREQ(track(3)->pszName, "new A");
    EXPECT_STREQ(track(4)->pszName, "new B");
}

TEST_F(Undo, TrackAddedAboveAnEarlierAddIsTheOneDeleted)
{
    // the second track goes in above the first: the first add's key no
    // longer names it when the action is undone
    const std::string before = deepDump(doc);
    Undo_BeginAction(doc, 30);
    YQTRACK* a = nullptr;
    YQTRACK* b = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&a, doc, YQMT_AUDIO, 3, "A"));
    Undo_SaveTrack(doc, nullptr, a, 9, FALSE);
    // After both adds the order is T0, B, T1, T2, A, T3, T4. A has slid from 3 to 4 and place 3
    // holds T2, so deleting by the recorded 3 while B is still there would take the wrong track.
    // Removing B first brings A back to 3.
    ASSERT_EQ(S_OK, Project_AddTrack(&b, doc, YQMT_AUDIO, 1, "B"));
    Undo_SaveTrack(doc, nullptr, b, 9, FALSE);
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    EXPECT_EQ(before, deepDump(doc));
}

TEST_F(Undo, MoveRedoItemExchangesItsPositions)
{
    moveTrack(doc);
    EXPECT_STREQ(track(3)->pszName, "T0");
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    EXPECT_STREQ(track(0)->pszName, "T0");
    const std::vector<BYTE> r = fileBytes(hist(doc)->Redo.szPath);
    ASSERT_GE(r.size(), 12u + 172u + 32u);
    // The first item of the first action, behind the file header and the action header. Within an
    // item the key is at +8, the mode at +12 and the index at +24.
    const size_t it = 12 + 172;
    EXPECT_EQ(u32(r, it), mmioFOURCC('t', 'r', 'a', 'k'));
    EXPECT_EQ((LONG)u32(r, it + 12), 3);  // mode
    EXPECT_EQ((LONG)u32(r, it + 8), 3);   // key: where redo moves it to
    EXPECT_EQ((LONG)u32(r, it + 24), 0);  // index: where it is now
    ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
    EXPECT_STREQ(track(3)->pszName, "T0");
}

TEST_F(Undo, UndoPastTheSavedPointCountsAsModified)
{
    const std::string unsaved = deepDump(doc);
    renameTrack(doc);
    // The edit count is the distance from the saved state. The rename made it 1 and the save makes
    // it 0; undo then gives -1, which is modified too, and redo returns to 0.
    Project_AdjustEditCount(doc, 0);  // saved here
    EXPECT_FALSE(Project_IsModified(doc));
    LONG code = 0;
    UndoHist_GetNewestActionCode(doc, &code);
    // A save hides the newest action's code, so that a following change of the same kind is not
    // merged into an action that belongs to the saved state.
    EXPECT_EQ(code, -1);
    const std::string saved = deepDump(doc);
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    EXPECT_EQ(doc->Undo.cEdits, -1);
    EXPECT_TRUE(Project_IsModified(doc));
    EXPECT_EQ(unsaved, deepDump(doc)) << "the state before the saved edit, exactly";
    ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
    EXPECT_EQ(doc->Undo.cEdits, 0);
    EXPECT_FALSE(Project_IsModified(doc));
    EXPECT_EQ(saved, deepDump(doc));
}

TEST_F(Undo, EndingWithoutChangeOrNoteDiscards)
{
    // saved but not marked changed
    Undo_BeginAction(doc, 20);
    Undo_SaveTrack(doc, nullptr, track(0), 12, FALSE);
    // Keeping an action takes both a saved item and the changed mark. With either missing the end
    // call still succeeds, drops the action and leaves the edit count alone.
    EXPECT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(doc->Undo.cEdits, 0);
    // marked changed, nothing saved
    Undo_BeginAction(doc, 20);
    Undo_MarkChanged(doc);
    EXPECT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    EXPECT_EQ(undoCount(), 0);
    // the event family commits an empty action when forced
    Undo_BeginEventAction(doc, 97);
    Undo_MarkEventActionChanged(doc);
    EXPECT_EQ(S_OK, Undo_EndEventAction(doc, FALSE, TRUE));
    EXPECT_EQ(undoCount(), 1);
    // the discarded actions' bytes are dead: the RIFF size covers the live one
    EXPECT_EQ(4u + 172u, u32(fileBytes(hist(doc)->Undo.szPath), 4));
    // The next action is written over the dead bytes: the position stands right behind the one
    // live action, at 12 + 172 = 184, whatever the file's length.
    EXPECT_EQ(hist(doc)->Undo.lWritePos, 12 + 172);
}

TEST_F(Undo, SavingATrackTwiceWritesOneItemUnlessForced)
{
    Undo_BeginAction(doc, 20);
    EXPECT_EQ(0, Undo_SaveTrack(doc, nullptr, track(0), 12, FALSE));
    // 0 means an item was written and 1 that this track already had one in the open action. The
    // first item holds the oldest state, which is the one undo needs. TRUE writes another
    // regardless, hence two items in the header.
    EXPECT_EQ(1, Undo_SaveTrack(doc, nullptr, track(0), 12, FALSE));
    EXPECT_EQ(0, Undo_SaveTrack(doc, nullptr, track(0), 12, TRUE));
    // A track id that cannot be is refused without spoiling the open action, which is still kept
    // with its two items.
    EXPECT_EQ(E_UNEXPECTED, Undo_NoteTrack(doc, nullptr, -5, FALSE));
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    tUNDOACTIONHEADER h{};
    ASSERT_EQ(S_OK, UndoHist_GetActionInfo(doc, 1, 0, &h));
    EXPECT_EQ(h.cItems, 2);
    EXPECT_EQ(h.lCode, 20);
    EXPECT_STREQ(h.szName, "Track Name Change");
    EXPECT_EQ(h.dwPrevious, 12u);
}

TEST_F(Undo, RevertRestoresAtOnce)
{
    const std::string before = deepDump(doc);
    Undo_BeginAction(doc, 20);
    Undo_SaveTrack(doc, nullptr, track(2), 12, FALSE);
    Track_SetName(doc, track(2), "gone soon");
    Undo_MarkChanged(doc);
    // TRUE ends the action by restoring the saved items at once. No undo action remains and the
    // edit count does not move, as if the edit had never been made.
    EXPECT_EQ(S_OK, Undo_EndAction(doc, TRUE));
    EXPECT_EQ(before, deepDump(doc));
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(doc->Undo.cEdits, 0);
}

TEST_F(Undo, ManyRandomEditsUndoAllAndRedoAll)
{
    // The fixed seed gives the same edits on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    const std::string first = deepDump(doc);
    const int kEditsCount = 500;
    for (int i = 0; i < kEditsCount; ++i) {
        const LONG n = doc->hTracks->count;
        // Each round must leave exactly one action, as the count of 500 is checked at the end. At
        // least one track always remains, because the delete needs n > 1; so the remainders by n
        // below never divide by zero.
        switch (rng() % 5) {
        case 0: {
            Undo_BeginAction(doc, 30);
            YQTRACK* t = nullptr;
            ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, (LONG)(rng() % (n + 1)), "added"));
            Undo_SaveTrack(doc, nullptr, t, 9, FALSE);
            Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
            break;
        }
        case 1:
            // With a single track left the delete turns into the move below, from 0 to 0, which is
            // still recorded as an action.
            if (n > 1) {
                Undo_BeginAction(doc, 33);
                YQTRACK* t = track((LONG)(rng() % n));
                Undo_SaveTrack(doc, nullptr, t, 10, FALSE);
                Project_DeleteTrack(doc, t, TRUE);
                Undo_MarkChanged(doc);
                Undo_EndAction(doc, FALSE);
                break;
            }
            // fall through
        case 2: {
            const LONG from = (LONG)(rng() % n), to = (LONG)(rng() % n);
            Undo_BeginAction(doc, 34);
            // Same argument order as in moveTrack: from 0 to 3 gives 0, 3, 3, 0. It is recorded
            // before the list changes, and the tracks are renumbered before the action ends.
            Undo_SaveTrackValue(doc, nullptr, from, to, to, from, 11, FALSE);
            YqList_MoveRange(doc->hTracks, from, to, 1);
            Project_RenumberTracks(doc);
            Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
            break;
        }
        case 3: {
            YQTRACK* t = track((LONG)(rng() % n));
            Undo_BeginAction(doc, 55);
            Undo_SaveTrack(doc, nullptr, t, 1, FALSE);
            Event_CreateWithLength(nullptr, doc, t, sec((double)(rng() % 20)), sec(1));
            Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
            break;
        }
        default: {
            YQTRACK* t = track((LONG)(rng() % n));
            char name[32];
            snprintf(name, sizeof(name), "name %d", i);
            Undo_BeginAction(doc, 20);
            Undo_SaveTrack(doc, nullptr, t, 12, FALSE);
            Track_SetName(doc, t, name);
            Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
            break;
        }
        }
    }
    const std::string last = deepDump(doc);
    ASSERT_EQ(undoCount(), kEditsCount);
    EXPECT_EQ(kEditsCount, checkLayout(fileBytes(hist(doc)->Undo.szPath), hist(doc)->Undo));
    // Each step moves one action from the undo to the redo history, so the loop ends; a failing
    // step leaves the test through the ASSERT. The redo loop below works the other way round.
    while (undoCount() > 0)
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    EXPECT_EQ(first, deepDump(doc));
    EXPECT_EQ(doc->Undo.cEdits, 0);
    while (redoCount() > 0)
        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
    EXPECT_EQ(last, deepDump(doc));
    EXPECT_EQ(doc->Undo.cEdits, kEditsCount);
}

TEST_F(Undo, DamagedHistoryFileGivesReadErrorAndNoCrash)
{
    // Two actions, so that the damaged newest one has an intact one in front of it.
    renameTrack(doc);
    moveEvents(doc);
    const std::vector<BYTE> good = fileBytes(hist(doc)->Undo.szPath);
    struct Damage {
        const char* name;
        size_t at;
        DWORD value;
    } cases[] = {
        {"list size of the newest", 0, 0},  // offsets filled below
        {"item size beyond the action", 1, 0x7FFFFFF0},
        {"item count larger than the items", 2, 99},
        {"end offset beyond the file", 3, 0x10000000},
    };
    // This field of the in-memory record serves as the offset of the newest action itself. The
    // table's at is an index into where, not an offset: list size, size of the first item, item
    // count and end offset, in that order.
    const DWORD newest = hist(doc)->Undo.Newest.dwPrevious;
    const size_t where[] = {newest + 4, newest + 172 + 4, newest + 32, newest + 168};
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        // Every round starts from the good bytes, so just one field is wrong at a time. The first
        // case takes its value, 3, from the line below and not from the table.
        std::vector<BYTE> bad = good;
        const DWORD v = d.at == 0 ? 3u : d.value;
        memcpy(&bad[where[d.at]], &v, 4);
        // Sharing mode 0 makes the open fail while another handle to the file exists, so this also
        // relies on the history not keeping its file open between steps.
        HANDLE h = CreateFileA(hist(doc)->Undo.szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h, bad.data(), (DWORD)bad.size(), &put, nullptr);
        CloseHandle(h);
        const std::string before = deepDump(doc);
        const HRESULT hr = step(IDM_EDIT_UNDO);
        EXPECT_EQ(hr, (HRESULT)0x8004E008L);
        // The undo must fail before it touches the project; a half restored action would show
        // here.
        EXPECT_EQ(before, deepDump(doc));
    }
}

TEST_F(Undo, NewestActionKeysServeMergingRepeatedChanges)
{
    Undo_BeginAction(doc, 310);
    Undo_SaveTrack(doc, nullptr, track(1), 13, FALSE);
    Undo_SaveTrack(doc, nullptr, track(3), 13, FALSE);
    Undo_MarkChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));

    HGLOBAL block = nullptr;
    // The caller names the code it wants to merge with. Another code gives 0 items and a null
    // block, so there is nothing to free.
    EXPECT_EQ(0, UndoHist_ReadNewestActionItems(doc, 311, &block));  // another code
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(2, UndoHist_ReadNewestActionItems(doc, 310, &block));
    ASSERT_NE(block, nullptr);
    LONG* pairs = static_cast<LONG*>(GlobalLock(block));
    // The block has two LONGs for each item, and the ids stand in the even places: 1 for track 1
    // and 3 for track 3. The caller unlocks and frees it.
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[2], 3);
    EXPECT_TRUE(UndoHist_AnyIdUnseen(2, pairs));
    EXPECT_TRUE(UndoHist_MarkIdSeen(2, pairs, 3));
    // 7 is not among the ids, so nothing is marked and the answer is FALSE. Id 1 is still unseen
    // after this, and only marking it too makes AnyIdUnseen FALSE.
    EXPECT_FALSE(UndoHist_MarkIdSeen(2, pairs, 7));
    EXPECT_TRUE(UndoHist_AnyIdUnseen(2, pairs));
    EXPECT_TRUE(UndoHist_MarkIdSeen(2, pairs, 1));
    EXPECT_FALSE(UndoHist_AnyIdUnseen(2, pairs));
    GlobalUnlock(block);
    GlobalFree(block);

    // after a save the next change starts a new action
    Project_AdjustEditCount(doc, 0);
    // block still holds the freed handle from above, so the null check shows that the call itself
    // clears it even when it finds nothing.
    EXPECT_EQ(0, UndoHist_ReadNewestActionItems(doc, 310, &block));
    EXPECT_EQ(block, nullptr);
}

TEST_F(Undo, HistoryFilesLiveInTheTemporaryFolderAndGoWithTheProject)
{
    char base[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(sizeof(base), base));
    // The process id keeps two runs at the same time from sharing the folder. The spaces in its
    // name check that such a path goes through whole.
    const std::string folder = std::string(base) + "talun undo folder " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    struct Case {
        const char* name;
        std::string setting;  // the "Temporary folder" preference
        std::string expected; // the folder the files go to
    } cases[] = {
        {"the preference's folder", folder, folder + "\\"},
        {"the system's temporary folder when it is empty", "", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appdoubles::setPref(10061, c.setting.c_str(), (DWORD)c.setting.size() + 1);
        YQPROJECT* other = Project_Create();
        ASSERT_NE(other, nullptr);
        ASSERT_NE(hist(other), nullptr);
        // Copies, because the history these paths come from is gone after Project_Destroy, when
        // they are looked up once more.
        std::string paths[2] = {hist(other)->Undo.szPath, hist(other)->Redo.szPath};
        const char* prefixes[2] = {"UND", "RED"};
        for (int i = 0; i < 2; ++i) {
            char full[MAX_PATH];
            ASSERT_NE(0u, GetFullPathNameA(paths[i].c_str(), sizeof(full), full, nullptr));
            char expected[MAX_PATH];
            ASSERT_NE(0u, GetFullPathNameA(c.expected.c_str(), sizeof(expected), expected, nullptr));
            const std::string f = full, e = expected;
            // Both sides went through GetFullPathNameA and are compared without regard to case, as
            // Windows file names are. The folder part keeps its closing backslash to match the
            // expected one.
            EXPECT_EQ(0, _stricmp(f.substr(0, f.find_last_of('\\') + 1).c_str(), e.c_str())) << f;
            EXPECT_EQ(0, _strnicmp(f.substr(f.find_last_of('\\') + 1).c_str(), prefixes[i], 3)) << f;
            EXPECT_EQ(fileBytes(paths[i].c_str()).size(), 12u);
        }
        // an action makes the undo file grow; closing the project removes both
        Undo_BeginAction(other, 30);
        YQTRACK* t = nullptr;
        ASSERT_EQ(S_OK, Project_AddTrack(&t, other, YQMT_AUDIO, -1, "x"));
        Undo_SaveTrack(other, nullptr, t, 9, FALSE);
        Undo_MarkChanged(other);
        ASSERT_EQ(S_OK, Undo_EndAction(other, FALSE));
        EXPECT_GT(fileBytes(paths[0].c_str()).size(), 12u);
        Project_Destroy(other);
        for (const std::string& p : paths)
            EXPECT_EQ(GetFileAttributesA(p.c_str()), INVALID_FILE_ATTRIBUTES) << p << " is left behind";
    }
    appdoubles::clearPrefs();
    // Windows removes only an empty directory, so success proves that the histories left no file
    // behind.
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "nothing else was left in the folder";
}

// The Windows half of interop/undohist_test.py: history files written for
// the script's own reading: an empty file, one action of one odd-sized
// item, three actions (a rename, two added tracks, a move), and both files
// after two of them were undone.
TEST_F(Undo, DISABLED_WritesTheHistoryFiles)
{
    // The script passes the output folder in TALUN_OUT. The DISABLED_ prefix keeps the test out of
    // normal runs, where the variable is not set.
    const char* outDir = getenv("TALUN_OUT");
    if (!outDir)
        GTEST_FAIL() << "run from undohist_test.py";
    auto keep = [&](const char* path, const char* name) {
        ASSERT_TRUE(CopyFileA(path, (std::string(outDir) + "\\" + name).c_str(), FALSE)) << name;
    };
    keep(hist(doc)->Undo.szPath, "empty.uedl");

    recordThirteenBytes(doc);
    keep(hist(doc)->Undo.szPath, "onepad.uedl");
    UndoHist_Clear(doc);

    renameTrack(doc);
    addTwoTracks(doc);
    moveTrack(doc);
    keep(hist(doc)->Undo.szPath, "three.uedl");
    // The two steps take back the move and then the two added tracks. The rename stays live in the
    // undo file, and the redo file holds the other two actions.
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    keep(hist(doc)->Undo.szPath, "undone_undo.uedl");
    keep(hist(doc)->Redo.szPath, "undone_redo.uedl");
}

// The history files carry the process's id; making a history removes the
// files of sessions whose process is gone (killed), and leaves those of
// running ones and files of other names.
TEST(UndoFiles, NamedByTheProcessAndADeadSessionsGo)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder = std::string(temp) + "talun_undo_files\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string mine = std::to_string(GetCurrentProcessId());
    // The names try the pattern of prefix, decimal process id, dash and number. UNDe632.tmp and
    // RED12x-0.tmp have a letter where only digits may stand and UNDO.txt is something else, so
    // these stay although they are old.
    const char* left[] = {"UND999996-0.tmp", "RED999996-3.tmp", "UNDe632.tmp", "RED12x-0.tmp", "UNDO.txt",
                          "UND999992-0.tmp"};
    // The dead session's files were last written two hours ago, but for
    // UND999992-0.tmp, written just now: a history of a process this one
    // cannot see (another prefix sharing the folder) may still be in use.
    FILETIME now, old;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // A FILETIME counts units of 100 ns, 10,000,000 to the second, so two hours are 7200 times
    // that. The two halves go through a 64 bit value so that the borrow reaches the high part.
    t.QuadPart -= 2ULL * 3600 * 10000000ULL;
    old.dwLowDateTime = t.LowPart;
    old.dwHighDateTime = t.HighPart;
    for (const char* name : left) {
        HANDLE h = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        if (strcmp(name, "UND999992-0.tmp") != 0) {
            // Set while the handle is open and after the file was made, since making it stamps the
            // present time.
            EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &old)) << name;
        }
        CloseHandle(h);
    }
    // A zeroed project is enough, as only the history is made here. The folder is passed directly,
    // so no preference plays a part.
    YQPROJECT doc{};
    ASSERT_EQ(UndoHist_Create(&doc, folder.c_str()), S_OK);
    const tUNDOHISTORY* h = hist(&doc);
    ASSERT_NE(h, nullptr);
    // The number behind the process id is the first one free, here 0. Histories that other tests
    // of this run made in other folders must not push it up.
    EXPECT_EQ(std::string(h->Undo.szPath), folder + "UND" + mine + "-0.tmp");
    EXPECT_EQ(std::string(h->Redo.szPath), folder + "RED" + mine + "-0.tmp");
    for (const char* gone : {"UND999996-0.tmp", "RED999996-3.tmp"})
        EXPECT_EQ(GetFileAttributesA((folder + gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    for (const char* stays : {"UNDe632.tmp", "RED12x-0.tmp", "UNDO.txt", "UND999992-0.tmp"})
        EXPECT_NE(GetFileAttributesA((folder + stays).c_str()), INVALID_FILE_ATTRIBUTES) << stays;
    // A second history of the same run takes the next names; the first's stay.
    YQPROJECT second{};
    ASSERT_EQ(UndoHist_Create(&second, folder.c_str()), S_OK);
    EXPECT_EQ(std::string(hist(&second)->Undo.szPath), folder + "UND" + mine + "-1.tmp");
    EXPECT_NE(GetFileAttributesA(h->Undo.szPath), INVALID_FILE_ATTRIBUTES);
    // Both histories go before the folder does, as it can be removed only when their files and the
    // four left on purpose are deleted.
    UndoHist_Destroy(&second);
    UndoHist_Destroy(&doc);
    for (const char* stays : {"UNDe632.tmp", "RED12x-0.tmp", "UNDO.txt", "UND999992-0.tmp"})
        DeleteFileA((folder + stays).c_str());
    RemoveDirectoryA(folder.c_str());
}
