// Record input ports over the test driver class's input device, which
// delivers a WAV file's frames at the device's pace: the mixer's record
// family through the transport's record and monitor runs, the port's
// operations without a mixer line, and the recorded frames that the interop
// script correlates with the file (tests/kernel/interop/recordport_test.py).
#include <windows.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdio.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talunk/mixer.h"
#include "talunk/mixermanager.h"
#include "talunk/transport.h"
#include "testaudiodriver.h"
#include "driverregistration.h"
#include "test_paths.h"

namespace {

std::string scratchFolder()
{
    const std::string out = interopOutDir();
    if (!out.empty())
        return out;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "talun_recordport";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// What the program's record callback received.
struct Recording {
    std::mutex lock;
    std::vector<DWORD> codes;
    std::vector<short> frames;        // placed at their record positions
    LONGLONG firstPosition = -1;
    volatile LONG buffers = 0;
    LONG wantedAnswer = 1;
    volatile LONG badIndex = 0;

    static LONG CALLBACK callback(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* data,
                                  LONG index, DWORD, LONGLONG position, LONG count)
    {
        Recording* r = reinterpret_cast<Recording*>(user);
        std::lock_guard<std::mutex> g(r->lock);
        r->codes.push_back(code);
        if (code == YQRPC_WANTED)
            return r->wantedAnswer;
        if (code != YQRPC_RECORD || !data || count <= 0 || !format || format->nBlockAlign != 4)
            return 0;
        if (index != 0)
            InterlockedIncrement(&r->badIndex);
        if (r->firstPosition < 0)
            r->firstPosition = position;
        const size_t end = (size_t)(position + count) * 2;
        if (position >= 0 && end <= 44100 * 2 * 10) {
            if (r->frames.size() < end)
                r->frames.resize(end);
            memcpy(r->frames.data() + position * 2, data, (size_t)count * 4);
        }
        InterlockedIncrement(&r->buffers);
        return 0;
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
    // The status of the first event of that code, or S_FALSE when none came.
    HRESULT statusOf(DWORD code)
    {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                return statuses[i];
        return S_FALSE;
    }
    std::vector<DWORD> take()
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<DWORD> out;
        out.swap(codes);
        statuses.clear();
        return out;
    }
};

class RecordPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        folder = scratchFolder();
        const char* given = getenv("TALUN_RECORD_SOURCE");
        source = given ? std::string(given) : writeRampWav(folder);
        ASSERT_FALSE(source.empty());
        registration = new TestAudioDriverRegistration(source);
        ASSERT_TRUE(registration->ok());
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = 176400;
        ASSERT_EQ(S_OK, openTestInputRig(Events::callback, reinterpret_cast<DWORD_PTR>(&events), f, Recording::callback,
                                         reinterpret_cast<DWORD_PTR>(&rec), &t, &manager, &m, &port))
            << "the test driver class's input records through the mixer";
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, closeTestInputRig(t, manager, m, port));
        delete registration;
    }
    // Runs the transport for the time, polling its position as a host does.
    void runFor(DWORD ms)
    {
        const DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < ms) {
            LONGLONG p = 0;
            t->GetPosition(&p, YQTSRC_PLAY);
            Sleep(20);
        }
    }

    std::string folder, source;
    TestAudioDriverRegistration* registration = nullptr;
    IYQTransport* t = nullptr;
    IYQMixerManager* manager = nullptr;
    IYQMixer* m = nullptr;
    IHardwareMixer* port = nullptr;
    Events events;
    Recording rec;  // closed out in TearDown before it goes
};

}  // namespace

// The Windows half of recordport_test.py: records 2 s of the source through
// a record run and writes what the record callback received.
TEST_F(RecordPorts, DISABLED_WritesTheRecording)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from recordport_test.py";
    ASSERT_EQ(S_OK, m->OpenRecordPorts(FALSE));
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    runFor(2000);
    ASSERT_EQ(S_OK, t->Stop(0));
    std::lock_guard<std::mutex> g(rec.lock);
    ASSERT_GT(rec.frames.size(), 0u);
    FILE* f = fopen((out + "\\recorded.raw").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(rec.frames.data(), 2, rec.frames.size(), f);
    fclose(f);
}

// A record run hands the source's frames to the program at their record
// positions, from the run's start, with the host's record notices.
TEST_F(RecordPorts, ARecordRunDeliversTheSourceAtItsPositions)
{
    ASSERT_EQ(S_OK, m->OpenRecordPorts(FALSE));
    EXPECT_TRUE(rec.has(YQRPC_WANTED));
    events.take();
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    runFor(1000);
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_TRUE(state & YQTS_RECORDING);
    ASSERT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ((std::vector<DWORD>{YQTE_PREPARE, YQTE_STARTED, YQTE_STOPPING, YQTE_STOPPED}), events.take());
    std::lock_guard<std::mutex> g(rec.lock);
    EXPECT_EQ(0, rec.firstPosition);
    EXPECT_EQ(0, rec.badIndex);  // only the test input records
    // About a second arrived (the device's pace), every frame the source's.
    const size_t frames = rec.frames.size() / 2;
    EXPECT_GT(frames, 44100u / 2);
    EXPECT_LT(frames, 44100u * 3);
    size_t wrong = 0;
    for (size_t i = 0; i < frames; ++i)
        if (rec.frames[2 * i] != (short)((i * 7) % 60000 - 30000) ||
            rec.frames[2 * i + 1] != (short)(-(short)((i * 3) % 50000) + 25000))
            ++wrong;
    EXPECT_EQ(0u, wrong);
    // The software meter saw the ramp's peaks.
    float peaks[2] = {};
    DWORD clips[2] = {};
    EXPECT_EQ(S_OK, m->GetInputMeter(0, peaks, clips));
    EXPECT_GT(peaks[0], 0.5f);
}

// A monitor run raises the monitor notices only, and the program gets no
// recorded frames from it.
TEST_F(RecordPorts, AMonitorRunRaisesOnlyTheMonitorNotices)
{
    ASSERT_EQ(S_OK, m->OpenRecordPorts(TRUE));
    events.take();
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD | YQRUN_MONITOR, 0));
    runFor(400);
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_TRUE(state & YQTS_MONITORING);
    EXPECT_FALSE(state & YQTS_RECORDING);
    ASSERT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ((std::vector<DWORD>{YQTE_PREPARE, YQTE_MONITORON, YQTE_STOPPING, YQTE_MONITOROFF}), events.take());
    EXPECT_EQ(0, rec.buffers);
    float peaks[2] = {};
    DWORD clips[2] = {};
    EXPECT_EQ(S_OK, m->GetInputMeter(0, peaks, clips));
    EXPECT_GT(peaks[0], 0.0f);  // the meter follows the input while monitoring
}

// An input without a Windows mixer line: the volume is not there, the mute
// lives in the port, and a program that does not want the port keeps it
// closed.
TEST_F(RecordPorts, APortWithoutAMixerLine)
{
    double gain = 1.0;
    EXPECT_EQ(YQ_E_NODRIVER, port->GetMaxGain(&gain));
    EXPECT_EQ(0.0, gain);
    const double half[2] = {2.0, 2.0};
    EXPECT_EQ(YQ_E_NODRIVER, port->SetVolume(half));
    EXPECT_EQ(S_FALSE, port->IsInputMuted());
    EXPECT_EQ(S_OK, port->SetInputMute(TRUE));
    EXPECT_EQ(S_OK, port->IsInputMuted());
    DWORD kind = 0;
    EXPECT_EQ(E_NOTIMPL, port->GetProperty(YQNP_KIND, &kind));
    EXPECT_EQ((DWORD)YQNK_INPUTPORT, kind);
    WAVEFORMATEX other{};
    other.wFormatTag = WAVE_FORMAT_PCM;
    other.nChannels = 2;
    other.nSamplesPerSec = 8000;
    other.wBitsPerSample = 16;
    other.nBlockAlign = 4;
    other.nAvgBytesPerSec = 32000;
    EXPECT_TRUE(FAILED(port->SetFormat(&other, FALSE)));
    other.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    EXPECT_EQ(E_FAIL, port->SetFormat(&other, FALSE));
    char name[64] = {};
    EXPECT_EQ(S_OK, m->GetInputPortName(name, sizeof name, 0, 0));
    EXPECT_STREQ("Test Input", name);
    EXPECT_EQ(S_FALSE, m->GetInputPortName(name, sizeof name, 0, 5));
    // Refused at the question of code 16: nothing opens.
    rec.wantedAnswer = 0;
    EXPECT_EQ(S_FALSE, port->OpenRecord(FALSE));
    EXPECT_TRUE(rec.has(YQRPC_WANTED));
    EXPECT_FALSE(rec.has(YQRPC_OPENED));
    EXPECT_EQ(S_FALSE, m->StartRecord(0));  // no port is open
}

// An input device that goes away in the middle of a recording: the program
// hears that the port closed, the transport ends the run with the mixer's
// abort status in its stop notices, nothing hangs, and the device records
// again once it is back.
TEST_F(RecordPorts, ADeviceThatGoesAwayEndsTheRunWithItsError)
{
    const auto disappear = reinterpret_cast<TalunTestAudioDriverDisappear>(
        GetProcAddress(GetModuleHandleA("testaudiodriver.dll"), TALUN_TESTAUDIODRIVER_DISAPPEAR));
    ASSERT_NE(nullptr, disappear) << "the test class is loaded by the mixer";
    // The device comes back whatever becomes of the test.
    struct Back {
        TalunTestAudioDriverDisappear f;
        ~Back() { f(FALSE); }
    } back{disappear};
    ASSERT_EQ(S_OK, m->OpenRecordPorts(FALSE));
    events.take();
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    runFor(300);
    ASSERT_GT(rec.buffers, 0);
    disappear(TRUE);
    // The host polls the position as it does while recording.
    const DWORD t0 = GetTickCount();
    while (events.statusOf(YQTE_STOPPED) == S_FALSE && GetTickCount() - t0 < 15000)
        runFor(50);
    EXPECT_EQ(YQ_E_MIXERABORT, events.statusOf(YQTE_STOPPING));
    EXPECT_EQ(YQ_E_MIXERABORT, events.statusOf(YQTE_STOPPED)) << "the run ends with the error, not in silence";
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_FALSE(state & YQTS_RECORDING);
    {
        // The closed notice comes after the last recorded buffer.
        std::lock_guard<std::mutex> g(rec.lock);
        size_t lastRecord = 0, closed = 0;
        for (size_t i = 0; i < rec.codes.size(); ++i) {
            if (rec.codes[i] == YQRPC_RECORD)
                lastRecord = i;
            if (rec.codes[i] == YQRPC_CLOSED && !closed)
                closed = i;
        }
        EXPECT_GT(closed, lastRecord);
    }
    const LONG buffers = rec.buffers;
    runFor(200);
    EXPECT_EQ(buffers, rec.buffers) << "nothing arrives from a device that went away";
    EXPECT_EQ(YQ_E_DEVICENOTOPEN, m->StartRecord(0)) << "a lost device does not start";
    const DWORD t1 = GetTickCount();
    EXPECT_EQ(S_OK, m->CloseRecordPorts());
    EXPECT_LT(GetTickCount() - t1, 5000u) << "closing the lost device does not wait";

    // Back again: a new open records.
    disappear(FALSE);
    ASSERT_EQ(S_OK, m->OpenRecordPorts(FALSE));
    events.take();
    ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    // A loaded machine may take a while to deliver the first buffer of the
    // new open; what matters is that buffers arrive at all.
    const DWORD t2 = GetTickCount();
    while (rec.buffers <= buffers && GetTickCount() - t2 < 5000)
        runFor(50);
    EXPECT_GT(rec.buffers, buffers);
    ASSERT_EQ(S_OK, t->Stop(0));
    EXPECT_EQ(S_OK, events.statusOf(YQTE_STOPPED));
}
