// audiokernels.cpp - throughput of the main sample conversion and peak scan
// kernels, beside memcpy of the same bytes measured in the same run.
//
// Each kernel runs on a buffer that fits in the caches (64 KB of source)
// and on one that does not (64 MB of source).  Figures are megabytes of
// source read per second.
#include <windows.h>
#include <stdio.h>
#include <stdint.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "benchsupport.h"
#include "../kernel/audio/copykernels.h"

namespace {

// Times each conversion or peak kernel, then a memcpy of the same number of bytes, and reports
// both with their ratio. main gets the kernels for its format pairs and runs the whole set once
// per buffer size. benchCopy and benchPeaks fill a source with repeatable data and pass lambdas to
// rate, which does the timing. report takes the size label from g_size, so main has to set it
// before the first benchmark of each round.
double seconds()
{
    // The counter frequency is fixed while the system runs, so it is queried once.
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

// Runs fn until at least 0.25 s have passed; returns megabytes of source per second.
template <class Fn>
double rate(size_t sourceBytes, Fn fn)
{
    // Touches the buffers once untimed, so first-access page faults stay out of the figure.
    fn(); // warm up
    size_t runs = 0;
    const double start = seconds();
    double now;
    do {
        fn();
        ++runs;
        now = seconds();
    } while (now - start < 0.25);
    // 1000 runs over 65536 bytes in 0.25 s give about 262 MB/s.
    return (double)sourceBytes * runs / (now - start) / 1e6;
}

WAVEFORMATEX wfxOf(WORD tag, WORD bits, WORD channels)
{
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = bits;
    // Two channels of 24 bits give 6 bytes per frame.
    w.nBlockAlign = (WORD)(channels * bits / 8);
    w.nAvgBytesPerSec = 44100u * w.nBlockAlign;
    return w;
}

struct Buffers {
    BenchVector<uint8_t> src, dst;
};

// The fixed seed gives identical data on every run, so results can be compared.
void fillSource(BenchVector<uint8_t>& src, int type)
{
    uint32_t x = 12345;
    if (type == YQST_F32) {
        float* f = (float*)src.data();
        for (size_t i = 0; i < src.size() / 4; ++i) {
            x = x * 1664525u + 1013904223u;
            // Scales to the range -0.9 to 0.9, inside full scale.
            f[i] = (float)((int32_t)x) / 2147483648.0f * 0.9f;
        }
    } else {
        for (size_t i = 0; i < src.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of this kind of generator repeat after short
            // periods.
            src[i] = (uint8_t)(x >> 24);
        }
    }
}

const char* g_size = "";

void report(const char* name, size_t bytes, double mbs, double memcpyMbs)
{
    printf("  %-34s %10.0f MB/s   memcpy %10.0f MB/s   ratio %5.2f\n", name, mbs, memcpyMbs, mbs / memcpyMbs);
    benchKey(name, g_size, mbs);
    benchKey("memcpy", g_size, memcpyMbs);
}

void benchCopy(const char* name, YQCOPYFUNCTION fn, int stype, int sbytes, int dbytes, size_t sourceBytes, float gain)
{
    // Counts single channel values, not frames. With 3-byte samples 65536 bytes round down to
    // 21845 samples, and the memcpy uses the same rounded 65535 bytes.
    const int samples = (int)(sourceBytes / sbytes);
    BenchVector<uint8_t> src((size_t)samples * sbytes), dst((size_t)samples * dbytes), copy(src.size());
    fillSource(src, stype);
    const double k = rate(src.size(), [&] { fn(dst.data(), src.data(), samples, gain); });
    const double m = rate(src.size(), [&] { memcpy(copy.data(), src.data(), src.size()); });
    report(name, src.size(), k, m);
}

void benchPeaks(const char* name, const WAVEFORMATEX& w, int stype, size_t sourceBytes)
{
    // 65536 bytes are 16384 frames of 16-bit stereo or 8192 of float stereo.
    const DWORD frames = (DWORD)(sourceBytes / w.nBlockAlign);
    BenchVector<uint8_t> src((size_t)frames * w.nBlockAlign), copy(src.size());
    fillSource(src, stype);
    std::vector<tYQPEAKINFO> peaks(w.nChannels);
    const double k = rate(src.size(), [&] { YqAudio_FindPeaks(&w, 3, src.data(), frames, peaks.data()); });
    const double m = rate(src.size(), [&] { memcpy(copy.data(), src.data(), src.size()); });
    report(name, src.size(), k, m);
}

} // namespace

int main()
{
    const WAVEFORMATEX s16 = wfxOf(WAVE_FORMAT_PCM, 16, 2), s24 = wfxOf(WAVE_FORMAT_PCM, 24, 2);
    const WAVEFORMATEX f32 = wfxOf(WAVE_FORMAT_IEEE_FLOAT, 32, 2);
    // The destination format comes first, the source second.
    const YQCOPYFUNCTION s16ToF32 = YqAudio_GetCopyFunction(&f32, &s16);
    const YQCOPYFUNCTION f32ToS16 = YqAudio_GetCopyFunction(&s16, &f32);
    const YQCOPYFUNCTION s24ToF32 = YqAudio_GetCopyFunction(&f32, &s24);
    const YQCOPYFUNCTION f32ToS24 = YqAudio_GetCopyFunction(&s24, &f32);
    // Instantiates the template directly instead of asking YqAudio_GetCopyFunction, so the two can
    // be compared on the same conversion.
    const YQCOPYFUNCTION f32ToS16Plain = talunk::audio::copyKernel<talunk::audio::SampleS16, talunk::audio::SampleF32>;
    // 65536 and 67108864 bytes; the 1 MB test below only chooses the labels.
    for (size_t bytes : { (size_t)64 << 10, (size_t)64 << 20 }) {
        printf("source buffer %zu KB (%s)\n", bytes >> 10, bytes < (1u << 20) ? "in cache" : "beyond cache");
        g_size = bytes < (1u << 20) ? "64k" : "64m";
        benchCopy("16-bit to float", s16ToF32, YQST_S16, 2, 4, bytes, 1.0f);
        benchCopy("float to 16-bit", f32ToS16, YQST_F32, 4, 2, bytes, 1.0f);
        benchCopy("float to 16-bit, gain 0.5", f32ToS16, YQST_F32, 4, 2, bytes, 0.5f);
        benchCopy("float to 16-bit (portable)", f32ToS16Plain, YQST_F32, 4, 2, bytes, 1.0f);
        benchCopy("24-bit to float", s24ToF32, YQST_S24, 3, 4, bytes, 1.0f);
        benchCopy("float to 24-bit", f32ToS24, YQST_F32, 4, 3, bytes, 1.0f);
        benchPeaks("peaks 16-bit stereo", s16, YQST_S16, bytes);
        benchPeaks("peaks float stereo", f32, YQST_F32, bytes);
    }
    return 0;
}
