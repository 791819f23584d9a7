// devport.cpp - the output device port: binding, switches and properties,
// the device stream, the handshake workers, the position clock, the loop
// region, play rate and direction, and the format test.  The render engine
// that feeds the device is in devportengine.cpp.
#include "devport.h"

#include <math.h>
#include <string.h>

#include "talunk/debug.h"
#include "talunk/printf.h"
#include "wavedevice.h"

namespace talunk::engine {

namespace {

// A test against this mask holds when either bit is set, whether the port was prepared itself or
// through an upstream node.
constexpr DWORD kPrepared = YQNS_PREPARED | YQNS_UPPREPARED;
constexpr UINT kTextNoFormat = 22022;

}  // namespace

DevicePort::DevicePort(MixerHost* mixer) : NodeBase(mixer)
{
    kind_ = YQNK_DEVICEPORT;
    minChannels_ = 1;
    assigned_ = 0;
    // The transport lock lives as long as the port, so that a stop or a
    // region change never meets a lock that the buffers took with them.
    InitializeCriticalSection(&transportLock_);
    InitializeCriticalSection(&passLock_);
    transportLockMade_ = TRUE;
    // The default is 16-bit stereo PCM at 44100 Hz: 2 channels of 2 bytes give a block of 4, and
    // 44100 blocks a second give 176400 bytes. It stands until SetDeviceFormat replaces it.
    deviceFormat_.wFormatTag = WAVE_FORMAT_PCM;
    deviceFormat_.nChannels = 2;
    deviceFormat_.nSamplesPerSec = 44100;
    deviceFormat_.wBitsPerSample = 16;
    deviceFormat_.nBlockAlign = 4;
    deviceFormat_.nAvgBytesPerSec = 44100 * 4;
}

DevicePort::~DevicePort()
{
    // The count is forced to 1 so that a single DoDetach runs the whole teardown. With three
    // sources still attached, a plain call would lower the count to 2 and return early. This comes
    // before the device is released, because the teardown closes the device stream.
    if (attachCount_ > 0 || block_) {
        attachCount_ = 1;
        DoDetach(FALSE, 0);
    }
    if (device_)
        device_->Release();
    device_ = nullptr;
    // When a render thread never ended, it may still use the locks, so they are left in place.
    if (transportLockMade_ && !abandoned_) {
        DeleteCriticalSection(&transportLock_);
        DeleteCriticalSection(&passLock_);
    }
}

HRESULT DevicePort::bind(IAudioOutputDevice* device)
{
    if (!device)
        return E_POINTER;
    // The new reference is taken before the old one is dropped, so binding the same device again
    // cannot release its last reference in between.
    device->AddRef();
    if (device_)
        device_->Release();
    device_ = device;
    WCHAR wide[33] = {};
    if (SUCCEEDED(device->GetName(wide))) {
        wide[32] = 0;
        WideCharToMultiByte(CP_ACP, 0, wide, -1, name_, (int)sizeof name_, nullptr, nullptr);
        // A name too long for name_ can leave the conversion without a terminator, so the last
        // byte is set in any case.
        name_[sizeof name_ - 1] = 0;
    }
    // The device's channel count is capped at kMaxNodeChannels, the size of the per-channel
    // arrays. A device that does not answer, or answers 0, counts as stereo.
    DWORD channels = 0;
    if (device->GetParam(YQADP_MAXCHANNELS, &channels) == S_OK && channels > 0)
        maxChannels_ = (LONG)(channels > (DWORD)kMaxNodeChannels ? (DWORD)kMaxNodeChannels : channels);
    else
        maxChannels_ = 2;
    minChannels_ = 1;
    muteA_ = FALSE;
    return S_OK;
}

HRESULT DevicePort_Create(MixerHost* mixer, IAudioOutputDevice* device, MixerNode** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!mixer || !device)
        return E_INVALIDARG;
    DevicePort* port = new (std::nothrow) DevicePort(mixer);
    if (!port)
        return E_OUTOFMEMORY;
    HRESULT hr = port->bind(device);
    if (FAILED(hr)) {
        port->Destroy(1);
        return hr;
    }
    *out = port;
    return S_OK;
}

HRESULT DevicePort::Destroy(DWORD flags)
{
    if (abandoned_) {
        // A render thread that never ended may still reach the port: the
        // block is kept rather than freed under it.
        YqDebugString("device port: render thread still running; the port's memory is kept", TRUE,
                      YQDEBUG_TARGET_LOG);
        return S_OK;
    }
    // Bit 0 asks for the memory to be freed too. Without it the destructor alone runs and the
    // storage stays with the caller.
    if (flags & 1)
        delete this;
    else
        this->~DevicePort();
    return S_OK;
}

// ---- switches and properties -------------------------------------------------

HRESULT DevicePort::NegotiateFormat(WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    *format = deviceFormat_;
    return S_OK;
}

HRESULT DevicePort::SetDeviceFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    // The new format takes effect at the next streamOpen; a stream that is already open keeps the
    // copy in openedFormat_.
    if (!takeFormat(deviceFormat_, format))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT DevicePort::SetSoloB(BOOL on)
{
    soloB_ = on ? TRUE : FALSE;
    return E_NOTIMPL;
}

HRESULT DevicePort::SetMuteB(BOOL) { return E_NOTIMPL; }
HRESULT DevicePort::SetChannelLevelsB(const double*) { return E_NOTIMPL; }

HRESULT DevicePort::SetMono(BOOL on)
{
    mono_ = on ? TRUE : FALSE;
    return S_OK;
}

HRESULT DevicePort::GetProperty(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    // The base class is asked first, and any result other than E_NOTIMPL is final. An id handled
    // there never reaches the switch below; SetProperty follows the same order.
    HRESULT hr = NodeBase::GetProperty(id, value);
    if (hr != E_NOTIMPL)
        return hr;
    switch (id) {
    case YQNP_LATENCYTIME:
        // An open stream reports the device's own preroll time; before that, the value is the
        // mixer's latency, which streamOpen will request.
        if (streamIsOpen_ && device_)
            return device_->GetPrerollTime((INT64*)value);
        *(LONGLONG*)value = mixer_->property64(YQMXP_LATENCYTIME);
        return S_OK;
    case YQNP_DEVICENAMEW:
        if (!device_)
            return E_UNEXPECTED;
        return device_->GetName((WCHAR*)value);
    case YQNP_PORTWORD: *(DWORD*)value = portWord_; return S_OK;
    // The value is written although the result is E_NOTIMPL. SetProperty likewise stores these two
    // ids and gives the same result.
    case YQNP_NODETIME: *(LONGLONG*)value = nodeTime_; return E_NOTIMPL;
    case YQNP_NODEWORD: *(DWORD*)value = nodeWord_; return E_NOTIMPL;
    default: return E_NOTIMPL;
    }
}

HRESULT DevicePort::SetProperty(DWORD id, const void* value)
{
    if (!value)
        return E_POINTER;
    HRESULT hr = NodeBase::SetProperty(id, value);
    if (hr != E_NOTIMPL)
        return hr;
    switch (id) {
    case YQNP_LATENCYTIME:
    case YQNP_PREROLLTIME:
        // The preroll time belongs to the open device stream, so without one there is nothing to
        // set and the call is declined.
        if (!streamIsOpen_ || !device_)
            return E_NOTIMPL;
        return device_->SetPrerollTime(*(const INT64*)value);
    case YQNP_PORTWORD: portWord_ = *(const DWORD*)value; return S_OK;
    case YQNP_DEVICEPARAM67:
    case YQNP_DEVICEPARAM68: {
        if (!device_)
            return E_UNEXPECTED;
        DWORD v = *(const DWORD*)value;
        return device_->SetParam(id == YQNP_DEVICEPARAM67 ? YQADP_PACKED24 : YQADP_PARAM68, &v);
    }
    case YQNP_NODETIME: nodeTime_ = *(const LONGLONG*)value; return E_NOTIMPL;
    case YQNP_NODEWORD: nodeWord_ = *(const DWORD*)value; return E_NOTIMPL;
    // With this flag on, DoAttach opens the device at once and streamClose keeps it open between
    // plays, until the last detach.
    case YQNP_KEEPOPEN: keepOpen_ = *(const DWORD*)value ? TRUE : FALSE; return E_NOTIMPL;
    default: return E_NOTIMPL;
    }
}

HRESULT DevicePort::GetGraph(IUnknown** graph)
{
    if (graph)
        *graph = nullptr;
    return E_NOTIMPL;
}
HRESULT DevicePort::SetGraph(IUnknown*) { return E_NOTIMPL; }
HRESULT DevicePort::LoadGraph(const BYTE*, DWORD) { return E_NOTIMPL; }
HRESULT DevicePort::EnumOutputs(IEnumMixerNodes** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// The port has no graph to set up; the numbers returned are S_OK for a set flag and S_FALSE
// otherwise.
HRESULT DevicePort::InitGraph(BOOL flag) { return flag ? 0 : 1; }
HRESULT DevicePort::ShiftPosition(DWORD) { return E_UNEXPECTED; }
LONG DevicePort::RenderSends(void*, LONGLONG, LONG, DWORD) { return 0; }

HRESULT DevicePort::RegionFromUpstream(MixerNode*, LONGLONG value, const tPLAYREGION* region)
{
    // A region from upstream is taken until the port is attached itself; after that it is ignored.
    // The answer is S_FALSE in both cases.
    if (!(state_ & YQNS_ATTACHED) && region)
        SetRegion(value, region);
    return S_FALSE;
}

HRESULT DevicePort::SetInputMono(MixerNode* upstream, BOOL mono)
{
    NodeLink* link = findLink(upstream);
    if (link)
        link->mono = mono ? TRUE : FALSE;
    selfInvalidate();
    return link ? S_OK : S_FALSE;
}

// Holds are counted, so each one needs its own release; a surplus release at 0 has no effect.
// DoPrepare and settleAfterStop clear the count.
HRESULT DevicePort::HoldClock(BOOL on)
{
    Lock lock(nodeLock_);
    if (on)
        ++holdCount_;
    else if (holdCount_ > 0)
        --holdCount_;
    return S_OK;
}

// The ratio is preset to 1.0 and stays so when the device cannot measure or reports a rate of 0 or
// less. A device measured at 44144.1 Hz against a nominal 44100 gives 1.001.
HRESULT DevicePort::GetRateRatio(double* ratio)
{
    if (!ratio)
        return E_POINTER;
    *ratio = 1.0;
    if (!device_)
        return E_UNEXPECTED;
    double measured = 0.0;
    INT64 position = 0;
    HRESULT hr = device_->MeasureRate(&measured, &position);
    const double nominal = (double)deviceFormat_.nSamplesPerSec;
    if (SUCCEEDED(hr) && measured > 0.0 && nominal > 0.0)
        *ratio = measured / nominal;
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT DevicePort::selfInvalidate() { return DoInvalidate(-1, (DWORD)-1, (DWORD)-1); }

// ---- format ------------------------------------------------------------------

void reportUnsupportedFormat(HRESULT error, UINT textId, const char* fallback, const char* name,
                             const WAVEFORMATEX& format)
{
    char text[2048], pattern[256] = {};
    kernelString(textId, pattern, sizeof pattern);
    // The built-in pattern stands in when the string table has none. Any pattern is filled with
    // the name, the rate and the bit depth in that order, so a translated one must keep it.
    if (!pattern[0])
        lstrcpynA(pattern, fallback, (int)sizeof pattern);
    YqPrintF(text, pattern, name, (unsigned)format.nSamplesPerSec, (int)format.wBitsPerSample);
    typedef HRESULT(__cdecl * AddFn)(HRESULT, LPCSTR, ...);
    // The export is looked up once and kept for later calls. The finished text goes through "%s",
    // so a percent sign in a device name is not read as a format code; without the export the text
    // goes to the log.
    static AddFn add = (AddFn)(void*)GetProcAddress(GetModuleHandleA("talunk.dll"), "YqErrorHandler_DetailsAddString");
    if (add)
        add(error, "%s", text);
    else
        YqDebugString(text, TRUE, YQDEBUG_TARGET_LOG);
}

HRESULT DevicePort::SetFormat(WAVEFORMATEX* format, BOOL report)
{
    if (!device_)
        return E_UNEXPECTED;
    if (!format)
        return E_POINTER;
    HRESULT hr;
    // The copy keeps the values that the report names, even if the device changes the caller's
    // structure during the test.
    WAVEFORMATEX tested = *format;
    switch (format->wFormatTag) {
    case WAVE_FORMAT_PCM: hr = device_->TestFormat(format); break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if ((LONG)format->nChannels < minChannels_ || (LONG)format->nChannels > maxChannels_)
            return E_FAIL;
        tested.wFormatTag = WAVE_FORMAT_PCM;
        tested.wBitsPerSample = 16;
        tested.nBlockAlign = (WORD)(2 * format->nChannels);
        tested.nAvgBytesPerSec = format->nSamplesPerSec * tested.nBlockAlign;
        tested.cbSize = 0;
        hr = device_->TestFormat(&tested);
        break;
    case 0xFE00:
        // 24 bits in 32: tested as PCM, the caller's tag put back after.
        format->wFormatTag = WAVE_FORMAT_PCM;
        tested = *format;
        hr = device_->TestFormat(format);
        format->wFormatTag = 0xFE00;
        break;
    default: return E_FAIL;
    }
    if (FAILED(hr) && report)
        reportUnsupportedFormat(hr, kTextNoFormat, "%s does not support $u Hz at $d bits.", name_, tested);
    return hr;
}

// ---- device stream -----------------------------------------------------------

HRESULT DevicePort::streamOpen(BOOL fromAttach)
{
    // A stream already asked for needs nothing more, unless it is a kept-open one; that one goes
    // on to the next test, where the render thread is woken for the new play.
    if (streamRequested_ && !keepOpen_)
        return S_OK;
    if (streamIsOpen_) {
        streamRequested_ = TRUE;
        if (!fromAttach)
            wakeRender();
        return S_OK;
    }
    if (!device_)
        return E_UNEXPECTED;
    INT64 latency = mixer_->property64(YQMXP_LATENCYTIME);
    // The device is given a copy, so deviceFormat_ stays as set even if Open writes to the
    // structure it gets.
    openedFormat_ = deviceFormat_;
    HRESULT hr = device_->Open(&openedFormat_, nullptr, nullptr, nullptr, &latency, dataCallback, (DWORD_PTR)this);
    if (FAILED(hr))
        return hr;
    streamIsOpen_ = TRUE;
    streamRequested_ = TRUE;
    played_ = 0;
    if (!fromAttach)
        wakeRender();
    return S_OK;
}

HRESULT DevicePort::streamClose(BOOL fromDetach)
{
    // In keep-open mode the end of a play withdraws just the request; the device itself is closed
    // when the last source detaches.
    if (keepOpen_) {
        if (fromDetach) {
            if (streamIsOpen_) {
                HRESULT hr = device_->Close();
                if (FAILED(hr))
                    return hr;
            }
            streamIsOpen_ = FALSE;
            streamRequested_ = FALSE;
        } else {
            streamRequested_ = FALSE;
        }
        return S_OK;
    }
    if (!streamRequested_ && !streamIsOpen_)
        return S_OK;
    // The device stream stays open while the other of the port's own
    // playback and its preview still holds it.
    if (!fromDetach && (state_ & YQNS_PVOPEN))
        return S_OK;
    if (streamIsOpen_) {
        // A failed close returns with both flags still set, so the stream counts as open and the
        // close can be tried again.
        HRESULT hr = device_->Close();
        if (FAILED(hr))
            return hr;
        streamIsOpen_ = FALSE;
    }
    streamRequested_ = FALSE;
    // The render thread is put to rest once the stream is closed and nothing takes its audio any
    // more.
    if (block_ && !offline_)
        holdRender();
    return S_OK;
}

// ---- handshake -----------------------------------------------------------------

HRESULT DevicePort::ConnectInput(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context,
                                 DWORD value, BOOL offline, const int* channelMap)
{
    if (!upstream || !format)
        return E_POINTER;
    WAVEFORMATEX working{};
    if (!takeFormat(working, format))
        return E_INVALIDARG;
    // The first attachment sets the port's working format; later sources
    // keep theirs in their links and are mixed into it.
    const WAVEFORMATEX before = format_;
    if (attachCount_ == 0) {
        format_ = working;
        // The end is kept as a time, and its sample number depends on the working rate, so it is
        // worked out again whenever the first source sets that rate. A negative endTime_ leaves
        // endSample_ alone.
        if (endTime_ >= 0)
            endSample_ = timeToSamples(endTime_, format_.nSamplesPerSec);
    }
    HRESULT hr = DoAttach(TRUE, offline);
    if (FAILED(hr)) {
        if (attachCount_ == 0)
            format_ = before;
        return hr;
    }
    NodeLink* link = CreateInputLink(upstream, format, pull, context, value);
    if (!link) {
        // The attachment has already been counted, so a missing link has to be answered with a
        // detach to keep the counts balanced.
        DoDetach(TRUE, value);
        return E_OUTOFMEMORY;
    }
    link->value = value;
    if (channelMap) {
        // Entries past the link's own channel count become -1, unrouted. A stereo link takes
        // entries 0 and 1 of the caller's map and ignores the rest.
        for (int i = 0; i < kMaxNodeChannels; ++i)
            link->channelMap[i] = i < link->format.nChannels ? channelMap[i] : -1;
        link->hasMap = true;
    }
    {
        // The link is complete before it is chained in, so a render pass cannot meet a half-filled
        // one. Where both locks are needed the pass lock is taken first and the node lock second;
        // the reverse order could deadlock. Adding at the tail keeps the sources in the order they
        // were connected.
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        NodeLink** tail = &inputs_;
        while (*tail)
            tail = &(*tail)->next;
        *tail = link;
    }
    changeState(YQNS_HASINPUTS, 0);
    return S_OK;
}

HRESULT DevicePort::DisconnectInput(MixerNode* upstream, DWORD value)
{
    HRESULT hr = DoDetach(TRUE, value);
    if (FAILED(hr))
        return hr;
    NodeLink* gone = nullptr;
    {
        // The link is unhooked under both locks and freed after they are released: by then no
        // render pass can still be walking over it.
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        for (NodeLink** p = &inputs_; *p; p = &(*p)->next)
            if ((*p)->source == upstream) {
                gone = *p;
                *p = gone->next;
                break;
            }
    }
    freeLink(gone);
    if (!inputs_ || attachCount_ == 0)
        changeState(0, YQNS_HASINPUTS);
    return S_OK;
}

HRESULT DevicePort::DoAttach(BOOL, BOOL offline)
{
    if (attachCount_ > 0) {
        // A port renders either live or offline: an attachment of the other
        // kind would write through buffers of the other format.
        if ((offline ? TRUE : FALSE) != offline_)
            return E_UNEXPECTED;
        // Later attachments share the ring: they must bring its format.
        if (format_.nBlockAlign != ringFormat_.nBlockAlign || format_.nSamplesPerSec != ringFormat_.nSamplesPerSec ||
            format_.nChannels != ringFormat_.nChannels || format_.wFormatTag != ringFormat_.wFormatTag) {
            // ConnectInput changes format_ for the first source alone, so a difference here came
            // from elsewhere. Going back to the ring's format keeps the refused attachment from
            // leaving the port out of step with its buffers.
            format_ = ringFormat_;
            return E_INVALIDARG;
        }
        ++attachCount_;
        return S_OK;
    }
    if (abandoned_)
        return E_UNEXPECTED;   // a render thread that never ended still owns the engine
    offline_ = offline ? TRUE : FALSE;
    ++attachCount_;
    HRESULT hr = allocateBuffers();
    if (FAILED(hr)) {
        --attachCount_;
        return hr;
    }
    // An offline port needs the buffers and nothing else: no render thread, no resampler, no
    // device stream.
    if (offline_)
        return S_OK;
    // The engine is stopped before the buffers are freed, since its thread works on them. The
    // count goes back as well, so the next attachment starts from the beginning.
    auto undo = [&](HRESULT error) {
        if (resampler_)
            YqAudio_ResampleClose(resampler_);
        resampler_ = nullptr;
        meterA_.free();
        stopEngine();
        freeBuffers();
        --attachCount_;
        return error;
    };
    hr = startEngine();
    if (FAILED(hr))
        return undo(hr);
    hr = meterA_.build(meterCapacity_);
    if (FAILED(hr))
        return undo(hr);
    const unsigned flags = (unsigned)(mixer_->property32(YQMXP_RESAMPLEFLAGS) | mixer_->property32(YQMXP_RESAMPLEFLAGS2) | 0x100);
    // Both ends are opened at the port's rate, so the resampler starts at a ratio of 1.
    hr = YqAudio_ResampleOpen(&resampler_, YQST_F32, (int)format_.nSamplesPerSec, (int)format_.nSamplesPerSec,
                              format_.nChannels, flags);
    if (FAILED(hr) || !resampler_)
        return undo(FAILED(hr) ? hr : E_OUTOFMEMORY);
    if (keepOpen_) {
        hr = streamOpen(TRUE);
        if (FAILED(hr))
            return undo(hr);
    }
    // The event is registered as the last step, after which nothing can fail, so undo has no
    // registration to take back. DoDetach removes it.
    mixer_->addPortEvent(events_[EvWake2]);
    return S_OK;
}

HRESULT DevicePort::DoDetach(BOOL, DWORD)
{
    if (attachCount_ <= 0)
        return S_OK;
    if (--attachCount_ > 0)
        return S_OK;
    if (!offline_) {
        // The teardown order matters: the mixer forgets the event, the device stream is closed so
        // that it asks for no more data, the render thread is stopped, and the buffers both of
        // them use are freed last.
        if (events_[EvWake2])
            mixer_->removePortEvent(events_[EvWake2]);
        HRESULT hr = streamClose(TRUE);
        if (FAILED(hr) && streamIsOpen_) {
            // The device would not close: the port lets go of it anyway.
            streamIsOpen_ = FALSE;
            streamRequested_ = FALSE;
        }
        stopEngine();
        meterA_.free();
        if (resampler_)
            YqAudio_ResampleClose(resampler_);
        resampler_ = nullptr;
    }
    freeBuffers();
    return S_OK;
}

void DevicePort::resetClock(LONGLONG sample)
{
    // All positions of the port's own clock meet at one sample. The callers here hold the pass
    // lock and the node lock, so neither a render pass nor a position query sees some of them
    // moved and others not.
    startSample_ = currentSample_ = own_.render = changeSample_ = sample;
    rendered_ = 0;
}

HRESULT DevicePort::PrepareFromUpstream(MixerNode* upstream, LONGLONG time)
{
    NodeLink* link = findLink(upstream);
    if (!link)
        return E_UNEXPECTED;
    // The link's position counts in the source's own rate: one second is 48000 samples for a 48
    // kHz link while a 44.1 kHz port's clock stands at 44100. A negative time leaves the link
    // where it is.
    if (time >= 0)
        link->sourcePosition = timeToSamples(time, (double)link->format.nSamplesPerSec);
    // The link is marked active before DoPrepare, which may release the render thread; the first
    // pass can then pull from it.
    link->flags |= kLinkActive;
    HRESULT hr = DoPrepare(time, TRUE);
    if (SUCCEEDED(hr))
        changeState(YQNS_UPPREPARED, 0);
    return hr;
}

HRESULT DevicePort::DoPrepare(LONGLONG time, BOOL)
{
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        seekTarget_[0] = seekTarget_[1] = -1;
        holdCount_ = 0;
        invalidateFlag_ = FALSE;
        if (time >= 0) {
            resetClock(timeToSamples(time, (double)format_.nSamplesPerSec));
            // Frame 0 counts as already reached, so the first position query adopts changeSample_
            // as its start. A value of -1 means that no change is waiting.
            changeFrame_ = 0;
            own_.deviceBase = 0;
        }
    }
    ++prepareCount_;
    // The preview channel's attachment is not one of the port's own.
    const LONG needed = attachCount_ - ((state_ & YQNS_PVATTACHED) ? 1 : 0);
    // The real work waits for the last source: with two attached, the first prepare returns here
    // with a count of 1 and the second goes on.
    if (prepareCount_ != needed)
        return S_OK;
    if (!block_)
        return E_UNEXPECTED;
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        // The render side starts from the direction and rate the clock uses now. Later changes
        // reach the two sides at different moments, because the ring holds audio the listener has
        // not heard yet.
        renderReverse_ = reverse_;
        fillRate_ = rate_;
        own_.regionCountdown = 0;
        own_.discontinuity = TRUE;
        loopsDone_ = 0;
        pendingInvalidations_ = 0;
        crossfadeCount_ = 0;
        prepared_ = TRUE;
        // With the preview playing on the device, the port's own audio
        // waits for its start to join in.
        own_.idle = previewRunsDevice() && !offline_;
    }
    if (offline_ || own_.idle)
        return S_OK;
    // The event is cleared before the render thread is released; clearing it afterwards could wipe
    // out a signal the thread had already given.
    ResetEvent(events_[EvPrefillDone]);
    mixer_->addWait(events_[EvPrefillDone]);
    releaseRender();
    return S_OK;
}

HRESULT DevicePort::UnprepareFromUpstream(MixerNode* upstream)
{
    // An inactive link keeps its place in the list, so the source can be prepared again without a
    // new connection.
    if (NodeLink* link = findLink(upstream))
        link->flags &= ~kLinkActive;
    changeState(0, YQNS_UPPREPARED | YQNS_ABORT);
    return DoUnprepare(TRUE);
}

HRESULT DevicePort::DoUnprepare(BOOL)
{
    if (prepareCount_ <= 0)
        return S_OK;
    if (--prepareCount_ > 0)
        return S_OK;
    prepared_ = FALSE;
    own_.idle = FALSE;
    // A prepared preview keeps the render thread at work.
    if (offline_ || !block_ || (state_ & YQNS_PVPREPARED))
        return S_OK;
    // The thread is told to rest and then waited for, so that a successful return means the
    // buffers are no longer being filled. The result is that of the wait.
    holdRender();
    return waitReady();
}

HRESULT DevicePort::InvalidateFromUpstream(MixerNode*) { return DoInvalidate(-1, (DWORD)-1, (DWORD)-1); }

HRESULT DevicePort::DoInvalidate(LONGLONG time, DWORD, DWORD)
{
    // With nothing attached there is no rendered audio to discard. Otherwise the request is just
    // recorded here, as a flag and a count, and the caller does not wait for it to be carried out.
    if (!(state_ & (YQNS_ATTACHED | YQNS_HASINPUTS | YQNS_PVATTACHED)))
        return E_UNEXPECTED;
    invalidateFlag_ = TRUE;
    InterlockedIncrement(&pendingInvalidations_);
    if (time != -1 && time >= 0 && previewMeter_.enabled())
        previewMeter_.moveTo(timeToSamples(time, (double)format_.nSamplesPerSec));
    return S_OK;
}

HRESULT DevicePort::OpenFromUpstream(MixerNode* upstream)
{
    if (upstream == this)
        return S_FALSE;
    HRESULT hr = DoOpen(TRUE);
    if (SUCCEEDED(hr))
        changeState(YQNS_OPEN, YQNS_ENDREACHED | YQNS_BIT15);
    return hr;
}

HRESULT DevicePort::DoOpen(BOOL)
{
    if (!device_)
        return E_UNEXPECTED;
    ++openCount_;
    // A port opened without a prepare is prepared at time 0 first. If that fails, the open is
    // taken out of the count again.
    if (!(state_ & kPrepared) && prepareCount_ == 0) {
        HRESULT hr = Prepare(0);
        if (FAILED(hr)) {
            --openCount_;
            return hr;
        }
    }
    // The device is opened by the last source: with two prepared, the first open returns here at 1
    // against 2 and the second opens the stream.
    if (openCount_ != prepareCount_)
        return S_OK;
    invalidateFlag_ = FALSE;
    if (offline_) {
        streamRequested_ = TRUE;
        return S_OK;
    }
    HRESULT hr = streamOpen(FALSE);
    if (FAILED(hr))
        --openCount_;
    return hr;
}

HRESULT DevicePort::CloseFromUpstream(MixerNode* upstream)
{
    if (openCount_ <= 0)
        return S_OK;
    // The port can meet itself as the upstream node, as in OpenFromUpstream; such a call is
    // answered with S_FALSE and leaves the counts alone.
    if (upstream == this)
        return S_FALSE;
    HRESULT hr = DoClose(TRUE);
    if (SUCCEEDED(hr) && openCount_ == 0)
        changeState(0, YQNS_OPEN);
    return hr;
}

HRESULT DevicePort::DoClose(BOOL)
{
    if (openCount_ <= 0)
        return S_OK;
    --openCount_;
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        // The clock base and any waiting change are dropped at each close, not just at the last
        // one.
        own_.deviceBase = 0;
        changeFrame_ = -1;
        own_.regionCountdown = 0;
    }
    if (openCount_ > 0)
        return S_OK;
    if (offline_) {
        streamRequested_ = FALSE;
    } else {
        HRESULT hr = streamClose(FALSE);
        if (FAILED(hr)) {
            // The close is put back in the count when the device refuses, so the caller can try it
            // again.
            ++openCount_;
            return hr;
        }
    }
    invalidateFlag_ = FALSE;
    changeState(0, YQNS_OPEN | YQNS_ABORT);
    return S_OK;
}


HRESULT DevicePort::DoPreroll(LONGLONG, BOOL)
{
    if (!device_)
        return E_UNEXPECTED;
    ++prerollCount_;
    // The device is cued when the prerolls have caught up with the opens; earlier sources return
    // here.
    if (prerollCount_ < openCount_)
        return S_OK;
    changeState(YQNS_PREROLLED, 0);
    if (offline_)
        return S_OK;
    if (previewRunsDevice()) {
        // The device is cued or running for the preview already.
        own_.idle = TRUE;
        return S_OK;
    }
    // The flags go up before the render thread is woken below, so it already sees a started port.
    // They come down again if the cue fails.
    InterlockedExchange(&deviceRunning_, 1);
    InterlockedExchange(&started_, 1);
    // After a stop the render thread is at rest: a preroll of the prepared
    // port (a move of a running play) lets it render the ring again.
    if (hold_)
        releaseRender();
    else
        SetEvent(events_[EvWake]);
    HRESULT hr = device_->Cue();
    if (FAILED(hr)) {
        InterlockedExchange(&deviceRunning_, 0);
        InterlockedExchange(&started_, 0);
        changeState(0, YQNS_PREROLLED);
        --prerollCount_;
        holdRender();
    }
    ResetEvent(events_[EvPrefilled]);
    mixer_->addWait(events_[EvPrefilled]);
    return hr;
}


HRESULT DevicePort::DoStart(LONGLONG, BOOL)
{
    if (!device_)
        return E_UNEXPECTED;
    ++startCount_;
    // Each start uses up one preroll, if there is one. It is remembered so that a failed start can
    // give it back and leave the port prerolled as before.
    const BOOL tookPreroll = prerollCount_ > 0;
    if (tookPreroll)
        --prerollCount_;
    if (startCount_ < openCount_)
        return S_OK;
    if (!offline_ && previewRunsDevice()) {
        // The preview runs the device: the port's audio joins it after the
        // frames already on their way, and its clock counts from there.
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        own_.deviceBase = joinRunningDevice(false);
        changeFrame_ = -1;
        own_.idle = FALSE;
        return S_OK;
    }
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        own_.deviceBase = 0;
        own_.idle = FALSE;
    }
    InterlockedExchange(&deviceRunning_, 1);
    InterlockedExchange(&started_, 1);
    if (!offline_) {
        HRESULT hr = device_->Start(0);
        if (FAILED(hr)) {
            InterlockedExchange(&deviceRunning_, 0);
            --startCount_;
            if (tookPreroll)
                ++prerollCount_;
            return hr;
        }
        // EvWake gets the render thread going, and EvWake2 is the event DoAttach registered with
        // the mixer.
        SetEvent(events_[EvWake]);
        SetEvent(events_[EvWake2]);
    }
    return S_OK;
}


HRESULT DevicePort::DoStop(BOOL)
{
    if (!device_)
        return E_UNEXPECTED;
    if (startCount_ > 0)
        --startCount_;
    if (prerollCount_ > 0)
        --prerollCount_;
    // A stop takes one from both counts, neither going below 0, and the device is left alone until
    // both have reached 0.
    if (startCount_ > 0 || prerollCount_ > 0)
        return S_OK;
    // Where the listener is now: playback resumes from there.
    LONGLONG heard = -1;
    // This has to be read before the device is halted, because settleAfterStop resets the clock.
    // If it cannot be read, -1 leaves the positions as they are.
    if (streamIsOpen_ && (state_ & (YQNS_RUNNING | YQNS_PREROLLED)))
        if (GetSamplePosition(&heard) != S_OK)
            heard = -1;
    if (!offline_ && (state_ & (YQNS_PVPREROLLED | YQNS_PVRUNNING))) {
        // The preview keeps the device: the port's own audio leaves the
        // ring at the next block, and the device plays on.
        {
            Lock transport(transportLock_);
            changeState(0, YQNS_PREROLLED | YQNS_RUNNING | YQNS_ENDREACHED | YQNS_BIT15);
            rendered_ = 0;
            own_.regionCountdown = 0;
        }
        {
            Lock pass(passLock_);
            Lock lock(nodeLock_);
            own_.idle = TRUE;
            rate_ = nextRate_ = targetRate_;
            if (heard >= 0)
                startSample_ = currentSample_ = changeSample_ = heard;
            own_.deviceBase = 0;
            changeFrame_ = -1;
        }
        selfInvalidate();
        return S_OK;
    }
    if (!offline_ && streamIsOpen_) {
        HRESULT hr = haltDevice();
        if (FAILED(hr)) {
            ++startCount_;
            return hr;
        }
    }
    {
        Lock lock(transportLock_);
        changeState(0, YQNS_PREROLLED | YQNS_RUNNING | YQNS_ENDREACHED | YQNS_BIT15);
        rendered_ = 0;
        own_.regionCountdown = 0;
    }
    InterlockedExchange(&deviceRunning_, 0);
    InterlockedExchange(&started_, 0);
    if (block_ && !offline_) {
        // The render thread is held before settleAfterStop empties the ring, so that it does not
        // go on filling it meanwhile.
        holdRender();
        mixer_->addWait(events_[EvStopped]);
        SetEvent(events_[EvWake2]);
    }
    settleAfterStop(heard);
    return S_OK;
}

HRESULT DevicePort::haltDevice()
{
    // The event is cleared before Stop, because the device may report its stop while that call is
    // still running. After a failed stop it is set again, so that nothing waits for a report that
    // will not come.
    ResetEvent(events_[EvStopped]);
    HRESULT hr = device_->Stop();
    if (FAILED(hr)) {
        SetEvent(events_[EvStopped]);
        return hr;
    }
    // A device that never reports its stop is taken as stopped.
    WaitForSingleObject(events_[EvStopped], 10000);
    return S_OK;
}

void DevicePort::settleAfterStop(LONGLONG heard)
{
    double oldRate;
    BOOL oldReverse;
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        oldRate = rate_;
        oldReverse = reverse_;
        // A change still waiting is adopted in full, as nothing rendered at the old rate will be
        // heard any more. With rate_ at 1.0 and targetRate_ at 2.0, all the rate fields become 2.0
        // and the upstream nodes are told below, after the locks are released.
        reverse_ = nextReverse_ = renderReverse_ = stagedReverse_;
        rate_ = nextRate_ = fillRate_ = targetRate_;
        if (heard >= 0) {
            startSample_ = currentSample_ = own_.render = changeSample_ = heard;
        }
        own_.deviceBase = 0;
        changeFrame_ = -1;
        seekTarget_[0] = seekTarget_[1] = -1;
        ratePending_ = FALSE;
        fillApplied_ = 0;
        holdCount_ = 0;
        own_.idle = FALSE;
        if (block_) {
            // The ring is reset after the direction has been settled, because it is laid out for
            // the direction passed in.
            resetRing(reverse_);
        }
        played_ = 0;
    }
    if (rate_ != oldRate)
        passRateUpstream(rate_, rateValue_);
    if (reverse_ != oldReverse)
        passReverseUpstream(reverse_);
}


HRESULT DevicePort::DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL)
{
    // Region and end are set before the position moves, so the clock restarts under the new
    // limits.
    if (region)
        SetRegion(-1, region);
    if (end >= 0)
        SetEndTime(end);
    if (time >= 0) {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        const LONGLONG s = timeToSamples(time, (double)format_.nSamplesPerSec);
        resetClock(s);
        own_.regionCountdown = 0;
        changeFrame_ = -1;
        own_.deviceBase = 0;
        // A running device goes on counting, so its present frame becomes the base. After a seek
        // to sample 1000 at device frame 96000, the clock reads 1480 at frame 96480 for a rate of
        // 1.
        if (deviceRunning_ && device_) {
            INT64 dev = 0;
            if (device_->GetPlayedFrames(&dev) == S_OK)
                own_.deviceBase = dev;
        }
        if (block_ && !offline_) {
            if (started_) {
                // The device plays on: rendered audio from before the seek
                // is dropped at the next block.
                Lock ring(ringLock_);
                seekPos_ = s;
            } else {
                // A prepared port's ring is dropped now, so that a device
                // cued or started next never takes audio from before the
                // seek; the render thread fills it again.
                dropRingForSeek(s);
                InterlockedExchange(&prefilled_, 0);
            }
        }
    }
    return S_FALSE;
}

// ---- region ----------------------------------------------------------------

void DevicePort::takeRegion(const tPLAYREGION* region, tPLAYREGION& to) const
{
    // Before any source has set a working format its rate is 0, and the device's rate is used
    // instead. A start, length or loop count of -1 keeps the value already in the target; other
    // negative times are stored but count as 0 samples. The loop limit is copied in any case.
    const double rate = (double)(format_.nSamplesPerSec ? format_.nSamplesPerSec : deviceFormat_.nSamplesPerSec);
    if (region->llStart != -1) {
        to.llStart = region->llStart;
        to.llStartSamples = timeToSamples(region->llStart < 0 ? 0 : region->llStart, rate);
    }
    if (region->llLength != -1) {
        to.llLength = region->llLength;
        to.llLengthSamples = timeToSamples(region->llLength < 0 ? 0 : region->llLength, rate);
    }
    to.dwLoopLimit = region->dwLoopLimit;
    if (region->lLoop != -1)
        to.lLoop = region->lLoop;
    to.dwReserved1 = to.dwReserved2 = 0;
}

HRESULT DevicePort::SetRegion(LONGLONG, const tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    bool invalidate = false;
    {
        Lock transport(transportLock_);
        Lock lock(nodeLock_);
        // A partial update builds on the staged region if there is one. A new start followed by a
        // new length therefore both survive, even when neither has come into force yet.
        tPLAYREGION r = own_.regionStaged ? own_.stagedRegion : region_;
        takeRegion(region, r);
        // While the countdown runs, the clock still measures against region_, so the new region is
        // staged and the rendered audio invalidated. At 0 it takes effect at once.
        if (own_.regionCountdown != 0) {
            own_.stagedRegion = r;
            own_.regionStaged = TRUE;
            invalidate = true;
        } else {
            region_ = r;
            own_.regionStaged = FALSE;
        }
    }
    if (invalidate)
        selfInvalidate();
    return S_FALSE;
}

HRESULT DevicePort::GetRegion(tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    // This is the region in force; a staged one does not show until it is adopted.
    Lock lock(nodeLock_);
    *region = region_;
    return S_OK;
}

// ---- play rate and direction ------------------------------------------------

void DevicePort::passRateUpstream(double rate, DWORD value)
{
    for (NodeLink* l = inputs_; l; l = l->next)
        if (l->source)
            l->source->SetPlayRate(rate, value);
}

void DevicePort::passReverseUpstream(BOOL reverse)
{
    for (NodeLink* l = inputs_; l; l = l->next)
        if (l->source)
            l->source->SetReverse(reverse);
}

HRESULT DevicePort::SetPlayRate(double rate, DWORD value)
{
    // A rate near 0 would stop the clock and divide by zero in the
    // position arithmetic: the port refuses it.
    if (!isfinite(rate) || fabs(rate) < kMinRate)
        return E_INVALIDARG;
    // The sign and the size are kept apart: -2.0 becomes a target rate of 2.0 with reverse on. The
    // upstream nodes likewise get the size from SetPlayRate and the direction from SetReverse.
    const double magnitude = fabs(rate);
    const BOOL reverse = rate < 0.0;
    bool pass = false;
    {
        Lock lock(nodeLock_);
        targetRate_ = magnitude;
        // A prepared port has audio rendered at the old rate on its way, so the new rate is staged
        // and applyDueChange brings it in when the device reaches the change. An unprepared port
        // takes it at once.
        if ((state_ & kPrepared) || (state_ & YQNS_PVPREPARED)) {
            if (magnitude != rate_)
                ratePending_ = TRUE;
            // Clearing this marks the newest request as not yet rendered, so a change from an
            // earlier request that comes due meanwhile does not end the pending state.
            fillApplied_ = 0;
            rateValue_ = value;
        } else {
            nextRate_ = rate_ = fillRate_ = magnitude;
            ratePending_ = FALSE;
            rateValue_ = 0;
            pass = true;
        }
    }
    SetReverse(reverse);
    if (pass)
        passRateUpstream(magnitude, value);
    return S_OK;
}

HRESULT DevicePort::SetReverse(BOOL reverse)
{
    reverse = reverse ? TRUE : FALSE;
    {
        Lock lock(nodeLock_);
        if ((state_ & kPrepared) || (state_ & YQNS_PVPREPARED)) {
            stagedReverse_ = reverse;
            // A return to the direction already in force sets nothing pending by itself;
            // stagedReverse_ still records the latest request.
            if (reverse != reverse_) {
                ratePending_ = TRUE;
                fillApplied_ = 0;
            }
            return S_OK;
        }
        reverse_ = stagedReverse_ = nextReverse_ = renderReverse_ = reverse;
    }
    passReverseUpstream(reverse);
    return S_OK;
}

HRESULT DevicePort::GetReverse(BOOL* reverse)
{
    if (!reverse)
        return E_POINTER;
    *reverse = reverse_;
    return S_OK;
}

// A staged change that the device has reached restarts the clock there.
// Called with the node lock held.
void DevicePort::applyDueChange(LONGLONG devicePosition)
{
    // Positions before the change are measured with the old rate. Take a change at frame 48000 to
    // sample 48000 with a new rate of 2: frame 47900 still runs at the old rate, while frame 48100
    // reads 48200.
    if (changeFrame_ < 0 || devicePosition < changeFrame_)
        return;
    if (state_ & YQNS_PVRUNNING) {
        // The preview plays at the same rate: its clock restarts at the
        // change, at the position the old rate reached.
        preview_.startSample_ = clockPosition(changeFrame_, preview_, previewClock_, nullptr);
        previewClock_.deviceBase = changeFrame_;
    }
    // The preview's position above is worked out with the old rate and direction, so these fields
    // must not change before that is done.
    own_.deviceBase = changeFrame_;
    startSample_ = changeSample_;
    changeFrame_ = -1;
    const double oldRate = rate_;
    const BOOL oldReverse = reverse_;
    rate_ = nextRate_;
    reverse_ = nextReverse_;
    // The pending mark is cleared when this change carried the latest request. A newer call to
    // SetPlayRate or SetReverse has reset fillApplied_, and its own change is still to come.
    if (fillApplied_) {
        ratePending_ = FALSE;
        fillApplied_ = 0;
    }
    if (rate_ != oldRate)
        passRateUpstream(rate_, rateValue_);
    if (reverse_ != oldReverse)
        passReverseUpstream(reverse_);
}

// ---- position clock ---------------------------------------------------------

LONGLONG DevicePort::clockPosition(LONGLONG dev, PlayChannel& channel, PortClock& clock, bool* wrappedOut) const
{
    // These are references: when a loop wraps, the channel's start and the clock's base are moved,
    // although the method is const. A caller therefore needs the node lock even for a plain query.
    LONGLONG& start = channel.startSample_;
    LONGLONG& base = clock.deviceBase;
    LONG& countdown = clock.regionCountdown;
    const tPLAYREGION& region = channel.region_;
    const LONGLONG end = channel.endSample_;
    const double rate = rate_ >= kMinRate ? rate_ : kMinRate;
    LONGLONG elapsed = dev - base;
    // Until the device reaches the base frame, the clock stands at its start position.
    if (elapsed < 0)
        elapsed = 0;
    // Rounded to the nearest sample in both directions.
    const LONGLONG moved = (LONGLONG)((double)elapsed * rate + 0.5);
    LONGLONG pos = reverse_ ? start - moved : start + moved;
    bool wrapped = false;
    if (loopOn(region)) {
        const LONGLONG s = region.llStartSamples, len = region.llLengthSamples, e = s + len;
        // With a loop from 1000 of length 500, start 0 and rate 1, frame 1700 gives position 1700,
        // which wraps to 1200. The start becomes 1000 and the base 1500, so frame 1800 reads 1300
        // without wrapping again. Playback that started at or past the loop's end does not loop.
        if (!reverse_ && start < e && pos >= e) {
            pos = s + (pos - s) % len;
            start = s;
            base = dev - (LONGLONG)((double)(pos - s) / rate + 0.5);
            wrapped = true;
        } else if (reverse_ && start > s && pos <= s) {
            // The remainder is 0 or negative here, as it takes the sign of the dividend. With the
            // same loop, position 900 gives -600 % 500 = -100 and so 1400: 100 below the end, as
            // 900 was 100 below the start.
            pos = e + (pos - s - len) % len;
            start = e;
            base = dev - (LONGLONG)((double)(e - pos) / rate + 0.5);
            wrapped = true;
        }
        if (wrapped && countdown > 0)
            --countdown;
    }
    if (wrappedOut)
        *wrappedOut = wrapped;
    LONGLONG reported = pos;
    // Forward positions are kept between the start and the end: with start 4000 and end 5000, 5200
    // is reported as 5000. Reverse positions are returned without these limits.
    if (!reverse_) {
        if (pos > end)
            pos = end;
        if (pos < 0)
            pos = 0;
        reported = pos < start ? start : (pos < end ? pos : end);
    }
    return reported;
}

LONGLONG DevicePort::devicePlayed() const
{
    INT64 dev = 0;
    // Without an open stream the count is 0, which clockPosition reads as a device that has played
    // nothing.
    if (!device_ || !streamIsOpen_ || device_->GetPlayedFrames(&dev) != S_OK)
        dev = 0;
    return dev;
}

HRESULT DevicePort::channelPosition(LONGLONG* position, bool preview)
{
    if (!position)
        return E_POINTER;
    if (!device_)
        return E_UNEXPECTED;
    // The device is asked before the node lock is taken, so a slow answer does not hold up other
    // users of the lock.
    const LONGLONG dev = devicePlayed();
    Lock lock(nodeLock_);
    if (preview) {
        // Outside a run the preview stands where it started or stopped.
        if (state_ & YQNS_PVRUNNING) {
            applyDueChange(dev);
            preview_.currentSample_ = clockPosition(dev, preview_, previewClock_, nullptr);
        }
        *position = preview_.currentSample_;
        return S_OK;
    }
    // A change that is due goes first, so that the position is measured with the rate and
    // direction in force at this frame.
    applyDueChange(dev);
    bool wrapped = false;
    const LONGLONG reported = clockPosition(dev, ownChannel(), own_, &wrapped);
    // A wrap has moved startSample_, and changeSample_ follows it. While a change is waiting it is
    // left alone, as it then holds the position where that change begins.
    if (wrapped && changeFrame_ < 0)
        changeSample_ = startSample_;
    currentSample_ = reported;
    *position = reported;
    return S_OK;
}

HRESULT DevicePort::channelTime(LONGLONG* time, bool preview)
{
    if (!time)
        return E_POINTER;
    // The position is turned into time with the rate of its own channel: the preview's for the
    // preview, the working format's for the port.
    LONGLONG pos = 0;
    HRESULT hr = channelPosition(&pos, preview);
    if (FAILED(hr))
        return hr;
    *time = preview ? timeOf(pos, preview_, previewRate()) : timeOf(pos, ownChannel(), (double)format_.nSamplesPerSec);
    return S_OK;
}

HRESULT DevicePort::GetSamplePosition(LONGLONG* position) { return channelPosition(position, false); }

HRESULT DevicePort::GetTime(LONGLONG* time) { return channelTime(time, false); }

HRESULT DevicePort::GetBufferFill(double* fill)
{
    if (!fill)
        return E_POINTER;
    *fill = 0.0;
    // The ring's lock is entered only if it has been made and there are frames to divide by;
    // otherwise the fill stays 0. With 1024 of 4096 frames buffered the answer is 0.25.
    if ((state_ & (YQNS_ATTACHED | YQNS_HASINPUTS | kPrepared | YQNS_OPEN)) && ringFrames_ > 0 && ringLockMade_) {
        Lock ring(ringLock_);
        double f = (double)buffered_ / (double)ringFrames_;
        *fill = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    }
    return S_OK;
}

void DevicePort::setSyncLimit(LONGLONG played)
{
    Lock lock(nodeLock_);
    syncLimit_ = played;
}

}  // namespace talunk::engine
