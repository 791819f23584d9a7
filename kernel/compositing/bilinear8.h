// bilinear8.h - one bilinear sample of four 8-bit channels with 14-bit
// weights: the plain reference and the SSE2 version, bit-identical.
#pragma once
#include <emmintrin.h>
#include <windows.h>

namespace talunk::compositing {

// r = (w00 p00 + w10 p10 + w01 p01 + w11 p11) >> 14 per channel, with the
// weights truncated from the fractions fx, fy (0..16384).
typedef void (*PFNBILINEAR8)(BYTE* out, const BYTE* p00, const BYTE* p10, const BYTE* p01, const BYTE* p11, LONG fx,
                             LONG fy);

inline void weights8(LONG fx, LONG fy, unsigned w[4])
{
    w[0] = (unsigned)((16384 - fy) * (16384 - fx) / 16384);
    w[1] = (unsigned)(fx * (16384 - fy) / 16384);
    w[2] = (unsigned)((16384 - fx) * fy / 16384);
    w[3] = (unsigned)(fx * fy / 16384);
}

inline void bilinear8Plain(BYTE* out, const BYTE* p00, const BYTE* p10, const BYTE* p01, const BYTE* p11, LONG fx,
                           LONG fy)
{
    unsigned w[4];
    weights8(fx, fy, w);
    for (int k = 0; k < 4; ++k)
        out[k] = (BYTE)((w[0] * p00[k] + w[1] * p10[k] + w[2] * p01[k] + w[3] * p11[k]) >> 14);
}

inline void bilinear8Sse2(BYTE* out, const BYTE* p00, const BYTE* p10, const BYTE* p01, const BYTE* p11, LONG fx,
                          LONG fy)
{
    unsigned w[4];
    weights8(fx, fy, w);
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const BYTE* p) {
        int v;
        memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    // Channels of two samples interleaved as 16-bit pairs, times their weight pair.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load(p00), load(p10)), zero);
    const __m128i bot = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load(p01), load(p11)), zero);
    const __m128i wt = _mm_set1_epi32((int)(w[0] | (w[1] << 16)));
    const __m128i wb = _mm_set1_epi32((int)(w[2] | (w[3] << 16)));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, wt), _mm_madd_epi16(bot, wb));
    sum = _mm_srli_epi32(sum, 14);
    sum = _mm_packs_epi32(sum, sum);
    sum = _mm_packus_epi16(sum, sum);
    int r = _mm_cvtsi128_si32(sum);
    memcpy(out, &r, 4);
}

}  // namespace talunk::compositing
