/* talunk/iir.h - recursive (IIR) filter design and filtering. */
#ifndef TALUNK_IIR_H
#define TALUNK_IIR_H

#include "base.h"

/* A design request: filter kind, prototype response, order and frequencies. */
typedef struct tDESIGNIIR {
    INT32  filterKind; /* 0 low pass, 1 high pass, 2 band stop, 3 band pass, 4 one-pole band, 5 low shelf, 6 high shelf */
    INT32  response;   /* 1 Chebyshev (1 dB ripple), 2 Bessel, else Butterworth */
    INT32  order;      /* prototype order 1..10 (ignored for kind 4) */
    double frequency;  /* corner or centre frequency, fraction of the sample rate */
    double bandwidth;  /* band kinds: octaves; on return the band-edge ratio */
    double gain;       /* kinds 4, 5, 6: gain in dB */
} tDESIGNIIR;

#define YQIIR_MAXPOLES 8

/* One channel's recursive filter: coefficients and running state. */
typedef struct tYQIIR_COEFFS {
    double feedback[YQIIR_MAXPOLES];    /* weight of the intermediate value k+1 samples back, recursion */
    double feedforward[YQIIR_MAXPOLES]; /* weight of the intermediate value k+1 samples back, output */
    double history[YQIIR_MAXPOLES];     /* last intermediate values, newest first */
    double direct;                      /* weight of the current intermediate value */
    INT32  poles;                       /* entries of the arrays in use (at most 8) */
    double gain;                        /* scale of the input before the recursion */
    double dry;                         /* weight of the unfiltered input in the output */
} tYQIIR_COEFFS;

/* 0 when the coefficients were written; -1 when refused (order outside 1..10
   or more than 8 poles), coeffs untouched. */
YQEXPORT int YQAPI YqMakeIIR(tDESIGNIIR* request, tYQIIR_COEFFS* coeffs);

/* Filters interleaved frames, channel c with coeffs[c]; dst may equal src. */
YQEXPORT void YQAPI YqIIR(float* dst, const float* src, int frames, int channels, tYQIIR_COEFFS* coeffs);
#ifdef __cplusplus
/* The same on double samples. */
void YQAPI YqIIR(double* dst, const double* src, int frames, int channels, tYQIIR_COEFFS* coeffs);
#endif

#endif
