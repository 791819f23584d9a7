// Effect chains on buses and assignable effects, through the mixer that the
// mixer manager builds for the transport: the program renders 440 Hz into
// bus A, 660 Hz into bus B and a send of bus A at half level into an
// assignable effect that returns into bus A; bus B runs a gain-0.5 plug-in.
// The offline render streams of the mix and of each bus are what the
// interop script judges with numpy (tests/kernel/interop/buschain_test.py);
// the tests here check the routing, the chain and the effect's life.
#include <windows.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talunk/mixer.h"
#include "talunk/mixermanager.h"
#include "pluginhost_fixture.h"
#include "process_counts.h"
#include "test_paths.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Program {
    volatile LONG bad = 0;
    volatile LONG busBlocks = 0;
    volatile LONG effectBlocks = 0;
};

// Left the tone at 0.5, right the tone at 0.25: mono folds them visibly.
void tone(float* out, LONG frames, LONGLONG position, double hz, double level)
{
    for (LONG i = 0; i < frames; ++i) {
        const double v = level * 0.5 * sin(2 * kPi * hz * (double)(position + i) / kRate);
        out[2 * i] = (float)v;
        out[2 * i + 1] = (float)(v * 0.5);
    }
}

LONG CALLBACK render(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG index,
                     DWORD, double, LONGLONG position, LONG frames, void*, LONG)
{
    Program* p = reinterpret_cast<Program*>(user);
    if (code != YQRC_RENDERBUS && code != YQRC_RENDEREFFECT)
        return 0;
    if (!buffer || !format || format->wFormatTag != WAVE_FORMAT_IEEE_FLOAT || format->nChannels != 2 ||
        frames <= 0) {
        InterlockedIncrement(&p->bad);
        return YQRENDER_SILENCE;
    }
    float* out = static_cast<float*>(buffer);
    if (code == YQRC_RENDEREFFECT) {
        // The send of bus A after its fader, at level 0.5.
        InterlockedIncrement(&p->effectBlocks);
        tone(out, frames, position, 440.0, 0.5);
        return frames;
    }
    InterlockedIncrement(&p->busBlocks);
    if (index == 0)
        tone(out, frames, position, 440.0, 1.0);
    else if (index == 1)
        tone(out, frames, position, 660.0, 1.0);
    else
        return YQRENDER_SILENCE;
    return frames;
}

WAVEFORMATEX float32(WORD channels)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = channels;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 32;
    f.nBlockAlign = (WORD)(channels * 4);
    f.nAvgBytesPerSec = kRate * f.nBlockAlign;
    return f;
}

// What a scenario changes before the render.
struct Scenario {
    const char* name;
    bool muteB;
    bool monoA;
    double levelB;   // bus B's channel levels (applied before its chain)
    bool effect;     // the assignable effect exists
};

class BusChains : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_TEST_FILTERS();
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
        DWORD period = 4;
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0xFF000000, nullptr, 0));
        ASSERT_EQ(S_OK, t->GetInterface(IID_IYQMixerManager, reinterpret_cast<void**>(&manager)));
        ASSERT_LE(0, manager->GetMixer(&m, 1, 2, 2));
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(S_OK, t->SetMixer(m));
        // The program numbers its buses (property 50), as it shows them.
        IEnumMixerNodes* nodes = nullptr;
        ASSERT_EQ(S_OK, m->EnumNodes(&nodes));
        IMixerNode* node = nullptr;
        LONG index = 0;
        while (nodes->Next(1, &node, nullptr) == S_OK && node) {
            DWORD kind = 0;
            node->GetProperty(YQNP_KIND, &kind);
            if (kind == YQNK_BUS && index < 2) {
                node->SetProperty(YQNP_INDEX, &index);
                buses[index++] = node;
            } else {
                node->Release();
            }
            node = nullptr;
        }
        nodes->Release();
        ASSERT_EQ(2, index) << "the layout has two buses";
        DWORD tag = WAVE_FORMAT_IEEE_FLOAT, bits = 32;
        ASSERT_EQ(S_OK, m->SetProperty(YQMXP_CALLBACKTAG, &tag));
        ASSERT_EQ(S_OK, m->SetProperty(YQMXP_CALLBACKBITS, &bits));
    }
    void TearDown() override
    {
        for (IMixerNode*& b : buses)
            if (b) {
                b->Release();
                b = nullptr;
            }
        if (m)
            m->Release();
        if (manager)
            manager->Release();
        if (t) {
            t->Close();
            EXPECT_EQ(0u, t->Release());
        }
        EXPECT_EQ(0, program.bad);
    }
    // Bus B's chain: the float test plug-in at gain 0.5.
    void gainOnBusB()
    {
        IUnknown* unknown = nullptr;
        ASSERT_EQ(S_OK, buses[1]->GetGraph(&unknown));
        IYQGraph* graph = nullptr;
        ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IYQGraph, (void**)&graph));
        unknown->Release();
        IYQFilterWrapper* w = nullptr;
        ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"gain", &w));
        ITalunTestGain* gain = pluginhost::gainOf(w);
        ASSERT_NE(nullptr, gain);
        gain->SetGain(0.5f);
        gain->Release();
        w->Release();
        graph->Release();
    }
    void apply(const Scenario& s)
    {
        gainOnBusB();
        double levels[2] = {s.levelB, s.levelB};
        ASSERT_EQ(S_OK, buses[1]->SetChannelLevels(levels));
        if (s.muteB) {
            ASSERT_EQ(S_OK, buses[1]->SetMute(TRUE));
        }
        if (s.monoA)
            buses[0]->SetMono(TRUE);
        if (s.effect) {
            ASSERT_EQ(S_OK, m->CreateEffect(0, 0));
        }
    }
    // The nodes take the render format for an offline render: a chain
    // edited now is built for it.
    void beginOffline()
    {
        WAVEFORMATEX f = float32(2);
        ASSERT_EQ(S_OK, m->BeginOfflineRender(render, &f, reinterpret_cast<DWORD_PTR>(&program), 0xFFFFFFFF));
    }
    // The mix (-1) and each bus (0, 1) rendered offline, 1 s each.
    void renderStreams(std::vector<float> out[3])
    {
        ASSERT_EQ(S_OK, m->PrepareStreams(0));
        ASSERT_EQ(S_OK, m->OpenStreams(0));
        ASSERT_EQ(S_OK, m->PreparePlay(0));
        ASSERT_EQ(S_OK, m->StartPlay(0));
        const LONG outputs[3] = {-1, 0, 1};
        for (int i = 0; i < 3; ++i) {
            IStream* s = nullptr;
            WAVEFORMATEX sf = float32(2);
            ASSERT_EQ(S_OK, m->CreateRenderStream(&s, outputs[i], 0x10000000, 0, 10000000, render, &sf, 0));
            out[i].assign(kRate * 2, 0.0f);
            ULONG total = 0, got = 0;
            const ULONG want = (ULONG)(out[i].size() * sizeof(float));
            while (total < want && SUCCEEDED(s->Read((BYTE*)out[i].data() + total, want - total, &got)) && got)
                total += got;
            s->Release();
            EXPECT_EQ(want, total) << "output " << outputs[i];
        }
        m->StopPlay();
        m->CloseStreams();
        m->UnprepareStreams();
        EXPECT_EQ(S_OK, m->EndOfflineRender());
    }

    IYQTransport* t = nullptr;
    IYQMixerManager* manager = nullptr;
    IYQMixer* m = nullptr;
    IMixerNode* buses[2] = {};
    Program program;
};

const Scenario kSetups[] = {
    {"plain", false, false, 1.0, true},
    {"levelB", false, false, 0.8, true},
    {"muteB", true, false, 1.0, true},
    {"monoA", false, true, 1.0, true},
    {"noeffect", false, false, 1.0, false},
};

double peak(const std::vector<float>& v, int channel)
{
    double p = 0;
    for (size_t i = channel; i < v.size(); i += 2)
        p = fabs(v[i]) > p ? fabs(v[i]) : p;
    return p;
}

}  // namespace

// Writes every scenario's three streams for the numpy judge.
TEST_F(BusChains, DISABLED_WritesTheStreams)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from buschain_test.py";
    const char* which = getenv("TALUN_BUSCHAIN_SETUP");
    const Scenario* s = nullptr;
    for (const Scenario& c : kSetups)
        if (which && strcmp(which, c.name) == 0)
            s = &c;
    ASSERT_NE(nullptr, s) << "TALUN_BUSCHAIN_SETUP names a scenario";
    beginOffline();
    apply(*s);
    std::vector<float> streams[3];
    renderStreams(streams);
    const char* names[3] = {"mix", "bus0", "bus1"};
    for (int i = 0; i < 3; ++i) {
        FILE* f = fopen((out + "\\" + s->name + "_" + names[i] + ".f32").c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(streams[i].data(), sizeof(float), streams[i].size(), f);
        fclose(f);
    }
}

// The chain halves bus B and the effect returns into bus A: the peaks of the
// streams show both, and the program was asked for the effect's send.
TEST_F(BusChains, TheChainAndTheEffectShapeTheBuses)
{
    beginOffline();
    apply(kSetups[0]);
    LONG source = -2;
    EXPECT_EQ(S_OK, m->GetEffectSource(0, &source));
    EXPECT_EQ(0, source);
    std::vector<float> streams[3];
    renderStreams(streams);
    EXPECT_GT(program.effectBlocks, 0);
    // Bus A: 0.5 + 0.25 from the effect; bus B: 0.5 through the gain of 0.5.
    EXPECT_NEAR(0.75, peak(streams[1], 0), 1e-3);
    EXPECT_NEAR(0.25, peak(streams[2], 0), 1e-3);
    EXPECT_NEAR(0.125, peak(streams[2], 1), 1e-3);
}

// The effect's input levels scale what it takes in, so its return into bus A
// drops from 0.25 to 0.125; the levels read back as set.
TEST_F(BusChains, EffectInputLevelsScaleTheReturn)
{
    beginOffline();
    apply(kSetups[0]);
    IMixerNode* fx = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&fx, 4, 0));
    EXPECT_EQ(E_POINTER, fx->SetChannelLevelsB(nullptr));
    const double half[2] = {0.5, 0.5};
    EXPECT_EQ(S_OK, fx->SetChannelLevelsB(half));
    double back[2] = {};
    EXPECT_EQ(S_OK, fx->GetChannelLevelsB(back));
    EXPECT_EQ(0.5, back[0]);
    EXPECT_EQ(0.5, back[1]);
    fx->Release();
    std::vector<float> streams[3];
    renderStreams(streams);
    EXPECT_NEAR(0.625, peak(streams[1], 0), 1e-3);
    EXPECT_NEAR(0.25, peak(streams[2], 0), 1e-3);
}

TEST_F(BusChains, EffectRoutingOperations)
{
    EXPECT_EQ(E_POINTER, m->GetEffectSource(0, nullptr));
    LONG source = 7;
    EXPECT_EQ(S_FALSE, m->GetEffectSource(3, &source));  // no such effect
    ASSERT_EQ(S_OK, m->CreateEffect(0, 1));
    EXPECT_EQ(S_OK, m->GetEffectSource(0, &source));
    EXPECT_EQ(1, source);
    // A bus number that matches no bus leaves the effect unassigned.
    EXPECT_EQ(S_OK, m->SetEffectSource(0, 9));
    EXPECT_EQ(S_FALSE, m->GetEffectSource(0, &source));
    EXPECT_EQ(S_OK, m->SetEffectSource(0, 0));
    EXPECT_EQ(S_OK, m->GetEffectSource(0, &source));
    EXPECT_EQ(0, source);
    IMixerNode* fx = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&fx, 4, 0));
    DWORD kind = 0, number = 0;
    fx->GetProperty(YQNP_KIND, &kind);
    fx->GetProperty(YQNP_BUSNUMBER, &number);
    EXPECT_EQ((DWORD)YQNK_EFFECT, kind);
    EXPECT_EQ((DWORD)-3, number);
    char name[16] = {};
    fx->GetName(name, sizeof name);
    EXPECT_STREQ("FX", name);
    IUnknown* graph = nullptr;
    EXPECT_EQ(S_OK, fx->GetGraph(&graph));  // an effect always has its chain
    ASSERT_NE(nullptr, graph);
    graph->Release();
    EXPECT_EQ(E_NOTIMPL, fx->SetMuteB(TRUE));
    // Deleting the assigned bus leaves the effect on bus 0 (here: none is
    // left with index 0 once bus A goes).
    DWORD id = 0;
    buses[0]->GetProperty(YQNP_ID, &id);
    EXPECT_EQ(S_OK, m->DeleteNode((LONG)id));
    EXPECT_EQ(S_FALSE, m->GetEffectSource(0, &source));
    DWORD fxId = 0;
    fx->GetProperty(YQNP_ID, &fxId);
    fx->Release();
    EXPECT_EQ(S_OK, m->DeleteNode((LONG)fxId));
    EXPECT_EQ(E_NOINTERFACE, m->GetNode(&fx, 4, 0));
}

// A chain that cannot be loaded keeps the old chain and answers the loader's
// error; a truncated image is refused.
TEST_F(BusChains, LoadGraphRefusesBadImages)
{
    beginOffline();
    ASSERT_EQ(S_OK, m->CreateEffect(0, 0));
    IMixerNode* fx = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&fx, 4, 0));
    IUnknown* before = nullptr;
    ASSERT_EQ(S_OK, fx->GetGraph(&before));
    const BYTE shortImage[2] = {1, 2};
    EXPECT_EQ(E_INVALIDARG, fx->LoadGraph(shortImage, sizeof shortImage));
    BYTE lying[16] = {0xFF, 0xFF, 0, 0};  // claims 65535 bytes
    EXPECT_TRUE(FAILED(fx->LoadGraph(lying, sizeof lying)));
    IUnknown* after = nullptr;
    ASSERT_EQ(S_OK, fx->GetGraph(&after));
    EXPECT_EQ(before, after);
    after->Release();
    // A good image replaces the chain.
    IYQGraph* g = nullptr;
    ASSERT_EQ(S_OK, before->QueryInterface(IID_IYQGraph, (void**)&g));
    IYQFilterWrapper* w = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, L"gain", &w));
    w->Release();
    void* image = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, YqGraph_SaveToMem(g, &image, &size));
    g->Release();
    EXPECT_EQ(S_OK, fx->LoadGraph((const BYTE*)image, size));
    GlobalFree(GlobalHandle(image));
    ASSERT_EQ(S_OK, fx->GetGraph(&after));
    EXPECT_EQ(S_OK, m->EndOfflineRender());
    EXPECT_NE(before, after);
    IYQGraph* loaded = nullptr;
    ASSERT_EQ(S_OK, after->QueryInterface(IID_IYQGraph, (void**)&loaded));
    LONG count = 0;
    loaded->GetParam(YQGRAPH_PARAM_COUNT, &count);
    EXPECT_EQ(1, count);
    loaded->Release();
    after->Release();
    before->Release();
    fx->Release();
}

// Creating, running and deleting an assignable effect again and again
// leaves the handles and threads as they were.
TEST_F(BusChains, EffectCyclesLeaveNothingBehind)
{
    WAVEFORMATEX f = float32(2);
    auto cycle = [&] {
        ASSERT_EQ(S_OK, m->BeginOfflineRender(render, &f, reinterpret_cast<DWORD_PTR>(&program), 0xFFFFFFFF));
        ASSERT_EQ(S_OK, m->CreateEffect(0, 0));
        ASSERT_EQ(S_OK, m->PrepareStreams(0));
        ASSERT_EQ(S_OK, m->OpenStreams(0));
        ASSERT_EQ(S_OK, m->PreparePlay(0));
        ASSERT_EQ(S_OK, m->StartPlay(0));
        IStream* s = nullptr;
        WAVEFORMATEX sf = float32(2);
        ASSERT_EQ(S_OK, m->CreateRenderStream(&s, 0, 0x10000000, 0, 1000000, render, &sf, 0));
        std::vector<float> block(4410 * 2);
        ULONG got = 0;
        EXPECT_EQ(S_OK, s->Read(block.data(), (ULONG)(block.size() * 4), &got));
        s->Release();
        m->StopPlay();
        m->CloseStreams();
        m->UnprepareStreams();
        EXPECT_EQ(S_OK, m->EndOfflineRender());
        IMixerNode* fx = nullptr;
        ASSERT_EQ(S_OK, m->GetNode(&fx, 4, 0));
        DWORD id = 0;
        fx->GetProperty(YQNP_ID, &id);
        fx->Release();
        ASSERT_EQ(S_OK, m->DeleteNode((LONG)id));
    };
    cycle();  // the first run makes what stays (plug-in host state, pools)
    const int handles = openHandleCount();
    const int threads = threadCount();
    const LONG effectBlocks = program.effectBlocks;
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i)
        cycle();
    EXPECT_GT(program.effectBlocks, effectBlocks);
    EXPECT_LE(openHandleCount(), handles);
    EXPECT_LE(threadCount(), threads);
}

// The Windows half of the live comparison in buschain_test.py: the "plain"
// scenario played through the device port's render thread into the sound
// system for 2 s, then rendered offline; the meters read while it plays.
TEST_F(BusChains, DISABLED_PlaysTheMixToTheSink)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from buschain_test.py";
    WAVEFORMATEX f = float32(2);
    ASSERT_EQ(S_OK, m->SetRenderCallback(render, &f, reinterpret_cast<DWORD_PTR>(&program)));
    apply(kSetups[0]);
    for (IMixerNode* b : buses)
        b->EnableMeter(TRUE);
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    // The meters at the position heard, over a second of the tones.
    float peakA = 0, peakB = 0;
    const DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 2000) {
        Sleep(50);
        if (GetTickCount() - t0 < 500)
            continue;
        LONGLONG pos = 0;
        m->GetPosition(&pos);
        float peaks[2] = {};
        DWORD clips[2] = {};
        if (buses[0]->ReadMeter(pos, peaks, clips) == S_OK && peaks[0] > peakA)
            peakA = peaks[0];
        if (buses[1]->ReadMeter(pos, peaks, clips) == S_OK && peaks[0] > peakB)
            peakB = peaks[0];
    }
    EXPECT_EQ(S_OK, m->StopPlay());
    m->CloseStreams();
    m->UnprepareStreams();
    EXPECT_GT(program.effectBlocks, 0);
    // Within 0.5 dB of the peaks the tones have on each bus.
    EXPECT_NEAR(0.0, 20 * log10(peakA / 0.75), 0.5) << "bus A peak " << peakA;
    EXPECT_NEAR(0.0, 20 * log10(peakB / 0.25), 0.5) << "bus B peak " << peakB;
    ASSERT_EQ(S_OK, m->ClearRenderCallback());
    beginOffline();
    std::vector<float> streams[3];
    renderStreams(streams);
    FILE* file = fopen((out + "\\live_offline_mix.f32").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(streams[0].data(), sizeof(float), streams[0].size(), file);
    fclose(file);
}
