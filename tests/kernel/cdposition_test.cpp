// The CD position control: its messages, and the track it draws on the disc
// judged pixel by pixel in a 256 x 256 window (one pixel per image pixel).
#include <gtest/gtest.h>
#include <math.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;
using controltest::printClient;

namespace {

constexpr COLORREF kTrack = RGB(255, 0, 0);

HWND disc(Host& h, int id = 100) { return h.add(YQKRN_CDCONTROL_CLASS, 0, 0, 0, 256, 256, id); }

// Whether the track colour lies within a pixel of the point at a radius and
// an angle (0 straight down, counter-clockwise on the screen).
bool trackAt(const Picture& pic, int radius, double degrees, COLORREF colour = kTrack)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const int x = 127 + (int)lround(radius * sin(a)), y = 127 + (int)lround(radius * cos(a));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (pic.at(x + dx, y + dy) == colour)
                return true;
    return false;
}

}  // namespace

TEST(CdPosition, PositionsAreLimitedToTheDisc)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    ASSERT_TRUE(cd);
    const struct {
        LONG in, stored;
    } cases[] = {{-5, 0}, {400000, 351000}, {1234, 1234}, {351000, 351000}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageA(cd, YQCD_SETPOS, 0, c.in), c.stored) << c.in;
        EXPECT_EQ(SendMessageA(cd, YQCD_GETPOS, 0, 0), c.stored) << c.in;
    }
    // Drawing past the disc ends at its last frame, and before it at 0.
    EXPECT_EQ(SendMessageA(cd, YQCD_DRAWTO, (WPARAM)2000000, 0), 351000);
    EXPECT_EQ(SendMessageA(cd, YQCD_DRAWRANGE, (WPARAM)(LONG_PTR)-7, -100), 0);
}

TEST(CdPosition, ColourAndReset)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    EXPECT_EQ((COLORREF)SendMessageA(cd, YQCD_GETCOLOR, 0, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ((COLORREF)SendMessageA(cd, YQCD_SETCOLOR, 0, kTrack), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ((COLORREF)SendMessageA(cd, YQCD_GETCOLOR, 0, 0), kTrack);
    SendMessageA(cd, YQCD_DRAWTO, 90000, 0);
    Picture drawn(256, 256);
    printClient(cd, drawn);
    EXPECT_TRUE(trackAt(drawn, 50, 90));
    EXPECT_EQ(SendMessageA(cd, YQCD_RESET, 0, 0), 0);
    EXPECT_EQ((COLORREF)SendMessageA(cd, YQCD_GETCOLOR, 0, 0), GetSysColor(COLOR_HIGHLIGHT));
    Picture empty(256, 256);
    printClient(cd, empty);
    EXPECT_TRUE(empty.rowsWith(kTrack).empty());
    EXPECT_TRUE(empty.rowsWith(GetSysColor(COLOR_HIGHLIGHT)).empty());
    // The empty disc: window colour on the ring, button face outside it and
    // in the hole.
    EXPECT_EQ(empty.at(127, 127 + 60), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(empty.at(2, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(empty.at(127, 127), GetSysColor(COLOR_BTNFACE));
}

TEST(CdPosition, ShortTrackOnTheInnermostRing)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    SendMessageA(cd, YQCD_SETCOLOR, 0, kTrack);
    // 1000..1200 is ring 37 from 199 to 239 degrees.
    EXPECT_EQ(SendMessageA(cd, YQCD_DRAWRANGE, 1200, 1000), 1200);
    Picture pic(256, 256);
    printClient(cd, pic);
    for (int a : {203, 219, 235})
        EXPECT_TRUE(trackAt(pic, 37, a)) << a;
    for (int a : {0, 90, 180, 190, 250, 300})
        EXPECT_FALSE(trackAt(pic, 37, a)) << a;
    EXPECT_FALSE(trackAt(pic, 60, 219));
}

TEST(CdPosition, WholeDiscFillsEveryRing)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    SendMessageA(cd, YQCD_SETCOLOR, 0, kTrack);
    EXPECT_EQ(SendMessageA(cd, YQCD_DRAWRANGE, 351000, 0), 351000);
    Picture pic(256, 256);
    printClient(cd, pic);
    for (int r : {37, 38, 60, 90, 124})
        for (int a = 0; a < 360; a += 30)
            EXPECT_TRUE(trackAt(pic, r, a)) << r << " " << a;
    // Nothing past the last ring, nothing in the hole.
    EXPECT_EQ(pic.at(127, 127), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(pic.at(127, 127 - 127), kTrack);
}

TEST(CdPosition, TrackEndingNearTheBottomStaysVisible)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    SendMessageA(cd, YQCD_SETCOLOR, 0, kTrack);
    // Ring 80 starts at frame 122925 and holds 3965 frames: 27 frames in is
    // 2 degrees, which ends the track at 7 degrees.
    SendMessageA(cd, YQCD_DRAWRANGE, 122925 + 27, 122925);
    Picture pic(256, 256);
    printClient(cd, pic);
    EXPECT_TRUE(trackAt(pic, 80, 1));
    EXPECT_TRUE(trackAt(pic, 80, 6));
    EXPECT_FALSE(trackAt(pic, 80, 12));
    EXPECT_FALSE(trackAt(pic, 80, 180));
}

TEST(CdPosition, TracksInARowContinue)
{
    NEED_DISPLAY();
    Host h;
    HWND cd = disc(h);
    SendMessageA(cd, YQCD_SETCOLOR, 0, kTrack);
    SendMessageA(cd, YQCD_SETPOS, 0, 0);
    SendMessageA(cd, YQCD_DRAWTO, 40000, 0);  // rings 37..54
    SendMessageA(cd, YQCD_SETCOLOR, 0, RGB(0, 128, 0));
    EXPECT_EQ(SendMessageA(cd, YQCD_DRAWTO, 80000, 0), 80000);  // on to ring 68
    Picture pic(256, 256);
    printClient(cd, pic);
    EXPECT_TRUE(trackAt(pic, 45, 90));
    EXPECT_FALSE(trackAt(pic, 62, 90));
    EXPECT_TRUE(trackAt(pic, 62, 90, RGB(0, 128, 0)));
    EXPECT_FALSE(trackAt(pic, 100, 90));
}

TEST(CdPosition, WindowScreenshot)
{
    NEED_DISPLAY();
    Host h(300, 180, "CD position");
    HWND a = h.add(YQKRN_CDCONTROL_CLASS, 0, 10, 10, 128, 128, 101);
    HWND b = h.add(YQKRN_CDCONTROL_CLASS, 0, 150, 10, 128, 128, 102);
    SendMessageA(a, YQCD_DRAWRANGE, 200000, 0);
    SendMessageA(b, YQCD_SETCOLOR, 0, RGB(200, 0, 0));
    SendMessageA(b, YQCD_DRAWRANGE, 330000, 150000);
    EXPECT_EQ(guitest::shoot(h.window, "cdposition", {guitest::Control(101), guitest::Control(102)}), "");
}
