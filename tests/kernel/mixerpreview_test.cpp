// The mixer's preview: the preview port that SetPreviewOutput binds to an
// output, its stages beside and without the timeline on the machine's wave
// output, its position and meter, the transport's preview run, and a
// preview source that fails.  The Windows half of mixer_preview_test.py
// plays a 440 Hz timeline and a 660 Hz preview into the sound device's file
// sink.  These suites share the one sound card.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "talunk.h"
#include "mixersetup.h"
#include "talunk/mixer.h"
#include "talunk/transport.h"
#include "test_paths.h"
#include "test_waveformat.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTimelineHz = 440.0, kPreviewHz = 660.0;
constexpr double kTimelineLevel = 0.25, kPreviewLevel = 0.5;
constexpr LONGLONG kSecond = 10000000;

// The program: the timeline (code 16) renders a 440 Hz sine, the preview
// (code 19) a 660 Hz sine, both by sample position; it counts the blocks
// of each and can be told to fail the preview's requests.
struct Program {
    volatile LONG timelineBlocks = 0;
    volatile LONG previewBlocks = 0;
    volatile LONG badRequests = 0;
    volatile LONG failPreview = 0;
    std::mutex lock;
    std::vector<DWORD> notices;   // the codes other than render requests
    std::vector<DWORD> noticesCopy()
    {
        std::lock_guard<std::mutex> g(lock);
        return notices;
    }
};

LONG renderSine(void* buffer, const WAVEFORMATEX* format, LONGLONG position, LONG frames, double hz, double level)
{
    short* out = static_cast<short*>(buffer);
    for (LONG i = 0; i < frames; ++i) {
        const double t = (double)(position + i) / kRate;
        const short s = (short)lrint(level * 32767.0 * sin(2.0 * M_PI * hz * t));
        for (int c = 0; c < format->nChannels; ++c)
            out[i * format->nChannels + c] = s;
    }
    return frames;
}

LONG CALLBACK render(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG,
                     DWORD, double, LONGLONG position, LONG frames, void*, LONG)
{
    Program* p = reinterpret_cast<Program*>(user);
    if (code != YQRC_RENDERBUS && code != YQRC_RENDERPREVIEW) {
        std::lock_guard<std::mutex> g(p->lock);
        p->notices.push_back(code);
        return 0;
    }
    if (!buffer || !format || format->wBitsPerSample != 16 || frames <= 0 || position < 0) {
        InterlockedIncrement(&p->badRequests);
        return YQRENDER_SILENCE;
    }
    if (code == YQRC_RENDERPREVIEW) {
        if (p->failPreview)
            return YQRENDER_ABORT;
        InterlockedIncrement(&p->previewBlocks);
        return renderSine(buffer, format, position, frames, kPreviewHz, kPreviewLevel);
    }
    InterlockedIncrement(&p->timelineBlocks);
    return renderSine(buffer, format, position, frames, kTimelineHz, kTimelineLevel);
}

bool waitUntil(const std::function<bool()>& done, DWORD ms)
{
    const DWORD t0 = GetTickCount();
    while (!done()) {
        if (GetTickCount() - t0 > ms)
            return false;
        Sleep(10);
    }
    return true;
}

DWORD status(IYQMixer* m)
{
    DWORD s = 0;
    m->GetStatus(&s);
    return s;
}

LONG propertyOf(IMixerNode* node, DWORD id)
{
    LONG v = -1;
    node->GetProperty(id, &v);
    return v;
}

// The node of the mixer whose kind is the given one (with a reference), or null.
IMixerNode* nodeOfKind(IYQMixer* m, DWORD kind)
{
    IEnumMixerNodes* nodes = nullptr;
    if (FAILED(m->EnumNodes(&nodes)) || !nodes)
        return nullptr;
    IMixerNode* found = nullptr;
    IMixerNode* node = nullptr;
    ULONG got = 0;
    while (!found && nodes->Next(1, &node, &got) == S_OK && node) {
        if ((DWORD)propertyOf(node, YQNP_KIND) == kind)
            found = node;
        else
            node->Release();
        node = nullptr;
    }
    nodes->Release();
    return found;
}

// A mixer of the default layout (its first output as the one bus) playing
// 16-bit stereo, with the preview on that same output.
class MixerPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
        ASSERT_EQ(S_OK, initMixerLayout(m, 0, 2, 1));
        DWORD tag = WAVE_FORMAT_PCM, bits = 16;
        m->SetProperty(16, &tag);
        m->SetProperty(17, &bits);
        WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
        ASSERT_EQ(S_OK, m->SetRenderCallback(render, &f, reinterpret_cast<DWORD_PTR>(&program)));
        output = nodeOfKind(m, YQNK_BUS);
        ASSERT_NE(nullptr, output) << "the default layout's bus is the first output";
        ASSERT_EQ(0, propertyOf(output, YQNP_ASSIGNED));
    }
    void TearDown() override
    {
        if (preview)
            preview->Release();
        if (output)
            output->Release();
        if (m) {
            m->StopPreview();
            m->ClosePreview();
            m->UnpreparePreviewPort();
            m->StopPlay();
            m->CloseStreams();
            m->UnprepareStreams();
            m->ClearRenderCallback();
            EXPECT_EQ(0u, m->Release());
        }
        EXPECT_EQ(0, program.badRequests);
    }
    void bindPreview()
    {
        ASSERT_EQ(S_OK, m->SetPreviewOutput(propertyOf(output, YQNP_ID)));
        preview = nodeOfKind(m, YQNK_PREVIEW);
        ASSERT_NE(nullptr, preview);
    }
    void startPreview(LONGLONG at)
    {
        ASSERT_EQ(S_OK, m->PreparePreviewPort(at));
        ASSERT_EQ(S_OK, m->OpenPreview(0));
        ASSERT_EQ(S_OK, m->PreparePreview(at));
        ASSERT_EQ(S_OK, m->StartPreview(at));
    }
    void startTimeline()
    {
        ASSERT_EQ(S_OK, m->PrepareStreams(0));
        ASSERT_EQ(S_OK, m->OpenStreams(0));
        ASSERT_EQ(S_OK, m->PreparePlay(0));
        ASSERT_EQ(S_OK, m->StartPlay(0));
    }
    LONGLONG previewTime()
    {
        LONGLONG t = -1;
        EXPECT_EQ(S_OK, preview->GetTime(&t));
        return t;
    }
    // The preview position advances by at least the given time within a
    // generous bound, read as a host polls it.
    bool previewAdvances(LONGLONG by)
    {
        const LONGLONG from = previewTime();
        return waitUntil([&] { return previewTime() >= from + by; }, 10000);
    }

    Program program;
    IYQMixer* m = nullptr;
    IMixerNode* output = nullptr;
    IMixerNode* preview = nullptr;
};

}  // namespace

TEST_F(MixerPreview, OutputBindsOnePreviewPort)
{
    EXPECT_EQ(nullptr, nodeOfKind(m, YQNK_PREVIEW)) << "no preview port before an output is chosen";
    EXPECT_EQ(E_FAIL, m->SetPreviewOutput(12345));
    // A bus cannot carry the preview, only an output device port.
    EXPECT_EQ(E_FAIL, m->SetPreviewOutput(-1));
    bindPreview();
    EXPECT_EQ(S_FALSE, m->SetPreviewOutput(propertyOf(output, YQNP_ID))) << "a rebinding";
    IMixerNode* again = nodeOfKind(m, YQNK_PREVIEW);
    EXPECT_EQ(preview, again) << "one preview port per mixer";
    if (again)
        again->Release();

    char name[64] = {};
    EXPECT_EQ(S_OK, preview->GetName(name, sizeof name));
    EXPECT_STREQ("Preview", name);
    struct Prop {
        DWORD id;
        HRESULT get;
        LONG value;
        HRESULT set;
    } props[] = {
        {YQNP_KIND, S_OK, YQNK_PREVIEW, E_UNEXPECTED},
        {YQNP_ASSIGNED, S_OK, 1, E_UNEXPECTED},
        {YQNP_SPEAKERMASK, S_OK, 0, E_UNEXPECTED},
        {YQNP_BUSNUMBER, E_NOTIMPL, -7, E_NOTIMPL},
        {YQNP_LATENCYTIME, E_NOTIMPL, -7, E_NOTIMPL},
    };
    for (const Prop& p : props) {
        LONG v = -7;
        EXPECT_EQ(p.get, preview->GetProperty(p.id, &v)) << p.id;
        EXPECT_EQ(p.value, v) << p.id;
        LONG w = 3;
        EXPECT_EQ(p.set, preview->SetProperty(p.id, &w)) << p.id;
    }
    // Id and number are stored.
    LONG number = 42;
    EXPECT_EQ(S_OK, preview->SetProperty(YQNP_INDEX, &number));
    EXPECT_EQ(42, propertyOf(preview, YQNP_INDEX));
    // The preview port names its output's device.
    WCHAR mine[64] = {}, device[64] = {};
    EXPECT_EQ(S_OK, preview->GetProperty(YQNP_DEVICENAMEW, mine));
    EXPECT_EQ(S_OK, output->GetProperty(YQNP_DEVICENAMEW, device));
    EXPECT_EQ(0, wcscmp(mine, device));
    EXPECT_NE(0, mine[0]);
    // Never mono; solo is its own word; no graph, no position of its own.
    EXPECT_EQ(S_OK, preview->SetMono(TRUE));
    EXPECT_EQ(S_FALSE, preview->IsMono());
    EXPECT_EQ(S_FALSE, preview->IsSoloed());
    EXPECT_EQ(S_OK, preview->SetSolo(TRUE));
    EXPECT_EQ(S_OK, preview->IsSoloed());
    LONGLONG pos = 0;
    EXPECT_EQ(E_NOTIMPL, preview->GetSamplePosition(&pos));
    EXPECT_EQ(E_NOTIMPL, preview->SetPlayRate(2.0, 0));
    // Mute and the two gains are the output's preview channel's.
    EXPECT_EQ(S_FALSE, preview->IsMuted());
    EXPECT_EQ(S_OK, preview->SetMute(TRUE));
    EXPECT_EQ(S_OK, preview->IsMuted());
    EXPECT_EQ(S_OK, preview->SetMute(FALSE));
    double gains[2] = {0.5, 0.25}, back[2] = {};
    EXPECT_EQ(S_OK, preview->SetChannelLevels(gains));
    EXPECT_EQ(S_OK, preview->GetChannelLevels(back));
    EXPECT_EQ(0.5, back[0]);
    EXPECT_EQ(0.25, back[1]);
    // The preview port stays as long as the mixer.
    EXPECT_EQ(S_FALSE, m->DeleteNode(propertyOf(preview, YQNP_ID)));
    // The timeline's attachment takes the preview port along.
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status(m));
}

TEST_F(MixerPreview, StagesAnswerByWhatExists)
{
    // Without a preview port: the stages that need one fail or do nothing.
    tPLAYREGION loop = {};
    LONGLONG end = 0;
    struct Step {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT without;
    } steps[] = {
        {"PreparePreviewPort", [&] { return m->PreparePreviewPort(0); }, S_OK},
        {"OpenPreview", [&] { return m->OpenPreview(0); }, S_OK},
        {"PreparePreview", [&] { return m->PreparePreview(0); }, E_FAIL},
        {"StartPreview", [&] { return m->StartPreview(0); }, E_FAIL},
        {"StopPreview", [&] { return m->StopPreview(); }, E_FAIL},
        {"SetPreviewLoop", [&] { return m->SetPreviewLoop(-1, &loop); }, E_FAIL},
        {"GetPreviewEndPosition", [&] { return m->GetPreviewEndPosition(&end); }, E_FAIL},
        {"ClosePreview", [&] { return m->ClosePreview(); }, S_OK},
        {"UnpreparePreviewPort", [&] { return m->UnpreparePreviewPort(); }, S_OK},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.without, s.call()) << s.name;
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status(m));
    // With a preview port that is not yet open, a start is refused.
    bindPreview();
    EXPECT_EQ(E_FAIL, m->StartPreview(0));
    EXPECT_EQ(E_FAIL, m->PreparePreview(0));
    EXPECT_EQ(S_OK, m->OpenPreview(0)) << "nothing to open before the prepare";
    EXPECT_EQ(0u, status(m) & YQMX_PREVIEWOPEN);
    EXPECT_EQ(S_OK, m->SetPreviewEndPosition(3 * kSecond));
    EXPECT_EQ(S_OK, m->GetPreviewEndPosition(&end));
    EXPECT_EQ(3 * kSecond, end);
}

TEST_F(MixerPreview, PreviewPlaysAloneWithItsPositionAndMeter)
{
    bindPreview();
    ASSERT_EQ(S_OK, preview->EnableMeter(TRUE));
    startPreview(kSecond);
    const DWORD bits = YQMX_PREVIEWPREP | YQMX_PREVIEWOPEN | YQMX_PREVIEWROLLED | YQMX_PREVIEWING;
    EXPECT_EQ(bits, status(m) & bits);
    EXPECT_GT(program.previewBlocks, 0) << "the prefill rendered the preview";
    EXPECT_GE(previewTime(), kSecond);
    ASSERT_TRUE(previewAdvances(kSecond / 2)) << "the preview position follows the device";
    // The meter reads the preview's level where it is heard.
    float peaks[2] = {};
    DWORD clips[2] = {};
    ASSERT_TRUE(waitUntil(
        [&] {
            preview->ReadMeter(previewTime(), peaks, clips);
            return peaks[0] > 0.0f;
        },
        5000));
    EXPECT_NEAR(20.0 * log10(kPreviewLevel), 20.0 * log10(peaks[0]), 0.5);
    EXPECT_NEAR(20.0 * log10(kPreviewLevel), 20.0 * log10(peaks[1]), 0.5);
    // The gains scale the meter as they scale the sound.
    double half[2] = {0.5, 0.5};
    ASSERT_EQ(S_OK, preview->SetChannelLevels(half));
    preview->ReadMeter(previewTime(), peaks, clips);
    EXPECT_NEAR(20.0 * log10(kPreviewLevel * 0.5), 20.0 * log10(peaks[0] > 0 ? peaks[0] : 1e-9f), 0.5);
    EXPECT_EQ(0, program.timelineBlocks) << "no timeline plays";

    // The stop waits only for the device that the preview had alone.
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(S_OK, m->StopPreview());
    EXPECT_LT(GetTickCount() - t0, 5000u);
    EXPECT_EQ(0u, status(m) & (YQMX_PREVIEWROLLED | YQMX_PREVIEWING));
    const LONGLONG stoppedAt = previewTime();
    const LONG blocks = program.previewBlocks;
    Sleep(300);
    EXPECT_EQ(stoppedAt, previewTime()) << "a stopped preview stands still";
    EXPECT_EQ(blocks, program.previewBlocks) << "nothing renders the stopped preview";
    EXPECT_EQ(S_OK, m->ClosePreview());
    EXPECT_EQ(S_OK, m->UnpreparePreviewPort());
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status(m));
    const std::vector<DWORD> notices = program.noticesCopy();
    const std::vector<DWORD> expected = {YQRC_PREVIEWPREPARING, YQRC_PREVIEWPREPARED, YQRC_PREVIEWOPENED,
                                         YQRC_PREVIEWSTOPPED, YQRC_PREVIEWCLOSED};
    EXPECT_EQ(expected, notices);
}

TEST_F(MixerPreview, TimelineStopLeavesThePreviewRunning)
{
    bindPreview();
    startTimeline();
    ASSERT_TRUE(waitUntil([&] { return program.timelineBlocks > 2; }, 10000));
    // The preview joins the device the timeline runs.
    startPreview(0);
    ASSERT_TRUE(waitUntil([&] { return program.previewBlocks > 2; }, 10000)) << "the preview renders beside";
    ASSERT_TRUE(previewAdvances(kSecond / 4));
    const LONG timelineBefore = program.timelineBlocks;
    ASSERT_TRUE(waitUntil([&] { return program.timelineBlocks > timelineBefore + 2; }, 10000))
        << "the timeline renders beside the preview";

    const DWORD t0 = GetTickCount();
    ASSERT_EQ(S_OK, m->StopPlay());
    EXPECT_LT(GetTickCount() - t0, 5000u) << "the device plays on: nothing waits for it";
    EXPECT_EQ(0u, status(m) & (YQMX_PREROLLED | YQMX_PLAYING));
    EXPECT_EQ(YQMX_PREVIEWING, status(m) & YQMX_PREVIEWING);
    // The preview and its position run on; the timeline renders no more.
    const LONG timelineAtStop = program.timelineBlocks;
    const LONG previewAtStop = program.previewBlocks;
    ASSERT_TRUE(previewAdvances(kSecond / 2)) << "the preview position keeps running";
    EXPECT_GT(program.previewBlocks, previewAtStop + 2);
    EXPECT_LE(program.timelineBlocks, timelineAtStop + 1);
    // The timeline plays again beside the running preview.
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    ASSERT_TRUE(waitUntil([&] { return program.timelineBlocks > timelineAtStop + 2; }, 10000));
    // Now the preview stops first: the timeline keeps the device.
    const DWORD t1 = GetTickCount();
    EXPECT_EQ(S_OK, m->StopPreview());
    EXPECT_LT(GetTickCount() - t1, 5000u);
    const LONG timelineAfter = program.timelineBlocks;
    ASSERT_TRUE(waitUntil([&] { return program.timelineBlocks > timelineAfter + 2; }, 10000));
    EXPECT_EQ(S_OK, m->StopPlay());
}

TEST_F(MixerPreview, LoopRegionKeepsThePreviewInside)
{
    bindPreview();
    // A quarter second from a quarter second, looped: the preview position
    // wraps and stays inside once it reached the region.
    tPLAYREGION loop = {};
    loop.llStart = kSecond / 4;
    loop.llLength = kSecond / 4;
    loop.dwLoopLimit = (DWORD)-1;
    loop.lLoop = 1;
    EXPECT_EQ(S_FALSE, m->SetPreviewLoop(-1, &loop)) << "the preview port's answer";
    tPLAYREGION back = {};
    ASSERT_EQ(S_OK, m->GetPreviewLoop(&back));
    EXPECT_EQ(kSecond / 4, back.llStart);
    EXPECT_EQ((LONGLONG)kRate / 4, back.llLengthSamples);
    startPreview(0);
    LONGLONG previous = previewTime(), highest = previous;
    bool wrapped = false, outside = false;
    const bool done = waitUntil(
        [&] {
            const LONGLONG t = previewTime();
            wrapped = wrapped || t < previous;
            if (previous >= kSecond / 4 && (t < kSecond / 4 || t > kSecond / 2))
                outside = true;
            highest = t > highest ? t : highest;
            previous = t;
            return wrapped && program.previewBlocks > 20;
        },
        15000);
    EXPECT_TRUE(done) << "the preview went round its loop";
    EXPECT_FALSE(outside) << "once inside, the preview stays in its loop";
    EXPECT_LE(highest, kSecond / 2);
    EXPECT_EQ(S_OK, m->StopPreview());
}


TEST_F(MixerPreview, ClearingTheCallbackEndsARunningPreview)
{
    bindPreview();
    startPreview(0);
    ASSERT_TRUE(waitUntil([&] { return program.previewBlocks > 2; }, 10000));
    const DWORD t0 = GetTickCount();
    ASSERT_EQ(S_OK, m->ClearRenderCallback());
    EXPECT_LT(GetTickCount() - t0, 5000u);
    EXPECT_EQ(0u, status(m)) << "no preview stage is left behind";
    const LONG blocks = program.previewBlocks;
    Sleep(200);
    EXPECT_EQ(blocks, program.previewBlocks);
    const std::vector<DWORD> notices = program.noticesCopy();
    EXPECT_EQ(YQRC_PREVIEWSTOPPED, notices.empty() ? 0u : notices.back());
    // The preview plays again once the callback is back.
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
    ASSERT_EQ(S_OK, m->SetRenderCallback(render, &f, reinterpret_cast<DWORD_PTR>(&program)));
    startPreview(0);
    ASSERT_TRUE(waitUntil([&] { return program.previewBlocks > blocks + 2; }, 10000));
    EXPECT_EQ(S_OK, m->StopPreview());
}

TEST_F(MixerPreview, TimelineJoinsTheRunningPreviewFromItsStart)
{
    bindPreview();
    startPreview(0);
    ASSERT_TRUE(previewAdvances(kSecond / 4));
    // The whole timeline run starts while the preview has the device: the
    // timeline comes in from its own start, the preview plays on.
    startTimeline();
    LONGLONG first = -1;
    ASSERT_EQ(S_OK, m->GetPosition(&first));
    EXPECT_LT(first, kSecond / 2) << "the timeline starts from its start, not where the device is";
    ASSERT_TRUE(waitUntil([&] { return program.timelineBlocks > 2; }, 10000));
    LONGLONG later = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            m->GetPosition(&later);
            return later > first + kSecond / 4;
        },
        10000))
        << "the timeline position runs";
    ASSERT_TRUE(previewAdvances(kSecond / 4)) << "and so does the preview's";
    EXPECT_EQ(S_OK, m->StopPlay());
    EXPECT_EQ(S_OK, m->StopPreview());
}

namespace {

// The transport's events with their statuses.
struct Events {
    std::mutex lock;
    std::vector<DWORD> codes;
    std::vector<HRESULT> statuses;
    static HRESULT CALLBACK callback(IYQTransport*, DWORD code, DWORD*, DWORD_PTR user, LONGLONG*, HRESULT status)
    {
        Events* e = reinterpret_cast<Events*>(user);
        std::lock_guard<std::mutex> g(e->lock);
        e->codes.push_back(code);
        e->statuses.push_back(status);
        return S_OK;
    }
    HRESULT statusOf(DWORD code)
    {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                return statuses[i];
        return (HRESULT)0x7FFFFFFF;
    }
    std::vector<DWORD> copy()
    {
        std::lock_guard<std::mutex> g(lock);
        return codes;
    }
};

class TransportPreview : public MixerPreview {
protected:
    void SetUp() override
    {
        MixerPreview::SetUp();
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
        DWORD period = 4;
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0, Events::callback, reinterpret_cast<DWORD_PTR>(&events)));
        ASSERT_EQ(S_OK, t->SetMixer(m));
    }
    void TearDown() override
    {
        if (t) {
            t->StopPreview(YQRUN_MIXPLAY);
            t->Close();
            EXPECT_EQ(0u, t->Release());
        }
        MixerPreview::TearDown();
    }
    LONGLONG polledPreview()
    {
        LONGLONG p = -1;
        t->GetPosition(&p, YQTSRC_PREVIEW);
        return p;
    }
    // A preview of ten minutes from 0, bound, prepared and running past its
    // first tenth of a second.
    void startLongPreview()
    {
        bindPreview();
        ASSERT_EQ(S_OK, m->PreparePreviewPort(0));
        ASSERT_EQ(S_OK, m->OpenPreview(0));
        ASSERT_EQ(S_OK, t->SetPreviewEndPosition(600 * kSecond));
        ASSERT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY, 0));
        ASSERT_TRUE(waitUntil([&] { return polledPreview() > kSecond / 10; }, 10000));
    }
    IYQTransport* t = nullptr;
    Events events;
};

}  // namespace

TEST_F(TransportPreview, PreviewRunEndsAtItsEnd)
{
    EXPECT_EQ(E_FAIL, t->StartPreview(YQRUN_MIXPLAY, 0)) << "the mixer has no preview port yet";
    bindPreview();
    ASSERT_EQ(S_OK, m->PreparePreviewPort(0));
    ASSERT_EQ(S_OK, m->OpenPreview(0));
    ASSERT_EQ(S_OK, t->SetPreviewEndPosition(kSecond));
    const size_t before = events.copy().size();  // the transport's own open event
    ASSERT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY, 0));
    EXPECT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY, 0)) << "a preview runs already";
    // The clock thread reads the preview's clock and ends the run at the
    // end: the host need not poll the position for that.
    const bool ended = waitUntil([&] { return events.statusOf(YQTE_PREVIEWSTOPPED) != (HRESULT)0x7FFFFFFF; }, 15000);
    ASSERT_TRUE(ended) << "the preview ends at its end position";
    const LONGLONG last = polledPreview();
    EXPECT_GE(last, kSecond);
    EXPECT_LT(last, 3 * kSecond);
    EXPECT_EQ(S_OK, events.statusOf(YQTE_PREVIEWSTOPPED));
    const std::vector<DWORD> expected = {YQTE_PREVIEWPREPARE, YQTE_PREVIEWSTARTED, YQTE_PREVIEWSTOPPING,
                                         YQTE_PREVIEWSTOPPED};
    const std::vector<DWORD> all = events.copy();
    EXPECT_EQ(expected, std::vector<DWORD>(all.begin() + (long)before, all.end()));
    EXPECT_EQ(0u, status(m) & YQMX_PREVIEWING);
    EXPECT_EQ(YQ_S_NOTHINGDONE, t->StopPreview(YQRUN_MIXPLAY));
}

TEST_F(TransportPreview, FailingPreviewSourceEndsTheRunWithTheAbortStatus)
{
    bindPreview();
    ASSERT_EQ(S_OK, m->PreparePreviewPort(0));
    ASSERT_EQ(S_OK, m->OpenPreview(0));
    ASSERT_EQ(S_OK, t->SetPreviewEndPosition(60 * kSecond));
    ASSERT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY, 0));
    program.failPreview = 1;
    // The render thread marks the mixer aborted; the transport stops the
    // preview and tells the host why.
    const bool ended = waitUntil(
        [&] {
            polledPreview();
            return events.statusOf(YQTE_PREVIEWSTOPPED) != (HRESULT)0x7FFFFFFF;
        },
        15000);
    ASSERT_TRUE(ended) << "a failing preview source does not leave the preview running";
    EXPECT_EQ(YQ_E_MIXERABORT, events.statusOf(YQTE_PREVIEWSTOPPING));
    EXPECT_EQ(YQ_E_MIXERABORT, events.statusOf(YQTE_PREVIEWSTOPPED));
    EXPECT_EQ(0u, status(m) & YQMX_PREVIEWING);
}

TEST_F(TransportPreview, UpdateMovesTheRunningPreview)
{
    startLongPreview();
    if (HasFatalFailure())
        return;
    // Moved to 30 s while it plays: it plays on from there.
    const DWORD t0 = GetTickCount();
    ASSERT_EQ(S_OK, t->UpdatePreview(30 * kSecond, -1, nullptr));
    EXPECT_LT(GetTickCount() - t0, 5000u) << "the move waits for nothing but the device";
    EXPECT_GE(polledPreview(), 30 * kSecond);
    ASSERT_TRUE(waitUntil([&] { return polledPreview() > 30 * kSecond + kSecond / 10; }, 10000));
    EXPECT_LT(polledPreview(), 40 * kSecond);
    EXPECT_EQ(YQMX_PREVIEWING, status(m) & YQMX_PREVIEWING);
    EXPECT_EQ(S_OK, t->StopPreview(YQRUN_MIXPLAY));
    // Stopped, the position stands where the preview was.
    const LONGLONG at = polledPreview();
    EXPECT_GE(at, 30 * kSecond);
    Sleep(200);
    EXPECT_EQ(at, polledPreview());
}

TEST_F(TransportPreview, RestartBitStopsThePreviewAndStartsItAnew)
{
    startLongPreview();
    if (HasFatalFailure())
        return;
    const size_t before = events.copy().size();
    EXPECT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY, 20 * kSecond)) << "without the bit the preview plays on";
    EXPECT_EQ(before, events.copy().size());
    EXPECT_LT(polledPreview(), 20 * kSecond);
    // With it, the preview stops (the host hears it) and starts again.
    ASSERT_EQ(S_OK, t->StartPreview(YQRUN_MIXPLAY | YQRUN_RESTART, 20 * kSecond));
    const std::vector<DWORD> all = events.copy();
    const std::vector<DWORD> expected = {YQTE_PREVIEWSTOPPING, YQTE_PREVIEWSTOPPED, YQTE_PREVIEWPREPARE,
                                         YQTE_PREVIEWSTARTED};
    EXPECT_EQ(expected, std::vector<DWORD>(all.begin() + (long)before, all.end()));
    EXPECT_EQ(S_OK, events.statusOf(YQTE_PREVIEWSTOPPED));
    EXPECT_EQ(YQMX_PREVIEWING, status(m) & YQMX_PREVIEWING);
    EXPECT_EQ(S_OK, t->StopPreview(YQRUN_MIXPLAY));
    EXPECT_EQ(YQ_S_NOTHINGDONE, t->StopPreview(YQRUN_MIXPLAY)) << "a second stop finds nothing to stop";
}

// ---- Windows half of the interop script ------------------------------------------------------

TEST_F(MixerPreview, DISABLED_PlaysBesideTheTimeline)
{
    if (interopOutDir().empty())
        GTEST_FAIL() << "only the interop script runs this half";
    bindPreview();
    // The preview plays alone, the timeline joins it, the timeline stops
    // and the preview plays on: 660 Hz, then 660 and 440 Hz, then 660 Hz.
    startPreview(0);
    Sleep(1000);
    startTimeline();
    Sleep(1500);
    ASSERT_EQ(S_OK, m->StopPlay());
    const LONGLONG atStop = previewTime();
    Sleep(1500);
    EXPECT_GE(previewTime(), atStop + kSecond) << "the preview position ran on";
    EXPECT_EQ(S_OK, m->StopPreview());
}
