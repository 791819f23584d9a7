// peaks.cpp - the selector of the find-peaks kernels and the peak scan of
// whole buffers.  From processor level 2 on, 16-bit and float buffers of 1,
// 2, 4 or 8 (float: 1, 2 or 4) channels take the SSE2 kernels, 16-bit ones
// the AVX2 kernels where the processor has them.
#include "cpulevel.h"
#include "findpeaks.h"

using namespace talunk::audio;
using namespace talunk::audio::findpeaks;

namespace {

YQPEAKFUNCTION fastKernel(int type, int channels)
{
#ifdef __SSE2__
    if (processorLevel() >= 2) {
        if (type == YQST_S16)
            return avx2Usable() ? avx2S16(channels) : sse2S16(channels);
        if (type == YQST_F32)
            return sse2F32(channels);
    }
#endif
    (void)type;
    (void)channels;
    return nullptr;
}

} // namespace

YQEXPORT YQPEAKFUNCTION YQAPI YqAudio_GetFindPeaksFunction(const WAVEFORMATEX* wfx)
{
    const int type = YqAudio_GetSampleType(wfx);
    if (YQPEAKFUNCTION fast = fastKernel(type, wfx ? wfx->nChannels : 0))
        return fast;
    switch (type) {
    case YQST_U8: return findPeaks<PeakU8>;
    case YQST_S16: return findPeaks<PeakS16>;
    case YQST_S24: return findPeaks<PeakS24>;
    case YQST_S32: return findPeaks<PeakS32>;
    case YQST_F32: return findPeaksF32;
    case YQST_F64: return findPeaks<PeakF64>;
    case YQST_S24IN32: return findPeaks<PeakS24in32>;
    case YQST_S8: return findPeaks<PeakS8>;
    default: return nullptr;
    }
}

YQEXPORT HRESULT YQAPI YqAudio_FindPeaks(const WAVEFORMATEX* wfx, int clipRun, const void* data,
                                         DWORD frames, tYQPEAKINFO* peaks)
{
    if (frames == 0)
        return S_OK;
    YQPEAKFUNCTION fn = YqAudio_GetFindPeaksFunction(wfx);
    if (!fn)
        return E_NOTIMPL;
    fn(wfx->nChannels, clipRun, data, (int)frames, peaks);
    return S_OK;
}
