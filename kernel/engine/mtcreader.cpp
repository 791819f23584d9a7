// mtcreader.cpp - the MIDI time code reader, its chase control and its clock.
#include "mtcreader.h"

#include <string.h>

#include "common/comobject.h"
#include "common/lock.h"
#include "syncdevice.h"
#include "talunk/timer.h"

namespace talunk::engine {

using talun::ComObject;
using talun::Lock;

// ---- Chase control and reader clock -----------------------------------------------------------

// The switch of chase and the links through which the reader drives the
// transport (through its notification object).
class ChaseControl final : public ComObject<IChaseControl> {
public:
    explicit ChaseControl(TimecodeReader* reader) : reader_(reader) {}
    // The notification object is held by reference, and clearing the link here gives it up.
    ~ChaseControl() override { replaceRef(notify_, (IChaseNotify*)nullptr); }
    REFIID interfaceId() const override { return IID_IChaseControl; }
    HRESULT STDMETHODCALLTYPE SetNotify(IChaseNotify* notify) override
    {
        replaceRef(notify_, notify);
        return S_OK;
    }
    // Switching on opens the port and then listens; a port that is already open is no obstacle.
    // Switching off goes the other way round, so that the transport has lost the reader's clock
    // before the port closes. stopListening() answers S_FALSE when nothing was listening, which
    // still lets close() run.
    HRESULT STDMETHODCALLTYPE Enable(BOOL on) override
    {
        TimecodeReader* r = reader_;
        if (!r)
            return E_UNEXPECTED;
        HRESULT hr;
        if (on) {
            hr = r->open();
            if (SUCCEEDED(hr) || hr == YQ_S_NOTHINGDONE)
                hr = r->startListening();
        } else {
            hr = r->stopListening();
            if (SUCCEEDED(hr))
                hr = r->close();
        }
        if (SUCCEEDED(hr))
            enabled_ = on;
        return hr;
    }
    // Without a notification object these calls answer S_FALSE. The reader's thread tests start()
    // for S_OK, so no run begins then, while cue() tests prepare() for failure and so still counts
    // as prepared.
    HRESULT start(LONGLONG pos) { return notify_ ? notify_->OnChaseStart(pos) : S_FALSE; }
    HRESULT request(LONGLONG pos) { return notify_ ? notify_->OnChaseRequest(pos) : S_FALSE; }
    HRESULT prepare(LONGLONG pos) { return notify_ ? notify_->OnChasePrepare(pos) : S_FALSE; }
    HRESULT stop() { return notify_ ? notify_->OnChaseStop() : S_FALSE; }
    HRESULT state(LONGLONG pos, DWORD s) { return notify_ ? notify_->OnChaseState((DWORD_PTR)pos, 0, s) : S_FALSE; }

    // A plain back pointer without a reference. The reader clears it in its destructor, because a
    // client may hold this object longer than the reader lives; Enable() then answers
    // E_UNEXPECTED.
    TimecodeReader* volatile reader_;
    IChaseNotify* notify_ = nullptr;
    BOOL enabled_ = FALSE;
};

// IClockSource begins with the two operations of IClock: handed out as either.
class ReaderClock final : public ComObject<IClockSource> {
public:
    explicit ReaderClock(TimecodeReader* reader) : reader_(reader) {}
    REFIID interfaceId() const override { return IID_IClockSource; }
    void* queryOther(REFIID riid) override
    {
        return IsEqualIID(riid, IID_IClock) ? static_cast<IClockSource*>(this) : nullptr;
    }
    HRESULT STDMETHODCALLTYPE GetTime(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        TimecodeReader* r = reader_;
        *time = r ? r->time() : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) override
    {
        if (!time)
            return E_POINTER;
        TimecodeReader* r = reader_;
        *time = r ? (DWORD)(r->time() / 10000) : 0;
        return S_OK;
    }
    // Chosen only when chase is switched on, never by the master-clock choice.
    HRESULT STDMETHODCALLTYPE IsPreferred() override { return S_FALSE; }

    // Cleared by the reader's destructor as in ChaseControl; the clock then goes on answering,
    // with a time of 0.
    TimecodeReader* volatile reader_;
};

namespace {

// The cast holds because control_ is filled in one place, the reader's constructor, from a
// ChaseControl. A null pointer stays null.
ChaseControl* control(IChaseControl* c) { return static_cast<ChaseControl*>(c); }

// A value out of range is not moved to the nearest bound but replaced by the fallback: -1 or two
// hours both give the fallback, while 0 and exactly one hour are kept.
LONGLONG clampTime(LONGLONG t, LONGLONG fallback)
{
    // Settings from the store: a time of 0 to one hour.
    return t >= 0 && t <= 36000000000LL ? t : fallback;
}

}  // namespace

// ---- The reader --------------------------------------------------------------------------------

TimecodeReader::TimecodeReader(Transport* transport) : transport_(transport)
{
    InitializeCriticalSection(&decodeLock_);
    start_.type = prerollCode_.type = YQSMPTE_30;
    prerollCode_.seconds = 2;
    // A failed allocation does not stop construction; control_ or clock_ stays null, and
    // getChaseControl() and getClock() report it to their callers.
    auto* c = new (std::nothrow) ChaseControl(this);
    if (c)
        c->QueryInterface(IID_IChaseControl, (void**)&control_);
    clockObject_ = new (std::nothrow) ReaderClock(this);
    if (clockObject_)
        clockObject_->QueryInterface(IID_IClock, (void**)&clock_);
}

TimecodeReader::~TimecodeReader()
{
    // Closing comes first: it ends the reader's thread, which uses the control, the device and the
    // decode lock that are given up below.
    if (open_) {
        stopListening();
        close();
    }
    if (control_) {
        control(control_)->reader_ = nullptr;
        control_->SetNotify(nullptr);
        control_->Release();
    }
    if (clock_) {
        clockObject_->reader_ = nullptr;
        clock_->Release();
    }
    replaceRef(device_, (IMIDIInputDevice*)nullptr);
    DeleteCriticalSection(&decodeLock_);
}

HRESULT TimecodeReader::getClock(IClock** out)
{
    if (!out)
        return E_POINTER;
    *out = clock_;
    if (!clock_)
        return E_OUTOFMEMORY;
    clock_->AddRef();
    return S_OK;
}

HRESULT TimecodeReader::getChaseControl(IChaseControl** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Chase is offered only once a device is set, so a client cannot switch on a reader that has
    // no port.
    if (!device_ || !control_)
        return YQ_S_NOTCONFIGURED;
    *out = control_;
    control_->AddRef();
    return S_OK;
}

// ---- Settings ----------------------------------------------------------------------------------

void TimecodeReader::getSettings(MtcInputSettings* out)
{
    // The record is overwritten without looking at its old contents, so a device reference already
    // in it has to be released beforehand. The caller owns the reference put in here, as
    // saveSettings() shows.
    memset(out, 0, sizeof *out);
    out->device = device_;
    if (device_)
        device_->AddRef();
    const DWORD rate = decoder_.rate();
    out->start.type = rate;
    YQSMPTE_NanoToSMPTE(offset_, &out->start);
    out->preRoll.type = rate;
    YQSMPTE_NanoToSMPTE(preroll_, &out->preRoll);
    out->rateCode = rate;
    out->freewheel = freewheel_;
    out->freewheelTime = freewheelTime_;
    out->freewheelSmpte.type = rate;
    YQSMPTE_NanoToSMPTE(freewheelTime_, &out->freewheelSmpte);
    out->jumpThreshold = jumpThreshold_;
    out->jumpSmpte.type = rate;
    YQSMPTE_NanoToSMPTE(jumpThreshold_, &out->jumpSmpte);
    out->passClockToAudio = passClock_;
    out->kept = kept_;
    out->chaseOn = chaseOn_;
    out->noInputBuffers = noInputBuffers_;
}

HRESULT TimecodeReader::setSettings(const MtcInputSettings& in)
{
    // Chase goes off while the old device is still in place, because stopping and closing work
    // through device_. It is not switched on again here.
    if (open_ && control_)
        control_->Enable(FALSE);
    // The new reference is taken before the old one is released, so the device now in use can be
    // passed in again.
    IMIDIInputDevice* device = nullptr;
    if (in.device)
        in.device->QueryInterface(IID_IMIDIInputDevice, (void**)&device);
    replaceRef(device_, (IMIDIInputDevice*)nullptr);
    device_ = device;
    // Without a device the other settings keep their former values.
    if (!device_)
        return S_OK;
    decoder_.setRate(in.rateCode);
    _smpteval start = in.start, pre = in.preRoll;
    // The time code records may come from the store with a type outside the known rate codes; such
    // a record is read at the decoder's rate instead.
    if (start.type < YQSMPTE_30 || start.type > YQSMPTE_2997)
        start.type = decoder_.rate();
    if (pre.type < YQSMPTE_30 || pre.type > YQSMPTE_2997)
        pre.type = decoder_.rate();
    offset_ = clampTime((LONGLONG)YQSMPTE_SMPTEToNanos(&start), 0);
    // A delay outside 0 to one hour becomes two seconds. The free-wheel time and the jump
    // threshold below fall back to 1 second and 0.2 seconds in the same way.
    preroll_ = clampTime((LONGLONG)YQSMPTE_SMPTEToNanos(&pre), 20000000);
    decoder_.setOffset(offset_);
    freewheel_ = in.freewheel;
    passClock_ = in.passClockToAudio;
    kept_ = in.kept;
    chaseOn_ = in.chaseOn;
    noInputBuffers_ = in.noInputBuffers;
    freewheelTime_ = clampTime(in.freewheelTime, 10000000);
    jumpThreshold_ = clampTime(in.jumpThreshold, 2000000);
    return S_OK;
}

HRESULT TimecodeReader::loadSettings(IMIDIClasses* classes, MtcInputSettings* loaded)
{
    memset(loaded, 0, sizeof *loaded);
    return loadSyncInput("MTC Input", classes, [this, loaded](HYQMETRIC m, IMIDIInputDevice* device) {
        MtcInputSettings& s = *loaded;
        device->AddRef();  // the loaded record keeps one
        s.device = device;
        // The time code record is read as six consecutive DWORDs starting at its type: 10002 to
        // 10007 for the start, 10008 to 10013 for the delay. saveSettings() writes the same
        // layout, so the two loops have to change together.
        DWORD* start = &s.start.type;
        DWORD* pre = &s.preRoll.type;
        for (LONG i = 0; i < 6; ++i) {
            start[i] = YqGetMetric(m, 10002 + i);
            pre[i] = YqGetMetric(m, 10008 + i);
        }
        s.rateCode = YqGetMetric(m, 10014);
        s.freewheel = YqGetMetric(m, 10015);
        // A time that the store does not fill in stays at -1, which clampTime() in setSettings()
        // turns into the fallback.
        s.freewheelTime = -1;
        s.jumpThreshold = -1;
        YqGetMetricBinary(m, 10016, &s.freewheelTime, sizeof s.freewheelTime);
        YqGetMetricBinary(m, 10017, &s.jumpThreshold, sizeof s.jumpThreshold);
        s.passClockToAudio = YqGetMetric(m, 10018);
        s.kept = YqGetMetric(m, 10019);
        s.chaseOn = YqGetMetric(m, 10020);
        s.noInputBuffers = YqGetMetric(m, 10021);
        return setSettings(s);
    });
}

HRESULT TimecodeReader::saveSettings()
{
    MtcInputSettings s;
    getSettings(&s);
    const HRESULT hr = saveSyncStore("MTC Input", nullptr, device_, [&s](HYQMETRIC m) {
        const DWORD* start = &s.start.type;
        const DWORD* pre = &s.preRoll.type;
        for (LONG i = 0; i < 6; ++i) {
            YqSetMetric(m, 10002 + i, start[i]);
            YqSetMetric(m, 10008 + i, pre[i]);
        }
        YqSetMetric(m, 10014, s.rateCode);
        YqSetMetric(m, 10015, s.freewheel);
        YqSetMetricBinary(m, 10016, &s.freewheelTime, sizeof s.freewheelTime);
        YqSetMetricBinary(m, 10017, &s.jumpThreshold, sizeof s.jumpThreshold);
        YqSetMetric(m, 10018, s.passClockToAudio);
        YqSetMetric(m, 10019, s.kept);
        YqSetMetric(m, 10020, s.chaseOn);
        YqSetMetric(m, 10021, s.noInputBuffers);
    });
    // Gives back the reference that getSettings() put in the record.
    if (s.device)
        s.device->Release();
    return hr;
}

HRESULT TimecodeReader::setTimecodeOffset(LONGLONG value)
{
    // The decoder gets the negated value. A value of -30000000 gives an offset of 30000000
    // directly; a positive one would go below zero and is instead subtracted from time code zero
    // at the decoder's rate.
    LONGLONG offset = -value;
    if (offset < 0) {
        _smpteval zero = {decoder_.rate(), 0, 0, 0, 0, 0};
        _smpteval v = {decoder_.rate(), 0, 0, 0, 0, 0};
        YQSMPTE_NanoToSMPTE(value, &v);
        YQSMPTE_SubtractSMPTE(&zero, &v);
        offset = (LONGLONG)YQSMPTE_SMPTEToNanos(&zero);
    }
    // The driver's thread decodes under the same lock, so offset_ and the decoder's offset change
    // together between two messages.
    Lock lock(decodeLock_);
    offset_ = offset;
    decoder_.setOffset(offset);
    return S_OK;
}

HRESULT TimecodeReader::reset()
{
    Lock lock(decodeLock_);
    decoder_.reset();
    target_ = 0;
    stopFlag_ = 0;
    return S_OK;
}

// ---- Open, close, listening --------------------------------------------------------------------

HRESULT TimecodeReader::open()
{
    if (open_)
        return YQ_S_NOTHINGDONE;
    if (!device_)
        return YQ_S_NOTCONFIGURED;
    {
        Lock lock(decodeLock_);
        decoder_.reset();
        parser_.reset();
        queued_ = 0;
    }
    // The flags are cleared before the device opens, because its callback may run from then on.
    prepared_ = started_ = chaseRunning_ = stopRequest_ = stopFlag_ = ignoreInput_ = locked_ = startRequest_ = 0;
    returned_ = 0;
    target_ = 0;
    bufferCount_ = 3;
    bufferSize_ = 32;
    memset(buffers_, 0, sizeof buffers_);
    HRESULT hr = device_->Open(buffers_, &bufferSize_, &bufferCount_, inputCallback, (DWORD_PTR)this);
    if (FAILED(hr))
        return hr;
    // The reader's input is its own: the runs' group operations leave it alone.
    DWORD excluded = YQMIDI_EXCLUDED;
    device_->SetParam(YQMIDI_PARAM_EXCLUDE, &excluded);
    // A manual-reset event: the reader's thread resets it itself, right after waking.
    wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    timeout_ = INFINITE;
    // Set before the thread exists, since thread() runs only while open_ is set and would
    // otherwise end at once.
    InterlockedExchange(&open_, 1);
    thread_ = wake_ ? CreateThread(nullptr, 0, threadMain, this, 0, nullptr) : nullptr;
    // Without an event or a thread the port is closed again, so that a failed open leaves the
    // reader closed.
    if (!thread_) {
        InterlockedExchange(&open_, 0);
        device_->Close(buffers_);
        if (wake_)
            CloseHandle(wake_);
        wake_ = nullptr;
        return E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT TimecodeReader::close()
{
    if (!open_)
        return YQ_S_NOTHINGDONE;
    // Clearing open_ before the event is set lets the woken thread see the change and leave its
    // loop.
    InterlockedExchange(&open_, 0);
    InterlockedExchange(&listening_, 0);
    SetEvent(wake_);
    // A notification called from the reader's thread may switch chase off; waiting there for that
    // same thread would never end.
    if (GetCurrentThreadId() != GetThreadId(thread_))
        WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    CloseHandle(wake_);
    wake_ = nullptr;
    // The device closes after the wait, because the thread hands buffers_ back to it.
    device_->Close(buffers_);
    DWORD included = 0;
    device_->SetParam(YQMIDI_PARAM_EXCLUDE, &included);
    memset(buffers_, 0, sizeof buffers_);
    return S_OK;
}

HRESULT TimecodeReader::startListening()
{
    if (!open_ || listening_)
        return S_FALSE;
    // Without input buffers no long messages can be filled, so full frames are not received;
    // quarter frames are short messages and still arrive.
    if (!noInputBuffers_)
        for (DWORD i = 0; i < bufferCount_; ++i)
            if (buffers_[i])
                device_->AddBuffer(buffers_[i], bufferSize_);
    {
        Lock lock(decodeLock_);
        decoder_.reset();
        parser_.reset();
    }
    // Both flags must be clear before the device starts, or input() and onShort() would drop the
    // first messages.
    ignoreInput_ = 0;
    stopFlag_ = 0;
    device_->Start();
    InterlockedExchange(&listening_, 1);
    // From here the transport runs on time(), until stopListening() takes the clock away again.
    if (transport_)
        transportSetClock(transport_, clock_, passClock_);
    SetEvent(wake_);
    return S_OK;
}

HRESULT TimecodeReader::stopListening()
{
    if (!open_ || !listening_)
        return S_FALSE;
    // The flags go up before the device is reset, so that whatever it delivers during the reset is
    // turned away at the top of input().
    stopFlag_ = 1;
    ignoreInput_ = 1;
    ResetEvent(wake_);
    device_->Reset();
    InterlockedExchange(&listening_, 0);
    if (transport_)
        transportSetClock(transport_, nullptr, FALSE);
    Lock lock(decodeLock_);
    decoder_.reset();
    return S_OK;
}

LONGLONG TimecodeReader::time()
{
    Lock lock(decodeLock_);
    if (!open_ || !listening_ || !decoder_.valid())
        return 0;
    // Between messages the time runs on with the system's milliseconds: 37 ms after the last
    // stamped message, 370000 is added to its position. During a drop-out it keeps running in the
    // same way, which is what carries free-wheeling. The unsigned difference stays right when the
    // tick counter wraps.
    return decoder_.position() + (LONGLONG)(DWORD)(YqGetMillisec() - lastUpdateTick_) * 10000;
}

// ---- Input and decoding (the driver's thread) --------------------------------------------------

LONG_PTR CALLBACK TimecodeReader::inputCallback(IMIDIInputDevice*, DWORD message, DWORD_PTR user, DWORD_PTR a1,
                                                DWORD_PTR, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5)
{
    TimecodeReader* r = (TimecodeReader*)user;
    return r ? r->input(message, a1, a3, a4, a5) : 0;
}

LONG_PTR TimecodeReader::input(DWORD message, DWORD_PTR a1, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5)
{
    (void)a3;
    // Set by stopListening() and by a failed cue(); the message is reported as handled but not
    // decoded.
    if (ignoreInput_)
        return 1;
    switch (message) {
    case YQMIDI_OPENED:
    case YQMIDI_CLOSING:
    case YQMIDIIN_ARMEDDONE:
    case YQMIDIIN_PORTOPEN:
    case YQMIDIIN_PORTCLOSE: return 1;
    case YQMIDIIN_DATA: {
        Lock lock(decodeLock_);
        // What queued while the client was behind comes first, unstamped.
        for (DWORD i = 0; i < queued_; ++i)
            shortMessage(queue_[i], false);
        queued_ = 0;
        shortMessage((DWORD)a1, true);
        return 1;
    }
    case YQMIDIIN_LONGDATA: {
        DWORD index = (DWORD)a1;
        // The buffer is parsed only if its index and address match one of the reader's own, and no
        // more than bufferSize_ bytes are read whatever length is reported.
        if (a4 && index < bufferCount_ && a4 == (DWORD_PTR)buffers_[index]) {
            DWORD bytes = (DWORD)a5 < bufferSize_ ? (DWORD)a5 : bufferSize_;
            {
                Lock lock(decodeLock_);
                parsingStamped_ = true;
                parser_.feed((const BYTE*)a4, bytes, *this);
            }
            // The buffer goes back to the driver from the reader's thread.
            if (listening_) {
                // The low bits of returned_ name buffers, one bit for an index, and 0x100 and
                // 0x200 carry the state reports, so buffer indexes have to stay below 8.
                InterlockedOr(&returned_, 1 << index);
                if (wake_)
                    SetEvent(wake_);
            }
        }
        return 1;
    }
    case YQMIDIIN_MOREDATA: {
        Lock lock(decodeLock_);
        // The message is stored without decoding and waits for the next YQMIDIIN_DATA; once the
        // queue is full, further ones are dropped. The tick still moves for a stored message, so
        // that freewheelCheck() does not take the backlog for a drop-out.
        if (queued_ < kQueue) {
            queue_[queued_++] = (DWORD)a1;
            lastMessageTick_ = YqGetMillisec();
        }
        return 0;
    }
    default: return 0;
    }
}

void TimecodeReader::shortMessage(DWORD packed, bool stamped)
{
    // The parser calls back into onShort() or onSysex() from within the feed; the member carries
    // the stamp there.
    parsingStamped_ = stamped;
    parser_.feedShort(packed, *this);
}

void TimecodeReader::onShort(BYTE status, BYTE data1, BYTE)
{
    // 0xF1 is the MIDI quarter-frame status. While stopFlag_ is set, time code is dropped, so that
    // nothing is decoded between a stop decision and the end of stopRun().
    if (status != 0xF1 || stopFlag_)
        return;
    const bool stamped = parsingStamped_;
    decoded(decoder_.quarterFrame(data1, stamped), stamped);
}

void TimecodeReader::onSysex(const BYTE* message, DWORD length)
{
    if (stopFlag_)
        return;
    const bool stamped = parsingStamped_;
    decoded(decoder_.fullFrame(message, length, stamped), stamped);
}

// Under the decode lock: the chase decisions of one decoded message.  Only
// flags change here and the reader's thread is woken; the thread makes the
// calls into the transport.
void TimecodeReader::decoded(const MtcStep& step, bool stamped)
{
    // An unstamped message was queued and decoded late, so its arrival must not become the time
    // base of time().
    if (stamped && step.taken)
        lastUpdateTick_ = lastMessageTick_ = YqGetMillisec();
    if (step.complete) {
        if (step.rateMatches) {
            const LONGLONG moved = decoder_.position() - decoder_.previousPosition();
            // With a threshold of 2000000 (0.2 s), a step of two frames at 25 a second is 800000
            // and passes, while a jump of one second ends the run. Backward movement ends it
            // whatever its size. Before a run has started, a jump does no harm and counts as
            // locked.
            if (chaseRunning_ && (step.backwards || moved > jumpThreshold_ || moved < -jumpThreshold_)) {
                stopRequest_ = 1;
                stopFlag_ = 1;
            } else {
                locked_ = 1;
            }
        }
        // The state report (time code at the configured or another rate).
        InterlockedOr(&returned_, step.rateMatches ? 0x100 : 0x200);
        if (wake_)
            SetEvent(wake_);
    }
    // The transport waits at the target that cue() chose. Cued at 10 s with a delay of 2 s, it is
    // started by the first message whose position is 12 s or later.
    if (step.taken && !chaseRunning_ && prepared_ && decoder_.valid() && decoder_.position() >= target_) {
        startRequest_ = 1;
        if (wake_)
            SetEvent(wake_);
    }
}

// ---- The reader's thread -----------------------------------------------------------------------

DWORD WINAPI TimecodeReader::threadMain(void* self)
{
    static_cast<TimecodeReader*>(self)->thread();
    return 0;
}

HRESULT TimecodeReader::linkState(LONGLONG position, DWORD state)
{
    return control_ ? control(control_)->state(position, state) : S_FALSE;
}

void TimecodeReader::thread()
{
    while (open_) {
        // The event is reset as soon as the thread wakes, so that a wake
        // from the driver's thread while it works is never lost.
        WaitForSingleObject(wake_, timeout_);
        ResetEvent(wake_);
        if (!open_)
            break;
        // The wait is endless unless freewheelCheck() shortens it during this pass.
        timeout_ = INFINITE;
        ChaseControl* c = control(control_);

        // System-exclusive buffers back from the driver are handed to it again.
        LONG back = InterlockedExchange(&returned_, 0);
        for (DWORD i = 0; i < bufferCount_; ++i)
            if ((back & (1 << i)) && listening_ && buffers_[i])
                device_->AddBuffer(buffers_[i], bufferSize_);
        // When both reports have gathered since the last pass, the one for the matching rate wins.
        if (back & 0x300) {
            LONGLONG pos;
            {
                // The position is copied under the lock and the notification made outside it, so
                // that a call back into time() from the transport's side cannot block against this
                // thread.
                Lock lock(decodeLock_);
                pos = decoder_.position();
            }
            // A failing notification object ends chasing: stopFlag_ makes the decoder's callbacks
            // drop what follows.
            if (FAILED(linkState(pos, (back & 0x100) ? YQCHASE_LOCKED : YQCHASE_OTHERRATE))) {
                stopFlag_ = 1;
                chaseOn_ = 0;
            }
        }

        // The exchange consumes the request, so that one arrival at the target makes one start
        // attempt.
        if (InterlockedExchange(&startRequest_, 0) && !chaseRunning_ && prepared_ && !stopFlag_) {
            LONGLONG pos;
            {
                Lock lock(decodeLock_);
                pos = decoder_.position();
            }
            if (c->start(pos) == S_OK) {
                chaseRunning_ = 1;
                started_ = 1;
                prepared_ = 0;
            }
        }

        bool valid, before;
        {
            Lock lock(decodeLock_);
            valid = decoder_.valid();
            before = decoder_.position() < endLimit_;
        }
        // A new run is cued when valid time code flows before endLimit_ and no run is prepared or
        // under way.
        if (open_ && !stopFlag_ && valid && !chaseRunning_ && before && !prepared_) {
            if (cue() == S_OK)
                locked_ = 1;
        }
        if (open_ && ignoreInput_)
            chaseOn_ = 0;
        // A stop flag without a stop request means that chase has failed or is switched off, so
        // the thread goes back to waiting. With a request it falls through to stopRun().
        // freewheelCheck() may raise that request itself, hence the second test.
        if (stopFlag_ || ignoreInput_) {
            if (!stopRequest_)
                continue;  // nothing is acted on until chase is switched on again
        } else if (!stopRequest_) {
            freewheelCheck();
            if (!stopRequest_)
                continue;
        }
        stopRun();
    }
}

void TimecodeReader::stopRun()
{
    ChaseControl* c = control(control_);
    {
        // The old position must not count any longer, or the next pass of the thread would cue a
        // new run from it without fresh time code.
        Lock lock(decodeLock_);
        decoder_.invalidate();
    }
    c->stop();
    prepared_ = started_ = chaseRunning_ = locked_ = 0;
    linkState(-1, YQCHASE_WAITING);
    stopRequest_ = 0;
    // Time code that flows again cues a new run.
    stopFlag_ = 0;
    timeout_ = INFINITE;
}

HRESULT TimecodeReader::cue()
{
    ChaseControl* c = control(control_);
    LONGLONG pos;
    {
        Lock lock(decodeLock_);
        pos = decoder_.position();
    }
    // A preparation whose target has already passed, or a run already started, is stopped before a
    // new target is set.
    if ((prepared_ && pos > target_) || started_) {
        c->stop();
        chaseRunning_ = 0;
        prepared_ = started_ = 0;
    }
    // The delay gives the transport time to prepare: at position 100000000 with a delay of
    // 20000000 the target is 120000000. A negative position is taken as the target itself.
    LONGLONG target = pos + (pos >= 0 ? preroll_ : 0);
    target_ = target;
    if (c->request(target) == S_OK) {
        targetCode_ = {};
        targetCode_.type = decoder_.rate();
        YQSMPTE_NanoToSMPTE(target, &targetCode_);
    }
    if (prepared_)
        return S_FALSE;
    HRESULT hr = c->prepare(target);
    if (FAILED(hr)) {
        c->stop();
        prepared_ = 0;
        chaseRunning_ = 0;
        // After a failed preparation input is shut off; startListening() clears both flags when
        // chase is switched on anew.
        stopFlag_ = 1;
        ignoreInput_ = 1;
        SetEvent(wake_);
        return hr;
    }
    // Set before the position is tested. A message that reached the target during prepare() found
    // prepared_ still 0 and asked for no start; the test under the lock makes up for it.
    prepared_ = 1;
    // Time code may already stand at the target.
    Lock lock(decodeLock_);
    if (decoder_.position() >= target_) {
        startRequest_ = 1;
        SetEvent(wake_);
    }
    return hr;
}

void TimecodeReader::freewheelCheck()
{
    if (!open_ || stopFlag_)
        return;
    DWORD now = YqGetMillisec();
    DWORD a = now - lastUpdateTick_, b = now - lastMessageTick_;
    // The more recent of the two ticks counts, so queued messages also show that time code is
    // alive.
    LONGLONG elapsed = (LONGLONG)(a < b ? a : b) * 10000;
    // With free-wheeling at 1 s and a threshold of 0.2 s, the run ends after more than 1 s of
    // silence; without free-wheeling, after more than 0.2 s.
    LONGLONG limit = freewheel_ ? (freewheelTime_ > jumpThreshold_ ? freewheelTime_ : jumpThreshold_)
                                : jumpThreshold_;
    if (elapsed > limit && locked_) {
        stopRequest_ = 1;
        stopFlag_ = 1;
    } else {
        // The thread looks again after the jump threshold, 200 ms for 2000000, so a drop-out is
        // noticed though no message wakes it. A threshold under a millisecond gives 1, because a
        // wait of 0 would keep the thread spinning.
        DWORD ms = (DWORD)(jumpThreshold_ / 10000);
        if (ms < timeout_)
            timeout_ = ms ? ms : 1;
    }
}

}  // namespace talunk::engine
