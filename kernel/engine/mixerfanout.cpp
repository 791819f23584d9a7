// mixerfanout.cpp - the mixer's run operations: registering the program's
// callbacks, and preparing, opening, prerolling, starting, stopping,
// seeking and looping the mix by walking the node list; the notices to the
// program and the shared play rate.
#include <windows.h>
#include "talunk/mixer.h"
#include "mixer.h"
#include "recordport.h"

namespace talunk::engine {

namespace {

// Drives the mix through its stages by walking the nodes and the record input ports, calling those
// whose state bits qualify and recording the outcome in state_. Nodes must be attached before they
// open, open before they preroll, and prerolled before they start; a stage that fails part way
// generally undoes what it had begun. Stage operations take a StageTurn, which nests, because many
// of them call one another. The loop region and the shared rate are guarded by mixerLock_, which
// is released before nodes or ports are called. The program hears of progress through notify on
// the play side and recordNotify on the record side.
constexpr DWORD kSkippedKind = 146;  // nodes of this kind take no seek or region

}  // namespace

// Calls the program's render callback with a notice instead of a block to fill: the buffer is null
// and the index is -1. The callback's answer is returned, and PrepareStreams treats a negative one
// as a refusal; with no callback the answer is 0.
LONG Mixer::notify(DWORD code, LONGLONG time)
{
    CallbackCall call(this);
    const DWORD_PTR user = call.user;
    const YQMIXERRENDERCALLBACK cb = call.callback;
    if (!cb)
        return 0;
    bool positioned = (code >= YQRC_PREPARING && code <= YQRC_LOOP) ||
                      (code >= YQRC_PREVIEWPREPARING && code <= YQRC_PREVIEWLOOP);
    // Of the preview codes tested here, YQRC_PREVIEWLOOP alone adds the 1.0 argument; the others
    // get a position and a format but 0.0.
    bool unity = (code >= YQRC_PREPARING && code <= YQRC_LOOP) || code == YQRC_PREVIEWLOOP;
    // A negative time, such as the -1 passed for "no time", leaves the position at 0 and is not
    // converted to samples.
    LONGLONG position = 0;
    if (positioned && time >= 0)
        position = timeToSamples(time, callbackFormat_.nSamplesPerSec);
    return cb(static_cast<IYQMixer*>(this), code, user, positioned ? &callbackFormat_ : nullptr, nullptr, -1,
              (DWORD)-1, unity ? 1.0 : 0.0, position, 0, nullptr, -1);
}

void Mixer::recordNotify(DWORD code)
{
    // The pointer is copied once so that the test and the call use the same value even if
    // recordCallback_ is cleared in between.
    YQMIXERRECORDCALLBACK cb = recordCallback_;
    if (cb)
        cb(static_cast<IYQMixer*>(this), code, user_, nullptr, nullptr, -1, (DWORD)-1, 0, 0);
}

// Raises a too short loop in the caller's own structure, so the nodes and the stored copy see the
// same length. With a minimum of 500, a length of 200 becomes 500, while -1 means no length was
// given and is left alone.
void Mixer::raiseLength(tPLAYREGION* region) const
{
    if (region && region->llLength != -1 && region->llLength < minLoopLength_)
        region->llLength = minLoopLength_;
}

// Merges a region into the stored one. A start, length or loop count of -1 keeps the old value,
// while the loop limit is always replaced. The sample fields are worked out from the times at the
// callback rate, so those in the incoming region are ignored. Both callers hold mixerLock_.
void Mixer::storeRegion(tPLAYREGION& to, const tPLAYREGION& from)
{
    const double rate = callbackFormat_.nSamplesPerSec;
    if (from.llStart != -1) {
        to.llStart = from.llStart;
        to.llStartSamples = timeToSamples(from.llStart, rate);
    }
    if (from.llLength != -1) {
        to.llLength = from.llLength;
        to.llLengthSamples = timeToSamples(from.llLength, rate);
    }
    to.dwLoopLimit = from.dwLoopLimit;
    if (from.lLoop != -1)
        to.lLoop = from.lLoop;
    to.dwReserved1 = 0;
}

// ---- Render callback ------------------------------------------------------------------------

HRESULT Mixer::attachBuses()
{
    for (MixerEntry* e : NodeWalk(this)) {
        DWORD kind = kindOf(e->node);
        // Preview nodes are left out here because attachPreview connects them separately.
        if (!(kind & YQNK_MIXNODE) || (kind & YQNK_PREVIEWBIT))
            continue;
        HRESULT hr = e->node->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Registers the callback, settles the mix format, attaches the nodes and then the preview. The
// format actually used is written back to the caller, so it may differ from the one passed in.
// ClearRenderCallback undoes a failure in either attach step. The result is S_FALSE when the
// layout needs no bus attachment.
HRESULT Mixer::SetRenderCallback(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!format)
        return E_POINTER;
    if (format->nChannels == 0 || format->nChannels > kMaxNodeChannels || format->nSamplesPerSec == 0)
        return E_INVALIDARG;
    // A second registration replaces the first: the nodes are attached once.
    if (state_ & (YQMX_RENDER | YQMX_ATTACHED))
        ClearRenderCallback();
    setCallback(callback, user);
    callbackFormat_ = *format;
    WAVEFORMATEX& f = callbackFormat_;
    // The mix format's tag and bits; before the program has set them the
    // caller's own stand, rather than a format of zero bits.
    if (callbackTag_)
        f.wFormatTag = (WORD)callbackTag_;
    if (callbackBits_)
        f.wBitsPerSample = (WORD)callbackBits_;
    // In this layout a node carries one bus, so the callback's channel count is the bus width and
    // not the caller's figure.
    if (layout_ == 2)
        f.nChannels = (WORD)channelsPerBus_;
    // The sizes are derived again because the channels or bits may have just changed. Two channels
    // of 16 bits give 2 * (16 / 8) = 4 bytes a frame, and at 48000 frames a second 192000 bytes a
    // second.
    f.nBlockAlign = (WORD)(f.nChannels * (f.wBitsPerSample / 8));
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    HRESULT hr = S_FALSE;
    if (layout_ <= 6) {
        hr = attachBuses();
        if (FAILED(hr)) {
            ClearRenderCallback();
            *format = callbackFormat_;
            return hr;
        }
    }
    *format = callbackFormat_;
    InterlockedOr(&state_, (LONG)YQMX_RENDER);
    // The preview port, and the preview channel of every other device port
    // that plays, render from the same callback.
    HRESULT previewHr = attachPreview();
    if (FAILED(previewHr)) {
        ClearRenderCallback();
        return previewHr;
    }
    InterlockedOr(&state_, (LONG)YQMX_ATTACHED);
    selectClockMaster();
    return hr;
}

// Detaches the preview and the nodes first, then removes the callback and waits for calls already
// inside it. The render bit is cleared after that wait. SetRenderCallback also uses this to undo a
// partial registration, so it copes with nodes that were not attached.
HRESULT Mixer::ClearRenderCallback()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    detachPreview();
    InterlockedAnd(&state_, ~(LONG)YQMX_ATTACHED);
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind != kEntryPreview && (e->state & YQNS_ATTACHED))
            e->node->DetachSource(0);
    setCallback(nullptr, 0);
    // The caller may free the callback's context once this returns.
    HRESULT hr = waitCallbackCalls();
    InterlockedAnd(&state_, ~(LONG)YQMX_RENDER);
    selectClockMaster();
    return hr;
}

// ---- Prepare and unprepare ------------------------------------------------------------------

void Mixer::unprepareNodes()
{
    // The state test makes this fit for undoing a half-finished prepare: nodes that were not
    // reached do not have the prepared bit and are passed over.
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind != kEntryPreview && (e->state & YQNS_ATTACHED) && (e->state & YQNS_PREPARED))
            e->node->Unprepare();
}

// Asks the program first, then prepares the attached nodes and waits for them to finish. A mix
// that is already prepared returns S_OK without a second notice, and its seek time stays as it
// was.
HRESULT Mixer::PrepareStreams(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_PREPARED)
        return S_OK;
    InterlockedAnd(&state_, ~(LONG)YQMX_ABORT);
    InterlockedExchange(&waitCount_, 0);
    seekTime_ = time;
    // The program can refuse here by answering below zero. Nothing has been prepared yet, so there
    // is nothing to undo and its answer becomes the result.
    LONG answer = notify(YQRC_PREPARING, time);
    if (answer < 0)
        return (HRESULT)answer;
    // The prepared bit comes first: the device ports start rendering ahead
    // while they are prepared, and the node callback renders only for a
    // prepared mix.
    InterlockedOr(&state_, (LONG)YQMX_PREPARED);
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->listKind == kEntryPreview || !(e->state & YQNS_ATTACHED) || (e->state & YQNS_PREPARED))
            continue;
        HRESULT hr = e->node->Prepare(time);
        if (FAILED(hr)) {
            unprepareNodes();
            InterlockedAnd(&state_, ~(LONG)YQMX_PREPARED);
            InterlockedExchange(&waitCount_, 0);
            return hr;
        }
    }
    // The abort bit was cleared on entry, so finding it set means it was raised while the nodes
    // were being prepared.
    if (state_ & YQMX_ABORT) {
        UnprepareStreams();
        InterlockedExchange(&waitCount_, 0);
        return E_UNEXPECTED;
    }
    if (FAILED(waitStage(kStageWaitMs))) {
        UnprepareStreams();
        return E_UNEXPECTED;
    }
    notify(YQRC_PREPARED, time);
    return S_OK;
}

HRESULT Mixer::UnprepareStreams()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_PREPARED)
        unprepareNodes();
    InterlockedAnd(&state_, ~(LONG)(YQMX_PREPARED | YQMX_ABORT));
    return S_OK;
}

// ---- Open and close -------------------------------------------------------------------------

void Mixer::closeNodes(DWORD required)
{
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind != kEntryPreview && (e->state & required) == required)
            e->node->Close();
}

// Opens the attached nodes. If the mix is already open the nodes are not opened again, but the
// clock is still selected anew and the program still gets YQRC_OPENED.
HRESULT Mixer::OpenStreams(LONGLONG value)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!(state_ & YQMX_OPEN)) {
        for (MixerEntry* e : NodeWalk(this)) {
            if (e->listKind == kEntryPreview || !(e->state & YQNS_ATTACHED))
                continue;
            HRESULT hr = e->node->Open(value);
            if (FAILED(hr)) {
                // Requiring the open bit as well limits the undo to nodes that did open.
                closeNodes(YQNS_ATTACHED | YQNS_OPEN);
                return hr;
            }
        }
    }
    // The bit must be set before the abort test, because CloseStreams closes nodes only when it
    // finds YQMX_OPEN.
    InterlockedOr(&state_, (LONG)YQMX_OPEN);
    if (state_ & YQMX_ABORT) {
        CloseStreams();
        InterlockedAnd(&state_, ~(LONG)YQMX_ABORT);
        return E_UNEXPECTED;
    }
    selectClockMaster();
    notify(YQRC_OPENED, -1);
    return S_OK;
}

// Sends YQRC_CLOSED even when the mix was not open, so the program may hear it without a matching
// YQRC_OPENED.
HRESULT Mixer::CloseStreams()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_OPEN)
        closeNodes(YQNS_ATTACHED | YQNS_OPEN);
    InterlockedAnd(&state_, ~(LONG)YQMX_OPEN);
    notify(YQRC_CLOSED, -1);
    InterlockedAnd(&state_, ~(LONG)YQMX_ABORT);
    selectClockMaster();
    return S_OK;
}

// ---- Preroll, start, stop ---------------------------------------------------------------------

void Mixer::stopNodes(DWORD anyOf)
{
    // Any one of the given bits is enough, unlike closeNodes, which wants all of them. StartPlay
    // relies on this to stop nodes that are prerolled as well as those already running.
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind != kEntryPreview && (e->state & anyOf))
            e->node->Stop();
}

// Prerolls the nodes that are both attached and open; others are skipped without an error. If one
// fails, those already prerolled are stopped again.
HRESULT Mixer::PreparePlay(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->listKind == kEntryPreview || (e->state & (YQNS_ATTACHED | YQNS_OPEN)) != (YQNS_ATTACHED | YQNS_OPEN))
            continue;
        HRESULT hr = e->node->Preroll(time);
        if (FAILED(hr)) {
            stopNodes(YQNS_PREROLLED);
            return hr;
        }
    }
    InterlockedOr(&state_, (LONG)YQMX_PREROLLED);
    InterlockedExchange(&waitCount_, 0);
    InterlockedExchange(&waitOverflow_, 0);
    return S_OK;
}

HRESULT Mixer::StartPlay(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // A node that missed any earlier stage is passed over, so a start without a preroll starts no
    // nodes yet still returns S_OK.
    const DWORD need = YQNS_ATTACHED | YQNS_OPEN | YQNS_PREROLLED;
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->listKind == kEntryPreview || (e->state & need) != need)
            continue;
        HRESULT hr = e->node->Start(time);
        if (FAILED(hr)) {
            stopNodes(YQNS_PREROLLED | YQNS_RUNNING);
            return hr;
        }
    }
    InterlockedOr(&state_, (LONG)YQMX_PLAYING);
    return S_OK;
}

// Stops prerolled as well as running nodes, so it also serves to cancel a preroll, as
// PreparePlayRecord and PreparePlayMonitor use it.
HRESULT Mixer::StopPlay()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind != kEntryPreview && (e->state & YQNS_ATTACHED) &&
            (e->state & (YQNS_PREROLLED | YQNS_RUNNING)))
            e->node->Stop();
    // The stop goes on after a time-out; the node that did not stop is reported.
    HRESULT waited = waitStage(kStageWaitMs);
    if (FAILED(waited))
        reportEngineFailure(waited, "mixer: a node did not finish its stop in time; the stop went on");
    InterlockedAnd(&state_, ~(LONG)(YQMX_PREROLLED | YQMX_PLAYING));
    EnterCriticalSection(&mixerLock_);
    // Zero means no cycle of blocks is under way, so the next SetPlayRate takes effect at once
    // instead of being staged.
    rateCycle_ = 0;
    LeaveCriticalSection(&mixerLock_);
    notify(YQRC_STOPPED, -1);
    return S_OK;
}

// ---- Seek, region, invalidation ----------------------------------------------------------------

HRESULT Mixer::UpdatePlay(LONGLONG time, LONGLONG end, tPLAYREGION* region)
{
    // A time of -1 means the position stays and just the end or the region changes. Any other time
    // stops the mix, seeks, prerolls and starts it again, and this start happens whether or not
    // the mix was playing before.
    const bool moving = time != -1;
    // A move is a stage operation; a change of the end or the region alone
    // is not (the render callback may make it).
    StageTurn turn(moving ? this : nullptr);
    if (moving && !turn.held())
        return E_UNEXPECTED;
    // Read before the stop, since StopMonitor clears the bit and the restart below needs to know
    // whether to bring monitoring back.
    const bool monitoring = (state_ & YQMX_MONITORING) != 0;
    if (moving) {
        StopPlay();
        if (monitoring) {
            DWORD n = 0;
            StopMonitor(&n);
        }
    }
    raiseLength(region);
    for (MixerEntry* e : NodeWalk(this))
        if ((e->state & YQNS_OPEN) && kindOf(e->node) != kSkippedKind)
            e->node->Seek(time, end, region);
    if (region) {
        EnterCriticalSection(&mixerLock_);
        storeRegion(loop_, *region);
        LeaveCriticalSection(&mixerLock_);
    }
    if (!moving)
        return S_OK;
    // The new position is stored and announced before the preroll, so the program knows of the
    // move before the nodes are asked to start from it.
    seekTime_ = time;
    notify(YQRC_MOVED, time);
    HRESULT hr = PreparePlay(time);
    if (FAILED(hr))
        return hr;
    if (monitoring)
        PrepareMonitor();
    hr = StartPlay(time);
    if (FAILED(hr)) {
        StopPlay();
        return hr;
    }
    if (monitoring) {
        DWORD n = 0;
        StartMonitor(&n);
    }
    return S_OK;
}

HRESULT Mixer::SetLoop(LONGLONG value, tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    // The mixer lock guards the mixer's own copy only: the nodes are called
    // outside it, so a render callback that sets the loop meets no lock that
    // this call holds.
    raiseLength(region);
    {
        Lock lock(mixerLock_);
        storeRegion(loop_, *region);
    }
    for (MixerEntry* e : NodeWalk(this))
        if ((e->state & YQNS_ATTACHED) && kindOf(e->node) != kSkippedKind)
            e->node->SetRegion(value, region);
    notify(YQRC_LOOP, value);
    // Reaches running device ports, and has no effect unless the mix is prepared.
    Invalidate(-1, (DWORD)-1, (DWORD)-1);
    return S_OK;
}

HRESULT Mixer::GetLoop(tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    EnterCriticalSection(&mixerLock_);
    *region = loop_;
    LeaveCriticalSection(&mixerLock_);
    // The lock is no longer needed here: this touches the caller's copy, not loop_.
    region->dwReserved1 = 0;
    return S_OK;
}

HRESULT Mixer::Invalidate(LONGLONG time, DWORD value1, DWORD value2)
{
    if (!(state_ & YQMX_PREPARED))
        return S_OK;
    for (MixerEntry* e : NodeWalk(this))
        if ((e->state & YQNS_RUNNING) && isDevicePort(e->node))
            e->node->Invalidate(time, value1, value2);
    return S_OK;
}

// Aims at one node when both kind and index are given and the mixer has no aux or effect nodes;
// otherwise it falls back to invalidating all running device ports. The mix-node bit is masked
// off, so callers pass the kind without it. A search that finds no match returns E_NOINTERFACE.
HRESULT Mixer::InvalidateNode(LONG kind, LONG index, LONGLONG time, DWORD value1, DWORD value2)
{
    if (kind != -1 && index != -1 && auxCount_ == 0 && effectCount_ == 0) {
        for (MixerEntry* e : NodeWalk(this)) {
            if ((LONG)(kindOf(e->node) & ~(DWORD)YQNK_MIXNODE) == kind && propertyOf(e->node, YQNP_INDEX) == index)
                return e->node->Invalidate(time, value1, value2);
        }
        return E_NOINTERFACE;
    }
    return Invalidate(time, value1, value2);
}

// ---- Rate and direction ----------------------------------------------------------------------

HRESULT Mixer::SetPlayRate(double rate, DWORD value)
{
    LONG ports = ratePorts();
    const bool started = (state_ & YQMX_PLAYING) != 0;
    EnterCriticalSection(&mixerLock_);
    // With three ports, a rateCycle_ of 1 or 2 means some ports have taken the current rate and
    // some have not, so the new rate is staged to keep them equal. At 0 or 3 no cycle is half
    // done, and it applies at once.
    if (started && rateCycle_ != 0 && rateCycle_ != ports) {
        stagedRate_ = rate;  // taken at the start of the next cycle of blocks
    } else {
        rate_ = stagedRate_ = rate;
        rateCycle_ = started ? ports : 0;
    }
    LeaveCriticalSection(&mixerLock_);
    // The ports are called outside the mixer lock; ports that share the rate
    // take it together at the start of a cycle of blocks (rateShare).
    HRESULT hr = S_OK;
    for (MixerEntry* e : NodeWalk(this))
        if ((e->state & (YQNS_ATTACHED | YQNS_HASINPUTS | YQNS_PVATTACHED)) && isDevicePort(e->node))
            hr = e->node->SetPlayRate(rate, value);
    return hr;
}

HRESULT Mixer::SetReverse(BOOL reverse)
{
    reverse_ = reverse;
    for (MixerEntry* e : NodeWalk(this))
        if ((e->state & (YQNS_ATTACHED | YQNS_HASINPUTS)) && isDevicePort(e->node))
            e->node->SetReverse(reverse);
    return E_NOTIMPL;
}

// ---- Record side -----------------------------------------------------------------------------
// The record input ports, walked in their list's order.  A port's state
// bits: attached to the record path, open for recording, monitoring.

LONG CALLBACK Mixer::recordTrampoline(IHardwareMixer* port, DWORD code, void* context, void* frames, DWORD flags,
                                      LONGLONG position, LONG count, LONG)
{
    // The context is the mixer that SetRecordCallback passed to AttachRecord; it carries the
    // member callback through a static function.
    Mixer* mixer = static_cast<Mixer*>(context);
    YQMIXERRECORDCALLBACK cb = mixer ? mixer->recordCallback_ : nullptr;
    if (!cb)
        return -1;
    // Monitor calls are answered here and do not reach the program.
    if (code == YQRPC_MONITOR)
        return 0;
    // The index starts at -1, so a port that leaves it unset is reported as having no index.
    DWORD index = (DWORD)-1;
    port->GetProperty(YQNP_INDEX, &index);
    WAVEFORMATEX format{};
    port->GetRecordFormat(&format);
    return cb(static_cast<IYQMixer*>(mixer), code, mixer->user_, &format, frames, (LONG)index, flags, position, count);
}

// Attaches the input ports to the record path through recordTrampoline. The last argument is not
// read; the callback is given user_. A port that fails to attach makes the whole registration be
// cleared.
HRESULT Mixer::SetRecordCallback(YQMIXERRECORDCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!format)
        return E_POINTER;
    recordCallback_ = callback;
    recordFormat_ = *format;
    recordFormat_.cbSize = 0;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        DWORD kind = 0;
        inputPorts_[i]->GetProperty(YQNP_KIND, &kind);
        if (!(kind & YQNK_INPUTCLASS))
            continue;
        HRESULT hr = inputPorts_[i]->AttachRecord(&recordFormat_, &Mixer::recordTrampoline, this);
        if (FAILED(hr)) {
            ClearRecordCallback();
            return hr;
        }
    }
    InterlockedOr(&state_, (LONG)YQMX_RECORDCB);
    return S_OK;
}

HRESULT Mixer::ClearRecordCallback()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    for (DWORD i = 0; i < inputPortCount_; ++i)
        if (inputPorts_[i]->portState() & YQRPS_ATTACHED)
            inputPorts_[i]->DetachRecord();
    // Cleared after the ports are detached, so a block that arrives during the detach still finds
    // its callback.
    recordCallback_ = nullptr;
    InterlockedAnd(&state_, ~(LONG)YQMX_RECORDCB);
    return S_OK;
}

HRESULT Mixer::OpenRecordPorts(BOOL monitor)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // An input that went away aborted the last run; a new open starts
    // afresh unless the play side is under way.
    if (!(state_ & (YQMX_PREPARED | YQMX_OPEN)))
        InterlockedAnd(&state_, ~(LONG)YQMX_ABORT);
    DWORD opened = 0;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        DWORD kind = 0;
        p->GetProperty(YQNP_KIND, &kind);
        if (!(p->portState() & YQRPS_ATTACHED) || !(kind & YQNK_INPUTCLASS))
            continue;
        HRESULT hr = p->OpenRecord(monitor);
        if (FAILED(hr)) {
            CloseRecordPorts();
            return hr;
        }
        // A port may succeed with a code other than S_OK; it is then not counted, and if no port
        // counts, the inputs-open bit stays off.
        if (hr == S_OK)
            ++opened;
    }
    if (opened)
        InterlockedOr(&state_, (LONG)YQMX_INPUTSOPEN);
    selectClockMaster();
    recordNotify(2);
    return S_OK;
}

// Carries on past a port that fails, so the rest are still closed. The last failure is returned,
// and in that case the program gets no notice.
HRESULT Mixer::CloseRecordPorts()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    HRESULT result = S_OK;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & (YQRPS_OPEN | YQRPS_MONITOR)))
            continue;
        HRESULT hr = p->CloseRecord(0);
        if (FAILED(hr))
            result = hr;
    }
    InterlockedAnd(&state_, ~(LONG)YQMX_INPUTSOPEN);
    selectClockMaster();
    if (FAILED(result))
        return result;
    recordNotify(0);
    return S_OK;
}

HRESULT Mixer::StartRecord(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    bool any = false;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & YQRPS_OPEN))
            continue;
        any = true;
        HRESULT hr = p->StartStream(time);
        if (hr != S_OK)
            return hr;
    }
    // With no port open there is nothing to record: the answer is S_FALSE and the recording bit
    // stays clear.
    if (!any)
        return S_FALSE;
    InterlockedOr(&state_, (LONG)YQMX_RECORDING);
    return S_OK;
}

HRESULT Mixer::StopRecord()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & YQRPS_OPEN))
            continue;
        HRESULT hr = p->StopStream();
        if (FAILED(hr))
            return hr;
    }
    // The notice goes out before the bit is cleared, so a callback that looks at the mixer still
    // finds it recording. StopPlay does it the other way round.
    recordNotify(1);
    InterlockedAnd(&state_, ~(LONG)YQMX_RECORDING);
    return S_OK;
}

HRESULT Mixer::PrepareRecord(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // S_FALSE stands when no port is open. PreparePlayRecord tests with FAILED, so it accepts this
    // and goes on with the play side alone.
    HRESULT last = S_FALSE;
    for (DWORD i = 0; i < inputPortCount_; ++i)
        if (inputPorts_[i]->portState() & YQRPS_OPEN)
            last = inputPorts_[i]->SeekStream(time);
    return last;
}

HRESULT Mixer::StartMonitor(DWORD* count)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    DWORD n = 0;
    HRESULT last = S_FALSE;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & YQRPS_OPEN))
            continue;
        last = p->StartMonitor();
        if (last == S_OK)
            ++n;
    }
    if (last == S_OK)
        InterlockedOr(&state_, (LONG)YQMX_MONITORING);
    if (count)
        *count = n;
    return S_OK;
}

HRESULT Mixer::StopMonitor(DWORD* count)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    DWORD n = 0;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & YQRPS_MONITOR))
            continue;
        HRESULT hr = p->StopMonitor();
        if (FAILED(hr)) {
            // The count covers ports stopped before the failure: if the third of three fails, the
            // caller reads 2.
            if (count)
                *count = n;
            return hr;
        }
        ++n;
    }
    if (count)
        *count = n;
    recordNotify(1);
    InterlockedAnd(&state_, ~(LONG)YQMX_MONITORING);
    return S_OK;
}

// Seeks the open ports to 0 ahead of monitoring. The result is S_OK if at least one port answered
// S_OK and S_FALSE if none did; a failure stops the monitoring and is returned.
HRESULT Mixer::PrepareMonitor()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    bool answered = false;
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        RecordPort* p = inputPorts_[i];
        if (!(p->portState() & YQRPS_OPEN))
            continue;
        HRESULT hr = p->SeekStream(0);
        if (FAILED(hr)) {
            DWORD n = 0;
            StopMonitor(&n);
            return hr;
        }
        answered = answered || hr == S_OK;
    }
    return answered ? S_OK : S_FALSE;
}

// The turn taken here spans both halves, and the nested calls take their own inside it. Play
// starts first, and if that fails recording is not attempted.
HRESULT Mixer::StartPlayRecord(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    HRESULT hr = StartPlay(time);
    if (FAILED(hr))
        return hr;
    return StartRecord(time);
}

HRESULT Mixer::StopPlayRecord()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // The play result is dropped so that the record side is stopped in either case.
    StopPlay();
    return StopRecord();
}

HRESULT Mixer::PreparePlayRecord(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    HRESULT hr = PreparePlay(time);
    if (FAILED(hr))
        return hr;
    HRESULT r = PrepareRecord(time);
    if (FAILED(r)) {
        // The nodes are already prerolled at this point, so they are stopped to avoid leaving half
        // of the pair ready.
        StopPlay();
        return r;
    }
    // Returns the play side's result, so a record answer of S_FALSE for "no open port" does not
    // reach the caller.
    return hr;
}

HRESULT Mixer::StartPlayMonitor(LONGLONG time, DWORD* count)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    HRESULT hr = StartPlay(time);
    if (FAILED(hr))
        return hr;
    // The count is written by StartMonitor, so it is left untouched when the play side fails
    // first.
    return StartMonitor(count);
}

HRESULT Mixer::StopPlayMonitor(DWORD* count)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    StopPlay();
    return StopMonitor(count);
}

// Prerolls the play side and then seeks the monitored inputs. PrepareMonitor stops its own side
// when it fails, which leaves just the preroll to cancel here.
HRESULT Mixer::PreparePlayMonitor(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    HRESULT hr = PreparePlay(time);
    if (FAILED(hr))
        return hr;
    HRESULT r = PrepareMonitor();
    if (FAILED(r)) {
        StopPlay();
        return r;
    }
    return hr;
}

}  // namespace talunk::engine
