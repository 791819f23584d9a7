// previewport.h - the preview port: the mixer node through which the
// program plays one media file beside the timeline (internal to the kernel).
//
// A thin node: it keeps its name, label, solo word, id, number and the
// format its source renders in, and forwards the rest to the preview
// channel of the device port it is bound to (devportpreview.cpp).  The
// mixer keeps at most one and binds it to the output chosen for previews.
#pragma once
#include "devport.h"

namespace talunk::engine {

class PreviewPort : public NodeBase {
public:
    explicit PreviewPort(MixerHost* mixer);
    ~PreviewPort() override;

    // Unbinds the current device port, then binds this port to the new one
    // (null: E_FAIL).  The device port's answer.
    HRESULT bindTo(DevicePort* port);
    DevicePort* devicePort() const { return port_; }

    // IMixerNode
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override;
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override;
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetSolo(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsSoloed() override;
    HRESULT STDMETHODCALLTYPE IsSilenced() override;
    HRESULT STDMETHODCALLTYPE SetMute(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMuted() override;
    HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) override;
    HRESULT STDMETHODCALLTYPE GetChannelLevels(double* levels) override;
    HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsSoloedB() override;
    HRESULT STDMETHODCALLTYPE IsSilencedB() override;
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMutedB() override;
    HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) override;
    HRESULT STDMETHODCALLTYPE GetChannelLevelsB(double* levels) override;
    HRESULT STDMETHODCALLTYPE SetPan(float x, float y, float a, float b, DWORD word) override;
    HRESULT STDMETHODCALLTYPE GetPan(float* x, float* y, float* a, float* b, DWORD* word) override;
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMono() override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override;
    HRESULT STDMETHODCALLTYPE SetEndTime(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE GetEndTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE EnableMeter(BOOL on) override;
    HRESULT STDMETHODCALLTYPE WriteMeter(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                         BOOL reverse, BOOL discontinuity, BOOL clear) override;
    HRESULT STDMETHODCALLTYPE ReadMeter(LONGLONG time, float* peaks, DWORD* clips) override;
    HRESULT STDMETHODCALLTYPE EnableMeterB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE WriteMeterB(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                          BOOL reverse, BOOL discontinuity, BOOL clear) override;
    HRESULT STDMETHODCALLTYPE ReadMeterB(LONGLONG time, float* peaks, DWORD* clips) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    HRESULT STDMETHODCALLTYPE AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context,
                                           BOOL offline) override;
    HRESULT STDMETHODCALLTYPE DetachSource(DWORD value) override;
    HRESULT STDMETHODCALLTYPE Prepare(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Unprepare() override;
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT STDMETHODCALLTYPE Open(LONGLONG value) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Start(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Preroll(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override;
    HRESULT STDMETHODCALLTYPE GetGraphState(DWORD* state) override;
    HRESULT STDMETHODCALLTYPE ReservedGraph(DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override;
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override;
    HRESULT STDMETHODCALLTYPE GetBufferFill(double* fill) override;
    HRESULT GetRateRatio(double* ratio) override;

private:
    DevicePort* port_ = nullptr;       // one reference
    WAVEFORMATEX sourceFormat_{};      // kept by AttachSource
    BOOL solo_ = FALSE;
};

// Makes a preview port named "Preview" for the mixer (no reference: the
// caller adds its own); E_OUTOFMEMORY.
HRESULT PreviewPort_Create(MixerHost* mixer, PreviewPort** out);

}  // namespace talunk::engine
