// plugintree.cpp - the plug-in tree: folders of installed audio effects and
// saved effect packages, cached in the user's settings and reconciled with
// what is installed on every build.  UI thread only (talun/plugintree.h).
#include "talun/plugintree.h"
#include "talun/viewservices.h"
#include "talunk/fxpackage.h"
#include "chooserinternal.h"
#include "talun/pluginchooser.h"
#include <new>
#include <stdlib.h>
#include <string.h>

// Builds a tree of plug-ins and packages in memory and keeps it as numbered values in the
// settings. PlugInTree_Build either creates the standard folders with AddInstalled and saves them,
// or loads the stored tree, drops entries no longer installed and merges in new ones. A parent
// owns its children through a list of pointers, and nodes hold no link upwards, so parents are
// found by searching from the root. New nodes take ids from a stored counter. saveWalk and
// loadWalk must visit values in the same order, because nothing but that order says what a value
// means.
const GUID PTG_AUDIO = {0x5A800154, 0x82FB, 0x11D2, {0x95, 0xF1, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
// The folder GUIDs are written with the tree and looked up again when merging. Changing one would
// leave folders in stored trees unfound, and new entries would no longer reach them.
const GUID PTG_EFFECTS = {0xA7C6ED01, 0x8337, 0x11D2, {0x95, 0xF2, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
const GUID PTG_PACKAGES = {0xB906BF4E, 0xAF18, 0x11D2, {0x9D, 0xD4, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x1E}};
const GUID PTG_TRACK = {0xA5698AA7, 0xE6D2, 0x11D2, {0x9E, 0x3D, 0x00, 0xA0, 0xC9, 0x81, 0x8F, 0x8B}};
const GUID PTG_TRACKEFFECTS = {0xA7C6ED02, 0x8337, 0x11D2, {0x95, 0xF2, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
const GUID PTG_TRACKPACKAGES = {0xBF4881E5, 0xDA42, 0x11D2, {0x9E, 0x32, 0x00, 0xA0, 0xC9, 0x81, 0x8F, 0x8B}};
const GUID PTG_VIDEO = {0x5A800157, 0x82FB, 0x11D2, {0x95, 0xF1, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};

namespace {

constexpr UINT kIdsRoot = 20364;
constexpr UINT kIdsAudio = 20365;
constexpr UINT kIdsFx = 20366;
constexpr UINT kIdsChains = 20367;
constexpr UINT kIdsTrack = 20368;
constexpr UINT kIdsNewFolder = 20342;
constexpr LONG kIdValue = 2;          // "B2" under the id counter's key
// Values 0 and 1 under the same key hold the completion flag and the layout number, so the walk
// must not start lower.
constexpr LONG kFirstWalkValue = 2;   // the tree's values start here
// A stored tree larger than this is damaged: the read stops there.
constexpr DWORD kMaxChildren = 4096;
constexpr LONG kMaxDepth = 64;

// Null means that systemKeys decides.
PLUGINTREEKEYPROC g_keyProc = nullptr;

BOOL systemKeys()
{
    // GetAsyncKeyState sets the top bit while a key is down, which makes the SHORT negative. Both
    // keys have to be held.
    return GetAsyncKeyState(VK_SHIFT) < 0 && GetAsyncKeyState(VK_CONTROL) < 0;
}

// Hands out the stored counter and stores the next one: with 57 stored, the caller gets 57 and 58
// is written. An absent or wrongly sized counter starts at PTREE_FIRSTID. The write comes before
// the id is handed out, so a failed write cannot lead to the same id being given twice.
HRESULT newNodeId(LONG* id)
{
    mixer::TreeMetric m(PTREE_KEY_NEXTID);
    if (!m.h)
        return E_FAIL;
    DWORD value = 0;
    if (YqGetMetricBinary(m.h, kIdValue, &value, sizeof value) != sizeof value)
        value = PTREE_FIRSTID;
    DWORD next = value + 1;
    HRESULT hr = YqSetMetricBinary(m.h, kIdValue, &next, sizeof next);
    if (FAILED(hr))
        return hr;
    *id = (LONG)value;
    return S_OK;
}

// Makes an unattached node with zeroed fields and no child list. The caller owns it until
// appendChild succeeds, and frees it with PlugInTree_Free.
tPLUGINTREENODE* newNode(const tPLUGINTREEDATA* data, LONG id)
{
    tPLUGINTREENODE* n = static_cast<tPLUGINTREENODE*>(calloc(1, sizeof(tPLUGINTREENODE)));
    if (!n)
        return nullptr;
    n->id = id;
    if (data)
        n->data = *data;
    // Terminates the name even if the caller's array was full.
    n->data.name[sizeof n->data.name - 1] = 0;
    return n;
}

HRESULT appendChild(tPLUGINTREENODE* parent, tPLUGINTREENODE* child)
{
    // The list is created with the first child, so a null list simply means a leaf. On failure the
    // child still belongs to the caller.
    if (!parent->children) {
        HRESULT hr = YqList_CreateExZ(&parent->children, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
    }
    return YqList_InsertList(parent->children, parent->children->count, &child, 1);
}

// Gives the position in the direct children, or -1 if child is not among them.
LONG indexOf(const tPLUGINTREENODE* parent, const tPLUGINTREENODE* child)
{
    for (LONG i = 0; i < PlugInTree_GetChildCount(parent); ++i)
        if (PlugInTree_GetChild(parent, i) == child)
            return i;
    return -1;
}

// A node counts as inside itself. Moves rely on that to refuse both the node and its descendants
// as a target.
bool isInside(const tPLUGINTREENODE* node, const tPLUGINTREENODE* inner)
{
    if (node == inner)
        return true;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        if (isInside(PlugInTree_GetChild(node, i), inner))
            return true;
    return false;
}

// Goes through PlugInTree_AddChild, so a null parent yields null and the nested calls in
// AddInstalled need no checks between them.
tPLUGINTREENODE* addFolder(tPLUGINTREENODE* parent, UINT nameId, const char* fallback, REFGUID guid, DWORD flags)
{
    tPLUGINTREEDATA d{};
    d.guid = guid;
    mixer::loadText(nameId, d.name, sizeof d.name, fallback);
    d.flags = flags;
    return PlugInTree_AddChild(parent, &d);
}

// The packages the host lists, for the reconciliation of a stored tree.
struct PackageList {
    tFXPACKAGEINFO* items = nullptr;
    ULONG count = 0;
    bool ok = false;
    PackageList()
    {
        IEnumYQFXPackage* e = nullptr;
        if (FAILED(FXPackage_CreateEnumerator(&e)) || !e)
            return;
        ok = true;
        ULONG capacity = 0;
        for (;;) {
            tFXPACKAGEINFO info{};
            ULONG got = 0;
            if (e->Next(1, &info, &got) != S_OK || got != 1)
                break;
            if (count == capacity) {
                ULONG grown = capacity ? capacity * 2 : 16;
                // The result goes to p first: if realloc fails, items still points to the old
                // block, which stays usable and is freed later. Capacity goes 16, 32, 64.
                void* p = realloc(items, grown * sizeof(tFXPACKAGEINFO));
                if (!p)
                    break;
                items = static_cast<tFXPACKAGEINFO*>(p);
                capacity = grown;
            }
            items[count++] = info;
        }
        e->Release();
    }
    ~PackageList() { free(items); }
    PackageList(const PackageList&) = delete;
    PackageList& operator=(const PackageList&) = delete;
    bool has(REFGUID id) const
    {
        for (ULONG i = 0; i < count; ++i)
            if (IsEqualGUID(items[i].id, id))
                return true;
        return false;
    }
};

// The numbering walk, writing.
HRESULT saveWalk(HYQMETRIC m, const tPLUGINTREENODE* node, LONG* value)
{
    DWORD id = (DWORD)node->id;
    HRESULT hr = YqSetMetricBinary(m, (*value)++, &id, sizeof id);
    if (FAILED(hr))
        return hr;
    const LONG n = PlugInTree_GetChildCount(node);
    hr = YqSetMetric(m, (*value)++, (DWORD)n);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < n; ++i) {
        const tPLUGINTREENODE* c = PlugInTree_GetChild(node, i);
        hr = YqSetMetricBinary(m, (*value)++, &c->data.guid, sizeof(GUID));
        if (SUCCEEDED(hr))
            hr = YqSetMetricString(m, (*value)++, c->data.name);
        // Only the low eight flag bits are stored. The installed pointer is not written, as it is
        // valid for this run alone.
        if (SUCCEEDED(hr))
            hr = YqSetMetric(m, (*value)++, c->data.flags & 0xFF);
        if (SUCCEEDED(hr))
            hr = saveWalk(m, c, value);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The numbering walk, reading into node (null: the stored subtree is read
// past and dropped).  A stored count is trusted only as far as the values
// exist: a missing value ends the level, so a damaged count cannot make
// the read run on.
void loadWalk(HYQMETRIC m, tPLUGINTREENODE* node, LONG* value, const PackageList& packages, LONG depth)
{
    DWORD id = 0;
    // The id stays 0 if the value cannot be read.
    YqGetMetricBinary(m, (*value)++, &id, sizeof id);
    if (node)
        node->id = (LONG)id;
    const LONG countValue = (*value)++;
    DWORD n = YqGetMetric(m, countValue);
    // Bounds the recursion, which otherwise would go as deep as the stored counts say.
    if (depth > kMaxDepth)
        n = 0;
    else if (n > kMaxChildren)
        n = kMaxChildren;
    for (DWORD i = 0; i < n; ++i) {
        tPLUGINTREEDATA d{};
        const LONG guidValue = (*value)++;
        // Tested before the name and flags are read, since the GUID is the first value of a child.
        if (YqDoesMetricExist(m, guidValue, REG_BINARY) != S_OK)
            break;
        YqGetMetricBinary(m, guidValue, &d.guid, sizeof(GUID));
        YqGetMetricStringEx(m, (*value)++, d.name, 260, "", TRUE);
        d.flags = YqGetMetric(m, (*value)++) & 0xFF;
        if (d.flags & PTN_FOLDER) {
            // Folders stay as stored.
        } else if (d.flags & PTN_PACKAGE) {
            if (!(d.flags & PTN_VIDEO) && !packages.has(d.guid))
                d.flags |= PTN_MISSING;
        } else {
            // The catalogue is asked anew on each load, both for the pointer and for the flag. A
            // stored flag for a plug-in is therefore overwritten by what is installed now.
            d.installed = PlugInCatalog_FindInstalled(d.guid, (d.flags & PTN_VIDEO) != 0);
            if (d.installed)
                d.flags &= ~PTN_MISSING;
            else
                d.flags |= PTN_MISSING;
        }
        tPLUGINTREENODE* child = nullptr;
        if (node && !(d.flags & PTN_MISSING)) {
            // Id 0 is a placeholder: the recursive call below reads the stored id into the child.
            // Loading thus keeps ids and uses up none from the counter.
            child = newNode(&d, 0);
            if (child && FAILED(appendChild(node, child))) {
                PlugInTree_Free(child);
                child = nullptr;
            }
        }
        loadWalk(m, child, value, packages, depth + 1);
    }
}

bool hasClass(tPLUGINTREENODE* folder, REFGUID guid)
{
    // The folder itself has a built-in GUID, never a class id.
    return folder && PlugInTree_FindByGuid(folder, guid) != nullptr;
}

// Looks one level down only. The package folders are created without PTN_SUBFOLDERS, so their
// entries sit directly beneath them.
bool hasDirectChildGuid(tPLUGINTREENODE* folder, REFGUID guid)
{
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        if (IsEqualGUID(PlugInTree_GetChild(folder, i)->data.guid, guid))
            return true;
    return false;
}

void addEntry(tPLUGINTREENODE* folder, REFGUID guid, LPCSTR name, DWORD flags, void* installed)
{
    // Lets AddInstalled pass a folder that was not found in a stored tree.
    if (!folder)
        return;
    tPLUGINTREEDATA d{};
    d.guid = guid;
    lstrcpynA(d.name, name, 260);
    d.flags = flags;
    d.installed = installed;
    PlugInTree_AddChild(folder, &d);
}

// Removes matching entries at any depth but leaves folders, which are searched instead. The loop
// runs backwards because a deletion shifts the later children down; going forwards, the next one
// would be skipped.
void removeAllWithGuid(tPLUGINTREENODE* root, tPLUGINTREENODE* node, REFGUID guid)
{
    for (LONG i = PlugInTree_GetChildCount(node) - 1; i >= 0; --i) {
        tPLUGINTREENODE* c = PlugInTree_GetChild(node, i);
        if (IsEqualGUID(c->data.guid, guid) && !(c->data.flags & PTN_FOLDER))
            PlugInTree_DeleteChild(root, c);
        else
            removeAllWithGuid(root, c, guid);
    }
}

}  // namespace

void PlugInTree_SetKeyProc(PLUGINTREEKEYPROC proc)
{
    g_keyProc = proc;
}

// Creates a node with a new id and appends it; the parent owns the result. With null data the node
// has empty fields. An id taken for a node that then fails is not given back, so ids may have
// gaps.
tPLUGINTREENODE* PlugInTree_AddChild(tPLUGINTREENODE* parent, const tPLUGINTREEDATA* data)
{
    if (!parent)
        return nullptr;
    LONG id = 0;
    if (FAILED(newNodeId(&id)))
        return nullptr;
    tPLUGINTREENODE* n = newNode(data, id);
    if (!n)
        return nullptr;
    if (FAILED(appendChild(parent, n))) {
        PlugInTree_Free(n);
        return nullptr;
    }
    return n;
}

// Frees the node and its subtree, children before the list that names them. It does not unlink the
// node from its parent, so an attached node has to go through PlugInTree_DeleteChild.
HRESULT PlugInTree_Free(tPLUGINTREENODE* node)
{
    if (!node)
        return E_POINTER;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        PlugInTree_Free(PlugInTree_GetChild(node, i));
    if (node->children)
        YqList_Destroy(node->children);
    free(node);
    return S_OK;
}

// Answers -1 for null and 0 for a leaf. Loops of the form i < count run zero times for both, which
// lets the recursive functions do without a null check there.
LONG PlugInTree_GetChildCount(const tPLUGINTREENODE* node)
{
    if (!node)
        return -1;
    return node->children ? node->children->count : 0;
}

tPLUGINTREENODE* PlugInTree_GetChild(const tPLUGINTREENODE* node, LONG index)
{
    if (!node || !node->children || index < 0 || index >= node->children->count)
        return nullptr;
    // The cast matches the element size given when the list is created, one pointer per child.
    return reinterpret_cast<tPLUGINTREENODE**>(node->children->storage)[index];
}

HRESULT PlugInTree_GetData(const tPLUGINTREENODE* node, tPLUGINTREEDATA* data)
{
    if (!node || !data)
        return E_POINTER;
    *data = node->data;
    return S_OK;
}

// Replaces the data only; id, children and place in the tree stay. The stored tree changes with
// the next PlugInTree_Save.
HRESULT PlugInTree_SetData(tPLUGINTREENODE* node, const tPLUGINTREEDATA* data)
{
    if (!node || !data)
        return E_POINTER;
    node->data = *data;
    node->data.name[sizeof node->data.name - 1] = 0;
    return S_OK;
}

// Searches depth first, the node itself before its children, and returns the first match. An
// effect can sit under both the general and the track folder, so start at the folder that is
// meant.
tPLUGINTREENODE* PlugInTree_FindByGuid(tPLUGINTREENODE* node, REFGUID guid)
{
    if (!node)
        return nullptr;
    if (IsEqualGUID(node->data.guid, guid))
        return node;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(PlugInTree_GetChild(node, i), guid))
            return f;
    return nullptr;
}

tPLUGINTREENODE* PlugInTree_FindById(tPLUGINTREENODE* node, LONG id)
{
    if (!node)
        return nullptr;
    if (node->id == id)
        return node;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        if (tPLUGINTREENODE* f = PlugInTree_FindById(PlugInTree_GetChild(node, i), id))
            return f;
    return nullptr;
}

// Compares pointers on the way down from root. The root itself has no parent and gives null, which
// is what keeps DeleteChild and MoveNode from touching it.
tPLUGINTREENODE* PlugInTree_FindParent(tPLUGINTREENODE* root, const tPLUGINTREENODE* node)
{
    if (!root || !node)
        return nullptr;
    for (LONG i = 0; i < PlugInTree_GetChildCount(root); ++i) {
        tPLUGINTREENODE* c = PlugInTree_GetChild(root, i);
        if (c == node)
            return root;
        if (tPLUGINTREENODE* f = PlugInTree_FindParent(c, node))
            return f;
    }
    return nullptr;
}

HRESULT PlugInTree_DeleteChild(tPLUGINTREENODE* root, tPLUGINTREENODE* node)
{
    tPLUGINTREENODE* parent = PlugInTree_FindParent(root, node);
    if (!parent)
        return E_FAIL;
    // Unlinks before freeing, so the list never holds a pointer to a freed node. FindParent has
    // found the node here, so indexOf cannot return -1.
    YqList_DeleteList(parent->children, indexOf(parent, node), 1, FALSE);
    PlugInTree_Free(node);
    return S_OK;
}

// Appends the node to the end of newParent, keeping its id and subtree. Moving into itself or a
// descendant is refused, since that would cut the branch off from the root.
HRESULT PlugInTree_MoveNode(tPLUGINTREENODE* root, tPLUGINTREENODE* newParent, tPLUGINTREENODE* node)
{
    tPLUGINTREENODE* parent = PlugInTree_FindParent(root, node);
    if (!parent || !newParent || isInside(node, newParent))
        return E_FAIL;
    HRESULT hr = S_OK;
    if (!newParent->children)
        hr = YqList_CreateExZ(&newParent->children, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    YqList_DeleteList(parent->children, indexOf(parent, node), 1, FALSE);
    // The count is read after the removal, which matters when both parents are the same: with 3
    // children, 2 remain and the node goes to position 2.
    hr = YqList_InsertList(newParent->children, newParent->children->count, &node, 1);
    // Puts the node back under its old parent, though at the end and not at its former place.
    if (FAILED(hr))
        YqList_InsertList(parent->children, parent->children->count, &node, 1);
    return hr;
}

// Copies through PlugInTree_AddChild, so the copies have new ids while names, GUIDs and flags are
// the same.
tPLUGINTREENODE* PlugInTree_CopySubtree(tPLUGINTREENODE* newParent, const tPLUGINTREENODE* source)
{
    if (!newParent || !source)
        return nullptr;
    tPLUGINTREENODE* copy = PlugInTree_AddChild(newParent, &source->data);
    if (!copy)
        return nullptr;
    for (LONG i = 0; i < PlugInTree_GetChildCount(source); ++i)
        PlugInTree_CopySubtree(copy, PlugInTree_GetChild(source, i));
    return copy;
}

// Climbs from the node to the nearest folder with a GUID of its own. Folders made by the user have
// a null GUID and are passed over, so an effect in a user folder below the FX folder gives
// PTG_EFFECTS. The root is not considered.
GUID PlugInTree_GetSectionId(tPLUGINTREENODE* root, tPLUGINTREENODE* node)
{
    for (tPLUGINTREENODE* n = node; n && n != root; n = PlugInTree_FindParent(root, n))
        if ((n->data.flags & PTN_FOLDER) && !IsEqualGUID(n->data.guid, GUID_NULL))
            return n->data.guid;
    return GUID_NULL;
}

// Allows a move only into a folder that takes subfolders, within the same section, and never for a
// built-in node. An effect under PTG_EFFECTS thus cannot go to PTG_TRACKEFFECTS. A target that
// already is the parent, or lies inside the node, is refused too.
int PlugInTree_CanMove(tPLUGINTREENODE* root, tPLUGINTREENODE* target, tPLUGINTREENODE* node)
{
    if (!root || !target || !node)
        return 0;
    if (!(target->data.flags & PTN_SUBFOLDERS) || (node->data.flags & PTN_BUILTIN))
        return 0;
    if (!IsEqualGUID(PlugInTree_GetSectionId(root, target), PlugInTree_GetSectionId(root, node)))
        return 0;
    if (PlugInTree_FindParent(root, node) == target || isInside(node, target))
        return 0;
    return 1;
}

int PlugInTree_HasChildName(const tPLUGINTREENODE* folder, LPCSTR name)
{
    // The comparison ignores case, so "Reverb" and "reverb" count as the same name.
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        if (lstrcmpiA(PlugInTree_GetChild(folder, i)->data.name, name) == 0)
            return 1;
    return 0;
}

int PlugInTree_HasChildNamed(const tPLUGINTREENODE* node, const tPLUGINTREENODE* folder)
{
    return node && folder ? PlugInTree_HasChildName(folder, node->data.name) : 0;
}

tPLUGINTREENODE* PlugInTree_AddNewFolder(tPLUGINTREENODE* folder)
{
    if (!folder)
        return nullptr;
    // Shorter than the 260 characters of a node name, which leaves room for the number: 199
    // characters plus " (100000)" make 208.
    char base[200];
    mixer::loadText(kIdsNewFolder, base, sizeof base, "New Folder");
    tPLUGINTREEDATA d{};
    lstrcpynA(d.name, base, sizeof d.name);
    // Numbering starts at 2: if "New Folder" is taken the next try is "New Folder (2)". The limit
    // ends the search when no free name turns up.
    for (int n = 2; PlugInTree_HasChildName(folder, d.name); ++n) {
        if (n > 100000)
            return nullptr;
        wsprintfA(d.name, "%s (%d)", base, n);
    }
    d.flags = PTN_FOLDER | PTN_SUBFOLDERS;
    return PlugInTree_AddChild(folder, &d);
}

// True only for a user folder that holds nothing but such folders at any depth, including an empty
// one. A single plug-in or package anywhere below makes it 0.
int PlugInTree_IsFolderTreeDeletable(const tPLUGINTREENODE* node)
{
    if (!node || !(node->data.flags & PTN_FOLDER) || (node->data.flags & PTN_BUILTIN))
        return 0;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        if (!PlugInTree_IsFolderTreeDeletable(PlugInTree_GetChild(node, i)))
            return 0;
    return 1;
}

// A folder or package changes its name in the tree alone, and a video entry is refused. For an
// audio plug-in the registered name is changed first; if that fails, the node and the catalogue
// keep the old one.
HRESULT PlugInTree_RenameNode(tPLUGINTREENODE* node, LPCSTR name)
{
    if (!node || !name)
        return E_POINTER;
    const DWORD f = node->data.flags;
    if (f & PTN_FOLDER) {
        lstrcpynA(node->data.name, name, 260);
        return S_OK;
    }
    if (f & PTN_VIDEO)
        return E_NOTIMPL;
    if (f & PTN_PACKAGE) {
        lstrcpynA(node->data.name, name, 260);
        return S_OK;
    }
    HRESULT hr = YqPlugIn_Rename(YQPLUGIN_DIRECTX, &node->data.guid, name);
    if (FAILED(hr))
        return hr;
    lstrcpynA(node->data.name, name, 260);
    if (tPLUGINNODE* entry = static_cast<tPLUGINNODE*>(PlugInCatalog_FindInstalled(node->data.guid, FALSE)))
        lstrcpynA(entry->name, name, sizeof entry->name);
    mixer::refreshPluginNames();
    return S_OK;
}

// Adds a mark without removing earlier ones. FindMarked returns the first in tree order, so
// ClearMarks has to run before when one particular node is to be found.
void PlugInTree_Mark(tPLUGINTREENODE* node)
{
    if (node)
        node->data.flags |= PTN_MARK;
}

void PlugInTree_ClearMarks(tPLUGINTREENODE* node)
{
    if (!node)
        return;
    node->data.flags &= ~PTN_MARK;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        PlugInTree_ClearMarks(PlugInTree_GetChild(node, i));
}

tPLUGINTREENODE* PlugInTree_FindMarked(tPLUGINTREENODE* node)
{
    if (!node)
        return nullptr;
    if (node->data.flags & PTN_MARK)
        return node;
    for (LONG i = 0; i < PlugInTree_GetChildCount(node); ++i)
        if (tPLUGINTREENODE* f = PlugInTree_FindMarked(PlugInTree_GetChild(node, i)))
            return f;
    return nullptr;
}

BOOL PlugInTree_IsCacheValid(void)
{
    mixer::TreeMetric m(PTREE_KEY_TREE);
    if (!m.h)
        return FALSE;
    // Value 0 is nonzero only after a finished save, and value 1 must match the current layout. A
    // tree stored in another layout is therefore rebuilt instead of being misread.
    return YqGetMetric(m.h, 0) != 0 && YqGetMetric(m.h, 1) == PTREE_LAYOUT;
}

// Writes the walk first, then the layout, then the flag. If a step fails, the flag is not set
// again and the next build does not use the half-written tree.
HRESULT PlugInTree_Save(tPLUGINTREENODE* root)
{
    if (!root)
        return E_POINTER;
    mixer::TreeMetric m(PTREE_KEY_TREE);
    if (!m.h)
        return E_FAIL;
    // The tree is complete only once value 0 is written again at the end.
    YqSetMetric(m.h, 0, 0);
    LONG value = kFirstWalkValue;
    HRESULT hr = saveWalk(m.h, root, &value);
    if (SUCCEEDED(hr))
        hr = YqSetMetric(m.h, 1, PTREE_LAYOUT);
    if (SUCCEEDED(hr))
        hr = YqSetMetric(m.h, 0, 1);
    return hr;
}

// Appends the stored children to root, so root should come in without any. Success means that the
// key was opened; a walk cut short by absent values also returns S_OK.
HRESULT PlugInTree_Load(tPLUGINTREENODE* root)
{
    if (!root)
        return E_POINTER;
    mixer::TreeMetric m(PTREE_KEY_TREE);
    if (!m.h)
        return E_FAIL;
    PackageList packages;
    LONG value = kFirstWalkValue;
    loadWalk(m.h, root, &value, packages, 0);
    return S_OK;
}

// Without merge it creates the standard folders and fills them; with merge it looks the folders up
// and adds only what they lack. Effects are searched at any depth, so one the user moved to a
// subfolder is not added a second time.
HRESULT PlugInTree_AddInstalled(tPLUGINTREENODE* root, BOOL merge)
{
    if (!root)
        return E_POINTER;
    tPLUGINTREENODE *audio = nullptr, *fx = nullptr, *chains = nullptr, *track = nullptr, *trackFx = nullptr,
                    *trackChains = nullptr;
    const DWORD builtin = PTN_FOLDER | PTN_BUILTIN;
    if (!merge) {
        audio = addFolder(root, kIdsAudio, "Audio", PTG_AUDIO, builtin);
        fx = addFolder(audio, kIdsFx, "FX", PTG_EFFECTS, builtin | PTN_SUBFOLDERS);
        chains = addFolder(audio, kIdsChains, "FX Chains", PTG_PACKAGES, builtin);
        track = addFolder(audio, kIdsTrack, "Track Enabled", PTG_TRACK, builtin);
        trackFx = addFolder(track, kIdsFx, "FX", PTG_TRACKEFFECTS, builtin | PTN_SUBFOLDERS);
        trackChains = addFolder(track, kIdsChains, "FX Chains", PTG_TRACKPACKAGES, builtin);
    } else {
        // A folder that is not found stays null, and the tests below then skip it.
        fx = PlugInTree_FindByGuid(root, PTG_EFFECTS);
        chains = PlugInTree_FindByGuid(root, PTG_PACKAGES);
        trackFx = PlugInTree_FindByGuid(root, PTG_TRACKEFFECTS);
        trackChains = PlugInTree_FindByGuid(root, PTG_TRACKPACKAGES);
    }
    for (tPLUGINNODE* e = PlugInCatalog_GetAudioList(); e; e = e->next) {
        if (e->kind != 4)
            continue;
        char name[260];
        lstrcpynA(name, e->name, 260);
        const bool track = PlugInChooser_IsTrackPlugin(e) != FALSE;
        if (!merge || (fx && !hasClass(fx, e->clsid))) {
            addEntry(fx, e->clsid, name, 0, e);
            if (track)
                addEntry(trackFx, e->clsid, name, 0, e);
        } else if (track && trackFx && !hasClass(trackFx, e->clsid)) {
            addEntry(trackFx, e->clsid, name, 0, e);
        }
    }
    IEnumYQFXPackage* packages = nullptr;
    if (SUCCEEDED(FXPackage_CreateEnumerator(&packages)) && packages) {
        for (;;) {
            tFXPACKAGEINFO info{};
            ULONG got = 0;
            if (packages->Next(1, &info, &got) != S_OK || got != 1)
                break;
            // Terminates the name before it is copied as a string.
            info.name[sizeof info.name - 1] = 0;
            if (!merge || (chains && !hasDirectChildGuid(chains, info.id)))
                addEntry(chains, info.id, info.name, PTN_PACKAGE, nullptr);
            // Bit 0 of the flags puts the package under the track folder as well, as a second node
            // with its own id.
            if ((info.flags & 1) && (!merge || (trackChains && !hasDirectChildGuid(trackChains, info.id))))
                addEntry(trackChains, info.id, info.name, PTN_PACKAGE, nullptr);
        }
        packages->Release();
    }
    return S_OK;
}

// Returns a tree the caller owns and frees with PlugInTree_Free. A full build replaces the stored
// tree, including folders the user made; a merged tree is returned without being saved here.
tPLUGINTREENODE* PlugInTree_Build(BOOL rebuildOnKeys)
{
    // Runs before the cache is read, so that it comes ahead of both the validity test and the
    // load.
    mixer::saveDockedTree();
    tPLUGINTREEDATA d{};
    d.flags = PTN_FOLDER | PTN_BUILTIN;
    mixer::loadText(kIdsRoot, d.name, sizeof d.name, "Plug-Ins");
    // Id 0 is replaced by the stored id when a tree is loaded. The root's name and flags are not
    // stored, so they are set here each time.
    tPLUGINTREENODE* root = newNode(&d, 0);
    if (!root)
        return nullptr;
    // The keys are looked at only if the caller allows it, and a proc that has been set takes the
    // place of systemKeys.
    const BOOL keys = rebuildOnKeys && (g_keyProc ? g_keyProc() : systemKeys());
    if (!PlugInTree_IsCacheValid() || keys) {
        PlugInTree_AddInstalled(root, FALSE);
        PlugInTree_Save(root);
    } else if (SUCCEEDED(PlugInTree_Load(root))) {
        PlugInTree_AddInstalled(root, TRUE);
    }
    return root;
}

namespace mixer {

// Removes the package from the general and the track folder in one pass. Only the tree in memory
// changes; it takes a PlugInTree_Save to carry this into the settings.
void removePackageNodes(tPLUGINTREENODE* root, REFGUID id)
{
    removeAllWithGuid(root, root, id);
}

}  // namespace mixer
