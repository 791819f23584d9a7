// previewport.cpp - the preview port: a node of kind 0x90 that lends the
// preview channel of one device port to a render source of its own.  Its
// stage, position, end, region, level, mute and meter operations are the
// preview channel's; those it has no part in answer E_NOTIMPL.
#include "previewport.h"

#include <string.h>

namespace talunk::engine {

namespace {

// Passes transport, level, mute and meter calls from the mixer to the preview channel of one
// device port. bindTo has to succeed first: until then the forwarded calls answer E_UNEXPECTED,
// while the solo flag, id and index, which live in the node itself, work unbound. A source is
// joined through AttachSource, whose format is also kept here so that Invalidate can turn times
// into sample counts for the channel's meter. The reference held in port_ spans the whole binding
// and is dropped by the next bindTo or by the destructor.
constexpr UINT kTextPreviewNoFormat = 22021;

}  // namespace

// The node starts unbound. The fixed values set here are the ones GetProperty later reports for
// kind and assignment.
PreviewPort::PreviewPort(MixerHost* mixer) : NodeBase(mixer)
{
    kind_ = YQNK_PREVIEW;
    assigned_ = 1;
    id_ = 0;
    index_ = 0;
    lstrcpynA(name_, "Preview", (int)sizeof name_);
}

PreviewPort::~PreviewPort()
{
    if (port_) {
        // Unbinding comes before Release, because the reference held here may be the last one that
        // keeps the device port alive.
        port_->previewBind(FALSE, this);
        port_->Release();
        port_ = nullptr;
    }
}

// When the allocation fails, *out is null as well, since the result of the nothrow new is stored
// before it is tested.
HRESULT PreviewPort_Create(MixerHost* mixer, PreviewPort** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) PreviewPort(mixer);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The old binding ends before the new one is tried, so a failed call leaves the node unbound
// rather than on its former port. The caller must hold its own reference to the new port: if it is
// the one already bound, the Release below gives up the node's reference before it is used again.
HRESULT PreviewPort::bindTo(DevicePort* port)
{
    if (port_) {
        port_->previewBind(FALSE, this);
        port_->Release();
        port_ = nullptr;
    }
    if (!port)
        return E_FAIL;
    HRESULT hr = port->previewBind(TRUE, this);
    // The pointer is kept together with its reference, and just on success, so a non-null port_
    // means both a live binding and a reference to release.
    if (SUCCEEDED(hr)) {
        port->AddRef();
        port_ = port;
    }
    return hr;
}

// Every forwarded operation fails on an unbound port.
#define FORWARD(call) return port_ ? port_->call : E_UNEXPECTED

HRESULT PreviewPort::SetPlayRate(double, DWORD) { return E_NOTIMPL; }
HRESULT PreviewPort::GetPlayRate(double*) { return E_NOTIMPL; }
HRESULT PreviewPort::SetReverse(BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::GetReverse(BOOL*) { return E_NOTIMPL; }
// This call and SetDeviceFormat go to the device port itself, not to its preview channel.
HRESULT PreviewPort::NegotiateFormat(WAVEFORMATEX* format) { FORWARD(NegotiateFormat(format)); }
HRESULT PreviewPort::SetDeviceFormat(const WAVEFORMATEX* format) { FORWARD(SetDeviceFormat(format)); }

// The flag is merely stored for IsSoloed. The device port hears nothing of it, so the call
// succeeds unbound too.
HRESULT PreviewPort::SetSolo(BOOL on)
{
    solo_ = on ? TRUE : FALSE;
    return S_OK;
}
HRESULT PreviewPort::IsSoloed() { return solo_ ? S_OK : S_FALSE; }
HRESULT PreviewPort::IsSilenced() { return E_NOTIMPL; }

HRESULT PreviewPort::SetMute(BOOL on)
{
    // The node's copy changes even when no port is bound and the call answers E_UNEXPECTED.
    // IsMuted asks the device port and does not read this copy.
    muteA_ = on ? TRUE : FALSE;
    FORWARD(previewSetMute(on));
}

HRESULT PreviewPort::IsMuted()
{
    if (!port_)
        return E_UNEXPECTED;
    return port_->previewMuted() ? S_OK : S_FALSE;
}

HRESULT PreviewPort::SetChannelLevels(const double* levels) { FORWARD(previewSetLevels(levels)); }
HRESULT PreviewPort::GetChannelLevels(double* levels) { FORWARD(previewGetLevels(levels)); }
HRESULT PreviewPort::SetSoloB(BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::IsSoloedB() { return E_NOTIMPL; }
HRESULT PreviewPort::IsSilencedB() { return E_NOTIMPL; }
HRESULT PreviewPort::SetMuteB(BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::IsMutedB() { return E_NOTIMPL; }
HRESULT PreviewPort::SetChannelLevelsB(const double*) { return E_NOTIMPL; }
HRESULT PreviewPort::GetChannelLevelsB(double*) { return E_NOTIMPL; }
HRESULT PreviewPort::SetPan(float, float, float, float, DWORD) { return E_NOTIMPL; }
HRESULT PreviewPort::GetPan(float*, float*, float*, float*, DWORD*) { return E_NOTIMPL; }
// Mono is accepted and ignored, so IsMono answers S_FALSE even after SetMono(TRUE).
HRESULT PreviewPort::SetMono(BOOL) { return S_OK; }
HRESULT PreviewPort::IsMono() { return S_FALSE; }

// The id decides what value must point to: a WCHAR buffer for the device name, a LONG for id and
// index, a DWORD for the others. No size is passed, so the caller has to provide enough room. An
// unknown id leaves the memory untouched.
HRESULT PreviewPort::GetProperty(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQNP_KIND: *(DWORD*)value = YQNK_PREVIEW; return S_OK;
    case YQNP_DEVICENAMEW:
        if (!port_ || !port_->device())
            return E_UNEXPECTED;
        return port_->device()->GetName((WCHAR*)value);
    case YQNP_ID: *(LONG*)value = id_; return S_OK;
    case YQNP_ASSIGNED: *(DWORD*)value = 1; return S_OK;
    case YQNP_INDEX: *(LONG*)value = index_; return S_OK;
    case YQNP_SPEAKERMASK: *(DWORD*)value = 0; return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT PreviewPort::SetProperty(DWORD id, const void* value)
{
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQNP_ID: id_ = *(const LONG*)value; return S_OK;
    case YQNP_INDEX: index_ = *(const LONG*)value; return S_OK;
    // These ids can be read but not set, which E_UNEXPECTED tells apart from the E_NOTIMPL of an
    // id not handled here.
    case YQNP_KIND:
    case YQNP_ASSIGNED:
    case YQNP_SPEAKERMASK: return E_UNEXPECTED;
    default: return E_NOTIMPL;
    }
}

HRESULT PreviewPort::SetEndTime(LONGLONG time) { FORWARD(previewSetEndTime(time)); }
HRESULT PreviewPort::GetEndTime(LONGLONG* time) { FORWARD(previewGetEndTime(time)); }
HRESULT PreviewPort::EnableMeter(BOOL on) { FORWARD(previewMeterEnable(on)); }
HRESULT PreviewPort::WriteMeter(LONGLONG, const void*, LONGLONG, double, BOOL, BOOL, BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::ReadMeter(LONGLONG time, float* peaks, DWORD* clips) { FORWARD(previewMeterRead(time, peaks, clips)); }
HRESULT PreviewPort::EnableMeterB(BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::WriteMeterB(LONGLONG, const void*, LONGLONG, double, BOOL, BOOL, BOOL) { return E_NOTIMPL; }
HRESULT PreviewPort::ReadMeterB(LONGLONG, float*, DWORD*) { return E_NOTIMPL; }

// This tests the format against the device and stores nothing. The answer is the device's own,
// whether or not a report is made.
HRESULT PreviewPort::SetFormat(WAVEFORMATEX* format, BOOL report)
{
    if (!port_ || !port_->device())
        return E_UNEXPECTED;
    if (!format)
        return E_POINTER;
    IAudioOutputDevice* device = port_->device();
    HRESULT hr = device->TestFormat(format);
    if (FAILED(hr) && report) {
        // Both buffers start zeroed, so a failed GetName yields an empty name in the message, and
        // the 259-byte limit below leaves the last byte of the narrow one as terminator.
        WCHAR wide[260] = {};
        char name[260] = {};
        if (SUCCEEDED(device->GetName(wide))) {
            wide[259] = 0;
            WideCharToMultiByte(CP_ACP, 0, wide, -1, name, 259, nullptr, nullptr);
        }
        reportUnsupportedFormat(hr, kTextPreviewNoFormat, "Preview Port (%s) does not support $u Hz at $d bits.",
                                name, *format);
    }
    return hr;
}

HRESULT PreviewPort::AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context, BOOL)
{
    if (!format)
        return E_POINTER;
    if (!port_)
        return E_UNEXPECTED;
    sourceFormat_ = *format;
    // The copy holds just the fixed WAVEFORMATEX part, so its extra size is set to 0. The device
    // port still gets the caller's own pointer, with any extra bytes behind it.
    sourceFormat_.cbSize = 0;
    return port_->previewAttach(format, callback, context);
}

HRESULT PreviewPort::DetachSource(DWORD) { FORWARD(previewDetach()); }
HRESULT PreviewPort::Prepare(LONGLONG time) { FORWARD(previewPrepare(time)); }
HRESULT PreviewPort::Unprepare() { FORWARD(previewUnprepare()); }

HRESULT PreviewPort::Invalidate(LONGLONG time, DWORD, DWORD)
{
    // A rate of 0 means that AttachSource has not stored a format yet, and then there is nothing
    // to convert with. Negative times and an unbound port are passed over as well, and the answer
    // is 0 in each case.
    if (time >= 0 && port_ && sourceFormat_.nSamplesPerSec)
        port_->previewMeterAdvance(timeToSamples(time, (double)sourceFormat_.nSamplesPerSec));
    return 0;
}

HRESULT PreviewPort::Open(LONGLONG) { FORWARD(previewOpen()); }
HRESULT PreviewPort::Close() { FORWARD(previewClose()); }
// The time is dropped: the channel starts where it stands, and positions reach it through Prepare
// and Seek.
HRESULT PreviewPort::Start(LONGLONG) { FORWARD(previewStart()); }
HRESULT PreviewPort::Stop() { FORWARD(previewStop()); }
HRESULT PreviewPort::Preroll(LONGLONG) { FORWARD(previewPreroll()); }
HRESULT PreviewPort::Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region) { FORWARD(previewSeek(time, end, region)); }
HRESULT PreviewPort::SetRegion(LONGLONG time, const tPLAYREGION* region) { FORWARD(previewSetRegion(time, region)); }
HRESULT PreviewPort::GetRegion(tPLAYREGION*) { return E_NOTIMPL; }

// The result is zeroed before forwarding, so an unbound port leaves 0 in *time along with
// E_UNEXPECTED.
HRESULT PreviewPort::GetTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = 0;
    FORWARD(previewGetTime(time));
}

HRESULT PreviewPort::GetSamplePosition(LONGLONG*) { return E_NOTIMPL; }
HRESULT PreviewPort::GetGraph(IUnknown** graph)
{
    // The pointer is cleared although the call fails, so a caller that releases whatever it got
    // does not use a stale value.
    if (graph)
        *graph = nullptr;
    return E_NOTIMPL;
}
HRESULT PreviewPort::GetGraphState(DWORD*) { return E_NOTIMPL; }
HRESULT PreviewPort::ReservedGraph(DWORD*) { return E_NOTIMPL; }
HRESULT PreviewPort::SetGraph(IUnknown*) { return E_NOTIMPL; }
HRESULT PreviewPort::LoadGraph(const BYTE*, DWORD) { return E_NOTIMPL; }
HRESULT PreviewPort::EnumOutputs(IEnumMixerNodes** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}
HRESULT PreviewPort::GetBufferFill(double*) { return E_NOTIMPL; }
HRESULT PreviewPort::GetRateRatio(double*) { return E_NOTIMPL; }

#undef FORWARD

}  // namespace talunk::engine
