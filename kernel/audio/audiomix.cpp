// audiomix.cpp - the mix kernels: one per (destination type, source type)
// pair of the eight mixable types, their selector and the buffer mix.
#include "talunk.h"
#include "talunk/audiomix.h"
#include "mixkernels.h"
#include "cpulevel.h"

#include <limits.h>

namespace talunk::audio {
namespace {

struct MixTable {
    YQMIXFUNCTION fn[kMixTypeCount][kMixTypeCount];
    MixTable()
    {
        forEachMixPair([this](int di, int si, auto dt, auto st) {
            fn[di][si] = &mixKernel<decltype(dt), decltype(st)>;
        });
#ifdef __SSE2__
        // The SSE2 kernels of the hot pairs, from the level that has them
        // (the level a kernel setting may force below that keeps the
        // portable kernels).
        if (processorLevel() >= 2) {
            const int f32 = mixTypeIndex(YQST_F32), f64 = mixTypeIndex(YQST_F64), s16 = mixTypeIndex(YQST_S16);
            fn[f32][f32] = mixF32fromF32Sse2;
            fn[f64][f64] = mixF64fromF64Sse2;
            fn[f32][s16] = mixF32fromS16Sse2;
            fn[s16][s16] = mixS16fromS16Sse2;
            if (avx2Usable()) {
                fn[f32][f32] = mixF32fromF32Avx2;
                fn[f32][s16] = mixF32fromS16Avx2;
            }
        }
#endif
    }
};

const MixTable& mixTable()
{
    static const MixTable table;
    return table;
}

} // namespace
} // namespace talunk::audio

YQEXPORT YQMIXFUNCTION YQAPI YqAudio_GetMixFunction(const WAVEFORMATEX* destination,
                                                   const WAVEFORMATEX* source)
{
    const int di = talunk::audio::mixTypeIndex(YqAudio_GetSampleType(destination));
    const int si = talunk::audio::mixTypeIndex(YqAudio_GetSampleType(source));
    if (di < 0 || si < 0)
        return nullptr;
    return talunk::audio::mixTable().fn[di][si];
}

YQEXPORT HRESULT YQAPI YqAudio_Mix(const WAVEFORMATEX* destinationFormat, void* destination,
                                   const WAVEFORMATEX* sourceFormat, const void* source,
                                   DWORD frames, const double* gains)
{
    if (frames == 0)
        return S_OK;
    YQMIXFUNCTION fn = YqAudio_GetMixFunction(destinationFormat, sourceFormat);
    if (!fn)
        return E_NOTIMPL;
    // The kernel walks both buffers with the source's channel count; a
    // destination with fewer channels would be written past its end.
    const int channels = sourceFormat->nChannels;
    if (destinationFormat->nChannels != channels)
        return E_INVALIDARG;
    if (channels == 0)
        return S_OK;
    const size_t dstFrame = (size_t)channels * talunk::audio::sampleBytes(YqAudio_GetSampleType(destinationFormat));
    const size_t srcFrame = (size_t)channels * talunk::audio::sampleBytes(YqAudio_GetSampleType(sourceFormat));
    // The kernel counts samples in an int: long buffers go in pieces of
    // whole frames, so that every piece starts on channel 0.
    const DWORD most = (DWORD)(INT_MAX / channels);
    uint8_t* d = (uint8_t*)destination;
    const uint8_t* s = (const uint8_t*)source;
    while (frames > 0) {
        const DWORD n = frames < most ? frames : most;
        fn(d, s, (int)(n * (DWORD)channels), channels, gains);
        d += n * dstFrame;
        s += n * srcFrame;
        frames -= n;
    }
    return S_OK;
}
