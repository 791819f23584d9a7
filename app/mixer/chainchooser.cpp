// chainchooser.cpp - the effect chain window's way into the plug-in
// chooser: a track chain is copied into a temporary graph for the chooser
// and rebuilt from it afterwards (and after each change the chooser
// applies); a bus or assignable FX graph is edited in place.  Each run is
// one undo action.  UI thread (chainwindow.h).
#include "chainwindow.h"
#include "chooserinternal.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include <stdio.h>

namespace {

constexpr LONG kTrackMax = 32;
constexpr LONG kUndoTrackChain = 1100;
constexpr LONG kSaveTrackChain = 27;
constexpr LONG kSaveBusState = 21;
constexpr UINT kIdsTitle = 20671;

// The track whose chain a running track-mode chooser edits.
YQTRACK* g_chooserTrack = nullptr;
// Set and restored together with g_chooserTrack, and read only while that pointer is non-null.
YQPROJECT* g_chooserProject = nullptr;

// ORs the bits in atomically, so refresh flags already pending in the word stay set. If the main
// frame gives no word, the request is dropped.
void addRefresh(LONG bits)
{
    if (LONG* word = reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()))
        InterlockedOr(word, bits);
}

// The label fills the %s of the localized format, or of the English fallback when the string can't
// be loaded. A null label becomes empty text, and a long result is cut to fit size.
void title(LPCSTR label, char* out, int size)
{
    char format[64];
    if (YqLoadString(App_GetLanguage(), kIdsTitle, format, sizeof format) <= 0)
        lstrcpynA(format, "%s - Plug-In Chooser", sizeof format);
    snprintf(out, (size_t)size, format, label ? label : "");
}

// Builds one request, runs it and frees it whatever the result, handing the chooser's own code
// back. The callers treat 0 as accepted and anything else as no change to keep.
HRESULT runChooser(IYQGraph* graph, HWND owner, LPCSTR label, LONG mode, LONG* selection)
{
    char text[300];
    title(label, text, sizeof text);
    tCHOOSERREQUEST* request = PlugInChooser_NewRequest(owner, text, mode, graph, 1, 1, selection);
    if (!request)
        return E_OUTOFMEMORY;
    const HRESULT hr = PlugInChooser_Run(request);
    PlugInChooser_FreeRequest(request);
    return hr;
}

// A null graph or a failed query counts as 0, which editChain takes as a reason to close the
// window.
LONG pluginsOf(IYQGraph* graph)
{
    LONG n = 0;
    if (!graph || FAILED(graph->GetParam(YQGRAPH_PARAM_COUNT, &n)))
        n = 0;
    return n;
}

}  // namespace

// Replaces the track's chain with the graph's filters, in enumeration order. An empty graph is
// valid: it leaves an empty chain and returns S_OK.
HRESULT FxChainView_RebuildTrackChain(YQPROJECT* doc, YQTRACK* track, IYQGraph* graph)
{
    if (!track || !graph)
        return E_POINTER;
    IEnumYQFilterWrapper* e = nullptr;
    // The transport is suspended before the old chain is freed and resumed only once the new one
    // is complete, so keep every exit below this point running through the resume call.
    TransportCtl_SuspendAll();
    HRESULT last = -1;
    if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
        // The old chain goes only after the enumerator has been obtained. If that fails, the chain
        // stays as it was and -1 is returned.
        TrackChain_FreeChain(track);
        last = S_OK;
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        while (e->Next(1, &w, &got) == S_OK && got == 1 && w) {
            IUnknown* process = nullptr;
            // A filter without the float processing interface is left out of the rebuilt chain.
            if (SUCCEEDED(w->QueryFilterInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process))) &&
                process) {
                CLSID clsid{};
                w->GetClassID(&clsid);
                last = TrackChain_AppendPlugin(doc, track, process, clsid, w->IsBypassed() == S_OK);
                process->Release();
            }
            w->Release();
            w = nullptr;
        }
        e->Release();
    }
    TransportCtl_ResumeAll(FALSE);
    return last;
}

// Does nothing unless a track chooser is running, because only FxChainView_RunTrackChooser sets
// the target track.
void FxChainWindow_SyncTrackChain(IYQGraph* graph)
{
    if (g_chooserTrack)
        FxChainView_RebuildTrackChain(g_chooserProject, g_chooserTrack, graph);
}

// Returns 0 when the chooser was accepted, 1 for any other non-failing result, and a failure code
// otherwise. A failed rebuild takes precedence over the chooser's result.
HRESULT FxChainView_RunTrackChooser(YQPROJECT* doc, YQTRACK* track, HWND owner, LPCSTR label, LONG* selection)
{
    if (!track)
        return E_POINTER;
    IYQGraph* graph = nullptr;
    HRESULT hr = YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph));
    if (FAILED(hr) || !graph)
        return FAILED(hr) ? hr : E_FAIL;
    graph->InitNew();
    // Track plug-ins process the track's float samples.
    WAVEFORMATEX format{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
    graph->SetFormat(&format);
    graph->Open(0, nullptr, 0);
    LONG max = kTrackMax;
    graph->SetParam(YQGRAPH_PARAM_MAXCOUNT, &max);
    const LONG n = TrackChain_GetCount(track);
    for (LONG i = 0; i < n; ++i)
        if (IUnknown* entry = TrackChain_GetEntry(track, i)) {
            IBaseFilter* filter = nullptr;
            if (SUCCEEDED(entry->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter))) && filter) {
                graph->AddFilterObject(filter);
                filter->Release();
            }
            entry->Release();
        }
    // Each wrapper takes the bypass bit of the entry at its place.
    IEnumYQFilterWrapper* e = nullptr;
    hr = graph->EnumFilters(&e);
    if (FAILED(hr) || !e) {
        graph->Release();
        return FAILED(hr) ? hr : E_INVALIDARG;
    }
    IYQFilterWrapper* w = nullptr;
    ULONG got = 0;
    for (LONG i = 0; e->Next(1, &w, &got) == S_OK && got == 1 && w; ++i) {
        LONG last = 0;
        w->SetBypassed(TrackChain_GetBypass(track, i, &last));
        w->Release();
        w = nullptr;
    }
    e->Release();
    Undo_BeginAction(doc, kUndoTrackChain);
    // The track is saved before the chooser opens, since FxChainWindow_SyncTrackChain can already
    // replace its chain while the chooser is running.
    Undo_SaveTrack(doc, nullptr, track, kSaveTrackChain, FALSE);
    // The previous target is kept on the stack and put back afterwards, so a nested run doesn't
    // lose the outer run's track.
    YQTRACK* outerTrack = g_chooserTrack;
    YQPROJECT* outerProject = g_chooserProject;
    g_chooserTrack = track;
    g_chooserProject = doc;
    hr = runChooser(graph, owner, label, PLUGINCHOOSER_MODE_TRACK, selection);
    g_chooserTrack = outerTrack;
    g_chooserProject = outerProject;
    if (hr == 0)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    // Done even after a cancel: changes applied earlier may have reached the track already, and
    // this brings it back in line with the graph's final contents.
    const HRESULT rebuilt = FxChainView_RebuildTrackChain(doc, track, graph);
    graph->Release();
    addRefresh(YQPR_TRACKSTATE);
    if (FAILED(rebuilt))
        return rebuilt;
    return FAILED(hr) ? hr : (hr == 0 ? 0 : 1);
}

HRESULT FxChainView_RunGraphChooser(YQPROJECT* doc, LONG nodeKind, LONG index, IYQGraph* graph, HWND owner,
                                    LPCSTR label, LONG* selection)
{
    if (!graph)
        return E_POINTER;
    // The action id depends on the node kind and index: index 2 gives 603 for kind 1 and 952 for
    // any other kind.
    Undo_BeginAction(doc, (nodeKind == 1 ? 601 : 950) + index);
    Undo_SaveBusState(doc, nullptr, nodeKind, index, kSaveBusState, FALSE);
    const HRESULT hr = runChooser(graph, owner, label, PLUGINCHOOSER_MODE_GRAPH, selection);
    // Only an accepted chooser keeps its action: a cancelled one put the
    // graph back as it was.
    if (hr == 0)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    addRefresh(YQPR_MIXERSTATE);
    return hr;
}

namespace mixer {

// Runs the chooser for an open pane, then refills the tabs and selects a plug-in. Any result but 0
// leaves the pane as it is, and a chain left empty closes the window.
void editChain(ChainPane* w)
{
    if (!w || w->kind == FXCHAIN_NONE)
        return;
    recordPending(w);
    LONG selection = w->current;
    HWND owner = MainFrame_GetWindow();
    if (w->kind == FXCHAIN_TRACK) {
        const HRESULT hr = FxChainView_RunTrackChooser(w->project, w->track, owner, w->label, &selection);
        if (hr != 0)
            return;
        const LONG n = TrackChain_GetCount(w->track);
        if (n == 0) {
            addRefresh(YQPR_TRACKSTATE);
            closeWindow(w);
            return;
        }
        fillPluginTabs(w);
        // The selection is clamped to the last plug-in: with 3 left, a selection of 5 becomes 2.
        // The empty chain was handled above, so n - 1 is never negative here.
        selectPlugin(w, selection < n - 1 ? selection : n - 1);
        snapshot(w);
        return;
    }
    // Track panes have returned by now, so 4 stands for every remaining kind that isn't a bus.
    const LONG nodeKind = w->kind == FXCHAIN_BUS ? 1 : 4;
    const HRESULT hr = FxChainView_RunGraphChooser(w->project, nodeKind, w->index, w->graph, owner, w->label,
                                                   &selection);
    if (hr != 0)
        return;
    const LONG n = pluginsOf(w->graph);
    if (n == 0) {
        closeWindow(w);
        return;
    }
    fillPluginTabs(w);
    const LONG current = selection < n - 1 ? selection : n - 1;
    // The clamped index is stored, not the chooser's raw selection, so it refers to a plug-in that
    // exists.
    setLastShown(w->kind, current);
    selectPlugin(w, current);
    snapshot(w);
}

}  // namespace mixer

namespace mixer {

// The chooser's result is ignored here. The selection starts at 0 and is stored for the kind in
// every case, even when a missing track or graph means that no chooser ran.
void chooseBeforeOpening(OpenRequest& r)
{
    LONG selection = 0;
    HWND owner = MainFrame_GetWindow();
    if (r.kind == FXCHAIN_TRACK) {
        if (r.track)
            FxChainView_RunTrackChooser(r.project, r.track, owner, r.label, &selection);
    } else if (r.graph) {
        FxChainView_RunGraphChooser(r.project, r.kind == FXCHAIN_BUS ? 1 : 4, r.index, r.graph, owner, r.label,
                                    &selection);
    }
    setLastShown(r.kind, selection);
}

}  // namespace mixer
