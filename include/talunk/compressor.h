/* talunk/compressor.h - feed-forward compressor with optional DC removal. */
#ifndef TALUNK_COMPRESSOR_H
#define TALUNK_COMPRESSOR_H

#include "base.h"

#define YQCOMPDC_MAXCHANNELS 32

/* The compressor instance. */
typedef struct tYQCOMPDC {
    double gainNow;        /* smoothed gain of the current frame */
    double threshold;      /* 10^(T/20) */
    double fullScaleGain;  /* static gain at 0 dBFS: 10^((T - T/R)/20) */
    double slope;          /* (1 - fullScaleGain) / (1 - threshold); 1 at a threshold of 1 */
    double attackCoef;     /* smoothing while the gain falls (2 ms) */
    double releaseCoef;    /* smoothing while the gain rises or holds (30 ms) */
    double envelope;       /* peak envelope */
    double framePeak;      /* detector value of the current frame */
    double makeup;         /* output gain 10^((G - 0.7 T)/20) */
    double ratio;          /* R as given */
    double dcState[YQCOMPDC_MAXCHANNELS]; /* DC blocker state per channel */
    double coefNow;        /* smoothing coefficient of the last frame */
    INT32  removeDC;       /* non-zero: the DC blocker runs */
} tYQCOMPDC, *HYQCOMPDC;

/* S_OK; E_OUTOFMEMORY (handle null) when a new instance cannot be made;
   E_POINTER without a handle (or, with create 0, without an instance). */
YQEXPORT HRESULT YQAPI YqCompDCInit(HYQCOMPDC* handle, int create, double threshold, double ratio, double gain, long rate, int removeDC);
/* Frees the instance (null ignored). */
YQEXPORT void YQAPI YqCompDCClose(HYQCOMPDC comp);
/* Compresses interleaved frames; dst may equal src.  With the DC blocker on,
   channels beyond the first 32 pass the blocker by. */
YQEXPORT void YQAPI YqCompDC(HYQCOMPDC comp, float* dst, const float* src, DWORD frames, UINT channels);
#ifdef __cplusplus
void YQAPI YqCompDC(HYQCOMPDC comp, double* dst, const double* src, DWORD frames, UINT channels);
#endif

#endif
