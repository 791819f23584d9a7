// testmididriver.cpp - the test MIDI driver class: ports that stand in for
// MIDI hardware under Wine.  Output ports play their event streams in real
// time on a thread of their own (delta ticks at the tempo and time division,
// the tempo divided by the scale when scaling is on) and log every byte with
// a time stamp; input ports play a byte script back to their client.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <new>
#include <vector>

#include "talunk.h"
#include "common/comobject.h"
#include "common/lock.h"
#include "testmididriver.h"

using talun::ComObject;
using talun::Lock;

namespace {

// Exported functions, COM objects and playback threads share this file-scope state. The exports
// set how many ports the next TestClass builds, fill the input scripts and read the output logs,
// while the port objects reach the same logs and scripts by port index. Because logs and scripts
// sit outside the COM objects, they outlast any one instance. DllMain sets the module handle and
// the clock origin, which the time stamps and playback need.
HMODULE g_module = nullptr;
// Counts live TestClass, TestOutput and TestInput objects. DllCanUnloadNow agrees to unload only
// at zero. Ports count separately because a client can hold one after releasing the class.
volatile LONG g_objects = 0;
DWORD g_outputs = 2, g_inputs = 2;
LARGE_INTEGER g_freq = {}, g_epoch = {};

// Microseconds since g_epoch. The scaling is done in double, so multiplying the tick difference by
// a million cannot overflow 64 bits. At 10,000,000 ticks a second, 25,000,000 ticks give
// 2,500,000.
LONGLONG nowUs()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (LONGLONG)((double)(t.QuadPart - g_epoch.QuadPart) * 1e6 / (double)g_freq.QuadPart);
}

// Waits until the driver clock reaches the time, or the event is set.
bool waitUntil(LONGLONG us, HANDLE wake)
{
    // Returns true when the time is reached and false when the event cut the wait short. A time
    // already past returns true without looking at the event.
    for (;;) {
        LONGLONG left = us - nowUs();
        if (left <= 0)
            return true;
        // Sleeps to about a millisecond before the deadline, then goes on in 1 ms waits, so a
        // coarse sleep is less likely to overshoot. With 5000 us left it waits 4 ms, and with 2000
        // or less it waits 1 ms at a time.
        DWORD ms = left > 2000 ? (DWORD)((left - 1000) / 1000) : 1;
        if (WaitForSingleObject(wake, ms) == WAIT_OBJECT_0)
            return false;
    }
}

// Number of bytes in a short message, judged by its status byte. Program change and channel
// pressure (0xC0, 0xD0) take 2 and other channel messages 3. A first byte below 0x80 also falls
// into the 3-byte case.
DWORD shortLength(BYTE status)
{
    if (status < 0xF0) {
        BYTE kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}

// ---- Logs and scripts, by port ------------------------------------------------------------

struct PortLog {
    CRITICAL_SECTION lock;
    std::vector<TestMidiLogEntry> entries;
    PortLog() { InitializeCriticalSection(&lock); }
    void add(const BYTE* data, DWORD n)
    {
        // The entry is stamped before the lock is taken, so waiting for a reader such as
        // TestMidi_SaveLog doesn't shift the recorded time.
        TestMidiLogEntry e = {};
        e.timeUs = nowUs();
        // Data longer than the entry's array is cut to fit, and the stored length is the cut one.
        e.length = n < sizeof e.data ? n : sizeof e.data;
        memcpy(e.data, data, e.length);
        Lock l(lock);
        entries.push_back(e);
    }
    void addShort(DWORD msg)
    {
        // Short messages are packed with the status in the low byte: 0x7F3C90 becomes 90 3C 7F.
        // shortLength then drops the unused bytes, so 0x05C0 is logged as C0 05.
        BYTE b[3] = {(BYTE)msg, (BYTE)(msg >> 8), (BYTE)(msg >> 16)};
        add(b, shortLength(b[0]));
    }
};

struct PortScript {
    // Guards bytes only. The done flag is written with interlocked calls and read without the
    // lock.
    CRITICAL_SECTION lock;
    std::vector<BYTE> bytes;
    // Starts at 1, so a port that has never been started reads as done. TestInput::Start clears
    // it, and play sets it again when it runs out of script.
    volatile LONG done = 1;
    PortScript() { InitializeCriticalSection(&lock); }
};

// Bounds the log and script arrays as well as the ports a TestClass creates. The exports check
// their port number against it before indexing.
constexpr DWORD kMaxPorts = 8;
PortLog g_logs[kMaxPorts];
PortScript g_scripts[kMaxPorts];

// ---- Output port --------------------------------------------------------------------------

class TestOutput final : public ComObject<IMIDIOutputDevice> {
public:
    explicit TestOutput(DWORD index) : index_(index)
    {
        InterlockedIncrement(&g_objects);
        InitializeCriticalSection(&lock_);
        // Auto-reset: one SetEvent releases one wait of the player, which then looks at the stream
        // again without anyone having to reset the event.
        wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        snprintf(name_, sizeof name_, "Test MIDI Out %lu", (unsigned long)index + 1);
    }
    ~TestOutput() override
    {
        // A port destroyed while open is shut without the YQMIDI_CLOSING callback. shut joins the
        // player first, so the event and lock are no longer in use when they are destroyed below.
        if (open_)
            shut(nullptr);
        CloseHandle(wake_);
        DeleteCriticalSection(&lock_);
        InterlockedDecrement(&g_objects);
    }
    REFIID interfaceId() const override { return IID_IMIDIOutputDevice; }

    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD* cookie) override
    {
        // Sinks are not kept. The zero cookie just gives the caller a defined value.
        if (cookie)
            *cookie = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        // Switches scaling on or off. The factor itself comes from SetTempoScale and has no effect
        // while this value is zero.
        if (id == YQMIDI_PARAM_TEMPOSCALE)
            scaling_ = *(DWORD*)value;
        else if (id == YQMIDI_PARAM_EXCLUDE)
            exclude_ = *(DWORD*)value & YQMIDI_EXCLUDED;
        else
            return E_NOTIMPL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        switch (id) {
        // Outputs number from 100 and inputs from 200, so with at most eight ports of each kind
        // the ids never meet.
        case YQMIDI_PARAM_DEVICEID: *(LONG*)value = 100 + (LONG)index_; return S_OK;
        case YQMIDI_PARAM_TEMPOSCALE: *(DWORD*)value = scaling_; return S_OK;
        case YQMIDI_PARAM_EXCLUDE: *(DWORD*)value = exclude_; return S_OK;
        default: return E_NOTIMPL;
        }
    }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        if (!name)
            return E_POINTER;
        // The caller's array must hold 32 characters. The last one is forced to zero so the name
        // is terminated even if the conversion fills the array.
        MultiByteToWideChar(CP_ACP, 0, name_, -1, name, 32);
        name[31] = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, const LONGLONG* preroll,
                                   YQMIDIOUTCALLBACK callback, DWORD_PTR user) override
    {
        if (!callback || !preroll)
            return E_POINTER;
        if (open_)
            return YQ_E_INPUTOPEN;
        // Client buffers are optional: they are allocated only when all three pointers are given.
        // Without them clients_ stays empty and SendLongMessage rejects whatever it is passed.
        clients_.clear();
        if (buffers && size && count) {
            for (DWORD i = 0; i < *count; ++i) {
                // Blocks come back zero-filled. A requested size of zero still asks for one byte.
                buffers[i] = GlobalAlloc(GPTR, *size ? *size : 1);
                clients_.push_back(buffers[i]);
            }
            clientSize_ = *size;
        }
        // The callback, target and flags must be in place before the thread starts, since the
        // player reads them. It idles at first because running_ is false.
        target_ = *preroll;
        callback_ = callback;
        user_ = user;
        open_ = true;
        running_ = false;
        quit_ = false;
        thread_ = CreateThread(nullptr, 0, playerMain, this, 0, nullptr);
        // open_ is already true here, so the client may call port methods from this callback. A
        // zero answer refuses the open, and shut then ends the thread, frees the buffers and
        // clears the caller's pointers.
        if (!callback_(this, YQMIDI_OPENED, user_, 0, 0, 0)) {
            shut(buffers);
            return E_UNEXPECTED;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(void** buffers) override
    {
        if (!open_)
            return YQ_S_NOTHINGDONE;
        // The client may veto the close by returning zero, in which case the port stays open and
        // its player keeps running.
        if (!callback_(this, YQMIDI_CLOSING, user_, 0, 0, 0))
            return E_UNEXPECTED;
        shut(buffers);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start() override
    {
        if (!open_)
            return YQ_E_DEVICENOTOPEN;
        // Fills the queue before the clock starts, so the first events are ready when time begins
        // to run. It must come before the lock is taken, because it calls the client.
        preroll();
        Lock l(lock_);
        if (!running_) {
            running_ = true;
            // Places stream time zero so that playback goes on from the last event played. With
            // playedUs_ at 500000, an event due at stream time 750000 sounds 250 ms from now. A
            // second Start while running leaves the origin alone.
            originUs_ = nowUs() - (LONGLONG)playedUs_;
        }
        SetEvent(wake_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        if (!open_)
            return YQ_E_DEVICENOTOPEN;
        {
            Lock l(lock_);
            // The queue and positions are kept, so Start can resume. A player waiting for an event
            // finds running_ false after its wait and leaves that event queued.
            running_ = false;
        }
        // Tops up the queue while paused, outside the lock because it calls the client.
        preroll();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        if (!open_)
            return YQ_E_DEVICENOTOPEN;
        Lock l(lock_);
        running_ = false;
        // Unlike Pause, this discards what is queued and returns the stream to zero. The wake
        // makes a player waiting on a discarded event look again.
        queue_.clear();
        queuedUs_ = 0;
        playedUs_ = 0;
        playedTicks_ = 0;
        nextUs_ = 0;
        SetEvent(wake_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueueBuffer(void*, DWORD, LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendLongMessage(void* data, DWORD length) override
    {
        bool known = false;
        // Only pointers handed out by Open are accepted, compared by address. The length is then
        // limited to the size those buffers were allocated with.
        for (void* p : clients_)
            known = known || p == data;
        if (!known)
            return E_INVALIDARG;
        g_logs[index_].add((const BYTE*)data, length < clientSize_ ? length : clientSize_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendShortMessage(DWORD message) override
    {
        // Logged at once on the caller's thread. It doesn't pass through the queue and needs
        // neither an open nor a running port.
        g_logs[index_].addShort(message);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override
    {
        if (!time)
            return E_POINTER;
        Lock l(lock_);
        // While running, time follows the clock; otherwise it is that of the last event played.
        // The result is in 100 ns units, so 500000 us is returned as 5000000.
        double us = running_ ? (double)(nowUs() - originUs_) : playedUs_;
        *time = (LONGLONG)(us * 10.0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTicks(DWORD* ticks) override
    {
        if (!ticks)
            return E_POINTER;
        Lock l(lock_);
        *ticks = playedTicks_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTempoBPM(double* bpm) override
    {
        if (!bpm)
            return E_POINTER;
        *bpm = 60000000.0 / streamTempo();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTempo(DWORD* tempo) override
    {
        if (!tempo)
            return E_POINTER;
        *tempo = tempo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoBPM(double bpm) override
    {
        // Written as a negated test so that NaN is refused together with zero and negative values.
        if (!(bpm > 0))
            return E_INVALIDARG;
        // Stored in microseconds per quarter note with the fraction dropped: 120 becomes 500000
        // and 130 becomes 461538.
        tempo_ = (DWORD)(60000000.0 / bpm);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo) override
    {
        if (!tempo)
            return E_INVALIDARG;
        tempo_ = tempo;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeDivision(DWORD* division) override
    {
        if (!division)
            return E_POINTER;
        *division = division_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimeDivision(DWORD division) override
    {
        // The division is fixed while the stream runs. It must never be zero, because the tick
        // conversions divide by it.
        if (running_)
            return S_FALSE;
        if (!division)
            return E_INVALIDARG;
        division_ = division;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoScale(double scale) override
    {
        if (!(scale > 0))
            return E_INVALIDARG;
        scale_ = scale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return E_NOTIMPL; }

    bool isOpen() const { return open_; }
    bool excluded() const { return exclude_ != 0; }

private:
    struct Event {
        DWORD delta;
        DWORD event;
    };
    // Microseconds per quarter note as actually played. A scale above 1 shortens it and so speeds
    // the stream up: 500000 at scale 2 is 250000.
    double streamTempo() const { return scaling_ ? (double)tempo_ / scale_ : (double)tempo_; }
    // Asks the client for events until the queue covers the pre-roll target.
    void preroll()
    {
        // Each pass adds one buffer of events. The limit of 16 ends the loop even if the client
        // keeps returning events that add little or no time, such as zero deltas.
        for (int guard = 0; guard < 16; ++guard) {
            {
                Lock l(lock_);
                // target_ is in 100 ns units and queuedUs_ in microseconds, hence the factor of
                // 10. A target of 5000000 is met by 500000 us of queued events.
                if (queuedUs_ * 10.0 >= (double)target_)
                    return;
            }
            if (!fillOnce())
                return;
        }
    }
    // Gets one buffer of events from the client and queues it; false means the client had nothing
    // to give. Call it without lock_, so that the client isn't called with the port locked.
    bool fillOnce()
    {
        // The client gets the address of a local copy, so anything it writes there leaves target_
        // unchanged.
        LONGLONG duration = target_;
        LONG_PTR n = callback_(this, YQMIDIOUT_FILL, user_, (DWORD_PTR)buffer_, (DWORD_PTR)&duration,
                               sizeof buffer_);
        if (n <= 0)
            return false;
        // The returned byte count is limited to the buffer, and the loop below takes whole events
        // only, so a partial one at the end is ignored.
        if (n > (LONG_PTR)sizeof buffer_)
            n = sizeof buffer_;
        Lock l(lock_);
        const YQMIDISTREAMEVENT* e = (const YQMIDISTREAMEVENT*)buffer_;
        for (LONG_PTR i = 0; i + (LONG_PTR)sizeof *e <= n; i += sizeof *e, ++e) {
            queue_.push_back({e->dwDeltaTime, e->dwEvent});
            // Converts ticks to time. At tempo 500000 and division 240, a delta of 240 adds 500000
            // us and a delta of 120 adds 250000.
            queuedUs_ += (double)e->dwDeltaTime * streamTempo() / (double)division_;
        }
        return true;
    }
    static DWORD WINAPI playerMain(void* self)
    {
        static_cast<TestOutput*>(self)->player();
        return 0;
    }
    // The player thread peeks at the front event under the lock, waits for its time without it,
    // then locks again to check and play it. Waiting unlocked lets Stop, Pause and queries go
    // through meanwhile.
    void player()
    {
        while (!quit_) {
            bool idle;
            Event ev = {};
            LONGLONG due = 0;
            {
                Lock l(lock_);
                idle = !running_ || queue_.empty();
                if (!idle) {
                    ev = queue_.front();
                    double step = (double)ev.delta * streamTempo() / (double)division_;
                    // The due time builds on the stream position rather than on when the last
                    // event really went out, so one late wake-up doesn't push back the events
                    // after it.
                    due = originUs_ + (LONGLONG)(nextUs_ + step);
                }
            }
            if (idle) {
                // The 5 ms timeout makes the thread look at quit_, running_ and the queue again
                // even when nobody sets the event.
                WaitForSingleObject(wake_, 5);
                continue;
            }
            if (!waitUntil(due, wake_))
                continue;  // woken: the stream changed, look again
            bool low = false;
            {
                Lock l(lock_);
                if (!running_ || queue_.empty())
                    continue;
                // The queue may have been cleared or refilled during the wait. If the front no
                // longer matches the event that was waited for, nothing is played and the loop
                // starts over.
                Event front = queue_.front();
                if (front.delta != ev.delta || front.event != ev.event)
                    continue;
                queue_.pop_front();
                double step = (double)ev.delta * streamTempo() / (double)division_;
                nextUs_ += step;
                playedUs_ = nextUs_;
                queuedUs_ -= step;
                playedTicks_ += ev.delta;
                // Events of other types are not logged, but their delta has already moved time and
                // ticks forward, so they work as rests. The mask strips the type byte and leaves
                // the packed message.
                if ((ev.event >> 24) == MEVT_SHORTMSG)
                    g_logs[index_].addShort(ev.event & 0xFFFFFF);
                // Decided under the lock but acted on after it is released, because fillOnce calls
                // the client.
                low = queuedUs_ * 10.0 < (double)target_;
            }
            if (low)
                fillOnce();
        }
    }
    // Ends the player and returns the port to its closed state. Tempo, division and scale are kept
    // for the next Open. It waits for the player thread, so it must not be reached from a callback
    // made on that thread.
    void shut(void** buffers)
    {
        // The flag is set before the event, so a player woken by it sees the request. Buffers are
        // freed only after the thread has ended.
        quit_ = true;
        SetEvent(wake_);
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        for (size_t i = 0; i < clients_.size(); ++i) {
            GlobalFree(clients_[i]);
            if (buffers)
                buffers[i] = nullptr;
        }
        clients_.clear();
        queue_.clear();
        queuedUs_ = playedUs_ = nextUs_ = 0;
        playedTicks_ = 0;
        open_ = false;
        running_ = false;
    }

    DWORD index_;
    char name_[32];
    CRITICAL_SECTION lock_;
    // wake_ lasts as long as the object, while thread_ exists only from Open to shut.
    HANDLE wake_ = nullptr, thread_ = nullptr;
    volatile bool open_ = false, running_ = false, quit_ = false;
    YQMIDIOUTCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    // How much stream the client wants queued ahead, in 100 ns units, copied from Open's preroll
    // argument.
    LONGLONG target_ = 0;
    DWORD tempo_ = 500000, division_ = 240, scaling_ = 0, exclude_ = 0;
    double scale_ = 1.0;
    std::vector<void*> clients_;
    DWORD clientSize_ = 0;
    std::deque<Event> queue_;
    // Microseconds of stream time: what is waiting in queue_, the position reported while not
    // running, and the position from which the next delta counts. They change together under lock_
    // as events are played.
    double queuedUs_ = 0, playedUs_ = 0, nextUs_ = 0;
    // Clock reading that corresponds to stream time zero. It has meaning only while running_ is
    // true.
    LONGLONG originUs_ = 0;
    DWORD playedTicks_ = 0;
    BYTE buffer_[16000] = {};
};

// ---- Input port ---------------------------------------------------------------------------

class TestInput final : public ComObject<IMIDIInputDevice> {
public:
    explicit TestInput(DWORD index) : index_(index)
    {
        InterlockedIncrement(&g_objects);
        InitializeCriticalSection(&lock_);
        // Manual-reset, unlike the output's event: once halt sets it, it stays set until Start
        // resets it.
        wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        snprintf(name_, sizeof name_, "Test MIDI In %lu", (unsigned long)index + 1);
    }
    ~TestInput() override
    {
        if (open_)
            shut(nullptr);
        CloseHandle(wake_);
        DeleteCriticalSection(&lock_);
        InterlockedDecrement(&g_objects);
    }
    REFIID interfaceId() const override { return IID_IMIDIInputDevice; }

    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD* cookie) override
    {
        if (cookie)
            *cookie = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        if (id == YQMIDI_PARAM_EXCLUDE && value) {
            exclude_ = *(DWORD*)value & YQMIDI_EXCLUDED;
            return S_OK;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        if (id == YQMIDI_PARAM_DEVICEID) {
            *(LONG*)value = 200 + (LONG)index_;
            return S_OK;
        }
        if (id == YQMIDI_PARAM_EXCLUDE) {
            *(DWORD*)value = exclude_;
            return S_OK;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        if (!name)
            return E_POINTER;
        MultiByteToWideChar(CP_ACP, 0, name_, -1, name, 32);
        name[31] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, YQMIDIINCALLBACK callback,
                                   DWORD_PTR user) override
    {
        if (!buffers || !size || !count || !callback)
            return E_POINTER;
        if (open_)
            return YQ_E_INPUTOPEN;
        // At least two buffers are demanded, and the check comes before anything is allocated.
        if (*count < 2)
            return E_INVALIDARG;
        buffers_.clear();
        for (DWORD i = 0; i < *count; ++i) {
            buffers[i] = GlobalAlloc(GPTR, *size ? *size : 1);
            buffers_.push_back(buffers[i]);
        }
        size_ = *size;
        callback_ = callback;
        user_ = user;
        open_ = true;
        // No thread exists yet, since playback begins in Start. A zero answer undoes the open,
        // freeing the buffers and clearing the caller's pointers.
        if (!callback_(this, YQMIDI_OPENED, user_, 0, 0, 0, 0, 0)) {
            shut(buffers);
            return E_UNEXPECTED;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(void** buffers) override
    {
        if (!open_)
            return YQ_S_NOTHINGDONE;
        // Checked before the client is told of the closing, so a bad call changes nothing.
        if (!buffers)
            return E_POINTER;
        if (!callback_(this, YQMIDI_CLOSING, user_, 0, 0, 0, 0, 0))
            return E_UNEXPECTED;
        shut(buffers);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start() override
    {
        if (!open_)
            return YQ_E_DEVICENOTOPEN;
        // Joins an earlier playback, even one that has finished, because its handle stays in
        // thread_ until then. Starting again therefore plays the script from its beginning.
        halt();
        {
            Lock l(g_scripts[index_].lock);
            // Plays from a private copy, so TestMidi_SetScript can replace the script during
            // playback. The new one is used from the next Start.
            script_ = g_scripts[index_].bytes;
        }
        // Cleared before the thread exists. Done later, it could wipe out the 1 that a very short
        // script sets at once.
        InterlockedExchange(&g_scripts[index_].done, 0);
        // halt leaves the event set. Without this reset the first wait for a future record would
        // end the new playback.
        ResetEvent(wake_);
        startUs_ = nowUs();
        thread_ = CreateThread(nullptr, 0, playMain, this, 0, nullptr);
        return thread_ ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        halt();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        // The thread is joined first, so it can't take a buffer while the list is being returned.
        halt();
        // Every added buffer comes back, empty.
        std::deque<void*> back;
        {
            Lock l(lock_);
            // Swapping the list out lets the callbacks run without the lock. A buffer the client
            // adds again from its callback goes into the fresh list, so this loop still ends.
            back.swap(added_);
        }
        for (void* p : back)
            callback_(this, YQMIDIIN_LONGDATA, user_, indexOf(p), 0, 0, (DWORD_PTR)p, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ArmBuffer(void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddBuffer(void* data, DWORD) override
    {
        // Accepts only buffers that Open allocated. They are filled in the order they were added.
        if (indexOf(data) < 0)
            return E_INVALIDARG;
        Lock l(lock_);
        added_.push_back(data);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetThruDevice(IMIDIOutputDevice*) override { return S_OK; }

    bool isOpen() const { return open_; }
    bool excluded() const { return exclude_ != 0; }

private:
    // Position of a buffer in the list made by Open, or -1 if it isn't there. The callbacks pass
    // this index to the client next to the pointer.
    LONG_PTR indexOf(void* p) const
    {
        for (size_t i = 0; i < buffers_.size(); ++i)
            if (buffers_[i] == p)
                return (LONG_PTR)i;
        return -1;
    }
    // Stops playback and waits for the thread to end; does nothing if none was started. Start,
    // Stop, Reset and closing all come through here, so none of them may be called from a callback
    // on the play thread, which would wait for itself.
    void halt()
    {
        if (!thread_)
            return;
        SetEvent(wake_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    static DWORD WINAPI playMain(void* self)
    {
        static_cast<TestInput*>(self)->play();
        return 0;
    }
    // Each record is a 4-byte time in ms since Start, a 2-byte length with flag, then the data. On
    // a little-endian machine F4 01 00 00 03 00 90 3C 40 sends 90 3C 40 at 500 ms. Times are
    // absolute, not deltas.
    void play()
    {
        size_t at = 0;
        while (at + 6 <= script_.size()) {
            DWORD ms;
            WORD lenFlags;
            // Copied out bytewise because records have no padding, so a header can begin at any
            // offset.
            memcpy(&ms, &script_[at], 4);
            memcpy(&lenFlags, &script_[at + 4], 2);
            at += 6;
            // The low 15 bits hold the length. A record that claims more data than the script has
            // left ends playback.
            DWORD n = lenFlags & 0x7FFF;
            if (at + n > script_.size())
                break;
            if (!waitUntil(startUs_ + (LONGLONG)ms * 1000, wake_))
                return;
            const BYTE* b = &script_[at];
            at += n;
            if (n && b[0] == 0xF0) {
                void* buffer = nullptr;
                {
                    // The client adds buffers from its own threads, so the list is locked only for
                    // the pop. The callback below runs unlocked and may add the buffer again.
                    Lock l(lock_);
                    if (!added_.empty()) {
                        buffer = added_.front();
                        added_.pop_front();
                    }
                }
                if (!buffer)
                    continue;  // no buffer to receive it: the driver drops it
                // A message longer than a client buffer is cut to the buffer size, and the
                // callback gets the cut length.
                DWORD k = n < size_ ? n : size_;
                memcpy(buffer, b, k);
                callback_(this, YQMIDIIN_LONGDATA, user_, indexOf(buffer), 0, ms, (DWORD_PTR)buffer, k);
                continue;
            }
            DWORD message = lenFlags & TESTMIDI_MOREDATA ? YQMIDIIN_MOREDATA : YQMIDIIN_DATA;
            // Other data is cut into groups of three, one callback each, first byte lowest: 90 3C
            // 40 80 3C 00 sends 0x403C90, then 0x003C80. Grouping ignores status bytes, so a
            // 2-byte message needs a record of its own.
            for (DWORD i = 0; i < n; i += 3) {
                DWORD packed = 0;
                for (DWORD j = 0; j < 3 && i + j < n; ++j)
                    packed |= (DWORD)b[i + j] << (8 * j);
                callback_(this, message, user_, packed, ms, 0, 0, ms);
            }
        }
        InterlockedExchange(&g_scripts[index_].done, 1);
    }
    // Joins the play thread before freeing, because that thread may be copying into one of these
    // buffers.
    void shut(void** buffers)
    {
        halt();
        for (size_t i = 0; i < buffers_.size(); ++i) {
            GlobalFree(buffers_[i]);
            if (buffers)
                buffers[i] = nullptr;
        }
        buffers_.clear();
        added_.clear();
        open_ = false;
    }

    DWORD index_;
    char name_[32];
    CRITICAL_SECTION lock_;
    HANDLE wake_ = nullptr, thread_ = nullptr;
    volatile bool open_ = false;
    YQMIDIINCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    DWORD size_ = 0, exclude_ = 0;
    std::vector<void*> buffers_;
    std::deque<void*> added_;
    std::vector<BYTE> script_;
    LONGLONG startUs_ = 0;
};

// ---- The class ----------------------------------------------------------------------------

template <class Enum, class Device, const IID& Iid, const IID& DeviceIid>
class ArrayEnum final : public ComObject<Enum> {
public:
    // The array is borrowed, neither copied nor released here, so the class that owns it has to
    // outlive the enumerator.
    ArrayEnum(Device** items, ULONG n) : items_(items), n_(n) {}
    REFIID interfaceId() const override { return Iid; }
    HRESULT STDMETHODCALLTYPE Next(ULONG, Device** out, ULONG* fetched) override
    {
        if (fetched)
            *fetched = 0;
        if (pos_ >= n_)
            return S_FALSE;
        // Hands out one device a call whatever number was asked for. QueryInterface gives the
        // caller its own reference to the port.
        items_[pos_++]->QueryInterface(DeviceIid, (void**)out);
        if (fetched)
            *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override
    {
        if (pos_ + n >= n_)
            return S_FALSE;
        pos_ += n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Enum**) override { return E_NOTIMPL; }

private:
    Device** items_;
    ULONG n_;
    ULONG pos_ = 0;
};

class TestClass final : public ComObject<IMIDIClass> {
public:
    TestClass()
    {
        InterlockedIncrement(&g_objects);
        // The counts are read once, here, so TestMidi_Configure affects only classes created after
        // it. A count above kMaxPorts is cut to it: 12 gives 8 ports.
        for (DWORD i = 0; i < g_outputs && i < kMaxPorts; ++i) {
            outs_[nOut_] = new (std::nothrow) TestOutput(i);
            // This reference belongs to the class and is given back in its destructor. A port the
            // client still holds lives on after that.
            outs_[nOut_++]->AddRef();
        }
        for (DWORD i = 0; i < g_inputs && i < kMaxPorts; ++i) {
            ins_[nIn_] = new (std::nothrow) TestInput(i);
            ins_[nIn_++]->AddRef();
        }
    }
    ~TestClass() override
    {
        for (DWORD i = 0; i < nOut_; ++i)
            outs_[i]->Release();
        for (DWORD i = 0; i < nIn_; ++i)
            ins_[i]->Release();
        InterlockedDecrement(&g_objects);
    }
    REFIID interfaceId() const override { return IID_IMIDIClass; }
    HRESULT STDMETHODCALLTYPE Initialize(IMIDIClasses*, IUnknown* kernel) override
    {
        return kernel ? S_OK : E_POINTER;
    }
    // Runs a call on each open output that isn't excluded. The ports' own results are dropped;
    // S_FALSE means the class has no outputs at all, not that none was open.
    template <class Fn> HRESULT outs(Fn fn)
    {
        for (DWORD i = 0; i < nOut_; ++i)
            if (outs_[i]->isOpen() && !outs_[i]->excluded())
                fn(outs_[i]);
        return nOut_ ? S_OK : S_FALSE;
    }
    template <class Fn> HRESULT ins(Fn fn)
    {
        for (DWORD i = 0; i < nIn_; ++i)
            if (ins_[i]->isOpen() && !ins_[i]->excluded())
                fn(ins_[i]);
        return nIn_ ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE StartOutputs() override { return outs([](TestOutput* d) { d->Start(); }); }
    HRESULT STDMETHODCALLTYPE PauseOutputs() override { return outs([](TestOutput* d) { d->Pause(); }); }
    HRESULT STDMETHODCALLTYPE StopOutputs() override { return outs([](TestOutput* d) { d->Stop(); }); }
    HRESULT STDMETHODCALLTYPE StartInputs() override { return ins([](TestInput* d) { d->Start(); }); }
    HRESULT STDMETHODCALLTYPE StopInputs() override { return ins([](TestInput* d) { d->Stop(); }); }
    HRESULT STDMETHODCALLTYPE ResetInputs() override { return ins([](TestInput* d) { d->Reset(); }); }
    HRESULT STDMETHODCALLTYPE StartAll() override
    {
        StartOutputs();
        StartInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PauseAll() override
    {
        // Inputs have no pause, so they are stopped. Starting them again plays their scripts from
        // the beginning.
        PauseOutputs();
        StopInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StopAll() override
    {
        StopOutputs();
        // Reset rather than Stop, so that buffers waiting in the inputs go back to the client.
        ResetInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoAll(DWORD tempo) override
    {
        // Goes to every output, open or closed, excluded or not, unlike the calls that go through
        // outs.
        for (DWORD i = 0; i < nOut_; ++i)
            outs_[i]->SetTempo(tempo);
        return nOut_ ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetTimeDivisionAll(DWORD division) override
    {
        for (DWORD i = 0; i < nOut_; ++i)
            outs_[i]->SetTimeDivision(division);
        return nOut_ ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumMIDIInputDevices** out) override
    {
        if (!out)
            return E_POINTER;
        auto* e = new (std::nothrow) ArrayEnum<IEnumMIDIInputDevices, IMIDIInputDevice, IID_IEnumMIDIInputDevices,
                                IID_IMIDIInputDevice>((IMIDIInputDevice**)ins_, nIn_);
        e->AddRef();
        *out = e;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumMIDIOutputDevices** out) override
    {
        if (!out)
            return E_POINTER;
        auto* e = new (std::nothrow) ArrayEnum<IEnumMIDIOutputDevices, IMIDIOutputDevice, IID_IEnumMIDIOutputDevices,
                                IID_IMIDIOutputDevice>((IMIDIOutputDevice**)outs_, nOut_);
        e->AddRef();
        *out = e;
        return S_OK;
    }

private:
    TestOutput* outs_[kMaxPorts] = {};
    TestInput* ins_[kMaxPorts] = {};
    DWORD nOut_ = 0, nIn_ = 0;
};

class Factory final : public ComObject<IClassFactory> {
public:
    REFIID interfaceId() const override { return IID_IClassFactory; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        TestClass* c = new (std::nothrow) TestClass();
        if (!c)
            return E_OUTOFMEMORY;
        // Holds the object through QueryInterface. After the Release only the caller's reference
        // remains, or none if the interface was refused.
        c->AddRef();
        HRESULT hr = c->QueryInterface(riid, out);
        c->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

const char kDriversKey[] = "Software\\Halvorn Ostrel\\Drivers";

// Writes the class id in its registry form with braces, 38 characters and a terminator, which fits
// both the 48-character buffer here and the callers'. False means a conversion failed.
bool clsidText(char* text, int size)
{
    WCHAR wide[48];
    return StringFromGUID2(CLSID_TalunTestMidiDriver, wide, 48) &&
           WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Must run before any call to nowUs, which divides by the frequency set here. Loading the
        // module is therefore time zero for the logs and for TestMidi_NowUs.
        g_module = instance;
        QueryPerformanceFrequency(&g_freq);
        QueryPerformanceCounter(&g_epoch);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_TalunTestMidiDriver))
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory* f = new (std::nothrow) Factory();
    if (!f)
        return E_OUTOFMEMORY;
    f->AddRef();
    HRESULT hr = f->QueryInterface(riid, out);
    f->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow(void)
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

// The class, and its entry in the driver-class list as a MIDI class.
extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    HRESULT hr = YqRegisterServer(g_module, CLSID_TalunTestMidiDriver, "Talun test MIDI driver", TRUE);
    if (FAILED(hr))
        return hr;
    char id[48], key[128];
    if (!clsidText(id, sizeof id))
        return E_FAIL;
    // The entry goes under the current user's hive, in a key named by the class id.
    snprintf(key, sizeof key, "%s\\%s", kDriversKey, id);
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD type = 2;
    // The result is kept so the key can be closed on both outcomes before reporting.
    LONG r = RegSetValueExA(k, "Type", 0, REG_DWORD, (const BYTE*)&type, sizeof type);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    char id[48], key[128];
    if (clsidText(id, sizeof id)) {
        snprintf(key, sizeof key, "%s\\%s", kDriversKey, id);
        // The result is ignored, so an entry that is already gone doesn't make unregistering fail.
        RegDeleteKeyA(HKEY_CURRENT_USER, key);
    }
    return YqRegisterServer(g_module, CLSID_TalunTestMidiDriver, nullptr, FALSE);
}

extern "C" void WINAPI TestMidi_Configure(DWORD outputs, DWORD inputs)
{
    g_outputs = outputs;
    g_inputs = inputs;
}

extern "C" LONGLONG WINAPI TestMidi_NowUs(void)
{
    return nowUs();
}

extern "C" DWORD WINAPI TestMidi_GetLog(DWORD output, TestMidiLogEntry* entries, DWORD capacity)
{
    if (output >= kMaxPorts)
        return 0;
    // Returns how many entries the log holds, not how many were copied. A null array asks for the
    // count alone; with 10 entries and room for 4, it copies 4 and returns 10.
    Lock l(g_logs[output].lock);
    DWORD n = (DWORD)g_logs[output].entries.size();
    for (DWORD i = 0; entries && i < n && i < capacity; ++i)
        entries[i] = g_logs[output].entries[i];
    return n;
}

extern "C" void WINAPI TestMidi_ClearLog(DWORD output)
{
    if (output >= kMaxPorts)
        return;
    Lock l(g_logs[output].lock);
    g_logs[output].entries.clear();
}

// One line a message: the time in microseconds, then its bytes in hex.
extern "C" BOOL WINAPI TestMidi_SaveLog(DWORD output, const char* path)
{
    if (output >= kMaxPorts)
        return FALSE;
    FILE* f = fopen(path, "w");
    if (!f)
        return FALSE;
    // The lock is held for the whole write, so the file is a consistent snapshot, and threads
    // logging to this port wait meanwhile. A message 90 3C 7F at 1500 us is written as "1500 90 3C
    // 7F".
    Lock l(g_logs[output].lock);
    for (const TestMidiLogEntry& e : g_logs[output].entries) {
        fprintf(f, "%lld", (long long)e.timeUs);
        for (DWORD i = 0; i < e.length; ++i)
            fprintf(f, " %02X", e.data[i]);
        fprintf(f, "\n");
    }
    // Buffered output may reach the disk only at the close, so its result decides success.
    return fclose(f) == 0;
}

extern "C" void WINAPI TestMidi_SetScript(DWORD input, const BYTE* script, DWORD length)
{
    if (input >= kMaxPorts)
        return;
    Lock l(g_scripts[input].lock);
    // The bytes are copied, so the caller may free its own at once. An empty script finishes as
    // soon as it is started.
    g_scripts[input].bytes.assign(script, script + length);
}

extern "C" BOOL WINAPI TestMidi_ScriptDone(DWORD input)
{
    // Poll this after starting the input: it is also true before the first Start, and stays false
    // if playback was halted early. A port number out of range gives FALSE.
    return input < kMaxPorts && g_scripts[input].done != 0;
}
