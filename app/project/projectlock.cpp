// projectlock.cpp - the document's reader/writer lock.
//
// Shared mode: up to 16 threads at a time, each with its own recursion
// count in a slot.  A thread that already holds the shared lock may take it
// again while a writer waits; a new reader backs off completely (gives its
// holder count back and sleeps) while a writer holds or waits for the lock.
// The document's lock-free thread reads without locking, so its shared
// Lock and Unlock change nothing.
//
// Exclusive mode: one thread at a time, nested acquisitions counted.  The
// writer waits until every reader but itself has left; it never enters
// while a reader holds the lock.  A reader that runs out of attempts gives
// up with YQ_E_CANCELLED, which its caller checks (it skips its pass).
// Long waits are reported on the debug output, never passed silently.
#include "projectinternal.h"
#include <stdio.h>
#include "talunk/debug.h"

namespace {

// The caller's slot (inside csLock), or null.
YQPROJECTLOCKSLOT* findSlot(YQPROJECT* doc, DWORD me)
{
    for (auto& slot : doc->aSharedSlots)
        if (slot.idThread == me)
            return &slot;
    return nullptr;
}

LONG ownSharedCount(YQPROJECT* doc, DWORD me)
{
    EnterCriticalSection(&doc->csLock);
    YQPROJECTLOCKSLOT* slot = findSlot(doc, me);
    LONG n = slot ? slot->cCount : 0;
    LeaveCriticalSection(&doc->csLock);
    return n;
}

void debugLine(const char* format, unsigned long a, long b)
{
    char text[160];
    snprintf(text, sizeof(text), format, a, b);
    YqDebugString(text, TRUE, YQDEBUG_TARGET_LOG);
}

void sleepMs(LONG ms) { Sleep(ms > 0 ? (DWORD)ms : 0); }

HRESULT lockExclusive(YQPROJECT* doc, DWORD me)
{
    if (doc->idExclusiveOwner == me) {
        InterlockedIncrement(&doc->cExclusive);
        return S_OK;
    }
    LONG attempts = doc->cLockRetries;
    // Another thread's writes end first.
    while (InterlockedCompareExchange(&doc->cExclusive, 1, 0) != 0) {
        sleepMs(doc->msLockSleep / 2);
        if (--attempts <= 0) {
            debugLine("Project lock: thread %lu still waits for the writer %ld", me, (long)doc->idExclusiveOwner);
            attempts = doc->cLockRetries;
        }
    }
    doc->idExclusiveOwner = me;
    // Then every reader but this thread leaves.
    attempts = doc->cLockRetries;
    for (;;) {
        LONG others = doc->cSharedHolders - ownSharedCount(doc, me);
        if (others <= 0)
            break;
        sleepMs(doc->msLockSleep / 2);
        if (--attempts <= 0) {
            debugLine("Project lock: writer %lu still waits for %ld readers", me, others);
            attempts = doc->cLockRetries;
        }
    }
    return S_OK;
}

HRESULT lockShared(YQPROJECT* doc, DWORD me)
{
    LONG attempts = doc->cLockRetries;
    while (attempts-- > 0) {
        InterlockedIncrement(&doc->cSharedHolders);
        EnterCriticalSection(&doc->csLock);
        bool claimed = false;
        YQPROJECTLOCKSLOT* slot = findSlot(doc, me);
        if (!slot) {
            slot = findSlot(doc, 0);
            if (slot) {
                slot->idThread = me;
                claimed = true;
            }
        }
        // A writer that holds or waits shuts new readers out; a reader that
        // holds already, or the writer itself, may nest.
        bool ok = slot && !(doc->cExclusive > 0 && slot->cCount == 0 && doc->idExclusiveOwner != me);
        if (ok) {
            ++slot->cCount;
            LeaveCriticalSection(&doc->csLock);
            return S_OK;
        }
        if (claimed)
            slot->idThread = 0;
        LeaveCriticalSection(&doc->csLock);
        if (InterlockedDecrement(&doc->cSharedHolders) < 0)
            InterlockedExchange(&doc->cSharedHolders, 0);
        sleepMs(doc->msLockSleep);
    }
    debugLine("Project lock: reader %lu gave up after %ld attempts", me, doc->cLockRetries);
    return YQ_E_CANCELLED;
}

}  // namespace

HRESULT Project_Lock(YQPROJECT* doc, BOOL fExclusive)
{
    if (!doc)
        return S_OK;
    const DWORD me = GetCurrentThreadId();
    if (fExclusive)
        return lockExclusive(doc, me);
    if (doc->idLockFreeThread == me)
        return S_OK;
    return lockShared(doc, me);
}

HRESULT Project_Unlock(YQPROJECT* doc, BOOL fExclusive)
{
    if (!doc)
        return S_OK;
    const DWORD me = GetCurrentThreadId();
    if (fExclusive) {
        if (doc->idExclusiveOwner != me)
            return S_FALSE;  // not this thread's: a stray unlock changes nothing
        // Only the owner changes a count above 0.  The owner's id is cleared
        // before the count reaches 0, so that the next writer's id, written
        // after it takes the count, is never overwritten.
        if (doc->cExclusive > 1) {
            InterlockedDecrement(&doc->cExclusive);
        } else {
            doc->idExclusiveOwner = 0;
            InterlockedExchange(&doc->cExclusive, 0);
        }
        return S_OK;
    }
    if (doc->idLockFreeThread == me)
        return S_OK;
    EnterCriticalSection(&doc->csLock);
    YQPROJECTLOCKSLOT* slot = findSlot(doc, me);
    bool held = slot && slot->cCount > 0;
    if (held && --slot->cCount <= 0) {
        slot->cCount = 0;
        slot->idThread = 0;
    }
    LeaveCriticalSection(&doc->csLock);
    if (!held)
        return S_FALSE;  // an unlock without a hold changes nothing
    if (InterlockedDecrement(&doc->cSharedHolders) < 0)
        InterlockedExchange(&doc->cSharedHolders, 0);
    return S_OK;
}

BOOL Project_IsLockFreeThread(YQPROJECT* doc)
{
    return doc && doc->idLockFreeThread == GetCurrentThreadId();
}

DWORD Project_SetLockFreeThread(YQPROJECT* doc, DWORD idThread)
{
    if (!doc)
        return 0;
    DWORD previous = doc->idLockFreeThread;
    doc->idLockFreeThread = idThread;
    return previous;
}
