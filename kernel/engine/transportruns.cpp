// transportruns.cpp - the transport's runs: play, record and monitor runs,
// previews and chase runs, the clock thread that ends them, and the play
// position with its loop and rate.
#include <windows.h>
#include <math.h>
#include "talunk.h"
#include "transportobject.h"

namespace talunk::engine {

namespace {

// Device bits of a run that make it a playing run (video, audio play
// through the mixer or directly, MIDI).
constexpr DWORD kPlayBits = YQRUN_VIDEOOUT | YQRUN_VIDEOIN | YQRUN_MIXPLAY | YQRUN_MIDIOUT | YQRUN_MIDIIN |
                            YQRUN_AUDIOPLAY;
constexpr DWORD kAudioClassBits = YQRUN_AUDIOPLAY | YQRUN_AUDIORECORD;
// Device classes of a run, for undoing a partial start.
constexpr DWORD kClassAudio = 1;
// Class values are single bits, so startDevices can collect the classes it started in one DWORD
// and hand that to stopDevicesOnly.
constexpr DWORD kClassVideo = 2;
constexpr DWORD kClassMidi = 4;
constexpr DWORD kClassAll = kClassAudio | kClassVideo | kClassMidi;
constexpr DWORD kVideoBits = YQRUN_VIDEOIN | YQRUN_VIDEOOUT;
constexpr DWORD kMidiBits = YQRUN_MIDIIN | YQRUN_MIDIOUT;

// True for a monitoring mixer run as well, since YQRUN_MIXRECORD is set there too; callers that
// mean real recording also test monitors().
bool records(DWORD flags)
{
    return (flags & (YQRUN_MIXRECORD | YQRUN_AUDIORECORD)) != 0;
}
bool monitors(DWORD flags)
{
    // Both bits are required: YQRUN_MONITOR without YQRUN_MIXRECORD does not count as a monitor
    // run here.
    return (flags & (YQRUN_MIXRECORD | YQRUN_MONITOR)) == (YQRUN_MIXRECORD | YQRUN_MONITOR);
}
// A run that only monitors inputs: it has no stopped event.
bool monitorOnly(DWORD flags)
{
    return monitors(flags) && !(flags & (kPlayBits | YQRUN_AUDIORECORD));
}
// Runs that play audio or record without monitoring.
bool playsOrRecords(DWORD flags)
{
    // A run with only video or MIDI bits gives false, so it neither suspends a chase in prepare()
    // nor starts the generators in start().
    return (flags & (YQRUN_MIXPLAY | YQRUN_AUDIOPLAY)) || (records(flags) && !monitors(flags));
}

// The end is the first position after the loop: a start of 50000 and a length of 20000 give 70000.
void loopEnd(const tPLAYREGION& loop, LONGLONG* end)
{
    *end = loop.llStart + loop.llLength;
}

}  // namespace

// ---- Device dispatch -----------------------------------------------------------------------
// The mixer takes a run's mixer audio bits; the audio classes take the
// direct audio bits when no mixer drives the run; the video classes follow
// them with the video bits.

namespace {
constexpr DWORD kMixerBits = YQRUN_MIXPLAY | YQRUN_MIXRECORD;
}

// Prepares audio, then video, then MIDI, and the first failure skips the classes after it. Nothing
// is undone here; prepare() and ChasePrepare() tell the host that the run is over when this fails.
HRESULT Transport::prepareDevices(LONGLONG pos, DWORD flags)
{
    HRESULT hr = S_OK;
    // A run with mixer bits goes to the mixer alone: any direct audio bits it also carries are
    // ignored while a mixer is present, here and in the start and stop counterparts.
    if (mixer_ && (flags & kMixerBits)) {
        const bool monitor = (flags & YQRUN_MONITOR) != 0;
        switch (flags & kMixerBits) {
        case YQRUN_MIXPLAY: hr = mixer_->PreparePlay(pos); break;
        case YQRUN_MIXRECORD: hr = monitor ? mixer_->PrepareMonitor() : mixer_->PrepareRecord(pos); break;
        // The outer test ensures at least one mixer bit, so the default case means that both play
        // and record are set.
        default: hr = monitor ? mixer_->PreparePlayMonitor(pos) : mixer_->PreparePlayRecord(pos); break;
        }
    } else if (audio_) {
        // Without direct audio bits no case matches and hr stays S_OK, so a video or MIDI run
        // passes through untouched. The video and MIDI switches below work the same way.
        switch (flags & kAudioClassBits) {
        case YQRUN_AUDIOPLAY: hr = audio_->CueOutputs(); break;
        case YQRUN_AUDIORECORD: hr = audio_->StopInputs(); break;
        case kAudioClassBits: hr = audio_->CueAll(); break;
        }
    }
    if (SUCCEEDED(hr) && video_) {
        switch (flags & kVideoBits) {
        case YQRUN_VIDEOOUT: hr = video_->PrepareOutputs(pos); break;
        case YQRUN_VIDEOIN: hr = video_->PrepareInputs(); break;
        case kVideoBits: hr = video_->PrepareAll(); break;
        }
    }
    if (SUCCEEDED(hr) && midi_) {
        switch (flags & kMidiBits) {
        case YQRUN_MIDIOUT: hr = midiClasses()->PauseOutputs(); break;
        case YQRUN_MIDIIN: hr = midiClasses()->StopInputs(); break;
        case kMidiBits: hr = midiClasses()->PauseAll(); break;
        }
    }
    return hr;
}

// Starts the classes in the order audio, video, MIDI and adds each to *started only once it has
// succeeded. On failure *started therefore names exactly the classes the caller has to stop again,
// and *monitorDelta holds the mixer's monitor count if the audio part got through.
HRESULT Transport::startDevices(LONGLONG pos, DWORD flags, LONG* monitorDelta, DWORD* started)
{
    *monitorDelta = 0;
    *started = 0;
    HRESULT hr = S_OK;
    if (mixer_ && (flags & kMixerBits)) {
        const bool monitor = (flags & YQRUN_MONITOR) != 0;
        DWORD n = 0;
        switch (flags & kMixerBits) {
        case YQRUN_MIXPLAY: hr = mixer_->StartPlay(pos); break;
        case YQRUN_MIXRECORD: hr = monitor ? mixer_->StartMonitor(&n) : mixer_->StartRecord(pos); break;
        default: hr = monitor ? mixer_->StartPlayMonitor(pos, &n) : mixer_->StartPlayRecord(pos); break;
        }
        // Returning before the class bit is set keeps a class that failed to start out of the
        // caller's undo.
        if (FAILED(hr))
            return hr;
        *monitorDelta = (LONG)n;
        *started |= kClassAudio;
    } else if (audio_ && (flags & kAudioClassBits)) {
        switch (flags & kAudioClassBits) {
        case YQRUN_AUDIOPLAY: hr = audio_->StartOutputs(0); break;
        case YQRUN_AUDIORECORD: hr = audio_->StartInputs(); break;
        case kAudioClassBits: hr = audio_->StartAll(0); break;
        }
        if (FAILED(hr))
            return hr;
        *started |= kClassAudio;
    }
    if (video_ && (flags & kVideoBits)) {
        switch (flags & kVideoBits) {
        case YQRUN_VIDEOOUT: hr = video_->StartOutputs(pos); break;
        case YQRUN_VIDEOIN: hr = video_->StartInputs(); break;
        default: hr = video_->StartAll(); break;
        }
        if (FAILED(hr))
            return hr;
        *started |= kClassVideo;
    }
    if (midi_ && (flags & kMidiBits)) {
        switch (flags & kMidiBits) {
        case YQRUN_MIDIOUT: hr = midiClasses()->StartOutputs(); break;
        case YQRUN_MIDIIN: hr = midiClasses()->StartInputs(); break;
        default: hr = midiClasses()->StartAll(); break;
        }
        if (FAILED(hr))
            return hr;
        *started |= kClassMidi;
    }
    return hr;
}

// Stops devices without telling the host and without touching state bits. The classes mask narrows
// the work to what really started, as when a partial start is undone; a failure ends the sequence
// and leaves the later classes as they are.
HRESULT Transport::stopDevicesOnly(DWORD flags, DWORD classes, LONG* monitorDelta)
{
    *monitorDelta = 0;
    HRESULT hr = S_OK;
    if ((classes & kClassAudio) && mixer_ && (flags & kMixerBits)) {
        const bool monitor = (flags & YQRUN_MONITOR) != 0;
        DWORD n = 0;
        switch (flags & kMixerBits) {
        case YQRUN_MIXPLAY: hr = mixer_->StopPlay(); break;
        case YQRUN_MIXRECORD: hr = monitor ? mixer_->StopMonitor(&n) : mixer_->StopRecord(); break;
        default: hr = monitor ? mixer_->StopPlayMonitor(&n) : mixer_->StopPlayRecord(); break;
        }
        *monitorDelta = (LONG)n;
    } else if ((classes & kClassAudio) && audio_) {
        switch (flags & kAudioClassBits) {
        case YQRUN_AUDIOPLAY: hr = audio_->StopOutputs(); break;
        case YQRUN_AUDIORECORD: hr = audio_->ResetInputs(); break;
        case kAudioClassBits: hr = audio_->StopAll(); break;
        }
    }
    if (FAILED(hr))
        return hr;
    if ((classes & kClassVideo) && video_) {
        switch (flags & kVideoBits) {
        case YQRUN_VIDEOOUT: hr = video_->StopOutputs(); break;
        case YQRUN_VIDEOIN: hr = video_->StopInputs(); break;
        case kVideoBits: hr = video_->StopAll(); break;
        }
    }
    if (SUCCEEDED(hr) && (classes & kClassMidi) && midi_) {
        switch (flags & kMidiBits) {
        case YQRUN_MIDIOUT: hr = midiClasses()->StopOutputs(); break;
        case YQRUN_MIDIIN: hr = midiClasses()->ResetInputs(); break;
        case kMidiBits: hr = midiClasses()->StopAll(); break;
        }
    }
    return hr;
}

// ---- Play runs -------------------------------------------------------------------------------

HRESULT Transport::enterRun(std::optional<RunTurn>& turn, DWORD stopBit)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // Tested before the gate is taken, so a stop called while the same stop is under way, for
    // instance from a host notice, returns S_FALSE and does nothing.
    if (state_ & stopBit)
        return S_FALSE;
    // Play holds a turn while its restart path calls stopPlayRun, which takes another on the same
    // thread, so the gate has to admit its holder again. The turn lives in the caller's optional
    // and ends when the caller returns.
    turn.emplace(runGate_);
    return turn->held() ? S_OK : E_UNEXPECTED;
}

// S_OK means that the caller now owns stopBit and has to clear it on every way out; with any other
// result the bit was not set by this call. The check runs under the state lock, so it must stay
// short and must not call the host or the devices.
HRESULT Transport::beginStop(std::optional<RunTurn>& turn, DWORD stopBit, const std::function<HRESULT()>& check)
{
    if (HRESULT entry = enterRun(turn, stopBit); entry != S_OK)
        return entry;
    Lock state(stateLock_);
    // Tested again because enterRun looked at the bit without the lock and before it had the gate.
    if (state_ & stopBit)
        return S_FALSE;
    const HRESULT hr = check();
    // Only S_OK claims the stop. YQ_S_NOTHINGDONE passes through to the caller without setting the
    // bit, so nobody has to clear it.
    if (hr == S_OK)
        state_ |= stopBit;
    return hr;
}

// S_FALSE tells the caller to go on with its new run. S_OK means that a run is active and
// YQRUN_RESTART was not given: the old run stays, and the caller returns S_OK without starting
// anything.
HRESULT Transport::makeWayForRun(bool busy, DWORD flags, DWORD stateBit, const std::function<HRESULT()>& stop)
{
    if (!busy)
        return S_FALSE;
    if (!(flags & YQRUN_RESTART))
        return S_OK;
    // Answers such as S_FALSE or YQ_S_NOTHINGDONE are not failures, so the new run goes ahead when
    // the old one turned out to be gone or already stopping.
    const HRESULT hr = stop();
    if (FAILED(hr)) {
        changeState(0, stateBit);
        return hr;
    }
    return S_FALSE;
}

// Besides refusing the call, this records E_UNEXPECTED in the transport's error fields; Play and
// Stop on a closed transport just return it.
bool Transport::openElseNoted()
{
    if (isOpen())
        return true;
    errorFlag_ = TRUE;
    errorStatus_ = E_UNEXPECTED;
    return false;
}

HRESULT Transport::Play(DWORD flags, LONGLONG pos)
{
    // The run gate keeps other run operations out until the run has
    // started; the state lock is held only while words change, never across
    // the host's notices or the devices' work.
    std::optional<RunTurn> turn;
    if (HRESULT entry = enterRun(turn); entry != S_OK)
        return entry;
    bool busy;
    {
        Lock state(stateLock_);
        // At most one play run exists, whatever its devices.
        busy = running_ || (state_ & (YQTS_PLAYING | YQTS_MONITORING | YQTS_RECORDING));
    }
    // The old run is stopped with its own stored flags, not with the new ones, so the devices it
    // really uses are the ones that stop.
    const HRESULT way = makeWayForRun(busy, flags, YQTS_PLAYING, [&] { return stopPlayRun(runFlags(), S_OK); });
    if (way != S_FALSE)
        return way;
    {
        Lock state(stateLock_);
        // Must come after makeWayForRun, which still needs the old run's flags through runFlags().
        storeRunFlags(flags);
        // The position lock is taken inside the state lock, the same order as in UpdatePlay;
        // taking them the other way round elsewhere could deadlock.
        Lock position(posLock_);
        play_.start = pos;
        play_.position = pos;
        startTick_ = 0;
    }
    reverse_ = (flags & YQRUN_REVERSE) != 0;
    // The flags go by pointer because the host may change them in its prepare notice; everything
    // after this line uses the changed value.
    HRESULT hr = prepare(pos, &flags);
    // YQ_S_NOTHINGDONE is the host's way to decline the run: it goes back to the caller before any
    // device was prepared.
    if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
        return hr;
    chooseMasterClock();
    return start(pos, flags);
}

HRESULT Transport::prepare(LONGLONG pos, DWORD* flags)
{
    HRESULT hr = eventAt(YQTE_PREPARE, flags, pos);
    if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
        return hr;
    storeRunFlags(*flags);
    loopsDone_ = 0;
    // Cleared before the test below, so a value left from an earlier run cannot make the stop of
    // this run switch a chase on.
    chaseSuspended_ = FALSE;
    // Playing or recording on the transport's own clock cannot share it with a chase, so a waiting
    // or locked chase is switched off here. chaseSuspended_ makes stopPlayRun switch it on again.
    if (playsOrRecords(*flags) && (syncState_ & (YQTS_CHASEWAITING | YQTS_CHASELOCKED))) {
        hr = EnableChase(FALSE, YQTSRC_CHASE);
        if (FAILED(hr)) {
            event(YQTE_STOPPED, flags, nullptr, S_OK);
            return hr;
        }
        chaseSuspended_ = TRUE;
    }
    hr = prepareDevices(pos, *flags);
    if (FAILED(hr))
        event(YQTE_STOPPED, flags, nullptr, S_OK);
    return hr;
}

// Called once the devices run. Recording sets its state bit directly, while monitors are counted,
// because YQTS_MONITORING has to stand until the last of them has stopped.
void Transport::countMonitorsStarted(DWORD flags, LONG n, LONGLONG pos)
{
    if (!records(flags))
        return;
    bool firstMonitor = false;
    {
        Lock state(stateLock_);
        if (monitors(flags)) {
            // Evaluated before the count changes: going from 0 to 2 monitors sends one
            // YQTE_MONITORON, and going on from 2 to 3 sends none.
            firstMonitor = monitorCount_ == 0 && n > 0;
            monitorCount_ += n;
            if (monitorCount_ != 0)
                state_ |= YQTS_MONITORING;
        } else {
            state_ |= YQTS_RECORDING;
        }
    }
    // The notice goes out after the lock's block has closed, since the host may call back into the
    // transport from it.
    if (firstMonitor) {
        eventAt(YQTE_MONITORON, &flags, pos);
    }
}

// Shared by play and chase runs: either everything asked for has started, or what did start is
// stopped again and the first error is returned.
HRESULT Transport::startRunDevices(LONGLONG pos, DWORD flags, LONG* monitorDelta)
{
    startTick_ = masterMs();
    DWORD started = 0;
    const HRESULT hr = startDevices(pos, flags, monitorDelta, &started);
    if (FAILED(hr)) {
        // The monitors stopped by the undo are not subtracted from monitorCount_, because
        // countMonitorsStarted only runs after a successful start.
        LONG m = 0;
        stopDevicesOnly(flags, started, &m);
    }
    return hr;
}

HRESULT Transport::start(LONGLONG pos, DWORD flags)
{
    LONG n = 0;
    HRESULT hr = startRunDevices(pos, flags, &n);
    if (FAILED(hr)) {
        // The host learns that the run is over.
        event(YQTE_STOPPED, &flags, nullptr, hr);
        return hr;
    }
    // Taken again after the devices have started, so that without a mixer the time they needed to
    // start is not counted as played time.
    startTick_ = masterMs();
    countMonitorsStarted(flags, n, pos);
    {
        Lock state(stateLock_);
        if (flags & kPlayBits)
            state_ |= YQTS_PLAYING | ((flags & YQRUN_FREERUN) ? YQTS_FREERUN : 0);
        // Set for monitor-only runs too, which never get YQTS_PLAYING from this block; endRun
        // clears it.
        running_ = TRUE;
    }
    wake(1);
    // The armed generators run with audio at the normal rate.
    if (playsOrRecords(flags) && rate_ == 1.0)
        startGenerators(pos);
    // A monitor-only run has neither bit, so it sends no started event, matching the missing
    // stopped event in stopDevices.
    if (state_ & (YQTS_PLAYING | YQTS_RECORDING)) {
        HRESULT answer = eventAt(YQTE_STARTED, &flags, pos);
        // A failing answer from the host cancels the run although its devices already play: they
        // are stopped and the host's answer becomes the result of Play.
        if (FAILED(answer)) {
            stopDevices(flags, S_OK);
            return answer;
        }
        storeRunFlags(flags);
        return answer;
    }
    return hr;
}

// The common end of a play, record or monitor run, reached from Stop, from a restart in Play and
// from the clock thread. It claims YQTS_STOPPING, switches off a chase that drives the run, stops
// the devices, resumes a suspended chase and then gives the bit back.
HRESULT Transport::stopPlayRun(DWORD flags, HRESULT status)
{
    std::optional<RunTurn> turn;
    bool chaseRun = false;
    const HRESULT claim = beginStop(turn, YQTS_STOPPING, [&]() -> HRESULT {
        // Both conditions are read under the state lock, so of two stops arriving together the
        // second one finds nothing to do.
        if (!running_ || !(state_ & (YQTS_PLAYING | YQTS_MONITORING | YQTS_RECORDING)))
            return YQ_S_NOTHINGDONE;
        chaseRun = (state_ & YQTS_CHASERUN) != 0;
        return S_OK;
    });
    if (claim != S_OK)
        return claim;
    // When the run itself is a chase run, the chase is switched off for good: clearing
    // chaseSuspended_ keeps the code further down from switching it on again.
    if (chaseRun) {
        EnableChase(FALSE, YQTSRC_CHASE);
        changeState(0, YQTS_CHASERUN);
        chaseSuspended_ = FALSE;
    }
    // The bits kept in flagsHigh_ are added to the caller's, so devices named only there are
    // stopped as well.
    HRESULT hr = stopDevices(flags | flagsHigh_, status);
    // After a failure only the stopping bit is cleared. chaseSuspended_ and flagsHigh_ keep their
    // values, so a later stop can try again with the same data.
    if (hr != S_OK) {
        changeState(0, YQTS_STOPPING);
        return hr;
    }
    // The result of resuming the chase replaces that of the stop, so Stop can return an error
    // although the run has ended.
    if (chaseSuspended_)
        hr = EnableChase(TRUE, YQTSRC_CHASE);
    changeState(0, YQTS_STOPPING);
    chaseSuspended_ = FALSE;
    flagsHigh_ = 0;
    SetClock(nullptr, TRUE);
    return hr;
}

// Stops a play or chase run up to the final stopped event, which each caller sends in its own
// form. The flags come by reference so that this event carries them as the host left them.
HRESULT Transport::haltRun(DWORD& flags, DWORD stoppingEvent, HRESULT status)
{
    // The host can refuse the stop: on a failing answer nothing has been touched and the run goes
    // on.
    HRESULT answer = event(stoppingEvent, &flags, nullptr, status);
    if (FAILED(answer))
        return answer;
    stopGenerators();
    LONG n = 0;
    HRESULT hr = stopDevicesOnly(flags, kClassAll, &n);
    if (FAILED(hr))
        return hr;
    // Reached only when all device classes stopped; after a failure the state bits and running_
    // still describe an active run.
    endRun(flags, n);
    return hr;
}

HRESULT Transport::Stop(DWORD flags) { return stopPlayRun(flags, S_OK); }

HRESULT Transport::stopDevices(DWORD flags, HRESULT status)
{
    const HRESULT hr = haltRun(flags, YQTE_STOPPING, status);
    if (FAILED(hr))
        return hr;
    if (!monitorOnly(flags))
        event(YQTE_STOPPED, &flags, nullptr, status);
    return hr;
}

// The devices of a run have stopped: monitor count, state bits, clock thread.
void Transport::endRun(DWORD flags, LONG n)
{
    countMonitorsStopped(flags, n);
    startTick_ = masterMs();
    {
        Lock state(stateLock_);
        // Only these two bits go here. YQTS_RECORDING and YQTS_MONITORING belong to
        // countMonitorsStopped, which knows whether monitors remain.
        state_ &= ~(YQTS_CHASERUN | YQTS_PLAYING);
        running_ = FALSE;
    }
    // A preview still needs the clock thread to poll for its end, so the thread is sent to sleep
    // only without one.
    if (!(state_ & YQTS_PREVIEWING))
        sleepUntilRun();
}

// A run's monitors stopped: the count goes down, and the last one tells the host.
void Transport::countMonitorsStopped(DWORD flags, LONG n)
{
    bool lastMonitor = false;
    {
        Lock state(stateLock_);
        monitorCount_ -= n;
        if (records(flags)) {
            if (monitors(flags)) {
                // The test on n keeps a stop that ended no monitor from sending another
                // YQTE_MONITOROFF when the count is already 0.
                lastMonitor = monitorCount_ == 0 && n != 0;
                if (lastMonitor)
                    state_ &= ~YQTS_MONITORING;
            } else {
                state_ &= ~YQTS_RECORDING;
            }
        }
    }
    if (lastMonitor)
        event(YQTE_MONITOROFF, &flags, nullptr, S_OK);
}

HRESULT Transport::StartInput(DWORD flags, LONGLONG pos, DWORD_PTR)
{
    return openElseNoted() ? Play(flags, pos) : E_UNEXPECTED;
}

HRESULT Transport::StopInput(DWORD flags, DWORD_PTR)
{
    return openElseNoted() ? Stop(flags) : E_UNEXPECTED;
}

// Moves a run, changes its loop or its end while it goes on. A negative pos or end and a null loop
// mean "leave as is". The mixer is updated first, and the stored start, position and end follow
// only if that worked.
HRESULT Transport::UpdatePlay(DWORD flags, LONGLONG pos, LONGLONG end, const tPLAYREGION* loop)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // Has to be read before updating_ is set, because from then on playPosition returns just the
    // stored value.
    LONGLONG current = playPosition();
    // The gate keeps the run from starting or stopping meanwhile; the mixer
    // is located without the state lock.
    RunTurn turn(runGate_);
    if (!turn.held())
        return E_UNEXPECTED;
    // Makes playPosition, which the clock thread also calls, answer with the stored position while
    // the mixer is being moved. There must be no early return between here and the line that
    // clears it, or the position would stay frozen.
    updating_ = TRUE;
    HRESULT hr = S_OK;
    tPLAYREGION copy;
    DWORD audio;
    {
        Lock state(stateLock_);
        Lock position(posLock_);
        if (loop) {
            copyLoop(play_.loop, loop, false);
            LONGLONG e;
            loopEnd(play_.loop, &e);
            // When the new loop ends before the current position, the run is moved to the loop's
            // start. With a start of 10000, a length of 20000 and a current position of 45000, the
            // end is 30000, so a pos of -1 becomes 10000.
            if (play_.loop.lLoop && pos < 0 && current > e)
                pos = play_.loop.llStart;
        }
        // The merged loop is copied so that the mixer can be called after both locks are released.
        copy = play_.loop;
        audio = runFlags() & kMixerBits;
    }
    // Moving the position by hand contradicts a locked chase, so the chase is suspended, and
    // stopPlayRun resumes it.
    if (pos >= 0 && (syncState_ & YQTS_CHASELOCKED)) {
        hr = EnableChase(FALSE, YQTSRC_CHASE);
        chaseSuspended_ = TRUE;
    }
    // Running generators stop at a new position; the MIDI clock lands on its grid.
    bool restartGenerators = false;
    if (pos >= 0 && (syncState_ & (YQTS_MTCRUNNING | YQTS_CLOCKRUNNING))) {
        // Only a running MIDI clock changes the target; with time code alone the position stays
        // exactly as asked.
        if (syncState_ & YQTS_CLOCKRUNNING)
            pos = snapToClock(pos);
        stopGenerators();
        restartGenerators = (flags & (YQRUN_MIXPLAY | YQRUN_AUDIOPLAY)) != 0;
    }
    // Video moves with the position while nothing plays.
    if (SUCCEEDED(hr) && pos >= 0 && !(state_ & YQTS_PLAYING) && video_) {
        // When video input and output are both in the run, only the outputs are located.
        switch ((flags | flagsHigh_) & kVideoBits) {
        case YQRUN_VIDEOIN: hr = video_->LocateInputs(pos); break;
        case YQRUN_VIDEOOUT:
        case kVideoBits: hr = video_->LocateOutputs(pos); break;
        }
    }
    if (SUCCEEDED(hr) && mixer_) {
        // A run whose only mixer bit is recording cannot be moved; the error also keeps the block
        // below from changing the stored start, position and end.
        if (audio == YQRUN_MIXRECORD) {
            hr = E_FAIL;
        } else if (audio) {
            if (pos >= 0)
                hr = mixer_->UpdatePlay(pos, end, loop ? &copy : nullptr);
            else
                hr = mixer_->SetLoop(-1, &copy);
            if (SUCCEEDED(hr) && end > 0)
                mixer_->SetEndPosition(end);
        }
    }
    if (SUCCEEDED(hr)) {
        // setPosition takes the same lock again further down, which is fine because a critical
        // section can be re-entered by its owner.
        Lock position(posLock_);
        if (loop)
            copyLoop(play_.loop, loop, false);
        if (pos >= 0) {
            // Tick and start are set before setPosition, which compares with the start and may
            // move the tick when it wraps the position into the loop.
            startTick_ = masterMs();
            play_.start = pos;
            setPosition(pos);
        } else if (play_.loop.lLoop) {
            LONGLONG e;
            loopEnd(play_.loop, &e);
            if (play_.position >= e) {
                startTick_ = masterMs();
                play_.start = play_.position;
            }
        }
        if (end >= 0)
            play_.end = end;
    }
    updating_ = FALSE;
    if (SUCCEEDED(hr) && restartGenerators)
        startGenerators(pos);
    return hr;
}

// The sign gives the direction: -0.5 is accepted and plays in reverse. The range test is written
// as a negated comparison so that NaN fails it too; 0.05 and infinity are also rejected.
HRESULT Transport::SetPlayRate(double rate, DWORD flag)
{
    // Rates near 0 would stall every position computation.
    if (!(fabs(rate) >= 0.1) || !isfinite(rate))
        return E_INVALIDARG;
    reverse_ = rate < 0.0;
    rate_ = rate;
    // Without a mixer the rate is stored, but the call answers E_NOTIMPL, or the chase's result if
    // a chase had to be suspended.
    HRESULT hr = E_NOTIMPL;
    if (syncState_ & YQTS_CHASELOCKED) {
        hr = EnableChase(FALSE, YQTSRC_CHASE);
        chaseSuspended_ = TRUE;
    }
    // Generators run at the normal rate only: they start again with the next run.
    stopGenerators();
    if (mixer_)
        return mixer_->SetPlayRate(rate, flag);
    return hr;
}

HRESULT Transport::GetPlayRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = rate_;
    return S_OK;
}

// Merges a loop field by field: a start or length of -1 keeps the old value, while the loop limit
// is always taken over. Merging start -1 and length 80000 into start 0 and length 50000 gives 0
// and 80000. A null source changes nothing, so callers can pass an optional loop straight through.
void Transport::copyLoop(tPLAYREGION& into, const tPLAYREGION* from, bool keepSwitchOnMinus1)
{
    if (!from)
        return;
    if (from->llStart != -1)
        into.llStart = from->llStart;
    if (from->llLength != -1)
        into.llLength = from->llLength;
    into.dwLoopLimit = from->dwLoopLimit;
    if (!keepSwitchOnMinus1 || from->lLoop != -1)
        into.lLoop = from->lLoop;
}

HRESULT Transport::SetLoop(const tPLAYREGION* loop) { return setRunLoop(play_, loop, false); }

HRESULT Transport::SetPreviewLoop(const tPLAYREGION* loop) { return setRunLoop(preview_, loop, true); }

// The play loop keeps a switch of -1 as it stands and follows the sync
// loop; the preview's takes every field.
HRESULT Transport::setRunLoop(RunChannel& run, const tPLAYREGION* loop, bool preview)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!loop)
        return E_POINTER;
    Lock position(posLock_);
    copyLoop(run.loop, loop, !preview);
    if (!preview)
        syncLoop(run.loop);
    if (mixer_) {
        tPLAYREGION copy = run.loop;
        if (preview)
            mixer_->SetPreviewLoop(-1, &copy);
        else
            mixer_->SetLoop(-1, &copy);
    }
    // The answer is S_FALSE whether or not a mixer exists; what the mixer returned is not passed
    // on.
    return S_FALSE;
}

// ---- Positions -------------------------------------------------------------------------------

LONGLONG Transport::playPosition()
{
    if (!running_ || updating_)
        return play_.position;
    Lock position(posLock_);
    // With a mixer its clock is the position, stored as read; if it fails, the last stored value
    // is returned. Without one, the position is computed from the ticks since startTick_.
    if (mixer_) {
        LONGLONG pos = 0;
        if (SUCCEEDED(mixer_->GetPosition(&pos)))
            play_.position = pos;
        return play_.position;
    }
    DWORD elapsed = masterMs() - startTick_;  // unsigned: survives the wrap
    // Positions count 10000 units per millisecond. 250 ms after a start at 1000000, the distance
    // is 2500000 and the position 3500000.
    LONGLONG distance = (LONGLONG)elapsed * 10000;
    LONGLONG pos;
    if (!reverse_) {
        pos = play_.start + distance;
    } else {
        pos = play_.start - distance;
        if (pos < 0)
            pos = play_.end;
    }
    setPosition(pos);
    return play_.position;
}

void Transport::setPosition(LONGLONG pos)
{
    Lock position(posLock_);
    play_.position = pos;
    // Without a mixer, or in reverse, the position is stored as given, with no loop wrap and no
    // limit at the end.
    if (!mixer_ || reverse_)
        return;
    // With a mixer the position is wrapped into the loop and held at the end.
    if (play_.loop.lLoop) {
        LONGLONG e;
        loopEnd(play_.loop, &e);
        // Wrapping needs a start no later than the loop's end, a position that has reached the
        // loop, and loops left under the limit; a limit of 0 never wraps. The length test also
        // keeps the modulo below from dividing by zero.
        if (play_.start <= e && loopsDone_ < play_.loop.dwLoopLimit && pos >= play_.loop.llStart && play_.loop.llLength > 0) {
            if (pos >= e) {
                // With a loop start of 100000 and a length of 40000, a position of 150000 is 50000
                // into the loop and wraps to 110000.
                pos = play_.loop.llStart + (pos - play_.loop.llStart) % play_.loop.llLength;
                ++loopsDone_;
                DWORD now = masterMs();
                // The tick is moved back so that start plus elapsed time again gives the wrapped
                // position: with a start of 0 and a position of 5000000 it lies 500 ms before now.
                if (pos >= play_.start) {
                    startTick_ = now - (DWORD)((pos - play_.start) / 10000);
                } else {
                    // The loop lies before the run's start here, so time is counted from 0
                    // instead, which keeps the elapsed time from becoming negative.
                    play_.start = 0;
                    startTick_ = now - (DWORD)(pos / 10000);
                }
            }
        }
    }
    play_.position = pos < play_.end ? pos : play_.end;
}

LONGLONG Transport::previewPosition()
{
    // While a preview runs its port's clock is the position; the value
    // read last stays stored for the reads after the run.  The host's
    // threads and the clock thread both read it here.
    Lock position(posLock_);
    // The lock also keeps the node alive during GetTime, since StartPreview and dropPreviewNode
    // exchange previewNode_ under the same lock.
    if ((state_ & YQTS_PREVIEWING) && previewNode_) {
        LONGLONG t = 0;
        if (SUCCEEDED(previewNode_->GetTime(&t)))
            preview_.position = t;
    }
    return preview_.position;
}

// ---- Previews --------------------------------------------------------------------------------

namespace {
constexpr DWORD kPreviewAudioBits = YQRUN_MIXPLAY | YQRUN_MIXRECORD;
}

// The first node of the mixer whose kind carries the preview bit, with a
// reference; the enumeration's answer when there is none.
IMixerNode* Transport::findPreviewNode(HRESULT* answer)
{
    *answer = E_FAIL;
    if (!mixer_)
        return nullptr;
    IEnumMixerNodes* nodes = nullptr;
    *answer = mixer_->EnumNodes(&nodes);
    if (FAILED(*answer) || !nodes)
        return nullptr;
    IMixerNode* found = nullptr;
    IMixerNode* node = nullptr;
    ULONG got = 0;
    // Next hands over one reference per node: a rejected node is released at once, and the match
    // keeps its reference, which passes to the caller.
    while (!found && nodes->Next(1, &node, &got) == S_OK && got == 1) {
        DWORD kind = 0;
        if (SUCCEEDED(node->GetProperty(YQNP_KIND, &kind)) && (kind & YQNK_PREVIEWBIT))
            found = node;
        else
            node->Release();
        node = nullptr;
    }
    nodes->Release();
    // An enumeration that succeeded without a match becomes E_FAIL, so that StartPreview does not
    // report success for it.
    if (!found && SUCCEEDED(*answer))
        *answer = E_FAIL;
    return found;
}

HRESULT Transport::StartPreview(DWORD flags, LONGLONG pos)
{
    std::optional<RunTurn> turn;
    if (HRESULT entry = enterRun(turn); entry != S_OK)
        return entry;
    // Has to run before previewFlags_ is overwritten, because a restart stops the old preview with
    // the flags it was started with.
    const HRESULT way = makeWayForRun((state_ & YQTS_PREVIEWING) != 0, flags, YQTS_PREVIEWING,
                                      [&] { return StopPreview(previewFlags_); });
    if (way != S_FALSE)
        return way;
    {
        Lock position(posLock_);
        preview_.start = pos;
        preview_.position = pos;
    }
    previewFlags_ = flags;
    HRESULT hr = S_OK;
    IMixerNode* node = findPreviewNode(&hr);
    if (!node)
        return hr;
    {
        Lock position(posLock_);
        if (previewNode_)
            previewNode_->Release();
        // Takes over the reference from findPreviewNode, so no AddRef is needed here;
        // dropPreviewNode releases it.
        previewNode_ = node;
    }
    hr = preparePreview(pos, &flags);
    if (SUCCEEDED(hr))
        hr = startPreviewDevices(pos, flags);
    // The stop after a refused start notice may have dropped the node already; dropPreviewNode
    // accepts a null node.
    if (FAILED(hr))
        dropPreviewNode();
    return hr;
}

// The pointer is taken out under the lock, so just one caller gets it and releases it once. The
// release itself happens outside the lock, because it may run the node's own cleanup.
void Transport::dropPreviewNode()
{
    IMixerNode* gone;
    {
        Lock position(posLock_);
        gone = previewNode_;
        previewNode_ = nullptr;
    }
    if (gone)
        gone->Release();
}

HRESULT Transport::preparePreview(LONGLONG pos, DWORD* flags)
{
    HRESULT hr = eventAt(YQTE_PREVIEWPREPARE, flags, pos);
    if (FAILED(hr)) {
        errorFlag_ = TRUE;
        errorStatus_ = hr;
        return hr;
    }
    previewFlags_ = *flags;
    loopsDone_ = 0;
    hr = S_OK;
    if (mixer_ && (*flags & kPreviewAudioBits)) {
        hr = mixer_->PreparePreview(pos);
        if (SUCCEEDED(hr) && (*flags & YQRUN_MONITOR))
            hr = mixer_->PrepareMonitor();
    }
    // The video classes are called with no transport lock held: they call
    // the host's preview player on this thread.
    if (SUCCEEDED(hr) && video_ && (*flags & kVideoBits))
        hr = video_->PreparePreview(pos);
    // The event closes the prepare notice for the host and carries S_OK; the real error reaches
    // the caller as the return value.
    if (FAILED(hr))
        event(YQTE_PREVIEWSTOPPED, flags, nullptr, S_OK);
    return hr;
}

HRESULT Transport::startPreviewDevices(LONGLONG pos, DWORD flags)
{
    HRESULT hr = S_OK;
    DWORD n = 0;
    bool audio = false;
    if (mixer_ && (flags & kPreviewAudioBits)) {
        hr = mixer_->StartPreview(pos);
        // Remembered separately from hr, because the monitor or video start below can still fail
        // and then the preview has to be stopped again.
        audio = SUCCEEDED(hr);
        if (audio && (flags & YQRUN_MONITOR))
            hr = mixer_->StartMonitor(&n);
    }
    if (SUCCEEDED(hr) && video_ && (flags & kVideoBits))
        hr = video_->StartPreview(pos);
    if (FAILED(hr)) {
        // What started is stopped again, and the host hears that the
        // preview is over.
        if (audio)
            mixer_->StopPreview();
        if (n) {
            DWORD m = 0;
            mixer_->StopMonitor(&m);
        }
        event(YQTE_PREVIEWSTOPPED, &flags, nullptr, hr);
        return hr;
    }
    if (monitors(flags))
        countMonitorsStarted(flags, (LONG)n, pos);
    changeState(YQTS_PREVIEWING, 0);
    // With a play run active the clock thread is polling already and picks up the new state bit by
    // itself.
    if (!(state_ & YQTS_PLAYING))
        wake(1);
    HRESULT answer = eventAt(YQTE_PREVIEWSTARTED, &flags, pos);
    if (FAILED(answer)) {
        stopPreviewDevices(flags, answer);
        return answer;
    }
    previewFlags_ = flags;
    return S_OK;
}

HRESULT Transport::stopPreviewRun(DWORD flags, HRESULT status)
{
    std::optional<RunTurn> turn;
    bool previewing = false;
    const HRESULT claim = beginStop(turn, YQTS_PREVIEWSTOP, [&]() -> HRESULT {
        // The check always claims the stop, even without an active preview, so that a node left
        // over is still dropped below.
        previewing = (state_ & YQTS_PREVIEWING) != 0;
        return S_OK;
    });
    if (claim != S_OK)
        return claim;
    HRESULT hr = YQ_S_NOTHINGDONE;
    // The position must be read while YQTS_PREVIEWING is still set, as previewPosition ignores the
    // node's clock without it.
    if (previewing) {
        // The last position of the preview stays readable after the stop.
        previewPosition();
        hr = stopPreviewDevices(flags, status);
        // Going on from here could release the node of a new preview that the host started from
        // the stopped event.
        if (hr == S_OK)
            return hr;  // the run is over and the transport idle already
    }
    dropPreviewNode();
    changeState(0, YQTS_PREVIEWSTOP);
    return hr;
}

HRESULT Transport::StopPreview(DWORD flags) { return stopPreviewRun(flags, S_OK); }

HRESULT Transport::stopPreviewOnly(DWORD flags, LONG* monitorDelta)
{
    *monitorDelta = 0;
    HRESULT hr = S_OK;
    if (mixer_ && (flags & YQRUN_MIXPLAY)) {
        hr = mixer_->StopPreview();
        if (SUCCEEDED(hr) && (flags & YQRUN_MONITOR)) {
            DWORD n = 0;
            hr = mixer_->StopMonitor(&n);
            *monitorDelta = (LONG)n;
        }
    }
    if (SUCCEEDED(hr) && video_ && (flags & kVideoBits))
        hr = video_->StopPreview();
    return hr;
}

HRESULT Transport::stopPreviewDevices(DWORD flags, HRESULT status)
{
    // As with play runs, a failing answer refuses the stop before any device is touched.
    HRESULT answer = event(YQTE_PREVIEWSTOPPING, &flags, nullptr, status);
    if (FAILED(answer))
        return answer;
    LONG n = 0;
    HRESULT hr = stopPreviewOnly(flags, &n);
    if (FAILED(hr))
        return hr;
    if (monitors(flags))
        countMonitorsStopped(flags, n);
    changeState(0, YQTS_PREVIEWING);
    if (!running_)
        sleepUntilRun();
    // The host hears of the end with the run over: a stop it asks for then
    // has nothing to do, and a preview it starts from the notice keeps its
    // node.
    dropPreviewNode();
    changeState(0, YQTS_PREVIEWSTOP);
    event(YQTE_PREVIEWSTOPPED, &flags, nullptr, status);
    return S_OK;
}

HRESULT Transport::UpdatePreview(LONGLONG pos, LONGLONG end, const tPLAYREGION* loop)
{
    if (!isOpen())
        return E_UNEXPECTED;
    const LONGLONG current = previewPosition();
    tPLAYREGION copy;
    IMixerNode* node;
    {
        Lock position(posLock_);
        copyLoop(preview_.loop, loop, false);
        LONGLONG e;
        loopEnd(preview_.loop, &e);
        // As in UpdatePlay, a preview that is already past the end of its new loop goes back to
        // the loop's start.
        if (preview_.loop.lLoop && pos < 0 && current > e)
            pos = preview_.loop.llStart;
        copy = preview_.loop;
        node = previewNode_;
        // The extra reference keeps the node alive once the lock is gone, even if another thread
        // drops the preview meanwhile.
        if (node)
            node->AddRef();
    }
    // The player is located with no transport lock held.
    if (pos >= 0 && !(state_ & YQTS_PREVIEWING) && video_)
        video_->LocatePreview(pos);
    // Stays S_FALSE without a preview node: the new values are then just stored.
    HRESULT hr = S_FALSE;
    if (node) {
        hr = mixer_ ? mixer_->UpdatePreview(pos, end, loop ? &copy : nullptr) : E_FAIL;
        node->Release();
    }
    if (FAILED(hr))
        return hr;
    Lock position(posLock_);
    copyLoop(preview_.loop, loop, false);
    if (pos >= 0) {
        preview_.start = pos;
        preview_.position = pos;
    }
    if (end >= 0)
        preview_.end = end;
    return hr;
}

// ---- Chase runs ------------------------------------------------------------------------------

HRESULT Transport::ChaseRequest(LONGLONG pos)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // A chase follows its source forwards at the normal rate, so an earlier rate or reverse
    // setting is dropped here.
    rate_ = 1.0;
    reverse_ = FALSE;
    chaseFlags_ = 0;
    if (!callback_)
        return S_FALSE;
    // The host can fill in chaseFlags_ through the pointer. ChasePrepare and ChaseStart read the
    // run's devices from it, so the three are called in that order.
    return eventAt(YQTE_CHASEREQUEST, &chaseFlags_, pos);
}

HRESULT Transport::ChasePrepare(LONGLONG pos)
{
    if (!isOpen())
        return E_UNEXPECTED;
    DWORD flags = chaseFlags_;
    HRESULT hr = eventAt(YQTE_CHASEPREPARE, &flags, pos);
    if (FAILED(hr)) {
        errorFlag_ = TRUE;
        errorStatus_ = hr;
        return hr;
    }
    if (hr == YQ_S_NOTHINGDONE)
        return hr;
    chaseFlags_ = flags;
    storeRunFlags(flags);
    hr = prepareDevices(pos, flags);
    if (SUCCEEDED(hr)) {
        // Lets ChaseStop act on a chase that was prepared but never started, when no playing or
        // recording bit is set yet.
        chasePrepared_ = TRUE;
        return hr;
    }
    event(YQTE_CHASESTOPPED, &flags, nullptr, S_OK);
    return hr;
}

HRESULT Transport::ChaseStart(LONGLONG pos)
{
    if (!isOpen())
        return E_UNEXPECTED;
    DWORD flags = chaseFlags_;
    LONG n = 0;
    HRESULT hr = startRunDevices(pos, flags, &n);
    if (FAILED(hr)) {
        chasePrepared_ = FALSE;
        event(YQTE_CHASESTOPPED, &flags, nullptr, hr);
        return hr;
    }
    startTick_ = masterMs();
    {
        Lock position(posLock_);
        play_.start = pos;
        play_.position = pos;
    }
    // Unlike start(), this has no test of the rate, which ChaseRequest has already set to 1.0.
    startGenerators(pos);
    countMonitorsStarted(flags, n, pos);
    if (flags & kPlayBits) {
        // YQTS_CHASERUN keeps the clock thread from ending the run at the play end and makes
        // stopPlayRun switch the chase off.
        changeState(YQTS_CHASERUN | YQTS_PLAYING | ((flags & YQRUN_FREERUN) ? YQTS_FREERUN : 0), 0);
        wake(1);
    }
    running_ = TRUE;
    chasePrepared_ = FALSE;
    if (state_ & (YQTS_PLAYING | YQTS_RECORDING)) {
        HRESULT answer = eventAt(YQTE_CHASESTARTED, &flags, pos);
        if (FAILED(answer)) {
            // chaseFlags_ still holds the flags from before the notice, which are the ones the
            // devices were started with.
            ChaseStop();
            return answer;
        }
        chaseFlags_ = flags;
        return answer;
    }
    return hr;
}

HRESULT Transport::ChaseStop()
{
    if (!isOpen())
        return E_UNEXPECTED;
    DWORD flags = chaseFlags_;
    if (!(state_ & (YQTS_PLAYING | YQTS_RECORDING)) && !chasePrepared_)
        return YQ_S_NOTHINGDONE;
    const HRESULT hr = haltRun(flags, YQTE_CHASESTOPPING, S_OK);
    if (FAILED(hr))
        return hr;
    chasePrepared_ = FALSE;
    event(YQTE_CHASESTOPPED, &flags, nullptr, S_OK);
    return hr;
}

// ---- Clock thread ----------------------------------------------------------------------------

DWORD WINAPI Transport::clockThreadMain(void* self)
{
    Transport* transport = static_cast<Transport*>(self);
    // Kept in a local so that the comparison after the loop uses this thread's own event, whatever
    // the member holds by then.
    HANDLE wakeEvent = transport->wakeEvent_;
    transport->clockThread();
    // The handle is closed here only if it was left to this thread in orphanEvent_; the atomic
    // exchange to null makes sure that it is closed once.
    if (InterlockedCompareExchangePointer(&transport->orphanEvent_, nullptr, wakeEvent) == wakeEvent)
        CloseHandle(wakeEvent);
    for (IUnknown* volatile& held : transport->orphanObjects_) {
        IUnknown* object = (IUnknown*)InterlockedExchangePointer((void* volatile*)&held, nullptr);
        if (object)
            object->Release();
    }
    // Must be the last use of the transport, since giving up this reference may destroy it.
    transport->Release();
    return 0;
}

void Transport::clockThread()
{
    HANDLE wakeEvent = wakeEvent_;
    WaitForSingleObject(wakeEvent, waitTimeout_);
    ResetEvent(wakeEvent);
    while (state_ & YQTS_OPEN) {
        WaitForSingleObject(wakeEvent, waitTimeout_);
        // The state may have changed during the wait, so a closed transport is noticed before the
        // mixer or a position is touched.
        if (!(state_ & YQTS_OPEN))
            break;
        // The longest pause between two looks at an active run, in milliseconds; an end that is
        // nearer shortens it below.
        DWORD timeout = 100;
        // A mixer whose render callback asked to abort ends the runs.
        DWORD mixerStatus = 0;
        if (mixer_)
            mixer_->GetStatus(&mixerStatus);
        if (mixerStatus & YQMX_ABORT) {
            // Record and monitor runs end too: an input that went away
            // aborts the mixer.
            if (state_ & (YQTS_PLAYING | YQTS_RECORDING | YQTS_MONITORING))
                stopPlayRun(flagsHigh_, YQ_E_MIXERABORT);
            if (state_ & YQTS_PREVIEWING)
                stopPreviewRun(YQRUN_MIXPLAY | YQRUN_MIXRECORD, YQ_E_MIXERABORT);
        }
        // Read after the abort handling, so a run that was just stopped there is not checked for
        // its end.
        DWORD state = state_;
        if ((state & (YQTS_PLAYING | YQTS_RECORDING)) && !(state & (YQTS_FREERUN | YQTS_CHASERUN))) {
            // The run's clock is read here, not only when the host asks for
            // the position: a host that never polls still has its run end
            // at the end.  Reverse play without a mixer has no end at 0 (the
            // position jumps to the end position there): its stored position
            // is compared as it stands.
            const bool ownClock = !(reverse_ && !mixer_);
            const LONGLONG read = ownClock ? playPosition() : 0;
            EnterCriticalSection(&posLock_);
            const LONGLONG pos = ownClock ? read : play_.position;
            const LONGLONG end = play_.end;
            bool looping = play_.loop.lLoop != 0;
            LeaveCriticalSection(&posLock_);
            bool stop = false;
            if (reverse_) {
                if (pos <= 0)
                    stop = true;
                else if (pos / 10000 < timeout)
                    timeout = (DWORD)(pos / 10000);
            } else if (!looping && pos >= end) {
                // A looping run is never stopped for reaching its end; it goes on until someone
                // stops it.
                stop = true;
            } else if ((end - pos) / 10000 < timeout) {
                // Wakes the thread when the end is due instead of up to 100 ms late: with 300000
                // units left the next wait is 30 ms.
                timeout = (DWORD)((end - pos) / 10000);
            }
            if (stop) {
                ResetEvent(wakeEvent);
                Stop(flagsHigh_);
            }
        }
        if (state_ & YQTS_PREVIEWING) {
            // The preview port's clock is read here, not only when the host
            // asks for the position: a host that never polls still has its
            // preview end at the end.
            const LONGLONG pos = previewPosition();
            EnterCriticalSection(&posLock_);
            const LONGLONG end = preview_.end;
            LeaveCriticalSection(&posLock_);
            if (pos >= end) {
                ResetEvent(wakeEvent);
                StopPreview(previewFlags_);
            } else if ((end - pos) / 10000 < timeout) {
                // The timeout already includes the play run's remaining time, so the nearer end
                // wins: 60 ms for the play run and 25 ms for the preview give 25.
                timeout = (DWORD)((end - pos) / 10000);
            }
        }
        // The stops above call the host, which may have closed the transport from a notice.
        if (!(state_ & YQTS_OPEN))
            break;
        // A run still active keeps the thread polling; stops leave it asleep.
        if (running_ || (state_ & YQTS_PREVIEWING)) {
            // An event left signalled would end the next wait at once and make this loop spin
            // without pause.
            ResetEvent(wakeEvent);
            waitTimeout_ = timeout;
        }
    }
}

}  // namespace talunk::engine
