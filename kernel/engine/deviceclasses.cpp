// deviceclasses.cpp - the audio classes object: the built-in wave class and
// the registered driver classes behind one interface, their device
// enumerations as one sequence; the driver classes come from the kernel's
// driver-class enumerator.
#include <string.h>

#include "waveclass.h"
// after the wave declarations, which bring the audio format types
#include "aggregateenum.h"
#include "driverclassload.h"
#include "enginepages.h"

namespace talunk::engine {

namespace {

// Collects at most two pages for the audio classes' sheet.
struct SheetPages {
    HPROPSHEETPAGE pages[2];
    UINT count;
    static BOOL CALLBACK add(HPROPSHEETPAGE page, LPARAM value)
    {
        SheetPages* s = reinterpret_cast<SheetPages*>(value);
        // A third page is refused with FALSE, which leaves the page with the caller; the fixed
        // array is not written past its second entry.
        if (s->count >= 2)
            return FALSE;
        s->pages[s->count++] = page;
        return TRUE;
    }
};

// Calls such as StartOutputs or SetClock go to the entries of classes_ in array order. build fills
// the array once, and the destructor gives up its references.
class AudioClasses : public ComObject<IAudioClasses>, public IAudioHelpRelay {
public:
    // IUnknown of both interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // Both base interfaces bring their own IUnknown methods. These overrides send them to
        // ComObject, so one reference count serves pointers of either kind.
        return ComObject<IAudioClasses>::QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject<IAudioClasses>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject<IAudioClasses>::Release(); }
    void* queryOther(REFIID riid) override
    {
        // The cast matters: IAudioHelpRelay is the second base and its pointer differs from the
        // object's first interface pointer.
        return IsEqualIID(riid, IID_IAudioHelpRelay) ? static_cast<IAudioHelpRelay*>(this) : nullptr;
    }
    LRESULT STDMETHODCALLTYPE RelayHelp(void* record) override
    {
        // The callback is copied once, so the pointer tested is the pointer called. With none set
        // the answer is 0.
        YQAUDIOCLASSESCALLBACK cb = callback_;
        return cb ? cb(this, 16, user_, record) : 0;
    }

    REFIID interfaceId() const override { return IID_IAudioClasses; }
    virtual ~AudioClasses()
    {
        for (ULONG i = 0; i < n_; ++i)
            classes_[i]->Release();
        delete[] classes_;
    }

    // The local reference keeps the wave class alive during the load and is dropped at the end,
    // whether or not the load succeeded. The wave class gets its owner here with a null kernel;
    // the driver classes get theirs, with the kernel object, through the lambda.
    HRESULT build(bool forceNull)
    {
        WaveClass* wave = createWaveClass(forceNull);
        if (wave)
            wave->AddRef();
        if (wave)
            wave->SetOwner(static_cast<IAudioClasses*>(this), nullptr);
        HRESULT hr = loadClassArray<IAudioClass>(
            wave ? static_cast<IAudioClass*>(wave) : nullptr, YQDRIVER_AUDIO, IID_IAudioClass, &classes_, &n_,
            [this](IAudioClass* cls, IUnknown* kernel) { cls->SetOwner(static_cast<IAudioClasses*>(this), kernel); });
        if (wave)
            wave->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_YqKernel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    // Nothing of this object goes into a stream: Load and Save leave it untouched, in line with
    // the size of 0 from GetSizeMax.
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        if (!size)
            return E_POINTER;
        *size = 0;
        return S_OK;
    }

    // Every class is called even after one fails, and the last result wins: E_FAIL, S_OK, S_FALSE
    // from three classes gives S_FALSE. With no classes the caller gets the value passed as none.
    template <class Fn> HRESULT each(Fn fn, HRESULT none = S_OK)
    {
        HRESULT hr = none;
        for (ULONG i = 0; i < n_; ++i)
            hr = fn(classes_[i]);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE StartOutputs(DWORD ms) override
    {
        return each([ms](IAudioClass* c) { return c->StartOutputs(ms); });
    }
    HRESULT STDMETHODCALLTYPE CueOutputs() override
    {
        // Unlike each, this loop ends at the first failure: the failing class is told to stop, the
        // later ones are not cued, and the caller sees that error.
        HRESULT hr = S_OK;
        for (ULONG i = 0; i < n_; ++i) {
            hr = classes_[i]->CueOutputs();
            if (FAILED(hr)) {
                classes_[i]->StopOutputs();
                return hr;
            }
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE StopOutputs() override
    {
        return each([](IAudioClass* c) { return c->StopOutputs(); });
    }
    HRESULT STDMETHODCALLTYPE StartInputs() override
    {
        return each([](IAudioClass* c) { return c->StartInputs(); });
    }
    HRESULT STDMETHODCALLTYPE StopInputs() override
    {
        // With no classes the answer is S_FALSE. A class that fails to stop is reset instead, and
        // its error ends the loop.
        HRESULT hr = S_FALSE;
        for (ULONG i = 0; i < n_; ++i) {
            hr = classes_[i]->StopInputs();
            if (FAILED(hr)) {
                classes_[i]->ResetInputs();
                return hr;
            }
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ResetInputs() override
    {
        return each([](IAudioClass* c) { return c->ResetInputs(); });
    }
    HRESULT STDMETHODCALLTYPE StartAll(DWORD ms) override
    {
        return each([ms](IAudioClass* c) { return c->StartAll(ms); });
    }
    HRESULT STDMETHODCALLTYPE CueAll() override
    {
        return each([](IAudioClass* c) { return c->CueAll(); });
    }
    HRESULT STDMETHODCALLTYPE StopAll() override
    {
        return each([](IAudioClass* c) { return c->StopAll(); });
    }
    HRESULT STDMETHODCALLTYPE GetSyncConfig(DWORD kind, YQAUDIOMASTERCONFIG* config) override
    {
        if (!config)
            return E_POINTER;
        // Kind 6 is the one kind answered, and the answer is a cleared record, not the master now
        // in force.
        if (kind != 6)
            return S_FALSE;
        memset(config, 0, sizeof *config);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncConfig(DWORD kind, const YQAUDIOMASTERCONFIG* config) override
    {
        if (!config)
            return E_POINTER;
        if (kind != 6)
            return S_FALSE;
        // Self mastering is switched off in the classes before a device is named as master. A null
        // device or a cleared bEnable therefore leaves them with neither set from here.
        SetSelfMaster(FALSE);
        if (config->pDevice && config->bEnable) {
            IAudioOutputDevice* d = nullptr;
            // The reference from QueryInterface is needed for the length of SetMaster and released
            // right after. An object that is not an output device is passed over without an error.
            if (SUCCEEDED(config->pDevice->QueryInterface(IID_IAudioOutputDevice, (void**)&d)) && d) {
                SetMaster(d, 0);
                d->Release();
            }
        }
        return config->bResult ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ShowPropertySheet(HWND parent) override
    {
        SheetPages collected{};
        // The result is that of the last class asked, or S_FALSE with no classes. No sheet is
        // shown unless it is S_OK and at least one page was collected.
        if (AddPropertyPages(SheetPages::add, (LPARAM)&collected, 0) != S_OK || collected.count == 0)
            return S_FALSE;
        return showEngineSheet(parent, 53, collected.pages, collected.count) < 0 ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE collector, LPARAM user, DWORD_PTR r) override
    {
        return each([&](IAudioClass* c) { return c->AddPropertyPages(collector, user, r); }, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE SaveSettings() override
    {
        return each([](IAudioClass* c) { return c->SaveSettings(); }, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE LoadSettings() override
    {
        return each([](IAudioClass* c) { return c->LoadSettings(); }, S_FALSE);
    }
    // The results of the classes are dropped here, and in SetSelfMaster and SetClock: the caller
    // gets S_OK even when a class refuses.
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device, DWORD r) override
    {
        each([&](IAudioClass* c) { return c->SetMaster(device, r); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSelfMaster(BOOL self) override
    {
        each([self](IAudioClass* c) { return c->SetSelfMaster(self); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override
    {
        each([clock](IAudioClass* c) { return c->SetClock(clock); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCallback(YQAUDIOCLASSESCALLBACK cb, DWORD_PTR user) override
    {
        callback_ = cb;
        user_ = user;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) override
    {
        // The lambda opens one class's enumerator, so the same template serves inputs and outputs;
        // the sequence is built over classes_ and n_.
        return AggregateEnum<IEnumAudioInputDevices, IAudioInputDevice, IID_IEnumAudioInputDevices>::create(
            classes_, n_, [](IAudioClass* c, IEnumAudioInputDevices** e) { return c->EnumInputs(e); }, out);
    }
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) override
    {
        return AggregateEnum<IEnumAudioOutputDevices, IAudioOutputDevice, IID_IEnumAudioOutputDevices>::create(
            classes_, n_, [](IAudioClass* c, IEnumAudioOutputDevices** e) { return c->EnumOutputs(e); }, out);
    }

private:
    YQAUDIOCLASSESCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    IAudioClass** classes_ = nullptr;
    ULONG n_ = 0;
};

}  // namespace

}  // namespace talunk::engine

using namespace talunk::engine;

YQEXPORT HRESULT YQAPI AudioClasses_CreateInstance(IUnknown* outer, REFIID riid, void** out, DWORD_PTR reserved)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Creation accepts two interface ids. The help relay interface is reached by QueryInterface on
    // the finished object.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IAudioClasses))
        return E_NOINTERFACE;
    AudioClasses* c = new (std::nothrow) AudioClasses();
    if (!c)
        return E_OUTOFMEMORY;
    (void)reserved;
    // No reference has been handed out while build runs, so a failure deletes the object directly.
    // On success QueryInterface gives the caller the reference in *out.
    HRESULT hr = c->build(false);
    if (FAILED(hr)) {
        delete c;
        return hr;
    }
    return c->QueryInterface(riid, out);
}
