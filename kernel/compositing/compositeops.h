// compositeops.h - the twelve per-pixel composite operators on 4-byte and on
// float pixels, shared by the row kernels and the sub-pixel kernels.
//
// 8-bit pixels: bytes 0..2 colour, byte 3 alpha.  Arithmetic is signed 32-bit
// as on the processor the formats were made for: products that leave the
// range wrap (mul32), divisions truncate toward zero.  Float pixels: four
// floats, alpha fourth, 1.0 = full; the same operators with 255 read as 1.0.
#pragma once
#include <math.h>
#include <stdint.h>
#include <windows.h>

namespace talunk::compositing {

// Opacity factor: opacity x 16384 truncated toward zero; a value the signed
// 32-bit range cannot hold gives its lowest value, as the processor's
// truncating conversion does.
inline int opacityFactor(float opacity)
{
    const double v = (double)opacity * 16384.0;
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return (int)v;
}

inline int mul32(int a, int b) { return (int)((uint32_t)a * (uint32_t)b); }
inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int lowByte(int v) { return v & 255; }
inline int div255(int v) { return v / 255; }
inline int imin(int a, int b) { return a < b ? a : b; }
inline int imax(int a, int b) { return a > b ? a : b; }

// Premultiplied form: colour = clamp(S + ((D x (255 - A) + 127) >> 8)).
inline void premultiplied8(BYTE* d, const BYTE* s, int A)
{
    for (int c = 0; c < 3; ++c)
        d[c] = (BYTE)clamp255(s[c] + ((d[c] * (255 - A) + 127) >> 8));
}

// Weighted form: the source colour scaled up by 255 / w (at most 255) and
// blended into the destination with weight w / 256.
inline void weighted8(BYTE* d, const BYTE* s, int w)
{
    const int w16 = (int)(int16_t)(uint16_t)w;
    for (int c = 0; c < 3; ++c) {
        const int D = d[c];
        int U = D;
        if (w != 0) {
            const int q = (s[c] * 255) / w;
            U = q >= 255 ? 255 : lowByte(q);
        }
        d[c] = (BYTE)lowByte(D + ((U - D) * w16) / 256);
    }
}

// The weight of modes 5..11 before the opacity.
template <int MODE>
inline int modeWeight8(int Sa, int Da)
{
    if constexpr (MODE == 5) return 255 - Sa;
    if constexpr (MODE == 6) return Da;
    if constexpr (MODE == 7) return 255 - Da;
    if constexpr (MODE == 8) return div255(Sa * Da);
    if constexpr (MODE == 9) return 255 - div255(Sa * Da);
    if constexpr (MODE == 10) return imax(Sa, Da);
    return imin(Sa, Da);
}

// The full formula of a mode (opacity exactly 1.0).
template <int MODE>
inline void full8(BYTE* d, const BYTE* s)
{
    if constexpr (MODE == 0) {
        premultiplied8(d, s, s[3]);
        d[3] = s[3];
    } else if constexpr (MODE == 1) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)clamp255(d[c] + s[c]);
    } else if constexpr (MODE == 2) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)clamp255(d[c] - s[c]);
    } else if constexpr (MODE == 3) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)div255(s[c] * d[c]);
    } else if constexpr (MODE == 4) {
        const int Da = d[3];
        premultiplied8(d, s, s[3]);
        d[3] = (BYTE)clamp255(Da + s[3]);
    } else {
        const int w = modeWeight8<MODE>(s[3], d[3]);
        const int Da = d[3];
        weighted8(d, s, w);
        d[3] = (BYTE)clamp255(Da + w);
    }
}

// The partial formula of a mode with opacity factor k.
template <int MODE>
inline void partial8(BYTE* d, const BYTE* s, int k)
{
    if constexpr (MODE == 0) {
        const int op = mul32(k, 255) / 16384;
        const int w = div255(mul32(s[3], op));
        weighted8(d, s, w);
        d[3] = (BYTE)lowByte(w);
    } else if constexpr (MODE == 1) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)clamp255(d[c] + mul32(s[c], k) / 16384);
    } else if constexpr (MODE == 2) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)clamp255(d[c] - mul32(s[c], k) / 16384);
    } else if constexpr (MODE == 3) {
        for (int c = 0; c < 4; ++c)
            d[c] = (BYTE)lowByte(div255(mul32(mul32(s[c], k) / 16384, d[c])));
    } else if constexpr (MODE == 4) {
        const int a = mul32(s[3], k) / 16384;
        const int op = lowByte(mul32(k, 255) / 16384);
        const int keep = 255 - lowByte(a);
        for (int c = 0; c < 3; ++c)
            d[c] = (BYTE)lowByte(((d[c] * keep + 127) >> 8) + ((imin(s[c], s[3]) * op) >> 8));
        d[3] = (BYTE)clamp255(d[3] + a);
    } else {
        const int w = mul32(modeWeight8<MODE>(s[3], d[3]), k) / 16384;
        const int Da = d[3];
        weighted8(d, s, w);
        d[3] = (BYTE)clamp255(Da + w);
    }
}

// ---- float pixels -------------------------------------------------------------

inline float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

inline void premultipliedF(float* d, const float* s, float A)
{
    for (int c = 0; c < 3; ++c)
        d[c] = clamp01(s[c] + d[c] * (1.0f - A));
}

inline void weightedF(float* d, const float* s, float w)
{
    for (int c = 0; c < 3; ++c) {
        float U = d[c];
        if (w != 0.0f) {
            const float q = s[c] / w;
            U = q >= 1.0f ? 1.0f : q;
        }
        d[c] = d[c] + (U - d[c]) * w;
    }
}

template <int MODE>
inline float modeWeightF(float Sa, float Da)
{
    if constexpr (MODE == 5) return 1.0f - Sa;
    if constexpr (MODE == 6) return Da;
    if constexpr (MODE == 7) return 1.0f - Da;
    if constexpr (MODE == 8) return Sa * Da;
    if constexpr (MODE == 9) return 1.0f - Sa * Da;
    if constexpr (MODE == 10) return Sa > Da ? Sa : Da;
    return Sa < Da ? Sa : Da;
}

template <int MODE>
inline void partialF(float* d, const float* s, float o);

// Float operators: o is the opacity (1.0 = full).  The full formula of a
// mode is its partial formula at o = 1 except for modes 0 and 4, whose full
// formula takes the colour as premultiplied.
template <int MODE>
inline void fullF(float* d, const float* s)
{
    if constexpr (MODE == 0) {
        premultipliedF(d, s, s[3]);
        d[3] = s[3];
    } else if constexpr (MODE == 4) {
        const float Da = d[3];
        premultipliedF(d, s, s[3]);
        d[3] = clamp01(Da + s[3]);
    } else {
        partialF<MODE>(d, s, 1.0f);
    }
}

template <int MODE>
inline void partialF(float* d, const float* s, float o)
{
    if constexpr (MODE == 0) {
        const float w = s[3] * o;
        weightedF(d, s, w);
        d[3] = w;
    } else if constexpr (MODE == 1) {
        for (int c = 0; c < 4; ++c)
            d[c] = clamp01(d[c] + s[c] * o);
    } else if constexpr (MODE == 2) {
        for (int c = 0; c < 4; ++c)
            d[c] = clamp01(d[c] - s[c] * o);
    } else if constexpr (MODE == 3) {
        for (int c = 0; c < 4; ++c)
            d[c] = s[c] * o * d[c];
    } else if constexpr (MODE == 4) {
        const float a = s[3] * o;
        for (int c = 0; c < 3; ++c)
            d[c] = d[c] * (1.0f - a) + (s[c] < s[3] ? s[c] : s[3]) * o;
        d[3] = clamp01(d[3] + a);
    } else {
        const float w = modeWeightF<MODE>(s[3], d[3]) * o;
        const float Da = d[3];
        weightedF(d, s, w);
        d[3] = clamp01(Da + w);
    }
}

}  // namespace talunk::compositing
