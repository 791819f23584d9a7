// r250.h - the R250 shift-register random generator, the library's own copy.
#pragma once
#include <cstdint>

namespace corv {

struct R250 {
    int read;
    int lag;
    uint8_t successor[250];
    uint32_t words[250];

    // Seeds through the C library's generator (changing its sequence).
    void seed(unsigned int value);
    uint32_t draw()
    {
        uint32_t v = words[read] ^ words[lag];
        words[read] = v;
        read = successor[read];
        lag = successor[lag];
        return v;
    }
};

}  // namespace corv
