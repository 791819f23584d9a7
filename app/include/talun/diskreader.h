/* talun/diskreader.h - the disk read-ahead: the audio of media streams in
 * fixed-size blocks, read ahead with overlapped unbuffered reads (or
 * through the stream's reader on a worker thread or the caller's thread)
 * into a block cache that tracks and sources share; and the disk audio
 * source that reads a stream through it.
 *
 * One process-wide reader is made at start-up (DiskReader_Create) and
 * destroyed at shut-down; the calls without a reader argument act on it
 * and do nothing while there is none.
 */
#ifndef TALUN_DISKREADER_H
#define TALUN_DISKREADER_H

#include "talun/records.h"
#include "talun/results.h"

/* Settings read when the reader is created. */
#define YQPREF_READERBLOCK     10259 /* "Reader buffer size (bytes)" */
#define YQPREF_READERGROW      10260 /* "Reader pool grow size (bytes)" */
#define YQPREF_READERLIMIT     10261 /* "Reader pool limit (bytes)" */
#define YQPREF_READERMIN       10270 /* "Reader pool min  size (bytes)" */
#define YQPREF_READERSLOTS     10258 /* "Reader Max Outstanding IO's" */

/* Request modes. */
#define YQDISK_RENDER   0 /* the track render thread */
#define YQDISK_PLAYING  1 /* a disk audio source while playback runs */
#define YQDISK_IDLE     2 /* a disk audio source otherwise */

#define YQDISK_MAXSLOTS 64

struct DiskReader;

/* One block of a stream.  The holder reads the fields below; the reader
 * owns the rest. */
typedef struct DiskRequest {
    tYQQELM            Links;
    BYTE*              pBuffer;       /* one block, page aligned */
    DWORD              cbBuffer;
    struct DiskReader* pReader;
    volatile LONG      cRefs;
    YQMEDIASTREAM*     pStream;
    DWORD              nIdentity;     /* the stream's serial number at the request */
    LONGLONG           llFirstFrame;  /* first frame held */
    DWORD              cbValid;       /* bytes from cbFirstValid on */
    DWORD              cfValid;       /* frames from cbFirstValid on */
    volatile HRESULT   hrResult;      /* 0, 0x8004E008 read failed (the block holds silence), 0x8004E00C cancelled */
    void* volatile     pSlot;         /* the I/O slot while a read is in flight */
    HANDLE             hFile;         /* raw reads: the unbuffered handle */
    LONGLONG           llDataStart;   /* raw reads: offset of the stream's frame 0 */
    LONGLONG           llDataEnd;     /* raw reads: end of its data */
    DWORD              cbFirstValid;  /* the first valid byte (a frame boundary) */
    DWORD              cbRead;        /* bytes the read asked for */
    WORD               nBlockAlign;   /* bytes per frame of the stream's read format */
    OVERLAPPED         Overlapped;
} DiskRequest;

HRESULT DiskReader_Create(struct DiskReader** out);
void    DiskReader_Destroy(struct DiskReader* reader);
/* The process-wide reader, or null. */
struct DiskReader* DiskReader_Get(void);

/* A request for the stream's data from frame on.  In mode YQDISK_RENDER the
 * stream's reader is waited for a bounded while only: null with E_PENDING
 * when another thread holds the reader lock (a file opening), to be asked
 * again later. */
DiskRequest* DiskReader_Request(struct DiskReader* reader, YQMEDIASTREAM* stream, int mode, LONGLONG frame,
                                HRESULT* error);
/* Another reference to a request the caller holds, when it holds the
 * stream's data from frame on as a request of the frame would find it
 * (the same stream and contents, not cut off); null otherwise.  No lock is
 * taken: a block of many requests asks once and shares the answer. */
DiskRequest* DiskReader_Share(DiskRequest* held, YQMEDIASTREAM* stream, LONGLONG frame);
BOOL    DiskReader_IsComplete(DiskRequest* request);
/* Waits up to ms for a read slot to be free (the caller holding no lock that
 * a request takes): TRUE when one is. */
BOOL    DiskReader_WaitForSlot(DWORD ms);
void    DiskReader_Release(DiskRequest* request);
/* Waits up to ms for the request's data: TRUE when it is complete. */
BOOL    DiskReader_Wait(DiskRequest* request, DWORD ms);
/* The frames of a complete request from frame on (0 when it does not hold
 * the frame), with a pointer to them. */
LONG    DiskRequest_GetFrames(DiskRequest* request, LONGLONG frame, const BYTE** data);

void    DiskReader_CancelAll(void);
void    DiskReader_CancelFor(YQMEDIASTREAM* stream);
LONG    DiskReader_GetQueuedCount(void);
/* The reads the reader can have in flight at once (its slots); 0 without one. */
LONG    DiskReader_GetCapacity(void);
void    DiskReader_SetOwner(DWORD idThread);
/* The memory all blocks and request records hold, in megabytes. */
LONG    DiskReader_GetMemoryMB(void);

/* Whether the track render thread plays (the disk audio source reads in
 * playing mode then); set by the track render thread. */
void    DiskReader_SetPlaying(BOOL playing);
BOOL    DiskReader_IsPlaying(void);
/* While on (a render to a file), raw reads that the system would finish
 * inside the requesting call are done by the worker thread instead. */
void    DiskReader_SetBulk(BOOL bulk);
/* Instead of the event: the routine that the worker thread calls after
 * each read it completes, with its context (null: none).  It is called
 * under the notify lock, which its owner's null call waits for, so that it
 * must only wake a thread (it takes no lock but a leaf of its own).  While
 * one is set, the event is not set. */
typedef void(WINAPI* DiskReaderNotifyProc)(void* context);
void    DiskReader_SetNotifyProc(DiskReaderNotifyProc proc, void* context);
/* Counted per thread: while a thread holds reads back, the reads it hands
 * to the worker thread are queued (and the worker woken) only when its
 * last hold ends, so that a thread holding a lock others take wakes nobody
 * under it.  A thread that has to wait for a read or a slot queues its
 * held reads first. */
void    DiskReader_HoldWorkerReads(BOOL hold);

#ifdef __cplusplus
#include "talunk/peakfile.h"

/* The audio source that reads a media stream through the disk reader: the
 * peak builder's and the preview's source. */
class CDiskAudioSource : public CAudioPeakSource {
public:
    explicit CDiskAudioSource(YQMEDIASTREAM* stream);
    virtual ~CDiskAudioSource();
    void STDMETHODCALLTYPE Destroy(int freeObject) override;
    HRESULT STDMETHODCALLTYPE Open() override;
    HRESULT STDMETHODCALLTYPE Read(LONGLONG position, int wanted, void* buffer, int capacity, int* got) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override;
    int STDMETHODCALLTYPE GetStreamIndex() override;
    LONGLONG STDMETHODCALLTYPE GetLength() override;
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, int size) override;

private:
    void releaseHeld();
    DiskRequest* takeHeld(LONGLONG frame);
    YQMEDIASTREAM* stream_;
    WAVEFORMATEX format_;
    DiskRequest* held_[8];
    int heldCount_;
};
#endif

#endif
