// The leak checks' counters see what a leak leaves: ten events left open
// are counted, and closing them brings the count back.
#include <gtest/gtest.h>
#include <windows.h>
#include "process_counts.h"

TEST(LeakCounters, TenPlantedHandlesAreCounted)
{
    const int before = openHandleCount();
    ASSERT_GT(before, 0) << "the process has handles of its own";
    HANDLE planted[10];
    for (HANDLE& h : planted) {
        h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(h, nullptr);
    }
    const int during = openHandleCount();
    for (HANDLE h : planted)
        CloseHandle(h);
    const int after = openHandleCount();
    EXPECT_GE(during, before + 10);
    EXPECT_LE(after, before);
    // The check a leak test makes (after <= before + small slack) fails on the planted leak.
    EXPECT_FALSE(during <= before + 4);
}

TEST(LeakCounters, AThreadLeftRunningIsCounted)
{
    const int before = threadCount();
    ASSERT_GT(before, 0);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](void* e) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(e), INFINITE);
        return 0;
    }, stop, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(threadCount(), before + 1);
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(stop);
    EXPECT_EQ(threadCount(), before);
}
