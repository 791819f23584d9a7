// The fader as a user drives it: windows on a test host get posted keys
// and mouse input and report by scroll messages or WM_NOTIFY; instances are
// drawn into pictures to find where their thumbs sit.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

// A vertical fader 120 pixels long with the large thumb: travel 100, the
// thumb of the minimum spans rows 100..119 and that of the maximum 0..19.
constexpr int kLength = 120;

// Where the windowless fader draws a 1-pixel thumb bitmap for each value:
// the distance in pixels above the bottom of the travel.
int drawnDistance(DWORD style, int lo, int hi, int value)
{
    std::vector<BYTE> memory(FaderInst_GetSize(), 0);
    RECT r{0, 0, 30, 101};
    FaderInst_Init(memory.data(), style, &r, GetDesktopWindow(), 1, nullptr, 0);
    const COLORREF mark = RGB(255, 0, 255);
    HBITMAP thumb = controltest::solidBitmap(30, 1, mark);
    FaderInst_SetThumbBitmap(memory.data(), thumb, nullptr);
    FaderInst_Move(memory.data(), &r);
    FaderInst_Message(memory.data(), YQCM_SETMIN, 0, lo);
    FaderInst_Message(memory.data(), YQCM_SETMAX, 0, hi);
    FaderInst_Message(memory.data(), YQCM_SETPOS, 0, value);
    controltest::Picture pic(30, 101);
    FaderInst_Draw(memory.data(), pic.dc());
    FaderInst_Deinit(memory.data());
    DeleteObject(thumb);
    const std::vector<int> rows = pic.rowsWith(mark);
    return rows.size() == 1 ? 100 - rows[0] : -1000 - (int)rows.size();
}

}  // namespace

TEST(Fader, TaperThumbPixelsFollowTheAudioTaper)
{
    NEED_DISPLAY();
    // Travel 100 pixels over -600..120: with the taper (divisor 1400,
    // offset -137) value 0 sits 64 pixels up and -240 at 22.
    struct Case {
        DWORD style;
        int value, distance;
    } cases[] = {
        {YQFS_VERTICAL | YQFS_TAPER, 0, 64},    {YQFS_VERTICAL, 0, 83},
        {YQFS_VERTICAL | YQFS_TAPER, -240, 22}, {YQFS_VERTICAL, -240, 50},
        {YQFS_VERTICAL | YQFS_TAPER, 120, 100}, {YQFS_VERTICAL | YQFS_TAPER, -600, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawnDistance(c.style, -600, 120, c.value), c.distance) << c.style << " " << c.value;
}

TEST(Fader, TaperDraggingThroughTheTaperReadsTheValueBack)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL | YQFS_TAPER, 10, 10, 30, kLength);
    setRange(f, -600, 120);
    SendMessageA(f, YQCM_SETPOS, 1, 120);
    // Grab the thumb at its centre (row 10) and drop it 36 rows lower, the
    // pixel of 0 (64 above the bottom of the travel, row 110).
    Host::mouse(f, WM_LBUTTONDOWN, 15, 10);
    Host::mouse(f, WM_MOUSEMOVE, 15, 10 + 36);
    Host::mouse(f, WM_LBUTTONUP, 15, 10 + 36);
    const int v = pos(f);
    EXPECT_GE(v, -6);
    EXPECT_LE(v, 6) << "the inverse taper brings the pixel of 0 back near 0";
    EXPECT_EQ(h.codes().front(), YQSB_PRESS);
    EXPECT_EQ(h.codes().back(), YQSB_ENDSCROLL);
}

TEST(Fader, WindowDigitKeysSetTenthsOfTheRange)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    struct Case {
        int lo, hi;
        WPARAM key;
        int expected;
    } cases[] = {{-600, 120, '5', -240}, {0, 100, '5', 50}, {0, 100, '0', 0}, {-600, 120, '9', 48}};
    for (const Case& c : cases) {
        setRange(f, c.lo, c.hi);
        h.log.clear();
        Host::key(f, c.key);
        EXPECT_EQ(pos(f), c.expected);
        ASSERT_FALSE(h.log.empty());
        EXPECT_EQ(h.log[0].message, (UINT)WM_VSCROLL);
        EXPECT_EQ(h.log[0].code, YQSB_THUMBPOSITION);
        EXPECT_EQ(h.log[0].high, c.expected & 0xFFFF) << "the value's low 16 bits";
    }
}

TEST(Fader, StepDefaultStepByCodeRangeAndCtrl)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    struct Case {
        int lo, hi, start, code, page;
        bool ctrl;
        int expected;
    } cases[] = {
        {-600, 120, -300, YQSB_TOP, 0, false, 0},   {-600, 120, -300, YQSB_TOP, 0, true, 120},
        {0, 100, 30, YQSB_TOP, 0, false, 100},      {-600, 120, 0, YQSB_BOTTOM, 0, false, -600},
        {0, 4, 0, YQSB_PAGEUP, 0, false, 1},        {0, 4, 0, YQSB_PAGEUP, 0, true, 4},
        {0, 100, 50, YQSB_PAGEDOWN, 0, false, 40},  {0, 100, 50, YQSB_PAGEDOWN, 0, true, 0},
        {0, 100, 50, YQSB_LINEUP, 0, true, 51},     {0, 100, 50, YQSB_LINEDOWN, 0, false, 49},
        {0, 100, 50, YQSB_PAGEUP, 7, false, 57},    {0, 100, 50, YQSB_ENDSCROLL, 0, false, 50},
    };
    for (const Case& c : cases) {
        setRange(f, c.lo, c.hi);
        SendMessageA(f, YQCM_SETPOS, 1, c.start);
        int got;
        if (c.ctrl) {
            controltest::HeldKey ctrl(VK_CONTROL);
            got = Fader_DefScrollProc(WM_VSCROLL, c.code, f, 1, c.page);
        } else {
            got = Fader_DefScrollProc(WM_VSCROLL, c.code, f, 1, c.page);
        }
        EXPECT_EQ(got, c.expected) << c.lo << ".." << c.hi << " code " << c.code << " ctrl " << c.ctrl;
        EXPECT_EQ(pos(f), c.expected);
    }
}

TEST(Fader, WindowKeysWithoutTheNotificationStyleOnlyReport)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    Host::key(f, VK_UP);
    EXPECT_EQ(pos(f), 50) << "the owner did not answer";
    ASSERT_EQ(h.log.size(), 2u);
    EXPECT_EQ(h.log[0].code, YQSB_LINEUP);
    EXPECT_EQ(h.log[1].code, YQSB_ENDSCROLL);
    h.onScroll = [](UINT msg, WPARAM wp, HWND c) { Fader_DefScrollProc(msg, wp, c, 1, 0); };
    Host::key(f, VK_UP);
    Host::key(f, VK_PRIOR);
    EXPECT_EQ(pos(f), 61);
    // A position stored outside the range stays until the next step limits it.
    EXPECT_EQ(SendMessageA(f, YQCM_SETPOS, 1, 500), 500);
    EXPECT_EQ(pos(f), 500);
    Host::key(f, VK_DOWN);
    EXPECT_EQ(pos(f), 100);
    // Keys the fader does not use go to the owner.
    h.log.clear();
    Host::key(f, 'X');
    ASSERT_EQ(h.log.size(), 1u);
    EXPECT_EQ(h.log[0].code, YQCN_KEY);
}

TEST(Fader, WindowDragReportsTheValueInTheScrollMessage)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    setRange(f, -600, 120);
    SendMessageA(f, YQCM_SETPOS, 1, 120);
    Host::mouse(f, WM_LBUTTONDOWN, 15, 10);
    EXPECT_EQ(GetCapture(), f);
    Host::mouse(f, WM_MOUSEMOVE, 15, 115);
    EXPECT_EQ(pos(f), -600);
    Host::mouse(f, WM_LBUTTONUP, 15, 115);
    const controltest::Note* track = h.last(YQSB_THUMBTRACK);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->message, (UINT)WM_VSCROLL);
    EXPECT_EQ(track->high, 0xFDA8) << "-600 in 16 bits";
    const std::vector<int> expected{YQSB_PRESS, YQSB_THUMBTRACK, YQSB_THUMBTRACK, YQSB_THUMBPOSITION, YQSB_ENDSCROLL};
    EXPECT_EQ(h.codes(), expected) << "the press reports its first drag step";
}

TEST(Fader, WindowEscapeDuringADragRestoresTheValue)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    Host::mouse(f, WM_LBUTTONDOWN, 15, 60);
    Host::mouse(f, WM_MOUSEMOVE, 15, 20);
    EXPECT_EQ(pos(f), 90);
    h.log.clear();
    PostMessageA(f, WM_KEYDOWN, VK_ESCAPE, 1);
    Host::pump();
    EXPECT_EQ(pos(f), 50);
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<int> expected{YQSB_THUMBPOSITION, YQSB_ENDSCROLL};
    EXPECT_EQ(h.codes(), expected);
    EXPECT_EQ(h.log[0].high, 50);
}

TEST(Fader, WindowSlowSmallMovesStepOneUnitPerPixel)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL, 10, 10, 30, kLength);
    setRange(f, 0, 1000);
    SendMessageA(f, YQCM_SETPOS, 1, 500);
    // The thumb of 500 is centred on row 60; the fader puts the pointer back
    // onto it after every fine step.
    Host::mouse(f, WM_LBUTTONDOWN, 15, 60);
    for (int i = 0; i < 5; ++i) {
        Sleep(45);
        Host::mouse(f, WM_MOUSEMOVE, 15, 59);
    }
    EXPECT_EQ(pos(f), 505) << "fine mode: one unit per pixel up";
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(f, &cursor);
    EXPECT_EQ(cursor.y, 60) << "the pointer stays on the thumb";
    // A fast, long move follows the pointer.
    Host::mouse(f, WM_MOUSEMOVE, 15, 20);
    EXPECT_GE(pos(f), 895);
    EXPECT_LE(pos(f), 905);
    Host::mouse(f, WM_LBUTTONUP, 15, 20);
    // Shift keeps fine mode even off the thumb.
    SendMessageA(f, YQCM_SETPOS, 1, 500);
    Host::mouse(f, WM_LBUTTONDOWN, 15, 60, MK_SHIFT);
    Host::mouse(f, WM_MOUSEMOVE, 15, 20, MK_SHIFT);
    EXPECT_EQ(pos(f), 520) << "40 pixels give 20 units";
    Host::mouse(f, WM_LBUTTONUP, 15, 20);
}

TEST(Fader, WindowPressBelowTheThumbRepeatsPageSteps)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL | YQFS_NOTIFY, 10, 10, 30, kLength);
    // 0..100 over 100 pixels: the value of a thumb centred on row r is 110 - r.
    Host::mouse(f, WM_LBUTTONDOWN, 15, 92);  // the track at 18
    Host::pump(2500);
    Host::mouse(f, WM_LBUTTONUP, 15, 92);
    EXPECT_EQ(pos(f), 20) << "50 -> 40 -> 30 -> 20: then the thumb covers the pointer";
    int pages = 0;
    for (int c : h.codes())
        pages += c == YQSB_PAGEDOWN;
    EXPECT_EQ(pages, 3);
    const controltest::Note* n = h.last(YQSB_PAGEDOWN);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->message, (UINT)WM_NOTIFY);
    ASSERT_EQ(n->values.size(), 1u);
}

TEST(Fader, StereoDoubleClicksAndChannelKeys)
{
    NEED_DISPLAY();
    Host h;
    // 31 pixels across: channel 0 takes columns 0..15, channel 1 15..30.
    HWND f = h.add(YQKRN_FADER_CLASS, YQFS_VERTICAL | YQFS_STEREO, 10, 10, 31, kLength);
    const LONG both[2] = {20, 70};
    SendMessageA(f, YQFM_SETVALUES, 1, (LPARAM)both);
    // The outer half of the left thumb: the right channel takes its value.
    Host::mouse(f, WM_LBUTTONDBLCLK, 2, 110 - 20);
    LONG now[2] = {0, 0};
    SendMessageA(f, YQFM_GETVALUES, 0, (LPARAM)now);
    EXPECT_EQ(now[0], 20);
    EXPECT_EQ(now[1], 20);
    const controltest::Note* n = h.last(YQSB_THUMBPOSITION);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->mask, 1u);
    ASSERT_EQ(n->values.size(), 2u);
    // The inner half: both go to the default.
    SendMessageA(f, YQCM_SETDEFAULT, 0, 33);
    SendMessageA(f, YQFM_SETVALUES, 0x20001, 80);
    Host::mouse(f, WM_LBUTTONDBLCLK, 12, 110 - 20);
    SendMessageA(f, YQFM_GETVALUES, 0, (LPARAM)now);
    EXPECT_EQ(now[0], 33);
    EXPECT_EQ(now[1], 33);
    // R makes the right channel the only active one; Up moves it alone.
    Host::key(f, 'R');
    Host::key(f, VK_UP);
    EXPECT_EQ(SendMessageA(f, YQFM_GETVALUES, 0x10000, 0), 33);
    EXPECT_EQ(SendMessageA(f, YQFM_GETVALUES, 0x20000, 0), 34);
    Host::key(f, 'B');
    Host::key(f, VK_NEXT);
    EXPECT_EQ(SendMessageA(f, YQFM_GETVALUES, 0x10000, 0), 23);
    EXPECT_EQ(SendMessageA(f, YQFM_GETVALUES, 0x20000, 0), 24);
}

TEST(Fader, LayoutSizesTooSmallForTheStyleTakeNoPresses)
{
    NEED_DISPLAY();
    Host h;
    struct Case {
        DWORD style;
        int w, hgt;
        bool works;
    } cases[] = {
        {YQFS_VERTICAL | YQFS_STEREO, 20, kLength, true},  // breadth 19 after the odd rule
        {YQFS_STEREO, kLength, 20, false},                 // a horizontal pair needs 28
        {YQFS_STEREO, kLength, 29, true},
        {YQFS_VERTICAL, 30, 35, false},                    // shorter than 2 x 20 - 2 x 2
        {YQFS_VERTICAL, 30, 36, true},
        {YQFS_VERTICAL | YQFS_SMALLTHUMB | YQFS_SLOT, 10, 18, true},
    };
    for (const Case& c : cases) {
        HWND f = h.add(YQKRN_FADER_CLASS, c.style, 10, 10, c.w, c.hgt);
        SendMessageA(f, YQCM_SETPOS, 1, 100);  // thumb at the top or the right
        h.log.clear();
        const int x = (c.style & YQFS_VERTICAL) ? c.w / 2 : c.w - 3;
        const int y = (c.style & YQFS_VERTICAL) ? 3 : c.hgt / 2;
        Host::mouse(f, WM_LBUTTONDOWN, x, y);
        Host::mouse(f, WM_LBUTTONUP, x, y);
        EXPECT_EQ(!h.codes().empty(), c.works) << c.style << " " << c.w << "x" << c.hgt;
        DestroyWindow(f);
    }
}

TEST(Fader, InstanceMinimumSizesByStyle)
{
    NEED_DISPLAY();
    struct Case {
        DWORD style;
        int cx, cy, length;
    } cases[] = {
        {YQFS_VERTICAL, 8, 36, 36},
        {YQFS_VERTICAL | YQFS_SMALLTHUMB | YQFS_SLOT, 10, 18, 18},
        {YQFS_STEREO, 36, 28, 36},
        {0, 36, 8, 36},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> memory(FaderInst_GetSize(), 0);
        RECT r{0, 0, 30, 100};
        FaderInst_Init(memory.data(), c.style, &r, GetDesktopWindow(), 1, nullptr, 0);
        SIZE s{};
        EXPECT_EQ(FaderInst_GetMinSize(memory.data(), &s), c.length);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
        FaderInst_Deinit(memory.data());
    }
}

TEST(Fader, InstanceReportsToItsProcedureAndAppliesTheDefaultStep)
{
    NEED_DISPLAY();
    Host h;
    static std::vector<int> codes;
    codes.clear();
    auto proc = [](void* inst, int id, LONG_PTR word, int code, const LONG* values, DWORD mask) {
        EXPECT_EQ(id, 4);
        EXPECT_EQ(word, (LONG_PTR)77);
        EXPECT_TRUE(values != nullptr);
        EXPECT_EQ(mask, 1u);
        codes.push_back(code);
        if (code <= 3 || code == 6 || code == 7)
            FaderInst_DefScrollProc(inst, code, 0, 1, 0);
    };
    std::vector<BYTE> memory(FaderInst_GetSize(), 0);
    RECT r{0, 0, 30, 120};
    FaderInst_Init(memory.data(), YQFS_VERTICAL | YQFS_TAPER | YQFS_TICKS, &r, h.window, 4, proc, 77);
    FaderInst_Message(memory.data(), YQCM_SETMIN, 0, -600);
    FaderInst_Message(memory.data(), YQCM_SETMAX, 0, 120);
    EXPECT_EQ(FaderInst_Message(memory.data(), YQCM_SETDEFAULT, 0, 0), 0);
    FaderInst_Message(memory.data(), YQCM_SETPOS, 0, -300);
    FaderInst_Message(memory.data(), WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(FaderInst_Message(memory.data(), YQCM_GETPOS, 0, 0), 0);
    FaderInst_Message(memory.data(), WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(FaderInst_Message(memory.data(), YQCM_GETPOS, 0, 0), -600);
    FaderInst_Message(memory.data(), WM_KEYDOWN, '5', 1);
    EXPECT_EQ(FaderInst_Message(memory.data(), YQCM_GETPOS, 0, 0), -240);
    const std::vector<int> expected{YQSB_TOP, YQSB_BOTTOM, YQSB_THUMBPOSITION};
    EXPECT_EQ(codes, expected);
    // The whole instance paints through WM_ERASEBKGND.
    controltest::Picture pic(30, 120);
    EXPECT_EQ(FaderInst_Message(memory.data(), WM_ERASEBKGND, (WPARAM)pic.dc(), 0), 1);
    EXPECT_NE(pic.at(0, 0), RGB(255, 255, 255)) << "the background is painted";
    FaderInst_Deinit(memory.data());
}

TEST(Fader, WindowScreenshotsOfEveryLook)
{
    NEED_DISPLAY();
    Host h(420, 250, "Faders");
    struct Look {
        DWORD style;
        RECT r;
        int value;
    } looks[] = {
        {YQFS_VERTICAL | YQFS_TICKS | YQFS_TAPER, {10, 10, 40, 200}, 0},
        {YQFS_VERTICAL | YQFS_SLOT | YQFS_SMALLTHUMB, {50, 10, 70, 200}, 30},
        {YQFS_VERTICAL | YQFS_STEREO | YQFS_TICKS, {80, 10, 111, 200}, 70},
        {YQFS_VERTICAL | YQFS_GRADIENT, {120, 10, 150, 200}, 90},
        {YQFS_TICKS, {160, 10, 400, 40}, 40},
        {YQFS_STEREO | YQFS_GRADIENT, {160, 60, 400, 95}, 60},
        {WS_DISABLED, {160, 110, 400, 140}, 50},
    };
    std::vector<guitest::Control> named;
    int id = 300;
    for (const Look& l : looks) {
        HWND f = h.add(YQKRN_FADER_CLASS, l.style, l.r.left, l.r.top, l.r.right - l.r.left, l.r.bottom - l.r.top, id);
        ASSERT_TRUE(f);
        if (l.style & YQFS_TAPER)
            setRange(f, -600, 120);
        SendMessageA(f, YQFM_SETVALUES, 0x10001, l.value);
        SendMessageA(f, YQFM_SETVALUES, 0x20001, l.value / 2);
        named.push_back(guitest::Control(id++));
    }
    SetFocus(GetDlgItem(h.window, 300));
    EXPECT_EQ(guitest::shoot(h.window, "faders", named), "");
}
