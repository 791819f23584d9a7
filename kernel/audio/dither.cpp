// dither.cpp - adds dither noise scaled to a target word length, or
// quantises to that grid with the noise inside the quantiser and the error
// fed back through a first- or second-order shaping filter.
#include "dither.h"

#include <cmath>
#include <cstdlib>


// Adds random noise to float or double samples and, in the shaping modes, also rounds them to a
// grid and feeds the rounding error into later frames. Initialisation must come first, since it
// stores the format and creates the generator without which processing returns at once. Changing
// settings keeps an existing error array, so the filter memory carries over between modes 1 and 2,
// while mode 0 drops it.
HRESULT Dither_Set(DitherState* s, int bits, int amplitude, int mode)
{
    s->targetBits = bits;
    s->amplitude = amplitude;
    s->mode = mode;
    if (mode == 0) {
        free(s->errors);
        s->errors = nullptr;
        return S_OK;
    }
    if (!s->errors) {
        s->errors = (double*)calloc((size_t)(s->channels > 0 ? s->channels : 1) * 2, sizeof(double));
        s->noise = 0.0;
        if (!s->errors)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT Dither_Init(DitherState* s, WAVEFORMATEX w, int bits, int amplitude, int mode)
{
    s->formatTag = w.wFormatTag;
    s->sampleRate = (INT32)w.nSamplesPerSec;
    s->sampleWidth = w.wBitsPerSample;
    s->channels = w.nChannels;
    // Must be null before Dither_Set, which allocates only when it finds no array.
    s->errors = nullptr;
    HRESULT hr = Dither_Set(s, bits, amplitude, mode);
    s->generator = YqRandCreate(timeGetTime());
    if (!s->generator && SUCCEEDED(hr))
        hr = E_OUTOFMEMORY;
    return hr;
}

void Dither_Free(DitherState* s)
{
    free(s->errors);
    s->errors = nullptr;
    YqRandFree(s->generator);
    s->generator = nullptr;
}

namespace {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

template <typename T>
void run(DitherState* s, T* p, int frames)
{
    const int ch = s->channels;
    // Grid steps per unit: 16 bits give 32768, so a sample of 0.5 becomes 16384.
    const double S = std::ldexp(1.0, s->targetBits - 1);
    const double A = s->amplitude;
    if (s->mode == 0) {
        for (int i = 0; i < frames; ++i, p += ch) {
            // Drawn once per frame, so the channels share the same noise.
            double n = YqRandStep(s->generator) * A * 1.1641532185403987e-10 / S;
            for (int c = 0; c < ch; ++c)
                p[c] = (T)(p[c] + n);
        }
        return;
    }
    if (!s->errors)
        return;
    const T inv = (T)(1.0 / S);  // single precision for float buffers
    const bool second = s->mode == 2;
    for (int i = 0; i < frames; ++i, p += ch) {
        s->noise += YqRandStep(s->generator) * A * 5.820766092701993e-11;
        for (int c = 0; c < ch; ++c) {
            double& e1 = s->errors[2 * c];
            double& s2 = s->errors[2 * c + 1];
            double u = (double)p[c] * S - e1;
            if (second) {
                u += s2;
                // s2 was read before this update, so it supplies 0.75 of the error from two frames
                // back.
                s2 = 0.75 * e1;
            }
            double v = roundHalfAway(s->noise + u);
            p[c] = (T)(v * inv);
            e1 = v - u;
        }
        // The sign flip makes successive noise values partly cancel, which moves the noise towards
        // high frequencies.
        s->noise *= -0.99;
    }
}

} // namespace

void Dither_Process(DitherState* s, void* samples, int frames)
{
    if (!s || !samples || frames <= 0 || !s->generator || s->channels < 1)
        return;
    if (s->sampleWidth == 32)
        run(s, (float*)samples, frames);
    else
        run(s, (double*)samples, frames);
}
