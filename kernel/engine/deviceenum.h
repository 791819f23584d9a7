// deviceenum.h - the enumerator over one device class's device array
// (internal), shared by the wave class and the built-in video class.  It
// holds the class, so the array it walks lives as long as it does; each
// device handed out carries one reference, owned by the caller.
#pragma once
#include <windows.h>
#include <new>
#include "common/comobject.h"

namespace talunk::engine {

template <class Enum, class Device>
class DeviceEnum : public talun::ComObject<Enum> {
public:
    // enumIid: the enumerator's own interface; deviceIid: the one each device is handed out as.
    DeviceEnum(Device* const* devices, ULONG count, IUnknown* owner, REFIID enumIid, REFIID deviceIid)
        : devices_(devices), count_(count), owner_(owner), enumIid_(enumIid), deviceIid_(deviceIid)
    {
        owner_->AddRef();
    }
    virtual ~DeviceEnum() { owner_->Release(); }
    // With a count above 1, a non-zero fetched value on entry is the
    // capacity of the caller's array.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Device** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG limit = count;
        if (count > 1 && fetched && *fetched && *fetched < limit)
            limit = *fetched;
        ULONG n = 0;
        while (n < limit && cursor_ < count_) {
            devices_[cursor_++]->QueryInterface(deviceIid_, (void**)&out[n]);
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override
    {
        if (cursor_ + (ULONGLONG)n >= count_)
            return S_FALSE;
        cursor_ += n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Enum**) override { return E_NOTIMPL; }

private:
    REFIID interfaceId() const override { return enumIid_; }
    Device* const* devices_;
    ULONG count_;
    ULONG cursor_ = 0;
    IUnknown* owner_;  // keeps the class and its device arrays alive
    IID enumIid_, deviceIid_;
};

// A new enumerator over the array with one reference in *out.
template <class Enum, class Device>
HRESULT newDeviceEnum(Device* const* devices, ULONG count, IUnknown* owner, REFIID enumIid, REFIID deviceIid,
                      Enum** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* e = new (std::nothrow) DeviceEnum<Enum, Device>(devices, count, owner, enumIid, deviceIid);
    if (!e)
        return E_OUTOFMEMORY;
    e->AddRef();
    *out = e;
    return S_OK;
}

}  // namespace talunk::engine
