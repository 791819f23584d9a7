// videohost_fixture.h - what the video plug-in host's tests share: the test
// plug-ins of videotestfx.dll registered into the test prefix, the kernel's
// class served in this process (the host is created through COM by class
// id), effect records, memory streams and the invert's amount as a state.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <gtest/gtest.h>

#include "talunk.h"
#include "videotestfx.h"
#include "vfxsetup.h"
#include "dib_fixture.h"

namespace vfx {

inline bool ready()
{
    CoInitialize(nullptr);  // once per thread; kept for the test program's life
    static int state = -1;
    if (state >= 0)
        return state == 1;
    state = setUpTestVideoPlugins() ? 1 : 0;
    return state == 1;
}

#define NEED_VIDEO_PLUGINS() ASSERT_TRUE(vfx::ready()) << "test video plug-ins not registered"

inline IStream* memoryStream()
{
    IStream* s = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    return s;
}

inline void rewind(IStream* s)
{
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
}

inline std::vector<BYTE> bytesOf(IStream* s)
{
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> v((size_t)st.cbSize.QuadPart);
    rewind(s);
    ULONG got = 0;
    if (!v.empty())
        s->Read(v.data(), (ULONG)v.size(), &got);
    return v;
}

inline IStream* streamOf(const std::vector<BYTE>& bytes)
{
    IStream* s = memoryStream();
    ULONG done = 0;
    if (!bytes.empty())
        s->Write(bytes.data(), (ULONG)bytes.size(), &done);
    rewind(s);
    return s;
}

// An effect record of the list's kind (calloc'ed, freed by the list calls).
inline tYQVIDEOFILTERCACHE* newRecord(const CLSID& clsid)
{
    tYQVIDEOFILTERCACHE* r = (tYQVIDEOFILTERCACHE*)calloc(1, sizeof *r);
    EXPECT_EQ(YqVideoFilterCache_Init(r, &clsid, nullptr), S_OK);
    return r;
}

// Puts a keyframe holding the invert's amount.
inline LONG keyAmount(tYQVIDEOFILTERCACHE* r, LONGLONG time, LONG curve, float amount)
{
    LONG index = -2;
    EXPECT_EQ(YqVideoKeyframe_Insert(r, (DWORD)time, (LONG)(time >> 32), curve, nullptr, &amount, sizeof amount,
                                     &index), S_OK);
    return index;
}

// The invert's amount as the state in a stream (the 4-byte float).
inline float amountOf(IStream* s)
{
    std::vector<BYTE> b = bytesOf(s);
    float v = -1;
    if (b.size() == sizeof v)
        memcpy(&v, b.data(), sizeof v);
    return v;
}

// Sets the invert's amount through its saved state.
inline void setAmount(tYQVIDEOFILTERCACHE* r, float amount)
{
    IPersistStreamInit* p = nullptr;
    ASSERT_EQ(r->transform->QueryInterface(IID_IPersistStreamInit, (void**)&p), S_OK);
    IStream* s = streamOf(std::vector<BYTE>((BYTE*)&amount, (BYTE*)&amount + sizeof amount));
    EXPECT_EQ(p->Load(s), S_OK);
    s->Release();
    p->Release();
}

// A picture of a fixed pattern: every byte a function of its place.
inline void fillPattern(TestDib& d, int seed)
{
    const LONG bpp = d.h->biBitCount / 8;
    for (LONG y = 0; y < d.h->biHeight; ++y)
        for (LONG x = 0; x < d.h->biWidth * bpp; ++x)
            d.row(y)[x] = (BYTE)((x * 37 + y * 91 + seed * 53) & 0xFF);
}

}  // namespace vfx
