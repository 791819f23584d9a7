// aggregateenum.h - one device enumeration over the per-class enumerators
// of every class of a classes object (audio, MIDI, video), in class order.
#pragma once
#include <windows.h>
#include "common/comobject.h"

namespace talunk::engine {

// Next asks the current class's enumerator and moves on to the next class
// while the answer is not S_OK; Skip answers S_FALSE; Reset starts again.
// The part enumerators (null for a class that gave none) are owned.
template <class Enum, class Device, const IID& Iid>
class AggregateEnum : public talun::ComObject<Enum> {
public:
    REFIID interfaceId() const override { return Iid; }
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

    // Builds the enumeration over classes[0..n) with get(class, &part).
    template <class Class, class Get>
    static HRESULT create(Class** classes, ULONG n, Get get, Enum** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Enum** parts = new (std::nothrow) Enum*[n ? n : 1]();
        if (!parts)
            return E_OUTOFMEMORY;
        for (ULONG i = 0; i < n; ++i)
            if (FAILED(get(classes[i], &parts[i])))
                parts[i] = nullptr;
        auto* e = new (std::nothrow) AggregateEnum(parts, n);
        if (!e) {
            for (ULONG i = 0; i < n; ++i)
                if (parts[i])
                    parts[i]->Release();
            delete[] parts;
            return E_OUTOFMEMORY;
        }
        e->AddRef();
        *out = e;
        return S_OK;
    }

private:
    Enum** parts_;
    ULONG n_;
    ULONG current_ = 0;
};

}  // namespace talunk::engine
