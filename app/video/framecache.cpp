// framecache.cpp - the frame caches and the one worker thread that fills
// them: wanted lists around a focus, farthest-first eviction, exact and
// nearest lookups, synchronous waits, stores of outside frames through a
// busy word, resizes that keep scaled pictures as stale slots.
#include <windows.h>
#include <stdlib.h>
#include <algorithm>
#include <deque>
#include <new>
#include <vector>
#include "common/lock.h"
#include "talun/framecache.h"
#include "talunk.h"
#include "videointernal.h"

using talun::Lock;

// Holds pictures by 64-bit key in DIB slots, which one worker thread shared by the registered
// caches fills through each cache's render callback. FrameCache_AddWanted collects requests,
// FrameCache_CommitWanted queues those not already held, and the worker pops a request, claims a
// slot, renders and then publishes the key. FrameCache_GetFrame returns a slot with its lock count
// raised, which FrameCache_ReleaseFrame must lower again; locked or busy slots are passed over for
// reuse. Resizing, invalidating and destroying pause the worker first, because it renders without
// the slot lock. Where locks nest, the order is registry or wanted, then slot, then queue.
struct tFRAMECACHE {
    DWORD owner = 0;
    CRITICAL_SECTION queueLock;
    std::deque<tFRAMEREQUEST> queue;
    CRITICAL_SECTION slotLock;
    std::vector<tFRAMESLOT*> slots;
    CRITICAL_SECTION wantedLock;
    std::deque<tFRAMEREQUEST> wanted;
    // A soft limit: acquireSlot and FrameCache_CommitWanted raise it when protected or wanted
    // frames need more room.
    LONG capacity = 0;
    // Hits and misses count exact lookups only; lookups also counts the other modes.
    LONG lookups = 0, hits = 0, misses = 0, reuses = 0, creations = 0;
    SIZE size{80, 60};
    FRAMERENDERPROC render = nullptr;
    void* renderUser = nullptr;
    FRAMEREADYPROC ready = nullptr;
    void* readyUser = nullptr;
    // Milliseconds that must pass before another ready notice, unless the queue has just run
    // empty.
    DWORD minInterval = 0;
    // Set while a caller waits in FrameCache_GetFrame; it silences the worker's ready notices, and
    // the waiter sends its own.
    volatile LONG waiting = 0;
    // Key of the latest request that was not a preload; eviction measures distance from it.
    volatile LONGLONG focus = -1;
    // Key now being rendered, -1 for none, so that a commit does not queue it a second time.
    volatile LONGLONG rendering = -1;
    // The last key whose render failed and a count of failures, so that a
    // synchronous wait for that key ends.
    volatile LONGLONG failedKey = -1;
    volatile LONG failures = 0;
};

namespace {

enum Command : DWORD { kNone = 0, kResume = 1, kPause = 2, kQuit = 3 };

constexpr DWORD kWaitBoundMs = 5000;  // the longest synchronous wait for a picture

struct Registered {
    tFRAMECACHE* cache;
    DWORD tick;  // of the last service, 0 none
};

struct Worker {
    CRITICAL_SECTION registryLock;
    std::vector<Registered> registry;
    CRITICAL_SECTION commandLock;
    std::deque<DWORD> commands;
    // Auto-reset, so several signals can merge into one wake; the worker therefore also polls the
    // command queue after each step.
    HANDLE wake = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    DWORD starter = 0;
    volatile LONG pauseTickets = 0;  // pauses posted
    volatile LONG pauseAcks = 0;     // pauses the worker has carried out
    volatile LONG paused = 0;
    bool initialised = false;
};

Worker g_worker;

void ensureLocks()
{
    // Threads may race to the first use; the once-object makes sure each lock is initialised a
    // single time.
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &once,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            InitializeCriticalSection(&g_worker.registryLock);
            InitializeCriticalSection(&g_worker.commandLock);
            g_worker.initialised = true;
            return TRUE;
        },
        nullptr, nullptr);
}

// Keeps the worker from waiting for itself in pauses and synchronous lookups.
bool onWorker() { return g_worker.thread && GetCurrentThreadId() == g_worker.threadId; }

DWORD takeCommand()
{
    Lock lock(g_worker.commandLock);
    if (g_worker.commands.empty())
        return kNone;
    const DWORD c = g_worker.commands.front();
    g_worker.commands.pop_front();
    return c;
}

bool commandWaiting()
{
    Lock lock(g_worker.commandLock);
    return !g_worker.commands.empty();
}

void* slotBits(BITMAPINFOHEADER* dib)
{
    const DWORD masks = dib->biCompression == BI_BITFIELDS ? 12 : 0;
    // Only an explicit biClrUsed adds a colour table here, which suits the 16-bit slots: a 40-byte
    // header with masks puts the bits at 52.
    return reinterpret_cast<BYTE*>(dib) + dib->biSize + masks + dib->biClrUsed * sizeof(RGBQUAD);
}

void freeSlot(tFRAMESLOT* slot)
{
    if (!slot)
        return;
    if (slot->dib)
        YqDibFree(slot->dib, 0);
    free(slot);
}

// A new slot at the cache's size, busy, appended.  Slot lock held.
tFRAMESLOT* createSlot(tFRAMECACHE* c)
{
    tFRAMESLOT* slot = static_cast<tFRAMESLOT*>(calloc(1, sizeof(tFRAMESLOT)));
    if (!slot)
        return nullptr;
    if (FAILED(YqDibAlloc(&slot->dib, YQPIXEL_RGB555, c->size.cx, c->size.cy, nullptr, 0, 1)) || !slot->dib) {
        free(slot);
        return nullptr;
    }
    slot->bits = slotBits(slot->dib);
    // Key -1 means no picture. The slot is born busy so that no other request claims it before it
    // is filled.
    slot->key = -1;
    slot->preload = TRUE;
    slot->busy = 1;
    try {
        c->slots.push_back(slot);
    } catch (...) {
        freeSlot(slot);
        return nullptr;
    }
    ++c->creations;
    return slot;
}

LONGLONG distance(LONGLONG a, LONGLONG b) { return a > b ? a - b : b - a; }

// A slot to fill: a new one while there is room, else a victim, else the
// capacity grows by one.  Slot lock held.
tFRAMESLOT* acquireSlot(tFRAMECACHE* c, BOOL preload)
{
    if ((LONG)c->slots.size() < c->capacity)
        return createSlot(c);
    ++c->reuses;
    tFRAMESLOT* victim = nullptr;
    // Stale slots go first, whatever their key, since an exact lookup can no longer return them.
    for (size_t i = c->slots.size(); i-- > 0 && !victim;) {
        tFRAMESLOT* s = c->slots[i];
        if (!s->locks && !s->busy && s->stale)
            victim = s;
    }
    // An ordinary request next evicts the unwanted, non-preloaded slot farthest from the focus.
    // With focus 100 and keys 90, 104 and 130 the distances are 10, 4 and 30, so 130 goes.
    if (!victim && !preload) {
        LONGLONG best = -1;
        for (tFRAMESLOT* s : c->slots) {
            if (s->locks || s->busy || s->preload || s->wanted)
                continue;
            const LONGLONG d = distance(s->key, c->focus);
            if (d > best) {
                best = d;
                victim = s;
            }
        }
    }
    // Preload requests come straight here after the stale search, and ordinary ones when no
    // distant victim was found. The first unprotected slot is taken, preloaded ones included.
    for (size_t i = 0; i < c->slots.size() && !victim; ++i) {
        tFRAMESLOT* s = c->slots[i];
        if (!s->locks && !s->busy && !s->wanted)
            victim = s;
    }
    if (victim) {
        // Busy protects the slot once the slot lock is released, and key -1 hides the old picture
        // from lookups while it is overwritten.
        InterlockedIncrement(&victim->busy);
        victim->key = -1;
        victim->uses = 0;
        victim->preload = TRUE;
        return victim;
    }
    // Every slot is locked, busy or wanted, so the cache grows rather than disturb one of them.
    ++c->capacity;
    return createSlot(c);
}

// The first non-stale slot holding the key, locked.  Slot lock taken.
tFRAMESLOT* findExact(tFRAMECACHE* c, LONGLONG key)
{
    Lock lock(c->slotLock);
    for (tFRAMESLOT* s : c->slots)
        if (s->key == key && !s->stale) {
            // Raised under the slot lock, so acquireSlot cannot reuse the slot between the match
            // and the return.
            InterlockedIncrement(&s->locks);
            return s;
        }
    return nullptr;
}

// Stale slots qualify here, unlike in findExact, so a scaled picture can be shown until its
// replacement is rendered. The result comes back locked.
tFRAMESLOT* findNearest(tFRAMECACHE* c, const tFRAMEREQUEST* r)
{
    Lock lock(c->slotLock);
    tFRAMESLOT* nearest = nullptr;
    tFRAMESLOT* directed = nullptr;
    LONGLONG bestAbs = 0, bestDirected = 0;
    for (tFRAMESLOT* s : c->slots) {
        // Positive d lies on the requested side. For FRAMECACHE_AFTER with key 100, slots 97 and
        // 110 give -3 and 10: 97 is nearest, but 110 is chosen as the directed match.
        const LONGLONG d = r->mode == FRAMECACHE_AFTER ? s->key - r->key : r->key - s->key;
        const LONGLONG a = d < 0 ? -d : d;
        if (!nearest || a < bestAbs) {
            nearest = s;
            bestAbs = a;
        }
        if (d >= 0 && (!directed || d < bestDirected)) {
            directed = s;
            bestDirected = d;
        }
    }
    tFRAMESLOT* chosen = nearest;
    // With no filled slot on the requested side, the nearest on either side stands in; an empty
    // slot as the final choice means no picture.
    if (r->mode != FRAMECACHE_NEAREST && directed && directed->key != -1)
        chosen = directed;
    if (!chosen || chosen->key == -1)
        return nullptr;
    InterlockedIncrement(&chosen->locks);
    return chosen;
}

// A key already queued keeps its place and its original request, so a key occurs at most once in
// the queue.
void queueRequest(tFRAMECACHE* c, const tFRAMEREQUEST& r)
{
    Lock lock(c->queueLock);
    for (const tFRAMEREQUEST& q : c->queue)
        if (q.key == r.key)
            return;
    if (r.urgent)
        c->queue.push_front(r);
    else
        c->queue.push_back(r);
}

void dropQueue(tFRAMECACHE* c)
{
    Lock lock(c->queueLock);
    c->queue.clear();
}

// Serves the head request of a cache; true when one was served, with
// *notified set when a frame-ready notice went out.
bool serveOne(tFRAMECACHE* c, DWORD elapsed, bool* notified)
{
    *notified = false;
    tFRAMEREQUEST r{};
    bool last = false;
    {
        Lock lock(c->queueLock);
        if (c->queue.empty())
            return false;
        // The request leaves the queue before it is rendered; last records whether this emptied
        // the queue, which later forces a notice.
        r = c->queue.front();
        c->queue.pop_front();
        last = c->queue.empty();
    }
    tFRAMESLOT* slot = nullptr;
    {
        Lock lock(c->slotLock);
        slot = acquireSlot(c, r.preload);
    }
    if (!slot)
        return false;
    c->rendering = r.key;
    slot->wanted = TRUE;
    // Rendering runs without the slot lock, so lookups go on meanwhile; the busy count keeps the
    // slot from being reused. A missing render callback counts as a failure.
    const BOOL ok = c->render ? c->render(c->renderUser, r.key, slot->dib, slot->bits, r.user) : FALSE;
    if (ok) {
        {
            Lock lock(c->slotLock);
            // Set again because a commit during the render sees key -1 and clears the flag;
            // without it the fresh frame could be evicted at once.
            slot->wanted = TRUE;
            InterlockedDecrement(&slot->busy);
            // Key and stale flag change under one lock, so a lookup sees either no match or a
            // finished picture.
            slot->key = r.key;
            slot->preload = r.preload != 0;
            slot->stale = FALSE;
        }
        // With minInterval 100 and 40 ms elapsed, nothing is sent unless this request emptied the
        // queue.
        if (c->ready && !c->waiting && (elapsed > c->minInterval || last)) {
            c->ready(c->readyUser);
            *notified = true;
        }
    } else {
        YqDibSet(slot->dib, slot->bits, nullptr, nullptr, 0.0f, 1.0f, 0.0f, 0.0f, 3);
        {
            Lock lock(c->slotLock);
            InterlockedDecrement(&slot->busy);
        }
        // The key is written before the count rises, so a waiter that sees a new count also finds
        // the key it belongs to.
        c->failedKey = r.key;
        InterlockedIncrement(&c->failures);
    }
    c->rendering = -1;
    return true;
}

// Service passes: every registered cache one request per pass, in turn,
// until a pass serves nothing or a command arrives.
void servePasses()
{
    for (;;) {
        bool served = false;
        {
            // Held for the whole pass, render callbacks included, so the registry cannot change
            // under the loop.
            Lock lock(g_worker.registryLock);
            for (Registered& entry : g_worker.registry) {
                const DWORD now = YqGetMillisec();
                DWORD elapsed = 0;
                // Tick 0 starts a new interval: first service at 1000 yields elapsed 0, and one at
                // 1300 yields 300. A notice resets it to 0.
                if (entry.tick == 0)
                    entry.tick = now;
                else
                    elapsed = now - entry.tick;
                bool notified = false;
                if (serveOne(entry.cache, elapsed, &notified))
                    served = true;
                if (notified)
                    entry.tick = 0;
            }
        }
        // Commands are checked between passes, so a pause may have to wait for one request of each
        // cache.
        if (!served || commandWaiting())
            return;
    }
}

DWORD WINAPI workerMain(void*)
{
    // Gives render callbacks a multithreaded COM apartment on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DWORD command = kNone;
    bool haveCommand = false;
    for (;;) {
        // A command already taken is handled without waiting, since its signal may have merged
        // with an earlier one.
        if (!haveCommand) {
            WaitForSingleObject(g_worker.wake, INFINITE);
            command = takeCommand();
        }
        haveCommand = false;
        if (command == kQuit)
            break;
        if (command == kResume) {
            g_worker.paused = 0;
            // A resume looks for the next command before serving, so a resume followed directly by
            // a pause starts no render.
            command = takeCommand();
            haveCommand = true;
            if (command == kNone) {
                haveCommand = false;
                servePasses();
            }
            continue;
        }
        if (command == kPause) {
            g_worker.paused = 1;
            // The acknowledgement releases FrameCacheThread_Pause. It is given here, outside any
            // pass, so no render is under way when the pauser continues.
            InterlockedIncrement(&g_worker.pauseAcks);
            // Commands posted behind the pause are taken at once.
            command = takeCommand();
            haveCommand = command != kNone;
            continue;
        }
        // A plain wake; a paused worker serves nothing.
        if (!g_worker.paused)
            servePasses();
        // Commands that came in while serving.
        command = takeCommand();
        haveCommand = command != kNone;
    }
    // Balances only a successful initialisation, which includes S_FALSE.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

}  // namespace

// ---- the thread ----

HRESULT FrameCacheThread_Start(void)
{
    ensureLocks();
    if (g_worker.thread)
        return S_OK;
    g_worker.starter = GetCurrentThreadId();
    // Created signalled, so the new worker makes a first round without waiting for a request.
    g_worker.wake = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    if (!g_worker.wake)
        return E_OUTOFMEMORY;
    g_worker.paused = 0;
    // Reset before the thread exists, so that no acknowledgement can be lost.
    g_worker.pauseTickets = g_worker.pauseAcks = 0;
    g_worker.thread = CreateThread(nullptr, 0, workerMain, nullptr, 0, &g_worker.threadId);
    if (!g_worker.thread) {
        CloseHandle(g_worker.wake);
        g_worker.wake = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void FrameCacheThread_Stop(void)
{
    ensureLocks();
    if (!g_worker.thread)
        return;
    {
        Lock lock(g_worker.commandLock);
        // Quit goes to the front and overtakes pending commands; a pass in progress still finishes
        // first.
        g_worker.commands.push_front(kQuit);
    }
    SetEvent(g_worker.wake);
    // Must not be called on the worker, which would wait for its own end.
    WaitForSingleObject(g_worker.thread, INFINITE);
    CloseHandle(g_worker.thread);
    CloseHandle(g_worker.wake);
    g_worker.thread = nullptr;
    g_worker.wake = nullptr;
    g_worker.threadId = 0;
    g_worker.paused = 0;
    Lock lock(g_worker.commandLock);
    // Leftover commands would otherwise be obeyed by the next worker.
    g_worker.commands.clear();
}

BOOL FrameCacheThread_IsRunning(void) { return g_worker.thread != nullptr; }

HRESULT FrameCacheThread_PostCommand(DWORD command)
{
    ensureLocks();
    if (command < kResume || command > kQuit)
        return E_INVALIDARG;
    try {
        Lock lock(g_worker.commandLock);
        if (command == kQuit)
            g_worker.commands.push_front(command);
        else
            g_worker.commands.push_back(command);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // Without a worker the command just stays queued until one is started.
    if (g_worker.wake)
        SetEvent(g_worker.wake);
    return S_OK;
}

// Waits until the worker has carried out this pause; at once without a
// worker, or on the worker itself.
void FrameCacheThread_Pause(void)
{
    if (!g_worker.thread || onWorker())
        return;
    // Each pause waits for its own number: with ticket 5 and 4 acknowledgements the difference is
    // -1 and the wait goes on; at 5 it is 0 and ends.
    const LONG ticket = InterlockedIncrement(&g_worker.pauseTickets);
    if (FAILED(FrameCacheThread_PostCommand(kPause)))
        return;
    // Waiting one millisecond on the thread handle paces the loop and also ends it if the worker
    // exits.
    while (g_worker.pauseAcks - ticket < 0 && WaitForSingleObject(g_worker.thread, 1) == WAIT_TIMEOUT) {
    }
}

// Pauses do not nest: the worker keeps a single flag, so one resume ends the pause however many
// came before.
void FrameCacheThread_Resume(void)
{
    if (g_worker.thread && !onWorker())
        FrameCacheThread_PostCommand(kResume);
}

void FrameCacheThread_Signal(void)
{
    if (g_worker.wake)
        SetEvent(g_worker.wake);
}

// ---- caches ----

HRESULT FrameCache_Create(tFRAMECACHE** out, LONG capacity)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ensureLocks();
    tFRAMECACHE* c = new (std::nothrow) tFRAMECACHE();
    if (!c)
        return E_OUTOFMEMORY;
    InitializeCriticalSection(&c->queueLock);
    InitializeCriticalSection(&c->slotLock);
    InitializeCriticalSection(&c->wantedLock);
    c->capacity = capacity;
    c->owner = GetCurrentThreadId();
    try {
        Lock lock(g_worker.registryLock);
        // Registration comes last because the worker may visit the cache as soon as it is listed,
        // and needs its locks ready.
        g_worker.registry.push_back({c, 0});
    } catch (...) {
        DeleteCriticalSection(&c->queueLock);
        DeleteCriticalSection(&c->slotLock);
        DeleteCriticalSection(&c->wantedLock);
        delete c;
        return E_OUTOFMEMORY;
    }
    *out = c;
    return S_OK;
}

void FrameCache_Destroy(tFRAMECACHE* c, volatile LONG* busyWord)
{
    if (!c)
        return;
    c->owner = GetCurrentThreadId();
    // Close the cache against stores; a store in progress ends first.
    if (busyWord) {
        for (;;) {
            // Free becomes closed, and an already closed word ends the loop too. Only a running
            // store causes a retry, every 10 ms.
            const LONG old = InterlockedCompareExchange(busyWord, FRAMECACHE_CLOSED, FRAMECACHE_FREE);
            if (old != FRAMECACHE_STORING)
                break;
            Sleep(10);
        }
    }
    // After the pause the worker holds no pointer to this cache; once unregistered it cannot find
    // it again, so the worker can resume for the others.
    FrameCacheThread_Pause();
    {
        Lock lock(g_worker.registryLock);
        auto& r = g_worker.registry;
        r.erase(std::remove_if(r.begin(), r.end(), [c](const Registered& e) { return e.cache == c; }), r.end());
    }
    FrameCacheThread_Resume();
    // Slots are freed whatever their lock count, so callers must have released their frames by
    // now.
    for (tFRAMESLOT* s : c->slots)
        freeSlot(s);
    c->slots.clear();
    DeleteCriticalSection(&c->queueLock);
    DeleteCriticalSection(&c->slotLock);
    DeleteCriticalSection(&c->wantedLock);
    delete c;
}

tFRAMECACHE* FrameCache_SetCallbacks(tFRAMECACHE* c, FRAMERENDERPROC render, void* renderUser, FRAMEREADYPROC ready,
                                     void* readyUser, DWORD minIntervalMs)
{
    if (!c)
        return nullptr;
    // These fields are written without a lock, so set them before queueing requests.
    c->render = render;
    c->renderUser = renderUser;
    c->ready = ready;
    c->readyUser = readyUser;
    c->minInterval = minIntervalMs;
    return c;
}

void FrameCache_GetFrameSize(tFRAMECACHE* c, SIZE* out)
{
    if (c && out)
        *out = c->size;
}

void FrameCache_SetCapacity(tFRAMECACHE* c, LONG capacity)
{
    if (c) {
        Lock lock(c->slotLock);
        // Lowering the capacity frees nothing by itself; surplus slots remain until a change of
        // frame size trims them.
        c->capacity = capacity;
    }
}

void FrameCache_SetFrameSize(tFRAMECACHE* c, SIZE size)
{
    if (!c || (c->size.cx == size.cx && c->size.cy == size.cy) || size.cx <= 0 || size.cy <= 0)
        return;
    c->size = size;
    // The slot lock alone would not do: the worker writes into slot pictures without holding it.
    FrameCacheThread_Pause();
    dropQueue(c);
    {
        Lock lock(c->slotLock);
        std::vector<tFRAMESLOT*> kept;
        // With 12 slots and capacity 10, the last two go unless locked; a negative capacity counts
        // as 0.
        const size_t keep = std::min(c->slots.size(), (size_t)(c->capacity > 0 ? c->capacity : 0));
        for (size_t i = 0; i < c->slots.size(); ++i) {
            tFRAMESLOT* s = c->slots[i];
            BITMAPINFOHEADER* dib = nullptr;
            if (i >= keep || FAILED(YqDibAlloc(&dib, YQPIXEL_RGB555, size.cx, size.cy, nullptr, 0, 1)) || !dib) {
                // Beyond the capacity, or no room for the new picture: a
                // slot nobody holds goes; a held one keeps its picture, empty.
                if (!s->locks) {
                    freeSlot(s);
                    continue;
                }
                s->key = -1;
                kept.push_back(s);
                continue;
            }
            void* bits = slotBits(dib);
            if (s->key != -1) {
                YqDibCopy(dib, bits, nullptr, nullptr, s->dib, s->bits, nullptr, nullptr, 2);
                // Stale makes exact lookups miss, so the frame is rendered anew at the new size,
                // while nearest lookups can still show the copy.
                s->stale = TRUE;
            }
            YqDibFree(s->dib, 0);
            s->dib = dib;
            s->bits = bits;
            kept.push_back(s);
        }
        c->slots.swap(kept);
    }
    c->focus = -1;
    c->rendering = -1;
    FrameCacheThread_Resume();
}

void FrameCache_Invalidate(tFRAMECACHE* c)
{
    if (!c)
        return;
    // Without the pause, a render in progress could publish its old picture after the keys were
    // cleared.
    FrameCacheThread_Pause();
    dropQueue(c);
    {
        Lock lock(c->slotLock);
        // Only the keys go; slots and their memory stay for reuse.
        for (tFRAMESLOT* s : c->slots)
            s->key = -1;
    }
    c->focus = -1;
    c->rendering = -1;
    FrameCacheThread_Resume();
}

HRESULT FrameCache_AddWanted(tFRAMECACHE* c, const tFRAMEREQUEST* r)
{
    if (!c || !r)
        return E_INVALIDARG;
    // Preloads leave the focus alone, so reading ahead does not shift what counts as far away.
    if (!r->preload)
        c->focus = r->key;
    try {
        Lock lock(c->wantedLock);
        // Urgent requests reverse among themselves: adding A and then B puts B first. Nothing is
        // rendered until the list is committed.
        if (r->urgent)
            c->wanted.push_front(*r);
        else
            c->wanted.push_back(*r);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT FrameCache_CommitWanted(tFRAMECACHE* c)
{
    if (!c)
        return E_INVALIDARG;
    Lock wantedLock(c->wantedLock);
    HRESULT hr = S_OK;
    {
        Lock slotLock(c->slotLock);
        const LONG wanted = (LONG)c->wanted.size();
        // Leaves at least eight slots beyond the wanted frames: 20 wanted with capacity 25 raises
        // it to 28, while capacity 40 stays.
        if (wanted + 8 >= c->capacity)
            c->capacity = wanted + 8;
        // Each commit replaces the earlier queue, so frames no longer wanted are not rendered.
        dropQueue(c);
        for (tFRAMESLOT* s : c->slots) {
            s->wanted = FALSE;
            for (const tFRAMEREQUEST& w : c->wanted)
                if (w.key == s->key) {
                    // Protects the slot from ordinary eviction until a later commit clears the
                    // flag.
                    s->wanted = TRUE;
                    break;
                }
        }
        try {
            for (const tFRAMEREQUEST& w : c->wanted) {
                bool held = false;
                for (tFRAMESLOT* s : c->slots)
                    if (s->key == w.key && !s->stale) {
                        held = true;
                        break;
                    }
                if (!held && w.key != c->rendering)
                    queueRequest(c, w);
            }
        } catch (...) {
            hr = E_OUTOFMEMORY;
        }
    }
    FrameCacheThread_Signal();
    // Emptied even after a failure, so the next list starts afresh.
    c->wanted.clear();
    return hr;
}

// Returns 1 when there is no picture. SUCCEEDED accepts that value, so callers must compare with
// S_OK or test *out.
HRESULT FrameCache_GetFrame(tFRAMECACHE* c, const tFRAMEREQUEST* r, tFRAMESLOT** out, BOOL wait)
{
    if (!c || !r || !out)
        return E_INVALIDARG;
    *out = nullptr;
    InterlockedIncrement(&c->lookups);
    // Modes other than exact take what is there and never wait.
    if (r->mode != FRAMECACHE_EXACT) {
        tFRAMESLOT* s = findNearest(c, r);
        if (!s)
            return 1;
        ++s->uses;
        *out = s;
        return S_OK;
    }
    if (tFRAMESLOT* s = findExact(c, r->key)) {
        InterlockedIncrement(&c->hits);
        ++s->uses;
        *out = s;
        return S_OK;
    }
    InterlockedIncrement(&c->misses);
    // The worker cannot wait here, since it is the one that would have to render the frame.
    if (!wait || !FrameCacheThread_IsRunning() || onWorker())
        return 1;
    if (!r->preload)
        c->focus = r->key;
    // Read before queueing, so that a failure arriving right after the request is still noticed.
    const LONG failuresBefore = c->failures;
    try {
        queueRequest(c, *r);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    InterlockedExchange(&c->waiting, 1);
    FrameCacheThread_Signal();
    const DWORD start = GetTickCount();
    tFRAMESLOT* s = nullptr;
    // A failure of another key changes the count but does not end the wait. The unsigned tick
    // difference stays right when GetTickCount wraps.
    while (!(s = findExact(c, r->key))) {
        // The render of this key failed, or it takes too long: no picture.
        if ((c->failures != failuresBefore && c->failedKey == r->key) || GetTickCount() - start > kWaitBoundMs)
            break;
        Sleep(10);
        FrameCacheThread_Signal();
    }
    if (s) {
        ++s->uses;
        *out = s;
        if (c->ready)
            c->ready(c->readyUser);
    }
    InterlockedExchange(&c->waiting, 0);
    return s ? S_OK : 1;
}

HRESULT FrameCache_ReleaseFrame(tFRAMECACHE* c, tFRAMESLOT* slot)
{
    if (!c || !slot)
        return E_INVALIDARG;
    Lock lock(c->slotLock);
    // A release too many is undone, leaving the count at 0, and reported as an error.
    if (InterlockedDecrement(&slot->locks) < 0) {
        InterlockedIncrement(&slot->locks);
        return E_INVALIDARG;
    }
    return S_OK;
}

namespace {

// Gives the busy word its value from before a store back, unless the cache
// was closed meanwhile; on every path out of a store.
class StoreGuard {
public:
    // A null word falls back to local_, which reads free, so the store proceeds. local_ must stay
    // declared before word_ and old_, because members are initialised in declaration order.
    StoreGuard(volatile LONG* word) : word_(word ? word : &local_) { old_ = InterlockedExchange(word_, FRAMECACHE_STORING); }
    // A word found closed is restored to closed, so the guard does not reopen a destroyed cache.
    ~StoreGuard() { InterlockedCompareExchange(word_, old_, FRAMECACHE_STORING); }
    bool free() const { return old_ == FRAMECACHE_FREE; }

private:
    volatile LONG local_ = FRAMECACHE_FREE;
    volatile LONG* word_;
    LONG old_;
};

}  // namespace

HRESULT FrameCache_StoreFrame(tFRAMECACHE* c, volatile LONG* busyWord, LONGLONG key, const BITMAPINFOHEADER* header,
                              const void* bits, const RECT* sourceRect, BOOL notify)
{
    StoreGuard guard(busyWord);
    // The word is tested before the cache is touched, because a closed word means the cache may be
    // gone; the word itself must outlive the cache.
    if (!guard.free() || !c)
        return 1;
    if (!header || !bits)
        return E_INVALIDARG;
    if (tFRAMESLOT* s = findExact(c, key)) {
        // Only presence matters here, so the lock taken by findExact is given back and the
        // existing picture is kept.
        InterlockedDecrement(&s->locks);
        return S_OK;
    }
    {
        Lock lock(c->slotLock);
        tFRAMESLOT* s = acquireSlot(c, FALSE);
        if (!s)
            return E_OUTOFMEMORY;
        // The copy is made under the slot lock and before the key is set, so lookups cannot find a
        // partial picture.
        YqDibCopy(s->dib, s->bits, nullptr, nullptr, header, bits, sourceRect, nullptr, 3);
        InterlockedDecrement(&s->busy);
        s->key = key;
        s->preload = FALSE;
        s->stale = FALSE;
    }
    // Sent after the slot lock is released, so the callback does not hold up the worker or other
    // lookups.
    if (notify && c->ready)
        c->ready(c->readyUser);
    return S_OK;
}

HRESULT FrameCache_CheckThread(tFRAMECACHE*) { return S_OK; }

void FrameCache_GetStats(tFRAMECACHE* c, tFRAMECACHESTATS* out)
{
    if (!c || !out)
        return;
    Lock lock(c->slotLock);
    out->lookups = c->lookups;
    out->hits = c->hits;
    out->misses = c->misses;
    out->reuses = c->reuses;
    out->creations = c->creations;
    out->capacity = c->capacity;
    out->slots = (LONG)c->slots.size();
}

LONG FrameCache_GetQueuedCount(tFRAMECACHE* c)
{
    if (!c)
        return 0;
    // Counts committed requests only, neither the one being rendered nor those still in the wanted
    // list.
    Lock lock(c->queueLock);
    return (LONG)c->queue.size();
}

LONGLONG FrameCache_GetSlotKey(tFRAMECACHE* c, LONG index, BOOL* stale)
{
    if (!c)
        return -1;
    Lock lock(c->slotLock);
    // An empty slot also yields -1; for a bad index *stale is left untouched.
    if (index < 0 || index >= (LONG)c->slots.size())
        return -1;
    if (stale)
        *stale = c->slots[(size_t)index]->stale;
    return c->slots[(size_t)index]->key;
}
