// deviceclasses.cpp - the audio classes object: the built-in wave class and
// the registered driver classes behind one interface, their device
// enumerations as one sequence, and the driver-class list read from the
// registry.
#include <string.h>
#include <type_traits>

#include "waveclass.h"
// after the wave declarations, which bring the audio format types
#include "kernelcom.h"

namespace talunk::engine {

namespace {

// At most this many driver classes are loaded from the registry.
constexpr DWORD kMaxDriverClasses = 64;

class DriverClassList : public ComObject<IEnumDriverClasses> {
public:
    REFIID interfaceId() const override { return IID_IEnumDriverClasses; }
    virtual ~DriverClassList() { delete[] ids_; }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, CLSID* out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG limit = count;
        if (count > 1 && fetched && *fetched && *fetched < limit)
            limit = *fetched;
        ULONG n = 0;
        while (n < limit && cursor_ < count_)
            out[n++] = ids_[cursor_++];
        if (fetched)
            *fetched = n;
        return n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumDriverClasses**) override { return E_NOTIMPL; }

    // Reads the class ids whose "Type" has a bit of the mask; the number loaded.
    DWORD load(DWORD mask)
    {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\Drivers", 0, KEY_READ, &key_) !=
            ERROR_SUCCESS)
            return count_;
        DWORD subKeys = 0;
        if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) == ERROR_SUCCESS && subKeys) {
            if (subKeys > kMaxDriverClasses)
                subKeys = kMaxDriverClasses;
            ids_ = new (std::nothrow) CLSID[subKeys];
            capacity_ = ids_ ? subKeys : 0;
        }
        // Keys added while walking are not read past the room allocated.
        for (DWORD i = 0; count_ < capacity_; ++i) {
            char name[260];
            DWORD len = sizeof name;
            LONG r = RegEnumKeyExA(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r != ERROR_SUCCESS)
                continue;
            WCHAR wide[128];
            if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 128))
                continue;
            CLSID id;
            if (FAILED(CLSIDFromString(wide, &id)))
                continue;
            HKEY sub = nullptr;
            if (RegOpenKeyExA(key_, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
                continue;
            DWORD type = 0, size = sizeof type, kind = 0;
            if (RegQueryValueExA(sub, "Type", nullptr, &kind, (BYTE*)&type, &size) == ERROR_SUCCESS &&
                size == 4 && (type & mask))
                ids_[count_++] = id;
            RegCloseKey(sub);
        }
        RegCloseKey(key_);
        key_ = nullptr;
        return count_;
    }
    DWORD count() const { return count_; }

private:
    HKEY key_ = nullptr;
    DWORD count_ = 0;
    DWORD cursor_ = 0;
    DWORD capacity_ = 0;
    CLSID* ids_ = nullptr;
};

// One device enumeration over the per-class enumerators of every class.
template <class Enum, class Device>
class AggregateEnum : public ComObject<Enum> {
public:
    REFIID interfaceId() const override { return iid(); }
    AggregateEnum(Enum** parts, ULONG n) : parts_(parts), n_(n) {}
    virtual ~AggregateEnum()
    {
        for (ULONG i = 0; i < n_; ++i)
            if (parts_[i])
                parts_[i]->Release();
        delete[] parts_;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Device** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        if (fetched && count <= 1)
            *fetched = 0;
        HRESULT hr = S_FALSE;
        while (current_ < n_) {
            ULONG f = fetched ? *fetched : 0;
            hr = parts_[current_] ? parts_[current_]->Next(count, out, fetched ? &f : nullptr) : S_FALSE;
            if (fetched)
                *fetched = f;
            if (hr == S_OK || current_ + 1 >= n_)
                break;
            ++current_;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        for (ULONG i = 0; i < n_; ++i)
            if (parts_[i])
                parts_[i]->Reset();
        current_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Enum**) override { return E_NOTIMPL; }

private:
    static REFIID iid()
    {
        if constexpr (std::is_same_v<Device, IAudioOutputDevice>)
            return IID_IEnumAudioOutputDevices;
        else
            return IID_IEnumAudioInputDevices;
    }
    Enum** parts_;
    ULONG n_;
    ULONG current_ = 0;
};

class AudioClasses : public ComObject<IAudioClasses> {
public:
    REFIID interfaceId() const override { return IID_IAudioClasses; }
    virtual ~AudioClasses()
    {
        for (ULONG i = 0; i < n_; ++i)
            classes_[i]->Release();
        delete[] classes_;
    }

    HRESULT build(bool forceNull)
    {
        WaveClass* wave = createWaveClass(forceNull);
        if (wave)
            wave->AddRef();
        DriverClassList* list = new (std::nothrow) DriverClassList();
        if (list) {
            list->AddRef();
            list->load(1);
        }
        if (wave)
            wave->SetOwner(static_cast<IAudioClasses*>(this), nullptr);
        const DWORD listed = list ? list->count() : 0;
        HRESULT result = wave ? S_OK : S_FALSE;
        classes_ = new (std::nothrow) IAudioClass*[1 + listed]();
        if (!classes_) {
            if (wave)
                wave->Release();
            if (list)
                list->Release();
            return E_OUTOFMEMORY;
        }
        if (wave) {
            result = wave->QueryInterface(IID_IAudioClass, (void**)&classes_[n_]);
            if (SUCCEEDED(result))
                ++n_;
            wave->Release();
        }
        HRESULT last = result;
        CLSID id;
        while (list && list->Next(1, &id, nullptr) == S_OK) {
            IAudioClass* cls = nullptr;
            last = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IAudioClass,
                                    (void**)&cls);
            if (FAILED(last) || !cls)
                continue;  // a class that cannot be created is left out
            // The class reaches the kernel's services through a kernel object of its own.
            IUnknown* kernel = nullptr;
            talunk::createKernelObject(&kernel);
            cls->SetOwner(static_cast<IAudioClasses*>(this), kernel);
            if (kernel)
                kernel->Release();
            classes_[n_++] = cls;
        }
        if (list)
            list->Release();
        if (n_ == 0) {
            delete[] classes_;
            classes_ = nullptr;
            return listed ? last : result;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_YqKernel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        if (!size)
            return E_POINTER;
        *size = 0;
        return S_OK;
    }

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
        SetSelfMaster(FALSE);
        if (config->pDevice && config->bEnable) {
            IAudioOutputDevice* d = nullptr;
            if (SUCCEEDED(config->pDevice->QueryInterface(IID_IAudioOutputDevice, (void**)&d)) && d) {
                SetMaster(d, 0);
                d->Release();
            }
        }
        return config->bResult ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ShowPropertySheet(HWND) override
    {
        // The driver classes offer no page, so there is no sheet to show.
        return S_FALSE;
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

    template <class Enum, class Device, class Get>
    HRESULT enumerate(Enum** out, Get get)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Enum** parts = new (std::nothrow) Enum*[n_ ? n_ : 1]();
        if (!parts)
            return E_OUTOFMEMORY;
        for (ULONG i = 0; i < n_; ++i)
            if (FAILED(get(classes_[i], &parts[i])))
                parts[i] = nullptr;
        auto* e = new (std::nothrow) AggregateEnum<Enum, Device>(parts, n_);
        if (!e) {
            for (ULONG i = 0; i < n_; ++i)
                if (parts[i])
                    parts[i]->Release();
            delete[] parts;
            return E_OUTOFMEMORY;
        }
        e->AddRef();
        *out = e;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) override
    {
        return enumerate<IEnumAudioInputDevices, IAudioInputDevice>(
            out, [](IAudioClass* c, IEnumAudioInputDevices** e) { return c->EnumInputs(e); });
    }
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) override
    {
        return enumerate<IEnumAudioOutputDevices, IAudioOutputDevice>(
            out, [](IAudioClass* c, IEnumAudioOutputDevices** e) { return c->EnumOutputs(e); });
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
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IAudioClasses))
        return E_NOINTERFACE;
    AudioClasses* c = new (std::nothrow) AudioClasses();
    if (!c)
        return E_OUTOFMEMORY;
    (void)reserved;
    HRESULT hr = c->build(false);
    if (FAILED(hr)) {
        delete c;
        return hr;
    }
    return c->QueryInterface(riid, out);
}
