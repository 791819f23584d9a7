// trackviewvertical.cpp - a track view's vertical mapping: the content
// height of its rows, the offset and span shown, the vertical zoom levels
// and scrolling a row into view.  The rows are the owner's: the Tracks
// window answers the row search through its services.
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// Kept well below the largest LONG to leave room for sums of offset and span.
const LONG kMaxContent = 0x70000000;

bool verticalZoomOff(const tTRACKVIEW* v) { return (v->pane3.paneFlags & TVBAR_LEVELONLY) != 0; }

void recomputeContent(tTRACKVIEW* v)
{
    const LONG h = Timeline_ComputeContentHeight(v);
    // A negative height leaves the previous content height in place.
    if (h >= 0)
        v->contentHeight = h > kMaxContent ? kMaxContent : h;
}

}  // namespace

LONG TrackView_VLevelToSpan(const tTRACKVIEW* view, LONG level)
{
    if (level < 0)
        level = 0;
    // A higher level shows less content. With vScaleHeight 210, level 0 gives 5120 units and level
    // 189 gives 512. The product is taken in 64 bits because it could overflow a LONG.
    return (LONG)((LONGLONG)view->vScaleHeight * 512 / (level + 21));
}

LONG TrackView_VSpanToLevel(const tTRACKVIEW* view, LONG span)
{
    if (span <= 0)
        return 0;
    LONG level = (LONG)((LONGLONG)view->vScaleHeight * 512 / span) - 21;
    if (level < 0)
        level = 0;
    // The highest level is the one at which the span comes down to 512 units; a scale height of 21
    // or less leaves only level 0.
    const LONG top = view->vScaleHeight - 21;
    return level < top ? level : (top > 0 ? top : 0);
}

void TrackView_SetVerticalScroll(tTRACKVIEW* view, LONG offset, LONG span, DWORD flags)
{
    if (offset < 0)
        offset = 0;
    if (span < 0)
        span = 0;
    // With 0x4 the new span is stored and the content height recomputed before the limits are
    // applied. Without it the recomputation waits until the scroll values are set.
    if (flags & 0x4) {
        view->vSpan = span;
        recomputeContent(view);
    }
    if (view->contentHeight <= 0) {
        offset = span = 0;
    } else {
        // The content limit is applied after the lower one, so content shorter than the data area
        // wins. The offset follows: content 1000 and span 300 turn offset 900 into 700.
        if (span < view->dataHeight)
            span = view->dataHeight;
        if (span > view->contentHeight)
            span = view->contentHeight;
        if ((LONGLONG)offset + span > view->contentHeight)
            offset = view->contentHeight - span > 0 ? view->contentHeight - span : 0;
    }
    // The view starts at a row's top.
    LONG rowHeight = 0;
    view->firstRow = Timeline_TrackAtY(view, &offset, &rowHeight);
    view->topRowHeight = rowHeight;
    if (offset < 0)
        offset = 0;
    if (!verticalZoomOff(view))
        view->vZoomLevel = TrackView_VSpanToLevel(view, span);
    view->vSpan = span;
    view->vScroll = offset;
    view->scrolledSincePaint = 1;
    view->vUnitsPerPixel = (double)span / view->vScaleHeight;
    if (!(flags & 0x4))
        recomputeContent(view);
    TrackView_UpdateCaret(view);
    TrackView_Invalidate(view, 0x7800);
}

void TrackView_SetContentHeight(tTRACKVIEW* view, LONG height)
{
    if (height < 0)
        height = 0;
    if (height > kMaxContent)
        height = kMaxContent;
    if (height == view->contentHeight)
        return;
    LONG offset = 0, span = 0;
    if (height != 0) {
        // A view that fitted the old content keeps its span, and its offset as far as the new
        // height allows; otherwise a default span is used from the top.
        if (view->vSpan > 0 && view->contentHeight >= view->vSpan) {
            span = view->vSpan;
            offset = view->vScroll;
            if ((LONGLONG)offset + span > height)
                offset = height - span > 0 ? height - span : 0;
        } else {
            span = view->vScaleHeight * 100 / 512;
        }
    }
    // Stored first, because TrackView_SetVerticalScroll limits offset and span against it.
    view->contentHeight = height;
    TrackView_SetVerticalScroll(view, offset, span, 0x1);
}

BOOL TrackView_EnsureTrackVisible(tTRACKVIEW* view, LONG row, BOOL duringDrag)
{
    if (duringDrag && view->dragMode != 0)
        return FALSE;
    if (row < 0 && row != -1)
        return FALSE;
    LONG delta = 0;
    if (view->flags & TVF_FIXEDROWS) {
        if (row == -1 || row == view->firstRow)
            return FALSE;
        // With fixed rows each row takes one full vSpan, so the row number gives the offset
        // directly.
        delta = row * view->vSpan - view->vScroll;
    } else {
        LONG top = 0, height = 0;
        if (!Timeline_GetTrackExtent(view, row, &top, &height))
            return FALSE;
        const double perPixel = view->vUnitsPerPixel > 0 ? view->vUnitsPerPixel : 1;
        // Converts the height in pixels to content units, in which the row extents are measured.
        const LONG visible = (LONG)(view->dataHeight * perPixel);
        // Scrolls no further than needed. With 100..300 visible, a row at 280 of height 50 gives a
        // delta of 30, while a row at 60 gives -40.
        if (top < view->vScroll)
            delta = top - view->vScroll;
        else if (top + height > view->vScroll + visible)
            delta = top + height - (view->vScroll + visible);
    }
    return delta != 0 && TrackView_EnsureTimeVisible(view, 0, delta);
}
