// mixtestsamples.h - reading and writing single samples by type number in
// the mix tests, written apart from the kernels' own sample classes.
#pragma once
#include <stdint.h>
#include <string.h>
#include <vector>
#include "audiowfx.h"

// The stored value of sample i: the integer as stored (8-bit unsigned as the
// byte 0..255, packed 24-bit sign-extended, 24-in-32 as the whole word) or
// the floating value.
inline double sampleAt(int type, const void* buf, size_t i)
{
    const uint8_t* p = (const uint8_t*)buf + i * bytesOfType(type);
    switch (type) {
    case YQST_U8: return p[0];
    case YQST_S8: return (int8_t)p[0];
    case YQST_S16: { int16_t v; memcpy(&v, p, 2); return v; }
    case YQST_S24: {
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        return v >= 0x800000 ? v - 0x1000000 : v;
    }
    case YQST_F32: { float v; memcpy(&v, p, 4); return v; }
    case YQST_F64: { double v; memcpy(&v, p, 8); return v; }
    default: { int32_t v; memcpy(&v, p, 4); return v; } // S32, S24IN32
    }
}

// Stores v in sample i (integers must fit the stored width).
inline void setSampleAt(int type, void* buf, size_t i, double v)
{
    uint8_t* p = (uint8_t*)buf + i * bytesOfType(type);
    switch (type) {
    case YQST_U8: p[0] = (uint8_t)(int)v; break;
    case YQST_S8: p[0] = (uint8_t)(int8_t)(int)v; break;
    case YQST_S16: { int16_t x = (int16_t)(int)v; memcpy(p, &x, 2); break; }
    case YQST_S24: { int32_t x = (int32_t)v; p[0] = (uint8_t)x; p[1] = (uint8_t)(x >> 8); p[2] = (uint8_t)(x >> 16); break; }
    case YQST_F32: { float x = (float)v; memcpy(p, &x, 4); break; }
    case YQST_F64: memcpy(p, &v, 8); break;
    default: { int32_t x = (int32_t)(int64_t)v; memcpy(p, &x, 4); break; }
    }
}

// A buffer of n samples of the type, all set to v.
inline std::vector<uint8_t> samplesOf(int type, size_t n, double v)
{
    std::vector<uint8_t> b(n * bytesOfType(type));
    for (size_t i = 0; i < n; ++i)
        setSampleAt(type, b.data(), i, v);
    return b;
}

// The eight types that have mix and channel kernels.
static const int kMixTypes[] = { YQST_S8, YQST_U8, YQST_S16, YQST_S24IN32,
                                 YQST_S24, YQST_S32, YQST_F32, YQST_F64 };

inline bool mixTypeIndexOk(int type)
{
    for (int t : kMixTypes)
        if (t == type)
            return true;
    return false;
}

inline bool isFloatType(int type) { return type == YQST_F32 || type == YQST_F64; }

// The value of silence as sampleAt gives it.
inline double silenceOf(int type) { return type == YQST_U8 ? 128 : 0; }

// A value of moderate size for the type (about a quarter of full scale).
inline double quarterOf(int type)
{
    switch (type) {
    case YQST_U8: return 128 + 32;
    case YQST_S8: return 32;
    case YQST_S16: return 8192;
    case YQST_S24: case YQST_S24IN32: return 0x200000;
    case YQST_S32: return 0x20000000;
    default: return 0.25;
    }
}
