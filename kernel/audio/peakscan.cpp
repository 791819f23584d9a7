// peakscan.cpp - the scanning kernel: running minimum and maximum per
// channel over frames of any sample type with peaks, a peak completed every
// step (in 1/16384 frame), and the 16-bit fold of whole blocks.
#include <windows.h>
#include "peakfileparts.h"
#include "peakkernel.h"
#include "cpulevel.h"

namespace talunk::audio {
namespace peaks {
namespace {

// The scan of n frames of any channel count: mono, stereo and four
// channels of 16-bit samples with SSE2 from processor level 2 on (AVX2
// where the processor has it), the plain loops otherwise.
template <class S, class T>
inline void scanAny(const uint8_t* p, int n, int channels, T* mn, T* mx)
{
#ifdef __SSE2__
    if constexpr (S::type == YQST_S16) {
        using Scan = void (*)(const uint8_t*, int, int32_t*, int32_t*);
        static const Scan* const kernels = [] {
            static const Scan sse2[3] = {scanFramesS16Sse2<1>, scanFramesS16Sse2<2>, scanFramesS16Sse2<4>};
            static const Scan avx2[3] = {scanFramesS16Avx2<1>, scanFramesS16Avx2<2>, scanFramesS16Avx2<4>};
            return avx2Usable() ? avx2 : processorLevel() >= 2 ? sse2 : nullptr;
        }();
        if (kernels && (channels == 1 || channels == 2 || channels == 4)) {
            kernels[channels == 4 ? 2 : channels - 1](p, n, mn, mx);
            return;
        }
    }
#endif
    if (channels == 2)
        scanFrames<S, 2>(p, n, 2, mn, mx);
    else if (channels == 1)
        scanFrames<S, 1>(p, n, 1, mn, mx);
    else
        scanFrames<S, 0>(p, n, channels, mn, mx);
}


template <class S>
void initMinMax(int channels, uint8_t* mm)
{
    using R = Running<S>;
    for (int c = 0; c < channels; ++c) {
        R::store(mm + (2 * c) * S::bytes, R::largest());
        R::store(mm + (2 * c + 1) * S::bytes, R::smallest());
    }
}

// Completes up to maxPeaks peaks from the frames at *data, the k-th one
// written at pair index outIndex + k x channels (+ c); returns how many.
// Where the frames run out first, the running values, data, frames and
// phase keep everything the next call needs.
template <class S>
int calcPeaks(signed char* out8, short* out16, int outIndex, int step, const void** data, int* frames,
              int* phase, int channels, int channel, uint8_t* mm, int maxPeaks)
{
    using R = Running<S>;
    using T = typename R::T;
    if (channels < 1 || channels > kMaxChannels || step < 1 || channel < -1 || channel >= channels)
        return 0;
    T mn[kMaxChannels], mx[kMaxChannels];
    for (int c = 0; c < channels; ++c) {
        mn[c] = R::load(mm + (2 * c) * S::bytes);
        mx[c] = R::load(mm + (2 * c + 1) * S::bytes);
    }
    const int frameBytes = S::bytes * channels;
    const uint8_t* p = static_cast<const uint8_t*>(*data);
    int left = *frames;
    LONGLONG ph = *phase;
    int done = 0;
    const int first = channel < 0 ? 0 : channel, last = channel < 0 ? channels - 1 : channel;
    while (done < maxPeaks) {
        bool consumed = false;
        while (ph < step) {
            if (left < 1)
                break;
            // Frames until the peak completes, at most the frames at hand.
            LONGLONG need = (step - ph + kStepUnit - 1) / kStepUnit;
            int n = need < left ? (int)need : left;
            scanAny<S>(p, n, channels, mn, mx);
            p += (size_t)n * frameBytes;
            left -= n;
            ph += (LONGLONG)n * kStepUnit;
            consumed = true;
        }
        if (ph < step)
            break;
        ph -= step;
        const int at = outIndex + done * channels;
        for (int c = first; c <= last; ++c) {
            int pair = 2 * (at + c);
            if (out8) {
                out8[pair] = R::to8(mn[c]);
                out8[pair + 1] = R::to8(mx[c]);
            } else {
                out16[pair] = R::to16(mn[c]);
                out16[pair + 1] = R::to16(mx[c]);
            }
        }
        // Neighbouring peaks share the frame that completed this one.
        if (consumed)
            for (int c = 0; c < channels; ++c)
                mn[c] = mx[c] = R::read(p - frameBytes + c * S::bytes);
        ++done;
    }
    for (int c = 0; c < channels; ++c) {
        R::store(mm + (2 * c) * S::bytes, mn[c]);
        R::store(mm + (2 * c + 1) * S::bytes, mx[c]);
    }
    *data = p;
    *frames = left;
    *phase = (int)ph;
    return done;
}

template <class S>
void fold16(const uint8_t* p, int count, int channels, int* mn, int* mx)
{
    for (int f = 0; f < count; ++f)
        for (int c = 0; c < channels; ++c, p += S::bytes) {
            int v = peak16<S>(p);
            if (v < mn[c])
                mn[c] = v;
            if (v > mx[c])
                mx[c] = v;
        }
}

}  // namespace

CalcFn calcFunction(int type)
{
    CalcFn fn = nullptr;
    withPeakType(type, [&](auto s) { fn = &calcPeaks<decltype(s)>; });
    return fn;
}

FoldFn foldFunction(int type)
{
    FoldFn fn = nullptr;
    withPeakType(type, [&](auto s) { fn = &fold16<decltype(s)>; });
    return fn;
}

int minMaxBytes(int type)
{
    int n = 0;
    withPeakType(type, [&](auto s) { n = 2 * decltype(s)::bytes; });
    return n;
}

}  // namespace peaks
}  // namespace talunk::audio

using namespace talunk::audio::peaks;

YQEXPORT HRESULT YQAPI YqAudioPeak_InitMinMaxArray(YQSAMPLETYPE type, int channels, void* minmax)
{
    if (minmax && channels > 0)
        withPeakType(type, [&](auto s) { initMinMax<decltype(s)>(channels, static_cast<uint8_t*>(minmax)); });
    return 0;
}

YQEXPORT BOOL YQAPI YqAudioPeak_CalcMinMax(YQSAMPLETYPE type, signed char* out8, short* out16, int outIndex,
                                           int step, const void** data, int* frames, int* phase, int channels,
                                           int channel, void* minmax)
{
    if (!data || !frames || !phase || !minmax || (!out8 && !out16))
        return FALSE;
    const CalcFn fn = calcFunction(type);
    if (!fn)
        return FALSE;
    return fn(out8, out16, outIndex, step, data, frames, phase, channels, channel, static_cast<uint8_t*>(minmax), 1) > 0;
}
