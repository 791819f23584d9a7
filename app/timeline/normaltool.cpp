// normaltool.cpp - the Normal edit tool of the event pane: a press on an
// event becomes a click or, past the drag threshold, a move, a Ctrl copy
// (a ghost across tracks), a trim or stretch of an edge, a Ctrl+Shift
// offset drag or a right-button drag that ends with Move Here / Copy
// Here; Escape (WM_CANCELMODE) puts everything back.  Presses elsewhere
// stay with the time selection.  The edit keys and commands of the Tracks
// window are dispatched here too.
#include <stdlib.h>
#include "editdrag.h"
#include "markerlist.h"
#include "snapping.h"
#include "talun/envlane.h"
#include "talun/eventpaint.h"
#include "talun/eventsnap.h"
#include "talun/trackheaders.h"
#include "talun/undo.h"

using namespace timeline;

namespace {

constexpr LONG kSpanSelect = 20;  // the time selection of a double-clicked event

bool isEventCode(DWORD code)
{
    return code == TLHIT_BODY || code == TLHIT_LEFTEDGE || code == TLHIT_RIGHTEDGE || code == TLHIT_LOCKED;
}

bool isDragState(LONG state)
{
    return state == TLDRAG_MOVE || state == TLDRAG_OFFSET || state == TLDRAG_TRIMSTART || state == TLDRAG_TRIMEND ||
           state == TLDRAG_STRETCHSTART || state == TLDRAG_STRETCHEND;
}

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

bool captured(tTRACKVIEW* v) { return !v->hwnd || GetCapture() == v->hwnd; }

void press(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, int x, int y, bool dbl, DWORD code, DWORD keys)
{
    s->ptPress = s->ptLast = POINT{x, y};
    s->ntPress = TrackView_XToTime(v, x);
    const double span = v->vScaleHeight > 0 ? (double)v->vSpan / v->vScaleHeight : 1.0;
    const double cy = (y - v->dataRect.top) * span;
    s->cyPress = (LONG)(cy < 0 ? -floor(-cy + 0.5) : floor(cy + 0.5)) + v->vScroll;
    s->ntDelta = 0;
    d->doubleClick = dbl;
    d->pressCode = (LONG)code;
    d->pressKeys = keys;
    d->flags &= ~(TLDF_GHOST | TLDF_COPY | TLDF_RIGHT);
    TrackView_EnableCaret(v);
    capture(v);
}

// The time a click on an event puts the cursor at.
NANOTIME clickTime(tTRACKVIEW* v, tTIMELINESTATE* s, DWORD code, int x)
{
    NANOTIME t = TrackView_XToTime(v, x);
    const YQTRACKEVENT* e = s->hit.event;
    if (e && code == TLHIT_BODY) {
        const NANOTIME snap = e->ntStart + e->ntSnapOffset;
        if (llabs(t - snap) <= v->snapTolerance)
            t = snap;
        else
            t = Timeline_SnapTimeToMarkersOrGrid(v, t);
    } else if (e && code == TLHIT_LEFTEDGE) {
        t = e->ntStart;
    } else if (e && code == TLHIT_RIGHTEDGE) {
        t = eventEnd(e);
    } else {
        t = Timeline_SnapTimeToMarkersOrGrid(v, t);
    }
    return t < 0 ? 0 : t;
}

// Past the threshold: the drag the press and its keys ask for.
void startDrag(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, DWORD keys)
{
    const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
    const bool left = (keys & MK_LBUTTON) || !(keys & MK_RBUTTON);
    const DWORD code = (DWORD)d->pressCode;
    LONG target = TLDRAG_HANDLED;
    if (left) {
        if (code == TLHIT_LEFTEDGE || code == TLHIT_RIGHTEDGE) {
            const bool startEdge = code == TLHIT_LEFTEDGE;
            const LONG want = startEdge ? (ctrl ? TLDRAG_STRETCHSTART : TLDRAG_TRIMSTART)
                                        : (ctrl ? TLDRAG_STRETCHEND : TLDRAG_TRIMEND);
            Timeline_SelectOnly(v, &s->hit, startEdge ? -1 : -2);
            if (Timeline_BeginTrim(v, want))
                target = want;
            else
                Timeline_EndTrim(v, TRUE);
        } else if (code == TLHIT_BODY || (code == TLHIT_LOCKED && ctrl)) {
            if (!ctrl && !shift) {
                if (!heldSelected(v, s->hit.event))
                    Timeline_SelectOnly(v, &s->hit, -1);
                if (Timeline_BeginEventDrag(v, s->selected))
                    target = TLDRAG_MOVE;
            } else if (ctrl && !shift) {
                if (!heldSelected(v, s->hit.event))
                    Timeline_ToggleEventSelection(v, s->hit.ixTrack, s->hit.ixEvent);
                if (Timeline_BeginGhostDrag(v, s->selected)) {
                    d->flags |= TLDF_GHOST | TLDF_COPY;
                    target = TLDRAG_MOVE;
                }
            } else if (ctrl && shift) {
                Timeline_SelectOnly(v, &s->hit, s->ntPress);
                if (Timeline_BeginOffsetDrag(v))
                    target = TLDRAG_OFFSET;
                else
                    Timeline_EndOffsetDrag(v, TRUE);
            }
        }
    } else if (code == TLHIT_BODY) {
        d->flags = (d->flags | TLDF_GHOST | TLDF_RIGHT) & ~TLDF_COPY;
        if (Timeline_BeginGhostDrag(v, s->selected))
            target = TLDRAG_MOVE;
        else
            d->flags &= ~(TLDF_GHOST | TLDF_RIGHT);
    }
    s->eDragState = target;
}

void finishDrag(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, DWORD keys, int x, int y, bool menu)
{
    switch (s->eDragState) {
    case TLDRAG_MOVE:
        Timeline_DragMoveTo(v, keys, x, y);
        if (d->flags & TLDF_GHOST) {
            Timeline_EndGhostDrag(v, POINT{x, y}, menu, FALSE);
        } else {
            Timeline_CancelDrag(v, FALSE);
            afterEventsChanged(v);
        }
        break;
    case TLDRAG_OFFSET:
        Timeline_DragMoveTo(v, keys, x, y);
        Timeline_EndOffsetDrag(v, FALSE);
        break;
    case TLDRAG_TRIMSTART:
    case TLDRAG_TRIMEND:
    case TLDRAG_STRETCHSTART:
    case TLDRAG_STRETCHEND:
        Timeline_DragMoveTo(v, keys, x, y);
        Timeline_EndTrim(v, FALSE);
        break;
    default: break;
    }
    d->flags &= ~(TLDF_GHOST | TLDF_COPY | TLDF_RIGHT);
}

void cancelDrag(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d)
{
    TrackView_StopAutoScroll(v);
    switch (s->eDragState) {
    case kSpanSelect: TrackView_CollapseSelection(v); break;
    case TLDRAG_MOVE:
        if (d->flags & TLDF_GHOST)
            Timeline_EndGhostDrag(v, s->ptLast, FALSE, TRUE);
        else
            Timeline_CancelDrag(v, TRUE);
        break;
    case TLDRAG_OFFSET: Timeline_EndOffsetDrag(v, TRUE); break;
    case TLDRAG_TRIMSTART:
    case TLDRAG_TRIMEND:
    case TLDRAG_STRETCHSTART:
    case TLDRAG_STRETCHEND: Timeline_EndTrim(v, TRUE); break;
    default: break;
    }
    s->eDragState = TLDRAG_IDLE;
    d->flags &= ~(TLDF_GHOST | TLDF_COPY | TLDF_RIGHT);
    release(v);
    if (v->hwnd) {
        TrackView_Invalidate(v, TVI_ALL);
        UpdateWindow(v->hwnd);
    }
}

// The nearest event edge of a track at or before (direction -1) or at or
// after (+1) a time; the time itself when there is none.
NANOTIME eventEdge(YQTRACK* track, NANOTIME t, int direction)
{
    NANOTIME best = t;
    bool found = false;
    for (LONG i = 0; track && i < count(track->hEvents); ++i) {
        const YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(track->hEvents, i);
        for (NANOTIME edge : {e->ntStart, eventEnd(e)}) {
            const bool side = direction < 0 ? edge <= t : edge >= t;
            if (side && (!found || (direction < 0 ? edge > best : edge < best))) {
                best = edge;
                found = true;
            }
        }
    }
    return best;
}

// The time selection from the double-clicked event to the event edge
// beyond the mouse, always holding the event.
void spanSelectTo(tTRACKVIEW* v, tTIMELINESTATE* s, int x, bool final)
{
    const NANOTIME t = TrackView_XToTime(v, x);
    const int d = t >= s->ntPress ? -1 : 1;
    NANOTIME a = eventEdge(s->hit.track, s->ntPress, d), b = eventEdge(s->hit.track, t, -d);
    if (a > b) {
        const NANOTIME swap = a;
        a = b;
        b = swap;
    }
    if (s->hit.event) {
        a = s->hit.event->ntStart < a ? s->hit.event->ntStart : a;
        b = eventEnd(s->hit.event) > b ? eventEnd(s->hit.event) : b;
    }
    TrackView_SetSelection(v, a, b - a, TVSEL_LOOPFOLLOWS | TVSEL_NOHISTORY | (final ? TVSEL_MOVESPLAY : 0));
}

// The handles inside an event or on a track's envelope have their own
// mouse procedures: a press on one hands it that press and every mouse
// message until the button is released or the gesture cancelled.
LRESULT forward(tTRACKVIEW* v, tTIMELINESTATE* s, EditDrag* d, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD code = (DWORD)d->forwardCode;
    if ((code & 0xF00) == TLHIT_FADE) {
        v->hotEvent = s->hit.event;
        v->hitCode = code;
        return EventFade_DragMessage(v, message, wParam, lParam);
    }
    if ((code & 0xF00) == TLHIT_EVENTENV && s->hit.event)
        return EnvLane_MessageProc(&s->hit.event->Envelopes, message, wParam, lParam);
    if ((code & 0xF00) == TLHIT_TRACKENV && s->hit.track)
        return EnvLane_MessageProc(&s->hit.track->Envelopes, message, wParam, lParam);
    if (code == TLHIT_SNAPOFFSET && s->hit.event) {
        tEVENTSNAPROW row{};
        row.leftTime = v->leftTime;
        row.span = v->viewSpan;
        LONG top = 0, bottom = 0;
        Timeline_GetRowPixels(v, s->hit.ixTrack, &top, &bottom);
        row.row = RECT{v->dataRect.left, top, v->dataRect.right, bottom};
        return EventSnap_DragMessage(v->hwnd, 0, s->hit.event, &row, message, wParam, lParam, v);
    }
    return 0;
}

// Commands of the keys that other windows carry out.
constexpr UINT kCmdSoundEditor = 42872;     // "&Open in Sound Editor", to the view
constexpr UINT kCmdLoopPlayback = 40314;    // "&Loop Playback", posted to the frame
constexpr UINT kCmdClearGroup = 42870;      // the group's "&Clear", to the frame
constexpr UINT kCmdVolumeEnvelope = 41650;  // the track's "&Volume " envelope
constexpr UINT kCmdPanEnvelope = 41651;     // the track's "&Pan" envelope
constexpr UINT kCmdShowFocusTrack = 41424;  // scroll the focused track into view
constexpr UINT kCmdAudioTrack = 40210;      // "&Audio Track", to the frame
constexpr UINT kCmdAutoCrossfade = 40223;   // "&Automatic Crossfades", to the frame
constexpr UINT kCmdRipple = 40224;          // "&Ripple Edits", to the frame
constexpr UINT kCmdMixToTrack = 42900;      // "&Mix to New Track...", to the frame
constexpr UINT kCmdMixToPreview = 42901;    // "Mix to &Preview...", to the frame

void toFrame(UINT command, bool post)
{
    HWND frame = MainFrame_GetWindow();
    if (!frame)
        return;
    if (post)
        PostMessageA(frame, WM_COMMAND, command, 0);
    else
        SendMessageA(frame, WM_COMMAND, command, 0);
}

// The nearest event edge of a track strictly before (direction -1) or after
// (+1) a time.
bool nextEventEdge(YQTRACK* track, NANOTIME t, int direction, NANOTIME* out)
{
    bool found = false;
    for (LONG i = 0; track && i < count(track->hEvents); ++i) {
        const YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(track->hEvents, i);
        for (NANOTIME edge : {e->ntStart, eventEnd(e)}) {
            const bool side = direction < 0 ? edge < t : edge > t;
            if (side && (!found || (direction < 0 ? edge > *out : edge < *out))) {
                *out = edge;
                found = true;
            }
        }
    }
    return found;
}

bool forwardedCode(DWORD code)
{
    const DWORD kind = code & 0xF00;
    const bool handle = (kind == TLHIT_FADE || kind == TLHIT_EVENTENV || kind == TLHIT_TRACKENV) && (code & 0xFF) != 0;
    return handle || code == TLHIT_SNAPOFFSET;
}

// With automatic crossfades on, the crossfade's far handle of an event that
// fades in from another is the other event's end: a press there trims it.
// The hit then names that event.
bool crossfadeTrimHit(tTRACKVIEW* v, tTIMELINESTATE* s, DWORD code)
{
    if (code != TLHIT_FADE + EFH_XFADEIN2 || !s->hit.event || !s->hit.track || !Prefs_Long(TLPREF_AUTOXFADE, TRUE))
        return false;
    // The hit names either event of the crossfade: the one fading in (its
    // partner is the one to trim) or the one it fades from.
    YQTRACKEVENT* partner = Timeline_GetCrossfadePartner(v, s->hit.event);
    for (LONG i = 0; !partner && i < count(s->hit.track->hEvents); ++i) {
        YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(s->hit.track->hEvents, i);
        if (e != s->hit.event && Timeline_GetCrossfadePartner(v, e) == s->hit.event)
            partner = s->hit.event;
    }
    if (!partner || isLocked(partner))
        return false;  // the fade's own gesture
    for (LONG i = 0; i < count(s->hit.track->hEvents); ++i)
        if (ptrAt<YQTRACKEVENT>(s->hit.track->hEvents, i) == partner) {
            s->hit.event = partner;
            s->hit.ixEvent = i;
            return true;
        }
    return false;
}

}  // namespace

YQTRACKEVENT* Timeline_GetCrossfadePartner(tTRACKVIEW*, YQTRACKEVENT* event)
{
    YQTRACK* t = event ? event->pTrack : nullptr;
    YQTRACKEVENT* best = nullptr;
    for (LONG i = 0; t && i < count(t->hEvents); ++i) {
        YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, i);
        if (e != event && e->ntStart < event->ntStart && eventEnd(e) > event->ntStart &&
            (!best || e->ntStart > best->ntStart))
            best = e;
    }
    return best;
}

BOOL Timeline_NormalToolMessage(tTRACKVIEW* view, tTVPANE*, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !view->project)
        return FALSE;
    const LONG tool = TrackView_GetEditTool(view);
    if (tool == 2 || tool == 3)
        return Timeline_BandToolMessage(view, message, wParam, lParam);
    if (tool == 1)
        return Timeline_EnvelopeToolMessage(view, message, wParam, lParam);
    if (tool != 0)
        return FALSE;
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const DWORD keys = mouseKeys(wParam);
    if (d->forwardCode) {
        // A handle's own gesture runs.
        if (message < WM_MOUSEFIRST || message > WM_MOUSELAST) {
            if (message != WM_CANCELMODE && message != TVPM_AUTOSCROLL)
                return FALSE;
        }
        forward(view, s, d, message, wParam, lParam);
        if (message == WM_LBUTTONUP || message == WM_CANCELMODE || message == WM_RBUTTONUP) {
            // A fade or gain handle pressed and let go where it was pressed
            // (it lies inside the event: the gain line runs across it) is a
            // click on the event.
            const bool click = message == WM_LBUTTONUP && ((DWORD)d->forwardCode & 0xF00) == TLHIT_FADE &&
                               s->hit.event && abs(x - s->ptPress.x) <= 1 && abs(y - s->ptPress.y) <= 1 &&
                               !(keys & (MK_CONTROL | MK_SHIFT));
            const tTIMELINEHIT hit = s->hit;
            d->forwardCode = 0;
            afterEventsChanged(view);
            if (click) {
                s->hit = hit;
                const NANOTIME t = clickTime(view, s, TLHIT_BODY, x);
                Timeline_SelectOnly(view, &hit, t);
                TrackView_SetSelection(view, t, 0, TVSEL_MOVESPLAY);
            }
        }
        return TRUE;
    }
    // A press on a handle gives the gesture to the handle's own procedure;
    // the rest of the presses are this tool's, hit-tested once here.
    const bool leftPress = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool rightPress = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    DWORD code = 0;
    bool partnerTrim = false;
    if ((leftPress || rightPress) && s->eDragState == TLDRAG_IDLE && view->dragMode == 0) {
        code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
        if (leftPress && crossfadeTrimHit(view, s, code)) {
            code = TLHIT_RIGHTEDGE;
            partnerTrim = true;
        } else if (forwardedCode(code) && (s->hit.event || s->hit.track) && !(rightPress && (keys & MK_LBUTTON))) {
            d->forwardCode = (LONG)code;
            s->ptPress = s->ptLast = POINT{x, y};
            forward(view, s, d, message, wParam, lParam);
            return TRUE;
        }
    }
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (s->eDragState != TLDRAG_IDLE || view->dragMode != 0)
            return s->eDragState != TLDRAG_IDLE;
        const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
        if (message == WM_LBUTTONDBLCLK && isEventCode(code) && s->hit.event && !shift) {
            // A double click on an event selects its time span; a drag
            // carries the span on to the event edges beyond the mouse.
            press(view, s, d, x, y, true, code, keys);
            s->eDragState = kSpanSelect;
            TrackView_SetSelection(view, s->hit.event->ntStart, s->hit.event->ntLength, TVSEL_LOOPFOLLOWS);
            return TRUE;
        }
        if (!isEventCode(code) || !s->hit.event || (ctrl && shift && code != TLHIT_BODY) ||
            message == WM_LBUTTONDBLCLK)
            return FALSE;
        press(view, s, d, x, y, false, code, keys);
        if (ctrl)
            TrackHeader_SetFocusTrack(view, s->hit.ixTrack, 2, FALSE);
        else if (!partnerTrim)
            Timeline_ClickSelect(view, x, y, keys);
        else if (!heldSelected(view, s->hit.event))
            Timeline_SelectOnly(view, &s->hit, -2);
        s->eDragState = shift && !ctrl ? TLDRAG_HANDLED : TLDRAG_PRESSED;
        return TRUE;
    }
    case WM_RBUTTONDOWN: {
        if (s->eDragState != TLDRAG_IDLE || (keys & MK_LBUTTON) || view->dragMode != 0)
            return s->eDragState != TLDRAG_IDLE;
        if (code != TLHIT_BODY || !s->hit.event)
            return FALSE;
        press(view, s, d, x, y, false, code, keys);
        if (!heldSelected(view, s->hit.event))
            Timeline_SelectOnly(view, &s->hit, s->ntPress);
        s->eDragState = TLDRAG_PRESSED;
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (!captured(view))
            return TRUE;
        if (s->eDragState == kSpanSelect) {
            if (x != s->ptLast.x) {
                spanSelectTo(view, s, x, false);
                s->ptLast = POINT{x, y};
            }
            return TRUE;
        }
        if (s->eDragState == TLDRAG_PRESSED) {
            LONG tx = view->dragThresholdX, ty = view->dragThresholdY;
            if (keys & MK_RBUTTON) {
                tx *= 2;
                ty *= 2;
            }
            if (abs(x - s->ptPress.x) <= tx && abs(y - s->ptPress.y) <= ty)
                return TRUE;
            startDrag(view, s, d, keys);
        }
        if (isDragState(s->eDragState))
            Timeline_DragMoveTo(view, keys, x, y);
        return TRUE;
    case WM_LBUTTONUP: {
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (d->flags & TLDF_RIGHT)
            return TRUE;  // the right button's drag ends with that button
        if (s->eDragState == kSpanSelect) {
            spanSelectTo(view, s, x, true);
        } else if (s->eDragState == TLDRAG_PRESSED) {
            const NANOTIME t = clickTime(view, s, (DWORD)d->pressCode, x);
            const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
            if (ctrl && !shift) {
                Timeline_ToggleEventSelection(view, s->hit.ixTrack, s->hit.ixEvent);
            } else {
                Timeline_SelectOnly(view, &s->hit, t);
                TrackView_SetSelection(view, t, 0, TVSEL_MOVESPLAY | (shift ? TVSEL_EXTEND : 0));
            }
        } else {
            finishDrag(view, s, d, keys, x, y, false);
        }
        s->eDragState = TLDRAG_IDLE;
        release(view);
        return TRUE;
    }
    case WM_RBUTTONUP: {
        if (s->eDragState == TLDRAG_IDLE || (keys & MK_LBUTTON))
            return s->eDragState != TLDRAG_IDLE;
        const LONG state = s->eDragState;
        s->eDragState = TLDRAG_IDLE;
        release(view);
        if (state == TLDRAG_PRESSED) {
            TrackView_ShowContextMenu(view, x, y, (DWORD)d->pressCode, TRUE);
        } else if (state == TLDRAG_MOVE && (d->flags & TLDF_GHOST)) {
            s->eDragState = TLDRAG_MOVE;
            finishDrag(view, s, d, keys, x, y, true);
            s->eDragState = TLDRAG_IDLE;
        }
        d->flags &= ~(TLDF_GHOST | TLDF_COPY | TLDF_RIGHT);
        return TRUE;
    }
    case WM_CANCELMODE:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        cancelDrag(view, s, d);
        return TRUE;
    case TVPM_AUTOSCROLL:
        if (s->eDragState == TLDRAG_IDLE)
            return FALSE;
        if (!captured(view)) {
            TrackView_StopAutoScroll(view);
            return TRUE;
        }
        if (isDragState(s->eDragState) && s->eDragState != TLDRAG_OFFSET)
            Timeline_DragUpdate(view, s->ptLast.x, s->ptLast.y, TRUE);
        return TRUE;
    default: return FALSE;
    }
}

BOOL Timeline_EditKeyDown(tTRACKVIEW* view, WPARAM key)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->project || s->eDragState != TLDRAG_IDLE)
        return FALSE;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    const bool plain = !ctrl && !shift && !alt;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        // Ctrl: the cursor to the previous or next marker or region time;
        // with Alt to the previous or next event edge of the focused track.
        if (!ctrl)
            return FALSE;
        const int direction = key == VK_LEFT ? -1 : 1;
        NANOTIME to = view->selAnchor;
        bool found = false;
        if (alt) {
            const LONG focus = Timeline_GetFocusTrack(view);
            found = focus >= 0 && focus < trackCount(view) &&
                    nextEventEdge(trackAt(view, focus), view->selAnchor, direction, &to);
        } else {
            found = Tracks_FindNearestMarkerTime(view, view->selAnchor, direction, &to) != FALSE;
        }
        if (found) {
            TrackView_SetSelection(view, to, 0, shift ? TVSEL_EXTEND : 0);
            TrackView_ScrollToCursor(view, 15);
        }
        return TRUE;
    }
    case VK_UP:
    case VK_DOWN:
        if (!ctrl || !shift)
            return FALSE;
        TrackHeader_StepAllTrackHeights(view, key == VK_UP ? 1 : -1);
        return TRUE;
    case 'E':
        if (!ctrl || shift)
            return FALSE;
        if (view->hwnd)
            SendMessageA(view->hwnd, WM_COMMAND, kCmdSoundEditor, 0);
        return TRUE;
    case 'L':
        if (shift || alt)
            return FALSE;
        if (ctrl)
            toFrame(kCmdRipple, false);
        else
            toFrame(kCmdLoopPlayback, true);
        return TRUE;
    case 'M':
        if (!ctrl || alt)
            return FALSE;  // M alone inserts a marker (the marker bar's key)
        toFrame(shift ? kCmdMixToPreview : kCmdMixToTrack, false);
        return TRUE;
    case 'Q':
        if (!ctrl || shift || alt)
            return FALSE;
        toFrame(kCmdAudioTrack, false);
        return TRUE;
    case 'T':
        if (!ctrl || shift || alt)
            return FALSE;
        Timeline_EditCommand(view, TLCMD_TRIMCROP);
        return TRUE;
    case 'U':
        if (!plain)
            return FALSE;
        toFrame(kCmdClearGroup, false);
        return TRUE;
    case 'X':
        if (!plain)
            return FALSE;
        toFrame(kCmdAutoCrossfade, false);
        return TRUE;
    case 'P':
    case 'V': {
        // The volume or pan envelope of the focused track, inserted or removed.
        if (!plain)
            return FALSE;
        const LONG focus = Timeline_GetFocusTrack(view);
        if (focus >= 0 && focus < trackCount(view)) {
            tTIMELINEHIT hit{focus, trackAt(view, focus), -1, nullptr};
            Timeline_OnCommand(view, &hit, key == 'V' ? kCmdVolumeEnvelope : kCmdPanEnvelope);
        }
        return TRUE;
    }
    case VK_F5:
        Timeline_Refresh(view);
        Project_UpdateLength(view->project);
        return TRUE;
    case VK_OEM_3:
        if (alt)
            return FALSE;
        if (ctrl && !shift) {
            // Every row back to its height, then one step taller.
            TrackHeader_ToggleMinimizeAllTracks(view, FALSE);
            TrackHeader_StepAllTrackHeights(view, 1);
        } else if (!ctrl) {
            // Every row minimised (Shift: restored), the focused one kept in view.
            TrackHeader_ToggleMinimizeAllTracks(view, shift ? FALSE : TRUE);
            if (view->hwnd)
                PostMessageA(view->hwnd, WM_COMMAND, kCmdShowFocusTrack, 0);
        } else {
            return FALSE;
        }
        return TRUE;
    case 'S':
        if (ctrl || shift)
            return FALSE;
        editFailure(Timeline_Split(view));
        return TRUE;
    case 'D': {
        // Ctrl: the Normal tool; else the next (Shift: the previous) tool
        // of Normal, Envelope, Selection and Zoom.
        const LONG tool = TrackView_GetEditTool(view);
        TrackView_SetEditTool(view, ctrl ? 0 : (tool + (shift ? 3 : 1)) % 4);
        addRefresh(YQPR_TOOLBAR);
        return TRUE;
    }
    case 'B':
        if (!ctrl || shift)
            return FALSE;
        editFailure(Timeline_Paste(view, FALSE, -1));
        return TRUE;
    case 'G':
        if (ctrl || shift)
            return FALSE;
        Timeline_OnCommand(view, &s->hit, 42868);
        return TRUE;
    case VK_NUMPAD4:
    case VK_NUMPAD6:
        Timeline_NudgeSelection(view, key == VK_NUMPAD4 ? -1 : 1, !ctrl);
        return TRUE;
    case VK_NUMPAD2:
    case VK_NUMPAD8:
        if (Timeline_CountSelectedEvents(view) > 0) {
            editFailure(Timeline_MoveEvents(view, s->selected, 0, key == VK_NUMPAD2 ? 1 : -1, 0, FALSE));
            afterEventsChanged(view);
        }
        return TRUE;
    default: return FALSE;
    }
}

BOOL Timeline_EditCommand(tTRACKVIEW* view, UINT id)
{
    if (!view || !view->project)
        return FALSE;
    HRESULT hr = S_OK;
    switch (id) {
    case TLCMD_CUT: hr = Timeline_Cut(view); break;
    case TLCMD_COPY: hr = Timeline_Copy(view); break;
    case TLCMD_PASTE: hr = Timeline_Paste(view, FALSE, 1); break;
    case TLCMD_PASTEREPEAT: hr = Timeline_Paste(view, FALSE, -1); break;
    case TLCMD_PASTEINSERT: hr = Timeline_Paste(view, TRUE, 1); break;
    case TLCMD_DELETE: hr = Timeline_Delete(view); break;
    case TLCMD_TRIMCROP:
    case TLCMD_TRIMCROP2: hr = Timeline_TrimCrop(view); break;
    case TLCMD_SPLIT:
    case TLCMD_SPLITMENU: hr = Timeline_Split(view); break;
    case TLCMD_INSERTTIME: hr = Timeline_InsertTime(view); break;
    default: return FALSE;
    }
    editFailure(hr);
    addRefresh(YQPR_TOOLBAR);
    return TRUE;
}

LRESULT Timeline_EditMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM)
{
    if (!view || !view->project)
        return 0;
    tTIMELINESTATE* s = Timeline_State(view);
    if (s && s->eDragState != TLDRAG_IDLE)
        return 0;  // nothing edits the events while a gesture runs
    HRESULT hr = S_OK;
    switch (message) {
    case WM_CUT: hr = Timeline_Cut(view); break;
    case WM_COPY: hr = Timeline_Copy(view); break;
    case WM_PASTE: hr = Timeline_Paste(view, FALSE, 1); break;
    case WM_CLEAR: hr = Timeline_Delete(view); break;
    case WM_UNDO:
        hr = Undo_OnCommand(wParam ? IDM_EDIT_REDO : IDM_EDIT_UNDO, 1);
        afterEventsChanged(view);
        break;
    case WM_RENDERFORMAT: return TimelineClip_RenderFormat(view, (UINT)wParam);
    case WM_RENDERALLFORMATS: return TimelineClip_RenderFormat(view, 0);
    case WM_DESTROYCLIPBOARD:
        if (s)
            TimelineClip_ClearItems(s->clipItems);
        return 0;
    case TLM_PASTESPECIAL: hr = wParam ? Timeline_Paste(view, FALSE, -1) : Timeline_Paste(view, TRUE, 1); break;
    case TLM_SELECTALL:
        Timeline_SelectAll(view, wParam == 0);
        addRefresh(YQPR_TOOLBAR);
        return 0;
    default: return 0;
    }
    editFailure(hr);
    return 1;
}
