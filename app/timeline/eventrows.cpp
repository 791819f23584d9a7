// eventrows.cpp - the rows of the event area: a track's row height, the
// rows' content offsets and pixels, the row at a y, the content height of
// the vertical scroll range, the rows a zoom band fits to the view, and the
// row searches the track view asks for through the timeline's services.
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
inline double roundAway(double v) { return v < 0 ? -floor(-v + 0.5) : floor(v + 0.5); }

// The client y of a content offset.
LONG contentToPixel(const tTRACKVIEW* v, LONG content)
{
    // Without a span there is no scale, and every offset falls on the pane's top instead of
    // dividing by zero.
    if (v->vSpan <= 0)
        return v->dataRect.top;
    // With the pane's top at 40, a scroll of 100 and 300 pixels for a span of 150, offset 160 lies
    // at 40 + 60 * 2 = 160. The limits are applied before the cast, so far-off rows cannot
    // overflow.
    const double y = v->dataRect.top + roundAway((double)(content - v->vScroll) * v->vScaleHeight / v->vSpan);
    return y < -0x4000 ? -0x4000 : (y > 0x3FFF ? 0x3FFF : (LONG)y);
}

// The content offset of a row's top (the heights of the rows before it).
LONG contentTop(tTRACKVIEW* v, LONG index)
{
    LONG top = 0;
    // Hidden rows add nothing. The sum depends on the mode too, as every shown row counts as vSpan
    // in page mode.
    for (LONG i = 0; i < index; ++i)
        top += Timeline_GetRowHeight(v, i);
    return top;
}

bool pageMode(const tTRACKVIEW* v) { return (v->flags & TVF_FIXEDROWS) != 0; }

}  // namespace

LONG Timeline_GetRowHeight(tTRACKVIEW* view, LONG index)
{
    YQTRACK* t = trackAt(view, index);
    // The order of the tests matters: a hidden row has no height even in page mode, and page mode
    // overrides both the minimised state and the row's own size.
    if (!t || Track_IsHidden(t))
        return 0;
    if (pageMode(view))
        return view->vSpan;
    if (t->fdwState & YQTS_MINIMISED)
        return kMinimisedHeight;
    return t->cvSize > 0 ? t->cvSize : 0;
}

LONG Timeline_SumTrackHeights(tTRACKVIEW* view, LONG* tallest)
{
    LONG sum = 0, top = 0;
    for (LONG i = 0; i < trackCount(view); ++i) {
        const LONG h = Timeline_GetRowHeight(view, i);
        sum += h;
        if (h > top)
            top = h;
    }
    // The caller may pass null when it needs only the sum.
    if (tallest)
        *tallest = top;
    return sum;
}

BOOL Timeline_GetRowPixels(tTRACKVIEW* view, LONG index, LONG* top, LONG* bottom)
{
    YQTRACK* t = trackAt(view, index);
    if (!t)
        return FALSE;
    if (pageMode(view)) {
        // In page mode only firstRow has pixels, and it takes the whole pane. On failure top and
        // bottom are left as the caller set them.
        if (index != view->firstRow)
            return FALSE;
        *top = view->dataRect.top;
        *bottom = view->dataRect.bottom + 1;
        return TRUE;
    }
    // Both edges go through the same conversion, so one row's bottom is exactly the next row's
    // top, with no gap or overlap from rounding.
    const LONG content = contentTop(view, index);
    *top = contentToPixel(view, content);
    *bottom = contentToPixel(view, content + Timeline_GetRowHeight(view, index));
    return TRUE;
}

void Timeline_LayoutRows(tTRACKVIEW* view)
{
    // The time the whole pane width covers: 800 pixels at a scale of 1000 time units per 400
    // pixels give 2000.
    const NANOTIME span =
        view->scaleWidth > 0 ? (NANOTIME)roundAway((double)view->dataWidth * view->viewSpan / view->scaleWidth) : 0;
    for (LONG i = 0; i < trackCount(view); ++i) {
        YQTRACK* t = trackAt(view, i);
        LONG top = view->dataRect.top, bottom = view->dataRect.top;
        // A row without pixels gets an empty rectangle at the pane's top, so it does not keep one
        // from an earlier layout.
        if (!Timeline_GetRowPixels(view, i, &top, &bottom))
            bottom = top;
        tTRACKROWSTATE* row = TrackRow_Get(t);
        row->rect = RECT{view->dataRect.left, top, view->dataRect.right, bottom};
        row->leftTime = view->leftTime;
        row->span = span;
    }
    view->rowEnd = trackCount(view);
}

LONG Timeline_TrackIndexAtY(tTRACKVIEW* view, LONG y)
{
    if (!view || !view->project || trackCount(view) == 0)
        return TLROW_NONE;
    const RECT& pane = view->dataRect;
    if (y < pane.top) {
        const tTVPANE* ruler = view->panes[5];
        return (!IsRectEmpty(&ruler->paneRect) && y == ruler->paneRect.top) ? TLROW_VIDEORULER : TLROW_ABOVE;
    }
    if (y >= pane.bottom)
        return TLROW_BELOW;
    // The one row shown owns every y inside the pane.
    if (pageMode(view))
        return view->firstRow;
    // Rows before firstRow are not searched. A y below the last row's bottom matches none and
    // gives TLROW_NONE.
    for (LONG i = view->firstRow > 0 ? view->firstRow : 0; i < trackCount(view); ++i) {
        if (Timeline_GetRowHeight(view, i) == 0)
            continue;
        LONG top, bottom;
        if (Timeline_GetRowPixels(view, i, &top, &bottom) && top <= y && y < bottom)
            return i;
    }
    return TLROW_NONE;
}

LONG Timeline_TrackIndexAtYExtended(tTRACKVIEW* view, LONG y)
{
    const LONG row = Timeline_TrackIndexAtY(view, y);
    const LONG first = view && view->firstRow > 0 ? view->firstRow : 0;
    // Above the pane lies the row before the first visible one, and below it the row after the one
    // at the pane's last pixel. With firstRow 3, a point above gives 2; with firstRow 0 it gives
    // -1.
    if (row == TLROW_ABOVE)
        return first > 0 ? first - 1 : -1;
    if (row == TLROW_BELOW) {
        const LONG last = Timeline_TrackIndexAtY(view, view->dataRect.bottom - 1);
        return last >= 0 && last + 1 < trackCount(view) ? last + 1 : TLROW_NONE;
    }
    return row;
}

LONG Timeline_ZoomTracksToRange(tTRACKVIEW* view, LONG top, LONG height)
{
    const LONG n = trackCount(view);
    if (n == 0 || view->vScaleHeight <= 0)
        return 0;
    // Ten pixels of content, and no more than 8 units.
    LONG least = (LONG)roundAway(10.0 * view->vSpan / view->vScaleHeight);
    // With a span of 100 over 400 pixels, ten pixels are 2.5 units, rounded to 3; a span of 1000
    // would give 25, cut to 8.
    if (least > 8)
        least = 8;
    // The first row reaching more than that below the range's top, then
    // the rows after it while that much of the range is left.
    std::vector<LONG> rows;
    LONG rowTop = 0, rest = 0;
    for (LONG i = 0; i < n; ++i) {
        const LONG h = Timeline_GetRowHeight(view, i);
        if (h == 0)
            continue;
        if (rows.empty()) {
            // Take rows of 60, top 100, height 200 and least 8. Row 1 ends at 120, beyond 108, and
            // leaves 180 of the range. Rows 2, 3 and 4 bring that to 0, and row 5 is refused, so
            // four rows are fitted.
            if (rowTop + h > top + least) {
                rows.push_back(i);
                rest = height - (rowTop + h - top);
            }
            rowTop += h;
        } else if (rest >= least) {
            rows.push_back(i);
            rest -= h;
        } else {
            break;
        }
    }
    if (rows.empty())
        return 0;
    if (rows.size() == 1) {
        // One row fills the view.
        view->flags |= TVF_FIXEDROWS;
        TrackView_SetVerticalScroll(view, rows[0] * view->dataHeight, view->dataHeight, 5);
    } else {
        // Must come before contentTop below, which would otherwise add up page heights instead of
        // the rows' own.
        view->flags &= ~TVF_FIXEDROWS;
        LONG h = view->vSpan / (LONG)rows.size();
        // Each row gets an equal share within limits: two rows in a span of 1200 would get 600 and
        // are cut to 500.
        h = h < kMinimisedHeight ? kMinimisedHeight : (h > 500 ? 500 : h);
        for (LONG i : rows) {
            YQTRACK* t = trackAt(view, i);
            // At the smallest height the row is marked minimised and its cvSize is left alone, so
            // the earlier height is still there once the bit is cleared.
            if (h == kMinimisedHeight) {
                Track_MarkStateBits(t, YQTS_MINIMISED, YQTS_MINIMISED);
            } else {
                t->cvSize = h;
                Track_MarkStateBits(t, 0, YQTS_MINIMISED);
            }
        }
        // The rows above keep their heights (out of page mode they may
        // differ from what they were in it).
        TrackView_SetVerticalScroll(view, contentTop(view, rows[0]), view->vSpan, 0x4);
    }
    timeline::headersChanged(view);
    projectChanged(view, YQPR_TRACKNAME);
    return (LONG)rows.size();
}

// ---- What the track view asks through the timeline's services -----------------

LONG Timeline_RowAtOffset(tTRACKVIEW* view, LONG* offset, LONG* rowHeight)
{
    // The offset goes in as any position and comes out as the top of the row found. With heights
    // 50, 0 and 70, offset 60 gives row 2, offset 50 and height 70. An offset past the end gives
    // the last row.
    const LONG n = trackCount(view);
    if (n == 0) {
        *rowHeight = 0;
        return 0;
    }
    LONG top = 0;
    for (LONG i = 0; i < n; ++i) {
        const LONG h = Timeline_GetRowHeight(view, i);
        if (*offset < top + h || i == n - 1) {
            *offset = top;
            *rowHeight = h;
            return i;
        }
        top += h;
    }
    return 0;
}

LONG Timeline_ContentHeight(tTRACKVIEW* view)
{
    if (!view || view != Timeline_GetMainView() || trackCount(view) == 0)
        return 0;
    LONG tallest = 0;
    const LONG sum = Timeline_SumTrackHeights(view, &tallest);
    const LONG pixels = view->vScaleHeight;
    if (sum <= 0 || pixels <= 0)
        return sum + kMinimisedHeight;
    LONG span = view->vSpan;
    // Before a span is set, 512 pixels are taken to show 100 units, so 1024 pixels give 200.
    if (span == 0)
        span = pixels * 100 / 512;
    if (span < 1)
        span = 1;
    LONG freeSpace;
    // Rows that fill the view get a small margin; otherwise the unused part of the view is turned
    // back into content units. Rows of 300 in a span of 600 over 400 pixels use 200 pixels, and
    // the other 200 become 300 units. The 64-bit product keeps large heights from overflowing.
    if ((LONGLONG)sum * pixels / span >= pixels)
        freeSpace = kMinimisedHeight;
    else
        freeSpace = (LONG)((pixels - (LONGLONG)sum * pixels / span) * span / pixels);
    // Room for at least two of the tallest row is left below the last one, but the next test
    // limits it to one view.
    if (freeSpace < 2 * tallest)
        freeSpace = 2 * tallest;
    if (freeSpace > view->vSpan)
        freeSpace = view->vSpan;
    return sum + freeSpace;
}

BOOL Timeline_RowExtent(tTRACKVIEW* view, LONG row, LONG* top, LONG* height)
{
    const LONG n = trackCount(view);
    // A row of -1 asks for the last one. With no tracks it stays -1 and fails the range test,
    // leaving both outputs unset.
    if (row == -1)
        row = n - 1;
    if (row < 0 || row >= n)
        return FALSE;
    *top = contentTop(view, row);
    *height = Timeline_GetRowHeight(view, row);
    return TRUE;
}
