// trackview.cpp - the track view's record, its panes, its window class and
// the routing of its window's messages to the panes and the owner.  The
// window registers the view's services under its handle when it is made
// and withdraws them when it goes.
#include <string.h>
#include "trackviewinternal.h"

using namespace trackview;

namespace trackview {

void defaultTimeFormat(_yqposfmt* f)
{
    f->type = YQPOSFMT_TIME;
    f->sampleRate = 44100;
    f->frameRate = 29.97;
    f->tempo = 120;
    f->reserved = 4;
    f->beatsPerMeasure = 4;
    f->ticksPerBeat = 960;
}

// While the view follows playback, the play position stands in for the selection anchor, so
// callers get one time to measure from in both states.
NANOTIME referenceTime(tTRACKVIEW* v)
{
    if (inPlayFollow(v))
        return v->playPosition;
    return v->selAnchor;
}

void addPendingRefresh(DWORD bits)
{
    // The word may be null, and then the bits are dropped. The atomic OR adds the new bits to
    // those already waiting, so requests made together from several threads do not erase each
    // other.
    if (DWORD* word = MainFrame_GetPendingRefreshWord())
        InterlockedOr(reinterpret_cast<volatile LONG*>(word), (LONG)bits);
}

}  // namespace trackview

namespace {

// Takes nothing from the remaining rectangle. The zero size makes layoutPane empty the pane's
// rectangle, so an unfilled slot is never hit by the mouse.
void emptyLayout(tTRACKVIEW*, tTVPANE* p, RECT* remaining)
{
    p->paneRect.left = remaining->left;
    p->paneRect.top = remaining->top;
    p->paneWidth = 0;
    p->paneHeight = 0;
}

LRESULT emptyMessage(tTRACKVIEW* v, tTVPANE*, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window handle comes from the view, since pane messages do not carry one. With no window
    // the message counts as handled with 0.
    return v->hwnd ? DefWindowProcA(v->hwnd, message, wParam, lParam) : 0;
}

void emptyPaint(tTRACKVIEW*, tTVPANE*, HDC, const RECT*) {}

// The services of one view window, reached through its handle.
void svcPlayStarted(HTRACKVIEW v, NANOTIME position) { TrackView_PlayStarted(v, position); }
void svcPlayStopped(HTRACKVIEW v) { TrackView_PlayStopped(v); }
void svcSetPlayPosition(HTRACKVIEW v, NANOTIME position) { TrackView_ShowPlayPosition(v, position); }
void svcClearPositionBox(HTRACKVIEW v) { TrackView_Invalidate(v, TVI_TIMEBOXES | TVI_NODATA); }
void svcRefreshVideoRuler(HTRACKVIEW v, NANOTIME) { TrackView_Invalidate(v, TVI_PANE5 | TVI_NODATA); }
NANOTIME svcGetCursor(HTRACKVIEW v) { return v->selAnchor; }
// Both pointers must be valid, as the length is read back here. An empty selection is reported as
// start 0, length 0 and FALSE, whatever start the view itself gave.
BOOL svcGetSelection(HTRACKVIEW v, NANOTIME* start, NANOTIME* length)
{
    TrackView_GetSelectionRange(v, start, length);
    if (*length == 0)
        *start = 0;
    return *length != 0;
}
void svcFreeze(HTRACKVIEW v) { TrackView_Freeze(v); }
void svcUnfreeze(HTRACKVIEW v)
{
    // The freeze is lifted first. The relayout then sends the stored client size through WM_SIZE
    // again and invalidates everything.
    TrackView_Unfreeze(v);
    TrackView_Relayout(v);
}
void svcInvalidateAndRelayout(HTRACKVIEW v, int flags) { TrackView_InvalidateRelayout(v, flags != 0); }
NANOTIME svcProjectLength(HTRACKVIEW v) { return v->projectLength; }
void svcSelectTimeRange(HTRACKVIEW v, NANOTIME start, NANOTIME length) { TrackView_SelectRange(v, start, length); }

// After the scale height changed: the vertical scale (or the fixed row)
// survives the resize.  The rows keep their pixels per content unit (the
// span grows and shrinks with the height), so that a view made short for
// a moment (a pane docked beside it, the video ruler lane shown) does not
// leave its rows squeezed: a level taken back from the clamped level of
// the short height would keep them so for good.
void reapplyVertical(tTRACKVIEW* v, LONG oldHeight)
{
    const bool fixedRows = (v->flags & TVF_FIXEDROWS) != 0;
    // By default the offset stays where it is and only the span is worked out again. With fixed
    // rows the offset is rebuilt from the row number, as each row is one scale height tall: row 3
    // at height 200 starts at 600.
    LONG offset = v->vScroll, span;
    if (v->pane3.paneFlags & TVBAR_LEVELONLY) {
        v->vZoomLevelMax = 24;
        span = v->vScaleHeight;
        if (fixedRows)
            offset = v->firstRow * v->vScaleHeight;
    } else {
        // The deepest level the new height can show.
        v->vZoomLevelMax = v->vScaleHeight - 21 > 0 ? v->vScaleHeight - 21 : 0;
        if (fixedRows) {
            offset = v->firstRow * v->vScaleHeight;
            span = v->vScaleHeight;
        } else if (v->vSpan > 0 && oldHeight > 1) {
            // Scales the span by new over old height, rounded to nearest. A span of 400 at height
            // 200 becomes (400 * 100 + 100) / 200 = 200 at height 100, so still 2 units per pixel.
            // The 64-bit product keeps large spans from overflowing.
            span = (LONG)(((LONGLONG)v->vSpan * v->vScaleHeight + oldHeight / 2) / oldHeight);
        } else {
            // No usable earlier ratio exists, either because no span was set yet or because the
            // old height was still 1, so the span comes from the zoom level instead.
            span = TrackView_VLevelToSpan(v, v->vZoomLevel);
        }
    }
    TrackView_SetVerticalScroll(v, offset, span, 0x5);
}

// The pane's class sets left, top, width and height and cuts its share off the remaining
// rectangle. Right and bottom are derived here, so a class need not fill them in.
void layoutPane(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    if (p->paneClass && p->paneClass->Layout)
        p->paneClass->Layout(v, p, remaining);
    p->paneRect.right = p->paneRect.left + p->paneWidth;
    p->paneRect.bottom = p->paneRect.top + p->paneHeight;
    // A pane without area gets an all-zero rectangle, which PtInRect never matches, so hit testing
    // passes it by.
    if (p->paneWidth <= 0 || p->paneHeight <= 0)
        SetRectEmpty(&p->paneRect);
}

// Destroys the panes that were created, the last first (slot order 1..15,
// then the data pane, as index 16).
void destroyPanes(tTRACKVIEW* v, int created)
{
    // The argument is one past the last index to destroy. After a failure at index 5 it is 5, so
    // panes 4 to 1 go and the failed one is not called. TV_PANES + 1 includes the data pane. The
    // loop stops at 1 because panes[0] is the data pane again.
    for (int i = created - 1; i >= 1; --i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        // One class function does both jobs: a last argument of 0 makes the pane, 1 destroys it.
        if (p->paneClass && p->paneClass->Create)
            p->paneClass->Create(v, p, 1);
    }
}

// Makes the panes first, then ties the view to the window, then registers the services. Each
// failure undoes the steps before it, so a FALSE return leaves no pane made and no handle stored.
BOOL onCreate(tTRACKVIEW* v, HWND hwnd)
{
    for (int i = 1; i <= TV_PANES; ++i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        if (p->paneClass && p->paneClass->Create && !p->paneClass->Create(v, p, 0)) {
            // The panes made before the one that failed go again.
            destroyPanes(v, i);
            return FALSE;
        }
    }
    v->hwnd = hwnd;
    // From here on TrackView_WndProc finds the view and routes messages to it. Earlier ones, apart
    // from WM_CREATE, go to the default procedure.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)v);
    if (FAILED(TrackView_RegisterServices(v, &kServices, nullptr))) {
        // Clearing the pointer matters because a failed WM_CREATE still leads to WM_DESTROY. With
        // no view found there, onDestroy does not run and the panes are not destroyed a second
        // time.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        v->hwnd = nullptr;
        destroyPanes(v, TV_PANES + 1);
        return FALSE;
    }
    TrackView_CreateTooltip(v);
    TrackView_ScrollTo(v, v->leftTime, v->viewSpan, 1);
    EnvEdit_Bind(&v->envEditContext, hwnd, EnvLane_FormatStatusText, v->project, FALSE);
    return TRUE;
}

// Embedded mode: the owner creates and destroys the panes itself.
LRESULT onEmbeddedCreate(tTRACKVIEW* v, HWND hwnd)
{
    v->hwnd = hwnd;
    if (FAILED(TrackView_RegisterServices(v, &kServices, nullptr))) {
        v->hwnd = nullptr;
        // An answer of -1 to WM_CREATE makes the window's creation fail.
        return -1;
    }
    TrackView_CreateTooltip(v);
    EnvEdit_Bind(&v->envEditContext, hwnd, EnvLane_FormatStatusText, v->project, FALSE);
    return 0;
}

void onEmbeddedDestroy(tTRACKVIEW* v)
{
    // The services are withdrawn before anything else is taken down, so callers that look them up
    // stop finding this view while its state is being cleared.
    TrackView_RegisterServices(v, nullptr, nullptr);
    EnvEdit_Bind(&v->envEditContext, nullptr, nullptr, nullptr, TRUE);
    TrackView_SetHotRect(v, nullptr, 0, nullptr, nullptr);
    // The timer belongs to the window, so it must be killed while the handle is still stored; the
    // handle is cleared a few steps below.
    if (v->timerCallback && v->hwnd)
        KillTimer(v->hwnd, 2);
    v->timerCallback = nullptr;
    TrackView_StopAutoScroll(v);
    v->tooltip = nullptr;
    v->hwnd = nullptr;
    TrackView_Unfreeze(v);
    TrackView_FreeTempBuffer(v);
}

void onDestroy(tTRACKVIEW* v, HWND hwnd)
{
    TrackView_RegisterServices(v, nullptr, nullptr);
    TrackView_SetHotRect(v, nullptr, 0, nullptr, nullptr);
    TrackView_StopAutoScroll(v);
    EnvEdit_Bind(&v->envEditContext, nullptr, nullptr, nullptr, TRUE);
    // Later messages to this window, such as WM_NCDESTROY, find no view and go to the default
    // procedure.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (v->timerCallback)
        KillTimer(hwnd, 2);
    v->timerCallback = nullptr;
    v->tooltip = nullptr;
    v->hwnd = nullptr;
    // The loop starts at 1 because panes[0] points at the data pane, which is destroyed on its own
    // after the others. The stored window handle is already null here, so a pane's destroy code
    // cannot count on it.
    for (int i = 1; i < TV_PANES; ++i) {
        tTVPANE* p = v->panes[i];
        if (p->paneClass && p->paneClass->Create)
            p->paneClass->Create(v, p, 1);
    }
    if (v->dataPane.paneClass && v->dataPane.paneClass->Create)
        v->dataPane.paneClass->Create(v, &v->dataPane, 1);
    TrackView_Unfreeze(v);
    TrackView_FreeTempBuffer(v);
}

// Sends a message to the pane named by a hit code. When that pane or its message function is
// absent, the default procedure answers, or 0 if there is no window.
LRESULT toPane(tTRACKVIEW* v, DWORD hit, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTVPANE* p = hitPane(v, hit);
    if (p && p->paneClass && p->paneClass->Message)
        return p->paneClass->Message(v, p, message, wParam, lParam);
    return v->hwnd ? DefWindowProcA(v->hwnd, message, wParam, lParam) : 0;
}

// The wheel scrolls the rows, a row for each notch (with Shift the time, a
// tenth of the visible span for each notch); the panes beside the rows
// follow the scroll.
LRESULT onWheel(tTRACKVIEW* v, WPARAM wParam)
{
    // The high word is signed: turning the wheel towards the user gives a negative delta, which
    // the cast to short keeps.
    const int delta = (short)HIWORD(wParam);
    if (delta == 0)
        return 0;
    int notches = delta / WHEEL_DELTA;
    // Fine wheels send less than a whole notch. A delta of 30 divides to 0 and is counted as one
    // full notch in its direction; 360 counts as 3.
    if (notches == 0)
        notches = delta > 0 ? 1 : -1;
    if (LOWORD(wParam) & MK_SHIFT) {
        // Turning the wheel up asks for an earlier time. With a visible span of 10 seconds, two
        // notches up pass minus 2 seconds.
        TrackView_EnsureTimeVisible(v, -(NANOTIME)notches * (v->viewSpan / 10), 0);
        return 0;
    }
    // Row by row: each step moves by the height of the row then at the top.
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        // Without a known row height the step is a quarter of the visible span.
        LONG step = v->topRowHeight > 0 ? v->topRowHeight : v->vSpan / 4;
        if (notches > 0 && v->firstRow > 0) {
            // Up: by the height of the row above the top one.
            LONG top = v->vScroll - 1, height = 0;
            if (top >= 0) {
                // The lookup replaces the position with the top of the row that holds it. With the
                // scroll at 300 and a row starting at 220, position 299 gives 220 and a step of
                // 80. If the scroll stands inside a row, the step goes back to that row's own top.
                Timeline_TrackAtY(v, &top, &height);
                if (v->vScroll - top > 0)
                    step = v->vScroll - top;
            }
        }
        // Stops as soon as a step is zero or the view reports that it did not move, so remaining
        // notches are not spent at the end of the rows.
        if (step <= 0 || !TrackView_EnsureTimeVisible(v, 0, notches > 0 ? -step : step))
            break;
    }
    return 0;
}

LRESULT onMouse(tTRACKVIEW* v, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The wheel is split off before the coordinates are read, because its message carries screen
    // coordinates while the others carry client ones.
    if (message == WM_MOUSEWHEEL)
        return onWheel(v, wParam);
    // Casting to short keeps the sign: during a capture the mouse may be left of or above the
    // window, which gives negative coordinates.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        // Alt already held at the press is marked as part of the drag, so that its release goes to
        // the pane and does not open the menu bar.
        if (v->flags & TVF_ALTDOWN)
            v->flags |= TVF_ALTINDRAG;
        // A stale hit code is renewed before the press is routed, but not during a drag, which
        // must stay with the pane it began in.
        if ((v->flags & TVF_HITSTALE) && v->dragMode == 0)
            TrackView_UpdateHitTest(v, x, y);
        if (v->flags & TVF_TIPACTIVE) {
            v->flags &= ~TVF_TIPWANTED;
            TrackView_UpdateTooltip(v);
        }
        tTVPANE* p = hitPane(v, v->hitCode);
        // Panes that do not take the focus leave this at 0, which is the data pane. A focusable
        // pane may answer with a number above 16 to leave the focus where it is.
        LONG focus = 0;
        if (p && (p->paneFlags & TVPANEF_FOCUSABLE) && p->paneClass && p->paneClass->Focus)
            focus = (LONG)p->paneClass->Focus(v, p, TVPM_FOCUS, 0, (LPARAM)v->hitCode);
        if (focus <= 16)
            TrackView_SetFocusPane(v, focus);
    }
    // While this window holds the capture the hit code stays frozen, so the moves of a drag keep
    // going to the same pane even outside its rectangle.
    if (message == WM_MOUSEMOVE && GetCapture() != v->hwnd)
        TrackView_UpdateHitTest(v, x, y);
    // The masked bits hold the pane index. A hot code of 0x50002 and a hit code of 0x80001 differ
    // there, so the highlight is dropped; codes within one pane leave it alone.
    if (message == WM_MOUSEMOVE && v->hotHitCode != 0 && ((v->hotHitCode ^ v->hitCode) & 0xF0000))
        TrackView_SetHotRect(v, nullptr, 0, nullptr, nullptr);
    if ((v->flags & TVF_TIPACTIVE) && v->tooltip) {
        MSG relay{v->hwnd, message, wParam, lParam, (DWORD)GetMessageTime(), {x, y}};
        SendMessageA(v->tooltip, TTM_RELAYEVENT, 0, (LPARAM)&relay);
    }
    return toPane(v, v->hitCode, message, wParam, lParam);
}

}  // namespace

namespace trackview {
// One table serves all views, since each entry takes the view's handle as its first argument. Both
// ways of creating a window register it.
const TRACKVIEWSERVICES kServices = {
    .OnPlayStarted = svcPlayStarted,
    .OnPlayStopped = svcPlayStopped,
    .SetPlayPosition = svcSetPlayPosition,
    .ClearPositionBox = svcClearPositionBox,
    .RefreshVideoRuler = svcRefreshVideoRuler,
    .GetCursor = svcGetCursor,
    .GetSelection = svcGetSelection,
    .FreezeDisplay = svcFreeze,
    .UnfreezeDisplay = svcUnfreeze,
    .InvalidateAndRelayout = svcInvalidateAndRelayout,
    .GetShownProjectLength = svcProjectLength,
    .SelectTimeRange = svcSelectTimeRange,
};
}

// Stands in for panes without a class of their own, so a pane's class is set after TrackView_Init.
// Many of its entries are null, which is why callers test each function before calling it.
const tTVPANECLASS TrackView_EmptyPaneClass = {
    nullptr, emptyLayout, nullptr, emptyMessage, emptyPaint, nullptr, nullptr, nullptr, nullptr,
};

void TrackView_Init(tTRACKVIEW* view, void* ownerFrame)
{
    // Everything is wiped without being released, so this must not run on a view that still holds
    // a window or resources. The owner's operations stay null until set elsewhere.
    memset(view, 0, sizeof *view);
    view->owner = ownerFrame;
    // The scales start at 1 because layout divides by them; 1 also marks a size that has not been
    // laid out yet.
    view->scaleWidth = 1;
    view->vScaleHeight = 1;
    // Half the system drag width, rounded up: 4 gives 2, 5 gives 3.
    view->dragThresholdX = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
    view->dragThresholdY = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
    view->playCursorX = -0x8000;
    view->followPlayback = TRUE;
    view->toolBeforeZoom = -1;
    view->panes[0] = &view->dataPane;
    view->panes[1] = &view->pane1;
    view->panes[2] = &view->pane2;
    view->panes[3] = &view->pane3;
    for (int i = 4; i < TV_PANES; ++i)
        view->panes[i] = &view->slots[i - 4];
    // Must come before the scroll bars and the ruler get their classes below, as it sets all slots
    // to the empty class. The index goes into bits 16 and up, leaving the low 16 bits of a hit
    // code for the pane.
    for (int i = 0; i < TV_PANES; ++i) {
        view->panes[i]->paneClass = &TrackView_EmptyPaneClass;
        view->panes[i]->paneId = (DWORD)i << 16;
    }
    view->pane2.paneClass = &HScrollBar_PaneClass;
    view->pane2.paneFlags = 2;
    view->pane3.paneClass = &VScrollBar_PaneClass;
    view->pane3.paneFlags = 0x80;
    view->slots[TVPANE_RULER - 4].paneClass = &TimeRuler_PaneClass;
    defaultTimeFormat(&view->timeFormat);
    view->gridStep = 1.0;
}

ATOM TrackView_RegisterClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    TrackView_CreateGlyphs();
    // The class is registered once per module. A repeat call answers 1, which only means success
    // and is not the class's atom, so callers should test for nonzero only.
    if (GetClassInfoA(instance, TRACKVIEW_CLASSNAME, &wc))
        return (ATOM)1;
    EnvLane_CreateHandleSprite();
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TrackView_WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = TRACKVIEW_CLASSNAME;
    return RegisterClassA(&wc);
}

BOOL TrackView_FreeClassResources(HINSTANCE)
{
    TrackView_FreeGlyphs();
    EnvLane_FreeHandleSprite();
    return TRUE;
}

// The view arrives as the creation parameter and is kept in the window's user data. WM_CREATE and
// WM_DESTROY are handled here, so in this mode the embedded versions in TrackView_HandleMessage
// are not reached.
LRESULT CALLBACK TrackView_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTRACKVIEW* view = reinterpret_cast<tTRACKVIEW*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!view) {
        if (message == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            tTRACKVIEW* created = static_cast<tTRACKVIEW*>(cs->lpCreateParams);
            return created && onCreate(created, hwnd) ? 0 : -1;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (message == WM_DESTROY) {
        onDestroy(view, hwnd);
        return 0;
    }
    return TrackView_HandleMessage(view, hwnd, message, wParam, lParam);
}

void TrackView_Layout(tTRACKVIEW* view, int width, int height)
{
    // A size of 0 by 0 keeps the earlier geometry, scales and scroll position.
    if (width == 0 && height == 0)
        return;
    view->clientWidth = width;
    view->clientHeight = height;
    view->clientRect = RECT{0, 0, width, height};
    view->layoutRect = view->clientRect;
    RECT remaining = view->clientRect;
    // The order decides the shape: each pane cuts its share from what the ones before it left. The
    // data pane, index 0, is not listed because it gets the rest, and 7 is given an empty
    // rectangle below.
    static const int kOrder[] = {1, 8, 9, 2, 3, 5, 10, 11, 12, 13, 14, 15, 4, 6};
    for (int index : kOrder)
        layoutPane(view, view->panes[index], &remaining);
    SetRectEmpty(&view->panes[7]->paneRect);
    // The data pane lays itself out on a copy, both times, so whatever it cuts off is lost. Its
    // final rectangle is the whole remaining area.
    RECT dataRemaining = remaining;
    layoutPane(view, &view->dataPane, &dataRemaining);
    dataRemaining = remaining;
    layoutPane(view, &view->dataPane, &dataRemaining);
    TrackView_FreeTempBuffer(view);
    view->dataRect = remaining;
    view->dataPane.paneRect = remaining;
    view->dataPane.paneWidth = remaining.right - remaining.left;
    view->dataPane.paneHeight = remaining.bottom - remaining.top;
    // Width and height are held at 1 or more so that the scales derived from them cannot make a
    // division by zero.
    view->dataWidth = remaining.right - remaining.left > 1 ? remaining.right - remaining.left : 1;
    view->dataHeight = remaining.bottom - remaining.top > 1 ? remaining.bottom - remaining.top : 1;
    const LONG oldWidth = view->scaleWidth;
    const LONG scale = view->dataWidth - view->rightMargin;
    view->scaleWidth = scale > 1 ? scale : 1;
    const LONG vScale = view->dataHeight - view->bottomMargin;
    const LONG oldHeight = view->vScaleHeight;
    view->vScaleHeight = vScale > 1 ? vScale : 1;
    if (oldHeight != view->vScaleHeight && oldHeight > 0)
        reapplyVertical(view, oldHeight);
    // A wider window shows more time at the same zoom: 10 seconds over 500 pixels become 20
    // seconds over 1000. An old width of 1, the starting value, is skipped, as scaling from it
    // would blow up the span.
    if (oldWidth != view->scaleWidth && oldWidth > 1 && view->viewSpan > 0)
        TrackView_ScrollTo(view, view->leftTime,
                           (NANOTIME)((double)view->viewSpan * view->scaleWidth / oldWidth), 1);
    // Computed after the scrolling above, which may have changed both spans.
    view->timePerPixel = (double)view->viewSpan / view->scaleWidth;
    view->vUnitsPerPixel = (double)view->vSpan / view->vScaleHeight;
    // Windows has one caret per message queue, so it is rebuilt only while this window has the
    // focus, and shown again only if it was visible before.
    if (view->hwnd && GetFocus() == view->hwnd) {
        const BOOL shown = TrackView_HideCaret(view);
        DestroyCaret();
        TrackView_CreateCaret(view);
        if (shown)
            TrackView_UpdateCaret(view);
    }
}

void TrackView_Relayout(tTRACKVIEW* view)
{
    if (!view->hwnd)
        return;
    // Sent, not posted, so the new layout is in place before the view is invalidated. Going
    // through WM_SIZE also lets an embedding owner's window procedure see it.
    SendMessageA(view->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(view->clientWidth, view->clientHeight));
    TrackView_Invalidate(view, TVI_ALL);
}

DWORD TrackView_HitTestPoint(tTRACKVIEW* view, int x, int y)
{
    const POINT pt{x, y};
    // The data pane is tested first, and the first rectangle holding the point wins. Pane 5 with a
    // detail code of 3 gives 0x50003. A point outside all panes gives 0, the same as the data
    // pane's bare id.
    for (int i = 0; i < TV_PANES; ++i) {
        tTVPANE* p = view->panes[i];
        if (PtInRect(&p->paneRect, pt))
            return p->paneId | (p->paneClass && p->paneClass->HitTest ? p->paneClass->HitTest(view, p, x, y) : 0);
    }
    return 0;
}

void TrackView_UpdateHitTest(tTRACKVIEW* view, int x, int y)
{
    // An unmoved mouse keeps its result unless the hit was marked stale. A code of 0 is not
    // trusted as a result and is worked out again each time.
    if (!(view->flags & TVF_HITSTALE) && x == view->hitX && y == view->hitY && view->hitCode != 0)
        return;
    view->flags &= ~TVF_TIPWANTED;
    view->hitCode = TrackView_HitTestPoint(view, x, y);
    view->hitX = x;
    view->hitY = y;
    view->flags &= ~TVF_HITSTALE;
    TrackView_UpdateTooltip(view);
}

void TrackView_InvalidateHitTest(tTRACKVIEW* view) { view->flags |= TVF_HITSTALE; }

void TrackView_ShowContextMenu(tTRACKVIEW* view, int x, int y, DWORD hitCode, BOOL byMouse)
{
    POINT pt{x, y};
    if (view->hwnd)
        ClientToScreen(view->hwnd, &pt);
    // The menu's hit code is valid only while the pane handles the message and is cleared
    // afterwards. The point is kept in screen coordinates, and bit 0 of the flags tells a mouse
    // request from a keyboard one.
    view->menuHitCode = hitCode;
    view->menuFlags = (view->menuFlags & ~1u) | (byMouse ? 1u : 0u);
    view->menuPoint = pt;
    toPane(view, hitCode, TVPM_CONTEXTMENU, (WPARAM)view->hwnd, MAKELPARAM(pt.x, pt.y));
    view->menuHitCode = 0;
}

LRESULT TrackView_EmbeddedMessage(tTVEMBEDOWNER* owner, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TrackView_HandleMessage(owner->view, owner->hwnd, message, wParam, lParam);
}

DWORD TrackView_EmbeddedHitTest(tTVEMBEDOWNER* owner, int x, int y)
{
    return TrackView_HitTestPoint(owner->view, x, y);
}

void TrackView_SetTimer(tTRACKVIEW* view, void (*routine)(tTRACKVIEW* view))
{
    // Only one routine runs at a time: a second request is ignored until TrackView_KillTimer
    // clears the first. The timer ticks every 75 milliseconds.
    if (view->timerCallback || !view->hwnd)
        return;
    view->timerId = SetTimer(view->hwnd, 2, 75, nullptr);
    TrackView_Invalidate(view, TVI_ALL);
    view->timerCallback = routine;
}

void TrackView_KillTimer(tTRACKVIEW* view)
{
    if (view->hwnd && view->timerCallback)
        KillTimer(view->hwnd, 2);
    // A null routine means that no timer runs. A WM_TIMER still in the queue after the kill is
    // then ignored by the message handler.
    view->timerCallback = nullptr;
    view->timerId = 0;
}

LRESULT TrackView_HandleMessage(tTRACKVIEW* view, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const tTVOWNEROPS* ops = view->ownerOps;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL)
        return onMouse(view, message, wParam, lParam);
    switch (message) {
    // Reached only in embedded mode, where the owner passes its own window's messages on.
    case WM_CREATE:
        return onEmbeddedCreate(view, hwnd);
    case WM_DESTROY:
        onEmbeddedDestroy(view);
        return 0;
    case WM_SETCURSOR:
        if (TrackView_OnSetCursor(view, (HWND)wParam, LOWORD(lParam)))
            return 1;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_MOUSELEAVE:
        TrackView_SetHotRect(view, nullptr, 0, nullptr, nullptr);
        return 0;
    case WM_SIZE:
        // Minimizing is ignored, so the panes and scales keep their last real size.
        if (wParam != SIZE_MINIMIZED)
            TrackView_Layout(view, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        TrackView_CreateCaret(view);
        TrackView_UpdateCaret(view);
        addPendingRefresh(YQPR_TOOLBAR);
        return 0;
    case WM_KILLFOCUS:
        TrackView_HideCaret(view);
        DestroyCaret();
        addPendingRefresh(YQPR_TOOLBAR);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TrackView_Paint(view, dc, &ps.rcPaint, TRUE);
        EndPaint(hwnd, &ps);
        return 1;
    }
    case WM_PRINTCLIENT: {
        RECT all = view->clientRect;
        TrackView_Paint(view, (HDC)wParam, &all, FALSE);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, so Windows does not clear it before WM_PAINT and cause
        // flicker.
        return 1;
    case WM_CANCELMODE:
        // The pane gets the chance to end its drag first; the default procedure then releases the
        // mouse capture.
        toPane(view, view->hitCode, WM_CANCELMODE, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETFONT:
        view->font = (HFONT)wParam;
        return 0;
    case WM_GETFONT:
        return (LRESULT)view->font;
    case WM_NCHITTEST: {
        const LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        // Windows sends this before the cursor and mouse messages, so the hit code is already
        // fresh when they arrive. During a capture it is left alone for the drag's sake. The
        // coordinates are in screen units and are converted first.
        if (!GetCapture()) {
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ScreenToClient(hwnd, &pt);
            TrackView_UpdateHitTest(view, pt.x, pt.y);
        }
        return r;
    }
    case WM_GETDLGCODE:
        // Inside a dialog, this keeps Tab, Enter and the arrow keys coming to the view.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return TrackView_OnKey(view, message, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU) {
            // Alt during a drag goes to the dragging pane, once, and never
            // to the menu bar.
            const bool first = !(lParam & 0x40000000);
            view->flags |= TVF_ALTDOWN;
            if (view->dragMode != 0) {
                view->flags |= TVF_ALTINDRAG;
                if (first)
                    toPane(view, view->hitCode, message, wParam, lParam);
                return 0;
            }
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSKEYUP:
        if (wParam == VK_MENU) {
            view->flags &= ~TVF_ALTDOWN;
            if (view->flags & TVF_ALTINDRAG) {
                // The flag is cleared only after the pane has had the message, so the pane can
                // still see it. Returning 0 keeps the default procedure from activating the menu
                // bar.
                toPane(view, view->hitCode, message, wParam, lParam);
                view->flags &= ~TVF_ALTINDRAG;
                return 0;
            }
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCHAR:
        if (wParam == VK_BACK) {
            // Alt+Backspace becomes WM_UNDO, which lies in the clipboard message range below and
            // so reaches the owner's EditMessage.
            SendMessageA(hwnd, WM_UNDO, 0, 0);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER:
        if (wParam == 2 && view->timerCallback)
            view->timerCallback(view);
        return 0;
    case WM_NOTIFY:
        return ops && ops->Notify ? ops->Notify(view, wParam, lParam) : 0;
    case WM_COMMAND:
        return ops && ops->Command ? ops->Command(view, wParam, lParam) : 0;
    case WM_HELP:
        if (ops && ops->Help && ops->Help(view, message, wParam, lParam))
            return 1;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        view->dragThresholdX = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
        view->dragThresholdY = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
        return ops && ops->ColorChange ? ops->ColorChange(view, message, wParam, lParam) : 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        return ops && ops->OwnerDraw ? ops->OwnerDraw(view, message, wParam, lParam) : 0;
    case WM_CONTEXTMENU: {
        // A request from the keyboard has -1 for its position and takes the branch below, which
        // places the menu in the data pane.
        if (wParam && lParam != -1) {
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ScreenToClient(hwnd, &pt);
            TrackView_ShowContextMenu(view, pt.x, pt.y, view->hitCode, TRUE);
            return 0;
        }
        LONG x = view->dataRect.left + 16;
        if (view->viewSpan > 0) {
            // The menu opens at the cursor, held inside the data area. With a left edge of 100 and
            // a width of 600, a cursor at 50 gives 116, at 300 gives 300 and at 900 gives 700.
            const LONG cx = TrackView_TimeToX(view, view->selAnchor);
            if (cx > x)
                x = cx < view->dataRect.left + view->dataWidth ? cx : view->dataRect.left + view->dataWidth;
        }
        TrackView_ShowContextMenu(view, x, view->dataRect.top + 16, 0, FALSE);
        return 0;
    }
    case WM_MENUSELECT:
    case WM_ENTERIDLE:
        if (view->owner)
            return SendMessageA(*static_cast<HWND*>(view->owner), message, wParam, lParam);
        return 0;
    default:
        break;
    }
    // These ranges go to the owner as they are. Without a handler they are answered with 0 and do
    // not reach the default procedure.
    if ((message >= WM_CUT && message <= WM_DESTROYCLIPBOARD) || (message >= 0x7F00 && message <= 0x7F09))
        return ops && ops->EditMessage ? ops->EditMessage(view, message, wParam, lParam) : 0;
    if (message >= WM_QUERYNEWPALETTE && message <= WM_PALETTECHANGED)
        return ops && ops->Palette ? ops->Palette(view, message, wParam, lParam) : 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
