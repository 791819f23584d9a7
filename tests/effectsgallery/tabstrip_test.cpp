// The library's tab strip: tab sets in and out, selection by clicks and
// keys with the owner's WM_COMMAND, check boxes, right clicks, reordering
// by a real drag, scrolling, the insertion mark and bad records.
#include <cstring>

#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;

namespace {

// A tab set record of n items: texts "Band 0".., codes 10 + i.
std::vector<BYTE> tabSet(int n, DWORD flags = 0, const char* stem = "Band ", DWORD claimed = 0)
{
    // A record is a 12-byte header followed by 40 bytes per item, so three items take 132 bytes.
    // The vector starts zeroed and owns the memory, so it must outlive each call that is given its
    // data pointer.
    std::vector<BYTE> bytes(12 + 40 * size_t(n));
    auto* set = reinterpret_cast<TabSet*>(bytes.data());
    set->size = DWORD(bytes.size());
    // A nonzero claimed count replaces the true one while size still tells the real byte length.
    // That builds a record whose two fields disagree.
    set->count = claimed ? claimed : DWORD(n);
    set->flags = flags;
    for (int i = 0; i < n; ++i) {
        // The text is cut to its field and always terminated, so a long stem loses its end, the
        // index digit included.
        snprintf(set->items[i].text, sizeof set->items[i].text, "%s%d", stem, i);
        set->items[i].code = DWORD(10 + i);
        // Odd tabs start checked: 0, 1, 0, 1 and so on.
        set->items[i].checkState = DWORD(i & 1);
    }
    return bytes;
}

class TabHost : public Host {
public:
    TabHost() : Host(480, 200, "Tab strip")
    {
        TabControl2_Register(GetModuleHandleA(nullptr));
    }
    ~TabHost() { TabControl2_Unregister(GetModuleHandleA(nullptr)); }
    HWND strip(DWORD style, int w, const std::vector<BYTE>* set = nullptr, int id = 300)
    {
        // The record travels as the window's creation parameter, which is not const, hence the
        // cast. Without a set the parameter is null and the strip starts empty.
        return add(kTabControl2Class, style, 10, 10, w, 24, id, GetModuleHandleA(nullptr),
                   set ? const_cast<BYTE*>(set->data()) : nullptr);
    }
};

// The client x of tab i's middle, found by hit tests along the row.
int tabMiddle(HWND strip, int index)
{
    // Hit tests take screen coordinates, so each x of the row at y = 8 is converted first. Hits
    // from 12 to 60 give 36. A partly hidden tab gives the middle of what still answers, and a tab
    // with no hit gives -1.
    RECT c;
    GetClientRect(strip, &c);
    int first = -1, last = -1;
    for (int x = 0; x < c.right; ++x) {
        POINT s{x, 8};
        ClientToScreen(strip, &s);
        if (SendMessageA(strip, TCM2_HITTEST, 0, MAKELPARAM(s.x, s.y)) == index) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

std::string text(HWND strip, int i)
{
    // The 32 bytes hold the longest text of 31 characters and its terminator. If the strip writes
    // nothing, the result is an empty string.
    char buffer[32] = {};
    SendMessageA(strip, TCM2_GETITEMTEXT, WPARAM(i), LPARAM(buffer));
    return buffer;
}

std::vector<int> commandCodes(const Host& h)
{
    std::vector<int> out;
    for (const gallery::Note& n : h.only(WM_COMMAND))
        out.push_back(n.code);
    return out;
}

}  // namespace

TEST(CorvTabStrip, ClicksAndKeysSelectAndTellTheOwner)
{
    NEED_DISPLAY();
    TabHost h;
    // Codes are 10 + index, so tabs 0 to 3 report 10 to 13 in the list checked below.
    std::vector<BYTE> set = tabSet(4);
    HWND t = h.strip(TCS2_FOCUSRECT | TCS2_FOCUSONCLICK | WS_TABSTOP, 400, &set);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(4, SendMessageA(t, TCM2_GETTABS, 0, 0));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_GETSEL, 0, 0));
    int x = tabMiddle(t, 2);
    ASSERT_GT(x, 0);
    Host::post(t, WM_LBUTTONDOWN, x, 8);
    Host::post(t, WM_LBUTTONUP, x, 8, 0);
    EXPECT_EQ(2, SendMessageA(t, TCM2_GETSEL, 0, 0));
    EXPECT_EQ(t, GetFocus()) << "a click takes the focus";
    // A press outside every tab keeps the selection and still tells.
    Host::post(t, WM_LBUTTONDOWN, 396, 8);
    Host::post(t, WM_LBUTTONUP, 396, 8, 0);
    EXPECT_EQ(2, SendMessageA(t, TCM2_GETSEL, 0, 0));
    for (WPARAM k : {WPARAM(VK_RIGHT), WPARAM(VK_RIGHT), WPARAM(VK_LEFT), WPARAM(VK_END), WPARAM(VK_HOME),
                     WPARAM('2'), WPARAM('9'), WPARAM(VK_PRIOR)})
        Host::key(t, k);
    // The first two codes are the clicks: tab 2, then the press outside. Right goes to 13 and
    // wraps to 10, Left wraps back to 13, End stays at 13 and Home gives 10. The digit 2 picks the
    // second tab, 11; the digit 9 has no tab, so 11 is told again; Page Up ends at 10.
    EXPECT_EQ("12,12,13,10,13,13,10,11,11,10", gallery::codeList(commandCodes(h)));
    EXPECT_EQ(0, SendMessageA(t, TCM2_GETSEL, 0, 0));
    const gallery::Note& n = h.only(WM_COMMAND).front();
    EXPECT_EQ(300, n.a);
    EXPECT_EQ(t, n.from);
    // Selecting by message tells nothing and answers the previous one.
    h.clear();
    EXPECT_EQ(0, SendMessageA(t, TCM2_SETSEL, 3, 0));
    // An index out of range clears the selection, yet the answer is still the previous one, 3.
    EXPECT_EQ(3, SendMessageA(t, TCM2_SETSEL, 99, 0));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_GETSEL, 0, 0));
    EXPECT_TRUE(h.log.empty());
    SendMessageA(t, TCM2_SETSEL, 1, 0);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_tabstrip_selected"));
}

TEST(CorvTabStrip, AnEmptyStripTellsNoSelection)
{
    NEED_DISPLAY();
    TabHost h;
    HWND t = h.strip(0, 300);
    Host::key(t, VK_RIGHT);
    Host::key(t, '1');
    // Each key still sends a command. Its code is -1 as seen in the 16 bits that WM_COMMAND has
    // for it.
    EXPECT_EQ("65535,65535", gallery::codeList(commandCodes(h)));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_GETSEL, 0, 0));
}

TEST(CorvTabStrip, TabSetRecordsInAndOut)
{
    NEED_DISPLAY();
    TabHost h;
    std::vector<BYTE> twenty = tabSet(20);
    HWND t = h.strip(0, 300, &twenty);
    EXPECT_EQ(20, SendMessageA(t, TCM2_GETTABS, 0, 0));
    std::vector<BYTE> thirty = tabSet(30);
    EXPECT_EQ(20, SendMessageA(t, TCM2_SETTABS, 0, LPARAM(thirty.data()))) << "the capacity is fixed at creation";
    // Reading back: as many as fit; a record below 52 bytes is refused.
    std::vector<BYTE> out(12 + 40 * 3);
    auto* rec = reinterpret_cast<TabSet*>(out.data());
    // The caller must fill in size before the call, as it tells the strip how much room there is:
    // here 132 bytes, three items.
    rec->size = DWORD(out.size());
    // The answer is the number of tabs in the strip, while count receives the number copied.
    EXPECT_EQ(20, SendMessageA(t, TCM2_GETTABS, 0, LPARAM(rec)));
    EXPECT_EQ(3u, rec->count);
    EXPECT_STREQ("Band 2", rec->items[2].text);
    EXPECT_EQ(12u, rec->items[2].code);
    // One item needs 12 + 40 = 52 bytes, so 51 is just too small. Only the field shrinks; the
    // buffer behind it keeps its full length.
    rec->size = 51;
    EXPECT_EQ(-1, SendMessageA(t, TCM2_GETTABS, 0, LPARAM(rec)));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_SETTABS, 0, 0));
    rec->size = 7;
    EXPECT_EQ(-1, SendMessageA(t, TCM2_SETTABS, 0, LPARAM(rec)));
    // A record claiming three items in the room of two gives two: the last
    // item's check state is never read past the record.
    std::vector<BYTE> shortSet = tabSet(2, 0, "Short ", 3);
    // The record is 92 bytes long, and a third item would begin right at its end. The room
    // decides, not the claimed count.
    EXPECT_EQ(2, SendMessageA(t, TCM2_SETTABS, 0, LPARAM(shortSet.data())));
    // Texts and codes by index; bad indexes give -1; texts are cut to 31.
    EXPECT_EQ(-1, SendMessageA(t, TCM2_GETITEMCODE, 5, 0));
    EXPECT_EQ(0, SendMessageA(t, TCM2_SETITEMCODE, 1, 77));
    EXPECT_EQ(77, SendMessageA(t, TCM2_GETITEMCODE, 1, 0));
    const char* longText = "a tab text of more than thirty-one characters";
    EXPECT_EQ(31, SendMessageA(t, TCM2_SETITEMTEXT, 0, LPARAM(longText)));
    EXPECT_EQ(std::string(longText, 31), text(t, 0));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_SETITEMTEXT, 9, LPARAM("x")));
    // The answer is the previous setting: 0 before it is turned on, then 1 when it is turned off.
    EXPECT_EQ(0, SendMessageA(t, TCM2_SETNOREDRAW, 1, 0));
    EXPECT_EQ(1, SendMessageA(t, TCM2_SETNOREDRAW, 0, 0));
}

TEST(CorvTabStrip, CheckBoxesAndRightClicksNotify)
{
    NEED_DISPLAY();
    TabHost h;
    std::vector<BYTE> set = tabSet(3, 2);
    HWND t = h.strip(0, 400, &set);
    int x = tabMiddle(t, 1);
    ASSERT_GT(x, 0);
    POINT s{x, 8};
    ClientToScreen(t, &s);
    // The check box zone starts at the tab's text area.
    int left = x;
    while (left > 0) {
        POINT q{left - 1, 8};
        ClientToScreen(t, &q);
        if (SendMessageA(t, TCM2_HITTEST, 0, MAKELPARAM(q.x, q.y)) != 1)
            break;
        --left;
    }
    Host::post(t, WM_LBUTTONDOWN, left + 3, 8);
    Host::post(t, WM_LBUTTONUP, left + 3, 8, 0);
    ASSERT_EQ(1u, h.only(WM_NOTIFY).size());
    EXPECT_EQ(int(TCN2_CHECKCLICK), h.only(WM_NOTIFY)[0].code);
    EXPECT_EQ(1, h.only(WM_NOTIFY)[0].a);
    EXPECT_EQ(1, h.only(WM_NOTIFY)[0].b);
    EXPECT_TRUE(h.only(WM_COMMAND).empty()) << "a check box press selects nothing";
    h.clear();
    Host::post(t, WM_RBUTTONUP, x, 8, 0);
    ASSERT_EQ(1u, h.only(WM_NOTIFY).size());
    EXPECT_EQ(int(TCN2_RCLICK), h.only(WM_NOTIFY)[0].code);
    EXPECT_EQ(1, h.only(WM_NOTIFY)[0].a);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_tabstrip_checkboxes"));
}

// A real drag of a tab past its neighbour exchanges them and reports the move.
TEST(CorvTabStrip, RealDragReordersTabs)
{
    NEED_DISPLAY();
    TabHost h;
    std::vector<BYTE> set = tabSet(3, 1);
    HWND t = h.strip(0, 400, &set);
    int from = tabMiddle(t, 0), past = tabMiddle(t, 1);
    ASSERT_GT(past, from);
    // The drag ends as far beyond the neighbour's middle as it began before it: from 30 with the
    // neighbour at 90, it ends at 150.
    Host::realDrag(t, POINT{from, 8}, POINT{past + (past - from), 8}, 8);
    std::vector<gallery::Note> moves;
    for (const gallery::Note& n : h.only(WM_NOTIFY))
        if (n.code == int(TCN2_MOVED))
            moves.push_back(n);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(0, moves[0].a);
    // The end point may also pass the third tab, so index 1 or 2 is accepted and the text is
    // looked up at the reported place. Band 1 comes first either way.
    EXPECT_GE(moves[0].b, 1);
    EXPECT_EQ("Band 0", text(t, moves[0].b));
    EXPECT_EQ("Band 1", text(t, 0));
    EXPECT_EQ(moves[0].b, SendMessageA(t, TCM2_GETSEL, 0, 0));
    EXPECT_EQ(nullptr, GetCapture());
    // Without reordering the same drag changes nothing.
    EXPECT_EQ(1, SendMessageA(t, TCM2_SETREORDER, 0, 0));
    h.clear();
    Host::realDrag(t, POINT{tabMiddle(t, 0), 8}, POINT{tabMiddle(t, 2), 8}, 8);
    EXPECT_EQ("Band 1", text(t, 0));
}

// Tabs that do not fit scroll by the buttons; a single tab never does.
TEST(CorvTabStrip, ScrollButtonsMoveTheTabs)
{
    NEED_DISPLAY();
    TabHost h;
    std::vector<BYTE> set = tabSet(8, 0, "A long band name ");
    HWND t = h.strip(0, 200, &set);
    const int before = tabMiddle(t, 0);
    ASSERT_GT(before, 0);
    Host::post(t, WM_LBUTTONDOWN, 195, 12);  // the right button
    Host::post(t, WM_LBUTTONUP, 195, 12, 0);
    // A tab scrolled wholly out of view gives -1 here, which also counts as moved left when it
    // began at 40 or more.
    EXPECT_LT(tabMiddle(t, 0), before - 40) << "the first tab scrolled out to the left";
    EXPECT_TRUE(commandCodes(h).empty()) << "a scroll button selects nothing";
    EXPECT_EQ("", guitest::shoot(h.window, "corv_tabstrip_scrolled"));
    Host::post(t, WM_LBUTTONDOWN, 170, 12);  // the left button
    Host::post(t, WM_LBUTTONUP, 170, 12, 0);
    // One press of the left button undoes exactly one press of the right one.
    EXPECT_EQ(before, tabMiddle(t, 0));
    std::vector<BYTE> one = tabSet(1, 0, "A single band name longer than the strip ");
    SendMessageA(t, TCM2_SETTABS, 0, LPARAM(one.data()));
    const int single = tabMiddle(t, 0);
    // The same point worked the right button a moment ago, but with one tab the press must leave
    // the position alone.
    Host::post(t, WM_LBUTTONDOWN, 195, 12);
    Host::post(t, WM_LBUTTONUP, 195, 12, 0);
    EXPECT_EQ(single, tabMiddle(t, 0));
}

TEST(CorvTabStrip, GapHitTestAndInsertMark)
{
    NEED_DISPLAY();
    TabHost h;
    std::vector<BYTE> set = tabSet(3);
    HWND t = h.strip(0, 400, &set);
    auto gap = [&](int x, int y = 8) {
        POINT s{x, y};
        ClientToScreen(t, &s);
        return int(SendMessageA(t, TCM2_GAPHITTEST, 0, MAKELPARAM(s.x, s.y)));
    };
    // The left half of tab i answers gap i and the right half i + 1, so three tabs have gaps 0 to
    // 3. The 2 pixels on either side keep clear of rounding in the middle.
    EXPECT_EQ(0, gap(tabMiddle(t, 0) - 2));
    EXPECT_EQ(1, gap(tabMiddle(t, 0) + 2));
    EXPECT_EQ(2, gap(tabMiddle(t, 2) - 2));
    EXPECT_EQ(3, gap(tabMiddle(t, 2) + 2));
    // Past the last tab the answer is the gap after it.
    EXPECT_EQ(3, gap(399));
    EXPECT_EQ(-1, gap(200, 40)) << "below the strip";
    EXPECT_EQ(-1, SendMessageA(t, TCM2_SETINSERTMARK, 1, 0));
    // Setting a mark answers the one before it, and hiding answers the mark removed, with -1 for
    // none. Gap 3, after the last tab, is a valid place.
    EXPECT_EQ(1, SendMessageA(t, TCM2_SETINSERTMARK, 3, 0));
    EXPECT_EQ(3, SendMessageA(t, TCM2_HIDEINSERTMARK, 0, 0));
    EXPECT_EQ(-1, SendMessageA(t, TCM2_HIDEINSERTMARK, 0, 0));
}
