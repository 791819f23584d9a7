/* talun/editdetails.h - the Edit Details pane of the frame: the project's
 * events, media, markers, regions or command markers as an editable grid
 * (app/timeline/editdetailswindow.h).  The frame opens the pane with its
 * class and hands it every batch of the project's change bits.
 *
 * Threads: the UI thread only. */
#ifndef TALUN_EDITDETAILS_H
#define TALUN_EDITDETAILS_H

#include <windows.h>

struct tDOCPANECLASS;

/* The pane class of the Edit Details pane. */
const struct tDOCPANECLASS* EditDetails_PaneClass(void);
/* A batch of the project's change bits (nothing while the pane is closed). */
void EditDetails_OnFrameNotify(DWORD bits);
/* The Tracks window's event selection changed: "Selected Events" shows
 * the new selection at once. */
void EditDetails_OnSelectionChanged(void);
/* The program's look was loaded again: the toolbar takes the new images. */
void EditDetails_OnSkinReloaded(void);
/* Module start-up (the check-box pictures, the private clipboard format)
 * and shut-down, with the main frame. */
BOOL EditDetails_Startup(void);
void EditDetails_Shutdown(void);

#endif
