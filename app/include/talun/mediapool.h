/* talun/mediapool.h - the document's media pool: media files opened once
 * through the file library, their stream records, the readers shared by
 * reference counts, the peak objects built by a job, and the test for files
 * that changed on disk.
 *
 * Results: 0 success, 1 nothing done or not applicable, a negative HRESULT
 * on failure.
 */
#ifndef TALUN_MEDIAPOOL_H
#define TALUN_MEDIAPOOL_H

#include "talun/records.h"
#include "talun/results.h"

/* The head of an event's extension: its owner callback, then flags that
 * the event's owner reads and clears. */
typedef struct YQEVENTEXTHEAD {
    YQOWNERCALLBACK pfnOwner;
    DWORD           fdwFlags;
} YQEVENTEXTHEAD;
#define YQ_EVENTEXT_MEDIACHANGED 0x1 /* the media of the event changed on disk */

/* Settings the pool reads. */
#define YQPREF_NOOVERLAPPEDIO   10262 /* "Reader Disable OverlappedIO" */
#define YQPREF_VIDEOFULL        10020 /* "Video Decompress Full" */
#define YQPREF_PEAKRATIO        10201 /* "Normal Peak Ratio" */
#define YQPREF_SUPERPEAKRATIO   10202 /* "Super Peak Ratio" */
#define YQPREF_PEAKS8BIT        10195 /* "Build 8-Bit Peak Files" */

/* Texts of the pool. */
#define IDS_MEDIA_VIDEOBLACK    50371 /* "%s.\r\nThe video can't be opened and will be displayed as black frames." */
#define IDS_MEDIA_PEAKERROR     22037 /* "Error 0x%X Building Peaks for %s" */
#define IDS_MEDIA_BUILDPEAKS    22038 /* "Building Peaks for %s" */

/* ---- Pool ---- */
HRESULT MediaPool_AddFile(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA** out);
HRESULT MediaPool_FindByPath(YQPROJECT* doc, LPCSTR path, YQMEDIA** out);
HRESULT MediaPool_RemoveAll(YQPROJECT* doc);
HRESULT MediaPool_CountUses(YQPROJECT* doc);
HRESULT MediaPool_PurgeUnused(YQPROJECT* doc, YQMEDIA* keep1, YQMEDIA* keep2);
HRESULT MediaPool_RemoveFile(YQPROJECT* doc, LPCSTR path);
HRESULT MediaPool_ReleaseAllReaders(YQPROJECT* doc);
HRESULT MediaPool_CheckChangedFiles(YQPROJECT* doc);
/* TRUE while a media file is being opened anywhere in the program. */
BOOL    MediaPool_IsBusy(void);

/* ---- Media ---- */
HRESULT Media_Open(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA* media);
HRESULT Media_SetPath(YQMEDIA* media, LPCSTR path);
/* The file's name without its folder and extension: the name a take of it gets. */
void    Media_GetTitle(LPCSTR path, LPSTR out, int size);
YQMEDIASTREAM* Media_FindStream(YQMEDIA* media, LONG eType);
HRESULT Media_SetAudioFormat(YQMEDIA* media, const WAVEFORMATEX* format);
HRESULT Media_GetSummaryText(YQMEDIA* media, NANOTIME start, NANOTIME length, LPSTR buffer, int size);
HRESULT Media_ReleaseReaders(YQMEDIA* media);
HRESULT Media_Reopen(YQMEDIA* media);
HRESULT Media_CloseAudio(YQMEDIA* media);
HRESULT Media_DiscardPeaks(YQMEDIA* media, BOOL fFailed);
HRESULT Media_GetPeakFileName(YQMEDIA* media, LPSTR buffer, int size);
/* Frees a record that is in no pool list: its readers, peaks and streams. */
void    Media_Free(YQMEDIA* media);
/* The format in which the stream's readers deliver its samples: the
 * record's own for PCM, IEEE float and 0xFE02, else PCM of 8 or 16 bits. */
HRESULT MediaStream_GetReadFormat(YQMEDIASTREAM* stream, WAVEFORMATEX* out);
/* The stream's index among its media's audio streams; -1 when the media has at most one. */
LONG    MediaStream_GetAudioOrdinal(YQMEDIASTREAM* stream);

/* ---- Readers ---- */
HRESULT MediaStream_OpenStream(YQMEDIASTREAM* stream, IUnknown** out);
HRESULT MediaStream_ReleaseStream(YQMEDIASTREAM* stream, IUnknown* object);
HRESULT MediaStream_OpenAudioReader(YQMEDIASTREAM* stream);
IUnknown* MediaStream_GetAudioReaderEx(YQMEDIASTREAM* stream, HRESULT* result);
/* As MediaStream_GetAudioReaderEx, waiting at most waitMs for the reader
 * lock, which is held while files open: E_PENDING when it stayed taken. */
IUnknown* MediaStream_TryGetAudioReader(YQMEDIASTREAM* stream, HRESULT* result, DWORD waitMs);
LONG    MediaStream_ReleaseAudioReader(YQMEDIASTREAM* stream, IUnknown* reader);
HRESULT MediaStream_CloseAudioReader(YQMEDIASTREAM* stream);
IUnknown* MediaStream_GetVideoReader(YQMEDIASTREAM* stream);
IUnknown* MediaStream_GetMidiReader(YQMEDIASTREAM* stream);
IUnknown* MediaStream_GetTextReader(YQMEDIASTREAM* stream);
LONG    MediaStream_ReleaseVideoReader(YQMEDIASTREAM* stream, IUnknown* reader);
LONG    MediaStream_ReleaseMidiReader(YQMEDIASTREAM* stream, IUnknown* reader);
LONG    MediaStream_ReleaseTextReader(YQMEDIASTREAM* stream, IUnknown* reader);
HRESULT MediaStream_CreatePeaks(YQMEDIASTREAM* stream);

#endif
