// The library's trackbar and fader: their messages, the scroll-bar style
// notifications of presses, drags, keys and double clicks, the owners'
// scroll helpers, the tapers and the fader's scale.
#include "gallery.h"
#include "slider.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

int pos(HWND w) { return int(SendMessageA(w, TRK_GETPOS, 0, 0)); }

// The thumb's centre: the state record hangs on the window's first slot.
POINT thumbCentre(HWND w)
{
    const auto* s = reinterpret_cast<const SliderState*>(GetWindowLongPtrA(w, 0));
    return POINT{(s->thumb.left + s->thumb.right) / 2, (s->thumb.top + s->thumb.bottom) / 2};
}

HWND trackbar(Host& h, DWORD style, int x, int y, int w, int ht, int lo, int hi, int at)
{
    HWND t = h.add(Library::className("Trackbar"), style, x, y, w, ht);
    SendMessageA(t, TRK_SETMIN, 0, lo);
    SendMessageA(t, TRK_SETMAX, 0, hi);
    SendMessageA(t, TRK_SETPOS, 1, at);
    return t;
}

}  // namespace

TEST(CorvTaper, TablesAndTheirInverses)
{
    EXPECT_EQ(8953, Taper_Octave(5000));
    EXPECT_EQ(1000, Taper_Octave(20));
    EXPECT_EQ(-1000, Taper_Octave(-20));
    EXPECT_EQ(100000, Taper_Octave(100000));  // beyond the last point: itself
    EXPECT_EQ(250, Taper_Audio(30));
    EXPECT_EQ(450, Taper_Audio(90));
    EXPECT_EQ(5000, Taper_Audio(5000));
    // Back within the steepest slope of the inverse (300 values over 50).
    for (int v : {0, 7, 30, 99, 250, 640, 999, 1000})
        EXPECT_NEAR(v, Taper_AudioInverse(Taper_Audio(v)), 6) << v;
    for (int v : {0, 20, 333, 2560, 5000, 81920})
        EXPECT_NEAR(v, Taper_OctaveInverse(Taper_Octave(v)), 2) << v;
    EXPECT_EQ(Taper_Audio(123), FaderTaper_Forward(123));
    EXPECT_EQ(Spinner_Curve(-700), -950);
}

// Value and pixel: the octave taper draws 20 of 0..5000 where an untapered
// trackbar draws 558; a plain scale maps both ways.
TEST(CorvTaper, ValueAndPixelMaps)
{
    SliderState tapered, plain;
    Slider_Init(&tapered, Trackbar_Kind(), TRKS_TAPER | TRKS_OCTAVE, 400, 30);
    Slider_Init(&plain, Trackbar_Kind(), 0, 400, 30);
    for (SliderState* s : {&tapered, &plain}) {
        s->minimum = 0;
        s->maximum = 5000;
        Slider_RangeChanged(s);
    }
    EXPECT_EQ(Slider_ValueToPixel(&plain, 558), Slider_ValueToPixel(&tapered, 20));
    EXPECT_EQ(Slider_ValueToPixel(&plain, 5000), Slider_ValueToPixel(&tapered, 5000));
    // Thumb length 10 and the channel's insets: the usable length starts at
    // x = 5 and ends 22 pixels before the right edge (the arrows take 17).
    EXPECT_EQ(5, Slider_ValueToPixel(&plain, 0));
    EXPECT_EQ(400 - 3 - 17 - 2, Slider_ValueToPixel(&plain, 5000));
    for (int v : {0, 1000, 2500, 4999, 5000}) {
        int p = Slider_ValueToPixel(&plain, v);
        EXPECT_NEAR(v, Slider_PixelToValue(&plain, p), 5000 / plain.usable + 1) << v;
        int q = Slider_ValueToPixel(&tapered, v);
        EXPECT_NEAR(v, Slider_PixelToValue(&tapered, q), v / 50 + 20) << v;
    }
    // Beyond the channel's ends: the range's ends.
    EXPECT_EQ(0, Slider_PixelToValue(&plain, -40));
    EXPECT_EQ(5000, Slider_PixelToValue(&plain, 1000));
    // A vertical fader grows upward.
    SliderState fader;
    Slider_Init(&fader, Fader_Kind(), FDRS_VERTICAL, 40, 200);
    EXPECT_LT(Slider_ValueToPixel(&fader, 100), Slider_ValueToPixel(&fader, 0));
    EXPECT_EQ(100, Slider_PixelToValue(&fader, 0));
}

TEST(CorvTrackbar, RangeAndPositionMessages)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = h.add(Library::className("Trackbar"), 0, 10, 10, 200, 30);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, SendMessageA(t, TRK_GETMIN, 0, 0));
    EXPECT_EQ(100, SendMessageA(t, TRK_GETMAX, 0, 0));
    EXPECT_EQ(50, pos(t));
    EXPECT_EQ(0, SendMessageA(t, TRK_SETRANGE, 1, MAKELONG(WORD(-10), WORD(10))));
    EXPECT_EQ(-10, SendMessageA(t, TRK_GETMIN, 0, 0));
    EXPECT_EQ(10, SendMessageA(t, TRK_GETMAX, 0, 0));
    EXPECT_EQ(10, pos(t));  // 50 limited to the new range
    EXPECT_EQ(-10, SendMessageA(t, TRK_SETPOS, 1, -400));
    EXPECT_EQ(3, SendMessageA(t, TRK_SETPOS, 0, 3));
    SendMessageA(t, TRK_SETMAX, 1, 2);
    EXPECT_EQ(2, pos(t));
    SendMessageA(t, TRK_SETMIN, 0, 5);  // a minimum above the position moves it
    EXPECT_EQ(5, pos(t));
    LRESULT track = SendMessageA(t, TRK_GETTRACK, 0, 0);
    EXPECT_EQ(3, HIWORD(track));          // channel left: thumb 10 / 2 - inset 2
    EXPECT_EQ(200 - 6 - 17, LOWORD(track));  // less both ends and the arrows
    EXPECT_TRUE(h.log.empty()) << "messages notify nothing";
}

// A real drag of the thumb: 9 at the press, 5 with each new value, 4 with
// the last one at the release, then 8.
TEST(CorvTrackbar, RealDragOfTheThumbNotifiesInOrder)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, 0, 20, 20, 260, 30, 0, 100, 20);
    POINT c = thumbCentre(t);
    Host::realDrag(t, c, POINT{c.x + 120, c.y}, 6);
    std::vector<int> codes = h.codes();
    gallery::expectTrackedDrag(codes);
    ASSERT_GE(codes.size(), 4u);
    std::vector<gallery::Note> notes = h.only(WM_HSCROLL);
    const int last = notes[notes.size() - 2].high;
    EXPECT_EQ(notes[notes.size() - 3].high, last) << "4 repeats the last tracked value";
    EXPECT_EQ(last, pos(t));
    // 120 pixels of a 233-pixel usable length over 0..100.
    EXPECT_NEAR(20 + 120 * 100 / 233, pos(t), 2);
    EXPECT_EQ(t, notes.front().from);
}

// Esc during a drag puts the thumb back; the parent still gets 4 with the
// last tracked value and then 8.
TEST(CorvTrackbar, EscapeDuringADragRestoresTheThumb)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, 0, 20, 20, 260, 30, 0, 100, 30);
    POINT c = thumbCentre(t);
    Host::post(t, WM_LBUTTONDOWN, c.x, c.y);
    Host::post(t, WM_MOUSEMOVE, c.x + 50, c.y);
    const int tracked = pos(t);
    EXPECT_GT(tracked, 40);
    Host::key(t, VK_ESCAPE);
    EXPECT_EQ(30, pos(t));
    std::vector<int> codes = h.codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(9, codes.front());
    EXPECT_EQ(8, codes.back());
    EXPECT_EQ(4, codes[codes.size() - 2]);
    EXPECT_EQ(tracked, h.only(WM_HSCROLL)[codes.size() - 2].high);
    EXPECT_EQ(nullptr, GetCapture());
}

// Arrows and the channel only notify: their code at the press and every
// 250 ms while held; the owner moves the thumb with the scroll helper.
TEST(CorvTrackbar, ArrowsAndChannelRepeatTheirCodes)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, 0, 20, 20, 260, 30, 0, 100, 50);
    h.onScroll = [](UINT msg, WPARAM wp, HWND control) { Trackbar_ScrollPos(msg, LOWORD(wp), control, 1, 0); };
    Host::moveTo(t, POINT{255, 15});
    Host::post(t, WM_LBUTTONDOWN, 255, 15);  // the right arrow
    Host::pump(600);
    Host::post(t, WM_LBUTTONUP, 255, 15);
    std::vector<int> codes = h.codes();
    ASSERT_GE(codes.size(), 4u) << gallery::codeList(codes);
    EXPECT_EQ(9, codes.front());
    EXPECT_EQ(8, codes.back());
    size_t ones = 0;
    for (int c : codes)
        ones += c == 1;
    EXPECT_GE(ones, 2u) << "the held arrow repeats: " << gallery::codeList(codes);
    EXPECT_EQ(50 + int(ones), pos(t));
    h.clear();
    Host::post(t, WM_LBUTTONDOWN, 10, 15);  // the channel left of the thumb
    Host::post(t, WM_LBUTTONUP, 10, 15);
    EXPECT_EQ("9,2,8", gallery::codeList(h.codes()));
    EXPECT_EQ(50 + int(ones) - 10, pos(t));
}

TEST(CorvTrackbar, DoubleClickOnTheThumbCentres)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    struct Case {
        int lo, hi, at, expect;
    } cases[] = {{-10, 10, 7, 0}, {-10, 0, -7, 0}, {0, 100, 90, 50}, {20, 31, 21, 25}};
    for (const Case& c : cases) {
        HWND t = trackbar(h, 0, 20, 20, 260, 30, c.lo, c.hi, c.at);
        POINT p = thumbCentre(t);
        h.clear();
        Host::post(t, WM_LBUTTONDBLCLK, p.x, p.y);
        EXPECT_EQ(c.expect, pos(t)) << c.lo << ".." << c.hi;
        ASSERT_FALSE(h.codes().empty());
        EXPECT_EQ(4, h.codes().back());
        EXPECT_EQ(c.expect, h.only(WM_HSCROLL).back().high);
        DestroyWindow(t);
    }
}

TEST(CorvTrackbar, KeysNotifyAndDigitsSetThePosition)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, TRKS_VERTICAL, 20, 20, 30, 200, 0, 100, 50);
    SetFocus(t);
    struct Case {
        WPARAM key;
        const char* codes;
    } cases[] = {{VK_PRIOR, "2,8"}, {VK_NEXT, "3,8"}, {VK_HOME, "6,8"}, {VK_END, "7,8"},
                 {VK_LEFT, "0,8"},  {VK_UP, "0,8"},   {VK_RIGHT, "1,8"}, {VK_DOWN, "1,8"}};
    for (const Case& c : cases) {
        h.clear();
        Host::key(t, c.key);
        EXPECT_EQ(c.codes, gallery::codeList(h.codes())) << c.key;
        EXPECT_EQ(WM_VSCROLL, h.log.front().message);
    }
    EXPECT_EQ(50, pos(t)) << "navigation keys only notify";
    h.clear();
    Host::key(t, '3');
    EXPECT_EQ(30, pos(t));
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(4, h.log.front().code);
    EXPECT_EQ(30, h.log.front().high);
}

TEST(CorvTrackbar, ScrollPositionHelperFollowsTheCodes)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, 0, 20, 20, 260, 30, 0, 100, 50);
    struct Case {
        int code, line, page, expect;
    } cases[] = {{0, 1, 0, 49}, {1, 1, 0, 51}, {2, 1, 0, 40}, {3, 1, 0, 60}, {2, 1, 7, 43},
                 {6, 1, 0, 0},  {7, 1, 0, 100}, {5, 1, 0, 50}, {1, 80, 0, 100}, {0, 80, 0, 0}};
    for (const Case& c : cases) {
        SendMessageA(t, TRK_SETPOS, 1, 50);
        EXPECT_EQ(c.expect, Trackbar_ScrollPos(WM_HSCROLL, c.code, t, c.line, c.page)) << c.code;
        EXPECT_EQ(c.expect, pos(t));
    }
    SendMessageA(t, TRK_SETPOS, 1, 50);
    gallery::HeldKey ctrl(VK_CONTROL);
    EXPECT_EQ(0, Trackbar_ScrollPos(WM_HSCROLL, 2, t, 1, 0)) << "Ctrl: ten page steps";
}

// A range of 0..6 over more pixels never slows by itself; Ctrl held makes
// each move count half.
TEST(CorvTrackbar, CtrlForcesTheSlowDrag)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND t = trackbar(h, 0, 20, 20, 260, 30, 0, 6, 0);
    POINT c = thumbCentre(t);
    Host::post(t, WM_LBUTTONDOWN, c.x, c.y);
    Host::post(t, WM_MOUSEMOVE, c.x + 40, c.y);
    const int plain = pos(t);
    EXPECT_EQ(40 * 6 / 233, plain) << "the plain drag follows the pointer";
    Host::post(t, WM_LBUTTONUP, c.x + 40, c.y, 0);
    c = thumbCentre(t);
    Host::post(t, WM_LBUTTONDOWN, c.x, c.y);
    Host::post(t, WM_MOUSEMOVE, c.x + 4, c.y, MK_CONTROL);
    EXPECT_EQ(plain + 2, pos(t)) << "4 pixels with Ctrl: (4 + 1) / 2 steps";
    Host::post(t, WM_LBUTTONUP, c.x + 4, c.y, 0);
}

TEST(CorvFader, HomeGoesToZeroAndWithCtrlToTheTop)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND f = h.add(Library::className("Fader"), FDRS_VERTICAL, 20, 20, 40, 200);
    SendMessageA(f, TRK_SETMIN, 0, -600);
    SendMessageA(f, TRK_SETMAX, 0, 60);
    SendMessageA(f, TRK_SETPOS, 1, -300);
    EXPECT_EQ(0, Fader_ScrollPos(WM_VSCROLL, 6, f, 1, 0));
    EXPECT_EQ(-600, Fader_ScrollPos(WM_VSCROLL, 7, f, 1, 0));
    EXPECT_EQ(-599, Fader_ScrollPos(WM_VSCROLL, 0, f, 1, 0)) << "vertical: code 0 raises";
    EXPECT_EQ(-533, Fader_ScrollPos(WM_VSCROLL, 2, f, 1, 0));
    EXPECT_EQ(-534, Fader_ScrollPos(WM_HSCROLL, 0, f, 1, 0)) << "horizontal: code 0 lowers";
    gallery::HeldKey ctrl(VK_CONTROL);
    EXPECT_EQ(60, Fader_ScrollPos(WM_VSCROLL, 6, f, 1, 0));
}

// Beside the channel above the cap a line step (0), in the channel a page
// step (2); below them 1 and 3.
TEST(CorvFader, ClicksBesideAndInTheChannel)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND f = h.add(Library::className("Fader"), FDRS_VERTICAL, 20, 20, 40, 200);
    struct Case {
        int x, y;
        const char* codes;
    } cases[] = {{2, 20, "9,0,8"}, {20, 20, "9,2,8"}, {2, 180, "9,1,8"}, {20, 180, "9,3,8"}};
    for (const Case& c : cases) {
        h.clear();
        Host::post(f, WM_LBUTTONDOWN, c.x, c.y);
        Host::post(f, WM_LBUTTONUP, c.x, c.y);
        EXPECT_EQ(c.codes, gallery::codeList(h.codes())) << c.x << "," << c.y;
    }
    EXPECT_EQ(50, pos(f));
    // Keys of a vertical fader: Up and Right raise, Home is 6.
    struct Key {
        WPARAM key;
        int code;
    } keys[] = {{VK_UP, 0}, {VK_RIGHT, 0}, {VK_DOWN, 1}, {VK_LEFT, 1}, {VK_HOME, 6}, {VK_END, 7}};
    for (const Key& k : keys) {
        h.clear();
        Host::key(f, k.key);
        ASSERT_FALSE(h.codes().empty());
        EXPECT_EQ(k.code, h.codes().front()) << k.key;
    }
}

TEST(CorvFader, RealDragMovesTheCapUp)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND f = h.add(Library::className("Fader"), FDRS_VERTICAL | FDRS_SCALE, 20, 20, 40, 200);
    POINT c = thumbCentre(f);
    Host::realDrag(f, c, POINT{c.x, c.y - 60}, 5);
    gallery::expectTrackedDrag(h.codes());
    EXPECT_EQ(WM_VSCROLL, h.log.front().message);
    // 60 pixels of a 180-pixel usable length over 0..100, upward.
    EXPECT_NEAR(50 + 60 * 100 / 180, pos(f), 2);
}

// A 91-pixel vertical fader with its scale: rungs at both ends of the
// usable length and interior rungs 10 pixels apart.
TEST(CorvFader, ScaleRungsAreTenPixelsApart)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND f = h.add(Library::className("Fader"), FDRS_VERTICAL | FDRS_SCALE | WS_DISABLED, 20, 20, 40, 91);
    guitest::Shot shot = guitest::capture(f);
    ASSERT_FALSE(shot.empty());
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const uint32_t want = (GetRValue(frame) << 16) | (GetGValue(frame) << 8) | GetBValue(frame);
    std::vector<int> rows;
    for (int y = 0; y < shot.height; ++y)
        if (shot.at(1, y) == want)
            rows.push_back(y);
    // Cap 20, inset 2: the channel runs from 8 to 83, 71 usable pixels.
    std::vector<int> expect = {9, 14, 24, 34, 44, 54, 64, 74, 80};
    EXPECT_EQ(gallery::codeList(expect), gallery::codeList(rows));
}
