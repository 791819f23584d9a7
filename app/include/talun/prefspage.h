/* talun/prefspage.h - what a subsystem hands the Preferences sheet (the
 * shell's) to add pages of its own: a page source.
 *
 * A subsystem gives the shell its page source (the routing page's:
 * RoutingPage_PreferencesSource), which start-up registers once.  Each
 * opening of the sheet calls every source's add operation, in registration order, after the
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
#ifndef TALUN_PREFSPAGE_H
#define TALUN_PREFSPAGE_H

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

#endif
