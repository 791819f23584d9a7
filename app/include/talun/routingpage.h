/* talun/routingpage.h - the "Routing" page of the preferences: which
 * hardware output device each bus of the stereo configuration and the
 * preview bus play through, whether every bus uses the Sound Mapper
 * (device port 0), and which recording device is the default.  The page
 * edits a matrix (one row per device port of the mixer, one column for the
 * preview and one per bus) in the kernel's spreadsheet grid and applies it
 * to the mixer manager and the mixer when the sheet applies.
 *
 * Threads: UI thread only; the transport is suspended around the apply. */
#ifndef TALUN_ROUTINGPAGE_H
#define TALUN_ROUTINGPAGE_H

#include <windows.h>
#include <prsht.h>
#include "talun/prefs.h"
#include "talunk/mixer.h"

/* What the page keeps of the configuration being edited. */
typedef struct tROUTINGRECORD {
    struct IYQMixer* pMixer;  /* the configuration-1 mixer, one reference */
    BOOL  fChanged;           /* the matrix was edited since the last apply */
    LONG* pDevices;           /* count + 1: [0] the preview's device, [1..count] each bus's */
    LONG  cBuses;
    LONG  cDevicePorts;       /* device port 0 is the Sound Mapper */
} tROUTINGRECORD;

/* The Preferences sheet's context as the page uses it. */
typedef struct tROUTINGSHEETCONTEXT {
    tPREFS* pWorking;         /* the preferences being edited */
    LPARAM  lApplyValue;      /* handed on to Frame_ApplyPreferences */
    tPREFS* pLive;
    BOOL    fPrefsChanged;
    BOOL    fApplied;
    BOOL    fCenterSheet;
    BOOL    fChanged2;
} tROUTINGSHEETCONTEXT;

/* Fills the record from the engine (the mixer of configuration key 1, its
 * bus count, the stored preview and bus devices, the device port count). */
HRESULT Routing_Build(tROUTINGRECORD* record);
void    Routing_Free(tROUTINGRECORD* record);
/* The default assignments: every device 0 with the Sound Mapper; else the
 * preview on device 1 and the buses on 1, 2, ..., ports - 1 and round again
 * (device 0 for all while fewer than two ports exist). */
void    Routing_DefaultAssignments(tROUTINGRECORD* record, BOOL soundMapper);
/* Whether a cell (row = device port, column 0 the preview, n bus n) can be
 * clicked in the mode: row 0 only with the Sound Mapper, others only
 * without it. */
BOOL    Routing_CanEdit(const tROUTINGRECORD* record, LONG row, LONG column, BOOL soundMapper);
/* A click on a cell: assigns the row's device to the column; TRUE when
 * that changed anything. */
BOOL    Routing_Click(tROUTINGRECORD* record, LONG row, LONG column, BOOL soundMapper);
/* Whether custom routing can be chosen at all (two device ports or more). */
BOOL    Routing_CustomAvailable(const tROUTINGRECORD* record);

/* The page's dialog procedure (dialog 793); lParam of WM_INITDIALOG is the
 * PROPSHEETPAGE whose lParam is the sheet context, or, run as a plain
 * dialog, the context itself. */
INT_PTR CALLBACK RoutingPage_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/* Adds the page to a sheet through its add-page callback: 0 or E_FAIL. */
HRESULT RoutingPage_Add(LPFNADDPROPSHEETPAGE addPage, LPARAM sheetData, tROUTINGSHEETCONTEXT* context);
/* Frees the page state after the sheet closed. */
void    RoutingPage_Free(void);
/* The page source that puts the page into the Preferences sheet
 * (talun/prefspage.h) after its General page, while the program has a
 * mixer manager; the sheet's working copy is the page's preferences. */
const struct tPREFSPAGESOURCE* RoutingPage_PreferencesSource(void);

#endif
