// The level meter as hosts feed it: levels by message, pictures of what it
// shows taken through WM_PRINTCLIENT and the instance's Draw, the clip
// label, the hold lines and the plug-in meter class.
#include <gtest/gtest.h>
#include <thread>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;

namespace {

// Full red or full green counts as lit. That takes in yellow and white as well, so the test tells
// a lit bar from a dark one, not from a white background.
bool bright(COLORREF c) { return GetRValue(c) == 255 || GetGValue(c) == 255; }
bool black(COLORREF c) { return c == RGB(0, 0, 0); }

// What the window shows, as a picture of its client area.
void shot(HWND w, Picture& pic) { SendMessageA(w, WM_PRINTCLIENT, (WPARAM)pic.dc(), PRF_CLIENT); }

// One pixel column, read from the top down. blackRow stays -1 when the column has no black pixel,
// and all bright rows are then counted in litBelow.
struct Column {
    int blackRow = -1;   // the level line
    int litAbove = 0;    // bright rows above it (hold lines)
    int litBelow = 0;    // bright rows below it
};

// Makes two passes, because rows can be sorted into above and below only once the level line is
// known. The topmost black pixel is taken as that line. Callers pass the bottom of the label band
// as top, since the red of a clip label would otherwise count as lit rows.
Column column(const Picture& pic, int x, int top)
{
    Column c;
    for (int y = top; y < pic.height(); ++y)
        if (black(pic.at(x, y))) {
            c.blackRow = y;
            break;
        }
    for (int y = top; y < pic.height(); ++y) {
        if (y == c.blackRow || !bright(pic.at(x, y)))
            continue;
        if (c.blackRow < 0 || y > c.blackRow)
            ++c.litBelow;
        else
            ++c.litAbove;
    }
    return c;
}

// The band as a label with the text on red would show it.
bool bandShowsOnRed(const Picture& pic, const RECT& band, const char* text)
{
    // Draws the label afresh with the meter's font and compares it pixel by pixel, so one
    // differing pixel inside the band is enough to fail.
    Picture expected(pic.width(), pic.height());
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(expected.dc(), &band, red);
    DeleteObject(red);
    // The brush is created here and so deleted here, while the font is only selected and later
    // swapped back for the old object.
    HGDIOBJ old = SelectObject(expected.dc(), YqGetUIFont(110));
    // Without transparent mode the text would be drawn on boxes of the background colour and cover
    // the red.
    SetBkMode(expected.dc(), TRANSPARENT);
    SetTextColor(expected.dc(), GetSysColor(COLOR_WINDOWTEXT));
    RECT r = band;
    DrawTextA(expected.dc(), text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(expected.dc(), old);
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (pic.at(x, y) != expected.at(x, y))
                return false;
    return true;
}

// Counts pure red only; each comparison adds 0 or 1.
int redPixels(const Picture& pic, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += pic.at(x, y) == RGB(255, 0, 0);
    return n;
}

const DWORD kLabelled = YQMS_VERTICAL | YQMS_LABELS | YQMS_LABELTEXT | YQMS_DBSCALE;

}  // namespace

TEST(Meter, WindowALevelAboveFullScaleShowsClipUntilReset)
{
    NEED_DISPLAY();
    Host h;
    HWND m = h.add(YQKRN_METER_CLASS, kLabelled, 10, 10, 50, 200);
    ASSERT_TRUE(m);
    // With wParam 0 the level travels in lParam itself. The bar level is limited to 32767 while
    // the held maximum keeps the full 40000, and it is this maximum that the label shows as
    // "Clip".
    EXPECT_EQ(SendMessageA(m, YQMM_SETLEVELS, 0, 40000), 32767) << "the bar stops at the clip level";
    EXPECT_EQ(SendMessageA(m, YQMM_GETMAXIMA, 0, 0), 40000);
    Picture pic(50, 200);
    shot(m, pic);
    // The band is as high as " -00.0" plus 2.
    SIZE text;
    YqGetTextExtent(YqGetUIFont(110), " -00.0", 0, &text);
    // The label comparison and the first row of the bar are both taken from this rectangle, so it
    // has to match the meter's own band to the pixel.
    const RECT band{0, 0, 50, text.cy + 2};
    EXPECT_TRUE(bandShowsOnRed(pic, band, "Clip"));
    const Column c = column(pic, 25, band.bottom);
    EXPECT_EQ(c.blackRow, band.bottom) << "full scale is the top of the bar";
    // A click on the band resets the clip memory: the label shows the level.
    Host::click(m, 25, band.bottom / 2);
    // The held maximum falls back to the level still on show, 32767, and not to 0.
    EXPECT_EQ(SendMessageA(m, YQMM_GETMAXIMA, 0, 0), 32767);
    shot(m, pic);
    EXPECT_EQ(redPixels(pic, band), 0);
    // Levels below the clip level show their dB value, never red.
    for (LONG level : {16384L, 0L}) {
        // Sets the held maximum directly, so the label changes without a new level. 0 is among the
        // values because it has no finite decibel value.
        SendMessageA(m, YQMM_SETMAXIMA, 0, level);
        shot(m, pic);
        EXPECT_EQ(redPixels(pic, band), 0) << level;
    }
}

TEST(Meter, WindowLevelMessagesResetAndLimit)
{
    NEED_DISPLAY();
    Host h;
    HWND m = h.add(YQKRN_METER_CLASS, kLabelled | YQMS_HOLDPEAKS, 10, 10, 50, 200);
    EXPECT_EQ(SendMessageA(m, YQMM_SETCHANNELS, 0, 5), 2) << "two channels at the most";
    EXPECT_EQ(SendMessageA(m, YQMM_SETCHANNELS, 0, 0), 1) << "one at the least";
    SendMessageA(m, YQMM_SETCHANNELS, 0, 2);
    const LONG three[3] = {1000, 2000, 3000};
    // Here lParam is the address of an array instead of a level. The answer is the number of
    // channels served: 2 of the 3 offered.
    EXPECT_EQ(SendMessageA(m, YQMM_SETLEVELS, MAKEWPARAM(0, 3), (LPARAM)three), 2);
    // No stored level is negative, so -1 tells an untouched slot from one that was written with 0.
    LONG back[3] = {-1, -1, -1};
    EXPECT_EQ(SendMessageA(m, YQMM_GETLEVELS, MAKEWPARAM(0, 3), (LPARAM)back), 2);
    EXPECT_EQ(back[0], 1000);
    EXPECT_EQ(back[1], 2000);
    EXPECT_EQ(back[2], -1) << "only the channels that exist";
    // A negative level resets the channel, holds and clip memory included.
    SendMessageA(m, YQMM_SETLEVELS, 0, 40000);
    // The 40000 before it gives the reset a level and a clip memory to clear; on a fresh meter the
    // zeros below would prove nothing.
    SendMessageA(m, YQMM_SETLEVELS, 0, -1);
    EXPECT_EQ(SendMessageA(m, YQMM_GETLEVELS, 0, 0), 0);
    EXPECT_EQ(SendMessageA(m, YQMM_GETMAXIMA, 0, 0), 0);
    EXPECT_EQ(SendMessageA(m, YQMM_SETMAXIMA, 0, -5), 0) << "a negative held maximum stores 0";
    // The range: at least 2; the floor divisor 0 or inside the range.
    EXPECT_EQ(SendMessageA(m, YQMM_SETRANGE, 0, 0), 2);
    // The range has to be set before the floors are tried, because each divisor is judged against
    // it.
    EXPECT_EQ(SendMessageA(m, YQMM_SETRANGE, 0, 32768), 32768);
    EXPECT_EQ(SendMessageA(m, YQMM_GETRANGE, 0, 0), 32768);
    struct Case {
        LONG d, stored;
    } floors[] = {{1024, 1024}, {32768, 0}, {-4, 0}, {1, 0}, {40000, 0}, {16, 16}};
    // With the range at 32768, 16 and 1024 lie inside and are kept. 1 is too small, -4 is
    // negative, and 32768 and 40000 are not below the range, so all four store 0.
    for (const Case& c : floors)
        EXPECT_EQ(SendMessageA(m, YQMM_SETFLOOR, 0, c.d), c.stored) << c.d;
    EXPECT_EQ(SendMessageA(m, YQMM_GETSTYLE, 0, 0), (LRESULT)(kLabelled | YQMS_HOLDPEAKS));
    // Setting a style answers the one it replaces, so the peak hold bit is already missing from
    // the expected value after the first exchange: the style read above had it, and this call
    // returns what was in force before.
    EXPECT_EQ(SendMessageA(m, YQMM_SETSTYLE, YQMS_HOLDPEAKS, 0), (LRESULT)kLabelled);
}

TEST(Meter, WindowTheLabelFormatTakesOneNumberOnly)
{
    NEED_DISPLAY();
    Host h;
    HWND m = h.add(YQKRN_METER_CLASS, kLabelled, 10, 10, 50, 200);
    struct Case {
        const char* given;
        const char* kept;
    } cases[] = {{"%.2f", "%.2f"}, {"%5.0f dB", "%5.0f dB"}, {"%s", "%.1f"},       {"%n", "%.1f"},
                 {"%f %f", "%.1f"}, {"100%%", "%.1f"},      {"%+.1e%%", "%+.1e%%"}, {"%.1f%", "%.1f"}};
    // One floating-point conversion is the condition: %s would take the number for a pointer, %n
    // would write through it, and a second %f would read an argument that is not there. "%%" is
    // plain text, so "%+.1e%%" passes while "100%%" has no conversion at all. A refused format
    // falls back to "%.1f" and not to the last one kept, as "%s" right after "%5.0f dB" shows.
    for (const Case& c : cases) {
        SendMessageA(m, YQMM_SETFORMAT, 0, (LPARAM)c.given);
        char back[32] = "";
        // The answer is the buffer size passed in wParam, not the length of the text.
        EXPECT_EQ(SendMessageA(m, YQMM_GETFORMAT, sizeof(back), (LPARAM)back), (LRESULT)sizeof(back));
        EXPECT_STREQ(back, c.kept) << c.given;
        Picture pic(50, 200);
        SendMessageA(m, YQMM_SETMAXIMA, 0, 16000);
        shot(m, pic);  // paints with the kept format
    }
    EXPECT_GT(SendMessageA(m, YQMM_LABELWIDTH, 0, 0), 0);
}

TEST(Meter, WindowBarsHoldLinesAndTheLowestLevel)
{
    NEED_DISPLAY();
    Host h;
    // Whole range shown on a dB scale without a label band: the scale is the
    // whole height.
    HWND m = h.add(YQKRN_METER_CLASS, YQMS_VERTICAL | YQMS_DBSCALE | YQMS_HOLDPEAKS, 10, 10, 20, 150);
    Picture pic(20, 150);
    SendMessageA(m, YQMM_SETLEVELS, 0, 1);
    shot(m, pic);
    Column c = column(pic, 10, 0);
    // Position 3 counts from the bottom of 150 rows: the level line is row 147, and rows 148 and
    // 149 are the two lit ones below it.
    EXPECT_EQ(c.blackRow, 150 - 3) << "a level of 1 reaches position 3";
    EXPECT_EQ(c.litBelow, 2);
    SendMessageA(m, YQMM_SETLEVELS, 0, 0);
    shot(m, pic);
    c = column(pic, 10, 0);
    EXPECT_EQ(c.blackRow, -1) << "a level of 0 lights nothing";
    EXPECT_EQ(c.litBelow, 0);
    // A peak falls back to the level 700 ms after it was taken.
    SendMessageA(m, YQMM_SETLEVELS, 0, 30000);
    shot(m, pic);
    // The bar drops to 300 at once while the peak line stays up at 30000, so column() finds one
    // bright row above the black one.
    SendMessageA(m, YQMM_SETLEVELS, 0, 300);
    shot(m, pic);
    c = column(pic, 10, 0);
    EXPECT_EQ(c.litAbove, 1) << "the peak line";
    // 900 ms leaves a margin of 200 ms over the hold time.
    Host::pump(900);
    shot(m, pic);
    c = column(pic, 10, 0);
    EXPECT_EQ(c.litAbove, 0) << "the hold time passed";
    // A level of 0 drops the hold line at once.
    SendMessageA(m, YQMM_SETLEVELS, 0, 30000);
    shot(m, pic);
    SendMessageA(m, YQMM_SETLEVELS, 0, 0);
    shot(m, pic);
    c = column(pic, 10, 0);
    // With no level line blackRow is -1 and a leftover hold line would be counted in litBelow, so
    // the sum of both counters is checked.
    EXPECT_EQ(c.litAbove + c.litBelow, 0);
}

TEST(Meter, InstanceDrawsAtItsPlaceAndNothingWithoutSize)
{
    NEED_DISPLAY();
    Host h;
    // The caller owns the instance's memory: the library gives the size, the block starts zeroed,
    // and it has to stay in place until MeterInst_Deinit.
    std::vector<BYTE> memory(MeterInst_GetSize(), 0);
    RECT r{0, 0, 30, 100};
    ASSERT_TRUE(MeterInst_Init(memory.data(), YQMS_VERTICAL | YQMS_DBSCALE, &r, h.window, 3));
    Picture pic(80, 140);
    // The 30 x 100 rectangle given to MeterInst_Init does not yet make anything appear; the
    // picture stays white until MeterInst_Move sets the place.
    MeterInst_Draw(memory.data(), pic.dc(), nullptr, 0);
    EXPECT_EQ(pic.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(pic.rowsWith(RGB(255, 255, 255)).size(), 140u) << "an empty rectangle draws nothing";
    RECT at{40, 20, 70, 120};
    MeterInst_Move(memory.data(), &at);
    MeterInst_Message(memory.data(), YQMM_SETLEVELS, 0, 32767);
    MeterInst_Draw(memory.data(), pic.dc(), nullptr, 0);
    // Columns 39 and 70 are the first ones outside the rectangle, since the right edge of a RECT
    // is exclusive; 55 is its middle.
    EXPECT_EQ(pic.at(39, 60), RGB(255, 255, 255));
    EXPECT_EQ(pic.at(70, 60), RGB(255, 255, 255));
    EXPECT_TRUE(bright(pic.at(55, 60))) << "lit at full level";
    EXPECT_EQ(MeterInst_Message(memory.data(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    MeterInst_Deinit(memory.data());
}

TEST(Meter, RegistrationPluginMeterClassLivesWithItsWindow)
{
    NEED_DISPLAY();
    Host h;
    // A window class belongs to the module that registered it unless it is global, so the lookups
    // need the DLL's handle. GetModuleHandle adds no reference, so there is nothing to release.
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    WNDCLASSA wc{};
    EXPECT_FALSE(CreateDummyPluginMeter(nullptr));
    // Asked after the refused call, to show that a null parent leaves no class behind.
    EXPECT_FALSE(GetClassInfoA(kernel, YQCTLLIB_METER_CLASS, &wc));
    EXPECT_TRUE(CreateDummyPluginMeter(h.window));
    EXPECT_TRUE(GetClassInfoA(kernel, YQCTLLIB_METER_CLASS, &wc));
    HWND child = FindWindowExA(h.window, nullptr, YQCTLLIB_METER_CLASS, nullptr);
    ASSERT_TRUE(child);
    EXPECT_FALSE(IsWindowEnabled(child));
    // The window has to go before the class, because Windows does not unregister a class that
    // still has windows.
    EXPECT_TRUE(DestroyDummyPluginMeter());
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(GetClassInfoA(kernel, YQCTLLIB_METER_CLASS, &wc));
    // The kernel's own meter class stays.
    EXPECT_TRUE(GetClassInfoA(kernel, YQKRN_METER_CLASS, &wc));
}

TEST(Meter, WindowScreenshotsOfEveryLook)
{
    NEED_DISPLAY();
    Host h(420, 260, "Meters");
    struct Look {
        DWORD style;
        RECT r;
        DWORD channels;
        LONG levels[2];
    } looks[] = {
        {kLabelled | YQMS_SCALELABELS | YQMS_GAP, {10, 10, 70, 230}, 2, {20000, 40000}},
        {kLabelled | YQMS_GRADIENT | YQMS_HOLDPEAKS, {80, 10, 110, 230}, 1, {9000, 0}},
        {YQMS_VERTICAL | YQMS_LABELS | YQMS_DBSCALE | YQMS_GAP | YQMS_WIDEGAP, {120, 10, 160, 230}, 2, {3000, 25000}},
        {YQMS_LABELS | YQMS_LABELTEXT | YQMS_DBSCALE | YQMS_SCALELABELS, {170, 10, 410, 50}, 1, {12000, 0}},
        {YQMS_DBSCALE | YQMS_GAP | YQMS_GRADIENT, {170, 60, 410, 90}, 2, {30000, 500}},
        {YQMS_REDUCTION | YQMS_LABELS | YQMS_LABELTEXT | YQMS_DBSCALE, {170, 100, 410, 125}, 1, {16000, 0}},
    };
    std::vector<guitest::Control> named;
    int id = 400;
    for (const Look& l : looks) {
        // The looks hold edges while add() is given width and height, hence the differences. The
        // same id goes to the control and then into the list of names, so it may advance only
        // after both uses.
        HWND m = h.add(YQKRN_METER_CLASS, l.style, l.r.left, l.r.top, l.r.right - l.r.left, l.r.bottom - l.r.top, id);
        ASSERT_TRUE(m);
        SendMessageA(m, YQMM_SETCHANNELS, 0, l.channels);
        SendMessageA(m, YQMM_SETLEVELS, MAKEWPARAM(1, 2), (LPARAM)l.levels);
        named.push_back(guitest::Control(id++));
    }
    EXPECT_EQ(guitest::shoot(h.window, "meters", named), "");
}

namespace {

// The UINT fields hold what GetMenuState returns: the item's flags, or (UINT)-1 for an item that
// is not in the menu, a value with every flag bit set.
struct MenuSeen {
    bool shown = false;
    int count = 0;
    UINT minus90 = 0, minus120 = 0, minus138 = 0, holdPeaks = 0;
};

// Waits for the meter's popup menu, reads its items, then presses the keys
// (real input) that pick an item or close it.
MenuSeen driveMenu(std::vector<WORD> keys)
{
    // Runs on a second thread, because the test's own thread is held in the menu's message loop
    // until the menu closes. If no menu shows within about five seconds, the result comes back
    // with shown still false.
    MenuSeen seen;
    HWND popup = nullptr;
    for (int waited = 0; waited < 5000 && !popup; waited += 20) {
        // "#32768" is the window class that Windows uses for popup menus.
        HWND w = FindWindowA("#32768", nullptr);
        if (w && IsWindowVisible(w))
            popup = w;
        else
            Sleep(20);
    }
    if (!popup)
        return seen;
    seen.shown = true;
    // Everything is read before the first key goes out, since a key may close the menu and end the
    // life of its handle.
    HMENU menu = (HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0);
    seen.count = GetMenuItemCount(menu);
    seen.minus90 = GetMenuState(menu, 40006, MF_BYCOMMAND);
    seen.minus120 = GetMenuState(menu, 40007, MF_BYCOMMAND);
    seen.minus138 = GetMenuState(menu, 40008, MF_BYCOMMAND);
    seen.holdPeaks = GetMenuState(menu, 40012, MF_BYCOMMAND);
    for (WORD k : keys) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = k;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        // Gives the menu time to act on one key before the next arrives.
        Sleep(60);
    }
    for (int waited = 0; waited < 3000 && IsWindowVisible(popup); waited += 20)
        Sleep(20);
    // The last resort when the keys did not close the menu: left open, it would keep the test's
    // thread waiting in its SendMessage.
    if (IsWindowVisible(popup))
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    return seen;
}

}  // namespace

TEST(Meter, MenuRangesByTheFullScaleAndTheChosenFloor)
{
    NEED_DISPLAY();
    Host h;
    HWND m = h.add(YQKRN_METER_CLASS, kLabelled | YQMS_MENU | YQMS_HOLDPEAKS, 10, 10, 50, 200);
    // SendInput delivers keys to the foreground window, so the host has to be in front before a
    // menu is driven.
    SetForegroundWindow(h.window);
    POINT at{25, 100};
    // WM_CONTEXTMENU carries screen coordinates.
    ClientToScreen(m, &at);
    // Escape closes the menu: R = 32768 lists the ranges down to -90 dB,
    // which carries the check mark while the whole range shows.
    MenuSeen seen;
    // The thread has to start before the message is sent, because SendMessage returns only after
    // the menu is closed. seen is read after join(), when the thread no longer writes to it.
    std::thread driver([&] { seen = driveMenu({VK_ESCAPE}); });
    SendMessageA(m, WM_CONTEXTMENU, (WPARAM)m, MAKELPARAM(at.x, at.y));
    driver.join();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.count, 12) << "Reset Clip, a separator, six ranges, a separator and three switches";
    EXPECT_TRUE(seen.minus90 & MF_CHECKED);
    EXPECT_EQ(seen.minus120, (UINT)-1) << "removed";
    EXPECT_EQ(seen.minus138, (UINT)-1) << "removed";
    EXPECT_TRUE(seen.holdPeaks & MF_CHECKED);
    // With the floor at 1024, picking "-90 to 0 dB" shows the whole range:
    // the floor becomes 0, not 32768.
    SendMessageA(m, YQMM_SETFLOOR, 0, 1024);
    std::thread picker([&] {
        // Nothing is highlighted at first and the arrow keys skip separators: the first Down lands
        // on Reset Clip, the next six walk through the ranges, and the seventh press is on the
        // last one, -90 dB.
        seen = driveMenu({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    });
    SendMessageA(m, WM_CONTEXTMENU, (WPARAM)m, MAKELPARAM(at.x, at.y));
    picker.join();
    ASSERT_TRUE(seen.shown);
    // The flags were read before the keys were pressed, so they show the menu as it was with the
    // floor at 1024.
    EXPECT_FALSE(seen.minus90 & MF_CHECKED);
    EXPECT_EQ(SendMessageA(m, YQMM_GETFLOOR, 0, 0), 0);
}
