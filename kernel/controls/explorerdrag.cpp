// explorerdrag.cpp - item drags out of the explorer's file list, tree and
// region list: the file references they carry, the cursor while the mouse
// moves, the drop into the explorer's own folders or onto the host, and the
// cancel when the capture is lost.
#include <string.h>
#include <string>
#include "explorerimpl.h"

namespace talunk {
namespace controls {
namespace {

// While the explorer holds the mouse capture it gets every mouse message, so the window really
// under the pointer has to be looked up. Children of the list and tree, such as the list's header,
// count as inside, and so does the explorer's parent window.
bool insideExplorer(Explorer* e, POINT screen)
{
    HWND under = WindowFromPoint(screen);
    return under && (under == pane(e, EXPPANE_LIST) || under == pane(e, EXPPANE_TREE) ||
                     under == GetParent(e->hwnd) || IsChild(pane(e, EXPPANE_LIST), under) ||
                     IsChild(pane(e, EXPPANE_TREE), under));
}

void setDragCursor(Explorer* e, int id)
{
    // beginDrag sets dragCursor to 0 first, so its opening cursor gets past this test.
    if (id == e->dragCursor)
        return;
    e->dragCursor = id;
    // 32648 is the number behind IDC_NO and is loaded from the system. Other ids go to
    // YqGetUICursor, with the arrow when that gives nothing.
    HCURSOR c = id == 32648 ? LoadCursorA(nullptr, IDC_NO) : YqGetUICursor(id);
    if (!c)
        c = LoadCursorA(nullptr, id == 32648 ? IDC_NO : IDC_ARROW);
    SetCursor(c);
}

void clearHighlights(Explorer* e)
{
    if (e->dropRow >= 0)
        ListView_SetItemState(pane(e, EXPPANE_LIST), e->dropRow, 0, LVIS_DROPHILITED);
    e->dropRow = -1;
    if (HWND tree = pane(e, EXPPANE_TREE))
        TreeView_SelectDropTarget(tree, nullptr);
}

// The folder row of the list or the tree item under a screen point.
bool dropTarget(Explorer* e, POINT screen, HYQLIST* folder, int* entry, char* treePath, int size)
{
    // On success, folder and entry name the target's own row in the list that holds it, not the
    // target's contents. On false the outputs must not be used.
    HWND list = pane(e, EXPPANE_LIST), tree = pane(e, EXPPANE_TREE);
    LVHITTESTINFO lh{};
    lh.pt = screen;
    ScreenToClient(list, &lh.pt);
    // The hit counts only when the list itself is the window under the point, so its header or a
    // window lying over it gives -1.
    const int row = WindowFromPoint(screen) == list ? ListView_HitTest(list, &lh) : -1;
    if (row >= 0 && e->current) {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = row;
        ListView_GetItem(list, &it);
        HYQLIST f = folderOf(e, e->current);
        const EXPROW* r = rowAt(f, (int)it.lParam);
        // A file row is no target, and the tree is not tried after it.
        if (!r || !(r->flags & EXPROW_CONTAINER))
            return false;
        char name[MAX_PATH], tp[EXPSTATE_PATHCHARS];
        element(r, name, sizeof(name));
        treeItemPath(e, e->current, tp, sizeof(tp));
        if (!joinPath(treePath, size, tp, name))
            return false;
        *folder = f;
        *entry = (int)it.lParam;
        return true;
    }
    TVHITTESTINFO th{};
    th.pt = screen;
    ScreenToClient(tree, &th.pt);
    HTREEITEM item = WindowFromPoint(screen) == tree ? TreeView_HitTest(tree, &th) : nullptr;
    if (!item)
        return false;
    *folder = parentFolderOf(e, item, entry);
    treeItemPath(e, item, treePath, size);
    return *folder != nullptr;
}

}  // namespace

HYQLIST newRefList() { return newRowList(64, 16); }

// Unlike dropTarget, this also answers for file rows and doesn't ask which window is topmost.
// hit->item holds a row number for the list but an HTREEITEM for the tree. folderPath is set for
// tree items alone.
LRESULT hitTestDrop(Explorer* e, POINT screen, EXPDROPHIT* hit)
{
    if (!hit)
        return 0;
    hit->folder = nullptr;
    hit->folderPath = nullptr;
    HWND list = pane(e, EXPPANE_LIST), tree = pane(e, EXPPANE_TREE);
    char* buffer = hit->pathBuffer;
    auto fill = [&](HYQLIST folder, int entry, LONG_PTR item, HTREEITEM pathItem, const char* name) {
        hit->folder = folder;
        hit->entry = entry;
        hit->item = item;
        if (buffer) {
            treeItemPath(e, pathItem, buffer, EXPSTATE_PATHCHARS);
            // The copy keeps joinPath from reading the buffer it is writing. If the joined path
            // doesn't fit, the path is emptied rather than left naming the parent folder.
            if (name && !joinPath(buffer, EXPSTATE_PATHCHARS, std::string(buffer).c_str(), name))
                buffer[0] = 0;
        }
    };
    LVHITTESTINFO lh{};
    lh.pt = screen;
    ScreenToClient(list, &lh.pt);
    const int row = list && e->current ? ListView_HitTest(list, &lh) : -1;
    if (row >= 0) {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = row;
        ListView_GetItem(list, &it);
        HYQLIST folder = folderOf(e, e->current);
        char name[MAX_PATH];
        element(rowAt(folder, (int)it.lParam), name, sizeof(name));
        fill(folder, (int)it.lParam, row, e->current, name);
        return 1;
    }
    TVHITTESTINFO th{};
    th.pt = screen;
    ScreenToClient(tree, &th.pt);
    if (HTREEITEM item = tree ? TreeView_HitTest(tree, &th) : nullptr) {
        int entry = 0;
        HYQLIST parent = parentFolderOf(e, item, &entry);
        fill(parent, entry, reinterpret_cast<LONG_PTR>(item), item, nullptr);
        hit->folderPath = buffer;
        return 1;
    }
    // Empty space in the list still describes the shown folder in hit, though the result stays 0.
    // Elsewhere folder stays null and entry and item are not written.
    RECT r;
    if (list && e->current && GetWindowRect(list, &r) && PtInRect(&r, screen)) {
        int entry = 0;
        HYQLIST parent = parentFolderOf(e, e->current, &entry);
        fill(parent, entry, reinterpret_cast<LONG_PTR>(e->current), e->current, nullptr);
    }
    return 0;
}

// The new reference belongs to the list; the returned pointer just lets the caller add to it, as
// regionRefs does with a range. A null list is accepted and gives null. A null path becomes an
// empty one, and a long path is cut to the field.
EXPFILEREF* addFileRef(HYQLIST list, LPCSTR path)
{
    if (!list)
        return nullptr;
    EXPFILEREF* ref = nullptr;
    if (FAILED(YqList_AllocItem(list, sizeof(EXPFILEREF), reinterpret_cast<LPVOID*>(&ref))))
        return nullptr;
    memset(ref, 0, sizeof(*ref));
    lstrcpynA(ref->path, path ? path : "", sizeof(ref->path));
    ref->callerValue = -1;
    if (FAILED(YqList_InsertList(list, list->count, nullptr, -1))) {
        YqList_DeleteList(list, -1, -1, FALSE);
        return nullptr;
    }
    return ref;
}

// Takes over both lists. A region drag skips the question to the host because regionsNotify has
// asked it already. When the host refuses a list drag, its list is destroyed but the drag goes on
// with the internal list.
void beginDrag(Explorer* e, HYQLIST host, HYQLIST internal, bool right, bool regions, int cursor)
{
    if (!regions && host) {
        // The host takes part in the drag, or the list goes.
        const LRESULT takes = notifyResult(e, right ? EXN_BEGINRDRAG : EXN_BEGINDRAG, reinterpret_cast<LONG_PTR>(host),
                                           pane(e, EXPPANE_LIST), e->storage);
        if (!takes) {
            YqList_Destroy(host);
            host = nullptr;
        }
    }
    e->dragHost = host;
    e->dragInternal = internal;
    e->rightDrag = right;
    e->regionsDrag = regions;
    // Ctrl is read once, at the start; pressing or releasing it later doesn't switch between copy
    // and move.
    e->copyDrag = GetKeyState(VK_CONTROL) < 0;
    // Mode 2 marks an item drag, and endDrag does nothing in any other mode.
    e->dragMode = 2;
    e->savedCursor = GetCursor();
    e->dragCursor = 0;
    SetCapture(e->hwnd);
    setDragCursor(e, cursor);
}

// Returns true when the message belonged to the drag and needs no other handling.
bool dragMouse(Explorer* e, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Captured coordinates can be negative. A pointer 10 pixels left of the window arrives as
    // 65526, which the short cast turns back into -10.
    POINT screen{(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ClientToScreen(e->hwnd, &screen);
    const UINT release = e->rightDrag ? WM_RBUTTONUP : WM_LBUTTONUP;
    if (message == WM_MOUSEMOVE) {
        // Outside the explorer, and everywhere for regions, the host picks the cursor. Its answer
        // is a cursor id, and 0 means no drop here.
        if (!insideExplorer(e, screen) || e->regionsDrag) {
            clearHighlights(e);
            int id = 32648;
            if (e->dragHost) {
                const LRESULT r = notifyResult(e, e->rightDrag ? EXN_RDRAGOVER : EXN_DRAGOVER,
                                               reinterpret_cast<LONG_PTR>(e->dragHost), e->hwnd,
                                               e->regionsDrag ? nullptr : e->storage, &screen);
                id = r ? (int)r : 32648;
            }
            setDragCursor(e, id);
            return true;
        }
        HYQLIST folder = nullptr;
        int entry = 0;
        char tp[EXPSTATE_PATHCHARS];
        clearHighlights(e);
        if (dropTarget(e, screen, &folder, &entry, tp, sizeof(tp)))
            setDragCursor(e, e->copyDrag ? 201 : 200);
        else
            setDragCursor(e, 32648);
        return true;
    }
    // A right click during a left drag is reported to the host and leaves the drag running.
    if (message == WM_RBUTTONDOWN && !e->rightDrag) {
        notifyHost(e, EXN_DRAGRBUTTON, reinterpret_cast<LONG_PTR>(e->dragHost));
        return true;
    }
    // Other button messages are swallowed so that they don't act on the explorer in mid-drag.
    if (message != release)
        return message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONUP ||
               message == WM_RBUTTONDOWN;
    (void)wParam;
    clearHighlights(e);
    SetCursor(e->savedCursor);
    // The mode and the list fields are cleared before ReleaseCapture, which sends
    // WM_CAPTURECHANGED at once. An endDrag called from there would otherwise report a cancel and
    // destroy both lists before the drop.
    e->dragMode = 0;
    HYQLIST host = e->dragHost, internal = e->dragInternal;
    e->dragHost = e->dragInternal = nullptr;
    ReleaseCapture();
    // The host hears of the drop even when it lands on one of the explorer's own folders. A
    // nonzero answer means it keeps the list.
    if (host) {
        const LRESULT owned = notifyResult(e, e->rightDrag ? EXN_RDROP : EXN_DROP, reinterpret_cast<LONG_PTR>(host),
                                           e->hwnd, e->regionsDrag ? nullptr : e->storage, &screen);
        if (!owned)
            YqList_Destroy(host);
    }
    HYQLIST folder = nullptr;
    int entry = 0;
    char tp[EXPSTATE_PATHCHARS];
    if (internal && !e->regionsDrag && insideExplorer(e, screen) &&
        dropTarget(e, screen, &folder, &entry, tp, sizeof(tp))) {
        char dest[MAX_PATH] = "";
        if (storagePath(e, folder, entry, tp, dest) && dest[0]) {
            // The storage takes a list of path texts.
            HYQLIST paths = nullptr;
            YqList_CreateExZ(&paths, sizeof(void*), internal->count, 16, 0, nullptr, nullptr, nullptr);
            for (int i = 0; paths && i < internal->count; ++i) {
                // The texts lie in the references of internal, so internal is destroyed only after
                // the storage has handled the message.
                LPCSTR p = reinterpret_cast<EXPFILEREF**>(internal->storage)[i]->path;
                YqList_InsertList(paths, paths->count, &p, 1);
            }
            const EXPROW* target = rowAt(folder, entry);
            EXPMSG m{};
            m.code = e->copyDrag ? EXPMSG_COPY : EXPMSG_MOVE;
            m.hwnd = e->hwnd;
            m.list = paths;
            m.value = reinterpret_cast<LONG_PTR>(target ? target->info : nullptr);
            m.text2 = dest;
            sendStorage(e, m);
            if (paths)
                YqList_Destroy(paths);
            refreshTree(e);
        }
    }
    if (internal)
        YqList_Destroy(internal);
    return true;
}

// Ends a drag without a drop. After a normal release dragMode is already 0, so a late call returns
// here without touching the lists.
void endDrag(Explorer* e, bool cancelled)
{
    if (e->dragMode != 2)
        return;
    (void)cancelled;
    e->dragMode = 0;
    SetCursor(e->savedCursor);
    HYQLIST host = e->dragHost, internal = e->dragInternal;
    e->dragHost = e->dragInternal = nullptr;
    // If another window has taken the capture, it must keep it.
    if (GetCapture() == e->hwnd)
        ReleaseCapture();
    clearHighlights(e);
    // Ownership works as for a drop: the list is destroyed here unless the host answers nonzero.
    if (host) {
        const LRESULT owned = notifyResult(e, e->rightDrag ? EXN_RDRAGCANCEL : EXN_DRAGCANCEL,
                                           reinterpret_cast<LONG_PTR>(host), e->hwnd);
        if (!owned)
            YqList_Destroy(host);
    }
    if (internal)
        YqList_Destroy(internal);
}

}  // namespace controls
}  // namespace talunk
