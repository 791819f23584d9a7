// panesreach.h - what the tests read of the docking panes and the docker
// (defined in app/shell beside the panes; nothing in the program calls
// them).
#pragma once
#include <windows.h>
#include "talun/docpane.h"

/* Slots of the docker (0 without one), and a slot's rectangle in docker
 * client coordinates. */
LONG      Docker_GetSlotCount(tDOCPANE* docker);
BOOL      Docker_GetSlotRect(tDOCPANE* docker, LONG slot, RECT* rect);
/* The first pane of the frame with that id, or null. */
tDOCPANE* DocPane_FindById(LONG id);
/* The active pane's window, or null. */
HWND      DocPane_GetActiveWindow(void);

/* The program's seven saved entries (by pane id). */
tDOCPANESAVED* DocPane_GetSavedEntries(void);
