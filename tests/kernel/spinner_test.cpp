// The spinner as a user drives it: arrows held down, the grab bar dragged
// and double-clicked, digit keys, a buddy edit field; the owner answers with
// Spinner_DefScrollProc.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

// A vertical spinner 15 x 40 with a grab bar: the bar is rows 17..22.
constexpr int kW = 15, kH = 40, kBarY = 19;

}  // namespace

TEST(Spinner, MouseDoubleClickOnTheGrabBarGoesToTheMiddle)
{
    NEED_DISPLAY();
    Host h;
    HWND s = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR, 10, 10, kW, kH);
    ASSERT_TRUE(s);
    // An odd sum is halved downward: 3..8 gives 11 / 2 = 5.
    struct Case {
        int lo, hi, middle;
    } cases[] = {{0, 100, 50}, {-50, 50, 0}, {-100, 0, -100}, {-100, -10, -55}, {3, 8, 5}};
    for (const Case& c : cases) {
        setRange(s, c.lo, c.hi);
        // Each round leaves its own entry, so the log must be emptied for the size check below to
        // hold.
        h.log.clear();
        Host::mouse(s, WM_LBUTTONDBLCLK, kW / 2, kBarY);
        ASSERT_EQ(h.log.size(), 1u);
        EXPECT_EQ(h.log[0].message, (UINT)WM_VSCROLL);
        EXPECT_EQ(h.log[0].code, YQSB_THUMBPOSITION);
        // The position travels in the 16-bit high word of wParam, where -55 is 65481; the cast to
        // short brings the sign back.
        EXPECT_EQ((short)h.log[0].high, c.middle) << c.lo << ".." << c.hi;
    }
}

TEST(Spinner, MouseHoldingTheTopArrowRepeatsWhileThePointerStaysOnIt)
{
    NEED_DISPLAY();
    Host h;
    HWND s = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR, 10, 10, kW, kH);
    // The owner's answer: step 1 from the position the control holds at that moment.
    h.onScroll = [](UINT msg, WPARAM wp, HWND c) { Spinner_DefScrollProc(msg, wp, c, 1, 0, pos(c)); };
    Host::mouse(s, WM_LBUTTONDOWN, kW / 2, 4);
    Host::pump(650);  // the press and two repeats
    Host::mouse(s, WM_LBUTTONUP, kW / 2, 4);
    std::vector<int> codes = h.codes();
    // Four is the least possible here: the press, two line steps and the end of scrolling.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), YQSB_PRESS);
    EXPECT_EQ(codes[1], YQSB_LINEUP);
    EXPECT_EQ(codes.back(), YQSB_ENDSCROLL);
    // Leaves out the press and the end code. The bounds 2 to 4 allow for timers that fire a little
    // early or late.
    const int steps = (int)codes.size() - 2;
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 4);
    EXPECT_EQ(pos(s), 50 + steps) << "a vertical spinner's top arrow raises the value";
    // Off the arrow the repeat pauses.
    h.log.clear();
    Host::mouse(s, WM_LBUTTONDOWN, kW / 2, 4);
    POINT away{kW / 2, kH - 3};
    ClientToScreen(s, &away);
    // The real cursor is moved, in screen coordinates, to the far end of the spinner while the
    // button stays down. The hold above produced repeats in a similar time, so a lone YQSB_LINEUP
    // in the log shows that they stopped.
    SetCursorPos(away.x, away.y);
    Host::pump(600);
    Host::mouse(s, WM_LBUTTONUP, kW / 2, kH - 3);
    EXPECT_EQ(h.codes(), (std::vector<int>{YQSB_PRESS, YQSB_LINEUP, YQSB_ENDSCROLL}));
}

TEST(Spinner, MouseDraggingTheGrabBar)
{
    NEED_DISPLAY();
    Host h;
    HWND s = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR, 10, 10, kW, kH);
    // Fine mode (Ctrl): one pixel up is one step, three pixels two.
    Host::mouse(s, WM_LBUTTONDOWN, kW / 2, kBarY, MK_CONTROL);
    Host::mouse(s, WM_MOUSEMOVE, kW / 2, kBarY - 1, MK_CONTROL);
    EXPECT_EQ(pos(s), 51);
    // The spinner put the pointer back onto the value's place on its track.
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(s, &at);
    // The next move has to start from the row just read back. Counting from kBarY would measure a
    // different distance, because the pointer no longer stands where the last message put it.
    Host::mouse(s, WM_MOUSEMOVE, kW / 2, at.y - 3, MK_CONTROL);
    EXPECT_EQ(pos(s), 53);
    // Escape restores the value of the press and reports it.
    h.log.clear();
    // Posted, not sent, so the key takes effect only when the message loop is pumped.
    PostMessageA(s, WM_KEYDOWN, VK_ESCAPE, 1);
    Host::pump();
    EXPECT_EQ(pos(s), 50);
    ASSERT_EQ(h.log.size(), 3u);
    EXPECT_EQ(h.log[0].code, YQSB_THUMBTRACK);
    EXPECT_EQ(h.log[0].high, 50);
    EXPECT_EQ(h.log[1].code, YQSB_THUMBPOSITION);
    EXPECT_EQ(h.log[1].high, 50);
    EXPECT_EQ(h.log[2].code, YQSB_ENDSCROLL);
    // The non-linear track: on 0..1000 the first quarter covers 0..30.
    HWND t = h.add(YQKRN_SPINNER_CLASS, YQSS_GRABBAR | YQSS_TAPER, 40, 10, 40, 15, 101);
    setRange(t, 0, 1000);
    // With a track of 400 pixels, 100 pixels are the first quarter and reach 30; half of that way
    // gives 15, so the value runs evenly inside the quarter.
    SendMessageA(t, YQSM_SETTRACK, 0, 400);
    // Starting at the minimum puts the drag at the beginning of the track, so pixel distances can
    // be read as track positions.
    SendMessageA(t, YQCM_SETPOS, 0, 0);
    Host::mouse(t, WM_LBUTTONDOWN, 20, 7);
    Host::mouse(t, WM_MOUSEMOVE, 20 + 100, 7);
    EXPECT_EQ(pos(t), 30);
    Host::mouse(t, WM_MOUSEMOVE, 20 + 50, 7);
    EXPECT_EQ(pos(t), 15);
    Host::mouse(t, WM_LBUTTONUP, 20 + 50, 7);
}

TEST(Spinner, KeysDigitsAndTheDefaultStep)
{
    NEED_DISPLAY();
    Host h;
    HWND v = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR, 10, 10, kW, kH, 100);
    HWND hz = h.add(YQKRN_SPINNER_CLASS, YQSS_GRABBAR, 40, 10, 40, 15, 101);
    // A digit picks that many tenths of the range above its minimum: 9 on -10..10 is -10 + 20 * 9
    // / 10 = 8, and 0 is the minimum itself.
    struct Digit {
        int lo, hi;
        WPARAM key;
        int value;
    } digits[] = {{0, 100, '5', 50}, {-10, 10, '9', 8}, {-10, 10, '0', -10}};
    for (const Digit& d : digits) {
        setRange(v, d.lo, d.hi);
        h.log.clear();
        Host::key(v, d.key);
        ASSERT_FALSE(h.log.empty());
        EXPECT_EQ(h.log[0].code, YQSB_THUMBPOSITION);
        EXPECT_EQ((short)h.log[0].high, d.value);
        EXPECT_EQ(pos(v), d.value);
    }
    // Home: the minimum for a horizontal spinner; the maximum, or 0 inside
    // the range, for a vertical one.
    struct Step {
        HWND s;
        UINT msg;
        int lo, hi, code;
        bool ctrl;
        int expected;
    } steps[] = {
        {hz, WM_HSCROLL, -10, 10, YQSB_TOP, false, -10}, {v, WM_VSCROLL, -10, 10, YQSB_TOP, false, 0},
        {v, WM_VSCROLL, -10, 10, YQSB_TOP, true, 10},    {v, WM_VSCROLL, 0, 100, YQSB_TOP, false, 100},
        {hz, WM_HSCROLL, 0, 100, YQSB_LINEUP, false, 49}, {v, WM_VSCROLL, 0, 100, YQSB_LINEUP, false, 51},
        {hz, WM_HSCROLL, 0, 100, YQSB_PAGEDOWN, true, 100}, {v, WM_VSCROLL, 0, 100, YQSB_ENDSCROLL, false, 77},
    };
    for (const Step& st : steps) {
        setRange(st.s, st.lo, st.hi);
        // Puts the value back so that no row depends on the one before; 50 is the start from which
        // the line steps expect 49 and 51.
        SendMessageA(st.s, YQCM_SETPOS, 0, 50);
        int got;
        if (st.ctrl) {
            // Ctrl is not an argument of the procedure, so the key has to be held during the call
            // itself; the call must stay inside this block.
            controltest::HeldKey ctrl(VK_CONTROL);
            got = Spinner_DefScrollProc(st.msg, st.code, st.s, 1, 0, 77);
        } else {
            // The last argument, 77, comes back for YQSB_ENDSCROLL, which moves nothing. The line
            // steps start from the control's own 50 instead.
            got = Spinner_DefScrollProc(st.msg, st.code, st.s, 1, 0, 77);
        }
        EXPECT_EQ(got, st.expected) << st.lo << ".." << st.hi << " code " << st.code;
    }
    // The range is still 0..100 from the last row of the table, and the message returns the value
    // after limiting.
    EXPECT_EQ(SendMessageA(v, YQCM_SETPOS, 0, 500), 100) << "limited to the range";
    // Navigation keys report 9, their code and 8 at the key up.
    h.log.clear();
    Host::key(v, VK_NEXT);
    EXPECT_EQ(h.codes(), (std::vector<int>{YQSB_PRESS, YQSB_PAGEDOWN, YQSB_ENDSCROLL}));
}

TEST(Spinner, BuddyTheBuddyHandsOverItsNavigationKeys)
{
    NEED_DISPLAY();
    Host h;
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "12", WS_CHILD | WS_VISIBLE, 20, 20, 60, 22, h.window,
                                (HMENU)200, GetModuleHandleA(nullptr), nullptr);
    // Placed away from the edit field, with a tab stop and another height, so that each change
    // made by attaching shows in the checks below.
    HWND s = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR | WS_TABSTOP, 150, 20, kW, kH);
    EXPECT_EQ((HWND)SendMessageA(s, YQSM_SETBUDDY, (WPARAM)edit, 8), edit);
    EXPECT_EQ((HWND)SendMessageA(s, YQSM_GETBUDDY, 0, 0), edit);
    RECT er, sr;
    GetWindowRect(edit, &er);
    GetWindowRect(s, &sr);
    EXPECT_EQ(sr.left, er.right);
    EXPECT_EQ(sr.top, er.top);
    EXPECT_EQ(sr.right - sr.left, 13);
    EXPECT_EQ(sr.bottom - sr.top, er.bottom - er.top);
    EXPECT_FALSE(GetWindowLongPtrA(s, GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongPtrA(s, GWL_STYLE) & YQSS_NOFOCUS);
    h.log.clear();
    Host::key(edit, VK_UP);
    EXPECT_EQ(h.codes(), (std::vector<int>{YQSB_PRESS, YQSB_LINEUP, YQSB_ENDSCROLL}));
    // The key went to the edit field, yet the report names the spinner as its sender.
    EXPECT_EQ(h.log[0].from, s);
    // Characters and editing keys stay the buddy's.
    SetFocus(edit);
    // The caret goes behind the "12", so typed characters are appended.
    SendMessageA(edit, EM_SETSEL, 2, 2);
    // As character codes, '!' and '(' equal the key codes of Page Up and Down. They must reach the
    // edit field as text and not be taken for navigation keys.
    PostMessageA(edit, WM_CHAR, '!', 1);
    PostMessageA(edit, WM_CHAR, '(', 1);
    Host::pump();
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "12!(");
    // Detaching gives the buddy its own procedure back.
    SendMessageA(s, YQSM_SETBUDDY, 0, 0);
    EXPECT_FALSE(GetPropA(edit, "SpinMeRound"));
    h.log.clear();
    // The same key that scrolled before must now report nothing.
    Host::key(edit, VK_UP);
    EXPECT_TRUE(h.codes().empty());
}

TEST(Spinner, WindowScreenshots)
{
    NEED_DISPLAY();
    Host h(260, 120, "Spinners");
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "50", WS_CHILD | WS_VISIBLE, 10, 10, 60, 22, h.window,
                                (HMENU)600, GetModuleHandleA(nullptr), nullptr);
    HWND a = h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR, 0, 0, kW, kH, 601);
    // Attaching moves this spinner to the edit field's right edge, which is why it was created at
    // 0, 0.
    SendMessageA(a, YQSM_SETBUDDY, (WPARAM)edit, 8);
    h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | YQSS_GRABBAR | YQSS_BITMAPS, 110, 10, kW, kH, 602);
    h.add(YQKRN_SPINNER_CLASS, YQSS_GRABBAR, 140, 10, 40, 15, 603);
    h.add(YQKRN_SPINNER_CLASS, YQSS_VERTICAL | WS_DISABLED, 200, 10, kW, kH, 604);
    // The identifiers listed here must match those given to the controls above, including the 600
    // of the edit field.
    EXPECT_EQ(guitest::shoot(h.window, "spinners",
                             {guitest::Control(600), guitest::Control(601), guitest::Control(602),
                              guitest::Control(603), guitest::Control(604)}),
              "");
}
