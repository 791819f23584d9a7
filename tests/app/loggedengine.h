// loggedengine.h - a test transport and a test mixer that log every call
// into the one call log of playdoubles.h, answer what the test asks for,
// and keep the state words of the engine they stand for: the transport
// raises its events to the host callback the way the engine does (prepare,
// started; stopping, stopped; monitor on and off; the preview's four).
// The bases below list every operation of the two interfaces in slot order.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <map>
#include <string>
#include <vector>
#include "talunk.h"
#include "playdoubles.h"

// Stands in for the playback engine in tests: it writes calls on the transport and the mixer into
// one shared call log and takes results from tables that a test fills. The two bases turn
// interface operations into log and answer, which the Logged template implements together with the
// reference counting. LoggedTransport and LoggedMixer override the operations whose effects count
// and keep state words, positions and node lists. A test links mixer and manager to the transport,
// whose GetInterface hands them out. Open must come before a start or stop if the events are to
// reach the host's callback.
class LoggedTransportBase : public IYQTransport {
public:
    // Log lines carry the value arguments and leave out pointers, references and callbacks, so
    // this one shows empty parentheses. The "t." prefix tells a transport call from the mixer's
    // "m." call where both interfaces use the same operation name.
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override { log("t.GetInterface()"); return answer("GetInterface"); }
    HRESULT STDMETHODCALLTYPE SetMixer(IUnknown* mixer) override { log("t.SetMixer()"); return answer("SetMixer"); }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags) override { log("t.AddPropertyPages(%lld,%lld)", (long long)value, (long long)flags); return answer("AddPropertyPages"); }
    HRESULT STDMETHODCALLTYPE SaveSyncSettings() override { log("t.SaveSyncSettings()"); return answer("SaveSyncSettings"); }
    HRESULT STDMETHODCALLTYPE LoadSyncSettings() override { log("t.LoadSyncSettings()"); return answer("LoadSyncSettings"); }
    // LoggedTransport replaces this form of the line with one that shows the open flags alone, in
    // hex. An expected log has to follow the override, not the format here.
    HRESULT STDMETHODCALLTYPE Open(DWORD* periodMs, DWORD unused, DWORD openFlags, YQTRANSPORTCALLBACK callback, DWORD_PTR user) override { log("t.Open(%lld,%lld,%lld)", (long long)unused, (long long)openFlags, (long long)user); return answer("Open"); }
    HRESULT STDMETHODCALLTYPE Close() override { log("t.Close()"); return answer("Close"); }
    HRESULT STDMETHODCALLTYPE GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active, LONGLONG* offset) override { log("t.GetSyncStatus(%lld)", (long long)source); return answer("GetSyncStatus"); }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock, BOOL passToAudio) override { log("t.SetClock(%lld)", (long long)passToAudio); return answer("SetClock"); }
    // The one-line overrides of this base write nothing through their output parameters, so an
    // S_OK from here does not mean that *out was filled. A getter whose value the code under test
    // reads needs an override in the derived class, as GetState and GetPosition have.
    HRESULT STDMETHODCALLTYPE GetClock(IClock** out) override { log("t.GetClock()"); return answer("GetClock"); }
    HRESULT STDMETHODCALLTYPE GetReferenceClock(IReferenceClock** out) override { log("t.GetReferenceClock()"); return answer("GetReferenceClock"); }
    HRESULT STDMETHODCALLTYPE ResetChase() override { log("t.ResetChase()"); return answer("ResetChase"); }
    HRESULT STDMETHODCALLTYPE CanChase(DWORD source) override { log("t.CanChase(%lld)", (long long)source); return answer("CanChase"); }
    HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) override { log("t.EnableChase(%lld,%lld)", (long long)on, (long long)source); return answer("EnableChase"); }
    HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD kind) override { log("t.CanGenerateSync(%lld)", (long long)kind); return answer("CanGenerateSync"); }
    HRESULT STDMETHODCALLTYPE EnableSyncOutput(BOOL on, DWORD kind) override { log("t.EnableSyncOutput(%lld,%lld)", (long long)on, (long long)kind); return answer("EnableSyncOutput"); }
    HRESULT STDMETHODCALLTYPE ChaseStart(LONGLONG position) override { log("t.ChaseStart(%lld)", (long long)position); return answer("ChaseStart"); }
    HRESULT STDMETHODCALLTYPE ChaseRequest(LONGLONG position) override { log("t.ChaseRequest(%lld)", (long long)position); return answer("ChaseRequest"); }
    HRESULT STDMETHODCALLTYPE ChasePrepare(LONGLONG position) override { log("t.ChasePrepare(%lld)", (long long)position); return answer("ChasePrepare"); }
    HRESULT STDMETHODCALLTYPE ChaseStop() override { log("t.ChaseStop()"); return answer("ChaseStop"); }
    HRESULT STDMETHODCALLTYPE Play(DWORD runFlags, LONGLONG position) override { log("t.Play(%lld,%lld)", (long long)runFlags, (long long)position); return answer("Play"); }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a0, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4) override { log("t.Reserved1(%lld,%lld,%lld,%lld,%lld)", (long long)a0, (long long)a1, (long long)a2, (long long)a3, (long long)a4); return answer("Reserved1"); }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a0) override { log("t.Reserved2(%lld)", (long long)a0); return answer("Reserved2"); }
    HRESULT STDMETHODCALLTYPE Stop(DWORD runFlags) override { log("t.Stop(%lld)", (long long)runFlags); return answer("Stop"); }
    HRESULT STDMETHODCALLTYPE UpdatePlay(DWORD runFlags, LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { log("t.UpdatePlay(%lld,%lld,%lld)", (long long)runFlags, (long long)position, (long long)end); return answer("UpdatePlay"); }
    HRESULT STDMETHODCALLTYPE StartInput(DWORD runFlags, LONGLONG position, DWORD_PTR unused) override { log("t.StartInput(%lld,%lld,%lld)", (long long)runFlags, (long long)position, (long long)unused); return answer("StartInput"); }
    HRESULT STDMETHODCALLTYPE StopInput(DWORD runFlags, DWORD_PTR unused) override { log("t.StopInput(%lld,%lld)", (long long)runFlags, (long long)unused); return answer("StopInput"); }
    // %g drops trailing zeros: a rate of 1.0 is logged as 1 and a rate of 0.5 as 0.5, which an
    // expected log line has to match.
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD flag) override { log("t.SetPlayRate(%g,%lld)", (double)rate, (long long)flag); return answer("SetPlayRate"); }
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override { log("t.GetPlayRate()"); return answer("GetPlayRate"); }
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD runFlags, LONGLONG position) override { log("t.StartPreview(%lld,%lld)", (long long)runFlags, (long long)position); return answer("StartPreview"); }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a0) override { log("t.Reserved3(%lld)", (long long)a0); return answer("Reserved3"); }
    HRESULT STDMETHODCALLTYPE StopPreview(DWORD runFlags) override { log("t.StopPreview(%lld)", (long long)runFlags); return answer("StopPreview"); }
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { log("t.UpdatePreview(%lld,%lld)", (long long)position, (long long)end); return answer("UpdatePreview"); }
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR a0) override { log("t.Reserved4(%lld)", (long long)a0); return answer("Reserved4"); }
    HRESULT STDMETHODCALLTYPE GetTime(MMTIME* time, DWORD source) override { log("t.GetTime(%lld)", (long long)source); return answer("GetTime"); }
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD source) override { log("t.GetPosition(%lld)", (long long)source); return answer("GetPosition"); }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override { log("t.GetState()"); return answer("GetState"); }
    HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR unused) override { log("t.SyncState(%lld)", (long long)unused); return answer("SyncState"); }
    HRESULT STDMETHODCALLTYPE GetClientValue(DWORD_PTR* value) override { log("t.GetClientValue()"); return answer("GetClientValue"); }
    HRESULT STDMETHODCALLTYPE SetClientValue(DWORD_PTR value) override { log("t.SetClientValue(%lld)", (long long)value); return answer("SetClientValue"); }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override { log("t.GetParam(%lld)", (long long)id); return answer("GetParam"); }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, const void* value) override { log("t.SetParam(%lld)", (long long)id); return answer("SetParam"); }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap) override { log("t.SetTempo(%lld,%lld,%lld)", (long long)tempo, (long long)position, (long long)clearMap); return answer("SetTempo"); }
    HRESULT STDMETHODCALLTYPE SetTimecodeOffset(DWORD_PTR unused, LONGLONG offset) override { log("t.SetTimecodeOffset(%lld,%lld)", (long long)unused, (long long)offset); return answer("SetTimecodeOffset"); }
    HRESULT STDMETHODCALLTYPE Locate(LONGLONG position, LONGLONG end) override { log("t.Locate(%lld,%lld)", (long long)position, (long long)end); return answer("Locate"); }
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG end) override { log("t.SetEndPosition(%lld)", (long long)end); return answer("SetEndPosition"); }
    HRESULT STDMETHODCALLTYPE GetEndPosition(LONGLONG* end) override { log("t.GetEndPosition()"); return answer("GetEndPosition"); }
    HRESULT STDMETHODCALLTYPE SetLoop(const tPLAYREGION* loop) override { log("t.SetLoop()"); return answer("SetLoop"); }
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG end) override { log("t.SetPreviewEndPosition(%lld)", (long long)end); return answer("SetPreviewEndPosition"); }
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a0) override { log("t.Reserved5(%lld)", (long long)a0); return answer("Reserved5"); }
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(const tPLAYREGION* loop) override { log("t.SetPreviewLoop()"); return answer("SetPreviewLoop"); }
    HRESULT STDMETHODCALLTYPE EnumAudioOutputs(IEnumAudioOutputDevices** out) override { log("t.EnumAudioOutputs()"); return answer("EnumAudioOutputs"); }
    HRESULT STDMETHODCALLTYPE EnumAudioInputs(IEnumAudioInputDevices** out) override { log("t.EnumAudioInputs()"); return answer("EnumAudioInputs"); }
    HRESULT STDMETHODCALLTYPE EnumMIDIOutputs(IUnknown** out) override { log("t.EnumMIDIOutputs()"); return answer("EnumMIDIOutputs"); }
    HRESULT STDMETHODCALLTYPE EnumMIDIInputs(IUnknown** out) override { log("t.EnumMIDIInputs()"); return answer("EnumMIDIInputs"); }
    HRESULT STDMETHODCALLTYPE EnumVideoInputs(IUnknown** out) override { log("t.EnumVideoInputs()"); return answer("EnumVideoInputs"); }
    HRESULT STDMETHODCALLTYPE EnumVideoOutputs(IUnknown** out) override { log("t.EnumVideoOutputs()"); return answer("EnumVideoOutputs"); }
    HRESULT STDMETHODCALLTYPE EnumMixerNodes(IUnknown** out) override { log("t.EnumMixerNodes()"); return answer("EnumMixerNodes"); }
    HRESULT STDMETHODCALLTYPE EnumMixerInputs(IUnknown** out) override { log("t.EnumMixerInputs()"); return answer("EnumMixerInputs"); }
    // With no result to give, this operation is logged and does not consult the answer table.
    void STDMETHODCALLTYPE Destruct(DWORD flags) override { log("t.Destruct(%lld)", (long long)flags); }
    // Declared last, yet the bodies above can call it, because bodies inside a class are compiled
    // once the whole class is known. The member also hides the C library's log function within the
    // class.
    virtual bool log(const char* format, ...) = 0;
    // The name passed in is the bare operation name, without the "t." prefix or the arguments, and
    // serves as the key of the answer table.
    virtual HRESULT answer(const char* name) = 0;
};

// Does for IYQMixer what LoggedTransportBase does for IYQTransport: value arguments go to the log
// and the operation's name goes to the table. It declares log and answer again because the two
// interfaces do not supply them, and Logged overrides them in whichever base it is given.
class LoggedMixerBase : public IYQMixer {
public:
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override { log("m.GetInterface()"); return answer("GetInterface"); }
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) override { log("m.GetStatus()"); return answer("GetStatus"); }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override { log("m.GetName(%lld)", (long long)size); return answer("GetName"); }
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override { log("m.SetName()"); return answer("SetName"); }
    HRESULT STDMETHODCALLTYPE GetLayout(DWORD* layout, DWORD* channels, DWORD* buses, DWORD* auxSends, DWORD* effects) override { log("m.GetLayout()"); return answer("GetLayout"); }
    HRESULT STDMETHODCALLTYPE GetInputMeter(LONG index, float* peaks, DWORD* clips) override { log("m.GetInputMeter(%lld)", (long long)index); return answer("GetInputMeter"); }
    HRESULT STDMETHODCALLTYPE GetInputLevelScale(LONG index, double* scale) override { log("m.GetInputLevelScale(%lld)", (long long)index); return answer("GetInputLevelScale"); }
    HRESULT STDMETHODCALLTYPE SetInputLevels(LONG index, const double* levels) override { log("m.SetInputLevels(%lld)", (long long)index); return answer("SetInputLevels"); }
    HRESULT STDMETHODCALLTYPE GetInputLevels(LONG index, double* levels) override { log("m.GetInputLevels(%lld)", (long long)index); return answer("GetInputLevels"); }
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override { log("m.SetPlayRate(%g,%lld)", (double)rate, (long long)value); return answer("SetPlayRate"); }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a, DWORD_PTR b) override { log("m.Reserved1(%lld,%lld)", (long long)a, (long long)b); return answer("Reserved1"); }
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override { log("m.SetReverse(%lld)", (long long)reverse); return answer("SetReverse"); }
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override { log("m.GetReverse()"); return answer("GetReverse"); }
    HRESULT STDMETHODCALLTYPE CountUnassignedPorts(DWORD* count) override { log("m.CountUnassignedPorts()"); return answer("CountUnassignedPorts"); }
    HRESULT STDMETHODCALLTYPE CountBuses(DWORD* count) override { log("m.CountBuses()"); return answer("CountBuses"); }
    HRESULT STDMETHODCALLTYPE GetBusOutputs(LONG* ids, DWORD* count) override { log("m.GetBusOutputs()"); return answer("GetBusOutputs"); }
    // Only the number of outputs is logged here; LoggedMixer overrides this to list the ids
    // themselves.
    HRESULT STDMETHODCALLTYPE SetBusOutputs(const LONG* ids, DWORD count) override { log("m.SetBusOutputs(%lld)", (long long)count); return answer("SetBusOutputs"); }
    HRESULT STDMETHODCALLTYPE SetNodeFormats(WAVEFORMATEX* format, BOOL inputSide, BOOL report) override { log("m.SetNodeFormats(%lld,%lld)", (long long)inputSide, (long long)report); return answer("SetNodeFormats"); }
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, BOOL output) override { log("m.GetFormat(%lld)", (long long)output); return answer("GetFormat"); }
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, BOOL input) override { log("m.SetFormat(%lld)", (long long)input); return answer("SetFormat"); }
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG time) override { log("m.SetEndPosition(%lld)", (long long)time); return answer("SetEndPosition"); }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a, DWORD_PTR b) override { log("m.Reserved2(%lld,%lld)", (long long)a, (long long)b); return answer("Reserved2"); }
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG time) override { log("m.SetPreviewEndPosition(%lld)", (long long)time); return answer("SetPreviewEndPosition"); }
    HRESULT STDMETHODCALLTYPE GetPreviewEndPosition(LONGLONG* time) override { log("m.GetPreviewEndPosition()"); return answer("GetPreviewEndPosition"); }
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override { log("m.GetProperty(%lld)", (long long)id); return answer("GetProperty"); }
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override { log("m.SetProperty(%lld)", (long long)id); return answer("SetProperty"); }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a, DWORD_PTR b) override { log("m.Reserved3(%lld,%lld)", (long long)a, (long long)b); return answer("Reserved3"); }
    HRESULT STDMETHODCALLTYPE CreateAuxSend(DWORD channels, LONG devicePortId, LONG index) override { log("m.CreateAuxSend(%lld,%lld,%lld)", (long long)channels, (long long)devicePortId, (long long)index); return answer("CreateAuxSend"); }
    HRESULT STDMETHODCALLTYPE CreateEffect(LONG index, LONG sourceBus) override { log("m.CreateEffect(%lld,%lld)", (long long)index, (long long)sourceBus); return answer("CreateEffect"); }
    HRESULT STDMETHODCALLTYPE GetEffectSource(LONG effect, LONG* bus) override { log("m.GetEffectSource(%lld)", (long long)effect); return answer("GetEffectSource"); }
    HRESULT STDMETHODCALLTYPE SetEffectSource(LONG effect, LONG bus) override { log("m.SetEffectSource(%lld,%lld)", (long long)effect, (long long)bus); return answer("SetEffectSource"); }
    HRESULT STDMETHODCALLTYPE CreateBus(LONG index, LONG devicePortId) override { log("m.CreateBus(%lld,%lld)", (long long)index, (long long)devicePortId); return answer("CreateBus"); }
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d) override { log("m.Reserved4(%lld,%lld,%lld,%lld)", (long long)a, (long long)b, (long long)c, (long long)d); return answer("Reserved4"); }
    HRESULT STDMETHODCALLTYPE SetPreviewOutput(LONG devicePortId) override { log("m.SetPreviewOutput(%lld)", (long long)devicePortId); return answer("SetPreviewOutput"); }
    HRESULT STDMETHODCALLTYPE RerouteNode(LONG id, DWORD value1, DWORD count, DWORD value2, DWORD value3, const LONG* ids) override { log("m.RerouteNode(%lld,%lld,%lld,%lld,%lld)", (long long)id, (long long)value1, (long long)count, (long long)value2, (long long)value3); return answer("RerouteNode"); }
    HRESULT STDMETHODCALLTYPE DeleteNode(LONG id) override { log("m.DeleteNode(%lld)", (long long)id); return answer("DeleteNode"); }
    HRESULT STDMETHODCALLTYPE InvalidateNode(LONG kind, LONG index, LONGLONG time, DWORD value1, DWORD value2) override { log("m.InvalidateNode(%lld,%lld,%lld,%lld,%lld)", (long long)kind, (long long)index, (long long)time, (long long)value1, (long long)value2); return answer("InvalidateNode"); }
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override { log("m.Invalidate(%lld,%lld,%lld)", (long long)time, (long long)value1, (long long)value2); return answer("Invalidate"); }
    HRESULT STDMETHODCALLTYPE SetRenderCallback(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user) override { log("m.SetRenderCallback(%lld)", (long long)user); return answer("SetRenderCallback"); }
    HRESULT STDMETHODCALLTYPE ClearRenderCallback() override { log("m.ClearRenderCallback()"); return answer("ClearRenderCallback"); }
    HRESULT STDMETHODCALLTYPE SetRecordCallback(YQMIXERRECORDCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { log("m.SetRecordCallback(%lld)", (long long)user); return answer("SetRecordCallback"); }
    HRESULT STDMETHODCALLTYPE ClearRecordCallback() override { log("m.ClearRecordCallback()"); return answer("ClearRecordCallback"); }
    HRESULT STDMETHODCALLTYPE PrepareStreams(LONGLONG time) override { log("m.PrepareStreams(%lld)", (long long)time); return answer("PrepareStreams"); }
    HRESULT STDMETHODCALLTYPE UnprepareStreams() override { log("m.UnprepareStreams()"); return answer("UnprepareStreams"); }
    HRESULT STDMETHODCALLTYPE PreparePreviewPort(LONGLONG time) override { log("m.PreparePreviewPort(%lld)", (long long)time); return answer("PreparePreviewPort"); }
    HRESULT STDMETHODCALLTYPE UnpreparePreviewPort() override { log("m.UnpreparePreviewPort()"); return answer("UnpreparePreviewPort"); }
    HRESULT STDMETHODCALLTYPE SetUserValue(DWORD_PTR user) override { log("m.SetUserValue(%lld)", (long long)user); return answer("SetUserValue"); }
    HRESULT STDMETHODCALLTYPE GetUserValue(DWORD_PTR* user) override { log("m.GetUserValue()"); return answer("GetUserValue"); }
    HRESULT STDMETHODCALLTYPE OpenStreams(LONGLONG value) override { log("m.OpenStreams(%lld)", (long long)value); return answer("OpenStreams"); }
    HRESULT STDMETHODCALLTYPE CloseStreams() override { log("m.CloseStreams()"); return answer("CloseStreams"); }
    HRESULT STDMETHODCALLTYPE OpenPreview(LONGLONG value) override { log("m.OpenPreview(%lld)", (long long)value); return answer("OpenPreview"); }
    HRESULT STDMETHODCALLTYPE ClosePreview() override { log("m.ClosePreview()"); return answer("ClosePreview"); }
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) override { log("m.Reserved5(%lld,%lld,%lld)", (long long)a, (long long)b, (long long)c); return answer("Reserved5"); }
    HRESULT STDMETHODCALLTYPE GetChannelTarget(IMixerNode* node, LONG channel, LONG* deviceChannel, IMixerNode** devicePort) override { log("m.GetChannelTarget(%lld)", (long long)channel); return answer("GetChannelTarget"); }
    HRESULT STDMETHODCALLTYPE StartPlay(LONGLONG time) override { log("m.StartPlay(%lld)", (long long)time); return answer("StartPlay"); }
    HRESULT STDMETHODCALLTYPE StopPlay() override { log("m.StopPlay()"); return answer("StopPlay"); }
    HRESULT STDMETHODCALLTYPE PreparePlay(LONGLONG time) override { log("m.PreparePlay(%lld)", (long long)time); return answer("PreparePlay"); }
    HRESULT STDMETHODCALLTYPE UpdatePlay(LONGLONG time, LONGLONG end, tPLAYREGION* region) override { log("m.UpdatePlay(%lld,%lld)", (long long)time, (long long)end); return answer("UpdatePlay"); }
    HRESULT STDMETHODCALLTYPE StartPreview(LONGLONG time) override { log("m.StartPreview(%lld)", (long long)time); return answer("StartPreview"); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { log("m.StopPreview()"); return answer("StopPreview"); }
    HRESULT STDMETHODCALLTYPE PreparePreview(LONGLONG time) override { log("m.PreparePreview(%lld)", (long long)time); return answer("PreparePreview"); }
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG time, LONGLONG end, tPLAYREGION* region) override { log("m.UpdatePreview(%lld,%lld)", (long long)time, (long long)end); return answer("UpdatePreview"); }
    HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) override { log("m.OpenRecordPorts(%lld)", (long long)monitor); return answer("OpenRecordPorts"); }
    HRESULT STDMETHODCALLTYPE CloseRecordPorts() override { log("m.CloseRecordPorts()"); return answer("CloseRecordPorts"); }
    HRESULT STDMETHODCALLTYPE StartRecord(LONGLONG time) override { log("m.StartRecord(%lld)", (long long)time); return answer("StartRecord"); }
    HRESULT STDMETHODCALLTYPE StopRecord() override { log("m.StopRecord()"); return answer("StopRecord"); }
    HRESULT STDMETHODCALLTYPE PrepareRecord(LONGLONG time) override { log("m.PrepareRecord(%lld)", (long long)time); return answer("PrepareRecord"); }
    HRESULT STDMETHODCALLTYPE StartMonitor(DWORD* count) override { log("m.StartMonitor()"); return answer("StartMonitor"); }
    HRESULT STDMETHODCALLTYPE StopMonitor(DWORD* count) override { log("m.StopMonitor()"); return answer("StopMonitor"); }
    HRESULT STDMETHODCALLTYPE PrepareMonitor() override { log("m.PrepareMonitor()"); return answer("PrepareMonitor"); }
    HRESULT STDMETHODCALLTYPE StartPlayRecord(LONGLONG time) override { log("m.StartPlayRecord(%lld)", (long long)time); return answer("StartPlayRecord"); }
    HRESULT STDMETHODCALLTYPE StopPlayRecord() override { log("m.StopPlayRecord()"); return answer("StopPlayRecord"); }
    HRESULT STDMETHODCALLTYPE PreparePlayRecord(LONGLONG time) override { log("m.PreparePlayRecord(%lld)", (long long)time); return answer("PreparePlayRecord"); }
    HRESULT STDMETHODCALLTYPE StartPlayMonitor(LONGLONG time, DWORD* count) override { log("m.StartPlayMonitor(%lld)", (long long)time); return answer("StartPlayMonitor"); }
    HRESULT STDMETHODCALLTYPE StopPlayMonitor(DWORD* count) override { log("m.StopPlayMonitor()"); return answer("StopPlayMonitor"); }
    HRESULT STDMETHODCALLTYPE PreparePlayMonitor(LONGLONG time) override { log("m.PreparePlayMonitor(%lld)", (long long)time); return answer("PreparePlayMonitor"); }
    HRESULT STDMETHODCALLTYPE CreateClock(IUnknown** clock) override { log("m.CreateClock()"); return answer("CreateClock"); }
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* time) override { log("m.GetPosition()"); return answer("GetPosition"); }
    HRESULT STDMETHODCALLTYPE Reserved6(DWORD_PTR a, DWORD_PTR b) override { log("m.Reserved6(%lld,%lld)", (long long)a, (long long)b); return answer("Reserved6"); }
    HRESULT STDMETHODCALLTYPE GetLastPosition(LONGLONG* time) override { log("m.GetLastPosition()"); return answer("GetLastPosition"); }
    HRESULT STDMETHODCALLTYPE SetReferenceClock(IReferenceClock* clock) override { log("m.SetReferenceClock()"); return answer("SetReferenceClock"); }
    HRESULT STDMETHODCALLTYPE SetLoop(LONGLONG value, tPLAYREGION* region) override { log("m.SetLoop(%lld)", (long long)value); return answer("SetLoop"); }
    HRESULT STDMETHODCALLTYPE GetLoop(tPLAYREGION* region) override { log("m.GetLoop()"); return answer("GetLoop"); }
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(LONGLONG value, tPLAYREGION* region) override { log("m.SetPreviewLoop(%lld)", (long long)value); return answer("SetPreviewLoop"); }
    HRESULT STDMETHODCALLTYPE GetPreviewLoop(tPLAYREGION* region) override { log("m.GetPreviewLoop()"); return answer("GetPreviewLoop"); }
    // This operation and the next one take the same arguments but have log names and table keys of
    // their own, so a test can make one fail while the other succeeds. No stream is created and
    // out is not written.
    HRESULT STDMETHODCALLTYPE CreateRenderStream(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length, YQMIXERRENDERCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { log("m.CreateRenderStream(%lld,%lld,%lld,%lld,%lld)", (long long)output, (long long)flags, (long long)start, (long long)length, (long long)user); return answer("CreateRenderStream"); }
    HRESULT STDMETHODCALLTYPE CreateRenderStreamAgain(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length, YQMIXERRENDERCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user) override { log("m.CreateRenderStreamAgain(%lld,%lld,%lld,%lld,%lld)", (long long)output, (long long)flags, (long long)start, (long long)length, (long long)user); return answer("CreateRenderStreamAgain"); }
    HRESULT STDMETHODCALLTYPE BeginOfflineRender(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user, DWORD mask) override { log("m.BeginOfflineRender(%lld,%lld)", (long long)user, (long long)mask); return answer("BeginOfflineRender"); }
    HRESULT STDMETHODCALLTYPE EndOfflineRender() override { log("m.EndOfflineRender()"); return answer("EndOfflineRender"); }
    HRESULT STDMETHODCALLTYPE GetNode(IMixerNode** out, LONG kind, LONG index) override { log("m.GetNode(%lld,%lld)", (long long)kind, (long long)index); return answer("GetNode"); }
    HRESULT STDMETHODCALLTYPE GetInputPort(IUnknown** out, LONG kind, LONG index) override { log("m.GetInputPort(%lld,%lld)", (long long)kind, (long long)index); return answer("GetInputPort"); }
    HRESULT STDMETHODCALLTYPE GetNodeGraph(IUnknown** graph, LONG kind, LONG index) override { log("m.GetNodeGraph(%lld,%lld)", (long long)kind, (long long)index); return answer("GetNodeGraph"); }
    HRESULT STDMETHODCALLTYPE GetInputPortName(char* buffer, DWORD size, DWORD value, LONG index) override { log("m.GetInputPortName(%lld,%lld,%lld)", (long long)size, (long long)value, (long long)index); return answer("GetInputPortName"); }
    HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) override { log("m.CountNodes(%lld)", (long long)kind); return answer("CountNodes"); }
    HRESULT STDMETHODCALLTYPE EnumNodes(IEnumMixerNodes** out) override { log("m.EnumNodes()"); return answer("EnumNodes"); }
    HRESULT STDMETHODCALLTYPE EnumInputPorts(IEnumMixerInputs** out) override { log("m.EnumInputPorts()"); return answer("EnumInputPorts"); }
    HRESULT STDMETHODCALLTYPE GetPortRatios(double* ratios, DWORD* count) override { log("m.GetPortRatios()"); return answer("GetPortRatios"); }
    // The arguments travel through an ellipsis, where nothing converts them to the type the format
    // names. That is why the lines above cast to long long for %lld: an uncast 32-bit value would
    // make the formatter read the wrong bytes, for later arguments too. A new line needs the same
    // casts.
    virtual bool log(const char* format, ...) = 0;
    virtual HRESULT answer(const char* name) = 0;
};

// Logs into the shared call log, answers from a table (S_OK by default).
template <typename Base> class Logged : public Base {
public:
    // Formats the call and passes the text to playdoubles::note, the log that both interfaces and
    // the transport's events write to. One log for all of them lets a test check the order of
    // transport calls, mixer calls and events against each other.
    bool log(const char* format, ...) override
    {
        // Holds 159 characters and the terminating null. vsnprintf cuts a longer line short
        // instead of overrunning, so a long id list can lose its tail in the log.
        char text[160];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        playdoubles::note(text);
        return true;
    }
    // Looks up the result a test has set for an operation. For example, answers["Play"] = E_FAIL
    // makes Play fail at each call until the entry is changed or erased, since an entry is not
    // used up. It works only for operations that call answer; an override that returns a fixed
    // result ignores the table.
    HRESULT answer(const char* name) override
    {
        // find is used rather than operator[], which would insert an entry for each operation
        // asked about and change the table the test filled.
        auto it = answers.find(name);
        return it == answers.end() ? S_OK : it->second;
    }
    // Offers no interface at all, and clears *out first as COM callers expect from a failed query.
    // The mixer and the manager are reached through LoggedTransport::GetInterface instead.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Counts without deleting at zero, because the object's lifetime belongs to the test. The test
    // must keep it alive for as long as the code under test may hold a pointer to it.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }

    // Filled by the test, keyed by the operation's name. Each object has a table of its own, so a
    // "SetPlayRate" entry on the transport does not touch the mixer's operation of that name.
    std::map<std::string, HRESULT> answers;
    // Starts at 1 for the test's own reference. A test can compare the count afterwards: a value
    // of 1 means that the AddRef and Release calls on this object balanced.
    LONG refs = 1;
};

// A node of the logged mixer: its kind, id and number (properties 15, 48,
// 50), its name and label; the rest answers E_NOTIMPL.
class NodeBaseForTests : public IMixerNode {
public:
    // E_NOTIMPL is a failure code, so an operation that FakeNode does not override is seen to fail
    // rather than to succeed without effect. Nothing on a node is logged. QueryInterface, AddRef
    // and Release are left to the derived class.
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetLabel(char* buffer, DWORD size) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetLabel(LPCSTR text) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetSolo(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsSoloed() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsSilenced() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetMute(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsMuted() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetChannelLevels(double* levels) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsSoloedB() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsSilencedB() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsMutedB() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetChannelLevelsB(double* levels) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetPan(float x, float y, float a, float b, DWORD word) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetPan(float* x, float* y, float* a, float* b, DWORD* word) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE IsMono() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetEndTime(LONGLONG time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetEndTime(LONGLONG* time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE EnableMeter(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE WriteMeter(LONGLONG position, const void* frames, LONGLONG count, double rate, BOOL reverse, BOOL discontinuity, BOOL clear) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE ReadMeter(LONGLONG time, float* peaks, DWORD* clips) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE EnableMeterB(BOOL on) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE WriteMeterB(LONGLONG position, const void* frames, LONGLONG count, double rate, BOOL reverse, BOOL discontinuity, BOOL clear) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE ReadMeterB(LONGLONG time, float* peaks, DWORD* clips) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context, BOOL offline) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE DetachSource(DWORD value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Prepare(LONGLONG time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Unprepare() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Open(LONGLONG value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Start(LONGLONG time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Preroll(LONGLONG time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetGraphState(DWORD* state) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE ReservedGraph(DWORD* value) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override { return E_NOTIMPL;}
    HRESULT STDMETHODCALLTYPE GetBufferFill(double* fill) override { return E_NOTIMPL;}
};

// A node whose identity lives entirely in its property map: LoggedMixer finds it by reading the
// kind, id and index entries. Changing one of those entries through SetProperty therefore changes
// how GetNode, CountNodes and DeleteNode match the node.
class FakeNode : public NodeBaseForTests {
public:
    // The kind has to carry bit 0x80 for LoggedMixer's lookups by kind to see the node: 0x81 is
    // found as kind 1, while a plain 1 is not found. The three entries set here are also the ones
    // that lookups read without checking that they exist.
    FakeNode(DWORD kind, DWORD id, DWORD number)
    {
        properties[YQNP_KIND] = kind;
        properties[YQNP_ID] = id;
        properties[YQNP_INDEX] = number;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Only counts, as in Logged: a node that reaches zero is still there, and the test that made
    // it destroys it.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }
    // Answers from the map with 4 bytes for whichever id is asked, so value must point at a DWORD.
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override
    {
        // Checking with count before the lookup keeps an unknown property failing with E_NOTIMPL;
        // operator[] alone would insert a zero and report success.
        if (!properties.count(id))
            return E_NOTIMPL;
        *(DWORD*)value = properties[id];
        return S_OK;
    }
    // Accepts any id and creates the entry when it is new, after which GetProperty succeeds for
    // it. It reads exactly 4 bytes from value.
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override
    {
        properties[id] = *(const DWORD*)value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override
    {
        // The size includes the terminating null: with a size of 4, the name "Master" comes back
        // as "Mas".
        lstrcpynA(buffer, name.c_str(), (int)size);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override
    {
        // The text is copied into the string, so the caller may free or reuse its buffer
        // afterwards. It must not be null.
        name = text;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLabel(char* buffer, DWORD size) override
    {
        lstrcpynA(buffer, label.c_str(), (int)size);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLabel(LPCSTR text) override
    {
        label = text;
        return S_OK;
    }
    // The index as it stands in the map now, not a position in the mixer's node list; the two can
    // differ after a node was deleted.
    DWORD number() { return properties[YQNP_INDEX]; }

    // Open to the test, which can add a property that the constructor does not set or change one
    // between two calls.
    std::map<DWORD, DWORD> properties;
    std::string name, label;
    LONG refs = 1;
};

// Walks a snapshot of the logged mixer's nodes.
class FakeNodeEnum final : public IEnumMixerNodes {
public:
    // Copies the vector, so deleting a node from the mixer during a walk neither shifts nor
    // shortens the walk. Only the pointers are copied, without a reference, so the test has to
    // keep the nodes alive until the enumerator is gone.
    explicit FakeNodeEnum(const std::vector<FakeNode*>& nodes) : nodes_(nodes) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    // Unlike the other doubles here, the enumerator deletes itself at zero, because EnumNodes
    // creates it with new and hands its only reference to the caller.
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local, since refs_ can no longer be read once the object has
        // been deleted.
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    // Hands out one node per call whatever number is asked for, so a caller has to loop until
    // S_FALSE. Each node comes with a reference that the caller must release. fetched may be null.
    HRESULT STDMETHODCALLTYPE Next(ULONG, IMixerNode** out, ULONG* fetched) override
    {
        // The comparison is >= rather than == because Skip can move the position past the end.
        if (at_ >= nodes_.size()) {
            *out = nullptr;
            if (fetched)
                *fetched = 0;
            return S_FALSE;
        }
        *out = nodes_[at_++];
        (*out)->AddRef();
        if (fetched)
            *fetched = 1;
        return S_OK;
    }
    // Moves on without looking at the list's length. With two nodes, Skip(5) from the start still
    // answers S_OK, and the following Next reports the end with S_FALSE.
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        at_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        at_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMixerNodes** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }

private:
    // A copy of the pointers taken at construction; Next is what adds a reference to a node, at
    // the moment it hands it out.
    std::vector<FakeNode*> nodes_;
    size_t at_ = 0;
    // Starts at 1, the reference that the caller of EnumNodes receives.
    LONG refs_ = 1;
};

// A mixer that remembers what it is told: render and record callbacks and the offline mode show in
// the status word, outputs and properties read back as they were set, and nodes come from the list
// the test supplies. Operations without an override here keep the base's behaviour, a log line and
// a result from the table.
class LoggedMixer : public Logged<LoggedMixerBase> {
public:
    // Not logged, so code that asks for the status repeatedly does not disturb the call sequence a
    // test compares.
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* s) override
    {
        *s = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserValue(DWORD_PTR* u) override
    {
        *u = user;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(DWORD_PTR u) override
    {
        // The line has neither parentheses nor the value, unlike the base's "m.SetUserValue(...)"
        // form, and an expected log must spell it this way.
        log("m.SetUserValue");
        user = u;
        return S_OK;
    }
    // Logs the format instead of the user value: 44100 Hz with 16 bits gives
    // "m.SetRenderCallback(44100,16)". The format is dereferenced and so must not be null. The
    // callback itself is not kept, so this double never calls it.
    HRESULT STDMETHODCALLTYPE SetRenderCallback(YQMIXERRENDERCALLBACK, WAVEFORMATEX* f, DWORD_PTR u) override
    {
        log("m.SetRenderCallback(%lu,%u)", (unsigned long)f->nSamplesPerSec, (unsigned)f->wBitsPerSample);
        HRESULT hr = answer("SetRenderCallback");
        // User value and status change only on success, so a test that sets a failing answer sees
        // the mixer as it was before. On success the user value replaces the one given to
        // SetUserValue, as both share one field.
        if (SUCCEEDED(hr)) {
            user = u;
            status |= 0x201;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ClearRenderCallback() override
    {
        log("m.ClearRenderCallback()");
        // Clears exactly the bits that SetRenderCallback sets and leaves the record and offline
        // bits as they are. The user value stays.
        status &= ~0x201u;
        return S_OK;
    }
    // Follows the pattern of SetRenderCallback with a status bit of its own, but logs no format
    // and does not store the user value.
    HRESULT STDMETHODCALLTYPE SetRecordCallback(YQMIXERRECORDCALLBACK, const WAVEFORMATEX*, DWORD_PTR) override
    {
        log("m.SetRecordCallback()");
        HRESULT hr = answer("SetRecordCallback");
        if (SUCCEEDED(hr))
            status |= 0x20;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ClearRecordCallback() override
    {
        log("m.ClearRecordCallback()");
        status &= ~0x20u;
        return S_OK;
    }
    // Properties keep what was set (8 bytes for the time properties).
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* v) override
    {
        // The layout is answered from its own field and not from the map, so a test chooses it by
        // setting the layout member, and a SetProperty with this id does not alter the answer.
        if (id == YQMXP_LAYOUT) {
            *(DWORD*)v = layout;
            return S_OK;
        }
        // A property that was not set reads as 0 with S_OK. Checking count first keeps the read
        // from adding an entry to the map.
        const LONGLONG value = properties.count(id) ? properties[id] : 0;
        // The id decides how many bytes are written, 8 or 4. The caller's variable has to have
        // that size, or the bytes beside it would be overwritten.
        if (isTime(id))
            *(LONGLONG*)v = value;
        else
            *(DWORD*)v = (DWORD)value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* v) override
    {
        // Both widths are kept in one 64-bit map. A DWORD is widened without sign, so 0xFFFFFFFF
        // is stored as 4294967295 and comes back as 0xFFFFFFFF when GetProperty narrows it.
        properties[id] = isTime(id) ? *(const LONGLONG*)v : (LONGLONG) * (const DWORD*)v;
        return S_OK;
    }
    // The one place that decides between 8 and 4 bytes. GetProperty and SetProperty both ask it,
    // which keeps them agreed on the width; a further 8-byte property has to be added here.
    static bool isTime(DWORD id) { return id == 6 || id == 7 || id == 10 || id == 11; }
    // Reports the length of outputs, so setting a list of three ids makes the mixer count three
    // buses.
    HRESULT STDMETHODCALLTYPE CountBuses(DWORD* n) override
    {
        *n = (DWORD)outputs.size();
        return S_OK;
    }
    // Writes the whole list, and count is an output here, not the size of the buffer. The caller
    // must bring room for as many ids as CountBuses reports.
    HRESULT STDMETHODCALLTYPE GetBusOutputs(LONG* ids, DWORD* count) override
    {
        for (size_t i = 0; i < outputs.size(); ++i)
            ids[i] = outputs[i];
        *count = (DWORD)outputs.size();
        return S_OK;
    }
    // Logs the ids and then keeps them, so GetBusOutputs returns them later. The new list replaces
    // the old one completely; a count of 0 empties it.
    HRESULT STDMETHODCALLTYPE SetBusOutputs(const LONG* ids, DWORD count) override
    {
        // Ids 3 and 5 give "m.SetBusOutputs(3,5)", and an empty list gives "m.SetBusOutputs()".
        std::string text = "m.SetBusOutputs(";
        for (DWORD i = 0; i < count; ++i)
            text += (i ? "," : "") + std::to_string(ids[i]);
        // The text is passed as an argument of %s and not as the format itself, and the closing
        // parenthesis is added on the way.
        log("%s)", text.c_str());
        outputs.assign(ids, ids + count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginOfflineRender(YQMIXERRENDERCALLBACK, WAVEFORMATEX*, DWORD_PTR, DWORD mask) override
    {
        log("m.BeginOfflineRender(%lu)", (unsigned long)mask);
        // The bit is set before the table is asked, so it is present whichever result the test has
        // chosen, until EndOfflineRender clears it.
        status |= YQMX_OFFLINE;
        return answer("BeginOfflineRender");
    }
    HRESULT STDMETHODCALLTYPE EndOfflineRender() override
    {
        log("m.EndOfflineRender()");
        // Only the offline bit goes; the callback bits set during the render keep their state.
        status &= ~(DWORD)YQMX_OFFLINE;
        return S_OK;
    }
    // The node list: mix nodes found by kind (1 bus, 4 effect) and number.
    HRESULT STDMETHODCALLTYPE EnumNodes(IEnumMixerNodes** out) override
    {
        *out = new FakeNodeEnum(nodes);
        return S_OK;
    }
    // Bit 0x80 marks the nodes that can be found by kind and the low seven bits hold the kind
    // itself. A value of 0x84 matches kind 4; 0x04 matches no kind because the mark is not set.
    static bool ofKind(FakeNode* n, LONG kind)
    {
        const DWORD k = n->properties[YQNP_KIND];
        return (k & 0x80) && (LONG)(k & 0x7F) == kind;
    }
    // Looks for the first node in list order that matches in both kind and index, so two nodes
    // with the same pair would hide the second. Without a match *out stays null and the call fails
    // with E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE GetNode(IMixerNode** out, LONG kind, LONG index) override
    {
        *out = nullptr;
        for (FakeNode* n : nodes)
            if (ofKind(n, kind) && (LONG)n->number() == index) {
                // The caller gets a reference of its own and has to release it, which a test can
                // check by the node's count.
                n->AddRef();
                *out = n;
                return S_OK;
            }
        return E_NOINTERFACE;
    }
    // Searches by id, while GetNode searches by kind and index. An unknown id is logged too and
    // answers S_FALSE, which still counts as success for SUCCEEDED.
    HRESULT STDMETHODCALLTYPE DeleteNode(LONG id) override
    {
        log("m.DeleteNode(%ld)", (long)id);
        for (size_t i = 0; i < nodes.size(); ++i)
            if ((LONG)nodes[i]->properties[YQNP_ID] == id) {
                // Only the pointer leaves the list: the node object is not released or destroyed,
                // and the nodes after it keep their index property. Returning at once matters,
                // because the erase shifts the later elements under the loop's index.
                nodes.erase(nodes.begin() + (long)i);
                return S_OK;
            }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnumInputPorts(IEnumMixerInputs** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // The count is the return value itself, so 0 looks like S_OK and 1 like S_FALSE. A caller has
    // to read the result as a number rather than compare it with S_OK.
    HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) override
    {
        LONG n = 0;
        for (FakeNode* node : nodes)
            n += ofKind(node, kind);
        return (HRESULT)n;
    }
    HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) override
    {
        log("m.OpenRecordPorts(%d)", (int)monitor);
        // The table key includes the argument: answers["OpenRecordPorts(1)"] = E_FAIL makes
        // opening for monitoring fail while opening with FALSE still succeeds. An entry named just
        // "OpenRecordPorts" is not consulted.
        return answer(monitor ? "OpenRecordPorts(1)" : "OpenRecordPorts(0)");
    }

    // Built up by the callback and offline operations above. A test may also preset it to put the
    // mixer in a state without making the calls.
    DWORD status = 0;
    // Written by SetUserValue and by a successful SetRenderCallback; the latest of them wins.
    DWORD_PTR user = 0;
    // Returned for YQMXP_LAYOUT and changed only by the test, as no operation of this class writes
    // it.
    DWORD layout = 1;
    std::map<DWORD, LONGLONG> properties;
    // In bus order: the position in the list is the bus, the value is the output id it goes to.
    std::vector<LONG> outputs;
    std::vector<FakeNode*> nodes;  // owned by the test
};

// The stored output lists of the mixer configurations, by layout key.
class LoggedManager : public IYQMixerManager {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }
    // Unlike the transport's GetInterface, this one has nothing to hand out and fails for every
    // interface.
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD, const DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD, DWORD*) override { return S_OK; }
    // Fills all count values whatever was stored. With {3, 5} stored, a count of 4 gives 3, 5, 0,
    // 0 and a count of 1 gives 3. A layout that was never stored reads as zeros and still answers
    // S_OK.
    HRESULT STDMETHODCALLTYPE GetConfigData(DWORD layout, LONG* values, DWORD count) override
    {
        // operator[] creates an empty list for a layout that is asked about for the first time, so
        // the map can hold entries that no SetConfigData call made. A test that checks stored
        // should look at the contents and not at the number of entries.
        const std::vector<LONG>& v = stored[layout];
        for (DWORD i = 0; i < count; ++i)
            values[i] = i < v.size() ? v[i] : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetConfigData(DWORD layout, const LONG* values, DWORD count) override
    {
        // Replaces the layout's list as a whole, so a shorter list leaves nothing of the longer
        // one behind.
        stored[layout].assign(values, values + count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreviewDevice(LONG* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPreviewDevice(LONG) override { return S_OK; }
    // The manager does not make mixers; code under test gets the test's own mixer from the
    // transport. *out is cleared so that a caller does not go on with an old pointer.
    HRESULT STDMETHODCALLTYPE CreateMixer(IYQMixer** out, DWORD, DWORD, DWORD) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveMixer(IYQMixer*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load() override { return S_OK; }
    // The one manager operation that is logged, so a test can tell whether, and at which point
    // among the other calls, the configuration was saved.
    HRESULT STDMETHODCALLTYPE Save() override
    {
        playdoubles::note("manager.Save()");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMixer(IYQMixer** out, DWORD, DWORD, DWORD) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumMixers(IEnumMixerConfigs** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }

    // Public so that a test can put lists in before the run and read what was stored after it.
    std::map<DWORD, std::vector<LONG>> stored;
    LONG refs = 1;
};

// A transport that behaves like the engine towards its host: starts and stops change the state
// word and raise events through the callback given to Open, in the calling thread and before the
// call returns. By the time Play or Stop comes back, the host has therefore handled all its
// events.
class LoggedTransport : public Logged<LoggedTransportBase> {
public:
    HRESULT STDMETHODCALLTYPE Open(DWORD*, DWORD, DWORD flags, YQTRANSPORTCALLBACK cb, DWORD_PTR u) override
    {
        log("t.Open(0x%08lX)", (unsigned long)flags);
        // Callback, user value and state are taken over before the table is asked, so they are in
        // place whichever result the test has chosen for Open.
        callback = cb;
        user = u;
        // Assigns the whole word, so playing, recording or chase bits left by earlier calls do not
        // survive an Open.
        state = 1;
        return answer("Open");
    }
    // Hands out the objects the test has linked, each with a reference that the caller must
    // release. If the pointer is null the interface counts as not offered, which lets a test run
    // the host code without a mixer or a manager.
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        if (IsEqualIID(riid, IID_IYQMixer) && mixer) {
            mixer->AddRef();
            *out = static_cast<IYQMixer*>(mixer);
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IYQMixerManager) && manager) {
            manager->AddRef();
            *out = static_cast<IYQMixerManager*>(manager);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* s) override
    {
        *s = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR) override { return S_OK; }
    // Source 16 answers the preview position, any other source the play position. Neither moves by
    // itself, so a test sets the two fields to simulate progress.
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* p, DWORD source) override
    {
        *p = source == 16 ? previewPosition : playPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* r) override
    {
        *r = rate;
        return S_OK;
    }
    // Keeps the rate for GetPlayRate and always succeeds, so a "SetPlayRate" entry in the table
    // has no effect here.
    HRESULT STDMETHODCALLTYPE SetPlayRate(double r, DWORD flag) override
    {
        log("t.SetPlayRate(%g,%lu)", r, (unsigned long)flag);
        rate = r;
        return S_OK;
    }
    // The result comes from a field rather than the table and is the same for every source; the
    // call is not logged.
    HRESULT STDMETHODCALLTYPE CanChase(DWORD) override { return chaseReady; }
    HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD) override { return syncReady; }
    HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) override
    {
        log("t.EnableChase(%d,%lu)", (int)on, (unsigned long)source);
        // Switching on adds the waiting bit alone, while switching off clears the whole group of
        // chase bits, so a chase that a test has marked as further along is ended as well.
        state = on ? (state | YQTS_CHASEWAITING) : (state & ~(DWORD)YQTS_CHASEBITS);
        return answer("EnableChase");
    }
    // Runs a start in the engine's order: the prepare event, the table's answer, the state bits,
    // then the started event. A test can stop it at two points, by what the host's callback
    // returns or by an entry for "Play".
    HRESULT STDMETHODCALLTYPE Play(DWORD flags, LONGLONG pos) override
    {
        log("t.Play(0x%08lX,%lld)", (unsigned long)flags, (long long)pos);
        // The position is passed by address, so a change the host makes to it also reaches the
        // started event below. The flags are copied on the way, so a change to them goes no
        // further than the one event. The log line above already holds the position as it was
        // asked for.
        HRESULT hr = event(YQTE_PREPARE, flags, &pos);
        // The host can refuse the start here, with a failure or with YQ_S_NOTHINGDONE. The latter
        // is checked by itself because FAILED covers failure codes only. The state has not changed
        // yet, so there is nothing to undo.
        if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
            return hr;
        hr = answer("Play");
        // A failure set by the test comes after the prepare event but before the state changes, so
        // the host sees a prepare that no started event follows.
        if (FAILED(hr))
            return hr;
        run(flags);
        // Tested after run, which sets the bits. The whole state word is looked at, so a bit from
        // a run that is already under way counts too.
        if (state & 0x22)
            event(YQTE_STARTED, flags, &pos);
        return hr;
    }
    // The same sequence as Play with a monitor event added, and with "StartInput" as the key of
    // its table entry.
    HRESULT STDMETHODCALLTYPE StartInput(DWORD flags, LONGLONG pos, DWORD_PTR) override
    {
        log("t.StartInput(0x%08lX,%lld)", (unsigned long)flags, (long long)pos);
        HRESULT hr = event(YQTE_PREPARE, flags, &pos);
        if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
            return hr;
        hr = answer("StartInput");
        if (FAILED(hr))
            return hr;
        // Has to be read before run, which may set the bit; afterwards it could not be told
        // whether monitoring was already on.
        const bool wasMonitoring = (state & YQTS_MONITORING) != 0;
        run(flags);
        // Raised when the flags ask for monitoring and it was off before, so a second monitor
        // start does not repeat it. It comes ahead of the started event.
        if ((flags & YQRUN_MONITOR) && !wasMonitoring)
            event(YQTE_MONITORON, flags, &pos);
        if (state & 0x22)
            event(YQTE_STARTED, flags, &pos);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Stop(DWORD flags) override
    {
        log("t.Stop(0x%08lX)", (unsigned long)flags);
        // The result comes from the shared stop step and not from the table, so an entry named
        // "Stop" is not consulted.
        return stop(flags);
    }
    HRESULT STDMETHODCALLTYPE StopInput(DWORD flags, DWORD_PTR) override
    {
        log("t.StopInput(0x%08lX)", (unsigned long)flags);
        // Shares the stop step with Stop: what ends depends on the flags and the state, not on
        // which of the two was called. Only the log line differs.
        return stop(flags);
    }
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD flags, LONGLONG pos) override
    {
        log("t.StartPreview(0x%08lX,%lld)", (unsigned long)flags, (long long)pos);
        // The callback's result is not used here, so the host cannot refuse a preview the way it
        // can refuse Play. A test makes the start fail through the "StartPreview" entry instead.
        event(YQTE_PREVIEWPREPARE, flags, &pos);
        HRESULT hr = answer("StartPreview");
        if (FAILED(hr))
            return hr;
        state |= YQTS_PREVIEWING;
        // The monitoring bit follows the preview without a monitor event of its own; the host is
        // told by the preview events only.
        if (flags & YQRUN_MONITOR)
            state |= YQTS_MONITORING;
        event(YQTE_PREVIEWSTARTED, flags, &pos);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE StopPreview(DWORD flags) override
    {
        log("t.StopPreview(0x%08lX)", (unsigned long)flags);
        // Stopping without a running preview leaves the log line but raises no events.
        if (!(state & YQTS_PREVIEWING))
            return YQ_S_NOTHINGDONE;
        // The bit is still set while the host handles this event and is cleared by the time it
        // handles the stopped event, so a GetState call from the callback tells the two apart.
        // There is no position to report, hence the null.
        event(YQTE_PREVIEWSTOPPING, flags, nullptr);
        state &= ~(DWORD)YQTS_PREVIEWING;
        if (flags & YQRUN_MONITOR)
            state &= ~(DWORD)YQTS_MONITORING;
        event(YQTE_PREVIEWSTOPPED, flags, nullptr);
        return S_OK;
    }

    // The run's state bits (the engine's start step).
    void run(DWORD flags)
    {
        // With the record flag, the monitor flag decides between two bits: monitoring is set
        // instead of recording, not in addition to it.
        if (flags & YQRUN_MIXRECORD)
            state |= (flags & YQRUN_MONITOR) ? YQTS_MONITORING : YQTS_RECORDING;
        // The mask covers bits 26, 27, 29, 30 and 31, and one of them is enough: 0x04000000 sets
        // the playing bit, while 0x10000000 by itself does not.
        if (flags & 0xEC000000)
            state |= YQTS_PLAYING;
    }
    // The engine's stop: the stopping and stopped events around the state change.
    HRESULT stop(DWORD flags)
    {
        // The three conditions are settled before any event goes out, since the steps below clear
        // the bits they depend on and a callback may call back into the transport. Each part needs
        // both the request in the flags and the matching state bit.
        const bool play = (flags & YQRUN_MIXPLAY) && (state & YQTS_PLAYING);
        // A stop that carries the monitor flag does not count as a stop of the recording, so
        // monitoring can be ended while a recording goes on.
        const bool record = (flags & YQRUN_MIXRECORD) && !(flags & YQRUN_MONITOR) && (state & YQTS_RECORDING);
        const bool monitor = (flags & YQRUN_MONITOR) && (state & YQTS_MONITORING);
        // A request for something that is not running is not an error, and the host hears no event
        // for it.
        if (!play && !record && !monitor)
            return YQ_S_NOTHINGDONE;
        if (play || record)
            event(YQTE_STOPPING, flags, nullptr);
        if (play)
            state &= ~(DWORD)YQTS_PLAYING;
        // Ending a recording ends the playback with it, even if the flags did not ask for playback
        // to stop. One stopping and one stopped event cover both.
        if (record)
            state &= ~(DWORD)(YQTS_RECORDING | YQTS_PLAYING);
        // Monitoring has a single event, raised after its bit is cleared. When playback stops in
        // the same call, the order is stopping, monitor off, stopped; when monitoring alone ends,
        // only monitor off is raised.
        if (monitor) {
            state &= ~(DWORD)YQTS_MONITORING;
            event(YQTE_MONITOROFF, flags, nullptr);
        }
        if (play || record)
            event(YQTE_STOPPED, flags, nullptr);
        return S_OK;
    }
    // Notes the event and passes it to the host. Without a callback it answers S_OK, so a start
    // still goes through when Open was not called.
    HRESULT event(DWORD code, DWORD flags, LONGLONG* pos)
    {
        char text[48];
        snprintf(text, sizeof(text), "event %lu", (unsigned long)code);
        // Noted before the callback runs, so the calls the host makes while handling the event
        // follow the event's line in the log.
        playdoubles::note(text);
        return callback ? callback(this, code, &flags, user, pos, 0) : S_OK;
    }

    // Set by Open and kept until another Open; the inherited Close logs its call and does not
    // clear it.
    YQTRANSPORTCALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    // Zero until Open. A test may set bits directly to begin in the middle of a run, since stop
    // and StopPreview look only at this word and the flags.
    DWORD state = 0;
    // Set by the test and not owned: assigning the pointer adds no reference, and the object has
    // to outlive the code that got it from GetInterface. The same holds for the manager.
    LoggedMixer* mixer = nullptr;
    LoggedManager* manager = nullptr;
    LONGLONG playPosition = 0, previewPosition = 0;
    double rate = 1.0;
    // By default neither chasing nor generating sync is available; a test sets S_OK or another
    // result in the field to change that.
    HRESULT chaseReady = YQ_S_NOSYNC, syncReady = YQ_S_NOSYNC;
};
