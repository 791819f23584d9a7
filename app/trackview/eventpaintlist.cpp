// eventpaintlist.cpp - the paint list of a track view's event area: the
// rows laid out from the project's tracks, one item per visible lane and
// per visible piece of an event, each event's visible part kept in its view
// block, and the marks of the time selection.
#include "eventpaintinternal.h"
#include "talun/project.h"
#include "talun/viewservices.h"

using namespace trackview;

namespace {

constexpr LONG kMinimisedHeight = TV_MINIMISEDHEIGHT;
const LONG kWiden = 6;  // items reach this many pixels past the data area

// The layout behind a track's pExtension: the owner callback comes first and the row state after
// it. TrackRow_Get casts to this type, so the order of the fields must agree with whatever creates
// the block.
struct Extension {
    YQOWNERCALLBACK owner;
    tTRACKROWSTATE row;
};

// Gets one zeroed, movable global block holding the list header and its items, and hands out the
// locked pointer. No handle is stored, so the list has to be released through TrackPaint_FreeList,
// which finds the handle from the pointer. Returns null when the block can't be had or locked.
tEVENTPAINTLIST* allocList(LONG items)
{
    const SIZE_T bytes = offsetof(tEVENTPAINTLIST, items) + (SIZE_T)items * sizeof(tEVENTPAINTITEM);
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block)
        return nullptr;
    tEVENTPAINTLIST* list = static_cast<tEVENTPAINTLIST*>(GlobalLock(block));
    if (!list) {
        GlobalFree(block);
        return nullptr;
    }
    list->capacity = items;
    return list;
}

// Halves the scale every two levels, with the odd levels halfway between: level 0 gives 32768,
// level 1 gives 16384 + 8192 = 24576, level 2 gives 16384 and level 3 gives 12288. Negative levels
// count as 0.
LONG listWaveScale(LONG level)
{
    if (level < 0)
        level = 0;
    const LONG shift = (level + 1) / 2;
    // From level 31 on the result is 0. The early return also keeps the shift count below the
    // width of the type, past which C++ leaves a shift undefined.
    if (shift >= 16)
        return 0;
    LONG v = 0x8000 >> shift;
    if (level & 1)
        v += v / 2;
    return v;
}

// An event's own colour wins when it is 0 or more, otherwise its track's is used. The index is
// wrapped into 0 to colours - 1, and the second modulo is there for negative indexes: -1 with 8
// colours gives -1, then 7.
LONG colourOf(const YQTRACKEVENT* e, const YQTRACK* t, LONG colours)
{
    const LONG index = (e && e->iColor >= 0) ? e->iColor : (t ? t->ixColor : 0);
    return colours > 0 ? ((index % colours) + colours) % colours : 0;
}

// The rows' geometry: each track's row block, and the items the walk may need.
LONG layOutRows(tTRACKVIEW* v, HYQLIST tracks, LONG first, LONG end, LONG* lastBottom)
{
    // y is in pixels, counter in the unscaled height units of cvSize. Bottoms are computed from
    // the running counter rather than by adding rounded pixel heights, so rounding errors don't
    // pile up down the rows.
    LONG y = v->dataRect.top, counter = 0, needed = 0;
    const NANOTIME span = (NANOTIME)roundAway((double)v->dataWidth * v->viewSpan / (v->scaleWidth ? v->scaleWidth : 1));
    // The content counter starts at the first row's own offset (the rows
    // above it), so that a view scrolled past them places its rows where
    // the vertical scroll puts them.
    for (LONG i = 0; i < first && !(v->flags & TVF_FIXEDROWS); ++i) {
        const YQTRACK* t = ptrAt<YQTRACK>(tracks, i);
        if (t && !Track_IsHidden(t))
            counter += (t->fdwState & YQTS_MINIMISED) ? kMinimisedHeight : t->cvSize;
    }
    // A view scrolled to the middle of its first row shows that row's top
    // above the area, cut off, as the headers beside it do.
    if (!(v->flags & TVF_FIXEDROWS) && v->vSpan != 0 && counter < v->vScroll)
        y = clampX(v->dataRect.top + roundAway((double)(counter - v->vScroll) * v->vScaleHeight / v->vSpan));
    for (LONG i = first; i < end; ++i) {
        YQTRACK* t = ptrAt<YQTRACK>(tracks, i);
        if (!t)
            continue;
        tTRACKROWSTATE* row = TrackRow_Get(t);
        row->rect.left = v->dataRect.left;
        row->rect.right = v->dataRect.right;
        row->rect.top = y;
        row->leftTime = v->leftTime;
        row->span = span;
        LONG bottom;
        // A hidden track still gets its row state, with a height of zero. TrackPaint_BuildList
        // skips such empty rows.
        if (Track_IsHidden(t)) {
            bottom = y;
        } else if (v->flags & TVF_FIXEDROWS) {
            // With fixed rows the first track that isn't hidden takes the whole data area, and
            // those after it start at its bottom and come out empty. The extra pixel makes up for
            // the one that a lane leaves free at the bottom of its row.
            bottom = v->dataRect.bottom + 1;
            counter += v->vSpan;
        } else {
            // Scales the content position to pixels. With counter 100, vScroll 40, vScaleHeight
            // 300 and vSpan 600, the bottom lies 60 * 300 / 600 = 30 pixels below the top of the
            // data area. A vSpan of 0 can't be divided by and gives -1.
            counter += (t->fdwState & YQTS_MINIMISED) ? kMinimisedHeight : t->cvSize;
            bottom = v->vSpan == 0 ? -1
                                   : clampX(v->dataRect.top + roundAway((double)(counter - v->vScroll) *
                                                                        v->vScaleHeight / v->vSpan));
        }
        row->rect.bottom = bottom;
        y = bottom;
        const LONG events = count(t->hEvents) + 1, segments = Track_GetSegmentCount(t);
        needed += events > segments ? events : segments;
    }
    *lastBottom = y;
    return needed;
}

// Hands out the next free place, or null when the list is full, on which the callers stop adding
// items. The place is cleared here because a reused list still holds the items of an earlier
// paint.
tEVENTPAINTITEM* nextItem(tEVENTPAINTLIST* list)
{
    if (list->count >= list->capacity)
        return nullptr;
    tEVENTPAINTITEM* item = &list->items[list->count++];
    memset(item, 0, sizeof *item);
    return item;
}

bool isSelected(const YQTRACKEVENT* e) { return e && (e->fdwState & YQES_SELECTED); }

// Stores the visible part of an event the first time one of its pieces turns up, with EVS_MET as
// the mark. Later pieces change nothing, since TrackPaint_SetEventClip works from the whole event
// and not from a piece. It relies on the mark having been cleared at the start of addAudioItems.
void storeClipOnce(tEVENTPAINTLIST* list, YQTRACKEVENT* e, NANOTIME from, NANOTIME to, const RECT* r)
{
    tEVENTVIEWSTATE* vs = EventView_Get(e);
    if (vs->paintFlags & EVS_MET)
        return;
    vs->paintFlags = (vs->paintFlags | EVS_MET) & ~EVS_NAMEDRAWN;
    TrackPaint_SetEventClip(list, e, from, to, r);
}

// Works in two passes over the track's render segments: the first resets the view blocks of the
// events, the second adds an item for each segment with an event that meets the time range. Both
// stop at YQ_SEGMENT_END, and the second also stops at the first segment starting past the range,
// so the segments must be in time order.
void addAudioItems(tEVENTPAINTLIST* list, YQTRACK* t, const RECT& eventRect, NANOTIME from, NANOTIME to,
                   LONG colours)
{
    const LONG n = Track_GetSegmentCount(t);
    // First pass: the events met in this paint start afresh.
    for (LONG i = 0; i < n; ++i) {
        YQRENDERSEGMENT* s = Track_GetSegment(t, i);
        if (s->ntStart >= YQ_SEGMENT_END)
            break;
        for (YQTRACKEVENT* e : {s->A.pEvent, s->B.pEvent}) {
            if (!e)
                continue;
            tEVENTVIEWSTATE* vs = EventView_Get(e);
            vs->startX = TrackPaint_TimeToX(list, e->ntStart);
            vs->endX = TrackPaint_EndToX(list, eventEnd(e));
            // The marks of the whole track are cleared before any item is made. An event can span
            // several segments, so clearing them in the second pass would make its later pieces
            // look like first ones.
            vs->paintFlags &= ~EVS_MET;
        }
    }
    for (LONG i = 0; i < n; ++i) {
        YQRENDERSEGMENT* s = Track_GetSegment(t, i);
        if (s->ntStart >= YQ_SEGMENT_END || s->ntStart > to)
            break;
        YQTRACKEVENT* a = s->A.pEvent;
        YQTRACKEVENT* b = s->B.pEvent;
        const NANOTIME segEnd = s->ntStart + s->ntLength;
        // A segment with no event on either side is a gap and gets no item. One that ends exactly
        // where the range begins is left out too.
        if ((!a && !b) || segEnd <= from)
            continue;
        tEVENTPAINTITEM* item = nextItem(list);
        if (!item)
            return;
        item->segment = s;
        // The sides in use choose the painter: A alone, B alone, or both for a crossfade. A
        // crossfade takes its media from A and is filed under A's event, so B's selection needs a
        // flag of its own, EPI_SELECTED2.
        if (a && !b) {
            item->body = WavePaint_DrawSegmentA;
            item->media = s->A.pStream;
            if (s->A.iCurve != 0)
                item->flags |= EPI_FADE;
        } else if (!a) {
            item->body = WavePaint_DrawSegmentB;
            item->media = s->B.pStream;
        } else {
            item->body = WavePaint_DrawCrossfade;
            item->media = s->A.pStream;
            item->flags |= EPI_FADE | (isSelected(b) ? EPI_SELECTED2 : 0);
        }
        // Cuts the segment to the range. A segment from 1000 to 5000 in a range from 2000 to 4000
        // gives a visible start of 2000, a length of 2000 and an offset of 1000 into the segment.
        const NANOTIME visFrom = s->ntStart > from ? s->ntStart : from;
        const NANOTIME visTo = segEnd < to ? segEnd : to;
        item->visibleStart = visFrom;
        item->visibleLength = visTo - visFrom;
        item->offset = visFrom - s->ntStart;
        item->rect = eventRect;
        item->rect.left = TrackPaint_TimeToX(list, visFrom);
        item->rect.right = TrackPaint_TimeToX(list, visTo);
        // A piece shorter than a pixel still gets one, so that it doesn't vanish when zoomed far
        // out.
        if (item->rect.right <= item->rect.left)
            item->rect.right = item->rect.left + 1;
        YQTRACKEVENT* e = a ? a : b;
        item->object = e;
        item->viewState = EventView_Get(e);
        item->colorIndex = colourOf(e, t, colours);
        if (a) {
            // Both edges count as cut until the piece proves to show the event's real start or
            // end. For an event from 0 to 10 shown in pieces 0 to 3 and 3 to 10, the first gets
            // EPI_STARTS and stays cut on the right, the second gets EPI_ENDS and stays cut on the
            // left.
            item->flags |= EPI_CUTLEFT | EPI_CUTRIGHT;
            tEVENTVIEWSTATE* vs = item->viewState;
            // The mark has to be read before storeClipOnce sets it. TrackPaint_DrawSnapMarks uses
            // EPI_FIRSTPIECE to skip the further pieces of an event.
            if (!(vs->paintFlags & EVS_MET)) {
                item->flags |= EPI_FIRSTPIECE;
                storeClipOnce(list, a, from, to, &item->rect);
            }
            if (a->fdwState & YQES_MUTED)
                item->flags |= EPI_MUTED;
            if (a->fdwState & YQES_LOCKED)
                item->flags |= EPI_LOCKED;
            if (isSelected(a))
                item->flags |= EPI_SELECTED;
            if (a->ntStart == visFrom)
                item->flags = (item->flags & ~EPI_CUTLEFT) | EPI_STARTS;
            if (eventEnd(a) == visTo)
                item->flags = (item->flags & ~EPI_CUTRIGHT) | EPI_ENDS;
        }
        if (b)
            storeClipOnce(list, b, from, to, &item->rect);
    }
}

// The vertical place of a video event inside its lane: transitions in the
// middle, events of lower layers at the bottom, the others at the top.
void placeVideoEvent(tEVENTVIEWSTATE* vs, const YQTRACK* t, const YQTRACKEVENT* e, const RECT& r)
{
    const SIZE* font = YqGetUIFontSize(110);
    const LONG h = r.bottom - r.top, f = font ? font->cy : 0, edge = GetSystemMetrics(SM_CYEDGE);
    // A negative layer marks a transition. In a track that isn't expanded, an ordinary event keeps
    // the full height its caller has set, while a transition is still moved to the middle.
    const bool transition = e->ixLayer < 0, layers = (t->fdwState & YQTS_EXPANDED) != 0;
    if (!layers && !transition)
        return;
    // Band bounds: (middle top, middle bottom, lower top, upper bottom).
    LONG middleTop, middleBottom, lowerTop, upperBottom;
    // Plain thirds serve when the track isn't expanded or is too low for the font-based bands. A
    // lane from 0 to 90 gives the middle band 30 to 60, a lower band from 61 and an upper band
    // down to 29.
    if (!layers || h < 2 * edge + 6 * f + 4) {
        const LONG third = h / 3;
        middleTop = r.top + third;
        middleBottom = r.bottom - third;
        lowerTop = r.bottom - third + 1;
        upperBottom = r.top + third - 1;
    } else {
        // The middle band gets two font heights, two edges and 4 pixels, and the rest is shared
        // above and below. With a lane from 0 to 120, an edge of 2 and a font height of 14, o is
        // 42: the middle runs from 42 to 78, the lower band starts at 80 and the upper ends at 40.
        const LONG o = (h - 2 * edge - 2 * f - 4) / 2;
        middleTop = r.top + o;
        middleBottom = r.bottom - o;
        lowerTop = r.bottom - o + 2;
        upperBottom = r.top + o - 2;
    }
    if (transition) {
        vs->visibleRect.top = middleTop;
        vs->visibleRect.bottom = middleBottom;
    } else if (e->ixLayer > 0) {
        vs->visibleRect.top = lowerTop;
        vs->visibleRect.bottom = r.bottom;
    } else {
        vs->visibleRect.top = r.top;
        vs->visibleRect.bottom = upperBottom;
    }
    // The caller's height was that of the full lane, so it is taken again from the new band. Left,
    // right and width are untouched.
    vs->visibleHeight = vs->visibleRect.bottom - vs->visibleRect.top;
}

// The body of a video item: the video side's thumbnails or transition box.
void videoBody(HDC dc, const RECT* clip, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list)
{
    // Draws into the view block's rectangle rather than the item's, because placeVideoEvent may
    // have moved the event into a band of the lane. The two x positions are those of the whole
    // event, not of its visible part.
    tEVENTVIEWSTATE* vs = item->viewState;
    if (vs)
        VideoThumb_DrawEvent(dc, clip, static_cast<YQTRACKEVENT*>(item->object), &vs->visibleRect, vs->startX,
                             vs->endX, list->timePerPixel, WindowFromDC(dc), list->cursorTime);
}

// Goes through the track's events directly, without render segments. Events outside the range are
// skipped rather than ending the loop, so no order of start times is assumed.
void addVideoItems(tEVENTPAINTLIST* list, YQTRACK* t, const RECT& eventRect, NANOTIME from, NANOTIME to,
                   LONG colours)
{
    for (LONG i = 0; i < count(t->hEvents); ++i) {
        YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, i);
        if (!e || (e->fdwState & YQES_HIDDEN) || e->ntLength <= 0)
            continue;
        const NANOTIME end = eventEnd(e);
        if (end <= from || e->ntStart >= to)
            continue;
        tEVENTPAINTITEM* item = nextItem(list);
        if (!item)
            return;
        const NANOTIME visFrom = e->ntStart < from ? from : e->ntStart;
        const NANOTIME visTo = end > to ? to : end;
        item->object = e;
        item->body = videoBody;
        item->flags = (e->ntStart < from ? EPI_CUTLEFT : 0) | (end > to ? EPI_CUTRIGHT : 0) |
                      ((e->fdwState & YQES_MUTED) ? EPI_MUTED : 0) | (isSelected(e) ? EPI_SELECTED : 0);
        item->rect = eventRect;
        item->rect.left = TrackPaint_TimeToX(list, visFrom);
        item->rect.right = TrackPaint_TimeToX(list, visTo);
        if (item->rect.right <= item->rect.left)
            item->rect.right = item->rect.left + 1;
        item->visibleStart = visFrom;
        item->visibleLength = visTo - visFrom;
        item->colorIndex = colourOf(e, t, colours);
        tEVENTVIEWSTATE* vs = EventView_Get(e);
        item->viewState = vs;
        vs->startX = TrackPaint_TimeToX(list, e->ntStart);
        vs->endX = TrackPaint_EndToX(list, end);
        vs->paintFlags = (vs->paintFlags | EVS_MET) & ~EVS_NAMEDRAWN;
        vs->visibleRect = item->rect;
        vs->visibleWidth = item->rect.right - item->rect.left;
        vs->visibleHeight = item->rect.bottom - item->rect.top;
        // The place in the media at the left visible edge. With a take starting at 500, an event
        // at 1000 and a visible start of 1200, it is 500 + 200 = 700. Without an active take it
        // counts from 0.
        vs->mediaOffset = (e->pActiveTake ? e->pActiveTake->ntStrmStart : 0) + (visFrom - e->ntStart);
        vs->visibleStart = visFrom;
        vs->visibleLength = visTo - visFrom;
        // Has to come after the rectangle and height are set: it narrows them, or returns early
        // and leaves them as they are.
        placeVideoEvent(vs, t, e, item->rect);
    }
}

// A time selection marks the items it overlaps and stores the overlap in pixels. Without one, the
// items of selected events get their own edges as selection bounds and no in-selection flags.
void markSelection(tTRACKVIEW* v, tEVENTPAINTLIST* list)
{
    const bool byEvents = count(v->selectedEvents) > 0;
    if (v->selPixelWidth != 0) {
        const LONG selL = v->selPixelX > v->dataRect.left ? v->selPixelX : v->dataRect.left;
        const LONG r = v->selPixelX + v->selPixelWidth;
        const LONG selR = r < v->dataRect.right ? r : v->dataRect.right;
        for (LONG i = 0; i < list->count; ++i) {
            tEVENTPAINTITEM* item = &list->items[i];
            if (item->rect.right <= selL || item->rect.left >= selR)
                continue;
            item->selLeft = item->rect.left > selL ? item->rect.left : selL;
            item->selRight = item->rect.right < selR ? item->rect.right : selR;
            item->flags |= EPI_INSEL | EPI_INSEL2;
            // When events are selected, the time selection counts for those events alone, though
            // lanes keep their marks. The two flags are given back separately because a crossfade
            // item stands for two events, either of which may be selected.
            if (byEvents && !(item->flags & EPI_LANE)) {
                item->flags &= ~(EPI_INSEL | EPI_INSEL2);
                if (item->flags & EPI_SELECTED)
                    item->flags |= EPI_INSEL;
                if (item->flags & EPI_SELECTED2)
                    item->flags |= EPI_INSEL2;
            }
            // Tested last, on the final flags, so an item that has just lost its marks isn't
            // called partly selected.
            if ((item->rect.left < selL || item->rect.right > selR) && (item->flags & (EPI_INSEL | EPI_INSEL2)))
                item->flags |= EPI_PARTSEL;
        }
    } else {
        for (LONG i = 0; i < list->count; ++i) {
            tEVENTPAINTITEM* item = &list->items[i];
            if ((item->flags & EPI_LANE) || !(item->flags & EPI_SELECTED))
                continue;
            item->selLeft = item->rect.left;
            item->selRight = item->rect.right;
            item->flags &= ~(EPI_INSEL | EPI_INSEL2);
        }
    }
}

}  // namespace

// The event must not be null, and the callers here use the result unchecked, so an event needs its
// view block before it is painted or hit-tested.
tEVENTVIEWSTATE* EventView_Get(YQTRACKEVENT* event)
{
    return static_cast<tEVENTVIEWSTATE*>(event->pExtension);
}

// Points into the track's own block, so what layOutRows writes there is what the track envelopes
// and the fade read-out box use later.
tTRACKROWSTATE* TrackRow_Get(YQTRACK* track) { return &static_cast<Extension*>(track->pExtension)->row; }

// Maps a time to a client x, rounded to the nearest pixel and clamped. With dataLeft 100, leftTime
// 1000, viewSpan 10000 and scaleWidth 500, time 3000 gives 100 + 100 = 200. A view with no span
// gives -1.
LONG TrackPaint_TimeToX(const tEVENTPAINTLIST* list, NANOTIME time)
{
    if (list->viewSpan == 0)
        return -1;
    return clampX(list->dataLeft + roundAway((double)(time - list->leftTime) * list->scaleWidth / list->viewSpan));
}

// Like TrackPaint_TimeToX but rounded up, so an end that reaches into a pixel includes it: where
// 100.25 pixels from the left edge would round to 100 there, it gives 101 here.
LONG TrackPaint_EndToX(const tEVENTPAINTLIST* list, NANOTIME time)
{
    if (list->viewSpan == 0)
        return -1;
    return clampX(list->dataLeft + ceil((double)(time - list->leftTime) * list->scaleWidth / list->viewSpan));
}

LONG TrackPaint_ColorCount(const tTRACKVIEW* view)
{
    if (view->trackColorCount <= 0)
        return 1;
    return view->trackColorCount < EV_TRACKCOLORS ? view->trackColorCount : EV_TRACKCOLORS;
}

// Accepts null. The handle is recovered from the pointer, and the lock taken in allocList is
// released before the block is freed.
void TrackPaint_FreeList(tEVENTPAINTLIST* list)
{
    if (!list)
        return;
    HGLOBAL block = GlobalHandle(list);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

// Stores the visible part of the whole event, even when it is painted in several pieces. Just the
// top and bottom of rowRect are used. The event must meet the range: one from 100 to 200 with a
// range from 300 would get a visible length of -100.
void TrackPaint_SetEventClip(tEVENTPAINTLIST* list, YQTRACKEVENT* event, NANOTIME from, NANOTIME to,
                             const RECT* rowRect)
{
    tEVENTVIEWSTATE* vs = EventView_Get(event);
    const NANOTIME visFrom = event->ntStart > from ? event->ntStart : from;
    const NANOTIME end = eventEnd(event);
    const NANOTIME visTo = end < to ? end : to;
    vs->mediaOffset = (event->pActiveTake ? event->pActiveTake->ntStrmStart : 0) + (visFrom - event->ntStart);
    vs->visibleStart = visFrom;
    vs->visibleLength = visTo - visFrom;
    vs->visibleRect.left = TrackPaint_TimeToX(list, visFrom);
    vs->visibleRect.right = TrackPaint_TimeToX(list, visTo);
    if (vs->visibleRect.right <= vs->visibleRect.left)
        vs->visibleRect.right = vs->visibleRect.left + 1;
    vs->visibleRect.top = rowRect->top;
    vs->visibleRect.bottom = rowRect->bottom;
    vs->visibleWidth = vs->visibleRect.right - vs->visibleRect.left;
    vs->visibleHeight = vs->visibleRect.bottom - vs->visibleRect.top;
}

// Takes over the old list: it is either reused and returned, or freed. The caller must go on with
// the returned pointer alone, and after a null result the old list is gone as well.
tEVENTPAINTLIST* TrackPaint_BuildList(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* old)
{
    YQPROJECT* doc = view->project;
    HYQLIST tracks = doc ? Project_GetTrackList(doc) : nullptr;
    if (!tracks) {
        TrackPaint_FreeList(old);
        return nullptr;
    }
    const LONG first = view->firstRow > 0 ? view->firstRow : 0;
    const LONG end = view->rowEnd < count(tracks) ? view->rowEnd : count(tracks);
    // Segments of a track whose events changed point at what is gone: they are rebuilt first.
    for (LONG i = first; i < end; ++i) {
        YQTRACK* t = ptrAt<YQTRACK>(tracks, i);
        // This comes before layOutRows, which counts the segments to size the list, and before
        // addAudioItems, which follows their event pointers.
        if (t && (t->fdwState & YQTS_REBUILD))
            Track_RebuildSegments(t);
    }
    // Time per pixel, from which the range is widened on both sides. A viewSpan of 10000 over a
    // scaleWidth of 500 gives 20, so the range starts 6 * 20 = 120 before leftTime.
    const double perPixel = view->scaleWidth ? (double)view->viewSpan / view->scaleWidth : 0;
    const NANOTIME widen = (NANOTIME)roundAway(kWiden * perPixel);
    const NANOTIME from = view->leftTime - widen;
    const NANOTIME to =
        view->leftTime + (NANOTIME)roundAway((view->dataRect.right + kWiden - view->dataRect.left) * perPixel);
    LONG lastBottom = view->dataRect.top;
    const LONG needed = layOutRows(view, tracks, first, end, &lastBottom);
    tEVENTPAINTLIST* list = old;
    if (!list || list->capacity < needed) {
        TrackPaint_FreeList(old);
        // The sixteen spare places let a few more items fit in later paints without a new block.
        list = allocList(needed + 16);
        if (!list)
            return nullptr;
    }
    list->dc = dc;
    list->drawDib = nullptr;
    list->fadePen = list->fadePenSelected = nullptr;
    list->lastRowBottom = lastBottom;
    list->waveScale = listWaveScale(view->vZoomLevel);
    list->timePerPixel = perPixel;
    list->fixedFlag = view->flags & 0x20000;
    // The origin and scale must be in the list before any item is added, since TrackPaint_TimeToX
    // and TrackPaint_EndToX read them from there.
    list->leftTime = view->leftTime;
    list->viewSpan = view->viewSpan;
    list->scaleWidth = view->scaleWidth;
    list->dataLeft = view->dataRect.left;
    list->dataTop = view->dataRect.top;
    // The cursor is the selection anchor, except in play mode without the edit cursor, where it is
    // the play position.
    list->cursorTime = (!(view->flags & TVF_PLAYMODE) || (view->flags & TVF_EDITCURSOR)) ? view->selAnchor
                                                                                         : view->playPosition;
    list->listFlags = (view->flags & TVF_GREYSELECTED) ? EPL_GREYSELECTED : 0;
    list->count = 0;
    const LONG colours = TrackPaint_ColorCount(view);
    for (LONG i = first; i < end; ++i) {
        YQTRACK* t = ptrAt<YQTRACK>(tracks, i);
        if (!t)
            continue;
        const RECT row = TrackRow_Get(t)->rect;
        // Rows run from top to bottom, so the first one below the clip ends the walk.
        if (row.top >= clip->bottom)
            break;
        if (row.bottom - 1 < clip->top || row.bottom <= row.top)
            continue;
        // The lane goes in ahead of its events, so a walk in list order meets the background
        // before what lies on it.
        tEVENTPAINTITEM* lane = nextItem(list);
        if (!lane)
            break;
        lane->object = t;
        lane->rect = RECT{view->dataRect.left, row.top, view->dataRect.right, row.bottom - 1};
        lane->flags = EPI_LANE;
        if (t->fdwState & YQTS_SILENCED) {
            lane->flags |= EPI_SILENCED;
            list->listFlags |= EPL_SILENCEDLANE;
        }
        if (t->fdwState & YQTS_ARMED) {
            lane->flags |= EPI_REDGLYPHS;
            list->listFlags |= EPL_REDLANE;
        }
        lane->colorIndex = colourOf(nullptr, t, colours);
        const RECT eventRect{lane->rect.left, lane->rect.top + 2, lane->rect.right, lane->rect.bottom - 2};
        if (t->eMediaType == YQMT_AUDIO) {
            list->listFlags |= EPL_AUDIO;
            addAudioItems(list, t, eventRect, from, to, colours);
        } else if (t->eMediaType == YQMT_VIDEO) {
            list->listFlags |= EPL_VIDEO;
            addVideoItems(list, t, eventRect, from, to, colours);
        }
    }
    // Needs the finished items, because it compares their rectangles and selection flags with the
    // selection.
    markSelection(view, list);
    return list;
}
