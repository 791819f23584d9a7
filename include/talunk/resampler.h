/* talunk/resampler.h - streaming sample-rate conversion. */
#ifndef TALUNK_RESAMPLER_H
#define TALUNK_RESAMPLER_H

#include "base.h"
#include "sampletypes.h"
#include "iir.h"
#include <mmsystem.h>
#include <mmreg.h>

#define YQRESAMPLE_MAXCHANNELS 32
#define YQRESAMPLE_SINCTAPS    25

/* Flags given at open. */
#define YQRESAMPLE_KINDMASK    0x0000000FU /* 0, 1 linear; 2 linear with low-pass; 3 windowed sinc (float types) */
#define YQRESAMPLE_QUALITYMASK 0x000000F0U /* 0x10, 0x20, 0x30: low-pass of order 2, 4, 6 */
#define YQRESAMPLE_RESERVED    0x00000F00U /* kept, no effect */
#define YQRESAMPLE_FIXEDOUTPUT 0x00001000U /* the count is destination frames wanted */
#define YQRESAMPLE_READONLYSRC 0x00002000U /* never filter the source buffer in place */

/* One conversion stream: positions, phases, history, filters and sinc rings. */
typedef struct tYQRESAMPLEINSTANCE {
    YQSAMPLETYPE type;        /* sample type of the frames */
    INT32 channels;           /* interleaved channels, 1..32 */
    INT32 srcRate;            /* source frames per second (1 when opened by ratio) */
    INT32 dstRate;            /* destination frames per second (1 when opened by ratio) */
    INT32 intPhase;           /* next output position in 1/dstRate source frames (integer kernels) */
    double ratio;             /* destination rate / source rate */
    double phase;             /* next output position in source frames, relative to the next block */
    double step;              /* source frames per destination frame */
    double history[YQRESAMPLE_MAXCHANNELS];        /* last source frame of the previous block */
    tYQIIR_COEFFS filters[YQRESAMPLE_MAXCHANNELS]; /* per-channel low-pass; the first holds the design */
    INT32 readOnlySource;     /* flag bit 13 */
    INT64 srcPos;             /* source frames consumed since the last position reset */
    INT64 dstPos;             /* destination frames produced since the last position reset */
    INT64 srcOffset;          /* caller's offset added to srcPos */
    INT64 dstOffset;          /* caller's offset added to dstPos */
    INT32 reservedBits;       /* flag bits 8..11 */
    INT32 quality;            /* flag bits 4..7, masked */
    INT32 kind;               /* flag bits 0..3 */
    INT32 fixedOutput;        /* flag bit 12 */
    double** sincRings;       /* per channel a ring of 25 doubles (kind 3, float types) */
    INT32 sincPrimed;         /* 1: the next sinc call primes the rings */
    double tableDensity;      /* sinc table entries per unit of the argument */
    double sincCounter;       /* index of the newest ring frame minus 12, relative to the next output */
    INT32 ringIndex;          /* slot of the newest frame in every ring */
    INT32 primeCount;         /* frames pushed at priming, spent by a flushing call */
    INT32* wrapTable;         /* (i mod 25) for i = -1..25 */
} tYQRESAMPLEINSTANCE, *HYQRESAMPLEINSTANCE;

/* 0 and a new instance; E_INVALIDARG (channels outside 1..32, rates <= 0),
   E_NOTIMPL (type or converter kind not supported), E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqAudio_ResampleOpen(HYQRESAMPLEINSTANCE* out, YQSAMPLETYPE type, int srcRate, int dstRate, int channels, unsigned flags);
/* As Open with both rates 1 and the ratio destination/source; E_INVALIDARG for ratio <= 0. */
YQEXPORT HRESULT YQAPI YqAudio_ResampleOpenEx(HYQRESAMPLEINSTANCE* out, YQSAMPLETYPE type, int channels, double ratio, unsigned flags);
/* 0; changes type, rates, channels (0 or <= 0 keeps them), restarts the stream when asked.
   On failure the instance is unchanged and stays valid. */
YQEXPORT HRESULT YQAPI YqAudio_ResampleReset(HYQRESAMPLEINSTANCE h, YQSAMPLETYPE type, int srcRate, int dstRate, int channels, int restart);
/* As Reset with a ratio (<= 0 or equal to the current one keeps it). */
YQEXPORT HRESULT YQAPI YqAudio_ResampleResetEx(HYQRESAMPLEINSTANCE h, YQSAMPLETYPE type, double ratio, int channels, int restart);
/* 0; frees the instance (null allowed). */
YQEXPORT HRESULT YQAPI YqAudio_ResampleClose(HYQRESAMPLEINSTANCE h);
/* Destination frames produced; count is destination frames (fixed-output mode) or source frames. */
YQEXPORT long YQAPI YqAudio_ResampleEx(HYQRESAMPLEINSTANCE h, void* dst, const void* src, long count);
/* Frames produced by the windowed-sinc converter; 0 for other than float types or one buffer. */
YQEXPORT long YQAPI YqAudio_Resample_Sinc(YQSAMPLETYPE type, int channels, void* dst, long dstFrames, const void* src, long srcFrames, tYQRESAMPLEINSTANCE* inst);
/* Source frames that ResampleEx reads in fixed-output mode for n destination frames. */
YQEXPORT INT64 YQAPI YqAudio_ResampleGetSrcFromDst(HYQRESAMPLEINSTANCE h, INT64 n);
/* trunc(n * ratio - phase). */
YQEXPORT INT64 YQAPI YqAudio_ResampleGetDstFromSrc(HYQRESAMPLEINSTANCE h, INT64 n);
/* Source position plus source offset. */
YQEXPORT INT64 YQAPI YqAudio_ResampleGetSrcPos(HYQRESAMPLEINSTANCE h);
/* Destination position plus destination offset. */
YQEXPORT INT64 YQAPI YqAudio_ResampleGetDstPos(HYQRESAMPLEINSTANCE h);
YQEXPORT void YQAPI YqAudio_ResampleSetSrcPos(HYQRESAMPLEINSTANCE h, INT64 value);
YQEXPORT void YQAPI YqAudio_ResampleSetDstPos(HYQRESAMPLEINSTANCE h, INT64 value);
YQEXPORT void YQAPI YqAudio_ResampleSetSrcOffset(HYQRESAMPLEINSTANCE h, INT64 value);
YQEXPORT void YQAPI YqAudio_ResampleSetDstOffset(HYQRESAMPLEINSTANCE h, INT64 value);
/* Always 0; converts srcFrames frames to fit dstFrames at most (linear, order-4 low-pass for floats). */
YQEXPORT HRESULT YQAPI YqAudio_Resample(const WAVEFORMATEX* format, void* dst, long dstFrames, const void* src, long srcFrames);

#endif
