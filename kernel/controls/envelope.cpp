// envelope.cpp - the envelope editor control: a breakpoint curve over a
// value rectangle whose points are added, deleted, dragged, selected and
// nudged with the mouse and the keyboard, with posted notifications of the
// selection, the value under the pointer and the marker line.
//
// Everything is painted from the record: the background, grid and focus
// frame into a memory bitmap, then the curve, the rubber band and a marker
// being dragged over it in the not-XOR mix, and the bitmap copied to the
// window at once.
#include "controlkit.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <vector>

namespace talunk {
namespace controls {
namespace {

constexpr int kHitHalf = 5;          // half the side of a point's hit box and drawn square
constexpr int kMarkerHalf = 2;       // half the width of the marker's hit band
constexpr int kGridColour = 140, kMarkColour = 141;
constexpr int kCursorPoint = 176, kCursorSegment = 178, kCursorBlock = 110;
// These two values are compared with the masked style bits. Any other value, including none of the
// bits, draws the full grid.
constexpr DWORD kGridStyleMask = 0x7000, kNoGrid = 0x1000, kHalfGrid = 0x2000;
constexpr UINT kDlgCodeFocused = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;

// One brush serves all windows of the class, so a colour set through one envelope shows in the
// others at their next paint. The handle is kept here so that the next colour can free it.
HBRUSH gBackgroundBrush = nullptr;  // the class background EVM_SETBKCOLOR made

// One record per window, created in WM_CREATE, reached through GWLP_USERDATA and freed by
// destroyRecord. It owns the point array and the background bitmap. The font and the notification
// windows are borrowed handles.
struct EnvCtrl {
    HWND window = nullptr;
    HFONT font = nullptr;
    COLORREF gridColor = 0;
    bool diagonal = false;
    // Zero or less picks the fixed lines at the half and the quarters. A positive n draws n + 1
    // evenly spaced lines, both edges included.
    int hDivisions = -1, vDivisions = -1;
    bool markerMode = false, markerDrag = false;
    LONG marker = 0;
    int markerDragPx = 0;
    int dragPoint = -1;
    std::vector<tEVPOINT> saved;  // the points at the start of a drag
    // Kept in step when moveBlock deletes points left of the block, so that cancelDrag writes the
    // saved points back into the right slots.
    int savedFirst = -1;          // index of the first saved point
    HBITMAP background = nullptr;
    // An inclusive index range. Both are -1 when nothing is selected.
    int selFirst = -1, selLast = -1;
    // A corner x of -1 means the pointer has not moved since the press: no band is painted and
    // selectBand picks nothing. Real corners come from clampToClient and are never negative.
    POINT bandAnchor{0, 0}, bandCorner{-1, 0};
    POINT moveAnchor{0, 0};
    bool bandActive = false, blockMove = false;
    // Tells shiftArrow which end of the block the next Shift+arrow moves.
    bool selGrowsLeft = false;
    // Set while the selection is just the two ends of a dragged segment. endDrag then drops that
    // selection.
    bool segmentPair = false;
    // quietDrag holds back the selection posts made during a point drag; the one on release still
    // goes out.
    bool ctrlForX = false, readOnly = false, quietDrag = false;
    bool enabled = true;
    HWND selNotify = nullptr, valueNotify = nullptr, markerNotify = nullptr;
    RECT client{0, 0, 0, 0};
    LONG yMin = 0, yMax = 100, xMin = 0, xMax = 100;
    int minPoints = 2, capacity = 0, count = 0;
    tEVPOINT* points = nullptr;
    // Locks and limits are held by index, not stored with the points, so code that inserts or
    // removes a point has to move these indices as well.
    std::vector<int> locked;
    std::vector<tEVPOINTLIMITS> limits;
};

// Null before WM_CREATE has stored the record and again after destroyRecord.
EnvCtrl* envOf(HWND w) { return (EnvCtrl*)GetWindowLongPtrA(w, GWLP_USERDATA); }
void beep() { MessageBeep(MB_OK); }
int width(const EnvCtrl* e) { return e->client.right - e->client.left; }
int height(const EnvCtrl* e) { return e->client.bottom - e->client.top; }

// ---- Mapping between values and pixels ----

int toPx(const EnvCtrl* e, LONG x)
{
    // Widened to 64 bits because the bounds may span more than a LONG holds, and the product below
    // grows larger still. With x from 0 to 100 and a width of 200, x = 25 gives 25 * 200 / 100 =
    // 50.
    const LONGLONG range = (LONGLONG)e->xMax - e->xMin;
    if (!range || width(e) <= 0)
        return 0;
    return (int)(((LONGLONG)x - e->xMin) * width(e) / range);
}
int toPy(const EnvCtrl* e, LONG y)
{
    const LONGLONG range = (LONGLONG)e->yMax - e->yMin;
    if (!range || height(e) <= 0)
        return 0;
    // Pixels grow downwards and values upwards, so yMax lands on row 0 and yMin on the row just
    // below the client area. With a height of 100 and y from 0 to 100, y = 75 gives row 25.
    return (int)(height(e) - ((LONGLONG)y - e->yMin) * height(e) / range);
}
LONG fromPx(const EnvCtrl* e, int px)
{
    // The division truncates, so a round trip may shift a pixel: with width 300 and range 0 to
    // 100, pixel 200 gives 66, and toPx(66) gives 198. Pixels outside the client give values
    // outside the bounds; callers clamp where that matters.
    const LONGLONG part = width(e) > 0 ? (LONGLONG)px * ((LONGLONG)e->xMax - e->xMin) / width(e) : 0;
    return (LONG)(part + e->xMin);
}
LONG fromPy(const EnvCtrl* e, int py)
{
    const LONGLONG part =
        height(e) > 0 ? ((LONGLONG)height(e) - py) * ((LONGLONG)e->yMax - e->yMin) / height(e) : 0;
    return (LONG)(part + e->yMin);
}
int markerPx(const EnvCtrl* e, LONG marker)
{
    const LONGLONG range = (LONGLONG)e->xMax - e->xMin;
    // Uses width - 1, unlike toPx, so that a marker at xMax still falls on the last visible
    // column. For a width of 201 and a range of 0 to 100, marker 100 gives 200, where toPx gives
    // 201.
    const int span = width(e) - 1;
    if (span <= 0 || !range)
        return std::max(span, 0);
    return (int)(((LONGLONG)marker - e->xMin) * span / range);
}
LONG markerFromPx(const EnvCtrl* e, int px)
{
    const int span = width(e) - 1;
    const LONGLONG part = span > 0 ? (LONGLONG)px * ((LONGLONG)e->xMax - e->xMin) / span : 0;
    return (LONG)(part + e->xMin);
}
POINT pixelOf(const EnvCtrl* e, int i) { return POINT{toPx(e, e->points[i].x), toPy(e, e->points[i].y)}; }

// ---- Hit tests ----

int hitPoint(const EnvCtrl* e, POINT p)
{
    // Where boxes overlap, the lowest index wins. The box is half open, 10 pixels a side: a point
    // at column 50 is hit from 45 to 54.
    for (int i = 0; i < e->count; ++i) {
        const POINT c = pixelOf(e, i);
        if (p.x >= c.x - kHitHalf && p.x < c.x + kHitHalf && p.y >= c.y - kHitHalf && p.y < c.y + kHitHalf)
            return i;
    }
    return -1;
}
// The index of the point that starts the segment under the pointer, or -1.
int hitSegment(const EnvCtrl* e, POINT p)
{
    if (e->count < 2)
        return -1;
    // Looks for the first point strictly right of the pointer, which relies on the points rising
    // in x. Index 0 means the pointer is left of the curve, and -1 means no point lies to its
    // right; neither is on a segment.
    int next = -1;
    for (int i = 0; i < e->count; ++i)
        if (pixelOf(e, i).x > p.x) {
            next = i;
            break;
        }
    if (next <= 0)
        return -1;
    const POINT a = pixelOf(e, next - 1), b = pixelOf(e, next);
    const double slope = b.x != a.x ? (double)(b.y - a.y) / (b.x - a.x) : (double)(b.y - a.y);
    // The distance is measured vertically. From (0,100) to (100,0) the slope is -1, so at column
    // 30 the line is at row 70 and a press at row 73 counts as a hit.
    const double at = a.y + slope * (p.x - a.x);
    return fabs(p.y - at) <= kHitHalf ? next - 1 : -1;
}
bool hitMarker(const EnvCtrl* e, POINT p)
{
    if (!e->markerMode)
        return false;
    // Only the column is tested, so the marker can be gripped at any height, over four columns
    // from m - 2 to m + 1.
    const int m = markerPx(e, e->marker);
    return p.x >= m - kMarkerHalf && p.x < m + kMarkerHalf;
}

bool isLocked(const EnvCtrl* e, int i) { return std::find(e->locked.begin(), e->locked.end(), i) != e->locked.end(); }
// The pointer goes into the vector, so it must not be kept across a call that adds or erases
// limits.
tEVPOINTLIMITS* limitsOf(EnvCtrl* e, int i)
{
    for (tEVPOINTLIMITS& l : e->limits)
        if (l.index == i)
            return &l;
    return nullptr;
}
bool hasSelection(const EnvCtrl* e) { return e->selFirst >= 0 && e->selLast >= e->selFirst; }
void clearSelection(EnvCtrl* e) { e->selFirst = e->selLast = -1; }

// ---- Notifications and repainting ----

void post(HWND target, UINT code, LPARAM lp)
{
    if (target)
        PostMessageA(target, code, 0, lp);
}
// Each half keeps just its low 16 bits, so an empty selection of -1, -1 arrives as 0xFFFF in both
// words and the receiver must sign-extend coordinates or indices that may be negative.
LPARAM pairOf(int low, int high) { return (LPARAM)(DWORD)MAKELONG((WORD)low, (WORD)high); }
void notifySelection(EnvCtrl* e) { post(e->selNotify, EVM_SETSELNOTIFY, pairOf(e->selFirst, e->selLast)); }
// After a point drag or a press on a segment.
void notifyDragged(EnvCtrl* e, int point)
{
    // Without a selection, or with one that starts at point 0, the given point is reported as a
    // range of one. Otherwise the selected range is reported.
    if (!hasSelection(e) || e->selFirst == 0)
        post(e->selNotify, EVM_SETSELNOTIFY, pairOf(point, point));
    else
        notifySelection(e);
}
void repaint(EnvCtrl* e)
{
    // UpdateWindow paints before it returns, so the record must be consistent when this is called.
    // No erase is asked for, as paintAll covers the whole client area.
    InvalidateRect(e->window, nullptr, FALSE);
    UpdateWindow(e->window);
}
void redrawIf(EnvCtrl* e, WPARAM redraw)
{
    if (redraw)
        repaint(e);
}

// ---- Editing the point array ----

// Points right of the marker go (the first two always stay); the last one
// left takes the marker as x and the y of the former last point.
void endAtMarker(EnvCtrl* e)
{
    if (e->count < 2)
        return;
    // Read before the loop, which may drop this very point. With x values 0, 40, 80, 100 and the
    // marker at 60, the last two go, and the point at 40 moves to 60 with the y that belonged to
    // 100.
    const LONG lastY = e->points[e->count - 1].y;
    while (e->count > 2 && e->points[e->count - 1].x > e->marker)
        --e->count;
    e->points[e->count - 1].x = e->marker;
    e->points[e->count - 1].y = lastY;
    // A selection reaching past the new end is cut short; one lying wholly past it is cleared.
    if (e->selLast >= e->count)
        e->selLast = e->count - 1;
    if (e->selFirst >= e->count)
        clearSelection(e);
}

// Rebuilds the curve as a flat line at yMax with its two end points, and drops locks, limits and
// selection because their indices refer to the old points. The array must exist and hold at least
// two entries.
void reset(EnvCtrl* e)
{
    e->count = 2;
    memset(e->points, 0, sizeof(tEVPOINT) * 2);
    e->points[0].x = e->xMin;
    e->points[1].x = e->markerMode ? e->marker : e->xMax;
    e->points[0].y = e->points[1].y = e->yMax;
    e->locked.clear();
    e->limits.clear();
    clearSelection(e);
}

// Moves the indices of locks, limits and selection ends at or after
// `from` by `by`.
void shiftIndices(EnvCtrl* e, int from, int by)
{
    for (int& i : e->locked)
        if (i >= from)
            i += by;
    for (tEVPOINTLIMITS& l : e->limits)
        if (l.index >= from)
            l.index += by;
}

// Inserts a point at a pixel; its index, or -1 (with a beep) when refused.
int insertAt(EnvCtrl* e, POINT p)
{
    if (e->count >= e->capacity || e->count < 2) {
        beep();
        return -1;
    }
    int at = -1;
    // The scan goes through all points even after the place is found, because an equal pixel
    // column anywhere refuses the insertion.
    for (int i = 0; i < e->count; ++i) {
        const int px = pixelOf(e, i).x;
        if (px == p.x) {
            beep();
            return -1;
        }
        if (at < 0 && px > p.x)
            at = i;
    }
    const LONG x = fromPx(e, p.x);
    // Right of the last point, left of the first, or no room between the
    // neighbours' values: the points would no longer rise in x.
    if (at <= 0 || x <= e->points[at - 1].x || x >= e->points[at].x) {
        beep();
        return -1;
    }
    // The new point takes over the value field of its right neighbour, read here before the shift
    // moves that neighbour.
    const DWORD value = e->points[at].value;
    memmove(e->points + at + 1, e->points + at, sizeof(tEVPOINT) * (size_t)(e->count - at));
    shiftIndices(e, at, 1);
    // shiftIndices walks locks and limits; the selection ends are moved here. With 2 to 4
    // selected, inserting at 2 pushes the block to 3 to 5, while inserting at 3 widens it to 2 to
    // 5, taking the new point in.
    if (e->selFirst >= at)
        ++e->selFirst;
    if (e->selLast >= at)
        ++e->selLast;
    e->points[at].x = x;
    e->points[at].y = std::min(std::max(fromPy(e, p.y), e->yMin), e->yMax);
    e->points[at].value = value;
    ++e->count;
    return at;
}

bool canDelete(const EnvCtrl* e, int i)
{
    // The first and last points can't be deleted, nor can a locked one, and the count may not fall
    // below minPoints.
    return i > 0 && i < e->count - 1 && !isLocked(e, i) && e->count - 1 >= e->minPoints;
}
// Removes point i without the checks of a user deletion.
void removePoint(EnvCtrl* e, int i)
{
    // The entries of point i must go before the higher indices shift down. Otherwise those of i +
    // 1 would become i and be erased with them.
    e->limits.erase(std::remove_if(e->limits.begin(), e->limits.end(),
                                   [i](const tEVPOINTLIMITS& l) { return l.index == i; }),
                    e->limits.end());
    e->locked.erase(std::remove(e->locked.begin(), e->locked.end(), i), e->locked.end());
    memmove(e->points + i, e->points + i + 1, sizeof(tEVPOINT) * (size_t)(e->count - i - 1));
    --e->count;
    shiftIndices(e, i + 1, -1);
    // The two tests differ on purpose: if the first selected point goes, the next one slides into
    // its index and selFirst stays, while selLast falls by one. Removing point 2 from the
    // selection 2 to 2 leaves 2 to 1, which is then cleared.
    if (e->selFirst > i)
        --e->selFirst;
    if (e->selLast >= i)
        --e->selLast;
    if (e->selLast < e->selFirst)
        clearSelection(e);
}
// A user deletion: true when the point went, else a beep.
bool deletePoint(EnvCtrl* e, int i)
{
    if (!canDelete(e, i)) {
        beep();
        return false;
    }
    removePoint(e, i);
    return true;
}

// Keeps a dragged point inside its limits and between its neighbours.
void placePoint(EnvCtrl* e, int i, LONG x, LONG y)
{
    // The limits are applied first and the neighbours after them, so where the two conflict in x
    // the neighbours win and the order of the points holds. The y bounds are not checked here;
    // pointerMove clamps the pixel beforehand.
    if (tEVPOINTLIMITS* l = limitsOf(e, i)) {
        if (l->xLimited)
            x = std::min(std::max(x, l->xLow), l->xHigh);
        if (l->yLimited)
            y = std::min(std::max(y, l->yLow), l->yHigh);
    }
    // End points keep their x. An inner point stays at least one unit from each neighbour: between
    // 10 and 20 it can go from 11 to 19.
    if (i == 0 || i == e->count - 1)
        x = e->points[i].x;
    else
        x = std::min(std::max(x, e->points[i - 1].x + 1), e->points[i + 1].x - 1);
    e->points[i].x = x;
    e->points[i].y = y;
}

// Moves the selected block by (dx, dy) value units; true when it moved.
// Points the block passes are deleted, down to the least number of points,
// whose next point outside the block then stops it.
bool moveBlock(EnvCtrl* e, LONG dx, LONG dy, bool ctrlHeld)
{
    if (!hasSelection(e))
        return false;
    // A single locked point holds the whole block, since the block keeps its shape.
    for (int i = e->selFirst; i <= e->selLast; ++i)
        if (isLocked(e, i))
            return false;
    // A block containing an end point can move only up and down, because the ends stay pinned in
    // x.
    if (e->selFirst == 0 || e->selLast == e->count - 1 || (e->ctrlForX && !ctrlHeld))
        dx = 0;
    const LONG right = e->markerMode ? std::min(e->marker, e->xMax) : e->xMax;
    // Each point may shorten the step further, so the tightest one decides for the block. With
    // yMax 100 and points at 80 and 95, a dy of 30 becomes 20 and then 5.
    for (int i = e->selFirst; i <= e->selLast; ++i) {
        const tEVPOINT& p = e->points[i];
        tEVPOINTLIMITS* l = limitsOf(e, i);
        if (dy > 0)
            dy = std::min(dy, e->yMax - p.y);
        if (dy < 0)
            dy = std::max(dy, e->yMin - p.y);
        if (dx > 0)
            dx = std::min(dx, right - 1 - p.x);
        if (dx < 0)
            dx = std::max(dx, e->xMin + 1 - p.x);
        // Breaking a point's own limit cancels the movement on that axis; it is not shortened to
        // fit.
        if (l && l->yLimited && (p.y + dy < l->yLow || p.y + dy > l->yHigh))
            dy = 0;
        if (l && l->xLimited && (p.x + dx < l->xLow || p.x + dx > l->xHigh))
            dx = 0;
    }
    // How many points may still be deleted, and so how many the block may pass.
    const int spare = std::max(e->count - e->minPoints, 0);
    if (dx < 0) {
        // The nearest barrier left of the block: a locked point, or the
        // first point that may not be deleted.
        int barrier = std::max(e->selFirst - 1 - spare, 0);
        for (int i : e->locked)
            if (i < e->selFirst)
                barrier = std::max(barrier, i);
        dx = std::max(dx, e->points[barrier].x + 1 - e->points[e->selFirst].x);
        // Were the x values equal or falling, the line above could give a positive step. This
        // turns it into no movement instead of a jump the other way.
        dx = std::min(dx, (LONG)0);
    } else if (dx > 0) {
        int barrier = std::min(e->selLast + 1 + spare, e->count - 1);
        for (int i : e->locked)
            if (i > e->selLast)
                barrier = std::min(barrier, i);
        dx = std::min(dx, e->points[barrier].x - 1 - e->points[e->selLast].x);
        dx = std::max(dx, (LONG)0);
    }
    if (!dx && !dy)
        return false;
    // All selected points are moved before any is deleted, because removePoint changes the indices
    // this loop runs over.
    for (int i = e->selFirst; i <= e->selLast; ++i) {
        e->points[i].x += dx;
        e->points[i].y += dy;
    }
    if (dx < 0) {
        // removePoint lowers selFirst on each pass, so the test looks at the new left neighbour
        // every time. An equal x counts as passed, which keeps the values strictly rising.
        while (e->selFirst > 0 && e->points[e->selFirst - 1].x >= e->points[e->selFirst].x) {
            removePoint(e, e->selFirst - 1);
            if (e->savedFirst > 0)
                --e->savedFirst;
        }
    } else if (dx > 0) {
        while (e->selLast < e->count - 1 && e->points[e->selLast + 1].x <= e->points[e->selLast].x)
            removePoint(e, e->selLast + 1);
    }
    return true;
}

// The tidy of EVM_NORMALIZE.
void normalize(EnvCtrl* e)
{
    // Raising the count brings in whatever entries the array holds there; the loop below drops
    // those that don't rise in x.
    e->count = std::min(std::max(e->count, e->minPoints), e->capacity);
    if (e->count < 1)
        return;
    e->points[0].x = e->xMin;
    e->points[e->count - 1].x = e->xMax;
    for (int i = 0; i < e->count; ++i) {
        e->points[i].x = std::min(std::max(e->points[i].x, e->xMin), e->xMax);
        // Drops following points until the next one lies to the right: x values 0, 50, 50, 100
        // lose the third.
        while (i + 1 < e->count && e->points[i + 1].x <= e->points[i].x) {
            memmove(e->points + i + 1, e->points + i + 2, sizeof(tEVPOINT) * (size_t)(e->count - i - 2));
            --e->count;
        }
    }
    // Set again because the former last point may have gone. With xMax 100 and x values 0, 120,
    // 100, the middle one is clamped to 100 and the last is dropped, so another point is now the
    // end.
    e->points[0].x = e->xMin;
    e->points[e->count - 1].x = e->xMax;
    e->locked.erase(std::remove_if(e->locked.begin(), e->locked.end(), [e](int i) { return i >= e->count; }),
                    e->locked.end());
    e->limits.erase(std::remove_if(e->limits.begin(), e->limits.end(),
                                   [e](const tEVPOINTLIMITS& l) { return l.index >= e->count; }),
                    e->limits.end());
    clearSelection(e);
}

// On success the curve is reset, even if the capacity stays the same, so callers lose their
// points. On failure nothing changes.
bool setCapacity(EnvCtrl* e, int capacity)
{
    if (capacity < EVM_FIRSTCAPACITY || capacity > EVM_LASTCAPACITY)
        return false;
    if (capacity != e->capacity || !e->points) {
        // The new array is obtained before the old one is freed, so a failed allocation leaves the
        // control with its former points and capacity.
        tEVPOINT* fresh = (tEVPOINT*)calloc((size_t)capacity, sizeof(tEVPOINT));
        if (!fresh)
            return false;
        free(e->points);
        e->points = fresh;
        e->capacity = capacity;
        // Keeps minPoints within the capacity after shrinking.
        e->minPoints = std::min(e->minPoints, capacity);
    }
    reset(e);
    return true;
}

// ---- Painting ----

void gridLines(HDC dc, int extent, int other, int divisions, bool halfOnly, bool horizontal)
{
    std::vector<int> at;
    if (divisions <= 0) {
        at.push_back(extent / 2);
        if (!halfOnly) {
            at.push_back(extent / 4);
            at.push_back(extent * 3 / 4);
        }
    } else {
        // Spreads the lines over extent - 1 so that the last one is still visible. An extent of
        // 101 with 4 divisions gives 0, 25, 50, 75 and 100. halfOnly has no effect on this branch.
        const int last = std::max(extent - 1, 0);
        for (int k = 0; k <= divisions; ++k)
            at.push_back((int)((LONGLONG)k * last / divisions));
    }
    for (int v : at) {
        if (horizontal) {
            MoveToEx(dc, 0, v, nullptr);
            LineTo(dc, other, v);
        } else {
            MoveToEx(dc, v, 0, nullptr);
            LineTo(dc, v, other);
        }
    }
}

void paintBackground(EnvCtrl* e, HDC dc)
{
    const int w = width(e), h = height(e);
    RECT all{0, 0, w, h};
    bool drawn = false;
    if (e->background) {
        BITMAP bm{};
        // A handle that GetObject can't read, or an empty bitmap, falls through to the plain class
        // brush.
        if (GetObjectA(e->background, sizeof(bm), &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
            HDC src = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(src, e->background);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, w, h, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            // The bitmap is taken out of the memory DC before that DC is deleted, so it is free to
            // be selected again at the next paint.
            SelectObject(src, old);
            DeleteDC(src);
            drawn = true;
        }
    }
    if (!drawn)
        FillRect(dc, &all, (HBRUSH)GetClassLongPtrA(e->window, GCLP_HBRBACKGROUND));
    const DWORD style = (DWORD)GetWindowLongA(e->window, GWL_STYLE) & kGridStyleMask;
    // The diagonal and the resting marker are drawn inside this block too, so a control without a
    // grid shows neither.
    if (style != kNoGrid) {
        HPEN pen = CreatePen(PS_SOLID, 1, e->gridColor);
        HGDIOBJ old = SelectObject(dc, pen);
        gridLines(dc, h, w, e->hDivisions, style == kHalfGrid, true);
        gridLines(dc, w, h, e->vDivisions, style == kHalfGrid, false);
        SelectObject(dc, old);
        DeleteObject(pen);
        if (e->diagonal) {
            HPEN dots = CreatePen(PS_DOT, 1, e->gridColor);
            old = SelectObject(dc, dots);
            // Opaque mode fills the gaps between the dots with the window colour, so the diagonal
            // reads on top of a background bitmap.
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            SetBkMode(dc, OPAQUE);
            MoveToEx(dc, 0, h - 1, nullptr);
            LineTo(dc, w - 1, 0);
            SelectObject(dc, old);
            DeleteObject(dots);
        }
        if (e->markerMode && e->enabled) {
            RECT line{markerPx(e, e->marker), 0, markerPx(e, e->marker) + 2, h};
            HBRUSH mark = CreateSolidBrush(YqGetUIColor(kMarkColour));
            FillRect(dc, &line, mark);
            DeleteObject(mark);
        }
    }
    // DrawFocusRect inverts pixels, so it must be drawn once, over a freshly painted background.
    if (GetFocus() == e->window)
        DrawFocusRect(dc, &all);
}

void paintCurve(EnvCtrl* e, HDC dc)
{
    // In this mode a black pen inverts what lies under it, so the curve stays visible on light and
    // dark backgrounds alike. A pixel drawn twice returns to its former colour.
    const int oldRop = SetROP2(dc, R2_NOTXORPEN);
    // The null brush leaves the inside of the point boxes untouched, so the background shows
    // through.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HPEN mark = CreatePen(PS_SOLID, 1, YqGetUIColor(kMarkColour));
    for (int i = 0; i < e->count; ++i) {
        const POINT c = pixelOf(e, i);
        const bool selected = hasSelection(e) && i >= e->selFirst && i <= e->selLast;
        SelectObject(dc, selected ? (HGDIOBJ)mark : GetStockObject(BLACK_PEN));
        Rectangle(dc, c.x - kHitHalf, c.y - kHitHalf, c.x + kHitHalf, c.y + kHitHalf);
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int i = 0; i + 1 < e->count; ++i) {
        const POINT a = pixelOf(e, i), b = pixelOf(e, i + 1);
        MoveToEx(dc, a.x, a.y, nullptr);
        // LineTo leaves out its end pixel. At an inner joint the next segment draws that pixel, so
        // it is inverted once; the last segment has no successor and runs one pixel further.
        LineTo(dc, i + 2 == e->count ? b.x + 1 : b.x, b.y);
    }
    if (e->bandActive && e->bandCorner.x >= 0) {
        RECT band{std::min(e->bandAnchor.x, e->bandCorner.x), std::min(e->bandAnchor.y, e->bandCorner.y),
                  std::max(e->bandAnchor.x, e->bandCorner.x) + 1, std::max(e->bandAnchor.y, e->bandCorner.y) + 1};
        DrawFocusRect(dc, &band);
    }
    if (e->markerDrag) {
        RECT line{e->markerDragPx, 0, e->markerDragPx + 2, height(e)};
        // Drawn in addition to the marker at its old place, which paintBackground still shows
        // until the release.
        SetROP2(dc, R2_XORPEN);
        SelectObject(dc, GetStockObject(NULL_PEN));
        HBRUSH b = CreateSolidBrush(YqGetUIColor(kMarkColour));
        SelectObject(dc, b);
        // With a null pen, Rectangle falls one pixel short at the right and the bottom, hence the
        // + 1 on both.
        Rectangle(dc, line.left, line.top, line.right + 1, line.bottom + 1);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        DeleteObject(b);
    }
    // The old objects go back first, since a pen still selected into a DC must not be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(mark);
    SetROP2(dc, oldRop);
}

void paintAll(EnvCtrl* e, HDC target)
{
    // An empty client area still asks for a 1 by 1 buffer. A disabled control shows the background
    // without its curve.
    paintBuffered(target, std::max(width(e), 1), std::max(height(e), 1), [e](HDC dc) {
        paintBackground(e, dc);
        if (e->enabled && IsWindowEnabled(e->window))
            paintCurve(e, dc);
    });
}

// ---- Mouse ----

void startDrag(EnvCtrl* e, int point, POINT p)
{
    // A press on a selected point drags the whole block; any other point is dragged alone and
    // leaves the selection as it is. Locks within a block are not tested here but at each step in
    // moveBlock.
    const bool inBlock = hasSelection(e) && point >= e->selFirst && point <= e->selLast;
    if (!inBlock) {
        if (isLocked(e, point)) {
            beep();
            return;
        }
        // cancelDrag restores from this copy, so it must be taken before the first move.
        e->saved.assign(1, e->points[point]);
        e->savedFirst = point;
        e->dragPoint = point;
        SetCursor(YqGetUICursor(kCursorPoint));
    } else {
        e->blockMove = true;
        e->moveAnchor = p;
        e->saved.assign(e->points + e->selFirst, e->points + e->selLast + 1);
        e->savedFirst = e->selFirst;
        SetCursor(YqGetUICursor(kCursorBlock));
    }
    // pointerMove and leftRelease take a held capture as the sign of a running drag, and it keeps
    // mouse messages coming when the pointer leaves the window.
    SetCapture(e->window);
}

// Tests the targets in a fixed order: point, marker, segment, then empty space, which starts a
// rubber band. A box lying on the marker line is therefore gripped as a point.
void leftPress(EnvCtrl* e, POINT p, bool twice)
{
    if (e->readOnly) {
        beep();
        return;
    }
    SetFocus(e->window);
    const int point = hitPoint(e, p);
    if (point >= 0) {
        if (twice) {
            deletePoint(e, point);
            repaint(e);
            post(e->selNotify, EVM_SETSELNOTIFY, pairOf(point, 0));
            return;
        }
        startDrag(e, point, p);
        return;
    }
    if (twice)
        return;
    if (hitMarker(e, p)) {
        e->markerDrag = true;
        e->markerDragPx = p.x;
        SetCapture(e->window);
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        repaint(e);
        return;
    }
    const int segment = hitSegment(e, p);
    if (segment < 0) {
        clearSelection(e);
        e->bandActive = true;
        e->bandAnchor = p;
        e->bandCorner = POINT{-1, 0};
        SetCapture(e->window);
        repaint(e);
        return;
    }
    // When the least number of points equals the capacity, none can be added. The segment is
    // dragged instead, by selecting its two ends, which must happen before startDrag so that it
    // sees the point as part of a block.
    if (e->minPoints >= e->capacity) {
        e->selFirst = segment;
        e->selLast = segment + 1;
        e->segmentPair = true;
        startDrag(e, segment, p);
        repaint(e);
        return;
    }
    const int added = insertAt(e, p);
    if (added < 0)
        return;
    repaint(e);
    // The same press goes on to drag the new point. If it fell inside the selected block, insertAt
    // has made it part of that block and the whole block is dragged.
    startDrag(e, added, p);
}

POINT clampToClient(const EnvCtrl* e, POINT p)
{
    // With the capture held, the pointer may be far outside or at negative coordinates. The inner
    // max keeps the upper bound at 0 for an empty client area.
    p.x = std::min(std::max(p.x, (LONG)0), (LONG)std::max(width(e) - 1, 0));
    p.y = std::min(std::max(p.y, (LONG)0), (LONG)std::max(height(e) - 1, 0));
    return p;
}

// The value under the pointer, or the dragged point's value once it moved
// there, limited to the value rectangle.
void notifyValue(EnvCtrl* e, POINT p)
{
    // The selection posts during a drag are made further down, so without a value receiver they
    // don't go out either.
    if (!e->valueNotify)
        return;
    LONG x, y;
    if (e->dragPoint >= 0 && e->dragPoint < e->count) {
        x = e->points[e->dragPoint].x;
        y = e->points[e->dragPoint].y;
        if (!e->quietDrag)
            notifyDragged(e, e->dragPoint);
    } else {
        x = fromPx(e, p.x);
        y = fromPy(e, p.y);
    }
    x = std::min(std::max(x, e->xMin), e->xMax);
    y = std::min(std::max(y, e->yMin), e->yMax);
    post(e->valueNotify, EVM_SETVALUENOTIFY, pairOf((int)x, (int)y));
}

void pointerMove(EnvCtrl* e, POINT p)
{
    if (GetCapture() != e->window) {
        notifyValue(e, p);
        return;
    }
    if (e->blockMove) {
        // Both pixels are mapped before subtracting, so the step is a whole number of value units
        // and may well be 0 for a small movement.
        const LONG dx = fromPx(e, p.x) - fromPx(e, e->moveAnchor.x);
        const LONG dy = fromPy(e, p.y) - fromPy(e, e->moveAnchor.y);
        const LONG beforeX = e->points[e->selFirst].x, beforeY = e->points[e->selFirst].y;
        if (moveBlock(e, dx, dy, ctrlDown())) {
            // The anchor follows only on an axis that really moved, so small movements add up. At
            // 3 pixels per unit, two moves of one pixel do nothing and the third moves the block
            // by one unit.
            if (e->points[e->selFirst].x != beforeX)
                e->moveAnchor.x = p.x;
            if (e->points[e->selFirst].y != beforeY)
                e->moveAnchor.y = p.y;
            repaint(e);
        }
    } else if (e->markerDrag) {
        e->markerDragPx = clampToClient(e, p).x;
        repaint(e);
    } else if (e->bandActive) {
        e->bandCorner = clampToClient(e, p);
        repaint(e);
    } else if (e->dragPoint >= 0 && e->dragPoint < e->count) {
        // Clamping the pixel first keeps y inside the value range, which placePoint itself doesn't
        // enforce.
        const POINT c = clampToClient(e, p);
        placePoint(e, e->dragPoint, fromPx(e, c.x), fromPy(e, c.y));
        repaint(e);
    }
    notifyValue(e, p);
}

void endDrag(EnvCtrl* e)
{
    // All drag state is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That
    // handler then finds no drag and has nothing left to undo or repaint.
    e->saved.clear();
    e->savedFirst = -1;
    e->dragPoint = -1;
    e->blockMove = e->bandActive = e->markerDrag = false;
    e->bandCorner.x = -1;
    if (e->segmentPair) {
        clearSelection(e);
        e->segmentPair = false;
    }
    if (GetCapture() == e->window)
        ReleaseCapture();
}

// The block of a rubber band: from the first point inside it to the last
// point within its height before the first point right of it.
void selectBand(EnvCtrl* e)
{
    clearSelection(e);
    if (e->bandCorner.x < 0)
        return;
    const RECT band{std::min(e->bandAnchor.x, e->bandCorner.x), std::min(e->bandAnchor.y, e->bandCorner.y),
                    std::max(e->bandAnchor.x, e->bandCorner.x), std::max(e->bandAnchor.y, e->bandCorner.y)};
    for (int i = 0; i < e->count; ++i) {
        const POINT c = pixelOf(e, i);
        // Stopping here relies on the points rising in x.
        if (c.x > band.right)
            break;
        if (c.x >= band.left && c.y >= band.top && c.y <= band.bottom) {
            if (e->selFirst < 0)
                e->selFirst = i;
            // The selection is one unbroken range, so points above or below the band are taken in
            // when they lie between two hits: if 2 and 4 are inside and 3 is not, the result is 2
            // to 4.
            e->selLast = i;
        }
    }
}

void leftRelease(EnvCtrl* e, POINT p)
{
    // Without the capture no drag is running, for example after a right click ended it.
    if (GetCapture() != e->window)
        return;
    // leftPress starts no drag in read-only mode, so this applies when the mode was switched on
    // during one. The points stay where the drag had brought them.
    if (e->readOnly) {
        beep();
        endDrag(e);
        repaint(e);
        return;
    }
    // Taken now because endDrag resets both indices it may come from. For a block it is the first
    // selected point.
    const int dragged = e->dragPoint >= 0 ? e->dragPoint : e->selFirst;
    if (e->markerDrag) {
        e->markerDrag = false;
        // The marker itself changes only here; during the drag just its pixel column moved. In
        // marker mode the curve is then cut to the new position.
        e->marker = std::min(std::max(markerFromPx(e, clampToClient(e, p).x), e->xMin), e->xMax);
        if (e->markerMode)
            endAtMarker(e);
        endDrag(e);
        repaint(e);
        post(e->markerNotify, EVM_SETMARKERNOTIFY, (LPARAM)e->marker);
        return;
    }
    if (e->bandActive) {
        selectBand(e);
        endDrag(e);
        repaint(e);
        return;
    }
    // The posts must come before endDrag, which clears segmentPair and the selection they are
    // built from. A segment is reported by its left point, given twice.
    if (e->segmentPair)
        post(e->selNotify, EVM_SETSELNOTIFY, pairOf(dragged, dragged));
    else if (e->blockMove)
        notifySelection(e);
    else
        notifyDragged(e, dragged);
    endDrag(e);
    repaint(e);
}

void rightPress(EnvCtrl* e, POINT p, bool twice)
{
    // A right press during a drag ends it and keeps the points as they are, whereas Escape puts
    // them back through cancelDrag.
    if (GetCapture() == e->window) {
        e->bandActive = false;
        e->bandCorner.x = -1;
        endDrag(e);
        repaint(e);
        return;
    }
    const int point = hitPoint(e, p);
    if (point < 0) {
        beep();
        return;
    }
    if (twice)
        return;
    if (e->readOnly)
        beep();
    else
        deletePoint(e, point);
    repaint(e);
    // selFirst is read after the deletion and may have shifted, while point is still the index
    // that was pressed.
    post(e->selNotify, EVM_SETSELNOTIFY, pairOf(e->selFirst, point));
}

// ---- Keys ----

void cancelDrag(EnvCtrl* e)
{
    if (e->blockMove || e->dragPoint >= 0) {
        const int first = e->savedFirst;
        // The count is checked so that nothing is written past the valid points. Points that a
        // block deleted while passing them do not come back.
        if (first >= 0 && first + (int)e->saved.size() <= e->count) {
            for (size_t i = 0; i < e->saved.size(); ++i)
                e->points[first + (int)i] = e->saved[i];
        }
    }
    // The flags are cleared while the capture stays with the window; envelopeProc releases it when
    // the Escape key comes up.
    e->bandActive = e->markerDrag = false;
    e->bandCorner.x = -1;
    e->saved.clear();
    e->dragPoint = -1;
    e->blockMove = false;
    repaint(e);
    post(e->selNotify, EVM_SETSELNOTIFY, (LPARAM)-1);
}

void selectSingle(EnvCtrl* e, int i)
{
    e->selFirst = e->selLast = i;
    e->selGrowsLeft = false;
}

// The block grows and shrinks at one end. From 3 to 3, Left gives 2 to 3 growing left, Right gives
// 3 to 3 again, and another Right gives 3 to 4 growing right. With nothing selected, Left starts
// at the last point and Right at the first.
void shiftArrow(EnvCtrl* e, bool left)
{
    if (!hasSelection(e)) {
        selectSingle(e, left ? e->count - 1 : 0);
        return;
    }
    if (left) {
        if (e->selFirst == e->selLast || e->selGrowsLeft) {
            e->selFirst = std::max(e->selFirst - 1, 0);
            e->selGrowsLeft = true;
        } else {
            --e->selLast;
        }
        return;
    }
    if (e->selFirst < e->selLast && e->selGrowsLeft) {
        ++e->selFirst;
        if (e->selFirst > e->selLast) {
            std::swap(e->selFirst, e->selLast);
            e->selGrowsLeft = false;
        }
    } else {
        e->selLast = std::min(e->selLast + 1, e->count - 1);
        e->selGrowsLeft = false;
    }
}

void keyDown(EnvCtrl* e, WPARAM vk, LPARAM lp)
{
    const bool ctrl = ctrlDown(), shift = shiftDown();
    const bool dragging = GetCapture() == e->window;
    // The control asks for Tab through WM_GETDLGCODE, so it has to move the dialog focus itself.
    // This and Escape come before the read-only test, so both work there too.
    if (vk == VK_TAB && !ctrl) {
        PostMessageA(GetParent(e->window), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return;
    }
    if (vk == VK_ESCAPE) {
        if (dragging)
            cancelDrag(e);
        else
            PostMessageA(GetParent(e->window), WM_KEYDOWN, vk, lp);
        return;
    }
    if (e->readOnly) {
        beep();
        return;
    }
    bool changed = false, notify = false;
    switch (vk) {
    // Plain Tab has left already, so this is Ctrl+Tab: it steps one point on, or back with Shift,
    // and wraps at both ends.
    case VK_TAB:
        if (!hasSelection(e))
            selectSingle(e, shift ? e->count - 1 : 0);
        else if (shift)
            selectSingle(e, e->selFirst == 0 ? e->count - 1 : e->selFirst - 1);
        else
            selectSingle(e, e->selLast >= e->count - 1 ? 0 : e->selLast + 1);
        changed = notify = true;
        break;
    case VK_HOME:
    case VK_END:
        if (shift && hasSelection(e)) {
            if (vk == VK_HOME)
                e->selFirst = 0;
            else
                e->selLast = e->count - 1;
            changed = notify = true;
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // During a point drag the arrows push the mouse cursor by one pixel. The mouse move this
        // causes then places the point through pointerMove, under the same rules as a drag by
        // hand.
        if (dragging && e->dragPoint >= 0) {
            POINT c{};
            GetCursorPos(&c);
            ScreenToClient(e->window, &c);
            c.x += vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0;
            c.y += vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : 0;
            c = clampToClient(e, c);
            ClientToScreen(e->window, &c);
            SetCursorPos(c.x, c.y);
        } else if (ctrl && hasSelection(e)) {
            const LONG dx = vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0;
            // The sign is opposite to that of the cursor movement above, because values grow
            // upwards.
            const LONG dy = vk == VK_UP ? 1 : vk == VK_DOWN ? -1 : 0;
            moveBlock(e, dx, dy, true);
            changed = notify = true;
        } else if (shift && (vk == VK_LEFT || vk == VK_RIGHT)) {
            shiftArrow(e, vk == VK_LEFT);
            changed = notify = true;
        }
        break;
    case VK_INSERT:
        if (hasSelection(e)) {
            const POINT last = pixelOf(e, e->selLast);
            // The new point goes 10 pixels right of and one above the last selected one. insertAt
            // leaves selLast alone, as the new index is higher, so the selection is widened by one
            // here.
            const int added = insertAt(e, POINT{last.x + 10, last.y - 1});
            if (added >= 0)
                e->selLast = std::min(e->selLast + 1, e->count - 1);
            changed = notify = true;
        } else {
            beep();
        }
        break;
    case VK_DELETE:
        if (hasSelection(e) && e->selFirst > 0 && e->selLast < e->count - 1 && canDelete(e, e->selLast)) {
            // Running from the right keeps the lower indices valid, and the start is copied
            // because deletePoint changes the selection. With 6 points, minPoints 4 and 1 to 4
            // selected, points 4 and 3 go and the loop stops at 2.
            for (int i = e->selLast, first = e->selFirst; i >= first; --i)
                if (!canDelete(e, i) || !deletePoint(e, i))
                    break;
            changed = notify = true;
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
            // Selecting or clearing all repaints but posts no selection notification.
            changed = true;
        }
        break;
    default: break;
    }
    if (changed)
        repaint(e);
    if (notify)
        notifySelection(e);
}

// ---- Private messages ----

LRESULT setLimit(EnvCtrl* e, WPARAM index, LONG value, bool isX, bool isLow)
{
    if ((int)index < 0 || (int)index > e->count)
        return 0;
    tEVPOINTLIMITS* l = limitsOf(e, (int)index);
    if (!l) {
        // A new entry is open on both sides, so setting one end leaves the other free: a lower y
        // limit of 10 alone allows 10 up to LONG_MAX. The point isn't moved until it is next
        // dragged or its block is moved.
        tEVPOINTLIMITS fresh{(LONG)index, 0, 0, LONG_MIN, LONG_MAX, LONG_MIN, LONG_MAX};
        e->limits.push_back(fresh);
        l = &e->limits.back();
    }
    if (isX) {
        l->xLimited = 1;
        (isLow ? l->xLow : l->xHigh) = value;
    } else {
        l->yLimited = 1;
        (isLow ? l->yLow : l->yHigh) = value;
    }
    return 1;
}

// The points keep their values when a bound changes; just their pixels differ, as these are worked
// out at each use.
LRESULT setBound(EnvCtrl* e, LONG* bound, WPARAM redraw, LPARAM value)
{
    *bound = (LONG)value;
    redrawIf(e, redraw);
    return value;
}

// T is deduced from both arguments, so a caller must cast the value to the exact type of the
// field.
template <class T>
void setShown(EnvCtrl* e, T& field, T value)
{
    if (field != value) {
        field = value;
        repaint(e);
    }
}

LRESULT privateMessage(EnvCtrl* e, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case EVM_RESET:
        if (!e->points)
            return 0;
        reset(e);
        redrawIf(e, wp);
        return 1;
    case EVM_SETCAPACITY:
        if (!setCapacity(e, (int)lp))
            return 0;
        redrawIf(e, wp);
        return e->capacity;
    case EVM_GETCAPACITY: return e->capacity;
    case EVM_GETPOINTS: {
        if (!e->points || !lp)
            return 0;
        // wp is the room in the caller's buffer, counted in points. Comparing as WPARAM keeps a
        // huge value from turning negative.
        const int n = std::min(e->count, (int)std::min<WPARAM>(wp, (WPARAM)e->count));
        memcpy((void*)lp, e->points, sizeof(tEVPOINT) * (size_t)n);
        return n;
    }
    case EVM_SETPOINTS: {
        const int n = (int)std::min<WPARAM>(wp, (WPARAM)e->capacity);
        if (n < 2 || !lp || !e->points)
            return 0;
        memcpy(e->points, (const void*)lp, sizeof(tEVPOINT) * (size_t)n);
        e->count = n;
        // The ends are pinned to the bounds or the marker, while the x values between them are
        // taken as given. The caller must pass them rising or follow up with EVM_NORMALIZE.
        e->points[0].x = e->xMin;
        if (e->markerMode)
            endAtMarker(e);
        else
            e->points[n - 1].x = e->xMax;
        clearSelection(e);
        repaint(e);
        // May be less than the number passed in, since endAtMarker can drop points.
        return e->count;
    }
    case EVM_GETYMIN: return e->yMin;
    case EVM_GETYMAX: return e->yMax;
    case EVM_GETXMIN: return e->xMin;
    case EVM_GETXMAX: return e->xMax;
    case EVM_SETYMIN: return setBound(e, &e->yMin, wp, lp);
    case EVM_SETYMAX: return setBound(e, &e->yMax, wp, lp);
    case EVM_SETXMIN: return setBound(e, &e->xMin, wp, lp);
    case EVM_SETXMAX: return setBound(e, &e->xMax, wp, lp);
    case EVM_SETBACKGROUND:
        // The control takes over the bitmap and frees the one it replaces. Passing the same handle
        // again must not delete it.
        if (e->background && e->background != (HBITMAP)lp)
            DeleteObject(e->background);
        e->background = (HBITMAP)lp;
        InvalidateRect(e->window, nullptr, FALSE);
        return 0;
    case EVM_SETMINPOINTS:
        if ((int)lp < 2 || (int)lp > e->capacity)
            return 0;
        e->minPoints = (int)lp;
        redrawIf(e, wp);
        return e->minPoints;
    case EVM_GETMINPOINTS: return e->minPoints;
    case EVM_LOCKPOINT: {
        const int i = (int)lp;
        if (i < 0 || i > e->count)
            return 0;
        // Erased first in both cases, so an index is never listed twice; a zero wp thus unlocks.
        e->locked.erase(std::remove(e->locked.begin(), e->locked.end(), i), e->locked.end());
        if (wp)
            e->locked.push_back(i);
        return 1;
    }
    case EVM_SETSELNOTIFY:
        e->quietDrag = wp != 0;
        e->selNotify = (HWND)lp;
        return 1;
    case EVM_SETPOINTYMIN: return setLimit(e, wp, (LONG)lp, false, true);
    case EVM_SETPOINTYMAX: return setLimit(e, wp, (LONG)lp, false, false);
    case EVM_SETPOINTXMIN: return setLimit(e, wp, (LONG)lp, true, true);
    case EVM_SETPOINTXMAX: return setLimit(e, wp, (LONG)lp, true, false);
    case EVM_CLEARPOINTLIMITS: {
        const size_t before = e->limits.size();
        e->limits.erase(std::remove_if(e->limits.begin(), e->limits.end(),
                                       [wp](const tEVPOINTLIMITS& l) { return l.index == (LONG)wp; }),
                        e->limits.end());
        return e->limits.size() != before ? 1 : 0;
    }
    case EVM_SETVALUENOTIFY: e->valueNotify = (HWND)lp; return 1;
    case EVM_SETDIAGONAL: setShown(e, e->diagonal, wp != 0); return 0;
    case EVM_SETGRIDCOLOR: setShown(e, e->gridColor, (COLORREF)lp); return 0;
    case EVM_SETBKCOLOR: {
        HBRUSH brush = CreateSolidBrush((COLORREF)lp);
        if (brush) {
            // The class gets the new brush before the old one is deleted, so it never refers to a
            // freed brush.
            SetClassLongPtrA(e->window, GCLP_HBRBACKGROUND, (LONG_PTR)brush);
            if (gBackgroundBrush)
                DeleteObject(gBackgroundBrush);
            gBackgroundBrush = brush;
        }
        repaint(e);
        return 0;
    }
    case EVM_SETHDIVISIONS: setShown(e, e->hDivisions, (int)lp); return 0;
    case EVM_SETVDIVISIONS: setShown(e, e->vDivisions, (int)lp); return 0;
    case EVM_SETCTRLFORX: setShown(e, e->ctrlForX, wp != 0); return 0;
    case EVM_SETREADONLY: e->readOnly = wp != 0; return 1;
    case EVM_NORMALIZE:
        if (!e->points)
            return 0;
        normalize(e);
        return 1;
    case EVM_SETMARKERMODE:
        if (e->markerMode != (wp != 0)) {
            e->markerMode = wp != 0;
            // Switching the mode either way puts the marker at xMax, so a position set earlier is
            // lost. EVM_SETMARKER has to follow EVM_SETMARKERMODE to take effect.
            e->marker = e->xMax;
            repaint(e);
        }
        return 0;
    case EVM_SETMARKER:
        e->marker = (LONG)lp;
        if (e->markerMode) {
            endAtMarker(e);
            repaint(e);
        }
        return 0;
    case EVM_SETMARKERNOTIFY: e->markerNotify = (HWND)lp; return 1;
    case EVM_GETMARKER:
        if (lp)
            *(LONG*)lp = e->marker;
        return 0;
    default: return 0;
    }
}

void destroyRecord(HWND w, EnvCtrl* e)
{
    // Cleared first, so that messages arriving from here on find no record and go to the default
    // handling.
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    free(e->points);
    if (e->background)
        DeleteObject(e->background);
    delete e;
}

// The casts to short keep the sign: a pointer one pixel left of the window, sent as 0xFFFF,
// becomes -1 and not 65535.
POINT pointOf(LPARAM lp) { return POINT{(short)LOWORD(lp), (short)HIWORD(lp)}; }

LRESULT CALLBACK envelopeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    EnvCtrl* e = envOf(w);
    if (msg == WM_CREATE) {
        e = new (std::nothrow) EnvCtrl;
        // Returning -1 from WM_CREATE makes the window creation fail.
        if (!e)
            return -1;
        e->window = w;
        e->gridColor = YqGetUIColor(kGridColour);
        GetClientRect(w, &e->client);
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)e);
        if (!setCapacity(e, 2)) {
            destroyRecord(w, e);
            return -1;
        }
        return 0;
    }
    // Windows sends some messages before WM_CREATE and after WM_DESTROY, when there is no record.
    if (!e)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        // Done while the record is alive, because releasing the capture calls this procedure again
        // with WM_CAPTURECHANGED.
        if (GetCapture() == w)
            ReleaseCapture();
        destroyRecord(w, e);
        return 0;
    // No repaint is needed, since the class is registered to redraw on changes of width or height.
    case WM_SIZE: GetClientRect(w, &e->client); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintAll(e, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintAll(e, (HDC)wp); return 0;
    // Nothing is erased, because the buffered paint covers the whole area and an erase would
    // flicker.
    case WM_ERASEBKGND: return 0;
    case WM_SETFONT:
        e->font = (HFONT)wp;
        return 0;
    case WM_GETFONT: return (LRESULT)e->font;
    case WM_GETDLGCODE: return GetFocus() == w ? kDlgCodeFocused : DLGC_WANTTAB;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: repaint(e); return 0;
    case WM_ENABLE:
        e->enabled = wp != 0;
        repaint(e);
        return 0;
    case WM_SETCURSOR:
        // While the capture is held, the cursor chosen at the start of the drag stays.
        if (LOWORD(lp) == HTCLIENT && GetCapture() != w) {
            const POINT p = messagePoint(w);
            const int point = hitPoint(e, p);
            HCURSOR c;
            if (point >= 0)
                c = isLocked(e, point) ? LoadCursorA(nullptr, IDC_ARROW) : YqGetUICursor(kCursorPoint);
            else if (hitSegment(e, p) >= 0)
                c = YqGetUICursor(kCursorSegment);
            else if (hitMarker(e, p))
                c = LoadCursorA(nullptr, IDC_SIZEWE);
            else
                c = LoadCursorA(nullptr, IDC_ARROW);
            SetCursor(c);
            return 1;
        }
        break;
    case WM_LBUTTONDOWN: leftPress(e, pointOf(lp), false); return 0;
    case WM_LBUTTONDBLCLK: leftPress(e, pointOf(lp), true); return 0;
    case WM_MOUSEMOVE: pointerMove(e, pointOf(lp)); return 0;
    case WM_LBUTTONUP: leftRelease(e, pointOf(lp)); return 0;
    case WM_RBUTTONDOWN: rightPress(e, pointOf(lp), false); return 0;
    case WM_RBUTTONDBLCLK: rightPress(e, pointOf(lp), true); return 0;
    case WM_CAPTURECHANGED:
        // Reached with a drag still active when something other than endDrag took or released the
        // capture. The drag is dropped and moved points stay where they are.
        if ((HWND)lp != w && (e->dragPoint >= 0 || e->blockMove || e->bandActive || e->markerDrag)) {
            e->saved.clear();
            e->dragPoint = -1;
            e->blockMove = e->bandActive = e->markerDrag = false;
            e->bandCorner.x = -1;
            repaint(e);
        }
        return 0;
    case WM_KEYDOWN: keyDown(e, wp, lp); return 0;
    case WM_KEYUP:
        if (wp == VK_ESCAPE && GetCapture() == w)
            ReleaseCapture();
        return 0;
    default:
        if (msg >= EVM_RESET && msg <= EVM_GETMARKER)
            return privateMessage(e, msg, wp, lp);
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool Envelope_RegisterClass(HINSTANCE instance, const char* className)
{
    // CS_DBLCLKS is needed for the double-click messages that delete points, and the redraw styles
    // repaint after WM_SIZE, which just records the new size.
    return registerClassOf(instance, className, envelopeProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                           sizeof(LONG_PTR), (HBRUSH)(COLOR_WINDOW + 1));
}

void Envelope_UnregisterClass(HINSTANCE instance, const char* className)
{
    UnregisterClassA(className, instance);
    if (gBackgroundBrush) {
        DeleteObject(gBackgroundBrush);
        gBackgroundBrush = nullptr;
    }
}

bool registerEnvelope(HINSTANCE instance) { return Envelope_RegisterClass(instance, YQKRN_ENVELOPE_CLASS); }
void unregisterEnvelope(HINSTANCE instance) { Envelope_UnregisterClass(instance, YQKRN_ENVELOPE_CLASS); }

}  // namespace controls
}  // namespace talunk
