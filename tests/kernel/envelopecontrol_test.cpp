// The envelope editor control in a test window: its messages and the point
// capacity, points inserted, dragged, deleted and moved as a block by
// posted mouse and key input with the notifications it posts, the marker,
// and what it paints.
#include <gtest/gtest.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::HeldKey;
using controltest::Host;
using controltest::Picture;
using controltest::printClient;

namespace {

// The control is 200 by 100 pixels over the values 0..100 both ways:
// pixel x = 2 value x, pixel y = 100 - value y.
constexpr int kWidth = 200, kHeight = 100;
int px(int x) { return x * kWidth / 100; }
int py(int y) { return kHeight - y; }

// A window that keeps every notification posted to it.
struct Sink {
    struct Note {
        UINT code;
        LPARAM lp;
    };
    Sink()
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "TalunEnvelopeSink";
            RegisterClassA(&wc);
            registered = true;
        }
        window = CreateWindowExA(0, "TalunEnvelopeSink", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~Sink() { DestroyWindow(window); }
    std::vector<LPARAM> of(UINT code) const
    {
        std::vector<LPARAM> out;
        for (const Note& n : notes)
            if (n.code == code)
                out.push_back(n.lp);
        return out;
    }
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        Sink* s = (Sink*)GetWindowLongPtrA(w, GWLP_USERDATA);
        if (s && msg >= EVM_SETSELNOTIFY && msg <= EVM_SETMARKERNOTIFY && wp == 0)
            s->notes.push_back({msg, lp});
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND window = nullptr;
    std::vector<Note> notes;
};

LPARAM pair(int low, int high) { return (LPARAM)(DWORD)MAKELONG((WORD)low, (WORD)high); }
const LPARAM kNone = pair(-1, -1);

struct Env {
    Env() : host(260, 160, "Envelope")
    {
        window = host.add(YQKRN_ENVELOPE_CLASS, 0, 10, 10, kWidth, kHeight, 310);
        if (window) {
            SendMessageA(window, EVM_SETSELNOTIFY, 0, (LPARAM)sink.window);
            SendMessageA(window, EVM_SETVALUENOTIFY, 0, (LPARAM)sink.window);
            SendMessageA(window, EVM_SETMARKERNOTIFY, 0, (LPARAM)sink.window);
        }
    }
    void set(const std::vector<tEVPOINT>& points, int capacity = 16)
    {
        ASSERT_EQ(SendMessageA(window, EVM_SETCAPACITY, 0, capacity), capacity);
        ASSERT_EQ(SendMessageA(window, EVM_SETPOINTS, points.size(), (LPARAM)points.data()), (LRESULT)points.size());
        Host::pump();
        sink.notes.clear();
    }
    std::vector<tEVPOINT> points() const
    {
        std::vector<tEVPOINT> out(EVM_LASTCAPACITY);
        out.resize((size_t)SendMessageA(window, EVM_GETPOINTS, out.size(), (LPARAM)out.data()));
        return out;
    }
    std::vector<std::pair<int, int>> xy() const
    {
        std::vector<std::pair<int, int>> out;
        for (const tEVPOINT& p : points())
            out.push_back({p.x, p.y});
        return out;
    }
    void mouse(UINT message, int x, int y, WPARAM keys = 0) { Host::mouse(window, message, x, y, keys); }
    // A left drag in posted input: press, moves through the points, release.
    void drag(POINT from, const std::vector<POINT>& through)
    {
        mouse(WM_LBUTTONDOWN, from.x, from.y);
        POINT last = from;
        for (POINT p : through) {
            mouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
            last = p;
        }
        mouse(WM_LBUTTONUP, last.x, last.y);
        Host::pump(20);
    }
    void key(WPARAM vk) { Host::key(window, vk); }
    Host host;
    Sink sink;
    HWND window = nullptr;
};

using XY = std::vector<std::pair<int, int>>;

tEVPOINT pt(LONG x, LONG y, DWORD value = 0) { return tEVPOINT{x, y, value}; }

}  // namespace

// The class is one of the kernel's global control classes: registered
// with them, removed with them.
TEST(EnvelopeControl, RegisteredWithTheKernelsControls)
{
    NEED_DISPLAY();
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    ASSERT_TRUE(kernel);
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(kernel, YQKRN_ENVELOPE_CLASS, &wc));
    EXPECT_EQ(wc.style & (CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW),
              (UINT)(CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.cbWndExtra, (int)sizeof(LONG_PTR));
    EXPECT_EQ(YqTerminateControls(), TRUE);
    EXPECT_FALSE(GetClassInfoA(kernel, YQKRN_ENVELOPE_CLASS, &wc));
    EXPECT_EQ(YqInitControls(), TRUE);
    EXPECT_TRUE(GetClassInfoA(kernel, YQKRN_ENVELOPE_CLASS, &wc));
}

TEST(EnvelopeControl, MessagesAndCapacity)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    EXPECT_EQ(env.xy(), (XY{{0, 100}, {100, 100}}));
    EXPECT_EQ(SendMessageA(env.window, EVM_GETCAPACITY, 0, 0), 2);
    EXPECT_EQ(SendMessageA(env.window, EVM_GETMINPOINTS, 0, 0), 2);
    EXPECT_EQ(SendMessageA(env.window, EVM_GETYMAX, 0, 0), 100);

    env.set({pt(0, 10), pt(40, 20), pt(100, 30)}, 8);
    const struct {
        LPARAM capacity;
        LRESULT result;
        LRESULT after;
    } capacities[] = {
        {2730, 0, 8}, {1, 0, 8}, {-5, 0, 8}, {100000, 0, 8}, {2729, 2729, 2729}, {2, 2, 2}, {8, 8, 8},
    };
    for (const auto& c : capacities) {
        SCOPED_TRACE(c.capacity);
        const XY before = env.xy();
        EXPECT_EQ(SendMessageA(env.window, EVM_SETCAPACITY, 0, c.capacity), c.result);
        EXPECT_EQ(SendMessageA(env.window, EVM_GETCAPACITY, 0, 0), c.after);
        // A refused capacity keeps the points; an accepted one starts again.
        EXPECT_EQ(env.xy(), c.result ? XY({{0, 100}, {100, 100}}) : before);
        if (c.result)
            env.set({pt(0, 10), pt(40, 20), pt(100, 30)}, 8);
    }

    // Fewer than two points are refused; more than the capacity are cut;
    // the ends take the x range.
    const tEVPOINT one[] = {pt(5, 5)};
    EXPECT_EQ(SendMessageA(env.window, EVM_SETPOINTS, 1, (LPARAM)one), 0);
    EXPECT_EQ(env.xy(), (XY{{0, 10}, {40, 20}, {100, 30}}));
    std::vector<tEVPOINT> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(pt(3 + 7 * i, i));
    EXPECT_EQ(SendMessageA(env.window, EVM_SETPOINTS, many.size(), (LPARAM)many.data()), 8);
    EXPECT_EQ(env.xy(), (XY{{0, 0}, {10, 1}, {17, 2}, {24, 3}, {31, 4}, {38, 5}, {45, 6}, {100, 7}}));

    EXPECT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, 9), 0);
    EXPECT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, 1), 0);
    EXPECT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, 3), 3);
    EXPECT_EQ(SendMessageA(env.window, EVM_LOCKPOINT, 1, 9), 0);
    EXPECT_EQ(SendMessageA(env.window, EVM_SETPOINTYMIN, 9, 0), 0);
    EXPECT_EQ(SendMessageA(env.window, EVM_CLEARPOINTLIMITS, 2, 0), 0);
    EXPECT_EQ(SendMessageA(env.window, EVM_SETPOINTYMIN, 2, 40), 1);
    EXPECT_EQ(SendMessageA(env.window, EVM_CLEARPOINTLIMITS, 2, 0), 1);

    // The tidy: x within the range, later points that do not rise go.
    const tEVPOINT messy[] = {pt(30, 1), pt(20, 2), pt(50, 3), pt(50, 4), pt(60, 5), pt(55, 6), pt(90, 7)};
    ASSERT_EQ(SendMessageA(env.window, EVM_SETPOINTS, 7, (LPARAM)messy), 7);
    EXPECT_EQ(SendMessageA(env.window, EVM_NORMALIZE, 0, 0), 1);
    EXPECT_EQ(env.xy(), (XY{{0, 1}, {20, 2}, {50, 3}, {60, 5}, {100, 7}}));

    // Marker mode ends the curve at the marker.
    SendMessageA(env.window, EVM_SETMARKERMODE, 1, 0);
    SendMessageA(env.window, EVM_SETMARKER, 0, 55);
    LONG marker = 0;
    SendMessageA(env.window, EVM_GETMARKER, 0, (LPARAM)&marker);
    EXPECT_EQ(marker, 55);
    EXPECT_EQ(env.xy(), (XY{{0, 1}, {20, 2}, {55, 7}}));
}

TEST(EnvelopeControl, PressOnSegmentInsertsAndDrags)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    env.set({pt(0, 20, 7), pt(100, 20, 9)});

    // A press on the line between the points inserts one there and drags it.
    env.drag({px(50), py(20)}, {{px(40), py(40)}, {px(30), py(70)}});
    const std::vector<tEVPOINT> after = env.points();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].x, 30);
    EXPECT_EQ(after[1].y, 70);
    EXPECT_EQ(after[1].value, 9u) << "the new point keeps the owner value of the point it pushed on";
    const std::vector<LPARAM> values = env.sink.of(EVM_SETVALUENOTIFY);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), pair(30, 70));
    const std::vector<LPARAM> selections = env.sink.of(EVM_SETSELNOTIFY);
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), pair(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);

    // A dragged point stays one unit inside its neighbours, and the end
    // points keep their x.
    env.drag({px(30), py(70)}, {{kWidth - 1, py(70)}});
    EXPECT_EQ(env.xy(), (XY{{0, 20}, {99, 70}, {100, 20}}));
    env.drag({px(99), py(70)}, {{0, py(70)}});
    EXPECT_EQ(env.xy(), (XY{{0, 20}, {1, 70}, {100, 20}}));
    env.drag({px(100) - 1, py(20)}, {{px(60), py(90)}});
    EXPECT_EQ(env.xy(), (XY{{0, 20}, {1, 70}, {100, 90}}));

    // A press on the line where no point fits, and right of the curve, adds nothing.
    env.sink.notes.clear();
    env.mouse(WM_LBUTTONDOWN, px(0) + 1, py(45));
    env.mouse(WM_LBUTTONUP, px(0) + 1, py(45));
    EXPECT_EQ(env.points().size(), 3u);

    // The picture: the points as squares, the line between them.
    env.set({pt(0, 20), pt(40, 62), pt(100, 20)});
    Picture pic(kWidth, kHeight);
    printClient(env.window, pic);
    const COLORREF black = RGB(0, 0, 0), window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(pic.at(px(40) - 5, py(62)), black) << "left side of the square";
    EXPECT_EQ(pic.at(px(40), py(62) - 5), black) << "top of the square";
    EXPECT_EQ(pic.at(px(40) + 2, py(62) - 2), window) << "inside the square";
    EXPECT_EQ(pic.at(px(20), py(41)), black) << "the line from the first point";
    EXPECT_EQ(pic.at(px(20), py(41) + 8), window);
    EXPECT_EQ(guitest::shoot(env.host.window, "envelopecontrol_curve", {guitest::Control(env.window)}), "");
}

TEST(EnvelopeControl, SegmentPressWithoutRoomMovesThePair)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    env.set({pt(0, 20), pt(50, 20), pt(100, 20)}, 3);
    ASSERT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, 3), 3);

    // No point can be added: the segment's two points move up together,
    // and the pair is no selection after the release.
    env.drag({px(75), py(20)}, {{px(75), py(30)}, {px(80), py(35)}});
    EXPECT_EQ(env.xy(), (XY{{0, 20}, {50, 35}, {100, 35}}));
    const std::vector<LPARAM> selections = env.sink.of(EVM_SETSELNOTIFY);
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), pair(1, 1));
    env.sink.notes.clear();
    env.key(VK_DELETE);  // nothing selected: a beep
    EXPECT_EQ(env.points().size(), 3u);
}

TEST(EnvelopeControl, DeletionsAndTheirNotifications)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    const struct {
        const char* what;
        int minPoints;
        int lockPoint;
        UINT message;
        int x, y;
        XY points;
        std::vector<LPARAM> notes;
    } cases[] = {
        {"double click on a middle point", 2, -1, WM_LBUTTONDBLCLK, px(50), py(50),
         {{0, 50}, {25, 50}, {75, 50}, {100, 50}}, {pair(2, 0)}},
        {"right click on a middle point", 2, -1, WM_RBUTTONDOWN, px(25), py(50),
         {{0, 50}, {50, 50}, {75, 50}, {100, 50}}, {pair(-1, 1)}},
        {"right click on the first point", 2, -1, WM_RBUTTONDOWN, px(0), py(50),
         {{0, 50}, {25, 50}, {50, 50}, {75, 50}, {100, 50}}, {pair(-1, 0)}},
        {"double click on the last point", 2, -1, WM_LBUTTONDBLCLK, px(100) - 1, py(50),
         {{0, 50}, {25, 50}, {50, 50}, {75, 50}, {100, 50}}, {pair(4, 0)}},
        {"right click beside the points", 2, -1, WM_RBUTTONDOWN, px(40), py(90),
         {{0, 50}, {25, 50}, {50, 50}, {75, 50}, {100, 50}}, {}},
        {"at the least number of points", 5, -1, WM_RBUTTONDOWN, px(50), py(50),
         {{0, 50}, {25, 50}, {50, 50}, {75, 50}, {100, 50}}, {pair(-1, 2)}},
        {"a locked point", 2, 3, WM_LBUTTONDBLCLK, px(75), py(50),
         {{0, 50}, {25, 50}, {50, 50}, {75, 50}, {100, 50}}, {pair(3, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.set({pt(0, 50), pt(25, 50), pt(50, 50), pt(75, 50), pt(100, 50)});
        ASSERT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, c.minPoints), c.minPoints);
        if (c.lockPoint >= 0) {
            ASSERT_EQ(SendMessageA(env.window, EVM_LOCKPOINT, 1, c.lockPoint), 1);
        }
        if (c.message == WM_LBUTTONDBLCLK) {
            // The first click of a double click is a press and release.
            env.mouse(WM_LBUTTONDOWN, c.x, c.y);
            env.mouse(WM_LBUTTONUP, c.x, c.y);
            Host::pump(20);
            env.sink.notes.clear();
        }
        env.mouse(c.message, c.x, c.y, c.message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON);
        env.mouse(c.message == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, c.x, c.y);
        Host::pump(20);
        EXPECT_EQ(env.xy(), c.points);
        EXPECT_EQ(env.sink.of(EVM_SETSELNOTIFY), c.notes);
    }
}

TEST(EnvelopeControl, EscapePutsTheDraggedPointBack)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    env.set({pt(0, 50), pt(50, 50), pt(100, 50)});
    env.mouse(WM_LBUTTONDOWN, px(50), py(50));
    env.mouse(WM_MOUSEMOVE, px(70), py(80), MK_LBUTTON);
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {70, 80}, {100, 50}}));
    env.key(VK_ESCAPE);
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {50, 50}, {100, 50}}));
    const std::vector<LPARAM> selections = env.sink.of(EVM_SETSELNOTIFY);
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), (LPARAM)-1);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with the key's release";
    env.mouse(WM_LBUTTONUP, px(70), py(80));
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {50, 50}, {100, 50}}));

    // Read-only: nothing moves.
    SendMessageA(env.window, EVM_SETREADONLY, 1, 0);
    env.drag({px(50), py(50)}, {{px(60), py(60)}});
    env.mouse(WM_LBUTTONDBLCLK, px(50), py(50));
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {50, 50}, {100, 50}}));
}

TEST(EnvelopeControl, BlockMovesByKeysAndMouse)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    SetFocus(env.window);
    // Ctrl+Tab selects the next single point; Ctrl+Up raises the block.
    env.set({pt(0, 50), pt(25, 50), pt(30, 50), pt(35, 50), pt(100, 50)});
    {
        HeldKey ctrl(VK_CONTROL);
        env.key(VK_TAB);
        env.key(VK_TAB);
        env.key(VK_UP);
        env.key(VK_RIGHT);
    }
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {26, 51}, {30, 50}, {35, 50}, {100, 50}}));
    const std::vector<LPARAM> selections = env.sink.of(EVM_SETSELNOTIFY);
    ASSERT_EQ(selections.size(), 4u);
    EXPECT_EQ(selections[0], pair(0, 0));
    EXPECT_EQ(selections[1], pair(1, 1));

    // A block that ends at the last point does not move in x.
    {
        HeldKey shift(VK_SHIFT);
        env.key(VK_END);
    }
    {
        HeldKey ctrl(VK_CONTROL);
        env.key(VK_RIGHT);
        env.key(VK_DOWN);
    }
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {26, 50}, {30, 49}, {35, 49}, {100, 49}}));

    // Dragged right by the mouse over the next two points, the block deletes
    // them; at the least number of points the next one stops it.
    const struct {
        int minPoints;
        XY points;
    } cases[] = {
        {2, {{0, 50}, {40, 50}, {100, 50}}},
        {4, {{0, 50}, {34, 50}, {35, 50}, {100, 50}}},  // one may go: past 30, stopped before 35
        {5, {{0, 50}, {29, 50}, {30, 50}, {35, 50}, {100, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minPoints);
        env.set({pt(0, 50), pt(25, 50), pt(30, 50), pt(35, 50), pt(100, 50)});
        ASSERT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, c.minPoints), c.minPoints);
        {
            HeldKey ctrl(VK_CONTROL);
            env.key(VK_TAB);
            env.key(VK_TAB);
        }
        env.drag({px(25), py(50)}, {{px(33), py(50)}, {px(40), py(50)}});
        EXPECT_EQ(env.xy(), c.points);
    }

    // A rubber band selects the points inside it; Delete removes them.
    env.set({pt(0, 50), pt(25, 50), pt(50, 50), pt(75, 50), pt(100, 50)});
    ASSERT_EQ(SendMessageA(env.window, EVM_SETMINPOINTS, 0, 2), 2);
    env.drag({px(20), py(80)}, {{px(60), py(40)}, {px(80), py(20)}});
    env.sink.notes.clear();
    env.key(VK_DELETE);
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {100, 50}}));
    EXPECT_EQ(env.sink.of(EVM_SETSELNOTIFY), (std::vector<LPARAM>{kNone}));
}

TEST(EnvelopeControl, MarkerDrag)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    env.set({pt(0, 10), pt(30, 40), pt(60, 70), pt(100, 90)});
    SendMessageA(env.window, EVM_SETMARKERMODE, 1, 0);
    // The marker sits at the right edge (pixel 199); dragged to pixel 99 it
    // ends the curve at 99 x 100 / 199 = 49: the points right of it go and
    // the last one left takes the marker's x and the former end's y.
    env.drag({kWidth - 1, py(50)}, {{120, py(50)}, {99, py(50)}});
    EXPECT_EQ(env.sink.of(EVM_SETMARKERNOTIFY), (std::vector<LPARAM>{49}));
    EXPECT_EQ(env.xy(), (XY{{0, 10}, {49, 90}}));
}

// The selection keys: Shift+arrows grow and shrink the block from the end
// that last grew, Shift+Home and Shift+End reach the ends, Insert adds a
// point 10 pixels right of the block's end, Ctrl+A and Ctrl+Shift+A.
TEST(EnvelopeControl, SelectionKeys)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    SetFocus(env.window);
    env.set({pt(0, 50), pt(20, 50), pt(40, 50), pt(60, 50), pt(80, 50), pt(100, 50)});
    auto last = [&] {
        const std::vector<LPARAM> s = env.sink.of(EVM_SETSELNOTIFY);
        return s.empty() ? (LPARAM)-2 : s.back();
    };
    const struct {
        std::vector<int> modifiers;
        WPARAM key;
        LPARAM selection;
    } steps[] = {
        {{VK_SHIFT}, VK_RIGHT, pair(0, 0)},     // nothing selected: the first point
        {{VK_SHIFT}, VK_RIGHT, pair(0, 1)},     {{VK_SHIFT}, VK_RIGHT, pair(0, 2)},
        {{VK_SHIFT}, VK_LEFT, pair(0, 1)},      // the end that grew shrinks
        {{VK_SHIFT}, VK_END, pair(0, 5)},       {{VK_CONTROL, VK_SHIFT}, 'A', pair(0, 5)},
        {{VK_SHIFT}, VK_LEFT, pair(5, 5)},      // nothing selected: the last point
        {{VK_SHIFT}, VK_LEFT, pair(4, 5)},      {{VK_SHIFT}, VK_LEFT, pair(3, 5)},
        {{VK_SHIFT}, VK_RIGHT, pair(4, 5)},     // grew to the left: its first point moves right
        {{VK_SHIFT}, VK_HOME, pair(0, 5)},      {{VK_CONTROL}, VK_TAB, pair(0, 0)},
        {{VK_CONTROL}, VK_TAB, pair(1, 1)},     {{VK_CONTROL, VK_SHIFT}, VK_TAB, pair(0, 0)},
        {{VK_CONTROL, VK_SHIFT}, VK_TAB, pair(5, 5)},  // wraps round
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << s.key);
        env.sink.notes.clear();
        std::vector<std::unique_ptr<HeldKey>> held;
        for (int m : s.modifiers)
            held.push_back(std::make_unique<HeldKey>(m));
        env.key(s.key);
        held.clear();
        if (s.key == 'A')
            continue;  // Ctrl+Shift+A only clears, without a notification
        EXPECT_EQ(last(), s.selection);
    }

    // Insert: 10 pixels right of and one above the block's last point, and
    // the block takes it.
    env.set({pt(0, 50), pt(20, 50), pt(60, 50), pt(100, 50)});
    {
        HeldKey ctrl(VK_CONTROL);
        env.key(VK_TAB);
        env.key(VK_TAB);
    }
    env.sink.notes.clear();
    env.key(VK_INSERT);
    EXPECT_EQ(env.xy(), (XY{{0, 50}, {20, 50}, {25, 51}, {60, 50}, {100, 50}}));
    EXPECT_EQ(last(), pair(1, 2));
    // Ctrl+A selects every point: Delete refuses a block that holds the
    // first point.
    {
        HeldKey ctrl(VK_CONTROL);
        env.key('A');
    }
    env.sink.notes.clear();
    env.key(VK_DELETE);
    EXPECT_EQ(env.points().size(), 5u);
    EXPECT_TRUE(env.sink.of(EVM_SETSELNOTIFY).empty());
}

// What the control paints behind the curve: grid lines at every tenth of
// the height from the top edge to the bottom one for 10 divisions, the
// quarter grid across, the background colour of every envelope control,
// and a background bitmap stretched over the whole control instead.
TEST(EnvelopeControl, GridAndBackground)
{
    NEED_DISPLAY();
    Env env;
    ASSERT_NE(env.window, nullptr);
    env.set({pt(0, 50), pt(100, 50)});
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    SendMessageA(env.window, EVM_SETGRIDCOLOR, 0, red);
    SendMessageA(env.window, EVM_SETHDIVISIONS, 0, 10);
    SendMessageA(env.window, EVM_SETBKCOLOR, 0, blue);
    Picture pic(kWidth, kHeight);
    printClient(env.window, pic);
    std::vector<int> rows;
    for (int y = 0; y < kHeight; ++y) {
        const COLORREF c = pic.at(25, y);  // a column without a vertical line or a point
        if (c == red) {
            rows.push_back(y);
        } else if (y != py(50)) {
            EXPECT_EQ(c, blue) << "row " << y;
        }
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 9, 19, 29, 39, 49, 59, 69, 79, 89, 99}));
    std::vector<int> columns;
    for (int x = 0; x < kWidth; ++x)
        if (pic.at(x, 5) == red)
            columns.push_back(x);
    EXPECT_EQ(columns, (std::vector<int>{50, 100, 150})) << "the quarter grid across";
    EXPECT_EQ(pic.at(25, py(50)), RGB(255, 255, 0)) << "the curve, drawn not-XOR: the background's inverse";
    EXPECT_EQ(guitest::shoot(env.host.window, "envelopecontrol_grid", {guitest::Control(env.window)}), "");

    SendMessageA(env.window, EVM_SETBACKGROUND, 0, (LPARAM)controltest::solidBitmap(8, 8, green));
    Picture withBitmap(kWidth, kHeight);
    printClient(env.window, withBitmap);
    EXPECT_EQ(withBitmap.at(25, 5), green);
    EXPECT_EQ(withBitmap.at(kWidth - 1, kHeight - 2), green) << "stretched to the corner";
    SendMessageA(env.window, EVM_SETBACKGROUND, 0, 0);
    SendMessageA(env.window, EVM_SETBKCOLOR, 0, GetSysColor(COLOR_WINDOW));
}
