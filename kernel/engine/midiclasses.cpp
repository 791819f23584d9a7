// midiclasses.cpp - the MIDI classes object: the built-in class over the
// system's MIDI ports and the registered MIDI driver classes behind one
// interface, their group operations fanned out in class order, and their
// devices as one enumeration.
#include "mididevice.h"
// after the engine declarations, which bring the multimedia types
#include "aggregateenum.h"
#include "deviceenum.h"
#include "driverclassload.h"

namespace talunk::engine {

namespace {

// Output group state.
constexpr DWORD kPausing = 0x01, kPaused = 0x02, kStarting = 0x04, kStarted = 0x08, kStopping = 0x10,
                kStopped = 0x20;

// The flag picks the interface for an unchecked downcast, so it must match the array the pointer
// came from: true for outputs_, false for inputs_. Only an exact S_OK with the excluded bit set
// leaves a device out; a device that fails the query, or answers another success code, still takes
// part.
bool deviceExcluded(IUnknown* device, bool output)
{
    DWORD bits = 0;
    HRESULT hr = output ? static_cast<IMIDIOutputDevice*>(device)->GetParam(YQMIDI_PARAM_EXCLUDE, &bits)
                        : static_cast<IMIDIInputDevice*>(device)->GetParam(YQMIDI_PARAM_EXCLUDE, &bits);
    return hr == S_OK && (bits & YQMIDI_EXCLUDED);
}

// The system's MIDI ports, numbered 0 .. n-1 and then -1 (the mapper);
// no ports at all make an empty list.
class BuiltinMidiClass final : public ComObject<IMIDIClass> {
public:
    REFIID interfaceId() const override { return IID_IMIDIClass; }
    // findLock_ has to exist before the first call, because findPorts takes it. outputLock_ is
    // made later, inside findPorts, and only when the system reports output ports.
    BuiltinMidiClass() { InitializeCriticalSection(&findLock_); }
    ~BuiltinMidiClass() override
    {
        // Gives back the references that QueryInterface stored in findPorts. If no search ever
        // ran, both counts are 0 and both arrays null, so these steps do nothing.
        for (ULONG i = 0; i < outCount_; ++i)
            outputs_[i]->Release();
        for (ULONG i = 0; i < inCount_; ++i)
            inputs_[i]->Release();
        delete[] outputs_;
        delete[] inputs_;
        // Without output ports outputLock_ was never initialised, and deleting it then would be an
        // error; hasLock_ records which case holds.
        if (hasLock_)
            DeleteCriticalSection(&outputLock_);
        DeleteCriticalSection(&findLock_);
    }

    HRESULT STDMETHODCALLTYPE Initialize(IMIDIClasses*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartOutputs() override
    {
        return outputRun(kStarting, kStarted, [](IMIDIOutputDevice* d) { d->Start(); });
    }
    HRESULT STDMETHODCALLTYPE PauseOutputs() override
    {
        return outputRun(kPausing, kPaused, [](IMIDIOutputDevice* d) { d->Pause(); });
    }
    HRESULT STDMETHODCALLTYPE StopOutputs() override
    {
        // The search must come before the count test and before the lock: a nonzero outCount_ is
        // also the proof that outputLock_ has been initialised. The other output operations keep
        // the same order.
        findPorts();
        if (!outCount_)
            return S_FALSE;
        // Held across the whole loop, unlike in outputRun, so no start or pause on another thread
        // can reach a device between two of these stops.
        Lock lock(outputLock_);
        state_ |= kStopping;
        for (ULONG i = 0; i < outCount_; ++i)
            if (!deviceExcluded(outputs_[i], true))
                outputs_[i]->Stop();  // a device that is not running answers by itself
        // A plain assignment, which also wipes the marks of a start or pause under way. That pass
        // then finds kStopped when it next takes the lock.
        state_ = kStopped;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE StartInputs() override
    {
        return eachInput([](IMIDIInputDevice* d) { d->Start(); });
    }
    HRESULT STDMETHODCALLTYPE StopInputs() override
    {
        return eachInput([](IMIDIInputDevice* d) { d->Stop(); });
    }
    HRESULT STDMETHODCALLTYPE ResetInputs() override
    {
        return eachInput([](IMIDIInputDevice* d) { d->Reset(); });
    }
    HRESULT STDMETHODCALLTYPE StartAll() override
    {
        // The answers of both groups are dropped, so the result is S_OK even with no ports at all.
        findPorts();
        if (outCount_)
            StartOutputs();
        if (inCount_)
            StartInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PauseAll() override
    {
        // Inputs have no pause operation here, so pausing everything stops them, while StopAll
        // resets them instead.
        PauseOutputs();
        StopInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StopAll() override
    {
        StopOutputs();
        ResetInputs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTempoAll(DWORD tempo) override
    {
        findPorts();
        if (!outCount_)
            return S_FALSE;
        // Keeps the tempo change from falling in the middle of another thread's call to a device
        // in outputRun or StopOutputs. Excluded devices are not skipped here: they get the tempo
        // too, and likewise the time division.
        Lock lock(outputLock_);
        for (ULONG i = 0; i < outCount_; ++i)
            outputs_[i]->SetTempo(tempo);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimeDivisionAll(DWORD division) override
    {
        findPorts();
        if (!outCount_)
            return S_FALSE;
        Lock lock(outputLock_);
        for (ULONG i = 0; i < outCount_; ++i)
            outputs_[i]->SetTimeDivision(division);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumMIDIInputDevices** out) override
    {
        findPorts();
        return hand(new (std::nothrow) DeviceEnum<IEnumMIDIInputDevices, IMIDIInputDevice>(
                        inputs_, inCount_, this, IID_IEnumMIDIInputDevices, IID_IMIDIInputDevice),
                    out);
    }
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumMIDIOutputDevices** out) override
    {
        findPorts();
        return hand(new (std::nothrow) DeviceEnum<IEnumMIDIOutputDevices, IMIDIOutputDevice>(
                        outputs_, outCount_, this, IID_IEnumMIDIOutputDevices, IID_IMIDIOutputDevice),
                    out);
    }

private:
    // Takes over a newly made enumerator that nobody references yet. That is why a null out is
    // answered with a plain delete, and why the AddRef at the end is the caller's reference. A
    // failed allocation arrives as a null e and leaves *out null.
    template <class E, class I> static HRESULT hand(E* e, I** out)
    {
        if (!out) {
            delete e;
            return E_POINTER;
        }
        *out = e;
        if (!e)
            return E_OUTOFMEMORY;
        e->AddRef();
        return S_OK;
    }
    // Group start and pause: the lock is taken per device, so that a stop
    // from another thread cuts them short; a pause under way makes a start
    // touch no device.  Devices that are not open answer by themselves.
    template <class Fn> HRESULT outputRun(DWORD during, DWORD after, Fn fn)
    {
        findPorts();
        if (!outCount_)
            return S_FALSE;
        bool abandoned = false;
        {
            // Marks the phase before any device is touched. The old kStopped must go first, or the
            // loop would take an earlier stop for a new one and give up after its first device.
            Lock lock(outputLock_);
            state_ &= ~kStopped;
            if (during == kStarting && (state_ & kPausing))
                abandoned = true;
            else
                state_ |= during;
        }
        for (ULONG i = 0; i < outCount_ && !abandoned; ++i) {
            Lock lock(outputLock_);
            // Exclusion is asked anew for each device on each pass, so a changed setting counts
            // from the next start or pause.
            if (!deviceExcluded(outputs_[i], true))
                fn(outputs_[i]);
            if (state_ & (kStopping | kStopped))
                abandoned = true;
        }
        Lock lock(outputLock_);
        if (during == kPausing)
            state_ &= ~kPausing;
        // Only a pass that no pause or stop has overtaken may record its end state. From stopped,
        // a start goes 0x20, 0x04, 0x08. If a pause enters during that start, state_ is 0x05; a
        // start ending first leaves it alone, and the pause then clears 0x01 and writes 0x02.
        if (!(state_ & (kPausing | kStopping | kStopped)))
            state_ = after;
        // S_OK reports a pass that met a pause or a stop; an undisturbed pass gives S_FALSE, the
        // same answer as having no outputs.
        return abandoned ? S_OK : S_FALSE;
    }
    // Inputs have neither a group state nor a group lock. S_FALSE means only that there are no
    // inputs; what the devices answer is not passed on.
    template <class Fn> HRESULT eachInput(Fn fn)
    {
        findPorts();
        if (!inCount_)
            return S_FALSE;
        for (ULONG i = 0; i < inCount_; ++i)
            if (!deviceExcluded(inputs_[i], false))
                fn(inputs_[i]);
        return S_OK;
    }

    // The system's ports are looked for when the class is first asked for
    // them or told to drive them, not when it is made: a run that never
    // uses MIDI never loads the system's MIDI drivers.  The answers are
    // those of a class that looked at once.
    void findPorts()
    {
        // An interlocked read that changes nothing. It pairs with the exchange at the end: a
        // thread that sees 1 also sees the finished arrays and counts, and needs no lock.
        if (InterlockedCompareExchange(&found_, 0, 0))
            return;
        Lock lock(findLock_);
        // Another thread may have completed the search while this one waited for the lock; a
        // second search would overwrite the arrays and add to the counts.
        if (found_)
            return;
        UINT outs = midiOutGetNumDevs();
        if (outs) {
            // One slot more than the ports, for the mapper: with outs = 2 the loop asks for
            // devices 0, 1 and -1. If the array cannot be allocated, the loop does not run and
            // outCount_ stays 0.
            outputs_ = new (std::nothrow) IMIDIOutputDevice*[outs + 1]();
            for (UINT i = 0; outputs_ && i <= outs; ++i) {
                IMIDIOutputDevice* d = createMidiOutputDevice(i < outs ? (LONG)i : -1);
                // The count moves only for devices that were made, so an index into outputs_ need
                // not equal the system's port number.
                if (d)
                    d->QueryInterface(IID_IMIDIOutputDevice, (void**)&outputs_[outCount_++]);
            }
            InitializeCriticalSection(&outputLock_);
            hasLock_ = true;
        }
        UINT ins = midiInGetNumDevs();
        if (ins) {
            inputs_ = new (std::nothrow) IMIDIInputDevice*[ins + 1]();
            for (UINT i = 0; inputs_ && i <= ins; ++i) {
                IMIDIInputDevice* d = createMidiInputDevice(i < ins ? (LONG)i : -1);
                if (d)
                    d->QueryInterface(IID_IMIDIInputDevice, (void**)&inputs_[inCount_++]);
            }
        }
        // Set last, and also when nothing was found or memory ran out. The search therefore runs
        // once per object, and ports that appear later are not picked up.
        InterlockedExchange(&found_, 1);
    }

    CRITICAL_SECTION findLock_;
    volatile LONG found_ = 0;
    // Read and written only under outputLock_.
    DWORD state_ = 0;
    CRITICAL_SECTION outputLock_ = {};
    bool hasLock_ = false;
    IMIDIOutputDevice** outputs_ = nullptr;
    ULONG outCount_ = 0;
    IMIDIInputDevice** inputs_ = nullptr;
    ULONG inCount_ = 0;
};

// Fans each call out to the classes in classes_, holding a reference to each until destruction.
// Until build has filled the array n_ is 0, and the group operations just answer S_FALSE.
class MidiClasses final : public ComObject<IMIDIClasses> {
public:
    REFIID interfaceId() const override { return IID_IMIDIClasses; }
    ~MidiClasses() override
    {
        for (ULONG i = 0; i < n_; ++i)
            classes_[i]->Release();
        delete[] classes_;
    }

    HRESULT build();

    HRESULT STDMETHODCALLTYPE StartOutputs() override { return each(&IMIDIClass::StartOutputs); }
    HRESULT STDMETHODCALLTYPE PauseOutputs() override { return each(&IMIDIClass::PauseOutputs); }
    HRESULT STDMETHODCALLTYPE StopOutputs() override { return each(&IMIDIClass::StopOutputs); }
    HRESULT STDMETHODCALLTYPE StartInputs() override { return each(&IMIDIClass::StartInputs); }
    HRESULT STDMETHODCALLTYPE StopInputs() override { return each(&IMIDIClass::StopInputs); }
    HRESULT STDMETHODCALLTYPE ResetInputs() override { return each(&IMIDIClass::ResetInputs); }
    HRESULT STDMETHODCALLTYPE StartAll() override { return each(&IMIDIClass::StartAll); }
    HRESULT STDMETHODCALLTYPE PauseAll() override { return each(&IMIDIClass::PauseAll); }
    HRESULT STDMETHODCALLTYPE StopAll() override { return each(&IMIDIClass::StopAll); }
    // Has its own loop because each() takes only operations without arguments; the result follows
    // the same rule.
    HRESULT STDMETHODCALLTYPE SetTempoAll(DWORD tempo) override
    {
        HRESULT hr = S_FALSE;
        for (ULONG i = 0; i < n_; ++i)
            hr = classes_[i]->SetTempoAll(tempo);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetTimeDivisionAll(DWORD division) override
    {
        HRESULT hr = S_FALSE;
        for (ULONG i = 0; i < n_; ++i)
            hr = classes_[i]->SetTimeDivisionAll(division);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumMIDIInputDevices** out) override
    {
        return AggregateEnum<IEnumMIDIInputDevices, IMIDIInputDevice, IID_IEnumMIDIInputDevices>::create(
            classes_, n_, [](IMIDIClass* c, IEnumMIDIInputDevices** e) { return c->EnumInputDevices(e); }, out);
    }
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumMIDIOutputDevices** out) override
    {
        return AggregateEnum<IEnumMIDIOutputDevices, IMIDIOutputDevice, IID_IEnumMIDIOutputDevices>::create(
            classes_, n_, [](IMIDIClass* c, IEnumMIDIOutputDevices** e) { return c->EnumOutputDevices(e); }, out);
    }

private:
    // Every class is called even when an earlier one fails, and the last answer wins: S_OK,
    // E_FAIL, S_FALSE from three classes gives S_FALSE.
    HRESULT each(HRESULT (STDMETHODCALLTYPE IMIDIClass::*op)())
    {
        HRESULT hr = S_FALSE;
        for (ULONG i = 0; i < n_; ++i)
            hr = (classes_[i]->*op)();
        return hr;
    }

    IMIDIClass** classes_ = nullptr;
    ULONG n_ = 0;
};

HRESULT MidiClasses::build()
{
    BuiltinMidiClass* builtin = new (std::nothrow) BuiltinMidiClass();
    // A reference of its own keeps the built-in class alive through the load, whatever the loader
    // does with it; the Release below gives it back. If the allocation failed, the loader gets a
    // null pointer and the load still goes ahead.
    if (builtin)
        builtin->AddRef();
    HRESULT hr = loadClassArray<IMIDIClass>(builtin ? static_cast<IMIDIClass*>(builtin) : nullptr, YQDRIVER_MIDI,
                                            IID_IMIDIClass, &classes_, &n_,
                                            [this](IMIDIClass* cls, IUnknown* kernel) {
                                                cls->Initialize(this, kernel);  // its answer does not decide
                                            });
    if (builtin)
        builtin->Release();
    return hr;
}

}  // namespace

}  // namespace talunk::engine

using namespace talunk::engine;

YQEXPORT HRESULT YQAPI MIDIClasses_CreateInstance(IUnknown* outer, REFIID riid, void** out, DWORD_PTR)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Checked before anything is built, so a request for an unsupported interface loads no driver
    // classes.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IMIDIClasses))
        return E_NOINTERFACE;
    MidiClasses* c = new (std::nothrow) MidiClasses();
    if (!c)
        return E_OUTOFMEMORY;
    HRESULT hr = c->build();
    if (FAILED(hr)) {
        // No reference has been taken here yet, so the object is deleted directly. On success,
        // QueryInterface takes the reference that the caller must release.
        delete c;
        return hr;
    }
    return c->QueryInterface(riid, out);
}

// The same creation with the interface fixed: on success *out holds an IMIDIClasses pointer, on
// failure null.
YQEXPORT HRESULT YQAPI YqAudio_CreateMIDIObject(void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = MIDIClasses_CreateInstance(nullptr, IID_IMIDIClasses, out, 0);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}
