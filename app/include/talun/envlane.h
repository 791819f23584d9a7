/* talun/envlane.h - envelope lanes: the envelopes of a track or an event
 * drawn over the owner's rectangle in a track view, their hit tests and
 * cursors, and their editing with the mouse (dragging points, selections and
 * segments, bands, double clicks and the point menu) with undo.
 *
 * Each track view embeds one editing context (tENVEDITCONTEXT) that the lanes
 * drawn in it share; every draw stores the lane geometry and the context in
 * the set (talun/records.h), and the hit tests and edits read them between
 * draws.  Pixels are client coordinates of the context's window; times are
 * 100 ns units from the owner's start.
 *
 * Threads: everything runs on the UI thread that owns the lane's window.
 * Edits of a project's envelopes are made between the undo bracket's begin
 * and end; the handle sprite is one program-wide memory DC made when the
 * track-view class is registered and freed with it.
 */
#ifndef TALUN_ENVLANE_H
#define TALUN_ENVLANE_H

#include <windows.h>
#include "talun/records.h"

struct YQPROJECT;

/* The owner's status text of a point: (buffer, size, point, envelope) ->
 * length of the text written. */
typedef int (*ENVSTATUSTEXTPROC)(LPSTR buffer, int size, const tENVPOINT* point, const tENVELOPE* envelope);

/* Edit flags of the context. */
#define ENVEDIT_MOVESELECTION 0x1
#define ENVEDIT_MOVEPOINT     0x2
#define ENVEDIT_MOVESEGMENT   0x4
#define ENVEDIT_BAND          0x8

typedef struct tENVEDITCONTEXT {
    HWND     hwnd;            /* the window the lanes are drawn in, capture owner */
    LONG     dragPoint;       /* point being dragged (-1 none) */
    LONG     dragOffsetX, dragOffsetY; /* from the mouse to the grabbed spot */
    LONG     anchorX, anchorY; /* band start, or the last mouse position of a drag (offset included) */
    LONG     bandX, bandY;    /* corner of the band last drawn (bandX -1: none) */
    HYQLIST  savedPoints;     /* the envelope's points at the start of a drag */
    DWORD    editFlags;
    RECT     feedbackRect;    /* the feedback box last drawn */
    ENVSTATUSTEXTPROC statusTextProc;
    struct YQPROJECT* project; /* whose undo history records lane edits (null: none) */
} tENVEDITCONTEXT;

/* Hit codes of one envelope. */
#define ENVHIT_NONE      0
#define ENVHIT_POINT     1   /* a point that is not selected */
#define ENVHIT_LINE      2   /* the line outside the selected span */
#define ENVHIT_SELECTED  3   /* a selected point, or the line within the selected span */

/* Point menu commands. */
#define IDM_ENV_LINEAR       41200
#define IDM_ENV_FAST         41201
#define IDM_ENV_SLOW         41202
#define IDM_ENV_PLUS6DB      41203
#define IDM_ENV_0DB          41204
#define IDM_ENV_MINUSINF     41205
#define IDM_ENV_LEFT         41206
#define IDM_ENV_FRONT        41207
#define IDM_ENV_CENTER       41208
#define IDM_ENV_RIGHT        41209
#define IDM_ENV_REAR         41210
#define IDM_ENV_COMPOSITE100 41211
#define IDM_ENV_COMPOSITE0   41212
#define IDM_ENV_TOPCOLOR     41213
#define IDM_ENV_NOCOLOR      41214
#define IDM_ENV_BOTTOMCOLOR  41215
#define IDM_ENV_DELETE       41216
#define IDM_ENV_ADDPOINT     41217
#define IDM_ENV_SELECTALL    41218
#define IDM_ENV_RESETALL     41219
#define IDR_ENVELOPEMENU     126

/* ---- Drawing and hit testing ---- */
/* The handle sprite (8 x 32 pixels), made once and freed once. */
BOOL    EnvLane_CreateHandleSprite(void);
void    EnvLane_FreeHandleSprite(void);
/* Stores the context and geometry in the set and draws its envelopes
 * clipped to the update and lane rectangles. */
void    EnvelopeSet_Draw(tENVELOPESET* set, HDC dc, tENVEDITCONTEXT* context, const RECT* lane, NANOTIME laneStart,
                         NANOTIME laneSpan, const RECT* update);
/* Repaints the set's lane in its window at once. */
void    EnvelopeSet_Redraw(tENVELOPESET* set);
/* The hit code at a point, the envelope hit made hot (index -1: search). */
DWORD   EnvelopeSet_HitTest(tENVELOPESET* set, int x, int y, LONG index);
/* The cursor id (YqGetUICursor) for a hit code. */
UINT    EnvLane_CursorForHit(DWORD hitCode);
/* For hit codes 1 and 3: the status text of the hot envelope's point under
 * the mouse, and 1; else 0. */
BOOL    EnvelopeSet_HitTestPoints(tENVELOPESET* set, int x, int y, DWORD hitCode, LPSTR buffer, int size);
/* The context's status text of a point; 0 without a routine. */
int     EnvEdit_FormatPointText(LPSTR buffer, int size, const tENVPOINT* point, const tENVELOPESET* set,
                                const tENVELOPE* envelope);
/* The status text of a point by its envelope's kind: "Volume at 0:00:01.000
 * is -6.0 dB" and the like (the routine a view binds by default). */
int     EnvLane_FormatStatusText(LPSTR buffer, int size, const tENVPOINT* point, const tENVELOPE* envelope);
/* Pixel mappings of a set's last draw: drawing position (times past the
 * set's length at the length, the lane's bottom row to its top), the full
 * height position, and the point of a pixel (clamped to the range). */
POINT   EnvLane_PointToDrawPixel(const tENVELOPESET* set, const tENVELOPE* envelope, const tENVPOINT* point);
POINT   EnvLane_PointToPixel(const tENVELOPESET* set, const tENVELOPE* envelope, const tENVPOINT* point);
void    EnvLane_PixelToPoint(const tENVELOPESET* set, const tENVELOPE* envelope, int x, int y, NANOTIME* time,
                             float* value);
/* The first point whose drawn position is within 5 pixels, or -1. */
LONG    EnvLane_HitTestPoint(const tENVELOPESET* set, const tENVELOPE* envelope, int x, int y);
/* The first point of the segment within 5 pixels of the point, or -1, with
 * the line's y minus the mouse's y. */
LONG    EnvLane_HitTestLine(const tENVELOPESET* set, const tENVELOPE* envelope, int x, int y, LONG* offset);
/* A feedback box of text at a point of a window: below it by `below`
 * pixels, kept inside the client area; its rectangle is stored. */
void    EnvLane_DrawFeedbackBox(HWND window, int x, int y, int below, LPCSTR text, RECT* box);

/* ---- Editing ---- */
/* Binds (unbind 0) the context to a window, status-text routine and
 * project, or unbinds it (1). */
void    EnvEdit_Bind(tENVEDITCONTEXT* context, HWND window, ENVSTATUSTEXTPROC statusText, struct YQPROJECT* project,
                     BOOL unbind);
/* The mouse messages of a lane (position with y in the high word): 1 when handled. */
LRESULT EnvLane_MessageProc(tENVELOPESET* set, UINT message, WPARAM keyFlags, LPARAM position);
LONG    EnvLane_InsertPoint(tENVELOPESET* set, tENVELOPE* envelope, int x, int y);
BOOL    EnvLane_DeletePoint(tENVELOPESET* set, tENVELOPE* envelope, LONG index);
void    EnvLane_DeleteSelection(tENVELOPESET* set, tENVELOPE* envelope);
BOOL    EnvLane_ShiftSelection(tENVELOPESET* set, tENVELOPE* envelope, NANOTIME timeDelta, double valueDelta);
/* kind 0 unchanged ending, 1 live change, 2 changed ending. */
void    EnvLane_NotifyChange(tENVELOPESET* set, tENVELOPE* envelope, int kind);
/* A point-menu command on point i: TRUE when something changed. */
BOOL    EnvLane_ApplyPointCommand(tENVELOPESET* set, UINT command, tENVELOPE* envelope, LONG index, int x, int y);
/* Where a point at the pixel's time would go: -1 when a point is at that
 * time or the time is before the first point. */
LONG    EnvLane_FindInsertIndex(const tENVELOPESET* set, const tENVELOPE* envelope, int x);

#endif
