// rangeedits.cpp - the Tracks window's edits over a time point or range:
// Delete, Trim/Crop, Split and Insert Time, and the step that opens room at
// a point (Insert Time, Paste Insert and ripple paste).  With events
// selected they act on those alone; without, on every event of every track.
// Locked events and events being recorded are left alone.  Each edit is one
// undoable action.
#include <algorithm>
#include <vector>
#include "editdrag.h"
#include "talun/trackheaders.h"
#include "talun/undo.h"

using namespace timeline;

namespace {


bool rippleOn() { return Prefs_Long(TLPREF_RIPPLE, FALSE) != 0; }

// Copies the selected events into a vector of its own, so the edits below can deselect, delete and
// split events while walking it. Null entries and events without a track are dropped, because
// callers use pTrack unchecked.
std::vector<YQTRACKEVENT*> selectedList(tTRACKVIEW* v)
{
    std::vector<YQTRACKEVENT*> out;
    HYQLIST l = Timeline_GetSelectedEvents(v);
    for (LONG i = 0; i < count(l); ++i)
        if (YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(l, i); e && e->pTrack)
            out.push_back(e);
    return out;
}

// Treats both spans as half-open, so touching is not overlapping: an event covering 10 to 20 does
// not overlap a range of 20 to 30, since 20 > 20 is false.
bool overlaps(const YQTRACKEVENT* e, NANOTIME a, NANOTIME b) { return eventEnd(e) > a && e->ntStart < b; }
// Equal edges count as inside, so an event that exactly fills the range is deleted whole by a cut
// and left untouched by a trim.
bool inside(const YQTRACKEVENT* e, NANOTIME a, NANOTIME b) { return e->ntStart >= a && eventEnd(e) <= b; }

// Changes the state bit on one event, so callers follow up with Timeline_RebuildEventSelection
// once their edits are done. Null is accepted because a split or cut may produce no right part.
void setSelected(YQTRACKEVENT* e, bool on)
{
    if (e)
        Event_SetStateBits(e, on ? YQES_SELECTED : 0, YQES_SELECTED);
}

// Saves each track once for the open action.
struct SavedTracks {
    YQPROJECT* doc;
    std::vector<YQTRACK*> tracks;
    // Must run before the first change to the track, while an undo action is open. Repeated calls
    // for the same track do nothing, so callers can call it for each event, and the collected
    // tracks double as the list of those to sort afterwards.
    void save(YQTRACK* t)
    {
        if (t && std::find(tracks.begin(), tracks.end(), t) == tracks.end()) {
            Undo_SaveTrack(doc, nullptr, t, 1, FALSE);
            tracks.push_back(t);
        }
    }
    // Lets the ripple step of a range delete tell which tracks the selection's cut touched.
    bool has(YQTRACK* t) const { return std::find(tracks.begin(), tracks.end(), t) != tracks.end(); }
};

// Returns an index into the track's event list, or -1 when no event starts that late or the track
// is empty. Callers shift everything from this index on, so the list has to be in start order when
// it is called.
LONG firstAtOrAfter(YQTRACK* t, NANOTIME time)
{
    for (LONG i = 0; i < count(t->hEvents); ++i)
        if (ptrAt<YQTRACKEVENT>(t->hEvents, i)->ntStart >= time)
            return i;
    return -1;
}

// Cuts [a, b) out of one event: gone when inside, two parts when it spans
// the range, else trimmed; the right part of a split is returned.
bool cutRange(YQPROJECT* doc, YQTRACKEVENT* e, NANOTIME a, NANOTIME b, bool* deleted, YQTRACKEVENT** right)
{
    *deleted = false;
    *right = nullptr;
    // Tested first, since the later steps assume that part of the event survives. The event must
    // not be used after this branch.
    if (inside(e, a, b)) {
        Event_Delete(doc, e, TRUE);
        *deleted = true;
        return true;
    }
    if (e->ntStart < a && eventEnd(e) > b) {
        // The split at b comes before the trim, while the event still reaches that far. With an
        // event of 0 to 100 and a range of 30 to 60, the split gives 0 to 60 and 60 to 100, then
        // the trim leaves 0 to 30.
        Event_Split(doc, e, b, 0, FALSE, right);
        Event_TrimEnd(doc, e, a);
        return true;
    }
    // The old position is kept because the trims' own results are not read: a difference in start
    // or length afterwards is what reports a change.
    const NANOTIME start = e->ntStart, length = e->ntLength;
    Event_TrimStart(doc, e, b);
    Event_TrimEnd(doc, e, a);
    return e->ntStart != start || e->ntLength != length;
}

void finish(tTRACKVIEW* v)
{
    afterEventsChanged(v);
    Timeline_OnEventSelectionChanged();
}

// Matters only when the ruler's event would be deleted on its own; together with selected events
// it is deleted whatever this preference says.
constexpr LONG kPrefShowVideoRuler = 10093;

// The Video Ruler's event when it is selected and not locked, else null.
YQTRACKEVENT* deletableRulerEvent(YQPROJECT* doc)
{
    YQTRACKEVENT* e = nullptr;
    if (!Project_GetVideoRulerFirstEvent(doc, &e) || !e)
        return nullptr;
    return (e->fdwState & YQES_SELECTED) && !isLocked(e) ? e : nullptr;
}

// Deletes the Video Ruler's event inside the open action.
void deleteRulerEvent(YQPROJECT* doc, YQTRACKEVENT* e)
{
    // The caller must have an action open. The track is saved before the event goes, and the
    // change is marked here, so the caller need not do it.
    Undo_SaveTrack(doc, nullptr, Project_GetVideoRulerTrack(doc), 1, FALSE);
    Project_Lock(doc, TRUE);
    Event_Delete(doc, e, TRUE);
    Project_Unlock(doc, TRUE);
    Undo_MarkChanged(doc);
}

}  // namespace

// With inAction set, the caller has begun the action and must end it, and code is ignored;
// otherwise the function opens and closes its own action under code.
HRESULT Timeline_DeleteSelectedEvents(tTRACKVIEW* view, LONG code, BOOL inAction)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    std::vector<YQTRACKEVENT*> list = selectedList(view);
    HRESULT hr = S_OK;
    if (!inAction && FAILED(hr = Undo_BeginAction(doc, code)))
        return hr;
    // A separate pass saves all affected tracks before the first event is deleted.
    SavedTracks saved{doc, {}};
    for (YQTRACKEVENT* e : list)
        if (!isLocked(e))
            saved.save(e->pTrack);
    bool changed = false;
    Project_Lock(doc, TRUE);
    for (YQTRACKEVENT* e : list) {
        if (isLocked(e))
            continue;
        // The event leaves the selection while its pointer is still valid, so the selection never
        // holds a deleted event.
        Timeline_DeselectEvents(view, e, FALSE);
        Event_Delete(doc, e, TRUE);
        changed = true;
    }
    Project_Unlock(doc, TRUE);
    if (!inAction) {
        if (changed)
            Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
    } else if (changed) {
        // Inside a caller's action only the change is marked; ending it is left to the caller.
        Undo_MarkChanged(doc);
    }
    // Locked events survived the loop still selected, so the whole selection is cleared here.
    Timeline_ClearEventSelection(view);
    finish(view);
    return S_OK;
}

HRESULT Timeline_DeleteRange(tTRACKVIEW* view, NANOTIME start, NANOTIME length, BOOL ripple, LONG code)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    // A missing project is an error, while an empty range returns 1, which is a success code, and
    // opens no action.
    if (!doc || length <= 0)
        return doc ? 1 : E_INVALIDARG;
    const NANOTIME end = start + length;
    HRESULT hr = Undo_BeginAction(doc, code);
    if (FAILED(hr))
        return hr;
    SavedTracks saved{doc, {}};
    bool changed = false;
    std::vector<YQTRACKEVENT*> list = selectedList(view);
    Project_Lock(doc, TRUE);
    if (!list.empty()) {
        // The mark is temporary: cleared on all tracks, set on those about to be cut, and cleared
        // again before the project is unlocked.
        for (LONG t = 0; t < trackCount(view); ++t)
            Track_SetStateBits(trackAt(view, t), 0, YQTS_MARKED);
        for (YQTRACKEVENT* e : list)
            if (!isLocked(e) && overlaps(e, start, end)) {
                saved.save(e->pTrack);
                Track_SetStateBits(e->pTrack, YQTS_MARKED, YQTS_MARKED);
            }
        for (YQTRACKEVENT* e : list) {
            if (isLocked(e) || !overlaps(e, start, end))
                continue;
            bool deleted = false;
            YQTRACKEVENT* right = nullptr;
            // Uses the same test as cutRange, so exactly the events it will delete are deselected
            // beforehand.
            if (inside(e, start, end))
                Timeline_DeselectEvents(view, e, FALSE);
            // The call stands left of the || on purpose: with changed first, short-circuiting
            // would skip every cut after the first successful one.
            changed = cutRange(doc, e, start, end, &deleted, &right) || changed;
            setSelected(right, true);
        }
        // Splits and trimmed starts can upset the start order, which the ripple step's search
        // depends on.
        for (YQTRACK* t : saved.tracks)
            Track_SortEvents(t);
    } else {
        for (LONG t = 0; t < trackCount(view); ++t) {
            YQTRACK* track = trackAt(view, t);
            // The hits are collected before any cut, because deleting and splitting alter the list
            // being indexed.
            std::vector<YQTRACKEVENT*> hits;
            for (LONG i = 0; i < count(track->hEvents); ++i)
                if (YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(track->hEvents, i); !isLocked(e) && overlaps(e, start, end))
                    hits.push_back(e);
            if (hits.empty())
                continue;
            saved.save(track);
            for (YQTRACKEVENT* e : hits) {
                bool deleted = false;
                YQTRACKEVENT* right = nullptr;
                changed = cutRange(doc, e, start, end, &deleted, &right) || changed;
            }
            Track_SortEvents(track);
        }
    }
    // Closes the gap by moving later events left by length. With start 10 and length 5, an event
    // of 12 to 20 was cut to 15 to 20; it is the first at or after 10 and moves to 10 to 15.
    if (ripple) {
        for (LONG t = 0; t < trackCount(view); ++t) {
            YQTRACK* track = trackAt(view, t);
            // With a selection only the tracks that were cut close up; without one every track
            // does, even those with nothing in the range. The list is tested just for being empty,
            // as some of its pointers may be dead by now.
            if (!list.empty() && !saved.has(track))
                continue;
            const LONG first = firstAtOrAfter(track, start);
            if (first < 0)
                continue;
            saved.save(track);
            Track_ShiftEvents(doc, track, first, -length);
            changed = true;
        }
    }
    for (LONG t = 0; t < trackCount(view); ++t)
        Track_SetStateBits(trackAt(view, t), 0, YQTS_MARKED);
    Project_Unlock(doc, TRUE);
    if (changed)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    // Picks up the right parts whose selected bit was set during the cut.
    Timeline_RebuildEventSelection(view);
    finish(view);
    return S_OK;
}

HRESULT Timeline_TrimToRange(tTRACKVIEW* view, NANOTIME start, NANOTIME end, LONG code)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    HRESULT hr = Undo_BeginAction(doc, code);
    if (FAILED(hr))
        return hr;
    SavedTracks saved{doc, {}};
    bool changed = false;
    std::vector<YQTRACKEVENT*> list = selectedList(view);
    // Without a selection all events of all tracks are gathered up front, so deletions cannot
    // disturb the walk over the track lists.
    if (list.empty())
        for (LONG t = 0; t < trackCount(view); ++t) {
            YQTRACK* track = trackAt(view, t);
            for (LONG i = 0; i < count(track->hEvents); ++i)
                list.push_back(ptrAt<YQTRACKEVENT>(track->hEvents, i));
        }
    Project_Lock(doc, TRUE);
    for (YQTRACKEVENT* e : list) {
        if (isLocked(e) || inside(e, start, end))
            continue;
        saved.save(e->pTrack);
        // Events that only touch the range go too. For a range of 10 to 20, events of 0 to 10 and
        // 20 to 30 are deleted, while one of 5 to 25 is trimmed to 10 to 20.
        if (eventEnd(e) <= start || e->ntStart >= end) {
            Timeline_DeselectEvents(view, e, FALSE);
            Event_Delete(doc, e, TRUE);
        } else {
            Event_TrimEnd(doc, e, end);
            Event_TrimStart(doc, e, start);
        }
        changed = true;
    }
    for (YQTRACK* t : saved.tracks)
        Track_SortEvents(t);
    Project_Unlock(doc, TRUE);
    if (changed)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    Timeline_RebuildEventSelection(view);
    finish(view);
    return S_OK;
}

// Opens no undo action itself: the caller begins one, and uses the returned count to decide
// whether to mark it changed. A mask of 0 takes all tracks; otherwise a track needs at least one
// of the mask's state bits.
LONG Timeline_MakeRoom(tTRACKVIEW* view, DWORD mask, NANOTIME t, NANOTIME L, BOOL ripple)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return 0;
    LONG changed = 0;
    SavedTracks saved{doc, {}};
    Project_Lock(doc, TRUE);
    // With L of 0 the probe is one unit wide, so a plain split at t still finds the event lying
    // across it.
    const NANOTIME probeEnd = t + (L > 0 ? L : 1);
    for (LONG k = 0; k < trackCount(view); ++k) {
        YQTRACK* track = trackAt(view, k);
        if (mask && !(track->fdwState & mask))
            continue;
        std::vector<YQTRACKEVENT*> hits, straddlers;
        LONG firstIndex = -1;
        for (LONG i = 0; i < count(track->hEvents); ++i) {
            YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(track->hEvents, i);
            // The test on the start matters when L is 0: an event beginning exactly at t falls in
            // the one-unit probe but has nothing to split.
            if (isLocked(e) || !overlaps(e, t, probeEnd) || e->ntStart == t + L || eventEnd(e) == t)
                continue;
            if (firstIndex < 0)
                firstIndex = i;
            hits.push_back(e);
            if (e->ntStart < t)
                straddlers.push_back(e);
        }
        if (!hits.empty()) {
            saved.save(track);
            // Without ripple only events starting within the room move. With t 10 and L 5, an
            // event at 12 goes to 17 and one at 15 stays.
            if (!ripple && L != 0)
                for (auto it = hits.rbegin(); it != hits.rend(); ++it)
                    if ((*it)->ntStart >= t) {
                        Event_SetStart(doc, *it, (*it)->ntStart + L, nullptr);
                        ++changed;
                    }
            // Only one split per track may ripple, or the following events would be shifted by L
            // several times. The flag stays set until a split really yields a right part.
            bool first = true;
            for (auto it = straddlers.rbegin(); it != straddlers.rend(); ++it) {
                YQTRACKEVENT* right = nullptr;
                const bool rippleThis = ripple && first && L != 0;
                const HRESULT hr = Event_Split(doc, *it, t, L, rippleThis, &right);
                // The project is unlocked on this early exit as well, and the count so far is
                // returned so the caller can still mark the edits already made.
                if (FAILED(hr)) {
                    Project_Unlock(doc, TRUE);
                    editFailure(hr);
                    return changed;
                }
                if (right && rippleThis) {
                    // The ripple shifted what follows; the right part starts after the room.
                    if (right->ntStart < t + L)
                        Event_SetStart(doc, right, t + L, nullptr);
                }
                first = first && !right;
                ++changed;
            }
            // With a straddler the split itself ripples the track; without one the shift is done
            // here, from the first event in the room.
            if (straddlers.empty() && ripple && L != 0) {
                Track_ShiftEvents(doc, track, firstIndex, L);
                changed += (LONG)hits.size();
            }
        } else if (ripple && L != 0) {
            // Nothing lies in the room itself, but later events still have to move by L.
            const LONG first = firstAtOrAfter(track, t);
            if (first >= 0) {
                saved.save(track);
                Track_ShiftEvents(doc, track, first, L);
                changed += count(track->hEvents) - first;
            }
        }
    }
    Project_Unlock(doc, TRUE);
    TrackView_InvalidateHitTest(view);
    return changed;
}

LONG Timeline_SplitSelectedAtRange(tTRACKVIEW* view, NANOTIME start, NANOTIME length)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return 0;
    LONG changed = 0;
    SavedTracks saved{doc, {}};
    std::vector<YQTRACKEVENT*> list = selectedList(view);
    Project_Lock(doc, TRUE);
    for (YQTRACKEVENT* e : list) {
        if (isLocked(e))
            continue;
        // A range splits any event it overlaps; a bare point splits only an event strictly around
        // it, so one starting or ending at the point is left whole.
        const bool hit = length > 0 ? overlaps(e, start, start + length) : (e->ntStart < start && start < eventEnd(e));
        if (!hit)
            continue;
        saved.save(e->pTrack);
        const bool grouped = e->pGroup != nullptr;
        // Splits `piece` at `at`; the right part (keepRight) or the left one
        // stays selected, and an event of a group keeps the group's
        // selection.  False when the split failed, which ends the command
        // with its message.
        auto split = [&](YQTRACKEVENT* piece, NANOTIME at, bool keepRight, YQTRACKEVENT** right) {
            *right = nullptr;
            const HRESULT hr = Event_Split(doc, piece, at, 0, FALSE, right);
            if (FAILED(hr)) {
                // The lambda unlocks the project and rebuilds the selection on failure, so its
                // callers must return at once and not unlock again.
                Project_Unlock(doc, TRUE);
                editFailure(hr);
                Timeline_RebuildEventSelection(view);
                return false;
            }
            if (*right) {
                ++changed;
                if (!grouped) {
                    setSelected(piece, !keepRight);
                    setSelected(*right, keepRight);
                }
            }
            return true;
        };
        // With an event of 0 to 100, start 30 and length 20, the first split selects 30 to 100,
        // and the second cuts that at 50 and leaves only 30 to 50 selected.
        YQTRACKEVENT* right = nullptr;
        if (!split(e, start, true, &right))
            return changed;
        if (length > 0) {
            YQTRACKEVENT* tail = nullptr;
            // When the first split made no right part, as with an event starting inside the range,
            // the event itself is cut at the range's end.
            if (!split(right ? right : e, start + length, false, &tail))
                return changed;
        }
    }
    Project_Unlock(doc, TRUE);
    Timeline_RebuildEventSelection(view);
    return changed;
}

LONG Timeline_InsertTimeInSelection(tTRACKVIEW* view, NANOTIME t, NANOTIME L, BOOL ripple)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return 0;
    // With ripple, events are split without a gap and not moved one by one; the track shift at the
    // end opens the room. Using L in both places would move them twice.
    const NANOTIME shift = ripple ? 0 : L;
    LONG changed = 0;
    SavedTracks saved{doc, {}};
    std::vector<YQTRACKEVENT*> list = selectedList(view);
    std::vector<YQTRACKEVENT*> kept;
    Project_Lock(doc, TRUE);
    for (YQTRACKEVENT* e : list) {
        // Locked events and those ending at or before t drop out of the selection, leaving
        // selected just what follows the inserted time.
        if (isLocked(e) || eventEnd(e) <= t) {
            setSelected(e, false);
            continue;
        }
        saved.save(e->pTrack);
        if (e->ntStart >= t) {
            if (shift != 0) {
                Event_SetStart(doc, e, e->ntStart + shift, nullptr);
                ++changed;
            }
            kept.push_back(e);
        } else {
            YQTRACKEVENT* right = nullptr;
            const HRESULT hr = Event_Split(doc, e, t, shift, FALSE, &right);
            if (FAILED(hr)) {
                editFailure(hr);
                // Breaks instead of returning, so the unlock and the selection rebuild below still
                // run.
                break;
            }
            if (right) {
                setSelected(e, false);
                setSelected(right, true);
                kept.push_back(right);
                ++changed;
            }
        }
    }
    if (ripple && L != 0) {
        // Each track shifts from its first selected event on.
        std::sort(kept.begin(), kept.end(), [](const YQTRACKEVENT* a, const YQTRACKEVENT* b) {
            return a->pTrack->ixTrack != b->pTrack->ixTrack ? a->pTrack->ixTrack < b->pTrack->ixTrack
                                                            : a->ntStart < b->ntStart;
        });
        YQTRACK* done = nullptr;
        // After the sort the first event met on each track is its earliest, and done skips the
        // rest, so a track shifts once. With t 10 and L 5, an event of 0 to 20 was split at 10 and
        // its right part now moves to 15 to 25.
        for (YQTRACKEVENT* e : kept) {
            if (e->pTrack == done)
                continue;
            done = e->pTrack;
            const LONG index = YqList_FindSpecificItemRange(done->hEvents, 0, -1, e);
            Track_ShiftEvents(doc, done, index, L);
            changed += count(done->hEvents) - index;
        }
    }
    Project_Unlock(doc, TRUE);
    Timeline_RebuildEventSelection(view);
    return changed;
}

HRESULT Timeline_Split(tTRACKVIEW* view)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    const LONG selected = Timeline_CountSelectedEvents(view);
    HRESULT hr = Undo_BeginAction(doc, selected == 1 ? 58 : 59);
    if (FAILED(hr))
        return hr;
    LONG changed = 0;
    if (selected > 0) {
        changed = Timeline_SplitSelectedAtRange(view, start, length);
    } else {
        // With no length and no ripple, MakeRoom moves nothing and only splits at the point, on
        // all tracks. A range needs a second call for its far end.
        changed = Timeline_MakeRoom(view, 0, start, 0, FALSE);
        if (length > 0)
            changed += Timeline_MakeRoom(view, 0, start + length, 0, FALSE);
    }
    if (changed > 0)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    if (changed > 0)
        finish(view);
    return S_OK;
}

HRESULT Timeline_InsertTimeAmount(tTRACKVIEW* view, NANOTIME amount)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    if (amount <= 0)
        return 1;
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    HRESULT hr = Undo_BeginAction(doc, 60);
    if (FAILED(hr))
        return hr;
    // The time goes in at the start of the time selection; the selection's length plays no part.
    // Both functions rely on the action opened above.
    const LONG changed = Timeline_CountSelectedEvents(view) > 0
                             ? Timeline_InsertTimeInSelection(view, start, amount, rippleOn())
                             : Timeline_MakeRoom(view, 0, start, amount, rippleOn());
    if (changed > 0)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    if (changed > 0)
        finish(view);
    return S_OK;
}

HRESULT Timeline_Delete(tTRACKVIEW* view)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    // With the track headers focused, the command is handed to them and no events are touched
    // here.
    if (view->focusPane == TVPANE_HEADERS && view->panes[TVPANE_HEADERS]) {
        TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], TLCMD_DELETE, 0, nullptr);
        return S_OK;
    }
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    // A time range takes precedence: selected events then lose only what lies inside it, and the
    // ruler's event is not considered.
    if (length > 0)
        return Timeline_DeleteRange(view, start, length, rippleOn(), 53);
    // The Video Ruler's event goes with the selected events, or alone while
    // the ruler is shown.
    YQTRACKEVENT* ruler = deletableRulerEvent(doc);
    // Read before anything is deleted, since the deletion clears the selection and the answer is
    // needed again afterwards.
    const bool events = Timeline_CountSelectedEvents(view) > 0;
    if (!events && !(ruler && Prefs_Long(kPrefShowVideoRuler, FALSE)))
        return 1;
    HRESULT hr = Undo_BeginAction(doc, 53);
    if (FAILED(hr))
        return hr;
    // Both deletions share the one action, so a single undo brings back the ruler's event and the
    // selected events.
    if (ruler)
        deleteRulerEvent(doc, ruler);
    if (events)
        hr = Timeline_DeleteSelectedEvents(view, 53, TRUE);
    Undo_EndAction(doc, FALSE);
    // Timeline_DeleteSelectedEvents runs finish itself, so it is needed here only when the ruler's
    // event went alone.
    if (!events)
        finish(view);
    if (ruler)
        Project_AddRefresh(doc, YQPR_VIDEOFX);  // the video ruler changed
    return hr;
}

HRESULT Timeline_TrimCrop(tTRACKVIEW* view)
{
    if (!view || !view->project)
        return E_INVALIDARG;
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    // An empty range must stop here: Timeline_TrimToRange would find unlocked events outside it
    // and delete them.
    if (length <= 0)
        return 1;
    return Timeline_TrimToRange(view, start, start + length, Timeline_CountSelectedEvents(view) == 1 ? 61 : 62);
}
