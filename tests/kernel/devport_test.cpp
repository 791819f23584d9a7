// The output device port (a kernel-internal node, built into the test
// program from its source): the play handshake, the position clock, play
// rate and direction, the format test, and the render engine feeding a real
// null output (its fill captured on the way) and the machine's wave output.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "process_counts.h"
#include "../../kernel/engine/wavedevice.cpp"
#include "../../kernel/engine/waveout.cpp"
#include "../../kernel/engine/waveoutrecord.cpp"
#include "../../kernel/engine/waveoutformats.cpp"
#include "../../kernel/engine/waveoutrate.cpp"
#include "../../kernel/engine/waveoutthread.cpp"
#include "../../kernel/engine/nullout.cpp"
#include "../../kernel/engine/devport.cpp"
#include "../../kernel/engine/devportengine.cpp"
#include "../../kernel/engine/devportpreview.cpp"
// The node base and the node meters come into the program with their own
// test (nodebase_test.cpp builds nodebase.cpp and nodemeter.cpp in).
#include "test_paths.h"

#include <tlhelp32.h>

namespace talunk {
// The wave devices built in here ask for the kernel's state: the test
// program has none of its own (no language, no module handle).
KernelState& kernelState()
{
    // A local static is built on the first call, so it exists whenever a wave device asks for it,
    // whatever the order of the other static objects. Each call returns the same state.
    static KernelState state;
    return state;
}
}  // namespace talunk

using namespace talunk::engine;

namespace {

constexpr DWORD kRate = 44100;

WAVEFORMATEX makeFormat(WORD tag, WORD bits, WORD channels = 2, DWORD rate = kRate)
{
    // The block size follows from channels and bits: stereo float gives 2 * 32 / 8 = 8 bytes a
    // frame and 352800 bytes a second at 44100 Hz, stereo 16-bit gives 4 and 176400. The extra
    // size stays zero through the initializer.
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

const WAVEFORMATEX kFloat = makeFormat(WAVE_FORMAT_IEEE_FLOAT, 32);
const WAVEFORMATEX kPcm16 = makeFormat(WAVE_FORMAT_PCM, 16);

// What the port needs of its mixer: a state word, a few properties, the
// wait list and the port events; the shared rate is the port's own.
class FakeHost : public MixerHost {
public:
    FakeHost() { InitializeCriticalSection(&lock_); }
    ~FakeHost() { DeleteCriticalSection(&lock_); }
    DWORD state() override { return state_; }
    // The atomic OR sets the abort bit and leaves the other state bits alone, also when a render
    // thread does it while the test reads the state.
    void setAbort() override { InterlockedOr((volatile LONG*)&state_, (LONG)YQMX_ABORT); }
    DWORD layoutKey() override { return layout; }
    // Both times are in units of 100 ns, so the default latency of 1000000 is 100 ms, or 4410
    // frames at 44100 Hz. Ids other than 6 and 7 answer 0.
    LONGLONG property64(DWORD id) override { return id == 6 ? latency : (id == 7 ? linkTime : 0); }
    DWORD property32(DWORD id) override
    {
        switch (id) {
        case 112: return 0;
        case 113: return 0;
        case 132: return noInvalidate;
        default: return 0;
        }
    }
    LONG takeNodeId() override { return ++ids_; }
    DWORD entryState(MixerNode* node) override
    {
        // Reading the state of a node that was never entered creates its entry with 0, so a new
        // node starts with no bits set.
        talunk::engine::Lock l(lock_);
        return entries_[node];
    }
    void setEntryState(MixerNode* node, DWORD bits) override
    {
        talunk::engine::Lock l(lock_);
        entries_[node] = bits;
    }
    void addWait(HANDLE event) override
    {
        talunk::engine::Lock l(lock_);
        waits_.push_back(event);
    }
    void addPortEvent(HANDLE event) override
    {
        talunk::engine::Lock l(lock_);
        portEvents.push_back(event);
    }
    void removePortEvent(HANDLE event) override
    {
        // One removal takes out one entry, the first that matches, so additions and removals have
        // to balance. The stress test relies on this when it expects an empty list after a hundred
        // runs.
        talunk::engine::Lock l(lock_);
        for (size_t i = 0; i < portEvents.size(); ++i)
            if (portEvents[i] == event) {
                portEvents.erase(portEvents.begin() + (long)i);
                break;
            }
    }
    void soloChanged(DWORD, LONG, BOOL, int) override {}
    HRESULT invalidateMix() override
    {
        ++mixInvalidations;
        return S_OK;
    }
    // This is the same lock that guards the entries and event lists. A critical section can be
    // entered again by the thread that owns it, so the port may call entryState or addWait while
    // it holds the mixer lock.
    CRITICAL_SECTION* mixerLock() override { return &lock_; }
    void rateShare(MixerNode* port, double* rate, BOOL* reverse) override
    {
        // The port is handed back its own staged rate and direction, as if it were alone in the
        // mixer. The cast is unchecked: the node passed in must be a DevicePort.
        auto* p = static_cast<DevicePort*>(port);
        *rate = p->targetRate();
        *reverse = p->stagedReverse();
    }
    void syncPorts(MixerNode*, LONGLONG) override { InterlockedIncrement(&syncCalls); }
    IReferenceClock* referenceClock() override { return nullptr; }
    BOOL hasPreviewOn(MixerNode*) override { return FALSE; }

    // Waits for every event the stage operations listed, as the mixer does.
    bool waitStage(DWORD ms = 20000)
    {
        // The events are swapped out under the lock and waited for outside it, since the threads
        // that signal them may need the lock themselves. The swap also empties the list, so the
        // next call waits just for events of later stage operations.
        std::vector<HANDLE> w;
        {
            talunk::engine::Lock l(lock_);
            w.swap(waits_);
        }
        // A stage operation may have nothing to wait for, and WaitForMultipleObjects fails on a
        // count of zero, so an empty list counts as done.
        if (w.empty())
            return true;
        // Waiting for all events succeeds with a value below WAIT_OBJECT_0 plus the count. A
        // timeout or a failure returns a larger value and gives false.
        return WaitForMultipleObjects((DWORD)w.size(), w.data(), TRUE, ms) < WAIT_OBJECT_0 + w.size();
    }
    void clearAbort() { InterlockedAnd((volatile LONG*)&state_, (LONG)~YQMX_ABORT); }

    volatile DWORD state_ = 0;
    DWORD layout = 0;
    LONGLONG latency = 1000000;  // 100 ms
    LONGLONG linkTime = 20000000; // link buffers: 2 s
    DWORD noInvalidate = 0;
    std::vector<HANDLE> portEvents;
    LONG mixInvalidations = 0;
    volatile LONG syncCalls = 0;

private:
    CRITICAL_SECTION lock_;
    LONG ids_ = 0;
    std::map<MixerNode*, DWORD> entries_;
    std::vector<HANDLE> waits_;
};

// An output device for the port.  Without an inner device it is a bare device
// whose played position the test sets; with one it passes every call on and
// keeps a copy of each block the port's fill hands to the device.
class TestDevice : public IAudioOutputDevice {
public:
    // The device takes over the caller's reference to the inner device and gives it up in its
    // destructor, so a caller must not release the inner device itself.
    explicit TestDevice(IAudioOutputDevice* inner = nullptr) : inner_(inner)
    {
        InitializeCriticalSection(&lock_);
    }
    virtual ~TestDevice()
    {
        if (inner_)
            inner_->Release();
        DeleteCriticalSection(&lock_);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    // The count is kept but reaching zero deletes nothing: the fixture owns the device and deletes
    // it. That lets a test read the counters and the capture after the port has let go of the
    // device.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs_); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        if (inner_)
            return inner_->GetName(name);
        wcscpy(name, L"Test Output");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* format) override
    {
        // A copy is stored before the answer is made, so a refused format is recorded too. The
        // format tests read this list to see what the port really asked for.
        tested.push_back(*format);
        if (inner_)
            return inner_->TestFormat(format);
        return testAnswer;
    }
    HRESULT STDMETHODCALLTYPE GetNearestFormat(WAVEFORMATEX* out, const WAVEFORMATEX* in) override
    {
        return inner_ ? inner_->GetNearestFormat(out, in) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX*, INT64, void*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(WAVEFORMATEX* format, void** buffers, DWORD* frames, DWORD* count, INT64* latency,
                                   YQWAVEOUTCALLBACK callback, DWORD_PTR user) override
    {
        ++opens;
        // The port's callback, its user value and the format are stored before the inner device
        // opens, because the trampoline needs them as soon as the device calls back. The inner
        // device is given the trampoline with this object as its user value in place of the port's
        // own pair.
        callback_ = callback;
        user_ = user;
        format_ = *format;
        if (inner_)
            return inner_->Open(format, buffers, frames, count, latency, trampoline, (DWORD_PTR)this);
        isOpen = true;
        // A bare device has no thread, so it sends message 0 from inside Open. A zero answer from
        // the port makes the open fail with E_UNEXPECTED.
        return callback(this, 0, user, 0, nullptr, 0, 0) ? S_OK : E_UNEXPECTED;
    }
    HRESULT STDMETHODCALLTYPE ReservedC() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        ++closes;
        if (inner_)
            return inner_->Close();
        isOpen = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start(DWORD ms) override
    {
        // The call is counted before the result is known, so a start that is refused through
        // startAnswer still shows in the counter.
        ++starts;
        if (inner_)
            return inner_->Start(ms);
        running = true;
        return startAnswer;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        ++stops;
        if (inner_)
            return inner_->Stop();
        // A bare device reports message 5 from inside Stop, on the caller's thread, before Stop
        // returns. The callback is checked first because Stop can come on a device that was not
        // opened.
        running = false;
        if (callback_)
            callback_(this, 5, user_, 0, nullptr, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cue() override { return inner_ ? inner_->Cue() : S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedD() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Write(void* data, DWORD frames) override
    {
        return inner_ ? inner_->Write(data, frames) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSkipTime(INT64 t) override { return inner_ ? inner_->SetSkipTime(t) : S_OK; }
    HRESULT STDMETHODCALLTYPE GetPlayedTime(INT64* t) override { return inner_ ? inner_->GetPlayedTime(t) : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(INT64* t) override { return inner_ ? inner_->GetPosition(t) : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPlayedFrames(INT64* frames) override
    {
        if (inner_)
            return inner_->GetPlayedFrames(frames);
        *frames = played;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRate(double r) override { return inner_ ? inner_->SetRate(r) : S_OK; }
    HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) override
    {
        if (inner_)
            return inner_->MeasureRate(rate, position);
        *rate = kRate;
        *position = played;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPrerollTime(INT64 t) override { return inner_ ? inner_->SetPrerollTime(t) : S_OK; }
    HRESULT STDMETHODCALLTYPE GetPrerollTime(INT64* t) override
    {
        if (inner_)
            return inner_->GetPrerollTime(t);
        *t = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (inner_)
            return inner_->GetParam(id, value);
        // Without an inner device the answers come from fields a test can change: 28 gives the
        // buffer count and 48 the open and running flags. Any other id but 11 answers S_FALSE and
        // leaves the value untouched, which is why deviceFlags starts from 0.
        switch (id) {
        case 11: *(DWORD*)value = 2; return S_OK;
        case 28: *(DWORD*)value = bufferCount; return S_OK;
        case 48: *(DWORD*)value = (isOpen ? YQWAVE_OPEN : 0) | (running ? YQWAVE_RUNNING : 0); return S_OK;
        default: return S_FALSE;
        }
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        return inner_ ? inner_->SetParam(id, value) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* d) override { return inner_ ? inner_->SetMaster(d) : S_OK; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* c) override { return inner_ ? inner_->SetClock(c) : S_OK; }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return S_OK; }

    DWORD deviceFlags()
    {
        DWORD f = 0;
        GetParam(48, &f);
        return f;
    }
    std::vector<short> captured()
    {
        // The inner device's thread may be appending a block at this moment, so the copy is made
        // under the same lock the trampoline takes. The tests mostly fetch it after stopAll, when
        // the recording is complete.
        talunk::engine::Lock l(lock_);
        return capture_;
    }
    size_t capturedFrames()
    {
        talunk::engine::Lock l(lock_);
        // The capture holds interleaved stereo samples, two to a frame, so 44100 samples are 22050
        // frames.
        return capture_.size() / 2;
    }

    std::vector<WAVEFORMATEX> tested;
    HRESULT testAnswer = S_OK;
    HRESULT startAnswer = S_OK;
    INT64 played = 0;
    DWORD bufferCount = 4;
    bool isOpen = false;
    bool running = false;
    int opens = 0, closes = 0, starts = 0, stops = 0;

private:
    static LONG CALLBACK trampoline(IAudioOutputDevice*, DWORD message, DWORD_PTR user, DWORD index, void* write,
                                    DWORD wanted, DWORD freeFrames)
    {
        auto* self = (TestDevice*)user;
        // The port's callback runs first and fills the buffer; then the block is copied. Message 2
        // is the fill, and its positive answer is the number of frames written, so an answer of
        // 441 adds 882 samples. Zero or negative answers, other messages and formats other than
        // 16-bit stereo leave the capture as it was.
        LONG answer = self->callback_(self, message, self->user_, index, write, wanted, freeFrames);
        if (message == 2 && answer > 0 && self->format_.wBitsPerSample == 16 && self->format_.nChannels == 2) {
            talunk::engine::Lock l(self->lock_);
            const short* s = (const short*)write;
            self->capture_.insert(self->capture_.end(), s, s + (size_t)answer * 2);
        }
        return answer;
    }

    IAudioOutputDevice* inner_;
    LONG refs_ = 1;
    YQWAVEOUTCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    WAVEFORMATEX format_{};
    CRITICAL_SECTION lock_;
    std::vector<short> capture_;
};

// The program's render callback: a sine, a ramp of the position, or a fixed answer.
struct Program {
    enum Mode { Sine, Ramp } mode = Sine;
    double freq = 440.0;
    double amplitude = 0.5;
    LONG answer = 0;                 // non-zero: answered instead of rendering
    // The counters are written by the thread that renders and polled by the test, so they are
    // volatile. The fields below keep the arguments of the latest call for checking.
    volatile LONG calls = 0;
    volatile LONGLONG frames = 0;
    DWORD code = 0;
    IUnknown* caller = nullptr;
    LONG index = 0, value = 0;
};

float programSample(const Program& p, LONGLONG position)
{
    // The value depends on the position alone, so a test can recompute any sample the device was
    // handed. The ramp rises from 0 to just under 0.5 and restarts every 20000 samples: position
    // 10000 gives 0.25, and 66150 gives 6150 / 40000 = 0.15375.
    if (p.mode == Program::Ramp)
        return (float)((double)(position % 20000) / 40000.0);
    return (float)(p.amplitude * sin(2.0 * M_PI * p.freq * (double)position / kRate));
}

LONG CALLBACK programRender(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer,
                            LONG index, DWORD, double, LONGLONG position, LONG frames, void*, LONG value)
{
    auto* p = (Program*)user;
    InterlockedIncrement(&p->calls);
    p->code = code;
    p->caller = caller;
    p->index = index;
    p->value = value;
    // The call is counted and its arguments kept before this exit, so tests with a fixed answer
    // can still check that they were called. The buffer is left unwritten, and what the device
    // then gets is up to the port.
    if (p->answer)
        return p->answer;
    float* out = (float*)buffer;
    for (LONG i = 0; i < frames; ++i)
        for (int c = 0; c < format->nChannels; ++c)
            out[i * format->nChannels + c] = programSample(*p, position + i);
    // Frames are added after they are written and not at all for a fixed answer. The sine test
    // compares the play position against this sum.
    p->frames += frames;
    return frames;
}

// A bus standing upstream of the port: the node base with a pull that
// renders a constant per source.
class Upstream : public NodeBase {
public:
    // The bus kind makes the port treat this node as a mixer bus. The node is created without a
    // reference, so each test adds one and releases it after disconnecting.
    explicit Upstream(MixerHost* host) : NodeBase(host) { kind_ = YQNK_BUS; }
    float level = 0.25f;
    volatile LONG pulls = 0;
    LONG largest = 0;
};

LONG upstreamPull(void* context, DWORD, const WAVEFORMATEX* format, void* destination, double, LONGLONG, LONG frames,
                  DWORD)
{
    // The context given to ConnectInput is the node itself. Besides filling the block with a
    // constant, the pull records the largest request, which the link buffer test compares with the
    // buffer size.
    auto* u = (Upstream*)context;
    InterlockedIncrement(&u->pulls);
    if (frames > u->largest)
        u->largest = frames;
    float* out = (float*)destination;
    for (LONG i = 0; i < frames * format->nChannels; ++i)
        out[i] = u->level;
    return frames;
}

// A port bound to a device, released at the end of a test.
struct PortFixture {
    FakeHost host;
    TestDevice* device;
    DevicePort* port = nullptr;
    explicit PortFixture(TestDevice* d) : device(d)
    {
        // DevicePort_Create hands back the general node type, so the pointer is cast to the port.
        // The reference added here belongs to the fixture and keeps the port alive until the
        // destructor; a test that releases it early has to set the pointer to null.
        MixerNode* node = nullptr;
        EXPECT_EQ(S_OK, DevicePort_Create(&host, device, &node));
        port = static_cast<DevicePort*>(node);
        if (port)
            port->AddRef();
    }
    ~PortFixture()
    {
        if (port)
            port->Release();
        // The device goes after the port, because the port may still call it while it is being
        // released. The host is a member and so outlives both.
        delete device;
    }
};

// Wave output n of the machine, with one reference.
IAudioOutputDevice* createWaveOutput(LONG id)
{
    WaveOut* d = new (std::nothrow) WaveOut(id);
    if (!d)
        return nullptr;
    d->initFromCaps();
    // This is the one reference the caller receives. It is passed to a TestDevice, which releases
    // it in its destructor.
    d->AddRef();
    return d;
}

TestDevice* nullDevice()
{
    return new TestDevice(createNullOutput(0));
}

LONGLONG region(tPLAYREGION& r, double start, double length, LONG loop)
{
    // Seconds become units of 100 ns, so a length of 0.5 is stored as 5000000. The sample fields
    // stay zero; the port works them out when the region is set. The loop limit is the largest
    // DWORD value, and the loop argument goes in unchanged.
    r = tPLAYREGION{};
    r.llStart = (LONGLONG)(start * 1e7);
    r.llLength = (LONGLONG)(length * 1e7);
    r.dwLoopLimit = (DWORD)-1;
    r.lLoop = loop;
    return 0;
}

bool waitUntil(const std::function<bool()>& ok, DWORD ms)
{
    // The unsigned difference stays right when the tick count wraps. The condition is tested
    // before the time, so it gets a last look after the final sleep and a result that arrives late
    // but in the last interval still counts.
    const DWORD t0 = GetTickCount();
    while (!ok()) {
        if (GetTickCount() - t0 > ms)
            return false;
        Sleep(5);
    }
    return true;
}

// Attach, prepare at a time, open, preroll and start: the mixer's play steps.
void play(PortFixture& f, Program& program, LONGLONG time = 0)
{
    // The order is fixed: a source, then Prepare, Open, Preroll and Start. Prepare and Preroll
    // list events with the host, so each is followed by a wait. A failed ASSERT leaves this
    // function but not the calling test, which then runs into its own checks.
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(time));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Open(0));
    ASSERT_EQ(S_OK, f.port->Preroll(time));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Start(time));
}

void stopAll(PortFixture& f)
{
    // The steps of play are undone in reverse order. EXPECT is used here so that a failed step
    // does not keep the later ones from running, since the program object must be detached before
    // it goes out of scope.
    EXPECT_EQ(S_OK, f.port->Stop());
    EXPECT_TRUE(f.host.waitStage());
    EXPECT_EQ(S_OK, f.port->Close());
    EXPECT_EQ(S_OK, f.port->Unprepare());
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
}

}  // namespace

// ---- handshake -----------------------------------------------------------------

TEST(DevicePortHandshake, TwoSourcesOpenAndStopTheDeviceAtTheSecond)
{
    PortFixture f(new TestDevice());
    Upstream* a = new (std::nothrow) Upstream(&f.host);
    Upstream* b = new (std::nothrow) Upstream(&f.host);
    a->AddRef();
    b->AddRef();
    EXPECT_EQ(E_UNEXPECTED, f.port->Start(0));  // not open
    EXPECT_EQ(E_UNEXPECTED, f.port->StartFromUpstream(a, 0));
    ASSERT_EQ(S_OK, f.port->ConnectInput(a, &kFloat, upstreamPull, a, 0, FALSE, nullptr));
    ASSERT_EQ(S_OK, f.port->ConnectInput(b, &kFloat, upstreamPull, b, 0, FALSE, nullptr));
    EXPECT_EQ(S_OK, f.port->PrepareFromUpstream(a, 0));
    EXPECT_EQ(S_OK, f.port->PrepareFromUpstream(b, 0));
    EXPECT_TRUE(f.host.waitStage());
    EXPECT_EQ(S_FALSE, f.port->OpenFromUpstream(f.port));  // itself: nothing
    // The port counts its sources and acts on the device when the last one has reported. With two
    // links, a's open, start, stop and close are just counted, and b's reaches the device, so each
    // counter below goes from 0 to 1 on the second call.
    EXPECT_EQ(S_OK, f.port->OpenFromUpstream(a));
    EXPECT_EQ(0, f.device->opens);
    EXPECT_EQ(S_OK, f.port->OpenFromUpstream(b));
    EXPECT_EQ(1, f.device->opens);
    EXPECT_TRUE(f.device->deviceFlags() & YQWAVE_OPEN);
    EXPECT_EQ(S_OK, f.port->StartFromUpstream(a, 0));
    EXPECT_EQ(0, f.device->starts);
    EXPECT_EQ(S_OK, f.port->StartFromUpstream(b, 0));
    EXPECT_EQ(1, f.device->starts);
    EXPECT_TRUE(f.port->nodeState() & YQNS_RUNNING);
    // Stops: the device stops only at the second.
    EXPECT_EQ(S_OK, f.port->StopFromUpstream(a));
    EXPECT_EQ(0, f.device->stops);
    EXPECT_EQ(S_OK, f.port->StopFromUpstream(b));
    EXPECT_EQ(1, f.device->stops);
    EXPECT_FALSE(f.port->nodeState() & YQNS_RUNNING);
    EXPECT_TRUE(f.host.waitStage());
    EXPECT_EQ(S_OK, f.port->CloseFromUpstream(a));
    EXPECT_EQ(0, f.device->closes);
    EXPECT_EQ(S_OK, f.port->CloseFromUpstream(b));
    EXPECT_EQ(1, f.device->closes);
    EXPECT_EQ(S_OK, f.port->UnprepareFromUpstream(a));
    EXPECT_EQ(S_OK, f.port->UnprepareFromUpstream(b));
    EXPECT_EQ(S_OK, f.port->DisconnectInput(a, 0));
    EXPECT_EQ(S_OK, f.port->DisconnectInput(b, 0));
    // After both sources have unprepared and disconnected, no state bit may be left from the run,
    // or the port would look busy to the next one.
    EXPECT_EQ(0u, f.port->nodeState() & (YQNS_HASINPUTS | YQNS_OPEN | YQNS_UPPREPARED));
    a->Release();
    b->Release();
}

TEST(DevicePortHandshake, FailedDeviceStartRestoresTheCount)
{
    PortFixture f(new TestDevice());
    Program program;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Open(0));
    f.device->startAnswer = E_FAIL;
    // The failed start must take back the count the port had already raised. If it stayed raised,
    // the next Start would not be taken as the one that starts the device; the counter of 2 shows
    // that both attempts got there.
    EXPECT_EQ(E_FAIL, f.port->Start(0));
    EXPECT_FALSE(f.port->nodeState() & YQNS_RUNNING);
    f.device->startAnswer = S_OK;
    EXPECT_EQ(S_OK, f.port->Start(0));
    EXPECT_EQ(2, f.device->starts);
    stopAll(f);
}

TEST(DevicePortHandshake, KeepOpenHoldsTheDeviceFromAttachToDetach)
{
    PortFixture f(new TestDevice());
    const DWORD on = 1;
    EXPECT_EQ(E_NOTIMPL, f.port->SetProperty(130, &on));  // stored, answered as the others
    Program program;
    program.answer = YQRENDER_SILENCE;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    EXPECT_EQ(1, f.device->opens);
    // With the property on, the device opens at the attach and the runs' own Open and Close leave
    // it alone. After two complete runs the counters are still 1 and 0, and the detach makes the
    // single close.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(S_OK, f.port->Prepare(0));
        ASSERT_TRUE(f.host.waitStage());
        ASSERT_EQ(S_OK, f.port->Open(0));
        ASSERT_EQ(S_OK, f.port->Close());
        ASSERT_EQ(S_OK, f.port->Unprepare());
    }
    EXPECT_EQ(1, f.device->opens);
    EXPECT_EQ(0, f.device->closes);
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
    EXPECT_EQ(1, f.device->closes);
}

// ---- position clock --------------------------------------------------------------

// A port prepared and open on a bare test device: the test moves the
// device position by hand.
struct ClockFixture : PortFixture {
    Program program;
    ClockFixture(double rate, LONGLONG time) : PortFixture(new TestDevice())
    {
        // The port is opened but not started, and the program answers silence, so nothing but the
        // device's played frames moves the clock. The rate is set before Prepare, while it still
        // applies at once.
        program.answer = YQRENDER_SILENCE;
        EXPECT_EQ(S_OK, port->SetPlayRate(rate, 0));
        EXPECT_EQ(S_OK, port->AttachSource(&kFloat, programRender, &program, FALSE));
        EXPECT_EQ(S_OK, port->Prepare(time));
        EXPECT_TRUE(host.waitStage());
        EXPECT_EQ(S_OK, port->Open(0));
    }
    LONGLONG at(INT64 played)
    {
        device->played = played;
        // The position starts at -1, so a call that fails without writing it shows up as a wrong
        // value as well.
        LONGLONG p = -1;
        EXPECT_EQ(S_OK, port->GetSamplePosition(&p));
        return p;
    }
    ~ClockFixture()
    {
        // This body runs before the base fixture releases the port and before the program member
        // is destroyed, so the source is detached while both still exist.
        port->Close();
        port->Unprepare();
        port->DetachSource(0);
    }
};

TEST(DevicePortClock, ForwardLoopWrapsToTheRegionStartAndContinues)
{
    ClockFixture c(1.0, 0);
    tPLAYREGION r;
    region(r, 1.0, 0.5, 1);  // [44100, 66150)
    EXPECT_EQ(S_FALSE, c.port->SetRegion(-1, &r));
    tPLAYREGION back{};
    EXPECT_EQ(S_OK, c.port->GetRegion(&back));
    EXPECT_EQ(44100, back.llStartSamples);
    EXPECT_EQ(22050, back.llLengthSamples);
    // Playback starts at 0, ahead of the region, so position and device frames are equal until the
    // end at 66150 is reached.
    EXPECT_EQ(1000, c.at(1000));
    EXPECT_EQ(66149, c.at(66149));
    EXPECT_EQ(44100, c.at(66150));  // the region end is heard as its start
    EXPECT_EQ(44200, c.at(66250));  // and the clock goes on from there
    // The device has played 89200 frames. Taking off the first end, 66150, leaves 23050, which is
    // one whole pass of 22050 and 1000 frames of the next, so the clock reads 45100.
    EXPECT_EQ(44100 + 1000, c.at(66150 + 22050 + 1000));  // a second pass
}

TEST(DevicePortClock, ReverseLoopLandsOnTheRegionEnd)
{
    ClockFixture c(-1.0, 20000000);  // from 2 s backwards
    BOOL rev = FALSE;
    EXPECT_EQ(S_OK, c.port->GetReverse(&rev));
    EXPECT_TRUE(rev);
    tPLAYREGION r;
    region(r, 1.0, 0.5, 1);
    c.port->SetRegion(-1, &r);
    // Two seconds are 88200 samples, and the clock counts down from there. After 44100 device
    // frames it would read 44100, the region start, which is reported as the end, 66150; a hundred
    // frames later it is 66050.
    EXPECT_EQ(88200 - 100, c.at(100));
    EXPECT_EQ(66150, c.at(44100));      // reaching the start lands on the end
    EXPECT_EQ(66150 - 100, c.at(44200));
}

TEST(DevicePortClock, EndClampAndEndTimeExactly)
{
    ClockFixture c(1.0, 0);
    // One unit past a second converts to 44100 samples, and those convert back to 10000000.
    // GetTime must therefore return the stored end time when the clock is clamped, not a time
    // worked out from samples.
    const LONGLONG end = 10000001;  // 44100 samples, not a whole sample time
    EXPECT_EQ(S_OK, c.port->SetEndTime(end));
    EXPECT_EQ(40000, c.at(40000));
    EXPECT_EQ(44100, c.at(50000));
    LONGLONG t = 0;
    EXPECT_EQ(S_OK, c.port->GetTime(&t));
    EXPECT_EQ(end, t);
    c.device->played = 22050;
    EXPECT_EQ(S_OK, c.port->GetTime(&t));
    // Before the end the time does come from the position: 22050 samples at 44100 Hz are half a
    // second.
    EXPECT_EQ(5000000, t);
}

TEST(DevicePortClock, NoDeviceAnswersUnexpected)
{
    FakeHost host;
    // The port is built directly, with no device bound. Calls that need a device answer
    // E_UNEXPECTED, while GetRegion succeeds because the region is kept in the port itself.
    DevicePort* p = new (std::nothrow) DevicePort(&host);
    p->AddRef();
    LONGLONG pos = 0;
    WAVEFORMATEX f = kPcm16;
    EXPECT_EQ(E_UNEXPECTED, p->GetSamplePosition(&pos));
    EXPECT_EQ(E_UNEXPECTED, p->SetFormat(&f, FALSE));
    EXPECT_EQ(E_UNEXPECTED, p->DoOpen(FALSE));
    tPLAYREGION r{};
    EXPECT_EQ(S_OK, p->GetRegion(&r));
    p->Release();
}

// ---- rate and direction --------------------------------------------------------------

TEST(DevicePortRate, StagedWhilePreparedAppliedWhileIdle)
{
    PortFixture f(new TestDevice());
    Upstream* up = new (std::nothrow) Upstream(&f.host);
    up->AddRef();
    ASSERT_EQ(S_OK, f.port->ConnectInput(up, &kFloat, upstreamPull, up, 0, FALSE, nullptr));
    // Idle: the rate and the direction apply at once and reach the source.
    EXPECT_EQ(S_OK, f.port->SetPlayRate(-1.0, 7));
    BOOL rev = FALSE;
    double rate = 0;
    f.port->GetReverse(&rev);
    f.port->GetPlayRate(&rate);
    EXPECT_TRUE(rev);
    EXPECT_EQ(1.0, rate);
    up->GetReverse(&rev);
    EXPECT_TRUE(rev);
    EXPECT_EQ(S_OK, f.port->SetPlayRate(1.5, 0));
    up->GetPlayRate(&rate);
    EXPECT_EQ(1.5, rate);
    // Prepared: staged only.
    EXPECT_EQ(S_OK, f.port->PrepareFromUpstream(up, 0));
    EXPECT_TRUE(f.host.waitStage());
    EXPECT_EQ(S_OK, f.port->SetPlayRate(-2.0, 0));
    f.port->GetReverse(&rev);
    f.port->GetPlayRate(&rate);
    // The values in force are still those of the last idle call, forward at 1.5. The new ones,
    // reverse at 2.0, are visible through the target rate and the staged direction.
    EXPECT_FALSE(rev);
    EXPECT_EQ(1.5, rate);
    EXPECT_EQ(2.0, f.port->targetRate());
    EXPECT_TRUE(f.port->stagedReverse());
    // Rates that would stop the clock are refused.
    for (double bad : {0.0, 0.05, -0.09, (double)NAN, (double)INFINITY})
        EXPECT_EQ(E_INVALIDARG, f.port->SetPlayRate(bad, 0)) << bad;
    EXPECT_EQ(S_OK, f.port->UnprepareFromUpstream(up));
    EXPECT_EQ(S_OK, f.port->DisconnectInput(up, 0));
    up->Release();
}

// ---- format --------------------------------------------------------------------

TEST(DevicePortFormat, FloatTestsSixteenBitAndTheWideTagComesBack)
{
    PortFixture f(new TestDevice());
    WAVEFORMATEX fl = kFloat;
    EXPECT_EQ(S_OK, f.port->SetFormat(&fl, FALSE));
    ASSERT_EQ(1u, f.device->tested.size());
    // This refers into the device's list, which grows with the next SetFormat and may move its
    // elements. The checks through it therefore come before that call.
    const WAVEFORMATEX& t = f.device->tested[0];
    EXPECT_EQ(WAVE_FORMAT_PCM, t.wFormatTag);
    EXPECT_EQ(16, t.wBitsPerSample);
    EXPECT_EQ(2, t.nChannels);
    EXPECT_EQ(4, t.nBlockAlign);
    // The derived fields must be worked out again for 16 bits: 2 channels of 2 bytes are 4 bytes a
    // frame, or 176400 bytes a second, half of what the float format has.
    EXPECT_EQ(kRate * 4, t.nAvgBytesPerSec);
    EXPECT_EQ(0, t.cbSize);
    WAVEFORMATEX wide = makeFormat(0xFE00, 32);
    EXPECT_EQ(S_OK, f.port->SetFormat(&wide, FALSE));
    // The device is asked for plain PCM, but the caller's structure must come back with the tag it
    // was passed with, so a substitution made for the test may not stay in it.
    EXPECT_EQ(WAVE_FORMAT_PCM, f.device->tested.back().wFormatTag);
    EXPECT_EQ(0xFE00, wide.wFormatTag);
    WAVEFORMATEX three = makeFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 3);
    EXPECT_EQ(E_FAIL, f.port->SetFormat(&three, FALSE));  // beyond the two channels of the device
    WAVEFORMATEX other = makeFormat(0x55, 16);
    EXPECT_EQ(E_FAIL, f.port->SetFormat(&other, FALSE));
    f.device->testAnswer = YQ_E_FORMATREFUSED;
    WAVEFORMATEX pcm = kPcm16;
    EXPECT_EQ(YQ_E_FORMATREFUSED, f.port->SetFormat(&pcm, TRUE));
    WAVEFORMATEX got{};
    // The refused format is not taken over as the port's answer: negotiation still yields a 16-bit
    // format afterwards.
    EXPECT_EQ(S_OK, f.port->NegotiateFormat(&got));
    EXPECT_EQ(16, got.wBitsPerSample);
}

TEST(DevicePortFormat, BindingNamesThePortAfterItsDevice)
{
    PortFixture f(new TestDevice());
    char name[64] = {};
    f.port->GetName(name, sizeof name);
    EXPECT_STREQ("Test Output", name);
    DWORD kind = 99;
    EXPECT_EQ(S_OK, f.port->GetProperty(15, &kind));
    EXPECT_EQ(0u, kind);
    // The pointer starts as a value that is not null, so the check below proves that the call
    // clears it even though it answers E_NOTIMPL. The 99 above serves the same purpose for the
    // property.
    IUnknown* g = (IUnknown*)1;
    EXPECT_EQ(E_NOTIMPL, f.port->GetGraph(&g));
    EXPECT_EQ(nullptr, g);
    EXPECT_EQ(E_UNEXPECTED, f.port->ShiftPosition(0));
}

// ---- render engine on the null output ------------------------------------------------

TEST(DevicePortRender, SineReachesTheDeviceSampleExact)
{
    PortFixture f(nullDevice());
    Program program;
    play(f, program);
    // The null output calls the fill on its own, so the test waits until half a second, 22050
    // frames, has gone through the trampoline instead of sleeping for a fixed time.
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 2; }, 10000));
    LONGLONG pos = 0;
    EXPECT_EQ(S_OK, f.port->GetSamplePosition(&pos));
    EXPECT_GT(pos, 0);
    EXPECT_LE(pos, program.frames);  // never ahead of what was rendered
    EXPECT_EQ((DWORD)YQRC_RENDERBUS, program.code);
    // The cast goes by way of IMixerNode so that the same interface pointer is compared as the one
    // the port passes to the callback.
    EXPECT_EQ((IUnknown*)(IMixerNode*)f.port, program.caller);
    EXPECT_EQ(-1, program.index);
    EXPECT_EQ(-1, program.value);
    stopAll(f);
    // The device got the sine from position 0 on, converted to 16 bits.
    std::vector<short> got = f.device->captured();
    ASSERT_GE(got.size() / 2, (size_t)kRate / 2);
    int worst = 0;
    // Capture begins with the first block handed over, so frame i must be the sine at position i
    // in both channels. A difference of 1 is allowed for rounding in the conversion to 16 bits.
    for (size_t i = 0; i < kRate / 2; ++i) {
        const float v = programSample(program, (LONGLONG)i);
        const int want = (int)lrint(v * 32767.0);
        worst = std::max(worst, abs(got[2 * i] - want));
        worst = std::max(worst, abs(got[2 * i + 1] - want));
    }
    EXPECT_LE(worst, 1);
}

TEST(DevicePortRender, SilenceAnswerGivesSilence)
{
    PortFixture f(nullDevice());
    Program program;
    program.answer = YQRENDER_SILENCE;
    play(f, program);
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 4; }, 10000));
    stopAll(f);
    EXPECT_GT(program.calls, 0);
    std::vector<short> got = f.device->captured();
    // The callback never wrote its buffer, so a single sample other than zero would mean that the
    // port passed on old contents. Silence must not count as an abort either.
    size_t loud = 0;
    for (short s : got)
        loud += s != 0;
    EXPECT_EQ(0u, loud);
    EXPECT_EQ(0u, f.host.state() & YQMX_ABORT);
}

TEST(DevicePortRender, AbortAnswerMarksTheMixerAndThePort)
{
    PortFixture f(nullDevice());
    Program program;
    program.answer = YQRENDER_ABORT;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(f.host.waitStage());
    // Prepare renders ahead, so the program's answer is already known once the stage events are
    // set, before the device is opened. The later steps still succeed, so a mixer can unwind an
    // aborted run in the usual order.
    EXPECT_TRUE(f.host.state() & YQMX_ABORT);
    EXPECT_TRUE(f.port->nodeState() & YQNS_ABORT);
    EXPECT_EQ(S_OK, f.port->Open(0));
    EXPECT_EQ(S_OK, f.port->Close());
    EXPECT_FALSE(f.port->nodeState() & YQNS_ABORT);  // cleared with the close
    EXPECT_EQ(S_OK, f.port->Unprepare());
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
}

TEST(DevicePortRender, LoopRegionRepeatsWithItsPeriod)
{
    PortFixture f(nullDevice());
    Program program;
    program.mode = Program::Ramp;
    tPLAYREGION r;
    region(r, 0.0, 0.5, 1);
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    // The region is set before Prepare, so the blocks rendered ahead already wrap at 22050.
    // Otherwise the first buffers would hold the material past the loop end.
    f.port->SetRegion(-1, &r);
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Open(0));
    ASSERT_EQ(S_OK, f.port->Start(0));
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= 3 * kRate / 2; }, 15000));
    LONGLONG pos = -1;
    EXPECT_EQ(S_OK, f.port->GetSamplePosition(&pos));
    EXPECT_GE(pos, 0);
    EXPECT_LT(pos, (LONGLONG)kRate / 2);  // the clock wraps with the loop
    stopAll(f);
    std::vector<short> got = f.device->captured();
    const size_t period = kRate / 2, frames = got.size() / 2;
    ASSERT_GE(frames, 3 * period);
    size_t differ = 0;
    // Each frame of the first two passes is compared with the one 22050 frames later. The ramp's
    // own period is 20000, so a render that ran on without looping would differ.
    for (size_t i = 0; i + period < frames && i < 2 * period; ++i)
        differ += got[2 * i] != got[2 * (i + period)];
    EXPECT_EQ(0u, differ);
    // The ramp is not periodic by itself within the loop: the repeat is the loop's.
    EXPECT_NE(got[2 * 100], got[2 * (100 + period / 2)]);
}

TEST(DevicePortRender, ChannelGainsApplyPerChannel)
{
    PortFixture f(nullDevice());
    Program program;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    const double levels[2] = {1.0, 0.25};
    EXPECT_EQ(S_OK, f.port->SetChannelLevels(levels));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Open(0));
    ASSERT_EQ(S_OK, f.port->Start(0));
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 4; }, 10000));
    stopAll(f);
    std::vector<short> got = f.device->captured();
    double peak[2] = {0, 0};
    // A quarter second holds 110 periods of the sine, enough for the highest sample to come close
    // to the true peak. The amplitude of 0.5 gives about 16383 on the left and, with the gain of
    // 0.25, about 4096 on the right.
    for (size_t i = 0; i < got.size() / 2; ++i)
        for (int c = 0; c < 2; ++c)
            peak[c] = std::max(peak[c], (double)abs(got[2 * i + c]));
    EXPECT_NEAR(0.5 * 32767, peak[0], 40);
    EXPECT_NEAR(0.125 * 32767, peak[1], 20);
}

TEST(DevicePortRender, LinkPullsAreCutToTheLinkBuffer)
{
    PortFixture f(nullDevice());
    f.host.latency = 8000000;  // long blocks: 0.8 s over the device's buffers
    f.host.linkTime = 100000;  // and link buffers of 10 ms
    Upstream* up = new (std::nothrow) Upstream(&f.host);
    up->AddRef();
    ASSERT_EQ(S_OK, f.port->ConnectInput(up, &kFloat, upstreamPull, up, 0, FALSE, nullptr));
    NodeLink* link = f.port->findLink(up);
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(S_OK, f.port->PrepareFromUpstream(up, 0));
    EXPECT_TRUE(f.host.waitStage());
    // Ten milliseconds would be 441 frames, less than one render block here, so the port raises
    // the link buffer to a whole block. No pull may ask for more than that buffer holds.
    EXPECT_EQ(f.port->blockFrames(), link->bufferFrames);  // one render block
    EXPECT_GT(up->pulls, 0);
    EXPECT_LE(up->largest, link->bufferFrames);
    EXPECT_EQ(S_OK, f.port->UnprepareFromUpstream(up));
    EXPECT_EQ(S_OK, f.port->DisconnectInput(up, 0));
    up->Release();
}

TEST(DevicePortRender, TinyLatencyStillRendersBlocksOfSixtyFour)
{
    PortFixture f(new TestDevice());
    f.host.latency = 1;        // rounds to no frames at all
    f.device->bufferCount = 0;  // and a buffer count that would divide by zero
    Program program;
    // The sizes are worked out at the attach, which is why the latency and the buffer count are
    // changed before it. One unit of 100 ns is far less than a frame, so the lower limit of 64
    // takes effect.
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    EXPECT_EQ(64, f.port->blockFrames());
    EXPECT_EQ(0, f.port->ringFrames() % 64);
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
}

TEST(DevicePortRender, ReversePlayHandsTheDeviceTheMaterialBackwards)
{
    PortFixture f(nullDevice());
    Program program;
    program.mode = Program::Ramp;
    // The direction is set before play, while the port is idle, so the very first block is
    // rendered in reverse.
    ASSERT_EQ(S_OK, f.port->SetPlayRate(-1.0, 0));
    play(f, program, 10000000);  // from 1 s backwards
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 2; }, 10000));
    LONGLONG pos = 0;
    EXPECT_EQ(S_OK, f.port->GetSamplePosition(&pos));
    EXPECT_LT(pos, (LONGLONG)kRate);
    EXPECT_GT(pos, 0);
    stopAll(f);
    std::vector<short> got = f.device->captured();
    int worst = 0;
    // Starting at 44100 and going backwards, the first sample heard is the one before the start
    // position, 44099. Frame i is therefore sample 44099 - i.
    for (size_t i = 0; i < kRate / 2; ++i)
        worst = std::max(worst, abs(got[2 * i] - (int)lrint(programSample(program, kRate - 1 - (LONGLONG)i) * 32767.0)));
    EXPECT_LE(worst, 1);
}

TEST(DevicePortRender, StagedRateIsHeardAndClocked)
{
    PortFixture f(nullDevice());
    Program program;
    play(f, program);
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 4; }, 10000));
    EXPECT_EQ(S_OK, f.port->SetPlayRate(2.0, 0));
    double rate = 0;
    f.port->GetPlayRate(&rate);
    EXPECT_EQ(1.0, rate);  // staged until the device reaches the change
    // What is already buffered was rendered for the old rate and has to play first, so the clock's
    // rate changes later than the request. The position is read in the loop as well as the rate.
    ASSERT_TRUE(waitUntil([&] {
        LONGLONG p;
        f.port->GetSamplePosition(&p);
        f.port->GetPlayRate(&rate);
        return rate == 2.0;
    }, 10000));
    LONGLONG p0 = 0, p1 = 0;
    f.port->GetSamplePosition(&p0);
    const DWORD t0 = GetTickCount();
    Sleep(500);
    f.port->GetSamplePosition(&p1);
    const double seconds = (GetTickCount() - t0) / 1000.0;
    // Samples are divided by the sample rate and by the time that really passed, because Sleep can
    // take longer than asked. About 44100 samples in half a second give 2.0; the margin covers the
    // steps in which the device reports its position.
    EXPECT_NEAR(2.0, (double)(p1 - p0) / kRate / seconds, 0.3);
    stopAll(f);
}

// A mute while playing re-renders what is buffered: it is heard after
// about one block (with the crossfade), unless invalidation is disabled.
TEST(DevicePortRender, MuteIsHeardAfterAboutOneBlock)
{
    for (DWORD disabled : {0u, 1u}) {
        PortFixture f(nullDevice());
        f.host.noInvalidate = disabled;
        Program program;
        play(f, program);
        ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 2; }, 10000));
        // The capture runs ahead of what is heard, so the delay is counted in frames handed to the
        // device after this point, not in clock time. One more second of capture gives both cases
        // room to show their result.
        const size_t c0 = f.device->capturedFrames();
        EXPECT_EQ(S_OK, f.port->SetMute(TRUE));
        ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= c0 + kRate; }, 10000));
        const size_t block = (size_t)f.port->blockFrames();
        stopAll(f);
        std::vector<short> got = f.device->captured();
        // If no silence is found, the end of the capture counts as its start. With invalidation
        // disabled the mute may not appear in the captured part at all, and the delay then still
        // comes out as at least one second.
        size_t silentFrom = got.size() / 2;
        for (size_t i = c0, run = 0; i < got.size() / 2; ++i) {
            // The sine crosses zero regularly, so silence means 2000 zero frames in a row in both
            // channels. The start is found by going back over the run: if frame 31999 completes
            // it, silence began at 30000.
            run = got[2 * i] == 0 && got[2 * i + 1] == 0 ? run + 1 : 0;
            if (run == 2000) {
                silentFrom = i + 1 - run;
                break;
            }
        }
        const size_t heardAfter = silentFrom - c0;
        if (disabled)
            EXPECT_GE(heardAfter, (size_t)kRate) << "the buffered two seconds play out";
        else
            EXPECT_LE(heardAfter, 4 * block + 500) << "re-rendered";
        EXPECT_GE(heardAfter, block + 500) << "one block and the crossfade first";
    }
}

TEST(DevicePortRender, SeekBeforeThePrerollRendersFromTheNewPosition)
{
    PortFixture f(nullDevice());
    Program program;
    program.mode = Program::Ramp;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(f.host.waitStage());
    double fill = 0;
    EXPECT_EQ(S_OK, f.port->GetBufferFill(&fill));
    EXPECT_DOUBLE_EQ(1.0, fill);  // pre-rendered to the brim
    EXPECT_EQ(S_FALSE, f.port->Seek(15000000, -1, nullptr));  // 1.5 s
    ASSERT_EQ(S_OK, f.port->Open(0));
    // The buffers were full of material from position 0 when the seek came. The preroll has to
    // wait for the new rendering, even though its own time argument is 0, or the first frames
    // heard would be the old ones.
    ASSERT_EQ(S_OK, f.port->Preroll(0));
    ASSERT_TRUE(f.host.waitStage());
    ASSERT_EQ(S_OK, f.port->Start(0));
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate / 4; }, 10000));
    LONGLONG pos = 0;
    EXPECT_EQ(S_OK, f.port->GetSamplePosition(&pos));
    EXPECT_GE(pos, 66150);
    stopAll(f);
    std::vector<short> got = f.device->captured();
    int worst = 0;
    // The first captured frame must already be sample 66150, which is 1.5 seconds. Stale blocks
    // would show at once, since the ramp starts at 0 for position 0 but at 0.15375 here.
    for (size_t i = 0; i < kRate / 4; ++i)
        worst = std::max(worst, abs(got[2 * i] - (int)lrint(programSample(program, 66150 + (LONGLONG)i) * 32767.0)));
    EXPECT_LE(worst, 1);
}

TEST(DevicePortRender, HeldClockAsksTheMixerToSyncItsPorts)
{
    PortFixture f(nullDevice());
    Program program;
    play(f, program);
    EXPECT_EQ(S_OK, f.port->HoldClock(TRUE));
    EXPECT_TRUE(waitUntil([&] { return f.host.syncCalls > 0; }, 5000));
    // The count is taken after the first call has arrived and must not change in the next 200 ms,
    // though the device goes on asking for blocks all the while.
    const LONG calls = f.host.syncCalls;
    Sleep(200);
    EXPECT_EQ(calls, f.host.syncCalls);  // once per hold
    stopAll(f);
}

TEST(DevicePortRender, OfflinePullMixesTheLinksAtThePortPosition)
{
    PortFixture f(new TestDevice());
    Upstream* up = new (std::nothrow) Upstream(&f.host);
    up->AddRef();
    up->level = 0.5f;
    ASSERT_EQ(S_OK, f.port->ConnectInput(up, &kFloat, upstreamPull, up, 0, TRUE, nullptr));
    EXPECT_EQ(S_OK, f.port->PrepareFromUpstream(up, 0));
    EXPECT_TRUE(f.host.waitStage());
    const double levels[2] = {1.0, 0.5};
    EXPECT_EQ(S_OK, f.port->SetInputLevels(up, levels));
    // The buffer is filled with 9, a value no mix here produces, so samples that were left
    // unwritten cannot pass. The expected values are the source's 0.5 times the channel levels,
    // 0.5 and 0.25, up to the last frame.
    std::vector<float> out(2 * 1000, 9.0f);
    EXPECT_EQ(1000, f.port->offlinePull(out.data(), 1000, -1));
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_FLOAT_EQ(0.25f, out[1]);
    EXPECT_FLOAT_EQ(0.5f, out[2 * 999]);
    std::fill(out.begin(), out.end(), 9.0f);
    EXPECT_EQ(1000, f.port->offlinePull(out.data(), 1000, 7));  // no link from bus 7: silence
    EXPECT_FLOAT_EQ(0.0f, out[0]);
    EXPECT_EQ(0, f.device->opens);  // offline: no device
    EXPECT_EQ(S_OK, f.port->UnprepareFromUpstream(up));
    EXPECT_EQ(S_OK, f.port->DisconnectInput(up, 0));
    up->Release();
}

// ---- start and stop, again and again ------------------------------------------------

TEST(DevicePortStress, HundredRunsLeaveNoThreadsOrHandles)
{
    PortFixture f(nullDevice());
    Program program;
    // One run first, so that lazily made system objects are counted in both.
    play(f, program);
    stopAll(f);
    // The counts are taken after a complete run, with the port detached, so that they compare like
    // with like at the end. Handles may grow by two, the number of threads not at all.
    const int before = openHandleCount();
    const int threadsBefore = threadCount();
    const DWORD t0 = GetTickCount();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, programRender, &program, FALSE));
        ASSERT_EQ(S_OK, f.port->Prepare(0));
        ASSERT_TRUE(f.host.waitStage()) << "run " << i;
        ASSERT_EQ(S_OK, f.port->Open(0));
        ASSERT_EQ(S_OK, f.port->Start(0));
        // The uneven pause makes Stop meet the render and device threads at different moments:
        // nine runs out of ten stop almost at once, the tenth after several blocks may have
        // passed.
        Sleep(i % 10 == 0 ? 30 : 1);
        ASSERT_EQ(S_OK, f.port->Stop());
        ASSERT_TRUE(f.host.waitStage()) << "run " << i;
        ASSERT_EQ(S_OK, f.port->Close());
        ASSERT_EQ(S_OK, f.port->Unprepare());
        ASSERT_EQ(S_OK, f.port->DetachSource(0));
    }
    EXPECT_LT(GetTickCount() - t0, 120000u);
    EXPECT_LE(openHandleCount(), before + 2);
    EXPECT_EQ(threadsBefore, threadCount());
    EXPECT_TRUE(f.host.portEvents.empty());
}

// A render thread stuck in the program's callback: the unprepare gives up
// after its time limit instead of waiting for ever.
LONG CALLBACK stuckRender(IUnknown*, DWORD, DWORD_PTR user, const WAVEFORMATEX*, void*, LONG, DWORD, double, LONGLONG,
                          LONG frames, void*, LONG)
{
    auto* once = (volatile LONG*)user;
    // The exchange returns the old value, so the first call alone sleeps, 1.5 seconds longer than
    // the port's wait limit. Later calls return at once, which lets the thread finish.
    if (InterlockedExchange(once, 1) == 0)
        Sleep(DevicePort::kWaitLimitMs + 1500);
    return frames;
}

TEST(DevicePortWaits, UnprepareGivesUpOnAStuckThread)
{
    PortFixture f(new TestDevice());
    volatile LONG once = 0;
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, stuckRender, (void*)&once, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    // The unprepare is timed from here, so the thread must already be inside the callback. If it
    // were called sooner, the thread might end in time and the limit would not be reached.
    ASSERT_TRUE(waitUntil([&] { return once != 0; }, 5000));
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(E_UNEXPECTED, f.port->Unprepare());
    const DWORD waited = GetTickCount() - t0;
    // The lower bound shows that the port really waited for the thread, the upper one that it gave
    // up before the callback returned. Both leave some room for the timers and for the time
    // already slept.
    EXPECT_GE(waited, DevicePort::kWaitLimitMs - 500);
    EXPECT_LE(waited, DevicePort::kWaitLimitMs + 1500);
    // The thread comes back from the callback and ends with the detach.
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
}

struct StuckOnce {
    volatile LONG entered = 0;
    volatile LONG returned = 0;
};

LONG CALLBACK stuckOnceRender(IUnknown*, DWORD, DWORD_PTR user, const WAVEFORMATEX*, void*, LONG, DWORD, double,
                              LONGLONG, LONG frames, void*, LONG)
{
    auto* s = (StuckOnce*)user;
    if (InterlockedExchange(&s->entered, 1) == 0) {
        Sleep(DevicePort::kWaitLimitMs + 1500);
        // The flag is set after the sleep, as the last access to this object by the stuck call.
        // The test waits for it before leaving the scope in which the object lives.
        InterlockedExchange(&s->returned, 1);
    }
    return frames;
}

// A detach that gives up on the render thread leaves it what it uses: the
// thread comes back from the program later and ends without a fault.
TEST(DevicePortAbandon, AbandonedThreadFindsItsMemoryKept)
{
    PortFixture f(new TestDevice());
    StuckOnce stuck;
    const int threadsBefore = threadCount();
    ASSERT_EQ(S_OK, f.port->AttachSource(&kFloat, stuckOnceRender, &stuck, FALSE));
    ASSERT_EQ(S_OK, f.port->Prepare(0));
    ASSERT_TRUE(waitUntil([&] { return stuck.entered != 0; }, 5000));
    const DWORD t0 = GetTickCount();
    // The detach reports success although the thread is still in the callback. It has waited for
    // the limit first, which the elapsed time confirms.
    EXPECT_EQ(S_OK, f.port->DetachSource(0));
    EXPECT_GE(GetTickCount() - t0, DevicePort::kWaitLimitMs - 500);
    // The engine stays with the thread: the port cannot be attached again.
    EXPECT_EQ(E_UNEXPECTED, f.port->AttachSource(&kFloat, stuckOnceRender, &stuck, FALSE));
    ASSERT_TRUE(waitUntil([&] { return stuck.returned != 0; }, 5000));
    // The thread count going back to its first value shows that the abandoned thread left the
    // callback and ended by itself. The port is released after that.
    EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; }, 3000));
    f.port->Release();  // the block is kept, not freed under the thread
    // The fixture's destructor would release the port a second time; with a null pointer it just
    // deletes the device.
    f.port = nullptr;
}

// ---- the machine's wave output --------------------------------------------------------

// Plays the sine through wave output 0 (the ALSA file sink of the test
// environment) and checks what the device was handed.
TEST(DevicePortSoundCard, SineThroughOutputZero)
{
    if (waveOutGetNumDevs() == 0)
        GTEST_SKIP() << "no wave output on this machine";
    PortFixture f(new TestDevice(createWaveOutput(0)));
    Program program;
    play(f, program);
    ASSERT_TRUE(waitUntil([&] { return f.device->capturedFrames() >= kRate; }, 15000));
    LONGLONG pos = 0;
    EXPECT_EQ(S_OK, f.port->GetSamplePosition(&pos));
    EXPECT_GT(pos, 0);
    stopAll(f);
    std::vector<short> got = f.device->captured();
    int worst = 0;
    // The size is asserted before the loop because the loop indexes a full second of stereo
    // samples, 88200 values, without checking.
    ASSERT_GE(got.size(), 2u * kRate);
    for (size_t i = 0; i < kRate; ++i)
        worst = std::max(worst, abs(got[2 * i] - (int)lrint(programSample(program, (LONGLONG)i) * 32767.0)));
    EXPECT_LE(worst, 1);
}

// Interop half: 2 s of the sine through wave output 0 into the script's
// file sink; the expected 16-bit samples are written beside it.
TEST(DISABLED_DevicePortSink, PlaySineIntoTheFileSink)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    ASSERT_GT(waveOutGetNumDevs(), 0u);
    PortFixture f(new TestDevice(createWaveOutput(0)));
    Program program;
    const size_t total = 2 * kRate;
    // The expected samples use the same formula and the same rounding as the checks above, with
    // both channels equal. The file is written in binary mode, so no byte is changed on the way
    // out.
    std::vector<short> expect(total * 2);
    for (size_t i = 0; i < total; ++i)
        expect[2 * i] = expect[2 * i + 1] = (short)lrint(programSample(program, (LONGLONG)i) * 32767.0);
    FILE* out = fopen((dir + "\\expected.raw").c_str(), "wb");
    ASSERT_NE(nullptr, out);
    fwrite(expect.data(), 2, expect.size(), out);
    fclose(out);
    play(f, program);
    // Two seconds and the device's own buffering.
    ASSERT_TRUE(waitUntil([&] {
        // The wait follows the play position and not the capture, because frames handed over may
        // not have been played yet. Half a second beyond the two, 110250 samples in all, leaves
        // room for the device's buffers.
        LONGLONG p = 0;
        f.port->GetSamplePosition(&p);
        return p >= (LONGLONG)(total + kRate / 2);
    }, 30000));
    stopAll(f);
    // What the port handed over is saved too, so a difference between the sink's file and the
    // expected one can be placed before or after the device.
    std::vector<short> got = f.device->captured();
    FILE* h = fopen((dir + "\\handed.raw").c_str(), "wb");
    ASSERT_NE(nullptr, h);
    fwrite(got.data(), 2, got.size(), h);
    fclose(h);
}
