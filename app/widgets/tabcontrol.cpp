// tabcontrol.cpp - the program's tab strip: tabs laid out left to right
// with slanted (or flat) edges drawn from pre-built edge images, the
// selected one in the bolder font, scroll arrows when they do not fit,
// check buttons, drag reordering and a tooltip for the scroll arrows.
//
// Threads: the UI thread only; the two edge image lists (one per look) are
// built at registration and rebuilt there when the UI font changes size.
#include <windows.h>
#include <commctrl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <utility>
#include <vector>
#include "talunk.h"
#include "talun/tabcontrol.h"

namespace {

// The fewest tabs a strip has room for. WM_CREATE raises this to the creation block's item count,
// up to 4096, and setItems drops whatever exceeds the capacity chosen there.
constexpr int kMinCapacity = 8;
// The bytes of a YQTABBLOCK before its item array, and of one item. Together they turn a caller's
// cbSize into the number of items that really lie in its memory.
constexpr size_t kHeader = 12, kItemSize = sizeof(YQTABITEM);
constexpr int kTextMax = 31;

// One tab. layout stores just the measured size in rect, and scrollTabs then moves it to its place
// in client coordinates, so rect is good for painting and hit tests after both have run. A check
// value of 0 draws the box ticked.
struct Tab {
    char text[32];
    DWORD data;
    LONG check;
    RECT rect;
};

// What the captured left button is doing. press picks the state, move may turn kPressedSelected
// into kDragging once the pointer has travelled far enough, and endDrag returns to kNone.
enum Mouse { kNone = 0, kScrollHeld = 1, kPressedSelected = 2, kDragging = 3, kPressedElsewhere = 4 };

// The state of one window, owned by it from WM_CREATE to WM_NCDESTROY. Changes to text or style go
// through layout, which measures and then calls scrollTabs to place the tabs. Changes to selected
// or first need scrollTabs alone. Either way redraw comes last, and painting reads the rects and
// scroll bits as they were left.
struct TabStrip {
    HWND window;
    DWORD style;
    bool hasFocus, suspended;
    bool drag, checks, tips;
    // The index of the selected tab, or -1 for none. It moves along with the tab during a drag.
    int selected;
    // The gap that shows the insertion bar: 0 is before the first tab, the tab count is after the
    // last, and -1 shows none.
    int caret;
    int dragStart;
    POINT press;
    HWND focusBefore;
    HFONT normal, bold;
    int edge, height;  // w and d
    RECT leftButton, rightButton;
    DWORD scroll;      // 0x04 left held, 0x08 right held, 0x10 can left, 0x20 can right, 0x40 shown
    // Kept apart from the held bits in scroll, since move clears those while the pointer is off
    // the button and needs to know which one to set again when it returns.
    DWORD heldButton;  // 0x04 or 0x08: the scroll button the press began on
    int mouse;
    // The first tab shown whole at the left. Above 0, the tab before it still shows a stub with a
    // ragged edge.
    int first;
    int capacity;
    std::vector<Tab> tabs;
    // Borrowed from g_edges and fetched again by each layout. The strip must not destroy it.
    HIMAGELIST edges;  // the image list of the look
    HWND tip;          // with tooltips: the tooltip window
};

// Null before WM_CREATE has stored the strip and after WM_NCDESTROY has cleared it, so the window
// procedure tests the result before use.
TabStrip* stripOf(HWND w) { return (TabStrip*)GetWindowLongPtrA(w, GWLP_USERDATA); }

// Edge image numbers.
enum Edge {
    kFirstLeft = 0, kLastRight = 1, kFirstLeftSelected = 2, kLastRightSelected = 3,
    kBeforeSelected = 4, kAfterSelected = 5, kBetween = 6,
    kCutLeft = 7, kCutRight = 8, kCutLeftSelected = 9, kCutRightSelected = 10, kEdgeCount = 11,
};
// The key colour of the edge images: whatever the drawing code leaves in it turns transparent when
// the image list is built.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// d: the height of "0" in the selected-tab font plus 4 (slanted) or 6 (flat),
// rounded up to an even number.
int tabHeight(HDC dc, bool flat)
{
    // The size used when there is no font, giving a height of 12 slanted or 14 flat.
    SIZE zero{8, 8};
    if (HFONT bold = YqGetUIFont(104)) {
        HGDIOBJ old = SelectObject(dc, bold);
        GetTextExtentPoint32A(dc, "0", 1, &zero);
        SelectObject(dc, old);
    }
    // With a "0" 13 pixels high, slanted gives 17, rounded to 18, and flat gives 19, rounded to
    // 20. layout repeats this sum. If the two differed, edgesOf would find the wrong height each
    // time and rebuild the images at every layout.
    const int d = zero.cy + (flat ? 6 : 4);
    return (d + 1) & ~1;
}

// LineTo leaves out the end point, so a line from r.left to r.right colours the pixels up to
// r.right - 1. Callers pass exclusive ends for that reason.
void penLine(HDC dc, HPEN pen, int x0, int y0, int x1, int y1)
{
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

// One slanted image at x0: the right side of the tab before the gap and
// the left side of the tab after it, each drawn twice one pixel apart in
// the shadow and highlight pens; a selected side's half is filled with the
// background first, so that it lies over its neighbour.
void drawSlantedEdge(HDC dc, int x0, int w, int d, int image)
{
    // With d = 18 and w = 12, half is 9 and bottom is 17: the right side runs from (9, 0) to (0,
    // 17) and the left side from (3, 0) to (12, 17). The highlight lines reach one pixel beyond
    // the image, which the clipping in TabControl_BuildEdgeImages cuts off.
    const int half = d / 2, bottom = d - 1;
    HPEN shadow = YqGetUIPenWithStyle(16, 0), light = YqGetUIPenWithStyle(20, 0);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // The right side of the tab before: from (half, 0) in to (0, bottom).
    auto rightSide = [&](bool selected) {
        if (selected) {
            POINT area[3] = {{x0, 0}, {x0 + half, 0}, {x0, bottom}};
            // The null pen keeps Polygon from outlining the filled area. The two pen lines drawn
            // afterwards form the visible slant.
            HGDIOBJ ob = SelectObject(dc, face), op = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, area, 3);
            SelectObject(dc, ob);
            SelectObject(dc, op);
        }
        penLine(dc, shadow, x0 + half, 0, x0, bottom);
        penLine(dc, light, x0 + half - 1, 0, x0 - 1, bottom);
    };
    // The left side of the tab after: from (w - half, 0) in to (w, bottom).
    auto leftSide = [&](bool selected) {
        if (selected) {
            POINT area[3] = {{x0 + w - half, 0}, {x0 + w, 0}, {x0 + w, bottom + 1}};
            HGDIOBJ ob = SelectObject(dc, face), op = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, area, 3);
            SelectObject(dc, ob);
            SelectObject(dc, op);
        }
        penLine(dc, shadow, x0 + w - half, 0, x0 + w, bottom);
        penLine(dc, light, x0 + w - half + 1, 0, x0 + w + 1, bottom);
    };
    // The bottom edge under the tabs' parts within the image.
    auto bottomEdge = [&](int from, int to) {
        // These two rows are the ones paintBody uses for a slanted tab's bottom lines, r.bottom -
        // 3 and r.bottom - 2, so the line runs on unbroken from the body into the ragged end.
        penLine(dc, shadow, x0 + from, bottom - 2, x0 + to, bottom - 2);
        penLine(dc, light, x0 + from, bottom - 1, x0 + to, bottom - 1);
    };
    // A ragged vertical edge through points at 1/5, 2/5 and 2/3 of the height.
    auto ragged = [&](int x) {
        // With x = 2 and d = 18 the edge passes through (2, 0), (4, 3), (1, 7), (4, 12) and (2,
        // 17).
        const POINT zig[5] = {{x, 0}, {x + 2, d / 5}, {x - 1, 2 * d / 5}, {x + 2, 2 * d / 3}, {x, bottom}};
        for (int i = 0; i < 4; ++i)
            penLine(dc, shadow, zig[i].x + x0, zig[i].y, zig[i + 1].x + x0, zig[i + 1].y);
    };
    switch (image) {
    case kFirstLeft:
    case kFirstLeftSelected:
        leftSide(image == kFirstLeftSelected);
        break;
    case kLastRight:
    case kLastRightSelected:
        rightSide(image == kLastRightSelected);
        break;
    case kBeforeSelected:
        // The selected side comes second here and in the next case: its fill has to cover the
        // neighbour's slant where the two cross.
        rightSide(false);
        leftSide(true);
        break;
    case kAfterSelected:
        leftSide(false);
        rightSide(true);
        break;
    case kBetween:
        rightSide(false);
        leftSide(false);
        break;
    case kCutLeft:
    case kCutLeftSelected:
        ragged(2);
        bottomEdge(3, w);
        // An unselected tab is closed along the top, while the selected one stays open there, as
        // in paintBody.
        if (image == kCutLeft)
            penLine(dc, shadow, x0 + 3, 0, x0 + w, 0);
        break;
    case kCutRight:
    case kCutRightSelected:
        ragged(w - 4);
        bottomEdge(0, w - 4);
        if (image == kCutRight)
            penLine(dc, shadow, x0, 0, x0 + w - 4, 0);
        break;
    }
}

// One flat image at x0: vertical separators between tab bodies, the
// selected tab's sides in the highlight and shadow and frame colours.
void drawFlatEdge(HDC dc, int x0, int w, int d, int image)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE),
                   shadow = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
    // One pixel wide. FillRect leaves out the bottom row, so a column from 0 to d covers the full
    // height.
    auto column = [&](int x, int top, int bottom, COLORREF c) {
        RECT r{x0 + x, top, x0 + x + 1, bottom};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    };
    // Repeats the look of an unselected flat tab for the piece of body inside a cut image. With d
    // = 20, row 0 is highlight, rows 1 to 17 are face, row 18 is shadow and row 19 is frame, the
    // same rows paintBody draws.
    auto body = [&](int from, int to) {
        RECT r{x0 + from, 1, x0 + to, d - 2};
        HBRUSH b = CreateSolidBrush(face);
        FillRect(dc, &r, b);
        DeleteObject(b);
        RECT top{x0 + from, 0, x0 + to, 1}, low{x0 + from, d - 2, x0 + to, d - 1}, edge{x0 + from, d - 1, x0 + to, d};
        HBRUSH l = CreateSolidBrush(light), s = CreateSolidBrush(shadow), f = CreateSolidBrush(frame);
        FillRect(dc, &top, l);
        FillRect(dc, &low, s);
        FillRect(dc, &edge, f);
        DeleteObject(l);
        DeleteObject(s);
        DeleteObject(f);
    };
    const int mid = w / 2;
    switch (image) {
    case kBetween:
        column(mid, 2, d - 2, shadow);
        column(mid + 1, 2, d - 2, light);
        break;
    case kBeforeSelected:
    case kFirstLeftSelected:
        // The last column of the image touches the selected tab's body, so its highlight stands
        // right beside the tab. The images to the right of a selected tab use columns 0 and 1 in
        // the same way.
        column(w - 1, 0, d, light);
        break;
    case kAfterSelected:
    case kLastRightSelected:
        column(0, 0, d, shadow);
        column(1, 0, d, frame);
        break;
    case kFirstLeft:
    case kLastRight:
        column(mid, 2, d - 2, shadow);
        break;
    case kCutLeft:
    case kCutLeftSelected:
        body(3, w);
        // The ragged edge as a staggered line: two rows at x = 2, the next two at x = 3, then back
        // again.
        for (int y = 0; y < d; y += 2)
            column(2 + (y / 2) % 2, y, y + 2, shadow);
        break;
    case kCutRight:
    case kCutRightSelected:
        body(0, w - 4);
        for (int y = 0; y < d; y += 2)
            column(w - 4 + (y / 2) % 2, y, y + 2, shadow);
        break;
    }
}

// Shared by the strips of the program, index 0 for slanted and 1 for flat. TabControl_Unregister
// destroys the lists.
HIMAGELIST g_edges[2];
// The size each list was built for. A failed build leaves 0 by 0 here and a null list, so the next
// layout tries again.
SIZE g_edgeSize[2];

// The program's image list of the look, rebuilt when the font's height
// changed since it was built.
HIMAGELIST edgesOf(bool flat, int d)
{
    if (!g_edges[flat] || g_edgeSize[flat].cy != d) {
        if (g_edges[flat])
            ImageList_Destroy(g_edges[flat]);
        g_edges[flat] = TabControl_BuildEdgeImages(flat, &g_edgeSize[flat]);
    }
    return g_edges[flat];
}

// While suspended, the window is just marked invalid and waits for an ordinary WM_PAINT. Otherwise
// it is painted before this returns, which lets press show the new selection before the parent
// hears of it.
void redraw(TabStrip* t)
{
    InvalidateRect(t->window, nullptr, TRUE);
    if (!t->suspended)
        UpdateWindow(t->window);
}

// The band the tabs occupy, along the bottom or the top of the client area. The window may be
// taller than the band.
RECT stripRect(const TabStrip* t)
{
    RECT c;
    GetClientRect(t->window, &c);
    if (t->style & YQTABS_BOTTOM)
        c.top = c.bottom - t->height;
    else
        c.bottom = c.top + t->height;
    return c;
}

// The tooltip's one tool covers the right scroll button while the tabs
// overflow to the right; its text is asked from the parent.
void updateTip(TabStrip* t)
{
    if (!t->tip)
        return;
    // The tooltip finds its tool by window and id, so both must equal those given in createTip.
    // Without overflow to the right the rectangle stays empty and the tooltip is switched off.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = t->window;
    tool.uId = 1;
    if (t->scroll & 0x20)
        tool.rect = t->rightButton;
    SendMessageA(t->tip, TTM_NEWTOOLRECTA, 0, (LPARAM)&tool);
    SendMessageA(t->tip, TTM_ACTIVATE, (t->scroll & 0x20) != 0, 0);
}

// The tool is added without subclassing, so tabProc has to relay the mouse messages. The text
// callback makes the tooltip ask the strip's window, whose WM_NOTIFY case passes the request to
// the parent.
void createTip(TabStrip* t)
{
    t->tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, t->window, nullptr,
                             (HINSTANCE)GetWindowLongPtrA(t->window, GWLP_HINSTANCE), nullptr);
    if (!t->tip)
        return;
    SendMessageA(t->tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 1500);
    if (HFONT font = YqGetUIFont(104))
        SendMessageA(t->tip, WM_SETFONT, (WPARAM)font, FALSE);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = t->window;
    tool.uId = 1;
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(t->tip, TTM_ADDTOOLA, 0, (LPARAM)&tool);
    updateTip(t);
}

// Places the tabs from their measured widths, decides whether the arrows are needed and moves
// first when asked to show the selected tab. It takes widths from the old rects, so it can run
// again and again without a new layout. Tabs before first end up at negative positions.
void scrollTabs(TabStrip* t, bool showSelected)
{
    RECT client;
    GetClientRect(t->window, &client);
    const int n = (int)t->tabs.size();
    // The held bits outlive a new placement. The bits for overflow and for the possible directions
    // are worked out afresh below.
    t->scroll &= 0x0C;
    if (n == 0)
        return;
    // Positions from x = w with no shift.
    int x = t->edge;
    std::vector<int> left(n), width(n);
    for (int i = 0; i < n; ++i) {
        // With an edge of 12 and three tabs 50 wide, the lefts are 12, 74 and 136 and the total is
        // 198.
        left[i] = x;
        width[i] = t->tabs[i].rect.right - t->tabs[i].rect.left;
        x += width[i] + t->edge;
    }
    const int total = x;
    int visibleEnd = client.right;
    // A single tab gets no arrows however narrow the window is, since there is no other tab to
    // scroll to.
    if (n >= 2 && total > client.right) {
        t->scroll |= 0x40;
        const int bw = (t->style & YQTABS_FLAT) ? t->height : (client.bottom - client.top) - 4;
        const RECT strip = stripRect(t);
        const int top = (t->style & YQTABS_FLAT) ? strip.top : client.top + 2;
        const int bottom = (t->style & YQTABS_FLAT) ? strip.bottom : client.bottom - 2;
        SetRect(&t->rightButton, client.right - bw, top, client.right, bottom);
        SetRect(&t->leftButton, client.right - 2 * bw, top, client.right - bw, bottom);
        // Half an edge stays free before the arrows. For a slanted strip 150 wide and 18 high the
        // buttons are 14 wide, the left one starts at 122, and with an edge of 12 the visible end
        // is 116.
        visibleEnd = t->leftButton.left - t->edge / 2;
    } else {
        SetRectEmpty(&t->leftButton);
        SetRectEmpty(&t->rightButton);
        t->first = 0;
    }
    if (t->first >= n)
        t->first = n - 1;
    if (t->first < 0)
        t->first = 0;
    // A window without width is left alone: nothing would fit, first would run up to the selected
    // tab, and it would stay there after the window grew as long as the tabs still overflowed.
    if (showSelected && t->selected >= 0 && (t->scroll & 0x40) && client.right > 0) {
        if (t->selected < t->first)
            t->first = t->selected;
        while (t->first < t->selected) {
            // Once scrolled, the first tab starts two edges in: one for the ragged end of the tab
            // before it, one for its own left image.
            const int start = t->first > 0 ? 2 * t->edge : t->edge;
            const int shift = left[t->first] - start;
            if (left[t->selected] + width[t->selected] - shift <= visibleEnd)
                break;
            // Moves one tab at a time and stops as soon as the selected one fits. With the lefts
            // 12, 74 and 136, a visible end of 116 and tab 2 selected, first becomes 2 and the tab
            // lies from 24 to 74.
            ++t->first;
        }
    }
    const int start = t->first > 0 ? 2 * t->edge : t->edge;
    const int shift = left[t->first] - start;
    const RECT strip = stripRect(t);
    for (int i = 0; i < n; ++i)
        SetRect(&t->tabs[i].rect, left[i] - shift, strip.top, left[i] - shift + width[i], strip.bottom);
    if (t->first > 0)
        t->scroll |= 0x10;
    // The last tab's closing edge has to fit as well, not just its body.
    if ((t->scroll & 0x40) && t->tabs[n - 1].rect.right + t->edge > visibleEnd)
        t->scroll |= 0x20;
    updateTip(t);
}

// Measures the tabs and resets their rects to start at 0, so scrollTabs must follow before
// anything paints or tests a hit.
void layout(TabStrip* t, bool showSelected)
{
    HDC dc = GetDC(t->window);
    // Widths are taken in the selected tab's font for all tabs. A tab therefore keeps its width
    // when the selection changes, and scrollTabs is enough for that.
    HGDIOBJ old = SelectObject(dc, t->bold ? t->bold : GetStockObject(DEFAULT_GUI_FONT));
    SIZE zero{8, 8};
    if (t->bold)
        GetTextExtentPoint32A(dc, "0", 1, &zero);
    int d = zero.cy + ((t->style & YQTABS_FLAT) ? 6 : 4);
    d = (d + 1) & ~1;
    t->height = d;
    // Must equal the image width in TabControl_BuildEdgeImages, as the tabs are spaced by it: 12
    // for a height of 18.
    t->edge = d / 2 + 3;
    t->edges = edgesOf((t->style & YQTABS_FLAT) != 0, d);
    for (Tab& tab : t->tabs) {
        SIZE s{};
        GetTextExtentPoint32A(dc, tab.text, (int)strlen(tab.text), &s);
        // With check boxes a tab needs room for the box, whose side is d - 4, plus margins. Text
        // 40 wide at height 18 gives 68 with boxes and 44 without.
        const int w = s.cx + (t->checks ? d + 10 : 4);
        SetRect(&tab.rect, 0, 0, w, d);
    }
    SelectObject(dc, old);
    ReleaseDC(t->window, dc);
    scrollTabs(t, showSelected);
}

// Replaces all tabs and returns how many were kept, or -1 for a null block or one shorter than 8
// bytes. A block that ends before the flags leaves the three options as they were but still
// empties the strip.
int setItems(TabStrip* t, const YQTABBLOCK* block)
{
    if (!block || block->cbSize < 8)
        return -1;
    size_t holds = block->cbSize > kHeader ? (block->cbSize - kHeader) / kItemSize : 0;
    if (block->cbSize >= kHeader) {
        t->drag = (block->fdwFlags & YQTABF_DRAG) != 0;
        t->checks = (block->fdwFlags & YQTABF_CHECKS) != 0;
        // Records the option for getItems. The tooltip window itself is made in WM_CREATE alone.
        t->tips = (block->fdwFlags & YQTABF_TIPS) != 0;
    }
    // The smallest of three numbers wins: what the caller claims, what its cbSize can hold and the
    // strip's capacity. A claim of 50 in a block with room for 10 reads 10.
    size_t count = block->cItems < holds ? block->cItems : holds;
    if (count > (size_t)t->capacity)
        count = (size_t)t->capacity;
    t->tabs.clear();
    for (size_t i = 0; i < count; ++i) {
        Tab tab{};
        memcpy(tab.text, block->aItems[i].szText, kTextMax);
        tab.text[kTextMax] = 0;
        tab.data = block->aItems[i].dwData;
        tab.check = block->aItems[i].lCheck;
        t->tabs.push_back(tab);
    }
    // The selection stays by index, not by tab, and is dropped when the new list is too short for
    // it.
    if (t->selected >= (int)t->tabs.size())
        t->selected = -1;
    t->first = 0;
    layout(t, true);
    redraw(t);
    return (int)t->tabs.size();
}

// Fills as many items as the caller's block can hold and sets cItems to that number, but returns
// the strip's full count. A return value above cItems tells the caller that its block was too
// small.
int getItems(const TabStrip* t, YQTABBLOCK* block)
{
    if (!block || block->cbSize < sizeof(YQTABBLOCK))
        return -1;
    const size_t holds = (block->cbSize - kHeader) / kItemSize;
    const size_t n = t->tabs.size() < holds ? t->tabs.size() : holds;
    for (size_t i = 0; i < n; ++i) {
        memset(block->aItems[i].szText, 0, sizeof block->aItems[i].szText);
        strcpy(block->aItems[i].szText, t->tabs[i].text);
        block->aItems[i].dwData = t->tabs[i].data;
        block->aItems[i].lCheck = t->tabs[i].check;
    }
    block->cItems = (DWORD)n;
    block->fdwFlags = (t->drag ? YQTABF_DRAG : 0) | (t->checks ? YQTABF_CHECKS : 0) | (t->tips ? YQTABF_TIPS : 0);
    return (int)t->tabs.size();
}

// The tab under a client point, or -1 over a gap, the arrows or empty space. When scrolled, the
// tab before first ends at x = edge, so a click on its ragged stub finds that tab and press
// scrolls it into view.
int hitTab(const TabStrip* t, POINT p)
{
    if ((t->scroll & 0x40) && p.x >= t->leftButton.left)
        return -1;
    for (int i = 0; i < (int)t->tabs.size(); ++i)
        if (PtInRect(&t->tabs[i].rect, p))
            return i;
    return -1;
}

// The insertion position for a point, split at the tabs' middles. With tabs from 12 to 62 and 74
// to 124, x = 30 gives 0, x = 50 gives 1 and x = 110 gives 2, the end. A point above or below the
// band, or an empty strip, gives -1.
int hitGap(const TabStrip* t, POINT p)
{
    const RECT strip = stripRect(t);
    if (p.y < strip.top || p.y >= strip.bottom || t->tabs.empty())
        return -1;
    for (int i = 0; i < (int)t->tabs.size(); ++i) {
        const RECT& r = t->tabs[i].rect;
        if (p.x < (r.left + r.right) / 2)
            return i;
    }
    return (int)t->tabs.size();
}

RECT checkBox(const TabStrip* t, const Tab& tab)
{
    const int side = t->height - 4;
    RECT r{tab.rect.left, tab.rect.top + 2, tab.rect.left + side, tab.rect.top + 2 + side};
    return r;
}

// Sent synchronously, so the parent has dealt with it on return. Its answer is dropped here; the
// two places that need the answer to YQTABN_PAINTBK build the message themselves.
void notify(TabStrip* t, UINT code, LONG_PTR a, LONG_PTR b, LONG_PTR c = 0, LONG_PTR d = 0)
{
    YQTABNOTIFY n{};
    n.hdr.hwndFrom = t->window;
    n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(t->window);
    n.hdr.code = code;
    n.a = a;
    n.b = b;
    n.c = c;
    n.d = d;
    SendMessageA(GetParent(t->window), WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

// The notification code in the high word of WPARAM is the low word of the tab's data, not its
// index, and 0xFFFF stands for no selection.
void clicked(TabStrip* t)
{
    const WORD data = t->selected >= 0 ? (WORD)(t->tabs[t->selected].data & 0xFFFF) : 0xFFFF;
    SendMessageA(GetParent(t->window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(t->window), data), (LPARAM)t->window);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c)
{
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    // penLine puts the former pen back before returning, which must happen before the new pen can
    // be deleted.
    penLine(dc, pen, x0, y0, x1, y1);
    DeleteObject(pen);
}

// clipRight cuts the image off at that x, so that a tab running under the arrows does not spill
// past the visible end. Without a built image list nothing is drawn.
void drawEdge(TabStrip* t, HDC dc, int image, int x, int clipRight = INT_MAX)
{
    if (!t->edges)
        return;
    const RECT strip = stripRect(t);
    if (clipRight < x + t->edge) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, x, strip.top, clipRight, strip.bottom);
        ImageList_Draw(t->edges, image, dc, x, strip.top, ILD_TRANSPARENT);
        RestoreDC(dc, saved);
    } else {
        ImageList_Draw(t->edges, image, dc, x, strip.top, ILD_TRANSPARENT);
    }
}

// The image at the left of tab i: the first tab's end, or the gap after
// its neighbour by which of the two is selected.
int leftImage(const TabStrip* t, int i)
{
    if (i == 0)
        return t->selected == 0 ? kFirstLeftSelected : kFirstLeft;
    if (i == t->selected)
        return kBeforeSelected;
    return i - 1 == t->selected ? kAfterSelected : kBetween;
}

void paintBody(TabStrip* t, HDC dc, int i)
{
    const Tab& tab = t->tabs[i];
    const bool sel = i == t->selected;
    const RECT& r = tab.rect;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   frame = GetSysColor(COLOR_WINDOWFRAME);
    if (t->style & YQTABS_FLAT) {
        if (sel) {
            HBRUSH pattern = YqGetUIBrush(10001);
            // The plain button face stands in when the pattern brush is not to be had.
            FillRect(dc, &r, pattern ? pattern : GetSysColorBrush(COLOR_BTNFACE));
            line(dc, r.left, r.top, r.right, r.top, light);
            line(dc, r.left, r.top, r.left, r.bottom, light);
            line(dc, r.right - 1, r.top, r.right - 1, r.bottom, shadow);
            line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, frame);
        } else {
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            line(dc, r.left, r.top, r.right, r.top, light);
            line(dc, r.left, r.bottom - 2, r.right, r.bottom - 2, shadow);
            line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, frame);
        }
    } else {
        // The bottom edge of every tab; unselected tabs are closed at the
        // top as well, from their left image on (the selected tab's slant
        // lies over the start of the one after it).
        line(dc, r.left, r.bottom - 3, r.right, r.bottom - 3, shadow);
        line(dc, r.left, r.bottom - 2, r.right, r.bottom - 2, light);
        if (!sel) {
            const int from = i - 1 == t->selected ? r.left : r.left - t->edge;
            line(dc, from, r.top, r.right, r.top, shadow);
            line(dc, from, r.top + 1, r.right, r.top + 1, light);
        }
    }
    RECT text = r;
    InflateRect(&text, -2, -2);
    if (t->checks) {
        RECT box = checkBox(t, tab);
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (tab.check == 0 ? DFCS_CHECKED : 0));
        text.left = box.right;
    }
    HGDIOBJ oldFont = SelectObject(dc, sel && t->bold ? t->bold : (t->normal ? t->normal : GetStockObject(DEFAULT_GUI_FONT)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(t->window) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    // DT_NOPREFIX shows an ampersand in a tab's text as it is.
    DrawTextA(dc, tab.text, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (sel && t->hasFocus && (t->style & YQTABS_FOCUSRECT)) {
        RECT f = r;
        InflateRect(&f, -1, -1);
        DrawFocusRect(dc, &f);
    }
}

// Offers the area behind a cut-off tab's image to the parent, else fills
// it with the button face.
void cutBackground(TabStrip* t, HDC dc, int x, int right)
{
    const RECT strip = stripRect(t);
    RECT area{x, strip.top, right, strip.bottom};
    YQTABNOTIFY n{};
    n.hdr.hwndFrom = t->window;
    n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(t->window);
    n.hdr.code = YQTABN_PAINTBK;
    n.a = (LONG_PTR)dc;
    n.b = (LONG_PTR)&area;
    // A nonzero answer means the parent has painted the area. The DC is the buffer of the current
    // paint, so the parent can use it only while it handles the message.
    if (!SendMessageA(GetParent(t->window), WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n))
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

void paintStrip(TabStrip* t, HDC dc)
{
    RECT client;
    GetClientRect(t->window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const RECT strip = stripRect(t);
    const bool flat = (t->style & YQTABS_FLAT) != 0;
    const int n = (int)t->tabs.size();
    // The same sum as in scrollTabs. The two must stay alike, or the painted cut would not match
    // the placement.
    const int visibleEnd = (t->scroll & 0x40) ? t->leftButton.left - t->edge / 2 : client.right;
    if ((t->scroll & 0x40) && !flat) {
        line(dc, t->leftButton.left, strip.top, client.right, strip.top, GetSysColor(COLOR_BTNSHADOW));
        line(dc, t->leftButton.left, strip.top + 1, client.right, strip.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    const int saved = SaveDC(dc);
    // Keeps tab bodies and edges out from under the arrow buttons.
    if (t->scroll & 0x40)
        IntersectClipRect(dc, 0, 0, t->leftButton.left, client.bottom);
    int cutAt = -1;
    for (int i = t->first; i < n; ++i) {
        const Tab& tab = t->tabs[i];
        if (tab.rect.left - t->edge >= visibleEnd)
            break;
        if (tab.rect.right > visibleEnd && (t->scroll & 0x20)) {
            cutAt = i;
            break;
        }
        paintBody(t, dc, i);
        // Comes after the body, whose top lines begin one edge further left in a slanted strip, so
        // that the slant lies over them.
        drawEdge(t, dc, leftImage(t, i), tab.rect.left - t->edge);
    }
    if (t->first > 0) {
        // The tab before the first shown ends in a ragged edge at the left.
        cutBackground(t, dc, 0, t->edge);
        drawEdge(t, dc, t->first - 1 == t->selected ? kCutLeftSelected : kCutLeft, 0);
    }
    if (cutAt >= 0) {
        // The cut tab shows as far as it fits, its text with it, and ends
        // in the ragged edge at the visible end: a selected tab cut there
        // still reads as the selected one.
        const Tab& tab = t->tabs[cutAt];
        // One edge before the visible end, but not left of the tab's body. With a visible end of
        // 116 and an edge of 12, a tab starting at 74 shows its body up to 104 and the ragged
        // image from there. A tab starting at 110 shows six pixels of the image and no body.
        const int ragged = std::max<int>(tab.rect.left, visibleEnd - t->edge);
        const int inner = SaveDC(dc);
        IntersectClipRect(dc, tab.rect.left, strip.top, ragged, strip.bottom);
        paintBody(t, dc, cutAt);
        RestoreDC(dc, inner);
        drawEdge(t, dc, leftImage(t, cutAt), tab.rect.left - t->edge, visibleEnd);
        cutBackground(t, dc, ragged, visibleEnd);
        drawEdge(t, dc, cutAt == t->selected ? kCutRightSelected : kCutRight, ragged, visibleEnd);
    } else if (n > 0) {
        const Tab& last = t->tabs[n - 1];
        drawEdge(t, dc, n - 1 == t->selected ? kLastRightSelected : kLastRight, last.rect.right);
        if (!flat) {
            line(dc, last.rect.right + t->edge, strip.top, client.right, strip.top, GetSysColor(COLOR_BTNSHADOW));
            line(dc, last.rect.right + t->edge, strip.top + 1, client.right, strip.top + 1,
                 GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    }
    if (t->caret >= 0 && n > 0) {
        // The bar is two pixels wide in the middle of the gap: before a tab at 74 with an edge of
        // 12 it covers 67 and 68.
        const int x = t->caret < n ? t->tabs[t->caret].rect.left - t->edge / 2 : t->tabs.back().rect.right + t->edge / 2;
        RECT c{x - 1, strip.top, x + 1, strip.bottom};
        FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    // Lifts the clipping that ends at the left arrow, without which the buttons below would not
    // appear.
    RestoreDC(dc, saved);
    if (t->scroll & 0x40) {
        const bool off = !IsWindowEnabled(t->window);
        DrawFrameControl(dc, &t->leftButton, DFC_SCROLL,
                         DFCS_SCROLLLEFT | ((off || !(t->scroll & 0x10)) ? DFCS_INACTIVE : 0) |
                             ((t->scroll & 0x04) ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &t->rightButton, DFC_SCROLL,
                         DFCS_SCROLLRIGHT | ((off || !(t->scroll & 0x20)) ? DFCS_INACTIVE : 0) |
                             ((t->scroll & 0x08) ? DFCS_PUSHED : 0));
    }
}

// Paints into a bitmap and copies it over in one go to avoid flicker. The bitmap is made to match
// the target, since a fresh memory DC would yield a monochrome one, and is at least one pixel each
// way, so that an empty client area still gets one.
void paintBuffered(TabStrip* t, HDC target)
{
    RECT client;
    GetClientRect(t->window, &client);
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right > 0 ? client.right : 1,
                                            client.bottom > 0 ? client.bottom : 1);
    HGDIOBJ old = SelectObject(dc, bitmap);
    paintStrip(t, dc);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Ends whatever the button was doing, not just a drag. A cancelled drag puts the tab back. A
// completed one tells the parent the old and new index, unless the tab ended where it began.
void endDrag(TabStrip* t, bool cancelled)
{
    if (t->mouse == kDragging) {
        const int now = t->selected;
        if (cancelled && now != t->dragStart && now >= 0) {
            Tab moved = t->tabs[now];
            // Dragging swaps neighbours only, so the other tabs keep their order and one removal
            // and insertion restores the list. B dragged to the end of A B C D gives A C D B;
            // taking out index 3 and inserting at 1 gives A B C D again.
            t->tabs.erase(t->tabs.begin() + now);
            t->tabs.insert(t->tabs.begin() + t->dragStart, moved);
            t->selected = t->dragStart;
            layout(t, true);
        }
        if (t->focusBefore && IsWindow(t->focusBefore))
            SetFocus(t->focusBefore);
        t->focusBefore = nullptr;
        if (!cancelled && now != t->dragStart)
            notify(t, YQTABN_MOVED, t->dragStart, now);
    }
    if (t->mouse == kScrollHeld)
        t->scroll &= ~0x0Cu;
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. Still in kDragging,
    // the strip would take that for a cancelled drag and enter this function again.
    t->mouse = kNone;
    if (GetCapture() == t->window)
        ReleaseCapture();
    redraw(t);
}

void press(TabStrip* t, POINT p)
{
    if ((t->scroll & 0x40) && (PtInRect(&t->leftButton, p) || PtInRect(&t->rightButton, p))) {
        const bool left = PtInRect(&t->leftButton, p) != FALSE;
        // A press on an arrow that cannot scroll is swallowed, without capture or a change of
        // state.
        if (!(t->scroll & (left ? 0x10 : 0x20)))
            return;
        t->heldButton = left ? 0x04 : 0x08;
        t->first += left ? -1 : 1;
        t->mouse = kScrollHeld;
        SetCapture(t->window);
        // Passes false so that the selected tab may scroll out of sight. With true, the strip
        // would jump back to it. Each press moves one tab; holding the button does not repeat.
        scrollTabs(t, false);
        t->scroll |= left ? 0x04 : 0x08;
        redraw(t);
        return;
    }
    const int hit = hitTab(t, p);
    if (hit >= 0 && t->checks) {
        RECT box = checkBox(t, t->tabs[hit]);
        // Grows the target to the tab's full height and a pixel on either side: a box of 14 by 14
        // becomes 16 by 18.
        InflateRect(&box, 1, 2);
        if (PtInRect(&box, p)) {
            // The strip neither selects the tab nor changes its check value here. The parent
            // decides, and a new value arrives through YQTAB_SETITEMS.
            notify(t, YQTABN_CHECK, hit, (LONG_PTR)t->tabs[hit].data);
            return;
        }
    }
    if (hit >= 0) {
        if ((t->style & YQTABS_TAKEFOCUS) && GetFocus() != t->window)
            SetFocus(t->window);
        if (hit != t->selected) {
            t->selected = hit;
            scrollTabs(t, true);
            redraw(t);
        }
        // Also sent for a click on the tab that is already selected.
        clicked(t);
    }
    t->press = p;
    // Looks at the selection again after the parent has handled the click, since it may have moved
    // it with YQTAB_SETSEL. Only a press on the tab that is still selected can become a drag.
    t->mouse = (t->drag && t->selected >= 0 && hit == t->selected) ? kPressedSelected : kPressedElsewhere;
    SetCapture(t->window);
}

void move(TabStrip* t, POINT p)
{
    if (GetCapture() != t->window)
        return;
    if (t->mouse == kScrollHeld) {
        // The held button looks pressed while the pointer is over it.
        const DWORD held = t->heldButton;
        const RECT& r = held == 0x04 ? t->leftButton : t->rightButton;
        const DWORD now = PtInRect(&r, p) ? held : 0;
        if ((t->scroll & 0x0C) != now) {
            t->scroll = (t->scroll & ~0x0Cu) | now;
            redraw(t);
        }
        return;
    }
    if (t->mouse == kPressedSelected) {
        const int dx = GetSystemMetrics(SM_CXDRAG) / 2, dy = GetSystemMetrics(SM_CYDRAG) / 2;
        // Small movements still count as a click. With a drag width of 4 the pointer may stray 2
        // pixels, and the third starts the drag.
        if (abs(p.x - t->press.x) <= dx && abs(p.y - t->press.y) <= dy)
            return;
        t->mouse = kDragging;
        t->dragStart = t->selected;
        SetCursor(YqGetUICursor(232));
        t->focusBefore = GetFocus();
        // The strip needs the focus during a drag to receive the Escape key. endDrag gives it back
        // to the window remembered above.
        SetFocus(t->window);
    }
    if (t->mouse == kDragging && t->selected >= 0) {
        const int i = t->selected;
        // Each mouse message moves the tab by one place at most, as soon as the pointer enters a
        // neighbour's body. selected follows the tab, and layout renews the rects that the next
        // message is compared with.
        if (i > 0 && p.x < t->tabs[i - 1].rect.right) {
            std::swap(t->tabs[i], t->tabs[i - 1]);
            t->selected = i - 1;
            layout(t, true);
            redraw(t);
        } else if (i + 1 < (int)t->tabs.size() && p.x > t->tabs[i + 1].rect.left) {
            std::swap(t->tabs[i], t->tabs[i + 1]);
            t->selected = i + 1;
            layout(t, true);
            redraw(t);
        }
    }
}

// Messages that take an index read it from WPARAM as a signed number. For the text and data
// messages an index out of range gives -1.
LRESULT privateMessage(TabStrip* t, UINT msg, WPARAM wp, LPARAM lp)
{
    const int n = (int)t->tabs.size();
    const int index = (int)(LONG_PTR)wp;
    const bool valid = index >= 0 && index < n;
    switch (msg) {
    case YQTAB_GETSEL: return t->selected;
    case YQTAB_SETSEL: {
        const int previous = t->selected;
        // An index out of range clears the selection. Unlike a click, this sends the parent no
        // WM_COMMAND.
        t->selected = valid ? index : -1;
        scrollTabs(t, true);
        redraw(t);
        return previous;
    }
    case YQTAB_GETTEXT:
        if (!valid || !lp)
            return -1;
        // The caller's buffer must hold 32 bytes, the longest text with its final zero.
        strcpy((char*)lp, t->tabs[index].text);
        return (LRESULT)strlen(t->tabs[index].text);
    case YQTAB_SETTEXT:
        if (!valid)
            return -1;
        memset(t->tabs[index].text, 0, sizeof t->tabs[index].text);
        // Copies at most 31 characters into the cleared field, so the last byte stays zero. A null
        // pointer leaves the text empty.
        if (lp)
            strncpy(t->tabs[index].text, (const char*)lp, kTextMax);
        layout(t, false);
        redraw(t);
        return (LRESULT)strlen(t->tabs[index].text);
    case YQTAB_GETDATA: return valid ? (LRESULT)t->tabs[index].data : -1;
    case YQTAB_SETDATA:
        if (!valid)
            return -1;
        t->tabs[index].data = (DWORD)lp;
        return 0;
    case YQTAB_GETITEMS: return getItems(t, (YQTABBLOCK*)lp);
    case YQTAB_SETITEMS: return setItems(t, (const YQTABBLOCK*)lp);
    case YQTAB_SUSPEND: {
        const bool previous = t->suspended;
        t->suspended = wp != 0;
        if (!t->suspended)
            redraw(t);
        return previous;
    }
    case YQTAB_SETSTYLE:
        // Changes the strip's own copy of these four styles. The window's style bits are left as
        // they are, and they are what is returned.
        t->style = (DWORD)lp & (YQTABS_BOTTOM | YQTABS_FOCUSRECT | YQTABS_TAKEFOCUS | YQTABS_FLAT);
        layout(t, false);
        redraw(t);
        return GetWindowLongA(t->window, GWL_STYLE);
    case YQTAB_HITTEST:
    case YQTAB_GAPTEST: {
        // The point comes in screen coordinates. The casts to short keep the sign for monitors
        // left of or above the primary one.
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        ScreenToClient(t->window, &p);
        return msg == YQTAB_HITTEST ? hitTab(t, p) : hitGap(t, p);
    }
    case YQTAB_SHOWCARET:
    case YQTAB_HIDECARET: {
        const int previous = t->caret;
        // The tab count itself is allowed and means the gap after the last tab.
        t->caret = msg == YQTAB_SHOWCARET && index >= 0 && index <= n ? index : -1;
        if (previous != t->caret)
            redraw(t);
        return previous;
    }
    case YQTAB_ALLOWDRAG: {
        const bool previous = t->drag;
        t->drag = wp != 0;
        return previous;
    }
    case YQTAB_ISDRAGGING: return t->mouse == kDragging;
    }
    return 0;
}

LRESULT CALLBACK tabProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    TabStrip* t = stripOf(w);
    const POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    // The range covers the mouse messages, and the tooltip must see them to time its appearance.
    // This happens before the strip handles them.
    if (t && t->tip && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG relayed{w, msg, wp, lp, (DWORD)GetMessageTime(), {}};
        relayed.pt.x = (short)LOWORD(GetMessagePos());
        relayed.pt.y = (short)HIWORD(GetMessagePos());
        SendMessageA(t->tip, TTM_RELAYEVENT, 0, (LPARAM)&relayed);
    }
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        const YQTABBLOCK* block = (const YQTABBLOCK*)cs->lpCreateParams;
        t = new (std::nothrow) TabStrip();
        // Returning -1 makes the window's creation fail. The later messages then find no strip and
        // skip their work.
        if (!t)
            return -1;
        t->window = w;
        t->selected = -1;
        t->caret = -1;
        t->capacity = kMinCapacity;
        if (block && block->cbSize > 8 && block->cItems > (DWORD)kMinCapacity)
            t->capacity = block->cItems > 4096 ? 4096 : (int)block->cItems;
        t->normal = YqGetUIFont(100);
        t->bold = YqGetUIFont(104);
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)t);
        t->style = (DWORD)cs->style & (YQTABS_BOTTOM | YQTABS_FOCUSRECT | YQTABS_TAKEFOCUS | YQTABS_FLAT);
        // Needed before the items: a strip created without a block still gets its height and edge
        // here.
        layout(t, false);
        if (block && block->cbSize >= kHeader && (block->fdwFlags & YQTABF_TIPS))
            createTip(t);
        if (block)
            setItems(t, block);
        return 0;
    }
    case WM_DESTROY:
        if (t && t->tip) {
            DestroyWindow(t->tip);
            t->tip = nullptr;
        }
        break;
    case WM_NOTIFY:
        // The tooltip's text requests go to the parent as they are.
        if (t && t->tip && ((const NMHDR*)lp)->hwndFrom == t->tip)
            return SendMessageA(GetParent(w), WM_NOTIFY, wp, lp);
        break;
    case WM_NCDESTROY:
        // Freed here rather than in WM_DESTROY because this is the last message a window receives,
        // and those in between still use the strip.
        if (t) {
            SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            delete t;
        }
        break;
    case WM_SIZE:
        if (t)
            layout(t, true);
        break;
    case WM_SYSCOLORCHANGE:
        if (t)
            layout(t, false);
        break;
    case WM_ERASEBKGND: {
        if (!t)
            break;
        RECT area;
        GetClientRect(w, &area);
        // The area goes to the parent in the parent's own client coordinates, unlike the one
        // cutBackground sends.
        MapWindowPoints(w, GetParent(w), (POINT*)&area, 2);
        YQTABNOTIFY n{};
        n.hdr.hwndFrom = w;
        n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(w);
        n.hdr.code = YQTABN_PAINTBK;
        n.a = (LONG_PTR)wp;
        n.b = (LONG_PTR)&area;
        if (!SendMessageA(GetParent(w), WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n)) {
            RECT c;
            GetClientRect(w, &c);
            FillRect((HDC)wp, &c, GetSysColorBrush(COLOR_BTNFACE));
        }
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (t)
            paintBuffered(t, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (t)
            paintBuffered(t, (HDC)wp);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (t) {
            t->hasFocus = msg == WM_SETFOCUS;
            redraw(t);
        }
        return 0;
    case WM_ENABLE:
        if (t) {
            InvalidateRect(w, nullptr, TRUE);
            UpdateWindow(w);
        }
        return 0;
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick presses arrives as this
    // message. Treating it as a normal press lets fast clicks on an arrow scroll each time.
    case WM_LBUTTONDBLCLK:
        if (t)
            press(t, p);
        return 0;
    case WM_MOUSEMOVE:
        if (t)
            move(t, p);
        return 0;
    case WM_LBUTTONUP:
        if (t && t->mouse != kNone)
            endDrag(t, false);
        return 0;
    case WM_RBUTTONUP:
        if (t) {
            const int hit = hitTab(t, p);
            if (hit >= 0)
                notify(t, YQTABN_RCLICK, hit, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (t && wp == VK_ESCAPE && t->mouse == kDragging)
            endDrag(t, true);
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Losing the capture to another window or a cancel request undoes a running drag. For the
        // other states a cancel request just resets the button state.
        if (t && t->mouse == kDragging && (msg == WM_CANCELMODE || (HWND)lp != w))
            endDrag(t, true);
        else if (t && msg == WM_CANCELMODE)
            endDrag(t, false);
        return 0;
    default:
        if (t && msg >= 0x601 && msg <= 0x610)
            return privateMessage(t, msg, wp, lp);
        // The rest of the control's message range is answered with 0 and kept from DefWindowProcA,
        // as is the whole range while there is no strip.
        if (msg >= 0x600 && msg <= 0x664)
            return 0;
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

ATOM TabControl_Register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = tabProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = YqLoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = YQTAB_CLASS;
    const ATOM atom = RegisterClassA(&wc);
    // Builds both looks ahead of the first window. A failure here does no lasting harm, as layout
    // asks edgesOf again.
    if (atom) {
        HDC dc = GetDC(nullptr);
        edgesOf(false, tabHeight(dc, false));
        edgesOf(true, tabHeight(dc, true));
        ReleaseDC(nullptr, dc);
    }
    return atom;
}

// The strips must be gone by now, because they draw with these lists without owning them.
void TabControl_Unregister(HINSTANCE instance)
{
    UnregisterClassA(YQTAB_CLASS, instance);
    for (HIMAGELIST& list : g_edges) {
        if (list)
            ImageList_Destroy(list);
        list = nullptr;
    }
}

// Draws the eleven images side by side into one bitmap and cuts them into a masked list that the
// caller owns. On failure it returns null and a size of 0 by 0. The height is measured here, not
// passed in.
HIMAGELIST TabControl_BuildEdgeImages(BOOL flat, SIZE* size)
{
    HDC screen = GetDC(nullptr);
    const int d = tabHeight(screen, flat != FALSE);
    const int w = d / 2 + 3;
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w * kEdgeCount, d);
    ReleaseDC(nullptr, screen);
    HIMAGELIST list = nullptr;
    if (dc && bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, w * kEdgeCount, d};
        HBRUSH magenta = CreateSolidBrush(kMagenta);
        FillRect(dc, &all, magenta);
        DeleteObject(magenta);
        for (int i = 0; i < kEdgeCount; ++i) {
            const int saved = SaveDC(dc);
            // Keeps each image inside its own cell, since the slanted lines run a pixel over the
            // side and would mark the neighbour.
            IntersectClipRect(dc, i * w, 0, (i + 1) * w, d);
            if (flat)
                drawFlatEdge(dc, i * w, w, d, i);
            else
                drawSlantedEdge(dc, i * w, w, d, i);
            RestoreDC(dc, saved);
        }
        // The bitmap has to leave the DC before the image list can read it.
        SelectObject(dc, old);
        list = ImageList_Create(w, d, ILC_COLOR24 | ILC_MASK, kEdgeCount, 0);
        // The number of images follows from the width: a bitmap 132 wide cut at 12 gives 11. The
        // list takes a copy, so the bitmap can be deleted below.
        if (list && ImageList_AddMasked(list, bitmap, kMagenta) < 0) {
            ImageList_Destroy(list);
            list = nullptr;
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    if (size) {
        size->cx = list ? w : 0;
        size->cy = list ? d : 0;
    }
    return list;
}
