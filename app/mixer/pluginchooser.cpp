// pluginchooser.cpp - the modal plug-in chooser: the plug-in tree of the
// mode's top folder in the kernel's explorer control, the chain being
// edited as a strip of tabs under it, and OK, Cancel, Add, Delete and
// Save As beside it; every change goes to the chain's graph at once.  It
// runs as a dialog pane of the frame's pane framework (through the view
// services), the content window inside the pane's dialog.
// Plug-ins and packages dragged from the explorer onto the strip go into
// the chain there.  UI thread (chooserinternal.h).
#include "chooserinternal.h"
#include "talun/docpane.h"
#include "talun/plugintreeview.h"
#include "talun/tabcontrol.h"
#include "talun/viewservices.h"
#include "talunk/fxpackage.h"
#include <commctrl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <vector>

namespace mixer {
namespace {

constexpr char kParentClass[] = "Talun.PlugInExplorerParent";
constexpr char kBoxClass[] = "Talun.PlugInExplorerBox";
// The buttons, strip and toolbar send these ids in WM_COMMAND, and onCommand acts on them. kIdLeft
// and kIdRight also key the tooltip table, because a toolbar names its buttons by command id.
constexpr UINT kIdStrip = 205;
constexpr UINT kIdSaveAs = 209;
constexpr UINT kIdAdd = 210;
constexpr UINT kIdExplorer = 212;
constexpr UINT kIdCancel = 213;
constexpr UINT kIdOk = 214;
constexpr UINT kIdEmpty = 215;
constexpr UINT kIdBox = 216;
constexpr UINT kIdDelete = 402;
constexpr UINT kIdLeft = 403;
constexpr UINT kIdRight = 404;
constexpr UINT kIdToolbar = 217;
constexpr UINT kIdUpTip = 400, kIdNewFolderTip = 401;
constexpr UINT kToolbarBitmap = 84;
constexpr int kToolbarImageCx = 18;
constexpr UINT kIdNameCombo = 1076;
constexpr UINT kDialogSaveAs = 776;
constexpr LONG kModalSizeValue = 2;
constexpr LONG kFolderIdValue = 2;
// Width and height of the pane's whole window in pixels. savedSize falls back to this pair when
// the stored pair is missing or outside its limits.
constexpr LONG kDefaultCx = 740, kDefaultCy = 256;
constexpr LONG kMinCx = 384, kMinCy = 148;
// Answers to a drag's DPDROP_OVER phase: the first accepts the place under the pointer, the second
// refuses it.
constexpr LONG kCursorDrop = 201, kCursorNo = 32648;
// Upper limit on the explorer rows read in one go; selectedNodes sizes its buffer by it.
constexpr LONG kMaxSelected = 256;

// One open chooser. It is a local of runModal, and both the pane's extra bytes and the content
// window's user data hold its address, so it has to outlive both windows.
struct Chooser {
    HWND dialog = nullptr;  // the pane's window, a dialog while the chooser runs
    HWND frame = nullptr;   // the content window inside it
    HWND ok = nullptr, cancel = nullptr, add = nullptr, del = nullptr, saveAs = nullptr;
    // The box is the parent of the strip and of the "no plug-ins" text; fillStrip shows one of the
    // two and hides the other.
    HWND box = nullptr, strip = nullptr, empty = nullptr, toolbar = nullptr;
    // The view's tree belongs to this chooser until closeChooser frees it; view.top points into
    // that tree, or at its root.
    tPLUGINTREEVIEW view{};
    IExpStorage* storage = nullptr;
    LONG mode = 0;
    ChainEditor editor;
    int result = 0;  // IDOK or IDCANCEL once the chooser ends
    // May be null. It supplies the tab selected at the start and receives the last selected
    // position when the dialog has run.
    LONG* selectionOut = nullptr;
    // A drag of the explorer's rows.
    HYQLIST drag = nullptr;
    // True while the box's border is inverted. Inverting twice restores the pixels, so this flag
    // has to match what is on the screen.
    bool boxLit = false;
};

// The innermost chooser now running, or null. runModal puts the outer one back when it ends, so
// choosers can nest.
Chooser* g_modal = nullptr;
// Null until hooks are installed; each use tests the table and then the single hook before calling
// it.
const tPLUGINBROWSERHOOKS* g_browser = nullptr;

// A node is a plug-in by elimination: it is neither a folder, nor a package, nor marked missing.
bool isPlugin(const tPLUGINTREENODE* n)
{
    return !(n->data.flags & (PTN_FOLDER | PTN_PACKAGE | PTN_MISSING));
}

// The pointers lead into the view's tree, so they are good only until nodes are removed or the
// tree is freed. The buffer starts at the full limit and is then cut to the count returned.
std::vector<tPLUGINTREENODE*> selectedNodes(Chooser* c)
{
    std::vector<tPLUGINTREENODE*> out((size_t)kMaxSelected);
    out.resize((size_t)PlugInTreeView_SelectedNodes(&c->view, out.data(), kMaxSelected));
    return out;
}

// Rebuilds all tabs from the editor's entries and swaps the strip with the empty-chain text. It
// leaves the buttons alone, so callers follow it with select or updateButtons where those may
// change.
void fillStrip(Chooser* c)
{
    const LONG n = editorCount(&c->editor);
    if (c->strip) {
        // YQTABBLOCK ends in a variable array, so the size is the offset of aItems plus one item
        // per entry. An empty chain still gets room for one item, though cItems says 0.
        std::vector<BYTE> block(offsetof(YQTABBLOCK, aItems) + sizeof(YQTABITEM) * (size_t)(n > 0 ? n : 1));
        YQTABBLOCK* b = reinterpret_cast<YQTABBLOCK*>(block.data());
        b->cbSize = (DWORD)block.size();
        b->cItems = (DWORD)n;
        b->fdwFlags = YQTABF_DRAG;
        for (LONG i = 0; i < n; ++i) {
            // A tab holds 32 bytes. A display name of up to 31 characters stays whole; a longer
            // one keeps its first 28, then "..." and the terminator.
            PlugInCatalog_MakeDisplayName(editorEntry(&c->editor, i)->name, b->aItems[i].szText, 32);
            b->aItems[i].dwData = (DWORD)i;
        }
        SendMessageA(c->strip, YQTAB_SETITEMS, 0, reinterpret_cast<LPARAM>(b));
        ShowWindow(c->strip, n ? SW_SHOW : SW_HIDE);
        if (n)
            SendMessageA(c->strip, YQTAB_SETSEL, (WPARAM)c->editor.selected, 0);
    }
    if (c->empty)
        ShowWindow(c->empty, n ? SW_HIDE : SW_SHOW);
}

// The entries take the catalogue's current names, and the strip shows them.
void refreshNames(Chooser* c)
{
    // Writes into the editor's own entries, hence the cast. An entry whose class id the audio list
    // no longer knows gets the "(UNREGISTERED)" text in place of its old name.
    for (LONG i = 0; i < editorCount(&c->editor); ++i) {
        tCHAINENTRY* e = const_cast<tCHAINENTRY*>(editorEntry(&c->editor, i));
        if (!PlugInCatalog_GetAudioPluginName(e->name, e->clsid, sizeof e->name))
            loadText(20380, e->name, sizeof e->name, "(UNREGISTERED)");
    }
    fillStrip(c);
}

// Sets each button from the chain's length, its free places and the explorer's selection, so it
// has to run after a change to any of these.
void updateButtons(Chooser* c)
{
    const LONG n = editorCount(&c->editor);
    LONG usable = 0;
    // Folders and missing plug-ins don't count, but a package counts as one place, whatever it
    // contains.
    for (tPLUGINTREENODE* node : selectedNodes(c))
        if (!(node->data.flags & (PTN_FOLDER | PTN_MISSING)))
            ++usable;
    const LONG room = editorRoom(&c->editor);
    // Add is offered only when the whole selection fits. With 3 free places, two plug-ins and a
    // folder give usable 2 and enable it; four plug-ins disable it.
    const BOOL canAdd = room > 0 && usable > 0 && room >= usable;
    HWND focus = GetFocus();
    EnableWindow(c->add, canAdd);
    EnableWindow(c->del, n > 0);
    EnableWindow(c->saveAs, n > 0);
    // A shift that cannot be made is shown greyed.
    const auto shift = [&](UINT id, bool can) {
        if (c->toolbar)
            SendMessageA(c->toolbar, TB_SETSTATE, id, MAKELPARAM(can ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE, 0));
    };
    // With three entries and the first selected, left is greyed and right is enabled; with fewer
    // than two entries both are greyed.
    shift(kIdLeft, n >= 2 && c->editor.selected > 0);
    shift(kIdRight, n >= 2 && c->editor.selected < n - 1);
    // Makes Enter arrive as kIdAdd, which onDialogCommand treats the same as IDOK.
    if (canAdd && c->dialog)
        SendMessageA(c->dialog, DM_SETDEFID, kIdAdd, 0);
    // A disabled button that keeps the focus would leave the keyboard dead. After Delete has
    // emptied the chain, the focus goes to Add if that is usable, else to Cancel, which is not
    // disabled here.
    if (focus && !IsWindowEnabled(focus))
        SetFocus((focus == c->del || focus == c->saveAs) && canAdd ? c->add : c->cancel);
}

// Clamps the position to the chain: with three entries -1 becomes 0 and 5 becomes 2, and an empty
// chain gives 0. Callers can therefore pass a position computed before a removal.
void select(Chooser* c, LONG position)
{
    const LONG n = editorCount(&c->editor);
    c->editor.selected = position < 0 ? 0 : (position >= n ? (n ? n - 1 : 0) : position);
    if (c->strip && n)
        SendMessageA(c->strip, YQTAB_SETSEL, (WPARAM)c->editor.selected, 0);
    updateButtons(c);
}

void afterChange(Chooser* c, LONG position)
{
    // The tabs have to be replaced first, because select sends the strip a position that may exist
    // only in the new set.
    fillStrip(c);
    select(c, position);
}

// Loads a package into the chain; the user may have the package deleted
// when some of its plug-ins fail to load.
HRESULT loadPackage(Chooser* c, const GUID& id, LPCSTR name)
{
    const GUID package = id;  // the node may go with the package
    // While the mouse is captured Windows sends no WM_SETCURSOR, so the wait cursor stays up and
    // clicks don't reach the buttons during the load.
    SetCapture(c->frame);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    BOOL deleteAsked = FALSE;
    const HRESULT hr = editorLoadPackage(&c->editor, package, name, c->frame, &deleteAsked);
    SetCursor(old);
    ReleaseCapture();
    // Separate from the result of the load: the user can ask for deletion even when loading
    // failed. The node leaves the tree only after the package itself has been deleted.
    if (deleteAsked && SUCCEEDED(FXPackage_DeletePackage(&package)))
        PlugInTreeView_RemovePackage(&c->view, package);
    // Selects the last entry of the chain as it stands after the load.
    if (SUCCEEDED(hr))
        afterChange(c, editorCount(&c->editor) - 1);
    return hr;
}

// Adds the selected plug-ins in the order the explorer returns them, or loads a package if that is
// the only row selected. Packages in a larger selection, folders and missing plug-ins are passed
// over.
void addSelection(Chooser* c)
{
    std::vector<tPLUGINTREENODE*> nodes = selectedNodes(c);
    bool any = false;
    for (tPLUGINTREENODE* n : nodes) {
        if (isPlugin(n)) {
            // A full chain ends the loop, but the plug-ins already inserted are still applied
            // below.
            if (editorRoom(&c->editor) <= 0)
                break;
            if (SUCCEEDED(editorInsert(&c->editor, n->data.guid, n->data.name, -1)))
                any = true;
        } else if ((n->data.flags & PTN_PACKAGE) && nodes.size() == 1) {
            // loadPackage has refreshed the strip and the selection itself, so nothing is left to
            // do on success.
            if (SUCCEEDED(loadPackage(c, n->data.guid, n->data.name)))
                return;
        }
    }
    if (any) {
        // Applied once after the loop, so a selection of several plug-ins reaches the graph as one
        // change.
        editorApply(&c->editor);
        c->editor.changed = TRUE;
        afterChange(c, editorCount(&c->editor) - 1);
    }
}

// The entry before the removed one becomes selected: removing position 2 selects 1, and removing 0
// selects whatever is first now.
void removeSelected(Chooser* c)
{
    const LONG at = c->editor.selected;
    if (FAILED(editorRemove(&c->editor, at)))
        return;
    editorApply(&c->editor);
    c->editor.changed = TRUE;
    afterChange(c, at > 0 ? at - 1 : 0);
}

void moveSelected(Chooser* c, LONG delta)
{
    const LONG from = c->editor.selected, to = from + delta;
    // Only S_OK counts as a move. Any other success code means nothing changed, so the graph and
    // the changed flag are left alone.
    if (editorMove(&c->editor, from, to) != S_OK)
        return;
    editorApply(&c->editor);
    c->editor.changed = TRUE;
    afterChange(c, to);
}

// Ending the dialog makes Panes_RunDialog return in runModal, which maps this value to the
// chooser's own result.
void finish(Chooser* c, int result)
{
    c->result = result;
    if (c->dialog)
        EndDialog(c->dialog, result);
}

void onOk(Chooser* c)
{
    // With an empty chain that nobody has edited, OK also adds the explorer's selection, so
    // choosing a plug-in and pressing OK is enough.
    if (!c->editor.changed && editorCount(&c->editor) == 0)
        addSelection(c);
    // Asks the editor for a real difference instead of using the changed flag, which stays set
    // after any edit. Without a difference, OK ends like Cancel.
    finish(c, editorDiffers(&c->editor) ? IDOK : IDCANCEL);
}

void onCancel(Chooser* c)
{
    // Edits reach the graph as they are made, so cancelling has to undo them there before the
    // dialog ends.
    editorRestore(&c->editor);
    finish(c, IDCANCEL);
}

// ---- drops onto the chain ----

void invertBox(Chooser* c)
{
    RECT r{};
    GetClientRect(c->box, &r);
    HDC dc = GetDC(c->box);
    for (int i = 0; i < 2; ++i) {
        // The side edges start one pixel below the top edge and stop one above the bottom, so that
        // no corner is inverted twice and left unlit. For a 100 by 40 client area the outer ring
        // is (0,0,100,1), (0,39,100,40), (0,1,1,39) and (99,1,100,39).
        const RECT edges[4] = {{r.left + i, r.top + i, r.right - i, r.top + i + 1},
                               {r.left + i, r.bottom - i - 1, r.right - i, r.bottom - i},
                               {r.left + i, r.top + i + 1, r.left + i + 1, r.bottom - i - 1},
                               {r.right - i - 1, r.top + i + 1, r.right - i, r.bottom - i - 1}};
        for (const RECT& e : edges)
            InvertRect(dc, &e);
    }
    ReleaseDC(c->box, dc);
}

void lightBox(Chooser* c, bool on)
{
    // Inverts only when the state changes. Drag-over calls repeat for each mouse move, and a
    // second inversion would switch the border off again.
    if (c->boxLit == on || !c->box)
        return;
    c->boxLit = on;
    invertBox(c);
}

void clearFeedback(Chooser* c)
{
    lightBox(c, false);
    if (c->strip)
        SendMessageA(c->strip, YQTAB_HIDECARET, 0, 0);
}

// A plain rectangle test: it is false for a null or hidden window, but doesn't notice another
// window lying on top. overOwnFrame covers that case for the explorer's drags.
bool overWindow(HWND w, POINT screen)
{
    RECT r{};
    return w && IsWindowVisible(w) && GetWindowRect(w, &r) && PtInRect(&r, screen);
}

// A request that can take a place in the chain: an installed plug-in or a
// video item.
bool takesPlace(const tPLUGINDRAG* d)
{
    // An audio request has to have its installed node, since insertDropped reads the class id and
    // name from it.
    return d && !(d->flags & PCDRAG_FOLDER) && ((d->flags & PCDRAG_VIDEO) || d->installed);
}

// The insertion position under a screen point, or -1 outside the strip (an
// empty chain takes its first plug-in anywhere on the box).
LONG gapAt(Chooser* c, POINT screen)
{
    // The strip is hidden while the chain is empty, so the box stands in for it and the only
    // position is 0.
    if (editorCount(&c->editor) == 0)
        return overWindow(c->box, screen) ? 0 : -1;
    if (!overWindow(c->strip, screen))
        return -1;
    // Each coordinate is packed as a signed 16-bit value, because screen points left of or above
    // the primary monitor are negative.
    return (LONG)SendMessageA(c->strip, YQTAB_GAPTEST, 0, MAKELPARAM((short)screen.x, (short)screen.y));
}

// Inserts the dropped plug-ins at a position; false when not all fitted.
bool insertDropped(Chooser* c, HYQLIST requests, LONG position)
{
    // The first pass only counts, so that the return value can tell whether everything fitted.
    // With 2 free places and 3 plug-ins, wanted is 3 and places is 2: two are tried and the result
    // is false.
    LONG wanted = 0;
    for (LONG i = 0; i < requests->count; ++i)
        if (takesPlace(PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i))))
            ++wanted;
    const LONG room = editorRoom(&c->editor);
    LONG places = std::min(wanted, room);
    // Clamped to the chain's ends: position 5 in a chain of three becomes 3, which is after the
    // last entry.
    LONG at = std::max(0L, std::min(position, editorCount(&c->editor)));
    // Kept because `at` moves on with each insertion, while the selection goes to the first
    // dropped plug-in.
    const LONG dropAt = at;
    bool any = false;
    for (LONG i = 0; i < requests->count && places > 0; ++i) {
        const tPLUGINDRAG* d = PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i));
        if (!takesPlace(d))
            continue;
        // Counted before the insertion is tried, so a plug-in that fails to insert still uses up
        // its place.
        --places;
        if (d->flags & PCDRAG_VIDEO)
            continue;
        const tPLUGINNODE* p = static_cast<const tPLUGINNODE*>(d->installed);
        if (SUCCEEDED(editorInsert(&c->editor, p->clsid, p->name, at))) {
            // Moving on keeps the dropped order: two plug-ins dropped at 1 land at 1 and 2, with
            // the old entry 1 now at 3.
            ++at;
            any = true;
        }
    }
    if (any) {
        editorApply(&c->editor);
        c->editor.changed = TRUE;
        fillStrip(c);
        select(c, std::min(dropAt, editorCount(&c->editor) - 1));
    }
    // False reports lack of room only; a failed insertion does not change it.
    return wanted <= room;
}

// The chooser's own drop handler: phases DPDROP_OVER (the cursor),
// DPDROP_LEAVE, DPDROP_DROP and DPDROP_SHELL (the drop itself).
LONG onDrop(Chooser* c, HYQLIST requests, POINT screen, int phase)
{
    // A call without requests is handled like a leave: the caret and the lit border go, and an
    // over phase is refused.
    if (phase == DPDROP_LEAVE || !requests) {
        clearFeedback(c);
        return phase == DPDROP_OVER ? kCursorNo : 0;
    }
    DWORD kinds = 0;
    FileOpen_ClassifyList(requests, TRUE, &kinds);
    const bool packages = (kinds & YQOPENSET_PACKAGES) != 0, plugins = (kinds & YQOPENSET_PLUGINS) != 0;
    if (phase == DPDROP_OVER) {
        // Asked first, so that a folder of the explorer under the pointer can take the drop
        // instead of the chain.
        if ((plugins || packages) && PlugInTreeView_DropFolder(&c->view, requests, screen)) {
            clearFeedback(c);
            return kCursorDrop;
        }
        if (packages) {
            // A package has no insertion position, so the whole box lights up as the target and
            // the caret is hidden.
            SendMessageA(c->strip, YQTAB_HIDECARET, 0, 0);
            const bool over = overWindow(c->box, screen);
            lightBox(c, over);
            return over ? kCursorDrop : kCursorNo;
        }
        lightBox(c, false);
        bool any = false;
        for (LONG i = 0; plugins && i < requests->count && !any; ++i)
            any = takesPlace(PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i)));
        // A position is looked up only when at least one request could take a place and the chain
        // has room; otherwise the pointer shows a refusal.
        const LONG gap = any && editorRoom(&c->editor) > 0 ? gapAt(c, screen) : -1;
        if (gap < 0) {
            SendMessageA(c->strip, YQTAB_HIDECARET, 0, 0);
            return kCursorNo;
        }
        SendMessageA(c->strip, YQTAB_SHOWCARET, (WPARAM)gap, 0);
        return kCursorDrop;
    }
    // Accepts the drop without touching the chain; the insertion happens in the DPDROP_SHELL
    // phase.
    if (phase == DPDROP_DROP)
        return 1;
    if (phase != DPDROP_SHELL)
        return 0;
    // The feedback goes before the chain changes and before a message box can come up.
    clearFeedback(c);
    // A drop over the explorer is not one for the chain, so it is reported as not taken.
    if (overWindow(c->view.control, screen))
        return 0;
    if (packages) {
        if (!overWindow(c->box, screen))
            return 0;
        // The last package of the list is the one loaded.
        const tPACKAGEDRAG* last = nullptr;
        for (LONG i = 0; i < requests->count; ++i)
            if (const tPACKAGEDRAG* p = PlugInChooser_GetPackageRecord(FileOpen_GetRequest(requests, i)))
                last = p;
        if (last && !(last->flags & PCDRAG_VIDEO) && SUCCEEDED(loadPackage(c, last->id, last->name)))
            c->editor.changed = TRUE;
        // The drop counts as taken even if the package was a video one or failed to load.
        return 1;
    }
    // The position is worked out afresh from the drop point, not remembered from the last over
    // phase.
    const LONG gap = plugins && editorRoom(&c->editor) > 0 ? gapAt(c, screen) : -1;
    if (gap < 0)
        return 0;
    if (!insertDropped(c, requests, gap)) {
        char message[200];
        loadText(20363, message, sizeof message,
                 "There was not enough room for all of the plug-ins you dropped into the chain.");
        YqMessageBox(c->frame, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    return 1;
}

// The chooser's own request list is freed once and its pointer cleared, so the drop, cancel and
// closing paths can all call this.
void endDrag(Chooser* c)
{
    if (c->drag) {
        PlugInChooser_FreeDragList(c->drag);
        c->drag = nullptr;
    }
}

bool overOwnFrame(Chooser* c, POINT screen)
{
    // Asks for the topmost window at the point, so a window covering the chooser stops the drag
    // from acting on what lies beneath.
    HWND under = WindowFromPoint(screen);
    return under && (under == c->frame || IsChild(c->frame, under));
}

// The explorer's notices: drags of its rows, item activation, the
// selection.
LRESULT onExplorerNotify(Chooser* c, const EXPNOTIFY* n)
{
    const POINT screen{n->x, n->y};
    switch (n->hdr.code) {
    case EXN_BEGINDRAG:
    case EXN_BEGINRDRAG:
        // A list left from an earlier drag is freed before its pointer is overwritten.
        endDrag(c);
        c->drag = PlugInTreeView_DragRequests(&c->view, reinterpret_cast<HYQLIST>(n->data));
        return c->drag ? 1 : 0;
    case EXN_DRAGOVER:
    case EXN_RDRAGOVER:
        // Over the explorer itself the feedback is removed and the pointer refuses, so only the
        // chooser's remaining area gets as far as onDrop.
        if (!c->drag || !overOwnFrame(c, screen) || overWindow(c->view.control, screen)) {
            clearFeedback(c);
            return kCursorNo;
        }
        return onDrop(c, c->drag, screen, DPDROP_OVER);
    case EXN_DROP:
    case EXN_RDROP:
        if (c->drag && overOwnFrame(c, screen))
            onDrop(c, c->drag, screen, DPDROP_SHELL);
        clearFeedback(c);
        endDrag(c);
        return 0;  // the explorer frees its own list
    case EXN_DRAGCANCEL:
    case EXN_RDRAGCANCEL:
        clearFeedback(c);
        endDrag(c);
        return 0;
    case EXN_OPEN: addSelection(c); return 0;
    case EXN_SELCOUNT: updateButtons(c); return 0;
    // The explorer with the focus is the main loop's modeless dialog.
    case EXN_SETFOCUS: ModalLoop_SetModelessDialog(c->view.control); return 0;
    case EXN_KILLFOCUS: ModalLoop_SetModelessDialog(nullptr); return 0;
    default: return 0;
    }
}

// ---- Save As ----
struct SaveAsState {
    // Goes both ways: the suggested name on entry, the typed name after OK. Cancel leaves it as it
    // was.
    char name[260];
};

INT_PTR CALLBACK saveAsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* s = reinterpret_cast<SaveAsState*>(lParam);
        HWND combo = GetDlgItem(dialog, kIdNameCombo);
        // 259 characters and the terminator fill the 260-byte name exactly.
        SendMessageA(combo, CB_LIMITTEXT, 259, 0);
        SetWindowTextA(combo, s->name);
        RECT owner{}, me{};
        GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
        GetWindowRect(dialog, &me);
        // Centres the dialog on its owner. With an owner from 100 to 840 and a dialog 300 wide,
        // the left edge is (940 - 300) / 2 = 320.
        SetWindowPos(dialog, nullptr, (owner.left + owner.right - (me.right - me.left)) / 2,
                     (owner.top + owner.bottom - (me.bottom - me.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetFocus(combo);
        SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        // FALSE tells the dialog manager to leave the focus on the name box, where SetFocus has
        // just put it.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* s = reinterpret_cast<SaveAsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
            GetDlgItemTextA(dialog, kIdNameCombo, s->name, sizeof s->name);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Climbs from the node towards the root; the folder itself counts as inside.
bool isInside(tPLUGINTREENODE* root, tPLUGINTREENODE* folder, tPLUGINTREENODE* node)
{
    for (tPLUGINTREENODE* n = node; n; n = PlugInTree_FindParent(root, n))
        if (n == folder)
            return true;
    return false;
}

// Looks at direct children only and ignores case, so "Warm" finds an existing "warm".
tPLUGINTREENODE* childNamed(tPLUGINTREENODE* folder, LPCSTR name)
{
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        if (lstrcmpiA(PlugInTree_GetChild(folder, i)->data.name, name) == 0)
            return PlugInTree_GetChild(folder, i);
    return nullptr;
}

void saveAs(Chooser* c)
{
    tPLUGINTREENODE* packages = PlugInTree_FindByGuid(c->view.tree, PTG_PACKAGES);
    tPLUGINTREENODE* shown = PlugInTreeView_CurrentFolder(&c->view);
    // The new package goes into the folder on show if that is the packages folder or lies below
    // it, else into the packages folder. A tree without a packages folder makes Save As do
    // nothing.
    tPLUGINTREENODE* target = packages && shown && isInside(c->view.tree, packages, shown) ? shown : packages;
    if (!target)
        return;
    // Declared outside the loop, so the name typed last is offered again after the user declines
    // to replace a package.
    SaveAsState s{};
    mixer::loadText(20344, s.name, sizeof s.name, "New Package");
    for (tPLUGINTREENODE* n : selectedNodes(c))
        if (n->data.flags & PTN_PACKAGE) {
            lstrcpynA(s.name, n->data.name, sizeof s.name);
            break;
        }
    for (;;) {
        const INT_PTR answer =
            YqDialogBoxParam(App_GetLanguage(), MAKEINTRESOURCEA(kDialogSaveAs), c->frame, saveAsProc,
                             reinterpret_cast<LPARAM>(&s));
        if (answer != IDOK || !s.name[0])
            return;
        SetCapture(c->frame);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        tFXPACKAGEINFO info{};
        lstrcpynA(info.name, s.name, sizeof info.name);
        HRESULT hr = S_OK;
        bool done = true;
        if (tPLUGINTREENODE* existing = childNamed(target, s.name)) {
            char format[300], question[600];
            mixer::loadText(20345, format, sizeof format,
                 "The package '%s' already exists in the packages folder. Do you want to replace it?");
            // The loaded text serves as the printf format, so each translation has to keep its
            // single %s. The longest result, 299 - 2 + 259 = 556 characters, fits the 600 bytes.
            snprintf(question, sizeof question, format, s.name);
            // The capture has to go before the message box, which needs the mouse for its own
            // buttons.
            ReleaseCapture();
            if (YqMessageBox(c->frame, question, nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
                SetCursor(old);
                continue;
            }
            // Passing the existing package's id makes this a save to that package. Its node is
            // already in the tree, so nothing is added there.
            info.id = existing->data.guid;
            hr = editorSavePackage(&c->editor, &info);
        } else {
            hr = editorSavePackage(&c->editor, &info);
            // The id is read back from info after the save, so the node can be made only now and
            // only on success.
            if (SUCCEEDED(hr)) {
                tPLUGINTREEDATA d{};
                d.guid = info.id;
                lstrcpynA(d.name, info.name, sizeof d.name);
                d.flags = PTN_PACKAGE;
                PlugInTree_AddChild(target, &d);
                if (info.flags & 1)
                    if (tPLUGINTREENODE* track = PlugInTree_FindByGuid(c->view.tree, PTG_TRACKPACKAGES))
                        PlugInTree_AddChild(track, &d);
                // Makes closeChooser write the tree to storage and rescan the catalogue.
                c->view.treeChanged = TRUE;
                PlugInTreeView_ShowAgain(&c->view);
            }
        }
        SetCursor(old);
        // The replace question has already released the capture, so it is given up only if the
        // frame still has it.
        if (GetCapture() == c->frame)
            ReleaseCapture();
        if (FAILED(hr))
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_EFFECTCHAIN, hr, s.name);
        if (done)
            return;
    }
}

// ---- layout ----
void layout(Chooser* c)
{
    RECT r{};
    GetClientRect(c->frame, &r);
    HDC dc = GetDC(c->frame);
    // The text is measured in the same font that child and createContent give the controls.
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE widest{};
    for (HWND b : {c->ok, c->cancel, c->add}) {
        char t[64];
        GetWindowTextA(b, t, sizeof t);
        SIZE s{};
        GetTextExtentPoint32A(dc, t, lstrlenA(t), &s);
        widest.cx = s.cx > widest.cx ? s.cx : widest.cx;
        widest.cy = s.cy > widest.cy ? s.cy : widest.cy;
    }
    SelectObject(dc, old);
    ReleaseDC(c->frame, dc);
    const LONG w = tm.tmAveCharWidth, h = tm.tmHeight;
    // With an average character 6 wide and 13 high, bw is 75 and bh is 22, unless a caption plus
    // its margin needs more; the column is then 81.
    LONG bw = (LONG)(12.5 * w);
    if (widest.cx + 12 > bw)
        bw = widest.cx + 12;
    LONG bh = (LONG)(1.75 * h);
    if (widest.cy + 4 > bh)
        bh = widest.cy + 4;
    LONG column = bw + w;
    // The toolbar at the bottom right is 50 wide, so the column is never narrower than that.
    if (column < 50)
        column = 50;
    const LONG stripCy = 28;
    const LONG boxCy = stripCy + 12;
    const LONG right = r.right - column;
    const LONG boxTop = r.bottom - boxCy;
    MoveWindow(c->box, 0, boxTop, right, boxCy, TRUE);
    // The strip and the empty text are children of the box, so these positions count from the
    // box's corner, not the frame's.
    MoveWindow(c->strip, 5, 4, right - 10, stripCy, TRUE);
    MoveWindow(c->empty, 5, 4 + (stripCy - h) / 2, right - 10, h, TRUE);
    MoveWindow(c->view.control, 0, 0, right, boxTop, TRUE);
    LONG y = w / 2;
    const LONG x = right + w / 2;
    HWND order[] = {c->ok, c->cancel, c->add, c->del, c->saveAs};
    for (int i = 0; i < 5; ++i) {
        if (i == 2)
            y += 3 * h / 8;
        // The last 29 pixels belong to the toolbar. A button that would reach into them gets
        // height 0 and disappears. In the 6 by 13 font the fifth ends at 141, so Save As needs a
        // client height of 170.
        const LONG cy = y + bh > r.bottom - 29 ? 0 : bh;
        MoveWindow(order[i], x, y, bw, cy, TRUE);
        y += bh + h / 2;
    }
    MoveWindow(c->toolbar, r.right - 50, r.bottom - 29, 50, 23, TRUE);
}

// Created at a token size; layout gives each control its real place. Returns null if the window
// could not be made.
HWND child(HWND parent, LPCSTR cls, LPCSTR caption, DWORD style, UINT id, DWORD exStyle = 0)
{
    HWND w = CreateWindowExA(exStyle, cls, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>((INT_PTR)id), GetModuleHandleA(nullptr), nullptr);
    if (w)
        SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(YqGetUIFont(100)), FALSE);
    return w;
}

// Creation order is the Tab order among siblings: OK, Cancel, Add, Delete, Save As, then the box.
// The box has to exist before the strip and the text, whose parent it is.
void createContent(Chooser* c)
{
    char t[64];
    mixer::loadText(20347, t, sizeof t, "OK");
    c->ok = child(c->frame, "BUTTON", t, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kIdOk);
    mixer::loadText(20348, t, sizeof t, "Cancel");
    c->cancel = child(c->frame, "BUTTON", t, WS_TABSTOP | BS_PUSHBUTTON, kIdCancel);
    mixer::loadText(20349, t, sizeof t, "Add");
    c->add = child(c->frame, "BUTTON", t, WS_TABSTOP | BS_PUSHBUTTON, kIdAdd);
    mixer::loadText(50369, t, sizeof t, "Delete");
    c->del = child(c->frame, "BUTTON", t, WS_TABSTOP | BS_PUSHBUTTON, kIdDelete);
    mixer::loadText(50370, t, sizeof t, "Save As...");
    c->saveAs = child(c->frame, "BUTTON", t, WS_TABSTOP | BS_PUSHBUTTON, kIdSaveAs);
    c->box = child(c->frame, kBoxClass, "", WS_BORDER, kIdBox, WS_EX_CLIENTEDGE);
    c->strip = child(c->box, YQTAB_CLASS, "", WS_TABSTOP, kIdStrip);
    mixer::loadText(20351, t, sizeof t, "No plug-ins in chain");
    c->empty = child(c->box, "STATIC", t, SS_CENTER, kIdEmpty);
    const TBBUTTON shifts[2] = {{70, (int)kIdLeft, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
                                {71, (int)kIdRight, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0}};
    c->toolbar = Frame_CreateToolbar(c->frame, kIdToolbar, kToolbarBitmap, kToolbarImageCx, shifts, 2);
    if (c->toolbar)
        SendMessageA(c->toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(YqGetUIFont(100)), FALSE);
}

// The tooltips asked for by command: the explorer's Up and New Folder and
// the toolbar's shifts.
BOOL tooltip(NMTTDISPINFOA* info)
{
    static const struct {
        UINT command, text;
        const char* fallback;
    } kTips[] = {{kIdUpTip, 20354, "Up One Level"},
                 {kIdNewFolderTip, 20355, "Create New Folder"},
                 {kIdLeft, 20357, "Shift Plug-In Left"},
                 {kIdRight, 20358, "Shift Plug-In Right"}};
    // For a toolbar button idFrom is its command id, so one table serves both the explorer's
    // buttons and the shifts.
    for (const auto& tip : kTips)
        if (info->hdr.idFrom == tip.command) {
            mixer::loadText(tip.text, info->szText, sizeof info->szText, tip.fallback);
            info->lpszText = info->szText;
            // With no module handle the tooltip takes lpszText as a string and not as a resource
            // id.
            info->hinst = nullptr;
            return TRUE;
        }
    return FALSE;
}

LRESULT CALLBACK boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The strip's notices go to the chooser.
    if (message == WM_COMMAND || message == WM_NOTIFY)
        return SendMessageA(GetParent(window), message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

void onCommand(Chooser* c, WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case kIdStrip: {
        // A click on a tab carries its position in the high word.
        const LONG at = (LONG)HIWORD(wParam);
        // A click on the tab already selected changes nothing and is dropped.
        if (at != c->editor.selected)
            select(c, at);
        break;
    }
    case PTV_CMD_SHOWAGAIN:
        // The view is shown again first, because updateButtons reads its selection.
        PlugInTreeView_ShowAgain(&c->view);
        refreshNames(c);
        updateButtons(c);
        break;
    case kIdAdd:
    case IDOK: addSelection(c); break;
    case kIdDelete: removeSelected(c); break;
    case kIdLeft: moveSelected(c, -1); break;
    case kIdRight: moveSelected(c, 1); break;
    case kIdSaveAs: saveAs(c); break;
    case kIdOk: onOk(c); break;
    case kIdCancel:
    case IDCANCEL: onCancel(c); break;
    }
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_NCCREATE has stored the creation parameter, which is why the cases below test
    // it.
    Chooser* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        // Goes on to DefWindowProc, because returning 0 here would make CreateWindowEx fail.
        break;
    case WM_SIZE:
        // The first WM_SIZE comes while the window is being created, before its controls exist;
        // openContent calls layout itself once they do.
        if (c && c->view.control)
            layout(c);
        return 0;
    case WM_COMMAND:
        if (c)
            onCommand(c, wParam);
        return 0;
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h->code == TTN_GETDISPINFOA && tooltip(reinterpret_cast<NMTTDISPINFOA*>(lParam)))
            return 0;
        // The chooser floats: a tooltip about to show comes on top.
        if (h->code == TTN_SHOW) {
            if (h->hwndFrom)
                SetWindowPos(h->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        if (c && h->idFrom == kIdExplorer)
            return onExplorerNotify(c, reinterpret_cast<const EXPNOTIFY*>(lParam));
        if (c && h->idFrom == kIdStrip && h->code == YQTABN_MOVED) {
            const YQTABNOTIFY* n = reinterpret_cast<const YQTABNOTIFY*>(lParam);
            // A tab dragged along the strip: a is the old position and b the new one. The chain
            // follows the same steps as the shift buttons, and the strip is then refilled from the
            // editor.
            if (editorMove(&c->editor, (LONG)n->a, (LONG)n->b) == S_OK) {
                editorApply(&c->editor);
                c->editor.changed = TRUE;
                afterChange(c, (LONG)n->b);
            }
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerClasses()
{
    static bool done = false;
    // Window classes last for the whole process, so later choosers reuse the ones registered the
    // first time.
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kParentClass;
    RegisterClassA(&wc);
    // The box class takes over the instance, cursor and brush already set; only the procedure and
    // the name differ.
    wc.lpfnWndProc = boxProc;
    wc.lpszClassName = kBoxClass;
    RegisterClassA(&wc);
    done = true;
}

SIZE savedSize()
{
    mixer::TreeMetric m("ModalWindowSize");
    LONG size[2] = {0, 0};
    // Both numbers have to be present and within limits, or neither is used: a stored 300 by 400
    // gives 740 by 256, because 300 is below the minimum width.
    if (m.h && YqGetMetricBinary(m.h, kModalSizeValue, size, sizeof size) == sizeof size && size[0] >= kMinCx &&
        size[1] >= kMinCy && size[0] < 16384 && size[1] < 16384)
        return SIZE{size[0], size[1]};
    return SIZE{kDefaultCx, kDefaultCy};
}

void saveSize(HWND frame)
{
    RECT r{};
    GetWindowRect(frame, &r);
    LONG size[2] = {r.right - r.left, r.bottom - r.top};
    mixer::TreeMetric m("ModalWindowSize");
    if (m.h)
        YqSetMetricBinary(m.h, kModalSizeValue, size, sizeof size);
}

// Null if the tree has no such folder; runModal then shows the whole tree.
tPLUGINTREENODE* topFolder(tPLUGINTREENODE* tree, LONG mode)
{
    switch (mode) {
    case PLUGINCHOOSER_MODE_GRAPH: return PlugInTree_FindByGuid(tree, PTG_AUDIO);
    case PLUGINCHOOSER_MODE_TRACK: return PlugInTree_FindByGuid(tree, PTG_TRACK);
    case PLUGINCHOOSER_MODE_VIDEO: return PlugInTree_FindByGuid(tree, PTG_VIDEO);
    default: return tree;
    }
}

// Escape ends a drag of the strip's tabs, else one of the explorer's rows,
// else cancels the chooser.
void onEscape(Chooser* c)
{
    if (c->strip && SendMessageA(c->strip, YQTAB_ISDRAGGING, 0, 0)) {
        SendMessageA(c->strip, WM_CANCELMODE, 0, 0);
        return;
    }
    // An explorer drag is recognised by the mouse capture being held by the control or a window
    // inside it.
    HWND capture = GetCapture();
    if (c->view.control && capture && (capture == c->view.control || IsChild(c->view.control, capture))) {
        SendMessageA(c->view.control, WM_CANCELMODE, 0, 0);
        return;
    }
    onCancel(c);
}

// The order matters: the view's state is saved while its control exists, the tree is written
// before it is freed, and the window goes before the storage and the tree it displays.
void closeChooser(Chooser* c)
{
    endDrag(c);
    PlugInTreeView_SaveState(&c->view, c->mode);
    const BOOL changed = c->view.treeChanged;
    if (changed)
        PlugInTree_Save(c->view.tree);
    if (c->toolbar)
        Frame_ReleaseToolbarImages(c->toolbar);
    DestroyWindow(c->frame);
    // runModal looks at frame and storage to see whether this has already run, so both are
    // cleared.
    c->frame = nullptr;
    c->view.control = nullptr;
    if (c->storage) {
        // The storage is detached from the view before this reference is released and the tree is
        // freed.
        PlugInTreeView_DetachStorage(c->storage);
        c->storage->Release();
        c->storage = nullptr;
    }
    PlugInTree_Free(c->view.tree);
    c->view.tree = c->view.top = nullptr;
    // Comes last, since the rescan ends by having the docked chooser rebuild its tree, and that
    // should find the saved one.
    if (changed)
        PlugInCatalog_Rescan();
}

// ---- the chooser as a dialog pane ----

// The chooser's context help: the controls have no help topics.
const YQHELPMAP kHelpMap[] = {{0, 0}};

// The extra bytes hold a single pointer, written by paneCreate; Panes_RunDialog is told to reserve
// that size.
Chooser* chooserOf(tDOCPANE* pane) { return *static_cast<Chooser**>(DocPane_GetExtra(pane)); }

// The content in the pane's window: the explorer, and the chain's
// controls; false when the content window cannot be made.
bool openContent(Chooser* c, HWND dialog, LONG id, tPLUGINTREENODE* start)
{
    c->dialog = dialog;
    RECT r{};
    GetClientRect(dialog, &r);
    // WS_EX_CONTROLPARENT lets Tab move into the controls inside this nested window.
    c->frame = CreateWindowExA(WS_EX_CONTROLPARENT, kParentClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               r.right, r.bottom, dialog, reinterpret_cast<HMENU>((INT_PTR)id),
                               GetModuleHandleA(nullptr), c);
    if (!c->frame)
        return false;
    // Set before the control is made, so that notices from its creation already have a receiver.
    c->view.notify = c->frame;
    PlugInTreeView_CreateControl(&c->view, c->storage, c->frame, kIdExplorer, c->mode, start);
    createContent(c);
    // Names, layout and selection need all the controls, so they follow createContent. select
    // comes last because it also sets the buttons.
    refreshNames(c);
    layout(c);
    select(c, c->selectionOut ? *c->selectionOut : 0);
    return true;
}

// Enter and Escape, as the dialog manager gives them: Escape ends a drag
// first, else cancels; Enter on OK or Cancel presses that button, else Add.
void onDialogCommand(Chooser* c, WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDCANCEL) {
        onEscape(c);
        return;
    }
    // Enter can arrive as IDOK or, once Add is the default button, as kIdAdd. A mouse click on Add
    // goes to the content window's own procedure instead.
    if (id == IDOK || id == kIdAdd) {
        HWND focus = GetFocus();
        if (focus && (focus == c->ok || focus == c->cancel)) {
            // Sends the focused button's own id: IDOK itself means Add to onCommand, while kIdOk
            // closes the chooser.
            onCommand(c, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED));
            return;
        }
        onCommand(c, MAKEWPARAM(kIdAdd, BN_CLICKED));
        return;
    }
    onCommand(c, wParam);
}

LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    Chooser* c = chooserOf(pane);
    if (!c)
        return 0;
    switch (message) {
    case WM_CREATE: {
        tPLUGINTREENODE* start =
            c->mode == PLUGINCHOOSER_MODE_GRAPH ? PlugInTree_FindByGuid(c->view.top, PTG_EFFECTS) : nullptr;
        // Returning -1 from WM_CREATE makes the window's creation fail.
        if (!openContent(c, pane->hwnd, pane->idPane, start))
            return -1;
        SetFocus(c->view.control ? c->view.control : c->cancel);
        return 0;
    }
    case WM_SIZE:
        if (c->frame) {
            RECT r{};
            GetClientRect(pane->hwnd, &r);
            MoveWindow(c->frame, 0, 0, r.right, r.bottom, TRUE);
        }
        return 0;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{kMinCx, kMinCy};
        return 1;
    case WM_ACTIVATE:
        // The active chooser's content is the main loop's modeless dialog.
        ModalLoop_SetModelessDialog(LOWORD(wParam) != WA_INACTIVE ? c->frame : nullptr);
        return 0;
    case WM_COMMAND: onDialogCommand(c, wParam); return 1;
    case WM_CLOSE: onCancel(c); return 1;
    case WM_ERASEBKGND: return 1;  // the content window paints the face
    case WM_HELP: {
        auto* help = reinterpret_cast<HELPINFO*>(lParam);
        if (help && help->iContextType == HELPINFO_WINDOW) {
            if (help->iCtrlId == (int)kIdToolbar)
                YqHelp_HitTestToolbar(static_cast<HWND>(help->hItemHandle), help);
            YqHelp_ContextPopupHelp(0, pane->hwnd, help->dwContextId, help->iCtrlId, kHelpMap, nullptr);
        }
        return 1;
    }
    case WM_DESTROY:
        // The size has to be read while the window still exists, and the main loop has to let go
        // of the content window before closeChooser destroys it.
        saveSize(pane->hwnd);
        ModalLoop_SetModelessDialog(nullptr);
        closeChooser(c);
        c->dialog = nullptr;
        return 0;
    }
    return 0;
}

// A new window for the pane: the content goes under it.
LRESULT paneAttach(tDOCPANE* pane, HWND window)
{
    Chooser* c = chooserOf(pane);
    // Does nothing when the content already lies under that window.
    if (c && c->frame && window && GetParent(c->frame) != window) {
        SetParent(c->frame, window);
        c->dialog = window;
    }
    return 0;
}

// The creation record is the chooser being opened.
LONG paneCreate(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM createParam)
{
    if (!createParam)
        return -1;
    *static_cast<Chooser**>(DocPane_GetExtra(pane)) = reinterpret_cast<Chooser*>(createParam);
    return 0;
}

// Nothing to free: the Chooser is runModal's local, and WM_DESTROY has released what it held.
void paneDestroy(tDOCPANE*) {}

LONG paneDrop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code)
{
    Chooser* c = chooserOf(pane);
    return c ? onDrop(c, requests, POINT{x, y}, code) : 0;
}

const tDOCPANECLASS kChooserPane = {paneHandler, paneAttach, paneCreate, paneDestroy, nullptr, paneDrop};

constexpr DWORD kDialogPaneDock = DPF_DOCKABLE | DPF_POPUP;
constexpr LONG kModalPaneId = 301;

// Opens the editor, builds the tree and its storage, runs the pane until it ends, and releases it
// all. It returns 0 when the chain was changed, 1 when it was cancelled or left as it was, and an
// error code when it could not run.
HRESULT runModal(const tCHOOSERREQUEST* request, tCHAINDESC* chain)
{
    Chooser c;
    c.selectionOut = request->selection;
    c.mode = request->mode;
    HRESULT hr = editorOpen(&c.editor, request->graph, request->mode, chain);
    if (FAILED(hr))
        return hr;
    c.view.tree = PlugInTree_Build(FALSE);
    c.view.top = c.view.tree ? topFolder(c.view.tree, request->mode) : nullptr;
    if (!c.view.top)
        c.view.top = c.view.tree;
    c.storage = c.view.tree ? PlugInTreeView_CreateStorage(&c.view) : nullptr;
    // Covers a failed tree as well as a failed storage, since the storage is made only when there
    // is a tree.
    if (!c.storage) {
        editorClose(&c.editor);
        PlugInTree_Free(c.view.tree);
        return E_OUTOFMEMORY;
    }
    c.storage->AddRef();
    registerClasses();
    // The frame: the owner's client area shrunk, centred, to the size the
    // chooser had when it was last closed, kept on the desktop.
    HWND owner = request->owner;
    // Used when there is no owner: the chooser is centred on the primary screen.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner && IsWindow(owner)) {
        GetClientRect(owner, &area);
        // Turns the owner's client rectangle into screen coordinates, which the placement of a
        // top-level window needs.
        MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&area), 2);
    }
    SIZE size = savedSize();
    // The saved size shrinks to the owner's area unless that is below the minimum. A saved width
    // of 740 becomes 600 over an owner 600 wide, but stays 740 over one 300 wide.
    if (size.cx > area.right - area.left && area.right - area.left >= kMinCx)
        size.cx = area.right - area.left;
    if (size.cy > area.bottom - area.top && area.bottom - area.top >= kMinCy)
        size.cy = area.bottom - area.top;
    // For an area from 100 to 1100 and a width of 740, the left edge is (1200 - 740) / 2 = 230 and
    // the right edge 970.
    RECT frame{(area.left + area.right - size.cx) / 2, (area.top + area.bottom - size.cy) / 2, 0, 0};
    frame.right = frame.left + size.cx;
    frame.bottom = frame.top + size.cy;
    YqForceRectOntoDesktop(&frame, 0, 0);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = frame;
    // Saved so that a chooser opened from within another gives its place back when it ends.
    Chooser* outer = g_modal;
    g_modal = &c;
    const INT_PTR ended = Panes_RunDialog(owner, kDialogPaneDock, 0, &kChooserPane, request->title, &placement,
                                          kModalPaneId, 0, (LONG)sizeof(Chooser*), reinterpret_cast<LPARAM>(&c));
    g_modal = outer;
    // After a normal run WM_DESTROY has cleared both fields, so the clean-up is not done twice.
    if (c.frame || c.storage)
        closeChooser(&c);  // the dialog never came: what was made for it goes
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    if (ended == -1) {
        editorClose(&c.editor);
        return YQ_E_NODIALOG;
    }
    // Written after Cancel too, but not when the dialog could not be run.
    if (c.selectionOut)
        *c.selectionOut = c.editor.selected;
    editorClose(&c.editor);
    return ended == IDCANCEL ? 1 : 0;
}

HRESULT deletePackageService(const void* record)
{
    return PlugInChooser_DeleteChain(static_cast<const tPACKAGEDRAG*>(record));
}
const PLUGINCHOOSERSERVICES kChooserServices = {.DeletePackage = deletePackageService};

void folderIdKey(LONG mode, char* key, int size)
{
    // Mode 2 gives "PChooserFolderId002". Negative modes share 000, and the remainder keeps the
    // number to three digits, so the key takes 20 of the callers' 32 bytes.
    snprintf(key, (size_t)size, "PChooserFolderId%03ld", (long)(mode < 0 ? 0 : mode % 1000));
}

}  // namespace

void saveDockedTree()
{
    if (g_browser && g_browser->SaveTree)
        g_browser->SaveTree();
}

void refreshPluginNames()
{
    // Reaches only the innermost chooser; one waiting behind it is not refreshed.
    if (g_modal)
        refreshNames(g_modal);
}

}  // namespace mixer

using namespace mixer;

tCHOOSERREQUEST* PlugInChooser_NewRequest(HWND owner, LPCSTR title, LONG mode, IYQGraph* graph, LONG one1,
                                          LONG one2, LONG* selection)
{
    // GPTR clears the memory. The graph gets no extra reference and the selection is kept as a
    // pointer, so the caller has to keep both alive until the run is over.
    tCHOOSERREQUEST* r = static_cast<tCHOOSERREQUEST*>(GlobalAlloc(GPTR, sizeof(tCHOOSERREQUEST)));
    if (!r)
        return nullptr;
    r->owner = owner;
    lstrcpynA(r->title, title ? title : "", sizeof r->title);
    r->mode = mode;
    r->graph = graph;
    r->one1 = one1;
    r->one2 = one2;
    r->selection = selection;
    return r;
}

void PlugInChooser_FreeRequest(tCHOOSERREQUEST* request)
{
    if (request)
        GlobalFree(request);
}

HRESULT YQAPI PlugInChooser_EditCallback(void* request, tCHAINDESC* chain)
{
    if (!request)
        return E_POINTER;
    return runModal(static_cast<const tCHOOSERREQUEST*>(request), chain);
}

HRESULT PlugInChooser_Run(tCHOOSERREQUEST* request)
{
    if (!request || !request->graph)
        return E_POINTER;
    // The chain is edited inside WithChainState, which calls back into PlugInChooser_EditCallback
    // with this request and the chain's description.
    return request->graph->WithChainState(PlugInChooser_EditCallback, request);
}

HWND PlugInChooser_GetModalWindow(void)
{
    return g_modal ? g_modal->frame : nullptr;
}

HWND PlugInChooser_GetModalExplorer(void)
{
    return g_modal ? g_modal->view.control : nullptr;
}

LONG PlugInChooser_DropOnModal(HYQLIST requests, POINT screen, int phase)
{
    // With no chooser open an over phase is refused, and every other phase is reported as not
    // taken.
    return g_modal ? onDrop(g_modal, requests, screen, phase) : (phase == DPDROP_OVER ? kCursorNo : 0);
}

LONG PlugInChooser_GetFolderId(LONG mode)
{
    char key[32];
    folderIdKey(mode, key, sizeof key);
    TreeMetric m(key);
    LONG id = 0;
    // 0 stands for "nothing stored", so a stored 0 cannot be told from a missing value.
    if (!m.h || YqGetMetricBinary(m.h, kFolderIdValue, &id, sizeof id) != sizeof id)
        return 0;
    return id;
}

HRESULT PlugInChooser_SetFolderId(LONG mode, LONG id)
{
    char key[32];
    folderIdKey(mode, key, sizeof key);
    TreeMetric m(key);
    if (!m.h)
        return E_FAIL;
    return YqSetMetricBinary(m.h, kFolderIdValue, &id, sizeof id);
}

HRESULT PlugInChooser_DeleteChain(const tPACKAGEDRAG* record)
{
    if (!record)
        return E_POINTER;
    if (record->flags & PCDRAG_VIDEO)
        return E_INVALIDARG;
    // The package itself goes first; if that fails, the trees keep their nodes and still match
    // what is installed.
    HRESULT hr = FXPackage_DeletePackage(&record->id);
    if (FAILED(hr))
        return hr;
    bool held = false;
    if (g_modal && g_modal->view.tree) {
        PlugInTreeView_RemovePackage(&g_modal->view, record->id);
        held = true;
    }
    // A hook that returns true counts as a chooser holding a tree, so the cached tree below is
    // left to it.
    if (g_browser && g_browser->RemovePackage && g_browser->RemovePackage(record->id))
        held = true;
    if (held)
        return hr;
    // No chooser holds a tree: the cached one loses the package's nodes.
    if (tPLUGINTREENODE* tree = PlugInTree_Build(FALSE)) {
        removePackageNodes(tree, record->id);
        PlugInTree_Save(tree);
        PlugInTree_Free(tree);
    }
    return hr;
}

void PlugInChooser_RefreshAfterRescan(void)
{
    // The modal chooser builds its tree when it opens; the docked one
    // builds it again now.
    if (g_browser && g_browser->Refresh)
        g_browser->Refresh();
}

void PlugInChooser_SetBrowserHooks(const tPLUGINBROWSERHOOKS* hooks)
{
    // Only the pointer is kept, so the table has to stay valid until it is replaced or set to
    // null.
    g_browser = hooks;
}

void PlugInChooser_InstallServices(void)
{
    PlugInChooser_RegisterServices(&kChooserServices);
}
