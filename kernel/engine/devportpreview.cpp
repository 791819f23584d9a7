// devportpreview.cpp - the preview channel of an output device port: a
// second stream, lent by the bound preview port, that plays on the port's
// device beside the port's own playback.  Both share one device stream, one
// render thread and one device start: whichever is prerolled first cues the
// device, whichever starts second joins the running device, whichever stops
// first while the other plays only leaves the ring, and the device stream
// stays open while either holds it.  The preview has its own clock, loop
// region, end and meter ring; it follows the port's play rate and direction.
// The render side (the preview's block, the join) is in devportengine.cpp.
#include "devport.h"

#include <math.h>

#include "talunk/debug.h"

namespace talunk::engine {

namespace {

constexpr DWORD kPreviewMeterEntries = 1024;
constexpr DWORD kPreviewStages = YQNS_PVPREROLLED | YQNS_PVRUNNING;

// A bounded wait of a preview stage on the render thread.
HRESULT waitStageEvent(HANDLE event)
{
    if (!event)
        return S_OK;
    return WaitForSingleObject(event, DevicePort::kWaitLimitMs) == WAIT_OBJECT_0 ? S_OK : E_UNEXPECTED;
}

}  // namespace

double DevicePort::previewRate() const
{
    return (double)(format_.nSamplesPerSec ? format_.nSamplesPerSec : deviceFormat_.nSamplesPerSec);
}

// Called with the pass and node locks held (or before the render thread exists).
void DevicePort::resetPreviewClock(LONGLONG sample)
{
    preview_.startSample_ = previewClock_.render = preview_.currentSample_ = sample;
    previewClock_.deviceBase = 0;
    preview_.rendered_ = 0;
    previewClock_.regionCountdown = 0;
    previewClock_.discontinuity = TRUE;
}

HRESULT DevicePort::previewBind(BOOL bind, MixerNode* previewPort)
{
    if (!bind) {
        // A preview still in play on this port is taken down first, so that
        // no render pass calls a render source that has gone.
        previewDetach();
        {
            Lock pass(passLock_);
            Lock lock(nodeLock_);
            previewPort_ = nullptr;
            preview_.callback_ = nullptr;
            preview_.callbackContext_ = nullptr;
        }
        previewMeter_.free();
        return S_FALSE;
    }
    if (previewPort_ && previewPort_ != previewPort)
        previewDetach();
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        previewGains_[0] = previewGains_[1] = 1.0;
        previewMute_ = FALSE;
        preview_.callback_ = nullptr;
        preview_.callbackContext_ = nullptr;
        resetPreviewClock(0);
        previewPort_ = previewPort;
    }
    return previewMeter_.build(kPreviewMeterEntries);
}

HRESULT DevicePort::previewAttach(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context)
{
    if (!format)
        return E_POINTER;
    WAVEFORMATEX working{};
    if (!takeFormat(working, format))
        return E_INVALIDARG;
    if (state_ & YQNS_PVATTACHED)
        previewDetach();
    if (attachCount_ > 0 && offline_)
        return E_UNEXPECTED;   // the port renders to a stream: no device to share
    // The preview and the port play one format: the first attachment sets it.
    const WAVEFORMATEX before = format_;
    if (attachCount_ == 0) {
        format_ = working;
        if (endTime_ >= 0)
            endSample_ = timeToSamples(endTime_, format_.nSamplesPerSec);
    } else if (working.nSamplesPerSec != format_.nSamplesPerSec || working.nChannels != format_.nChannels ||
               working.wBitsPerSample != format_.wBitsPerSample || working.wFormatTag != format_.wFormatTag) {
        return E_INVALIDARG;
    }
    HRESULT hr = DoAttach(FALSE, FALSE);
    if (FAILED(hr)) {
        if (attachCount_ == 0)
            format_ = before;
        return hr;
    }
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        preview_.callback_ = callback;
        preview_.callbackContext_ = context;
        resetPreviewClock(0);
        if (preview_.endTime_ >= 0)
            preview_.endSample_ = timeToSamples(preview_.endTime_, previewRate());
    }
    changeState(YQNS_PVATTACHED, YQNS_ENDREACHED | YQNS_BIT15);
    return S_OK;
}

HRESULT DevicePort::previewDetach()
{
    if (!(state_ & YQNS_PVATTACHED))
        return S_OK;
    // Whatever stage the preview is in is left on the way out.
    if (state_ & kPreviewStages)
        previewStop();
    if (state_ & YQNS_PVOPEN)
        previewClose();
    if (state_ & YQNS_PVPREPARED)
        previewUnprepare();
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        preview_.callback_ = nullptr;
        preview_.callbackContext_ = nullptr;
        resetPreviewClock(0);
    }
    changeState(0, YQNS_PVATTACHED | YQNS_PVSTOPPED);
    return DoDetach(FALSE, 0);
}

HRESULT DevicePort::previewPrepare(LONGLONG time)
{
    if (!(state_ & YQNS_PVATTACHED))
        return E_UNEXPECTED;
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        if (time != -1)
            resetPreviewClock(timeToSamples(time < 0 ? 0 : time, previewRate()));
        previewClock_.idle = FALSE;
    }
    // Unless the port itself plays, the render thread prefills the ring
    // again, now with the preview in it.
    const bool refill = block_ && !portRunsDevice();
    if (refill)
        ResetEvent(events_[EvPrefillDone]);
    if (previewPort_)
        previewMeter_.enable(TRUE);
    {
        // A render source that failed before is given its chance again,
        // unless the port's own run is the one that aborted.
        Lock transport(transportLock_);
        const DWORD clear = prepared_ ? 0 : YQNS_ABORT;
        changeState(YQNS_PVPREPARED, YQNS_ENDREACHED | YQNS_BIT15 | YQNS_PVSTOPPED | clear);
    }
    if (!refill)
        return S_OK;
    releaseRender();
    HRESULT hr = waitStageEvent(events_[EvPrefillDone]);
    if (FAILED(hr))
        YqDebugString("device port: the preview's prefill did not end within 20 s", TRUE, YQDEBUG_TARGET_LOG);
    return hr;
}

HRESULT DevicePort::previewUnprepare()
{
    if ((state_ & (YQNS_PVATTACHED | YQNS_PVPREPARED)) != (YQNS_PVATTACHED | YQNS_PVPREPARED))
        return E_UNEXPECTED;
    {
        Lock transport(transportLock_);
        changeState(0, YQNS_PVPREPARED);
    }
    previewMeter_.enable(FALSE);
    if (prepared_ || (state_ & (YQNS_PREPARED | YQNS_UPPREPARED)) || !block_ || offline_)
        return S_OK;
    holdRender();
    return waitReady();
}

HRESULT DevicePort::previewOpen()
{
    HRESULT hr = streamOpen(FALSE);
    if (FAILED(hr))
        return hr;
    changeState(YQNS_PVOPEN, 0);
    return S_OK;
}

HRESULT DevicePort::previewClose()
{
    changeState(0, YQNS_PVOPEN);
    if (!(state_ & YQNS_OPEN) && openCount_ == 0) {
        HRESULT hr = streamClose(FALSE);
        if (FAILED(hr))
            return hr;
    }
    Lock pass(passLock_);
    Lock lock(nodeLock_);
    previewClock_.deviceBase = 0;
    previewClock_.regionCountdown = 0;
    return S_OK;
}

HRESULT DevicePort::previewPreroll()
{
    if (!device_)
        return E_UNEXPECTED;
    changeState(YQNS_PVPREROLLED, 0);
    if (portRunsDevice()) {
        // The device plays for the port already: the preview joins it at its start.
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        previewClock_.idle = TRUE;
        return S_OK;
    }
    InterlockedExchange(&deviceRunning_, 1);
    InterlockedExchange(&started_, 1);
    const bool released = hold_ != 0;
    if (released) {
        ResetEvent(events_[EvPrefillDone]);
        releaseRender();
    } else {
        SetEvent(events_[EvWake]);
    }
    if (FAILED(device_->Cue())) {
        // The preview cannot cue the device: it stays silent (no failure).
        InterlockedExchange(&deviceRunning_, 0);
        InterlockedExchange(&started_, 0);
        changeState(0, YQNS_PVPREROLLED);
        holdRender();
        return S_OK;
    }
    if (released && FAILED(waitStageEvent(events_[EvPrefillDone])))
        YqDebugString("device port: the preview's prefill did not end within 20 s", TRUE, YQDEBUG_TARGET_LOG);
    return S_OK;
}

HRESULT DevicePort::previewStart()
{
    if (!device_)
        return E_UNEXPECTED;
    if (state_ & YQNS_RUNNING) {
        // The port plays: the preview joins the running device.
        {
            Lock pass(passLock_);
            Lock lock(nodeLock_);
            previewClock_.deviceBase = joinRunningDevice(true);
            previewClock_.idle = FALSE;
        }
        changeState(YQNS_PVRUNNING, YQNS_PVSTOPPED);
        return S_OK;
    }
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        // A port that only cued the device has its audio in the ring: the
        // preview comes in after one block of it.
        previewClock_.deviceBase = previewClock_.idle ? joinRunningDevice(true) : 0;
        previewClock_.idle = FALSE;
    }
    InterlockedExchange(&deviceRunning_, 1);
    InterlockedExchange(&started_, 1);
    HRESULT hr = device_->Start(0);
    if (FAILED(hr)) {
        InterlockedExchange(&deviceRunning_, 0);
        return hr;
    }
    wakeRender();
    changeState(YQNS_PVRUNNING, YQNS_PVSTOPPED);
    return S_OK;
}

HRESULT DevicePort::previewStop()
{
    if (!device_)
        return E_UNEXPECTED;
    // The position where the preview stops is kept before the device stops
    // (a stopping device counts its frames from 0 again): readers meanwhile
    // see the preview stand there.
    LONGLONG at = 0;
    previewGetSamplePosition(&at);
    {
        Lock transport(transportLock_);
        changeState(0, YQNS_PVRUNNING);
    }
    if (portRunsDevice()) {
        // The port plays on: the preview leaves the ring at the next block.
        {
            Lock transport(transportLock_);
            previewClock_.regionCountdown = 0;
            changeState(YQNS_PVSTOPPED, kPreviewStages | YQNS_ENDREACHED | YQNS_BIT15);
        }
        {
            Lock pass(passLock_);
            Lock lock(nodeLock_);
            previewClock_.idle = TRUE;
        }
        selfInvalidate();
        previewMeter_.clearHeld();
        return S_OK;
    }
    if (streamIsOpen_ && deviceRunning_) {
        HRESULT hr = haltDevice();
        if (FAILED(hr))
            return hr;
    }
    {
        Lock transport(transportLock_);
        InterlockedExchange(&deviceRunning_, 0);
        InterlockedExchange(&started_, 0);
        changeState(0, kPreviewStages | YQNS_ENDREACHED | YQNS_BIT15);
        rendered_ = 0;
        own_.regionCountdown = 0;
        previewClock_.regionCountdown = 0;
    }
    // The render thread comes to rest before the stop returns, so that a
    // preroll right after finds it there and prefills the ring anew.
    HRESULT rest = S_OK;
    if (block_ && !offline_) {
        holdRender();
        rest = waitReady();
    }
    settleAfterStop(-1);
    previewMeter_.clearHeld();
    return rest;
}

HRESULT DevicePort::previewSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region)
{
    previewSetRegion(time, region);
    if (end != -1)
        previewSetEndTime(end);
    if (time != -1) {
        {
            Lock pass(passLock_);
            Lock lock(nodeLock_);
            resetPreviewClock(timeToSamples(time < 0 ? 0 : time, previewRate()));
        }
        if (previewPort_)
            previewMeter_.empty();
    }
    return S_FALSE;
}

HRESULT DevicePort::previewSetRegion(LONGLONG time, const tPLAYREGION* region)
{
    if (region) {
        if (state_ & YQNS_PVRUNNING)
            selfInvalidate();
        Lock transport(transportLock_);
        Lock lock(nodeLock_);
        tPLAYREGION r = previewClock_.regionStaged ? previewClock_.stagedRegion : preview_.region_;
        takeRegion(region, r);
        if (previewClock_.regionCountdown != 0) {
            previewClock_.stagedRegion = r;
            previewClock_.regionStaged = TRUE;
        } else {
            preview_.region_ = r;
            previewClock_.regionStaged = FALSE;
        }
    }
    if (time != -1) {
        Lock lock(nodeLock_);
        preview_.startSample_ = timeToSamples(time < 0 ? 0 : time, previewRate());
    }
    return S_FALSE;
}

HRESULT DevicePort::previewSetEndTime(LONGLONG time)
{
    Lock lock(nodeLock_);
    preview_.endTime_ = time;
    preview_.endSample_ = time < 0 ? LLONG_MAX : timeToSamples(time, previewRate());
    return S_OK;
}

HRESULT DevicePort::previewGetEndTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = preview_.endTime_;
    return S_OK;
}

HRESULT DevicePort::previewGetSamplePosition(LONGLONG* position) { return channelPosition(position, true); }

HRESULT DevicePort::previewGetTime(LONGLONG* time) { return channelTime(time, true); }

HRESULT DevicePort::previewSetMute(BOOL on)
{
    previewMute_ = on ? TRUE : FALSE;
    if (state_ & (YQNS_PVATTACHED | YQNS_PVPREPARED))
        selfInvalidate();
    return S_OK;
}

HRESULT DevicePort::previewSetLevels(const double* levels)
{
    if (!levels)
        return E_POINTER;
    for (int c = 0; c < 2; ++c)
        if (!isfinite(levels[c]))
            return E_INVALIDARG;
    {
        Lock lock(nodeLock_);
        previewGains_[0] = levels[0];
        previewGains_[1] = levels[1];
    }
    if (state_ & (YQNS_PVATTACHED | YQNS_PVPREPARED))
        selfInvalidate();
    return S_OK;
}

HRESULT DevicePort::previewGetLevels(double* levels)
{
    if (!levels)
        return E_POINTER;
    Lock lock(nodeLock_);
    levels[0] = previewGains_[0];
    levels[1] = previewGains_[1];
    return S_OK;
}

HRESULT DevicePort::previewMeterEnable(BOOL on)
{
    HRESULT hr = previewMeter_.enable(on);
    previewMeter_.empty();
    return hr;
}

HRESULT DevicePort::previewMeterRead(LONGLONG time, float* peaks, DWORD* clips)
{
    if (!peaks || !clips)
        return E_POINTER;
    const int channels = format_.nChannels ? (format_.nChannels < kMaxNodeChannels ? format_.nChannels : kMaxNodeChannels) : 2;
    HRESULT hr = previewMeter_.read(timeToSamples(time < 0 ? 0 : time, previewRate()), reverse_, channels, peaks, clips,
                               FALSE);
    if (hr != S_FALSE) {
        double gains[kMaxNodeChannels];
        for (int c = 0; c < kMaxNodeChannels; ++c)
            gains[c] = previewGains_[c < 2 ? c : 1];
        reportPeaks(peaks, channels, gains, true, FALSE);
    }
    return hr;
}

void DevicePort::previewMeterAdvance(LONGLONG position)
{
    if (previewMeter_.enabled())
        previewMeter_.moveTo(position);
}

void DevicePort::previewMeterReset() { previewMeter_.empty(); }

}  // namespace talunk::engine
