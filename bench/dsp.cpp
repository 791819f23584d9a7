// dsp.cpp - throughput of the signal-processing kernels, as a multiple of
// real time, beside memcpy of the same bytes measured in the same run.
//   wine bin/dsp.exe
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "talunk.h"
#include "benchsupport.h"

namespace {

double now()
{
    static LARGE_INTEGER f = [] { LARGE_INTEGER x; QueryPerformanceFrequency(&x); return x; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

// Each timed body stores one value of its result here. A volatile write must happen, so the
// optimizer cannot discard the work that leads to it.
volatile float g_sink;

// Runs body repeatedly for about a second; returns seconds per call.
template <typename F>
double timeIt(F&& body)
{
    // The batch doubles until it lasts more than half a second, and only that last batch counts;
    // the shorter ones warm the caches up. A body of 3 ms stops at 256 calls, after 0.768 s.
    int reps = 1;
    for (;;) {
        double t0 = now();
        for (int i = 0; i < reps; ++i)
            body();
        double dt = now() - t0;
        if (dt > 0.5)
            return dt / reps;
        reps *= 2;
    }
}

// Here audioSeconds is the sound that one call handles and secs the time it took. The memcpy is
// timed anew for each report, at that report's own size.
void report(const char* name, double audioSeconds, double secs, size_t bytes)
{
    BenchVector<char> a(bytes), b(bytes);
    memset(a.data(), 1, bytes);
    double copy = timeIt([&] { memcpy(b.data(), a.data(), bytes); g_sink = b[bytes / 2]; });
    printf("%-34s %10.1f x real time   (memcpy of the same %zu bytes: %10.1f x)\n", name, audioSeconds / secs,
           bytes, audioSeconds / copy);
}

} // namespace

int main()
{
    const int rate = 44100, ch = 2;
    const long seconds = 2;
    const long frames = rate * seconds;
    // The 64 frames past the two seconds are there for reads that reach beyond the last block's
    // own share of the source.
    std::vector<float> src((size_t)(frames + 64) * ch);
    for (long i = 0; i < frames + 64; ++i)
        for (int c = 0; c < ch; ++c)
            src[(size_t)i * ch + c] = (float)(0.5 * std::sin(2 * 3.14159265358979 * 1000.0 * i / rate + c));

    struct { const char* name; unsigned flags; } modes[] = {
        {"resample 44.1->48k linear", 0x1000},
        {"resample 44.1->48k linear+lowpass2", 0x1212},
        {"resample 44.1->48k linear+lowpass4", 0x1222},
        {"resample 44.1->48k linear+lowpass6", 0x1232},
        {"resample 44.1->48k sinc", 0x1203},
        {"resample 44.1->48k sinc+lowpass4", 0x1223},
    };
    const long block = 480;
    // Two seconds make about 96000 output frames, or 200 blocks. Leaving two out keeps the reads
    // inside src: 198 blocks use some 87318 of its 88200 frames.
    const long blocks = (long)(frames * (48000.0 / rate)) / block - 2;
    std::vector<float> dst((size_t)block * ch);
    // By the ratio alone a block of 480 output frames takes 441 source frames; the rest is room
    // for what the filter needs around them. The count in need must stay within these 544 frames.
    std::vector<float> in((size_t)(block + 64) * ch);
    for (auto& m : modes) {
        HYQRESAMPLEINSTANCE h = nullptr;
        if (FAILED(YqAudio_ResampleOpenEx(&h, YQST_FLOAT32, ch, 48000.0 / rate, m.flags)))
            return 1;
        double secs = timeIt([&] {
            // Every run walks src from its start, so the instance has to be set back first; going
            // on from the last position would run past the end of src.
            YqAudio_ResampleResetEx(h, YQST_UNSUPPORTED, 0.0, 0, 1);
            for (long k = 0; k < blocks; ++k) {
                // The count and the position are asked for before the conversion, as they describe
                // the block about to be made. The copy into in is part of the time measured.
                long need = (long)YqAudio_ResampleGetSrcFromDst(h, block);
                INT64 pos = YqAudio_ResampleGetSrcPos(h);
                memcpy(in.data(), src.data() + pos * ch, (size_t)need * ch * sizeof(float));
                YqAudio_ResampleEx(h, dst.data(), in.data(), block);
            }
            g_sink = dst[0];
        });
        report(m.name, blocks * block / 48000.0, secs, (size_t)blocks * block * ch * sizeof(float));
        // The name becomes the key, so rewording it changes the key too: the first mode prints as
        // resample.44.1.48k.linear.xrt.
        benchKey(m.name, "xrt", blocks * block / 48000.0 / secs);
        YqAudio_ResampleClose(h);
    }

    HYQFFT fft = YqSig_PrepareFFT(nullptr, 4096, nullptr);
    std::vector<float> buf(4096);
    double fsecs = timeIt([&] {
        // The transform gets one buffer for input and output, so it is refilled each time;
        // otherwise each run would transform the last one's spectrum. This small copy is timed as
        // well.
        memcpy(buf.data(), src.data(), 4096 * sizeof(float));
        YqSig_FFT_Float(fft, buf.data(), 4096, 1.0f);
        g_sink = buf[5];
    });
    report("real FFT 4096 (one frame of mono)", 4096.0 / rate, fsecs, 4096 * sizeof(float));
    printf("real FFT 4096 float: %.3f us per transform\n", fsecs * 1e6);
    benchKey("fft4096", "us", fsecs * 1e6);
    YqSig_UnprepareFFT(fft);

    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    w.nChannels = ch;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = 32;
    w.nBlockAlign = ch * 4;
    tYQFILTER_PARAMS bands[4] = {
        {4.0, 1.0, 100.0, 0, 1}, {-6.0, 1.0, 1000.0, 1, 1}, {3.0, 2.0, 4000.0, 1, 1}, {-3.0, 1.0, 10000.0, 2, 1},
    };
    HYQEQ eq = nullptr;
    YqEqInit(&eq, &w, bands, 4, 1);
    std::vector<float> work(src.begin(), src.begin() + (size_t)frames * ch);
    // Unlike the transform, this writes to work and leaves src as it is, so every run gets the
    // same input without a copy.
    double esecs = timeIt([&] { YqEqProcess(eq, work.data(), src.data(), (DWORD)frames); g_sink = work[7]; });
    report("EQ 4 bands stereo", (double)seconds, esecs, (size_t)frames * ch * sizeof(float));
    YqEqClose(eq);

    HYQCOMPDC comp = nullptr;
    YqCompDCInit(&comp, 1, -20.0, 4.0, 0.0, rate, 1);
    double csecs = timeIt([&] { YqCompDC(comp, work.data(), src.data(), (DWORD)frames, ch); g_sink = work[9]; });
    report("compressor with DC removal stereo", (double)seconds, csecs, (size_t)frames * ch * sizeof(float));
    YqCompDCClose(comp);
    return 0;
}
