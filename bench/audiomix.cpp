// audiomix.cpp - throughput of the mix kernels: float into float with a
// gain per channel, the ramped mix under a parabolic envelope, and 16-bit
// mixes, on buffers that fit in the cache (4096 stereo frames) and on
// buffers that do not (8M stereo frames: 64 MB of float source).
// Figures are MB/s of source read, beside memcpy of the same bytes.
#include <windows.h>
#include <mmreg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "benchsupport.h"

namespace {

void report(const char* what, const char* size, double mbs, double memcpyMbs)
{
    printf("%-34s %-9s %9.0f MB/s   memcpy %9.0f MB/s   ratio %5.2f\n", what, size, mbs, memcpyMbs,
           mbs / memcpyMbs);
    benchKey(what, size, mbs);
    benchKey("memcpy", size, memcpyMbs);
}

} // namespace

int main()
{
    const WAVEFORMATEX f32 = benchFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2), s16 = benchFormat(WAVE_FORMAT_PCM, 16, 2);
    const double gains[2] = { 0.7, 0.5 }, unity[2] = { 1.0, 1.0 };
    struct Size { const char* name; DWORD frames; };
    const Size sizes[] = { { "in cache", 4096 }, { "no cache", 8 * 1024 * 1024 } };
    for (const Size& sz : sizes) {
        const DWORD frames = sz.frames;
        BenchVector<float> fd(frames * 2, 0.1f), fs(frames * 2, 0.25f);
        BenchVector<int16_t> id(frames * 2, 100), is(frames * 2, 1000);
        BenchVector<uint8_t> copyDst(frames * 2 * sizeof(float));
        const size_t fBytes = fs.size() * sizeof(float), iBytes = is.size() * sizeof(int16_t);

        const double memF = benchRate(fBytes, [&] { memcpy(copyDst.data(), fs.data(), fBytes); });
        report("mix f32 into f32, gains 0.7/0.5", sz.name,
               benchRate(fBytes, [&] { YqAudio_Mix(&f32, fd.data(), &f32, fs.data(), frames, gains); }), memF);

        tYQASR a = {};
        a.flSustain = 1.0f;
        a.ntAttack = 10000000LL * 3600; // one hour: the whole buffer is in the attack
        a.nAttackCurve = 2;
        a.flAttackStart = 0.0f;
        tYQASRCOOK r = {};
        report("ramped mix f32 into f32, parabola", sz.name, benchRate(fBytes, [&] {
                   YqAudio_ASRCook(&f32, &a, &r, 0, 10000000LL * 7200, 1.0);
                   YqAudio_MixEx(&f32, fd.data(), &f32, fs.data(), frames, &r);
               }), memF);
        a.nAttackCurve = 1;
        report("ramped mix f32 into f32, line", sz.name, benchRate(fBytes, [&] {
                   YqAudio_ASRCook(&f32, &a, &r, 0, 10000000LL * 7200, 1.0);
                   YqAudio_MixEx(&f32, fd.data(), &f32, fs.data(), frames, &r);
               }), memF);
        report("ramped mix s16 into f32, line", sz.name, benchRate(iBytes, [&] {
                   YqAudio_ASRCook(&s16, &a, &r, 0, 10000000LL * 7200, 1.0);
                   YqAudio_MixEx(&f32, fd.data(), &s16, is.data(), frames, &r);
               }), benchRate(iBytes, [&] { memcpy(copyDst.data(), is.data(), iBytes); }));

        const double memI = benchRate(iBytes, [&] { memcpy(copyDst.data(), is.data(), iBytes); });
        report("mix s16 into s16, unity", sz.name,
               benchRate(iBytes, [&] { YqAudio_Mix(&s16, id.data(), &s16, is.data(), frames, unity); }), memI);
        report("mix s16 into f32, gains 0.7/0.5", sz.name,
               benchRate(iBytes, [&] { YqAudio_Mix(&f32, fd.data(), &s16, is.data(), frames, gains); }), memI);
    }
    return 0;
}
