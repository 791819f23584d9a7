// nodebase.cpp - the state, properties and switches that every mixer node
// shares: names, solo and mute groups, channel levels, pan values, end time,
// the meters, and the common step of the public transport operations.
#include "mixernode.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace talunk::engine {

namespace {

// Cuts the text at 259 characters and always writes the closing zero, so the destination must hold
// 260 bytes. The source must not be null; SetName and SetLabel check that before they call.
void copyName(char* to, LPCSTR from)
{
    size_t n = std::min<size_t>(std::strlen(from), 259);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Copies as much of the name as fits and always ends it with a zero. A cut is not reported:
// "Drums" into a buffer of 4 gives "Dru" and S_OK. A size of 0 also succeeds and leaves the buffer
// untouched, which keeps size - 1 below from wrapping around.
HRESULT giveName(const char* name, char* buffer, DWORD size)
{
    if (!buffer)
        return E_POINTER;
    if (size == 0)
        return S_OK;
    size_t n = std::min<size_t>(std::strlen(name), size - 1);
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return S_OK;
}

} // namespace

// A null mixer is accepted: the node then takes no id here, and the later calls to the mixer are
// skipped. Both sets of gains start at 1.0 for every possible channel, not just those of a format,
// because no format is known yet.
NodeBase::NodeBase(MixerHost* mixer) : mixer_(mixer)
{
    InitializeCriticalSection(&nodeLock_);
    InitializeCriticalSection(&chainLock_);
    for (int i = 0; i < kMaxNodeChannels; i++)
        levels_[i] = levelsB_[i] = 1.0;
    if (mixer_)
        id_ = mixer_->takeNodeId();
    region_.llStart = 0;
    region_.llLength = 0;
    region_.dwLoopLimit = (DWORD)-1;
}

NodeBase::~NodeBase()
{
    while (inputs_) {
        // The next pointer is read first because freeLink deletes the link. Freeing it also gives
        // back the reference held on the upstream node.
        NodeLink* next = inputs_->next;
        freeLink(inputs_);
        inputs_ = next;
    }
    meterA_.free();
    meterB_.free();
    DeleteCriticalSection(&chainLock_);
    DeleteCriticalSection(&nodeLock_);
}

// ---- IUnknown -------------------------------------------------------------------

REFIID NodeBase::interfaceId() const
{
    return IID_IMixerNode;
}

// The last reference goes through Destroy, which a class may override to
// keep its memory.
void NodeBase::finalRelease()
{
    Destroy(1);
}

// Bit 0 of the flags decides who owns the memory: set, the object is deleted; clear, only the
// destructor runs and the storage stays with the caller. In both cases the members are gone
// afterwards, so nothing below may touch them.
HRESULT NodeBase::Destroy(DWORD flags)
{
    if (flags & 1)
        delete this;
    else
        this->~NodeBase();
    return S_OK;
}

// ---- Names ----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::GetName(char* buffer, DWORD size) { return giveName(name_, buffer, size); }
HRESULT STDMETHODCALLTYPE NodeBase::GetLabel(char* buffer, DWORD size) { return giveName(label_, buffer, size); }

HRESULT STDMETHODCALLTYPE NodeBase::SetName(LPCSTR text)
{
    if (!text)
        return E_POINTER;
    copyName(name_, text);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetLabel(LPCSTR text)
{
    if (!text)
        return E_POINTER;
    copyName(label_, text);
    return S_OK;
}

// ---- Rate and direction -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::SetPlayRate(double rate, DWORD)
{
    // Rates near 0 would stall the meters and divide the clocks by zero.
    if (!std::isfinite(rate) || std::fabs(rate) < 0.1)
        return E_INVALIDARG;
    // Only the size of the rate is kept; the direction is set by SetReverse alone. A rate of -2.0
    // is stored as 2.0 and leaves reverse_ as it was, while -0.05 is refused by the check above.
    rate_ = std::fabs(rate);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetPlayRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = rate_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetReverse(BOOL reverse)
{
    reverse_ = reverse ? TRUE : FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetReverse(BOOL* reverse)
{
    if (!reverse)
        return E_POINTER;
    *reverse = reverse_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::NegotiateFormat(WAVEFORMATEX*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NodeBase::SetDeviceFormat(const WAVEFORMATEX*) { return E_NOTIMPL; }

// ---- Solo, mute, levels, pan, mono ------------------------------------------------

namespace {
// One solo group: a change of the switch clears the group's mutes when it
// turns on and tells the mixer, which mutes or unmutes the other nodes.
void changeSolo(MixerHost* mixer, DWORD kind, LONG id, int group, BOOL on, BOOL& solo, BOOL& mute, LONG& implicit)
{
    // Any non-zero value becomes TRUE first, since the comparison below would otherwise take 5 and
    // TRUE for two different settings.
    on = on ? TRUE : FALSE;
    // A repeated setting ends here, so the mixer hears of real changes only.
    if (on == solo)
        return;
    solo = on;
    if (on) {
        // Solo overrides the node's own mute and drops the implicit ones counted so far. Turning
        // solo off does not bring them back.
        mute = FALSE;
        implicit = 0;
    }
    // The mixer is told last, when the switches already hold their new values, so anything it asks
    // this node during the call gets the new state.
    if (mixer)
        mixer->soloChanged(kind, id, on, group);
}
} // namespace

HRESULT STDMETHODCALLTYPE NodeBase::SetSolo(BOOL on)
{
    changeSolo(mixer_, kind_, id_, 0, on, soloA_, muteA_, implicitMuteA_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetSoloB(BOOL on)
{
    changeSolo(mixer_, kind_, id_, 1, on, soloB_, muteB_, implicitMuteB_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::IsSoloed() { return soloA_ ? S_OK : S_FALSE; }
HRESULT STDMETHODCALLTYPE NodeBase::IsSoloedB() { return soloB_ ? S_OK : S_FALSE; }
// Silenced means muted by its own switch or by at least one implicit mute; IsMuted below reports
// the switch alone.
HRESULT STDMETHODCALLTYPE NodeBase::IsSilenced() { return (muteA_ || implicitMuteA_ > 0) ? S_OK : S_FALSE; }
HRESULT STDMETHODCALLTYPE NodeBase::IsSilencedB() { return (muteB_ || implicitMuteA_ > 0) ? S_OK : S_FALSE; }
HRESULT STDMETHODCALLTYPE NodeBase::IsMuted() { return muteA_ ? S_OK : S_FALSE; }
HRESULT STDMETHODCALLTYPE NodeBase::IsMutedB() { return muteB_ ? S_OK : S_FALSE; }

// Changes the node's own switch and leaves the implicit count alone, so a node can be unmuted here
// and still be silenced.
HRESULT STDMETHODCALLTYPE NodeBase::SetMute(BOOL on)
{
    muteA_ = on ? TRUE : FALSE;
    invalidateAfterChange();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetMuteB(BOOL on)
{
    muteB_ = on ? TRUE : FALSE;
    invalidateAfterChange();
    return S_OK;
}

namespace {
// Gains are kept per channel of the node format; before a node has a
// format it keeps a stereo pair.
int levelCount(const WAVEFORMATEX& f)
{
    return f.nChannels ? std::min<int>(f.nChannels, kMaxNodeChannels) : 2;
}
} // namespace

// The caller's array must hold as many gains as levelCount gives: two before a format is set, six
// for a six-channel format. Gains of channels beyond that count keep their earlier values.
HRESULT STDMETHODCALLTYPE NodeBase::SetChannelLevels(const double* levels)
{
    if (!levels)
        return E_POINTER;
    std::memcpy(levels_, levels, sizeof(double) * levelCount(format_));
    invalidateAfterChange();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetChannelLevels(double* levels)
{
    if (!levels)
        return E_POINTER;
    std::memcpy(levels, levels_, sizeof(double) * levelCount(format_));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetChannelLevelsB(const double*) { return E_NOTIMPL; }

// The working store behind the second set of gains, for use inside the engine, as the public
// setter of the base refuses. It does not check for null, so the caller must pass a full array.
void NodeBase::storeChannelLevelsB(const double* levels)
{
    std::memcpy(levelsB_, levels, sizeof(double) * levelCount(format_));
}

HRESULT STDMETHODCALLTYPE NodeBase::GetChannelLevelsB(double* levels)
{
    if (!levels)
        return E_POINTER;
    std::memcpy(levels, levelsB_, sizeof(double) * levelCount(format_));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetPan(float x, float y, float a, float b, DWORD word)
{
    panX_ = x;
    panY_ = y;
    panA_ = a;
    panB_ = b;
    panWord_ = word;
    return S_OK;
}

// Every pointer is optional; a caller passes null for the values it does not want.
HRESULT STDMETHODCALLTYPE NodeBase::GetPan(float* x, float* y, float* a, float* b, DWORD* word)
{
    if (x)
        *x = panX_;
    if (y)
        *y = panY_;
    if (a)
        *a = panA_;
    if (b)
        *b = panB_;
    if (word)
        *word = panWord_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetMono(BOOL on)
{
    mono_ = on ? TRUE : FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::IsMono() { return mono_ ? S_OK : S_FALSE; }

// Implicit mutes are counted, not switched: after two calls with TRUE it takes two with FALSE to
// lift them. The count stops at 0 because changeSolo may have reset it while releases are still to
// come; a negative count would swallow the next mute.
HRESULT NodeBase::AddImplicitMute(BOOL on)
{
    if (on)
        implicitMuteA_++;
    else if (implicitMuteA_ > 0)
        implicitMuteA_--;
    return S_OK;
}

HRESULT NodeBase::AddImplicitMuteB(BOOL on)
{
    if (on)
        implicitMuteB_++;
    else if (implicitMuteB_ > 0)
        implicitMuteB_--;
    return S_OK;
}

void NodeBase::invalidateAfterChange()
{
    // A node that is not attached, or has no mixer, has nothing to invalidate; the new setting is
    // simply stored.
    if (!(state_ & YQNS_ATTACHED) || !mixer_)
        return;
    DWORD key = mixer_->layoutKey();
    // For layout keys 4 and 7 the mixer invalidates the mix as a whole; for other keys the request
    // goes to this node alone, through its own DoInvalidate.
    if (key == 4 || key == 7)
        mixer_->invalidateMix();
    else
        Invalidate(-1, (DWORD)-1, (DWORD)-1);
}

// ---- Properties ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::GetProperty(DWORD id, void* value)
{
    // Each known property is written as one DWORD, so the caller must provide at least that much
    // room. Signed members are passed bit for bit: an index of -1 reads as 0xFFFFFFFF. An unknown
    // id leaves the caller's value untouched.
    if (!value)
        return E_POINTER;
    auto* v = static_cast<DWORD*>(value);
    switch (id) {
    case YQNP_MINCHANNELS: *v = (DWORD)minChannels_; return S_OK;
    case YQNP_MAXCHANNELS: *v = (DWORD)maxChannels_; return S_OK;
    case YQNP_ASSIGNEDCOPY:
    case YQNP_ASSIGNED: *v = assigned_; return S_OK;
    case YQNP_KIND: *v = kind_; return S_OK;
    case YQNP_ID: *v = (DWORD)id_; return S_OK;
    case YQNP_INDEX: *v = (DWORD)index_; return S_OK;
    case YQNP_BUSNUMBER: *v = (DWORD)busNumber_; return S_OK;
    case YQNP_CHAINBLOCK: *v = chainBlock_; return S_OK; // a plain read: it never stores the caller's word
    case YQNP_SPEAKERMASK: *v = speakerMask_; return S_OK;
    default: return E_NOTIMPL;
    }
}

// Accepts fewer ids than GetProperty reads: the maximum channel count and the assigned value are
// read-only here and give E_NOTIMPL. Values are stored without a range check, apart from the two
// meter sizes, which are raised to at least 1.
HRESULT STDMETHODCALLTYPE NodeBase::SetProperty(DWORD id, const void* value)
{
    if (!value)
        return E_POINTER;
    DWORD v = *static_cast<const DWORD*>(value);
    switch (id) {
    case YQNP_MINCHANNELS: minChannels_ = (LONG)v; return S_OK;
    case YQNP_KIND: kind_ = v; return S_OK;
    case YQNP_ID: id_ = (LONG)v; return S_OK;
    case YQNP_INDEX: index_ = (LONG)v; return S_OK;
    case YQNP_BUSNUMBER: busNumber_ = (LONG)v; return S_OK;
    case YQNP_CHAINBLOCK: chainBlock_ = v; return S_OK; // no effect chain is installed on the node
    case YQNP_SPEAKERMASK: speakerMask_ = v; return S_OK;
    case YQNP_METERCAPACITY:
        meterCapacity_ = v ? v : 1;
        // Only an attached node rebuilds its meter at once; otherwise just the number is kept.
        if (state_ & YQNS_ATTACHED) {
            HRESULT hr = meterA_.build(meterCapacity_);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    case YQNP_METERFRAMES: framesPerEntry_ = v ? v : 1; return S_OK;
    case YQNP_TUNING: tuning_ = v; return S_OK;
    default: return E_NOTIMPL;
    }
}

// ---- End time --------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::SetEndTime(LONGLONG time)
{
    // Any negative time means no end. It is stored as -1, and the end sample moves to the largest
    // value so that no position can pass it.
    if (time < 0) {
        endTime_ = -1;
        endSample_ = LLONG_MAX;
    } else {
        endTime_ = time;
        // Without a format there is no rate to convert with, so the end sample stays at its
        // largest value for now; AttachSource works it out from endTime_ once the rate is known.
        endSample_ = format_.nSamplesPerSec ? timeToSamples(time, format_.nSamplesPerSec) : LLONG_MAX;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetEndTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = endTime_;
    return S_OK;
}

// ---- Meters ----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::EnableMeter(BOOL on) { return meterA_.enable(on); }
HRESULT STDMETHODCALLTYPE NodeBase::EnableMeterB(BOOL on) { return meterB_.enable(on); }

// The format and the frames per entry are handed over with each write, so a change of either
// counts from the next write on.
HRESULT STDMETHODCALLTYPE NodeBase::WriteMeter(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                               BOOL reverse, BOOL discontinuity, BOOL clear)
{
    return meterA_.write(&format_, framesPerEntry_, position, frames, count, rate, reverse, discontinuity, clear);
}

HRESULT STDMETHODCALLTYPE NodeBase::WriteMeterB(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                                BOOL reverse, BOOL discontinuity, BOOL clear)
{
    return meterB_.write(&format_, framesPerEntry_, position, frames, count, rate, reverse, discontinuity, clear);
}

// The peaks a meter read reports: each of the metered channels times its
// gain (meter A leaves out peaks below 1e-11, and takes peaks that already
// hold the gains as they are); with mono on, every channel reports the
// average of the metered ones.
void NodeBase::reportPeaks(float* peaks, int channels, const double* gains, bool cutSmall, BOOL mono)
{
    // At most the first two channels are metered. In a six-channel node the gains are therefore
    // applied to channels 0 and 1 only.
    const int metered = std::min(channels, 2);
    for (int i = 0; i < metered; i++) {
        // No gains means that the peaks already contain them; applying them again would count them
        // twice.
        if (!gains)
            continue;
        if (cutSmall && std::fabs(peaks[i]) < 1e-11f)
            peaks[i] = 0.0f;
        else
            peaks[i] = (float)(peaks[i] * gains[i]);
    }
    // The sum uses the peaks after their gains: 0.8 and 0.4 give 0.6 in every channel, including
    // those beyond the metered two. With a single channel the average is the peak itself.
    if (mono && metered > 0) {
        float sum = 0;
        for (int i = 0; i < metered; i++)
            sum += peaks[i];
        for (int i = 0; i < channels; i++)
            peaks[i] = sum / (float)metered;
    }
}

// The peak array must have room for levelCount channels, which is two while the node has no
// format.
HRESULT STDMETHODCALLTYPE NodeBase::ReadMeter(LONGLONG time, float* peaks, DWORD* clips)
{
    if (!peaks || !clips)
        return E_POINTER;
    const int channels = levelCount(format_);
    // A negative time is read as the start, position 0.
    HRESULT hr = meterA_.read(timeToSamples(time < 0 ? 0 : time, format_.nSamplesPerSec), reverse_, channels, peaks,
                              clips, FALSE);
    // On S_FALSE the peaks stay as the meter left them, with neither gains nor mono applied.
    if (hr != S_FALSE)
        reportPeaks(peaks, channels, meterA_.gainsApplied ? nullptr : levels_, true, mono_);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::ReadMeterB(LONGLONG time, float* peaks, DWORD* clips)
{
    if (!peaks || !clips)
        return E_POINTER;
    const int channels = levelCount(format_);
    HRESULT hr = meterB_.read(timeToSamples(time < 0 ? 0 : time, format_.nSamplesPerSec), reverse_, channels, peaks,
                              clips, TRUE);
    // Meter B always takes the gains of the second set and keeps even the smallest peaks; the mono
    // switch is shared with meter A.
    if (hr != S_FALSE)
        reportPeaks(peaks, channels, levelsB_, false, mono_);
    return hr;
}

// ---- Formats ---------------------------------------------------------------------

bool NodeBase::takeFormat(WAVEFORMATEX& to, const WAVEFORMATEX* from)
{
    // All checks come before the copy, so a refused format leaves the destination unchanged. The
    // later code divides by the block size and converts with the sample rate, so neither may be
    // zero.
    if (!from || from->nChannels == 0 || from->nChannels > kMaxNodeChannels || from->nSamplesPerSec == 0 ||
        from->nBlockAlign == 0)
        return false;
    to = *from;
    // Only the plain structure is copied, not the extra bytes that may follow it, so the size must
    // say that there are none.
    to.cbSize = 0;
    return true;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetFormat(WAVEFORMATEX*, BOOL) { return E_NOTIMPL; }

// ---- Attaching to the render source -------------------------------------------------

HRESULT STDMETHODCALLTYPE NodeBase::AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback,
                                                 void* context, BOOL offline)
{
    // The format is checked in a local copy first, so a refused one does not disturb the format in
    // use.
    WAVEFORMATEX working{};
    if (!takeFormat(working, format))
        return E_INVALIDARG;
    format_ = working;
    // The end time was given in time units, so its sample position must be worked out again for
    // the new rate, before the worker runs.
    if (endTime_ >= 0)
        endSample_ = timeToSamples(endTime_, format_.nSamplesPerSec);
    HRESULT hr = DoAttach(FALSE, offline);
    if (FAILED(hr))
        return hr;
    {
        // The callback and its context change together under the lock, so a reader that takes the
        // same lock cannot pair a new callback with an old context.
        Lock lock(nodeLock_);
        callback_ = callback;
        callbackContext_ = context;
    }
    changeState(YQNS_ATTACHED, YQNS_ENDREACHED | YQNS_BIT15);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::DetachSource(DWORD value)
{
    // The worker goes first: if it refuses, the callback and the attached state stay as they were.
    HRESULT hr = DoDetach(FALSE, value);
    if (FAILED(hr))
        return hr;
    {
        Lock lock(nodeLock_);
        callback_ = nullptr;
        callbackContext_ = nullptr;
    }
    changeState(0, YQNS_ATTACHED);
    return hr;
}

// Changes the state bits without a lock: the new value is stored only if no other thread changed
// the state since it was read, else the step is repeated with the fresh value. Clearing comes
// after setting, so a bit named in both ends up clear.
void NodeBase::changeState(DWORD set, DWORD clear)
{
    DWORD now;
    for (;;) {
        DWORD old = state_;
        now = (old | set) & ~clear;
        if ((DWORD)InterlockedCompareExchange((volatile LONG*)&state_, (LONG)now, (LONG)old) == old)
            break;
    }
    // The mixer gets the value this call stored, once, after the exchange has succeeded.
    if (mixer_)
        mixer_->setEntryState(this, now);
}

// ---- Public transport operations: the step around each worker -------------------------

HRESULT STDMETHODCALLTYPE NodeBase::Prepare(LONGLONG time)
{
    // A negative time prepares the node without moving it: the positions and the rendered count
    // stay as they are.
    if (time >= 0) {
        startSample_ = currentSample_ = timeToSamples(time, format_.nSamplesPerSec);
        rendered_ = 0;
    }
    // The node counts as prepared before the worker passes the stage on: the
    // device ports below start rendering ahead at once and must find it
    // ready to render.
    const bool was = (state_ & YQNS_PREPARED) != 0;
    changeState(YQNS_PREPARED, 0);
    HRESULT hr = DoPrepare(time, FALSE);
    if (FAILED(hr)) {
        // The bit is taken back only if this call set it; a node that was prepared before remains
        // so after a failed repeat.
        if (!was)
            changeState(0, YQNS_PREPARED);
        return hr;
    }
    // Meter A runs for live rendering and is switched off offline.
    meterA_.enable(offline_ ? FALSE : TRUE);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::Unprepare()
{
    HRESULT hr = DoUnprepare(FALSE);
    if (FAILED(hr))
        return hr;
    changeState(0, YQNS_PREPARED);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::Invalidate(LONGLONG time, DWORD value1, DWORD value2)
{
    return DoInvalidate(time, value1, value2);
}

// Opening an open node succeeds without calling the worker again. The time is not used here.
HRESULT STDMETHODCALLTYPE NodeBase::Open(LONGLONG)
{
    if (state_ & YQNS_OPEN)
        return S_OK;
    HRESULT hr = DoOpen(FALSE);
    if (FAILED(hr))
        return hr;
    // Opening also clears the end mark, so a node that reached its end in an earlier run starts
    // afresh.
    changeState(YQNS_OPEN, YQNS_ENDREACHED | YQNS_BIT15);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::Close()
{
    if (!(state_ & YQNS_OPEN))
        return S_OK;
    HRESULT hr = DoClose(FALSE);
    if (FAILED(hr))
        return hr;
    changeState(0, YQNS_OPEN | YQNS_ENDREACHED | YQNS_BIT15);
    return hr;
}

// The node must be open first. Starting a running node succeeds and does nothing, so the given
// time has no effect then.
HRESULT STDMETHODCALLTYPE NodeBase::Start(LONGLONG time)
{
    if (!(state_ & YQNS_OPEN))
        return E_UNEXPECTED;
    if (state_ & YQNS_RUNNING)
        return S_OK;
    HRESULT hr = DoStart(time, FALSE);
    if (FAILED(hr))
        return hr;
    changeState(YQNS_RUNNING, 0);
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::Stop()
{
    if (!(state_ & YQNS_OPEN))
        return E_UNEXPECTED;
    HRESULT hr = DoStop(FALSE);
    // The held meter values are cleared even if the worker failed; the caller still gets the
    // worker's result.
    meterA_.clearHeld();
    return hr;
}

HRESULT STDMETHODCALLTYPE NodeBase::Preroll(LONGLONG time)
{
    if (!(state_ & YQNS_OPEN))
        return E_UNEXPECTED;
    return DoPreroll(time, FALSE);
}

// Unlike Start, Stop and Preroll, this does not ask for an open node; whether a seek is possible
// is left to the worker.
HRESULT STDMETHODCALLTYPE NodeBase::Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region)
{
    return DoSeek(time, end, region, FALSE);
}

HRESULT STDMETHODCALLTYPE NodeBase::SetRegion(LONGLONG, const tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    takeRegion(region_, *region, format_.nSamplesPerSec);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetRegion(tPLAYREGION*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NodeBase::GetTime(LONGLONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NodeBase::GetSamplePosition(LONGLONG*) { return E_NOTIMPL; }

// ---- Effect chain slots: no chain is installed on the base --------------------------

HRESULT STDMETHODCALLTYPE NodeBase::GetGraph(IUnknown** graph)
{
    // The output is cleared even though the call is refused, so a caller that ignores the result
    // does not use a stray pointer. The other refused getters below do the same.
    if (graph)
        *graph = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetGraphState(DWORD* state)
{
    if (state)
        *state = 0;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE NodeBase::ReservedGraph(DWORD* value)
{
    if (value)
        *value = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE NodeBase::SetGraph(IUnknown*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NodeBase::LoadGraph(const BYTE*, DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE NodeBase::EnumOutputs(IEnumMixerNodes** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE NodeBase::GetBufferFill(double* fill)
{
    if (fill)
        *fill = 0.0;
    return E_NOTIMPL;
}

// ---- Internal operations: the classes give them their behaviour ----------------------

HRESULT NodeBase::InitGraph(BOOL flag) { return flag ? S_OK : S_FALSE; }
// The defaults refuse, so a public operation whose worker a class does not override fails, and the
// steps above then leave the matching state bit unset.
HRESULT NodeBase::ConnectInput(MixerNode*, const WAVEFORMATEX*, NodePullFn, void*, DWORD, BOOL, const int*)
{
    return E_NOTIMPL;
}
HRESULT NodeBase::DoAttach(BOOL, BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::DisconnectInput(MixerNode*, DWORD) { return E_NOTIMPL; }
HRESULT NodeBase::DoDetach(BOOL, DWORD) { return E_NOTIMPL; }
HRESULT NodeBase::PrepareFromUpstream(MixerNode*, LONGLONG) { return E_NOTIMPL; }
HRESULT NodeBase::DoPrepare(LONGLONG, BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::UnprepareFromUpstream(MixerNode*) { return E_NOTIMPL; }
HRESULT NodeBase::DoUnprepare(BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::InvalidateFromUpstream(MixerNode*) { return E_NOTIMPL; }
HRESULT NodeBase::DoInvalidate(LONGLONG, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT NodeBase::ShiftPosition(DWORD) { return E_NOTIMPL; }
// A node named as its own upstream gets S_FALSE, which still counts as success, so such a request
// does not fail the caller.
HRESULT NodeBase::OpenFromUpstream(MixerNode* upstream) { return upstream == this ? S_FALSE : E_NOTIMPL; }
HRESULT NodeBase::DoOpen(BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::CloseFromUpstream(MixerNode* upstream) { return upstream == this ? S_FALSE : E_NOTIMPL; }
HRESULT NodeBase::DoClose(BOOL) { return E_NOTIMPL; }

HRESULT NodeBase::DoStart(LONGLONG, BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::DoStop(BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::DoPreroll(LONGLONG, BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::DoSeek(LONGLONG, LONGLONG, const tPLAYREGION*, BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::RegionFromUpstream(MixerNode*, LONGLONG, const tPLAYREGION*) { return E_NOTIMPL; }
LONG NodeBase::RenderSends(void*, LONGLONG, LONG, DWORD) { return 0; }
HRESULT NodeBase::HoldClock(BOOL) { return E_NOTIMPL; }
HRESULT NodeBase::GetRateRatio(double*) { return E_NOTIMPL; }

// ---- Stages asked for by an upstream node -------------------------------------------
// The partners that a bus and a device port share: the request is counted by
// the worker; the link of the asking node is refilled with silence or moved.

HRESULT NodeBase::StartFromUpstream(MixerNode*, LONGLONG time)
{
    // A request from upstream needs at least one open to be counted; otherwise there is no open
    // stage to start.
    if (openCount_ <= 0)
        return E_UNEXPECTED;
    HRESULT hr = DoStart(time, TRUE);
    if (SUCCEEDED(hr))
        changeState(YQNS_RUNNING, 0);
    return hr;
}

HRESULT NodeBase::StopFromUpstream(MixerNode* upstream)
{
    if (openCount_ <= 0)
        return E_UNEXPECTED;
    NodeLink* link = findLink(upstream);
    // The flag marks the link while the worker runs and is removed afterwards whether or not the
    // stop succeeded. The link is used again after the worker, so DoStop must not free it.
    if (link)
        link->flags |= kLinkStopping;
    HRESULT hr = DoStop(TRUE);
    if (link) {
        // Old audio is wiped so that it cannot sound at the next start. The fill needs the format
        // because silence is not always zero: unsigned 8-bit PCM rests at 0x80.
        if (link->buffer)
            YqAudio_FillSilence(&link->format, link->buffer, (unsigned)link->bufferFrames);
        link->flags &= ~kLinkStopping;
    }
    return hr;
}

HRESULT NodeBase::PrerollFromUpstream(MixerNode* upstream, LONGLONG time)
{
    if (openCount_ <= 0)
        return E_UNEXPECTED;
    // The buffer is wiped before the worker runs; doing it afterwards would erase whatever the
    // pre-roll had put there.
    if (NodeLink* link = findLink(upstream))
        if (link->buffer)
            YqAudio_FillSilence(&link->format, link->buffer, (unsigned)link->bufferFrames);
    return DoPreroll(time, TRUE);
}

HRESULT NodeBase::SeekFromUpstream(MixerNode* upstream, LONGLONG time, LONGLONG end, const tPLAYREGION* region)
{
    HRESULT hr = DoSeek(time, end, region, TRUE);
    // A negative time keeps the link where it is. Otherwise its source position is counted at the
    // link's own sample rate, which may differ from the node's, and the pulled total starts again
    // from 0.
    if (time >= 0)
        if (NodeLink* link = findLink(upstream)) {
            link->sourcePosition = timeToSamples(time, (double)link->format.nSamplesPerSec);
            link->pulledTotal = 0;
        }
    return hr;
}

// ---- Input links ---------------------------------------------------------------------

NodeLink* NodeBase::CreateInputLink(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull,
                                    void* context, DWORD value)
{
    // A zero block size or rate is refused here because the buffer size below is divided by the
    // one and worked out from the other.
    if (!upstream || !format || format->nChannels == 0 || format->nChannels > kMaxNodeChannels ||
        format->nBlockAlign == 0 || format->nSamplesPerSec == 0)
        return nullptr;
    auto* link = new (std::nothrow) NodeLink;
    if (!link)
        return nullptr;
    link->format = *format;
    link->format.cbSize = 0;
    for (int i = 0; i < kMaxNodeChannels; i++) {
        // Channels start mapped one to one at full gain; the gains are then overwritten by what
        // the upstream node reports below.
        link->channelMap[i] = i;
        link->levels[i] = link->levelsB[i] = 1.0;
    }
    // The buffer length follows the mixer's node time; without a mixer, or with a time of zero or
    // less, a fixed default applies.
    LONGLONG duration = mixer_ ? mixer_->property64(YQMXP_NODETIME) : 20000000;
    LONGLONG frames = timeToSamples(duration > 0 ? duration : 20000000, format->nSamplesPerSec);
    if (frames < 64)
        frames = 64;
    // Keeps the buffer below 128 MB and the frame count within a LONG. With 4 bytes per frame the
    // limit is 134217727 / 4 = 33554431 frames.
    if (frames > 0x7FFFFFF / format->nBlockAlign)
        frames = 0x7FFFFFF / format->nBlockAlign;
    link->buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, (SIZE_T)frames * format->nBlockAlign));
    if (!link->buffer) {
        // No reference on the upstream node has been taken yet, so the link can be deleted
        // directly.
        delete link;
        return nullptr;
    }
    link->bufferFrames = (LONG)frames;
    YqAudio_FillSilence(&link->format, link->buffer, (unsigned)frames);
    link->source = upstream;
    // The link keeps the upstream node alive; freeLink gives this reference back.
    upstream->AddRef();
    link->pull = pull;
    link->pullContext = context;
    link->value = value;
    // Mute and gains are copied once, at creation. Later changes upstream reach the link through
    // SetInputMuted and SetInputLevels. The finished link is not yet in inputs_; the caller has to
    // insert it.
    link->muted = upstream->IsMuted() == S_OK;
    upstream->GetChannelLevels(link->levels);
    upstream->GetChannelLevelsB(link->levelsB);
    return link;
}

// Accepts null. It does not take the link out of a list, so the caller must unhook it or save its
// next pointer first.
void NodeBase::freeLink(NodeLink* link)
{
    if (!link)
        return;
    if (link->buffer)
        GlobalFree(link->buffer);
    if (link->source)
        link->source->Release();
    delete link;
}

// Walks the list without taking a lock, so the caller must make sure that the list does not change
// meanwhile and that the returned link is not freed while in use.
NodeLink* NodeBase::findLink(MixerNode* upstream) const
{
    for (NodeLink* l = inputs_; l; l = l->next)
        if (l->source == upstream)
            return l;
    return nullptr;
}

// An unknown upstream node gives S_FALSE, which passes a plain success test; a caller that needs
// to know must compare with S_OK.
HRESULT NodeBase::SetInputMuted(MixerNode* upstream, BOOL muted)
{
    NodeLink* l = findLink(upstream);
    if (!l)
        return S_FALSE;
    l->muted = muted ? TRUE : FALSE;
    return S_OK;
}

HRESULT NodeBase::SetInputLevels(MixerNode* upstream, const double* levels)
{
    NodeLink* l = findLink(upstream);
    if (!l)
        return S_FALSE;
    if (!levels)
        return E_POINTER;
    // The count comes from the link's format, not the node's, so the array must hold one gain for
    // each channel the upstream node delivers.
    std::memcpy(l->levels, levels, sizeof(double) * std::min<int>(l->format.nChannels, kMaxNodeChannels));
    return S_OK;
}

HRESULT NodeBase::SetInputMono(MixerNode* upstream, BOOL mono)
{
    NodeLink* l = findLink(upstream);
    if (!l)
        return S_FALSE;
    l->mono = mono ? TRUE : FALSE;
    return S_OK;
}

} // namespace talunk::engine
