/* talun/eventsnap.h - the snap-offset handle of an event: a small triangle
 * on the event's bottom edge with a line through the event at its snap
 * offset, its hit test and its drag with undo.
 *
 * The event painter lays events out in rows; the handle is placed through
 * the row it last drew the event in (tEVENTSNAPROW): the time at the row's
 * left edge, the time across the row and the row's rectangle.
 *
 * Threads: the UI thread; one drag runs at a time in the program.
 */
#ifndef TALUN_EVENTSNAP_H
#define TALUN_EVENTSNAP_H

#include <windows.h>
#include "talun/records.h"

struct tTRACKVIEW;

typedef struct tEVENTSNAPROW {
    NANOTIME leftTime;   /* time at the row's left edge */
    NANOTIME span;       /* time across the row */
    RECT     row;        /* the row's rectangle, client coordinates */
} tEVENTSNAPROW;

/* The x of the event's snap offset, and the snap offset (from the event's
 * start) at an x. */
LONG     EventSnap_TimeToPixel(const YQTRACKEVENT* event, const tEVENTSNAPROW* row);
NANOTIME EventSnap_PixelToTime(const YQTRACKEVENT* event, const tEVENTSNAPROW* row, LONG x);
/* Draws the handle when the row's time span is positive. */
void     EventSnap_Draw(HDC dc, const YQTRACKEVENT* event, const tEVENTSNAPROW* row, const RECT* clip, BOOL selected);
/* 1 when the handle is under the point, else 0. */
BOOL     EnvLane_HitTestHandle(const YQTRACKEVENT* event, const tEVENTSNAPROW* row, int x, int y);
/* The handle's mouse procedure (position with y in the high word): a
 * press, drag and release move the snap offset (one undo action), a click
 * without moving moves the edit cursor to the snap point, WM_CANCELMODE
 * puts the offset back.  Always 0. */
LRESULT  EventSnap_DragMessage(HWND window, LONG_PTR value, YQTRACKEVENT* event, const tEVENTSNAPROW* row,
                               UINT message, WPARAM keyFlags, LPARAM position, struct tTRACKVIEW* view);

#endif
