/* talun/job.h - the background job thread.
 *
 * Jobs run one after the other on one thread; the UI thread submits them,
 * completes them (the main frame's handlers of the messages below call the
 * Job_On... functions) and shows their progress. */
#ifndef TALUN_JOB_H
#define TALUN_JOB_H

#include "talun/records.h"

#define UM_JOBDONE        0x608 /* posted: a job finished (lParam the job) */
#define UM_JOBCONTINUE    0x609 /* sent: continue the job on the UI thread */
#define UM_JOBFINISHSYNC  0x60A /* sent: a job with YQJOB_SYNC finished */
#define UM_JOBQUEUEEMPTY  0x60B /* posted: the queue ran empty */

#define YQ_JOB_TIMER      1     /* the progress timer on the main frame */

/* Texts of the progress display and the shut-down question. */
#define IDS_JOB_CANCELLED   20375
#define IDS_JOB_FAILED      20376
#define IDS_JOB_COMPLETE    20377
#define IDS_JOB_CANCELEXIT  20665

BOOL    Job_StartThread(DWORD_PTR unused);
HRESULT Job_StopThread(DWORD_PTR unused);
tJOB*   Job_Alloc(DWORD cbSize);
void    Job_Free(tJOB* job);
HRESULT Job_Submit(tJOB* job);
HRESULT Job_SubmitUrgent(tJOB* job);
void    Job_SetProgress(DWORD_PTR unused, LONG percent);
void    Job_RecordCompletion(tJOB* job, HRESULT result);
void    Job_ReleaseDeferred(BOOL resume);
void    Job_UpdateStatus(void);
void    Job_OnTimer(void);
BOOL    Job_IsBusy(void);
int     Job_GetExitCode(void);
void    Job_RunModalLoop(void);
BOOL    Job_ConfirmCancelAtExit(void);
/* The cancel request that Escape, the status bar or the shut-down question make. */
void    Job_RequestCancel(void);
/* The running job is about to put its work in place (a file moved over the
 * old one): unless a cancel came first (FALSE), a cancel that comes after
 * this leaves the job's success standing. */
BOOL    Job_MarkCommitted(tJOB* job);

/* The main frame's handlers of the job messages. */
void    Job_OnJobDone(tJOB* job);
LRESULT Job_OnJobContinue(tJOB* job);
LRESULT Job_OnJobFinishSync(tJOB* job);
void    Job_OnQueueEmpty(void);

/* While on, failed jobs show no error box (a batch run without a window);
 * their result still decides the batch's exit code. */
void    Job_SetQuiet(BOOL on);

/* The one job system (read under its lock, the work queue's critical section). */
tJOBSYSTEM* Job_GetSystem(void);

#endif
