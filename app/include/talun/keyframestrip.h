/* talun/keyframestrip.h - the time line of keyframes along the bottom of
 * the pan/crop window and of the video effect pane: the arithmetic of its
 * pane (times and x positions, which keyframe a point hits, where a moved
 * keyframe may go).  UI thread.
 */
#ifndef TALUN_KEYFRAMESTRIP_H
#define TALUN_KEYFRAMESTRIP_H

#include <windows.h>

/* The hit code's low byte of a point on a keyframe. */
#define KEYFRAMESTRIP_HITKEY 252

/* The time at an x of the data area (start and span the visible window,
 * width its pixels) and the x of a time. */
LONGLONG KeyframeStrip_TimeAtX(LONGLONG start, LONGLONG span, LONG width, LONG dataLeft, LONG x);
LONG     KeyframeStrip_XAtTime(LONGLONG start, LONGLONG span, LONG width, LONG dataLeft, LONGLONG t);
/* The keyframe a time hits: the last of the times k with k - m <= t < k + m,
 * m the time of 4 pixels; -1 for none (or no span or width). */
LONG     KeyframeStrip_HitKey(const LONGLONG* times, LONG count, LONGLONG span, LONG width, LONGLONG t);
/* Where keyframe index of count may move: after its predecessor (index 0:
 * not before 0), before its successor (the last: not after the length);
 * a keyframe whose neighbours leave no room stays at its time. */
LONGLONG KeyframeStrip_LimitMove(const LONGLONG* times, LONG count, LONG index, LONGLONG length, LONGLONG wanted);

#endif
