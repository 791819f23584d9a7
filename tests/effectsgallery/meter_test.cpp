// The library's level meter: its scale maps, the levels, clip holds and
// peak holds set through its messages, what its value box shows, and the
// context menu of ranges.
#include <cmath>

#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

MeterState* stateOf(HWND m) { return reinterpret_cast<MeterState*>(GetWindowLongPtrA(m, GWLP_USERDATA)); }

// An instance meter drawn nowhere: the record the operations work on.
struct Instance {
    Instance(DWORD style, int w, int h)
    {
        RECT r{0, 0, w, h};
        MeterInst_Init(&m, style, &r, nullptr, 1);
    }
    ~Instance() { MeterInst_Deinit(&m); }
    MeterState m;
};

constexpr DWORD kLevelStyle = 0x781C;  // the compressor page's level meters

}  // namespace

// The dB map: full scale at the bar's end, the floor at its start, a level
// of exactly one unit at 3 pixels; a chosen range fills the visible length.
TEST(CorvMeter, DbToPixelAndBarLength)
{
    Instance in(MTRS_DB | MTRS_VERTICAL, 20, 200);
    MeterState& m = in.m;
    EXPECT_EQ(200, Meter_BarLength(&m, m.style));
    EXPECT_EQ(200, Meter_DbToPixel(&m, 1.0));
    EXPECT_EQ(0, Meter_DbToPixel(&m, 1.0 / 65536));
    EXPECT_EQ(2, Meter_DbToPixel(&m, 1.0 / 32768));
    EXPECT_NEAR(100, Meter_DbToPixel(&m, std::sqrt(1.0 / 32768)), 1);  // half the decades
    // -24 dB chosen: the scale stretches so that 1/16 lands at the start of
    // the visible 200 pixels.
    m.rangeDivisor = 16;
    const int L = Meter_BarLength(&m, m.style);
    EXPECT_GT(L, 200);
    EXPECT_NEAR(L - 200, Meter_DbToPixel(&m, 1.0 / 16), 2);
    EXPECT_EQ(L, Meter_DbToPixel(&m, 1.0));
    // Linear: the range divisor stretches by its share of full scale.
    Instance lin(MTRS_VERTICAL, 20, 200);
    lin.m.rangeDivisor = 16384;  // half of full scale
    EXPECT_NEAR(400, Meter_BarLength(&lin.m, lin.m.style), 1);
}

TEST(CorvMeter, LevelsClipHoldsAndChannels)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND m = h.add(Library::className("Meter"), kLevelStyle, 10, 10, 300, 30);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(32768, SendMessageA(m, MTR_GETMAXIMUM, 0, 0));
    EXPECT_EQ(2, SendMessageA(m, MTR_SETCHANNELS, 1, 3)) << "three channels give two";
    LONG in[2] = {1000, 40000};
    EXPECT_EQ(2, SendMessageA(m, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(in)));
    LONG out[2] = {};
    EXPECT_EQ(2, SendMessageA(m, MTR_GETLEVELS, MAKEWPARAM(0, 2), LPARAM(out)));
    EXPECT_EQ(1000, out[0]);
    EXPECT_EQ(32767, out[1]) << "a level above the clip level shows at full scale";
    SendMessageA(m, MTR_GETCLIPS, MAKEWPARAM(0, 2), LPARAM(out));
    EXPECT_EQ(1000, out[0]);
    EXPECT_EQ(40000, out[1]);
    EXPECT_EQ(0, SendMessageA(m, MTR_RESETCLIPS, 0, 0));
    SendMessageA(m, MTR_GETCLIPS, MAKEWPARAM(0, 2), LPARAM(out));
    EXPECT_EQ(32767, out[1]);
    // A negative level clears the channel; a single value sets channel 0.
    EXPECT_EQ(0, SendMessageA(m, MTR_SETLEVELS, 1, -1));
    EXPECT_EQ(0, SendMessageA(m, MTR_GETCLIPS, 0, 0));
    // Float mode: the clip level is 1.0 and the levels are float bits.
    EXPECT_EQ(400, SendMessageA(m, MTR_SETMAXIMUM, MAKEWPARAM(1, 1), 400));
    LONG maxBits = 0, mode = 0;
    SendMessageA(m, MTR_GETMAXIMUM, WPARAM(&mode), LPARAM(&maxBits));
    EXPECT_EQ(-1, mode);
    float f;
    memcpy(&f, &maxBits, sizeof f);
    EXPECT_FLOAT_EQ(1.0f / 400, f);
    EXPECT_EQ(0, SendMessageA(m, MTR_GETLEVELS, 0, 0)) << "a change of mode clears the levels";
    EXPECT_GT(SendMessageA(m, MTR_PREFERREDWIDTH, 0, 0), 2 * 2);
    EXPECT_EQ(16, SendMessageA(m, MTR_SETRANGE, 1, 16));
    EXPECT_EQ(16, SendMessageA(m, MTR_GETRANGE, 0, 0));
    EXPECT_EQ(LRESULT(kLevelStyle & 0xFFFF & ~MTRS_LABELS), SendMessageA(m, MTR_SETSTYLEBITS, MTRS_LABELS, 0));
}

// A clipped channel shows "Clip" on red in its value box until the box is
// clicked; the click resets it.
TEST(CorvMeter, ClipShowsInTheValueBoxUntilClicked)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND m = h.add(Library::className("Meter"), kLevelStyle, 10, 10, 300, 30, 101);
    SendMessageA(m, MTR_SETCHANNELS, 1, 2);
    LONG in[2] = {20000, 50000};
    SendMessageA(m, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(in));
    const MeterState* s = stateOf(m);
    ASSERT_GT(s->boxWidth, 0);
    auto redInBox = [&](int channelRow) {
        guitest::Shot shot = guitest::capture(m);
        int count = 0;
        for (int y = channelRow; y < channelRow + 10 && y < shot.height; ++y)
            for (int x = shot.width - s->boxWidth; x < shot.width; ++x)
                count += shot.at(x, y) == 0xFF0000;
        return count;
    };
    EXPECT_GT(redInBox(17), 10) << "the second channel clipped";
    EXPECT_EQ(0, redInBox(2)) << "the first did not";
    EXPECT_EQ("", guitest::shoot(h.window, "corv_meter_clipped"));
    Host::post(m, WM_LBUTTONDOWN, 300 - s->boxWidth / 2, 22);
    Host::post(m, WM_LBUTTONUP, 300 - s->boxWidth / 2, 22, 0);
    UpdateWindow(m);
    EXPECT_EQ(0, redInBox(17)) << "the click reset the clip hold";
}

// A single loud level leaves a peak marker that stays the hold time.
TEST(CorvMeter, PeakMarkerHoldsThenFalls)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND m = h.add(Library::className("Meter"), MTRS_DB | MTRS_HOLDPEAKS, 10, 10, 300, 16);
    SendMessageA(m, MTR_SETLEVELS, 1, 30000);
    const MeterState* s = stateOf(m);
    const int loud = s->channel[0].levelPixel;
    SendMessageA(m, MTR_SETLEVELS, 1, 300);
    EXPECT_EQ(loud, s->channel[0].peakPixel);
    EXPECT_LT(s->channel[0].levelPixel, loud);
    Host::pump(int(Meter_HoldTime()) + 200);
    InvalidateRect(m, nullptr, FALSE);
    UpdateWindow(m);
    EXPECT_EQ(s->channel[0].levelPixel, s->channel[0].peakPixel) << "after the hold the marker follows the level";
    EXPECT_EQ(700u, Meter_HoldTime());
}

// The menu lists the ranges the maximum allows and checks the full one.
TEST(CorvMeter, MenuOffersTheRangesOfTheMaximum)
{
    NEED_DISPLAY();
    HMENU bar = LoadMenuA(Library::module(), MAKEINTRESOURCEA(161));
    ASSERT_NE(nullptr, bar);
    HMENU popup = GetSubMenu(bar, 0);
    Instance in(MTRS_DB | MTRS_MOUSE, 200, 20);
    Meter_PrepareMenu(&in.m, popup);
    EXPECT_EQ(UINT(-1), GetMenuState(popup, 40007, MF_BYCOMMAND)) << "-120 dB needs a larger maximum";
    EXPECT_EQ(UINT(-1), GetMenuState(popup, 40008, MF_BYCOMMAND));
    EXPECT_TRUE(GetMenuState(popup, 40006, MF_BYCOMMAND) & MF_CHECKED) << "-90 dB is the full range";
    EXPECT_FALSE(GetMenuState(popup, 40002, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(UINT(-1), GetMenuState(popup, 40011, MF_BYCOMMAND)) << "no value box, no Reset Clip";
    EXPECT_EQ(40001u, GetMenuItemID(popup, 0));
    DestroyMenu(bar);
    Meter_MenuCommand(&in.m, 40002);
    EXPECT_EQ(16, in.m.rangeDivisor);
    Meter_MenuCommand(&in.m, 40006);  // the whole range again
    EXPECT_EQ(0, in.m.rangeDivisor);
    Meter_MenuCommand(&in.m, 40012);
    EXPECT_TRUE(in.m.style & MTRS_HOLDPEAKS);
}
