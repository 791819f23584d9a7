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

// One block of Frames frames of 16-bit samples (Frames x C a multiple of
// 16) at frame k: its magnitudes (the saturating negation maps -32768 to
// 32767) give every channel's largest value in one pass; where it reaches
// the channel's peak so far, the block's last sample of that magnitude is
// found backwards.  A block with a full-scale sample is left alone (false):
// its runs need the plain scan.  Magnitudes never exceed 32767, so the
// block holds a full-scale sample exactly where its largest is 32767.
template <int C, int Frames>
inline bool scanBlockS16(const int16_t* block, int k, ChannelScan<PeakS16>* st)
{
    static_assert((Frames * C) % 16 == 0, "whole pairs of registers");
    const __m128i zero = _mm_setzero_si128();
    __m128i largest = zero, more = zero;
    for (int i = 0; i < Frames * C; i += 16) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(block + i));
        const __m128i y = _mm_loadu_si128((const __m128i*)(block + i + 8));
        largest = _mm_max_epi16(largest, _mm_max_epi16(x, _mm_subs_epi16(zero, x)));
        more = _mm_max_epi16(more, _mm_max_epi16(y, _mm_subs_epi16(zero, y)));
    }
    largest = _mm_max_epi16(largest, more);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(largest, _mm_set1_epi16(32767))))
        return false;
    int16_t lanes[8];
    _mm_storeu_si128((__m128i*)lanes, largest);
    for (int c = 0; c < C; ++c) {
        const uint32_t m = (uint32_t)laneMax<C>(lanes, 8, c);
        if (m >= st[c].largest) {
            int i = Frames - 1;
            while (PeakS16::mag((const uint8_t*)(block + (size_t)i * C + c)) != m)
                --i;
            st[c].largest = m;
            st[c].pos = k + i;
        }
        st[c].run = 0;
    }
    return true;
}

// 16-bit, 1, 2, 4 or 8 channels, in blocks of 1024 frames.  A block with a
// full-scale sample goes again in pieces of 16 frames, and the pieces with
// one are scanned the plain way, for their runs; so is the buffer from a
// channel's clip on, and the frames after the last block.
template <int C>
void YQAPI findPeaksS16Sse2(int channels, int clipRun, const void* data, int frames, tYQPEAKINFO* peaks)
{
    if (channels != C)
        return findPeaks<PeakS16>(channels, clipRun, data, frames, peaks);
    constexpr int kPiece = 16;
    const int16_t* d = (const int16_t*)data;
    ChannelScan<PeakS16> st[C];
    bool stopped = false;
    int k = 0;
    for (; k + kBlockFrames <= frames && !stopped; k += kBlockFrames) {
        if (scanBlockS16<C, kBlockFrames>(d + (size_t)k * C, k, st))
            continue;
        for (int j = k; j < k + kBlockFrames && !stopped; j += kPiece) {
            const int16_t* piece = d + (size_t)j * C;
            if (scanBlockS16<C, kPiece>(piece, j, st))
                continue;
            for (int c = 0; c < C; ++c) {
                st[c].scan((const uint8_t*)(piece + c), 2 * C, j, j + kPiece, clipRun);
                stopped = stopped || st[c].stopped;
            }
            if (stopped)
                k = j + kPiece - kBlockFrames;  // the rest from the next piece on
        }
    }
    for (int c = 0; c < C; ++c) {
        if (!st[c].stopped)
            st[c].scan((const uint8_t*)(d + (size_t)k * C + c), 2 * C, k, frames, clipRun);
        st[c].finish(&peaks[c]);
    }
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
