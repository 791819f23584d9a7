// sampleio.h - reading and writing single samples of every sample type.
//
// Every per-type kernel of the audio library is a template over one of the
// sample classes below.  A class describes the layout of one sample:
//   bytes      size of a sample in bytes
//   bits       integer width (0 for floating types)
//   isFloat    true for the floating types
//   scale      full scale F: the normalised value of a sample is v / F
//   lo, hi     range of the integer value v (integer types)
//   get(p)     the integer value v, limited to lo..hi (24-in-32 words are
//              clamped; every other type is in range by construction)
//   raw(p)     the integer value as stored, without limiting (equal to get
//              except for 24-in-32 words beyond 24 bits)
//   put(p, v)  stores an integer value already in lo..hi
//   norm(p)    the normalised value raw(p) / F as a double (floating types:
//              the value itself)
//   putReal(p, y) floating types: stores a real value
// Reads and writes go through memcpy so that unaligned buffers are fine.
#pragma once

#include <stdint.h>
#include <string.h>
#include <math.h>
#include "talunk/sampletypes.h"

namespace talunk::audio {

// Truncates y toward zero and saturates it to lo..hi.  Values of any
// magnitude give the range end of their sign, NaN gives 0; the float-to-int
// conversion only ever sees values inside the range.
inline int32_t truncSat(double y, int32_t lo, int32_t hi)
{
    if (!(y == y))
        return 0;
    if (y <= (double)lo)
        return lo;
    if (y >= (double)hi)
        return hi;
    return (int32_t)y;
}

inline uint16_t load16(const uint8_t* p) { uint16_t v; memcpy(&v, p, 2); return v; }
inline uint32_t load32(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }
inline void store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
inline void store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

struct SampleU8 {
    static constexpr YQSAMPLETYPE type = YQST_U8;
    static constexpr int bytes = 1, bits = 8;
    static constexpr bool isFloat = false;
    static constexpr double scale = 128.0;
    static constexpr int32_t lo = -128, hi = 127;
    static int32_t raw(const uint8_t* p) { return (int32_t)p[0] - 128; }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { p[0] = (uint8_t)(v + 128); }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS8 {
    static constexpr YQSAMPLETYPE type = YQST_S8;
    static constexpr int bytes = 1, bits = 8;
    static constexpr bool isFloat = false;
    static constexpr double scale = 128.0;
    static constexpr int32_t lo = -128, hi = 127;
    static int32_t raw(const uint8_t* p) { return (int8_t)p[0]; }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { p[0] = (uint8_t)(int8_t)v; }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS16 {
    static constexpr YQSAMPLETYPE type = YQST_S16;
    static constexpr int bytes = 2, bits = 16;
    static constexpr bool isFloat = false;
    static constexpr double scale = 32768.0;
    static constexpr int32_t lo = -32768, hi = 32767;
    static int32_t raw(const uint8_t* p) { return (int16_t)load16(p); }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { store16(p, (uint16_t)v); }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS16BE {
    static constexpr YQSAMPLETYPE type = YQST_S16BE;
    static constexpr int bytes = 2, bits = 16;
    static constexpr bool isFloat = false;
    static constexpr double scale = 32768.0;
    static constexpr int32_t lo = -32768, hi = 32767;
    static int32_t raw(const uint8_t* p) { return (int16_t)(uint16_t)((p[0] << 8) | p[1]); }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS24 {
    static constexpr YQSAMPLETYPE type = YQST_S24;
    static constexpr int bytes = 3, bits = 24;
    static constexpr bool isFloat = false;
    static constexpr double scale = 8388608.0;
    static constexpr int32_t lo = -8388608, hi = 8388607;
    // The three bytes on top of a 32-bit word, shifted down arithmetically.
    static int32_t raw(const uint8_t* p)
    {
        return (int32_t)(((uint32_t)p[0] << 8) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 24)) >> 8;
    }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v)
    {
        p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16);
    }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS24BE {
    static constexpr YQSAMPLETYPE type = YQST_S24BE;
    static constexpr int bytes = 3, bits = 24;
    static constexpr bool isFloat = false;
    static constexpr double scale = 8388608.0;
    static constexpr int32_t lo = -8388608, hi = 8388607;
    static int32_t raw(const uint8_t* p)
    {
        return (int32_t)(((uint32_t)p[2] << 8) | ((uint32_t)p[1] << 16) | ((uint32_t)p[0] << 24)) >> 8;
    }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v)
    {
        p[2] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[0] = (uint8_t)(v >> 16);
    }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS32 {
    static constexpr YQSAMPLETYPE type = YQST_S32;
    static constexpr int bytes = 4, bits = 32;
    static constexpr bool isFloat = false;
    static constexpr double scale = 2147483648.0;
    static constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    static int32_t raw(const uint8_t* p) { return (int32_t)load32(p); }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { store32(p, (uint32_t)v); }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleS32BE {
    static constexpr YQSAMPLETYPE type = YQST_S32BE;
    static constexpr int bytes = 4, bits = 32;
    static constexpr bool isFloat = false;
    static constexpr double scale = 2147483648.0;
    static constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    static int32_t raw(const uint8_t* p) { return (int32_t)__builtin_bswap32(load32(p)); }
    static int32_t get(const uint8_t* p) { return raw(p); }
    static void put(uint8_t* p, int32_t v) { store32(p, __builtin_bswap32((uint32_t)v)); }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

// A 24-bit value in a 32-bit word.  Words beyond 24 bits are clamped where
// an integer is needed and kept as they are in the normalised value.
struct SampleS24in32 {
    static constexpr YQSAMPLETYPE type = YQST_S24IN32;
    static constexpr int bytes = 4, bits = 24;
    static constexpr bool isFloat = false;
    static constexpr double scale = 8388608.0;
    static constexpr int32_t lo = -8388608, hi = 8388607;
    static int32_t raw(const uint8_t* p) { return (int32_t)load32(p); }
    static int32_t get(const uint8_t* p)
    {
        int32_t v = raw(p);
        return v < lo ? lo : (v > hi ? hi : v);
    }
    static void put(uint8_t* p, int32_t v) { store32(p, (uint32_t)v); }
    static double norm(const uint8_t* p) { return raw(p) / scale; }
};

struct SampleF32 {
    static constexpr YQSAMPLETYPE type = YQST_F32;
    static constexpr int bytes = 4, bits = 0;
    static constexpr bool isFloat = true;
    static constexpr double scale = 1.0;
    static float value(const uint8_t* p) { float v; memcpy(&v, p, 4); return v; }
    static double norm(const uint8_t* p) { return value(p); }
    static void putReal(uint8_t* p, double y) { float v = (float)y; memcpy(p, &v, 4); }
};

struct SampleF64 {
    static constexpr YQSAMPLETYPE type = YQST_F64;
    static constexpr int bytes = 8, bits = 0;
    static constexpr bool isFloat = true;
    static constexpr double scale = 1.0;
    static double value(const uint8_t* p) { double v; memcpy(&v, p, 8); return v; }
    static double norm(const uint8_t* p) { return value(p); }
    static void putReal(uint8_t* p, double y) { memcpy(p, &y, 8); }
};

// Stores a real value y (already scaled to the destination's full scale) in
// a sample of type D: integers truncated toward zero and saturated, floating
// types stored as they are.
template <class D>
inline void putScaled(uint8_t* p, double y)
{
    if constexpr (D::isFloat)
        D::putReal(p, y);
    else
        D::put(p, truncSat(y, D::lo, D::hi));
}

// Calls fn(SampleX{}) with the class of the sample type; returns false (and
// calls nothing) for YQST_NONE and unknown values.
template <class Fn>
inline bool withSampleType(int type, Fn&& fn)
{
    switch (type) {
    case YQST_U8: fn(SampleU8{}); return true;
    case YQST_S16: fn(SampleS16{}); return true;
    case YQST_S24: fn(SampleS24{}); return true;
    case YQST_S32: fn(SampleS32{}); return true;
    case YQST_F32: fn(SampleF32{}); return true;
    case YQST_F64: fn(SampleF64{}); return true;
    case YQST_S24IN32: fn(SampleS24in32{}); return true;
    case YQST_S8: fn(SampleS8{}); return true;
    case YQST_S16BE: fn(SampleS16BE{}); return true;
    case YQST_S24BE: fn(SampleS24BE{}); return true;
    case YQST_S32BE: fn(SampleS32BE{}); return true;
    default: return false;
    }
}

// Bytes of one sample of the type, 0 for YQST_NONE and unknown values.
inline int sampleBytes(int type)
{
    int n = 0;
    withSampleType(type, [&](auto s) { n = decltype(s)::bytes; });
    return n;
}

// Full scale F of the type (1.0 for floating types), 0 for unknown values.
inline double sampleFullScale(int type)
{
    double f = 0;
    withSampleType(type, [&](auto s) { f = decltype(s)::scale; });
    return f;
}

} // namespace talunk::audio
