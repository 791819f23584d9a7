// compositerow.h - the unscaled row kernels of the twelve composite modes:
// the plain loops and their SSE2 versions, which give the same bytes.
#pragma once
#include <emmintrin.h>
#include <string.h>
#include "compositeops.h"
#include "talunk/composite.h"

namespace talunk::compositing {

// Composites count pixels of src into dst in place.
typedef void (*PFNCOMPOSITEROW)(BYTE* dst, const BYTE* src, LONG count, const tYQCOMPOSITEPARAMS* params);

template <int MODE>
void compositeRowPlain(BYTE* d, const BYTE* s, LONG n, const tYQCOMPOSITEPARAMS* params)
{
    const int k = opacityFactor(params->fOpacity);
    if (k == 16384) {
        for (LONG i = 0; i < n; ++i, d += 4, s += 4)
            full8<MODE>(d, s);
    } else {
        for (LONG i = 0; i < n; ++i, d += 4, s += 4)
            partial8<MODE>(d, s, k);
    }
}

template <int MODE>
void compositeRowFloat(BYTE* d, const BYTE* s, LONG n, const tYQCOMPOSITEPARAMS* params)
{
    const float o = params->fOpacity;
    float px[4], ps[4];
    for (LONG i = 0; i < n; ++i, d += 16, s += 16) {
        memcpy(px, d, 16);
        memcpy(ps, s, 16);
        if (o == 1.0f)
            fullF<MODE>(px, ps);
        else
            partialF<MODE>(px, ps, o);
        memcpy(d, px, 16);
    }
}

// ---- SSE2: four pixels at a time, one channel of four pixels per register ----

namespace sse2 {

// a x b for 32-bit lanes with a in the signed 16-bit range and b in 0..32767.
inline __m128i mul(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }
// x / 255 for lanes of 0..65025.
inline __m128i div255(__m128i x)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
}
inline __m128i min32(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }  // lanes of 0..32767
inline __m128i max32(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
inline __m128i clampTop(__m128i v) { return min32(v, _mm_set1_epi32(255)); }  // v in 0..32767
// clamp(v) to 0..255 for lanes of -32768..32767.
inline __m128i clamp255(__m128i v)
{
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
    return _mm_min_epi16(v, _mm_set1_epi32(255));
}
inline __m128i select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// Signed division by 256, truncating toward zero.
inline __m128i div256(__m128i x)
{
    const __m128i bias = _mm_and_si128(_mm_srai_epi32(x, 31), _mm_set1_epi32(255));
    return _mm_srai_epi32(_mm_add_epi32(x, bias), 8);
}

inline void unpack(__m128i v, __m128i c[4])
{
    const __m128i m = _mm_set1_epi32(255);
    c[0] = _mm_and_si128(v, m);
    c[1] = _mm_and_si128(_mm_srli_epi32(v, 8), m);
    c[2] = _mm_and_si128(_mm_srli_epi32(v, 16), m);
    c[3] = _mm_srli_epi32(v, 24);
}
// Low bytes of the four channels back into pixels.
inline __m128i pack(const __m128i c[4])
{
    const __m128i m = _mm_set1_epi32(255);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(c[0], m), _mm_slli_epi32(_mm_and_si128(c[1], m), 8)),
                        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(c[2], m), 16), _mm_slli_epi32(c[3], 24)));
}

// Premultiplied form for lanes of bytes.
inline __m128i premultiplied(__m128i S, __m128i D, __m128i A)
{
    const __m128i t = _mm_srli_epi32(
        _mm_add_epi32(mul(D, _mm_sub_epi32(_mm_set1_epi32(255), A)), _mm_set1_epi32(127)), 8);
    return clampTop(_mm_add_epi32(S, t));
}

// Weighted form with weights w of 0..255.
inline __m128i weighted(__m128i S, __m128i D, __m128i w, __m128 wf, __m128i wZero)
{
    const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(mul(S, _mm_set1_epi32(255))), wf));
    __m128i U = select(_mm_cmpgt_epi32(q, _mm_set1_epi32(254)), _mm_set1_epi32(255),
                       _mm_and_si128(q, _mm_set1_epi32(255)));
    U = select(wZero, D, U);
    const __m128i r = _mm_add_epi32(D, div256(mul(_mm_sub_epi32(U, D), w)));
    return _mm_and_si128(r, _mm_set1_epi32(255));
}

template <int MODE>
inline __m128i modeWeight(__m128i Sa, __m128i Da)
{
    const __m128i full = _mm_set1_epi32(255);
    if constexpr (MODE == 5) return _mm_sub_epi32(full, Sa);
    if constexpr (MODE == 6) return Da;
    if constexpr (MODE == 7) return _mm_sub_epi32(full, Da);
    if constexpr (MODE == 8) return div255(mul(Sa, Da));
    if constexpr (MODE == 9) return _mm_sub_epi32(full, div255(mul(Sa, Da)));
    if constexpr (MODE == 10) return max32(Sa, Da);
    return min32(Sa, Da);
}

// One group of four pixels; FULL selects the full formula, else the partial
// one with k of 0..16384 (kv: k in every lane, op: (k x 255) / 16384).
template <int MODE, bool FULL>
inline __m128i group(__m128i sv, __m128i dv, __m128i kv, int op)
{
    __m128i S[4], D[4], C[4];
    unpack(sv, S);
    unpack(dv, D);
    if constexpr (MODE == 1 || MODE == 2 || MODE == 3) {
        for (int c = 0; c < 4; ++c) {
            const __m128i t = FULL ? S[c] : _mm_srli_epi32(mul(S[c], kv), 14);
            if constexpr (MODE == 1)
                C[c] = clampTop(_mm_add_epi32(D[c], t));
            else if constexpr (MODE == 2)
                C[c] = clamp255(_mm_sub_epi32(D[c], t));
            else
                C[c] = div255(mul(t, D[c]));
        }
    } else if constexpr (MODE == 0 && FULL) {
        for (int c = 0; c < 3; ++c)
            C[c] = premultiplied(S[c], D[c], S[3]);
        C[3] = S[3];
    } else if constexpr (MODE == 4 && FULL) {
        for (int c = 0; c < 3; ++c)
            C[c] = premultiplied(S[c], D[c], S[3]);
        C[3] = clampTop(_mm_add_epi32(D[3], S[3]));
    } else if constexpr (MODE == 4) {
        const __m128i a = _mm_srli_epi32(mul(S[3], kv), 14);
        const __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), a);
        const __m128i opv = _mm_set1_epi32(op & 255);
        for (int c = 0; c < 3; ++c) {
            const __m128i t0 = _mm_srli_epi32(_mm_add_epi32(mul(D[c], keep), _mm_set1_epi32(127)), 8);
            const __m128i t1 = _mm_srli_epi32(mul(min32(S[c], S[3]), opv), 8);
            C[c] = _mm_and_si128(_mm_add_epi32(t0, t1), _mm_set1_epi32(255));
        }
        C[3] = clampTop(_mm_add_epi32(D[3], a));
    } else {
        __m128i w;
        if constexpr (MODE == 0)
            w = div255(mul(S[3], _mm_set1_epi32(op)));
        else if constexpr (FULL)
            w = modeWeight<MODE>(S[3], D[3]);
        else
            w = _mm_srli_epi32(mul(modeWeight<MODE>(S[3], D[3]), kv), 14);
        const __m128i wZero = _mm_cmpeq_epi32(w, _mm_setzero_si128());
        const __m128 wf = _mm_cvtepi32_ps(w);
        for (int c = 0; c < 3; ++c)
            C[c] = weighted(S[c], D[c], w, wf, wZero);
        C[3] = MODE == 0 ? w : clampTop(_mm_add_epi32(D[3], w));
    }
    return pack(C);
}

template <int MODE, bool FULL>
inline void rowGroups(BYTE* d, const BYTE* s, LONG n, int k)
{
    const __m128i kv = _mm_set1_epi32(k);
    const int op = k * 255 / 16384;
    LONG i = 0;
    for (; i + 4 <= n; i += 4, d += 16, s += 16) {
        const __m128i r = group<MODE, FULL>(_mm_loadu_si128((const __m128i*)s), _mm_loadu_si128((const __m128i*)d),
                                            kv, op);
        _mm_storeu_si128((__m128i*)d, r);
    }
    for (; i < n; ++i, d += 4, s += 4) {
        if (FULL)
            full8<MODE>(d, s);
        else
            partial8<MODE>(d, s, k);
    }
}

}  // namespace sse2

// The SSE2 row kernel: opacities of 0..1 take the vector path, any other the
// plain loop (its products leave the ranges the vector lanes hold).
template <int MODE>
void compositeRowSse2(BYTE* d, const BYTE* s, LONG n, const tYQCOMPOSITEPARAMS* params)
{
    const int k = opacityFactor(params->fOpacity);
    if (k == 16384)
        sse2::rowGroups<MODE, true>(d, s, n, k);
    else if (k >= 0 && k < 16384)
        sse2::rowGroups<MODE, false>(d, s, n, k);
    else
        compositeRowPlain<MODE>(d, s, n, params);
}

}  // namespace talunk::compositing
