// queue.cpp - the kernel's locked queue.
//
// The head's first two fields have the layout of an element's links, so
// the ring closes through the head: an empty queue's first and last are the
// head itself.  All link changes happen under the head's critical section;
// waiting happens outside it on the manual-reset event, which is signalled
// while the queue holds elements.  Deleting a queue takes the event out of
// the head before signalling it, so that woken waiters can tell a deleted
// queue from a spurious wake-up.
#include "talunk.h"
#include "common/lock.h"

namespace {

// The links are always reached through the element view of the head, never
// through its first/last names, so that the compiler sees one type for them.
tYQQELM* ring(tYQQHEAD* head) { return reinterpret_cast<tYQQELM*>(head); }
tYQQELM*& firstOf(tYQQHEAD* head) { return ring(head)->next; }
tYQQELM*& lastOf(tYQQHEAD* head) { return ring(head)->prev; }

bool isEmpty(tYQQHEAD* head) { return firstOf(head) == ring(head); }

HANDLE eventOf(tYQQHEAD* head)
{
    return static_cast<HANDLE>(InterlockedCompareExchangePointer(&head->event, nullptr, nullptr));
}

// A head that was never initialised, or has been deleted, has no event (and
// no critical section to enter).
bool usable(tYQQHEAD* head) { return head && eventOf(head); }

void emptyRing(tYQQHEAD* head)
{
    firstOf(head) = ring(head);
    lastOf(head) = ring(head);
}

void linkAfter(tYQQELM* pos, tYQQELM* e)
{
    e->next = pos->next;
    e->prev = pos;
    pos->next->prev = e;
    pos->next = e;
}

void unlinkOnly(tYQQELM* e)
{
    e->prev->next = e->next;
    e->next->prev = e->prev;
}

// Unlinks a queued element, clears its links and resets the event when the
// queue is now empty.  Called under the lock.
void take(tYQQHEAD* head, tYQQELM* e)
{
    unlinkOnly(e);
    e->next = nullptr;
    e->prev = nullptr;
    if (isEmpty(head))
        ResetEvent(head->event);
}

void insertAfter(tYQQHEAD* head, tYQQELM* pos, tYQQELM* e)
{
    linkAfter(pos, e);
    if (firstOf(head) == e && lastOf(head) == e)
        SetEvent(head->event);
}

bool contains(tYQQHEAD* head, tYQQELM* e)
{
    for (tYQQELM* p = firstOf(head); p != ring(head); p = p->next)
        if (p == e)
            return true;
    return false;
}

tYQQELM* removeEnd(tYQQHEAD* head, DWORD timeout, bool fromTail)
{
    if (!usable(head))
        return nullptr;
    EnterCriticalSection(&head->cs);
    tYQQELM* e = fromTail ? lastOf(head) : firstOf(head);
    if (e == ring(head)) {
        HANDLE ev = head->event;
        if (timeout != 0 && ev) {
            LeaveCriticalSection(&head->cs);
            WaitForSingleObject(ev, timeout);
            if (!eventOf(head))
                return nullptr;  // deleted meanwhile: its lock is gone too
            EnterCriticalSection(&head->cs);
            e = fromTail ? lastOf(head) : firstOf(head);
        }
        if (e == ring(head)) {
            LeaveCriticalSection(&head->cs);
            return nullptr;
        }
    }
    take(head, e);
    LeaveCriticalSection(&head->cs);
    return e;
}

tYQQELM* findAndRemove(tYQQHEAD* head, YQQUEUEMATCHPROC match, LONG_PTR user, bool backwards)
{
    if (!usable(head) || !match)
        return nullptr;
    talun::Lock lock(head->cs);
    for (tYQQELM* e = backwards ? lastOf(head) : firstOf(head); e != ring(head);
         e = backwards ? e->prev : e->next) {
        if (match(e, user)) {
            take(head, e);
            return e;
        }
    }
    return nullptr;
}

BOOL moveToEnd(tYQQHEAD* head, tYQQELM* element, bool toTail)
{
    if (!element || !usable(head))
        return FALSE;
    talun::Lock lock(head->cs);
    if (element == (toTail ? lastOf(head) : firstOf(head)) || !contains(head, element))
        return FALSE;
    unlinkOnly(element);
    linkAfter(toTail ? lastOf(head) : ring(head), element);
    return TRUE;
}

}  // namespace

YQEXPORT BOOL YQAPI YqQueueInitialize(tYQQHEAD* head)
{
    if (!head)
        return FALSE;
    if (!head->event) {
        HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ev)
            return FALSE;
        InitializeCriticalSection(&head->cs);
        emptyRing(head);
        InterlockedExchangePointer(&head->event, ev);
        return TRUE;
    }
    talun::Lock lock(head->cs);
    emptyRing(head);
    return TRUE;
}

YQEXPORT void YQAPI YqQueueDelete(tYQQHEAD* head)
{
    if (!head)
        return;
    HANDLE ev = static_cast<HANDLE>(InterlockedExchangePointer(&head->event, nullptr));
    if (!ev)
        return;
    SetEvent(ev);
    CloseHandle(ev);
    // Let a thread that is inside an operation finish first.
    EnterCriticalSection(&head->cs);
    LeaveCriticalSection(&head->cs);
    emptyRing(head);
    DeleteCriticalSection(&head->cs);
}

YQEXPORT void YQAPI YqQueueFlush(tYQQHEAD* head)
{
    if (!usable(head))
        return;
    talun::Lock lock(head->cs);
    emptyRing(head);
    SetEvent(head->event);  // waiters wake and find the queue empty
}

YQEXPORT void YQAPI YqQueueInsert(tYQQHEAD* head, tYQQELM* element)
{
    if (!usable(head) || !element)
        return;
    talun::Lock lock(head->cs);
    insertAfter(head, lastOf(head), element);
}

YQEXPORT void YQAPI YqQueueInsertHead(tYQQHEAD* head, tYQQELM* element)
{
    if (!usable(head) || !element)
        return;
    talun::Lock lock(head->cs);
    insertAfter(head, ring(head), element);
}

YQEXPORT tYQQELM* YQAPI YqQueueRemove(tYQQHEAD* head, DWORD timeout)
{
    return removeEnd(head, timeout, false);
}

YQEXPORT tYQQELM* YQAPI YqQueueRemoveTail(tYQQHEAD* head, DWORD timeout)
{
    return removeEnd(head, timeout, true);
}

YQEXPORT BOOL YQAPI YqQueueWait(tYQQHEAD* head, DWORD timeout)
{
    if (!head)
        return FALSE;
    if (!isEmpty(head))
        return TRUE;
    HANDLE ev = eventOf(head);
    if (timeout == 0 || !ev)
        return FALSE;
    WaitForSingleObject(ev, timeout);
    return eventOf(head) && !isEmpty(head);
}

YQEXPORT tYQQELM* YQAPI YqQueueFindAndRemove(tYQQHEAD* head, YQQUEUEMATCHPROC match, LONG_PTR user)
{
    return findAndRemove(head, match, user, false);
}

YQEXPORT tYQQELM* YQAPI YqQueueFindAndRemoveRev(tYQQHEAD* head, YQQUEUEMATCHPROC match, LONG_PTR user)
{
    return findAndRemove(head, match, user, true);
}

YQEXPORT BOOL YQAPI IsInYqQueue(tYQQHEAD* head, tYQQELM* element)
{
    if (!element || !element->next || !element->prev || !usable(head))
        return FALSE;
    talun::Lock lock(head->cs);
    return contains(head, element);
}

YQEXPORT BOOL YQAPI YqQueueMoveToTail(tYQQHEAD* head, tYQQELM* element)
{
    return moveToEnd(head, element, true);
}

YQEXPORT BOOL YQAPI YqQueueMoveToHead(tYQQHEAD* head, tYQQELM* element)
{
    return moveToEnd(head, element, false);
}
