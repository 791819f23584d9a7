// framecachereach.h - what the tests read of the thumbnail caches (defined
// in app/video; nothing in the program calls them)
#pragma once
#include "talun/framecache.h"

/* The size the cache renders its frames at. */
void    FrameCache_GetFrameSize(tFRAMECACHE* cache, SIZE* out);

/* The number of requests queued for the worker. */
LONG    FrameCache_GetQueuedCount(tFRAMECACHE* cache);

/* Key of slot index (-1 when out of range). */
LONGLONG FrameCache_GetSlotKey(tFRAMECACHE* cache, LONG index, BOOL* stale);
