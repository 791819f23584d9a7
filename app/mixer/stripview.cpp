// stripview.cpp - the strip view: panes, hit codes, tooltip, hover,
// horizontal scrolling and off-screen painting (stripview.h).
#include "stripview.h"
#include <string.h>
#include "talunk.h"
#include "talun/viewservices.h"

namespace mixer {

// ---- The inert pane ----------------------------------------------------------------

BOOL CStripPane::Create(CStripView*, int) { return TRUE; }
// The rectangle passes through untouched, so an inert pane takes no room from the panes laid out
// after it.
void CStripPane::Layout(CStripView*, RECT*) {}
LONG CStripPane::HitTest(CStripView*, int, int) { return 0; }
LONG CStripPane::Drop(CStripView*, void*, int, int, int) { return 32648; }
LONG CStripPane::GetCursor(CStripView*, LONG) { return 0x7F00; }
LRESULT CStripPane::OnMessage(CStripView*, UINT, WPARAM, LPARAM) { return 0; }
void CStripPane::Paint(CStripView*, HDC, const RECT*) {}
void CStripPane::OnTimer(CStripView*, UINT_PTR) {}
BOOL CStripPane::OnHelp(CStripView*, int, int) { return FALSE; }

namespace {

// The right and bottom edges are excluded, so of two panes that share an edge just one claims a
// point on it, and an empty rectangle holds no point at all.
bool contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool meets(const RECT& a, const RECT& b)
{
    RECT i;
    return IntersectRect(&i, &a, &b) != 0;
}

// UpdateWindow paints before returning, instead of leaving WM_PAINT to wait until the queue is
// otherwise empty. A null rect means the whole client area.
void updateNow(HWND window, const RECT* rect)
{
    if (window) {
        InvalidateRect(window, rect, FALSE);
        UpdateWindow(window);
    }
}

}  // namespace

// ---- The scroll bar pane -----------------------------------------------------------

bool CHScrollPane::needed(const CStripView* v) const
{
    // Without this flag the bar keeps its band even if everything fits. With it, the bar goes away
    // only when the view starts at 0 and covers the whole content.
    if (!(state & kScrollHideWhenAllFits))
        return true;
    return !(v->offset == 0 && v->visibleWidth >= v->contentWidth);
}

// Cuts the bar's band off the bottom of free, so whatever is laid out later gets only the rest.
void CHScrollPane::Layout(CStripView* v, RECT* free)
{
    const LONG b = GetSystemMetrics(SM_CYHSCROLL) > 14 ? GetSystemMetrics(SM_CYHSCROLL) : 14;
    LONG d = GetSystemMetrics(SM_CXHSCROLL);
    const LONG e = GetSystemMetrics(SM_CXHTHUMB) > 12 ? GetSystemMetrics(SM_CXHTHUMB) : 12;
    LONG height = b;
    // With height 0, rc is empty: hit tests miss the bar and Paint returns at once, so no separate
    // visible flag is needed.
    if (free->bottom - free->top < b || !needed(v))
        height = 0;
    rc.left = free->left;
    rc.right = free->right;
    rc.bottom = free->bottom;
    rc.top = free->bottom - height;
    cx = rc.right - rc.left;
    cy = height;
    free->bottom -= height;
    // The arrows give way when they and a minimal thumb do not fit: with d = 17 and e = 12, a bar
    // narrower than 46 pixels has none. arrow is then 0, which partAt and Paint test for.
    if (cx < e + 2 * d)
        d = 0;
    arrow = d;
    trackLeft = rc.left + d;
    trackRight = rc.right - d;
    const LONG track = trackRight - trackLeft;
    // The 12 pixels taken off here are those thumbRect adds to the thumb's right end, so a view of
    // the whole content exactly fills the track. The floor of 1 matters because dragging divides
    // by trackLength.
    trackLength = track >= 13 ? track - 12 : 1;
}

RECT CHScrollPane::thumbRect(const CStripView* v) const
{
    RECT t{0, rc.top, 0, rc.bottom};
    const LONGLONG content = v->contentWidth;
    if (content <= 0)
        return RECT{0, 0, 0, 0};
    // Scales content units to pixels, rounded to nearest, in 64 bits because the product can
    // exceed a LONG. With trackLeft 17, trackLength 400, content 1000, offset 250 and 500 visible,
    // left is 17 + 100 = 117 and right is 17 + 300 + 12 = 329.
    LONG left = trackLeft + (LONG)(((LONGLONG)v->offset * trackLength + content / 2) / content);
    LONG right = trackLeft + (LONG)((((LONGLONG)v->offset + v->visibleWidth) * trackLength + content / 2) / content) + 12;
    // The end can pass the track when the view is wider than the content or the track is shorter
    // than 13 pixels. The thumb is cut there, but its left end moves back if needed to keep 8
    // pixels to grab.
    if (right > trackRight) {
        right = trackRight;
        if (right - left < 8)
            left = right - 8 > 0 ? right - 8 : 0;
    }
    t.left = left;
    t.right = right;
    return t;
}

// Part codes: 0 outside, 1 left arrow, 2 track before the thumb, 3 track after it, 4 right arrow,
// 10 thumb. Only x counts, so a captured mouse that strays above or below the bar still matches
// its part. Paint, OnMessage and OnTimer rely on the same numbers.
LONG CHScrollPane::partAt(const CStripView* v, int x) const
{
    if (x < rc.left || x >= rc.right)
        return 0;
    if (arrow && x < rc.left + arrow)
        return 1;
    if (arrow && x >= rc.right - arrow)
        return 4;
    const RECT t = thumbRect(v);
    if (x < t.left)
        return 2;
    if (x >= t.right)
        return 3;
    return 10;
}

LONG CHScrollPane::HitTest(CStripView* v, int x, int) { return partAt(v, x); }

void CHScrollPane::Paint(CStripView* v, HDC dc, const RECT*)
{
    if (cy <= 0)
        return;
    RECT line{rc.left, rc.bottom - 1, rc.right, rc.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    RECT track{trackLeft, rc.top, trackRight, rc.bottom - 1};
    // A monochrome pattern brush takes its two colours from the DC, so they are set before the
    // fill and put back afterwards.
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
    HBRUSH brush = YqGetUIBrush(10001);
    FillRect(dc, &track, brush ? brush : GetSysColorBrush(COLOR_SCROLLBAR));
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    if (v->contentWidth > 0) {
        // The thumb is worked out again at each paint, since scrolling changes the offset without
        // laying out the bar.
        thumb = thumbRect(v);
        thumb.bottom = rc.bottom - 1;
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = thumb;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    if (arrow) {
        RECT l{rc.left, rc.top, rc.left + arrow, rc.bottom - 1};
        RECT r{rc.right - arrow, rc.top, rc.right, rc.bottom - 1};
        DrawFrameControl(dc, &l, DFC_SCROLL, DFCS_SCROLLLEFT | (pressed == 1 && pressedLook ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLRIGHT | (pressed == 4 && pressedLook ? DFCS_PUSHED : 0));
    }
}

LRESULT CHScrollPane::OnMessage(CStripView* v, UINT message, WPARAM, LPARAM lParam)
{
    if (v->contentWidth < 0 || cx <= 9)
        return 0;
    const int x = pointX(lParam);
    const bool captured = v->hwnd && GetCapture() == v->hwnd;
    // Arrows move by a twentieth of the visible width and track clicks by half of it: with 1000
    // visible, 50 and 500. ScrollBy does the clamping, and the bar is repainted at once so the
    // thumb keeps up.
    auto step = [&](LONG part) {
        const LONG small = v->visibleWidth / 20, page = v->visibleWidth / 2;
        switch (part) {
        case 1: v->ScrollBy(-small, 0); break;
        case 4: v->ScrollBy(small, 0); break;
        case 2: v->ScrollBy(-page, 0); break;
        case 3: v->ScrollBy(page, 0); break;
        default: break;
        }
        updateNow(v->hwnd, &rc);
    };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        pressed = partAt(v, x);
        if (!pressed)
            return 0;
        if (v->hwnd)
            SetCapture(v->hwnd);
        v->captureMode = 3;
        // A thumb drag only notes where it began. It needs no first step and no repeat timer.
        if (pressed == 10) {
            anchorX = x;
            anchorOffset = v->offset;
            return 0;
        }
        pressedLook = true;
        step(pressed);
        // The first step has already been made above. The timer repeats it through OnTimer every
        // 75 ms, and a second press does not start another timer.
        if (!v->repeatTimer && v->hwnd)
            v->repeatTimer = SetTimer(v->hwnd, kRepeatTimer, 75, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!captured || !pressed)
            return 0;
        if (pressed == 10) {
            // Turns pixels back into content units, the reverse of thumbRect. Measuring from the
            // anchor, not from the last position, keeps rounding errors from adding up. Negative
            // distances are rounded as positive ones and negated, as integer division cuts towards
            // zero: with content 1000 and trackLength 400, 3 pixels give 8 and -3 give -8.
            const LONGLONG delta = (LONGLONG)(x - anchorX) * v->contentWidth;
            LONGLONG moved = delta >= 0 ? (delta + trackLength / 2) / trackLength : -((-delta + trackLength / 2) / trackLength);
            LONGLONG target = anchorOffset + moved;
            const LONG most = v->contentWidth - v->visibleWidth > 0 ? v->contentWidth - v->visibleWidth : 0;
            if (target < 0)
                target = 0;
            if (target > most)
                target = most;
            if (target != v->offset) {
                v->SetView((LONG)target, v->visibleWidth, 0);
                // Holding Ctrl skips the immediate repaint. SetView has already invalidated the
                // window, so the new position is drawn when the next WM_PAINT arrives.
                if (!(GetKeyState(VK_CONTROL) & 0x8000))
                    updateNow(v->hwnd, nullptr);
            }
        } else {
            // The button pops up while the pointer is off its part and goes down again on return,
            // with pressed unchanged throughout.
            const bool look = partAt(v, x) == pressed;
            if (look != pressedLook) {
                pressedLook = look;
                updateNow(v->hwnd, &rc);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        // A button release without the capture does not end a drag begun here, but WM_CANCELMODE
        // must clear the state either way.
        if (message == WM_LBUTTONUP && !captured)
            return 0;
        if (v->repeatTimer) {
            KillTimer(v->hwnd, v->repeatTimer);
            v->repeatTimer = 0;
        }
        pressed = 0;
        pressedLook = false;
        v->captureMode = 0;
        if (captured)
            ReleaseCapture();
        updateNow(v->hwnd, nullptr);
        if (message == WM_LBUTTONUP) {
            // The hit code follows the mouse again.
            v->lastPoint.x = -32768;
            // TrackMouse ignores a point equal to lastPoint, hence the reset above. WM_CANCELMODE
            // skips this because it carries no mouse position.
            v->TrackMouse(x, pointY(lParam));
        }
        return 0;
    default:
        return 0;
    }
}

// Repeats the pressed step while the pointer stays on the same part, with 10 pixels of slack above
// and below. Paging stops by itself when the thumb arrives under the pointer, because partAt then
// gives 10.
void CHScrollPane::OnTimer(CStripView* v, UINT_PTR)
{
    if (!v->hwnd || GetCapture() != v->hwnd || !pressed || pressed == 10)
        return;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(v->hwnd, &p);
    if (p.y < rc.top - 10 || p.y >= rc.bottom + 10 || partAt(v, p.x) != pressed)
        return;
    const LONG small = v->visibleWidth / 20, page = v->visibleWidth / 2;
    const LONG dx = pressed == 1 ? -small : pressed == 4 ? small : pressed == 2 ? -page : page;
    v->ScrollBy(dx, 0);
    updateNow(v->hwnd, &rc);
}

// ---- The view --------------------------------------------------------------------

CStripView::CStripView()
{
    // A hit code holds the pane in its upper bits and the pane's own part below: the scroll thumb
    // is 0x10000 | 10 = 0x1000A. Part codes must therefore stay below 0x10000.
    scrollPane.prefix = 0x10000;
    inertPane.prefix = 0x20000;
    prefix = 0;
    dragCx = GetSystemMetrics(SM_CXDRAG);
    dragCy = GetSystemMetrics(SM_CYDRAG);
}

CStripView::~CStripView() { destroyTooltip(); }

LONG CStripView::Drop(CStripView*, void*, int, int, int) { return 32648; }

void CStripView::Destroy(int)
{
    destroyTooltip();
    scrollPane.rc = RECT{0, 0, 0, 0};
    inertPane.rc = RECT{0, 0, 0, 0};
}

// Index 0 is the view itself, which is a pane too, and 1 to 3 are the panes laid out around it.
// The loops over 0 to 3 use the result without a null test, so topBand must point to a pane before
// they run.
CStripPane* CStripView::paneAt(int index)
{
    switch (index) {
    case 0: return this;
    case 1: return &scrollPane;
    case 2: return &inertPane;
    case 3: return topBand;
    default: return nullptr;
    }
}

// Counts zoom in half steps, two levels for each doubling of the usable width. With usableWidth
// 500 and width 3000, c is 12, halved to 6 and then 3 for four levels, and the remaining 3 adds
// one: level 5. Showing the entire content adds one more, unless c was below 2.
LONG CStripView::ZoomLevelForWidth(LONG width)
{
    LONG c = (LONG)(2.0 * width / usableWidth + 0.5);
    if (c < 2)
        return 0;
    LONG level = 0;
    while (c >= 4) {
        c /= 2;
        level += 2;
    }
    if (c > 2)
        level += 1;
    if (width == contentWidth)
        level += 1;
    return level;
}

// Here a level counts halves of usableWidth, a different scale from the result of
// ZoomLevelForWidth: level 3 with usableWidth 500 gives 750, capped at the content width.
LONG CStripView::WidthForZoomLevel(LONG level)
{
    const LONGLONG w = (LONGLONG)level * usableWidth / 2;
    return (LONG)(w < contentWidth ? w : contentWidth);
}

// Brings any request into range: the width is at least usableWidth, and the offset is pulled back
// so the view does not run past the content. With content 1000 and usableWidth 400, a request for
// offset 800 and width 100 becomes 600 and 400. Without content both are 0.
void CStripView::SetView(LONG newOffset, LONG width, DWORD flags)
{
    LONG o = 0, w = 0;
    if (contentWidth != 0) {
        if (width < 0)
            width = 0;
        w = usableWidth;
        if (width >= usableWidth)
            w = width < contentWidth ? width : contentWidth;
        o = newOffset < 0 ? 0 : newOffset;
        if ((LONGLONG)o + w > contentWidth)
            o = contentWidth - w > 0 ? contentWidth - w : 0;
    }
    zoomLevel = ZoomLevelForWidth(w);
    if ((flags & 2) && o == offset && w == visibleWidth)
        return;
    // Whether the bar has its band now, as the last layout left it.
    const bool before = scrollPane.cy > 0;
    offset = o;
    visibleWidth = w;
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
    // needed reads the new offset and width, so it is asked only after they are stored. A
    // different answer means the bar must gain or lose its band, which changes the room left for
    // the others.
    if (before != scrollPane.needed(this) && clientWidth > 0 && clientHeight > 0)
        RunLayout(clientWidth, clientHeight);
}

// Moves by dx, stopping at either end, and returns FALSE if the offset stays the same. The
// vertical distance is ignored.
BOOL CStripView::ScrollBy(LONG dx, LONG)
{
    LONG o = offset + dx;
    if (dx < 0 && -dx > offset)
        o = 0;
    LONG most = contentWidth - visibleWidth;
    if (most < 0)
        most = 0;
    if (o > most)
        o = most;
    if (o == offset)
        return FALSE;
    SetView(o, visibleWidth, 0);
    return TRUE;
}

void CStripView::SetContentWidth(LONG width)
{
    if (width < 0)
        width = 0;
    if (width > 0x1000000)
        width = 0x1000000;
    if (width == contentWidth)
        return;
    LONG o = offset, w = visibleWidth;
    if (width == 0) {
        o = 0;
        // A usable view keeps its place and width. If the content now ends inside it, it slides
        // left: offset 600 with 400 visible and a new width of 800 gives offset 400.
        w = 0;
    } else if (visibleWidth > 0 && contentWidth >= visibleWidth) {
        if ((LONGLONG)o + w > width)
            o = w > width ? 0 : width - w;
    } else {
        // Nothing was shown before, or the view was wider than the content, so start again with
        // all of it.
        w = width;
        o = 0;
    }
    // SetView clamps against contentWidth, so the new value must be in place first.
    contentWidth = width;
    SetView(o, w, 1);
}

// Hands one rectangle from pane to pane, each cutting off its share, and the view takes what is
// left. The client size is stored first because SetView uses it to run the layout again.
void CStripView::RunLayout(int cxClient, int cyClient)
{
    clientWidth = cxClient;
    clientHeight = cyClient;
    RECT free{0, 0, cxClient, cyClient};
    const LONG oldUsable = usableWidth;
    const bool hadArea = cx > 0;
    for (int i = 1; i <= 3; ++i)
        paneAt(i)->Layout(this, &free);
    Layout(this, &free);
    rc = free;
    // Sizes are kept at 1 or more because usableWidth is used as a divisor.
    cx = free.right - free.left > 1 ? free.right - free.left : 1;
    cy = free.bottom - free.top > 1 ? free.bottom - free.top : 1;
    usableWidth = cx - leftInset > 1 ? cx - leftInset : 1;
    usableHeight = cy - topInset > 1 ? cy - topInset : 1;
    if (usableWidth != oldUsable && hadArea && oldUsable != 0) {
        // Scales the visible width with the window so the zoom stays the same: 1000 visible at
        // usableWidth 500 becomes 1200 at 600. The first layout has no earlier size to scale from
        // and skips this.
        const LONG w = (LONG)((LONGLONG)visibleWidth * usableWidth / oldUsable);
        SetView(offset, w, 1);
        zoomLevel = ZoomLevelForWidth(visibleWidth);
    }
}

// Stops at the first pane that fails and returns -1. Panes created before it are left as they are.
LONG CStripView::CreatePanes(int flag)
{
    for (int i = 0; i <= 3; ++i)
        if (!paneAt(i)->Create(this, flag))
            return -1;
    return 0;
}

LONG CStripView::DropAt(void* items, int x, int y, int phase)
{
    for (int i = 0; i <= 3; ++i) {
        CStripPane* p = paneAt(i);
        if (contains(p->rc, x, y))
            return p->Drop(this, items, x, y, phase);
    }
    return 0;
}

// Called to give a tip for the point under test. Bit 0x40 says a tip was supplied and 0x800 that
// its text differs from the last one; TrackMouse reads both after the hit test. Text is cut to 59
// characters, and null counts as empty.
void CStripView::supplyTip(LPCSTR text)
{
    char copy[60];
    lstrcpynA(copy, text ? text : "", sizeof(copy));
    if (strcmp(copy, tip) != 0)
        viewState |= 0x800;
    memcpy(tip, copy, sizeof(tip));
    viewState |= 0x40;
}

void CStripView::createTooltip()
{
    if (tooltip || !hwnd)
        return;
    tooltip = CreateWindowExA(WS_EX_NOPARENTNOTIFY, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, nullptr, nullptr);
    viewState &= ~0x2u;
    if (!tooltip)
        return;
    SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(60000, 0));
    SendMessageA(tooltip, TTM_ACTIVATE, FALSE, 0);
    TOOLINFOA ti;
    memset(&ti, 0, sizeof(ti));
    ti.cbSize = sizeof(ti);
    ti.hwnd = hwnd;
    // The window and this id together name the tool, so TrackMouse has to fill in the same pair
    // when it updates the tip.
    ti.uId = 1;
    ti.lpszText = tip;
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
    SendMessageA(tooltip, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
}

void CStripView::destroyTooltip()
{
    if (tooltip) {
        DestroyWindow(tooltip);
        tooltip = nullptr;
    }
    // Bit 0x2 means the tip is active. WndProc sends to tooltip on the strength of that bit, so it
    // must not outlive the window.
    viewState &= ~0x2u;
}

// Finds the pane under the point, stores its hit code for WndProc to route by, and brings the
// tooltip into line with what the pane supplied.
void CStripView::TrackMouse(int x, int y)
{
    if (x == lastPoint.x && y == lastPoint.y)
        return;
    // Cleared before the hit test, so that if it is set afterwards, the tip belongs to this point.
    viewState &= ~0x40u;
    hit = 0;
    for (int i = 0; i <= 3; ++i) {
        CStripPane* p = paneAt(i);
        if (contains(p->rc, x, y)) {
            hit = p->prefix | p->HitTest(this, x, y);
            break;
        }
    }
    lastPoint = POINT{x, y};
    if (tooltip) {
        const bool supplied = (viewState & 0x40) != 0;
        const bool active = (viewState & 0x2) != 0;
        TOOLINFOA ti;
        memset(&ti, 0, sizeof(ti));
        ti.cbSize = sizeof(ti);
        ti.hwnd = hwnd;
        ti.uId = 1;
        ti.lpszText = tip;
        // The tip is switched only when its state changes. If it stays active, new text alone is
        // sent, and only when bit 0x800 marks a difference.
        if (supplied != active) {
            viewState = supplied ? (viewState | 0x2) : (viewState & ~0x2u);
            SendMessageA(tooltip, TTM_ACTIVATE, supplied, 0);
            if (supplied) {
                if (CStripPane* p = paneOfHit(hit))
                    ti.rect = p->rc;
                SendMessageA(tooltip, TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
                SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
            }
        } else if (viewState & 0x800) {
            SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
        }
    }
    viewState &= ~0x800u;
}

void CStripView::SetHover(const RECT* rect, LONG code)
{
    if (!rect)
        code = 0;
    // The code alone identifies a hover, so the same code with another rectangle changes nothing.
    if (code == hover.code)
        return;
    if (hover.code) {
        if (hwnd)
            InvalidateRect(hwnd, &hover.rc, FALSE);
        hover.code = 0;
        hover.rc = RECT{0, 0, 0, 0};
    }
    if (code) {
        // Both fields must be set before RedrawWindow, which paints at once and may read them.
        hover.rc = *rect;
        hover.code = code;
        // One request yields at most one WM_MOUSELEAVE, so it is made again for each new hover.
        if (hwnd) {
            // The system tells the window when the mouse leaves it.
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&t);
            RedrawWindow(hwnd, &hover.rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    }
}

void CStripView::SetWindow(HWND window)
{
    if (!hwnd) {
        // Stored before OnAttach so that the hook already finds the window in place.
        hwnd = window;
        if (window)
            OnAttach(window);
    } else if (window) {
        OnWindowChanged(hwnd, window);
        // The tooltip is owned by the old window and names it in its tool entry, so it is built
        // anew. createTooltip reads hwnd, which is why that changes in between.
        const bool hadTip = tooltip != nullptr;
        destroyTooltip();
        hwnd = window;
        if (hadTip)
            createTooltip();
    } else {
        // The hook runs while hwnd still holds the old window; it is cleared at the end.
        OnDetach();
        destroyTooltip();
    }
    hwnd = window;
}

void CStripView::OpenContextMenu(POINT client, LONG code, BOOL fromMouse)
{
    POINT screen = client;
    if (hwnd)
        ClientToScreen(hwnd, &screen);
    // The message carries no arguments; the pane finds the details in contextRequest. The hit
    // field is valid only during the call and is zeroed afterwards.
    contextRequest.hit = code;
    contextRequest.fromMouse = fromMouse;
    contextRequest.screen = screen;
    if (CStripPane* p = paneOfHit(code))
        p->OnMessage(this, kContextRequest, 0, 0);
    contextRequest.hit = 0;
}

void CStripView::drawPanes(HDC dc, const RECT* rect)
{
    if (clientWidth <= 0 || clientHeight <= 0)
        return;
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(100));
    RECT clip;
    if (IntersectRect(&clip, rect, &rc)) {
        // The view is clipped to its own rectangle so long strips cannot spill over the
        // neighbouring panes. SelectClipRgn copies the region, so it can be deleted here, and
        // clipping is lifted before the others paint.
        HRGN region = CreateRectRgnIndirect(&rc);
        SelectClipRgn(dc, region);
        Paint(this, dc, &clip);
        SelectClipRgn(dc, nullptr);
        DeleteObject(region);
    }
    for (int i = 1; i <= 3; ++i) {
        CStripPane* p = paneAt(i);
        if (p->rc.bottom - p->rc.top > 0 && meets(p->rc, *rect))
            p->Paint(this, dc, rect);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

void CStripView::PaintAll(HDC dc, const RECT* rect, BOOL offscreen)
{
    RECT area{0, 0, clientWidth, clientHeight};
    if (rect && !IsRectEmpty(rect))
        area = *rect;
    if (offscreen && clientWidth > 0 && clientHeight > 0) {
        // The bitmap has the full client size, so panes draw with their usual coordinates and only
        // the asked area is copied. If either object cannot be made, painting goes straight to dc.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, clientWidth, clientHeight) : nullptr;
        if (memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            drawPanes(memory, &area);
            BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top,
                   SRCCOPY);
            // A bitmap cannot be deleted properly while selected into a DC, so the old one goes
            // back first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            return;
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
    }
    drawPanes(dc, &area);
}

LRESULT CStripView::OnHelpMessage(UINT, WPARAM, HELPINFO* info)
{
    if (!info || (HWND)info->hItemHandle != hwnd || !hwnd)
        return 0;
    POINT p = info->MousePos;
    ScreenToClient(hwnd, &p);
    for (int i = 0; i <= 3; ++i) {
        CStripPane* pane = paneAt(i);
        if (contains(pane->rc, p.x, p.y))
            return pane->OnHelp(this, p.x, p.y);
    }
    return 0;
}

LRESULT CStripView::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Mouse messages go to the pane in hit, which WM_NCHITTEST has set beforehand, not to one
    // looked up from the message's own position.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) {
        if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && (viewState & 0x2)) {
            viewState &= ~0x42u;
            SendMessageA(tooltip, TTM_ACTIVATE, FALSE, 0);
        }
        // Bits 16 to 19 hold the pane. When the pointer has moved on to another pane, the old
        // highlight is dropped here, since the pane it left no longer gets mouse moves.
        if (message == WM_MOUSEMOVE && hover.code && ((hover.code >> 16) & 0xF) != ((hit >> 16) & 0xF))
            SetHover(nullptr, 0);
        if (tooltip && (viewState & 0x2)) {
            MSG m{hwnd, message, wParam, lParam, 0, {0, 0}};
            SendMessageA(tooltip, TTM_RELAYEVENT, 0, (LPARAM)&m);
        }
        CStripPane* p = paneOfHit(hit);
        return p ? p->OnMessage(this, message, wParam, lParam) : 0;
    }
    switch (message) {
    case WM_CREATE:
        createTooltip();
        return 0;
    case WM_SIZE:
        // A minimised or empty window keeps its last layout; laying out at size 0 would rescale
        // the view and lose the zoom.
        if ((LOWORD(lParam) == 0 && HIWORD(lParam) == 0) || wParam == SIZE_MINIMIZED)
            return 0;
        RunLayout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DESTROY:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintAll(dc, &ps.rcPaint, !paintDirect);
        EndPaint(hwnd, &ps);
        return 1;
    }
    case WM_PRINTCLIENT:
        PaintAll((HDC)wParam, nullptr, FALSE);
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        dragCx = GetSystemMetrics(SM_CXDRAG);
        dragCy = GetSystemMetrics(SM_CYDRAG);
        OnSettingChange(message, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        // During a scroll, hit still names the scroll bar, so this is how its timer, capture and
        // pressed state get cleared.
        if (CStripPane* p = paneOfHit(hit))
            p->OnMessage(this, WM_CANCELMODE, 0, 0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETCURSOR: {
        if (LOWORD(lParam) != HTCLIENT)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        LONG id = 0x7F00;
        if ((HWND)wParam == hwnd)
            if (CStripPane* p = paneOfHit(hit))
                id = p->GetCursor(this, hit);
        HCURSOR c = YqGetUICursor(id);
        if (!c)
            c = LoadCursorA(nullptr, IDC_ARROW);
        if (c != ::GetCursor())
            SetCursor(c);
        return 1;
    }
    case WM_NOTIFY:
        return OnNotify(wParam, (NMHDR*)lParam);
    case WM_HELP: {
        const LRESULT r = OnHelpMessage(message, wParam, (HELPINFO*)lParam);
        return r ? r : DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), nullptr);
    case WM_KEYDOWN:
    case WM_KEYUP:
        OnKey(message, wParam, lParam);
        return 0;
    case WM_CONTEXTMENU: {
        const int x = pointX(lParam), y = pointY(lParam);
        // A menu opened by keyboard comes with -1, -1. It then appears near the view's top left
        // corner and applies to focusHit instead of the point under the mouse.
        if (wParam && !(x == -1 && y == -1)) {
            POINT p{x, y};
            ScreenToClient(hwnd, &p);
            OpenContextMenu(p, hit, TRUE);
        } else {
            POINT p{rc.left + (cx < 16 ? cx : 16), rc.top + 16};
            OpenContextMenu(p, focusHit, FALSE);
        }
        return 0;
    }
    case WM_NCHITTEST: {
        const LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        // hit is frozen while the mouse is captured, so the pane that took the press gets the
        // moves and the release even when the pointer is over another pane.
        if (GetCapture() != hwnd) {
            POINT p{pointX(lParam), pointY(lParam)};
            ScreenToClient(hwnd, &p);
            TrackMouse(p.x, p.y);
        }
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_SYSCHAR:
        // Alt+Backspace, the old undo key. WM_UNDO falls in the range that the default branch
        // passes to OnEditMessage.
        if (wParam == 8) {
            SendMessageA(hwnd, WM_UNDO, 0, 0);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER:
        if (repeatTimer && GetCapture() == hwnd)
            if (CStripPane* p = paneOfHit(hit))
                p->OnTimer(this, wParam);
        return 0;
    case WM_MENUSELECT:
    case WM_ENTERIDLE:
        if (HWND frame = MainFrame_GetWindow())
            return SendMessageA(frame, message, wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        SetHover(nullptr, 0);
        return 0;
    default:
        if ((message >= WM_CUT && message <= WM_UNDO) || (message >= 0x7F00 && message <= 0x7F09))
            return OnEditMessage(message, wParam, lParam);
        if (message == WM_QUERYNEWPALETTE || message == WM_PALETTEISCHANGING || message == WM_PALETTECHANGED) {
            OnPaletteMessage(message, wParam, lParam);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace mixer
