/* talunk/audiostream.h - raw audio file streams: the frames of one file
 * after a header, read and written in a format of the caller's. */
#ifndef TALUNK_AUDIOSTREAM_H
#define TALUNK_AUDIOSTREAM_H

#include "base.h"
#include "peakfile.h"
#include <mmreg.h>

typedef struct tYQAUDIOSTREAM* HYQAUDIOSTREAM;

/* Open flags. */
#define YQAS_ACCESS_MASK  0x0000000F /* access mode */
#define YQAS_READONLY     0x00000001 /* writes, size and channel changes are refused */
#define YQAS_WRITEONLY    0x00000002 /* frame reads are refused */
#define YQAS_CREATE       0x00010000 /* create the file (always new) */
#define YQAS_DELETEONCLOSE 0x00020000 /* delete the file when the stream is closed */
#define YQAS_OPENREAD     0x00040000 /* open the existing file for reading only */

/* Seek method flag: move the file pointer itself. */
#define YQAS_SEEK_FILE    0x100

/* YqAudioStream_GetMetric ids. */
#define YQAS_METRIC_BLOCKALIGN    1  /* caller block align */
#define YQAS_METRIC_BUFFERFRAMES  2  /* buffer size in frames of the caller format */
#define YQAS_METRIC_FILERATE      11
#define YQAS_METRIC_FILEBITS      12
#define YQAS_METRIC_FILECHANNELS  13
#define YQAS_METRIC_CALLERRATE    21
#define YQAS_METRIC_CALLERBITS    22
#define YQAS_METRIC_CALLERCHANNELS 23

/* Opens or creates a stream on the frames after headerBytes: S_OK, E_FAIL, E_INVALIDARG, E_OUTOFMEMORY or E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqAudioStream_OpenFile(HYQAUDIOSTREAM* out, const char* fileName, DWORD headerBytes,
                                              LONGLONG frames, const WAVEFORMATEX* fileFormat,
                                              const WAVEFORMATEX* callerFormat, const WAVEFORMATEX* thirdFormat,
                                              DWORD flags);
/* Closes the stream (deleting the file when asked): S_OK; E_FAIL for null. */
YQEXPORT HRESULT YQAPI YqAudioStream_Close(HYQAUDIOSTREAM stream);
/* Sets the peak object fed by every write (no reference is taken): TRUE. */
YQEXPORT BOOL YQAPI YqAudioStream_SetPeak(HYQAUDIOSTREAM stream, IAudioPeak* peak);
/* The length in frames: S_OK. */
YQEXPORT HRESULT YQAPI YqAudioStream_GetLength(HYQAUDIOSTREAM stream, LONGLONG* frames);
/* Copies 18 bytes of a format: 0 the file format, 2 the third format, else the caller format. */
YQEXPORT HRESULT YQAPI YqAudioStream_GetWfx(HYQAUDIOSTREAM stream, WAVEFORMATEX* out, int which);
/* A value by id (YQAS_METRIC_...); 0 for a null stream or an unknown id. */
YQEXPORT LONG YQAPI YqAudioStream_GetMetric(HYQAUDIOSTREAM stream, int id);
/* A buffer of frames in the caller format, or null. */
YQEXPORT void* YQAPI YqAudioStream_AllocBuffer(HYQAUDIOSTREAM stream, int frames);
/* Frees a buffer of YqAudioStream_AllocBuffer: null. */
YQEXPORT void* YQAPI YqAudioStream_FreeBuffer(HYQAUDIOSTREAM stream, void* buffer);
/* A buffer kept in one of eight slots, or null when all are taken or memory is short. */
YQEXPORT void* YQAPI YqAudioStream_GetBuffer(HYQAUDIOSTREAM stream, int frames);
/* Frees a buffer of YqAudioStream_GetBuffer and its slot. */
YQEXPORT void YQAPI YqAudioStream_ReleaseBuffer(HYQAUDIOSTREAM stream, void* buffer);
/* Reads frames in the caller format at the position. */
YQEXPORT HRESULT YQAPI YqAudioStream_Read(HYQAUDIOSTREAM stream, void* buffer, int frames, int* framesRead);
/* Writes frames in the caller format at the position. */
YQEXPORT HRESULT YQAPI YqAudioStream_Write(HYQAUDIOSTREAM stream, const void* buffer, int frames,
                                           int* framesWritten);
/* Reads frames converted into dataFormat. */
YQEXPORT HRESULT YQAPI YqAudioStream_ReadEx(HYQAUDIOSTREAM stream, void* data, int frames, int* framesRead,
                                            const WAVEFORMATEX* dataFormat);
/* Writes frames given in dataFormat. */
YQEXPORT HRESULT YQAPI YqAudioStream_WriteEx(HYQAUDIOSTREAM stream, const void* data, int frames,
                                             int* framesWritten, const WAVEFORMATEX* dataFormat);
/* Moves the frame position (method 0, 1, 2; YQAS_SEEK_FILE moves the file pointer). */
YQEXPORT HRESULT YQAPI YqAudioStream_Seek(HYQAUDIOSTREAM stream, LONGLONG frames, int method,
                                          LONGLONG* newPosition);
/* Reads bytes at the byte position. */
YQEXPORT HRESULT YQAPI YqAudioStream_AbsRead(HYQAUDIOSTREAM stream, void* buffer, DWORD bytes, DWORD* bytesRead);
/* Writes bytes at the byte position. */
YQEXPORT HRESULT YQAPI YqAudioStream_AbsWrite(HYQAUDIOSTREAM stream, const void* buffer, DWORD bytes,
                                              DWORD* bytesWritten);
/* Moves the byte position. */
YQEXPORT HRESULT YQAPI YqAudioStream_AbsSeek(HYQAUDIOSTREAM stream, LONGLONG bytes, int method,
                                             LONGLONG* newPosition);
/* Reads one channel of frames, packed. */
YQEXPORT HRESULT YQAPI YqAudioStream_ReadChannel(HYQAUDIOSTREAM stream, int channel, void* dst, int frames,
                                                 int* framesRead);
/* Writes one channel of frames, keeping the others. */
YQEXPORT HRESULT YQAPI YqAudioStream_WriteChannel(HYQAUDIOSTREAM stream, int channel, const void* src,
                                                  int frames, int* framesWritten);
/* Copies frames from one stream to another. */
YQEXPORT HRESULT YQAPI YqAudioStream_CopyTo(HYQAUDIOSTREAM source, HYQAUDIOSTREAM destination, int frames,
                                            int* framesRead, int* framesWritten);
/* Grows (with silence) or cuts the length. */
YQEXPORT HRESULT YQAPI YqAudioStream_SetSize(HYQAUDIOSTREAM stream, LONGLONG frames);
/* Reinterprets the same bytes with another channel count. */
YQEXPORT HRESULT YQAPI YqAudioStream_PrestoChangoChannels(HYQAUDIOSTREAM stream, int channels);
/* Nothing to write: S_OK. */
YQEXPORT HRESULT YQAPI YqAudioStream_Commit(HYQAUDIOSTREAM stream, int flags);
/* No per-sample view: E_NOTIMPL, *view null. */
YQEXPORT HRESULT YQAPI YqAudioStream_GetView(HYQAUDIOSTREAM stream, void** view);
/* No per-sample access: *error E_NOTIMPL, the silence value. */
YQEXPORT LONG YQAPI YqAudioStream_GetSample_X(HYQAUDIOSTREAM stream, LONGLONG frame, int channel, HRESULT* error);
/* E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqAudioStream_SetSample_X(HYQAUDIOSTREAM stream, LONGLONG frame, int channel, int value);
/* Fills the cell with one frame of silence: E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqAudioStream_GetSampleCell_X(HYQAUDIOSTREAM stream, LONGLONG frame, void* cell);
/* E_NOTIMPL. */
YQEXPORT HRESULT YQAPI YqAudioStream_SetSampleCell_X(HYQAUDIOSTREAM stream, LONGLONG frame, const void* cell);

#endif
