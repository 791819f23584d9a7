/* talun/framecache.h - caches of small 16-bit video pictures keyed by a
 * 64-bit number (media frame numbers), filled in the background by one
 * worker thread shared by every cache through each cache's render
 * callback, and looked up exactly or by the nearest key.
 *
 * Threads: the UI thread starts and stops the worker, creates, configures
 * and destroys caches and submits wanted lists; the worker renders; the
 * preview, device and render threads store frames (FrameCache_StoreFrame)
 * through a busy word that closes the cache against stores while it is
 * destroyed.  Locks: app/video/videointernal.h.
 */
#ifndef TALUN_FRAMECACHE_H
#define TALUN_FRAMECACHE_H

#include <windows.h>

typedef struct tFRAMECACHE tFRAMECACHE;

/* One picture of a cache. */
typedef struct tFRAMESLOT {
    BITMAPINFOHEADER* dib;   /* packed DIB of pixel type 25 at the slot size */
    void*         bits;
    LONGLONG      key;       /* -1 empty */
    LONG          uses;      /* statistics */
    volatile LONG locks;     /* clients holding the picture */
    volatile LONG busy;      /* being filled */
    BOOL          wanted;
    BOOL          preload;
    BOOL          stale;     /* a scaled copy from an earlier slot size */
} tFRAMESLOT;

/* Lookup modes of a request. */
#define FRAMECACHE_EXACT    0
#define FRAMECACHE_BEFORE   1 /* nearest at or before */
#define FRAMECACHE_AFTER    2 /* nearest at or after */
#define FRAMECACHE_NEAREST  3

/* A request (24 bytes). */
typedef struct tFRAMEREQUEST {
    LONGLONG key;
    LONG     mode;
    LONG     urgent;   /* 1: head of the wanted list and of the queue */
    LONG     preload;  /* nonzero: the focus stays; spared by farthest-first eviction */
    DWORD    user;     /* passed to the render callback */
} tFRAMEREQUEST;

typedef BOOL (*FRAMERENDERPROC)(void* user, LONGLONG key, BITMAPINFOHEADER* dib, void* bits, DWORD requestUser);
typedef void (*FRAMEREADYPROC)(void* user);

/* Statistics of a cache. */
typedef struct tFRAMECACHESTATS {
    LONG lookups, hits, misses, reuses, creations;
    LONG capacity, slots;
} tFRAMECACHESTATS;

/* Busy word values beside a cache in its holder. */
#define FRAMECACHE_FREE    0
#define FRAMECACHE_CLOSED  1
#define FRAMECACHE_STORING 2

/* The worker thread (UI thread). */
HRESULT FrameCacheThread_Start(void);
void    FrameCacheThread_Stop(void);
void    FrameCacheThread_Pause(void);
void    FrameCacheThread_Resume(void);
void    FrameCacheThread_Signal(void);
HRESULT FrameCacheThread_PostCommand(DWORD command); /* 1 resume, 2 pause, 3 quit */
BOOL    FrameCacheThread_IsRunning(void);

HRESULT      FrameCache_Create(tFRAMECACHE** out, LONG capacity);
void         FrameCache_Destroy(tFRAMECACHE* cache, volatile LONG* busyWord);
tFRAMECACHE* FrameCache_SetCallbacks(tFRAMECACHE* cache, FRAMERENDERPROC render, void* renderUser,
                                     FRAMEREADYPROC ready, void* readyUser, DWORD minIntervalMs);
void    FrameCache_SetFrameSize(tFRAMECACHE* cache, SIZE size);
void    FrameCache_SetCapacity(tFRAMECACHE* cache, LONG capacity);
void    FrameCache_Invalidate(tFRAMECACHE* cache);
HRESULT FrameCache_AddWanted(tFRAMECACHE* cache, const tFRAMEREQUEST* request);
HRESULT FrameCache_CommitWanted(tFRAMECACHE* cache);
/* 0 with a locked slot, 1 when there is none (without wait, or when a
 * waited-for render failed or took too long), or a failure. */
HRESULT FrameCache_GetFrame(tFRAMECACHE* cache, const tFRAMEREQUEST* request, tFRAMESLOT** out, BOOL wait);
HRESULT FrameCache_ReleaseFrame(tFRAMECACHE* cache, tFRAMESLOT* slot);
/* 0 stored or already present, 1 busy or closed, E_OUTOFMEMORY. */
HRESULT FrameCache_StoreFrame(tFRAMECACHE* cache, volatile LONG* busyWord, LONGLONG key,
                              const BITMAPINFOHEADER* header, const void* bits, const RECT* sourceRect, BOOL notify);
HRESULT FrameCache_CheckThread(tFRAMECACHE* cache);
void    FrameCache_GetStats(tFRAMECACHE* cache, tFRAMECACHESTATS* out);

#endif
