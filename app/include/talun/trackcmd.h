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

/* The tracks deleted; with no track left no track stays maximised.  1 when
 * there is no track to delete. */
HRESULT TrackCmd_DeleteTracks(YQPROJECT* project, YQTRACK* track);
/* The Tracks view lets go of deleted tracks: its event selection is made
 * again from the live tracks and the focus track reset (on the refresh of a
 * deleted track, before deleted tracks are freed). */
void    TrackCmd_ForgetDeletedTracks(HTRACKVIEW view);

#endif
