// recordingreach.h - what the tests ask of the recording tracks (defined in app/playback; nothing
// in the program calls it)
#pragma once
#include "talun/recording.h"

/* With loop recording: one take per loop pass (TRUE) or one take for all. */
HRESULT RecordTrack_SetTakePerPass(YQTRACK* track, BOOL fOn);

/* The path of the track's take file ("" without one). */
LPCSTR  RecordTrack_GetFilePath(YQTRACK* track);
