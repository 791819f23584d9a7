// dspsampleio.h - reading and writing single samples of the integer sample
// types in the scale the interpolating kernels compute in: 8-bit samples
// as value - 128, packed 24-bit samples as value * 256 (the three bytes in
// the upper three bytes of a 32-bit word), the others as they are.
#pragma once
#include <stdint.h>
#include <string.h>
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include "talunk/sampletypes.h"
#include "talunk/audioformat.h"

namespace talunk::audio {

struct U8IO {
    enum { size = 1 };
    static int32_t load(const uint8_t* p) { return (int32_t)p[0] - 128; }
    static void store(uint8_t* p, int64_t v) { p[0] = (uint8_t)(v + 128); }
};
struct S16IO {
    enum { size = 2 };
    static int32_t load(const uint8_t* p) { int16_t v; memcpy(&v, p, 2); return v; }
    static void store(uint8_t* p, int64_t v) { int16_t s = (int16_t)v; memcpy(p, &s, 2); }
};
struct S24IO {
    enum { size = 3 };
    static int32_t load(const uint8_t* p)
    {
        return (int32_t)(((uint32_t)p[0] << 8) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 24));
    }
    static void store(uint8_t* p, int64_t v)
    {
        uint32_t u = (uint32_t)(int32_t)v;
        p[0] = (uint8_t)(u >> 8);
        p[1] = (uint8_t)(u >> 16);
        p[2] = (uint8_t)(u >> 24);
    }
};
struct S32IO {
    enum { size = 4 };
    static int32_t load(const uint8_t* p) { int32_t v; memcpy(&v, p, 4); return v; }
    static void store(uint8_t* p, int64_t v) { int32_t s = (int32_t)v; memcpy(p, &s, 4); }
};

// Bytes of one sample of the types the converters handle; 0 for others.
inline int convertibleSampleBytes(int type)
{
    switch (type) {
    case YQST_PCM8: return 1;
    case YQST_PCM16: return 2;
    case YQST_PCM24: return 3;
    case YQST_PCM32: case YQST_PCM24IN32: case YQST_FLOAT32: return 4;
    case YQST_FLOAT64: return 8;
    default: return 0;
    }
}

inline bool isFloatType(int type) { return type == YQST_FLOAT32 || type == YQST_FLOAT64; }

// Calls f with the sample I/O type of an integer sample type; false for others.
template <typename F>
bool withIntegerIO(int type, F&& f)
{
    switch (type) {
    case YQST_PCM8: f(U8IO()); return true;
    case YQST_PCM16: f(S16IO()); return true;
    case YQST_PCM24: f(S24IO()); return true;
    case YQST_PCM32: case YQST_PCM24IN32: f(S32IO()); return true;
    default: return false;
    }
}

// The sample type of a wave format (the kernel's format helpers decide).
inline YQSAMPLETYPE sampleTypeOf(const WAVEFORMATEX* w) { return YqAudio_GetSampleType(w); }

// --- sample widths ----------------------------------------------------------

inline int sampleBytes(int type)
{
    switch (type) {
    case YQST_PCM8: case YQST_PCM8S: return 1;
    case YQST_PCM16: case YQST_PCM16BE: return 2;
    case YQST_PCM24: case YQST_PCM24BE: return 3;
    case YQST_PCM32: case YQST_PCM32BE: case YQST_PCM24IN32: case YQST_FLOAT32: return 4;
    case YQST_FLOAT64: return 8;
    default: return 0;
    }
}

// Integer width of an integer type (0 for floating types).
inline int sampleWidth(int type)
{
    switch (type) {
    case YQST_PCM8: case YQST_PCM8S: return 8;
    case YQST_PCM16: case YQST_PCM16BE: return 16;
    case YQST_PCM24: case YQST_PCM24BE: case YQST_PCM24IN32: return 24;
    case YQST_PCM32: case YQST_PCM32BE: return 32;
    default: return 0;
    }
}

// The integer value of an integer sample (24-bit values as 24-bit numbers;
// 24-in-32 words unlimited when raw, else limited to 24 bits).
inline int64_t readIntSample(int type, const uint8_t* p, bool raw)
{
    switch (type) {
    case YQST_PCM8: return (int)p[0] - 128;
    case YQST_PCM8S: return (int8_t)p[0];
    case YQST_PCM16: return S16IO::load(p);
    case YQST_PCM16BE: return (int16_t)(((unsigned)p[0] << 8) | p[1]);
    case YQST_PCM24: return S24IO::load(p) >> 8;
    case YQST_PCM24BE: return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8)) >> 8;
    case YQST_PCM24IN32: {
        int64_t v = S32IO::load(p);
        if (!raw)
            v = v < -8388608 ? -8388608 : v > 8388607 ? 8388607 : v;
        return v;
    }
    case YQST_PCM32: return S32IO::load(p);
    case YQST_PCM32BE: return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]);
    default: return 0;
    }
}

// Stores an integer value, saturated to the type's range.
inline void writeIntSample(int type, uint8_t* p, int64_t v)
{
    int w = sampleWidth(type);
    int64_t hi = (int64_t(1) << (w - 1)) - 1, lo = -(int64_t(1) << (w - 1));
    v = v < lo ? lo : v > hi ? hi : v;
    uint32_t u = (uint32_t)(int32_t)v;
    switch (type) {
    case YQST_PCM8: p[0] = (uint8_t)(v + 128); break;
    case YQST_PCM8S: p[0] = (uint8_t)u; break;
    case YQST_PCM16: p[0] = (uint8_t)u; p[1] = (uint8_t)(u >> 8); break;
    case YQST_PCM16BE: p[0] = (uint8_t)(u >> 8); p[1] = (uint8_t)u; break;
    case YQST_PCM24: p[0] = (uint8_t)u; p[1] = (uint8_t)(u >> 8); p[2] = (uint8_t)(u >> 16); break;
    case YQST_PCM24BE: p[0] = (uint8_t)(u >> 16); p[1] = (uint8_t)(u >> 8); p[2] = (uint8_t)u; break;
    case YQST_PCM24IN32: case YQST_PCM32: memcpy(p, &u, 4); break;
    case YQST_PCM32BE: p[0] = (uint8_t)(u >> 24); p[1] = (uint8_t)(u >> 16); p[2] = (uint8_t)(u >> 8); p[3] = (uint8_t)u; break;
    default: break;
    }
}

} // namespace talunk::audio
