// pluginswnd.cpp - the Plug-Ins window: standard pane 5, the kernel's
// explorer control on the plug-in tree (the installed audio plug-ins and
// the saved effect packages in their folders, as the plug-in chooser
// arranges them).  The user browses, makes folders, files plug-ins into
// them by dragging, renames and deletes, and drags plug-ins and packages
// out onto the Tracks window, the Mixer and the effect chain window, which
// receive them as open requests with the chooser's drag records.  The tree
// is written back to the settings when the pane closes with changes.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include <algorithm>
#include <new>
#include "talun/docpane.h"
#include "talun/droptarget.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "talun/pluginchooser.h"
#include "talun/plugintree.h"
#include "talun/pluginswnd.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/explorer.h"
#include "talunk/fxpackage.h"
#include "paneimpl.h"

namespace {

constexpr UINT kControlId = 212;
constexpr LONG kStateValue = 2;
constexpr DWORD kStateBytes = EXPSTATE_BYTES + 4;
constexpr int kImageFolder = 0, kImageOpen = 1, kImagePlugin = 2, kImageVideo = 3, kImagePackage = 4;
constexpr char kStateKey[] = "PExploreState003";

struct PluginsTail {
    HWND control;
    IExpStorage* storage;
    tPLUGINTREENODE* tree;
    tPLUGINTREENODE* top;
    BOOL treeChanged;
    BOOL closing;
    HYQLIST drag;  // the open requests of a drag out of the pane
};

tDOCPANE* g_pane = nullptr;

PluginsTail* tailOf(tDOCPANE* pane) { return static_cast<PluginsTail*>(DocPane_GetExtra(pane)); }

void text(UINT id, char* buffer, int size, const char* fallback)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

bool isFolder(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_FOLDER) != 0; }
bool isPackage(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_PACKAGE) != 0; }
bool isVideo(const tPLUGINTREENODE* n) { return (n->data.flags & PTN_VIDEO) != 0; }

// ---- paths: the names from the top folder down, joined by "\" ----

tPLUGINTREENODE* resolve(PluginsTail* t, LPCSTR path)
{
    if (!t->top || !path || !path[0])
        return nullptr;
    std::string p(path);
    size_t at = p.find('\\');
    if (p.substr(0, at) != t->top->data.name)
        return nullptr;
    tPLUGINTREENODE* node = t->top;
    while (at != std::string::npos) {
        const size_t next = p.find('\\', at + 1);
        const std::string part = p.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (part.empty())
            continue;
        tPLUGINTREENODE* found = nullptr;
        for (LONG i = 0; i < PlugInTree_GetChildCount(node) && !found; ++i)
            if (lstrcmpiA(PlugInTree_GetChild(node, i)->data.name, part.c_str()) == 0)
                found = PlugInTree_GetChild(node, i);
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

std::string pathOf(PluginsTail* t, tPLUGINTREENODE* node)
{
    std::vector<tPLUGINTREENODE*> chain;
    for (tPLUGINTREENODE* n = node; n; n = n == t->top ? nullptr : PlugInTree_FindParent(t->tree, n))
        chain.push_back(n);
    if (chain.empty() || chain.back() != t->top)
        return std::string();
    std::string out;
    for (size_t i = chain.size(); i-- > 0;) {
        if (!out.empty())
            out += '\\';
        out += chain[i]->data.name;
    }
    return out;
}

// The parent folder's path and the last name of a path.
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
    if (!isFolder(n) && !isPackage(n) && !isVideo(n))
        flags |= EXPROW_NODELETE;
    return flags;
}

HRESULT addRow(HYQLIST list, int index, const tPLUGINTREENODE* n)
{
    const size_t len = strlen(n->data.name) + 1;
    EXPROW* row = nullptr;
    if (FAILED(YqList_AllocItem(list, (LONG)(offsetof(EXPROW, texts) + len), reinterpret_cast<LPVOID*>(&row))) || !row)
        return E_OUTOFMEMORY;
    memset(row, 0, offsetof(EXPROW, texts));
    row->flags = rowFlags(n);
    row->icon = isFolder(n) ? kImageFolder : isPackage(n) ? kImagePackage : isVideo(n) ? kImageVideo : kImagePlugin;
    row->openIcon = isFolder(n) ? kImageOpen : row->icon;
    row->cbFirst = (WORD)len;
    memcpy(row->texts, n->data.name, len);
    return YqList_InsertList(list, index < 0 ? list->count : index, nullptr, -1);
}

// Folders first, then by name ignoring case.
std::vector<tPLUGINTREENODE*> sortedChildren(const tPLUGINTREENODE* folder)
{
    std::vector<tPLUGINTREENODE*> items;
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        items.push_back(PlugInTree_GetChild(folder, i));
    std::stable_sort(items.begin(), items.end(), [](const tPLUGINTREENODE* a, const tPLUGINTREENODE* b) {
        if (isFolder(a) != isFolder(b))
            return isFolder(a);
        return lstrcmpiA(a->data.name, b->data.name) < 0;
    });
    return items;
}

void refreshShown(PluginsTail* t)
{
    if (t->control)
        PostMessageA(t->control, EXM_REFRESHPATH, 0, reinterpret_cast<LPARAM>(""));
}

// ---- the explorer's requests ----

HRESULT enumChildren(PluginsTail* t, EXPMSG* m)
{
    HYQLIST out = reinterpret_cast<HYQLIST>(m->value);
    if (!out || !t->top)
        return E_INVALIDARG;
    m->index = 0;
    if (!m->list)
        return addRow(out, -1, t->top);
    tPLUGINTREENODE* folder = resolve(t, m->text);
    if (!folder)
        return E_INVALIDARG;
    for (tPLUGINTREENODE* n : sortedChildren(folder))
        if (FAILED(addRow(out, -1, n)))
            return E_OUTOFMEMORY;
    return 0;
}

HRESULT newFolder(PluginsTail* t, EXPMSG* m)
{
    tPLUGINTREENODE* folder = resolve(t, m->text);
    if (!folder || !isFolder(folder) || !(folder->data.flags & PTN_SUBFOLDERS) || !m->list)
        return E_INVALIDARG;
    tPLUGINTREENODE* made = PlugInTree_AddNewFolder(folder);
    if (!made)
        return E_OUTOFMEMORY;
    t->treeChanged = TRUE;
    return addRow(m->list, -1, made);
}

HRESULT rename(PluginsTail* t, EXPMSG* m)
{
    tPLUGINTREENODE* node = resolve(t, m->text);
    if (!node || !m->text2 || node == t->top)
        return E_INVALIDARG;
    const std::string name = lastName(m->text2);
    if (name.empty() || name.find_first_of("\\\n:;") != std::string::npos)
        return 0;
    tPLUGINTREENODE* parent = PlugInTree_FindParent(t->tree, node);
    if (parent && PlugInTree_HasChildName(parent, name.c_str()))
        return 0;
    if (isVideo(node))
        return 0;
    HRESULT hr = S_OK;
    if (isFolder(node)) {
        hr = PlugInTree_RenameNode(node, name.c_str());
    } else if (isPackage(node)) {
        tFXPACKAGEINFO info{};
        FXPackage_GetPackageInfo(node->data.guid, &info);
        info.id = node->data.guid;
        lstrcpynA(info.name, name.c_str(), sizeof info.name);
        hr = FXPackage_RenamePackage(&info);
        if (FAILED(hr))
            return hr;
        for (const GUID* folder : {&PTG_PACKAGES, &PTG_TRACKPACKAGES})
            if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(t->tree, *folder))
                for (LONG i = 0; i < PlugInTree_GetChildCount(f); ++i)
                    if (IsEqualGUID(PlugInTree_GetChild(f, i)->data.guid, node->data.guid))
                        PlugInTree_RenameNode(PlugInTree_GetChild(f, i), name.c_str());
    } else {
        const GUID clsid = node->data.guid;
        bool renamed = false;
        for (const GUID* folder : {&PTG_EFFECTS, &PTG_TRACKEFFECTS})
            if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(t->tree, *folder))
                for (LONG i = 0; i < PlugInTree_GetChildCount(f); ++i) {
                    tPLUGINTREENODE* c = PlugInTree_GetChild(f, i);
                    if (!isFolder(c) && !isPackage(c) && IsEqualGUID(c->data.guid, clsid)) {
                        hr = PlugInTree_RenameNode(c, name.c_str());
                        renamed = true;
                        if (FAILED(hr))
                            return hr;
                    }
                }
        if (!renamed)
            hr = PlugInTree_RenameNode(node, name.c_str());
    }
    if (FAILED(hr))
        return hr;
    // The row is rebuilt from the node in its place.
    if (m->list && m->index > 0 && m->index < m->list->count) {
        YqList_DeleteList(m->list, m->index, 1, FALSE);
        addRow(m->list, m->index, node);
    }
    t->treeChanged = TRUE;
    return 0;
}

HRESULT removeOne(PluginsTail* t, LPCSTR path)
{
    tPLUGINTREENODE* node = resolve(t, path);
    if (!node)
        return E_INVALIDARG;
    if (isPackage(node) && !isVideo(node)) {
        const GUID id = node->data.guid;
        const HRESULT hr = FXPackage_DeletePackage(&id);
        if (FAILED(hr))
            return hr;
        // A package may stand in both "FX Chains" folders.
        while (tPLUGINTREENODE* n = PlugInTree_FindByGuid(t->tree, id)) {
            if (!isPackage(n) || FAILED(PlugInTree_DeleteChild(t->tree, n)))
                break;
        }
        t->treeChanged = TRUE;
        return 0;
    }
    if (!PlugInTree_IsFolderTreeDeletable(node))
        return E_INVALIDARG;
    const HRESULT hr = PlugInTree_DeleteChild(t->tree, node);
    if (SUCCEEDED(hr))
        t->treeChanged = TRUE;
    return hr;
}

// The paths of a delete: texts one after another, an empty one at the end.
HRESULT remove(PluginsTail* t, EXPMSG* m)
{
    if (!m->text)
        return E_INVALIDARG;
    HRESULT hr = 0;
    for (const char* p = m->text; *p && hr == 0; p += strlen(p) + 1)
        hr = removeOne(t, p);
    refreshShown(t);
    return hr;
}

HRESULT move(PluginsTail* t, EXPMSG* m)
{
    tPLUGINTREENODE* target = resolve(t, m->text2);
    HYQLIST paths = m->list;
    if (!target || !paths)
        return E_FAIL;
    std::vector<tPLUGINTREENODE*> nodes;
    for (LONG i = 0; i < paths->count; ++i) {
        LPCSTR p = reinterpret_cast<LPCSTR*>(paths->storage)[i];
        tPLUGINTREENODE* n = resolve(t, p);
        if (!n || !PlugInTree_CanMove(t->tree, target, n))
            return E_FAIL;
        nodes.push_back(n);
    }
    bool moved = false, stayed = false;
    for (tPLUGINTREENODE* n : nodes) {
        if (PlugInTree_HasChildNamed(n, target)) {
            stayed = true;
            continue;
        }
        if (SUCCEEDED(PlugInTree_MoveNode(t->tree, target, n)))
            moved = true;
    }
    if (moved) {
        t->treeChanged = TRUE;
        refreshShown(t);
    }
    if (stayed) {
        char caption[80], message[300];
        text(20361, caption, sizeof caption, "Not all items were moved");
        text(20360, message, sizeof message,
             "One or more items were not moved because they had names that already existed in the destination "
             "folder.");
        MessageBoxA(m->hwnd, message, caption, MB_OK | MB_ICONSTOP);
    }
    return moved ? 0 : E_FAIL;
}

class TreeStorage final : public IExpStorage {
public:
    explicit TreeStorage(PluginsTail* tail) : tail_(tail) { images_ = makeImages(); }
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
        PluginsTail* t = tail_;
        switch (m->code) {
        case EXPMSG_GETOPTIONS: m->value = 1; return 0;
        case EXPMSG_ENUMCHILDREN: return t ? enumChildren(t, m) : E_FAIL;
        case EXPMSG_GETPATH:
        case EXPMSG_GETDISPLAYPATH:
            if (!m->text2)
                return E_POINTER;
            lstrcpynA(m->text2, m->text ? m->text : "", MAX_PATH);
            return 0;
        case EXPMSG_GETIMAGELIST:
            if (!m->value)
                return E_POINTER;
            *reinterpret_cast<HIMAGELIST*>(m->value) = images_;
            return 0;
        case EXPMSG_FREEROW: return 0;
        case EXPMSG_RENAME: return t ? rename(t, m) : E_FAIL;
        case EXPMSG_DELETE: return t ? remove(t, m) : E_FAIL;
        case EXPMSG_NEWFOLDER: return t ? newFolder(t, m) : E_FAIL;
        case EXPMSG_MOVE: return t ? move(t, m) : E_FAIL;
        case EXPMSG_CONTEXTMENU:
        case EXPMSG_ADDFAVORITE: return 0;
        default: return EXPERR_NOTIMPL;
        }
    }
    void detach() { tail_ = nullptr; }

private:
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
        for (int i = 0; i < 5; ++i) {
            HDC dc = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
            HGDIOBJ old = SelectObject(dc, bitmap);
            RECT all = {0, 0, 16, 16};
            HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
            FillRect(dc, &all, magenta);
            DeleteObject(magenta);
            HBRUSH fill = CreateSolidBrush(colours[i]);
            HGDIOBJ oldBrush = SelectObject(dc, fill);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            if (i <= kImageOpen) {
                Rectangle(dc, 1, 3, 7, 6);
                Rectangle(dc, 1, 5, 15, 14);
            } else if (i == kImagePackage) {
                Rectangle(dc, 1, 2, 8, 9);
                Rectangle(dc, 7, 7, 15, 14);
            } else {
                RoundRect(dc, 2, 2, 14, 14, 4, 4);
            }
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(fill);
            SelectObject(dc, old);
            DeleteDC(dc);
            ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
            DeleteObject(bitmap);
        }
        ReleaseDC(nullptr, screen);
        return list;
    }
    LONG refs_ = 0;
    PluginsTail* tail_;
    HIMAGELIST images_ = nullptr;
};

// ---- the tree's life ----

void buildTree(PluginsTail* t, BOOL rebuildOnKeys)
{
    t->tree = PlugInTree_Build(rebuildOnKeys);
    t->treeChanged = FALSE;
    t->top = t->tree;
}

void saveTree(PluginsTail* t)
{
    if (t->tree && t->treeChanged) {
        PlugInTree_Save(t->tree);
        t->treeChanged = FALSE;
    }
}

void hookSave()
{
    if (g_pane)
        saveTree(tailOf(g_pane));
}

void hookRefresh()
{
    if (!g_pane)
        return;
    PluginsTail* t = tailOf(g_pane);
    if (t->closing || !t->control)
        return;
    EXPLORERSTATE state;
    SendMessageA(t->control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const tPLUGINTREENODE* shown = resolve(t, state.startPath);
    const LONG id = shown ? shown->id : 0;
    // What the user changed is kept before the tree is built again.
    saveTree(t);
    tPLUGINTREENODE* old = t->tree;
    t->tree = nullptr;
    t->top = nullptr;
    PlugInTree_Free(old);
    buildTree(t, FALSE);
    tPLUGINTREENODE* again = id && t->tree ? PlugInTree_FindById(t->tree, id) : nullptr;
    const std::string path = pathOf(t, again ? again : t->top);
    lstrcpynA(state.startPath, path.c_str(), sizeof state.startPath);
    state.storage = t->storage;
    state.patterns = nullptr;
    t->storage->AddRef();
    SendMessageA(t->control, EXM_SETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    t->storage->Release();
    refreshShown(t);
}

BOOL hookRemovePackage(REFGUID id)
{
    if (!g_pane)
        return FALSE;
    PluginsTail* t = tailOf(g_pane);
    if (!t->tree)
        return FALSE;
    while (tPLUGINTREENODE* n = PlugInTree_FindByGuid(t->tree, id)) {
        if (!isPackage(n) || FAILED(PlugInTree_DeleteChild(t->tree, n)))
            break;
    }
    t->treeChanged = TRUE;
    refreshShown(t);
    return TRUE;
}

const tPLUGINBROWSERHOOKS kHooks = {hookSave, hookRefresh, hookRemovePackage};

HYQMETRIC openState()
{
    HYQMETRIC h = nullptr;
    if (FAILED(YqMetric_Open(&h, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, kStateKey)))
        return nullptr;
    return h;
}

void saveState(PluginsTail* t)
{
    if (!t->control || !IsWindow(t->control))
        return;
    EXPLORERSTATE state;
    SendMessageA(t->control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const tPLUGINTREENODE* shown = resolve(t, state.startPath);
    if (!shown)
        return;
    BYTE bytes[kStateBytes] = {};
    Explorer_StateToBytes(&state, bytes);
    const LONG id = shown->id;
    memcpy(bytes + EXPSTATE_BYTES, &id, sizeof id);
    if (HYQMETRIC h = openState()) {
        YqSetMetricBinary(h, kStateValue, bytes, sizeof bytes);
        YqMetric_Close(h);
    }
}

// The saved view of the pane, or the defaults: the tree shown 150 wide,
// at the top folder (or the saved folder when the tree still has it).
void loadState(PluginsTail* t, EXPLORERSTATE* state)
{
    BYTE bytes[kStateBytes + 1] = {};
    DWORD got = 0;
    if (HYQMETRIC h = openState()) {
        got = YqGetMetricBinary(h, kStateValue, bytes, sizeof bytes);
        YqMetric_Close(h);
    }
    LONG id = 0;
    PluginsWnd_ReadState(bytes, got, state, &id);
    tPLUGINTREENODE* start = t->top;
    if (tPLUGINTREENODE* n = id && t->top ? PlugInTree_FindById(t->top, id) : nullptr)
        if (isFolder(n))
            start = n;
    const std::string path = start ? pathOf(t, start) : std::string();
    lstrcpynA(state->startPath, path.c_str(), sizeof state->startPath);
}

// ---- drags out of the pane ----

// The open requests of the dragged rows: a plug-in or a folder as kind 8,
// a package as kind 9, each with its record.
HYQLIST dragRequests(PluginsTail* t, HYQLIST refs)
{
    HYQLIST out = nullptr;
    for (LONG i = 0; refs && i < refs->count; ++i) {
        const EXPFILEREF* ref = reinterpret_cast<EXPFILEREF**>(refs->storage)[i];
        tPLUGINTREENODE* n = ref ? resolve(t, ref->path) : nullptr;
        if (!n)
            continue;
        if (isPackage(n)) {
            tPACKAGEDRAG d{};
            d.flags = isVideo(n) ? PCDRAG_VIDEO : 0;
            tFXPACKAGEINFO info{};
            if (!isVideo(n) && SUCCEEDED(FXPackage_GetPackageInfo(n->data.guid, &info)) && (info.flags & 1))
                d.flags |= PCDRAG_TRACK;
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

void endDrag(PluginsTail* t)
{
    if (t->drag) {
        PlugInChooser_FreeDragList(t->drag);
        t->drag = nullptr;
    }
}

LRESULT onNotify(tDOCPANE* pane, const EXPNOTIFY* n)
{
    PluginsTail* t = tailOf(pane);
    tMAINFRAME* frame = pane->pFrame;
    switch (n->hdr.code) {
    case EXN_BEGINDRAG:
    case EXN_BEGINRDRAG: {
        endDrag(t);
        t->drag = dragRequests(t, reinterpret_cast<HYQLIST>(n->data));
        if (!t->drag)
            return 0;
        if (!DropTarget_CheckFiles(frame, t->drag, DPID_PLUGINS)) {
            endDrag(t);
            return 0;
        }
        const LONG cursor = DocPane_DispatchDragOver(frame, t->drag, n->x, n->y);
        return cursor ? cursor : 32648;
    }
    case EXN_DRAGOVER:
    case EXN_RDRAGOVER: return t->drag ? DocPane_DispatchDragOver(frame, t->drag, n->x, n->y) : 32648;
    case EXN_DROP:
    case EXN_RDROP:
        if (t->drag) {
            HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            DocPane_DispatchDrop(frame, t->drag, n->x, n->y, n->hdr.code == EXN_RDROP);
            SetCursor(old);
        }
        endDrag(t);
        return 0;  // the explorer frees its own list
    case EXN_DRAGCANCEL:
    case EXN_RDRAGCANCEL:
        endDrag(t);
        DropTarget_Leave(frame);
        return 0;
    case EXN_SETFOCUS: ModalLoop_SetModelessDialog(t->control); return 0;
    case EXN_KILLFOCUS: ModalLoop_SetModelessDialog(nullptr); return 0;
    default: return 0;
    }
}

LRESULT onCreate(tDOCPANE* pane)
{
    PluginsTail* t = tailOf(pane);
    // Shift and Control held while the window opens discard the user's
    // arrangement: the tree is built fresh.
    buildTree(t, TRUE);
    if (!t->tree)
        return -1;
    TreeStorage* storage = new (std::nothrow) TreeStorage(t);
    if (!storage)
        return -1;
    storage->AddRef();
    t->storage = storage;
    EXPLORERSTATE state;
    loadState(t, &state);
    state.storage = storage;
    RECT client;
    GetClientRect(pane->hwnd, &client);
    t->control = CreateWindowExA(0, YQKRN_EXPLORER_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 0,
                                 client.right, client.bottom, pane->hwnd, (HMENU)(INT_PTR)kControlId, App_GetInstance(),
                                 &state);
    g_pane = pane;
    PlugInChooser_SetBrowserHooks(&kHooks);
    return 0;
}

void onDestroy(tDOCPANE* pane)
{
    PluginsTail* t = tailOf(pane);
    t->closing = TRUE;
    endDrag(t);
    saveState(t);
    if (t->control)
        DestroyWindow(t->control);
    t->control = nullptr;
    if (g_pane == pane) {
        g_pane = nullptr;
        PlugInChooser_SetBrowserHooks(nullptr);
    }
    if (t->storage) {
        static_cast<TreeStorage*>(t->storage)->detach();
        t->storage->Release();
        t->storage = nullptr;
    }
    const BOOL changed = t->treeChanged;
    if (changed)
        PlugInTree_Save(t->tree);
    PlugInTree_Free(t->tree);
    t->tree = t->top = nullptr;
    if (changed)
        PlugInCatalog_Rescan();
}

LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    PluginsTail* t = tailOf(pane);
    switch (message) {
    case WM_CREATE: return onCreate(pane);
    case WM_DESTROY: onDestroy(pane); return 0;
    case WM_SIZE:
        if (t->control)
            MoveWindow(t->control, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (t->control)
            SetFocus(t->control);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == 600) {
            refreshShown(t);
            return 0;
        }
        if (panes::explorerCommand(t->control, wParam))
            return 0;
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    case WM_NOTIFY: {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->idFrom == kControlId)
            return onNotify(pane, reinterpret_cast<const EXPNOTIFY*>(lParam));
        return 0;
    }
    default: return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

LRESULT attach(tDOCPANE* pane, HWND window)
{
    panes::attachExplorer(tailOf(pane)->control, window);
    return 0;
}

// Nothing dropped from elsewhere lands in the browser.
LONG drop(tDOCPANE*, HYQLIST, int, int, int code)
{
    if (code == DPDROP_OVER)
        return 32648;
    return code == DPDROP_DROP ? 1 : 0;
}

const tDOCPANECLASS kClass = {handler, attach, nullptr, nullptr, nullptr, drop};

}  // namespace

BOOL PluginsWnd_ReadState(const BYTE* bytes, DWORD size, EXPLORERSTATE* state, LONG* folderId)
{
    if (!state)
        return FALSE;
    memset(state, 0, sizeof(*state));
    if (folderId)
        *folderId = 0;
    EXPLORERSTATE saved;
    const BOOL taken = bytes && size == kStateBytes && Explorer_StateFromBytes(bytes, EXPSTATE_BYTES, &saved);
    if (taken) {
        state->flags = saved.flags & 0x7;
        state->treeWidth = saved.treeWidth;
        state->regionSplit = saved.regionSplit;
        LONG id = 0;
        memcpy(&id, bytes + EXPSTATE_BYTES, sizeof id);
        if (folderId)
            *folderId = id;
    } else {
        state->flags = EXPSF_KNOWNONLY | EXPSF_TREE;
        state->treeWidth = 150;
    }
    state->flags |= EXPSF_TREE;
    if (state->treeWidth <= 0)
        state->treeWidth = 150;
    return taken;
}

const tDOCPANECLASS* PluginsWnd_Class(void) { return &kClass; }

LONG PluginsWnd_TailSize(void) { return (LONG)sizeof(PluginsTail); }

HWND PluginsWnd_Control(void) { return g_pane ? tailOf(g_pane)->control : nullptr; }

tPLUGINTREENODE* PluginsWnd_Tree(void) { return g_pane ? tailOf(g_pane)->tree : nullptr; }

BOOL PluginsWnd_TreeChanged(void) { return g_pane ? tailOf(g_pane)->treeChanged : FALSE; }
