// editdetailswindow.h - the Edit Details window: a "Show:" list of the
// list kinds, a list of views (built-in and saved), and the kernel's
// spreadsheet grid with one row per object of the kind shown and one column
// per property of the view.  A click on a column's header sorts by it (a
// second click turns the order); a Track typed for selected events moves
// them (one undoable action); Copy puts the selected rows on the clipboard
// as tab-separated text.  The window is a child of any parent (the frame
// docks it as its pane).
//
// Threads: the UI thread only; the rows are the project's objects.
#ifndef TIMELINE_EDITDETAILSWINDOW_H
#define TIMELINE_EDITDETAILSWINDOW_H

#include <windows.h>
#include "editdetailsviews.h"

#define EDITDETAILS_CLASSNAME "Talun.EditDetails"
#define IDC_ED_GRID  20
#define IDC_ED_SHOW  1076
#define IDC_ED_VIEWS 1078
#define IDC_ED_TOOLBAR 1081
#define IDC_ED_SAVE  1073   // the view list's text saved as a view
#define IDC_ED_DELETE 1149  // the view of that name deleted

// Makes the window over a project; the settings hold the saved views.
HWND EditDetails_CreateWindow(HWND parent, struct YQPROJECT* project, HYQMETRIC settings);
// Shows a list kind (as choosing it in "Show:" does).
void EditDetails_ShowKind(HWND window, int kind);
// The toolbar takes the frame's button images again (after the program's
// look was reloaded).
void EditDetails_ApplyToolbarImages(HWND window);
// The kind shown.
int EditDetails_GetKind(HWND window);
// The project's change bits: the rows are collected again or repainted
// (EDITDETAILS_SELECTION: the Tracks window's selection changed).
#define EDITDETAILS_SELECTION 0x80000000u
void EditDetails_OnProjectChange(HWND window, DWORD bits);

#endif
