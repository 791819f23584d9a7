// process_counts.h - what a leak check counts in the test process: open
// kernel handles and threads.  Wine answers GetProcessHandleCount with 0
// whatever is open, so handles are counted by probing each handle value of
// the process's table with GetHandleInformation.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

// Open handles of this process: every value from 4 up, in steps of 4, that
// names a handle.  Handle values are reused from the lowest free one, so a
// bounded range covers the table of a test process.
inline int openHandleCount()
{
    constexpr ULONG_PTR kHighestProbed = 0x10000;
    int n = 0;
    for (ULONG_PTR v = 4; v <= kHighestProbed; v += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags))
            ++n;
    }
    return n;
}

// Threads of this process.
inline int threadCount()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        n += e.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

// The bytes of the blocks in use on every heap of the process (the C
// library keeps a heap of its own beside the process heap); -1 when the
// heaps cannot be listed.
inline long long heapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD n = GetProcessHeaps(64, heaps);
    if (n == 0 || n > 64)
        return -1;
    long long used = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY e{};
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                used += (long long)e.cbData;
        HeapUnlock(heaps[i]);
    }
    return used;
}
