// mixerpreview.cpp - the mixer's preview side: the preview port that
// SetPreviewOutput makes and binds, and the preview stages.  Each stage runs
// on the preview port (the preview channel of its device port) and on the
// preview channel of every other device port that carries the preview, so
// that the preview sounds on every output that plays.  The preview port is
// left out of the play fan-out (mixerfanout.cpp).
#include <windows.h>
#include "talunk/mixer.h"
#include "mixer.h"
#include "previewport.h"

namespace talunk::engine {

namespace {

// Runs a preview channel step on every device port other than the preview
// port's own whose entry shows all the state bits asked for; the first
// failure ends the walk and is returned.
template <class Step>
HRESULT eachPreviewChannel(const Mixer* mixer, DevicePort* own, DWORD need, Step step)
{
    // S_OK stands when no entry qualifies, so a mixer with only the preview port's own device port
    // counts as a success.
    HRESULT last = S_OK;
    for (MixerEntry* e : NodeWalk(mixer)) {
        // The state test needs every bit of the mask at once, so a caller that accepts either of
        // two bits has to test them inside its step, as StopPreview does. The kind test also
        // guards the downcast below.
        if (e->listKind != kEntryDevicePort || e->node == own || (e->state & need) != need)
            continue;
        last = step(static_cast<DevicePort*>(e->node));
        // Steps that undo something return S_OK whatever happens, so that this exit cannot leave
        // later ports untouched. Steps that build something return their real result and stop
        // here.
        if (FAILED(last))
            return last;
    }
    return last;
}

}  // namespace

DevicePort* Mixer::previewDevicePort() const
{
    // Null until SetPreviewOutput has made the preview port. The walks pass this result as the
    // port to leave out, because the preview port drives that channel itself.
    return previewPort_ ? previewPort_->devicePort() : nullptr;
}

BOOL Mixer::hasPreviewOn(MixerNode* devicePort)
{
    // The cast brings both sides to the same base pointer before they are compared. A null
    // argument gives FALSE even when the preview port has no device port.
    return previewPort_ && devicePort && static_cast<MixerNode*>(previewPort_->devicePort()) == devicePort;
}

HRESULT Mixer::attachPreview()
{
    if (!previewPort_)
        return S_OK;
    HRESULT hr = previewPort_->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
    if (FAILED(hr))
        return hr;
    // Only ports that already have inputs are attached. Later walks find them by YQNS_PVATTACHED,
    // so a port passed over here takes no part in preparing the preview.
    return eachPreviewChannel(this, previewDevicePort(), YQNS_HASINPUTS, [&](DevicePort* port) {
        return port->previewAttach(&callbackFormat_, &Mixer::nodeCallback, this);
    });
}

void Mixer::detachPreview()
{
    if (!previewPort_)
        return;
    // A preview still in play ends with its channels' detach.
    const bool playing = (state_ & YQMX_PREVIEWING) != 0;
    // The preview port is detached first, then the channels on the other ports that show
    // YQNS_PVATTACHED.
    previewPort_->DetachSource(0);
    eachPreviewChannel(this, previewDevicePort(), YQNS_PVATTACHED, [](DevicePort* port) {
        port->previewDetach();
        return S_OK;
    });
    // All four stage bits go together, since no stage outlives the attachment. That is why playing
    // was read beforehand, and why the stop notice goes out only after the bits are clear.
    InterlockedAnd(&state_, ~(LONG)(YQMX_PREVIEWPREP | YQMX_PREVIEWOPEN | YQMX_PREVIEWROLLED | YQMX_PREVIEWING));
    if (playing)
        notify(YQRC_PREVIEWSTOPPED, -1);
}

HRESULT Mixer::SetPreviewOutput(LONG devicePortId)
{
    // The turn is held for the whole rebind, so the detach, bind and attach below form one stage
    // operation. Without the turn nothing has been changed yet.
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    MixerEntry* target = nodes_ ? findById(devicePortId) : nullptr;
    // Only an output device port can carry the preview.
    if (!target || target->listKind != kEntryDevicePort)
        return E_FAIL;
    DevicePort* port = static_cast<DevicePort*>(target->node);
    // Read once, before anything is detached. It decides both whether the old binding is taken
    // down and whether the new one is attached at the end.
    const bool attached = (state_ & YQMX_ATTACHED) != 0;
    bool made = false;
    if (previewPort_) {
        // This has to come before bindTo. The walk in detachPreview leaves out the device port the
        // preview is bound to now, and after a rebind it would leave out the new one instead.
        if (attached)
            detachPreview();
    } else {
        PreviewPort* preview = nullptr;
        HRESULT hr = PreviewPort_Create(this, &preview);
        if (FAILED(hr))
            return hr;
        const LONG id = takeNodeId();
        preview->SetProperty(YQNP_ID, &id);
        // The entry is not appended yet, so the count is one short: with 5 nodes the preview port
        // gets number 6.
        const LONG number = (LONG)nodeCount_ + 1;
        preview->SetProperty(YQNP_INDEX, &number);
        hr = appendEntry(preview, kEntryPreview, kEntryMade);
        if (FAILED(hr)) {
            // The entry list did not take the node, so it is destroyed here. previewPort_ is still
            // null, and a later call starts over with a new port.
            preview->Destroy(1);
            return hr;
        }
        previewPort_ = preview;
        made = true;
    }
    HRESULT hr = previewPort_->bindTo(port);
    if (FAILED(hr))
        return hr;
    if (attached) {
        // Attached only after the bind, so that the walk leaves out the new device port and takes
        // in the one the preview has just left.
        hr = attachPreview();
        if (FAILED(hr))
            return hr;
    }
    // S_OK tells of a newly made preview port, S_FALSE of an existing one that was bound again.
    // The busy exit above also gives S_FALSE, with nothing changed.
    return made ? S_OK : S_FALSE;
}

// ---- Stages ---------------------------------------------------------------------------------

HRESULT Mixer::PreparePreviewPort(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!previewPort_)
        return S_OK;
    // An abort that ended the last preview is over.
    if (!(state_ & (YQMX_PREPARED | YQMX_OPEN)))
        InterlockedAnd(&state_, ~(LONG)YQMX_ABORT);
    notify(YQRC_PREVIEWPREPARING, time);
    HRESULT hr = previewPort_->Prepare(time);
    // The other channels are prepared only once the preview port itself is. The first failure,
    // from either side, leads to the common undo below.
    if (SUCCEEDED(hr))
        hr = eachPreviewChannel(this, previewDevicePort(), YQNS_PVATTACHED,
                                [&](DevicePort* port) { return port->previewPrepare(time); });
    if (FAILED(hr)) {
        previewPort_->Unprepare();
        // Asking for YQNS_PVPREPARED limits the undo to channels that got that far. The walk above
        // may have ended halfway, with later ports never prepared.
        eachPreviewChannel(this, previewDevicePort(), YQNS_PVPREPARED, [](DevicePort* port) {
            port->previewUnprepare();
            return S_OK;
        });
        return hr;
    }
    previewPosition_ = time;
    // Set only when every channel is prepared, and before the notice, so a listener that reads the
    // state finds the stage complete.
    InterlockedOr(&state_, (LONG)YQMX_PREVIEWPREP);
    notify(YQRC_PREVIEWPREPARED, time);
    return S_OK;
}

HRESULT Mixer::UnpreparePreviewPort()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // Nothing prepared is a success, so the call can be repeated.
    if (!(state_ & YQMX_PREVIEWPREP) || !previewPort_)
        return S_OK;
    previewPort_->Unprepare();
    eachPreviewChannel(this, previewDevicePort(), YQNS_PVPREPARED, [](DevicePort* port) {
        port->previewUnprepare();
        return S_OK;
    });
    InterlockedAnd(&state_, ~(LONG)YQMX_PREVIEWPREP);
    return S_OK;
}

HRESULT Mixer::OpenPreview(LONGLONG value)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // Opening without a prepared preview does nothing and reports S_OK, whereas PreparePreview and
    // StartPreview answer a missing open with E_FAIL.
    if (!(state_ & YQMX_PREVIEWPREP) || !previewPort_)
        return S_OK;
    HRESULT hr = previewPort_->Open(value);
    if (SUCCEEDED(hr))
        hr = eachPreviewChannel(this, previewDevicePort(), YQNS_PVPREPARED,
                                [](DevicePort* port) { return port->previewOpen(); });
    if (FAILED(hr)) {
        // ClosePreview does not ask for YQMX_PREVIEWOPEN, which is not set yet at this point, so
        // it can take back a partial open. It takes a StageTurn of its own inside the one held
        // here.
        ClosePreview();
        return hr;
    }
    InterlockedOr(&state_, (LONG)YQMX_PREVIEWOPEN);
    notify(YQRC_PREVIEWOPENED, -1);
    return S_OK;
}

HRESULT Mixer::ClosePreview()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!previewPort_)
        return S_OK;
    previewPort_->Close();
    eachPreviewChannel(this, previewDevicePort(), YQNS_PVOPEN, [](DevicePort* port) {
        port->previewClose();
        return S_OK;
    });
    InterlockedAnd(&state_, ~(LONG)YQMX_PREVIEWOPEN);
    notify(YQRC_PREVIEWCLOSED, -1);
    return S_OK;
}

HRESULT Mixer::PreparePreview(LONGLONG)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // Prerolling needs the open stage. The time argument is not used: the channels roll from the
    // position they were prepared at or last moved to.
    if (!(state_ & YQMX_PREVIEWOPEN) || !previewPort_)
        return E_FAIL;
    HRESULT hr = previewPort_->Preroll(-1);
    if (SUCCEEDED(hr))
        hr = eachPreviewChannel(this, previewDevicePort(), YQNS_PVOPEN,
                                [](DevicePort* port) { return port->previewPreroll(); });
    if (FAILED(hr))
        return hr;
    InterlockedOr(&state_, (LONG)YQMX_PREVIEWROLLED);
    return S_OK;
}

HRESULT Mixer::StartPreview(LONGLONG time)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // Only the open stage is asked for; YQMX_PREVIEWROLLED is not checked here.
    if (!(state_ & YQMX_PREVIEWOPEN) || !previewPort_)
        return E_FAIL;
    HRESULT hr = previewPort_->Start(time);
    if (SUCCEEDED(hr))
        hr = eachPreviewChannel(this, previewDevicePort(), YQNS_PVOPEN,
                                [](DevicePort* port) { return port->previewStart(); });
    if (FAILED(hr))
        return hr;
    InterlockedOr(&state_, (LONG)YQMX_PREVIEWING);
    return S_OK;
}

HRESULT Mixer::StopPreview()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!(state_ & YQMX_PREVIEWING) || !previewPort_)
        return E_FAIL;
    // Each channel's stop ends only once its device has stopped (bounded),
    // or at once where the device plays on for its port.
    HRESULT hr = previewPort_->Stop();
    // The walk can only demand all bits of a mask, so the choice between prerolled and running is
    // made in the step. The state is read per port, since some may have prerolled without
    // starting.
    eachPreviewChannel(this, previewDevicePort(), YQNS_PVATTACHED, [](DevicePort* port) {
        if (port->nodeState() & (YQNS_PVPREROLLED | YQNS_PVRUNNING))
            port->previewStop();
        return S_OK;
    });
    InterlockedAnd(&state_, ~(LONG)(YQMX_PREVIEWROLLED | YQMX_PREVIEWING));
    notify(YQRC_PREVIEWSTOPPED, -1);
    // Any success code becomes a plain S_OK, while a failure of the preview port is passed on
    // after the other channels have been stopped and the state bits cleared.
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT Mixer::UpdatePreview(LONGLONG time, LONGLONG end, tPLAYREGION* region)
{
    if (!previewPort_)
        return E_FAIL;
    raiseLength(region);
    // A time of -1 keeps the position and hands on only the end and the region. It needs no stage
    // turn and does not interrupt a preview in play.
    if (time == -1) {
        if (state_ & YQMX_PREVIEWPREP)
            previewPort_->Seek(-1, end, region);
        return S_OK;
    }
    // A move is a stage operation.
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // Remembered here because StopPreview clears YQMX_PREVIEWING, and the tail of this method
    // needs to know whether to start again.
    const bool wasPlaying = (state_ & YQMX_PREVIEWING) != 0;
    if (wasPlaying)
        StopPreview();
    if (state_ & YQMX_PREVIEWPREP) {
        previewPort_->Seek(time, end, region);
        eachPreviewChannel(this, previewDevicePort(), YQNS_PVPREPARED, [&](DevicePort* port) {
            return port->previewSeek(time, end, region);
        });
    }
    // Kept even when nothing is prepared, so the mixer still records and announces the move.
    previewPosition_ = time;
    notify(YQRC_PREVIEWMOVED, time);
    if (!wasPlaying)
        return S_OK;
    // The stop dropped the preroll as well, so a preview that was playing is rolled again from the
    // new position before it starts.
    HRESULT hr = PreparePreview(time);
    if (SUCCEEDED(hr))
        hr = StartPreview(time);
    if (FAILED(hr))
        StopPreview();
    return hr;
}

HRESULT Mixer::SetPreviewEndPosition(LONGLONG time)
{
    if (!previewPort_)
        return S_OK;
    HRESULT hr = previewPort_->SetEndTime(time);
    // The other channels get the end time even if the preview port refused it. When both fail, the
    // preview port's error is the one returned.
    HRESULT others = eachPreviewChannel(this, previewDevicePort(), YQNS_PVATTACHED,
                                        [&](DevicePort* port) { return port->previewSetEndTime(time); });
    return FAILED(hr) ? hr : others;
}

HRESULT Mixer::GetPreviewEndPosition(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = -1;
    // The result is already -1 here, so a caller that ignores E_FAIL does not read an old value.
    if (!previewPort_)
        return E_FAIL;
    return previewPort_->GetEndTime(time);
}

HRESULT Mixer::SetPreviewLoop(LONGLONG value, tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    if (!previewPort_)
        return E_FAIL;
    // Done before the region is stored or passed on, so the mixer's copy and the nodes work from
    // the same adjusted region.
    raiseLength(region);
    // The mixer's copy is kept under its lock; the nodes are called outside it.
    {
        Lock lock(mixerLock_);
        storeRegion(previewLoop_, *region);
    }
    HRESULT hr = previewPort_->SetRegion(value, region);
    eachPreviewChannel(this, previewDevicePort(), YQNS_PVATTACHED,
                       [&](DevicePort* port) { return port->previewSetRegion(value, region); });
    notify(YQRC_PREVIEWLOOP, value);
    return hr;
}

HRESULT Mixer::GetPreviewLoop(tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    // The lock pairs with the one in SetPreviewLoop, so a reader cannot get half of an old region
    // and half of a new one. No preview port is needed to read the loop.
    Lock lock(mixerLock_);
    *region = previewLoop_;
    region->dwReserved1 = 0;
    return S_OK;
}

}  // namespace talunk::engine
