// audiowfx.h - formats of each sample type for the audio kernel tests.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include "talunk.h"

// Tag and bits of a sample type (WAVE_FORMAT_YQ_BIGENDIAN for the
// big-endian ones, WAVE_FORMAT_YQ_SIGNED for signed 8-bit).
inline WAVEFORMATEX wfxOfType(int type, int channels = 1, DWORD rate = 44100)
{
    WORD tag = WAVE_FORMAT_PCM, bits = 16, bytes = 2;
    switch (type) {
    case YQST_U8: bits = 8; bytes = 1; break;
    case YQST_S16: break;
    case YQST_S24: bits = 24; bytes = 3; break;
    case YQST_S32: bits = 32; bytes = 4; break;
    case YQST_F32: tag = WAVE_FORMAT_IEEE_FLOAT; bits = 32; bytes = 4; break;
    case YQST_F64: tag = WAVE_FORMAT_IEEE_FLOAT; bits = 64; bytes = 8; break;
    case YQST_S24IN32: tag = WAVE_FORMAT_YQ_UNPACKED; bits = 24; bytes = 4; break;
    case YQST_S8: tag = WAVE_FORMAT_YQ_SIGNED; bits = 8; bytes = 1; break;
    case YQST_S16BE: tag = WAVE_FORMAT_YQ_BIGENDIAN; break;
    case YQST_S24BE: tag = WAVE_FORMAT_YQ_BIGENDIAN; bits = 24; bytes = 3; break;
    case YQST_S32BE: tag = WAVE_FORMAT_YQ_BIGENDIAN; bits = 32; bytes = 4; break;
    default: tag = 0x55; break;
    }
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = (WORD)channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = (WORD)(bytes * channels);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

// Every sample type, in the order of their numbers.
static const int kAllSampleTypes[] = { YQST_U8, YQST_S16, YQST_S24, YQST_S32, YQST_F32, YQST_F64,
                                       YQST_S24IN32, YQST_S8, YQST_S16BE, YQST_S24BE, YQST_S32BE };

// Bytes of one sample of the type.
inline int bytesOfType(int type)
{
    switch (type) {
    case YQST_U8: case YQST_S8: return 1;
    case YQST_S16: case YQST_S16BE: return 2;
    case YQST_S24: case YQST_S24BE: return 3;
    case YQST_F64: return 8;
    default: return 4;
    }
}
