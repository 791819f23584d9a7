// The engine's threading under load: a render callback that calls the
// mixer's position, loop and rate operations while other threads set the
// loop, seek, stop and play, create and delete buses and read the meters.
// Every call returns within the engine's bounded wait (a failure names the
// group and the call that took longest), nothing crashes, and the threads
// and handles come back to their start.
//
// The run lasts TALUN_STRESS_SECONDS seconds (8 by default, so that the
// whole suite stays short); by hand: TALUN_STRESS_SECONDS=60.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include <vector>

#include "talunk.h"
#include "talunk/mixer.h"
#include "mixersetup.h"
#include "process_counts.h"
#include "test_waveformat.h"

namespace {

constexpr int kRate = 44100;
// The longest any one call may take: the engine's stages wait at most 20 s
// for their nodes; a call that takes longer waits on something unbounded.
constexpr DWORD kBoundedWaitMs = 25000;

DWORD stressSeconds()
{
    char text[16] = {};
    if (GetEnvironmentVariableA("TALUN_STRESS_SECONDS", text, sizeof text)) {
        int n = atoi(text);
        if (n > 0 && n <= 3600)
            return (DWORD)n;
    }
    return 8;
}

// One group of calls, made by one thread: how many calls were made, and
// the slowest with its name and when it began (ms after the run's start).
struct CallClock {
    explicit CallClock(const char* group) : group(group) {}
    const char* group;
    volatile LONG calls = 0;
    volatile LONG slowestMs = 0;
    const char* volatile slowestCall = "";
    volatile LONG slowestAt = 0;
    static DWORD runStart;
    template <class F>
    void time(const char* call, F f)
    {
        const DWORD t0 = GetTickCount();
        f();
        const LONG took = (LONG)(GetTickCount() - t0);
        InterlockedIncrement(&calls);
        for (LONG old = slowestMs; took > old; old = slowestMs)
            if (InterlockedCompareExchange(&slowestMs, took, old) == old) {
                slowestCall = call;
                slowestAt = (LONG)(t0 - runStart);
                break;
            }
    }
};
DWORD CallClock::runStart = 0;

struct Stress {
    IYQMixer* mixer = nullptr;
    volatile LONG stop = 0;
    volatile LONG blocks = 0;
    CallClock inCallback{"render callback"}, loops{"loop and seek"}, stages{"stop and play"},
        buses{"buses"}, meters{"meters"};
};

tPLAYREGION region(LONGLONG start, LONGLONG length)
{
    tPLAYREGION r{};
    r.llStart = start;
    r.llLength = length;
    r.dwLoopLimit = (DWORD)-1;
    r.lLoop = 1;
    return r;
}

// Renders silence and, every block, asks the mixer for its position and
// changes its loop and rate, as a program's callback does when it follows
// the user's edits.
LONG CALLBACK stressRender(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG,
                           DWORD, double, LONGLONG, LONG frames, void*, LONG)
{
    Stress* s = reinterpret_cast<Stress*>(user);
    if (code != YQRC_RENDERBUS || !buffer || !format || frames <= 0)
        return 0;
    const LONG n = InterlockedIncrement(&s->blocks);
    LONGLONG pos = 0;
    s->inCallback.time("GetPosition", [&] { s->mixer->GetPosition(&pos); });
    tPLAYREGION r = region(0, 10000000LL + (n % 7) * 1000000LL);
    s->inCallback.time("SetLoop", [&] { s->mixer->SetLoop(0, &r); });
    s->inCallback.time("SetPlayRate", [&] { s->mixer->SetPlayRate(n % 3 == 0 ? 1.25 : 1.0, 0); });
    memset(buffer, 0, (size_t)frames * format->nBlockAlign);
    return frames;
}

template <class F>
HANDLE worker(Stress* s, F* body)
{
    struct Start {
        Stress* s;
        F* body;
    };
    auto* start = new Start{s, body};
    return CreateThread(nullptr, 0, [](void* p) -> DWORD {
        Start* st = static_cast<Start*>(p);
        while (!st->s->stop)
            (*st->body)(st->s);
        delete st;
        return 0;
    }, start, 0, nullptr);
}

void setLoopAndSeek(Stress* s)
{
    static volatile LONG n = 0;
    const LONG i = InterlockedIncrement(&n);
    tPLAYREGION r = region((i % 5) * 1000000LL, 20000000LL);
    s->loops.time("SetLoop", [&] { s->mixer->SetLoop(0, &r); });
    if (i % 10 == 0)
        s->loops.time("UpdatePlay", [&] { s->mixer->UpdatePlay((i % 4) * 5000000LL, -1, nullptr); });
    Sleep(2);
}

void stopAndPlay(Stress* s)
{
    s->stages.time("PrepareStreams", [&] { s->mixer->PrepareStreams(0); });
    s->stages.time("OpenStreams", [&] { s->mixer->OpenStreams(0); });
    s->stages.time("PreparePlay", [&] { s->mixer->PreparePlay(0); });
    s->stages.time("StartPlay", [&] { s->mixer->StartPlay(0); });
    Sleep(60);
    s->stages.time("StopPlay", [&] { s->mixer->StopPlay(); });
    static volatile LONG n = 0;
    if (InterlockedIncrement(&n) % 2 == 0) {
        // Now and then all the way down, so that the bus thread finds the
        // mixer not busy and changes its node list.
        s->stages.time("CloseStreams", [&] { s->mixer->CloseStreams(); });
        s->stages.time("UnprepareStreams", [&] { s->mixer->UnprepareStreams(); });
        Sleep(20);
    }
}

void createAndDelete(Stress* s)
{
    // The layout makes the device ports first: the first has id 0.
    HRESULT made = E_FAIL;
    s->buses.time("CreateBus", [&] { made = s->mixer->CreateBus(-1, 0); });
    if (made == S_OK) {
        LONG buses = s->mixer->CountNodes(1);
        IMixerNode* bus = nullptr;
        if (buses > 1 && s->mixer->GetNode(&bus, 1, buses - 1) == S_OK && bus) {
            DWORD id = 0;
            bus->GetProperty(48, &id);
            bus->Release();
            s->buses.time("DeleteNode", [&] { s->mixer->DeleteNode((LONG)id); });
        }
    }
    Sleep(5);
}

void readMeters(Stress* s)
{
    LONGLONG pos = 0;
    s->meters.time("GetPosition", [&] { s->mixer->GetPosition(&pos); });
    IMixerNode* bus = nullptr;
    if (s->mixer->GetNode(&bus, 1, 0) == S_OK && bus) {
        float peaks[64] = {};
        DWORD clips = 0;
        s->meters.time("ReadMeter", [&] { bus->ReadMeter(pos, peaks, &clips); });
        bus->Release();
    }
    Sleep(3);
}

bool waitThreads(int count, DWORD ms)
{
    const DWORD t0 = GetTickCount();
    while (threadCount() > count) {
        if (GetTickCount() - t0 > ms)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

// A mixer of the default layout that renders through stressRender.
IYQMixer* stressMixer(Stress& s)
{
    IYQMixer* m = nullptr;
    EXPECT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    if (!m)
        return nullptr;
    EXPECT_EQ(S_OK, initMixerLayout(m, 0, 2, 1));
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
    EXPECT_EQ(S_OK, m->SetRenderCallback(stressRender, &f, reinterpret_cast<DWORD_PTR>(&s)));
    return m;
}

void stopAll(IYQMixer* m)
{
    m->StopPlay();
    m->CloseStreams();
    m->UnprepareStreams();
    m->ClearRenderCallback();
}

TEST(EngineStress, RenderCallbackAndOtherThreadsNeverWaitUnbounded)
{
    {
        // One run of another mixer first, so that what lives as long as the
        // process (the sound system's threads and handles) exists before
        // counting.
        Stress warm;
        warm.mixer = stressMixer(warm);
        ASSERT_NE(warm.mixer, nullptr);
        stopAndPlay(&warm);
        stopAll(warm.mixer);
        EXPECT_EQ(0u, warm.mixer->Release());
    }
    const int threads0 = threadCount();
    const int handles0 = openHandleCount();

    Stress s;
    s.mixer = stressMixer(s);
    ASSERT_NE(s.mixer, nullptr);
    CallClock::runStart = GetTickCount();
    HANDLE threads[] = {worker(&s, &setLoopAndSeek), worker(&s, &stopAndPlay), worker(&s, &createAndDelete),
                        worker(&s, &readMeters)};
    for (HANDLE t : threads)
        ASSERT_NE(t, nullptr);
    Sleep(stressSeconds() * 1000);
    InterlockedExchange(&s.stop, 1);
    const DWORD stopped = GetTickCount();
    const CallClock* groups[] = {&s.inCallback, &s.loops, &s.stages, &s.buses, &s.meters};
    const DWORD joined = WaitForMultipleObjects(4, threads, TRUE, 2 * kBoundedWaitMs);
    if (joined == WAIT_TIMEOUT) {
        // A thread that never returns is a deadlock: nothing can be torn
        // down safely after it.
        fprintf(stderr, "engine stress: a thread did not return within %lu ms; the slowest calls so far:\n",
                2 * kBoundedWaitMs);
        for (const CallClock* c : groups)
            fprintf(stderr, "  %s: %s %ld ms\n", c->group, c->slowestCall, (long)c->slowestMs);
        fflush(stderr);
        ExitProcess(3);
    }
    const LONG joinMs = (LONG)(GetTickCount() - stopped);
    for (HANDLE t : threads)
        CloseHandle(t);

    stopAll(s.mixer);
    EXPECT_GT(s.blocks, 10) << "the render callback ran";
    EXPECT_GT(s.stages.calls, 4);
    EXPECT_GT(s.buses.calls, 4);
    for (const CallClock* c : groups)
        EXPECT_LT(c->slowestMs, (LONG)kBoundedWaitMs)
            << "group \"" << c->group << "\": " << c->slowestCall << " took " << c->slowestMs << " ms from "
            << c->slowestAt << " ms into the run (" << c->calls << " calls)";
    // The workers' calls in progress at the stop end within one bounded wait.
    EXPECT_LT(joinMs, (LONG)kBoundedWaitMs) << "the workers joined " << joinMs << " ms after the stop";
    EXPECT_EQ(0u, s.mixer->Release());
    EXPECT_TRUE(waitThreads(threads0, 10000)) << threadCount() << " threads, " << threads0 << " at the start";
    EXPECT_LE(openHandleCount(), handles0 + 2);
}
