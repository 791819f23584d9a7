// mtcgenerator.cpp - the MIDI time code generator over the kernel's time
// code sender.
#include "mtcgenerator.h"

#include <string.h>

#include "common/lock.h"
#include "syncdevice.h"
#include "talunk/timer.h"

namespace talunk::engine {

using talun::Lock;

namespace {

constexpr LONGLONG kFullDay = 864000000000LL;
constexpr LONGLONG kMaxStep = 600000000;  // 60 s
constexpr DWORD kFullFrameBytes = 10;

DWORD senderRate(DWORD code)
{
    // The sender is given 30 for 29.97 as well. The difference reaches it through the last
    // argument of syncoutStartSmpte in startLocked.
    return code == YQSMPTE_2997 ? YQSMPTE_30 : code;
}

DWORD validRate(DWORD code)
{
    // Codes outside the known range fall back to 30, which also keeps the table index in
    // frameCountToTimecodeBytes within bounds.
    return code >= YQSMPTE_30 && code <= YQSMPTE_2997 ? code : YQSMPTE_30;
}

}  // namespace

TimecodeGenerator::TimecodeGenerator(Transport* transport) : transport_(transport)
{
    InitializeCriticalSection(&runLock_);
    code_.type = rate_;
}

TimecodeGenerator::~TimecodeGenerator()
{
    // Comes first because it ends the correction thread, which uses the lock. The lock is deleted
    // last.
    disarm();
    replaceRef(master_, (IClock*)nullptr);
    replaceRef(device_, (IMIDIOutputDevice*)nullptr);
    DeleteCriticalSection(&runLock_);
}

// ---- Settings ----------------------------------------------------------------------------------

void TimecodeGenerator::getSettings(MtcOutputSettings* out)
{
    memset(out, 0, sizeof *out);
    out->device = device_;
    // The caller gets a reference of its own and has to release it, as saveSettings does.
    if (device_)
        device_->AddRef();
    out->start.type = rate_;
    YQSMPTE_NanoToSMPTE(offset_, &out->start);
    out->rateCode = rate_;
    out->freeRun = freeRun_;
    out->fullFrame = fullFrame_;
    out->fullFrameOnLocate = fullFrameOnLocate_;
    out->timerPeriod = period_;
    out->timerResolution = resolution_;
}

HRESULT TimecodeGenerator::setSettings(const MtcOutputSettings& in)
{
    IMIDIOutputDevice* device = nullptr;
    // QueryInterface hands over a reference, which device_ takes below without another AddRef. If
    // the query fails, the generator is left with no device.
    if (in.device)
        in.device->QueryInterface(IID_IMIDIOutputDevice, (void**)&device);
    replaceRef(device_, (IMIDIOutputDevice*)nullptr);
    device_ = device;
    // Without a device the call still succeeds, and the rate, offset, flags and timer values stay
    // as they were.
    if (!device_)
        return S_OK;
    rate_ = validRate(in.rateCode);
    _smpteval start = in.start;
    // A start time with no usable rate of its own is read at the output's rate. This relies on
    // rate_ having been set just above.
    if (start.type < YQSMPTE_30 || start.type > YQSMPTE_2997)
        start.type = rate_;
    offset_ = (LONGLONG)YQSMPTE_SMPTEToNanos(&start);
    freeRun_ = in.freeRun;
    fullFrame_ = in.fullFrame;
    fullFrameOnLocate_ = in.fullFrameOnLocate;
    // A timer of 0 ms, or slower than a frame, could not carry time code;
    // its resolution may be any the MTC Output page offers (2 to 32 ms).
    period_ = in.timerPeriod >= 1 && in.timerPeriod <= 30 ? in.timerPeriod : 4;
    // Each value falls back by itself: a period of 40 becomes 4 and a resolution of 40 becomes 2,
    // while a period of 30 with a resolution of 32 is kept.
    resolution_ = in.timerResolution >= 1 && in.timerResolution <= 32 ? in.timerResolution : 2;
    return S_OK;
}

HRESULT TimecodeGenerator::loadSettings(IMIDIClasses* classes)
{
    return loadSyncOutput("MTC Output", classes, [this](HYQMETRIC m, IMIDIOutputDevice* device) {
        MtcOutputSettings s = {};
        s.device = device;
        // Metrics 10002 to 10007 fill the six DWORDs of the start time in order, type first.
        // saveSettings writes them the same way, so changing the layout of _smpteval would change
        // what stored settings mean.
        DWORD* start = &s.start.type;
        for (LONG i = 0; i < 6; ++i)
            start[i] = YqGetMetric(m, 10002 + i);
        s.rateCode = YqGetMetric(m, 10008);
        s.fullFrame = YqGetMetric(m, 10009);
        s.fullFrameOnLocate = YqGetMetric(m, 10010);
        s.freeRun = YqGetMetric(m, 10011);
        s.timerPeriod = YqGetMetric(m, 10012);
        s.timerResolution = YqGetMetric(m, 10013);
        // Stored values go through the same range checks as values set by a caller.
        return setSettings(s);
    });
}

HRESULT TimecodeGenerator::saveSettings()
{
    MtcOutputSettings s;
    getSettings(&s);
    const HRESULT hr = saveSyncStore("MTC Output", device_, nullptr, [&s](HYQMETRIC m) {
        const DWORD* start = &s.start.type;
        for (LONG i = 0; i < 6; ++i)
            YqSetMetric(m, 10002 + i, start[i]);
        YqSetMetric(m, 10008, s.rateCode);
        YqSetMetric(m, 10009, s.fullFrame);
        YqSetMetric(m, 10010, s.fullFrameOnLocate);
        YqSetMetric(m, 10011, s.freeRun);
        YqSetMetric(m, 10012, s.timerPeriod);
        YqSetMetric(m, 10013, s.timerResolution);
    });
    // Gives back the reference that getSettings added.
    if (s.device)
        s.device->Release();
    return hr;
}

// ---- Transport values --------------------------------------------------------------------------

HRESULT TimecodeGenerator::setTimecodeOffset(LONGLONG value)
{
    // The sign is turned round, and the offset is kept from going negative: a value of -1 s gives
    // 10,000,000 as it is, while a value of one hour at 25 frames gives 23:00:00:00, or
    // 828,000,000,000.
    offset_ = -value;
    if (offset_ < 0) {
        // Counted back from 24 hours, at the frame rate.
        _smpteval zero = {rate_, 0, 0, 0, 0, 0};
        _smpteval v = {rate_, 0, 0, 0, 0, 0};
        YQSMPTE_NanoToSMPTE(value, &v);
        YQSMPTE_SubtractSMPTE(&zero, &v);
        offset_ = (LONGLONG)YQSMPTE_SMPTEToNanos(&zero);
    }
    return E_NOTIMPL;
}

HRESULT TimecodeGenerator::setClock(IClock* clock)
{
    Lock lock(runLock_);
    replaceRef(master_, clock);
    return S_OK;
}

HRESULT TimecodeGenerator::setLoop(BOOL enabled, LONGLONG length)
{
    loopEnabled_ = enabled;
    loopLength_ = length;
    return S_OK;
}

void TimecodeGenerator::timecodeFor(LONGLONG position)
{
    code_ = {};
    code_.type = rate_;
    // The result is left in code_, where setPositionParams picks it up, so the two are called as a
    // pair in this order. The type goes in first because the conversion depends on the rate.
    YQSMPTE_NanoToSMPTE(position + offset_, &code_);
}

void TimecodeGenerator::setPositionParams()
{
    syncoutSetParam(sender_, YQSYNCOUT_HOURS, code_.hours);
    syncoutSetParam(sender_, YQSYNCOUT_MINUTES, code_.minutes);
    syncoutSetParam(sender_, YQSYNCOUT_SECONDS, code_.seconds);
    syncoutSetParam(sender_, YQSYNCOUT_FRAMES, code_.frames);
    // The quarter-frame sequence starts again at its first piece, so that a receiver gets the new
    // time code from the beginning.
    syncoutSetParam(sender_, YQSYNCOUT_QFINDEX, 0);
}

// ---- The port through a driver-class device ----------------------------------------------------

void TimecodeGenerator::portShort(void* ctx, DWORD msg)
{
    TimecodeGenerator* g = (TimecodeGenerator*)ctx;
    if (g->device_)
        g->device_->SendShortMessage(msg);
}

void TimecodeGenerator::portLong(void* ctx, const BYTE* data, DWORD length)
{
    TimecodeGenerator* g = (TimecodeGenerator*)ctx;
    // The buffer comes from the device's Open in arm, so there is nothing to send through before
    // that.
    if (!g->device_ || !g->longBuffer_[0])
        return;
    // At most the 10 bytes of a full frame are copied, which fits the 16-byte buffer that arm asks
    // for. Longer data is cut.
    DWORD n = length < kFullFrameBytes ? length : kFullFrameBytes;
    memcpy(g->longBuffer_[0], data, n);
    g->device_->SendLongMessage(g->longBuffer_[0], n);
}

DWORD TimecodeGenerator::portClock(void*)
{
    return YqGetMillisec();
}

LONG_PTR CALLBACK TimecodeGenerator::deviceCallback(IMIDIOutputDevice*, DWORD message, DWORD_PTR, DWORD_PTR,
                                                    DWORD_PTR, DWORD_PTR)
{
    return message == YQMIDI_OPENED || message == YQMIDI_CLOSING ? 1 : 0;  // the stream is not used
}

// ---- Runs --------------------------------------------------------------------------------------

HRESULT TimecodeGenerator::arm(LONGLONG position)
{
    Lock lock(runLock_);
    // Arming again does not open anything: it moves the waiting sender to the new position and, if
    // full frames are on, announces it.
    if (armed_) {
        timecodeFor(position);
        setPositionParams();
        syncoutUpdatePosition(sender_, position + offset_, kMaxStep);
        if (fullFrame_)
            syncoutSendFFrameMsg(sender_);
        return S_OK;
    }
    if (!device_)
        return YQ_S_NOTCONFIGURED;
    sender_ = syncoutAllocHandle();
    LONG id = -1;
    device_->GetParam(YQMIDI_PARAM_DEVICEID, &id);
    if (!sender_)
        return YQ_E_DEVICENOTOPEN;
    timecodeFor(position);
    syncoutSetParam(sender_, YQSYNCOUT_RATE, senderRate(rate_));
    syncoutSetParam(sender_, YQSYNCOUT_FREEWHEEL, freeRun_);
    syncoutSetParam(sender_, YQSYNCOUT_RESOLUTION, resolution_);
    syncoutSetParam(sender_, YQSYNCOUT_PERIOD, period_);
    syncoutSetParam(sender_, YQSYNCOUT_HOLD, 0);
    syncoutSetParam(sender_, YQSYNCOUT_MAXSTEP, 0);
    setPositionParams();
    // An end of 0 or less stands for a whole day, and the replacement value is kept in end_.
    if (end_ <= 0)
        end_ = kFullDay;
    // The limit is on the sender's scale, so the offset is added, and it is given in milliseconds:
    // a whole day with no offset is 864,000,000,000 / 10,000 = 86,400,000.
    syncoutSetParam(sender_, YQSYNCOUT_LIMIT, (DWORD)((end_ + offset_) / 10000));
    MMRESULT mr = MMSYSERR_NOERROR;
    // A system device is opened by the sender itself through its id. For other devices the sender
    // is given the three port functions, with this object as their context.
    if (!isSystemMidiDevice(device_)) {
        // A driver class's port: the sender's messages go through the device.
        DWORD size = 16, count = 1;
        LONGLONG none = 0;
        deviceOpened_ = SUCCEEDED(device_->Open(longBuffer_, &size, &count, &none, deviceCallback, (DWORD_PTR)this));
        DWORD excluded = YQMIDI_EXCLUDED;
        if (deviceOpened_)
            device_->SetParam(YQMIDI_PARAM_EXCLUDE, &excluded);
        YQSYNCOUTPORT port = {portShort, portLong, portClock, this};
        // The port can only be handed over once the device is open, since portLong needs the
        // buffer that Open supplies. Either failure takes the common undo below.
        if (!deviceOpened_ || !syncoutTestSetPort(sender_, &port))
            mr = MMSYSERR_ALLOCATED;
    }
    if (mr == MMSYSERR_NOERROR)
        mr = syncoutOpen(sender_, (UINT)id);
    // Undoes everything done so far, so a failed arm leaves armed_ at 0, no sender and the device
    // closed, and can be tried again.
    if (mr != MMSYSERR_NOERROR) {
        syncoutFreeHandle(sender_);
        sender_ = nullptr;
        if (deviceOpened_) {
            device_->Close(longBuffer_);
            DWORD included = 0;
            device_->SetParam(YQMIDI_PARAM_EXCLUDE, &included);
        }
        deviceOpened_ = false;
        return YQ_E_INPUTOPEN;
    }
    InterlockedExchange(&armed_, 1);
    // The thread has nothing to correct until a start, so it begins with an endless wait.
    // startLocked shortens it.
    worker_.timeout = INFINITE;
    syncoutUpdatePosition(sender_, position + offset_, kMaxStep);
    if (fullFrame_)
        syncoutSendFFrameMsg(sender_);
    // Started last, when the sender is open and armed_ is set.
    worker_.begin(step, this);
    return S_OK;
}

HRESULT TimecodeGenerator::disarm()
{
    {
        Lock lock(runLock_);
        // Leaves without touching the worker when nothing is armed, so the destructor can call
        // this in any state.
        if (!armed_)
            return S_FALSE;
        InterlockedExchange(&armed_, 0);
        InterlockedExchange(&running_, 0);
        // Closed before the device, because the last full frame may still have to pass through
        // portLong.
        syncoutClose(sender_);  // sends a last full frame
        syncoutFreeHandle(sender_);
        sender_ = nullptr;
        if (deviceOpened_) {
            device_->Close(longBuffer_);
            DWORD included = 0;
            device_->SetParam(YQMIDI_PARAM_EXCLUDE, &included);
        }
        deviceOpened_ = false;
    }
    // The thread takes the run lock: it is waited for outside it.
    worker_.end();
    return S_OK;
}

HRESULT TimecodeGenerator::start(LONGLONG position)
{
    Lock lock(runLock_);
    // The Locked variants expect the caller to hold runLock_. correctionStep, which already holds
    // it, calls them directly.
    return startLocked(position);
}

HRESULT TimecodeGenerator::startLocked(LONGLONG position)
{
    if (!armed_)
        return S_FALSE;
    syncoutUpdatePosition(sender_, position + offset_, kMaxStep);
    // Before the first start this loads the time code fields and, where full frames on locate are
    // chosen, sends one.
    locateLocked(position);
    // Sent here only if locateLocked would not send it, so that a start from standstill gives one
    // full frame and not two.
    if (fullFrame_ && !fullFrameOnLocate_)
        syncoutSendFFrameMsg(sender_);
    // The flag is false only for 29.97, which tells it apart from 30 because senderRate gives both
    // the same code.
    syncoutStartSmpte(sender_, position + offset_, rate_ != YQSMPTE_2997);
    InterlockedExchange(&running_, 1);
    // The correction thread is needed to follow the transport or to catch a loop's return. A free
    // run without a loop leaves it waiting.
    if (!freeRun_ || loopEnabled_) {
        worker_.timeout = resolution_;
        worker_.wake();
    }
    return S_OK;
}

HRESULT TimecodeGenerator::stop()
{
    Lock lock(runLock_);
    return stopLocked();
}

HRESULT TimecodeGenerator::stopLocked()
{
    if (!armed_)
        return S_FALSE;
    syncoutStopSmpte(sender_);
    InterlockedExchange(&running_, 0);
    // The same condition as in startLocked, so the thread is put back to its endless wait where
    // the start had woken it.
    if (!freeRun_ || loopEnabled_) {
        worker_.quiet();
        worker_.timeout = INFINITE;
    }
    return S_OK;
}

HRESULT TimecodeGenerator::locate(LONGLONG position)
{
    Lock lock(runLock_);
    return locateLocked(position);
}

HRESULT TimecodeGenerator::locateLocked(LONGLONG position)
{
    if (!armed_)
        return S_FALSE;
    // While running, the sender is only told the new position, and its time code fields are left
    // alone. They are loaded only at standstill.
    if (running_) {
        syncoutUpdatePosition(sender_, position + offset_, kMaxStep);
        return S_OK;
    }
    timecodeFor(position);
    setPositionParams();
    if (fullFrame_ && fullFrameOnLocate_)
        syncoutSendFFrameMsg(sender_);
    return S_OK;
}

HRESULT TimecodeGenerator::getTimecode(_smpteval* out)
{
    if (!out)
        return E_POINTER;
    *out = {};
    out->type = rate_;
    // The correction thread arrives here through getTime with the lock already held. That works
    // because a critical section lets its owning thread enter again.
    Lock lock(runLock_);
    MMTIME t = {};
    // With no sender the result stays 00:00:00:00 at the current rate, and the call still returns
    // S_OK.
    if ((running_ || armed_) && sender_ && syncoutGetPosition(sender_, &t)) {
        out->hours = t.u.smpte.hour;
        out->minutes = t.u.smpte.min;
        out->seconds = t.u.smpte.sec;
        out->frames = t.u.smpte.frame;
    }
    return S_OK;
}

HRESULT TimecodeGenerator::getTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    _smpteval code;
    getTimecode(&code);
    *time = (LONGLONG)YQSMPTE_SMPTEToNanos(&code);
    return S_OK;
}

// ---- Correction thread -------------------------------------------------------------------------

void TimecodeGenerator::step(void* self)
{
    TimecodeGenerator* g = static_cast<TimecodeGenerator*>(self);
    Lock lock(g->runLock_);
    // Checked under the lock, since a stop may have come in while the thread was waiting for it.
    if (g->running_)
        g->correctionStep();
}

// Under the run lock.  The time code follows the transport's play position
// (which itself follows the master clock, through loops and relocations).
void TimecodeGenerator::correctionStep()
{
    if (!armed_ || !sender_ || !transport_)
        return;
    if (!loopEnabled_ && freeRun_)
        return;
    // The offset is added because the sender was started at position plus offset, and getTime
    // reads back on that same scale.
    LONGLONG master = transportPlayPosition(transport_) + offset_;
    LONGLONG own = 0;
    getTime(&own);
    // The margin is 400,000, which is 40 ms. With a loop from 2 s to 10 s and no offset, the
    // sender at 10 s against a transport at 2.01 s is far beyond it and is restarted. A lead of 20
    // ms is not taken for a loop return.
    if (loopEnabled_ && own > master + 10000000 / 25) {
        // The transport went back to the loop start.
        stopLocked();
        // The offset is taken off again because startLocked adds it itself.
        startLocked(master - offset_);
    } else if (!freeRun_) {
        // Smaller differences are evened out without a stop, so the stream of quarter frames goes
        // on.
        syncoutUpdatePosition(sender_, master, kMaxStep);
    }
    worker_.shorten(resolution_);
}

// ---- Time code helpers -------------------------------------------------------------------------

HRESULT frameCountToTimecodeBytes(DWORD frames, MMTIME* out, DWORD rateCode)
{
    static const BYTE fps[] = {30, 30, 29, 25, 24, 29};
    _smpteval code = {validRate(rateCode), 0, 0, 0, 0, 0};
    YQSMPTE_FrameCountToSMPTE(&code, frames);
    memset(out, 0, sizeof *out);
    out->wType = TIME_SMPTE;
    out->u.smpte.hour = (BYTE)code.hours;
    out->u.smpte.min = (BYTE)code.minutes;
    out->u.smpte.sec = (BYTE)code.seconds;
    out->u.smpte.frame = (BYTE)code.frames;
    // The table is indexed by the rate code, which validRate has limited above. Both 29.97 rates
    // are written as 29.
    out->u.smpte.fps = fps[code.type];
    out->u.smpte.dummy = 0;
    return S_OK;
}

LONGLONG timecodeBytesToTime(const MMTIME* in, DWORD rateCode)
{
    // The fps byte of the input is ignored and rateCode alone decides, so callers have to pass the
    // rate the fields were made with.
    _smpteval code = {validRate(rateCode), in->u.smpte.hour, in->u.smpte.min, in->u.smpte.sec, in->u.smpte.frame,
                      in->u.smpte.dummy};
    return (LONGLONG)YQSMPTE_SMPTEToNanos(&code);
}

LONGLONG frameCountToTime(DWORD frames, DWORD rateCode)
{
    MMTIME t;
    // Goes through the time code labels and back at one rate: 250 frames at 25 become 00:00:10:00,
    // then 100,000,000.
    frameCountToTimecodeBytes(frames, &t, rateCode);
    return timecodeBytesToTime(&t, rateCode);
}

}  // namespace talunk::engine
