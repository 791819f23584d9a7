// eventselection.cpp - the selection of events beside the track view's time
// selection: the list of selected events (the authority for cut, copy and
// drags) and each event's selected bit (the authority for painting);
// selecting one, toggling, Shift ranges, the rubber band, all and none;
// groups selected together; the list rebuilt after edits; and whether Cut,
// Copy and Paste can run.
#include "timelineinternal.h"
#include "talun/editdetails.h"

using namespace timeline;

namespace {

// A null list holds nothing. Otherwise the whole list is searched, and an index of 0 or more means
// the event is in it.
bool listed(HYQLIST list, YQTRACKEVENT* e)
{
    return list && YqList_FindSpecificItemRange(list, 0, list->count, e) >= 0;
}

// Takes the event out of the list only. Its selected bit stays as it was, so a caller that
// deselects must also call setSelected(e, false), or the event goes on being drawn selected.
void unlist(HYQLIST list, YQTRACKEVENT* e)
{
    const LONG at = list ? YqList_FindSpecificItemRange(list, 0, list->count, e) : -1;
    if (at >= 0)
        YqList_DeleteList(list, at, 1, FALSE);
}

// Events on the Video Ruler are selected by their bit alone: selectOne and the rebuild both keep
// them out of the list, so code that asks whether such an event is selected must look at the bit.
bool onRuler(const YQTRACKEVENT* e) { return (e->fdwState & YQES_VIDEORULER) != 0; }

// The last argument names the bits that may change and the one before it their new value, so no
// other state bit of the event is touched.
void setSelected(YQTRACKEVENT* e, bool on)
{
    if (on)
        Event_MarkStateBits(e, YQES_SELECTED, YQES_SELECTED);
    else
        Event_MarkStateBits(e, 0, YQES_SELECTED);
}

// Lists one event (or flags it when it lies on the Video Ruler track).
void selectOne(HYQLIST list, YQTRACKEVENT* e)
{
    if (onRuler(e)) {
        setSelected(e, true);
        return;
    }
    // This check keeps duplicates out. Timeline_SelectEvent lists an event and then walks its
    // whole group, which can bring the same event here a second time.
    if (listed(list, e))
        return;
    YqList_InsertList(list, -1, &e, 1);
    setSelected(e, true);
}

void clearRulerEvent(tTRACKVIEW* v)
{
    YQTRACKEVENT* first = nullptr;
    // The ruler pane is repainted only if its first event really carried the bit, so clearing an
    // empty selection costs no extra painting there.
    if (v->project && Project_GetVideoRulerFirstEvent(v->project, &first) && first &&
        (first->fdwState & YQES_SELECTED)) {
        setSelected(first, false);
        TrackView_Invalidate(v, TVI_PANE5);
    }
}

// Calls f with the track index, the track and the event, in track order and then in list order.
// Null tracks and null entries are skipped, so f can use both pointers without a test.
template <typename F> void forEachEvent(tTRACKVIEW* v, F f)
{
    for (LONG i = 0; i < trackCount(v); ++i) {
        YQTRACK* t = trackAt(v, i);
        for (LONG j = 0; t && j < count(t->hEvents); ++j)
            if (YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, j))
                f(i, t, e);
    }
}

// Clears every listed event's bit and empties the list.  The events of
// video tracks keep their bit through a rebuild without being listed, so
// every event's bit is cleared: none stays drawn selected.
void clearAll(tTRACKVIEW* v, tTIMELINESTATE* s)
{
    for (LONG i = 0; i < count(s->selected); ++i)
        if (YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(s->selected, i))
            setSelected(e, false);
    forEachEvent(v, [](LONG, YQTRACK*, YQTRACKEVENT* e) { setSelected(e, false); });
    if (s->selected)
        YqList_DeleteList(s->selected, 0, count(s->selected), FALSE);
    clearRulerEvent(v);
}

YQTRACKEVENT* eventAt(tTRACKVIEW* v, LONG track, LONG event)
{
    YQTRACK* t = trackAt(v, track);
    return t ? ptrAt<YQTRACKEVENT>(t->hEvents, event) : nullptr;
}

void repaintEvents(tTRACKVIEW* v) { TrackView_Invalidate(v, TVI_ALL); }

}  // namespace

namespace timeline {

// The common ending of a selection change: the toolbar and the edit details follow the new
// selection and the view is repainted whole, because a group or a range can change events on many
// tracks. A null view, or one without a window, skips only the repaint. Loops call it once at the
// end, not per event.
void selectionNotice(tTRACKVIEW* v)
{
    addRefresh(YQPR_TOOLBAR);
    EditDetails_OnSelectionChanged();
    if (v && v->hwnd)
        repaintEvents(v);
}

// Stricter than the bit alone: an event of a video track can carry the bit without being listed,
// and then this returns false. Ruler events are the exception, as they are never listed. The
// const_cast serves the lookup only.
bool heldSelected(tTRACKVIEW* v, const YQTRACKEVENT* e)
{
    if (!e || !(e->fdwState & YQES_SELECTED))
        return false;
    tTIMELINESTATE* s = Timeline_State(v);
    return onRuler(e) || (s && listed(s->selected, const_cast<YQTRACKEVENT*>(e)));
}

}  // namespace timeline

HYQLIST Timeline_GetSelectedEvents(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->selected : nullptr;
}

LONG Timeline_CountSelectedEvents(tTRACKVIEW* view) { return count(Timeline_GetSelectedEvents(view)); }

// Needs the event's own bit and at least one listed event, which need not be this one. With an
// empty list the answer is FALSE even for a video event that is drawn selected.
BOOL Timeline_IsEventSelected(tTRACKVIEW* view, LONG track, LONG event)
{
    YQTRACKEVENT* e = eventAt(view, track, event);
    return Timeline_CountSelectedEvents(view) > 0 && e && (e->fdwState & YQES_SELECTED) ? TRUE : FALSE;
}

// Adds to the selection without clearing what is there. An unlisted event brings in its whole
// group; one already listed changes nothing, so its group is not walked again. The project change
// is reported in both cases, but selectionNotice is left to the caller, which may be selecting
// many events in a loop.
void Timeline_SelectEvent(tTRACKVIEW* view, YQTRACKEVENT* event)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !event)
        return;
    if (listed(s->selected, event) || onRuler(event)) {
        if (onRuler(event))
            setSelected(event, true);
    } else {
        selectOne(s->selected, event);
        if (YQEVENTGROUP* g = event->pGroup)
            for (LONG i = 0; i < count(g->hMembers); ++i)
                if (YQTRACKEVENT* m = ptrAt<YQTRACKEVENT>(g->hMembers, i))
                    selectOne(s->selected, m);
    }
    projectChanged(view, YQPR_EVENTSTATE | YQPR_VIDEORULER);
}

void Timeline_DeselectEvents(tTRACKVIEW* view, YQTRACKEVENT* event, BOOL withGroup)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !event)
        return;
    // Clears the bit only of members that are listed or on the ruler. A group member on a video
    // track that has the bit without being listed therefore keeps it.
    auto drop = [&](YQTRACKEVENT* e) {
        if (listed(s->selected, e)) {
            unlist(s->selected, e);
            setSelected(e, false);
        } else if (onRuler(e)) {
            setSelected(e, false);
        }
    };
    // The group walk reaches the event itself only through the members list, so it relies on the
    // event being in its own group. Without a group the bit is cleared whether or not the event
    // was listed.
    if (withGroup && event->pGroup) {
        for (LONG i = 0; i < count(event->pGroup->hMembers); ++i)
            if (YQTRACKEVENT* m = ptrAt<YQTRACKEVENT>(event->pGroup->hMembers, i))
                drop(m);
    } else {
        unlist(s->selected, event);
        setSelected(event, false);
    }
    projectChanged(view, YQPR_EVENTSTATE | YQPR_VIDEORULER);
}

// Replaces the whole selection by the hit event and sets the anchor from which
// Timeline_SelectEventRange later measures. The old selection is cleared even when the hit lies on
// no event.
BOOL Timeline_SelectOnly(tTRACKVIEW* view, const tTIMELINEHIT* hit, NANOTIME time)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !hit)
        return FALSE;
    clearAll(view, s);
    s->ixAnchorTrack = hit->ixTrack;
    // Negative times are codes: -1 puts the anchor at the start of the hit event, any other
    // negative value at its end, and without an event both become 0.
    if (time < 0)
        time = !hit->event ? 0 : (time == -1 ? hit->event->ntStart : eventEnd(hit->event));
    s->ntAnchor = time;
    // Forgets the last sweep position. Otherwise a Shift range to the same track and time as
    // before would be taken for a repeat and skipped, although the selection has just been
    // replaced.
    s->ixSweepTrack = -1;
    s->ntSweep = -1;
    if (hit->track)
        TrackHeader_SetFocusTrack(view, hit->ixTrack, 4, FALSE);
    // A ruler event is not selected here, yet the function still returns TRUE for it, since the
    // result only tells whether the hit lay on an event.
    if (hit->event && !onRuler(hit->event))
        Timeline_SelectEvent(view, hit->event);
    selectionNotice(view);
    return hit->event ? TRUE : FALSE;
}

BOOL Timeline_ToggleEventSelection(tTRACKVIEW* view, LONG track, LONG event)
{
    tTIMELINESTATE* s = Timeline_State(view);
    YQTRACKEVENT* e = s ? eventAt(view, track, event) : nullptr;
    if (!e || onRuler(e))
        return FALSE;
    // The choice goes by the list and not by the bit, so a video event that is only drawn selected
    // is added to the list by the first toggle. Both directions take the event's group along.
    if (listed(s->selected, e))
        Timeline_DeselectEvents(view, e, TRUE);
    else
        Timeline_SelectEvent(view, e);
    selectionNotice(view);
    return TRUE;
}

void Timeline_SelectEventRange(tTRACKVIEW* view, LONG track, NANOTIME time)
{
    tTIMELINESTATE* s = Timeline_State(view);
    // The same track and time as in the last call would give the same range, so repeated calls
    // during a sweep skip the clearing and the repaint.
    if (!s || (track == s->ixSweepTrack && time == s->ntSweep))
        return;
    s->ixSweepTrack = track;
    s->ntSweep = time;
    // The sweep may run either way from the anchor: an anchor at 300 and a time of 100 give lo =
    // 100 and hi = 300. The tracks are ordered in the same way.
    const NANOTIME lo = s->ntAnchor < time ? s->ntAnchor : time;
    const NANOTIME hi = s->ntAnchor < time ? time : s->ntAnchor;
    LONG first = s->ixAnchorTrack < track ? s->ixAnchorTrack : track;
    LONG last = s->ixAnchorTrack < track ? track : s->ixAnchorTrack;
    // Both tracks are negative here, which means every track: with four tracks last becomes 4,
    // first is raised to 0 below, and the loop's own bound stops it after track 3. If only one end
    // is negative, the range runs from track 0 to the other end.
    if (last < 0)
        last = trackCount(view);
    // The range is built anew from the anchor each time, so events drop out again when the sweep
    // shrinks.
    clearAll(view, s);
    if (first < 0)
        first = 0;
    for (LONG i = first; i <= last && i < trackCount(view); ++i) {
        YQTRACK* t = trackAt(view, i);
        for (LONG j = 0; j < count(t->hEvents); ++j) {
            YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, j);
            // The ends do not count as overlap: for a range of 200 to 300 an event from 100 to 200
            // stays out, and so does one that starts at 300. Group members outside the range still
            // come in through Timeline_SelectEvent.
            if (e && e->ntStart < hi && eventEnd(e) > lo)
                Timeline_SelectEvent(view, e);
        }
    }
    for (LONG i = 0; i < count(s->selected); ++i)
        setSelected(ptrAt<YQTRACKEVENT>(s->selected, i), true);
    selectionNotice(view);
}

void Timeline_SelectEventsInBand(tTRACKVIEW* view, NANOTIME a, NANOTIME b, LONG trackA, LONG trackB, BOOL toggle)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    // Corners may come in any order. Unlike Timeline_SelectEventRange nothing is cleared first, so
    // without toggle the band only adds events.
    const NANOTIME lo = a < b ? a : b, hi = a < b ? b : a;
    LONG first = trackA < trackB ? trackA : trackB;
    LONG last = trackA < trackB ? trackB : trackA;
    if (last > trackCount(view) - 1)
        last = trackCount(view) - 1;
    if (first < 0)
        first = 0;
    // Nothing to do when the band lies wholly above or below the tracks, or when there are none:
    // with no tracks last is -1 and first is 0.
    if (first > last)
        return;
    bool changed = false;
    for (LONG i = first; i <= last; ++i) {
        YQTRACK* t = trackAt(view, i);
        for (LONG j = 0; j < count(t->hEvents); ++j) {
            YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, j);
            if (!e || !(e->ntStart < hi && e->ntStart + e->ntLength > lo))
                continue;
            const bool selected = listed(s->selected, e) || (onRuler(e) && (e->fdwState & YQES_SELECTED));
            if (toggle && selected)
                Timeline_DeselectEvents(view, e, TRUE);
            else if (!selected)
                Timeline_SelectEvent(view, e);
            else
                continue;
            changed = true;
        }
    }
    if (changed)
        selectionNotice(view);
}

// Copies every event's selected bit into its saved bit. Events that are not selected get the saved
// bit cleared, so nothing is left over from an earlier band.
void Timeline_SaveBandSelection(tTRACKVIEW* view)
{
    forEachEvent(view, [](LONG, YQTRACK*, YQTRACKEVENT* e) {
        Event_MarkStateBits(e, (e->fdwState & YQES_SELECTED) ? YQES_BANDSAVED : 0, YQES_BANDSAVED);
    });
}

// Puts back the bits only; the list is not touched. Timeline_RebuildEventSelection is the function
// that makes the list from the bits.
void Timeline_RestoreBandSelection(tTRACKVIEW* view)
{
    forEachEvent(view, [](LONG, YQTRACK*, YQTRACKEVENT* e) {
        Event_MarkStateBits(e, (e->fdwState & YQES_BANDSAVED) ? YQES_SELECTED : 0, YQES_SELECTED);
    });
}

// Clears the list and all bits and refreshes the toolbar, but neither repaints nor tells the edit
// details. Timeline_ClearSelectionAndRepaint adds the repaint.
void Timeline_ClearSelectedFlags(tTRACKVIEW* view)
{
    if (tTIMELINESTATE* s = Timeline_State(view)) {
        clearAll(view, s);
        addRefresh(YQPR_TOOLBAR);
    }
}

void Timeline_ClearSelectionAndRepaint(tTRACKVIEW* view)
{
    Timeline_ClearSelectedFlags(view);
    if (view && view->hwnd)
        repaintEvents(view);
}

void Timeline_SelectAllEvents(tTRACKVIEW* view)
{
    // The bits must be set first, because the rebuild that follows fills the list from them.
    // Events of video tracks and of the ruler end up drawn selected but not listed.
    forEachEvent(view, [](LONG, YQTRACK*, YQTRACKEVENT* e) { setSelected(e, true); });
    Timeline_RebuildEventSelection(view);
    if (view && view->hwnd)
        repaintEvents(view);
}

void Timeline_SelectAll(tTRACKVIEW* view, BOOL all)
{
    if (all) {
        Timeline_SelectAllTracks(view);
        Timeline_SelectAllEvents(view);
    } else {
        Timeline_DeselectAllTracks(view);
        Timeline_ClearSelectionAndRepaint(view);
        // The events of video tracks carry the bit without being listed:
        // none stays selected.
        forEachEvent(view, [](LONG, YQTRACK*, YQTRACKEVENT* e) { setSelected(e, false); });
    }
    selectionNotice(view);
}

// Empties the list alone. The selected bits stay, so a later Timeline_RebuildEventSelection would
// list the same events again.
void Timeline_ClearEventSelection(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (s && count(s->selected) > 0) {
        YqList_DeleteList(s->selected, 0, count(s->selected), FALSE);
        selectionNotice(view);
    }
}

void Timeline_RebuildEventSelection(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !s->selected)
        return;
    // The old pointers are dropped unread, since an edit may have removed their events. The bits
    // are the source here, and the new list is in track order, not in the order of selecting.
    YqList_DeleteList(s->selected, 0, count(s->selected), FALSE);
    forEachEvent(view, [&](LONG, YQTRACK* t, YQTRACKEVENT* e) {
        if (t->eMediaType != YQMT_VIDEO && (e->fdwState & YQES_SELECTED) && !onRuler(e))
            YqList_InsertList(s->selected, -1, &e, 1);
    });
    selectionNotice(view);
}

HYQLIST Timeline_GetClipboardItems(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->clipItems : nullptr;
}

BOOL Timeline_CanPaste(tTRACKVIEW* view)
{
    if (!view || isRecording(view))
        return FALSE;
    HWND owner = GetClipboardOwner();
    // While this view's window owns the clipboard, its own item list decides. For any other owner,
    // or none, the registered clipboard format does. The test for a null owner keeps a view
    // without a window from matching an unowned clipboard.
    if (owner && owner == view->hwnd)
        return count(Timeline_GetClipboardItems(view)) > 0;
    const UINT format = RegisterClipboardFormatA(TIMELINE_CLIPFORMAT);
    return format && IsClipboardFormatAvailable(format) ? TRUE : FALSE;
}

BOOL Timeline_HasTimeSelection(tTRACKVIEW* view)
{
    if (!view || isRecording(view) || trackCount(view) == 0)
        return FALSE;
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    return length != 0;
}

BOOL Timeline_CanCutCopy(tTRACKVIEW* view)
{
    if (!view || isRecording(view) || trackCount(view) == 0)
        return FALSE;
    // Either kind of selection is enough: listed events or a time range of non-zero length.
    return Timeline_CountSelectedEvents(view) > 0 || Timeline_HasTimeSelection(view);
}
