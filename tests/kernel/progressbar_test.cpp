// The progress bar: its limits, the filled width, and the text it shows
// (the percentage or the window text), judged against bars drawn with the
// same text given as window text.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;
using controltest::printClient;
using controltest::samePictures;

namespace {

constexpr int kW = 200, kH = 20;

}  // namespace

TEST(ProgressBar, LimitsOfDoneAndTotal)
{
    NEED_DISPLAY();
    Host h;
    HWND bar = h.add(YQKRN_DONEBAR_CLASS, 0, 0, 0, kW, kH);
    ASSERT_TRUE(bar);
    EXPECT_EQ(SendMessageA(bar, YQDB_GETTOTAL, 0, 0), 100);
    EXPECT_EQ(SendMessageA(bar, YQDB_GETDONE, 0, 0), 0);
    const struct {
        UINT msg;
        LONG in, out;
    } cases[] = {{YQDB_SETTOTAL, 0, 1},  {YQDB_SETTOTAL, -3, 1}, {YQDB_SETTOTAL, 500, 500},
                 {YQDB_SETDONE, -4, 0},  {YQDB_SETDONE, 250, 250}, {YQDB_SETTOTAL, 100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageA(bar, c.msg, 0, c.in), c.out) << c.msg << " " << c.in;
    EXPECT_EQ(SendMessageA(bar, YQDB_GETTOTAL, 0, 0), 100);
    EXPECT_EQ(SendMessageA(bar, YQDB_GETDONE, 0, 0), 250);
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST(ProgressBar, FilledWidthAndPercentage)
{
    NEED_DISPLAY();
    Host h;
    HWND bar = h.add(YQKRN_DONEBAR_CLASS, 0, 0, 0, kW, kH, 100);
    HWND named = h.add(YQKRN_DONEBAR_CLASS, 0, 0, 30, kW, kH, 101);
    const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT), rest = GetSysColor(COLOR_WINDOW);
    const struct {
        LONG done, total;
        int filled;
        const char* shown;
    } cases[] = {{25, 100, 50, "25 %"}, {1, 3, 66, "33 %"}, {150, 100, kW, "100 %"}, {0, 7, 0, "0 %"}};
    for (const auto& c : cases) {
        SendMessageA(bar, YQDB_SETTOTAL, 0, c.total);
        SendMessageA(bar, YQDB_SETDONE, 0, c.done);
        Picture pic(kW, kH);
        printClient(bar, pic);
        // The top row lies above the text.
        if (c.filled > 0) {
            EXPECT_EQ(pic.at(c.filled - 1, 0), fill) << c.done << "/" << c.total;
        }
        if (c.filled < kW) {
            EXPECT_EQ(pic.at(c.filled, 0), rest) << c.done << "/" << c.total;
        }
        // The same bar with the percentage as its window text looks the same.
        SendMessageA(named, YQDB_SETTOTAL, 0, c.total);
        SendMessageA(named, YQDB_SETDONE, 0, c.done);
        SetWindowTextA(named, c.shown);
        Picture expected(kW, kH);
        printClient(named, expected);
        EXPECT_TRUE(samePictures(pic, expected)) << c.shown;
    }
    // A window text replaces the percentage.
    SetWindowTextA(named, "Copying");
    Picture other(kW, kH), percent(kW, kH);
    printClient(named, other);
    printClient(bar, percent);
    EXPECT_FALSE(samePictures(other, percent));
    // The text changes colour where the bar ends: the highlight-text colour
    // over the filled half, the window-text colour over the rest.
    SendMessageA(bar, YQDB_SETTOTAL, 0, 100);
    SendMessageA(bar, YQDB_SETDONE, 0, 50);
    Picture half(kW, kH);
    printClient(bar, half);
    int lightLeft = 0, darkLeft = 0, darkRight = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = half.at(x, y);
            if (x < kW / 2) {
                lightLeft += c == GetSysColor(COLOR_HIGHLIGHTTEXT);
                darkLeft += c == GetSysColor(COLOR_WINDOWTEXT);
            } else {
                darkRight += c == GetSysColor(COLOR_WINDOWTEXT);
            }
        }
    EXPECT_GT(lightLeft, 0);
    EXPECT_EQ(darkLeft, 0);
    EXPECT_GT(darkRight, 0);
}

TEST(ProgressBar, WindowScreenshot)
{
    NEED_DISPLAY();
    Host h(260, 110, "Progress");
    HWND a = h.add(YQKRN_DONEBAR_CLASS, WS_BORDER, 10, 10, 220, 22, 101);
    HWND b = h.add(YQKRN_DONEBAR_CLASS, WS_BORDER, 10, 42, 220, 22, 102);
    SendMessageA(a, YQDB_SETDONE, 1, 42);
    SendMessageA(b, YQDB_SETTOTAL, 0, 8);
    SendMessageA(b, YQDB_SETDONE, 1, 6);
    SetWindowTextA(b, "Writing file 6 of 8");
    EXPECT_EQ(guitest::shoot(h.window, "progressbar", {guitest::Control(101, guitest::Fit::none),
                                                       guitest::Control(102, guitest::Fit::none)}),
              "");
}
