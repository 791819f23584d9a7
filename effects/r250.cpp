// r250.cpp - seeding of the R250 generator.
#include "r250.h"

#include <cstdlib>

namespace corv {

void R250::seed(unsigned int value)
{
    srand(value);
    read = 0;
    lag = 103;
    for (int k = 0; k < 250; ++k)
        successor[k] = uint8_t(k == 249 ? 0 : k + 1);
    for (int k = 249; k >= 0; --k) {
        uint32_t r1 = uint32_t(rand()), r2 = uint32_t(rand()), r3 = uint32_t(rand());
        words[k] = (r1 << 17) + (r2 << 2) + r3;
    }
    // Makes the words linearly independent.
    for (int t = 0; t < 32; ++t) {
        uint32_t bit = 0x80000000u >> t;
        uint32_t& w = words[3 + 7 * t];
        w = (w & (bit - 1)) | bit;
    }
}

}  // namespace corv
