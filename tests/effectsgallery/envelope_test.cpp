// The library's envelope editor: points in and out, insertion and deletion
// by the mouse, normalising, locks and limits, the marker, keys, and a
// real drag in a shown window.  The model cases run in a message-only
// window: what they check needs no display of the picture.
#include <cstring>

#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

std::vector<EnvelopePoint> points(HWND e)
{
    std::vector<EnvelopePoint> p(4096);
    int n = int(SendMessageA(e, ENV_GETPOINTS, p.size(), LPARAM(p.data())));
    p.resize(size_t(n));
    return p;
}

std::string text(const std::vector<EnvelopePoint>& p)
{
    std::string s;
    for (const EnvelopePoint& q : p)
        s += (s.empty() ? "" : " ") + std::to_string(q.x) + "," + std::to_string(q.y);
    return s;
}

void setPoints(HWND e, std::vector<EnvelopePoint> p)
{
    SendMessageA(e, ENV_SETPOINTS, p.size(), LPARAM(p.data()));
}

// The x and y values 0..100 over 200 x 100 pixels: pixel x = 2x, y = 100 - y.
POINT px(LONG x, LONG y) { return POINT{LONG(x * 2), LONG(100 - y)}; }

void mouse(HWND e, UINT msg, POINT p, WPARAM keys = 0) { SendMessageA(e, msg, keys, MAKELPARAM(p.x, p.y)); }

void keyDown(HWND e, WPARAM vk) { SendMessageA(e, WM_KEYDOWN, vk, 1); }

// What was posted to a window: (message, lParam) pairs.
std::vector<std::pair<UINT, LPARAM>> drain(HWND w)
{
    std::vector<std::pair<UINT, LPARAM>> out;
    MSG m;
    while (PeekMessageA(&m, w, 0, 0, PM_REMOVE))
        out.push_back({m.message, m.lParam});
    return out;
}

class CorvEnvelopeModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        e = CreateWindowExA(0, Library::className("Envelope").c_str(), "", WS_POPUP, 0, 0, 200, 100, HWND_MESSAGE,
                            nullptr, Library::module(), nullptr);
        ASSERT_NE(nullptr, e);
        SendMessageA(e, ENV_SETNOTIFY, 0, LPARAM(sink));
    }
    void TearDown() override
    {
        DestroyWindow(e);
        DestroyWindow(sink);
    }
    Library lib;
    HWND sink = nullptr;
    HWND e = nullptr;
};

}  // namespace

TEST_F(CorvEnvelopeModel, ANewControlHasItsTwoEnds)
{
    EXPECT_EQ("0,100 100,100", text(points(e)));
    EXPECT_EQ(2, SendMessageA(e, ENV_GETCAPACITY, 0, 0));
    EXPECT_EQ(2, SendMessageA(e, ENV_GETMINPOINTS, 0, 0));
    EXPECT_EQ(0, SendMessageA(e, ENV_SETCAPACITY, 0, 1));
    EXPECT_EQ(0, SendMessageA(e, ENV_SETCAPACITY, 0, 4096));
    EXPECT_EQ(2, SendMessageA(e, ENV_GETCAPACITY, 0, 0));
    EXPECT_EQ(4095, SendMessageA(e, ENV_SETCAPACITY, 0, 4095));
    EXPECT_EQ(0, SendMessageA(e, ENV_SETMINPOINTS, 0, 4096));
    EXPECT_EQ(0, SendMessageA(e, ENV_SETMINPOINTS, 0, 1));
    // Ranges answer their value.
    EXPECT_EQ(-50, SendMessageA(e, ENV_SETYMIN, 0, -50));
    EXPECT_EQ(-50, SendMessageA(e, ENV_GETYMIN, 0, 0));
    SendMessageA(e, ENV_RESET, 0, 0);
    EXPECT_EQ("0,100 100,100", text(points(e)));
    EXPECT_EQ(0, SendMessageA(e, ENV_SETPOINTS, 1, LPARAM(points(e).data()))) << "fewer than two points";
}

TEST_F(CorvEnvelopeModel, ClickOnASegmentInsertsAndDraggingStopsAtTheNeighbour)
{
    SendMessageA(e, ENV_SETCAPACITY, 0, 10);
    setPoints(e, {{0, 0}, {100, 100}});
    mouse(e, WM_LBUTTONDOWN, px(50, 50));
    EXPECT_EQ("0,0 50,50 100,100", text(points(e)));
    mouse(e, WM_MOUSEMOVE, px(100, 80), MK_LBUTTON);  // past the right neighbour
    EXPECT_EQ("0,0 99,80 100,100", text(points(e)));
    mouse(e, WM_MOUSEMOVE, px(-20, 30), MK_LBUTTON);  // past the left one
    EXPECT_EQ("0,0 1,30 100,100", text(points(e)));
    mouse(e, WM_LBUTTONUP, px(-20, 30));
    auto posted = drain(sink);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(UINT(ENV_SETNOTIFY), posted[0].first);
    EXPECT_EQ(MAKELPARAM(1, 1), posted[0].second);
    // The ends keep their x when dragged.
    mouse(e, WM_LBUTTONDOWN, px(100, 100));
    mouse(e, WM_MOUSEMOVE, px(50, 60), MK_LBUTTON);
    mouse(e, WM_LBUTTONUP, px(50, 60));
    EXPECT_EQ("0,0 1,30 100,60", text(points(e)));
}

TEST_F(CorvEnvelopeModel, InsertionAndDeletionRefusals)
{
    SendMessageA(e, ENV_SETCAPACITY, 0, 3);
    setPoints(e, {{0, 0}, {50, 50}, {100, 0}});
    mouse(e, WM_LBUTTONDOWN, px(25, 25));  // a segment, but the count is at capacity
    mouse(e, WM_LBUTTONUP, px(25, 25));
    EXPECT_EQ(3u, points(e).size());
    // Double click deletes an inner point; the ends stay.
    mouse(e, WM_LBUTTONDBLCLK, px(0, 0));
    EXPECT_EQ(3u, points(e).size());
    SendMessageA(e, ENV_SETMINPOINTS, 0, 3);
    mouse(e, WM_LBUTTONDBLCLK, px(50, 50));
    EXPECT_EQ(3u, points(e).size()) << "no fewer than the minimum";
    SendMessageA(e, ENV_SETMINPOINTS, 0, 2);
    EXPECT_EQ(1, SendMessageA(e, ENV_LOCK, 1, 1));
    mouse(e, WM_LBUTTONDBLCLK, px(50, 50));
    EXPECT_EQ(3u, points(e).size()) << "a locked point stays";
    mouse(e, WM_LBUTTONDOWN, px(50, 50));  // nor is it dragged
    mouse(e, WM_MOUSEMOVE, px(60, 90), MK_LBUTTON);
    mouse(e, WM_LBUTTONUP, px(60, 90));
    EXPECT_EQ("0,0 50,50 100,0", text(points(e)));
    EXPECT_EQ(1, SendMessageA(e, ENV_LOCK, 0, 1));
    EXPECT_EQ(0, SendMessageA(e, ENV_LOCK, 1, 7)) << "an index beyond the count";
    drain(sink);
    mouse(e, WM_LBUTTONDBLCLK, px(50, 50));
    EXPECT_EQ("0,0 100,0", text(points(e)));
    auto posted = drain(sink);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(1, LOWORD(posted[0].second)) << "the deleted index";
    // With two points and a minimum of two, Delete refuses.
    SendMessageA(e, WM_KEYDOWN, 'A', 1);
    {
        gallery::HeldKey ctrl(VK_CONTROL);
        keyDown(e, 'A');
    }
    keyDown(e, VK_DELETE);
    EXPECT_EQ(2u, points(e).size());
    // A right click deletes the point under it.
    SendMessageA(e, ENV_SETCAPACITY, 0, 5);
    setPoints(e, {{0, 0}, {30, 30}, {60, 60}, {100, 0}});
    mouse(e, WM_RBUTTONDOWN, px(30, 30));
    EXPECT_EQ("0,0 60,60 100,0", text(points(e)));
}

TEST_F(CorvEnvelopeModel, NormalisingOrdersAndFitsThePoints)
{
    SendMessageA(e, ENV_SETCAPACITY, 0, 10);
    setPoints(e, {{-5, 10}, {30, 20}, {30, 40}, {20, 50}, {150, 60}});
    EXPECT_EQ("0,10 30,20 30,40 20,50 100,60", text(points(e))) << "the ends go to the x range";
    EXPECT_EQ(1, SendMessageA(e, ENV_NORMALISE, 0, 0));
    EXPECT_EQ("0,10 30,20 100,60", text(points(e)));
}

TEST_F(CorvEnvelopeModel, LimitsAndTheMarker)
{
    SendMessageA(e, ENV_SETCAPACITY, 0, 10);
    setPoints(e, {{0, 0}, {40, 40}, {80, 20}, {100, 10}});
    EXPECT_EQ(1, SendMessageA(e, ENV_SETYLIMITMAX, 1, 50));
    EXPECT_EQ(1, SendMessageA(e, ENV_SETXLIMITMIN, 1, 30));
    mouse(e, WM_LBUTTONDOWN, px(40, 40));
    mouse(e, WM_MOUSEMOVE, px(10, 90), MK_LBUTTON);
    mouse(e, WM_LBUTTONUP, px(10, 90));
    EXPECT_EQ("0,0 30,50 80,20 100,10", text(points(e)));
    EXPECT_EQ(1, SendMessageA(e, ENV_REMOVELIMIT, 1, 0));
    EXPECT_EQ(0, SendMessageA(e, ENV_REMOVELIMIT, 1, 0));
    // The marker ends the envelope: points beyond it go, the last sits on it
    // at the last level.
    SendMessageA(e, ENV_SETMARKERMODE, 1, 0);
    SendMessageA(e, ENV_SETMARKER, 0, 60);
    EXPECT_EQ("0,0 30,50 60,10", text(points(e)));
    LONG marker = 0;
    SendMessageA(e, ENV_GETMARKER, 0, LPARAM(&marker));
    EXPECT_EQ(60, marker);
}

TEST_F(CorvEnvelopeModel, KeysSelectMoveAndInsert)
{
    SendMessageA(e, ENV_SETCAPACITY, 0, 10);
    setPoints(e, {{0, 0}, {40, 40}, {80, 20}, {100, 10}});
    {
        gallery::HeldKey ctrl(VK_CONTROL);
        keyDown(e, VK_TAB);  // the first point
        keyDown(e, VK_TAB);  // the second
        drain(sink);
        keyDown(e, VK_UP);
        keyDown(e, VK_RIGHT);
    }
    EXPECT_EQ("0,0 41,41 80,20 100,10", text(points(e)));
    auto posted = drain(sink);
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(MAKELPARAM(1, 1), posted[1].second);
    keyDown(e, VK_INSERT);  // 10 pixels right (5 units), 1 pixel up
    EXPECT_EQ("0,0 41,41 46,42 80,20 100,10", text(points(e)));
    keyDown(e, VK_DELETE);  // the selection, now points 1 and 2
    EXPECT_EQ("0,0 80,20 100,10", text(points(e)));
    SendMessageA(e, ENV_SETREADONLY, 1, 0);
    mouse(e, WM_LBUTTONDOWN, px(50, 20));
    mouse(e, WM_LBUTTONUP, px(50, 20));
    EXPECT_EQ(3u, points(e).size()) << "read-only edits nothing";
}

// A real drag of a point in a shown envelope reports its end to the owner.
TEST(CorvEnvelope, RealDragOfAPointNotifiesTheOwner)
{
    NEED_DISPLAY();
    Library lib;
    Host h(420, 260, "Envelope");
    HWND e = h.add(Library::className("Envelope"), WS_BORDER, 10, 10, 302, 152, 600);
    SendMessageA(e, ENV_SETCAPACITY, 0, 16);
    SendMessageA(e, ENV_SETNOTIFY, 0, LPARAM(h.window));
    RECT c;
    GetClientRect(e, &c);
    ASSERT_EQ(300, c.right);
    setPoints(e, {{0, 20}, {50, 80}, {100, 20}});
    // Value (50, 80) sits at pixel (150, 30) of 300 x 150.
    Host::realDrag(e, POINT{150, 30}, POINT{210, 90}, 5);
    std::vector<EnvelopePoint> p = points(e);
    ASSERT_EQ(3u, p.size());
    EXPECT_NEAR(70, p[1].x, 1);
    EXPECT_NEAR(40, p[1].y, 1);
    std::vector<gallery::Note> notes = h.only(ENV_SETNOTIFY);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(1, notes.back().a);
    EXPECT_EQ(1, notes.back().b);
    {
        gallery::HeldKey ctrl(VK_CONTROL);
        SendMessageA(e, WM_KEYDOWN, 'A', 1);
    }
    SendMessageA(e, ENV_SETMARKERMODE, 1, 0);
    SendMessageA(e, ENV_SETMARKER, 0, 90);
    SendMessageA(e, ENV_SETDIAGONAL, 1, 0);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_envelope", {600}));
}
