// fileopensubmit.h - the shell's submitting of file-open requests (the
// requests, their lists and their classification are talun/fileopen.h,
// beneath the views): each classified request goes to the project commands,
// the timeline or the plug-in registration.  The views reach it only
// through the frame's services (Frame_SubmitFileList).
//
// Threads: UI thread only; no locks.
#pragma once
#include "talun/fileopen.h"

/* Classifies what is not classified yet (a file that cannot be is
 * reported and dropped), sorts the list (projects first when asked) and
 * hands each request to its kind's handler; media after a project of the
 * same list are opened by a background job.  1 for an empty list, else the
 * last handler's result. */
HRESULT FileOpen_SubmitList(HYQLIST list, BOOL projectFirst);
/* The line "File %s could not be opened." of the last file a submitted
 * list could not open, "" when every file could be opened since the last
 * call; the line is forgotten once read. */
void    FileOpen_TakeRefusal(LPSTR line, int size);
/* One classified request to its kind's handler (0x8004E016 when the kind
 * has none); media of a list that opened a project first are queued as a
 * job (FileOpen_QueueMediaJob) instead. */
HRESULT FileOpen_Dispatch(tOPENREQUEST* request, BOOL afterProject);
HRESULT FileOpen_QueueMediaJob(const tOPENREQUEST* request);
/* A list of one file, submitted. */
HRESULT FileOpen_OpenFile(LPCSTR path, DWORD flags, LONG callerValue);
/* Registers (or, as the user answers, unregisters) the plug-in libraries
 * of a list and takes them out of it; the catalogue is scanned again
 * after one was handled. */
HRESULT FileOpen_RegisterPlugIns(HYQLIST list, HWND owner);
/* Opens the first project or edit list of a list (taken out of it) and
 * runs the jobs until it is open; S_OK when the list holds none. */
HRESULT FileOpen_OpenDocuments(HYQLIST list, HWND owner);
/* One plug-in library, after the user said yes (register) or no
 * (unregister); E_NOTIMPL when it cannot register itself. */
HRESULT FileOpen_RegisterPlugIn(HWND owner, LPCSTR path);
