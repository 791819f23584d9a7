// samples.h - the sample formats the filters process and their conversions
// to and from double, shared by every block routine of the library.
//
// PCM 8 is unsigned around 128; PCM 16 and 32 are signed; floats pass
// unchanged.  Back conversions truncate toward zero and limit to the
// format's range; a value that is not a number becomes 0 (silence).
#pragma once
#include <windows.h>
#include <mmreg.h>

#include <cmath>
#include <cstdint>

namespace corv {

enum class SampleKind { None, Pcm8, Pcm16, Pcm32, Float32, Float64 };

inline SampleKind sampleKind(const WAVEFORMATEX& wfx)
{
    if (wfx.wFormatTag == WAVE_FORMAT_PCM) {
        switch (wfx.wBitsPerSample) {
        case 8: return SampleKind::Pcm8;
        case 16: return SampleKind::Pcm16;
        case 32: return SampleKind::Pcm32;
        }
    } else if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        if (wfx.wBitsPerSample == 32)
            return SampleKind::Float32;
        if (wfx.wBitsPerSample == 64)
            return SampleKind::Float64;
    }
    return SampleKind::None;
}

// The integer part of v limited to lo..hi; NaN gives 0.
inline int64_t truncLimited(double v, int64_t lo, int64_t hi)
{
    if (std::isnan(v))
        return 0;
    double t = std::trunc(v);
    if (t < double(lo))
        return lo;
    if (t > double(hi))
        return hi;
    return int64_t(t);
}

struct Pcm8 {
    using T = uint8_t;
    static double in(T s) { return (int(s) - 128) / 128.0; }
    static T out(double v)
    {
        if (std::isnan(v))
            return 128;
        double t = std::trunc(v * 128.0);
        if (t < -128.0)
            return 0;
        if (t > 127.0)
            return 255;
        return T(int(t) + 128);
    }
};

struct Pcm16 {
    using T = int16_t;
    static double in(T s) { return s / 32768.0; }
    static T out(double v) { return T(truncLimited(v * 32768.0, -32768, 32767)); }
};

struct Pcm32 {
    using T = int32_t;
    static double in(T s) { return s / 2147483648.0; }
    static T out(double v) { return T(truncLimited(v * 2147483648.0, INT32_MIN, INT32_MAX)); }
};

struct Float32 {
    using T = float;
    static double in(T s) { return s; }
    static T out(double v) { return T(v); }
};

struct Float64 {
    using T = double;
    static double in(T s) { return s; }
    static T out(double v) { return v; }
};

// Calls fn with the sample format of kind (a value of one of the structs
// above); returns false for SampleKind::None.
template <class Fn>
bool withSampleFormat(SampleKind kind, Fn&& fn)
{
    switch (kind) {
    case SampleKind::Pcm8: fn(Pcm8{}); return true;
    case SampleKind::Pcm16: fn(Pcm16{}); return true;
    case SampleKind::Pcm32: fn(Pcm32{}); return true;
    case SampleKind::Float32: fn(Float32{}); return true;
    case SampleKind::Float64: fn(Float64{}); return true;
    default: return false;
    }
}

// Flushes a recursion state that has decayed below 2^-40 to zero, so that
// it never falls into slow denormal arithmetic.
inline void flushTiny(double& v)
{
    if (std::fabs(v) < 9.094947017729282e-13)
        v = 0.0;
}

}  // namespace corv
