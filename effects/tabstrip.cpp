// tabstrip.cpp - the library's tab strip ("YqTabControl2"): one row of
// slanted tabs with optional check boxes, keyboard and mouse selection,
// scroll buttons when the tabs do not fit, reordering by dragging and an
// insertion mark for drops.
#include <cstdio>
#include <cstring>
#include <new>

#include "controls.h"
#include "controlset.h"

namespace corv {

// Implements a window class for a row of slanted tabs whose whole state sits in one heap block
// hung on GWLP_USERDATA. tabProc creates that block in WM_CREATE, sends the control's own messages
// to controlMessage and mouse and key input to leftDown, mouseMove, leftUp and keyDown, and frees
// the block in WM_DESTROY. Changes to text, font, size or order go through layout, which measures
// the tabs, rebuilds a bitmap of edge pieces and then lets scrollFit place the row; painting just
// reads the resulting rectangles. The owner hears of input through WM_COMMAND and WM_NOTIFY.
const char kTabControl2Class[] = "YqTabControl2";

namespace {

// The low flags mirror style bits and are rewritten by takeStyle; kFlagFocused and kFlagNoRedraw
// are run-time state that a style change must leave alone.
enum : DWORD {
    kFlagFocusRect = 0x01,
    kFlagFocusOnClick = 0x02,
    kFlagFocused = 0x04,
    kFlagNoRedraw = 0x10,
    kFlagBottom = 0x20,
    kFlagFlat = 0x40,
};
// The "From" bits remember which arrow the press began on, while the "Pushed" bits follow the
// pointer, so an arrow can pop up and sink again during one press. layout zeroes the whole set.
enum : DWORD {
    kArrowFromLeft = 0x01,
    kArrowFromRight = 0x02,
    kArrowLeftPushed = 0x04,
    kArrowRightPushed = 0x08,
    kArrowLeftEnabled = 0x10,
    kArrowRightEnabled = 0x20,
    kArrowsShown = 0x40,
};
// A press starts as kScrollButton, kMayDrag or kOtherPress; kMayDrag turns into kDragging once the
// pointer has moved far enough, and leftUp returns to kIdle.
enum DragState { kIdle = 0, kScrollButton = 1, kMayDrag = 2, kDragging = 3, kOtherPress = 4 };

struct TabItem {
    char text[32];
    DWORD code;
    RECT rect;
    DWORD checkState;
};

// The tabs follow the header in the same allocation, so tabs[1] stands for `capacity` entries. The
// capacity is fixed at creation and count must not exceed it.
struct TabControlState {
    DWORD flags;
    BOOL reorderAllowed;
    BOOL hasCheckBoxes;
    // Index of the selected tab, or -1. A new tab set does not reset it, so it can lie beyond
    // count; compare it with count before using it as an index.
    int selected;
    int insertMark;
    int dragFrom;
    // Distances from the press point to the left and right edges of the dragged tab, taken when
    // the drag begins; grabRight is zero or negative.
    int grabLeft, grabRight;
    HFONT font;
    int digitHeight;
    // Holds the eleven edge cells side by side. It is null when the bitmap could not be made, and
    // putCell then draws the cells directly.
    HDC stripDC;
    HBITMAP stripBitmap, stripOldBitmap;
    int slant;
    int rowHeight;
    RECT leftArrowRect, rightArrowRect;
    DWORD arrowFlags;
    int pressX, pressY;
    int dragState;
    int firstVisible;
    // One slant past the last tab as layout places it, with the first tab at x = slant. Scrolling
    // moves the tab rectangles but not this value.
    int stripEnd;
    UINT count;
    UINT capacity;
    HWND window;
    TabItem tabs[1];
};

TabControlState* stateOf(HWND w) { return reinterpret_cast<TabControlState*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

HWND ownerOf(HWND w)
{
    HWND p = GetParent(w);
    return p ? p : w;
}

int controlId(HWND w) { return GetDlgCtrlID(w); }

// Fills in the common header and sends it synchronously, so the caller can keep the structure on
// its stack and read the owner's answer from the result. The owner may send messages back to the
// control before this returns.
LRESULT notify(TabControlState* t, NMHDR* hdr, UINT code)
{
    hdr->hwndFrom = t->window;
    hdr->idFrom = UINT_PTR(controlId(t->window));
    hdr->code = code;
    return SendMessageA(ownerOf(t->window), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void sendSelection(TabControlState* t)
{
    // 0xFFFF reports that no valid tab is selected. The code travels in the high word of wParam,
    // where a standard control puts its notification code, with the control id in the low word.
    WORD code = t->selected >= 0 && UINT(t->selected) < t->count ? WORD(t->tabs[t->selected].code) : 0xFFFF;
    SendMessageA(ownerOf(t->window), WM_COMMAND, MAKEWPARAM(controlId(t->window), code),
                 reinterpret_cast<LPARAM>(t->window));
}

void repaint(TabControlState* t, bool erase)
{
    // kFlagNoRedraw holds back just the immediate update. The window is still marked invalid and
    // gets painted with the next WM_PAINT.
    InvalidateRect(t->window, nullptr, erase);
    if (!(t->flags & kFlagNoRedraw))
        UpdateWindow(t->window);
}

void takeStyle(TabControlState* t, DWORD style)
{
    t->flags &= ~(kFlagFocusRect | kFlagFocusOnClick | kFlagBottom | kFlagFlat);
    if (style & TCS2_FOCUSRECT)
        t->flags |= kFlagFocusRect;
    if (style & TCS2_FOCUSONCLICK)
        t->flags |= kFlagFocusOnClick;
    if (style & TCS2_BOTTOM)
        t->flags |= kFlagBottom;
    if (style & TCS2_FLAT)
        t->flags |= kFlagFlat;
}

// Pens and brushes from the Controls_ functions are borrowed: nothing here deletes them, and the
// drawing helpers put the old object back into the DC when they finish.
HPEN pen(int sysColor) { return Controls_GetPen(sysColor); }

void line(HDC dc, int sysColor, int x0, int y0, int x1, int y1)
{
    HGDIOBJ old = SelectObject(dc, pen(sysColor));
    // LineTo leaves out its end point, so a line from r.left to r.right stops at column r.right -
    // 1.
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

void polyline(HDC dc, int sysColor, const POINT* p, int n)
{
    HGDIOBJ old = SelectObject(dc, pen(sysColor));
    Polyline(dc, p, n);
    SelectObject(dc, old);
}

void fillSys(HDC dc, const RECT& r, int sysColor) { FillRect(dc, &r, Controls_GetBrush(sysColor)); }

// Asks the owner to paint a background area; fills the button face when
// it does not.
void eraseArea(TabControlState* t, HDC dc, const RECT& area, int x, int y, bool ask)
{
    LRESULT done = 0;
    if (ask) {
        NMTAB2ERASE n{};
        // The owner gets a copy of the rectangle, so whatever it writes there cannot change the
        // area filled below.
        RECT r = area;
        n.dc = dc;
        n.rect = &r;
        n.x = x;
        n.y = y;
        done = notify(t, &n.hdr, TCN2_ERASEBKGND);
    }
    if (!done)
        fillSys(dc, area, COLOR_BTNFACE);
}

void leftEdge(HDC dc, int x0, int y0, int s, int h)
{
    // With s = 12 and h = 18 the slope runs from the top left to x0 + 9 at the bottom, then level
    // along row y0 + 16 to x0 + 12. That is where the tab's rectangle begins, and paintTab carries
    // on the same two bottom rows.
    int tx = x0 + h / 2;
    line(dc, COLOR_BTNHIGHLIGHT, x0 + 1, y0, tx + 1, y0 + h);
    POINT p[4] = {{x0, y0}, {tx, y0 + h}, {tx, y0 + h - 2}, {x0 + s, y0 + h - 2}};
    polyline(dc, COLOR_BTNSHADOW, p, 4);
    line(dc, COLOR_BTNHIGHLIGHT, tx - 1, y0 + h - 1, x0 + s, y0 + h - 1);
}

void rightEdge(HDC dc, int x0, int y0, int s, int h)
{
    // Mirror image of leftEdge: with s = 12 and h = 18 the slope comes down from the top right to
    // x0 + 3 and then runs level to the left, meeting the bottom lines of the tab before it.
    int o = x0 + s - h / 2;
    POINT p[4] = {{x0 + s - 1, y0}, {o - 1, y0 + h}, {o - 1, y0 + h - 2}, {x0 - 1, y0 + h - 2}};
    polyline(dc, COLOR_BTNSHADOW, p, 4);
    POINT q[4] = {{x0 + s, y0}, {o, y0 + h}, {o, y0 + h - 1}, {x0 - 1, y0 + h - 1}};
    polyline(dc, COLOR_BTNHIGHLIGHT, q, 4);
}

void tornEnd(HDC dc, int x0, int y0, int s, int h, bool left, bool flat)
{
    // The zigzag starts at the middle of the cell and bends towards the hidden side; sign flips it
    // for the left or right end. `outer` lies on the cut-off side and `inner` on the side of the
    // visible tab.
    int m = x0 + s / 2, sign = left ? -1 : 1;
    int outer = left ? x0 : x0 + s - 1, inner = left ? x0 + s + 1 : x0 - 1;
    POINT p[7] = {{outer, y0},
                  {m, y0},
                  {m + sign * 2, y0 + h / 5},
                  {m + sign * 4, y0 + 2 * h / 5},
                  {m + sign * 2, y0 + 2 * h / 3},
                  {m + sign * 3, y0 + h - 2},
                  {inner, y0 + h - 2}};
    polyline(dc, flat ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW, p, 7);
    line(dc, COLOR_BTNHIGHLIGHT, outer, y0 + 1, m, y0 + 1);
    line(dc, COLOR_BTNHIGHLIGHT, m, y0 + h - 1, inner, y0 + h - 1);
}

// One of the eleven edge cells at (x0, y0).
void drawCell(TabControlState* t, HDC dc, int cell, int x0, int y0, bool withBackground)
{
    // The cell number is also the column in the strip bitmap. 0 and 2 open the first tab, 1 and 3
    // close the last, 4 to 6 join two neighbours, 7 and 9 are torn left ends, 8 and 10 torn right
    // ends. 2, 3, 9 and 10 are for a selected tab; 4 has the selected tab on its right, 5 on its
    // left, 6 on neither side.
    const int s = t->slant, h = t->rowHeight;
    const bool flat = (t->flags & kFlagFlat) != 0;
    if (withBackground)
        eraseArea(t, dc, RECT{x0, y0, x0 + s, y0 + h}, 0, 0, !flat);
    if (flat) {
        line(dc, COLOR_WINDOWFRAME, x0, y0 + h / 2, x0 + s, y0 + h / 2);
        if (cell <= 3) {
            // The OR with 1 makes the diameter odd, so the circle can centre on a pixel row: h =
            // 20 gives 6 | 1 = 7. Cells 0 and 2 push it against the tab on their right, 1 and 3
            // against the tab on their left.
            int d = (h / 3) | 1;
            int cx = cell == 0 || cell == 2 ? x0 + s - d : x0, cy = y0 + (h - d) / 2;
            HGDIOBJ oldPen = SelectObject(dc, pen(COLOR_WINDOWFRAME));
            HGDIOBJ oldBrush = SelectObject(dc, Controls_GetBrush(COLOR_BTNFACE));
            Ellipse(dc, cx, cy, cx + d, cy + d);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
        } else if (cell >= 7) {
            tornEnd(dc, x0, y0, s, h, cell == 7 || cell == 9, true);
            if (cell >= 9) {
                HGDIOBJ old = SelectObject(dc, Controls_GetBrush(10001));
                SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
                SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
                // The fill spreads over pixels of the colour sampled near the cell's top left
                // corner and stops at the torn outline, so the outline has to be drawn first.
                ExtFloodFill(dc, x0 + (cell == 9 ? s - 2 : 1), y0 + h / 2 - 2, GetPixel(dc, x0 + 1, y0 + 2),
                             FLOODFILLSURFACE);
                SelectObject(dc, old);
            }
        }
        return;
    }
    switch (cell) {
    case 0:
    case 2:
        leftEdge(dc, x0, y0, s, h);
        break;
    case 1:
    case 3:
        rightEdge(dc, x0, y0, s, h);
        break;
    case 4:
        // The edge drawn last lies in front. Here the right-hand tab is selected, so the left
        // neighbour's edge goes first, its right half is wiped, and the selected tab's edge is
        // drawn over it. Cells 5 and 6 use the opposite order.
        rightEdge(dc, x0, y0, s, h);
        if (withBackground)
            eraseArea(t, dc, RECT{x0 + s / 2, y0, x0 + s, y0 + h - 2}, 0, 0, true);
        leftEdge(dc, x0, y0, s, h);
        break;
    case 5:
    case 6:
        leftEdge(dc, x0, y0, s, h);
        if (withBackground)
            eraseArea(t, dc, RECT{x0, y0, x0 + s / 2, y0 + h - 2}, 0, 0, true);
        rightEdge(dc, x0, y0, s, h);
        break;
    default:
        tornEnd(dc, x0, y0, s, h, cell == 7 || cell == 9, false);
        break;
    }
}

void buildStrip(TabControlState* t)
{
    if (t->stripDC) {
        // GDI does not delete a bitmap while it is selected into a DC, so the original one goes
        // back in first.
        SelectObject(t->stripDC, t->stripOldBitmap);
        DeleteObject(t->stripBitmap);
        DeleteDC(t->stripDC);
        t->stripDC = nullptr;
        t->stripBitmap = nullptr;
    }
    const int s = t->slant, h = t->rowHeight;
    HDC screen = GetDC(t->window);
    t->stripDC = CreateCompatibleDC(screen);
    // The bitmap is made from the window's DC because a fresh memory DC holds a monochrome bitmap
    // and would yield another one. For s = 12 and h = 18 it measures 132 by 18.
    t->stripBitmap = t->stripDC ? CreateCompatibleBitmap(screen, 11 * s, h) : nullptr;
    ReleaseDC(t->window, screen);
    if (!t->stripDC || !t->stripBitmap) {
        if (t->stripDC)
            DeleteDC(t->stripDC);
        t->stripDC = nullptr;
        t->stripBitmap = nullptr;
        return;
    }
    t->stripOldBitmap = static_cast<HBITMAP>(SelectObject(t->stripDC, t->stripBitmap));
    RECT all{0, 0, 11 * s, h};
    FillRect(t->stripDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Drawing the cells can send TCN2_ERASEBKGND to the owner. As layout also runs in WM_CREATE,
    // the owner can get this notification before the call that creates the control has returned.
    for (int i = 0; i < 11; ++i)
        drawCell(t, t->stripDC, i, i * s, 0, true);
}

void putCell(TabControlState* t, HDC dc, int cell, int x, int y)
{
    if (t->stripDC)
        BitBlt(dc, x, y, t->slant, t->rowHeight, t->stripDC, cell * t->slant, 0, SRCCOPY);
    else
        drawCell(t, dc, cell, x, y, false);
}

RECT clientRect(const TabControlState* t)
{
    RECT c;
    GetClientRect(t->window, &c);
    return c;
}

void shiftTabs(TabControlState* t, int by)
{
    for (UINT i = 0; i < t->count; ++i)
        OffsetRect(&t->tabs[i].rect, by, 0);
}

// Places the row horizontally, either so that the selected tab shows (reveal) or so that
// firstVisible comes first, then recomputes firstVisible and the enabled arrows. It needs the
// rectangles, slant and stripEnd that layout computes. With fewer than two tabs it does nothing,
// so such a strip does not get arrows.
void scrollFit(TabControlState* t, bool reveal)
{
    if (t->count < 2)
        return;
    const int s = t->slant;
    RECT c = clientRect(t);
    int R = c.right;
    if (t->stripEnd > c.right) {
        t->arrowFlags |= kArrowsShown;
        // With arrows shown the usable width ends half a slant before the left arrow. kArrowsShown
        // is set here and goes away when layout clears arrowFlags.
        R = t->leftArrowRect.left - s / 2;
    }
    // e is the leftmost place for a tab: one slant when the row is not scrolled, two when it is,
    // which leaves room for the torn left end. The row is first moved back so tab 0 sits at e, and
    // `offset` keeps the distance removed.
    int e = t->tabs[0].rect.left < s ? 2 * s : s;
    int offset = t->tabs[0].rect.left - e;
    shiftTabs(t, -offset);
    int d;
    if (reveal && t->selected >= 0 && UINT(t->selected) < t->count) {
        const RECT& r = t->tabs[t->selected].rect;
        // Adding offset gives the tab's position before the move. A tab past the right limit is
        // brought flush with it, one past the left limit is put at e, and one already in view
        // restores the old position through d = offset.
        if (r.right + s + offset > R)
            d = R - r.right - s;
        else if (r.left + offset < e)
            d = e - r.left;
        else
            d = offset;
    } else {
        // Example with s = 12, R = 162, tabs 60 wide at 12, 84 and 156, and stripEnd 228.
        // firstVisible = 1 gives e = 24 and d = 24 - 84 = -60, which puts the tabs at -48, 24 and
        // 96.
        e = t->firstVisible == 0 ? s : 2 * s;
        UINT fv = UINT(t->firstVisible) < t->count ? UINT(t->firstVisible) : t->count - 1;
        d = e - t->tabs[fv].rect.left;
    }
    // Keeps the row from scrolling past its end. In the example above, firstVisible = 2 starts
    // from tabs at 24, 96 and 168 and asks for d = -144; the limit 162 - 12 - 228 = -78 applies
    // instead. The last tab then ends at 150, and 150 + 12 just meets R, so the right arrow is
    // disabled.
    if (d < R - s - t->stripEnd)
        d = R - s - t->stripEnd;
    if (d > e)
        d = e;
    shiftTabs(t, d);
    // If no tab starts at or after e, firstVisible becomes count; the next pass brings it back to
    // count - 1 before using it as an index.
    UINT first = t->count;
    for (UINT i = 0; i < t->count; ++i)
        if (t->tabs[i].rect.left >= e) {
            first = i;
            break;
        }
    t->firstVisible = int(first);
    // With tab 0 in front no torn end is needed, so the row moves back to a margin of one slant.
    if (first == 0)
        shiftTabs(t, s - t->tabs[0].rect.left);
    t->arrowFlags &= ~(kArrowLeftEnabled | kArrowRightEnabled);
    if (t->tabs[0].rect.left < e)
        t->arrowFlags |= kArrowLeftEnabled;
    if (t->tabs[t->count - 1].rect.right + s > R)
        t->arrowFlags |= kArrowRightEnabled;
}

// Recomputes every size from the font, the client area and the texts, with the row unscrolled. The
// order matters: buildStrip needs slant and rowHeight, and scrollFit needs the rectangles and
// stripEnd and puts the scroll position back from firstVisible.
void layout(TabControlState* t)
{
    RECT c = clientRect(t);
    HDC dc = GetDC(t->window);
    HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
    SIZE sz{0, 8};
    if (t->font)
        GetTextExtentPoint32A(dc, "0", 1, &sz);
    // Without a font the sizes fall back to a height of 8 and 6 pixels per character.
    t->digitHeight = t->font ? sz.cy : 8;
    int first = t->digitHeight;
    if (t->count > 0 && t->tabs[0].text[0] && t->font) {
        SIZE f{};
        GetTextExtentPoint32A(dc, t->tabs[0].text, 1, &f);
        first = f.cy;
    }
    // The height is rounded up to an even number so that h / 2 is exact. A text height of 13 gives
    // 13 + 4 = 17, so h = 18 and slant = 18 / 2 + 3 = 12; in flat style 13 + 6 = 19 gives h = 20
    // and slant = 13.
    int h = (first > t->digitHeight ? first : t->digitHeight) + ((t->flags & kFlagFlat) ? 6 : 4);
    h = (h + 1) & ~1;
    t->rowHeight = h;
    const int W = c.right, H = c.bottom;
    int top = (t->flags & kFlagBottom) ? H - h : 0;
    if (t->flags & kFlagFlat) {
        t->rightArrowRect = RECT{W - h, top, W, top + h};
        t->leftArrowRect = RECT{W - 2 * h, top, W - h, top + h};
    } else {
        // Both arrows are squares of side H - 4. With W = 200 and H = 20 the right one spans 184
        // to 200 and the left one 168 to 184. Flat style uses squares of side h instead.
        t->rightArrowRect = RECT{W - H + 4, 2, W, H - 2};
        t->leftArrowRect = RECT{W - 2 * H + 8, 2, W - H + 4, H - 2};
    }
    t->slant = h / 2 + 3;
    const int s = t->slant;
    int x = s;
    for (UINT i = 0; i < t->count; ++i) {
        SIZE tw{};
        if (t->font)
            GetTextExtentPoint32A(dc, t->tabs[i].text, int(strlen(t->tabs[i].text)), &tw);
        else
            tw.cx = int(strlen(t->tabs[i].text)) * 6;
        // The rectangle covers the level part of a tab, while the slanted edges lie in the gaps of
        // width s between rectangles. With a check box, text 40 wide and h = 18 give a width of
        // 68.
        int w = t->hasCheckBoxes ? tw.cx + h + 10 : tw.cx + 4;
        t->tabs[i].rect = RECT{x, top, x + w, top + h};
        x += w + s;
    }
    t->stripEnd = x;
    if (old)
        SelectObject(dc, old);
    ReleaseDC(t->window, dc);
    buildStrip(t);
    t->arrowFlags = 0;
    scrollFit(t, false);
}

// An index outside the tabs, such as -1, clears the selection. This neither repaints nor informs
// the owner; callers do that themselves. The return value is the previous index.
int setSelection(TabControlState* t, WPARAM index)
{
    int before = t->selected;
    if (UINT(index) < t->count) {
        t->selected = int(index);
        scrollFit(t, true);
    } else {
        t->selected = -1;
    }
    return before;
}

void applyTabSet(TabControlState* t, const TabSet* set)
{
    UINT n = set->count;
    // The count is limited by what the stated size can hold: 12 bytes of header, then 40 per tab.
    // A size of 92 with a count of 5 therefore gives 2 tabs, and the capacity can cut this
    // further.
    UINT bySize = set->size >= 12 ? (set->size - 12) / 40 : 0;
    if (bySize < n)
        n = bySize;
    if (t->capacity < n)
        n = t->capacity;
    // The rectangles still belong to the old tabs at this point, so the caller has to run layout
    // next. selected and firstVisible are left as they were.
    t->count = n;
    t->reorderAllowed = (set->flags & 1) != 0;
    t->hasCheckBoxes = (set->flags & 2) != 0;
    for (UINT i = 0; i < n; ++i) {
        memcpy(t->tabs[i].text, set->items[i].text, 31);
        t->tabs[i].text[31] = 0;
        t->tabs[i].code = set->items[i].code & 0xFFFF;
        t->tabs[i].checkState = set->items[i].checkState;
    }
}

void paintTab(TabControlState* t, HDC dc, UINT i)
{
    const int s = t->slant, h = t->rowHeight;
    const bool flat = (t->flags & kFlagFlat) != 0;
    const TabItem& tab = t->tabs[i];
    const RECT& r = tab.rect;
    // A lone tab is drawn unselected even when it is the selected one.
    const bool selected = int(i) == t->selected && t->count > 1;
    int cell = i == 0 ? (selected ? 2 : 0) : (selected ? 4 : (int(i) == t->selected + 1 && t->count > 1 ? 5 : 6));
    // The joint belongs to the gap before the tab, so it is drawn one slant left of the rectangle.
    // paint goes from left to right, and each tab supplies the joint with its left neighbour.
    putCell(t, dc, cell, r.left - s, r.top);
    int textY = r.top + 2;
    if (!flat) {
        line(dc, COLOR_BTNSHADOW, r.left, r.bottom - 2, r.right, r.bottom - 2);
        line(dc, COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.right, r.bottom - 1);
    } else if (selected) {
        line(dc, COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.right, r.bottom - 1);
        line(dc, COLOR_BTNSHADOW, r.left, r.top + 1, r.right, r.top + 1);
        line(dc, COLOR_WINDOWFRAME, r.left, r.top, r.right, r.top);
        RECT inside{r.left, r.top + 2, r.right - 1, r.bottom - 2};
        SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillRect(dc, &inside, Controls_GetBrush(10001));
        textY += 1;
    } else {
        line(dc, COLOR_BTNHIGHLIGHT, r.left, r.top, r.right, r.top);
        line(dc, COLOR_BTNSHADOW, r.left, r.bottom - 2, r.right, r.bottom - 2);
        line(dc, COLOR_WINDOWFRAME, r.left, r.bottom - 1, r.right, r.bottom - 1);
        textY += 1;
    }
    int cx = (r.left + r.right) / 2;
    if (t->hasCheckBoxes) {
        // The box is h - 6 on each side, 12 pixels for h = 18. A checkState of 0 draws the tick;
        // other values draw an empty box.
        RECT box{r.left + 1, r.top + 3, r.left + h - 5, r.bottom - 3};
        SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillRect(dc, &box, Controls_GetBrush(10001));
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (tab.checkState == 0 ? DFCS_CHECKED : 0));
        // The text is centred in what the box leaves free: left 12, right 80 and h = 18 give (12 +
        // 18 + 80 - 4) / 2 = 53.
        cx = (r.left + h + r.right - 4) / 2;
    }
    HGDIOBJ oldFont = t->font ? SelectObject(dc, t->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    RECT clip{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    int len = int(strlen(tab.text));
    if (IsWindowEnabled(t->window)) {
        char face[LF_FACESIZE] = {};
        if (t->font)
            GetTextFaceA(dc, LF_FACESIZE, face);
        // With this font two white glyphs go underneath first. The background mode is transparent,
        // so they stay visible around the text drawn over them.
        if (!strcmp(face, "Wingdings")) {
            SetTextColor(dc, RGB(255, 255, 255));
            ExtTextOutA(dc, cx, textY, ETO_CLIPPED, &clip, "\xA3", 1, nullptr);
            ExtTextOutA(dc, cx, textY, ETO_CLIPPED, &clip, "\x6C", 1, nullptr);
        }
        SetTextColor(dc, selected && t->font ? RGB(200, 0, 0) : RGB(18, 0, 0));
        ExtTextOutA(dc, cx, textY, ETO_CLIPPED, &clip, tab.text, UINT(len), nullptr);
    } else {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        ExtTextOutA(dc, (r.left + r.right) / 2, r.top, ETO_CLIPPED, &r, tab.text, UINT(len), nullptr);
    }
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    if (oldFont)
        SelectObject(dc, oldFont);
    // This tab's left edge is scrolled off. The torn end goes on at x = 0 after the text, so it
    // covers whatever reached that far.
    if (r.left < s)
        putCell(t, dc, selected ? 9 : 7, 0, r.top);
    if (!flat && !selected) {
        // Draws the line that closes the top of an unselected tab. Right after the selected tab it
        // starts at r.left rather than r.left - s, so it does not cross the selected tab's slanted
        // edge.
        int from = (int(i) == t->selected + 1 && t->selected >= 0) ? r.left : r.left - s;
        line(dc, COLOR_BTNSHADOW, from, r.top, r.right, r.top);
        line(dc, COLOR_BTNHIGHLIGHT, from, r.top + 1, r.right, r.top + 1);
    }
}

void paint(TabControlState* t, HDC dc)
{
    RECT c = clientRect(t);
    const int s = t->slant;
    const bool flat = (t->flags & kFlagFlat) != 0;
    // L is the right limit for tabs: the client edge, or the left arrow when arrows are shown. The
    // clip region then stops a cut-off tab from painting over the arrows.
    int L = c.right;
    int saved = SaveDC(dc);
    if (t->arrowFlags & kArrowsShown) {
        if (!flat) {
            line(dc, COLOR_BTNSHADOW, t->leftArrowRect.left, 0, c.right, 0);
            line(dc, COLOR_BTNHIGHLIGHT, t->leftArrowRect.left, 1, c.right, 1);
        }
        bool enabled = IsWindowEnabled(t->window) != FALSE;
        RECT l = t->leftArrowRect, r = t->rightArrowRect;
        DrawFrameControl(dc, &l, DFC_SCROLL,
                         DFCS_SCROLLLEFT | ((enabled && (t->arrowFlags & kArrowLeftEnabled)) ? 0 : DFCS_INACTIVE) |
                             ((t->arrowFlags & kArrowLeftPushed) ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &r, DFC_SCROLL,
                         DFCS_SCROLLRIGHT | ((enabled && (t->arrowFlags & kArrowRightEnabled)) ? 0 : DFCS_INACTIVE) |
                             ((t->arrowFlags & kArrowRightPushed) ? DFCS_PUSHED : 0));
        L = t->leftArrowRect.left;
        IntersectClipRect(dc, 0, 0, L, c.bottom);
    }
    bool tornRight = false;
    for (UINT i = 0; i < t->count; ++i) {
        const RECT& r = t->tabs[i].rect;
        if (r.right <= -s || r.left - s >= L)
            continue;
        paintTab(t, dc, i);
        bool selected = int(i) == t->selected && t->count > 1;
        // The first tab that reaches the limit gets the torn right end, and tornRight prevents a
        // second one.
        if (!tornRight && r.right + s >= L && (t->arrowFlags & kArrowsShown)) {
            // If less than a slant of the tab is in view, just the right-hand part of the cell is
            // copied. With s = 12, L = 168 and r.left = 160, w is 8 and copying starts 4 columns
            // into the cell.
            int w = L - r.left < s ? L - r.left : s;
            if (w > 0 && t->stripDC)
                BitBlt(dc, L - w, r.top, w, t->rowHeight, t->stripDC, (selected ? 10 : 8) * s + (s - w), 0, SRCCOPY);
            tornRight = true;
        }
    }
    if (t->count > 0) {
        UINT last = t->count - 1;
        const RECT& r = t->tabs[last].rect;
        bool selected = int(last) == t->selected && t->count > 1;
        // There is room after the last tab, so its closing edge is drawn and, unless flat, the top
        // lines continue to the limit.
        if (r.right < L) {
            putCell(t, dc, selected ? 3 : 1, r.right, r.top);
            if (!flat) {
                int from = selected ? r.right + s : r.right;
                line(dc, COLOR_BTNSHADOW, from, r.top, L, r.top);
                line(dc, COLOR_BTNHIGHLIGHT, from, r.top + 1, L, r.top + 1);
            }
        }
    }
    // Undoes the clip region, colours and text settings in one go. The focus rectangle comes
    // afterwards because DrawFocusRect uses XOR and must go on top of the finished picture.
    RestoreDC(dc, saved);
    if ((t->flags & kFlagFocusRect) && (t->flags & kFlagFocused) && t->selected >= 0 && UINT(t->selected) < t->count) {
        RECT f = t->tabs[t->selected].rect;
        InflateRect(&f, -1, -1);
        DrawFocusRect(dc, &f);
    }
}

void eraseBackground(TabControlState* t, HDC dc)
{
    RECT c = clientRect(t);
    HWND parent = GetParent(t->window);
    RECT inParent = c;
    if (parent)
        MapWindowPoints(t->window, parent, reinterpret_cast<POINT*>(&inParent), 2);
    POINT before;
    // Moves the origin so the owner can paint in its parent's coordinates: for a control at (10,
    // 30) the parent's point (10, 30) lands on the control's (0, 0). The origin is put back before
    // the fallback fill, which uses client coordinates.
    OffsetViewportOrgEx(dc, -inParent.left, -inParent.top, &before);
    NMTAB2ERASE n{};
    n.dc = dc;
    n.rect = &inParent;
    n.x = inParent.left;
    n.y = inParent.top;
    LRESULT done = notify(t, &n.hdr, TCN2_ERASEBKGND);
    SetViewportOrgEx(dc, before.x, before.y, nullptr);
    if (!done)
        fillSys(dc, c, COLOR_BTNFACE);
}

// Points on the slanted joints between rectangles belong to no tab and give -1.
int hitTab(const TabControlState* t, POINT p)
{
    for (UINT i = 0; i < t->count; ++i)
        if (PtInRect(&t->tabs[i].rect, p))
            return int(i);
    return -1;
}

void swapTabs(TabControlState* t, int a, int b)
{
    TabItem ta = t->tabs[a], tb = t->tabs[b];
    // Texts, codes and check states change places; the rectangles follow
    // at the next layout.
    t->tabs[a] = tb;
    t->tabs[b] = ta;
}

void leftDown(TabControlState* t, int x, int y)
{
    POINT p{x, y};
    // The arrow area is tested first because tab rectangles can extend beneath it. A press there
    // that misses both enabled arrows is dropped without taking the capture.
    if ((t->arrowFlags & kArrowsShown) && x >= t->leftArrowRect.left) {
        bool onLeft = PtInRect(&t->leftArrowRect, p) && (t->arrowFlags & kArrowLeftEnabled);
        bool onRight = PtInRect(&t->rightArrowRect, p) && (t->arrowFlags & kArrowRightEnabled);
        if (!onLeft && !onRight)
            return;
        t->dragState = kScrollButton;
        t->arrowFlags |= onLeft ? (kArrowLeftPushed | kArrowFromLeft) : (kArrowRightPushed | kArrowFromRight);
        SetCapture(t->window);
        // One press scrolls by one tab. The index is held between 0 and the last tab, and
        // scrollFit may then settle on another value when the row reaches its end.
        int fv = t->firstVisible + (onLeft ? -1 : 1);
        int top = t->count ? int(t->count) - 1 : 0;
        t->firstVisible = fv < 0 ? 0 : (fv > top ? top : fv);
        scrollFit(t, false);
        repaint(t, true);
        return;
    }
    t->pressX = x;
    t->pressY = y;
    int index = hitTab(t, p);
    bool onCheck = false;
    if (t->hasCheckBoxes)
        for (UINT i = 0; i < t->count; ++i) {
            const RECT& r = t->tabs[i].rect;
            if (x >= r.left - 1 && x <= r.left + t->rowHeight - 3 && y >= r.top && y < r.bottom) {
                // The click is reported with the present state, and checkState is not changed
                // here. Such a press does not alter the selection, send WM_COMMAND or start a
                // drag.
                NMTAB2CHECK n{};
                n.index = int(i);
                n.checkState = int(t->tabs[i].checkState);
                notify(t, &n.hdr, TCN2_CHECKCLICK);
                onCheck = true;
                break;
            }
        }
    if (!onCheck) {
        // A press between tabs keeps the current selection, and the owner still gets WM_COMMAND,
        // as it does for a press on the tab already selected.
        if (index >= 0)
            t->selected = index;
        if (t->flags & kFlagFocusOnClick)
            SetFocus(t->window);
        if (t->selected >= 0)
            scrollFit(t, true);
        repaint(t, true);
        sendSelection(t);
    }
    t->dragState = (t->reorderAllowed && t->selected >= 0 && !onCheck) ? kMayDrag : kOtherPress;
    SetCapture(t->window);
}

void mouseMove(TabControlState* t, int x, int y)
{
    POINT p{x, y};
    if (t->dragState == kScrollButton) {
        DWORD before = t->arrowFlags;
        t->arrowFlags &= ~(kArrowLeftPushed | kArrowRightPushed);
        if ((t->arrowFlags & kArrowFromLeft) && PtInRect(&t->leftArrowRect, p) && (t->arrowFlags & kArrowLeftEnabled))
            t->arrowFlags |= kArrowLeftPushed;
        if ((t->arrowFlags & kArrowFromRight) && PtInRect(&t->rightArrowRect, p) &&
            (t->arrowFlags & kArrowRightEnabled))
            t->arrowFlags |= kArrowRightPushed;
        // Repaints just when the pushed look changes, not on every mouse move.
        if (before != t->arrowFlags)
            repaint(t, true);
        return;
    }
    if (t->dragState == kMayDrag) {
        // With SM_CXDRAG at 4 the threshold is 2, so the pointer must move at least 3 pixels in
        // one direction before a click becomes a drag.
        int threshold = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
        if (abs(x - t->pressX) > threshold || abs(y - t->pressY) > threshold) {
            t->dragFrom = t->selected;
            const RECT& r = t->tabs[t->selected].rect;
            t->grabLeft = t->pressX - r.left;
            t->grabRight = t->pressX - r.right;
            t->dragState = kDragging;
            SetCursor(Controls_GetCursor(103));
        }
        return;
    }
    if (t->dragState != kDragging)
        return;
    int i = t->selected;
    int to = -1;
    // The tabs swap when the dragged tab's own edge would pass the far edge of its neighbour. With
    // tabs at 12-72 and 84-144 and a press at 100 on the second, grabLeft is 16 and the swap comes
    // when x < 16 + 12 = 28. One mouse move makes at most one swap.
    if (i > 0 && x < t->grabLeft + t->tabs[i - 1].rect.left)
        to = i - 1;
    else if (i >= 0 && UINT(i) + 1 < t->count && x > t->grabRight + t->tabs[i + 1].rect.right)
        to = i + 1;
    if (to < 0)
        return;
    swapTabs(t, i, to);
    // swapTabs moves whole records, old rectangles included, so layout has to run before
    // setSelection uses them to bring the moved tab into view.
    layout(t);
    setSelection(t, WPARAM(to));
    InvalidateRect(t->window, nullptr, TRUE);
}

void leftUp(TabControlState* t)
{
    if (t->dragState == kScrollButton) {
        t->arrowFlags &= ~(kArrowLeftPushed | kArrowRightPushed | kArrowFromLeft | kArrowFromRight);
        repaint(t, true);
    } else if (t->dragState == kDragging && t->selected != t->dragFrom) {
        // A drag yields one message with its start and end positions, however many swaps lay
        // between; a tab brought back to where it began yields none.
        NMTAB2MOVED n{};
        n.oldIndex = t->dragFrom;
        n.newIndex = t->selected;
        notify(t, &n.hdr, TCN2_MOVED);
    }
    t->dragState = kIdle;
    if (GetCapture() == t->window)
        ReleaseCapture();
}

void keyDown(TabControlState* t, WPARAM key)
{
    // While a mouse press holds the capture, keys other than Escape are ignored, so the selection
    // keys cannot change which tab is being dragged.
    if (GetCapture() == t->window) {
        if (key == VK_ESCAPE) {
            setSelection(t, 0);
            repaint(t, true);
        }
        return;
    }
    int n = int(t->count), sel = t->selected;
    switch (key) {
    case VK_PRIOR:
    case VK_LEFT:
    case VK_UP:
        if (n)
            sel = sel <= 0 ? n - 1 : sel - 1;
        break;
    case VK_NEXT:
    case VK_RIGHT:
    case VK_DOWN:
        if (n)
            sel = (sel < 0 || sel >= n - 1) ? 0 : sel + 1;
        break;
    case VK_HOME:
        if (n)
            sel = 0;
        break;
    case VK_END:
        if (n)
            sel = n - 1;
        break;
    default: {
        int digit = -1;
        if (key >= '1' && key <= '9')
            digit = int(key - '0');
        else if (key >= VK_NUMPAD1 && key <= VK_NUMPAD9)
            digit = int(key - VK_NUMPAD0);
        // Digits count from 1, so '3' selects index 2. A digit beyond the number of tabs changes
        // nothing.
        if (digit > 0 && digit <= n)
            sel = digit - 1;
        break;
    }
    }
    if (sel != t->selected && sel >= 0) {
        setSelection(t, WPARAM(sel));
        repaint(t, true);
    }
    // The owner gets WM_COMMAND for any key that comes this far, whether or not the selection
    // moved.
    sendSelection(t);
}

LRESULT controlMessage(TabControlState* t, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case TCM2_GETSEL:
        return t->selected;
    case TCM2_SETSEL: {
        int before = setSelection(t, wp);
        repaint(t, true);
        return before;
    }
    case TCM2_GETITEMTEXT:
        if (UINT(wp) >= t->count || !lp)
            return -1;
        // The caller's buffer must have room for 32 bytes, the longest text plus its terminator.
        strcpy(reinterpret_cast<char*>(lp), t->tabs[wp].text);
        return LRESULT(strlen(t->tabs[wp].text));
    case TCM2_SETITEMTEXT: {
        if (UINT(wp) >= t->count)
            return -1;
        const char* text = lp ? reinterpret_cast<const char*>(lp) : "";
        strncpy(t->tabs[wp].text, text, 31);
        t->tabs[wp].text[31] = 0;
        layout(t);
        repaint(t, true);
        return LRESULT(strlen(t->tabs[wp].text));
    }
    case TCM2_GETITEMCODE:
        return UINT(wp) < t->count ? LRESULT(t->tabs[wp].code) : -1;
    case TCM2_SETITEMCODE:
        if (UINT(wp) >= t->count)
            return -1;
        t->tabs[wp].code = DWORD(lp) & 0xFFFF;
        return 0;
    case TCM2_GETTABS: {
        // Without a structure the call returns the count, which lets a caller size its buffer
        // first. The smallest accepted size, 52, is the 12-byte header plus one entry of 40.
        // set->count gets the number copied, while the result is the total.
        if (!lp)
            return t->count;
        TabSet* set = reinterpret_cast<TabSet*>(lp);
        if (set->size < 52)
            return -1;
        UINT n = (set->size - 12) / 40;
        if (n > t->count)
            n = t->count;
        for (UINT i = 0; i < n; ++i) {
            memcpy(set->items[i].text, t->tabs[i].text, 32);
            set->items[i].code = t->tabs[i].code;
        }
        set->count = n;
        return t->count;
    }
    case TCM2_SETTABS: {
        const TabSet* set = reinterpret_cast<const TabSet*>(lp);
        // Sizes from 8 to 11 are accepted but have no room for entries, so they empty the strip.
        if (!set || set->size < 8)
            return -1;
        applyTabSet(t, set);
        layout(t);
        InvalidateRect(t->window, nullptr, TRUE);
        return t->count;
    }
    case TCM2_SETNOREDRAW: {
        LRESULT before = (t->flags & kFlagNoRedraw) ? 1 : 0;
        if (wp)
            t->flags |= kFlagNoRedraw;
        else
            t->flags &= ~kFlagNoRedraw;
        return before;
    }
    case TCM2_SETSTYLE:
        takeStyle(t, DWORD(lp) & 0xFF);
        repaint(t, true);
        return GetWindowLongA(t->window, GWL_STYLE);
    case TCM2_HITTEST:
    case TCM2_GAPHITTEST: {
        // The coordinates are signed because screen positions can be negative with several
        // monitors.
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        ScreenToClient(t->window, &p);
        if (msg == TCM2_HITTEST)
            return hitTab(t, p);
        RECT c = clientRect(t);
        if (p.y < c.top || p.y >= c.bottom || p.x >= c.right)
            return -1;
        // Returns the gap where a drop would go, from 0 to count, changing over at the middle of
        // each tab. With tabs at 12-72 and 84-144 the middles are 42 and 114, so x = 50 gives 1
        // and x = 120 gives 2.
        for (UINT i = 0; i < t->count; ++i)
            if ((t->tabs[i].rect.left + t->tabs[i].rect.right) / 2 > p.x)
                return int(i);
        return t->count;
    }
    case TCM2_SETINSERTMARK: {
        int before = t->insertMark;
        int gap = int(wp);
        // The mark is a system caret, so the old one is destroyed before a new one is made. A
        // negative gap, or a strip without tabs, just removes it. The result is the previous mark.
        DestroyCaret();
        t->insertMark = -1;
        if (gap < 0 || t->count == 0)
            return before;
        RECT c = clientRect(t);
        int x;
        if (gap == 0)
            x = (c.left + t->tabs[0].rect.left) / 2 - 1;
        else if (UINT(gap) < t->count)
            x = (t->tabs[gap - 1].rect.right + t->tabs[gap].rect.left) / 2 - 1;
        else
            x = (t->tabs[t->count - 1].rect.right + t->stripEnd + c.left) / 2 - 1;
        CreateCaret(t->window, nullptr, 3, c.bottom - c.top);
        SetCaretPos(x, c.top);
        ShowCaret(t->window);
        t->insertMark = gap;
        return before;
    }
    case TCM2_HIDEINSERTMARK: {
        int before = t->insertMark;
        if (before >= 0)
            DestroyCaret();
        t->insertMark = -1;
        return before;
    }
    case TCM2_SETREORDER: {
        LRESULT before = t->reorderAllowed ? 1 : 0;
        t->reorderAllowed = wp != 0;
        return before;
    }
    }
    return 0;
}

LRESULT CALLBACK tabProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    TabControlState* t = stateOf(w);
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        const TabSet* set = reinterpret_cast<const TabSet*>(cs->lpCreateParams);
        UINT capacity = 8;
        // Room for at least 8 and at most 4096 tabs. A later TCM2_SETTABS cannot enlarge the
        // block, so the set passed at creation decides how many tabs the control can ever hold.
        if (set && set->size > 8 && set->count > 8)
            capacity = set->count > 4096 ? 4096 : set->count;
        size_t bytes = offsetof(TabControlState, tabs) + sizeof(TabItem) * capacity;
        // GPTR returns fixed, zeroed memory, so the handle serves as the pointer. The code depends
        // on the zeros: buildStrip tests stripDC, and the drag state starts as kIdle.
        HGLOBAL mem = GlobalAlloc(GPTR, bytes);
        if (!mem)
            return -1;
        t = static_cast<TabControlState*>(static_cast<void*>(mem));
        t->capacity = capacity;
        t->selected = -1;
        t->insertMark = -1;
        // The window must be stored before layout, which asks for its client area and DC.
        t->window = w;
        t->font = Controls_GetFont(102);
        takeStyle(t, cs->style & 0xFF);
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(t));
        if (set && set->size >= 8)
            applyTabSet(t, set);
        layout(t);
        return 0;
    }
    // Messages that arrive before WM_CREATE or after WM_DESTROY find no state and get the default
    // handling.
    if (!t)
        return DefWindowProcA(w, msg, wp, lp);
    // The whole range belongs to the control; controlMessage answers 0 for numbers it does not
    // know.
    if (msg >= 0x600 && msg <= 0x664)
        return controlMessage(t, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        if (t->stripDC) {
            SelectObject(t->stripDC, t->stripOldBitmap);
            DeleteObject(t->stripBitmap);
            DeleteDC(t->stripDC);
        }
        if (t->insertMark >= 0)
            DestroyCaret();
        // The pointer is cleared before the block is freed, because WM_NCDESTROY still arrives
        // after this message.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        GlobalFree(t);
        return 0;
    case WM_SIZE:
    case WM_SYSCOLORCHANGE:
        layout(t);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        if (reinterpret_cast<HFONT>(wp) == t->font)
            return 0;
        // The font stays the sender's property: the control keeps the handle but does not delete
        // it, so it must outlive its use here.
        t->font = reinterpret_cast<HFONT>(wp);
        layout(t);
        repaint(t, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->font);
    case WM_ENABLE:
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        bool focus = msg == WM_SETFOCUS;
        HDC dc = GetDC(w);
        // DrawFocusRect uses XOR, so drawing it twice erases it. Comparing with kFlagFocused makes
        // sure the rectangle is toggled once per real change, and the flag is updated after that
        // test.
        if ((t->flags & kFlagFocusRect) && t->selected >= 0 && UINT(t->selected) < t->count &&
            focus != ((t->flags & kFlagFocused) != 0)) {
            RECT f = t->tabs[t->selected].rect;
            InflateRect(&f, -1, -1);
            DrawFocusRect(dc, &f);
        }
        ReleaseDC(w, dc);
        if (focus)
            t->flags |= kFlagFocused;
        else
            t->flags &= ~kFlagFocused;
        return 0;
    }
    case WM_GETDLGCODE:
        // During a mouse press the control asks for all keys, so that in a dialog Escape reaches
        // keyDown instead of closing the dialog.
        return GetCapture() == w ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_CANCELMODE:
        return 0;
    case WM_ERASEBKGND:
        eraseBackground(t, reinterpret_cast<HDC>(wp));
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool erase) {
            if (erase)
                eraseBackground(t, dc);
            paint(t, dc);
        });
    case WM_KEYDOWN:
        keyDown(t, wp);
        return 0;
    }
    if (msg >= WM_MOUSEFIRST && msg <= 0x20A) {
        // With the mouse captured the pointer can be left of or above the window, so the
        // coordinates must be read as signed.
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            leftDown(t, x, y);
            break;
        case WM_MOUSEMOVE:
            if (GetCapture() == w)
                mouseMove(t, x, y);
            break;
        case WM_LBUTTONUP:
            leftUp(t);
            break;
        case WM_RBUTTONUP: {
            POINT p{x, y};
            int i = hitTab(t, p);
            if (i >= 0) {
                NMTAB2INDEX n{};
                n.index = i;
                notify(t, &n.hdr, TCN2_RCLICK);
            }
            break;
        }
        }
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

BOOL TabControl2_Register(HINSTANCE module)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules in the process create this control by name. No background
    // brush is set; tabProc does the erasing itself.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = tabProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kTabControl2Class;
    return RegisterClassA(&wc) != 0;
}

// Windows refuses to unregister a class that still has windows, so these must be destroyed first.
void TabControl2_Unregister(HINSTANCE module) { UnregisterClassA(kTabControl2Class, module); }

}  // namespace corv
