/* talun/droptarget.h - files dropped on the main frame and drags routed
 * between its panes, and the look-ups of the frame's panes.
 *
 * A drag carries a file request list (talun/fileopen.h).  The pane under
 * the cursor gets it through the drop operation of its kind (DPDROP_*,
 * talun/docpane.h); projects, edit lists and plug-in libraries go through
 * the file-open path instead, unless the drop lands on the pane the drag
 * started from.  The drag state is the frame's (tMAINFRAME: the drop
 * target pane, the no-media flag, the drag source pane id).
 *
 * Threads: UI thread only; no locks.
 */
#ifndef TALUN_DROPTARGET_H
#define TALUN_DROPTARGET_H

#include "talun/shellheader.h"

#include <windows.h>
#include <shellapi.h>
#include "talun/docpane.h"

/* The drag source pane id of a drop from the shell. */
#define DROPSOURCE_SHELL (-1)
/* The cursor a drag shows over a list without media, which opens through
 * the file-open path; 32648 is the system's "no" cursor. */
#define DROPCURSOR_OPEN  200
#define DROPCURSOR_NO    32648

/* The pane whose window is the window or one of its ancestors: of several,
 * the first without DPF_NOGRIPPER, else the last with it; null for none. */
tDOCPANE* DocPane_FindByWindow(HWND window);
/* A docked pane is brought forward in the docker, any other on top. */
void      DocPane_BringToFront(tDOCPANE* pane);

/* 1 when the list holds a file of a kind that can be dropped, noting the
 * drag source pane id and whether the list holds no media; else 0.  The
 * list is classified: unknown entries go, the first project comes first. */
LONG      DropTarget_CheckFiles(tMAINFRAME* frame, HYQLIST requests, LONG sourcePaneId);
/* The cursor id to show at a screen point. */
LONG      DocPane_DispatchDragOver(tMAINFRAME* frame, HYQLIST requests, LONG x, LONG y);
/* Routes a drop at a screen point; 1. */
LONG      DocPane_DispatchDrop(tMAINFRAME* frame, HYQLIST requests, LONG x, LONG y, BOOL fromInside);
/* Non-zero when the pane under the screen point accepts a drop. */
LONG      DocPane_QueryDrop(tMAINFRAME* frame, LONG x, LONG y);
/* The drag left: the drop target hears it and the drag state clears; 1. */
LONG      DropTarget_Leave(tMAINFRAME* frame);
/* The frame's WM_DROPFILES; 0. */
LRESULT   MainFrame_OnDropFiles(tMAINFRAME* frame, HDROP drop);

#endif
