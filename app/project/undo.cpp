// undo.cpp - recording undoable actions: the track-keyed, event-keyed,
// project and marker families.  Each family brackets one action (begin,
// save every object before its first change, mark changed, end) and
// remembers which objects the action has saved so that each is saved once.
//
// Threads: the UI thread only.
#include "talun/undo.h"
#include <vector>
#include "projectinternal.h"
#include "talun/trackchain.h"

using namespace project;

namespace {

// Records the state an action is about to change and decides at its end whether the record stays
// in the undo history. Begin clears the document's changed flag and opens a record, the Save
// methods note a key and add an item through addItem, Mark sets the flag, and End hands the
// outcome to endAction. The track and project families share hNotedTracks, the project and marker
// families share fProjectNoted, and all share fChanged, so one action must end before another
// begins.
HRESULT newNoteList(HYQLIST* slot)
{
    HYQLIST list = nullptr;
    HRESULT hr = YqList_CreateExZ(&list, 8, 16, 16, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !list)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // The old list goes only once the new one exists, so a failed creation leaves the slot as it
    // was.
    if (*slot)
        YqList_Destroy(*slot);
    *slot = list;
    return S_OK;
}

// The ruler has a reserved key beside the list positions; other negative values, such as a failed
// findPtr result, are refused.
bool validKey(LONG key) { return key >= 0 || key == YQ_TRACK_RULER; }

// A key is the track's position in hTracks, so it fits only while the order of the tracks stays
// the same.
LONG trackKey(YQPROJECT* doc, YQTRACK* track)
{
    if (track == doc->pVideoRuler)
        return YQ_TRACK_RULER;
    return findPtr(doc->hTracks, track);
}

bool isTrack(YQTRACK* track) { return track && track->dwTag == YQTAG_TRACK; }

// Finds the pair in the list; appends it when missing.  1 found, 0 added.
HRESULT notePair(HYQLIST list, LONG first, LONG second, bool matchOnly, LONG stored)
{
    LONG pair[2] = {first, second};
    if (YqList_FindSpecificItemRange(list, 0, -1, pair) >= 0)
        return 1;
    (void)matchOnly;
    LONG entry[2] = {first, stored};
    HRESULT hr = YqList_InsertList(list, -1, entry, 1);
    return FAILED(hr) ? hr : 0;
}

HRESULT addItem(YQPROJECT* doc, LONG code, LONG key, LONG mode, LONG nodeKind = 0, LONG second = 0,
                LONG index = 0)
{
    // pKey points at lKey inside this same local request, so it is good only until the method
    // returns.
    tUNDOREQUEST r{};
    r.lCode = code;
    r.lKey = key;
    r.cKeys = 1;
    r.pKey = &r.lKey;
    r.lMode = mode;
    r.lNodeKind = nodeKind;
    r.lSecond = second;
    r.lIndex = index;
    return UndoHist_AddItem(doc, &r);
}

HRESULT beginWith(YQPROJECT* doc, LONG code)
{
    tUNDOREQUEST r{};
    r.lCode = code;
    return UndoHist_BeginRecord(doc, &r);
}

// Ends the action (Algorithms of ending): commit, revert or discard.
HRESULT endAction(YQPROJECT* doc, bool noted, bool commitAllowed, BOOL revert)
{
    tUNDOHISTORY* hist = static_cast<tUNDOHISTORY*>(doc->Undo.pHistory);
    if (!hist)
        return E_UNEXPECTED;
    hist->Undo.fdwFlags |= YQUNDOF_NORESET;
    HRESULT hr = UndoHist_EndRecord(doc);
    hist->Undo.fdwFlags &= ~YQUNDOF_NORESET;
    const bool changed = doc->Undo.fChanged != 0;
    // A commit needs a clean end of the record, a note (or the force of Undo_EndEventAction) and
    // the changed mark. An action that saved a track but was never marked changed leaves the redo
    // file and the edit count alone.
    if (SUCCEEDED(hr) && commitAllowed && changed && !revert) {
        HRESULT reset = UndoHist_ResetFile(&hist->Redo);
        Project_AdjustEditCount(doc, 1);
        return FAILED(reset) ? reset : hr;
    }
    if (SUCCEEDED(hr) && noted && changed && revert)
        return UndoHist_RevertPendingAction(doc);
    // Reached when there is nothing to keep or put back, or when ending the record failed; that
    // first error wins over one from the discard.
    HRESULT discard = UndoHist_DiscardNewestUndo(doc);
    return FAILED(hr) ? hr : discard;
}

// Clearing the slot makes a later note without a list of its own fail with E_UNEXPECTED until the
// next Begin.
LONG countAndFree(HYQLIST* slot)
{
    LONG n = *slot ? (*slot)->count : 0;
    if (*slot)
        YqList_Destroy(*slot);
    *slot = nullptr;
    return n;
}

HRESULT audioItems(YQPROJECT* doc, LONG key, LONG what)
{
    HRESULT hr = S_OK;
    // 24 covers both 13 and 14; the second item is added only if the first succeeded.
    if (what == 13 || what == 24)
        hr = addItem(doc, 300, key, 0);
    if (SUCCEEDED(hr) && (what == 14 || what == 24))
        hr = addItem(doc, 251, key, 0);
    return hr;
}

}  // namespace

// ---- track-keyed family ----
HRESULT Undo_BeginAction(YQPROJECT* doc, LONG code)
{
    if (!doc)
        return E_INVALIDARG;
    doc->Undo.fChanged = 0;
    HRESULT hr = newNoteList(&doc->Undo.hNotedTracks);
    if (FAILED(hr))
        return hr;
    return beginWith(doc, code);
}

HRESULT Undo_NoteTrack(YQPROJECT* doc, HYQLIST list, LONG key, BOOL force)
{
    if (!doc)
        return E_INVALIDARG;
    if (!list)
        list = doc->Undo.hNotedTracks;
    if (!list)
        return E_UNEXPECTED;
    if (!validKey(key))
        return E_UNEXPECTED;
    // The entry searched for is (key, sign word of the key); entries hold
    // (key, force): a forced or ruler note is never found again.
    LONG pair[2] = {key, key < 0 ? -1 : 0};
    // Unforced, key 3 is stored as (3, 0); the next search finds it and returns 1, so the Save
    // methods add no second item. With force the answer is 0 whether or not the pair is found, so
    // the object is saved again.
    if (YqList_FindSpecificItemRange(list, 0, -1, pair) >= 0)
        return force ? 0 : 1;
    LONG entry[2] = {key, force ? 1 : 0};
    HRESULT hr = YqList_InsertList(list, -1, entry, 1);
    return FAILED(hr) ? hr : 0;
}

HRESULT Undo_SaveTrack(YQPROJECT* doc, HYQLIST list, YQTRACK* track, LONG what, BOOL force)
{
    if (!doc || !isTrack(track))
        return E_INVALIDARG;
    const LONG key = trackKey(doc, track);
    HRESULT hr = Undo_NoteTrack(doc, list, key, force);
    if (hr != 0)
        return hr;
    // The note holds the track, not what was saved of it: after a save with 9, one with 12 on the
    // same track returns 1 unless forced.
    switch (what) {
    case 1: return addItem(doc, 51, key, 0);
    case 9: return addItem(doc, 35, key, 2);
    case 10: return addItem(doc, 35, key, 1);
    case 12: return addItem(doc, 22, key, 0);
    case 13:
    case 14:
    case 24: return audioItems(doc, key, what);
    case 27: return addItem(doc, 1100, key, 0);
    default: return S_OK;
    }
}

HRESULT Undo_SaveTrackValue(YQPROJECT* doc, HYQLIST list, LONG key, LONG undoSource, LONG redoDest,
                            LONG redoSource, LONG what, BOOL force)
{
    HRESULT hr = Undo_NoteTrack(doc, list, key, force);
    if (hr != 0)
        return hr;
    if (what != 11)
        return S_OK;
    // The three values travel in general request fields: redoDest as node kind, redoSource as
    // second and undoSource as index.
    return addItem(doc, 34, key, 3, redoDest, redoSource, undoSource);
}

HRESULT Undo_SaveBusState(YQPROJECT* doc, HYQLIST list, LONG nodeKind, LONG nodeIndex, LONG what, BOOL force)
{
    HRESULT hr = Undo_NoteTrack(doc, list, nodeIndex, force);
    if (hr != 0)
        return hr;
    if (what == 20)
        return addItem(doc, 520, nodeIndex, 0, nodeKind);
    if (what == 21)
        return addItem(doc, 600, nodeIndex, 0, nodeKind);
    return S_OK;
}

// Without this mark before End, endAction discards the record even though objects were saved.
void Undo_MarkChanged(YQPROJECT* doc)
{
    if (doc)
        doc->Undo.fChanged = 1;
}

HRESULT Undo_EndAction(YQPROJECT* doc, BOOL revert)
{
    if (!doc)
        return E_INVALIDARG;
    const LONG noted = countAndFree(&doc->Undo.hNotedTracks);
    return endAction(doc, noted > 0, noted > 0, revert);
}

namespace {

HRESULT saveTracks(YQPROJECT* doc, LONG code, BOOL within, const std::vector<YQTRACK*>& tracks)
{
    if (tracks.empty())
        return S_OK;
    HYQLIST list = nullptr;
    HRESULT hr = S_OK;
    if (!within) {
        hr = newNoteList(&list);
        if (SUCCEEDED(hr))
            hr = beginWith(doc, code);
        if (FAILED(hr)) {
            if (list)
                YqList_Destroy(list);
            return hr;
        }
    }
    // A repeated track is no failure, since Undo_SaveTrack returns 1 for it. An error does not
    // stop the loop; the first one is kept and returned.
    for (YQTRACK* t : tracks) {
        HRESULT one = Undo_SaveTrack(doc, within ? nullptr : list, t, 1, FALSE);
        if (FAILED(one) && SUCCEEDED(hr))
            hr = one;
    }
    if (!within) {
        // This record is closed directly, not through endAction, so the changed flag is not
        // consulted and the redo file and edit count are not touched here.
        HRESULT end = UndoHist_EndRecord(doc);
        YqList_Destroy(list);
        if (SUCCEEDED(hr))
            hr = end;
    }
    return hr;
}

}  // namespace

HRESULT Undo_SaveTrackList(YQPROJECT* doc, LONG code, HYQLIST events, BOOL withinAction)
{
    if (!doc)
        return E_INVALIDARG;
    std::vector<YQTRACK*> tracks;
    for (LONG i = 0; i < count(events); ++i) {
        YQTRACKEVENT* e = at<YQTRACKEVENT>(events, i);
        // Three events on one track give three equal pointers; the notes taken in saveTracks
        // reduce them to one item.
        if (e && e->pTrack)
            tracks.push_back(e->pTrack);
    }
    return saveTracks(doc, code, withinAction, tracks);
}

HRESULT Undo_SaveAllTracks(YQPROJECT* doc, LONG code, BOOL withinAction)
{
    if (!doc)
        return E_INVALIDARG;
    std::vector<YQTRACK*> tracks;
    for (LONG i = 0; i < count(doc->hTracks); ++i)
        tracks.push_back(at<YQTRACK>(doc->hTracks, i));
    return saveTracks(doc, code, withinAction, tracks);
}

// ---- event-keyed family ----
HRESULT Undo_BeginEventAction(YQPROJECT* doc, LONG code)
{
    if (!doc)
        return E_INVALIDARG;
    doc->Undo.fChanged = 0;
    HRESULT hr = newNoteList(&doc->Undo.hNotedEvents);
    if (FAILED(hr))
        return hr;
    return beginWith(doc, code);
}

HRESULT Undo_NoteEvent(YQPROJECT* doc, LONG first, LONG second)
{
    if (!doc || !doc->Undo.hNotedEvents)
        return E_UNEXPECTED;
    // A negative second, such as the index of an event its track's list does not hold, is refused
    // before anything is noted.
    if (!validKey(first) || second < 0)
        return E_UNEXPECTED;
    return notePair(doc->Undo.hNotedEvents, first, second, true, second);
}

HRESULT Undo_SaveEvent(YQPROJECT* doc, YQTRACKEVENT* event, LONG what)
{
    if (!doc || !event || event->dwTag != YQTAG_EVENT || !event->pTrack)
        return E_INVALIDARG;
    const LONG key = trackKey(doc, event->pTrack);
    // Both halves of the note are positions, so an event has to be saved before a move or resort
    // changes its index.
    const LONG index = findPtr(event->pTrack->hEvents, event);
    HRESULT hr = Undo_NoteEvent(doc, key, index);
    if (hr != 0)
        return hr;
    return what == 2 ? addItem(doc, 99, key, 0, 0, 0, index) : S_OK;
}

HRESULT Undo_SaveGroupList(YQPROJECT* doc)
{
    if (!doc)
        return E_INVALIDARG;
    // No note is taken, so repeated calls add repeated items, and an action that saves nothing
    // else commits only when Undo_EndEventAction gets force.
    return addItem(doc, 83, 0, 0);
}

HRESULT Undo_SaveEventItem(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, LONG what)
{
    HRESULT hr = Undo_NoteEvent(doc, nodeIndex, fxIndex);
    if (hr != 0)
        return hr;
    if (what == 22 || what == 23)
        return addItem(doc, 650, nodeIndex, what == 23 ? 4 : 0, nodeKind, 0, fxIndex);
    return S_OK;
}

HRESULT Undo_SaveTrackPart(YQPROJECT* doc, YQTRACK* track, LONG index, LONG what)
{
    if (!doc)
        return E_INVALIDARG;
    LONG key = index;
    HRESULT hr;
    if (track) {
        if (!isTrack(track))
            return E_INVALIDARG;
        key = trackKey(doc, track);
        // Shifting the key by one keeps this method's two uses apart: track 0 is noted as (1, 0),
        // while index 0 without a track is (0, 0).
        hr = Undo_NoteEvent(doc, key + 1, 0);
    } else {
        hr = Undo_NoteEvent(doc, 0, index);
    }
    if (hr != 0)
        return hr;
    switch (what) {
    case 13:
    case 14:
    case 24: return track ? audioItems(doc, key, what) : E_INVALIDARG;
    case 25: return addItem(doc, 750, key, 2);
    case 26: return addItem(doc, 750, key, 1);
    default: return S_OK;
    }
}

HRESULT Undo_SaveEventValue(YQPROJECT* doc, YQTRACK* track, LONG fxIndex, LONG what)
{
    if (!doc || !isTrack(track))
        return E_INVALIDARG;
    const LONG key = trackKey(doc, track);
    HRESULT hr = Undo_NoteEvent(doc, key, fxIndex);
    if (hr != 0)
        return hr;
    return what == 28 ? addItem(doc, 1101, key, 0, 0, 0, fxIndex) : S_OK;
}

void Undo_MarkEventActionChanged(YQPROJECT* doc) { Undo_MarkChanged(doc); }

HRESULT Undo_EndEventAction(YQPROJECT* doc, BOOL revert, BOOL force)
{
    if (!doc)
        return E_INVALIDARG;
    const LONG noted = countAndFree(&doc->Undo.hNotedEvents);
    // force permits a commit without a note, though the changed mark is still required. It does
    // not extend to revert: without a note, a reverted action is discarded.
    return endAction(doc, noted > 0, noted > 0 || force, revert);
}

// ---- project family ----
HRESULT Undo_BeginProjectAction(YQPROJECT* doc, LONG code)
{
    if (!doc)
        return E_INVALIDARG;
    doc->Undo.fChanged = 0;
    doc->Undo.fProjectNoted = 0;
    HRESULT hr = newNoteList(&doc->Undo.hNotedTracks);
    if (FAILED(hr))
        return hr;
    return beginWith(doc, code);
}

HRESULT Undo_SaveProjectItem(YQPROJECT* doc, HYQLIST list, YQTRACK* track, LONG what, BOOL force)
{
    if (!doc)
        return E_INVALIDARG;
    LONG key = -1;
    if (track) {
        if (!isTrack(track))
            return E_INVALIDARG;
        key = trackKey(doc, track);
        HRESULT hr = Undo_NoteTrack(doc, list, key, force);
        if (hr != 0)
            return hr;
    } else {
        // One flag covers all project items: once 15 is saved, an unforced 16 adds nothing. The
        // repeat returns S_OK, not the 1 that a repeated track gives.
        if (!force && doc->Undo.fProjectNoted)
            return S_OK;
        doc->Undo.fProjectNoted = 1;
    }
    switch (what) {
    case 13:
    case 14:
    case 24: return track ? audioItems(doc, key, what) : E_INVALIDARG;
    case 15: return addItem(doc, 501, key, 0);
    case 16: return addItem(doc, 500, key, 0);
    case 17: return addItem(doc, 502, key, 0);
    case 18: return addItem(doc, 502, key, 4);
    default: return S_OK;
    }
}

void Undo_MarkProjectActionChanged(YQPROJECT* doc) { Undo_MarkChanged(doc); }

HRESULT Undo_EndProjectAction(YQPROJECT* doc, BOOL revert)
{
    if (!doc)
        return E_INVALIDARG;
    // Only zero or not zero matters in this sum; adding the project flag lets an action that saved
    // no track commit.
    const LONG noted = countAndFree(&doc->Undo.hNotedTracks) + (doc->Undo.fProjectNoted ? 1 : 0);
    return endAction(doc, noted > 0, noted > 0, revert);
}

// ---- marker family ----
HRESULT Undo_BeginMarkerAction(YQPROJECT* doc, LONG code)
{
    if (!doc)
        return E_INVALIDARG;
    doc->Undo.fChanged = 0;
    doc->Undo.fProjectNoted = 0;
    return beginWith(doc, code);
}

HRESULT Undo_SaveMarkerItem(YQPROJECT* doc, void* entry, LONG what)
{
    if (!doc)
        return E_INVALIDARG;
    // A marker action holds one item: the first save wins, whatever kind or entry follows.
    if (doc->Undo.fProjectNoted)
        return S_OK;
    HYQLIST list = nullptr;
    LONG code = 0;
    // 4, 6 and 8 refer to an existing entry, whose position is looked up below; 3, 5 and 7 need no
    // entry and record index 0.
    switch (what) {
    case 3: code = 14; break;
    case 4: code = 3; list = doc->hMarkers; break;
    case 5: code = 160; break;
    case 6: code = 154; list = doc->hCommands; break;
    case 7: code = 207; break;
    case 8: code = 201; list = doc->hKeyFrames; break;
    default: return S_OK;
    }
    LONG index = 0;
    if (list) {
        if (!entry)
            return E_INVALIDARG;
        index = findPtr(list, entry);
        if (index < 0)
            return E_UNEXPECTED;
    }
    // Set only after the entry was found, so a refused call does not use up the action's single
    // save.
    doc->Undo.fProjectNoted = 1;
    return addItem(doc, code, 0, 0, 0, 0, index);
}

void Undo_MarkMarkerActionChanged(YQPROJECT* doc) { Undo_MarkChanged(doc); }

HRESULT Undo_EndMarkerAction(YQPROJECT* doc, BOOL revert)
{
    if (!doc)
        return E_INVALIDARG;
    // The flag is this family's only note, so there is no list to count or free.
    const bool noted = doc->Undo.fProjectNoted != 0;
    return endAction(doc, noted, noted, revert);
}
