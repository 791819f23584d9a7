// waveoutformats.cpp - the formats a wave output takes: the driver query,
// the 24-bit adjustments and the nearest format the device plays.
#include "waveout.h"

#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "talunk/language.h"

namespace talunk::engine {

// ---- formats ---------------------------------------------------------------

MMRESULT WaveOut::queryFormat(const WAVEFORMATEX* wfx)
{
    if (null_)
        return MMSYSERR_NOERROR;
    WAVEFORMATEX f = *wfx;
    if (f.wFormatTag == 0xFE00)
        f.wFormatTag = WAVE_FORMAT_PCM;
    f.cbSize = 0;
    return waveOutOpen(nullptr, (UINT)(INT_PTR)c.deviceId, &f, 0, 0, WAVE_FORMAT_QUERY);
}

HRESULT WaveOut::testAdjusted(WAVEFORMATEX* wfx)
{
    if (!is24(wfx))
        return mapMmResult(queryFormat(wfx));
    bool packed = c.preferPacked != 0;
    adjust24(wfx, packed);
    MMRESULT mr = queryFormat(wfx);
    if (mr == MMSYSERR_NOERROR)
        return S_OK;
    adjust24(wfx, !packed);
    return mapMmResult(queryFormat(wfx));
}

HRESULT WaveOut::TestFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    if (null_)
        return S_OK;
    WAVEFORMATEX f = *format;
    return testAdjusted(&f);
}

HRESULT WaveOut::GetNearestFormat(WAVEFORMATEX* out, const WAVEFORMATEX* in)
{
    if (!out || !in)
        return E_POINTER;
    if (null_) {
        *out = *in;
        return S_OK;
    }
    DWORD rate = in->nSamplesPerSec;
    WORD bits = in->wBitsPerSample;
    WORD ch = in->nChannels;
    if (c.channels && ch > c.channels)
        ch = (WORD)c.channels;
    if (!ch)
        ch = 1;
    // Each candidate is tried once: the sequence can come back to a format
    // already refused, and then the search ends without a result.
    struct Tried { DWORD rate; WORD bits; };
    Tried tried[32];
    int nTried = 0;
    for (;;) {
        for (int i = 0; i < nTried; ++i)
            if (tried[i].rate == rate && tried[i].bits == bits)
                return YQ_E_FORMATREFUSED;
        if (nTried == 32)
            return YQ_E_FORMATREFUSED;
        tried[nTried++] = {rate, bits};
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = ch;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = (WORD)(ch * (bits / 8));
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        if (f.nBlockAlign && queryFormat(&f) == MMSYSERR_NOERROR) {
            *out = f;
            return S_OK;
        }
        if (bits > 32)
            bits = 32;
        else if (bits == 32)
            bits = 24;
        else if (bits == 24)
            bits = 16;
        else if (bits == 16)
            bits = 8;
        else if (bits == 8) {
            bits = 24;
            switch (rate) {
            case 8000: case 32000: case 48000: rate = 44100; break;
            case 11025: rate = 8000; break;
            case 22050: case 44100: case 96000: rate /= 2; break;
            default: break;
            }
        } else {
            return YQ_E_FORMATREFUSED;
        }
    }
}

}  // namespace talunk::engine
