// toolbarpane.cpp - the toolbar panes of the main frame (the main toolbar,
// the transport toolbar): bar panes that dock into the frame's band or
// float, customised by the common control's dialog or Shift-drags, their
// layout kept per kind; and the main toolbar's button states.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <initializer_list>
#include "talunk.h"
#include "talun/toolbarpane.h"
#include "talun/mainframe.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/trackview.h"
#include "talun/undo.h"
#include "paneimpl.h"

namespace {

constexpr int kButtonWidth = 18;
constexpr LONG kPaneTitle = 20397;  // "Toolbar"
constexpr UINT kCmdUndo = 40200, kCmdRedo = 40201;
constexpr UINT kCmdSkipBackward = 40304, kCmdSkipForward = 40307;

// Set and cleared by onAttach alone, so it follows the pane's window and not the pane's record.
tDOCPANE* g_mainPane = nullptr;  // pane 101 while it has a window
// A repeat button held on a toolbar (Skip Backward or Forward), and whether
// a Shift-drag moves a button.
UINT g_heldCommand = 0;
// The last state sent for g_heldCommand: true after code 2, false after code 3. The custom draw
// branch compares against it so that a repaint sends nothing twice.
bool g_heldDown = false;
bool g_shiftMove = false;

// The tail is the extra block whose size Toolbar_TogglePane gives to DocPane_Create. The cast
// holds only for panes of Toolbar_PaneClass, which is why Toolbar_FindPane checks the class as
// well as the id.
tTOOLBARPANE* tailOf(tDOCPANE* pane) { return static_cast<tTOOLBARPANE*>(DocPane_GetExtra(pane)); }

// A pane that has no frame of its own sends its commands and help to the main frame.
HWND frameWindow(tDOCPANE* pane) { return pane->pFrame ? pane->pFrame->hwnd : MainFrame_GetWindow(); }

// The width of the buttons of the toolbar (its own measure of each).
LONG buttonsWidth(HWND bar)
{
    LONG width = 0;
    // No toolbar counts as no buttons, so the result is 0.
    const int n = bar ? (int)SendMessageA(bar, TB_BUTTONCOUNT, 0, 0) : 0;
    for (int i = 0; i < n; ++i) {
        RECT r;
        // The control gives no rectangle for a hidden button, so such a button adds nothing to the
        // width.
        if (SendMessageA(bar, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r))
            width += r.right - r.left;
    }
    return width;
}

// The pane is made exactly as wide as its buttons (through its minimum
// and maximum tracking size) and laid out again.
void fitPane(tDOCPANE* pane)
{
    if (!pane->hwnd)
        return;
    // The comparison is with the whole mask: if DPF_DOCKED has several bits, all of them must be
    // set.
    if ((pane->fdwDock & DPF_DOCKED) == DPF_DOCKED && pane->pFrame) {
        RECT r;
        GetWindowRect(pane->hwnd, &r);
        // A RECT is mapped as its two corner points, from the screen to the frame's client area,
        // since a child window is placed in its parent's coordinates.
        MapWindowPoints(nullptr, pane->pFrame->hwnd, reinterpret_cast<POINT*>(&r), 2);
        // The rectangle goes in by pointer and is used again just below, so whatever the band
        // writes into it is what the window gets. The second call, without a pane, comes after the
        // window has its new place.
        MainFrame_LayoutBand(pane->pFrame, pane, &r);
        SetWindowPos(pane->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        MainFrame_LayoutBand(pane->pFrame, nullptr, nullptr);
    } else {
        // The same 2 extra pixels as in WM_GETMINMAXINFO; the two must agree. Ten buttons of 23
        // pixels give a client width of 232. The height stays as it is.
        const LONG width = 2 + buttonsWidth(tailOf(pane)->hwndToolbar);
        RECT client;
        GetClientRect(pane->hwnd, &client);
        DocPane_ResizeFloatingToClient(pane, width, client.bottom);
    }
}

void readBack(tDOCPANE* pane)
{
    // After a change by the user the control holds the true order, and aIndices is only a copy. It
    // must be read back before Toolbar_SaveLayout, which writes the copy.
    tTOOLBARPANE* t = tailOf(pane);
    t->cButtons = Toolbar_ReadLayout(t->hwndToolbar, t->aIndices, TOOLBAR_MAXBUTTONS);
    fitPane(pane);
}

// Raises the bit that Toolbar_UpdateMainButtons tests, so buttons just put on the bar get their
// enabled and checked state in the next update.
void noteToolbarRefresh() { MainFrame_AddRefresh(YQPR_TOOLBAR); }

void sendFrameCommand(tDOCPANE* pane, UINT command, UINT code)
{
    // The code travels in the high word of wParam, where a control's notification code would be:
    // here 2 for a repeat button going down and 3 for it coming up.
    SendMessageA(frameWindow(pane), WM_COMMAND, MAKEWPARAM(command, code), 0);
}

LRESULT onCreate(tDOCPANE* pane)
{
    tTOOLBARPANE* t = tailOf(pane);
    t->cButtons = Toolbar_LoadLayout(pane->idPane, t->aIndices, TOOLBAR_MAXBUTTONS);
    // Packed without gaps: n advances only when the master table knows the index, and a failed
    // slot is used again. Ten stored indices with two unknown ones make a toolbar of eight
    // buttons.
    TBBUTTON buttons[TOOLBAR_MAXBUTTONS];
    int n = 0;
    for (int i = 0; i < t->cButtons; ++i)
        if (Toolbar_GetMasterButton(t->aIndices[i], &buttons[n]))
            ++n;
    t->hwndToolbar = Toolbar_Create(pane->hwnd, (UINT)pane->idPane, TOOLBAR_SKINBITMAP_FIRST, kButtonWidth, buttons, n);
    // This is the answer to WM_CREATE, where -1 refuses the window.
    if (!t->hwndToolbar)
        return -1;
    // Kept because the handler relays the pane's mouse messages to this tooltip.
    t->hwndTooltip = (HWND)SendMessageA(t->hwndToolbar, TB_GETTOOLTIPS, 0, 0);
    return 0;
}

// The customise dialog's two button lists show kCustomizeRows rows rather
// than the handful of the system's template: the dialog grows by what the
// lists grow, and the controls below them move down with it.
constexpr int kCustomizeRows = 14;

// The record of the notice that the customise dialog starts: its header,
// then the dialog.
struct CustomizeNotice {
    NMHDR header;
    HWND dialog;
};

struct ListGrowth {
    HWND lists[2] = {};
    int count = 0;
};

// Works in two passes: it first finds the lists and computes one growth value, then applies that
// value to lists, lower controls and dialog alike. Any failure to find or measure leaves the
// dialog as it was.
void lengthenCustomizeLists(HWND dialog)
{
    if (!dialog)
        return;
    ListGrowth found;
    for (HWND c = GetWindow(dialog, GW_CHILD); c && found.count < 2; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = "";
        if (GetClassNameA(c, cls, sizeof cls) && lstrcmpiA(cls, "ListBox") == 0)
            found.lists[found.count++] = c;
    }
    if (found.count == 0)
        return;
    // Measured before anything is resized, so the lower edge that decides which controls move
    // stays the same through the whole loop.
    RECT list;
    GetWindowRect(found.lists[0], &list);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
    // An error comes back negative and ends as no growth. With rows of 16 pixels and a client
    // height of 100, the lists grow by 14 * 16 - 100 = 124 pixels; lists already tall enough are
    // left alone.
    const LRESULT item = SendMessageA(found.lists[0], LB_GETITEMHEIGHT, 0, 0);
    RECT client;
    GetClientRect(found.lists[0], &client);
    const int extra = item > 0 ? (int)item * kCustomizeRows - client.bottom : 0;
    if (extra <= 0)
        return;
    // Everything below the lists moves down; the lists grow.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Controls that begin beside the lists, above their lower edge, match neither branch and
        // keep their place.
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (c == found.lists[0] || c == found.lists[1])
            SetWindowPos(c, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + extra,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        else if (r.top >= list.bottom)
            SetWindowPos(c, nullptr, r.left, r.top + extra, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Screen coordinates will do here, because only the size is used and SWP_NOMOVE keeps the
    // position.
    RECT outer;
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The meaning of the result depends on the code: permission for the query notices, "there is a
// button" for TBN_GETBUTTONINFOA, drawing flags for custom draw.
LRESULT onNotify(tDOCPANE* pane, NMHDR* header)
{
    tTOOLBARPANE* t = tailOf(pane);
    // Must come before the hwndFrom test, since this notice is sent by the tooltip and not by the
    // toolbar. szText holds 80 characters, so a longer tip is cut to 79 and its terminator.
    if (header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        lstrcpynA(info->szText, Toolbar_GetCommandTip((UINT)header->idFrom), 80);
        info->lpszText = info->szText;
        return 0;
    }
    if (header->hwndFrom != t->hwndToolbar)
        return 0;
    switch (header->code) {
    case TBN_DROPDOWN: {
        auto* drop = reinterpret_cast<NMTOOLBARA*>(header);
        if (drop->iItem == (int)kCmdUndo || drop->iItem == (int)kCmdRedo) {
            RECT r = drop->rcButton;
            // The history list is given the button's rectangle in screen coordinates.
            MapWindowPoints(t->hwndToolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
            Undo_ShowHistoryListDialog(drop->iItem, &r);
        }
        return 0;
    }
    case TBN_CUSTHELP:
        YqHelp_ContextHelp(1, frameWindow(pane), 1010, 15, nullptr);
        return 1;
    case TBN_INITCUSTOMIZE:
        lengthenCustomizeLists(reinterpret_cast<CustomizeNotice*>(header)->dialog);
        // Zero keeps the dialog's Help button, which is what raises TBN_CUSTHELP.
        return 0;
    case TBN_TOOLBARCHANGE:
        readBack(pane);
        noteToolbarRefresh();
        return 0;
    case TBN_RESET:
        // The stored layout has to go before the load, which would otherwise bring back the very
        // layout being reset.
        YqDeleteMetric(Settings_GetStore(), TOOLBAR_LAYOUTSETTING(pane->idPane), REG_BINARY);
        t->cButtons = Toolbar_LoadLayout(pane->idPane, t->aIndices, TOOLBAR_MAXBUTTONS);
        Toolbar_SetButtons(t->hwndToolbar, t->aIndices, t->cButtons);
        fitPane(pane);
        noteToolbarRefresh();
        return 0;
    case TBN_ENDADJUST:
        readBack(pane);
        Toolbar_SaveLayout(pane->idPane, t->aIndices, t->cButtons);
        return 0;
    case TBN_BEGINADJUST:
        // No read back is needed: aIndices still holds the layout from before the dialog.
        Toolbar_SaveLayout(pane->idPane, t->aIndices, t->cButtons);
        noteToolbarRefresh();
        return 0;
    case TBN_BEGINDRAG: {
        auto* drag = reinterpret_cast<NMTOOLBARA*>(header);
        // The high bit, seen as a negative value, means the key is down. It is noted now because
        // Shift may be released before the drag ends.
        if (GetKeyState(VK_SHIFT) < 0)
            g_shiftMove = true;
        // The command gets its code 2 as soon as the button is pressed. Sliding off then sends 3,
        // sliding back on sends 2, and TBN_ENDDRAG finishes with 3.
        if (drag->iItem == (int)kCmdSkipBackward || drag->iItem == (int)kCmdSkipForward) {
            g_heldCommand = (UINT)drag->iItem;
            g_heldDown = true;
            sendFrameCommand(pane, g_heldCommand, 2);
        }
        return 0;
    }
    case TBN_ENDDRAG:
        if (g_heldCommand) {
            sendFrameCommand(pane, g_heldCommand, 3);
            g_heldCommand = 0;
            g_heldDown = false;
        }
        if (g_shiftMove) {
            // A button moved with Shift held stays where the user put it.
            g_shiftMove = false;
            readBack(pane);
            Toolbar_SaveLayout(pane->idPane, t->aIndices, t->cButtons);
        }
        return 0;
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
        // Drawing notices for single buttons are asked for only while a repeat button is held;
        // ordinary painting goes without them.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            return g_heldCommand ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && g_heldCommand &&
            draw->nmcd.dwItemSpec == g_heldCommand) {
            // The held button repeats only while the pointer is on it.
            const bool down = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
            // Only a change of state is sent, so redrawing the button in the same state does not
            // restart or stop the repeat.
            if (down != g_heldDown) {
                g_heldDown = down;
                sendFrameCommand(pane, g_heldCommand, down ? 2 : 3);
            }
        }
        return CDRF_DODEFAULT;
    }
    case TBN_GETBUTTONINFOA: {
        auto* info = reinterpret_cast<NMTOOLBARA*>(header);
        // Here iItem is a position in the master table, not a command. The dialog asks for 0, 1, 2
        // and so on until it gets 0 back, so this test also ends its list of available buttons.
        if (info->iItem < 0 || info->iItem >= TOOLBAR_MASTERCOUNT)
            return 0;
        Toolbar_GetMasterButton(info->iItem, &info->tbButton);
        if (info->pszText && info->cchText > 0)
            lstrcpynA(info->pszText, Toolbar_GetCommandTip((UINT)info->tbButton.idCommand), info->cchText);
        return 1;
    }
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        // Nonzero allows it: every button may be added, moved or removed.
        return 1;
    default:
        return 0;
    }
}

LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTOOLBARPANE* t = tailOf(pane);
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL && t->hwndTooltip) {
        MSG relay = {pane->hwnd, message, wParam, lParam, 0, {0, 0}};
        SendMessageA(t->hwndTooltip, TTM_RELAYEVENT, 0, (LPARAM)&relay);
    }
    switch (message) {
    case WM_CREATE:
        return onCreate(pane);
    case WM_SIZE: {
        // A client area of 300 by 27 gives a toolbar 25 high placed at y = 1, with cxPaint 302 and
        // cyPaint 29. Heights up to 2 give a toolbar of height 0, never a negative one.
        const LONG w = LOWORD(lParam), h = HIWORD(lParam);
        t->cxClient = w;
        t->cyToolbar = h > 2 ? h - 2 : 0;
        t->cxPaint = w + 2;
        t->cyPaint = h + 2;
        if (t->hwndToolbar)
            SetWindowPos(t->hwndToolbar, nullptr, 0, 1, w, t->cyToolbar, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(pane->hwnd, &ps);
        RECT r;
        GetClientRect(pane->hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(pane->hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(pane->hwnd, &r);
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_BTNFACE));
        return 0;
    }
    case WM_ERASEBKGND: {
        // A flat toolbar has its parent erase behind its buttons too.
        HDC dc = (HDC)wParam;
        RECT r;
        GetClientRect(pane->hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT line = {r.left, 0, r.right, 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        line = RECT{r.left, 1, r.right, 2};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return 1;
    }
    case WM_GETMINMAXINFO:
        // Minimum and maximum are equal, so dragging an edge cannot change the size. Left and top
        // are subtracted and right and bottom added: with rcNonClient at -3, -3, 3, 3 and 230
        // pixels of buttons, the window is 238 wide and 31 high.
        if ((pane->fdwDock & DPF_CHILD) && t->hwndToolbar) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const LONG width = 2 + buttonsWidth(t->hwndToolbar) - pane->rcNonClient.left + pane->rcNonClient.right;
            const LONG height = 25 - pane->rcNonClient.top + pane->rcNonClient.bottom;
            info->ptMinTrackSize = POINT{width, height};
            info->ptMaxTrackSize = POINT{width, height};
        }
        return 0;
    case WM_NOTIFY:
        return onNotify(pane, reinterpret_cast<NMHDR*>(lParam));
    case WM_HELP: {
        auto* info = reinterpret_cast<HELPINFO*>(lParam);
        if (info && t->hwndToolbar && YqHelp_HitTestToolbar(t->hwndToolbar, info))
            SendMessageA(frameWindow(pane), WM_HELP, 0, lParam);
        return 1;
    }
    case WM_COMMAND:
        // The toolbar was created with the pane's id as its own, so a command with that id stops
        // here. Button commands go on to the frame unchanged.
        if (LOWORD(wParam) != (UINT)pane->idPane)
            return SendMessageA(frameWindow(pane), WM_COMMAND, wParam, lParam);
        return 0;
    case WM_DESTROY:
        // The images are released while the toolbar window still exists. Clearing the handle makes
        // the later tests in this handler see that there is no toolbar.
        if (t->hwndToolbar) {
            Toolbar_ReleaseImages(t->hwndToolbar);
            DestroyWindow(t->hwndToolbar);
            t->hwndToolbar = nullptr;
        }
        return 0;
    default:
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

// Three cases for the main toolbar: no window means the pane is losing it, a window while
// pane->hwnd is still null is its first, and any other is a move to a new window.
LRESULT onAttach(tDOCPANE* pane, HWND window)
{
    if (pane->idPane != TOOLBAR_KIND_MAIN)
        return 0;
    if (!window) {
        // Cleared only if this pane is the recorded one, so another pane that has taken the place
        // is not forgotten.
        if (g_mainPane == pane)
            g_mainPane = nullptr;
        return 0;
    }
    if (!pane->hwnd) {
        g_mainPane = pane;
        return 0;
    }
    // The pane moved to a new window: its toolbar goes with it.
    Toolbar_Recreate(&tailOf(pane)->hwndToolbar, window);
    // Fetched again, because the old handle belonged to the toolbar that was replaced.
    tailOf(pane)->hwndTooltip = (HWND)SendMessageA(tailOf(pane)->hwndToolbar, TB_GETTOOLTIPS, 0, 0);
    return 0;
}

void hover(tDOCPANE*, int, int) {}

// Accepts null, so the result of Toolbar_FindPane can be passed straight in.
bool isOpen(tDOCPANE* pane) { return pane && pane->hwnd && IsWindow(pane->hwnd); }

}  // namespace

const tDOCPANECLASS Toolbar_PaneClass = {handler, onAttach, nullptr, nullptr, hover, nullptr};

tDOCPANE* Toolbar_FindPane(tMAINFRAME* frame, LONG paneId)
{
    if (!frame || !frame->hPanes)
        return nullptr;
    for (LONG i = 0; i < frame->hPanes->count; ++i) {
        tDOCPANE* pane = reinterpret_cast<tDOCPANE**>(frame->hPanes->storage)[i];
        if (pane && pane->idPane == paneId && pane->pClass == &Toolbar_PaneClass)
            return pane;
    }
    return nullptr;
}

// Index 0 is the main toolbar and each further index the next kind. TRUE means that the pane was
// closed or opened; FALSE means a bad index, a kind without buttons or a failed creation.
BOOL Toolbar_TogglePane(tMAINFRAME* frame, LONG index)
{
    if (!frame || index < 0 || index > (LONG)(TALUN_CMD_TOOLBARLAST - TALUN_CMD_TOOLBARFIRST))
        return FALSE;
    const LONG id = TOOLBAR_KIND_MAIN + index;
    // A pane found without a live window is not closed; the code goes on to create one.
    if (tDOCPANE* open = Toolbar_FindPane(frame, id)) {
        if (isOpen(open)) {
            DestroyWindow(open->hwnd);
            return TRUE;
        }
    }
    // Only the kinds with a layout make a toolbar.
    if (Toolbar_GetDefaultButtons(id, nullptr) == 0)
        return FALSE;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    // Only a starting size: fitPane sets the real one once the toolbar exists and its buttons can
    // be measured.
    placement.rcNormalPosition = RECT{0, 0, 500, 60};
    LPCSTR title = YqGetString(App_GetLanguage(), kPaneTitle);
    tDOCPANE* pane = DocPane_Create(DPF_BAR | DPF_DOCKED, 0, &Toolbar_PaneClass, title ? title : "", &placement, id, 0,
                                    (LONG)sizeof(tTOOLBARPANE), 0);
    if (!pane)
        return FALSE;
    fitPane(pane);
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return TRUE;
}

void Toolbar_CustomizeMain(tMAINFRAME* frame)
{
    tDOCPANE* pane = Toolbar_FindPane(frame, TOOLBAR_KIND_MAIN);
    if (!isOpen(pane) || !tailOf(pane)->hwndToolbar)
        return;
    HWND bar = tailOf(pane)->hwndToolbar;
    // The dialog shows disabled buttons with their normal pictures.
    HIMAGELIST disabled = (HIMAGELIST)SendMessageA(bar, TB_GETDISABLEDIMAGELIST, 0, 0);
    // The old list must be fetched first, as it is put back after the dialog.
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, SendMessageA(bar, TB_GETIMAGELIST, 0, 0));
    SendMessageA(bar, TB_CUSTOMIZE, 0, 0);
    // The dialog runs its own message loop inside TB_CUSTOMIZE, so the toolbar may be gone by the
    // time the call returns.
    if (IsWindow(bar)) {
        SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)disabled);
        InvalidateRect(bar, nullptr, TRUE);
    }
}

tDOCPANE* Toolbar_GetMainPane(void) { return g_mainPane; }

BOOL Toolbar_IsMainToolbarWindow(HWND window)
{
    return window && g_mainPane && g_mainPane->hwnd == window;
}

void Toolbar_UpdateMainButtons(tDOCPANE* pane, DWORD refresh)
{
    if (!(refresh & YQPR_TOOLBAR) || !isOpen(pane))
        return;
    HWND bar = tailOf(pane)->hwndToolbar;
    if (!bar)
        return;
    const BYTE on = TBSTATE_ENABLED;
    auto set = [&](UINT command, bool enabled, bool isChecked) {
        // The two flags are independent: a button can be disabled and still show as checked.
        Toolbar_SetButtonStateKeepPressed(bar, command, (BYTE)((enabled ? on : 0) | (isChecked ? TBSTATE_CHECKED : 0)));
    };
    if (YQPROJECT* project = App_GetCurrentProject())
        Undo_UpdateToolbarButtons(bar, project);
    tMAINFRAME* frame = pane->pFrame;
    set(TALUN_CMD_WHATSTHIS, true, frame && frame->fContextHelp);
    const DWORD show = (DWORD)g_Prefs.EnvelopeShowBits;
    set(41450, true, (show & 0x1) != 0);
    set(41451, true, (show & 0x2) != 0);
    LONG buses = 0;
    const LONG busCount = Engine_CountNodes(1);
    // The bus buttons come alive only with mixer key 1 and a count other than 1; otherwise buses
    // stays 0 and all four are disabled. With three buses the first three are enabled.
    if (Engine_GetMixerConfigKey(Engine_GetMixer()) == 1 && busCount != 1)
        buses = busCount;
    // Bus bits begin at 0x8, so the button for i = 2 shows bit 0x20. The effect buttons below
    // begin at bit 0x1 of their own setting.
    for (UINT i = 0; i < 4; ++i)
        set(41550 + i, (LONG)i < buses, (show & (0x8u << i)) != 0);
    const LONG effects = Engine_CountNodes(4);
    const DWORD fxShow = (DWORD)g_Prefs.FxEnvelopeShowBits;
    for (UINT i = 0; i < 4; ++i)
        set(41475 + i, (LONG)i < effects, (fxShow & (1u << i)) != 0);
    set(41600, true, (show & 0x20000000u) != 0);
    set(41601, true, (show & 0x40000000u) != 0);
    tTRACKVIEW* view = Timeline_GetMainView();
    HWND focus = GetFocus();
    tDOCPANE* tracks = frame ? static_cast<tDOCPANE*>(frame->pTracksPane) : nullptr;
    // The editing buttons follow the keyboard focus: unless the tracks pane or a window inside it
    // has the focus, all six are disabled and unchecked.
    const bool inTracks = view && tracks && tracks->hwnd && focus && (focus == tracks->hwnd || IsChild(tracks->hwnd, focus));
    if (inTracks) {
        const bool cutCopy = Timeline_CanCutCopy(view) != FALSE;
        set(40203, cutCopy, false);
        set(40204, cutCopy, false);
        set(40207, cutCopy, false);
        set(40205, Timeline_CanPaste(view) != FALSE, false);
        set(40206, Timeline_HasTimeSelection(view) != FALSE, false);
        DWORD orFlags = 0, andFlags = 0;
        const bool selected = Timeline_GetSelectedEventFlags(view, &orFlags, &andFlags) != FALSE;
        set(40225, selected, selected && (orFlags & 0x8) != 0);
    } else {
        for (UINT command : {40203u, 40204u, 40207u, 40205u, 40206u, 40225u})
            set(command, false, false);
    }
    // Without a view the tool is -1, which matches none of the four buttons, so none is checked.
    const LONG tool = view ? TrackView_GetEditTool(view) : -1;
    for (UINT i = 0; i < 4; ++i)
        set(40227 + i, true, (LONG)i == tool);
    set(42930, true, TransportCtl_GetSimultaneousPlayRecord() != FALSE);
    set(40223, true, g_Prefs.AutoCrossfades != 0);
    set(40224, true, g_Prefs.RippleEdits != 0);
    set(40503, true, g_Prefs.SnappingOn != 0);
    set(40314, true, view && TrackView_IsLoopOn(view));
    BYTE states[3] = {};
    TransportCtl_UpdateSyncButtons(bar, 40541, 40543, 40540, states);
    const LONG solo = Project_GetSoloMediaType();
    // The pair is exclusive: 3 checks 42862 and 2 checks 42863. For other values both buttons keep
    // the state they have.
    if (solo == 2 || solo == 3) {
        set(42862, true, solo == 3);
        set(42863, true, solo == 2);
    }
}
