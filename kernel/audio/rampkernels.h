// rampkernels.h - the ramped mix kernels: every channel of a frame takes
// the frame's gain, which steps by a first and a second difference from
// frame to frame.  The portable kernel of every pair, and SSE2 and AVX2
// kernels for two-channel float destinations from float and 16-bit sources
// that give the same bits.
#pragma once

#include "mixsample.h"
#include "talunk/audiomixex.h"
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace talunk::audio {

// Runs mixFrame(gain) for frames frames from the record's gain: after each
// frame the gain steps by the first difference, and the first difference
// by the second.  Three loops (parabola, line, constant) keep the steps that
// add nothing out of the loop; they give the same gains.  The gain and the
// first difference reached are stored back into the record.
template <class MixFrame>
inline void runRamp(int frames, tYQASRCOOK* ramp, MixFrame&& mixFrame)
{
    double g = ramp->dGain, delta = ramp->dDelta;
    const double delta2 = ramp->dDelta2;
    if (delta2 != 0) {
        for (int f = 0; f < frames; ++f) {
            mixFrame(g);
            g += delta;
            delta += delta2;
        }
    } else if (delta != 0) {
        for (int f = 0; f < frames; ++f) {
            mixFrame(g);
            g += delta;
        }
    } else {
        for (int f = 0; f < frames; ++f)
            mixFrame(g);
    }
    if (frames > 0) {
        ramp->dGain = g;
        ramp->dDelta = delta;
    }
}

// The value of a sample as stored: integers unscaled (8-bit unsigned about
// 128, 24-in-32 words unlimited), floating samples as they are.
template <class S>
inline double rawValue(const uint8_t* p)
{
    if constexpr (S::isFloat)
        return S::norm(p);
    else
        return (double)S::raw(p);
}

// Mixes frames of src into the floating destination under the ramp; every
// channel of a frame takes the same gain.  Channels is fixed at compile time
// for the one- and two-channel kernels (Fixed > 0) and read from the
// argument otherwise.  Integer sources contribute their raw values: the
// level factor folded into the ramp scales them to full scale 1.0.
template <class D, class S, int Fixed>
void YQAPI rampKernel(void* dst, const void* src, int frames, int channels, tYQASRCOOK* ramp)
{
    const size_t ch = Fixed > 0 ? (size_t)Fixed : (size_t)(channels > 0 ? channels : 0);
    uint8_t* d = (uint8_t*)dst;
    const uint8_t* s = (const uint8_t*)src;
    auto mixFrame = [&](double gain) {
        for (size_t c = 0; c < ch; ++c, d += D::bytes, s += S::bytes) {
            D::putReal(d, D::norm(d) + gain * rawValue<S>(s));
        }
    };
    runRamp(frames, ramp, mixFrame);
}

#ifdef __SSE2__

// Two samples of a 16-bit or float source as doubles, lane 0 the first.
template <class S>
inline __m128d loadPair(const uint8_t* s)
{
    if constexpr (S::type == YQST_F32) {
        return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd((const double*)s)));
    } else {
        static_assert(S::type == YQST_S16, "16-bit or float sources");
        const __m128i w = _mm_cvtsi32_si128((int)load32(s));
        return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16));
    }
}

// The two-channel ramp into float: both samples of a frame in one register,
// the gain stepped in double precision exactly as in the portable kernel.
template <class S>
void YQAPI rampStereoF32Sse2(void* dst, const void* src, int frames, int, tYQASRCOOK* ramp)
{
    uint8_t* d = (uint8_t*)dst;
    const uint8_t* s = (const uint8_t*)src;
    auto mixFrame = [&](double gain) {
        const __m128d dv = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd((const double*)d)));
        const __m128d y = _mm_add_pd(dv, _mm_mul_pd(_mm_set1_pd(gain), loadPair<S>(s)));
        _mm_store_sd((double*)d, _mm_castps_pd(_mm_cvtpd_ps(y)));
        d += 8;
        s += 2 * S::bytes;
    };
    runRamp(frames, ramp, mixFrame);
}

// Four two-channel frames into float with 256-bit registers: frame j of d
// and s takes gain gj.
template <class S>
__attribute__((target("avx2"))) inline void mixFourFramesAvx2(float* d, const uint8_t* s, double g0, double g1,
                                                              double g2, double g3)
{
    __m256d s0, s1;
    if constexpr (S::type == YQST_F32) {
        const __m256 sv = _mm256_loadu_ps((const float*)s);
        s0 = _mm256_cvtps_pd(_mm256_castps256_ps128(sv));
        s1 = _mm256_cvtps_pd(_mm256_extractf128_ps(sv, 1));
    } else {
        static_assert(S::type == YQST_S16, "16-bit or float sources");
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128((const __m128i*)s));
        s0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
        s1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
    }
    const __m256 dv = _mm256_loadu_ps(d);
    const __m256d lo = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(dv)),
                                     _mm256_mul_pd(_mm256_set_pd(g1, g1, g0, g0), s0));
    const __m256d hi = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(dv, 1)),
                                     _mm256_mul_pd(_mm256_set_pd(g3, g3, g2, g2), s1));
    _mm256_storeu_ps(d, _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1));
}

// The gains of four frames stepped one after another (Mode 2: parabola, 1:
// line, 0: constant), then the four frames in registers; the last 0-3
// frames one at a time.  The same gains and sums as the portable kernel.
template <class S, int Mode>
__attribute__((target("avx2"))) inline void rampStereoRunAvx2(float* d, const uint8_t* s, int frames, double& g,
                                                              double& delta, double delta2)
{
    auto step = [&] {
        if (Mode >= 1)
            g += delta;
        if (Mode == 2)
            delta += delta2;
    };
    int f = 0;
    for (; f + 4 <= frames; f += 4, d += 8, s += 8 * S::bytes) {
        const double g0 = g;
        step();
        const double g1 = g;
        step();
        const double g2 = g;
        step();
        const double g3 = g;
        step();
        mixFourFramesAvx2<S>(d, s, g0, g1, g2, g3);
    }
    for (; f < frames; ++f, d += 2, s += 2 * S::bytes) {
        d[0] = (float)((double)d[0] + g * rawValue<S>(s));
        d[1] = (float)((double)d[1] + g * rawValue<S>(s + S::bytes));
        step();
    }
}

template <class S>
__attribute__((target("avx2"))) void YQAPI rampStereoF32Avx2(void* dst, const void* src, int frames, int,
                                                             tYQASRCOOK* ramp)
{
    float* d = (float*)dst;
    const uint8_t* s = (const uint8_t*)src;
    double g = ramp->dGain, delta = ramp->dDelta;
    const double delta2 = ramp->dDelta2;
    if (delta2 != 0)
        rampStereoRunAvx2<S, 2>(d, s, frames, g, delta, delta2);
    else if (delta != 0)
        rampStereoRunAvx2<S, 1>(d, s, frames, g, delta, delta2);
    else
        rampStereoRunAvx2<S, 0>(d, s, frames, g, delta, delta2);
    if (frames > 0) {
        ramp->dGain = g;
        ramp->dDelta = delta;
    }
}

#endif

} // namespace talunk::audio
