/* talunk/fft.h - in-place fast Fourier transforms of power-of-two length. */
#ifndef TALUNK_FFT_H
#define TALUNK_FFT_H

#include "base.h"

typedef struct tYQFFT* HYQFFT;

/* Non-zero continues the transform, 0 cancels it. */
typedef int (YQAPI* YQFFTPROGRESS)(HINSTANCE instance, HYQFFT fft, unsigned stepsDone, unsigned stepsExpected);
typedef int (YQAPI* YQFFTFUNCTION)(HYQFFT fft, double* data, unsigned long n, void* user);
typedef int (YQAPI* YQFFTFUNCTION_FLOAT)(HYQFFT fft, float* data, unsigned long n, void* user);

/* The FFT handle record: progress state of the transforms run with it. */
typedef struct tYQFFT {
    HINSTANCE instance;      /* caller's module, handed back to the callback */
    DWORD size;              /* size given at preparation */
    DWORD stepsDone;         /* progress units since preparation */
    DWORD stepsExpected;     /* floor(log2(size)) + 1 */
    YQFFTPROGRESS progress;  /* callback or null */
    DWORD interval;          /* 128 ms */
    DWORD nextCall;          /* multimedia time before which the callback is not called */
} tYQFFT;

/* A new handle, or null when memory runs out. */
YQEXPORT HYQFFT YQAPI YqSig_PrepareFFT(HINSTANCE instance, unsigned long size, YQFFTPROGRESS progress);
/* The handle re-initialised (a new one for null); null when memory runs out. */
YQEXPORT HYQFFT YQAPI YqSig_ReprepareFFT(HYQFFT fft, HINSTANCE instance, unsigned long size, YQFFTPROGRESS progress);
/* 0 for a null handle, else frees it and returns 1. */
YQEXPORT int YQAPI YqSig_UnprepareFFT(HYQFFT fft);
/* Real transforms of n values (packed spectrum): 1; 0 when cancelled or n is not a power of two >= 4. */
YQEXPORT int YQAPI YqSig_FFT(HYQFFT fft, double* data, unsigned long n, double scale);
YQEXPORT int YQAPI YqSig_InverseFFT(HYQFFT fft, double* data, unsigned long n, double scale);
YQEXPORT int YQAPI YqSig_FFT_Float(HYQFFT fft, float* data, unsigned long n, float scale);
YQEXPORT int YQAPI YqSig_InverseFFT_Float(HYQFFT fft, float* data, unsigned long n, float scale);
/* channels 1: the real float transform of n values; else two interleaved channels of n frames. */
YQEXPORT int YQAPI YqSig_FFT_Interleaved_Float(HYQFFT fft, float* data, unsigned long n, float scale, int channels);
YQEXPORT int YQAPI YqSig_InverseFFT_Interleaved_Float(HYQFFT fft, float* data, unsigned long n, float scale, int channels);
/* Complex transforms of N (re, im) points: 1; 0 when cancelled or N is not a power of two >= 2. */
YQEXPORT int YQAPI YqSig_FFT_Complex_Float(HYQFFT fft, float* data, unsigned long n, float scale);
YQEXPORT int YQAPI YqSig_InverseFFT_Complex_Float(HYQFFT fft, float* data, unsigned long n, float scale);
/* Forward transform, function on the spectrum, inverse transform: 1; 0 when
   a transform is cancelled or the function returns 0. */
YQEXPORT int YQAPI YqSig_FFTProcess(HYQFFT fft, double* data, unsigned long n, double forwardScale, double inverseScale, YQFFTFUNCTION function, void* user);
YQEXPORT int YQAPI YqSig_FFTProcess_Float(HYQFFT fft, float* data, unsigned long n, float forwardScale, float inverseScale, YQFFTFUNCTION_FLOAT function, void* user);
YQEXPORT int YQAPI YqSig_FFTProcess_Interleaved_Float(HYQFFT fft, float* data, unsigned long n, float forwardScale, float inverseScale, YQFFTFUNCTION_FLOAT function, int channels, void* user);

#endif
