// threadbuf.cpp - per-thread scratch buffers.
//
// A locked kernel list of inline items {thread, size, buffer} holds one
// 128 KB zero-filled fixed global block per thread that asked for one.  The
// list is created at process attach; a thread's buffer is freed at its
// detach, the rest at process detach.
#include "talunk.h"

namespace {

struct ScratchItem {
    DWORD threadId;  // owner of the buffer
    DWORD size;      // YQTHREADBUF_SIZE
    LPVOID buffer;   // zero-filled, fixed, locked global memory
};

HYQLIST volatile g_scratch = nullptr;

HYQLIST scratchList()
{
    return static_cast<HYQLIST>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_scratch), nullptr, nullptr));
}

ScratchItem* itemAt(HYQLIST l, LONG i)
{
    return reinterpret_cast<ScratchItem*>(l->storage + static_cast<size_t>(i) * l->itemSize);
}

// Index of the calling thread's item, or -1.  Called under the list's lock.
LONG findCurrent(HYQLIST l)
{
    const DWORD me = GetCurrentThreadId();
    for (LONG i = 0; i < l->count; ++i)
        if (itemAt(l, i)->threadId == me)
            return i;
    return -1;
}

void freeBuffer(ScratchItem* item)
{
    if (item->buffer) {
        HGLOBAL h = GlobalHandle(item->buffer);
        GlobalUnlock(h);
        GlobalFree(h);
        item->buffer = nullptr;
    }
}

}  // namespace

YQEXPORT LPVOID YQAPI YqThreadBuf_Get(DWORD* size)
{
    if (size)
        *size = 0;
    HYQLIST l = scratchList();
    if (!l)
        return nullptr;
    LPVOID buffer = nullptr;
    EnterCriticalSection(&l->cs);
    LONG i = findCurrent(l);
    if (i >= 0) {
        buffer = itemAt(l, i)->buffer;
    } else {
        HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, YQTHREADBUF_SIZE);
        ScratchItem item = {GetCurrentThreadId(), YQTHREADBUF_SIZE, h ? GlobalLock(h) : nullptr};
        if (item.buffer && SUCCEEDED(YqList_InsertList(l, -1, &item, 1)))
            buffer = item.buffer;
        else if (h)
            GlobalFree(h);
    }
    LeaveCriticalSection(&l->cs);
    if (buffer && size)
        *size = YQTHREADBUF_SIZE;
    return buffer;
}

YQEXPORT void YQAPI YqThreadBuf_FreeCurrent(void)
{
    HYQLIST l = scratchList();
    if (!l)
        return;
    EnterCriticalSection(&l->cs);
    LONG i = findCurrent(l);
    if (i >= 0) {
        freeBuffer(itemAt(l, i));
        YqList_DeleteList(l, i, 1, TRUE);
    }
    LeaveCriticalSection(&l->cs);
}

YQEXPORT void YQAPI YqThreadBuf_FreeAll(void)
{
    HYQLIST l = static_cast<HYQLIST>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_scratch), nullptr));
    if (!l)
        return;
    EnterCriticalSection(&l->cs);
    for (LONG i = 0; i < l->count; ++i)
        freeBuffer(itemAt(l, i));
    LeaveCriticalSection(&l->cs);
    YqList_Destroy(l);
}

YQEXPORT HRESULT YQAPI YqThreadBuf_CreateList(void)
{
    if (scratchList())
        return S_OK;
    HYQLIST l = nullptr;
    HRESULT hr = YqList_CreateExZ(&l, sizeof(ScratchItem), 0, 0,
                                  YQLIST_OPT_LOCKED | YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_scratch), l, nullptr))
        YqList_Destroy(l);  // another thread was first
    return S_OK;
}
