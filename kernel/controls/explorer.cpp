// explorer.cpp - the explorer control's window: creation from a state
// record, the start-up that opens the first folder, teardown, focus, the
// layout of the six panes with their two splitters, the commands of the
// toolbar and menus, and the control messages of the host.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include "explorerimpl.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

// Runs the explorer window around one Explorer object, kept in the window's user data from
// WM_CREATE to WM_DESTROY. On creation setup takes over a state record, createPanes sends the
// panes WM_CREATE, and startUp opens the first folder, either at once or through a posted message.
// After that explorerProc passes pane messages on through callPane, commands to command, and mouse
// input to the item drag or the splitters. Position changes go through layout, which asks the
// panes for their rectangles and moves them in one batch. Questions about folder contents go to
// the storage object through sendStorage, and events reach the host through notifyHost.
const PaneProc kPanes[6] = {paneToolbar, paneCombo, paneTree, paneList, paneCaption, paneRegions};

// Pane ids start at 1 and both arrays at 0, so id 3 uses entry 2 of kPanes and of e->panes. The
// order of kPanes therefore has to match the EXPPANE ids. An id outside 1 to 6 would index outside
// the arrays; callers check or fix the id first.
LRESULT callPane(Explorer* e, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kPanes[id - 1](e, e->panes[id - 1], message, wParam, lParam);
}

// Takes the values of a state record (creation and EXM_SETSTATE).
bool setup(Explorer* e, EXPLORERSTATE* s)
{
    // The false returns come before s->patterns is taken over and before AddRef, so after a
    // failure both still belong to the caller.
    if (!s || !s->storage)
        return false;
    if (e->storage) {
        // The old tree goes with the old storage.
        HWND tree = pane(e, EXPPANE_TREE);
        if (tree) {
            // Runs while the tree items still exist, because the walk starts from the tree's own
            // root.
            freeTreeData(e, TVI_ROOT);
            // With the selection cleared first, the tree does not have to move it to another item
            // while items are being deleted.
            TreeView_SelectItem(tree, nullptr);
            TreeView_DeleteAllItems(tree);
        }
        if (e->root) {
            // Row 0 is the header, so the storage is asked to free rows from index 1 up. This has
            // to happen before freeRows drops the rows and before Release, since sendStorage needs
            // e->storage.
            for (int i = 1; i < e->root->count; ++i) {
                EXPMSG m{};
                m.code = EXPMSG_FREEROW;
                m.list = e->root;
                m.index = i;
                sendStorage(e, m);
            }
            freeRows(e->root, 0);
            // The root list outlives the change of storage, so it gets a fresh header back at
            // index 0, where the loop above expects it.
            FolderHeader h{EXPROW_HEADER, 0, 0};
            YqList_AllocAndInsertItem(e->root, &h, sizeof(h), 0, nullptr);
        }
        if (HWND list = pane(e, EXPPANE_LIST))
            ListView_DeleteAllItems(list);
        e->current = nullptr;
        e->storage->Release();
        e->storage = nullptr;
    }
    IExpStorage* storage = s->storage;
    e->flags &= ~(kKnownOnly | kAutoPreview | kSummary | kDetails | kFileSystem | kTopRow);
    if (s->flags & EXPSF_KNOWNONLY)
        e->flags |= kKnownOnly;
    if (s->flags & EXPSF_AUTOPREVIEW)
        e->flags |= kAutoPreview;
    if (s->flags & EXPSF_SUMMARY)
        e->flags |= kSummary;
    if (s->flags & EXPSF_DETAILS)
        e->flags |= kDetails;
    // -1 means that no column set is in use yet, so getState reads no widths from the list view
    // until a set has been chosen.
    e->columnSet = -1;
    for (int g = 0; g < 8; ++g) {
        // The first eight entries of a set are widths, and zero or negative ones become 100. Entry
        // 8 follows another rule: only 0 is replaced, so a negative value stays as it is.
        for (int i = 0; i < 8; ++i)
            e->columns[g][i] = s->columns[g][i] > 0 ? s->columns[g][i] : 100;
        e->columns[g][8] = s->columns[g][8] ? s->columns[g][8] : 1;
    }
    for (int i = 0; i < 4; ++i)
        e->regionWidths[i] = s->regionWidths[i] > 0 ? s->regionWidths[i] : 80;
    // A direction is either -1 or 1; anything else, including the 0 of a cleared record, becomes
    // 1.
    for (int i = 0; i < 8; ++i)
        e->regionDirs[i] = s->regionDirs[i] == -1 ? -1 : 1;
    e->regionSort = s->regionSort >= 0 && s->regionSort <= 4 ? s->regionSort : 0;
    EXPMSG m{};
    m.code = EXPMSG_GETOPTIONS;
    storage->ProcessMessage(&m);
    // A value of -1 has all bits set, so it also passes the test of bit 0 below and sets both
    // kFileSystem and kTopRow. A value of 1 sets kTopRow alone.
    if (m.value == -1)
        e->flags |= kFileSystem;
    if (m.value & 1) {
        e->flags |= kTopRow;
    } else {
        // Without bit 0 the window falls back to a plain view: tree on, regions off, and kFull
        // cleared. The caller's record is changed too, because the splitter flags further down are
        // computed from s->flags. This has to stay ahead of them.
        s->flags = (s->flags | EXPSF_TREE) & ~EXPSF_REGIONS;
        e->flags &= ~kFull;
    }
    HIMAGELIST images = nullptr;
    m = EXPMSG{};
    m.code = EXPMSG_GETIMAGELIST;
    m.value = reinterpret_cast<LONG_PTR>(&images);
    storage->ProcessMessage(&m);
    if (!images)
        return false;
    e->images = images;
    RECT client{};
    GetClientRect(e->hwnd, &client);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    // The stored width is the left edge of the vertical splitter. With treeWidth 200 and a frame
    // of 4 it spans 200 to 204, and the horizontal splitter then starts at x 204, or at 0 when the
    // tree is hidden. The top stays 0 until createPanes fills it in.
    e->split[0] = Splitter{s->treeWidth, 0, s->treeWidth + frame, client.bottom, -1,
                           kSplitVertical | ((s->flags & EXPSF_TREE) ? kSplitLive : 0)};
    const int x1 = treeShown(e) ? e->split[0].right : 0;
    e->split[1] = Splitter{x1, s->regionSplit, client.right, s->regionSplit + frame, -1,
                           kSplitHorizontal | ((e->flags & kFull) && (s->flags & EXPSF_REGIONS) ? kSplitLive : 0)};
    e->previewDelay = s->previewDelay > 0 ? s->previewDelay : 1000;
    // The explorer owns the pattern list from here on. A record filled by getState carries the
    // same pointer, and the comparison keeps such a record from destroying the list that it is
    // about to hand back.
    if (e->patterns && e->patterns != s->patterns)
        YqList_Destroy(e->patterns);
    e->patterns = s->patterns;
    e->filter = s->filter;
    e->filterValue = s->filterValue;
    // This reference is the explorer's own; it is released in destroy or when another state
    // replaces the storage.
    storage->AddRef();
    e->storage = storage;
    e->previewTimer = false;
    // A new state drops the menu callback, so the host has to send EXM_SETMENUCALLBACK again after
    // EXM_SETSTATE.
    e->menuCallback = nullptr;
    return true;
}

// Opens the start path or, without one, expands and selects the first tree item. The window is
// disabled meanwhile, and EXM_SETSTATE, the refresh command and the path messages test for that,
// so they do nothing if they arrive while a folder is being opened.
void startUp(Explorer* e)
{
    EnableWindow(e->hwnd, FALSE);
    if (e->startPath[0]) {
        selectPath(e, e->startPath, true, true);
    } else {
        HWND tree = pane(e, EXPPANE_TREE);
        HTREEITEM first = tree ? TreeView_GetRoot(tree) : nullptr;
        if (first) {
            TreeView_Expand(tree, first, TVE_EXPAND);
            TreeView_SelectItem(tree, first);
        }
    }
    // Resolved after the panes exist; WM_SETFOCUS later passes the focus to this window. An id
    // outside 1 to 6 leaves it null.
    e->lastFocus = e->focusPane >= 1 && e->focusPane <= 6 ? pane(e, e->focusPane) : nullptr;
    e->starting = false;
    EnableWindow(e->hwnd, TRUE);
}

// Fills a record that setup accepts again. The storage and pattern pointers are handed out without
// a new reference or a copy, so the receiver must not free them or keep them longer than the
// explorer does.
void getState(Explorer* e, EXPLORERSTATE* s)
{
    memset(s, 0, sizeof(*s));
    s->storage = e->storage;
    s->focusPane = e->lastFocus ? GetDlgCtrlID(e->lastFocus) : 0;
    if (s->focusPane < 0 || s->focusPane > 6)
        s->focusPane = 0;
    // A saved position of 0 or more takes precedence over the current edge; -1 means that there is
    // none.
    s->treeWidth = e->split[0].saved >= 0 ? e->split[0].saved : e->split[0].left;
    s->regionSplit = e->split[1].saved >= 0 ? e->split[1].saved : e->split[1].top;
    s->previewDelay = e->previewDelay;
    if (e->flags & kKnownOnly)
        s->flags |= EXPSF_KNOWNONLY;
    if (e->flags & kAutoPreview)
        s->flags |= EXPSF_AUTOPREVIEW;
    if (treeShown(e))
        s->flags |= EXPSF_TREE;
    if (regionsShown(e))
        s->flags |= EXPSF_REGIONS;
    if (e->flags & kSummary)
        s->flags |= EXPSF_SUMMARY;
    if (e->flags & kDetails)
        s->flags |= EXPSF_DETAILS;
    s->patterns = e->patterns;
    memcpy(s->columns, e->columns, sizeof(s->columns));
    HWND list = pane(e, EXPPANE_LIST);
    // Live widths replace the stored ones just for the set now shown, and just in details view.
    // The loop stops at the first column without a positive width, so the remaining entries keep
    // their stored values.
    if (list && e->columnSet >= 0 && e->columnSet < 8 && (e->flags & kDetails))
        for (int i = 0; i < 8; ++i) {
            const int w = ListView_GetColumnWidth(list, i);
            if (w <= 0)
                break;
            s->columns[e->columnSet][i] = w;
        }
    if (e->flags & kFull) {
        HWND regions = pane(e, EXPPANE_REGIONS);
        for (int i = 0; i < 4; ++i) {
            const int w = regions ? ListView_GetColumnWidth(regions, i) : 0;
            s->regionWidths[i] = w > 0 ? w : e->regionWidths[i];
        }
        memcpy(s->regionDirs, e->regionDirs, sizeof(s->regionDirs));
        s->regionSort = e->regionSort;
    }
    // Before the deferred start has run no folder is open yet, so the path still waiting to be
    // opened is reported in its place.
    if (e->starting)
        lstrcpynA(s->startPath, e->startPath, sizeof(s->startPath));
    else if (e->current)
        treeItemPath(e, e->current, s->startPath, sizeof(s->startPath));
}

void createPanes(Explorer* e, CREATESTRUCTA* cs)
{
    for (int id = 1; id <= 6; ++id)
        callPane(e, id, WM_CREATE, (WPARAM)id, reinterpret_cast<LPARAM>(cs));
    // Read after the panes have handled WM_CREATE, so that the vertical splitter begins below the
    // top strip at its final height.
    e->split[0].top = e->topHeight;
}

// The view cycle and the single view toggles.
void showTree(Explorer* e, bool on)
{
    if (on)
        e->split[0].flags |= kSplitLive;
    else
        e->split[0].flags &= ~kSplitLive;
    e->split[1].left = on ? e->split[0].right : 0;
    ShowWindow(pane(e, EXPPANE_TREE), on ? SW_SHOW : SW_HIDE);
}

// Regions exist in the full view only, so without kFull a request to show them is turned into
// hiding them.
void showRegions(Explorer* e, bool on)
{
    if (!(e->flags & kFull))
        on = false;
    if (on)
        e->split[1].flags |= kSplitLive;
    else
        e->split[1].flags &= ~kSplitLive;
    ShowWindow(pane(e, EXPPANE_REGIONS), on ? SW_SHOW : SW_HIDE);
}

void relayout(Explorer* e)
{
    layout(e);
    InvalidateRect(e->hwnd, nullptr, TRUE);
}

// Offers the selected list rows to the storage as favourites or, with nothing selected, the
// current folder itself. If the storage reports a path back, that folder is reloaded and the
// earlier selection restored.
void addFavourites(Explorer* e)
{
    HWND list = pane(e, EXPPANE_LIST);
    HTREEITEM node = e->current;
    if (!node)
        return;
    HYQLIST folder = folderOf(e, node);
    char nodePath[EXPSTATE_PATHCHARS], added[EXPSTATE_PATHCHARS] = "";
    treeItemPath(e, node, nodePath, sizeof(nodePath));
    auto offer = [&](HYQLIST inList, int entry, LPCSTR treePath) {
        EXPMSG m{};
        m.code = EXPMSG_CANADDFAVORITE;
        m.hwnd = e->hwnd;
        m.list = inList;
        m.index = entry;
        // The storage has to both succeed and answer 1; any other answer skips this entry without
        // a message, and the loop goes on with the next one.
        if (sendStorage(e, m) != 0 || m.value != 1)
            return;
        char fsPath[MAX_PATH];
        if (!storagePath(e, inList, entry, treePath, fsPath))
            return;
        EXPMSG add{};
        add.code = EXPMSG_ADDFAVORITE;
        add.hwnd = e->hwnd;
        add.value = 1;
        add.text = fsPath;
        // The storage can write a path into this buffer. It is shared by all entries and starts
        // empty, so an empty string afterwards means that no folder needs reloading.
        add.text2 = added;
        sendStorage(e, add);
    };
    int selected = list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
    if (selected >= 0) {
        for (; selected >= 0; selected = ListView_GetNextItem(list, selected, LVNI_SELECTED)) {
            LVITEMA it{};
            it.mask = LVIF_PARAM;
            it.iItem = selected;
            ListView_GetItem(list, &it);
            // The row's lParam is its index in the folder list, which need not equal its position
            // on screen.
            const EXPROW* row = rowAt(folder, (int)it.lParam);
            if (!row)
                continue;
            char name[MAX_PATH], path[EXPSTATE_PATHCHARS];
            element(row, name, sizeof(name));
            if (!joinPath(path, sizeof(path), nodePath, name))
                continue;
            offer(folder, (int)it.lParam, path);
        }
    } else {
        int entry = 0;
        HYQLIST parent = parentFolderOf(e, node, &entry);
        offer(parent, entry, nodePath);
    }
    if (added[0]) {
        HTREEITEM previous = e->current;
        char previousPath[EXPSTATE_PATHCHARS] = "";
        // The path is noted before the selection moves, so the way back works by name and does not
        // depend on the old item handle.
        treeItemPath(e, previous, previousPath, sizeof(previousPath));
        if (HTREEITEM fav = selectPath(e, added, false, false))
            reloadFolder(e, fav, -1);
        if (e->current != previous && previousPath[0])
            selectPath(e, previousPath, true, false);
    }
}

LRESULT command(Explorer* e, UINT id)
{
    HWND tree = pane(e, EXPPANE_TREE), list = pane(e, EXPPANE_LIST);
    HWND focus = GetFocus();
    switch (id) {
    case IDOK:
        // An open label edit comes first, so that Enter ends the renaming and does not open the
        // selected items.
        if (tree && TreeView_GetEditControl(tree)) {
            TreeView_EndEditLabelNow(tree, FALSE);
        } else if (focus && focus == e->comboEdit) {
            comboTyped(e);
        } else if (focus == list) {
            openItems(e, -1);
        }
        return 0;
    case IDCANCEL:
        if (tree && TreeView_GetEditControl(tree))
            TreeView_EndEditLabelNow(tree, TRUE);
        else if (pane(e, EXPPANE_COMBO) && SendMessageA(pane(e, EXPPANE_COMBO), CB_GETDROPPEDSTATE, 0, 0))
            SendMessageA(pane(e, EXPPANE_COMBO), CB_SHOWDROPDOWN, FALSE, 0);
        else if (e->dragMode == 2)
            endDrag(e, true);
        return 0;
    case EXPCMD_UP: upOneLevel(e); return 0;
    case EXPCMD_REFRESH:
        if (!IsWindowEnabled(e->hwnd))
            return 0;
        // Open label edits are cancelled before the tree and list are refreshed, so none is left
        // on an item that the refresh removes.
        if (tree)
            TreeView_EndEditLabelNow(tree, TRUE);
        if (list)
            SendMessageA(list, LVM_CANCELEDITLABEL, 0, 0);
        refreshTree(e);
        return 0;
    case EXPCMD_NEWFOLDER: newFolderCommand(e, e->current); return 0;
    case EXPCMD_DELETE:
        if (focus == list)
            deleteSelected(e);
        else if (focus == tree)
            deleteTreeFolder(e, e->pendingItem ? e->pendingItem : TreeView_GetSelection(tree));
        e->pendingItem = nullptr;
        return 0;
    case EXPCMD_FAVORITES: addFavourites(e); return 0;
    case EXPCMD_PLAY: startPreview(e, false); return 0;
    case EXPCMD_STOP: stopPreview(e); return 0;
    case EXPCMD_AUTOPLAY: {
        HWND bar = pane(e, EXPPANE_TOOLBAR);
        // The flag follows the checked state of the toolbar button and is not flipped here.
        // Without a toolbar the command counts as switched off.
        const bool on = bar && SendMessageA(bar, TB_ISBUTTONCHECKED, EXPCMD_AUTOPLAY, 0);
        if (on) {
            e->flags |= kAutoPreview;
            startPreview(e, true);
        } else {
            e->flags &= ~kAutoPreview;
            stopPreview(e);
        }
        return 0;
    }
    case EXPCMD_VIEW:
        if (e->flags & kFull) {
            // Cycles through four views, changing one pane at a time: tree alone, tree and
            // regions, regions alone, neither, then tree alone again. Both states are read before
            // either changes.
            const bool t = treeShown(e), r = regionsShown(e);
            if (t && !r)
                showRegions(e, true);
            else if (t && r)
                showTree(e, false);
            else if (!t && r)
                showRegions(e, false);
            else
                showTree(e, true);
        } else {
            showTree(e, !treeShown(e));
        }
        relayout(e);
        return 0;
    case EXPCMD_TREEVIEW: showTree(e, !treeShown(e)); relayout(e); return 0;
    case EXPCMD_REGIONVIEW: showRegions(e, !regionsShown(e)); relayout(e); return 0;
    case EXPCMD_SUMMARY:
        e->flags ^= kSummary;
        ShowWindow(pane(e, EXPPANE_CAPTION), (e->flags & kSummary) && (e->flags & kFull) ? SW_SHOW : SW_HIDE);
        relayout(e);
        return 0;
    case EXPCMD_DETAILS: {
        e->flags ^= kDetails;
        if (list) {
            // The view type is a field of several bits, so the old type is masked out before the
            // new one is set; the other style bits stay.
            LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE) & ~(LONG_PTR)LVS_TYPEMASK;
            SetWindowLongPtrA(list, GWL_STYLE, style | ((e->flags & kDetails) ? LVS_REPORT : LVS_LIST));
        }
        if (e->current)
            loadFolder(e, e->current, true);
        return 0;
    }
    case EXPCMD_ALLFILES:
        e->flags ^= kKnownOnly;
        refreshTree(e);
        return 0;
    case EXPCMD_RENAME:
        if (focus == list) {
            int row = ListView_GetSelectedCount(list) == 1 ? ListView_GetNextItem(list, -1, LVNI_SELECTED)
                                                             : ListView_GetNextItem(list, -1, LVNI_FOCUSED);
            if (row >= 0)
                ListView_EditLabel(list, row);
        } else if (focus == tree) {
            HTREEITEM item = e->pendingItem ? e->pendingItem : TreeView_GetSelection(tree);
            if (item)
                TreeView_EditLabel(tree, item);
        }
        e->pendingItem = nullptr;
        return 0;
    default: return 0;
    }
}

// Splitter hover and dragging.
bool splitterMouse(Explorer* e, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts keep the sign: during capture the pointer can be left of or above the window, and
    // -5 would otherwise read as 65531.
    const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
    RECT client;
    GetClientRect(e->hwnd, &client);
    const int W = client.right, H = client.bottom, F = GetSystemMetrics(SM_CXFRAME);
    const int C = (e->flags & kSummary) ? e->captionHeight : 0;
    switch (message) {
    case WM_MOUSEMOVE:
        if (e->dragMode == 1 && e->hot >= 0) {
            Splitter& s = e->split[e->hot];
            // getState prefers a saved position, so it is dropped here to let the dragged one
            // count.
            s.saved = -1;
            if (e->hot == 0) {
                int x = pt.x - e->grab;
                // With a width of 800 and a frame of 4, x stays between 32 and 764. The lower
                // limit is applied last and wins in a narrow window: at width 60 the upper limit
                // gives 24, which then becomes 32.
                if (x > W - F - 32)
                    x = W - F - 32;
                if (x < 32)
                    x = 32;
                s.right = x + F;
                s.left = x;
            } else {
                int y = pt.y - e->grab;
                // The limits leave room for a caption, the frame and 24 pixels on the upper side.
                // With height 600, caption 20, frame 4 and topHeight 30, y stays between 78 and
                // 552.
                if (y > H - C - F - 24)
                    y = H - C - F - 24;
                if (y < e->topHeight + C + F + 24)
                    y = e->topHeight + C + F + 24;
                s.top = y;
                s.bottom = y + F;
            }
            relayout(e);
            return true;
        }
        if (e->dragMode == 0) {
            e->hot = -1;
            for (int i = 0; i < 2; ++i) {
                const Splitter& s = e->split[i];
                const RECT band{s.left, s.top, s.right, s.bottom};
                if ((s.flags & kSplitLive) && PtInRect(&band, pt)) {
                    e->hot = i;
                    SetCursor(YqGetUICursor(i == 0 ? 108 : 109));
                }
            }
        }
        return e->hot >= 0;
    case WM_LBUTTONDOWN:
        if (e->dragMode == 0 && e->hot >= 0) {
            e->dragMode = 1;
            SetCapture(e->hwnd);
            // Keeps the distance from the pointer to the splitter's edge, so the splitter does not
            // jump on the first move. Pressed at 202 on a splitter at 200, grab is 2, and a move
            // to 250 puts the edge at 248.
            e->grab = e->hot == 0 ? pt.x - e->split[0].left : pt.y - e->split[1].top;
            return true;
        }
        return false;
    case WM_LBUTTONUP:
        if (e->dragMode == 1) {
            e->dragMode = 0;
            ReleaseCapture();
            return true;
        }
        return false;
    case WM_SETCURSOR:
        if (e->hot >= 0 && LOWORD(lParam) == HTCLIENT) {
            SetCursor(YqGetUICursor(e->hot == 0 ? 108 : 109));
            return true;
        }
        return false;
    default: (void)wParam; return false;
    }
}

// The window class has no background brush, so this paints what the window shows itself: the live
// splitters and the top strip.
void eraseBackground(Explorer* e, HDC dc)
{
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    for (const Splitter& s : e->split)
        if (s.flags & kSplitLive) {
            RECT r{s.left, s.top, s.right, s.bottom};
            FillRect(dc, &r, face);
        }
    RECT client;
    GetClientRect(e->hwnd, &client);
    RECT top{0, 0, client.right, e->topHeight};
    FillRect(dc, &top, face);
}

// An item drag is ended first, while its panes still exist. The panes then get WM_DESTROY before
// the root list and the storage go, so their clean-up can still use both.
void destroy(Explorer* e)
{
    e->starting = false;
    if (e->dragMode == 2)
        endDrag(e, true);
    for (int id = 1; id <= 6; ++id)
        callPane(e, id, WM_DESTROY, 0, 0);
    if (e->patterns)
        YqList_Destroy(e->patterns);
    e->patterns = nullptr;
    if (e->root)
        YqList_Destroy(e->root);
    e->root = nullptr;
    if (e->storage)
        e->storage->Release();
    e->storage = nullptr;
}

LRESULT CALLBACK explorerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Explorer* e = explorerOf(hwnd);
    if (message == WM_CREATE) {
        CREATESTRUCTA* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        EXPLORERSTATE* s = static_cast<EXPLORERSTATE*>(cs->lpCreateParams);
        if (!s)
            return -1;
        e = new (std::nothrow) Explorer();
        if (!e)
            return -1;
        e->instance = cs->hInstance;
        e->hwnd = hwnd;
        e->notify = cs->hwndParent;
        e->id = (int)(INT_PTR)cs->hMenu;
        if (cs->style & EXPS_SYNC)
            e->flags |= kSync;
        if (cs->style & EXPS_FULL)
            e->flags |= kFull;
        // The object is stored in the window after setup has succeeded. On failure it is deleted
        // here, and the WM_DESTROY that follows finds no object and goes to DefWindowProc.
        if (!setup(e, s)) {
            delete e;
            return -1;
        }
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
        createPanes(e, cs);
        e->focusPane = s->focusPane;
        lstrcpynA(e->startPath, s->startPath, sizeof(e->startPath));
        // A start path is opened later, so that creating the window returns quickly; EXPS_SYNC
        // opens it before creation returns. Without a path there is nothing to defer.
        if (e->startPath[0] && !(e->flags & kSync)) {
            // Opened once the window's thread gets to it; disabled until then.
            e->starting = true;
            EnableWindow(hwnd, FALSE);
            PostMessageA(hwnd, kStartMessage, 0, 0);
        } else {
            startUp(e);
        }
        return 0;
    }
    if (!e)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case kStartMessage:
        if (e->starting)
            startUp(e);
        return 0;
    case WM_DESTROY:
        destroy(e);
        // Cleared before the delete, because further messages such as WM_NCDESTROY still arrive
        // and must not reach the freed object.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete e;
        return 0;
    case WM_SIZE:
        // A minimised window reports size 0 by 0; skipping it keeps the splitter edges and the
        // pane layout for the restore.
        if (LOWORD(lParam) == 0 && HIWORD(lParam) == 0)
            return 0;
        e->split[0].bottom = HIWORD(lParam);
        e->split[1].right = LOWORD(lParam);
        layout(e);
        return 0;
    case WM_SETFOCUS:
        // The remembered handle may belong to a window that has since been destroyed or hidden, so
        // both are checked before the focus is passed on.
        if (e->lastFocus && IsWindow(e->lastFocus) && IsWindowVisible(e->lastFocus))
            SetFocus(e->lastFocus);
        notifyHost(e, EXN_SETFOCUS, 0, hwnd);
        updateToolbar(e);
        return 0;
    case WM_KILLFOCUS:
        notifyHost(e, EXN_KILLFOCUS, 0, hwnd);
        updateToolbar(e);
        return 0;
    case WM_ERASEBKGND: eraseBackground(e, (HDC)wParam); return 1;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture. If that is this window the drag goes on;
        // otherwise an item drag is cancelled.
        if (e->dragMode == 2 && !(message == WM_CAPTURECHANGED && (HWND)lParam == hwnd))
            endDrag(e, true);
        else if (e->dragMode == 1 && message == WM_CANCELMODE) {
            e->dragMode = 0;
            ReleaseCapture();
        }
        return 0;
    case WM_SETCURSOR:
        // The children's WM_SETCURSOR also passes through here; wParam tells whether the pointer
        // is over this window itself, where the splitters are.
        if ((HWND)wParam == hwnd && e->dragMode != 2 && splitterMouse(e, message, wParam, lParam))
            return TRUE;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (e->dragMode == 2 && dragMouse(e, message, wParam, lParam))
            return 0;
        splitterMouse(e, message, wParam, lParam);
        return 0;
    case WM_DRAWITEM: {
        EXPMSG m{};
        m.code = EXPMSG_DRAWITEM;
        m.hwnd = hwnd;
        m.list = e->current ? folderOf(e, e->current) : nullptr;
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        m.index = d ? (int)d->itemData : -1;
        m.value = lParam;
        sendStorage(e, m);
        return 1;
    }
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Comes before the routing by pane id, because idFrom is the id of a tool here and serves
        // as the string id of its tip.
        if (hdr->code == TTN_NEEDTEXTA) {
            NMTTDISPINFOA* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            YqLoadString(kernelState().language, (UINT)hdr->idFrom, tip->szText, sizeof(tip->szText));
            tip->lpszText = tip->szText;
            return 0;
        }
        if (hdr->code == TTN_NEEDTEXTW) {
            NMTTDISPINFOW* tip = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // The string is loaded as ANSI text and then widened; both buffers hold 80 characters
            // including the terminator.
            char text[80] = "";
            YqLoadString(kernelState().language, (UINT)hdr->idFrom, text, sizeof(text));
            MultiByteToWideChar(CP_ACP, 0, text, -1, tip->szText, 80);
            tip->lpszText = tip->szText;
            return 0;
        }
        // The id alone is not enough: the sender must also be the window stored for that pane.
        if (hdr->idFrom >= 1 && hdr->idFrom <= 6 && hdr->hwndFrom == e->panes[hdr->idFrom - 1])
            return callPane(e, (int)hdr->idFrom, WM_NOTIFY, hdr->idFrom, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_NOTIFYFORMAT: return NFR_ANSI;
    case WM_COMMAND:
        if (LOWORD(wParam) == EXPPANE_COMBO && lParam && (HWND)lParam == pane(e, EXPPANE_COMBO))
            return comboCommand(e, wParam);
        // A high word of 0 is a menu item or button click and 1 an accelerator. Other notification
        // codes are not commands.
        if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1)
            return command(e, LOWORD(wParam));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CONTEXTMENU: return 0;
    case WM_TIMER:
        // A timer's id is the id of the pane it belongs to, so the pane handles its own timers.
        if (wParam >= 1 && wParam <= 6)
            return callPane(e, (int)wParam, WM_TIMER, wParam, lParam);
        return 0;
    case EXM_SELECTCOMBO:
        if ((int)wParam >= 0)
            comboShowPatterns(e, (int)wParam);
        return 0;
    case EXM_SETOWNER:
        e->notify = (HWND)lParam;
        callPane(e, EXPPANE_TOOLBAR, EXM_SETOWNER, 0, 0);
        return 0;
    case EXM_GETSTATE:
        if (lParam)
            getState(e, reinterpret_cast<EXPLORERSTATE*>(lParam));
        return 0;
    case EXM_SETSTATE: {
        EXPLORERSTATE* s = reinterpret_cast<EXPLORERSTATE*>(lParam);
        if (!IsWindowEnabled(hwnd) || !s || !setup(e, s))
            return 0;
        CREATESTRUCTA cs{};
        cs.lpCreateParams = s;
        cs.hInstance = e->instance;
        cs.hwndParent = GetParent(hwnd);
        createPanes(e, &cs);
        // setup has already set the splitter flags. These two calls bring the visibility of the
        // windows and the left edge of the horizontal splitter into line with them.
        showTree(e, treeShown(e));
        showRegions(e, regionsShown(e));
        e->focusPane = s->focusPane;
        lstrcpynA(e->startPath, s->startPath, sizeof(e->startPath));
        relayout(e);
        startUp(e);
        return 1;
    }
    case EXM_SETPREVIEWDELAY: e->previewDelay = (int)lParam > 0 ? (int)lParam : 1000; return 0;
    case EXM_GETSELECTEDFILES: {
        HYQLIST out = reinterpret_cast<HYQLIST>(lParam);
        HWND list = pane(e, EXPPANE_LIST);
        int n = 0;
        // Without a list pane or an output list the loop does not start and the answer is 0. Rows
        // without a storage path and references that could not be added are not counted.
        for (int r = list && out ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1; r >= 0;
             r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
            LVITEMA it{};
            it.mask = LVIF_PARAM;
            it.iItem = r;
            ListView_GetItem(list, &it);
            char path[MAX_PATH] = "";
            if (!rowStoragePath(e, (int)it.lParam, path))
                continue;
            if (addFileRef(out, path))
                ++n;
        }
        return n;
    }
    case EXM_SETMENUCALLBACK: e->menuCallback = reinterpret_cast<EXPMENUCALLBACK>(lParam); return 60000;
    case EXM_GETFOLDERDATA: {
        const EXPROW* row = e->current ? rowOfItem(e, e->current) : nullptr;
        if (lParam)
            *reinterpret_cast<void**>(lParam) = row ? row->info : nullptr;
        return row ? 1 : 0;
    }
    case EXM_REFRESHPATH:
    case EXM_RELOADPATH: {
        LPCSTR path = reinterpret_cast<LPCSTR>(lParam);
        if (!IsWindowEnabled(hwnd))
            return 0;
        if (path && path[0]) {
            HTREEITEM previous = e->current;
            char before[EXPSTATE_PATHCHARS] = "";
            treeItemPath(e, previous, before, sizeof(before));
            HTREEITEM item = selectPath(e, path, false, false);
            if (item)
                reloadFolder(e, item, message == EXM_REFRESHPATH && item == e->current ? 0 : -1);
            // Just EXM_RELOADPATH goes back to the earlier folder; after EXM_REFRESHPATH the
            // selection stays where selectPath left it.
            if (message == EXM_RELOADPATH && e->current != previous && before[0])
                selectPath(e, before, true, false);
        } else if (message == EXM_REFRESHPATH) {
            refreshTree(e);
            HWND tree = pane(e, EXPPANE_TREE);
            if (tree && !TreeView_GetSelection(tree) && TreeView_GetRoot(tree))
                TreeView_SelectItem(tree, TreeView_GetRoot(tree));
        }
        return 0;
    }
    case EXM_HITTESTDROP: {
        const POINT at{(short)LOWORD(wParam), (short)HIWORD(wParam)};
        return hitTestDrop(e, at, reinterpret_cast<EXPDROPHIT*>(lParam));
    }
    case EXM_SETDROPHILITE: {
        if (wParam) {
            TreeView_SelectDropTarget(pane(e, EXPPANE_TREE), (HTREEITEM)lParam);
        } else {
            HWND list = pane(e, EXPPANE_LIST);
            // The old row loses its highlight before the new one gets it, so one row at most is
            // marked. An lParam of -1 just clears the mark.
            if (e->dropRow >= 0)
                ListView_SetItemState(list, e->dropRow, 0, LVIS_DROPHILITED);
            e->dropRow = (int)lParam;
            if (e->dropRow >= 0)
                ListView_SetItemState(list, e->dropRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
        }
        return 0;
    }
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Tells whether a pane's window differs from the wanted rectangle, in client coordinates. In r,
// right and bottom are width and height, not edges: {10, 20, 200, 100} means 200 by 100 at (10,
// 20).
bool paneMoved(Explorer* e, HWND window, const RECT& r)
{
    if (!window)
        return false;
    RECT now;
    GetWindowRect(window, &now);
    MapWindowPoints(nullptr, e->hwnd, reinterpret_cast<POINT*>(&now), 2);
    return now.left != r.left || now.top != r.top || now.right - now.left != r.right ||
           now.bottom - now.top != r.bottom;
}

Explorer* explorerOf(HWND hwnd) { return reinterpret_cast<Explorer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

bool lowMemory()
{
    void* probe = malloc(1024);
    free(probe);
    return probe == nullptr;
}

// Sends WM_NOTIFY and waits for the answer, which is why the record can live on the stack. Without
// a given point it uses the screen position of the last message, with the sign kept for monitors
// left of or above the primary one. Without a host window the result is 0.
LRESULT notifyResult(Explorer* e, UINT code, LONG_PTR data, HWND from, IExpStorage* storage, const POINT* screen)
{
    EXPNOTIFY n{};
    n.hdr.hwndFrom = from ? from : e->hwnd;
    n.hdr.idFrom = (UINT_PTR)e->id;
    n.hdr.code = code;
    const DWORD pos = GetMessagePos();
    n.x = screen ? screen->x : (short)LOWORD(pos);
    n.y = screen ? screen->y : (short)HIWORD(pos);
    n.data = data;
    n.storage = storage;
    return e->notify ? SendMessageA(e->notify, WM_NOTIFY, (WPARAM)e->id, reinterpret_cast<LPARAM>(&n)) : 0;
}

void notifyHost(Explorer* e, UINT code, LONG_PTR data, HWND from, IExpStorage* storage, LRESULT* result)
{
    const LRESULT r = notifyResult(e, code, data, from, storage);
    if (result)
        *result = r;
}

// Without a storage the call fails with E_FAIL and leaves m untouched, so callers need no check of
// their own.
HRESULT sendStorage(Explorer* e, EXPMSG& m) { return e->storage ? e->storage->ProcessMessage(&m) : E_FAIL; }

// Works in two passes. Each existing pane first gets WM_SIZE with a rectangle to fill in, x, y,
// width and height, and answers whether it has to move. The panes that do are then moved together,
// which avoids showing half-finished layouts.
void layout(Explorer* e)
{
    RECT client;
    GetClientRect(e->hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    const LPARAM size = MAKELPARAM(client.right, client.bottom);
    RECT rects[6];
    int changed = 0;
    bool moved[6] = {};
    for (int id = 1; id <= 6; ++id) {
        if (!e->panes[id - 1])
            continue;
        RECT& r = rects[id - 1];
        r = RECT{0, 0, 0, 0};
        if (callPane(e, id, WM_SIZE, reinterpret_cast<WPARAM>(&r), size)) {
            moved[id - 1] = true;
            ++changed;
        }
    }
    if (!changed)
        return;
    HDWP batch = BeginDeferWindowPos(changed);
    for (int i = 0; i < 6; ++i) {
        const RECT& r = rects[i];
        // moved is tested before the rectangle is read, because rects is not filled for missing
        // panes. An all-zero rectangle is skipped. DeferWindowPos returns null on failure, which
        // stops the remaining calls and EndDeferWindowPos.
        if (moved[i] && batch && (r.left || r.top || r.right || r.bottom))
            batch = DeferWindowPos(batch, e->panes[i], nullptr, r.left, r.top, r.right, r.bottom,
                                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (batch)
        EndDeferWindowPos(batch);
}

bool registerExplorer(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules of the process create this window by its class name.
    wc.style = CS_GLOBALCLASS | CS_NOCLOSE;
    wc.lpfnWndProc = explorerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = YQKRN_EXPLORER_CLASS;
    return RegisterClassA(&wc) != 0;
}

// Windows of the class have to be destroyed first; otherwise UnregisterClass fails and the class
// stays registered.
void unregisterExplorer(HINSTANCE instance) { UnregisterClassA(YQKRN_EXPLORER_CLASS, instance); }

}  // namespace controls
}  // namespace talunk
