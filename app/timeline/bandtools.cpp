// bandtools.cpp - the Selection and Zoom edit tools of the event pane: a
// press on a selected event still drags it (Selection tool), any other
// press becomes a rubber band that selects the events it touches (Ctrl
// toggles them) or, with the Zoom tool, zooms the view to its time span.
// Escape puts the selection back as it was before the band.
#include <math.h>
#include <stdlib.h>
#include "editdrag.h"
#include "talun/trackheaders.h"

using namespace timeline;

namespace {

constexpr LONG kBandPressed = 16, kBandSelect = 2, kBandZoom = 9;
constexpr int kZoomClick = 10;  // a zoom band this small is a click

void capture(tTRACKVIEW* v)
{
    if (v->hwnd)
        SetCapture(v->hwnd);
}

void release(tTRACKVIEW* v)
{
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
}

// The band's row at a y: the rows above the first count as the first, the
// space below the last as one past it.
LONG bandRow(tTRACKVIEW* v, int y)
{
    const LONG row = Timeline_TrackIndexAtY(v, y);
    if (row >= 0)
        return row;
    return y < v->dataRect.top + (v->dataRect.bottom - v->dataRect.top) / 2 ? 0 : trackCount(v);
}

// The content offset of a y, and back: the band's anchor is kept in time
// and content, so that it stays put while the view scrolls under it.
LONG contentY(tTRACKVIEW* v, int y)
{
    const double span = v->vScaleHeight > 0 ? (double)v->vSpan / v->vScaleHeight : 1.0;
    const double cy = (y - v->dataRect.top) * span;
    return (LONG)(cy < 0 ? -floor(-cy + 0.5) : floor(cy + 0.5)) + v->vScroll;
}

int pixelY(tTRACKVIEW* v, LONG cy)
{
    const double scale = v->vSpan > 0 ? (double)v->vScaleHeight / v->vSpan : 1.0;
    const double y = (cy - v->vScroll) * scale + v->dataRect.top;
    return y < -16384 ? -16384 : (y > 16383 ? 16383 : (int)floor(y + 0.5));
}

int anchorX(tTRACKVIEW* v, tTIMELINESTATE* s)
{
    const LONG x = TrackView_TimeToX(v, s->ntPress);
    return x < -16384 ? -16384 : (x > 16383 ? 16383 : (int)x);
}

RECT bandRect(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, int x, int y)
{
    // The data rectangle, a pixel wider where content goes on beyond it.
    RECT dr = v->dataRect;
    if (v->leftTime > 0)
        --dr.left;
    if (v->leftTime + v->viewSpan < v->projectLength)
        ++dr.right;
    if (v->vScroll > 0)
        --dr.top;
    if (v->vScroll + v->vSpan < Timeline_ContentHeight(v))
        ++dr.bottom;
    auto clampX = [&](int px) { return px < dr.left ? (int)dr.left : (px > dr.right ? (int)dr.right : px); };
    auto clampY = [&](int py) { return py < dr.top ? (int)dr.top : (py > dr.bottom ? (int)dr.bottom : py); };
    int ax = clampX(anchorX(v, s)), ay = clampY(pixelY(v, s->cyPress)), bx = clampX(x), by = clampY(y);
    if (d->bandMode == 1) {
        ay = dr.top;
        by = dr.bottom;
    } else if (d->bandMode == 2) {
        ax = dr.left;
        bx = dr.right;
    }
    return RECT{ax < bx ? ax : bx, ay < by ? ay : by, (ax < bx ? bx : ax) + 1, (ay < by ? by : ay) + 1};
}

// The band's four sides in its dotted pen, XORed over a white background
// (the dots leave the picture as it is, the gaps between them invert it),
// so that drawing them again erases them.
void drawBand(HDC dc, const RECT& r, HPEN pen)
{
    if (!pen || r.right <= r.left || r.bottom <= r.top)
        return;
    const int saved = SaveDC(dc);
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    const POINT sides[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1}, {r.left, r.top}};
    Polyline(dc, sides, 5);
    RestoreDC(dc, saved);
}

// Inverts the band's outline on the window (a second call erases it).
void invertBand(tTRACKVIEW* v, EditDrag* d, const RECT& r)
{
    if (!v->hwnd)
        return;
    if (HDC dc = GetDC(v->hwnd)) {
        drawBand(dc, r, d->bandPen.get());
        ReleaseDC(v->hwnd, dc);
    }
}

void moveBand(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, int x, int y)
{
    if (!d->bandPen)
        d->bandPen.reset(CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    invertBand(v, d, d->band);
    d->band = bandRect(v, s, d, x, y);
    invertBand(v, d, d->band);
}

// Keeps the view scrolling while the mouse is held beyond its edges.
void autoScroll(tTRACKVIEW* v, int x, int y)
{
    if (!v->hwnd)
        return;
    const RECT margins{-5, 20, -20, 20};
    TrackView_AutoScrollCheck(v, x, y, &v->dataRect, &margins, 15);
}

DWORD heldKeys()
{
    DWORD keys = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    return keys;
}

// Erases the band and drops its pen.
void eraseBand(tTRACKVIEW* v, EditDrag* d)
{
    invertBand(v, d, d->band);
    d->band = RECT{};
    d->bandPen.reset();
}

// Ctrl toggles the events inside the band, Shift adds them to the
// selection the band started with, neither selects only them.
void selectInBand(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, DWORD keys, int x, int y)
{
    if (keys & (MK_CONTROL | MK_SHIFT))
        Timeline_RestoreBandSelection(v);
    else
        Timeline_ClearSelectedFlags(v);
    Timeline_RebuildEventSelection(v);
    const RECT& dr = v->dataRect;
    const int cx = x < dr.left ? (int)dr.left : (x > dr.right ? (int)dr.right : x);
    NANOTIME a = s->ntPress, b = TrackView_XToTime(v, cx);
    LONG rowA = d->bandAnchorRow, rowB = bandRow(v, y);
    if (d->bandMode == 1) {
        rowA = 0;
        rowB = trackCount(v) - 1;
    } else if (d->bandMode == 2) {
        a = 0;
        b = v->projectLength;
    }
    Timeline_SelectEventsInBand(v, a, b, rowA, rowB, (keys & MK_CONTROL) != 0);
}

// A band of the Zoom tool taken up for one band (the view's zoom button)
// gives the view back the tool it had.
void returnFromZoom(tTRACKVIEW* v)
{
    const LONG back = v->toolBeforeZoom;
    if (back < 0 || back > 3)
        return;
    TrackView_SetEditTool(v, back);
    addRefresh(YQPR_TOOLBAR);
}

// A press that stayed a click: as the Normal tool's click.
void click(tTRACKVIEW* v, tTIMELINESTATE* s, DWORD keys, int x)
{
    NANOTIME t = Timeline_SnapTimeToMarkersOrGrid(v, TrackView_XToTime(v, x));
    if (t < 0)
        t = 0;
    if ((keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
        if (s->hit.event)
            Timeline_ToggleEventSelection(v, s->hit.ixTrack, s->hit.ixEvent);
        return;
    }
    Timeline_SelectOnly(v, &s->hit, t);
    TrackView_SetSelection(v, t, 0, TVSEL_MOVESPLAY | ((keys & MK_SHIFT) ? TVSEL_EXTEND : 0));
}

}  // namespace

void Timeline_RedrawRubberBand(tTRACKVIEW* view, HDC dc)
{
    EditDrag* d = Timeline_State(view) ? editDrag(view) : nullptr;
    if (d && dc)
        drawBand(dc, d->band, d->bandPen.get());
}

BOOL Timeline_BandToolMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    const LONG tool = TrackView_GetEditTool(view);
    if (!s || !d || !view->project || (tool != 2 && tool != 3))
        return FALSE;
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const DWORD keys = mouseKeys(wParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (s->eDragState != TLDRAG_IDLE || view->dragMode != 0)
            return TRUE;
        const DWORD code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
        s->ptPress = s->ptLast = POINT{x, y};
        s->ntPress = TrackView_XToTime(view, x);
        s->cyPress = contentY(view, y);
        s->ntDelta = 0;
        d->pressCode = (LONG)code;
        d->doubleClick = message == WM_LBUTTONDBLCLK;
        d->band = RECT{};
        d->bandMode = 0;
        {
            const RECT& dr = view->dataRect;
            const int cy = y < dr.top ? (int)dr.top : (y >= dr.bottom ? (int)dr.bottom - 1 : y);
            const LONG row = Timeline_TrackIndexAtY(view, cy);
            d->bandAnchorRow = row >= 0 ? row : trackCount(view);
        }
        capture(view);
        if (tool == 3) {
            s->eDragState = kBandZoom;
            return TRUE;
        }
        const bool selected = s->hit.event && (s->hit.event->fdwState & YQES_SELECTED);
        s->eDragState = (keys & (MK_SHIFT | MK_CONTROL)) || !selected || code != TLHIT_BODY ? kBandPressed
                                                                                         : TLDRAG_PRESSED;
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (view->hwnd && GetCapture() != view->hwnd)
            return TRUE;
        if (s->eDragState == TLDRAG_PRESSED || s->eDragState == kBandPressed) {
            if (abs(x - s->ptPress.x) <= view->dragThresholdX && abs(y - s->ptPress.y) <= view->dragThresholdY)
                return TRUE;
            if (s->eDragState == TLDRAG_PRESSED) {
                s->eDragState = Timeline_BeginEventDrag(view, s->selected) ? TLDRAG_MOVE : TLDRAG_HANDLED;
            } else {
                Timeline_SaveBandSelection(view);
                s->eDragState = kBandSelect;
            }
        }
        if (s->eDragState == TLDRAG_MOVE) {
            Timeline_DragMoveTo(view, keys, x, y);
        } else if (s->eDragState == kBandSelect || s->eDragState == kBandZoom) {
            if (x == s->ptLast.x && y == s->ptLast.y && d->band.right > d->band.left)
                return TRUE;
            if (s->eDragState == kBandSelect)
                selectInBand(view, s, d, keys, x, y);
            moveBand(view, s, d, x, y);
            autoScroll(view, x, y);
        }
        s->ptLast = POINT{x, y};
        return TRUE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // A right click while the band is held: time and rows, time only
        // over every row, rows only over all time, and round again.
        if (s->eDragState != kBandSelect && s->eDragState != kBandZoom)
            return s->eDragState != TLDRAG_IDLE;
        d->bandMode = (d->bandMode + 1) % 3;
        if (s->eDragState == kBandSelect)
            selectInBand(view, s, d, keys, s->ptLast.x, s->ptLast.y);
        moveBand(view, s, d, s->ptLast.x, s->ptLast.y);
        return TRUE;
    case WM_RBUTTONUP:
        return s->eDragState != TLDRAG_IDLE;
    case WM_LBUTTONUP: {
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        const LONG state = s->eDragState;
        s->eDragState = TLDRAG_IDLE;
        TrackView_StopAutoScroll(view);
        release(view);
        if (state == kBandPressed || state == TLDRAG_PRESSED) {
            click(view, s, keys, x);
        } else if (state == TLDRAG_MOVE) {
            Timeline_DragMoveTo(view, keys, x, y);
            Timeline_CancelDrag(view, FALSE);
            afterEventsChanged(view);
        } else if (state == kBandSelect) {
            selectInBand(view, s, d, keys, x, y);
            eraseBand(view, d);
            Timeline_OnEventSelectionChanged();
        } else if (state == kBandZoom) {
            eraseBand(view, d);
            const RECT& dr = view->dataRect;
            const int cx = x < dr.left ? (int)dr.left : (x > dr.right ? (int)dr.right : x);
            const NANOTIME a = s->ntPress, b = TrackView_XToTime(view, cx);
            const int ax = anchorX(view, s);
            if (abs(cx - ax) > kZoomClick || abs(y - pixelY(view, s->cyPress)) > kZoomClick) {
                if (d->bandMode != 2 && a != b)
                    TrackView_ScrollTo(view, a < b ? (a < 0 ? 0 : a) : (b < 0 ? 0 : b), a < b ? b - a : a - b, 1);
                if (d->bandMode != 1) {
                    // The rows the band covers fill the view's height.
                    const int cy = y < dr.top ? (int)dr.top : (y > dr.bottom ? (int)dr.bottom : y);
                    const LONG c0 = s->cyPress, c1 = contentY(view, cy);
                    Timeline_ZoomTracksToRange(view, c0 < c1 ? c0 : c1, c0 < c1 ? c1 - c0 : c0 - c1);
                }
            } else if (d->doubleClick) {
                // A double click zooms all the way out.
                TrackView_ZoomStep(view, (LONG)0x80000001, (LONG)0x80000001);
                if (!TrackHeader_AreAllMinimized(view))
                    TrackHeader_ToggleMinimizeAllTracks(view, TRUE);
            }
            returnFromZoom(view);
        }
        if (view->hwnd)
            TrackView_Invalidate(view, TVI_ALL);
        return TRUE;
    }
    case WM_CANCELMODE:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (s->eDragState == TLDRAG_MOVE) {
            Timeline_CancelDrag(view, TRUE);
        } else if (s->eDragState == kBandSelect) {
            Timeline_RestoreBandSelection(view);
            Timeline_RebuildEventSelection(view);
        }
        eraseBand(view, d);
        {
            const bool zoom = s->eDragState == kBandZoom;
            s->eDragState = TLDRAG_IDLE;
            TrackView_StopAutoScroll(view);
            release(view);
            if (zoom)
                returnFromZoom(view);
        }
        if (view->hwnd)
            TrackView_Invalidate(view, TVI_ALL);
        return TRUE;
    case TVPM_AUTOSCROLL:
        // The view scrolled under the held mouse: the band reaches the
        // content now under it.
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (view->hwnd && GetCapture() != view->hwnd) {
            TrackView_StopAutoScroll(view);
            return TRUE;
        }
        if (s->eDragState == TLDRAG_MOVE) {
            Timeline_DragUpdate(view, s->ptLast.x, s->ptLast.y, TRUE);
        } else if (s->eDragState == kBandSelect || s->eDragState == kBandZoom) {
            if (s->eDragState == kBandSelect)
                selectInBand(view, s, d, heldKeys(), s->ptLast.x, s->ptLast.y);
            moveBand(view, s, d, s->ptLast.x, s->ptLast.y);
        } else {
            TrackView_StopAutoScroll(view);
        }
        return TRUE;
    default: return FALSE;
    }
}
