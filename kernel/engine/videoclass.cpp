// videoclass.cpp - the built-in video class: three screen outputs, driven
// by the transport while the host has them open, and the system's video
// capture devices (at most 20), named from the DirectShow device category;
// with the per-class device enumerators.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <oaidl.h>
#include "videoclass.h"
#include "videodevices.h"
#include "wavedevice.h"
#include "deviceenum.h"

namespace talunk::engine {

namespace {

// Both limits also size the arrays at the end of the class, so the loops that fill those arrays
// must stay within them.
constexpr ULONG kScreenOutputs = 3;
constexpr ULONG kMostCaptureDevices = 20;

class BuiltInVideoClass final : public ComObject<IVideoClass> {
public:
    BuiltInVideoClass() { InitializeCriticalSection(&findLock_); }
    ~BuiltInVideoClass() override { DeleteCriticalSection(&findLock_); }
    // Runs once, right after construction. An output that cannot be made leaves no gap: if number
    // 1 fails, numbers 0 and 2 stand at indexes 0 and 1.
    void fill()
    {
        for (ULONG i = 0; i < kScreenOutputs; ++i) {
            IVideoOutputDevice* d = createScreenOutput(i);
            if (!d)
                continue;
            // This is the reference the class keeps until Destruct. The result of Init is not
            // looked at, so an output is listed even if Init reports an error.
            d->AddRef();
            d->Init();
            outputs_[nOutputs_++] = d;
        }
    }

    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    // This and the other output and preview calls pass through eachOpen and reach only the outputs
    // open at that moment. Nothing is remembered for an output that is opened later.
    HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) override
    {
        return eachOpen([clock](IVideoOutputDevice* d) { return d->SetPlayClock(clock); });
    }
    HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock* clock) override
    {
        return eachOpen([clock](IVideoOutputDevice* d) { return d->SetPreviewClock(clock); });
    }
    HRESULT STDMETHODCALLTYPE Control(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartOutputs(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->Start(t); });
    }
    HRESULT STDMETHODCALLTYPE PrepareOutputs(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->Prepare(t); });
    }
    HRESULT STDMETHODCALLTYPE StopOutputs() override
    {
        return eachOpen([](IVideoOutputDevice* d) { return d->Stop(); });
    }
    HRESULT STDMETHODCALLTYPE LocateOutputs(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->Locate(t); });
    }
    HRESULT STDMETHODCALLTYPE StartPreview(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->StartPreview(t); });
    }
    HRESULT STDMETHODCALLTYPE PreparePreview(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->PreparePreview(t); });
    }
    HRESULT STDMETHODCALLTYPE StopPreview() override
    {
        return eachOpen([](IVideoOutputDevice* d) { return d->StopPreview(); });
    }
    HRESULT STDMETHODCALLTYPE LocatePreview(INT64 t) override
    {
        return eachOpen([t](IVideoOutputDevice* d) { return d->LocatePreview(t); });
    }
    // The capture devices are not driven by the class.
    HRESULT STDMETHODCALLTYPE StartInputs() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareInputs() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopInputs() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LocateInputs(INT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartAll() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareAll() override { return E_NOTIMPL; }
    // Answers S_OK, unlike the other calls for all devices, but does nothing; StopOutputs and
    // StopPreview do the stopping.
    HRESULT STDMETHODCALLTYPE StopAll() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LocateAll(INT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumVideoInputDevices** out) override
    {
        // Must come first: it fills captures_ and nCaptures_, which the next statement reads.
        findCaptureDevices();
        return newDeviceEnum<IEnumVideoInputDevices, IVideoInputDevice>(
            captures_, nCaptures_, this, IID_IEnumVideoInputDevices, IID_IVideoInputDevice, out);
    }
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumVideoOutputDevices** out) override
    {
        return newDeviceEnum<IEnumVideoOutputDevices, IVideoOutputDevice>(
            outputs_, nOutputs_, this, IID_IEnumVideoOutputDevices, IID_IVideoOutputDevice, out);
    }
    void STDMETHODCALLTYPE Destruct(DWORD flags) override
    {
        for (ULONG i = 0; i < nOutputs_; ++i)
            outputs_[i]->Release();
        for (ULONG i = 0; i < nCaptures_; ++i)
            captures_[i]->Release();
        // With the counts at zero a second Destruct releases nothing twice. Bit 0 of flags also
        // deletes the object, and finalRelease passes it when the last reference goes.
        nOutputs_ = nCaptures_ = 0;
        if (flags & 1)
            delete this;
    }

private:
    REFIID interfaceId() const override { return IID_IVideoClass; }
    void finalRelease() override { Destruct(1); }

    // Every open output; closed outputs are skipped.
    template <class Fn> HRESULT eachOpen(Fn fn)
    {
        for (ULONG i = 0; i < nOutputs_; ++i)
            if (screenOutputIsOpen(outputs_[i]))
                fn(outputs_[i]);
        return S_OK;
    }

    // The capture devices are looked for when first asked for, not when
    // the class is made: a run that lists none never starts the system's
    // device enumeration.  The list is the one a look at once would give.
    void findCaptureDevices()
    {
        // Exchanging 0 for 0 changes nothing and serves as an ordered read of the flag. Once the
        // list is made, callers leave here without taking the lock.
        if (InterlockedCompareExchange(&capturesFound_, 0, 0))
            return;
        EnterCriticalSection(&findLock_);
        // Tested again under the lock, because another thread may have finished the search while
        // this one waited.
        if (!capturesFound_) {
            fillCaptureDevices();
            // Set only after the list is complete, so a thread that sees 1 also sees every entry.
            // It is set after a failed search too, so the search is not repeated and the list
            // stays empty.
            InterlockedExchange(&capturesFound_, 1);
        }
        LeaveCriticalSection(&findLock_);
    }

    void fillCaptureDevices()
    {
        ICreateDevEnum* devices = nullptr;
        // The calling thread must have COM initialised; otherwise this fails and no capture
        // devices are listed.
        if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                    (void**)&devices)) ||
            !devices)
            return;
        IEnumMoniker* monikers = nullptr;
        HRESULT hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
        devices->Release();
        // For a category without devices CreateClassEnumerator returns S_FALSE, a success code,
        // and no enumerator. Hence the comparison with S_OK.
        if (hr != S_OK || !monikers) {
            if (monikers)
                monikers->Release();
            return;
        }
        monikers->Reset();
        IMoniker* moniker = nullptr;
        // The limit is tested first, so no moniker is fetched that would have no slot. It counts
        // entries, not monikers: of 22 monikers with 3 that cannot be used, 19 are listed.
        while (nCaptures_ < kMostCaptureDevices && monikers->Next(1, &moniker, nullptr) == S_OK && moniker) {
            addCaptureDevice(moniker);
            moniker->Release();
            moniker = nullptr;
        }
        monikers->Release();
    }

    void addCaptureDevice(IMoniker* moniker)
    {
        IPropertyBag* bag = nullptr;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag)) || !bag)
            return;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // A device without a readable name is left out and takes no slot.
        if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal) {
            char name[260] = {};
            // The size passed leaves out the last byte, which the next line sets to zero. The name
            // is therefore terminated even if it does not fit and the conversion fails.
            WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, name, sizeof name - 1, nullptr, nullptr);
            name[sizeof name - 1] = 0;
            // The device's number is the index it will have in captures_, because the count goes
            // up only after the device has been made.
            IVideoInputDevice* d = createCaptureDevice(nCaptures_, name);
            if (d) {
                d->AddRef();
                d->Init();
                captures_[nCaptures_++] = d;
            }
        }
        VariantClear(&v);
        bag->Release();
    }

    CRITICAL_SECTION findLock_;
    volatile LONG capturesFound_ = 0;
    ULONG nOutputs_ = 0;
    IVideoOutputDevice* outputs_[kScreenOutputs] = {};
    ULONG nCaptures_ = 0;
    IVideoInputDevice* captures_[kMostCaptureDevices] = {};
};

}  // namespace

IVideoClass* createBuiltInVideoClass()
{
    // Gives null when memory runs out. The outputs are made here, while the capture devices wait
    // for the first EnumInputDevices.
    auto* c = new (std::nothrow) BuiltInVideoClass();
    if (c)
        c->fill();
    return c;
}

}  // namespace talunk::engine
