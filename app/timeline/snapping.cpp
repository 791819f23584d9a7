// snapping.cpp - the snapping operations of a track view: each edit's order
// of targets over the cursor, the selection's other end, markers, the grid,
// neighbouring events and the drag origin.  UI thread (snapping.h).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include "snapping.h"
#include "markerlist.h"
#include "talun/project.h"
#include "talun/trackview.h"

namespace {

// The static map is built on the first call and has no lock, so it relies on being used from one
// thread. An entry stays until Timeline_ClearDragOrigin erases it, and Timeline_SnapToDragOrigin
// goes on offering it until then.
std::map<HTRACKVIEW, NANOTIME>& dragOrigins()
{
    static std::map<HTRACKVIEW, NANOTIME> origins;
    return origins;
}

// This switch gates whole operations, the other two single targets within them. The single-target
// functions test none of the three, so their callers must.
bool enabled() { return Prefs_Long(SNAP_PREF_ENABLED, TRUE) != 0; }
bool gridOn() { return Prefs_Long(SNAP_PREF_GRID, TRUE) != 0; }
bool markersOn() { return Prefs_Long(SNAP_PREF_MARKERS, TRUE) != 0; }

// A negative tolerance counts as 0, which leaves exact matches in reach.
NANOTIME tolerance(HTRACKVIEW v) { return v->snapTolerance < 0 ? 0 : v->snapTolerance; }

// Both bounds are included: with a tolerance of 50 and t at 1000, x from 950 to 1050 is in reach.
bool inReach(HTRACKVIEW v, NANOTIME t, NANOTIME x)
{
    const NANOTIME T = tolerance(v);
    return x >= t - T && x <= t + T;
}

// The reach of event edges and of the selection's other end: never below 0.
bool inReachFromZero(HTRACKVIEW v, NANOTIME t, NANOTIME x)
{
    // With a tolerance of 50 and t at 20 the range is 0 to 70, so an edge at a negative time is
    // not offered.
    const NANOTIME T = tolerance(v);
    const NANOTIME low = t - T > 0 ? t - T : 0;
    return x >= low && x <= t + T;
}

// While playback runs with a live display the cursor and the drag origin
// are not targets.
bool cursorTargets(HTRACKVIEW v)
{
    // A frozen display is not live, so the cursor stays a target while playback runs behind it.
    const bool live = (v->flags & TVF_PLAYMODE) && !(v->flags & TVF_FROZEN);
    return !(live && v->selAnchor >= 0);
}

// The sign of selLength is kept, so a negative length puts this end before the cursor.
NANOTIME otherEnd(HTRACKVIEW v) { return v->selAnchor + v->selLength; }
NANOTIME endOf(const YQTRACKEVENT* e) { return e->ntStart + e->ntLength; }

// Rounds to the nearest grid point, half a step going up: with a step of 100, 149 gives
// floor(1.99) = 1 and so 100, while 150 gives floor(2.0) = 2 and so 200. A step that is zero,
// negative or not a number gives t back.
NANOTIME gridPoint(HTRACKVIEW v, NANOTIME t)
{
    const double step = v->gridStep;
    if (!(step > 0))
        return t;
    return (NANOTIME)(floor((double)t / step + 0.5) * step);
}

// Unlike Timeline_SnapToCursor, this also accepts a time that already stands on the cursor.
bool nearCursor(HTRACKVIEW v, NANOTIME t) { return cursorTargets(v) && inReach(v, t, v->selAnchor); }

// Looks into a track's event list without owning it: items points at the list's storage, so an
// Events must not be used after the list changes. A null track, or one without a list, reads as
// empty.
struct Events {
    YQTRACKEVENT** items = nullptr;
    LONG count = 0;
    explicit Events(const YQTRACK* track)
    {
        if (track && track->hEvents) {
            items = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage);
            count = track->hEvents->count;
        }
    }
    LONG indexOf(const YQTRACKEVENT* e) const
    {
        // Compares addresses, not times, so events with equal starts are told apart.
        for (LONG i = 0; i < count; ++i)
            if (items[i] == e)
                return i;
        return -1;
    }
    // Where an event from start over length would stand in the track.
    LONG insertIndex(YQTRACK* track, NANOTIME start, NANOTIME length) const
    {
        if (!count)
            return 0;
        YQTRACKEVENT probe{};
        probe.ntStart = start;
        probe.ntLength = length;
        const LONG at = Track_FindEventInsertIndex(track, &probe);
        // Keeps the answer within 0..count, so callers can walk down from at - 1 and up from at
        // without leaving the array. A negative answer counts as the end of the list.
        return at < 0 ? count : (at > count ? count : at);
    }
};

// The moved event is still in its track's list, so without the first test it could snap to its own
// old edges.
bool skipped(const YQTRACKEVENT* other, const YQTRACKEVENT* self)
{
    return other == self || (other->fdwState & YQES_SELECTED);
}

// Edges of another event a non-audio event on another layer also snaps to.
bool crossLayer(const YQTRACKEVENT* moved, const YQTRACKEVENT* other)
{
    return moved->eMediaType != YQMT_AUDIO && moved->ixLayer != other->ixLayer;
}

}  // namespace

void Timeline_SetDragOrigin(HTRACKVIEW view, NANOTIME origin)
{
    if (view)
        dragOrigins()[view] = origin;
}

void Timeline_ClearDragOrigin(HTRACKVIEW view) { dragOrigins().erase(view); }

BOOL Timeline_SnapToCursor(HTRACKVIEW view, NANOTIME* t)
{
    if (!view || !t || !cursorTargets(view))
        return FALSE;
    const NANOTIME c = view->selAnchor;
    // A time already on the cursor is no snap: FALSE sends the caller on to its next target.
    if (c == *t || !inReach(view, *t, c))
        return FALSE;
    *t = c;
    return TRUE;
}

BOOL Timeline_SnapToCursorOrSelectionEnd(HTRACKVIEW view, NANOTIME* t)
{
    // A failed attempt leaves *t alone, so the test below still sees the input.
    if (Timeline_SnapToCursor(view, t))
        return TRUE;
    // Without a selection the other end is the cursor itself, a target
    // only as the cursor is.
    if (!view || !t || view->selLength == 0 || !inReachFromZero(view, *t, otherEnd(view)))
        return FALSE;
    *t = otherEnd(view);
    return TRUE;
}

BOOL Timeline_SnapToDragOrigin(HTRACKVIEW view, NANOTIME* t)
{
    if (!view || !t || !cursorTargets(view))
        return FALSE;
    // Uses find rather than the index operator, which would create an entry with origin 0 and so
    // offer a false target.
    auto it = dragOrigins().find(view);
    if (it == dragOrigins().end() || !inReach(view, *t, it->second))
        return FALSE;
    *t = it->second;
    return TRUE;
}

BOOL Timeline_SnapToEventStart(HTRACKVIEW view, NANOTIME* t, const YQTRACKEVENT* event)
{
    // An edge equal to *t counts as a snap, so a caller's search stops there.
    if (!view || !t || !event || !inReachFromZero(view, *t, event->ntStart))
        return FALSE;
    *t = event->ntStart;
    return TRUE;
}

BOOL Timeline_SnapToEventEnd(HTRACKVIEW view, NANOTIME* t, const YQTRACKEVENT* event)
{
    if (!view || !t || !event || !inReachFromZero(view, *t, endOf(event)))
        return FALSE;
    *t = endOf(event);
    return TRUE;
}

BOOL Timeline_SnapToMarkers(HTRACKVIEW view, NANOTIME* t)
{
    if (!view || !t)
        return FALSE;
    // A time on a marker stays there: the nearest times skip an equal one.
    tMARKERLISTS* m = Marker_GetLists(view);
    // The search needs snapTimes in the order of Marker_CompareSnapTimes. TRUE with *t unchanged
    // ends the caller's chain, so a later grid test cannot pull the time off its marker.
    if (m && m->snapTimes && YqList_FindSortedItemRange(m->snapTimes, t, 0, -1, Marker_CompareSnapTimes) >= 0)
        return TRUE;
    // The first time in reach is taken, without comparing the distances of the two directions.
    for (LONG direction : {-1L, 1L}) {
        LONG index = -1;
        const NANOTIME m = Marker_FindNearestSnap(view, *t, direction, &index);
        if (index >= 0 && inReach(view, *t, m)) {
            *t = m;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL Timeline_SnapToGrid(HTRACKVIEW view, NANOTIME* t)
{
    if (!view || !t)
        return FALSE;
    // The nearest point can still be out of reach: with a step of 1000 and a tolerance of 50, 1400
    // rounds to 1000 and stays 1400.
    const NANOTIME g = gridPoint(view, *t);
    if (!inReach(view, *t, g))
        return FALSE;
    *t = g;
    return TRUE;
}

// The first hit wins: cursor, the selection's other end, markers, grid. A failed attempt leaves x
// at t for the next one. With a tolerance of 50, the cursor and selection out of reach, a marker
// at 960 and a grid point at 1000, 990 becomes 960 here but 1000 in Timeline_SnapTimeGridFirst.
NANOTIME Tracks_SnapTime(HTRACKVIEW view, NANOTIME t)
{
    if (!view || !enabled())
        return t;
    NANOTIME x = t;
    if (Timeline_SnapToCursorOrSelectionEnd(view, &x))
        return x;
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x;
    if (gridOn() && Timeline_SnapToGrid(view, &x))
        return x;
    return t;
}

NANOTIME Timeline_SnapTimeGridFirst(HTRACKVIEW view, NANOTIME t)
{
    if (!view || !enabled())
        return t;
    NANOTIME x = t;
    if (Timeline_SnapToCursorOrSelectionEnd(view, &x))
        return x;
    if (gridOn() && Timeline_SnapToGrid(view, &x))
        return x;
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x;
    return t;
}

// Leaves out the cursor and the selection's other end, so a selection edge passed through
// Tracks_SnapSelectionTime is not pulled onto the selection itself.
NANOTIME Tracks_SnapTimeToMarkersOrGrid(HTRACKVIEW view, NANOTIME t)
{
    if (!view || !enabled())
        return t;
    NANOTIME x = t;
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x;
    if (gridOn() && Timeline_SnapToGrid(view, &x))
        return x;
    return t;
}

NANOTIME Tracks_SnapSelectionTime(HTRACKVIEW view, NANOTIME t) { return Tracks_SnapTimeToMarkersOrGrid(view, t); }

// After the cursor, tries the ends of earlier events from the nearest in the list backwards, then
// the starts of later ones onwards. The first in reach wins, even if another is closer. An event
// missing from its track's list leaves the cursor as the sole target.
NANOTIME Timeline_SnapTimeToEventEdges(HTRACKVIEW view, NANOTIME t, const YQTRACKEVENT* event)
{
    if (!view || !enabled())
        return t;
    NANOTIME x = t;
    if (Timeline_SnapToCursor(view, &x))
        return x;
    if (!event)
        return t;
    const Events events(event->pTrack);
    const LONG self = events.indexOf(event);
    if (self < 0)
        return t;
    for (LONG i = self - 1; i >= 0; --i)
        if (Timeline_SnapToEventEnd(view, &x, events.items[i]))
            return x;
    for (LONG i = self + 1; i < events.count; ++i)
        if (Timeline_SnapToEventStart(view, &x, events.items[i]))
            return x;
    return t;
}

// O is the snap point's distance from the event's start, so a target found for the point P is
// returned less O. With O 100, newStart 870, a grid step of 1000 and a tolerance of 50, P is 970,
// g is 1000 and the result 900 puts the snap point on 1000.
NANOTIME Timeline_SnapEventPosition(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newStart)
{
    if (!view || !event || !enabled())
        return newStart;
    const NANOTIME O = event->ntSnapOffset, L = event->ntLength, P = newStart + O;
    if (nearCursor(view, P))
        return view->selAnchor - O;
    if (nearCursor(view, P + L))
        return view->selAnchor - L - O;
    if (gridOn()) {
        const NANOTIME g = gridPoint(view, P);
        if (inReach(view, P, g))
            return g - O;
    }
    const Events events(event->pTrack);
    // The list is split where the event would go, not where it stands now: earlier events are
    // matched against the snap point, later ones against the event's end.
    const LONG at = events.insertIndex(event->pTrack, newStart, L);
    for (LONG i = at - 1; i >= 0; --i) {
        const YQTRACKEVENT* other = events.items[i];
        if (skipped(other, event))
            continue;
        if (inReachFromZero(view, P, endOf(other)))
            return endOf(other) - O;
        if (crossLayer(event, other) && inReachFromZero(view, P, other->ntStart))
            return other->ntStart - O;
    }
    for (LONG i = at; i < events.count; ++i) {
        const YQTRACKEVENT* other = events.items[i];
        if (skipped(other, event))
            continue;
        // The event's end does the snapping here, so L is taken off and O plays no part.
        if (inReachFromZero(view, newStart + L, other->ntStart))
            return other->ntStart - L;
        if (crossLayer(event, other) && inReachFromZero(view, newStart + L, endOf(other)))
            return endOf(other) - L;
    }
    NANOTIME x = P;
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x - O;
    x = P;
    // P was tested against the cursor at the top, so what can still match here is the selection's
    // other end.
    if (Timeline_SnapToCursorOrSelectionEnd(view, &x))
        return x - O;
    return newStart;
}

// Unlike Timeline_SnapEventPosition, this tries both edges of the neighbours whatever their layer,
// does not pass over selected ones, and has the drag origin as a target.
NANOTIME Timeline_SnapTransitionPosition(HTRACKVIEW view, const YQTRACKEVENT* transition, NANOTIME newStart)
{
    if (!view || !transition || !enabled())
        return newStart;
    const NANOTIME L = transition->ntLength, P = newStart + transition->ntSnapOffset;
    if (nearCursor(view, P))
        return view->selAnchor;
    if (gridOn()) {
        const NANOTIME g = gridPoint(view, newStart);
        if (inReach(view, newStart, g))
            return g;
    }
    NANOTIME x = newStart;
    if (Timeline_SnapToDragOrigin(view, &x))
        return x;
    const Events events(transition->pTrack);
    const LONG at = events.insertIndex(transition->pTrack, newStart, L);
    for (LONG i = at - 1; i >= 0; --i) {
        const YQTRACKEVENT* other = events.items[i];
        if (other == transition)
            continue;
        if (inReachFromZero(view, P, endOf(other)))
            return endOf(other);
        if (inReachFromZero(view, newStart, endOf(other)))
            return endOf(other);
        if (inReachFromZero(view, newStart, other->ntStart))
            return other->ntStart;
    }
    for (LONG i = at; i < events.count; ++i) {
        const YQTRACKEVENT* other = events.items[i];
        if (other == transition)
            continue;
        // With L 20, a tolerance of 5 and newStart 95 the end is 115; a neighbour starting at 112
        // is in reach, and 92 is returned so that the end lands on 112.
        if (inReachFromZero(view, newStart + L, other->ntStart))
            return other->ntStart - L;
        if (inReachFromZero(view, newStart + L, endOf(other)))
            return endOf(other) - L;
    }
    x = newStart;
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x;
    x = newStart;
    if (Timeline_SnapToCursorOrSelectionEnd(view, &x))
        return x;
    return newStart;
}

namespace {

// Trimming or stretching one edge of an event to t; the previous event
// offers its start too only for a moved start.
NANOTIME snapMovedEdge(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME t, bool start)
{
    if (!view || !event || !enabled())
        return t;
    if (gridOn()) {
        const NANOTIME g = gridPoint(view, t);
        // A time already on a grid point, or a view without a grid step, gives g == t and goes on
        // to the other targets instead of ending here.
        if (g != t && inReach(view, t, g))
            return g;
    }
    NANOTIME x = t;
    if (Timeline_SnapToCursor(view, &x))
        return x;
    const Events events(event->pTrack);
    // Just the direct neighbours in the list are tried. An index of -1 fails both tests below, so
    // an event missing from its track gets no event targets.
    const LONG self = events.indexOf(event);
    if (self > 0) {
        const YQTRACKEVENT* previous = events.items[self - 1];
        if (Timeline_SnapToEventEnd(view, &x, previous) || (start && Timeline_SnapToEventStart(view, &x, previous)))
            return x;
    }
    if (self >= 0 && self + 1 < events.count) {
        const YQTRACKEVENT* next = events.items[self + 1];
        if (Timeline_SnapToEventStart(view, &x, next) || Timeline_SnapToEventEnd(view, &x, next))
            return x;
    }
    if (view->selLength != 0 && inReachFromZero(view, t, otherEnd(view)))
        return otherEnd(view);
    if (markersOn()) {
        // The directions run in the reverse order of Timeline_SnapToMarkers, so with a marker in
        // reach both ways the two functions choose differently.
        for (LONG direction : {1L, -1L}) {
            LONG index = -1;
            const NANOTIME m = Marker_FindNearestSnap(view, t, direction, &index);
            if (index >= 0 && inReach(view, t, m))
                return m;
        }
    }
    return t;
}

}  // namespace

NANOTIME Timeline_SnapMovedEventStart(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newStart)
{
    return snapMovedEdge(view, event, newStart, true);
}

NANOTIME Timeline_SnapMovedEventEnd(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newEnd)
{
    return snapMovedEdge(view, event, newEnd, false);
}

NANOTIME Timeline_SnapDropPosition(HTRACKVIEW view, YQTRACK* track, NANOTIME t, NANOTIME length)
{
    if (!view || !enabled())
        return t;
    NANOTIME x = t;
    if (gridOn() && Timeline_SnapToGrid(view, &x))
        return x;
    if (Timeline_SnapToCursor(view, &x) || Timeline_SnapToDragOrigin(view, &x))
        return x;
    if (track) {
        const Events events(track);
        const LONG at = events.insertIndex(track, t, length);
        for (LONG i = at - 1; i >= 0; --i)
            if (Timeline_SnapToEventEnd(view, &x, events.items[i]))
                return x;
        for (LONG i = at; i < events.count; ++i) {
            // Set anew for each event, as it stands for the dropped end: with t 500, length 200
            // and a tolerance of 50, an event starting at 720 moves 700 to 720, and 520 is
            // returned.
            NANOTIME end = t + length;
            if (Timeline_SnapToEventStart(view, &end, events.items[i]))
                return end - length;
        }
    }
    if (markersOn() && Timeline_SnapToMarkers(view, &x))
        return x;
    if (Timeline_SnapToCursorOrSelectionEnd(view, &x))
        return x;
    return t;
}

int Tracks_FormatSnapOffsetText(LPSTR buffer, int size, NANOTIME offset)
{
    if (!buffer || size <= 0)
        return 0;
    char time[128] = "";
    HTRACKVIEW main = MainFrame_GetTracksView();
    // Without a main view the time is written with a zeroed format.
    _yqposfmt format{};
    if (main)
        format = main->timeFormat;
    YqNanoTimeToText(time, &format, offset, FALSE);
    const int n = snprintf(buffer, (size_t)size, "Snap offset %s", time);
    // snprintf returns the length the full text needs, not what fitted. With size 8 the buffer
    // holds "Snap of" and the answer is 7.
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}
