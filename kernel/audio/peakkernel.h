// peakkernel.h - peak values of samples and the running minimum/maximum
// scan shared by the peak objects and the exported scanning kernel
// (internal), with SSE2 and AVX2 forms of the 16-bit scan that give the
// same extremes.
//
// A peak value is a signed 8- or 16-bit integer:
//   8-bit unsigned   (s - 128) x 256        / s - 128
//   16-bit           s                      / s >> 8
//   24-bit           upper 16 bits          / upper byte
//   32-bit           s >> 16                / s >> 24
//   float, double    s x 32768 truncated and clamped / s x 128 likewise
// Signed 8-bit and the big-endian types read as their plain counterparts.
#pragma once
#include <stdint.h>
#include "talunk/sampletypes.h"
#include "sampleio.h"
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace talunk::audio {
namespace peaks {

// Calls fn(SampleX{}) for the types that have peaks (every type but 24-in-32).
template <class Fn>
inline bool withPeakType(int type, Fn&& fn)
{
    if (type == YQST_S24IN32)
        return false;
    return withSampleType(type, fn);
}

// The running value of a sample: the integer value, or the float itself.
template <class S, bool F = S::isFloat>
struct Running;

template <class S>
struct Running<S, false> {
    using T = int32_t;
    static T read(const uint8_t* p) { return S::get(p); }
    static T largest() { return S::bits == 24 ? (32767 << 8) : S::hi; }
    static T smallest() { return S::bits == 24 ? (-32768 * 256) : S::lo; }
    static void store(uint8_t* p, T v) { S::put(p, v); }
    static T load(const uint8_t* p) { return S::get(p); }
    static int16_t to16(T v)
    {
        return (int16_t)(S::bits < 16 ? v * (1 << (16 - S::bits)) : v >> (S::bits - 16));
    }
    static int8_t to8(T v) { return (int8_t)(v >> (S::bits - 8)); }
};

template <class S>
struct Running<S, true> {
    using T = double;
    static T read(const uint8_t* p) { return S::value(p); }
    static T largest() { return S::bytes == 4 ? 3.40282346638528859812e+38 : 1.7976931348623157e308; }
    static T smallest() { return -largest(); }
    static void store(uint8_t* p, T v) { S::putReal(p, v); }
    static T load(const uint8_t* p) { return S::value(p); }
    static int16_t to16(T v) { return (int16_t)truncSat(v * 32768.0, -32768, 32767); }
    static int8_t to8(T v) { return (int8_t)truncSat(v * 128.0, -128, 127); }
};

// The 16-bit peak value of one sample of the type.
template <class S>
inline int16_t peak16(const uint8_t* p)
{
    return Running<S>::to16(Running<S>::read(p));
}

// Widest channel count of the scanning kernel.
constexpr int kMaxChannels = 32;

// Folds n frames into the running extremes; C is the channel count when
// known at compile time (mono and stereo get loops of their own), else 0.
template <class S, int C, class T>
inline void scanFrames(const uint8_t* p, int n, int channels, T* mn, T* mx)
{
    using R = Running<S>;
    const int ch = C ? C : channels;
    T lo[C ? C : 1], hi[C ? C : 1];
    if (C) {
        for (int c = 0; c < C; ++c) {
            lo[c] = mn[c];
            hi[c] = mx[c];
        }
        for (int f = 0; f < n; ++f, p += C * S::bytes)
            for (int c = 0; c < C; ++c) {
                T v = R::read(p + c * S::bytes);
                lo[c] = v < lo[c] ? v : lo[c];
                hi[c] = v > hi[c] ? v : hi[c];
            }
        for (int c = 0; c < C; ++c) {
            mn[c] = lo[c];
            mx[c] = hi[c];
        }
        return;
    }
    for (int f = 0; f < n; ++f, p += ch * S::bytes)
        for (int c = 0; c < ch; ++c) {
            T v = R::read(p + c * S::bytes);
            if (v < mn[c])
                mn[c] = v;
            if (v > mx[c])
                mx[c] = v;
        }
}

#ifdef __SSE2__
// 16-bit frames of C channels (1, 2 or 4) folded into the running extremes
// eight samples per register (lane l holds channel l mod C); minima and
// maxima are exact, so the result is the plain loop's.  The frames after
// the last whole register go one at a time.
template <int C>
inline void scanFramesS16Sse2(const uint8_t* p, int n, int32_t* mn, int32_t* mx)
{
    const int samples = n * C, whole = samples & ~7;
    __m128i lo = _mm_set1_epi16(32767), hi = _mm_set1_epi16(-32768);
    for (int i = 0; i < whole; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i*)(p + 2 * (size_t)i));
        lo = _mm_min_epi16(lo, v);
        hi = _mm_max_epi16(hi, v);
    }
    int16_t l[8], h[8];
    _mm_storeu_si128((__m128i*)l, lo);
    _mm_storeu_si128((__m128i*)h, hi);
    for (int k = 0; k < 8; ++k) {
        const int c = k % C;
        mn[c] = l[k] < mn[c] ? l[k] : mn[c];
        mx[c] = h[k] > mx[c] ? h[k] : mx[c];
    }
    scanFrames<SampleS16, C>(p + 2 * (size_t)whole, (samples - whole) / C, C, mn, mx);
}

// The same with 256-bit registers, two of each extreme in flight, the lanes
// folded onto the channels by swapping halves (lane l holds channel l mod
// C in every step).
template <int C>
__attribute__((target("avx2"))) inline void scanFramesS16Avx2(const uint8_t* p, int n, int32_t* mn, int32_t* mx)
{
    static_assert(C == 1 || C == 2 || C == 4, "lanes of one channel fold onto one lane");
    const int samples = n * C, pairs = samples & ~31, whole = samples & ~15;
    __m256i lo0 = _mm256_set1_epi16(32767), lo1 = lo0, hi0 = _mm256_set1_epi16(-32768), hi1 = hi0;
    int i = 0;
    for (; i < pairs; i += 32) {
        const __m256i x = _mm256_loadu_si256((const __m256i*)(p + 2 * (size_t)i));
        const __m256i y = _mm256_loadu_si256((const __m256i*)(p + 2 * (size_t)i + 32));
        lo0 = _mm256_min_epi16(lo0, x);
        hi0 = _mm256_max_epi16(hi0, x);
        lo1 = _mm256_min_epi16(lo1, y);
        hi1 = _mm256_max_epi16(hi1, y);
    }
    if (i < whole) {
        const __m256i x = _mm256_loadu_si256((const __m256i*)(p + 2 * (size_t)i));
        lo0 = _mm256_min_epi16(lo0, x);
        hi0 = _mm256_max_epi16(hi0, x);
    }
    const __m256i lo = _mm256_min_epi16(lo0, lo1), hi = _mm256_max_epi16(hi0, hi1);
    __m128i l = _mm_min_epi16(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
    __m128i h = _mm_max_epi16(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0x4E));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0x4E));
    if (C <= 2) {
        l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0xB1));
        h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0xB1));
    }
    if (C == 1) {
        l = _mm_min_epi16(l, _mm_shufflelo_epi16(l, 0xB1));
        h = _mm_max_epi16(h, _mm_shufflelo_epi16(h, 0xB1));
    }
    int16_t a[8], b[8];
    _mm_storeu_si128((__m128i*)a, l);
    _mm_storeu_si128((__m128i*)b, h);
    for (int c = 0; c < C; ++c) {
        mn[c] = a[c] < mn[c] ? a[c] : mn[c];
        mx[c] = b[c] > mx[c] ? b[c] : mx[c];
    }
    scanFrames<SampleS16, C>(p + 2 * (size_t)whole, (samples - whole) / C, C, mn, mx);
}
#endif

}  // namespace peaks
}  // namespace talunk::audio
