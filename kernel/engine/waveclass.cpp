// waveclass.cpp - the built-in wave device class: drives its devices as a
// group (synchronised start, cue, stop), the master and clock, and the
// persisted state of its devices.  Finding the system's devices is
// wavediscovery.cpp's.
#include "waveclass.h"

#include <string.h>

#include "deviceenum.h"
#include "audiodevicespage.h"

namespace talunk::engine {

namespace {

// Treats a list of outputs and a list of inputs as one unit, looked for on first need through
// findDevices(). The output operations share state_ under groupLock_, choose outputs by their
// flags and handle the master after the others; a start or cue that fails part way is undone
// through StopOutputs(). The input operations run through eachOpenInput(), and StartAll, CueAll
// and StopAll combine the two sides. Load and Save walk the same two lists, outputs first.
DWORD deviceState(IAudioOutputDevice* d)
{
    // Starts at 0, so a device that leaves it unwritten reads as not open and is left out of a
    // start or cue.
    DWORD f = 0;
    d->GetParam(YQADP_FLAGS, &f);
    return f;
}
DWORD deviceState(IAudioInputDevice* d)
{
    DWORD f = 0;
    d->GetParam(YQADP_FLAGS, &f);
    return f;
}

}  // namespace

WaveClass::WaveClass()
{
    // A critical section lets its owning thread enter again, which StartOutputs and CueOutputs
    // need when they call StopOutputs with groupLock_ held.
    InitializeCriticalSection(&groupLock_);
    InitializeCriticalSection(&findLock_);
}

WaveClass::~WaveClass()
{
    if (master_)
        master_->Release();
    for (ULONG i = 0; i < nOut_; ++i)
        outputs_[i]->Release();
    for (ULONG i = 0; i < nIn_; ++i)
        inputs_[i]->Release();
    delete[] outputs_;
    delete[] inputs_;
    destroyAudioDevicesPage(page_);
    DeleteCriticalSection(&findLock_);
    DeleteCriticalSection(&groupLock_);
}

// Looking for the system's devices loads the system's audio drivers: a run
// that never uses a device does not.  The devices found, and what they
// answer, are those of a class that looked when it was made.
void WaveClass::findDevices()
{
    if (devicesFound())
        return;
    Lock lock(findLock_);
    // Another thread may have finished the search while this one waited for the lock; without the
    // second test the search would run twice.
    if (found_)
        return;
    if (find_)
        find_(this, forceNull_);
    if (loadWhenFound_) {
        for (ULONG i = 0; i < nOut_; ++i)
            outputs_[i]->LoadSettings();
        for (ULONG i = 0; i < nIn_; ++i)
            inputs_[i]->LoadSettings();
        loadWhenFound_ = false;
    }
    // Set here only after the lists and the settings are done, because the test at the top runs
    // without the lock.
    InterlockedExchange(&found_, 1);
}

void WaveClass::adopt(IAudioOutputDevice** outputs, ULONG nOut, IAudioInputDevice** inputs, ULONG nIn)
{
    // Marks the search as done, so findDevices() does not run find_ on top of the adopted devices.
    // Call this only on a class that has no devices yet, because nOut_ and nIn_ count on from
    // their current values.
    InterlockedExchange(&found_, 1);
    outputs_ = new (std::nothrow) IAudioOutputDevice*[nOut ? nOut : 1]();
    inputs_ = new (std::nothrow) IAudioInputDevice*[nIn ? nIn : 1]();
    for (ULONG i = 0; outputs_ && i < nOut; ++i) {
        outputs[i]->AddRef();
        outputs_[nOut_++] = outputs[i];
    }
    for (ULONG i = 0; inputs_ && i < nIn; ++i) {
        inputs[i]->AddRef();
        inputs_[nIn_++] = inputs[i];
    }
}

HRESULT WaveClass::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_YqKernel;
    return S_OK;
}

// ---- persisted state -------------------------------------------------------

template <class Device>
static HRESULT saveEntries(FieldStream& s, IStream* stream, Device** devices, ULONG n, BOOL clearDirty)
{
    DWORD count = n;
    if (!s.put(count))
        return STG_E_WRITEFAULT;
    for (ULONG i = 0; i < n; ++i) {
        UINT64 size = 0;
        devices[i]->GetSizeMax(&size);
        WCHAR name[32] = {};
        devices[i]->GetName(name);
        // Counted in bytes with the terminator: a name of 3 characters gives (3 + 1) * 2 = 8.
        DWORD len = (DWORD)(lstrlenW(name) + 1) * sizeof(WCHAR);
        if (!s.put(size) || !s.put(len) || !s.put(name, len))
            return STG_E_WRITEFAULT;
        HRESULT hr = devices[i]->Save(stream, clearDirty);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

template <class Device>
static HRESULT loadEntries(FieldStream& s, IStream* stream, Device** devices, ULONG n, bool seekAfterLoad)
{
    DWORD count = 0;
    // A stream that ends early is answered with S_FALSE and not with an error; devices loaded
    // before that point keep what they read.
    if (!s.get(count))
        return S_FALSE;
    for (DWORD e = 0; e < count; ++e) {
        UINT64 size = 0;
        DWORD len = 0;
        if (!s.get(size) || !s.get(len))
            return S_FALSE;
        // Names are at most 32 characters; a longer one is a damaged stream.
        if (len > 32 * sizeof(WCHAR) || (len & 1) || size > 0x100000)
            return S_FALSE;
        WCHAR name[33] = {};
        if (len && !s.get(name, len))
            return S_FALSE;
        name[len / 2 < 32 ? len / 2 : 32] = 0;
        Device* found = nullptr;
        if (len) {
            // The first match wins, so of two devices with the same name only the first in the
            // list is loaded. An entry with an empty name field matches nothing.
            for (ULONG i = 0; i < n && !found; ++i) {
                WCHAR own[32] = {};
                devices[i]->GetName(own);
                if (!lstrcmpW(own, name))
                    found = devices[i];
            }
        }
        LARGE_INTEGER start = {}, here = {};
        ULARGE_INTEGER pos = {};
        stream->Seek(here, STREAM_SEEK_CUR, &pos);
        start.QuadPart = (LONGLONG)pos.QuadPart;
        HRESULT hr = found ? found->Load(stream) : S_FALSE;
        if (!found || (hr != S_OK && seekAfterLoad)) {
            // Data that starts at 100 with a stored size of 40 moves the stream to 140. An entry
            // whose device is missing is stepped over this way in both lists; one whose Load did
            // not answer S_OK only when seekAfterLoad is set.
            LARGE_INTEGER to;
            to.QuadPart = start.QuadPart + (LONGLONG)size;
            if (FAILED(stream->Seek(to, STREAM_SEEK_SET, nullptr)))
                return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT WaveClass::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    FieldStream s(stream);
    DWORD version = 0;
    if (!s.get(version))
        return S_FALSE;
    // Tested before findDevices(), so a version other than 0 is passed over without a device
    // search.
    if (version != 0)
        return S_OK;
    findDevices();
    HRESULT hr = loadEntries(s, stream, outputs_, nOut_, true);
    // The inputs follow the outputs in the stream, so they can be read only after the output list
    // was read to its end.
    if (hr != S_OK)
        return hr;
    return loadEntries(s, stream, inputs_, nIn_, false);
}

HRESULT WaveClass::Save(IStream* stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    findDevices();
    FieldStream s(stream);
    DWORD version = 0;
    if (!s.put(version))
        return STG_E_WRITEFAULT;
    HRESULT hr = saveEntries(s, stream, outputs_, nOut_, clearDirty);
    if (FAILED(hr))
        return hr;
    return saveEntries(s, stream, inputs_, nIn_, clearDirty);
}

template <class Device>
static UINT64 entriesSize(Device** devices, ULONG n)
{
    UINT64 total = 0;
    for (ULONG i = 0; i < n; ++i) {
        UINT64 size = 0;
        devices[i]->GetSizeMax(&size);
        WCHAR name[32] = {};
        devices[i]->GetName(name);
        // The 14 bytes are the size field (8), the length field (4) and the name's terminator (2).
        // A 3-character name with 40 bytes of device data adds 6 + 14 + 40 = 60.
        total += (UINT64)lstrlenW(name) * 2 + 14 + size;
    }
    return total;
}

HRESULT WaveClass::GetSizeMax(UINT64* size)
{
    if (!size)
        return E_POINTER;
    // In the sum below, 8 covers the version and the output count, and 4 the input count. One
    // output of 60 bytes and no inputs give 8 + 60 + 4 + 0 = 72.
    findDevices();
    *size = 8 + entriesSize(outputs_, nOut_) + 4 + entriesSize(inputs_, nIn_);
    return S_OK;
}

HRESULT WaveClass::SetOwner(IUnknown* owner, IUnknown*)
{
    owner_ = owner;  // not counted: the owner holds this class
    return S_OK;
}

HRESULT WaveClass::AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD_PTR)
{
    findDevices();
    if (!page_)
        page_ = createAudioDevicesPage(this);
    HPROPSHEETPAGE page = page_ && add ? makeAudioDevicesSheetPage(page_) : nullptr;
    // A page that add refuses still belongs to this method and has to be destroyed here.
    if (page && !add(page, value))
        DestroyPropertySheetPage(page);
    return S_OK;
}

LRESULT WaveClass::forwardHelp(void* record)
{
    IAudioHelpRelay* relay = nullptr;
    if (!owner_ || FAILED(owner_->QueryInterface(IID_IAudioHelpRelay, (void**)&relay)) || !relay)
        return 0;
    LRESULT answer = relay->RelayHelp(record);
    relay->Release();
    return answer;
}

// ---- master and clock ------------------------------------------------------

HRESULT WaveClass::SetMaster(IUnknown* device, DWORD)
{
    if (master_)
        master_->Release();
    master_ = nullptr;
    // Devices not yet found have no master to take away.
    if (!device && !devicesFound())
        return S_OK;
    findDevices();
    if (device)
        device->QueryInterface(IID_IAudioOutputDevice, (void**)&master_);
    // COM promises one pointer per object only for IUnknown, so identities are compared and not
    // the interface pointers.
    IUnknown* masterId = nullptr;
    if (master_)
        master_->QueryInterface(IID_IUnknown, (void**)&masterId);
    for (ULONG i = 0; i < nOut_; ++i) {
        IUnknown* id = nullptr;
        outputs_[i]->QueryInterface(IID_IUnknown, (void**)&id);
        // The master is not told to follow itself. Without a master identity every output is given
        // device, which may be null.
        if (!masterId || id != masterId)
            outputs_[i]->SetMaster(device);
        if (id)
            id->Release();
    }
    if (masterId)
        masterId->Release();
    return S_OK;
}

HRESULT WaveClass::SetSelfMaster(BOOL self)
{
    if (!self && !devicesFound())
        return S_OK;
    findDevices();
    for (ULONG i = 0; i < nOut_; ++i)
        outputs_[i]->SetMaster(self ? outputs_[i] : nullptr);
    return S_OK;
}

HRESULT WaveClass::SetClock(IClock* clock)
{
    if (!clock && !devicesFound())
        return S_OK;
    findDevices();
    for (ULONG i = 0; i < nOut_; ++i)
        outputs_[i]->SetClock(clock);
    return S_OK;
}

bool WaveClass::isMaster(IAudioOutputDevice* d) const
{
    if (!master_)
        return false;
    IUnknown *a = nullptr, *b = nullptr;
    d->QueryInterface(IID_IUnknown, (void**)&a);
    master_->QueryInterface(IID_IUnknown, (void**)&b);
    bool same = a == b;
    if (a)
        a->Release();
    if (b)
        b->Release();
    return same;
}

// ---- group operations ------------------------------------------------------

enum : DWORD { CueBusy = 1, CuedState = 2, StartBusy = 4, StartedState = 8, StopBusy = 0x10, StoppedState = 0x20 };

HRESULT WaveClass::StartOutputs(DWORD startMs)
{
    findDevices();
    Lock lock(groupLock_);
    state_ &= ~StoppedState;
    if (state_ & CueBusy)
        return E_UNEXPECTED;
    state_ |= StartBusy;
    HRESULT result = S_OK;
    bool busy = false;
    for (ULONG i = 0; i < nOut_; ++i) {
        IAudioOutputDevice* d = outputs_[i];
        // The master is passed over here and started after the loop, with 0 in place of startMs.
        // With open outputs A and B and master M the order is A, B, M.
        if (isMaster(d) || !(deviceState(d) & YQWAVE_OPEN))
            continue;
        HRESULT hr = d->Start(startMs);
        // A success code such as S_FALSE does not end the loop, but it leaves result different
        // from S_OK, so the start still ends in StopOutputs().
        if (hr != S_OK)
            result = hr;
        if (FAILED(hr))
            break;
        // StopOutputs() entered again on this thread, for instance from within the device's Start,
        // sets these bits while the lock is held.
        if (state_ & (StopBusy | StoppedState)) {
            busy = true;
            break;
        }
    }
    if (master_ && (deviceState(master_) & YQWAVE_OPEN) && result == S_OK && !busy) {
        HRESULT hr = master_->Start(0);
        if (hr != S_OK)
            result = hr;
    }
    if (result != S_OK) {
        // A failed start stops every output that already started.
        StopOutputs();
        return result;
    }
    if (busy)
        return E_UNEXPECTED;
    // Assigning the state, not adding to it, clears StartBusy and an earlier cued state together.
    // With no output open the group still counts as started.
    if (!(state_ & (CueBusy | StopBusy | StoppedState)))
        state_ = StartedState;
    return S_OK;
}

HRESULT WaveClass::CueOutputs()
{
    findDevices();
    Lock lock(groupLock_);
    state_ = (state_ & ~StoppedState) | CueBusy;
    HRESULT result = S_OK;
    ULONG open = 0, cued = 0;
    bool failed = false, aborted = false;
    for (ULONG i = 0; i < nOut_; ++i) {
        IAudioOutputDevice* d = outputs_[i];
        if (isMaster(d) || !(deviceState(d) & YQWAVE_OPEN))
            continue;
        ++open;
        HRESULT hr = d->Cue();
        if (hr == S_OK)
            ++cued;
        else {
            result = hr;
            failed = true;
            if (FAILED(hr))
                break;
        }
        if (state_ & (StopBusy | StoppedState)) {
            aborted = true;
            break;
        }
    }
    if (master_ && (deviceState(master_) & YQWAVE_OPEN) && !failed && !aborted) {
        ++open;
        HRESULT hr = master_->Cue();
        if (hr == S_OK)
            ++cued;
        else
            result = hr;
    }
    // If the second of three open outputs fails with E_FAIL, open is 2 and cued is 1: the first is
    // stopped again, the third is not asked and E_FAIL is returned. With nothing cued there is
    // nothing to stop.
    if (cued < open && !aborted) {
        if (cued > 0)
            StopOutputs();
        state_ &= ~CueBusy;
        return result == S_OK ? E_FAIL : result;
    }
    state_ &= ~CueBusy;
    if (!(state_ & (StopBusy | StoppedState)))
        state_ = CuedState;
    return aborted ? E_UNEXPECTED : result;
}

HRESULT WaveClass::StopOutputs()
{
    findDevices();
    Lock lock(groupLock_);
    state_ |= StopBusy;
    HRESULT result = S_FALSE;
    for (ULONG i = 0; i < nOut_; ++i) {
        IAudioOutputDevice* d = outputs_[i];
        if (isMaster(d))
            continue;
        // Outputs neither running nor cued are not called, while the master is stopped last
        // whatever its flags. The result is that of the last Stop made, or S_FALSE if there was
        // none.
        if (deviceState(d) & (YQWAVE_RUNNING | YQWAVE_CUED))
            result = d->Stop();
    }
    if (master_)
        result = master_->Stop();
    state_ = StoppedState;
    return result;
}

template <class Fn>
HRESULT WaveClass::eachOpenInput(Fn fn, bool resetOnFailure)
{
    findDevices();
    HRESULT result = S_FALSE;
    for (ULONG i = 0; i < nIn_; ++i) {
        if (!(deviceState(inputs_[i]) & YQWAVE_OPEN))
            continue;
        result = fn(inputs_[i]);
        if (FAILED(result)) {
            // The first failure ends the walk. ResetInputs() comes back through here with
            // resetOnFailure false, so a failing reset does not set off another.
            if (resetOnFailure)
                ResetInputs();
            return result;
        }
    }
    return result;
}

HRESULT WaveClass::StartInputs()
{
    return eachOpenInput([](IAudioInputDevice* d) { return d->Start(); }, true);
}

HRESULT WaveClass::StopInputs()
{
    return eachOpenInput([](IAudioInputDevice* d) { return d->Stop(); }, true);
}

HRESULT WaveClass::ResetInputs()
{
    return eachOpenInput([](IAudioInputDevice* d) { return d->Reset(); }, false);
}

HRESULT WaveClass::StartAll(DWORD startMs)
{
    HRESULT out = StartOutputs(startMs);
    if (FAILED(out))
        return out;
    HRESULT in = StartInputs();
    if (FAILED(in)) {
        StopOutputs();
        return in;
    }
    // With no input open StartInputs() answers S_FALSE, so a start that only had outputs to start
    // returns S_FALSE.
    return out != S_OK ? out : in;
}

HRESULT WaveClass::CueAll()
{
    HRESULT out = CueOutputs();
    if (FAILED(out))
        return out;
    // Inputs are stopped here, not cued, and with none open the answer is S_FALSE even though the
    // outputs are cued.
    HRESULT in = StopInputs();
    if (FAILED(in))
        StopOutputs();
    return in;
}

HRESULT WaveClass::StopAll()
{
    StopOutputs();
    return ResetInputs();
}

HRESULT WaveClass::EnumInputs(IEnumAudioInputDevices** out)
{
    findDevices();
    return newDeviceEnum<IEnumAudioInputDevices, IAudioInputDevice>(
        inputs_, nIn_, this, IID_IEnumAudioInputDevices, IID_IAudioInputDevice, out);
}

HRESULT WaveClass::EnumOutputs(IEnumAudioOutputDevices** out)
{
    findDevices();
    return newDeviceEnum<IEnumAudioOutputDevices, IAudioOutputDevice>(
        outputs_, nOut_, this, IID_IEnumAudioOutputDevices, IID_IAudioOutputDevice, out);
}

HRESULT WaveClass::SaveSettings()
{
    // Devices never found had nothing loaded and nothing changed: what is
    // stored stays as it is.
    if (!devicesFound())
        return S_FALSE;
    HRESULT hr = S_FALSE;
    // A failing device does not keep the others from saving, and only the last device's answer is
    // returned.
    for (ULONG i = 0; i < nOut_; ++i)
        hr = outputs_[i]->SaveSettings();
    for (ULONG i = 0; i < nIn_; ++i)
        hr = inputs_[i]->SaveSettings();
    return hr;
}

HRESULT WaveClass::LoadSettings()
{
    if (!devicesFound()) {
        Lock lock(findLock_);
        // Tested again under the lock: if the search finished in between, findDevices() has
        // already looked at loadWhenFound_ and will not come back to it, so the settings are
        // loaded directly below.
        if (!found_) {
            loadWhenFound_ = true;
            return S_OK;
        }
    }
    HRESULT hr = S_FALSE;
    for (ULONG i = 0; i < nOut_; ++i)
        hr = outputs_[i]->LoadSettings();
    for (ULONG i = 0; i < nIn_; ++i)
        hr = inputs_[i]->LoadSettings();
    return hr;
}

}  // namespace talunk::engine
