// simpleresample.cpp - the block-fitting converter (linear interpolation
// with an integer stepping rule, no phase carried between blocks) and
// frame reversal.
#include "talunk/simpleresample.h"
#include "dspsampleio.h"
#include "talunk/audiocopy.h"

#include <cstring>

using namespace talunk::audio;

namespace {

// Sample access in the kernel scale: doubles for the float types, 64-bit
// integers for the integer types.
template <typename T>
struct FloatAccess {
    using V = double;
    enum { size = sizeof(T) };
    // Copying the bytes lets p have any alignment.
    static V load(const uint8_t* p) { T v; memcpy(&v, p, sizeof v); return v; }
    static void store(uint8_t* p, V v) { T t = (T)v; memcpy(p, &t, sizeof t); }
    static V fromHistory(double h) { return h; }
    static V lerp(V a, V b, int64_t num, int64_t den) { return a + (b - a) * (double)num / (double)den; }
};

// Offers the same members as FloatAccess, so that fitBlock is written once for both; IO supplies
// the byte size of a sample and its load and store.
template <class IO>
struct IntAccess {
    using V = int64_t;
    enum { size = IO::size };
    static V load(const uint8_t* p) { return IO::load(p); }
    static void store(uint8_t* p, V v) { IO::store(p, v); }
    static V fromHistory(double h) { return (int64_t)h; }
    // Multiplying before dividing keeps the fraction. The division cuts toward zero, so halfway
    // from 10 to 13 gives 11, and halfway from 13 to 10 gives 12.
    static V lerp(V a, V b, int64_t num, int64_t den) { return a + ((b - a) * num) / den; }
};

// Makes a output frames from b source frames. dst may be src: shrinking writes forward and growing
// writes backward, so no write lands on a source frame that is still to be read.
template <class A>
void fitBlock(tYQRESAMPLEINSTANCE* in, uint8_t* dst, const uint8_t* src, long a, long b)
{
    using V = typename A::V;
    const int ch = in->channels;
    const size_t fs = (size_t)ch * A::size;
    auto S = [&](long j, int c) { return A::load(src + j * fs + c * A::size); };
    auto out = [&](long k, int c, V v) { A::store(dst + k * fs + c * A::size, v); };

    if (a < b) {
        long k = 0;
        // Each source frame takes a off the counter, and a fall below zero yields one output
        // frame, which happens exactly a times over the b - 1 source pairs. With b = 4 and a = 3
        // the pairs 0-1, 1-2 and 2-3 are mixed at 1/4, 2/4 and 3/4.
        int64_t d = 0;
        for (long j = 0; j <= b - 2; ++j) {
            int64_t e = d - a;
            if (e < 0) {
                e += b;
                for (int c = 0; c < ch; ++c)
                    out(k, c, A::lerp(S(j, c), S(j + 1, c), e, b));
                ++k;
            }
            d = e;
        }
        return;
    }

    V h[YQRESAMPLE_MAXCHANNELS];
    for (int c = 0; c < ch; ++c)
        h[c] = A::fromHistory(in->history[c]);
    if (b < 1) {
        // No source frame: the block holds the previous block's last frame.
        for (long k = 0; k < a; ++k)
            for (int c = 0; c < ch; ++c)
                out(k, c, h[c]);
        return;
    }
    // The last source frame is kept for the next block. It is read before the writes, which cover
    // it when dst is src, and after h has taken the old value.
    for (int c = 0; c < ch; ++c)
        in->history[c] = (double)S(b - 1, c);
    V first[YQRESAMPLE_MAXCHANNELS];
    for (int c = 0; c < ch; ++c)
        first[c] = S(0, c);
    // Walks back from the last output frame, which falls on the last source frame because e / a
    // starts at 1. With a = 4 and b = 2, frames 3, 2 and 1 become S(1), the midpoint and S(0);
    // then j is 0 and e is 2.
    int64_t e = a;
    long j = b - 1, k = a - 1;
    while (j > 0 && k >= 0) {
        for (int c = 0; c < ch; ++c)
            out(k, c, A::lerp(S(j - 1, c), S(j, c), e, a));
        --k;
        e -= b;
        if (e < 0) {
            --j;
            e += a;
        }
    }
    // The frames left over lie before the first source frame and lead up to it from the previous
    // block's last one. In the example above frame 0 is halfway between h and first; with b = 1
    // the whole block is made here.
    for (; k >= 0; --k, e -= b)
        for (int c = 0; c < ch; ++c)
            out(k, c, A::lerp(h[c], first[c], e, a));
}

template <typename T>
void fitFloat(tYQRESAMPLEINSTANCE* in, T* dst, const T* src, long a, long b)
{
    bool filt = in->filters[0].poles > 0 && (in->quality == 0x10 || in->quality == 0x20 || in->quality == 0x30);
    if (a < b && filt) {
        // Filtered into the destination, which then holds all b frames.
        YqIIR(dst, src, (int)b, in->channels, in->filters);
        src = dst;
    }
    fitBlock<FloatAccess<T>>(in, (uint8_t*)dst, (const uint8_t*)src, a, b);
    // The filter works on the longer side of the conversion: on the source before shrinking, on
    // the result after growing. The history set by fitBlock is therefore the unfiltered frame.
    if (a > b && filt)
        YqIIR(dst, dst, (int)a, in->channels, in->filters);
}

void swapFrames(uint8_t* p, long n, size_t fs)
{
    // Frames longer than this buffer are exchanged in pieces.
    uint8_t tmp[512];
    // With n = 5 frames 0 and 4 and frames 1 and 3 change places, and frame 2 stays.
    for (long i = 0, j = n - 1; i < j; ++i, --j) {
        uint8_t* x = p + (size_t)i * fs;
        uint8_t* y = p + (size_t)j * fs;
        for (size_t o = 0; o < fs; o += sizeof tmp) {
            size_t len = fs - o < sizeof tmp ? fs - o : sizeof tmp;
            memcpy(tmp, x + o, len);
            memcpy(x + o, y + o, len);
            memcpy(y + o, tmp, len);
        }
    }
}

} // namespace

YQEXPORT long YQAPI YqAudio_ResampleStupid(HYQRESAMPLEINSTANCE in, void* dst, long a, const void* src, long b)
{
    // A null src is accepted when b is 0, as the output is then filled from the history.
    if (!in || !dst || a < 0 || b < 0 || (b > 0 && !src))
        return -1;
    const int bytes = convertibleSampleBytes(in->type);
    if (!bytes)
        return -1;
    const size_t fs = (size_t)bytes * in->channels;
    if (a == b) {
        if (dst != src && b)
            memmove(dst, src, (size_t)b * fs);
        return b;
    }
    if (b > 0) {
        in->ratio = (double)a / (double)b;
        in->step = (double)b / (double)a;
    }
    // b is above zero here, since a == b has already returned, so a last frame exists. Nothing is
    // written, but that frame becomes the history.
    if (a == 0) {
        const uint8_t* last = (const uint8_t*)src + (size_t)(b - 1) * fs;
        if (in->type == YQST_FLOAT32 || in->type == YQST_FLOAT64) {
            for (int c = 0; c < in->channels; ++c)
                in->history[c] = in->type == YQST_FLOAT32 ? (double)((const float*)last)[c]
                                                          : ((const double*)last)[c];
        } else {
            withIntegerIO(in->type, [&](auto io) {
                using IO = decltype(io);
                for (int c = 0; c < in->channels; ++c)
                    in->history[c] = IO::load(last + c * IO::size);
            });
        }
        return 0;
    }
    if (in->type == YQST_FLOAT32)
        fitFloat(in, (float*)dst, (const float*)src, a, b);
    else if (in->type == YQST_FLOAT64)
        fitFloat(in, (double*)dst, (const double*)src, a, b);
    else
        withIntegerIO(in->type, [&](auto io) {
            fitBlock<IntAccess<decltype(io)>>(in, (uint8_t*)dst, (const uint8_t*)src, a, b);
        });
    return a;
}

YQEXPORT HRESULT YQAPI YqAudio_Reverse(const WAVEFORMATEX* dw, void* dst, const WAVEFORMATEX* sw, const void* src,
                                       long n, float gain)
{
    if (n <= 0 || !dw || !sw || !dst || !src || !dw->nChannels || !sw->nChannels)
        return S_OK;
    const int dt = sampleTypeOf(dw), st = sampleTypeOf(sw);
    // The reversal works inside dst, so the samples must already be there in its format.
    if (dst != src || gain != 1.0f || dt != st) {
        // The copy kernels convert in place safely in either direction.
        HRESULT hr = YqAudio_Copy(dw, dst, sw, src, (DWORD)n, gain);
        if (FAILED(hr))
            return hr;
    }
    const size_t fs = (size_t)(dw->nBlockAlign / dw->nChannels) * sw->nChannels;
    if (fs)
        swapFrames((uint8_t*)dst, n, fs);
    return S_OK;
}
