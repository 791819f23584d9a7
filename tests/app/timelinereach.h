// timelinereach.h - what the tests ask of the Tracks window's selection and
// view (defined in app/timeline; nothing in the program calls them)
#pragma once
#include "talun/timeline.h"
#include "talun/timelineedit.h"

/* The selected tracks' count; freeing a view Timeline_InitTracksView
 * prepared. */
LONG     Timeline_CountSelectedTracks(tTRACKVIEW* view);
void     Timeline_FreeTracksView(tTRACKSWINDOW* window);

/* The anchor of Shift ranges of tracks. */
LONG     Timeline_GetAnchorTrack(tTRACKVIEW* view);
/* Whether event index event of track index track is selected. */
BOOL     Timeline_IsEventSelected(tTRACKVIEW* view, LONG track, LONG event);

/* Paste Repeat with a given count, spacing (100 ns) and mode (1 end to end). */
HRESULT Timeline_PasteRepeat(tTRACKVIEW* view, LONG count, NANOTIME spacing, LONG endToEnd);
