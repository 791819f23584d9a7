// dither.h - dither and noise-shaped requantisation of float audio to a
// shorter word length (inside the kernel only).
#pragma once
#include "talunk/random.h"
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>


struct DitherState {
    INT32 formatTag;    // from the wave format (stored only)
    INT32 sampleRate;   // from the wave format (stored only)
    INT32 sampleWidth;  // 32: float buffers, else double
    INT32 channels;
    INT32 targetBits;   // grid step 1/2^(B-1)
    INT32 amplitude;    // noise amplitude factor
    INT32 mode;         // 0 noise only, 1 first-order shaping, 2 second-order shaping
    HYQRAND generator;          // the kernel's R250 generator
    double* errors;     // modes 1, 2: per channel e1 and s2
    double noise;       // modes 1, 2: running noise value
};

HRESULT Dither_Init(DitherState* state, WAVEFORMATEX format, int bits, int amplitude, int mode);
HRESULT Dither_Set(DitherState* state, int bits, int amplitude, int mode);
void Dither_Free(DitherState* state);
void Dither_Process(DitherState* state, void* samples, int frames);

