// trackmix.cpp - throughput of the track mixing routines: static gain,
// static pan, a gain envelope ramp, two envelopes with pan, and a pan
// envelope, adding a 4096-frame float stereo block into a bus buffer.
// Figures are MB/s of source read, beside memcpy of the same bytes; then
// each frame kernel's SSE2 form beside its plain loop in the same run, and
// several tracks' blocks summed by one call beside a call per track.
#include <windows.h>
#include <mmreg.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "talun/mixkernels.h"
#include "mixframes.h"
#include "benchsupport.h"

namespace {

void report(const char* what, double mbs, double memcpyMbs)
{
    printf("%-36s %9.0f MB/s   memcpy %9.0f MB/s   ratio %5.2f\n", what, mbs, memcpyMbs, mbs / memcpyMbs);
}

// A two-point envelope over the whole block, with the curve given.
struct BenchEnvelope {
    tENVELOPE env = {};
    BenchEnvelope(float from, float to, LONG curve, DWORD rate, LONG frames)
    {
        YqList_CreateExZ(&env.points, sizeof(tENVPOINT), 0, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
        tENVPOINT pts[2] = {{0, from, curve}, {(LONGLONG)frames * 10000000LL / rate * 4, to, 1}};
        YqList_InsertList(env.points, 0, pts, 2);
    }
    ~BenchEnvelope() { YqList_Destroy(env.points); }
};

} // namespace

int main()
{
    const WAVEFORMATEX wf = benchFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2);
    const LONG frames = 4096;
    BenchVector<float> src(frames * 2, 0.25f), dst(frames * 2, 0.1f), scratch(frames * 2);
    BenchVector<unsigned char> copyDst(frames * 2 * sizeof(float));
    const size_t bytes = src.size() * sizeof(float);
    const MixTrackBlock block = {src.data(), 0, frames};
    BenchEnvelope gainEnv(1.0f, 0.2f, 2, wf.nSamplesPerSec, frames);
    BenchEnvelope gainEnv2(0.5f, 1.0f, 1, wf.nSamplesPerSec, frames);
    BenchEnvelope panEnv(0.5f, 0.2f, 1, wf.nSamplesPerSec, frames);

    struct Case {
        const char* name;
        MIXTRACKPROC proc;
    } cases[] = {
        {"gain", MixTrack_Gain},           {"gain and pan", MixTrack_GainPan},
        {"gain envelope (ends flat)", MixTrack_Env}, {"two envelopes and pan", MixTrack_Env2Pan},
        {"pan envelope", MixTrack_PanEnv}, {"envelope and pan envelope", MixTrack_EnvPanEnv},
    };
    const double mem = benchRate(bytes, [&] { memcpy(copyDst.data(), src.data(), bytes); });
    for (const Case& c : cases) {
        const double rate = benchRate(bytes, [&] {
            for (LONG done = 0; done < frames;) {
                const LONG got = c.proc(&wf, dst.data(), done, scratch.data(), &block, done, 0, frames - done, 0.8f,
                                        0.3f, &gainEnv.env, &gainEnv2.env, &panEnv.env, TRUE);
                if (got <= 0)
                    break;
                done += got;
            }
        });
        report(c.name, rate, mem);
    }

    // The frame kernels alone, adding the block into the bus buffer.
    const MixPanMatrix matrix = {0.7f, 0.9f, 0.3f, 0.0f};
    const MixRamp ramp = {2, 1.0f, 0.2f, 0, (DWORD)frames * 4};
    struct Kernel {
        const char* name;
        void (*run)(const playback::FrameKernels&, float*, const float*, LONG, const MixPanMatrix&, MixRamp);
    } kernels[] = {
        {"kernel gain", [](const playback::FrameKernels& k, float* d, const float* s, LONG n, const MixPanMatrix&,
                           MixRamp) { k.gain(d, s, n, 0.8f, TRUE); }},
        {"kernel matrix", [](const playback::FrameKernels& k, float* d, const float* s, LONG n,
                             const MixPanMatrix& m, MixRamp) { k.matrix(d, s, n, &m, TRUE); }},
        {"kernel ramp", [](const playback::FrameKernels& k, float* d, const float* s, LONG n, const MixPanMatrix&,
                           MixRamp r) { k.ramp(d, s, n, &r, TRUE); }},
        {"kernel pan ramp right", [](const playback::FrameKernels& k, float* d, const float* s, LONG n,
                                     const MixPanMatrix&, MixRamp r) {
             MixRamp b = r;
             k.panRampRight(d, s, n, 0.6f, &r, &b, TRUE);
         }},
    };
    for (const Kernel& k : kernels) {
        const double plain = benchRate(bytes, [&] { k.run(playback::kPlain, dst.data(), src.data(), frames, matrix, ramp); });
        const double sse2 = benchRate(bytes, [&] { k.run(playback::kSse2, dst.data(), src.data(), frames, matrix, ramp); });
        printf("%-36s %9.0f MB/s   plain  %9.0f MB/s   ratio %5.2f\n", k.name, sse2, plain, sse2 / plain);
        benchKey(k.name, "sse2", sse2);
        benchKey(k.name, "plain", plain);
    }

    // A request's part as a render of many tracks mixes it: eight tracks'
    // blocks summed into one buffer, by one call of the several-source
    // kernel beside one gain call per track, from blocks in the cache and
    // from a pool of 64 MB of blocks (each step the next eight), as blocks
    // rendered seconds ahead come from memory.
    const int sources = playback::kMaxGainSources;
    const float gains[playback::kMaxGainSources] = {1.0f, 0.8f, 0.5f, 1.0f, 0.7f, 0.9f, 1.0f, 0.6f};
    const size_t poolBlocks = (64u << 20) / bytes;
    BenchVector<float> pool(poolBlocks * (size_t)frames * 2, 0.125f);
    for (int cold = 0; cold <= 1; ++cold) {
        size_t next = 0;
        auto pick = [&](const float** at) {
            for (int k = 0; k < sources; ++k) {
                at[k] = cold ? pool.data() + (next % poolBlocks) * (size_t)frames * 2 : src.data();
                ++next;
            }
        };
        const double each = benchRate(bytes * sources, [&] {
            const float* at[playback::kMaxGainSources];
            pick(at);
            for (int k = 0; k < sources; ++k)
                playback::kSse2.gain(dst.data(), at[k], frames, gains[k], k > 0);
        });
        const double together = benchRate(bytes * sources, [&] {
            const float* at[playback::kMaxGainSources];
            pick(at);
            playback::kSse2.gains(dst.data(), at, gains, sources, frames, FALSE);
        });
        const char* name = cold ? "kernel gains, 8 blocks from memory" : "kernel gains, 8 blocks in cache";
        printf("%-36s %9.0f MB/s   a gain call each %9.0f MB/s   ratio %5.2f\n", name, together, each,
               together / each);
        benchKey(name, "together", together);
        benchKey(name, "each", each);
    }
    return 0;
}
