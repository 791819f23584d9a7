// undolist.cpp - the drop-down history list of the Undo and Redo buttons:
// the names of the undo (or redo) actions, newest first.  Moving over the
// names selects the newest through the one under the pointer; releasing the
// button (or Enter) undoes or redoes that many steps through the main
// frame's command; a right click offers Clear Edit History.
//
// Threads: the UI thread only.  The list runs in the main loop's popup
// loop; while it is open it is the loop's modeless dialog.
#include "projectinternal.h"
#include <windowsx.h>
#include <algorithm>
#include <initializer_list>
#include "talun/viewservices.h"
#include "talun/undo.h"
#include "talunk/errorhandler.h"
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/printf.h"
#include "talunk/uiresources.h"

using namespace project;

namespace {

// Runs a popup dialog around a list box and turns the user's choice into one WM_COMMAND for the
// main frame. Undo_ShowHistoryListDialog keeps a HistoryList on its stack, publishes it through
// g_open and waits in ModalLoop_RunDialog, while dialogProc subclasses the list box and has fill
// load it. From then on listProc handles mouse, timer and arrow keys itself, and moveCaret changes
// selection, caret and count text together. Closing goes through endList, whose result travels
// back to the waiting call: 1 for nothing to do, otherwise a command id with the step count in its
// high word.
enum : UINT {
    IDD_HISTORYLIST = 779,
    IDC_HISTORY = 1077,
    IDC_HISTORYCOUNT = 1141,
    IDT_HISTORYSCROLL = 780,
    IDS_UNDO_ONE = 28308,
    IDS_UNDO_MANY = 28309,
    IDS_REDO_ONE = 28310,
    IDS_REDO_MANY = 28311,
    IDM_MAINMENU = 100,
    kUIFont = 100,
    kScrollMs = 200,
};

struct HistoryList {
    YQPROJECT* doc = nullptr;
    LONG command = 0;  // 40200 or 40201
    HWND dialog = nullptr;
    HWND list = nullptr;
    WNDPROC listProc = nullptr;
    // Zero-based index of the last selected name, so the step count is caret + 1. After
    // initialisation only moveCaret writes it.
    int caret = 0;
    // True from a press of the left button until capture is released or lost; the scroll timer
    // runs over the same span.
    bool captured = false;
    // Result of fill. It lives here so that Undo_ShowHistoryListDialog can still read it after the
    // dialog has closed.
    HRESULT failed = S_OK;
};

// Non-null only while the list is open. Both window procedures find their state here, and a second
// call of Undo_ShowHistoryListDialog recognises the open list by it.
HistoryList* g_open = nullptr;

const YQHELPMAP kHelp[] = {{IDC_HISTORY, 779 + 0x10000}, {IDC_HISTORYCOUNT, 779 + 0x10000}, {0, 0}};

// Needs a non-null Undo.pHistory, which Undo_ShowHistoryListDialog checks before it opens the
// list.
tUNDOFILE* fileOf(const HistoryList& h)
{
    tUNDOHISTORY* hist = static_cast<tUNDOHISTORY*>(h.doc->Undo.pHistory);
    return h.command == IDM_EDIT_UNDO ? &hist->Undo : &hist->Redo;
}

int itemCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

void showCount(HistoryList* h, int steps)
{
    const bool undo = h->command == IDM_EDIT_UNDO;
    const UINT id = steps == 1 ? (undo ? IDS_UNDO_ONE : IDS_REDO_ONE) : (undo ? IDS_UNDO_MANY : IDS_REDO_MANY);
    char format[128];
    char text[2048];
    loadText(id, format, sizeof(format));
    YqPrintF(text, format, steps);
    SetDlgItemTextA(h->dialog, IDC_HISTORYCOUNT, text);
}

// Selects the names from the newest through the caret and none after it.
void moveCaret(HistoryList* h, int caret)
{
    const int n = itemCount(h->list);
    if (n <= 0)
        return;
    // Callers may pass an index off either end: with 3 names, 7 becomes 2 and -1 becomes 0.
    caret = std::max(0, std::min(caret, n - 1));
    // Only items whose state differs get LB_SETSEL: going from caret 2 to 4 changes items 3 and 4
    // and leaves the others alone, so they need no repaint.
    for (int i = 0; i < n; ++i)
        if ((SendMessageA(h->list, LB_GETSEL, (WPARAM)i, 0) > 0) != (i <= caret))
            SendMessageA(h->list, LB_SETSEL, i <= caret, (LPARAM)i);
    SendMessageA(h->list, LB_SETCARETINDEX, (WPARAM)caret, FALSE);
    h->caret = caret;
    showCount(h, caret + 1);
}

void releaseCapture(HistoryList* h)
{
    if (!h->captured)
        return;
    // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED straight back into listProc;
    // its handler then merely repeats the clearing and the KillTimer.
    h->captured = false;
    KillTimer(h->list, IDT_HISTORYSCROLL);
    if (GetCapture() == h->list)
        ReleaseCapture();
}

void endList(HistoryList* h, int result)
{
    releaseCapture(h);
    ModalLoop_EndDialog(h->dialog, result);
}

// Reads the names into the list and makes it wide enough for the widest.
HRESULT fill(HistoryList* h)
{
    tUNDOFILE* file = fileOf(*h);
    DWORD n = 0;
    // Selectors 0 and 2 give the number of undo and redo actions; 1 and 3, used in the loop below,
    // give the header of one action by index.
    HRESULT hr = UndoHist_GetActionInfo(h->doc, h->command == IDM_EDIT_UNDO ? 0 : 2, 0, &n);
    if (FAILED(hr))
        return hr;
    // Remembers who opened the file: one that was open already stays open at the end, and only one
    // opened here is closed.
    const bool opened = !file->hFile;
    hr = UndoHist_OpenFile(file, FALSE);
    if (FAILED(hr))
        return hr;
    file->fdwFlags |= YQUNDOF_HELDOPEN;
    HFONT font = YqGetUIFont(kUIFont);
    HDC dc = GetDC(h->list);
    // A DC from GetDC starts with the system font, so the list's font must be selected or the
    // measured widths would not match the names as drawn.
    HGDIOBJ old = SelectObject(dc, font);
    LONG widest = 0;
    for (DWORD i = 0; SUCCEEDED(hr) && i < n; ++i) {
        tUNDOACTIONHEADER a{};
        hr = UndoHist_GetActionInfo(h->doc, h->command == IDM_EDIT_UNDO ? 1 : 3, (LONG)i, &a);
        if (FAILED(hr))
            break;
        SendMessageA(h->list, LB_ADDSTRING, 0, (LPARAM)a.szName);
        SIZE extent{};
        GetTextExtentPoint32A(dc, a.szName, lstrlenA(a.szName), &extent);
        widest = std::max(widest, extent.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(h->list, dc);
    file->fdwFlags &= ~YQUNDOF_HELDOPEN;
    if (opened)
        UndoHist_CloseFile(file);
    if (FAILED(hr))
        return hr;
    const SIZE* zero = YqGetUIFontSize(kUIFont);
    const LONG wanted = widest + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + (zero ? zero->cx : 0);
    RECT lr;
    GetWindowRect(h->list, &lr);
    // All three windows grow by the same amount, which keeps the margins between them. If the
    // names need 260 pixels and the list has 200, list, count line and dialog each get 60 more; a
    // list already wide enough is left as it is.
    const LONG grow = wanted - (lr.right - lr.left);
    if (grow > 0) {
        for (HWND w : {h->list, GetDlgItem(h->dialog, IDC_HISTORYCOUNT), h->dialog}) {
            RECT r;
            GetWindowRect(w, &r);
            SetWindowPos(w, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    moveCaret(h, 0);
    return S_OK;
}

// The one-item context menu: the main menu's Clear Edit History.
void contextMenu(HistoryList* h, POINT screen)
{
    char text[128] = "";
    // Taking the caption from the main menu gives it in the program's current language. If that
    // menu can't be loaded, the caption stays empty.
    if (HMENU main = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(IDM_MAINMENU))) {
        GetMenuStringA(main, IDM_EDIT_CLEARHIST, text, sizeof(text), MF_BYCOMMAND);
        DestroyMenu(main);
    }
    DWORD undo = 0, redo = 0;
    UndoHist_GetActionInfo(h->doc, 0, 0, &undo);
    UndoHist_GetActionInfo(h->doc, 2, 0, &redo);
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuA(menu, MF_STRING | (undo + redo ? MF_ENABLED : MF_GRAYED), IDM_EDIT_CLEARHIST, text);
    // The bare command id has a zero high word, and it reaches the main frame by the same route as
    // an undo or redo choice.
    if (Menu_TrackPopupAndDestroy(h->dialog, menu, &screen, TPM_LEFTALIGN | TPM_TOPALIGN) == IDM_EDIT_CLEARHIST)
        endList(h, IDM_EDIT_CLEARHIST);
}

// While the button is held above or below the list, one line a tick.
void scrollTick(HistoryList* h)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(h->list, &p);
    RECT rc;
    GetClientRect(h->list, &rc);
    const int top = (int)SendMessageA(h->list, LB_GETTOPINDEX, 0, 0);
    if (p.y < rc.top) {
        if (top > 0)
            SendMessageA(h->list, LB_SETTOPINDEX, (WPARAM)(top - 1), 0);
        // With the list already at the top this passes -1, which moveCaret clamps to the newest
        // name.
        moveCaret(h, top - 1);
    } else if (p.y >= rc.bottom) {
        const int height = std::max(1, (int)SendMessageA(h->list, LB_GETITEMHEIGHT, 0, 0));
        const int visible = std::max(1, (int)(rc.bottom / height));
        SendMessageA(h->list, LB_SETTOPINDEX, (WPARAM)(top + 1), 0);
        // The top index is read back because the list box limits it near the end. With 7 visible
        // lines and a top that moved from 2 to 3, the caret lands on 3 + 7 - 1 = 9, the last
        // visible line.
        moveCaret(h, (int)SendMessageA(h->list, LB_GETTOPINDEX, 0, 0) + visible - 1);
    }
}

LRESULT CALLBACK listProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    HistoryList* h = g_open;
    if (!h || h->list != w)
        return DefWindowProcA(w, message, wParam, lParam);
    switch (message) {
    case WM_MOUSEMOVE: {
        RECT rc;
        GetClientRect(w, &rc);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&rc, pt)) {
            // The high word is non-zero when the point is not over the client area; the low word
            // is the item index. Points outside the list are left to the scroll timer.
            const LRESULT at = SendMessageA(w, LB_ITEMFROMPOINT, 0, lParam);
            if (!HIWORD(at))
                moveCaret(h, LOWORD(at));
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press is not passed on, since the list box would start its own selection. Capture
        // keeps the button's release coming here even when the pointer has left the list.
        SetCapture(w);
        h->captured = true;
        SetTimer(w, IDT_HISTORYSCROLL, kScrollMs, nullptr);
        return 0;
    case WM_LBUTTONUP:
        // Steps go in the high word and the command in the low one: caret 2 with command 40200
        // gives (3 << 16) | 40200 = 236808.
        endList(h, ((h->caret + 1) << 16) | h->command);
        return 0;
    case WM_TIMER:
        if (wParam == IDT_HISTORYSCROLL) {
            if (h->captured)
                scrollTick(h);
            return 0;
        }
        break;
    // Also arrives when another window takes the capture, so the drag state and the timer must end
    // here too.
    case WM_CAPTURECHANGED:
        h->captured = false;
        KillTimer(w, IDT_HISTORYSCROLL);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP:
        case VK_LEFT: moveCaret(h, h->caret - 1); return 0;
        case VK_DOWN:
        case VK_RIGHT: moveCaret(h, h->caret + 1); return 0;
        case VK_RETURN:
        case VK_ESCAPE: releaseCapture(h); break;
        default: return 0;  // the caret moves only by the arrows
        }
        break;
    // Swallowed because the list box would otherwise jump to a name starting with the typed
    // letter.
    case WM_CHAR:
        return 0;
    case WM_RBUTTONDOWN:
        return 0;
    case WM_RBUTTONUP:
        // Ignored during a left-button drag, so that no menu opens in the middle of a selection.
        if (!h->captured) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(w, &pt);
            contextMenu(h, pt);
        }
        return 0;
    case WM_CONTEXTMENU:
        return 0;
    default:
        break;
    }
    return CallWindowProcA(h->listProc, w, message, wParam, lParam);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    HistoryList* h = g_open;
    switch (message) {
    case WM_INITDIALOG: {
        h = reinterpret_cast<HistoryList*>(lParam);
        h->dialog = dialog;
        h->list = GetDlgItem(dialog, IDC_HISTORY);
        HFONT font = YqGetUIFont(kUIFont);
        SendMessageA(h->list, WM_SETFONT, (WPARAM)font, FALSE);
        SendDlgItemMessageA(dialog, IDC_HISTORYCOUNT, WM_SETFONT, (WPARAM)font, FALSE);
        h->listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(h->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc)));
        h->failed = fill(h);
        // Posted, not sent, so that the dialog finishes its initialisation before it is asked to
        // close.
        if (FAILED(h->failed))
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // reported once the list is gone
        ModalLoop_SetModelessDialog(dialog);
        SetFocus(h->list);
        // FALSE tells the dialog manager to keep the focus set just above.
        return FALSE;
    }
    case WM_COMMAND:
        if (!h)
            break;
        if (LOWORD(wParam) == IDOK) {
            endList(h, ((h->caret + 1) << 16) | h->command);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            endList(h, 1);
            return TRUE;
        }
        break;
    case WM_HELP: {
        const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info && info->iContextType == HELPINFO_WINDOW)
            YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, (HWND)info->hItemHandle, (DWORD)info->dwContextId,
                                    info->iCtrlId, kHelp, nullptr);
        return TRUE;
    }
    case WM_DESTROY:
        // The parent gets WM_DESTROY while its children still exist, so the list box can have its
        // own procedure back for the rest of its life.
        if (h && h->list && h->listProc)
            SetWindowLongPtrA(h->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(h->listProc));
        ModalLoop_SetModelessDialog(nullptr);
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

int Undo_ShowHistoryListDialog(LONG command, const RECT* anchor)
{
    // Asking again while the list is open closes it. The earlier call, still waiting in its loop,
    // then gets 1 and sends no command.
    if (g_open) {
        endList(g_open, 1);
        return 1;
    }
    if (command != IDM_EDIT_UNDO && command != IDM_EDIT_REDO)
        return 1;
    YQPROJECT* doc = App_GetCurrentProject();
    if (!doc || !doc->Undo.pHistory)
        return 1;
    HistoryList h;
    h.doc = doc;
    h.command = command;
    g_open = &h;
    const int result = ModalLoop_RunDialog(IDD_HISTORYLIST, dialogProc, reinterpret_cast<LPARAM>(&h), TRUE, anchor,
                                           nullptr);
    // Cleared before the command is sent: h is a local of this call, and the command may lead back
    // into code that looks at g_open.
    g_open = nullptr;
    if (FAILED(h.failed)) {
        Undo_ClearAfterFailure(doc, h.failed);
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_UNDO, h.failed, nullptr);
        return 1;
    }
    // Results above 1 are complete WM_COMMAND parameters; 1 means cancelled.
    if (result > 1 && MainFrame_GetWindow())
        SendMessageA(MainFrame_GetWindow(), WM_COMMAND, (WPARAM)result, 0);
    return result > 1 ? result : 1;
}
