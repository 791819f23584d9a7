// snapoffset.cpp - the snap-offset handle of an event: drawn on the event's
// bottom edge, hit-tested under the mouse and dragged inside the event with
// snapping and undo; a click on it moves the edit cursor to the snap point.
//
// Threads: the UI thread.  The drag state is one record for the program:
// only one handle drag can run.
#include <string.h>
#include "talun/envlane.h"
#include "talun/eventsnap.h"
#include "talun/project.h"
#include "talun/trackview.h"
#include "talun/undo.h"

namespace {

// Runs the mouse handling and drawing of the handle that marks an event's snap point, stored as an
// offset from the event's start. A press captures the mouse, the first real move turns it into a
// drag with an undo action, and the release either ends that action or, without a move, sets the
// edit cursor. Two conversions between offset and pixel serve drawing, hit test and drag alike.
// The drag record lives across messages, so the caller must pass the same event until the button
// is released or the drag cancelled.
const LONG kUndoSnapOffset = 91;
const LONG kUndoWhatEvent = 2;
const DWORD kSnapRefresh = 0x400;

enum State : LONG { kIdle = 0, kPressed = 1, kDragging = 4, kRightPressed = 12 };

struct Drag {
    LONG state = kIdle;
    HWND window = nullptr;
    POINT press{0, 0};
    // Taken at the first move, and put back if the drag is cancelled.
    NANOTIME savedOffset = 0;
    NANOTIME lower = 0, upper = 0;
    BOOL doubleClick = FALSE;
    // Set at the first change of the offset, so that the undo action is marked once per drag.
    bool changed = false;
    RECT feedback{0, 0, 0, 0};
} g_drag;

YQPROJECT* projectOf(const YQTRACKEVENT* e) { return e && e->pTrack ? e->pTrack->pProject : nullptr; }

NANOTIME clampTime(NANOTIME t, NANOTIME lo, NANOTIME hi) { return t < lo ? lo : (t > hi ? hi : t); }

void invalidateRow(HWND w, const tEVENTSNAPROW* row)
{
    if (!w || !row)
        return;
    RECT r = row->row;
    InflateRect(&r, 2, 2);
    InvalidateRect(w, &r, FALSE);
}

void invalidateFeedback(HWND w, BOOL erase)
{
    if (w && !IsRectEmpty(&g_drag.feedback))
        InvalidateRect(w, &g_drag.feedback, erase);
    // Cleared even without a window, so that a stale box is not invalidated again.
    SetRectEmpty(&g_drag.feedback);
}

void setOffset(YQTRACKEVENT* e, NANOTIME offset)
{
    if (e->ntSnapOffset == offset)
        return;
    YQPROJECT* doc = projectOf(e);
    Project_Lock(doc, TRUE);
    e->ntSnapOffset = offset;
    Project_Unlock(doc, TRUE);
}

void dragTo(YQTRACKEVENT* e, const tEVENTSNAPROW* row, int x, int y, tTRACKVIEW* view)
{
    YQPROJECT* doc = projectOf(e);
    NANOTIME t = EventSnap_PixelToTime(e, row, x);
    // A negative result means that the key is down, so holding Shift turns snapping off. Snapping
    // works in timeline time, hence the event's start is added before and taken off after.
    if (GetAsyncKeyState(VK_SHIFT) >= 0)
        t = clampTime(Timeline_SnapTime(view, t + e->ntStart) - e->ntStart, 0, e->ntLength);
    // Applies to unsnapped positions too, so that a mouse outside the event leaves the offset at 0
    // or at the event's length.
    t = clampTime(t, g_drag.lower, g_drag.upper);
    if (t != e->ntSnapOffset) {
        setOffset(e, t);
        // The edit is recorded when the drag ends: the action counts only
        // once something changed.
        if (doc && !g_drag.changed)
            Undo_MarkEventActionChanged(doc);
        g_drag.changed = true;
    }
    invalidateFeedback(g_drag.window, FALSE);
    invalidateRow(g_drag.window, row);
    // Forces the pending paint now; if it came later it would wipe out the feedback box drawn
    // below.
    UpdateWindow(g_drag.window);
    char text[80] = "";
    Timeline_FormatSnapOffsetText(text, sizeof text, e->ntSnapOffset);
    EnvLane_DrawFeedbackBox(g_drag.window, x, y, 26, text, &g_drag.feedback);
}

}  // namespace

LONG EventSnap_TimeToPixel(const YQTRACKEVENT* e, const tEVENTSNAPROW* row)
{
    if (row->span == 0)
        return row->row.left;
    // Example: a row from 0 to 800 showing 8000 from time 1000, with event start 2000 and offset
    // 1000, gives 800 * 2000 / 8000 = 200.
    double product = (double)(row->row.right - row->row.left) * (double)(e->ntSnapOffset + e->ntStart - row->leftTime) /
                     (double)row->span;
    // A handle far outside the view is held to the 16-bit range, which also keeps the cast to LONG
    // from overflowing.
    product = product < -32768.0 ? -32768.0 : (product > 32767.0 ? 32767.0 : product);
    return row->row.left + (LONG)product;
}

NANOTIME EventSnap_PixelToTime(const YQTRACKEVENT* e, const tEVENTSNAPROW* row, LONG x)
{
    const LONG width = row->row.right - row->row.left;
    if (width <= 0)
        return 0;
    // The inverse of the conversion above: pixel 200 in that row is 2000 past the left edge, less
    // 1000 for the event's later start, so offset 1000. The result may lie outside the event, and
    // the caller clamps it.
    return (NANOTIME)((double)row->span * (x - row->row.left) / width + (double)(row->leftTime - e->ntStart) + 0.5);
}

void EventSnap_Draw(HDC dc, const YQTRACKEVENT* e, const tEVENTSNAPROW* row, const RECT* clip, BOOL selected)
{
    if (!dc || !e || !row || row->span <= 0)
        return;
    // Restoring this state undoes the clip, brush and pen together.
    const int saved = SaveDC(dc);
    if (clip)
        IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    const LONG x = EventSnap_TimeToPixel(e, row);
    const LONG bottom = row->row.bottom;
    // At offset 0 the line would fall on the event's left edge, so the triangle is drawn alone.
    if (e->ntSnapOffset > 0)
        PatBlt(dc, x, row->row.top, 1, bottom - row->row.top, selected ? WHITENESS : BLACKNESS);
    const POINT triangle[3] = {{x, bottom - 1}, {x, bottom - 7}, {x + 6, bottom - 1}};
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, triangle, 3);
    RestoreDC(dc, saved);
}

BOOL EnvLane_HitTestHandle(const YQTRACKEVENT* e, const tEVENTSNAPROW* row, int x, int y)
{
    if (!e || !row || row->span <= 0)
        return FALSE;
    const LONG hx = EventSnap_TimeToPixel(e, row), hy = row->row.bottom - 1;
    // Seen from the mouse, a handle at 200 is hit from 198 to 208, and from 7 pixels above its
    // base line to 1 below. The range leans right because the triangle extends that way.
    return hx >= x - 8 && hx < x + 3 && hy >= y - 1 && hy < y + 8;
}

LRESULT EventSnap_DragMessage(HWND window, LONG_PTR, YQTRACKEVENT* e, const tEVENTSNAPROW* row, UINT message,
                              WPARAM keys, LPARAM position, tTRACKVIEW* view)
{
    if (!e || !row)
        return 0;
    // Under capture the mouse can go left of or above the window, so the coordinates are read as
    // signed.
    const int x = (short)LOWORD(position), y = (short)HIWORD(position);
    YQPROJECT* doc = projectOf(e);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (keys & MK_RBUTTON)
            break;
        g_drag.window = window;
        g_drag.press = POINT{x, y};
        g_drag.doubleClick = message == WM_LBUTTONDBLCLK;
        g_drag.lower = 0;
        g_drag.upper = e->ntLength;
        g_drag.changed = false;
        g_drag.state = kPressed;
        SetCapture(window);
        invalidateRow(window, row);
        break;
    case WM_MOUSEMOVE:
        if (GetCapture() != window || (g_drag.state != kPressed && g_drag.state != kDragging))
            break;
        if (g_drag.state == kPressed) {
            // A mouse move message can arrive without any movement, and must not turn a click into
            // a drag.
            if (x == g_drag.press.x && y == g_drag.press.y)
                break;
            g_drag.state = kDragging;
            g_drag.savedOffset = e->ntSnapOffset;
            // Beginning here and not at the press keeps a plain click out of the undo list. The
            // event is saved before dragTo changes it.
            if (doc && SUCCEEDED(Undo_BeginEventAction(doc, kUndoSnapOffset)))
                Undo_SaveEvent(doc, e, kUndoWhatEvent);
        }
        dragTo(e, row, x, y, view);
        break;
    case WM_LBUTTONUP:
        if (GetCapture() != window)
            break;
        if (g_drag.state == kPressed && view) {
            // A click without a move puts the cursor on the snap point; with Shift it extends the
            // selection.
            TrackView_SetSelection(view, e->ntStart + e->ntSnapOffset, 0, (keys & MK_SHIFT) ? TVSEL_EXTEND : 0);
        } else if (g_drag.state == kDragging && doc) {
            // The first FALSE keeps the edit, where the cancel branch passes TRUE to revert it.
            Undo_EndEventAction(doc, FALSE, FALSE);
            Project_AddRefresh(doc, kSnapRefresh);
        }
        ReleaseCapture();
        g_drag.state = kIdle;
        invalidateRow(window, row);
        invalidateFeedback(window, TRUE);
        break;
    case WM_CANCELMODE:
        if (g_drag.state == kDragging) {
            // The offset goes back before the action is reverted, which may
            // put a restored record in the event's place.
            setOffset(e, g_drag.savedOffset);
            if (doc)
                Undo_EndEventAction(doc, TRUE, FALSE);
        }
        // Capture may have passed to another window by now, and that one must keep it.
        if (GetCapture() == window)
            ReleaseCapture();
        g_drag.state = kIdle;
        InvalidateRect(window, nullptr, FALSE);
        invalidateFeedback(window, TRUE);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // A right press during a left drag is ignored, or it would overwrite the state and leave
        // the undo action open.
        if (g_drag.state == kDragging || (keys & MK_LBUTTON))
            break;
        g_drag.press = POINT{x, y};
        g_drag.window = window;
        g_drag.state = kRightPressed;
        SetCapture(window);
        break;
    case WM_RBUTTONUP:
        if (keys & MK_LBUTTON)
            break;
        if (GetCapture() == window)
            ReleaseCapture();
        g_drag.state = kIdle;
        break;
    default:
        break;
    }
    return 0;
}
