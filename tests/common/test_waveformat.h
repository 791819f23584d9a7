// test_waveformat.h - wave formats for the audio tests.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

// A consistent format: block align and byte rate from the fields.
inline WAVEFORMATEX testWaveFormat(WORD tag, int channels, int bits, int rate = 44100)
{
    WAVEFORMATEX w{};
    w.wFormatTag = tag;
    w.nChannels = (WORD)channels;
    w.nSamplesPerSec = (DWORD)rate;
    w.wBitsPerSample = (WORD)bits;
    w.nBlockAlign = (WORD)(channels * bits / 8);
    w.nAvgBytesPerSec = w.nBlockAlign * (DWORD)rate;
    return w;
}
