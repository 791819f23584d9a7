// chainproperties.cpp - the property dialog of an audio plug-in chain: one
// tab per plug-in holding its property page (or a row of inner tabs for a
// plug-in with several), its presets and bypass, and the chain's modes and
// "Bypass all".  Modal, or modeless when the caller asks.
#include <string.h>
#include <stdlib.h>
#include "pluginhost.h"
#include <commctrl.h>
#include "chaindialogs.h"

namespace talunk::plugins {

namespace {

// Control ids shared by both dialog procedures. kModes names the mode list in the property dialog
// and also the list in the dialog that saveAsProc runs, so changing its value affects two
// templates.
enum {
    kModes = 1082, kTabs = 1072, kPresetLabel = 1081, kPresets = 60, kPresetSave = 61, kBypass = 1074,
    kPlaceholder = 1080, kInnerTabs = 1078, kHelp = 9, kChainSave = 1077, kBypassAll = 71
};

// State of one open dialog, kept in the window's GWLP_USERDATA. A modal dialog's record is freed
// by runPropertyDialog once the dialog returns, a modeless one's in WM_NCDESTROY. The graph
// pointer is stored here without taking a reference, so the graph has to outlive the dialog.
struct DialogRecord {
    BOOL modeless;
    IYQGraph* graph;
    // Set at the start of closeDialog, so that a second call during teardown does nothing.
    BOOL closed;
};

// One plug-in's tab.
struct TabRecord {
    tYQPAGEINFO* pages;
    LONG count;
    // Index into pages of the page on screen. It stays 0 for a plug-in with a single page and
    // follows the inner tabs for one with several.
    LONG shown;
    // Owns one reference, taken over from the enumerator in layout and released in closeDialog.
    IYQFilterWrapper* wrapper;
};

// Null until WM_INITDIALOG has stored the record, and null again after closing, so message
// handlers have to test it.
DialogRecord* recordOf(HWND dlg)
{
    return reinterpret_cast<DialogRecord*>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
}

// Reads the record back from the tab's lParam. The result is null when no tab is selected
// (TCM_GETCURSEL gives -1), when the index has no tab, and after closeDialog has cleared the item,
// so callers check it.
TabRecord* tabRecord(HWND dlg, int index)
{
    if (index < 0)
        return nullptr;
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    if (!SendDlgItemMessageA(dlg, kTabs, TCM_GETITEMA, index, (LPARAM)&item))
        return nullptr;
    return reinterpret_cast<TabRecord*>(item.lParam);
}

RECT childRect(HWND dlg, int id)
{
    RECT r{};
    HWND w = GetDlgItem(dlg, id);
    GetWindowRect(w, &r);
    // Passing two points converts both corners of the rectangle from screen to dialog client
    // coordinates, which SetWindowPos expects for a child window.
    MapWindowPoints(nullptr, dlg, (POINT*)&r, 2);
    return r;
}

// Shifts a control without resizing it. A control that the template lacks is skipped.
void moveBy(HWND dlg, int id, int dx, int dy)
{
    HWND w = GetDlgItem(dlg, id);
    if (!w)
        return;
    RECT r = childRect(dlg, id);
    SetWindowPos(w, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Adds dx and dy to a control's size while its top left corner stays in place.
void growBy(HWND dlg, int id, int dx, int dy)
{
    HWND w = GetDlgItem(dlg, id);
    if (!w)
        return;
    RECT r = childRect(dlg, id);
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The page area: the placeholder's rectangle, or the inner tabs' display area.
RECT pageArea(HWND dlg, bool inner)
{
    RECT r = childRect(dlg, inner ? kInnerTabs : kPlaceholder);
    // FALSE turns the tab control's window rectangle into the area below its tab row, where a page
    // may be placed.
    if (inner)
        SendDlgItemMessageA(dlg, kInnerTabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
    return r;
}

// A page's window has no id of the dialog's: it is put above the tabs it sits on.
void raisePages(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == 0)
            SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Creates and shows a page unless it already exists. The page is placed at the area's corner but
// keeps its own size: with the corner at 12,80 and a size of 300 by 200 the rectangle is
// 12,80,312,280. layout has made the area large enough for the biggest page.
void activatePage(HWND dlg, tYQPAGEINFO* page, const RECT& area)
{
    if (!page || page->page)
        return;
    page->page = createPage(page->clsid, page->object, &page->site);
    if (!page->page)
        return;
    RECT r{area.left, area.top, area.left + page->info.size.cx, area.top + page->info.size.cy};
    // If Activate fails, the page object is kept with active unset, so releaseShown later releases
    // it without calling Deactivate.
    if (SUCCEEDED(page->page->Activate(dlg, &r, TRUE))) {
        page->active = TRUE;
        page->page->Show(SW_SHOW);
        raisePages(dlg);
    }
}

// Undoes activatePage: the window goes first, then the page and its site. Clearing the pointers
// lets activatePage build the page anew next time, and makes a repeated call harmless, which
// closeDialog relies on when it runs over every page.
void releaseShown(tYQPAGEINFO* page)
{
    if (!page || !page->page)
        return;
    if (page->active)
        page->page->Deactivate();
    page->active = FALSE;
    releasePage(page->page, page->site);
    page->page = nullptr;
    page->site = nullptr;
}

// Sets both check boxes from the graph and the selected plug-in rather than from the clicks, so
// they show the state that is really in force. Without a selected plug-in the Bypass box is
// cleared.
void refreshBypass(HWND dlg, DialogRecord* rec)
{
    DWORD all = 0;
    rec->graph->GetParam(YQGRAPH_PARAM_BYPASSALL, &all);
    CheckDlgButton(dlg, kBypassAll, all ? BST_CHECKED : BST_UNCHECKED);
    TabRecord* t = tabRecord(dlg, (int)SendDlgItemMessageA(dlg, kTabs, TCM_GETCURSEL, 0, 0));
    BOOL b = FALSE;
    if (t && t->wrapper)
        t->wrapper->GetBypass(0, &b);
    CheckDlgButton(dlg, kBypass, b ? BST_CHECKED : BST_UNCHECKED);
}

// Builds the view for one tab; hidePlugin must have removed the previous plug-in's page before.
// With no record at this index, as in an empty chain, the preset and bypass controls are hidden
// and nothing else happens. A plug-in without pages still gets its presets and bypass.
void showPlugin(HWND dlg, DialogRecord* rec, int index)
{
    TabRecord* t = tabRecord(dlg, index);
    for (int id : std::initializer_list<int>{kPresetLabel, kPresets, kPresetSave, kBypass})
        ShowWindow(GetDlgItem(dlg, id), t ? SW_SHOW : SW_HIDE);
    if (!t)
        return;
    // A plug-in with several pages starts again at its first one each time its tab is selected.
    t->shown = 0;
    if (t->count > 1) {
        HWND inner = GetDlgItem(dlg, kInnerTabs);
        SendMessageA(inner, TCM_DELETEALLITEMS, 0, 0);
        for (LONG i = 0; i < t->count; ++i) {
            char title[256];
            toAnsi(t->pages[i].info.pszTitle, title, sizeof title);
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = title;
            SendMessageA(inner, TCM_INSERTITEMA, i, (LPARAM)&item);
        }
        ShowWindow(inner, SW_SHOW);
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be activated by hand.
        SendMessageA(inner, TCM_SETCURSEL, 0, 0);
        activatePage(dlg, &t->pages[0], pageArea(dlg, true));
    } else if (t->count == 1) {
        activatePage(dlg, &t->pages[0], pageArea(dlg, false));
    }
    fillPresetList(GetDlgItem(dlg, kPresets), t->wrapper);
    refreshBypass(dlg, rec);
}

// Counterpart of showPlugin. The inner tab control is shared by all plug-ins, so it is emptied and
// hidden before another one uses it.
void hidePlugin(HWND dlg, int index)
{
    TabRecord* t = tabRecord(dlg, index);
    if (!t)
        return;
    if (t->count > 0 && t->shown >= 0 && t->shown < t->count)
        releaseShown(&t->pages[t->shown]);
    if (t->count > 1) {
        SendDlgItemMessageA(dlg, kInnerTabs, TCM_DELETEALLITEMS, 0, 0);
        ShowWindow(GetDlgItem(dlg, kInnerTabs), SW_HIDE);
    }
}

// Adds one tab per plug-in and enlarges the dialog to fit the largest page of the whole chain, so
// that switching tabs never resizes it. It runs once, from WM_INITDIALOG; a second run would add
// the tabs again.
void layout(HWND dlg, DialogRecord* rec)
{
    HWND tabs = GetDlgItem(dlg, kTabs);
    SIZE largest{0, 0};
    bool several = false;
    IEnumYQFilterWrapper* e = nullptr;
    int index = 0;
    if (SUCCEEDED(rec->graph->EnumFilters(&e)) && e) {
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        while (e->Next(1, &w, &got) == S_OK && got == 1) {
            TabRecord* t = (TabRecord*)calloc(1, sizeof(TabRecord));
            if (!t) {
                // Without a record nothing would own this reference, so it is given back here. The
                // tabs added so far stay usable.
                w->Release();
                break;
            }
            t->wrapper = w;  // the record keeps the reference
            w->GetPages(&t->pages, &t->count);
            for (LONG i = 0; i < t->count; ++i) {
                // Width and height are maximised separately: pages of 400 by 100 and 200 by 300
                // need an area of 400 by 300.
                largest.cx = t->pages[i].info.size.cx > largest.cx ? t->pages[i].info.size.cx : largest.cx;
                largest.cy = t->pages[i].info.size.cy > largest.cy ? t->pages[i].info.size.cy : largest.cy;
            }
            several = several || t->count > 1;
            WCHAR wide[128] = {};
            w->GetName(wide);
            char name[256];
            toAnsi(wide, name, sizeof name);
            TCITEMA item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = name;
            item.lParam = (LPARAM)t;
            SendMessageA(tabs, TCM_INSERTITEMA, index++, (LPARAM)&item);
        }
        e->Release();
    }
    RECT holder = childRect(dlg, kPlaceholder);
    SIZE area = largest;
    if (several) {
        RECT r{0, 0, largest.cx, largest.cy};
        // TRUE works the other way round from pageArea: from the wanted page area it computes the
        // outer size of the inner tab control, including its tab row.
        SendDlgItemMessageA(dlg, kInnerTabs, TCM_ADJUSTRECT, TRUE, (LPARAM)&r);
        area.cx = r.right - r.left;
        area.cy = r.bottom - r.top;
        SetWindowPos(GetDlgItem(dlg, kInnerTabs), HWND_TOP, holder.left, holder.top, area.cx, area.cy,
                     SWP_NOACTIVATE);
    }
    // The dialog only grows. With a placeholder of 300 by 200 and an area of 420 by 180, dx is 120
    // and dy is -20, which becomes 0.
    int dx = area.cx - (holder.right - holder.left);
    int dy = area.cy - (holder.bottom - holder.top);
    if (dx < 0)
        dx = 0;
    if (dy < 0)
        dy = 0;
    growBy(dlg, kPlaceholder, dx, dy);
    growBy(dlg, kTabs, dx, dy);
    // These controls follow the right edge only, while OK, Cancel and Help below also follow the
    // bottom edge.
    for (int id : std::initializer_list<int>{kPresetSave, kBypass, kChainSave, kBypassAll})
        moveBy(dlg, id, dx, 0);
    for (int id : std::initializer_list<int>{IDOK, IDCANCEL, kHelp})
        moveBy(dlg, id, dx, dy);
    RECT w;
    GetWindowRect(dlg, &w);
    SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left + dx, w.bottom - w.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fills the mode list and disables it when the graph reports no modes. Each entry carries its mode
// number as item data, which the selection handler passes to SelectMode.
void fillModes(HWND dlg, DialogRecord* rec)
{
    HWND modes = GetDlgItem(dlg, kModes);
    SendMessageA(modes, CB_RESETCONTENT, 0, 0);
    LONG count = 0;
    if (FAILED(rec->graph->GetModeCount(&count)) || count <= 0) {
        EnableWindow(modes, FALSE);
        return;
    }
    LONG selected = -1;
    rec->graph->GetSelectedMode(&selected);
    if (selected < 0)
        selected = 0;
    for (LONG i = 0; i < count; ++i) {
        WCHAR wide[256] = {};
        rec->graph->GetModeName((DWORD)i, wide, 256);
        char name[256];
        toAnsi(wide, name, sizeof name);
        int at = (int)SendMessageA(modes, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(modes, CB_SETITEMDATA, at, (LPARAM)i);
    }
    SendMessageA(modes, CB_SETCURSEL, (WPARAM)selected, 0);
    // Filling the list also selects the mode in the graph. If the graph reported a negative
    // selection, opening the dialog therefore selects mode 0.
    rec->graph->SelectMode(selected);
    EnableWindow(modes, TRUE);
}

// Releases everything the tabs hold, tells the graph and ends the window. The record itself is not
// freed here, but for a modeless dialog DestroyWindow leads to WM_NCDESTROY, which frees it, so
// rec must not be used after that call.
void closeDialog(HWND dlg, DialogRecord* rec, int id)
{
    if (rec->closed)
        return;
    rec->closed = TRUE;
    int n = (int)SendDlgItemMessageA(dlg, kTabs, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        TabRecord* t = tabRecord(dlg, i);
        if (!t)
            continue;
        // Pages are released before the wrapper that supplied them.
        for (LONG p = 0; p < t->count; ++p)
            releaseShown(&t->pages[p]);
        if (t->wrapper)
            t->wrapper->Release();
        free(t);
        // The zero lParam makes tabRecord return null for this tab, so messages that arrive during
        // teardown cannot reach the freed record.
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        SendDlgItemMessageA(dlg, kTabs, TCM_SETITEMA, i, (LPARAM)&item);
    }
    if (rec->modeless)
        graphNotify(rec->graph, YQGRAPH_CB_DIALOGCLOSED);
    graphSetDialogOpen(rec->graph, FALSE);
    if (rec->modeless) {
        DestroyWindow(dlg);
    } else {
        // EndDialog does not destroy the window at once. With the pointer cleared, later messages
        // find no record and are ignored.
        SetWindowLongPtrA(dlg, GWLP_USERDATA, 0);
        EndDialog(dlg, id);
    }
}

INT_PTR CALLBACK saveAsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        IYQGraph* graph = reinterpret_cast<DialogRecord*>(lp)->graph;
        HWND list = GetDlgItem(dlg, kModes);
        int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM) "");
        // The blank first entry carries -1, which sets it apart from the mode numbers 0 and up.
        SendMessageA(list, CB_SETITEMDATA, at, (LPARAM)-1);
        LONG count = 0;
        graph->GetModeCount(&count);
        for (LONG i = 0; i < count; ++i) {
            WCHAR wide[256] = {};
            graph->GetModeName((DWORD)i, wide, 256);
            char name[256];
            toAnsi(wide, name, sizeof name);
            at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
            SendMessageA(list, CB_SETITEMDATA, at, (LPARAM)i);
        }
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK propertyProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    DialogRecord* rec = recordOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        rec = reinterpret_cast<DialogRecord*>(lp);
        SetWindowLongPtrA(dlg, GWLP_USERDATA, (LONG_PTR)rec);
        layout(dlg, rec);
        if (rec->modeless) {
            SetDlgItemTextA(dlg, IDOK, YqGetString(kernelLanguage(), 63));
            ShowWindow(GetDlgItem(dlg, IDCANCEL), SW_HIDE);
        }
        WCHAR wide[256] = {};
        rec->graph->GetParam(YQGRAPH_PARAM_NAME, wide);
        char name[256];
        toAnsi(wide, name, sizeof name);
        SetWindowTextA(dlg, name);
        fillModes(dlg, rec);
        SendDlgItemMessageA(dlg, kTabs, TCM_SETCURSEL, 0, 0);
        // Selecting a tab by message sends no notification, so the first plug-in is shown
        // explicitly.
        showPlugin(dlg, rec, 0);
        refreshBypass(dlg, rec);
        return TRUE;
    }
    case WM_NOTIFY: {
        // Controls can send notifications before WM_INITDIALOG has stored the record.
        if (!rec)
            break;
        NMHDR* h = reinterpret_cast<NMHDR*>(lp);
        int current = (int)SendDlgItemMessageA(dlg, kTabs, TCM_GETCURSEL, 0, 0);
        // During TCN_SELCHANGING the current tab is still the old one, and during TCN_SELCHANGE it
        // is already the new one. The same index therefore names the plug-in to hide in the first
        // case and the one to show in the second.
        if (h->idFrom == kTabs && h->code == TCN_SELCHANGING) {
            hidePlugin(dlg, current);
        } else if (h->idFrom == kTabs && h->code == TCN_SELCHANGE) {
            showPlugin(dlg, rec, current);
        } else if (h->idFrom == kInnerTabs) {
            TabRecord* t = tabRecord(dlg, current);
            int inner = (int)SendDlgItemMessageA(dlg, kInnerTabs, TCM_GETCURSEL, 0, 0);
            if (t && h->code == TCN_SELCHANGING && t->shown >= 0 && t->shown < t->count) {
                releaseShown(&t->pages[t->shown]);
            } else if (t && h->code == TCN_SELCHANGE && inner >= 0 && inner < t->count) {
                t->shown = inner;
                activatePage(dlg, &t->pages[inner], pageArea(dlg, true));
            }
        }
        return TRUE;
    }
    case WM_COMMAND: {
        if (!rec)
            break;
        TabRecord* t = tabRecord(dlg, (int)SendDlgItemMessageA(dlg, kTabs, TCM_GETCURSEL, 0, 0));
        switch (LOWORD(wp)) {
        case kBypass:
            if (t && t->wrapper) {
                BOOL b = FALSE;
                t->wrapper->GetBypass(0, &b);
                b = !b;
                t->wrapper->SetBypass(0, &b);
            }
            refreshBypass(dlg, rec);
            return TRUE;
        case kBypassAll: {
            DWORD all = 0;
            rec->graph->GetParam(YQGRAPH_PARAM_BYPASSALL, &all);
            rec->graph->SetBypassAll(!all);
            refreshBypass(dlg, rec);
            return TRUE;
        }
        case kModes:
            if (HIWORD(wp) == CBN_SELCHANGE) {
                int i = (int)SendDlgItemMessageA(dlg, kModes, CB_GETCURSEL, 0, 0);
                if (i >= 0)
                    rec->graph->SelectMode((LONG)SendDlgItemMessageA(dlg, kModes, CB_GETITEMDATA, i, 0));
                // The newly selected mode may have other bypass states, so the boxes are read
                // again.
                refreshBypass(dlg, rec);
            }
            return TRUE;
        case kPresets:
            if (HIWORD(wp) == CBN_SELCHANGE && t && t->wrapper) {
                int i = (int)SendDlgItemMessageA(dlg, kPresets, CB_GETCURSEL, 0, 0);
                if (i >= 0)
                    t->wrapper->LoadPreset((LONG)SendDlgItemMessageA(dlg, kPresets, CB_GETITEMDATA, i, 0));
                // The shown page takes its object again to show the new values.
                if (t->count > 0 && t->shown >= 0 && t->shown < t->count && t->pages[t->shown].page) {
                    IPropertyPage* page = t->pages[t->shown].page;
                    IUnknown* object = t->pages[t->shown].object;
                    // Some pages refuse a new object while they still hold one. In that case the
                    // old object is taken away with a count of 0 and the call is repeated.
                    if (FAILED(page->SetObjects(1, &object))) {
                        page->SetObjects(0, nullptr);
                        page->SetObjects(1, &object);
                    }
                }
            }
            return TRUE;
        case kChainSave:
            YqDialogBoxParam(kernelLanguage(), MAKEINTRESOURCEA(169), dlg, saveAsProc, (LPARAM)rec);
            return TRUE;
        case IDOK:
        // Both buttons close the dialog in the same way; Cancel restores no earlier settings.
        case IDCANCEL:
            closeDialog(dlg, rec, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam internally, so they are masked off before the
        // comparison. Returning TRUE with a result of 0 keeps the screen saver from starting while
        // the dialog is open.
        if ((wp & 0xFFF0) == SC_SCREENSAVE) {
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        // A modeless dialog has no caller waiting to free the record, so it is freed with the
        // window's last message. After a normal close, closeDialog returns at once here because
        // closed is set.
        if (rec && rec->modeless) {
            closeDialog(dlg, rec, IDCANCEL);
            SetWindowLongPtrA(dlg, GWLP_USERDATA, 0);
            free(rec);
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Bit 0 of flags asks for a modeless dialog: the call then returns while the window is open,
// writes its handle to out if given, and returns S_FALSE if it could not be created. Otherwise it
// blocks until the dialog closes and leaves out untouched.
HRESULT runPropertyDialog(IYQGraph* graph, DWORD flags, HWND parent, HWND* out)
{
    DialogRecord* rec = (DialogRecord*)calloc(1, sizeof(DialogRecord));
    if (!rec)
        return E_OUTOFMEMORY;
    rec->graph = graph;
    rec->modeless = (flags & 1) != 0;
    graphSetDialogOpen(graph, TRUE);
    if (rec->modeless) {
        HWND w = YqCreateDialogParam(kernelLanguage(), MAKEINTRESOURCEA(167), parent, propertyProc, (LPARAM)rec);
        if (out)
            *out = w;
        if (!w) {
            graphSetDialogOpen(graph, FALSE);
            free(rec);
            return S_FALSE;
        }
        ShowWindow(w, SW_SHOW);
        return S_OK;
    }
    YqDialogBoxParam(kernelLanguage(), MAKEINTRESOURCEA(167), parent, propertyProc, (LPARAM)rec);
    // closeDialog has normally done this already. The call matters when the modal dialog could not
    // be created and closeDialog never ran.
    graphSetDialogOpen(graph, FALSE);
    free(rec);
    return S_OK;
}

}  // namespace talunk::plugins
