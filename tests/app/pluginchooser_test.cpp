// The modal plug-in chooser as a user works it: clicks through the
// system's input queue pick "Talun Test Float" in the effects folder and
// press Add, Cancel, OK and Save As; the graph's stream image, the undo
// history, the package store and the cached plug-in tree say what
// happened.  The chooser runs its own loop on this thread, so the user's
// steps are a small machine driven by a thread timer inside that loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mixerfixture.h"
#include "mixerview.h"
#include "testplugins.h"
#include "talun/pluginchooser.h"
#include "talun/plugintree.h"
#include "talun/docpane.h"
#include "talun/fxchain.h"
#include "talun/tabcontrol.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/fxpackage.h"
#include "windowcapture.h"

namespace {

constexpr char kFloat[] = "Talun Test Float";

std::vector<BYTE> imageOf(IYQGraph* graph)
{
    void* image = nullptr;
    DWORD size = 0;
    std::vector<BYTE> bytes;
    if (SUCCEEDED(YqGraph_SaveToMem(graph, &image, &size)) && image) {
        const BYTE* p = static_cast<const BYTE*>(image);
        bytes.assign(p, p + size);
        GlobalFree(image);
    }
    return bytes;
}

LONG pluginCount(IYQGraph* graph)
{
    LONG n = -1;
    graph->GetParam(YQGRAPH_PARAM_COUNT, &n);
    return n;
}

void click(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

void doubleClick(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    INPUT in[4] = {};
    for (int i = 0; i < 4; ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    SendInput(4, in, sizeof(INPUT));
}

POINT centreOf(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND chooserFrame() { return FindWindowA("Talun.PlugInExplorerParent", nullptr); }

HWND control(UINT id)
{
    HWND f = chooserFrame();
    return f ? GetDlgItem(f, (int)id) : nullptr;
}

LONG tabCount()
{
    HWND box = control(216);
    HWND strip = box ? GetDlgItem(box, 205) : nullptr;
    if (!strip || !IsWindowVisible(strip))
        return 0;
    LONG n = 0;
    char text[32];
    while (n < 64 && SendMessageA(strip, YQTAB_GETTEXT, (WPARAM)n, reinterpret_cast<LPARAM>(text)) >= 0)
        ++n;
    return n;
}

// The user's steps: each waits for its condition (checked on every tick),
// then acts.  A run that does not get through in time closes the chooser.
struct Script {
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    size_t next = 0;
    DWORD deadline = 0;
    std::string failure;
    std::string shotProblems;
    std::string trace;  // the steps taken
    bool complete() const { return next == steps.size(); }
};
Script* g_script = nullptr;

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    Script* s = g_script;
    if (!s || s->next >= s->steps.size())
        return;
    if ((LONG)(GetTickCount() - s->deadline) > 0) {
        char seen[120];
        wsprintfA(seen, " (tabs %ld, selected items %ld)", tabCount(),
                  (long)SendMessageA(control(212), LB_GETSELCOUNT, 0, 0));
        s->failure = "timed out waiting for: " + s->steps[s->next].what + seen;
        s->next = s->steps.size();
        if (HWND f = chooserFrame())
            PostMessageA(f, WM_CLOSE, 0, 0);
        return;
    }
    Script::Step& step = s->steps[s->next];
    if (!step.ready())
        return;
    ++s->next;
    s->trace += step.what + "; ";
    step.act();
}

// Runs the chooser on a graph with the script.
HRESULT runWith(Script& script, const std::function<HRESULT()>& run)
{
    script.deadline = GetTickCount() + 60000;
    g_script = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, tick);
    const HRESULT hr = run();
    KillTimer(nullptr, timer);
    g_script = nullptr;
    if (script.failure.empty() && !script.complete())
        script.failure = "the chooser ended after: " + script.trace;
    return hr;
}

bool visibleFrame()
{
    HWND f = chooserFrame();
    if (!f || !IsWindowVisible(f))
        return false;
    SetForegroundWindow(f);
    return GetForegroundWindow() == f;
}

// Picks the plug-in in the folder list with a click.
void clickPlugin()
{
    HWND list = control(212);
    const LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>(kFloat));
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, (WPARAM)i, reinterpret_cast<LPARAM>(&r));
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &pt);
    click(pt);
}

// The point of a line of the folder list on the screen.
POINT lineAt(const char* text)
{
    HWND list = control(212);
    const LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>(text));
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, (WPARAM)i, reinterpret_cast<LPARAM>(&r));
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &pt);
    return pt;
}

bool lineListed(const char* text)
{
    HWND list = control(212);
    return list && SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>(text)) >= 0;
}

bool pluginListed()
{
    HWND list = control(212);
    return list && SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, reinterpret_cast<LPARAM>(kFloat)) >= 0;
}

void addTwoPlugins(Script& s)
{
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
    s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
    s.steps.push_back({"the plug-in selected and Add enabled",
                       [] { return SendMessageA(control(212), LB_GETSELCOUNT, 0, 0) == 1 && IsWindowEnabled(control(210)); },
                       [] { click(centreOf(control(210))); }});
    s.steps.push_back({"the plug-in added after the one the chain had", [] { return tabCount() == 2; },
                       [] { click(centreOf(control(210))); }});
}

class PlugInChooser : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        PlugInCatalog_Rescan();
        // The program registers its tab strip at start-up.
        TabControl_Register(GetModuleHandleA(nullptr));
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
        ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
        graph->InitNew();
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 32;
        f.nBlockAlign = 8;
        f.nAvgBytesPerSec = 44100 * 8;
        graph->SetFormat(&f);
        graph->Open(0, nullptr, 0);
        // The bus chain holds one plug-in with a state of its own.
        IYQFilterWrapper* w = nullptr;
        ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Talun Test Float", &w));
        ITalunTestGain* gain = nullptr;
        ASSERT_EQ(S_OK, w->QueryFilterInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&gain)));
        gain->SetGain(0.3f);
        gain->Release();
        w->Release();
    }
    void TearDown() override
    {
        if (graph)
            graph->Release();
        AppDocument::TearDown();
    }
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    HRESULT runOnBus(Script& s, LONG bus = 2)
    {
        LONG selection = 0;
        return runWith(s, [&] {
            return FxChainView_RunGraphChooser(doc, 1, bus, graph, nullptr, "Bus C", &selection);
        });
    }
    IYQGraph* graph = nullptr;
};

TEST_F(PlugInChooser, CancelGivesTheGraphBackByteForByte)
{
    const std::vector<BYTE> before = imageOf(graph);
    ASSERT_FALSE(before.empty());
    const LONG codeBefore = newestCode();
    Script s;
    addTwoPlugins(s);
    LONG countWhileOpen = -1;
    s.steps.push_back({"three tabs", [] { return tabCount() == 3; },
                       [&] {
                           countWhileOpen = pluginCount(graph);
                           s.shotProblems = guitest::shoot(chooserFrame(), "pluginchooser_two_added");
                           click(centreOf(control(213)));
                       }});
    const HRESULT hr = runOnBus(s);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.shotProblems, "");
    EXPECT_EQ(hr, 1) << "a cancelled chooser";
    EXPECT_EQ(countWhileOpen, 3) << "every Add went to the graph at once";
    EXPECT_EQ(pluginCount(graph), 1);
    EXPECT_TRUE(imageOf(graph) == before) << "the graph's stream image is the one it had before";
    EXPECT_EQ(newestCode(), codeBefore) << "nothing recorded";
}

TEST_F(PlugInChooser, OkKeepsTheChainAsOneBusChainAction)
{
    Script s;
    addTwoPlugins(s);
    s.steps.push_back({"three tabs", [] { return tabCount() == 3; }, [] { click(centreOf(control(214))); }});
    const HRESULT hr = runOnBus(s, 2);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(hr, 0) << "accepted";
    EXPECT_EQ(pluginCount(graph), 3);
    EXPECT_EQ(newestCode(), 601 + 2) << "the bus chain change of bus 2";
}

// OK with nothing changed ends as a cancel and records nothing.
TEST_F(PlugInChooser, OkOnAnUnchangedChainRecordsNothing)
{
    const std::vector<BYTE> before = imageOf(graph);
    const LONG codeBefore = newestCode();
    Script s;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] { click(centreOf(control(214))); }});
    const HRESULT hr = runOnBus(s);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(hr, 1);
    EXPECT_TRUE(imageOf(graph) == before);
    EXPECT_EQ(newestCode(), codeBefore);
}

TEST_F(PlugInChooser, SaveAsStoresAPackageAndFilesItUnderFxChains)
{
    char name[64];
    wsprintfA(name, "Chooser Pack %lu", GetTickCount());
    Script s;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] { click(centreOf(control(209))); }});
    s.steps.push_back({"the Save As dialog",
                       [] {
                           HWND d = FindWindowA("#32770", "Save As");
                           return d && IsWindowVisible(d) && GetDlgItem(d, 1076);
                       },
                       [&] {
                           HWND d = FindWindowA("#32770", "Save As");
                           SetWindowTextA(GetDlgItem(d, 1076), name);
                           click(centreOf(GetDlgItem(d, IDOK)));
                       }});
    s.steps.push_back({"the dialog gone", [] { return FindWindowA("#32770", "Save As") == nullptr; },
                       [] { click(centreOf(control(213))); }});
    runOnBus(s);
    ASSERT_EQ(s.failure, "");
    // The store lists the package.
    GUID id{};
    bool found = false;
    IEnumYQFXPackage* e = nullptr;
    ASSERT_EQ(S_OK, FXPackage_CreateEnumerator(&e));
    tFXPACKAGEINFO info{};
    ULONG got = 0;
    while (e->Next(1, &info, &got) == S_OK && got == 1)
        if (lstrcmpA(info.name, name) == 0) {
            id = info.id;
            found = true;
            EXPECT_EQ(info.flags & 1, 1u) << "every plug-in of the chain is track-enabled";
        }
    e->Release();
    ASSERT_TRUE(found) << name;
    // The cached tree has it in both FX Chains folders.
    tPLUGINTREENODE* tree = PlugInTree_Build(FALSE);
    ASSERT_NE(tree, nullptr);
    for (const GUID* folder : {&PTG_PACKAGES, &PTG_TRACKPACKAGES}) {
        tPLUGINTREENODE* f = PlugInTree_FindByGuid(tree, *folder);
        tPLUGINTREENODE* n = f ? PlugInTree_FindByGuid(f, id) : nullptr;
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->data.name, name);
        EXPECT_EQ(n->data.flags, (DWORD)PTN_PACKAGE);
    }
    PlugInTree_Free(tree);
    // Deleting it through the chooser's call removes both nodes.
    tPACKAGEDRAG record{};
    record.id = id;
    lstrcpynA(record.name, name, sizeof record.name);
    EXPECT_EQ(S_OK, PlugInChooser_DeleteChain(&record));
    tree = PlugInTree_Build(FALSE);
    EXPECT_EQ(PlugInTree_FindByGuid(tree, id), nullptr);
    PlugInTree_Free(tree);
}

// The FX button of a track whose chain is empty opens the chooser on the
// track's chain first (in the "Track Enabled" folder); what the user
// chooses becomes the track's chain as one "Track Insert FX Chain Change".
TEST_F(PlugInChooser, AnEmptyTrackChainGoesThroughTheChooserFirst)
{
    YQTRACK* track = addTrack(YQMT_AUDIO, "Voice");
    ASSERT_NE(track, nullptr);
    TrackChain_FreeChain(track);
    Script s;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
    s.steps.push_back({"the FX folder of Track Enabled", [] { return lineListed("[FX]"); },
                       [] { doubleClick(lineAt("[FX]")); }});
    s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
    s.steps.push_back({"the plug-in selected and Add enabled",
                       [] { return SendMessageA(control(212), LB_GETSELCOUNT, 0, 0) == 1 && IsWindowEnabled(control(210)); },
                       [] { click(centreOf(control(210))); }});
    s.steps.push_back({"one tab", [] { return tabCount() == 1; }, [] { click(centreOf(control(214))); }});
    const RECT button = {200, 200, 220, 216};
    runWith(s, [&] {
        FxChainWindow_ShowTrackChain(nullptr, track, &button, FALSE);
        return S_OK;
    });
    ASSERT_EQ(s.failure, "");
    ASSERT_EQ(TrackChain_GetCount(track), 1);
    EXPECT_TRUE(IsEqualGUID(TrackChain_GetEntryRecord(track, 0)->clsid, CLSID_TalunTestFloat));
    EXPECT_EQ(newestCode(), 1100);
    if (tDOCPANE* pane = FxChainWindow_GetPane())
        if (pane->hwnd)
            PostMessageA(pane->hwnd, WM_CLOSE, 0, 0);
    TrackChain_FreeChain(track);
}

// "Insert Assignable FX...": the chooser runs on the new effect's chain;
// OK with plug-ins keeps it as one "Add Assignable FX", Cancel removes it.
class AssignableFxInsert : public MixerLayoutDocument {
protected:
    void SetUp() override
    {
        MixerLayoutDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed());
        PlugInCatalog_Rescan();
        TabControl_Register(GetModuleHandleA(nullptr));
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
    }
    void TearDown() override
    {
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        MixerLayoutDocument::TearDown();
    }
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
};

TEST_F(AssignableFxInsert, TheChoosersPluginsMakeTheNewAssignableFx)
{
    struct Case {
        const char* what;
        UINT button;  // OK or Cancel
        LONG made;
        LONG effects;
    } cases[] = {{"OK", 214, 1, 1}, {"Cancel", 213, 0, 0}};
    for (const Case& c : cases) {
        const LONG codeBefore = newestCode();
        Script s;
        s.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
        s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
        s.steps.push_back({"the plug-in selected and Add enabled",
                           [] {
                               return SendMessageA(control(212), LB_GETSELCOUNT, 0, 0) == 1 &&
                                      IsWindowEnabled(control(210));
                           },
                           [] { click(centreOf(control(210))); }});
        s.steps.push_back({"one tab", [] { return tabCount() == 1; }, [&] { click(centreOf(control(c.button))); }});
        LONG made = -1;
        runWith(s, [&] {
            made = AssignableFx_InsertCommand(TRUE);
            return S_OK;
        });
        ASSERT_EQ(s.failure, "") << c.what;
        EXPECT_EQ(made, c.made) << c.what;
        EXPECT_EQ(Engine_CountNodes(YQ_NODES_FX), c.effects) << c.what;
        if (c.made)
            EXPECT_EQ(newestCode(), 751) << "Add Assignable FX";
        else
            EXPECT_EQ(newestCode(), codeBefore) << "nothing recorded";
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
    }
}

}  // namespace
