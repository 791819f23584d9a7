// trackcmdinternal.h - the track commands of talun/trackcmd.h on a given
// Tracks view: what the track headers and the Tracks window's menus call,
// the main menu reaching the same code through the TrackCmd_ names on the
// frame's view.  Each returns what its TrackCmd_ name returns; a null view
// leaves the view's part out (the event selection is then renormalised
// through the view services).
//
// Threads and locks: UI thread only; the project's exclusive lock is held
// only around a change of the track order.
#pragma once
#include <vector>
#include "talun/timeline.h"
#include "talun/project.h"

namespace timeline {

// The tracks a command applies to: the given one alone unless it is
// selected, then every selected track (in list order); no track: the
// selected tracks.
std::vector<YQTRACK*> trackCommandTargets(YQPROJECT* project, YQTRACK* track);

LONG    setTrackState(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track, DWORD value, DWORD mask);
LONG    toggleSolo(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track, BOOL exclusive);
HRESULT moveTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* first, LONG count, LONG distance);
HRESULT duplicateTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track);
HRESULT deleteTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track);
HRESULT insertEmptyEvents(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track);

}  // namespace timeline
