// testtransport.h - a transport for the tests of the program's callers:
// its state word is set by the test and it keeps the end position it is
// given; every other operation answers E_NOTIMPL.
#pragma once
#include "talunk.h"

// Stands in for a transport by answering from plain public fields, which a test sets before the
// call and reads after it. Only the state word, the sync call and the end position have behaviour;
// the remaining operations fail with E_NOTIMPL and change nothing, so starting or stopping through
// them never alters the state. Reference counting only counts: the object is not deleted at zero,
// so whoever creates it owns its storage and must keep it until the last caller is done.
class TestTransport : public IYQTransport {
public:
    // Only IUnknown is granted. A request for any other interface, the transport's own included,
    // gets a null pointer and E_NOINTERFACE, so code under test must be handed the object
    // directly.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Reaching zero frees nothing, which lets the object live on the stack or inside a fixture.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }

    // Hands out the word as it stands, with no null check on the pointer.
    HRESULT STDMETHODCALLTYPE GetState(DWORD* out) override
    {
        *out = state;
        return S_OK;
    }
    // The argument is ignored. Each call is counted, including those that find nothing to clear.
    HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR) override
    {
        ++syncs;
        // Clears bits 0x800 and 0x004 and keeps the others: 0x805 becomes 0x001. A test that needs
        // them set again must write the state itself.
        state &= ~0x804u;
        return S_OK;
    }
    // A negative value is refused before anything is stored, so the previous end and the count
    // both stay; zero is accepted. After calls with 500 and then -1, end is 500 and endCalls is 1.
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG value) override
    {
        if (value < 0)
            return E_INVALIDARG;
        end = value;
        ++endCalls;
        return S_OK;
    }
    // Succeeds even when no end was ever given, and then yields -1.
    HRESULT STDMETHODCALLTYPE GetEndPosition(LONGLONG* out) override
    {
        *out = end;
        return S_OK;
    }

    // Unlike QueryInterface, this leaves the out pointer untouched, as do the other E_NOTIMPL
    // operations with out parameters. Callers must look at the result before using what they
    // passed in.
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMixer(IUnknown* mixer) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveSyncSettings() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadSyncSettings() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(DWORD* periodMs, DWORD unused, DWORD openFlags, YQTRANSPORTCALLBACK callback, DWORD_PTR user) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active, LONGLONG* offset) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock, BOOL passToAudio) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClock(IClock** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetReferenceClock(IReferenceClock** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResetChase() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanChase(DWORD source) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD kind) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableSyncOutput(BOOL on, DWORD kind) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChaseStart(LONGLONG position) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChaseRequest(LONGLONG position) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChasePrepare(LONGLONG position) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChaseStop() override { return E_NOTIMPL; }
    // The state word does not change here; a test that wants a playing transport writes the state
    // before the call.
    HRESULT STDMETHODCALLTYPE Play(DWORD runFlags, LONGLONG position) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop(DWORD runFlags) override { return E_NOTIMPL; }
    // The end parameter hides the field of the same name, and it is dropped: only SetEndPosition
    // changes the stored end.
    HRESULT STDMETHODCALLTYPE UpdatePlay(DWORD runFlags, LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartInput(DWORD runFlags, LONGLONG position, DWORD_PTR unused) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopInput(DWORD runFlags, DWORD_PTR unused) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD flag) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD runFlags, LONGLONG position) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopPreview(DWORD runFlags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTime(MMTIME* time, DWORD source) override { return E_NOTIMPL; }
    // The position is not written, so a caller that ignores the failure reads its own initial
    // value.
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD source) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClientValue(DWORD_PTR* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClientValue(DWORD_PTR value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, const void* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimecodeOffset(DWORD_PTR unused, LONGLONG offset) override { return E_NOTIMPL; }
    // This end is dropped too, so a Locate shows up neither in the end field nor in endCalls.
    HRESULT STDMETHODCALLTYPE Locate(LONGLONG position, LONGLONG end) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLoop(const tPLAYREGION* loop) override { return E_NOTIMPL; }
    // Separate from SetEndPosition: the preview's end is neither kept nor counted.
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG end) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(const tPLAYREGION* loop) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAudioOutputs(IEnumAudioOutputDevices** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAudioInputs(IEnumAudioInputDevices** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMIDIOutputs(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMIDIInputs(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumVideoInputs(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumVideoOutputs(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMixerNodes(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMixerInputs(IUnknown** out) override { return E_NOTIMPL; }
    // Returns no result, so a caller cannot tell that nothing was done; the object stays usable
    // afterwards.
    void STDMETHODCALLTYPE Destruct(DWORD flags) override {}

    // Starts at 1 for the creator's own reference, so balanced AddRef and Release calls bring it
    // back to 1.
    LONG refs = 1;
    // The starting bit lies outside the mask SyncState clears, so it survives a sync.
    DWORD state = 0x1;
    // Counted with a plain increment, as endCalls is, unlike refs; the counts are exact only when
    // calls do not overlap on several threads.
    LONG syncs = 0;
    // SetEndPosition refuses negative values, so -1 here means that no end has been accepted yet.
    LONGLONG end = -1;
    // Counts accepted ends only, repeats of the same value included, which lets a test tell a
    // second identical call from none.
    LONG endCalls = 0;
};
