// trackview.cpp - the program without a track view window: the Tracks
// window's view is never made (MainFrame_GetTracksView answers null), so
// its play cursor hears nothing, it has shown no project length and it
// holds no cursor.
#include "talun/trackview.h"

void TrackView_OnPlayStarted(void*, NANOTIME) {}
void TrackView_OnPlayStopped(void*) {}
void TrackView_SetPlayPosition(void*, NANOTIME) {}
void TrackView_ClearPositionBox(void*) {}
void TrackView_RefreshVideoRuler(void*, NANOTIME) {}

// No view, no cursor: positions default to the start of the project.
NANOTIME TrackView_GetCursor(void*) { return 0; }
BOOL TrackView_GetSelection(void*, NANOTIME* start, NANOTIME* length)
{
    *start = *length = 0;
    return FALSE;
}

// No view has been given a length, so none lengthens the project's end.
NANOTIME TrackView_GetShownProjectLength(void) { return 0; }

// There is no picture to hold while an undo step changes the document.
void TrackView_FreezeDisplay(void) {}
void TrackView_UnfreezeDisplay(void) {}
void TrackView_InvalidateAndRelayout(int) {}
