// renderhelpers.cpp - the track render thread's helpers: threads that take
// part of the work over many tracks (rendering their completed blocks,
// mixing a request's frames), so that a project of many tracks keeps the
// machine's processors busy rather than one or two.  Threads and locks:
// trackrender.h.
//
// A run hands some helpers a count of items and a routine; the items are
// claimed one at a time (an interlocked counter) by the helpers and by the
// calling thread, which does its share and then waits only for the helpers
// that have started: a helper asked to join that has not started by then
// (a loaded machine has not given it a processor yet) is called off, so
// the run never waits for a thread to be scheduled.  Each item is done
// whole by one thread: work that must happen in order (a track's blocks)
// stays in order, and a result that depends only on its item's inputs is
// the same whichever thread made it.
//
// Each helper sleeps on its own condition variable and lock, so that the
// wakes of a run do not all meet on one word.
//
// The threads are made as runs ask for them: a set grows to the helpers a
// run asks, up to one fewer than the processors.
//
// A run asks one helper, and more only as the machine has processors idle
// (the system's idle time over the last tenth of a second or more): on a
// machine that other work keeps busy (a shared build machine running tests
// side by side) a run keeps to two threads rather than adding threads that
// only wait for processors.
#include <new>
#include <objbase.h>
#include "trackrender.h"
#include "common/lock.h"

namespace playback {

namespace {

constexpr LONG kMaxHelpers = 15;
constexpr DWORD kConversionBytes = 0x60000;

enum : LONG { kIdle = 0, kAsked = 1, kRunning = 2 };

}  // namespace

struct Helper {
    Helpers* owner = nullptr;
    LONG index = 0;
    HANDLE thread = nullptr;
    RenderScratch scratch{};
    CRITICAL_SECTION cs;     // a leaf: the helper's sleep against its state
    CONDITION_VARIABLE cv;   // asked to join a run, or quit
    volatile LONG state = kIdle;
};

struct Helpers {
    LONG count = 0;
    Helper helpers[kMaxHelpers];
    volatile LONG quit = 0;
    // The run, written by the caller before it asks any helper to join.
    LONG items = 0;
    HelperWork work = nullptr;
    void* context = nullptr;
    const RenderScratch* shared = nullptr;  // the caller's: project, rate and settings
    volatile LONG next = 0;
    LONG asked = 0;  // the helpers of the run: the first ones of the set
    // Helpers asked and not yet through (or called off).
    volatile LONG pending = 0;
    CRITICAL_SECTION doneCs;     // a leaf: the caller's sleep against pending
    CONDITION_VARIABLE doneCv;   // pending reached 0
};

namespace {

// One set for each client: the render thread's blocks and the mix
// callback's frames run at the same time.  A set serves one run at a time
// (its run lock, tried: a second caller does its work alone meanwhile).
struct Set {
    CRITICAL_SECTION runCs;
    Helpers* helpers = nullptr;
    bool failed = false;   // no helper could be made
    bool stopped = false;  // ended for good
};
Set g_sets[kHelperSets];
INIT_ONCE g_setsOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK initSets(INIT_ONCE*, void*, void**)
{
    for (Set& s : g_sets)
        InitializeCriticalSection(&s.runCs);
    return TRUE;
}

// The processors this process may run on.
LONG processorCount()
{
    DWORD_PTR process = 0, system = 0;
    LONG n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (DWORD_PTR m = process; m; m &= m - 1)
            ++n;
    if (n <= 0) {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        n = (LONG)si.dwNumberOfProcessors;
    }
    return n < 1 ? 1 : n;
}

// The processors the machine left idle, measured over at least 100 ms and
// kept for as long; the whole machine's count before the first measure.
SRWLOCK g_idleLock = SRWLOCK_INIT;    // a leaf: one measure at a time
volatile LONG g_idle = -1;
volatile LONG g_idleStamp = 0;
ULONGLONG g_lastIdle = 0, g_lastTotal = 0;  // under g_idleLock
constexpr DWORD kIdleStretchMs = 100;

ULONGLONG ticks(const FILETIME& f) { return ((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime; }

LONG idleProcessors()
{
    const LONG known = g_idle;
    if (known >= 0 && GetTickCount() - (DWORD)g_idleStamp < kIdleStretchMs)
        return known;
    if (!TryAcquireSRWLockExclusive(&g_idleLock))
        return known < 0 ? 0 : known;
    FILETIME idle{}, kernel{}, user{};
    if (GetSystemTimes(&idle, &kernel, &user)) {
        // The system's kernel time holds its idle time.
        const ULONGLONG i = ticks(idle), total = ticks(kernel) + ticks(user);
        if (g_lastTotal && total > g_lastTotal && i >= g_lastIdle) {
            SYSTEM_INFO si{};
            GetSystemInfo(&si);
            const double share = (double)(i - g_lastIdle) / (double)(total - g_lastTotal);
            InterlockedExchange(&g_idle, (LONG)(share * si.dwNumberOfProcessors));
        } else if (known < 0) {
            InterlockedExchange(&g_idle, processorCount());
        }
        g_lastIdle = i;
        g_lastTotal = total;
    } else if (known < 0) {
        InterlockedExchange(&g_idle, processorCount());
    }
    InterlockedExchange(&g_idleStamp, (LONG)GetTickCount());
    const LONG now = g_idle;
    ReleaseSRWLockExclusive(&g_idleLock);
    return now < 0 ? 0 : now;
}

void claimItems(Helpers& h, RenderScratch* scratch)
{
    for (;;) {
        const LONG i = InterlockedIncrement(&h.next) - 1;
        if (i >= h.items)
            return;
        h.work(i, scratch, h.context);
    }
}

// Wakes the helper if it is asked to the run and has not started.  The
// helper tests its state under its lock before it sleeps: taking the lock
// first makes sure the wake finds it asleep, or finds it yet to test.
void wakeAsked(Helpers& h, LONG i)
{
    if (i >= h.asked)
        return;
    Helper& one = h.helpers[i];
    if (one.state != kAsked)
        return;
    EnterCriticalSection(&one.cs);
    LeaveCriticalSection(&one.cs);
    WakeConditionVariable(&one.cv);
}

// One helper of a run is through, or called off.
void leaveRun(Helpers& h)
{
    if (InterlockedDecrement(&h.pending) == 0) {
        EnterCriticalSection(&h.doneCs);
        LeaveCriticalSection(&h.doneCs);
        WakeConditionVariable(&h.doneCv);
    }
}

DWORD WINAPI helperMain(void* arg)
{
    Helper& me = *static_cast<Helper*>(arg);
    Helpers& h = *me.owner;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        EnterCriticalSection(&me.cs);
        while (!h.quit && me.state != kAsked)
            SleepConditionVariableCS(&me.cv, &me.cs, INFINITE);
        LeaveCriticalSection(&me.cs);
        if (h.quit)
            break;
        // The caller may have called this helper off meanwhile.
        if (InterlockedCompareExchange(&me.state, kRunning, kAsked) != kAsked)
            continue;
        // The wakes of a run spread as a tree: each helper that starts
        // wakes two more, so that no thread pays for every wake.
        wakeAsked(h, 2 * me.index + 2);
        wakeAsked(h, 2 * me.index + 3);
        me.scratch.project = h.shared->project;
        me.scratch.mixRate = h.shared->mixRate;
        me.scratch.filterBelow = h.shared->filterBelow;
        claimItems(h, &me.scratch);
        InterlockedExchange(&me.state, kIdle);
        leaveRun(h);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void freeHelpers(Helpers* h)
{
    InterlockedExchange(&h->quit, 1);
    for (LONG i = 0; i < h->count; ++i) {
        Helper& one = h->helpers[i];
        EnterCriticalSection(&one.cs);
        LeaveCriticalSection(&one.cs);
        WakeConditionVariable(&one.cv);
    }
    for (LONG i = 0; i < h->count; ++i) {
        Helper& one = h->helpers[i];
        WaitForSingleObject(one.thread, INFINITE);
        CloseHandle(one.thread);
        VirtualFree(one.scratch.conversion, 0, MEM_RELEASE);
    }
    for (Helper& one : h->helpers)
        DeleteCriticalSection(&one.cs);
    DeleteCriticalSection(&h->doneCs);
    delete h;
}

// The most helpers a set may have: one fewer than the processors, so that
// with the calling thread every processor has one.
LONG helperCap()
{
    static volatile LONG cap = -1;
    LONG n = cap;
    if (n < 0) {
        n = processorCount() - 1;
        if (n > kMaxHelpers)
            n = kMaxHelpers;
        InterlockedExchange(&cap, n);
    }
    return n;
}

// The set's helpers, grown to the number a run asks for (at most the cap)
// with the set's run lock held: the threads are made as runs ask for them,
// so that a project of two tracks makes one or two, not one for each
// processor.  Null when the set is stopped or none could be made.
Helpers* start(Set& set, LONG want)
{
    if (set.stopped || set.failed)
        return nullptr;
    Helpers* h = set.helpers;
    if (!h) {
        h = new (std::nothrow) Helpers();
        if (!h) {
            set.failed = true;
            return nullptr;
        }
        InitializeCriticalSection(&h->doneCs);
        InitializeConditionVariable(&h->doneCv);
        for (Helper& one : h->helpers) {
            InitializeCriticalSection(&one.cs);
            InitializeConditionVariable(&one.cv);
            one.owner = h;
            one.index = (LONG)(&one - h->helpers);
        }
        set.helpers = h;
    }
    const LONG cap = helperCap();
    if (want > cap)
        want = cap;
    while (h->count < want) {
        Helper& one = h->helpers[h->count];
        one.scratch.conversion = static_cast<BYTE*>(
            VirtualAlloc(nullptr, kConversionBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!one.scratch.conversion)
            break;
        one.scratch.conversionBytes = kConversionBytes;
        one.thread = CreateThread(nullptr, 0, helperMain, &one, 0, nullptr);
        if (!one.thread) {
            VirtualFree(one.scratch.conversion, 0, MEM_RELEASE);
            one.scratch.conversion = nullptr;
            one.scratch.conversionBytes = 0;
            break;
        }
        ++h->count;
    }
    if (h->count == 0 && want > 0) {
        // Not one could be made: the set's callers work alone from now on.
        set.helpers = nullptr;
        set.failed = true;
        freeHelpers(h);
        return nullptr;
    }
    return h;
}

void runAlone(LONG items, HelperWork work, void* context, RenderScratch* own)
{
    for (LONG i = 0; i < items; ++i)
        work(i, own, context);
}

}  // namespace

LONG RenderHelpers_Count(int set)
{
    if (set < 0 || set >= kHelperSets)
        return 0;
    InitOnceExecuteOnce(&g_setsOnce, initSets, nullptr, nullptr);
    Set& s = g_sets[set];
    if (!TryEnterCriticalSection(&s.runCs))
        return 0;  // another caller's run: this one works alone
    const LONG n = s.stopped || s.failed ? 0 : helperCap();
    LeaveCriticalSection(&s.runCs);
    return n;
}

void RenderHelpers_Begin(HelperRun* run, int set, LONG items, HelperWork work, void* context, RenderScratch* own,
                         LONG helpers)
{
    *run = HelperRun{set, nullptr, 0, work ? items : 0, work, context, own};
    // A run of one item, or one that asks no helper, is done by the caller
    // alone at its end.
    if (items <= 1 || !work || helpers <= 0 || set < 0 || set >= kHelperSets)
        return;
    InitOnceExecuteOnce(&g_setsOnce, initSets, nullptr, nullptr);
    Set& s = g_sets[set];
    if (!TryEnterCriticalSection(&s.runCs))
        return;
    // As many helpers as asked for, as there are items beyond the caller's
    // own, and as the machine has processors idle (and one more).
    LONG ask = items - 1 < helpers ? items - 1 : helpers;
    const LONG idle = idleProcessors();
    if (ask > idle + 1)
        ask = idle + 1;
    Helpers* h = start(s, ask);
    if (!h) {
        LeaveCriticalSection(&s.runCs);
        return;
    }
    if (ask > h->count)
        ask = h->count;
    h->items = items;
    h->work = work;
    h->context = context;
    h->shared = own;
    h->next = 0;
    h->pending = ask;
    h->asked = ask;
    run->helpers = h;
    run->asked = ask;
    for (LONG i = 0; i < ask; ++i)
        InterlockedExchange(&h->helpers[i].state, kAsked);
    // The caller wakes the first two; they wake the others (helperMain).
    wakeAsked(*h, 0);
    wakeAsked(*h, 1);
}

void RenderHelpers_End(HelperRun* run)
{
    Helpers* h = run->helpers;
    if (!h) {
        runAlone(run->items, run->work, run->context, run->own);
        return;
    }
    claimItems(*h, run->own);
    // The helpers that have not started are called off; those that run are
    // waited for.
    for (LONG i = 0; i < run->asked; ++i)
        if (InterlockedCompareExchange(&h->helpers[i].state, kIdle, kAsked) == kAsked)
            leaveRun(*h);
    EnterCriticalSection(&h->doneCs);
    while (h->pending > 0)
        SleepConditionVariableCS(&h->doneCv, &h->doneCs, INFINITE);
    LeaveCriticalSection(&h->doneCs);
    run->helpers = nullptr;
    LeaveCriticalSection(&g_sets[run->set].runCs);
}

void RenderHelpers_Run(int set, LONG items, HelperWork work, void* context, RenderScratch* own, LONG helpers)
{
    HelperRun run;
    RenderHelpers_Begin(&run, set, items, work, context, own, helpers);
    RenderHelpers_End(&run);
}

void RenderHelpers_ForEachScratch(int set, void (*f)(RenderScratch* scratch, void* context), void* context)
{
    if (set < 0 || set >= kHelperSets || !f)
        return;
    InitOnceExecuteOnce(&g_setsOnce, initSets, nullptr, nullptr);
    talun::Lock lock(g_sets[set].runCs);
    Helpers* h = g_sets[set].helpers;
    for (LONG i = 0; h && i < h->count; ++i)
        f(&h->helpers[i].scratch, context);
}

void RenderHelpers_Stop(void)
{
    InitOnceExecuteOnce(&g_setsOnce, initSets, nullptr, nullptr);
    for (Set& s : g_sets) {
        talun::Lock lock(s.runCs);
        // Stopped for good: a mix callback after this (the engine's last
        // requests at shut-down) works alone.
        Helpers* h = s.helpers;
        s.helpers = nullptr;
        s.stopped = true;
        if (h)
            freeHelpers(h);
    }
}

}  // namespace playback
