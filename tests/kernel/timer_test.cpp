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

namespace {

LONGLONG counterNow()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

double counterMicros(LONGLONG from, LONGLONG to)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (double)(to - from) * 1e6 / (double)f.QuadPart;
}

}  // namespace

// The kernel's readings lie between the system counter's readings taken
// just inside and just outside each call.
TEST(KernelTimer, ReadsFollowTheSystemClock)
{
    LONGLONG us = 0, ms = 0;
    LONGLONG q0 = counterNow();
    YqDeltaMicrosecEx(&us);
    YqDeltaMillisecEx(&ms);
    DWORD kernelUs = YqGetMicrosec();
    LONGLONG q1 = counterNow();
    Sleep(200);
    LONGLONG q2 = counterNow();
    DWORD gotUs = YqGetMicrosecEx(&us);
    DWORD gotMs = YqGetMillisecEx(&ms);
    DWORD kernelUs2 = YqGetMicrosec();
    LONGLONG q3 = counterNow();
    EXPECT_GE((double)gotUs, counterMicros(q1, q2) - 1);
    EXPECT_LE((double)gotUs, counterMicros(q0, q3) + 1);
    EXPECT_GE((double)gotMs, counterMicros(q1, q2) / 1000 - 1);
    EXPECT_LE((double)gotMs, counterMicros(q0, q3) / 1000 + 1);
    EXPECT_GE((double)(kernelUs2 - kernelUs), counterMicros(q1, q2) - 1);
    EXPECT_LE((double)(kernelUs2 - kernelUs), counterMicros(q0, q3) + 1);
    EXPECT_LT(YqGetMillisec(), 3600u * 1000);  // counted from the kernel's load
}

TEST(KernelTimer, DeltaRestartsTheStart)
{
    LONGLONG start = 0;
    YqDeltaMillisecEx(&start);
    LONGLONG first = start;
    Sleep(50);
    LONGLONG q0 = counterNow();
    DWORD a = YqDeltaMillisecEx(&start);
    DWORD b = YqDeltaMillisecEx(&start);
    LONGLONG q1 = counterNow();
    EXPECT_GE(a, 45u);
    EXPECT_NE(start, first);
    // The second call counts only from the first one.
    EXPECT_LE((double)b, counterMicros(q0, q1) / 1000 + 1);

    LONGLONG us = 0;
    YqDeltaMicrosecEx(&us);
    Sleep(20);
    LONGLONG q2 = counterNow();
    EXPECT_GE(YqDeltaMicrosecEx(&us), 18000u);
    YqTimer_LateInitialize();  // no effect on the clock
    DWORD c = YqGetMicrosecEx(&us);
    LONGLONG q3 = counterNow();
    EXPECT_LE((double)c, counterMicros(q2, q3) + 1);
}
