// framelayout.cpp - the main frame's layout: from top to bottom the band of
// bar panes, the main view between its margins, the splitter above the
// docker, the docker and the status bar; the band's rows of bar panes;
// and the drags of the frame's splitters (the docker's height and the
// left margin, kept in settings 10087 and 10084).
#include <windows.h>
#include <algorithm>
#include "talunk.h"
#include "talun/statusbar.h"
#include "talun/docpane.h"
#include "talun/mainframe.h"
#include "talun/viewservices.h"
#include "paneimpl.h"

namespace {

constexpr LONG kSetLeftWidth = 10084;
constexpr LONG kSetDockerHeight = 10087;
// The lowest value, in pixels, to which a drag can bring cyDockerRestore.
constexpr LONG kMinimumRestore = 21;
constexpr UINT kCmdCustomiseToolbar = 40590;

// Splitter hit codes.
constexpr LONG kHitLeft = 1, kHitTopGap = 2, kHitRight = 3, kHitDocker = 4, kHitBand = 6;

}  // namespace

// Only computes and stores positions; no window moves. Each value builds on those before it, so
// the order counts. With a client height of 600, status bar 20, band 50, top gap 4, splitter 5,
// docker 200 and restore height 100, the status bar starts at 580, the main view at 54 and the
// docker splitter at 375.
void MainFrame_ComputeLayout(tMAINFRAME* frame)
{
    if (!frame || !frame->hwnd)
        return;
    RECT client;
    GetClientRect(frame->hwnd, &client);
    frame->cxClient = client.right;
    frame->cyClient = client.bottom;
    frame->yStatusBar = std::max<LONG>(frame->cyClient - frame->cyStatusBar, 0);
    LONG top = std::min(frame->cyBand, frame->yStatusBar) + frame->cyTopGap;
    frame->yMainViewTop = std::min(top, frame->yStatusBar - frame->cySplitter);
    // The second term keeps room for the main view at the docker's expense. In the example above a
    // docker height of 500 would put the splitter at 75, so it is held at 5 + 100 + 54 = 159.
    frame->yDockerSplitter =
        std::max(frame->yStatusBar - frame->cySplitter - frame->cyDocker,
                 frame->cySplitter + frame->cyDockerRestore + frame->yMainViewTop);
    frame->xMainViewLeft = std::min(frame->cxLeft, frame->cxClient - frame->cxSplitter);
    // The main view stays at least three splitter widths wide, even past the client's edge: with a
    // client of 800, splitter 5 and left margin 900, left is 795 and right 810.
    frame->xMainViewRight = std::max(frame->xMainViewLeft + 3 * frame->cxSplitter, frame->cxClient - frame->cxRight);
    frame->rcMainView = RECT{frame->xMainViewLeft, frame->yMainViewTop, frame->xMainViewRight, frame->yDockerSplitter};
}

void MainFrame_Layout(tMAINFRAME* frame, WPARAM sizeType)
{
    if (!frame || !frame->hwnd || sizeType == SIZE_MINIMIZED)
        return;
    MainFrame_ComputeLayout(frame);
    if (frame->cxClient == 0 || frame->cyClient == 0)
        return;
    HDWP defer = BeginDeferWindowPos(4);
    // Once the batch handle is null, because it could not be begun or extended, the remaining
    // windows are moved directly.
    auto place = [&](HWND w, LONG x, LONG y, LONG cx, LONG cy) {
        if (!w)
            return;
        // In a short frame the docker splitter can lie below the status bar's top, which gives the
        // docker a negative height; it becomes 0 here.
        cx = std::max<LONG>(cx, 0);
        cy = std::max<LONG>(cy, 0);
        if (defer)
            defer = DeferWindowPos(defer, w, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
        else
            SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
    };
    place(frame->hwndStatusBar, 0, frame->yStatusBar, frame->cxClient, frame->cyStatusBar);
    // The docker lies below the splitter band, which starts at the docker
    // splitter and is the splitter height tall.
    const LONG dockerTop = frame->yDockerSplitter + frame->cySplitter;
    place(frame->hwndDocker, 0, dockerTop, frame->cxClient, frame->yStatusBar - dockerTop);
    const RECT& r = frame->rcMainView;
    place(frame->hwndMainView, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (defer)
        EndDeferWindowPos(defer);
    MainFrame_ResizeBusyOverlay(frame);
}

void MainFrame_ToggleStatusBar(tMAINFRAME* frame)
{
    if (!frame)
        return;
    // A height of 0 is what marks the bar as hidden, so the layout needs no separate flag; showing
    // it asks for the height anew.
    if (frame->cyStatusBar <= 0) {
        frame->cyStatusBar = StatusBar_GetHeight();
    } else {
        frame->cyStatusBar = 0;
    }
    if (frame->hwndStatusBar)
        ShowWindow(frame->hwndStatusBar, frame->cyStatusBar > 0 ? SW_SHOWNA : SW_HIDE);
    MainFrame_Layout(frame, SIZE_RESTORED);
    if (frame->hwnd)
        InvalidateRect(frame->hwnd, nullptr, TRUE);
}

// Places band panes left to right in list order, then derives cyBand and lays out the whole frame.
// The pane being placed is not moved: its rectangle is written back to proposed for the caller to
// apply.
void MainFrame_LayoutBand(tMAINFRAME* frame, tDOCPANE* placing, RECT* proposed)
{
    if (!frame || !frame->hwnd)
        return;
    // A pane that is not a bar is settled by the docker, which may adjust the rectangle; the band
    // is then laid out as if no pane were being placed.
    if (placing && !widgets::isBar(placing)) {
        if (tDOCPANE* dock = widgets::docker(frame)) {
            WINDOWPLACEMENT wp = {};
            wp.length = sizeof(wp);
            if (proposed)
                wp.rcNormalPosition = *proposed;
            Docker_UpdatePane(dock, placing, &wp);
            if (proposed)
                *proposed = wp.rcNormalPosition;
        }
        placing = nullptr;
        proposed = nullptr;
    }
    RECT client;
    GetClientRect(frame->hwnd, &client);
    if (client.right < 4 || client.bottom < 4)
        return;
    LONG x = 0, y = 0, rowHeight = 0, previousWidth = 0;
    bool first = true, previousBar = true, any = false;
    HDWP defer = BeginDeferWindowPos(8);
    for (LONG i = 0; i < widgets::count(frame->hDockedPanes); ++i) {
        tDOCPANE* pane = static_cast<tDOCPANE*>(widgets::at(frame->hDockedPanes, i));
        if ((pane->dwPosition & (DPP_BAND | DPP_NOTBAND)) != DPP_BAND || !pane->hwnd)
            continue;
        const bool bar = widgets::isBar(pane);
        bool firstInRow = first;
        if (!first) {
            // Panes of the same kind share a row, and a change of kind starts a new one. Two bars
            // 200 and 100 wide in a row 26 high, then another kind, go to (0,0), (200,0) and
            // (0,26).
            if (bar == previousBar) {
                x += previousWidth;
            } else {
                x = 0;
                y += rowHeight;
                firstInRow = true;
            }
        }
        const LONG room = std::max<LONG>(client.right - x, 0);
        LONG width, height;
        if (pane == placing && proposed) {
            width = std::min(proposed->right - proposed->left, room);
            height = firstInRow ? proposed->bottom - proposed->top : rowHeight;
            MINMAXINFO info = {};
            // Defaults that the pane may change in its answer. The maximum is applied last, so it
            // wins when less room is left than the minimum asks for.
            info.ptMinTrackSize = POINT{16, 26};
            info.ptMaxTrackSize = POINT{room, std::max<LONG>(client.bottom - y, 0)};
            SendMessageA(pane->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            width = std::min(std::max(width, info.ptMinTrackSize.x), info.ptMaxTrackSize.x);
            height = std::min(std::max(height, info.ptMinTrackSize.y), info.ptMaxTrackSize.y);
            *proposed = RECT{x, y, x + width, y + height};
            if (firstInRow)
                rowHeight = height;
        } else {
            RECT wr;
            GetWindowRect(pane->hwnd, &wr);
            // A bar keeps its width even past the client's edge, while other panes are cut to the
            // room left. The first pane of a row sets the height for the rest.
            width = bar ? wr.right - wr.left : std::min(wr.right - wr.left, room);
            if (firstInRow)
                rowHeight = wr.bottom - wr.top;
            if (defer)
                defer = DeferWindowPos(defer, pane->hwnd, nullptr, x, y, width, rowHeight,
                                       SWP_NOACTIVATE | SWP_NOZORDER);
        }
        previousWidth = width;
        previousBar = bar;
        first = false;
        any = true;
    }
    // The band ends 2 pixels short of its last row: rows of 26 and 30 give 54. It must be set
    // before MainFrame_Layout, which computes the main view's top from it.
    frame->cyBand = any ? std::max<LONG>(y + rowHeight - 2, 0) : 0;
    if (defer)
        EndDeferWindowPos(defer);
    MainFrame_Layout(frame, SIZE_RESTORED);
    InvalidateRect(frame->hwnd, nullptr, TRUE);
}

// While a window of this thread holds the capture the code stays as it is, so a drag keeps the
// splitter it began on.
void MainFrame_SetSplitterHit(tMAINFRAME* frame, POINT pt)
{
    if (!frame || GetCapture())
        return;
    LONG hit = 0;
    // The splitter zones reach 2 pixels beyond each edge. With the main view at 54, splitter 5 and
    // docker splitter 375, y from 47 to 56 is the top gap, less is the band, and 373 to 382 the
    // docker splitter. The margins are tested last, so they count only between those zones.
    const LONG gapTop = frame->yMainViewTop - frame->cySplitter - 2;
    if (pt.y >= gapTop && pt.y <= frame->yMainViewTop + 2)
        hit = kHitTopGap;
    else if (pt.y < gapTop)
        hit = kHitBand;
    else if (pt.y >= frame->yDockerSplitter - 2 && pt.y <= frame->yDockerSplitter + frame->cySplitter + 2)
        hit = kHitDocker;
    else if (pt.y < frame->yDockerSplitter && pt.x < frame->xMainViewLeft)
        hit = kHitLeft;
    else if (pt.y < frame->yDockerSplitter && pt.x >= frame->xMainViewRight)
        hit = kHitRight;
    frame->iSplitHit = hit;
}

// The phase runs from 0 (idle) to 1 (pressed, capture taken) to 2 (dragging, once the pointer has
// left the drag threshold); button up returns it to 0.
LRESULT MainFrame_OnSplitterMouse(tMAINFRAME* frame, UINT message, WPARAM, LPARAM lParam)
{
    if (!frame || !frame->hwnd)
        return 0;
    // The signed casts matter because a captured pointer can be left of or above the client area,
    // where coordinates are negative.
    const POINT pt = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    HWND window = frame->hwnd;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (frame->iSplitPhase != 0)
            return 0;
        // A press with no hit test before it (a posted one) takes its code here.
        MainFrame_SetSplitterHit(frame, pt);
        frame->fSplitDoubleClick = message == WM_LBUTTONDBLCLK;
        if (frame->iSplitHit >= kHitLeft && frame->iSplitHit <= kHitDocker) {
            SetCapture(window);
            frame->ptSplitPress = pt;
            frame->iSplitPhase = 1;
        } else {
            SetFocus(window);
        }
        return 0;
    case WM_MOUSEMOVE: {
        if (GetCapture() != window || frame->iSplitPhase == 0)
            return 0;
        if (frame->iSplitPhase == 1) {
            const LONG dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
            if (labs(pt.x - frame->ptSplitPress.x) <= dx && labs(pt.y - frame->ptSplitPress.y) <= dy)
                return 0;
            frame->iSplitPhase = 2;
            // Sizes at the start of the drag are kept, and each move is computed from them and the
            // press point, so clamped moves do not add up to a drift.
            frame->cxLeftStart = frame->cxLeft;
            frame->cyTopGapStart = frame->cyTopGap;
            frame->cxRightStart = frame->cxRight;
            frame->cyDockerStart = frame->cyDocker;
            frame->cyDockerRestoreStart = frame->cyDockerRestore;
            frame->ptSplitGrip = POINT{0, 0};
            if (frame->iSplitHit == kHitLeft)
                frame->ptSplitGrip.x = frame->ptSplitPress.x - frame->xMainViewLeft;
            if (frame->iSplitHit == kHitDocker)
                frame->ptSplitGrip.y = frame->ptSplitPress.y - frame->yDockerSplitter;
        }
        if (frame->iSplitHit == kHitLeft) {
            // With a client of 800 and splitter 5 the margin may run from 2 to 793. The upper
            // limit never falls below 2, so the two bounds cannot cross.
            const LONG most = std::max<LONG>(frame->cxClient - frame->cxSplitter - 2, 2);
            frame->cxLeft = std::min(std::max<LONG>(pt.x + frame->cxLeftStart - frame->ptSplitPress.x, 2), most);
            Prefs_WriteLong(kSetLeftWidth, frame->cxLeft);
        } else if (frame->iSplitHit == kHitDocker) {
            // Moving up enlarges the docker: from a height of 200 and a restore height of 100, 50
            // pixels up gives 250.
            const LONG candidate =
                frame->ptSplitPress.y - pt.y + std::max(frame->cyDockerStart, frame->cyDockerRestoreStart);
            const LONG limit =
                std::max<LONG>(frame->yStatusBar - frame->yMainViewTop - frame->cySplitter - 2, 0);
            // Below the restore height, that height shrinks too, as MainFrame_ComputeLayout
            // reserves it for the main view. With start 200 and restore 100, a candidate of 80
            // sets both to 80, and one of 10 sets both to 21. A docker that started at 0 stays at
            // 0 here.
            if (candidate < frame->cyDockerRestore) {
                frame->cyDockerRestore = candidate < kMinimumRestore ? kMinimumRestore : std::min(candidate, limit);
                frame->cyDockerRestore = std::max(frame->cyDockerRestore, kMinimumRestore);
                frame->cyDocker = std::min(frame->cyDockerStart, frame->cyDockerRestore);
            } else {
                frame->cyDocker = std::min(candidate, limit);
            }
            frame->cyDocker = std::max<LONG>(frame->cyDocker, 0);
            Prefs_WriteLong(kSetDockerHeight, frame->cyDocker);
        } else {
            return 0;
        }
        MainFrame_Layout(frame, SIZE_RESTORED);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return 0;
    }
    case WM_LBUTTONUP: {
        // Read before the flag is cleared below. The command goes out last, so that whatever it
        // opens runs with the drag ended and the capture released.
        const bool doubleInBand = frame->fSplitDoubleClick && frame->iSplitHit == kHitBand;
        if (frame->iSplitPhase != 0) {
            frame->iSplitPhase = 0;
            ReleaseCapture();
        }
        frame->fSplitDoubleClick = 0;
        if (doubleInBand)
            SendMessageA(window, WM_COMMAND, kCmdCustomiseToolbar, 0);
        return 0;
    }
    default:
        return 0;
    }
}
