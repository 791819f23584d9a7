// findpeaks.h - the find-peaks kernels (internal): the plain per-channel
// scans of every type, which are the reference, and SSE2 kernels for 16-bit
// and float buffers that give the same results in one pass over all
// channels.
//
// For every channel the scan finds the largest magnitude, the frame where it
// occurred (ties go to the later frame) and whether the channel clipped:
// integer and double channels clip on a run of clipRun consecutive
// full-scale samples, which stops that channel's scan at once; a clipRun of
// 0 or less turns the run test off (otherwise every channel would count as
// clipped at its first sample).  The reported position is the peak's frame
// less the length of the full-scale run that ends the scan, never below 0.
#pragma once
#include "sampleio.h"
#include "talunk/audiopeaks.h"
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace talunk::audio {
namespace findpeaks {

// How a magnitude counts toward clipping.
enum FullScale { kBelow, kRun, kClipNow };

// Magnitude of an integer value, the most negative value mapping to the most
// positive one of the width.
inline uint32_t magnitude(int32_t v, uint32_t top)
{
    uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    return m > top ? top : m;
}

// 8- and 16-bit types: full scale is the largest magnitude of the width.
template <class Sample, uint32_t Top>
struct PeakNarrow {
    using S = Sample;
    static constexpr double F = Top + 1.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), Top); }
    static FullScale full(uint32_t m) { return m >= Top ? kRun : kBelow; }
};
using PeakU8 = PeakNarrow<SampleU8, 127>;
using PeakS8 = PeakNarrow<SampleS8, 127>;
using PeakS16 = PeakNarrow<SampleS16, 32767>;

// Packed 24-bit samples are measured as 32-bit words with the three bytes on
// top, so their magnitudes run to 0x7FFFFFFF.
struct PeakS24 {
    using S = SampleS24;
    static constexpr double F = 2147483648.0;
    static uint32_t mag(const uint8_t* p)
    {
        return magnitude((int32_t)((uint32_t)S::raw(p) << 8), 0x7FFFFFFF);
    }
    static FullScale full(uint32_t m) { return m >= 0x7FFFFF00u ? kRun : kBelow; }
};
struct PeakS32 {
    using S = SampleS32;
    static constexpr double F = 2147483648.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), 0x7FFFFFFF); }
    static FullScale full(uint32_t m) { return m == 0x7FFFFFFFu ? kRun : kBelow; }
};
// 24-bit values in 32-bit words: a word beyond the 24-bit range (and the
// most negative 24-bit value) clips the channel at once.
struct PeakS24in32 {
    using S = SampleS24in32;
    static constexpr double F = 8388608.0;
    static uint32_t mag(const uint8_t* p) { return magnitude(S::raw(p), 0x7FFFFFFF); }
    static FullScale full(uint32_t m)
    {
        return m > 0x7FFFFFu ? kClipNow : (m == 0x7FFFFFu ? kRun : kBelow);
    }
};
struct PeakF64 {
    using S = SampleF64;
    static double mag(const uint8_t* p) { return fabs(S::value(p)); }
    static FullScale full(double m) { return m >= 1.0 ? kRun : kBelow; }
};

// The scan state of one channel.
template <class P>
struct ChannelScan {
    using M = decltype(P::mag(nullptr));
    M largest = 0;
    int pos = 0, run = 0;
    LONG clipped = 0;
    bool stopped = false;

    // Frames from..to-1 of the channel whose sample of frame `from` is at p,
    // samples step bytes apart; stops at a clip.
    void scan(const uint8_t* p, size_t step, int from, int to, int clipRun)
    {
        for (int k = from; k < to; ++k, p += step) {
            const M m = P::mag(p);
            if (m >= largest) {
                largest = m;
                pos = k;
            }
            const FullScale f = P::full(m);
            if (f == kClipNow) {
                run = 0;
                clipped = 1;
                stopped = true;
                return;
            }
            run = f == kRun ? run + 1 : 0;
            if (clipRun > 0 && run >= clipRun) {
                clipped = 1;
                stopped = true;
                return;
            }
        }
    }

    void finish(tYQPEAKINFO* peak) const
    {
        if constexpr (P::S::isFloat)
            peak->flPeak = (float)largest;
        else
            peak->flPeak = (float)(largest / P::F);
        peak->nPos = pos - run > 0 ? pos - run : 0;
        peak->fClipped = clipped;
    }
};

template <class P>
void YQAPI findPeaks(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    const int bytes = P::S::bytes;
    const size_t step = (size_t)channels * bytes;
    for (int c = 0; c < channels; ++c) {
        ChannelScan<P> s;
        s.scan((const uint8_t*)data + (size_t)c * bytes, step, 0, frames, clipRun);
        s.finish(&peaks[c]);
    }
}

// The scan state of one single-float channel: no run; a channel clips when
// any magnitude is above 1.0, and every frame is scanned.  A NaN never
// becomes the peak.
struct FloatScan {
    float largest = 0;
    int pos = 0;
    LONG clipped = 0;

    void scan(const float* p, int channels, int from, int to)
    {
        for (int k = from; k < to; ++k, p += channels) {
            float v;
            memcpy(&v, p, 4);
            const float m = fabsf(v);
            if (m >= largest) {
                largest = m;
                pos = k;
            }
            if (m > 1.0f)
                clipped = 1;
        }
    }

    void finish(tYQPEAKINFO* peak) const
    {
        peak->flPeak = largest;
        peak->nPos = pos;
        peak->fClipped = clipped;
    }
};

inline void YQAPI findPeaksF32(int channels, int, const void* data, int frames, tYQPEAKINFO* peaks)
{
    const float* base = (const float*)data;
    for (int c = 0; c < channels; ++c) {
        FloatScan s;
        s.scan(base + c, channels, 0, frames);
        s.finish(&peaks[c]);
    }
}

#ifdef __SSE2__

// Frames per block of the SSE2 kernels: a multiple of 16, so that with 1,
// 2, 4 or 8 channels every lane of a register holds one channel's samples
// and a block is whole pairs of registers.
constexpr int kBlockFrames = 1024;

// The largest of the lanes of channel c (lane l holds channel l mod C).
template <int C, class T>
inline T laneMax(const T* lanes, int count, int c)
{
    T m = lanes[c];
    for (int l = c + C; l < count; l += C)
        m = lanes[l] > m ? lanes[l] : m;
    return m;
}

// The largest magnitude of each lane over Frames frames of 16-bit samples
// (Frames x C a multiple of 16; lane l holds channel l mod C): the lanes'
// maxima and the minima negated with saturation (which maps -32768 to
// 32767), so the result is the largest of the samples' magnitudes.
template <int C, int Frames>
inline __m128i largestS16Sse2(const int16_t* block)
{
    static_assert((Frames * C) % 16 == 0, "whole pairs of registers");
    __m128i hi0 = _mm_set1_epi16(-32768), hi1 = hi0, lo0 = _mm_set1_epi16(32767), lo1 = lo0;
    for (int i = 0; i < Frames * C; i += 16) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(block + i));
        const __m128i y = _mm_loadu_si128((const __m128i*)(block + i + 8));
        hi0 = _mm_max_epi16(hi0, x);
        lo0 = _mm_min_epi16(lo0, x);
        hi1 = _mm_max_epi16(hi1, y);
        lo1 = _mm_min_epi16(lo1, y);
    }
    const __m128i hi = _mm_max_epi16(hi0, hi1), lo = _mm_min_epi16(lo0, lo1);
    return _mm_max_epi16(hi, _mm_subs_epi16(_mm_setzero_si128(), lo));
}

// The same with 256-bit registers (Frames x C a multiple of 32): lanes l
// and l + 8 of a register hold the same channel and fold into lane l.
template <int C, int Frames>
__attribute__((target("avx2"))) inline __m128i largestS16Avx2(const int16_t* block)
{
    static_assert((Frames * C) % 32 == 0, "whole pairs of registers");
    __m256i hi0 = _mm256_set1_epi16(-32768), hi1 = hi0, lo0 = _mm256_set1_epi16(32767), lo1 = lo0;
    for (int i = 0; i < Frames * C; i += 32) {
        const __m256i x = _mm256_loadu_si256((const __m256i*)(block + i));
        const __m256i y = _mm256_loadu_si256((const __m256i*)(block + i + 16));
        hi0 = _mm256_max_epi16(hi0, x);
        lo0 = _mm256_min_epi16(lo0, x);
        hi1 = _mm256_max_epi16(hi1, y);
        lo1 = _mm256_min_epi16(lo1, y);
    }
    const __m256i hi = _mm256_max_epi16(hi0, hi1), lo = _mm256_min_epi16(lo0, lo1);
    const __m128i h = _mm_max_epi16(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
    const __m128i l = _mm_min_epi16(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
    return _mm_max_epi16(h, _mm_subs_epi16(_mm_setzero_si128(), l));
}

// The last frame of a block whose sample of channel c has magnitude m
// (which the block holds), eight samples at a time from the end.
template <int C, int Frames>
inline int lastOfMagnitudeS16(const int16_t* block, int c, uint32_t m)
{
    // Bits of the lanes of channel c in a byte mask (two bits a lane).
    int lanes = 0;
    for (int l = c; l < 8; l += C)
        lanes |= 3 << (2 * l);
    const __m128i zero = _mm_setzero_si128(), want = _mm_set1_epi16((short)m);
    for (int i = Frames * C - 8; i >= 0; i -= 8) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(block + i));
        const __m128i mag = _mm_max_epi16(x, _mm_subs_epi16(zero, x));
        const int hit = _mm_movemask_epi8(_mm_cmpeq_epi16(mag, want)) & lanes;
        if (hit)
            return (i + (31 - __builtin_clz((unsigned)hit)) / 2) / C;
    }
    return 0;
}

// One block of Frames frames of 16-bit samples at frame k, given its lanes'
// largest magnitudes: where a channel's reaches its peak so far, the block's
// last sample of that magnitude is found backwards.  A block with a
// full-scale sample is left alone (false): its runs need the plain scan.
// Magnitudes never exceed 32767, so the block holds a full-scale sample
// exactly where its largest is 32767.
template <int C, int Frames>
inline bool scanBlockS16(const int16_t* block, __m128i largest, int k, ChannelScan<PeakS16>* st)
{
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(largest, _mm_set1_epi16(32767))))
        return false;
    int16_t lanes[8];
    _mm_storeu_si128((__m128i*)lanes, largest);
    for (int c = 0; c < C; ++c) {
        const uint32_t m = (uint32_t)laneMax<C>(lanes, 8, c);
        if (m >= st[c].largest) {
            st[c].largest = m;
            st[c].pos = k + lastOfMagnitudeS16<C, Frames>(block, c, m);
        }
        st[c].run = 0;
    }
    return true;
}

// Frames frames of 16-bit samples from frame k, measured with 256-bit
// registers when Wide: a span without a full-scale sample at once, else its
// eighths in turn, down to pieces of 16 frames, which are scanned the plain
// way for their runs.  False when a channel clipped, with *next the frame
// after the piece where it did (every channel is scanned to there).
template <int C, int Frames, bool Wide>
inline bool scanSpanS16(const int16_t* d, int k, ChannelScan<PeakS16>* st, int clipRun, int* next)
{
    constexpr int kPiece = 16;
    const int16_t* span = d + (size_t)k * C;
    __m128i largest;
    if constexpr (Wide && (Frames * C) % 32 == 0)
        largest = largestS16Avx2<C, Frames>(span);
    else
        largest = largestS16Sse2<C, Frames>(span);
    if (scanBlockS16<C, Frames>(span, largest, k, st))
        return true;
    if constexpr (Frames > kPiece) {
        constexpr int part = Frames / 8;
        for (int j = k; j < k + Frames; j += part)
            if (!scanSpanS16<C, part, Wide>(d, j, st, clipRun, next))
                return false;
        return true;
    } else {
        bool stopped = false;
        for (int c = 0; c < C; ++c) {
            st[c].scan((const uint8_t*)(span + c), 2 * C, k, k + Frames, clipRun);
            stopped = stopped || st[c].stopped;
        }
        *next = k + Frames;
        return !stopped;
    }
}

// 16-bit, 1, 2, 4 or 8 channels, in blocks of 1024 frames; the buffer from
// a channel's clip on, and the frames after the last block, the plain way.
template <int C, bool Wide>
inline void findPeaksS16Blocks(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    static_assert(kBlockFrames == 1024, "blocks split in eighths down to 16 frames");
    if (channels != C)
        return findPeaks<PeakS16>(channels, clipRun, data, frames, peaks);
    const int16_t* d = (const int16_t*)data;
    ChannelScan<PeakS16> st[C];
    int k = 0;
    for (; k + kBlockFrames <= frames; k += kBlockFrames) {
        int next = k;
        if (!scanSpanS16<C, kBlockFrames, Wide>(d, k, st, clipRun, &next)) {
            k = next;
            break;
        }
    }
    for (int c = 0; c < C; ++c) {
        if (!st[c].stopped)
            st[c].scan((const uint8_t*)(d + (size_t)k * C + c), 2 * C, k, frames, clipRun);
        st[c].finish(&peaks[c]);
    }
}

template <int C>
void YQAPI findPeaksS16Sse2(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    findPeaksS16Blocks<C, false>(channels, clipRun, data, frames, peaks);
}

template <int C>
void YQAPI findPeaksS16Avx2(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    findPeaksS16Blocks<C, true>(channels, clipRun, data, frames, peaks);
}

// Single floats, 1, 2 or 4 channels: the blocks' largest magnitudes (a
// NaN never wins: the maximum keeps its second operand), which also tell
// whether a magnitude is above 1.0, then the block's last sample of a new
// peak found backwards.
template <int C>
void YQAPI findPeaksF32Sse2(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    if (channels != C)
        return findPeaksF32(channels, clipRun, data, frames, peaks);
    const float* d = (const float*)data;
    FloatScan st[C];
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    int k = 0;
    for (; k + kBlockFrames <= frames; k += kBlockFrames) {
        const float* block = d + (size_t)k * C;
        __m128 largest = _mm_setzero_ps(), more = _mm_setzero_ps();
        for (int i = 0; i < kBlockFrames * C; i += 8) {
            largest = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(block + i), absMask), largest);
            more = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(block + i + 4), absMask), more);
        }
        largest = _mm_max_ps(more, largest);
        float lanes[4];
        _mm_storeu_ps(lanes, largest);
        for (int c = 0; c < C; ++c) {
            const float m = laneMax<C>(lanes, 4, c);
            if (m >= st[c].largest) {
                for (int i = kBlockFrames - 1; i >= 0; --i)
                    if (fabsf(block[(size_t)i * C + c]) == m) {
                        st[c].largest = m;
                        st[c].pos = k + i;
                        break;
                    }
            }
            // The channel's largest magnitude in the block tells whether
            // any of them is above 1.0 (a NaN is never the largest).
            if (m > 1.0f)
                st[c].clipped = 1;
        }
    }
    for (int c = 0; c < C; ++c) {
        st[c].scan(d + (size_t)k * C + c, C, k, frames);
        st[c].finish(&peaks[c]);
    }
}

// The SSE2 kernel of a channel count, or null where the plain one serves.
// A kernel called with another channel count runs the plain scan.
inline YQPEAKFUNCTION sse2S16(int channels)
{
    switch (channels) {
    case 1: return findPeaksS16Sse2<1>;
    case 2: return findPeaksS16Sse2<2>;
    case 4: return findPeaksS16Sse2<4>;
    case 8: return findPeaksS16Sse2<8>;
    default: return nullptr;
    }
}

// The same with 256-bit registers, for processors with AVX2.
inline YQPEAKFUNCTION avx2S16(int channels)
{
    switch (channels) {
    case 1: return findPeaksS16Avx2<1>;
    case 2: return findPeaksS16Avx2<2>;
    case 4: return findPeaksS16Avx2<4>;
    case 8: return findPeaksS16Avx2<8>;
    default: return nullptr;
    }
}

inline YQPEAKFUNCTION sse2F32(int channels)
{
    switch (channels) {
    case 1: return findPeaksF32Sse2<1>;
    case 2: return findPeaksF32Sse2<2>;
    case 4: return findPeaksF32Sse2<4>;
    default: return nullptr;
    }
}

#endif

} // namespace findpeaks
} // namespace talunk::audio
