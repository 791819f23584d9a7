// list.cpp - the kernel list: a growable array of item pointers or of
// fixed-size items stored inline.
//
// The storage is one movable global memory block, locked for the life of
// the list.  Slots from count up to allocated are kept zero (except for the
// bytes a fixed-size list keeps after its count was cut), so growth never
// shows stale items.  A list created with its own critical section enters
// it for the whole of every operation, comparators included.
#include "talunk.h"
#include "common/lock.h"

#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Both limits are in slots. YqList_CreateExZ holds the growth step between them, so stepsFor never
// divides by zero. kDefaultCount replaces an initial count or growth step of zero or less.
constexpr LONG kMinStep = 4;
constexpr LONG kMaxStep = 66560;
constexpr LONG kDefaultCount = 16;
constexpr size_t kLocalMoveBuffer = 512;

bool isLocked(const tYQLIST* l) { return (l->options & YQLIST_OPT_LOCKED) != 0; }
bool isFixed(const tYQLIST* l) { return (l->options & YQLIST_OPT_FIXEDSIZE) != 0; }
bool isOwner(const tYQLIST* l) { return (l->options & YQLIST_OPT_OWNSITEMS) != 0; }

// The list's own critical section, or null when it has none.
CRITICAL_SECTION* lockOf(tYQLIST* l) { return l && isLocked(l) ? &l->cs : nullptr; }

// The offset is worked out in size_t so that a large index times the slot size does not overflow a
// LONG. There is no range check: inserting and deleting also ask for the address just past the
// last slot.
LPBYTE slotAt(const tYQLIST* l, LONG i)
{
    return l->storage + static_cast<size_t>(i) * static_cast<size_t>(l->itemSize);
}

size_t slotBytes(const tYQLIST* l, LONG n)
{
    return static_cast<size_t>(n) * static_cast<size_t>(l->itemSize);
}

// What a comparator sees of item i: the stored pointer, or the item's bytes.
LPVOID itemArg(const tYQLIST* l, LONG i)
{
    LPBYTE s = slotAt(l, i);
    return isFixed(l) ? static_cast<LPVOID>(s) : *reinterpret_cast<LPVOID*>(s);
}

// Rounds n up to whole steps: 17 slots with a step of 16 give 2, and 0 gives 0. The 64-bit sum
// keeps n + step - 1 from overflowing.
LONG stepsFor(LONG n, LONG step)
{
    return static_cast<LONG>((static_cast<int64_t>(n) + step - 1) / step);
}

// A size of zero still gets one byte, so a null result can only mean failure. The memory comes
// zero-filled on both paths, since heapAllocFlags carries HEAP_ZERO_MEMORY.
LPVOID allocItemMemory(tYQLIST* l, LONG size)
{
    SIZE_T bytes = size > 0 ? static_cast<SIZE_T>(size) : 1;
    if (l->heap)
        return HeapAlloc(l->heap, l->heapAllocFlags, bytes);
    return calloc(1, bytes);
}

// The heap field picks the allocator for allocating, resizing, measuring and freeing alike, so it
// must not change while the list holds items.
void freeItemMemory(tYQLIST* l, LPVOID p)
{
    if (!p)
        return;
    if (l->heap)
        HeapFree(l->heap, l->heapFreeFlags, p);
    else
        free(p);
}

SIZE_T itemMemorySize(const tYQLIST* l, LPVOID p)
{
    if (!p)
        return 0;
    if (l->heap) {
        SIZE_T n = HeapSize(l->heap, l->heapFreeFlags, p);
        // HeapSize reports failure as -1. Turned into 0, it cannot upset the total that
        // YqList_AllocSize adds up.
        return n == static_cast<SIZE_T>(-1) ? 0 : n;
    }
    return _msize(p);
}

// Reallocates the storage to hold `slots` slots, zero-filling any new part.
// On failure the old storage stays as it was.
HRESULT resizeStorage(tYQLIST* l, LONG slots)
{
    // One slot is kept even when none are wanted, because a movable block of zero bytes cannot be
    // locked. The allocated field still becomes 0, so the next insert grows the storage first.
    size_t bytes = slotBytes(l, slots > 0 ? slots : 1);
    // A locked block cannot move, so it is unlocked for the resize and locked again whether or not
    // that worked. Its address may differ afterwards: slot pointers taken before this call must
    // not be used after it.
    GlobalUnlock(l->storageBlock);
    HGLOBAL h = GlobalReAlloc(l->storageBlock, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    HRESULT hr = S_OK;
    if (h)
        l->storageBlock = h;
    else
        hr = E_OUTOFMEMORY;
    LPBYTE p = static_cast<LPBYTE>(GlobalLock(l->storageBlock));
    if (!p) {
        // Cannot happen for a block that holds memory; keep the list usable.
        return E_OUTOFMEMORY;
    }
    l->storage = p;
    if (SUCCEEDED(hr)) {
        if (slots > l->allocated)
            memset(slotAt(l, l->allocated), 0, slotBytes(l, slots - l->allocated));
        l->allocated = slots;
    }
    return hr;
}

// Grows the storage by whole steps so that at least n more slots exist
// (n <= 0: one step).
HRESULT growStorage(tYQLIST* l, LONG n)
{
    // The steps are counted from n alone, without regard to slots still free, so the result is
    // always enough. With a step of 16, 16 slots allocated and 15 in use, inserting 3 items adds
    // one step and gives 32 slots.
    LONG steps = n > 0 ? stepsFor(n, l->growStep) : 1;
    int64_t slots = static_cast<int64_t>(l->allocated) + static_cast<int64_t>(steps) * l->growStep;
    if (slots > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    return resizeStorage(l, static_cast<LONG>(slots));
}

// Gives back about n spare slots in whole steps; a negative n means all that are spare. With 48
// slots, 20 items and a step of 16, 28 are spare. That rounds up to 32, which would cut into the
// items, so one step is taken off and 32 slots remain. Asking for 5 also gives back 16.
HRESULT shrinkStorage(tYQLIST* l, LONG n)
{
    LONG spare = l->allocated - l->count;
    if (n < 0 || n > spare)
        n = spare;
    LONG give = static_cast<LONG>(static_cast<int64_t>(stepsFor(n, l->growStep)) * l->growStep);
    if (give > spare)
        give -= l->growStep;
    if (give <= 0)
        return S_OK;
    return resizeStorage(l, l->allocated - give);
}

// Clips a search range to the items; false when nothing is left to search.
bool clipRange(const tYQLIST* l, LONG& start, LONG& count)
{
    if (start < 0)
        start = 0;
    if (start >= l->count)
        return false;
    // Comparing count with what is left, instead of adding it to start, avoids overflow. A
    // negative count means everything up to the last item.
    LONG rest = l->count - start;
    if (count < 0 || count > rest)
        count = rest;
    return count > 0;
}

// The binary search shared by the sorted find and the insert-index search.
LONG sortedSearch(tYQLIST* l, LPVOID key, LONG start, LONG count, YQLISTSORTPROC compare,
                  bool wantInsertIndex)
{
    if (start < 0)
        start = 0;
    if (wantInsertIndex) {
        // A start equal to the item count is allowed here, unlike in the find: it yields that same
        // index, which appends the key. This is also how an empty list answers 0.
        if (start > l->count)
            return -1;
        if (!clipRange(l, start, count))
            return start;  // empty range: the key goes at its start
    } else if (!compare || !clipRange(l, start, count)) {
        return -1;
    }
    // Only the insert-index search gets here without a comparator; the key then goes to the start
    // of the range.
    if (!compare)
        return start;
    // n is always the number of items from lo to hi, and insertAt follows lo. For key 25 in 10,
    // 20, 30, 40, the first mid is 1 (20), so lo becomes 2 with n = 2. The next mid is 2 (30), so
    // hi drops to 1, the loop ends and 2 is returned.
    LONG lo = start, hi = start + count - 1, n = count;
    LONG insertAt = start;
    const LONG_PTR crit = l->sortCriterion;
    while (lo <= hi) {
        LONG half = n / 2;
        if (half == 0) {
            int c = compare(crit, key, itemArg(l, lo));
            if (wantInsertIndex)
                return c > 0 ? lo + 1 : lo;
            return c == 0 ? lo : -1;
        }
        // For an even n the lower of the two middle items is taken. That leaves mid - lo items on
        // the left and half on the right, for odd and even n alike, which is what the two branches
        // below store in n.
        LONG mid = lo + half - ((n & 1) == 0 ? 1 : 0);
        int c = compare(crit, key, itemArg(l, mid));
        // Among equal items this is whichever one the halving meets, not necessarily the first: in
        // 5, 5, 5 a search for 5 returns index 1.
        if (c == 0)
            return mid;
        if (c < 0) {
            hi = mid - 1;
            n = mid - lo;
        } else {
            lo = mid + 1;
            n = half;
            insertAt = mid + 1;
        }
    }
    return wantInsertIndex ? insertAt : -1;
}

void swapSlots(tYQLIST* l, LONG a, LONG b)
{
    if (!isFixed(l)) {
        LPVOID* pa = reinterpret_cast<LPVOID*>(slotAt(l, a));
        LPVOID* pb = reinterpret_cast<LPVOID*>(slotAt(l, b));
        LPVOID t = *pa;
        *pa = *pb;
        *pb = t;
        return;
    }
    // Fixed-size items are multiples of four bytes: swap them a word at a time.
    LPBYTE pa = slotAt(l, a), pb = slotAt(l, b);
    for (LONG off = 0; off < l->itemSize; off += 4) {
        DWORD wa, wb;
        memcpy(&wa, pa + off, 4);
        memcpy(&wb, pb + off, 4);
        memcpy(pa + off, &wb, 4);
        memcpy(pb + off, &wa, 4);
    }
}

// The slots keep their old pointers afterwards, so this suits only a list about to be destroyed.
void freeOwnedItems(tYQLIST* l)
{
    if (!isOwner(l))
        return;
    if (l->heap) {
        HeapDestroy(l->heap);  // every item and the pending item at once
        l->heap = nullptr;
    } else {
        for (LONG i = 0; i < l->count; ++i)
            free(*reinterpret_cast<LPVOID*>(slotAt(l, i)));
        free(l->pendingItem);
    }
    l->pendingItem = nullptr;
}

bool valid(const tYQLIST* l) { return l && l->signature == YQLIST_SIGNATURE; }

}  // namespace

YQEXPORT HRESULT YQAPI YqList_CreateExZ(HYQLIST* list, LONG itemSize, LONG initialCount,
                                        LONG growCount, DWORD options, LPVOID, LPVOID, LPVOID)
{
    if (!list)
        return E_INVALIDARG;
    *list = nullptr;
    options |= YQLIST_OPT_FREETHREADED;
    // An owning list frees what its slots point to, so its slots must hold pointers and not inline
    // bytes.
    if ((options & YQLIST_OPT_FIXEDSIZE) && (options & YQLIST_OPT_OWNSITEMS))
        return E_FAIL;

    LONG slotSize = static_cast<LONG>(sizeof(LPVOID));
    if (options & YQLIST_OPT_FIXEDSIZE) {
        if (itemSize <= 0 || itemSize > 0x7FFFFFFC)
            return E_INVALIDARG;
        // Rounds up to a multiple of four, so 10 becomes 12; swapSlots relies on this. The limit
        // tested above keeps the addition within a LONG.
        slotSize = (itemSize + 3) & ~3;
    }
    if (initialCount <= 0)
        initialCount = kDefaultCount;
    if (initialCount < kMinStep)
        initialCount = kMinStep;
    if (growCount <= 0)
        growCount = kDefaultCount;
    if (growCount < kMinStep)
        growCount = kMinStep;
    if (growCount > kMaxStep)
        growCount = kMaxStep;
    // The storage starts as a whole number of steps: 20 items with a step of 16 get 32 slots.
    // Growing and shrinking also work in whole steps, so the allocated count stays a multiple of
    // the step.
    int64_t slots = static_cast<int64_t>(stepsFor(initialCount, growCount)) * growCount;
    if (slots > 0x7FFFFFFF)
        return E_OUTOFMEMORY;

    tYQLIST* l = static_cast<tYQLIST*>(calloc(1, sizeof(tYQLIST)));
    if (!l)
        return E_OUTOFMEMORY;
    l->itemSize = slotSize;
    l->storageBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                  static_cast<SIZE_T>(slots) * static_cast<SIZE_T>(slotSize));
    if (l->storageBlock)
        l->storage = static_cast<LPBYTE>(GlobalLock(l->storageBlock));
    if (!l->storage) {
        if (l->storageBlock)
            GlobalFree(l->storageBlock);
        free(l);
        return E_OUTOFMEMORY;
    }
    l->allocated = static_cast<LONG>(slots);
    l->growStep = growCount;
    l->signature = YQLIST_SIGNATURE;
    l->options = options;
    if (options & YQLIST_OPT_LOCKED)
        InitializeCriticalSection(&l->cs);
    l->ownerThread = GetCurrentThreadId();
    if (options & YQLIST_OPT_OWNSITEMS) {
        if (options & YQLIST_OPT_PRIVATEHEAP) {
            // The heap does no locking of its own, so calls that allocate or free items of one
            // list must not overlap. Either the list's critical section or the caller has to keep
            // them apart.
            l->heap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
            if (!l->heap) {
                // YqList_Destroy can already be used here: the signature and the critical section
                // are set up, and the list has no items, pending item or heap to release.
                YqList_Destroy(l);
                return E_OUTOFMEMORY;
            }
        }
        l->heapAllocFlags = HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY;
        l->heapFreeFlags = HEAP_NO_SERIALIZE;
    }
    *list = l;
    return S_OK;
}

// The list's lock is not entered because it is deleted here; the caller must make sure that no
// other thread is still using the list. A null list counts as success.
YQEXPORT HRESULT YQAPI YqList_Destroy(HYQLIST l)
{
    if (!l)
        return S_OK;
    if (!valid(l))
        return E_INVALIDARG;
    freeOwnedItems(l);
    if (l->storageBlock) {
        GlobalUnlock(l->storageBlock);
        GlobalFree(l->storageBlock);
    }
    if (isLocked(l))
        DeleteCriticalSection(&l->cs);
    l->signature = 0;
    free(l);
    return S_OK;
}

YQEXPORT BOOL YQAPI YqList_IsList(const void* pointer, LONG size)
{
    if (!pointer || size != static_cast<LONG>(sizeof(tYQLIST)))
        return FALSE;
    if (IsBadReadPtr(pointer, sizeof(tYQLIST)))
        return FALSE;
    return static_cast<const tYQLIST*>(pointer)->signature == YQLIST_SIGNATURE;
}

// The answer holds only until the lock is released; another thread may change the count right
// after.
YQEXPORT BOOL YQAPI YqList_IsValidIndexSlow(HYQLIST l, LONG index)
{
    if (!valid(l))
        return FALSE;
    talun::Lock lock(lockOf(l));
    return index >= 0 && index < l->count;
}

// A null source with count -1 inserts the pending item. A positive count copies that many slots,
// which an owning list refuses. A negative count copies -count slots into any list; an owning list
// will later free those pointers, so they must come from its own allocator. For fixed-size lists
// the source must be laid out in rounded slots, such as 12 bytes for items of 10.
YQEXPORT HRESULT YQAPI YqList_InsertList(HYQLIST l, LONG index, const void* source, LONG count)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));

    LPVOID pending = l->pendingItem;
    const void* src = source;
    LONG n;
    bool insertingPending = false;
    if (!source) {
        if (count != -1 || !pending)
            return E_FAIL;
        src = &pending;
        n = 1;
        insertingPending = true;
    } else if (count < 0) {
        // This value has no positive counterpart, so it cannot be negated.
        if (count == static_cast<LONG>(0x80000000))
            return E_INVALIDARG;
        n = -count;
    } else {
        if (isOwner(l))
            return E_FAIL;
        n = count;
    }
    if (n == 0)
        return S_OK;
    // Any index outside the present items, negative ones included, means append.
    if (index < 0 || index >= l->count)
        index = l->count;
    if (static_cast<int64_t>(l->count) + n > 0x7FFFFFFF)
        return E_OUTOFMEMORY;

    // Items copied from this list's own storage must survive its growth.
    const size_t bytes = slotBytes(l, n);
    LPBYTE scratch = nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(l->storage);
    const uintptr_t from = reinterpret_cast<uintptr_t>(src);
    // The copy is needed even when the storage does not grow, because opening the gap below would
    // shift the source items before they are read.
    if (from + bytes > base && from < base + slotBytes(l, l->allocated)) {
        scratch = static_cast<LPBYTE>(malloc(bytes));
        if (!scratch)
            return E_OUTOFMEMORY;
        memcpy(scratch, src, bytes);
        src = scratch;
    }
    if (l->count + n > l->allocated) {
        HRESULT hr = growStorage(l, n);
        if (FAILED(hr)) {
            free(scratch);
            return hr;
        }
    }
    memmove(slotAt(l, index + n), slotAt(l, index), slotBytes(l, l->count - index));
    memcpy(slotAt(l, index), src, bytes);
    l->count += n;
    free(scratch);

    // The pending item is no longer pending once it is in the list.
    if (insertingPending) {
        l->pendingItem = nullptr;
    } else if (pending && isOwner(l)) {
        // If an inserted pointer were still marked as pending, YqList_AllocItem would go on
        // refusing new items, and dropping the pending item would free memory that a slot still
        // points to.
        for (LONG i = index; i < index + n; ++i)
            if (*reinterpret_cast<LPVOID*>(slotAt(l, i)) == pending)
                l->pendingItem = nullptr;
    }
    return S_OK;
}

// With index and count both negative, the pending item is freed and the list stays as it is.
// Otherwise a negative count deletes from index to the end, and a count that is too large is cut:
// with 10 items, index 4 and count 20 delete 6.
YQEXPORT HRESULT YQAPI YqList_DeleteList(HYQLIST l, LONG index, LONG count, BOOL shrink)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    if (index < 0 && count < 0) {
        if (!l->pendingItem)
            return E_FAIL;
        freeItemMemory(l, l->pendingItem);
        l->pendingItem = nullptr;
        return S_OK;
    }
    if (count == 0)
        return S_OK;
    LONG n;
    if (count < 0) {
        if (index > l->count)
            return E_FAIL;
        n = l->count - index;
        if (n == 0)
            return S_OK;
    } else {
        if (index < 0 || index >= l->count)
            return E_FAIL;
        n = count < l->count - index ? count : l->count - index;
    }
    // Owned items are freed first, while their pointers are still in the slots that the move
    // overwrites.
    if (isOwner(l))
        for (LONG i = index; i < index + n; ++i)
            freeItemMemory(l, *reinterpret_cast<LPVOID*>(slotAt(l, i)));
    // Closes the gap, then zeroes the vacated tail to keep unused slots zero. Deleting 3 of 10
    // items at index 2 moves slots 5 to 9 down to 2 to 6 and clears 7 to 9.
    memmove(slotAt(l, index), slotAt(l, index + n), slotBytes(l, l->count - index - n));
    memset(slotAt(l, l->count - n), 0, slotBytes(l, n));
    l->count -= n;
    // The result of shrinking is ignored, since the items are already deleted. At least a full
    // step must be left over, which avoids resizing at every small deletion.
    if (shrink && l->allocated - l->count > l->growStep)
        shrinkStorage(l, l->allocated - l->count);
    return S_OK;
}

// The to index is where the first moved item ends up. Moving 2 items from 1 to 3 in A B C D E sets
// B C aside, shifts D E down and gives A D E B C.
YQEXPORT HRESULT YQAPI YqList_MoveRange(HYQLIST l, LONG from, LONG to, LONG count)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    if (from < 0)
        return E_INVALIDARG;
    if (to < 0)
        to = 0;
    // A negative count takes as many items as fit at both places: with 10 items, from 2 and to 6
    // it is 4.
    if (count < 0)
        count = l->count - (from > to ? from : to);
    if (count < 0 || static_cast<int64_t>(from) + count > l->count ||
        static_cast<int64_t>(to) + count > l->count)
        return E_FAIL;
    if (count == 0 || from == to)
        return S_OK;

    const size_t bytes = slotBytes(l, count);
    BYTE local[kLocalMoveBuffer];
    HGLOBAL block = nullptr;
    LPBYTE aside = local;
    if (bytes > sizeof(local)) {
        block = GlobalAlloc(GMEM_FIXED, bytes);
        // Nothing has been moved yet, so a failure here leaves the list unchanged.
        if (!block)
            return E_OUTOFMEMORY;
        aside = static_cast<LPBYTE>(block);
    }
    memcpy(aside, slotAt(l, from), bytes);
    if (from < to)
        memmove(slotAt(l, from), slotAt(l, from + count), slotBytes(l, to - from));
    else
        memmove(slotAt(l, to + count), slotAt(l, to), slotBytes(l, from - to));
    memcpy(slotAt(l, to), aside, bytes);
    if (block)
        GlobalFree(block);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqList_ShrinkAllocated(HYQLIST l, LONG count)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    return shrinkStorage(l, count);
}

YQEXPORT HRESULT YQAPI YqList_ArrayForceItemCount(HYQLIST l, LONG count, DWORD flag)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    if (!isFixed(l))
        return E_FAIL;
    if (count < 0)
        return E_INVALIDARG;
    if (count > l->count) {
        if (count > l->allocated) {
            HRESULT hr = growStorage(l, count - l->allocated);
            if (FAILED(hr))
                return hr;
        }
        // Slots that were never used read as zero, but those given up by an earlier cut still show
        // their old bytes: cutting 8 items to 3 and going back to 8 brings items 3 to 7 back.
        l->count = count;
    } else {
        l->count = count;
        // On request give back the spare storage, in whole steps.
        if (flag)
            shrinkStorage(l, -1);
    }
    return S_OK;
}

// Fixed-size items are compared over the whole rounded slot, so item must point to that many
// bytes, padding included. Pointer lists compare only the addresses, not what they point to.
YQEXPORT LONG YQAPI YqList_FindSpecificItemRange(HYQLIST l, LONG start, LONG count, const void* item)
{
    if (!valid(l))
        return -1;
    talun::Lock lock(lockOf(l));
    if (!clipRange(l, start, count))
        return -1;
    if (isFixed(l)) {
        if (!item)
            return -1;
        for (LONG i = start; i < start + count; ++i)
            if (memcmp(slotAt(l, i), item, l->itemSize) == 0)
                return i;
    } else {
        for (LONG i = start; i < start + count; ++i)
            if (*reinterpret_cast<LPVOID*>(slotAt(l, i)) == item)
                return i;
    }
    return -1;
}

YQEXPORT LONG YQAPI YqList_FindItemRange(HYQLIST l, LONG start, LONG count, LPVOID key,
                                         YQLISTFINDPROC compare)
{
    if (!valid(l) || !compare)
        return -1;
    talun::Lock lock(lockOf(l));
    if (!clipRange(l, start, count))
        return -1;
    // The end of the range is settled before the loop, so the comparator must not remove items
    // from the list.
    for (LONG i = start; i < start + count; ++i)
        if (compare(key, itemArg(l, i)) == 0)
            return i;
    return -1;
}

// The items must already be in the order that this comparator gives with the stored criterion, the
// one last passed to YqList_Sort or YqList_SortTo. Returns -1 when nothing matches.
YQEXPORT LONG YQAPI YqList_FindSortedItemRange(HYQLIST l, LPVOID key, LONG start, LONG count,
                                               YQLISTSORTPROC compare)
{
    if (!valid(l))
        return -1;
    talun::Lock lock(lockOf(l));
    return sortedSearch(l, key, start, count, compare, false);
}

YQEXPORT LONG YQAPI YqList_FindSortedInsertIndexRange(HYQLIST l, LPVOID key, LONG start,
                                                      LONG count, YQLISTSORTPROC compare)
{
    if (!valid(l))
        return -1;
    talun::Lock lock(lockOf(l));
    return sortedSearch(l, key, start, count, compare, true);
}

// The criterion is stored even when there is nothing to sort, and a null comparator does only
// that. With 3, 1, 2 the first pass swaps 3 to the end, giving 2, 1, 3, and the second gives 1, 2,
// 3. Equal items may change their order.
YQEXPORT HRESULT YQAPI YqList_Sort(HYQLIST l, LONG_PTR criterion, YQLISTSORTPROC compare)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    l->sortCriterion = criterion;
    if (!compare || l->count < 2)
        return S_OK;
    // Selection sort: the greatest item of [0, p] goes to p; of equal
    // greatest items the first one found is taken.
    for (LONG p = l->count - 1; p >= 1; --p) {
        LONG greatest = 0;
        for (LONG i = 1; i <= p; ++i)
            if (compare(criterion, itemArg(l, i), itemArg(l, greatest)) > 0)
                greatest = i;
        if (greatest != p)
            swapSlots(l, greatest, p);
    }
    return S_OK;
}

// Merges the source's slots one by one into dest, which must already be sorted the same way or be
// empty. For pointer lists both then share the items, so dest must not use them once an owning
// source has freed them. If an insert fails, the items copied before it stay in dest.
YQEXPORT HRESULT YQAPI YqList_SortTo(HYQLIST dest, HYQLIST source, LONG_PTR criterion,
                                     YQLISTSORTPROC compare)
{
    if (!valid(dest) || !valid(source) || dest == source)
        return E_INVALIDARG;
    talun::Lock sourceLock(lockOf(source));
    {
        talun::Lock destLock(lockOf(dest));
        dest->sortCriterion = criterion;
    }
    if (!compare)
        return S_OK;
    // A list that owns its items takes no copies of another list's slots,
    // and slots of another size or kind cannot be copied across.
    if (isOwner(dest))
        return E_FAIL;
    if (dest->itemSize != source->itemSize || isFixed(dest) != isFixed(source))
        return E_INVALIDARG;
    for (LONG i = 0; i < source->count; ++i) {
        LONG at = YqList_FindSortedInsertIndexRange(dest, itemArg(source, i), 0, -1, compare);
        HRESULT hr = YqList_InsertList(dest, at, slotAt(source, i), 1);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Only one item can be pending at a time. It belongs to the list from the start: it must be
// inserted or dropped before the next is allocated, and destroying the list frees it too.
YQEXPORT HRESULT YQAPI YqList_AllocItem(HYQLIST l, LONG size, LPVOID* item)
{
    if (item)
        *item = nullptr;
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    if (!isOwner(l) || l->pendingItem)
        return E_FAIL;
    if (size < 0)
        return E_INVALIDARG;
    LPVOID p = allocItemMemory(l, size);
    if (!p)
        return E_OUTOFMEMORY;
    l->pendingItem = p;
    if (item)
        *item = p;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqList_AllocAndInsertItem(HYQLIST l, const void* source, LONG size,
                                                 LONG index, LONG* outIndex)
{
    if (outIndex)
        *outIndex = -1;
    if (!valid(l))
        return E_INVALIDARG;
    // The calls below enter the same critical section again, which Windows allows on the same
    // thread. Holding it throughout keeps other threads from touching the pending item in between.
    talun::Lock lock(lockOf(l));
    LPVOID p = nullptr;
    HRESULT hr = YqList_AllocItem(l, size, &p);
    if (FAILED(hr))
        return hr;
    if (source && size > 0)
        memcpy(p, source, static_cast<size_t>(size));
    // YqList_InsertList would append in this case anyway, but the real position is needed here for
    // outIndex.
    if (index < 0 || index > l->count)
        index = l->count;
    hr = YqList_InsertList(l, index, nullptr, -1);
    if (FAILED(hr)) {
        // Frees the item that was not inserted, so that it does not block later allocations.
        YqList_DeleteList(l, -1, -1, FALSE);
        return hr;
    }
    if (outIndex)
        *outIndex = index;
    return S_OK;
}

// The item may move, so pointers to it held elsewhere become stale. On failure the slot keeps the
// old item. Bytes added to an item are zeroed only in a private heap; realloc leaves them
// undefined.
YQEXPORT HRESULT YQAPI YqList_ReAllocItem(HYQLIST l, LONG index, LONG size)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    if (!isOwner(l) || index < 0 || index >= l->count)
        return E_FAIL;
    if (size < 0)
        return E_INVALIDARG;
    LPVOID* slot = reinterpret_cast<LPVOID*>(slotAt(l, index));
    SIZE_T bytes = size > 0 ? static_cast<SIZE_T>(size) : 1;
    LPVOID p = l->heap ? HeapReAlloc(l->heap, l->heapAllocFlags, *slot, bytes)
                       : realloc(*slot, bytes);
    if (!p)
        return E_OUTOFMEMORY;
    *slot = p;
    return S_OK;
}

// Index -1 gives the total for the list structure, its storage and any owned items, without the
// pending one. For a single index, a list that owns nothing reports its slot size.
YQEXPORT SIZE_T YQAPI YqList_AllocSize(HYQLIST l, LONG index)
{
    if (!valid(l))
        return 0;
    talun::Lock lock(lockOf(l));
    if (index == -1) {
        SIZE_T total = GlobalSize(l->storageBlock) + sizeof(tYQLIST);
        if (isOwner(l))
            for (LONG i = 0; i < l->count; ++i)
                total += itemMemorySize(l, *reinterpret_cast<LPVOID*>(slotAt(l, i)));
        return total;
    }
    if (index < 0 || index >= l->count)
        return 0;
    if (isOwner(l))
        return itemMemorySize(l, *reinterpret_cast<LPVOID*>(slotAt(l, index)));
    return static_cast<SIZE_T>(l->itemSize);
}

// Returns the previous value. The atomic exchange does the work of the lock, so the list's
// critical section is not entered.
YQEXPORT LONG_PTR YQAPI YqList_SetUserData(HYQLIST l, LONG_PTR value)
{
    if (!valid(l))
        return 0;
    return reinterpret_cast<LONG_PTR>(InterlockedExchangePointer(
        reinterpret_cast<PVOID volatile*>(&l->userValue), reinterpret_cast<PVOID>(value)));
}

YQEXPORT LONG_PTR YQAPI YqList_GetUserData(HYQLIST l)
{
    if (!valid(l))
        return 0;
    // Exchanging null for null never changes the value; it serves as an atomic read.
    return reinterpret_cast<LONG_PTR>(InterlockedCompareExchangePointer(
        reinterpret_cast<PVOID volatile*>(&l->userValue), nullptr, nullptr));
}

YQEXPORT DWORD YQAPI YqList_GetCreateOptions(HYQLIST l)
{
    return valid(l) ? l->options : 0;
}

YQEXPORT LONG_PTR YQAPI YqList_GetSortCriteria(HYQLIST l)
{
    if (!valid(l))
        return 0;
    talun::Lock lock(lockOf(l));
    return l->sortCriterion;
}

YQEXPORT HRESULT YQAPI YqList_SetThreadOwner(HYQLIST l, DWORD threadId)
{
    if (!valid(l))
        return E_INVALIDARG;
    talun::Lock lock(lockOf(l));
    // A thread id of zero stands for the calling thread.
    l->ownerThread = threadId ? threadId : GetCurrentThreadId();
    return S_OK;
}

YQEXPORT DWORD YQAPI YqList_GetThreadOwner(HYQLIST l)
{
    if (!valid(l))
        return 0;
    talun::Lock lock(lockOf(l));
    return l->ownerThread;
}

// Gives an empty name and -1 for any list; a non-null name needs room for one character.
YQEXPORT LONG YQAPI YqList_GetFileAndLine(HYQLIST, LPSTR name, LONG)
{
    if (name)
        name[0] = '\0';
    return -1;
}
