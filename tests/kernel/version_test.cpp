/*
 * Checks the packed version number the module reports, and that its thread count rises by one
 * while an extra thread waits on an event and falls back after that thread has ended.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "talunk.h"

TEST(KernelModule, VersionIs1_0Build208)
{
    EXPECT_EQ(YqKernel_GetVersion(), 0x010000D0u);
    EXPECT_EQ(YqKernel_GetVersion() >> 24, 1u);
    EXPECT_EQ(YqKernel_GetVersion() & 0xFFFF, 208u);
}

static DWORD WINAPI idleThread(LPVOID ev)
{
    WaitForSingleObject((HANDLE)ev, INFINITE);
    return 0;
}

TEST(KernelModule, ThreadCountFollowsAttachAndDetach)
{
    LONG before = YqKernelGetThreadCount();
    EXPECT_GE(before, 1);
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, idleThread, ev, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // Polls for up to 200 waits of 5 ms, since CreateThread can return before the new thread is
    // counted.
    for (int i = 0; i < 200 && YqKernelGetThreadCount() != before + 1; ++i)
        Sleep(5);
    EXPECT_EQ(YqKernelGetThreadCount(), before + 1);
    SetEvent(ev);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(ev);
    for (int i = 0; i < 200 && YqKernelGetThreadCount() != before; ++i)
        Sleep(5);
    EXPECT_EQ(YqKernelGetThreadCount(), before);
}
