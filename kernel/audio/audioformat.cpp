// audioformat.cpp - sample type of a format, silence, format repair and
// comparison, and the overlap of two 64-bit regions.
#include "talunk/audioformat.h"
#include <string.h>
#include <stdint.h>

// Turns the tag and bit depth of a format into the sample type by which the audio kernels are
// chosen, and writes silence to match. The functions keep no state and work on the structures
// passed in. Whole-buffer silence takes one fill byte from silenceByte and its size from
// nBlockAlign; silence for one channel picks a sample width by tag and depth and steps through the
// frames with fillChannel, except that mono goes back to the whole-buffer fill. A pair of tag and
// depth without a sample type gives YQST_NONE, which callers must expect.
YQEXPORT YQSAMPLETYPE YQAPI YqAudio_GetSampleType(const WAVEFORMATEX* wfx)
{
    const unsigned bits = wfx->wBitsPerSample;
    switch (wfx->wFormatTag) {
    case WAVE_FORMAT_PCM:
        switch (bits) {
        case 8: return YQST_U8;
        case 16: return YQST_S16;
        case 24: return YQST_S24;
        case 32: return YQST_S32;
        }
        break;
    case WAVE_FORMAT_YQ_SIGNED:
        // Differs from PCM at 8 bits only, where PCM samples are unsigned; the wider PCM depths
        // are signed already.
        switch (bits) {
        case 8: return YQST_S8;
        case 16: return YQST_S16;
        case 24: return YQST_S24;
        case 32: return YQST_S32;
        }
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (bits == 32)
            return YQST_F32;
        if (bits == 64)
            return YQST_F64;
        break;
    case WAVE_FORMAT_YQ_UNPACKED:
        // Both depths occupy a 32-bit word per sample, so they share one type.
        if (bits == 24 || bits == 32)
            return YQST_S24IN32;
        break;
    case WAVE_FORMAT_YQ_BIGENDIAN:
        switch (bits) {
        // One byte has no byte order, so this is the PCM type.
        case 8: return YQST_U8;
        case 16: return YQST_S16BE;
        case 24: return YQST_S24BE;
        case 32: return YQST_S32BE;
        }
        break;
    }
    return YQST_NONE;
}

// Magnitude of the most negative sample, 2^(bits-1): at 16 bits -32768 / 32768 gives -1.0. Other
// depths give 1.0, which leaves a value unscaled.
YQEXPORT double YQAPI YqAudio_GetNormalizeFactor(unsigned bitsPerSample)
{
    switch (bitsPerSample) {
    case 8: return 128.0;
    case 16: return 32768.0;
    case 24: return 8388608.0;
    case 32: return 2147483648.0;
    }
    return 1.0;
}

YQEXPORT BOOL YQAPI YqAudio_FixBadWfx(WAVEFORMATEX* wfx)
{
    if (wfx->wFormatTag != WAVE_FORMAT_PCM)
        return FALSE;
    BOOL changed = FALSE;
    if (wfx->wBitsPerSample == 20) {
        wfx->wBitsPerSample = 24;
        changed = TRUE;
    }
    // Computed after the depth is corrected: 20-bit stereo becomes 24-bit with an align of 2 x 3 =
    // 6, where 20 / 8 would have given 2 x 2 = 4.
    const WORD align = (WORD)(wfx->nChannels * (wfx->wBitsPerSample / 8));
    if (wfx->nBlockAlign != align) {
        wfx->nBlockAlign = align;
        changed = TRUE;
    }
    return changed;
}

// Block align, byte rate and cbSize take no part, so formats that differ only there count as
// equal.
YQEXPORT BOOL YQAPI YqAudio_IsEqualFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b)
{
    return a->nChannels == b->nChannels && a->nSamplesPerSec == b->nSamplesPerSec
        && a->wBitsPerSample == b->wBitsPerSample && a->wFormatTag == b->wFormatTag;
}

// The byte that silences every byte of a buffer of the format, or -1 when
// the tag has no silence.
static int silenceByte(const WAVEFORMATEX* wfx)
{
    switch (wfx->wFormatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_YQ_BIGENDIAN:
        // Unsigned 8-bit samples rest at the middle of 0 to 255; wider integers are signed and
        // rest at zero.
        return wfx->wBitsPerSample == 8 ? 0x80 : 0;
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_YQ_UNPACKED:
    case WAVE_FORMAT_YQ_SIGNED:
        return 0;
    }
    return -1;
}

YQEXPORT HRESULT YQAPI YqAudio_FillSilence(const WAVEFORMATEX* wfx, void* buffer, unsigned frames)
{
    // Widened before multiplying, so that a 64-bit build does not wrap at 4 GB. An empty fill
    // succeeds before the tag is looked at.
    const size_t bytes = (size_t)frames * wfx->nBlockAlign;
    if (bytes == 0)
        return S_OK;
    const int fill = silenceByte(wfx);
    if (fill < 0)
        return E_FAIL;
    memset(buffer, fill, bytes);
    return S_OK;
}

// Writes a sample of width bytes of the byte value at offset channel x width,
// stepping a whole frame of channels samples.
static void fillChannel(uint8_t* p, unsigned channel, unsigned channels, unsigned width,
                        uint8_t value, unsigned frames)
{
    // Channel 1 of 16-bit stereo starts at byte 2 and steps 4 bytes.
    const size_t step = (size_t)channels * width;
    p += (size_t)channel * width;
    for (unsigned f = 0; f < frames; ++f, p += step)
        memset(p, value, width);
}

YQEXPORT HRESULT YQAPI YqAudio_FillSilenceChannel(const WAVEFORMATEX* wfx, void* buffer,
                                                  unsigned channel, unsigned frames)
{
    const unsigned channels = wfx->nChannels;
    // Tested before the frame count: a bad channel fails even when there is nothing to fill.
    if (channel >= channels)
        return E_FAIL;
    if (frames == 0)
        return S_OK;
    if (channels == 1)
        return YqAudio_FillSilence(wfx, buffer, frames);
    uint8_t* p = (uint8_t*)buffer;
    const WORD tag = wfx->wFormatTag;
    switch (tag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_YQ_UNPACKED:
    case WAVE_FORMAT_YQ_SIGNED:
    case WAVE_FORMAT_YQ_BIGENDIAN:
        switch (wfx->wBitsPerSample) {
        case 8:
            fillChannel(p, channel, channels, 1, tag == WAVE_FORMAT_YQ_SIGNED ? 0 : 128, frames);
            return S_OK;
        case 16:
            fillChannel(p, channel, channels, 2, 0, frames);
            return S_OK;
        case 24:
            // Samples of the unpacked tag are whole 32-bit words.
            fillChannel(p, channel, channels, tag == WAVE_FORMAT_YQ_UNPACKED ? 4 : 3, 0, frames);
            return S_OK;
        case 32:
            fillChannel(p, channel, channels, 4, 0, frames);
            return S_OK;
        }
        return E_FAIL;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (wfx->wBitsPerSample == 32) {
            fillChannel(p, channel, channels, 4, 0, frames);
            return S_OK;
        }
        if (wfx->wBitsPerSample == 64) {
            fillChannel(p, channel, channels, 8, 0, frames);
            return S_OK;
        }
        return E_FAIL;
    }
    return E_FAIL;
}

YQEXPORT BOOL YQAPI YqIntersectRegionLongLong(YQLLREGION* out, const YQLLREGION* a,
                                              const YQLLREGION* b)
{
    // Read both before writing: out may be a or b.  The sums wrap instead of
    // overflowing (regions near the ends of the 64-bit range).
    const LONGLONG as = a->start, al = a->length, bs = b->start, bl = b->length;
    auto sum = [](LONGLONG x, LONGLONG y, LONGLONG z) {
        return (LONGLONG)((uint64_t)x + (uint64_t)y - (uint64_t)z);
    };
    LONGLONG start, length, overlap;
    // The overlap runs from the later start to the end of the region that starts first. With a =
    // 0, length 10 and b = 4, length 20 it is 0 + 10 - 4 = 6, and the result is start 4, length 6.
    if (as < bs) {
        overlap = sum(as, al, bs);
        start = bs;
        length = bl;
    } else {
        overlap = sum(bs, bl, as);
        start = as;
        length = al;
    }
    // Regions that merely touch give 0 and do not intersect; out is then left as it was.
    if (overlap <= 0)
        return FALSE;
    out->start = start;
    out->length = length < overlap ? length : overlap;
    return TRUE;
}
