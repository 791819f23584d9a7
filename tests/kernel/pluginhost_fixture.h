// pluginhost_fixture.h - what the plug-in host's tests share: the test
// filters registered into the test prefix with the system's regsvr32, the
// plug-in cache built once, graphs opened on a format with an output
// callback that keeps what leaves the chain, and memory streams.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "talunk.h"
#include "testfilters.h"
#include "registration.h"

namespace pluginhost {

// Registers the test filters (once per process) and makes the plug-in
// cache list them; true when the 16-bit test filter is listed.
inline bool testFiltersReady()
{
    CoInitialize(nullptr);  // once per thread; kept for the test program's life
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    registerTestFilters();
    // The cache is rebuilt by a child process; a list read while another
    // program rebuilds it may come short, so the check is tried a few times.
    ready = 0;
    for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
        if (attempt)
            Sleep(1000);
        int count = 0;
        tPLUGINNODE* list = YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX);
        ready = YqPlugIn_FindNode(list, &CLSID_TalunTestGain16) && YqPlugIn_FindNode(list, &CLSID_TalunTestFloat);
        YqPlugIn_FreeList(list);
    }
    return ready == 1;
}

#define NEED_TEST_FILTERS() ASSERT_TRUE(pluginhost::testFiltersReady()) << "test filters not registered"

inline WAVEFORMATEX format(WORD tag, WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// What left the chain: the callback's codes and the bytes of each buffer.
struct Output {
    std::vector<DWORD> codes;
    std::vector<std::vector<BYTE>> buffers;
    std::vector<BOOL> discontinuities;
    std::vector<BYTE*> pointers;

    static void YQAPI callback(IYQGraph*, DWORD code, DWORD_PTR user, IMediaSample* sample, BYTE* data, LONG length,
                               BOOL discontinuity)
    {
        Output* o = reinterpret_cast<Output*>(user);
        o->codes.push_back(code);
        if (code != YQGRAPH_CB_BUFFER)
            return;
        o->buffers.emplace_back(data, data + (length > 0 ? length : 0));
        o->discontinuities.push_back(discontinuity);
        o->pointers.push_back(data);
        if (sample)
            sample->Release();
    }
    size_t bufferCount() const { return buffers.size(); }
};

// A graph after InitNew, in the format, opened with the output's callback.
inline IYQGraph* openGraph(Output* out, const WAVEFORMATEX* f = nullptr, DWORD flags = 0)
{
    CoInitialize(nullptr);
    IYQGraph* g = nullptr;
    if (FAILED(YqAudio_CreateGraphObject((void**)&g)) || !g)
        return nullptr;
    g->InitNew();
    if (f)
        g->SetFormat(f);
    g->Open(flags, out ? Output::callback : nullptr, (DWORD_PTR)out);
    return g;
}

inline IStream* memoryStream()
{
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    return s;
}

inline std::vector<BYTE> streamBytes(IStream* s)
{
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> bytes((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!bytes.empty())
        s->Read(bytes.data(), (ULONG)bytes.size(), &got);
    return bytes;
}

inline IStream* streamOf(const std::vector<BYTE>& bytes)
{
    IStream* s = memoryStream();
    ULONG put = 0;
    if (!bytes.empty())
        s->Write(bytes.data(), (ULONG)bytes.size(), &put);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

inline std::vector<BYTE> saveGraph(IYQGraph* g)
{
    IStream* s = memoryStream();
    g->Save(s, TRUE);
    std::vector<BYTE> b = streamBytes(s);
    s->Release();
    return b;
}

// A stereo float sine of `frames` frames at 0.8 of full scale.
inline std::vector<float> sine(size_t frames, double hz = 441.0, double rate = 44100.0)
{
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        float s = (float)(0.8 * sin(2 * 3.14159265358979 * hz * i / rate));
        v[2 * i] = s;
        v[2 * i + 1] = -s;
    }
    return v;
}

inline ITalunTestGain* gainOf(IYQFilterWrapper* w)
{
    ITalunTestGain* g = nullptr;
    if (w)
        w->QueryFilterInterface(IID_ITalunTestGain, (void**)&g);
    return g;
}

}  // namespace pluginhost
