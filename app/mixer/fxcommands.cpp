// fxcommands.cpp - "Insert Assignable FX...": a new assignable effect whose
// chain the user fills in the plug-in chooser; one "Add Assignable FX"
// action when it holds plug-ins, else it goes again and nothing is
// recorded.  UI thread (mixerview.h).
#include "mixerview.h"
#include "talun/engine.h"
#include "talun/pluginchooser.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

namespace {

constexpr LONG kNodeFx = 4;
constexpr LONG kRefreshMixer = 0x200000;
constexpr LONG kRefreshMenus = 0x400000;

void addRefresh(LONG bits)
{
    if (LONG* word = reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()))
        InterlockedOr(word, bits);
}

}  // namespace

LONG AssignableFx_InsertCommand(BOOL open)
{
    YQPROJECT* doc = App_GetCurrentProject();
    const LONG k = Engine_CountNodes(kNodeFx);
    Playback_TransportCtlSuspendAll();
    const HRESULT made = Engine_CreateNode(Engine_GetMixer(), 0, k);
    addRefresh(kRefreshMixer);
    Playback_TransportCtlResumeAll(FALSE);
    if (FAILED(made))
        return 0;
    IUnknown* unknown = nullptr;
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(Engine_GetNodeGraph(&unknown, kNodeFx, k)) && unknown) {
        unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph));
        unknown->Release();
    }
    LONG plugins = 0;
    HRESULT hr = 1;
    if (graph) {
        char name[64] = "";
        Engine_GetNodeNameByIndex(name, sizeof name, kNodeFx, k);
        char format[64], title[300];
        if (YqLoadString(App_GetLanguage(), 20671, format, sizeof format) <= 0)
            lstrcpynA(format, "%s - Plug-In Chooser", sizeof format);
        wsprintfA(title, format, name);
        LONG selection = 0;
        tCHOOSERREQUEST* request =
            PlugInChooser_NewRequest(MainFrame_GetWindow(), title, PLUGINCHOOSER_MODE_GRAPH, graph, 1, 1, &selection);
        if (request) {
            hr = PlugInChooser_Run(request);
            PlugInChooser_FreeRequest(request);
        }
        addRefresh(kRefreshMixer);
        graph->GetParam(YQGRAPH_PARAM_COUNT, &plugins);
        graph->Release();
    }
    if (plugins > 0) {
        Undo_BeginEventAction(doc, 751);
        Undo_SaveTrackPart(doc, nullptr, k, 25);
        Undo_MarkEventActionChanged(doc);
        Undo_EndEventAction(doc, FALSE, FALSE);
        addRefresh(kRefreshMenus);
        (void)open;
        (void)hr;
        return 1;
    }
    Playback_TransportCtlSuspendAll();
    Engine_DeleteAssignableFx(Engine_GetMixer(), k, TRUE);
    addRefresh(kRefreshMixer);
    Playback_TransportCtlResumeAll(FALSE);
    return 0;
}
