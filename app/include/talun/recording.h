/* talun/recording.h - recording takes from the armed audio tracks: arming a
 * track, its record channel mode, the take files it records into, and the
 * Recorded Files dialog.
 *
 * The record callback's hand-over (RecordTrack_Append and its kin) and the
 * transport wrapper's open and close of the take files are declared in
 * talun/playengine.h.
 *
 * A take file is a RIFF WAVE file whose header takes exactly 512 bytes (a
 * JUNK chunk pads the format), so that its frames start on a sector
 * boundary; beside it a ".yqk" peak file is written when the take closes.
 */
#ifndef TALUN_RECORDING_H
#define TALUN_RECORDING_H

#include "talun/records.h"
#include "talun/results.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The name of a take while its file is being recorded. */
#define YQ_RECORDING_TAKE_NAME "Recording Event"

/* Record channel modes of a track. */
#define YQRCM_INPUT         0 /* the input format, frames as they come */
#define YQRCM_LEFT          1 /* mono: the left channel */
#define YQRCM_RIGHT         2 /* mono: the right channel */
#define YQRCM_MIX           3 /* mono: both channels mixed to one */

/* Settings recording reads. */
#define YQPREF_RECORDBUFFERTIME 10186 /* 100 ns units, default 2 s */
#define YQPREF_RECORDSIZELIMIT  10188 /* bytes of data the header records, default 2,000,000,000 */
#define YQPREF_POSTRECORDDIALOG 10282 /* "Show Post Record Dialog" */

/* The size of a take file's header. */
#define YQ_TAKE_HEADER      512

/* Arms or disarms an audio track for recording (1 when nothing changed). */
HRESULT RecordTrack_Arm(YQTRACK* track, BOOL fArm);
BOOL    RecordTrack_IsArmed(YQTRACK* track);
/* The track's record channel mode (YQRCM_), taken by the next take file. */
HRESULT RecordTrack_SetChannelMode(YQTRACK* track, LONG mode);
LONG    RecordTrack_GetChannelMode(YQTRACK* track);
/* Opens a new take file for the track; closes the track's take file. */
HRESULT RecordTrack_OpenFile(YQTRACK* track);
HRESULT RecordTrack_CloseFile(YQTRACK* track);
/* The track's events are about to be deleted and read back (undo): the
 * take lets go of the events it grows and created. */
void    RecordTrack_ReleaseEvents(YQTRACK* track);
/* Undo during a recording restored the event that receives the track's
 * take (marked as recording, or playing a take of the take file): it
 * becomes the take's event again, marked as recording, and takes the length
 * recorded so far, which is returned (-1 when the event is not the take's). */
NANOTIME RecordTrack_AdoptRecordingEvent(YQTRACK* track, YQTRACKEVENT* event);
/* Frees the track's recording state: its take file is closed, its buffers freed. */
void    RecordTrack_FreeState(YQTRACK* track);
/* Frees the two record buffers and the live peak ring of the track. */
HRESULT RecordFile_FreeBuffers(YQTRACK* track);
/* The Recorded Files dialog (shown only when a media entry is marked as
 * recorded): IDOK or IDCANCEL, 0 when it was not shown. */
INT_PTR RecordedFiles_Show(HWND owner, YQPROJECT* project);

#ifdef __cplusplus
}
#endif

#endif
