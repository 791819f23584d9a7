// selectpopup.cpp - the "Select one:" chooser: a resizable modal popup over
// a list that a caller's callback fills, with optional OK and Cancel, a
// Play/Stop toolbar that previews the chosen take, and its size remembered
// in the preferences.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "talunk.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/selectpopup.h"
#include "talun/skin.h"
#include "talun/viewservices.h"

namespace {

// Runs one modal chooser at a time. openSelectPopup copies the request into g_popup, creates the
// dialog and runs its loop; popupProc does the rest from messages. WM_INITDIALOG measures the
// template, swaps in a list box of the right kind and fills it through the caller's callback. An
// OK goes through finish, which writes the chosen indexes into the caller's list before the dialog
// ends; Cancel leaves that list alone. WM_DESTROY records the window size in g_Prefs and stops a
// running preview.
constexpr UINT kStringListClass = 20539;
constexpr int kMaxSelected = 1000;
constexpr int kItemText = 1000;

// The pointers are borrowed from the request, so the list, label and user data must outlast the
// popup. The four distances are measured from the dialog template at WM_INITDIALOG and are zero
// until then.
struct Popup {
    HWND window;
    DWORD flags;
    HYQLIST selection;
    void* user;
    LPCSTR label;
    SELECTPOPUPPROC callback;
    int bottomGap, margin, buttonGap, listTop;
    HWND toolbar;
    bool previewing;
};

Popup g_popup;
bool g_open = false;

RECT childRect(HWND dialog, int id)
{
    RECT r{};
    if (HWND w = GetDlgItem(dialog, id)) {
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

bool hasButtons() { return !(g_popup.flags & SELPOP_NOBUTTONS); }
bool single() { return (g_popup.flags & SELPOP_SINGLE) != 0; }

void createList(HWND dialog)
{
    HWND old = GetDlgItem(dialog, IDC_SELPOP_LIST);
    RECT r = childRect(dialog, IDC_SELPOP_LIST);
    HFONT font = old ? (HFONT)SendMessageA(old, WM_GETFONT, 0, 0) : nullptr;
    if (old)
        DestroyWindow(old);
    // Without buttons the list takes over their room, down to the bottom of OK. That rectangle has
    // to be read before the button is destroyed.
    if (!hasButtons()) {
        const RECT ok = childRect(dialog, IDOK);
        r.bottom = ok.bottom;
        DestroyWindow(GetDlgItem(dialog, IDOK));
        DestroyWindow(GetDlgItem(dialog, IDCANCEL));
    }
    char cls[32] = "";
    YqLoadString(App_GetLanguage(), kStringListClass, cls, sizeof(cls));
    // The styles differ in bit 0x800 alone, and the choice must agree with single(), which later
    // picks the messages sent to the list: LB_SETSEL and LB_GETSELITEMS work just on a
    // multiple-selection list.
    const DWORD style = single() ? 0x50B30141 : 0x50B30941;
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, cls[0] ? cls : "LISTBOX", "", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, dialog, (HMENU)(INT_PTR)IDC_SELPOP_LIST,
                                GetModuleHandleA(nullptr), nullptr);
    if (list && font)
        SendMessageA(list, WM_SETFONT, (WPARAM)font, FALSE);
}

void createToolbar(HWND dialog)
{
    TBBUTTON buttons[2] = {};
    buttons[0].iBitmap = 43;
    buttons[0].idCommand = SELPOP_CMD_PLAY;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[0].fsStyle = BTNS_BUTTON;
    buttons[1].iBitmap = 45;
    buttons[1].idCommand = SELPOP_CMD_STOP;
    buttons[1].fsState = TBSTATE_ENABLED;
    buttons[1].fsStyle = BTNS_BUTTON;
    g_popup.toolbar = CreateToolbarEx(dialog, 0x5000094C, IDC_SELPOP_TOOLBAR, 0, nullptr, 0, buttons, 2, 0, 0, 0, 0,
                                      sizeof(TBBUTTON));
    if (!g_popup.toolbar)
        return;
    SendMessageA(g_popup.toolbar, TB_SETIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[0]);
    SendMessageA(g_popup.toolbar, TB_SETHOTIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[1]);
    SendMessageA(g_popup.toolbar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[2]);
    SendMessageA(g_popup.toolbar, TB_AUTOSIZE, 0, 0);
}

void fillList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SELPOP_LIST);
    if (!g_popup.callback || !list)
        return;
    const LONG count = (LONG)g_popup.callback(nullptr, g_popup.user, SELPOP_COUNT, 0, nullptr, 0);
    HDC dc = GetDC(list);
    // Text is measured in the list's own font; the DC starts with the system font, whose widths
    // would give a wrong extent.
    HGDIOBJ oldFont = SelectObject(dc, (HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0));
    LONG widest = 0;
    std::vector<char> text(kItemText);
    for (LONG i = 0; i < count; ++i) {
        // A callback that writes nothing then gives an empty row instead of the previous row's
        // text.
        text[0] = 0;
        const LONG_PTR noData = g_popup.callback(nullptr, g_popup.user, SELPOP_TEXT, i, text.data(), kItemText);
        text[kItemText - 1] = 0;
        const LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.data());
        if (item < 0)
            break;
        SIZE size{};
        GetTextExtentPoint32A(dc, text.data(), lstrlenA(text.data()), &size);
        widest = size.cx > widest ? size.cx : widest;
        // An answer of 1 to SELPOP_TEXT means the row has no data, and SELPOP_DATA is not asked.
        // Such a row holds 0, which play ignores.
        const LONG_PTR data = noData == 1 ? 0 : g_popup.callback(nullptr, g_popup.user, SELPOP_DATA, i, nullptr, 0);
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)item, data);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(list, dc);
    // A list box does not work out its own scroll width; a widest text of 300 pixels sets 304.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, (WPARAM)widest + 4, 0);
}

// An index of the caller's list: a 32-bit value in a slot of the list's
// item size (a list of fixed 4-byte items, or of pointer-sized slots).
LONG indexAt(HYQLIST s, LONG i)
{
    // The slot is found by the list's own item size and read at the width that fits it. Reading a
    // pointer-sized value from a 4-byte slot would take in its neighbour.
    const BYTE* slot = s->storage + (size_t)i * (size_t)s->itemSize;
    return s->itemSize >= (LONG)sizeof(LONG_PTR) ? (LONG)*reinterpret_cast<const LONG_PTR*>(slot)
                                                  : *reinterpret_cast<const LONG*>(slot);
}

void appendIndex(HYQLIST s, LONG index)
{
    if (s->itemSize >= (LONG)sizeof(LONG_PTR)) {
        const LONG_PTR wide = index;
        YqList_InsertList(s, s->count, &wide, 1);
    } else {
        YqList_InsertList(s, s->count, &index, 1);
    }
}

void selectInitial(HWND dialog)
{
    HYQLIST s = g_popup.selection;
    HWND list = GetDlgItem(dialog, IDC_SELPOP_LIST);
    if (!s || !list || s->count <= 0)
        return;
    if (single()) {
        SendMessageA(list, LB_SETCURSEL, (WPARAM)indexAt(s, 0), 0);
        return;
    }
    for (LONG i = 0; i < s->count; ++i)
        SendMessageA(list, LB_SETSEL, TRUE, indexAt(s, i));
}

void storeSelection(HWND dialog)
{
    HYQLIST s = g_popup.selection;
    HWND list = GetDlgItem(dialog, IDC_SELPOP_LIST);
    if (!s || !list)
        return;
    // Emptied first, so the list ends up holding the new choice alone, or nothing if no row is
    // selected.
    if (s->count > 0)
        YqList_DeleteList(s, 0, s->count, FALSE);
    if (single()) {
        const LONG current = (LONG)SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (current >= 0)
            appendIndex(s, current);
        return;
    }
    std::vector<int> chosen(kMaxSelected);
    const LRESULT n = SendMessageA(list, LB_GETSELITEMS, kMaxSelected, (LPARAM)chosen.data());
    // LB_ERR is -1 and gives no pass. At most kMaxSelected indexes are taken; further selected
    // rows are left out.
    for (LRESULT i = 0; i < n && i < kMaxSelected; ++i)
        appendIndex(s, chosen[(size_t)i]);
}

void layout(HWND dialog, int width, int height)
{
    HWND list = GetDlgItem(dialog, IDC_SELPOP_LIST);
    HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
    HWND label = GetDlgItem(dialog, IDC_SELPOP_LABEL);
    HDWP moves = BeginDeferWindowPos(5);
    const int m = g_popup.margin;
    int listBottom = height - m;
    if (hasButtons() && ok && cancel) {
        const RECT okRect = childRect(dialog, IDOK), cancelRect = childRect(dialog, IDCANCEL);
        const int okWidth = okRect.right - okRect.left, cancelWidth = cancelRect.right - cancelRect.left;
        const int buttonHeight = okRect.bottom - okRect.top;
        // Worked from the lower right corner. At 400 by 300 with margin 10, both buttons 75 by 23,
        // buttonGap 6 and bottomGap 8, the top is 267, Cancel starts at 315, OK at 234, and the
        // list ends at 259.
        const int top = height - m - buttonHeight;
        moves = DeferWindowPos(moves, cancel, nullptr, width - m - cancelWidth, top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        moves = DeferWindowPos(moves, ok, nullptr, width - m - 2 * okWidth - g_popup.buttonGap, top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        listBottom = top - g_popup.bottomGap;
    }
    const int listWidth = width - m - g_popup.margin;
    if (list)
        moves = DeferWindowPos(moves, list, nullptr, g_popup.margin, g_popup.listTop, listWidth,
                               listBottom - g_popup.listTop, SWP_NOZORDER | SWP_NOACTIVATE);
    if (g_popup.toolbar) {
        SIZE size{};
        SendMessageA(g_popup.toolbar, TB_GETMAXSIZE, 0, (LPARAM)&size);
        moves = DeferWindowPos(moves, g_popup.toolbar, nullptr, m, listBottom + 2, size.cx, size.cy,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (label) {
        const RECT l = childRect(dialog, IDC_SELPOP_LABEL);
        moves = DeferWindowPos(moves, label, nullptr, 0, 0, listWidth, l.bottom - l.top,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(moves);
}

// WM_GETMINMAXINFO can arrive before WM_INITDIALOG; the distances are zero then, and the result is
// merely a smaller minimum. The limits in info are raised, never lowered.
void minimumSize(HWND dialog, MINMAXINFO* info)
{
    const RECT okRect = childRect(dialog, IDOK), cancelRect = childRect(dialog, IDCANCEL);
    RECT r{0, 0, 2 * g_popup.margin, g_popup.margin + g_popup.listTop};
    if (hasButtons() && GetDlgItem(dialog, IDOK)) {
        r.right += (okRect.right - okRect.left) + g_popup.buttonGap + (cancelRect.right - cancelRect.left);
        r.bottom += (okRect.bottom - okRect.top) + g_popup.bottomGap;
    }
    // The sums so far describe the client area; this adds frame and caption, since ptMinTrackSize
    // is for the whole window.
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(dialog, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(dialog, GWL_EXSTYLE));
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (info->ptMinTrackSize.x < w)
        info->ptMinTrackSize.x = w;
    if (info->ptMinTrackSize.y < h)
        info->ptMinTrackSize.y = h;
}

void play(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SELPOP_LIST);
    // The caret row is used rather than the selection, so this works for both kinds of list and
    // previews one row even when several are selected.
    const LRESULT current = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    // The data is taken as a YQREGION pointer, so a caller that sets SELPOP_PREVIEW must answer
    // SELPOP_DATA with one, or with 0.
    const LRESULT data = current >= 0 ? SendMessageA(list, LB_GETITEMDATA, (WPARAM)current, 0) : 0;
    if (current < 0 || data == 0 || data == LB_ERR)
        return;
    TransportCtl_StopPreview(TRUE);
    // previewing is set on success alone, so stop does not end a preview that this popup did not
    // start.
    if (SUCCEEDED(TransportCtl_StartPreview(reinterpret_cast<const YQREGION*>(data), nullptr, 0, 0, FALSE, 1.0)))
        g_popup.previewing = true;
}

void stop()
{
    if (g_popup.previewing)
        TransportCtl_StopPreview(TRUE);
    g_popup.previewing = false;
}

void finish(HWND dialog, int result)
{
    // The list box must still exist when its selection is read, so this comes before the dialog is
    // ended.
    if (result == IDOK)
        storeSelection(dialog);
    ModalLoop_EndDialog(dialog, result);
}

INT_PTR CALLBACK popupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        g_popup.window = dialog;
        // Measured before createList, which may destroy the buttons these distances come from.
        const RECT list = childRect(dialog, IDC_SELPOP_LIST);
        const RECT ok = childRect(dialog, IDOK), cancel = childRect(dialog, IDCANCEL);
        g_popup.bottomGap = ok.top - list.bottom;
        g_popup.buttonGap = cancel.left - ok.right;
        g_popup.margin = list.left;
        g_popup.listTop = list.top;
        if (g_popup.label)
            SetDlgItemTextA(dialog, IDC_SELPOP_LABEL, g_popup.label);
        createList(dialog);
        if (g_popup.flags & SELPOP_PREVIEW)
            createToolbar(dialog);
        fillList(dialog);
        selectInitial(dialog);
        SetFocus(GetDlgItem(dialog, IDC_SELPOP_LIST));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to its own choice.
        return FALSE;
    }
    case WM_SIZE:
        layout(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO:
        minimumSize(dialog, reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_ACTIVATE:
        ModalLoop_SetModelessDialog(LOWORD(wParam) != WA_INACTIVE ? dialog : nullptr);
        return FALSE;
    case WM_HELP:
        if (g_popup.callback)
            g_popup.callback(reinterpret_cast<void*>(lParam), g_popup.user, SELPOP_HELP, 0,
                             reinterpret_cast<LPSTR>(lParam), 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            finish(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            finish(dialog, IDCANCEL);
            return TRUE;
        case IDC_SELPOP_LIST:
            // LBN_SELCHANGE comes from the arrow keys as well, so with SELPOP_CLOSEONCLICK they
            // also close the popup with OK.
            if ((HIWORD(wParam) == LBN_SELCHANGE && (g_popup.flags & SELPOP_CLOSEONCLICK)) ||
                (HIWORD(wParam) == LBN_DBLCLK && (g_popup.flags & SELPOP_CLOSEONDBL)))
                finish(dialog, IDOK);
            return TRUE;
        case SELPOP_CMD_PLAY:
            play(dialog);
            return TRUE;
        case SELPOP_CMD_STOP:
            stop();
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: {
        RECT r;
        // The whole window is measured, to match the SetWindowPos call at the next opening. The
        // size goes into g_Prefs and is not written to the store here.
        GetWindowRect(dialog, &r);
        g_Prefs.SelectPopupWidth = r.right - r.left;
        g_Prefs.SelectPopupHeight = r.bottom - r.top;
        // The image lists are the skin's: the toolbar only lets go of them.
        if (g_popup.toolbar) {
            SendMessageA(g_popup.toolbar, TB_SETIMAGELIST, 0, 0);
            SendMessageA(g_popup.toolbar, TB_SETHOTIMAGELIST, 0, 0);
            SendMessageA(g_popup.toolbar, TB_SETDISABLEDIMAGELIST, 0, 0);
            DestroyWindow(g_popup.toolbar);
            g_popup.toolbar = nullptr;
        }
        stop();
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

// Returns 1 for OK and 0 otherwise. Once the popup has run, request->user holds the dialog's
// result; if creation fails it is null, and if the call is refused before that it is unchanged.
int widgets::openSelectPopup(tSELECTPOPUP* request)
{
    if (!request)
        return 0;
    // Asking again while the popup is open closes it as if cancelled, and opens nothing new.
    if (g_open) {
        if (g_popup.window)
            ::ModalLoop_EndDialog(g_popup.window, IDCANCEL);
        return 0;
    }
    if (Panes_GetPopup())
        return 0;
    g_popup = Popup{};
    g_popup.flags = request->flags;
    g_popup.selection = request->selection;
    g_popup.user = request->user;
    g_popup.label = request->label;
    g_popup.callback = request->callback;
    g_open = true;
    request->user = nullptr;
    HWND focus = GetFocus();
    HWND dialog = YqCreateDialogParam(App_GetLanguage(), MAKEINTRESOURCEA(IDD_SELECTPOPUP), request->owner, popupProc,
                                      0);
    if (!dialog) {
        g_open = false;
        return 0;
    }
    if (g_Prefs.SelectPopupWidth || g_Prefs.SelectPopupHeight) {
        RECT r;
        GetWindowRect(dialog, &r);
        // Width and height are checked separately: a stored 0 keeps the one the template gave.
        const int w = g_Prefs.SelectPopupWidth > 0 ? g_Prefs.SelectPopupWidth : r.right - r.left;
        const int h = g_Prefs.SelectPopupHeight > 0 ? g_Prefs.SelectPopupHeight : r.bottom - r.top;
        SetWindowPos(dialog, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    YqWndCenter(dialog, request->owner ? request->owner : MainFrame_GetWindow(), nullptr,
                YQWC_PARENT | YQWC_UPPERTHIRD);
    if (request->caption)
        SetWindowTextA(dialog, request->caption);
    ShowWindow(dialog, SW_SHOW);
    RECT client;
    GetClientRect(dialog, &client);
    // If no saved size was applied, no resize may have run layout yet.
    layout(dialog, client.right, client.bottom);
    const int result = Panes_RunPopup(dialog, FALSE, FALSE, nullptr, nullptr, focus);
    // The loop may have destroyed the window already. If not, this sends WM_DESTROY, which still
    // uses g_popup, so g_open and g_popup.window are cleared afterwards.
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    request->user = reinterpret_cast<void*>((INT_PTR)result);
    g_open = false;
    g_popup.window = nullptr;
    return result == IDOK ? 1 : 0;
}
