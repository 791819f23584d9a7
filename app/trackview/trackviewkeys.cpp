// trackviewkeys.cpp - a track view's keys, its caret and the keyboard
// focus among its panes.
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The high bit tells whether the key is down, as of the message being handled; the low bit is the
// toggle state and is ignored.
bool down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Offers the key to the data pane's current class, that is the active edit tool. It is passed as
// WM_KEYDOWN, whichever message brought it; 0 means that nobody took it.
LRESULT passOn(tTRACKVIEW* v, WPARAM wParam, LPARAM lParam)
{
    const tTVPANECLASS* c = v->dataPane.paneClass;
    return c && c->Focus ? c->Focus(v, &v->dataPane, WM_KEYDOWN, wParam, lParam) : 0;
}

LRESULT send(tTRACKVIEW* v, UINT message, WPARAM wParam)
{
    return v->hwnd ? SendMessageA(v->hwnd, message, wParam, 0) : 0;
}

// Pressing or releasing a modifier moves no mouse, so Windows sends no WM_SETCURSOR by itself. One
// is sent here, but only while the pointer is over this window.
void refreshCursor(tTRACKVIEW* v)
{
    POINT pt;
    if (!v->hwnd || !GetCursorPos(&pt) || WindowFromPoint(pt) != v->hwnd)
        return;
    SendMessageA(v->hwnd, WM_SETCURSOR, (WPARAM)v->hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void stepByPixels(tTRACKVIEW* v, bool right, bool shift, LPARAM lParam)
{
    // The time of one pixel, at least one unit: a span of 8000 over 800 pixels steps by 10, while
    // a span of 500 would divide to 0 and steps by 1.
    NANOTIME step = v->viewSpan / v->scaleWidth;
    if (step < 1)
        step = 1;
    // The low word of lParam counts the repeats merged into this message, so a held key keeps its
    // pace when messages lag; 0 counts as 1.
    const LONG repeat = LOWORD(lParam) ? LOWORD(lParam) : 1;
    step *= repeat;
    const NANOTIME target = clampTime(v, v->selAnchor + (right ? step : -step));
    TrackView_SetSelection(v, target, 0, shift ? TVSEL_EXTEND : 0);
    TrackView_ScrollToCursor(v, 15);
}

// Keys used here return directly. A case that breaks, such as a plain letter without Ctrl, goes on
// to the data pane at the end.
LRESULT keyDown(tTRACKVIEW* v, WPARAM key, LPARAM lParam)
{
    const bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL), alt = down(VK_MENU);
    switch (key) {
    case VK_BACK:
        if (alt)
            return send(v, WM_UNDO, 0);
        TrackView_PrevSelection(v);
        return 0;
    case VK_TAB:
        // The key is still passed on after the focus has moved.
        if (v->pane1.paneFlags & TVPANEF_FOCUSABLE)
            TrackView_SetFocusPane(v, 1);
        return passOn(v, key, lParam);
    case VK_RETURN:
        TrackView_HostStop(v, 1);
        return 0;
    case VK_SHIFT:
    case VK_CONTROL:
        refreshCursor(v);
        return 0;
    case VK_ESCAPE:
        // While this view holds the mouse, Escape cancels only the drag and leaves playback
        // running.
        if (!v->hwnd || GetCapture() != v->hwnd)
            TrackView_HostStop(v, 0);
        // Sent with or without a drag; the time selection's handler ignores it when no drag is
        // active.
        if (tTVPANE* p = hitPane(v, v->hitCode); p->paneClass && p->paneClass->Message)
            p->paneClass->Message(v, p, WM_CANCELMODE, 0, 0);
        return 0;
    case VK_SPACE:
        if (ctrl)
            return passOn(v, key, lParam);
        TrackView_HostTogglePlay(v, shift ? 1 : 0);
        return 0;
    case VK_PRIOR:
    case VK_NEXT:
        TrackView_StepCursor(v, key == VK_PRIOR ? -100 : 100, shift, TRUE);
        return 0;
    case VK_HOME:
    case VK_END:
        TrackView_MoveToEdge(v, key == VK_HOME, ctrl, shift);
        return 0;
    case 'W':
    case 'E':
        if (ctrl || shift)
            return passOn(v, key, lParam);
        TrackView_MoveToEdge(v, key == 'W', FALSE, FALSE);
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl)
            return passOn(v, key, lParam);
        // While the view follows playback the arrows scrub instead of moving the cursor. The flag
        // makes a held key start the scrub once, and the key's release in TrackView_OnKey ends it.
        if (inPlayFollow(v)) {
            if (!(v->flags & TVF_SCRUBKEY)) {
                v->flags |= TVF_SCRUBKEY;
                if (v->host && v->host->ScrubStart)
                    v->host->ScrubStart(v, key == VK_RIGHT ? 1 : 0);
            }
            return 0;
        }
        stepByPixels(v, key == VK_RIGHT, shift, lParam);
        return 0;
    case VK_UP:
    case VK_DOWN:
        if (ctrl && shift)
            return passOn(v, key, lParam);
        if (shift)
            TrackView_ZoomStep(v, 0, key == VK_UP ? -1 : 1);
        else
            TrackView_KeyZoom(v, key == VK_UP, ctrl);
        return 0;
    case VK_INSERT:
        if (shift)
            return send(v, WM_PASTE, 0);
        if (ctrl)
            return send(v, WM_COPY, 0);
        return passOn(v, key, lParam);
    case VK_DELETE:
        if (shift)
            return send(v, WM_CUT, 0);
        if (ctrl)
            return passOn(v, key, lParam);
        return send(v, WM_CLEAR, 0);
    case 'A':
        if (ctrl)
            return send(v, 0x7F09, shift);
        break;
    case 'C':
        if (ctrl && !shift)
            return send(v, WM_COPY, 0);
        break;
    case 'G':
        if (ctrl) {
            // The time-field bar edits the selection's start (Shift: end).
            TimeBar_EditTime(v, shift ? 2 : 1);
            return 0;
        }
        break;
    case 'R':
        if (ctrl && !shift) {
            TrackView_HostRecord(v, 0);
            return 0;
        }
        break;
    case 'V':
        if (ctrl)
            return send(v, shift ? 0x7F07 : WM_PASTE, 0);
        break;
    case 'X':
        if (ctrl && !shift)
            return send(v, WM_CUT, 0);
        break;
    case 'Z':
        // Shift travels in wParam, so one message serves both forms.
        if (ctrl)
            return send(v, WM_UNDO, shift);
        break;
    // The same keypad key arrives as VK_NUMPAD5 with Num Lock on and as VK_CLEAR with it off.
    case VK_NUMPAD5:
    case VK_CLEAR:
        TrackView_SwapSelectionEnds(v);
        return 0;
    case VK_MULTIPLY:
    case VK_OEM_5:
        TrackView_FollowPlayCursor(v);
        return 0;
    case VK_F10:
        // An lParam of -1 is how Windows marks a context menu asked for by keyboard, with no mouse
        // position.
        if (shift && v->hwnd)
            SendMessageA(v->hwnd, WM_CONTEXTMENU, (WPARAM)v->hwnd, -1);
        return 0;
    case VK_APPS:
        if (v->hwnd)
            SendMessageA(v->hwnd, WM_CONTEXTMENU, (WPARAM)v->hwnd, -1);
        return 0;
    default:
        break;
    }
    return passOn(v, key, lParam);
}

}  // namespace

// A focused pane other than the data pane sees the message first, and a nonzero result ends the
// handling. After that, releases are dealt with here and everything else goes to keyDown.
LRESULT TrackView_OnKey(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (view->focusPane != 0) {
        tTVPANE* p = pane(view, view->focusPane);
        if (p->paneClass && p->paneClass->Focus) {
            const LRESULT handled = p->paneClass->Focus(view, p, message, wParam, lParam);
            if (handled)
                return handled;
        }
    }
    if (message == WM_KEYUP) {
        if (wParam == VK_SHIFT || wParam == VK_CONTROL)
            refreshCursor(view);
        else if ((wParam == VK_LEFT || wParam == VK_RIGHT) && !down(VK_CONTROL) && (view->flags & TVF_SCRUBKEY)) {
            // Cleared before the host is called, so the next arrow press can start a new scrub.
            view->flags &= ~TVF_SCRUBKEY;
            if (view->host && view->host->ScrubStop)
                view->host->ScrubStop(view);
        }
        return 0;
    }
    return keyDown(view, wParam, lParam);
}

// Windows counts HideCaret calls and needs as many ShowCaret calls to undo them. The flag keeps
// the two in balance, and the result tells whether the caret was showing.
BOOL TrackView_HideCaret(tTRACKVIEW* view)
{
    if (!(view->flags & TVF_CARETSHOWN))
        return FALSE;
    HideCaret(view->hwnd);
    view->flags &= ~TVF_CARETSHOWN;
    return TRUE;
}

void TrackView_CreateCaret(tTRACKVIEW* view)
{
    if (!view->hwnd)
        return;
    // The default is a line as high as the data area; a focused pane may overwrite both numbers
    // through the pointer it is sent.
    LONG size[2] = {1, view->dataHeight};
    if (view->focusPane != 0) {
        tTVPANE* p = pane(view, view->focusPane);
        if (p->paneClass && p->paneClass->Focus)
            p->paneClass->Focus(view, p, TVPM_CARETSIZE, 0, (LPARAM)size);
    }
    view->caretWidth = size[0];
    view->caretHeight = size[1];
    CreateCaret(view->hwnd, nullptr, size[0], size[1]);
}

// Hides the caret, then shows it again only if its place is visible. It needs the keyboard focus,
// as the thread's one caret belongs to the focused window.
void TrackView_UpdateCaret(tTRACKVIEW* view)
{
    if (!view->hwnd || GetFocus() != view->hwnd)
        return;
    // While following playback the play cursor line marks the position instead.
    if (view->focusPane == 0 && inPlayFollow(view))
        return;
    TrackView_HideCaret(view);
    // A pane that gives no position leaves the point at -1, -1, which fails the rectangle test,
    // and the caret stays hidden.
    POINT at{-1, -1};
    if (view->focusPane != 0) {
        tTVPANE* p = pane(view, view->focusPane);
        if (p->paneClass && p->paneClass->Focus)
            p->paneClass->Focus(view, p, TVPM_CARETPOS, 0, (LPARAM)&at);
        if (!PtInRect(&p->paneRect, at))
            return;
    } else {
        at.x = TrackView_TimeToX(view, view->selAnchor);
        at.y = view->dataRect.top;
        if (at.x < view->dataRect.left || at.x > view->dataRect.left + view->dataWidth - 1)
            return;
    }
    SetCaretPos(at.x, at.y);
    ShowCaret(view->hwnd);
    view->flags |= TVF_CARETSHOWN;
}

void TrackView_EnableCaret(tTRACKVIEW* view)
{
    if (view->flags & TVF_EDITCURSOR)
        return;
    // Dropping TVF_RESTOREORIGIN also keeps TrackView_PlayStopped from scrolling back to where
    // playback began.
    view->flags = (view->flags | TVF_EDITCURSOR) & ~TVF_RESTOREORIGIN;
    if (!(view->flags & TVF_CARETSHOWN) && view->focusPane == 0)
        TrackView_UpdateCaret(view);
}

void TrackView_SetFocusPane(tTRACKVIEW* view, LONG index)
{
    if (index != view->focusPane) {
        if (view->hwnd && GetFocus() == view->hwnd) {
            // The caret's size depends on the focused pane, so the old one is removed first and
            // the new one is built after the index has changed.
            TrackView_HideCaret(view);
            DestroyCaret();
            view->focusPane = index;
            TrackView_CreateCaret(view);
            TrackView_UpdateCaret(view);
        } else {
            view->focusPane = index;
        }
    }
    if (view->hwnd)
        SetFocus(view->hwnd);
}

LONG TrackView_GetFocusPane(tTRACKVIEW* view) { return view->focusPane; }

void TrackView_FocusPane(tTRACKVIEW* view, LONG index) { TrackView_SetFocusPane(view, index); }

// Out-of-range, empty and unchanged tools are ignored. The old class is told while still in place,
// then the new one once it is installed.
void TrackView_SetEditTool(tTRACKVIEW* view, LONG tool)
{
    if (tool >= 0 && tool <= 3 && view->toolClasses[tool] && tool != view->editTool) {
        const tTVPANECLASS* old = view->dataPane.paneClass;
        if (old && old->ToolActivate)
            old->ToolActivate(view, &view->dataPane, 1, tool);
        view->editTool = tool;
        view->dataPane.paneClass = view->toolClasses[tool];
        if (view->dataPane.paneClass->ToolActivate)
            view->dataPane.paneClass->ToolActivate(view, &view->dataPane, 2, tool);
        // During a drag the hit code names the pane that receives its messages, so it must not be
        // recomputed.
        if (!view->hwnd || GetCapture() != view->hwnd) {
            TrackView_RefreshHitTest(view);
            refreshCursor(view);
        }
    }
    // Reset on every call, even one that changed no tool.
    view->toolBeforeZoom = -1;
}

LONG TrackView_GetEditTool(tTRACKVIEW* view) { return view->editTool; }
