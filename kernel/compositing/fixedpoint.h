// fixedpoint.h - conversions of doubles to the 32-bit fixed-point values of
// the compositing code, held in the 32-bit range.
#pragma once
#include <math.h>
#include <windows.h>

namespace talunk::compositing {

// Nearest integer (halves upward).
inline LONG nearest(double v)
{
    v = floor(v + 0.5);
    if (!(v > -2147483648.0))
        return LONG_MIN;
    if (v > 2147483647.0)
        return LONG_MAX;
    return (LONG)v;
}

// Truncation toward zero.
inline LONG trunc32(double v)
{
    if (!(v > -2147483648.0))
        return LONG_MIN;
    if (v > 2147483647.0)
        return LONG_MAX;
    return (LONG)v;
}

}  // namespace talunk::compositing
