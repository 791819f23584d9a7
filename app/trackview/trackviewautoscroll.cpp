// trackviewautoscroll.cpp - edge auto-scroll of a track view while the
// mouse drags beyond its data area.  The tick runs from the UI thread's
// message loops through their one message filter, never from a timer
// thread; a right click during it toggles the four-times-slower mode.
#include <math.h>
#include "talunk/timer.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// Called in two ways. With a message it only watches for the slow-mode toggle and a finished drag,
// then lets the message through. With a null message it runs one scroll step and returns TRUE for
// as long as it wants to be called again.
BOOL CALLBACK autoScrollFilter(MSG* message, void* data)
{
    tTRACKVIEW* v = static_cast<tTRACKVIEW*>(data);
    if (message) {
        if (message->message == WM_RBUTTONDOWN)
            v->autoScrollFlags ^= TVAS_FAST;
        // A drag mode of 0 means the drag is over, so the filter takes itself out even if the
        // drag's own code did not stop it.
        if (v->dragMode == 0)
            TrackView_StopAutoScroll(v);
        return FALSE;  // the message goes on
    }
    POINT mouse{0, 0};
    GetCursorPos(&mouse);
    if (v->hwnd)
        ScreenToClient(v->hwnd, &mouse);
    if (!TrackView_AutoScrollStep(v, YqGetMillisec(), mouse))
        return FALSE;
    Sleep(5);  // another round soon, without spinning the processor
    return TRUE;
}

// -1 left of the rectangle, 1 right of it, 0 level with it.
int sideOf(LONG x, const RECT& r) { return x < r.left ? -1 : (x >= r.right ? 1 : 0); }

}  // namespace

// Called on mouse moves of a drag: starts the tick once the mouse leaves the rectangle widened by
// the margins, and stops it when the mouse is back inside. Negative margins narrow the rectangle,
// so scrolling can start before the pane's edge is reached.
void TrackView_AutoScrollCheck(tTRACKVIEW* view, int x, int y, const RECT* rect, const RECT* margins, DWORD flags)
{
    RECT& a = view->autoScrollRect;
    a = RECT{rect->left - margins->left, rect->top - margins->top, rect->right + margins->right,
             rect->bottom + margins->bottom};
    const POINT pt{x, y};
    if (PtInRect(&a, pt)) {
        TrackView_StopAutoScroll(view);
        return;
    }
    // The slow mode and the running state outlive repeated calls; the other bits come fresh from
    // the caller.
    view->autoScrollFlags = (view->autoScrollFlags & (TVAS_FAST | TVAS_RUNNING)) | (flags & 0x1F) |
                            ((flags & TVAS_PASTEND) ? TVAS_BEYOND : 0);
    // A purely horizontal scroll is not started at an end of the project. With rows in play this
    // test is skipped, as they may still have room to move.
    if ((view->autoScrollFlags & TVAS_HORZ) && !(view->autoScrollFlags & TVAS_ROWS)) {
        int side = sideOf(x, a);
        if (view->autoScrollFlags & TVAS_REVERSE)
            side = -side;
        if (side < 0 && view->leftTime <= 0)
            return;
        if (side > 0 && !(view->autoScrollFlags & TVAS_BEYOND) &&
            view->leftTime + view->viewSpan >= view->projectLength)
            return;
    }
    view->autoScrollSpeed = Prefs_Long(kSetDragScrollRate, 100);
    view->autoScrollVRate = 240;
    if (!(view->autoScrollFlags & TVAS_RUNNING)) {
        // Counting starts now, so the first step does not cover the time since an earlier drag.
        // The zero row tick lets the first row step happen at once.
        view->autoScrollLastTick = YqGetMillisec();
        view->autoScrollLastVTick = 0;
        if (Frame_SetMessageFilter(autoScrollFilter, view))
            view->autoScrollFlags |= TVAS_RUNNING;
    }
}

// The filter slot is shared, so it is emptied only if this view had its filter running.
void TrackView_StopAutoScroll(tTRACKVIEW* view)
{
    const bool running = (view->autoScrollFlags & TVAS_RUNNING) != 0;
    view->autoScrollFlags &= ~(0x4u | TVAS_RUNNING);
    if (running)
        Frame_SetMessageFilter(nullptr, nullptr);
}

BOOL TrackView_AutoScrollStep(tTRACKVIEW* view, DWORD now, POINT mouse)
{
    const RECT& a = view->autoScrollRect;
    if ((view->flags & TVF_FROZEN) || PtInRect(&a, mouse)) {
        TrackView_StopAutoScroll(view);
        return FALSE;
    }
    // With no time elapsed the one-pixel minimum below would still move the view, so the step
    // waits.
    if (now <= view->autoScrollLastTick)
        return TRUE;
    const DWORD elapsed = now - view->autoScrollLastTick;
    view->autoScrollLastTick = now;
    // Pixels to scroll per pixel of distance. At speed 100 and 20 ms elapsed this is 1.0, so a
    // mouse 12 pixels outside scrolls 12; with TVAS_FAST set it is 0.25 and scrolls 3.
    const double g = (double)view->autoScrollSpeed * elapsed / ((view->autoScrollFlags & TVAS_FAST) ? 8000 : 2000);
    LONG vStep = 0;
    if (view->autoScrollFlags & TVAS_ROWS) {
        // A rate of 240 gives one row every 250 ms, however far out the mouse is.
        const DWORD period = 60000 / (view->autoScrollVRate > 0 ? view->autoScrollVRate : 240);
        if (mouse.y < a.top || mouse.y >= a.bottom) {
            if (view->autoScrollLastVTick == 0 || now - view->autoScrollLastVTick >= period) {
                vStep = mouse.y < a.top ? -view->topRowHeight : view->topRowHeight;
                view->autoScrollLastVTick = now;
            }
        }
    }
    LONG dx = 0;
    bool blocked = false;
    if (view->autoScrollFlags & TVAS_HORZ) {
        if (mouse.x < a.left) {
            const LONG d = (LONG)floor(g * (mouse.x - a.left) + 0.5);
            dx = d < -1 ? d : -1;
        } else if (mouse.x >= a.right) {
            const LONG d = (LONG)floor(g * (mouse.x - a.right) + 0.5);
            dx = d > 1 ? d : 1;
        }
        if (view->autoScrollFlags & TVAS_REVERSE)
            dx = -dx;
        const NANOTIME reference = view->dragLimits[0], start = view->dragLimits[1], end = view->dragLimits[2];
        if (dx < 0 && !(view->leftTime > 0 && start - view->viewSpan / 2 < reference))
            blocked = true;
        if (dx > 0 && !(((view->autoScrollFlags & TVAS_BEYOND) || view->leftTime + view->viewSpan < view->projectLength) &&
                        end + view->viewSpan / 2 > reference))
            blocked = true;
        if (blocked)
            dx = 0;
    }
    if (blocked && vStep == 0) {
        TrackView_StopAutoScroll(view);
        return FALSE;
    }
    if (dx == 0 && vStep == 0)
        return TRUE;  // level with the rectangle: wait
    // Pixels to time: with a span of 8000 over 800 pixels, dx 12 gives 120.
    const NANOTIME delta = (NANOTIME)floor((double)view->viewSpan * dx / view->scaleWidth + 0.5);
    TrackView_EnsureTimeVisible(view, delta, vStep);
    // The mouse may be resting while the view moves beneath it, so the pane that was hit is told
    // to bring its drag up to date.
    tTVPANE* p = hitPane(view, view->hitCode);
    if (p && p->paneClass && p->paneClass->Message)
        p->paneClass->Message(view, p, TVPM_AUTOSCROLL, 0, MAKELPARAM(mouse.x, mouse.y));
    if ((view->autoScrollFlags & TVAS_UPDATE) && view->hwnd)
        UpdateWindow(view->hwnd);
    return TRUE;
}
