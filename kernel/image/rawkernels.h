// rawkernels.h - the hot loops of the raw-buffer operations, each as a
// plain reference and an SSE2 version that gives the same bits; the
// operations pick one by the kernel's processor level.  Internal to the
// image code; the tests run both side by side.
#pragma once
#include <emmintrin.h>
#include <math.h>
#include <string.h>
#include <windows.h>

namespace talunk::image {

// ---- mixes of 8-bit pixels -----------------------------------------------
// Every channel becomes a + trunc((b - a) x w / 256), the quotient rounded
// toward zero; a, b and w per channel depend on the kind.
enum MixKind {
    kMixOver,      // a = d, b = s, w = source alpha
    kMixUnder,     // a = s, b = d, w = destination alpha
    kMixAbsolute,  // a = d, b = s, w = fixed weight
    kMixRelative,  // a = d, b = s, w = (weight x source alpha) >> 8
    kMixColour     // a = d, b = colour, w = fixed weight; alpha unchanged
};

struct MixSpec {
    MixKind kind;
    int weight;       // 0..255
    BYTE colour[4];   // blue, green, red, alpha (kMixColour)
};

inline int truncMix(int a, int b, int w) { return a + ((b - a) * w) / 256; }

inline void mixPixel8(BYTE* d, const BYTE* s, const MixSpec& m)
{
    switch (m.kind) {
    case kMixOver:
        for (int k = 0, w = s[3]; k < 4; ++k)
            d[k] = (BYTE)truncMix(d[k], s[k], w);
        break;
    case kMixUnder:
        for (int k = 0, w = d[3]; k < 4; ++k)
            d[k] = (BYTE)truncMix(s[k], d[k], w);
        break;
    case kMixAbsolute:
        for (int k = 0; k < 4; ++k)
            d[k] = (BYTE)truncMix(d[k], s[k], m.weight);
        break;
    case kMixRelative:
        for (int k = 0, w = (m.weight * s[3]) >> 8; k < 4; ++k)
            d[k] = (BYTE)truncMix(d[k], s[k], w);
        break;
    case kMixColour:
        for (int k = 0; k < 3; ++k)
            d[k] = (BYTE)truncMix(d[k], m.colour[k], m.weight);
        break;
    }
}

inline void mixRow8Plain(BYTE* d, const BYTE* s, LONG n, const MixSpec& m)
{
    for (LONG i = 0; i < n; ++i)
        mixPixel8(d + 4 * i, m.kind == kMixColour ? nullptr : s + 4 * i, m);
}

// trunc(p / 256) of 32-bit lanes, rounded toward zero.
inline __m128i truncDiv256(__m128i p)
{
    const __m128i bias = _mm_and_si128(_mm_srai_epi32(p, 31), _mm_set1_epi32(255));
    return _mm_srai_epi32(_mm_add_epi32(p, bias), 8);
}

// a + trunc((b - a) w / 256) on eight 16-bit lanes (two pixels).
inline __m128i mixLanes(__m128i a, __m128i b, __m128i w)
{
    const __m128i diff = _mm_sub_epi16(b, a);
    const __m128i lo = _mm_mullo_epi16(diff, w), hi = _mm_mulhi_epi16(diff, w);
    const __m128i q0 = truncDiv256(_mm_unpacklo_epi16(lo, hi));
    const __m128i q1 = truncDiv256(_mm_unpackhi_epi16(lo, hi));
    return _mm_add_epi16(a, _mm_packs_epi32(q0, q1));
}

inline __m128i alphaLanes(__m128i px16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

inline void mixRow8Sse2(BYTE* d, const BYTE* s, LONG n, const MixSpec& m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i fixed = _mm_set1_epi16((short)m.weight);
    const __m128i colourW = _mm_set_epi16(0, (short)m.weight, (short)m.weight, (short)m.weight, 0,
                                          (short)m.weight, (short)m.weight, (short)m.weight);
    const __m128i colour = _mm_set_epi16(m.colour[3], m.colour[2], m.colour[1], m.colour[0], m.colour[3],
                                         m.colour[2], m.colour[1], m.colour[0]);
    LONG i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i d16 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(d + 4 * i)), zero);
        __m128i r;
        if (m.kind == kMixColour) {
            r = mixLanes(d16, colour, colourW);
        } else {
            const __m128i s16 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(s + 4 * i)), zero);
            switch (m.kind) {
            case kMixOver: r = mixLanes(d16, s16, alphaLanes(s16)); break;
            case kMixUnder: r = mixLanes(s16, d16, alphaLanes(d16)); break;
            case kMixAbsolute: r = mixLanes(d16, s16, fixed); break;
            default: r = mixLanes(d16, s16, _mm_srli_epi16(_mm_mullo_epi16(alphaLanes(s16), fixed), 8)); break;
            }
        }
        _mm_storel_epi64((__m128i*)(d + 4 * i), _mm_packus_epi16(r, zero));
    }
    if (i < n)
        mixRow8Plain(d + 4 * i, m.kind == kMixColour ? nullptr : s + 4 * i, n - i, m);
}

// ---- 3 x 3 convolution of 8-bit pixels -----------------------------------
// out = clamp(sum of k[i] x neighbour[i] / divisor, 0, 255) per channel,
// the quotient rounded toward zero; columns beyond the row's ends repeat
// the end pixel.  up, mid and dn are the three source rows.

inline void conv3Pixel8(BYTE* out, const BYTE* up, const BYTE* mid, const BYTE* dn, LONG x, LONG n, const int* k,
                        int divisor)
{
    const LONG l = x > 0 ? x - 1 : x, r = x < n - 1 ? x + 1 : x;
    const BYTE* rows[3] = {up, mid, dn};
    for (int c = 0; c < 4; ++c) {
        LONGLONG sum = 0;
        for (int j = 0; j < 3; ++j) {
            const BYTE* p = rows[j];
            sum += (LONGLONG)k[3 * j] * p[4 * l + c] + (LONGLONG)k[3 * j + 1] * p[4 * x + c] +
                   (LONGLONG)k[3 * j + 2] * p[4 * r + c];
        }
        LONGLONG q = sum / divisor;
        out[4 * x + c] = (BYTE)(q < 0 ? 0 : q > 255 ? 255 : q);
    }
}

inline void conv3Row8Plain(BYTE* out, const BYTE* up, const BYTE* mid, const BYTE* dn, LONG n, const int* k,
                           int divisor)
{
    for (LONG x = 0; x < n; ++x)
        conv3Pixel8(out, up, mid, dn, x, n, k, divisor);
}

// The SSE2 row needs 16-bit kernel entries (the sums then fit 32 bits).
inline bool conv3Sse2Fits(const int* k)
{
    for (int i = 0; i < 9; ++i)
        if (k[i] < -32768 || k[i] > 32767)
            return false;
    return true;
}

// Sum of the kernel products of two pixels as 32-bit lanes (lo: first pixel).
inline void conv3Sums(const BYTE* up, const BYTE* mid, const BYTE* dn, const int* k, __m128i& lo, __m128i& hi)
{
    const __m128i zero = _mm_setzero_si128();
    const BYTE* rows[3] = {up, mid, dn};
    lo = hi = zero;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(rows[j] + 4 * (i - 1))), zero);
            const __m128i w = _mm_set1_epi16((short)k[3 * j + i]);
            const __m128i pl = _mm_mullo_epi16(v, w), ph = _mm_mulhi_epi16(v, w);
            lo = _mm_add_epi32(lo, _mm_unpacklo_epi16(pl, ph));
            hi = _mm_add_epi32(hi, _mm_unpackhi_epi16(pl, ph));
        }
}

// trunc(lanes / divisor) through doubles: exact, since |sum| < 2^27.
inline __m128i divLanes(__m128i v, __m128d div)
{
    const __m128i a = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(v), div));
    const __m128i b = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0x0E)), div));
    return _mm_unpacklo_epi64(a, b);
}

inline void conv3Row8Sse2(BYTE* out, const BYTE* up, const BYTE* mid, const BYTE* dn, LONG n, const int* k,
                          int divisor)
{
    if (n < 4 || !conv3Sse2Fits(k)) {
        conv3Row8Plain(out, up, mid, dn, n, k, divisor);
        return;
    }
    const __m128d div = _mm_set1_pd((double)divisor);
    conv3Pixel8(out, up, mid, dn, 0, n, k, divisor);
    LONG x = 1;
    for (; x + 2 <= n - 1; x += 2) {
        __m128i lo, hi;
        conv3Sums(up + 4 * x, mid + 4 * x, dn + 4 * x, k, lo, hi);
        const __m128i q = _mm_packs_epi32(divLanes(lo, div), divLanes(hi, div));
        _mm_storel_epi64((__m128i*)(out + 4 * x), _mm_packus_epi16(q, _mm_setzero_si128()));
    }
    for (; x < n; ++x)
        conv3Pixel8(out, up, mid, dn, x, n, k, divisor);
}

// ---- look-up tables on float pixels --------------------------------------
// index = trunc(clamp(channel x scale, 0, scale)); result entry / scale;
// scale 255 with byte tables, 65535 with 16-bit tables.  tables[c] null
// leaves channel c (blue, green, red, alpha).

inline int lutIndex(float v, float scale)
{
    float x = v * scale;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > scale)
        x = scale;
    return (int)x;
}

inline void lutRowFloatPlain(float* p, LONG n, const void* const tables[4], bool byteTables)
{
    const float scale = byteTables ? 255.0f : 65535.0f;
    for (LONG i = 0; i < n; ++i, p += 4)
        for (int c = 0; c < 4; ++c) {
            if (!tables[c])
                continue;
            const int idx = lutIndex(p[c], scale);
            const int e = byteTables ? ((const BYTE*)tables[c])[idx] : ((const WORD*)tables[c])[idx];
            p[c] = (float)e / scale;
        }
}

inline void lutRowFloatSse2(float* p, LONG n, const void* const tables[4], bool byteTables)
{
    static const WORD none[65536] = {};
    const float scale = byteTables ? 255.0f : 65535.0f;
    const __m128 vs = _mm_set1_ps(scale), zero = _mm_setzero_ps();
    // Channels without a table keep their value; their look-ups read zeros.
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(tables[3] ? -1 : 0, tables[2] ? -1 : 0,
                                                       tables[1] ? -1 : 0, tables[0] ? -1 : 0));
    const void* t[4];
    for (int c = 0; c < 4; ++c)
        t[c] = tables[c] ? tables[c] : none;
    for (LONG i = 0; i < n; ++i, p += 4) {
        const __m128 v = _mm_loadu_ps(p);
        // max(x, 0) gives 0 for NaN: the second operand wins when one is NaN.
        const __m128i idx = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(v, vs), zero), vs));
        const int i0 = _mm_cvtsi128_si32(idx), i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0x55));
        const int i2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xAA)), i3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xFF));
        __m128i e;
        if (byteTables)
            e = _mm_set_epi32(((const BYTE*)t[3])[i3], ((const BYTE*)t[2])[i2], ((const BYTE*)t[1])[i1],
                              ((const BYTE*)t[0])[i0]);
        else
            e = _mm_set_epi32(((const WORD*)t[3])[i3], ((const WORD*)t[2])[i2], ((const WORD*)t[1])[i1],
                              ((const WORD*)t[0])[i0]);
        const __m128 r = _mm_div_ps(_mm_cvtepi32_ps(e), vs);
        _mm_storeu_ps(p, _mm_or_ps(_mm_and_ps(keep, r), _mm_andnot_ps(keep, v)));
    }
}

// ---- the recursive Gaussian ----------------------------------------------
// One line of samples of four floats: causal and anti-causal passes, the
// sum written to out.  Partial results below 1e-7 in magnitude become 0.

struct GaussCoeffs {
    float n[4];    // causal numerator n0..n3
    float np[4];   // anti-causal numerator n'1..n'4
    float d[4];    // denominator d1..d4
    float causalGain, antiGain;  // steady state of a constant signal, per pass
};

inline float flushSmall(float v) { return fabsf(v) < 1e-7f ? 0.0f : v; }

// line, out: n samples of 4 floats; work: n samples of 4 floats.
inline void gaussLinePlain(const float* line, float* out, float* work, LONG n, const GaussCoeffs& g)
{
    for (int c = 0; c < 4; ++c) {
        const float x0 = line[c];
        float x1 = x0, x2 = x0, x3 = x0;
        float y1 = x0 * g.causalGain, y2 = y1, y3 = y1, y4 = y1;
        for (LONG i = 0; i < n; ++i) {
            const float x = line[4 * i + c];
            float y = g.n[0] * x + g.n[1] * x1 + g.n[2] * x2 + g.n[3] * x3 - g.d[0] * y1 - g.d[1] * y2 -
                      g.d[2] * y3 - g.d[3] * y4;
            y = flushSmall(y);
            work[4 * i + c] = y;
            x3 = x2; x2 = x1; x1 = x;
            y4 = y3; y3 = y2; y2 = y1; y1 = y;
        }
        const float xe = line[4 * (n - 1) + c];
        x1 = x2 = x3 = xe;
        float x4 = xe;
        y1 = xe * g.antiGain; y2 = y1; y3 = y1; y4 = y1;
        for (LONG i = n - 1; i >= 0; --i) {
            float y = g.np[0] * x1 + g.np[1] * x2 + g.np[2] * x3 + g.np[3] * x4 - g.d[0] * y1 - g.d[1] * y2 -
                      g.d[2] * y3 - g.d[3] * y4;
            y = flushSmall(y);
            out[4 * i + c] = work[4 * i + c] + y;
            x4 = x3; x3 = x2; x2 = x1; x1 = line[4 * i + c];
            y4 = y3; y3 = y2; y2 = y1; y1 = y;
        }
    }
}

inline __m128 flushSmall4(__m128 v)
{
    const __m128 mag = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return _mm_andnot_ps(_mm_cmplt_ps(mag, _mm_set1_ps(1e-7f)), v);
}

inline void gaussLineSse2(const float* line, float* out, float* work, LONG n, const GaussCoeffs& g)
{
    const __m128 n0 = _mm_set1_ps(g.n[0]), n1 = _mm_set1_ps(g.n[1]), n2 = _mm_set1_ps(g.n[2]),
                 n3 = _mm_set1_ps(g.n[3]);
    const __m128 p1 = _mm_set1_ps(g.np[0]), p2 = _mm_set1_ps(g.np[1]), p3 = _mm_set1_ps(g.np[2]),
                 p4 = _mm_set1_ps(g.np[3]);
    const __m128 d1 = _mm_set1_ps(g.d[0]), d2 = _mm_set1_ps(g.d[1]), d3 = _mm_set1_ps(g.d[2]),
                 d4 = _mm_set1_ps(g.d[3]);
    const __m128 x0 = _mm_loadu_ps(line);
    __m128 x1 = x0, x2 = x0, x3 = x0;
    __m128 y1 = _mm_mul_ps(x0, _mm_set1_ps(g.causalGain)), y2 = y1, y3 = y1, y4 = y1;
    for (LONG i = 0; i < n; ++i) {
        const __m128 x = _mm_loadu_ps(line + 4 * i);
        __m128 y = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, x), _mm_mul_ps(n1, x1)), _mm_mul_ps(n2, x2)),
                              _mm_mul_ps(n3, x3));
        y = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(d1, y1)), _mm_mul_ps(d2, y2)),
                                  _mm_mul_ps(d3, y3)),
                       _mm_mul_ps(d4, y4));
        y = flushSmall4(y);
        _mm_storeu_ps(work + 4 * i, y);
        x3 = x2; x2 = x1; x1 = x;
        y4 = y3; y3 = y2; y2 = y1; y1 = y;
    }
    const __m128 xe = _mm_loadu_ps(line + 4 * (n - 1));
    x1 = x2 = x3 = xe;
    __m128 x4 = xe;
    y1 = _mm_mul_ps(xe, _mm_set1_ps(g.antiGain)); y2 = y1; y3 = y1; y4 = y1;
    for (LONG i = n - 1; i >= 0; --i) {
        __m128 y = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(p1, x1), _mm_mul_ps(p2, x2)), _mm_mul_ps(p3, x3)),
                              _mm_mul_ps(p4, x4));
        y = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(d1, y1)), _mm_mul_ps(d2, y2)),
                                  _mm_mul_ps(d3, y3)),
                       _mm_mul_ps(d4, y4));
        y = flushSmall4(y);
        _mm_storeu_ps(out + 4 * i, _mm_add_ps(_mm_loadu_ps(work + 4 * i), y));
        x4 = x3; x3 = x2; x2 = x1; x1 = _mm_loadu_ps(line + 4 * i);
        y4 = y3; y3 = y2; y2 = y1; y1 = y;
    }
}

// ---- mixes of float pixels -----------------------------------------------
// The kinds of the 8-bit mixes on four floats: d + (s - d) x w, under:
// s + (d - s) x dA; the colour kind blends b, g, r toward the colour by the
// weight and keeps alpha.

inline void mixRowFloatPlain(float* d, const float* s, LONG n, MixKind kind, float fixed, const float colour[4])
{
    for (LONG i = 0; i < n; ++i, d += 4) {
        if (kind == kMixColour) {
            for (int k = 0; k < 3; ++k)
                d[k] = d[k] + fixed * (colour[k] - d[k]);
            continue;
        }
        const float* S = s + 4 * i;
        if (kind == kMixUnder) {
            const float dA = d[3];
            for (int k = 0; k < 4; ++k)
                d[k] = S[k] + (d[k] - S[k]) * dA;
            continue;
        }
        const float wt = kind == kMixOver ? S[3] : kind == kMixRelative ? fixed * S[3] : fixed;
        for (int k = 0; k < 4; ++k)
            d[k] = d[k] + (S[k] - d[k]) * wt;
    }
}

inline __m128 alphaOf(__m128 v) { return _mm_shuffle_ps(v, v, 0xFF); }

inline void mixRowFloatSse2(float* d, const float* s, LONG n, MixKind kind, float fixed, const float colour[4])
{
    const __m128 f = _mm_set1_ps(fixed);
    const __m128 c = _mm_loadu_ps(colour);
    const __m128 colourLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    for (LONG i = 0; i < n; ++i, d += 4) {
        const __m128 D = _mm_loadu_ps(d);
        __m128 r;
        if (kind == kMixColour) {
            r = _mm_add_ps(D, _mm_mul_ps(f, _mm_sub_ps(c, D)));
            r = _mm_or_ps(_mm_and_ps(colourLanes, r), _mm_andnot_ps(colourLanes, D));
        } else {
            const __m128 S = _mm_loadu_ps(s + 4 * i);
            if (kind == kMixUnder) {
                r = _mm_add_ps(S, _mm_mul_ps(_mm_sub_ps(D, S), alphaOf(D)));
            } else {
                const __m128 w = kind == kMixOver ? alphaOf(S) : kind == kMixRelative ? _mm_mul_ps(f, alphaOf(S)) : f;
                r = _mm_add_ps(D, _mm_mul_ps(_mm_sub_ps(S, D), w));
            }
        }
        _mm_storeu_ps(d, r);
    }
}

// ---- 3 x 3 neighbourhoods of float pixels -----------------------------------
// blur: (4 c + 2 (l + r + u + d) + diagonals) x 0.0625, unclamped; else the
// kernel kf (already divided by the divisor) clamped to 0..1.  Columns
// beyond the row's ends repeat the end pixel.

inline float clampUnitF(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

inline void conv3RowFloatPlain(float* out, const float* U, const float* M, const float* D, LONG n, const float* kf,
                               bool blur)
{
    const float* rows[3] = {U, M, D};
    for (LONG x = 0; x < n; ++x) {
        const LONG l = x > 0 ? x - 1 : x, r = x < n - 1 ? x + 1 : x;
        for (int c = 0; c < 4; ++c) {
            if (blur) {
                const float sum = 4 * M[4 * x + c] + 2 * (M[4 * l + c] + M[4 * r + c] + U[4 * x + c] + D[4 * x + c]) +
                                  U[4 * l + c] + U[4 * r + c] + D[4 * l + c] + D[4 * r + c];
                out[4 * x + c] = sum * 0.0625f;
            } else {
                float sum = 0;
                for (int j = 0; j < 3; ++j)
                    sum += kf[3 * j] * rows[j][4 * l + c] + kf[3 * j + 1] * rows[j][4 * x + c] +
                           kf[3 * j + 2] * rows[j][4 * r + c];
                out[4 * x + c] = clampUnitF(sum);
            }
        }
    }
}

inline void conv3RowFloatSse2(float* out, const float* U, const float* M, const float* D, LONG n, const float* kf,
                              bool blur)
{
    const float* rows[3] = {U, M, D};
    const __m128 four = _mm_set1_ps(4.0f), two = _mm_set1_ps(2.0f), sixteenth = _mm_set1_ps(0.0625f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 k[9];
    for (int i = 0; i < 9; ++i)
        k[i] = _mm_set1_ps(kf ? kf[i] : 0.0f);
    for (LONG x = 0; x < n; ++x) {
        const LONG l = x > 0 ? x - 1 : x, r = x < n - 1 ? x + 1 : x;
        auto at = [&](const float* row, LONG i) { return _mm_loadu_ps(row + 4 * i); };
        __m128 v;
        if (blur) {
            __m128 cross = _mm_add_ps(_mm_add_ps(_mm_add_ps(at(M, l), at(M, r)), at(U, x)), at(D, x));
            v = _mm_add_ps(_mm_mul_ps(four, at(M, x)), _mm_mul_ps(two, cross));
            v = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(v, at(U, l)), at(U, r)), at(D, l)), at(D, r));
            v = _mm_mul_ps(v, sixteenth);
        } else {
            v = zero;
            for (int j = 0; j < 3; ++j) {
                const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k[3 * j], at(rows[j], l)),
                                                       _mm_mul_ps(k[3 * j + 1], at(rows[j], x))),
                                            _mm_mul_ps(k[3 * j + 2], at(rows[j], r)));
                v = _mm_add_ps(v, t);
            }
            // max(v, 0) gives 0 for NaN, as the plain clamp does.
            v = _mm_min_ps(_mm_max_ps(v, zero), one);
        }
        _mm_storeu_ps(out + 4 * x, v);
    }
}

}  // namespace talunk::image
