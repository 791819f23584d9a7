// atonce.h - runs each of a few callers' run(caller) on a thread of its
// own, all started before any is waited for, so that they ask at once.
#pragma once
#include <windows.h>

// True when every thread started and ended within the time given.
template <class Caller, size_t N>
bool runAtOnce(Caller (&callers)[N], DWORD timeoutMs = 20000)
{
    HANDLE threads[N] = {};
    size_t started = 0;
    for (; started < N; ++started) {
        threads[started] = CreateThread(nullptr, 0, &Caller::run, &callers[started], 0, nullptr);
        if (!threads[started])
            break;
    }
    const bool ended = started == N && WaitForMultipleObjects((DWORD)N, threads, TRUE, timeoutMs) == WAIT_OBJECT_0;
    for (size_t i = 0; i < started; ++i)
        CloseHandle(threads[i]);
    return ended;
}
