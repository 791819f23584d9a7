// rampkernels.h - the ramped mix kernels: every channel of a frame takes
// the frame's gain, which steps by a first and a second difference from
// frame to frame.  The portable kernel of every pair, and SSE2 kernels for
// two-channel float destinations from float and 16-bit sources that give
// the same bits.
#pragma once

#include "mixsample.h"
#include "talunk/audiomixex.h"
#ifdef __SSE2__
#include <emmintrin.h>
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

#endif

} // namespace talunk::audio
