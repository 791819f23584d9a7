// sinckernels.h - the inner loops of the windowed-sinc converter (internal):
// one output sample is the dot product of 25 consecutive frames of one
// channel, oldest first, with one row of 25 tap weights.
//
// Every form adds in one fixed order, so all of them give the same bits:
// eight lane sums over taps 0 to 23 (lane l takes taps l, l + 8, l + 16,
// each product added to its lane in that order), the lanes folded as
// l + (l + 4), then (0 + 2) + (1 + 3), and the product of tap 24 added
// last.  Nothing is fused: a product is rounded before it is added.
//
// Rows are kSincRow elements apart and aligned for 32-byte loads; taps 25
// to 31 of a row are zero and never read.
#pragma once
#include <stdint.h>
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace talunk::audio::sinc {

constexpr int kSincTaps = 25;
constexpr int kSincRow = 32;

// One output frame of a run: its weights and the line index of the oldest
// of its 25 frames.
template <typename T>
struct SincTap {
    const T* row;
    int32_t start;
};

template <typename T>
inline T dotPlain(const T* w, const T* x)
{
    T s[8];
    for (int l = 0; l < 8; ++l)
        s[l] = w[l] * x[l];
    for (int l = 0; l < 8; ++l)
        s[l] = s[l] + w[l + 8] * x[l + 8];
    for (int l = 0; l < 8; ++l)
        s[l] = s[l] + w[l + 16] * x[l + 16];
    const T t0 = s[0] + s[4], t1 = s[1] + s[5], t2 = s[2] + s[6], t3 = s[3] + s[7];
    const T r = (t0 + t2) + (t1 + t3);
    return r + w[24] * x[24];
}

// n output samples of one channel: out[k * stride] from taps[k] over line.
template <typename T>
inline void runPlain(const SincTap<T>* taps, int n, const T* line, T* out, int stride)
{
    for (int k = 0; k < n; ++k)
        out[(intptr_t)k * stride] = dotPlain(taps[k].row, line + taps[k].start);
}

#ifdef __SSE2__
inline float dotSse2(const float* w, const float* x)
{
    __m128 lo = _mm_mul_ps(_mm_load_ps(w), _mm_loadu_ps(x));
    __m128 hi = _mm_mul_ps(_mm_load_ps(w + 4), _mm_loadu_ps(x + 4));
    lo = _mm_add_ps(lo, _mm_mul_ps(_mm_load_ps(w + 8), _mm_loadu_ps(x + 8)));
    hi = _mm_add_ps(hi, _mm_mul_ps(_mm_load_ps(w + 12), _mm_loadu_ps(x + 12)));
    lo = _mm_add_ps(lo, _mm_mul_ps(_mm_load_ps(w + 16), _mm_loadu_ps(x + 16)));
    hi = _mm_add_ps(hi, _mm_mul_ps(_mm_load_ps(w + 20), _mm_loadu_ps(x + 20)));
    const __m128 t = _mm_add_ps(lo, hi);
    const __m128 u = _mm_add_ps(t, _mm_movehl_ps(t, t));
    __m128 r = _mm_add_ss(u, _mm_shuffle_ps(u, u, 1));
    r = _mm_add_ss(r, _mm_mul_ss(_mm_load_ss(w + 24), _mm_load_ss(x + 24)));
    return _mm_cvtss_f32(r);
}

inline double dotSse2(const double* w, const double* x)
{
    // Lane pairs (0,1) (2,3) (4,5) (6,7).
    __m128d a = _mm_mul_pd(_mm_load_pd(w), _mm_loadu_pd(x));
    __m128d b = _mm_mul_pd(_mm_load_pd(w + 2), _mm_loadu_pd(x + 2));
    __m128d c = _mm_mul_pd(_mm_load_pd(w + 4), _mm_loadu_pd(x + 4));
    __m128d d = _mm_mul_pd(_mm_load_pd(w + 6), _mm_loadu_pd(x + 6));
    for (int k = 8; k < 24; k += 8) {
        a = _mm_add_pd(a, _mm_mul_pd(_mm_load_pd(w + k), _mm_loadu_pd(x + k)));
        b = _mm_add_pd(b, _mm_mul_pd(_mm_load_pd(w + k + 2), _mm_loadu_pd(x + k + 2)));
        c = _mm_add_pd(c, _mm_mul_pd(_mm_load_pd(w + k + 4), _mm_loadu_pd(x + k + 4)));
        d = _mm_add_pd(d, _mm_mul_pd(_mm_load_pd(w + k + 6), _mm_loadu_pd(x + k + 6)));
    }
    const __m128d t01 = _mm_add_pd(a, c), t23 = _mm_add_pd(b, d);
    const __m128d u = _mm_add_pd(t01, t23);
    __m128d r = _mm_add_sd(u, _mm_unpackhi_pd(u, u));
    r = _mm_add_sd(r, _mm_mul_sd(_mm_load_sd(w + 24), _mm_load_sd(x + 24)));
    return _mm_cvtsd_f64(r);
}

template <typename T>
inline void runSse2(const SincTap<T>* taps, int n, const T* line, T* out, int stride)
{
    for (int k = 0; k < n; ++k)
        out[(intptr_t)k * stride] = dotSse2(taps[k].row, line + taps[k].start);
}

__attribute__((target("avx2"))) inline float dotAvx2(const float* w, const float* x)
{
    __m256 s = _mm256_mul_ps(_mm256_load_ps(w), _mm256_loadu_ps(x));
    s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_load_ps(w + 8), _mm256_loadu_ps(x + 8)));
    s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_load_ps(w + 16), _mm256_loadu_ps(x + 16)));
    const __m128 t = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
    const __m128 u = _mm_add_ps(t, _mm_movehl_ps(t, t));
    __m128 r = _mm_add_ss(u, _mm_shuffle_ps(u, u, 1));
    r = _mm_add_ss(r, _mm_mul_ss(_mm_load_ss(w + 24), _mm_load_ss(x + 24)));
    return _mm_cvtss_f32(r);
}

__attribute__((target("avx2"))) inline void runAvx2(const SincTap<float>* taps, int n, const float* line,
                                                    float* out, int stride)
{
    for (int k = 0; k < n; ++k)
        out[(intptr_t)k * stride] = dotAvx2(taps[k].row, line + taps[k].start);
}
#endif

} // namespace talunk::audio::sinc
