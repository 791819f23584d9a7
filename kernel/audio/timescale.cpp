// timescale.cpp - output frame i is input frame trunc(p), p growing by the
// ratio per output frame: frames repeat below 1 and are skipped above it.
#include "talunk/timescale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void pick(HYQTIME t, T* dst, const T* src, DWORD* outFrames, DWORD inFrames)
{
    // The value comes in as the room in dst, in frames, and goes out as the number of frames
    // written.
    if (!outFrames)
        return;
    if (!t || !dst || !src || inFrames == 0 || *outFrames == 0) {
        *outFrames = 0;
        return;
    }
    const DWORD cap = *outFrames;
    const size_t fs = (size_t)t->channels * sizeof(T);
    // The position starts again at 0 on each call. A ratio of 0.5 picks frames 0, 0, 1, 1; a ratio
    // of 2.5 over 10 input frames picks 0, 2, 5, 7 and stops when p reaches 10.
    double p = 0.0;
    DWORD i = 0;
    do {
        memcpy(dst + (size_t)i * t->channels, src + (size_t)(DWORD)p * t->channels, fs);
        ++i;
        p += t->stretchRatio;
    } while (i < cap && p < (double)inFrames);
    *outFrames = i;
}

} // namespace

YQEXPORT HRESULT YQAPI YqTimeInit(HYQTIME* handle, int create, const _time_props* props, long rate, UINT channels)
{
    if (!handle || !props)
        return E_POINTER;
    // A negative ratio would step before the first input frame.
    if (!(props->stretchRatio >= 0.0) || !std::isfinite(props->stretchRatio))
        return E_INVALIDARG;
    // Without create an existing object just takes the new ratio, and rate and channels are
    // ignored. With it *handle is overwritten, so an older object has to be closed first.
    if (create) {
        *handle = nullptr;
        HYQTIME t = (HYQTIME)calloc(1, sizeof(tYQTIME));
        if (!t)
            return E_OUTOFMEMORY;
        t->sampleRate = (INT32)rate;
        t->channels = (INT32)channels;
        *handle = t;
    } else if (!*handle) {
        return E_POINTER;
    }
    (*handle)->stretchRatio = props->stretchRatio;
    return S_OK;
}

// The product is cut to a whole number: 441 frames at 1.5 give 661.
YQEXPORT int YQAPI ccYqTimeGetInBufSize(HYQTIME t, int frames) { return t ? (int)(frames * t->stretchRatio) : 0; }

// Pairs with the calloc in YqTimeInit; free accepts null.
YQEXPORT void YQAPI YqTimeClose(HYQTIME t) { free(t); }

YQEXPORT void YQAPI YqTimeProcess(HYQTIME t, float* dst, const float* src, DWORD* outFrames, DWORD inFrames)
{
    pick(t, dst, src, outFrames, inFrames);
}

void YQAPI YqTimeProcess(HYQTIME t, double* dst, const double* src, DWORD* outFrames, DWORD inFrames)
{
    pick(t, dst, src, outFrames, inFrames);
}
