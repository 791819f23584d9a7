// peaks.cpp - the sample type classifier and the peak finder, the
// library's own copies.
#include <yqcorv1.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Reads one sample of a type as a value with full scale 1.0.
struct S8u {
    static constexpr int bytes = 1;
    // Midpoint 128 gives 0.0, byte 0 gives -1.0 and byte 255 gives 127/128.
    static double get(const BYTE* p) { return (int(p[0]) - 128) / 128.0; }
    // The 8-bit peak is the largest value above the midpoint.
    static double level(double v) { return v > 0 ? v : 0; }
};
struct S8s {
    static constexpr int bytes = 1;
    static double get(const BYTE* p) { return int8_t(p[0]) / 128.0; }
    static double level(double v) { return std::fabs(v); }
};
template <bool Big>
struct S16 {
    static constexpr int bytes = 2;
    // The shifted bytes add up in an int, and the cast to int16_t restores the sign: the
    // little-endian bytes 00 80 make 0x8000, which becomes -32768 and so -1.0.
    static double get(const BYTE* p) { return int16_t(Big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])) / 32768.0; }
    static double level(double v) { return std::fabs(v); }
};
template <bool Big>
struct S24 {
    static constexpr int bytes = 3;
    static double get(const BYTE* p)
    {
        int32_t v = Big ? (p[0] << 16 | p[1] << 8 | p[2]) : (p[2] << 16 | p[1] << 8 | p[0]);
        // Extends the sign from bit 23 by hand: FF FF FF is 16777215, and less 16777216 that is
        // -1.
        if (v & 0x800000)
            v -= 0x1000000;
        return v / 8388608.0;
    }
    static double level(double v) { return std::fabs(v); }
};
template <bool Big>
struct S32 {
    static constexpr int bytes = 4;
    static double get(const BYTE* p)
    {
        // The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24
        // would overflow a signed int.
        uint32_t u = Big ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                         : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
        return int32_t(u) / 2147483648.0;
    }
    static double level(double v) { return std::fabs(v); }
};
// 24 bits in the low three bytes of a little-endian 32-bit word.
struct S24in32 {
    static constexpr int bytes = 4;
    // The fourth byte of the word is never read, so its content does not matter.
    static double get(const BYTE* p) { return S24<false>::get(p); }
    static double level(double v) { return std::fabs(v); }
};
struct F32 {
    static constexpr int bytes = 4;
    static double get(const BYTE* p)
    {
        float f;
        // Copying the bytes lets a sample lie at any address, aligned or not.
        memcpy(&f, p, 4);
        return f;
    }
    static double level(double v) { return std::fabs(v); }
};
struct F64 {
    static constexpr int bytes = 8;
    static double get(const BYTE* p)
    {
        double d;
        memcpy(&d, p, 8);
        return d;
    }
    static double level(double v) { return std::fabs(v); }
};

// Scans interleaved samples one channel at a time: q starts at the channel's first sample and
// steps over a whole frame. The caller provides one entry in peaks for each channel.
template <class S>
HRESULT WINAPI findPeaks(const void* data, int channels, int frames, int clipRun, YqCorvFindPeak* peaks)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    for (int c = 0; c < channels; ++c) {
        double peak = 0;
        int pos = 0, run = 0, clipped = 0;
        const BYTE* q = p + c * S::bytes;
        for (int f = 0; f < frames; ++f, q += channels * S::bytes) {
            double v = S::level(S::get(q));
            // With >=, the last of several equal peaks gives the position; a silent channel of 5
            // frames reports a peak of 0 at frame 4.
            if (v >= peak) {
                peak = v;
                pos = f;
            }
            if (clipRun > 0) {
                // Counts consecutive samples at full scale; any lower sample starts again at 0.
                // The tolerance admits the largest 32-bit sample, which lies about 4.7e-10 below
                // 1.0. A clipRun of 0 or less turns the test off.
                run = v >= 1.0 - 1e-9 ? run + 1 : 0;
                if (run >= clipRun)
                    clipped = 1;
            }
        }
        peaks[c].peak = float(peak);
        peaks[c].position = pos;
        peaks[c].clipped = clipped;
    }
    return S_OK;
}

}  // namespace

// The code chosen here selects the reader in YqAudio_GetFindPeaksFunction, so both switches must
// agree. 0 means a null or unsupported format. Tag 0xFE01 differs from tag 1 just at 8 bits, where
// samples are signed (49); tag 0xFE02 has the big-endian types, but its 8-bit samples have no byte
// order and share type 16.
extern "C" int WINAPI YqAudio_GetSampleType(const WAVEFORMATEX* wfx)
{
    if (!wfx)
        return 0;
    int bits = wfx->wBitsPerSample;
    switch (wfx->wFormatTag) {
    case 1:
        return bits == 8 ? 16 : bits == 16 ? 17 : bits == 24 ? 18 : bits == 32 ? 19 : 0;
    case 0xFE01:
        return bits == 8 ? 49 : bits == 16 ? 17 : bits == 24 ? 18 : bits == 32 ? 19 : 0;
    case 3:
        return bits == 32 ? 32 : bits == 64 ? 33 : 0;
    case 0xFE00:
        return bits == 32 ? 48 : 0;
    case 0xFE02:
        return bits == 8 ? 16 : bits == 16 ? 64 : bits == 24 ? 65 : bits == 32 ? 66 : 0;
    default:
        return 0;
    }
}

YqCorvFindPeaksFunc WINAPI YqAudio_GetFindPeaksFunction(const WAVEFORMATEX* wfx)
{
    switch (YqAudio_GetSampleType(wfx)) {
    case 16: return findPeaks<S8u>;
    case 17: return findPeaks<S16<false>>;
    case 18: return findPeaks<S24<false>>;
    case 19: return findPeaks<S32<false>>;
    case 32: return findPeaks<F32>;
    case 33: return findPeaks<F64>;
    case 48: return findPeaks<S24in32>;
    case 49: return findPeaks<S8s>;
    case 64: return findPeaks<S16<true>>;
    case 65: return findPeaks<S24<true>>;
    case 66: return findPeaks<S32<true>>;
    default: return nullptr;
    }
}

HRESULT WINAPI YqAudio_FindPeaks(const WAVEFORMATEX* wfx, int clipRun, const void* data, int frames,
                                 YqCorvFindPeak* peaks)
{
    if (!wfx)
        return E_POINTER;
    // An empty block succeeds before the format and the other pointers are looked at, and peaks
    // stays untouched.
    if (frames == 0)
        return S_OK;
    YqCorvFindPeaksFunc fn = YqAudio_GetFindPeaksFunction(wfx);
    if (!fn)
        return E_NOTIMPL;
    if (!data || !peaks || frames < 0)
        return E_POINTER;
    return fn(data, wfx->nChannels, frames, clipRun, peaks);
}
