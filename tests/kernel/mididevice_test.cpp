// The kernel's MIDI input and stream output devices (built into the test
// program from their sources) over stand-ins for the system's MIDI services:
// the stand-ins record what the devices ask of the driver and play the
// driver's part in callbacks, so the pre-roll, refill, tempo, position and
// armed-recording logic is seen exactly.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "../../kernel/engine/mididevice.cpp"
#include "../../kernel/engine/midiin.cpp"
#include "../../kernel/engine/midiout.cpp"
// The wave devices' shared services (DeviceCommon) come into the program
// with the device port's test (devport_test.cpp).

using namespace talunk::engine;

namespace {

typedef void(CALLBACK* DriverProc)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// ---- The stream services' stand-in ----------------------------------------------------------

struct FakeStream {
    // Guards queued, which fsOut extends and fsStop empties, possibly on different threads.
    CRITICAL_SECTION lock;
    // Answered by fsProbe; a test sets it to play a port that cannot be had.
    MMRESULT openResult = MMSYSERR_NOERROR;
    DriverProc proc = nullptr;
    DWORD_PTR instance = 0;
    // Headers in the order they were handed over. done() does not take its header out, so until a
    // stop the size counts hand-overs, not buffers in flight.
    std::vector<MIDIHDR*> queued;
    std::vector<DWORD> shorts;
    // Atomic because the device may raise them from its own thread while the test polls them.
    std::atomic<int> restarts{0}, stops{0}, opens{0};
    DWORD tempo = 500000, division = 96;
    MMTIME position = {};
    FakeStream() { InitializeCriticalSection(&lock); }
    // fs outlives each test, so everything a test can change is set back here. The lock is made
    // once and kept.
    void reset()
    {
        openResult = MMSYSERR_NOERROR;
        proc = nullptr;
        queued.clear();
        shorts.clear();
        restarts = stops = opens = 0;
        tempo = 500000;
        division = 96;
        position = {};
        position.wType = TIME_MS;
    }
    // The driver gives a queued buffer back.
    void done(MIDIHDR* h)
    {
        // The flags change before the callback runs, so the device finds the header already marked
        // as done when it is told about it.
        h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        proc((HANDLE)1, MOM_DONE, instance, (DWORD_PTR)h, 0);
    }
};
// One global instance, because the service functions receive only a handle, and the handle is the
// constant 1.
FakeStream fs;

// A refusal is played here alone; fsOpen succeeds whatever openResult holds.
MMRESULT fsProbe(UINT) { return fs.openResult; }
MMRESULT fsOpen(HMIDISTRM* h, UINT*, DWORD_PTR cb, DWORD_PTR inst)
{
    ++fs.opens;
    // The callback has to be stored before MOM_OPEN is sent through it. The message arrives while
    // the open call is still running, so the device must be ready for it by then.
    fs.proc = (DriverProc)cb;
    fs.instance = inst;
    *h = (HMIDISTRM)1;
    fs.proc((HANDLE)1, MOM_OPEN, inst, 0, 0);
    return MMSYSERR_NOERROR;
}
MMRESULT fsClose(HMIDISTRM)
{
    // proc is null when no stream has been opened since the last reset.
    if (fs.proc)
        fs.proc((HANDLE)1, MOM_CLOSE, fs.instance, 0, 0);
    return MMSYSERR_NOERROR;
}
MMRESULT fsRestart(HMIDISTRM)
{
    ++fs.restarts;
    return MMSYSERR_NOERROR;
}
MMRESULT fsPause(HMIDISTRM) { return MMSYSERR_NOERROR; }
MMRESULT fsStop(HMIDISTRM h)
{
    ++fs.stops;
    std::vector<MIDIHDR*> back;
    {
        // The list is taken out under the lock and the callbacks run after it is released. A
        // callback that leads to another fsOut can then neither change the list being walked nor
        // wait for this lock.
        talun::Lock l(fs.lock);
        back.swap(fs.queued);
    }
    for (MIDIHDR* q : back)
        if (h)
            fs.done(q);
    return MMSYSERR_NOERROR;
}
MMRESULT fsOut(HMIDISTRM, MIDIHDR* h, UINT)
{
    // The reverse of done(): the header now belongs to the driver until it is given back.
    h->dwFlags = (h->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    talun::Lock l(fs.lock);
    fs.queued.push_back(h);
    return MMSYSERR_NOERROR;
}
// Answers in whatever format the test has set and disregards the one asked for, so the device has
// to convert what it gets.
MMRESULT fsPosition(HMIDISTRM, MMTIME* t, UINT)
{
    *t = fs.position;
    return MMSYSERR_NOERROR;
}
MMRESULT fsProperty(HMIDISTRM, BYTE* data, DWORD flags)
{
    // The flags name the property, and MIDIPROP_SET among them chooses writing over reading.
    // Values set by the device land in fs, where the tests look at them.
    if (flags & MIDIPROP_TEMPO) {
        auto* p = (MIDIPROPTEMPO*)data;
        if (flags & MIDIPROP_SET)
            fs.tempo = p->dwTempo;
        else
            p->dwTempo = fs.tempo;
    } else if (flags & MIDIPROP_TIMEDIV) {
        auto* p = (MIDIPROPTIMEDIV*)data;
        if (flags & MIDIPROP_SET)
            fs.division = p->dwTimeDiv;
        else
            p->dwTimeDiv = fs.division;
    }
    return MMSYSERR_NOERROR;
}
MMRESULT fsPrepare(HMIDISTRM, MIDIHDR* h, UINT)
{
    h->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT fsUnprepare(HMIDISTRM, MIDIHDR* h, UINT)
{
    h->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT fsShort(HMIDISTRM, DWORD msg)
{
    fs.shorts.push_back(msg);
    return MMSYSERR_NOERROR;
}
MMRESULT fsLong(HMIDISTRM, MIDIHDR*, UINT) { return MMSYSERR_NOERROR; }

// The entries are matched to the table's members by position. Close, restart, pause and stop have
// the same signature, so swapping two of them would still compile.
const MidiStreamServices fakeStreamServices = {fsProbe, fsOpen,     fsClose,    fsRestart,   fsPause,
                                               fsStop,  fsOut,      fsPosition, fsProperty,  fsPrepare,
                                               fsUnprepare, fsShort, fsLong};

// ---- An output client -----------------------------------------------------------------------

// Fills each buffer with one clock event; the duration it reports is the
// share it was offered, or the whole target when asked to.
struct OutClient {
    // One entry for each fill, recorded before the client changes the duration; a fill's number is
    // therefore also its index here.
    std::vector<LONGLONG> shares;
    std::atomic<int> fills{0};
    // At -1 the offered share is left as it is, so each buffer claims to last exactly as long as
    // asked.
    LONGLONG cover = -1;   // >= 0: the duration reported for every buffer
    bool refuseOpen = false;
    bool silent = false;   // writes nothing
};

// For a fill, p1 is the buffer and p2 points to the duration, which holds the offered share on
// entry and the real length on return. The result is the number of bytes written, 0 meaning that
// there was nothing to give.
LONG_PTR CALLBACK outCallback(IMIDIOutputDevice*, DWORD message, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2,
                              DWORD_PTR)
{
    // The user value given to Open comes back with each message and leads to this test's client.
    OutClient* c = (OutClient*)user;
    switch (message) {
    case YQMIDI_OPENED: return c->refuseOpen ? 0 : 1;
    case YQMIDI_CLOSING: return 1;
    case YQMIDIOUT_FILL: {
        LONGLONG* d = (LONGLONG*)p2;
        c->shares.push_back(*d);
        ++c->fills;
        if (c->silent)
            return 0;
        if (c->cover >= 0)
            *d = c->cover;
        YQMIDISTREAMEVENT e = {10, 0, 0xF8};
        memcpy((void*)p1, &e, sizeof e);
        return sizeof e;
    }
    default: return 0;
    }
}

class MidiOutputDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.reset();
        saved_ = midiStreamServices;
        // The table is swapped before the device is created and put back after the device is
        // released, so the device does not reach the system's services in between.
        midiStreamServices = &fakeStreamServices;
        device_ = createMidiOutputDevice(0);
        ASSERT_NE(device_, nullptr);
        // The fixture holds this one reference and TearDown gives it back.
        device_->AddRef();
    }
    void TearDown() override
    {
        // Many tests leave the device open or running; on a device that is already closed this
        // call does nothing.
        device_->Close(nullptr);
        device_->Release();
        midiStreamServices = saved_;
    }
    HRESULT open(LONGLONG target)
    {
        // Open takes a pointer, so the value is kept in a member that lives as long as the
        // fixture. Durations are in units of 100 ns: 40000000 is 4 s.
        target_ = target;
        return device_->Open(nullptr, nullptr, nullptr, &target_, outCallback, (DWORD_PTR)&client_);
    }
    const MidiStreamServices* saved_ = nullptr;
    IMIDIOutputDevice* device_ = nullptr;
    OutClient client_;
    LONGLONG target_ = 0;
};

// Polls every 2 ms, for effects that arrive after the call under test has returned. The unsigned
// subtraction stays right when the tick count wraps round to zero.
template <class Cond> bool eventually(Cond c, DWORD ms = 10000)
{
    DWORD start = GetTickCount();
    while (!c()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(2);
    }
    return true;
}

// A start with too little queued pre-rolls: the missing time is shared
// equally among the buffers not yet in flight, then the stream restarts.
TEST_F(MidiOutputDevice, StartPrerollsThreeEqualSharesOfTheTarget)
{
    // Each share is worked out from what is still missing: 40000000 / 3 = 13333333, then 26666667
    // / 2 = 13333333, and the last buffer takes the remaining 13333334. Nothing is lost to
    // rounding.
    ASSERT_EQ(open(40000000), S_OK);
    EXPECT_EQ(device_->Start(), S_OK);
    ASSERT_TRUE(eventually([] { return fs.restarts == 1; }));
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(client_.shares.size(), 3u);
    EXPECT_EQ(client_.shares[0], 13333333);
    EXPECT_EQ(client_.shares[1], 13333333);
    EXPECT_EQ(client_.shares[2], 13333334);
    EXPECT_EQ(fs.queued.size(), 3u);
}

TEST_F(MidiOutputDevice, OneBufferCoveringTheTargetStartsAtOnce)
{
    // The first buffer reports 4 s whatever share it was offered. Nothing is missing after that,
    // so the other two stay unused and the stream restarts.
    client_.cover = 40000000;
    ASSERT_EQ(open(40000000), S_OK);
    EXPECT_EQ(device_->Start(), S_OK);
    ASSERT_TRUE(eventually([] { return fs.restarts == 1; }));
    EXPECT_EQ(client_.shares.size(), 1u);
    EXPECT_EQ(fs.queued.size(), 1u);
}

// A buffer given back while running is refilled; the refill share is the
// missing time over the buffers not in flight.
TEST_F(MidiOutputDevice, BufferBackWhileRunningIsRefilled)
{
    // Each buffer reports 2 s, so two of them cover the 4 s target and the third stays free.
    client_.cover = 20000000;
    ASSERT_EQ(open(40000000), S_OK);
    device_->Start();
    ASSERT_TRUE(eventually([] { return fs.restarts == 1; }));
    ASSERT_EQ(fs.queued.size(), 2u);
    // Doubles as the index of the next share to be recorded.
    const int before = client_.fills;
    fs.position.wType = TIME_MS;
    fs.position.u.ms = 2000;  // 2 s played: 2 s still queued of the 4 s target
    MIDIHDR* first = fs.queued[0];
    // Called on the test's thread, but the refill may come later from another, hence the polling
    // below.
    fs.done(first);
    // The buffer never used yet is filled first, with half the missing time
    // (two buffers are free), and the feeder goes on until all are queued.
    ASSERT_TRUE(eventually([] { return fs.queued.size() == 4; }));
    ASSERT_GE(client_.fills, before + 2);
    // 4 s were queued and 2 s have been played, so 2 s are missing. With the returned buffer and
    // the unused one both free, the first is offered 1 s. The four entries in queued are the two
    // hand-overs from the start and two new ones.
    EXPECT_EQ(client_.shares[before], 20000000 / 2);
}

// The division may be set on an open device before the start and again after a stop. While
// running, the call answers S_FALSE, which is no failure code, so a caller has to compare with
// S_OK to notice it.
TEST_F(MidiOutputDevice, TimeDivisionIsRefusedWhileRunning)
{
    client_.cover = 40000000;
    ASSERT_EQ(open(40000000), S_OK);
    EXPECT_EQ(device_->SetTimeDivision(480), S_OK);
    EXPECT_EQ(fs.division, 480u);
    device_->Start();
    ASSERT_TRUE(eventually([] { return fs.restarts == 1; }));
    EXPECT_EQ(device_->SetTimeDivision(960), S_FALSE);
    EXPECT_EQ(fs.division, 480u);
    EXPECT_EQ(device_->Stop(), S_OK);
    EXPECT_EQ(device_->SetTimeDivision(960), S_OK);
    EXPECT_EQ(fs.division, 960u);
}

TEST_F(MidiOutputDevice, ScaledTempoReachesTheStreamDividedByTheScale)
{
    client_.cover = 40000000;
    ASSERT_EQ(open(40000000), S_OK);
    DWORD on = 1;
    ASSERT_EQ(device_->SetParam(YQMIDI_PARAM_TEMPOSCALE, &on), S_OK);
    DWORD back = 0;
    device_->GetParam(YQMIDI_PARAM_TEMPOSCALE, &back);
    EXPECT_EQ(back, 1u);
    // With scaling switched on, the stream gets the tempo divided by the scale: 500000 / 2.0 =
    // 250000. GetTempo goes on reporting the 500000 the caller set.
    ASSERT_EQ(device_->SetTempoScale(2.0), S_OK);
    ASSERT_EQ(device_->SetTempo(500000), S_OK);
    EXPECT_EQ(fs.tempo, 250000u);
    DWORD tempo = 0;
    device_->GetTempo(&tempo);
    EXPECT_EQ(tempo, 500000u);
    device_->Start();
    ASSERT_TRUE(eventually([] { return fs.restarts == 1; }));
    // A new scale reaches the running stream at once, without another SetTempo: 500000 / 4.0 =
    // 125000.
    ASSERT_EQ(device_->SetTempoScale(4.0), S_OK);
    EXPECT_EQ(fs.tempo, 125000u);
    // A tempo or scale that could not be played is refused.
    EXPECT_EQ(device_->SetTempo(0), E_INVALIDARG);
    EXPECT_EQ(device_->SetTempoBPM(0.0), E_INVALIDARG);
    EXPECT_EQ(device_->SetTempoScale(0.0), E_INVALIDARG);
    // The refused calls have left the playing tempo alone.
    EXPECT_EQ(fs.tempo, 125000u);
}

// The stream's position in every format the driver may answer in.
TEST_F(MidiOutputDevice, TimeConvertsEveryPositionFormat)
{
    ASSERT_EQ(open(0), S_OK);
    // For most formats a is the whole position; for SMPTE a to d are hour, minute, second and
    // frame. The ticks case works out as 28800 / 240 = 120 quarters of 500000 microseconds, which
    // is 60 s. The SMPTE case is 3723 s plus 15 of 30 frames, half a second. A byte count has no
    // time, so 0 is expected.
    struct Case {
        UINT type;
        DWORD a, b, c, d, fps;
        LONGLONG expected;
    } cases[] = {
        {TIME_MS, 1234, 0, 0, 0, 0, 12340000},
        {TIME_TICKS, 28800, 0, 0, 0, 0, 600000000},  // 60 s at 120 bpm, 240 ticks a quarter
        {TIME_SMPTE, 1, 2, 3, 15, 30, 37230000000LL + 5000000},
        {TIME_BYTES, 99, 0, 0, 0, 0, 0},
    };
    // The ticks case is worked out with these two values; a change here needs a new expected
    // number there.
    fs.tempo = 500000;
    fs.division = 240;
    for (const Case& k : cases) {
        fs.position = {};
        fs.position.wType = k.type;
        if (k.type == TIME_SMPTE) {
            fs.position.u.smpte.hour = (BYTE)k.a;
            fs.position.u.smpte.min = (BYTE)k.b;
            fs.position.u.smpte.sec = (BYTE)k.c;
            fs.position.u.smpte.frame = (BYTE)k.d;
            fs.position.u.smpte.fps = (BYTE)k.fps;
        } else {
            // In MMTIME the milliseconds, ticks and byte count share the same place in a union, so
            // this one assignment serves all three formats.
            fs.position.u.ms = k.a;
        }
        // Starts at -1 so that the byte case passes only if the device really writes the 0.
        LONGLONG t = -1;
        EXPECT_EQ(device_->GetTime(&t), S_OK);
        EXPECT_EQ(t, k.expected) << "format " << k.type;
    }
}

// A client that has nothing to give keeps a pause waiting; a stop from
// another thread releases it.
TEST_F(MidiOutputDevice, StopReleasesAPauseWaitingForItsPreroll)
{
    client_.silent = true;
    ASSERT_EQ(open(40000000), S_OK);
    // hr starts as a failure, so S_OK at the end can only have come from Pause. The structure is
    // on this stack, so the thread has to finish before the test returns.
    struct Ctx {
        IMIDIOutputDevice* d;
        HRESULT hr;
    } ctx = {device_, E_FAIL};
    // Pause blocks until its preroll is complete, so it needs a thread of its own.
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Ctx* c = (Ctx*)p;
            c->hr = c->d->Pause();
            return 0;
        },
        &ctx, 0, nullptr);
    // Two fruitless fills show that the device keeps asking and does not give up after the first
    // empty answer.
    ASSERT_TRUE(eventually([&] { return client_.fills >= 2; }));
    // Nothing was delivered, so after another 50 ms the pause must still be blocked.
    EXPECT_EQ(WaitForSingleObject(t, 50), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(device_->Stop(), S_OK);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
    // A pause ended by a stop counts as success, not as an error.
    EXPECT_EQ(ctx.hr, S_OK);
}

// Goes through the ways an open can fail and checks that the device is still usable afterwards:
// null arguments, a client that says no, a port in use, and a device that is open already.
TEST_F(MidiOutputDevice, OpenCloseAndTheClientsConsent)
{
    EXPECT_EQ(device_->Close(nullptr), YQ_S_NOTHINGDONE);
    LONGLONG target = 0;
    EXPECT_EQ(device_->Open(nullptr, nullptr, nullptr, nullptr, outCallback, 0), E_POINTER);
    EXPECT_EQ(device_->Open(nullptr, nullptr, nullptr, &target, nullptr, 0), E_POINTER);
    client_.refuseOpen = true;
    // The client answers 0 to YQMIDI_OPENED, which cancels the open.
    EXPECT_EQ(open(0), E_UNEXPECTED);
    EXPECT_EQ(device_->Close(nullptr), YQ_S_NOTHINGDONE);  // the refused open left it closed
    client_.refuseOpen = false;
    fs.openResult = MMSYSERR_ALLOCATED;
    EXPECT_EQ(open(0), YQ_E_INPUTOPEN);
    fs.openResult = MMSYSERR_NOERROR;
    // With an array, a size and a count, Open also hands buffers to the caller; the other opens
    // pass null for all three and get none.
    void* buffers[3] = {};
    DWORD size = 64, count = 3;
    ASSERT_EQ(device_->Open(buffers, &size, &count, &target, outCallback, (DWORD_PTR)&client_), S_OK);
    EXPECT_EQ(count, 3u);
    for (void* b : buffers)
        EXPECT_NE(b, nullptr);
    // The same code as for a port held by someone else, so a caller cannot tell the two cases
    // apart by it.
    EXPECT_EQ(open(0), YQ_E_INPUTOPEN);
    // A long message has to come from one of the device's own buffers; the address of a local
    // variable is refused below.
    EXPECT_EQ(device_->SendLongMessage(buffers[1], 10), S_OK);
    int dummy = 0;
    EXPECT_EQ(device_->SendLongMessage(&dummy, 4), E_INVALIDARG);
    EXPECT_EQ(device_->Close(buffers), S_OK);
    // Close clears the caller's pointers, because the buffers they led to are no longer the
    // caller's to use.
    for (void* b : buffers)
        EXPECT_EQ(b, nullptr);
}

// ---- Parameters and sinks, common to both kinds ---------------------------------------------

struct Sink : talun::ComObject<IAudioDeviceSink> {
    // Belongs to the test, so it has to outlive the sink's registrations with the device.
    std::vector<std::string>* events;
    explicit Sink(std::vector<std::string>* e) : events(e) {}
    REFIID interfaceId() const override { return IID_IAudioDeviceSink; }
    HRESULT STDMETHODCALLTYPE OnOpened(IUnknown*, DWORD_PTR u) override { return add("opened", u); }
    HRESULT STDMETHODCALLTYPE OnClosed(IUnknown*, DWORD_PTR u) override { return add("closed", u); }
    HRESULT STDMETHODCALLTYPE OnStarted(IUnknown*, INT64, DWORD_PTR u) override { return add("started", u); }
    HRESULT STDMETHODCALLTYPE OnCued(IUnknown*, INT64, DWORD_PTR u) override { return add("cued", u); }
    HRESULT STDMETHODCALLTYPE OnStopped(IUnknown*, INT64, DWORD_PTR u) override { return add("stopped", u); }
    HRESULT STDMETHODCALLTYPE OnSettingsChanged(IUnknown*, DWORD id, INT64, DWORD_PTR u) override
    {
        return add("settings " + std::to_string(id), u);
    }
    HRESULT STDMETHODCALLTYPE OnServiced(IUnknown*, DWORD_PTR u, DWORD) override { return add("serviced", u); }
    // Writes each event as its name and the user value given to Advise, for example "opened 10".
    // One list can then show which registration was told what, and in which order.
    HRESULT add(const std::string& s, DWORD_PTR u)
    {
        events->push_back(s + " " + std::to_string(u));
        return S_OK;
    }
};

TEST_F(MidiOutputDevice, ParametersAndSinks)
{
    std::vector<std::string> events;
    Sink* sink = new (std::nothrow) Sink(&events);
    sink->AddRef();
    DWORD cookies[3] = {};
    // The same sink is registered three times, told apart by the user values 10, 11 and 12.
    for (DWORD i = 0; i < 3; ++i)
        ASSERT_EQ(device_->Advise(sink, 10 + i, &cookies[i]), S_OK);
    EXPECT_EQ(cookies[0], 0u);
    EXPECT_EQ(cookies[1], 1u);
    EXPECT_EQ(cookies[2], 2u);
    EXPECT_EQ(device_->Unadvise(1), S_OK);
    // Removing a cookie twice succeeds, and the other cookies keep their meaning: 0 and 2 are
    // still used below.
    EXPECT_EQ(device_->Unadvise(1), S_OK);

    DWORD v = 0x1234;
    EXPECT_EQ(device_->SetParam(YQMIDI_PARAM_EXCLUDE, &v), S_OK);
    DWORD got = 0;
    EXPECT_EQ(device_->GetParam(YQMIDI_PARAM_EXCLUDE, &got), S_OK);
    // Of 0x1234 just the 0x1000 bit is kept, so a caller has to read the parameter back to learn
    // what took effect.
    EXPECT_EQ(got, 0x1000u);
    // One notice for each remaining registration, in the order of their cookies; 11 is missing
    // because its cookie was removed. Reading the parameter adds no event.
    EXPECT_EQ((std::vector<std::string>{"settings 257 10", "settings 257 12"}), events);
    EXPECT_EQ(device_->SetParam(YQMIDI_PARAM_DEVICEID, &v), E_NOTIMPL);
    EXPECT_EQ(device_->SetParam(77, &v), E_NOTIMPL);
    EXPECT_EQ(device_->GetParam(77, &v), E_NOTIMPL);
    EXPECT_EQ(device_->SetParam(YQMIDI_PARAM_EXCLUDE, nullptr), E_POINTER);
    EXPECT_EQ(device_->GetParam(YQMIDI_PARAM_EXCLUDE, nullptr), E_POINTER);
    LONG id = 5;
    EXPECT_EQ(device_->GetParam(YQMIDI_PARAM_DEVICEID, &id), S_OK);
    // The number the device was created with. It can be read but not set, as the refusal above
    // shows.
    EXPECT_EQ(id, 0);

    // The data block is copied no further than the caller's capacity.
    char data[10] = "abcdefghi";
    YQDEVICEBLOCK in = {data, 10};
    EXPECT_EQ(device_->SetParam(YQMIDI_PARAM_BLOCK, &in), S_OK);
    char small[4] = {'x', 'x', 'x', 'x'};
    // The size is the caller's capacity on entry and the block's full length on return. The 10
    // coming back against a capacity of 3 tells the caller that the data was cut.
    YQDEVICEBLOCK outb = {small, 3};
    EXPECT_EQ(device_->GetParam(YQMIDI_PARAM_BLOCK, &outb), S_OK);
    EXPECT_EQ(outb.size, 10u);
    // The fourth byte keeps its 'x', so the copy stopped at the capacity and added no terminator.
    EXPECT_EQ(std::string(small, 4), "abcx");

    // Drops the notices gathered while the parameters were set, so the comparison below sees just
    // the open and the close.
    events.clear();
    LONGLONG target = 0;
    ASSERT_EQ(device_->Open(nullptr, nullptr, nullptr, &target, outCallback, (DWORD_PTR)&client_), S_OK);
    ASSERT_EQ(device_->Close(nullptr), S_OK);
    EXPECT_EQ((std::vector<std::string>{"opened 10", "opened 12", "closed 10", "closed 12"}), events);
    // The device lives on until TearDown, but the event list ends with this test, so the
    // registrations have to go first.
    device_->Unadvise(0);
    device_->Unadvise(2);
    sink->Release();
}

// The code and the text are mapped separately, and neither follows from the other: 1 and 21 share
// text 22004 but give different codes, while 64 and 65 share a code and have different texts.
TEST(MidiDeviceResults, DriverResultsMapToCodesAndTexts)
{
    struct Case {
        MMRESULT mr;
        HRESULT hr;
        UINT text;
    } cases[] = {
        {0, S_OK, 0},
        {1, YQ_E_INPUTOPEN, 22004},
        {2, YQ_E_BADDEVICEID, 22005},
        {3, E_UNEXPECTED, 22008},
        {4, YQ_E_INPUTOPEN, 22004},
        {6, YQ_E_NODRIVER, 22006},
        {7, E_OUTOFMEMORY, 22007},
        {20, E_UNEXPECTED, 22008},
        {21, E_UNEXPECTED, 22004},
        {64, E_UNEXPECTED, 22009},
        {65, E_UNEXPECTED, 22010},
        {66, E_UNEXPECTED, 22008},
        {72, E_UNEXPECTED, 22004},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(midiResultToHResult(c.mr), c.hr) << c.mr;
        EXPECT_EQ(midiDeviceErrorText(c.mr), c.text) << c.mr;
    }
}

// ---- The input services' stand-in -----------------------------------------------------------

struct FakeIn {
    // Set by fiOpen; a test can play the driver only after the device has been opened.
    DriverProc proc = nullptr;
    DWORD_PTR instance = 0;
    int opens = 0;
    std::vector<MIDIHDR*> added;
    void reset()
    {
        proc = nullptr;
        opens = 0;
        added.clear();
    }
    // Plays the driver delivering one short message. The callback runs on the test's thread, so
    // its effects are complete when this returns.
    void data(DWORD msg, DWORD stamp) { proc((HANDLE)1, MIM_DATA, instance, msg, stamp); }
};
FakeIn fi;

MMRESULT fiOpen(HMIDIIN* h, UINT, DWORD_PTR cb, DWORD_PTR inst, DWORD)
{
    ++fi.opens;
    fi.proc = (DriverProc)cb;
    fi.instance = inst;
    *h = (HMIDIIN)1;
    return MMSYSERR_NOERROR;
}
// Serves the four entries that take nothing but the handle. It gives no buffers back, so a test
// that wants a buffer returned has to call proc itself.
MMRESULT fiNone(HMIDIIN) { return MMSYSERR_NOERROR; }
MMRESULT fiHdr(HMIDIIN, MIDIHDR*, UINT) { return MMSYSERR_NOERROR; }
MMRESULT fiAdd(HMIDIIN, MIDIHDR* h, UINT)
{
    // Marks the header as held by the driver. It stays so until a test clears the flag, as the
    // driver does when data has arrived.
    h->dwFlags |= MHDR_INQUEUE;
    fi.added.push_back(h);
    return MMSYSERR_NOERROR;
}
const MidiInServices fakeInServices = {fiOpen, fiNone, fiNone, fiNone, fiNone, fiHdr, fiHdr, fiAdd};

// One call to the client. a1 to a5 are the arguments after the user value, and their meaning
// depends on the message.
struct InCall {
    DWORD message;
    DWORD_PTR a1, a2, a3, a4, a5;
};
std::vector<InCall> inCalls;
// Written by both the client callback and the thru device, so it shows which of the two was
// reached first.
std::vector<std::string> order;

LONG_PTR CALLBACK inCallback(IMIDIInputDevice*, DWORD message, DWORD_PTR, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3,
                             DWORD_PTR a4, DWORD_PTR a5)
{
    inCalls.push_back({message, a1, a2, a3, a4, a5});
    if (message == YQMIDIIN_DATA)
        order.push_back("client");
    // 1 is the consent an open asks for; here it is the answer to each message.
    return 1;
}

// A thru device that notes when it is reached.
struct ThruDevice : talun::ComObject<IMIDIOutputDevice> {
    // Messages in the order they came. Only SendShortMessage does any work in this class; nearly
    // all the rest answers E_NOTIMPL.
    std::vector<DWORD> sent;
    REFIID interfaceId() const override { return IID_IMIDIOutputDevice; }
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(void**, DWORD*, DWORD*, const LONGLONG*, YQMIDIOUTCALLBACK, DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Close(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueueBuffer(void*, DWORD, LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendLongMessage(void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendShortMessage(DWORD m) override
    {
        sent.push_back(m);
        order.push_back("thru");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTicks(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTempoBPM(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTempo(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTempoBPM(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimeDivision(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeDivision(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTempoScale(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return E_NOTIMPL; }
};

class MidiInputDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        fi.reset();
        // The callback gets no user value to find its test by, so it writes to globals that have
        // to be emptied for each test.
        inCalls.clear();
        order.clear();
        saved_ = midiInServices;
        midiInServices = &fakeInServices;
        device_ = createMidiInputDevice(0);
        ASSERT_NE(device_, nullptr);
        device_->AddRef();
    }
    void TearDown() override
    {
        // Passes the array because Close refuses a null pointer while the device is open, which
        // would leave it open at the release.
        device_->Close(buffers_);
        device_->Release();
        midiInServices = saved_;
    }
    HRESULT open(DWORD size, DWORD count)
    {
        // Open gets pointers to both values, so they are kept in members where a test can read the
        // count afterwards.
        size_ = size;
        count_ = count;
        return device_->Open(buffers_, &size_, &count_, inCallback, 0);
    }
    std::vector<InCall> calls(DWORD message)
    {
        std::vector<InCall> out;
        for (const InCall& c : inCalls)
            if (c.message == message)
                out.push_back(c);
        return out;
    }
    const MidiInServices* saved_ = nullptr;
    IMIDIInputDevice* device_ = nullptr;
    // Room for four pointers; a test must not ask open() for more buffers than that.
    void* buffers_[4] = {};
    DWORD size_ = 0, count_ = 0;
};

TEST_F(MidiInputDevice, OpenNeedsTwoBuffersAndCloseNeedsAnOpenDevice)
{
    EXPECT_EQ(open(64, 1), E_INVALIDARG);
    // The single buffer is refused before the driver is asked to open.
    EXPECT_EQ(fi.opens, 0);
    EXPECT_EQ(buffers_[0], nullptr);
    EXPECT_EQ(device_->Close(buffers_), YQ_S_NOTHINGDONE);
    EXPECT_TRUE(inCalls.empty());
    ASSERT_EQ(open(64, 2), S_OK);
    EXPECT_EQ(count_, 2u);
    EXPECT_EQ(open(64, 2), YQ_E_INPUTOPEN);
    // The refused close leaves the device open, so the proper one below still succeeds.
    EXPECT_EQ(device_->Close(nullptr), E_POINTER);
    EXPECT_EQ(device_->Close(buffers_), S_OK);
    EXPECT_EQ(buffers_[0], nullptr);
    // One notice each, although the open was tried three times and the close three times as well:
    // failed attempts do not reach the client.
    ASSERT_EQ(calls(YQMIDI_OPENED).size(), 1u);
    ASSERT_EQ(calls(YQMIDI_CLOSING).size(), 1u);
}

// A buffer armed with 40 bytes holds two 16-byte records; the second
// message fills and finishes it.
TEST_F(MidiInputDevice, ArmedBufferRecordsShortMessages)
{
    ASSERT_EQ(open(64, 2), S_OK);
    // 40 / 16 leaves room for two whole records; the 8 bytes left over are too few for a third.
    // The buffer therefore finishes on the second message and does not wait for another.
    ASSERT_EQ(device_->ArmBuffer(buffers_[0], 40), S_OK);
    fi.data(0x403C90, 100);
    EXPECT_TRUE(calls(YQMIDIIN_ARMEDDONE).empty());
    fi.data(0x003C80, 150);
    std::vector<InCall> done = calls(YQMIDIIN_ARMEDDONE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].a3, 0u);                       // buffer index
    EXPECT_EQ(done[0].a4, (DWORD_PTR)buffers_[0]);  // its data
    EXPECT_EQ(done[0].a5, 2u);                       // records
    const YQMIDIRECORD* r = (const YQMIDIRECORD*)buffers_[0];
    EXPECT_EQ(r[0].dwTime, 100u);
    EXPECT_EQ(r[0].dwIndex, 0u);
    EXPECT_EQ(r[0].dwMessage, 0x403C90u);
    EXPECT_EQ(r[1].dwTime, 150u);
    EXPECT_EQ(r[1].dwMessage, 0x003C80u);
    EXPECT_EQ(r[1].dwReserved, 0u);
    // Each message also reached the client, with its driver time stamp.
    std::vector<InCall> data = calls(YQMIDIIN_DATA);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].a1, 0x003C80u);
    EXPECT_EQ(data[1].a2, 150u);
}

TEST_F(MidiInputDevice, RecordingMovesOnToTheNextArmedBufferThenStops)
{
    ASSERT_EQ(open(32, 2), S_OK);
    // 16 bytes hold exactly one record, so each message finishes a buffer. 0x90 goes to the first,
    // 0x91 to the second, and 0x92 finds nothing armed and reaches only the client.
    ASSERT_EQ(device_->ArmBuffer(buffers_[0], 16), S_OK);
    ASSERT_EQ(device_->ArmBuffer(buffers_[1], 16), S_OK);
    EXPECT_EQ(device_->ArmBuffer(buffers_[1], 16), E_UNEXPECTED);  // every buffer is armed
    fi.data(0x90, 1);
    fi.data(0x91, 2);
    fi.data(0x92, 3);
    std::vector<InCall> done = calls(YQMIDIIN_ARMEDDONE);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].a3, 0u);
    EXPECT_EQ(done[1].a3, 1u);
    EXPECT_EQ(((const YQMIDIRECORD*)buffers_[1])->dwMessage, 0x91u);
    EXPECT_EQ(calls(YQMIDIIN_DATA).size(), 3u);
}

TEST_F(MidiInputDevice, StopReturnsAHalfFilledBuffer)
{
    ASSERT_EQ(open(64, 2), S_OK);
    ASSERT_EQ(device_->ArmBuffer(buffers_[0], 64), S_OK);
    fi.data(0x90, 1);
    EXPECT_EQ(device_->ArmBuffer(buffers_[0], 64), E_ACCESSDENIED);  // in use by the recording
    // Stopping hands back the buffer being recorded with what it holds so far: one record where 64
    // bytes had room for four.
    EXPECT_EQ(device_->Stop(), S_OK);
    std::vector<InCall> done = calls(YQMIDIIN_ARMEDDONE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].a5, 1u);
}

TEST_F(MidiInputDevice, ArmingRefusesBuffersThatHoldNoRecord)
{
    ASSERT_EQ(open(64, 2), S_OK);
    // A record takes 16 bytes, so 8 could not hold even one.
    EXPECT_EQ(device_->ArmBuffer(buffers_[0], 8), E_INVALIDARG);
    int other = 0;
    // Arming and adding both take a buffer by its address, which has to be one that Open handed
    // out.
    EXPECT_EQ(device_->ArmBuffer(&other, 32), E_INVALIDARG);
    EXPECT_EQ(device_->AddBuffer(&other, 32), E_INVALIDARG);
    fi.data(0x90, 1);  // nothing armed: nothing recorded, the client still hears it
    EXPECT_TRUE(calls(YQMIDIIN_ARMEDDONE).empty());
    EXPECT_EQ(calls(YQMIDIIN_DATA).size(), 1u);
}

// System-exclusive buffers come back with the index of their buffer; a
// count the driver reports beyond the buffer is cut to it, and a header that
// is not the device's is ignored.
TEST_F(MidiInputDevice, LongDataComesBackByBufferIndex)
{
    ASSERT_EQ(open(32, 3), S_OK);
    // The third of three buffers, so an answer that merely gave index 0 would be noticed.
    ASSERT_EQ(device_->AddBuffer(buffers_[2], 16), S_OK);
    ASSERT_EQ(fi.added.size(), 1u);
    EXPECT_EQ(device_->AddBuffer(buffers_[2], 16), E_ACCESSDENIED);
    MIDIHDR* h = fi.added[0];
    // Far more than was offered. The client must be told 16, the size given to AddBuffer, not 5000
    // and not the 32 the buffer was opened with.
    h->dwBytesRecorded = 5000;
    h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    fi.proc((HANDLE)1, MIM_LONGDATA, fi.instance, (DWORD_PTR)h, 77);
    MIDIHDR stranger = {};
    // This header was never added, so the client must hear nothing of it and the count below stays
    // at one.
    fi.proc((HANDLE)1, MIM_LONGDATA, fi.instance, (DWORD_PTR)&stranger, 78);
    std::vector<InCall> longs = calls(YQMIDIIN_LONGDATA);
    ASSERT_EQ(longs.size(), 1u);
    EXPECT_EQ(longs[0].a1, 2u);
    EXPECT_EQ(longs[0].a3, 77u);
    EXPECT_EQ(longs[0].a4, (DWORD_PTR)buffers_[2]);
    EXPECT_EQ(longs[0].a5, 16u);
}

TEST_F(MidiInputDevice, ThruFollowsTheClient)
{
    // Created without an owner; the reference taken next is the test's own.
    ThruDevice* thru = new (std::nothrow) ThruDevice();
    thru->AddRef();
    ASSERT_EQ(open(64, 2), S_OK);
    ASSERT_EQ(device_->SetThruDevice(thru), S_OK);
    fi.data(0x7F3C90, 5);
    // The client still hears of it, as YQMIDIIN_MOREDATA, but the thru device does not.
    fi.proc((HANDLE)1, MIM_MOREDATA, fi.instance, 0x91, 6);  // no thru for a message behind
    EXPECT_EQ((std::vector<std::string>{"client", "thru"}), order);
    EXPECT_EQ(thru->sent, (std::vector<DWORD>{0x7F3C90}));
    ASSERT_EQ(calls(YQMIDIIN_MOREDATA).size(), 1u);
    // Makes the input device drop its reference, so the release below is the last one and answers
    // 0.
    device_->SetThruDevice(nullptr);
    EXPECT_EQ(thru->Release(), 0u);
}

}  // namespace
