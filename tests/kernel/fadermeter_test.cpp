// The fader meter as a user drives it: the pointer thumb on the right edge,
// the markers of the three level bars, keys and double-clicks, reported by
// WM_NOTIFY with the three channel values.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::pos;
using controltest::setRange;

namespace {

// A vertical fader meter 40 x 150: travel 130 pixels, the thumb strip is the
// last 5 columns; the bars share columns 0..33 (each 10 wide, gaps of 2).
constexpr int kW = 40, kH = 150, kThumbX = 38, kTopY = 10;
int pixelOf(int value) { return 140 - value * 130 / 100; }  // range 0..100

}  // namespace

TEST(FaderMeter, MouseDoubleClickResetsToTheMiddleOrZero)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL, 10, 10, kW, kH);
    ASSERT_TRUE(f);
    struct Case {
        int lo, hi, reset;
    } cases[] = {{-600, 120, 0}, {0, 100, 50}, {-100, 0, -100}, {10, 20, 15}};
    for (const Case& c : cases) {
        setRange(f, c.lo, c.hi);
        SendMessageA(f, YQCM_SETPOS, 1, c.hi);  // the thumb at the top
        h.log.clear();
        Host::mouse(f, WM_LBUTTONDBLCLK, kThumbX, kTopY);
        EXPECT_EQ(pos(f), c.reset) << c.lo << ".." << c.hi;
        ASSERT_EQ(h.log.size(), 1u);
        EXPECT_EQ(h.log[0].scroll, YQSB_THUMBPOSITION);
        EXPECT_EQ((LONG)h.log[0].mask, c.reset) << "the mask field carries the position";
        EXPECT_EQ(h.log[0].values.size(), 3u);
    }
}

TEST(FaderMeter, MouseMarkersMoveTheChannelValuesAndBarsElseIgnorePresses)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL, 10, 10, kW, kH);
    // A press inside a bar but off its marker does nothing.
    Host::mouse(f, WM_LBUTTONDOWN, 5, 30);
    Host::mouse(f, WM_LBUTTONUP, 5, 30);
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    // The marker of channel 1 at 50: all three channels move together.
    Host::mouse(f, WM_LBUTTONDOWN, 5, pixelOf(50));
    Host::mouse(f, WM_MOUSEMOVE, 5, pixelOf(60));
    Host::mouse(f, WM_LBUTTONUP, 5, pixelOf(60));
    const std::vector<int> expected{YQSB_PRESS, YQSB_THUMBTRACK, YQSB_THUMBTRACK, YQSB_THUMBPOSITION, YQSB_ENDSCROLL};
    EXPECT_EQ(h.codes(), expected);
    const controltest::Note* n = h.last(YQSB_THUMBTRACK);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->values, (std::vector<LONG>{60, 60, 60}));
    EXPECT_EQ(n->mask, 7u);
    EXPECT_EQ(pos(f), 50) << "the thumb stays";
    // The thumb drags the position.
    h.log.clear();
    Host::mouse(f, WM_LBUTTONDOWN, kThumbX, pixelOf(50));
    Host::mouse(f, WM_MOUSEMOVE, kThumbX, pixelOf(20));
    Host::mouse(f, WM_LBUTTONUP, kThumbX, pixelOf(20));
    EXPECT_EQ(pos(f), 20);
    n = h.last(YQSB_THUMBPOSITION);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->mask, 20u);
}

TEST(FaderMeter, KeysKeysReportAndDigitsSet)
{
    NEED_DISPLAY();
    Host h;
    HWND f = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL, 10, 10, kW, kH);
    Host::key(f, '3');
    EXPECT_EQ(pos(f), 30);
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log[0].scroll, YQSB_THUMBPOSITION);
    EXPECT_EQ(h.log[0].mask, 30u);
    h.log.clear();
    Host::key(f, VK_UP);
    EXPECT_EQ(pos(f), 30) << "the control does not step itself";
    EXPECT_EQ(h.codes(), (std::vector<int>{YQSB_LINEUP, YQSB_ENDSCROLL}));
    EXPECT_EQ(h.log[0].mask, 0u);
    EXPECT_EQ(FaderMeter_DefScrollProc(WM_NOTIFY, YQSB_LINEUP, f, 1, 0), 31);
    EXPECT_EQ(FaderMeter_DefScrollProc(WM_NOTIFY, YQSB_PAGEDOWN, f, 1, 0), 21);
    setRange(f, -600, 120);
    EXPECT_EQ(FaderMeter_DefScrollProc(WM_NOTIFY, YQSB_TOP, f, 1, 0), 0);
    EXPECT_EQ(SendMessageA(f, YQCM_SETPOS, 1, 9999), 120) << "limited to the range";
}

TEST(FaderMeter, InstanceDrawsItsBarsAndAnswersMessages)
{
    NEED_DISPLAY();
    Host h;
    static int lastCode = -1;
    auto proc = [](void*, int, LONG_PTR, int code, const LONG*, DWORD) { lastCode = code; };
    std::vector<BYTE> memory(FaderMeterInst_GetSize(), 0);
    RECT r{0, 0, kW, kH};
    ASSERT_TRUE(FaderMeterInst_Init(memory.data(), YQFS_VERTICAL, &r, h.window, 2, proc, 0));
    FaderMeterInst_Message(memory.data(), WM_KEYDOWN, '7', 1);
    EXPECT_EQ(lastCode, YQSB_THUMBPOSITION);
    EXPECT_EQ(FaderMeterInst_Message(memory.data(), YQCM_GETPOS, 0, 0), 70);
    EXPECT_EQ(FaderMeterInst_DefScrollProc(memory.data(), YQSB_BOTTOM, 0, 1, 0), 0);
    controltest::Picture pic(kW, kH);
    FaderMeterInst_Draw(memory.data(), pic.dc());
    // Silence: the bars show their unlit colours, dark green at the bottom.
    const COLORREF bottom = pic.at(5, kH - 12);
    EXPECT_EQ(GetRValue(bottom), 0);
    EXPECT_GT(GetGValue(bottom), 0);
    EXPECT_LT(GetGValue(bottom), 255);
}

TEST(FaderMeter, WindowScreenshots)
{
    NEED_DISPLAY();
    Host h(200, 270, "Fader meters");
    HWND a = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL | YQFS_TICKS, 10, 10, 60, 210, 700);
    HWND b = h.add(YQKRN_FADERMETER_CLASS, YQFS_VERTICAL | YQFS_SMALLTHUMB | YQFS_TAPER, 90, 10, 45, 210, 701);
    ASSERT_TRUE(a && b);
    setRange(b, -600, 120);
    SendMessageA(b, YQCM_SETPOS, 1, 0);
    SetFocus(a);
    EXPECT_EQ(guitest::shoot(h.window, "fadermeters", {guitest::Control(700), guitest::Control(701)}), "");
}
