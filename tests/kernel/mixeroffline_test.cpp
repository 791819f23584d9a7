// Offline rendering: a stereo-layout mixer renders the program's audio into
// render streams, read as fast as the program renders, with no device
// opened.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talunk.h"
#include "mixersetup.h"
#include "test_paths.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr HRESULT kEndOfStream = (HRESULT)0x800A0026L;

// The program's render: left = a ramp of the position, right its negative.
short leftAt(LONGLONG position) { return (short)((position % 2000) * 16 - 16000); }

struct Program {
    volatile LONG blocks = 0;
    volatile LONG bad = 0;
};

LONG CALLBACK render(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG, DWORD,
                     double, LONGLONG position, LONG frames, void*, LONG)
{
    Program* p = reinterpret_cast<Program*>(user);
    if (code != YQRC_RENDERBUS)
        return 0;
    if (!buffer || !format || format->nChannels != 2 || format->wBitsPerSample != 16 || frames <= 0) {
        InterlockedIncrement(&p->bad);
        return YQRENDER_SILENCE;
    }
    short* out = static_cast<short*>(buffer);
    for (LONG i = 0; i < frames; i++) {
        out[2 * i] = leftAt(position + i);
        out[2 * i + 1] = (short)-leftAt(position + i);
    }
    InterlockedIncrement(&p->blocks);
    return frames;
}

WAVEFORMATEX pcm16(WORD channels)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = (WORD)(channels * 2);
    f.nAvgBytesPerSec = kRate * f.nBlockAlign;
    return f;
}

class MixerOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
        ASSERT_LE(0, initMixerLayout(m, 2, 2, 1));
        DWORD buses = 0;
        m->CountBuses(&buses);
        if (buses == 0)
            GTEST_SKIP() << "no output device to build the stereo bus on";
        if (!levelsBeforeRender.empty()) {
            // Set on the bus before the mixer has its render source.
            IMixerNode* bus = nullptr;
            ASSERT_EQ(S_OK, m->GetNode(&bus, 1, 0));
            ASSERT_EQ(S_OK, bus->SetChannelLevels(levelsBeforeRender.data()));
            double kept[2] = {};
            EXPECT_EQ(S_OK, bus->GetChannelLevels(kept));
            EXPECT_EQ(levelsBeforeRender[0], kept[0]);
            EXPECT_EQ(levelsBeforeRender[1], kept[1]);
            bus->Release();
        }
        DWORD tag = WAVE_FORMAT_PCM, bits = 16;
        m->SetProperty(16, &tag);
        m->SetProperty(17, &bits);
        WAVEFORMATEX f = pcm16(2);
        ASSERT_EQ(S_OK, m->BeginOfflineRender(render, &f, reinterpret_cast<DWORD_PTR>(&program), 0xFFFFFFFF));
        EXPECT_EQ(2, f.nChannels);
        DWORD status = 0;
        m->GetStatus(&status);
        EXPECT_TRUE(status & YQMX_OFFLINE);
        ASSERT_EQ(S_OK, m->PrepareStreams(0));
        ASSERT_EQ(S_OK, m->OpenStreams(0));
        ASSERT_EQ(S_OK, m->PreparePlay(0));
        ASSERT_EQ(S_OK, m->StartPlay(0));
    }
    void TearDown() override
    {
        if (!m)
            return;
        m->StopPlay();
        m->CloseStreams();
        m->UnprepareStreams();
        EXPECT_EQ(S_OK, m->EndOfflineRender());
        DWORD status = 0;
        m->GetStatus(&status);
        EXPECT_FALSE(status & YQMX_OFFLINE);
        EXPECT_EQ(0u, m->Release());
        EXPECT_EQ(0, program.bad);
    }
    IStream* stream(LONG output, DWORD flags, WORD channels)
    {
        IStream* s = nullptr;
        WAVEFORMATEX f = pcm16(channels);
        EXPECT_EQ(S_OK, m->CreateRenderStream(&s, output, flags, 0, 10000000, render, &f, 0));
        return s;
    }
    IYQMixer* m = nullptr;
    Program program;
    std::vector<double> levelsBeforeRender;
};

// The same mixer with its bus at half level from before the render source.
class MixerOfflineBusLevel : public MixerOffline {
protected:
    void SetUp() override
    {
        levelsBeforeRender = {0.5, 0.5};
        MixerOffline::SetUp();
    }
};

TEST_F(MixerOffline, TheWholeMixIsReadInPiecesToItsEnd)
{
    IStream* s = stream(-1, 0, 2);
    ASSERT_NE(nullptr, s);
    std::vector<short> all;
    std::vector<short> buf(100000 / 2);
    ULONG got = 0;
    ASSERT_EQ(S_OK, s->Read(buf.data(), 100000, &got));
    EXPECT_EQ(100000u, got); // 25,000 frames
    all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
    ASSERT_EQ(S_OK, s->Read(buf.data(), 100000, &got));
    EXPECT_EQ(19100u * 4, got); // the rest of the second
    all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
    EXPECT_EQ(kEndOfStream, s->Read(buf.data(), 100000, &got));
    EXPECT_EQ(0u, got);
    ASSERT_EQ((size_t)kRate * 2, all.size());
    int wrong = 0;
    for (LONGLONG i = 0; i < (LONGLONG)kRate; i++)
        if (all[2 * i] != leftAt(i) || all[2 * i + 1] != (short)-leftAt(i))
            wrong++;
    EXPECT_EQ(0, wrong);
    EXPECT_GT(program.blocks, 0);
    s->Release();
}

TEST_F(MixerOffline, OneChannelOfABusAsAMonoStream)
{
    // Bus 0, left channel, moved to the stream's start before the first read.
    IStream* s = stream(0, 0x10000001, 1);
    ASSERT_NE(nullptr, s);
    std::vector<short> buf(kRate);
    ULONG got = 0;
    ASSERT_EQ(S_OK, s->Read(buf.data(), kRate * 2, &got));
    ASSERT_EQ(kRate * 2, got);
    int wrong = 0;
    for (LONGLONG i = 0; i < (LONGLONG)kRate; i++)
        if (buf[i] != leftAt(i))
            wrong++;
    EXPECT_EQ(0, wrong);
    s->Release();

    // The right channel of the same bus.
    s = stream(0, 0x10000002, 1);
    ASSERT_EQ(S_OK, s->Read(buf.data(), 2000, &got));
    ASSERT_EQ(2000u, got);
    EXPECT_EQ((short)-leftAt(0), buf[0]);
    EXPECT_EQ((short)-leftAt(999), buf[999]);
    s->Release();
}

TEST_F(MixerOffline, SeekToTheEndEndsTheStream)
{
    IStream* s = stream(-1, 0, 2);
    ASSERT_NE(nullptr, s);
    LARGE_INTEGER zero{};
    ULARGE_INTEGER at{};
    ASSERT_EQ(S_OK, s->Seek(zero, STREAM_SEEK_END, &at));
    EXPECT_EQ((ULONGLONG)kRate * 4, at.QuadPart);
    short buf[64];
    ULONG got = 1;
    EXPECT_EQ(kEndOfStream, s->Read(buf, sizeof buf, &got));
    EXPECT_EQ(0u, got);
    LARGE_INTEGER back{};
    back.QuadPart = 4000;
    ASSERT_EQ(S_OK, s->Seek(back, STREAM_SEEK_SET, &at));
    EXPECT_EQ(4000u, at.QuadPart);
    EXPECT_EQ(E_NOTIMPL, s->Write(buf, 4, nullptr));
    s->Release();
}

TEST(MixerOfflineSetUp, LayoutsWithoutAnOfflineSetUpAreRefused)
{
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    ASSERT_LE(0, initMixerLayout(m, 8, 2, 1)); // the hardware layout: device ports only
    WAVEFORMATEX f = pcm16(2);
    EXPECT_EQ(E_UNEXPECTED, m->BeginOfflineRender(render, &f, 0, 1));
    DWORD status = 0;
    m->GetStatus(&status);
    EXPECT_FALSE(status & YQMX_OFFLINE);
    EXPECT_EQ(S_OK, m->EndOfflineRender());
    EXPECT_EQ(0u, m->Release());
}

} // namespace

TEST_F(MixerOfflineBusLevel, TheMixCarriesTheRenderAtHalfLevel)
{
    IStream* s = stream(-1, 0, 2);
    ASSERT_NE(nullptr, s);
    std::vector<short> mix(2 * 4000);
    ULONG got = 0;
    ASSERT_EQ(S_OK, s->Read(mix.data(), (ULONG)mix.size() * 2, &got));
    ASSERT_EQ(mix.size() * 2, got);
    int worst = 0;
    for (LONGLONG i = 0; i < 4000; i++) {
        worst = std::max(worst, std::abs(mix[2 * i] - leftAt(i) / 2));
        worst = std::max(worst, std::abs(mix[2 * i + 1] + leftAt(i) / 2));
    }
    EXPECT_LE(worst, 1);
    s->Release();
}

// The bus level set before the render source is applied: the whole mix
// carries the program's render at half level.  The Windows half of
// tests/kernel/interop/mixer_buslevel_test.py, which measures the level
// with numpy; here only the mix's length and that it is not the render
// itself are checked.
TEST_F(MixerOfflineBusLevel, DISABLED_WritesTheMixAndTheRender)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from mixer_buslevel_test.py";
    IStream* s = stream(-1, 0, 2);
    ASSERT_NE(nullptr, s);
    std::vector<short> mix(kRate * 2);
    ULONG got = 0, total = 0;
    while (total < mix.size() * 2 && SUCCEEDED(s->Read((BYTE*)mix.data() + total, (ULONG)(mix.size() * 2 - total), &got)) &&
           got > 0)
        total += got;
    s->Release();
    ASSERT_EQ(mix.size() * 2, total);
    std::vector<short> render(kRate * 2);
    for (LONGLONG i = 0; i < (LONGLONG)kRate; i++) {
        render[2 * i] = leftAt(i);
        render[2 * i + 1] = (short)-leftAt(i);
    }
    EXPECT_NE(mix, render);
    for (const char* name : {"mix.raw", "render.raw"}) {
        FILE* f = fopen((out + "\\" + name).c_str(), "wb");
        ASSERT_NE(nullptr, f);
        const std::vector<short>& v = name[0] == 'm' ? mix : render;
        fwrite(v.data(), 2, v.size(), f);
        fclose(f);
    }
}
