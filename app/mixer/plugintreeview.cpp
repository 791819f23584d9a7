// plugintreeview.cpp - the plug-in tree in the kernel's explorer control:
// the storage that lists the tree's folders and carries out the user's
// new folders, renames, deletes and moves on it, the paths of its nodes,
// the control opened on a mode's saved view, and the open requests of the
// rows dragged out.  The Plug-Ins window and the modal chooser share it.
// UI thread (chooserinternal.h).
#include "chooserinternal.h"
#include "talun/plugintreeview.h"
#include "talunk/fxpackage.h"
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace mixer {
namespace {

constexpr LONG kStateValue = 2;
// A saved view is the explorer's own EXPSTATE_BYTES followed by the four-byte id of the folder
// that was open.
constexpr DWORD kStateBytes = EXPSTATE_BYTES + 4;

bool isFolder(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_FOLDER) != 0; }
// A node may carry PTN_VIDEO as well, so code that means only an effects package also tests
// isVideo.
bool isPackage(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_PACKAGE) != 0; }
bool isVideo(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_VIDEO) != 0; }

// "A\B\C" gives "C" and a text without a backslash comes back whole. "A\" gives an empty name,
// which rename turns down.
std::string lastName(LPCSTR path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// ---- the rows the explorer lists ----

DWORD rowFlags(const tPLUGINTREENODE* n)
{
    DWORD flags = 0;
    if (isFolder(n)) {
        flags |= EXPROW_CONTAINER | FILE_ATTRIBUTE_DIRECTORY;
        // Only subfolders count here: a folder that holds nothing but plug-ins is listed without
        // EXPROW_HASCHILDREN.
        for (LONG i = 0; i < PlugInTree_GetChildCount(n); ++i)
            if (isFolder(PlugInTree_GetChild(n, i))) {
                flags |= EXPROW_HASCHILDREN;
                break;
            }
    }
    if (n->data.flags & PTN_BUILTIN)
        flags |= EXPROW_NORENAME | EXPROW_NODELETE;
    if (!(n->data.flags & PTN_SUBFOLDERS))
        flags |= EXPROW_NONEWFOLDER;
    // A plain plug-in cannot be deleted from the tree, and removeOne refuses it too.
    if (!isFolder(n) && !isPackage(n) && !isVideo(n))
        flags |= EXPROW_NODELETE;
    return flags;
}

// Adds the node's row at index, or at the end when index is negative. The row is as long as its
// name needs: "Reverb" takes seven bytes after the fixed part, its terminator included.
HRESULT addRow(HYQLIST list, int index, const tPLUGINTREENODE* n)
{
    const size_t len = strlen(n->data.name) + 1;
    EXPROW* row = nullptr;
    if (FAILED(YqList_AllocItem(list, (LONG)(offsetof(EXPROW, texts) + len), reinterpret_cast<LPVOID*>(&row))) || !row)
        return E_OUTOFMEMORY;
    // Clears only the fixed part; the memcpy below fills every byte from texts on.
    memset(row, 0, offsetof(EXPROW, texts));
    row->flags = rowFlags(n);
    row->icon = isFolder(n)    ? PTV_IMAGE_FOLDER
                : isPackage(n) ? PTV_IMAGE_PACKAGE
                : isVideo(n)   ? PTV_IMAGE_VIDEO
                               : PTV_IMAGE_PLUGIN;
    row->openIcon = isFolder(n) ? PTV_IMAGE_OPEN : row->icon;
    row->cbFirst = (WORD)len;
    memcpy(row->texts, n->data.name, len);
    return YqList_InsertList(list, index < 0 ? list->count : index, nullptr, -1);
}

// Folders first, then by name ignoring case.
std::vector<tPLUGINTREENODE*> sortedChildren(const tPLUGINTREENODE* folder)
{
    // A list of pointers is sorted, so the tree keeps its own order. The sort is stable: names
    // that differ only in case stay in tree order.
    std::vector<tPLUGINTREENODE*> items;
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        items.push_back(PlugInTree_GetChild(folder, i));
    std::stable_sort(items.begin(), items.end(), [](const tPLUGINTREENODE* a, const tPLUGINTREENODE* b) {
        // For a mixed pair the folder comes first whichever side it is on, which keeps the
        // ordering consistent for the sort.
        if (isFolder(a) != isFolder(b))
            return isFolder(a);
        return lstrcmpiA(a->data.name, b->data.name) < 0;
    });
    return items;
}

void refreshShown(const tPLUGINTREEVIEW* v)
{
    // Posted, not sent, so a request still being handled finishes before the explorer lists again.
    // The path must outlive this call, which a string literal does.
    if (v->control)
        PostMessageA(v->control, EXM_REFRESHPATH, 0, reinterpret_cast<LPARAM>(""));
}

// With a notify window set, that window gets the command and nothing is refreshed here. Without
// one the control is refreshed directly.
void showAgainLater(const tPLUGINTREEVIEW* v)
{
    if (v->notify)
        PostMessageA(v->notify, WM_COMMAND, PTV_CMD_SHOWAGAIN, 0);
    else
        refreshShown(v);
}

// ---- the explorer's requests ----

HRESULT enumChildren(tPLUGINTREEVIEW* v, EXPMSG* m)
{
    // The rows go into the list in m->value. m->list only tells the two cases apart: without it
    // the request is for the root, answered with the single row of the top node, and with it for
    // the children of the folder in m->text.
    HYQLIST out = reinterpret_cast<HYQLIST>(m->value);
    if (!out || !v->top)
        return E_INVALIDARG;
    m->index = 0;
    if (!m->list)
        return addRow(out, -1, v->top);
    tPLUGINTREENODE* folder = PlugInTreeView_Resolve(v, m->text);
    if (!folder)
        return E_INVALIDARG;
    // A failure midway leaves the rows added so far in the list.
    for (tPLUGINTREENODE* n : sortedChildren(folder))
        if (FAILED(addRow(out, -1, n)))
            return E_OUTOFMEMORY;
    return 0;
}

HRESULT newFolder(tPLUGINTREEVIEW* v, EXPMSG* m)
{
    tPLUGINTREENODE* folder = PlugInTreeView_Resolve(v, m->text);
    // The row list is checked before the tree is touched, so no folder is made that could not be
    // shown.
    if (!folder || !isFolder(folder) || !(folder->data.flags & PTN_SUBFOLDERS) || !m->list)
        return E_INVALIDARG;
    tPLUGINTREENODE* made = PlugInTree_AddNewFolder(folder);
    if (!made)
        return E_OUTOFMEMORY;
    // Set before the row is added: the folder is in the tree by now even if addRow fails.
    v->treeChanged = TRUE;
    return addRow(m->list, -1, made);
}

// Renames the package itself first. The nodes follow only when that succeeded, so a refused rename
// leaves the tree as it was.
HRESULT renamePackage(tPLUGINTREEVIEW* v, tPLUGINTREENODE* node, const std::string& name)
{
    tFXPACKAGEINFO info{};
    FXPackage_GetPackageInfo(node->data.guid, &info);
    // Set again after the query, so the rename names this package whatever the query left in info.
    info.id = node->data.guid;
    lstrcpynA(info.name, name.c_str(), sizeof info.name);
    const HRESULT hr = FXPackage_RenamePackage(&info);
    if (FAILED(hr))
        return hr;
    // A package can stand in both folders, so each direct child with its id takes the new name.
    // Either folder may be absent from the tree.
    for (const GUID* folder : {&PTG_PACKAGES, &PTG_TRACKPACKAGES})
        if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(v->tree, *folder))
            for (LONG i = 0; i < PlugInTree_GetChildCount(f); ++i)
                if (IsEqualGUID(PlugInTree_GetChild(f, i)->data.guid, node->data.guid))
                    PlugInTree_RenameNode(PlugInTree_GetChild(f, i), name.c_str());
    return S_OK;
}

// A plug-in has the new name in both effects folders.
HRESULT renamePlugin(tPLUGINTREEVIEW* v, tPLUGINTREENODE* node, const std::string& name)
{
    const GUID clsid = node->data.guid;
    bool renamed = false;
    for (const GUID* folder : {&PTG_EFFECTS, &PTG_TRACKEFFECTS})
        if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(v->tree, *folder))
            for (LONG i = 0; i < PlugInTree_GetChildCount(f); ++i) {
                tPLUGINTREENODE* c = PlugInTree_GetChild(f, i);
                // Only plug-in rows are compared; a folder or package is passed over even if its
                // id is the same.
                if (!isFolder(c) && !isPackage(c) && IsEqualGUID(c->data.guid, clsid)) {
                    const HRESULT hr = PlugInTree_RenameNode(c, name.c_str());
                    if (FAILED(hr))
                        return hr;
                    renamed = true;
                }
            }
    // With no match directly inside either effects folder, the node the user picked is renamed by
    // itself.
    return renamed ? S_OK : PlugInTree_RenameNode(node, name.c_str());
}

HRESULT rename(tPLUGINTREEVIEW* v, EXPMSG* m)
{
    tPLUGINTREENODE* node = PlugInTreeView_Resolve(v, m->text);
    if (!node || !m->text2 || node == v->top)
        return E_INVALIDARG;
    // Only the last part of text2 counts, so it may be a full path or a bare name.
    const std::string name = lastName(m->text2);
    // A refused name returns 0, not an error, and changes nothing. A backslash inside a name would
    // split it into two parts in PlugInTreeView_Resolve.
    if (name.empty() || name.find_first_of("\\\n:;") != std::string::npos)
        return 0;
    tPLUGINTREENODE* parent = PlugInTree_FindParent(v->tree, node);
    if (parent && PlugInTree_HasChildName(parent, name.c_str()))
        return 0;
    if (isVideo(node))
        return 0;
    const HRESULT hr = isFolder(node)    ? PlugInTree_RenameNode(node, name.c_str())
                       : isPackage(node) ? renamePackage(v, node, name)
                                         : renamePlugin(v, node, name);
    if (FAILED(hr))
        return hr;
    // The row is rebuilt from the node in its place.
    if (m->list && m->index > 0 && m->index < m->list->count) {
        // Deleting and inserting at the same index keeps the row's place. The old row cannot be
        // overwritten, as it was allocated for the length of the old name.
        YqList_DeleteList(m->list, m->index, 1, FALSE);
        addRow(m->list, m->index, node);
    }
    v->treeChanged = TRUE;
    // Sorting depends on the name, so the folder has to be listed again for the renamed row to
    // reach its new position.
    showAgainLater(v);
    return 0;
}

// Packages are handled first and are deleted for good, not just taken off the tree. Of the rest,
// only folders that are not built in and whose whole contents may go are accepted.
HRESULT removeOne(tPLUGINTREEVIEW* v, LPCSTR path)
{
    tPLUGINTREENODE* node = PlugInTreeView_Resolve(v, path);
    if (!node)
        return E_INVALIDARG;
    if (isPackage(node) && !isVideo(node)) {
        // A copy, because the id is still needed while the nodes that hold it are being removed.
        const GUID id = node->data.guid;
        const HRESULT hr = FXPackage_DeletePackage(&id);
        if (FAILED(hr))
            return hr;
        // A package may stand in both "FX Chains" folders.
        removePackageNodes(v->tree, id);
        v->treeChanged = TRUE;
        return 0;
    }
    if (!isFolder(node) || (node->data.flags & PTN_BUILTIN) || !PlugInTree_IsFolderTreeDeletable(node))
        return E_INVALIDARG;
    const HRESULT hr = PlugInTree_DeleteChild(v->tree, node);
    if (SUCCEEDED(hr))
        v->treeChanged = TRUE;
    return hr;
}

// The paths of a delete: texts one after another, an empty one at the end.
HRESULT remove(tPLUGINTREEVIEW* v, EXPMSG* m)
{
    if (!m->text)
        return E_INVALIDARG;
    HRESULT hr = 0;
    // Reads "A\B", "A\C", "" in turn and stops at the first failure; what was deleted before it
    // stays deleted. Each path is resolved only when its turn comes, so a path inside a folder
    // deleted just before no longer resolves and ends the loop with E_INVALIDARG.
    for (const char* p = m->text; *p && hr == 0; p += strlen(p) + 1)
        hr = removeOne(v, p);
    // Done after a failure too, since earlier paths may already be gone from the tree.
    showAgainLater(v);
    return hr;
}

HRESULT move(tPLUGINTREEVIEW* v, EXPMSG* m)
{
    tPLUGINTREENODE* target = PlugInTreeView_Resolve(v, m->text2);
    HYQLIST paths = m->list;
    if (!target || !paths)
        return E_FAIL;
    // Every path is resolved and checked before anything moves, so one bad item refuses the whole
    // request with the tree untouched. Nodes are kept instead of paths because a move changes the
    // paths.
    std::vector<tPLUGINTREENODE*> nodes;
    for (LONG i = 0; i < paths->count; ++i) {
        LPCSTR p = reinterpret_cast<LPCSTR*>(paths->storage)[i];
        tPLUGINTREENODE* n = PlugInTreeView_Resolve(v, p);
        if (!n || !PlugInTree_CanMove(v->tree, target, n))
            return E_FAIL;
        nodes.push_back(n);
    }
    bool moved = false, stayed = false;
    for (tPLUGINTREENODE* n : nodes) {
        // A name already taken in the target does not stop the others: the item stays where it is
        // and is reported once at the end.
        if (PlugInTree_HasChildNamed(n, target)) {
            stayed = true;
            continue;
        }
        if (SUCCEEDED(PlugInTree_MoveNode(v->tree, target, n)))
            moved = true;
    }
    if (moved) {
        v->treeChanged = TRUE;
        // Posted before the message box opens; the box runs its own message loop, so the tree can
        // be redrawn behind it.
        refreshShown(v);
    }
    if (stayed) {
        char caption[80], message[300];
        loadText(20361, caption, sizeof caption, "Not all items were moved");
        loadText(20360, message, sizeof message,
                 "One or more items were not moved because they had names that already existed in the destination "
                 "folder.");
        MessageBoxA(m->hwnd, message, caption, MB_OK | MB_ICONSTOP);
    }
    // A partial move counts as success. E_FAIL means that nothing moved, which includes an empty
    // list.
    return moved ? 0 : E_FAIL;
}

// Hands the explorer's requests to the functions above. It is reference counted and may outlive
// the view, so it holds a plain pointer that detach() clears; from then on requests that need the
// tree return E_FAIL, while those for paths and images still work.
class TreeStorage final : public IExpStorage {
public:
    explicit TreeStorage(tPLUGINTREEVIEW* view) : view_(view) { images_ = makeImages(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IExpStorage))
            return E_NOINTERFACE;
        *out = static_cast<IExpStorage*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        const LONG n = InterlockedIncrement(&refs_);
        return (ULONG)(n > 0 ? n : 1);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (n <= 0) {
            // The image list belongs to this object and goes with the last reference, so whoever
            // got it through EXPMSG_GETIMAGELIST must not destroy it or use it longer than the
            // storage.
            if (images_)
                ImageList_Destroy(images_);
            delete this;
            return 0;
        }
        return (ULONG)n;
    }
    STDMETHODIMP ProcessMessage(EXPMSG* m) override
    {
        if (!m)
            return E_POINTER;
        tPLUGINTREEVIEW* v = view_;
        switch (m->code) {
        case EXPMSG_GETOPTIONS: m->value = 1; return 0;
        case EXPMSG_ENUMCHILDREN: return v ? enumChildren(v, m) : E_FAIL;
        case EXPMSG_GETPATH:
        case EXPMSG_GETDISPLAYPATH:
            if (!m->text2)
                return E_POINTER;
            // Paths are shown just as they are stored. The buffer in text2 must hold MAX_PATH
            // characters.
            lstrcpynA(m->text2, m->text ? m->text : "", MAX_PATH);
            return 0;
        case EXPMSG_GETIMAGELIST:
            // Here value carries the address that receives the image list handle.
            if (!m->value)
                return E_POINTER;
            *reinterpret_cast<HIMAGELIST*>(m->value) = images_;
            return 0;
        case EXPMSG_FREEROW: return 0;
        case EXPMSG_RENAME: return v ? rename(v, m) : E_FAIL;
        case EXPMSG_DELETE: return v ? remove(v, m) : E_FAIL;
        case EXPMSG_NEWFOLDER: return v ? newFolder(v, m) : E_FAIL;
        case EXPMSG_MOVE: return v ? move(v, m) : E_FAIL;
        case EXPMSG_CONTEXTMENU:
        case EXPMSG_ADDFAVORITE: return 0;
        default: return EXPERR_NOTIMPL;
        }
    }
    void detach() { view_ = nullptr; }

private:
    // Private, so the object can only be made with new and ends only through Release.
    ~TreeStorage() = default;
    static HIMAGELIST makeImages()
    {
        HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 1);
        if (!list)
            return nullptr;
        // Folder, open folder, plug-in, video item, package: small glyphs.
        const COLORREF colours[5] = {RGB(230, 190, 60), RGB(250, 215, 100), RGB(70, 110, 200), RGB(160, 80, 170),
                                     RGB(60, 150, 80)};
        HDC screen = GetDC(nullptr);
        // The loop index becomes the image's index in the list, so the drawing order must agree
        // with the PTV_IMAGE_ values that addRow puts in the rows.
        for (int i = 0; i < 5; ++i) {
            HDC dc = CreateCompatibleDC(screen);
            // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one
            // compatible with that would lose the colours.
            HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
            HGDIOBJ old = SelectObject(dc, bitmap);
            RECT all = {0, 0, 16, 16};
            HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
            // Whatever stays magenta turns transparent in ImageList_AddMasked below, so no glyph
            // may use that colour.
            FillRect(dc, &all, magenta);
            DeleteObject(magenta);
            HBRUSH fill = CreateSolidBrush(colours[i]);
            HGDIOBJ oldBrush = SelectObject(dc, fill);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            if (i <= PTV_IMAGE_OPEN) {
                Rectangle(dc, 1, 3, 7, 6);
                Rectangle(dc, 1, 5, 15, 14);
            } else if (i == PTV_IMAGE_PACKAGE) {
                Rectangle(dc, 1, 2, 8, 9);
                Rectangle(dc, 7, 7, 15, 14);
            } else {
                RoundRect(dc, 2, 2, 14, 14, 4, 4);
            }
            // The old objects go back first: a brush must not be deleted while selected, and the
            // bitmap must be out of the DC before the image list reads it.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(fill);
            SelectObject(dc, old);
            DeleteDC(dc);
            ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
            // The image list has copied the pixels, so the bitmap is no longer needed.
            DeleteObject(bitmap);
        }
        ReleaseDC(nullptr, screen);
        return list;
    }
    // Starts at zero: a new storage has no owner until someone calls AddRef, and the Release that
    // matches the first AddRef deletes it if no other reference was taken.
    LONG refs_ = 0;
    tPLUGINTREEVIEW* view_;
    HIMAGELIST images_ = nullptr;
};

// Mode 7 gives "PExploreState007". Negative modes share 000, and only the last three digits count,
// so 1234 and 234 share a key. The name takes 17 bytes with its terminator.
void stateKey(LONG mode, char* key, int size)
{
    snprintf(key, (size_t)size, "PExploreState%03ld", (long)(mode < 0 ? 0 : mode % 1000));
}

}  // namespace
}  // namespace mixer

using namespace mixer;

// The result carries no reference yet. It is null without a view or when memory runs out.
IExpStorage* PlugInTreeView_CreateStorage(tPLUGINTREEVIEW* view)
{
    return view ? new (std::nothrow) TreeStorage(view) : nullptr;
}

// The cast holds only for a storage made by PlugInTreeView_CreateStorage. Call this before the
// view goes away, as the explorer may still hold the storage.
void PlugInTreeView_DetachStorage(IExpStorage* storage)
{
    if (storage)
        static_cast<TreeStorage*>(storage)->detach();
}

// Walks the path down from the top node, whose name must be the first part. With top "Effects",
// "Effects\Delay" passes the first test at position 7, looks for "Delay" among the children and
// ends, as no backslash follows. Null means that some part was not found.
tPLUGINTREENODE* PlugInTreeView_Resolve(const tPLUGINTREEVIEW* view, LPCSTR path)
{
    if (!view || !view->top || !path || !path[0])
        return nullptr;
    const std::string p(path);
    size_t at = p.find('\\');
    // The top name must match exactly, case included; the parts below it are compared ignoring
    // case.
    if (p.substr(0, at) != view->top->data.name)
        return nullptr;
    tPLUGINTREENODE* node = view->top;
    while (at != std::string::npos) {
        const size_t next = p.find('\\', at + 1);
        const std::string part = p.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        // Doubled and trailing backslashes are skipped, so "Effects\Delay\" is the same node as
        // "Effects\Delay".
        if (part.empty())
            continue;
        tPLUGINTREENODE* found = nullptr;
        // The first match wins, so of two siblings whose names differ only in case the later one
        // cannot be reached by path.
        for (LONG i = 0; i < PlugInTree_GetChildCount(node) && !found; ++i)
            if (lstrcmpiA(PlugInTree_GetChild(node, i)->data.name, part.c_str()) == 0)
                found = PlugInTree_GetChild(node, i);
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

// The reverse of PlugInTreeView_Resolve. On failure out holds an empty string, provided it has
// room for one.
BOOL PlugInTreeView_PathOf(const tPLUGINTREEVIEW* view, const tPLUGINTREENODE* node, LPSTR out, int size)
{
    if (!out || size <= 0)
        return FALSE;
    out[0] = 0;
    if (!view || !view->top || !node)
        return FALSE;
    std::vector<const tPLUGINTREENODE*> chain;
    // Climbs from the node to the top, or to the root if the top is never met. In that case the
    // node lies outside the shown part and has no path here.
    for (const tPLUGINTREENODE* n = node; n; n = n == view->top ? nullptr : PlugInTree_FindParent(view->tree, n))
        chain.push_back(n);
    if (chain.back() != view->top)
        return FALSE;
    std::string path;
    for (size_t i = chain.size(); i-- > 0;) {
        if (!path.empty())
            path += '\\';
        path += chain[i]->data.name;
    }
    // A path that does not fit is refused, not cut, since a cut path could name another node.
    // "Top\Fx" needs a size of at least 7.
    if (path.size() >= (size_t)size)
        return FALSE;
    memcpy(out, path.c_str(), path.size() + 1);
    return TRUE;
}

tPLUGINTREENODE* PlugInTreeView_CurrentFolder(const tPLUGINTREEVIEW* view)
{
    if (!view || !view->control || !IsWindow(view->control))
        return nullptr;
    EXPLORERSTATE state;
    // The explorer reports its open folder in startPath, the same field that sets the first folder
    // when the control is made.
    SendMessageA(view->control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    return PlugInTreeView_Resolve(view, state.startPath);
}

void PlugInTreeView_ShowAgain(const tPLUGINTREEVIEW* view)
{
    if (view)
        refreshShown(view);
}

// Only takes the nodes out of the tree; the package itself is not deleted here, unlike in
// removeOne.
void PlugInTreeView_RemovePackage(tPLUGINTREEVIEW* view, REFGUID id)
{
    if (!view || !view->tree)
        return;
    removePackageNodes(view->tree, id);
    view->treeChanged = TRUE;
    refreshShown(view);
}

// Fills state with usable values either way. The result tells whether they came from the saved
// bytes or are the defaults, and folderId is 0 when nothing was taken.
BOOL PlugInTreeView_ReadState(const BYTE* bytes, DWORD size, EXPLORERSTATE* state, LONG* folderId)
{
    if (!state)
        return FALSE;
    memset(state, 0, sizeof(*state));
    if (folderId)
        *folderId = 0;
    EXPLORERSTATE saved;
    // The size must match exactly, so a shorter or longer block falls back to the defaults.
    const BOOL taken = bytes && size == kStateBytes && Explorer_StateFromBytes(bytes, EXPSTATE_BYTES, &saved);
    if (taken) {
        state->flags = saved.flags & 0x7;
        state->treeWidth = saved.treeWidth;
        state->regionSplit = saved.regionSplit;
        LONG id = 0;
        // Copied bytewise because the id need not be aligned within the block.
        memcpy(&id, bytes + EXPSTATE_BYTES, sizeof id);
        if (folderId)
            *folderId = id;
    } else {
        state->flags = EXPSF_KNOWNONLY | EXPSF_TREE;
        state->treeWidth = 150;
    }
    // Applied to saved views too: the tree is always shown, and a width of zero or less becomes
    // 150.
    state->flags |= EXPSF_TREE;
    if (state->treeWidth <= 0)
        state->treeWidth = 150;
    return taken;
}

HWND PlugInTreeView_CreateControl(tPLUGINTREEVIEW* view, IExpStorage* storage, HWND parent, UINT id, LONG mode,
                                  tPLUGINTREENODE* start)
{
    if (!view || !storage || !parent)
        return nullptr;
    char key[32];
    stateKey(mode, key, sizeof key);
    // One byte more than a saved block, so that a longer read is not taken for an exact one.
    BYTE bytes[kStateBytes + 1] = {};
    DWORD got = 0;
    {
        TreeMetric m(key);
        if (m.h)
            got = YqGetMetricBinary(m.h, kStateValue, bytes, sizeof bytes);
    }
    EXPLORERSTATE state;
    LONG folderId = 0;
    PlugInTreeView_ReadState(bytes, got, &state, &folderId);
    // The saved folder wins over start, provided its id still names a folder under the top.
    // Otherwise start is shown, or the top without one.
    tPLUGINTREENODE* shown = start ? start : view->top;
    if (tPLUGINTREENODE* n = folderId && view->top ? PlugInTree_FindById(view->top, folderId) : nullptr)
        if (isFolder(n))
            shown = n;
    PlugInTreeView_PathOf(view, shown, state.startPath, sizeof state.startPath);
    state.storage = storage;
    RECT client{};
    GetClientRect(parent, &client);
    // The state is passed as the creation parameter and is a local, so it can only be read during
    // this call. The explorer may already ask the storage for rows then, so view->tree and
    // view->top must be set beforehand.
    view->control = CreateWindowExA(0, YQKRN_EXPLORER_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 0,
                                    client.right, client.bottom, parent, reinterpret_cast<HMENU>((INT_PTR)id),
                                    GetModuleHandleA(nullptr), &state);
    return view->control;
}

void PlugInTreeView_SaveState(const tPLUGINTREEVIEW* view, LONG mode)
{
    if (!view || !view->control || !IsWindow(view->control))
        return;
    EXPLORERSTATE state;
    SendMessageA(view->control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const tPLUGINTREENODE* shown = PlugInTreeView_Resolve(view, state.startPath);
    // If the open folder cannot be resolved, the view saved earlier is left as it is.
    if (!shown)
        return;
    BYTE bytes[kStateBytes] = {};
    Explorer_StateToBytes(&state, bytes);
    // The id is stored instead of the path, so the folder is still found after it was renamed or
    // moved.
    const LONG id = shown->id;
    memcpy(bytes + EXPSTATE_BYTES, &id, sizeof id);
    char key[32];
    stateKey(mode, key, sizeof key);
    TreeMetric m(key);
    if (m.h)
        YqSetMetricBinary(m.h, kStateValue, bytes, sizeof bytes);
}

// Replaces the whole tree under a living control. Node pointers taken before this call are dead
// afterwards, so the open folder is carried across by its id.
void PlugInTreeView_Rebuild(tPLUGINTREEVIEW* view, IExpStorage* storage, const GUID* topGuid)
{
    if (!view || !view->control || !storage)
        return;
    EXPLORERSTATE state;
    SendMessageA(view->control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const tPLUGINTREENODE* shown = PlugInTreeView_Resolve(view, state.startPath);
    const LONG id = shown ? shown->id : 0;
    // What the user changed is kept before the tree is built again.
    if (view->tree && view->treeChanged)
        PlugInTree_Save(view->tree);
    tPLUGINTREENODE* old = view->tree;
    // Cleared before the old tree is freed, so a lookup through the view in between finds nothing
    // instead of freed nodes.
    view->tree = view->top = nullptr;
    PlugInTree_Free(old);
    view->tree = PlugInTree_Build(FALSE);
    view->treeChanged = FALSE;
    // Without topGuid, or when the new tree has no such node, the whole tree is shown.
    view->top = view->tree && topGuid ? PlugInTree_FindByGuid(view->tree, *topGuid) : view->tree;
    if (!view->top)
        view->top = view->tree;
    tPLUGINTREENODE* again = id && view->top ? PlugInTree_FindById(view->top, id) : nullptr;
    PlugInTreeView_PathOf(view, again ? again : view->top, state.startPath, sizeof state.startPath);
    state.storage = storage;
    state.patterns = nullptr;
    // Setting the state may make the explorer let go of its old reference, which could be the last
    // one to this same storage. The extra reference keeps it alive through the message.
    storage->AddRef();
    SendMessageA(view->control, EXM_SETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    storage->Release();
    refreshShown(view);
}

// Makes one request per row that still resolves and skips the others. The result stays null when
// none did.
HYQLIST PlugInTreeView_DragRequests(const tPLUGINTREEVIEW* view, HYQLIST refs)
{
    HYQLIST out = nullptr;
    for (LONG i = 0; refs && i < refs->count; ++i) {
        const EXPFILEREF* ref = reinterpret_cast<EXPFILEREF**>(refs->storage)[i];
        tPLUGINTREENODE* n = ref ? PlugInTreeView_Resolve(view, ref->path) : nullptr;
        if (!n)
            continue;
        if (isPackage(n)) {
            tPACKAGEDRAG d{};
            d.flags = isVideo(n) ? PCDRAG_VIDEO : 0;
            tFXPACKAGEINFO info{};
            if (!isVideo(n) && SUCCEEDED(FXPackage_GetPackageInfo(n->data.guid, &info)) && (info.flags & 1))
                d.flags |= PCDRAG_TRACK;
            // The request points into the tree, so it must not be used after
            // PlugInTreeView_Rebuild. PlugInTreeView_DropFolder reads this pointer back.
            d.node = n;
            lstrcpynA(d.name, n->data.name, sizeof d.name);
            d.id = n->data.guid;
            PlugInChooser_AddPackageRequest(&out, &d);
        } else {
            tPLUGINDRAG d{};
            d.flags = (isVideo(n) ? PCDRAG_VIDEO : 0) | (isFolder(n) ? PCDRAG_FOLDER : 0);
            d.installed = isFolder(n) ? nullptr : n->data.installed;
            d.node = n;
            PlugInChooser_AddPluginRequest(&out, &d);
        }
    }
    return out;
}

tPLUGINTREENODE* PlugInTreeView_DropFolder(const tPLUGINTREEVIEW* view, HYQLIST requests, POINT screen)
{
    // Only the first request is looked at: its node alone decides whether the folder under the
    // pointer is a target.
    const tOPENREQUEST* first = requests && requests->count > 0 ? FileOpen_GetRequest(requests, 0) : nullptr;
    const tPLUGINDRAG* plugin = PlugInChooser_GetPluginRecord(first);
    const tPACKAGEDRAG* package = PlugInChooser_GetPackageRecord(first);
    tPLUGINTREENODE* node = plugin ? plugin->node : package ? package->node : nullptr;
    RECT r{};
    if (!view || !view->control || !node || !IsWindowVisible(view->control) ||
        !GetWindowRect(view->control, &r) || !PtInRect(&r, screen))
        return nullptr;
    char path[EXPSTATE_PATHCHARS] = "";
    EXPDROPHIT hit{};
    hit.pathBuffer = path;
    // Screen positions can be negative on a second monitor. The casts keep the sign within 16
    // bits, so -100 travels as 0xFF9C and must be read back as a signed short.
    if (!SendMessageA(view->control, EXM_HITTESTDROP, MAKEWPARAM((short)screen.x, (short)screen.y),
                      reinterpret_cast<LPARAM>(&hit)))
        return nullptr;
    tPLUGINTREENODE* folder = PlugInTreeView_Resolve(view, path);
    // The same PlugInTree_CanMove test that move applies, so a folder it would refuse for this
    // node is not offered.
    return folder && isFolder(folder) && PlugInTree_CanMove(view->tree, folder, node) ? folder : nullptr;
}

// Writes at most max nodes and returns how many. Rows that no longer resolve are skipped, so the
// count can be below the number selected.
LONG PlugInTreeView_SelectedNodes(const tPLUGINTREEVIEW* view, tPLUGINTREENODE** nodes, LONG max)
{
    if (!view || !view->control || !nodes || max <= 0)
        return 0;
    HYQLIST refs = nullptr;
    if (FAILED(YqList_CreateExZ(&refs, sizeof(void*), 16, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr)) ||
        !refs)
        return 0;
    SendMessageA(view->control, EXM_GETSELECTEDFILES, 0, reinterpret_cast<LPARAM>(refs));
    LONG n = 0;
    for (LONG i = 0; i < refs->count && n < max; ++i) {
        const EXPFILEREF* ref = reinterpret_cast<EXPFILEREF**>(refs->storage)[i];
        if (tPLUGINTREENODE* node = ref ? PlugInTreeView_Resolve(view, ref->path) : nullptr)
            nodes[n++] = node;
    }
    // Frees the list with the references it owns. The nodes handed out belong to the tree and stay
    // valid.
    YqList_Destroy(refs);
    return n;
}
