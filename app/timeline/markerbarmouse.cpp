// markerbarmouse.cpp - the mouse on the marker bars: dragging a marker, a
// region's start or end (one undoable move per drag), dragging the loop
// region's body or handles, clicks that move the cursor, double clicks,
// time selections handed to the time ruler, cancel mode and the bars'
// context menus.  UI thread (markerbar.h).
#include <map>
#include "markerbar.h"
#include "snapping.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talunk.h"

namespace {

constexpr UINT kMenuId = 123;
constexpr LONG kAutoScrollRate = 400;

// The drag of a view.
struct Drag {
    // press is where the button went down and is compared with the drag threshold; last is the
    // point of the latest handled move, so that a move with the same x can be skipped.
    POINT press{}, last{};
    // Times of the drag, in the view's time scale. ntPress is the time of the dragged edge at the
    // press, ntGrab is that time minus the time under the mouse, and ntDelta is the last offset
    // from ntPress, kept between ntDeltaMin and ntDeltaMax. A marker at 1000 grabbed at 980 has a
    // grab of 20, so it does not jump to the mouse.
    NANOTIME ntPress = 0, ntGrab = 0, ntDelta = 0, ntDeltaMin = 0, ntDeltaMax = 0;
};

// Looking up a view makes a zeroed record when there is none. The references handed out stay valid
// while other views are added, because a std::map does not move its elements, but erasing the
// view's own record ends them.
std::map<tTRACKVIEW*, Drag>& drags()
{
    static std::map<tTRACKVIEW*, Drag> table;
    return table;
}
Drag& dragOf(tTRACKVIEW* view) { return drags()[view]; }

// The pending move action of an entry drag (program-wide): its code and
// its list kind, both 0 when none is pending; and its project.
LONG g_pendingCode = 0, g_pendingList = 0;
// The project is kept apart from the view, so the action is ended on the project that began it,
// whichever view ends it.
YQPROJECT* g_pendingProject = nullptr;

// False for a view without a window, so its moves and button releases outside a time selection do
// nothing.
bool captured(tTRACKVIEW* view) { return view->hwnd && GetCapture() == view->hwnd; }
int partOf(DWORD code) { return (int)(code & 0xFF); }
bool inLoopBand(DWORD code)
{
    const int p = partOf(code);
    return p == MBHIT_LOOP || p == MBHIT_LOOPSTART || p == MBHIT_LOOPEND;
}

void markersChanged(tTRACKVIEW* view)
{
    if (view->project)
        Project_AddRefresh(view->project, YQPR_MARKERS);
}

// Does nothing to the history when no action is pending, and clears the three globals in any case,
// so a second call is harmless. TRUE takes the move back; FALSE keeps what was done.
void endPending(BOOL revert)
{
    if (g_pendingCode && g_pendingProject)
        Undo_EndMarkerAction(g_pendingProject, revert);
    g_pendingCode = g_pendingList = 0;
    g_pendingProject = nullptr;
}

NANOTIME lengthOf(tTRACKVIEW* view) { return view->projectLength; }

// Captures held by another window are left alone; the view's auto scroll stops either way.
void releaseCapture(tTRACKVIEW* view)
{
    TrackView_StopAutoScroll(view);
    if (captured(view))
        ReleaseCapture();
}

// Offset 0 must stay allowed, or the first move would push the entry away from where it was. A
// marker at 1200 in a project of length 1000 gets a maximum of -200, which becomes 0: it can go
// left, but no further right.
void limitsAroundZero(Drag& d)
{
    if (d.ntDeltaMin > 0)
        d.ntDeltaMin = 0;
    if (d.ntDeltaMax < 0)
        d.ntDeltaMax = 0;
}

NANOTIME clampOffset(const Drag& d, NANOTIME offset)
{
    return offset < d.ntDeltaMin ? d.ntDeltaMin : (offset > d.ntDeltaMax ? d.ntDeltaMax : offset);
}

// The offset limited, the time it gives snapped (unless noSnap) and the
// offset limited again: the time.
NANOTIME limitAndSnap(tTRACKVIEW* view, const Drag& d, NANOTIME* offset, BOOL noSnap,
                      NANOTIME (*snap)(HTRACKVIEW, NANOTIME))
{
    *offset = clampOffset(d, *offset);
    // The snapped time may lie outside the limits, hence the second clamp. With a press time of
    // 1000, a maximum of 200 and an offset of 190, a snap from 1190 to 1250 gives 250, cut back to
    // 200, so the result is 1200.
    if (!noSnap)
        *offset = clampOffset(d, snap(view, d.ntPress + *offset) - d.ntPress);
    return d.ntPress + *offset;
}

// The undo action of a move on a bar: code and list kind.
void moveAction(int bar, const _yqmarker* entry, LONG* code, LONG* list)
{
    // Regions and plain markers have separate action codes on the markers bar alone; the two
    // rulers use one code for each of their lists.
    if (bar == MARKERBAR_COMMANDS) {
        *code = 157;
        *list = 5;
    } else if (bar == MARKERBAR_KEYFRAMES) {
        *code = 204;
        *list = 7;
    } else {
        *code = (entry->flags & YQMARKER_REGION) ? 9 : 8;
        *list = 3;
    }
}

// Moves the cursor to the clicked time, or to the nearest grid line when that lies within the snap
// tolerance. With a step of 100 and a tolerance of 10, 1293 becomes 1300, while 1260 stays because
// 1300 is 40 away. A step of 0 or less turns the grid off.
void clickAway(tTRACKVIEW* view, int x)
{
    const NANOTIME t = TrackView_XToTime(view, x);
    NANOTIME to = t;
    const double step = view->gridStep;
    if (step > 0) {
        const NANOTIME g = (NANOTIME)((NANOTIME)((double)t / step + 0.5) * step);
        const NANOTIME tolerance = view->snapTolerance;
        if (g >= t - tolerance && g <= t + tolerance)
            to = g;
    }
    TrackView_SetCursor(view, to, TVSEL_MOVESPLAY);
}

void onButtonUp(tTRACKVIEW* view, tTVPANE* pane, WPARAM wParam, int x, int y)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (view->dragMode == MBDRAG_MOVING) {
        // The release point is applied as a last move before the drag is closed, so the result
        // matches where the button came up.
        MarkerBar_DragMove(view, pane, wParam, x, y, FALSE);
        MarkerBar_EndDrag(view, pane, FALSE);
    } else if (view->dragMode == MBDRAG_PRESSED && !inLoopBand(view->hitCode)) {
        // A press that never became a drag changed nothing, but it did open an undo action, which
        // must be closed before the click is carried out. A press on the loop band opens none and
        // leaves the cursor where it is.
        endPending(FALSE);
        if (m)
            m->dragEntry = nullptr;
        // What lies under the mouse now decides.
        const DWORD code = MarkerBar_HitTest(view, pane, x, y);
        _yqmarker* e = m ? m->hitEntry : nullptr;
        const int part = partOf(code);
        if (e && (part == MBHIT_MARKER || part == MBHIT_REGIONSTART))
            TrackView_SetCursor(view, e->position, TVSEL_MOVESPLAY);
        else if (e && part == MBHIT_REGIONEND)
            TrackView_SetCursor(view, e->position + e->length, TVSEL_MOVESPLAY);
        else
            clickAway(view, x);
    }
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
    // Set to idle before the capture goes, since releasing it sends WM_CAPTURECHANGED at once and
    // a handler of it should not find a drag in progress.
    view->dragMode = 0;
    releaseCapture(view);
}

// Acts on the entry and part already stored in the view, without a new hit test. An entry takes
// precedence over the loop band, and the time ruler gets the message when neither was hit and the
// pane selects time.
void onDoubleClick(tTRACKVIEW* view, tTVPANE* pane, WPARAM wParam, LPARAM lParam, int x, int y)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    Drag& d = dragOf(view);
    d.press = POINT{x, y};
    // The flag covers the calls made below and is cleared at the end; an early return added
    // between the two would leave it set.
    view->flags |= TVF_DOUBLECLICK;
    const int bar = MarkerBar_BarOf(pane);
    const int part = partOf(view->hitCode);
    _yqmarker* e = m ? m->hitEntry : nullptr;
    const POINT pt{x, y};
    if (e) {
        switch (part) {
        case MBHIT_MARKER:
            if (bar == MARKERBAR_COMMANDS)
                Marker_Command(view, pane, MBCMD_EDITCOMMAND, &pt, e);
            else
                TrackView_SetCursor(view, e->position, TVSEL_MOVESPLAY);
            break;
        case MBHIT_MARKERLABEL:
        case MBHIT_REGIONLABEL: Marker_Command(view, pane, MBCMD_RENAME, &pt, e); break;
        case MBHIT_REGIONSTART:
            if (bar == MARKERBAR_COMMANDS)
                Marker_Command(view, pane, MBCMD_EDITCOMMAND, &pt, e);
            else
                TrackView_SelectRange(view, e->position, e->length);
            break;
        case MBHIT_REGIONEND: TrackView_SelectRange(view, e->position, e->length); break;
        default: break;
        }
    } else if (part == MBHIT_LOOPSTART) {
        TrackView_SetCursor(view, view->loopStart, TVSEL_MOVESPLAY);
    } else if (part == MBHIT_LOOPEND) {
        TrackView_SetCursor(view, view->loopStart + view->loopLength, TVSEL_MOVESPLAY);
    } else if (part == MBHIT_LOOP) {
        Marker_Command(view, pane, MBCMD_SETVIEW, &pt, nullptr);
    } else if (pane->paneFlags & MARKERBAR_SELECTS) {
        TimeRuler_SelectMessage(view, pane, WM_LBUTTONDBLCLK, wParam, lParam);
    }
    view->flags &= ~TVF_DOUBLECLICK;
}

// ---- The context menu ----------------------------------------------------------------

void check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

void checkGeneral(tTRACKVIEW* view, HMENU menu)
{
    const bool snapping = Prefs_Long(SNAP_PREF_ENABLED, TRUE) != 0;
    check(menu, 40503, snapping);
    check(menu, 40504, Prefs_Long(SNAP_PREF_GRID, TRUE) != 0);
    check(menu, 40505, Prefs_Long(SNAP_PREF_MARKERS, TRUE) != 0);
    // The grid and marker items are greyed while snapping as a whole is off, but their check marks
    // still show the stored settings.
    EnableMenuItem(menu, 40504, MF_BYCOMMAND | (snapping ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, 40505, MF_BYCOMMAND | (snapping ? MF_ENABLED : MF_GRAYED));
    // The index of a value is the offset of its menu command from 40510, so the order must follow
    // the command numbers: a setting of -4 is at index 9 and checks 40519. A setting that is not
    // in the table leaves all of these items unchecked.
    static const NANOTIME kGrid[17] = {10000, 10000000, 600000000, 1, 1, 1, 0, -1, -2, -4, -5, -8, -9, -16, -17, -32, -33};
    const NANOTIME setting = view->gridSetting;
    for (int i = 0; i < 17; ++i)
        check(menu, 40510 + i, setting == kGrid[i] || (i == 6 && setting == 0));
}

void contextMenu(tTRACKVIEW* view, tTVPANE* pane)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    _yqmarker* e = m ? m->hitEntry : nullptr;
    const int bar = MarkerBar_BarOf(pane);
    // A hit code stored for the menu takes precedence; zero means none was stored and the current
    // hit code is used.
    const int part = partOf(view->menuHitCode ? view->menuHitCode : view->hitCode);
    int popup = -1;
    UINT byDefault = 0;
    if (e && part == MBHIT_MARKER) {
        popup = bar == MARKERBAR_COMMANDS ? 5 : 2;
        byDefault = bar == MARKERBAR_COMMANDS ? MBCMD_EDITCOMMAND : MBCMD_GOTO;
    } else if (e && part == MBHIT_REGIONSTART) {
        popup = 3;
        byDefault = MBCMD_GOTOSTART;
    } else if (e && part == MBHIT_REGIONEND) {
        popup = 4;
        byDefault = MBCMD_GOTOEND;
    } else if (inLoopBand((DWORD)part)) {
        popup = 1;
        e = nullptr;
    } else {
        // Clicks on entry labels land here as well, because only a marker and the two ends of a
        // region have menus of their own. The entry is dropped so that the chosen command gets
        // just the point.
        popup = bar == MARKERBAR_KEYFRAMES ? 7 : (bar == MARKERBAR_COMMANDS ? 6 : 0);
        e = nullptr;
    }
    HMENU all = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenuId));
    HMENU menu = all ? GetSubMenu(all, popup) : nullptr;
    if (!menu) {
        if (all)
            DestroyMenu(all);
        return;
    }
    // DestroyMenu also destroys the submenus still attached, so the popup is detached first. From
    // here on it is a separate menu, which the tracking call below disposes of.
    RemoveMenu(all, (UINT)popup, MF_BYPOSITION);
    DestroyMenu(all);
    if (byDefault)
        SetMenuDefaultItem(menu, byDefault, FALSE);
    const bool loopOn = (view->flags & TVF_LOOPON) != 0;
    if (popup == 1 || popup == 0)
        check(menu, MBCMD_LOOPPLAY, loopOn);
    if (popup == 0)
        checkGeneral(view, menu);
    // Copied before the menu runs its own message loop, so the command gets the point at which the
    // menu was opened even if the view's field changes meanwhile.
    const POINT screen = view->menuPoint;
    const UINT chosen = Menu_TrackPopupAndDestroy(view->hwnd, menu, &screen, TPM_RIGHTBUTTON);
    if (!chosen)
        return;
    // The menu is placed in screen coordinates, while the command expects a point in the view's
    // window.
    POINT client = screen;
    if (view->hwnd)
        ScreenToClient(view->hwnd, &client);
    Marker_Command(view, pane, chosen, &client, e);
}

}  // namespace

// The table is keyed by the view's address, so a record left behind could be taken over by a later
// view at the same address. Do not call it while a handler here still holds a reference to the
// record.
void MarkerBar_ForgetDrag(tTRACKVIEW* view) { drags().erase(view); }

// Relies on hitCode and hitEntry being up to date when a button message arrives, since a press is
// sorted by them. The return value is 0 for each message, handled or not.
LRESULT MarkerBar_OnMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, a point left of or above the
    // window is negative, and 0xFFFB must read as -5, not 65531.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    tMARKERLISTS* m = Marker_GetLists(view);
    Drag& d = dragOf(view);
    switch (message) {
    case WM_LBUTTONDOWN: {
        d.press = POINT{x, y};
        _yqmarker* e = m ? m->hitEntry : nullptr;
        const int part = partOf(view->hitCode);
        if (e && (part == MBHIT_MARKER || part == MBHIT_REGIONSTART || part == MBHIT_REGIONEND)) {
            Marker_BeginEntryDrag(view, pane, e, x, y, part == MBHIT_REGIONEND);
        } else if (e && (part == MBHIT_MARKERLABEL || part == MBHIT_REGIONLABEL)) {
            // A label is no handle for dragging, so a press on it counts as a press on the empty
            // bar.
            if (pane->paneFlags & MARKERBAR_SELECTS)
                TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
        } else if (!e && inLoopBand(view->hitCode)) {
            Marker_BeginLoopDrag(view, x, y, part);
        } else if (pane->paneFlags & MARKERBAR_SELECTS) {
            TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (view->dragMode == 16 || view->dragMode == 17) {
            TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
        } else if (captured(view)) {
            if (view->dragMode == MBDRAG_PRESSED) {
                // Half the system drag size, rounded up: a size of 4 gives 2, so a movement of 3
                // pixels on either axis starts the drag.
                const LONG tx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, ty = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
                if (labs(x - d.press.x) <= tx && labs(y - d.press.y) <= ty)
                    break;
                view->dragMode = MBDRAG_MOVING;
                if (inLoopBand(view->hitCode)) {
                    // Saved before the first move alters the loop; a cancelled drag restores these
                    // two values.
                    view->savedLoop[0] = view->loopStart;
                    view->savedLoop[1] = view->loopLength;
                }
                MarkerBar_DragMove(view, pane, wParam, x, y, TRUE);
            } else if (view->dragMode == MBDRAG_MOVING) {
                MarkerBar_DragMove(view, pane, wParam, x, y, FALSE);
            }
        }
        break;
    case WM_LBUTTONUP:
        if (view->dragMode == 16 || view->dragMode == 17) {
            // Forwarded while dragMode still holds the selection state, which is reset after the
            // ruler has finished.
            TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
            view->dragMode = 0;
        } else if (captured(view)) {
            onButtonUp(view, pane, wParam, x, y);
        }
        break;
    case WM_LBUTTONDBLCLK: onDoubleClick(view, pane, wParam, lParam, x, y); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // The capture brings the button release here even from outside the window. With the left
        // button down nothing is done, so a drag in progress keeps its capture.
        if (!(wParam & MK_LBUTTON) && view->hwnd)
            SetCapture(view->hwnd);
        break;
    case WM_RBUTTONUP:
        if (wParam & MK_LBUTTON)
            break;
        if (captured(view))
            ReleaseCapture();
        TrackView_ShowContextMenu(view, x, y, pane->paneId | (view->hitCode & 0xFFFF), TRUE);
        break;
    case WM_CONTEXTMENU: contextMenu(view, pane); break;
    case WM_CANCELMODE:
        // A moving drag is taken back, whereas a mere press has changed nothing, so its undo
        // action is simply closed.
        if (view->dragMode == MBDRAG_MOVING) {
            MarkerBar_EndDrag(view, pane, TRUE);
        } else if (view->dragMode == MBDRAG_PRESSED) {
            endPending(FALSE);
            if (m)
                m->dragEntry = nullptr;
        } else if (view->dragMode == 16 || view->dragMode == 17) {
            TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
        }
        view->dragMode = 0;
        if (captured(view))
            releaseCapture(view);
        TrackView_Invalidate(view, TVI_ALL);
        break;
    // The view scrolls under a mouse that may be at rest, so DragUpdate is called directly;
    // DragMove would skip an unchanged x. Snapping is off while scrolling.
    case TVPM_AUTOSCROLL:
        if (view->dragMode == 17) {
            TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
        } else if (captured(view)) {
            if (view->dragMode == MBDRAG_MOVING)
                MarkerBar_DragUpdate(view, pane, x, y, TRUE, FALSE);
            else
                TrackView_StopAutoScroll(view);
        }
        break;
    default: break;
    }
    return 0;
}

// ---- Drags ------------------------------------------------------------------------------

void Marker_BeginEntryDrag(tTRACKVIEW* view, tTVPANE* pane, _yqmarker* entry, int x, int y, BOOL byEnd)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return;
    Drag& d = dragOf(view);
    if (view->hwnd)
        SetCapture(view->hwnd);
    d.last = POINT{x, y};
    // A non-null dragEntry is what sends later moves to the entry instead of the loop.
    m->dragEntry = entry;
    d.ntPress = entry->position;
    view->autoScrollSpeed = view->autoScrollVRate = kAutoScrollRate;
    d.ntDelta = 0;
    view->dragMode = MBDRAG_PRESSED;
    const NANOTIME length = lengthOf(view);
    d.ntDeltaMin = -entry->position;
    d.ntDeltaMax = length - entry->position;
    // Both flags are cleared and exactly one is set below; it tells the moves which edge to
    // change.
    entry->flags &= ~(DWORD)(MARKERF_DRAGSTART | MARKERF_DRAGEND);
    const bool region = (entry->flags & YQMARKER_REGION) != 0;
    if (region && byEnd) {
        // The limits keep the edges in order and inside the project. For a region at 300 of length
        // 200 in a project of 1000, the end may move by -200 to 500 and the start by -300 to 200;
        // a plain marker at 300 may move by -300 to 700.
        d.ntDeltaMin = -entry->length;
        d.ntPress = entry->position + entry->length;
        d.ntDeltaMax = length - d.ntPress;
        entry->flags |= MARKERF_DRAGEND;
    } else if (region) {
        d.ntDeltaMax = entry->length;
        entry->flags |= MARKERF_DRAGSTART;
    } else {
        entry->flags |= MARKERF_DRAGSTART;
    }
    d.ntGrab = d.ntPress - TrackView_XToTime(view, x);
    limitsAroundZero(d);
    // There is room for one pending action in the whole program, so one left over from an earlier
    // drag is closed, keeping its changes, before a new one begins.
    endPending(FALSE);
    if (view->project) {
        LONG code = 0, list = 0;
        moveAction(MarkerBar_BarOf(pane), entry, &code, &list);
        // If the action cannot be begun the drag still works, but it is then neither undoable nor
        // reported to the project during the moves.
        if (SUCCEEDED(Undo_BeginMarkerAction(view->project, code))) {
            // Must come before the first move, while the entry still has its old position and
            // length.
            Undo_SaveMarkerItem(view->project, nullptr, list);
            g_pendingCode = code;
            g_pendingList = list;
            g_pendingProject = view->project;
        }
    }
}

// Opens no undo action: a cancelled loop drag is restored from savedLoop instead.
void Marker_BeginLoopDrag(tTRACKVIEW* view, int x, int y, int part)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    Drag& d = dragOf(view);
    if (view->hwnd)
        SetCapture(view->hwnd);
    view->autoScrollSpeed = view->autoScrollVRate = kAutoScrollRate;
    d.last = POINT{x, y};
    d.ntDelta = 0;
    if (m)
        m->dragEntry = nullptr;
    view->dragMode = MBDRAG_PRESSED;
    const NANOTIME L = lengthOf(view), S = view->loopStart, N = view->loopLength;
    // With a loop at 200 of length 300 in a project of 1000, the start may move by -200 to 300,
    // the end by -300 to 500 and the whole loop by -200 to 500.
    switch (part) {
    case MBHIT_LOOPSTART:
        d.ntDeltaMin = -S;
        d.ntDeltaMax = N;
        d.ntPress = S;
        break;
    case MBHIT_LOOPEND:
        d.ntDeltaMin = -N;
        d.ntDeltaMax = L - N - S;
        d.ntPress = S + N;
        break;
    default:
        d.ntDeltaMin = -S;
        d.ntDeltaMax = L - N - S;
        d.ntPress = S;
        break;
    }
    d.ntGrab = d.ntPress - TrackView_XToTime(view, x);
    limitsAroundZero(d);
}

void MarkerBar_DragMove(tTRACKVIEW* view, tTVPANE* pane, WPARAM keys, int x, int y, BOOL first)
{
    Drag& d = dragOf(view);
    if (x == d.last.x)
        return;
    d.last = POINT{x, y};
    // Shift as the message says, or as the thread's key state holds it.
    const BOOL noSnap = (keys & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0;
    MarkerBar_DragUpdate(view, pane, x, y, noSnap, first);
    const RECT margins{-5, 8192, -5, 8192};
    TrackView_AutoScrollCheck(view, x, y, &pane->paneRect, &margins, 5);
}

NANOTIME MarkerBar_DragUpdate(tTRACKVIEW* view, tTVPANE* pane, int x, int, BOOL noSnap, BOOL first)
{
    Drag& d = dragOf(view);
    const RECT& bar = pane->paneRect;
    // The mouse is held to the pane, so times beyond the visible part are reached by auto scroll
    // rather than by pulling far outside.
    if (x < bar.left)
        x = bar.left;
    if (x > bar.right)
        x = bar.right;
    // With ntPress 1000 and a grab of 20, a mouse at 1480 gives an offset of 500 and so a time of
    // 1500. Offsets count from the press, not from the last move, so rounding and snapping do not
    // add up.
    const NANOTIME offset = TrackView_XToTime(view, x) + d.ntGrab - d.ntPress;
    tMARKERLISTS* m = Marker_GetLists(view);
    if (m && m->dragEntry)
        return Marker_EntryDragTo(view, offset, noSnap, first);
    return Marker_LoopDragTo(view, offset, noSnap, first);
}

NANOTIME Marker_EntryDragTo(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap, BOOL)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    _yqmarker* e = m ? m->dragEntry : nullptr;
    Drag& d = dragOf(view);
    if (!e)
        return 0;
    NANOTIME t = limitAndSnap(view, d, &offset, noSnap, Timeline_SnapTimeGridFirst);
    bool changed = false;
    if (e->flags & MARKERF_DRAGSTART) {
        if (t != e->position) {
            // The end of the region stays put, so the length is adjusted while position still
            // holds the old start. Moving the start of a region at 300 of length 200 to 250 gives
            // length 250, and the end remains 500.
            if (e->flags & YQMARKER_REGION)
                e->length += e->position - t;
            e->position = t;
            changed = true;
        }
    } else if (e->flags & MARKERF_DRAGEND) {
        if (t != e->position + e->length) {
            e->length = t - e->position;
            changed = true;
        }
    }
    if (changed) {
        if (g_pendingCode && g_pendingProject) {
            Undo_MarkMarkerActionChanged(g_pendingProject);
            Project_AddRefresh(g_pendingProject, YQPR_MARKERS);
        }
        TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER | TVI_PANE5);
    }
    d.ntDelta = offset;
    return offset;
}

NANOTIME Marker_LoopDragTo(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap, BOOL first)
{
    Drag& d = dragOf(view);
    const NANOTIME L = lengthOf(view);
    // The dragged part is read from the view's hitCode at each move, so that code has to survive
    // for the whole drag.
    int part = partOf(view->hitCode);
    NANOTIME S = view->loopStart, N = view->loopLength;
    const double half = view->gridStep / 2;
    if (N <= 0) {
        // Pulling a handle of an empty loop the other way swaps the handles.
        if (part == MBHIT_LOOPSTART && (double)offset > half) {
            // Just the low byte changes, so the later moves and the end of the drag see the new
            // handle.
            view->hitCode = (view->hitCode & ~0xFFu) | MBHIT_LOOPEND;
            part = MBHIT_LOOPEND;
            d.ntDeltaMin = -N < 0 ? -N : 0;
            d.ntDeltaMax = L - S - N > 0 ? L - S - N : 0;
            // The offset is rebased to the new press time and must be computed before ntPress is
            // overwritten. Say the start of a loop from 200 to 500 was pulled to 500 and the mouse
            // is at an offset of 360: 360 + 200 - 500 = 60, which from 500 is still the time 560.
            offset += d.ntPress - S;
            d.ntPress = S;
        } else if (part == MBHIT_LOOPEND && (double)offset < -half) {
            view->hitCode = (view->hitCode & ~0xFFu) | MBHIT_LOOPSTART;
            part = MBHIT_LOOPSTART;
            d.ntDeltaMin = -S < 0 ? -S : 0;
            d.ntDeltaMax = N > 0 ? N : 0;
            offset += d.ntPress - S;
            d.ntPress = S;
        }
    }
    NANOTIME t = limitAndSnap(view, d, &offset, noSnap, Tracks_SnapSelectionTime);
    bool changed = false;
    switch (part) {
    case MBHIT_LOOP: {
        const NANOTIME hi = L - N;
        t = t < 0 ? 0 : (t > hi ? hi : t);
        if (t != S) {
            view->loopStart = t;
            changed = true;
        }
        break;
    }
    case MBHIT_LOOPSTART: {
        const NANOTIME E = S + N;
        // The start cannot pass the end, which is held fixed; at most the loop becomes empty,
        // which is the state the handle swap above works on.
        t = t < 0 ? 0 : (t > E ? E : t);
        if (t != S) {
            view->loopLength = E - t;
            view->loopStart = t;
            changed = true;
        }
        break;
    }
    case MBHIT_LOOPEND:
        t = t < S ? S : (t > L ? L : t);
        if (t != S + N) {
            view->loopLength = t - S;
            changed = true;
        }
        break;
    default: d.ntDelta = offset; return offset;
    }
    if (changed) {
        TrackView_Invalidate(view, TVI_MARKERS | TVI_NODATA);
        if (Marker_LoopFollowsSelection(view)) {
            // The first move passes 0x20 alone, later ones add 0x40.
            const DWORD flags = first ? 0x20 : 0x60;
            // The selection runs backwards, from the end with a negative length, when the end
            // handle is dragged or when the whole loop moves and the selection was already
            // backwards. A loop from 200 to 500 is then passed as 500 and -300.
            const bool fromEnd = part == MBHIT_LOOPEND || (part == MBHIT_LOOP && view->selLength < 0);
            if (fromEnd)
                TrackView_SetSelection(view, view->loopStart + view->loopLength, -view->loopLength, flags);
            else
                TrackView_SetSelection(view, view->loopStart, view->loopLength, flags);
        } else {
            TrackView_Invalidate(view, TVI_RULER);
        }
        if (view->ownerOps && view->ownerOps->LoopChanged)
            view->ownerOps->LoopChanged(view, 0);
    }
    // The offset is taken from the loop as it now stands, so it includes the snapping and the
    // clamps above.
    const NANOTIME now = part == MBHIT_LOOPEND ? view->loopStart + view->loopLength : view->loopStart;
    d.ntDelta = now - d.ntPress;
    return d.ntDelta;
}

void MarkerBar_EndDrag(tTRACKVIEW* view, tTVPANE* pane, BOOL cancel)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (m && m->dragEntry) {
        if (!cancel) {
            // The moves changed positions without reordering the list, so it is sorted once here,
            // and the snap times are then rebuilt from the final positions.
            HYQLIST list = Marker_GetBarList(view, MarkerBar_BarOf(pane));
            if (list)
                YqList_Sort(list, 0, Marker_CompareEntries);
            Marker_RebuildSnapList(view);
        }
        // The entry must be finished with before the action ends, because a revert replaces the
        // records and this pointer would then be stale.
        m->dragEntry->flags &= ~(DWORD)(MARKERF_DRAGSTART | MARKERF_DRAGEND);
        m->dragEntry = nullptr;
        // Read before endPending clears the code.
        const bool had = g_pendingCode != 0;
        endPending(cancel);
        if (had)
            markersChanged(view);
        if (cancel) {
            // The undo history put the entries back as new records.
            m->hitEntry = nullptr;
            Marker_RebuildSnapList(view);
        }
        TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER | TVI_PANE5);
        return;
    }
    if (cancel) {
        // These values are valid because both callers end a drag in the moving state, and
        // savedLoop is filled on entering it.
        view->loopStart = view->savedLoop[0];
        view->loopLength = view->savedLoop[1];
    }
    TrackView_Invalidate(view, TVI_MARKERS | TVI_NODATA);
    if (!Marker_LoopFollowsSelection(view)) {
        TrackView_Invalidate(view, TVI_RULER);
    } else {
        const int part = partOf(view->hitCode);
        // Uses the same direction rule as the moves, so the selection does not flip when the
        // button is released.
        if (part == MBHIT_LOOPEND || (part == MBHIT_LOOP && view->selLength < 0))
            TrackView_SelectRangeFromEnd(view, view->loopStart, view->loopLength);
        else
            TrackView_SelectRange(view, view->loopStart, view->loopLength);
    }
    if (view->ownerOps && view->ownerOps->LoopChanged)
        view->ownerOps->LoopChanged(view, 0);
}
