// clockmath.h - conversion of performance-counter differences into
// milliseconds and microseconds (internal; the unit tests use it too).
#pragma once
#include <stdint.h>

namespace talunk {

struct ClockRates {
    uint64_t frequency = 1000;      // counter ticks per second
    uint64_t ticksPerMs = 1;        // frequency / 1000
    uint64_t ticksPerUs = 0;        // frequency / 1,000,000
    uint64_t correction = 0;        // frequency / ticksPerUs, 0 when exact
};

// Rates of a performance counter of the given frequency (>= 1 MHz).
inline ClockRates clockRates(uint64_t frequency)
{
    ClockRates r;
    r.frequency = frequency;
    r.ticksPerMs = frequency / 1000;
    r.ticksPerUs = frequency / 1000000;
    uint64_t c = r.ticksPerUs ? frequency / r.ticksPerUs : 0;
    r.correction = c == 1000000 ? 0 : c;
    return r;
}

// Milliseconds of a counter difference, modulo 2^32.
inline uint32_t counterMillis(const ClockRates& r, uint64_t diff)
{
    return (uint32_t)(diff / r.ticksPerMs);
}

// Microseconds of a counter difference, modulo 2^32.  Computed from the
// whole 64-bit difference and the exact frequency (quotient and remainder
// kept apart so that nothing overflows), rounded to the nearest
// microsecond: the clock stays right past the 32-bit intermediate limits
// that a rescaled quotient would meet after half an hour.
inline uint32_t counterMicros(const ClockRates& r, uint64_t diff)
{
    if (r.correction == 0)
        return (uint32_t)(diff / r.ticksPerUs);
    uint64_t whole = diff / r.frequency;
    uint64_t rest = diff % r.frequency;
    return (uint32_t)(whole * 1000000u + (rest * 1000000u + r.frequency / 2) / r.frequency);
}

}  // namespace talunk
