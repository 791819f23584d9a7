// Tests of the transport: opening and closing, the event protocol of play
// runs, the clock thread's stop at the end position, positions, loop, rate
// and the refusals of the host.
#include <windows.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <vector>
#include "talunk.h"
#include "talunk/transport.h"
#include "fakemixer.h"

namespace {

// Records the events a transport sends and answers as told.
struct EventLog {
    std::mutex lock;
    std::vector<DWORD> codes;
    std::vector<HRESULT> statuses;
    std::map<DWORD, HRESULT> answers;  // event code -> answer (default S_OK)
    DWORD stoppedAt = 0;               // system ms of event 7

    static HRESULT CALLBACK callback(IYQTransport*, DWORD code, DWORD*, DWORD_PTR user, LONGLONG*, HRESULT status)
    {
        EventLog* log = reinterpret_cast<EventLog*>(user);
        std::lock_guard<std::mutex> g(log->lock);
        log->codes.push_back(code);
        log->statuses.push_back(status);
        if (code == YQTE_STOPPED)
            log->stoppedAt = GetTickCount();
        auto it = log->answers.find(code);
        return it == log->answers.end() ? S_OK : it->second;
    }
    std::vector<DWORD> take()
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<DWORD> out;
        out.swap(codes);
        statuses.clear();
        return out;
    }
    bool has(DWORD code)
    {
        std::lock_guard<std::mutex> g(lock);
        for (DWORD c : codes)
            if (c == code)
                return true;
        return false;
    }
};

using Codes = std::vector<DWORD>;

class TransportRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
        DWORD period = 4;
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0, EventLog::callback, reinterpret_cast<DWORD_PTR>(&log)));
    }
    void TearDown() override
    {
        if (!t)
            return;
        t->Close();
        EXPECT_EQ(0u, t->Release());
    }
    DWORD state()
    {
        DWORD s = 0;
        t->GetState(&s);
        return s;
    }
    LONGLONG position()
    {
        LONGLONG p = -1;
        EXPECT_EQ(S_OK, t->GetPosition(&p, 0));
        return p;
    }
    // Polls the position every 50 ms (as the host does) until the stopped
    // event arrives or the time is up.
    bool waitForStop(DWORD limitMs)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < limitMs) {
            position();
            if (log.has(YQTE_STOPPED))
                return true;
            Sleep(50);
        }
        return false;
    }

    IYQTransport* t = nullptr;
    EventLog log;
};

TEST_F(TransportRuns, PlayStopsAtTheEndPositionWithTheEventSequence)
{
    EXPECT_EQ(Codes({YQTE_OPENED}), log.take());
    ASSERT_EQ(S_OK, t->SetEndPosition(20000000));  // 2 s
    DWORD started = GetTickCount();
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    EXPECT_EQ(Codes({YQTE_PREPARE, YQTE_STARTED}), log.take());
    EXPECT_TRUE(state() & YQTS_PLAYING);

    // A second Play without the restart bit changes nothing.
    EXPECT_EQ(S_OK, t->Play(0xA0000000, 50000000));
    EXPECT_TRUE(log.take().empty());
    EXPECT_LT(position(), 20000000);

    ASSERT_TRUE(waitForStop(5000));
    DWORD elapsed = log.stoppedAt - started;
    EXPECT_GE(elapsed, 2000u);
    EXPECT_LE(elapsed, 2160u);  // 100 ms of the clock thread plus the host's 50 ms poll
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.take());
    EXPECT_EQ(0u, state() & (YQTS_PLAYING | YQTS_STOPPING));
    EXPECT_EQ(YQ_S_NOTHINGDONE, t->Stop(0));
    EXPECT_TRUE(log.take().empty());
}

// Waits for the stopped event without asking for the position, as a host
// that never polls does.
bool waitForStopWithoutPolling(EventLog& log, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limitMs) {
        if (log.has(YQTE_STOPPED))
            return true;
        Sleep(20);
    }
    return log.has(YQTE_STOPPED);
}

// The clock thread reads the run's clock itself: a run ends at its end
// position though the host never asks where it is, and not before.
TEST_F(TransportRuns, PlayEndsAtTheEndThoughTheHostNeverAsksForThePosition)
{
    log.take();
    ASSERT_EQ(S_OK, t->SetEndPosition(10000000));  // 1 s
    const DWORD started = GetTickCount();
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    ASSERT_TRUE(waitForStopWithoutPolling(log, 20000)) << "the run went past its end";
    EXPECT_GE(log.stoppedAt - started, 980u);  // the tick counts' granularity
    EXPECT_EQ(Codes({YQTE_PREPARE, YQTE_STARTED, YQTE_STOPPING, YQTE_STOPPED}), log.take());
    EXPECT_EQ(0u, state() & (YQTS_PLAYING | YQTS_STOPPING));
}

TEST_F(TransportRuns, OperationsOutsideRuns)
{
    log.take();
    EXPECT_EQ(YQ_S_NOTHINGDONE, t->Stop(0));
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(S_OK, t->Locate(30000000, -1));
    EXPECT_EQ(30000000, position());
    EXPECT_EQ(S_FALSE, t->Locate(50000000, 0));
    EXPECT_EQ(30000000, position());

    DWORD ticks = 23;
    EXPECT_EQ(E_INVALIDARG, t->SetParam(3, &ticks));
    ticks = 24;
    EXPECT_LE(0, t->SetParam(3, &ticks));
    EXPECT_EQ(E_POINTER, t->SetParam(1, nullptr));
    LONGLONG p1 = 1234567;
    EXPECT_EQ(S_OK, t->SetParam(1, &p1));
    LONGLONG back = 0;
    EXPECT_EQ(S_OK, t->GetParam(1, &back));
    EXPECT_EQ(1234567, back);
    LONGLONG end = 70000000;
    EXPECT_EQ(S_OK, t->SetParam(5, &end));
    EXPECT_EQ(S_OK, t->GetEndPosition(&back));
    EXPECT_EQ(70000000, back);
    EXPECT_EQ(E_INVALIDARG, t->SetEndPosition(-5));
    EXPECT_EQ(S_OK, t->GetParam(5, &back));
    EXPECT_EQ(70000000, back);

    DWORD rate = 0;
    BOOL active = TRUE;
    LONGLONG offset = 9;
    EXPECT_EQ(S_FALSE, t->GetSyncStatus(3, &rate, &active, &offset));
    EXPECT_EQ(0u, rate);
    EXPECT_FALSE(active);
    EXPECT_EQ(0, offset);

    EXPECT_EQ(S_OK, t->SetClientValue((DWORD_PTR)0x123456789ABCull));
    DWORD_PTR value = 0;
    EXPECT_EQ(S_OK, t->GetClientValue(&value));
    EXPECT_EQ((DWORD_PTR)0x123456789ABCull, value);
    EXPECT_EQ(E_NOTIMPL, t->CanChase(2));
    EXPECT_EQ(E_NOTIMPL, t->EnableSyncOutput(TRUE, 3));
}

TEST(TransportOpen, OpenTwiceCloseAndClosedOperations)
{
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD state = 77;
    EXPECT_EQ(E_UNEXPECTED, t->GetState(&state));
    EXPECT_EQ(0u, state);
    EXPECT_EQ(E_UNEXPECTED, t->Play(0xA0000000, 0));
    EXPECT_EQ(E_UNEXPECTED, t->Close());
    EXPECT_EQ(E_UNEXPECTED, t->StartInput(0x10000000, 0, 0));
    EXPECT_EQ(E_UNEXPECTED, t->SyncState(0));

    DWORD period = 4, other = 10;
    EXPECT_EQ(S_OK, t->Open(&period, 20, 0, nullptr, 0));
    EXPECT_EQ(S_OK, t->Open(&period, 20, 0, nullptr, 0));
    EXPECT_EQ(S_FALSE, t->Open(&other, 20, 0, nullptr, 0));
    EXPECT_EQ(S_OK, t->GetState(&state));
    EXPECT_EQ((DWORD)YQTS_OPEN, state);
    EXPECT_EQ(S_OK, t->SyncState(0));
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(E_UNEXPECTED, t->Close());

    // A closed transport opens again.
    EXPECT_EQ(S_OK, t->Open(&other, 20, 0, nullptr, 0));
    EXPECT_EQ(S_OK, t->Play(0xA0000000, 0));
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
}

TEST_F(TransportRuns, RestartBitStopsAndStartsAnew)
{
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    log.take();
    ASSERT_EQ(S_OK, t->Play(0xA0100000, 50000000));
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED, YQTE_PREPARE, YQTE_STARTED}), log.take());
    LONGLONG p = position();
    EXPECT_GE(p, 50000000);
    EXPECT_LT(p, 50000000 + 5000000);
}

TEST_F(TransportRuns, FreeRunIsNotStoppedAtTheEnd)
{
    ASSERT_EQ(S_OK, t->SetEndPosition(1000000));  // 100 ms
    ASSERT_EQ(S_OK, t->Play(0xA0400000, 0));
    EXPECT_TRUE(state() & YQTS_FREERUN);
    EXPECT_FALSE(waitForStop(600));
    EXPECT_GT(position(), 1000000);
    EXPECT_TRUE(state() & YQTS_PLAYING);
    log.take();
    EXPECT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.take());
}

TEST_F(TransportRuns, HostRefusals)
{
    struct Case {
        DWORD event;
        HRESULT answer;
        HRESULT playResult;
        bool playing;
        Codes events;
    };
    const Case cases[] = {
        {YQTE_PREPARE, E_ACCESSDENIED, E_ACCESSDENIED, false, {YQTE_PREPARE}},
        {YQTE_PREPARE, YQ_S_NOTHINGDONE, YQ_S_NOTHINGDONE, false, {YQTE_PREPARE}},
        // A refused start stops the devices again.
        {YQTE_STARTED, E_ABORT, E_ABORT, false, {YQTE_PREPARE, YQTE_STARTED, YQTE_STOPPING, YQTE_STOPPED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        log.take();
        log.answers.clear();
        log.answers[c.event] = c.answer;
        EXPECT_EQ(c.playResult, t->Play(0xA0000000, 0));
        EXPECT_EQ(c.playing, (state() & YQTS_PLAYING) != 0);
        EXPECT_EQ(c.events, log.take());
        log.answers.clear();
        t->Stop(0);
    }

    // A refused stop leaves the run as it was.
    log.answers.clear();
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    log.take();
    log.answers[YQTE_STOPPING] = E_FAIL;
    EXPECT_EQ(E_FAIL, t->Stop(0));
    EXPECT_EQ(Codes({YQTE_STOPPING}), log.take());
    EXPECT_EQ((DWORD)YQTS_PLAYING, state() & (YQTS_PLAYING | YQTS_STOPPING));
    log.answers.clear();
    EXPECT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.take());
}

TEST_F(TransportRuns, CloseEndsEveryKindOfRun)
{
    // A record-only run has no playing bit, yet Close ends it before the
    // devices go.
    ASSERT_EQ(S_OK, t->Play(0x10000000, 0));
    EXPECT_EQ((DWORD)YQTS_RECORDING, state() & (YQTS_RECORDING | YQTS_PLAYING));
    log.take();
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.take());
    DWORD s = 0;
    EXPECT_EQ(E_UNEXPECTED, t->GetState(&s));
    EXPECT_EQ(0u, s);

    // Close while playing answers with the stop's answer.
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, 0, EventLog::callback, reinterpret_cast<DWORD_PTR>(&log)));
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    log.take();
    log.answers[YQTE_STOPPING] = E_ABORT;
    EXPECT_EQ(E_ABORT, t->Close());
    log.answers.clear();
}

TEST_F(TransportRuns, PositionFollowsTheMasterClock)
{
    IClock* clock = nullptr;
    EXPECT_EQ(S_FALSE, t->GetClock(&clock));
    EXPECT_EQ(nullptr, clock);

    ASSERT_EQ(S_OK, t->Play(0xA0000000, 10000000));
    // Without a device clock the master is the kernel's millisecond clock.
    ASSERT_EQ(S_OK, t->GetClock(&clock));
    ASSERT_NE(nullptr, clock);
    DWORD ms = 0;
    EXPECT_EQ(S_OK, clock->GetTimeMs(&ms));
    EXPECT_LE(YqGetMillisec() - ms, 20u);
    clock->Release();

    DWORD before = YqGetMillisec();
    LONGLONG p0 = position();
    Sleep(300);
    LONGLONG p1 = position();
    DWORD elapsed = YqGetMillisec() - before;
    EXPECT_NEAR((double)(p1 - p0), elapsed * 10000.0, 300000.0);  // within 30 ms

    // The reference clock's time is the play position.
    IReferenceClock* reference = nullptr;
    ASSERT_EQ(S_OK, t->GetReferenceClock(&reference));
    REFERENCE_TIME rt = 0;
    EXPECT_EQ(S_OK, reference->GetTime(&rt));
    EXPECT_NEAR((double)rt, (double)position(), 300000.0);
    EXPECT_EQ(E_NOTIMPL, reference->Unadvise(0));
    reference->Release();
}

TEST_F(TransportRuns, ReversePlayJumpsToTheEndBelowZero)
{
    ASSERT_EQ(S_OK, t->SetEndPosition(600000000));
    ASSERT_EQ(S_OK, t->Play(0xA0200000, 2000000));  // 200 ms, backwards
    Sleep(50);
    LONGLONG p = position();
    EXPECT_LT(p, 2000000);
    Sleep(300);
    EXPECT_EQ(600000000, position());
    EXPECT_TRUE(state() & YQTS_PLAYING);
}

TEST_F(TransportRuns, PlayRate)
{
    const double refused[] = {0.0, 0.05, -0.01, 1.0 / 0.0};
    for (double r : refused)
        EXPECT_EQ(E_INVALIDARG, t->SetPlayRate(r, 0)) << r;
    double rate = 0;
    EXPECT_EQ(S_OK, t->GetPlayRate(&rate));
    EXPECT_EQ(1.0, rate);
    EXPECT_EQ(E_NOTIMPL, t->SetPlayRate(2.0, 0));  // no mixer takes it
    EXPECT_EQ(S_OK, t->GetPlayRate(&rate));
    EXPECT_EQ(2.0, rate);
}

TEST_F(TransportRuns, UpdatePlayMovesTheRunAndTheLoop)
{
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    ASSERT_EQ(S_OK, t->UpdatePlay(0, 40000000, -1, nullptr));
    LONGLONG p = position();
    EXPECT_GE(p, 40000000);
    EXPECT_LT(p, 41000000);

    // Loop switch on, no new position, the position beyond the loop end:
    // the run moves to the loop start.
    tPLAYREGION loop = {};
    loop.llStart = 10000000;
    loop.llLength = 5000000;
    loop.dwLoopLimit = (DWORD)-1;
    loop.lLoop = 1;
    ASSERT_EQ(S_OK, t->UpdatePlay(0, -1, -1, &loop));
    p = position();
    EXPECT_GE(p, 10000000);
    EXPECT_LT(p, 11000000);

    // A new end given with the update.
    ASSERT_EQ(S_OK, t->UpdatePlay(0, -1, 90000000, nullptr));
    LONGLONG end = 0;
    EXPECT_EQ(S_OK, t->GetEndPosition(&end));
    EXPECT_EQ(90000000, end);
    EXPECT_EQ(S_FALSE, t->SetLoop(&loop));
}

TEST_F(TransportRuns, PreviewNeedsTheMixer)
{
    log.take();
    EXPECT_EQ(E_FAIL, t->StartPreview(0x20000000, 0));
    EXPECT_EQ(0u, state() & YQTS_PREVIEWING);
    EXPECT_EQ(YQ_S_NOTHINGDONE, t->StopPreview(0));
    EXPECT_TRUE(log.take().empty());
    LONGLONG p = -1;
    EXPECT_EQ(S_OK, t->GetPosition(&p, 16));
    EXPECT_EQ(0, p);
    EXPECT_EQ(S_FALSE, t->UpdatePreview(30000000, -1, nullptr));
    EXPECT_EQ(S_OK, t->GetPosition(&p, 16));
    EXPECT_EQ(30000000, p);
}

}  // namespace

namespace {

LONG CALLBACK silenceFeed(IAudioOutputDevice*, DWORD message, DWORD_PTR user, DWORD, void* write, DWORD wanted,
                          DWORD)
{
    if (message == 0 || message == 1)
        return TRUE;  // the open and the close are accepted
    if (message != 2 || !write)
        return 0;
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(user));
    memset(write, 0, (size_t)wanted * 4);
    return (LONG)wanted;
}

// Direct audio: the transport drives the audio classes itself, and the clock
// of the output the host opened becomes the master clock.
TEST(TransportDirectAudio, PlayCuesAndStartsTheOpenOutputWithItsClockAsMaster)
{
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    EventLog log;
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, 0x03000000, EventLog::callback, reinterpret_cast<DWORD_PTR>(&log)));
    IAudioClasses* classes = nullptr;
    EXPECT_EQ(S_OK, t->GetInterface(IID_IAudioClasses, reinterpret_cast<void**>(&classes)));
    ASSERT_NE(nullptr, classes);
    classes->Release();

    IEnumAudioOutputDevices* outputs = nullptr;
    ASSERT_EQ(S_OK, t->EnumAudioOutputs(&outputs));
    ASSERT_NE(nullptr, outputs);
    IAudioOutputDevice* device = nullptr;
    ASSERT_EQ(S_OK, outputs->Next(1, &device, nullptr));
    outputs->Release();

    WAVEFORMATEX f = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    INT64 latency = 4000000;  // 400 ms
    volatile LONG fills = 0;
    ASSERT_EQ(S_OK, device->Open(&f, nullptr, nullptr, nullptr, &latency, silenceFeed, (DWORD_PTR)&fills));

    log.take();
    ASSERT_EQ(S_OK, t->Play(0x02000000, 0));
    EXPECT_EQ(Codes({YQTE_PREPARE, YQTE_STARTED}), log.take());
    DWORD s = 0;
    t->GetState(&s);
    EXPECT_TRUE(s & YQTS_PLAYING);

    IClock* master = nullptr;
    ASSERT_EQ(S_OK, t->GetClock(&master));
    IClockSource* source = nullptr;
    ASSERT_EQ(S_OK, master->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(&source)));
    EXPECT_EQ(S_OK, source->IsPreferred());
    source->Release();
    master->Release();

    DWORD start = GetTickCount();
    while (fills < 2 && GetTickCount() - start < 3000)
        Sleep(10);
    EXPECT_GE(fills, 2) << "the started output asks for audio";

    EXPECT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.take());
    // After the stop the default clock is the master again.
    ASSERT_EQ(S_OK, t->GetClock(&master));
    EXPECT_EQ(E_NOINTERFACE, master->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(&source)));
    master->Release();

    // A closed output no longer asks to be the master.
    EXPECT_EQ(S_OK, device->Close());
    ASSERT_EQ(S_OK, t->Play(0x02000000, 0));
    ASSERT_EQ(S_OK, t->GetClock(&master));
    EXPECT_EQ(E_NOINTERFACE, master->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(&source)));
    master->Release();
    // No output runs: the classes answer that nothing stopped, the run ends all the same.
    EXPECT_TRUE(SUCCEEDED(t->Stop(0)));
    t->GetState(&s);
    EXPECT_EQ(0u, s & (YQTS_PLAYING | YQTS_STOPPING));
    device->Release();
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
}

}  // namespace

namespace {

struct CloseOnStop {
    IYQTransport* transport = nullptr;
    volatile LONG closedOnThread = 0;
    volatile HRESULT closeResult = E_PENDING;
    static HRESULT CALLBACK callback(IYQTransport* t, DWORD code, DWORD*, DWORD_PTR user, LONGLONG*, HRESULT)
    {
        CloseOnStop* self = reinterpret_cast<CloseOnStop*>(user);
        if (code == YQTE_STOPPED) {
            self->closeResult = t->Close();
            InterlockedExchange(&self->closedOnThread, (LONG)GetCurrentThreadId());
        }
        return S_OK;
    }
};

// The host closes the transport from the stopped event that the clock
// thread sends at the end position: nothing waits for itself.
TEST(TransportOpen, CloseFromTheClockThreadsStoppedEvent)
{
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    CloseOnStop host;
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, 0, CloseOnStop::callback, reinterpret_cast<DWORD_PTR>(&host)));
    ASSERT_EQ(S_OK, t->SetEndPosition(1000000));
    ASSERT_EQ(S_OK, t->Play(0xA0000000, 0));
    DWORD start = GetTickCount();
    LONGLONG p = 0;
    while (!host.closedOnThread && GetTickCount() - start < 5000) {
        t->GetPosition(&p, 0);
        Sleep(20);
    }
    ASSERT_NE(0, host.closedOnThread);
    EXPECT_NE((LONG)GetCurrentThreadId(), host.closedOnThread);
    EXPECT_TRUE(SUCCEEDED(host.closeResult));
    DWORD s = 1;
    EXPECT_EQ(E_UNEXPECTED, t->GetState(&s));
    EXPECT_EQ(0u, s & ~YQTS_STOPPING);
    // The clock thread drops its own reference when it ends.
    for (DWORD waited = 0; waited < 2000; waited += 10) {
        t->AddRef();
        if (t->Release() == 1)
            break;
        Sleep(10);
    }
    EXPECT_EQ(0u, t->Release());
}

// Close of an idle open transport ends its clock thread at once.
TEST(TransportOpen, CloseIsPrompt)
{
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0, nullptr, 0));
        ASSERT_EQ(S_OK, t->Play(0xA0400000, 0));
        DWORD start = GetTickCount();
        EXPECT_EQ(S_OK, t->Close());
        EXPECT_LT(GetTickCount() - start, 1000u);
    }
    EXPECT_EQ(0u, t->Release());
}


// ---- Runs through a mixer ---------------------------------------------------------------

class TransportMixer : public TransportRuns {
protected:
    void SetUp() override
    {
        TransportRuns::SetUp();
        ASSERT_EQ(S_OK, t->SetMixer(&mixer));
        log.take();
        mixer.log();
    }
    void TearDown() override
    {
        TransportRuns::TearDown();
        EXPECT_EQ(1, mixer.refs); // the transport gave its reference back
    }
    FakeMixer mixer;
};

using Calls = std::vector<std::string>;

TEST_F(TransportMixer, TheMixerIsHeldAndHandedOut)
{
    void* out = nullptr;
    ASSERT_EQ(S_OK, t->GetInterface(IID_IYQMixer, &out));
    EXPECT_EQ(static_cast<IYQMixer*>(&mixer), out);
    static_cast<IUnknown*>(out)->Release();
    // An object that is not a mixer is refused and the held mixer stays.
    IYQTransport* other = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&other)));
    EXPECT_EQ(E_NOINTERFACE, t->SetMixer(other));
    other->Release();
    ASSERT_EQ(S_OK, t->GetInterface(IID_IYQMixer, &out));
    static_cast<IUnknown*>(out)->Release();
    IUnknown* nodes = nullptr;
    t->EnumMixerNodes(&nodes);
    EXPECT_EQ(Calls({"EnumNodes"}), mixer.log());
}

TEST_F(TransportMixer, RunKindsReachTheMixersRunFamilies)
{
    struct Case {
        DWORD flags;
        Calls start;
        Calls stop;
    } cases[] = {
        {YQRUN_MIXPLAY, {"PreparePlay", "StartPlay"}, {"StopPlay"}},
        {YQRUN_MIXRECORD, {"PrepareRecord", "StartRecord"}, {"StopRecord"}},
        {YQRUN_MIXPLAY | YQRUN_MIXRECORD, {"PreparePlayRecord", "StartPlayRecord"}, {"StopPlayRecord"}},
        {YQRUN_MIXPLAY | YQRUN_MIXRECORD | YQRUN_MONITOR,
         {"PreparePlayMonitor", "StartPlayMonitor"},
         {"StopPlayMonitor"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, t->Play(c.flags, 0)) << std::hex << c.flags;
        EXPECT_EQ(c.start, mixer.log()) << std::hex << c.flags;
        ASSERT_EQ(S_OK, t->Stop(0)) << std::hex << c.flags;
        EXPECT_EQ(c.stop, mixer.log()) << std::hex << c.flags;
    }
}

TEST_F(TransportMixer, MonitorRunsCountTheMixersInputs)
{
    mixer.monitors = 2;
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD | YQRUN_MONITOR, 0));
    EXPECT_EQ(Calls({"PrepareMonitor", "StartMonitor"}), mixer.log());
    EXPECT_EQ(Codes({YQTE_PREPARE, YQTE_MONITORON}), log.take());
    EXPECT_TRUE(state() & YQTS_MONITORING);
    ASSERT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ(Calls({"StopMonitor"}), mixer.log());
    EXPECT_EQ(Codes({YQTE_STOPPING, YQTE_MONITOROFF}), log.take());
    EXPECT_FALSE(state() & YQTS_MONITORING);
}

TEST_F(TransportMixer, AFailedStartEndsTheRun)
{
    mixer.result = E_FAIL;
    EXPECT_EQ(E_FAIL, t->Play(YQRUN_MIXPLAY, 0));
    EXPECT_EQ(Codes({YQTE_PREPARE, YQTE_STOPPED}), log.take()); // the prepare failed
    mixer.log();
    EXPECT_EQ(0u, state() & YQTS_PLAYING);
}

TEST_F(TransportMixer, PositionLoopRateAndEndGoThroughTheMixer)
{
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXPLAY, 0));
    mixer.position = 12345678;
    EXPECT_EQ(12345678, position());
    mixer.log();

    tPLAYREGION loop{};
    loop.llStart = 10000000;
    loop.llLength = 5000000;
    loop.dwLoopLimit = (DWORD)-1;
    loop.lLoop = 1;
    EXPECT_EQ(S_FALSE, t->SetLoop(&loop));
    EXPECT_EQ(S_OK, t->SetPlayRate(2.0, 0));
    EXPECT_EQ(S_OK, t->SetEndPosition(90000000));
    EXPECT_EQ(Calls({"SetLoop", "SetPlayRate", "SetEndPosition"}), mixer.log());

    // A move of a play run: the mixer's UpdatePlay, then the end.
    EXPECT_EQ(S_OK, t->UpdatePlay(0, 30000000, 80000000, &loop));
    EXPECT_EQ(Calls({"UpdatePlay", "SetEndPosition"}), mixer.log());
    // Without a position only the loop is handed on.
    EXPECT_EQ(S_OK, t->UpdatePlay(0, -1, -1, &loop));
    EXPECT_EQ(Calls({"SetLoop"}), mixer.log());
    ASSERT_EQ(S_OK, t->Stop(0));
    mixer.log();

    // A record-only run cannot be moved.
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    mixer.log();
    EXPECT_EQ(E_FAIL, t->UpdatePlay(0, 30000000, -1, nullptr));
    EXPECT_TRUE(mixer.log().empty());
    t->Stop(0);
}

// Through a mixer the clock thread asks the mixer for the position: a run
// ends once the mixer's clock reaches the end (forwards) or 0 (backwards),
// with no host poll, and not before.
TEST_F(TransportMixer, PlayThroughTheMixerEndsWithoutAHostPoll)
{
    const struct {
        DWORD flags;
        LONGLONG start, running, ended;
    } cases[] = {
        {YQRUN_MIXPLAY, 0, 30000000, 50000001},
        {YQRUN_MIXPLAY | 0x00200000, 40000000, 20000000, 0},  // backwards
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags);
        mixer.position = c.start;
        ASSERT_EQ(S_OK, t->SetEndPosition(50000000));
        ASSERT_EQ(S_OK, t->Play(c.flags, c.start));
        log.take();
        mixer.position = c.running;
        Sleep(300);
        EXPECT_FALSE(log.has(YQTE_STOPPED)) << "stopped before the mixer's clock reached the end";
        EXPECT_TRUE(state() & YQTS_PLAYING);
        mixer.position = c.ended;
        ASSERT_TRUE(waitForStopWithoutPolling(log, 20000)) << "the run went past its end";
        EXPECT_EQ(0u, state() & (YQTS_PLAYING | YQTS_STOPPING));
        log.take();
        mixer.log();
    }
}

TEST_F(TransportMixer, AMixerAbortStopsThePlayRun)
{
    ASSERT_EQ(S_OK, t->SetEndPosition(0x0FFFFFFFFFFFFFFFll));
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXPLAY, 0));
    log.take();
    mixer.log();
    InterlockedExchange(&mixer.statusWord, (LONG)YQMX_ABORT);
    DWORD start = GetTickCount();
    while (!log.has(YQTE_STOPPED) && GetTickCount() - start < 2000)
        Sleep(20);
    ASSERT_TRUE(log.has(YQTE_STOPPED));
    {
        std::lock_guard<std::mutex> g(log.lock);
        ASSERT_EQ(Codes({YQTE_STOPPING, YQTE_STOPPED}), log.codes);
        EXPECT_EQ(YQ_E_MIXERABORT, log.statuses[1]);
    }
    EXPECT_EQ(Calls({"StopPlay"}), mixer.log());
    EXPECT_EQ(0u, state() & YQTS_PLAYING);
    InterlockedExchange(&mixer.statusWord, 0);
}

}  // namespace

// ---- Host notices and other threads ------------------------------------------------------

namespace {

// A host that, in its started and stopped notices, waits for a thread of its
// own that calls the transport: the reads, the loop and the parameters never
// wait for the run operation in progress, and a Stop of a run that is
// already stopping answers at once.
struct WaitingHost {
    IYQTransport* t = nullptr;
    volatile LONG helperFinished[2] = {};  // started, stopped
    volatile HRESULT helperStop = E_FAIL;
    volatile LONG helperStopMs = -1;
    volatile LONG secondPlayReturned = 0;
    volatile LONG secondPlayBeforeNoticeEnded = -1;
    volatile HRESULT secondPlayAnswer = E_FAIL;
    HANDLE secondPlay = nullptr;
    bool inStopped = false;

    static DWORD WINAPI helper(void* p)
    {
        WaitingHost* h = static_cast<WaitingHost*>(p);
        DWORD state = 0;
        h->t->GetState(&state);
        LONGLONG pos = 0;
        h->t->GetPosition(&pos, YQTSRC_PLAY);
        LONGLONG value = 12345;
        h->t->SetParam(YQTP_PARAM1, &value);
        h->t->GetParam(YQTP_ENDPOSITION, &value);
        tPLAYREGION loop{};
        loop.llStart = 0;
        loop.llLength = 10000000;
        loop.dwLoopLimit = (DWORD)-1;
        h->t->SetLoop(&loop);
        if (h->inStopped) {
            const DWORD t0 = GetTickCount();
            h->helperStop = h->t->Stop(0);
            h->helperStopMs = (LONG)(GetTickCount() - t0);
        }
        return 0;
    }
    static DWORD WINAPI playAgain(void* p)
    {
        WaitingHost* h = static_cast<WaitingHost*>(p);
        h->secondPlayAnswer = h->t->Play(0xA0000000, 0);
        InterlockedExchange(&h->secondPlayReturned, 1);
        return 0;
    }
    static HRESULT CALLBACK callback(IYQTransport*, DWORD code, DWORD*, DWORD_PTR user, LONGLONG*, HRESULT)
    {
        WaitingHost* h = reinterpret_cast<WaitingHost*>(user);
        if (code != YQTE_STARTED && code != YQTE_STOPPED)
            return S_OK;
        const int i = code == YQTE_STOPPED ? 1 : 0;
        h->inStopped = i == 1;
        HANDLE thread = CreateThread(nullptr, 0, helper, h, 0, nullptr);
        if (thread && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0)
            InterlockedExchange(&h->helperFinished[i], 1);
        if (thread)
            CloseHandle(thread);
        if (code == YQTE_STARTED && !h->secondPlay) {
            // A second Play from another thread waits until this run has
            // started, then finds it running and changes nothing.
            h->secondPlay = CreateThread(nullptr, 0, playAgain, h, 0, nullptr);
            Sleep(300);
            h->secondPlayBeforeNoticeEnded = h->secondPlayReturned;
        }
        return S_OK;
    }
};

}  // namespace

TEST(TransportNotices, ANoticeMayWaitForAThreadThatCallsTheTransport)
{
    WaitingHost host;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&host.t)));
    DWORD period = 4;
    ASSERT_EQ(S_OK, host.t->Open(&period, 20, 0, WaitingHost::callback, reinterpret_cast<DWORD_PTR>(&host)));
    ASSERT_EQ(S_OK, host.t->SetEndPosition(10000000));  // 1 s: then the clock thread stops the run
    ASSERT_EQ(S_OK, host.t->Play(0xA0000000, 0));
    EXPECT_EQ(1, host.helperFinished[0]);
    EXPECT_EQ(0, host.secondPlayBeforeNoticeEnded);
    ASSERT_NE(nullptr, host.secondPlay);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host.secondPlay, 10000));
    CloseHandle(host.secondPlay);
    EXPECT_EQ(S_OK, host.secondPlayAnswer);

    // The clock thread stops the run at its end; its stopped notice waits
    // for a thread that calls the transport, Stop included.
    // (The clock thread compares the stored position, which the host's
    // position reads keep current.)
    const DWORD t0 = GetTickCount();
    while (!host.helperFinished[1] && GetTickCount() - t0 < 10000) {
        LONGLONG pos = 0;
        host.t->GetPosition(&pos, YQTSRC_PLAY);
        Sleep(20);
    }
    EXPECT_EQ(1, host.helperFinished[1]);
    EXPECT_EQ(S_FALSE, host.helperStop);  // the stop is already under way
    EXPECT_GE(host.helperStopMs, 0);
    EXPECT_LT(host.helperStopMs, 1000);
    LONGLONG value = 0;
    EXPECT_EQ(S_OK, host.t->GetParam(YQTP_PARAM1, &value));
    EXPECT_EQ(12345, value);
    EXPECT_EQ(S_OK, host.t->SyncState(0));
    EXPECT_EQ(S_OK, host.t->Close());
    EXPECT_EQ(0u, host.t->Release());
}
