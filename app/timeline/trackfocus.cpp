// trackfocus.cpp - the selection of whole tracks (each track's selected
// bit), the focused track (where the keyboard acts and the caret sits) and
// the anchor track of Shift ranges.
#include "timelineinternal.h"

using namespace timeline;

namespace {

// Sets or clears one track's selected bit; true when it changed.
bool setTrackSelected(YQTRACK* t, bool on)
{
    // The state word is compared before and after the write, so the result tells a real change
    // from setting a bit that already stood.
    const DWORD before = t->fdwState;
    if (on)
        Track_MarkStateBits(t, YQTS_SELECTED, YQTS_SELECTED);
    else
        Track_MarkStateBits(t, 0, YQTS_SELECTED);
    return before != t->fdwState;
}

void selectionChanged(tTRACKVIEW* v, bool changed)
{
    if (!changed)
        return;
    projectChanged(v, YQPR_TRACKSELECT);
    invalidateHeaders(v);
}

// Every track's bit set to whether f(index) holds.
bool applyTracks(tTRACKVIEW* v, bool (*keep)(LONG, LONG, LONG), LONG lo, LONG hi)
{
    bool changed = false;
    // The non-short-circuiting |= matters: each track is written even after an earlier one has
    // changed.
    for (LONG i = 0; i < trackCount(v); ++i)
        changed |= setTrackSelected(trackAt(v, i), keep(i, lo, hi));
    return changed;
}

// Both ends belong to the range. With lo and hi both -1 no index matches, so applyTracks then
// clears the whole selection.
bool insideRange(LONG i, LONG lo, LONG hi) { return i >= lo && i <= hi; }
bool none(LONG, LONG, LONG) { return false; }
bool all(LONG, LONG, LONG) { return true; }

}  // namespace

namespace timeline {

void invalidateHeaders(tTRACKVIEW* v)
{
    if (v && v->hwnd)
        TrackView_Invalidate(v, TVI_HEADERS);
}

}  // namespace timeline

void Timeline_DeselectAllTracks(tTRACKVIEW* view) { selectionChanged(view, applyTracks(view, none, 0, 0)); }

void Timeline_SelectAllTracks(tTRACKVIEW* view) { selectionChanged(view, applyTracks(view, all, 0, 0)); }

LONG TrackHeader_SelectOnlyTrack(tTRACKVIEW* view, YQTRACK* track)
{
    // Without a view or project the index is -1, which insideRange matches to no track.
    const LONG index = view && view->project ? Project_GetTrackIndex(view->project, track) : -1;
    selectionChanged(view, applyTracks(view, insideRange, index, index));
    // The result is the number of tracks in the view, not the number selected.
    return trackCount(view);
}

LONG Timeline_CountSelectedTracks(tTRACKVIEW* view)
{
    LONG n = 0;
    for (LONG i = 0; i < trackCount(view); ++i)
        n += (trackAt(view, i)->fdwState & YQTS_SELECTED) ? 1 : 0;
    return n;
}

LONG Timeline_GetFocusTrack(tTRACKVIEW* view)
{
    const tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->ixFocusedTrack : -1;
}

LONG Timeline_GetAnchorTrack(tTRACKVIEW* view)
{
    const tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->ixAnchorTrackSel : -1;
}

void TrackHeader_SelectTrackRange(tTRACKVIEW* view, LONG index, BOOL add)
{
    tTIMELINESTATE* s = Timeline_State(view);
    const LONG n = trackCount(view);
    if (!s || n == 0)
        return;
    // An index outside the list, negative ones included, means the last track: with 5 tracks both
    // -1 and 9 become 4. TrackHeader_SetFocusTrack instead sends negative values to 0.
    if (index < 0 || index >= n)
        index = n - 1;
    // An unusable anchor is replaced by the index for this call only, giving a range of one track;
    // the stored anchor is not touched.
    const LONG anchor = s->ixAnchorTrackSel >= 0 && s->ixAnchorTrackSel < n ? s->ixAnchorTrackSel : index;
    const LONG lo = anchor < index ? anchor : index, hi = anchor < index ? index : anchor;
    // With anchor 5 and index 2 the range is 2 to 5. Tracks outside it lose their bit unless add
    // is set, which keeps the earlier selection.
    bool changed = false;
    for (LONG i = 0; i < n; ++i)
        if (insideRange(i, lo, hi))
            changed |= setTrackSelected(trackAt(view, i), true);
        else if (!add)
            changed |= setTrackSelected(trackAt(view, i), false);
    selectionChanged(view, changed);
}

void TrackHeader_SetFocusTrack(tTRACKVIEW* view, LONG index, DWORD mode, BOOL reveal)
{
    tTIMELINESTATE* s = Timeline_State(view);
    const LONG n = trackCount(view);
    if (!s || n == 0)
        return;
    index = index < 0 ? 0 : (index >= n ? n - 1 : index);
    // Mode 0 selects the track alone, bit 1 selects the range from the anchor, bit 2 toggles the
    // track, and both bits add the range to the selection. The range case leaves the anchor where
    // it is, so successive ranges pivot on the same track; the other cases move it here.
    if (mode == 0) {
        selectionChanged(view, applyTracks(view, insideRange, index, index));
        s->ixAnchorTrackSel = index;
    } else if (mode & 0x1) {
        TrackHeader_SelectTrackRange(view, index, (mode & 0x2) != 0);
    } else {
        if (mode & 0x2) {
            YQTRACK* t = trackAt(view, index);
            selectionChanged(view, setTrackSelected(t, !(t->fdwState & YQTS_SELECTED)));
        } else {
            selectionChanged(view, applyTracks(view, insideRange, index, index));
        }
        s->ixAnchorTrackSel = index;
    }
    // The selection above is updated even when the focus stays put; only the focus notice and the
    // caret work depend on a new index.
    if (index != s->ixFocusedTrack) {
        const bool caret = view->hwnd && GetFocus() == view->hwnd;
        // The caret is hidden while the old index still stands and updated after the new one is
        // stored, and only if it was reported as shown.
        const BOOL shown = caret ? TrackView_HideCaret(view) : FALSE;
        s->ixFocusedTrack = index;
        projectChanged(view, YQPR_FOCUSTRACK);
        invalidateHeaders(view);
        if (shown)
            TrackView_UpdateCaret(view);
    }
    if (reveal)
        TrackView_EnsureTrackVisible(view, index, FALSE);
}

LONG Timeline_RemapFocusTrack(tTRACKVIEW* view, LONG oldIndex, LONG newIndex)
{
    tTIMELINESTATE* s = Timeline_State(view);
    const LONG n = trackCount(view);
    LONG clamped = newIndex < 0 ? 0 : newIndex;
    // With no tracks the result is 0, not -1.
    if (clamped > n - 1)
        clamped = n - 1 > 0 ? n - 1 : 0;
    if (s) {
        // Focus and anchor follow separately, each only if it pointed at the old index. No change
        // notice or repaint is issued here.
        if (s->ixFocusedTrack == oldIndex)
            s->ixFocusedTrack = clamped;
        if (s->ixAnchorTrackSel == oldIndex)
            s->ixAnchorTrackSel = clamped;
    }
    return clamped;
}

void TrackHeader_MoveFocus(tTRACKVIEW* view, LONG delta, BOOL extend)
{
    tTIMELINESTATE* s = Timeline_State(view);
    const LONG n = trackCount(view);
    if (!s || n == 0)
        return;
    // Values below -1 count as one past the last track, so a delta of -1 lands on the last one.
    // From -1 a delta of 1 lands on track 0.
    const LONG start = s->ixFocusedTrack == -2 || s->ixFocusedTrack < -1 ? n : s->ixFocusedTrack;
    LONG target = start + delta;
    target = target < 0 ? 0 : (target >= n ? n - 1 : target);
    TrackHeader_SetFocusTrack(view, target, extend ? 1 : 0, TRUE);
}
