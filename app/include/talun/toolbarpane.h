/* talun/toolbarpane.h - the toolbar panes of the main frame (the main and
 * the transport toolbar): docked in the frame's band, made from the
 * layouts of talun/toolbar.h.
 *
 * Threads: UI thread only.  Nothing here takes a lock.
 */
#ifndef TALUN_TOOLBARPANE_H
#define TALUN_TOOLBARPANE_H

#include "talun/shellheader.h"

#include <windows.h>
#include <commctrl.h>
#include "talun/docpane.h"
#include "talun/toolbar.h"

/* The owner data of a toolbar pane (the tail of its tDOCPANE). */
typedef struct tTOOLBARPANE {
    HWND hwndToolbar;
    HWND hwndTooltip;
    LONG cxClient, cyToolbar;     /* the client width, the client height less 2 */
    LONG cxPaint, cyPaint;        /* the client size plus 2, for painting */
    LONG cButtons;
    LONG aIndices[TOOLBAR_MAXBUTTONS];
} tTOOLBARPANE;

/* The toolbar panes of the frame. */
extern const tDOCPANECLASS Toolbar_PaneClass;
/* Command 40430 + index: closes the open pane 101 + index, else creates
 * it docked in the band.  1 when it closed or created the pane. */
BOOL    Toolbar_TogglePane(tMAINFRAME* frame, LONG index);
/* The pane of that id, or null. */
tDOCPANE* Toolbar_FindPane(tMAINFRAME* frame, LONG paneId);
/* Command 40590: the common control's customise dialog on the main toolbar. */
void    Toolbar_CustomizeMain(tMAINFRAME* frame);
/* The frame's refresh: with YQPR_TOOLBAR the main toolbar's buttons take
 * the program's state. */
void    Toolbar_UpdateMainButtons(tDOCPANE* mainToolbar, DWORD refresh);
tDOCPANE* Toolbar_GetMainPane(void);
BOOL    Toolbar_IsMainToolbarWindow(HWND window);

#endif
