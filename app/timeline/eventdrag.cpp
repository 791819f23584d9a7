// eventdrag.cpp - dragging events on the timeline: moving the selected
// events in time (live, under one open undo action), the ghost that copies
// or moves them across tracks, trimming and stretching an event's edges,
// and the offset drag that slides the media inside an event.
#include <math.h>
#include <algorithm>
#include <map>
#include <memory>
#include "editdrag.h"
#include "snapping.h"
#include "timelinedrop.h"
#include "talun/trackheaders.h"
#include "talun/undo.h"

using namespace timeline;

namespace timeline {

namespace {
// Carries out the mouse gestures on timeline events, from the press through each pointer step to
// the drop or cancel. A begin function records where the events stood, works out how far they may
// go and, except for the ghost, opens an undo action; each step then turns the pointer into a time
// offset from the press and applies it to those recorded values, so rounding and snapping do not
// add up. The view's tTIMELINESTATE holds the hit, the limits and the last offset, while this map
// holds one EditDrag per view with the recorded starts and the kind of undo action open. Every
// begun gesture needs its matching end call, which closes that action and drops the lists.
std::map<tTRACKVIEW*, std::unique_ptr<EditDrag>> g_drags;  // UI thread only
}  // namespace

// The record is created on the first request and lives until Timeline_FreeEditState erases it, so
// a pointer to it must not be kept beyond that.
EditDrag* editDrag(tTRACKVIEW* v)
{
    if (!Timeline_State(v))
        return nullptr;
    auto& slot = g_drags[v];
    if (!slot)
        slot = std::make_unique<EditDrag>();
    return slot.get();
}

DWORD mouseKeys(WPARAM wParam)
{
    DWORD keys = (DWORD)wParam;
    // GetKeyState is negative while the key is held. Bits are only added here: a modifier present
    // in the message stays set even if the key is up by now.
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    return keys;
}

void editFailure(HRESULT hr)
{
    if (FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
}

void afterEventsChanged(tTRACKVIEW* v)
{
    Timeline_RebuildEventSelection(v);
    if (tTIMELINESTATE* s = Timeline_State(v)) {
        // The old hit may point at event records that no longer exist, so it is emptied together
        // with hotEvent. Code that needs the hit event must use it before calling this.
        s->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
    }
    TrackView_InvalidateHitTest(v);
    v->hotEvent = nullptr;
    addRefresh(YQPR_TOOLBAR);
    if (v->hwnd)
        TrackView_Invalidate(v, TVI_ALL);
}

}  // namespace timeline

namespace {

YQTRACKEVENT* ev(HYQLIST l, LONG i) { return ptrAt<YQTRACKEVENT>(l, i); }

// Finds the recorded values by the event's address; null means the event is not part of the
// gesture.
const DragStart* startOf(EditDrag* d, const YQTRACKEVENT* e)
{
    for (const DragStart& s : d->starts)
        if (s.event == e)
            return &s;
    return nullptr;
}

void record(EditDrag* d, YQTRACKEVENT* e)
{
    YQREGION* take = e->pActiveTake;
    // A take start of -1 marks an event without an active take. Timeline_ApplyTrimDelta tests for
    // it before it touches the play rate or the take.
    d->starts.push_back(DragStart{e, e->ntStart, take ? take->ntStrmStart : -1, e->ntLength, e->dRate, e->ixLayer});
}

// The action of a move: one code for one event, another for several.
HRESULT beginMoveAction(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d)
{
    HRESULT hr = Undo_BeginAction(v->project, count(s->dragList) == 1 ? 55 : 56);
    if (FAILED(hr))
        return hr;
    // Set only once the action is really open, because the end functions use it to decide whether
    // there is one to close. The tracks are saved before the first event moves, so that a revert
    // has the old positions.
    d->actionFamily = 1;
    for (LONG i = 0; i < count(s->dragList); ++i)
        if (YQTRACKEVENT* e = ev(s->dragList, i); e && e->pTrack)
            Undo_SaveTrack(v->project, nullptr, e->pTrack, 1, FALSE);
    return S_OK;
}

// Keeps zero inside the limits, so that the gesture can always stay at or return to its starting
// point, even where the computed range excludes it.
void clampLimits(tTIMELINESTATE* s)
{
    if (s->ntDeltaMax < 0)
        s->ntDeltaMax = 0;
    if (s->ntDeltaMin > 0)
        s->ntDeltaMin = 0;
}

// The row of the grabbed event's track, widened by pad pixels.
bool inHitRow(tTRACKVIEW* v, tTIMELINESTATE* s, int y, LONG pad)
{
    LONG top = 0, bottom = 0;
    if (!s->hit.track || !Timeline_GetRowPixels(v, s->hit.ixTrack, &top, &bottom))
        return false;
    // The bottom is exclusive: for a row from 100 to 150 and a pad of 4, y from 96 to 153 counts
    // as inside.
    return y >= top - pad && y < bottom + pad;
}

void freeBackBuffer(tTRACKVIEW* v)
{
    if (v->backBuffer) {
        // GDI does not delete a bitmap that is selected into a device context, so the old bitmap
        // goes back in first, then the bitmap and the context are deleted.
        SelectObject(v->backBuffer, v->backBufferOldBitmap);
        DeleteObject(v->backBufferBitmap);
        DeleteDC(v->backBuffer);
        v->backBuffer = nullptr;
        v->backBufferBitmap = v->backBufferOldBitmap = nullptr;
    }
}

// The snapshot of the dragged events the ghost outlines draw from.
bool buildSnapshot(tTRACKVIEW* v, tTIMELINESTATE* s)
{
    TimelineDrop_HideFeedback(v, TRUE);
    const LONG n = count(s->dragList);
    if (n <= 0)
        return false;
    // tDRAGSNAPSHOT already contains the first item, hence n - 1 more. The size follows the drag
    // list, so it is enough even when events without a track are left out below.
    const SIZE_T bytes = sizeof(tDRAGSNAPSHOT) + (SIZE_T)(n - 1) * sizeof(tDRAGSNAPSHOTITEM);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block)
        return false;
    auto* snap = static_cast<tDRAGSNAPSHOT*>(GlobalLock(block));
    if (!snap) {
        GlobalFree(block);
        return false;
    }
    // Ordered by track and start; the video ruler's event goes last.
    std::vector<YQTRACKEVENT*> events;
    for (LONG i = 0; i < n; ++i)
        if (YQTRACKEVENT* e = ev(s->dragList, i); e && e->pTrack)
            events.push_back(e);
    std::stable_sort(events.begin(), events.end(), [](const YQTRACKEVENT* a, const YQTRACKEVENT* b) {
        const bool ra = (a->fdwState & YQES_VIDEORULER) != 0, rb = (b->fdwState & YQES_VIDEORULER) != 0;
        // When just one of the two is the ruler's event, the other sorts first. This keeps
        // events[0], the base for the relative track numbers, an ordinary event whenever the list
        // has one.
        if (ra != rb)
            return rb;
        if (a->pTrack->ixTrack != b->pTrack->ixTrack)
            return a->pTrack->ixTrack < b->pTrack->ixTrack;
        return a->ntStart < b->ntStart;
    });
    const NANOTIME grabbedStart = s->hit.event ? s->hit.event->ntStart : 0;
    snap->cItems = (LONG)events.size();
    snap->ixHitTrack = s->hit.ixTrack;
    snap->pHitTrack = s->hit.track;
    snap->ntPress = s->ntPress;
    snap->ixReference = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        YQTRACKEVENT* e = events[i];
        tDRAGSNAPSHOTITEM& item = snap->items[i];
        item.fdwFlags = (isTransition(e) ? TLSNAP_BOX : 0) | ((e->fdwState & YQES_VIDEORULER) ? TLSNAP_RULER : 0);
        item.ntLength = e->ntLength;
        // Places are stored relative to the grabbed event: with that one at 5 s, an event at 7 s
        // gets 2 s. The whole group can then be drawn from the grabbed event's new start alone.
        item.ntStart = e->ntStart - grabbedStart;
        item.eMediaType = e->eMediaType;
        item.pTrack = e->pTrack;
        item.ixSource = e->pTrack->ixTrack;
        // Counted from the track of the first sorted event: events on tracks 2 and 4 get 0 and 2.
        item.ixRelative = e->pTrack->ixTrack - events[0]->pTrack->ixTrack;
        item.ixLayer = e->ixLayer;
        if (e == s->hit.event)
            snap->ixReference = (LONG)i;
    }
    if (events.empty()) {
        GlobalUnlock(block);
        GlobalFree(block);
        return false;
    }
    s->dragSnapshot = block;
    return true;
}

}  // namespace

DWORD Timeline_GetDragFlags(tTRACKVIEW* view)
{
    EditDrag* d = editDrag(view);
    return d ? d->flags : 0;
}

void Timeline_FreeEditState(tTRACKVIEW* view)
{
    // The list hangs on the timeline state and not on the EditDrag record, so it is released
    // separately. Erasing the record also deletes a band pen it still holds.
    if (tTIMELINESTATE* s = Timeline_State(view))
        Timeline_DestroyDragList(view, &s->dragList);
    g_drags.erase(view);
}

// Builds a new list that the caller must destroy, or returns null when it would be empty or cannot
// be created. Events without a track or on a deleted track are left out.
HYQLIST Timeline_CollectDragEvents(tTRACKVIEW* view, HYQLIST selection, BOOL* rulerAdded)
{
    if (rulerAdded)
        *rulerAdded = FALSE;
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), count(selection) + 1, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    for (LONG i = 0; i < count(selection); ++i) {
        YQTRACKEVENT* e = ev(selection, i);
        if (e && e->pTrack && !(e->pTrack->fdwState & YQTS_DELETED))
            appendPtr(list, e);
    }
    YQTRACKEVENT* ruler = nullptr;
    // The ruler's event joins when it is selected but not yet in the list. rulerAdded reports only
    // an event added here, not one that came with the selection.
    if (view->project && Project_GetVideoRulerFirstEvent(view->project, &ruler) && ruler &&
        (ruler->fdwState & YQES_SELECTED) && YqList_FindSpecificItemRange(list, 0, -1, ruler) < 0) {
        appendPtr(list, ruler);
        if (rulerAdded)
            *rulerAdded = TRUE;
    }
    if (count(list) == 0) {
        YqList_Destroy(list);
        return nullptr;
    }
    return list;
}

void Timeline_DestroyDragList(tTRACKVIEW*, HYQLIST* slot)
{
    // Clearing the slot makes a repeated call harmless, which the begin functions rely on when
    // they drop a list left from an earlier gesture.
    if (slot && *slot) {
        YqList_Destroy(*slot);
        *slot = nullptr;
    }
}

// Starts the live move, in which the events themselves follow the pointer. It needs a hit event
// and a press time already in the state, and on FALSE it leaves neither a drag list nor an open
// action behind.
BOOL Timeline_BeginEventDrag(tTRACKVIEW* view, HYQLIST selection)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !view->project || !s->hit.event)
        return FALSE;
    BOOL ruler = FALSE;
    Timeline_DestroyDragList(view, &s->dragList);
    s->dragList = Timeline_CollectDragEvents(view, selection, &ruler);
    if (!s->dragList)
        return FALSE;
    d->flags = (d->flags & ~TLDF_RULER) | (ruler ? TLDF_RULER : 0);
    // The distance from the event's start to the press: a press at 12 s on an event starting at 10
    // s gives 2 s. Timeline_ApplyMoveDelta subtracts it from the press time to get the original
    // start back.
    s->ntGrab = s->ntPress - s->hit.event->ntStart;
    s->ntDelta = 0;
    s->ntDeltaMin = kMinDelta;
    s->ntDeltaMax = kMaxTime - 1;
    if (FAILED(beginMoveAction(view, s, d))) {
        Timeline_DestroyDragList(view, &s->dragList);
        return FALSE;
    }
    d->starts.clear();
    for (LONG i = 0; i < count(s->dragList); ++i) {
        YQTRACKEVENT* e = ev(s->dragList, i);
        record(d, e);
        // Locked events are recorded but do not move, so they must not narrow the range of the
        // others.
        if (isLocked(e))
            continue;
        // The strictest event sets the limit for the whole group: with starts at 3 s and 8 s the
        // smallest offset is -3 s. No event is then pushed against zero alone and the distances
        // between them hold.
        s->ntDeltaMin = s->ntDeltaMin > -e->ntStart ? s->ntDeltaMin : -e->ntStart;
        const NANOTIME room = kMaxTime - e->ntStart - e->ntLength;
        s->ntDeltaMax = s->ntDeltaMax < room ? s->ntDeltaMax : room;
    }
    Timeline_SetDragOrigin(view, s->hit.event->ntStart);
    return TRUE;
}

// Starts a drag in which only outlines move. The events stay where they are and no undo action is
// opened, since the move or copy happens at the drop.
BOOL Timeline_BeginGhostDrag(tTRACKVIEW* view, HYQLIST selection)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || count(selection) == 0 || !s->hit.event)
        return FALSE;
    BOOL ruler = FALSE;
    Timeline_DestroyDragList(view, &s->dragList);
    s->dragList = Timeline_CollectDragEvents(view, selection, &ruler);
    if (!s->dragList)
        return FALSE;
    d->flags = (d->flags & ~TLDF_RULER) | (ruler ? TLDF_RULER : 0);
    s->ntDelta = 0;
    s->ntDeltaMin = kMinDelta;
    s->ntDeltaMax = kMaxTime;
    s->ntGrab = s->ntPress - s->hit.event->ntStart;
    if (!buildSnapshot(view, s)) {
        Timeline_DestroyDragList(view, &s->dragList);
        return FALSE;
    }
    d->starts.clear();
    for (LONG i = 0; i < count(s->dragList); ++i) {
        YQTRACKEVENT* e = ev(s->dragList, i);
        record(d, e);
        // Locked events count here too, unlike in the live move, so no outline can start before
        // zero. The upper limit stays at kMaxTime.
        s->ntDeltaMin = s->ntDeltaMin > -e->ntStart ? s->ntDeltaMin : -e->ntStart;
    }
    d->actionFamily = 0;
    projectChanged(view, YQPR_EVENTSTATE);
    return TRUE;
}

BOOL Timeline_SwitchToGhostDrag(tTRACKVIEW* view, int, int y)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d)
        return FALSE;
    if (d->flags & TLDF_GHOST)
        return TRUE;
    // A drag that includes the added ruler event stays a live move, and so does one that grabbed a
    // transition.
    if ((d->flags & TLDF_RULER) || !s->hit.track || (s->hit.event && isTransition(s->hit.event)))
        return FALSE;
    // The margin of 4 pixels keeps a small vertical slip of the hand from leaving the live move.
    if (inHitRow(view, s, y, 4))
        return FALSE;
    // Back to where the drag began, and no action for it: the drop records its own.
    Project_Lock(view->project, TRUE);
    for (const DragStart& st : d->starts)
        if (!isLocked(st.event))
            Event_SetStart(view->project, st.event, st.start, nullptr);
    Project_Unlock(view->project, TRUE);
    s->ntDelta = 0;
    // The snapshot is taken after the events are back, because it copies their current starts, and
    // before the action is closed. If it fails, the action is still open and the live move can go
    // on from offset zero.
    if (!buildSnapshot(view, s))
        return FALSE;
    // The events have been put back one by one, so the action is marked unchanged and closed
    // without a revert.
    view->project->Undo.fChanged = 0;
    Undo_EndAction(view->project, FALSE);
    d->actionFamily = 0;
    d->flags = (d->flags | TLDF_GHOST) & ~TLDF_COPY;
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
    return TRUE;
}

BOOL Timeline_BeginTrim(tTRACKVIEW* view, LONG dragState)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !view->project || !s->hit.track || !s->hit.event || isLocked(s->hit.event))
        return FALSE;
    YQTRACKEVENT* e = s->hit.event;
    const bool startEdge = dragState == TLDRAG_TRIMSTART || dragState == TLDRAG_STRETCHSTART;
    const bool stretch = dragState == TLDRAG_STRETCHSTART || dragState == TLDRAG_STRETCHEND;
    d->starts.clear();
    record(d, e);
    s->ntDelta = 0;
    s->ntDeltaMin = kMinDelta;
    s->ntDeltaMax = kMaxTime;
    // Measured from the edge being dragged: the start for the two start gestures, otherwise the
    // end.
    s->ntGrab = s->ntPress - (startEdge ? e->ntStart : eventEnd(e));
    NANOTIME mediaStart = 0, mediaLength = -1, takeStart = 0, takeLength = -1;
    bool hasRange = false;
    if (isTransition(e)) {
        if (FAILED(Undo_BeginAction(view->project, 76)))
            return FALSE;
    } else {
        // The media limits apply only if both ranges can be read, the media has a length and the
        // take starts at or after zero. Otherwise only the neighbours and the event's own length
        // limit the edge.
        if (SUCCEEDED(Event_GetTakeRange(view->project, e, &mediaStart, &mediaLength, TRUE)) &&
            SUCCEEDED(Event_GetTakeRange(view->project, e, &takeStart, &takeLength, FALSE)) && mediaLength > 0 &&
            takeStart >= 0)
            hasRange = true;
        if (FAILED(Undo_BeginAction(view->project, stretch ? 63 : 57)))
            return FALSE;
    }
    d->actionFamily = 1;
    Undo_SaveTrack(view->project, nullptr, s->hit.track, 1, FALSE);
    const YQTRACKEVENT* prev = s->hit.ixEvent > 0 ? ptrAt<YQTRACKEVENT>(s->hit.track->hEvents, s->hit.ixEvent - 1) : nullptr;
    const YQTRACKEVENT* next = ptrAt<YQTRACKEVENT>(s->hit.track->hEvents, s->hit.ixEvent + 1);
    // The start edge may travel from the previous event's start to the next event's start, so
    // overlapping is allowed but changing their order is not. Without neighbours the limits are
    // zero and kMaxTime.
    const NANOTIME P = prev ? prev->ntStart : 0, N = next ? next->ntStart : kMaxTime;
    const NANOTIME L = e->ntLength;
    // The length the event would have at rate 1. With 10 s at rate 2 it is 20 s, and stretching is
    // allowed from a quarter of it, 5 s at rate 4, to four times it, 80 s at rate 0.25.
    const NANOTIME J = (NANOTIME)((double)L * e->dRate);
    const bool loop = (e->fdwState & YQES_LOOP) != 0;
    // The event length at which the media runs out: 30 s of media with the take starting at 5 s
    // gives 25 s. Timeline_ApplyTrimDelta snaps the end edge to it.
    d->mediaEnd = hasRange ? mediaLength - takeStart : -1;
    if (!isTransition(e)) {
        switch (dragState) {
        case TLDRAG_TRIMSTART:
            if (hasRange) {
                // Without looping, the start can be pulled left only as far as there is media
                // before the take, and pushed right until one unit of the take is left. A looped
                // event has no media limit on the left.
                s->ntDeltaMin = loop ? kMinDelta : -takeStart;
                s->ntDeltaMax = loop ? L - 1 : takeLength - 1;
            }
            s->ntDeltaMin = s->ntDeltaMin > P - e->ntStart ? s->ntDeltaMin : P - e->ntStart;
            s->ntDeltaMax = s->ntDeltaMax < N - e->ntStart ? s->ntDeltaMax : N - e->ntStart;
            break;
        case TLDRAG_STRETCHSTART:
            if (hasRange) {
                // Moving the start right shortens the event, so the longest length gives the
                // smallest offset: in the example of 10 s at rate 2, from -70 s to 5 s.
                s->ntDeltaMin = L - 4 * J;
                s->ntDeltaMax = L - J / 4;
            }
            s->ntDeltaMin = s->ntDeltaMin > P - e->ntStart ? s->ntDeltaMin : P - e->ntStart;
            s->ntDeltaMax = s->ntDeltaMax < N - e->ntStart ? s->ntDeltaMax : N - e->ntStart;
            break;
        case TLDRAG_TRIMEND:
            // Leaves a length of one unit. There is no media limit to the right, so an event may
            // be drawn out beyond the end of its media.
            s->ntDeltaMin = 1 - L;
            s->ntDeltaMax = kMaxTime;
            break;
        case TLDRAG_STRETCHEND:
            s->ntDeltaMin = J / 4 - L;
            s->ntDeltaMax = 4 * J - L;
            break;
        default: break;
        }
    }
    clampLimits(s);
    Timeline_SetDragOrigin(view, startEdge ? e->ntStart : eventEnd(e));
    // FALSE means the edge has no room to move. The undo action is open by now all the same, and
    // actionFamily tells Timeline_EndTrim to close it.
    return s->ntDeltaMax != s->ntDeltaMin;
}

BOOL Timeline_BeginOffsetDrag(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !view->project || !s->hit.track || !s->hit.event)
        return FALSE;
    YQTRACKEVENT* e = s->hit.event;
    if (!e->pActiveTake || isLocked(e) || isTransition(e))
        return FALSE;
    NANOTIME ms = 0, M = 0;
    if (FAILED(Event_GetTakeRange(view->project, e, &ms, &M, TRUE)) || M <= 0)
        return FALSE;
    d->starts.clear();
    // For this gesture the start and length fields hold the take's values, not the event's,
    // because the event itself stays in place.
    d->starts.push_back(DragStart{e, e->pActiveTake->ntStrmStart, e->pActiveTake->ntStrmStart,
                                  e->pActiveTake->ntStrmLength, e->dRate, e->ixLayer});
    const NANOTIME takeStart = e->pActiveTake->ntStrmStart;
    s->ntDelta = 0;
    // The new take start is the old one minus the offset. With 60 s of media and a take starting
    // at 20 s, the offset runs from -40 s to 20 s, which keeps the take start between 60 s and 0.
    s->ntDeltaMax = takeStart;
    s->ntDeltaMin = takeStart - M;
    clampLimits(s);
    if (FAILED(Undo_BeginEventAction(view->project, 90)))
        return FALSE;
    // Family 2 is an event action, which only Timeline_EndOffsetDrag closes. Timeline_CancelDrag
    // ends family 1 alone, so it is not the way out of this gesture.
    d->actionFamily = 2;
    Undo_SaveEvent(view->project, e, 2);
    return s->ntDeltaMax != s->ntDeltaMin;
}

void Timeline_DragMoveTo(tTRACKVIEW* view, DWORD keys, int x, int y)
{
    tTIMELINESTATE* s = Timeline_State(view);
    // Drops messages that repeat the last point. Timeline_DragUpdate makes no such test, so it can
    // be called directly when the view has scrolled under a resting pointer.
    if (!s || (x == s->ptLast.x && y == s->ptLast.y))
        return;
    Timeline_DragUpdate(view, x, y, (keys & MK_SHIFT) != 0);
}

void Timeline_DragUpdate(tTRACKVIEW* view, int x, int y, BOOL noSnap)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d)
        return;
    const RECT& r = view->dataRect;
    // Only x is held to the data pane. The true y goes on, since it decides the row, the layer and
    // whether the drag turns into a ghost.
    const int cx = x < r.left ? (int)r.left : (x > r.right ? (int)r.right : x);
    const NANOTIME offset = TrackView_XToTime(view, cx) - s->ntPress;
    switch (s->eDragState) {
    case TLDRAG_MOVE:
        // On an expanded track the grabbed event changes its layer at once, apart from any change
        // in time. Transitions keep theirs, as their negative layer is what isTransition
        // recognises.
        if (s->hit.track && s->hit.event && (s->hit.track->fdwState & YQTS_EXPANDED) && !isTransition(s->hit.event)) {
            const LONG layer = Timeline_LayerAtY(view, s->hit.track, y);
            if (layer >= 0)
                s->hit.event->ixLayer = layer;
        }
        // The switch is tried at each step of a live move. When it succeeds, the same step
        // continues as a ghost drag, so the outlines appear without waiting for another mouse
        // message.
        if (d->flags & TLDF_GHOST)
            Timeline_GhostDragTo(view, offset, y, noSnap);
        else if (!Timeline_SwitchToGhostDrag(view, x, y))
            Timeline_ApplyMoveDelta(view, offset, noSnap);
        else
            Timeline_GhostDragTo(view, offset, y, noSnap);
        break;
    case TLDRAG_OFFSET:
        Timeline_ApplyOffsetDelta(view, offset);
        break;
    case TLDRAG_TRIMSTART:
    case TLDRAG_TRIMEND:
    case TLDRAG_STRETCHSTART:
    case TLDRAG_STRETCHEND:
        Timeline_ApplyTrimDelta(view, s->eDragState, offset, noSnap);
        break;
    default: return;
    }
    if (s->eDragState != TLDRAG_OFFSET && view->hwnd) {
        const bool move = s->eDragState == TLDRAG_MOVE;
        const RECT margins = move ? RECT{-5, 0, -20, 0} : RECT{-5, 20, -20, 20};
        const DWORD mask = move ? ((d->flags & TLDF_RULER) ? 37u : 39u) : 37u;
        TrackView_AutoScrollCheck(view, x, y, &view->dataRect, &margins, mask);
    }
    // Stored after the step has been applied, because Timeline_GhostDragTo compares y with the
    // previous point.
    s->ptLast = POINT{x, y};
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
}

NANOTIME Timeline_ApplyMoveDelta(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !s->hit.event)
        return 0;
    // Limited twice: here, so that snapping starts from a reachable place, and again after it,
    // because a snap point may lie outside the limits.
    offset = clampTime(offset, s->ntDeltaMin, s->ntDeltaMax);
    if (!noSnap) {
        const NANOTIME initial = s->ntPress - s->ntGrab;
        const NANOTIME snapped = isTransition(s->hit.event)
                                     ? Timeline_SnapTransitionPosition(view, s->hit.event, initial + offset)
                                     : Timeline_SnapEventPosition(view, s->hit.event, initial + offset);
        // The grabbed event alone is snapped and the whole group takes its offset. From 10 s, an
        // offset of 1.9 s that snaps to 12 s moves each unlocked event by 2 s.
        offset = clampTime(snapped - initial, s->ntDeltaMin, s->ntDeltaMax);
    }
    // A step that ends at the same offset changes nothing and does not mark the undo action as
    // changed.
    if (offset != s->ntDelta) {
        Project_Lock(view->project, TRUE);
        for (const DragStart& st : d->starts) {
            if (isLocked(st.event))
                continue;
            const NANOTIME to = st.start + offset;
            Event_SetStart(view->project, st.event, to < 0 ? 0 : to, nullptr);
        }
        Project_Unlock(view->project, TRUE);
        Undo_MarkChanged(view->project);
        s->ntDelta = offset;
        TrackView_InvalidateHitTest(view);
    }
    return s->ntDelta;
}

NANOTIME Timeline_GhostDragTo(tTRACKVIEW* view, NANOTIME offset, int y, BOOL noSnap)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !s->hit.event)
        return 0;
    offset = clampTime(offset, s->ntDeltaMin, s->ntDeltaMax);
    const LONG row = Timeline_TrackIndexAtYExtended(view, y);
    // Copies and right-button drags stay ghosts on their own row as well, because a live move
    // could not show them.
    if (row == s->hit.ixTrack && !(d->flags & (TLDF_COPY | TLDF_RIGHT))) {
        // Back on its own row: the ghost becomes a live move again.
        if (FAILED(beginMoveAction(view, s, d)))
            return s->ntDelta;
        TimelineDrop_HideFeedback(view, TRUE);
        d->flags &= ~TLDF_GHOST;
        // The events never left their start during the ghost, so the live move resumes from offset
        // zero. If its undo action cannot be opened, the ghost simply goes on.
        s->ntDelta = 0;
        return 0;
    }
    const DragStart* grabbed = startOf(d, s->hit.event);
    const NANOTIME initial = grabbed ? grabbed->start : s->hit.event->ntStart;
    if (!noSnap) {
        YQTRACK* target = trackAt(view, row);
        const NANOTIME snapped = Timeline_SnapDropPosition(view, target, initial + offset, s->hit.event->ntLength);
        offset = clampTime(snapped - initial, s->ntDeltaMin, s->ntDeltaMax);
    }
    // A purely vertical step keeps the offset but still has to redraw the outlines on another row.
    if (offset != s->ntDelta || y != s->ptLast.y) {
        const NANOTIME end = initial + offset + s->hit.event->ntLength;
        // The timeline's end grows while the outline reaches beyond it; it is not pulled back here
        // when the pointer returns.
        if (end > s->ntEnd) {
            s->ntEnd = end;
            addRefresh(YQPR_LENGTH);
        }
        if (s->dragSnapshot)
            if (auto* snap = static_cast<tDRAGSNAPSHOT*>(GlobalLock(s->dragSnapshot))) {
                TimelineDrop_ShowFeedback(view, snap, y, initial + offset, 0);
                GlobalUnlock(s->dragSnapshot);
            }
        s->ntDelta = offset;
    }
    return s->ntDelta;
}

NANOTIME Timeline_ApplyTrimDelta(tTRACKVIEW* view, LONG dragState, NANOTIME offset, BOOL noSnap)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || d->starts.empty())
        return 0;
    // A trim concerns a single event, so the first record is the only one.
    const DragStart& st = d->starts.front();
    YQTRACKEVENT* e = st.event;
    offset = clampTime(offset, s->ntDeltaMin, s->ntDeltaMax);
    if (offset == s->ntDelta)
        return offset;
    const bool stretch = dragState == TLDRAG_STRETCHSTART || dragState == TLDRAG_STRETCHEND;
    const bool hasRange = st.takeStart >= 0 && e->pActiveTake;
    const NANOTIME initialEnd = st.start + st.length;
    if (dragState == TLDRAG_TRIMSTART || dragState == TLDRAG_STRETCHSTART) {
        if (!noSnap) {
            const NANOTIME snapped = Timeline_SnapMovedEventStart(view, e, st.start + offset);
            offset = clampTime(snapped - st.start, s->ntDeltaMin, s->ntDeltaMax);
        }
        // With a start edge the original end stays fixed and the length follows. If the start
        // reaches or passes the end, one unit of length remains.
        NANOTIME start = st.start + offset, length = initialEnd - start;
        if (length <= 0) {
            length = 1;
            start = initialEnd - 1;
        }
        if (hasRange && stretch) {
            // A longer event plays slower: 10 s at rate 1 stretched to 20 s gives rate 0.5.
            const double rate = st.rate / ((double)length / (double)st.length);
            Event_SetPlayRate(e, rate);
            // The take start is rescaled so that the same media stays at the event's start: 6 s at
            // rate 1 becomes 12 s at rate 0.5. It reads the event's rate back after
            // Event_SetPlayRate instead of assuming the requested one.
            e->pActiveTake->ntStrmStart = (NANOTIME)llround((double)st.takeStart / e->dRate * st.rate);
        }
        LONG index = -1;
        Event_SetPositionAndLength(e, &start, &length, stretch ? 0 : (YQ_TAKE_MOVESTART | YQ_TAKE_SETLENGTH),
                                   &index);
        // A new start can change the event's place in its track's list, so the hit index must
        // follow it. A negative index leaves the old one.
        if (index >= 0)
            s->hit.ixEvent = index;
    } else {
        NANOTIME length = initialEnd + offset - st.start;
        if (!noSnap) {
            const NANOTIME tol = view->snapTolerance;
            // The length at rate 1. An end stretched to within the snap tolerance of it lands
            // there, which makes it easy to return to normal speed.
            const NANOTIME unstretched = (NANOTIME)llround(st.rate * (double)st.length);
            if (stretch && llabs(length - unstretched) <= tol) {
                // The end catches on the media end from the outside only: with a tolerance of 0.1
                // s and the media end at 25 s, lengths from 25 s to 25.2 s become 25 s. Shorter
                // lengths go through ordinary snapping.
                length = unstretched;
            } else if (!stretch && d->mediaEnd > 0 && length >= d->mediaEnd && length <= d->mediaEnd + 2 * tol) {
                length = d->mediaEnd;
            } else {
                const NANOTIME end = Timeline_SnapMovedEventEnd(view, e, st.start + length);
                const NANOTIME o = clampTime(end - initialEnd, s->ntDeltaMin, s->ntDeltaMax);
                length = initialEnd + o - st.start;
            }
            // Recomputed from the length chosen, so the stored offset describes the event as it is
            // and not the pointer.
            offset = length - st.length;
        }
        if (length < 2)
            length = 1;
        if (hasRange && stretch) {
            double rate = st.rate / ((double)length / (double)st.length);
            // The division rarely gives exactly 1, so a rate this close is made exact, and written
            // to the event again after the call.
            if (rate > 0.999999 && rate < 1.000001)
                rate = 1.0;
            Event_SetPlayRate(e, rate);
            if (rate == 1.0)
                e->dRate = 1.0;
            e->pActiveTake->ntStrmStart = (NANOTIME)llround((double)st.takeStart / e->dRate * st.rate);
        }
        Event_SetPositionAndLength(e, nullptr, &length, stretch ? 0 : YQ_TAKE_SETLENGTH, nullptr);
    }
    Undo_MarkChanged(view->project);
    TrackView_InvalidateHitTest(view);
    s->ntDelta = offset;
    return offset;
}

NANOTIME Timeline_ApplyOffsetDelta(tTRACKVIEW* view, NANOTIME offset)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || d->starts.empty())
        return 0;
    offset = clampTime(offset, s->ntDeltaMin, s->ntDeltaMax);
    if (offset == s->ntDelta)
        return offset;
    YQTRACKEVENT* e = d->starts.front().event;
    // Dragging right moves the media right inside the event, so the take begins earlier in the
    // media.
    NANOTIME start = d->starts.front().takeStart - offset;
    if (e->pActiveTake && start != e->pActiveTake->ntStrmStart) {
        Event_SetTakeOffset(e, &start, nullptr);
        // Derived from the take start actually in force after the call, so the stored offset
        // agrees with the event even if another value was set.
        offset = d->starts.front().takeStart - e->pActiveTake->ntStrmStart;
        Undo_MarkEventActionChanged(view->project);
    }
    s->ntDelta = offset;
    return offset;
}

// Ends a move or a drag whose action is of family 1; with revert the old positions come back. The
// event records may then have been rebuilt, which is why the hit and the selection are refreshed
// only in that case.
void Timeline_CancelDrag(tTRACKVIEW* view, BOOL revert)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d)
        return;
    TrackView_StopAutoScroll(view);
    if (d->actionFamily == 1)
        Undo_EndAction(view->project, revert);
    d->actionFamily = 0;
    Timeline_DestroyDragList(view, &s->dragList);
    d->flags &= ~TLDF_RULER;
    d->starts.clear();
    Timeline_ClearDragOrigin(view);
    freeBackBuffer(view);
    if (revert)
        afterEventsChanged(view);
}

// Performs the drop and returns the command that was carried out, or 0 if nothing was dropped. The
// point is in client coordinates. The feedback, the drag list and the recorded starts are released
// on each path.
UINT Timeline_EndGhostDrag(tTRACKVIEW* view, POINT point, BOOL showMenu, BOOL cancelled)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d)
        return 0;
    TrackView_StopAutoScroll(view);
    d->flags &= ~TLDF_GHOST;
    UINT ran = 0;
    if (!cancelled && s->hit.event && s->dragList) {
        bool copy = (d->flags & TLDF_COPY) != 0;
        bool go = true;
        if (showMenu) {
            UINT id = 0;
            HMENU root = nullptr;
            if (HMENU menu = Timeline_LoadContextMenu(5, &root)) {
                POINT screen = point;
                if (view->hwnd)
                    ClientToScreen(view->hwnd, &screen);
                // The frame's popup service destroys what it tracks: the
                // popup leaves the root first.
                RemoveMenu(root, 5, MF_BYPOSITION);
                id = Menu_TrackPopupAndDestroy(view->hwnd ? view->hwnd : MainFrame_GetWindow(), menu, &screen,
                                               TPM_RIGHTBUTTON);
            }
            if (root)
                DestroyMenu(root);
            if (id == TLCMD_MOVEHERE) {
                copy = false;
            } else if (id == TLCMD_COPYHERE) {
                copy = true;
            } else {
                // Closing the menu without a choice drops nothing, though the cleanup below still
                // runs.
                go = false;
                projectChanged(view, YQPR_EVENTSTATE);
            }
        }
        if (go) {
            const LONG tracks = trackCount(view);
            LONG target = Timeline_TrackIndexAtYExtended(view, point.y);
            LONG layer = -1;
            LONG lastTop = 0, lastBottom = 0;
            if (tracks > 0 && Timeline_GetRowPixels(view, tracks - 1, &lastTop, &lastBottom) && point.y >= lastBottom) {
                const LONG rowHeight = 100;
                // Below the last row each 100 pixels stand for one more track: with 3 tracks, a
                // drop 250 pixels below the last gives target 5. The layer stays -1 there, as no
                // track exists to ask.
                target = tracks + (point.y - lastBottom) / rowHeight;
            } else {
                if (target < 0)
                    target = 0;
                if (YQTRACK* t = trackAt(view, target))
                    layer = Timeline_LayerAtY(view, t, point.y);
            }
            LONG first = -1;
            for (LONG i = 0; i < count(s->dragList); ++i)
                if (YQTRACKEVENT* e = ev(s->dragList, i); e && e->pTrack) {
                    const LONG k = e->pTrack->ixTrack;
                    first = first < 0 || k < first ? k : first;
                }
            // The grabbed event sets the shift, but the topmost dragged event limits it. With
            // events on tracks 2 and 4 and the one on 4 dropped on track 0, the shift of -4
            // becomes -2, so none lands above the first track.
            const LONG dk = clampTime(target - s->hit.ixTrack, -(first < 0 ? 0 : first), tracks);
            const HRESULT hr = copy ? Timeline_CopyDraggedEvents(view, s->dragList, s->ntDelta, (LONG)dk)
                                    : Timeline_MoveEvents(view, s->dragList, s->ntDelta, (LONG)dk, layer, FALSE);
            editFailure(hr);
            // Reports the command attempted, also when it failed; the failure has been shown by
            // editFailure.
            ran = copy ? TLCMD_COPYHERE : TLCMD_MOVEHERE;
            afterEventsChanged(view);
        }
    }
    TimelineDrop_HideFeedback(view, TRUE);
    Timeline_DestroyDragList(view, &s->dragList);
    d->starts.clear();
    freeBackBuffer(view);
    if (view->hwnd)
        TrackView_Invalidate(view, TVI_ALL);
    return ran;
}

// Closes the undo action of a trim, keeping or reverting it. The hit and the selection are
// refreshed in both cases, so the hit event is gone afterwards.
void Timeline_EndTrim(tTRACKVIEW* view, BOOL revert)
{
    EditDrag* d = editDrag(view);
    if (!d)
        return;
    TrackView_StopAutoScroll(view);
    if (d->actionFamily == 1)
        Undo_EndAction(view->project, revert);
    d->actionFamily = 0;
    d->starts.clear();
    Timeline_ClearDragOrigin(view);
    freeBackBuffer(view);
    afterEventsChanged(view);
}

void Timeline_EndOffsetDrag(tTRACKVIEW* view, BOOL revert)
{
    EditDrag* d = editDrag(view);
    if (!d)
        return;
    // Only an action opened by Timeline_BeginOffsetDrag is closed here. If opening it failed, the
    // call just clears the recorded state.
    if (d->actionFamily == 2)
        Undo_EndEventAction(view->project, revert, FALSE);
    d->actionFamily = 0;
    d->starts.clear();
    freeBackBuffer(view);
    afterEventsChanged(view);
}

LONG Timeline_LayerAtY(tTRACKVIEW* view, YQTRACK* track, LONG y)
{
    if (!track || !(track->fdwState & YQTS_EXPANDED))
        return -1;
    LONG top = 0, bottom = 0;
    if (!Timeline_GetRowPixels(view, track->ixTrack, &top, &bottom))
        return -1;
    // The lower half, including the middle line, is layer 1: in a row from 100 to 160, y of 130
    // gives 1 and 129 gives 0. The -1 returned above means the row has no layers to choose from.
    return y >= (top + bottom) / 2 ? 1 : 0;
}
