// playprefs.h - what the playback units make of the preference times they
// read (Prefs_Time of talun/viewservices.h): frames at a rate.
#pragma once
#include <windows.h>
#include "talun/viewservices.h"

namespace playback {

// A 100 ns time in frames at the rate, rounded to the nearest frame.
inline LONGLONG timeToFrames(LONGLONG time, DWORD rate) { return (LONGLONG)((double)time * 1e-7 * rate + 0.5); }

}  // namespace playback
