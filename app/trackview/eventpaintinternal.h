// eventpaintinternal.h - what the event painters' files share: list walks,
// the settings they read and the pixel clamp.
//
// Threads and locks: UI thread only, no lock (talun/eventpaint.h).
#pragma once
#include <math.h>
#include <initializer_list>
#include "talunk.h"
#include "talun/eventpaint.h"
#include "trackviewinternal.h"

namespace trackview {

inline LONG count(HYQLIST list) { return list ? list->count : 0; }
template <typename T> T* ptrAt(HYQLIST list, LONG i)
{
    return (list && i >= 0 && i < list->count) ? reinterpret_cast<T**>(list->storage)[i] : nullptr;
}

inline LONG clampX(double x) { return x < -0x4000 ? -0x4000 : (x > 0x3FFF ? 0x3FFF : (LONG)x); }
// Rounding to nearest, half away from zero.
inline double roundAway(double v) { return v < 0 ? -floor(-v + 0.5) : floor(v + 0.5); }

inline bool prefOn(LONG setting, bool fallback) { return Prefs_Long(setting, fallback ? 1 : 0) != 0; }
inline LONG pref(LONG setting, LONG fallback) { return Prefs_Long(setting, fallback); }

// The event of an item (null for a lane and for a gap).
inline YQTRACKEVENT* itemEvent(const tEVENTPAINTITEM* item)
{
    return (item->flags & EPI_LANE) ? nullptr : static_cast<YQTRACKEVENT*>(item->object);
}
inline bool isAudioItem(const tEVENTPAINTITEM* item) { return !(item->flags & EPI_LANE) && item->segment; }

// An event's end (its length never below 0).
inline NANOTIME eventEnd(const YQTRACKEVENT* e) { return e->ntStart + (e->ntLength > 0 ? e->ntLength : 0); }

// One-pixel or larger solid fills in a colour (ExtTextOut ETO_OPAQUE).
void fillSolid(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour);

}  // namespace trackview
