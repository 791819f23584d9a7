/* talun/trackcmd.h - the commands on selected tracks: mute, solo, hidden,
 * locked, moving, duplicating and deleting them, and empty events over the
 * time selection.  One implementation, in the timeline library, serves the
 * main menu and its keys, the Tracks window's menus and the track headers'
 * buttons and menus alike.
 *
 * A command given a track applies to it and, when that track is selected,
 * to every other selected track; given none, to every selected track.  Each
 * change is one undoable action; a command that changes nothing records
 * none.  The Tracks view the commands keep in step (its event selection,
 * focus track, headers and maximised track) is the frame's, when it shows
 * the project.
 *
 * Threads: UI thread only.  The project's exclusive lock is taken around
 * the change of the track order and released before anything else is
 * called.
 */
#ifndef TALUN_TRACKCMD_H
#define TALUN_TRACKCMD_H

#include "talun/records.h"
#include "talun/viewservices.h"

/* Track state bit of a selected track (the track headers' selection). */
#define YQTS_SELECTED     0x00000010
/* The mute-solo field of the track state word: 0 normal, 1 solo, 2 mute. */
#define YQTS_MUTESOLO     0x00000003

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
/* The tracks deleted; with no track left no track stays maximised.  1 when
 * there is no track to delete. */
HRESULT TrackCmd_DeleteTracks(YQPROJECT* project, YQTRACK* track);
/* An event without media over the Tracks window's time selection on the
 * given track when it is selected, else on every selected track; 1 when
 * there is no time selection or no track. */
HRESULT TrackCmd_InsertEmptyEvents(YQPROJECT* project, YQTRACK* track);
/* The Tracks view lets go of deleted tracks: its event selection is made
 * again from the live tracks and the focus track reset (on the refresh of a
 * deleted track, before deleted tracks are freed). */
void    TrackCmd_ForgetDeletedTracks(HTRACKVIEW view);

#endif
