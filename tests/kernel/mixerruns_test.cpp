// Runs of the mixer through its device ports: the stages, the notices the
// program's render callback receives, stopping and restarting, and (the
// Windows half of the interop script) a rendered signal played into the
// sound device's file sink.  These suites share the one sound card.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "talunk.h"
#include "process_counts.h"
#include "mixersetup.h"
#include "talunk/mixer.h"
#include "test_paths.h"
#include "test_waveformat.h"

namespace {

constexpr int kRate = 44100;

// The program side: renders a signal given by sample position and keeps the
// codes it is called with.
struct Program {
    std::vector<short> signal;          // stereo frames, indexed by position
    CRITICAL_SECTION lock;
    std::vector<DWORD> codes;           // in arrival order, render requests folded
    volatile LONG blocks = 0;           // render requests answered
    volatile LONG badRequests = 0;
    LONGLONG lastPosition = -1;
    Program() { InitializeCriticalSection(&lock); }
    ~Program() { DeleteCriticalSection(&lock); }
};

LONG CALLBACK render(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG,
                     DWORD, double, LONGLONG position, LONG frames, void*, LONG)
{
    Program* p = reinterpret_cast<Program*>(user);
    EnterCriticalSection(&p->lock);
    if (code != YQRC_RENDERBUS || p->codes.empty() || p->codes.back() != YQRC_RENDERBUS)
        p->codes.push_back(code);
    LeaveCriticalSection(&p->lock);
    if (code != YQRC_RENDERBUS)
        return 0;
    if (!buffer || !format || format->nChannels != 2 || format->wBitsPerSample != 16 || frames <= 0 || position < 0) {
        InterlockedIncrement(&p->badRequests);
        return YQRENDER_SILENCE;
    }
    short* out = (short*)buffer;
    const LONGLONG total = (LONGLONG)p->signal.size() / 2;
    for (LONG i = 0; i < frames; ++i) {
        LONGLONG at = position + i;
        short s0 = 0, s1 = 0;
        if (at < total) {
            s0 = p->signal[2 * at];
            s1 = p->signal[2 * at + 1];
        }
        out[2 * i] = s0;
        out[2 * i + 1] = s1;
    }
    p->lastPosition = position + frames;
    InterlockedIncrement(&p->blocks);
    return frames;
}

// A 440 Hz tone whose frequency rises slowly, so that no stretch of it
// repeats by itself: a repeat in the output comes from the loop.
std::vector<short> chirp(double seconds)
{
    size_t n = (size_t)(seconds * kRate);
    std::vector<short> v(n * 2);
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double phase = 2.0 * M_PI * (440.0 * t + 50.0 * t * t);
        short s = (short)lrint(0.5 * 32767.0 * sin(phase));
        v[2 * i] = s;
        v[2 * i + 1] = (short)(s / 2);
    }
    return v;
}

// A mixer rendering 16-bit stereo at 44.1 kHz: by default of the default
// layout with its first output as the one bus, or of the stereo layout
// (one bus node feeding the first output).
IYQMixer* playMixer(Program& program, DWORD layout = 0)
{
    IYQMixer* m = nullptr;
    EXPECT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    if (!m)
        return nullptr;
    EXPECT_EQ(S_OK, initMixerLayout(m, layout, 2, 1));
    DWORD tag = WAVE_FORMAT_PCM, bits = 16;
    m->SetProperty(16, &tag);
    m->SetProperty(17, &bits);
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
    EXPECT_EQ(S_OK, m->SetRenderCallback(render, &f, reinterpret_cast<DWORD_PTR>(&program)));
    EXPECT_EQ(2u, f.nChannels);
    EXPECT_EQ((DWORD)kRate, f.nSamplesPerSec);
    return m;
}

DWORD status(IYQMixer* m)
{
    DWORD s = 0;
    m->GetStatus(&s);
    return s;
}

void waitBlocks(Program& p, LONG atLeast, DWORD ms)
{
    DWORD t0 = GetTickCount();
    while (p.blocks < atLeast && GetTickCount() - t0 < ms)
        Sleep(10);
}

void closeAll(IYQMixer* m)
{
    m->CloseStreams();
    m->UnprepareStreams();
    m->ClearRenderCallback();
}

}  // namespace

TEST(MixerRuns, StagesReportInOrder)
{
    Program program;
    program.signal = chirp(4.0);
    IYQMixer* m = playMixer(program);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status(m));
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    EXPECT_EQ(S_OK, m->PrepareStreams(0));  // already prepared: nothing more
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED | YQMX_PREPARED | YQMX_OPEN | YQMX_PREROLLED | YQMX_PLAYING),
              status(m));
    waitBlocks(program, 20, 10000);
    LONGLONG pos = -1;
    EXPECT_EQ(S_OK, m->GetPosition(&pos));
    EXPECT_GT(pos, 0);
    EXPECT_EQ(S_OK, m->StopPlay());
    EXPECT_EQ(S_OK, m->CloseStreams());
    EXPECT_EQ(S_OK, m->UnprepareStreams());
    EXPECT_EQ(S_OK, m->ClearRenderCallback());
    EXPECT_EQ(0u, status(m));
    EXPECT_GE(program.blocks, 20);
    EXPECT_EQ(0, program.badRequests);
    // The notices in the order of the stages; the render requests come
    // after the prepare notice (the ports render ahead while they are
    // prepared) and end with the stop.
    std::vector<DWORD> notices;
    size_t firstBlock = program.codes.size(), lastBlock = 0;
    for (size_t i = 0; i < program.codes.size(); ++i) {
        if (program.codes[i] == YQRC_RENDERBUS) {
            firstBlock = i < firstBlock ? i : firstBlock;
            lastBlock = i;
        } else {
            notices.push_back(program.codes[i]);
        }
    }
    const std::vector<DWORD> expect = {YQRC_PREPARING, YQRC_PREPARED, YQRC_OPENED, YQRC_STOPPED, YQRC_CLOSED};
    EXPECT_EQ(expect, notices);
    ASSERT_LT(firstBlock, program.codes.size());
    EXPECT_GT(firstBlock, 0u);
    EXPECT_EQ(YQRC_STOPPED, program.codes[lastBlock + 1]);
    EXPECT_EQ(0u, m->Release());
}

namespace {

struct BusCalls {
    IMixerNode* bus = nullptr;
    volatile LONG fromBus = 0;
    volatile LONG others = 0;
    volatile LONG indexed = 0;
};

LONG CALLBACK busRender(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer,
                        LONG index, DWORD flags, double, LONGLONG, LONG frames, void*, LONG)
{
    BusCalls* c = reinterpret_cast<BusCalls*>(user);
    if (code != YQRC_RENDERBUS)
        return 0;
    if (caller == c->bus)
        InterlockedIncrement(&c->fromBus);
    else
        InterlockedIncrement(&c->others);
    if ((flags & YQRF_INDEXED) && index == 0)
        InterlockedIncrement(&c->indexed);
    if (!buffer || !format)
        return YQRENDER_SILENCE;
    memset(buffer, 0, (size_t)frames * format->nBlockAlign);
    return frames;
}

}  // namespace

// In the stereo layout the program renders for the bus node, which the
// device port pulls.
TEST(MixerRuns, BusNodeRendersForItsPort)
{
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    ASSERT_EQ(S_OK, initMixerLayout(m, 2, 2, 1));
    BusCalls calls;
    ASSERT_EQ(S_OK, m->GetNode(&calls.bus, 1, 0));
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
    ASSERT_EQ(S_OK, m->SetRenderCallback(busRender, &f, reinterpret_cast<DWORD_PTR>(&calls)));
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    DWORD t0 = GetTickCount();
    while (calls.fromBus < 10 && GetTickCount() - t0 < 10000)
        Sleep(10);
    LONGLONG pos = -1;
    EXPECT_EQ(S_OK, m->GetPosition(&pos));  // the bus is the clock master
    EXPECT_GE(pos, 0);
    EXPECT_EQ(S_OK, m->StopPlay());
    closeAll(m);
    EXPECT_GE(calls.fromBus, 10);
    EXPECT_EQ(0, calls.others);
    EXPECT_EQ(calls.fromBus, calls.indexed);
    calls.bus->Release();
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerRuns, UpdatePlayMovesARunningPlay)
{
    Program program;
    program.signal = chirp(4.0);
    IYQMixer* m = playMixer(program);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    waitBlocks(program, 4, 5000);
    EnterCriticalSection(&program.lock);
    program.codes.clear();
    LeaveCriticalSection(&program.lock);
    // Move to 2 s: the run stops, reports the move and goes on from there.
    ASSERT_EQ(S_OK, m->UpdatePlay(20000000, -1, nullptr));
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED | YQMX_PREPARED | YQMX_OPEN | YQMX_PREROLLED | YQMX_PLAYING),
              status(m));
    // The ports render on from the new position.
    const LONG moved = program.blocks;
    waitBlocks(program, moved + 4, 5000);
    EXPECT_GE(program.blocks, moved + 4);
    EXPECT_GT(program.lastPosition, 2 * kRate);
    m->StopPlay();
    closeAll(m);
    ASSERT_GE(program.codes.size(), 2u);
    EXPECT_EQ((DWORD)YQRC_STOPPED, program.codes[0]);
    EXPECT_EQ((DWORD)YQRC_MOVED, program.codes[1]);
    EXPECT_EQ(0u, m->Release());
}

// The last reference going in the middle of a run ends the run first: the
// render threads of the ports are gone before the mixer is.
TEST(MixerRuns, ReleaseWhilePlayingEndsTheRun)
{
    Program program;
    program.signal = chirp(2.0);
    int threads0 = threadCount();
    IYQMixer* m = playMixer(program);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    waitBlocks(program, 4, 5000);
    EXPECT_EQ(0u, m->Release());
    LONG after = program.blocks;
    Sleep(200);
    EXPECT_EQ(after, program.blocks);  // nothing renders any more
    EXPECT_LE(threadCount(), threads0 + 1);
    ASSERT_FALSE(program.codes.empty());
    EXPECT_EQ((DWORD)YQRC_CLOSED, program.codes.back());
}

TEST(MixerRuns, AnAbortingPrepareStopsTheStage)
{
    Program program;
    IYQMixer* m = playMixer(program);
    ASSERT_NE(nullptr, m);
    // A program that answers the prepare notice with an error ends the stage.
    struct Refuse {
        static LONG CALLBACK cb(IUnknown*, DWORD code, DWORD_PTR, const WAVEFORMATEX*, void*, LONG, DWORD, double,
                                LONGLONG, LONG, void*, LONG)
        {
            return code == YQRC_PREPARING ? (LONG)E_ABORT : 0;
        }
    };
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, kRate);
    m->ClearRenderCallback();
    ASSERT_EQ(S_OK, m->SetRenderCallback(Refuse::cb, &f, 0));
    EXPECT_EQ(E_ABORT, m->PrepareStreams(0));
    EXPECT_EQ(0u, status(m) & YQMX_PREPARED);
    m->ClearRenderCallback();
    EXPECT_EQ(0u, m->Release());
}

// One run as the transport drives it: the stages up to playing, a few
// blocks, and back down.
void oneRun(IYQMixer* m, Program& program, int i)
{
    LONG before = program.blocks;
    ASSERT_EQ(S_OK, m->PrepareStreams(0)) << i;
    ASSERT_EQ(S_OK, m->OpenStreams(0)) << i;
    ASSERT_EQ(S_OK, m->PreparePlay(0)) << i;
    ASSERT_EQ(S_OK, m->StartPlay(0)) << i;
    waitBlocks(program, before + 2, 5000);
    EXPECT_GE(program.blocks, before + 2) << i;
    ASSERT_EQ(S_OK, m->StopPlay()) << i;
    ASSERT_EQ(S_OK, m->CloseStreams()) << i;
    ASSERT_EQ(S_OK, m->UnprepareStreams()) << i;
    ASSERT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status(m)) << i;
}

TEST(MixerRuns, StopAndRestartLeaveNothingBehind)
{
    Program program;
    program.signal = chirp(1.0);
    IYQMixer* m = playMixer(program);
    ASSERT_NE(nullptr, m);
    // One run first, so that what lives as long as the process (the sound
    // system's own threads) exists before counting.
    oneRun(m, program, -1);
    const int handles0 = openHandleCount();
    int threads0 = threadCount();
    DWORD t0 = GetTickCount();
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i)
        oneRun(m, program, i);
    DWORD elapsed = GetTickCount() - t0;
    EXPECT_LT(elapsed, 200000u);  // no stage waited out its time-out
    const int handles1 = openHandleCount();
    int threads1 = threadCount();
    EXPECT_LE(handles1, handles0 + 4);
    EXPECT_LE(threads1, threads0 + 1);
    m->ClearRenderCallback();
    EXPECT_EQ(0u, m->Release());
    EXPECT_EQ(0, program.badRequests);
}

// ---- Windows half of the interop script ------------------------------------------------------

namespace {

void writeRaw(const std::string& path, const std::vector<short>& v)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(v.data(), 2, v.size(), f);
    fclose(f);
}

// Plays the program's signal through the mixer from time 0 for the given
// time, with an optional loop region.
void playFor(Program& program, double seconds, const tPLAYREGION* loop, DWORD layout = 0)
{
    IYQMixer* m = playMixer(program, layout);
    ASSERT_NE(nullptr, m);
    if (loop) {
        tPLAYREGION r = *loop;
        ASSERT_EQ(S_OK, m->SetLoop(-1, &r));
    }
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));
    Sleep((DWORD)(seconds * 1000));
    EXPECT_EQ(S_OK, m->StopPlay());
    closeAll(m);
    EXPECT_EQ(0u, m->Release());
    EXPECT_EQ(0, program.badRequests);
}

}  // namespace

TEST(DISABLED_MixerPlay, RendersTheSignal)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    Program program;
    program.signal = chirp(6.0);
    // Silence after two seconds of signal: the sink shows where it ends.
    program.signal.resize(2 * 2 * kRate, 0);
    program.signal.resize(2 * 6 * kRate, 0);
    writeRaw(dir + "\\source.raw", std::vector<short>(program.signal.begin(), program.signal.begin() + 4 * kRate));
    playFor(program, 3.0, nullptr);
    FILE* f = fopen((dir + "\\codes.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    for (DWORD c : program.codes)
        fprintf(f, "%lu\n", (unsigned long)c);
    fclose(f);
}

TEST(DISABLED_MixerPlay, BusRendersTheSignal)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    Program program;
    program.signal = chirp(6.0);
    program.signal.resize(2 * 2 * kRate, 0);
    program.signal.resize(2 * 6 * kRate, 0);
    writeRaw(dir + "\\source.raw", std::vector<short>(program.signal.begin(), program.signal.begin() + 4 * kRate));
    playFor(program, 3.0, nullptr, 2);
}

TEST(DISABLED_MixerPlay, LoopRegionRepeats)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    Program program;
    program.signal = chirp(6.0);
    writeRaw(dir + "\\source.raw", std::vector<short>(program.signal.begin(), program.signal.begin() + 2 * kRate));
    tPLAYREGION loop = {};
    loop.llStart = 2500000;   // 0.25 s
    loop.llLength = 5000000;  // 0.5 s
    loop.dwLoopLimit = (DWORD)-1;
    loop.lLoop = 1;
    playFor(program, 3.0, &loop);
}
