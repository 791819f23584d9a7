// busyoverlay.cpp - the frame's busy overlay: while jobs that block the
// user run, a transparent window over the frame's client area above the
// status bar takes the mouse and the keyboard (Esc sends the frame a
// cancel command) and shows the busy cursor; every pane outside the frame
// (a floating one) gets a window of the same kind over its client area.
#include <windows.h>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/viewservices.h"
#include "talun/docpane.h"

namespace {

// The top of the status bar, or the client's bottom without one.  The
// bar's own style says whether it is shown: while the frame's redraw is
// off (WM_SETREDRAW clears the frame's visible style) no child of it counts
// as visible, and an overlay made then would cover the bar's cancel button.
LONG statusBarTop(const tMAINFRAME* frame, const RECT& client)
{
    const bool shown =
        frame->hwndStatusBar && (GetWindowLongPtrA(frame->hwndStatusBar, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown && frame->yStatusBar > 0)
        return frame->yStatusBar;
    return client.bottom;
}

tDOCPANE* paneAt(tMAINFRAME* frame, LONG index)
{
    return reinterpret_cast<tDOCPANE**>(frame->hPanes->storage)[index];
}

// Floating panes: a transparent window over the whole client area, kept
// sized to it by the pane.
void coverPanes(tMAINFRAME* frame)
{
    for (LONG i = 0; frame->hPanes && i < frame->hPanes->count; ++i) {
        tDOCPANE* pane = paneAt(frame, i);
        if ((pane->fdwDock & DPF_CHILD) || !pane->hwnd || pane->hwndFill)
            continue;
        SendMessageA(pane->hwnd, WM_SETREDRAW, FALSE, 0);
        RECT client;
        GetClientRect(pane->hwnd, &client);
        pane->hwndFill = CreateWindowExA(WS_EX_TRANSPARENT, YQKRN_PLEXIGLAS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                         client.right, client.bottom, pane->hwnd, nullptr, App_GetInstance(), nullptr);
        if (pane->hwndFill)
            SetWindowPos(pane->hwndFill, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SendMessageA(pane->hwnd, WM_SETREDRAW, TRUE, 0);
    }
}

// Whether a pane's fill window is a cover of the overlay's: a pane whose
// own body fills it (the video panes) was left uncovered, and keeps it.
bool isCover(HWND fill)
{
    char name[32] = "";
    return fill && GetClassNameA(fill, name, sizeof name) && lstrcmpiA(name, YQKRN_PLEXIGLAS_CLASS) == 0;
}

void uncoverPanes(tMAINFRAME* frame)
{
    for (LONG i = 0; frame->hPanes && i < frame->hPanes->count; ++i) {
        tDOCPANE* pane = paneAt(frame, i);
        if (HWND fill = pane->hwndFill; isCover(fill)) {
            pane->hwndFill = nullptr;
            DestroyWindow(fill);
        }
    }
}

void showOverlay(void)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    if (!frame || !frame->hwnd || frame->hwndBusyOverlay)
        return;
    UpdateWindow(frame->hwnd);
    SendMessageA(frame->hwnd, WM_SETREDRAW, FALSE, 0);
    coverPanes(frame);
    RECT client;
    GetClientRect(frame->hwnd, &client);
    frame->hwndBusyOverlay =
        CreateWindowExA(WS_EX_TRANSPARENT, YQKRN_PLEXIGLAS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                        statusBarTop(frame, client), frame->hwnd, nullptr, App_GetInstance(), nullptr);
    if (frame->hwndBusyOverlay) {
        SetWindowPos(frame->hwndBusyOverlay, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetFocus(frame->hwndBusyOverlay);
    }
    SendMessageA(frame->hwnd, WM_SETREDRAW, TRUE, 0);
}

void hideOverlay(void)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    if (!frame || !frame->hwndBusyOverlay)
        return;
    uncoverPanes(frame);
    HWND overlay = frame->hwndBusyOverlay;
    frame->hwndBusyOverlay = nullptr;
    DestroyWindow(overlay);
    Splash_Close();
    if (App_GetFlags() & APPF_FRAMEACTIVE)
        SetFocus(frame->hwnd);
}

const BUSYOVERLAYSERVICES kBusyOverlay = {.Show = showOverlay, .Hide = hideOverlay};

}  // namespace

void MainFrame_RegisterBusyOverlay(void) { BusyOverlay_RegisterServices(&kBusyOverlay); }

void MainFrame_ResizeBusyOverlay(tMAINFRAME* frame)
{
    if (!frame || !frame->hwndBusyOverlay)
        return;
    RECT client;
    GetClientRect(frame->hwnd, &client);
    SetWindowPos(frame->hwndBusyOverlay, HWND_TOP, 0, 0, client.right, statusBarTop(frame, client), SWP_SHOWWINDOW);
}
