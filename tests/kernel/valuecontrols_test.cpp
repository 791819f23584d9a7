// What the fader, fader meter, trackbar and pan do alike, one table of the
// four windows: the dialog code while a press holds the pointer and
// without, the owner hearing that the focus left, the wheel's steps, and
// the keys a fader-family control takes before its own (keypad digits and
// Clear do nothing, Escape cancels a drag).
#include <gtest/gtest.h>
#include "controlhost.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

struct Kind {
    const char* cls;
    DWORD style;
    LRESULT idleCode;  // WM_GETDLGCODE without a press
};

const Kind kKinds[] = {
    {YQKRN_FADER_CLASS, YQFS_VERTICAL, DLGC_WANTARROWS | DLGC_WANTCHARS},
    {YQKRN_FADERMETER_CLASS, YQFS_VERTICAL, DLGC_WANTARROWS | DLGC_WANTCHARS},
    {YQKRN_TRACKBAR_CLASS, 0, DLGC_WANTARROWS | DLGC_WANTCHARS},
    {YQKRN_PAN_CLASS, 0, DLGC_WANTARROWS | DLGC_WANTCHARS},
    {YQKRN_PAN_CLASS, YQPS_TABSPEAKERS, DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB},
};

int killFocusNotes(const Host& h, HWND from)
{
    int n = 0;
    for (const controltest::Note& note : h.log)
        n += note.message == WM_NOTIFY && note.code == YQCN_KILLFOCUS && note.from == from;
    return n;
}

// Each kind as a window of the host, destroyed after check.
template <class Check> void eachKind(Host& h, Check check)
{
    for (const Kind& k : kKinds) {
        HWND c = h.add(k.cls, k.style, 10, 10, 60, 150);
        ASSERT_TRUE(c) << k.cls;
        check(k, c);
        DestroyWindow(c);
    }
}

}  // namespace

TEST(ValueControls, DialogCodeTakesEveryKeyOnlyWhileThePointerIsHeld)
{
    NEED_DISPLAY();
    Host h;
    eachKind(h, [](const Kind& k, HWND c) {
        EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), k.idleCode) << k.cls << " style " << k.style;
        SetCapture(c);
        EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS) << k.cls << " style " << k.style;
        ReleaseCapture();
        EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), k.idleCode) << k.cls << " after the release";
    });
}

TEST(ValueControls, OwnerHearsOnceThatTheFocusLeftAWindowButNotAnInstance)
{
    NEED_DISPLAY();
    Host h;
    eachKind(h, [&h](const Kind& k, HWND c) {
        SetFocus(c);
        Host::pump();
        ASSERT_EQ(GetFocus(), c) << k.cls;
        h.log.clear();
        SetFocus(h.window);
        Host::pump();
        EXPECT_EQ(killFocusNotes(h, c), 1) << k.cls;
    });
    // A windowless instance has no window of its own to report.
    std::vector<BYTE> memory(TrackbarInst_GetSize(), 0);
    RECT r{0, 0, 100, 30};
    ASSERT_TRUE(TrackbarInst_Init(memory.data(), 0, &r, h.window, 7, nullptr, 0));
    h.log.clear();
    TrackbarInst_Message(memory.data(), WM_SETFOCUS, 0, 0);
    TrackbarInst_Message(memory.data(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(killFocusNotes(h, h.window), 0);
    EXPECT_TRUE(h.log.empty());
}

TEST(ValueControls, WheelStepsTheFadersByNotchesAndTenWithTheMiddleButton)
{
    NEED_DISPLAY();
    Host h;
    struct Case {
        short delta;
        WORD keys;
        int moved;
    } cases[] = {{120, 0, 1}, {-360, 0, -3}, {120, MK_MBUTTON, 10}, {-240, MK_MBUTTON, -20}, {60, 0, 0}};
    for (const char* cls : {YQKRN_FADER_CLASS, YQKRN_FADERMETER_CLASS}) {
        HWND c = h.add(cls, YQFS_VERTICAL, 10, 10, 40, 150);
        ASSERT_TRUE(c);
        setRange(c, 0, 100);
        for (const Case& k : cases) {
            SendMessageA(c, YQCM_SETPOS, 1, 50);
            h.log.clear();
            SendMessageA(c, WM_MOUSEWHEEL, MAKEWPARAM(k.keys, (WORD)k.delta), 0);
            EXPECT_EQ(pos(c), 50 + k.moved) << cls << " delta " << k.delta << " keys " << k.keys;
            EXPECT_EQ(h.codes(), std::vector<int>{YQSB_THUMBTRACK}) << cls << " delta " << k.delta;
        }
        // The range limits the step.
        SendMessageA(c, YQCM_SETPOS, 1, 95);
        SendMessageA(c, WM_MOUSEWHEEL, MAKEWPARAM(MK_MBUTTON, 120), 0);
        EXPECT_EQ(pos(c), 100) << cls;
        DestroyWindow(c);
    }
}

TEST(ValueControls, FaderKeysSkipTheKeypadAndEscapeCancelsTheDrag)
{
    NEED_DISPLAY();
    Host h;
    // The fader meter 40 x 150 as its own tests place it: travel 130 pixels,
    // the pointer thumb in the last columns.
    auto pixelOf = [](int value) { return 140 - value * 130 / 100; };
    for (const char* cls : {YQKRN_FADER_CLASS, YQKRN_FADERMETER_CLASS}) {
        HWND c = h.add(cls, YQFS_VERTICAL, 10, 10, 40, 150);
        ASSERT_TRUE(c);
        setRange(c, 0, 100);
        SendMessageA(c, YQCM_SETPOS, 1, 40);
        for (WPARAM vk : {(WPARAM)VK_NUMPAD5, (WPARAM)VK_NUMPAD0, (WPARAM)VK_CLEAR}) {
            h.log.clear();
            Host::key(c, vk);
            EXPECT_EQ(pos(c), 40) << cls << " key " << vk;
            EXPECT_TRUE(h.log.empty()) << cls << " key " << vk << ": nothing is reported";
        }
        Host::key(c, '5');
        EXPECT_EQ(pos(c), 50) << cls << ": a digit above the keypad sets the tenth";
        DestroyWindow(c);
    }
    HWND m = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL, 10, 10, 40, 150);
    ASSERT_TRUE(m);
    setRange(m, 0, 100);
    SendMessageA(m, YQCM_SETPOS, 1, 50);
    Host::mouse(m, WM_LBUTTONDOWN, 38, pixelOf(50));
    Host::mouse(m, WM_MOUSEMOVE, 38, pixelOf(20));
    ASSERT_EQ(GetCapture(), m);
    EXPECT_EQ(pos(m), 20);
    // During the press the digits count for nothing; Escape puts the thumb back.
    Host::key(m, '9');
    EXPECT_EQ(pos(m), 20);
    h.log.clear();
    Host::key(m, VK_ESCAPE);
    EXPECT_EQ(pos(m), 50);
    EXPECT_EQ(GetCapture(), nullptr);
    const controltest::Note* n = h.last(YQSB_THUMBPOSITION);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->mask, 50u) << "the owner hears the position restored";
}
