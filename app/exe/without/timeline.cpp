// timeline.cpp - the program without the Tracks window's timeline editing:
// there are no track headers, no snap points and no clipboard items of the
// timeline, so what the document tells them goes nowhere.
#include "talun/timeline.h"

void Timeline_FreeClipboardItems(void*) {}
void TrackHeader_RefreshRecordArmed(void*) {}
void TrackHeader_UpdateInputMeters(void*, IYQMixer*) {}
void Timeline_OnEventSelectionChanged(void) {}
void Timeline_RebuildSnapPoints(void) {}
void TrackHeader_SyncFaders(void) {}
