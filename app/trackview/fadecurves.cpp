// fadecurves.cpp - the fade curves and gain line drawn over an audio
// event's waveform, the handles of an event's fades and gain under the
// mouse, their cursors, and dragging a handle with one undo step.
#include "eventpaintinternal.h"
#include "talun/fademenu.h"
#include "talun/project.h"
#include "talun/undo.h"

using namespace trackview;

namespace {

const LONG kHandleSlop = 5;     // pixels around a handle or the gain line
const LONG kFadeUndoCode = 92;  // undo action of fade and gain edits

// The values of view->dragMode. kDragMoving also means that an undo action is open, which endDrag
// relies on to close it. kDragPressed is a press that hasn't moved far enough yet.
enum : LONG { kDragNone = 0, kDragPressed = 1, kDragMoving = 4, kDragRight = 12 };
// One of the two is set for a drag: kGainOnly ignores sideways movement, kKeepGain ignores
// vertical movement.
enum : DWORD { kGainOnly = 0x1, kKeepGain = 0x2 };

// The one handle drag of the program.
struct HandleDrag {
    DWORD state = 0;
    double savedGain = 0;
    // The handle's time at the press, counted from the event's start. The limits below bound the
    // change from this time, not the time itself.
    NANOTIME fadeTime = 0;
    NANOTIME smallest = 0, largest = 0;
    // The fades as they were at the press. moveHandle adds the change to these, so rounding
    // doesn't build up from one mouse move to the next.
    YQFADE saved{};
    // The distance from the mouse to the handle at the press, added to later positions so that the
    // handle doesn't jump to the pointer.
    LONG offsetX = 0, offsetY = 0;
    YQTRACKEVENT* event = nullptr;
};
HandleDrag g_drag;

bool within(NANOTIME a, NANOTIME b, NANOTIME tolerance) { return (a > b ? a - b : b - a) <= tolerance; }

// The y of a level for a piece of a fade, from the event's gain line.
LONG levelY(YQTRACKEVENT* e, float level) { return EventFade_GainToY(e, level > 0 ? e->Fade.dGain : 0.0); }

// Draws one side's ramp at its full extent, which may begin before the segment: with a segment at
// 1000, a ramp offset of 200 and a ramp length of 300 it runs from 800 to 1300. A side without an
// event or curve draws nothing, nor does a ramp that falls within one pixel column.
void drawHalf(HDC dc, tEVENTPAINTLIST* list, const YQRENDERSEGMENT* seg, const YQSEGSIDE* half)
{
    if (!half->pEvent || half->iCurve == 0)
        return;
    const LONG x0 = TrackPaint_TimeToX(list, seg->ntStart - half->ntRampOffset);
    const LONG x1 = TrackPaint_TimeToX(list, seg->ntStart + half->ntRampLength);
    if (x0 == x1)
        return;
    RECT points{x0, levelY(half->pEvent, half->flStartLevel), x1, levelY(half->pEvent, half->flEndLevel)};
    // EventFade_CurveTo draws from the current position, so the pen has to be put at the start
    // first.
    MoveToEx(dc, points.left, points.top, nullptr);
    EventFade_CurveTo(dc, &points, half->iCurve);
}

YQPROJECT* docOf(YQTRACKEVENT* e) { return e && e->pTrack ? e->pTrack->pProject : nullptr; }

// Closes the undo action only if the drag got as far as moving, since a mere press opens none. The
// document is looked up through g_drag.event, so that must be cleared after the undo call.
void endDrag(tTRACKVIEW* view, bool commit)
{
    if (view->dragMode == kDragMoving)
        Undo_EndEventAction(docOf(g_drag.event), commit ? FALSE : TRUE, FALSE);
    // GetCapture returns null when no window has the capture, which would equal the handle of a
    // view without a window. The second test rules that out.
    if (GetCapture() == view->hwnd && view->hwnd)
        ReleaseCapture();
    view->dragMode = kDragNone;
    g_drag.event = nullptr;
    EventPaint_HideInfoBox(view);
}

void pressHandle(tTRACKVIEW* view, YQTRACKEVENT* e, DWORD code, LONG x, LONG y, bool doubleClick)
{
    view->dragStartX = view->lastMouseX = x;
    view->dragStartY = view->lastMouseY = y;
    view->flags = doubleClick ? (view->flags | TVF_DOUBLECLICK) : (view->flags & ~TVF_DOUBLECLICK);
    view->dragMode = kDragNone;
    g_drag = HandleDrag{};
    g_drag.event = e;
    g_drag.state = kGainOnly;
    g_drag.saved = e->Fade;
    g_drag.savedGain = e->Fade.dGain;
    const NANOTIME length = e->ntLength;
    // A fade-in of 300 in an event of 1000 may change by -300 to 700. For a fade-out the handle's
    // time is the length less the fade: with 200 it is 800, and the change may run from -800 to
    // 200.
    if (code == EFH_XFADEIN || code == EFH_XFADEIN2 || code == EFH_FADEIN) {
        g_drag.fadeTime = e->Fade.ntIn;
        g_drag.smallest = e->Fade.ntIn > 0 ? -e->Fade.ntIn : 0;
        g_drag.largest = length - e->Fade.ntIn > 0 ? length - e->Fade.ntIn : 0;
        g_drag.state = kKeepGain;
    } else if (code == EFH_XFADEOUT || code == EFH_FADEOUT) {
        g_drag.fadeTime = length - e->Fade.ntOut;
        g_drag.smallest = e->Fade.ntOut - length < 0 ? e->Fade.ntOut - length : 0;
        g_drag.largest = e->Fade.ntOut > 0 ? e->Fade.ntOut : 0;
        g_drag.state = kKeepGain;
    }
    g_drag.offsetX = EventFade_TimeToX(e, g_drag.fadeTime) - x;
    g_drag.offsetY = EventFade_GainToY(e, g_drag.savedGain) - y;
    view->dragMode = kDragPressed;
    // The read-out box follows the drag inside the event's row.
    if (e->pTrack)
        EventPaint_ShowInfoBox(view, e, &TrackRow_Get(e->pTrack)->rect);
    if (view->hwnd)
        SetCapture(view->hwnd);
}

// Turns a mouse position into new fades, working from the press state in g_drag. The position is
// first held to the event's visible rectangle, then the time change to the limits set by
// pressHandle.
void moveHandle(tTRACKVIEW* view, YQTRACKEVENT* e, DWORD code, LONG mouseX, LONG mouseY)
{
    YQFADE fade = e->Fade;
    const tEVENTVIEWSTATE* vs = EventView_Get(e);
    LONG x = mouseX + g_drag.offsetX, y = mouseY + g_drag.offsetY;
    x = x < vs->visibleRect.left ? vs->visibleRect.left : (x > vs->visibleRect.right + 1 ? vs->visibleRect.right + 1 : x);
    y = y < vs->visibleRect.top ? vs->visibleRect.top : (y > vs->visibleRect.bottom + 1 ? vs->visibleRect.bottom + 1 : y);
    NANOTIME change = 0;
    if (!(g_drag.state & kGainOnly)) {
        const NANOTIME t = EventFade_XToTime(e, x);
        change = t - g_drag.fadeTime;
        change = change < g_drag.smallest ? g_drag.smallest : (change > g_drag.largest ? g_drag.largest : change);
    }
    const double gain = (g_drag.state & kKeepGain) ? g_drag.savedGain : EventFade_YToGain(e, y);
    const NANOTIME length = e->ntLength;
    switch (code) {
    case EFH_XFADEIN:
    case EFH_XFADEIN2:
    case EFH_FADEIN:
        fade.ntIn = g_drag.saved.ntIn + change;
        // The two fades may not overlap, so the one being dragged pushes the other back. In an
        // event of 1000, a fade-in of 700 cuts a fade-out of 400 down to 300. The fade-out case
        // does the same the other way round.
        if (fade.ntIn + fade.ntOut > length)
            fade.ntOut = length - fade.ntIn;
        if (code == EFH_FADEIN)
            fade.dGain = (float)gain;
        break;
    case EFH_XFADEOUT:
    case EFH_FADEOUT:
        fade.ntOut = g_drag.saved.ntOut - change;
        if (fade.ntIn + fade.ntOut > length)
            fade.ntIn = length - fade.ntOut;
        if (code == EFH_FADEOUT)
            fade.dGain = (float)gain;
        break;
    case EFH_GAIN:
        fade.dGain = (float)gain;
        break;
    default:
        return;
    }
    Event_SetFades(e, &fade);
    Undo_MarkEventActionChanged(docOf(e));
    if (view->hwnd)
        TrackView_Invalidate(view, 0);
    EventPaint_UpdateInfoBox(view);
}

}  // namespace

// Leaves 2 pixels of the height out of the scale. In a rectangle from 10 to 112, gain 1 lies at
// 10, gain 0.5 at 60 and gain 0 at 110.
LONG EventFade_GainToY(YQTRACKEVENT* event, double gain)
{
    const RECT& r = EventView_Get(event)->visibleRect;
    return r.bottom - (LONG)roundAway((r.bottom - r.top - 2) * gain) - 2;
}

// The reverse of EventFade_GainToY, held to 0 to 1: in a rectangle from 10 to 112, y 60 gives 50 /
// 100 = 0.5.
double EventFade_YToGain(YQTRACKEVENT* event, LONG y)
{
    const RECT& r = EventView_Get(event)->visibleRect;
    if (r.bottom == r.top)
        return 0;
    const double g = (double)(r.bottom - y - 2) / (r.bottom - r.top - 2);
    return g < 0 ? 0 : (g > 1 ? 1 : g);
}

// The result counts from the event's start, not the project's. With the visible part at x 100, 200
// pixels wide, 4000 long and starting at 5000, and the event at 4000, x 150 gives 1000 + 5000 -
// 4000 = 2000.
NANOTIME EventFade_XToTime(YQTRACKEVENT* event, LONG x)
{
    const tEVENTVIEWSTATE* vs = EventView_Get(event);
    if (vs->visibleWidth <= 0)
        return 0;
    return (NANOTIME)roundAway((double)(x - vs->visibleRect.left) * vs->visibleLength / vs->visibleWidth +
                               vs->visibleStart - event->ntStart);
}

// The reverse of EventFade_XToTime, but it cuts off the fraction instead of rounding and limits
// the result to the signed 16-bit range. An event with no visible length gives its left edge.
LONG EventFade_TimeToX(YQTRACKEVENT* event, NANOTIME time)
{
    const tEVENTVIEWSTATE* vs = EventView_Get(event);
    if (vs->visibleLength <= 0)
        return vs->visibleRect.left;
    const double x = vs->visibleRect.left +
                     trunc((double)vs->visibleWidth / vs->visibleLength * (double)(time + event->ntStart - vs->visibleStart));
    return x < -0x8000 ? -0x8000 : (x > 0x7FFF ? 0x7FFF : (LONG)x);
}

NANOTIME EventFade_PixelsToTime(YQTRACKEVENT* event, LONG pixels)
{
    const tEVENTVIEWSTATE* vs = EventView_Get(event);
    if (vs->visibleWidth <= 0)
        return 0;
    return (NANOTIME)roundAway((double)vs->visibleLength / vs->visibleWidth * pixels);
}

// Draws from the current position to the right and bottom of p. Curve 1 is a straight line, 2
// changes fast and then levels off at the end, and -2 starts level and changes fast towards the
// end. Other values draw nothing.
void EventFade_CurveTo(HDC dc, const RECT* p, LONG curve)
{
    const LONG x0 = p->left, y0 = p->top, x1 = p->right, y1 = p->bottom;
    if (curve == 1) {
        LineTo(dc, x1, y1);
    } else if (curve == 2) {
        const POINT c[3] = {{(x1 + 2 * x0) / 3, (y0 + 2 * y1) / 3}, {(x0 + 2 * x1) / 3, y1}, {x1, y1}};
        PolyBezierTo(dc, c, 3);
    } else if (curve == -2) {
        const POINT c[3] = {{(x1 + 2 * x0) / 3, y0}, {(x0 + 2 * x1) / 3, (y1 + 2 * y0) / 3}, {x1, y1}};
        PolyBezierTo(dc, c, 3);
    }
}

void EventFade_DrawCurves(HDC dc, const RECT*, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list)
{
    const YQRENDERSEGMENT* seg = item->segment;
    YQTRACKEVENT* e = seg ? seg->A.pEvent : nullptr;
    if (!e)
        return;
    if (item->flags & EPI_FADE) {
        // The pens belong to the list and must be set there before this runs. In a crossfade both
        // curves get the selected pen if either event is selected.
        SelectObject(dc, (item->flags & (EPI_SELECTED | EPI_SELECTED2)) ? list->fadePenSelected : list->fadePen);
        drawHalf(dc, list, seg, &seg->A);
        drawHalf(dc, list, seg, &seg->B);
    } else if (pref(EVPREF_XFADEMODE, 2) >= 2 && e->Fade.dGain != 1.0f) {
        SelectObject(dc, (item->flags & EPI_SELECTED) ? list->fadePenSelected : list->fadePen);
        const LONG y = EventFade_GainToY(e, e->Fade.dGain);
        MoveToEx(dc, item->rect.left, y, nullptr);
        // LineTo leaves out its end point, hence the extra pixel.
        LineTo(dc, item->rect.right + 1, y);
    }
}

// The order of the tests settles overlaps: the fade-in handle, then the fade-out handle, then the
// gain line. Both time and height tolerances come from kHandleSlop, the former converted at the
// event's current zoom.
DWORD EventFade_HitTestHandles(tTRACKVIEW*, const YQRENDERSEGMENT* seg, DWORD, LONG y, NANOTIME t)
{
    YQTRACKEVENT* a = seg ? seg->A.pEvent : nullptr;
    if (!a)
        return EFH_NONE;
    const YQTRACKEVENT* b = seg->B.pEvent;
    const tEVENTVIEWSTATE* vs = EventView_Get(a);
    const NANOTIME tol = EventFade_PixelsToTime(a, kHandleSlop);
    const LONG gy = EventFade_GainToY(a, a->Fade.dGain);
    const bool nearGain = y >= gy - kHandleSlop && y <= gy + kHandleSlop;
    const bool atTop = y >= vs->visibleRect.top - 2 && y <= vs->visibleRect.top + 6;
    const NANOTIME segEnd = seg->ntStart + seg->ntLength;
    const NANOTIME aEnd = eventEnd(a);
    // In the segment where the event starts, the handle of an existing fade-in is looked for at
    // the segment's end. Without a fade-in it sits at the event's start, near the top edge. The
    // fade-out test below mirrors this.
    if (a->ntStart == seg->ntStart) {
        if (a->Fade.ntIn <= 0) {
            if (within(t, a->ntStart, tol) && atTop)
                return EFH_FADEIN;
        } else if (within(t, segEnd, tol)) {
            if (nearGain)
                return EFH_FADEIN;
            return (b && aEnd >= eventEnd(b)) ? EFH_XFADEIN2 : EFH_XFADEIN;
        }
    }
    if (aEnd == segEnd) {
        if (a->Fade.ntOut > 0) {
            if (within(t, seg->ntStart, tol))
                return nearGain ? EFH_FADEOUT : EFH_XFADEOUT;
        } else if (within(t, aEnd, tol) && atTop) {
            return EFH_FADEOUT;
        }
    }
    if (pref(EVPREF_XFADEMODE, 2) <= 1)
        return EFH_NONE;
    // Keeps the catch zone of the gain line from reaching more than 2 pixels above the event: with
    // the line at 100 and the top at 98, it starts at 96 and not at 95.
    const LONG upper = gy - kHandleSlop > vs->visibleRect.top - 2 ? gy - kHandleSlop : vs->visibleRect.top - 2;
    if (vs->visibleHeight <= pref(EVPREF_MINENVHEIGHT, 30) || y < upper || y > gy + kHandleSlop)
        return EFH_NONE;
    // Near an end of the event, a press on the gain line takes the fade handle if that fade is
    // missing or shorter than the tolerance. Elsewhere on the line it takes the gain.
    if (a->Fade.ntIn <= tol && within(t, a->ntStart, tol))
        return EFH_FADEIN;
    if (a->Fade.ntOut < 0)
        return EFH_GAIN;
    if (a->Fade.ntOut <= tol && within(t, aEnd, tol))
        return EFH_FADEOUT;
    return EFH_GAIN;
}

UINT EventFade_CursorForHandle(DWORD code)
{
    switch (code) {
    case EFH_XFADEIN:
    case EFH_XFADEIN2:
    case EFH_FADEIN:
        return 118;
    case EFH_XFADEOUT:
    case EFH_FADEOUT:
        return 119;
    case 6:
    case 7:
    case EFH_GAIN:
        return 223;
    default:
        return 0x7F00;
    }
}

// True from the press of the left button, before any movement, until endDrag. A right-button press
// doesn't set the event and so doesn't count.
BOOL EventFade_IsDragging(void) { return g_drag.event != nullptr; }

// Runs the drag from the view's hotEvent and hitCode: a left press records the start, the first
// real movement opens the undo action, later moves change the event, and the release or a cancel
// closes it. Without a hot event the messages are ignored.
LRESULT EventFade_DragMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD code = view->hitCode & 0xFF;
    YQTRACKEVENT* e = view->hotEvent;
    if (!e)
        return 0;
    // While the mouse is captured its position can be left of or above the window. The casts keep
    // such values negative: 0xFFFF becomes -1 and not 65535.
    const LONG x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const bool captured = view->hwnd && GetCapture() == view->hwnd;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if ((wParam & MK_RBUTTON) || code < 1 || code > 8)
            break;
        pressHandle(view, e, code, x, y, message == WM_LBUTTONDBLCLK);
        break;
    case WM_MOUSEMOVE:
        if (!captured || g_drag.event != e)
            break;
        view->lastMouseX = x;
        view->lastMouseY = y;
        if (view->dragMode == kDragPressed) {
            // A movement of one pixel either way is still a click, so it leaves no undo step.
            if (labs(x - view->dragStartX) <= 1 && labs(y - view->dragStartY) <= 1)
                break;
            view->dragMode = kDragMoving;
            // The event is saved before moveHandle first changes it, so the undo step holds the
            // state from before the drag. The same message then goes on to moveHandle, so the
            // first movement isn't lost.
            Undo_BeginEventAction(docOf(e), kFadeUndoCode);
            Undo_SaveEvent(docOf(e), e, 2);
        }
        if (view->dragMode == kDragMoving)
            moveHandle(view, e, code, x, y);
        break;
    case WM_LBUTTONUP:
        if (captured && g_drag.event)
            endDrag(view, true);
        break;
    case WM_CANCELMODE:
        if (g_drag.event) {
            endDrag(view, false);
            // endDrag doesn't repaint, so the view is invalidated here.
            if (view->hwnd)
                TrackView_Invalidate(view, TVI_ALL);
        }
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // A right press is taken only when no drag is under way and the left button is up, so it
        // can't replace a running left drag.
        if (view->dragMode == kDragNone && !(wParam & MK_LBUTTON)) {
            view->dragStartX = x;
            view->dragStartY = y;
            view->flags &= ~TVF_DOUBLECLICK;
            view->dragMode = kDragRight;
            if (view->hwnd)
                SetCapture(view->hwnd);
        }
        break;
    case WM_RBUTTONUP:
        if (!(wParam & MK_LBUTTON)) {
            // Decided before the capture and the mode are cleared, because it depends on both. The
            // menu then opens with the drag already over.
            const bool menu = captured && view->dragMode == kDragRight;
            if (captured)
                ReleaseCapture();
            view->dragMode = kDragNone;
            if (menu)
                EventFade_ShowTypeMenu(view, e, view->hwnd, x, y, code);
        }
        break;
    default:
        break;
    }
    return 0;
}
