// mixramp.h - the incremental evaluation of a gain ramp that the frame
// kernels share: the value, its first difference and, for the quadratic
// curves, the constant second difference, all in double precision.  Before
// the ramp's start it holds the value at 0, from its end on the second value.
#pragma once
#include "talun/mixkernels.h"

struct RampStepper {
    MixRamp ramp;
    LONGLONG p, L;
    double v, d1, d2;

    explicit RampStepper(const MixRamp& r) : ramp(r), p(r.position), L((LONGLONG)r.length) { reset(); }

    // The value at the current position; moves one frame on.
    inline double next()
    {
        const double out = v;
        ++p;
        if (p > 0 && p < L) {
            v += d1;
            d1 += d2;
        } else if (p == 0 || p == L) {
            reset();
        }
        return out;
    }

    // Value and differences at the current position from the closed form.
    void reset();
};
