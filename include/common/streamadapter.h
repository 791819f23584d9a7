// streamadapter.h - the base of the project's stream adapters: an IStream
// (or an interface built on it) whose makers give Read and Seek, and Write
// where they write; every other member, and Write unless given, answers
// E_NOTIMPL.  The interface id answered is IStream's unless the maker
// names its own.
//
// Internal to the project's own modules, as comobject.h.
#pragma once
#include "common/comobject.h"

namespace talun {

template <class Iface>
class StreamAdapterOf : public ComObject<Iface> {
public:
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

protected:
    StreamAdapterOf() = default;
    explicit StreamAdapterOf(LONG initialRefs) : ComObject<Iface>(initialRefs) {}
    REFIID interfaceId() const override { return IID_IStream; }
};

using StreamAdapter = StreamAdapterOf<IStream>;

}  // namespace talun
