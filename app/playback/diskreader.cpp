// diskreader.cpp - the disk read-ahead: a cache of fixed-size blocks of
// media streams, filled by overlapped unbuffered reads straight from the
// file where the stream's reader names its raw data, else through the
// reader on a worker thread or on the caller's thread.
//
// Threads (the program's thread map is app/threads.md): any thread requests,
// tests and releases blocks; overlapped reads are issued by the requesting
// thread and completed by polling; after each read of its own a worker
// calls the notify routine (which wakes the track render thread) or sets
// the notify event, so that the render thread need not poll for those.
// The worker threads serve only the reads handed to them (reads through a
// reader in the playing modes, and every raw read with synchronous reads
// set or once the system was seen finishing overlapped reads inside
// ReadFile, in a render to a file).  The first worker is made with the
// reader; a render to a file adds more (one for each processor the process
// may use beyond one, at most kMaxWorkers), which live until the reader's
// end.  A stream's raw reads all go to one worker (chosen from the
// stream), so they keep their order and the worker's handle of the file;
// reads through a reader all go to the first worker, as one reader serves
// one call at a time.  A read fills its own block: which worker made it
// changes no byte.
//
// Locks, in their one order (after the document lock and the media pool's
// reader lock, which requests take to get a stream's reader):
//   1. the reader's critical section (cs): guards the free and cache lists,
//      the streams' spans of cached frames, the free slot list, the lists
//      of allocated areas and the counters.
//      No read is waited for while it is held.
//   2. a worker's queue lock (a critical section, its worker sleeping on the
//      queue's condition variable): the queue's links and its sleeper count.
//      The workers' growth lock (a slim lock) is a leaf held only while
//      workers are made.
//   3. the notify lock (a slim lock): the routine called (or the event
//      set) after each worker read; the routine takes only a leaf lock of
//      its owner's to wake a thread, and nothing is waited for under it.
// A thread that holds its worker reads back (DiskReader_HoldWorkerReads)
// keeps them in a list of its own, which only it touches, and queues them
// when its hold ends, outside the locks it held meanwhile: each worker's
// reads in one hold of its queue lock with one wake.
// A request's reference count and slot pointer change only with
// interlocked operations, so completion, cancellation and release may race
// without a slot being released twice.
#include <new>
#include <unordered_map>
#include <vector>
#include <string.h>
#include <objbase.h>
#include "talun/diskreader.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "talunk/module.h"
#include "talunk/queue.h"
#include "yqfileio.h"
#include "common/lock.h"

namespace {

const DWORD kSector = 2048;
// Overlapped reads finished inside ReadFile, one after another, that show
// the system gives those reads no overlap with the caller.
const LONG kInCallReads = 16;
const DWORD kSlotWaitMs = 10000;
const DWORD kReadWaitMs = 120000;
const DWORD kRenderReaderWaitMs = 2;  // the render thread's wait for the reader lock
const int kReadWaits = 60;
// The workers of a render to a file at most: with four, the copies from the
// system's file cache keep pace with the render thread on a machine of
// many processors (measured: eight gave no more, and took more system time).
const LONG kMaxWorkers = 4;

// Texts of the disk reader.
const UINT IDS_DISK_READFAILED = 50390; // "%s: the audio could not be read; silence plays in its place."

// An intrusive ring of requests through their links (head's links close it).
struct Ring {
    tYQQELM head;
    LONG count;
    void init()
    {
        head.next = head.prev = &head;
        count = 0;
    }
    bool empty() const { return head.next == &head; }
    void pushFront(DiskRequest* r)
    {
        tYQQELM* e = &r->Links;
        e->next = head.next;
        e->prev = &head;
        head.next->prev = e;
        head.next = e;
        ++count;
    }
    void remove(DiskRequest* r)
    {
        tYQQELM* e = &r->Links;
        e->prev->next = e->next;
        e->next->prev = e->prev;
        e->next = e->prev = nullptr;
        --count;
    }
    DiskRequest* front() const { return empty() ? nullptr : reinterpret_cast<DiskRequest*>(head.next); }
    // Walks from the head (most recent) or from the tail.
    template <typename F> DiskRequest* find(F f, bool fromTail) const
    {
        for (tYQQELM* e = fromTail ? head.prev : head.next; e != &head; e = fromTail ? e->prev : e->next)
            if (f(reinterpret_cast<DiskRequest*>(e)))
                return reinterpret_cast<DiskRequest*>(e);
        return nullptr;
    }
};

struct IoSlot {
    tYQQELM Links;              // in the worker's queue
    HANDLE event;               // manual reset; the OVERLAPPED event
    DiskRequest* request;
    IUnknown* reader;           // the stream's reader, given back when the slot is released
    volatile LONG done;         // the worker finished the read
    volatile LONG signalled;    // the worker set the event (a thread waited)
    bool worker;                // handed to a worker
    int index;
    int queue;                  // the worker whose queue it was handed to
};

// The worker reads raw data through handles of its own, opened for plain
// synchronous reads of the same file: a read at a file position then needs
// nothing of the overlapped machinery.  A handle serves the stream and the
// stream handle it was opened from while that file keeps its size and write
// time; all are closed when playback stops and when a stream's reads are
// cancelled (the media pool cancels them before it closes a stream's reader).
struct WorkerFile {
    HANDLE from = nullptr;  // the stream's overlapped handle
    HANDLE own = nullptr;
    const YQMEDIASTREAM* stream = nullptr;
    DWORD identity = 0;
    LONGLONG size = 0;
    FILETIME written{};
};
const int kWorkerFiles = 64;

// The size and write time that tell a file's contents apart.
bool fileStamp(HANDLE h, LONGLONG* size, FILETIME* written)
{
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h, &s) || !GetFileTime(h, nullptr, nullptr, written))
        return false;
    *size = s.QuadPart;
    return true;
}

struct WorkerFiles {
    WorkerFile files[kWorkerFiles];
    int next = 0;  // the entry replaced when all are taken
    ~WorkerFiles() { closeAll(); }
    void closeAll()
    {
        for (WorkerFile& f : files) {
            if (f.own)
                CloseHandle(f.own);
            f = WorkerFile();
        }
    }
    // The worker's handle for the request's file, or null.
    HANDLE handleFor(const DiskRequest* q)
    {
        LONGLONG size = 0;
        FILETIME written{};
        if (!fileStamp(q->hFile, &size, &written))
            return nullptr;
        WorkerFile* slot = nullptr;
        for (WorkerFile& f : files) {
            if (f.own && f.from == q->hFile && f.stream == q->pStream && f.identity == q->nIdentity) {
                if (f.size == size && CompareFileTime(&f.written, &written) == 0)
                    return f.own;
                slot = &f;  // the file changed: open it anew
                break;
            }
        }
        HANDLE own = ReOpenFile(q->hFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (own == INVALID_HANDLE_VALUE || !own)
            return nullptr;
        for (WorkerFile& f : files)
            if (!slot && !f.own)
                slot = &f;
        if (!slot) {
            slot = &files[next];
            next = (next + 1) % kWorkerFiles;
        }
        if (slot->own)
            CloseHandle(slot->own);
        slot->from = q->hFile;
        slot->own = own;
        slot->stream = q->pStream;
        slot->identity = q->nIdentity;
        slot->size = size;
        slot->written = written;
        return own;
    }
};

typedef BOOL(WINAPI* CancelIoExProc)(HANDLE, LPOVERLAPPED);
typedef BOOL(WINAPI* CancelIoProc)(HANDLE);

volatile LONG g_playing = 0;
volatile LONG g_bulk = 0;  // a render to a file reads as fast as it can

// A slim lock, statically made and never torn down: it stays usable
// however late a thread ends.
SRWLOCK g_notifyLock = SRWLOCK_INIT;
HANDLE g_notify = nullptr;
DiskReaderNotifyProc g_notifyProc = nullptr;
void* g_notifyContext = nullptr;

// Wakes the thread that waits for reads (the track render thread).
void notifyDone()
{
    AcquireSRWLockShared(&g_notifyLock);
    if (g_notifyProc)
        g_notifyProc(g_notifyContext);
    else if (g_notify)
        SetEvent(g_notify);
    ReleaseSRWLockShared(&g_notifyLock);
}

struct HeldRead {
    DiskReader* reader;
    IoSlot* slot;
};

// The calling thread's hold count and the worker reads it holds back (a
// full list is queued at once).
const int kMaxHeld = 256;
thread_local LONG t_holdDepth = 0;
thread_local int t_heldCount = 0;
thread_local HeldRead t_held[kMaxHeld];

}  // namespace

// A worker's queue of reads and markers: a ring under a critical section,
// its worker sleeping on a condition variable.  A read handed to a worker
// that is busy costs no system call, and one handed to a sleeping worker
// one wake, not a round trip through the system's object server for the
// event of a kernel queue at each change between empty and not.
struct WorkQueue {
    CRITICAL_SECTION cs;
    CONDITION_VARIABLE cv;
    tYQQELM head;
    LONG sleepers = 0;
    bool made = false;

    void init()
    {
        InitializeCriticalSection(&cs);
        InitializeConditionVariable(&cv);
        head.next = head.prev = &head;
        made = true;
    }
    void destroy()
    {
        if (made)
            DeleteCriticalSection(&cs);
        made = false;
    }
    // Links the element last; the lock held.
    void link(tYQQELM* e)
    {
        e->next = &head;
        e->prev = head.prev;
        head.prev->next = e;
        head.prev = e;
    }
    void push(tYQQELM* e)
    {
        EnterCriticalSection(&cs);
        link(e);
        const bool wake = sleepers > 0;
        LeaveCriticalSection(&cs);
        if (wake)
            WakeConditionVariable(&cv);
    }
    // The first element, after waiting for one.
    tYQQELM* pop()
    {
        EnterCriticalSection(&cs);
        while (head.next == &head) {
            ++sleepers;
            SleepConditionVariableCS(&cv, &cs, INFINITE);
            --sleepers;
        }
        tYQQELM* e = head.next;
        unlink(e);
        LeaveCriticalSection(&cs);
        return e;
    }
    // Takes the element out when it is queued.
    bool remove(tYQQELM* e)
    {
        talun::Lock lock(cs);
        for (tYQQELM* p = head.next; p != &head; p = p->next)
            if (p == e) {
                unlink(e);
                return true;
            }
        return false;
    }
    static void unlink(tYQQELM* e)
    {
        e->prev->next = e->next;
        e->next->prev = e->prev;
        e->next = e->prev = nullptr;
    }
};

// A worker thread, its queue and its markers.
struct Worker {
    DiskReader* reader = nullptr;
    HANDLE thread = nullptr;
    WorkQueue queue;
    HANDLE cancelDone = nullptr;    // manual reset: the worker drained its queue
    volatile LONG closeQueued = 0;  // its close marker is queued
    tYQQELM cancelMarker{};
    tYQQELM endMarker{};
    tYQQELM closeMarker{};          // the worker closes its own file handles
};

struct DiskReader {
    CRITICAL_SECTION cs;
    DWORD blockBytes = 0;
    LONG maxBlocks = 0, growBlocks = 0, allocated = 0;
    std::vector<void*> areas;          // VirtualAlloc'ed buffer areas
    std::vector<DiskRequest*> records; // request record arrays
    Ring freeList;
    Ring cache;                        // most recently used at the head
    // For each stream that has had blocks in the cache, frames that hold
    // every one of its cached blocks: a request outside them misses without
    // a walk of the whole cache (a render to a file asks for new frames of
    // every stream, each a miss).  Widened as blocks come in, never
    // narrowed; with spansLost (a span that could not be kept) every
    // request walks.
    struct FrameSpan {
        LONGLONG first, end;
    };
    std::unordered_map<const YQMEDIASTREAM*, FrameSpan> spans;
    bool spansLost = false;
    IoSlot slots[YQDISK_MAXSLOTS];
    LONG slotCount = 0;
    std::vector<IoSlot*> freeSlots;
    volatile LONG inFlight = 0;
    // Threads waiting on slot events: the worker sets a slot's event only
    // while one waits, and each waiter looks at the done flags after it
    // counted itself, so no completion is missed.
    volatile LONG slotWaiters = 0;
    HANDLE slotEvents[YQDISK_MAXSLOTS];
    // The workers: the first made with the reader, the others at the first
    // render to a file (workerCount grows once each is made; none goes
    // before the reader's end).
    Worker workers[kMaxWorkers];
    volatile LONG workerCount = 0;
    SRWLOCK growWorkers = SRWLOCK_INIT;  // a leaf: one growth of the workers at a time
    volatile LONG cancelFlag = 0;
    bool synchronous = false;          // every raw read through the worker
    // Overlapped reads that the system finished inside ReadFile, in a row;
    // after kInCallReads of them the reads go to the worker (inCallReads).
    volatile LONG readsDoneInCall = 0;
    volatile LONG inCallReads = 0;
    CancelIoExProc cancelIoEx = nullptr;
    CancelIoProc cancelIo = nullptr;
    DWORD owner = 0;
    volatile LONG memoryMB = 0;
};

namespace {

DiskReader* g_reader = nullptr;

BOOL WINAPI noCancelIo(HANDLE) { return TRUE; }

// Grows by one growth: an area of blocks and their request records.  cs held.
HRESULT grow(DiskReader* r)
{
    LONG n = r->growBlocks;
    if (r->allocated + n > r->maxBlocks)
        n = r->maxBlocks - r->allocated;
    if (n <= 0)
        return S_FALSE;
    BYTE* area = static_cast<BYTE*>(VirtualAlloc(nullptr, (SIZE_T)n * r->blockBytes, MEM_COMMIT | MEM_RESERVE,
                                                 PAGE_READWRITE));
    DiskRequest* recs = static_cast<DiskRequest*>(calloc((size_t)n, sizeof(DiskRequest)));
    if (!area || !recs) {
        if (area)
            VirtualFree(area, 0, MEM_RELEASE);
        free(recs);
        return E_OUTOFMEMORY;
    }
    r->areas.push_back(area);
    r->records.push_back(recs);
    for (LONG i = 0; i < n; ++i) {
        DiskRequest* q = &recs[i];
        q->pBuffer = area + (size_t)i * r->blockBytes;
        q->cbBuffer = r->blockBytes;
        q->pReader = r;
        r->freeList.pushFront(q);
    }
    r->allocated += n;
    r->memoryMB = (LONG)(((ULONGLONG)(r->blockBytes + sizeof(DiskRequest)) * r->allocated) >> 20);
    return S_OK;
}

// Clears a request for reuse.  The caller owns it (in no list).
void clearRequest(DiskRequest* q)
{
    q->cRefs = 0;
    q->pStream = nullptr;
    q->nIdentity = 0;
    q->llFirstFrame = 0;
    q->cbValid = q->cfValid = 0;
    q->hrResult = S_OK;
    q->pSlot = nullptr;
    q->hFile = nullptr;
    q->llDataStart = q->llDataEnd = 0;
    q->cbFirstValid = 0;
    q->cbRead = 0;
    q->nBlockAlign = 0;
    memset(&q->Overlapped, 0, sizeof(q->Overlapped));
}

// A request that held data never matches a later search.
void orphan(DiskRequest* q, HRESULT why)
{
    q->hrResult = why;
    --q->nIdentity;
}

// Marks a request whose data could not be read: its block holds silence.
void failRead(DiskRequest* q, DWORD fromByte)
{
    if (fromByte < q->cbBuffer)
        memset(q->pBuffer + fromByte, 0, q->cbBuffer - fromByte);
    q->hrResult = YQ_E_READ;
    YQMEDIASTREAM* s = q->pStream;
    char format[256];
    HYQLANG lang = App_GetLanguage();
    if (s && s->pMedia && lang && YqLoadString(lang, IDS_DISK_READFAILED, format, sizeof(format)) > 0)
        YqErrorHandler_DetailsAddString(YQ_E_READ, format, s->pMedia->szFilePath);
    else if (s && s->pMedia)
        YqErrorHandler_DetailsAddString(YQ_E_READ, "%s", s->pMedia->szFilePath);
}

// Gives a slot back: its reader, its event and its place.  The slot was
// taken off its request with an atomic exchange.
void releaseSlot(DiskReader* r, IoSlot* slot)
{
    IUnknown* reader = slot->reader;
    DiskRequest* q = slot->request;
    slot->reader = nullptr;
    slot->request = nullptr;
    slot->done = 0;
    // The system sets an overlapped read's event; the worker only when asked.
    if (InterlockedExchange(&slot->signalled, 0) || !slot->worker)
        ResetEvent(slot->event);
    slot->worker = false;
    if (reader && q && q->pStream)
        MediaStream_ReleaseAudioReader(q->pStream, reader);
    talun::Lock lock(r->cs);
    r->freeSlots.push_back(slot);
    InterlockedDecrement(&r->inFlight);
}

// Completes a finished overlapped read: fewer bytes than asked leave the
// rest of the block silent and the request failed.
void finishRaw(DiskRequest* q, BOOL ok, DWORD got)
{
    if (!ok) {
        failRead(q, 0);
        return;
    }
    if (got < q->cbRead && got < q->cbFirstValid + q->cbValid) {
        failRead(q, got);
    }
}

bool completeSlot(DiskReader* r, DiskRequest* q, bool wait);

// Marks the worker's read of the slot done, setting its event when a thread waits.
void markDone(DiskReader* r, IoSlot* slot)
{
    InterlockedExchange(&slot->done, 1);
    if (r->slotWaiters > 0) {
        InterlockedExchange(&slot->signalled, 1);
        SetEvent(slot->event);
    }
}

// Completes the worker reads that are done; true when there was one.
bool completeDoneWorkerReads(DiskReader* r)
{
    bool any = false;
    for (LONG i = 0; i < r->slotCount; ++i) {
        IoSlot* s = &r->slots[i];
        DiskRequest* q = s->request;
        if (s->worker && s->done && q && DiskReader_IsComplete(q))
            any = true;
    }
    return any;
}

// Queues the worker reads the calling thread held back.
void queueHeldReads()
{
    const int n = t_heldCount;
    t_heldCount = 0;
    // Each worker's reads go into its queue in one hold of the queue's lock,
    // in the order they were asked for, with one wake: a wake costs the
    // waking thread a system call and often its processor.
    for (int i = 0; i < n; ++i) {
        if (!t_held[i].slot)
            continue;
        DiskReader* r = t_held[i].reader;
        const int w = t_held[i].slot->queue;
        WorkQueue& q = r->workers[w].queue;
        EnterCriticalSection(&q.cs);
        for (int j = i; j < n; ++j)
            if (t_held[j].slot && t_held[j].reader == r && t_held[j].slot->queue == w) {
                q.link(&t_held[j].slot->Links);
                t_held[j].slot = nullptr;
            }
        const bool wake = q.sleepers > 0;
        LeaveCriticalSection(&q.cs);
        if (wake)
            WakeConditionVariable(&q.cv);
    }
}

// The worker that reads for the slot: a raw read goes to the worker of its
// stream (a stream's reads keep their order and the worker's handle of its
// file), a read through a reader to the first worker, as every read did
// before there were several (a reader serves one call at a time).
int workerFor(DiskReader* r, const IoSlot* slot)
{
    const LONG n = r->workerCount;
    const DiskRequest* q = slot->request;
    if (n <= 1 || !q || !q->hFile)
        return 0;
    const ULONGLONG k = (ULONGLONG)reinterpret_cast<ULONG_PTR>(q->pStream) >> 4;
    return (int)(((k * 0x9E3779B97F4A7C15ULL) >> 32) % (ULONGLONG)n);
}

// Hands a slot's read to its worker, or keeps it while the thread holds.
void queueWorkerRead(DiskReader* r, IoSlot* slot)
{
    slot->queue = workerFor(r, slot);
    if (t_holdDepth > 0) {
        if (t_heldCount == kMaxHeld)
            queueHeldReads();
        t_held[t_heldCount++] = HeldRead{r, slot};
        return;
    }
    r->workers[slot->queue].queue.push(&slot->Links);
}

// Takes a held-back read of the calling thread out of its list.
bool dropHeldRead(IoSlot* slot)
{
    for (int i = 0; i < t_heldCount; ++i)
        if (t_held[i].slot == slot) {
            t_held[i] = t_held[--t_heldCount];
            return true;
        }
    return false;
}

// Takes a free slot, completing reads in flight while none is free.  A
// caller that does not wait (the render threads of a render to a file, which
// ask with a track's section held) gets YQ_E_NOSLOT when the reads done are
// not enough to free one, and asks again on a later pass.
IoSlot* takeSlot(DiskReader* r, HRESULT* error, bool wait = true)
{
    for (bool tried = false;; tried = true) {
        {
            talun::Lock lock(r->cs);
            if (!r->freeSlots.empty()) {
                IoSlot* s = r->freeSlots.back();
                r->freeSlots.pop_back();
                InterlockedIncrement(&r->inFlight);
                return s;
            }
        }
        if (!wait) {
            if (tried || !completeDoneWorkerReads(r)) {
                *error = YQ_E_NOSLOT;
                return nullptr;
            }
            continue;
        }
        // The reads this thread held back must run for a slot to come free.
        queueHeldReads();
        InterlockedIncrement(&r->slotWaiters);
        DWORD w = completeDoneWorkerReads(r)
                      ? WAIT_OBJECT_0 + (DWORD)r->slotCount
                      : WaitForMultipleObjects((DWORD)r->slotCount, r->slotEvents, FALSE, kSlotWaitMs);
        InterlockedDecrement(&r->slotWaiters);
        if (w == WAIT_OBJECT_0 + (DWORD)r->slotCount)
            continue;  // a slot came free
        if (w == WAIT_TIMEOUT || w == WAIT_FAILED) {
            *error = YQ_E_NOSLOT;
            return nullptr;
        }
        IoSlot* fired = &r->slots[w - WAIT_OBJECT_0];
        DiskRequest* q = fired->request;
        if (q)
            DiskReader_IsComplete(q);
        else
            Sleep(1);
    }
}

// Reads through the stream's reader into the request (caller's or the worker's thread).
void readThroughReader(DiskRequest* q, IUnknown* reader)
{
    IYqAudioDataStream* a = static_cast<IYqAudioDataStream*>(reader);
    const LONG frames = (LONG)(q->cbBuffer / q->nBlockAlign);
    LONG got = 0;
    HRESULT hr = a->ReadAt(q->llFirstFrame, q->pBuffer, frames, &got);
    if (got < 0 || got > frames)
        got = 0;
    q->cbFirstValid = 0;
    if (hr == YQ_E_ENDOFDATA || SUCCEEDED(hr)) {
        if (got == 0) {
            // Nothing came at the end of the stream: the block is silence.
            memset(q->pBuffer, 0, q->cbBuffer);
            got = frames;
        }
        q->cfValid = (DWORD)got;
        q->cbValid = (DWORD)got * q->nBlockAlign;
        q->hrResult = S_OK;
    } else {
        q->cfValid = (DWORD)frames;
        q->cbValid = (DWORD)frames * q->nBlockAlign;
        failRead(q, 0);
    }
}

// Reads raw bytes synchronously on the worker: through its own handle at the
// file position, else on the stream's handle with the worker's own event.
void readRawNow(DiskRequest* q, HANDLE event, WorkerFiles& files)
{
    const DWORD size = (q->cbRead + kSector - 1) / kSector * kSector;
    if (HANDLE own = files.handleFor(q)) {
        LARGE_INTEGER at;
        at.LowPart = q->Overlapped.Offset;
        at.HighPart = (LONG)q->Overlapped.OffsetHigh;
        DWORD got = 0;
        const BOOL ok = SetFilePointerEx(own, at, nullptr, FILE_BEGIN) && ReadFile(own, q->pBuffer, size, &got, nullptr);
        finishRaw(q, ok, ok ? got : 0);
        return;
    }
    OVERLAPPED ov{};
    ov.Offset = q->Overlapped.Offset;
    ov.OffsetHigh = q->Overlapped.OffsetHigh;
    ov.hEvent = event;
    if (event)
        ResetEvent(event);
    DWORD got = 0;
    BOOL ok = event ? ReadFile(q->hFile, q->pBuffer, size, &got, &ov) : FALSE;
    if (!ok && event && GetLastError() == ERROR_IO_PENDING)
        ok = GetOverlappedResult(q->hFile, &ov, &got, TRUE);
    finishRaw(q, ok, ok ? got : 0);
}

DWORD WINAPI workerThread(LPVOID arg)
{
    Worker& w = *static_cast<Worker*>(arg);
    DiskReader* r = w.reader;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HANDLE readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WorkerFiles files;
    bool end = false;
    while (!end) {
        tYQQELM* e = w.queue.pop();
        if (e == &w.endMarker) {
            files.closeAll();
            end = true;
            SetEvent(w.cancelDone);
            continue;
        }
        if (e == &w.cancelMarker) {
            files.closeAll();
            SetEvent(w.cancelDone);
            continue;
        }
        if (e == &w.closeMarker) {
            InterlockedExchange(&w.closeQueued, 0);
            files.closeAll();
            continue;
        }
        IoSlot* slot = reinterpret_cast<IoSlot*>(e);
        DiskRequest* q = slot->request;
        if (r->cancelFlag || !q) {
            if (q)
                orphan(q, YQ_E_CANCELLED);
        } else if (q->hFile) {
            readRawNow(q, readEvent, files);
        } else {
            readThroughReader(q, slot->reader);
        }
        markDone(r, slot);
        notifyDone();
    }
    if (readEvent)
        CloseHandle(readEvent);
    CoUninitialize();
    return 0;
}

// Takes the slot off the request and completes it.  With wait, a read in
// flight is waited for (after a cancel) before the slot is released.
bool completeSlot(DiskReader* r, DiskRequest* q, bool wait)
{
    IoSlot* slot = static_cast<IoSlot*>(q->pSlot);
    if (!slot)
        return true;
    if (slot->worker) {
        if (!slot->done) {
            if (!wait)
                return false;
            InterlockedIncrement(&r->slotWaiters);
            while (!slot->done)
                WaitForSingleObject(slot->event, 50);
            InterlockedDecrement(&r->slotWaiters);
        }
    } else {
        DWORD got = 0;
        BOOL ok = GetOverlappedResult(q->hFile, &q->Overlapped, &got, wait ? TRUE : FALSE);
        if (!ok && GetLastError() == ERROR_IO_INCOMPLETE)
            return false;
        if (q->hrResult == S_OK)
            finishRaw(q, ok, got);
    }
    // The slot is taken off the request under the lock, after a second
    // look: the slot seen first may have been completed by another thread
    // meanwhile, and the request and the slot taken again for a new read
    // that has not finished.
    {
        talun::Lock lock(r->cs);
        if (q->pSlot != slot)
            return q->pSlot == nullptr;
        if (slot->worker ? !slot->done : !HasOverlappedIoCompleted(&q->Overlapped))
            return false;
        q->pSlot = nullptr;
    }
    releaseSlot(r, slot);
    return true;
}

// Cancels the read of a request in flight and waits until the system or the
// worker has let go of its buffer.
void cancelRead(DiskReader* r, DiskRequest* q)
{
    IoSlot* slot = static_cast<IoSlot*>(q->pSlot);
    if (!slot)
        return;
    if (slot->worker) {
        if (dropHeldRead(slot) || r->workers[slot->queue].queue.remove(&slot->Links))
            markDone(r, slot);
    } else if (r->cancelIoEx) {
        r->cancelIoEx(q->hFile, &q->Overlapped);
    } else {
        r->cancelIo(q->hFile);
    }
    orphan(q, YQ_E_CANCELLED);
    completeSlot(r, q, true);
}

// Starts the raw read of a request (algorithm of the block's alignment).
HRESULT startRaw(DiskReader* r, DiskRequest* q, LONGLONG frame)
{
    const LONGLONG align = q->nBlockAlign;
    const LONGLONG want = q->llDataStart + frame * align;
    LONGLONG off = want & ~(LONGLONG)(kSector - 1);
    auto boundary = [&](LONGLONG o) {
        const LONGLONG rel = o - q->llDataStart;
        if (rel <= 0)
            return q->llDataStart;
        return q->llDataStart + (rel + align - 1) / align * align;
    };
    LONGLONG first = boundary(off);
    if (first > want) {
        off -= kSector;
        first = boundary(off);
    }
    LONGLONG size = q->cbBuffer;
    if (off + size > q->llDataEnd)
        size = q->llDataEnd - off;
    if (size < 0)
        size = 0;
    q->cbFirstValid = (DWORD)(first - off);
    const LONGLONG validBytes = size > (LONGLONG)q->cbFirstValid ? size - q->cbFirstValid : 0;
    q->cfValid = (DWORD)(validBytes / align);
    q->cbValid = q->cfValid * (DWORD)align;
    q->llFirstFrame = (first - q->llDataStart) / align;
    q->cbRead = (DWORD)size;
    if (frame < q->llFirstFrame || frame >= q->llFirstFrame + q->cfValid) {
        // Beyond the data: a silent block that counts as read.
        memset(q->pBuffer, 0, q->cbBuffer);
        q->llFirstFrame = frame;
        q->cbFirstValid = 0;
        q->cfValid = q->cbBuffer / (DWORD)align;
        q->cbValid = q->cfValid * (DWORD)align;
        return S_OK;
    }
    HRESULT error = S_OK;
    IoSlot* slot = takeSlot(r, &error, !g_bulk);
    if (!slot)
        return error;
    // The slot and the request are whole before the slot is published: a
    // thread that completes the reads it finds done (takeSlot, another
    // requester of the block) may look at them the moment it is.
    const bool toWorker = r->synchronous || (r->inCallReads && g_bulk) || YqIsWin95();
    slot->request = q;
    slot->reader = nullptr;
    slot->done = 0;  // the event was reset when the slot was last released
    slot->worker = toWorker;
    memset(&q->Overlapped, 0, sizeof(q->Overlapped));
    q->Overlapped.Internal = STATUS_PENDING;  // until the system takes the read on
    q->Overlapped.Offset = (DWORD)off;
    q->Overlapped.OffsetHigh = (DWORD)(off >> 32);
    q->Overlapped.hEvent = slot->event;
    InterlockedExchangePointer(&q->pSlot, slot);
    if (toWorker) {
        queueWorkerRead(r, slot);
        return 1;
    }
    DWORD got = 0;
    const DWORD bytes = (q->cbRead + kSector - 1) / kSector * kSector;
    if (ReadFile(q->hFile, q->pBuffer, bytes, &got, &q->Overlapped) || GetLastError() == ERROR_IO_PENDING) {
        // A system that finishes the "overlapped" reads inside the call makes
        // the requesting thread wait for each of them: in a render to a file
        // the worker then reads in its place, and the requester goes on
        // meanwhile (playback keeps its reads on the one thread, which a
        // loaded machine schedules more surely than two).
        if (HasOverlappedIoCompleted(&q->Overlapped)) {
            if (InterlockedIncrement(&r->readsDoneInCall) >= kInCallReads && r->workerCount > 0)
                InterlockedExchange(&r->inCallReads, 1);
        } else {
            InterlockedExchange(&r->readsDoneInCall, 0);
        }
        return 1;  // completes (or completed) through the overlapped result
    }
    // The read could not start (past the end of a file cut short): silence.
    {
        talun::Lock lock(r->cs);
        slot = static_cast<IoSlot*>(q->pSlot);
        q->pSlot = nullptr;
    }
    if (slot)
        releaseSlot(r, slot);
    failRead(q, 0);
    return S_OK;
}

// Whether a block of the cache may hold the stream's frame: false when the
// frame lies outside the span of the stream's cached blocks (the reader's
// lock held).
bool mayBeCached(const DiskReader* r, const YQMEDIASTREAM* stream, LONGLONG frame)
{
    if (r->spansLost)
        return true;
    const auto known = r->spans.find(stream);
    return known == r->spans.end() || (frame >= known->second.first && frame < known->second.end);
}

// Widens the span of the request's stream to its block as it goes into the
// cache (the reader's lock held).  The block's frames are set by now, and
// its read only ever makes them fewer.
void noteCached(DiskReader* r, const DiskRequest* q)
{
    if (r->spansLost)
        return;
    const LONGLONG first = q->llFirstFrame, end = q->llFirstFrame + q->cfValid;
    try {
        const auto placed = r->spans.try_emplace(q->pStream, DiskReader::FrameSpan{first, end});
        DiskReader::FrameSpan& span = placed.first->second;
        if (first < span.first)
            span.first = first;
        if (end > span.end)
            span.end = end;
    } catch (...) {
        // The stream's block is not covered: every request walks the cache.
        r->spansLost = true;
        r->spans.clear();
    }
}

// Takes a request record for a new block: a free one, the least recently
// used idle one of the cache, or one of a new growth.
DiskRequest* takeRecord(DiskReader* r, HRESULT* error)
{
    talun::Lock lock(r->cs);
    DiskRequest* q = r->freeList.front();
    if (q) {
        r->freeList.remove(q);
        return q;
    }
    q = r->cache.find([](DiskRequest* c) { return c->cRefs == 0 && c->pSlot == nullptr; }, true);
    if (q) {
        r->cache.remove(q);
        return q;
    }
    if (r->allocated < r->maxBlocks && SUCCEEDED(grow(r))) {
        q = r->freeList.front();
        if (q) {
            r->freeList.remove(q);
            return q;
        }
    }
    *error = r->allocated == 0 ? E_OUTOFMEMORY : S_OK;
    return nullptr;
}

void putFree(DiskReader* r, DiskRequest* q)
{
    clearRequest(q);
    talun::Lock lock(r->cs);
    r->freeList.pushFront(q);
}

// Cancels every read in flight and empties the cache; requests still held
// are cut off and go free with their last release.
void dropCached(DiskReader* r, YQMEDIASTREAM* stream)
{
    for (;;) {
        DiskRequest* q;
        {
            talun::Lock lock(r->cs);
            q = r->cache.find([&](DiskRequest* c) { return !stream || c->pStream == stream; }, false);
            if (!q)
                break;
            r->cache.remove(q);
            // Out of the lists, a held request is an orphan until its last release.
            InterlockedIncrement(&q->cRefs);
        }
        if (q->pSlot)
            cancelRead(r, q);
        orphan(q, YQ_E_CANCELLED);
        q->Links.next = q->Links.prev = nullptr;
        if (InterlockedDecrement(&q->cRefs) == 0)
            putFree(r, q);
        else
            q->pStream = nullptr;
    }
}

// Has the workers close their own file handles after the reads queued before.
void closeWorkerFiles(DiskReader* r)
{
    queueHeldReads();  // the reads asked for before come first
    const LONG n = r->workerCount;
    for (LONG i = 0; i < n; ++i) {
        Worker& w = r->workers[i];
        if (InterlockedExchange(&w.closeQueued, 1) == 0)
            w.queue.push(&w.closeMarker);
    }
}

// Stops or drains the workers (algorithm of the worker's cancellation, each
// worker's queue in turn: the flag is up until every one has drained).
void cancelWorker(DiskReader* r, bool stop)
{
    queueHeldReads();
    const LONG n = r->workerCount;
    if (n > 0) {
        for (LONG i = 0; i < n; ++i)
            ResetEvent(r->workers[i].cancelDone);
        InterlockedExchange(&r->cancelFlag, 1);
        for (LONG i = 0; i < n; ++i) {
            Worker& w = r->workers[i];
            w.queue.push(stop ? &w.endMarker : &w.cancelMarker);
        }
        for (LONG i = 0; i < n; ++i) {
            Worker& w = r->workers[i];
            HANDLE both[2] = {w.thread, w.cancelDone};
            WaitForMultipleObjects(2, both, stop ? TRUE : FALSE, INFINITE);
        }
        InterlockedExchange(&r->cancelFlag, 0);
    }
    if (stop) {
        for (LONG i = 0; i < n; ++i) {
            CloseHandle(r->workers[i].thread);
            r->workers[i].thread = nullptr;
        }
        InterlockedExchange(&r->workerCount, 0);
    }
}

// Makes the reader's next worker (its queue, its event and its thread);
// false when one of them could not be made.
bool startWorker(DiskReader* r)
{
    const LONG i = r->workerCount;
    if (i >= kMaxWorkers)
        return false;
    Worker& w = r->workers[i];
    w.reader = r;
    if (!w.queue.made)
        w.queue.init();
    if (!w.cancelDone)
        w.cancelDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    w.thread = w.cancelDone ? CreateThread(nullptr, 0, workerThread, &w, 0, nullptr) : nullptr;
    if (!w.thread)
        return false;
    InterlockedExchange(&r->workerCount, i + 1);
    return true;
}

// The workers of a render to a file: one for each processor the process
// may use beyond the render thread, at most kMaxWorkers (a process bound to
// one processor keeps its one worker).
void addWorkers(DiskReader* r)
{
    DWORD_PTR process = 0, system = 0;
    LONG processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (DWORD_PTR m = process; m; m &= m - 1)
            ++processors;
    LONG want = processors - 1;
    if (want > kMaxWorkers)
        want = kMaxWorkers;
    AcquireSRWLockExclusive(&r->growWorkers);
    while (r->workerCount > 0 && r->workerCount < want && startWorker(r)) {
    }
    ReleaseSRWLockExclusive(&r->growWorkers);
}

}  // namespace

HRESULT DiskReader_Create(DiskReader** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    DiskReader* r = new (std::nothrow) DiskReader();
    if (!r)
        return E_OUTOFMEMORY;
    InitializeCriticalSection(&r->cs);
    r->freeList.init();
    r->cache.init();
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    r->cancelIoEx = kernel ? reinterpret_cast<CancelIoExProc>(GetProcAddress(kernel, "CancelIoEx")) : nullptr;
    r->cancelIo = kernel ? reinterpret_cast<CancelIoProc>(GetProcAddress(kernel, "CancelIo")) : nullptr;
    if (!r->cancelIo)
        r->cancelIo = noCancelIo;

    LONG block = Prefs_Long(YQPREF_READERBLOCK, 98304);
    if (block < 4096)
        block = 4096;
    if (block > 1048576)
        block = 1048576;
    r->blockBytes = (DWORD)((block + 4095) / 4096 * 4096);
    LONGLONG limit = Prefs_Long(YQPREF_READERLIMIT, 134217728);
    LONGLONG maxBlocks = limit / r->blockBytes;
    r->maxBlocks = (LONG)(maxBlocks < 16 ? 16 : maxBlocks > 16384 ? 16384 : maxBlocks);
    LONG growBlocks = (LONG)(Prefs_Long(YQPREF_READERGROW, 3145728) / (LONG)r->blockBytes);
    if (growBlocks > r->maxBlocks)
        growBlocks = r->maxBlocks;
    r->growBlocks = growBlocks > 0 ? growBlocks : 1;
    LONG slots = Prefs_Long(YQPREF_READERSLOTS, 32);
    if (slots > YQDISK_MAXSLOTS)
        slots = YQDISK_MAXSLOTS;
    if (slots < 0)
        slots = 0;
    r->synchronous = Prefs_Long(YQPREF_NOOVERLAPPEDIO, 0) != 0;

    for (LONG i = 0; i < slots; ++i) {
        HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!e)
            break;
        r->slots[i].event = e;
        r->slots[i].index = (int)i;
        r->slotEvents[i] = e;
        r->slotCount = i + 1;
        r->freeSlots.push_back(&r->slots[i]);
    }
    HRESULT hr = S_OK;
    if (!startWorker(r))
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        LONGLONG initial = Prefs_Long(YQPREF_READERMIN, 9437184) / r->blockBytes;
        if (initial > r->maxBlocks)
            initial = r->maxBlocks;
        talun::Lock lock(r->cs);
        while (r->allocated < initial && grow(r) == S_OK) {
        }
    }
    if (FAILED(hr)) {
        DiskReader_Destroy(r);
        return hr;
    }
    g_reader = r;
    *out = r;
    return S_OK;
}

void DiskReader_Destroy(DiskReader* r)
{
    if (!r)
        return;
    if (g_reader == r)
        g_reader = nullptr;
    cancelWorker(r, true);
    dropCached(r, nullptr);
    for (LONG i = 0; i < r->slotCount; ++i)
        if (r->slots[i].event)
            CloseHandle(r->slots[i].event);
    for (Worker& w : r->workers) {
        if (w.cancelDone)
            CloseHandle(w.cancelDone);
        w.queue.destroy();
    }
    for (void* a : r->areas)
        VirtualFree(a, 0, MEM_RELEASE);
    for (DiskRequest* q : r->records)
        free(q);
    DeleteCriticalSection(&r->cs);
    delete r;
}

DiskReader* DiskReader_Get(void) { return g_reader; }

DiskRequest* DiskReader_Request(DiskReader* r, YQMEDIASTREAM* stream, int mode, LONGLONG frame, HRESULT* error)
{
    HRESULT dummy;
    HRESULT& err = error ? *error : dummy;
    err = S_OK;
    if (!r || !stream || stream->eType != YQMT_AUDIO || frame < 0) {
        err = E_INVALIDARG;
        return nullptr;
    }
    const DWORD identity = stream->nSerial;
    {
        talun::Lock lock(r->cs);
        DiskRequest* hit = nullptr;
        if (mayBeCached(r, stream, frame))
            hit = r->cache.find(
                [&](DiskRequest* c) {
                    return c->pStream == stream && c->nIdentity == identity && frame >= c->llFirstFrame &&
                           frame < c->llFirstFrame + c->cfValid;
                },
                false);
        if (hit) {
            InterlockedIncrement(&hit->cRefs);
            r->cache.remove(hit);
            r->cache.pushFront(hit);
            return hit;
        }
    }
    // In a render to a file the render threads do not wait for a slot: with
    // every one busy they ask again on a later pass, before the record,
    // the stream's reader and the lock are taken for nothing.
    if (mode == YQDISK_RENDER && g_bulk && r->slotCount > 0 && r->inFlight >= r->slotCount &&
        !completeDoneWorkerReads(r)) {
        err = YQ_E_NOSLOT;
        return nullptr;
    }
    DiskRequest* q = takeRecord(r, &err);
    if (!q)
        return nullptr;
    clearRequest(q);
    HRESULT hr = S_OK;
    // The track render thread asks with a track's lock held, which the mix
    // callback takes too: it does not wait for a file that another thread
    // opens under the reader lock, and asks again on its next pass.
    IUnknown* reader = mode == YQDISK_RENDER ? MediaStream_TryGetAudioReader(stream, &hr, kRenderReaderWaitMs)
                                             : MediaStream_GetAudioReaderEx(stream, &hr);
    WAVEFORMATEX fmt{};
    if (!reader || FAILED(MediaStream_GetReadFormat(stream, &fmt)) || fmt.nBlockAlign == 0) {
        if (reader)
            MediaStream_ReleaseAudioReader(stream, reader);
        talun::Lock lock(r->cs);
        r->freeList.pushFront(q);
        err = !reader && hr == E_PENDING ? E_PENDING : YQ_E_NOREADER;
        return nullptr;
    }
    q->pStream = stream;
    q->nIdentity = identity;
    q->cRefs = 1;
    q->llFirstFrame = frame;
    q->nBlockAlign = fmt.nBlockAlign;
    q->cbValid = q->cbBuffer;
    q->cfValid = q->cbBuffer / fmt.nBlockAlign;
    bool pending = false;
    bool readerKept = false;
    HRESULT result = S_OK;
    if (mode == YQDISK_RENDER && r->slotCount > 0) {
        LONGLONG start = 0, size = 0;
        HANDLE file = nullptr;
        // Raw bytes are the samples only when the reader hands out the file's own format.
        WAVEFORMATEX* delivered = nullptr;
        IYqAudioDataStream* a = static_cast<IYqAudioDataStream*>(reader);
        if (SUCCEEDED(a->GetFormat(&delivered, nullptr)) && delivered && delivered->nBlockAlign == fmt.nBlockAlign &&
            stream->Audio.Format.pwfx && stream->Audio.Format.pwfx->nBlockAlign == fmt.nBlockAlign &&
            SUCCEEDED(a->GetRawDataInfo(&start, &size, &file)) && file) {
            q->hFile = file;
            q->llDataStart = start;
            q->llDataEnd = start + size;
            result = startRaw(r, q, frame);
            pending = result == 1;
        }
    }
    if (!q->hFile && (mode == YQDISK_RENDER || mode == YQDISK_PLAYING) && r->workerCount > 0 && r->slotCount > 0) {
        HRESULT slotError = S_OK;
        IoSlot* slot = takeSlot(r, &slotError, !(mode == YQDISK_RENDER && g_bulk));
        if (slot) {
            slot->request = q;
            slot->reader = reader;
            slot->worker = true;
            slot->done = 0;
            InterlockedExchangePointer(&q->pSlot, slot);
            readerKept = true;
            pending = true;
            queueWorkerRead(r, slot);
        } else {
            result = slotError;
        }
    } else if (!q->hFile && SUCCEEDED(result)) {
        readThroughReader(q, reader);
    }
    if (!readerKept)
        MediaStream_ReleaseAudioReader(stream, reader);
    (void)pending;
    if (FAILED(result)) {
        err = result;
        putFree(r, q);
        return nullptr;
    }
    talun::Lock lock(r->cs);
    noteCached(r, q);
    r->cache.pushFront(q);
    return q;
}

DiskRequest* DiskReader_Share(DiskRequest* held, YQMEDIASTREAM* stream, LONGLONG frame)
{
    // The caller's reference keeps the request from being taken for another
    // read; a cut-off request (orphan) no longer carries its identity.
    if (!held || !stream || held->pStream != stream || held->nIdentity != stream->nSerial ||
        frame < held->llFirstFrame || frame >= held->llFirstFrame + held->cfValid)
        return nullptr;
    InterlockedIncrement(&held->cRefs);
    return held;
}

BOOL DiskReader_WaitForSlot(DWORD ms)
{
    DiskReader* r = g_reader;
    if (!r || r->slotCount == 0)
        return FALSE;
    queueHeldReads();  // the reads this thread held back must run for a slot to come free
    const DWORD began = GetTickCount();
    for (;;) {
        if (r->inFlight < r->slotCount || completeDoneWorkerReads(r))
            return TRUE;
        const DWORD spent = GetTickCount() - began;
        if (spent >= ms)
            return FALSE;
        InterlockedIncrement(&r->slotWaiters);
        // A read that finished before the count went up set no event.
        const DWORD w = completeDoneWorkerReads(r)
                            ? WAIT_OBJECT_0 + (DWORD)r->slotCount
                            : WaitForMultipleObjects((DWORD)r->slotCount, r->slotEvents, FALSE, ms - spent);
        InterlockedDecrement(&r->slotWaiters);
        if (w == WAIT_FAILED)
            return FALSE;
        if (w >= WAIT_OBJECT_0 && w < WAIT_OBJECT_0 + (DWORD)r->slotCount) {
            DiskRequest* q = r->slots[w - WAIT_OBJECT_0].request;
            if (q)
                DiskReader_IsComplete(q);
            else
                Sleep(1);
        }
    }
}

BOOL DiskReader_IsComplete(DiskRequest* q)
{
    if (!q)
        return TRUE;
    if (!q->pSlot)
        return TRUE;
    return completeSlot(q->pReader, q, false) ? TRUE : FALSE;
}

BOOL DiskReader_Wait(DiskRequest* q, DWORD ms)
{
    queueHeldReads();
    const DWORD start = GetTickCount();
    DiskReader* r = q->pReader;
    InterlockedIncrement(&r->slotWaiters);
    BOOL complete = FALSE;
    while (!(complete = DiskReader_IsComplete(q))) {
        IoSlot* slot = static_cast<IoSlot*>(q->pSlot);
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            break;
        if (slot)
            WaitForSingleObject(slot->event, ms - spent < 50 ? ms - spent : 50);
    }
    InterlockedDecrement(&r->slotWaiters);
    return complete;
}

void DiskReader_Release(DiskRequest* q)
{
    if (!q)
        return;
    DiskReader* r = q->pReader;
    // A reference that is not the last goes without the lock.
    for (LONG n = q->cRefs; n > 1; n = q->cRefs)
        if (InterlockedCompareExchange(&q->cRefs, n - 1, n) == n)
            return;
    // The last one is let go under the lock, and what becomes of the block
    // is decided under it: an idle block of the cache may be taken for
    // another read (takeRecord) the moment its count is 0 and the lock is
    // let go, so that nothing of it may be looked at afterwards (a slot
    // seen then would be the new read's).  A block whose read is still in
    // flight leaves the cache first: no request finds it while its read is
    // cancelled.
    bool inFlight = false, orphaned = false;
    {
        talun::Lock lock(r->cs);
        if (InterlockedDecrement(&q->cRefs) != 0)
            return;
        inFlight = q->pSlot != nullptr;
        if (inFlight) {
            if (q->Links.next)
                r->cache.remove(q);
        } else {
            orphaned = q->Links.next == nullptr;
        }
    }
    if (inFlight) {
        cancelRead(r, q);
        talun::Lock lock(r->cs);
        clearRequest(q);
        r->freeList.pushFront(q);
        return;
    }
    // An orphan (cut off by a cancel) goes free with its last release.
    if (orphaned)
        putFree(r, q);
}

LONG DiskRequest_GetFrames(DiskRequest* q, LONGLONG frame, const BYTE** data)
{
    if (data)
        *data = nullptr;
    if (!q || q->pSlot || frame < q->llFirstFrame || frame >= q->llFirstFrame + q->cfValid)
        return 0;
    const LONGLONG offset = frame - q->llFirstFrame;
    if (data)
        *data = q->pBuffer + q->cbFirstValid + offset * q->nBlockAlign;
    return (LONG)(q->cfValid - offset);
}

void DiskReader_CancelAll(void)
{
    DiskReader* r = g_reader;
    if (!r)
        return;
    cancelWorker(r, false);
    dropCached(r, nullptr);
    for (LONG i = 0; i < r->slotCount; ++i)
        ResetEvent(r->slots[i].event);
}

void DiskReader_CancelFor(YQMEDIASTREAM* stream)
{
    DiskReader* r = g_reader;
    if (r && stream) {
        dropCached(r, stream);
        closeWorkerFiles(r);
    }
}

LONG DiskReader_GetQueuedCount(void) { return g_reader ? g_reader->inFlight : 0; }
LONG DiskReader_GetCapacity(void) { return g_reader ? g_reader->slotCount : 0; }

void DiskReader_SetOwner(DWORD idThread)
{
    if (g_reader)
        g_reader->owner = idThread;
}

LONG DiskReader_GetMemoryMB(void) { return g_reader ? g_reader->memoryMB : 0; }

void DiskReader_SetPlaying(BOOL playing)
{
    InterlockedExchange(&g_playing, playing ? 1 : 0);
    if (!playing && g_reader)
        closeWorkerFiles(g_reader);
}
BOOL DiskReader_IsPlaying(void) { return g_playing != 0; }

void DiskReader_SetBulk(BOOL bulk)
{
    // A render to a file reads as fast as the processors copy: its raw
    // reads are shared among several workers.
    if (bulk && g_reader)
        addWorkers(g_reader);
    InterlockedExchange(&g_bulk, bulk ? 1 : 0);
}

void DiskReader_SetNotify(HANDLE event)
{
    AcquireSRWLockExclusive(&g_notifyLock);
    g_notify = event;
    ReleaseSRWLockExclusive(&g_notifyLock);
}

void DiskReader_SetNotifyProc(DiskReaderNotifyProc proc, void* context)
{
    AcquireSRWLockExclusive(&g_notifyLock);
    g_notifyProc = proc;
    g_notifyContext = context;
    ReleaseSRWLockExclusive(&g_notifyLock);
}

void DiskReader_HoldWorkerReads(BOOL hold)
{
    if (hold) {
        ++t_holdDepth;
        return;
    }
    if (t_holdDepth > 0 && --t_holdDepth == 0)
        queueHeldReads();
}
