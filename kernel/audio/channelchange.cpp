// channelchange.cpp - spreading mono over several channels, summing
// channels into mono, extracting one channel and averaging channels.
#include "talunk/channelchange.h"
#include "dspsampleio.h"

#include <cmath>
#include <cstring>

using namespace talunk::audio;

namespace {

// A same-format copy with unity gain: a byte copy of the frames.
HRESULT plainCopy(void* dst, const void* src, const WAVEFORMATEX* w, DWORD frames)
{
    // Zero frames succeed before the type is looked at, so an empty copy never reports E_NOTIMPL.
    if (!frames)
        return S_OK;
    if (sampleTypeOf(w) == YQST_UNSUPPORTED)
        return E_NOTIMPL;
    // memmove allows partly overlapping buffers; equal pointers need no work.
    if (dst != src)
        memmove(dst, src, (size_t)frames * w->nBlockAlign);
    return S_OK;
}

// Clamps v to the signed range of the given width: 16 bits give the limits -32768 and 32767, so
// 40000 becomes 32767.
int64_t saturate(int64_t v, int bits)
{
    int64_t hi = (int64_t(1) << (bits - 1)) - 1, lo = -(int64_t(1) << (bits - 1));
    return v < lo ? lo : v > hi ? hi : v;
}

// Bytes per sample when they agree with the type, else 0.
int checkedSampleSize(const WAVEFORMATEX* w, int type)
{
    // A zero channel count yields 0 here instead of a division by zero.
    int s = w->nChannels ? w->nBlockAlign / w->nChannels : 0;
    return s == sampleBytes(type) ? s : 0;
}

// Sample size for the per-channel operations (8, 16, 24, 32-bit integers
// and single floats), 0 for other types.
int perChannelSampleSize(const WAVEFORMATEX* w, int type)
{
    if (type != YQST_PCM8 && type != YQST_PCM16 && type != YQST_PCM24 && type != YQST_PCM32 &&
        type != YQST_FLOAT32)
        return 0;
    return checkedSampleSize(w, type);
}

} // namespace

YQEXPORT HRESULT YQAPI YqAudio_ChannelChange(void* dstv, int n, const void* srcv, const WAVEFORMATEX* w, DWORD frames)
{
    if (!w || !dstv || !srcv || n < 1 || w->nChannels < 1)
        return E_FAIL;
    const int m = w->nChannels;
    // Equal counts take the byte copy, so 32-bit integers, refused by the summing below, can still
    // pass here.
    if (n == m)
        return plainCopy(dstv, srcv, w, frames);
    const int s = w->nBlockAlign / m;
    uint8_t* dst = (uint8_t*)dstv;
    const uint8_t* src = (const uint8_t*)srcv;
    if (n > m) {
        // Only a mono source can be spread; 2 to 4 channels, for instance, fails.
        if (m != 1 || s < 1 || sampleTypeOf(w) == YQST_UNSUPPORTED)
            return E_FAIL;
        // Last frame first, so one buffer large enough for the result works.
        uint8_t sample[8];
        // With 16-bit mono to stereo in one buffer, frame 5 is read at byte 10 and written at
        // bytes 20 to 23, above every frame still to be read. The temporary keeps memcpy from
        // getting overlapping ranges at frame 0.
        for (DWORD i = frames; i-- > 0;) {
            memcpy(sample, src + (size_t)i * s, s);
            for (int c = n; c-- > 0;)
                memcpy(dst + ((size_t)i * n + c) * s, sample, s);
        }
        return S_OK;
    }
    if (n != 1)
        return E_FAIL;
    const int type = sampleTypeOf(w);
    if ((type != YQST_PCM8 && type != YQST_PCM16 && type != YQST_PCM24 && type != YQST_FLOAT32) ||
        !checkedSampleSize(w, type))
        return E_FAIL;
    // Frames run upward here: result i lands at i * s, never beyond the start of source frame i,
    // and a frame is summed before its result is stored, so dst may equal src.
    for (DWORD i = 0; i < frames; ++i) {
        const uint8_t* f = src + (size_t)i * w->nBlockAlign;
        uint8_t* o = dst + (size_t)i * s;
        if (type == YQST_FLOAT32) {
            // The float total is stored without a limit: two samples of 0.75 give 1.5.
            float sum = 0.0f;
            for (int c = 0; c < m; ++c)
                sum += ((const float*)f)[c];
            memcpy(o, &sum, 4);
            continue;
        }
        int64_t sum = 0;
        for (int c = 0; c < m; ++c)
            sum += readIntSample(type, f + c * s, false);
        // Clamping once, after the last channel, keeps intermediate sums intact: 30000 + 10000 -
        // 20000 gives 20000 in 16 bits, not a value cut at 32767 midway.
        writeIntSample(type, o, saturate(sum, sampleWidth(type)));
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqAudio_ExtractChannel(void* dstv, int channel, const void* srcv, const WAVEFORMATEX* w,
                                              DWORD frames)
{
    if (!w || !dstv || !srcv || w->nChannels < 1 || channel < 0 || channel >= w->nChannels)
        return E_FAIL;
    if (w->nChannels == 1)
        return plainCopy(dstv, srcv, w, frames);
    const int type = sampleTypeOf(w);
    const int s = perChannelSampleSize(w, type);
    if (!s)
        return E_FAIL;
    uint8_t* dst = (uint8_t*)dstv;
    // Starts at the wanted channel and steps by whole frames: channel 1 of 16-bit stereo reads at
    // bytes 2, 6, 10 and writes at 0, 2, 4. Writes never get ahead of reads, so dst may equal src.
    const uint8_t* src = (const uint8_t*)srcv + (size_t)channel * s;
    for (DWORD i = 0; i < frames; ++i)
        memmove(dst + (size_t)i * s, src + (size_t)i * w->nBlockAlign, s);
    return S_OK;
}

// The channel count is kept and each channel receives the mean, so dst needs frames * nBlockAlign
// bytes.
YQEXPORT HRESULT YQAPI YqAudio_MonoChannel(void* dstv, const void* srcv, const WAVEFORMATEX* w, DWORD frames)
{
    if (!w || !dstv || !srcv || w->nChannels < 1)
        return E_FAIL;
    const int m = w->nChannels;
    if (m == 1)
        return plainCopy(dstv, srcv, w, frames);
    const int type = sampleTypeOf(w);
    const int s = perChannelSampleSize(w, type);
    if (!s)
        return E_FAIL;
    uint8_t* dst = (uint8_t*)dstv;
    const uint8_t* src = (const uint8_t*)srcv;
    for (DWORD i = 0; i < frames; ++i) {
        const uint8_t* f = src + (size_t)i * w->nBlockAlign;
        uint8_t* o = dst + (size_t)i * w->nBlockAlign;
        if (type == YQST_FLOAT32) {
            float sum = 0.0f;
            for (int c = 0; c < m; ++c)
                sum += ((const float*)f)[c];
            float mean = sum / m;
            for (int c = 0; c < m; ++c)
                memcpy(o + c * 4, &mean, 4);
            continue;
        }
        if (type == YQST_PCM8) {
            // The mean of the stored bytes.
            int sum = 0;
            for (int c = 0; c < m; ++c)
                sum += f[c];
            // Integer division drops the fraction: 100 and 103 give 101.
            for (int c = 0; c < m; ++c)
                o[c] = (uint8_t)(sum / m);
            continue;
        }
        int64_t sum = 0;
        for (int c = 0; c < m; ++c)
            sum += readIntSample(type, f + c * s, false);
        // A mean lies between the smallest and largest sample, so it needs no saturate().
        int64_t mean = sum / m;  // truncates toward zero
        for (int c = 0; c < m; ++c)
            writeIntSample(type, o + c * s, mean);
    }
    return S_OK;
}
