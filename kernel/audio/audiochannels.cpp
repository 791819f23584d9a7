// audiochannels.cpp - per-channel copy and mix kernels for routing channels
// between buffers of different channel counts, their selectors and the
// channel-map copy.
//
// A kernel handles one channel of a whole buffer: for frame f it reads
// element f x srcChannels + srcChannel of the source and writes element
// f x dstChannels + dstChannel of the destination; no other channel is
// touched.  Copies follow the plain conversion of the copy kernels, mixes
// the arithmetic of the interleaved mix kernels.
#include "talunk.h"
#include "talunk/audiochannels.h"
#include "mixsample.h"

namespace talunk::audio {
namespace {

template <class D, class S>
void YQAPI copyChannelKernel(void* dst, int dstChannels, int dstChannel, const void* src,
                             int srcChannels, int srcChannel, int frames)
{
    uint8_t* d = (uint8_t*)dst + (size_t)dstChannel * D::bytes;
    const uint8_t* s = (const uint8_t*)src + (size_t)srcChannel * S::bytes;
    const size_t dstStep = (size_t)dstChannels * D::bytes, srcStep = (size_t)srcChannels * S::bytes;
    for (int f = 0; f < frames; ++f, d += dstStep, s += srcStep) {
        if constexpr (D::type == S::type)
            memmove(d, s, D::bytes); // the sample as stored, 24-in-32 words unlimited
        else
            convertPlain<D, S>(d, s);
    }
}

template <class D, class S>
void YQAPI mixChannelKernel(void* dst, int dstChannels, int dstChannel, const void* src,
                            int srcChannels, int srcChannel, int frames, double gain)
{
    if (frames <= 0)
        return;
    mixRun<D, S>((uint8_t*)dst + (size_t)dstChannel * D::bytes,
                 (const uint8_t*)src + (size_t)srcChannel * S::bytes, (size_t)frames,
                 (size_t)dstChannels * D::bytes, (size_t)srcChannels * S::bytes, gain);
}

struct ChannelTables {
    YQCOPYCHANNELSFUNCTION copy[kMixTypeCount][kMixTypeCount];
    YQMIXCHANNELSFUNCTION mix[kMixTypeCount][kMixTypeCount];
    ChannelTables()
    {
        forEachMixPair([this](int di, int si, auto dt, auto st) {
            copy[di][si] = &copyChannelKernel<decltype(dt), decltype(st)>;
            mix[di][si] = &mixChannelKernel<decltype(dt), decltype(st)>;
        });
    }
};

const ChannelTables& channelTables()
{
    static const ChannelTables tables;
    return tables;
}

} // namespace
} // namespace talunk::audio

using namespace talunk::audio;

YQEXPORT YQCOPYCHANNELSFUNCTION YQAPI YqAudio_GetCopyChannelsFunction(const WAVEFORMATEX* dstFormat,
                                                                     const WAVEFORMATEX* srcFormat)
{
    const int di = mixTypeIndex(YqAudio_GetSampleType(dstFormat));
    const int si = mixTypeIndex(YqAudio_GetSampleType(srcFormat));
    return di < 0 || si < 0 ? nullptr : channelTables().copy[di][si];
}

YQEXPORT YQMIXCHANNELSFUNCTION YQAPI YqAudio_GetMixChannelsFunction(const WAVEFORMATEX* dstFormat,
                                                                   const WAVEFORMATEX* srcFormat)
{
    const int di = mixTypeIndex(YqAudio_GetSampleType(dstFormat));
    const int si = mixTypeIndex(YqAudio_GetSampleType(srcFormat));
    return di < 0 || si < 0 ? nullptr : channelTables().mix[di][si];
}

YQEXPORT HRESULT YQAPI YqAudio_CopyChannels(const WAVEFORMATEX* dstFormat, void* dst,
                                            const WAVEFORMATEX* srcFormat, const void* src,
                                            int frames, const int* channelMap)
{
    if (!channelMap || dstFormat->nChannels == srcFormat->nChannels) {
        // The whole-buffer copy walks both buffers with the source's channel
        // count: without a map the counts must agree.
        if (frames > 0 && dstFormat->nChannels != srcFormat->nChannels)
            return E_INVALIDARG;
        return YqAudio_Copy(dstFormat, dst, srcFormat, src, frames > 0 ? (DWORD)frames : 0, 1.0f);
    }
    if (frames <= 0)
        return S_OK;
    YQCOPYCHANNELSFUNCTION fn = YqAudio_GetCopyChannelsFunction(dstFormat, srcFormat);
    if (!fn)
        return E_NOTIMPL;
    const int dstChannels = dstFormat->nChannels, srcChannels = srcFormat->nChannels;
    for (int i = 0; i < srcChannels; ++i) {
        const int target = channelMap[i];
        if (target >= 0 && target < dstChannels)
            fn(dst, dstChannels, target, src, srcChannels, i, frames);
    }
    return S_OK;
}
