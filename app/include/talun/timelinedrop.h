/* talun/timelinedrop.h - media brought onto the timeline: files opened with
 * File Open or named on the command line are placed in the current project
 * at the Tracks window's cursor (at 0 without the window), each on a new
 * track at the end, audio and video grouped.
 *
 * Threads: the UI thread (the shell's open requests, and the job that
 * places media after a project has loaded). */
#ifndef TALUN_TIMELINEDROP_H
#define TALUN_TIMELINEDROP_H

#include "talun/fileopen.h"

/* Adds the request's file to the current project's media pool and places
 * it outside the tracks at the cursor.  0 when placed; a negative code
 * (also recorded in the error details) when the file cannot be placed. */
HRESULT TimelineDrop_OpenFiles(const tOPENREQUEST* request);
/* Installs the file-open path's media handler (talun/fileopen.h). */
void    TimelineDrop_InstallOpenHandler(void);

#endif
