/* talun/motionedit.h - the geometry of the pan/crop editor: the view's
 * mapping between client pixels and frame units, the grid and guide
 * snapping, the edits of the crop box (corner, edge and move drags with
 * aspect lock, mirror edit and the frame's bounds), the hit codes of the
 * selection area, the zoom and centring of the view, and the step of its
 * rulers.
 *
 * Everything here is plain arithmetic on a tVIDEOMOTION (talun/videomotion.h)
 * and the editor's guides; the selection area window calls it on the UI
 * thread under the project's exclusive lock.
 */
#ifndef TALUN_MOTIONEDIT_H
#define TALUN_MOTIONEDIT_H

#include "talun/videomotion.h"

/* The rulers' thickness: frame drawing starts at client (21, 21). */
#define MOTION_RULER_SIZE 21

/* Edit modes (record flags bits 7-9). */
#define MOTION_MODE_EDIT 0
#define MOTION_MODE_PAN  1
#define MOTION_MODE_ZOOM 2

/* Hit codes of the selection area. */
#define MOTIONHIT_CORNER0      0  /* .. 3 */
#define MOTIONHIT_TOP          4
#define MOTIONHIT_RIGHT        5
#define MOTIONHIT_BOTTOM       6
#define MOTIONHIT_LEFT         7
#define MOTIONHIT_BOX          8
#define MOTIONHIT_HRULER       11
#define MOTIONHIT_VRULER       12
#define MOTIONHIT_CENTERVIEW   13
#define MOTIONHIT_NEWHGUIDE    14
#define MOTIONHIT_NEWVGUIDE    15
#define MOTIONHIT_HGUIDE       16
#define MOTIONHIT_VGUIDE       17
#define MOTIONHIT_PANZOOM      18
#define MOTIONHIT_NOTHING      19

/* A guide line of the editor: a vertical guide marks an x, a horizontal
 * one a y. */
#define MOTIONGUIDE_VERTICAL 1
typedef struct tMOTIONGUIDE {
    float position;
    DWORD flags;
} tMOTIONGUIDE;

typedef struct tMOTIONGUIDES {
    const tMOTIONGUIDE* items;
    LONG count;
} tMOTIONGUIDES;

/* The guides of a record, which it keeps for its editor and never stores:
 * the list (valid until the record's guides next change), a new guide
 * appended (its index, -1 for a record not valid or without memory), one
 * moved (FALSE for no such guide), and all dropped (when the record is
 * made anew, read or freed). */
tMOTIONGUIDES VideoMotion_GetGuides(const tVIDEOMOTION* m);
LONG VideoMotion_AddGuide(tVIDEOMOTION* m, DWORD flags, float position);
BOOL VideoMotion_MoveGuide(tVIDEOMOTION* m, LONG index, float position);
void VideoMotion_ForgetGuides(const tVIDEOMOTION* m);

LONG MotionEdit_Mode(const tVIDEOMOTION* m);

/* Client pixels to frame units and back (z 0, w 1). */
tMOTIONPOINT MotionView_ClientToFrame(const tVIDEOMOTION* m, LONG px, LONG py);
POINT        MotionView_FrameToClient(const tVIDEOMOTION* m, float x, float y);

/* The frame's size (corner 2 less corner 0) and the grid steps. */
double MotionEdit_FrameWidth(const tVIDEOMOTION* m);
double MotionEdit_FrameHeight(const tVIDEOMOTION* m);
/* A value rounded to the grid step g: trunc(v / g), plus one when the
 * remainder is at least half a step, times g.  A step of 0 or less leaves
 * the value. */
double MotionGrid_Round(double v, double g);
/* The snapped value s of a raw value r replaced by the last guide of the
 * axis (vertical guides for x) that lies nearer to r than s does. */
double MotionGuide_Snap(double r, double s, const tMOTIONGUIDES* guides, BOOL xAxis);
/* A raw frame coordinate as the editor places it: with snapping on (record
 * options bit 0) rounded to the grid and then to a nearer guide; else as
 * it is. */
double MotionEdit_SnapValue(const tVIDEOMOTION* m, double raw, BOOL xAxis, const tMOTIONGUIDES* guides);

/* The edits of a drag, each from the shape at mouse-down and the total
 * movement (dx, dy) in frame units, giving the constrained shape to store.
 * corner is 0..3; MotionEdit_DragEdge takes hit codes 4..7 with the
 * pointer movement already held on the fixed axis by the caller. */
void MotionEdit_DragCorner(const tVIDEOMOTION* m, const tMOTIONSHAPE* down, const tMOTIONSHAPE* current, int corner,
                           double dx, double dy, const tMOTIONGUIDES* guides, tMOTIONSHAPE* out);
void MotionEdit_MoveBox(const tVIDEOMOTION* m, const tMOTIONSHAPE* down, const tMOTIONSHAPE* current, double dx,
                        double dy, const tMOTIONGUIDES* guides, tMOTIONSHAPE* out);
/* Keeps a proposed shape inside the frame as the record's level and edit
 * options say; corner is the dragged corner, or -1 for a move. */
void MotionShape_Constrain(const tVIDEOMOTION* m, const tMOTIONSHAPE* current, tMOTIONSHAPE* proposed, int corner,
                           const tMOTIONGUIDES* guides);

/* The hit code of a client point in an area of the client size, on the
 * shape shown; *guide receives the index of a hit guide (16, 17). */
DWORD MotionEdit_HitTest(const tVIDEOMOTION* m, const tMOTIONSHAPE* shape, const tMOTIONGUIDES* guides, LONG width,
                         LONG height, LONG px, LONG py, LONG* guide);

/* The zoom at the end of a zoom-mode drag over the client rectangle from
 * (x0, y0) to (x1, y1), inverted with Alt: the zoom is clamped to 0.1..8 and
 * the frame point at the rectangle's centre comes to the client's centre. */
void MotionView_ZoomTo(tVIDEOMOTION* m, LONG clientWidth, LONG clientHeight, LONG x0, LONG y0, LONG x1, LONG y1,
                       BOOL invert);
/* "Center View": the frame centred in the client (zoom 1 first with reset). */
void MotionView_Center(tVIDEOMOTION* m, LONG clientWidth, LONG clientHeight, BOOL resetZoom);
/* A new size of the selection area: the frame point at the old centre
 * stays at the centre (only when both sides exceed 16 pixels). */
void MotionView_Resize(tVIDEOMOTION* m, LONG width, LONG height);

/* The rulers' major step in frame units for a scale in pixels per unit,
 * and its number of minor divisions. */
double MotionRuler_Step(double scale, LONG* divisions);

#endif
