/* prefsheet.h - the Preferences property sheet: a General page, the
 * Audio page, the pages other subsystems add and, only while Shift is held
 * as the sheet opens, an Internal page that lists every labelled setting in
 * a grid with its value and default.  The pages edit a working copy of the
 * preferences record; Apply and OK make the program follow it
 * (Prefs_ApplyChanges) and write it to the settings store.
 *
 * Other subsystems add their pages through page sources
 * (talun/prefspage.h).  The sheet is the shell's own: nothing beneath it
 * opens it or registers a source by name; the shell registers the sources
 * that the subsystems give it.
 *
 * UI thread only. */
#ifndef TALUN_SHELL_PREFSHEET_H
#define TALUN_SHELL_PREFSHEET_H

#include <windows.h>
#include <prsht.h>
#include "talun/prefs.h"
#include "talun/prefspage.h"

/* Registers a page source (kept by value; at most 4).  1, or 0 when the
 * table is full or the source has no add operation. */
BOOL    Prefs_AddPageSource(const tPREFSPAGESOURCE* source);
/* Removes every page source with that add operation. */
void    Prefs_RemovePageSource(HRESULT (*add)(LPFNADDPROPSHEETPAGE, LPARAM, tPREFS*, void*));

/* Opens the sheet over the owner and runs it until it closes; 1, or 0 when
 * the working copy cannot be allocated. */
int     Prefs_Open(HWND owner);
/* The General page's check labels, loaded when the main frame is created
 * and freed when it is torn down (Prefs_Open loads them when needed). */
BOOL    Prefs_LoadCheckLabels(void);
void    Prefs_FreeCheckLabels(void);

/* Controls of the pages. */
#define IDD_PREFS_GENERAL     791
#define IDD_PREFS_AUDIO       321
#define IDD_PREFS_INTERNAL    101
#define IDC_PREFS_GROUP       1005
#define IDC_PREFS_CHECKLIST   1006
#define IDC_PREFS_DEFAULTALL  1053
#define IDC_PREFS_RECENT      1150
#define IDC_PREFS_RECENTCOUNT 1151
#define IDC_PREFS_RECENTSPIN  1152
#define IDC_PREFS_LANGLABEL   1192
#define IDC_PREFS_LANGUAGE    50374
#define IDC_PREFS_BUFFERING   1077
#define IDC_PREFS_BUFFERTEXT  1078
#define IDC_PREFS_QUICKFADES  1153
#define IDC_PREFS_FADELENGTH  1155
#define IDC_PREFS_FADESPIN    1156
#define IDC_PREFS_NORMALIZE   1157
#define IDC_PREFS_NORMSPIN    1158
#define IDC_PREFS_EDITOR      1092
#define IDC_PREFS_BROWSE      1054
#define IDC_PREFS_ADVANCED    1087

#endif
