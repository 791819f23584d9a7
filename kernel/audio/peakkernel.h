// peakkernel.h - peak values of samples and the running minimum/maximum
// scan shared by the peak objects and the exported scanning kernel
// (internal).
//
// A peak value is a signed 8- or 16-bit integer:
//   8-bit unsigned   (s - 128) x 256        / s - 128
//   16-bit           s                      / s >> 8
//   24-bit           upper 16 bits          / upper byte
//   32-bit           s >> 16                / s >> 24
//   float, double    s x 32768 truncated and clamped / s x 128 likewise
// Signed 8-bit and the big-endian types read as their plain counterparts.
#pragma once
#include <stdint.h>
#include "talunk/sampletypes.h"
#include "sampleio.h"

namespace talunk::audio {
namespace peaks {

// Calls fn(SampleX{}) for the types that have peaks (every type but 24-in-32).
template <class Fn>
inline bool withPeakType(int type, Fn&& fn)
{
    if (type == YQST_S24IN32)
        return false;
    return withSampleType(type, fn);
}

// The running value of a sample: the integer value, or the float itself.
template <class S, bool F = S::isFloat>
struct Running;

template <class S>
struct Running<S, false> {
    using T = int32_t;
    static T read(const uint8_t* p) { return S::get(p); }
    static T largest() { return S::bits == 24 ? (32767 << 8) : S::hi; }
    static T smallest() { return S::bits == 24 ? (-32768 * 256) : S::lo; }
    static void store(uint8_t* p, T v) { S::put(p, v); }
    static T load(const uint8_t* p) { return S::get(p); }
    static int16_t to16(T v)
    {
        return (int16_t)(S::bits < 16 ? v * (1 << (16 - S::bits)) : v >> (S::bits - 16));
    }
    static int8_t to8(T v) { return (int8_t)(v >> (S::bits - 8)); }
};

template <class S>
struct Running<S, true> {
    using T = double;
    static T read(const uint8_t* p) { return S::value(p); }
    static T largest() { return S::bytes == 4 ? 3.40282346638528859812e+38 : 1.7976931348623157e308; }
    static T smallest() { return -largest(); }
    static void store(uint8_t* p, T v) { S::putReal(p, v); }
    static T load(const uint8_t* p) { return S::value(p); }
    static int16_t to16(T v) { return (int16_t)truncSat(v * 32768.0, -32768, 32767); }
    static int8_t to8(T v) { return (int8_t)truncSat(v * 128.0, -128, 127); }
};

// The 16-bit peak value of one sample of the type.
template <class S>
inline int16_t peak16(const uint8_t* p)
{
    return Running<S>::to16(Running<S>::read(p));
}

// Widest channel count of the scanning kernel.
constexpr int kMaxChannels = 32;

}  // namespace peaks
}  // namespace talunk::audio
