// trackchaindrop.cpp - plug-ins and effect packages dropped onto an audio
// track's effect chain, from the Tracks window or the effect chain window,
// and the drag records that the plug-in chooser puts into the open
// requests of such a drag.
//
// Threads: UI thread.  A track's chain is read by the track render thread,
// so every change of it runs between TransportCtl_SuspendAll and
// TransportCtl_ResumeAll (app/threads.md).
#include "talun/pluginchooser.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/engine.h"
#include "talun/viewservices.h"
#include "talunk/fxpackage.h"
#include <stdlib.h>
#include <string.h>

namespace {

constexpr UINT kIdsPluginRequest = 20352;   // "Plug-In"
constexpr UINT kIdsPackageRequest = 20353;  // "Plug-In Package"
constexpr UINT kIdsNoTrackInterface = 20703;
constexpr UINT kIdsWrongMediaType = 20704;
constexpr UINT kIdsTrackFull = 20705;
constexpr UINT kIdsFailedInstall = 20706;
constexpr UINT kIdsAddedCount = 20318;
constexpr UINT kIdsNoneLoaded = 20708;
constexpr UINT kIdsPackageEmpty = 20315;
constexpr LONG kUndoTrackChain = 1100;
constexpr LONG kSaveTrackChain = 27;
// The casts keep the high bit, so FAILED() holds for these three codes. TrackChain_DropPlugins
// depends on that when it tests last.
constexpr HRESULT kNoTrackInterface = (HRESULT)0x8004E02FL;
constexpr HRESULT kWrongMediaType = (HRESULT)0x8004E030L;
constexpr HRESULT kPackageFailed = (HRESULT)0x8004E031L;
constexpr int kAskStyle = 315;  // Yes, No and a third button that answers 101
constexpr int kAnswerRetry = 6;
constexpr int kAnswerDelete = 101;

// Leaves a terminated string in the buffer even when the resource cannot be loaded. The fallback
// is cut to size - 1 characters, so size must be at least 1.
void text(UINT id, char* buffer, int size, const char* fallback)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

// The record pointer of a kind-8 or kind-9 request travels in the request's
// start field (such requests have no region).
void* recordOf(const tOPENREQUEST* r)
{
    // The pointer is copied as raw bytes, the same way addRequest stores it, so the two must
    // change together. A null request, or a start field of zero, gives null.
    void* p = nullptr;
    if (r)
        memcpy(&p, &r->llStart, sizeof p);
    return p;
}

// Takes ownership of the record. On failure it is freed here; on success it belongs to the list
// until PlugInChooser_FreeDragList. A caller must not touch or free it after the call.
HRESULT addRequest(HYQLIST* list, LONG kind, UINT textId, const char* fallback, void* record)
{
    char name[64];
    text(textId, name, sizeof name, fallback);
    HRESULT hr = FileOpen_AddFile(list, name, 0, -1, kind, nullptr);
    if (FAILED(hr)) {
        free(record);
        return hr;
    }
    // FileOpen_AddFile returns no request, so the new one is fetched as the last of the list: with
    // 3 requests after the call, that is index 2.
    tOPENREQUEST* r = FileOpen_GetRequest(*list, (*list)->count - 1);
    if (!r) {
        free(record);
        return E_FAIL;
    }
    // The request names what it carries, not a file.
    lstrcpynA(r->szPath, name, sizeof r->szPath);
    r->eKind = kind;
    r->llLength = -1;
    // Stored last, after the steps that can fail, so a record freed above is not left in a
    // request.
    memcpy(&r->llStart, &record, sizeof record);
    return S_OK;
}

// Suspends the transport at the first begin() and resumes it at the end of the scope, also on an
// early exit. A scope that did not call begin() leaves the transport alone.
struct Suspension {
    bool on = false;
    void begin()
    {
        if (!on)
            TransportCtl_SuspendAll();
        on = true;
    }
    ~Suspension()
    {
        if (on)
            TransportCtl_ResumeAll(FALSE);
    }
};

// The bits are added atomically to those already pending, so refreshes asked for elsewhere are
// kept. Without a word to write to, the request is dropped.
void addRefresh(LONG bits)
{
    if (LONG* word = reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()))
        InterlockedOr(word, bits);
}

// Classes found to offer float processing, or not, by making one.
struct Probe {
    CLSID clsid;
    bool yes;
};
// A plain array searched from the front and used without a lock, which holds only while its
// callers stay on the UI thread. Answers of no are kept too, until the process ends.
Probe g_probes[64];
int g_probeCount = 0;

}  // namespace

BOOL PlugInChooser_IsTrackPlugin(const tPLUGINNODE* installed)
{
    if (!installed)
        return FALSE;
    // The flag settles the answer without making an instance, which the probe below has to do.
    if (installed->flags & YQPLUGIN_FLOAT)
        return TRUE;
    // The host's list may not know it yet: the plug-in itself is asked,
    // once per class.
    for (int i = 0; i < g_probeCount; ++i)
        if (IsEqualGUID(g_probes[i].clsid, installed->clsid))
            return g_probes[i].yes;
    IUnknown* process = nullptr;
    // Success alone is not enough: the pointer must be set as well. The instance serves only this
    // question and is released at once.
    const bool yes = SUCCEEDED(PluginCatalogue_Create(installed->clsid, IID_IYqFloatProcess,
                                                      reinterpret_cast<void**>(&process))) &&
                     process;
    if (process)
        process->Release();
    // Once 64 classes are held, further ones are still answered correctly but are made anew at
    // each question.
    if (g_probeCount < (int)(sizeof g_probes / sizeof g_probes[0]))
        g_probes[g_probeCount++] = Probe{installed->clsid, yes};
    return yes;
}

// The list gets its own copy of the record, so the caller's may go out of scope. The copy is
// shallow: the node that installed points at is shared and must live until the drop is done.
HRESULT PlugInChooser_AddPluginRequest(HYQLIST* list, const tPLUGINDRAG* record)
{
    if (!list || !record)
        return E_POINTER;
    // From calloc because addRequest and PlugInChooser_FreeDragList release records with free.
    tPLUGINDRAG* copy = static_cast<tPLUGINDRAG*>(calloc(1, sizeof(tPLUGINDRAG)));
    if (!copy)
        return E_OUTOFMEMORY;
    *copy = *record;
    return addRequest(list, YQOPEN_PLUGINREF, kIdsPluginRequest, "Plug-In", copy);
}

HRESULT PlugInChooser_AddPackageRequest(HYQLIST* list, const tPACKAGEDRAG* record)
{
    if (!list || !record)
        return E_POINTER;
    tPACKAGEDRAG* copy = static_cast<tPACKAGEDRAG*>(calloc(1, sizeof(tPACKAGEDRAG)));
    if (!copy)
        return E_OUTOFMEMORY;
    *copy = *record;
    // The name is later handed to the error box as a string, so a source array filled to its last
    // byte must not leave it unterminated.
    copy->name[sizeof copy->name - 1] = 0;
    return addRequest(list, YQOPEN_FXPACKAGE, kIdsPackageRequest, "Plug-In Package", copy);
}

// The kind is tested first because the start field of other requests is a position, not a pointer.
// The record returned still belongs to the list.
tPLUGINDRAG* PlugInChooser_GetPluginRecord(const tOPENREQUEST* request)
{
    return request && request->eKind == YQOPEN_PLUGINREF ? static_cast<tPLUGINDRAG*>(recordOf(request)) : nullptr;
}

tPACKAGEDRAG* PlugInChooser_GetPackageRecord(const tOPENREQUEST* request)
{
    return request && request->eKind == YQOPEN_FXPACKAGE ? static_cast<tPACKAGEDRAG*>(recordOf(request)) : nullptr;
}

// Frees the records before the list, since they can be reached only through its requests. A drag
// list released with FileOpen_FreeList alone would bypass this step.
void PlugInChooser_FreeDragList(HYQLIST list)
{
    if (!list)
        return;
    for (LONG i = 0; i < list->count; ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        if (r && (r->eKind == YQOPEN_PLUGINREF || r->eKind == YQOPEN_FXPACKAGE)) {
            free(recordOf(r));
            r->llStart = 0;
        }
    }
    FileOpen_FreeList(list);
}

// Tries each plug-in on its own: a refusal adds an error detail and the loop goes on. The result
// is the latest failure even if others were added, S_OK if all went in, and S_FALSE if no request
// held a usable plug-in. Of three with the second refused, *added is 2 and the second's code is
// returned.
HRESULT TrackChain_DropPlugins(YQPROJECT* doc, YQTRACK* track, HYQLIST requests, LONG position, BOOL report,
                               LONG* added)
{
    if (added)
        *added = 0;
    if (!track || !requests)
        return E_INVALIDARG;
    char format[200];
    LONG count = 0;
    HRESULT last = S_OK;
    const bool audio = track->eMediaType == YQMT_AUDIO;
    // The free places before the drop, compared below with the number this drop has added. It must
    // not be recomputed in the loop, or the added ones would count twice.
    const LONG room = audio ? YQ_CHAIN_MAX - TrackChain_GetCount(track) : 0;
    // A negative position appends. The index moves on only after a success, which keeps the
    // request order without holes: from 2, with the second of three failing to insert, the first
    // lands at 2 and the third at 3.
    LONG at = position < 0 ? TrackChain_GetCount(track) : position;
    Undo_BeginAction(doc, kUndoTrackChain);
    // Saved before the first insertion, so that undo has the chain as it was.
    Undo_SaveTrack(doc, nullptr, track, kSaveTrackChain, FALSE);
    {
        // The inner block ends the suspension before the error box below, so playback does not
        // stand still while the box is open.
        Suspension suspension;
        for (LONG i = 0; i < requests->count; ++i) {
            const tPLUGINDRAG* d = PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i));
            // Folders, video effects and records without an installed node are passed over
            // silently and do not count as failures.
            if (!d || (d->flags & (PCDRAG_FOLDER | PCDRAG_VIDEO)) || !d->installed)
                continue;
            const tPLUGINNODE* plugin = static_cast<const tPLUGINNODE*>(d->installed);
            if (!audio) {
                text(kIdsWrongMediaType, format, sizeof format, "Plug-in: '%s' does not support the track's media type.");
                YqErrorHandler_DetailsAddString(kWrongMediaType, format, plugin->name);
                last = kWrongMediaType;
                continue;
            }
            if (!PlugInChooser_IsTrackPlugin(plugin)) {
                text(kIdsNoTrackInterface, format, sizeof format,
                     "Plug-in: '%s' failed to load because it does not support the Halvorn Ostrel track plug-in "
                     "interface.");
                YqErrorHandler_DetailsAddString(kNoTrackInterface, format, plugin->name);
                last = kNoTrackInterface;
                continue;
            }
            if (count >= room) {
                text(kIdsTrackFull, format, sizeof format,
                     "Plug-in: '%s' failed to load because the track can take no more plug-ins.");
                YqErrorHandler_DetailsAddString(YQ_E_CHAINFULL, format, plugin->name);
                last = YQ_E_CHAINFULL;
                continue;
            }
            // Begun only after the checks above, so a drop whose plug-ins are all refused does not
            // interrupt playback.
            suspension.begin();
            const HRESULT hr = TrackChain_InsertPluginAt(doc, track, plugin->clsid, at);
            if (FAILED(hr)) {
                text(hr == YQ_E_CHAINFULL ? kIdsTrackFull : kIdsFailedInstall, format, sizeof format,
                     "Plug-in: '%s' failed to load.  Make sure this plug-in is installed properly.");
                YqErrorHandler_DetailsAddString(hr, format, plugin->name);
                last = hr;
                continue;
            }
            ++count;
            ++at;
        }
    }
    // An action that added nothing is still ended, but not marked as a change.
    if (count)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    if (count)
        addRefresh(YQPR_TRACKSTATE);
    if (FAILED(last)) {
        if (count) {
            text(kIdsAddedCount, format, sizeof format, "$d plug-in(s) were successfully added to the chain.");
            YqErrorHandler_DetailsAddString(last, format, count);
        } else {
            text(kIdsNoneLoaded, format, sizeof format, "*** No plug-ins succeeded in loading. ***");
            // The text goes in as an argument, so a percent sign in a translated string is not
            // read as a format.
            YqErrorHandler_DetailsAddString(last, "%s", format);
        }
        if (report)
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_TRACKPLUGINS, last, nullptr);
    }
    if (added)
        *added = count;
    return FAILED(last) ? last : (count ? S_OK : S_FALSE);
}

// Loads the package into a temporary graph, collects its float processors and only then replaces
// the track's chain. With strict, a failure leaves the old chain in place. Without it, the chain
// is replaced by whatever was collected, even nothing. Undo is the caller's task.
HRESULT TrackChain_LoadPackage(YQPROJECT* doc, YQTRACK* track, REFGUID id, BOOL strict, BOOL report)
{
    if (!track || track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    IYQGraph* graph = nullptr;
    HRESULT hr = YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph));
    if (FAILED(hr) || !graph)
        return FAILED(hr) ? hr : E_FAIL;
    IPersistStreamInit* persist = nullptr;
    hr = graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(hr)) {
        tFXPACKAGEINFO info{};
        info.id = id;
        hr = FXPackage_LoadPackage(persist, &info, strict, report);
    }
    // The plug-ins of the graph that process without a graph, and whether
    // any plug-in was left out.
    struct Item {
        IUnknown* object;
        CLSID clsid;
        BOOL bypass;
    };
    // Each item holds the reference that QueryFilterInterface gave, until the release loop near
    // the end.
    Item items[YQ_CHAIN_MAX];
    LONG n = 0;
    if (SUCCEEDED(hr)) {
        IEnumYQFilterWrapper* e = nullptr;
        if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
            IYQFilterWrapper* w = nullptr;
            ULONG got = 0;
            while (e->Next(1, &w, &got) == S_OK && got == 1 && w) {
                IUnknown* process = nullptr;
                CLSID clsid{};
                w->GetClassID(&clsid);
                // A processor found when the array is already full goes to the other branch too,
                // which is why that branch may have a reference to release.
                if (SUCCEEDED(w->QueryFilterInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process))) &&
                    process && n < YQ_CHAIN_MAX) {
                    items[n++] = Item{process, clsid, w->IsBypassed() == S_OK};
                } else {
                    if (process)
                        process->Release();
                    if (report || strict) {
                        char format[200];
                        WCHAR wide[128] = {};
                        char name[260] = {};
                        w->GetName(wide);
                        WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, nullptr);
                        if (report) {
                            text(kIdsNoTrackInterface, format, sizeof format,
                                 "Plug-in: '%s' failed to load because it does not support the Halvorn Ostrel "
                                 "track plug-in interface.");
                            YqErrorHandler_DetailsAddString(kNoTrackInterface, format, name);
                        }
                        // Set only if report or strict is on. With both off, plug-ins left out do
                        // not change the result.
                        hr = kNoTrackInterface;
                    }
                }
                w->Release();
                w = nullptr;
            }
            e->Release();
        }
    }
    if (SUCCEEDED(hr) || !strict) {
        Suspension suspension;
        // Covers both the freeing and the appending, so the render thread cannot meet a half-built
        // chain.
        suspension.begin();
        TrackChain_FreeChain(track);
        for (LONG i = 0; i < n; ++i)
            TrackChain_AppendPlugin(doc, track, items[i].object, items[i].clsid, items[i].bypass);
        addRefresh(YQPR_TRACKSTATE);
    }
    // Runs whether or not the chain was replaced, so a refused strict load releases its items as
    // well.
    for (LONG i = 0; i < n; ++i)
        items[i].object->Release();
    if (persist)
        persist->Release();
    graph->Release();
    return hr;
}

// Tries the whole package first. If that fails, the user chooses between loading what works,
// deleting the package and leaving things as they are. Both loads lie within one undo action.
HRESULT TrackChain_DropPackage(YQPROJECT* doc, YQTRACK* track, const tPACKAGEDRAG* record, HWND owner)
{
    if (!track || !record)
        return E_INVALIDARG;
    // Nothing to do for a video package or a track that is not audio: this returns before an undo
    // action is opened.
    if ((record->flags & PCDRAG_VIDEO) || track->eMediaType != YQMT_AUDIO)
        return S_FALSE;
    Undo_BeginAction(doc, kUndoTrackChain);
    Undo_SaveTrack(doc, nullptr, track, kSaveTrackChain, FALSE);
    HRESULT hr = TrackChain_LoadPackage(doc, track, record->id, TRUE, TRUE);
    bool loaded = SUCCEEDED(hr);
    if (!loaded) {
        const int answer = MainFrame_ErrorBox(kAskStyle, YQERR_CTX_EFFECTCHAIN, kPackageFailed, record->name);
        if (answer == kAnswerRetry) {
            hr = TrackChain_LoadPackage(doc, track, record->id, FALSE, FALSE);
            // Counts as loaded whatever hr says, because a load that is not strict may have
            // replaced the chain despite a failure. The change must then be marked for undo; hr is
            // still returned as it is.
            loaded = true;
        } else if (answer == kAnswerDelete) {
            PlugInChooser_DeletePackage(record);
        }
    }
    if (loaded) {
        Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
        // A chain can end up empty although the load counted, so the user is told. The undo action
        // is already closed when this box opens.
        if (!TrackChain_IsNotEmpty(track)) {
            char message[200];
            text(kIdsPackageEmpty, message, sizeof message, "No plug-ins from the package succeeded in loading.");
            YqMsgBox(owner, MB_ICONEXCLAMATION | MB_OK, "%s", message);
        }
        addRefresh(YQPR_TRACKSTATE);
        return hr;
    }
    // Reached only when the strict load failed and was not retried: the chain is untouched, so the
    // action ends without a change mark, also after the package was deleted.
    Undo_EndAction(doc, FALSE);
    return hr;
}
