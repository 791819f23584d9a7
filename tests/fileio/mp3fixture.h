// mp3fixture.h - what the MP3 tests share: the MP3 codec component
// registered in the test prefix (once per test program), as the set-up
// registers it, and a file's length and format as the MP3 filter reads it.
#pragma once
#include "../plugintestfilters/registration.h"
#include "yqfileio.h"

inline bool mp3CodecReady()
{
    static const bool ready = registerTestDll("yqmp3codec.dll");
    return ready;
}

struct Opened {
    HRESULT hr = E_FAIL;
    LONGLONG length = -1;
    WORD channels = 0;
    DWORD rate = 0;
};

// Opens path with the MP3 filter (cookie 3) and describes its stream.
inline Opened openWithMp3Filter(const std::string& path)
{
    Opened o;
    HYQFILE file = nullptr;
    o.hr = YqOpenFileWithCookie(&file, path.c_str(), 0, 3);
    if (FAILED(o.hr))
        return o;
    YQSTREAMINFO si;
    if (SUCCEEDED(YqGetStreamInfo(file, 0, &si, 0))) {
        o.length = si.sampleCount;
        o.channels = ((WAVEFORMATEX*)si.format)->nChannels;
        o.rate = ((WAVEFORMATEX*)si.format)->nSamplesPerSec;
        YqFreeStreamInfo(&si);
    }
    YqCloseFile(file);
    return o;
}
