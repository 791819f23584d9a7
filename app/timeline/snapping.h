// snapping.h - times chosen with the mouse in a track view pulled onto the
// edit cursor, the other end of the time selection, markers and regions,
// the grid, the edges of neighbouring events and a drag's starting
// position.  Each kind of edit has its own operation with its own order of
// targets; every operation returns its input while snapping is off.
//
// The reach is the view's snap tolerance T: a target X is within reach of t
// when t - T <= X <= t + T; for event edges and the other end of the
// selection the lower bound is max(t - T, 0).
//
// Threads: the UI thread only.  The drag origin is one value per view, kept
// here while a drag runs.
#ifndef TIMELINE_SNAPPING_H
#define TIMELINE_SNAPPING_H

#include <windows.h>
#include "talun/records.h"
#include "talun/viewservices.h"

// The three switches of the Options menu.
#define SNAP_PREF_ENABLED 10190 // "Enable Snapping"
#define SNAP_PREF_GRID    10062 // "Snap To Grid"
#define SNAP_PREF_MARKERS 10191 // "Snap To Markers"

// The drag origin of a view (the dragged event's start when the drag
// began); cleared when the drag ends.
void Timeline_SetDragOrigin(HTRACKVIEW view, NANOTIME origin);
void Timeline_ClearDragOrigin(HTRACKVIEW view);

// Single targets: TRUE (and *t moved) when t snaps to it.
BOOL Timeline_SnapToCursor(HTRACKVIEW view, NANOTIME* t);
BOOL Timeline_SnapToCursorOrSelectionEnd(HTRACKVIEW view, NANOTIME* t);
BOOL Timeline_SnapToDragOrigin(HTRACKVIEW view, NANOTIME* t);
BOOL Timeline_SnapToEventStart(HTRACKVIEW view, NANOTIME* t, const YQTRACKEVENT* event);
BOOL Timeline_SnapToEventEnd(HTRACKVIEW view, NANOTIME* t, const YQTRACKEVENT* event);
BOOL Timeline_SnapToMarkers(HTRACKVIEW view, NANOTIME* t);
BOOL Timeline_SnapToGrid(HTRACKVIEW view, NANOTIME* t);

// Snapping operations: the snapped time.
NANOTIME Timeline_SnapTimeGridFirst(HTRACKVIEW view, NANOTIME t);
NANOTIME Timeline_SnapTimeToEventEdges(HTRACKVIEW view, NANOTIME t, const YQTRACKEVENT* event);
NANOTIME Timeline_SnapEventPosition(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newStart);
NANOTIME Timeline_SnapTransitionPosition(HTRACKVIEW view, const YQTRACKEVENT* transition, NANOTIME newStart);
NANOTIME Timeline_SnapMovedEventStart(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newStart);
NANOTIME Timeline_SnapMovedEventEnd(HTRACKVIEW view, const YQTRACKEVENT* event, NANOTIME newEnd);
NANOTIME Timeline_SnapDropPosition(HTRACKVIEW view, YQTRACK* track, NANOTIME t, NANOTIME length);

// What the Tracks window's services table points at (the entry points of
// talun/viewservices.h of the same names without "Tracks_").
NANOTIME Tracks_SnapTime(HTRACKVIEW view, NANOTIME t);
NANOTIME Tracks_SnapTimeToMarkersOrGrid(HTRACKVIEW view, NANOTIME t);
NANOTIME Tracks_SnapSelectionTime(HTRACKVIEW view, NANOTIME t);
// "Snap offset" and the offset in the main view's time format; its length.
int Tracks_FormatSnapOffsetText(LPSTR buffer, int size, NANOTIME offset);

#endif
