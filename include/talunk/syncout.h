/* talunk/syncout.h - MIDI time-code output.
 *
 * A sender owns one MIDI output device and a periodic multimedia timer
 * whose callback emits quarter-frame messages at the time code's rate;
 * full-frame messages position the receiver.
 */
#ifndef TALUNK_SYNCOUT_H
#define TALUNK_SYNCOUT_H

#include "base.h"
#include <mmsystem.h>

typedef struct tYQSYNCOUT* HYQSYNCOUT;

/* syncoutSetParam parameter numbers. */
#define YQSYNCOUT_FREEWHEEL   0  /* advance freely with the clock (non-zero sets) */
#define YQSYNCOUT_RESOLUTION  1  /* timer resolution, ms */
#define YQSYNCOUT_PERIOD      2  /* timer period, ms */
#define YQSYNCOUT_RATE        3  /* rate code 1-4 */
#define YQSYNCOUT_HOURS       4
#define YQSYNCOUT_MINUTES     5
#define YQSYNCOUT_SECONDS     6
#define YQSYNCOUT_FRAMES      7
#define YQSYNCOUT_QFINDEX     8  /* next quarter-frame index 0-7 */
#define YQSYNCOUT_LIMIT      10  /* position limit, ms */
#define YQSYNCOUT_HOLD       11  /* hold the position */
#define YQSYNCOUT_MAXSTEP    12  /* largest clock step taken, ms (0: no limit) */

YQEXPORT HYQSYNCOUT YQAPI syncoutAllocHandle(void);                          /* new sender, or null */
YQEXPORT void       YQAPI syncoutFreeHandle(HYQSYNCOUT h);                   /* frees it; null is ignored */
YQEXPORT MMRESULT   YQAPI syncoutOpen(HYQSYNCOUT h, UINT deviceId);          /* 0, or the MIDI open error */
YQEXPORT MMRESULT   YQAPI syncoutClose(HYQSYNCOUT h);                        /* stops, sends a full frame, closes; 0 */
YQEXPORT HYQSYNCOUT YQAPI syncoutSetParam(HYQSYNCOUT h, int param, DWORD value); /* the handle */
YQEXPORT int        YQAPI syncoutStartSmpte(HYQSYNCOUT h, LONGLONG position, BOOL exact30); /* 0 running, -1 not */
YQEXPORT int        YQAPI syncoutStopSmpte(HYQSYNCOUT h);                    /* 0, -1 for a null handle */
YQEXPORT void       YQAPI syncoutUpdatePosition(HYQSYNCOUT h, LONGLONG position, LONGLONG maxStep); /* nano time */
YQEXPORT DWORD_PTR  YQAPI syncoutSendFFrameMsg(HYQSYNCOUT h);                /* MIDI result, or the handle when nothing was sent */
YQEXPORT BOOL       YQAPI syncoutGetPosition(HYQSYNCOUT h, MMTIME* time);    /* TIME_SMPTE of the current code */

/* The sender's port: where its messages go and which clock it reads.
 * The kernel uses the MIDI output device and its own clock; the test
 * programs install a port of their own to see the bytes. */
typedef struct tYQSYNCOUTPORT {
    void  (*shortMsg)(void* ctx, DWORD msg);                     /* one short message */
    void  (*longMsg)(void* ctx, const BYTE* data, DWORD length); /* one SysEx message */
    DWORD (*clockMs)(void* ctx);                                 /* milliseconds, any origin */
    void*  ctx;
} YQSYNCOUTPORT;

YQEXPORT BOOL YQAPI syncoutTestSetPort(HYQSYNCOUT h, const YQSYNCOUTPORT* port); /* port replaces the device; null restores it */

#endif
