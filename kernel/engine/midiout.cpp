// midiout.cpp - the MIDI output stream device: one output port (or the
// mapper) driven through the system's MIDI stream services.  Three stream
// buffers of its own are kept filled by a feeder thread that asks the client
// for events covering an equal share of the pre-roll still missing; client
// buffers, immediate messages, positions and tempo with a scale factor are
// offered beside the stream.
//
// Threads: the owner's (open, close, start, pause, stop, tempo), the feeder
// thread, and the driver's callback thread.  lock_ guards the flags, the
// feeder command, the stream buffer bookkeeping and the queue durations;
// the driver callback takes no lock (it writes the in-flight count, the
// header it was given and the command, and sets the work event).
#include <math.h>
#include <string.h>

#include "mididevice.h"

namespace talunk::engine {

namespace {

// Plays events by keeping a ring of stream buffers queued with the driver. When the pre-roll is
// short, Start and Pause post a command and set workEvent_; the feeder thread wakes, has the
// client fill the buffer at next_ and queues it through QueueBuffer. When the driver returns a
// stream buffer during play, driverProc posts the refill command, which closes the loop. target_,
// ahead_ and total_, in units of 100 ns, decide how much is asked for and when the pre-roll is
// complete. The feeder's steps, including their client callbacks, run with lock_ held.
constexpr DWORD kOpen = 0x1, kRunning = 0x2, kPending = 0x4;
constexpr DWORD kStreamSize = 16000, kStreamBuffers = 3;
// The values 967, 968 and 970 equal the system's MOM_OPEN, MOM_CLOSE and MOM_POSITIONCB, and
// driverProc stores those messages in command_ unchanged. Renumbering them would break the
// feeder's switch.
constexpr DWORD kCmdEnd = 0, kCmdPreroll = 2, kCmdClientDone = 3, kCmdAbandoned = 957, kCmdIdle = 967,
                kCmdClosed = 968, kCmdRefill = 969, kCmdPosition = 970;
constexpr DWORD kPauseWaitMs = 20000;
// Microseconds per quarter note: 60000000 / 500000 gives 120 beats per minute.
constexpr DWORD kDefaultTempo = 500000;

// The stream handle, events, thread and headers live from Open to shutdown. Tempo, scale and time
// division outlast a close and are applied to the next stream opened.
class MidiOutputDevice final : public MidiDeviceBase<IMIDIOutputDevice> {
public:
    explicit MidiOutputDevice(LONG id)
    {
        m.c.deviceId = id;
        InitializeCriticalSection(&lock_);
        MIDIOUTCAPSA caps = {};
        // Unlike the input device, this one also asks for id -1, which as a UINT is the system's
        // MIDI mapper.
        if (midiOutGetDevCapsA((UINT)id, &caps, sizeof caps) == MMSYSERR_NOERROR) {
            memcpy(m.c.name, caps.szPname, sizeof m.c.name);
            m.c.name[31] = 0;
            m.c.manufacturer = caps.wMid;
            m.c.product = caps.wPid;
            m.c.versionMajor = caps.vDriverVersion;
            m.c.support = caps.dwSupport;
            m.c.channels = caps.wChannelMask;
        }
    }
    ~MidiOutputDevice() override
    {
        // Releasing an open device ends the stream without asking the client or sending a Closed
        // notice.
        if (flags_ & kOpen)
            shutdown(nullptr);
        DeleteCriticalSection(&lock_);
    }
    REFIID interfaceId() const override { return IID_IMIDIOutputDevice; }

    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        // Checked before the branch, because the tempo scale switch is read through the pointer
        // here and not in the common code.
        if (!value)
            return E_POINTER;
        HRESULT hr;
        if (id == YQMIDI_PARAM_TEMPOSCALE) {
            scaling_ = *(DWORD*)value;
            hr = S_OK;
        } else {
            hr = m.setParam(id, value, false);
        }
        if (SUCCEEDED(hr))
            m.settingsChanged(this, id);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (id == YQMIDI_PARAM_TEMPOSCALE) {
            if (!value)
                return E_POINTER;
            *(DWORD*)value = scaling_;
            return S_OK;
        }
        return m.getParam(id, value);
    }

    HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, const LONGLONG* preroll,
                                   YQMIDIOUTCALLBACK callback, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE Close(void** buffers) override;
    HRESULT STDMETHODCALLTYPE Start() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE QueueBuffer(void* data, DWORD bytes, LONGLONG duration) override;
    HRESULT STDMETHODCALLTYPE SendLongMessage(void* data, DWORD length) override;
    HRESULT STDMETHODCALLTYPE SendShortMessage(DWORD message) override
    {
        // Goes straight to the port without lock_, so an input device can use it as thru from its
        // driver's thread. With no stream open the message is dropped and S_OK still returned.
        if (handle_)
            midiStreamServices->shortMsg(handle_, message);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetTicks(DWORD* ticks) override
    {
        if (!ticks)
            return E_POINTER;
        MMTIME mt = {};
        mt.wType = TIME_TICKS;
        *ticks = 0;
        // A driver may answer in another format than the one asked for, so the tick count is taken
        // only if the type is still TIME_TICKS.
        if (handle_ && midiStreamServices->position(handle_, &mt, sizeof mt) == MMSYSERR_NOERROR &&
            mt.wType == TIME_TICKS)
            *ticks = mt.u.ticks;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTempoBPM(double* bpm) override
    {
        if (!bpm)
            return E_POINTER;
        *bpm = 60000000.0 / (double)streamTempo();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTempo(DWORD* tempo) override
    {
        if (!tempo)
            return E_POINTER;
        // The stream plays the scaled tempo; the caller gets the tempo it set.
        DWORD t = streamTempo();
        *tempo = scaling_ ? (DWORD)((double)t * scale_) : t;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoBPM(double bpm) override
    {
        // The negated comparison also catches NaN. The last test refuses rates that would truncate
        // to a tempo of 0 microseconds.
        if (!(bpm > 0.0) || !isfinite(bpm) || 60000000.0 / bpm < 1.0)
            return E_INVALIDARG;
        DWORD t = (DWORD)(60000000.0 / bpm);
        sendTempo(t);
        tempo_ = t;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo) override
    {
        if (tempo == 0)
            return E_INVALIDARG;
        DWORD t = tempo;
        if (scaling_) {
            // A scale of 2 turns 500000 into 250000, twice the speed. The result is held between 1
            // and 16777215, the largest tempo that fits in the three bytes MIDI gives it.
            double scaled = (double)tempo / scale_;
            t = scaled < 1.0 ? 1 : scaled > 16777215.0 ? 16777215 : (DWORD)scaled;
        }
        sendTempo(t);
        // Keeps the caller's unscaled value, so that a later change of scale starts from it and
        // scales don't multiply.
        tempo_ = tempo;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeDivision(DWORD* division) override
    {
        if (!division)
            return E_POINTER;
        if (handle_) {
            MIDIPROPTIMEDIV p = {sizeof p, 0};
            // A failed query or an answer of 0 leaves the last known division in place; GetTime
            // divides by it.
            if (midiStreamServices->property(handle_, (BYTE*)&p, MIDIPROP_GET | MIDIPROP_TIMEDIV) ==
                    MMSYSERR_NOERROR && p.dwTimeDiv)
                timeDiv_ = p.dwTimeDiv;
        }
        *division = timeDiv_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimeDivision(DWORD division) override
    {
        // The division of a stream can't change while it plays, so the call is declined with
        // S_FALSE and the old value stays.
        if (flags_ & kRunning)
            return S_FALSE;
        if (division == 0)
            return E_INVALIDARG;
        if (handle_) {
            MIDIPROPTIMEDIV p = {sizeof p, division};
            midiStreamServices->property(handle_, (BYTE*)&p, MIDIPROP_SET | MIDIPROP_TIMEDIV);
        }
        timeDiv_ = division;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoScale(double scale) override
    {
        if (!(scale > 0.0) || !isfinite(scale))
            return E_INVALIDARG;
        scale_ = scale;
        // A running stream takes the new scale at once by sending tempo_ again; otherwise the
        // factor waits for the next SetTempo, which Open also calls.
        if (flags_ & kRunning)
            SetTempo(tempo_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return E_NOTIMPL; }

private:
    static void CALLBACK driverProc(HMIDIOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
    static DWORD WINAPI feederMain(void* self);
    void feeder();
    bool prerollStep(bool* startNow);
    bool refillStep();
    void clientBuffersBack();
    LONG_PTR client(DWORD message, DWORD_PTR p1 = 0, DWORD_PTR p2 = 0, DWORD_PTR p3 = 0)
    {
        YQMIDIOUTCALLBACK cb = callback_;
        return cb ? cb(this, message, user_, p1, p2, p3) : 0;
    }
    // Asks the client to fill a stream buffer; the bytes written (0: none).
    DWORD fill(MIDIHDR* h, LONGLONG* duration)
    {
        // The duration goes by pointer: it carries the length wanted, and the client may replace
        // it with the length it really wrote.
        LONG_PTR n = client(YQMIDIOUT_FILL, (DWORD_PTR)h->lpData, (DWORD_PTR)duration, kStreamSize);
        if (n <= 0)
            return 0;
        // The answer is cut to the buffer size, so a client that claims too much can't make the
        // driver read past the end.
        return n > (LONG_PTR)kStreamSize ? kStreamSize : (DWORD)n;
    }
    DWORD streamTempo()
    {
        if (handle_) {
            // With a stream open its own answer counts, or the default if it gives none. Without
            // one the value is worked out from tempo_ and the scale.
            MIDIPROPTEMPO p = {sizeof p, 0};
            if (midiStreamServices->property(handle_, (BYTE*)&p, MIDIPROP_GET | MIDIPROP_TEMPO) ==
                    MMSYSERR_NOERROR && p.dwTempo)
                return p.dwTempo;
            return kDefaultTempo;
        }
        DWORD t = tempo_ ? tempo_ : kDefaultTempo;
        return scaling_ ? (DWORD)((double)t / scale_) : t;
    }
    void sendTempo(DWORD t)
    {
        if (!handle_)
            return;
        MIDIPROPTEMPO p = {sizeof p, t};
        midiStreamServices->property(handle_, (BYTE*)&p, MIDIPROP_SET | MIDIPROP_TEMPO);
    }
    bool allInFlight() const { return inFlight_ >= (LONG)streamCount_; }
    // The second condition matters when the client's events are short: once every buffer is queued
    // no more can be added, and waiting for target_ would never end.
    bool primed() const { return ahead_ >= target_ || allInFlight(); }
    LONG streamIndex(const void* data) const
    {
        for (DWORD i = 0; i < streamCount_; ++i)
            if (streamHdrs_[i].lpData == data)
                return (LONG)i;
        return -1;
    }
    LONG clientIndex(const void* data) const
    {
        for (DWORD i = 0; i < clientCount_; ++i)
            if (clientHdrs_[i].lpData == data)
                return (LONG)i;
        return -1;
    }
    void freeAll(void** buffers);
    void shutdown(void** buffers);

    // kRunning alone means playing, kRunning with kPending means a Start that waits for the
    // pre-roll, and kPending alone means paused.
    volatile DWORD flags_ = 0;
    DWORD timeDiv_ = 240;
    DWORD tempo_ = kDefaultTempo;
    double scale_ = 1.0;
    CRITICAL_SECTION lock_;
    YQMIDIOUTCALLBACK volatile callback_ = nullptr;
    DWORD_PTR user_ = 0;
    // Both events are manual-reset. workEvent_ stays set while the feeder has more to do, and
    // primedEvent_ releases a waiting Pause.
    HANDLE workEvent_ = nullptr, primedEvent_ = nullptr, thread_ = nullptr;
    // Lets shutdown recognise a call made on the feeder thread itself.
    DWORD threadId_ = 0;
    // next_ walks round the stream buffers in the order they were queued, so it points at the one
    // due back first.
    DWORD next_ = 0, streamCount_ = 0;
    // Changed with interlocked calls, since the driver's callback lowers it without holding lock_.
    volatile LONG inFlight_ = 0;
    DWORD clientSize_ = 0, clientCount_ = 0;
    DWORD scaling_ = 0;
    MIDIHDR* clientHdrs_ = nullptr;
    MIDIHDR* streamHdrs_ = nullptr;
    // A single slot, not a queue: the feeder acts on the last value written.
    volatile DWORD command_ = kCmdIdle;
    HMIDISTRM handle_ = nullptr;
    // target_ is the pre-roll wanted, ahead_ the part of it already queued, and total_ the
    // duration queued since Open or the last Stop.
    LONGLONG target_ = 0, ahead_ = 0, total_ = 0;
};

void MidiOutputDevice::freeAll(void** buffers)
{
    for (DWORD i = 0; i < clientCount_; ++i) {
        freeDriverBuffer(clientHdrs_[i].lpData);
        if (buffers)
            buffers[i] = nullptr;
    }
    for (DWORD i = 0; i < streamCount_; ++i)
        freeDriverBuffer(streamHdrs_[i].lpData);
    delete[] clientHdrs_;
    delete[] streamHdrs_;
    clientHdrs_ = streamHdrs_ = nullptr;
    // Zeroed with the pointers, so the index searches find nothing and a second call frees
    // nothing.
    clientCount_ = streamCount_ = 0;
    clientSize_ = 0;
}

// Allocates n buffers of size bytes into headers; a shortage from the third
// on is accepted.  The count allocated, or 0 when fewer than two could be had.
static DWORD allocBuffers(MIDIHDR** headers, DWORD n, DWORD size, void** out)
{
    *headers = new (std::nothrow) MIDIHDR[n ? n : 1]();
    if (!*headers)
        return 0;
    DWORD k = 0;
    for (; k < n; ++k) {
        void* p = allocDriverBuffer(size);
        if (!p)
            break;
        (*headers)[k].lpData = (LPSTR)p;
        (*headers)[k].dwBufferLength = size;
        (*headers)[k].dwUser = k;
        if (out)
            out[k] = p;
    }
    // The second test lets a request for a single buffer succeed. Of 3 wanted, 2 are kept, but a
    // lone 1 is freed again.
    if (k < 2 && k < n) {
        for (DWORD i = 0; i < k; ++i) {
            freeDriverBuffer((*headers)[i].lpData);
            if (out)
                out[i] = nullptr;
        }
        delete[] *headers;
        *headers = nullptr;
        return 0;
    }
    return k;
}

HRESULT MidiOutputDevice::Open(void** buffers, DWORD* size, DWORD* count, const LONGLONG* preroll,
                               YQMIDIOUTCALLBACK callback, DWORD_PTR user)
{
    if (!callback || !preroll)
        return E_POINTER;
    if (flags_ & kOpen)
        return YQ_E_INPUTOPEN;
    // Client buffers are optional. Without them the caller's array, size and count are cleared and
    // only the stream buffers are used.
    if (buffers && size && count && *count) {
        DWORD n = allocBuffers(&clientHdrs_, *count, *size, buffers);
        if (!n)
            return E_OUTOFMEMORY;
        clientCount_ = n;
        clientSize_ = *size;
        *count = n;
    } else {
        if (buffers && count)
            for (DWORD i = 0; i < *count; ++i)
                buffers[i] = nullptr;
        if (size)
            *size = 0;
        if (count)
            *count = 0;
    }
    target_ = *preroll;
    ahead_ = total_ = 0;
    streamCount_ = allocBuffers(&streamHdrs_, kStreamBuffers, kStreamSize, nullptr);
    if (!streamCount_) {
        freeAll(buffers);
        return E_OUTOFMEMORY;
    }
    next_ = 0;
    inFlight_ = 0;
    callback_ = callback;
    user_ = user;
    workEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    primedEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    command_ = kCmdIdle;
    // Must be set before the thread is created, because the feeder leaves its loop as soon as it
    // sees kOpen missing.
    flags_ = kOpen;
    thread_ = (workEvent_ && primedEvent_) ? CreateThread(nullptr, 0, feederMain, this, 0, &threadId_) : nullptr;
    // A missing event or thread is turned into a driver result, so that it takes the same clean-up
    // path as a port that fails to open.
    MMRESULT mr = thread_ ? midiStreamServices->probe((UINT)m.c.deviceId) : (MMRESULT)MMSYSERR_NOMEM;
    if (mr == MMSYSERR_NOERROR) {
        UINT id = (UINT)m.c.deviceId;
        mr = midiStreamServices->open(&handle_, &id, (DWORD_PTR)driverProc, (DWORD_PTR)this);
    }
    DWORD prepared = 0, preparedClients = 0;
    if (mr == MMSYSERR_NOERROR) {
        // Both calls need the new handle to reach the stream; they apply the values kept from
        // earlier settings.
        SetTimeDivision(timeDiv_);
        SetTempo(tempo_);
        for (; prepared < streamCount_ && mr == MMSYSERR_NOERROR; ++prepared) {
            mr = midiStreamServices->prepare(handle_, &streamHdrs_[prepared], sizeof(MIDIHDR));
            if (mr != MMSYSERR_NOERROR)
                break;
        }
        for (; mr == MMSYSERR_NOERROR && preparedClients < clientCount_; ++preparedClients) {
            mr = midiStreamServices->prepare(handle_, &clientHdrs_[preparedClients], sizeof(MIDIHDR));
            if (mr != MMSYSERR_NOERROR)
                break;
        }
        if (mr != MMSYSERR_NOERROR) {
            // prepared and preparedClients stop at the header that failed, so just the ones before
            // it are unprepared.
            for (DWORD i = 0; i < prepared; ++i)
                midiStreamServices->unprepare(handle_, &streamHdrs_[i], sizeof(MIDIHDR));
            for (DWORD i = 0; i < preparedClients; ++i)
                midiStreamServices->unprepare(handle_, &clientHdrs_[i], sizeof(MIDIHDR));
            midiStreamServices->close(handle_);
        }
    }
    if (mr != MMSYSERR_NOERROR) {
        // The flag falls before the feeder is woken, so its loop ends. It is joined before the
        // events are closed and the buffers freed, as it uses both.
        flags_ = 0;
        handle_ = nullptr;
        callback_ = nullptr;
        user_ = 0;
        if (thread_) {
            command_ = kCmdEnd;
            SetEvent(workEvent_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        if (workEvent_)
            CloseHandle(workEvent_);
        if (primedEvent_)
            CloseHandle(primedEvent_);
        workEvent_ = primedEvent_ = nullptr;
        freeAll(buffers);
        if (count)
            *count = 0;
        addMidiOpenFailure(mr, true, m.c.name);
        return midiResultToHResult(mr);
    }
    // An answer of 0 refuses the open; everything is taken down without a YQMIDI_CLOSING question.
    if (!client(YQMIDI_OPENED)) {
        shutdown(buffers);
        return E_UNEXPECTED;
    }
    notify(DeviceCommon::Opened);
    return S_OK;
}

HRESULT MidiOutputDevice::Close(void** buffers)
{
    if (!(flags_ & kOpen))
        return YQ_S_NOTHINGDONE;
    // The client can veto the close with 0, and the device goes on as it was.
    if (!client(YQMIDI_CLOSING))
        return E_UNEXPECTED;
    notify(DeviceCommon::Closed);
    shutdown(buffers);
    return S_OK;
}

// Ends the stream, the feeder thread and the buffers, in an order in which
// neither the feeder nor the driver's thread can meet freed state: the
// stream gives every buffer back, the feeder is joined, then the headers go.
void MidiOutputDevice::shutdown(void** buffers)
{
    midiStreamServices->stop(handle_);
    {
        Lock lock(lock_);
        flags_ = 0;
        command_ = kCmdEnd;
        // Frees a Pause that may be waiting for the pre-roll on another thread.
        SetEvent(primedEvent_);
    }
    SetEvent(workEvent_);
    // The feeder runs client callbacks, and waiting there for its own end would never finish, so a
    // call on that thread skips the join.
    if (thread_ && GetCurrentThreadId() != threadId_)
        WaitForSingleObject(thread_, INFINITE);
    Lock lock(lock_);
    for (DWORD i = 0; i < clientCount_; ++i)
        midiStreamServices->unprepare(handle_, &clientHdrs_[i], sizeof(MIDIHDR));
    for (DWORD i = 0; i < streamCount_; ++i)
        midiStreamServices->unprepare(handle_, &streamHdrs_[i], sizeof(MIDIHDR));
    // The driver sends MOM_CLOSE during this call and driverProc then sets workEvent_, so the
    // events are closed only afterwards. Holding lock_ is no obstacle, as the callback doesn't
    // enter it.
    midiStreamServices->close(handle_);
    handle_ = nullptr;
    callback_ = nullptr;
    user_ = 0;
    if (thread_)
        CloseHandle(thread_);
    CloseHandle(workEvent_);
    CloseHandle(primedEvent_);
    thread_ = workEvent_ = primedEvent_ = nullptr;
    freeAll(buffers);
    target_ = ahead_ = total_ = 0;
    next_ = 0;
    inFlight_ = 0;
}

HRESULT MidiOutputDevice::Start()
{
    bool restart = false;
    {
        Lock lock(lock_);
        if (!(flags_ & kOpen))
            return YQ_E_DEVICENOTOPEN;
        // With enough queued the stream restarts at once. Otherwise the feeder fills the pre-roll
        // and calls Start again, which then takes this branch; the first call has already returned
        // S_OK, and Started is sent by the second.
        if (primed()) {
            flags_ = (flags_ & ~kPending) | kRunning;
            command_ = kCmdRefill;
            restart = true;
        } else {
            command_ = kCmdPreroll;
            flags_ |= kRunning | kPending;
            SetEvent(workEvent_);
        }
    }
    if (restart) {
        midiStreamServices->restart(handle_);
        notify(DeviceCommon::Started);
    }
    return S_OK;
}

HRESULT MidiOutputDevice::Pause()
{
    bool wait = false;
    {
        Lock lock(lock_);
        if (!(flags_ & kOpen))
            return YQ_E_DEVICENOTOPEN;
        // A Start still waiting for its pre-roll doesn't count as running: nothing has played yet,
        // so ahead_ is still right.
        const bool wasRunning = (flags_ & (kRunning | kPending)) == kRunning;
        flags_ = (flags_ | kPending) & ~kRunning;
        midiStreamServices->pause(handle_);
        if (wasRunning) {
            LONGLONG now = 0;
            GetTime(&now);
            // What was queued less what has played: 30000000 queued and 10000000 played leave
            // 20000000, or 2 seconds. If target_ is 25000000, the feeder has to add more.
            ahead_ = total_ - now;
        }
        if (!primed()) {
            command_ = kCmdPreroll;
            // Reset before the feeder is woken and while lock_ still keeps it out. A signal left
            // from an earlier pre-roll would end the wait too soon.
            ResetEvent(primedEvent_);
            SetEvent(workEvent_);
            wait = true;
        }
    }
    // The feeder tops the pre-roll up (or a Stop releases the wait); a
    // client that never fills makes the pause fail instead of hanging.
    if (wait && WaitForSingleObject(primedEvent_, kPauseWaitMs) != WAIT_OBJECT_0)
        return E_UNEXPECTED;
    notify(DeviceCommon::Cued);
    return S_OK;
}

HRESULT MidiOutputDevice::Stop()
{
    {
        Lock lock(lock_);
        if (!(flags_ & kOpen))
            return YQ_E_DEVICENOTOPEN;
        // A pre-roll still under way is given up, and a Pause waiting for it is let go instead of
        // running into its time limit.
        if ((flags_ & kPending) && command_ == kCmdPreroll) {
            command_ = kCmdAbandoned;
            SetEvent(primedEvent_);
        }
        // Cleared before the stream stops, because stopping returns every queued buffer through
        // driverProc, which would ask for refills while kRunning is set.
        flags_ &= ~(kRunning | kPending);
    }
    midiStreamServices->stop(handle_);
    {
        Lock lock(lock_);
        // Zeroed after the stop, when the returned buffers have been counted off; the next
        // pre-roll begins at buffer 0 with nothing queued.
        ahead_ = total_ = 0;
        inFlight_ = 0;
        next_ = 0;
    }
    notify(DeviceCommon::Stopped);
    return S_OK;
}

HRESULT MidiOutputDevice::QueueBuffer(void* data, DWORD bytes, LONGLONG duration)
{
    if (!(flags_ & kOpen))
        return YQ_E_DEVICENOTOPEN;
    // The data pointer tells the kind of buffer. Both the feeder's stream buffers and the client's
    // own come through here, but only the former count towards the pre-roll.
    LONG s = streamIndex(data);
    MIDIHDR* h = nullptr;
    if (s >= 0) {
        h = &streamHdrs_[s];
        h->dwUser = (DWORD)duration;
    } else {
        LONG c = clientIndex(data);
        if (c < 0)
            return E_INVALIDARG;  // not one of this device's buffers
        h = &clientHdrs_[c];
        h->dwUser = (DWORD)c;
    }
    // The feeder already holds lock_ when it gets here; a critical section lets the same thread
    // enter again.
    Lock lock(lock_);
    // Restored every time, because driverProc sets the length to 0 when a buffer comes back.
    h->dwBufferLength = s >= 0 ? kStreamSize : clientSize_;
    h->dwBytesRecorded = bytes < h->dwBufferLength ? bytes : h->dwBufferLength;
    midiStreamServices->out(handle_, h, sizeof(MIDIHDR));
    if (s >= 0) {
        InterlockedIncrement(&inFlight_);
        total_ += duration;
        // ahead_ grows only until the target is crossed: at 8000000 of 10000000, a buffer of
        // 5000000 takes it to 13000000 and sets primedEvent_, and later buffers leave it alone.
        if (ahead_ < target_) {
            ahead_ += duration;
            if (ahead_ >= target_)
                SetEvent(primedEvent_);
        }
    }
    return S_OK;
}

HRESULT MidiOutputDevice::SendLongMessage(void* data, DWORD length)
{
    if (!(flags_ & kOpen))
        return YQ_E_DEVICENOTOPEN;
    LONG c = clientIndex(data);
    if (c < 0)
        return E_INVALIDARG;
    MIDIHDR* h = &clientHdrs_[c];
    // Refuses a buffer that is still queued or that the system has marked as a stream buffer.
    if (h->dwFlags & (MHDR_INQUEUE | MHDR_ISSTRM))
        return E_ACCESSDENIED;
    h->dwBufferLength = length < clientSize_ ? length : clientSize_;
    h->dwBytesRecorded = h->dwBufferLength;
    midiStreamServices->longMsg(handle_, h, sizeof(MIDIHDR));
    return S_OK;
}

HRESULT MidiOutputDevice::GetTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = 0;
    if (!handle_)
        return S_OK;
    MMTIME mt = {};
    mt.wType = TIME_MS;
    if (midiStreamServices->position(handle_, &mt, sizeof mt) != MMSYSERR_NOERROR)
        return S_OK;
    // The driver may answer in another format than milliseconds, so each is converted to units of
    // 100 ns: 1500 ms becomes 15000000. An unknown format or a failed query gives 0.
    switch (mt.wType) {
    case TIME_MS: *time = (LONGLONG)mt.u.ms * 10000; break;
    case TIME_SMPTE: {
        // A frame rate of 0 would divide by zero, so 30 is used; frame 15 then adds half a second,
        // 5000000.
        LONGLONG fps = mt.u.smpte.fps ? mt.u.smpte.fps : 30;
        *time = (LONGLONG)mt.u.smpte.hour * 3600 * 10000000 + (LONGLONG)mt.u.smpte.min * 600000000 +
                (LONGLONG)mt.u.smpte.sec * 10000000 + (LONGLONG)mt.u.smpte.frame * 10000000 / fps;
        break;
    }
    case TIME_TICKS: {
        MIDIPROPTIMEDIV div = {sizeof div, 0};
        midiStreamServices->property(handle_, (BYTE*)&div, MIDIPROP_GET | MIDIPROP_TIMEDIV);
        LONGLONG d = div.dwTimeDiv ? div.dwTimeDiv : timeDiv_;
        // Ticks times microseconds per quarter note, over ticks per quarter note: 480 ticks at
        // tempo 500000 and division 240 give 1000 ms.
        LONGLONG ms = (LONGLONG)mt.u.ticks * streamTempo() / (d * 1000);
        *time = ms * 10000;
        break;
    }
    default: break;
    }
    return S_OK;
}

void CALLBACK MidiOutputDevice::driverProc(HMIDIOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR)
{
    auto* d = reinterpret_cast<MidiOutputDevice*>(instance);
    if (!d)
        return;
    switch (msg) {
    case MOM_OPEN:
    case MOM_CLOSE:
    case MOM_POSITIONCB:
        // The message number serves as the feeder's command, so the client's position callback
        // runs on the feeder thread and not on the driver's.
        d->command_ = msg;
        if (d->workEvent_)
            SetEvent(d->workEvent_);
        break;
    case MOM_DONE: {
        MIDIHDR* h = (MIDIHDR*)p1;
        const bool isClient = h && d->clientIndex(h->lpData) >= 0;
        if (h && !isClient) {
            h->dwBufferLength = 0;
            h->dwFlags &= ~MHDR_DONE;
            // The count is kept from falling below zero: a decrement that reaches -1 is taken
            // back.
            if (InterlockedDecrement(&d->inFlight_) < 0)
                InterlockedIncrement(&d->inFlight_);
        }
        if (d->flags_ & kRunning) {
            // A client buffer keeps MHDR_DONE here, since clientBuffersBack finds it by that flag.
            // When the stream isn't running the flag is cleared below, and the client isn't told.
            d->command_ = isClient ? kCmdClientDone : kCmdRefill;
            SetEvent(d->workEvent_);
        } else if (h && isClient) {
            h->dwBufferLength = 0;
            h->dwFlags &= ~MHDR_DONE;
        }
        break;
    }
    default: break;
    }
}

DWORD WINAPI MidiOutputDevice::feederMain(void* self)
{
    static_cast<MidiOutputDevice*>(self)->feeder();
    return 0;
}

// Command 2: one stream buffer of the pre-roll.  True when the work event
// is to stay set (more to fill at once).
bool MidiOutputDevice::prerollStep(bool* startNow)
{
    MIDIHDR* h = &streamHdrs_[next_];
    bool wrote = true;
    if (h->dwFlags & MHDR_INQUEUE) {
        ResetEvent(workEvent_);
    } else {
        LONG free = (LONG)streamCount_ - inFlight_;
        // Shares what is missing among the free buffers: 30000000 over 3 gives 10000000, and after
        // one such buffer 20000000 over 2 gives 10000000 again.
        LONGLONG duration = free > 0 ? (target_ - ahead_) / free : 0;
        DWORD bytes = fill(h, &duration);
        wrote = bytes != 0;
        if (bytes) {
            QueueBuffer(h->lpData, bytes, duration);
            next_ = (next_ + 1) % streamCount_;
            if (allInFlight())
                ResetEvent(workEvent_);
        }
    }
    if (primed()) {
        // Covers the case where all buffers are queued but the target isn't reached; reaching the
        // target is signalled in QueueBuffer.
        if (allInFlight())
            SetEvent(primedEvent_);
        // Both flags together mean that a Start is waiting. After a Pause only kPending is set,
        // and the stream stays silent.
        if ((flags_ & (kRunning | kPending)) == (kRunning | kPending))
            *startNow = true;
        ResetEvent(workEvent_);
        return false;
    }
    // True only if the client wrote nothing, which makes the feeder sleep before it asks again.
    // After a filled buffer the work event is still set and the next one follows at once.
    return !wrote;
}

// Command 969: refills the buffer at the next index while running.  True
// when the client wrote nothing (it is asked again after a short rest).
bool MidiOutputDevice::refillStep()
{
    if (!(flags_ & kRunning)) {
        ResetEvent(workEvent_);
        return false;
    }
    MIDIHDR* h = &streamHdrs_[next_];
    if (h->dwFlags & MHDR_INQUEUE) {
        // Every buffer is still with the driver: the next one back wakes the feeder.
        ResetEvent(workEvent_);
        return false;
    }
    LONGLONG now = 0;
    GetTime(&now);
    // Measured from the real play position: 50000000 queued and 35000000 played leave 15000000, so
    // with a target of 30000000 and one free buffer the client is asked for 15000000.
    LONGLONG ahead = total_ - now;
    LONGLONG remaining = ahead >= target_ ? 0 : target_ - ahead;
    LONG free = (LONG)streamCount_ - inFlight_;
    // If the count says that no buffer is free, the share is taken over all of them, which avoids
    // a division by zero.
    LONGLONG duration = free > 0 ? remaining / free : remaining / (LONGLONG)streamCount_;
    DWORD bytes = fill(h, &duration);
    if (!bytes)
        return true;
    QueueBuffer(h->lpData, bytes, duration);
    next_ = (next_ + 1) % streamCount_;
    if (allInFlight())
        ResetEvent(workEvent_);
    return false;
}

void MidiOutputDevice::clientBuffersBack()
{
    // All client buffers are looked at, because several may have come back for a single command.
    for (DWORD i = 0; i < clientCount_; ++i) {
        MIDIHDR* h = &clientHdrs_[i];
        if (h->dwFlags & MHDR_DONE) {
            // Cleared before the callback, so that a client which queues the buffer again from
            // there doesn't have its new state overwritten.
            h->dwFlags &= ~MHDR_DONE;
            h->dwBufferLength = 0;
            client(YQMIDIOUT_CLIENTDONE, (DWORD_PTR)h->lpData, 0, i);
        }
    }
    ResetEvent(workEvent_);
}

void MidiOutputDevice::feeder()
{
    while (flags_ & kOpen) {
        WaitForSingleObject(workEvent_, INFINITE);
        bool startNow = false, rest = false;
        {
            Lock lock(lock_);
            // Tested again under the lock, because shutdown may have cleared the flag while the
            // feeder waited.
            if (!(flags_ & kOpen))
                break;
            switch (command_) {
            case kCmdPreroll: rest = prerollStep(&startNow); break;
            case kCmdRefill: rest = refillStep(); break;
            case kCmdClientDone: clientBuffersBack(); break;
            case kCmdPosition:
                client(YQMIDIOUT_POSITION);
                ResetEvent(workEvent_);
                break;
            case kCmdIdle:
            case kCmdClosed:
            case kCmdAbandoned: ResetEvent(workEvent_); break;
            // An unlisted command leaves the work event set; the rest keeps the loop from spinning
            // until a new command arrives.
            default: rest = true; break;
            }
        }
        // Called after lock_ is released, so that restarting the stream and notifying the sinks
        // don't happen under it.
        if (startNow)
            Start();
        // A client with nothing to give is asked again after a short rest,
        // not in a tight loop.
        if (rest)
            Sleep(5);
    }
}

}  // namespace

IMIDIOutputDevice* createMidiOutputDevice(LONG deviceId)
{
    // Null when memory runs out; the feeder thread and the stream come into being only in Open.
    return new (std::nothrow) MidiOutputDevice(deviceId);
}

}  // namespace talunk::engine
