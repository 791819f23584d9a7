// sampleio.h - reading and writing single samples of the integer sample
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

namespace yqaudio {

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

// The sample type of a wave format, read from its tag and sample width.
// (The exported format helpers give the same answer; the converters here
// keep their own copy so that they stand on their own.)
inline YQSAMPLETYPE sampleTypeOf(const WAVEFORMATEX* w)
{
    unsigned bits = w->wBitsPerSample;
    switch (w->wFormatTag) {
    case YQ_WAVE_FORMAT_PCM:
        return bits == 8 ? YQST_PCM8 : bits == 16 ? YQST_PCM16 : bits == 24 ? YQST_PCM24
             : bits == 32 ? YQST_PCM32 : YQST_UNSUPPORTED;
    case YQ_WAVE_FORMAT_SIGNEDPCM:
        return bits == 8 ? YQST_PCM8S : bits == 16 ? YQST_PCM16 : bits == 24 ? YQST_PCM24
             : bits == 32 ? YQST_PCM32 : YQST_UNSUPPORTED;
    case YQ_WAVE_FORMAT_IEEE_FLOAT:
        return bits == 32 ? YQST_FLOAT32 : bits == 64 ? YQST_FLOAT64 : YQST_UNSUPPORTED;
    case YQ_WAVE_FORMAT_PCM24IN32:
        return (bits == 24 || bits == 32) ? YQST_PCM24IN32 : YQST_UNSUPPORTED;
    case YQ_WAVE_FORMAT_BIGENDIAN:
        return bits == 8 ? YQST_PCM8 : bits == 16 ? YQST_PCM16BE : bits == 24 ? YQST_PCM24BE
             : bits == 32 ? YQST_PCM32BE : YQST_UNSUPPORTED;
    default:
        return YQST_UNSUPPORTED;
    }
}

} // namespace yqaudio
