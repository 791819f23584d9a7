/* talun/timeline.h - what the project document uses of timeline editing. */
#ifndef TALUN_TIMELINE_H
#define TALUN_TIMELINE_H

#include "talun/records.h"

/* Frees the program's own clipboard items (they may point into a document). */
void Timeline_FreeClipboardItems(void* tracksWindow);

/* Refreshes the headers of the record-armed tracks of the view. */
void TrackHeader_RefreshRecordArmed(void* view);
/* Feeds the armed tracks' input meters of the view from the mixer. */
void TrackHeader_UpdateInputMeters(void* view, struct IYQMixer* mixer);

/* The event selection of the Tracks window changed (events came or went). */
void Timeline_OnEventSelectionChanged(void);
/* Rebuilds the snap points from the markers, regions and commands. */
void Timeline_RebuildSnapPoints(void);
/* Sets the track headers' faders from their tracks' audio settings. */
void TrackHeader_SyncFaders(void);
#endif
