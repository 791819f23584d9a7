/* talun/previewoverlay.h - the Video Preview's guide overlays (grid, title
 * safe) and channel views (red, green, blue, alpha): which overlay calls
 * of the preview player a command makes, and the parameter blocks they
 * carry.  Plain state, UI thread.
 */
#ifndef TALUN_PREVIEWOVERLAY_H
#define TALUN_PREVIEWOVERLAY_H

#include <windows.h>

/* Overlay kinds of the player's SetOverlay. */
#define PREVIEW_OVERLAY_GRID      1
#define PREVIEW_OVERLAY_TITLESAFE 2
#define PREVIEW_OVERLAY_RED       3
#define PREVIEW_OVERLAY_GREEN     4
#define PREVIEW_OVERLAY_BLUE      5
#define PREVIEW_OVERLAY_ALPHA     6

/* The guide shown (tPREVIEWGUIDES.shown). */
#define PREVIEW_GUIDE_NONE      0
#define PREVIEW_GUIDE_TITLESAFE 1
#define PREVIEW_GUIDE_GRID      2

/* Commands of the pane: grid, title safe, then the four channels. */
#define PREVIEW_CMD_GRID      1616
#define PREVIEW_CMD_TITLESAFE 1617
#define PREVIEW_CMD_RED       1618
#define PREVIEW_CMD_ALPHA     1621

typedef struct tPREVIEWGUIDES {
    BOOL grid, titleSafe;
    LONG shown;                    /* PREVIEW_GUIDE_* */
    BOOL red, green, blue, alpha;  /* channel views */
} tPREVIEWGUIDES;

/* One SetOverlay call: kind, on flag and a block of size bytes (none when
 * size is 0). */
typedef struct tPREVIEWOVERLAYCALL {
    DWORD kind;
    BOOL  on;
    DWORD size;
    BYTE  data[56];
} tPREVIEWOVERLAYCALL;

#define PREVIEW_OVERLAY_MAXCALLS 2

/* Applies a guide or channel command (1616 to 1621) to the state and fills
 * the player calls it makes, in order; shift chooses the channel view's
 * other mode.  The number of calls; 0 for another command. */
int PreviewGuides_Command(tPREVIEWGUIDES* state, UINT id, BOOL shift,
                          tPREVIEWOVERLAYCALL calls[PREVIEW_OVERLAY_MAXCALLS]);

#endif
