// enumerators.cpp - the file type, format and attribute enumerators.
#include "fileiostate.h"
#include "common/comobject.h"
#include <new>

using namespace yqfileio;

namespace {

template <class Iface, class Record>
class Enumerator : public talun::ComObject<Iface> {
public:
    explicit Enumerator(REFIID iid) : talun::ComObject<Iface>(1), iid_(iid) {}
    virtual ~Enumerator() = default;

    REFIID interfaceId() const override { return iid_; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(Record* record) override
    {
        if (!record)
            return E_POINTER;
        memset(record, 0, sizeof(*record));
        if (position_ >= count_)
            return S_FALSE;
        HRESULT hr = fill(position_, record);
        ++position_;
        return hr;
    }

    LONG count_ = 0;

protected:
    virtual HRESULT fill(LONG position, Record* record) = 0;

    LONG position_ = 0;
    const IID& iid_;
};

class TypeEnum : public Enumerator<IYqFileTypeEnum, YQFILETYPEINFO> {
public:
    TypeEnum() : Enumerator(IID_IYqFileTypeEnum) {}
protected:
    HRESULT fill(LONG position, YQFILETYPEINFO* record) override
    {
        return YqFileIO_FillFileTypeInfo(position, record);
    }
};

class FormatEnum : public Enumerator<IYqFileFormatEnum, YQFILEFORMATINFO> {
public:
    FormatEnum() : Enumerator(IID_IYqFileFormatEnum) {}
    YQFILETYPEINFO type_ = {};
protected:
    HRESULT fill(LONG position, YQFILEFORMATINFO* record) override
    {
        record->formatIndex = position;
        record->type = type_;
        IYqFileFilter* f = filterAt(type_.filterIndex);
        return f ? f->GetFormatInfo(position, record) : E_INVALIDARG;
    }
};

class AttribEnum : public Enumerator<IYqFileAttribEnum, YQFILEATTRIBINFO> {
public:
    AttribEnum() : Enumerator(IID_IYqFileAttribEnum) {}
    ~AttribEnum() override
    {
        if (hasStream_)
            YqFreeStreamInfo(&stream_);
        YqFreeFileFormatInfo(&format_);
    }
    YQFILEFORMATINFO format_ = {};
    YQSTREAMINFO stream_ = {};
    BOOL hasStream_ = FALSE;
protected:
    HRESULT fill(LONG position, YQFILEATTRIBINFO* record) override
    {
        record->attribIndex = position;
        HRESULT hr = YqCopyFileFormatInfo(&record->format, &format_);
        if (FAILED(hr))
            return hr;
        IYqFileFilter* f = filterAt(format_.type.filterIndex);
        if (!f)
            return E_INVALIDARG;
        return f->GetAttribName(&record->format, hasStream_ ? &stream_ : nullptr, position, record->name,
                                sizeof(record->name));
    }
};

}  // namespace

YQEXPORT HRESULT YQAPI YqGetFileTypeEnum(IYqFileTypeEnum** out)
{
    if (!out)
        return E_POINTER;
    TypeEnum* e = new (std::nothrow) TypeEnum();
    *out = e;
    if (!e)
        return E_OUTOFMEMORY;
    e->count_ = filterCount();
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGetFileFormatEnum(IYqFileFormatEnum** out, const YQFILETYPEINFO* type)
{
    if (!out || !type)
        return E_POINTER;
    FormatEnum* e = new (std::nothrow) FormatEnum();
    *out = e;
    if (!e)
        return E_OUTOFMEMORY;
    e->type_ = *type;
    LONG count = 0;
    if (IYqFileFilter* f = filterAt(type->filterIndex))
        f->BuildFormatList(&count);
    e->count_ = count;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGetFileAttribEnum(IYqFileAttribEnum** out, const YQFILEFORMATINFO* format,
                                           const YQSTREAMINFO* stream)
{
    if (!out || !format)
        return E_POINTER;
    AttribEnum* e = new (std::nothrow) AttribEnum();
    *out = e;
    if (!e)
        return E_OUTOFMEMORY;
    YqCopyFileFormatInfo(&e->format_, format);
    if (stream) {
        YqCopyStreamInfo(&e->stream_, stream);
        e->hasStream_ = TRUE;
    }
    LONG count = 0;
    if (IYqFileFilter* f = filterAt(format->type.filterIndex))
        f->GetAttribCount(&e->format_, e->hasStream_ ? &e->stream_ : nullptr, &count);
    e->count_ = count;
    return S_OK;
}
