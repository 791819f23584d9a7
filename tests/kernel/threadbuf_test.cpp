/*
 * Checks the buffer that YqThreadBuf_Get hands to each thread: one per thread, zeroed at first,
 * and given back when the thread ends. The helper thread functions leave what they saw in
 * structures on the test's stack, or in their exit code, and the test reads it once an event or
 * the thread's end says it is there. The last test frees the whole list and creates it again.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <vector>

#include "talunk.h"

namespace {

struct Grab {
    LPVOID first = nullptr;
    LPVOID second = nullptr;
    DWORD size = 0;
    bool zeroed = false;
};

bool allZero(const BYTE* p, size_t n)
{
    return std::all_of(p, p + n, [](BYTE b) { return b == 0; });
}

// The zero check has to come before the fill, and the second request after it, so that a fresh
// buffer on the second call would show as a different pointer.
DWORD WINAPI grabTwice(LPVOID arg)
{
    Grab* g = static_cast<Grab*>(arg);
    g->first = YqThreadBuf_Get(&g->size);
    g->zeroed = g->first && allZero(static_cast<BYTE*>(g->first), YQTHREADBUF_SIZE);
    if (g->first)
        memset(g->first, 0xAB, YQTHREADBUF_SIZE);  // the thread's own memory
    g->second = YqThreadBuf_Get(nullptr);
    return 0;
}

SIZE_T workingSet()
{
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
    return pmc.WorkingSetSize;
}

}  // namespace

TEST(KernelThreadBuf, OneBufferPerThread)
{
    DWORD size = 0;
    LPVOID mine = YqThreadBuf_Get(&size);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(size, DWORD(YQTHREADBUF_SIZE));
    EXPECT_EQ(YqThreadBuf_Get(nullptr), mine);
    // The size is asked through the global handle behind the pointer; the system may round a block
    // up, hence at least and not equal.
    EXPECT_GE(GlobalSize(GlobalHandle(mine)), SIZE_T(YQTHREADBUF_SIZE));

    Grab g[4];
    HANDLE t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = CreateThread(nullptr, 0, grabTwice, &g[i], 0, nullptr);
    // Waits for all four, since they write into g on this stack.
    WaitForMultipleObjects(4, t, TRUE, INFINITE);
    for (int i = 0; i < 4; ++i) {
        CloseHandle(t[i]);
        ASSERT_NE(g[i].first, nullptr);
        EXPECT_EQ(g[i].second, g[i].first);
        EXPECT_EQ(g[i].size, DWORD(YQTHREADBUF_SIZE));
        EXPECT_TRUE(g[i].zeroed);
    }
    // Their writes never reached this thread's buffer.
    EXPECT_EQ(mine, YqThreadBuf_Get(nullptr));
    // This also needs that no earlier test left data in this thread's buffer.
    EXPECT_TRUE(allZero(static_cast<BYTE*>(mine), YQTHREADBUF_SIZE));
}

namespace {

struct Pair {
    HANDLE ready;
    HANDLE done;
    LPVOID buffer;
};

DWORD WINAPI holdBuffer(LPVOID arg)
{
    Pair* p = static_cast<Pair*>(arg);
    // The thread must stay alive after this, because the address of an ended thread's buffer may
    // be used again.
    p->buffer = YqThreadBuf_Get(nullptr);
    SetEvent(p->ready);
    WaitForSingleObject(p->done, INFINITE);
    return 0;
}

DWORD WINAPI touchBuffer(LPVOID)
{
    BYTE* p = static_cast<BYTE*>(YqThreadBuf_Get(nullptr));
    if (!p)
        return 1;
    // Touching the whole buffer brings its pages into the working set, which the test measures.
    memset(p, 1, YQTHREADBUF_SIZE);
    return 0;
}

}  // namespace

TEST(KernelThreadBuf, LivingThreadsHaveDistinctBuffers)
{
    Pair p[3];
    HANDLE t[3];
    // Manual reset, so one SetEvent releases all three threads.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 3; ++i) {
        p[i] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), done, nullptr};
        t[i] = CreateThread(nullptr, 0, holdBuffer, &p[i], 0, nullptr);
        WaitForSingleObject(p[i].ready, INFINITE);
    }
    LPVOID mine = YqThreadBuf_Get(nullptr);
    EXPECT_NE(p[0].buffer, p[1].buffer);
    EXPECT_NE(p[1].buffer, p[2].buffer);
    EXPECT_NE(p[0].buffer, p[2].buffer);
    for (const Pair& q : p)
        EXPECT_NE(q.buffer, mine);
    SetEvent(done);
    WaitForMultipleObjects(3, t, TRUE, INFINITE);
    for (int i = 0; i < 3; ++i) {
        CloseHandle(t[i]);
        CloseHandle(p[i].ready);
    }
    CloseHandle(done);
}

TEST(KernelThreadBuf, EndingThreadsGiveTheirBuffersBack)
{
    // 300 threads one after another, each filling a buffer of 128 KB: kept
    // buffers would add 37 MB; freed ones are reused.
    YqThreadBuf_Get(nullptr);
    SIZE_T before = workingSet();
    for (int i = 0; i < 300; ++i) {
        HANDLE t = CreateThread(nullptr, 0, touchBuffer, nullptr, 0, nullptr);
        ASSERT_NE(t, nullptr);
        WaitForSingleObject(t, INFINITE);
        DWORD rc = 1;
        GetExitCodeThread(t, &rc);
        CloseHandle(t);
        ASSERT_EQ(rc, 0u);
    }
    SIZE_T after = workingSet();
    // 12 MB is the size of 96 buffers, well under the 300 used, and leaves room for unrelated
    // growth.
    EXPECT_LT(after, before + 12 * 1024 * 1024) << before << " -> " << after;
}

TEST(KernelThreadBuf, FreeCurrentAndTheWholeList)
{
    BYTE* p = static_cast<BYTE*>(YqThreadBuf_Get(nullptr));
    ASSERT_NE(p, nullptr);
    memset(p, 0x77, 64);
    YqThreadBuf_FreeCurrent();
    YqThreadBuf_FreeCurrent();  // nothing left to free
    BYTE* q = static_cast<BYTE*>(YqThreadBuf_Get(nullptr));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(allZero(q, YQTHREADBUF_SIZE));  // a new buffer

    YqThreadBuf_FreeAll();
    // Starts at 1 to prove that the failing call writes the 0.
    DWORD size = 1;
    EXPECT_EQ(YqThreadBuf_Get(&size), nullptr);
    EXPECT_EQ(size, 0u);
    YqThreadBuf_FreeCurrent();
    YqThreadBuf_FreeAll();
    // Without a new list, Get would go on answering null in this process.
    EXPECT_EQ(YqThreadBuf_CreateList(), S_OK);
    EXPECT_EQ(YqThreadBuf_CreateList(), S_OK);  // already there
    EXPECT_NE(YqThreadBuf_Get(&size), nullptr);
    EXPECT_EQ(size, DWORD(YQTHREADBUF_SIZE));
}
