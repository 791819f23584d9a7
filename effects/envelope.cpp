// envelope.cpp - the library's envelope editor: a polyline of points in
// value units over a grid, edited by clicks, drags, a rubber band and keys,
// with locked points, per-point limits and an optional end marker.
#include <cstdlib>
#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Edits a polyline inside a child window. Mouse and key handlers find points, segments or the
// marker in pixels, change the points in value units, repaint, and post the affected indexes to
// the notify window. Points are kept by rising x, and locks, limits and the selection refer to
// them by index, so inserting and deleting must go through shiftIndexes. A press on a point saves
// an undo copy and takes the capture, moves apply steps, and endCapture clears the action. Owners
// should set the value ranges before the capacity, since setting the capacity lays the points out
// afresh.
struct EnvelopeLimit {
    int index;
    // A pair of bounds counts only while its axis flag is set; until then it holds the value range
    // at the time the entry was made.
    BOOL xLimited;
    BOOL yLimited;
    LONG yMin, yMax;
    LONG xMin, xMax;
};

// One zeroed block per window, made in WM_CREATE, kept in the window's extra bytes at offset 0 and
// freed in WM_DESTROY.
struct EnvelopeState {
    HWND window;
    HFONT font;
    COLORREF gridColor;
    BOOL diagonal;
    int xDivisions, yDivisions;
    BOOL markerMode, markerDragging;
    // In value units. In marker mode the last point sits here instead of at xMax.
    LONG marker;
    // The point being dragged, or -1.
    int dragIndex;
    // The points as they were when the drag began; null when no drag is under way or the copy
    // could not be allocated.
    EnvelopePoint* undoPoints;
    int undoCount;
    HBITMAP background;
    // An inclusive index range, both -1 when nothing is selected.
    int selFirst, selLast;
    // A negative bandCurrent.x means that no band is on the screen yet.
    POINT bandOrigin, bandCurrent;
    BOOL banding, movingSelection;
    int shiftAnchor;  // 0: Shift moves the selection's first end, 1 its last
    // A pressed segment whose two ends are shown as selected until endCapture clears them.
    BOOL segmentPending;
    // With quietDrag set, a point's drag is reported on release and not at each step.
    BOOL xNeedsCtrl, readOnly, quietDrag, enabled;
    HWND notifyWindow, positionWindow, markerWindow;
    RECT client;
    LONG yMin, yMax, xMin, xMax;
    // Kept between 2 and capacity; deletions stop here.
    int minPoints;
    int capacity;
    int count;
    // Indexes in no particular order; removal fills the gap with the last entry.
    int* locked;
    int lockedCount, lockedRoom;
    EnvelopeLimit* limits;
    int limitCount, limitRoom;
    // Room for capacity points, of which count are in use.
    EnvelopePoint* points;
    EnvelopePoint applied;  // value position a selection drag has applied up to
    int markerPixel;        // the inverted marker line shown while dragging, -1 none
    bool focused;
};

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it.
EnvelopeState* stateOf(HWND w) { return reinterpret_cast<EnvelopeState*>(GetWindowLongPtrA(w, 0)); }

void beep() { MessageBeep(MB_OK); }

// Posted, not sent, so the owner reacts after the edit is complete. The message number is
// ENV_SETNOTIFY itself; lp holds an index pair, or -1 for a cancelled drag.
void postNotify(EnvelopeState* e, LPARAM lp)
{
    if (e->notifyWindow)
        PostMessageA(e->notifyWindow, ENV_SETNOTIFY, 0, lp);
}

// The first value goes into the low word and each is cut to 16 bits: pair(2, 5) is 0x00050002.
LPARAM pair(int a, int b) { return MAKELPARAM(WORD(a), WORD(b)); }

// Value units to client pixels, with y turned upside down. In a 200 by 100 window with both ranges
// 0..100, the point (50, 25) lands at x = 100, y = 100 - 25 = 75. An empty window or a zero range
// gives 0 instead of a division by zero.
POINT toPixel(const EnvelopeState* e, const EnvelopePoint& p)
{
    long long w = e->client.right - e->client.left, h = e->client.bottom - e->client.top;
    long long sx = (long long)e->xMax - e->xMin, sy = (long long)e->yMax - e->yMin;
    POINT out{0, 0};
    out.x = (sx != 0 && w > 0) ? LONG((p.x - e->xMin) * w / sx) : 0;
    out.y = (sy != 0 && h > 0) ? LONG(h - (p.y - e->yMin) * h / sy) : 0;
    return out;
}

// The reverse of toPixel, but both divisions drop the remainder, so a round trip can shift: at
// width 200 and range 0..100, pixel 101 gives 50, which maps back to pixel 100.
EnvelopePoint toValue(const EnvelopeState* e, POINT p)
{
    long long w = e->client.right - e->client.left, h = e->client.bottom - e->client.top;
    EnvelopePoint v;
    v.x = LONG((w > 0 ? (p.x - e->client.left) * ((long long)e->xMax - e->xMin) / w : 0) + e->xMin);
    v.y = LONG((h > 0 ? (e->client.bottom - p.y) * ((long long)e->yMax - e->yMin) / h : 0) + e->yMin);
    return v;
}

int findLocked(const EnvelopeState* e, int index)
{
    for (int i = 0; i < e->lockedCount; ++i)
        if (e->locked[i] == index)
            return i;
    return -1;
}

int findLimit(const EnvelopeState* e, int index)
{
    for (int i = 0; i < e->limitCount; ++i)
        if (e->limits[i].index == index)
            return i;
    return -1;
}

// Makes room for one more entry, five at a time. The old list is freed only after the new block
// exists, so a failure leaves list and room as they were. Entries are moved with memcpy and must
// be plain data.
template <class T>
bool grow(T*& list, int& room, int count)
{
    if (count < room)
        return true;
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(T) * size_t(room + 5));
    if (!mem)
        return false;
    T* bigger = static_cast<T*>(static_cast<void*>(mem));
    if (list) {
        memcpy(bigger, list, sizeof(T) * size_t(count));
        GlobalFree(list);
    }
    list = bigger;
    room += 5;
    return true;
}

// Returns 1 when the point ends up in the wanted state, including when it was there already, and 0
// for a bad index or when memory runs out.
int lockPoint(EnvelopeState* e, int index, bool lock)
{
    if (index < 0 || index >= e->count)
        return 0;
    int at = findLocked(e, index);
    if (lock) {
        if (at >= 0)
            return 1;
        if (!grow(e->locked, e->lockedRoom, e->lockedCount))
            return 0;
        e->locked[e->lockedCount++] = index;
    } else if (at >= 0) {
        // The last entry fills the gap, which is allowed because the order carries no meaning.
        e->locked[at] = e->locked[--e->lockedCount];
    }
    return 1;
}

// Sets one bound on one axis and leaves the opposite bound as it was. A first call with yAxis,
// maximum and 80 limits y to yMin..80 and leaves x without a limit of its own.
int setLimit(EnvelopeState* e, int index, bool yAxis, bool maximum, LONG value)
{
    if (index < 0 || index >= e->count)
        return 0;
    int at = findLimit(e, index);
    if (at < 0) {
        if (!grow(e->limits, e->limitRoom, e->limitCount))
            return 0;
        at = e->limitCount++;
        // Starting from the present value range lets a single bound work alone. A range changed
        // later does not alter entries that exist.
        e->limits[at] = EnvelopeLimit{index, FALSE, FALSE, e->yMin, e->yMax, e->xMin, e->xMax};
    }
    EnvelopeLimit& l = e->limits[at];
    if (yAxis) {
        (maximum ? l.yMax : l.yMin) = value;
        l.yLimited = TRUE;
    } else {
        (maximum ? l.xMax : l.xMin) = value;
        l.xLimited = TRUE;
    }
    return 1;
}

int removeLimit(EnvelopeState* e, int index)
{
    int at = findLimit(e, index);
    if (at < 0)
        return 0;
    e->limits[at] = e->limits[--e->limitCount];
    return 1;
}

// Indexes at or after `from` move by `by` (a point was inserted or removed).
void shiftIndexes(EnvelopeState* e, int from, int by)
{
    for (int i = 0; i < e->lockedCount; ++i)
        if (e->locked[i] >= from)
            e->locked[i] += by;
    for (int i = 0; i < e->limitCount; ++i)
        if (e->limits[i].index >= from)
            e->limits[i].index += by;
    // Both callers pass a from of at least 1, so the -1 of an empty selection is not shifted.
    if (e->selFirst >= from)
        e->selFirst += by;
    if (e->selLast >= from)
        e->selLast += by;
}

void clearSelection(EnvelopeState* e) { e->selFirst = e->selLast = -1; }
bool hasSelection(const EnvelopeState* e) { return e->selFirst >= 0 && e->selLast >= e->selFirst; }

void invalidate(EnvelopeState* e, bool erase, bool update)
{
    InvalidateRect(e->window, nullptr, erase);
    if (update)
        UpdateWindow(e->window);
}

// Back to a flat line at yMax from xMin to the marker or xMax. Locks and limits go too, since
// their indexes would refer to points that are gone.
void resetPoints(EnvelopeState* e)
{
    e->count = 2;
    e->points[0] = EnvelopePoint{e->xMin, e->yMax};
    e->points[1] = EnvelopePoint{e->markerMode ? e->marker : e->xMax, e->yMax};
    e->lockedCount = 0;
    e->limitCount = 0;
    clearSelection(e);
}

// Returns the capacity, or 0 when it is outside 2..4095 or memory runs out, with the old points
// kept. Every success resets the points, even when the capacity stays the same.
int setCapacity(EnvelopeState* e, int capacity)
{
    if (capacity < 2 || capacity > 4095)
        return 0;
    if (capacity != e->capacity || !e->points) {
        HLOCAL mem = LocalAlloc(LPTR, sizeof(EnvelopePoint) * size_t(capacity));
        if (!mem)
            return 0;
        if (e->points)
            LocalFree(e->points);
        e->points = static_cast<EnvelopePoint*>(static_cast<void*>(mem));
        e->capacity = capacity;
        // Keeps minPoints within the new capacity.
        if (e->minPoints > capacity)
            e->minPoints = capacity;
    }
    resetPoints(e);
    return capacity;
}

// Adds a point at a pixel position and returns its index, or -1 when the list is full, the pixel
// column already holds a point, or the position lies outside the first and last points.
int insertPoint(EnvelopeState* e, POINT at)
{
    if (e->count >= e->capacity)
        return -1;
    int i = 0;
    while (i < e->count && toPixel(e, e->points[i]).x <= at.x) {
        if (toPixel(e, e->points[i]).x == at.x)
            return -1;
        ++i;
    }
    // Index 0 would put the point before the first one and count behind the last; the ends of the
    // line must stay the ends.
    if (i == 0 || i >= e->count)
        return -1;
    memmove(e->points + i + 1, e->points + i, sizeof(EnvelopePoint) * size_t(e->count - i));
    ++e->count;
    // Locks, limits and the selection must follow their points, which have just moved up by one.
    shiftIndexes(e, i, 1);
    e->points[i] = toValue(e, at);
    // The new point stays between its neighbours.
    if (e->points[i].x <= e->points[i - 1].x)
        e->points[i].x = e->points[i - 1].x + 1;
    // The search compared pixels, but a pixel's value is rounded down, so the value has to be
    // checked against both neighbours as well.
    if (e->points[i].x >= e->points[i + 1].x)
        e->points[i].x = e->points[i + 1].x - 1;
    return i;
}

// Refuses the two end points, a locked point, and any deletion that would leave fewer than
// minPoints.
bool deletePoint(EnvelopeState* e, int i)
{
    if (i <= 0 || i >= e->count - 1 || findLocked(e, i) >= 0 || e->count <= e->minPoints)
        return false;
    // Must come before the indexes shift, while i still names this point's limit.
    removeLimit(e, i);
    memmove(e->points + i, e->points + i + 1, sizeof(EnvelopePoint) * size_t(e->count - i - 1));
    --e->count;
    if (e->selFirst == i && e->selLast == i)
        clearSelection(e);
    else if (e->selLast >= i && e->selFirst <= i)
        --e->selLast;
    shiftIndexes(e, i + 1, -1);
    if (hasSelection(e) && e->selLast >= e->count)
        e->selLast = e->count - 1;
    return true;
}

// Makes the line end at the marker, at the level its last point had. With points at 0, 40 and 100
// and the marker at 60, keep is 2 and the third point moves to 60; with the marker at 30, the
// points become 0 and 30. A marker beyond the last point adds a point there, or moves the last one
// when the capacity is used up.
void cutAtMarker(EnvelopeState* e)
{
    LONG level = e->points[e->count - 1].y;
    int keep = 0;
    while (keep < e->count && e->points[keep].x < e->marker)
        ++keep;
    // The first point stays even when the marker is at or before it.
    if (keep < 1)
        keep = 1;
    int n = keep + 1;
    if (n > e->capacity)
        n = e->capacity;
    if (n < 2)
        n = 2;
    // Dropped points take their limits and locks with them, so no entry refers past the new end.
    for (int i = n; i < e->count; ++i) {
        removeLimit(e, i);
        int at = findLocked(e, i);
        if (at >= 0)
            e->locked[at] = e->locked[--e->lockedCount];
    }
    e->count = n;
    e->points[n - 1] = EnvelopePoint{e->marker, level};
    if (e->selLast >= n)
        e->selLast = n - 1;
    if (e->selFirst >= n)
        clearSelection(e);
}

// Repairs points that a caller has supplied. x is clipped to the range, then a point is kept only
// if it lies right of the last one kept: 0, 30, 30, 20, 50 becomes 0, 30, 50. The ends are then
// pinned to xMin and xMax, so 50 becomes 100 in a range of 0..100.
void normalise(EnvelopeState* e)
{
    if (e->count > e->capacity)
        e->count = e->capacity;
    for (int i = 0; i < e->count; ++i)
        e->points[i].x = e->points[i].x < e->xMin ? e->xMin : (e->points[i].x > e->xMax ? e->xMax : e->points[i].x);
    int n = 1;
    for (int i = 1; i < e->count; ++i)
        if (e->points[i].x > e->points[n - 1].x)
            e->points[n++] = e->points[i];
    // If only one point is left, a second at the same level completes the line.
    e->count = n < 2 ? 2 : n;
    if (n < 2)
        e->points[1] = EnvelopePoint{e->xMax, e->points[0].y};
    e->points[0].x = e->xMin;
    e->points[e->count - 1].x = e->xMax;
    clearSelection(e);
}

LONG endX(const EnvelopeState* e) { return e->markerMode ? e->marker : e->xMax; }

// Moves the selection by (dx, dy) value units within every limit; removes
// the unselected points it reached.  Returns whether anything moved.
bool moveSelection(EnvelopeState* e, LONG dx, LONG dy, bool ctrl)
{
    if (!hasSelection(e))
        return false;
    // One locked point holds the whole selection still.
    for (int i = e->selFirst; i <= e->selLast; ++i)
        if (findLocked(e, i) >= 0)
            return false;
    // The ends of the line keep their x, so a selection that contains one of them moves only up
    // and down.
    if (e->selFirst == 0 || e->selLast == e->count - 1 || (e->xNeedsCtrl && !ctrl))
        dx = 0;
    // Every selected point must be able to make the move. The first one that would leave its range
    // or limit cancels that axis for all, which keeps the shape of the selection; the other axis
    // can still move.
    for (int i = e->selFirst; i <= e->selLast; ++i) {
        const EnvelopePoint& p = e->points[i];
        LONG yLo = e->yMin, yHi = e->yMax, xLo = e->xMin, xHi = endX(e);
        int l = findLimit(e, i);
        if (l >= 0 && e->limits[l].yLimited) {
            yLo = e->limits[l].yMin > yLo ? e->limits[l].yMin : yLo;
            yHi = e->limits[l].yMax < yHi ? e->limits[l].yMax : yHi;
        }
        if (l >= 0 && e->limits[l].xLimited) {
            xLo = e->limits[l].xMin > xLo ? e->limits[l].xMin : xLo;
            xHi = e->limits[l].xMax < xHi ? e->limits[l].xMax : xHi;
        }
        if (p.y + dy < yLo || p.y + dy > yHi)
            dy = 0;
        // Equality is refused too, because the outermost x values belong to the end points.
        if (dx && (p.x + dx <= xLo || p.x + dx >= xHi))
            dx = 0;
    }
    // Locked points, and at the fewest points the neighbours, are never
    // reached.
    if (dx < 0) {
        LONG bound = e->points[0].x;
        for (int i = 0; i < e->lockedCount; ++i)
            if (e->locked[i] < e->selFirst && e->points[e->locked[i]].x > bound)
                bound = e->points[e->locked[i]].x;
        if (e->count <= e->minPoints && e->selFirst > 0)
            bound = e->points[e->selFirst - 1].x > bound ? e->points[e->selFirst - 1].x : bound;
        // Shortens the step to stop one unit past the bound: with the bound at 20, the first
        // selected point at 25 and dx -10, dx becomes 21 - 25 = -4.
        if (e->points[e->selFirst].x + dx <= bound)
            dx = bound + 1 - e->points[e->selFirst].x;
        if (dx > 0)
            dx = 0;
    } else if (dx > 0) {
        LONG bound = e->points[e->count - 1].x;
        for (int i = 0; i < e->lockedCount; ++i)
            if (e->locked[i] > e->selLast && e->points[e->locked[i]].x < bound)
                bound = e->points[e->locked[i]].x;
        if (e->count <= e->minPoints && e->selLast < e->count - 1)
            bound = e->points[e->selLast + 1].x < bound ? e->points[e->selLast + 1].x : bound;
        if (e->points[e->selLast].x + dx >= bound)
            dx = bound - 1 - e->points[e->selLast].x;
        if (dx < 0)
            dx = 0;
    }
    if (!dx && !dy)
        return false;
    for (int i = e->selFirst; i <= e->selLast; ++i) {
        e->points[i].x += dx;
        e->points[i].y += dy;
    }
    // Only the distance really moved is added. A mouse drag asks for the pointer's distance from
    // here, so of a 10 unit move shortened to 4, the other 6 are asked for again at the next move.
    e->applied.x += dx;
    e->applied.y += dy;
    // The unselected points the selection passed over go.
    if (dx < 0) {
        // Runs downwards because each deletion shifts the selection and the points above it; the
        // indexes still to visit stay valid. Index 0 is left out as the line's start.
        for (int i = e->selFirst - 1; i >= 1 && e->count > e->minPoints; --i)
            if (e->points[i].x >= e->points[e->selFirst].x && findLocked(e, i) < 0)
                deletePoint(e, i);
    } else if (dx > 0) {
        // After a deletion the next point slides into index i, so i advances only past a point
        // that stays.
        for (int i = e->selLast + 1; i <= e->count - 2 && e->count > e->minPoints;)
            if (e->points[i].x <= e->points[e->selLast].x && findLocked(e, i) < 0)
                deletePoint(e, i);
            else
                ++i;
    }
    return true;
}

// The box from -5 to +4 matches the ten pixel square that drawPoints draws. Where squares overlap,
// the lowest index wins.
int hitPoint(const EnvelopeState* e, POINT p)
{
    for (int i = 0; i < e->count; ++i) {
        POINT q = toPixel(e, e->points[i]);
        if (p.x - q.x >= -5 && p.x - q.x <= 4 && p.y - q.y >= -5 && p.y - q.y <= 4)
            return i;
    }
    return -1;
}

// Compares the pointer with the line's height at the pointer's own column, within 5 pixels. On a
// segment from (0, 0) to (100, 50), column 40 has height 20, so y from 15 to 25 hits. The test for
// equal x avoids a division by zero.
int hitSegment(const EnvelopeState* e, POINT p)
{
    for (int i = 0; i + 1 < e->count; ++i) {
        POINT a = toPixel(e, e->points[i]), b = toPixel(e, e->points[i + 1]);
        if (p.x < a.x || p.x > b.x)
            continue;
        int y = b.x == a.x ? a.y : int(a.y + (long long)(b.y - a.y) * (p.x - a.x) / (b.x - a.x));
        if (abs(p.y - y) <= 5)
            return i;
    }
    return -1;
}

// Scales to w - 1, so a marker at xMax lies on the last visible column: 199 in a window 200 wide.
int markerPixel(const EnvelopeState* e)
{
    long long span = (long long)e->xMax - e->xMin;
    int w = e->client.right - e->client.left;
    return span ? int((e->marker - e->xMin) * (w - 1) / span) : 0;
}

// Four columns wide, one more on either side than the two pixel marker line.
bool hitMarker(const EnvelopeState* e, POINT p)
{
    int m = markerPixel(e);
    return p.y >= e->client.top && p.y < e->client.bottom && p.x >= m - 2 && p.x <= m + 1;
}

void drawPoints(EnvelopeState* e, HDC dc)
{
    // In this mode black inverts what is beneath it, so lines and handles show on any background,
    // bitmap or plain.
    int old = SetROP2(dc, R2_NOTXORPEN);
    HPEN selPen = Controls_GetPen(141);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int i = 0; i < e->count; ++i) {
        POINT p = toPixel(e, e->points[i]);
        if (i + 1 < e->count) {
            POINT q = toPixel(e, e->points[i + 1]);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            MoveToEx(dc, p.x, p.y, nullptr);
            // LineTo leaves out its end pixel, so the last segment is drawn one column further.
            LineTo(dc, i + 2 == e->count ? q.x + 1 : q.x, q.y);
        }
    }
    for (int i = 0; i < e->count; ++i) {
        POINT p = toPixel(e, e->points[i]);
        bool selected = hasSelection(e) && i >= e->selFirst && i <= e->selLast;
        SelectObject(dc, selected ? selPen : GetStockObject(BLACK_PEN));
        Rectangle(dc, p.x - 5, p.y - 5, p.x + 5, p.y + 5);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, old);
}

void drawGrid(EnvelopeState* e, HDC dc)
{
    // These style bits choose the fixed grid: 0x1000 draws none, 0x2000 just the centre lines, and
    // other values the quarter lines as well. A positive number of divisions replaces the fixed
    // lines.
    DWORD style = DWORD(GetWindowLongA(e->window, GWL_STYLE)) & 0x7000;
    if (style == 0x1000)
        return;
    int w = e->client.right, h = e->client.bottom;
    HPEN pen = CreatePen(PS_SOLID, 1, e->gridColor);
    HGDIOBJ old = SelectObject(dc, pen);
    auto lines = [&](int divisions, int length, bool horizontal) {
        auto at = [&](int pos) {
            if (horizontal) {
                MoveToEx(dc, 0, pos, nullptr);
                LineTo(dc, w, pos);
            } else {
                MoveToEx(dc, pos, 0, nullptr);
                LineTo(dc, pos, h);
            }
        };
        if (divisions > 0) {
            for (int i = 0; i <= divisions; ++i)
                at(int(((long long)i * (length - 1) * 2 + divisions) / (2 * divisions)));
        } else {
            at(length / 2);
            if (style != 0x2000) {
                at(length / 4);
                at(3 * length / 4);
            }
        }
    };
    lines(e->yDivisions, h, true);
    lines(e->xDivisions, w, false);
    // The old pen goes back first, since a pen must not be deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(pen);
    if (e->diagonal) {
        HPEN dotted = CreatePen(PS_DOT, 1, e->gridColor);
        old = SelectObject(dc, dotted);
        // The gaps of a dotted pen are filled with the background colour, so it is set to match
        // the window.
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        MoveToEx(dc, 0, h - 1, nullptr);
        LineTo(dc, w - 1, 0);
        SelectObject(dc, old);
        DeleteObject(dotted);
    }
    if (e->markerMode && e->enabled) {
        RECT m{markerPixel(e), 0, markerPixel(e) + 2, h};
        FillRect(dc, &m, Controls_GetBrush(141));
    }
}

// Builds background, grid and focus frame in a bitmap and copies them over in one step to avoid
// flicker. If the bitmap cannot be had, the same drawing goes straight to the target.
void paint(EnvelopeState* e, HDC target, bool erase)
{
    int w = e->client.right, h = e->client.bottom;
    HDC mem = w > 0 && h > 0 ? CreateCompatibleDC(target) : nullptr;
    HBITMAP bmp = mem ? CreateCompatibleBitmap(target, w, h) : nullptr;
    HDC dc = (mem && bmp) ? mem : target;
    HGDIOBJ oldBmp = (mem && bmp) ? SelectObject(mem, bmp) : nullptr;
    if (e->background) {
        BITMAP bm{};
        GetObjectA(e->background, sizeof bm, &bm);
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(src, e->background);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, w, h, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
    } else if (erase || dc == mem) {
        HBRUSH b = reinterpret_cast<HBRUSH>(GetClassLongPtrA(e->window, GCLP_HBRBACKGROUND));
        FillRect(dc, &e->client, b ? b : GetSysColorBrush(COLOR_WINDOW));
    }
    drawGrid(e, dc);
    if (e->focused)
        DrawFocusRect(dc, &e->client);
    if (dc == mem) {
        BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, oldBmp);
    }
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
    // The points go onto the target after the copy; a disabled editor shows none.
    if (e->enabled)
        drawPoints(e, target);
}

// UpdateWindow paints at once, so that the picture keeps up with a drag instead of waiting for the
// message queue to empty.
void repaint(EnvelopeState* e)
{
    InvalidateRect(e->window, nullptr, FALSE);
    UpdateWindow(e->window);
}

// Any earlier copy is replaced. If memory runs out, undoCount is 0 and a later cancel leaves the
// points as they are.
void saveUndo(EnvelopeState* e)
{
    if (e->undoPoints)
        LocalFree(e->undoPoints);
    e->undoPoints = static_cast<EnvelopePoint*>(LocalAlloc(LMEM_FIXED, sizeof(EnvelopePoint) * size_t(e->count)));
    e->undoCount = e->undoPoints ? e->count : 0;
    if (e->undoPoints)
        memcpy(e->undoPoints, e->points, sizeof(EnvelopePoint) * size_t(e->count));
}

void restoreUndo(EnvelopeState* e)
{
    // The capacity may have been lowered since the copy was made; a copy that no longer fits is
    // not restored.
    if (e->undoPoints && e->undoCount <= e->capacity) {
        memcpy(e->points, e->undoPoints, sizeof(EnvelopePoint) * size_t(e->undoCount));
        e->count = e->undoCount;
    }
}

void dropUndo(EnvelopeState* e)
{
    if (e->undoPoints)
        LocalFree(e->undoPoints);
    e->undoPoints = nullptr;
    e->undoCount = 0;
}

// Drawn by inversion, so a second call with the same corners removes the band. Callers therefore
// draw once before and once after changing bandCurrent.
void drawBand(EnvelopeState* e)
{
    if (e->bandCurrent.x < 0)
        return;
    HDC dc = GetDC(e->window);
    RECT r{e->bandOrigin.x < e->bandCurrent.x ? e->bandOrigin.x : e->bandCurrent.x,
           e->bandOrigin.y < e->bandCurrent.y ? e->bandOrigin.y : e->bandCurrent.y,
           e->bandOrigin.x > e->bandCurrent.x ? e->bandOrigin.x : e->bandCurrent.x,
           e->bandOrigin.y > e->bandCurrent.y ? e->bandOrigin.y : e->bandCurrent.y};
    int old = SetROP2(dc, R2_NOTXORPEN);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    SetROP2(dc, old);
    ReleaseDC(e->window, dc);
}

// Also drawn by inversion: the same x twice restores the screen.
void drawMarkerLine(EnvelopeState* e, int x)
{
    HDC dc = GetDC(e->window);
    int old = SetROP2(dc, R2_NOTXORPEN);
    HPEN p = CreatePen(PS_SOLID, 2, Controls_GetColor(141));
    HGDIOBJ oldPen = SelectObject(dc, p);
    MoveToEx(dc, x, e->client.top, nullptr);
    LineTo(dc, x, e->client.bottom);
    SelectObject(dc, oldPen);
    DeleteObject(p);
    SetROP2(dc, old);
    ReleaseDC(e->window, dc);
}

POINT clampToClient(const EnvelopeState* e, POINT p)
{
    p.x = p.x < e->client.left ? e->client.left : (p.x >= e->client.right ? e->client.right - 1 : p.x);
    p.y = p.y < e->client.top ? e->client.top : (p.y >= e->client.bottom ? e->client.bottom - 1 : p.y);
    return p;
}

EnvelopePoint clampValue(const EnvelopeState* e, EnvelopePoint v)
{
    v.x = v.x < e->xMin ? e->xMin : (v.x > e->xMax ? e->xMax : v.x);
    v.y = v.y < e->yMin ? e->yMin : (v.y > e->yMax ? e->yMax : v.y);
    return v;
}

// The order of the limits matters. The window's range and the point's own limits come first and
// the neighbours last, so points stay in order even against a limit. End points keep their x.
void dragPoint(EnvelopeState* e, POINT pixel)
{
    int i = e->dragIndex;
    EnvelopePoint v = toValue(e, clampToClient(e, pixel));
    v = clampValue(e, v);
    int l = findLimit(e, i);
    if (l >= 0 && e->limits[l].yLimited)
        v.y = v.y < e->limits[l].yMin ? e->limits[l].yMin : (v.y > e->limits[l].yMax ? e->limits[l].yMax : v.y);
    if (l >= 0 && e->limits[l].xLimited)
        v.x = v.x < e->limits[l].xMin ? e->limits[l].xMin : (v.x > e->limits[l].xMax ? e->limits[l].xMax : v.x);
    if (i == 0 || i == e->count - 1) {
        v.x = e->points[i].x;
    } else {
        if (v.x <= e->points[i - 1].x)
            v.x = e->points[i - 1].x + 1;
        if (v.x >= e->points[i + 1].x)
            v.x = e->points[i + 1].x - 1;
    }
    // Without a change there is no repaint and no notification, for example while the pointer
    // moves beyond a limit.
    if (v.x == e->points[i].x && v.y == e->points[i].y)
        return;
    e->points[i] = v;
    repaint(e);
    if (e->positionWindow && !e->quietDrag)
        postNotify(e, pair(i, i));
}

void endCapture(EnvelopeState* e)
{
    e->dragIndex = -1;
    e->banding = FALSE;
    e->movingSelection = FALSE;
    e->markerDragging = FALSE;
    e->bandCurrent = POINT{-1, -1};
    // The selection made by pressing a segment lasts only as long as the press.
    if (e->segmentPending) {
        e->segmentPending = FALSE;
        clearSelection(e);
        repaint(e);
    }
    // ReleaseCapture sends WM_CAPTURECHANGED back to this window. The flags are already clear by
    // then, so that handler does not call in here again.
    if (GetCapture() == e->window)
        ReleaseCapture();
    dropUndo(e);
}

void leftDown(EnvelopeState* e, POINT p, bool doubleClick)
{
    if (e->readOnly) {
        beep();
        return;
    }
    SetFocus(e->window);
    // Points are tested before the marker and the segments, so a handle lying on either can still
    // be grasped.
    int hit = hitPoint(e, p);
    if (hit < 0) {
        if (doubleClick)
            return;
        if (e->markerMode && hitMarker(e, p)) {
            e->markerDragging = TRUE;
            // No line has been drawn yet, so the first move has nothing to remove.
            e->markerPixel = -1;
            SetCapture(e->window);
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return;
        }
        int seg = hitSegment(e, p);
        if (seg < 0) {
            clearSelection(e);
            e->banding = TRUE;
            e->bandOrigin = p;
            e->bandCurrent = POINT{-1, -1};
            SetCapture(e->window);
            repaint(e);
            return;
        }
        // With the fewest and the most points equal, none can be added, so pressing a segment
        // shows its two ends as selected instead.
        if (e->minPoints == e->capacity) {
            e->selFirst = seg;
            e->selLast = seg + 1;
            e->segmentPending = TRUE;
            SetCapture(e->window);
            repaint(e);
            return;
        }
        // The new point goes on into the drag below, so one press both adds and places it. The
        // undo copy is made after this, so cancelling the drag keeps the point where it was added.
        hit = insertPoint(e, p);
        if (hit < 0) {
            beep();
            return;
        }
        repaint(e);
    } else if (doubleClick) {
        if (deletePoint(e, hit)) {
            repaint(e);
            postNotify(e, pair(hit, 0));
        } else {
            beep();
        }
        return;
    }
    bool inSelection = hasSelection(e) && hit >= e->selFirst && hit <= e->selLast;
    if (!inSelection) {
        if (findLocked(e, hit) >= 0) {
            beep();
            return;
        }
        e->dragIndex = hit;
        saveUndo(e);
        SetCursor(Controls_GetCursor(105));
    } else {
        e->movingSelection = TRUE;
        // The press position is the origin from which mouseMove measures the distance still to be
        // moved.
        e->applied = toValue(e, p);
        saveUndo(e);
        SetCursor(Controls_GetCursor(107));
    }
    SetCapture(e->window);
}

// A mouse action under way: a drag of a point, the selection or the
// marker, or a rubber band.
bool acting(const EnvelopeState* e)
{
    return e->dragIndex >= 0 || e->movingSelection || e->markerDragging || e->banding || e->segmentPending;
}

void mouseMove(EnvelopeState* e, POINT p, WPARAM keys)
{
    // The position is reported with or without an action under way; during a drag it is the
    // point's own value, which limits may hold away from the pointer.
    if (e->positionWindow) {
        EnvelopePoint v = e->dragIndex >= 0 ? e->points[e->dragIndex] : clampValue(e, toValue(e, p));
        PostMessageA(e->positionWindow, ENV_SETPOSITIONWINDOW, 0, pair(v.x, v.y));
    }
    if (!acting(e))
        return;
    if (e->movingSelection) {
        EnvelopePoint v = toValue(e, p);
        // The pointer is not clamped here, because moveSelection applies the limits itself.
        if (moveSelection(e, v.x - e->applied.x, v.y - e->applied.y, (keys & MK_CONTROL) != 0))
            repaint(e);
    } else if (e->markerDragging) {
        POINT c = clampToClient(e, p);
        // The first call removes the previous line and the second draws the new one.
        if (e->markerPixel >= 0)
            drawMarkerLine(e, e->markerPixel);
        e->markerPixel = c.x;
        drawMarkerLine(e, c.x);
    } else if (e->banding) {
        drawBand(e);
        e->bandCurrent = clampToClient(e, p);
        drawBand(e);
    } else if (e->dragIndex >= 0) {
        dragPoint(e, p);
    }
}

void leftUp(EnvelopeState* e, POINT p)
{
    if (!acting(e))
        return;
    if (e->markerDragging) {
        POINT c = clampToClient(e, p);
        LONG m = toValue(e, c).x;
        e->marker = m < e->xMin ? e->xMin : (m > e->xMax ? e->xMax : m);
        cutAtMarker(e);
        e->markerPixel = -1;
        invalidate(e, TRUE, true);
        if (e->markerWindow)
            PostMessageA(e->markerWindow, ENV_SETMARKERWINDOW, 0, e->marker);
    } else if (e->banding) {
        drawBand(e);
        // Without a move there is no band, and the selection that the press cleared stays empty.
        if (e->bandCurrent.x >= 0) {
            // PtInRect leaves out the right and bottom edges, so one is added to take in points
            // lying on them.
            RECT r{e->bandOrigin.x < e->bandCurrent.x ? e->bandOrigin.x : e->bandCurrent.x,
                   e->bandOrigin.y < e->bandCurrent.y ? e->bandOrigin.y : e->bandCurrent.y,
                   (e->bandOrigin.x > e->bandCurrent.x ? e->bandOrigin.x : e->bandCurrent.x) + 1,
                   (e->bandOrigin.y > e->bandCurrent.y ? e->bandOrigin.y : e->bandCurrent.y) + 1};
            // The selection is a single run from the first to the last point inside the band. A
            // point between them is included even when it lies above or below it.
            int first = -1, last = -1;
            for (int i = 0; i < e->count; ++i) {
                POINT q = toPixel(e, e->points[i]);
                // Points are ordered by x, so nothing further on can be inside.
                if (q.x >= r.right)
                    break;
                if (PtInRect(&r, q)) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            e->selFirst = first;
            e->selLast = last;
        }
        repaint(e);
    } else if (e->dragIndex >= 0 || e->movingSelection) {
        if (hasSelection(e) && e->selFirst > 0 && e->movingSelection)
            postNotify(e, pair(e->selFirst, e->selLast));
        else if (e->dragIndex >= 0)
            postNotify(e, pair(e->dragIndex, e->dragIndex));
        else
            postNotify(e, pair(e->selFirst, e->selLast));
    }
    endCapture(e);
}

// Takes back what is on the screen and in the points, but leaves the action's flags to the caller.
// The -1 tells the owner that the drag's changes are withdrawn.
void cancelAction(EnvelopeState* e)
{
    if (e->banding)
        drawBand(e);
    if (e->markerDragging)
        invalidate(e, TRUE, true);
    if (e->dragIndex >= 0 || e->movingSelection) {
        restoreUndo(e);
        repaint(e);
        postNotify(e, -1);
    }
}

void keyDown(EnvelopeState* e, WPARAM key)
{
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    bool captured = acting(e);
    if (key == VK_ESCAPE) {
        if (captured && !e->segmentPending) {
            cancelAction(e);
            // Only the flags are cleared here. The capture and the undo copy stay until the
            // release of Escape, when WM_KEYUP calls endCapture.
            e->banding = e->markerDragging = e->movingSelection = FALSE;
            e->dragIndex = -1;
            return;
        }
        // The editor asks for all keys while it has the focus, so an Escape it does not use has to
        // be handed to the parent.
        SendMessageA(GetParent(e->window), WM_KEYDOWN, key, 0);
        return;
    }
    // WM_GETDLGCODE claims Tab for the editor, so moving on to the next control has to be done
    // here.
    if (key == VK_TAB && !ctrl) {
        HWND parent = GetParent(e->window);
        HWND next = GetNextDlgTabItem(parent, e->window, shift);
        if (next)
            SetFocus(next);
        return;
    }
    if (e->readOnly) {
        beep();
        return;
    }
    bool changed = true;
    switch (key) {
    case VK_TAB: {  // Ctrl+Tab
        int i;
        if (!hasSelection(e))
            i = shift ? e->count - 1 : 0;
        else
            i = shift ? (e->selFirst - 1 + e->count) % e->count : (e->selLast + 1) % e->count;
        e->selFirst = e->selLast = i;
        break;
    }
    case VK_HOME:
    case VK_END:
        if (shift && hasSelection(e)) {
            if (key == VK_HOME)
                e->selFirst = 0;
            else
                e->selLast = e->count - 1;
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        bool horizontal = key == VK_LEFT || key == VK_RIGHT;
        int sign = (key == VK_LEFT || key == VK_DOWN) ? -1 : 1;
        // During a drag the arrows move the pointer by one pixel and the resulting mouse message
        // does the work. Screen y runs downwards, hence the turned sign.
        if (e->dragIndex >= 0 && captured) {
            POINT p;
            GetCursorPos(&p);
            SetCursorPos(p.x + (horizontal ? sign : 0), p.y + (horizontal ? 0 : -sign));
        } else if (ctrl) {
            // Ctrl with an arrow moves by one value unit, not one pixel, and passes true because
            // Ctrl is held.
            if (moveSelection(e, horizontal ? sign : 0, horizontal ? 0 : sign, true))
                postNotify(e, pair(e->selFirst, e->selLast));
        } else if (shift && horizontal) {
            // The first press picks a starting end: Left takes the last point and from then on
            // moves selFirst, Right takes point 0 and moves selLast. The moving end stops at the
            // other end and at the ends of the line.
            if (!hasSelection(e)) {
                int i = key == VK_LEFT ? e->count - 1 : 0;
                e->selFirst = e->selLast = i;
                e->shiftAnchor = key == VK_LEFT ? 0 : 1;
            } else if (e->shiftAnchor == 0) {
                int f = e->selFirst + sign;
                if (f >= 0 && f <= e->selLast)
                    e->selFirst = f;
            } else {
                int l = e->selLast + sign;
                if (l < e->count && l >= e->selFirst)
                    e->selLast = l;
            }
        }
        break;
    }
    case VK_INSERT:
        if (hasSelection(e)) {
            POINT at = toPixel(e, e->points[e->selLast]);
            at.x += 10;
            at.y -= 1;
            // The point goes in to the right of selLast, so shiftIndexes does not touch selLast
            // and it is raised here.
            if (insertPoint(e, at) >= 0)
                ++e->selLast;
            postNotify(e, pair(e->selFirst, e->selLast));
        }
        break;
    case VK_DELETE:
        // A selection holding an end point, or one whose removal would leave fewer than minPoints,
        // is refused as a whole.
        if (hasSelection(e) && e->selFirst > 0 && e->selLast < e->count - 1 &&
            e->count - (e->selLast - e->selFirst + 1) >= e->minPoints) {
            int first = e->selFirst, last = e->selLast;
            bool all = true;
            for (int i = first; i <= last; ++i)
                all = all && findLocked(e, i) < 0;
            if (!all) {
                beep();
                break;
            }
            // From the last to the first, so that the indexes still to be deleted do not change.
            for (int i = last; i >= first; --i)
                deletePoint(e, i);
            clearSelection(e);
            postNotify(e, pair(first, last));
        } else {
            beep();
        }
        break;
    case 'A':
        if (ctrl) {
            if (shift)
                clearSelection(e);
            else {
                e->selFirst = 0;
                e->selLast = e->count - 1;
            }
        } else {
            changed = false;
        }
        break;
    default:
        changed = false;
    }
    if (changed)
        repaint(e);
}

// Used for the four ends of the value ranges. The points keep their values, and a nonzero wp
// redraws them at once in the new scale.
LRESULT setField(EnvelopeState* e, LONG* field, WPARAM wp, LPARAM lp)
{
    *field = LONG(lp);
    if (wp)
        invalidate(e, TRUE, true);
    return lp;
}

LRESULT controlMessage(EnvelopeState* e, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case ENV_RESET:
        resetPoints(e);
        if (wp)
            invalidate(e, TRUE, true);
        return 1;
    case ENV_SETCAPACITY: {
        int r = setCapacity(e, int(lp));
        if (r && wp)
            invalidate(e, TRUE, true);
        return r;
    }
    case ENV_GETCAPACITY:
        return e->capacity;
    case ENV_GETPOINTS: {
        // Copies at most count points and returns how many, so the caller's buffer needs room for
        // wp of them.
        int n = int(wp) < e->count ? int(wp) : e->count;
        if (!lp || n <= 0)
            return 0;
        memcpy(reinterpret_cast<void*>(lp), e->points, sizeof(EnvelopePoint) * size_t(n));
        return n;
    }
    case ENV_SETPOINTS: {
        // Points beyond the capacity are dropped, so the capacity has to be set first. The order
        // of x is taken as given; ENV_NORMALISE puts it right.
        int n = int(wp) < e->capacity ? int(wp) : e->capacity;
        if (n < 2 || !lp)
            return 0;
        memcpy(e->points, reinterpret_cast<const void*>(lp), sizeof(EnvelopePoint) * size_t(n));
        e->count = n;
        e->points[0].x = e->xMin;
        if (e->markerMode)
            cutAtMarker(e);
        else
            e->points[n - 1].x = e->xMax;
        clearSelection(e);
        invalidate(e, TRUE, true);
        return e->count;
    }
    case ENV_GETYMIN: return e->yMin;
    case ENV_SETYMIN: return setField(e, &e->yMin, wp, lp);
    case ENV_GETYMAX: return e->yMax;
    case ENV_SETYMAX: return setField(e, &e->yMax, wp, lp);
    case ENV_GETXMIN: return e->xMin;
    case ENV_SETXMIN: return setField(e, &e->xMin, wp, lp);
    case ENV_GETXMAX: return e->xMax;
    case ENV_SETXMAX: return setField(e, &e->xMax, wp, lp);
    // The editor takes over the bitmap: it is deleted when replaced or when the window is
    // destroyed, so the caller must not delete it.
    case ENV_SETBACKGROUND:
        if (e->background)
            DeleteObject(e->background);
        e->background = reinterpret_cast<HBITMAP>(lp);
        InvalidateRect(e->window, nullptr, TRUE);
        return 0;
    case ENV_SETMINPOINTS:
        if (int(lp) < 2 || int(lp) > e->capacity)
            return 0;
        e->minPoints = int(lp);
        if (wp)
            invalidate(e, TRUE, true);
        return lp;
    case ENV_GETMINPOINTS: return e->minPoints;
    case ENV_LOCK: return lockPoint(e, int(lp), wp != 0);
    case ENV_SETNOTIFY:
        e->notifyWindow = reinterpret_cast<HWND>(lp);
        e->quietDrag = wp != 0;
        return 1;
    case ENV_SETYLIMITMIN: return setLimit(e, int(wp), true, false, LONG(lp));
    case ENV_SETYLIMITMAX: return setLimit(e, int(wp), true, true, LONG(lp));
    case ENV_SETXLIMITMIN: return setLimit(e, int(wp), false, false, LONG(lp));
    case ENV_SETXLIMITMAX: return setLimit(e, int(wp), false, true, LONG(lp));
    case ENV_REMOVELIMIT: return removeLimit(e, int(wp));
    case ENV_SETPOSITIONWINDOW:
        e->positionWindow = reinterpret_cast<HWND>(lp);
        return 1;
    case ENV_SETDIAGONAL:
        if (e->diagonal != (wp != 0)) {
            e->diagonal = wp != 0;
            InvalidateRect(e->window, nullptr, FALSE);
        }
        return 0;
    case ENV_SETGRIDCOLOR:
        if (e->gridColor != COLORREF(lp)) {
            e->gridColor = COLORREF(lp);
            InvalidateRect(e->window, nullptr, FALSE);
        }
        return 0;
    // The brush belongs to the window class, so the colour applies to all windows of that class,
    // not just this one.
    case ENV_SETBACKCOLOR: {
        HBRUSH b = CreateSolidBrush(COLORREF(lp));
        HBRUSH old = reinterpret_cast<HBRUSH>(SetClassLongPtrA(e->window, GCLP_HBRBACKGROUND, LONG_PTR(b)));
        // The class's own system-colour brush is not an object to delete.
        if (reinterpret_cast<ULONG_PTR>(old) > COLOR_MENUBAR + 1)
            DeleteObject(old);
        InvalidateRect(e->window, nullptr, TRUE);
        return 0;
    }
    case ENV_SETXDIVISIONS:
    case ENV_SETYDIVISIONS: {
        // A value of 0 or less brings back the fixed lines chosen by the window style.
        int& field = msg == ENV_SETXDIVISIONS ? e->xDivisions : e->yDivisions;
        if (field != int(lp)) {
            field = int(lp);
            InvalidateRect(e->window, nullptr, FALSE);
        }
        return 0;
    }
    case ENV_SETXNEEDSCTRL:
        if (e->xNeedsCtrl != (wp != 0)) {
            e->xNeedsCtrl = wp != 0;
            InvalidateRect(e->window, nullptr, FALSE);
        }
        return 0;
    case ENV_SETREADONLY:
        e->readOnly = wp != 0;
        return 1;
    case ENV_NORMALISE:
        normalise(e);
        InvalidateRect(e->window, nullptr, TRUE);
        return 1;
    case ENV_SETMARKERMODE:
        if (e->markerMode != (wp != 0)) {
            e->markerMode = wp != 0;
            // Starting at xMax means that switching the mode on cuts nothing. It also replaces a
            // marker set earlier, so set the mode first and the marker after it.
            e->marker = e->xMax;
            InvalidateRect(e->window, nullptr, TRUE);
        }
        return 0;
    case ENV_SETMARKER:
        e->marker = LONG(lp);
        if (e->markerMode) {
            cutAtMarker(e);
            InvalidateRect(e->window, nullptr, TRUE);
        }
        return 0;
    case ENV_SETMARKERWINDOW:
        e->markerWindow = reinterpret_cast<HWND>(lp);
        return 1;
    case ENV_GETMARKER:
        if (lp)
            *reinterpret_cast<LONG*>(lp) = e->marker;
        return 0;
    }
    return 0;
}

// Each block goes back to its own allocator: points, undo copy and state to LocalFree, the two
// index lists to GlobalFree. The font is not deleted.
void destroy(EnvelopeState* e)
{
    if (e->points)
        LocalFree(e->points);
    if (e->locked)
        GlobalFree(e->locked);
    if (e->limits)
        GlobalFree(e->limits);
    if (e->background)
        DeleteObject(e->background);
    dropUndo(e);
    LocalFree(e);
}

LRESULT CALLBACK envelopeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    EnvelopeState* e = stateOf(w);
    if (msg == WM_CREATE) {
        e = static_cast<EnvelopeState*>(LocalAlloc(LPTR, sizeof(EnvelopeState)));
        if (!e)
            return -1;
        e->window = w;
        e->gridColor = Controls_GetColor(140);
        // Not positive, so drawGrid uses the fixed lines until divisions are set.
        e->xDivisions = e->yDivisions = -1;
        e->dragIndex = -1;
        e->selFirst = e->selLast = -1;
        e->bandCurrent = POINT{-1, -1};
        e->markerPixel = -1;
        e->enabled = TRUE;
        e->yMin = 0;
        e->yMax = 100;
        e->xMin = 0;
        e->xMax = 100;
        e->marker = 100;
        e->minPoints = 2;
        GetClientRect(w, &e->client);
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(e));
        // Needs the value ranges set above, because setting the capacity lays the first two points
        // out over them.
        if (!controlMessage(e, ENV_SETCAPACITY, 0, 2) || !controlMessage(e, ENV_SETMINPOINTS, 0, 2)) {
            // Returning -1 makes Windows destroy the window. With the pointer cleared, the
            // WM_DESTROY that follows does not free the state again.
            SetWindowLongPtrA(w, 0, 0);
            destroy(e);
            return -1;
        }
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            DefWindowProcA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
        return 0;
    }
    // Messages that arrive before WM_CREATE or after WM_DESTROY find no state and get the default
    // handling.
    if (!e)
        return DefWindowProcA(w, msg, wp, lp);
    if (msg >= 0x600 && msg <= 0x624)
        return controlMessage(e, msg, wp, lp);
    // The casts to short keep the sign: under capture the pointer can be left of or above the
    // window.
    POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    switch (msg) {
    case WM_DESTROY:
        SetWindowLongPtrA(w, 0, 0);
        destroy(e);
        return 0;
    case WM_SIZE:
        GetClientRect(w, &e->client);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        e->focused = msg == WM_SETFOCUS;
        HDC dc = GetDC(w);
        // DrawFocusRect inverts, so the call on gaining the focus draws the frame and the call on
        // losing it removes it.
        DrawFocusRect(dc, &e->client);
        ReleaseDC(w, dc);
        return 0;
    }
    case WM_ENABLE:
        e->enabled = wp != 0;
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool erase) { paint(e, dc, erase); });
    // Erasing is left to paint, which fills the background in its bitmap.
    case WM_ERASEBKGND:
        return 0;
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e->font);
    case WM_GETDLGCODE:
        return e->focused ? (DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS) : DLGC_WANTTAB;
    // Tests in the same order as leftDown, so the cursor shows what a press at that place would
    // act on.
    case WM_SETCURSOR: {
        if (LOWORD(lp) != HTCLIENT)
            break;
        POINT c;
        GetCursorPos(&c);
        ScreenToClient(w, &c);
        int hit = hitPoint(e, c);
        HCURSOR cursor;
        if (hit >= 0)
            cursor = findLocked(e, hit) >= 0 ? LoadCursor(nullptr, IDC_ARROW) : Controls_GetCursor(105);
        else if (e->markerMode && hitMarker(e, c))
            cursor = LoadCursor(nullptr, IDC_SIZEWE);
        else if (hitSegment(e, c) >= 0)
            cursor = Controls_GetCursor(106);
        else
            cursor = LoadCursor(nullptr, IDC_ARROW);
        SetCursor(cursor);
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        leftDown(e, p, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        mouseMove(e, p, wp);
        return 0;
    case WM_LBUTTONUP:
        leftUp(e, p);
        return 0;
    case WM_RBUTTONDOWN:
        if (acting(e)) {
            // A right click gives up a rubber band or a moving selection and restores the points;
            // during other actions it is ignored.
            if (e->banding || e->movingSelection) {
                cancelAction(e);
                endCapture(e);
            }
            return 0;
        }
        if (e->readOnly) {
            beep();
            return 0;
        }
        {
            int hit = hitPoint(e, p);
            if (hit >= 0 && deletePoint(e, hit)) {
                repaint(e);
                postNotify(e, pair(e->selFirst, hit));
            } else {
                beep();
            }
        }
        return 0;
    case WM_RBUTTONDBLCLK:
        return 0;
    case WM_RBUTTONUP:
        return 1;
    case WM_CAPTURECHANGED:
        // Losing the capture ends the action but keeps the points where the drag has brought them.
        if (reinterpret_cast<HWND>(lp) != w && (e->banding || e->dragIndex >= 0 || e->movingSelection))
            endCapture(e);
        return 0;
    case WM_KEYDOWN:
        keyDown(e, wp);
        return 0;
    case WM_KEYUP:
        // Completes an Escape that keyDown began, releasing the capture and the undo copy.
        if (wp == VK_ESCAPE && (acting(e) || GetCapture() == w))
            endCapture(e);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

const ControlClassEntry kEntry(kEnvelopeClass, Envelope_Register, Envelope_Unregister);

}  // namespace

// envelopeProc stores its state pointer at window offset 0, so the class must reserve extra window
// bytes for it.
BOOL Envelope_Register(HINSTANCE module, const char* className)
{
    return Controls_RegisterClass(module, className, envelopeProc, 1, COLOR_WINDOW);
}

void Envelope_Unregister(HINSTANCE module, const char* className) { UnregisterClassA(className, module); }

}  // namespace corv
