/* talunk/list.h - the kernel list (HYQLIST): a growable array of item
 * pointers or of fixed-size items stored inline. */
#ifndef TALUNK_LIST_H
#define TALUNK_LIST_H

#include "talunk/base.h"

/* Creation options. */
#define YQLIST_OPT_LOCKED        0x80000000u /* the list has its own (re-entrant) critical section */
#define YQLIST_OPT_FREETHREADED  0x40000000u /* always added at creation */
#define YQLIST_OPT_PRIVATEHEAP   0x10000000u /* with YQLIST_OPT_OWNSITEMS: items come from a private heap */
#define YQLIST_OPT_FIXEDSIZE     0x00000004u /* fixed-size items stored inline */
#define YQLIST_OPT_OWNSITEMS     0x00000002u /* pointer list whose items the list allocates and frees */

#define YQLIST_SIGNATURE  0x4E524951u /* the bytes "QIRN" */

/* The list record.  The first three fields are public and may be read
 * directly (holding the list's critical section when the list is shared):
 * slot i lies at storage + i * itemSize; in a pointer list slot i holds the
 * item's pointer.  Everything after storage belongs to the kernel. */
typedef struct tYQLIST {
    LONG   count;               /* number of items */
    LONG   itemSize;            /* bytes per slot: sizeof(void*) for pointer lists */
    LPBYTE storage;             /* first slot */
    /* private to the kernel */
    CRITICAL_SECTION cs;        /* initialised only with YQLIST_OPT_LOCKED */
    DWORD    signature;         /* YQLIST_SIGNATURE */
    DWORD    options;           /* creation options, YQLIST_OPT_FREETHREADED included */
    LONG_PTR userValue;         /* one caller value */
    LONG_PTR sortCriterion;     /* recorded by the last sort */
    DWORD    ownerThread;       /* informational */
    LONG     allocated;         /* slots the storage holds */
    LONG     growStep;          /* slots added or removed at a time */
    HANDLE   heap;              /* private heap of the owned items, or null */
    DWORD    heapAllocFlags;
    DWORD    heapFreeFlags;
    LPVOID   pendingItem;       /* allocated by YqList_AllocItem, not yet inserted */
    HGLOBAL  storageBlock;      /* the global memory block behind storage */
} tYQLIST;
typedef tYQLIST* HYQLIST;

/* Comparators.  The item argument is the stored pointer of a pointer list
 * or the address of the item's bytes in a fixed-size list.  The result is
 * negative, 0 or positive as the second argument sorts before, equal to or
 * after the third (for the two-argument form: the first before the second). */
typedef int (YQAPI *YQLISTFINDPROC)(LPVOID key, LPVOID item);
typedef int (YQAPI *YQLISTSORTPROC)(LONG_PTR criterion, LPVOID a, LPVOID b);

/* Creates a list; *list is null on failure.  0, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqList_CreateExZ(HYQLIST* list, LONG itemSize, LONG initialCount,
                                        LONG growCount, DWORD options,
                                        LPVOID reserved1, LPVOID reserved2, LPVOID reserved3);
/* Frees owned items, the storage, the critical section and the record; 0. */
YQEXPORT HRESULT YQAPI YqList_Destroy(HYQLIST list);
/* TRUE when size is the record's size, the memory is readable and signed. */
YQEXPORT BOOL YQAPI YqList_IsList(const void* pointer, LONG size);
/* TRUE when 0 <= index < count. */
YQEXPORT BOOL YQAPI YqList_IsValidIndexSlow(HYQLIST list, LONG index);
/* Inserts items at index (out of range appends); source null with count -1
 * inserts the pending item; negative counts are accepted by owned lists. */
YQEXPORT HRESULT YQAPI YqList_InsertList(HYQLIST list, LONG index, const void* source, LONG count);
/* Deletes count items from index (count < 0: to the end; index and count
 * both < 0: the pending item); shrink gives spare slots back. */
YQEXPORT HRESULT YQAPI YqList_DeleteList(HYQLIST list, LONG index, LONG count, BOOL shrink);
/* Moves [from, from + count) so that it occupies [to, to + count). */
YQEXPORT HRESULT YQAPI YqList_MoveRange(HYQLIST list, LONG from, LONG to, LONG count);
/* Gives up to count spare slots back (count < 0: all) in whole steps. */
YQEXPORT HRESULT YQAPI YqList_ShrinkAllocated(HYQLIST list, LONG count);
/* Fixed-size lists only: sets the item count (cut items keep their bytes). */
YQEXPORT HRESULT YQAPI YqList_ArrayForceItemCount(HYQLIST list, LONG count, DWORD flag);
/* Index of the first item equal to item (pointer or item bytes), or -1. */
YQEXPORT LONG YQAPI YqList_FindSpecificItemRange(HYQLIST list, LONG start, LONG count, const void* item);
/* Index of the first item for which compare(key, item) is 0, or -1. */
YQEXPORT LONG YQAPI YqList_FindItemRange(HYQLIST list, LONG start, LONG count, LPVOID key,
                                         YQLISTFINDPROC compare);
/* Binary search with compare(criterion, key, item): an equal item's index, or -1. */
YQEXPORT LONG YQAPI YqList_FindSortedItemRange(HYQLIST list, LPVOID key, LONG start, LONG count,
                                               YQLISTSORTPROC compare);
/* Index at which key keeps the range sorted (-1 for a start beyond the count). */
YQEXPORT LONG YQAPI YqList_FindSortedInsertIndexRange(HYQLIST list, LPVOID key, LONG start,
                                                      LONG count, YQLISTSORTPROC compare);
/* Records the criterion and sorts the items (not stable). */
YQEXPORT HRESULT YQAPI YqList_Sort(HYQLIST list, LONG_PTR criterion, YQLISTSORTPROC compare);
/* Records the criterion in dest and inserts every item of source at its sorted place. */
YQEXPORT HRESULT YQAPI YqList_SortTo(HYQLIST dest, HYQLIST source, LONG_PTR criterion,
                                     YQLISTSORTPROC compare);
/* Owned lists: allocates the zero-filled pending item. */
YQEXPORT HRESULT YQAPI YqList_AllocItem(HYQLIST list, LONG size, LPVOID* item);
/* Owned lists: allocates a zeroed item, copies size bytes from source when
 * given and inserts it at index; *outIndex gets its place or -1. */
YQEXPORT HRESULT YQAPI YqList_AllocAndInsertItem(HYQLIST list, const void* source, LONG size,
                                                 LONG index, LONG* outIndex);
/* Owned lists: resizes the item at index and updates its slot. */
YQEXPORT HRESULT YQAPI YqList_ReAllocItem(HYQLIST list, LONG index, LONG size);
/* Bytes held: index -1 for the whole list, else the item's. */
YQEXPORT SIZE_T YQAPI YqList_AllocSize(HYQLIST list, LONG index);
/* Stores the user value atomically; returns the previous value. */
YQEXPORT LONG_PTR YQAPI YqList_SetUserData(HYQLIST list, LONG_PTR value);
/* The user value. */
YQEXPORT LONG_PTR YQAPI YqList_GetUserData(HYQLIST list);
/* The options word (YQLIST_OPT_FREETHREADED included). */
YQEXPORT DWORD YQAPI YqList_GetCreateOptions(HYQLIST list);
/* The criterion recorded by the last sort. */
YQEXPORT LONG_PTR YQAPI YqList_GetSortCriteria(HYQLIST list);
/* Sets the owner thread (0: the calling thread); 0. */
YQEXPORT HRESULT YQAPI YqList_SetThreadOwner(HYQLIST list, DWORD threadId);
/* The owner thread id. */
YQEXPORT DWORD YQAPI YqList_GetThreadOwner(HYQLIST list);
/* Writes an empty name and returns -1. */
YQEXPORT LONG YQAPI YqList_GetFileAndLine(HYQLIST list, LPSTR name, LONG reserved);

#endif
