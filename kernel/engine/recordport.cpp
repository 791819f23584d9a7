// recordport.cpp - the record input port: opens its input device for
// recording or monitoring, hands every captured buffer to the record
// callback (the mixer's trampoline) at the record position, keeps a
// software peak meter, and drives the input line of the Windows mixer
// device that belongs to the input device.
#include <windows.h>
#include <mmsystem.h>
#include <new>
#include <string.h>
#include <math.h>
#include "talunk/errorhandler.h"
#include "recordport.h"

namespace talunk::engine {

namespace {

// Captured audio enters at onInput, which feeds the meter and then deliver; deliver stamps each
// piece with recordPosition_ and hands it to the attached callback through report. bind comes
// first, since it supplies the device and looks up the Windows mixer controls; after that the
// usual order is AttachRecord, OpenRecord, StartStream, StopStream and CloseRecord. state_ tells
// recording from monitoring and is changed by interlocked swaps, because the device's thread reads
// it. The pending peaks are shared between that thread and ReadInputMeter under meterLock_. lost_
// and closing_ separate a device that vanished from a close the port asked for.
constexpr DWORD kRecordFlag = 0x80000000;
// Returned in place of the measured peak when a channel clipped. It lies just above full scale, so
// a reader can tell clipping from a peak of exactly 1.0.
constexpr float kClippedPeak = 1.00001f;

// The entries are matched to the fields of MixerLineApi by position, so the order must follow that
// structure.
const MixerLineApi kSystemMixer = {&mixerGetID,        &mixerGetNumDevs,       &mixerGetDevCapsA,
                                   &mixerOpen,         &mixerClose,            &mixerGetLineInfoA,
                                   &mixerGetLineControlsA, &mixerGetControlDetailsA, &mixerSetControlDetails};
const MixerLineApi* volatile g_mixerApi = &kSystemMixer;

}  // namespace

// Null restores the system functions. A port copies the pointer when it is bound, so a change here
// affects ports bound later, and a table must outlive the ports that took it.
void RecordPort::useMixerLineApi(const MixerLineApi* api)
{
    g_mixerApi = api ? api : &kSystemMixer;
}

RecordPort::RecordPort(MixerHost* mixer, LONG id) : mixer_(mixer), id_(id)
{
    InitializeCriticalSection(&meterLock_);
    // All three formats get a valid default, so rate conversions and frame sizes work before
    // SetRecordFormat or OpenRecord has been called.
    recordFormat_ = openedFormat_ = callbackFormat_ = pcmStereo();
    region_.dwLoopLimit = (DWORD)-1;
}

RecordPort::~RecordPort()
{
    if (device_) {
        // The stream is closed while the port still holds its reference to the device.
        if (streamOpen_)
            device_->Close();
        device_->Release();
    }
    // api_ is the table the handle was opened with, even if useMixerLineApi has installed another
    // one since.
    if (mixerHandle_)
        api_->close(mixerHandle_);
    DeleteCriticalSection(&meterLock_);
}

// Bit 0 of flags frees the memory too. Without it just the destructor runs and the storage stays
// with the caller. Either way the object must not be used afterwards.
HRESULT RecordPort::Destroy(DWORD flags)
{
    if (flags & 1)
        delete this;
    else
        this->~RecordPort();
    return S_OK;
}

// Sets and clears bits in one atomic step, trying again when another thread changed state_ in
// between. A bit named in both arguments ends up cleared. Setting YQRPS_MONITOR while clearing
// YQRPS_OPEN therefore never shows a reader both bits or neither.
void RecordPort::changeState(DWORD set, DWORD clear)
{
    for (;;) {
        DWORD old = state_;
        DWORD now = (old | set) & ~clear;
        if ((DWORD)InterlockedCompareExchange((volatile LONG*)&state_, (LONG)now, (LONG)old) == old)
            return;
    }
}

// ---- Binding and the Windows mixer line -----------------------------------------------

HRESULT RecordPort::bind(IAudioInputDevice* device)
{
    if (!device)
        return E_POINTER;
    // Call bind once per port, as RecordPort_Create does. The destructor gives back the reference
    // taken here.
    device->AddRef();
    device_ = device;
    WCHAR wide[64] = {};
    if (SUCCEEDED(device->GetName(wide)))
        WideCharToMultiByte(CP_ACP, 0, wide, -1, name_, (int)sizeof name_ - 1, nullptr, nullptr);
    // The conversion may fill its whole space without writing a terminator, so the last byte,
    // which it was not offered, is set here.
    name_[sizeof name_ - 1] = 0;
    DWORD channels = 0;
    // A failed query or a count of 0 leaves maxChannels_ as it was; larger counts are cut to what
    // a node can carry.
    if (device->GetParam(YQADP_MAXCHANNELS, &channels) == S_OK && channels > 0)
        maxChannels_ = channels > (DWORD)kMaxNodeChannels ? kMaxNodeChannels : (LONG)channels;
    minChannels_ = 1;
    muted_ = FALSE;
    // The search has no result to check: a device without a mixer line still records, and the
    // volume, meter and mute methods go by the present flag of their control.
    findMixerLine();
    hardwareMeter_ = 0;
    return S_OK;
}

// Looks for the mixer device, then for the line fed by this wave input, then for three controls on
// that line. Giving up at any step leaves the remaining controls marked as not present.
void RecordPort::findMixerLine()
{
    LONG waveId = -1;
    DWORD manufacturer = 0, product = 0;
    // waveId keeps its -1 if the device does not supply a number, and the search then ends below.
    device_->GetParam(YQADP_DEVICEID, &waveId);
    device_->GetParam(YQADP_MANUFACTURER, &manufacturer);
    device_->GetParam(YQADP_PRODUCT, &product);
    api_ = g_mixerApi;
    if (waveId < 0)
        return;  // not a wave input of the system: no mixer line
    const MixerLineApi& api = *api_;
    UINT mixerId = (UINT)-1;
    // With MIXER_OBJECTF_WAVEIN the first argument is a device number rather than a handle, hence
    // the cast. If the query fails, mixers are compared by manufacturer and product, and the first
    // match is taken.
    if (api.getId((HMIXEROBJ)(UINT_PTR)waveId, &mixerId, MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR) {
        mixerId = (UINT)-1;
        const UINT n = api.deviceCount();
        for (UINT i = 0; i < n && mixerId == (UINT)-1; ++i) {
            MIXERCAPSA caps{};
            if (api.deviceCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.wMid == manufacturer &&
                caps.wPid == product)
                mixerId = i;
        }
    }
    if (mixerId == (UINT)-1 || api.open(&mixerHandle_, mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) {
        // A null handle is what readControl, writeControl and the destructor test to know that no
        // mixer is open.
        mixerHandle_ = nullptr;
        return;
    }
    MIXERCAPSA caps{};
    api.deviceCaps(mixerId, &caps, sizeof caps);
    MIXERLINEA found{};
    bool have = false;
    for (DWORD d = 0; d < caps.cDestinations && !have; ++d) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        // Just destinations that lead to a wave input matter; playback destinations are skipped.
        if (api.lineInfo((HMIXEROBJ)mixerHandle_, &line, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
            line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN || line.Target.dwType != MIXERLINE_TARGETTYPE_WAVEIN)
            continue;
        // The destination line itself is preferred if it targets this input and has controls.
        // Otherwise its source lines are tried, under the same two conditions.
        if (line.Target.dwDeviceID == (DWORD)waveId && line.cControls) {
            found = line;
            have = true;
            break;
        }
        for (DWORD s = 0; s < line.cConnections && !have; ++s) {
            MIXERLINEA src{};
            src.cbStruct = sizeof src;
            src.dwDestination = d;
            src.dwSource = s;
            if (api.lineInfo((HMIXEROBJ)mixerHandle_, &src, MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR &&
                src.Target.dwType == MIXERLINE_TARGETTYPE_WAVEIN && src.Target.dwDeviceID == (DWORD)waveId &&
                src.cControls) {
                found = src;
                have = true;
            }
        }
    }
    if (!have)
        return;
    // Each control is looked up on its own, so a line may have a volume but no mute or peak meter.
    findControl(found.dwLineID, found.cChannels, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume_);
    findControl(found.dwLineID, found.cChannels, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &peakMeter_);
    findControl(found.dwLineID, found.cChannels, MIXERCONTROL_CONTROLTYPE_MUTE, &mute_);
}

bool RecordPort::findControl(DWORD lineId, DWORD lineChannels, DWORD type, LineControl* c)
{
    MIXERCONTROLA control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = lineId;
    lc.dwControlType = type;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof control;
    lc.pamxctrl = &control;
    if (api_->lineControls((HMIXEROBJ)mixerHandle_, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
        return false;
    c->id = control.dwControlID;
    // A uniform control has one value for all channels, and a line that names no channels is
    // treated the same way. A stereo line with separate volumes gives 2, a uniform mute gives 1.
    c->channels = (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) || !lineChannels ? 1 : lineChannels;
    // The callers read and write through arrays of 16 values, so no control may claim more
    // channels than that.
    if (c->channels > 16)
        c->channels = 16;
    c->minimum = control.Bounds.lMinimum;
    c->maximum = control.Bounds.lMaximum;
    c->isSigned = (control.dwControlType & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_SIGNED;
    LONG probe[16];
    // readControl refuses a control that is not present, so the flag is raised for the trial read,
    // whose result then decides whether the control counts as usable.
    c->present = true;
    c->present = readControl(*c, probe);
    return c->present;
}

// values must have room for c.channels entries, 16 at most. Callers that use the values without
// checking the result zero them beforehand.
bool RecordPort::readControl(const LineControl& c, LONG* values)
{
    if (!c.present || !mixerHandle_)
        return false;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = c.id;
    d.cChannels = c.channels;
    d.cbDetails = sizeof(LONG);
    d.paDetails = values;
    return api_->getDetails((HMIXEROBJ)mixerHandle_, &d, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

bool RecordPort::writeControl(const LineControl& c, const LONG* values)
{
    if (!c.present || !mixerHandle_)
        return false;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = c.id;
    d.cChannels = c.channels;
    d.cbDetails = sizeof(LONG);
    // The structure has a single non-const pointer for both directions; setting a control just
    // reads through it.
    d.paDetails = (void*)values;
    return api_->setDetails((HMIXEROBJ)mixerHandle_, &d, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// ---- Names, mute, volume ---------------------------------------------------------------

HRESULT RecordPort::GetName(char* buffer, DWORD size)
{
    if (!buffer)
        return E_POINTER;
    // With no room even for a terminator nothing is written. Otherwise lstrcpynA cuts a long name
    // and terminates it.
    if (!size)
        return S_OK;
    lstrcpynA(buffer, name_, (int)size);
    return S_OK;
}

HRESULT RecordPort::SetName(LPCSTR) { return E_NOTIMPL; }

HRESULT RecordPort::SetInputMute(BOOL on)
{
    muted_ = on ? TRUE : FALSE;
    // Without a mute control the wish is simply remembered, and IsInputMuted answers from muted_.
    if (!mute_.present)
        return S_OK;
    LONG v[16];
    for (DWORD i = 0; i < mute_.channels; ++i)
        v[i] = muted_;
    return writeControl(mute_, v) ? S_OK : E_FAIL;
}

// With a control the driver is asked each time, so a change made in the Windows mixer shows up
// here. The first channel decides, and a failed read answers S_OK like a muted input.
HRESULT RecordPort::IsInputMuted()
{
    if (!mute_.present)
        return muted_ ? S_OK : S_FALSE;
    LONG v[16] = {};
    if (!readControl(mute_, v))
        return S_OK;
    return v[0] ? S_OK : S_FALSE;
}

HRESULT RecordPort::GetMaxGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    if (!volume_.present) {
        *gain = 0.0;
        return YQ_E_NODRIVER;
    }
    *gain = maxGain_;
    return S_OK;
}

HRESULT RecordPort::SetVolume(const double* gains)
{
    if (!gains)
        return E_POINTER;
    if (!volume_.present)
        return YQ_E_NODRIVER;
    LONG v[16] = {};
    for (DWORD i = 0; i < volume_.channels; ++i) {
        // gains is read at index 0 and, if the control has more than one channel, index 1, which
        // also serves the channels after the second.
        double g = gains[i < 2 ? i : 1];
        g = !(g >= 0.0) ? 0.0 : (g > maxGain_ ? maxGain_ : g);  // NaN and negatives are 0
        // Scales so that maxGain_ lands on the control's maximum. With a maximum of 65535 and g at
        // half of maxGain_, 32767.5 is cut to 32767.
        v[i] = (LONG)((double)volume_.maximum * g / maxGain_);
    }
    writeControl(volume_, v);
    return S_OK;
}

HRESULT RecordPort::GetVolume(double* gains)
{
    if (!gains)
        return E_POINTER;
    if (!volume_.present)
        return YQ_E_NODRIVER;
    LONG v[16] = {};
    readControl(volume_, v);
    // Stands in for a maximum of 0, which would divide by zero below.
    const double top = volume_.maximum ? (double)volume_.maximum : 1.0;
    // The number of gains written follows the record format, not the control, so the caller's
    // array must hold that many, up to 16.
    for (int c = 0; c < recordFormat_.nChannels && c < 16; ++c) {
        // A single value serves all channels. With a two-channel control and a four-channel
        // format, channels 2 and 3 take the value of channel 0.
        const LONG value = volume_.channels < 2 ? v[0] : v[c < (int)volume_.channels ? c : 0];
        gains[c] = (double)value / top * maxGain_;
    }
    return S_OK;
}

// ---- Meter -----------------------------------------------------------------------------------

void RecordPort::meter(const BYTE* frames, LONG count)
{
    // With the hardware meter on, ReadInputMeter asks the control instead, so measuring here would
    // be wasted.
    if (hardwareMeter_ && peakMeter_.present)
        return;
    const int channels = recordFormat_.nChannels;
    if (channels < 1 || channels > 16 || !frames || count <= 0)
        return;
    tYQPEAKINFO peaks[16] = {};
    // Peaks are found before the lock is taken, so a thread reading the meter waits just for the
    // short merge.
    if (FAILED(YqAudio_FindPeaks(&openedFormat_, 1, frames, (DWORD)count, peaks)))
        return;
    Lock lock(meterLock_);
    for (int c = 0; c < 2 && c < channels; ++c) {
        const float p = peaks[c].flPeak;
        // The first buffer after a read replaces the old peak and later ones can merely raise it:
        // 0.2, 0.6 and 0.4 leave 0.6.
        if (!pending_ || p > pendingPeak_[c])
            pendingPeak_[c] = p;
        // The old clip mark has to go before the new one is merged in, or one clip would stay on
        // forever.
        if (!pending_)
            pendingClip_[c] = 0;
        pendingClip_[c] |= peaks[c].fClipped ? 1 : 0;
    }
    pending_ = true;
}

HRESULT RecordPort::ReadInputMeter(float* peaks, DWORD* flags)
{
    if (!peaks || !flags)
        return E_POINTER;
    const int channels = recordFormat_.nChannels > 16 ? 16 : recordFormat_.nChannels;
    // Channels that nothing below fills read as silence: the software meter keeps two, and a
    // failed hardware read returns at once.
    for (int c = 0; c < channels; ++c) {
        peaks[c] = 0.0f;
        flags[c] = 0;
    }
    if (hardwareMeter_ && peakMeter_.present) {
        LONG v[16] = {};
        if (!readControl(peakMeter_, v))
            return S_OK;
        const double span = (double)peakMeter_.maximum - (double)peakMeter_.minimum;
        if (span <= 0)
            return S_OK;  // a driver range that measures nothing
        for (int c = 0; c < channels; ++c) {
            const LONG value = (int)peakMeter_.channels == channels ? v[c] : v[0];
            if (decibels_) {
                const double level = -(double)value / span;
                peaks[c] = level == 0 ? 1.0f : (level > -96 ? (float)pow(10.0, level * 0.05) : 0.0f);
            } else {
                // The two 32767 factors cancel, which leaves value / span: 16384 over a span of
                // 65535 gives about 0.25.
                peaks[c] = (float)((double)value * (32767.0 / span) * (1.0 / 32767.0));
            }
        }
        return S_OK;
    }
    Lock lock(meterLock_);
    for (int c = 0; c < 2 && c < channels; ++c) {
        // If no buffer came since the last read, the previous peak is repeated with its clip flag
        // off, so fast polling does not make the meter drop to zero between buffers.
        float p = pending_ ? pendingPeak_[c] : lastPeak_[c];
        flags[c] = pending_ ? pendingClip_[c] : 0;
        peaks[c] = flags[c] ? kClippedPeak : p;
        lastPeak_[c] = p;
    }
    pending_ = false;
    return S_OK;
}

// ---- Formats and properties -------------------------------------------------------------------

HRESULT RecordPort::GetRecordFormat(WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    *format = recordFormat_;
    // The port keeps tag 0xFE00 for itself and shows callers plain PCM; OpenRecord makes the same
    // exchange for the device.
    if (format->wFormatTag == 0xFE00)
        format->wFormatTag = WAVE_FORMAT_PCM;
    return S_OK;
}

HRESULT RecordPort::SetRecordFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    // Zero channels, block size or rate are refused, because later code converts between time,
    // samples and bytes with them.
    if (!format->nChannels || format->nChannels > kMaxNodeChannels || !format->nBlockAlign ||
        !format->nSamplesPerSec)
        return E_INVALIDARG;
    recordFormat_ = *format;
    recordFormat_.cbSize = 0;
    return S_OK;
}

HRESULT RecordPort::GetProperty(DWORD id, DWORD* value)
{
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQNP_KIND: *value = kind_; break;
    case YQNP_ID: *value = (DWORD)id_; break;
    case YQNP_INDEX: *value = (DWORD)index_; break;
    // Without a peak control the hardware meter reads as off, whatever hardwareMeter_ holds.
    case YQRPP_HWMETER: *value = peakMeter_.present ? hardwareMeter_ : 0; break;
    case YQRPP_DECIBELS: decibels_ = *value; break;
    default: break;
    }
    return E_NOTIMPL;  // the answer of every id; the value is what counts
}

// The two device parameters return the device's own answer. The other ids end in E_NOTIMPL even
// when the value was stored, so that result does not mean the call had no effect.
HRESULT RecordPort::SetProperty(DWORD id, const DWORD* value)
{
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQNP_KIND: kind_ = *value; break;
    case YQNP_INDEX: index_ = (LONG)*value; break;
    case YQRPP_HWMETER:
        // Turning on a missing hardware meter is ignored, which keeps the software meter running.
        if (peakMeter_.present)
            hardwareMeter_ = *value;
        break;
    case YQRPP_DECIBELS: decibels_ = *value; break;
    case YQMXP_DEVICEPARAM68: {
        DWORD v = *value;
        return device_ ? device_->SetParam(YQADP_PARAM68, &v) : E_UNEXPECTED;
    }
    case YQMXP_INPUTPORTPARAM: {
        DWORD v = *value;
        return device_ ? device_->SetParam(YQADP_PACKED24, &v) : E_UNEXPECTED;
    }
    default: break;
    }
    return E_NOTIMPL;
}

HRESULT RecordPort::SetFormat(WAVEFORMATEX* format, BOOL report)
{
    if (!format)
        return E_POINTER;
    if (!device_ || (format->wFormatTag != WAVE_FORMAT_PCM && format->wFormatTag != 0xFE00))
        return E_FAIL;
    const WORD tag = format->wFormatTag;
    // The device is asked about PCM; the caller's tag is put back right after the test, whatever
    // the result.
    format->wFormatTag = WAVE_FORMAT_PCM;
    HRESULT hr = device_->TestFormat(format);
    format->wFormatTag = tag;
    if (FAILED(hr) && report) {
        char line[200];
        wsprintfA(line, "%s does not support %lu Hz at %u bits.", name_, (unsigned long)format->nSamplesPerSec,
                  (unsigned)format->wBitsPerSample);
        // The text goes in as an argument, not as the format string, so a percent sign in the
        // device name is printed as it is.
        YqErrorHandler_DetailsAddString(hr, "%s", line);
    }
    return hr;
}

// ---- Attachment and the stream -----------------------------------------------------------------

HRESULT RecordPort::AttachRecord(const WAVEFORMATEX* format, YQRECORDPORTCALLBACK callback, void* context)
{
    // A null format keeps the one from an earlier attachment, while the callback and context are
    // replaced regardless.
    if (format) {
        callbackFormat_ = *format;
        callbackFormat_.cbSize = 0;
    }
    callback_ = callback;
    context_ = context;
    ++attachments_;
    changeState(YQRPS_ATTACHED, 0);
    return S_OK;
}

HRESULT RecordPort::DetachRecord()
{
    // The attached bit falls with the last detachment, but the callback and context are cleared at
    // every call.
    if (attachments_ > 0 && --attachments_ == 0)
        changeState(0, YQRPS_ATTACHED);
    callback_ = nullptr;
    context_ = nullptr;
    return S_OK;
}

void RecordPort::report(DWORD code, DWORD flags, void* frames, LONGLONG position, LONG count)
{
    // The pointer is read once, so a detach on another thread between the test and the call cannot
    // turn it null.
    YQRECORDPORTCALLBACK cb = callback_;
    if (cb)
        cb(this, code, context_, frames, flags, position, count, 0);
}

HRESULT RecordPort::OpenRecord(BOOL monitor)
{
    if (!device_)
        return E_UNEXPECTED;
    if (monitor)
        device_->Reset();
    if (state_ & (YQRPS_OPEN | YQRPS_MONITOR))
        return S_OK;
    // Without a mixer the fixed defaults apply, which give monitoring a quarter of the buffer
    // duration used for recording.
    const LONGLONG recordTime = mixer_ ? mixer_->property64(YQMXP_RECORDBUFFERTIME) : 20000000;
    const LONGLONG monitorTime = mixer_ ? mixer_->property64(YQMXP_MONITORBUFFERTIME) : 5000000;
    if (opens_ == 0) {
        YQRECORDPORTCALLBACK cb = callback_;
        // The callback may refuse by returning 0. The port then answers S_FALSE, which passes
        // SUCCEEDED although nothing was opened. Without a callback the opening goes ahead.
        if (cb && !cb(this, YQRPC_WANTED, context_, nullptr, monitor ? 0 : kRecordFlag, 0, 0, 0))
            return S_FALSE;
        WAVEFORMATEX f = recordFormat_;
        if (f.wFormatTag == 0xFE00)
            f.wFormatTag = WAVE_FORMAT_PCM;
        HRESULT hr = device_->OpenForDuration(&f, recordTime, &RecordPort::onInput, (DWORD_PTR)this);
        if (FAILED(hr))
            return hr;
        // A new successful opening ends the lost state, so StartStream can work again after a
        // device went away.
        InterlockedExchange(&lost_, 0);
        ++opens_;
        // deliver and meter read captured data by this copy, because recordFormat_ may be changed
        // while the stream is open.
        openedFormat_ = f;
        streamOpen_ = true;
    }
    if (streamOpen_) {
        // The device was opened with the recording duration, so monitoring has to shorten it here.
        device_->SetDuration(monitor ? monitorTime : recordTime);
        report(YQRPC_LATENCY);
    }
    changeState(YQRPS_OPEN, YQRPS_MONITOR);
    report(YQRPC_OPENED);
    return S_OK;
}

HRESULT RecordPort::CloseRecord(DWORD_PTR)
{
    if (!(state_ & (YQRPS_OPEN | YQRPS_MONITOR)))
        return S_OK;
    if (opens_ > 0 && --opens_ == 0 && streamOpen_) {
        // Closing makes the device send its closed message through onInput; the mark keeps that
        // from being taken for a lost device.
        InterlockedExchange(&closing_, 1);
        HRESULT hr = device_->Close();
        InterlockedExchange(&closing_, 0);
        if (FAILED(hr)) {
            // A failed close takes back the count and leaves state_ and streamOpen_ alone, so the
            // caller can try again.
            ++opens_;
            return hr;
        }
        streamOpen_ = false;
    }
    changeState(0, YQRPS_OPEN | YQRPS_MONITOR);
    report(YQRPC_CLOSED);
    return S_OK;
}

HRESULT RecordPort::StartMonitor()
{
    if (state_ & YQRPS_MONITOR)
        return S_OK;
    HRESULT hr = StartStream(0);
    // Monitoring replaces the open bit once the stream has really started; after a failure the
    // port stays as it was.
    if (SUCCEEDED(hr))
        changeState(YQRPS_MONITOR, YQRPS_OPEN);
    return hr;
}

HRESULT RecordPort::StopMonitor()
{
    if (!(state_ & YQRPS_MONITOR))
        return S_FALSE;
    HRESULT hr = StopStream();
    // The port goes back to plain open even if stopping failed.
    changeState(YQRPS_OPEN, YQRPS_MONITOR);
    return hr;
}

HRESULT RecordPort::StartStream(LONGLONG time)
{
    if (!device_)
        return E_UNEXPECTED;
    // A time of -1 starts the device without moving the record position. Any other time sets the
    // start and the running position together and counts device frames from 0.
    if (time != -1) {
        const LONGLONG at = timeToSamples(time, recordFormat_.nSamplesPerSec);
        recordStart_ = recordPosition_ = at;
        deviceBase_ = 0;
    }
    if (lost_)
        return YQ_E_DEVICENOTOPEN;  // the device went away: nothing can start
    return device_->Start();
}

HRESULT RecordPort::StopStream()
{
    if (!device_)
        return E_UNEXPECTED;
    // A device that went away has stopped already; the run that it ended
    // winds down without it.
    HRESULT hr = lost_ ? S_FALSE : device_->Reset();
    // This is sent for a lost device too, so the program still hears the end of the run.
    report(YQRPC_STOPPED);
    return hr;
}

HRESULT RecordPort::SeekStream(LONGLONG time)
{
    if (!device_)
        return E_UNEXPECTED;
    // As in StartStream, -1 keeps the record position.
    if (time != -1)
        recordPosition_ = timeToSamples(time, recordFormat_.nSamplesPerSec);
    deviceBase_ = 0;
    return device_->Stop();
}

HRESULT RecordPort::SetRecordRegion(DWORD_PTR, DWORD_PTR, const tPLAYREGION* region)
{
    if (!region)
        return E_POINTER;
    // The region is converted at the current record rate, so the record format should be set
    // first.
    takeRegion(region_, *region, recordFormat_.nSamplesPerSec);
    return S_OK;
}

void RecordPort::setEndTime(LONGLONG time)
{
    endTime_ = time;
    // A negative time means no end, marked by -1. The time itself is kept so that GetTime can
    // return it unchanged.
    endSample_ = time < 0 ? -1 : timeToSamples(time, recordFormat_.nSamplesPerSec);
}

HRESULT RecordPort::GetSamplePosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    *position = 0;
    if (!device_)
        return E_UNEXPECTED;
    INT64 frames = 0;
    device_->GetPositionSamples(&frames);
    // Position is the start plus the frames the device has counted since deviceBase_.
    LONGLONG p = frames + recordStart_ - deviceBase_;
    if (region_.lLoop && region_.llLengthSamples > 0) {
        const LONGLONG end = region_.llStartSamples + region_.llLengthSamples;
        if (p >= end && recordStart_ <= end) {
            // Folds the position back into the looped region. For a region of 500 samples from
            // 1000, a start at 1000 and 1700 frames, 2700 becomes 1000 + 1700 % 500 = 1200.
            p = region_.llStartSamples + (p - region_.llStartSamples) % region_.llLengthSamples;
            // The folded point becomes the new origin: 1200 is paired with frame 1700, so frame
            // 1800 next reads as 1300. Asking for the position thus changes the port's state.
            recordStart_ = p;
            deviceBase_ = frames;
        }
    }
    if (endSample_ >= 0 && p > endSample_)
        p = endSample_;
    *position = p;
    // S_FALSE is the normal answer here, so callers should test with SUCCEEDED or FAILED, as
    // GetTime does.
    return S_FALSE;
}

HRESULT RecordPort::GetTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    LONGLONG p = 0;
    HRESULT hr = GetSamplePosition(&p);
    if (FAILED(hr)) {
        *time = 0;
        return hr;
    }
    // At the end the stored time is returned directly, since converting it to samples and back
    // could round it to a slightly different value.
    if (endSample_ >= 0 && p == endSample_)
        *time = endTime_;
    else
        *time = samplesToTime(p, recordFormat_.nSamplesPerSec);
    return S_OK;
}

// ---- Captured buffers ------------------------------------------------------------------------

void RecordPort::deliver(DWORD code, DWORD flags, BYTE* frames, LONG count)
{
    const WORD align = openedFormat_.nBlockAlign ? openedFormat_.nBlockAlign : 1;
    const LONGLONG end = region_.llStartSamples + region_.llLengthSamples;
    // A looped record region with a length: the buffer is split at the
    // region's end and the rest goes on from its start.
    if ((state_ & YQRPS_OPEN) && region_.lLoop && region_.llLengthSamples > 0 && recordStart_ <= end) {
        LONG done = 0;
        while (done < count) {
            // Wrapping before the piece is measured makes each piece at least one frame long, so
            // the loop always advances. With a region of 500 from 1000, position 1400 and 300
            // frames, 100 go out at 1400 and 200 at 1000, and the position ends at 1200.
            if (recordPosition_ >= end)
                recordPosition_ = region_.llStartSamples;
            LONG n = count - done;
            if (recordPosition_ + n > end)
                n = (LONG)(end - recordPosition_);
            report(code, flags, frames + (size_t)done * align, recordPosition_, n);
            recordPosition_ += n;
            done += n;
        }
        return;
    }
    // Monitoring also comes this way, because its state has the open bit cleared; its positions
    // run on past any region.
    report(code, flags, frames, recordPosition_, count);
    recordPosition_ += count;
}

LONG CALLBACK RecordPort::onInput(IAudioInputDevice*, DWORD message, DWORD_PTR user, DWORD, void* data, DWORD frames)
{
    RecordPort* port = reinterpret_cast<RecordPort*>(user);
    // Message 1 counts as a loss just while a stream is open and CloseRecord is not the one
    // closing it.
    if (message == 1 && port && !port->closing_ && port->streamOpen_)
        port->deviceLost();
    if (message == 0 || message == 1)
        return 1;
    if (message != 960 || !port)
        return 0;
    // Read once per buffer, so the code and the flags agree even if the state changes meanwhile.
    const bool monitoring = (port->state_ & YQRPS_MONITOR) != 0;
    // Metering comes before delivery, so the callback cannot alter the samples first. meter itself
    // turns away null or empty data.
    port->meter((const BYTE*)data, (LONG)frames);
    if (data && frames)
        port->deliver(monitoring ? YQRPC_MONITOR : YQRPC_RECORD, monitoring ? kRecordFlag : 0, (BYTE*)data,
                      (LONG)frames);
    return 2;
}

// On the device's thread: the open device closed without being asked.  The
// program hears that the port closed, and the mixer's abort ends the
// transport's run with the mixer-abort status.
void RecordPort::deviceLost()
{
    // The exchange returns the former value, so a repeated message stops here and a loss causes
    // one abort and one closed report.
    if (InterlockedExchange(&lost_, 1))
        return;
    if (mixer_)
        mixer_->setAbort();
    report(YQRPC_CLOSED);
}

HRESULT RecordPort_Create(MixerHost* mixer, LONG id, IAudioInputDevice* device, RecordPort** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    RecordPort* port = new (std::nothrow) RecordPort(mixer, id);
    if (!port)
        return E_OUTOFMEMORY;
    // The reference is taken before bind, so the Release after a failure gives up the one
    // reference and disposes of the port. On success it passes to the caller.
    port->AddRef();
    HRESULT hr = port->bind(device);
    if (FAILED(hr)) {
        port->Release();
        return hr;
    }
    *out = port;
    return S_OK;
}

}  // namespace talunk::engine
