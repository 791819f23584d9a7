// The main frame's commands as a user reaches them, in the running shell:
// from WM_COMMAND and from the menu through the keyboard, the view switches
// store their values and the menus show them (checks, radio checks and
// greyed items), the commands of the Tracks window's view reach that view
// once there is one, and Render As and the two mix commands open their
// dialogs.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "talun/droptarget.h"
#include "panesreach.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/trackview.h"
#include "frameimpl.h"
#include "windowcapture.h"
#include "typedkeys.h"
#include "dialogdriver.h"
#include "programrun.h"

namespace {

HWND g_frame = nullptr;
int g_boxes = 0;

int CALLBACK countBox(LPARAM, HWND, LPCSTR, LPCSTR, UINT)
{
    ++g_boxes;
    return IDOK;
}

void command(UINT id, UINT code = 0) { SendMessageA(g_frame, WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The popup of the menu bar (or one of its sub-popups) holding the item,
// made ready as the frame does before it opens.
HMENU popupWith(HMENU menu, UINT id)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = popupWith(sub, id))
                return found;
        } else if (GetMenuItemID(menu, i) == id) {
            return menu;
        }
    }
    return nullptr;
}
HMENU openPopupWith(UINT id)
{
    HMENU popup = popupWith(GetMenu(g_frame), id);
    if (popup)
        SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)popup, 0);
    return popup;
}

UINT stateOf(UINT id)
{
    HMENU popup = openPopupWith(id);
    return popup ? GetMenuState(popup, id, MF_BYCOMMAND) : (UINT)-1;
}
bool checked(UINT id) { return (stateOf(id) & MF_CHECKED) != 0; }
bool greyed(UINT id) { return (stateOf(id) & MF_GRAYED) != 0; }

// The item shows its check as a radio mark, not a tick.
void expectRadioMark(HMENU popup, UINT id)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(popup, id, FALSE, &info));
    EXPECT_NE(info.fType & MFT_RADIOCHECK, 0u) << "a radio check, not a tick";
}

// The commands of the items of a popup that show a check.
std::vector<UINT> checkedItems(HMENU popup)
{
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuState(popup, (UINT)i, MF_BYPOSITION) & MF_CHECKED)
            ids.push_back(GetMenuItemID(popup, i));
    return ids;
}

using guitest::typeKeys;

// Pumps until the condition holds, up to timeoutMs.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        pumpFrame();
        if (cond())
            return true;
        Sleep(20);
    }
    return false;
}

// ---- A Tracks window's view: its host calls are logged. ----
struct TracksOwner {
    HWND frame = nullptr;
    tTRACKVIEW view;
    std::vector<std::string> calls;
    bool playing = false;
};
TracksOwner g_owner;
void note(const std::string& s) { g_owner.calls.push_back(s); }

const tTVHOSTCALLBACKS kHost = {
    [](tTRACKVIEW*, int fromStart) {
        note("Play(" + std::to_string(fromStart) + ")");
        g_owner.playing = true;
    },
    [](tTRACKVIEW*, int park) -> BOOL {
        note("Stop(" + std::to_string(park) + ")");
        const bool was = g_owner.playing;
        g_owner.playing = false;
        return was;
    },
    [](tTRACKVIEW*, NANOTIME) {},
    [](tTRACKVIEW*, int) {},
    [](tTRACKVIEW*) {},
    [](tTRACKVIEW*, int) {},
    [](tTRACKVIEW*) -> NANOTIME { return 0; },
    [](tTRACKVIEW*, int a) { note("Record(" + std::to_string(a) + ")"); },
};
const tTVOWNEROPS kOwnerOps = {};
// The four editing tools' data pane classes, told apart by address.
const tTVPANECLASS kToolClasses[4] = {};

HTRACKVIEW tracksView() { return &g_owner.view; }

// Registers the shell's frame table with a Tracks view for the scope.
class WithTracksView {
public:
    WithTracksView()
    {
        g_owner.calls.clear();
        g_owner.playing = false;
        TrackView_Init(&g_owner.view, &g_owner.frame);
        g_owner.view.ownerData = &g_owner;
        g_owner.view.host = &kHost;
        g_owner.view.ownerOps = &kOwnerOps;
        for (int i = 0; i < 4; ++i)
            g_owner.view.toolClasses[i] = &kToolClasses[i];
        g_owner.view.dataPane.paneClass = &kToolClasses[0];
        g_owner.view.scaleWidth = g_owner.view.dataWidth = 1000;
        g_owner.view.projectLength = 600000000;
        g_owner.view.viewSpan = 600000000;
        table_ = *Shell_GetFrameServices();
        table_.GetTracksView = tracksView;
        previous_ = Frame_RegisterServices(&table_);
    }
    ~WithTracksView() { Frame_RegisterServices(previous_); }

private:
    FRAMESERVICES table_;
    const FRAMESERVICES* previous_;
};

// Registers the shell's frame table without a Tracks view for the scope,
// as a frame whose Tracks window is closed answers.
class WithoutTracksView {
public:
    WithoutTracksView()
    {
        table_ = *Shell_GetFrameServices();
        table_.GetTracksView = []() -> HTRACKVIEW { return nullptr; };
        previous_ = Frame_RegisterServices(&table_);
    }
    ~WithoutTracksView() { Frame_RegisterServices(previous_); }

private:
    FRAMESERVICES table_;
    const FRAMESERVICES* previous_;
};

class DISABLED_Dispatcher : public ::testing::Test {
protected:
    // Each test starts with the preferences it found and a box hook that
    // counts the error boxes.
    void SetUp() override
    {
        saved_ = g_Prefs;
        ASSERT_TRUE(YqMsgBoxSetHook(countBox, 0));
        g_boxes = 0;
        ASSERT_NE(g_frame, nullptr) << "start-up gave no frame";
        pumpFrame();
    }
    // What a test switched is not kept for the next run.
    void TearDown() override
    {
        g_Prefs = saved_;
        YqMsgBoxSetAppData(App_GetInstance(), g_frame, App_GetFullTitle());  // clears the hook
    }
    static void SetUpTestSuite() { g_frame = App_Init(GetModuleHandleA(nullptr)); }
    // The tracks the tests added are not saved: the close's question is
    // answered No.
    static void TearDownTestSuite()
    {
        YqMsgBoxSetHook([](LPARAM, HWND, LPCSTR, LPCSTR, UINT) -> int { return IDNO; }, 0);
        closeProgram(g_frame);
    }
    tPREFS saved_;
};

}  // namespace

// Each grid spacing command stores its value; the Grid Spacing popup then
// radio-checks that item alone, and no item for a value of no row.
TEST_F(DISABLED_Dispatcher, GridSpacingStoresItsValueAndRadioChecksItsItem)
{
    const struct {
        UINT id;
        LONGLONG value;
        UINT checkedItem;  // 0: none (the rows without an item)
    } rows[] = {
        {40510, 10000, 40510},  {40511, 10000000, 40511}, {40512, 600000000, 40512}, {40513, 1, 0},
        {40515, 1, 0},          {40516, 0, 40516},        {40517, -1, 40517},        {40518, -2, 40518},
        {40519, -4, 40519},     {40520, -5, 40520},       {40521, -8, 40521},        {40522, -9, 40522},
        {40523, -16, 40523},    {40524, -17, 40524},      {40525, -32, 40525},       {40526, -33, 40526},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        g_Prefs.GridSpacing = 777;
        command(r.id);
        EXPECT_EQ(g_Prefs.GridSpacing, r.value);
        HMENU grid = openPopupWith(40516);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(Menu_IdentifyPopup(grid), TALUN_POPUP_GRID);
        EXPECT_EQ(checkedItems(grid), r.checkedItem ? std::vector<UINT>{r.checkedItem} : std::vector<UINT>{});
        if (r.checkedItem)
            expectRadioMark(grid, r.checkedItem);
    }
    g_Prefs.GridSpacing = 12345;
    EXPECT_EQ(checkedItems(openPopupWith(40516)), std::vector<UINT>{}) << "a spacing of no row checks nothing";
    EXPECT_EQ(g_boxes, 0);
}

// The switches of the view flip exactly their bits of their value, and the
// item shows the new state; a second choice flips them back.
TEST_F(DISABLED_Dispatcher, RulerFormatPopupRadioChecksTheProjectsFormat)
{
    // The "Time Format" popup as the time display and the ruler show it.
    HMENU popup = CreatePopupMenu();
    const UINT ids[] = {40550, 40551, 40552, 40553, 40554, 40555, 40556, 40557, 40558, 40559, 40560, 40565, 40566};
    for (UINT id : ids)
        AppendMenuA(popup, MF_STRING, id, "format");
    ASSERT_EQ(Menu_IdentifyPopup(popup), TALUN_POPUP_RULERFORMAT);
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    const LONG kept = project->Time.eFormat;
    const struct {
        LONG format;
        UINT checkedItem;  // 0: none
    } rows[] = {{0, 40550}, {5, 40555}, {10, 40560}, {15, 40565}, {16, 40566}, {11, 0}, {-1, 0}, {99, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        project->Time.eFormat = r.format;
        SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)popup, 0);
        EXPECT_EQ(checkedItems(popup), r.checkedItem ? std::vector<UINT>{r.checkedItem} : std::vector<UINT>{});
        if (r.checkedItem)
            expectRadioMark(popup, r.checkedItem);
    }
    project->Time.eFormat = kept;
    DestroyMenu(popup);
}

TEST_F(DISABLED_Dispatcher, ViewSwitchesFlipTheirBitsAndTheMenuShowsThem)
{
    struct Row {
        UINT id;
        DWORD* word;
        DWORD mask;
        DWORD checkBit;  // the bit the item's check shows; 0: no item in the menu
    };
    auto word = [](LONG& v) { return reinterpret_cast<DWORD*>(&v); };
    const Row rows[] = {
        {40503, word(g_Prefs.SnappingOn), 1, 1},           {40504, word(g_Prefs.SnapToGrid), 1, 1},
        {40505, word(g_Prefs.SnapToMarkers), 1, 1},           {40501, word(g_Prefs.ShowVideoRuler), 1, 1},
        {40502, word(g_Prefs.ShowCommandsRuler), 1, 1},           {42864, word(g_Prefs.ShowKeyFramesRuler), 1, 1},
        {40223, word(g_Prefs.AutoCrossfades), 1, 1},           {40224, word(g_Prefs.RippleEdits), 1, 1},
        {41450, &g_Prefs.EnvelopeShowBits, 0x1, 0x1},            {41451, &g_Prefs.EnvelopeShowBits, 0x6, 0x2},
        {41600, &g_Prefs.EnvelopeShowBits, 0x20000000, 0x20000000}, {41601, &g_Prefs.EnvelopeShowBits, 0x40000000, 0x40000000},
        {41550, &g_Prefs.EnvelopeShowBits, 0x8, 0},              {41575, &g_Prefs.EnvelopeShowBits, 0x10000000, 0},
        {41475, &g_Prefs.FxEnvelopeShowBits, 0x1, 0},              {41506, &g_Prefs.FxEnvelopeShowBits, 0x80000000, 0},
    };
    g_Prefs.SnappingOn = 1;  // snapping on: its two sub-switches are enabled
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        for (int round = 0; round < 2; ++round) {
            const DWORD before = *r.word;
            command(r.id);
            EXPECT_EQ(*r.word, before ^ r.mask);
            if (r.checkBit) {
                EXPECT_FALSE(greyed(r.id));
                EXPECT_EQ(checked(r.id), (*r.word & r.checkBit) != 0);
            }
        }
    }
    EXPECT_EQ(g_boxes, 0);
}

// Each View command of a standard pane opens or closes it, and the View
// menu checks the item exactly while the pane has its window.
TEST_F(DISABLED_Dispatcher, ViewMenuChecksTheOpenPanes)
{
    auto open = [](UINT id) {
        const tDOCPANE* pane = DocPane_FindById((LONG)id - 40410);
        return pane && pane->hwnd && IsWindow(pane->hwnd);
    };
    for (UINT id = 40411; id <= 40416; ++id) {
        SCOPED_TRACE(id);
        for (int round = 0; round < 2; ++round) {
            const bool before = open(id);
            command(id);
            pumpFrame();
            EXPECT_NE(open(id), before);
            EXPECT_EQ(checked(id), open(id));
        }
    }
    // With every one of them closed, none is checked.
    for (UINT id = 40411; id <= 40416; ++id)
        if (open(id)) {
            command(id);
            pumpFrame();
        }
    HMENU view = openPopupWith(40411);
    ASSERT_NE(view, nullptr);
    for (UINT id = 40411; id <= 40416; ++id)
        EXPECT_FALSE(GetMenuState(view, id, MF_BYCOMMAND) & MF_CHECKED) << id;
    EXPECT_EQ(g_boxes, 0);
}

// While snapping is off, Snap To Grid and Snap To Markers are grey.
TEST_F(DISABLED_Dispatcher, SnapSubSwitchesAreGreyWhileSnappingIsOff)
{
    for (LONG snapping : {0, 1}) {
        g_Prefs.SnappingOn = snapping;
        EXPECT_EQ(checked(40503), snapping != 0);
        EXPECT_EQ(greyed(40504), snapping == 0);
        EXPECT_EQ(greyed(40505), snapping == 0);
    }
    // Choosing Enable Snapping from the menu, by the keyboard, turns it off
    // again; View > Video Ruler likewise flips the video ruler.
    SetForegroundWindow(g_frame);
    SetFocus(g_frame);
    const struct {
        WORD popupKey, itemKey;
        LONG* value;
    } paths[] = {{'O', 'E', &g_Prefs.SnappingOn}, {'V', 'U', &g_Prefs.ShowVideoRuler}};
    for (const auto& p : paths) {
        SCOPED_TRACE(std::string(1, (char)p.popupKey) + (char)p.itemKey);
        const LONG before = *p.value;
        typeKeys({VK_MENU, p.popupKey});
        typeKeys({p.itemKey});
        EXPECT_TRUE(pumpUntil([&] { return *p.value != before; })) << "the menu choice ran the command";
        EXPECT_EQ(*p.value, before ? 0 : 1);
    }
}

// Items whose action belongs to a window the program does not hold yet are
// grey, and so are the commands of the Tracks window's view while there is
// none; the switches above and the commands with actions stay enabled.
TEST_F(DISABLED_Dispatcher, ItemsOfWindowsNotThereAreGrey)
{
    WithoutTracksView noTracks;
    g_Prefs.SnappingOn = 1;
    const struct {
        UINT id;
        bool grey;
    } rows[] = {
        // Tracks window, Trimmer, mixer, toolbars, help windows.
        {40206, true}, {40208, true}, {40213, true}, {41421, true}, {41114, true}, {40406, true},
        {40407, true}, {41425, true}, {41304, true},
        // "Remove Assignable FX..." while there is none.
        {40598, true},
        {41307, true}, {42872, true}, {40211, true},
        // The Tracks window's view, absent.
        {40227, true}, {40230, true}, {40314, true}, {40410, true},
        // Built.
        {40503, false}, {40504, false}, {40505, false}, {40510, false}, {40526, false}, {40501, false},
        {42864, false}, {41450, false}, {41601, false}, {42900, false}, {42901, false}, {40104, false},
        {40112, false}, {40591, false},  // Project Properties, Preferences
        {40430, false}, {40590, false},  // the main toolbar, customising it
        {40599, false},                  // "Assignable FX..." on the Insert menu
        {40901, false}, {42887, false}, {40909, false},  // What's This?, the tip of the day, About
    };
    for (const auto& r : rows) {
        const UINT state = stateOf(r.id);
        ASSERT_NE(state, (UINT)-1) << r.id << " is in the menu";
        EXPECT_EQ((state & MF_GRAYED) != 0, r.grey) << r.id;
    }
    // Without a view its commands do nothing and report nothing.
    command(40227);
    command(40301);
    EXPECT_EQ(g_boxes, 0);
}

// With a Tracks view, its commands reach it: the transport calls its host,
// the editing tools and the loop switch change it and the menus show them.
TEST_F(DISABLED_Dispatcher, TracksViewCommandsReachTheView)
{
    WithTracksView with;
    tTRACKVIEW* view = &g_owner.view;
    EXPECT_FALSE(greyed(40227));
    EXPECT_FALSE(greyed(40314));

    const struct {
        UINT id;
        UINT code;
        const char* calls;
    } transport[] = {
        {40301, 0, "Play(0)"}, {40308, 0, "Play(1)"}, {40315, 0, "Play(2)"},  {40302, 0, "Stop(0)"},
        {40303, 0, "Stop(1)"}, {40310, 0, "Record(0)"}, {40316, 0, "Stop(0) Play(0)"},
        {40316, 1, "Stop(0)"},  // playing after the row before: a toggle stops
    };
    g_owner.playing = false;
    for (const auto& t : transport) {
        SCOPED_TRACE(t.id);
        g_owner.calls.clear();
        command(t.id, t.code);
        std::string all;
        for (const std::string& c : g_owner.calls)
            all += (all.empty() ? "" : " ") + c;
        EXPECT_EQ(all, t.calls);
    }

    // Go to End and Go to Start move the cursor; the skip buttons step only
    // while held (codes 2 and 3), never from a menu or an accelerator.
    App_GetCurrentProject()->ntLength = 300000000;
    command(40306);
    EXPECT_EQ(TrackView_GetCursorTime(view), 300000000);
    command(40305);
    EXPECT_EQ(TrackView_GetCursorTime(view), 0);
    TrackView_MoveCursor(view, 100000000, 1);
    for (UINT code : {0u, 1u}) {
        command(40304, code);
        command(40307, code);
        EXPECT_EQ(TrackView_GetCursorTime(view), 100000000) << code;
    }
    // Pressed, a skip button steps a tenth of the view's span (60 s).
    const struct {
        UINT id, code;
        NANOTIME cursor;
    } skips[] = {{40307, 2, 160000000}, {40307, 3, 160000000}, {40304, 2, 100000000}, {40304, 2, 40000000},
                 {40304, 3, 40000000}};
    for (const auto& s : skips) {
        command(s.id, s.code);
        EXPECT_EQ(TrackView_GetCursorTime(view), s.cursor) << s.id << " code " << s.code;
    }
    App_GetCurrentProject()->ntLength = 0;

    // The editing tools, radio-checked in their popup.
    for (UINT id = 40227; id <= 40230; ++id) {
        command(id);
        EXPECT_EQ(TrackView_GetEditTool(view), (LONG)(id - 40227));
        HMENU tools = openPopupWith(40227);
        EXPECT_EQ(Menu_IdentifyPopup(tools), TALUN_POPUP_TOOL);
        EXPECT_EQ(checkedItems(tools), std::vector<UINT>{id});
    }
    command(40227);

    // Loop playback, checked in Options.
    const BOOL loop = TrackView_IsLoopOn(view);
    command(40314);
    EXPECT_NE(TrackView_IsLoopOn(view), loop);
    EXPECT_EQ(checked(40314), loop == FALSE);
    command(40314);
    EXPECT_EQ(TrackView_IsLoopOn(view), loop);

    // The grid spacing reaches the view's grid.
    command(40511);
    EXPECT_EQ(view->gridSetting, 10000000);
    EXPECT_DOUBLE_EQ(view->gridStep, TrackView_GetGridStep(view, 10000000));
    EXPECT_EQ(g_boxes, 0);
}

// Render As (a toolbar command), Mix to New Track and Mix to Preview open
// their dialogs, from WM_COMMAND and from the Tools menu; cancelled, they
// report nothing.  Save As with the flag cleared is Render As.
// A stand-in Tracks window that logs the commands and messages it gets.
LRESULT CALLBACK loggingTracksWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        note("cmd " + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
    else if (message == 0x7F07 || message == 0x7F09)
        note("msg " + std::to_string(message) + "/" + std::to_string(wParam));
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(DISABLED_Dispatcher, TracksWindowCommandsGoToItAndFocusOnesOnlyWhileItHasTheFocus)
{
    WithTracksView with;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = loggingTracksWindow;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DispatcherTestTracks";
    RegisterClassA(&wc);
    HWND tracks = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, g_frame, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(tracks, nullptr);
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 120, 200, 20, g_frame, nullptr,
                                 wc.hInstance, nullptr);
    ASSERT_NE(other, nullptr);
    HWND keptWindow = g_owner.view.hwnd;
    g_owner.view.hwnd = tracks;

    const struct {
        UINT id;
        bool tracksFocused;
        const char* logged;  // "" when nothing reaches the window
    } rows[] = {
        // Whatever has the focus.
        {41103, false, "cmd 41103/0"}, {41106, false, "cmd 41106/0"}, {41122, false, "cmd 41122/0"},
        {41425, false, "cmd 41425/0"}, {42869, false, "cmd 42869/0"}, {42911, false, "cmd 42911/0"},
        {42914, false, "cmd 42914/0"}, {40562, false, "cmd 40562/0"}, {40566, false, "cmd 40566/0"},
        {40233, false, "cmd 40233/0"}, {41114, false, "cmd 41114/0"},
        // Only while the Tracks window holds the focus: Lock (the toolbar's
        // 40225 is the event switch 41106), Trim/Crop, Paste Repeat/Insert.
        {40225, true, "cmd 41106/0"}, {40225, false, ""},
        {40206, true, "cmd 40206/0"}, {40206, false, ""},
        {40213, true, "msg 32519/1"}, {41421, true, "msg 32519/0"}, {40213, false, ""},
        // Select All.
        {40208, true, "msg 32521/0"}, {40208, false, ""},
        {41304, true, "cmd 41304/0"}, {41307, true, "cmd 41307/0"}, {41304, false, ""},
        {41650, true, "cmd 41650/0"}, {41700, true, "cmd 41700/0"}, {41801, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << (r.tracksFocused ? " focused" : " elsewhere"));
        SetFocus(r.tracksFocused ? tracks : other);
        g_owner.calls.clear();
        command(r.id);
        EXPECT_EQ(g_owner.calls, *r.logged ? std::vector<std::string>{r.logged} : std::vector<std::string>{});
    }
    // With Shift held Select All selects none.
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        BYTE saved[256];
        memcpy(saved, keys, sizeof(keys));
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        SetFocus(tracks);
        g_owner.calls.clear();
        command(40208);
        SetKeyboardState(saved);
        EXPECT_EQ(g_owner.calls, std::vector<std::string>{"msg 32521/1"});
    }
    // The routed commands are not grey in the menus that hold them.
    EXPECT_FALSE(greyed(41304));
    EXPECT_FALSE(greyed(41425));

    g_owner.view.hwnd = keptWindow;
    DestroyWindow(other);
    DestroyWindow(tracks);
    EXPECT_EQ(g_boxes, 0);
}

TEST_F(DISABLED_Dispatcher, RenderAndMixCommandsOpenTheirDialogs)
{
    // Something to mix: an audio track on the one bus of the mixer.
    YQAUDIOSETTINGS layout{1, 1, 0, 0, 44100, 16};
    Project_SetAudioSettings(App_GetCurrentProject(), &layout);
    ASSERT_EQ(Engine_ApplyBusCount(&layout, FALSE, FALSE), S_OK);
    command(TALUN_CMD_AUDIOTRACK);
    const struct {
        UINT id;
        std::vector<WORD> menuKeys;  // empty: WM_COMMAND
        const char* caption;
    } rows[] = {
        {TALUN_CMD_RENDERAS, {}, "Save As"},
        {TALUN_CMD_MIXTONEWTRACK, {}, "Mix to New Track"},
        {TALUN_CMD_MIXTOPREVIEW, {}, "Mix to Preview"},
        {TALUN_CMD_MIXTONEWTRACK, {'T', 'M'}, "Mix to New Track"},
        {0, {}, "Save As"},  // ProjectCmd_SaveAs (frame, 0)
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.caption) + (r.menuKeys.empty() ? "" : " from the menu"));
        std::string seen;
        std::atomic<bool> answered(false);
        dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, nullptr, 30000);
            if (drv.expect(dlg != nullptr, "a dialog opened")) {
                seen = guitest::windowText(dlg);
                dialogtest::pressButton(dlg, IDCANCEL);
            }
            answered = true;
        });
        if (!r.menuKeys.empty()) {
            SetForegroundWindow(g_frame);
            SetFocus(g_frame);
            typeKeys({VK_MENU, r.menuKeys[0]});
            typeKeys({r.menuKeys[1]});
            pumpUntil([&] { return answered.load(); }, 40000);
        } else if (r.id) {
            command(r.id);
        } else {
            const HRESULT hr = ProjectCmd_SaveAs(g_frame, FALSE);
            EXPECT_TRUE(hr == S_FALSE || hr == YQ_E_CANCELLED) << std::hex << hr << ": cancelled, nothing done";
        }
        EXPECT_EQ(d.failures(), "");
        EXPECT_EQ(seen, r.caption);
    }
    EXPECT_EQ(g_boxes, 0) << "a cancelled dialog reports nothing";
}

// With a mixer of several buses, Audio Envelopes lists one item per bus
// after Volume and Pan, in a column of its own, each checked by its show
// bit; opened again it lists them once.  Tools names the sound editor
// that is set up.
TEST_F(DISABLED_Dispatcher, EnvelopeItemsFollowTheBusesAndTheEditorIsNamed)
{
    YQAUDIOSETTINGS layout{1, 4, 0, 0, 44100, 16};
    Project_SetAudioSettings(App_GetCurrentProject(), &layout);
    ASSERT_EQ(Engine_ApplyBusCount(&layout, FALSE, FALSE), S_OK);
    ASSERT_EQ(Engine_GetMixerConfigKey(Engine_GetMixer()), 1);
    ASSERT_EQ(Engine_CountNodes(1), 4);
    g_Prefs.EnvelopeShowBits = 0x1 | (0x8 << 2);  // volume and bus C
    for (int round = 0; round < 2; ++round) {
        HMENU envelopes = openPopupWith(41450);
        ASSERT_NE(envelopes, nullptr);
        ASSERT_EQ(Menu_IdentifyPopup(envelopes), TALUN_POPUP_AUDIOENVELOPES);
        const LONG effects = Engine_CountNodes(4);
        ASSERT_EQ(GetMenuItemCount(envelopes), 2 + 4 + effects) << "round " << round;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(GetMenuItemID(envelopes, 2 + i), 41550u + (UINT)i);
            char text[32] = "";
            GetMenuStringA(envelopes, (UINT)(2 + i), text, sizeof(text), MF_BYPOSITION);
            EXPECT_EQ(std::string(text), std::string("Aux &") + (char)('A' + i));
            MENUITEMINFOA info = {};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_STATE;
            ASSERT_TRUE(GetMenuItemInfoA(envelopes, (UINT)(2 + i), TRUE, &info));
            EXPECT_EQ((info.fType & MFT_MENUBARBREAK) != 0, i == 0) << "the first starts a column";
            EXPECT_EQ((info.fState & MFS_CHECKED) != 0, i == 2);
        }
        EXPECT_EQ(checkedItems(envelopes), (std::vector<UINT>{41450, 41552}));
    }
    // Choosing a bus item shows that bus's envelopes.
    command(41551);
    EXPECT_EQ(g_Prefs.EnvelopeShowBits, 0x1u | 0x20u | 0x10u);

    const struct {
        LONG kind;
        const char* text;
    } editors[] = {{1, "Open in Wavrel\bCtrl+E"}, {2, "Open in Wavrel Lumo\bCtrl+E"},
                   {3, "Open in Sound Editor\bCtrl+E"}};
    for (const auto& e : editors) {
        g_Prefs.SoundEditorKind = e.kind;
        HMENU tools = openPopupWith(42872);
        char text[64] = "";
        GetMenuStringA(tools, 42872, text, sizeof(text), MF_BYCOMMAND);
        EXPECT_STREQ(text, e.text) << e.kind;
    }
    YQAUDIOSETTINGS one{1, 1, 0, 0, 44100, 16};
    Project_SetAudioSettings(App_GetCurrentProject(), &one);
    Engine_ApplyBusCount(&one, FALSE, FALSE);
}
