// cutpaste.cpp - Copy and Cut of the Tracks window's events into the own
// clipboard items, Paste (once, repeated, or opening room first), the
// paste step that also completes a copy-drag, moving events in time and
// across tracks, and nudging the selection.
#include <math.h>
#include <algorithm>
#include <map>
#include <vector>
#include "editdrag.h"
#include "talun/envelope.h"
#include "talun/undo.h"

using namespace timeline;

namespace {


bool rippleOn() { return Prefs_Long(TLPREF_RIPPLE, FALSE) != 0; }

YQTRACKEVENT* ev(HYQLIST l, LONG i) { return ptrAt<YQTRACKEVENT>(l, i); }

// Returns -1 when the history can't be read. Timeline_NudgeSelection joins only on a count of 0 or
// more, so a failed reading does not match a remembered one.
LONG undoActionCount(YQPROJECT* doc)
{
    DWORD n = 0;
    return SUCCEEDED(UndoHist_GetActionInfo(doc, 0, 0, &n)) ? (LONG)n : -1;
}

// Returns 0 when there is no newest action to read, which matches neither of the nudge codes 55
// and 56.
LONG newestUndoCode(YQPROJECT* doc)
{
    LONG code = 0;
    return SUCCEEDED(UndoHist_GetNewestActionCode(doc, &code)) ? code : 0;
}

// The tracks and spans of nudged events, in order.
std::vector<NudgeMemory::Place> nudgePlaces(YQPROJECT* doc, const std::vector<YQTRACKEVENT*>& events)
{
    std::vector<NudgeMemory::Place> out;
    for (YQTRACKEVENT* e : events)
        out.push_back(NudgeMemory::Place{Project_GetTrackIndex(doc, e->pTrack), e->ntStart, e->ntLength});
    // Sorted so that two snapshots compare equal whatever order the events were selected in.
    // Tracks are held by index, not by pointer, so the places can be compared across calls.
    std::sort(out.begin(), out.end());
    return out;
}

// The time selection, or the whole timeline when it is empty.
bool selectionRange(tTRACKVIEW* v, NANOTIME* start, NANOTIME* length)
{
    *start = 0;
    *length = 0;
    // The result tells the callers which case they got: true for a real time selection, false for
    // the substituted span from 0 to kMaxTime. Copy and Cut pass it on as fromRange.
    TrackView_GetSelectionRange(v, start, length);
    if (*length > 0)
        return true;
    *start = 0;
    *length = kMaxTime;
    return false;
}

// Fills the own items from the selection or from every track.
HRESULT buildItems(tTRACKVIEW* v, tTIMELINESTATE* s, NANOTIME start, NANOTIME length, bool fromRange)
{
    // The previous items go first, so a copy that fails further down does not leave the old
    // contents to be pasted.
    TimelineClip_ClearItems(s->clipItems);
    HRESULT hr = S_OK;
    const HRESULT locked = Project_Lock(v->project, FALSE);
    // Selected events win over the tracks. Without any, the events of every track are taken. The
    // time range is handed on in both cases, so a time selection limits selected events as well.
    if (Timeline_CountSelectedEvents(v) > 0) {
        hr = TimelineClip_AddEvents(v->project, s->selected, s->clipItems, start, length);
    } else {
        for (LONG t = 0; t < trackCount(v) && SUCCEEDED(hr); ++t)
            if (YQTRACK* track = trackAt(v, t))
                hr = TimelineClip_AddEvents(v->project, track->hEvents, s->clipItems, start, length);
    }
    // Unlocks only after a lock that returned S_OK, so the calls stay paired.
    if (locked == S_OK)
        Project_Unlock(v->project, FALSE);
    if (SUCCEEDED(hr))
        hr = TimelineClip_AddHeader(s->clipItems, fromRange, start, length);
    // Other success codes are folded into S_OK, because Copy returns this result and uses 1 for
    // nothing to copy.
    return FAILED(hr) ? hr : S_OK;
}

// Fills the own items and, if the clipboard can be opened, announces them there. Without a window
// or with the clipboard held by another program the items are still built, and only the offer is
// left out.
HRESULT putOnClipboard(tTRACKVIEW* v, tTIMELINESTATE* s, NANOTIME start, NANOTIME length, bool fromRange)
{
    const bool opened = v->hwnd && OpenClipboard(v->hwnd);
    // Emptying also makes this window the clipboard's owner. reloadWanted relies on that to see
    // whether another program has copied something since.
    if (opened)
        EmptyClipboard();
    HRESULT hr = buildItems(v, s, start, length, fromRange);
    if (opened) {
        if (SUCCEEDED(hr) && count(s->clipItems) > 0)
            TimelineClip_OfferFormat(v);
        CloseClipboard();
    }
    addRefresh(YQPR_TOOLBAR);
    return hr;
}

// Decides whether Paste must read the clipboard first. While this window owns it, the own items
// are current and the reload is skipped, unless the preference asks for it each time.
bool reloadWanted(tTRACKVIEW* v)
{
    if (Prefs_Long(TLPREF_ALWAYSCLIPBOARD, FALSE))
        return true;
    return v->hwnd && GetClipboardOwner() != v->hwnd;
}

// Expects the old selection flags to be cleared already: it adds the new events, then rebuilds the
// selection list once and sends one notification for the whole batch.
void selectCreated(tTRACKVIEW* v, HYQLIST created)
{
    for (LONG i = 0; i < count(created); ++i)
        if (YQTRACKEVENT* e = ev(created, i))
            Timeline_SelectEvent(v, e);
    Timeline_RebuildEventSelection(v);
    Timeline_OnEventSelectionChanged();
}

// A take record of an item made into a take of a new event.
HRESULT addTakeCopy(YQPROJECT* doc, YQTRACKEVENT* e, const YQREGION* copy, bool activate)
{
    // A take record without media counts as success, so the rest of the event is still pasted.
    if (!copy || !copy->pMedia)
        return S_OK;
    YQREGION templ{};
    templ.ntStrmStart = copy->ntStrmStart;
    templ.ntStrmLength = copy->ntStrmLength;
    templ.pszName = copy->pszName;
    templ.dwCarried[0] = copy->dwCarried[0];
    templ.dwCarried[1] = copy->dwCarried[1];
    YQREGION* take = nullptr;
    HRESULT hr = Take_Create(e, copy->pMedia, &templ, copy->ixStream, &take);
    if (FAILED(hr))
        return hr;
    // The event owns the take once this succeeds. On failure it still belongs to this function and
    // is freed here.
    hr = Event_AddTake(doc, e, take, FALSE, activate);
    if (FAILED(hr))
        Take_Free(take);
    return hr;
}

}  // namespace

HRESULT Timeline_Copy(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || !s->clipItems)
        return E_INVALIDARG;
    // 1 means there was nothing to do. It passes SUCCEEDED, so callers that care must compare the
    // value.
    if (!Timeline_HasTimeSelection(view) && Timeline_CountSelectedEvents(view) == 0)
        return 1;
    NANOTIME start = 0, length = 0;
    const bool fromRange = selectionRange(view, &start, &length);
    HRESULT hr = putOnClipboard(view, s, start, length, fromRange);
    TrackView_InvalidateHitTest(view);
    return hr;
}

// Copies first and deletes only when that succeeded, so a failed copy leaves the project as it
// was. A time selection is deleted as a range, with ripple if it is on; otherwise the selected
// events are deleted. Both are recorded under undo code 52.
HRESULT Timeline_Cut(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || !s->clipItems)
        return E_INVALIDARG;
    if (!Timeline_CanCutCopy(view))
        return 1;
    NANOTIME start = 0, length = 0;
    const bool fromRange = selectionRange(view, &start, &length);
    HRESULT hr = putOnClipboard(view, s, start, length, fromRange);
    if (FAILED(hr))
        return hr;
    if (fromRange)
        hr = Timeline_DeleteRange(view, start, length, rippleOn(), 52);
    else
        hr = Timeline_DeleteSelectedEvents(view, 52, FALSE);
    afterEventsChanged(view);
    return hr;
}

namespace {

// Pastes the items n times at the cursor as one undoable step. The order matters: the old
// selection is dropped, the action opened, the group list saved, room made, and only then are the
// copies placed. End to end, each copy starts where the one before ended; otherwise they start at
// fixed distances from the cursor.
HRESULT pasteCore(tTRACKVIEW* v, BOOL insert, LONG n, NANOTIME spacing, bool endToEnd)
{
    tTIMELINESTATE* s = Timeline_State(v);
    YQPROJECT* doc = v->project;
    NANOTIME O = 0, Lc = 0;
    LONG T0 = 0, span = 0;
    TimelineClip_GetBounds(s->clipItems, &O, &T0, &Lc, &span, nullptr);
    // Without a usable spacing the copies stand one clip length apart.
    if (!endToEnd && spacing <= 0)
        spacing = Lc;
    Timeline_ClearSelectedFlags(v);
    HRESULT hr = Undo_BeginAction(doc, 54);
    if (FAILED(hr))
        return hr;
    // Saved once for all copies, which is why Timeline_PasteItems is called with groupsSaved set
    // below.
    Undo_SaveGroupList(doc);
    const NANOTIME P0 = TrackView_GetCursorTime(v);
    LONG Tt = Timeline_GetFocusTrack(v);
    // With no valid focus track the paste starts at the first track.
    if (Tt < 0 || Tt >= trackCount(v))
        Tt = 0;
    // The room is for all copies together. With n = 3 and a clip length of 40 it is 120 end to
    // end; with a spacing of 100 it is 300.
    const NANOTIME room = endToEnd ? (NANOTIME)n * Lc : (NANOTIME)llround((double)n * (double)spacing);
    if (insert) {
        Timeline_MakeRoom(v, 0, P0, room, TRUE);
    } else if (rippleOn()) {
        // The marks are the step's own: the tracks are saved without them.
        Timeline_MarkPasteTracks(v, s->clipItems, Tt);
        // The marked tracks are remembered in a list, since the loop below takes each mark off
        // while its track is saved and puts it back for Timeline_MakeRoom.
        std::vector<YQTRACK*> marked;
        for (LONG t = 0; t < trackCount(v); ++t)
            if (trackAt(v, t)->fdwState & YQTS_MARKED)
                marked.push_back(trackAt(v, t));
        for (YQTRACK* t : marked) {
            Track_SetStateBits(t, 0, YQTS_MARKED);
            Undo_SaveTrack(doc, nullptr, t, 1, FALSE);
            Track_SetStateBits(t, YQTS_MARKED, YQTS_MARKED);
        }
        Timeline_MakeRoom(v, YQTS_MARKED, P0, room, TRUE);
        for (YQTRACK* t : marked)
            Track_SetStateBits(t, 0, YQTS_MARKED);
    }
    HCURSOR old = n > 1 ? SetCursor(LoadCursor(nullptr, IDC_WAIT)) : nullptr;
    HYQLIST created = nullptr;
    // One list gathers the events of all copies, so that the whole repeat ends up selected and not
    // just its last copy.
    YqList_CreateExZ(&created, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr);
    NANOTIME at = P0;
    hr = S_OK;
    for (LONG i = 1; i <= n; ++i) {
        NANOTIME end = at;
        hr = Timeline_PasteItems(v, s->clipItems, created, at, &end, Tt, TRUE);
        if (FAILED(hr))
            break;
        // Counted from P0 each time, not from the copy before. With P0 = 1000 and a spacing of 250
        // the copies start at 1000, 1250 and 1500, and the cursor ends at 1750, ready for the next
        // paste.
        at = endToEnd ? end : P0 + (NANOTIME)llround((double)i * (double)spacing);
        // The project is lengthened before the cursor moves, because the new position can lie
        // beyond its present end.
        if (at > v->projectLength)
            TrackView_SetProjectLength(v, at);
        TrackView_SetCursor(v, at, 0);
        TrackView_ScrollToCursor(v, 15);
    }
    // A failed paste is not marked as a change, but the action opened above is closed on both
    // paths.
    if (SUCCEEDED(hr))
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    selectCreated(v, created);
    YqList_Destroy(created);
    if (old)
        SetCursor(old);
    TrackView_InvalidateHitTest(v);
    addRefresh(YQPR_TOOLBAR);
    if (v->hwnd)
        TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

}  // namespace

// With n above 0 pastes that many copies end to end without asking. With n of 0 or less the Paste
// Repeat dialog supplies the count, spacing and mode, starting from the values stored last time.
HRESULT Timeline_Paste(tTRACKVIEW* view, BOOL insert, LONG n)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || !s->clipItems)
        return E_INVALIDARG;
    // Comes before the test for an empty list, since the reload can fill it.
    if (reloadWanted(view)) {
        const LRESULT loaded = TimelineClip_LoadFromClipboard(view);
        if (FAILED((HRESULT)loaded))
            return (HRESULT)loaded;
    }
    if (count(s->clipItems) == 0)
        return 1;
    NANOTIME spacing = 0;
    bool endToEnd = true;
    if (n <= 0) {
        NANOTIME Lc = 0;
        TimelineClip_GetBounds(s->clipItems, nullptr, nullptr, &Lc, nullptr, nullptr);
        LONG copies = Prefs_Long(TLPREF_PR_COUNT, 1);
        spacing = (NANOTIME)llround(Prefs_Float(TLPREF_PR_SPACING, 1.0f));
        // With no stored spacing the dialog opens with the clip's own length.
        if (spacing <= 0)
            spacing = Lc;
        LONG mode = Prefs_Long(TLPREF_PR_EVEN, 1);
        LONG unit = Prefs_Long(TLPREF_PR_FORMAT, 1);
        const int answer = PasteRepeat_Run(view->hwnd, &copies, &spacing, &mode, &unit);
        if (answer < 0)
            return E_FAIL;
        // Neither a cancel nor a failure reaches the preference writes below, so the stored values
        // change only when the dialog was accepted.
        if (answer != 0)
            return 1;
        Prefs_WriteLong(TLPREF_PR_COUNT, copies);
        const float stored = (float)spacing;
        Prefs_Write(TLPREF_PR_SPACING, &stored, sizeof(stored));
        Prefs_WriteLong(TLPREF_PR_EVEN, mode);
        Prefs_WriteLong(TLPREF_PR_FORMAT, unit);
        n = copies;
        endToEnd = mode != 0;
    }
    return pasteCore(view, insert, n, spacing, endToEnd);
}

// Pastes the own items as they stand: unlike Timeline_Paste it neither looks at the clipboard nor
// opens a dialog.
HRESULT Timeline_PasteRepeat(tTRACKVIEW* view, LONG n, NANOTIME spacing, LONG endToEnd)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || !s->clipItems)
        return E_INVALIDARG;
    if (count(s->clipItems) == 0)
        return 1;
    return pasteCore(view, FALSE, n, spacing, endToEnd != 0);
}

// Places one copy of the items and appends the new events to created. It opens no undo action: it
// saves the tracks it touches, and the caller must have begun an action and must mark and end it.
// A failure midway leaves the events placed so far, so callers mark the action as changed only on
// success.
HRESULT Timeline_PasteItems(tTRACKVIEW* view, HYQLIST items, HYQLIST created, NANOTIME position, NANOTIME* end,
                            LONG target, BOOL groupsSaved)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    // Set before the early returns, so the caller has a defined end even when nothing is pasted.
    if (end)
        *end = position;
    LONG events = 0;
    // Each item begins with its kind, so it can be read as a LONG before the item's type is known.
    // A list with just a header counts 0 and returns 1.
    for (LONG i = 0; i < count(items); ++i)
        events += *ptrAt<LONG>(items, i) == TLCLIP_EVENT;
    if (events == 0)
        return 1;
    NANOTIME O = 0, Lc = 0;
    LONG T0 = 0, span = 0;
    TimelineClip_GetBounds(items, &O, &T0, &Lc, &span, nullptr);
    // A negative target puts the first clip track past the last track, so new tracks are made for
    // the items.
    if (target < 0)
        target = trackCount(view);
    HRESULT hr = S_OK;
    Project_Lock(doc, TRUE);
    // The items' groups become new groups, numbered in order of appearance.
    std::map<LONG, YQEVENTGROUP*> groups;
    std::vector<LONG> order;
    for (LONG i = 0; i < count(items); ++i) {
        const tCLIPEVENTITEM* item = ptrAt<tCLIPEVENTITEM>(items, i);
        if (item->rec.kind == TLCLIP_EVENT && item->rec.group >= 0 && !groups.count(item->rec.group)) {
            groups[item->rec.group] = nullptr;
            order.push_back(item->rec.group);
        }
    }
    // The list must be saved before the first group is created, and a second saving is spared when
    // the caller has done it.
    if (!order.empty() && !groupsSaved)
        Undo_SaveGroupList(doc);
    // Goes by order and not by the map, which is sorted by number. Items in groups 7, 3, 7 create
    // the group for 7 first, then the one for 3.
    for (LONG g : order) {
        YQEVENTGROUP* group = nullptr;
        hr = Group_Create(&group, doc, nullptr, -1, nullptr);
        if (FAILED(hr))
            break;
        groups[g] = group;
    }
    std::vector<YQTRACK*> saved;
    // Starts at the clip's full length, so that empty time at the end of a copied range counts
    // too. Events that reach further push it on below.
    NANOTIME last = position + Lc;
    for (LONG i = 0; SUCCEEDED(hr) && i < count(items); ++i) {
        const tCLIPEVENTITEM* item = ptrAt<tCLIPEVENTITEM>(items, i);
        if (item->rec.kind != TLCLIP_EVENT)
            continue;
        // Keeps the tracks' distances. With T0 = 2 and target = 5, items from tracks 2 and 4 go to
        // 5 and 7.
        const LONG index = item->rec.track + target - T0;
        // Adds as many tracks as it takes to reach the index: with 6 tracks and index 7, two are
        // added. Each takes the media type of the item that needed it.
        while (SUCCEEDED(hr) && trackCount(view) <= index) {
            YQTRACK* added = nullptr;
            hr = Project_AddTrack(&added, doc, item->rec.mediaType, -1, nullptr);
            if (SUCCEEDED(hr)) {
                Undo_SaveTrack(doc, nullptr, added, 9, FALSE);
                saved.push_back(added);
            }
        }
        YQTRACK* track = SUCCEEDED(hr) ? trackAt(view, index < 0 ? 0 : index) : nullptr;
        if (!track) {
            hr = FAILED(hr) ? hr : E_FAIL;
            break;
        }
        bool known = false;
        for (YQTRACK* t : saved)
            known = known || t == track;
        // A track is saved once per call, before its first new event. Tracks added above are in
        // the list already.
        if (!known) {
            Undo_SaveTrack(doc, nullptr, track, 1, FALSE);
            saved.push_back(track);
        }
        YQTRACKEVENT* e = nullptr;
        // The start is shifted with the clip: with O = 100 and position = 500, an item at 130
        // lands at 530.
        hr = Event_Create(&e, doc, track, item->rec.mediaType, position + (item->rec.start - O), item->name);
        if (FAILED(hr))
            break;
        NANOTIME length = item->rec.length;
        Event_SetPositionAndLength(e, nullptr, &length, 0, nullptr);
        for (LONG k = item->rec.takeCount - 1; k >= 0 && SUCCEEDED(hr); --k)
            hr = addTakeCopy(doc, e, item->takes[k], k == item->rec.activeTake);
        if (FAILED(hr))
            break;
        // The item's state is taken over without lock and mark, so a copy of a locked event can be
        // edited, and the new event is selected.
        Event_SetStateBits(e, (item->rec.state & ~(DWORD)(YQES_LOCKED | YQES_MARKED)) | YQES_SELECTED, ~0u);
        Event_SetPlayRate(e, item->rec.rate);
        e->Fade = item->rec.fade;
        // Needs the final length, so it has to follow Event_SetPositionAndLength.
        Fade_Clamp(&e->Fade, e->ntLength);
        // A snap offset at or past the event's end is dropped to 0.
        e->ntSnapOffset = item->rec.snapOffset < e->ntLength ? item->rec.snapOffset : 0;
        if (e->pActiveTake) {
            NANOTIME ts = e->pActiveTake->ntStrmStart, tl = e->pActiveTake->ntStrmLength;
            Event_SetTakeOffset(e, &ts, &tl);
        }
        EnvelopeSet_Copy(&e->Envelopes, &item->envelopes, e, 0, -1);
        // The copied envelopes still need the new event's span, since it starts at another time
        // than the item did.
        e->Envelopes.startTime = e->ntStart;
        e->Envelopes.length = e->ntLength;
        if (item->rec.group >= 0 && groups[item->rec.group])
            Group_AddEvent(doc, groups[item->rec.group], e);
        last = eventEnd(e) > last ? eventEnd(e) : last;
        // Video ruler events are pasted but not reported, so selectCreated does not select them.
        if (created && !(e->fdwState & YQES_VIDEORULER))
            appendPtr(created, e);
    }
    if (!order.empty()) {
        // Waits until all events have joined, because every new group starts out empty. It also
        // runs after a failure and clears groups that were left short.
        Project_RemoveSmallGroups(doc);
        projectChanged(view, YQPR_GROUPS);
    }
    Project_Unlock(doc, TRUE);
    if (end)
        *end = last;
    TrackView_InvalidateHitTest(view);
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
    return hr;
}

// Marks the tracks a paste at target would touch, so that ripple opens room in those alone. Old
// marks are cleared first. A clip spanning three or more tracks marks just the tracks that receive
// events; a narrower one marks the target and, for a span of 2, the track below.
void Timeline_MarkPasteTracks(tTRACKVIEW* view, HYQLIST items, LONG target)
{
    const LONG tracks = trackCount(view);
    for (LONG t = 0; t < tracks; ++t)
        Track_SetStateBits(trackAt(view, t), 0, YQTS_MARKED);
    NANOTIME O = 0, Lc = 0;
    LONG T0 = 0, span = 0;
    TimelineClip_GetBounds(items, &O, &T0, &Lc, &span, nullptr);
    if (span >= 3) {
        for (LONG i = 0; i < count(items); ++i) {
            const tCLIPEVENTITEM* item = ptrAt<tCLIPEVENTITEM>(items, i);
            // Other kinds of item get -1 and mark nothing. Tracks past the end do not exist yet
            // and are passed over; Timeline_PasteItems adds them.
            const LONG k = item->rec.kind == TLCLIP_EVENT ? target + item->rec.track - T0 : -1;
            if (k >= 0 && k < tracks)
                Track_SetStateBits(trackAt(view, k), YQTS_MARKED, YQTS_MARKED);
        }
    } else {
        if (target < tracks)
            Track_SetStateBits(trackAt(view, target), YQTS_MARKED, YQTS_MARKED);
        if (span == 2 && target + 1 < tracks)
            Track_SetStateBits(trackAt(view, target + 1), YQTS_MARKED, YQTS_MARKED);
    }
}

// Completes a copy-drag by running the events through a private item list and the normal paste
// step, so the own clipboard items stay as they are.
HRESULT Timeline_CopyDraggedEvents(tTRACKVIEW* view, HYQLIST events, NANOTIME dt, LONG dk)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_INVALIDARG;
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), count(events) + 1, 16, 0, nullptr, nullptr, nullptr)))
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < count(events); ++i)
        if (YQTRACKEVENT* e = ev(events, i); e && !(e->fdwState & YQES_VIDEORULER))
            appendPtr(list, e);
    HYQLIST items = nullptr;
    // With nothing to copy hr becomes 1, which skips both blocks below and is returned after the
    // cleanup.
    HRESULT hr = count(list) ? TimelineClip_CreateList(&items) : 1;
    if (hr == S_OK) {
        const HRESULT locked = Project_Lock(doc, FALSE);
        // The full time span is passed, so no time selection trims the dragged events.
        hr = TimelineClip_AddEvents(doc, list, items, 0, kMaxTime);
        if (locked == S_OK)
            Project_Unlock(doc, FALSE);
        if (SUCCEEDED(hr))
            hr = TimelineClip_AddHeader(items, FALSE, 0, 0);
    }
    if (SUCCEEDED(hr) && hr != 1) {
        NANOTIME O = 0, Lc = 0;
        LONG T0 = 0, span = 0;
        TimelineClip_GetBounds(items, &O, &T0, &Lc, &span, nullptr);
        // The topmost track is limited and the others follow it. With T0 = 2, dk = -5 gives track
        // 0; the upper limit is one past the last track, where a new one is made.
        const LONG target = (LONG)clampTime(T0 + dk, 0, trackCount(view));
        Timeline_ClearSelectedFlags(view);
        hr = Undo_BeginAction(doc, 54);
        if (SUCCEEDED(hr)) {
            HYQLIST created = nullptr;
            YqList_CreateExZ(&created, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr);
            // The earliest event is held at 0 and the rest keep their distance from it. No group
            // list was saved here, so the paste step is told to do it.
            hr = Timeline_PasteItems(view, items, created, O + dt < 0 ? 0 : O + dt, nullptr, target, FALSE);
            if (SUCCEEDED(hr))
                Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
            selectCreated(view, created);
            YqList_Destroy(created);
            TrackView_InvalidateHitTest(view);
            addRefresh(YQPR_TOOLBAR);
        }
    }
    if (items) {
        // The items are cleared before the list itself is destroyed.
        TimelineClip_ClearItems(items);
        YqList_Destroy(items);
    }
    YqList_Destroy(list);
    return hr;
}

// Moves events by dt in time and dk tracks. With inAction set the caller owns the undo action and
// must begin, mark and end it; otherwise this function does. Locked events stay where they are.
HRESULT Timeline_MoveEvents(tTRACKVIEW* view, HYQLIST events, NANOTIME dt, LONG dk, LONG layer, BOOL inAction)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    tTIMELINESTATE* s = Timeline_State(view);
    if (!doc || count(events) == 0)
        return 1;
    // A copy: moving an event to another track reorders the lists it is in.
    std::vector<YQTRACKEVENT*> list;
    for (LONG i = 0; i < count(events); ++i)
        if (YQTRACKEVENT* e = ev(events, i))
            list.push_back(e);
    HRESULT hr = S_OK;
    if (!inAction && FAILED(hr = Undo_BeginAction(doc, list.size() == 1 ? 55 : 56)))
        return hr;
    // Shortens a move to the left until the earliest unlocked event stops at 0, so that all keep
    // their distances. For starts of 30 and 10 with dt = -50, dt becomes -30, then -10, and they
    // land at 20 and 0.
    if (dt < 0)
        for (YQTRACKEVENT* e : list)
            if (!isLocked(e) && e->ntStart + dt < 0)
                dt = -e->ntStart;
    std::map<LONG, YQTRACK*> madeFor;  // source track index -> new track
    Project_Lock(doc, TRUE);
    for (YQTRACKEVENT* e : list) {
        if (isLocked(e) || !e->pTrack)
            continue;
        // Both the track an event leaves and the one it enters must be saved before it moves.
        Undo_SaveTrack(doc, nullptr, e->pTrack, 1, FALSE);
        // Video ruler events stay on their track and move in time alone.
        if (dk == 0 || (e->fdwState & YQES_VIDEORULER)) {
            hr = Event_SetStart(doc, e, e->ntStart + dt, nullptr);
        } else {
            const LONG source = e->pTrack->ixTrack;
            LONG index = source + dk < 0 ? 0 : source + dk;
            YQTRACK* target = nullptr;
            if (index < trackCount(view)) {
                target = trackAt(view, index);
                Undo_SaveTrack(doc, nullptr, target, 1, FALSE);
            } else if (madeFor.count(source)) {
                target = madeFor[source];
            } else {
                hr = Project_AddTrack(&target, doc, e->eMediaType, -1, nullptr);
                if (SUCCEEDED(hr)) {
                    Undo_SaveTrack(doc, nullptr, target, 9, FALSE);
                    madeFor[source] = target;
                }
            }
            // An event whose media type does not fit the target is left alone, in time as well,
            // and that is not an error.
            if (SUCCEEDED(hr) && target && target->eMediaType == e->eMediaType) {
                // The layer applies only when the one event being moved is the event that was
                // pressed. It is set before the move to the new track.
                if (layer >= 0 && list.size() == 1 && s && e == s->hit.event)
                    e->ixLayer = layer;
                hr = Event_MoveToTrack(doc, target, e, e->ntStart + dt, FALSE);
            }
        }
        if (FAILED(hr))
            break;
    }
    Project_Unlock(doc, TRUE);
    if (!inAction) {
        if (SUCCEEDED(hr))
            Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
    }
    TrackView_InvalidateHitTest(view);
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
    return FAILED(hr) ? hr : S_OK;
}

// Shifts the unlocked selected events by one grid step, or by one pixel's time when pixel is set,
// the grid is off or no grid step is known.
void Timeline_NudgeSelection(tTRACKVIEW* view, int direction, BOOL pixel)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || Timeline_CountSelectedEvents(view) == 0 || view->scaleWidth <= 0)
        return;
    // One pixel's worth of time: a view of 10000 across 500 pixels gives 20, or -20 to the left.
    // Zoomed in far enough this rounds to 0, and the function returns below.
    NANOTIME step = (NANOTIME)llround((double)view->viewSpan * direction / view->scaleWidth);
    if (!pixel && Prefs_Long(TLPREF_SNAPGRID, TRUE) && view->gridStep > 0)
        step = (NANOTIME)llround(view->gridStep) * direction;
    if (step == 0)
        return;
    std::vector<YQTRACKEVENT*> list;
    for (LONG i = 0; i < count(s->selected); ++i)
        if (YQTRACKEVENT* e = ev(s->selected, i); e && !isLocked(e))
            list.push_back(e);
    if (list.empty())
        return;
    // Repeated nudges of the same events make one undoable step: the step
    // of the first nudge already holds where they were, so a nudge that
    // follows it directly records nothing of its own.
    YQPROJECT* doc = view->project;
    const LONG code = list.size() == 1 ? 55 : 56;
    EditDrag* d = editDrag(view);
    const std::vector<NudgeMemory::Place> before = nudgePlaces(doc, list);
    // All of these must hold for the nudge to join the last one: the same number of undo steps,
    // the same newest code, and events exactly where the last nudge left them. Any other edit or
    // an undo in between breaks one of them.
    const bool joins = d && d->nudge.undoCount >= 0 && d->nudge.code == code &&
                       d->nudge.undoCount == undoActionCount(doc) && newestUndoCode(doc) == code &&
                       d->nudge.places == before;
    if (FAILED(Undo_BeginAction(doc, code)))
        return;
    bool scroll = false;
    const NANOTIME margin = (NANOTIME)llround(20.0 * (double)view->viewSpan / view->scaleWidth);
    Project_Lock(view->project, TRUE);
    for (YQTRACKEVENT* e : list) {
        Undo_SaveTrack(view->project, nullptr, e->pTrack, 1, FALSE);
        // Each event is limited by itself, so the one that reaches 0 or the end of time stops
        // there while the others go on.
        const NANOTIME to = clampTime(e->ntStart + step, 0, kMaxTime - e->ntLength);
        Event_SetStart(view->project, e, to, nullptr);
        const NANOTIME viewEnd = view->leftTime + view->viewSpan;
        // The view follows when an event comes within 20 pixels of the edge it moves towards,
        // provided part of it is in view.
        if (direction > 0 && eventEnd(e) > view->leftTime && eventEnd(e) > viewEnd - margin && e->ntStart < viewEnd)
            scroll = true;
        if (direction < 0 && e->ntStart < view->leftTime + margin && eventEnd(e) > view->leftTime)
            scroll = true;
    }
    Project_Unlock(view->project, TRUE);
    // When every event is already against its limit nothing has moved, and no undo step is
    // recorded.
    const bool moved = nudgePlaces(doc, list) != before;
    if (!joins && moved)
        Undo_MarkChanged(doc);
    const HRESULT ended = Undo_EndAction(doc, FALSE);
    if (d) {
        // The count is read after the action has ended, so it includes this step. If nothing was
        // recorded, -1 keeps the next nudge from joining.
        const bool recorded = SUCCEEDED(ended) && (joins || moved) && newestUndoCode(doc) == code;
        d->nudge.undoCount = recorded ? undoActionCount(doc) : -1;
        d->nudge.code = code;
        d->nudge.places = nudgePlaces(doc, list);
    }
    // The view scrolls by the step itself, so the nudged events seem to stand still while the
    // timeline moves under them.
    if (scroll)
        TrackView_ScrollTo(view, view->leftTime + step < 0 ? 0 : view->leftTime + step, view->viewSpan, 1);
    TrackView_InvalidateHitTest(view);
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
}
