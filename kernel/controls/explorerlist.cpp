// explorerlist.cpp - the explorer's file list (rows, columns, filter, sort,
// keys, renaming, deleting, opening, preview, context menus, drags) and its
// region list with the summary of the selected file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "explorerimpl.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

HWND listOf(Explorer* e) { return pane(e, EXPPANE_LIST); }
HWND regionsOf(Explorer* e) { return pane(e, EXPPANE_REGIONS); }

// The test for null matters: folderOf would return the root list for a null item, not an empty
// result.
HYQLIST currentFolder(Explorer* e) { return e->current ? folderOf(e, e->current) : nullptr; }

// Turns a row of the list view into an index in the folder list. The two differ once rows are
// sorted or filtered out, so the index travels in lParam. A missing row gives -1, which callers
// pass to rowAt and then test the row for null.
int entryOfRow(HWND list, int row)
{
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    return ListView_GetItem(list, &it) ? (int)it.lParam : -1;
}

// Folders pass whatever the filter says, so the user can still walk through them. Files are judged
// by the text before the first tab.
bool accepted(Explorer* e, const EXPROW* row)
{
    if (row->flags & EXPROW_CONTAINER)
        return true;
    if (!e->filter)
        return true;
    char name[MAX_PATH];
    element(row, name, sizeof(name));
    return e->filter(e->patterns, e->filterValue, (e->flags & kKnownOnly) != 0, name) != FALSE;
}

// Replaces the list's columns with those of a column set.
void setColumns(Explorer* e, int set)
{
    HWND list = listOf(e);
    // Switching to the set already shown would throw away and rebuild the same columns.
    if (e->columnSet == set)
        return;
    // The user's widths are saved before the columns go. Slots 0 to 7 of a set hold widths and
    // slot 8 its sort key. At the start columnSet is -1 and nothing is saved.
    if (e->columnSet >= 0 && e->columnSet < 8)
        for (int i = 0; i < 8; ++i) {
            const int w = ListView_GetColumnWidth(list, i);
            if (w <= 0)
                break;
            e->columns[e->columnSet][i] = w;
        }
    // Columns move down as the first one goes, so deleting column 0 until it fails removes them
    // all.
    while (ListView_DeleteColumn(list, 0)) {
    }
    EXPMSG m{};
    m.code = EXPMSG_GETCOLUMNS;
    m.index = set;
    sendStorage(e, m);
    // The storage answers with names parted by tabs, where a leading return means left aligned.
    // "\rName\tSize\t\rType" gives Name left, Size right and Type left. Column 0 is left aligned
    // in any case. At most 8 columns are made.
    const char* text = m.text2 ? m.text2 : "\rName";
    for (int i = 0; i < 8 && text; ++i) {
        const char* end = strchr(text, '\t');
        std::string name = end ? std::string(text, (size_t)(end - text)) : std::string(text);
        bool left = !name.empty() && name[0] == '\r';
        if (left)
            name.erase(0, 1);
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.fmt = left ? LVCFMT_LEFT : LVCFMT_RIGHT;
        if (i == 0)
            c.fmt = LVCFMT_LEFT;
        // Sets outside 0 to 7 have no stored widths and get 100 pixels.
        c.cx = set >= 0 && set < 8 ? e->columns[set][i] : 100;
        c.pszText = const_cast<LPSTR>(name.c_str());
        ListView_InsertColumn(list, i, &c);
        text = end ? end + 1 : nullptr;
    }
    e->columnSet = set;
}

// The list view passes the lParam of two rows, which are entries of the folder list. The storage
// gets both rows through the text fields and the sort key in value, then leaves the order in
// value. A set without a stored key sorts by 1.
int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM data)
{
    Explorer* e = reinterpret_cast<Explorer*>(data);
    HYQLIST folder = currentFolder(e);
    EXPMSG m{};
    m.code = EXPMSG_COMPARE;
    m.text = reinterpret_cast<LPSTR>(rowAt(folder, (int)a));
    m.text2 = reinterpret_cast<LPSTR>(rowAt(folder, (int)b));
    m.value = e->columnSet >= 0 && e->columnSet < 8 ? e->columns[e->columnSet][8] : 1;
    sendStorage(e, m);
    return (int)m.value;
}

// Runs in the details view alone; in the plain list the rows keep the folder's order.
void sortList(Explorer* e)
{
    if (e->flags & kDetails)
        ListView_SortItems(listOf(e), compareRows, reinterpret_cast<LPARAM>(e));
}

void setCurrentFile(Explorer* e, int row)
{
    HWND list = listOf(e);
    const int entry = entryOfRow(list, row);
    e->currentFile[0] = 0;
    // The path is emptied again on failure because listPath may have left part of one behind. An
    // empty currentFile is how the preview and the region list know there is no file.
    if (entry < 0 || listPath(e, entry, e->currentFile) <= 0)
        e->currentFile[0] = 0;
}

// Counts files only, so a selection of two folders and one file gives 1.
int selectedFiles(Explorer* e)
{
    HWND list = listOf(e);
    HYQLIST folder = currentFolder(e);
    int n = 0;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        const EXPROW* row = rowAt(folder, entryOfRow(list, r));
        if (row && !(row->flags & EXPROW_CONTAINER))
            ++n;
    }
    return n;
}

// The one selected row when it is a file, else -1.
int singleFile(Explorer* e)
{
    HWND list = listOf(e);
    if (ListView_GetSelectedCount(list) != 1)
        return -1;
    const int r = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    const EXPROW* row = rowAt(currentFolder(e), entryOfRow(list, r));
    return row && !(row->flags & EXPROW_CONTAINER) ? r : -1;
}

void selectionChanged(Explorer* e, const NMLISTVIEW* lv)
{
    // Changes of selection during an item drag are ignored, which keeps previews and region reads
    // out of it.
    if (e->dragMode == 2 || lowMemory() || !(lv->uChanged & LVIF_STATE))
        return;
    // Moving the focus alone also arrives here. Going from focused (1) to focused and selected (3)
    // differs in the selected bit (2) and is handled; going from 2 to 3 is not.
    if (!((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED))
        return;
    updateToolbar(e);
    notifyHost(e, EXN_SELCOUNT, selectedFiles(e), listOf(e));
    const bool gained = (lv->uNewState & LVIS_SELECTED) && !(lv->uOldState & LVIS_SELECTED);
    if (gained)
        stopPreview(e);
    // The file must be set before the next two calls, since startPreview and regionsFill both read
    // currentFile.
    const int file = singleFile(e);
    if (file >= 0) {
        setCurrentFile(e, file);
        if (e->flags & kAutoPreview)
            startPreview(e, true);
        if (e->flags & kFull)
            regionsFill(e);
        return;
    }
    // Nothing, a folder or several rows are selected here. A preview still running is stopped when
    // the selection is empty; a newly selected row has stopped it above.
    if (!ListView_GetSelectedCount(listOf(e)))
        stopPreview(e);
    regionsClear(e);
    setCaption(e, "");
    e->currentFile[0] = 0;
}

void listContextMenu(Explorer* e, POINT screen, int row)
{
    HWND list = listOf(e);
    HYQLIST folder = currentFolder(e);
    HMENU menu = nullptr, popup = nullptr;
    EXPMSG m{};
    m.hwnd = e->hwnd;
    m.list = folder;
    // Both buffers go out with the message. fs carries the path of the clicked row, and result is
    // where a handler can leave a tree path to be reloaded after the command.
    char fs[MAX_PATH] = "", result[EXPSTATE_PATHCHARS] = "";
    m.text = fs;
    m.text2 = result;
    bool itemMenu = false;
    // A row that is neither selected nor focused gets the menu of the shown folder, as empty space
    // does.
    if (row >= 0 && (ListView_GetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED))) {
        const int entry = entryOfRow(list, row);
        const EXPROW* r = rowAt(folder, entry);
        if (!r)
            return;
        rowStoragePath(e, entry, fs);
        menu = YqLoadMenu(kernelState().language, MAKEINTRESOURCEA(399));
        popup = menu ? GetSubMenu(menu, 0) : nullptr;
        if (!popup)
            return;
        if (r->flags & EXPROW_NODELETE)
            DeleteMenu(popup, EXPCMD_DELETE, MF_BYCOMMAND);
        if (r->flags & EXPROW_NORENAME)
            DeleteMenu(popup, EXPCMD_RENAME, MF_BYCOMMAND);
        m.code = EXPMSG_CONTEXTMENU;
        m.index = entry;
        itemMenu = true;
    } else {
        menu = YqLoadMenu(kernelState().language, MAKEINTRESOURCEA(400));
        popup = menu ? GetSubMenu(menu, 0) : nullptr;
        if (!popup)
            return;
        // The folder's own row decides whether it may hold new folders. If not, the last two items
        // go, the later one first so that the position of the other still holds.
        const EXPROW* own = rowOfItem(e, e->current);
        const int n = GetMenuItemCount(popup);
        if (own && (own->flags & EXPROW_NONEWFOLDER) && n >= 2) {
            DeleteMenu(popup, (UINT)(n - 1), MF_BYPOSITION);
            DeleteMenu(popup, (UINT)(n - 2), MF_BYPOSITION);
        }
        // Both flags are needed for the view submenu. Otherwise the first two items go, again from
        // the higher position down.
        if ((e->flags & (kTopRow | kFull)) == (kTopRow | kFull)) {
            trimViewMenu(e, GetSubMenu(popup, 0));
        } else {
            DeleteMenu(popup, 1, MF_BYPOSITION);
            DeleteMenu(popup, 0, MF_BYPOSITION);
        }
        // For the background menu the message names the shown folder by its row in the parent's
        // list, not by its contents.
        int entry = 0;
        m.list = parentFolderOf(e, e->current, &entry);
        m.index = entry;
        m.code = EXPMSG_CONTEXTMENU;
    }
    // The storage and then the callback can change the popup before it is shown. If they leave it
    // without items, nothing is shown.
    m.value = reinterpret_cast<LONG_PTR>(popup);
    sendStorage(e, m);
    if (e->menuCallback)
        e->menuCallback(e->hwnd, &m);
    if (GetMenuItemCount(popup) > 0) {
        const UINT cmd = (UINT)TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                              screen.y, 0, e->hwnd, nullptr);
        // The ranges route the command: below 50000 to the explorer, 50000 to 59999 to the
        // storage, from 60000 to the callback. The last two get the number less its base, so 60002
        // arrives as 2. 50001 is sent as a favorite instead. 0 means the menu was dismissed.
        if (cmd && cmd < 50000) {
            // With an item menu open, a new folder command takes the ordinary WM_COMMAND way.
            if (cmd == EXPCMD_NEWFOLDER && !itemMenu)
                newFolderCommand(e, e->current);
            else
                SendMessageA(e->hwnd, WM_COMMAND, cmd, 0);
        } else if (cmd >= 50000 && cmd < 60000) {
            // The copy keeps the list, index and path of the message that built the menu, so the
            // command acts on the same row.
            EXPMSG c = m;
            c.code = cmd == 50001 ? EXPMSG_ADDFAVORITE : EXPMSG_MENUCOMMAND;
            c.value = cmd == 50001 ? 1 : (LONG_PTR)(cmd - 50000);
            sendStorage(e, c);
        } else if (cmd >= 60000 && e->menuCallback) {
            EXPMSG c = m;
            c.code = EXPMSG_MENUCOMMAND;
            c.value = (LONG_PTR)(cmd - 60000);
            e->menuCallback(e->hwnd, &c);
        }
        // The folder named in result is reloaded without being selected. The shown folder is noted
        // as a path beforehand and selected again by that path.
        if (itemMenu && result[0]) {
            char before[EXPSTATE_PATHCHARS] = "";
            treeItemPath(e, e->current, before, sizeof(before));
            if (HTREEITEM at = selectPath(e, result, false, false))
                reloadFolder(e, at, -1);
            if (before[0])
                selectPath(e, before, true, false);
        }
    }
    DestroyMenu(menu);
}

void beginListDrag(Explorer* e, bool right)
{
    if (lowMemory())
        return;
    stopPreview(e);
    HWND list = listOf(e);
    // Two lists with the same paths are built because their ends differ: the host may keep its own
    // after a drop, while the internal one goes with the drag.
    HYQLIST host = newRefList(), internal = newRefList();
    bool reorder = false;
    HYQLIST folder = currentFolder(e);
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        const int entry = entryOfRow(list, r);
        const EXPROW* row = rowAt(folder, entry);
        if (!row)
            continue;
        char path[MAX_PATH] = "";
        rowStoragePath(e, entry, path);
        addFileRef(host, path);
        addFileRef(internal, path);
        if (row->flags & EXPROW_REORDER)
            reorder = true;
    }
    // The opening cursor is 109 when at least one dragged row can be reordered and the details
    // view is on, and the no-drop cursor otherwise. The first mouse move sets it anew.
    beginDrag(e, host, internal, right, false, reorder && (e->flags & kDetails) ? 109 : 32648);
}

void renameEnd(Explorer* e, NMLVDISPINFOA* d, bool wide)
{
    // Both label messages share one structure layout apart from the type of the text pointer, so
    // the wide form arrives under the narrow type and just its text needs converting.
    char typed[MAX_PATH] = "";
    if (wide)
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(d->item.pszText), -1, typed, sizeof(typed), nullptr,
                            nullptr);
    else
        lstrcpynA(typed, d->item.pszText, sizeof(typed));
    HWND list = listOf(e);
    HYQLIST folder = currentFolder(e);
    const int entry = entryOfRow(list, d->item.iItem);
    const EXPROW* row = rowAt(folder, entry);
    if (!row)
        return;
    char tp[EXPSTATE_PATHCHARS], name[MAX_PATH], oldTp[EXPSTATE_PATHCHARS], newTp[EXPSTATE_PATHCHARS];
    treeItemPath(e, e->current, tp, sizeof(tp));
    element(row, name, sizeof(name));
    snprintf(oldTp, sizeof(oldTp), "%s\\%s", tp, name);
    snprintf(newTp, sizeof(newTp), "%s\\%s", tp, typed);
    // The comparison is case sensitive, so a change from "a.wav" to "A.wav" still goes to the
    // storage.
    if (!strcmp(oldTp, newTp))
        return;
    char oldFs[MAX_PATH], newFs[MAX_PATH];
    // Both names are turned into storage paths through the same entry, before the storage changes
    // the row.
    storagePath(e, folder, entry, oldTp, oldFs);
    storagePath(e, folder, entry, newTp, newFs);
    const bool wasFolder = (row->flags & EXPROW_CONTAINER) != 0;
    EXPMSG m{};
    m.code = EXPMSG_RENAME;
    m.hwnd = e->hwnd;
    m.list = folder;
    m.index = entry;
    m.text = oldFs;
    m.text2 = newFs;
    // On failure the old label stays, because listNotify answers FALSE and nothing here sets a new
    // text.
    if (sendStorage(e, m) != 0)
        return;
    // The row is fetched again since the rename may have replaced it. The label shows the
    // storage's display text, which can differ from what was typed.
    const EXPROW* fresh = rowAt(folder, entry);
    char text[MAX_PATH];
    column(EXPROW_DISPLAY(fresh), 0, text, sizeof(text));
    if (wasFolder) {
        // The tree item still carries the old name at this point, so it is found by that name.
        HTREEITEM child = treeFindChild(e, e->current, name);
        if (child) {
            TVITEMA it{};
            it.mask = TVIF_TEXT;
            it.hItem = child;
            it.pszText = text;
            TreeView_SetItem(pane(e, EXPPANE_TREE), &it);
        }
    }
    ListView_SetItemText(list, d->item.iItem, 0, text);
}

}  // namespace

// Deleting the rows makes the list view send LVN_DELETEALLITEMS, and listNotify stops the preview
// on it. The path is cleared here too because the list window may not exist.
void listClear(Explorer* e)
{
    HWND list = listOf(e);
    if (list)
        ListView_DeleteAllItems(list);
    e->currentFile[0] = 0;
    if (e->flags & kFull) {
        regionsClear(e);
        setCaption(e, "");
    }
}

// Appends the rows of a folder and removes none, so old rows have to be cleared beforehand with
// listClear.
void listAddRows(Explorer* e, HYQLIST folder)
{
    HWND list = listOf(e);
    if (!list || !folder || !folder->count)
        return;
    // Entry 0 is the folder's header, not a row. It names the column set, and it is the reason the
    // count is one less and the loop starts at 1.
    const FolderHeader* h = reinterpret_cast<FolderHeader**>(folder->storage)[0];
    const bool details = (e->flags & kDetails) != 0;
    // The columns must stand before the rows, because the texts of the other columns are set right
    // after each insertion.
    if (details)
        setColumns(e, h->columnSet);
    ListView_SetItemCount(list, folder->count - 1);
    for (int i = 1; i < folder->count; ++i) {
        const EXPROW* row = rowAt(folder, i);
        if (!accepted(e, row))
            continue;
        const char* display = EXPROW_DISPLAY(row);
        char text[1040];
        column(display, 0, text, sizeof(text));
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        // Rows are numbered by what is in the list so far. With entries 1 to 3 and entry 2
        // filtered out, entry 3 becomes row 1 and keeps 3 in lParam.
        it.iItem = ListView_GetItemCount(list);
        it.pszText = text;
        it.iImage = row->icon;
        it.lParam = i;
        const int at = ListView_InsertItem(list, &it);
        if (at < 0 || !details)
            continue;
        for (int c = 1; c < 8; ++c) {
            column(display, c, text, sizeof(text));
            // An empty text ends the loop only if the display text has no tab at all. With tabs,
            // an empty column in the middle doesn't hide those after it.
            if (!text[0] && !strchr(display, '\t'))
                break;
            ListView_SetItemText(list, at, c, text);
        }
    }
    // Sorting comes last, when all the rows are in place.
    sortList(e);
}

bool rowStoragePath(Explorer* e, int entry, LPSTR out)
{
    out[0] = 0;
    HYQLIST folder = currentFolder(e);
    const EXPROW* row = rowAt(folder, entry);
    if (!row)
        return false;
    char tp[EXPSTATE_PATHCHARS], name[MAX_PATH];
    treeItemPath(e, e->current, tp, sizeof(tp));
    element(row, name, sizeof(name));
    // The folder's path is copied first, as joinPath writes into the same buffer.
    if (!joinPath(tp, sizeof(tp), std::string(tp).c_str(), name))
        return false;
    return storagePath(e, folder, entry, tp, out) && out[0];
}

// Returns the length of the path, or 0 for a folder, an unknown entry or a path the storage can't
// give.
int listPath(Explorer* e, int entry, LPSTR out)
{
    out[0] = 0;
    const EXPROW* row = rowAt(currentFolder(e), entry);
    if (!row || (row->flags & EXPROW_CONTAINER) || !rowStoragePath(e, entry, out))
        return 0;
    return (int)strlen(out);
}

// A row of 0 or more opens that row alone, as a double click does, even if others are selected. -1
// opens the selection: all its files go to the host in one list, and folders count only if there
// are no files.
void openItems(Explorer* e, int row)
{
    HWND list = listOf(e);
    HYQLIST folder = currentFolder(e);
    // Selecting the child in the tree is what changes the folder, and the list may then hold other
    // rows. For this reason enter is the last step on both ways through the function.
    auto enter = [&](int r) {
        const EXPROW* fr = rowAt(folder, entryOfRow(list, r));
        char name[MAX_PATH];
        element(fr, name, sizeof(name));
        HWND tree = pane(e, EXPPANE_TREE);
        // The shown folder is expanded before the child is searched for among its items.
        TreeView_Expand(tree, e->current, TVE_EXPAND);
        if (HTREEITEM child = treeFindChild(e, e->current, name))
            TreeView_SelectItem(tree, child);
        if (ListView_GetItemCount(list) > 0)
            ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    };
    if (row >= 0) {
        const EXPROW* r = rowAt(folder, entryOfRow(list, row));
        if (!r)
            return;
        if (r->flags & EXPROW_CONTAINER) {
            enter(row);
            return;
        }
        stopPreview(e);
        HYQLIST refs = newRefList();
        char path[MAX_PATH];
        listPath(e, entryOfRow(list, row), path);
        addFileRef(refs, path);
        // A nonzero answer means the host keeps the list. The same rule holds for the other
        // EXN_OPEN calls.
        if (!notifyResult(e, EXN_OPEN, reinterpret_cast<LONG_PTR>(refs), list))
            YqList_Destroy(refs);
        return;
    }
    HYQLIST refs = newRefList();
    int lastFolder = -1;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        const EXPROW* fr = rowAt(folder, entryOfRow(list, r));
        if (!fr)
            continue;
        if (fr->flags & EXPROW_CONTAINER) {
            // Each later folder replaces the earlier one, so with several folders selected the
            // last in row order is entered.
            lastFolder = r;
            continue;
        }
        char path[MAX_PATH];
        listPath(e, entryOfRow(list, r), path);
        addFileRef(refs, path);
    }
    if (refs && refs->count) {
        stopPreview(e);
        if (!notifyResult(e, EXN_OPEN, reinterpret_cast<LONG_PTR>(refs), list))
            YqList_Destroy(refs);
        return;
    }
    if (refs)
        YqList_Destroy(refs);
    if (lastFolder >= 0)
        enter(lastFolder);
}

void deleteSelected(Explorer* e)
{
    HWND list = listOf(e);
    HYQLIST folder = currentFolder(e);
    const int count = ListView_GetSelectedCount(list);
    if (!count || !folder)
        return;
    stopPreview(e);
    // Collects the paths in the form of a double-terminated list: each path ends with a null and
    // one more null closes the list, as in "C:\a", null, "C:\b", null, null.
    std::string paths;
    HYQLIST indexes = nullptr;
    YqList_CreateExZ(&indexes, sizeof(int), 16, 16, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    int single = -1, lastEntry = 1;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        const int entry = entryOfRow(list, r);
        const EXPROW* row = rowAt(folder, entry);
        // Noted before the row is checked, so the place to return to also follows rows that can't
        // be deleted.
        lastEntry = entry;
        if (!row || (row->flags & EXPROW_NODELETE))
            continue;
        // The path is the shown folder and the row's own name.
        char name[MAX_PATH], fs[MAX_PATH];
        element(row, name, sizeof(name));
        // An empty name, "." or ".." would lead to the folder itself or its parent, and a
        // separator would lead out of the shown folder. Such rows are left out of the deletion.
        if (!name[0] || strpbrk(name, "\\/") || !strcmp(name, "..") || !strcmp(name, "."))
            continue;
        if (!rowStoragePath(e, entry, fs))
            continue;
        paths.append(fs).push_back(0);
        if (indexes)
            YqList_InsertList(indexes, indexes->count, &entry, 1);
        single = entry;
    }
    if (paths.empty()) {
        if (indexes)
            YqList_Destroy(indexes);
        return;
    }
    paths.push_back(0);
    EXPMSG m{};
    m.code = EXPMSG_DELETE;
    m.hwnd = e->hwnd;
    m.list = folder;
    // The index is given when exactly one row was selected. With two selected and one of them
    // protected it is -1, and the list of indexes tells which entry is meant.
    m.index = count == 1 ? single : -1;
    m.value = reinterpret_cast<LONG_PTR>(indexes);
    // The message points into the string, which must not change until sendStorage returns.
    m.text = paths.data();
    const HRESULT hr = sendStorage(e, m);
    if (indexes)
        YqList_Destroy(indexes);
    // The folder is read again only after a plain success. Entries count from 1 after the header
    // and rows from 0, so entry 5 asks for row 4.
    if (hr == 0)
        reloadFolder(e, e->current, lastEntry - 1);
}

// Stopping first also cancels a waiting timer, so moving quickly through the files begins the
// delay anew each time and just the last one is previewed.
void startPreview(Explorer* e, bool delayed)
{
    stopPreview(e);
    if (!e->currentFile[0])
        return;
    if (delayed) {
        SetTimer(e->hwnd, kPreviewTimer, (UINT)e->previewDelay, nullptr);
        e->previewTimer = true;
    } else {
        notifyHost(e, EXN_PREVIEW, reinterpret_cast<LONG_PTR>(e->currentFile));
    }
}

// While the delay still runs the host has not been asked for a preview, so ending the timer is
// enough and counts as a stop. Otherwise the host's answer is returned. The space key relies on
// this result: 0 means nothing was stopped and a preview may start.
LRESULT stopPreview(Explorer* e)
{
    if (e->previewTimer) {
        KillTimer(e->hwnd, kPreviewTimer);
        e->previewTimer = false;
        return 1;
    }
    return notifyResult(e, EXN_STOPPREVIEW, 0);
}

LRESULT listNotify(Explorer* e, NMHDR* hdr)
{
    HWND list = listOf(e);
    switch (hdr->code) {
    case LVN_ITEMCHANGED: selectionChanged(e, reinterpret_cast<NMLISTVIEW*>(hdr)); return 0;
    case LVN_COLUMNCLICK: {
        const int c = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem;
        if (e->columnSet >= 0 && e->columnSet < 8) {
            int& k = e->columns[e->columnSet][8];
            // The key is the column plus 1, with the sign as direction; column 0 could carry no
            // sign. Clicking column 2 gives 3, clicking it again -3, then 3. Another column starts
            // at its positive key.
            k = (k < 0 ? -k : k) == c + 1 ? -k : c + 1;
            sortList(e);
        }
        return 0;
    }
    case LVN_KEYDOWN: {
        if (lowMemory())
            return 0;
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey;
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (key == VK_BACK) {
            upOneLevel(e);
        } else if (key == VK_RETURN) {
            openItems(e, -1);
        } else if (key == VK_SPACE && (e->flags & kFileSystem)) {
            // Space works as a switch: the preview starts only if there was none to stop.
            if (!stopPreview(e))
                startPreview(e, false);
        } else if (key == VK_DELETE) {
            deleteSelected(e);
        } else if (key == 'A' && ctrl) {
            // Row -1 stands for all rows in this message.
            ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
        } else if (key == VK_APPS) {
            // With no row both focused and selected, r is -1, the rectangle stays zero and the
            // folder's menu opens at the list's top left corner.
            const int r = ListView_GetNextItem(list, -1, LVNI_FOCUSED | LVNI_SELECTED);
            RECT rc{};
            if (r >= 0)
                ListView_GetItemRect(list, r, &rc, LVIR_ICON);
            POINT p{rc.left, rc.top};
            ClientToScreen(list, &p);
            listContextMenu(e, p, r);
        } else if (key == VK_F2) {
            // F2 edits the single selected row if there is one, else the focused row.
            const int r = ListView_GetSelectedCount(list) == 1 ? ListView_GetNextItem(list, -1, LVNI_SELECTED)
                                                                : ListView_GetNextItem(list, -1, LVNI_FOCUSED);
            if (r >= 0)
                ListView_EditLabel(list, r);
        } else if (key == VK_F5) {
            refreshTree(e);
        }
        return 0;
    }
    case NM_DBLCLK: {
        const int r = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
        if (r >= 0)
            openItems(e, r);
        return 0;
    }
    case NM_RCLICK: {
        POINT p;
        GetCursorPos(&p);
        LVHITTESTINFO hit{};
        hit.pt = p;
        ScreenToClient(list, &hit.pt);
        listContextMenu(e, p, ListView_HitTest(list, &hit));
        // Nonzero keeps the control from its own handling of the right click.
        return 1;
    }
    case LVN_BEGINLABELEDITA:
    case LVN_BEGINLABELEDITW: {
        stopPreview(e);
        const NMLVDISPINFOA* d = reinterpret_cast<NMLVDISPINFOA*>(hdr);
        const EXPROW* row = rowAt(currentFolder(e), entryOfRow(list, d->item.iItem));
        // TRUE forbids the edit: in low memory, for an unknown row, or for one that can't be
        // renamed.
        return lowMemory() || !row || (row->flags & EXPROW_NORENAME);
    }
    case LVN_ENDLABELEDITA:
    case LVN_ENDLABELEDITW: {
        NMLVDISPINFOA* d = reinterpret_cast<NMLVDISPINFOA*>(hdr);
        // The text is null when the edit was cancelled.
        if (d->item.pszText)
            renameEnd(e, d, hdr->code == LVN_ENDLABELEDITW);
        return FALSE;  // the text is set already
    }
    case LVN_BEGINDRAG: beginListDrag(e, false); return 0;
    case LVN_BEGINRDRAG: beginListDrag(e, true); return 0;
    case LVN_DELETEALLITEMS:
        stopPreview(e);
        e->currentFile[0] = 0;
        return FALSE;
    case NM_SETFOCUS:
        notifyHost(e, EXN_SETFOCUS, 0, list);
        updateToolbar(e);
        // currentFile is empty unless a single file is selected, and startPreview then does
        // nothing.
        if (e->flags & kAutoPreview)
            startPreview(e, true);
        return 0;
    case NM_KILLFOCUS:
        e->lastFocus = list;
        stopPreview(e);
        return 0;
    default: return 0;
    }
}

LRESULT paneList(Explorer* e, HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The message can also come for an existing window, which then just gets the image list
        // again.
        if (!list) {
            // LVS_SHAREIMAGELISTS keeps the list from destroying e->images with itself; the region
            // list has the same style.
            DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | LVS_SHAREIMAGELISTS |
                          LVS_EDITLABELS | LVS_AUTOARRANGE | ((e->flags & kDetails) ? LVS_REPORT : LVS_LIST);
            if (e->flags & kFileSystem)
                style |= LVS_SHOWSELALWAYS;
            list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, 0, 0, 0, 0, e->hwnd,
                                   (HMENU)(INT_PTR)EXPPANE_LIST, e->instance, nullptr);
            e->panes[EXPPANE_LIST - 1] = list;
        }
        if (list)
            ListView_SetImageList(list, e->images, LVSIL_SMALL);
        return 0;
    case WM_DESTROY:
        if (list) {
            // The preview is stopped while the pane still exists.
            stopPreview(e);
            DestroyWindow(list);
        }
        e->panes[EXPPANE_LIST - 1] = nullptr;
        return 0;
    case WM_SIZE: {
        // Works out a rectangle and moves nothing: wParam points to the result, whose right and
        // bottom fields hold width and height. The return value tells whether the window has to
        // move. paneRegions reads split[1].bottom, so the list must be sized before it.
        RECT* r = reinterpret_cast<RECT*>(wParam);
        const int W = LOWORD(lParam), H = HIWORD(lParam), F = GetSystemMetrics(SM_CXFRAME);
        const int C = (e->flags & kSummary) && (e->flags & kFull) ? e->captionHeight : 0;
        const int x0 = treeShown(e) ? e->split[0].right : 0;
        int D = H;
        if (regionsShown(e)) {
            Splitter& s = e->split[1];
            D = s.top;
            // The lowest place for the splitter that leaves room for the caption, the bar and 24
            // pixels of regions.
            const int limit = H - C - F - 24;
            // A window too small for the splitter pushes it up and remembers its place in saved.
            // With H 300, C 20, F 4 and the splitter at 280, 328 would be needed, so 280 is saved
            // and D becomes 252. At H 400 there is room again: D returns to 280 and saved to -1.
            if (s.saved < 0) {
                if (H < C + D + F + 24) {
                    s.saved = D;
                    D = limit;
                }
            } else if (D && D < s.saved && H < C + s.saved + F + 24) {
                D = limit;
            } else {
                D = s.saved;
                s.saved = -1;
            }
            // The splitter never goes above the toolbar and combo area, even if this takes the
            // room kept for the regions.
            if (D < e->topHeight)
                D = e->topHeight;
            s.top = D;
            s.bottom = D + F;
            s.left = x0;
            s.right = W;
        }
        if (D < e->topHeight)
            D = e->topHeight;
        *r = RECT{x0, e->topHeight, W - x0, D - C - e->topHeight};
        if (r->bottom < 0)
            r->bottom = 0;
        return paneMoved(e, list, *r);
    }
    case WM_NOTIFY: return listNotify(e, reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
        // KillTimer doesn't remove a WM_TIMER already in the queue, so the flag decides whether
        // the message still counts. The timer would repeat, hence it is ended before the host is
        // told.
        if (wParam == kPreviewTimer && e->previewTimer) {
            KillTimer(e->hwnd, kPreviewTimer);
            e->previewTimer = false;
            if (e->currentFile[0])
                notifyHost(e, EXN_PREVIEW, reinterpret_cast<LONG_PTR>(e->currentFile));
        }
        return 0;
    default: return 0;
    }
}

// ---- the region list ----

namespace {

// One heap record per region, owned by its row in the list view through lParam. The row that says
// there are no regions has 0 there instead, so readers must test for null.
struct RegionRow {
    int index;
    int reserved;
    LONGLONG start, length;
};

void freeRegionRows(HWND regions)
{
    // The records are freed before the rows go, as the rows hold the only pointers to them. The
    // null of the placeholder row is harmless to free.
    const int n = ListView_GetItemCount(regions);
    for (int i = 0; i < n; ++i) {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        if (ListView_GetItem(regions, &it))
            free(reinterpret_cast<RegionRow*>(it.lParam));
    }
    ListView_DeleteAllItems(regions);
}

int textWidth(HWND list, LPCSTR text) { return ListView_GetStringWidth(list, text); }

struct SortContext {
    HWND list;
    int column;
    int direction;
};

// Gets two records and looks up their rows to compare the shown texts, so times are ordered as
// text too. The direction is 1 or -1; 0, for a column not yet clicked, makes all rows equal.
int CALLBACK compareRegions(LPARAM a, LPARAM b, LPARAM data)
{
    const SortContext* s = reinterpret_cast<const SortContext*>(data);
    char x[260] = "", y[260] = "";
    LVFINDINFOA f{};
    f.flags = LVFI_PARAM;
    f.lParam = a;
    const int ia = ListView_FindItem(s->list, -1, &f);
    f.lParam = b;
    const int ib = ListView_FindItem(s->list, -1, &f);
    ListView_GetItemText(s->list, ia, s->column, x, sizeof(x));
    ListView_GetItemText(s->list, ib, s->column, y, sizeof(y));
    return lstrcmpA(x, y) * s->direction;
}

void sortRegions(Explorer* e, int column)
{
    HWND regions = regionsOf(e);
    SortContext s{regions, column, e->regionDirs[column & 7]};
    ListView_SortItems(regions, compareRegions, reinterpret_cast<LPARAM>(&s));
    const int n = ListView_GetItemCount(regions);
    // After sorting, each record is given its new row number.
    for (int i = 0; i < n; ++i) {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        if (ListView_GetItem(regions, &it) && it.lParam)
            reinterpret_cast<RegionRow*>(it.lParam)->index = i;
    }
    // Stored plus 1 so that 0 can mean unsorted. regionsFill uses it to sort the next file's
    // regions the same way.
    e->regionSort = column + 1;
}

// Adds one reference per region, each with the path of the current file and its own range. An
// onlyRow of 0 or more takes that row whether selected or not; -1 takes the selected rows.
void regionRefs(Explorer* e, HYQLIST out, int onlyRow)
{
    HWND regions = regionsOf(e);
    const int n = ListView_GetItemCount(regions);
    for (int i = 0; i < n; ++i) {
        if (onlyRow >= 0 ? i != onlyRow : !ListView_GetItemState(regions, i, LVIS_SELECTED))
            continue;
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        if (!ListView_GetItem(regions, &it) || !it.lParam)
            continue;
        const RegionRow* r = reinterpret_cast<RegionRow*>(it.lParam);
        if (EXPFILEREF* ref = addFileRef(out, e->currentFile)) {
            ref->flags = EXPFR_RANGE;
            ref->start = r->start;
            ref->length = r->length;
        }
    }
}

}  // namespace

void regionsClear(Explorer* e)
{
    if (HWND regions = regionsOf(e))
        freeRegionRows(regions);
}

void regionsFill(Explorer* e)
{
    HWND regions = regionsOf(e);
    if (!regions)
        return;
    freeRegionRows(regions);
    EXPFILEINFO info{};
    // text goes out as the file's path and can come back as a summary. If it is unchanged, the
    // caption is left empty.
    lstrcpynA(info.text, e->currentFile, sizeof(info.text));
    info.streams = newRowList();
    info.regions = newRowList();
    info.regionNameOffset = 40;
    notifyHost(e, EXN_GETFILEINFO, reinterpret_cast<LONG_PTR>(&info), listOf(e));
    int widths[4] = {0, 0, 0, 0};
    const int n = info.regions ? info.regions->count : 0;
    for (int i = 0; i < n; ++i) {
        const BYTE* rec = reinterpret_cast<BYTE**>(info.regions->storage)[i];
        if (!rec)
            continue;
        RegionRow* row = static_cast<RegionRow*>(calloc(1, sizeof(RegionRow)));
        if (!row)
            break;
        row->index = i;
        // A record begins with start and length, 8 bytes each. memcpy reads them without asking
        // for alignment.
        memcpy(&row->start, rec, 8);
        memcpy(&row->length, rec + 8, 8);
        // An offset below 16 would point into the two times and one from 4096 on is refused; both
        // fall back to 40.
        const int offset = info.regionNameOffset >= 16 && info.regionNameOffset < 4096 ? info.regionNameOffset : 40;
        const SIZE_T size = YqList_AllocSize(info.regions, i);
        char name[256] = "";
        // The name may lack a terminator, so the search stops at the record's end. In a record of
        // 48 bytes with offset 40 at most 8 characters are read. A record that ends before the
        // offset gets an empty name.
        if (size > (SIZE_T)offset) {
            const size_t room = (size_t)(size - offset);
            const size_t len = strnlen(reinterpret_cast<const char*>(rec + offset), room);
            lstrcpynA(name, reinterpret_cast<const char*>(rec + offset), (int)(len + 1 < sizeof(name) ? len + 1 : sizeof(name)));
        }
        // The kernel's default time format: hours, minutes, seconds, milliseconds.
        const _yqposfmt time{1, 44100, 30.0, 120.0, 0, 0, 4, 960};
        char start[64] = "", end[64] = "", length[64] = "";
        YqNanoTimeToText(start, &time, row->start, FALSE);
        YqNanoTimeToText(end, &time, row->start + row->length, FALSE);
        YqNanoTimeToText(length, &time, row->length, FALSE);
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = name;
        it.lParam = reinterpret_cast<LPARAM>(row);
        // The returned row is used from here on, because i runs ahead of the row numbers once a
        // record has been skipped.
        const int at = ListView_InsertItem(regions, &it);
        if (at < 0) {
            // Without a row nobody else would free the record.
            free(row);
            continue;
        }
        ListView_SetItemText(regions, at, 1, start);
        ListView_SetItemText(regions, at, 2, end);
        ListView_SetItemText(regions, at, 3, length);
        const char* texts[4] = {name, start, end, length};
        for (int c = 0; c < 4; ++c) {
            const int w = textWidth(regions, texts[c]) + 12;
            if (w > widths[c])
                widths[c] = w;
        }
    }
    if (n > 0) {
        RECT client;
        GetClientRect(regions, &client);
        for (int c = 1; c < 4; ++c)
            ListView_SetColumnWidth(regions, c, widths[c]);
        e->regionOthers = widths[1] + widths[2] + widths[3];
        e->regionMin = widths[0];
        const int rest = client.right - e->regionOthers;
        // The name column fills what the other three leave, but is never narrower than the longest
        // name. With a client width of 400, others of 210 and names of 90 it becomes 190.
        ListView_SetColumnWidth(regions, 0, widths[0] > rest ? widths[0] : rest);
        if (e->regionSort > 0)
            sortRegions(e, e->regionSort - 1);
    } else {
        char none[96];
        if (YqLoadString(kernelState().language, 10013, none, sizeof(none)) <= 0)
            lstrcpynA(none, "No regions to display", sizeof(none));
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.pszText = none;
        // 0 marks this row as no region, so regionRefs skips it and it can't be opened or dragged.
        it.lParam = 0;
        ListView_InsertItem(regions, &it);
    }
    setCaption(e, info.text[0] && strcmp(info.text, e->currentFile) ? info.text : "");
    // The rows hold their own copies of the times and names, so both lists can go now.
    if (info.streams)
        YqList_Destroy(info.streams);
    if (info.regions)
        YqList_Destroy(info.regions);
}

LRESULT regionsNotify(Explorer* e, NMHDR* hdr)
{
    HWND regions = regionsOf(e);
    switch (hdr->code) {
    case LVN_COLUMNCLICK: {
        const int c = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem & 7;
        // The first click on a column gives 1, and later clicks switch between -1 and 1. Each
        // column remembers its direction.
        e->regionDirs[c] = e->regionDirs[c] == 1 ? -1 : 1;
        sortRegions(e, c);
        return 0;
    }
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey == 'A' && GetKeyState(VK_CONTROL) < 0)
            ListView_SetItemState(regions, -1, LVIS_SELECTED, LVIS_SELECTED);
        return 0;
    case NM_DBLCLK: {
        LVHITTESTINFO hit{};
        hit.pt = reinterpret_cast<NMITEMACTIVATE*>(hdr)->ptAction;
        // The hit test is moved to the left edge, so a double click on one of the time columns
        // finds the row as well.
        hit.pt.x = 2;
        const int r = ListView_HitTest(regions, &hit);
        if (r < 0 || !e->currentFile[0])
            return 0;
        stopPreview(e);
        HYQLIST refs = newRefList();
        regionRefs(e, refs, r);
        // The host keeps the list on a nonzero answer; a refused or empty list is destroyed here.
        if (refs && refs->count && !notifyResult(e, EXN_OPEN, reinterpret_cast<LONG_PTR>(refs), regions))
            YqList_Destroy(refs);
        else if (refs && !refs->count)
            YqList_Destroy(refs);
        return 0;
    }
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: {
        if (!e->currentFile[0])
            return 0;
        const bool right = hdr->code == LVN_BEGINRDRAG;
        HYQLIST refs = newRefList();
        regionRefs(e, refs, -1);
        if (!refs || !refs->count) {
            if (refs)
                YqList_Destroy(refs);
            return 0;
        }
        // The host is asked before the drag starts, and its answer serves as the first cursor. 0
        // refuses the drag.
        const LRESULT cursor = notifyResult(e, right ? EXN_BEGINRDRAG : EXN_BEGINDRAG,
                                            reinterpret_cast<LONG_PTR>(refs), regions);
        if (!cursor) {
            YqList_Destroy(refs);
            return 0;
        }
        // No internal list is passed, so regions can't be dropped into the explorer's folders.
        beginDrag(e, refs, nullptr, right, true, (int)cursor);
        return 0;
    }
    case NM_SETFOCUS:
        if (!ListView_GetSelectedCount(regions) && ListView_GetItemCount(regions) > 0)
            ListView_SetItemState(regions, 0, LVIS_FOCUSED, LVIS_FOCUSED);
        notifyHost(e, EXN_SETFOCUS, 0, regions);
        return 0;
    case NM_KILLFOCUS: e->lastFocus = regions; return 0;
    default: return 0;
    }
}

LRESULT paneRegions(Explorer* e, HWND regions, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!regions) {
            // The list is made even when it is not to be seen; a later WM_CREATE with the window
            // present just shows or hides it.
            const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | LVS_REPORT |
                                LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE | LVS_SHOWSELALWAYS |
                                ((e->flags & kFull) && regionsShown(e) ? WS_VISIBLE : 0);
            regions = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, 0, 0, 0, 0, e->hwnd,
                                      (HMENU)(INT_PTR)EXPPANE_REGIONS, e->instance, nullptr);
            e->panes[EXPPANE_REGIONS - 1] = regions;
            if (!regions)
                return 0;
            ListView_SetExtendedListViewStyle(regions, LVS_EX_FULLROWSELECT);
            const UINT ids[4] = {10014, 10015, 10016, 10017};
            const char* fallback[4] = {"Region", "Start", "End", "Length"};
            for (int c = 0; c < 4; ++c) {
                char text[64];
                if (YqLoadString(kernelState().language, ids[c], text, sizeof(text)) <= 0)
                    lstrcpynA(text, fallback[c], sizeof(text));
                LVCOLUMNA col{};
                col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
                col.fmt = c ? LVCFMT_RIGHT : LVCFMT_LEFT;
                col.cx = e->regionWidths[c];
                col.pszText = text;
                ListView_InsertColumn(regions, c, &col);
            }
            e->regionMin = e->regionWidths[0];
        } else {
            ShowWindow(regions, (e->flags & kFull) && regionsShown(e) ? SW_SHOW : SW_HIDE);
        }
        return 0;
    case WM_DESTROY:
        if (regions) {
            // The records must be freed while the rows can still be read.
            freeRegionRows(regions);
            DestroyWindow(regions);
        }
        // The caption window goes together with the region list, and both slots are cleared so
        // that pane returns null for them.
        if (HWND c = pane(e, EXPPANE_CAPTION))
            DestroyWindow(c);
        e->panes[EXPPANE_REGIONS - 1] = nullptr;
        e->panes[EXPPANE_CAPTION - 1] = nullptr;
        return 0;
    case WM_SIZE: {
        RECT* r = reinterpret_cast<RECT*>(wParam);
        if (!regionsShown(e) || !regions) {
            *r = RECT{0, 0, 0, 0};
            return 0;
        }
        const int W = LOWORD(lParam), H = HIWORD(lParam);
        const int x0 = treeShown(e) ? e->split[0].right : 0;
        const int top = e->split[1].bottom;
        *r = RECT{x0, top, W - x0, H - top > 0 ? H - top : 0};
        RECT now;
        GetWindowRect(regions, &now);
        // The border is the difference between window and client width. It is measured until it is
        // no longer 0, since a window without size gives 0.
        if (!e->regionBorder) {
            RECT client;
            GetClientRect(regions, &client);
            e->regionBorder = (now.right - now.left) - client.right;
        }
        // Room for a vertical scroll bar is kept free. A width of 500 with a border of 4, others
        // of 210 and a bar of 17 leaves 269 for the names, unless the longest name needs more.
        const int first = r->right - e->regionBorder - e->regionOthers - GetSystemMetrics(SM_CXVSCROLL);
        // regionOthers is 0 until regionsFill has measured some regions, and until then the first
        // column keeps its width.
        if (e->regionOthers)
            ListView_SetColumnWidth(regions, 0, first > e->regionMin ? first : e->regionMin);
        return paneMoved(e, regions, *r);
    }
    case WM_NOTIFY: return regionsNotify(e, reinterpret_cast<NMHDR*>(lParam));
    default: return 0;
    }
}

}  // namespace controls
}  // namespace talunk
