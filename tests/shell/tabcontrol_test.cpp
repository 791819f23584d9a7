// The tab strip: its private messages on a hidden window (selection,
// texts cut to 31 characters, the creation block), then as a user drives
// it: a click selects and tells the parent, a right click names the tab, a
// dragged tab moves and a cancelled drag leaves the order as it was; the
// edge images of both looks, and the scroll arrows' tooltip whose text
// the parent gives.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/tabcontrol.h"
#include "windowcapture.h"

namespace {

struct Parent {
    HWND window = nullptr;
    std::vector<WPARAM> commands;
    std::vector<YQTABNOTIFY> notes;
    std::vector<NMHDR> tipRequests;  // tooltip text requests that reached the parent
};
Parent* g_parent = nullptr;

LRESULT CALLBACK parentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (g_parent && msg == WM_COMMAND) {
        g_parent->commands.push_back(wp);
        return 0;
    }
    if (g_parent && msg == WM_NOTIFY && (((const NMHDR*)lp)->code == TTN_GETDISPINFOA ||
                                         ((const NMHDR*)lp)->code == TTN_GETDISPINFOW)) {
        g_parent->tipRequests.push_back(*(const NMHDR*)lp);
        if (((const NMHDR*)lp)->code == TTN_GETDISPINFOA)
            ((NMTTDISPINFOA*)lp)->lpszText = (LPSTR) "More tabs";
        else
            ((NMTTDISPINFOW*)lp)->lpszText = (LPWSTR)L"More tabs";
        return 0;
    }
    if (g_parent && msg == WM_NOTIFY) {
        const YQTABNOTIFY* n = (const YQTABNOTIFY*)lp;
        if (n->hdr.code != YQTABN_PAINTBK)
            g_parent->notes.push_back(*n);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// A block of n items named "Tab 0", "Tab 1", ... with data 100 + i.
std::vector<BYTE> block(int n, DWORD flags = 0, DWORD size = 0)
{
    std::vector<BYTE> bytes(12 + 40 * (size_t)(n > 0 ? n : 1));
    YQTABBLOCK* b = (YQTABBLOCK*)bytes.data();
    b->cbSize = size ? size : (DWORD)bytes.size();
    b->cItems = (DWORD)n;
    b->fdwFlags = flags;
    for (int i = 0; i < n; ++i) {
        snprintf(b->aItems[i].szText, sizeof b->aItems[i].szText, "Tab %d", i);
        b->aItems[i].dwData = 100 + (DWORD)i;
        b->aItems[i].lCheck = 1;
    }
    return bytes;
}

class TabStrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TabControl_Register(GetModuleHandleA(nullptr));
        WNDCLASSA wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "TalunTabTestParent";
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        parent_.window = CreateWindowExA(0, "TalunTabTestParent", "Tabs", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                         420, 120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        g_parent = &parent_;
    }
    void TearDown() override
    {
        if (GetCapture())
            ReleaseCapture();
        DestroyWindow(parent_.window);
        g_parent = nullptr;
    }
    HWND strip(DWORD style, const std::vector<BYTE>* items, int width = 380, bool visible = false)
    {
        return CreateWindowExA(0, YQTAB_CLASS, "", WS_CHILD | (visible ? WS_VISIBLE : 0) | style, 10, 10, width, 30,
                               parent_.window, (HMENU)77, GetModuleHandleA(nullptr),
                               items ? (LPVOID)items->data() : nullptr);
    }
    static void pump(int ms = 0)
    {
        const DWORD end = GetTickCount() + ms;
        MSG m;
        do {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            if (ms)
                Sleep(5);
        } while (ms && (int)(end - GetTickCount()) > 0);
    }
    static std::vector<std::string> texts(HWND t)
    {
        std::vector<std::string> out;
        std::vector<BYTE> b = block(16);
        const int n = (int)SendMessageA(t, YQTAB_GETITEMS, 0, (LPARAM)b.data());
        for (int i = 0; i < n; ++i)
            out.push_back(((YQTABBLOCK*)b.data())->aItems[i].szText);
        return out;
    }
    static POINT centreOf(HWND t, int index)
    {
        // The tab under each x along the strip's middle row.
        RECT c;
        GetClientRect(t, &c);
        int first = -1, last = -1;
        for (int x = 0; x < c.right; ++x) {
            POINT s{x, c.bottom / 2};
            ClientToScreen(t, &s);
            if ((int)SendMessageA(t, YQTAB_HITTEST, 0, MAKELPARAM(s.x, s.y)) == index) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return POINT{(first + last) / 2, (LONG)c.bottom / 2};
    }
    Parent parent_;
};

}  // namespace

TEST_F(TabStrip, SelectionTextsAndBlockOnAHiddenWindow)
{
    std::vector<BYTE> three = block(3);
    HWND t = strip(0, &three);
    ASSERT_TRUE(t);
    EXPECT_FALSE(IsWindowVisible(t));
    EXPECT_EQ(SendMessageA(t, YQTAB_GETSEL, 0, 0), -1);
    EXPECT_EQ(SendMessageA(t, YQTAB_SETSEL, 1, 0), -1);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETSEL, 0, 0), 1);
    // An index at or past the count leaves none selected.
    EXPECT_EQ(SendMessageA(t, YQTAB_SETSEL, 3, 0), 1);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETSEL, 0, 0), -1);
    EXPECT_EQ(SendMessageA(t, YQTAB_SETSEL, (WPARAM)-1, 0), -1);

    const std::string forty(40, 'x');
    EXPECT_EQ(SendMessageA(t, YQTAB_SETTEXT, 2, (LPARAM)forty.c_str()), 31);
    char text[32] = "";
    EXPECT_EQ(SendMessageA(t, YQTAB_GETTEXT, 2, (LPARAM)text), 31);
    EXPECT_EQ(std::string(text), forty.substr(0, 31));
    EXPECT_EQ(SendMessageA(t, YQTAB_SETTEXT, 3, (LPARAM)"no"), -1);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETTEXT, 5, (LPARAM)text), -1);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETDATA, 1, 0), 101);
    EXPECT_EQ(SendMessageA(t, YQTAB_SETDATA, 1, 555), 0);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETDATA, 1, 0), 555);
    EXPECT_EQ(SendMessageA(t, YQTAB_GETDATA, 9, 0), -1);

    // Blocks: n whole items give n tabs; a count above what the block holds
    // reads only what it holds; bad blocks are refused.
    const struct {
        int items;
        DWORD size;
        LRESULT result;
    } cases[] = {{5, 0, 5}, {1, 0, 1}, {0, 12, 0}, {4, 12 + 40 * 2, 2}, {2, 7, -1}};
    for (const auto& c : cases) {
        std::vector<BYTE> b = block(c.items, YQTABF_DRAG, c.size);
        EXPECT_EQ(SendMessageA(t, YQTAB_SETITEMS, 0, (LPARAM)b.data()), c.result) << c.items << " " << c.size;
    }
    EXPECT_EQ(SendMessageA(t, YQTAB_SETITEMS, 0, 0), -1);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Tab 0", "Tab 1"}));
    // More items than the capacity (8 for a strip made with fewer) keep 8.
    std::vector<BYTE> twelve = block(12);
    EXPECT_EQ(SendMessageA(t, YQTAB_SETITEMS, 0, (LPARAM)twelve.data()), 8);
    std::vector<BYTE> small(40);
    ((YQTABBLOCK*)small.data())->cbSize = 40;
    EXPECT_EQ(SendMessageA(t, YQTAB_GETITEMS, 0, (LPARAM)small.data()), -1);
    // Other messages of the block answer 0.
    EXPECT_EQ(SendMessageA(t, 0x611, 1, 1), 0);
    EXPECT_EQ(SendMessageA(t, 0x664, 1, 1), 0);
}

TEST_F(TabStrip, ClickSelectsRightClickNamesAndDragMoves)
{
    std::vector<BYTE> four = block(4, YQTABF_DRAG);
    HWND t = strip(YQTABS_TAKEFOCUS, &four, 380, true);
    ShowWindow(parent_.window, SW_SHOW);
    pump(50);
    const POINT second = centreOf(t, 1);
    ASSERT_GT(second.x, 0);
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.x, second.y));
    SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
    EXPECT_EQ(SendMessageA(t, YQTAB_GETSEL, 0, 0), 1);
    ASSERT_EQ(parent_.commands.size(), 1u);
    EXPECT_EQ(parent_.commands[0], MAKEWPARAM(77, 101));
    EXPECT_TRUE(parent_.notes.empty());

    const POINT fourth = centreOf(t, 3);
    SendMessageA(t, WM_RBUTTONUP, 0, MAKELPARAM(fourth.x, fourth.y));
    ASSERT_EQ(parent_.notes.size(), 1u);
    EXPECT_EQ(parent_.notes[0].hdr.code, (UINT)YQTABN_RCLICK);
    EXPECT_EQ(parent_.notes[0].a, 3);
    parent_.notes.clear();

    // Drag tab 1 past tab 2: it moves one place right, with one notice.
    const POINT third = centreOf(t, 2);
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.x, second.y));
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(second.x + 10, second.y));
    EXPECT_NE(SendMessageA(t, YQTAB_ISDRAGGING, 0, 0), 0);
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(third.x + 4, third.y));
    SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(third.x + 4, third.y));
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Tab 0", "Tab 2", "Tab 1", "Tab 3"}));
    ASSERT_EQ(parent_.notes.size(), 1u);
    EXPECT_EQ(parent_.notes[0].hdr.code, (UINT)YQTABN_MOVED);
    EXPECT_EQ(parent_.notes[0].a, 1);
    EXPECT_EQ(parent_.notes[0].b, 2);
    parent_.notes.clear();

    // A drag cancelled by Esc puts the tab back and tells nobody.
    const POINT moved = centreOf(t, 2);
    const POINT next = centreOf(t, 3);
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(moved.x, moved.y));
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(moved.x + 10, moved.y));
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(next.x + 4, next.y));
    EXPECT_EQ(texts(t)[3], "Tab 1");
    SendMessageA(t, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Tab 0", "Tab 2", "Tab 1", "Tab 3"}));
    EXPECT_EQ(SendMessageA(t, YQTAB_ISDRAGGING, 0, 0), 0);
    EXPECT_TRUE(parent_.notes.empty());
    EXPECT_NE(GetCapture(), t);
}

TEST_F(TabStrip, ScrollsOnlyWhenTheTabsDoNotFit)
{
    // A single tab wider than its strip shows no scroll buttons: its right
    // end is still the tab.
    std::vector<BYTE> one = block(1);
    HWND single = strip(0, &one, 30, true);
    POINT s{28, 15};
    ClientToScreen(single, &s);
    EXPECT_EQ(SendMessageA(single, YQTAB_HITTEST, 0, MAKELPARAM(s.x, s.y)), 0);
    // Eight tabs in 160 pixels: the right end holds the scroll buttons, and
    // selecting the last tab scrolls it into view and the first out of it.
    std::vector<BYTE> eight = block(8);
    HWND many = strip(0, &eight, 160, true);
    POINT m{158, 15};
    ClientToScreen(many, &m);
    EXPECT_EQ(SendMessageA(many, YQTAB_HITTEST, 0, MAKELPARAM(m.x, m.y)), -1);
    EXPECT_EQ(centreOf(many, 7).x, -1) << "the last tab starts out of view";
    SendMessageA(many, YQTAB_SETSEL, 7, 0);
    const POINT last = centreOf(many, 7);
    EXPECT_GT(last.x, 0);
    EXPECT_LT(last.x, 160);
    EXPECT_EQ(centreOf(many, 0).x, -1) << "the first tab has scrolled away";
}

// A tab cut off at the visible end shows as far as it fits, its text with
// it, and ends in the ragged edge there.  Two plug-ins' tabs in a strip too
// narrow for both, the second selected: the left arrow scrolls the first
// back into view and cuts the selected one, which must still show (bold)
// beside the first: a stub without its text left the first looking like
// the selected tab while the page beside the strip was the second's.
TEST_F(TabStrip, ATabCutAtTheVisibleEndShowsAsFarAsItFits)
{
    std::vector<BYTE> items = block(2);
    YQTABBLOCK* b = (YQTABBLOCK*)items.data();
    strcpy(b->aItems[0].szText, "Track EQ");
    strcpy(b->aItems[1].szText, "Track Compressor");
    HWND s = strip(0, &items, 200, true);
    ShowWindow(parent_.window, SW_SHOW);
    SendMessageA(s, YQTAB_SETSEL, 1, 0);
    pump(50);
    RECT c;
    GetClientRect(s, &c);
    const int button = c.bottom - 4;  // the plain look's two buttons at the right end
    const LPARAM leftArrow = MAKELPARAM(c.right - button - button / 2, c.bottom / 2);
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, leftArrow);
    SendMessageA(s, WM_LBUTTONUP, 0, leftArrow);
    pump(50);
    EXPECT_EQ(SendMessageA(s, YQTAB_GETSEL, 0, 0), 1) << "the arrows only scroll";
    ASSERT_GT(centreOf(s, 0).x, 12) << "the left arrow brought the first tab back";
    // Right of the first tab and left of the buttons: the cut tab's text.
    int firstEnd = 0;
    for (int x = 0; x < c.right; ++x) {
        POINT p{x, c.bottom / 2};
        ClientToScreen(s, &p);
        if ((int)SendMessageA(s, YQTAB_HITTEST, 0, MAKELPARAM(p.x, p.y)) == 0)
            firstEnd = x;
    }
    const guitest::Shot shot = guitest::capture(s);
    ASSERT_FALSE(shot.empty());
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const uint32_t ink = ((uint32_t)GetRValue(text) << 16) | ((uint32_t)GetGValue(text) << 8) | GetBValue(text);
    int inked = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = firstEnd + 8; x < c.right - 2 * button - 4 && x < shot.width; ++x)
            inked += shot.at(x, y) == ink;
    EXPECT_GT(inked, 20) << "the cut tab's text shows after the first tab (ends at " << firstEnd << ")";
    EXPECT_TRUE(guitest::savePng(shot, "tabcontrol_cut_selected"));
}

TEST_F(TabStrip, WindowScreenshot)
{
    std::vector<BYTE> items = block(4, YQTABF_DRAG | YQTABF_CHECKS);
    HWND a = strip(0, &items, 380, true);
    std::vector<BYTE> flat = block(3);
    HWND b = CreateWindowExA(0, YQTAB_CLASS, "", WS_CHILD | WS_VISIBLE | YQTABS_FLAT, 10, 50, 380, 30, parent_.window,
                             (HMENU)78, GetModuleHandleA(nullptr), flat.data());
    SendMessageA(a, YQTAB_SETSEL, 1, 0);
    SendMessageA(b, YQTAB_SETSEL, 0, 0);
    ShowWindow(parent_.window, SW_SHOW);
    pump(50);
    EXPECT_EQ(guitest::shoot(parent_.window, "tabcontrol", {guitest::Control(77), guitest::Control(78)}), "");
}

namespace {

// The height of "0" in the selected-tab font plus 4 or 6, made even.
int expectedHeight(bool flat)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(104));
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return (zero.cy + (flat ? 6 : 4) + 1) & ~1;
}

// The pixels of one image drawn transparently over a background.
std::vector<COLORREF> imagePixels(HIMAGELIST list, int index, SIZE size, int background)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP b = CreateCompatibleBitmap(screen, size.cx, size.cy);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, b);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, (HBRUSH)GetStockObject(background));
    ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
    std::vector<COLORREF> px;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            px.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
    return px;
}

// The tooltip window whose tool is the strip's (a popup's owner is the
// strip's top-level window).
HWND tooltipOf(HWND strip)
{
    struct Find {
        HWND strip, found;
    } f{strip, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            Find* f = (Find*)lp;
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            if (guitest::className(w) == TOOLTIPS_CLASSA && SendMessageA(w, TTM_ENUMTOOLSA, 0, (LPARAM)&tool) &&
                tool.hwnd == f->strip) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&f);
    return f.found;
}

}  // namespace

// Eleven images per look, w = d / 2 + 3 wide and d high; magenta is the
// mask, so nothing of it shows, and the images tell the neighbours apart.
TEST_F(TabStrip, EdgeImagesOfBothLooks)
{
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "slanted");
        SIZE size{};
        HIMAGELIST list = TabControl_BuildEdgeImages(flat, &size);
        ASSERT_TRUE(list);
        const int d = expectedHeight(flat);
        EXPECT_EQ(size.cy, d);
        EXPECT_EQ(size.cx, d / 2 + 3);
        EXPECT_EQ(ImageList_GetImageCount(list), 11);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        EXPECT_EQ(cx, size.cx);
        EXPECT_EQ(cy, size.cy);
        std::vector<std::vector<COLORREF>> images;
        for (int i = 0; i < 11; ++i) {
            // Over white and over black: what the image draws is the same
            // on both, the masked rest shows the background.
            images.push_back(imagePixels(list, i, size, WHITE_BRUSH));
            const std::vector<COLORREF> onBlack = imagePixels(list, i, size, BLACK_BRUSH);
            int drawn = 0, magenta = 0;
            for (size_t k = 0; k < onBlack.size(); ++k) {
                drawn += images.back()[k] == onBlack[k];
                magenta += images.back()[k] == RGB(255, 0, 255) || onBlack[k] == RGB(255, 0, 255);
            }
            EXPECT_EQ(magenta, 0) << "image " << i << " shows its mask colour";
            EXPECT_GT(drawn, 0) << "image " << i << " is empty";
        }
        // Between unselected tabs, before and after the selected one, and
        // the two cut-off ends.
        EXPECT_NE(images[4], images[6]);
        EXPECT_NE(images[5], images[6]);
        EXPECT_NE(images[7], images[8]);
        if (!flat) {
            EXPECT_NE(images[4], images[5]);
            EXPECT_NE(images[7], images[9]) << "a selected cut-off tab is open at the top";
        }
        ImageList_Destroy(list);
    }
}

// With tooltips, the one tool covers the right scroll button while the
// tabs overflow to the right; hovering it asks the parent for the text
// and shows it; with the last tab in view the tool is off.
TEST_F(TabStrip, TooltipOverTheRightScrollButtonAsksTheParent)
{
    std::vector<BYTE> eight = block(8, YQTABF_TIPS);
    HWND many = strip(0, &eight, 160, true);
    ShowWindow(parent_.window, SW_SHOW);
    SetForegroundWindow(parent_.window);
    pump(50);
    HWND tip = tooltipOf(many);
    ASSERT_TRUE(tip) << "a tooltip window for the strip";
    EXPECT_EQ(GetWindow(tip, GW_OWNER), parent_.window);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, 0, (LPARAM)&tool));
    EXPECT_EQ(tool.hwnd, many);
    // The right button of the plain look: as wide as the client height
    // less 4, inset 2 at the top and bottom, at the right end.
    const RECT want{160 - 26, 2, 160, 28};
    EXPECT_TRUE(EqualRect(&tool.rect, &want)) << tool.rect.left << "," << tool.rect.top << " " << tool.rect.right
                                              << "," << tool.rect.bottom;
    std::vector<BYTE> none = block(3);
    HWND plain = strip(0, &none, 380, true);
    EXPECT_EQ(tooltipOf(plain), nullptr) << "no tooltip without the flag";

    // Hovering the button, as a user's pointer does.
    POINT over{147, 15};
    ClientToScreen(many, &over);
    SetCursorPos(over.x, over.y);
    for (int i = 0; i < 3; ++i) {
        PostMessageA(many, WM_MOUSEMOVE, 0, MAKELPARAM(147, 15 + i));
        pump(30);
    }
    const DWORD start = GetTickCount();
    // The pointer rests there: no further moves.
    while (!IsWindowVisible(tip) && GetTickCount() - start < 4000)
        pump(50);
    ASSERT_TRUE(IsWindowVisible(tip)) << "the tooltip shows over the button";
    ASSERT_FALSE(parent_.tipRequests.empty()) << "its text was asked from the parent";
    EXPECT_EQ(parent_.tipRequests[0].hwndFrom, tip);
    char text[64] = {};
    TTTOOLINFOA current{};
    current.cbSize = sizeof current;
    current.hwnd = many;
    current.uId = 1;
    current.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, (LPARAM)&current);
    EXPECT_STREQ(text, "More tabs");
    EXPECT_EQ(guitest::shoot(tip, "tabcontrol_tooltip"), "");

    // The last tab in view: nothing lies beyond, the tool is off.
    SendMessageA(many, YQTAB_SETSEL, 7, 0);
    tool = TOOLINFOA{};
    tool.cbSize = sizeof tool;
    ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, 0, (LPARAM)&tool));
    EXPECT_TRUE(IsRectEmpty(&tool.rect));
}
