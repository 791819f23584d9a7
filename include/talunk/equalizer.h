/* talunk/equalizer.h - multi-band parametric equaliser for float audio. */
#ifndef TALUNK_EQUALIZER_H
#define TALUNK_EQUALIZER_H

#include "base.h"
#include "iir.h"
#include <mmsystem.h>
#include <mmreg.h>

#define YQEQ_LOWSHELF  0
#define YQEQ_PEAK      1
#define YQEQ_HIGHSHELF 2
#define YQEQ_FADEFRAMES 32

/* One band; clamped in place by YqEqReset. */
typedef struct tYQFILTER_PARAMS {
    double gain;      /* dB, -100..25; -100 removes the band's region */
    double bandwidth; /* peak bands: octaves, 0.1..5 */
    double frequency; /* Hz, 1 .. rate/2 - 1 */
    INT32  type;      /* 0 low shelf, 1 peak, 2 high shelf */
    INT32  enabled;   /* non-zero: the band takes part when its gain is not 0 dB */
} tYQFILTER_PARAMS;

/* The equaliser instance. */
typedef struct tYQEQ {
    INT32 reserved;            /* always 0 */
    INT32 fadePending;         /* a change of bands waits for the next block's crossfade */
    UINT32 sampleRate;
    INT32 bitsPerSample;       /* 32 or 64 */
    INT32 channels;
    UINT32 bandCount;
    INT32* bandActive;         /* per band: enabled and gain not 0 dB */
    tYQIIR_COEFFS** current;   /* per channel: bandCount filters in use */
    tYQIIR_COEFFS** previous;  /* smoothing: per channel the filters before the last change */
    tYQFILTER_PARAMS* bands;   /* the caller's array of the latest settings */
    float* fadeBuffer;         /* smoothing: 32 frames through the previous filters */
} tYQEQ, *HYQEQ;

/* S_OK; E_NOTIMPL for other than 32/64-bit IEEE float; E_OUTOFMEMORY (handle null). */
YQEXPORT HRESULT YQAPI YqEqInit(HYQEQ* out, const WAVEFORMATEX* format, tYQFILTER_PARAMS* bands, DWORD count, int smooth);
/* Frees the instance and its arrays. */
YQEXPORT void YQAPI YqEqClose(HYQEQ eq);
/* Takes new band settings (clamped and written back); the array must outlive the instance. */
YQEXPORT void YQAPI YqEqReset(HYQEQ eq, tYQFILTER_PARAMS* bands);
/* Equalises interleaved frames (single precision); dst may equal src. */
YQEXPORT void YQAPI YqEqProcess(HYQEQ eq, float* dst, const float* src, DWORD frames);
#ifdef __cplusplus
/* The same on double samples. */
void YQAPI YqEqProcess(HYQEQ eq, double* dst, const double* src, DWORD frames);
#endif

#endif
