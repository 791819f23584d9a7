// mixsample.h - mixing one sample into another: the arithmetic shared by
// the interleaved mix kernels and the per-channel mix kernels.
//
// Three kinds of destination:
//  - 8-bit, 16-bit and 24-in-32 integers accumulate in integers: the
//    destination value plus the source's contribution at the destination's
//    width, saturated.  An integer source at a gain of exactly 1.0
//    contributes its value shifted to the destination's width (no floating
//    point); any other gain, and every floating source, contributes
//    trunc(v/F(S) x g x F(D)) clamped to the destination's range.
//  - packed 24-bit and 32-bit integers recombine in floating point:
//    trunc((v/F(S) x g + d/F(D)) x F(D)), saturated.
//  - floating destinations add g x v/F(S) without any limit.
#pragma once

#include "copykernels.h"

namespace talunk::audio {

// The eight sample types that the mix and channel kernels serve, in the
// order of their kernel tables.
constexpr int kMixTypeCount = 8;

// Index of the type in the mix tables (S8, U8, S16, S24in32, S24, S32, F32,
// F64), or -1 for a type without mix kernels.
inline int mixTypeIndex(int type)
{
    switch (type) {
    case YQST_S8: return 0;
    case YQST_U8: return 1;
    case YQST_S16: return 2;
    case YQST_S24IN32: return 3;
    case YQST_S24: return 4;
    case YQST_S32: return 5;
    case YQST_F32: return 6;
    case YQST_F64: return 7;
    default: return -1;
    }
}

// Calls fn(SampleX{}) for the type at index i of the mix tables.
template <class Fn>
inline void withMixType(int i, Fn&& fn)
{
    static const int types[kMixTypeCount] = { YQST_S8, YQST_U8, YQST_S16, YQST_S24IN32,
                                              YQST_S24, YQST_S32, YQST_F32, YQST_F64 };
    withSampleType(types[i], fn);
}

// Calls fn(di, si, D{}, S{}) for every (destination, source) pair of the
// mix tables, D and S being the sample classes at indexes di and si.
template <class Fn>
inline void forEachMixPair(Fn&& fn)
{
    for (int di = 0; di < kMixTypeCount; ++di)
        for (int si = 0; si < kMixTypeCount; ++si)
            withMixType(di, [&](auto dt) { withMixType(si, [&](auto st) { fn(di, si, dt, st); }); });
}

template <class D>
constexpr bool accumulatesInIntegers()
{
    return D::type == YQST_S8 || D::type == YQST_U8 || D::type == YQST_S16 || D::type == YQST_S24IN32;
}

// True when the unity-gain integer path exists for the pair.
template <class D, class S>
constexpr bool hasUnityPath()
{
    return accumulatesInIntegers<D>() && !S::isFloat;
}

// Mixes the source sample at s with gain g into the destination sample at
// d.  Unity selects the integer path of an integer pair; the caller sets it
// exactly when g == 1.0.
template <class D, class S, bool Unity>
inline void mixSample(uint8_t* d, const uint8_t* s, double g)
{
    if constexpr (D::isFloat) {
        D::putReal(d, D::norm(d) + g * S::norm(s));
    } else if constexpr (!accumulatesInIntegers<D>()) {
        putScaled<D>(d, (S::norm(s) * g + D::norm(d)) * D::scale);
    } else {
        int32_t c;
        if constexpr (Unity && !S::isFloat) {
            // A 24-in-32 word mixed into 24-in-32 is taken as stored.
            const bool sameWords = D::type == YQST_S24IN32 && S::type == YQST_S24IN32;
            c = rewidth<D, S>(sameWords ? S::raw(s) : S::get(s));
        } else {
            c = truncSat(S::norm(s) * g * D::scale, D::lo, D::hi);
        }
        const int64_t y = (int64_t)D::raw(d) + c;
        D::put(d, y < D::lo ? D::lo : (y > D::hi ? D::hi : (int32_t)y));
    }
}

// Mixes n samples with one gain, stepping the destination by dstStep and
// the source by srcStep bytes.
template <class D, class S>
inline void mixRun(uint8_t* d, const uint8_t* s, size_t n, size_t dstStep, size_t srcStep, double g)
{
    if (hasUnityPath<D, S>() && g == 1.0) {
        for (size_t i = 0; i < n; ++i, d += dstStep, s += srcStep)
            mixSample<D, S, true>(d, s, g);
    } else {
        for (size_t i = 0; i < n; ++i, d += dstStep, s += srcStep)
            mixSample<D, S, false>(d, s, g);
    }
}

// Mixes one sample with its own gain, choosing the path per sample.
template <class D, class S>
inline void mixSampleAnyGain(uint8_t* d, const uint8_t* s, double g)
{
    if (hasUnityPath<D, S>() && g == 1.0)
        mixSample<D, S, true>(d, s, g);
    else
        mixSample<D, S, false>(d, s, g);
}

} // namespace talunk::audio
