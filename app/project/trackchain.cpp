// trackchain.cpp - the effect chain of an audio track: inserting plug-ins
// created by class id or handed over, removing, moving and bypassing
// entries, and freeing the chain with its plug-ins.
//
// Threads: the editing thread changes the chain under the document's
// exclusive lock; the track render thread uses the plug-ins under the
// shared lock.  The chain list has no lock of its own.  Every failed insert
// releases the plug-in it made or was handed, so nothing is left behind.
#include <strmif.h>
#include "projectinternal.h"
#include "talun/trackchain.h"

using namespace project;

namespace {

// Keeps the effect chain as a list of entries stored by value, an entry's position being its place
// in the chain. The insert and append methods obtain an IYqFloatProcess reference and end in
// placeEntry, which creates the list on first use, checks the limit and inserts under the
// exclusive lock. Lookups go through chainOf and entryAt, so a track that is not audio or an index
// out of range gives a null entry. Several methods return 1 for nothing done; that is a success
// code, so callers must compare with S_OK.
constexpr LONG kReserve = 8;

HYQLIST chainOf(YQTRACK* track)
{
    return (track && track->eMediaType == YQMT_AUDIO) ? track->Audio.hChain : nullptr;
}

YQCHAINENTRY* entryAt(HYQLIST chain, LONG index)
{
    if (!chain || index < 0 || index >= chain->count)
        return nullptr;
    // The list holds whole entries side by side, so the result points into the list's own storage.
    // After a move or removal the same address can hold a different entry.
    return reinterpret_cast<YQCHAINENTRY*>(chain->storage) + index;
}

// Inserts an entry for the plug-in (which the chain then owns); the plug-in
// is released when the entry cannot be placed.
HRESULT placeEntry(YQPROJECT* doc, YQTRACK* track, IYqFloatProcess* process, REFCLSID clsid, DWORD flags, LONG index)
{
    HRESULT hr = TrackChain_EnsureChain(track);
    // AppendPlugin and AppendEntry come here without a limit check of their own, so it is needed
    // even though insertCreated has made one.
    if (SUCCEEDED(hr) && !TrackChain_HasRoom(track))
        hr = YQ_E_CHAINFULL;
    if (SUCCEEDED(hr)) {
        Exclusive lock(doc);
        YQCHAINENTRY entry{};
        // Flags of a handed-over entry are kept, such as bypass, but the new entry must not start
        // out marked as prepared.
        entry.fdwEntry = flags & ~(DWORD)YQFX_PREPARED;
        entry.pProcess = process;
        entry.clsid = clsid;
        hr = YqList_InsertList(track->Audio.hChain, index, &entry, 1);
        if (SUCCEEDED(hr)) {
            flagTrack(track);
            refresh(doc, YQPR_TRACKSTATE);
            return S_OK;
        }
    }
    // The lock's scope has closed by now, so the plug-in is released outside it.
    process->Release();
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT insertCreated(YQPROJECT* doc, YQTRACK* track, REFCLSID clsid, LONG index)
{
    if (!track || track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    HRESULT hr = TrackChain_EnsureChain(track);
    if (FAILED(hr))
        return hr;
    if (!TrackChain_HasRoom(track))
        return YQ_E_CHAINFULL;
    IYqFloatProcess* process = nullptr;
    hr = PluginCatalogue_Create(clsid, IID_IYqFloatProcess, reinterpret_cast<void**>(&process));
    if (FAILED(hr))
        return hr;
    // placeEntry takes over the reference just created, so nothing is released here even when it
    // fails.
    return placeEntry(doc ? doc : track->pProject, track, process, clsid, 0, index);
}

}  // namespace

HRESULT TrackChain_EnsureChain(YQTRACK* track)
{
    if (!track || track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    if (track->Audio.hChain)
        return S_OK;
    // The item size is that of a whole entry, which lets entryAt index the storage as an array.
    return YqList_CreateExZ(&track->Audio.hChain, (LONG)sizeof(YQCHAINENTRY), kReserve, kReserve,
                            YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
}

HRESULT TrackChain_InsertPlugin(YQPROJECT* doc, YQTRACK* track, REFCLSID clsid)
{
    return insertCreated(doc, track, clsid, -1);
}

HRESULT TrackChain_InsertPluginAt(YQPROJECT* doc, YQTRACK* track, REFCLSID clsid, LONG index)
{
    return insertCreated(doc, track, clsid, index);
}

HRESULT TrackChain_AppendPlugin(YQPROJECT* doc, YQTRACK* track, IUnknown* object, REFCLSID clsid, BOOL fBypass)
{
    if (!track || track->eMediaType != YQMT_AUDIO || !object)
        return E_INVALIDARG;
    IYqFloatProcess* process = nullptr;
    // The query yields a separate reference for the chain; the caller still has to release the one
    // it holds on object.
    HRESULT hr = object->QueryInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process));
    if (FAILED(hr))
        return hr;
    return placeEntry(doc ? doc : track->pProject, track, process, clsid, fBypass ? YQFX_BYPASSED : 0, -1);
}

HRESULT TrackChain_AppendEntry(YQPROJECT* doc, YQTRACK* track, YQCHAINENTRY* entry)
{
    if (!entry)
        return E_POINTER;
    // Ownership moves here, before the track is checked: the caller's record loses its pointer,
    // and on failure the plug-in is released, so the caller must not release it again.
    IYqFloatProcess* process = entry->pProcess;
    entry->pProcess = nullptr;
    if (!process)
        return E_INVALIDARG;
    if (!track || track->eMediaType != YQMT_AUDIO) {
        process->Release();
        return E_INVALIDARG;
    }
    return placeEntry(doc ? doc : track->pProject, track, process, entry->clsid, entry->fdwEntry, -1);
}

HRESULT TrackChain_RemoveEntry(YQPROJECT* doc, YQTRACK* track, LONG index)
{
    HYQLIST chain = chainOf(track);
    YQCHAINENTRY* entry = entryAt(chain, index);
    if (!entry || !entry->pProcess)
        return 1;
    IYqFloatProcess* process = nullptr;
    {
        Exclusive lock(doc ? doc : track->pProject);
        // Taking the pointer out before the entry is deleted leaves this method holding the
        // reference, which it gives up only after the lock has ended.
        process = entry->pProcess;
        entry->pProcess = nullptr;
        YqList_DeleteList(chain, index, 1, FALSE);
        flagTrack(track);
        refresh(track->pProject, YQPR_TRACKSTATE);
    }
    process->Release();
    return S_OK;
}

HRESULT TrackChain_FreeChain(YQTRACK* track)
{
    if (!track || track->eMediaType != YQMT_AUDIO || !track->Audio.hChain)
        return 1;
    HYQLIST chain = track->Audio.hChain;
    for (LONG i = 0; i < chain->count; ++i)
        TrackChain_ClearEntry(entryAt(chain, i));
    YqList_Destroy(chain);
    // With the handle null, a second call returns 1 and TrackChain_EnsureChain can build a new
    // list.
    track->Audio.hChain = nullptr;
    return S_OK;
}

LONG TrackChain_GetCount(YQTRACK* track) { return count(chainOf(track)); }

YQCHAINENTRY* TrackChain_GetEntryRecord(YQTRACK* track, LONG index) { return entryAt(chainOf(track), index); }

// The caller receives a new reference and must release it. Null covers a bad index, an entry
// without a plug-in and a plug-in without IBaseFilter alike.
IUnknown* TrackChain_GetEntry(YQTRACK* track, LONG index)
{
    YQCHAINENTRY* entry = entryAt(chainOf(track), index);
    if (!entry || !entry->pProcess)
        return nullptr;
    IUnknown* filter = nullptr;
    if (FAILED(entry->pProcess->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
        return nullptr;
    return filter;
}

BOOL TrackChain_HasRoom(YQTRACK* track) { return count(chainOf(track)) < YQ_CHAIN_MAX; }

BOOL TrackChain_IsNotEmpty(YQTRACK* track) { return count(chainOf(track)) > 0; }

BOOL TrackChain_GetBypass(YQTRACK* track, LONG index, LONG* lastIndex)
{
    HYQLIST chain = chainOf(track);
    // Written before the index is looked up, so it is filled in even when the entry does not
    // exist: three entries give 2, none gives -1.
    if (lastIndex)
        *lastIndex = count(chain) - 1;
    YQCHAINENTRY* entry = entryAt(chain, index);
    return entry && (entry->fdwEntry & YQFX_BYPASSED) ? TRUE : FALSE;
}

BOOL TrackChain_IsActive(YQTRACK* track)
{
    HYQLIST chain = chainOf(track);
    for (LONG i = 0; i < count(chain); ++i) {
        YQCHAINENTRY* entry = entryAt(chain, i);
        if (entry->pProcess && !(entry->fdwEntry & YQFX_BYPASSED))
            return TRUE;
    }
    return FALSE;
}

HRESULT TrackChain_SetBypass(YQTRACK* track, LONG index, BOOL on)
{
    YQCHAINENTRY* entry = entryAt(chainOf(track), index);
    if (!entry || !entry->pProcess)
        return 1;
    const DWORD old = entry->fdwEntry;
    entry->fdwEntry = on ? (old | YQFX_BYPASSED) : (old & ~(DWORD)YQFX_BYPASSED);
    // Setting the state the entry already has returns 1 and leaves the track unflagged.
    if (entry->fdwEntry == old)
        return 1;
    flagTrack(track);
    return S_OK;
}

BOOL TrackChain_CanMoveEntry(YQTRACK* track, LONG index, BOOL up)
{
    const LONG n = count(chainOf(track));
    // With three entries, index 0 can only go down, 2 only up, and 1 both ways; a single entry
    // cannot move.
    return up ? (index > 0 && index < n) : (index >= 0 && index < n - 1);
}

HRESULT TrackChain_MoveEntry(YQTRACK* track, LONG index, BOOL up)
{
    if (!TrackChain_CanMoveEntry(track, index, up))
        return 1;
    Exclusive lock(track->pProject);
    HYQLIST chain = track->Audio.hChain;
    YQCHAINENTRY* a = entryAt(chain, index);
    YQCHAINENTRY* b = entryAt(chain, up ? index - 1 : index + 1);
    // Swapping whole entries keeps plug-in, class id and flags together and leaves the reference
    // counts alone.
    const YQCHAINENTRY t = *a;
    *a = *b;
    *b = t;
    flagTrack(track);
    refresh(track->pProject, YQPR_TRACKSTATE);
    return S_OK;
}

HRESULT TrackChain_MoveRange(YQTRACK* track, LONG from, LONG to)
{
    HYQLIST chain = chainOf(track);
    const LONG n = count(chain);
    // Both values are existing positions, so the count itself is refused: three entries allow 0 to
    // 2.
    if (from < 0 || from >= n || to < 0 || to >= n)
        return E_INVALIDARG;
    Exclusive lock(track->pProject);
    HRESULT hr = YqList_MoveRange(chain, from, to, 1);
    if (SUCCEEDED(hr)) {
        flagTrack(track);
        refresh(track->pProject, YQPR_TRACKSTATE);
    }
    return hr;
}
