// diskreaderreach.h - what the tests ask of the disk reader (defined in app/playback; nothing
// in the program calls it)
#pragma once
#include "talun/diskreader.h"

/* The event that the worker thread sets after each read it completes, so
 * that a thread waiting for reads wakes when one is done (null: none).  It
 * outlives the reader's restarts; its owner sets null before it closes it
 * (after that call no thread sets it any more). */
void    DiskReader_SetNotify(HANDLE event);
