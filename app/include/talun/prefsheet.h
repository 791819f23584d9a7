/* talun/prefsheet.h - the Preferences property sheet: a General page, the
 * Audio page, the pages other subsystems add and, only while Shift is held
 * as the sheet opens, an Internal page that lists every labelled setting in
 * a grid with its value and default.  The pages edit a working copy of the
 * preferences record; Apply and OK make the program follow it
 * (Prefs_ApplyChanges) and write it to the settings store.
 *
 * Adding a page: a subsystem registers a page source once (at start-up or
 * when its library registers its services).  Each opening of the sheet
 * calls every source's add operation, in registration order, after the
 * General page and before the Audio page and the transport's pages, with
 * the sheet's add-page callback, its data, the working copy and the
 * source's context; the source creates its pages (CreatePropertySheetPageA)
 * and hands each to the callback, which refuses a page once the sheet holds
 * 9 (the source then destroys it).  A source that needs something (the
 * routing page: a mixer manager) checks for it and adds nothing without
 * it.  When the sheet has closed, the release operation (if any) frees what
 * the pages kept.  A page edits the working copy (or what it owns) and
 * sends PSM_CHANGED as usual; Apply and OK hand the working copy to
 * Prefs_ApplyChanges and write it to the settings store.
 *
 * UI thread only. */
#ifndef TALUN_PREFSHEET_H
#define TALUN_PREFSHEET_H

#include <windows.h>
#include <prsht.h>
#include "talun/prefs.h"

typedef struct tPREFSPAGESOURCE {
    /* Adds the source's pages; S_OK or a failure (the sheet opens without them). */
    HRESULT (*add)(LPFNADDPROPSHEETPAGE addPage, LPARAM addData, tPREFS* working, void* context);
    /* Frees what the pages kept once the sheet has closed; may be null. */
    void (*release)(void* context);
    void* context;
} tPREFSPAGESOURCE;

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
