// test_aiff.h - hand-made AIFF and AIFC files (big-endian chunks padded to
// even sizes) for the tests of the AIFF reader.
#pragma once
#include <stdint.h>
#include <string.h>
#include <vector>

struct AiffBytes {
    std::vector<uint8_t> v;
    AiffBytes& u8(uint8_t x) { v.push_back(x); return *this; }
    AiffBytes& u16(uint16_t x) { return u8((uint8_t)(x >> 8)).u8((uint8_t)x); }
    AiffBytes& u32(uint32_t x) { return u16((uint16_t)(x >> 16)).u16((uint16_t)x); }
    AiffBytes& id(const char* s) { v.insert(v.end(), s, s + 4); return *this; }
    AiffBytes& raw(const std::vector<uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); return *this; }
    AiffBytes& chunk(const char* cid, const std::vector<uint8_t>& body)
    {
        id(cid).u32((uint32_t)body.size()).raw(body);
        if (body.size() & 1)
            u8(0);
        return *this;
    }
};

// The 80-bit extended bytes of an integer rate.
inline std::vector<uint8_t> extendedRate(uint32_t rate)
{
    std::vector<uint8_t> out(10, 0);
    if (!rate)
        return out;
    int top = 31;
    while (!(rate & (1u << top)))
        --top;
    const uint16_t exponent = (uint16_t)(16383 + top);
    const uint64_t mantissa = (uint64_t)rate << (63 - top);
    out[0] = (uint8_t)(exponent >> 8);
    out[1] = (uint8_t)exponent;
    for (int i = 0; i < 8; ++i)
        out[2 + i] = (uint8_t)(mantissa >> (56 - 8 * i));
    return out;
}

struct AiffSpec {
    uint16_t channels = 2;
    uint32_t frames = 100;
    uint16_t bits = 16;
    std::vector<uint8_t> rate = extendedRate(44100);
    const char* compression = nullptr;  // AIFC when given
    uint32_t offset = 0;                 // SSND offset
    std::vector<uint8_t> samples;        // default: frames x block of counting bytes
    bool extras = false;                 // chunks before COMM and between COMM and SSND
};

inline std::vector<uint8_t> aiffFile(const AiffSpec& s)
{
    AiffBytes comm;
    comm.u16(s.channels).u32(s.frames).u16(s.bits).raw(s.rate);
    if (s.compression)
        comm.id(s.compression).u8(4).id("none").u8(0);  // Pascal name, padded to even
    std::vector<uint8_t> samples = s.samples;
    if (samples.empty()) {
        samples.resize((size_t)s.frames * s.channels * ((s.bits + 7) / 8));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (uint8_t)(i * 7 + 3);
    }
    AiffBytes ssnd;
    ssnd.u32(s.offset).u32(0);
    ssnd.v.insert(ssnd.v.end(), s.offset, 0xEE);
    ssnd.raw(samples);
    AiffBytes body;
    body.id(s.compression ? "AIFC" : "AIFF");
    if (s.compression)
        body.chunk("FVER", AiffBytes().u32(0xA2805140).v);
    if (s.extras)
        body.chunk("NAME", {'t', 'o', 'n', 'e', '!'});
    body.chunk("COMM", comm.v);
    if (s.extras)
        body.chunk("MARK", AiffBytes().u16(0).v);
    body.chunk("SSND", ssnd.v);
    AiffBytes file;
    file.id("FORM").u32((uint32_t)body.v.size()).raw(body.v);
    return file.v;
}
