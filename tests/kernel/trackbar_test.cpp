// The trackbar as a user drives it: a window on a test host gets posted
// keys and mouse input, its owner answers with the default step; the
// windowless instance is drawn into a picture.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

// The owner of a trackbar applies the default step to every code.
void applyDefault(Host& h, int line = 1, int page = 0)
{
    // Step keys and page presses only report a code; the thumb moves because this handler answers.
    // The steps are captured by value since the handler outlives this call.
    h.onScroll = [line, page](UINT msg, WPARAM wp, HWND control) {
        Trackbar_DefScrollProc(msg, wp, control, line, page);
    };
}

}  // namespace

TEST(Trackbar, WindowKeysReportCodesAndTheOwnersStepMovesTheThumb)
{
    NEED_DISPLAY();
    Host h;
    applyDefault(h);
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    ASSERT_TRUE(t);
    // A new trackbar stands in the middle of 0..100 without being told.
    EXPECT_EQ(pos(t), 50);
    // The cases build on each other: 50, 49, 48, 49, then a page of a tenth of the range down to
    // 39 and back to 49, then both ends. Changing their order changes the expected values.
    struct Case {
        WPARAM key;
        int code, expected;
    } cases[] = {
        {VK_LEFT, 0, 49}, {VK_UP, 0, 48}, {VK_RIGHT, 1, 49}, {VK_PRIOR, 2, 39}, {VK_NEXT, 3, 49},
        {VK_HOME, 6, 0},  {VK_END, 7, 100},
    };
    for (const Case& c : cases) {
        h.log.clear();
        Host::key(t, c.key);
        // Presses and releases the key, so the log holds at least the step and the end of the
        // step.
        ASSERT_GE(h.log.size(), 2u) << c.key;
        EXPECT_EQ(h.log[0].code, c.code) << c.key;
        EXPECT_EQ(h.log[0].high, 0) << "keys report position 0";
        EXPECT_EQ(h.log[0].from, t);
        EXPECT_EQ(h.log.back().code, YQSB_ENDSCROLL) << "key up ends the step";
        EXPECT_EQ(pos(t), c.expected) << c.key;
    }
    // A key the trackbar does not use goes to the owner as -102.
    h.log.clear();
    Host::key(t, 'Q');
    // Exactly one entry: an unused key brings no end of scroll.
    ASSERT_EQ(h.log.size(), 1u);
    EXPECT_EQ(h.log[0].code, YQCN_KEY);
    EXPECT_EQ(h.log[0].key, 'Q');
    // Keypad digits and Clear are ignored.
    h.log.clear();
    // The keypad 5 has another key code than the '5' of the main keys, which does set a value.
    Host::key(t, VK_NUMPAD5);
    Host::key(t, VK_CLEAR);
    EXPECT_TRUE(h.log.empty());
}

TEST(Trackbar, WindowDigitKeysSetTheValueAndReportIt)
{
    NEED_DISPLAY();
    Host h;
    // No owner step is installed here: with digit keys the trackbar moves the thumb itself and
    // then reports it.
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    // The digit counts tenths of the range from its minimum: '5' in -50..50 gives -50 + 100 * 5 /
    // 10 = 0, and '0' gives the minimum.
    struct Case {
        int lo, hi;
        WPARAM key;
        int expected;
    } cases[] = {{-50, 50, '5', 0}, {0, 100, '3', 30}, {0, 1000, '9', 900}, {-10, 10, '0', -10}};
    for (const Case& c : cases) {
        setRange(t, c.lo, c.hi);
        h.log.clear();
        Host::key(t, c.key);
        EXPECT_EQ(pos(t), c.expected);
        ASSERT_FALSE(h.log.empty());
        EXPECT_EQ(h.log[0].code, YQSB_THUMBPOSITION);
        // The position travels in a 16-bit word; read without its sign, -10 would be 65526.
        EXPECT_EQ((short)h.log[0].high, c.expected);
    }
}

TEST(Trackbar, StepPageStepZeroIsATenthAndCtrlTimesTen)
{
    NEED_DISPLAY();
    Host h;
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    SendMessageA(t, YQCM_SETPOS, 1, 50);
    // The call returns the new position and leaves the thumb there, so each line starts from the
    // result of the one before.
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_PAGEDOWN, t, 1, 0), 60);
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_PAGEUP, t, 1, 0), 50);
    {
        // Holds Ctrl down until the block ends; the calls after it run without Ctrl.
        controltest::HeldKey ctrl(VK_CONTROL);
        // The page of 10 becomes 100, and 50 + 100 is held at the maximum.
        EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_PAGEDOWN, t, 1, 0), 100) << "page 100, limited";
        EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_LINEUP, t, 1, 0), 99) << "the line step keeps 1";
    }
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_TOP, t, 1, 0), 0);
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_BOTTOM, t, 1, 0), 100);
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, YQSB_THUMBTRACK, t, 1, 0), 100) << "other codes keep it";
}

TEST(Trackbar, WindowMessagesLimitValuesAndSetTheDefaultByRange)
{
    NEED_DISPLAY();
    Host h;
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    // The answer is the position after limiting, not the one asked for.
    EXPECT_EQ(SendMessageA(t, YQCM_SETPOS, 1, 500), 100);
    EXPECT_EQ(SendMessageA(t, YQCM_SETPOS, 0, -7), 0);
    EXPECT_EQ(SendMessageA(t, YQCM_SETDEFAULT, 0, 300), 100);
    // Both ends share one LPARAM as 16-bit words, so the minimum must come back as -1000 and not
    // as 64536.
    SendMessageA(t, YQCM_SETRANGE, 1, MAKELPARAM((WORD)-1000, 1000));
    EXPECT_EQ(SendMessageA(t, YQCM_GETMIN, 0, 0), -1000);
    EXPECT_EQ(SendMessageA(t, YQCM_GETMAX, 0, 0), 1000);
    SendMessageA(t, YQCM_SETCALLERWORD, 0, 0x1234);
    EXPECT_EQ(SendMessageA(t, YQCM_GETCALLERWORD, 0, 0), 0x1234);
    SendMessageA(t, YQCM_SETTINT, 0, RGB(1, 2, 3));
    EXPECT_EQ((COLORREF)SendMessageA(t, YQCM_GETTINT, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(SendMessageA(t, 0x7FF0, 0, 0), 0) << "unknown private messages answer 0";
}

TEST(Trackbar, WindowDoubleClickOnTheThumbGoesToTheDefaultOfTheRange)
{
    NEED_DISPLAY();
    Host h;
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, YQTBS_NOBUTTONS, 10, 10, 210, 30);
    // Without buttons the track of 200 pixels starts 5 pixels in.
    const LRESULT info = SendMessageA(t, YQTBM_GETTRACKINFO, 0, 0);
    // The low word is the track length; the high word is signed and lies 2 pixels before the
    // track's first pixel.
    const int length = LOWORD(info), left = (short)HIWORD(info);
    ASSERT_EQ(length, 200);
    ASSERT_EQ(left, 3);
    const int x = left + 2 + length;  // the pixel of the maximum
    // The midpoint, or 0 when the range holds 0 inside; the minimum when
    // the range ends at 0.
    struct Case {
        int lo, hi, def;
    } cases[] = {{-10, 10, 0}, {0, 100, 50}, {-100, -10, -55}, {20, 31, 25}, {-50, 0, -50}};
    // A middle between two values is cut: 20..31 has 25.5 and gives 25.
    for (const Case& c : cases) {
        setRange(t, c.lo, c.hi);
        // Puts the thumb at the maximum, under x, so that the double click hits it.
        SendMessageA(t, YQCM_SETPOS, 1, c.hi);
        h.log.clear();
        Host::mouse(t, WM_LBUTTONDBLCLK, x, 15);
        EXPECT_EQ(pos(t), c.def) << c.lo << ".." << c.hi;
        ASSERT_EQ(h.log.size(), 1u);
        EXPECT_EQ(h.log[0].code, YQSB_THUMBPOSITION);
        EXPECT_EQ((short)h.log[0].high, c.def);
    }
    // 0x631 sets it, limited to the range.
    EXPECT_EQ(SendMessageA(t, YQCM_SETDEFAULT, 0, -80), -50);
    SendMessageA(t, YQCM_SETPOS, 1, 0);
    Host::mouse(t, WM_LBUTTONDBLCLK, x, 15);
    EXPECT_EQ(pos(t), -50);
}

TEST(Trackbar, WindowDraggingTheThumbFollowsThePointerAndReportsTheRelease)
{
    NEED_DISPLAY();
    Host h;
    // 0..100 on a track of 200 pixels: no fine drag.
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, YQTBS_NOBUTTONS, 10, 10, 210, 30);
    const LRESULT info = SendMessageA(t, YQTBM_GETTRACKINFO, 0, 0);
    const int length = LOWORD(info), start = (short)HIWORD(info) + 2;
    ASSERT_EQ(length, 200);
    ASSERT_EQ(start, 5);
    // Two pixels make one value, so 100 pixels in is the value 50, where a new thumb stands, and
    // 40 more lead to 70.
    const int x50 = start + 100;
    Host::mouse(t, WM_LBUTTONDOWN, x50, 15);
    // Capture keeps the moves coming once the pointer has left the window.
    EXPECT_EQ(GetCapture(), t);
    Host::mouse(t, WM_MOUSEMOVE, x50 + 40, 15);
    EXPECT_EQ(pos(t), 70);
    Host::mouse(t, WM_MOUSEMOVE, start + 400, 15);
    EXPECT_EQ(pos(t), 100) << "past the end gives the maximum";
    Host::mouse(t, WM_LBUTTONUP, start + 400, 15);
    EXPECT_EQ(GetCapture(), nullptr);
    // One press, one entry for each move, then the final position and the end of the scroll on
    // release.
    const std::vector<int> expected{YQSB_PRESS, YQSB_THUMBTRACK, YQSB_THUMBTRACK, YQSB_THUMBPOSITION, YQSB_ENDSCROLL};
    EXPECT_EQ(h.codes(), expected);
    ASSERT_GE(h.log.size(), 4u);
    EXPECT_EQ(h.log[1].high, 70);
    EXPECT_EQ(h.log[3].high, 100);

    // Escape restores the position of the press.
    h.log.clear();
    // The first drag left the thumb at 100, so the second press has to land there.
    const int x100 = start + 200;
    Host::mouse(t, WM_LBUTTONDOWN, x100, 15);
    Host::mouse(t, WM_MOUSEMOVE, start + 20, 15);
    EXPECT_EQ(pos(t), 10);
    // Only the key down is posted, and pump() lets the window handle it before the checks.
    PostMessageA(t, WM_KEYDOWN, VK_ESCAPE, 1);
    Host::pump();
    EXPECT_EQ(pos(t), 100);
    // Escape ends the drag by itself, without a button release.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(h.codes().back(), YQSB_ENDSCROLL);
}

TEST(Trackbar, WindowSlowDragOnALongRangeMovesOneValuePerTwoPixels)
{
    NEED_DISPLAY();
    Host h;
    // The range of 1000 on 100 pixels makes ten values a pixel. The three cases are automatic fine
    // drag, that mode switched off by the style, and fine drag forced with Ctrl in spite of the
    // style.
    struct Case {
        DWORD style;
        WPARAM keys;
        bool fine;
    } cases[] = {{YQTBS_NOBUTTONS, 0, true},
                 {YQTBS_NOBUTTONS | YQTBS_NOAUTOFINE, 0, false},
                 {YQTBS_NOBUTTONS | YQTBS_NOAUTOFINE, MK_CONTROL, true}};
    for (const Case& c : cases) {
        HWND t = h.add(YQKRN_TRACKBAR_CLASS, c.style, 10, 10, 110, 30);
        setRange(t, 0, 1000);
        SendMessageA(t, YQCM_SETPOS, 1, 500);
        const LRESULT info = SendMessageA(t, YQTBM_GETTRACKINFO, 0, 0);
        ASSERT_EQ(LOWORD(info), 100);
        const int start = (short)HIWORD(info) + 2;
        const int x = start + 50;
        Host::mouse(t, WM_LBUTTONDOWN, x, 15, c.keys);
        // In fine drag the trackbar puts the pointer back on the thumb: each
        // move to two pixels right of the press is a move of two pixels.
        for (int i = 0; i < 4; ++i) {
            Sleep(45);  // slower than the slow-drag delay of 30 ms
            Host::mouse(t, WM_MOUSEMOVE, x + 2, 15, c.keys);
        }
        Host::mouse(t, WM_LBUTTONUP, x, 15);
        // Fine drag adds one value for each of the four moves: 504. Otherwise the pointer just
        // rests 2 pixels right of the press, and 2 * 10 values give 520 however many moves come.
        if (c.fine)
            EXPECT_EQ(pos(t), 504) << c.style;
        else
            EXPECT_EQ(pos(t), 520) << c.style;
        // The next case places its window at the same spot.
        DestroyWindow(t);
    }
}

TEST(Trackbar, WindowHoldingAPressOnThePageAreaRepeatsUntilTheThumbReachesIt)
{
    NEED_DISPLAY();
    Host h;
    // The repeat only reports page codes; without this answer the thumb would stay at 50.
    applyDefault(h);
    HWND t = h.add(YQKRN_TRACKBAR_CLASS, YQTBS_NOBUTTONS, 10, 10, 210, 30);
    const LRESULT info = SendMessageA(t, YQTBM_GETTRACKINFO, 0, 0);
    const int start = (short)HIWORD(info) + 2;
    // The pointer rests at the pixel of 22: the thumb stops over it.
    const int x = start + 44;
    Host::mouse(t, WM_LBUTTONDOWN, x, 15);
    // Long enough for more than three repeats, so the count below shows that they stopped by
    // themselves.
    Host::pump(2500);
    Host::mouse(t, WM_LBUTTONUP, x, 15);
    EXPECT_EQ(pos(t), 20) << "50 -> 40 -> 30 -> 20, then the thumb covers the pointer";
    std::vector<int> codes = h.codes();
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(codes.front(), YQSB_PRESS);
    EXPECT_EQ(codes.back(), YQSB_ENDSCROLL);
    int pages = 0;
    for (int c : codes)
        pages += c == YQSB_PAGEUP;
    EXPECT_EQ(pages, 3);
}

TEST(Trackbar, InstanceTaperPutsTheMiddleValueThreeQuartersAlong)
{
    NEED_DISPLAY();
    Host h;
    // With the taper, 50 sits at 150 of 200 pixels instead of 100, while both ends stay where they
    // are.
    struct Case {
        DWORD style;
        int value, along;  // thumb centre, pixels from the track start
    } cases[] = {{YQTBS_NOBUTTONS | YQTBS_TAPER, 50, 150}, {YQTBS_NOBUTTONS, 50, 100},
                 {YQTBS_NOBUTTONS | YQTBS_TAPER, 100, 200}, {YQTBS_NOBUTTONS | YQTBS_TAPER, 0, 0}};
    for (const Case& c : cases) {
        // An instance has no window of its own: the caller provides zeroed memory of the size
        // asked for and keeps it while the instance is in use.
        std::vector<BYTE> memory(TrackbarInst_GetSize(), 0);
        RECT r{0, 0, 210, 30};
        ASSERT_TRUE(TrackbarInst_Init(memory.data(), c.style, &r, h.window, 7, nullptr, 0));
        // Moved after Init, so the thumb must follow the new rectangle and not the first one.
        RECT at{30, 40, 240, 70};
        TrackbarInst_Move(memory.data(), &at);
        TrackbarInst_Message(memory.data(), YQCM_SETPOS, 0, c.value);
        const RECT thumb = TrackbarInst_GetThumbRect(memory.data());
        // The new left edge, plus the 3 and 2 pixels that lead to the track's start in a window as
        // well.
        const int start = 30 + 3 + 2;
        EXPECT_EQ(thumb.left + 5 - start, c.along) << c.value;
        EXPECT_EQ(thumb.right - thumb.left, 10);
        EXPECT_EQ(thumb.top, 40);
        EXPECT_EQ(thumb.bottom, 70);
    }
}

TEST(Trackbar, InstanceReportsThroughItsProcedureAndDrawsItsBitmapThumb)
{
    NEED_DISPLAY();
    Host h;
    // Static because the procedure is a plain function pointer and its lambda can capture nothing;
    // cleared below in case the test runs more than once.
    static std::vector<std::pair<int, int>> calls;
    static void* seen = nullptr;
    calls.clear();
    auto proc = [](void* inst, int id, LONG_PTR word, int code, int position) {
        seen = inst;
        EXPECT_EQ(id, 9);
        EXPECT_EQ(word, (LONG_PTR)0x55AA);
        calls.push_back({code, position});
        // Codes below 4 are steps that the owner has to apply. Code 4 reports a position already
        // set.
        if (code < 4)
            TrackbarInst_DefScrollProc(inst, code, 0, 1, 0);
    };
    std::vector<BYTE> memory(TrackbarInst_GetSize(), 0);
    RECT r{0, 0, 112, 20};
    TrackbarInst_Init(memory.data(), YQTBS_NOBUTTONS, &r, h.window, 8, proc, 0x55AA);
    // Replaces the id 8 given to Init, and the procedure checks for 9.
    TrackbarInst_SetId(memory.data(), 9);
    // Messages go straight to the instance without a key up, so no end of scroll shows in the
    // list.
    TrackbarInst_Message(memory.data(), WM_KEYDOWN, VK_RIGHT, 1);
    TrackbarInst_Message(memory.data(), WM_KEYDOWN, VK_NEXT, 1);
    TrackbarInst_Message(memory.data(), WM_KEYDOWN, '7', 1);
    EXPECT_EQ(seen, memory.data());
    // Steps report position 0, and '7' reports seven tenths of the range.
    const std::vector<std::pair<int, int>> expected{{1, 0}, {3, 0}, {4, 70}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(TrackbarInst_Message(memory.data(), YQCM_GETPOS, 0, 0), 70);

    // A thumb bitmap sets the thumb's thickness and is drawn at the thumb.
    const COLORREF magenta = RGB(255, 0, 255);
    HBITMAP thumb = controltest::solidBitmap(4, 20, magenta);
    EXPECT_EQ(TrackbarInst_SetThumbBitmap(memory.data(), thumb, nullptr), nullptr);
    const RECT tr = TrackbarInst_GetThumbRect(memory.data());
    EXPECT_EQ(tr.right - tr.left, 4);
    controltest::Picture pic(112, 20);
    TrackbarInst_Draw(memory.data(), pic.dc());
    EXPECT_EQ(pic.at(tr.left, 5), magenta);
    EXPECT_EQ(pic.at(tr.right - 1, 5), magenta);
    // The right edge is exclusive, so this pixel is the first one outside the thumb.
    EXPECT_NE(pic.at(tr.right, 10), magenta);
    // Removing the bitmap hands it back, and the test that made it deletes it only then.
    EXPECT_EQ(TrackbarInst_SetThumbBitmap(memory.data(), nullptr, nullptr), thumb);
    DeleteObject(thumb);
}

TEST(Trackbar, WindowScreenshotsOfEveryLook)
{
    NEED_DISPLAY();
    Host h(360, 260, "Trackbars");
    struct Look {
        DWORD style;
        RECT r;
        int value;
    } looks[] = {
        {0, {10, 10, 230, 40}, 50},
        {YQTBS_TICKS, {10, 50, 230, 80}, 20},
        {YQTBS_GROOVE | YQTBS_NOBUTTONS | YQTBS_TICKS, {10, 90, 230, 120}, 80},
        {YQTBS_GRADIENT | YQTBS_TAPER, {10, 130, 230, 160}, 30},
        {YQTBS_VERTICAL | YQTBS_TICKS, {250, 10, 280, 200}, 70},
        {YQTBS_VERTICAL | YQTBS_NOBUTTONS | WS_DISABLED, {300, 10, 330, 200}, 40},
    };
    std::vector<guitest::Control> named;
    // Ids run from 200 in the order of the table, and the names for the picture follow the same
    // count.
    int id = 200;
    for (const Look& l : looks) {
        HWND t = h.add(YQKRN_TRACKBAR_CLASS, l.style, l.r.left, l.r.top, l.r.right - l.r.left, l.r.bottom - l.r.top,
                       id);
        ASSERT_TRUE(t);
        SendMessageA(t, YQCM_SETPOS, 1, l.value);
        named.push_back(guitest::Control(id++));
    }
    // Gives the focus to the first trackbar so that the picture does not depend on where it was.
    SetFocus(GetDlgItem(h.window, 200));
    EXPECT_EQ(guitest::shoot(h.window, "trackbars", named), "");
}
