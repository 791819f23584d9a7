/* talunk/timescale.h - change of length by picking input frames at a fixed ratio. */
#ifndef TALUNK_TIMESCALE_H
#define TALUNK_TIMESCALE_H

#include "base.h"

typedef struct _time_props {
    double stretchRatio; /* input frames advanced per output frame */
} _time_props;

/* The time scaler instance. */
typedef struct tYQTIME {
    double stretchRatio;
    INT32 sampleRate;    /* stored only */
    INT32 channels;      /* frame width */
} tYQTIME, *HYQTIME;

/* S_OK; E_OUTOFMEMORY (handle null); E_INVALIDARG for a negative or non-finite ratio. */
YQEXPORT HRESULT YQAPI YqTimeInit(HYQTIME* handle, int create, const _time_props* props, long rate, UINT channels);
/* frames * stretchRatio, truncated: the input frames that frames output frames read. */
YQEXPORT int YQAPI ccYqTimeGetInBufSize(HYQTIME t, int frames);
/* Frees the instance (null ignored). */
YQEXPORT void YQAPI YqTimeClose(HYQTIME t);
/* outFrames: capacity of dst on entry, frames written on return. */
YQEXPORT void YQAPI YqTimeProcess(HYQTIME t, float* dst, const float* src, DWORD* outFrames, DWORD inFrames);
#ifdef __cplusplus
void YQAPI YqTimeProcess(HYQTIME t, double* dst, const double* src, DWORD* outFrames, DWORD inFrames);
#endif

#endif
