// timer.cpp - the kernel's clock: one source chosen at load, read through a
// table of operations so that no read tests which source is in use.
#include "talunk.h"
#include "clockmath.h"
#include "timer_internal.h"

namespace talunk {
namespace {

// The six clock operations; each takes the caller's start value.
struct ClockOps {
    DWORD (*rawDelta)(LONGLONG* start);       // counter ticks since *start
    DWORD (*micros)(LONGLONG* start);         // microseconds since *start
    DWORD (*millis)(LONGLONG* start);         // milliseconds since *start
    DWORD (*restart)(LONGLONG* start);        // raw delta; *start becomes now
    DWORD (*microsRestart)(LONGLONG* start);  // microseconds; *start becomes now
    DWORD (*millisRestart)(LONGLONG* start);  // milliseconds; *start becomes now
};

ClockRates g_rates;
bool g_performanceCounter = false;
LONGLONG g_kernelStart = 0;

// Tick-count source: one tick is a millisecond.
LONGLONG tickNow() { return (LONGLONG)GetTickCount(); }
DWORD tickDelta(const LONGLONG* start) { return (DWORD)tickNow() - (DWORD)*start; }
DWORD tickRaw(LONGLONG* start) { return tickDelta(start); }
DWORD tickMicros(LONGLONG* start) { return tickDelta(start) * 1000u; }
DWORD tickMillis(LONGLONG* start) { return tickDelta(start); }
DWORD tickRestart(LONGLONG* start)
{
    LONGLONG now = tickNow();
    DWORD d = (DWORD)now - (DWORD)*start;
    *start = now;
    return d;
}
DWORD tickMicrosRestart(LONGLONG* start) { return tickRestart(start) * 1000u; }
DWORD tickMillisRestart(LONGLONG* start) { return tickRestart(start); }

// Performance-counter source.
LONGLONG pcNow()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}
uint64_t pcDelta(const LONGLONG* start) { return (uint64_t)(pcNow() - *start); }
uint64_t pcTake(LONGLONG* start)
{
    LONGLONG now = pcNow();
    uint64_t d = (uint64_t)(now - *start);
    *start = now;
    return d;
}
DWORD pcRaw(LONGLONG* start) { return (DWORD)pcDelta(start); }
DWORD pcMicros(LONGLONG* start) { return counterMicros(g_rates, pcDelta(start)); }
DWORD pcMillis(LONGLONG* start) { return counterMillis(g_rates, pcDelta(start)); }
DWORD pcRestart(LONGLONG* start) { return (DWORD)pcTake(start); }
DWORD pcMicrosRestart(LONGLONG* start) { return counterMicros(g_rates, pcTake(start)); }
DWORD pcMillisRestart(LONGLONG* start) { return counterMillis(g_rates, pcTake(start)); }

const ClockOps kTickOps = {tickRaw, tickMicros, tickMillis, tickRestart, tickMicrosRestart, tickMillisRestart};
const ClockOps kCounterOps = {pcRaw, pcMicros, pcMillis, pcRestart, pcMicrosRestart, pcMillisRestart};

const ClockOps* g_ops = &kTickOps;

}  // namespace

void clockSetup()
{
    g_ops = &kTickOps;
    g_rates = ClockRates();
    g_performanceCounter = false;
    LARGE_INTEGER f;
    if (QueryPerformanceFrequency(&f) && f.QuadPart >= 1000000) {
        g_rates = clockRates((uint64_t)f.QuadPart);
        g_ops = &kCounterOps;
        g_performanceCounter = true;
    }
    g_ops->restart(&g_kernelStart);
}

}  // namespace talunk

using talunk::g_ops;

YQEXPORT void YQAPI YqTimer_LateInitialize(void)
{
}

YQEXPORT DWORD YQAPI YqGetMillisec(void)
{
    LONGLONG start = talunk::g_kernelStart;
    return g_ops->millis(&start);
}

YQEXPORT DWORD YQAPI YqGetMicrosec(void)
{
    LONGLONG start = talunk::g_kernelStart;
    return g_ops->micros(&start);
}

YQEXPORT DWORD YQAPI YqGetMillisecEx(LONGLONG* start)
{
    return g_ops->millis(start);
}

YQEXPORT DWORD YQAPI YqDeltaMillisecEx(LONGLONG* start)
{
    return g_ops->millisRestart(start);
}

YQEXPORT DWORD YQAPI YqGetMicrosecEx(LONGLONG* start)
{
    return g_ops->micros(start);
}

YQEXPORT DWORD YQAPI YqDeltaMicrosecEx(LONGLONG* start)
{
    return g_ops->microsRestart(start);
}
