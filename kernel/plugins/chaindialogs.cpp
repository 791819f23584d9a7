// chaindialogs.cpp - the "Edit Effect" and "Edit Effects" dialogs: the
// installed plug-ins beside the graph's chain, the graph's name and each
// plug-in's presets.  The graph is edited live.
#include <string.h>
#include <stdlib.h>
#include "pluginhost.h"
#include "chaindialogs.h"
#include "talunk/pluginlist.h"

namespace talunk::plugins {

namespace {

// Both dialogs share these ids, but kInstalled is a combo box in Edit Effect and a list box in
// Edit Effects, so it needs CB_ messages in one and LB_ messages in the other.
enum {
    kInstalled = 1059, kName = 1060, kAdd = 1061, kRemove = 1033, kChain = 1062, kMoveUp = 1083,
    kMoveDown = 1084, kPreset = 1063, kLoad = 4, kSave = 3
};

// State of one dialog run. The items of the installed list point at nodes in list or at pseudo, so
// this must outlive the dialog's controls.
struct EditState {
    IYQGraph* graph;
    int count;
    tPLUGINNODE* list;
    tPLUGINNODE pseudo;   // "No Name": a zero class id
    bool single;
};

// Null before WM_INITDIALOG and again after finish, so the dialog procedures test it before they
// handle a command.
EditState* stateOf(HWND dlg)
{
    return reinterpret_cast<EditState*>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
}

void setGraphName(IYQGraph* graph, const char* name)
{
    WCHAR wide[256];
    toWide(name, wide, 256);
    graph->SetParam(YQGRAPH_PARAM_NAME, wide);
}

void showGraphName(HWND dlg, IYQGraph* graph)
{
    // Zeroed so that a failed GetParam shows an empty name.
    WCHAR wide[256] = {};
    graph->GetParam(YQGRAPH_PARAM_NAME, wide);
    char ansi[256];
    toAnsi(wide, ansi, sizeof ansi);
    SetDlgItemTextA(dlg, kName, ansi);
}

// The graph's first plug-in's wrapper, with a reference, or null.
IYQFilterWrapper* firstWrapper(IYQGraph* graph)
{
    IEnumYQFilterWrapper* e = nullptr;
    IYQFilterWrapper* w = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
        ULONG got = 0;
        if (e->Next(1, &w, &got) != S_OK || got != 1)
            w = nullptr;
        e->Release();
    }
    return w;
}

// ---- Edit Effect ---------------------------------------------------------------

void fillEffectList(HWND dlg, EditState* s)
{
    // Rebuilds the installed list with "No Name" first, then the plug-ins of kind 4, each item
    // carrying its node. The class id of the graph's first plug-in decides which item is selected.
    HWND combo = GetDlgItem(dlg, kInstalled);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    int i = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)s->pseudo.name);
    SendMessageA(combo, CB_SETITEMDATA, i, (LPARAM)&s->pseudo);
    CLSID first = GUID_NULL;
    IYQFilterWrapper* w = firstWrapper(s->graph);
    if (w)
        w->GetClassID(&first);
    int selected = 0;
    for (tPLUGINNODE* n = s->list; n; n = n->next) {
        if (n->kind != 4)
            continue;
        i = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)n->name);
        SendMessageA(combo, CB_SETITEMDATA, i, (LPARAM)n);
        if (w && IsEqualCLSID(n->clsid, first))
            selected = i;
    }
    // Sorted combo boxes move entries: the selection is found by its data.
    int total = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int k = 0; k < total; ++k) {
        tPLUGINNODE* n = (tPLUGINNODE*)SendMessageA(combo, CB_GETITEMDATA, k, 0);
        if (w && n != &s->pseudo && IsEqualCLSID(n->clsid, first))
            selected = k;
    }
    SendMessageA(combo, CB_SETCURSEL, selected, 0);
    // A connected graph locks the choice of plug-in.
    EnableWindow(combo, total > 0 && !graphConnected(s->graph));
    if (selected != 0 && w)
        fillPresetList(GetDlgItem(dlg, kPreset), w);
    else {
        SendDlgItemMessageA(dlg, kPreset, CB_RESETCONTENT, 0, 0);
        EnableWindow(GetDlgItem(dlg, kPreset), FALSE);
    }
    // firstWrapper returned a reference, and fillPresetList does not take it over.
    if (w)
        w->Release();
}

// Puts the chosen plug-in in place of the graph's first one. A connected graph replaces it in one
// call; otherwise the old one is removed and the new one added.
void effectChosen(HWND dlg, EditState* s)
{
    int i = (int)SendDlgItemMessageA(dlg, kInstalled, CB_GETCURSEL, 0, 0);
    if (i < 0)
        return;
    tPLUGINNODE* n = (tPLUGINNODE*)SendDlgItemMessageA(dlg, kInstalled, CB_GETITEMDATA, i, 0);
    if (!n)
        return;
    WCHAR name[64];
    toWide(n->name, name, 64);
    if (graphConnected(s->graph)) {
        graphReplaceFilter(s->graph, n->clsid, name);
    } else {
        IYQFilterWrapper* w = firstWrapper(s->graph);
        if (w) {
            s->graph->RemoveFilter(w);
            w->Release();
        }
        // "No Name" has a zero class id, so choosing it only removes the old plug-in.
        if (!IsEqualCLSID(n->clsid, GUID_NULL))
            s->graph->AddFilter(n->clsid, name, nullptr);
    }
    setGraphName(s->graph, n->name);
    // The refill comes after the change, so that the preset list belongs to the new plug-in.
    fillEffectList(dlg, s);
    showGraphName(dlg, s->graph);
}

// Loads the chosen preset into w, which stays the caller's to release. In the single dialog the
// graph is also renamed; in the chain dialog its name is left alone.
void presetChosen(HWND dlg, EditState* s, IYQFilterWrapper* w)
{
    int i = (int)SendDlgItemMessageA(dlg, kPreset, CB_GETCURSEL, 0, 0);
    if (i < 0 || !w)
        return;
    // The preset number comes from the item data, since a sorted box may show the presets in
    // another order.
    LONG index = (LONG)SendDlgItemMessageA(dlg, kPreset, CB_GETITEMDATA, i, 0);
    w->LoadPreset(index);
    if (s->single) {
        char name[256] = "";
        // Preset 0 names the graph after the plug-in itself, any other preset after its own title.
        if (index == 0) {
            int e = (int)SendDlgItemMessageA(dlg, kInstalled, CB_GETCURSEL, 0, 0);
            tPLUGINNODE* n = e >= 0 ? (tPLUGINNODE*)SendDlgItemMessageA(dlg, kInstalled, CB_GETITEMDATA, e, 0) : nullptr;
            if (n)
                lstrcpynA(name, n->name, sizeof name);
        } else {
            // CB_GETLBTEXT takes no buffer size. The text fits because fillPresetList made it in a
            // buffer of the same 256 bytes.
            SendDlgItemMessageA(dlg, kPreset, CB_GETLBTEXT, i, (LPARAM)name);
        }
        setGraphName(s->graph, name);
        showGraphName(dlg, s->graph);
    }
}

// Closes either dialog. Only the name waits for OK; changes to the chain were made live, and
// Cancel does not take them back.
void finish(HWND dlg, EditState* s, int id)
{
    if (id == IDOK) {
        char name[256] = "";
        GetDlgItemTextA(dlg, kName, name, 256);
        setGraphName(s->graph, name);
    }
    // Each item of the chain list owns a reference to its wrapper, which is given back here. The
    // box is emptied afterwards so that no item keeps a released pointer.
    if (!s->single) {
        HWND chain = GetDlgItem(dlg, kChain);
        int n = (int)SendMessageA(chain, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            IYQFilterWrapper* w = (IYQFilterWrapper*)SendMessageA(chain, LB_GETITEMDATA, i, 0);
            if (w && (LRESULT)w != LB_ERR)
                w->Release();
        }
        SendMessageA(chain, LB_RESETCONTENT, 0, 0);
    }
    // Cleared before the dialog ends, so a late command finds no state instead of memory about to
    // be freed.
    SetWindowLongPtrA(dlg, GWLP_USERDATA, 0);
    EndDialog(dlg, id);
}

INT_PTR CALLBACK editEffectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    EditState* s = stateOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<EditState*>(lp);
        SetWindowLongPtrA(dlg, GWLP_USERDATA, (LONG_PTR)s);
        fillEffectList(dlg, s);
        showGraphName(dlg, s->graph);
        // On a connected graph the name and the plug-in are fixed, but a preset can still be
        // chosen.
        if (graphConnected(s->graph)) {
            for (int id : std::initializer_list<int>{kName, kInstalled, kLoad, kSave})
                EnableWindow(GetDlgItem(dlg, id), FALSE);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (!s)
            break;
        switch (LOWORD(wp)) {
        case kInstalled:
            if (HIWORD(wp) == CBN_SELCHANGE)
                effectChosen(dlg, s);
            return TRUE;
        case kPreset:
            if (HIWORD(wp) == CBN_SELCHANGE) {
                // The wrapper is fetched anew for each command, as effectChosen may have replaced
                // it, and released right after use.
                IYQFilterWrapper* w = firstWrapper(s->graph);
                presetChosen(dlg, s, w);
                if (w)
                    w->Release();
            }
            return TRUE;
        case IDOK:
        case IDCANCEL:
            finish(dlg, s, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- Edit Effects --------------------------------------------------------------

IYQFilterWrapper* selectedChainWrapper(HWND dlg, int* index)
{
    // The pointer returned is borrowed from the list item: callers must not release it unless they
    // also delete the item. With no selection the index is negative and the result null.
    int i = (int)SendDlgItemMessageA(dlg, kChain, LB_GETCURSEL, 0, 0);
    if (index)
        *index = i;
    if (i < 0)
        return nullptr;
    LRESULT d = SendDlgItemMessageA(dlg, kChain, LB_GETITEMDATA, i, 0);
    return d == LB_ERR ? nullptr : (IYQFilterWrapper*)d;
}

// Reloads the chain from the graph and selects the item wanted. An index out of range selects the
// last one: 5 in a chain of three selects item 2.
void fillChainList(HWND dlg, EditState* s, int wanted)
{
    HWND chain = GetDlgItem(dlg, kChain);
    int n = (int)SendMessageA(chain, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        LRESULT d = SendMessageA(chain, LB_GETITEMDATA, i, 0);
        // Resetting the box does not release the wrappers, so the references of the old items go
        // first.
        if (d && d != LB_ERR)
            ((IYQFilterWrapper*)d)->Release();
    }
    SendMessageA(chain, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dlg, kPreset, CB_RESETCONTENT, 0, 0);
    IEnumYQFilterWrapper* e = nullptr;
    if (SUCCEEDED(s->graph->EnumFilters(&e)) && e) {
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        while (e->Next(1, &w, &got) == S_OK && got == 1) {
            WCHAR wide[128] = {};
            w->GetName(wide);
            char name[256];
            toAnsi(wide, name, sizeof name);
            int i = (int)SendMessageA(chain, LB_ADDSTRING, 0, (LPARAM)name);
            SendMessageA(chain, LB_SETITEMDATA, i, (LPARAM)w);  // the item keeps the reference
        }
        e->Release();
    }
    n = (int)SendMessageA(chain, LB_GETCOUNT, 0, 0);
    if (n > 0)
        SendMessageA(chain, LB_SETCURSEL, wanted < 0 || wanted >= n ? n - 1 : wanted, 0);
}

// Enables the controls that suit the present lists and selection. It reads the counts from the
// controls, so it must run after they have been filled.
void updateControls(HWND dlg, EditState* s)
{
    if (graphConnected(s->graph)) {
        for (int id : std::initializer_list<int>{kAdd, kRemove, kName, kPreset, kChain, kInstalled, kLoad, kSave})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
        return;
    }
    int n = (int)SendDlgItemMessageA(dlg, kInstalled, LB_GETCOUNT, 0, 0);
    for (int id : std::initializer_list<int>{kInstalled, kChain, kName, kAdd, kLoad, IDOK})
        EnableWindow(GetDlgItem(dlg, id), n > 0 || id == IDOK || id == kName);
    int c = (int)SendDlgItemMessageA(dlg, kChain, LB_GETCOUNT, 0, 0);
    int sel = (int)SendDlgItemMessageA(dlg, kChain, LB_GETCURSEL, 0, 0);
    bool any = n > 0;
    // The first plug-in cannot move up, nor the last one down: with three in the chain and item 0
    // selected, only Move Down is enabled.
    EnableWindow(GetDlgItem(dlg, kMoveUp), any && c > 1 && sel > 0);
    EnableWindow(GetDlgItem(dlg, kMoveDown), any && c > 1 && sel >= 0 && sel < c - 1);
    EnableWindow(GetDlgItem(dlg, kRemove), any && c > 0);
    EnableWindow(GetDlgItem(dlg, kSave), any && c > 0);
    EnableWindow(GetDlgItem(dlg, kPreset), any && SendDlgItemMessageA(dlg, kPreset, CB_GETCOUNT, 0, 0) > 0);
}

void refillPresets(HWND dlg)
{
    IYQFilterWrapper* w = selectedChainWrapper(dlg, nullptr);
    if (w)
        fillPresetList(GetDlgItem(dlg, kPreset), w);
    else
        SendDlgItemMessageA(dlg, kPreset, CB_RESETCONTENT, 0, 0);
}

// Adds the installed plug-in that is selected to the graph, then adds one row instead of reloading
// the chain.
void addSelected(HWND dlg, EditState* s)
{
    int i = (int)SendDlgItemMessageA(dlg, kInstalled, LB_GETCURSEL, 0, 0);
    if (i < 0)
        return;
    tPLUGINNODE* n = (tPLUGINNODE*)SendDlgItemMessageA(dlg, kInstalled, LB_GETITEMDATA, i, 0);
    if (!n || (LRESULT)n == LB_ERR)
        return;
    WCHAR name[64];
    toWide(n->name, name, 64);
    IYQFilterWrapper* w = nullptr;
    if (s->graph->AddFilter(n->clsid, name, &w) != S_OK || !w) {
        // The reference must not be lost if the call hands out a wrapper without reporting S_OK.
        if (w)
            w->Release();
        return;
    }
    // The graph takes the name of the plug-in added last.
    setGraphName(s->graph, n->name);
    WCHAR wide[128] = {};
    w->GetName(wide);
    char own[256];
    toAnsi(wide, own, sizeof own);
    int at = (int)SendDlgItemMessageA(dlg, kChain, LB_ADDSTRING, 0, (LPARAM)own);
    // The item takes over the reference from AddFilter, so there is no Release here.
    SendDlgItemMessageA(dlg, kChain, LB_SETITEMDATA, at, (LPARAM)w);
    SendDlgItemMessageA(dlg, kChain, LB_SETCURSEL, at, 0);
    showGraphName(dlg, s->graph);
    // Presets first: updateControls enables the preset box by its item count.
    refillPresets(dlg);
    updateControls(dlg, s);
}

void removeSelected(HWND dlg, EditState* s)
{
    int i = 0;
    IYQFilterWrapper* w = selectedChainWrapper(dlg, &i);
    // If the graph refuses, the item and its reference stay as they were.
    if (!w || FAILED(s->graph->RemoveFilter(w)))
        return;
    // Gives up the item's reference, and the item is deleted at once so that finish or
    // fillChainList cannot release it again.
    w->Release();
    SendDlgItemMessageA(dlg, kChain, LB_DELETESTRING, i, 0);
    // When the chain is now empty this selects nothing, and refillPresets then clears the preset
    // box.
    SendDlgItemMessageA(dlg, kChain, LB_SETCURSEL, 0, 0);
    refillPresets(dlg);
    updateControls(dlg, s);
}

void moveSelected(HWND dlg, EditState* s, int delta)
{
    int i = 0;
    IYQFilterWrapper* w = selectedChainWrapper(dlg, &i);
    if (!w || s->graph->MoveFilter(w, delta) != S_OK)
        return;
    // The reload releases the references held by the old items, so w must not be used from here
    // on. The moved plug-in stays selected at its new index: item 2 moved up becomes item 1.
    fillChainList(dlg, s, i + delta);
    refillPresets(dlg);
    updateControls(dlg, s);
}

INT_PTR CALLBACK editEffectsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    EditState* s = stateOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<EditState*>(lp);
        SetWindowLongPtrA(dlg, GWLP_USERDATA, (LONG_PTR)s);
        HWND installed = GetDlgItem(dlg, kInstalled);
        // Only nodes of kind 4 are offered, as in the other dialog. The items point into the list
        // owned by the state.
        for (tPLUGINNODE* n = s->list; n; n = n->next) {
            if (n->kind != 4)
                continue;
            int i = (int)SendMessageA(installed, LB_ADDSTRING, 0, (LPARAM)n->name);
            SendMessageA(installed, LB_SETITEMDATA, i, (LPARAM)n);
        }
        SendMessageA(installed, LB_SETCURSEL, 0, 0);
        // The order matters: this selects the first plug-in, refillPresets reads that selection,
        // and updateControls looks at the finished lists.
        fillChainList(dlg, s, 0);
        refillPresets(dlg);
        showGraphName(dlg, s->graph);
        updateControls(dlg, s);
        return TRUE;
    }
    case WM_COMMAND:
        if (!s)
            break;
        switch (LOWORD(wp)) {
        case kAdd:
            addSelected(dlg, s);
            return TRUE;
        case kRemove:
            removeSelected(dlg, s);
            return TRUE;
        case kMoveUp:
        case kMoveDown:
            moveSelected(dlg, s, LOWORD(wp) == kMoveUp ? -1 : 1);
            return TRUE;
        case kInstalled:
            if (HIWORD(wp) == LBN_SELCHANGE)
                updateControls(dlg, s);
            return TRUE;
        case kChain:
            if (HIWORD(wp) == LBN_SELCHANGE) {
                refillPresets(dlg);
                updateControls(dlg, s);
            }
            return TRUE;
        case kPreset:
            if (HIWORD(wp) == CBN_SELCHANGE) {
                // The wrapper is borrowed from the list item, so unlike in editEffectProc it is
                // not released here.
                presetChosen(dlg, s, selectedChainWrapper(dlg, nullptr));
                updateControls(dlg, s);
            }
            return TRUE;
        case IDOK:
        case IDCANCEL:
            finish(dlg, s, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Fills the box with the presets of w, selects the current one and loads it into the plug-in, so a
// call changes more than the display. Without a wrapper, a preset count or any items, the box is
// left empty and disabled.
void fillPresetList(HWND combo, IYQFilterWrapper* w)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    LONG count = 0;
    if (!w || FAILED(w->GetPresetCount(&count))) {
        EnableWindow(combo, FALSE);
        return;
    }
    LONG current = -1;
    w->GetCurrentPreset(&current);
    int selected = 0;
    for (LONG i = 0; i < count; ++i) {
        WCHAR wide[256] = {};
        w->GetPresetName(i, wide, 256);
        char name[256];
        toAnsi(wide, name, sizeof name);
        int at = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        // The preset number travels with the item because sorting may change its position.
        SendMessageA(combo, CB_SETITEMDATA, at, (LPARAM)i);
    }
    int items = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    if (items <= 0) {
        EnableWindow(combo, FALSE);
        return;
    }
    // A plug-in that reports no current preset is given preset 0.
    if (current < 0)
        current = 0;
    // Searched by number after all items are in, when their positions are final.
    for (int k = 0; k < items; ++k)
        if ((LONG)SendMessageA(combo, CB_GETITEMDATA, k, 0) == current)
            selected = k;
    SendMessageA(combo, CB_SETCURSEL, selected, 0);
    w->LoadPreset(current);
    EnableWindow(combo, TRUE);
}

// Runs one of the two dialogs and returns its result, IDOK or IDCANCEL when closed through finish,
// or -1 without memory for the state. The graph is used without taking a reference, so the caller
// must hold it until this returns.
INT_PTR runEditChainDialog(HWND parent, IYQGraph* graph, bool single)
{
    // The zeroed memory also gives the "No Name" entry its zero class id.
    EditState* s = (EditState*)calloc(1, sizeof(EditState));
    if (!s)
        return -1;
    s->graph = graph;
    s->single = single;
    s->list = YqPlugIn_CreateList(&s->count, YQPLUGIN_DIRECTX);
    s->pseudo.kind = 4;
    lstrcpynA(s->pseudo.name, YqGetString(kernelLanguage(), 62), sizeof s->pseudo.name);
    // The built-in text is used when the language has none for this entry.
    if (!s->pseudo.name[0])
        lstrcpyA(s->pseudo.name, "No Name");
    INT_PTR r = YqDialogBoxParam(kernelLanguage(), MAKEINTRESOURCEA(single ? 166 : 165), parent,
                                 single ? editEffectProc : editEffectsProc, (LPARAM)s);
    // Freed only after the dialog has closed, since its items point at these nodes.
    YqPlugIn_FreeList(s->list);
    free(s);
    return r;
}

}  // namespace talunk::plugins
