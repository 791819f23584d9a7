// midiclock.cpp - the MIDI clock generator: beat clock through a MIDI
// output device's stream, every buffer 96 timing clocks (one bar of 4/4).
#include "midiclock.h"

#include <math.h>
#include <new>
#include <string.h>

#include "common/lock.h"
#include "syncdevice.h"
#include "talunk/timer.h"

namespace talunk::engine {

using talun::Lock;

namespace {

// Beat clock goes out as events that the stream callback writes into the device's buffers, while
// start, stop and song position go as short messages beside the stream. arm opens the stream and
// begins the worker thread; start then takes reference readings from the device and the master
// clock. The worker compares later readings with these to adjust the tempo scale, restarts the
// clock at the loop end and passes tempo changes on. The tempo map, a list sorted by position,
// feeds those changes and converts between 100 ns time and ticks. Positions in the map leave the
// time code offset out.
constexpr DWORD kTimingClock = 0xF8, kStop = 0xFC;
constexpr DWORD kEventBytes = sizeof(YQMIDISTREAMEVENT);
// 96 events of 12 bytes make the 1152 bytes that arm asks for, and 96 clocks at 24 a quarter note
// are four quarters.
static_assert(kEventBytes * 96 == 1152, "a clock buffer holds one bar of 4/4");

double clampBpm(double bpm)
{
    // The negated test also catches NaN, which would pass a plain "less than 60" check.
    if (!(bpm >= 60.0))
        return 60.0;
    return bpm > 300.0 ? 300.0 : bpm;
}

}  // namespace

MidiClockGenerator::MidiClockGenerator(Transport* transport) : transport_(transport)
{
    InitializeCriticalSection(&mapLock_);
    InitializeCriticalSection(&runLock_);
}

MidiClockGenerator::~MidiClockGenerator()
{
    // The worker uses the map, both interfaces and both locks, so it has to end before any of them
    // goes.
    disarm();
    clearMap();
    replaceRef(master_, (IClock*)nullptr);
    replaceRef(device_, (IMIDIOutputDevice*)nullptr);
    DeleteCriticalSection(&runLock_);
    DeleteCriticalSection(&mapLock_);
}

// ---- Tempo map ---------------------------------------------------------------------------------

void MidiClockGenerator::clearMap()
{
    Lock lock(mapLock_);
    while (head_) {
        Node* n = head_;
        head_ = n->next;
        delete n;
    }
    // next_ points into the list just freed, so it is cleared under the same lock before tempoStep
    // can look at it.
    next_ = nullptr;
}

// Keeps the list sorted with one node a position. A tempo that the following node already has
// moves that node forward instead of adding one: with 400000 at position 100, inserting 400000 at
// 50 leaves a single node at 50.
void MidiClockGenerator::insertNode(DWORD tempo, LONGLONG position)
{
    Lock lock(mapLock_);
    Node* changed = nullptr;
    if (!head_) {
        head_ = changed = new (std::nothrow) Node{tempo, position, nullptr};
    } else {
        Node** link = &head_;
        for (;;) {
            Node* n = *link;
            if (!n) {
                // At the end: appended unless the last node has this tempo already.
                Node* last = head_;
                // link holds only the address of the last next pointer, not its node, so the last
                // node is looked up from the head.
                while (last->next)
                    last = last->next;
                if (last->tempo != tempo)
                    changed = last->next = new (std::nothrow) Node{tempo, position, nullptr};
                break;
            }
            if (n->position == position) {
                n->tempo = tempo;
                changed = n;
                break;
            }
            if (n->position > position) {
                if (n->tempo == tempo) {
                    n->position = position;
                    changed = n;
                } else {
                    changed = *link = new (std::nothrow) Node{tempo, position, n};
                    // The failed allocation has just put null into the link; restoring n keeps the
                    // rest of the list attached.
                    if (!changed)
                        *link = n;
                }
                break;
            }
            link = &n->next;
        }
    }
    // With no change pending, the node added or altered becomes the one the worker waits for. It
    // is null if nothing changed or memory ran out.
    if (!next_)
        next_ = changed;
}

// A node exactly at the position is already in force. Before the first node the base tempo holds,
// and nextAfter receives the first later node or null.
DWORD MidiClockGenerator::tempoAt(LONGLONG position, Node** nextAfter)
{
    Lock lock(mapLock_);
    DWORD tempo = baseTempo_;
    Node* n = head_;
    while (n && n->position <= position) {
        tempo = n->tempo;
        n = n->next;
    }
    if (nextAfter)
        *nextAfter = n;
    return tempo;
}

// Adds up the ticks of each tempo segment before the time. At tempo 500000 (120 beats a minute)
// and 240 ticks a quarter, 10000000 units (1 s) give 480 ticks. Time ahead of the first node
// counts nothing.
DWORD MidiClockGenerator::timeToTicks(LONGLONG time, DWORD tpq)
{
    Lock lock(mapLock_);
    Node base = {baseTempo_, 0, nullptr};
    // An empty map is treated as one node at 0 with the base tempo, so the loop needs no special
    // case.
    const Node* n = head_ ? head_ : &base;
    double ticks = 0.0;
    for (; n && n->position < time; n = n->next) {
        LONGLONG end = n->next && n->next->position < time ? n->next->position : time;
        ticks += (double)(end - n->position) / 600000000.0 * (60000000.0 / (double)n->tempo) * (double)tpq;
    }
    // Adding 0.999 before the cut rounds up, except for fractions below about 0.001: 480.5 becomes
    // 481, while 480.0 stays 480 and tiny floating-point excess adds no tick.
    double t = ticks + 0.999;
    // A double outside the DWORD range has no defined conversion, so the ends are clamped first.
    return t <= 0 ? 0 : t >= 4294967295.0 ? 0xFFFFFFFFu : (DWORD)t;
}

// The reverse of timeToTicks: whole segments are taken off the ticks until the rest fits into one,
// and the last tempo runs on without end. 480 ticks at 240 a quarter and tempo 500000 give
// 10000000.
LONGLONG MidiClockGenerator::ticksToTime(DWORD ticks, DWORD tpq)
{
    if (ticks == 0 || tpq == 0)
        return 0;
    Lock lock(mapLock_);
    if (!head_)
        return (LONGLONG)((double)ticks / ((double)tpq * 60000000.0 / (double)baseTempo_) * 600000000.0);
    // Ticks a 100 ns unit at a tempo.
    auto rate = [tpq](DWORD tempo) { return (double)tpq * (60000000.0 / (double)tempo) / 600000000.0; };
    double left = ticks;
    double time = (double)head_->position;
    const Node* n = head_;
    for (; n->next; n = n->next) {
        double length = (double)(n->next->position - n->position);
        double segment = length * rate(n->tempo);
        if (left <= segment)
            return (LONGLONG)(time + left / rate(n->tempo));
        left -= segment;
        time += length;
    }
    return (LONGLONG)(time + left / rate(n->tempo));
}

// ---- Settings ----------------------------------------------------------------------------------

void MidiClockGenerator::getSettings(MidiClockSettings* out)
{
    memset(out, 0, sizeof *out);
    out->device = device_;
    if (device_)
        device_->AddRef();
    out->baseTempo = baseTempo_;
    out->beatsPerMinute = clampBpm(bpm_);
    out->startMessage = startMessage_;
    out->songPosition = songPositionFlag_;
    out->locatePosition = locatePositionFlag_;
    out->keepRunning = keepRunning_;
    out->freeRunning = freeRunning_;
    out->extra[0] = out->extra[1] = 4;
}

HRESULT MidiClockGenerator::setSettings(const MidiClockSettings& in)
{
    // disarm clears armed_, so the state is noted first. The old device's stream has to be closed
    // while device_ still points to it.
    const bool rearm = armed_ != 0;
    if (rearm) {
        stop();
        disarm();
    }
    IMIDIOutputDevice* device = nullptr;
    if (in.device)
        in.device->QueryInterface(IID_IMIDIOutputDevice, (void**)&device);
    replaceRef(device_, (IMIDIOutputDevice*)nullptr);
    // QueryInterface has already added the reference that device_ now owns.
    device_ = device;
    // Without a device the remaining settings keep their former values and nothing is armed again.
    if (!device_)
        return S_OK;
    bpm_ = clampBpm(in.beatsPerMinute);
    baseTempo_ = in.baseTempo ? in.baseTempo : 500000;
    // Only the MIDI start (0xFA) and continue (0xFB) messages are accepted; other values become
    // continue.
    startMessage_ = (in.startMessage == 0xFA || in.startMessage == 0xFB) ? in.startMessage : 0xFB;
    songPositionFlag_ = in.songPosition;
    locatePositionFlag_ = in.locatePosition;
    keepRunning_ = in.keepRunning;
    freeRunning_ = in.freeRunning;
    interval_ = 10000000;
    if (rearm)
        arm(0);
    return S_OK;
}

HRESULT MidiClockGenerator::loadSettings(IMIDIClasses* classes)
{
    return loadSyncOutput("MIDI Clock Output", classes, [this](HYQMETRIC m, IMIDIOutputDevice* device) {
        MidiClockSettings s = {};
        s.device = device;
        s.baseTempo = YqGetMetric(m, 10002);
        s.beatsPerMinute = 0;  // the clamp makes it 60
        s.startMessage = YqGetMetric(m, 10004);
        s.songPosition = YqGetMetric(m, 10005);
        s.locatePosition = YqGetMetric(m, 10006);
        s.keepRunning = YqGetMetric(m, 10007);
        s.freeRunning = YqGetMetric(m, 10008);
        return setSettings(s);
    });
}

// The beats a minute are not stored, which is why loadSettings has to supply a value of its own.
HRESULT MidiClockGenerator::saveSettings()
{
    MidiClockSettings s;
    getSettings(&s);
    const HRESULT hr = saveSyncStore("MIDI Clock Output", device_, nullptr, [&s](HYQMETRIC m) {
        YqSetMetric(m, 10002, s.baseTempo);
        YqSetMetric(m, 10004, s.startMessage);
        YqSetMetric(m, 10005, s.songPosition);
        YqSetMetric(m, 10006, s.locatePosition);
        YqSetMetric(m, 10007, s.keepRunning);
        YqSetMetric(m, 10008, s.freeRunning);
        YqSetMetric(m, 10009, s.extra[0]);
        YqSetMetric(m, 10010, s.extra[1]);
    });
    // Gives back the reference that getSettings added.
    if (s.device)
        s.device->Release();
    return hr;
}

// ---- Transport values --------------------------------------------------------------------------

HRESULT MidiClockGenerator::setTempo(DWORD tempo, LONGLONG position, BOOL clearMapFirst)
{
    // Stopped and without a position, the tempo bypasses the map: it becomes the base tempo and
    // goes straight to an armed device. For example, 500000 sets bpm_ to 120.
    if (!running_ && position < 0) {
        if (tempo == 0)
            return S_FALSE;
        baseTempo_ = tempo;
        bpm_ = 60000000.0 / tempo;
        if (armed_)
            device_->SetTempo(tempo);
        return S_OK;
    }
    // A tempo of 0 would make every conversion divide by zero.
    if (tempo == 0)
        return E_INVALIDARG;
    if (position < 0)
        position = currentPosition() - offset_;  // running: the tempo changes from now on
    if (clearMapFirst)
        clearMap();
    insertNode(tempo, position);
    if (running_ && armed_) {
        // The worker may be waiting for longer than the new node is away, so its wait is set anew
        // and it is woken.
        DWORD ms = msUntilNext();
        if (ms != INFINITE) {
            worker_.timeout = ms;
            worker_.wake();
        }
    }
    return S_FALSE;
}

HRESULT MidiClockGenerator::setTimecodeOffset(LONGLONG value)
{
    // Only zero or negative offsets are taken, and they are kept as a positive amount: -10000000
    // is stored as 10000000. A positive value changes nothing.
    if (value > 0)
        return S_FALSE;
    offset_ = -value;
    offsetTicks_ = timeToTicks(offset_, tpq_);
    return S_OK;
}

HRESULT MidiClockGenerator::setClock(IClock* clock)
{
    Lock lock(runLock_);
    replaceRef(master_, clock);
    return S_OK;
}

HRESULT MidiClockGenerator::setLoop(BOOL enabled, LONGLONG end)
{
    loopEnabled_ = enabled;
    loopEnd_ = end;
    return S_OK;
}

// While running, this is the start position plus the master time elapsed since, with the offset
// included. Armed but stopped, it is the last stored position plus the offset; otherwise 0.
LONGLONG MidiClockGenerator::currentPosition()
{
    if (running_) {
        LONGLONG now = 0;
        // Without a usable master the millisecond counter stands in, times 10000 for 100 ns units.
        // startLocked picks its source the same way, as a difference means something only between
        // readings of one clock.
        if (!master_ || FAILED(master_->GetTime(&now)))
            now = (LONGLONG)YqGetMillisec() * 10000;
        position_ = startPosition_ + (now - masterAtStart_);
        return position_;
    }
    return armed_ ? position_ + offset_ : 0;
}

// INFINITE means no change is pending, 0 that one is due. 25000000 units left give 2500 ms. The
// cap keeps a very distant change from being mistaken for INFINITE.
DWORD MidiClockGenerator::msUntilNext()
{
    Lock lock(mapLock_);
    if (!next_)
        return INFINITE;
    LONGLONG left = next_->position - (currentPosition() - offset_);
    return left <= 0 ? 0 : (DWORD)(left / 10000 < 0x7FFFFFFF ? left / 10000 : 0x7FFFFFFF);
}

HRESULT MidiClockGenerator::songPosition(LONGLONG position)
{
    if (!armed_ || !songPositionFlag_)
        return S_FALSE;
    // Song position counts sixteenths of 6 clocks, sent as two 7-bit halves, low half first. 25 s
    // at 120 beats a minute are 1200 clocks or 200 beats: 72 and 1, so the message is 0x0148F2.
    DWORD clocks = timeToTicks(position, 24);
    songPositionTime_ = ticksToTime(clocks, 24);
    DWORD beats = clocks / 6;
    DWORD msg = 0xF2 | ((beats & 0x7F) << 8) | (((beats >> 7) & 0x7F) << 16);
    return device_->SendShortMessage(msg);
}

// ---- Runs --------------------------------------------------------------------------------------

DWORD MidiClockGenerator::fillClocks(void* buffer, DWORD bytes, DWORD delta)
{
    YQMIDISTREAMEVENT* e = (YQMIDISTREAMEVENT*)buffer;
    DWORD n = bytes / kEventBytes;
    // delta is the gap in ticks before each clock, 10 at 240 ticks a quarter.
    for (DWORD i = 0; i < n; ++i)
        e[i] = {delta, 0, kTimingClock};
    return n;
}

// On a fill request p1 is the buffer, p3 its size, and p2 receives the duration of what was
// written. Tempo and division are read from the device, so the duration follows what it plays at:
// 96 clocks at 120 beats a minute last 20000000 units, 2 s.
LONG_PTR CALLBACK MidiClockGenerator::streamCallback(IMIDIOutputDevice* device, DWORD message, DWORD_PTR user,
                                                     DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3)
{
    MidiClockGenerator* g = (MidiClockGenerator*)user;
    switch (message) {
    case YQMIDI_OPENED:
    case YQMIDI_CLOSING: return 1;
    case YQMIDIOUT_FILL: {
        if (!g || !p1 || !p2)
            return 0;
        double bpm = 120.0;
        DWORD division = 240;
        device->GetTempoBPM(&bpm);
        device->GetTimeDivision(&division);
        // The duration is divided by this value, so zero, negative and NaN readings are replaced.
        if (!(bpm > 0.0))
            bpm = 120.0;
        DWORD bytes = g->bufferSize_ < (DWORD)p3 ? g->bufferSize_ : (DWORD)p3;
        DWORD n = fillClocks((void*)p1, bytes, division / 24);
        // n clocks are n / 24 quarter notes at the tempo.
        *(LONGLONG*)p2 = (LONGLONG)((double)n * 25000000.0 / bpm);
        return (LONG_PTR)(n * kEventBytes);
    }
    default: return 0;
    }
}

HRESULT MidiClockGenerator::arm(LONGLONG position)
{
    Lock lock(runLock_);
    if (armed_)
        return YQ_S_NOTHINGDONE;
    if (!device_)
        return YQ_S_NOTCONFIGURED;
    startSent_ = FALSE;
    bufferCount_ = 3;
    bufferSize_ = 1152;
    memset(buffers_, 0, sizeof buffers_);
    // Eight beats of stream are asked for ahead: at 120 beats a minute 40000000 units (4 s), or
    // two one-bar buffers.
    LONGLONG target = (LONGLONG)(8.0 / bpm_ * 600000000.0);
    HRESULT hr = device_->Open(buffers_, &bufferSize_, &bufferCount_, &target, streamCallback, (DWORD_PTR)this);
    if (FAILED(hr))
        return hr;
    deviceTicksAtStart_ = 0;
    applyTempoAt(position);
    device_->SetTimeDivision(tpq_);
    // The device's own figure is read back, because the clock spacing and the tick conversions
    // must match the resolution it really uses.
    device_->GetTimeDivision(&tpq_);
    DWORD scaling = freeRunning_ ? 0 : 1;
    device_->SetParam(YQMIDI_PARAM_TEMPOSCALE, &scaling);
    // The clock's stream is the generator's own: the group operations of
    // the MIDI classes leave it alone.
    DWORD excluded = YQMIDI_EXCLUDED;
    device_->SetParam(YQMIDI_PARAM_EXCLUDE, &excluded);
    scale_ = 1.0;
    smoothing_ = 0.7;
    device_->SetTempoScale(1.0);
    // The buffers get their clocks here, before the stream is paused or started.
    for (DWORD i = 0; i < bufferCount_; ++i)
        if (buffers_[i])
            fillClocks(buffers_[i], bufferSize_, tpq_ / 24);
    position_ = position;
    hr = device_->Pause();
    // With keepRunning_ the clocks flow from arm to disarm, and start and stop leave the stream
    // alone.
    if (keepRunning_)
        hr = device_->Start();
    worker_.timeout = INFINITE;
    // The flag is set before the thread begins, since both of its steps return at once when it is
    // clear.
    InterlockedExchange(&armed_, 1);
    worker_.begin(step, this);
    return hr;
}

HRESULT MidiClockGenerator::disarm()
{
    HRESULT hr = S_OK;
    {
        Lock lock(runLock_);
        if (!armed_)
            return S_OK;
        if (keepRunning_)
            device_->Stop();
        hr = device_->Close(buffers_);
        DWORD included = 0;
        device_->SetParam(YQMIDI_PARAM_EXCLUDE, &included);
        // Cleared under the lock, so a step that obtains the lock afterwards returns without
        // touching the closed stream.
        InterlockedExchange(&armed_, 0);
        InterlockedExchange(&running_, 0);
    }
    // The thread takes the run lock: it is waited for outside it.
    worker_.end();
    return hr;
}

HRESULT MidiClockGenerator::start(LONGLONG position, BOOL sendPosition)
{
    Lock lock(runLock_);
    return startLocked(position, sendPosition);
}

// Needs the run lock held; correctionStep calls it directly to restart at a loop.
HRESULT MidiClockGenerator::startLocked(LONGLONG position, BOOL sendPosition)
{
    if (!armed_)
        return S_FALSE;
    startPosition_ = position + offset_;
    startTicks_ = timeToTicks(startPosition_, tpq_);
    // The receiver learns where it stands and that it is to play before the
    // first clock reaches it.
    if (sendPosition)
        songPosition(position + offset_);
    // Corrections measure from the last accepted readings, so a new run begins at zero with an
    // unscaled tempo.
    lastDevice_ = lastMaster_ = 0;
    scale_ = 1.0;
    device_->SetTempoScale(1.0);
    applyTempoAt(position);
    device_->SendShortMessage(startMessage_);
    if (!keepRunning_)
        device_->Start();
    // The stream may have been running since arm, so its counters need not be at zero; later
    // readings are taken relative to these.
    device_->GetTicks(&deviceTicksAtStart_);
    device_->GetTime(&deviceTimeAtStart_);
    LONGLONG now = 0;
    if (!master_ || FAILED(master_->GetTime(&now)))
        now = (LONGLONG)YqGetMillisec() * 10000;
    masterAtStart_ = now;
    // Set last, because currentPosition trusts the start values as soon as it sees this flag.
    InterlockedExchange(&running_, 1);
    startSent_ = TRUE;
    // A free-running clock without a loop needs no corrections; tempoStep shortens the wait if a
    // tempo change is pending. Otherwise the wait is at most interval_, 10000000 units or 1000 ms.
    if (!loopEnabled_ && freeRunning_) {
        worker_.timeout = INFINITE;
    } else {
        DWORD ms = (DWORD)(interval_ / 10000);
        DWORD next = msUntilNext();
        worker_.timeout = ms < next ? ms : next;
    }
    worker_.wake();
    return S_OK;
}

HRESULT MidiClockGenerator::stop()
{
    Lock lock(runLock_);
    return stopLocked();
}

HRESULT MidiClockGenerator::stopLocked()
{
    if (!armed_)
        return YQ_S_NOTHINGDONE;
    HRESULT hr = YQ_S_NOTHINGDONE;
    // The clock stops before the stop message, so none follows it.
    if (!keepRunning_)
        hr = device_->Stop();
    device_->SendShortMessage(kStop);
    InterlockedExchange(&running_, 0);
    // The correction of this run must not carry over into the next one.
    scale_ = 1.0;
    smoothing_ = 0.7;
    device_->SetTempoScale(1.0);
    startSent_ = FALSE;
    worker_.quiet();
    worker_.timeout = INFINITE;
    if (!keepRunning_)
        device_->Pause();  // pre-rolled again for the next start
    return hr;
}

HRESULT MidiClockGenerator::locate(LONGLONG position)
{
    position_ = position;
    if (locatePositionFlag_)
        songPosition(position);
    return S_OK;
}

HRESULT MidiClockGenerator::getTicks(DWORD* ticks)
{
    if (!ticks)
        return E_POINTER;
    // A running clock reports the device's ticks, not the master's: counter 1000 at the start,
    // 1480 now and startTicks_ 240 give 720. The unsigned difference stays right when the counter
    // wraps.
    if (running_) {
        DWORD now = 0;
        device_->GetTicks(&now);
        *ticks = now - deviceTicksAtStart_ + startTicks_;
    } else {
        *ticks = timeToTicks(currentPosition(), tpq_);
    }
    return S_OK;
}

HRESULT MidiClockGenerator::getTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    // Taken from the device's ticks through the tempo map, so correctionStep can hold it against
    // the loop end.
    if (running_) {
        DWORD ticks = 0;
        getTicks(&ticks);
        *time = ticksToTime(ticks, tpq_);
    } else {
        *time = currentPosition();
    }
    return S_OK;
}

// ---- Correction thread -------------------------------------------------------------------------

void MidiClockGenerator::step(void* self)
{
    MidiClockGenerator* g = static_cast<MidiClockGenerator*>(self);
    Lock lock(g->runLock_);
    // The correction goes first because a loop restart picks next_ afresh, and tempoStep must look
    // at that one.
    g->correctionStep();
    g->tempoStep();
}

// The tempo in force at a position becomes the base tempo and the device's.
void MidiClockGenerator::applyTempoAt(LONGLONG position)
{
    Node* after = nullptr;
    baseTempo_ = tempoAt(position, &after);
    {
        Lock map(mapLock_);
        next_ = after;
    }
    device_->SetTempo(baseTempo_);
    device_->GetTempoBPM(&bpm_);
}

// Under the run lock.  Both positions count from the start position with
// the time code offset in; the loop end is a project position, so the
// device's position is compared without the offset.
void MidiClockGenerator::correctionStep()
{
    if (!armed_ || !running_ || (!loopEnabled_ && freeRunning_))
        return;
    const DWORD intervalMs = (DWORD)(interval_ / 10000);
    LONGLONG now = currentPosition();
    LONGLONG devicePosition = 0;
    getTime(&devicePosition);
    if (loopEnabled_ && devicePosition - offset_ >= loopEnd_) {
        // The transport wrapped into its loop: the clock starts again where
        // the transport now plays.
        LONGLONG at = transport_ ? transportPlayPosition(transport_) : now - offset_;
        stopLocked();
        startLocked(at, TRUE);
        worker_.shorten(intervalMs);
        return;
    }
    LONGLONG deviceNow = 0;
    device_->GetTime(&deviceNow);
    LONGLONG deviceElapsed = deviceNow - deviceTimeAtStart_;
    LONGLONG masterElapsed = now - startPosition_;
    LONGLONG dDev = deviceElapsed - lastDevice_;
    LONGLONG dMaster = masterElapsed - lastMaster_;
    // Too little device time makes a poor ratio. The last readings stay as they are, so both
    // differences go on growing until more than interval_ has passed.
    if (dDev <= interval_ || dMaster <= 0 || dDev <= 0) {
        worker_.timeout = intervalMs;
        return;
    }
    // A device whose clock ran slow against the master (less device time
    // for the same master time) is sped up by the same ratio.
    double ratio = (double)dMaster / (double)dDev;
    // One correction is held to 3 percent either way, so a ratio of 1.10 from an uneven reading
    // counts as 1.03.
    ratio = ratio < 0.97 ? 0.97 : ratio > 1.03 ? 1.03 : ratio;
    lastDevice_ = deviceElapsed;
    lastMaster_ = masterElapsed;
    double s = deviceElapsed < 2000000 ? 0.0 : deviceElapsed < 3000000 ? 0.1 : deviceElapsed < 4000000 ? 0.3
             : deviceElapsed < 5000000 ? 0.5 : 0.7;
    smoothing_ = s;
    // The old scale is weighted by s and the new ratio by the rest. With s 0.7, scale 1.0 and
    // ratio 1.02 the result is 1.006, so the tempo glides instead of jumping.
    scale_ = ratio * (1.0 - s) + s * scale_;
    device_->SetTempoScale(scale_);
    worker_.shorten(intervalMs);
}

void MidiClockGenerator::tempoStep()
{
    Lock lock(mapLock_);
    if (!armed_ || !next_)
        return;
    // One node is taken a pass. If the following one is due as well, msUntilNext gives 0 and the
    // next pass handles it.
    if (currentPosition() - offset_ >= next_->position) {
        device_->SetTempo(next_->tempo);
        next_ = next_->next;
    }
    worker_.shorten(msUntilNext());
}

}  // namespace talunk::engine
