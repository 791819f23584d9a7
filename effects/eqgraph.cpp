// eqgraph.cpp - the EQ's band graph control: the handles of the owner's
// records drawn over the owner's picture, and their editing by mouse, keys
// and context menu.
#include "eqgraph.h"

#include <windowsx.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <classfactory.h>
#include <yqcorv1.h>

#include "controlset.h"

namespace corv {

const char kEqGraphClass[] = "YqEQ:Control";

namespace {

// addData answers 0 and leaves the list alone once this many records are attached.
constexpr size_t kMaxRecords = 4096;
// Pixels to each side of a handle, with the right and bottom edges left out: a handle at x = 100
// is hit from 93 to 106.
constexpr int kHitBox = 7;
constexpr int kLineNear = 5;
// Must not be 0, the value TrackPopupMenu returns when the menu is closed without a choice.
constexpr UINT kMenuEnable = 5011, kMenuReset = 5012, kMenuLowShelf = 5013, kMenuBand = 5014, kMenuHighShelf = 5015;

// Set by hover during the hit test and turned into a cursor by WM_SETCURSOR.
enum Hover { kHoverNone = 0, kHoverHandle = 1, kHoverLine = 2, kHoverSelected = 3 };

// One per window, made in WM_CREATE and deleted in WM_DESTROY. The records belong to the owner and
// are edited in place; of their contents only the undo copy is allocated and freed here.
struct GraphState {
    HWND window = nullptr;
    int width = 0, height = 0;
    RECT plot{0, 0, 0, 0};
    LONG xOrigin = 0, xRange = 0;
    // Set once the owner fixes the range by message; recomputeRange then leaves origin and range
    // alone.
    bool rangeSet = false;
    HDC cellDC = nullptr;
    HBITMAP cells = nullptr;
    HGDIOBJ oldCell = nullptr;
    // Set on the first attempt, successful or not, so a failed bitmap is not tried again at every
    // paint.
    bool cellsTried = false;
    EqGraphDrawCallback callback = nullptr;
    LPARAM callbackValue = 0;
    // The last point tested by hover. The start value lies far outside the window, so the first
    // real point always counts as new.
    POINT lastHit{-32768, -32768};
    int hover = kHoverNone;
    // Index of the record that the mouse and keys work on. Hovering changes it as well as
    // pressing.
    size_t current = 0;
    // The anchor stays put while the active end moves; start and count are derived from the two.
    // The indices refer to the current record and must follow when its handles are inserted or
    // removed.
    int selStart = 0, selCount = 0, selAnchor = 0, selActive = 0;
    POINT press{0, 0};       // the pointer where the drag started
    POINT dragOffset{0, 0};  // the handle's drawn point less the press
    // Index of the handle being dragged; -1 means no drag is running.
    int dragged = -1;
    // The handle's value at the press, which the Alt drag counts from.
    float dragValue = 0;
    DWORD flags = 0;
    std::vector<EqGraphData*> records;
    HFONT font = nullptr;
    SIZE glyph{0, 0};
    // Not terminated by a zero, so it is drawn with explicit lengths.
    char glyphs[14] = {};
};

// Null before WM_CREATE has stored the state and after destroy has cleared it; graphProc then
// falls back to the default handling.
GraphState* stateOf(HWND w) { return reinterpret_cast<GraphState*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

void beep() { MessageBeep(MB_OK); }

LONG limit(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Accepts its bounds in either order, unlike limit, so a record may have its gain or value range
// upside down.
float limitF(float v, float a, float b)
{
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

EqGraphData* currentRecord(GraphState* s)
{
    return s->current < s->records.size() ? s->records[s->current] : nullptr;
}

// Sent, not posted: the owner's handler runs before this returns. The command comes from the
// record rather than the window, so an owner can tell several records in one graph apart.
void notify(GraphState* s, const EqGraphData* d, WORD code)
{
    HWND parent = GetParent(s->window);
    if (parent && d)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(d->command), code), reinterpret_cast<LPARAM>(s->window));
}

void repaintNow(GraphState* s)
{
    InvalidateRect(s->window, nullptr, FALSE);
    // Paints at once instead of waiting for the queue to empty, so a drag stays visible while
    // mouse messages keep coming.
    UpdateWindow(s->window);
}

// The shared axis covers every record: ranges of 0 to 100 and -50 to 80 give origin -50 and range
// 150.
void recomputeRange(GraphState* s)
{
    if (s->rangeSet || s->records.empty())
        return;
    LONG lo = s->records[0]->xMinimum, hi = s->records[0]->xMaximum;
    for (const EqGraphData* d : s->records) {
        lo = d->xMinimum < lo ? d->xMinimum : lo;
        hi = d->xMaximum > hi ? d->xMaximum : hi;
    }
    s->xOrigin = lo;
    s->xRange = hi - lo;
}

POINT pointOf(const GraphState* s, const EqGraphData& d, const EqGraphHandle& h)
{
    return EqGraph_PointOf(s->plot, s->xOrigin, s->xRange, d, h);
}

// The first handle of a record within the hit box of a point, or -1.
int hitHandle(const GraphState* s, const EqGraphData& d, POINT p)
{
    // Both limits are needed to stay inside the handle array, as count alone is the owner's
    // figure.
    for (UINT i = 0; i < d.count && i < d.capacity; ++i) {
        POINT h = pointOf(s, d, d.handles[i]);
        if (p.x >= h.x - kHitBox && p.x < h.x + kHitBox && p.y >= h.y - kHitBox && p.y < h.y + kHitBox)
            return int(i);
    }
    return -1;
}

// A hit over every record: the record becomes the current one.
int hitAny(GraphState* s, POINT p)
{
    // Where handles of several records overlap, the record attached first wins.
    for (size_t r = 0; r < s->records.size(); ++r) {
        int i = hitHandle(s, *s->records[r], p);
        if (i >= 0) {
            s->current = r;
            return i;
        }
    }
    return -1;
}

bool selected(const GraphState* s, int i) { return s->selCount > 0 && i >= s->selStart && i < s->selStart + s->selCount; }

// Both ends are included: anchor 4 with active 2 gives start 2 and count 3.
void setSelection(GraphState* s, int anchor, int active)
{
    s->selAnchor = anchor;
    s->selActive = active;
    s->selStart = anchor < active ? anchor : active;
    s->selCount = (anchor < active ? active - anchor : anchor - active) + 1;
}

void clearSelection(GraphState* s) { s->selStart = s->selCount = s->selAnchor = s->selActive = 0; }

// Any index past the last handle, such as kEqGraphNoFocus, takes the focus away. The owner is
// notified in that case too.
void focusHandle(GraphState* s, EqGraphData* d, UINT index)
{
    if (!d)
        return;
    if (d->focused < d->count && d->focused < kEqGraphInlineHandles)
        d->handles[d->focused].focused = 0;
    if (index < d->count && index < kEqGraphInlineHandles) {
        d->focused = index;
        d->handles[index].focused = 1;
    } else {
        d->focused = kEqGraphNoFocus;
    }
    InvalidateRect(s->window, nullptr, FALSE);
    notify(s, d, EQGN_FOCUS);
}

void removeHandles(EqGraphData* d, int first, int count)
{
    // A count of 0 is refused quietly; moveSelection relies on this when no neighbour was passed.
    if (first < 0 || count <= 0 || UINT(first + count) > d->count)
        return;
    memmove(&d->handles[first], &d->handles[first + count], (d->count - UINT(first + count)) * sizeof(EqGraphHandle));
    d->count -= UINT(count);
    // The focus follows its handle. Removing two handles from index 1 moves a focus on 4 to 2,
    // while a focus on 1 or 2 is dropped.
    if (d->focused != kEqGraphNoFocus) {
        if (d->focused >= UINT(first) && d->focused < UINT(first + count))
            d->focused = kEqGraphNoFocus;
        else if (d->focused >= UINT(first + count))
            d->focused -= UINT(count);
    }
}

void endDrag(GraphState* s, bool restore)
{
    EqGraphData* d = currentRecord(s);
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED straight back to this window.
    // With dragged still set, that message would cancel the drag and undo an edit meant to stay.
    s->dragged = -1;
    if (GetCapture() == s->window)
        ReleaseCapture();
    // The undo copy exists only for the length of a drag. A cancel puts back the count, handles
    // and focus; a normal end just drops the copy.
    if (d && d->undo) {
        if (restore) {
            d->count = d->undo->count;
            memcpy(d->handles, d->undo->handles, sizeof d->handles);
            d->focused = d->undo->focused;
        }
        delete d->undo;
        d->undo = nullptr;
    }
}

void cancelDrag(GraphState* s)
{
    // Esc, WM_CANCELMODE and a lost capture all come here, often with no drag running.
    if (s->dragged < 0)
        return;
    endDrag(s, true);
    repaintNow(s);
    // The owner has already been told of the dragged values, so it must hear that they were taken
    // back.
    notify(s, currentRecord(s), EQGN_CHANGED);
}

// ---- Mouse ----------------------------------------------------------------

// A press takes the focus; on a handle, that handle is focused and its
// index returned with its record (else -1).
int pressHandle(GraphState* s, POINT p, EqGraphData** record)
{
    // A plain click has to bring the keyboard here, or the arrow, Insert and Delete keys would go
    // elsewhere.
    SetFocus(s->window);
    int i = hitAny(s, p);
    *record = currentRecord(s);
    if (i < 0 || !*record)
        return -1;
    focusHandle(s, *record, UINT(i));
    return i;
}

void leftDown(GraphState* s, POINT p)
{
    // A read-only graph ignores the press entirely and does not even take the focus.
    if ((s->flags & EQGF_READONLY) || p.x < s->plot.left - 5 || p.x > s->plot.right + 5)
        return;
    EqGraphData* d = nullptr;
    int i = pressHandle(s, p, &d);
    if (i < 0)
        return;
    delete d->undo;
    // Taken after the focus change, so a cancelled drag leaves the pressed handle focused. If
    // memory runs out the pointer is null and the drag still works.
    d->undo = new (std::nothrow) EqGraphData(*d);
    // The copy must not keep the pointer it took over from the record, because endDrag frees one
    // level only.
    if (d->undo)
        d->undo->undo = nullptr;
    SetCursor(Controls_GetCursor(105));
    POINT h = pointOf(s, *d, d->handles[i]);
    s->press = p;
    // Keeps the handle from jumping to the pointer. A press at 103 on a handle drawn at 100 gives
    // -3, so moving the pointer to 120 puts the handle at 117.
    s->dragOffset = POINT{h.x - p.x, h.y - p.y};
    s->dragValue = d->handles[i].value;
    s->dragged = i;
    // Keeps the moves coming when the pointer leaves the window; WM_MOUSEMOVE drags only while the
    // capture is held.
    SetCapture(s->window);
}

void dragTo(GraphState* s, POINT p, bool ctrl, bool shift, bool alt)
{
    EqGraphData* d = currentRecord(s);
    // The owner can change the record between messages, so the index is checked on every move.
    if (!d || s->dragged < 0 || UINT(s->dragged) >= d->count)
        return;
    EqGraphHandle& h = d->handles[s->dragged];
    POINT at{p.x + s->dragOffset.x, p.y + s->dragOffset.y};
    at.x = limit(at.x, s->plot.left, s->plot.right);
    at.y = limit(at.y, s->plot.top, s->plot.bottom);
    if (alt) {
        int width = s->plot.right - s->plot.left;
        if (width > 0) {
            int dx = p.x - s->press.x, dy = p.y - s->press.y;
            // Right and up raise the value, and a quarter of the plot's width covers the whole
            // range: at 400 pixels wide, 100 pixels are enough. Counting from the press keeps
            // rounding errors from adding up over many moves.
            double v = s->dragValue + double(dx - dy) * (d->valueMaximum - d->valueMinimum) * 4.0 / width;
            h.value = limitF(float(v), d->valueMinimum, d->valueMaximum);
        }
    } else {
        // No key or Shift alone moves both ways, Ctrl alone changes only the gain, and Ctrl with
        // Shift only the position.
        bool position = !ctrl || shift, gain = !(ctrl && shift);
        // Staying inside the plot is not enough: the axis can be wider than this record's own
        // range, so the result is limited again.
        if (position)
            h.position = limit(EqGraph_PositionAt(s->plot, s->xOrigin, s->xRange, at.x), d->xMinimum, d->xMaximum);
        if (gain)
            h.gain = limitF(EqGraph_GainAt(s->plot, *d, at.y), d->gainMinimum, d->gainMaximum);
    }
    notify(s, d, EQGN_CHANGED);
    repaintNow(s);
}

void leftUp(GraphState* s)
{
    if (s->dragged < 0)
        return;
    // Keeps the edit and drops the undo copy. The notification below is sent even if the pointer
    // never moved.
    endDrag(s, false);
    if (s->flags & EQGF_READONLY)
        beep();
    else
        notify(s, currentRecord(s), EQGN_CHANGED);
}

void doubleClick(GraphState* s, POINT p, bool shift)
{
    int i = hitAny(s, p);
    EqGraphData* d = currentRecord(s);
    if (i < 0 || !d)
        return;
    if (s->flags & EQGF_READONLY) {
        beep();
        return;
    }
    // Shift removes inner handles only: of five, those at 1 to 3. On the first or last handle the
    // double click falls through to the enable switch.
    if (shift && i > 0 && UINT(i) + 1 < d->count) {
        if (s->flags & EQGF_FIXEDCOUNT) {
            beep();
            return;
        }
        removeHandles(d, i, 1);
        clearSelection(s);
    } else if (d->handles[i].enabled) {
        d->handles[i].enabled = 0;
        // Disabling this way also clears the gain, so enabling again starts flat. The menu's
        // Disable keeps it.
        d->handles[i].gain = 0;
    } else {
        d->handles[i].enabled = 1;
    }
    repaintNow(s);
    notify(s, d, EQGN_CHANGED);
}

void rightClick(GraphState* s, POINT p)
{
    EqGraphData* d = nullptr;
    int i = pressHandle(s, p, &d);
    if (i < 0)
        return;
    EqGraphHandle& h = d->handles[i];
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // The shape of a disabled handle cannot be changed, so the three types are greyed.
    UINT types = h.enabled ? MF_STRING : MF_STRING | MF_GRAYED;
    AppendMenuA(menu, MF_STRING, kMenuEnable, h.enabled ? "Disable" : "Enable");
    AppendMenuA(menu, MF_STRING, kMenuReset, "Reset");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, types | (h.type == kEqLowShelf ? MF_CHECKED : 0), kMenuLowShelf, "Low Shelf");
    AppendMenuA(menu, types | (h.type == kEqBand ? MF_CHECKED : 0), kMenuBand, "Band");
    AppendMenuA(menu, types | (h.type == kEqHighShelf ? MF_CHECKED : 0), kMenuHighShelf, "High Shelf");
    POINT screen = p;
    ClientToScreen(s->window, &screen);
    // TPM_RETURNCMD hands the choice back as the result, so no WM_COMMAND reaches the owner. 0
    // means the menu was dismissed.
    UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                       s->window, nullptr));
    DestroyMenu(menu);
    if (!command)
        return;
    // The menu opens on a read-only graph too; only acting on a choice is refused.
    if (s->flags & EQGF_READONLY) {
        beep();
        return;
    }
    // The menu's loop may have run other messages: the handle is looked up again.
    if (UINT(i) >= d->count)
        return;
    EqGraphHandle& chosen = d->handles[i];
    switch (command) {
    case kMenuEnable:
        chosen.enabled = chosen.enabled ? 0 : 1;
        break;
    case kMenuReset:
        if (chosen.gain != 0)
            chosen.gain = 0;
        break;
    case kMenuLowShelf:
        chosen.type = kEqLowShelf;
        break;
    case kMenuBand:
        chosen.type = kEqBand;
        break;
    case kMenuHighShelf:
        chosen.type = kEqHighShelf;
        break;
    }
    notify(s, d, EQGN_CHANGED);
    repaintNow(s);

}

void hover(GraphState* s, POINT p)
{
    // Standing still during a drag keeps s->current on the dragged record, which dragTo and
    // endDrag rely on. A repeated point is skipped because hit tests arrive far more often than
    // real movement.
    if (s->dragged >= 0 || (p.x == s->lastHit.x && p.y == s->lastHit.y))
        return;
    s->lastHit = p;
    s->hover = kHoverNone;
    for (size_t r = 0; r < s->records.size(); ++r) {
        const EqGraphData& d = *s->records[r];
        int i = hitHandle(s, d, p);
        if (i >= 0) {
            // Set before the selection test, since the selection belongs to the current record.
            s->current = r;
            s->hover = selected(s, i) ? kHoverSelected : kHoverHandle;
            return;
        }
        for (UINT k = 0; k < d.count && k < kEqGraphInlineHandles; ++k) {
            POINT a = pointOf(s, d, d.handles[k]);
            bool close = false;
            if (k + 1 < d.count) {
                POINT b = pointOf(s, d, d.handles[k + 1]);
                // Segments between two handles at the same x are skipped, which also keeps the
                // division below from dividing by zero.
                if (b.x != a.x && p.x >= (a.x < b.x ? a.x : b.x) && p.x <= (a.x < b.x ? b.x : a.x)) {
                    // Height of the connecting line under the pointer: from (0, 100) to (50, 50),
                    // x = 10 gives 90.
                    double y = a.y + double(b.y - a.y) * (p.x - a.x) / (b.x - a.x);
                    close = std::fabs(p.y - y) <= kLineNear;
                }
            } else {
                // To the right of the last handle the line is taken to run on level.
                close = p.x > a.x && std::abs(p.y - a.y) <= kLineNear;
            }
            if (close) {
                s->current = r;
                bool inSelection = false;
                // A selection made on a longer record may reach past this one's handles, so it is
                // checked before use.
                if (s->selCount > 0 && UINT(s->selStart + s->selCount) <= d.count) {
                    LONG x0 = pointOf(s, d, d.handles[s->selStart]).x;
                    LONG x1 = pointOf(s, d, d.handles[s->selStart + s->selCount - 1]).x;
                    inSelection = p.x >= x0 && p.x <= x1;
                }
                s->hover = inSelection ? kHoverSelected : kHoverLine;
                return;
            }
        }
    }
}

// ---- Keys ---------------------------------------------------------------

// Moves the selected handles by a step of position or gain, limited so that
// every one stays in the ranges; without the fixed count, unselected
// handles the moved ones passed over are deleted.
void moveSelection(GraphState* s, EqGraphData* d, LONG dx, float dg)
{
    int first = s->selStart, last = s->selStart + s->selCount - 1;
    if (s->selCount <= 0 || UINT(last) >= d->count)
        return;
    // One handle at its limit stops that direction for all of them, which keeps their spacing.
    // With one selected handle already at xMaximum, a step right moves none.
    for (int i = first; i <= last; ++i) {
        const EqGraphHandle& h = d->handles[i];
        if (h.position + dx < d->xMinimum || h.position + dx > d->xMaximum)
            dx = 0;
        float g = h.gain + dg;
        if (g != limitF(g, d->gainMinimum, d->gainMaximum))
            dg = 0;
    }
    if (dx == 0 && dg == 0) {
        beep();
        return;
    }
    for (int i = first; i <= last; ++i) {
        d->handles[i].position += dx;
        d->handles[i].gain += dg;
    }
    if (dx != 0 && !(s->flags & EQGF_FIXEDCOUNT)) {
        if (dx > 0) {
            int passed = 0;
            // Only handles strictly passed are removed. A handle at 50 stepping to 51 deletes a
            // neighbour at 50, while one at 51 stays.
            while (UINT(last + 1 + passed) < d->count && d->handles[last + 1 + passed].position < d->handles[last].position)
                ++passed;
            removeHandles(d, last + 1, passed);
        } else {
            int passed = 0;
            while (first - 1 - passed >= 0 && d->handles[first - 1 - passed].position > d->handles[first].position)
                ++passed;
            removeHandles(d, first - passed, passed);
            // The removed handles lay before the selection, so its indices move down with the
            // array. On the right-hand side they lie after it and nothing shifts.
            s->selStart -= passed;
            s->selAnchor -= passed;
            s->selActive -= passed;
        }
    }
    repaintNow(s);
    notify(s, d, EQGN_CHANGED);
}

void insertHandle(GraphState* s, EqGraphData* d)
{
    int last = s->selStart + s->selCount - 1;
    // The array must have room for one more before the memmove below, by the record's capacity and
    // by the inline array's size.
    if ((s->flags & EQGF_FIXEDCOUNT) || d->count >= d->capacity || d->count >= kEqGraphInlineHandles ||
        UINT(last) >= d->count) {
        beep();
        return;
    }
    // Starts as a copy of the last selected handle, so type, value and enabled state carry over.
    EqGraphHandle h = d->handles[last];
    POINT at = pointOf(s, *d, h);
    // Ten pixels to the right and one up from the original, so the two can be told apart on
    // screen. Near the edge the limits bring it closer.
    h.position = limit(EqGraph_PositionAt(s->plot, s->xOrigin, s->xRange, at.x + 10), d->xMinimum, d->xMaximum);
    h.gain = limitF(EqGraph_GainAt(s->plot, *d, at.y - 1), d->gainMinimum, d->gainMaximum);
    // Only the handle named by d->focused may carry the mark.
    h.focused = 0;
    UINT where = 0;
    // Goes behind handles at the same position, which keeps the array sorted by position.
    while (where < d->count && d->handles[where].position <= h.position)
        ++where;
    if (where == 0) {
        beep();
        return;
    }
    memmove(&d->handles[where + 1], &d->handles[where], (d->count - where) * sizeof(EqGraphHandle));
    d->handles[where] = h;
    ++d->count;
    // The focused handle moved up one place if it stood at or after the gap: an insert at 2 turns
    // a focus on 3 into 4.
    if (d->focused != kEqGraphNoFocus && d->focused >= where)
        ++d->focused;
    // Widens the selection over the new handle: handles 1 and 2 with an insert at 3 become 1 to 3.
    int lo = s->selStart < int(where) ? s->selStart : int(where);
    int hi = last + 1 > int(where) ? last + 1 : int(where);
    setSelection(s, lo, hi);
    repaintNow(s);
    notify(s, d, EQGN_CHANGED);
}

void keyDown(GraphState* s, WPARAM vk)
{
    if (s->flags & EQGF_READONLY) {
        beep();
        return;
    }
    EqGraphData* d = currentRecord(s);
    if (!d)
        return;
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    int count = int(d->count);
    switch (vk) {
    case VK_ESCAPE:
        cancelDrag(s);
        return;
    case VK_END:
    case VK_HOME:
        // Extends from the fixed anchor to the end of the record; without Shift or a selection,
        // nothing happens.
        if (shift && s->selCount > 0 && count > 0) {
            setSelection(s, s->selAnchor, vk == VK_END ? count - 1 : 0);
            repaintNow(s);
        }
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        // Ctrl is tested before Shift, so with both held the arrows move the handles instead of
        // changing the selection. A step is one position unit or 0.001 of gain.
        if (ctrl && s->selCount > 0) {
            if (vk == VK_LEFT || vk == VK_RIGHT)
                moveSelection(s, d, vk == VK_LEFT ? -1 : 1, 0);
            else
                moveSelection(s, d, 0, vk == VK_UP ? -0.001f : 0.001f);
            return;
        }
        if (shift && (vk == VK_LEFT || vk == VK_RIGHT) && count > 0) {
            // Without a selection, Left begins at the last handle and Right at the first.
            if (s->selCount == 0)
                setSelection(s, vk == VK_LEFT ? count - 1 : 0, vk == VK_LEFT ? count - 1 : 0);
            else
                setSelection(s, s->selAnchor, limit(s->selActive + (vk == VK_LEFT ? -1 : 1), 0, count - 1));
            repaintNow(s);
            return;
        }
        // An arrow key during a drag nudges the pointer by one pixel. Moving the cursor produces a
        // mouse move, and dragTo does the edit as usual.
        if (s->dragged >= 0) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(s->window, &p);
            p.x = limit(p.x + (vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0), s->plot.left, s->plot.right - 1);
            p.y = limit(p.y + (vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : 0), s->plot.top, s->plot.bottom - 1);
            ClientToScreen(s->window, &p);
            SetCursorPos(p.x, p.y);
        }
        return;
    }
    case VK_INSERT:
        if (s->selCount > 0)
            insertHandle(s, d);
        return;
    case VK_DELETE:
        // The first and last handles cannot be deleted, so a selection touching either end is
        // refused as a whole.
        if (s->selCount > 0 && s->selStart > 0 && s->selStart + s->selCount < count &&
            !(s->flags & EQGF_FIXEDCOUNT)) {
            removeHandles(d, s->selStart, s->selCount);
            clearSelection(s);
            repaintNow(s);
            notify(s, d, EQGN_CHANGED);
        } else {
            beep();
        }
        return;
    case 'A':
        if (ctrl) {
            // Ctrl+A is a switch: it clears any selection, even a partial one, and otherwise
            // selects everything.
            if (s->selCount > 0 || count == 0)
                clearSelection(s);
            else
                setSelection(s, 0, count - 1);
            repaintNow(s);
        }
        return;
    }
}

// ---- Painting -------------------------------------------------------------

// Four 8 x 8 cells stacked: enabled, enabled and selected, disabled,
// disabled and selected.
void buildCells(GraphState* s, HDC reference)
{
    s->cellsTried = true;
    s->cellDC = CreateCompatibleDC(reference);
    s->cells = s->cellDC ? CreateCompatibleBitmap(reference, 8, 32) : nullptr;
    if (!s->cells) {
        if (s->cellDC)
            DeleteDC(s->cellDC);
        s->cellDC = nullptr;
        return;
    }
    // The bitmap first held by the DC is kept, as destroy must select it back before ours can be
    // deleted.
    s->oldCell = SelectObject(s->cellDC, s->cells);
    struct Cell {
        COLORREF frame, inner;
        int inset;
    } cells[4] = {{0x000000, 0x808080, 1}, {0x000080, 0x808080, 2}, {0x202020, 0xFFFFFF, 1}, {0x000080, 0xFFFFFF, 2}};
    for (int c = 0; c < 4; ++c) {
        RECT r{0, c * 8, 8, c * 8 + 8};
        HBRUSH b = CreateSolidBrush(cells[c].frame);
        FillRect(s->cellDC, &r, b);
        DeleteObject(b);
        // Selected cells have an inset of 2 instead of 1, which leaves a thicker frame around the
        // inner colour.
        InflateRect(&r, -cells[c].inset, -cells[c].inset);
        b = CreateSolidBrush(cells[c].inner);
        FillRect(s->cellDC, &r, b);
        DeleteObject(b);
    }
}

void drawHandles(GraphState* s, HDC dc, const RECT& update)
{
    // The cells are only the fallback for a missing font and are made on the first paint that
    // needs them.
    if (!s->font && !s->cellsTried)
        buildCells(s, dc);
    HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
    COLORREF oldColour = GetTextColor(dc);
    for (size_t r = 0; r < s->records.size(); ++r) {
        const EqGraphData& d = *s->records[r];
        for (UINT i = 0; i < d.count && i < kEqGraphInlineHandles; ++i) {
            const EqGraphHandle& h = d.handles[i];
            // Leaving the loop here is right only while the handles are sorted by position.
            if (s->xRange > 0 && h.position > s->xOrigin + s->xRange)
                break;
            POINT p = pointOf(s, d, h);
            // Four pixels are half a cell, so a handle that still reaches into the update area is
            // drawn.
            if (p.x < update.left - 4)
                continue;
            bool sel = r == s->current && selected(s, int(i));
            if (s->font) {
                // TA_CENTER centres the text across; the height has to be centred by hand with the
                // measured glyph.
                int y = p.y - s->glyph.cy / 2;
                SetTextColor(dc, RGB(255, 255, 255));
                TextOutA(dc, p.x, y, &s->glyphs[12], 1);
                TextOutA(dc, p.x + 1, y, &s->glyphs[13], 1);
                SetTextColor(dc, h.focused ? COLORREF(200) : RGB(0, 0, 0));
                char number = char(BYTE(h.enabled ? 140 + i : 129 + i));
                TextOutA(dc, p.x, y, &number, 1);
            } else if (s->cellDC) {
                // Matches the order in buildCells: an enabled, selected handle takes cell 1, a
                // disabled, unselected one cell 2.
                int cell = (h.enabled ? 0 : 2) + (sel ? 1 : 0);
                BitBlt(dc, p.x - 4, p.y - 4, 8, 8, s->cellDC, 0, cell * 8, SRCCOPY);
                if (h.focused) {
                    // Covers the same 14 pixels as the hit box.
                    RECT f{p.x - 7, p.y - 7, p.x + 7, p.y + 7};
                    DrawFocusRect(dc, &f);
                }
            }
        }
    }
    // The caller's DC is handed back as it came, as it may be the window's own or one from
    // WM_PRINTCLIENT.
    SetTextColor(dc, oldColour);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
}

void paint(GraphState* s, HDC target, RECT update)
{
    int w = update.right - update.left, h = update.bottom - update.top;
    if (w <= 0 || h <= 0)
        return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(target, w, h) : nullptr;
    // Drawing goes to a bitmap to avoid flicker. If that cannot be made, the same code draws
    // straight on the target.
    HDC draw = bitmap ? dc : target;
    HGDIOBJ old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    POINT origin;
    // The bitmap covers only the update area, so its origin is shifted and everything below can
    // use client coordinates. With update.left at 100, client x 120 lands on bitmap column 20.
    if (bitmap)
        SetViewportOrgEx(dc, -update.left, -update.top, &origin);
    FillRect(draw, &s->plot, GetSysColorBrush(COLOR_WINDOW));
    // The owner's picture comes first so that the handles lie on top. Without records the callback
    // gets a null record.
    if (s->callback)
        s->callback(draw, s->callbackValue, s->records.empty() ? nullptr : s->records[0], &s->plot);
    drawHandles(s, draw, update);
    if (bitmap) {
        BitBlt(target, update.left, update.top, w, h, dc, update.left, update.top, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
}

void create(HWND w)
{
    auto* s = new (std::nothrow) GraphState;
    // The window then exists without a state, and its messages get the default handling.
    if (!s)
        return;
    s->window = w;
    s->font = GetWingdingsFont();
    const BYTE table[14] = {129, 130, 131, 132, 133, 134, 140, 141, 142, 143, 144, 145, 163, 108};
    memcpy(s->glyphs, table, sizeof table);
    if (s->font) {
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, s->font);
        GetTextExtentPoint32A(dc, s->glyphs, 1, &s->glyph);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
    }
    ShowScrollBar(w, SB_BOTH, FALSE);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
}

void destroy(HWND w, GraphState* s)
{
    // Cleared first, so messages that follow WM_DESTROY find no state instead of a deleted one.
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    // Reads every attached record, so the owner must keep them alive until the window is gone or
    // detach them first.
    for (EqGraphData* d : s->records) {
        delete d->undo;
        d->undo = nullptr;
    }
    if (s->cellDC) {
        SelectObject(s->cellDC, s->oldCell);
        DeleteDC(s->cellDC);
    }
    if (s->cells)
        DeleteObject(s->cells);
    if (s->font)
        DeleteObject(s->font);
    delete s;
}

LRESULT addData(GraphState* s, WPARAM add, EqGraphData* d)
{
    // Zero in add detaches: the given record, or all of them when d is null.
    if (!add) {
        if (!d) {
            s->records.clear();
        } else {
            for (size_t i = 0; i < s->records.size(); ++i)
                if (s->records[i] == d) {
                    s->records.erase(s->records.begin() + long(i));
                    break;
                }
        }
        // Indices may now point at another record or past the end, so current and selection start
        // over.
        s->current = 0;
        clearSelection(s);
    } else if (d) {
        // A record is listed once. Adding it again only recomputes the axis and redraws, which is
        // useful after its range has changed.
        bool known = false;
        for (EqGraphData* r : s->records)
            known = known || r == d;
        if (!known) {
            if (s->records.size() >= kMaxRecords)
                return 0;
            // Clears the whole array, not just the handles in use, so slots filled later start
            // without marks.
            for (EqGraphHandle& h : d->handles) {
                h.mark = 0;
                h.focused = 0;
            }
            d->focused = kEqGraphNoFocus;
            s->records.push_back(d);
        }
        recomputeRange(s);
    }
    InvalidateRect(s->window, nullptr, FALSE);
    return 1;
}

LRESULT CALLBACK graphProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled before the state lookup, because this message creates the state.
    if (msg == WM_CREATE) {
        create(w);
        return 0;
    }
    GraphState* s = stateOf(w);
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_DESTROY:
        destroy(w, s);
        return 0;
    case WM_SIZE:
        s->width = LOWORD(lp);
        s->height = HIWORD(lp);
        s->plot = RECT{0, 0, s->width, s->height};
        // The handles have moved under a pointer that may stand still, so the next hit test must
        // not be skipped as a repeat.
        s->lastHit = POINT{-32768, -32768};
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, as paint fills the plot itself; a separate erase would
        // flicker.
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog the arrows come here at all times. During a drag every key does, so that
        // Esc cancels the drag instead of closing the dialog.
        return DLGC_WANTARROWS | (s->dragged >= 0 ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (msg == WM_PRINTCLIENT) {
            RECT all{0, 0, s->width, s->height};
            paint(s, reinterpret_cast<HDC>(wp), all);
        } else {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint(s, dc, ps.rcPaint);
            EndPaint(w, &ps);
        }
        return 0;
    case WM_NCHITTEST: {
        LRESULT r = DefWindowProcA(w, msg, wp, lp);
        // This message carries screen coordinates, unlike the client ones of the button messages.
        // It comes ahead of WM_SETCURSOR, so the hover state is fresh when the cursor is chosen.
        ScreenToClient(w, &p);
        hover(s, p);
        return r;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wp) == w && LOWORD(lp) == HTCLIENT) {
            int id = 32512;
            if (s->dragged >= 0 || s->hover == kHoverHandle)
                id = 105;
            else if (s->hover == kHoverLine)
                id = GetKeyState(VK_SHIFT) < 0 ? 106 : 4046;
            else if (s->hover == kHoverSelected)
                id = 4047;
            SetCursor(Controls_GetCursor(id));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        leftDown(s, p);
        return 0;
    case WM_MOUSEMOVE:
        if (s->dragged >= 0 && GetCapture() == w)
            dragTo(s, p, (wp & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0, (wp & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0,
                   GetKeyState(VK_MENU) < 0);
        return 0;
    case WM_LBUTTONUP:
        leftUp(s);
        return 0;
    case WM_LBUTTONDBLCLK:
        doubleClick(s, p, (wp & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (!(wp & MK_LBUTTON))
            rightClick(s, p);
        return 0;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        // The handle's menu came with the press: the owner shows no second one.
        return 0;
    case WM_CANCELMODE:
        cancelDrag(s);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag ends as an Esc would.
        if (s->dragged >= 0 && reinterpret_cast<HWND>(lp) != w)
            cancelDrag(s);
        return 0;
    case WM_KEYDOWN:
        keyDown(s, wp);
        return 0;
    case WM_KEYUP:
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt during a drag changes what the drag edits; it opens no menu.
        if (wp == VK_MENU && s->dragged >= 0)
            return 0;
        break;
    case EQGM_ADDDATA:
        return addData(s, wp, reinterpret_cast<EqGraphData*>(lp));
    case EQGM_SETXRANGE:
        s->xRange = LONG(lp);
        // From now on attaching records no longer changes the axis; the origin stays at its last
        // value.
        s->rangeSet = true;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case EQGM_SETCALLBACK:
        s->callback = reinterpret_cast<EqGraphDrawCallback>(wp);
        s->callbackValue = lp;
        return 0;
    case EQGM_GETPLOTRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = s->plot;
        return lp != 0;
    case EQGM_SETFOCUS:
        focusHandle(s, s->records.empty() ? nullptr : s->records[0], UINT(lp));
        return 0;
    case EQGM_GETFOCUS:
        return s->records.empty() ? kEqGraphNoFocus : s->records[0]->focused;
    case EQGM_SETFLAGS:
        // wp holds the bits and lp says whether to set or clear them; other flags are kept. The
        // result is the new set.
        s->flags = lp ? (s->flags | DWORD(wp)) : (s->flags & ~DWORD(wp));
        return LRESULT(s->flags);
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

POINT EqGraph_PointOf(const RECT& plot, LONG xOrigin, LONG xRange, const EqGraphData& d, const EqGraphHandle& h)
{
    // With an empty range everything falls on the left edge, and no division by zero occurs.
    LONG x = plot.left;
    if (xRange != 0)
        x = LONG(plot.left + (LONGLONG(h.position) - xOrigin) * (plot.right - plot.left) / xRange);
    // With a plot from 0 to 300 and gains from -15 to 15, gain 0 gives 300 + 15 x -300 / 30 = 150.
    LONG y = plot.top;
    double span = double(d.gainMaximum) - d.gainMinimum;
    if (span != 0 && plot.top != plot.bottom) {
        double v = plot.bottom + (double(h.gain) - d.gainMinimum) * (plot.top - plot.bottom) / span;
        // Limited while still a double, because converting a value that does not fit a LONG is
        // undefined.
        y = v < -16384 ? -16384 : (v > 16383 ? 16383 : LONG(v));
    }
    return POINT{limit(x, -16384, 16383), y};
}

// The reverse of the x part of EqGraph_PointOf: on a plot 400 wide with range 20000, pixel 100
// gives 5000. The division truncates, so a round trip can differ slightly.
LONG EqGraph_PositionAt(const RECT& plot, LONG xOrigin, LONG xRange, int px)
{
    if (plot.right == plot.left)
        return xOrigin;
    return LONG(xOrigin + LONGLONG(px - plot.left) * xRange / (plot.right - plot.left));
}

// The reverse of the y part: row 150 on a plot 300 high gives 0 for gains from -15 to 15. The
// result is not limited, so callers do that.
float EqGraph_GainAt(const RECT& plot, const EqGraphData& d, int py)
{
    if (plot.top == plot.bottom)
        return d.gainMinimum;
    return float(d.gainMinimum + (double(d.gainMaximum) - d.gainMinimum) / (plot.top - plot.bottom) * (py - plot.bottom));
}

BOOL EqGraph_Register()
{
    WNDCLASSA existing;
    HINSTANCE module = dshow::moduleInstance();
    // May be called any number of times; a class already registered counts as success.
    if (GetClassInfoA(module, kEqGraphClass, &existing))
        return TRUE;
    WNDCLASSA wc{};
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and doubleClick would never run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = graphProc;
    wc.hInstance = module;
    wc.hCursor = Controls_GetCursor(32512);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kEqGraphClass;
    return RegisterClassA(&wc) != 0 || GetClassInfoA(module, kEqGraphClass, &existing);
}

HWND EqGraph_Create(HWND parent, int id, EqGraphData* first)
{
    if (!EqGraph_Register())
        return nullptr;
    // Created with no size; the plot stays empty until the owner sizes the window and WM_SIZE
    // arrives.
    HWND w = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, kEqGraphClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                             0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(id)), dshow::moduleInstance(), nullptr);
    // The control keeps this pointer, not a copy, so the record has to outlive its attachment.
    if (w && first)
        SendMessageA(w, EQGM_ADDDATA, 1, reinterpret_cast<LPARAM>(first));
    return w;
}

}  // namespace corv
