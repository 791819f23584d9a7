// benchsupport.h - timing and formats shared by the benchmark executables.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <stddef.h>

// Seconds from the performance counter.
inline double benchSeconds()
{
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

// Runs fn once to warm up, then until at least a quarter of a second has
// passed; returns megabytes of source per second for bytes of source per run.
template <class Fn>
double benchRate(size_t bytes, Fn fn)
{
    fn();
    size_t runs = 0;
    const double start = benchSeconds();
    double now;
    do {
        fn();
        ++runs;
        now = benchSeconds();
    } while (now - start < 0.25);
    return (double)bytes * runs / (now - start) / 1e6;
}

// An interleaved PCM or float format of the tag, bits and channels.
inline WAVEFORMATEX benchFormat(WORD tag, WORD bits, WORD channels, DWORD rate = 48000)
{
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = (WORD)(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}
