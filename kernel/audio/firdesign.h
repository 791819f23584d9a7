// firdesign.h - linear-phase FIR design (inside the kernel only): an
// equiripple band filter by the Parks-McClellan exchange, or a ten-band
// graphic response by frequency sampling.
#pragma once
#include <windows.h>

struct FirBand {
    double frequency;  // Hz
    double unused[2];
    double gain;       // dB, -60..20
    BYTE enabled;
};

struct FirDesignRequest {
    INT32 reserved0;
    INT32 channelSets;   // 1 or 2
    INT32 method;        // 0 graphic equaliser, 1 band filter
    INT32 reserved1;
    FirBand bandsLeft[10];
    FirBand bandsRight[10];
    double passGain;     // band method: dB, -60..20
    double edges[4];     // band method: Hz
    INT32 bandType;      // 0 band pass, 1 band stop, 2 low pass, 3 high pass
    double stopLevel;    // dB, at least -60
    double ripple;       // dB, 0.3..0.5; the design sets it to 0.5
    INT32 shape;         // graphic method: breakpoint table 0..2
    INT32 lengthSel;     // graphic: window 500/1000/2000; band: divisor of the estimated length
};

struct FirDesignResult {
    INT32* intCoeffs;    // coefficients at `bits` bits
    double* coeffs;
    INT32 count;
    INT32 bits;          // always 12
    INT32 unused;
};

enum {
    FIRDESIGN_DESIGN = 0x01,
    FIRDESIGN_FREE = 0x08,
    FIRDESIGN_VALIDATE = 0x10,
    FIRDESIGN_WRITERATE = 0x20,
};

// 0 on success, else the failure code (8, 11, 12, 16..20, 30..37).
int FirDesign(FirDesignRequest* request, int a, int sets, double rate, double* out, int flags,
              FirDesignResult** result);
void FirDesign_FreeResult(FirDesignResult* result);

// The exchange itself, for lengths 3..8192: bands as pairs of edges
// (fractions of the rate), desired value and weight per band.  0 or 19.
int FirRemez(int numtaps, const double* edges, const double* desired, const double* weight, int bands,
             int density, int maxIterations, double* h);
