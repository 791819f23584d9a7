// playprefs.h - the preferences the playback units read: a 32-bit word or
// a 64-bit time (100 ns units), with the value used when the program has
// no preference of that number.
#pragma once
#include <windows.h>
#include "talun/viewservices.h"

namespace playprefs {

inline DWORD prefDword(LONG setting, DWORD fallback)
{
    DWORD v = 0;
    return Prefs_Read(setting, &v, sizeof(v)) == sizeof(v) ? v : fallback;
}

inline LONGLONG prefTime(LONG setting, LONGLONG fallback)
{
    LONGLONG v = 0;
    return Prefs_Read(setting, &v, sizeof(v)) == sizeof(v) ? v : fallback;
}

// A 100 ns time in frames at the rate, rounded to the nearest frame.
inline LONGLONG timeToFrames(LONGLONG time, DWORD rate) { return (LONGLONG)((double)time * 1e-7 * rate + 0.5); }

}  // namespace playprefs
