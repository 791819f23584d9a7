/* talunk/timer.h - the kernel's process-wide clock.
 *
 * The source (high-resolution performance counter, or the system tick
 * count) is chosen once when the kernel loads.  A start value is a 64-bit
 * counter reading in the units of that source, owned by its caller; set it
 * with a first YqDeltaMillisecEx or YqDeltaMicrosecEx call.  Results are
 * unsigned 32-bit counts that wrap around.
 */
#ifndef TALUNK_TIMER_H
#define TALUNK_TIMER_H

#include "base.h"

YQEXPORT void  YQAPI YqTimer_LateInitialize(void);            /* late set-up at kernel load; no effect on the clock */
YQEXPORT DWORD YQAPI YqGetMillisec(void);                     /* milliseconds since the kernel loaded */
YQEXPORT DWORD YQAPI YqGetMicrosec(void);                     /* microseconds since the kernel loaded (wraps after about 71.6 minutes) */
YQEXPORT DWORD YQAPI YqGetMillisecEx(LONGLONG* start);        /* milliseconds since *start */
YQEXPORT DWORD YQAPI YqDeltaMillisecEx(LONGLONG* start);      /* milliseconds since *start; *start becomes now */
YQEXPORT DWORD YQAPI YqGetMicrosecEx(LONGLONG* start);        /* microseconds since *start */
YQEXPORT DWORD YQAPI YqDeltaMicrosecEx(LONGLONG* start);      /* microseconds since *start; *start becomes now */

#endif
