/* talunk/envelope.h - the envelope editor control: a breakpoint curve over
 * a value rectangle, edited with the mouse and the keyboard.
 *
 * Points lie in increasing x; the first sits at the minimum x and the last
 * at the maximum x (at the marker in marker mode), and no edit moves either
 * of them in x.  The owner sets ranges, points, per-point limits and
 * display options with the messages below; the control posts its
 * notifications (wParam 0) to the windows registered for them, each with
 * the number of the message that registers its target.  Style bits 0x7000:
 * 0x1000 no grid, 0x2000 only the middle grid lines.  UI thread only. */
#ifndef TALUNK_ENVELOPE_H
#define TALUNK_ENVELOPE_H
#include "base.h"

#define YQKRN_ENVELOPE_CLASS "YqKrn_Envelope_Class"

/* One point, in value units; value is the owner's and never interpreted. */
typedef struct tEVPOINT {
    LONG x;
    LONG y;
    DWORD value;
} tEVPOINT;

/* The limits of one point: x (y) limited non-zero when its bounds apply. */
typedef struct tEVPOINTLIMITS {
    LONG index;
    LONG xLimited;
    LONG yLimited;
    LONG yLow, yHigh;
    LONG xLow, xHigh;
} tEVPOINTLIMITS;

#define EVM_FIRSTCAPACITY 2
#define EVM_LASTCAPACITY  2729

/* wParam "redraw": non-zero invalidates and updates the control afterwards. */
#define EVM_RESET           0x60A /* wParam redraw; two points at y max, at x min and x max; 1 */
#define EVM_SETCAPACITY     0x60B /* wParam redraw, lParam 2..2729; then as EVM_RESET; the capacity, 0 refused */
#define EVM_GETCAPACITY     0x60C
#define EVM_GETPOINTS       0x60D /* wParam room, lParam tEVPOINT*; the number copied */
#define EVM_SETPOINTS       0x60E /* wParam number, lParam const tEVPOINT*; the count, 0 for fewer than 2 */
#define EVM_GETYMIN         0x610
#define EVM_SETYMIN         0x611 /* wParam redraw, lParam value; returns lParam */
#define EVM_GETYMAX         0x612
#define EVM_SETYMAX         0x613
#define EVM_GETXMIN         0x614
#define EVM_SETXMIN         0x615
#define EVM_GETXMAX         0x616
#define EVM_SETXMAX         0x617
#define EVM_SETBACKGROUND   0x618 /* lParam HBITMAP, owned by the control from then on; 0 */
#define EVM_SETMINPOINTS    0x619 /* wParam redraw, lParam 2..capacity; the number, 0 refused */
#define EVM_GETMINPOINTS    0x61A
#define EVM_LOCKPOINT       0x61B /* wParam non-zero locks, lParam index; 1, 0 refused */
#define EVM_SETSELNOTIFY    0x61C /* wParam quiet-drag flag, lParam window; 1 */
#define EVM_SETPOINTYMIN    0x61D /* wParam index, lParam value; 1, 0 refused */
#define EVM_SETPOINTYMAX    0x61E
#define EVM_SETPOINTXMIN    0x61F
#define EVM_SETPOINTXMAX    0x620
#define EVM_CLEARPOINTLIMITS 0x621 /* wParam index; 1, 0 when it had none */
#define EVM_SETVALUENOTIFY  0x622 /* lParam window; 1 */
#define EVM_SETDIAGONAL     0x623 /* wParam flag; 0 */
#define EVM_SETGRIDCOLOR    0x624 /* lParam COLORREF; 0 */
#define EVM_SETBKCOLOR      0x625 /* lParam COLORREF: the background of every envelope control; 0 */
#define EVM_SETHDIVISIONS   0x626 /* lParam divisions (0 or less: the quarter grid); 0 */
#define EVM_SETVDIVISIONS   0x627
#define EVM_SETCTRLFORX     0x628 /* wParam flag: a block moved by mouse changes x only with Ctrl held; 0 */
#define EVM_SETREADONLY     0x629 /* wParam flag; 1 */
#define EVM_NORMALIZE       0x62A /* tidies the points; 1, 0 without a point array */
#define EVM_SETMARKERMODE   0x62B /* wParam flag; 0 */
#define EVM_SETMARKER       0x62C /* lParam x value; 0 */
#define EVM_SETMARKERNOTIFY 0x62D /* lParam window; 1 */
#define EVM_GETMARKER       0x62E /* lParam LONG* or null; 0 */

/* Notifications (posted, wParam 0):
 *   EVM_SETSELNOTIFY    MAKELPARAM(first, last) of the selected block
 *                       (0xFFFF for none); after a point drag or a press on
 *                       a segment, the dragged point in both words when the
 *                       block is empty or starts at point 0; -1 after Escape
 *                       cancelled a drag; after a right-click deletion the
 *                       selection's first point and the deleted index; after
 *                       a double-click deletion the deleted index and 0.
 *   EVM_SETVALUENOTIFY  MAKELPARAM(x, y), 16 bits each: the value under the
 *                       pointer (or of the dragged point) on every move.
 *   EVM_SETMARKERNOTIFY the marker's new value after a marker drag. */

#endif
