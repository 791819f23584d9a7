// peaks.cpp - per-channel peak and clip scan of interleaved buffers.
//
// For every channel the scan finds the largest magnitude, the frame where it
// occurred (ties go to the later frame) and whether the channel clipped:
// integer and double channels clip on a run of clipRun consecutive
// full-scale samples, which stops that channel's scan at once; a clipRun of
// 0 or less turns the run test off (otherwise every channel would count as
// clipped at its first sample).  The reported position is the peak's frame
// less the length of the full-scale run that ends the scan, never below 0.
#include "sampleio.h"
#include "talunk/audiopeaks.h"

using namespace talunk::audio;

namespace {

// How a magnitude counts toward clipping.
enum FullScale { kBelow, kRun, kClipNow };

// Magnitude of an integer value, the most negative value mapping to the most
// positive one of the width.
inline uint32_t magnitude(int32_t v, uint32_t top)
{
    uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    return m > top ? top : m;
}

// 8- and 16-bit types: full scale is the largest magnitude of the width.
template <class Sample, uint32_t Top>
struct PeakNarrow {
    using S = Sample;
    static constexpr double F = Top + 1.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), Top); }
    static FullScale full(uint32_t m) { return m >= Top ? kRun : kBelow; }
};
using PeakU8 = PeakNarrow<SampleU8, 127>;
using PeakS8 = PeakNarrow<SampleS8, 127>;
using PeakS16 = PeakNarrow<SampleS16, 32767>;

// Packed 24-bit samples are measured as 32-bit words with the three bytes on
// top, so their magnitudes run to 0x7FFFFFFF.
struct PeakS24 {
    using S = SampleS24;
    static constexpr double F = 2147483648.0;
    static uint32_t mag(const uint8_t* p)
    {
        return magnitude((int32_t)((uint32_t)S::raw(p) << 8), 0x7FFFFFFF);
    }
    static FullScale full(uint32_t m) { return m >= 0x7FFFFF00u ? kRun : kBelow; }
};
struct PeakS32 {
    using S = SampleS32;
    static constexpr double F = 2147483648.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), 0x7FFFFFFF); }
    static FullScale full(uint32_t m) { return m == 0x7FFFFFFFu ? kRun : kBelow; }
};
// 24-bit values in 32-bit words: a word beyond the 24-bit range (and the
// most negative 24-bit value) clips the channel at once.
struct PeakS24in32 {
    using S = SampleS24in32;
    static constexpr double F = 8388608.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), 0x7FFFFFFF); }
    static FullScale full(uint32_t m)
    {
        return m > 0x7FFFFFu ? kClipNow : (m == 0x7FFFFFu ? kRun : kBelow);
    }
};
struct PeakF64 {
    using S = SampleF64;
    static double mag(const uint8_t* p) { return fabs(S::value(p)); }
    static FullScale full(double m) { return m >= 1.0 ? kRun : kBelow; }
};

template <class P>
void YQAPI findPeaks(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    const int bytes = P::S::bytes;
    const size_t step = (size_t)channels * bytes;
    for (int c = 0; c < channels; ++c) {
        const uint8_t* p = (const uint8_t*)data + (size_t)c * bytes;
        decltype(P::mag(p)) largest = 0;
        int pos = 0, run = 0;
        LONG clipped = 0;
        for (int k = 0; k < frames; ++k, p += step) {
            const auto m = P::mag(p);
            if (m >= largest) {
                largest = m;
                pos = k;
            }
            const FullScale f = P::full(m);
            if (f == kClipNow) {
                run = 0;
                clipped = 1;
                break;
            }
            run = f == kRun ? run + 1 : 0;
            if (clipRun > 0 && run >= clipRun) {
                clipped = 1;
                break;
            }
        }
        if constexpr (P::S::isFloat)
            peaks[c].flPeak = (float)largest;
        else
            peaks[c].flPeak = (float)(largest / P::F);
        peaks[c].nPos = pos - run > 0 ? pos - run : 0;
        peaks[c].fClipped = clipped;
    }
}

// Single floats have no run: a channel clips when any magnitude is above
// 1.0, and every frame is scanned.  A NaN never becomes the peak.
void YQAPI findPeaksF32(int channels, int, const void* data, int frames, tYQPEAKINFO* peaks)
{
    const float* base = (const float*)data;
    for (int c = 0; c < channels; ++c) {
        const float* p = base + c;
        float largest = 0;
        int pos = 0;
        LONG clipped = 0;
        for (int k = 0; k < frames; ++k, p += channels) {
            float v;
            memcpy(&v, p, 4);
            const float m = fabsf(v);
            if (m >= largest) {
                largest = m;
                pos = k;
            }
            if (m > 1.0f)
                clipped = 1;
        }
        peaks[c].flPeak = largest;
        peaks[c].nPos = pos;
        peaks[c].fClipped = clipped;
    }
}

} // namespace

YQEXPORT YQPEAKFUNCTION YQAPI YqAudio_GetFindPeaksFunction(const WAVEFORMATEX* wfx)
{
    switch (YqAudio_GetSampleType(wfx)) {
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
