// nearestframe.cpp - repeats or drops whole frames with an integer error
// counter: downsampling keeps every frame at which the counter runs out,
// upsampling writes each frame as often as the counter allows, from the
// end backwards; frames left over repeat the nearest end frame.
#include "nearestframe.h"
#include "dspsampleio.h"

#include <cstring>

using namespace talunk::audio;

bool NearestFrameConvert(int type, int channels, void* dstv, long a, const void* srcv, long b)
{
    int bytes = type == YQST_PCM8S ? 1 : convertibleSampleBytes(type);
    if (!bytes || channels < 1 || a < 0 || b < 1 || !dstv || !srcv)
        return false;
    const size_t fs = (size_t)bytes * channels;
    uint8_t* dst = (uint8_t*)dstv;
    const uint8_t* src = (const uint8_t*)srcv;
    auto put = [&](long k, long j) { memcpy(dst + k * fs, src + j * fs, fs); };
    if (a <= b) {
        long out = 0, counter = b / 2;
        for (long k = 0; k < b && out < a; ++k) {
            counter -= a;
            if (counter < 0) {
                put(out++, k);
                counter += b;
            }
        }
        while (out < a)
            put(out++, b - 1);
        return true;
    }
    long out = a - 1, counter = a / 2;
    for (long k = b - 1; k >= 0 && out >= 0; --k) {
        while (out >= 0) {
            put(out--, k);
            counter -= b;
            if (counter < 0)
                break;
        }
        counter += a;
    }
    while (out >= 0)
        put(out--, 0);
    return true;
}

bool NearestFrameConvert(const WAVEFORMATEX* w, void* dst, long a, const void* src, long b)
{
    return w && NearestFrameConvert(sampleTypeOf(w), w->nChannels, dst, a, src, b);
}
