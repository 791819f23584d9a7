// bilinearfloat.h - bilinear sample of a float bitmap at a 16.14 position.
// Internal to the image code (the area process and the accumulation).
#pragma once
#include <string.h>
#include <windows.h>

namespace talunk::image {

// bits: 16-byte pixels of four floats, rows pitch bytes apart.  Writes the
// sample and returns 1; outside the bitmap out is zero and the result 0.
inline int DibFetchBilinearFloat(float out[4], const BYTE* bits, int width, int height, int pitch, int x, int y)
{
    const int i = x / 0x4000, j = y / 0x4000;
    if (x <= -0x4000 || y <= -0x4000 || i < 0 || j < 0 || i >= width || j >= height) {
        memset(out, 0, 16);
        return 0;
    }
    const float fx = (float)(x - i * 0x4000) / 16384.0f, fy = (float)(y - j * 0x4000) / 16384.0f;
    const float* p = (const float*)(bits + (LONG_PTR)j * pitch) + 4 * (LONG_PTR)i;
    const bool lastCol = i == width - 1, lastRow = j == height - 1;
    if (lastCol && lastRow) {
        memcpy(out, p, 16);
    } else if (lastRow) {
        for (int k = 0; k < 4; ++k)
            out[k] = (1 - fx) * p[k] + fx * p[4 + k];
    } else if (lastCol) {
        const float* q = (const float*)((const BYTE*)p + pitch);
        for (int k = 0; k < 4; ++k)
            out[k] = (1 - fy) * p[k] + fy * q[k];
    } else {
        const float* q = (const float*)((const BYTE*)p + pitch);
        const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
        for (int k = 0; k < 4; ++k)
            out[k] = w00 * p[k] + w10 * p[4 + k] + w01 * q[k] + w11 * q[4 + k];
    }
    return 1;
}

}  // namespace talunk::image
