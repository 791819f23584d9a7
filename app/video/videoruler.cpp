// videoruler.cpp - the Tracks window's video ruler lane: pane 5 of its
// track view, a strip across the top of the timeline that shows the one
// event of the project's Video Ruler track with its frame thumbnails.  A
// press selects the event; a drag of its body moves it and a drag of
// either edge trims it (the left edge not before the media's first frame,
// the right edge not past the media available after the take's offset),
// each as one undo action and snapped unless Shift is held; the lane's
// bottom edge is dragged to change its height; the right button opens the
// lane's menu (lock, delete, hide, frame numbers, groups).  Another view
// (the Trimmer) may bind its lane to a track of its own: that lane shows
// the track's first event and edits nothing.  UI thread.
#include <windows.h>
#include <math.h>
#include "talun/project.h"
#include "talun/trackview.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "videorulerinternal.h"

namespace {

// Hit codes of the lane (below the pane's id).
constexpr DWORD kHitElse = 1, kHitBody = 4, kHitLeft = 5, kHitRight = 6, kHitLocked = 7, kHitResize = 8;
constexpr LONG kPrefShow = 10093;  // the lane shown in the Tracks window
constexpr LONG kPrefFrameNumbers = 10076;  // frame numbers on the thumbnails
constexpr LONG kUndoTrim = 57;
constexpr LONG kUndoMove = 55;
constexpr LONG kUndoDelete = 53;
constexpr LONG kUndoLock = 98;
constexpr LONG kUndoGroupNew = 80, kUndoGroupRemove = 81, kUndoGroupClear = 82;
constexpr UINT kMenuLane = 129;  // its second pop-up, "VidRule"
constexpr LONG kEdge = 4;
constexpr NANOTIME kNoLimit = (NANOTIME)0x20000000 << 32;
constexpr DWORD kBlocked = YQES_LOCKED | YQES_RECORDED;

enum class State { Idle, Pressed, Move, TrimLeft, TrimRight, Resize, RightPressed };

struct Drag {
    State state = State::Idle;
    DWORD hit = 0;
    LONG pressX = 0, pressY = 0;
    NANOTIME pressOffset = 0;  // pointer time minus the moved edge
    NANOTIME start = 0, length = 0, offset = 0;
    NANOTIME lower = 0, upper = 0;  // limits of the edge's change
    LONG savedHeight = 0;
    bool undo = false;
    bool doubleClick = false;  // the press was the second click of a double click
};

Drag g_drag;
LONG g_height = 0;  // the Tracks window's lane height while the program runs

LONG fontHeight(int font)
{
    const SIZE* size = YqGetUIFontSize(font);
    return size && size->cy > 0 ? size->cy : 12;
}

LONG clampX(double x) { return x < -16384 ? -16384 : x > 16383 ? 16383 : (LONG)x; }

LONG timeToX(const tTRACKVIEW* v, NANOTIME t)
{
    if (v->viewSpan == 0)
        return -1;
    return clampX(v->dataRect.left + floor((double)(t - v->leftTime) * v->scaleWidth / (double)v->viewSpan + 0.5));
}

NANOTIME xToTime(const tTRACKVIEW* v, LONG x)
{
    if (v->scaleWidth <= 0)
        return v->leftTime;
    return v->leftTime + (NANOTIME)floor((double)(x - v->dataRect.left) * (double)v->viewSpan / v->scaleWidth + 0.5);
}

// The views whose lane shows a track of their own (a handful at most).
struct Binding {
    const tTRACKVIEW* view;
    YQTRACK* track;
};
constexpr int kBindings = 4;
Binding g_bound[kBindings] = {};

Binding* bindingOf(const tTRACKVIEW* v)
{
    for (Binding& b : g_bound)
        if (v && b.view == v)
            return &b;
    return nullptr;
}

YQTRACK* rulerTrack(const tTRACKVIEW* v)
{
    if (const Binding* b = bindingOf(v))
        return b->track;
    return v && v->project ? Project_GetVideoRulerTrack(v->project) : nullptr;
}

YQTRACKEVENT* rulerEvent(const tTRACKVIEW* v)
{
    if (const Binding* b = bindingOf(v)) {
        HYQLIST events = b->track ? b->track->hEvents : nullptr;
        return events && events->count > 0 ? reinterpret_cast<YQTRACKEVENT**>(events->storage)[0] : nullptr;
    }
    YQTRACKEVENT* e = nullptr;
    return v && v->project && Project_GetVideoRulerFirstEvent(v->project, &e) ? e : nullptr;
}

// Whether the lane is shown: a bound lane while its track has an event,
// the Tracks window's lane as its option says while the project has the
// Video Ruler track.
bool laneShown(const tTRACKVIEW* v)
{
    if (bindingOf(v))
        return rulerEvent(v) != nullptr;
    return Prefs_Long(kPrefShow, 0) && rulerTrack(v);
}

// The video the event's take can show after its offset, in timeline
// units (through the event's playback rate); -1 when it is not known.
NANOTIME mediaAfterOffset(YQTRACKEVENT* e)
{
    if (!e || !e->pActiveTake)
        return -1;
    YQMEDIASTREAM* stream = Take_GetStream(e->pActiveTake, YQMT_VIDEO);
    if (!stream || stream->ntLength <= 0)
        return -1;
    NANOTIME rest = stream->ntLength - e->pActiveTake->ntStrmStart;
    if (rest < 0)
        rest = 0;
    const double rate = e->dRate > 0 ? e->dRate : 1.0;
    return (NANOTIME)floor((double)rest / rate);
}

// The view laid out again at its size (the lane's height changed).
void relayout(tTRACKVIEW* v)
{
    if (v->hwnd)
        SendMessageA(v->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(v->clientWidth, v->clientHeight));
    if (v->hwnd)
        InvalidateRect(v->hwnd, nullptr, FALSE);
}

void repaint(tTRACKVIEW* v, tTVPANE* p)
{
    if (v->hwnd)
        InvalidateRect(v->hwnd, &p->paneRect, FALSE);
}

BOOL laneCreate(tTRACKVIEW* v, tTVPANE*, int mode)
{
    if (mode == 0 && !bindingOf(v)) {
        if (YQTRACK* t = rulerTrack(v))
            Track_MarkStateBits(t, YQTS_VIDEORULERREF, YQTS_VIDEORULERREF);
    } else if (mode != 0) {
        // The view goes: so does its binding.
        if (Binding* b = bindingOf(v))
            *b = Binding{};
    }
    return TRUE;
}

void laneLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    const LONG least = fontHeight(100);
    if (g_height < least)
        g_height = fontHeight(110) + 12 > 2 * least ? fontHeight(110) + 12 : 2 * least;
    LONG h = laneShown(v) ? g_height : 0;
    const LONG room = remaining->bottom - remaining->top - 16;
    if (h > room)
        h = room;
    if (h < 0)
        h = 0;
    p->paneRect.left = remaining->left;
    p->paneRect.top = remaining->top;
    p->paneWidth = remaining->right - remaining->left > 1 ? remaining->right - remaining->left : 1;
    p->paneHeight = h;
    remaining->top += h;
}

DWORD laneHitTest(tTRACKVIEW* v, tTVPANE* p, int x, int y)
{
    if (abs(y - (p->paneRect.bottom - 1)) <= kEdge)
        return kHitResize;
    YQTRACKEVENT* e = rulerEvent(v);
    if (!e)
        return kHitElse;
    const LONG x0 = timeToX(v, e->ntStart), x1 = timeToX(v, e->ntStart + e->ntLength);
    if (x < x0 - kEdge || x > x1 + kEdge)
        return kHitElse;
    if (e->fdwState & kBlocked)
        return kHitLocked;
    if (x1 - x0 <= 2)
        return x < x0 ? kHitLeft : x > x1 ? kHitRight : kHitBody;
    if (abs(x - x1) <= kEdge)
        return kHitRight;
    if (abs(x - x0) <= kEdge)
        return kHitLeft;
    return kHitBody;
}

UINT laneCursor(tTRACKVIEW*, tTVPANE*, DWORD hit)
{
    switch (hit & 0xFFFF) {
    case kHitResize: return 113;
    case kHitLeft: return 116;
    case kHitRight: return 117;
    default: return 0x7F00;
    }
}

void lanePaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT* clip)
{
    RECT r = p->paneRect, meet;
    if (IsRectEmpty(&r) || v->viewSpan <= 0 || (clip && !IntersectRect(&meet, &r, clip)))
        return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    YQTRACK* track = rulerTrack(v);
    const LONG n = track && track->hEvents ? track->hEvents->count : 0;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    SelectObject(dc, YqGetUIFont(110));
    // The thumbnails are drawn with the program's palette.
    if (HPALETTE palette = Frame_GetPalette()) {
        SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    const NANOTIME viewEnd = v->leftTime + v->viewSpan;
    // The thumbnail under the cursor (the play position while playing) shows its frame.
    const NANOTIME cursor =
        (!(v->flags & TVF_PLAYMODE) || (v->flags & TVF_EDITCURSOR)) ? v->selAnchor : v->playPosition;
    for (LONG i = 0; i < n; ++i) {
        YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[i];
        if (!e || e->ntStart >= viewEnd || e->ntStart + e->ntLength <= v->leftTime)
            continue;
        const LONG x0 = timeToX(v, e->ntStart), x1 = timeToX(v, e->ntStart + e->ntLength);
        RECT box{x0 > r.left ? x0 : r.left, r.top + 2, x1 < r.right ? x1 : r.right, r.bottom - 2};
        VideoThumb_DrawEvent(dc, &box, e, &box, x0, x1, v->timePerPixel, v->hwnd, cursor);
        if (e->fdwState & YQES_SELECTED)
            FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    RestoreDC(dc, saved);
}

// Begins a trim of an edge: the limits of its change, the undo action.
void beginTrim(tTRACKVIEW* v, YQTRACKEVENT* e, bool right, NANOTIME pointer)
{
    g_drag.start = e->ntStart;
    g_drag.length = e->ntLength;
    g_drag.offset = e->pActiveTake ? e->pActiveTake->ntStrmStart : 0;
    const NANOTIME media = mediaAfterOffset(e);
    if (right) {
        g_drag.pressOffset = pointer - (e->ntStart + e->ntLength);
        g_drag.lower = 1 - e->ntLength;
        // The one event of the ruler has no next one: the media's end holds it.
        g_drag.upper = media >= 0 ? media - e->ntLength : kNoLimit;
    } else {
        g_drag.pressOffset = pointer - e->ntStart;
        const double rate = e->dRate > 0 ? e->dRate : 1.0;
        NANOTIME lower = e->pActiveTake ? -(NANOTIME)floor((double)g_drag.offset / rate) : -e->ntStart;
        if (lower < -e->ntStart)
            lower = -e->ntStart;
        g_drag.lower = lower;
        g_drag.upper = e->ntLength - 1;
    }
    if (g_drag.upper < 0)
        g_drag.upper = 0;
    if (g_drag.lower > 0)
        g_drag.lower = 0;
    g_drag.state = right ? State::TrimRight : State::TrimLeft;
    g_drag.undo = SUCCEEDED(Undo_BeginAction(v->project, kUndoTrim));
    if (g_drag.undo)
        Undo_SaveTrack(v->project, nullptr, rulerTrack(v), 1, FALSE);
}

NANOTIME clampChange(NANOTIME change)
{
    return change < g_drag.lower ? g_drag.lower : change > g_drag.upper ? g_drag.upper : change;
}

void applyTrim(tTRACKVIEW* v, tTVPANE* p, YQTRACKEVENT* e, LONG x, bool snap)
{
    const bool right = g_drag.state == State::TrimRight;
    const NANOTIME edge = right ? g_drag.start + g_drag.length : g_drag.start;
    NANOTIME change = clampChange(xToTime(v, x) - g_drag.pressOffset - edge);
    if (snap)
        change = clampChange(Timeline_SnapTime(v, edge + change) - edge);
    NANOTIME start = g_drag.start, length = g_drag.length;
    DWORD flags = YQ_TAKE_SETLENGTH;
    if (right) {
        length += change;
    } else {
        start += change;
        length -= change;
        flags |= YQ_TAKE_MOVESTART;
    }
    if (start == e->ntStart && length == e->ntLength)
        return;
    // From the saved state each step: the take's offset follows the left edge.
    if (e->pActiveTake)
        e->pActiveTake->ntStrmStart = g_drag.offset;
    NANOTIME s = g_drag.start, l = g_drag.length;
    Event_SetPositionAndLength(e, &s, &l, 0, nullptr);
    Event_SetPositionAndLength(e, &start, &length, flags, nullptr);
    if (g_drag.undo)
        Undo_MarkChanged(v->project);
    Project_AddRefresh(v->project, YQPR_VIDEOFX);
    if (v->hwnd)
        InvalidateRect(v->hwnd, nullptr, FALSE);
    (void)p;
}

// Begins a move of the event: the press offset from its start, the undo action.
void beginMove(tTRACKVIEW* v, YQTRACKEVENT* e, NANOTIME pointer)
{
    g_drag.start = e->ntStart;
    g_drag.length = e->ntLength;
    g_drag.pressOffset = pointer - e->ntStart;
    g_drag.state = State::Move;
    g_drag.undo = SUCCEEDED(Undo_BeginAction(v->project, kUndoMove));
    if (g_drag.undo)
        Undo_SaveTrack(v->project, nullptr, rulerTrack(v), 1, FALSE);
}

// The start under the pointer, never before 0; with snapping its start
// or, when that finds nothing, its end is snapped.
void applyMove(tTRACKVIEW* v, YQTRACKEVENT* e, LONG x, bool snap)
{
    NANOTIME start = xToTime(v, x) - g_drag.pressOffset;
    if (start < 0)
        start = 0;
    if (snap) {
        const NANOTIME snapped = Timeline_SnapTime(v, start);
        if (snapped != start)
            start = snapped;
        else
            start = Timeline_SnapTime(v, start + e->ntLength) - e->ntLength;
        if (start < 0)
            start = 0;
    }
    if (start == e->ntStart)
        return;
    Event_SetStart(v->project, e, start, nullptr);
    if (g_drag.undo)
        Undo_MarkChanged(v->project);
    Project_AddRefresh(v->project, YQPR_EVENTPOS | YQPR_VIDEOFX);
    if (v->hwnd)
        InvalidateRect(v->hwnd, nullptr, FALSE);
}

void endDrag(tTRACKVIEW* v, BOOL cancel)
{
    if (g_drag.state == State::Move || g_drag.state == State::TrimLeft || g_drag.state == State::TrimRight) {
        if (g_drag.undo)
            Undo_EndAction(v->project, cancel);
        if (v->hwnd)
            InvalidateRect(v->hwnd, nullptr, FALSE);
    } else if (g_drag.state == State::Resize && cancel) {
        g_height = g_drag.savedHeight;
        relayout(v);
    }
    g_drag = Drag{};
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
}

void select(tTRACKVIEW* v, YQTRACKEVENT* e, WPARAM keys)
{
    if (keys & (MK_SHIFT | MK_CONTROL))
        Event_MarkStateBits(e, ~e->fdwState, YQES_SELECTED);
    else
        Event_MarkStateBits(e, YQES_SELECTED, YQES_SELECTED);
    Project_AddRefresh(v->project, YQPR_VIDEOFX);
}

template <class F> void forEachEvent(YQPROJECT* doc, F f)
{
    for (LONG i = 0; doc->hTracks && i < doc->hTracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i];
        for (LONG j = 0; t && t->hEvents && j < t->hEvents->count; ++j)
            f(reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[j]);
    }
}

// Locks or unlocks the ruler event, and every selected event of the
// project whose lock differs with it, as one undo action.  Each change is
// the document's own (Event_SetStateBits: under the exclusive lock, with
// the event state refresh bit and, for the ruler's event, the video
// ruler's), as the Tracks window's Lock switch makes it.
void lockCommand(YQPROJECT* doc, YQTRACKEVENT* e)
{
    if (FAILED(Undo_BeginEventAction(doc, kUndoLock)))
        return;
    Undo_SaveEvent(doc, e, 2);
    const DWORD lock = ~e->fdwState & YQES_LOCKED;
    Event_SetStateBits(e, lock, YQES_LOCKED);
    forEachEvent(doc, [&](YQTRACKEVENT* other) {
        if (other && (other->fdwState & YQES_SELECTED) && (other->fdwState & YQES_LOCKED) != lock) {
            Undo_SaveEvent(doc, other, 2);
            Event_SetStateBits(other, lock, YQES_LOCKED);
        }
    });
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
}

void deleteCommand(YQPROJECT* doc, YQTRACK* ruler, YQTRACKEVENT* e)
{
    if (FAILED(Undo_BeginAction(doc, kUndoDelete)))
        return;
    bool removed = false;
    if (!(e->fdwState & kBlocked)) {
        Undo_SaveTrack(doc, nullptr, ruler, 1, FALSE);
        removed = SUCCEEDED(Event_Delete(doc, e, TRUE));
    }
    if (removed)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, !removed);
    Project_AddRefresh(doc, YQPR_EVENTLIST | YQPR_VIDEORULER | YQPR_VIDEOFX);
}

void groupCommand(YQPROJECT* doc, YQTRACKEVENT* e, UINT command)
{
    YQEVENTGROUP* group = e->pGroup;
    if (command != 42877 && !group)
        return;
    const LONG code = command == 42877 ? kUndoGroupNew : command == 42878 ? kUndoGroupRemove : kUndoGroupClear;
    if (FAILED(Undo_BeginEventAction(doc, code)))
        return;
    Undo_SaveGroupList(doc);
    bool changed = true;
    if (command == 42877) {
        // The unlocked selected events and the ruler's own.
        HYQLIST members = nullptr;
        YqList_CreateExZ(&members, sizeof(void*), 8, 8, 0, nullptr, nullptr, nullptr);
        LONG n = 0;
        auto add = [&](YQTRACKEVENT* x) {
            if (!members || !x)
                return;
            if (!x->pGroup)
                Undo_SaveEvent(doc, x, 2);
            if (SUCCEEDED(YqList_InsertList(members, -1, &x, 1)))
                ++n;
        };
        add(e);
        forEachEvent(doc, [&](YQTRACKEVENT* x) {
            if (x && x != e && (x->fdwState & YQES_SELECTED) && !(x->fdwState & kBlocked))
                add(x);
        });
        YQEVENTGROUP* made = nullptr;
        changed = n > 1 && members && Project_CreateGroup(&made, doc, members) == S_OK;
        if (members)
            YqList_Destroy(members);
    } else if (command == 42878) {
        changed = SUCCEEDED(Group_RemoveEvent(doc, e, FALSE, TRUE));
        Event_MarkStateBits(e, 0, YQES_SELECTED);
    } else {
        for (LONG i = 0; group->hMembers && i < group->hMembers->count; ++i)
            if (YQTRACKEVENT* m = reinterpret_cast<YQTRACKEVENT**>(group->hMembers->storage)[i])
                Event_MarkStateBits(m, YQES_SELECTED, YQES_SELECTED);
        changed = SUCCEEDED(Project_DeleteGroupByPtr(doc, group, TRUE));
    }
    if (changed)
        Undo_MarkEventActionChanged(doc);
    // Removing from a group and clearing it save only the group list: the
    // action is kept without a saved event.
    Undo_EndEventAction(doc, !changed, command != 42877);
    Project_AddRefresh(doc, YQPR_GROUPS | YQPR_EVENTSTATE | YQPR_VIDEORULER);
}

// Whether another selected event makes a group with the ruler event.
bool groupable(YQPROJECT* doc, YQTRACKEVENT* e)
{
    bool other = false;
    forEachEvent(doc, [&](YQTRACKEVENT* x) { other = other || (x && x != e && (x->fdwState & YQES_SELECTED)); });
    return (e->fdwState & YQES_SELECTED) && other;
}

bool stillImage(YQTRACKEVENT* e)
{
    YQMEDIASTREAM* stream = e && e->pActiveTake ? Take_GetStream(e->pActiveTake, YQMT_VIDEO) : nullptr;
    return stream && stream->Video.cfLength == 1;  // one frame that does not repeat
}

// The lane's menu at a screen point, and its command.
void contextMenu(tTRACKVIEW* v, YQTRACKEVENT* e, POINT at)
{
    HMENU root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenuLane));
    HMENU menu = root ? GetSubMenu(root, 1) : nullptr;
    if (!menu) {
        if (root)
            DestroyMenu(root);
        return;
    }
    RemoveMenu(root, 1, MF_BYPOSITION);  // the pop-up outlives its root
    DestroyMenu(root);
    const bool has = e != nullptr;
    auto enable = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    auto check = [&](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    enable(42919, has);
    check(42919, has && (e->fdwState & YQES_LOCKED));
    enable(40207, has && !(e->fdwState & kBlocked));
    check(41428, Prefs_Long(kPrefFrameNumbers, 1) != 0);
    enable(41428, !stillImage(e));
    enable(42877, has && groupable(v->project, e));
    enable(42878, has && e->pGroup);
    enable(42879, has && e->pGroup);
    const UINT chosen = Menu_TrackPopupAndDestroy(v->hwnd, menu, &at, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
    if (chosen)
        VideoRuler_Command(v, chosen);
}

LRESULT laneMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    YQTRACKEVENT* e = rulerEvent(v);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (g_drag.state != State::Idle || !v->project || bindingOf(v))
            return 0;
        const DWORD hit = laneHitTest(v, p, x, y);
        g_drag.hit = hit;
        g_drag.pressX = x;
        g_drag.pressY = y;
        g_drag.doubleClick = message == WM_LBUTTONDBLCLK;
        if (hit == kHitResize) {
            g_drag.state = State::Pressed;
            g_drag.savedHeight = g_height;
            SetCapture(v->hwnd);
        } else if (e && hit >= kHitBody && hit <= kHitLocked) {
            select(v, e, wParam);
            g_drag.state = State::Pressed;
            SetCapture(v->hwnd);
            repaint(v, p);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        if (g_drag.state != State::Idle || !v->project || bindingOf(v) || (wParam & MK_LBUTTON))
            return 0;
        const DWORD hit = laneHitTest(v, p, x, y);
        g_drag.hit = hit;
        g_drag.pressX = x;
        g_drag.pressY = y;
        if (e && hit >= kHitBody && hit <= kHitLocked) {
            if (!(e->fdwState & YQES_SELECTED))
                select(v, e, 0);
            repaint(v, p);
        }
        g_drag.state = State::RightPressed;
        SetCapture(v->hwnd);
        return 0;
    }
    case WM_RBUTTONUP:
        if (g_drag.state != State::RightPressed)
            return 0;
        g_drag = Drag{};
        if (GetCapture() == v->hwnd)
            ReleaseCapture();
        {
            POINT at{x, y};
            ClientToScreen(v->hwnd, &at);
            contextMenu(v, e, at);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() != v->hwnd || g_drag.state == State::Idle)
            return 0;
        if (g_drag.state == State::RightPressed) {
            // Moving far with the right button held gives up the menu.
            if (abs(x - g_drag.pressX) > 2 * GetSystemMetrics(SM_CXDRAG) ||
                abs(y - g_drag.pressY) > 2 * GetSystemMetrics(SM_CYDRAG))
                endDrag(v, TRUE);
            return 0;
        }
        if (g_drag.state == State::Pressed) {
            if (abs(x - g_drag.pressX) < GetSystemMetrics(SM_CXDRAG) &&
                abs(y - g_drag.pressY) < GetSystemMetrics(SM_CYDRAG))
                return 0;
            if (wParam & MK_CONTROL)
                return 0;
            if (g_drag.hit == kHitResize)
                g_drag.state = State::Resize;
            else if (e && (g_drag.hit == kHitLeft || g_drag.hit == kHitRight))
                beginTrim(v, e, g_drag.hit == kHitRight, xToTime(v, g_drag.pressX));
            else if (e && g_drag.hit == kHitBody)
                beginMove(v, e, xToTime(v, g_drag.pressX));
            else
                return 0;
        }
        if (g_drag.state == State::Resize)
            VideoRuler_SetHeight(v, g_drag.savedHeight + (y - g_drag.pressY));
        else if (e && g_drag.state == State::Move)
            applyMove(v, e, x, !(wParam & MK_SHIFT));
        else if (e)
            applyTrim(v, p, e, x, !(wParam & MK_SHIFT));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != v->hwnd)
            return 0;
        if ((g_drag.state == State::TrimLeft || g_drag.state == State::TrimRight) && e)
            applyTrim(v, p, e, x, !(wParam & MK_SHIFT));
        else if (g_drag.state == State::Move && e)
            applyMove(v, e, x, !(wParam & MK_SHIFT));
        else if (g_drag.state == State::Pressed && g_drag.doubleClick && e && g_drag.hit != kHitResize)
            TrackView_SelectTimeRange(v, e->ntStart, e->ntLength);  // the ruler event's time range
        endDrag(v, FALSE);
        return 0;
    case TVPM_CONTEXTMENU:  // from the keyboard, at the view's point
        contextMenu(v, e, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    case WM_CANCELMODE:
        if (g_drag.state != State::Idle)
            endDrag(v, TRUE);
        return 0;
    default:
        return 0;
    }
}

const tTVPANECLASS kLane = {laneCreate, laneLayout, laneHitTest, laneMessage, lanePaint,
                            laneCursor, nullptr,    nullptr,     nullptr};

}  // namespace

const tTVPANECLASS* VideoRuler_Lane(void) { return &kLane; }

void VideoRuler_SetHeight(tTRACKVIEW* view, LONG height)
{
    const LONG least = fontHeight(110) + 12;
    const LONG h = height < least ? least : height;
    if (h == g_height)
        return;
    g_height = h;
    if (view)
        relayout(view);
}

LONG VideoRuler_GetHeight(void) { return g_height; }

void VideoRuler_BindTrack(tTRACKVIEW* view, tTVPANE* pane, YQTRACK* track)
{
    // Only a view whose pane is this lane: its destruction ends the binding.
    if (!view || !pane || pane->paneClass != &kLane)
        return;
    Binding* b = bindingOf(view);
    if (!b)
        for (Binding& free : g_bound)
            if (!free.view) {
                b = &free;
                break;
            }
    if (!b)
        return;
    *b = Binding{view, track};
    repaint(view, pane);
}

void VideoRuler_Command(tTRACKVIEW* v, UINT command)
{
    YQTRACKEVENT* e = rulerEvent(v);
    YQPROJECT* doc = v ? v->project : nullptr;
    if (!doc || bindingOf(v))  // a bound lane edits nothing
        return;
    switch (command) {
    case 41427:  // the lane hidden until media go on the ruler again
        Prefs_WriteLong(kPrefShow, 0);
        relayout(v);
        return;
    case 41428:
        Prefs_WriteLong(kPrefFrameNumbers, Prefs_Long(kPrefFrameNumbers, 1) ? 0 : 1);
        if (v->hwnd)
            InvalidateRect(v->hwnd, nullptr, FALSE);
        return;
    default:
        break;
    }
    if (!e)
        return;
    switch (command) {
    case 42919: lockCommand(doc, e); break;
    case 40207: deleteCommand(doc, rulerTrack(v), e); break;
    case 42877:
    case 42878:
    case 42879: groupCommand(doc, e, command); break;
    default: return;
    }
    if (v->hwnd)
        InvalidateRect(v->hwnd, nullptr, FALSE);
}
