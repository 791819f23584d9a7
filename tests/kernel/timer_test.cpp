// Tests of the kernel clock: the counter arithmetic on chosen frequencies,
// and the exported reads against the system's own clock.
#include <gtest/gtest.h>
#include <windows.h>
#include "talunk.h"
#include "../../kernel/runtime/clockmath.h"

using talunk::clockRates;
using talunk::counterMicros;
using talunk::counterMillis;

TEST(KernelClockMath, RatesOfTheClassicAndExactCounters)
{
    talunk::ClockRates r = clockRates(3579545);
    EXPECT_EQ(r.ticksPerMs, 3579u);
    EXPECT_EQ(r.ticksPerUs, 3u);
    EXPECT_EQ(r.correction, 1193181u);
    EXPECT_EQ(counterMicros(r, 3579545), 1000000u);
    EXPECT_EQ(counterMillis(r, 3579545), 1000u);

    talunk::ClockRates exact = clockRates(1000000);
    EXPECT_EQ(exact.correction, 0u);
    EXPECT_EQ(counterMicros(exact, 123456789), 123456789u);
    EXPECT_EQ(counterMillis(exact, 123456789), 123456u);

    talunk::ClockRates ten = clockRates(10000000);
    EXPECT_EQ(ten.correction, 0u);
    EXPECT_EQ(counterMicros(ten, 25), 2u);
}

// Long runs: the microsecond count stays exact modulo 2^32 where a 32-bit
// rescaling of the quotient would overflow (after about 30 minutes at
// 3.58 MHz).
TEST(KernelClockMath, MicrosecondsStayRightOverLongRuns)
{
    struct Case { uint64_t frequency; double seconds; } cases[] = {
        {3579545, 1800}, {3579545, 2400}, {3579545, 4000}, {3579545, 86400},
        {2533330000ull, 3600}, {14318180, 7200}, {10000000, 86400 * 30.0}};
    for (const Case& c : cases) {
        talunk::ClockRates r = clockRates(c.frequency);
        uint64_t ticks = (uint64_t)(c.seconds * (double)c.frequency);
        // Reference: exact rational arithmetic in 128 bits.
        unsigned __int128 us = ((unsigned __int128)ticks * 1000000u + c.frequency / 2) / c.frequency;
        EXPECT_EQ(counterMicros(r, ticks), (uint32_t)us) << c.frequency << " Hz, " << c.seconds << " s";
        EXPECT_EQ(counterMillis(r, ticks), (uint32_t)(ticks / r.ticksPerMs));
    }
    // 40 minutes at 3.58 MHz: 2.4e9 microseconds, above 2^31.
    talunk::ClockRates r = clockRates(3579545);
    EXPECT_EQ(counterMicros(r, 3579545ull * 2400), 2400000000u);
}

TEST(KernelTimer, ReadsFollowTheSystemClock)
{
    LONGLONG start = 0;
    YqDeltaMicrosecEx(&start);
    LONGLONG msStart = 0;
    YqDeltaMillisecEx(&msStart);
    DWORD kernelUs = YqGetMicrosec();
    DWORD kernelMs = YqGetMillisec();
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    Sleep(200);
    QueryPerformanceCounter(&b);
    double elapsedUs = (double)(b.QuadPart - a.QuadPart) * 1e6 / (double)f.QuadPart;
    DWORD us = YqGetMicrosecEx(&start);
    DWORD ms = YqGetMillisecEx(&msStart);
    EXPECT_NEAR((double)us, elapsedUs, 20000.0);
    EXPECT_NEAR((double)ms, elapsedUs / 1000.0, 20.0);
    EXPECT_GE(YqGetMicrosec() - kernelUs, (DWORD)(elapsedUs * 0.9));
    EXPECT_GE(YqGetMillisec() - kernelMs, (DWORD)(elapsedUs / 1000.0 * 0.9));
    EXPECT_LT(YqGetMillisec(), 3600u * 1000);  // counted from the kernel's load
}

TEST(KernelTimer, DeltaRestartsTheStart)
{
    LONGLONG start = 0;
    YqDeltaMillisecEx(&start);
    LONGLONG first = start;
    Sleep(50);
    DWORD a = YqDeltaMillisecEx(&start);
    EXPECT_GE(a, 40u);
    EXPECT_NE(start, first);
    DWORD b = YqDeltaMillisecEx(&start);
    EXPECT_LE(b, 5u);  // small the second time
    DWORD c = YqGetMillisecEx(&start);
    EXPECT_LE(c, 5u);

    LONGLONG us = 0;
    YqDeltaMicrosecEx(&us);
    Sleep(20);
    EXPECT_GE(YqDeltaMicrosecEx(&us), 15000u);
    EXPECT_LT(YqGetMicrosecEx(&us), 5000u);
    YqTimer_LateInitialize();  // no effect on the clock
    EXPECT_LT(YqGetMicrosecEx(&us), 10000u);
}
