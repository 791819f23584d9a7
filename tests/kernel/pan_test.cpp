// The surround pan pad as a user drives it: gains by zone, the puck dragged
// with posted mouse input, keyboard steps across the zones, speakers
// switched off by clicks, and the position text.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;

namespace {

std::vector<LONG> values(HWND p)
{
    std::vector<LONG> v(8, -1);
    SendMessageA(p, YQPM_GETVALUES, 0, (LPARAM)v.data());
    return v;
}

tPANSTATE state(HWND p)
{
    tPANSTATE s{};
    SendMessageA(p, YQPM_GETSTATE, 0, (LPARAM)&s);
    return s;
}

void place(HWND p, double x, double y, DWORD zone)
{
    tPANSTATE s = state(p);
    s.x = x;
    s.y = y;
    s.zone = zone;
    s.zoneToggles = 0;
    SendMessageA(p, YQPM_SETSTATE, 0, (LPARAM)&s);
}

std::string text(HWND p)
{
    char buffer[128] = "";
    SendMessageA(p, YQPM_GETTEXT, 0, (LPARAM)buffer);
    return buffer;
}

// A pad of 200 x 200 pixels: the puck is 20 across, speaker icons 25 (the
// corners 53); every side has its corners, so its inner band runs from 25
// to 53 pixels in, and the band's middle line lies 39 pixels in.
constexpr int kSize = 200, kBandLine = 39;

}  // namespace

TEST(Pan, GainsANewControlSoundsEverySpeakerByItsDistance)
{
    NEED_DISPLAY();
    Host h;
    HWND p = h.add(YQKRN_PAN_CLASS, 0, 10, 10, kSize, kSize);
    ASSERT_TRUE(p);
    // Bit order: front-left, front, front-right, right, rear-right, rear,
    // rear-left, left: corners at sqrt(2) of sqrt(8), edges at 1 of sqrt(5).
    const LONG edge = (LONG)(100 * (1 - 1 / sqrt(5.0))), corner = (LONG)(100 * (1 - sqrt(2.0) / sqrt(8.0)));
    EXPECT_EQ(edge, 55);
    EXPECT_EQ(corner, 50);
    EXPECT_EQ(values(p), (std::vector<LONG>{corner, edge, corner, edge, corner, edge, corner, edge}));
    EXPECT_EQ(SendMessageA(p, YQPM_GETVALUES, MAKEWPARAM(0, 2), 0), edge);
    EXPECT_EQ(state(p).zone, 0u);
    EXPECT_EQ(text(p), "Center, Center");
    // Slots beyond the present speakers read 0.
    SendMessageA(p, YQPM_SETPRESENT, 0, YQPAN_FRONTLEFT | YQPAN_FRONTRIGHT);
    EXPECT_EQ(values(p)[1], corner);
    EXPECT_EQ(SendMessageA(p, YQPM_GETVALUES, MAKEWPARAM(0, 2), 0), corner);
    EXPECT_EQ(SendMessageA(p, YQPM_GETVALUES, MAKEWPARAM(0, 5), 0), 0);
}

TEST(Pan, DragThePuckOnTheInnerLeftBandSilencesTheOtherSides)
{
    NEED_DISPLAY();
    Host h;
    HWND p = h.add(YQKRN_PAN_CLASS, 0, 10, 10, kSize, kSize);
    Host::mouse(p, WM_LBUTTONDOWN, kSize / 2, kSize / 2);
    EXPECT_EQ(GetCapture(), p);
    Host::mouse(p, WM_MOUSEMOVE, kBandLine, kSize / 2);
    EXPECT_EQ(state(p).zone, 1u);
    // A tooltip follows the puck and names its position.
    HWND tip = FindWindowA(TOOLTIPS_CLASSA, nullptr);
    ASSERT_TRUE(tip);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), h.window) << "owned by the pad's top-level window";
    char said[96] = "";
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = p;
    tool.uId = (UINT_PTR)p;
    tool.lpszText = said;
    SendMessageA(tip, TTM_GETTEXTA, sizeof(said), (LPARAM)&tool);
    char expected[96] = "";
    SendMessageA(p, YQPM_GETTEXT, 0, (LPARAM)expected);
    EXPECT_STREQ(said, expected);
    EXPECT_EQ(strncmp(said, "Left: ", 6), 0) << said;
    const std::vector<LONG> v = values(p);
    for (int i : {1, 2, 3, 4, 5})
        EXPECT_EQ(v[i], 0) << "speaker " << i;
    for (int i : {0, 6, 7})
        EXPECT_GT(v[i], 0) << "speaker " << i;
    // Escape brings the puck back to where the drag began.
    PostMessageA(p, WM_KEYDOWN, VK_ESCAPE, 1);
    Host::pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(IsWindow(tip)) << "the tooltip goes with the drag";
    EXPECT_EQ(state(p).zone, 0u);
    EXPECT_EQ(values(p)[1], 55);
    const std::vector<int> codes = h.codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), YQSB_PRESS);
    EXPECT_EQ(codes[1], YQSB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], YQSB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), YQSB_ENDSCROLL);
    const controltest::Note* n = h.last(YQSB_THUMBTRACK);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->values.size(), 8u);
    EXPECT_EQ(n->mask, 0xFFu);
}

TEST(Pan, KeysStepsMoveAcrossTheZones)
{
    NEED_DISPLAY();
    Host h;
    HWND p = h.add(YQKRN_PAN_CLASS, 0, 10, 10, kSize, kSize);
    struct Case {
        double x, y;
        DWORD zone;
        WPARAM key;
        bool ctrl;
        double x2, y2;
        DWORD zone2;
        int code;
    } cases[] = {
        {-0.985, 0, 0, VK_LEFT, false, -1, 0, 1, 10},     // past the edge: the inner left band
        {0, 0, 0, VK_PRIOR, false, -0.1, 0, 0, 16},       // Page Up moves left
        {0, 0, 0, VK_PRIOR, true, 0, -0.1, 0, 14},        // with Ctrl, front
        {0, 0, 0, VK_NEXT, true, 0, 0.1, 0, 15},
        {0, 0, 0, VK_DOWN, false, 0, 0.01, 0, 13},
        {-1, 0.5, 1, VK_RIGHT, false, -0.99, 0.5, 0, 12}, // from the band back inside
        {-1, 0.5, 1, VK_LEFT, false, -1, 0.5, 5, 10},     // to the outer band
        {-1, -0.985, 1, VK_UP, false, -1, -1, 9, 11},     // into the corner
        {-1, -1, 9, VK_RIGHT, false, -0.99, -1, 3, 12},   // out of the corner
        {0.3, -1, 3, VK_UP, false, 0.3, -1, 7, 11},
        {0.3, -1, 7, VK_UP, false, 0.3, -1, 7, 11},       // nothing beyond the outer band
    };
    for (const Case& c : cases) {
        place(p, c.x, c.y, c.zone);
        h.log.clear();
        if (c.ctrl) {
            controltest::HeldKey ctrl(VK_CONTROL);
            SendMessageA(p, WM_KEYDOWN, c.key, 1);
        } else {
            SendMessageA(p, WM_KEYDOWN, c.key, 1);
        }
        const tPANSTATE s = state(p);
        EXPECT_NEAR(s.x, c.x2, 1e-9) << c.x << "," << c.y << " zone " << c.zone << " key " << c.key;
        EXPECT_NEAR(s.y, c.y2, 1e-9) << c.x << "," << c.y << " zone " << c.zone << " key " << c.key;
        EXPECT_EQ(s.zone, c.zone2) << c.x << "," << c.y << " zone " << c.zone << " key " << c.key;
        ASSERT_FALSE(h.log.empty());
        EXPECT_EQ(h.log[0].scroll, c.code);
    }
    // Without the front-left speaker its corner cannot be entered.
    SendMessageA(p, YQPM_SETPRESENT, 0, 0xFE);
    place(p, -0.985, -1, 3);
    SendMessageA(p, WM_KEYDOWN, VK_LEFT, 1);
    EXPECT_EQ(state(p).zone, 3u);
    EXPECT_NEAR(state(p).x, -1, 1e-9);
}

TEST(Pan, SpeakersAClickMutesInTheInnerAreaAndTogglesInABand)
{
    NEED_DISPLAY();
    Host h;
    HWND p = h.add(YQKRN_PAN_CLASS, 0, 10, 10, kSize, kSize);
    // The front speaker's icon sits on the front band's middle line.
    Host::click(p, kSize / 2, kBandLine);
    EXPECT_EQ(SendMessageA(p, YQPM_GETMUTES, 0, 0), YQPAN_FRONT);
    EXPECT_EQ(values(p)[1], 0);
    Host::click(p, kSize / 2, kBandLine);
    EXPECT_EQ(SendMessageA(p, YQPM_GETMUTES, 0, 0), 0);
    // In the front band (the puck aside) the click toggles the speaker for
    // that zone only.
    place(p, 0.5, -1, 3);
    EXPECT_GT(values(p)[1], 0);
    Host::click(p, kSize / 2, kBandLine);
    EXPECT_EQ(SendMessageA(p, YQPM_GETTOGGLES, 0, 0), YQPAN_FRONT);
    EXPECT_EQ(SendMessageA(p, YQPM_GETMUTES, 0, 0), 0);
    EXPECT_EQ(values(p)[1], 0);
    SendMessageA(p, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(state(p).zone, 0u);
    EXPECT_EQ(SendMessageA(p, YQPM_GETTOGGLES, 0, 0), 0) << "forgotten with the zone";
    // The sounding mask of a position sets toggles and mutes back.
    tPANPOSITION pos{0, -1, 3, YQPAN_FRONTLEFT | YQPAN_FRONTRIGHT};
    SendMessageA(p, YQPM_SETPOSITION, 0, (LPARAM)&pos);
    tPANPOSITION back{};
    SendMessageA(p, YQPM_GETPOSITION, 0, (LPARAM)&back);
    EXPECT_EQ(back.zone, 3u);
    EXPECT_EQ(back.sounding, (DWORD)(YQPAN_FRONTLEFT | YQPAN_FRONTRIGHT));
}

TEST(Pan, TextPositionTextByQuadrant)
{
    NEED_DISPLAY();
    Host h;
    HWND p = h.add(YQKRN_PAN_CLASS, 0, 10, 10, kSize, kSize);
    struct Case {
        double x, y;
        const char* text;
    } cases[] = {
        {-0.5, -0.25, "Left: 50 %, Front: 25 %"}, {-0.5, 0.25, "Left: 50 %, Rear: 25 %"},
        {-0.999, 0, "Left: 99 %, Center"},       {0.3, -0.7, "Right: 30 %, Front: 70 %"},
        {0.3, 0.7, "Right: 30 %, Rear: 70 %"},   {1, 0, "Right: 100 %, Center"},
        {0, -0.4, "Center, Front: 40 %"},        {0.004, 0.4, "Center, Rear: 40 %"},
    };
    for (const Case& c : cases) {
        place(p, c.x, c.y, 0);
        EXPECT_EQ(text(p), c.text);
    }
}

TEST(Pan, InstanceReportsToItsProcedureAndDraws)
{
    NEED_DISPLAY();
    Host h;
    static std::vector<int> codes;
    static std::vector<LONG> last;
    codes.clear();
    auto proc = [](void*, int id, LONG_PTR word, int code, const LONG* v, DWORD mask) {
        EXPECT_EQ(id, 6);
        EXPECT_EQ(word, (LONG_PTR)12);
        EXPECT_EQ(mask, 0xFFu);
        codes.push_back(code);
        last.assign(v, v + 8);
    };
    std::vector<BYTE> memory(PanInst_GetSize(), 0);
    RECT r{0, 0, kSize, kSize};
    ASSERT_TRUE(PanInst_Init(memory.data(), 0, &r, h.window, 6, proc, 12));
    PanInst_Message(memory.data(), WM_KEYDOWN, VK_NEXT, 1);
    PanInst_Message(memory.data(), WM_KEYUP, VK_NEXT, 1);
    EXPECT_EQ(codes, (std::vector<int>{YQPAN_PAGERIGHT, YQSB_ENDSCROLL}));
    ASSERT_EQ(last.size(), 8u);
    EXPECT_GT(last[3], 55) << "the right speaker is nearer";
    EXPECT_LT(last[7], 55);
    controltest::Picture pic(kSize, kSize);
    PanInst_Draw(memory.data(), pic.dc());
    const COLORREF puck = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(pic.at(kSize / 2 + 1, kSize / 2), puck) << "the puck in the middle";
    EXPECT_NE(pic.at(5, kSize / 2), puck);
    SIZE min{};
    PanInst_GetMinSize(memory.data(), &min);
    EXPECT_EQ(min.cx, 1);
    EXPECT_EQ(min.cy, 1);
    PanInst_Deinit(memory.data());
}

TEST(Pan, WindowScreenshots)
{
    NEED_DISPLAY();
    Host h(480, 260, "Pan");
    HWND a = h.add(YQKRN_PAN_CLASS, YQPS_FRAME, 10, 10, 220, 220, 500);
    HWND b = h.add(YQKRN_PAN_CLASS, YQPS_SWAPBANDS, 250, 10, 200, 200, 501);
    ASSERT_TRUE(a && b);
    place(a, 0.4, -0.3, 0);
    SendMessageA(a, YQPM_SETMUTES, 0, YQPAN_REAR);
    SendMessageA(b, YQPM_SETPRESENT, 0, 0x57);
    place(b, -1, 0.2, 1);
    SetFocus(a);
    EXPECT_EQ(guitest::shoot(h.window, "pan", {guitest::Control(500), guitest::Control(501)}), "");
}
