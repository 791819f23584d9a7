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

    // The values of the next n frames into out, the same as n calls of
    // next(): runs inside the ramp and before or after it go without a
    // test per frame.
    void fill(double* out, LONG n)
    {
        LONG i = 0;
        while (i < n) {
            LONGLONG run = 0;
            if (p >= 0 && p <= L - 2) {
                run = L - 1 - p;
                if (run > n - i)
                    run = n - i;
                double value = v, step = d1;
                const double step2 = d2;
                for (LONGLONG k = 0; k < run; ++k) {
                    out[i + k] = value;
                    value += step;
                    step += step2;
                }
                v = value;
                d1 = step;
            } else if (p < -1 || p >= L) {
                run = p < -1 ? -1 - p : n - i;
                if (run > n - i)
                    run = n - i;
                for (LONGLONG k = 0; k < run; ++k)
                    out[i + k] = v;
            } else {
                out[i] = next();
                ++i;
                continue;
            }
            p += run;
            i += (LONG)run;
        }
    }

    // Value and differences at the current position from the closed form.
    void reset();
};
