// fxcommands.cpp - "Insert Assignable FX...": a new assignable effect whose
// chain the user fills in the plug-in chooser; one "Add Assignable FX"
// action when it holds plug-ins, else it goes again and nothing is
// recorded.  "Remove Assignable FX...": the effects the user picks from a
// list go, the tracks' sends to them with them, as one "Delete Assignable
// FX" action.  UI thread (mixerview.h).
#include "mixerview.h"
#include "chainwindow.h"
#include "talun/engine.h"
#include "talun/fxchain.h"
#include "talun/mixerwindow.h"
#include "talun/pluginchooser.h"
#include "talun/plugintree.h"
#include "talun/selectpopup.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include <string.h>
#include <algorithm>
#include <vector>

namespace {

// Node kind handed to the engine's count, name and graph calls here, so that an index in this file
// counts assignable effects alone.
constexpr LONG kNodeFx = 4;

// Merges bits into the frame's pending refresh word with an interlocked OR, so bits that others
// have set stay set. When the frame gives no word, the request is dropped.
void addRefresh(LONG bits)
{
    if (LONG* word = reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()))
        InterlockedOr(word, bits);
}

// Loads a string of the current language. A missing or empty resource gives the fallback, cut to
// the buffer, so the result is terminated either way.
void text(UINT id, char* buffer, int size, const char* fallback)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

// The caller owns the returned reference and must release it; null when the effect has no graph.
IYQGraph* fxGraph(LONG index) { return Mixer_GetNodeGraph(kNodeFx, index); }

// The Mixer window comes up (or forward) as from a control of the frame.
void showMixer()
{
    if (MixerWindow_Exists())
        return;
    // SendMessageA returns once the frame has handled the command, so AssignableFx_InsertCommand
    // does not go on to its chooser before that.
    if (HWND frame = MainFrame_GetWindow())
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWMIXER, BN_CLICKED), reinterpret_cast<LPARAM>(frame));
}

// The rows of the removal list: each effect's name and its plug-ins.
LONG_PTR removeRows(void* first, void*, int code, LONG index, LPSTR rowText, int size)
{
    switch (code) {
    case SELPOP_COUNT: return Engine_CountNodes(kNodeFx);
    // The name is written first and the plug-in list is appended in what is left of the row: a
    // name of 4 characters in a buffer of 100 leaves 96 for the list.
    case SELPOP_TEXT: {
        if (!rowText || size <= 0)
            return 0;
        rowText[0] = 0;
        Engine_GetNodeNameByIndex(rowText, (DWORD)size, kNodeFx, index);
        const int used = lstrlenA(rowText);
        AssignableFx_FormatPluginList(index, rowText + used, size - used);
        return 0;
    }
    // The row's data is the effect's index itself, which is why AssignableFx_RemoveCommand can
    // read the selection list as plain LONG indices.
    case SELPOP_DATA: return index;
    case SELPOP_HELP: {
        const HELPINFO* help = static_cast<const HELPINFO*>(first);
        const int control = help ? help->iCtrlId : 0;
        const DWORD topic = control == IDC_SELPOP_LIST || control == IDC_SELPOP_LABEL ? 32050
                            : control == IDOK                                       ? 2
                            : control == IDCANCEL                                   ? 3
                                                                                    : 0;
        if (topic)
            YqHelp_ContextPopupHelp(0, MainFrame_GetWindow(), topic, control, nullptr, nullptr);
        // Reported as handled even when the control has no topic.
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

// Gets a node's graph by asking the engine's IUnknown for IYQGraph. The engine's reference is
// released here and the one from QueryInterface goes to the caller, who must release it. Null when
// either step fails.
IYQGraph* Mixer_GetNodeGraph(LONG nodeKind, LONG index)
{
    IUnknown* unknown = nullptr;
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(Engine_GetNodeGraph(&unknown, nodeKind, index)) && unknown) {
        unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph));
        unknown->Release();
    }
    return graph;
}

// Appends text of the form ":  A, B" for a row of the removal list. Without a graph the output is
// empty; with an empty chain it is just the ":  ".
void AssignableFx_FormatPluginList(LONG index, LPSTR out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    out[0] = 0;
    IYQGraph* graph = fxGraph(index);
    if (!graph)
        return;
    lstrcpynA(out, ":  ", capacity);
    int used = lstrlenA(out);
    IEnumYQFilterWrapper* e = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        bool firstName = true;
        // Stops at the end of the chain, after 1000 plug-ins, or once the buffer is full: with a
        // capacity of 20 no further name is fetched when 19 characters are used.
        for (int guard = 0; guard < 1000 && used < capacity - 1 && e->Next(1, &w, &got) == S_OK && got == 1 && w;
             ++guard) {
            CLSID clsid{};
            w->GetClassID(&clsid);
            w->Release();
            w = nullptr;
            if (!firstName) {
                lstrcpynA(out + used, ", ", capacity - used);
                used = lstrlenA(out);
            }
            firstName = false;
            char name[260] = "";
            // The catalog turns the class ID into a name. A plug-in it does not know still gets an
            // entry, so the list shows as many items as the chain holds.
            if (PlugInCatalog_GetAudioPluginName(name, clsid, sizeof name)) {
                PlugInCatalog_MakeDisplayName(name, out + used, capacity - used);
            } else {
                char unregistered[64];
                text(20670, unregistered, sizeof unregistered, "(Unregistered)");
                lstrcpynA(out + used, unregistered, capacity - used);
            }
            // Measured again and not added up, because the copies above may have been cut at the
            // capacity.
            used = lstrlenA(out);
        }
        e->Release();
    }
    graph->Release();
}

// Returns the popup's result, also when nothing valid was chosen; 0 when the selection list can't
// be made. The removal works on a sorted copy of the selection.
LONG AssignableFx_RemoveCommand(HWND owner)
{
    HYQLIST chosen = nullptr;
    if (FAILED(YqList_CreateExZ(&chosen, sizeof(LONG), 0, 16, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr)) ||
        !chosen)
        return 0;
    char title[80], prompt[80];
    text(20700, title, sizeof title, "Remove Effect(s)");
    text(20701, prompt, sizeof prompt, "Select effects to remove:");
    tSELECTPOPUP request{};
    request.flags = 0;  // several may be chosen
    request.caption = title;
    request.label = prompt;
    request.callback = removeRows;
    request.selection = chosen;
    request.owner = owner ? owner : MainFrame_GetWindow();
    const int result = SelectPopup_Open(&request);
    std::vector<LONG> indices;
    // A popup result of 0 leaves the copy empty, so nothing is removed.
    for (LONG i = 0; result && i < chosen->count; ++i)
        indices.push_back(*reinterpret_cast<const LONG*>(chosen->storage + (size_t)i * sizeof(LONG)));
    YqList_Destroy(chosen);
    // Both loops below need ascending indices without duplicates: a repeated index would delete a
    // second effect that had moved into its place.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // Counted after the popup has closed, so that indices which no longer exist are dropped.
    LONG n = Engine_CountNodes(kNodeFx);
    indices.erase(std::remove_if(indices.begin(), indices.end(), [n](LONG c) { return c < 0 || c >= n; }),
                  indices.end());
    if (indices.empty() || n <= 0)
        return result;
    YQPROJECT* doc = App_GetCurrentProject();
    TransportCtl_SuspendAll();
    Undo_BeginEventAction(doc, 752);
    // The sends go lowest first: each earlier removal moved the later
    // effects' sends down by one.
    for (size_t j = 0; j < indices.size(); ++j) {
        // With indices 1 and 3 of 5 effects, the calls are (1, 5) and then (2, 4): the index falls
        // by the removals done so far, and the count with it.
        Tracks_RemoveFxSend(indices[j] - (LONG)j, n);
        // Saved under the original index, since no node has been deleted yet.
        Undo_SaveTrackPart(doc, nullptr, indices[j], 26);
        --n;
    }
    // The nodes go highest first, so that the lower indices stay valid.
    for (size_t j = indices.size(); j-- > 0;)
        Engine_DeleteAssignableFx(Engine_GetMixer(), indices[j], TRUE);
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    addRefresh(YQPR_MIXERSTATE | YQPR_TOOLBAR);
    TransportCtl_ResumeAll(FALSE);
    return result;
}

void FxChainWindow_UpdateMenu(HMENU menu)
{
    if (menu)
        EnableMenuItem(menu, 40598,
                       MF_BYCOMMAND | (Engine_CountNodes(kNodeFx) == 0 ? MF_GRAYED | MF_DISABLED : MF_ENABLED));
}

// The node is created before the user chooses anything, because the chooser fills its graph
// directly. Whether it stays is decided by the plug-in count afterwards. Returns 1 when the effect
// was kept, else 0.
LONG AssignableFx_InsertCommand(BOOL open)
{
    YQPROJECT* doc = App_GetCurrentProject();
    // The present count is the index the new node gets: with 3 effects there, indices 0 to 2 are
    // taken and the new one is 3.
    const LONG k = Engine_CountNodes(kNodeFx);
    TransportCtl_SuspendAll();
    const HRESULT made = Engine_CreateNode(Engine_GetMixer(), 0, k);
    addRefresh(YQPR_MIXERSTATE);
    TransportCtl_ResumeAll(FALSE);
    if (FAILED(made))
        return 0;
    showMixer();
    IYQGraph* graph = fxGraph(k);
    LONG plugins = 0;
    LONG selection = 0;
    // Starts as nonzero so that a chooser that never ran does not count as ended with a selection.
    HRESULT hr = 1;
    if (graph) {
        char name[64] = "";
        Engine_GetNodeNameByIndex(name, sizeof name, kNodeFx, k);
        char format[64], title[300];
        if (YqLoadString(App_GetLanguage(), 20671, format, sizeof format) <= 0)
            lstrcpynA(format, "%s - Plug-In Chooser", sizeof format);
        wsprintfA(title, format, name);
        tCHOOSERREQUEST* request =
            PlugInChooser_NewRequest(MainFrame_GetWindow(), title, PLUGINCHOOSER_MODE_GRAPH, graph, 1, 1, &selection);
        if (request) {
            hr = PlugInChooser_Run(request);
            PlugInChooser_FreeRequest(request);
        }
        addRefresh(YQPR_MIXERSTATE);
        // The chain itself is asked, not the chooser's result, so plug-ins that were added are
        // kept whatever the chooser returned.
        graph->GetParam(YQGRAPH_PARAM_COUNT, &plugins);
        graph->Release();
    }
    if (plugins > 0) {
        Undo_BeginEventAction(doc, 751);
        Undo_SaveTrackPart(doc, nullptr, k, 25);
        Undo_MarkEventActionChanged(doc);
        Undo_EndEventAction(doc, FALSE, FALSE);
        addRefresh(YQPR_TOOLBAR);
        if (open) {
            // The new effect's chain opens from its strip at the plug-in
            // the user ended on.
            if (hr == 0)
                mixer::setLastShown(FXCHAIN_ASSIGNABLE, selection);
            MixerWindow_OpenAssignableFxChain(k);
        }
        return 1;
    }
    // No undo action has been begun on this path, so taking the node away leaves no entry.
    TransportCtl_SuspendAll();
    Engine_DeleteAssignableFx(Engine_GetMixer(), k, TRUE);
    addRefresh(YQPR_MIXERSTATE);
    TransportCtl_ResumeAll(FALSE);
    return 0;
}
