// The piano keyboard in a test window: the chord table and the black-key
// test, the layout of its keys, presses by posted and real mouse input with
// the chord shown pressed and only the pressed key reported, the key range
// and key state messages, and what it paints.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;
using controltest::printClient;
using controltest::samePictures;

namespace {

constexpr int kNoKey = 0xFFFF;
constexpr int kLength = 60;  // the keys' length in the tests (the control's height)

// The state record (0x611), in its order.
struct KeyboardState {
    DWORD style;
    HWND window;
    LONG vertical;
    HFONT font;
    LONG firstKey, lastKey;
    LONG currentKey;
    LONG clientWidth, clientHeight;
    LONG keyLength, whiteWidth, margin, keyEnd;
    LONG chordKind;
    LONG keyStates[128];
    LONG octaveBase;
};
const KeyboardState* stateOf(HWND k) { return (const KeyboardState*)SendMessageA(k, YQKB_GETSTATE, 0, 0); }

HWND addKeyboard(Host& h, int width, int height = kLength, DWORD style = 0)
{
    return h.add(YQKRN_KEYBOARD_CLASS, style, 10, 10, width, height, 300);
}

// The scroll notifications logged, as code and key number.
std::vector<std::pair<int, int>> notes(const Host& h)
{
    std::vector<std::pair<int, int>> out;
    for (const controltest::Note& n : h.log)
        out.push_back({n.code, n.high});
    return out;
}
using Notes = std::vector<std::pair<int, int>>;

// The centre of a white key along a horizontal keyboard of white width w
// from key 48 (C): the white keys 48, 50, 52, 53, ... at 0, 1, 2, 3, ...
int whiteCentre(int key, int w)
{
    int index = 0;
    for (int k = 48; k < key; ++k)
        index += IsAccidental((UINT)k) ? 0 : 1;
    return index * w + w / 2;
}

// A white key shows pressed when its far end row lets the background
// through (a released key has its outline there).
bool shownPressed(const Picture& pic, int key, int w)
{
    return pic.at(whiteCentre(key, w), kLength - 1) != RGB(0, 0, 0);
}

}  // namespace

TEST(PianoKeyboard, ChordTableAndBlackKeys)
{
    const struct {
        UINT kind;
        std::vector<int> offsets;
    } chords[] = {
        {0, {0}},           {1, {0, 4, 7, 12}},  {2, {0, 3, 7, 12}},      {3, {0, 4, 7, 11}},
        {4, {0, 3, 7, 10}}, {5, {0, 3, 6, 10}},  {6, {0, 3, 6, 9}},       {7, {0, 4, 7, 10}},
        {8, {0, 4, 7, 11, 14}}, {9, {0, 3, 7, 10, 14}}, {10, {0, 12}},
    };
    for (const auto& c : chords) {
        const int* row = GetChordKeys(c.kind);
        ASSERT_NE(row, nullptr);
        std::vector<int> got;
        for (int i = 0; i < 6 && row[i] >= 0; ++i)
            got.push_back(row[i]);
        EXPECT_EQ(got, c.offsets) << "kind " << c.kind;
    }
    const int* octave = GetChordKeys(10);
    EXPECT_EQ(std::vector<int>(octave + 2, octave + 6), (std::vector<int>{-1, -2, -1, 0}));
    EXPECT_EQ(GetChordKeys(11), GetChordKeys(0));
    EXPECT_EQ(GetChordKeys((UINT)-1), GetChordKeys(0)) << "a negative kind, taken unsigned";

    const struct {
        UINT key;
        int black;
    } keys[] = {{60, 0}, {61, 1}, {62, 0}, {63, 1}, {64, 0}, {65, 0}, {66, 1}, {67, 0},
                {68, 1}, {69, 0}, {70, 1}, {71, 0}, {0, 0},  {127, 0}, {133, 1}, {(UINT)-1, 1}};  // 4294967295 modulo 12 is 3
    for (const auto& k : keys)
        EXPECT_EQ(IsAccidental(k.key), k.black) << k.key;
}

// 48..83 holds 21 white keys: 420 pixels give 20 each without margins, 430
// give margins of 5; a range from a message is kept within the keys, in
// order, and a control narrower than its keys keeps a width of 1.
TEST(PianoKeyboard, LayoutAndRange)
{
    NEED_DISPLAY();
    Host h(600, 200, "Piano keyboard");
    HWND k = addKeyboard(h, 420);
    ASSERT_TRUE(k);
    const KeyboardState* s = stateOf(k);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->window, k);
    EXPECT_EQ(SendMessageA(k, YQKB_GETRANGE, 0, 0), MAKELONG(48, 83));
    EXPECT_EQ(s->chordKind, 0);
    EXPECT_EQ(s->octaveBase, 5);
    EXPECT_EQ(s->currentKey, -1);
    EXPECT_EQ(s->whiteWidth, 20);
    EXPECT_EQ(s->margin, 0);
    EXPECT_EQ(s->keyEnd, 420);
    EXPECT_EQ(s->keyLength, kLength);
    SetWindowPos(k, nullptr, 0, 0, 430, kLength, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(s->whiteWidth, 20);
    EXPECT_EQ(s->margin, 5);
    EXPECT_EQ(s->keyEnd, 425);

    const struct {
        LPARAM range;
        LONG first, last;
    } ranges[] = {
        {MAKELONG(36, 95), 36, 95},
        {MAKELONG(200, (WORD)(SHORT)-5), 0, 127},  // outside the keys, and last below first
        {MAKELONG(72, 60), 60, 72},
        {MAKELONG(61, 61), 61, 61},  // one black key
        {MAKELONG(0, 127), 0, 127},
    };
    LRESULT previous = MAKELONG(48, 83);
    for (const auto& r : ranges) {
        EXPECT_EQ(SendMessageA(k, YQKB_SETRANGE, 0, r.range), previous);
        EXPECT_EQ(s->firstKey, r.first);
        EXPECT_EQ(s->lastKey, r.last);
        EXPECT_GE(s->whiteWidth, 1);
        previous = MAKELONG(r.first, r.last);
        EXPECT_EQ(SendMessageA(k, YQKB_GETRANGE, 0, 0), previous);
    }
    // 75 white keys in 10 pixels: each is one wide, and a press there reports.
    SetWindowPos(k, nullptr, 0, 0, 10, kLength, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(s->whiteWidth, 1);
    Host::click(k, 3, kLength - 5);
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 5}, {YQSB_THUMBPOSITION, 5}}));

    // Chord kinds above 10 become 10; the octave base is kept.
    EXPECT_EQ(SendMessageA(k, YQKB_SETCHORD, 12, 0), 0);
    EXPECT_EQ(SendMessageA(k, YQKB_GETCHORD, 0, 0), 10);
    EXPECT_EQ(SendMessageA(k, YQKB_SETCHORD, 1, 0), 10);
    EXPECT_EQ(SendMessageA(k, YQKB_SETOCTAVEBASE, 4, 0), 5);
    EXPECT_EQ(SendMessageA(k, YQKB_SETOCTAVEBASE, 5, 0), 4);
}

// Where a press lands: a white key, the black key of its first or last
// quarter within the black keys' length, none in the margins; a vertical
// keyboard has its low keys at the bottom and reports by WM_VSCROLL.
TEST(PianoKeyboard, PressesReportTheKeyUnderThePointer)
{
    NEED_DISPLAY();
    Host h(600, 260, "Piano keyboard");
    HWND k = addKeyboard(h, 430);
    const struct {
        int x, y;
        int key;  // -1: nothing is reported
    } presses[] = {
        {5 + 10, 50, 48},   {5 + 2, 10, 48},    {5 + 18, 10, 49},  {5 + 18, 50, 48},  {5 + 22, 10, 49},
        {5 + 30, 10, 50},   {5 + 58, 10, 52},   {5 + 62, 10, 53},  {5 + 419, 10, 83}, {2, 30, -1},
        {427, 30, -1},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        h.log.clear();
        Host::click(k, p.x, p.y);
        if (p.key < 0)
            EXPECT_EQ(notes(h), Notes{});
        else
            EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, p.key}, {YQSB_THUMBPOSITION, p.key}}));
        for (const controltest::Note& n : h.log) {
            EXPECT_EQ(n.message, (UINT)WM_HSCROLL);
            EXPECT_EQ(n.from, k);
        }
    }
    DestroyWindow(k);
    HWND v = addKeyboard(h, kLength, 210, 0x0001);
    const KeyboardState* s = stateOf(v);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->vertical, 1);
    EXPECT_EQ(s->whiteWidth, 10);
    h.log.clear();
    Host::click(v, 50, 210 - 5);  // the bottom: the lowest key
    Host::click(v, 50, 5);        // the top: the highest
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 48}, {YQSB_THUMBPOSITION, 48}, {YQSB_THUMBTRACK, 83},
                               {YQSB_THUMBPOSITION, 83}}));
    EXPECT_EQ(h.log[0].message, (UINT)WM_VSCROLL);
}

// Pressing 60 with the major chord shows 60, 64, 67 and 72 pressed and
// reports 60 alone; moving to 62 moves the chord; near the top the chord
// keys above the range are left out.  Release, Esc, a release left of the
// control and WM_CANCELMODE end a press as they say.
TEST(PianoKeyboard, AChordShowsPressedAndOnlyThePressedKeyIsReported)
{
    NEED_DISPLAY();
    Host h(600, 200, "Piano keyboard");
    HWND k = addKeyboard(h, 420);
    SendMessageA(k, YQKB_SETCHORD, 1, 0);
    Host::mouse(k, WM_LBUTTONDOWN, whiteCentre(60, 20), 50);
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 60}}));
    EXPECT_EQ(SendMessageA(k, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    Picture pic(420, kLength);
    printClient(k, pic);
    for (int key : {48, 50, 55, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 83})
        EXPECT_EQ(shownPressed(pic, key, 20), key == 60 || key == 64 || key == 67 || key == 72) << key;
    // The screen shows what the press drew.
    HDC screen = GetDC(k);
    EXPECT_NE(GetPixel(screen, whiteCentre(64, 20), kLength - 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(screen, whiteCentre(65, 20), kLength - 1), RGB(0, 0, 0));
    ReleaseDC(k, screen);
    EXPECT_EQ(guitest::shoot(h.window, "pianokeyboard_chord", {guitest::Control(k)}), "");

    Host::mouse(k, WM_MOUSEMOVE, whiteCentre(62, 20), 50);
    printClient(k, pic);
    for (int key : {60, 62, 64, 65, 67, 69, 72, 74})
        EXPECT_EQ(shownPressed(pic, key, 20), key == 62 || key == 69 || key == 74) << key;
    Host::mouse(k, WM_LBUTTONUP, whiteCentre(62, 20), 50);
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 60}, {YQSB_THUMBTRACK, 62}, {YQSB_THUMBPOSITION, 62}}));
    EXPECT_EQ(SendMessageA(k, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    printClient(k, pic);
    for (int key : {62, 69, 74})
        EXPECT_FALSE(shownPressed(pic, key, 20)) << key;

    // Key 79 with its chord: 83 shows, 86 and 91 lie beyond the range.
    h.log.clear();
    Host::mouse(k, WM_LBUTTONDOWN, whiteCentre(79, 20), 50);
    printClient(k, pic);
    EXPECT_TRUE(shownPressed(pic, 79, 20));
    EXPECT_TRUE(shownPressed(pic, 83, 20));
    // Off the keys while held, back on, then Esc.
    Host::mouse(k, WM_MOUSEMOVE, 430, 50);
    Host::mouse(k, WM_MOUSEMOVE, whiteCentre(79, 20), 50);
    PostMessageA(k, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Host::pump();
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 79}, {YQSB_THUMBTRACK, kNoKey}, {YQSB_THUMBTRACK, 79},
                               {YQSB_THUMBTRACK, kNoKey}}));
    EXPECT_NE(GetCapture(), k);

    const struct {
        const char* how;
        int releaseX;      // -1000: WM_CANCELMODE
        Notes ending;
    } endings[] = {
        {"released left of the control", -3, {{YQSB_THUMBTRACK, kNoKey}}},
        {"cancelled", -1000, {{YQSB_THUMBPOSITION, 65}}},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.how);
        h.log.clear();
        Host::mouse(k, WM_LBUTTONDOWN, whiteCentre(65, 20), 50);
        if (e.releaseX == -1000)
            SendMessageA(k, WM_CANCELMODE, 0, 0);
        else
            Host::mouse(k, WM_LBUTTONUP, e.releaseX, 50);
        Notes want{{YQSB_THUMBTRACK, 65}};
        want.insert(want.end(), e.ending.begin(), e.ending.end());
        EXPECT_EQ(notes(h), want);
        EXPECT_EQ(stateOf(k)->currentKey, -1);
    }
    // Disabled, it takes no press.
    EnableWindow(k, FALSE);
    h.log.clear();
    Host::click(k, whiteCentre(60, 20), 50);
    EXPECT_EQ(notes(h), Notes{});
    EnableWindow(k, TRUE);
}

// Lit keys are dark green, the others keep their colours; the states come
// back as they were set; the C keys carry the octave label of the base.
TEST(PianoKeyboard, LitKeysAndOctaveLabels)
{
    NEED_DISPLAY();
    Host h(600, 200, "Piano keyboard");
    HWND k = addKeyboard(h, 420);
    SendMessageA(k, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
    LONG states[128] = {};
    states[62] = 1;
    states[61] = 1;
    states[70] = 2;  // bit 0 clear: not lit
    EXPECT_EQ(SendMessageA(k, YQKB_SETKEYSTATES, 1, (LPARAM)states), 0);
    LONG back[128] = {};
    SendMessageA(k, YQKB_GETKEYSTATES, 0, (LPARAM)back);
    EXPECT_EQ(memcmp(back, states, sizeof back), 0);
    Picture pic(420, kLength);
    printClient(k, pic);
    const COLORREF green = RGB(0, 128, 0);
    EXPECT_EQ(pic.at(whiteCentre(62, 20), 50), green);
    EXPECT_EQ(pic.at(whiteCentre(64, 20), 50), RGB(255, 255, 255));
    // Black keys sit on the borders of their white neighbours: 61 at 160, 70 at 260.
    EXPECT_EQ(pic.at(160, 20), green) << "black key 61 lit";
    EXPECT_EQ(pic.at(260, 20), RGB(0, 0, 0)) << "black key 70 unlit";
    // The repaint at once drew them on the screen too.
    HDC screen = GetDC(k);
    EXPECT_EQ(GetPixel(screen, whiteCentre(62, 20), 50), green);
    ReleaseDC(k, screen);
    EXPECT_EQ(guitest::shoot(h.window, "pianokeyboard_lit", {guitest::Control(k)}), "");

    // Key 60's label changes with the base, and only there.
    Picture base5(420, kLength), base4(420, kLength);
    printClient(k, base5);
    SendMessageA(k, YQKB_SETOCTAVEBASE, 4, 0);
    printClient(k, base4);
    EXPECT_FALSE(samePictures(base5, base4));
    int changedOutside = 0;
    for (int y = 0; y < kLength; ++y)
        for (int x = 0; x < 420; ++x)
            if (base5.at(x, y) != base4.at(x, y) && !((x >= 140 && x < 160) || (x >= 0 && x < 20) ||
                                                      (x >= 280 && x < 300)))
                ++changedOutside;
    EXPECT_EQ(changedOutside, 0) << "only the C keys' labels change";
}

// A real click on the screen presses and releases the key under it.
TEST(PianoKeyboard, RealClickPressesTheKey)
{
    NEED_DISPLAY();
    Host h(600, 200, "Piano keyboard");
    HWND k = addKeyboard(h, 420);
    POINT p{whiteCentre(67, 20), 50};
    ClientToScreen(k, &p);
    Host::realClick(p);
    EXPECT_EQ(notes(h), (Notes{{YQSB_THUMBTRACK, 67}, {YQSB_THUMBPOSITION, 67}}));
    EXPECT_EQ(SendMessageA(k, WM_SETCURSOR, (WPARAM)k, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(GetCursor(), YqGetUICursor(176)) << "the horizontal keyboard's cursor over the keys";
}
