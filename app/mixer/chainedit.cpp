// chainedit.cpp - the chain a modal plug-in chooser edits: a list of chain
// entries (class id, name, saved state, bypass block) that every change
// hands to the graph at once, the copy taken when the chooser opened (for
// Cancel and for telling whether OK changed anything), and effect packages
// loaded into and saved from the graph.  UI thread (chooserinternal.h).
#include "chooserinternal.h"
#include "talun/engine.h"
#include "talun/viewservices.h"
#include "talun/fxchain.h"
#include "talunk/fxpackage.h"
#include "talun/results.h"
#include <limits.h>
#include <string.h>

namespace mixer {
namespace {

constexpr UINT kIdsPackageEmpty = 20315;
constexpr HRESULT kPackageFailed = (HRESULT)0x8004E031L;
constexpr int kAskStyle = 0x13B;
// The answers editorLoadPackage acts on: retry loads the package a second time, delete puts the
// edited list back and sets *deleteAsked, and any other value only puts the list back.
constexpr int kAnswerRetry = 6;
constexpr int kAnswerDelete = 101;

// A negative maxCount means no limit, which is how editorRoom reads it. Null comes back when the
// record or its list cannot be allocated, and then neither is left behind.
tCHAINDESC* newDesc(LONG maxCount)
{
    tCHAINDESC* d = static_cast<tCHAINDESC*>(GlobalAlloc(GPTR, sizeof(tCHAINDESC)));
    if (!d)
        return nullptr;
    // Each item is one pointer to an entry, which is why entryAt reads the storage as an array of
    // tCHAINENTRY*.
    if (FAILED(YqList_CreateExZ(&d->items, sizeof(void*), 0, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr))) {
        GlobalFree(d);
        return nullptr;
    }
    d->maxCount = maxCount;
    return d;
}

// Null for a null list or an index outside 0..count-1, so callers can pass a selection unchecked.
// The pointer is to the list's own entry and must not be kept past its removal.
tCHAINENTRY* entryAt(const tCHAINDESC* d, LONG i)
{
    if (!d || !d->items || i < 0 || i >= d->items->count)
        return nullptr;
    return reinterpret_cast<tCHAINENTRY**>(d->items->storage)[i];
}

// Pointers and sizes are cleared together, so a second call on the same entry does nothing.
void freeBlobs(tCHAINENTRY* e)
{
    if (e->data)
        GlobalFree(e->data);
    if (e->flags)
        GlobalFree(e->flags);
    e->data = nullptr;
    e->flags = nullptr;
    e->dataSize = 0;
    e->flagsSize = 0;
}

// Frees the entries' blobs (unless shared), the entries and the record.
void freeDesc(tCHAINDESC* d, bool blobs)
{
    if (!d)
        return;
    // The blobs go first: the entries hold the only pointers to them and are gone once the list is
    // destroyed.
    if (blobs)
        for (LONG i = 0; d->items && i < d->items->count; ++i)
            freeBlobs(entryAt(d, i));
    if (d->items)
        YqList_Destroy(d->items);
    GlobalFree(d);
}

// A null source gives null, but a non-null source of size 0 still gets a one-byte block. That
// keeps "present but empty" apart from "absent": copyDesc would otherwise take it for a failed
// allocation and editorDiffers for a change.
void* dupBlock(const void* source, DWORD size)
{
    if (!source)
        return nullptr;
    void* p = GlobalAlloc(GPTR, size ? size : 1);
    if (p && size)
        memcpy(p, source, size);
    return p;
}

// Only the entry record goes into the list; its blob pointers go along as they are, and on failure
// the blobs are still the caller's to free. An index of -1, or 7 in a list of 3, becomes 3, the
// end.
HRESULT append(tCHAINDESC* d, const tCHAINENTRY& e, LONG at = -1)
{
    const LONG index = at < 0 || at > d->items->count ? d->items->count : at;
    HRESULT hr = YqList_AllocAndInsertItem(d->items, &e, sizeof e, index, nullptr);
    // The record's count repeats the list's own and has to follow each insertion or removal.
    if (SUCCEEDED(hr))
        d->count = d->items->count;
    return hr;
}

// A copy whose blobs are new (deep) or the same (shared).
tCHAINDESC* copyDesc(const tCHAINDESC* source, bool deep)
{
    tCHAINDESC* d = newDesc(source->maxCount);
    if (!d)
        return nullptr;
    for (LONG i = 0; i < source->items->count; ++i) {
        // This is a flat copy, so its pointers still lead to the source's blobs until the deep
        // branch replaces them.
        tCHAINENTRY e = *entryAt(source, i);
        if (deep) {
            e.data = dupBlock(e.data, e.dataSize);
            e.flags = static_cast<DWORD*>(dupBlock(e.flags, e.flagsSize));
            // The check goes back to the source entry because a null blob is legitimate there;
            // only a null where the source has a block is a failed allocation.
            if ((entryAt(source, i)->data && !e.data) || (entryAt(source, i)->flags && !e.flags)) {
                freeBlobs(&e);
                freeDesc(d, deep);
                return nullptr;
            }
        }
        if (FAILED(append(d, e))) {
            // The entry did not get into the new list, so freeDesc cannot reach its blobs. In a
            // shared copy they belong to the source and stay.
            if (deep)
                freeBlobs(&e);
            freeDesc(d, deep);
            return nullptr;
        }
    }
    return d;
}

// Moves the entries of a graph's state into a new list (the state's own
// blob pointers are cleared, so freeing the state frees none of them).
tCHAINDESC* takeOver(tCHAINDESC* state, LONG maxCount)
{
    tCHAINDESC* d = newDesc(maxCount);
    if (!d)
        return nullptr;
    for (LONG i = 0; state->items && i < state->items->count; ++i) {
        tCHAINENTRY* from = entryAt(state, i);
        if (!from)
            continue;
        if (FAILED(append(d, *from))) {
            freeDesc(d, true);
            return nullptr;
        }
        // Cleared only after the append has succeeded, so a blob has one owner at a time. If a
        // later append fails, freeDesc frees what was moved and the state keeps the rest.
        from->data = nullptr;
        from->flags = nullptr;
    }
    return d;
}

// Gives -1, no limit, for a null graph or one that does not answer the query.
LONG graphMax(IYQGraph* graph)
{
    LONG max = -1;
    if (graph && FAILED(graph->GetParam(YQGRAPH_PARAM_MAXCOUNT, &max)))
        max = -1;
    return max;
}

// Names are looked up afresh by class id; one the catalog does not know gets a placeholder text,
// and the entry itself stays in the list.
void refreshNames(tCHAINDESC* d)
{
    for (LONG i = 0; d && i < d->items->count; ++i) {
        tCHAINENTRY* e = entryAt(d, i);
        if (!PlugInCatalog_GetAudioPluginName(e->name, e->clsid, sizeof e->name)) {
            if (YqLoadString(App_GetLanguage(), 20380, e->name, sizeof e->name) <= 0)
                lstrcpynA(e->name, "(UNREGISTERED)", sizeof e->name);
        }
    }
}

// The result is held while the transport resumes, so a failing f resumes it too. f has to report
// failure by its HRESULT: an exception would skip the resume.
template <class F> HRESULT suspendedIf(bool suspend, F f)
{
    if (suspend)
        TransportCtl_SuspendAll();
    const HRESULT hr = f();
    if (suspend)
        TransportCtl_ResumeAll(FALSE);
    return hr;
}

}  // namespace

// Moves the blobs out of the given state but does not free the state record. On failure both lists
// are null again, so editorClose can still be called.
HRESULT editorOpen(ChainEditor* e, IYQGraph* graph, LONG mode, tCHAINDESC* state)
{
    *e = ChainEditor{};
    e->graph = graph;
    e->mode = mode;
    const LONG max = graphMax(graph);
    e->edited = state ? takeOver(state, max) : newDesc(max);
    if (!e->edited)
        return E_OUTOFMEMORY;
    e->copy = copyDesc(e->edited, true);
    if (!e->copy) {
        freeDesc(e->edited, true);
        e->edited = nullptr;
        return E_OUTOFMEMORY;
    }
    // Done after the copy is taken, which does no harm to the comparison: editorDiffers does not
    // look at names.
    if (mode == PLUGINCHOOSER_MODE_GRAPH || mode == PLUGINCHOOSER_MODE_TRACK)
        refreshNames(e->edited);
    return S_OK;
}

void editorClose(ChainEditor* e)
{
    freeDesc(e->edited, true);
    freeDesc(e->copy, true);
    e->edited = nullptr;
    e->copy = nullptr;
}

LONG editorCount(const ChainEditor* e)
{
    return e->edited ? e->edited->items->count : 0;
}

const tCHAINENTRY* editorEntry(const ChainEditor* e, LONG index)
{
    return entryAt(e->edited, index);
}

// With a maximum of 8, five entries leave room for 3, and ten entries give 0 rather than -2.
LONG editorRoom(const ChainEditor* e)
{
    if (!e->edited || e->edited->maxCount < 0)
        return LONG_MAX;
    const LONG room = e->edited->maxCount - editorCount(e);
    return room > 0 ? room : 0;
}

// Replaces the edited list with what the graph holds now, for the cases where the graph and not
// the list is right: after a package load or a refused change.
HRESULT editorReadBack(ChainEditor* e)
{
    tCHAINDESC* state = nullptr;
    HRESULT hr = e->graph ? e->graph->GetChainState(&state) : E_POINTER;
    if (FAILED(hr) || !state)
        return FAILED(hr) ? hr : E_FAIL;
    // The limit of the list being replaced is carried over; the graph is asked only when there is
    // no list.
    tCHAINDESC* taken = takeOver(state, e->edited ? e->edited->maxCount : graphMax(e->graph));
    YqGraph_FreeChainState(state);
    if (!taken)
        return E_OUTOFMEMORY;
    // The old list is dropped only once the new one is complete, so every earlier return leaves
    // the editor as it was.
    freeDesc(e->edited, true);
    e->edited = taken;
    refreshNames(e->edited);
    // Keeps the selection inside a list that may have shrunk: selection 4 with three entries left
    // becomes 2, and an empty list gives 0.
    if (e->selected >= editorCount(e))
        e->selected = editorCount(e) > 0 ? editorCount(e) - 1 : 0;
    return S_OK;
}

HRESULT editorApply(ChainEditor* e)
{
    if (e->mode != PLUGINCHOOSER_MODE_GRAPH && e->mode != PLUGINCHOOSER_MODE_TRACK)
        return E_NOTIMPL;
    if (!e->graph || !e->edited)
        return E_POINTER;
    // The graph is handed separate entry records that point at the same blobs. They are freed
    // below without the blobs, which the edited list still owns.
    tCHAINDESC* shared = copyDesc(e->edited, false);
    if (!shared)
        return E_OUTOFMEMORY;
    const HRESULT hr = suspendedIf(e->mode == PLUGINCHOOSER_MODE_GRAPH,
                                   [&] { return e->graph->SetChainState(shared); });
    freeDesc(shared, false);
    if (e->mode == PLUGINCHOOSER_MODE_TRACK)
        FxChainWindow_SyncTrackChain(e->graph);
    // The graph refused the list, so the list is read back to match it. The caller still gets the
    // error of SetChainState, not the result of the read-back.
    if (FAILED(hr))
        editorReadBack(e);
    return hr;
}

// Changes only the list, as editorRemove and editorMove do; the graph learns of it through
// editorApply. The new entry has no saved state or bypass block, and a negative position appends
// it.
HRESULT editorInsert(ChainEditor* e, REFCLSID clsid, LPCSTR name, LONG position)
{
    if (editorRoom(e) <= 0)
        return YQ_E_CHAINFULL;
    tCHAINENTRY entry{};
    entry.clsid = clsid;
    lstrcpynA(entry.name, name ? name : "", 260);
    return append(e->edited, entry, position);
}

HRESULT editorRemove(ChainEditor* e, LONG position)
{
    tCHAINENTRY* entry = entryAt(e->edited, position);
    if (!entry)
        return E_INVALIDARG;
    // Must come before the deletion, after which the blob pointers can no longer be reached.
    freeBlobs(entry);
    HRESULT hr = YqList_DeleteList(e->edited->items, position, 1, FALSE);
    e->edited->count = e->edited->items->count;
    return hr;
}

HRESULT editorMove(ChainEditor* e, LONG from, LONG to)
{
    const LONG n = editorCount(e);
    if (from < 0 || from >= n || to < 0 || to >= n)
        return E_INVALIDARG;
    // S_FALSE passes SUCCEEDED but lets the caller see that nothing moved.
    if (from == to)
        return S_FALSE;
    return YqList_MoveRange(e->edited->items, from, to, 1);
}

// Compares position by position, so the same plug-ins in another order count as a change. Without
// a copy to compare with, the answer is TRUE.
BOOL editorDiffers(const ChainEditor* e)
{
    const LONG n = editorCount(e);
    if (!e->copy || n != e->copy->items->count)
        return TRUE;
    for (LONG i = n - 1; i >= 0; --i) {
        const tCHAINENTRY* a = entryAt(e->edited, i);
        const tCHAINENTRY* b = entryAt(e->copy, i);
        // The whole class id: two plug-ins may share its first 32 bits.
        if (!IsEqualGUID(a->clsid, b->clsid) || a->dataSize != b->dataSize || a->flagsSize != b->flagsSize)
            return TRUE;
        // With sizes equal and both pointers null or both set, the memcmp calls below never get
        // one null block.
        if ((a->flags == nullptr) != (b->flags == nullptr) || (a->data == nullptr) != (b->data == nullptr))
            return TRUE;
        if (a->flags && memcmp(a->flags, b->flags, a->flagsSize) != 0)
            return TRUE;
        if (a->data && memcmp(a->data, b->data, a->dataSize) != 0)
            return TRUE;
    }
    return FALSE;
}

HRESULT editorRestore(ChainEditor* e)
{
    // The copy is duplicated rather than handed over, so it remains for a later editorDiffers or
    // another restore.
    tCHAINDESC* restored = copyDesc(e->copy, true);
    if (!restored)
        return E_OUTOFMEMORY;
    freeDesc(e->edited, true);
    e->edited = restored;
    return editorApply(e);
}

// Loads straight into the graph through its persistence interface and then rebuilds the list from
// the graph, the reverse of editorApply. When the load fails, the user's answer decides between a
// second load and going back to the edited list.
HRESULT editorLoadPackage(ChainEditor* e, REFGUID id, LPCSTR name, HWND owner, BOOL* deleteAsked)
{
    if (deleteAsked)
        *deleteAsked = FALSE;
    if (e->mode != PLUGINCHOOSER_MODE_GRAPH && e->mode != PLUGINCHOOSER_MODE_TRACK)
        return E_NOTIMPL;
    IPersistStreamInit* persist = nullptr;
    HRESULT hr = e->graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (FAILED(hr) || !persist)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    tFXPACKAGEINFO info{};
    info.id = id;
    lstrcpynA(info.name, name ? name : "", sizeof info.name);
    const bool graphMode = e->mode == PLUGINCHOOSER_MODE_GRAPH;
    hr = suspendedIf(graphMode, [&] { return FXPackage_LoadPackage(persist, &info, TRUE, TRUE); });
    bool readBack = SUCCEEDED(hr);
    if (FAILED(hr)) {
        (void)owner;
        const int answer = MainFrame_ErrorBox(kAskStyle, YQERR_CTX_EFFECTCHAIN, kPackageFailed, info.name);
        if (answer == kAnswerRetry) {
            hr = suspendedIf(graphMode, [&] { return FXPackage_LoadPackage(persist, &info, FALSE, FALSE); });
            LONG loaded = 0;
            // The second load can succeed and still leave the graph with no plug-ins. The user is
            // told, but the result stays a success and the empty chain is read back.
            if (SUCCEEDED(hr) && (FAILED(e->graph->GetParam(YQGRAPH_PARAM_COUNT, &loaded)) || loaded == 0)) {
                char text[200];
                if (YqLoadString(App_GetLanguage(), kIdsPackageEmpty, text, sizeof text) <= 0)
                    lstrcpynA(text, "No plug-ins from the package succeeded in loading.", sizeof text);
                YqMsgBox(owner, MB_ICONEXCLAMATION | MB_OK, "%s", text);
            }
            e->changed = TRUE;
            readBack = SUCCEEDED(hr);
        } else {
            if (answer == kAnswerDelete && deleteAsked)
                *deleteAsked = TRUE;
            // The edited list still holds the chain from before the load, so applying it undoes
            // whatever the failed load did to the graph. E_ABORT then replaces the load's own
            // error.
            editorApply(e);
            hr = E_ABORT;
        }
    } else {
        e->changed = TRUE;
    }
    persist->Release();
    if (readBack) {
        if (e->mode == PLUGINCHOOSER_MODE_TRACK)
            FxChainWindow_SyncTrackChain(e->graph);
        editorReadBack(e);
    }
    return hr;
}

// TRUE when each filter offers IID_IYqFloatProcess; the first that does not ends the loop. A graph
// without filters gives TRUE, while a null graph or a failed enumeration gives FALSE.
BOOL graphIsTrackEnabled(IYQGraph* graph)
{
    IEnumYQFilterWrapper* en = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&en)) || !en)
        return FALSE;
    BOOL all = TRUE;
    IYQFilterWrapper* w = nullptr;
    ULONG got = 0;
    while (all && en->Next(1, &w, &got) == S_OK && got == 1 && w) {
        IUnknown* process = nullptr;
        if (FAILED(w->QueryFilterInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process))) || !process)
            all = FALSE;
        if (process)
            process->Release();
        w->Release();
        w = nullptr;
    }
    en->Release();
    return all;
}

HRESULT editorSavePackage(ChainEditor* e, tFXPACKAGEINFO* info)
{
    IPersistStreamInit* persist = nullptr;
    HRESULT hr = e->graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (FAILED(hr) || !persist)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    // Worked out from the graph at each save, overwriting whatever flags the caller had set.
    info->flags = graphIsTrackEnabled(e->graph) ? 1 : 0;
    hr = FXPackage_SavePackage(persist, info);
    persist->Release();
    return hr;
}

}  // namespace mixer
