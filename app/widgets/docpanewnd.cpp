// docpanewnd.cpp - the pane windows (class "Talun.Class.Doc"): the messages
// the framework consumes before a pane kind's handler sees them, the
// gripper of docked panes with its close box and maximise arrow, the thin
// frame of bar panes, the dock commands, the change of dock state by
// re-creating the window, and the drags that tear a pane off or dock it.
#include <windows.h>
#include <string.h>
#include <algorithm>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/framerecord.h"
#include "talun/viewservices.h"
#include "docpaneimpl.h"

namespace {

// Makes DocPane_RegisterClass repeatable: a second call returns TRUE without registering again.
bool g_classRegistered = false;
HINSTANCE g_classInstance = nullptr;

// The one window moved at a time, and the dock target computed for it.
struct DragRecord {
    tDOCPANE* pane;
    // 0 means the drop docks nowhere. When both low bits are set, onExitSizeMove closes the pane
    // instead of docking it.
    DWORD target;
};
DragRecord g_drag = {nullptr, 0};

// The gripper button held down (DPHIT_CLOSE or DPHIT_MAXIMISE), 0 for
// none, and the window it belongs to.
LONG g_pressedButton = 0;
HWND g_pressedWindow = nullptr;

// The limits are in pixels and compared strictly: a docked pane moved 24 pixels stays, one moved
// 25 tears off.
constexpr LONG kTearOffDocker = 24;
constexpr LONG kTearOffBar = 10;
constexpr LONG kBarDockDistance = 5;
// Least height, in pixels, of the strip above and below the docker that still counts as being over
// it.
constexpr LONG kZoneMinimum = 24;

// GetKeyState tells the key's state as of the message being handled; the high bit is set while the
// key is down.
bool ctrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// A pane kind with a Handler answers for the message alone: DefWindowProcA runs here only when
// there is none.
LRESULT callHandler(tDOCPANE* pane, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (pane->pClass && pane->pClass->Handler)
        return pane->pClass->Handler(pane, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Insets of the non-client area of a docked pane (or one previewed as docked).
RECT dockedInsets(const tDOCPANE* pane)
{
    if (pane->fdwDock & DPF_NOGRIPPER)
        return RECT{0, 0, 0, 0};
    // A pane that may become a bar already gets the bar frame while it is previewed. Both bits
    // must be set, hence the comparison with the whole mask.
    if (widgets::isBar(pane) || (pane->fdwDock & (DPF_MAYBEBAR | DPF_TRANSIENT)) == (DPF_MAYBEBAR | DPF_TRANSIENT))
        return RECT{DP_BARLEFT, DP_BAREDGE, DP_BAREDGE, DP_BAREDGE};
    return RECT{DP_GRIPPER, 0, 0, 0};
}

bool barFrame(const tDOCPANE* pane)
{
    // Must stay the same test as in dockedInsets: the painting and the hit test take the insets
    // from there and the choice of gripper or bar frame from here.
    return widgets::isBar(pane) || (pane->fdwDock & (DPF_MAYBEBAR | DPF_TRANSIENT)) == (DPF_MAYBEBAR | DPF_TRANSIENT);
}

LRESULT redrawBits(const tDOCPANE* pane)
{
    // The WVR bits are a result of WM_NCCALCSIZE: they make Windows repaint the whole window when
    // its width or height changes, instead of keeping the old pixels.
    LRESULT bits = 0;
    if (pane->fdwDock & DPF_HREDRAW)
        bits |= WVR_HREDRAW;
    if (pane->fdwDock & DPF_VREDRAW)
        bits |= WVR_VREDRAW;
    return bits;
}

LRESULT calcDocked(tDOCPANE* pane, WPARAM wParam, LPARAM lParam)
{
    // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first member is the new window
    // rectangle, so the same cast serves both forms of the message.
    RECT* r = reinterpret_cast<RECT*>(lParam);
    // The pane's place is taken before the insets are applied, so it is the window's rectangle and
    // not the client's.
    pane->x = r->left;
    pane->y = r->top;
    pane->cx = r->right - r->left;
    pane->cy = r->bottom - r->top;
    const RECT in = dockedInsets(pane);
    // The clamps keep a window smaller than its frame from getting an inverted client. With left
    // 100, right 105 and a left inset of 12, left becomes 105 and right stays 105: an empty
    // client. Right and bottom are compared with the edges already moved, so the order matters.
    r->left = std::min(r->left + in.left, r->right);
    r->top = std::min(r->top + in.top, r->bottom);
    r->right = std::max(r->right - in.right, r->left);
    r->bottom = std::max(r->bottom - in.bottom, r->top);
    return wParam ? redrawBits(pane) : 0;
}

LRESULT calcOther(tDOCPANE* pane, HWND window, WPARAM wParam, LPARAM lParam)
{
    // A floating pane previewed as docked takes the docked frame, although its window still has
    // the floating styles.
    if (pane->fdwDock & DPF_TRANSIENT)
        return calcDocked(pane, wParam, lParam);
    LRESULT result = DefWindowProcA(window, WM_NCCALCSIZE, wParam, lParam);
    // Without wParam the WVR bits have no meaning, so the default result goes back unchanged.
    if (!wParam)
        return result;
    if (pane->fdwDock & DPF_NOGRIPPER)
        result = WVR_VREDRAW;
    return result | redrawBits(pane);
}

// The gripper's buttons in window coordinates.
RECT closeBox() { return RECT{0, 0, 12, 12}; }
RECT maximiseBox() { return RECT{0, 13, 12, 25}; }

// Sorts a screen point into outside, client, button or caption. At the left edge of a docker pane,
// y 5 gives DPHIT_CLOSE, y 20 DPHIT_MAXIMISE and y 40 HTCAPTION.
LRESULT gripperHit(tDOCPANE* pane, HWND window, LPARAM lParam)
{
    // The casts to SHORT keep the sign: on a monitor left of or above the primary one, screen
    // coordinates are negative.
    const POINT pt = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    RECT wr;
    GetWindowRect(window, &wr);
    if (!PtInRect(&wr, pt))
        return HTNOWHERE;
    // The client is rebuilt from the insets calcDocked applied, so the two agree without asking
    // the window.
    const RECT in = dockedInsets(pane);
    const RECT client = {wr.left + in.left, wr.top + in.top, wr.right - in.right, wr.bottom - in.bottom};
    if (PtInRect(&client, pt))
        return HTCLIENT;
    const LONG x = pt.x - wr.left, y = pt.y - wr.top;
    if (!barFrame(pane) && !(pane->fdwDock & DPF_NOGRIPPER) && x <= DP_GRIPPER) {
        if (y <= 12)
            return DPHIT_CLOSE;
        if (y >= 13 && y <= 25)
            return DPHIT_MAXIMISE;
    }
    // The rest of the frame acts as a caption, so a press there makes DefWindowProcA start its
    // move loop and the gripper drags the pane.
    return HTCAPTION;
}

void paintGripper(tDOCPANE* pane, HWND window)
{
    // The window DC covers the frame too and has its origin at the window's corner, which is why
    // the rectangle is shifted to 0, 0 below.
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    RECT wr;
    GetWindowRect(window, &wr);
    OffsetRect(&wr, -wr.left, -wr.top);
    const RECT in = dockedInsets(pane);
    // Takes the client out of the clip region; otherwise the fill that follows would paint over
    // the pane's content.
    ExcludeClipRect(dc, in.left, in.top, wr.right - in.right, wr.bottom - in.bottom);
    FillRect(dc, &wr, GetSysColorBrush(COLOR_BTNFACE));
    if (barFrame(pane)) {
        RECT edge = wr;
        // BF_ADJUST shrinks the rectangle to the inside of the edge, so the shadow frame lands
        // within the raised line and not on it.
        DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
        for (int bar = 0; bar < 2; ++bar) {
            // Two upright strips, at x 4 to 7 and 8 to 11.
            RECT grip = {4 + bar * 4, 3, 4 + bar * 4 + 3, wr.bottom - 3};
            DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
        }
    } else if (!(pane->fdwDock & DPF_NOGRIPPER)) {
        RECT close = closeBox();
        DrawFrameControl(dc, &close, DFC_CAPTION,
                         DFCS_CAPTIONCLOSE | DFCS_FLAT | (g_pressedButton == DPHIT_CLOSE ? DFCS_PUSHED : 0));
        RECT arrow = maximiseBox();
        // The arrow turns round once the pane is maximised, since the same button then takes it
        // back.
        const UINT dir = (pane->fdwDock & DPF_MAXIMISED) ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT;
        DrawFrameControl(dc, &arrow, DFC_SCROLL,
                         dir | DFCS_FLAT | (g_pressedButton == DPHIT_MAXIMISE ? DFCS_PUSHED : 0));
        for (int bar = 0; bar < 2; ++bar) {
            // The strips start below the two buttons. In a window lower than 30 pixels the bottom
            // is held at 28, so the rectangle is empty and not inverted.
            RECT grip = {3 + bar * 4, 28, 3 + bar * 4 + 3, std::max<LONG>(28, wr.bottom - 2)};
            DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
        }
    }
    ReleaseDC(window, dc);
}

// Hit tests keep the last code; the hover operation hears about client
// points while nothing has the capture.
LRESULT noteHit(tDOCPANE* pane, HWND window, LRESULT hit, LPARAM lParam)
{
    // Kept for the messages that follow: DocPane_WndProc uses it to route mouse input and to
    // decide on WM_CONTEXTMENU.
    pane->iLastHit = (LONG)hit;
    if (hit == HTCLIENT && !GetCapture()) {
        if (pane->pClass && pane->pClass->Hover) {
            POINT pt = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
            ScreenToClient(window, &pt);
            pane->pClass->Hover(pane, pt.x, pt.y);
        }
    } else if (Dock_GetHoverWindow() == window) {
        // The hover window is cleared before the handler hears of the leave, so the next hit test
        // outside the client does not report it again.
        Dock_SetHoverWindow(nullptr);
        callHandler(pane, window, WM_MOUSELEAVE, 0, -1);
    }
    return hit;
}

LRESULT gripperInput(tDOCPANE* pane, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCLBUTTONDOWN) {
        if (wParam == DPHIT_CLOSE || wParam == DPHIT_MAXIMISE) {
            // With the capture, the move and the release arrive as client mouse messages even when
            // the cursor has left the window; the second half of this method handles them.
            SetCapture(window);
            g_pressedButton = (LONG)wParam;
            g_pressedWindow = window;
            paintGripper(pane, window);
            return 0;
        }
        // Stored before the call below, because DefWindowProcA runs the whole move loop inside it
        // and onEnterSizeMove needs the point at its start.
        pane->ptPress = POINT{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
        pane->fPressValid = 1;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
        // Mouse messages over the gripper with no button held are swallowed, so the pane kind does
        // not get them.
        if (g_pressedWindow != window || !g_pressedButton)
            return 0;
        // The button under the cursor, in window coordinates.
        POINT pt = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
        // The point comes in client coordinates, but the boxes count from the window's corner,
        // which the insets set apart from the client's.
        ClientToScreen(window, &pt);
        RECT wr;
        GetWindowRect(window, &wr);
        pt.x -= wr.left;
        pt.y -= wr.top;
        const LONG held = g_pressedButton;
        const RECT box = held == DPHIT_CLOSE ? closeBox() : maximiseBox();
        const bool over = PtInRect(&box, pt) != FALSE;
        if (message == WM_MOUSEMOVE) {
            const LONG shown = over ? held : 0;
            static LONG lastShown = 0;
            if (shown != lastShown) {
                lastShown = shown;
                // paintGripper reads the global to draw the pushed look. It is 0 only for this
                // repaint when the cursor is off the button, then restored so that the release
                // still knows which button was held.
                g_pressedButton = shown ? held : 0;
                paintGripper(pane, window);
                g_pressedButton = held;
            }
            return 0;
        }
        if (message == WM_LBUTTONUP) {
            // The held state is cleared before the repaint, so the button is drawn up again.
            g_pressedButton = 0;
            g_pressedWindow = nullptr;
            if (GetCapture() == window)
                ReleaseCapture();
            paintGripper(pane, window);
            // Releasing off the button cancels it. The command is posted, so closing or maximising
            // starts only after this message is done with the pane and its window.
            if (over)
                PostMessageA(window, WM_SYSCOMMAND, held == DPHIT_CLOSE ? SC_CLOSE : DPCMD_MAXIMISE, 0);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A docked pane (or a bar) being moved: the docker's panes stay put and
// tear off beyond 24 pixels; a bar slides along its row and tears off
// beyond 10 pixels up or down; a floating bar docks when its top reaches
// the band.
LONG checkDockChange(tDOCPANE* pane, RECT* moving, DWORD* position)
{
    // Returns nonzero when the pane should change its dock state now. It may also rewrite the
    // rectangle being moved, which Windows takes back from WM_MOVING.
    if (!(pane->fdwDock & DPF_DOCKABLE))
        return 0;
    tMAINFRAME* frame = pane->pFrame;
    if (!frame)
        return 0;
    const LONG width = moving->right - moving->left, height = moving->bottom - moving->top;
    if (widgets::isDocked(pane)) {
        const POINT d = {moving->left - pane->rcMoveStart.left, moving->top - pane->rcMoveStart.top};
        // The window itself does not follow the cursor, so the distance is kept here;
        // DocPane_SetDockState adds it to the old place when the pane tears off.
        pane->ptDragAccum = d;
        POINT at = {pane->rcMoveStart.left, pane->rcMoveStart.top};
        if (widgets::isBar(pane)) {
            RECT client;
            GetClientRect(frame->hwnd, &client);
            POINT origin = {0, 0};
            ClientToScreen(frame->hwnd, &origin);
            // Keeps the bar within the frame's client width. With the client from x 100 and 500
            // wide, a bar of 120 slides between 100 and 480; one wider than the client stays at
            // 100.
            at.x = std::min(std::max(moving->left, origin.x), std::max(origin.x, origin.x + client.right - width));
            // Only the part the slide did not use up is left over sideways.
            pane->ptDragAccum.x = moving->left - at.x;
        }
        *moving = RECT{at.x, at.y, at.x + width, at.y + height};
        const LONG limit = widgets::isBar(pane) ? kTearOffBar : kTearOffDocker;
        // Sideways travel never tears off a bar: 200 pixels right and 10 up stay docked, 11 up do
        // not.
        if (widgets::isBar(pane))
            return labs(d.y) > limit;
        return labs(d.x) > limit || labs(d.y) > limit;
    }
    if (widgets::isBar(pane)) {
        POINT origin = {0, 0};
        ClientToScreen(frame->hwnd, &origin);
        // Measured between the bar's top and the top of the frame's client area, in screen pixels.
        // The caller's position changes only when this matches.
        if (labs(moving->top - origin.y) <= kBarDockDistance) {
            *position = (*position | DPP_BAND) & ~(DWORD)DPP_NOTBAND;
            return 1;
        }
    }
    return 0;
}

// A floating dockable pane being moved over the docker: previewed at the
// size of the place it would dock to.
void trackDockTarget(tDOCPANE* pane, RECT* moving)
{
    if (g_drag.pane && g_drag.pane != pane)
        return;
    // The target is worked out afresh on each move, so one from an earlier position cannot survive
    // leaving the zone.
    g_drag.pane = pane;
    g_drag.target = 0;
    tMAINFRAME* frame = pane->pFrame;
    tDOCPANE* dock = widgets::docker(frame);
    if (!dock || !frame->hwndDocker)
        return;
    RECT zone;
    GetWindowRect(frame->hwndDocker, &zone);
    // A pane held further down its window reaches further: gripped at y 40, it docks from 40
    // pixels above the docker to 40 below; gripped at y 10, from 24.
    const LONG extend = std::max<LONG>(pane->ptGrip.y, kZoneMinimum);
    POINT cursor;
    GetCursorPos(&cursor);
    const bool inZone = cursor.y >= zone.top - extend && cursor.y < zone.bottom + extend &&
                        ((cursor.x >= zone.left && cursor.x < zone.right) ||
                         (moving->left >= zone.left && moving->left < zone.right));
    // Holding Ctrl keeps the pane floating over the docker; pressing it during a preview takes the
    // branch below and ends the preview.
    if (inZone && !ctrlHeld()) {
        // The floating size is saved only on entering the zone. On later moves the rectangle
        // already has the previewed size and would overwrite it.
        if (!(pane->fdwDock & DPF_TRANSIENT)) {
            pane->cxFloat = moving->right - moving->left;
            pane->cyFloat = moving->bottom - moving->top;
            pane->fdwDock |= DPF_TRANSIENT;
        }
        POINT topLeft = {moving->left, moving->top};
        ScreenToClient(frame->hwndDocker, &topLeft);
        RECT r = {topLeft.x, topLeft.y, topLeft.x + (moving->right - moving->left),
                  topLeft.y + (moving->bottom - moving->top)};
        DWORD target = 0;
        Dock_RectForPoint(dock, pane, &r, &target, TRUE);
        g_drag.target = target;
        // Only the size of the docking place is taken over; the corner keeps following the cursor.
        moving->right = moving->left + (r.right - r.left);
        moving->bottom = moving->top + (r.bottom - r.top);
    } else if (pane->fdwDock & DPF_TRANSIENT) {
        // Leaving the zone gives back the size saved on entry.
        moving->right = moving->left + pane->cxFloat;
        moving->bottom = moving->top + pane->cyFloat;
        pane->fdwDock &= ~(DWORD)DPF_TRANSIENT;
    }
}

void onEnterSizeMove(tDOCPANE* pane, HWND window)
{
    POINT start;
    // A press on a docked gripper left its point behind; it is used up here so that a later drag
    // cannot pick it up. Other moves take the position of the last message.
    if (pane->fPressValid) {
        start = pane->ptPress;
        pane->fPressValid = 0;
    } else {
        const DWORD pos = GetMessagePos();
        start = POINT{(SHORT)LOWORD(pos), (SHORT)HIWORD(pos)};
    }
    RECT wr;
    GetWindowRect(window, &wr);
    // The right and bottom fields hold width and height here, not edges.
    pane->rcMoveStart = RECT{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top};
    pane->fMoving = 1;
    pane->ptGrip = POINT{start.x - wr.left, start.y - wr.top};
    pane->ptDragAccum = POINT{0, 0};
    g_drag.pane = pane;
    g_drag.target = 0;
}

void onExitSizeMove(tDOCPANE* pane, HWND window)
{
    pane->fMoving = 0;
    pane->ptGrip = POINT{0, 0};
    if ((pane->fdwDock & DPF_TRANSIENT) && g_drag.pane == pane) {
        // Copied first: the change of dock state below destroys the old window and sends messages
        // that could alter the drag record.
        const DWORD target = g_drag.target;
        if ((target & 3) == 3)
            PostMessageA(window, WM_CLOSE, 0, 0);
        else if (target)
            DocPane_SetDockState(pane, DPF_CHILD, target, FALSE);
        // Cleared only after the docking: while it is set, DocPane_SetDockState keeps the saved
        // floating size instead of storing the previewed one.
        pane->fdwDock &= ~(DWORD)DPF_TRANSIENT;
    }
    if (g_drag.pane == pane)
        g_drag = DragRecord{nullptr, 0};
}

LRESULT onSysCommand(tDOCPANE* pane, HWND window, WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case DPCMD_FLOAT:
        // The commands pass bits to flip, not a state to reach, so the same command sent twice
        // brings the pane back.
        return DocPane_SetDockState(pane, DPF_CHILD, pane->dwPosition, FALSE);
    case DPCMD_DOCKING:
        return DocPane_SetDockState(pane, DPF_DOCKABLE, pane->dwPosition, FALSE);
    case DPCMD_TOOLBAR:
        if (!(pane->fdwDock & DPF_MAYBEBAR))
            return 0;
        return DocPane_SetDockState(pane, DPF_BAR, pane->dwPosition, FALSE);
    case DPCMD_MAXIMISE:
        // The pane does not maximise itself; it sends the command to its parent and names itself
        // in lParam.
        if (HWND parent = GetParent(window))
            SendMessageA(parent, WM_COMMAND, DPCMD_MAXIMISE, reinterpret_cast<LPARAM>(pane));
        return 0;
    default:
        return DefWindowProcA(window, WM_SYSCOMMAND, wParam, lParam);
    }
}

void noteActive(tDOCPANE* pane)
{
    // The docker is a pane record as well, but it must not count as the active pane.
    if (pane->pFrame && pane->idPane != DPID_DOCKER)
        pane->pFrame->pActivePane = pane;
}

}  // namespace

LRESULT CALLBACK DocPane_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    tDOCPANE* pane = DocPane_FromWindow(window);
    // A window has no pane until it is attached, and none again once DocPane_SetDockState has
    // detached it. Such windows get default handling and never reach a pane kind.
    if (!pane) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            // The record comes through the creation parameter. DocPane_SetDockState passes null
            // there and attaches the new window itself later.
            if (tDOCPANE* record = static_cast<tDOCPANE*>(create->lpCreateParams))
                DocPane_Attach(record, window);
        } else if (message == WM_NCCALCSIZE) {
            InflateRect(reinterpret_cast<RECT*>(lParam), -4, -4);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    const DWORD state = widgets::stateOf(pane->fdwDock);
    const bool docked = state == DPS_DOCKED;
    if (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) {
        if (message == WM_NCLBUTTONDOWN)
            noteActive(pane);
        return docked ? gripperInput(pane, window, message, wParam, lParam)
                      : DefWindowProcA(window, message, wParam, lParam);
    }
    // Docked panes send mouse input to the gripper when the last hit test was outside the client;
    // everything else goes to the pane kind.
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
        // While a gripper button is held the mouse belongs to the gripper.
        if (docked && (pane->iLastHit != HTCLIENT || g_pressedWindow == window))
            return gripperInput(pane, window, message, wParam, lParam);
        return callHandler(pane, window, message, wParam, lParam);
    }
    // These non-client messages all end here; the pane kind's handler never sees them.
    if (message >= WM_NCCREATE && message <= WM_NCACTIVATE) {
        switch (message) {
        case WM_NCDESTROY:
            // Both globals must let go of the pane and the window before the record is destroyed.
            // After DocPane_Destroy the pane is not touched any more.
            if (g_drag.pane == pane)
                g_drag = DragRecord{nullptr, 0};
            if (g_pressedWindow == window) {
                g_pressedWindow = nullptr;
                g_pressedButton = 0;
            }
            DocPane_Destroy(pane);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_NCCALCSIZE:
            return docked ? calcDocked(pane, wParam, lParam) : calcOther(pane, window, wParam, lParam);
        case WM_NCHITTEST: {
            if (docked)
                return noteHit(pane, window, gripperHit(pane, window, lParam), lParam);
            LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
            // The plain code is recorded before it is changed below, so a pane that answers
            // HTCAPTION for its client still has HTCLIENT as its last hit.
            noteHit(pane, window, hit, lParam);
            if (state == DPS_CHILD)
                return hit == HTBORDER ? HTTRANSPARENT : hit;
            // A window filled by a child has no free client of its own, so what is hit of it drags
            // the pane.
            return pane->hwndFill && hit == HTCLIENT ? HTCAPTION : hit;
        }
        case WM_NCPAINT:
            if (docked || (pane->fdwDock & DPF_TRANSIENT)) {
                paintGripper(pane, window);
                return 0;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    }
    if ((pane->fdwDock & DPF_KEYSTOTRACKS) && message >= WM_KEYFIRST && message <= 0x108) {
        tMAINFRAME* frame = pane->pFrame;
        tDOCPANE* tracks = frame ? static_cast<tDOCPANE*>(frame->pTracksPane) : nullptr;
        // The test against the pane itself stops the tracks pane from sending its own keys to
        // itself for ever.
        if (tracks && tracks->hwnd && tracks != pane)
            return SendMessageA(tracks->hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_MOVE:
        // WM_MOVE reports the client's corner. rcNonClient is an empty rectangle widened by the
        // frame, so with left at -4 a client at x 104 gives a window at x 100.
        pane->x = (SHORT)LOWORD(lParam) + pane->rcNonClient.left;
        pane->y = (SHORT)HIWORD(lParam) + pane->rcNonClient.top;
        return callHandler(pane, window, message, wParam, lParam);
    case WM_SIZE: {
        const LRESULT result = callHandler(pane, window, message, wParam, lParam);
        // The fill window follows after the handler has seen the new size, and covers the whole
        // client.
        if (pane->hwndFill)
            SetWindowPos(pane->hwndFill, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                         SWP_NOACTIVATE | SWP_NOZORDER);
        return result;
    }
    case WM_SETFOCUS: {
        noteActive(pane);
        const LRESULT result = callHandler(pane, window, message, wParam, lParam);
        // A pane with a fill window does not keep the keyboard focus: the handler hears of it,
        // then the frame takes it.
        if (pane->hwndFill && pane->pFrame && pane->pFrame->hwnd)
            SetFocus(pane->pFrame->hwnd);
        return result;
    }
    case WM_CANCELMODE:
        pane->fMoving = 0;
        return callHandler(pane, window, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
        // A click on a bar works without taking the activation from the window that has it.
        if (widgets::isBar(pane))
            return MA_NOACTIVATE;
        noteActive(pane);
        return callHandler(pane, window, message, wParam, lParam);
    case WM_GETMINMAXINFO:
        if (state == DPS_CHILD && pane->pFrame && pane->pFrame->hwnd) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            RECT client;
            GetClientRect(pane->pFrame->hwnd, &client);
            // Pushes the frame of a maximised child out of sight, so its client fills the main
            // frame's. For a client of 800 by 600 and rcNonClient -4, -23, 4, 4, the position is
            // -4, -23 and the size 808 by 627.
            info->ptMaxPosition = POINT{client.left + pane->rcNonClient.left, client.top + pane->rcNonClient.top};
            info->ptMaxSize = POINT{client.right - client.left - pane->rcNonClient.left + pane->rcNonClient.right,
                                    client.bottom - client.top - pane->rcNonClient.top + pane->rcNonClient.bottom};
        }
        return callHandler(pane, window, message, wParam, lParam);
    case WM_CONTEXTMENU:
        // A right click on the pane's own frame shows no menu; one passed up from a child window
        // goes to the handler wherever the last hit was.
        if (pane->iLastHit == HTCLIENT || (HWND)wParam != window)
            return callHandler(pane, window, message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        return onSysCommand(pane, window, wParam, lParam);
    case WM_MOVING: {
        RECT* moving = reinterpret_cast<RECT*>(lParam);
        if (docked || widgets::isBar(pane)) {
            DWORD position = pane->dwPosition;
            // On a change the window being moved has been destroyed by the time the call returns,
            // so nothing after it may use that window.
            if (checkDockChange(pane, moving, &position))
                DocPane_SetDockState(pane, DPF_CHILD, position, TRUE);
        } else if (state == DPS_FLOATING || state == (DPS_FLOATING | DPF_VARIANT)) {
            if (!(pane->fdwDock & DPF_POPUP))
                trackDockTarget(pane, moving);
        }
        return TRUE;
    }
    case WM_ENTERSIZEMOVE:
        onEnterSizeMove(pane, window);
        return callHandler(pane, window, message, wParam, lParam);
    case WM_EXITSIZEMOVE:
        onExitSizeMove(pane, window);
        return callHandler(pane, window, message, wParam, lParam);
    default:
        return callHandler(pane, window, message, wParam, lParam);
    }
}

// ---- Dock states --------------------------------------------------------------------------

LONG DocPane_SetDockState(tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag)
{
    // Changes the state by making a second window and moving the pane record over to it. Returns 1
    // when something changed; the record itself lives on, but any window handle the caller kept is
    // stale.
    if (!pane || !pane->hwnd)
        return 0;
    tMAINFRAME* frame = pane->pFrame;
    if (!(pane->fdwDock & DPF_MAYBEBAR))
        toggles &= ~(DWORD)DPF_BAR;
    const bool barFlipped = (toggles & DPF_BAR) != 0;
    if (barFlipped)
        pane->fdwDock ^= DPF_BAR;
    const bool bar = widgets::isBar(pane);
    const DWORD oldState = widgets::stateOf(pane->fdwDock);
    // Exclusive or: each bit in toggles flips, the others stay. A bar is then forced to stay
    // dockable.
    DWORD newState = oldState ^ (toggles & DPF_STATEMASK);
    if (bar)
        newState |= DPF_DOCKABLE;
    if (newState == oldState) {
        // A docked pane that only turned into a bar or back keeps its window; laying out the band
        // is enough.
        if (barFlipped && oldState == DPS_DOCKED) {
            Dock_LayoutBand(frame, nullptr, nullptr);
            return 1;
        }
        return 0;
    }
    const bool wasDocked = oldState == DPS_DOCKED;
    const bool nowDocked = newState == DPS_DOCKED;
    HWND oldWindow = pane->hwnd;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    GetWindowPlacement(oldWindow, &wp);
    RECT rect = wp.rcNormalPosition;
    // Child placements are in the parent's client coordinates, others on the screen.
    HWND newParent = (nowDocked && !bar && frame && frame->hwndDocker) ? frame->hwndDocker : (frame ? frame->hwnd : nullptr);
    const bool wasChild = (oldState & DPF_CHILD) != 0, nowChild = (newState & DPF_CHILD) != 0;
    // The old parent must be asked now, while the old window still exists.
    if (wasChild && !nowChild) {
        POINT origin = {0, 0};
        ClientToScreen(GetParent(oldWindow), &origin);
        OffsetRect(&rect, origin.x, origin.y);
    } else if (!wasChild && nowChild && newParent) {
        POINT origin = {0, 0};
        ClientToScreen(newParent, &origin);
        OffsetRect(&rect, -origin.x, -origin.y);
    }
    // The one case where the docker, and not the old place, decides the rectangle.
    const bool floatingNonBarDocks = !wasChild && !bar && nowChild;
    if (!floatingNonBarDocks) {
        // Applies the travel checkDockChange held back while the docked window stayed put.
        if (drag)
            OffsetRect(&rect, pane->ptDragAccum.x, pane->ptDragAccum.y);
        // A pane that leaves the docked area gets back its last floating size, if it has one.
        if (wasDocked && !nowDocked && pane->cxFloat > 0 && pane->cyFloat > 0) {
            rect.right = rect.left + pane->cxFloat;
            rect.bottom = rect.top + pane->cyFloat;
        }
    } else {
        if (!(pane->fdwDock & DPF_TRANSIENT)) {
            pane->cxFloat = rect.right - rect.left;
            pane->cyFloat = rect.bottom - rect.top;
        }
        // The rectangle is in the docker's client coordinates by now, as Dock_RectForPoint is also
        // given in trackDockTarget. It changes both the rectangle and the position.
        if (nowDocked && widgets::docker(frame))
            Dock_RectForPoint(widgets::docker(frame), pane, &rect, &position, FALSE);
    }
    char title[512] = "";
    GetWindowTextA(oldWindow, title, sizeof(title));
    const DWORD newDock = (pane->fdwDock & ~(DWORD)DPF_STATEMASK) | newState;
    DWORD style = widgets::styleOf(newDock);
    if (newDock & DPF_HSCROLL)
        style |= WS_HSCROLL;
    if (newDock & DPF_VSCROLL)
        style |= WS_VSCROLL;
    // Created with no size and no pane: messages sent during creation must not reach a record that
    // still belongs to the old window. Its real place follows with SetWindowPlacement.
    HWND window = CreateWindowExA(widgets::exStyleOf(newDock) | WS_EX_NOPARENTNOTIFY, TALUN_DOC_CLASS, title, style, 0, 0,
                                  0, 0, newParent, nullptr, widgets::classInstance(), nullptr);
    if (!window)
        return 0;
    if (drag)
        callHandler(pane, oldWindow, WM_CANCELMODE, 0, 0);
    // Called while pane->hwnd still names the old window and that window still exists, so the pane
    // kind can deal with both.
    if (pane->pClass && pane->pClass->WindowAttach)
        pane->pClass->WindowAttach(pane, window);
    pane->hwnd = window;
    // The old window must lose its pane before DestroyWindow. Otherwise its WM_NCDESTROY would
    // find the pane and destroy the record the new window is about to use.
    SetWindowLongPtrA(oldWindow, GWLP_USERDATA, 0);
    pane->dwPosition = position;
    pane->fdwDock = newDock;
    DocPane_Attach(pane, window);
    DestroyWindow(oldWindow);
    RECT nc = {0, 0, 0, 0};
    // Widening an empty rectangle leaves just the frame's extents, which WM_MOVE and
    // WM_GETMINMAXINFO rely on.
    DocPane_AdjustRect(&nc, bar, newState);
    pane->rcNonClient = nc;
    pane->x = rect.left;
    pane->y = rect.top;
    pane->cx = rect.right - rect.left;
    pane->cy = rect.bottom - rect.top;
    if (!nowChild) {
        pane->cxFloat = pane->cx;
        pane->cyFloat = pane->cy;
    }
    wp.rcNormalPosition = rect;
    // A hidden or minimised pane comes up in its normal size after the change.
    if (wp.showCmd == SW_HIDE || wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE)
        wp.showCmd = SW_SHOWNORMAL;
    if (wasDocked || nowDocked)
        widgets::relayoutDocked(frame, pane, &wp);
    // Carries the drag on in the new window: it is placed under the cursor and given a press on
    // its caption.
    if (drag && !bar) {
        POINT cursor;
        GetCursorPos(&cursor);
        const LONG w = wp.rcNormalPosition.right - wp.rcNormalPosition.left;
        const LONG h = wp.rcNormalPosition.bottom - wp.rcNormalPosition.top;
        // Keeps the grip inside the new width: a grip at 300 in a window now 200 wide becomes 199.
        const LONG gx = std::min<LONG>(std::max<LONG>(pane->ptGrip.x, 0), std::max<LONG>(w - 1, 0));
        POINT topLeft = {cursor.x - gx, cursor.y - GetSystemMetrics(SM_CYSMCAPTION) / 2};
        if (nowChild && newParent)
            ScreenToClient(newParent, &topLeft);
        wp.rcNormalPosition = RECT{topLeft.x, topLeft.y, topLeft.x + w, topLeft.y + h};
        // Posted, so the new move loop starts only after this change is complete and the old
        // window's messages have been left.
        PostMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    }
    wp.length = sizeof(wp);
    wp.flags = 0;
    SetWindowPlacement(window, &wp);
    // The first frame was calculated before the pane was attached; SWP_FRAMECHANGED makes Windows
    // ask again, now with the pane's own insets.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (nowDocked && !bar && widgets::docker(frame))
        Dock_Layout(widgets::docker(frame), nullptr, nullptr);
    return 1;
}

void DocPane_ResizeFloatingToClient(tDOCPANE* pane, LONG width, LONG height)
{
    // Docked and child panes get their size from the frame's layout or their parent, so they are
    // left alone.
    if (!pane || !pane->hwnd || (pane->fdwDock & DPF_CHILD))
        return;
    RECT r = {0, 0, width, height};
    // Popups have a standard window frame and are measured from their actual styles; the others
    // use the pane's own frame.
    if (pane->fdwDock & DPF_POPUP)
        AdjustWindowRectEx(&r, (DWORD)GetWindowLongPtrA(pane->hwnd, GWL_STYLE), FALSE,
                           (DWORD)GetWindowLongPtrA(pane->hwnd, GWL_EXSTYLE));
    else
        DocPane_AdjustRect(&r, widgets::isBar(pane), widgets::stateOf(pane->fdwDock));
    SetWindowPos(pane->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

// ---- The class ------------------------------------------------------------------------------

HINSTANCE widgets::classInstance(void) { return g_classInstance; }

BOOL DocPane_RegisterClass(HINSTANCE instance)
{
    if (g_classRegistered)
        return TRUE;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    // Without CS_DBLCLKS Windows would send a second press instead of a double click.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DocPane_WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = TALUN_DOC_CLASS;
    g_classRegistered = YqRegisterClass(&wc) != 0;
    if (g_classRegistered)
        g_classInstance = instance;
    return g_classRegistered;
}

void DocPane_UnregisterClass(HINSTANCE instance)
{
    if (g_classRegistered)
        UnregisterClassA(TALUN_DOC_CLASS, instance);
    // Reset so that a later DocPane_RegisterClass registers anew.
    g_classRegistered = false;
    g_classInstance = nullptr;
}
