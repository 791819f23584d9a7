// Tests of the per-thread object that replaces thread_local objects with
// destructors (common/threadobject.h): each thread gets one of its own,
// made at its first use, and the thread's end deletes it whole, on that
// thread, once; a thread that never asks makes none.
#include <gtest/gtest.h>
#include <windows.h>
#include <numeric>
#include <vector>
#include "common/threadobject.h"

namespace {

constexpr DWORD kIntact = 0x7A1C0DE5;

struct Tally {
    LONG made = 0, ended = 0, whole = 0, onItsThread = 0;
};
Tally g_tally;

// Holds heap memory as the render threads' scratch lists do, and looks at
// it once more as it goes: an object whose storage was freed first fails.
struct Probe {
    DWORD mark = kIntact;
    DWORD thread = GetCurrentThreadId();
    std::vector<int> values = std::vector<int>(4096, 3);
    Probe() { InterlockedIncrement(&g_tally.made); }
    ~Probe()
    {
        if (mark == kIntact && std::accumulate(values.begin(), values.end(), 0) == 3 * 4096)
            InterlockedIncrement(&g_tally.whole);
        if (thread == GetCurrentThreadId())
            InterlockedIncrement(&g_tally.onItsThread);
        mark = 0;
        InterlockedIncrement(&g_tally.ended);
    }
};

talun::ThreadObject<Probe> g_probe;

struct Asked {
    bool ask = true;
    Probe* first = nullptr;
    Probe* second = nullptr;
    HANDLE got = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = nullptr;  // all threads hold their objects until it is set
    ~Asked() { CloseHandle(got); }
};

DWORD WINAPI useProbe(void* arg)
{
    Asked& a = *static_cast<Asked*>(arg);
    if (!a.ask)
        return 0;
    a.first = g_probe.get();
    if (a.first)
        a.first->values[7] = 3;  // used as a thread uses its scratch
    a.second = g_probe.get();
    SetEvent(a.got);
    WaitForSingleObject(a.go, 30000);
    return 0;
}

}  // namespace

TEST(ThreadObject, EachThreadHasItsOwnDeletedWholeWhenItEnds)
{
    g_tally = Tally{};
    constexpr int kThreads = 8;
    Asked asked[kThreads];
    asked[kThreads - 1].ask = false;  // this thread never asks
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE threads[kThreads], got[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        asked[i].go = go;
        got[i] = asked[i].got;
        threads[i] = CreateThread(nullptr, 0, useProbe, &asked[i], 0, nullptr);
        ASSERT_NE(nullptr, threads[i]);
    }
    // All of them alive at once, each holding its object, then all ended.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads - 1, got, TRUE, 30000));
    EXPECT_EQ(kThreads - 1, g_tally.made) << "one for each thread that asked";
    EXPECT_EQ(0, g_tally.ended) << "none while its thread runs";
    SetEvent(go);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads, threads, TRUE, 30000));
    for (HANDLE t : threads)
        CloseHandle(t);
    CloseHandle(go);

    for (int i = 0; i < kThreads - 1; ++i) {
        ASSERT_NE(nullptr, asked[i].first) << i;
        EXPECT_EQ(asked[i].first, asked[i].second) << "a second ask on thread " << i << " gets the same object";
        for (int j = 0; j < i; ++j)
            EXPECT_NE(asked[i].first, asked[j].first) << "threads " << j << " and " << i << " share one";
    }
    EXPECT_EQ(nullptr, asked[kThreads - 1].first);
    EXPECT_EQ(kThreads - 1, g_tally.made) << "and none for the one that did not";
    EXPECT_EQ(kThreads - 1, g_tally.ended) << "each deleted once at its thread's end";
    EXPECT_EQ(kThreads - 1, g_tally.whole) << "deleted before its storage went";
    EXPECT_EQ(kThreads - 1, g_tally.onItsThread);

    // This thread's own is made at its first ask and kept while it runs.
    Probe* mine = g_probe.get();
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(mine, g_probe.get());
    EXPECT_EQ(kThreads, g_tally.made);
    EXPECT_EQ(kThreads - 1, g_tally.ended);
}
