// audiomixex.cpp - attack-sustain-release envelopes, the ramped mix kernels
// that consume them, and the channel-routing mix.
//
// A cooked envelope holds the gain at the current frame and its first and
// second finite differences, so that a straight ramp costs one addition per
// frame and a parabola two.  The ramped kernels store the gain and the
// differences they reach back into the record: a ramp that spans several
// buffers continues where the previous buffer stopped, exactly as if the
// buffers had been mixed in one call.
#include "talunk.h"
#include "talunk/audiomix.h"
#include "talunk/audiomixex.h"
#include "talunk/audiochannels.h"
#include "rampkernels.h"
#include "cpulevel.h"

#include <limits.h>
#include <algorithm>
#include <vector>

namespace talunk::audio {
namespace {

// Ramped kernels by destination (F32, F64), source (mix table order) and
// destination channels (one, two, any).
struct RampTable {
    YQMIXEXFUNCTION fn[2][kMixTypeCount][3];
    RampTable()
    {
        for (int si = 0; si < kMixTypeCount; ++si)
            withMixType(si, [&](auto st) {
                using S = decltype(st);
                fn[0][si][0] = &rampKernel<SampleF32, S, 1>;
                fn[0][si][1] = &rampKernel<SampleF32, S, 2>;
                fn[0][si][2] = &rampKernel<SampleF32, S, 0>;
                fn[1][si][0] = &rampKernel<SampleF64, S, 1>;
                fn[1][si][1] = &rampKernel<SampleF64, S, 2>;
                fn[1][si][2] = &rampKernel<SampleF64, S, 0>;
            });
#ifdef __SSE2__
        if (processorLevel() >= 2) {
            fn[0][mixTypeIndex(YQST_F32)][1] = &rampStereoF32Sse2<SampleF32>;
            fn[0][mixTypeIndex(YQST_S16)][1] = &rampStereoF32Sse2<SampleS16>;
            if (avx2Usable()) {
                fn[0][mixTypeIndex(YQST_F32)][1] = &rampStereoF32Avx2<SampleF32>;
                fn[0][mixTypeIndex(YQST_S16)][1] = &rampStereoF32Avx2<SampleS16>;
            }
        }
#endif
    }
};

const RampTable& rampTable()
{
    static const RampTable table;
    return table;
}

// Frames of a time in 100 ns units at rate frames per second, rounded half
// up and truncated toward zero; times beyond the 64-bit range saturate.
LONGLONG framesOfTime(LONGLONG time, DWORD rate)
{
    const double y = (double)time * 1e-7 * (double)rate + 0.5;
    if (y >= 9.2233720368547758e18)
        return LLONG_MAX;
    if (y <= -9.2233720368547758e18)
        return LLONG_MIN;
    return (LONGLONG)y;
}

LONGLONG clampFrames(LONGLONG n, LONGLONG lo, LONGLONG hi)
{
    return n < lo ? lo : (n > hi ? hi : n);
}

// a - b, saturated to the 64-bit range.
LONGLONG subSat(LONGLONG a, LONGLONG b)
{
    LONGLONG r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? LLONG_MAX : LLONG_MIN;
    return r;
}

// Unity gains for every channel of a mix.
HRESULT unityMix(const WAVEFORMATEX* dstFormat, void* dst, const WAVEFORMATEX* srcFormat,
                 const void* src, DWORD frames)
{
    // Up to 64 channels without touching the heap on the audio thread.
    const size_t channels = srcFormat->nChannels ? srcFormat->nChannels : 1;
    double local[64];
    std::vector<double> more;
    double* gains = local;
    if (channels > 64) {
        more.resize(channels);
        gains = more.data();
    }
    std::fill(gains, gains + channels, 1.0);
    return YqAudio_Mix(dstFormat, dst, srcFormat, src, frames, gains);
}

} // namespace
} // namespace talunk::audio

using namespace talunk::audio;

YQEXPORT int YQAPI YqAudio_ASRReCook(tYQASRCOOK* ramp, LONGLONG position)
{
    ramp->pos = position;
    double start, end;
    LONGLONG length, t;
    int curve;
    if (position < ramp->cAttack && ramp->cAttack > 0) {
        start = ramp->dAttackStart;
        end = ramp->dSustain;
        length = ramp->cAttack;
        t = position;
        curve = ramp->nAttackCurve;
    } else {
        t = subSat(position, ramp->cAttack);
        if (t < ramp->cSustain) {
            ramp->cSegmentLeft = subSat(ramp->cSustain, t);
            ramp->dGain = ramp->dSustain;
            ramp->dDelta = ramp->dDelta2 = 0;
            return 0;
        }
        t = subSat(t, ramp->cSustain);
        if (!(t < ramp->cRelease && ramp->cRelease > 0)) {
            ramp->cSegmentLeft = LLONG_MAX;
            ramp->dGain = ramp->dReleaseEnd;
            ramp->dDelta = ramp->dDelta2 = 0;
            return 0;
        }
        start = ramp->dSustain;
        end = ramp->dReleaseEnd;
        length = ramp->cRelease;
        curve = ramp->nReleaseCurve;
    }
    // Slow-end curves (negative codes) are the slow-start curves seen from
    // the segment's end: u counts the frames left and the steps go back.
    const double L = (double)length;
    double m = (end - start) / L;
    double base = start, u = (double)t, sigma = 1.0;
    if (curve < 0) {
        base = end;
        u = (double)(length - t);
        m = -m;
        sigma = -1.0;
    }
    if (curve >= -1 && curve <= 1) {
        ramp->dGain = base + m * u;
        ramp->dDelta = m * sigma;
        ramp->dDelta2 = 0;
    } else {
        m = m / L;
        ramp->dGain = base + m * (u * u);
        ramp->dDelta = m * ((u + sigma) * (u + sigma) - u * u);
        ramp->dDelta2 = 2 * m;
    }
    ramp->cSegmentLeft = length - t;
    return (int)(DWORD)(ULONGLONG)(length - t);
}

YQEXPORT int YQAPI YqAudio_ASRCook(const WAVEFORMATEX* sourceFormat, const tYQASR* asr,
                                   tYQASRCOOK* ramp, LONGLONG position, LONGLONG duration,
                                   double gain)
{
    const DWORD rate = sourceFormat->nSamplesPerSec;
    LONGLONG attack = clampFrames(framesOfTime(asr->ntAttack, rate), 0, 0x7FFFFFFF);
    LONGLONG release = clampFrames(framesOfTime(asr->ntRelease, rate), 0, 0x7FFFFFFF);
    // A negative duration holds no frames.
    const LONGLONG total = clampFrames(framesOfTime(duration, rate), 0, LLONG_MAX);
    LONGLONG sustain = total - (attack + release);
    if (sustain < 0) {
        sustain = 0;
        release = total / 2;
        attack = total - release;
    }
    ramp->cAttack = (LONG)attack;
    ramp->cRelease = (LONG)release;
    ramp->cSustain = sustain;
    const double fullScale = sampleFullScale(YqAudio_GetSampleType(sourceFormat));
    const double k = gain * (fullScale > 0 ? 1.0 / fullScale : 1.0);
    ramp->dSustain = k * asr->flSustain;
    ramp->dAttackStart = k * asr->flAttackStart;
    ramp->dReleaseEnd = k * asr->flReleaseEnd;
    ramp->nAttackCurve = asr->nAttackCurve;
    ramp->nReleaseCurve = asr->nReleaseCurve;
    return YqAudio_ASRReCook(ramp, position);
}

YQEXPORT YQMIXEXFUNCTION YQAPI YqAudio_GetMixExFunction(const WAVEFORMATEX* destination,
                                                       const WAVEFORMATEX* source)
{
    const YQSAMPLETYPE dt = YqAudio_GetSampleType(destination);
    const int si = mixTypeIndex(YqAudio_GetSampleType(source));
    if ((dt != YQST_F32 && dt != YQST_F64) || si < 0)
        return nullptr;
    const int ci = destination->nChannels == 1 ? 0 : (destination->nChannels == 2 ? 1 : 2);
    return rampTable().fn[dt == YQST_F32 ? 0 : 1][si][ci];
}

YQEXPORT HRESULT YQAPI YqAudio_MixEx(const WAVEFORMATEX* destinationFormat, void* destination,
                                     const WAVEFORMATEX* sourceFormat, const void* source,
                                     DWORD frames, tYQASRCOOK* ramp)
{
    if (frames == 0)
        return S_OK;
    if (!ramp)
        return unityMix(destinationFormat, destination, sourceFormat, source, frames);
    YQMIXEXFUNCTION fn = YqAudio_GetMixExFunction(destinationFormat, sourceFormat);
    if (!fn) {
        const HRESULT hr = unityMix(destinationFormat, destination, sourceFormat, source, frames);
        return FAILED(hr) ? hr : S_FALSE;
    }
    const int channels = sourceFormat->nChannels;
    if (destinationFormat->nChannels != channels)
        return E_INVALIDARG;
    // Frames as the kernels lay them out (a 24-in-32 format may give a
    // block align of three bytes per sample).
    const size_t dstFrame = (size_t)channels * sampleBytes(YqAudio_GetSampleType(destinationFormat));
    const size_t srcFrame = (size_t)channels * sampleBytes(YqAudio_GetSampleType(sourceFormat));
    uint8_t* d = (uint8_t*)destination;
    const uint8_t* s = (const uint8_t*)source;
    ULONGLONG left = frames;
    for (;;) {
        LONGLONG n = ramp->cSegmentLeft;
        if (n < 0)
            n = 0;
        if ((ULONGLONG)n > left)
            n = (LONGLONG)left;
        if (n > INT_MAX) // the kernel counts frames in an int
            n = INT_MAX;
        if (n > 0)
            fn(d, s, (int)n, channels, ramp);
        ramp->pos += n;
        ramp->cSegmentLeft -= n;
        left -= (ULONGLONG)n;
        if (left == 0)
            return S_OK;
        d += (size_t)n * dstFrame;
        s += (size_t)n * srcFrame;
        if (ramp->cSegmentLeft <= 0)
            YqAudio_ASRReCook(ramp, ramp->pos);
    }
}

YQEXPORT HRESULT YQAPI YqAudio_MixChannels(const WAVEFORMATEX* destinationFormat, void* destination,
                                           const WAVEFORMATEX* sourceFormat, const void* source,
                                           DWORD frames, const int* channelMap, const double* gains)
{
    if (!channelMap || destinationFormat->nChannels == sourceFormat->nChannels)
        return YqAudio_Mix(destinationFormat, destination, sourceFormat, source, frames, gains);
    if (frames == 0)
        return S_OK;
    YQMIXCHANNELSFUNCTION fn = YqAudio_GetMixChannelsFunction(destinationFormat, sourceFormat);
    if (!fn)
        return E_NOTIMPL;
    const int dstChannels = destinationFormat->nChannels, srcChannels = sourceFormat->nChannels;
    const size_t dstFrame = (size_t)dstChannels * sampleBytes(YqAudio_GetSampleType(destinationFormat));
    const size_t srcFrame = (size_t)srcChannels * sampleBytes(YqAudio_GetSampleType(sourceFormat));
    for (int i = 0; i < srcChannels; ++i) {
        const int target = channelMap[i];
        if (target < 0 || target >= dstChannels)
            continue;
        // The kernel counts frames in an int.
        uint8_t* d = (uint8_t*)destination;
        const uint8_t* s = (const uint8_t*)source;
        for (DWORD left = frames; left > 0;) {
            const DWORD n = left < (DWORD)INT_MAX ? left : (DWORD)INT_MAX;
            fn(d, dstChannels, target, s, srcChannels, i, (int)n, gains[i]);
            d += n * dstFrame;
            s += n * srcFrame;
            left -= n;
        }
    }
    return S_OK;
}
