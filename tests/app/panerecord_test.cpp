// The pane record beneath the views: it keeps the frame's pane lists itself
// and reaches the frame's docker and band layout only through the table the
// shell registers.  With a recording table in the shell's place, a docked
// pane is laid out by the docker and the band, a bar pane takes the band's
// rectangle, a pane docked again takes the docker's slot, a destroyed pane
// is let go by the docker, and a gripper hit ends the hover of its window.
// Without the table there is no frame: a floating pane still opens and
// goes cleanly, a docked one cannot open and leaves nothing behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/mainframe.h"
#include "talun/viewservices.h"

namespace {

// Logs calls made through the docking table so that a test can act on a pane, then check which
// calls came, in what order and with which records. The docker is null in a LayoutBand entry, the
// pane in an ActivatePane entry. The tests compare these pointers and never follow them, because a
// pane's record may be gone by the time its entry is read.
struct Call {
    std::string name;
    tDOCPANE* docker;
    tDOCPANE* pane;
};

// What the recording table saw, and what it answers.
std::vector<Call> g_calls;
// The table's lambdas capture nothing, so that they convert to plain function pointers; what they
// answer has to sit in globals like this one.
tMAINFRAME* g_frame = nullptr;
HWND g_hover = nullptr;
// SetUp doesn't clear the two rectangles or the slot position, so a test that depends on one sets
// it before the pane asks.
RECT g_bandRect = {0, 0, 0, 0};
RECT g_slotRect = {0, 0, 0, 0};
DWORD g_slotPosition = 0;

// The pane kind: counts its tear-downs and the mouse-leave notices.
int g_destroyed = 0;
int g_mouseLeaves = 0;

// Designated initializers have to follow the order in which the members are declared, so a new
// callback goes in its declared place.
const tDOCPANECLASS kKind = {
    .Handler = [](tDOCPANE*, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        // Only a notice carrying -1 counts; the WM_MOUSELEAVE that Windows itself posts carries 0.
        if (message == WM_MOUSELEAVE && lParam == -1)
            ++g_mouseLeaves;
        return 0;
    },
    .WindowAttach = nullptr,
    .Create = nullptr,
    .Destroy = [](tDOCPANE*) { ++g_destroyed; },
    .Hover = nullptr,
    .Drop = nullptr,
};

// The frame and hover entries log nothing, so checks for an empty log or for its last entry
// concern activation and layout calls alone.
const DOCKSERVICES kRecordingDock = {
    .GetFrame = []() { return g_frame; },
    .ActivatePane = [](tDOCPANE* docker, LONG) { g_calls.push_back({"ActivatePane", docker, nullptr}); },
    .UpdatePane = [](tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement) {
        g_calls.push_back({"UpdatePane", docker, pane});
        // The placement may be null. Otherwise only its rectangle is written, and the show state
        // the caller filled in stays.
        if (placement)
            placement->rcNormalPosition = g_slotRect;
    },
    .RemovePane = [](tDOCPANE* docker, tDOCPANE* pane) { g_calls.push_back({"RemovePane", docker, pane}); },
    .Layout = [](tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT*) {
        // Nothing is written to the placement here; tests of this call look only at its being made
        // and at its order.
        g_calls.push_back({"Layout", docker, pane});
    },
    .RectForPoint = [](tDOCPANE* docker, tDOCPANE* pane, RECT* rect, DWORD* position, BOOL) {
        g_calls.push_back({"RectForPoint", docker, pane});
        *rect = g_slotRect;
        *position = g_slotPosition;
    },
    .LayoutBand = [](tMAINFRAME*, tDOCPANE* pane, RECT* proposed) {
        g_calls.push_back({"LayoutBand", nullptr, pane});
        if (proposed)
            *proposed = g_bandRect;
    },
    .GetHoverWindow = []() { return g_hover; },
    .SetHoverWindow = [](HWND window) { g_hover = window; },
};

int count(const char* name)
{
    // Each comparison adds 0 or 1, so a name that was never logged gives 0.
    int n = 0;
    for (const Call& c : g_calls)
        n += c.name == name;
    return n;
}

// Searches from the newest entry back, so with UpdatePane logged twice the second is returned. The
// pointer leads into g_calls and is good only until the log next grows or is cleared.
const Call* last(const char* name)
{
    for (auto it = g_calls.rbegin(); it != g_calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

WINDOWPLACEMENT placementAt(RECT r)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = r;
    return wp;
}

RECT rectInParent(HWND window)
{
    // GetWindowRect answers in screen coordinates, and the two corners are mapped as two points.
    // With the parent's client area starting at (100, 350), a pane at (110, 370) on the screen
    // comes out at (10, 20), which can be compared with the docker's rectangle.
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Asks the window itself rather than the pane's record, so it shows what really happened to the
// window.
bool isChild(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0; }

// Stands real STATIC windows and zeroed records in for the shell's frame and docker. A test's pane
// gets a real parent, while each layout decision comes from the globals above.
class PaneRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_hover = nullptr;
        g_destroyed = 0;
        g_mouseLeaves = 0;
        ASSERT_TRUE(DocPane_RegisterClass(GetModuleHandleA(nullptr)));
        frameWindow_ = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, frameWindow_);
        dockerWindow_ = CreateWindowExA(0, "STATIC", "docker", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 300, 780,
                                        250, frameWindow_, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, dockerWindow_);
        frame_.hwnd = frameWindow_;
        frame_.hwndDocker = dockerWindow_;
        frame_.pDockerPane = &docker_;
        frame_.hPanes = widgets::create(8);
        frame_.hDockedPanes = widgets::create(8);
        ASSERT_TRUE(frame_.hPanes && frame_.hDockedPanes);
        // The frame is published and the table registered last, once the windows and both lists
        // are in place.
        g_frame = &frame_;
        previous_ = Dock_RegisterServices(&kRecordingDock);
    }
    void TearDown() override
    {
        // The table goes first, so that whatever the window's destruction sets off is no longer
        // recorded.
        Dock_RegisterServices(previous_);
        g_frame = nullptr;
        if (frameWindow_)
            DestroyWindow(frameWindow_);
        // The lists outlive the windows because a pane being destroyed is taken out of them.
        YqList_Destroy(frame_.hPanes);
        YqList_Destroy(frame_.hDockedPanes);
        DocPane_UnregisterClass(GetModuleHandleA(nullptr));
    }

    tDOCPANE* create(DWORD dock, RECT r, LONG id = 60)
    {
        WINDOWPLACEMENT wp = placementAt(r);
        return DocPane_Create(dock, 0, &kKind, "pane", &wp, id, 0, 0, 0);
    }

    tMAINFRAME frame_ = {};
    tDOCPANE docker_ = {};
    HWND frameWindow_ = nullptr;
    HWND dockerWindow_ = nullptr;
    const DOCKSERVICES* previous_ = nullptr;
};

}  // namespace

TEST_F(PaneRecord, ADockedPaneIsLaidOutByTheDockerAndGoesFromItWhenDestroyed)
{
    // Set before the pane is made, since UpdatePane is called during creation. The slot is 300 by
    // 200 and the pane asks for 100 by 100, so a match can only come from the docker.
    g_slotRect = RECT{10, 20, 310, 220};
    tDOCPANE* pane = create(DPF_DOCKED, RECT{0, 0, 100, 100});
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(&frame_, pane->pFrame) << "the record's frame comes from the table";
    EXPECT_EQ(dockerWindow_, GetParent(pane->hwnd)) << "a docked pane lives in the docker";
    // find gives an index, or -1 when the pane is absent; 0 means the first entry.
    EXPECT_EQ(0, widgets::find(frame_.hPanes, pane));
    EXPECT_EQ(0, widgets::find(frame_.hDockedPanes, pane));
    const Call* update = last("UpdatePane");
    ASSERT_NE(nullptr, update) << "the docker gives the new pane its slot";
    EXPECT_EQ(&docker_, update->docker);
    EXPECT_EQ(pane, update->pane);
    const Call* band = last("LayoutBand");
    ASSERT_NE(nullptr, band) << "the band is laid out after the docker";
    // A null pane means the band is laid out as a whole, with no bar asking for its own place.
    EXPECT_EQ(nullptr, band->pane);
    const RECT placed = rectInParent(pane->hwnd);
    EXPECT_EQ(g_slotRect.left, placed.left) << "the pane takes the rectangle the docker wrote";
    EXPECT_EQ(g_slotRect.top, placed.top);
    EXPECT_EQ(g_slotRect.right, placed.right);
    EXPECT_EQ(g_slotRect.bottom, placed.bottom);

    // Clearing limits the counts below to the destruction, and ends the use of update and band.
    g_calls.clear();
    DestroyWindow(pane->hwnd);
    const Call* removed = last("RemovePane");
    ASSERT_NE(nullptr, removed) << "the docker lets go of the pane before its record goes";
    EXPECT_EQ(&docker_, removed->docker);
    EXPECT_EQ(pane, removed->pane);
    EXPECT_EQ(1, count("LayoutBand"));
    EXPECT_EQ("LayoutBand", g_calls.back().name) << "the band closes the gap last";
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(0, widgets::count(frame_.hPanes));
    EXPECT_EQ(0, widgets::count(frame_.hDockedPanes));
}

TEST_F(PaneRecord, ADockedBarPaneTakesTheBandsRectangle)
{
    // The band's 400 by 30 differs from the 50 by 50 asked for, so the two can't be confused.
    g_bandRect = RECT{5, 2, 405, 32};
    tDOCPANE* pane = create(DPF_DOCKED | DPF_BAR, RECT{0, 0, 50, 50});
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(frameWindow_, GetParent(pane->hwnd)) << "a bar lives in the frame's band, not in the docker";
    EXPECT_EQ(0, count("UpdatePane"));
    const Call* band = last("LayoutBand");
    ASSERT_NE(nullptr, band);
    EXPECT_EQ(pane, band->pane) << "the band places the bar itself";
    const RECT placed = rectInParent(pane->hwnd);
    EXPECT_EQ(g_bandRect.left, placed.left);
    EXPECT_EQ(g_bandRect.top, placed.top);
    EXPECT_EQ(g_bandRect.right, placed.right);
    EXPECT_EQ(g_bandRect.bottom, placed.bottom);
    g_calls.clear();
    DestroyWindow(pane->hwnd);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ("LayoutBand", g_calls.back().name) << "the band closes the gap the bar leaves";
    EXPECT_EQ(nullptr, g_calls.back().pane);
}

TEST_F(PaneRecord, AFloatingPaneDockedTakesTheDockersSlotAndPosition)
{
    tDOCPANE* pane = create(DPF_DOCKABLE, RECT{100, 100, 400, 300});
    ASSERT_NE(nullptr, pane);
    EXPECT_FALSE(isChild(pane->hwnd));
    EXPECT_EQ(-1, widgets::find(frame_.hDockedPanes, pane));
    EXPECT_TRUE(g_calls.empty()) << "a floating pane is no business of the docker's";

    g_slotRect = RECT{0, 0, 390, 240};
    g_slotPosition = DPP_MAKE(DPP_NOTBAND | DPP_FRONT, 2, 0, 0);
    // Docking replaces the window, so the old handle is kept to show that it is gone.
    HWND floating = pane->hwnd;
    ASSERT_EQ(1, DocPane_SetDockState(pane, DPF_CHILD, 0, FALSE));
    EXPECT_NE(floating, pane->hwnd) << "the pane moved to a new window";
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(dockerWindow_, GetParent(pane->hwnd));
    const Call* slot = last("RectForPoint");
    ASSERT_NE(nullptr, slot) << "the docker chooses the slot";
    EXPECT_EQ(&docker_, slot->docker);
    EXPECT_EQ(pane, slot->pane);
    EXPECT_EQ(g_slotPosition, pane->dwPosition) << "the position the docker gave is the pane's";
    EXPECT_EQ(0, widgets::find(frame_.hDockedPanes, pane));
    ASSERT_NE(nullptr, last("Layout"));
    EXPECT_EQ("Layout", g_calls.back().name) << "the docker lays its slots out last";

    g_calls.clear();
    // The same call with the same flags toggles: the first docked the pane, this one floats it.
    ASSERT_EQ(1, DocPane_SetDockState(pane, DPF_CHILD, 0, FALSE));
    EXPECT_FALSE(isChild(pane->hwnd)) << "floating again";
    EXPECT_EQ(-1, widgets::find(frame_.hDockedPanes, pane));
    EXPECT_EQ(0, count("RectForPoint"));
    EXPECT_EQ(1, count("UpdatePane")) << "the docker closes the pane's slot";
    DestroyWindow(pane->hwnd);
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(PaneRecord, AGripperHitEndsTheHoverOfItsWindow)
{
    g_slotRect = RECT{10, 20, 310, 220};
    tDOCPANE* pane = create(DPF_DOCKED, RECT{0, 0, 100, 100});
    ASSERT_NE(nullptr, pane);
    RECT outer;
    GetWindowRect(pane->hwnd, &outer);
    // WM_NCHITTEST takes screen coordinates, hence the window's screen rectangle; half the
    // gripper's width in from the left edge lands in the middle of the grip.
    const LPARAM onGripper = MAKELPARAM(outer.left + DP_GRIPPER / 2, outer.top + 40);
    g_hover = pane->hwnd;
    EXPECT_NE(HTCLIENT, SendMessageA(pane->hwnd, WM_NCHITTEST, 0, onGripper));
    EXPECT_EQ(nullptr, g_hover) << "the hover window is cleared through the table";
    EXPECT_EQ(1, g_mouseLeaves);
    // The same hit is sent again with only the hover window changed, so the count staying at 1 is
    // due to that window alone.
    HWND other = frameWindow_;
    g_hover = other;
    SendMessageA(pane->hwnd, WM_NCHITTEST, 0, onGripper);
    EXPECT_EQ(other, g_hover) << "another window's hover is left alone";
    EXPECT_EQ(1, g_mouseLeaves);
    DestroyWindow(pane->hwnd);
}

TEST_F(PaneRecord, WithoutTheShellsTableThereIsNoFrame)
{
    // g_frame still points to the fixture's frame, so the null answer shows that the frame is
    // reached through the table and not kept from before.
    Dock_RegisterServices(nullptr);
    EXPECT_EQ(nullptr, Dock_GetFrame());
    Dock_SetHoverWindow(frameWindow_);
    EXPECT_EQ(nullptr, Dock_GetHoverWindow());
    // Distinct starting values make any write to the rectangle or the position visible.
    RECT r = {1, 2, 3, 4};
    DWORD position = 77;
    Dock_RectForPoint(&docker_, nullptr, &r, &position, TRUE);
    EXPECT_EQ(1, r.left);
    EXPECT_EQ(4, r.bottom);
    EXPECT_EQ(77u, position) << "the dock rectangle stays as it was";

    tDOCPANE* floating = create(DPF_DOCKABLE, RECT{100, 100, 400, 300});
    ASSERT_NE(nullptr, floating) << "a floating pane needs no frame";
    EXPECT_EQ(nullptr, floating->pFrame);
    // With no frame there is nothing to dock into: the call answers 0 and the pane keeps a window
    // that can be destroyed.
    EXPECT_EQ(0, DocPane_SetDockState(floating, 0, 0, FALSE));
    DestroyWindow(floating->hwnd);
    EXPECT_EQ(1, g_destroyed);

    EXPECT_EQ(nullptr, create(DPF_DOCKED, RECT{0, 0, 100, 100})) << "a docked pane has no docker to live in";
    // The floating pane made the count 1; the failed creation adds one more through the kind's
    // Destroy callback.
    EXPECT_EQ(2, g_destroyed) << "the record that got no window is torn down";
    EXPECT_TRUE(g_calls.empty()) << "nothing reached the recording table";
    EXPECT_EQ(0, widgets::count(frame_.hPanes));
}
