// trackviewzoom.cpp - a track view's mapping of time to pixels, its zoom
// levels and its horizontal scrolling.
#include <math.h>
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// Times far outside the view give huge values; limiting them keeps the conversion to LONG defined
// and leaves room for adding pixel offsets.
LONG clampX(double x)
{
    if (x < -0x4000)
        return -0x4000;
    if (x > 0x3FFF)
        return 0x3FFF;
    return (LONG)x;
}

NANOTIME roundTime(double t) { return (NANOTIME)floor(t + 0.5); }

}  // namespace

LONG TrackView_TimeToX(const tTRACKVIEW* view, NANOTIME time)
{
    if (view->viewSpan == 0)
        return -1;
    const double dx = (double)(time - view->leftTime) * view->scaleWidth / (double)view->viewSpan;
    return clampX(view->dataRect.left + floor(dx + 0.5));
}

// Gives the last pixel touched by a range that includes upper, which is the pixel before the start
// of upper + 1. With 10 units to the pixel and both origins at 0, upper 99 gives pixel 9 and upper
// 100 gives pixel 10.
LONG TrackView_TimeToXAfter(const tTRACKVIEW* view, NANOTIME upper)
{
    if (view->viewSpan == 0)
        return -1;
    const double dx = (double)(upper + 1 - view->leftTime) * view->scaleWidth / (double)view->viewSpan;
    return clampX(view->dataRect.left + ceil(dx) - 1);
}

// The inverse of TrackView_TimeToX, without its limits; scaleWidth must not be 0.
NANOTIME TrackView_XToTime(const tTRACKVIEW* view, LONG x)
{
    const double dt = (double)(x - view->dataRect.left) * (double)view->viewSpan / view->scaleWidth;
    return view->leftTime + roundTime(dt);
}

NANOTIME TrackView_ZoomLevelToSpan(const tTRACKVIEW* view, LONG level)
{
    // The factors run 2, 3, 4, 6, 8, 12 and so on, so two levels double the span. Level 0 comes to
    // 11 time units per pixel, and the project length caps the result.
    double factor = 2;
    if (level > 0)
        factor = (2 + (level % 2)) * ldexp(1.0, level / 2);
    double span = factor * view->scaleWidth * 11 / 2;
    if (span > (double)view->projectLength)
        span = (double)view->projectLength;
    return (NANOTIME)span;
}

LONG TrackView_SpanToZoomLevel(const tTRACKVIEW* view, NANOTIME span)
{
    // Recovers the factor used by TrackView_ZoomLevelToSpan and counts its halvings. A factor of 6
    // is halved once to 3, giving 2, and the remainder above 2 adds one more: level 3.
    LONGLONG r = (LONGLONG)floor(2.0 * (double)span / (11.0 * view->scaleWidth) + 0.5);
    LONG level = 0;
    if (r >= 2) {
        while (r > 3) {
            r /= 2;
            level += 2;
        }
        if (r > 2)
            ++level;
    }
    // The whole project gets a level of its own above the one its span rounds to; converted back,
    // that level is cut to the project length again.
    if (span == view->projectLength)
        ++level;
    return level;
}

void TrackView_ScrollTo(tTRACKVIEW* view, NANOTIME left, NANOTIME span, DWORD mode)
{
    if (left < 0)
        left = 0;
    if (span < 0)
        span = 0;
    if (view->projectLength <= 0) {
        left = span = 0;
    } else {
        const NANOTIME finest = (NANOTIME)view->scaleWidth * 11;
        // The finest zoom takes precedence over the project length, so a very short project is
        // shown with a span longer than itself, starting at 0.
        if (span < finest)
            span = finest;
        else if (span > view->projectLength)
            span = view->projectLength;
        if (left + span > view->projectLength)
            left = view->projectLength - span > 0 ? view->projectLength - span : 0;
    }
    // The owner has the last word on the view: its values are not limited again, and the zoom
    // levels are taken from them.
    if (view->ownerOps && view->ownerOps->AdjustView)
        view->ownerOps->AdjustView(view, &left, &span);
    view->zoomLevelMax = TrackView_SpanToZoomLevel(view, view->projectLength);
    view->zoomLevel = TrackView_SpanToZoomLevel(view, span);
    if (mode & 0x1) {
        if (span != view->viewSpan)
            view->flags &= ~TVF_RESTOREORIGIN;
    } else {
        TrackView_EnableCaret(view);
    }
    // Callers passing 0x2 skip the repaint when nothing moves; only the caret is brought up to
    // date.
    if ((mode & 0x2) && left == view->leftTime && span == view->viewSpan) {
        TrackView_UpdateCaret(view);
        return;
    }
    view->scrolledSincePaint = 1;
    DWORD invalid = 0x43FF;
    // The existing picture can be reused only at the same zoom and for a shift of at most one view
    // span.
    if (view->hwnd && !(view->autoScrollFlags & TVAS_RUNNING) && Prefs_Long(kSetScrollWindowEx, 1) &&
        span == view->viewSpan &&
        span != 0 && llabs(left - view->leftTime) <= span) {
        // Both positions are rounded before the subtraction, so small scrolls do not drift. At 10
        // units to the pixel, moving from 0 to 4 to 8 gives shifts of 0 and -1, where rounding
        // each step of 4 alone would lose the pixel.
        const LONG dx = (LONG)floor((double)view->scaleWidth * view->leftTime / span + 0.5) -
                        (LONG)floor((double)view->scaleWidth * left / span + 0.5);
        if (dx != 0 && labs(dx) < view->dataWidth * 9 / 10) {
            // The picture moves by blitting; only the strip it uncovers and
            // the panes across the view repaint.
            RECT data = view->dataRect;
            ScrollWindowEx(view->hwnd, dx, 0, &data, &data, nullptr, nullptr, SW_INVALIDATE);
            invalid |= TVI_NODATA;
            // The second modulo keeps the phase within 0..4095 for negative shifts: 10 moved by
            // -30 becomes 4076.
            view->scrollPhase = ((view->scrollPhase + dx) % 4096 + 4096) % 4096;
            if (view->playCursorX != TV_NOPLAYCURSOR) {
                view->playCursorX += dx;
                if (view->playCursorX < view->dataRect.left || view->playCursorX >= view->dataRect.right)
                    view->playCursorX = TV_NOPLAYCURSOR;
            }
            // The painted selection moved with the picture. invalidateSelectionChange relies on
            // this field to know where the old edges are on screen.
            view->selPixelX += dx;
        }
    }
    view->leftTime = left;
    view->viewSpan = span;
    view->timePerPixel = (double)span / view->scaleWidth;
    // Snapping is set in pixels but compared in time, so the tolerance has to follow each zoom: 7
    // pixels at 10 units per pixel are 70 units.
    view->snapTolerance = roundTime((double)span * Prefs_Long(kSetSnapWidth, 7) / view->scaleWidth);
    TrackView_UpdateCaret(view);
    TrackView_Invalidate(view, invalid);
}

BOOL TrackView_EnsureTimeVisible(tTRACKVIEW* view, NANOTIME deltaTime, LONG deltaY)
{
    BOOL moved = FALSE;
    if (deltaTime != 0) {
        NANOTIME left = view->leftTime + deltaTime;
        const NANOTIME last = view->projectLength - view->viewSpan;
        // The lower limit is applied after the upper one, so a project shorter than the view,
        // where last is negative, ends at 0.
        if (left > last)
            left = last;
        if (left < 0)
            left = 0;
        if (left != view->leftTime) {
            TrackView_ScrollTo(view, left, view->viewSpan, 0);
            moved = TRUE;
        }
    }
    if (deltaY != 0) {
        LONG offset = view->vScroll + deltaY;
        const LONG last = view->contentHeight - view->vSpan;
        if (offset > last)
            offset = last;
        if (offset < 0)
            offset = 0;
        // The span is unchanged here, so the offset is stored directly, without going through
        // TrackView_SetVerticalScroll.
        if (offset != view->vScroll) {
            view->vScroll = offset;
            // The row at the top follows the offset: the owner's panes
            // beside the rows (the track headers) lay out from it.
            LONG top = offset, rowHeight = 0;
            view->firstRow = Timeline_TrackAtY(view, &top, &rowHeight);
            view->topRowHeight = rowHeight;
            view->scrolledSincePaint = 1;
            TrackView_Invalidate(view, 0x7800);
            moved = TRUE;
        }
    }
    return moved;
}

void TrackView_ScrollToCursor(tTRACKVIEW* view, int mode)
{
    if (view->viewSpan == 0)
        return;
    const NANOTIME ref = referenceTime(view);
    NANOTIME left;
    // 15 is tested as a whole value before the single bits. It leaves a visible reference alone
    // and otherwise brings it in a tenth of the view from the nearer edge: with 0..1000 visible
    // and the reference at 1500, left becomes 600.
    if (mode == 15) {
        if (ref >= view->leftTime && ref <= view->leftTime + view->viewSpan - 1)
            return;
        const NANOTIME tenth = view->viewSpan / 10;
        if (ref > view->leftTime)
            left = ref + tenth - view->viewSpan;
        else
            left = ref - tenth > 0 ? ref - tenth : 0;
        TrackView_ScrollTo(view, left, view->viewSpan, 2);
        return;
    }
    // In the other modes 0x1 puts the reference at the left edge and 0x2 at the right, with 0x4
    // adding a margin of a tenth. With neither edge bit it is centred.
    const NANOTIME margin = (mode & 0x4) ? view->viewSpan / 10 : 0;
    if (mode & 0x1)
        left = ref - margin;
    else if (mode & 0x2)
        left = ref + margin - view->viewSpan;
    else
        left = ref - view->viewSpan / 2;
    TrackView_ScrollTo(view, left < 0 ? 0 : left, view->viewSpan, 3);
}

void TrackView_RevealCursor(tTRACKVIEW* view, BOOL centre) { TrackView_ScrollToCursor(view, centre ? 0 : 15); }

// A step of 0 leaves that axis alone. The three extreme values are commands rather than steps and
// are tested first, so they never reach the addition or subtraction.
BOOL TrackView_ZoomStep(tTRACKVIEW* view, LONG h, LONG v)
{
    BOOL changed = FALSE;
    if (h != 0) {
        LONG target;
        if (h == (LONG)0x80000001)
            target = view->zoomLevelMax;
        else if (h == 0x7FFFFFFF)
            target = 0;
        else if (h == (LONG)0x80000000) {
            const LONG def = Prefs_Long(kSetDefaultZoom, 14);
            target = def < view->zoomLevelMax ? def : view->zoomLevelMax;
        } else {
            target = view->zoomLevel + h;
            if (target > view->zoomLevelMax)
                target = view->zoomLevelMax;
            if (target < 0)
                target = 0;
        }
        if (target != view->zoomLevel) {
            NANOTIME span = TrackView_ZoomLevelToSpan(view, target);
            if (span < view->dataWidth)
                span = view->dataWidth;
            NANOTIME left = clampTime(view, referenceTime(view) - span / 2);
            TrackView_ScrollTo(view, left, span, 1);
            changed = TRUE;
        }
    }
    if (v != 0) {
        LONG target;
        if (v == (LONG)0x80000001)
            target = 0;
        else if (v == 0x7FFFFFFF)
            target = view->vZoomLevelMax;
        else if (v == (LONG)0x80000000)
            target = view->vZoomDefault;
        else {
            // Subtracted because the vertical levels run the other way: a higher one shows less,
            // while a higher horizontal level shows more. A positive step thus widens the view on
            // both axes.
            target = view->vZoomLevel - v;
            if (target > view->vZoomLevelMax)
                target = view->vZoomLevelMax;
            if (target < 0)
                target = 0;
        }
        if (target != view->vZoomLevel) {
            view->vZoomLevel = target;
            // In this mode the level is only stored and its pane repainted; the vertical span is
            // left as it is.
            if (view->pane3.paneFlags & TVBAR_LEVELONLY)
                TrackView_Invalidate(view, TVI_PANE9 | TVI_NODATA);
            else
                TrackView_SetVerticalScroll(view, view->vScroll, TrackView_VLevelToSpan(view, target), 0x5);
            changed = TRUE;
        }
    }
    return changed;
}

namespace {

// Zooms to a span centred on the reference time, then centres it.
void zoomAround(tTRACKVIEW* view, NANOTIME span)
{
    const NANOTIME left = referenceTime(view) - span / 2;
    TrackView_ScrollTo(view, left < 0 ? 0 : left, span, 1);
    // TrackView_ScrollTo may have changed the span to fit its limits, so the centre is worked out
    // again from the span actually set.
    TrackView_ScrollToCursor(view, 0);
}

}  // namespace

void TrackView_KeyZoom(tTRACKVIEW* view, BOOL zoomIn, BOOL ctrl)
{
    if (!ctrl) {
        NANOTIME span = TrackView_ZoomLevelToSpan(view, view->zoomLevel + (zoomIn ? -1 : 1));
        if (span < view->scaleWidth)
            span = view->scaleWidth;
        zoomAround(view, span);
        return;
    }
    // If the selection already fills the view, TrackView_CenterSelection returns FALSE and the key
    // goes on to the wider or closer zoom below.
    if (view->selLength != 0 && TrackView_CenterSelection(view))
        return;
    if (!zoomIn) {
        TrackView_ScrollTo(view, 0, view->projectLength, 1);
        return;
    }
    const double coarse = (double)view->scaleWidth * 58049;
    // Repeated presses go first to the coarse span, then to the finest. The extra tenth makes a
    // view close to the coarse span count as having reached it.
    zoomAround(view, (double)view->viewSpan > coarse * 11 / 10 ? (NANOTIME)coarse : (NANOTIME)view->scaleWidth * 11);
}

BOOL TrackView_CenterSelection(tTRACKVIEW* view)
{
    NANOTIME start, length;
    TrackView_GetSelectionRange(view, &start, &length);
    if (length == 0)
        return FALSE;
    // The data area can be wider than scaleWidth, the width the span is mapped to, and half the
    // difference goes before the selection. With 600 and 500 pixels and length 1000, left is 100
    // units before start.
    NANOTIME left = start - (NANOTIME)((double)(view->dataWidth - view->scaleWidth) * length / view->scaleWidth / 2);
    if (left < 0)
        left = 0;
    if (left == view->leftTime && length == view->viewSpan)
        return FALSE;
    TrackView_ScrollTo(view, left, length, 1);
    return TRUE;
}

void TrackView_SetProjectLength(tTRACKVIEW* view, NANOTIME length)
{
    // Leaves headroom below the 64-bit limit for arithmetic on times.
    const NANOTIME cap = (NANOTIME)1 << 62;
    if (length < 0)
        length = 0;
    if (length > cap)
        length = cap;
    if (length == view->projectLength)
        return;
    NANOTIME left = 0, span = 0;
    if (length != 0) {
        if (view->viewSpan != 0 && view->viewSpan <= view->projectLength) {
            left = view->leftTime;
            span = view->viewSpan;
            // A view that would pass the new end slides back and keeps its zoom: left 600 with
            // span 300 becomes left 500 when the length drops to 800.
            if (left + span >= length)
                left = length > span ? length - span : 0;
        } else {
            span = length;
        }
    }
    // Must be set before the call, which limits the view against it.
    view->projectLength = length;
    TrackView_ScrollTo(view, left, span, 1);
}
