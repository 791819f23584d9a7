// fftplan.cpp - building and keeping the tables of the complex transforms.
#include "fftplan.h"

#include <windows.h>
#include <math.h>
#include <stdlib.h>

namespace talunk::audio {

namespace {

// Each power-of-two size maps to one slot of a shared pointer array, indexed by its base-2
// logarithm. A request checks the size, reads the slot and returns a plan found there; otherwise
// it builds the whole plan privately and only then offers it to the slot. No lock is held, so
// threads may build the same size side by side, but one result stays.
constexpr int kLargestLog = 22;
static_assert(((size_t)1 << kLargestLog) == kFftPlanLargest, "largest plan");

FftPlan* volatile g_plans[kLargestLog + 1];

int log2Of(size_t n)
{
    int k = 0;
    while (((size_t)1 << k) < n)
        ++k;
    return k;
}

void freePlan(FftPlan* p)
{
    if (!p)
        return;
    // free ignores null, so a plan with only some of its tables allocated can be released here
    // too.
    free((void*)p->swaps);
    free((void*)p->twiddles);
    free((void*)p->twiddlesF);
    free((void*)p->stages[0]);
    free((void*)p->stages[1]);
    free(p);
}

FftPlan* buildPlan(size_t N, int bits)
{
    FftPlan* p = (FftPlan*)calloc(1, sizeof(FftPlan));
    if (!p)
        return nullptr;
    p->N = N;
    uint32_t* swaps = (uint32_t*)malloc(sizeof(uint32_t) * (N + 2));
    // The highest complex index is s + m = N + (N - 1), so 2N pairs, or 4N values, are needed.
    double* tw = (double*)malloc(sizeof(double) * 4 * N);
    float* twf = (float*)malloc(sizeof(float) * 4 * N);
    float* stages[2] = {(float*)malloc(sizeof(float) * 4 * N), (float*)malloc(sizeof(float) * 4 * N)};
    p->swaps = swaps;
    p->twiddles = tw;
    p->twiddlesF = twf;
    p->stages[0] = stages[0];
    p->stages[1] = stages[1];
    if (!swaps || !tw || !twf || !stages[0] || !stages[1]) {
        freePlan(p);
        return nullptr;
    }
    size_t count = 0;
    for (size_t i = 0; i < N; ++i) {
        size_t r = 0;
        // Mirrors the low bits of i: with N = 8, 1 (001) gives 4 and 3 (011) gives 6, so swaps
        // holds 1, 4, 3, 6 and swapCount is 2.
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        if (i < r) {
            swaps[count++] = (uint32_t)i;
            swaps[count++] = (uint32_t)r;
        }
    }
    p->swapCount = count / 2;
    const double pi = 3.14159265358979323846;
    // The loop below starts at index 1, so entry 0 is set here before the float copy reads it.
    tw[0] = 1.0;
    tw[1] = 0.0;
    for (size_t s = 1; s <= N; s <<= 1)
        for (size_t m = 0; m < s; ++m) {
            const double a = pi * (double)m / (double)s;
            tw[2 * (s + m)] = cos(a);
            tw[2 * (s + m) + 1] = sin(a);
        }
    for (size_t k = 0; k < 4 * N; ++k)
        twf[k] = (float)tw[k];
    for (int dir = 0; dir < 2; ++dir) {
        const float sign = dir ? -1.0f : 1.0f;
        for (size_t s = 2; s < N; s <<= 1)
            for (size_t m = 0; m < s; m += 2) {
                // Stage s fills floats 4s to 8s - 1, so stages never overlap: s = 2 takes 8 to 15,
                // s = 4 takes 16 to 31.
                float* out = stages[dir] + 4 * s + 4 * m;
                const float* w = twf + 2 * (s + m);
                out[0] = out[1] = w[0];
                out[2] = out[3] = w[2];
                out[4] = -sign * w[1];
                out[5] = sign * w[1];
                out[6] = -sign * w[3];
                out[7] = sign * w[3];
            }
    }
    return p;
}

} // namespace

const FftPlan* fftPlan(size_t N)
{
    if (N < 2 || N > kFftPlanLargest || (N & (N - 1)))
        return nullptr;
    const int bits = log2Of(N);
    FftPlan* p = g_plans[bits];
    // Keeps the reads of the plan's tables from moving ahead of the read of its pointer.
    MemoryBarrier();
    if (p)
        return p;
    FftPlan* built = buildPlan(N, bits);
    if (!built)
        return nullptr;
    FftPlan* prior = (FftPlan*)InterlockedCompareExchangePointer((PVOID volatile*)&g_plans[bits], built, nullptr);
    if (prior) {
        freePlan(built);
        return prior;
    }
    return built;
}

} // namespace talunk::audio
