// trackcmdreach.h - what the tests ask of the track commands (defined in app/timeline; nothing
// in the program calls it)
#pragma once
#include "talun/trackcmd.h"

/* Mute (state field 0x3 := 2), solo (:= 1), hidden (bit 0x4,
 * YQTS_NOTNUMBERED) and locked (bit 0x8, YQTS_KEPT), on or off.  The
 * project's edit count, or a failure. */
LONG    TrackCmd_SetMute(YQPROJECT* project, YQTRACK* track, BOOL on);
LONG    TrackCmd_SetSolo(YQPROJECT* project, YQTRACK* track, BOOL on);
LONG    TrackCmd_SetHidden(YQPROJECT* project, YQTRACK* track, BOOL on);
LONG    TrackCmd_SetLocked(YQPROJECT* project, YQTRACK* track, BOOL on);
/* Exclusive: the track alone soloed (unless it was), every other track
 * normal; else the track's solo toggled as TrackCmd_SetSolo does. */
LONG    TrackCmd_ToggleSolo(YQPROJECT* project, YQTRACK* track, BOOL exclusive);
/* Moves count tracks from the first by distance places, kept inside the
 * list; a focus track inside the run moves with it.  1 when the first track
 * is not in the list or the count is not positive. */
HRESULT TrackCmd_MoveTracks(YQPROJECT* project, YQTRACK* first, LONG count, LONG distance);
/* Each track copied right below itself (the copies neither selected nor
 * armed). */
HRESULT TrackCmd_DuplicateTracks(YQPROJECT* project, YQTRACK* track);

/* An event without media over the Tracks window's time selection on the
 * given track when it is selected, else on every selected track; 1 when
 * there is no time selection or no track. */
HRESULT TrackCmd_InsertEmptyEvents(YQPROJECT* project, YQTRACK* track);
