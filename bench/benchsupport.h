// benchsupport.h - timing and formats shared by the benchmark executables.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <stddef.h>
#include <stdio.h>
#include <initializer_list>
#include <new>
#include <vector>

// Blocks that start on a page boundary.  Two blocks of the heap lie a few
// bytes more than a multiple of 4096 apart, and a copy or conversion from
// one into the other then stalls on loads that seem to hit its own stores
// still in flight: its figure would tell of the placement, not the code.
// The benchmarks keep their sources, targets and the peers' copies in
// these (BenchVector).
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        void* p = VirtualAlloc(nullptr, bytes > 0 ? bytes : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const PageAllocator<U>&) const { return false; }
};
template <class T>
using BenchVector = std::vector<T, PageAllocator<T>>;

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

// A figure for bench/compare.sh: "@key value" on a line of its own, the key
// made of the words given with every character but letters and digits
// turned into dots.
inline void benchKey(const char* a, const char* b, double value)
{
    char key[160];
    size_t n = 0;
    for (const char* part : {a, b}) {
        if (!part || !*part)
            continue;
        if (n && n < sizeof(key) - 1)
            key[n++] = '.';
        for (const char* c = part; *c && n < sizeof(key) - 1; ++c) {
            const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
            if (word)
                key[n++] = *c;
            else if (n && key[n - 1] != '.')
                key[n++] = '.';
        }
        while (n && key[n - 1] == '.')
            --n;
    }
    key[n] = 0;
    printf("@%s %.6g\n", key, value);
}
