/* talun/projprops.h - the project properties sheet (summary, audio format
 * and record folder, video frame rate, ruler) for a project or for the
 * settings of a new project, and the broadcast cart information dialog.
 * UI thread only. */
#ifndef TALUN_PROJPROPS_H
#define TALUN_PROJPROPS_H

#include "talun/records.h"

/* Pages of the sheet, in order. */
#define PROJPROPS_PAGE_SUMMARY 0
#define PROJPROPS_PAGE_AUDIO   1
#define PROJPROPS_PAGE_VIDEO   2
#define PROJPROPS_PAGE_RULER   3

/* Dialogs of the pages and of the cart information, and their controls. */
#define IDD_PROJPROPS_SUMMARY  302
#define IDD_PROJPROPS_AUDIO    805
#define IDD_PROJPROPS_VIDEO    764
#define IDD_PROJPROPS_RULER    778
#define IDD_CARTINFO           1200

#define IDC_PP_TITLE        1100
#define IDC_PP_ARTIST       1101
#define IDC_PP_ENGINEER     1102
#define IDC_PP_COPYRIGHT    1103
#define IDC_PP_COMMENTS     1104
#define IDC_PP_CARTINFO     1281
#define IDC_PP_DEFAULTS     1135
#define IDC_PP_BUSES        1115
#define IDC_PP_BUSSPIN      1116
#define IDC_PP_RATE         1109
#define IDC_PP_BITS         1110
#define IDC_PP_RECFOLDER    1093
#define IDC_PP_BROWSE       1055
#define IDC_PP_FREESPACE    1154
#define IDC_PP_OVERRIDE     1186
#define IDC_PP_REFRATE      1080
#define IDC_PP_REFSPIN      1182
#define IDC_PP_VIDEOFILE    1085
#define IDC_PP_FRAMESIZE    1176
#define IDC_PP_VIDEOLENGTH  1081
#define IDC_PP_FRAMERATE    1082
#define IDC_PP_DATARATE     1083
#define IDC_PP_COMPRESSION  1084
#define IDC_PP_TIMEFORMAT   1077
#define IDC_PP_RULERSTART   1146
#define IDC_PP_TEMPO        1137
#define IDC_PP_TEMPOSPIN    1089
#define IDC_PP_BEATS        1080
#define IDC_PP_BEATSPIN     1088
#define IDC_PP_BEATNOTE     1076

#define IDC_CART_TITLE      1275
#define IDC_CART_ID         1276
#define IDC_CART_STARTDATE  1292
#define IDC_CART_ENDDATE    1294
#define IDC_CART_STARTHOUR  1293
#define IDC_CART_ENDHOUR    1295
#define IDC_CART_ARTIST     1269
#define IDC_CART_TRIVIA     1270
#define IDC_CART_VOCALS     1271
#define IDC_CART_ENDING     1272
#define IDC_CART_RECORDED   1274
#define IDC_CART_STORE      1280

/* The settings a new project starts with, as the sheet edits them. */
typedef struct tNEWPROJECTRECORD {
    YQAUDIOSETTINGS Audio;
    _summarylisttag Summary;
    YQTIMESETTINGS  Time;
    char            szRecordFolder[MAX_PATH];
    LONG            fOverride;
    double          dOverrideRate;
    LONG            fUnconfirmed; /* set while the sheet is open, cleared when a page applies */
} tNEWPROJECTRECORD;

/* One open sheet: the working copies of the target's settings. */
typedef struct tPROJPROPSHEET {
    HWND            hwndOwner;
    char            szCaption[32];
    char            szRecordFolder[MAX_PATH];
    BOOL            (*pfnApply)(struct tPROJPROPSHEET* sheet);
    void*           pTarget;      /* YQPROJECT*, or tNEWPROJECTRECORD* in new-project mode */
    _summarylisttag Summary;
    YQAUDIOSETTINGS Audio;
    YQAUDIOSETTINGS InitialAudio;
    YQTIMESETTINGS  Time;
    LONG            fNewProject;
    YQTRACKEVENT*   pRulerEvent;
    LONG            fAudioApplied, fVideoApplied, fRulerApplied, fSummaryApplied;
    LONG            fChangedSinceApply;
    LONG            fApplied;
    LONG            fCenterPending;
    LONG            fInitialising;
    LONG            fDefaultsBox;
    double          dOverrideRate;
    LONG            fOverride;
} tPROJPROPSHEET;

typedef void (*PROJPROPS_INIT)(tPROJPROPSHEET* sheet, void* target);
typedef BOOL (*PROJPROPS_APPLY)(tPROJPROPSHEET* sheet);
typedef void (*PROJPROPS_AFTER)(tPROJPROPSHEET* sheet);

/* Runs the sheet modally at the start page (at most the last); the applied
 * flag.  0 at once while another sheet is open or the transport records.
 * For the current project the whole sheet is one undoable action. */
BOOL ProjProps_ShowSheet(HWND owner, int startPage, PROJPROPS_INIT init, PROJPROPS_APPLY apply,
                         PROJPROPS_AFTER after, void* target);
void ProjProps_InitFromProject(tPROJPROPSHEET* sheet, void* project);
BOOL ProjProps_ApplyToProject(tPROJPROPSHEET* sheet);
void ProjProps_InitFromDefaults(tPROJPROPSHEET* sheet, void* record);
BOOL ProjProps_ApplyToDefaults(tPROJPROPSHEET* sheet);
/* The sheet's values become the preferences new projects start with. */
void ProjProps_StoreAsDefaults(tPROJPROPSHEET* sheet);

/* ---- Broadcast cart information ---- */
/* Runs the dialog on a copy of the project's cart record (or a new one);
 * on OK stores the switch and the record in the project.  1 OK, 0 cancelled. */
BOOL ProjProps_GetBroadcastInfo(HWND owner, YQPROJECT* project);
/* "SP<cart number>.WAV" (SP0000.WAV without a record); 1. */
BOOL ProjProps_GetBroadcastFileName(LPSTR out, int size, YQPROJECT* project);
/* Runs the dialog on the 424-byte record: 0 OK, 1 cancelled. */
int  CartInfo_RunDialog(HWND owner, BYTE* record, LONG* store);
/* A new cart record: today's recorded date, zero dates and numbers, the
 * end-of-message setting at offset 84. */
void CartInfo_InitRecord(BYTE* record);

#endif
