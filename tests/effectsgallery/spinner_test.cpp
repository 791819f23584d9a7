// The library's spinner: its messages, the held buttons with their repeat,
// a real drag of the strip, double clicks, the owners' scroll procedure and
// a buddy edit box's keys.
#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

int value(HWND s) { return int(SendMessageA(s, SPN_GETPOS, 0, 0)); }

HWND spinner(Host& h, DWORD style, int lo, int hi, int at, int x = 40, int y = 40, int w = 16, int ht = 60)
{
    HWND s = h.add(Library::className("Spinner"), style, x, y, w, ht, 400);
    SendMessageA(s, SPN_SETRANGE, 0, MAKELONG(WORD(lo), WORD(hi)));
    SendMessageA(s, SPN_SETPOS, 0, at);
    return s;
}

}  // namespace

TEST(CorvSpinner, MessagesKeepTheValueInRange)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND s = h.add(Library::className("Spinner"), SPNS_VERTICAL | SPNS_THUMB, 40, 40, 16, 60, 400);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(50, value(s));
    EXPECT_EQ(0, SendMessageA(s, SPN_GETMIN, 0, 0));
    EXPECT_EQ(100, SendMessageA(s, SPN_GETMAX, 0, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) / 4, SendMessageA(s, SPN_GETTRAVEL, 0, 0));
    SendMessageA(s, SPN_SETRANGE, 0, MAKELONG(WORD(-20), WORD(20)));
    EXPECT_EQ(20, value(s));
    EXPECT_EQ(-20, SendMessageA(s, SPN_SETPOS, 0, -99));
    SendMessageA(s, SPN_SETMAX, 0, -30);
    EXPECT_EQ(-20, value(s)) << "a maximum below the minimum keeps the minimum";
    EXPECT_EQ(LRESULT(h.window), SendMessageA(s, SPN_SETOWNER, WPARAM(h.window), 0));
    EXPECT_EQ(LRESULT(h.window), SendMessageA(s, SPN_GETOWNER, 0, 0));
    EXPECT_TRUE(h.log.empty()) << "messages notify nothing";
}

// A held button: 9, its line code at once and every 250 ms, 8 at the release.
TEST(CorvSpinner, HeldButtonRepeatsItsLineCode)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND s = spinner(h, SPNS_VERTICAL | SPNS_THUMB, 0, 100, 50);
    // The owner steps the value on the line codes (the begin and end codes
    // carry no position of their own).
    h.onScroll = [](UINT msg, WPARAM wp, HWND control) {
        if (LOWORD(wp) < 8)
            Spinner_DefScrollProc(msg, LOWORD(wp), control, 1, 0, short(HIWORD(wp)));
    };
    Host::post(s, WM_LBUTTONDOWN, 8, 5);  // the top button
    Host::pump(600);
    Host::post(s, WM_LBUTTONUP, 8, 5, 0);
    std::vector<int> codes = h.codes();
    ASSERT_GE(codes.size(), 4u) << gallery::codeList(codes);
    EXPECT_EQ(9, codes.front());
    EXPECT_EQ(8, codes.back());
    int zeros = 0;
    for (int c : codes)
        zeros += c == 0;
    EXPECT_GE(zeros, 2) << gallery::codeList(codes);
    EXPECT_EQ(WM_VSCROLL, h.log.front().message);
    EXPECT_EQ(50 + zeros, value(s)) << "vertical: the top button raises";
    h.clear();
    Host::post(s, WM_LBUTTONDOWN, 8, 55);  // the bottom button
    Host::post(s, WM_LBUTTONUP, 8, 55, 0);
    EXPECT_EQ("9,1,8", gallery::codeList(h.codes()));
}

// A real drag of the strip: 9, 5 with each new value, 4 with the last, 8.
TEST(CorvSpinner, RealDragOfTheStripTracks)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND s = spinner(h, SPNS_VERTICAL | SPNS_THUMB, 0, 100, 50, 40, 120);
    Host::realDrag(s, POINT{8, 30}, POINT{8, -30}, 6);
    std::vector<int> codes = h.codes();
    gallery::expectTrackedDrag(codes);
    ASSERT_GE(codes.size(), 4u);
    // 60 pixels up a travel of a quarter of the screen height over 0..100.
    const int travel = GetSystemMetrics(SM_CYSCREEN) / 4;
    EXPECT_NEAR(50 + 60 * 100 / travel, value(s), 2);
    EXPECT_EQ(value(s), h.only(WM_VSCROLL)[codes.size() - 2].high);
}

TEST(CorvSpinner, DoubleClickOnTheStripCentres)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    struct Case {
        int lo, hi, expect;
    } cases[] = {{-10, 10, 0}, {-10, 0, -10}, {0, 100, 50}, {10, 31, 20}};
    for (const Case& c : cases) {
        HWND s = spinner(h, SPNS_VERTICAL | SPNS_THUMB, c.lo, c.hi, c.hi);
        h.clear();
        Host::post(s, WM_LBUTTONDBLCLK, 8, 30);
        EXPECT_EQ(c.expect, value(s)) << c.lo << ".." << c.hi;
        ASSERT_FALSE(h.codes().empty());
        EXPECT_EQ(4, h.codes().back());
        DestroyWindow(s);
    }
}

TEST(CorvSpinner, DefaultScrollProcedureFollowsTheCodes)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND s = spinner(h, 0, -50, 50, 10);
    struct Case {
        UINT msg;
        int code, expect;
    } cases[] = {{WM_HSCROLL, 0, 9},  {WM_HSCROLL, 1, 11}, {WM_HSCROLL, 2, 0},   {WM_HSCROLL, 3, 20},
                 {WM_HSCROLL, 6, -50}, {WM_HSCROLL, 7, 50}, {WM_VSCROLL, 0, 11},  {WM_VSCROLL, 3, 0},
                 {WM_VSCROLL, 6, 0},  {WM_VSCROLL, 7, -50}, {WM_VSCROLL, 5, 10}, {WM_VSCROLL, 8, 33}};
    for (const Case& c : cases) {
        SendMessageA(s, SPN_SETPOS, 0, 10);
        EXPECT_EQ(c.expect, Spinner_DefScrollProc(c.msg, c.code, s, 1, 0, 33)) << c.msg << " " << c.code;
    }
    SendMessageA(s, SPN_SETPOS, 0, 10);
    gallery::HeldKey ctrl(VK_CONTROL);
    EXPECT_EQ(50, Spinner_DefScrollProc(WM_VSCROLL, 6, s, 1, 0, 0)) << "with Ctrl: the maximum";
}

// The buddy's Up and Page keys go to the spinner; Left and Right stay the
// edit's; the spinner sits at the buddy's right edge.
TEST(CorvSpinner, BuddyEditGivesItsNavigationKeys)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "12", WS_CHILD | WS_VISIBLE, 20, 20, 60, 22, h.window,
                                reinterpret_cast<HMENU>(500), nullptr, nullptr);
    HWND s = spinner(h, SPNS_VERTICAL, 0, 100, 50);
    EXPECT_EQ(LRESULT(edit), SendMessageA(s, SPN_SETBUDDY, WPARAM(edit), 5));
    EXPECT_EQ(LRESULT(edit), SendMessageA(s, SPN_GETBUDDY, 0, 0));
    RECT se, ee;
    GetWindowRect(s, &se);
    GetWindowRect(edit, &ee);
    EXPECT_EQ(ee.right, se.left);
    EXPECT_EQ(13, se.right - se.left);
    EXPECT_EQ(ee.bottom - ee.top, se.bottom - se.top);
    EXPECT_EQ(5, SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
    h.clear();
    Host::key(edit, VK_UP);
    Host::key(edit, VK_NEXT);
    EXPECT_EQ("9,0,8,9,3,8", gallery::codeList(h.codes()));
    h.clear();
    Host::key(edit, VK_LEFT);
    EXPECT_TRUE(h.codes().empty());
    char text[8] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ("12", text);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_spinner_buddy", {500}));
    DestroyWindow(s);
    EXPECT_EQ(nullptr, GetPropA(edit, "SpinMeRound")) << "the buddy is let go";
}

// With the bitmap style the buttons show the library's arrow pictures: an
// up arrow above (ink rows widening downward), a down arrow below.
TEST(CorvSpinner, TheBitmapStyleShowsTheArrowPictures)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND s = h.add(Library::className("Spinner"), SPNS_VERTICAL | SPNS_BITMAPARROWS, 40, 40, 16, 40, 400);
    ASSERT_NE(nullptr, s);
    Host::pump(50);
    const guitest::Shot shot = guitest::capture(s);
    ASSERT_FALSE(shot.empty());
    const uint32_t ink = GetSysColor(COLOR_BTNTEXT);
    const uint32_t inkRgb = (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
    auto rows = [&](int top, int bottom) {
        std::vector<int> widths;
        for (int y = top; y < bottom; ++y) {
            int n = 0;
            for (int x = 3; x < 13; ++x)
                n += shot.at(x, y) == inkRgb;
            if (n)
                widths.push_back(n);
        }
        return widths;
    };
    const std::vector<int> up = rows(2, 19), down = rows(21, 38);
    ASSERT_GE(up.size(), 3u) << "the top button shows an arrow";
    ASSERT_GE(down.size(), 3u) << "the bottom button shows an arrow";
    EXPECT_LT(up.front(), up.back()) << "the top arrow points up";
    EXPECT_GT(down.front(), down.back()) << "the bottom arrow points down";
    EXPECT_EQ("", guitest::shoot(h.window, "corv_spinner_arrows"));
}
