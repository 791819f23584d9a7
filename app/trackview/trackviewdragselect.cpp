// trackviewdragselect.cpp - selecting time by dragging the mouse over a
// pane of a track view: a click places the cursor (snapped), a drag
// selects from the press point (snapped), a double-click selects between
// the surrounding markers and a triple click the whole project.  Drag
// modes: 16 pressed, 17 selecting.
#include <stdlib.h>
#include "talunk/uiresources.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

enum : LONG { kPressed = 16, kSelecting = 17 };
// Far beyond any project time, yet small enough that the auto-scroll step can add or subtract half
// a view span without overflow.
const NANOTIME kNoItem = (NANOTIME)1 << 61;

// The last double-click (UI thread only), for telling a triple click.
struct {
    // Zero means that no double-click is waiting for a third click.
    DWORD time;
    POINT point;
} g_lastDouble = {0, {0, 0}};

// The nearest marker in the given direction, clamped to the project; with no marker there, the
// project's start or end stands in.
NANOTIME markerAt(tTRACKVIEW* v, NANOTIME t, int direction)
{
    NANOTIME found = 0;
    if (Marker_FindNearestTime(v, t, direction, &found))
        return clampTime(v, found);
    return direction < 0 ? 0 : v->projectLength;
}

void releaseCapture(tTRACKVIEW* v)
{
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
}

}  // namespace

// Sets up the fixed end in dragAnchorTime, which later DragSelectTo calls measure from. The
// selection is stored with the moving end as its anchor and a signed length that reaches back to
// the fixed end.
void TrackView_BeginDragSelect(tTRACKVIEW* view, BOOL byMarkers, int x, DWORD hitCode)
{
    view->flags |= TVF_SELDRAG;
    view->flags = (view->flags & ~TVF_SNAPMARKERS) | (byMarkers ? TVF_SNAPMARKERS : 0);
    // The loop is saved before the first selection change, which is made with TVSEL_LOOPFOLLOWS.
    view->savedLoop[0] = view->loopStart;
    view->savedLoop[1] = view->loopLength;
    if (byMarkers) {
        const NANOTIME t = clampTime(view, TrackView_XToTime(view, x));
        view->dragAnchorTime = t;
        const NANOTIME lo = markerAt(view, t, -1), hi = markerAt(view, t, 1);
        // With markers at 1000 and 5000 and a double-click at 3000, the anchor becomes 5000 and
        // the length -4000.
        TrackView_SetSelection(view, hi, lo - hi, TVSEL_LOOPFOLLOWS);
        return;
    }
    // The length may be negative, so the ends are put in order before an edge is matched to one of
    // them.
    NANOTIME lo = view->selAnchor, hi = view->selAnchor + view->selLength;
    if (hi < lo) {
        const NANOTIME t = lo;
        lo = hi;
        hi = t;
    }
    NANOTIME fixed, moving;
    switch (hitCode & 0xFF) {
    case 0xFD:  // the selection's start edge was grabbed
        fixed = hi;
        moving = lo;
        break;
    case 0xFE:  // its end edge
        fixed = lo;
        moving = hi;
        break;
    default:
        // Away from the edges both ends start at the snapped press point, which gives an empty
        // selection.
        fixed = moving = clampTime(view, Timeline_SnapSelectionTime(view, TrackView_XToTime(view, x)));
        break;
    }
    view->dragAnchorTime = fixed;
    TrackView_SetSelection(view, moving, fixed - moving, TVSEL_LOOPFOLLOWS);
}

// Recomputes the whole selection from the fixed end and the mouse, so calls do not build on each
// other. Only the final call carries TVSEL_MOVESPLAY.
void TrackView_DragSelectTo(tTRACKVIEW* view, int x, int, BOOL final)
{
    NANOTIME fixed = view->dragAnchorTime, moving;
    const NANOTIME t = clampTime(view, TrackView_XToTime(view, x));
    if (view->flags & TVF_SNAPMARKERS) {
        // Both ends lie on markers: the fixed one outward, the moving one
        // beyond the mouse in the drag direction.
        if (t >= view->dragAnchorTime) {
            // With an anchor of 3000 and markers at 1000, 5000 and 9000, a mouse at 6000 selects
            // 1000 to 9000. Once the mouse passes left of 3000 the fixed end changes to 5000, so
            // the span first clicked stays covered.
            fixed = markerAt(view, view->dragAnchorTime, -1);
            moving = markerAt(view, t, 1);
        } else {
            fixed = markerAt(view, view->dragAnchorTime, 1);
            moving = markerAt(view, t, -1);
        }
    } else {
        // Clamped again, because snapping may move the time.
        moving = clampTime(view, Timeline_SnapSelectionTime(view, t));
    }
    TrackView_SetSelection(view, moving, fixed - moving,
                           TVSEL_LOOPFOLLOWS | TVSEL_NOHISTORY | (final ? TVSEL_MOVESPLAY : 0));
}

// TVF_SNAPMARKERS is cleared only after the last update, which still reads it to choose between
// marker and plain snapping.
void TrackView_EndDragSelect(tTRACKVIEW* view, int x, int y)
{
    view->flags &= ~TVF_SELDRAG;
    TrackView_DragSelectTo(view, x, y, TRUE);
    view->flags &= ~TVF_SNAPMARKERS;
}

void TimeRuler_BeginSelect(tTRACKVIEW* view, DWORD keyState, int x, int, DWORD hitCode)
{
    view->dragLimits[0] = 0;
    // Limits this wide never hold back the auto-scroll; only the project's ends do.
    view->dragLimits[1] = -kNoItem;
    view->dragLimits[2] = kNoItem;
    view->dragLimits[3] = 0;
    view->dragMode = kSelecting;
    const bool twice = (view->flags & TVF_DOUBLECLICK) != 0;
    if (!twice) {
        if (HCURSOR c = YqGetUICursor(112))
            SetCursor(c);
    }
    if ((keyState & MK_SHIFT) && !twice) {
        // Shift: the far end of the present selection stays.
        view->flags |= TVF_SELDRAG;
        view->flags &= ~TVF_SNAPMARKERS;
        view->savedLoop[0] = view->loopStart;
        view->savedLoop[1] = view->loopLength;
        // The anchor is the end that moves, so anchor plus length is the end that has to stay.
        view->dragAnchorTime = view->selAnchor + view->selLength;
        TrackView_DragSelectTo(view, x, 0, FALSE);
        return;
    }
    TrackView_BeginDragSelect(view, twice, x, hitCode);
}

void TimeRuler_DragSelect(tTRACKVIEW* view, tTVPANE* pane, DWORD, int x, int y)
{
    // Only the horizontal position matters to a time selection, so moves along y alone are
    // dropped.
    if (x == view->lastMouseX)
        return;
    view->lastMouseX = x;
    view->lastMouseY = y;
    TrackView_DragSelectTo(view, x, y, FALSE);
    // For a pane from 100 to 900, scrolling starts below 105 or from 895 on. The large vertical
    // margins keep the mouse's height from starting it.
    const RECT margins{-5, 8192, -5, 8192};
    TrackView_AutoScrollCheck(view, x, y, &pane->paneRect, &margins, TVAS_HORZ | TVAS_UPDATE);
}

void TimeRuler_EndSelect(tTRACKVIEW* view, tTVPANE*, int x, int y, BOOL cancel)
{
    if (cancel)
        TrackView_CollapseSelection(view);
    else
        TrackView_EndDragSelect(view, x, y);
    TrackView_StopAutoScroll(view);
}

LRESULT TimeRuler_SelectMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Signed, because a captured mouse can be left of or above the window.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const bool captured = view->hwnd && GetCapture() == view->hwnd;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (view->dragMode != 0)
            return 0;
        // Puts the edit cursor in charge, so that the view stops following playback while the user
        // selects.
        TrackView_EnableCaret(view);
        view->flags &= ~(TVF_DOUBLECLICK | TVF_TRIPLECLICK);
        const DWORD now = (DWORD)GetMessageTime();
        if (message == WM_LBUTTONDBLCLK) {
            view->flags |= TVF_DOUBLECLICK;
            // Zero is reserved for "none", so a message time of 0 is stored as 1.
            g_lastDouble.time = now ? now : 1;
            g_lastDouble.point = POINT{x, y};
        } else if (g_lastDouble.time != 0) {
            // Unsigned subtraction keeps the interval right when the tick count wraps.
            if (now - g_lastDouble.time <= GetDoubleClickTime() &&
                abs(x - g_lastDouble.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                abs(y - g_lastDouble.point.y) <= GetSystemMetrics(SM_CXDOUBLECLK))
                view->flags |= TVF_TRIPLECLICK;
            // Used up whether it matched or not, so a fourth click counts as a new first one.
            g_lastDouble.time = 0;
        }
        view->dragStartX = view->lastMouseX = x;
        view->dragStartY = view->lastMouseY = y;
        view->dragAnchorTime = TrackView_XToTime(view, x);
        for (NANOTIME& limit : view->dragLimits)
            limit = 0;
        if ((view->flags & TVF_TRIPLECLICK) || (message == WM_LBUTTONDBLCLK && (wParam & MK_CONTROL))) {
            // No drag mode and no capture are set here, so the moves and the button release that
            // follow do nothing.
            TrackView_SelectRange(view, 0, view->projectLength);
            return 0;
        }
        if (message == WM_LBUTTONDBLCLK)
            TimeRuler_BeginSelect(view, (DWORD)wParam, x, y, view->hitCode);
        else
            view->dragMode = kPressed;
        if (view->hwnd)
            SetCapture(view->hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!captured)
            return 0;
        // Selecting begins at the press point, not where the threshold was crossed; the same
        // message then extends it to the current position.
        if (view->dragMode == kPressed && abs(x - view->dragStartX) > view->dragThresholdX)
            TimeRuler_BeginSelect(view, (DWORD)wParam, view->dragStartX, view->dragStartY, view->hitCode);
        if (view->dragMode == kSelecting)
            TimeRuler_DragSelect(view, pane, (DWORD)wParam, x, y);
        return 0;
    case WM_LBUTTONUP:
        if (view->dragMode == kPressed) {
            const NANOTIME t = Timeline_SnapTimeToMarkersOrGrid(view, TrackView_XToTime(view, x));
            if (!(view->flags & TVF_DOUBLECLICK))
                TrackView_SetSelection(view, t, 0, (wParam & MK_SHIFT) ? TVSEL_EXTEND | TVSEL_MOVESPLAY
                                                                       : TVSEL_MOVESPLAY);
        } else if (view->dragMode == kSelecting) {
            TimeRuler_EndSelect(view, pane, x, y, FALSE);
        }
        if (view->dragMode == kPressed || view->dragMode == kSelecting) {
            // The mode is reset first, because ReleaseCapture sends WM_CAPTURECHANGED before it
            // returns.
            view->dragMode = 0;
            releaseCapture(view);
        }
        return 0;
    case WM_CANCELMODE:
        // A drag that was pressed but not yet selecting has changed no selection, so it only needs
        // its mode and capture dropped.
        if (view->dragMode == kSelecting)
            TimeRuler_EndSelect(view, pane, x, y, TRUE);
        if (view->dragMode == kPressed || view->dragMode == kSelecting) {
            view->dragMode = 0;
            releaseCapture(view);
        }
        return 0;
    case TVPM_AUTOSCROLL:
        if (captured && view->dragMode == kSelecting) {
            // Keeps the selection's end within the visible data: with a data area from 40 to 840,
            // a mouse at 900 selects up to pixel 839.
            LONG cx = x < view->dataRect.left ? view->dataRect.left : x;
            if (cx > view->dataRect.right - 1)
                cx = view->dataRect.right - 1;
            TrackView_DragSelectTo(view, cx, y, FALSE);
        }
        return 0;
    default:
        return view->hwnd ? DefWindowProcA(view->hwnd, message, wParam, lParam) : 0;
    }
}
