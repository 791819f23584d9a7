// mixerdrop.cpp - plug-ins and effect packages dragged from the plug-in
// chooser onto the Mixer window: on a bus strip into the bus's chain, on
// an assignable FX strip into that chain, on the empty area right of the
// strips or on the top band into a new assignable FX.  Failures are
// listed in the error details and shown in one box after the drop.
// UI thread (mixerview.h); every graph change runs with the transport
// suspended.
#include "mixerview.h"
#include "talun/engine.h"
#include "talun/pluginchooser.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk/fxpackage.h"

namespace {

constexpr LONG kCursorNo = 32648;
constexpr LONG kCursorNew = 201;
constexpr LONG kCursorPackage = 200;
constexpr LONG kStripFx = 2, kStripBus = 4;
constexpr LONG kNodeBus = 1, kNodeFx = 4;
// These two codes are made up in this file's own paths: one for a chain without room, one for a
// package whose first load failed.
constexpr HRESULT kChainFull = (HRESULT)0x8004E02EL;
constexpr HRESULT kPackageFailed = (HRESULT)0x8004E031L;
constexpr int kAskStyle = 315;

void text(UINT id, char* buffer, int size, const char* fallback)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

void addRefresh(LONG bits)
{
    if (LONG* word = reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()))
        InterlockedOr(word, bits);
}

// What a drag holds, as classify finds it. The plugin count is above 0 exactly when firstPlugin is
// set, and packages is true exactly when package is set; MixerDrop_OnDrop relies on this when it
// reads their flags.
struct Dropped {
    const tPLUGINDRAG* firstPlugin = nullptr;
    const tPACKAGEDRAG* package = nullptr;  // the first package
    LONG plugins = 0;
    bool packages = false;
};

// Sorts the requests into plug-in and package records and skips the rest. If a drag mixes both,
// the callers take the package path and load just the first package.
Dropped classify(HYQLIST requests)
{
    Dropped d;
    for (LONG i = 0; requests && i < requests->count; ++i) {
        const tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (const tPLUGINDRAG* p = PlugInChooser_GetPluginRecord(r)) {
            if (!d.firstPlugin)
                d.firstPlugin = p;
            ++d.plugins;
        } else if (const tPACKAGEDRAG* k = PlugInChooser_GetPackageRecord(r)) {
            if (!d.package)
                d.package = k;
            d.packages = true;
        }
    }
    return d;
}

// Number of plug-ins the graph can still take. A negative maximum means no limit, which is also
// the starting value. A maximum of 8 with 6 loaded gives 2, and with 9 loaded gives 0, never a
// negative number.
LONG roomOf(IYQGraph* graph)
{
    LONG max = -1, count = 0;
    graph->GetParam(YQGRAPH_PARAM_MAXCOUNT, &max);
    graph->GetParam(YQGRAPH_PARAM_COUNT, &count);
    return max < 0 ? LONG_MAX : (max > count ? max - count : 0);
}

// Counts by walking the chain, so it tells what really ended up in the graph after a load. The
// walk ends after 1000 entries.
LONG pluginsIn(IYQGraph* graph)
{
    LONG count = 0;
    IEnumYQFilterWrapper* e = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        while (count < 1000 && e->Next(1, &w, &got) == S_OK && got == 1 && w) {
            w->Release();
            w = nullptr;
            ++count;
        }
        e->Release();
    }
    return count;
}

// Loads a package into a graph with the question when some of it fails;
// TRUE when a load was done.
bool loadPackage(IYQGraph* graph, const tPACKAGEDRAG* package)
{
    IPersistStreamInit* persist = nullptr;
    if (FAILED(graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) || !persist)
        return false;
    tFXPACKAGEINFO info{};
    info.id = package->id;
    // The first try passes TRUE for both options; if it fails, the user is asked, and the second
    // try passes FALSE for both.
    bool done = SUCCEEDED(FXPackage_LoadPackage(persist, &info, TRUE, TRUE));
    if (!done) {
        const int answer = MainFrame_ErrorBox(kAskStyle, YQERR_CTX_EFFECTCHAIN, kPackageFailed, package->name);
        // On answer 6 the load counts as done whatever its result, which is why the callers count
        // the plug-ins in the graph afterwards. Answer 101 deletes the package's chain and the
        // load counts as not done.
        if (answer == 6) {
            FXPackage_LoadPackage(persist, &info, FALSE, FALSE);
            done = true;
        } else if (answer == 101) {
            PlugInChooser_DeleteChain(package);
        }
    }
    persist->Release();
    return done;
}

void message(UINT id, const char* fallback)
{
    char t[300];
    text(id, t, sizeof t, fallback);
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    YqMsgBox(MainFrame_GetWindow(), MB_ICONEXCLAMATION | MB_OK, "%s", t);
}

// Records the finished effect as one event action. newFx calls it after loading, so an effect that
// is taken away again leaves no entry.
void recordNewFx(YQPROJECT* doc, LONG k)
{
    Undo_BeginEventAction(doc, 751);
    Undo_SaveTrackPart(doc, nullptr, k, 25);
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    addRefresh(YQPR_MIXERSTATE);
}

// Inserts the plug-ins into a graph from a position (-1: at the end); the
// failures go to the error details.
LONG insertPlugins(IYQGraph* graph, HYQLIST requests, bool bus, LONG position, bool* failed, HRESULT* last)
{
    char format[200];
    // Room is read once, before anything is inserted, and is compared with the running count, so
    // it must not be read again inside the loop.
    const LONG room = roomOf(graph);
    LONG added = 0;
    for (LONG i = 0; requests && i < requests->count; ++i) {
        const tPLUGINDRAG* d = PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i));
        // Video plug-ins, folders and records without an installed plug-in are passed over without
        // counting as failures.
        if (!d || (d->flags & (PCDRAG_VIDEO | PCDRAG_FOLDER)) || !d->installed)
            continue;
        const tPLUGINNODE* plugin = static_cast<const tPLUGINNODE*>(d->installed);
        WCHAR wide[256];
        MultiByteToWideChar(CP_ACP, 0, plugin->name, -1, wide, 256);
        if (added >= room) {
            text(bus ? 20267 : 20343, format, sizeof format,
                 bus ? "Plug-in '%s' failed to load because the plug-in chain is full."
                     : "Plug-in: '%s' failed to load because the FX send can take no more plug-ins.");
            YqErrorHandler_DetailsAddString(kChainFull, format, plugin->name);
            *failed = true;
            *last = kChainFull;
            // The loop goes on when the chain is full, so that each remaining plug-in gets its own
            // line in the error details.
            continue;
        }
        // Adding the count keeps the dropped order and leaves no gaps: from position 2, if the
        // second of three plug-ins fails, the first goes to 2 and the third to 3.
        const HRESULT hr = position < 0 ? graph->AddFilter(plugin->clsid, wide, nullptr)
                                        : graph->InsertFilter(plugin->clsid, wide, nullptr, position + added);
        if (hr != S_OK) {
            // A success code other than S_OK also means that the plug-in did not load; it is
            // turned into E_FAIL so that the error box gets a real failure code.
            const HRESULT code = FAILED(hr) ? hr : E_FAIL;
            text(code == REGDB_E_CLASSNOTREG ? (bus ? 20316 : 20311) : 20312, format, sizeof format,
                 "Plug-in: '%s' failed to load.");
            YqErrorHandler_DetailsAddString(code, format, plugin->name);
            *failed = true;
            *last = code;
            continue;
        }
        ++added;
    }
    return added;
}

// Closes the error details with a summary line and shows the one box. Does nothing without a
// failure. The caller passes the text for the case that nothing was added, as it differs between a
// new effect and an existing chain.
void report(bool failed, HRESULT last, LONG added, UINT noneId, const char* none)
{
    if (!failed)
        return;
    char format[200];
    if (added) {
        text(20318, format, sizeof format, "$d plug-in(s) were successfully added to the chain.");
        YqErrorHandler_DetailsAddString(last, format, added);
    } else {
        text(noneId, format, sizeof format, none);
        YqErrorHandler_DetailsAddString(last, "%s", format);
    }
    MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_PLUGINLOAD, last, nullptr);
}

// Creates the node, loads into it and then looks at what the graph holds: an empty graph means the
// node is deleted, otherwise the effect is recorded. The transport stays suspended over the whole
// of it, the boxes included. Returns 1 when the effect was kept.
LONG newFx(YQPROJECT* doc, HYQLIST requests, const Dropped& d)
{
    // The new node goes behind the existing ones, so the count before the creation is its index.
    const LONG k = Engine_CountNodes(kNodeFx);
    TransportCtl_SuspendAll();
    LONG result = 0;
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(Engine_CreateNode(Engine_GetMixer(), 0, k)))
        graph = Mixer_GetNodeGraph(kNodeFx, k);
    if (graph) {
        // Starts the details afresh, so that the box lists failures of this drop alone.
        YqErrorHandler_DetailsInit();
        bool loaded = false, failed = false;
        HRESULT last = S_OK;
        LONG added = 0;
        if (d.packages)
            loaded = loadPackage(graph, d.package);
        else
            added = insertPlugins(graph, requests, false, 0, &failed, &last);
        const LONG n = pluginsIn(graph);
        graph->Release();
        if (n == 0) {
            // A new assignable FX that ends without plug-ins goes again.
            Engine_DeleteAssignableFx(Engine_GetMixer(), k, TRUE);
            // Said just when a load was done but left nothing. If the load was not done, the user
            // has already answered the question in loadPackage.
            if (d.packages && loaded)
                message(20310, "No plug-ins from the package succeeded in loading. No Assignable FX send was created.");
        } else {
            recordNewFx(doc, k);
            result = 1;
        }
        if (!d.packages)
            report(failed, last, added, 20313, "No plug-ins succeeded in loading. No Assignable FX send was created.");
    }
    TransportCtl_ResumeAll(FALSE);
    return result;
}

// Loads into an existing chain as one undo action. The bus state is saved before the graph
// changes, and the action is marked as changed only if something was loaded, added or tried and
// failed. Returns 1 when a package load was done or at least one plug-in was added.
LONG intoChain(YQPROJECT* doc, HYQLIST requests, const Dropped& d, LONG nodeKind, LONG index, LONG position)
{
    IYQGraph* graph = Mixer_GetNodeGraph(nodeKind, index);
    if (!graph)
        return 0;
    const bool bus = nodeKind == kNodeBus;
    // The action ID includes the index: index 2 gives 603 for a bus and 952 for an assignable FX.
    Undo_BeginAction(doc, (bus ? 601 : 950) + index);
    Undo_SaveBusState(doc, nullptr, nodeKind, index, 21, FALSE);
    YqErrorHandler_DetailsInit();
    LONG result = 0;
    if (d.packages) {
        TransportCtl_SuspendAll();
        const bool done = loadPackage(graph, d.package);
        if (done)
            Undo_MarkChanged(doc);
        // Ended before the check for an empty chain, because AssignableFx_DeleteWithUndo begins an
        // action of its own.
        Undo_EndAction(doc, FALSE);
        // A bus stays when its chain ends up empty; an assignable FX is removed together with its
        // sends.
        if (done && pluginsIn(graph) == 0) {
            if (bus) {
                message(20315, "No plug-ins from the package succeeded in loading.");
            } else {
                AssignableFx_DeleteWithUndo(doc, index);
                message(20319, "No plug-ins from the package succeeded in loading. The Assignable FX send has been "
                               "removed.");
            }
        }
        TransportCtl_ResumeAll(FALSE);
        if (done) {
            addRefresh(YQPR_MIXERSTATE);
            result = 1;
        }
    } else {
        bool failed = false;
        HRESULT last = S_OK;
        TransportCtl_SuspendAll();
        const LONG added = insertPlugins(graph, requests, bus, position, &failed, &last);
        // A failed insertion is marked as a change too, even if nothing was added.
        if (added || failed)
            Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
        report(failed, last, added, 20317, "No plug-ins succeeded in loading. No plug-ins were added to the chain.");
        TransportCtl_ResumeAll(FALSE);
        if (added) {
            addRefresh(YQPR_MIXERSTATE);
            result = 1;
        }
    }
    // The graph reference is held to the end, even past the deletion of its effect above.
    graph->Release();
    return result;
}

}  // namespace

// Takes a drop at a given place in a chain; a position of -1 means the end. A node kind other than
// the bus kind is treated as an assignable FX.
LONG MixerDrop_IntoChain(YQPROJECT* doc, HYQLIST requests, LONG nodeKind, LONG index, LONG position)
{
    const Dropped d = classify(requests);
    if (!d.packages && !d.plugins)
        return 0;
    return intoChain(doc, requests, d, nodeKind == kNodeBus ? kNodeBus : kNodeFx, index, position);
}

// Deletes one assignable FX as an event action. The sends go first and the part is saved while the
// node still exists; the node goes last. It does not suspend the transport itself: intoChain calls
// it between its suspend and resume.
HRESULT AssignableFx_DeleteWithUndo(YQPROJECT* doc, LONG index)
{
    const LONG n = Engine_CountNodes(kNodeFx);
    Undo_BeginEventAction(doc, 752);
    Tracks_RemoveFxSend(index, n);
    Undo_SaveTrackPart(doc, nullptr, index, 26);
    const HRESULT hr = Engine_DeleteAssignableFx(Engine_GetMixer(), index, TRUE);
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    return hr;
}

// Serves the whole drag by phase: 0 returns the cursor to show, 2 answers 1 and changes nothing
// for a usable drag, and 3 carries out the drop. A negative strip kind means the pointer is over
// no strip, which stands for a new assignable FX.
LONG MixerDrop_OnDrop(YQPROJECT* doc, LONG stripKind, LONG stripIndex, HYQLIST requests, int phase)
{
    const Dropped d = classify(requests);
    // Nothing here can be dropped. Over a strip the cursor says so; elsewhere 0 leaves the cursor
    // undecided.
    if (!d.packages && !d.plugins)
        return phase == 0 ? (stripKind < 0 ? 0 : kCursorNo) : 0;
    const bool newOne = stripKind < 0;
    if (!newOne && stripKind != kStripBus && stripKind != kStripFx)
        return phase == 0 ? kCursorNo : (phase == 2 ? 1 : 0);
    const LONG nodeKind = stripKind == kStripBus ? kNodeBus : kNodeFx;
    // The first record stands for the whole drag here; insertPlugins still passes over single
    // video plug-ins among the others.
    const bool video = d.packages ? (d.package->flags & PCDRAG_VIDEO) != 0
                                  : (d.firstPlugin->flags & PCDRAG_VIDEO) != 0;
    switch (phase) {
    case 0: {
        if (video)
            return kCursorNo;
        if (newOne)
            return kCursorNew;
        if (d.packages)
            return kCursorPackage;
        IYQGraph* graph = Mixer_GetNodeGraph(nodeKind, stripIndex);
        if (!graph)
            return kCursorNo;
        const LONG room = roomOf(graph);
        graph->Release();
        // The cursor allows the drop when the whole drag fits: 3 plug-ins with room for 2 show the
        // refusal.
        return d.plugins <= room ? kCursorNew : kCursorNo;
    }
    case 2:
        return 1;
    case 3:
        if (video)
            return 0;
        // Plug-ins dropped on a strip go to the end of its chain.
        return newOne ? newFx(doc, requests, d) : intoChain(doc, requests, d, nodeKind, stripIndex, -1);
    default:
        return 0;
    }
}
