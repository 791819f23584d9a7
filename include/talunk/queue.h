/* talunk/queue.h - the kernel's locked queue: an intrusive doubly linked
 * ring with its own critical section and a manual-reset event that is
 * signalled while the queue holds elements. */
#ifndef TALUNK_QUEUE_H
#define TALUNK_QUEUE_H

#include "talunk/base.h"

/* The two links at the start of the caller's element record; both are null
 * while the element has never been queued. */
typedef struct tYQQELM {
    struct tYQQELM* next;   /* towards the last element (the head after it) */
    struct tYQQELM* prev;   /* towards the first element (the head before it) */
} tYQQELM;

/* The queue head, allocated by the caller and zero-filled before the first
 * YqQueueInitialize.  Its first two fields have the layout of an element's
 * links, so the ring closes through the head. */
typedef struct tYQQHEAD {
    tYQQELM* first;         /* first element, or the head itself when empty */
    tYQQELM* last;          /* last element, or the head itself when empty */
    CRITICAL_SECTION cs;    /* guards the links */
    HANDLE event;           /* signalled while not empty; null before initialisation and after deletion */
} tYQQHEAD;

/* Match function of the searches: non-zero for the element wanted. */
typedef BOOL (YQAPI *YQQUEUEMATCHPROC)(tYQQELM* element, LONG_PTR user);

/* Creates the event and critical section (when there is no event yet) and
 * empties the ring; TRUE, or FALSE when the event cannot be created. */
YQEXPORT BOOL YQAPI YqQueueInitialize(tYQQHEAD* head);
/* Wakes every waiter and retires the queue; the elements are not touched. */
YQEXPORT void YQAPI YqQueueDelete(tYQQHEAD* head);
/* Empties the ring without touching the elements and signals the event. */
YQEXPORT void YQAPI YqQueueFlush(tYQQHEAD* head);
/* Links the element last. */
YQEXPORT void YQAPI YqQueueInsert(tYQQHEAD* head, tYQQELM* element);
/* Links the element first. */
YQEXPORT void YQAPI YqQueueInsertHead(tYQQHEAD* head, tYQQELM* element);
/* Unlinks and returns the first element, waiting up to the time-out when
 * empty; null when none. */
YQEXPORT tYQQELM* YQAPI YqQueueRemove(tYQQHEAD* head, DWORD timeout);
/* The same from the last element. */
YQEXPORT tYQQELM* YQAPI YqQueueRemoveTail(tYQQHEAD* head, DWORD timeout);
/* TRUE when the queue holds an element, after waiting up to the time-out. */
YQEXPORT BOOL YQAPI YqQueueWait(tYQQHEAD* head, DWORD timeout);
/* Unlinks and returns the first element (from the first on) that matches; null when none. */
YQEXPORT tYQQELM* YQAPI YqQueueFindAndRemove(tYQQHEAD* head, YQQUEUEMATCHPROC match, LONG_PTR user);
/* The same searching from the last element backwards. */
YQEXPORT tYQQELM* YQAPI YqQueueFindAndRemoveRev(tYQQHEAD* head, YQQUEUEMATCHPROC match, LONG_PTR user);
/* TRUE when the element is linked into this queue. */
YQEXPORT BOOL YQAPI IsInYqQueue(tYQQHEAD* head, tYQQELM* element);
/* Moves a queued element to the end; FALSE when not queued or already last. */
YQEXPORT BOOL YQAPI YqQueueMoveToTail(tYQQHEAD* head, tYQQELM* element);
/* Moves a queued element to the front; FALSE when not queued or already first. */
YQEXPORT BOOL YQAPI YqQueueMoveToHead(tYQQHEAD* head, tYQQELM* element);

#endif
