/* talun/playengine.h - the play engine: the mixer's two callbacks, the
 * start and stop of the engine threads, the track render thread's stop
 * request, the play engine's flags, and what the record callback and the
 * transport wrapper hand to the take files of recording. */
#ifndef TALUN_PLAYENGINE_H
#define TALUN_PLAYENGINE_H

#include "talun/records.h"
#include "talunk/mixer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mix callback and the record callback the mix streams are opened with
 * (given to the engine connection at start-up, Engine_SetCallbacks); the
 * user value is the engine connection's tMIXUSERVALUE.  Besides the mixer's
 * codes (YQRC_ and YQRPC_, talunk/mixer.h) both take the program's own
 * notice YQPE_MIXRENAMED (talun/engine.h), which they answer with 0. */
LONG CALLBACK PlayEngine_MixCallback(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                     void* buffer, LONG index, DWORD flags, double rate, LONGLONG position,
                                     LONG frames, void* scratch, LONG value);
LONG CALLBACK PlayEngine_RecordCallback(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                        void* buffer, LONG port, DWORD flags, LONGLONG position, LONG frames);
/* Sends the track render thread its stop request. */
void    TrackRender_Stop(void);
/* The track render thread's id (-1 without one), and whether it serves playback. */
DWORD   TrackRender_GetThreadId(void);
BOOL    TrackRender_IsActive(void);
/* The memory the render blocks hold, in megabytes. */
LONG    TrackRender_GetMemoryMB(void);
/* TRUE while the record-failed flag is set (a take file could not be written). */
BOOL    PlayEngine_IsRecordFailed(void);
/* Sets the record-failed flag: playback requests fail until the next start. */
void    PlayEngine_SetRecordFailed(void);
/* TRUE while the render-failed flag is set (a position without play-list
 * item, or a failed read); cleared by the next start of playback. */
BOOL    PlayEngine_IsRenderFailed(void);
/* While on, the mix callback waits for blocks without its time limit (a
 * render to a file); a cancel of the running job or a failed render still
 * ends the wait. */
void    PlayEngine_SetFileRender(BOOL on);
BOOL    PlayEngine_IsFileRender(void);
/* Creates the track render thread, the disk reader and the mix render
 * context (the first failure is returned); stops and frees them. */
HRESULT PlayEngine_StartThreads(void);
void    PlayEngine_StopThreads(void);
/* Stops the disk reader and starts it again with the current settings. */
void    DiskReader_Restart(void);

/* What the record callback hands to the take files of the armed tracks. */
void    RecordTrack_Flush(LONG port);
BOOL    RecordTrack_IsPortUsed(YQPROJECT* project, LONG port);
void    RecordTrack_SetFormat(LONG port, const WAVEFORMATEX* format);
void    RecordTrack_Append(LONG port, const void* buffer, DWORD bytes, LONGLONG position);
/* Opens the take files of the armed audio tracks for the range (end -1: none). */
HRESULT RecordTrack_OpenAll(YQPROJECT* project, NANOTIME start, NANOTIME end, DWORD value);
/* Closes the take files and adds the recorded takes. */
HRESULT RecordTrack_CloseAll(YQPROJECT* project, BOOL fReopen, DWORD notice);
/* Takes the takes-grown flag (set while recorded takes grew), clearing it. */
BOOL    RecordFile_TakeGrownFlag(void);

#ifdef __cplusplus
}
#endif

#endif
