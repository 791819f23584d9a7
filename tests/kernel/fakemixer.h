// fakemixer.h - a mixer that logs the operations called on it, for the
// tests of the mixer's callers.  Every operation answers `result` unless
// it is given below.
#pragma once
#include <string>
#include <vector>
#include "talunk.h"

class FakeMixer : public IYQMixer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IYQMixer)) {
            *out = static_cast<IYQMixer*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }

    HRESULT STDMETHODCALLTYPE GetInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) override
    {
        *status = (DWORD)InterlockedCompareExchange(&statusWord, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override { return called("GetName"); }
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override { return called("SetName"); }
    HRESULT STDMETHODCALLTYPE GetLayout(DWORD* layout, DWORD* channels, DWORD* buses, DWORD* auxSends, DWORD* effects) override { return called("GetLayout"); }
    HRESULT STDMETHODCALLTYPE GetInputMeter(LONG index, float* peaks, DWORD* clips) override { return called("GetInputMeter"); }
    HRESULT STDMETHODCALLTYPE GetInputLevelScale(LONG index, double* scale) override { return called("GetInputLevelScale"); }
    HRESULT STDMETHODCALLTYPE SetInputLevels(LONG index, const double* levels) override { return called("SetInputLevels"); }
    HRESULT STDMETHODCALLTYPE GetInputLevels(LONG index, double* levels) override { return called("GetInputLevels"); }
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override { return called("SetPlayRate"); }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a, DWORD_PTR b) override { return called("Reserved1"); }
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override { return called("SetReverse"); }
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override { return called("GetReverse"); }
    HRESULT STDMETHODCALLTYPE CountUnassignedPorts(DWORD* count) override { return called("CountUnassignedPorts"); }
    HRESULT STDMETHODCALLTYPE CountBuses(DWORD* count) override { return called("CountBuses"); }
    HRESULT STDMETHODCALLTYPE GetBusOutputs(LONG* ids, DWORD* count) override { return called("GetBusOutputs"); }
    HRESULT STDMETHODCALLTYPE SetBusOutputs(const LONG* ids, DWORD count) override { return called("SetBusOutputs"); }
    HRESULT STDMETHODCALLTYPE SetNodeFormats(WAVEFORMATEX* format, BOOL inputSide, BOOL report) override { return called("SetNodeFormats"); }
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, BOOL output) override { return called("GetFormat"); }
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, BOOL input) override { return called("SetFormat"); }
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG time) override { return called("SetEndPosition"); }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a, DWORD_PTR b) override { return called("Reserved2"); }
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG time) override { return called("SetPreviewEndPosition"); }
    HRESULT STDMETHODCALLTYPE GetPreviewEndPosition(LONGLONG* time) override { return called("GetPreviewEndPosition"); }
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override { return called("GetProperty"); }
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override { return called("SetProperty"); }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a, DWORD_PTR b) override { return called("Reserved3"); }
    HRESULT STDMETHODCALLTYPE CreateAuxSend(DWORD channels, LONG devicePortId, LONG index) override { return called("CreateAuxSend"); }
    HRESULT STDMETHODCALLTYPE CreateEffect(LONG index, LONG sourceBus) override { return called("CreateEffect"); }
    HRESULT STDMETHODCALLTYPE GetEffectSource(LONG effect, LONG* bus) override { return called("GetEffectSource"); }
    HRESULT STDMETHODCALLTYPE SetEffectSource(LONG effect, LONG bus) override { return called("SetEffectSource"); }
    HRESULT STDMETHODCALLTYPE CreateBus(LONG index, LONG devicePortId) override { return called("CreateBus"); }
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d) override { return called("Reserved4"); }
    HRESULT STDMETHODCALLTYPE SetPreviewOutput(LONG devicePortId) override { return called("SetPreviewOutput"); }
    HRESULT STDMETHODCALLTYPE RerouteNode(LONG id, DWORD value1, DWORD count, DWORD value2, DWORD value3, const LONG* ids) override { return called("RerouteNode"); }
    HRESULT STDMETHODCALLTYPE DeleteNode(LONG id) override { return called("DeleteNode"); }
    HRESULT STDMETHODCALLTYPE InvalidateNode(LONG kind, LONG index, LONGLONG time, DWORD value1, DWORD value2) override { return called("InvalidateNode"); }
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override { return called("Invalidate"); }
    HRESULT STDMETHODCALLTYPE SetRenderCallback(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user) override { return called("SetRenderCallback"); }
    HRESULT STDMETHODCALLTYPE ClearRenderCallback() override { return called("ClearRenderCallback"); }
    HRESULT STDMETHODCALLTYPE SetRecordCallback(YQMIXERRECORDCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { return called("SetRecordCallback"); }
    HRESULT STDMETHODCALLTYPE ClearRecordCallback() override { return called("ClearRecordCallback"); }
    HRESULT STDMETHODCALLTYPE PrepareStreams(LONGLONG time) override { return called("PrepareStreams"); }
    HRESULT STDMETHODCALLTYPE UnprepareStreams() override { return called("UnprepareStreams"); }
    HRESULT STDMETHODCALLTYPE PreparePreviewPort(LONGLONG time) override { return called("PreparePreviewPort"); }
    HRESULT STDMETHODCALLTYPE UnpreparePreviewPort() override { return called("UnpreparePreviewPort"); }
    HRESULT STDMETHODCALLTYPE SetUserValue(DWORD_PTR user) override { return called("SetUserValue"); }
    HRESULT STDMETHODCALLTYPE GetUserValue(DWORD_PTR* user) override { return called("GetUserValue"); }
    HRESULT STDMETHODCALLTYPE OpenStreams(LONGLONG value) override { return called("OpenStreams"); }
    HRESULT STDMETHODCALLTYPE CloseStreams() override { return called("CloseStreams"); }
    HRESULT STDMETHODCALLTYPE OpenPreview(LONGLONG value) override { return called("OpenPreview"); }
    HRESULT STDMETHODCALLTYPE ClosePreview() override { return called("ClosePreview"); }
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) override { return called("Reserved5"); }
    HRESULT STDMETHODCALLTYPE GetChannelTarget(IMixerNode* node, LONG channel, LONG* deviceChannel, IMixerNode** devicePort) override { return called("GetChannelTarget"); }
    HRESULT STDMETHODCALLTYPE StartPlay(LONGLONG time) override { return called("StartPlay"); }
    HRESULT STDMETHODCALLTYPE StopPlay() override { return called("StopPlay"); }
    HRESULT STDMETHODCALLTYPE PreparePlay(LONGLONG time) override { return called("PreparePlay"); }
    HRESULT STDMETHODCALLTYPE UpdatePlay(LONGLONG time, LONGLONG end, tPLAYREGION* region) override { return called("UpdatePlay"); }
    HRESULT STDMETHODCALLTYPE StartPreview(LONGLONG time) override { return called("StartPreview"); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return called("StopPreview"); }
    HRESULT STDMETHODCALLTYPE PreparePreview(LONGLONG time) override { return called("PreparePreview"); }
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG time, LONGLONG end, tPLAYREGION* region) override { return called("UpdatePreview"); }
    HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) override { return called("OpenRecordPorts"); }
    HRESULT STDMETHODCALLTYPE CloseRecordPorts() override { return called("CloseRecordPorts"); }
    HRESULT STDMETHODCALLTYPE StartRecord(LONGLONG time) override { return called("StartRecord"); }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return called("StopRecord"); }
    HRESULT STDMETHODCALLTYPE PrepareRecord(LONGLONG time) override { return called("PrepareRecord"); }
    HRESULT STDMETHODCALLTYPE StartMonitor(DWORD* count) override
    {
        *count = monitors;
        return called("StartMonitor");
    }
    HRESULT STDMETHODCALLTYPE StopMonitor(DWORD* count) override
    {
        *count = monitors;
        return called("StopMonitor");
    }
    HRESULT STDMETHODCALLTYPE PrepareMonitor() override { return called("PrepareMonitor"); }
    HRESULT STDMETHODCALLTYPE StartPlayRecord(LONGLONG time) override { return called("StartPlayRecord"); }
    HRESULT STDMETHODCALLTYPE StopPlayRecord() override { return called("StopPlayRecord"); }
    HRESULT STDMETHODCALLTYPE PreparePlayRecord(LONGLONG time) override { return called("PreparePlayRecord"); }
    HRESULT STDMETHODCALLTYPE StartPlayMonitor(LONGLONG, DWORD* count) override
    {
        *count = monitors;
        return called("StartPlayMonitor");
    }
    HRESULT STDMETHODCALLTYPE StopPlayMonitor(DWORD* count) override
    {
        *count = monitors;
        return called("StopPlayMonitor");
    }
    HRESULT STDMETHODCALLTYPE PreparePlayMonitor(LONGLONG time) override { return called("PreparePlayMonitor"); }
    HRESULT STDMETHODCALLTYPE CreateClock(IUnknown** clock) override { return called("CreateClock"); }
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* time) override
    {
        *time = position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved6(DWORD_PTR a, DWORD_PTR b) override { return called("Reserved6"); }
    HRESULT STDMETHODCALLTYPE GetLastPosition(LONGLONG* time) override { return called("GetLastPosition"); }
    HRESULT STDMETHODCALLTYPE SetReferenceClock(IReferenceClock* clock) override { return called("SetReferenceClock"); }
    HRESULT STDMETHODCALLTYPE SetLoop(LONGLONG value, tPLAYREGION* region) override { return called("SetLoop"); }
    HRESULT STDMETHODCALLTYPE GetLoop(tPLAYREGION* region) override { return called("GetLoop"); }
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(LONGLONG value, tPLAYREGION* region) override { return called("SetPreviewLoop"); }
    HRESULT STDMETHODCALLTYPE GetPreviewLoop(tPLAYREGION* region) override { return called("GetPreviewLoop"); }
    HRESULT STDMETHODCALLTYPE CreateRenderStream(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length, YQMIXERRENDERCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { return called("CreateRenderStream"); }
    HRESULT STDMETHODCALLTYPE CreateRenderStreamAgain(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length, YQMIXERRENDERCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { return called("CreateRenderStreamAgain"); }
    HRESULT STDMETHODCALLTYPE BeginOfflineRender(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user, DWORD mask) override { return called("BeginOfflineRender"); }
    HRESULT STDMETHODCALLTYPE EndOfflineRender() override { return called("EndOfflineRender"); }
    HRESULT STDMETHODCALLTYPE GetNode(IMixerNode** out, LONG kind, LONG index) override { return called("GetNode"); }
    HRESULT STDMETHODCALLTYPE GetInputPort(IUnknown** out, LONG kind, LONG index) override { return called("GetInputPort"); }
    HRESULT STDMETHODCALLTYPE GetNodeGraph(IUnknown** graph, LONG kind, LONG index) override { return called("GetNodeGraph"); }
    HRESULT STDMETHODCALLTYPE GetInputPortName(char* buffer, DWORD size, DWORD value, LONG index) override { return called("GetInputPortName"); }
    HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) override { return called("CountNodes"); }
    HRESULT STDMETHODCALLTYPE EnumNodes(IEnumMixerNodes** out) override { return called("EnumNodes"); }
    HRESULT STDMETHODCALLTYPE EnumInputPorts(IEnumMixerInputs** out) override { return called("EnumInputPorts"); }
    HRESULT STDMETHODCALLTYPE GetPortRatios(double* ratios, DWORD* count) override { return called("GetPortRatios"); }

    HRESULT called(const char* name)
    {
        EnterCriticalSection(&lock);
        calls.push_back(name);
        LeaveCriticalSection(&lock);
        return result;
    }
    std::vector<std::string> log()
    {
        EnterCriticalSection(&lock);
        std::vector<std::string> copy = calls;
        calls.clear();
        LeaveCriticalSection(&lock);
        return copy;
    }
    FakeMixer() { InitializeCriticalSection(&lock); }
    virtual ~FakeMixer() { DeleteCriticalSection(&lock); }
    LONG refs = 1;
    HRESULT result = S_OK;
    volatile LONG statusWord = 0;
    LONGLONG position = 0;
    DWORD monitors = 0;
    CRITICAL_SECTION lock;
    std::vector<std::string> calls;
};
