// fftplan.h - the tables of the complex transforms of one size (internal):
// the bit-reversal swaps and the twiddles of every stage, built once per
// size on first use and kept, read-only, for the life of the process.
//
// Threads: any thread may ask for a plan; the first to build one publishes
// it with an atomic exchange, a thread that built it too frees its copy.
// Plans are never changed or freed while the module is loaded.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace talunk::audio {

struct FftPlan {
    size_t N;              // complex points
    size_t swapCount;      // pairs in swaps
    const uint32_t* swaps; // i, reverse(i) for i < reverse(i), ascending i
    // e^(+i pi m / s) at complex index s + m (m < s) for s = 1, 2, 4, ...
    // N: the twiddles of the stage of span s, and with s = N those of the
    // split step of a real transform of 2N values.  Pairs of (re, im).
    const double* twiddles;
    const float* twiddlesF; // the same rounded to float
    // The SSE2 passes' twiddles of stage s (2 <= s < N), per direction
    // (0 forward, 1 inverse), from float 4s on: for each pair m, m + 1 the
    // real parts (wr m, wr m, wr m+1, wr m+1) and the signed imaginary
    // parts (-wi m, wi m, -wi m+1, wi m+1), wi taken with the direction's
    // sign.
    const float* stages[2];
};

// Largest size with tables; larger transforms take the recurrences.
constexpr size_t kFftPlanLargest = (size_t)1 << 22;

// The plan of N points (a power of two, 2 or more), or null for sizes
// beyond the largest or when memory runs out.
const FftPlan* fftPlan(size_t N);

} // namespace talunk::audio
