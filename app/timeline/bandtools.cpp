// bandtools.cpp - the Selection and Zoom edit tools of the event pane: a
// press on a selected event still drags it (Selection tool), any other
// press becomes a rubber band that selects the events it touches (Ctrl
// toggles them) or, with the Zoom tool, zooms the view to its time span.
// Escape puts the selection back as it was before the band.
#include <stdlib.h>
#include "editdrag.h"

using namespace talun::timeline;

namespace {

constexpr LONG kBandPressed = 16, kBandSelect = 2, kBandZoom = 9;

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

RECT bandRect(tTRACKVIEW* v, tTIMELINESTATE* s, int x, int y)
{
    const RECT& d = v->dataRect;
    auto clampX = [&](int px) { return px < d.left ? (int)d.left : (px > d.right ? (int)d.right : px); };
    auto clampY = [&](int py) { return py < d.top ? (int)d.top : (py > d.bottom ? (int)d.bottom : py); };
    const int ax = clampX(s->ptPress.x), ay = clampY(s->ptPress.y), bx = clampX(x), by = clampY(y);
    return RECT{ax < bx ? ax : bx, ay < by ? ay : by, (ax < bx ? bx : ax) + 1, (ay < by ? by : ay) + 1};
}

// Inverts the band's outline (a second call erases it).
void invertBand(tTRACKVIEW* v, const RECT& r)
{
    if (!v->hwnd || r.right <= r.left)
        return;
    if (HDC dc = GetDC(v->hwnd)) {
        DrawFocusRect(dc, &r);
        ReleaseDC(v->hwnd, dc);
    }
}

void moveBand(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, int x, int y)
{
    invertBand(v, d->band);
    d->band = bandRect(v, s, x, y);
    invertBand(v, d->band);
}

void eraseBand(tTRACKVIEW* v, EditDrag* d)
{
    invertBand(v, d->band);
    d->band = RECT{};
}

void selectInBand(tTRACKVIEW* v, tTIMELINESTATE* s, DWORD keys, int x, int y)
{
    Timeline_RestoreBandSelection(v);
    Timeline_RebuildEventSelection(v);
    const RECT& dr = v->dataRect;
    const int cx = x < dr.left ? (int)dr.left : (x > dr.right ? (int)dr.right : x);
    Timeline_SelectEventsInBand(v, s->ntPress, TrackView_XToTime(v, cx), bandRow(v, s->ptPress.y), bandRow(v, y),
                                (keys & MK_CONTROL) != 0);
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
        s->ntDelta = 0;
        d->pressCode = (LONG)code;
        d->band = RECT{};
        capture(view);
        if (tool == 3) {
            s->eDragState = kBandZoom;
            return TRUE;
        }
        const bool selected = s->hit.event && (s->hit.event->fdwState & TLEVT_SELECTED);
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
        } else if (s->eDragState == kBandSelect) {
            selectInBand(view, s, keys, x, y);
            moveBand(view, s, d, x, y);
        } else if (s->eDragState == kBandZoom) {
            moveBand(view, s, d, x, y);
        }
        s->ptLast = POINT{x, y};
        return TRUE;
    case WM_LBUTTONUP: {
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        const LONG state = s->eDragState;
        s->eDragState = TLDRAG_IDLE;
        release(view);
        if (state == kBandPressed || state == TLDRAG_PRESSED) {
            click(view, s, keys, x);
        } else if (state == TLDRAG_MOVE) {
            Timeline_DragMoveTo(view, keys, x, y);
            Timeline_CancelDrag(view, FALSE);
            afterEventsChanged(view);
        } else if (state == kBandSelect) {
            selectInBand(view, s, keys, x, y);
            eraseBand(view, d);
            Timeline_OnEventSelectionChanged();
        } else if (state == kBandZoom) {
            eraseBand(view, d);
            const RECT& dr = view->dataRect;
            const int cx = x < dr.left ? (int)dr.left : (x > dr.right ? (int)dr.right : x);
            const NANOTIME a = s->ntPress, b = TrackView_XToTime(view, cx);
            if (abs(cx - s->ptPress.x) > view->dragThresholdX)
                TrackView_ScrollTo(view, a < b ? (a < 0 ? 0 : a) : (b < 0 ? 0 : b), a < b ? b - a : a - b, 1);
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
        s->eDragState = TLDRAG_IDLE;
        release(view);
        if (view->hwnd)
            TrackView_Invalidate(view, TVI_ALL);
        return TRUE;
    case TVPM_AUTOSCROLL:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (s->eDragState == TLDRAG_MOVE)
            Timeline_DragUpdate(view, s->ptLast.x, s->ptLast.y, TRUE);
        return TRUE;
    default: return FALSE;
    }
}
