// trackviewscrollbar.cpp - the scroll-bar panes of a track view: the
// horizontal bar along the bottom (time) and the vertical bar at the right
// (rows), each with arrows, page parts, a thumb with edges that change the
// span, two zoom buttons with a zoom handle between them, and a corner box.
// One body of code serves both: "along" is x for the horizontal bar and y
// for the vertical one.
#include <math.h>
#include "talunk/uiresources.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The codes count up from 1 so that 0 can mean no part. barCursor repeats some of them as literals
// in its low word (6 is kZoomHandle, 9 kThumbStart, 0xB kThumbEnd), so a change of order here must
// be made there too.
enum : DWORD {
    kFirstArrow = 1, kPageBefore, kPageAfter, kSecondArrow, kZoomIn, kZoomHandle, kZoomOut, kCorner,
    kThumbStart, kThumb, kThumbEnd,
};
// The value of dragMode while a bar part is held; WM_MOUSEMOVE does nothing in any other mode.
enum : LONG { kBarDrag = 3 };

// The high word of paneId tells the kind of pane. The low word is left for a part code, which
// barMessage ors in to make pressedPart.
bool vertical(const tTVPANE* p) { return (p->paneId >> 16) == TVPANE_VSCROLL; }
tTVSCROLLBAR& stateOf(tTRACKVIEW* v, const tTVPANE* p) { return vertical(p) ? v->vBar : v->hBar; }
LONG startOf(const tTVPANE* p) { return vertical(p) ? p->paneRect.top : p->paneRect.left; }
// The result is negative when a captured pointer lies before the pane, and partAt answers that
// with 0.
LONG alongOf(const tTVPANE* p, int x, int y) { return (vertical(p) ? y : x) - startOf(p); }
LONG acrossOf(const tTVPANE* p, int x, int y) { return vertical(p) ? x - p->paneRect.left : y - p->paneRect.top; }
LONG thicknessOf(const tTVPANE* p) { return vertical(p) ? p->paneWidth : p->paneHeight; }

// The thumb in offsets along the bar: from the scrolled position over the
// whole length, computed in double (lengths reach 2^62).
void thumbOf(tTRACKVIEW* v, const tTVPANE* p, tTVSCROLLBAR& s, LONG* from, LONG* to)
{
    const bool vert = vertical(p);
    const double total = vert ? (double)v->contentHeight : (double)v->projectLength;
    // With nothing to scroll or no track, both offsets become -1. Callers test from < 0 before
    // they use the thumb.
    if (total <= 0 || s.trackEnd <= s.arrowEnd) {
        *from = *to = -1;
        return;
    }
    const double first = vert ? (double)v->vScroll : (double)v->leftTime;
    const double span = vert ? (double)v->vSpan : (double)v->viewSpan;
    // Rounds to the nearest pixel. With arrowEnd 17, trackLength 200, total 1000 and first 250,
    // the thumb starts at 17 + 50 = 67.
    LONG a = s.arrowEnd + (LONG)floor(first * s.trackLength / total + 0.5);
    // The horizontal thumb gets 12 extra pixels, the same 12 that computeParts takes off
    // trackLength. With arrowEnd 17 and trackLength 200, a view of the whole length ends at 17 +
    // 12 + 200 = 229, exactly trackEnd.
    LONG b = s.arrowEnd + (vert ? 0 : 12) + (LONG)floor((first + span) * s.trackLength / total + 0.5);
    if (b > s.trackEnd)
        b = s.trackEnd;
    if (a < s.arrowEnd)
        a = s.arrowEnd;
    // Keeps the thumb at least 8 pixels long by moving its start back, though not over the arrow.
    // This also mends a start past the end, when the view is scrolled beyond the content: 240 and
    // 229 become 221 and 229.
    if (b - a < 8)
        a = b - 8 > s.arrowEnd ? b - 8 : s.arrowEnd;
    *from = a;
    *to = b;
}

// Lays out the parts along the bar, from its far end back.
void computeParts(tTRACKVIEW* v, tTVPANE* p)
{
    // Refreshes the offsets and the thumb rectangle kept in the bar's state. partAt and paintBar
    // rely on them, so this runs before either whenever the size or the scroll position may have
    // changed.
    tTVSCROLLBAR& s = stateOf(v, p);
    const bool vert = vertical(p);
    const LONG length = vert ? p->paneHeight : p->paneWidth;
    const LONG a = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
    const LONG z = vert ? (a > 14 ? a : 14) : (a > 16 ? a : 16);
    const LONG mThumb = GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB);
    const LONG m = mThumb > 12 ? mThumb : 12;
    // The least length that holds the zoom parts: thumb room m, two arrows, two zoom buttons and
    // the 6 pixel handle. If all the metrics are 17, that is 17 + 34 + 34 + 6 = 91.
    const LONG r = m + 2 * z + 2 * a + 6;
    const LONG cornerSize = vert ? (GetSystemMetrics(SM_CYHSCROLL) > 14 ? GetSystemMetrics(SM_CYHSCROLL) : 14)
                                 : (GetSystemMetrics(SM_CXVSCROLL) > 16 ? GetSystemMetrics(SM_CXVSCROLL) : 16);
    LONG end = length;
    // An offset of -1 marks a part that is not there; partAt and paintBar test for it.
    s.corner = s.zoomIn = s.zoomHandle = s.zoomOut = -1;
    // The corner is given room only if the zoom parts still fit beside it, so a bar with a corner
    // has zoom buttons too.
    if ((p->paneFlags & TVBAR_KINDMASK) && length >= r + cornerSize) {
        end -= cornerSize;
        s.corner = end;
    }
    // With 17 pixel metrics and a length of 300, a corner starts at 283, zoomOut at 266,
    // zoomHandle at 260 and zoomIn at 243, which then becomes barEnd.
    if (end >= r) {
        s.zoomOut = end - z;
        s.zoomHandle = s.zoomOut - 6;
        s.zoomIn = s.zoomHandle - z;
        end = s.zoomIn;
    }
    s.barEnd = end;
    // A bar too short for two arrows and the thumb room drops the arrows, and the track takes all
    // of it. arrowEnd 0 is the sign for this in paintBar.
    if (end >= m + 2 * a) {
        s.arrowEnd = a;
        s.trackEnd = end - a;
    } else {
        s.arrowEnd = 0;
        s.trackEnd = end;
    }
    const LONG track = s.trackEnd - s.arrowEnd - (vert ? 0 : 12);
    // At least 1, because thumbDrag divides by it.
    s.trackLength = track > 1 ? track : 1;
    LONG from, to;
    thumbOf(v, p, s, &from, &to);
    if (from < 0) {
        SetRectEmpty(&s.thumb);
    } else if (vert) {
        // Leaves out the first pixel column, which paintBar fills as the line beside the bar. The
        // horizontal case leaves out the bottom row for the same reason.
        s.thumb = RECT{p->paneRect.left + 1, p->paneRect.top + from, p->paneRect.right, p->paneRect.top + to};
    } else {
        s.thumb = RECT{p->paneRect.left + from, p->paneRect.top, p->paneRect.left + to, p->paneRect.bottom - 1};
    }
}

// A rectangle of the part between two offsets along the bar.
RECT partRect(const tTVPANE* p, LONG from, LONG to)
{
    if (vertical(p))
        return RECT{p->paneRect.left + 1, p->paneRect.top + from, p->paneRect.right, p->paneRect.top + to};
    return RECT{p->paneRect.left + from, p->paneRect.top, p->paneRect.left + to, p->paneRect.bottom - 1};
}

// Tests from the far end back, so each test can rely on the later parts being ruled out. It reads
// the offsets stored by computeParts but works out the thumb afresh.
DWORD partAt(tTRACKVIEW* v, tTVPANE* p, LONG at)
{
    tTVSCROLLBAR& s = stateOf(v, p);
    if (at < 0)
        return 0;
    if (s.corner >= 0 && at >= s.corner)
        return kCorner;
    if (s.zoomIn >= 0 && at >= s.zoomIn)
        return at < s.zoomHandle ? kZoomIn : (at < s.zoomOut ? kZoomHandle : kZoomOut);
    if (at >= s.barEnd)
        return 0;
    if (at < s.arrowEnd)
        return kFirstArrow;
    if (at >= s.trackEnd)
        return kSecondArrow;
    LONG from, to;
    thumbOf(v, p, s, &from, &to);
    // Without a thumb the whole track counts as the page part after it.
    if (from < 0)
        return kPageAfter;
    if (!(p->paneFlags & TVBAR_NOEDGES)) {
        // Each edge zone reaches 5 pixels out of the thumb and up to 5 into it, less on a short
        // thumb so that at least 2 pixels in the middle still move it. A thumb from 50 to 58 has
        // inside 3: 45 to 52 is the start edge, 53 and 54 the thumb, 55 to 62 the end edge.
        const LONG inside = (to - from - 2) / 2 < 5 ? ((to - from - 2) / 2 > 0 ? (to - from - 2) / 2 : 0) : 5;
        if (at >= from - 5 && at < from + inside)
            return kThumbStart;
        if (at >= to - inside && at < to + 5)
            return kThumbEnd;
    }
    if (at < from)
        return kPageBefore;
    if (at >= to)
        return kPageAfter;
    return kThumb;
}

// Cuts the bar's strip off the remaining rectangle, at the right or the bottom, so the order in
// which panes are laid out decides who gets the shared corner.
void layoutBar(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    if (vertical(p)) {
        LONG w = GetSystemMetrics(SM_CXVSCROLL);
        if (w < 16)
            w = 16;
        // If the strip does not fit, -1 makes w + 1 zero below: the pane becomes empty and nothing
        // is taken from the remaining area.
        if (remaining->right - remaining->left < w + 1)
            w = -1;
        p->paneRect.left = remaining->right - (w + 1);
        p->paneRect.top = remaining->top;
        // One pixel more than the bar itself, for the line at its left side.
        p->paneWidth = w + 1;
        p->paneHeight = w >= 0 ? remaining->bottom - remaining->top : 0;
        if (w >= 0)
            remaining->right -= w + 1;
    } else {
        LONG h = GetSystemMetrics(SM_CYHSCROLL);
        if (h < 14)
            h = 14;
        if (remaining->bottom - remaining->top < h)
            h = 0;
        p->paneRect.left = remaining->left;
        p->paneRect.top = remaining->bottom - h;
        p->paneWidth = remaining->right - remaining->left;
        p->paneHeight = h;
        remaining->bottom -= h;
    }
    p->paneRect.right = p->paneRect.left + p->paneWidth;
    p->paneRect.bottom = p->paneRect.top + p->paneHeight;
    computeParts(v, p);
}

// Gives the bare part code without the pane id, and asks for a tip text over the zoom buttons.
DWORD hitBar(tTRACKVIEW* v, tTVPANE* p, int x, int y)
{
    computeParts(v, p);
    const DWORD part = partAt(v, p, alongOf(p, x, y));
    if (part == kZoomIn)
        TrackView_WantTipString(v, vertical(p) ? 20543 : 20541);
    else if (part == kZoomOut)
        TrackView_WantTipString(v, vertical(p) ? 20542 : 20540);
    return part;
}

// Here the hit carries the pane kind in its high word as well as the part in the low one, so the
// two bars can have different cursors.
UINT barCursor(tTRACKVIEW*, tTVPANE*, DWORD hit)
{
    switch (hit) {
    case 0x20006: return 106;
    case 0x20009: case 0x2000B: return 112;
    case 0x30006: return 107;
    case 0x30009: case 0x3000B: return 113;
    default: return 0x7F00;
    }
}

// ---- actions ----------------------------------------------------------------

void stepBy(tTRACKVIEW* v, tTVPANE* p, DWORD part)
{
    const bool vert = vertical(p);
    // A click on an arrow moves by the top row's height or a twentieth of the visible time, and a
    // page click by the full row span or half the time. For a viewSpan of 1000 that is 50 and 500.
    const NANOTIME small = vert ? v->topRowHeight : v->viewSpan / 20;
    const NANOTIME page = vert ? v->vSpan : v->viewSpan / 2;
    NANOTIME d = 0;
    switch (part) {
    case kFirstArrow: d = -small; break;
    case kSecondArrow: d = small; break;
    case kPageBefore: d = -page; break;
    case kPageAfter: d = page; break;
    default: return;
    }
    if (vert)
        TrackView_EnsureTimeVisible(v, 0, (LONG)d);
    else
        TrackView_EnsureTimeVisible(v, d, 0);
}

// The result decides about repeating: on FALSE barMessage starts no timer and repeatRoutine stops
// the running one.
BOOL zoomBy(tTRACKVIEW* v, tTVPANE* p, LONG step)
{
    // A vertical bar that only carries a level has nothing to zoom by steps, so it just asks for a
    // repaint.
    if (vertical(p) && (p->paneFlags & TVBAR_LEVELONLY)) {
        TrackView_Invalidate(v, TVI_PANE9 | TVI_NODATA);
        return FALSE;
    }
    return vertical(p) ? TrackView_ZoomStep(v, 0, step) : TrackView_ZoomStep(v, step, 0);
}

LONG levelMax(tTRACKVIEW* v, tTVPANE* p) { return vertical(p) ? v->vZoomLevelMax : v->zoomLevelMax; }
LONG levelNow(tTRACKVIEW* v, tTVPANE* p) { return vertical(p) ? v->vZoomLevel : v->zoomLevel; }
// The handle maps 100 pixels (vertical: -200) over all the levels.
LONG handleScale(tTVPANE* p) { return vertical(p) ? -200 : 100; }

// Moves to an absolute level, used while the zoom handle is dragged. From level 3 to 5 the step is
// 2 for the horizontal bar and -2 for the vertical one.
void setLevel(tTRACKVIEW* v, tTVPANE* p, LONG level)
{
    const LONG top = levelMax(v, p);
    if (level > top)
        level = top;
    if (level < 0)
        level = 0;
    // Small mouse moves often give the same level again; leaving here saves a zoom and a repaint.
    const LONG now = levelNow(v, p);
    if (level == now)
        return;
    // In this mode the level is just a stored number, so it is set directly and zoomBy is not
    // called.
    if (p->paneFlags & TVBAR_LEVELONLY) {
        if (vertical(p))
            v->vZoomLevel = level;
        else
            v->zoomLevel = level;
        TrackView_Invalidate(v, vertical(p) ? (TVI_PANE9 | TVI_VBAR | TVI_NODATA) : (TVI_HBAR | TVI_NODATA));
        return;
    }
    // Horizontal levels grow outwards, vertical ones inwards.
    zoomBy(v, p, vertical(p) ? now - level : level - now);
}

// pressedPart holds the pane id as well as the part, which lets hitPane find the pane again. With
// no press it passes 0, and repeatRoutine checks for a null result.
tTVPANE* pressedPane(tTRACKVIEW* v) { return hitPane(v, v->vBar.pressedPart ? v->vBar.pressedPart : v->hBar.pressedPart); }

// Timer callback while a button or page part is held. It repeats the action of the press as long
// as the pointer is still on that part.
void repeatRoutine(tTRACKVIEW* v)
{
    tTVPANE* p = pressedPane(v);
    if (!p || !v->hwnd)
        return;
    tTVSCROLLBAR& s = stateOf(v, p);
    const DWORD part = s.pressedPart & 0xFFFF;
    // A timer brings no mouse position, so the pointer is read here and turned into client
    // coordinates.
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(v->hwnd, &pt);
    const LONG across = acrossOf(p, pt.x, pt.y);
    // The pointer may stray 10 pixels off the side of the bar. Beyond that the step is skipped but
    // the timer is left alone, so stepping can go on when the pointer comes back.
    if (across < -10 || across > thicknessOf(p) + 10)
        return;
    // The previous step may have moved the thumb. With fresh offsets, paging stops once the thumb
    // or its edge zone reaches the pointer.
    computeParts(v, p);
    if (partAt(v, p, alongOf(p, pt.x, pt.y)) != part)
        return;
    if (part == kZoomIn || part == kZoomOut) {
        LONG step = part == kZoomIn ? -1 : 1;
        // Held vertical zooming in speeds up with the level: a fifth of it per tick, at least 5.
        // Level 40 gives -8, level 10 gives -5.
        if (vertical(p) && part == kZoomIn) {
            const LONG fifth = v->vZoomLevel / 5;
            step = -(fifth > 5 ? fifth : 5);
        }
        if (!zoomBy(v, p, step))
            TrackView_KillTimer(v);
        return;
    }
    stepBy(v, p, part);
}

// Ends a press for both the normal release and WM_CANCELMODE.
void endPress(tTRACKVIEW* v, tTVPANE* p)
{
    tTVSCROLLBAR& s = stateOf(v, p);
    // Read before the flags are cleared, since it decides below whether the whole view or just
    // this bar is repainted.
    const bool live = (v->flags & TVF_LIVESCROLL) != 0;
    // The press state is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a
    // handler of that message finds no press any more.
    s.pressedPart = 0;
    v->dragMode = 0;
    v->flags &= ~(TVF_LIVESCROLL | TVF_BARPRESSED);
    // The view has one timer callback, so the timer is stopped only if it is the bar's own.
    if (v->timerCallback == repeatRoutine)
        TrackView_KillTimer(v);
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
    TrackView_Invalidate(v, live ? TVI_ALL : (vertical(p) ? TVI_VBAR | TVI_NODATA : TVI_HBAR | TVI_NODATA));
}

void thumbDrag(tTRACKVIEW* v, tTVPANE* p, DWORD part, int x, int y, bool ctrl)
{
    tTVSCROLLBAR& s = stateOf(v, p);
    const bool vert = vertical(p);
    const double total = vert ? (double)v->contentHeight : (double)v->projectLength;
    const LONG moved = alongOf(p, x, y) - (vert ? v->dragStartY : v->dragStartX);
    // The reverse of the scale in thumbOf: with total 1000 and trackLength 200, a move of 10
    // pixels is 50 units.
    const NANOTIME delta = (NANOTIME)floor((double)moved * total / s.trackLength + 0.5);
    // dragLimits[0..1] hold the origin and span at the press.
    const NANOTIME left0 = v->dragLimits[0], span0 = v->dragLimits[1];
    NANOTIME left = left0, span = span0;
    if (part == kThumb) {
        left = left0 + delta;
    } else if (part == kThumbStart) {
        left = left0 + delta;
        // Keeps the far end in place while the start moves. From origin 200 and span 400, a delta
        // of 50 gives 250 and 350, and the end stays at 600.
        span = left0 + span0 - left;
    } else {
        span = span0 + delta;
    }
    if (vert) {
        TrackView_SetVerticalScroll(v, (LONG)(left > 0 ? left : 0), (LONG)span, 0);
    } else {
        // The shortest time span a drag may reach. At the start edge the origin is worked out
        // again so that the end still holds: with finest 1100, origin 5000 and span 2000, a delta
        // of 1500 gives span 1100 from 5900, ending at 7000.
        const NANOTIME finest = (NANOTIME)v->scaleWidth * 11;
        if (span < finest) {
            if (part == kThumbStart)
                left = left0 + span0 - finest;
            span = finest;
        }
        TrackView_ScrollTo(v, left > 0 ? left : 0, span, 0);
    }
    // Paints at once so that the view follows the thumb; with Ctrl held, painting waits for the
    // normal WM_PAINT.
    if (!ctrl && v->hwnd)
        UpdateWindow(v->hwnd);
}

bool ctrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

LRESULT barMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign, since a captured pointer can be left of or above the
    // window.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    tTVSCROLLBAR& s = stateOf(v, p);
    const bool vert = vertical(p);
    switch (message) {
    case WM_LBUTTONDOWN: {
        // Another drag is already using the shared drag fields.
        if (v->dragMode != 0)
            return 0;
        computeParts(v, p);
        const DWORD part = partAt(v, p, alongOf(p, x, y));
        if (part == 0)
            return 0;
        s.pressedPart = p->paneId | part;
        v->flags |= TVF_BARPRESSED;
        v->dragMode = kBarDrag;
        // Both fields get the offset along the bar, whatever its direction: thumbDrag reads the Y
        // one for the vertical bar, and the zoom handle reads the X one for either.
        v->dragStartX = alongOf(p, x, y);
        v->dragStartY = alongOf(p, x, y);
        // With the capture, moves and the release arrive even when the pointer leaves the window.
        if (v->hwnd)
            SetCapture(v->hwnd);
        switch (part) {
        case kFirstArrow: case kSecondArrow: case kPageBefore: case kPageAfter:
            stepBy(v, p, part);
            TrackView_SetTimer(v, repeatRoutine);
            break;
        case kZoomIn: case kZoomOut:
            if (!(p->paneFlags & TVBAR_LEVELONLY))
                v->flags |= TVF_LIVESCROLL;
            if (zoomBy(v, p, part == kZoomIn ? -1 : 1))
                TrackView_SetTimer(v, repeatRoutine);
            break;
        case kZoomHandle: {
            const LONG top = levelMax(v, p);
            // The offset at which the level would be 0. With top 50, level 20 and a horizontal
            // press at 300 it is 300 - 40 = 260, and a move to 310 gives 50 * 50 / 100 = level 25.
            // A top of 0 is kept out because MulDiv returns -1 for a zero divisor.
            s.handleBase = v->dragStartX - (top > 0 ? MulDiv(levelNow(v, p), handleScale(p), top) : 0);
            if (!(p->paneFlags & TVBAR_LEVELONLY))
                v->flags |= TVF_LIVESCROLL;
            break;
        }
        case kThumb: case kThumbStart: case kThumbEnd:
            v->flags |= TVF_LIVESCROLL;
            // Origin and span at the press, from which thumbDrag works out each new position.
            v->dragLimits[0] = vert ? v->vScroll : v->leftTime;
            v->dragLimits[1] = vert ? v->vSpan : v->viewSpan;
            // The end of the view that an edge drag holds still: the far end for the start edge,
            // the origin for the end edge.
            v->dragAnchorTime = part == kThumbStart ? v->dragLimits[0] + v->dragLimits[1] : v->dragLimits[0];
            break;
        default:
            break;
        }
        TrackView_Invalidate(v, vert ? TVI_VBAR | TVI_NODATA : TVI_HBAR | TVI_NODATA);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // Both bars share dragMode, so this bar's own pressedPart tells whether the drag belongs
        // to it.
        if (!v->hwnd || GetCapture() != v->hwnd || v->dragMode != kBarDrag || !s.pressedPart)
            return 0;
        const DWORD part = s.pressedPart & 0xFFFF;
        if (part == kZoomHandle) {
            const LONG top = levelMax(v, p);
            if (top > 0)
                setLevel(v, p, MulDiv(alongOf(p, x, y) - s.handleBase, top, handleScale(p)));
        } else if (part == kThumb || part == kThumbStart || part == kThumbEnd) {
            thumbDrag(v, p, part, x, y, ctrlDown());
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!s.pressedPart)
            return 0;
        // Copied before endPress sets pressedPart to 0.
        const DWORD part = s.pressedPart & 0xFFFF;
        computeParts(v, p);
        const bool over = partAt(v, p, alongOf(p, x, y)) == part;
        endPress(v, p);
        // The corner acts on release, and only if the pointer is still over it, so a press can be
        // taken back by moving away.
        if (part == kCorner && over && (p->paneFlags & TVBAR_KINDMASK) == 3 && v->toolClasses[3] &&
            v->editTool != 3) {
            // Read before the switch, which would replace it, so that a double click on the corner
            // can go back to this tool.
            const LONG before = v->editTool;
            TrackView_SetEditTool(v, 3);
            v->toolBeforeZoom = before;
        }
        return 0;
    }
    // The thumb and corner cases start no press, so the button-up that follows finds pressedPart 0
    // and does nothing.
    case WM_LBUTTONDBLCLK: {
        computeParts(v, p);
        const DWORD part = partAt(v, p, alongOf(p, x, y));
        if (part == kThumb) {
            if (vert) {
                // The second step is tried only if the first one returns FALSE; the horizontal bar
                // falls back to TrackView_CenterSelection instead.
                if (!TrackView_ZoomStep(v, 0, (LONG)0x80000001))
                    TrackView_ZoomStep(v, 0, (LONG)0x80000000);
            } else if (!TrackView_ZoomStep(v, (LONG)0x80000001, 0)) {
                TrackView_CenterSelection(v);
            }
        } else if (part == kCorner && (p->paneFlags & TVBAR_KINDMASK) == 3) {
            const LONG back = v->toolBeforeZoom;
            // The range check passes over a stored value that is no tool number.
            if (back >= 0 && back <= 3)
                TrackView_SetEditTool(v, back);
            TrackView_ZoomStep(v, (LONG)0x80000001, (LONG)0x80000001);
            // The call toggles, so it is left out when all tracks are minimized already.
            if (v == MainFrame_GetTracksView() && !(p->paneFlags & TVBAR_LEVELONLY) && !TrackHeader_AllMinimized(v))
                TrackHeader_ToggleMinimizeAll(v);
        } else {
            // A fast second press acts as a press.
            return barMessage(v, p, WM_LBUTTONDOWN, wParam, lParam);
        }
        return 0;
    }
    case WM_CANCELMODE:
        endPress(v, p);
        // endPress may have invalidated just the bar, so the whole view is added here. The scroll
        // position reached so far is kept.
        TrackView_Invalidate(v, TVI_ALL);
        if (v->hwnd)
            UpdateWindow(v->hwnd);
        return 0;
    default:
        return v->hwnd ? DefWindowProcA(v->hwnd, message, wParam, lParam) : 0;
    }
}

// ---- painting -------------------------------------------------------------------

void drawGlyph(HDC dc, const RECT& r, int glyphX, bool pushed)
{
    HDC glyphs = TrackView_GetGlyphs();
    if (!glyphs)
        return;
    // Centres the 11 by 10 glyph and shifts it by one pixel when pushed, to move with the button
    // face.
    const int gx = r.left + (r.right - r.left - 11) / 2 + (pushed ? 1 : 0);
    const int gy = r.top + (r.bottom - r.top - 10) / 2 + (pushed ? 1 : 0);
    // The glyph bitmap has one bit per pixel. BitBlt paints its black bits in the text colour and
    // its white bits in the background colour, so the glyphs follow the system colours.
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    BitBlt(dc, gx, gy, 11, 10, glyphs, glyphX, 0, SRCCOPY);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
}

void pushButton(HDC dc, RECT r, bool pushed, int glyphX)
{
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // A negative glyphX gives a blank button, as the zoom handle uses.
    if (glyphX >= 0)
        drawGlyph(dc, r, glyphX, pushed);
}

void paintBar(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT*)
{
    if (IsRectEmpty(&p->paneRect))
        return;
    // Painting works from fresh offsets, as the view may have scrolled or zoomed since the layout.
    computeParts(v, p);
    tTVSCROLLBAR& s = stateOf(v, p);
    const bool vert = vertical(p);
    const DWORD pressed = s.pressedPart & 0xFFFF;
    // The pixel line beside the bar in the button face.
    RECT edge = vert ? RECT{p->paneRect.left, p->paneRect.top, p->paneRect.left + 1, p->paneRect.bottom}
                     : RECT{p->paneRect.left, p->paneRect.bottom - 1, p->paneRect.right, p->paneRect.bottom};
    FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNFACE));
    RECT track = partRect(p, s.arrowEnd, s.trackEnd);
    // GDI paints a monochrome pattern brush in the text and background colours, so both are set
    // for the fill and put back after it.
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
    FillRect(dc, &track, YqGetUIBrush(10001));
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    if (s.arrowEnd > 0) {
        RECT first = partRect(p, 0, s.arrowEnd), second = partRect(p, s.trackEnd, s.barEnd);
        DrawFrameControl(dc, &first, DFC_SCROLL,
                         (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (pressed == kFirstArrow ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &second, DFC_SCROLL,
                         (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | (pressed == kSecondArrow ? DFCS_PUSHED : 0));
    }
    if (s.zoomIn >= 0) {
        pushButton(dc, partRect(p, s.zoomIn, s.zoomHandle), pressed == kZoomIn, 0);
        pushButton(dc, partRect(p, s.zoomHandle, s.zoomOut), pressed == kZoomHandle, -1);
        // Without a corner no offset marks the end of this button, so the length of the zoom-in
        // button is used; computeParts gives both the same.
        pushButton(dc, partRect(p, s.zoomOut, s.corner >= 0 ? s.corner : s.zoomOut + (s.zoomHandle - s.zoomIn)),
                   pressed == kZoomOut, 16);
    }
    if (s.corner >= 0) {
        RECT corner = partRect(p, s.corner, vert ? p->paneHeight : p->paneWidth);
        switch (p->paneFlags & TVBAR_KINDMASK) {
        case 1: DrawFrameControl(dc, &corner, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); break;
        case 4: pushButton(dc, corner, pressed == kCorner, 32); break;
        default: FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE)); break;
        }
    }
    if (!IsRectEmpty(&s.thumb)) {
        // A copy, so that drawing cannot change the stored thumb.
        RECT t = s.thumb;
        FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
        if (!(p->paneFlags & TVBAR_NOEDGES)) {
            const LONG len = vert ? t.bottom - t.top : t.right - t.left;
            // Places a light and dark line pair near each end, at most 5 pixels in, where partAt's
            // inner edge zone stops on a long thumb. For length 40 the pairs are at 5 and 6 and at
            // 33 and 34. Below length 7 there is no room and none are drawn.
            LONG in = (len - 3) / 2;
            if (in > 5)
                in = 5;
            if (in > 1) {
                HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT), dark = GetSysColorBrush(COLOR_BTNSHADOW);
                for (int end = 0; end < 2; ++end) {
                    const LONG at = end == 0 ? in : len - in - 2;
                    RECT hi = vert ? RECT{t.left + 2, t.top + at, t.right - 2, t.top + at + 1}
                                   : RECT{t.left + at, t.top + 2, t.left + at + 1, t.bottom - 2};
                    RECT lo = vert ? RECT{t.left + 2, t.top + at + 1, t.right - 2, t.top + at + 2}
                                   : RECT{t.left + at + 1, t.top + 2, t.left + at + 2, t.bottom - 2};
                    FillRect(dc, &hi, light);
                    FillRect(dc, &lo, dark);
                }
            }
        }
    }
}

// ---- the shared glyphs -----------------------------------------------------------

struct Glyphs {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC was created with; it must be selected again before ours can be deleted.
    HGDIOBJ old = nullptr;
} g_glyphs;

void drawMagnifier(HDC dc, int x0, int radius)
{
    // A ring with a handle to the lower right, in black on white.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, x0, 0, x0 + 2 * radius + 1, 2 * radius + 1);
    // Two lines one pixel apart make the handle thicker. LineTo leaves out its end point, so the
    // drawing stays within the 11 by 10 cell.
    MoveToEx(dc, x0 + 2 * radius - 1, 2 * radius - 1, nullptr);
    LineTo(dc, x0 + 10, 9);
    MoveToEx(dc, x0 + 2 * radius, 2 * radius - 1, nullptr);
    LineTo(dc, x0 + 11, 9);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

}  // namespace

BOOL TrackView_CreateGlyphs(void)
{
    // Repeated calls keep the glyphs that exist.
    if (g_glyphs.dc)
        return TRUE;
    g_glyphs.dc = CreateCompatibleDC(nullptr);
    g_glyphs.bitmap = CreateBitmap(64, 10, 1, 1, nullptr);
    if (!g_glyphs.dc || !g_glyphs.bitmap) {
        // Copes with a half-made set, since each member is tested before it is released.
        TrackView_FreeGlyphs();
        return FALSE;
    }
    g_glyphs.old = SelectObject(g_glyphs.dc, g_glyphs.bitmap);
    // White is the background of the strip. Glyphs start at x 0, 16 and 32, the glyphX values
    // paintBar passes.
    PatBlt(g_glyphs.dc, 0, 0, 64, 10, WHITENESS);
    drawMagnifier(g_glyphs.dc, 0, 4);   // large
    drawMagnifier(g_glyphs.dc, 16, 3);  // small
    // Two triangles pointing outwards.
    for (int i = 0; i < 5; ++i) {
        // Column i is 2 * i pixels high around the middle, so i = 0 draws nothing and i = 4 fills
        // rows 1 to 8 at columns 36 and 38. Column 37 stays clear between the two triangles.
        PatBlt(g_glyphs.dc, 32 + i, 5 - i, 1, 2 * i, BLACKNESS);
        PatBlt(g_glyphs.dc, 42 - i, 5 - i, 1, 2 * i, BLACKNESS);
    }
    return TRUE;
}

void TrackView_FreeGlyphs(void)
{
    // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back first.
    if (g_glyphs.dc && g_glyphs.old)
        SelectObject(g_glyphs.dc, g_glyphs.old);
    if (g_glyphs.bitmap)
        DeleteObject(g_glyphs.bitmap);
    if (g_glyphs.dc)
        DeleteDC(g_glyphs.dc);
    // Clears the handles, so a second call does nothing and TrackView_CreateGlyphs can build them
    // again.
    g_glyphs = Glyphs{};
}

// Null until the glyphs are created; drawGlyph then draws nothing.
HDC TrackView_GetGlyphs(void) { return g_glyphs.dc; }

// Both classes hold the same functions; the direction comes from the pane id through vertical(),
// not from the class.
const tTVPANECLASS HScrollBar_PaneClass = {
    nullptr, layoutBar, hitBar, barMessage, paintBar, barCursor, nullptr, nullptr, TrackView_PaneHelp,
};
const tTVPANECLASS VScrollBar_PaneClass = {
    nullptr, layoutBar, hitBar, barMessage, paintBar, barCursor, nullptr, nullptr, TrackView_PaneHelp,
};
