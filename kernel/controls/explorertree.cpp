// explorertree.cpp - the explorer's folder tree: folder lists, tree paths,
// loading and opening folders, refresh and reload, and the tree's editing
// commands, keys, context menu and drags.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "explorerimpl.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

HWND treeOf(Explorer* e) { return pane(e, EXPPANE_TREE); }

FolderHeader* header(HYQLIST folder)
{
    return folder && folder->count ? reinterpret_cast<FolderHeader**>(folder->storage)[0] : nullptr;
}

HYQLIST itemFolder(HWND tree, HTREEITEM item)
{
    TVITEMA it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    return TreeView_GetItem(tree, &it) ? reinterpret_cast<HYQLIST>(it.lParam) : nullptr;
}

void clearFolderRows(Explorer* e, HYQLIST folder);

// Frees a folder list's rows through the storage, and the list.
void dropFolder(Explorer* e, HYQLIST folder)
{
    if (!folder)
        return;
    clearFolderRows(e, folder);
    YqList_Destroy(folder);
}

HTREEITEM addTreeChild(Explorer* e, HTREEITEM parent, HYQLIST folder, int index)
{
    HWND tree = treeOf(e);
    const EXPROW* row = rowAt(folder, index);
    if (!row)
        return nullptr;
    HYQLIST children = newFolder(index);
    if (!children)
        return nullptr;
    char text[MAX_PATH];
    column(EXPROW_DISPLAY(row), 0, text, sizeof(text));
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = text;
    ins.item.iImage = row->icon;
    ins.item.iSelectedImage = row->openIcon;
    ins.item.lParam = reinterpret_cast<LPARAM>(children);
    HTREEITEM item = TreeView_InsertItem(tree, &ins);
    if (!item) {
        YqList_Destroy(children);
        return nullptr;
    }
    if (row->flags & EXPROW_HASCHILDREN) {
        TVINSERTSTRUCTA holder{};
        holder.hParent = item;
        holder.hInsertAfter = TVI_LAST;
        holder.item.mask = TVIF_TEXT | TVIF_PARAM;
        holder.item.pszText = const_cast<LPSTR>("");
        holder.item.lParam = 0;
        TreeView_InsertItem(tree, &holder);
    }
    return item;
}

// The deepest expanded folders below parent.
void collectExpanded(Explorer* e, HTREEITEM parent, std::vector<std::string>& out)
{
    HWND tree = treeOf(e);
    for (HTREEITEM c = TreeView_GetChild(tree, parent); c; c = TreeView_GetNextSibling(tree, c)) {
        if (!(TreeView_GetItemState(tree, c, TVIS_EXPANDED) & TVIS_EXPANDED))
            continue;
        const size_t before = out.size();
        collectExpanded(e, c, out);
        if (out.size() == before) {
            char p[EXPSTATE_PATHCHARS];
            treeItemPath(e, c, p, sizeof(p));
            out.push_back(p);
        }
    }
}

HTREEITEM openPath(Explorer* e, HTREEITEM parent, LPCSTR path, bool select, bool expand)
{
    HWND tree = treeOf(e);
    char first[MAX_PATH];
    const char* rest;
    // An element that begins with "*" runs to the next "*".
    if (path[0] == '*' && strchr(path + 1, '*')) {
        const char* close = strchr(path + 1, '*');
        const size_t n = (size_t)(close - path) + 1;
        lstrcpynA(first, path, (int)(n + 1 < sizeof(first) ? n + 1 : sizeof(first)));
        rest = close + 1;
    } else {
        const char* slash = strchr(path, '\\');
        const size_t n = slash ? (size_t)(slash - path) : strlen(path);
        lstrcpynA(first, path, (int)(n + 1 < sizeof(first) ? n + 1 : sizeof(first)));
        rest = path + n;
    }
    if (*rest == '\\')
        ++rest;
    HTREEITEM child = first[0] ? treeFindChild(e, parent, first) : nullptr;
    if (!child) {
        if (parent && parent != TVI_ROOT) {
            if (expand || select)
                TreeView_Expand(tree, parent, TVE_EXPAND);
            if (select)
                TreeView_SelectItem(tree, parent);
        }
        return nullptr;
    }
    if (*rest) {
        loadFolder(e, child, false);
        if (select || expand)
            TreeView_Expand(tree, child, TVE_EXPAND);
        return openPath(e, child, rest, select, expand);
    }
    if (expand)
        TreeView_Expand(tree, child, TVE_EXPAND);
    if (select)
        TreeView_SelectItem(tree, child);
    return child;
}

void freeBelow(Explorer* e, HTREEITEM parent)
{
    HWND tree = treeOf(e);
    for (HTREEITEM c = TreeView_GetChild(tree, parent); c; c = TreeView_GetNextSibling(tree, c)) {
        freeBelow(e, c);
        HYQLIST f = itemFolder(tree, c);
        if (f) {
            dropFolder(e, f);
            TVITEMA it{};
            it.mask = TVIF_PARAM;
            it.hItem = c;
            it.lParam = 0;
            TreeView_SetItem(tree, &it);
        }
    }
}

void resetFolder(HYQLIST folder, int entry)
{
    if (!folder)
        return;
    if (folder->count)
        YqList_DeleteList(folder, 0, folder->count, FALSE);
    FolderHeader h{EXPROW_HEADER, entry, 0};
    YqList_AllocAndInsertItem(folder, &h, sizeof(h), 0, nullptr);
}

void clearFolderRows(Explorer* e, HYQLIST folder)
{
    for (int i = 1; folder && i < folder->count; ++i) {
        EXPMSG m{};
        m.code = EXPMSG_FREEROW;
        m.list = folder;
        m.index = i;
        sendStorage(e, m);
    }
}

void treeContextMenu(Explorer* e, POINT screen, HTREEITEM item)
{
    HWND tree = treeOf(e);
    if (!item)
        return;
    int entry = 0;
    HYQLIST parent = parentFolderOf(e, item, &entry);
    const EXPROW* row = rowAt(parent, entry);
    if (!row)
        return;
    char tp[EXPSTATE_PATHCHARS], fs[MAX_PATH] = "", result[EXPSTATE_PATHCHARS] = "";
    treeItemPath(e, item, tp, sizeof(tp));
    storagePath(e, parent, entry, tp, fs);
    HMENU menu = YqLoadMenu(kernelState().language, MAKEINTRESOURCEA(399));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    if (row->flags & EXPROW_NODELETE)
        DeleteMenu(popup, EXPCMD_DELETE, MF_BYCOMMAND);
    if (row->flags & EXPROW_NORENAME)
        DeleteMenu(popup, EXPCMD_RENAME, MF_BYCOMMAND);
    EXPMSG m{};
    m.code = EXPMSG_CONTEXTMENU;
    m.hwnd = e->hwnd;
    m.list = parent;
    m.index = entry;
    m.text = fs;
    m.text2 = result;
    m.value = reinterpret_cast<LONG_PTR>(popup);
    sendStorage(e, m);
    if (GetMenuItemCount(popup) > 0) {
        const UINT cmd = (UINT)TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                              screen.y, 0, e->hwnd, nullptr);
        if (cmd && cmd < 50000) {
            e->pendingItem = item;
            SetFocus(tree);
            SendMessageA(e->hwnd, WM_COMMAND, cmd, 0);
        } else if (cmd >= 50000 && cmd < 60000) {
            EXPMSG c = m;
            c.code = EXPMSG_MENUCOMMAND;
            c.value = (LONG_PTR)(cmd - 50000);
            if (cmd == 50001) {
                // The storage's own command: add the folder to the favourites.
                c.code = EXPMSG_ADDFAVORITE;
                c.value = 1;
            }
            sendStorage(e, c);
            if (result[0]) {
                char before[EXPSTATE_PATHCHARS] = "";
                treeItemPath(e, e->current, before, sizeof(before));
                if (HTREEITEM at = selectPath(e, result, false, false))
                    reloadFolder(e, at, -1);
                if (before[0])
                    selectPath(e, before, true, false);
            }
        }
    }
    DestroyMenu(menu);
}

}  // namespace

HYQLIST newFolder(int entry)
{
    HYQLIST f = newRowList(2, 16);
    if (f)
        resetFolder(f, entry);
    return f;
}

HYQLIST folderOf(Explorer* e, HTREEITEM item)
{
    if (!item || item == TVI_ROOT)
        return e->root;
    return itemFolder(treeOf(e), item);
}

HYQLIST parentFolderOf(Explorer* e, HTREEITEM item, int* entry)
{
    HYQLIST own = folderOf(e, item);
    const FolderHeader* h = header(own);
    if (entry)
        *entry = h ? h->entry : 0;
    if (!item || item == TVI_ROOT)
        return nullptr;
    return folderOf(e, TreeView_GetParent(treeOf(e), item));
}

EXPROW* rowOfItem(Explorer* e, HTREEITEM item)
{
    if (!item || item == TVI_ROOT)
        return nullptr;
    int entry = 0;
    HYQLIST parent = parentFolderOf(e, item, &entry);
    return entry > 0 ? rowAt(parent, entry) : nullptr;
}

void element(const EXPROW* row, LPSTR out, int size)
{
    if (!row) {
        out[0] = 0;
        return;
    }
    column(row->texts, 0, out, size);
}

int treeItemPath(Explorer* e, HTREEITEM item, LPSTR out, int size)
{
    out[0] = 0;
    std::string path;
    for (HTREEITEM i = item; i && i != TVI_ROOT; i = TreeView_GetParent(treeOf(e), i)) {
        char name[MAX_PATH];
        element(rowOfItem(e, i), name, sizeof(name));
        path = path.empty() ? std::string(name) : std::string(name) + "\\" + path;
    }
    lstrcpynA(out, path.c_str(), size);
    return (int)strlen(out);
}

HTREEITEM treeFindChild(Explorer* e, HTREEITEM parent, LPCSTR name)
{
    HWND tree = treeOf(e);
    HTREEITEM c = parent && parent != TVI_ROOT ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
    for (; c; c = TreeView_GetNextSibling(tree, c)) {
        char el[MAX_PATH];
        element(rowOfItem(e, c), el, sizeof(el));
        if (el[0] && !lstrcmpiA(el, name))
            return c;
    }
    return nullptr;
}

HTREEITEM loadFolder(Explorer* e, HTREEITEM item, bool fill)
{
    if (lowMemory())
        return nullptr;
    HWND tree = treeOf(e), list = pane(e, EXPPANE_LIST);
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
    const bool root = !item || item == TVI_ROOT;
    HYQLIST folder = folderOf(e, item);
    FolderHeader* h = header(folder);
    if (!folder || !h) {
        SetCursor(old);
        return nullptr;
    }
    if (fill && list) {
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        listClear(e);
    }
    if (!(h->flags & kLoaded)) {
        if (!root) {
            // The placeholder child goes.
            HTREEITEM first = TreeView_GetChild(tree, item);
            if (first && !itemFolder(tree, first))
                TreeView_DeleteItem(tree, first);
        }
        int entry = 0;
        HYQLIST parent = root ? nullptr : parentFolderOf(e, item, &entry);
        // The path first: the item's own row is found through the header.
        char path[EXPSTATE_PATHCHARS];
        treeItemPath(e, root ? nullptr : item, path, sizeof(path));
        FolderHeader saved = *h;
        YqList_DeleteList(folder, 0, 1, FALSE);
        EXPMSG m{};
        m.code = EXPMSG_ENUMCHILDREN;
        m.hwnd = e->hwnd;
        m.list = parent;
        m.index = saved.entry;
        m.value = reinterpret_cast<LONG_PTR>(folder);
        m.text = path;
        const HRESULT hr = sendStorage(e, m);
        if (hr != 0) {
            freeRows(folder, 0);
            YqList_AllocAndInsertItem(folder, &saved, sizeof(saved), 0, nullptr);
            if (fill && list)
                SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            SetCursor(old);
            return nullptr;
        }
        FolderHeader fresh{saved.flags | kLoaded, saved.entry, m.index};
        YqList_AllocAndInsertItem(folder, &fresh, sizeof(fresh), 0, nullptr);
        for (int i = 1; i < folder->count; ++i)
            if (rowAt(folder, i)->flags & EXPROW_CONTAINER)
                addTreeChild(e, root ? TVI_ROOT : item, folder, i);
    }
    if (fill) {
        e->current = root ? nullptr : item;
        listAddRows(e, folder);
        if (list) {
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(list, nullptr, TRUE);
        }
    }
    SetCursor(old);
    return root ? TVI_ROOT : item;
}

HTREEITEM selectPath(Explorer* e, LPCSTR path, bool select, bool expand)
{
    if (!path || !path[0] || !treeOf(e))
        return nullptr;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
    HTREEITEM found = openPath(e, TVI_ROOT, path, select, expand);
    SetCursor(old);
    return found;
}

void freeTreeData(Explorer* e, HTREEITEM parent)
{
    if (treeOf(e))
        freeBelow(e, parent);
}

void refreshTree(Explorer* e)
{
    HWND tree = treeOf(e), list = pane(e, EXPPANE_LIST);
    if (!tree)
        return;
    const bool listFocused = GetFocus() == list;
    HTREEITEM selected = TreeView_GetSelection(tree);
    const bool wasExpanded = selected && (TreeView_GetItemState(tree, selected, TVIS_EXPANDED) & TVIS_EXPANDED);
    char selectedPath[EXPSTATE_PATHCHARS] = "";
    treeItemPath(e, selected, selectedPath, sizeof(selectedPath));
    std::vector<std::string> expanded;
    collectExpanded(e, TVI_ROOT, expanded);
    freeBelow(e, TVI_ROOT);
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    e->current = nullptr;
    TreeView_SelectItem(tree, nullptr);
    TreeView_DeleteAllItems(tree);
    clearFolderRows(e, e->root);
    resetFolder(e->root, 0);
    loadFolder(e, TVI_ROOT, false);
    for (const std::string& p : expanded)
        selectPath(e, p.c_str(), false, true);
    if (selectedPath[0])
        selectPath(e, selectedPath, true, wasExpanded);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    if (listFocused && ListView_GetItemCount(list) > 0)
        ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void reloadFolder(Explorer* e, HTREEITEM item, int row)
{
    HWND tree = treeOf(e), list = pane(e, EXPPANE_LIST);
    if (!tree || !item)
        return;
    const bool listFocused = GetFocus() == list;
    std::vector<std::string> expanded;
    collectExpanded(e, item, expanded);
    freeBelow(e, item);
    HTREEITEM selected = TreeView_GetSelection(tree);
    for (HTREEITEM s = selected; s; s = TreeView_GetParent(tree, s))
        if (TreeView_GetParent(tree, s) == item) {
            TreeView_SelectItem(tree, nullptr);
            break;
        }
    while (HTREEITEM c = TreeView_GetChild(tree, item == TVI_ROOT ? nullptr : item))
        TreeView_DeleteItem(tree, c);
    HYQLIST folder = folderOf(e, item);
    const FolderHeader* h = header(folder);
    const int entry = h ? h->entry : 0;
    clearFolderRows(e, folder);
    resetFolder(folder, entry);
    const bool fill = row != -1;
    if (e->current == item && !fill)
        listClear(e);
    loadFolder(e, item, fill || e->current == item);
    for (const std::string& p : expanded)
        selectPath(e, p.c_str(), false, true);
    if (fill && listFocused) {
        const int n = ListView_GetItemCount(list);
        if (n > 0)
            ListView_SetItemState(list, row < n ? row : n - 1, LVIS_FOCUSED | LVIS_SELECTED,
                                  LVIS_FOCUSED | LVIS_SELECTED);
    }
}

void upOneLevel(Explorer* e)
{
    HWND tree = treeOf(e), list = pane(e, EXPPANE_LIST);
    HTREEITEM s = tree ? TreeView_GetSelection(tree) : nullptr;
    HTREEITEM parent = s ? TreeView_GetParent(tree, s) : nullptr;
    if (!parent)
        return;
    const bool listFocused = GetFocus() == list;
    TreeView_SelectItem(tree, parent);
    if (listFocused && ListView_GetItemCount(list) > 0)
        ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
}

bool storagePath(Explorer* e, HYQLIST list, int entry, LPCSTR treePath, LPSTR out)
{
    out[0] = 0;
    EXPMSG m{};
    m.code = EXPMSG_GETPATH;
    m.hwnd = e->hwnd;
    m.list = list;
    m.index = entry;
    m.text = const_cast<LPSTR>(treePath);
    m.text2 = out;
    return sendStorage(e, m) == 0;
}

void deleteTreeFolder(Explorer* e, HTREEITEM item)
{
    HWND tree = treeOf(e);
    if (!item)
        return;
    stopPreview(e);
    int entry = 0;
    HYQLIST parent = parentFolderOf(e, item, &entry);
    const EXPROW* row = rowAt(parent, entry);
    if (!row || (row->flags & EXPROW_NODELETE))
        return;
    char tp[EXPSTATE_PATHCHARS], fs[MAX_PATH + 2] = {};
    treeItemPath(e, item, tp, sizeof(tp));
    storagePath(e, parent, entry, tp, fs);
    fs[strlen(fs) + 1] = 0;
    EXPMSG m{};
    m.code = EXPMSG_DELETE;
    m.hwnd = e->hwnd;
    m.list = parent;
    m.index = entry;
    m.text = fs;
    if (sendStorage(e, m) != 0)
        return;
    HTREEITEM next = TreeView_GetPrevSibling(tree, item);
    if (!next)
        next = TreeView_GetNextSibling(tree, item);
    HTREEITEM up = TreeView_GetParent(tree, item);
    if (!next)
        next = up;
    char nextPath[EXPSTATE_PATHCHARS] = "";
    treeItemPath(e, next, nextPath, sizeof(nextPath));
    reloadFolder(e, up ? up : TVI_ROOT, -1);
    if (nextPath[0])
        selectPath(e, nextPath, true, false);
    else
        listClear(e);
}

void newFolderCommand(Explorer* e, HTREEITEM item)
{
    HWND list = pane(e, EXPPANE_LIST);
    if (!item)
        return;
    int entry = 0;
    HYQLIST parent = parentFolderOf(e, item, &entry);
    const EXPROW* own = rowAt(parent, entry);
    if (!own || (own->flags & EXPROW_NONEWFOLDER))
        return;
    if (list)
        SetFocus(list);
    char tp[EXPSTATE_PATHCHARS], fs[MAX_PATH];
    treeItemPath(e, item, tp, sizeof(tp));
    if (!storagePath(e, parent, entry, tp, fs))
        return;
    HYQLIST folder = folderOf(e, item);
    EXPMSG m{};
    m.code = EXPMSG_NEWFOLDER;
    m.hwnd = e->hwnd;
    m.list = folder;
    m.index = -1;
    m.text = fs;
    if (sendStorage(e, m) != 0)
        return;
    const int last = folder->count - 1;
    addTreeChild(e, item, folder, last);
    if (!list || e->current != item)
        return;
    const EXPROW* row = rowAt(folder, last);
    char text[MAX_PATH];
    column(EXPROW_DISPLAY(row), 0, text, sizeof(text));
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = ListView_GetItemCount(list);
    it.pszText = text;
    it.iImage = row->icon;
    it.lParam = last;
    const int at = ListView_InsertItem(list, &it);
    if (at >= 0)
        ListView_EditLabel(list, at);
}

LRESULT treeNotify(Explorer* e, NMHDR* hdr)
{
    HWND tree = treeOf(e);
    switch (hdr->code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
        NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(hdr);
        HTREEITEM item = tv->itemNew.hItem;
        if (!item)
            return 0;
        SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
        if (loadFolder(e, item, true)) {
            if ((e->flags & kTopRow) && !lowMemory())
                comboShowPath(e, item);
            treeItemPath(e, item, e->folderPath, sizeof(e->folderPath));
        }
        SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(tree, nullptr, TRUE);
        updateToolbar(e);
        return 0;
    }
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(hdr);
        if (tv->action & TVE_EXPAND)
            loadFolder(e, tv->itemNew.hItem, false);
        return 0;
    }
    case TVN_BEGINLABELEDITA:
    case TVN_BEGINLABELEDITW: {
        stopPreview(e);
        NMTVDISPINFOA* d = reinterpret_cast<NMTVDISPINFOA*>(hdr);
        const EXPROW* row = rowOfItem(e, d->item.hItem);
        return !row || (row->flags & (EXPROW_NODELETE | EXPROW_NORENAME));
    }
    case TVN_ENDLABELEDITA:
    case TVN_ENDLABELEDITW: {
        NMTVDISPINFOA* d = reinterpret_cast<NMTVDISPINFOA*>(hdr);
        char typed[MAX_PATH] = "";
        if (!d->item.pszText)
            return FALSE;
        if (hdr->code == TVN_ENDLABELEDITW)
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(d->item.pszText), -1, typed, sizeof(typed),
                                nullptr, nullptr);
        else
            lstrcpynA(typed, d->item.pszText, sizeof(typed));
        HTREEITEM item = d->item.hItem;
        int entry = 0;
        HYQLIST parent = parentFolderOf(e, item, &entry);
        const EXPROW* row = rowAt(parent, entry);
        if (!row)
            return FALSE;
        char parentPath[EXPSTATE_PATHCHARS], name[MAX_PATH], oldTp[EXPSTATE_PATHCHARS], newTp[EXPSTATE_PATHCHARS];
        treeItemPath(e, TreeView_GetParent(tree, item), parentPath, sizeof(parentPath));
        element(row, name, sizeof(name));
        snprintf(oldTp, sizeof(oldTp), "%s\\%s", parentPath, name);
        snprintf(newTp, sizeof(newTp), "%s\\%s", parentPath, typed);
        if (!strcmp(oldTp, newTp))
            return FALSE;
        char oldFs[MAX_PATH], newFs[MAX_PATH];
        storagePath(e, parent, entry, oldTp, oldFs);
        storagePath(e, parent, entry, newTp, newFs);
        EXPMSG m{};
        m.code = EXPMSG_RENAME;
        m.hwnd = e->hwnd;
        m.list = parent;
        m.index = entry;
        m.text = oldFs;
        m.text2 = newFs;
        if (sendStorage(e, m) != 0)
            return FALSE;
        const EXPROW* fresh = rowAt(parent, entry);
        char text[MAX_PATH];
        column(EXPROW_DISPLAY(fresh), 0, text, sizeof(text));
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        TreeView_SetItem(tree, &it);
        return FALSE;  // the text is set already
    }
    case TVN_KEYDOWN: {
        const NMTVKEYDOWN* k = reinterpret_cast<NMTVKEYDOWN*>(hdr);
        HTREEITEM s = TreeView_GetSelection(tree);
        if (k->wVKey == VK_DELETE) {
            deleteTreeFolder(e, s);
        } else if (k->wVKey == VK_APPS && s) {
            RECT r{};
            TreeView_GetItemRect(tree, s, &r, TRUE);
            POINT p{r.left, r.top};
            ClientToScreen(tree, &p);
            treeContextMenu(e, p, s);
        } else if (k->wVKey == VK_F2 && s) {
            TreeView_EditLabel(tree, s);
        } else if (k->wVKey == VK_F5) {
            refreshTree(e);
        }
        return 0;
    }
    case NM_RCLICK: {
        POINT p;
        GetCursorPos(&p);
        TVHITTESTINFO hit{};
        hit.pt = p;
        ScreenToClient(tree, &hit.pt);
        treeContextMenu(e, p, TreeView_HitTest(tree, &hit));
        return 1;
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGA:
    case TVN_BEGINRDRAGW: {
        if (lowMemory())
            return 0;
        NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(hdr);
        int entry = 0;
        HYQLIST parent = parentFolderOf(e, tv->itemNew.hItem, &entry);
        char tp[EXPSTATE_PATHCHARS], fs[MAX_PATH];
        treeItemPath(e, tv->itemNew.hItem, tp, sizeof(tp));
        storagePath(e, parent, entry, tp, fs);
        HYQLIST host = newRefList(), internal = newRefList();
        addFileRef(host, fs);
        addFileRef(internal, fs);
        const bool right = hdr->code == TVN_BEGINRDRAGA || hdr->code == TVN_BEGINRDRAGW;
        beginDrag(e, host, internal, right, false, GetKeyState(VK_CONTROL) < 0 ? 201 : 200);
        return 0;
    }
    case NM_SETFOCUS: notifyHost(e, EXN_SETFOCUS, 0, tree); updateToolbar(e); return 0;
    case NM_KILLFOCUS: e->lastFocus = tree; return 0;
    default: return 0;
    }
}

LRESULT paneTree(Explorer* e, HWND tree, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!tree) {
            DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | TVS_HASBUTTONS |
                          TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS;
            if (!(e->flags & kTopRow))
                style |= TVS_LINESATROOT;
            if (treeShown(e))
                style |= WS_VISIBLE;
            tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", style, 0, 0, 0, 0, e->hwnd,
                                   (HMENU)(INT_PTR)EXPPANE_TREE, e->instance, nullptr);
            e->panes[EXPPANE_TREE - 1] = tree;
            if (!tree)
                return 0;
        } else {
            ShowWindow(tree, treeShown(e) ? SW_SHOW : SW_HIDE);
        }
        TreeView_SetImageList(tree, e->images, TVSIL_NORMAL);
        if (e->root)
            YqList_Destroy(e->root);
        e->root = newFolder(0);
        loadFolder(e, TVI_ROOT, false);
        return 0;
    case WM_DESTROY:
        if (tree) {
            freeBelow(e, TVI_ROOT);
            clearFolderRows(e, e->root);
            TreeView_DeleteAllItems(tree);
            DestroyWindow(tree);
        }
        e->panes[EXPPANE_TREE - 1] = nullptr;
        return 0;
    case WM_SIZE: {
        RECT* r = reinterpret_cast<RECT*>(wParam);
        if (!treeShown(e)) {
            *r = RECT{0, 0, 0, 0};
            return 0;
        }
        const int W = LOWORD(lParam), H = HIWORD(lParam), F = GetSystemMetrics(SM_CXFRAME);
        Splitter& s = e->split[0];
        int B = s.left;
        if (s.saved < 0) {
            if (W < F + B + 32) {
                s.saved = B;
                B = W - F - 32;
            }
        } else if (B && B < s.saved && W < F + s.saved + 32) {
            B = W - F - 32;
        } else {
            B = s.saved;
            s.saved = -1;
        }
        if (B < 0)
            B = 0;
        s.left = B;
        s.right = B + F;
        s.top = e->topHeight;
        s.bottom = H;
        e->split[1].left = B + F;
        *r = RECT{0, e->topHeight, B, H - e->topHeight};
        return paneMoved(e, tree, *r);
    }
    case WM_NOTIFY: return treeNotify(e, reinterpret_cast<NMHDR*>(lParam));
    default: return 0;
    }
}

}  // namespace controls
}  // namespace talunk
