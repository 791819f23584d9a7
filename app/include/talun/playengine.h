/* talun/playengine.h - what the engine connection and the transport wrapper
 * use of the play engine: the mixer's two callbacks, the track render
 * thread's stop request, the take files of recording and the play engine's
 * two flags. */
#ifndef TALUN_PLAYENGINE_H
#define TALUN_PLAYENGINE_H

#include "talun/records.h"
#include "talunk/mixer.h"

/* The mix callback and the record callback the mix streams are opened with;
 * the user value is the engine connection's tMIXUSERVALUE. */
LONG CALLBACK PlayEngine_MixCallback(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                     void* buffer, LONG index, DWORD flags, double rate, LONGLONG position,
                                     LONG frames, void* scratch, LONG value);
LONG CALLBACK PlayEngine_RecordCallback(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                        void* buffer, LONG port, DWORD flags, LONGLONG position, LONG frames);
/* Sends the track render thread its stop request. */
void    TrackRender_Stop(void);
/* TRUE while the record-failed flag is set (a take file could not be written). */
BOOL    PlayEngine_IsRecordFailed(void);
/* Opens the take files of the armed audio tracks for the range (end -1: none). */
HRESULT RecordTrack_OpenAll(YQPROJECT* project, NANOTIME start, NANOTIME end, DWORD value);
/* Closes the take files and adds the recorded takes. */
HRESULT RecordTrack_CloseAll(YQPROJECT* project, BOOL fReopen, DWORD notice);
/* Takes the takes-grown flag (set while recorded takes grew), clearing it. */
BOOL    RecordFile_TakeGrownFlag(void);

#endif
