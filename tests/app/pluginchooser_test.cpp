// The modal plug-in chooser as a user works it: clicks through the
// system's input queue pick "Talun Test Float" in the effects folder and
// press Add, Cancel, OK and Save As; the graph's stream image, the undo
// history, the package store and the cached plug-in tree say what
// happened.  The chooser runs its own loop on this thread, so the user's
// steps are a small machine driven by a thread timer inside that loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mixerfixture.h"
#include "mixerview.h"
#include "testplugins.h"
#include "talun/skin.h"
#include "talun/pluginchooser.h"
#include "talun/plugintree.h"
#include "pluginsreach.h"
#include "talun/plugintreeview.h"
#include "talun/docpane.h"
#include "talun/fxchain.h"
#include "talun/tabcontrol.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/explorer.h"
#include "talunk/fxpackage.h"
#include "windowcapture.h"
#include "typedkeys.h"

namespace {

// Drives the chooser with real mouse and key input and asserts on what it leaves behind. A test
// fills a Script with steps, passes it to runWith with the call that opens the chooser, and makes
// its final checks once that call has returned. Meanwhile tick() runs on the same thread from the
// chooser's own message loop, so steps can fill the test's locals without a lock. The helpers look
// windows up afresh on each call, since the chooser's controls exist only while it is open. What a
// step must see before Cancel or OK changes it is stored in a local first.
constexpr char kFloat[] = "Talun Test Float";

// The saved block is copied and then released with GlobalFree. A failed save gives an empty
// vector, and two failed saves would compare equal, so a comparison proves something only when the
// first image is known not to be empty.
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

// Starts at -1 so that a call that stores nothing is not mistaken for an empty chain.
LONG pluginCount(IYQGraph* graph)
{
    LONG n = -1;
    graph->GetParam(YQGRAPH_PARAM_COUNT, &n);
    return n;
}

// The point is in screen coordinates. The button events carry no position and land wherever the
// cursor is, on the window that is on top there, so the chooser must be in front. SendInput only
// queues the events: their effect has to be awaited by the condition of a later step, not read
// right after the call.
void click(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// Even entries press and odd ones release: down, up, down, up. All four go in with one call, so no
// other input can come between the two clicks and spoil the double click.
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

// Works in screen coordinates, as click() needs. For a null window GetWindowRect fails and the
// result is the corner 0,0, so steps check that the control is there before they click it.
POINT centreOf(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The chooser runs as a dialog pane: its content window (the controls'
// parent) inside the pane's dialog, the window the user sees.
HWND chooserContent() { return PlugInChooser_GetModalWindow(); }
HWND chooserFrame()
{
    // The content window is a child; GA_ROOT climbs from it to the top-level dialog, which is the
    // one to bring to the front, to photograph or to close.
    HWND content = chooserContent();
    return content ? GetAncestor(content, GA_ROOT) : nullptr;
}

// A shown box of the chooser's (a dialog other than the chooser's own).
HWND chooserBox()
{
    HWND frame = chooserFrame();
    // FindWindowA gives only the first dialog in the z-order. The walk from there passes windows
    // of other classes as well, so the class is checked again on each. The owner test leaves out
    // dialogs that belong to other windows.
    for (HWND w = FindWindowA("#32770", nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(w, name, sizeof name);
        if (w != frame && lstrcmpA(name, "#32770") == 0 && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == frame)
            return w;
    }
    return nullptr;
}

// Looks below the content window, not the dialog frame, because the controls are the content's
// children. Gives null once the chooser has closed, and the window calls in the step conditions
// then simply fail.
HWND control(UINT id)
{
    HWND f = chooserContent();
    return f ? GetDlgItem(f, (int)id) : nullptr;
}

LONG selectedRows();

// Counts the plug-ins the user sees as tabs. The strip has no count message in use here, so texts
// are asked for by index until one is refused: with two tabs, indices 0 and 1 answer, 2 does not,
// and the result is 2. The limit of 64 ends the loop if the strip never refuses. A missing or
// hidden strip counts as 0.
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

// Returns -1 when there is no list, which differs from a list with nothing selected, 0.
LONG selectedRows()
{
    HWND explorer = control(212);
    HWND list = explorer ? GetDlgItem(explorer, EXPPANE_LIST) : nullptr;
    return list ? (LONG)ListView_GetSelectedCount(list) : -1;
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
    // Index of the first step not yet taken. It equals steps.size() when all are done, but a
    // timeout sets it there too, so complete() alone does not mean success: failure has to be
    // looked at first, as runWith does.
    size_t next = 0;
    // A GetTickCount value set by runWith. It covers the whole script, not each step.
    DWORD deadline = 0;
    std::string failure;
    // Kept apart from failure: a bad picture does not stop the script, and the test reports it
    // after the run.
    std::string shotProblems;
    std::string trace;  // the steps taken
    bool complete() const { return next == steps.size(); }
};
// A timer callback takes no pointer of the caller's, so the running script is reached through this
// global. It is null outside runWith, and only one script can run at a time.
Script* g_script = nullptr;

// Takes at most one step per tick. A step whose condition does not hold is simply tried again on
// the next tick, so conditions are called many times and must bear that.
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    Script* s = g_script;
    if (!s || s->next >= s->steps.size())
        return;
    // The signed difference keeps working when the tick count wraps to zero: with the deadline at
    // 0x10 and the clock at 0xFFFFFFF0 it is -32, still in time, where a plain comparison would
    // call it late.
    if ((LONG)(GetTickCount() - s->deadline) > 0) {
        char seen[120];
        wsprintfA(seen, " (tabs %ld, selected rows %ld)", tabCount(), selectedRows());
        s->failure = "timed out waiting for: " + s->steps[s->next].what + seen;
        // Moving to the end makes later ticks do nothing. The close is posted, so the chooser
        // handles it from its own loop after this callback has returned, and the blocked call in
        // runWith comes back.
        s->next = s->steps.size();
        if (HWND f = chooserFrame())
            PostMessageA(f, WM_CLOSE, 0, 0);
        return;
    }
    Script::Step& step = s->steps[s->next];
    if (!step.ready())
        return;
    // The index moves on before the action runs. An action may start a message loop of its own, as
    // the drop of too many plug-ins does with its box, and ticks arrive inside that loop. With the
    // old index they would take the same step again instead of the one that answers the box.
    ++s->next;
    s->trace += step.what + "; ";
    step.act();
}

// Runs the chooser on a graph with the script.
HRESULT runWith(Script& script, const std::function<HRESULT()>& run)
{
    // Sixty seconds for all steps together, counted from just before the chooser opens.
    script.deadline = GetTickCount() + 60000;
    g_script = &script;
    // A timer without a window is served by whichever message loop runs on this thread, so it
    // ticks in the chooser's loop and in a box's loop alike. Windows picks the id, and KillTimer
    // needs that returned value.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, tick);
    const HRESULT hr = run();
    KillTimer(nullptr, timer);
    g_script = nullptr;
    // The chooser came back by itself with steps left over. The trace of the steps taken shows how
    // far it got. A timeout has already written its own message and is not overwritten.
    if (script.failure.empty() && !script.complete())
        script.failure = "the chooser ended after: " + script.trace;
    return hr;
}

// A condition with a side effect: on each tick it asks for the foreground again and holds only
// once the chooser has it. Clicks and keys go through the system's queue, so without this they
// could reach another window.
bool visibleFrame()
{
    HWND f = chooserFrame();
    if (!f || !IsWindowVisible(f))
        return false;
    SetForegroundWindow(f);
    return GetForegroundWindow() == f;
}

// The explorer's list of the folder shown.
HWND folderList()
{
    HWND explorer = control(212);
    return explorer ? GetDlgItem(explorer, EXPPANE_LIST) : nullptr;
}

// Compares the text of the first column with the whole name and returns -1 when the name is not
// there. Without a list the loop does not start, so the answer is -1 as well.
int rowOf(const char* text)
{
    HWND list = folderList();
    for (int i = 0; list && i < ListView_GetItemCount(list); ++i) {
        char line[260] = "";
        ListView_GetItemText(list, i, 0, line, sizeof line);
        if (lstrcmpA(line, text) == 0)
            return i;
    }
    return -1;
}

bool lineListed(const char* text) { return rowOf(text) >= 0; }

// The point of a row of the folder list on the screen.
POINT lineAt(const char* text)
{
    // Needs a row that is listed, so a step calls it only after its condition has found the name.
    // The label's rectangle is used, so that the click falls on the text, and it is in the list's
    // coordinates until ClientToScreen turns it into a point for click().
    HWND list = folderList();
    RECT r{};
    ListView_GetItemRect(list, rowOf(text), &r, LVIR_LABEL);
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &pt);
    return pt;
}

bool pluginListed() { return lineListed(kFloat); }

// Picks the plug-in in the folder list with a click.
void clickPlugin() { click(lineAt(kFloat)); }

// The choosers' saved views go: each mode opens at its own start folder.
void forgetViews()
{
    // A view left by an earlier run would decide which folder the chooser opens at, and a step
    // that waits for "FX" or for the test plug-in could then wait until the timeout.
    for (const char* key : {"PExploreState000", "PExploreState001"}) {
        HYQMETRIC h = nullptr;
        if (SUCCEEDED(YqMetric_Open(&h, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, key)) && h) {
            YqDeleteMetric(h, 2, REG_BINARY);
            YqMetric_Close(h);
        }
    }
}

std::vector<BYTE> savedView(const char* key)
{
    // Leaves eight bytes beyond the explorer's record, because the chooser stores the folder's id
    // after it. The vector is then cut to the bytes read, and is empty when the key cannot be
    // opened.
    std::vector<BYTE> bytes(EXPSTATE_BYTES + 8);
    HYQMETRIC h = nullptr;
    DWORD got = 0;
    if (SUCCEEDED(YqMetric_Open(&h, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, key)) && h) {
        got = YqGetMetricBinary(h, 2, bytes.data(), (DWORD)bytes.size());
        YqMetric_Close(h);
    }
    bytes.resize(got);
    return bytes;
}

// What the explorer hands its host when the user drags rows out: their
// paths, one reference each.
HYQLIST rowRefs(const std::string& path, int count)
{
    // The list belongs to the caller, who destroys it after the last notice that carries it. It
    // stays null when it cannot be created, and the loop then adds nothing.
    HYQLIST refs = nullptr;
    YqList_CreateExZ(&refs, sizeof(void*), 8, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    for (int i = 0; refs && i < count; ++i) {
        EXPFILEREF* ref = nullptr;
        YqList_AllocItem(refs, sizeof(EXPFILEREF), reinterpret_cast<LPVOID*>(&ref));
        memset(ref, 0, sizeof(*ref));
        lstrcpynA(ref->path, path.c_str(), sizeof ref->path);
        ref->callerValue = -1;
        YqList_InsertList(refs, refs->count, nullptr, -1);
    }
    return refs;
}

// A notice of the explorer to the chooser, as a drag of its rows sends it.
LRESULT explorerNotice(UINT code, HYQLIST refs, POINT at)
{
    // SendMessage returns only when the chooser has dealt with the notice, so the structure can
    // live on the stack and the result is the chooser's answer. For a drop that can take as long
    // as the box it shows; refs must stay alive until then. The point is in screen coordinates.
    EXPNOTIFY n{};
    n.hdr.hwndFrom = control(212);
    n.hdr.idFrom = 212;
    n.hdr.code = code;
    n.x = at.x;
    n.y = at.y;
    n.data = reinterpret_cast<LONG_PTR>(refs);
    return SendMessageA(chooserContent(), WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
}

// Expects a chain of one plug-in and takes it from one tab to two and then to three. The second
// Add needs no new click in the list, since the row stays selected. The last click is not awaited
// here: the caller's next step has to wait for three tabs.
void addTwoPlugins(Script& s)
{
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
    s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
    s.steps.push_back({"the plug-in selected and Add enabled",
                       [] { return selectedRows() == 1 && IsWindowEnabled(control(210)); },
                       [] { click(centreOf(control(210))); }});
    s.steps.push_back({"the plug-in added after the one the chain had", [] { return tabCount() == 2; },
                       [] { click(centreOf(control(210))); }});
}

// The chooser runs as a dialog pane of the frame's pane framework: the
// shell's dialog panes stand in for the program's pane table while a test
// runs (nothing else of the table is needed here).
struct DialogPanes {
    // All entries but RunDialog are null, which is enough for opening a dialog pane.
    static PANESERVICES table()
    {
        PANESERVICES p{};
        p.RunDialog = DocPane_CreateDialogPane;
        return p;
    }
    DialogPanes()
    {
        // Static, because the framework is given a pointer to the table and not only the values in
        // it.
        static const PANESERVICES kPanes = table();
        previous = Panes_RegisterServices(&kPanes);
    }
    ~DialogPanes() { Panes_RegisterServices(previous); }
    const PANESERVICES* previous = nullptr;
};

// Gives each test a fresh undo history and a stereo graph that already holds one plug-in, so
// counts in the tests start at one. When an ASSERT in SetUp fails, googletest skips the test body
// but still calls TearDown.
class PlugInChooser : public AppDocument {
protected:
    // A member, so the pane table is in place before SetUp and goes back only after TearDown.
    DialogPanes panes;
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
        // The document's history is replaced by a new one in the temporary directory, so codes
        // recorded earlier cannot be taken for those of the test.
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
        forgetViews();
        ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
        graph->InitNew();
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 32;
        // Two channels of four bytes make a frame of 8 bytes, and 44100 frames make 352800 bytes a
        // second.
        f.nBlockAlign = 8;
        f.nAvgBytesPerSec = 44100 * 8;
        graph->SetFormat(&f);
        graph->Open(0, nullptr, 0);
        // The bus chain holds one plug-in with a state of its own.
        IYQFilterWrapper* w = nullptr;
        ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Talun Test Float", &w));
        ITalunTestGain* gain = nullptr;
        ASSERT_EQ(S_OK, w->QueryFilterInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&gain)));
        // The gain gives the chain a setting to carry, so a test on the stream image looks at more
        // than the list of plug-ins. Both interfaces are released here; the graph keeps the
        // plug-in itself.
        gain->SetGain(0.3f);
        gain->Release();
        w->Release();
    }
    void TearDown() override
    {
        // Null when SetUp stopped before it made the graph.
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
    // Blocks until the chooser has closed and passes on its result: 0 for an accepted chain, 1 for
    // a cancelled one. The bus number also shows in the undo code that OK records.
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
                           // Read while the chooser is still open. After Cancel the count is 1
                           // again and would not show that both plug-ins had gone into the graph.
                           countWhileOpen = pluginCount(graph);
                           s.shotProblems = guitest::shoot(chooserFrame(), "pluginchooser_two_added");
                           click(centreOf(control(213)));
                       }});
    const HRESULT hr = runOnBus(s);
    // Checked before everything else after a run: when the script broke off, the values its steps
    // should have stored still hold their starting values.
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.shotProblems, "");
    EXPECT_EQ(hr, 1) << "a cancelled chooser";
    EXPECT_EQ(countWhileOpen, 3) << "every Add went to the graph at once";
    EXPECT_EQ(pluginCount(graph), 1);
    EXPECT_TRUE(imageOf(graph) == before) << "the graph's stream image is the one it had before";
    EXPECT_EQ(newestCode(), codeBefore) << "nothing recorded";
}

TEST_F(PlugInChooser, TheShiftToolbarFollowsTheSelectionAndNamesItsButtons)
{
    // The toolbar's pictures are the skin's, which the program loads at start-up.
    Skin_LoadWithIni(&g_Skin, 2, nullptr);
    ASSERT_NE(g_Skin.himlMainButtons[0], nullptr);
    Script s;
    addTwoPlugins(s);
    HWND bar = nullptr;
    std::string tips;
    // Both helpers take bar by reference and are called only from steps, after the first condition
    // has found the toolbar. They cannot be used before the chooser is open.
    auto state = [&](UINT id) { return (LONG)SendMessageA(bar, TB_GETSTATE, id, 0); };
    auto buttonAt = [&](UINT id) {
        RECT r{};
        SendMessageA(bar, TB_GETRECT, id, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        return p;
    };
    LONG leftAtEnd = -1, rightAtEnd = -1;
    bool tipBelowFirst = false, tipOnTop = false;
    std::string barClass;
    int buttons = 0;
    // The condition itself stores the toolbar, on each tick, so the action has the window that was
    // there when the condition held.
    s.steps.push_back({"three tabs and the toolbar", [&] {
                           bar = control(217);
                           return tabCount() == 3 && bar != nullptr;
                       },
                       [&] {
                           char cls[64] = "";
                           GetClassNameA(bar, cls, sizeof cls);
                           barClass = cls;
                           buttons = (int)SendMessageA(bar, TB_BUTTONCOUNT, 0, 0);
                           // Read right after the second Add, with the newly added last plug-in
                           // selected: it can move left but has nowhere to go on the right.
                           leftAtEnd = state(403);
                           rightAtEnd = state(404);
                           // The tooltips the toolbar and the explorer ask the chooser for.
                           for (UINT id : {400u, 401u, 403u, 404u, 405u}) {
                               NMTTDISPINFOA info{};
                               info.hdr.hwndFrom = bar;
                               info.hdr.idFrom = id;
                               info.hdr.code = TTN_GETDISPINFOA;
                               SendMessageA(chooserContent(), WM_NOTIFY, 217, reinterpret_cast<LPARAM>(&info));
                               tips += std::string(info.lpszText ? info.lpszText : "") + "|";
                           }
                           // A tooltip about to show comes above the chooser.
                           HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "tip", WS_POPUP, 0, 0, 40, 16,
                                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
                           // Shown at the bottom of the z-order on purpose. Only from below the
                           // chooser can the notice prove that it raises the window; tipBelowFirst
                           // records that the start was right.
                           SetWindowPos(tip, HWND_BOTTOM, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                           const auto tipAbove = [&] {
                               // GW_HWNDPREV goes up the z-order from the chooser, so meeting the
                               // tooltip on the way means that it lies above.
                               for (HWND w = GetWindow(chooserFrame(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
                                   if (w == tip)
                                       return true;
                               return false;
                           };
                           tipBelowFirst = tip && !tipAbove();
                           NMHDR show{tip, 0, (UINT)TTN_SHOW};
                           SendMessageA(chooserContent(), WM_NOTIFY, 217, reinterpret_cast<LPARAM>(&show));
                           tipOnTop = tip && tipAbove();
                           DestroyWindow(tip);
                           s.shotProblems = guitest::shoot(chooserFrame(), "pluginchooser_shift_toolbar",
                                                          {guitest::Control(217, guitest::Fit::none)});
click(buttonAt(403));
                       }});
    LONG leftAfter = -1, rightAfter = -1;
    // Tab indices start at 0. Of three tabs the last, 2, moves to 1, the middle, where both
    // directions are open; the two states are read there before Cancel.
    s.steps.push_back({"the plug-in shifted left",
                       [] { return SendMessageA(GetDlgItem(control(216), 205), YQTAB_GETSEL, 0, 0) == 1; },
                       [&] {
                           leftAfter = state(403);
                           rightAfter = state(404);
                           click(centreOf(control(213)));
                       }});
    runOnBus(s);
    // Freed before the checks, so that a failing ASSERT does not leave the skin loaded for the
    // next test.
    Skin_Free(&g_Skin);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.shotProblems, "");
    EXPECT_EQ(barClass, TOOLBARCLASSNAMEA);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(tips, "Up One Level|Create New Folder|Shift Plug-In Left|Shift Plug-In Right||");
    EXPECT_TRUE(tipBelowFirst);
    EXPECT_TRUE(tipOnTop) << "a tooltip about to show comes on top of the chooser";
    EXPECT_EQ(leftAtEnd, TBSTATE_ENABLED) << "the last plug-in can go left";
    EXPECT_EQ(rightAtEnd, TBSTATE_INDETERMINATE) << "but not right: greyed";
    EXPECT_EQ(leftAfter, TBSTATE_ENABLED);
    EXPECT_EQ(rightAfter, TBSTATE_ENABLED);
}

// A global, because the table entry is a plain function pointer and the lambda put there cannot
// capture anything.
std::vector<HWND> g_modeless;

TEST_F(PlugInChooser, TheFocusedExplorerIsTheMainLoopsModelessDialog)
{
    // Registering returns the table that was in place, and there is no other call here that reads
    // it. Null goes in for a moment and the old table is put straight back.
    const FRAMESERVICES* previous = Frame_RegisterServices(nullptr);
    Frame_RegisterServices(previous);
    ASSERT_NE(previous, nullptr);
    // A copy with one entry replaced, so every other service works as before. It is a local, so
    // the previous table has to be registered again before this function ends, which happens ahead
    // of the first ASSERT after the run.
    FRAMESERVICES recording = *previous;
    recording.SetModelessDialog = [](HWND dialog) -> BOOL {
        g_modeless.push_back(dialog);
        return TRUE;
    };
    g_modeless.clear();
    Frame_RegisterServices(&recording);
    Script s;
    HWND frame = nullptr, explorer = nullptr;
    bool focused = false;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [&] {
                           frame = chooserContent();
                           explorer = control(212);
                           SetFocus(GetDlgItem(explorer, EXPPANE_LIST));
                       }});
    s.steps.push_back({"the explorer focused", [&] { return GetFocus() == GetDlgItem(explorer, EXPPANE_LIST); },
                       [&] {
                           // Looks for the explorer itself, though the focus is on the list inside
                           // it. This is stored during the run, while the focus is there; the test
                           // of the last entry after the run shows the opposite, that closing
                           // registers null.
                           focused = std::find(g_modeless.begin(), g_modeless.end(), explorer) != g_modeless.end();
                           click(centreOf(control(213)));
                       }});
    runOnBus(s);
    Frame_RegisterServices(previous);
    ASSERT_EQ(s.failure, "");
    EXPECT_TRUE(std::find(g_modeless.begin(), g_modeless.end(), frame) != g_modeless.end())
        << "the active chooser was registered";
    EXPECT_TRUE(focused) << "the explorer with the focus was registered";
    ASSERT_FALSE(g_modeless.empty());
    EXPECT_EQ(g_modeless.back(), nullptr) << "nothing of the closed chooser stays registered";
}

// The chooser runs as a dialog pane of the frame's pane framework, modal,
// titled with the request's title, its content the controls' parent; the
// keys go through the dialog manager: Enter on a picked plug-in adds it as
// Add does, Escape cancels the chooser and gives the graph back.  Without
// the pane framework no chooser opens and the chain is left as it was.
TEST_F(PlugInChooser, ItRunsAsADialogPaneWhoseKeysAddAndCancel)
{
    const std::vector<BYTE> before = imageOf(graph);
    ASSERT_FALSE(before.empty());
    Script s;
    std::string cls, title;
    LONG paneId = -1;
    bool contentIsParent = false;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [&] {
                           HWND frame = chooserFrame();
                           char name[32] = "";
                           GetClassNameA(frame, name, sizeof name);
                           cls = name;
                           title = guitest::windowText(frame);
                           if (tDOCPANE* pane = DocPane_FromWindow(frame))
                               paneId = pane->idPane;
                           // Checks both links of the chain: button to content window, content
                           // window to dialog.
                           contentIsParent = GetParent(control(210)) == chooserContent() &&
                                             GetParent(chooserContent()) == frame;
                       }});
    s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
    s.steps.push_back({"the plug-in selected and Add enabled",
                       [] { return selectedRows() == 1 && IsWindowEnabled(control(210)); },
                       [] {
                           // Typed keys go to the window with the focus, so the chooser is brought
                           // to the front again right before them, here and before Escape.
                           SetForegroundWindow(chooserFrame());
                           guitest::typeKeys({VK_RETURN});
                       }});
    s.steps.push_back({"Enter added it after the one the chain had", [] { return tabCount() == 2; },
                       [&] {
                           s.shotProblems = guitest::shoot(chooserFrame(), "pluginchooser_enter_added");
                           SetForegroundWindow(chooserFrame());
                           guitest::typeKeys({VK_ESCAPE});
                       }});
    const HRESULT hr = runOnBus(s);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.shotProblems, "");
    EXPECT_EQ(cls, "#32770") << "a dialog";
    EXPECT_EQ(title, "Bus C - Plug-In Chooser");
    EXPECT_EQ(paneId, 301) << "the pane framework's dialog pane of the modal chooser";
    EXPECT_TRUE(contentIsParent) << "the controls live in the content window inside the dialog";
    EXPECT_EQ(hr, 1) << "Escape cancels";
    EXPECT_TRUE(imageOf(graph) == before) << "and the graph is as it was";
    EXPECT_EQ(chooserContent(), nullptr);

    // Without the pane framework.
    const PANESERVICES* panes = Panes_RegisterServices(nullptr);
    LONG selection = 0;
    const HRESULT alone = FxChainView_RunGraphChooser(doc, 1, 2, graph, nullptr, "Bus C", &selection);
    Panes_RegisterServices(panes);
    EXPECT_EQ(alone, YQ_E_NODIALOG);
    EXPECT_TRUE(imageOf(graph) == before);
    EXPECT_EQ(FindWindowA("#32770", "Bus C - Plug-In Chooser"), nullptr) << "no window was left";
}

TEST_F(PlugInChooser, OkKeepsTheChainAsOneBusChainAction)
{
    Script s;
    addTwoPlugins(s);
    // Waiting for the third tab makes sure that the second Add has been carried out before OK is
    // pressed.
    s.steps.push_back({"three tabs", [] { return tabCount() == 3; }, [] { click(centreOf(control(214))); }});
    const HRESULT hr = runOnBus(s, 2);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(hr, 0) << "accepted";
    EXPECT_EQ(pluginCount(graph), 3);
    // The code is 601 plus the bus number, so bus 2 gives 603.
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
    // The tick count makes the name differ from packages left in the store by other runs, since
    // the store is searched by name below.
    char name[64];
    wsprintfA(name, "Chooser Pack %lu", GetTickCount());
    Script s;
    s.steps.push_back({"the chooser shown, in front", visibleFrame, [] { click(centreOf(control(209))); }});
    s.steps.push_back({"the Save As dialog",
                       [] {
                           // The dialog is found by its title, and the step also waits for the
                           // name field, because the window can be there before its controls are.
                           HWND d = FindWindowA("#32770", "Save As");
                           return d && IsWindowVisible(d) && GetDlgItem(d, 1076);
                       },
                       [&] {
                           HWND d = FindWindowA("#32770", "Save As");
                           SetWindowTextA(GetDlgItem(d, 1076), name);
                           click(centreOf(GetDlgItem(d, IDOK)));
                       }});
    // The chooser takes no clicks while the dialog lies over it, so Cancel has to wait until that
    // has gone. The package is in the store already, and cancelling the chooser does not take it
    // out again.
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
    // Fetches one package at a time and goes on to the end of the store. The name only finds the
    // id; the tree is searched by that id afterwards.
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
    // Both folders must have a node of their own with the same id; either one missing ends the
    // test.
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
    // Also the clean-up: after it neither the tree nor a later run finds this package. The tree is
    // built anew for the check, because the one used above has been freed.
    EXPECT_EQ(S_OK, PlugInChooser_DeleteChain(&record));
    tree = PlugInTree_Build(FALSE);
    EXPECT_EQ(PlugInTree_FindByGuid(tree, id), nullptr);
    PlugInTree_Free(tree);
}

// Five plug-ins dragged from the explorer onto the strip of a bus chain
// that has room for three more: the strip offers the drop, the explorer
// itself refuses it; dropped, three go in and a box says that not all
// fitted.  Cancel then gives the graph back as it was.
TEST_F(PlugInChooser, PluginsDraggedOntoTheStripGoInAsFarAsTheChainHasRoom)
{
    // The chain holds one plug-in already, so a limit of 4 leaves room for three; of the five
    // dropped, two stay out. The limit is set before the image is taken, so it is the same on both
    // sides of the comparison.
    LONG max = 4;
    ASSERT_EQ(S_OK, graph->SetParam(YQGRAPH_PARAM_MAXCOUNT, &max));
    const std::vector<BYTE> before = imageOf(graph);
    const std::string path = std::string("Audio\\FX\\") + kFloat;
    LRESULT begun = 0, overStrip = 0, overExplorer = 0, overOutside = 0;
    std::string boxText;
    LONG countWhileOpen = -1;
    Script s;
    s.steps.push_back({"the chooser shown with its one tab", [] { return visibleFrame() && tabCount() == 1; },
                       [&] {
                           HYQLIST refs = rowRefs(path, 5);
                           RECT strip{};
                           GetWindowRect(GetDlgItem(control(216), 205), &strip);
                           const POINT onStrip{strip.left + 4, strip.top + 4};  // on the first tab
                           RECT frame{};
                           GetWindowRect(chooserFrame(), &frame);
                           begun = explorerNotice(EXN_BEGINDRAG, refs, onStrip);
                           overExplorer = explorerNotice(EXN_DRAGOVER, refs, centreOf(control(212)));
                           // Forty pixels beyond the lower right corner of the frame, clear of the
                           // chooser's windows.
                           overOutside = explorerNotice(EXN_DRAGOVER, refs, POINT{frame.right + 40, frame.bottom + 40});
                           overStrip = explorerNotice(EXN_DRAGOVER, refs, onStrip);
                           // The box of the drop runs its own loop: the next step answers it.
                           explorerNotice(EXN_DROP, refs, onStrip);
                           // Only now: the drop returns after its box has been answered, and the
                           // chooser may use the references until then.
                           YqList_Destroy(refs);
                       }});
    s.steps.push_back({"the box saying that not all fitted",
                       [] {
                           return chooserBox() != nullptr;
                       },
                       [&] {
                           HWND box = chooserBox();
                           char text[300] = "";
                           GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                           boxText = text;
                           // Posted, so that the box closes from its own loop once this step has
                           // returned.
                           PostMessageA(box, WM_COMMAND, IDOK, 0);
                       }});
    // Waits for the box to go as well as for the tabs, because a click on Cancel would be lost
    // while a modal box holds the chooser.
    s.steps.push_back({"four tabs", [] { return tabCount() == 4 && chooserBox() == nullptr; },
                       [&] {
                           countWhileOpen = pluginCount(graph);
                           s.shotProblems = guitest::shoot(chooserFrame(), "pluginchooser_dropped");
                           click(centreOf(control(213)));
                       }});
    const HRESULT hr = runOnBus(s);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.shotProblems, "");
    EXPECT_NE(begun, 0) << "the chooser takes part in its explorer's drag";
    EXPECT_EQ(overStrip, 201) << "the strip takes plug-ins";
    EXPECT_EQ(overExplorer, 32648) << "the explorer itself is no place for the chain";
    EXPECT_EQ(overOutside, 32648) << "outside the chooser nothing takes them";
    EXPECT_EQ(boxText, "There was not enough room for all of the plug-ins you dropped into the chain.");
    EXPECT_EQ(countWhileOpen, 4) << "three of the five went into the graph";
    EXPECT_EQ(hr, 1);
    EXPECT_TRUE(imageOf(graph) == before) << "Cancel gives the graph back";
}

// A package dragged from the explorer onto the chain's box replaces the
// chain with the package's plug-ins; OK keeps that as the bus chain's
// action.
TEST_F(PlugInChooser, APackageDroppedOnTheChainsBoxReplacesTheChain)
{
    // A second graph, used only to make the package: two plug-ins with names of their own, saved
    // through its stream interface. The graph under test is not touched.
    IYQGraph* source = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&source)));
    source->InitNew();
    WAVEFORMATEX f{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
    source->SetFormat(&f);
    source->Open(0, nullptr, 0);
    ASSERT_EQ(S_OK, source->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    ASSERT_EQ(S_OK, source->AddFilter(CLSID_TalunTestFloat, L"Level 2", nullptr));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    tFXPACKAGEINFO info{};
    wsprintfA(info.name, "Box drop %lu", GetTickCount());
    info.flags = 1;
    ASSERT_EQ(S_OK, FXPackage_SavePackage(persist, &info));
    persist->Release();
    source->Release();
    // The store's packages join the tree when it is built.
    tPLUGINTREENODE* tree = PlugInTree_Build(FALSE);
    tPLUGINTREENODE* packages = tree ? PlugInTree_FindByGuid(tree, PTG_PACKAGES) : nullptr;
    ASSERT_NE(packages, nullptr);
    // The node is added only when building the tree did not bring it in, so the folder does not
    // get it twice. Saving puts the change into the cached tree, where the chooser can find the
    // package by its path.
    if (!PlugInTree_FindByGuid(packages, info.id)) {
        tPLUGINTREEDATA d{};
        d.guid = info.id;
        lstrcpynA(d.name, info.name, sizeof d.name);
        d.flags = PTN_PACKAGE;
        PlugInTree_AddChild(packages, &d);
        PlugInTree_Save(tree);
    }
    PlugInTree_Free(tree);

    const std::string path = std::string("Audio\\FX Chains\\") + info.name;
    LRESULT overBox = 0, overExplorer = 0;
    Script s;
    s.steps.push_back({"the chooser shown with its one tab", [] { return visibleFrame() && tabCount() == 1; },
                       [&] {
                           HYQLIST refs = rowRefs(path, 1);
                           RECT box{};
                           GetWindowRect(control(216), &box);
                           const POINT onBox{box.right - 6, box.bottom - 6};
                           explorerNotice(EXN_BEGINDRAG, refs, onBox);
                           overExplorer = explorerNotice(EXN_DRAGOVER, refs, centreOf(control(212)));
                           overBox = explorerNotice(EXN_DRAGOVER, refs, onBox);
                           explorerNotice(EXN_DROP, refs, onBox);
                           YqList_Destroy(refs);
                       }});
    // Two tabs tell a replaced chain from a longer one: had the package's two plug-ins been added
    // to the one already there, the strip would show three.
    s.steps.push_back({"the package's two tabs", [] { return tabCount() == 2; }, [] { click(centreOf(control(214))); }});
    const HRESULT hr = runOnBus(s, 2);
    // Deleted before the first ASSERT after the run, so that a failed script does not leave the
    // package in the store.
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(overBox, 201) << "the chain's box takes a package";
    EXPECT_EQ(overExplorer, 32648);
    EXPECT_EQ(hr, 0) << "accepted";
    EXPECT_EQ(pluginCount(graph), 2) << "the package's chain";
    EXPECT_EQ(newestCode(), 601 + 2);
}

// The plug-in's name as the catalogue, the host's cache and the cached
// tree hold it goes back to the test plug-in's own.
void restoreFloatName()
{
    // Goes through the effects folder and the track effects folder, because each has its own node
    // for the plug-in. The renamed tree is saved first and the catalogue is scanned again after
    // that. Without a tree only the scan is done.
    if (tPLUGINTREENODE* tree = PlugInTree_Build(FALSE)) {
        for (const GUID* folder : {&PTG_EFFECTS, &PTG_TRACKEFFECTS})
            if (tPLUGINTREENODE* f = PlugInTree_FindByGuid(tree, *folder))
                for (LONG i = 0; i < PlugInTree_GetChildCount(f); ++i) {
                    tPLUGINTREENODE* n = PlugInTree_GetChild(f, i);
                    // The class id is compared only for nodes that stand for a plug-in; folders
                    // and packages carry ids of another kind.
                    if (!(n->data.flags & (PTN_FOLDER | PTN_PACKAGE)) && IsEqualGUID(n->data.guid, CLSID_TalunTestFloat))
                        PlugInTree_RenameNode(n, kFloat);
                }
        PlugInTree_Save(tree);
        PlugInTree_Free(tree);
    }
    PlugInCatalog_Rescan();
}

// A plug-in renamed in the chooser's explorer: the name typed in the row
// and ended with Enter (which the name's box keeps, not Add) is the
// plug-in's name in the chain's tab and in the catalogue.
TEST_F(PlugInChooser, APlugInRenamedInTheExplorerIsRenamedInTheChain)
{
    const char kNew[] = "renamed float";
    Script s;
    s.steps.push_back({"the test plug-in listed", [] { return visibleFrame() && pluginListed(); }, clickPlugin});
    s.steps.push_back({"the plug-in selected", [] { return selectedRows() == 1; },
                       [] { PostMessageA(control(212), WM_COMMAND, EXPCMD_RENAME, 0); }});
    s.steps.push_back({"the row's name being edited",
                       [] { return ListView_GetEditControl(folderList()) != nullptr; },
                       [&] {
                           // The virtual key of a letter is the code of its capital, so 'r'
                           // becomes 'R', 0x52. This works for small letters and spaces only, and
                           // kNew must keep to them.
                           for (const char* c = kNew; *c; ++c)
                               guitest::typeKeys({*c == ' ' ? (WORD)VK_SPACE : (WORD)(*c - 'a' + 'A')});
                           guitest::typeKeys({VK_RETURN});
                       }});
    std::string tab;
    s.steps.push_back({"the tab renamed",
                       [] {
                           char text[32] = "";
                           SendMessageA(GetDlgItem(control(216), 205), YQTAB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
                           return lstrcmpA(text, "renamed float") == 0;
                       },
                       [&] {
                           tab = "renamed";
                           click(centreOf(control(213)));
                       }});
    runOnBus(s);
    // The catalogue's name and the tab count are taken before the old name is restored, and the
    // checks come after that, so a failing one cannot leave the plug-in renamed for the tests that
    // follow.
    char catalogued[260] = "";
    PlugInCatalog_GetAudioPluginName(catalogued, CLSID_TalunTestFloat, sizeof catalogued);
    const LONG count = tabCount();
    restoreFloatName();
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(tab, "renamed");
    EXPECT_STREQ(catalogued, kNew);
    EXPECT_EQ(count, 0) << "the chooser closed";
    EXPECT_EQ(pluginCount(graph), 1) << "Enter renamed and added nothing";
}

// The chooser opens at the folder it showed when it last closed in that
// mode, and keeps that folder's id after the explorer's record.
TEST_F(PlugInChooser, TheChooserReopensAtTheFolderItLastShowedInItsMode)
{
    YQTRACK* track = addTrack(YQMT_AUDIO, "Voice");
    ASSERT_NE(track, nullptr);
    Script first;
    first.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
    // The chooser first shows the folder above, where FX is a row. The double click opens it, and
    // closing the chooser there is what stores the folder.
    first.steps.push_back({"the FX folder of Track Enabled", [] { return lineListed("FX"); },
                           [] { doubleClick(lineAt("FX")); }});
    first.steps.push_back({"the test plug-in listed", pluginListed, [] { click(centreOf(control(213))); }});
    LONG selection = 0;
    runWith(first, [&] { return FxChainView_RunTrackChooser(doc, track, nullptr, "Track 1", &selection); });
    ASSERT_EQ(first.failure, "");
    // Read after the chooser has closed, since the view is saved on closing. The key ending in 001
    // is the one the track's chooser uses.
    const std::vector<BYTE> bytes = savedView("PExploreState001");
    EXPLORERSTATE state;
    LONG folder = 0;
    EXPECT_TRUE(PlugInTreeView_ReadState(bytes.data(), (DWORD)bytes.size(), &state, &folder))
        << bytes.size() << " bytes saved";
    tPLUGINTREENODE* tree = PlugInTree_Build(FALSE);
    ASSERT_NE(tree, nullptr);
    tPLUGINTREENODE* effects = PlugInTree_FindByGuid(tree, PTG_TRACKEFFECTS);
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(folder, effects->id) << "the folder shown was Track Enabled's FX";
    PlugInTree_Free(tree);
    Script again;
    bool listedAtOnce = false;
    again.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
    // Waits for rows of whatever kind, not for the plug-in. A chooser that opened in another
    // folder then fails the check below, with its message, instead of running into the timeout.
    again.steps.push_back({"a folder listed", [] { return ListView_GetItemCount(folderList()) > 0; },
                           [&] {
                               // The plug-in alone would not be enough: the missing FX row shows
                               // that the folder above is not the one listed.
                               listedAtOnce = pluginListed() && !lineListed("FX");
                               click(centreOf(control(213)));
                           }});
    runWith(again, [&] { return FxChainView_RunTrackChooser(doc, track, nullptr, "Track 1", &selection); });
    ASSERT_EQ(again.failure, "");
    EXPECT_TRUE(listedAtOnce) << "the second chooser opens in FX";
}

// Each mode keeps a folder id of its own.
TEST_F(PlugInChooser, FolderIdsAreKeptPerMode)
{
    const LONG ids[] = {4100, 4200, 4300, 4400};
    // All four are set before the first is read, so two modes that shared a place would show the
    // later id in both.
    for (LONG mode = 0; mode < 4; ++mode)
        ASSERT_EQ(S_OK, PlugInChooser_SetFolderId(mode, ids[mode]));
    for (LONG mode = 0; mode < 4; ++mode)
        EXPECT_EQ(PlugInChooser_GetFolderId(mode), ids[mode]) << "mode " << mode;
    HYQMETRIC h = nullptr;
    ASSERT_EQ(S_OK, YqMetric_Open(&h, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, "PChooserFolderId002"));
    // The number at the end of the key is the mode. Removing only the one for mode 2 makes it read
    // 0, and mode 3 must still give 4400.
    YqDeleteMetric(h, 2, REG_BINARY);
    YqMetric_Close(h);
    EXPECT_EQ(PlugInChooser_GetFolderId(2), 0) << "none kept";
    EXPECT_EQ(PlugInChooser_GetFolderId(3), 4400);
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
    s.steps.push_back({"the FX folder of Track Enabled", [] { return lineListed("FX"); },
                       [] { doubleClick(lineAt("FX")); }});
    s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
    s.steps.push_back({"the plug-in selected and Add enabled",
                       [] { return selectedRows() == 1 && IsWindowEnabled(control(210)); },
                       [] { click(centreOf(control(210))); }});
    s.steps.push_back({"one tab", [] { return tabCount() == 1; }, [] { click(centreOf(control(214))); }});
    const RECT button = {200, 200, 220, 216};
    // Showing the chain window gives no result to check, so the lambda returns S_OK just to fit
    // runWith. What counts is the track's chain and the undo code afterwards.
    runWith(s, [&] {
        FxChainWindow_ShowTrackChain(nullptr, track, &button, FALSE);
        return S_OK;
    });
    ASSERT_EQ(s.failure, "");
    ASSERT_EQ(TrackChain_GetCount(track), 1);
    EXPECT_TRUE(IsEqualGUID(TrackChain_GetEntryRecord(track, 0)->clsid, CLSID_TalunTestFloat));
    EXPECT_EQ(newestCode(), 1100);
    // Accepting the chooser can leave the chain's own window open. It is asked to close here, so
    // that it does not stay in front of later tests.
    if (tDOCPANE* pane = FxChainWindow_GetPane())
        if (pane->hwnd)
            PostMessageA(pane->hwnd, WM_CLOSE, 0, 0);
    TrackChain_FreeChain(track);
}

// "Insert Assignable FX...": the chooser runs on the new effect's chain;
// OK with plug-ins keeps it as one "Add Assignable FX", Cancel removes it.
class AssignableFxInsert : public MixerLayoutDocument {
protected:
    DialogPanes panes;
    void SetUp() override
    {
        MixerLayoutDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed());
        PlugInCatalog_Rescan();
        TabControl_Register(GetModuleHandleA(nullptr));
        forgetViews();
        // Effects left by other tests would upset the counts. Index 0 is deleted each time, since
        // the rest move down, until none is left; the loop relies on each call removing one.
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
    }
    void TearDown() override
    {
        // Runs before the base class takes its document down, so no effect made here outlives the
        // test.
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
        // Each row gives the button's id, the value the command should return and the number of
        // effects left afterwards. With Cancel both numbers are 0, although a plug-in had been
        // added to the chain by then.
        LONG effects;
    } cases[] = {{"OK", 214, 1, 1}, {"Cancel", 213, 0, 0}};
    for (const Case& c : cases) {
        const LONG codeBefore = newestCode();
        Script s;
        s.steps.push_back({"the chooser shown, in front", visibleFrame, [] {}});
        s.steps.push_back({"the test plug-in listed", pluginListed, clickPlugin});
        s.steps.push_back({"the plug-in selected and Add enabled",
                           [] {
                               return selectedRows() == 1 &&
                                      IsWindowEnabled(control(210));
                           },
                           [] { click(centreOf(control(210))); }});
        // The step holds c by reference, which is fine because the script runs to its end within
        // this turn of the loop.
        s.steps.push_back({"one tab", [] { return tabCount() == 1; }, [&] { click(centreOf(control(c.button))); }});
        LONG made = -1;
        runWith(s, [&] {
            // The command's own result is kept in made, because runWith passes on only an HRESULT.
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
        // The second case expects no effects at all, so the one that OK made has to go first. The
        // code for its comparison is read again at the top of the loop, after this removal.
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
    }
}

}  // namespace
