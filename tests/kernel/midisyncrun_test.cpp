// The transport's sync devices through the kernel's exports and the test
// MIDI driver class: the MIDI clock generator and the time code generator
// sending on the driver's output ports while the transport plays, and the
// time code reader chasing time code that the driver's input ports play.
// The settings reach the transport as a user's saved settings do.
#include <windows.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "midifixture.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

// ---- The host -------------------------------------------------------------------------------------

struct HostEvent {
    DWORD code;
    LONGLONG position;  // -1 without one
    BOOL scriptDone;    // the input script had ended when the event came
};

struct Host {
    CRITICAL_SECTION lock;
    std::vector<HostEvent> events;
    DWORD chaseFlags = YQRUN_MIDIOUT;
    TestMidiDriver* driver = nullptr;
    Host() { InitializeCriticalSection(&lock); }
    ~Host() { DeleteCriticalSection(&lock); }
    std::vector<HostEvent> copy()
    {
        EnterCriticalSection(&lock);
        std::vector<HostEvent> out = events;
        LeaveCriticalSection(&lock);
        return out;
    }
    bool has(DWORD code)
    {
        for (const HostEvent& e : copy())
            if (e.code == code)
                return true;
        return false;
    }
    HostEvent first(DWORD code)
    {
        for (const HostEvent& e : copy())
            if (e.code == code)
                return e;
        return {0xFFFFFFFF, -1, FALSE};
    }
};

HRESULT CALLBACK hostCallback(IYQTransport*, DWORD code, DWORD* flags, DWORD_PTR user, LONGLONG* position, HRESULT)
{
    Host* h = (Host*)user;
    if (code == YQTE_CHASEREQUEST && flags)
        *flags = h->chaseFlags;
    EnterCriticalSection(&h->lock);
    h->events.push_back({code, position ? *position : -1, h->driver ? h->driver->scriptDone(0) : FALSE});
    LeaveCriticalSection(&h->lock);
    return S_OK;
}

// ---- Saved settings -------------------------------------------------------------------------------

struct Metric {
    LONG number;
    DWORD value;
};

void saveSyncSettings(const char* device, const char* name, const std::vector<Metric>& values,
                      const std::vector<std::pair<LONG, LONGLONG>>& binaries = {})
{
    std::string key = std::string("Kernel\\Transport\\sync\\") + device;
    YqMetric_DeleteKey("Talun", TALUNK_VERSION, key.c_str());
    HYQMETRIC m = nullptr;
    ASSERT_EQ(YqMetric_Open(&m, "Talun", TALUNK_VERSION, key.c_str()), S_OK);
    YqSetMetricString(m, 10001, name);
    for (const Metric& v : values)
        YqSetMetric(m, v.number, v.value);
    for (const auto& b : binaries)
        YqSetMetricBinary(m, b.first, &b.second, sizeof b.second);
    YqMetric_Close(m);
}

void clearSyncSettings()
{
    for (const char* d : {"MIDI Clock Output", "MTC Output", "MTC Input"})
        YqMetric_DeleteKey("Talun", TALUNK_VERSION, (std::string("Kernel\\Transport\\sync\\") + d).c_str());
}

// ---- Time code scripts ----------------------------------------------------------------------------

// Quarter frames from a frame on, as a script of one entry each, sent at
// the time code's own pace; jumpAfter sequences on, the time code skips
// jumpFrames frames.
std::vector<ScriptEntry> timecodeScript(DWORD fps, DWORD rateBits, DWORD startFrame, DWORD sequences,
                                        DWORD jumpAfter = 0, DWORD jumpFrames = 0)
{
    std::vector<ScriptEntry> out;
    DWORD frame = startFrame;
    const double qfMs = 1000.0 / fps / 4.0;
    DWORD n = 0;
    for (DWORD s = 0; s < sequences; ++s) {
        if (jumpAfter && s == jumpAfter)
            frame += jumpFrames;
        DWORD f = frame % fps, sec = frame / fps % 60, min = frame / fps / 60 % 60, h = frame / fps / 3600;
        BYTE qf[8] = {(BYTE)(0x00 | (f & 15)), (BYTE)(0x10 | (f >> 4)), (BYTE)(0x20 | (sec & 15)),
                      (BYTE)(0x30 | (sec >> 4)), (BYTE)(0x40 | (min & 15)), (BYTE)(0x50 | (min >> 4)),
                      (BYTE)(0x60 | (h & 15)), (BYTE)(0x70 | ((h >> 4) & 1) | (rateBits << 1))};
        for (BYTE b : qf) {
            out.push_back({(DWORD)(n * qfMs), {0xF1, b}});
            ++n;
        }
        frame += 2;
    }
    return out;
}

// ---- The fixture ----------------------------------------------------------------------------------

class MidiSyncRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(driver().load());
        driver().configure(2, 2);
        ASSERT_TRUE(driver().registerClass());
    }
    static void TearDownTestSuite()
    {
        clearSyncSettings();
        driver().unregisterClass();
    }
    static TestMidiDriver& driver()
    {
        static TestMidiDriver d;
        return d;
    }
    void SetUp() override
    {
        host_.driver = &driver();
        void* p = nullptr;
        ASSERT_EQ(YqAudio_CreateTransport(&p), S_OK);
        t_ = static_cast<IYQTransport*>(p);
        DWORD period = 1;
        ASSERT_EQ(t_->Open(&period, 0, YQRUN_MIDIIN | YQRUN_MIDIOUT, hostCallback, (DWORD_PTR)&host_), S_OK);
        for (DWORD i = 0; i < 2; ++i) {
            driver().clearLog(i);
            driver().setScript(i, nullptr, 0);
        }
    }
    void TearDown() override
    {
        if (t_) {
            t_->Close();
            t_->Release();
        }
        clearSyncSettings();
    }
    DWORD state()
    {
        DWORD s = 0;
        t_->GetState(&s);
        return s;
    }
    void playScript(DWORD input, const std::vector<ScriptEntry>& entries)
    {
        std::vector<BYTE> s = makeScript(entries);
        driver().setScript(input, s.data(), (DWORD)s.size());
    }
    void chaseOn(const char* input, DWORD rate)
    {
        saveSyncSettings("MTC Input", input,
                         {{10002, rate}, {10008, rate}, {10011, 2}, {10014, rate}, {10015, 0}, {10020, 1}},
                         {{10016, 10000000}, {10017, 2000000}});
        ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
        ASSERT_EQ(t_->CanChase(YQTSRC_CHASE), S_OK);
        ASSERT_TRUE(state() & YQTS_CHASEWAITING);
    }
    Host host_;
    IYQTransport* t_ = nullptr;
};

std::vector<BYTE> bytes(const TestMidiLogEntry& e)
{
    return std::vector<BYTE>(e.data, e.data + e.length);
}

// ---- MIDI clock --------------------------------------------------------------------------------

// A start at 2.5 s tells the receiver its song position (20 sixteenths),
// continues it and clocks it; the stop ends with 0xFC and no clock after it.
TEST_F(MidiSyncRun, MidiClockStartsAtItsSongPositionAndStops)
{
    saveSyncSettings("MIDI Clock Output", "Test MIDI Out 1",
                     {{10002, 500000}, {10004, 0xFB}, {10005, 0xF2}, {10006, 0}, {10007, 0}, {10008, 0}});
    ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
    ASSERT_EQ(t_->CanGenerateSync(YQTSYNC_MIDICLOCK), S_OK);
    EXPECT_EQ(t_->CanGenerateSync(YQTSYNC_MTC), YQ_S_NOSYNC);
    ASSERT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MIDICLOCK), S_OK);
    EXPECT_TRUE(state() & YQTS_CLOCKARMED);
    EXPECT_FALSE(state() & YQTS_CLOCKRUNNING);
    EXPECT_TRUE(driver().log(0).empty());  // armed only: nothing is sent yet

    ASSERT_EQ(t_->Play(YQRUN_AUDIOPLAY, 25000000), S_OK);
    EXPECT_TRUE(state() & YQTS_CLOCKRUNNING);
    Sleep(1500);
    MMTIME ticks = {};
    ticks.wType = TIME_TICKS;
    EXPECT_EQ(t_->GetTime(&ticks, YQTSRC_MIDICLOCK), S_OK);
    EXPECT_GT(ticks.u.ticks, 1200u);  // beyond the 1200 ticks of the start position
    ASSERT_EQ(t_->Stop(YQRUN_AUDIOPLAY), S_OK);
    EXPECT_FALSE(state() & YQTS_CLOCKRUNNING);
    EXPECT_TRUE(state() & YQTS_CLOCKARMED);
    Sleep(100);

    std::vector<TestMidiLogEntry> log = driver().log(0);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(bytes(log[0]), (std::vector<BYTE>{0xF2, 0x14, 0x00}));
    EXPECT_EQ(bytes(log[1]), (std::vector<BYTE>{0xFB}));
    size_t clocks = 0, stopAt = 0;
    for (size_t i = 2; i < log.size(); ++i) {
        if (bytes(log[i]) == std::vector<BYTE>{0xF8})
            ++clocks;
        else if (bytes(log[i]) == std::vector<BYTE>{0xFC})
            stopAt = i;
        else
            ADD_FAILURE() << "unexpected message " << (int)log[i].data[0];
    }
    EXPECT_EQ(stopAt, log.size() - 1);
    // About 1.5 s at 48 clocks a second, measured loosely (a loaded machine).
    EXPECT_GT(clocks, 50u);
    EXPECT_LT(clocks, 110u);

    ASSERT_EQ(t_->EnableSyncOutput(FALSE, YQTSYNC_MIDICLOCK), S_OK);
    EXPECT_FALSE(state() & YQTS_CLOCKARMED);
}

// A new position while the clock runs lands on the clock's grid (24 a
// quarter note) and the receiver is told the new song position; a run at
// another rate than 1.0 leaves the clock stopped.
TEST_F(MidiSyncRun, MidiClockMovesOnItsGridAndRunsAtTheNormalRateOnly)
{
    saveSyncSettings("MIDI Clock Output", "Test MIDI Out 1", {{10002, 500000}, {10004, 0xFA}, {10005, 0xF2}});
    ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
    ASSERT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MIDICLOCK), S_OK);

    t_->SetPlayRate(2.0, 0);
    ASSERT_EQ(t_->Play(YQRUN_AUDIOPLAY, 0), S_OK);
    EXPECT_FALSE(state() & YQTS_CLOCKRUNNING);
    t_->Stop(YQRUN_AUDIOPLAY);
    t_->SetPlayRate(1.0, 0);

    ASSERT_EQ(t_->Play(YQRUN_AUDIOPLAY, 0), S_OK);
    ASSERT_TRUE(state() & YQTS_CLOCKRUNNING);
    Sleep(300);
    driver().clearLog(0);
    // 3.01 s: the next clock is 145 clocks in (3.0208 s), in beat 24.
    ASSERT_EQ(t_->UpdatePlay(YQRUN_AUDIOPLAY, 30100000, -1, nullptr), S_OK);
    LONGLONG pos = 0;
    t_->GetPosition(&pos, YQTSRC_PLAY);
    EXPECT_GE(pos, 30208333);
    EXPECT_LT(pos, 30208333 + 5000000);
    EXPECT_TRUE(state() & YQTS_CLOCKRUNNING);
    Sleep(100);
    t_->Stop(YQRUN_AUDIOPLAY);
    std::vector<std::vector<BYTE>> sent;
    for (const TestMidiLogEntry& e : driver().log(0))
        if (e.data[0] != 0xF8)
            sent.push_back(bytes(e));
    EXPECT_EQ(sent, (std::vector<std::vector<BYTE>>{{0xFC}, {0xF2, 0x18, 0x00}, {0xFA}, {0xFC}}));
}

TEST_F(MidiSyncRun, GeneratorsWithoutDevicesAreNotConfigured)
{
    EXPECT_EQ(t_->CanGenerateSync(YQTSYNC_MIDICLOCK), YQ_S_NOSYNC);
    EXPECT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MIDICLOCK), YQ_S_NOSYNC);
    EXPECT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MTC), YQ_S_NOSYNC);
    EXPECT_EQ(t_->EnableSyncOutput(TRUE, 3), E_NOTIMPL);
    EXPECT_EQ(t_->CanChase(YQTSRC_CHASE), YQ_S_NOSYNC);
    EXPECT_EQ(t_->EnableChase(TRUE, YQTSRC_CHASE), YQ_S_NOSYNC);
    EXPECT_FALSE(state() & (YQTS_CLOCKARMED | YQTS_MTCARMED | YQTS_CHASEBITS));
    // The transport lists the driver's ports.
    IUnknown* e = nullptr;
    ASSERT_EQ(t_->EnumMIDIOutputs(&e), S_OK);
    IMIDIOutputDevice* d = nullptr;
    ULONG n = 0;
    while (static_cast<IEnumMIDIOutputDevices*>(e)->Next(1, &d, nullptr) == S_OK) {
        ++n;
        d->Release();
    }
    e->Release();
    EXPECT_EQ(n, 2u);
}

// ---- Time code out -----------------------------------------------------------------------------

TEST_F(MidiSyncRun, TimecodeQuarterFramesFollowThePlayRun)
{
    saveSyncSettings("MTC Output", "Test MIDI Out 2",
                     {{10002, 3}, {10008, 3}, {10009, 1}, {10010, 0}, {10011, 0}, {10012, 4}, {10013, 2}});
    ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
    ASSERT_EQ(t_->CanGenerateSync(YQTSYNC_MTC), S_OK);
    DWORD rate = 0;
    BOOL active = FALSE;
    LONGLONG offset = -1;
    ASSERT_EQ(t_->GetSyncStatus(YQTSRC_MTCOUT, &rate, &active, &offset), S_OK);
    EXPECT_EQ(rate, (DWORD)YQSMPTE_25);
    EXPECT_TRUE(active);
    EXPECT_EQ(offset, 0);
    ASSERT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MTC), S_OK);
    EXPECT_TRUE(state() & YQTS_MTCARMED);
    driver().clearLog(1);
    ASSERT_EQ(t_->Play(YQRUN_AUDIOPLAY, 10 * 10000000LL), S_OK);
    EXPECT_TRUE(state() & YQTS_MTCRUNNING);
    Sleep(1000);
    LONGLONG own = 0;
    EXPECT_EQ(t_->GetPosition(&own, YQTSRC_MTCOUT), S_OK);
    LONGLONG play = 0;
    t_->GetPosition(&play, YQTSRC_PLAY);
    EXPECT_NEAR((double)own, (double)play, 1200000.0);  // within three frames
    ASSERT_EQ(t_->Stop(YQRUN_AUDIOPLAY), S_OK);
    EXPECT_FALSE(state() & YQTS_MTCRUNNING);

    // A full frame at the start, then quarter frames of types 0 to 7 in turn.
    std::vector<TestMidiLogEntry> log = driver().log(1);
    ASSERT_GT(log.size(), 50u);
    EXPECT_EQ(bytes(log[0]), (std::vector<BYTE>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x0A, 0x00, 0xF7}));
    int expectedType = -1;
    size_t quarterFrames = 0;
    for (const TestMidiLogEntry& e : log) {
        if (e.data[0] != 0xF1)
            continue;
        int type = e.data[1] >> 4;
        if (expectedType >= 0) {
            EXPECT_EQ(type, expectedType);
        }
        expectedType = (type + 1) % 8;
        ++quarterFrames;
    }
    // 100 quarter frames a second at 25 frames a second, loosely.
    EXPECT_GT(quarterFrames, 60u);
    EXPECT_LT(quarterFrames, 140u);

    EXPECT_EQ(t_->EnableSyncOutput(FALSE, YQTSYNC_MTC), S_OK);
    EXPECT_FALSE(state() & YQTS_MTCARMED);
}

TEST_F(MidiSyncRun, PositiveTimecodeOffsetCountsBackFromADay)
{
    saveSyncSettings("MTC Output", "Test MIDI Out 2", {{10002, 3}, {10008, 3}, {10012, 4}, {10013, 2}});
    ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
    EXPECT_EQ(t_->SetTimecodeOffset(0, 10000000), S_FALSE);
    LONGLONG offset = 0;
    ASSERT_EQ(t_->GetSyncStatus(YQTSRC_MTCOUT, nullptr, nullptr, &offset), S_OK);
    EXPECT_EQ(offset, 863990000000LL);  // 23:59:59:00 at 25 frames a second
}

// ---- Chase -----------------------------------------------------------------------------------------

// Time code first seen at 00:00:10:00 asks the host for a run cued at
// 00:00:12:00 (the pre-roll of 2 s) and starts it when the time code
// gets there.
TEST_F(MidiSyncRun, ChaseCuesThePrerollAheadAndStartsOnTime)
{
    // From 00:00:09:23, whose eight quarter frames complete at 00:00:10:00.
    playScript(0, timecodeScript(25, 1, 9 * 25 + 23, 40));
    chaseOn("Test MIDI In 1", YQSMPTE_25);
    ASSERT_TRUE(waitFor([&] { return host_.has(YQTE_CHASESTARTED); }, 15000));
    // The run is cued the pre-roll ahead of where the time code is when
    // the reader's thread gets to it: 00:00:12:00, or a few quarter
    // frames later on a loaded machine whose thread woke late.
    HostEvent request = host_.first(YQTE_CHASEREQUEST);
    EXPECT_GE(request.position, 12 * 10000000LL);
    EXPECT_LT(request.position, 12 * 10000000LL + 1600000) << "within four frames of 00:00:12:00";
    EXPECT_EQ(host_.first(YQTE_CHASEPREPARE).position, request.position);
    HostEvent started = host_.first(YQTE_CHASESTARTED);
    EXPECT_GE(started.position, request.position);
    EXPECT_LT(started.position, request.position + 1000000);
    EXPECT_TRUE(state() & YQTS_CHASERUN);
    // The reader is where the run started or on: read at once after the
    // start, it may not have seen another quarter frame yet.
    LONGLONG reader = 0;
    EXPECT_EQ(t_->GetPosition(&reader, YQTSRC_CHASE), S_OK);
    EXPECT_GE(reader, started.position);
    // When the time code ends, the run stops and chase waits again.
    ASSERT_TRUE(waitFor([&] { return host_.has(YQTE_CHASESTOPPED); }, 15000));
    EXPECT_TRUE(host_.first(YQTE_CHASESTOPPED).scriptDone);
    EXPECT_TRUE(waitFor([&] { return (state() & YQTS_CHASEWAITING) != 0; }, 5000));
    EXPECT_EQ(t_->EnableChase(FALSE, YQTSRC_CHASE), S_OK);
    EXPECT_FALSE(state() & YQTS_CHASEBITS);
}

// A jump of 0.3 s while chasing stops the run at once; a jump of 0.1 s
// does not (the threshold is 0.2 s).
TEST_F(MidiSyncRun, ChaseStopsOnJumpsBeyondTheThreshold)
{
    struct Case {
        DWORD frames;  // at 30 frames a second
        bool stops;
    } cases[] = {{9, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        host_.events.clear();
        // From 00:00:09:28 (complete at 00:00:10:00): the run starts at
        // 12 s, and at 13 s the time code jumps.
        playScript(0, timecodeScript(30, 3, 9 * 30 + 28, 60, 45, c.frames));
        chaseOn("Test MIDI In 1", YQSMPTE_30);
        ASSERT_TRUE(waitFor([&] { return host_.has(YQTE_CHASESTOPPED); }, 20000));
        ASSERT_TRUE(host_.has(YQTE_CHASESTARTED));
        EXPECT_EQ(host_.first(YQTE_CHASESTOPPED).scriptDone, c.stops ? FALSE : TRUE);
        ASSERT_EQ(t_->EnableChase(FALSE, YQTSRC_CHASE), S_OK);
    }
}

// Time code at another rate is reported, and cues nothing.
TEST_F(MidiSyncRun, TimecodeAtAnotherRateIsReportedAndNotChased)
{
    playScript(0, timecodeScript(25, 1, 25 * 20, 12));
    chaseOn("Test MIDI In 1", YQSMPTE_30);
    ASSERT_TRUE(waitFor([&] { return (state() & YQTS_CHASEOTHER) != 0; }, 10000));
    Sleep(200);
    EXPECT_FALSE(host_.has(YQTE_CHASEREQUEST));
}

// Random byte scripts into the reader never crash or hang it, nor move
// the reader's time beyond a day.
TEST_F(MidiSyncRun, RandomScriptsNeitherCrashNorHangTheReader)
{
    chaseOn("Test MIDI In 1", YQSMPTE_25);
    std::mt19937 rng(31);
    const BYTE interesting[] = {0xF0, 0xF7, 0xF1, 0xF2, 0xF8, 0x90, 0xB0, 0x7F, 0x01, 0x71, 0x67, 0x00};
    for (int i = 0; i < 1000; ++i) {
        std::vector<ScriptEntry> entries;
        const int n = 1 + (int)(rng() % 8);
        for (int k = 0; k < n; ++k) {
            ScriptEntry e;
            e.ms = 0;
            e.moreData = rng() % 5 == 0;
            const int len = 1 + (int)(rng() % 20);
            for (int b = 0; b < len; ++b)
                e.bytes.push_back(rng() % 2 ? interesting[rng() % sizeof interesting] : (BYTE)rng());
            entries.push_back(e);
        }
        playScript(0, entries);
        ASSERT_EQ(t_->EnableChase(FALSE, YQTSRC_CHASE), S_OK);
        ASSERT_EQ(t_->EnableChase(TRUE, YQTSRC_CHASE), S_OK);
        ASSERT_TRUE(waitFor([&] { return driver().scriptDone(0) != FALSE; }, 5000)) << "script " << i;
        LONGLONG reader = -1;
        t_->GetPosition(&reader, YQTSRC_CHASE);
        ASSERT_GE(reader, 0);
        ASSERT_LT(reader, 864000000000LL + 100000000LL);
    }
    EXPECT_EQ(t_->EnableChase(FALSE, YQTSRC_CHASE), S_OK);
}

// ---- The interop script's half: logs for mido --------------------------------------------------

// Runs only from its interop script.
class DISABLED_MidiSyncInterop : public MidiSyncRun {};

TEST_F(DISABLED_MidiSyncInterop, LogsForTheScript)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    saveSyncSettings("MIDI Clock Output", "Test MIDI Out 1", {{10002, 500000}, {10004, 0xFB}, {10005, 0xF2}});
    saveSyncSettings("MTC Output", "Test MIDI Out 2", {{10002, 3}, {10008, 3}, {10012, 4}, {10013, 2}});
    ASSERT_EQ(t_->LoadSyncSettings(), S_OK);
    ASSERT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MIDICLOCK), S_OK);
    ASSERT_EQ(t_->EnableSyncOutput(TRUE, YQTSYNC_MTC), S_OK);
    driver().clearLog(0);
    driver().clearLog(1);
    ASSERT_EQ(t_->Play(YQRUN_AUDIOPLAY, 25000000), S_OK);
    // The play position, sampled on the driver's clock.
    std::string positions;
    const LONGLONG until = driver().nowUs() + 10000000;
    while (driver().nowUs() < until) {
        LONGLONG pos = 0;
        LONGLONG before = driver().nowUs();
        t_->GetPosition(&pos, YQTSRC_PLAY);
        LONGLONG after = driver().nowUs();
        positions += std::to_string((before + after) / 2) + " " + std::to_string(pos) + "\n";
        Sleep(50);
    }
    ASSERT_EQ(t_->Stop(YQRUN_AUDIOPLAY), S_OK);
    Sleep(100);
    ASSERT_TRUE(driver().saveLog(0, (dir + "\\clock.txt").c_str()));
    ASSERT_TRUE(driver().saveLog(1, (dir + "\\mtc.txt").c_str()));
    FILE* f = fopen((dir + "\\positions.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(positions.c_str(), f);
    fclose(f);
}

}  // namespace
