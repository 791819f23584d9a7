/* talun/projectcmd.h - the commands on the project as a whole and on its
 * tracks: making a project current, New and Close, loading a project in the
 * background, Save and Save As, the edit-list export and import jobs, the
 * record folder; and (talun/trackcmd.h) the track commands.
 *
 * Threads: everything runs on the UI thread except the jobs' work, which
 * runs on the job thread under the busy overlay.  The project document,
 * its lock, its undo history and its file format belong to the project
 * subsystem; these commands only drive them.  A save leaves the project
 * "saved" only when the file was really written: a failed or cancelled
 * save keeps the previous file, the project's path and its modified state.
 */
#ifndef TALUN_PROJECTCMD_H
#define TALUN_PROJECTCMD_H

#include "talun/shellheader.h"

#include "talun/records.h"
#include "talun/viewservices.h"
#include "talunk/summary.h"
#include "talun/trackcmd.h"

struct tOPENREQUEST;

/* Texts of the project commands. */
#define IDS_PROJ_LOADING      72    /* "Loading Project %s" */
#define IDS_PROJ_IMPORTINGEDL 84    /* "Importing EDL File %s" */
#define IDS_PROJ_EXPORTINGEDL 85    /* "Exporting EDL File %s" */
#define IDS_PROJ_SAVING       86    /* "Saving Project %s" */
#define IDS_PROJ_FILTER       15    /* "Talun Project File (*.tal)\t*.tal\t" */
#define IDS_PROJ_EDLFILTER    17    /* "EDL Text File (*.txt)\t*.txt\t" */
#define IDS_PROJ_UNTITLED     20730 /* "Untitled" */
#define IDS_PROJ_MEDIAMISSING 20731 /* "Media file %s could not be located." */
#define IDS_PROJ_LOOKFORMEDIA 170   /* "%s\n\nThis file could not be found ... look in a new location for this file?" */
#define IDS_PROJ_FINDMISSING  171   /* "Find Missing File: %s" */
#define IDS_PROJ_MEDIAINUSE   50376 /* "The file '%s' is already in use by other events in the project. ..." */

/* The question for a missing file: Yes, No, No to All (skip the rest), Cancel. */
#define YQMB_LOOKFORMEDIA     0x4C
#define IDS_PROJ_RECORDMOVED  22001 /* "Previous record path %s not found.  New record path is %s" */

/* The Save dialog's template among the language resources, and its check box. */
#define IDD_PROJ_SAVETEMPLATE 820
#define IDC_PROJ_COPYMEDIA    1138

/* Save kinds of ProjectCmd_AskSaveFileName (YQSAVE_*): talun/viewservices.h. */

/* The settings a new project starts with (ProjectCmd_NewProjectDefaults). */
typedef struct YQNEWPROJECT {
    YQAUDIOSETTINGS Audio;
    _summarylisttag Summary;
    YQTIMESETTINGS  Time;
    char            szRecordFolder[MAX_PATH];
    double          dFrameRate;
    BOOL            fCancelled;
    LONG            fOverride;   /* the frame rate overrides the active video file's */
} YQNEWPROJECT;

/* Makes the project current (null: none): the views, the transport, the
 * mixer's bus count and the title follow it.  The previous current project,
 * or null when it was this one. */
YQPROJECT* Project_MakeCurrent(YQPROJECT* project);
/* The frame's caption: "$(AppName.Full) - name" with " *" when modified. */
void    Project_UpdateTitle(YQPROJECT* project);

/* Removes the media that no event uses from the pool unless the transport
 * plays or previews (1 then). */
HRESULT ProjectCmd_RefreshChangedMedia(YQPROJECT* project);

/* New (with the properties of the defaults) and Close: 0; 1 when the
 * user cancelled; YQ_E_CANCELLED when a running job must not be
 * cancelled; E_OUTOFMEMORY. */
HRESULT ProjectCmd_New(BOOL showSheet);
void    ProjectCmd_NewProjectDefaults(YQNEWPROJECT* settings);
/* The defaults; with showSheet the New Project sheet edits them first
 * (fCancelled: the user confirmed nothing). */
HRESULT ProjectCmd_NewProjectSettings(BOOL showSheet, YQNEWPROJECT* settings);
/* The Properties command: the current project's properties sheet at the
 * page; E_UNEXPECTED without a project. */
HRESULT ProjectCmd_ShowProperties(HWND owner, int startPage);

/* Queues the load job for the request (or the path); YQ_E_CANCELLED when
 * the user keeps the current project. */
HRESULT ProjectCmd_OpenProject(const struct tOPENREQUEST* request, LPCSTR path, DWORD value);
/* Makes the file-open path hand projects to ProjectCmd_OpenProject and edit
 * lists to ProjectCmd_ImportEdl (the main frame does it when it is made). */
void    ProjectCmd_InstallOpenHandlers(void);
/* The File Open command: the open dialog, then the chosen files' requests. */
HRESULT ProjectCmd_Open(HWND frame);

/* Save (Save As for an untitled project) and Save As: the save job, waited
 * for; its result. */
HRESULT ProjectCmd_Save(HWND frame);
HRESULT ProjectCmd_SaveAs(HWND frame, BOOL saveAs);
/* Queues the save of the project (null: the project that is current when
 * the job runs, as a save queued behind a load needs) to the path, with a
 * save kind as below; a failure keeps the previous file.  The queuing
 * result. */
HRESULT ProjectCmd_QueueSave(YQPROJECT* project, LPCSTR path, LONG saveKind);
/* The Save dialog: 0 with the path and save kind, YQ_E_CANCELLED. */
HRESULT ProjectCmd_AskSaveFileName(HWND owner, LPSTR path, DWORD size, LONG* saveKind, BOOL offerEdl);

/* The edit-list jobs: export of the project to the path, import of the file
 * into the project; E_INVALIDARG without a path. */
HRESULT ProjectCmd_QueueRenderToFile(YQPROJECT* project, LPCSTR path);
HRESULT ProjectCmd_ImportEdl(const struct tOPENREQUEST* request, LPCSTR path, YQPROJECT* project);

/* Asks for every media file of the project's pool that was not found
 * (one without streams) in the file library's Open dialog; the folder of a
 * file chosen is where the next ones are looked for first, with the same
 * move of their folders when the names match, so that they are found
 * without asking.  Files not found are named in the error details.
 * Without a window nothing is asked.  The last result (YQ_S_MEDIAOFFLINE
 * when a file stays missing), YQ_E_CANCELLED when the user cancels, or
 * the failure of a chosen file that does not open. */
HRESULT ProjectCmd_LocateMissingMedia(YQPROJECT* project);

/* A folder is writable when a temporary file can be made and opened in it. */
BOOL    ProjectCmd_CheckFolderWritable(LPCSTR folder);
/* Keeps the folder when writable, else the program's folder, else the
 * temporary folder; TRUE when the folder had to change. */
BOOL    ProjectCmd_EnsureRecordFolder(LPSTR folder, DWORD size);

#endif
