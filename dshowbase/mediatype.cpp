// mediatype.cpp - media type helpers and the snapshot enumerators.
#include "mediatype.h"

#include <common/comobject.h>

namespace dshow {

void freeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk)
        mt.pUnk->Release();
    mt.pUnk = nullptr;
}

HRESULT copyMediaType(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src)
{
    dst = src;
    dst.pbFormat = nullptr;
    dst.cbFormat = 0;
    if (src.cbFormat && src.pbFormat) {
        dst.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src.cbFormat));
        if (!dst.pbFormat) {
            ZeroMemory(&dst, sizeof dst);
            return E_OUTOFMEMORY;
        }
        CopyMemory(dst.pbFormat, src.pbFormat, src.cbFormat);
        dst.cbFormat = src.cbFormat;
    }
    if (dst.pUnk)
        dst.pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* createMediaType(const AM_MEDIA_TYPE& src)
{
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt)
        return nullptr;
    if (FAILED(copyMediaType(*mt, src))) {
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void deleteMediaType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return;
    freeMediaType(*mt);
    CoTaskMemFree(mt);
}

namespace {

class MediaTypeEnum : public talun::ComObject<IEnumMediaTypes> {
public:
    ~MediaTypeEnum() override
    {
        for (auto& mt : types_)
            freeMediaType(mt);
    }
    bool add(const AM_MEDIA_TYPE& mt)
    {
        AM_MEDIA_TYPE copy;
        if (FAILED(copyMediaType(copy, mt)))
            return false;
        types_.push_back(copy);
        return true;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        if (count != 1 && !fetched)
            return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && pos_ < types_.size()) {
            AM_MEDIA_TYPE* mt = createMediaType(types_[pos_]);
            if (!mt)
                break;
            out[n++] = mt;
            ++pos_;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        pos_ += count;
        if (pos_ > types_.size()) {
            pos_ = types_.size();
            return S_FALSE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        auto* e = new (std::nothrow) MediaTypeEnum;
        if (!e)
            return E_OUTOFMEMORY;
        e->AddRef();
        for (auto& mt : types_) {
            if (!e->add(mt)) {
                e->Release();
                return E_OUTOFMEMORY;
            }
        }
        e->pos_ = pos_;
        *out = e;
        return S_OK;
    }

protected:
    REFIID interfaceId() const override { return IID_IEnumMediaTypes; }

private:
    std::vector<AM_MEDIA_TYPE> types_;
    size_t pos_ = 0;
};

class PinEnum : public talun::ComObject<IEnumPins> {
public:
    ~PinEnum() override
    {
        for (IPin* p : pins_)
            p->Release();
    }
    void add(IPin* pin)
    {
        pin->AddRef();
        pins_.push_back(pin);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        if (count != 1 && !fetched)
            return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && pos_ < pins_.size()) {
            out[n] = pins_[pos_++];
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        pos_ += count;
        if (pos_ > pins_.size()) {
            pos_ = pins_.size();
            return S_FALSE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        auto* e = new (std::nothrow) PinEnum;
        if (!e)
            return E_OUTOFMEMORY;
        e->AddRef();
        for (IPin* p : pins_)
            e->add(p);
        e->pos_ = pos_;
        *out = e;
        return S_OK;
    }

protected:
    REFIID interfaceId() const override { return IID_IEnumPins; }

private:
    std::vector<IPin*> pins_;
    size_t pos_ = 0;
};

}  // namespace

HRESULT createMediaTypeEnum(const std::vector<const AM_MEDIA_TYPE*>& types, IEnumMediaTypes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* e = new (std::nothrow) MediaTypeEnum;
    if (!e)
        return E_OUTOFMEMORY;
    e->AddRef();
    for (const AM_MEDIA_TYPE* mt : types) {
        if (!e->add(*mt)) {
            e->Release();
            return E_OUTOFMEMORY;
        }
    }
    *out = e;
    return S_OK;
}

HRESULT createPinEnum(const std::vector<IPin*>& pins, IEnumPins** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* e = new (std::nothrow) PinEnum;
    if (!e)
        return E_OUTOFMEMORY;
    e->AddRef();
    for (IPin* p : pins)
        e->add(p);
    *out = e;
    return S_OK;
}

}  // namespace dshow
