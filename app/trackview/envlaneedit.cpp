// envlaneedit.cpp - editing envelopes in their lanes with the mouse:
// dragging a point, a selection or a segment, drawing a band to select
// points, double clicks, Shift-clicks that add a point, and the point and
// line menu; edits of a track's envelopes are undo actions and tell the
// mixer that the track's parameters changed.
//
// Threads: the UI thread that owns the lane's window.  A drag holds the
// mouse capture and, for a point drag, one open undo action from the press
// to the release or the cancel.  Changes of a project's envelopes are made
// under the document's exclusive lock (the render threads read them under
// the shared one); the mixer is told only after the lock is released, and
// no menu runs while it is held.
#include <string.h>
#include "talun/envelope.h"
#include "talun/envlane.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk/language.h"
#include "talunk/list.h"
#include "talunk/mixer.h"
#include "talunk/uiresources.h"
#include "envlaneinternal.h"

using namespace trackview;

namespace {

const LONG kUndoLaneEdit = 250;
const LONG kUndoWhatEnvelopes = 14;
// The drag modes that move points and so hold an open undo action and a saved copy of the points.
// A band drag is left out because it only selects, so release and cancel test this mask before
// they close an action.
const DWORD kPointDrag = ENVEDIT_MOVESELECTION | ENVEDIT_MOVEPOINT | ENVEDIT_MOVESEGMENT;

// Returns null once the context is unbound, since EnvEdit_Bind then clears hwnd.
// EnvLane_MessageProc tests this before dispatching, which is why the mouse handlers use the
// result without a check.
tENVEDITCONTEXT* contextOf(const tENVELOPESET* s)
{
    auto* c = static_cast<tENVEDITCONTEXT*>(s->editContext);
    return c && c->hwnd ? c : nullptr;
}

// The owner is accepted as a track only if its tag matches; for other owners no undo action is
// opened and no mixer notice is sent.
YQTRACK* trackOwner(const tENVELOPESET* s)
{
    auto* t = static_cast<YQTRACK*>(s->owner);
    return t && t->dwTag == YQTAG_TRACK ? t : nullptr;
}

LONG indexOf(const tENVELOPESET* s, const tENVELOPE* e)
{
    for (LONG i = 0; i < envelope::envelopeCount(s); ++i)
        if (envelope::envelopeAt(s, i) == e)
            return i;
    return -1;
}

// The selection indexes the current envelope's points: it is cleared when
// another envelope becomes current and never reaches past the points.
void makeCurrent(tENVELOPESET* s, LONG index)
{
    if (index != s->currentEnvelope) {
        s->selStart = -1;
        s->selCount = 0;
    }
    s->currentEnvelope = index;
}

// Fits the selection to the present number of points. With 5 points, a start of 3 and a count of 4
// become a count of 2; a start at or past the end empties the selection.
void clampSelection(tENVELOPESET* s, const tENVELOPE* e)
{
    const LONG n = envelope::pointCount(e);
    if (s->selCount == 0 || s->selStart < 0 || s->selStart >= n) {
        s->selStart = s->selCount ? -1 : s->selStart;
        s->selCount = 0;
        return;
    }
    if (s->selStart + (LONG)s->selCount > n)
        s->selCount = (DWORD)(n - s->selStart);
}

void clearSelection(tENVELOPESET* s)
{
    s->selStart = -1;
    s->selCount = 0;
}

// Must run before the first change to the points, because the track's envelopes are saved here as
// they stand. An owner that is no track, or a context without a project, gets no action.
void beginUndo(tENVELOPESET* s)
{
    tENVEDITCONTEXT* c = contextOf(s);
    YQTRACK* t = trackOwner(s);
    if (!c || !t || !c->project)
        return;
    if (SUCCEEDED(Undo_BeginAction(c->project, kUndoLaneEdit)))
        Undo_SaveTrack(c->project, nullptr, t, kUndoWhatEnvelopes, FALSE);
}

// The mixer is told after the document's lock is released: its calls take
// locks that the render threads hold while they wait for the document.
int g_heldDepth = 0;
// Holds one track, so several notices raised under the lock collapse into one call when the
// outermost Held ends. A double click, for example, notifies with kinds 1 and 2 but tells the
// mixer once.
YQTRACK* g_noticeDue = nullptr;

void tellMixer(YQTRACK* t)
{
    if (IYQMixer* mixer = Engine_GetMixer())
        mixer->InvalidateNode(1, t->nNumber, 0, (DWORD)-1, (DWORD)-1);
}

// Sends the notice at once when no Held is alive and otherwise leaves it in g_noticeDue for the
// destructor. Callers therefore need not know whether the lock is held.
void mixerNotice(const tENVELOPESET* s)
{
    YQTRACK* t = trackOwner(s);
    if (!t)
        return;
    if (g_heldDepth > 0)
        g_noticeDue = t;
    else
        tellMixer(t);
}

// Closes the action that beginUndo opened, marking it as changed first if points really differ.
// The mixer is told even when nothing changed at the end, since moves during a drag may have been
// heard already.
void endUndo(tENVELOPESET* s, bool changed)
{
    tENVEDITCONTEXT* c = contextOf(s);
    if (!trackOwner(s))
        return;
    if (c && c->project) {
        if (changed)
            Undo_MarkChanged(c->project);
        Undo_EndAction(c->project, FALSE);
    }
    mixerNotice(s);
}

// Copies the points as they are at the press, for onCancel to restore and differsFromSaved to
// compare. If the list cannot be created savedPoints stays null: the edit then counts as changed
// and a cancel has nothing to put back.
void savePoints(tENVEDITCONTEXT* c, const tENVELOPE* e)
{
    if (c->savedPoints)
        YqList_Destroy(c->savedPoints);
    c->savedPoints = nullptr;
    const LONG n = envelope::pointCount(e);
    if (FAILED(YqList_CreateExZ(&c->savedPoints, sizeof(tENVPOINT), n > 0 ? n : 1, 4,
                                YQLIST_OPT_FREETHREADED | YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr)))
        c->savedPoints = nullptr;
    else if (n > 0)
        YqList_InsertList(c->savedPoints, -1, envelope::points(e), n);
}

void discardSaved(tENVEDITCONTEXT* c)
{
    if (c->savedPoints)
        YqList_Destroy(c->savedPoints);
    c->savedPoints = nullptr;
}

// Compares bytes, so a point dragged away and returned to exactly its old time and value counts as
// unchanged and the undo action is not marked.
bool differsFromSaved(const tENVEDITCONTEXT* c, const tENVELOPE* e)
{
    if (!c->savedPoints)
        return true;
    const LONG n = envelope::pointCount(e);
    if (c->savedPoints->count != n)
        return true;
    return n > 0 && memcmp(c->savedPoints->storage, envelope::points(e), sizeof(tENVPOINT) * (size_t)n) != 0;
}

void invalidateFeedback(tENVEDITCONTEXT* c)
{
    if (!IsRectEmpty(&c->feedbackRect))
        InvalidateRect(c->hwnd, &c->feedbackRect, TRUE);
    // Emptied so that the next call does not invalidate the same area again.
    SetRectEmpty(&c->feedbackRect);
}

void showFeedback(tENVELOPESET* s, tENVELOPE* e, const tENVPOINT& point)
{
    tENVEDITCONTEXT* c = contextOf(s);
    if (!c)
        return;
    char text[80] = "";
    if (c->statusTextProc)
        c->statusTextProc(text, sizeof text, &point, e);
    const POINT at = EnvLane_PointToPixel(s, e, &point);
    EnvLane_DrawFeedbackBox(c->hwnd, at.x, at.y, 20, text, &c->feedbackRect);
}

void setCursor(UINT id)
{
    HCURSOR cursor = YqGetUICursor((int)id);
    if (cursor != GetCursor())
        SetCursor(cursor);
}

// The document's lock held while the lane changes its envelopes: the
// render threads read them under it.
class Held {
public:
    // The depth is raised even without a project to lock, so notices are held back in the same way
    // for both cases.
    explicit Held(const tENVELOPESET* s) : doc_(contextOf(s) ? contextOf(s)->project : nullptr)
    {
        if (doc_)
            Project_Lock(doc_, TRUE);
        ++g_heldDepth;
    }
    ~Held()
    {
        if (doc_)
            Project_Unlock(doc_, TRUE);
        // The unlock comes first, then the notice, and only at depth zero. The pending track is
        // cleared before the call so that it is delivered once.
        if (--g_heldDepth == 0 && g_noticeDue) {
            YQTRACK* t = g_noticeDue;
            g_noticeDue = nullptr;
            tellMixer(t);
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    YQPROJECT* doc_;
};

LONG clampLong(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clamps both corners into the lane and sorts them, so a drag in any direction gives a proper
// rectangle. In a lane from 0 to 100, an anchor at 30 and a mouse at 150 give left 30 and right
// 99.
void bandRect(const tENVEDITCONTEXT* c, const RECT& lane, LONG x, LONG y, RECT* r)
{
    const LONG ax = clampLong(c->anchorX, lane.left, lane.right - 1), ay = clampLong(c->anchorY, lane.top, lane.bottom - 1);
    const LONG bx = clampLong(x, lane.left, lane.right - 1), by = clampLong(y, lane.top, lane.bottom - 1);
    *r = RECT{ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax, ay < by ? by : ay};
}

// LineTo leaves out its end pixel, so each corner of a normal band is drawn once as the start of
// the next side. That matters with the inverting pen mode used here, where a pixel drawn twice
// would vanish.
void drawBand(HDC dc, const RECT& r)
{
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
}

// Picks the kind of drag from what lies under the mouse: a point first, then a line, else empty
// lane. Points and lines open an undo action that stays open until onLButtonUp or onCancel; empty
// lane starts a band without one.
LRESULT onLButtonDown(tENVELOPESET* s, WPARAM keys, int x, int y)
{
    tENVEDITCONTEXT* c = contextOf(s);
    tENVELOPE* e = hotEnvelope(s);
    if (!e || x < s->laneRect.left || x >= s->laneRect.right)
        return 0;
    makeCurrent(s, s->hotEnvelope);
    clampSelection(s, e);
    c->dragOffsetX = c->dragOffsetY = 0;
    const LONG point = EnvLane_HitTestPoint(s, e, x, y);
    LONG offset = 0, line = -1;
    if (point < 0) {
        line = EnvLane_HitTestLine(s, e, x, y, &offset);
        // The distance reported by the line's hit test is added to each later mouse y, so the drag
        // works from the line rather than from the exact pixel pressed.
        if (line >= 0)
            c->dragOffsetY = offset;
    }
    if (point < 0 && line < 0) {
        clearSelection(s);
        c->anchorX = x;
        c->anchorY = y;
        // -1 means that no band outline is on the screen yet, so the first move has nothing to
        // erase.
        c->bandX = -1;
        c->editFlags |= ENVEDIT_BAND;
        SetCapture(c->hwnd);
        return 1;
    }
    // Both the undo state and the saved copy are taken before a Shift-click inserts its point, so
    // undo and cancel can remove that point as well.
    beginUndo(s);
    savePoints(c, e);
    LONG drag;
    UINT cursor;
    // A line is known by the index of its left point. If that point is selected, pressing on the
    // line drags the whole selection.
    if (point >= 0 || isSelected(s, line)) {
        drag = point >= 0 ? point : line;
        if (isSelected(s, drag)) {
            c->editFlags |= ENVEDIT_MOVESELECTION;
            cursor = 225;
        } else {
            c->editFlags |= ENVEDIT_MOVEPOINT;
            cursor = 176;
        }
    } else if (!(keys & MK_SHIFT)) {
        drag = line;
        c->editFlags |= ENVEDIT_MOVESEGMENT;
        cursor = 223;
        s->selStart = line;
        // A segment drag borrows the selection for the segment's two end points. The line after
        // the last point has no right end, so only one point is taken; onLButtonUp clears this
        // selection again.
        s->selCount = line == envelope::pointCount(e) - 1 ? 1 : 2;
    } else {
        drag = EnvLane_InsertPoint(s, e, x + c->dragOffsetX, y + c->dragOffsetY);
        // No point could be added, so the action opened above is closed as unchanged and no
        // capture is taken.
        if (drag < 0) {
            discardSaved(c);
            EnvLane_NotifyChange(s, e, 0);
            return 1;
        }
        EnvLane_NotifyChange(s, e, 1);
        EnvelopeSet_Redraw(s);
        // The new point is dragged on like any other, within the same undo action, so adding and
        // placing it undo together.
        c->editFlags |= ENVEDIT_MOVEPOINT;
        cursor = 176;
    }
    c->dragPoint = drag;
    c->anchorX = x + c->dragOffsetX;
    c->anchorY = y + c->dragOffsetY;
    SetCapture(c->hwnd);
    setCursor(cursor);
    return 1;
}

// Acts only while this window has the capture. A band is just redrawn; a point drag changes the
// envelope on each move, and the release then decides whether the result counts as a change.
LRESULT onMouseMove(tENVELOPESET* s, int x, int y)
{
    tENVEDITCONTEXT* c = contextOf(s);
    if (GetCapture() != c->hwnd)
        return 0;
    const RECT& lane = s->laneRect;
    if (c->editFlags & ENVEDIT_BAND) {
        // Besides keeping the band in the window, this keeps bandX from ever becoming -1 through a
        // mouse position, which would leave the old outline on the screen.
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
        HDC dc = GetDC(c->hwnd);
        // Drawing the same outline twice in this mode restores the pixels, so the previous band is
        // erased by drawing it again before the new one.
        const int oldRop = SetROP2(dc, R2_NOTXORPEN);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        RECT r;
        if (c->bandX != -1) {
            bandRect(c, lane, c->bandX, c->bandY, &r);
            drawBand(dc, r);
        }
        bandRect(c, lane, x, y, &r);
        drawBand(dc, r);
        SelectObject(dc, oldPen);
        SetROP2(dc, oldRop);
        ReleaseDC(c->hwnd, dc);
        c->bandX = x;
        c->bandY = y;
        return 1;
    }
    tENVELOPE* e = hotEnvelope(s);
    if (!e || c->dragPoint < 0 || c->dragPoint >= envelope::pointCount(e) || !(c->editFlags & kPointDrag))
        return 0;
    invalidateFeedback(c);
    const LONG tx = clampLong(x + c->dragOffsetX, lane.left, lane.right);
    const LONG ty = clampLong(y + c->dragOffsetY, lane.top, lane.bottom);
    NANOTIME t = 0;
    float v = 0;
    EnvLane_PixelToPoint(s, e, tx, ty, &t, &v);
    tENVPOINT shown{};
    if (c->editFlags & (ENVEDIT_MOVESELECTION | ENVEDIT_MOVESEGMENT)) {
        const bool segment = (c->editFlags & ENVEDIT_MOVESELECTION) == 0;
        NANOTIME ta = 0;
        float va = 0;
        // The shift is the difference between the mouse and the anchor, and the anchor then
        // follows the mouse. With the anchor at time 100, moves to 130 and 135 give shifts of 30
        // and 5, not 30 and 35.
        EnvLane_PixelToPoint(s, e, c->anchorX, c->anchorY, &ta, &va);
        if (segment) {
            c->anchorY = ty;
            clampSelection(s, e);
            // With a single point the shift is measured from the point's own value, so the point
            // goes to the mouse's value rather than by the distance moved.
            if (s->selCount == 1)
                va = envelope::points(e)[s->selStart].value;
        } else {
            c->anchorX = tx;
            c->anchorY = ty;
        }
        const LONG before = s->selStart;
        EnvLane_ShiftSelection(s, e, segment ? 0 : t - ta, (double)v - va);
        // Shifting can delete points the selection has run over. If one before it goes, selStart
        // falls from 3 to 2 and a dragged index of 4 must become 3 to mean the same point.
        c->dragPoint += s->selStart - before;
        if (c->dragPoint < 0 || c->dragPoint >= envelope::pointCount(e))
            c->dragPoint = s->selStart;
        shown.time = segment ? ta : t;
        shown.value = segment && s->selCount <= 1 ? v : Envelope_ValueInSegment(e, c->dragPoint, shown.time);
    } else {
        tENVPOINT* p = envelope::points(e);
        const LONG n = envelope::pointCount(e), i = c->dragPoint;
        // For other envelope types a single-point drag changes only the time.
        if (e->envType == envelope::kOrdinaryType)
            p[i].value = v;
        // The first point keeps its time. Others stay strictly between their neighbours: with
        // neighbours at 1000 and 2000 the range is 1001 to 1999. The points must stay in time
        // order, because EnvLane_FindInsertIndex stops its scan at the first later one.
        if (i > 0) {
            const NANOTIME lo = p[i - 1].time + 1;
            const NANOTIME hi = i + 1 < n ? p[i + 1].time - 1 : s->length;
            p[i].time = t < lo ? lo : (t > hi ? hi : t);
        }
        shown = p[i];
    }
    EnvLane_NotifyChange(s, e, 1);
    EnvelopeSet_Redraw(s);
    if (shown.time > s->length)
        shown.time = s->length;
    showFeedback(s, e, shown);
    return 1;
}

LRESULT onLButtonUp(tENVELOPESET* s, int x, int y)
{
    tENVEDITCONTEXT* c = contextOf(s);
    if (GetCapture() != c->hwnd)
        return 0;
    ReleaseCapture();
    tENVELOPE* e = hotEnvelope(s);
    const DWORD flags = c->editFlags;
    // The envelope is gone from under the drag, so there is nothing to compare; the undo action
    // still has to be closed and the saved copy freed.
    if (!e) {
        if (flags & kPointDrag)
            EnvLane_NotifyChange(s, nullptr, 0);
        discardSaved(c);
        c->editFlags &= ~(kPointDrag | ENVEDIT_BAND | 0x10);
        c->dragPoint = -1;
        return 0;
    }
    // Must be worked out before discardSaved, since without a saved copy every drag would count as
    // changed.
    const bool changed = (flags & kPointDrag) && differsFromSaved(c, e);
    if (flags & ENVEDIT_BAND) {
        RECT band{c->anchorX < x ? c->anchorX : x, c->anchorY < y ? c->anchorY : y,
                  c->anchorX < x ? x : c->anchorX, c->anchorY < y ? y : c->anchorY};
        clearSelection(s);
        const tENVPOINT* p = envelope::points(e);
        for (LONG i = 0; i < envelope::pointCount(e); ++i) {
            const POINT at = EnvLane_PointToPixel(s, e, &p[i]);
            // The selection is one unbroken run from the first hit to the last. If points 2 and 5
            // lie in the band, the start is 2 and the count 4, so 3 and 4 are selected even when
            // they lie above or below it.
            if (PtInRect(&band, at)) {
                if (s->selStart < 0)
                    s->selStart = i;
                s->selCount = (DWORD)(i - s->selStart + 1);
            }
        }
        EnvelopeSet_Redraw(s);
        c->editFlags &= ~ENVEDIT_BAND;
    }
    if (flags & kPointDrag) {
        EnvLane_NotifyChange(s, e, changed ? 2 : 0);
        discardSaved(c);
    }
    if (flags & ENVEDIT_MOVESEGMENT) {
        clearSelection(s);
        EnvelopeSet_Redraw(s);
    }
    c->dragPoint = -1;
    c->editFlags &= ~(kPointDrag | 0x10);
    invalidateFeedback(c);
    return 1;
}

// Puts back the points saved at the press and closes the undo action without marking a change. The
// mixer is told at the end because earlier moves may already have reached it.
LRESULT onCancel(tENVELOPESET* s)
{
    tENVEDITCONTEXT* c = contextOf(s);
    if (GetCapture() == c->hwnd)
        ReleaseCapture();
    if (c->editFlags & kPointDrag) {
        tENVELOPE* e = hotEnvelope(s);
        if (e && c->savedPoints) {
            YqList_DeleteList(e->points, 0, -1, FALSE);
            if (c->savedPoints->count > 0)
                YqList_InsertList(e->points, -1, c->savedPoints->storage, c->savedPoints->count);
            // The restored list can be shorter than the dragged one, for instance when a
            // Shift-click had added a point.
            clampSelection(s, e);
        }
        discardSaved(c);
        if (c->project && trackOwner(s))
            Undo_EndAction(c->project, FALSE);
    }
    invalidateFeedback(c);
    c->bandX = -1;
    c->dragPoint = -1;
    c->editFlags &= ~0x1Fu;
    EnvelopeSet_Redraw(s);
    mixerNotice(s);
    return 1;
}

LRESULT onLButtonDblClk(tENVELOPESET* s, WPARAM keys, int x, int y)
{
    tENVELOPE* e = hotEnvelope(s);
    if (!e || x < s->laneRect.left || x >= s->laneRect.right)
        return 0;
    const LONG point = EnvLane_HitTestPoint(s, e, x, y);
    // Off a point the double click acts as a Shift press: on an unselected line it adds a point
    // and starts dragging it, and on empty lane it starts a band. The release then ends the drag
    // as usual.
    if (point < 0)
        return onLButtonDown(s, keys | MK_SHIFT, x, y);
    beginUndo(s);
    // Shift deletes the point, except the first one, which falls through to the branches below.
    if ((keys & MK_SHIFT) && point > 0) {
        EnvLane_DeletePoint(s, e, point);
    } else if (boundToEffectLane(e)) {
        Envelope_EffectKeyframeChanged(e, point);
    } else {
        envelope::points(e)[point].value = e->defaultValue;
    }
    EnvelopeSet_Redraw(s);
    // Kind 1 carries the edit to an effect's keyframes where the envelope is bound to one; kind 2
    // then closes the undo action as changed.
    EnvLane_NotifyChange(s, e, 1);
    EnvLane_NotifyChange(s, e, 2);
    return 1;
}

// Point-menu items kept per kind: the value items and the default item.
struct KindItems {
    UINT kept[3];
    UINT defaultItem;
};

// Chooses the value items by the envelope's key; keys not listed get the decibel items. A 0 in the
// kept list fills an unused place, as for key 29, which has two items.
KindItems itemsOf(LONG key)
{
    switch (key) {
    case 1: return {{IDM_ENV_LEFT, IDM_ENV_CENTER, IDM_ENV_RIGHT}, IDM_ENV_CENTER};
    case 2: return {{IDM_ENV_REAR, IDM_ENV_CENTER, IDM_ENV_FRONT}, IDM_ENV_CENTER};
    case 29: return {{IDM_ENV_COMPOSITE100, IDM_ENV_COMPOSITE0, 0}, IDM_ENV_COMPOSITE0};
    case 30: return {{IDM_ENV_TOPCOLOR, IDM_ENV_NOCOLOR, IDM_ENV_BOTTOMCOLOR}, IDM_ENV_NOCOLOR};
    default: return {{IDM_ENV_PLUS6DB, IDM_ENV_0DB, IDM_ENV_MINUSINF}, IDM_ENV_0DB};
    }
}

void trimPointMenu(HMENU menu, LONG key, LONG point)
{
    const KindItems k = itemsOf(key);
    // Walks the whole id range and deletes what is not kept, so the value items' ids must stay
    // consecutive between these two ends.
    for (UINT id = IDM_ENV_PLUS6DB; id <= IDM_ENV_BOTTOMCOLOR; ++id) {
        const bool kept = id == k.kept[0] || id == k.kept[1] || id == k.kept[2];
        if (!kept)
            DeleteMenu(menu, id, MF_BYCOMMAND);
    }
    SetMenuDefaultItem(menu, k.defaultItem, FALSE);
    // Matches EnvLane_DeletePoint, which refuses index 0.
    if (point == 0)
        EnableMenuItem(menu, IDM_ENV_DELETE, MF_BYCOMMAND | MF_GRAYED);
}

// Runs without the document's lock, because the menu waits for the user. The lock is taken only to
// apply the chosen command, and the undo action stays open while the menu is up.
LRESULT onContextMenu(tENVELOPESET* s, WPARAM keys, int x, int y)
{
    if (keys & MK_LBUTTON)
        return 0;
    tENVEDITCONTEXT* c = contextOf(s);
    tENVELOPE* e = hotEnvelope(s);
    if (!e)
        return 0;
    makeCurrent(s, s->hotEnvelope);
    clampSelection(s, e);
    LONG i = EnvLane_HitTestPoint(s, e, x, y);
    const bool onPoint = i >= 0;
    if (!onPoint)
        i = EnvLane_HitTestLine(s, e, x, y, nullptr);
    if (i < 0)
        return 0;
    HMENU bar = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(IDR_ENVELOPEMENU));
    HMENU menu = bar ? GetSubMenu(bar, onPoint ? 1 : 0) : nullptr;
    if (!menu) {
        if (bar)
            DestroyMenu(bar);
        return 1;
    }
    // Detaches the submenu first, since destroying the bar would destroy the submenus still
    // attached to it.
    RemoveMenu(bar, onPoint ? 1 : 0, MF_BYPOSITION);
    DestroyMenu(bar);
    if (onPoint) {
        trimPointMenu(menu, e->key, i);
    } else if (EnvLane_FindInsertIndex(s, e, x) < 0) {
        EnableMenuItem(menu, IDM_ENV_ADDPOINT, MF_BYCOMMAND | MF_GRAYED);
    } else {
        SetMenuDefaultItem(menu, IDM_ENV_ADDPOINT, FALSE);
    }
    const LONG curve = envelope::points(e)[i].curve;
    CheckMenuItem(menu, IDM_ENV_LINEAR, MF_BYCOMMAND | (curve == 1 ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_ENV_FAST, MF_BYCOMMAND | (curve == 2 ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_ENV_SLOW, MF_BYCOMMAND | (curve == -2 ? MF_CHECKED : MF_UNCHECKED));
    // With a selection present the item gets another text, because the same command then clears
    // the selection in EnvLane_ApplyPointCommand.
    if (s->selCount > 0) {
        char none[64] = "";
        YqLoadString(App_GetLanguage(), 58, none, sizeof none);
        ModifyMenuA(menu, IDM_ENV_SELECTALL, MF_BYCOMMAND | MF_STRING, IDM_ENV_SELECTALL, none);
    }
    beginUndo(s);
    POINT screen{x, y};
    ClientToScreen(c->hwnd, &screen);
    const UINT command = Menu_TrackPopupAndDestroy(c->hwnd, menu, &screen, 0);
    bool changed = false;
    if (command) {
        // The block ends the lock before the notices below, so those reach the mixer directly.
        Held held(s);
        changed = EnvLane_ApplyPointCommand(s, command, e, i, x, y) != FALSE;
    }
    if (changed) {
        EnvLane_NotifyChange(s, e, 1);
        EnvLane_NotifyChange(s, e, 2);
    } else {
        EnvLane_NotifyChange(s, e, 0);
    }
    EnvelopeSet_Redraw(s);
    return 1;
}

// Reports an equal value as no change, so that choosing it again does not mark the undo action.
bool setValue(tENVELOPE* e, LONG i, float value)
{
    tENVPOINT& p = envelope::points(e)[i];
    if (p.value == value)
        return false;
    p.value = value;
    return true;
}

}  // namespace

// Binding resets the drag state but leaves savedPoints and feedbackRect alone, so the context must
// already be initialised. Unbinding clears hwnd, after which contextOf returns null and messages
// are ignored, and frees the saved points.
void EnvEdit_Bind(tENVEDITCONTEXT* context, HWND window, ENVSTATUSTEXTPROC statusText, YQPROJECT* project,
                  BOOL unbind)
{
    if (!context)
        return;
    if (!unbind) {
        context->hwnd = window;
        context->statusTextProc = statusText;
        context->project = project;
        context->editFlags = 0;
        context->dragPoint = -1;
        context->bandX = -1;
        return;
    }
    context->hwnd = nullptr;
    context->editFlags = 0;
    discardSaved(context);
}

LRESULT EnvLane_MessageProc(tENVELOPESET* set, UINT message, WPARAM keyFlags, LPARAM position)
{
    if (!set || !contextOf(set))
        return 0;
    // The casts keep the sign: with the mouse captured, positions left of or above the window are
    // negative, and 0xFFF6 must read as -10 rather than 65526.
    const int x = (short)LOWORD(position), y = (short)HIWORD(position);
    // Dispatched before Held is constructed, so that the lock is not held while the menu runs.
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK)
        return onContextMenu(set, keyFlags, x, y);
    Held held(set);
    switch (message) {
    case WM_CANCELMODE: return onCancel(set);
    case WM_MOUSEMOVE: return onMouseMove(set, x, y);
    case WM_LBUTTONDOWN: return onLButtonDown(set, keyFlags, x, y);
    case WM_LBUTTONUP: return onLButtonUp(set, x, y);
    case WM_LBUTTONDBLCLK: return onLButtonDblClk(set, keyFlags, x, y);
    default: return 0;
    }
}

// Finds where a point at x would go in time order. With points at 0, 100 and 200, time 150 gives
// 2, while time 100 gives -1 because it is taken. A time before the first point also gives -1, so
// a result is at least 1.
LONG EnvLane_FindInsertIndex(const tENVELOPESET* set, const tENVELOPE* e, int x)
{
    NANOTIME t = 0;
    EnvLane_PixelToPoint(set, e, x, set->laneRect.bottom, &t, nullptr);
    const LONG n = envelope::pointCount(e);
    const tENVPOINT* p = n ? envelope::points(e) : nullptr;
    LONG i = 0;
    while (i < n && p[i].time <= t) {
        if (p[i].time == t)
            return -1;
        ++i;
    }
    return i == 0 ? -1 : i;
}

LONG EnvLane_InsertPoint(tENVELOPESET* set, tENVELOPE* e, int x, int y)
{
    if (!set || !e)
        return -1;
    const LONG i = EnvLane_FindInsertIndex(set, e, x);
    if (i < 0)
        return -1;
    tENVPOINT point{};
    float v = 0;
    EnvLane_PixelToPoint(set, e, x, y, &point.time, &v);
    point.value = v;
    // The new point splits a segment and takes the curve of its left point, so both halves keep
    // the same setting. Index i - 1 exists because i is at least 1.
    point.curve = envelope::points(e)[i - 1].curve;
    // The effect's keyframe is inserted first; if that fails, the envelope's own list has not been
    // touched.
    if (boundToEffectLane(e) && e->effect && Envelope_InsertEffectKeyframe(e, &point) < 0)
        return -1;
    if (FAILED(YqList_InsertList(e->points, i, &point, 1)))
        return -1;
    // Keeps the selection on the same points. With points 2 to 4 selected, an insert at 2 moves
    // the start to 3, one at 3 raises the count to 4, and one at 5 changes nothing. Only the
    // current envelope's selection is concerned.
    if (set->selCount > 0 && indexOf(set, e) == set->currentEnvelope) {
        if (set->selStart >= i)
            ++set->selStart;
        else if (i < set->selStart + (LONG)set->selCount)
            ++set->selCount;
    }
    return i;
}

BOOL EnvLane_DeletePoint(tENVELOPESET* set, tENVELOPE* e, LONG i)
{
    if (!set || !e || i <= 0 || i >= envelope::pointCount(e))
        return FALSE;
    // The reverse of the insert: a point before the selection moves its start down, and one inside
    // it lowers the count. This runs before the list changes, while the index still fits.
    if (set->selCount > 0 && indexOf(set, e) == set->currentEnvelope) {
        if (i < set->selStart)
            --set->selStart;
        else if (isSelected(set, i))
            --set->selCount;
    }
    if (boundToEffectLane(e) && e->effect)
        Envelope_DeleteEffectKeyframes(e, i, 1);
    YqList_DeleteList(e->points, i, 1, FALSE);
    return TRUE;
}

void EnvLane_DeleteSelection(tENVELOPESET* set, tENVELOPE* e)
{
    if (!set || !e)
        return;
    clampSelection(set, e);
    if (set->selCount == 0)
        return;
    // When all points are selected the envelope is reset instead, since the first point cannot be
    // deleted singly.
    if (set->selStart == 0 && (LONG)set->selCount == envelope::pointCount(e)) {
        clearSelection(set);
        Envelope_Reset(e);
        return;
    }
    // Each deletion lowers selCount and the next selected point slides into selStart, so the index
    // stays the same.
    while (set->selCount > 0 && EnvLane_DeletePoint(set, e, set->selStart)) {
    }
}

// Moves the selected points as a group. The shift is cut down first, so the group stops at a limit
// instead of being squashed against it; then unselected points that it has passed are deleted.
// Returns FALSE if no movement is left.
BOOL EnvLane_ShiftSelection(tENVELOPESET* set, tENVELOPE* e, NANOTIME dt, double dv)
{
    if (!set || !e)
        return FALSE;
    clampSelection(set, e);
    if (set->selCount == 0)
        return FALSE;
    tENVPOINT* p = envelope::points(e);
    const LONG first = set->selStart, last = set->selStart + (LONG)set->selCount - 1;
    // A selection that includes the first point can change in value only, because that point's
    // time is fixed.
    if (first == 0)
        dt = 0;
    if (boundToEffectLane(e)) {
        dv = 0;
    } else {
        double lo = p[first].value, hi = p[first].value;
        for (LONG i = first; i <= last; ++i) {
            lo = p[i].value < lo ? p[i].value : lo;
            hi = p[i].value > hi ? p[i].value : hi;
        }
        // With values 0.2 and 0.9, a maximum of 1 and a shift of 0.3, the shift becomes 0.1 for
        // both. If the highest value is at or above the limit already, no rise is left.
        if (dv > 0 && hi + dv > e->maxValue)
            dv = e->maxValue > hi ? e->maxValue - hi : 0;
        if (dv < 0 && lo + dv < e->minValue)
            dv = e->minValue < lo ? e->minValue - lo : 0;
    }
    // Time 1 is the earliest allowed, after the first point: a point at 50 shifted by -80 moves by
    // -49.
    if (dt < 0 && p[first].time + dt < 1)
        dt = p[first].time > 1 ? 1 - p[first].time : 0;
    // The last selected point stops one unit before the end: at length 1000 a point at 990 shifted
    // by 30 moves by 9.
    if (dt > 0 && p[last].time + dt > set->length - 1)
        dt = p[last].time < set->length - 1 ? set->length - 1 - p[last].time : 0;
    if (dt == 0 && dv == 0)
        return FALSE;
    for (LONG i = first; i <= last; ++i) {
        p[i].time += dt;
        double v = p[i].value + dv;
        v = v < e->minValue ? e->minValue : (v > e->maxValue ? e->maxValue : v);
        p[i].value = (float)v;
    }
    if (dt < 0) {
        const NANOTIME from = p[first].time;
        // Runs downwards so that a deletion does not disturb the indexes still to be visited, and
        // stops at 1 to keep the first point.
        for (LONG i = first - 1; i >= 1; --i)
            if (envelope::points(e)[i].time >= from)
                EnvLane_DeletePoint(set, e, i);
    } else {
        const LONG end = set->selStart + (LONG)set->selCount - 1;
        const NANOTIME to = envelope::points(e)[end].time;
        // Each deletion brings the next point to end + 1, so the same index is tested until a
        // later time is found.
        while (end + 1 < envelope::pointCount(e) && envelope::points(e)[end + 1].time <= to)
            EnvLane_DeletePoint(set, e, end + 1);
    }
    return TRUE;
}

// Kinds 0 and 2 close the open undo action as unchanged or changed. Other kinds report a change in
// progress: an envelope bound to an effect has its keyframes synced instead of a direct mixer
// notice.
void EnvLane_NotifyChange(tENVELOPESET* set, tENVELOPE* e, int kind)
{
    if (!set)
        return;
    if (kind == 0 || kind == 2) {
        endUndo(set, kind == 2);
        return;
    }
    if (e && boundToEffectLane(e)) {
        Envelope_SyncEffectKeyframes(e);
        return;
    }
    mixerNotice(set);
}

// The result says whether the envelope counts as changed; onContextMenu uses it to close the undo
// action with kind 2 or kind 0.
BOOL EnvLane_ApplyPointCommand(tENVELOPESET* set, UINT command, tENVELOPE* e, LONG i, int x, int y)
{
    if (!set || !e || i < 0 || i >= envelope::pointCount(e))
        return FALSE;
    tENVPOINT& p = envelope::points(e)[i];
    const bool effect = boundToEffectLane(e);
    switch (command) {
    case IDM_ENV_LINEAR:
    case IDM_ENV_FAST:
    case IDM_ENV_SLOW: {
        // For an effect's envelope the command is passed on to the effect's keyframe and the
        // point's own curve is left alone.
        if (effect) {
            Envelope_EffectKeyframeChanged(e, i);
            return TRUE;
        }
        const LONG curve = command == IDM_ENV_LINEAR ? 1 : (command == IDM_ENV_FAST ? 2 : -2);
        if (p.curve == curve)
            return FALSE;
        p.curve = curve;
        return TRUE;
    }
    // The menu's names differ by kind of envelope, but the value commands come down to three:
    // maximum, default and minimum. Left and front are the maximum, right and rear the minimum.
    case IDM_ENV_PLUS6DB:
    case IDM_ENV_LEFT:
    case IDM_ENV_FRONT:
    case IDM_ENV_COMPOSITE100:
    case IDM_ENV_TOPCOLOR: return setValue(e, i, e->maxValue);
    case IDM_ENV_0DB:
    case IDM_ENV_CENTER:
    case IDM_ENV_NOCOLOR: return setValue(e, i, e->defaultValue);
    case IDM_ENV_MINUSINF:
    case IDM_ENV_RIGHT:
    case IDM_ENV_REAR:
    case IDM_ENV_COMPOSITE0:
    case IDM_ENV_BOTTOMCOLOR: return setValue(e, i, e->minValue);
    case IDM_ENV_DELETE:
        // Deleting a point that belongs to the selection deletes the whole selection.
        if (isSelected(set, i)) {
            EnvLane_DeleteSelection(set, e);
            EnvelopeSet_Redraw(set);
            return TRUE;
        }
        return EnvLane_DeletePoint(set, e, i);
    case IDM_ENV_ADDPOINT: return EnvLane_InsertPoint(set, e, x, y) >= 0;
    case IDM_ENV_SELECTALL:
        // Works as a toggle and returns FALSE either way, because selecting changes no points and
        // should not mark an undo action.
        if (set->selCount > 0) {
            set->selCount = 0;
        } else {
            set->selStart = 0;
            set->selCount = (DWORD)envelope::pointCount(e);
        }
        return FALSE;
    case IDM_ENV_RESETALL:
        clearSelection(set);
        Envelope_Reset(e);
        return TRUE;
    default: return FALSE;
    }
}
