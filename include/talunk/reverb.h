/* talunk/reverb.h - comb-filter reverb with early reflections. */
#ifndef TALUNK_REVERB_H
#define TALUNK_REVERB_H

#include "base.h"

#define YQREVERB_ROOMS    19
#define YQREVERB_PATTERNS 10

/* Reverb settings, read only during YqReverbInit. */
typedef struct _reverb_props {
    INT32 dryLevel;     /* 0.1 dB; 0 exactly unity; -8000 or less silence */
    INT32 reverbLevel;  /* 0.1 dB, as dryLevel */
    INT32 earlyLevel;   /* 0.1 dB: factor 10^(v/200) * 0.01; exactly -800 silence */
    INT32 room;         /* comb preset 0..18 */
    INT32 earlyPattern; /* early-reflection preset 0..9 */
    INT32 decayTime;    /* 0.1 s for a fall of 60 dB */
    INT32 preDelay;     /* ms, at least one sample */
    INT32 lowCut;       /* low-cut on the comb input */
    INT32 lowCutFreq;   /* Hz */
    INT32 highCut;      /* high-cut on the comb input and damping in the combs */
    INT32 highCutFreq;  /* Hz; only below the sample rate */
} _reverb_props;

typedef struct tYQREVERB* HYQREVERB;

/* S_OK; E_OUTOFMEMORY (handle null); E_INVALIDARG for a room, pattern or rate
   outside the tables; E_POINTER without a handle (create 0: without an instance). */
YQEXPORT HRESULT YQAPI YqReverbInit(HYQREVERB* handle, int create, const _reverb_props* props, long rate, UINT channels);
/* Frees the delay lines and the instance (null ignored). */
YQEXPORT void YQAPI YqReverbClose(HYQREVERB reverb);
/* Processes interleaved frames of the instance's 1 or 2 channels; dst may equal src. */
YQEXPORT void YQAPI YqReverbProcess(HYQREVERB reverb, float* dst, const float* src, DWORD frames);
#ifdef __cplusplus
void YQAPI YqReverbProcess(HYQREVERB reverb, double* dst, const double* src, DWORD frames);
#endif

#endif
