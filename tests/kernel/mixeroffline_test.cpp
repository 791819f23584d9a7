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

// The four stages that start the offline render at the project's start.
void startAtZero(IYQMixer* m)
{
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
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
        ASSERT_NO_FATAL_FAILURE(startAtZero(m));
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

namespace {

// Three buses of a multi-stereo mixer, told apart by their bus numbers:
// bus 0 renders a steady 1000, bus 1 a steady 2000, bus 2 silence.
LONG busNumberOf(IUnknown* node)
{
    DWORD n = (DWORD)-1;
    if (node)
        static_cast<IMixerNode*>(node)->GetProperty(YQNP_BUSNUMBER, &n);
    return (LONG)n;
}

LONG CALLBACK renderByBus(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer,
                          LONG, DWORD, double, LONGLONG, LONG frames, void*, LONG)
{
    if (code != YQRC_RENDERBUS)
        return 0;
    InterlockedIncrement(&reinterpret_cast<Program*>(user)->blocks);
    const LONG bus = busNumberOf(caller);
    if (!buffer || !format || format->wBitsPerSample != 16 || frames <= 0 || bus < 0 || bus > 1)
        return YQRENDER_SILENCE;
    const short v = bus == 0 ? 1000 : 2000;
    short* out = static_cast<short*>(buffer);
    for (LONG i = 0; i < frames * format->nChannels; i++)
        out[i] = v;
    return frames;
}

struct LiveCase {
    const char* name;
    bool liveFirst;  // the program's live set-up is attached before the offline render
};

class MixerOfflineAfterLive : public ::testing::TestWithParam<LiveCase> {};

}  // namespace

// The program attaches its live render callback (in its 32-bit float
// format, with the preview output the mixer manager gives every mixer) at
// start-up and renders offline later with the same callback: the mix of the
// offline render is bus 0 plus bus 1 at the half level set on it, whether or
// not the live set-up came first.
TEST_P(MixerOfflineAfterLive, TheMixIsTheBusesAtTheirLevels)
{
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    ASSERT_LE(0, initMixerLayout(m, 1, 2, 3));
    DWORD buses = 0;
    m->CountBuses(&buses);
    ASSERT_GE(buses, 2u) << "the layout's buses on the test machine's output device";
    // Every bus to the first device port (id 0), whatever devices there are.
    const LONG firstPort[3] = {0, 0, 0};
    ASSERT_EQ(S_OK, m->SetBusOutputs(firstPort, 3));
    // The mixer manager gives every mixer its preview output.
    ASSERT_LE(0, m->SetPreviewOutput(0));
    Program program;
    // The program's live format: 32-bit float.
    WAVEFORMATEX f = pcm16(2);
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.wBitsPerSample = 32;
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = kRate * 8;
    if (GetParam().liveFirst) {
        ASSERT_LE(0, m->SetRenderCallback(renderByBus, &f, reinterpret_cast<DWORD_PTR>(&program)));
    }
    IEnumMixerNodes* nodes = nullptr;
    ASSERT_EQ(S_OK, m->EnumNodes(&nodes));
    IMixerNode* node = nullptr;
    ULONG got = 0;
    int levelled = 0;
    const double half[2] = {0.5, 0.5};
    while (nodes->Next(1, &node, &got) == S_OK && got == 1) {
        DWORD kind = 0;
        node->GetProperty(YQNP_KIND, &kind);
        if (kind == YQNK_BUS && busNumberOf(node) == 1) {
            EXPECT_EQ(S_OK, node->SetChannelLevels(half));
            ++levelled;
        }
        node->Release();
    }
    nodes->Release();
    ASSERT_EQ(1, levelled) << "bus B";

    f = pcm16(2);
    ASSERT_EQ(S_OK, m->BeginOfflineRender(renderByBus, &f, reinterpret_cast<DWORD_PTR>(&program), 0xFFFFFFFF));
    ASSERT_NO_FATAL_FAILURE(startAtZero(m));
    IStream* s = nullptr;
    WAVEFORMATEX sf = pcm16(2);
    ASSERT_EQ(S_OK, m->CreateRenderStream(&s, -1, 0, 0, 20000000, renderByBus, &sf, 0));
    std::vector<short> mix(2 * 2 * kRate);
    ULONG total = 0;
    while (total < mix.size() * 2 &&
           s->Read(reinterpret_cast<BYTE*>(mix.data()) + total, 8192, &got) == S_OK && got > 0)
        total += got;
    s->Release();
    EXPECT_EQ(mix.size() * 2, total);
    LONG wrong = 0;
    for (size_t i = 0; i < total / 2; i++)
        if (std::abs(mix[i] - 2000) > 1)
            wrong++;
    EXPECT_EQ(0, wrong) << "first sample " << mix[0] << ", bus 0 + half of bus 1 is 2000";
    EXPECT_GT(program.blocks, 0);

    m->StopPlay();
    m->CloseStreams();
    m->UnprepareStreams();
    EXPECT_EQ(S_OK, m->EndOfflineRender());
    if (GetParam().liveFirst) {
        EXPECT_EQ(S_OK, m->ClearRenderCallback());
    }
    EXPECT_EQ(0u, m->Release());
}

INSTANTIATE_TEST_SUITE_P(LiveSetUp, MixerOfflineAfterLive,
                         ::testing::Values(LiveCase{"OfflineOnly", false}, LiveCase{"LiveFirst", true}),
                         [](const ::testing::TestParamInfo<LiveCase>& info) { return info.param.name; });
