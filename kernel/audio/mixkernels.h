// mixkernels.h - the interleaved mix kernels: the portable kernel of every
// pair, and SSE2 kernels for the hot pairs (float into float, double into
// double, 16-bit into float, 16-bit into 16-bit at unity gain), with AVX2
// forms of the two float destinations, that give the same bits as the
// portable ones.
#pragma once

#include "mixsample.h"
#include "talunk/audiomix.h"
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace talunk::audio {

// Two-channel frames with the gains held in registers; U0 and U1 select the
// unity path of each channel.
template <class D, class S, bool U0, bool U1>
void mixPairs(uint8_t* d, const uint8_t* s, size_t frames, double g0, double g1)
{
    for (size_t f = 0; f < frames; ++f, d += 2 * D::bytes, s += 2 * S::bytes) {
        mixSample<D, S, U0>(d, s, g0);
        mixSample<D, S, U1>(d + D::bytes, s + S::bytes, g1);
    }
}

// Adds samples of src into dst; sample i takes gains[i mod channels].  Runs
// from the first sample to the last.
template <class D, class S>
void YQAPI mixKernel(void* dst, const void* src, int samples, int channels, const double* gains)
{
    uint8_t* d = (uint8_t*)dst;
    const uint8_t* s = (const uint8_t*)src;
    if (samples <= 0)
        return;
    if (channels == 1) {
        mixRun<D, S>(d, s, (size_t)samples, D::bytes, S::bytes, gains[0]);
        return;
    }
    if (channels == 2) {
        const size_t frames = (size_t)samples / 2;
        const double g0 = gains[0], g1 = gains[1];
        const bool u0 = hasUnityPath<D, S>() && g0 == 1.0, u1 = hasUnityPath<D, S>() && g1 == 1.0;
        if (u0 && u1)
            mixPairs<D, S, true, true>(d, s, frames, g0, g1);
        else if (u0)
            mixPairs<D, S, true, false>(d, s, frames, g0, g1);
        else if (u1)
            mixPairs<D, S, false, true>(d, s, frames, g0, g1);
        else
            mixPairs<D, S, false, false>(d, s, frames, g0, g1);
        if (samples & 1)
            mixSampleAnyGain<D, S>(d + frames * 2 * D::bytes, s + frames * 2 * S::bytes, g0);
        return;
    }
    int c = 0;
    for (int i = 0; i < samples; ++i, d += D::bytes, s += S::bytes) {
        mixSampleAnyGain<D, S>(d, s, gains[c]);
        if (++c == channels)
            c = 0;
    }
}

#ifdef __SSE2__

// The gains of two consecutive samples of a one- or two-channel buffer,
// lane 0 the first sample's.
inline __m128d gainPair(int channels, const double* gains)
{
    return channels == 1 ? _mm_set1_pd(gains[0]) : _mm_set_pd(gains[1], gains[0]);
}

// Four floats: d + g x s, each formed in double precision and rounded to
// float, as the portable kernel does one at a time.
inline __m128 mulAddF32(__m128 d, __m128 s, __m128d g)
{
    const __m128d lo = _mm_add_pd(_mm_cvtps_pd(d), _mm_mul_pd(g, _mm_cvtps_pd(s)));
    const __m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)),
                                  _mm_mul_pd(g, _mm_cvtps_pd(_mm_movehl_ps(s, s))));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Float into float for one or two channels, four samples per step; other
// channel counts and the last 0-3 samples take the portable kernel (the
// steps keep the channel phase at 0).  All loads of a step precede its
// store, so the destination may be the source.
inline void YQAPI mixF32fromF32Sse2(void* dst, const void* src, int samples, int channels, const double* gains)
{
    if (channels != 1 && channels != 2)
        return mixKernel<SampleF32, SampleF32>(dst, src, samples, channels, gains);
    float* d = (float*)dst;
    const float* s = (const float*)src;
    const __m128d g = gainPair(channels, gains);
    int i = 0;
    for (; i + 4 <= samples; i += 4)
        _mm_storeu_ps(d + i, mulAddF32(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i), g));
    mixKernel<SampleF32, SampleF32>(d + i, s + i, samples - i, channels, gains);
}

// Double into double for one or two channels, two samples per step.
inline void YQAPI mixF64fromF64Sse2(void* dst, const void* src, int samples, int channels, const double* gains)
{
    if (channels != 1 && channels != 2)
        return mixKernel<SampleF64, SampleF64>(dst, src, samples, channels, gains);
    double* d = (double*)dst;
    const double* s = (const double*)src;
    const __m128d g = gainPair(channels, gains);
    int i = 0;
    for (; i + 2 <= samples; i += 2)
        _mm_storeu_pd(d + i, _mm_add_pd(_mm_loadu_pd(d + i), _mm_mul_pd(g, _mm_loadu_pd(s + i))));
    mixKernel<SampleF64, SampleF64>(d + i, s + i, samples - i, channels, gains);
}

// 16-bit into float for one or two channels, four samples per step: the
// 16-bit values widened to double and divided by 32768 (an exact multiply)
// before the gain, as in the portable kernel.
inline void YQAPI mixF32fromS16Sse2(void* dst, const void* src, int samples, int channels, const double* gains)
{
    if (channels != 1 && channels != 2)
        return mixKernel<SampleF32, SampleS16>(dst, src, samples, channels, gains);
    float* d = (float*)dst;
    const int16_t* s = (const int16_t*)src;
    const __m128d g = gainPair(channels, gains);
    const __m128d k = _mm_set1_pd(1.0 / 32768.0);
    int i = 0;
    for (; i + 4 <= samples; i += 4) {
        const __m128i w = _mm_loadl_epi64((const __m128i*)(s + i));
        const __m128i v = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
        const __m128d s0 = _mm_mul_pd(_mm_cvtepi32_pd(v), k);
        const __m128d s1 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), k);
        const __m128 dv = _mm_loadu_ps(d + i);
        const __m128d lo = _mm_add_pd(_mm_cvtps_pd(dv), _mm_mul_pd(g, s0));
        const __m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(dv, dv)), _mm_mul_pd(g, s1));
        _mm_storeu_ps(d + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
    mixKernel<SampleF32, SampleS16>(d + i, s + i, samples - i, channels, gains);
}

// The same pairs with 256-bit registers, eight samples per step in four
// double lanes at a time: each sample's arithmetic is the portable
// kernel's, so are the bits.  The rest goes to the SSE2 kernel at channel
// phase 0.
__attribute__((target("avx2"))) inline __m256d gainQuad(int channels, const double* gains)
{
    return channels == 1 ? _mm256_set1_pd(gains[0]) : _mm256_set_pd(gains[1], gains[0], gains[1], gains[0]);
}

__attribute__((target("avx2"))) inline __m256 mulAddF32Avx2(__m256 d, __m256d s0, __m256d s1, __m256d g)
{
    const __m256d lo = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(d)), _mm256_mul_pd(g, s0));
    const __m256d hi = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(d, 1)), _mm256_mul_pd(g, s1));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}

__attribute__((target("avx2"))) inline void YQAPI mixF32fromF32Avx2(void* dst, const void* src, int samples,
                                                                   int channels, const double* gains)
{
    if (channels != 1 && channels != 2)
        return mixKernel<SampleF32, SampleF32>(dst, src, samples, channels, gains);
    float* d = (float*)dst;
    const float* s = (const float*)src;
    const __m256d g = gainQuad(channels, gains);
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m256 sv = _mm256_loadu_ps(s + i);
        const __m256d s0 = _mm256_cvtps_pd(_mm256_castps256_ps128(sv));
        const __m256d s1 = _mm256_cvtps_pd(_mm256_extractf128_ps(sv, 1));
        _mm256_storeu_ps(d + i, mulAddF32Avx2(_mm256_loadu_ps(d + i), s0, s1, g));
    }
    mixF32fromF32Sse2(d + i, s + i, samples - i, channels, gains);
}

__attribute__((target("avx2"))) inline void YQAPI mixF32fromS16Avx2(void* dst, const void* src, int samples,
                                                                   int channels, const double* gains)
{
    if (channels != 1 && channels != 2)
        return mixKernel<SampleF32, SampleS16>(dst, src, samples, channels, gains);
    float* d = (float*)dst;
    const int16_t* s = (const int16_t*)src;
    const __m256d g = gainQuad(channels, gains);
    const __m256d k = _mm256_set1_pd(1.0 / 32768.0);
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128((const __m128i*)(s + i)));
        const __m256d s0 = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), k);
        const __m256d s1 = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), k);
        _mm256_storeu_ps(d + i, mulAddF32Avx2(_mm256_loadu_ps(d + i), s0, s1, g));
    }
    mixF32fromS16Sse2(d + i, s + i, samples - i, channels, gains);
}

// 16-bit into 16-bit: when every channel's gain is exactly 1.0 the mix is a
// saturating 16-bit addition, eight samples per step; otherwise the
// portable kernel.
inline void YQAPI mixS16fromS16Sse2(void* dst, const void* src, int samples, int channels, const double* gains)
{
    bool unity = channels > 0;
    for (int c = 0; c < channels && unity; ++c)
        unity = gains[c] == 1.0;
    if (!unity)
        return mixKernel<SampleS16, SampleS16>(dst, src, samples, channels, gains);
    int16_t* d = (int16_t*)dst;
    const int16_t* s = (const int16_t*)src;
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128i a = _mm_loadu_si128((const __m128i*)(d + i));
        _mm_storeu_si128((__m128i*)(d + i), _mm_adds_epi16(a, _mm_loadu_si128((const __m128i*)(s + i))));
    }
    // The rest at its own channel phase: every gain is 1.0.
    mixKernel<SampleS16, SampleS16>(d + i, s + i, samples - i, 1, gains);
}

#endif

} // namespace talunk::audio
