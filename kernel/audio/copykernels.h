// copykernels.h - the copy and convert kernels, one per (destination,
// source) sample type pair, and SSE2 kernels of the hot pairs (float to
// 16-bit and 24-bit, 16-bit and 24-bit to float) that give the same bytes as
// the portable ones.
//
// Conversion rules:
// - gain exactly 1.0 (or NaN, which compares unordered) takes the plain path:
//   integer to integer shifts by the difference of the widths (dropping low
//   bits rounds toward minus infinity), integer to floating gives the
//   normalised value, floating to integer truncates x * F toward zero and
//   saturates, floating to floating converts the value;
// - any other gain scales the normalised value: y = v / F(S) * g * F(D) in
//   double precision, truncated toward zero and saturated for integer
//   destinations, stored without limit for floating ones.
// NaN samples become 0 at integer destinations.
//
// Kernels whose destination sample is wider than the source sample run from
// the last sample to the first, the others from the first to the last, so
// that a conversion with the destination equal to the source never
// overwrites samples not yet read.
#pragma once

#include "sampleio.h"
#include "talunk/audiocopy.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace talunk::audio {

// Integer value of a source sample moved to the width of the destination.
template <class D, class S>
inline int32_t rewidth(int32_t v)
{
    if constexpr (D::bits > S::bits)
        return (int32_t)((uint32_t)v << (D::bits - S::bits));
    else if constexpr (D::bits < S::bits)
        return v >> (S::bits - D::bits);
    else
        return v;
}

// One sample on the plain path.
template <class D, class S>
inline void convertPlain(uint8_t* d, const uint8_t* s)
{
    if constexpr (!D::isFloat && !S::isFloat)
        D::put(d, rewidth<D, S>(S::get(s)));
    else if constexpr (D::type == YQST_F32 && !S::isFloat) {
        // Rounding to single precision commutes with the power-of-two scale,
        // so this equals the double-precision v / F rounded once.
        const float f = (float)S::raw(s) * (float)(1.0 / S::scale);
        memcpy(d, &f, 4);
    } else if constexpr (D::isFloat && !S::isFloat)
        D::putReal(d, S::norm(s));
    else if constexpr (!D::isFloat && S::isFloat)
        putScaled<D>(d, (double)S::value(s) * D::scale);
    else
        D::putReal(d, S::value(s));
}

// One sample on the gain path.
template <class D, class S>
inline void convertGain(uint8_t* d, const uint8_t* s, double gain)
{
    putScaled<D>(d, S::norm(s) * gain * D::scale);
}

// Runs op(destination sample, source sample) over n samples in the order
// that keeps in-place conversion safe.
template <class D, class S, class Op>
inline void forEachSample(void* dv, const void* sv, int n, Op op)
{
    uint8_t* d = (uint8_t*)dv;
    const uint8_t* s = (const uint8_t*)sv;
    if constexpr (D::bytes > S::bytes) {
        for (int i = n - 1; i >= 0; --i)
            op(d + (size_t)i * D::bytes, s + (size_t)i * S::bytes);
    } else {
        for (int i = 0; i < n; ++i)
            op(d + (size_t)i * D::bytes, s + (size_t)i * S::bytes);
    }
}

inline bool isPlainGain(float gain) { return !(gain != 1.0f); }

// The portable kernel of a pair.
template <class D, class S>
void YQAPI copyKernel(void* d, const void* s, int n, float gain)
{
    if (n <= 0)
        return;
    if (isPlainGain(gain)) {
        if constexpr (D::type == S::type) {
            if (d != s)
                memmove(d, s, (size_t)n * S::bytes);
        } else {
            forEachSample<D, S>(d, s, n, [](uint8_t* dp, const uint8_t* sp) { convertPlain<D, S>(dp, sp); });
        }
    } else {
        const double g = gain;
        forEachSample<D, S>(d, s, n, [g](uint8_t* dp, const uint8_t* sp) { convertGain<D, S>(dp, sp, g); });
    }
}

#ifdef __SSE2__

// Four floats times the scale, NaN set to 0, clamped to lo..hi and
// truncated to 32-bit integers.  With a scale that is a power of two the
// single-precision product is exact, so the result equals the portable
// kernel's double-precision one.
inline __m128i scaleTruncF(__m128 x, __m128 scale, __m128 lo, __m128 hi)
{
    __m128 y = _mm_mul_ps(x, scale);
    y = _mm_and_ps(y, _mm_cmpord_ps(y, y));
    y = _mm_min_ps(_mm_max_ps(y, lo), hi);
    return _mm_cvttps_epi32(y);
}

// Four floats times a double-precision gain factor (g x F, exact), NaN set
// to 0, clamped and truncated.  The product of a float and g x F is exact in
// double precision, as is the portable kernel's (x x g) x F.
inline __m128i scaleTruncD(__m128 x, __m128d gf, __m128d lo, __m128d hi)
{
    __m128d a = _mm_mul_pd(_mm_cvtps_pd(x), gf);
    __m128d b = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), gf);
    a = _mm_and_pd(a, _mm_cmpord_pd(a, a));
    b = _mm_and_pd(b, _mm_cmpord_pd(b, b));
    a = _mm_min_pd(_mm_max_pd(a, lo), hi);
    b = _mm_min_pd(_mm_max_pd(b, lo), hi);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
}

// Converts 4 x blocks floats into 32-bit integers at F(D) x gain, handing
// each block of 4 integers to store(index of the first sample, integers).
// Returns the number of samples done (a multiple of 4); the caller does the
// rest with the portable per-sample code.  All loads of a block precede its
// stores, which keeps in-place narrowing safe.
template <class D, class Store>
inline int floatToIntBlocks(const float* s, int n, float gain, Store store)
{
    int i = 0;
    if (isPlainGain(gain)) {
        const __m128 scale = _mm_set1_ps((float)D::scale);
        const __m128 lo = _mm_set1_ps((float)D::lo), hi = _mm_set1_ps((float)D::hi);
        for (; i + 8 <= n; i += 8) {
            __m128 x0 = _mm_loadu_ps(s + i), x1 = _mm_loadu_ps(s + i + 4);
            store(i, scaleTruncF(x0, scale, lo, hi), scaleTruncF(x1, scale, lo, hi));
        }
    } else {
        const __m128d gf = _mm_set1_pd((double)gain * D::scale);
        const __m128d lo = _mm_set1_pd(D::lo), hi = _mm_set1_pd(D::hi);
        for (; i + 8 <= n; i += 8) {
            __m128 x0 = _mm_loadu_ps(s + i), x1 = _mm_loadu_ps(s + i + 4);
            store(i, scaleTruncD(x0, gf, lo, hi), scaleTruncD(x1, gf, lo, hi));
        }
    }
    return i;
}

// Float to 16-bit, eight samples per step: the packs cannot saturate since
// the values are clamped already.
inline void YQAPI copyS16fromF32Sse2(void* dv, const void* sv, int n, float gain)
{
    if (n <= 0)
        return;
    uint8_t* d = (uint8_t*)dv;
    const float* s = (const float*)sv;
    int done = floatToIntBlocks<SampleS16>(s, n, gain, [d](int i, __m128i a, __m128i b) {
        _mm_storeu_si128((__m128i*)(d + (size_t)i * 2), _mm_packs_epi32(a, b));
    });
    copyKernel<SampleS16, SampleF32>(d + (size_t)done * 2, s + done, n - done, gain);
}

// The low three bytes of each 32-bit lane, packed into the low 12 bytes:
// each 64-bit half first joins its two lanes' bytes (six bytes), then the
// upper half's six bytes move down next to the lower half's.
inline __m128i pack24(__m128i v)
{
    const __m128i lo = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
    const __m128i hi = _mm_set_epi32(0xFFFFFF, 0, 0xFFFFFF, 0);
    const __m128i t = _mm_or_si128(_mm_and_si128(v, lo), _mm_srli_epi64(_mm_and_si128(v, hi), 8));
    const __m128i low6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    return _mm_or_si128(_mm_and_si128(t, low6), _mm_srli_si128(_mm_andnot_si128(low6, t), 2));
}

// Float to packed 24-bit: eight samples give 24 bytes, stored as 16 and 8.
inline void YQAPI copyS24fromF32Sse2(void* dv, const void* sv, int n, float gain)
{
    if (n <= 0)
        return;
    uint8_t* d = (uint8_t*)dv;
    const float* s = (const float*)sv;
    int done = floatToIntBlocks<SampleS24>(s, n, gain, [d](int i, __m128i a, __m128i b) {
        const __m128i pa = pack24(a), pb = pack24(b);
        uint8_t* out = d + (size_t)i * 3;
        _mm_storeu_si128((__m128i*)out, _mm_or_si128(pa, _mm_slli_si128(pb, 12)));
        _mm_storel_epi64((__m128i*)(out + 16), _mm_srli_si128(pb, 4));
    });
    copyKernel<SampleS24, SampleF32>(d + (size_t)done * 3, s + done, n - done, gain);
}

// Widening kernels to float on the plain path (the gain path is the
// portable one).  They run backwards in blocks whose loads all precede their
// stores, so in-place conversion stays safe; the samples past the last whole
// block go first, one at a time.

// 16-bit to float, eight samples per step.
inline void YQAPI copyF32fromS16Sse2(void* dv, const void* sv, int n, float gain)
{
    if (n <= 0 || !isPlainGain(gain)) {
        copyKernel<SampleF32, SampleS16>(dv, sv, n, gain);
        return;
    }
    uint8_t* d = (uint8_t*)dv;
    const uint8_t* s = (const uint8_t*)sv;
    const int blocks = n / 8;
    copyKernel<SampleF32, SampleS16>(d + (size_t)blocks * 32, s + (size_t)blocks * 16, n - blocks * 8, gain);
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    for (int b = blocks - 1; b >= 0; --b) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(s + (size_t)b * 16));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        _mm_storeu_ps((float*)(d + (size_t)b * 32), _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
        _mm_storeu_ps((float*)(d + (size_t)b * 32 + 16), _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    }
}

// Packed 24-bit to float, four samples per step.  Each step loads 16 bytes
// of which it uses 12, so the last samples (up to eight) go one at a time
// and no load passes the end of the source.  Shifting the 16 bytes left by
// 1, 2, 3 and 4 bytes puts samples 0 to 3 into the top three bytes of lanes
// 0 to 3; an arithmetic shift right by 8 then sign-extends them.
inline void YQAPI copyF32fromS24Sse2(void* dv, const void* sv, int n, float gain)
{
    if (n <= 0 || !isPlainGain(gain)) {
        copyKernel<SampleF32, SampleS24>(dv, sv, n, gain);
        return;
    }
    uint8_t* d = (uint8_t*)dv;
    const uint8_t* s = (const uint8_t*)sv;
    const int blocks = n > 8 ? (n - 5) / 4 : 0; // 12 b + 16 <= 3 n
    copyKernel<SampleF32, SampleS24>(d + (size_t)blocks * 16, s + (size_t)blocks * 12, n - blocks * 4, gain);
    const __m128i m0 = _mm_set_epi32(0, 0, 0, -1), m1 = _mm_set_epi32(0, 0, -1, 0);
    const __m128i m2 = _mm_set_epi32(0, -1, 0, 0), m3 = _mm_set_epi32(-1, 0, 0, 0);
    const __m128 scale = _mm_set1_ps(1.0f / 8388608.0f);
    for (int b = blocks - 1; b >= 0; --b) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(s + (size_t)b * 12));
        __m128i y = _mm_and_si128(_mm_slli_si128(x, 1), m0);
        y = _mm_or_si128(y, _mm_and_si128(_mm_slli_si128(x, 2), m1));
        y = _mm_or_si128(y, _mm_and_si128(_mm_slli_si128(x, 3), m2));
        y = _mm_or_si128(y, _mm_and_si128(_mm_slli_si128(x, 4), m3));
        y = _mm_srai_epi32(y, 8);
        _mm_storeu_ps((float*)(d + (size_t)b * 16), _mm_mul_ps(_mm_cvtepi32_ps(y), scale));
    }
}

#endif

} // namespace talunk::audio
