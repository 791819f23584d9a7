// keyframestripmath.cpp - times, x positions, hits and move limits of the
// keyframe strip.  UI thread.
#include <math.h>
#include "talun/keyframestrip.h"

// Adding half before trunc rounds to the nearest unit for results from zero up: span 1000 over 300
// pixels, one pixel in, gives 3.33 and so 3. An x outside the strip gives a time outside the span.
LONGLONG KeyframeStrip_TimeAtX(LONGLONG start, LONGLONG span, LONG width, LONG dataLeft, LONG x)
{
    if (width <= 0)
        return start;
    return start + (LONGLONG)trunc((double)(x - dataLeft) * (double)span / width + 0.5);
}

LONG KeyframeStrip_XAtTime(LONGLONG start, LONGLONG span, LONG width, LONG dataLeft, LONGLONG t)
{
    if (span <= 0)
        return dataLeft;
    double x = trunc((double)(t - start) * width / (double)span);
    // Limited while still a double, so the cast to LONG can't overflow.
    if (x < -32768)
        x = -32768;
    if (x > 32767)
        x = 32767;
    return (LONG)x + dataLeft;
}

LONG KeyframeStrip_HitKey(const LONGLONG* times, LONG count, LONGLONG span, LONG width, LONGLONG t)
{
    if (span <= 0 || width <= 0 || !times)
        return -1;
    // Four pixels as time: span 1000 over 400 pixels gives 10, so a key at 100 is hit from 90 to
    // 109.
    const LONGLONG m = (LONGLONG)trunc((double)span * 4 / width + 0.5);
    LONG hit = -1;
    for (LONG i = 0; i < count; ++i)
        if (times[i] - m <= t && t < times[i] + m)
            hit = i;
    return hit;
}

LONGLONG KeyframeStrip_LimitMove(const LONGLONG* times, LONG count, LONG index, LONGLONG length, LONGLONG wanted)
{
    if (!times || index < 0 || index >= count)
        return wanted;
    const LONGLONG low = index == 0 ? 0 : times[index - 1] + 1;
    const LONGLONG high = index == count - 1 ? length : times[index + 1] - 1;
    // Neighbours at 10 and 11 leave no free time between them, so the key stays put.
    if (low > high)
        return times[index];
    return wanted < low ? low : (wanted > high ? high : wanted);
}
