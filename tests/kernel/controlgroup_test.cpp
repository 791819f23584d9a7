// Control groups as owners use them: faders ganged on a test host move
// together when the owner applies the default step, and keep their spacing
// after a move with Shift held.  The registration of the classes is checked
// here too.
#include <gtest/gtest.h>
#include "controlhost.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

// Holds Shift down as the system sees it (GetAsyncKeyState) for a scope.
class RealShift {
public:
    RealShift() { send(0); }
    ~RealShift() { send(KEYEVENTF_KEYUP); }

private:
    static void send(DWORD flags)
    {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = VK_SHIFT;
        in.ki.dwFlags = flags;
        SendInput(1, &in, sizeof(in));
        // SendInput only queues the key, so the loop polls GetAsyncKeyState, whose result is
        // negative while the key is down. With flags 0 it waits for down, with KEYEVENTF_KEYUP for
        // up. Pumping lets the key messages through meanwhile, and after 200 rounds the code goes
        // on whatever the state is.
        for (int waited = 0; waited < 2000; waited += 10) {
            if ((GetAsyncKeyState(VK_SHIFT) < 0) == !(flags & KEYEVENTF_KEYUP))
                return;
            Host::pump(10);
        }
    }
};

// Three vertical faders at 0, 10 and 20, ganged in one group. The positions are set before the
// faders join, so setting them cannot move the others. The destructor destroys the group but not
// the windows, which belong to the Host.
struct Three {
    HWND f[3];
    HYQGROUP group = nullptr;
    Three(Host& h, int lo = -100, int hi = 100)
    {
        for (int i = 0; i < 3; ++i) {
            f[i] = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10 + 40 * i, 10, 30, 120, 100 + i);
            SendMessageA(f[i], YQCM_SETMIN, 0, lo);
            SendMessageA(f[i], YQCM_SETMAX, 0, hi);
            SendMessageA(f[i], YQCM_SETPOS, 1, 10 * i);
        }
        EXPECT_EQ(YqGroup_Create(&group), S_OK);
        for (HWND w : f)
            EXPECT_EQ(YqGroup_AddControl(group, w, YqGroup_GetWindowType(w)), S_OK);
    }
    ~Three() { YqGroup_Destroy(group); }
    std::vector<int> positions() const { return {pos(f[0]), pos(f[1]), pos(f[2])}; }
};

}  // namespace

TEST(ControlGroup, MovingTheMiddleFaderMovesTheOthers)
{
    NEED_DISPLAY();
    Host h;
    Three g(h);
    // Page step 5 from 10: the owner's default step brings it to 15.
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, YQSB_PAGEUP, g.f[1], 1, 5), 15);
    // The faders stood at 0, 10 and 20, yet all end at 15: the distances they had on joining the
    // group are not kept as spacing. That takes a move with Shift, as in the next test.
    EXPECT_EQ(g.positions(), (std::vector<int>{15, 15, 15}));
}

TEST(ControlGroup, AShiftMoveSetsTheSpacing)
{
    NEED_DISPLAY();
    Host h;
    struct Case {
        int lo;  // the first fader's minimum
        std::vector<int> after;
    } cases[] = {{-100, {-10, 5, 10}}, {-5, {-5, 5, 10}}};
    for (const Case& c : cases) {
        Three g(h);
        // The limit is changed after the group is built, so the later move has to respect the
        // range the fader has by then.
        SendMessageA(g.f[0], YQCM_SETMIN, 0, c.lo);
        {
            // The inner scope releases Shift before the second step. That step must be a plain
            // move, or it would change the spacing again instead of using it.
            RealShift shift;
            EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, YQSB_PAGEUP, g.f[1], 1, 5), 15);
        }
        EXPECT_EQ(g.positions(), (std::vector<int>{0, 15, 20})) << "the others stay";
        EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, YQSB_PAGEDOWN, g.f[1], 1, 10), 5);
        // The Shift move left 0, 15, 20, so the spacing to the middle fader is -15 and +5. With
        // the middle at 5 the others belong at -10 and 10; where the first fader's minimum is -5,
        // it stops at -5.
        EXPECT_EQ(g.positions(), c.after) << "a narrower member stops at its limit";
        for (HWND w : g.f)
            DestroyWindow(w);
    }
}

TEST(ControlGroup, OnlyTheDefaultStepsMoveTheGroup)
{
    NEED_DISPLAY();
    Host h;
    HWND f[2];
    for (int i = 0; i < 2; ++i) {
        f[i] = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL | YQFS_NOTIFY, 10 + 40 * i, 10, 30, 120, 100 + i);
        SendMessageA(f[i], YQCM_SETPOS, 1, 40);
    }
    HYQGROUP group = nullptr;
    ASSERT_EQ(YqGroup_Create(&group), S_OK);
    YqGroup_AddControl(group, f[0], 1);
    YqGroup_AddControl(group, f[1], 1);
    // The key reaches the fader's own window procedure, which moves a notifying fader from 40 to
    // 41 without the owner's default step. The group follows the default step alone, so the second
    // fader stays at 40.
    Host::key(f[0], VK_UP);
    EXPECT_EQ(pos(f[0]), 41) << "the notifying fader moves itself";
    EXPECT_EQ(pos(f[1]), 40) << "but not its group";
    // A trackbar follows a fader of its group.
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, 0, 100, 10, 200, 30, 110);
    YqGroup_AddControl(group, t, YqGroup_GetWindowType(t));
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, YQSB_LINEUP, f[0], 1, 0), 42);
    EXPECT_EQ(pos(f[1]), 42);
    EXPECT_EQ(pos(t), 42);
    // A destroyed member leaves the group.
    DestroyWindow(f[1]);
    // Line down raises a horizontal trackbar, 42 to 43, while line up raises a vertical fader. The
    // group passes on the resulting position, not the scroll code.
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_LINEDOWN, t, 1, 0), 43);
    EXPECT_EQ(pos(f[0]), 43);
    YqGroup_Destroy(group);
}

TEST(ControlGroup, MembersAreAddedOnceAndOtherWindowsAreSubclassed)
{
    NEED_DISPLAY();
    Host h;
    HYQGROUP group = nullptr;
    ASSERT_EQ(YqGroup_Create(&group), S_OK);
    HWND fader = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, 120, 100);
    HWND other = h.add("STATIC", 0, 60, 10, 40, 20, 101);
    const LONG_PTR proc = GetWindowLongPtrA(other, GWLP_WNDPROC);
    EXPECT_EQ(YqGroup_AddControl(group, fader, 1), S_OK);
    EXPECT_EQ(YqGroup_AddControl(group, fader, 1), S_OK);
    // The window property is the visible mark of membership, so the test can follow joining and
    // leaving without looking into the group.
    EXPECT_TRUE(GetPropA(fader, "YqGroup"));
    EXPECT_EQ(YqGroup_RemoveControl(group, fader), S_OK);
    EXPECT_FALSE(GetPropA(fader, "YqGroup")) << "added twice, it was one member";
    EXPECT_EQ(YqGroup_RemoveControl(group, fader), S_OK) << "not a member";
    EXPECT_EQ(YqGroup_AddControl(group, other, 0), S_OK);
    EXPECT_NE(GetWindowLongPtrA(other, GWLP_WNDPROC), proc);
    EXPECT_EQ(YqGroup_RemoveControl(group, other), S_OK);
    EXPECT_EQ(GetWindowLongPtrA(other, GWLP_WNDPROC), proc) << "the window procedure is put back";
    // A subclassed member that is destroyed leaves the group on its own.
    YqGroup_AddControl(group, other, 0);
    YqGroup_AddControl(group, fader, 1);
    // The window dies while it is still subclassed and a member. The step that follows walks the
    // group again and must find the fader alone, taking it from 30 to 31.
    DestroyWindow(other);
    SendMessageA(fader, YQCM_SETPOS, 1, 30);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, YQSB_LINEUP, fader, 1, 0), 31);
    EXPECT_EQ(YqGroup_Destroy(group), S_OK);
    EXPECT_FALSE(GetPropA(fader, "YqGroup"));
    EXPECT_EQ(YqGroup_Destroy(nullptr), S_OK);
    EXPECT_EQ(YqGroup_AddControl(nullptr, fader, 1), S_OK);
    EXPECT_EQ(YqGroup_Drag(fader, 5), S_OK);
}

TEST(ControlGroup, WindowTypesByExactClassName)
{
    NEED_DISPLAY();
    Host h;
    struct Case {
        const char* cls;
        int kind;
    } cases[] = {{YQKRN_FADER_CLASS, 1},    {YQKRN_TRACKBAR_CLASS, 1}, {YQKRN_SPINNER_CLASS, 1},
                   {YQKRN_FADERMETER_CLASS, 0}, {YQKRN_METER_CLASS, 0},  {YQKRN_PAN_CLASS, 0},
                   {"STATIC", 0},             {"BUTTON", 0}};
    for (const Case& c : cases) {
        HWND w = h.add(c.cls, 0, 0, 0, 40, 40);
        ASSERT_TRUE(w) << c.cls;
        EXPECT_EQ(YqGroup_GetWindowType(w), c.kind) << c.cls;
        DestroyWindow(w);
    }
    EXPECT_EQ(YqGroup_GetWindowType(nullptr), 0);
}

TEST(ControlRegistration, ClassesAreGlobalAndRegisteringAgainSucceeds)
{
    NEED_DISPLAY();
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    ASSERT_TRUE(kernel);
    for (const char* name : {YQKRN_TRACKBAR_CLASS, YQKRN_FADER_CLASS, YQKRN_FADERMETER_CLASS, YQKRN_PAN_CLASS,
                             YQKRN_SPINNER_CLASS, YQKRN_METER_CLASS}) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(kernel, name, &wc)) << name;
        EXPECT_TRUE(wc.style & CS_GLOBALCLASS) << name;
        EXPECT_TRUE(wc.style & CS_DBLCLKS) << name;
        EXPECT_EQ(wc.cbWndExtra, (int)sizeof(LONG_PTR)) << name;
        // Global: a window of another module's instance can be made by name.
        HWND w = CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 50, 30, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        EXPECT_TRUE(w) << name;
        if (w)
            DestroyWindow(w);
    }
    EXPECT_EQ(YqInitControls(), TRUE) << "classes already registered";
    // Windows refuses to unregister a class that still has windows, which is why the loop above
    // destroys each one it makes. The classes are registered again afterwards because later tests
    // in this process create controls by name.
    EXPECT_EQ(YqTerminateControls(), TRUE);
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(kernel, YQKRN_FADER_CLASS, &wc));
    EXPECT_EQ(YqInitControls(), TRUE);
    EXPECT_TRUE(GetClassInfoA(kernel, YQKRN_FADER_CLASS, &wc));
}
