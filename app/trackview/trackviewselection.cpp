// trackviewselection.cpp - a track view's edit cursor, time selection,
// loop region, selection history and grid step.  Every change passes
// through TrackView_SetSelection.
#include <math.h>
#include <stdlib.h>
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The end is computed from the anchor after clamping, so an anchor that had to move carries the
// end with it, and only an end that then falls outside is cut. A negative length is allowed: the
// end then lies before the anchor.
void clampPair(const tTRACKVIEW* v, NANOTIME* anchor, NANOTIME* length)
{
    *anchor = clampTime(v, *anchor);
    const NANOTIME end = clampTime(v, *anchor + *length);
    *length = end - *anchor;
}

// A ring of five slots, with writeIndex naming the next one to fill. After five records writeIndex
// is back at 0, so a sixth replaces slot 0 while count stays 5. An empty selection, or a pair
// already held, returns early and leaves readIndex and writeIndex alone, even with moveRead set.
void historyRecord(tTRACKVIEW* v, NANOTIME anchor, NANOTIME length, bool moveRead)
{
    tTVSELHISTORY& h = v->selHistory;
    if (length == 0)
        return;
    for (LONG i = 0; i < h.count; ++i)
        if (h.anchor[i] == anchor && h.length[i] == length)
            return;
    if (h.count < 5)
        ++h.count;
    h.anchor[h.writeIndex] = anchor;
    h.length[h.writeIndex] = length;
    if (moveRead)
        h.readIndex = h.writeIndex;
    h.writeIndex = (h.writeIndex + 1) % 5;
}

bool hasFocus(const tTRACKVIEW* v) { return v->hwnd && GetFocus() == v->hwnd; }

// Invalidates the strip between the selection extent the last paint left
// and the new one, over the data area's height.
void invalidateSelectionChange(tTRACKVIEW* v)
{
    if (!v->hwnd)
        return;
    // selLength is negative when the anchor is the later end, so the ends are put in order before
    // they become pixels.
    NANOTIME start = v->selAnchor, end = v->selAnchor + v->selLength;
    if (end < start) {
        const NANOTIME t = start;
        start = end;
        end = t;
    }
    LONG newLeft = TrackView_TimeToX(v, start);
    LONG newRight = TrackView_TimeToXAfter(v, end);
    if (newLeft < v->dataRect.left)
        newLeft = v->dataRect.left;
    if (newRight > v->dataRect.right)
        newRight = v->dataRect.right;
    const LONG oldLeft = v->selPixelX;
    // An empty selection still covers the one pixel of the cursor line, so a painted width below 1
    // counts as 1.
    const LONG oldRight = v->selPixelX + (v->selPixelWidth > 1 ? v->selPixelWidth : 1);
    LONG from, to;
    // With one edge unchanged, only the part crossed by the other edge is repainted, plus a pixel
    // on each side. From 100..200 to 100..250 this gives 199..251.
    if (oldLeft == newLeft) {
        from = (oldRight < newRight ? oldRight : newRight) - 1;
        to = (oldRight > newRight ? oldRight : newRight) + 1;
    } else if (oldRight == newRight) {
        from = (oldLeft < newLeft ? oldLeft : newLeft) - 1;
        to = (oldLeft > newLeft ? oldLeft : newLeft) + 1;
    } else {
        // Both edges moved, so the strip spans the old and the new extent together: 100..200 to
        // 300..400 gives 99..401.
        from = (oldLeft < newLeft ? oldLeft : newLeft) - 1;
        to = (oldRight > newRight ? oldRight : newRight) + 1;
    }
    RECT strip{from, v->dataRect.top, to, v->dataRect.bottom};
    InvalidateRect(v->hwnd, &strip, FALSE);
}

}  // namespace

// The order matters here: the new pair is settled first, the outgoing one goes into the history,
// then the fields are stored, and only after that are owner, loop, host and painting served, since
// they work from the stored values.
void TrackView_SetSelection(tTRACKVIEW* view, NANOTIME anchor, NANOTIME length, DWORD flags)
{
    // The preference overrides whatever the caller passed for TVSEL_LOOPFOLLOWS. At 0 the loop
    // stays put, at other values it follows a non-empty selection, and at 2 it follows an empty
    // one as well.
    const LONG follows = Prefs_Long(kSetLoopFollows, 2);
    if (follows)
        flags |= TVSEL_LOOPFOLLOWS;
    else
        flags &= ~TVSEL_LOOPFOLLOWS;
    // Extending holds the far end and moves the anchor; the length passed in is ignored. With
    // anchor 100 and length 50, a new anchor of 80 gives end 150 and length 70.
    if (flags & TVSEL_EXTEND) {
        const NANOTIME end = clampTime(view, view->selAnchor + view->selLength);
        anchor = clampTime(view, anchor);
        length = end - anchor;
    }
    clampPair(view, &anchor, &length);
    if (view->ownerOps && view->ownerOps->AdjustSelection) {
        view->ownerOps->AdjustSelection(view, &anchor, &length);
        // The owner may have changed the pair, so it has to be brought back into range before it
        // is compared and stored.
        clampPair(view, &anchor, &length);
    }
    const bool playMode = (view->flags & TVF_PLAYMODE) != 0;
    // While a drag is under way the owner is not told of selection changes.
    bool notify = !(view->flags & TVF_SELDRAG);
    if (anchor == view->selAnchor && length == view->selLength) {
        // An unchanged selection ends here outside play mode. In play mode it goes on without
        // notifying, because setting the same position again must still reach the recue step
        // below.
        if (!playMode) {
            if (notify && view->ownerOps && view->ownerOps->SelectionChanged)
                view->ownerOps->SelectionChanged(view, flags);
            return;
        }
        notify = false;
    }
    // Worked out before selLength is overwritten. A cursor that moves with no selection before or
    // after yields false and gets the lighter repaint at the end.
    const bool areaChanged = length != view->selLength || (view->selLength != 0 && notify);
    // The caret is hidden before the anchor changes, and the result is kept so that it is updated
    // later only if it was hidden here.
    const bool caretHidden = hasFocus(view) && view->focusPane == 0 && TrackView_HideCaret(view);
    if (!(flags & TVSEL_NOHISTORY)) {
        // TrackView_PrevSelection passes TVSEL_COMMITONLY: the selection being left is saved once
        // if still pending, and readIndex stays where the walk back has put it. Any other change
        // saves the outgoing selection, points readIndex at it and marks the new one as pending.
        if (flags & TVSEL_COMMITONLY) {
            if (view->selHistory.pending) {
                historyRecord(view, view->selAnchor, view->selLength, false);
                view->selHistory.pending = 0;
            }
        } else {
            view->selHistory.pending = 1;
            historyRecord(view, view->selAnchor, view->selLength, true);
        }
    }
    // The history above needed the old pair; the callbacks below can read the new one from the
    // view.
    view->selAnchor = anchor;
    view->selLength = length;
    if (notify && view->ownerOps && view->ownerOps->SelectionChanged)
        view->ownerOps->SelectionChanged(view, flags);
    if ((flags & TVSEL_LOOPFOLLOWS) && (length != 0 || follows == 2)) {
        // A loop region is kept with its start first and a length of zero or more, so a backward
        // selection of anchor 150 and length -50 becomes start 100, length 50.
        NANOTIME start = length < 0 ? anchor + length : anchor;
        const NANOTIME size = llabs(length);
        if (start != view->loopStart || size != view->loopLength) {
            view->loopStart = start;
            view->loopLength = size;
            if (view->ownerOps && view->ownerOps->LoopChanged)
                view->ownerOps->LoopChanged(view, 0);
            TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER | TVI_NODATA);
        }
    }
    if (playMode) {
        // Without TVSEL_MOVESPLAY the edit cursor is marked as separate from playback and the host
        // gets -1 in place of a time. With it, the mark is cleared and the host gets the anchor,
        // unless TVSEL_NORECUE is given while the mark is already set.
        if (!(flags & TVSEL_MOVESPLAY)) {
            view->flags |= TVF_EDITCURSOR;
            if (view->host && view->host->Recue)
                view->host->Recue(view, -1);
        } else if (!((flags & TVSEL_NORECUE) && (view->flags & TVF_EDITCURSOR))) {
            view->flags = (view->flags & ~TVF_EDITCURSOR) | TVF_FOLLOWPENDING;
            if (view->host && view->host->Recue)
                view->host->Recue(view, anchor);
        }
    }
    if (caretHidden && !inPlayFollow(view))
        TrackView_UpdateCaret(view);
    if (!areaChanged) {
        TrackView_Invalidate(view, TVI_TIMEBOXES | TVI_NODATA);
        return;
    }
    // This compares the extent of the last paint with the fields just stored, so it has to come
    // after the assignment.
    invalidateSelectionChange(view);
    TrackView_Invalidate(view, TVI_TIMEBOXES | TVI_RULER | TVI_NODATA);
    addPendingRefresh(YQPR_TOOLBAR);
}

void TrackView_SetCursor(tTRACKVIEW* view, NANOTIME time, DWORD flags)
{
    // Rounds to the nearest multiple of the grid step, but takes it only when it lies within
    // snapTolerance. With a step of 1000, time 2600 rounds to 3000 and snaps if the tolerance is
    // at least 400. The test for zero also guards the division.
    if ((flags & TVSEL_SNAP) && Prefs_Long(kSetSnapCursor, 0) && view->gridStep != 0) {
        const double q = floor((double)time / view->gridStep + 0.5) * view->gridStep;
        if (fabs(q - (double)time) <= (double)view->snapTolerance)
            time = (NANOTIME)q;
    }
    TrackView_SetSelection(view, time, 0, flags);
}

void TrackView_MoveCursor(tTRACKVIEW* view, NANOTIME time, DWORD flags) { TrackView_SetCursor(view, time, flags); }

void TrackView_SelectRange(tTRACKVIEW* view, NANOTIME anchor, NANOTIME length)
{
    TrackView_SetSelection(view, anchor, length, 0x21);
}

// Selects the same range as TrackView_SelectRange but leaves the cursor at its end: start 100 and
// length 50 become anchor 150 and length -50.
void TrackView_SelectRangeFromEnd(tTRACKVIEW* view, NANOTIME start, NANOTIME length)
{
    if (length == 0)
        TrackView_SetSelection(view, start, 0, 0x21);
    else
        TrackView_SetSelection(view, start + length, -length, 0x21);
}

void TrackView_CollapseSelection(tTRACKVIEW* view)
{
    // The drag flag has to go first, or TrackView_SetSelection would not notify the owner.
    view->flags &= ~(TVF_SNAPMARKERS | TVF_SELDRAG);
    TrackView_SetSelection(view, view->selAnchor, 0, 0x21);
    // With the preference at 1 an empty selection does not move the loop, so savedLoop is put back
    // here. At 2 the call above has already made the loop follow the collapsed selection.
    if (Prefs_Long(kSetLoopFollows, 2) == 1)
        TrackView_SetLoopRegion(view, view->savedLoop[0], view->savedLoop[1]);
}

void TrackView_SwapSelectionEnds(tTRACKVIEW* view)
{
    if (view->selLength == 0)
        return;
    // The range stays the same and the cursor jumps to its other end: anchor 100, length 50
    // becomes anchor 150, length -50.
    TrackView_SetSelection(view, view->selAnchor + view->selLength, -view->selLength, TVSEL_MOVESPLAY);
    TrackView_ScrollToCursor(view, 15);
}

void TrackView_StepCursor(tTRACKVIEW* view, int step, BOOL extend, BOOL movesPlayback)
{
    NANOTIME base = view->selAnchor;
    if (inPlayFollow(view) && view->host && view->host->GetPlayPosition)
        base = view->host->GetPlayPosition(view);
    NANOTIME target;
    // On a grid, step / 10 is the number of pixels to move, and the result is rounded down to a
    // grid line going back and up going forward. With viewSpan 10000, scaleWidth 500 and step 20,
    // d is 40; from base 250 on a grid of 100 the target is 300.
    if (view->gridStep > 1) {
        const double g = view->gridStep;
        const NANOTIME d = (NANOTIME)floor((double)view->viewSpan * (step / 10) / view->scaleWidth + 0.5);
        if (step < 0)
            target = (NANOTIME)(floor((double)(base + d) / g) * g);
        else
            target = (NANOTIME)(floor(((double)(base + d) + g - 0.9) / g) * g);
    } else {
        // Without a grid, step counts thousandths of the visible span, so 100 moves a tenth of the
        // view.
        target = base + (NANOTIME)((double)view->viewSpan * step * 0.001);
    }
    // The zero length collapses the selection, unless TVSEL_EXTEND makes TrackView_SetSelection
    // work out the length from the old end.
    TrackView_SetSelection(view, target, 0, (extend ? TVSEL_EXTEND : 0) | (movesPlayback ? TVSEL_MOVESPLAY : 0));
    TrackView_ScrollToCursor(view, 15);
}

void TrackView_MoveToEdge(tTRACKVIEW* view, BOOL towardsStart, BOOL ctrl, BOOL shift)
{
    NANOTIME target, length = view->selLength;
    if (ctrl) {
        target = towardsStart ? 0 : view->projectLength;
        length = 0;
    } else if (view->selLength != 0) {
        const NANOTIME a = view->selAnchor, b = view->selAnchor + view->selLength;
        target = towardsStart ? (a < b ? a : b) : (a > b ? a : b);
        // Moving the cursor to the opposite end needs the length negated to keep the same range.
        if (target != view->selAnchor)
            length = -length;
    } else {
        // The last visible time is one unit before leftTime + viewSpan.
        target = towardsStart ? view->leftTime : view->leftTime + view->viewSpan - 1;
    }
    TrackView_SetSelection(view, target, length, shift ? 0x11 : 0x1);
    TrackView_ScrollToCursor(view, 15);
}

NANOTIME TrackView_GetCursorTime(tTRACKVIEW* view) { return view->selAnchor; }

NANOTIME TrackView_GetPlayOrCursorTime(tTRACKVIEW* view, LPSTR text)
{
    if (!view)
        return 0;
    const NANOTIME t = (view->flags & TVF_PLAYMODE) ? view->playPosition : view->selAnchor;
    if (text) {
        // The text is emptied first so that the caller gets a valid string when the owner has no
        // TimeToText. The buffer's size is not passed on, so it must suit the owner's format.
        text[0] = 0;
        if (view->ownerOps && view->ownerOps->TimeToText)
            view->ownerOps->TimeToText(view, t, text);
    }
    return t;
}

void TrackView_GetSelectionRaw(tTRACKVIEW* view, NANOTIME* anchor, NANOTIME* length)
{
    *anchor = view->selAnchor;
    *length = view->selLength;
}

// Gives the selection with its start first and the part before time 0 cut off. Anchor 50 with
// length -80 becomes -30 and 80, then 0 and 50. The return value is the caller's own length
// pointer.
NANOTIME* TrackView_GetSelectionRange(tTRACKVIEW* view, NANOTIME* start, NANOTIME* length)
{
    NANOTIME s = view->selAnchor, n = view->selLength;
    if (n < 0) {
        s += n;
        n = -n;
    }
    if (s < 0) {
        n += s;
        s = 0;
        if (n < 0)
            n = 0;
    }
    *start = s;
    *length = n;
    return length;
}

void TrackView_SetLoopRegion(tTRACKVIEW* view, NANOTIME start, NANOTIME length)
{
    if (length < 0) {
        start += length;
        length = -length;
    }
    // Setting the region it already has neither calls the owner nor repaints.
    if (start == view->loopStart && length == view->loopLength)
        return;
    view->loopStart = start;
    view->loopLength = length;
    if (view->ownerOps && view->ownerOps->LoopChanged)
        view->ownerOps->LoopChanged(view, 0);
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
}

void TrackView_ToggleLoop(tTRACKVIEW* view)
{
    if (!view)
        return;
    view->flags ^= TVF_LOOPON;
    // The second argument is 1 when the loop is switched on or off and 0 when its region changes.
    if (view->ownerOps && view->ownerOps->LoopChanged)
        view->ownerOps->LoopChanged(view, 1);
    TrackView_Invalidate(view, TVI_ALL);
}

BOOL TrackView_IsLoopOn(tTRACKVIEW* view) { return (view->flags & TVF_LOOPON) ? 1 : 0; }

void TrackView_PrevSelection(tTRACKVIEW* view)
{
    tTVSELHISTORY& h = view->selHistory;
    if (h.count == 0)
        return;
    LONG index;
    // With nothing pending, step one slot back and wrap around: from readIndex 0 with three
    // entries to slot 2.
    if (!h.pending) {
        index = (h.readIndex + h.count - 1) % h.count;
    } else {
        // The live selection is not yet recorded, and the commit in TrackView_SetSelection will
        // write it to writeIndex. The ring is therefore treated as one entry longer, and the slot
        // about to be written is passed over.
        const LONG count = h.count < 5 ? h.count + 1 : 5;
        index = h.readIndex % count;
        if (index == h.writeIndex % count && count > 1)
            index = (index + count - 1) % count;
        if (index >= h.count)
            index = h.count - 1;
    }
    const NANOTIME anchor = h.anchor[index], length = h.length[index];
    h.readIndex = index;
    if (length != 0)
        TrackView_SetSelection(view, anchor, length, TVSEL_COMMITONLY | TVSEL_LOOPFOLLOWS | TVSEL_MOVESPLAY);
}

void TrackView_ClearSelectionHistory(tTRACKVIEW* view)
{
    view->selHistory.count = view->selHistory.readIndex = view->selHistory.pending = view->selHistory.writeIndex = 0;
}

double TrackView_GetGridStep(tTRACKVIEW* view, NANOTIME setting)
{
    if (setting > 0)
        return (double)setting;
    if (setting == 0)
        return view->gridInterval > 1 ? view->gridInterval : 1;
    const double tempo = view->timeFormat.tempo > 0 ? view->timeFormat.tempo : 120;
    // Times count 1e7 units to the second, so a minute is 6e8. At tempo 120 a beat is 5e6, half a
    // second.
    const double beat = 6e8 / tempo;
    const double noteValue = view->timeFormat.reserved ? view->timeFormat.reserved : 4;
    const double whole = beat * noteValue;
    switch (setting) {
    case -1:
        return view->timeFormat.frameRate > 0 ? 1e7 / view->timeFormat.frameRate : 1;
    case -2:
        return beat * (view->timeFormat.beatsPerMeasure ? view->timeFormat.beatsPerMeasure : 4);
    case -4: case -8: case -16: case -32:
        return whole / (double)(-setting);
    // The odd codes give two thirds of the even code beside them, which is the triplet: with whole
    // at 2e7, -4 gives 5e6 and -5 gives about 3.33e6.
    case -5: return whole / 6;
    case -9: return whole / 12;
    case -17: return whole / 24;
    case -33: return whole / 48;
    default:
        return 1;
    }
}
