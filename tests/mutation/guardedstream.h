// guardedstream.h - a read-only IStream over a guarded copy of a mutant's
// bytes, for the adapters whose readers take a stream: it ends exactly where
// the guard bytes begin.  It lives on the adapter's stack (no reference
// counting).
#pragma once
#include <string.h>
#include <objidl.h>
#include <stdint.h>

namespace mutation {

// A stream over a guarded copy of the mutant's bytes.
class GuardedStream final : public IStream {
public:
    GuardedStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        size_t n = pos_ < size_ ? size_ - pos_ : 0;
        if (n > count)
            n = count;
        memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        if (read)
            *read = (ULONG)n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* out) override
    {
        LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (LONGLONG)pos_ : (LONGLONG)size_;
        if (origin > STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        LONGLONG to = base + move.QuadPart;
        if (to < 0 || (move.QuadPart > 0 && to < base))
            return STG_E_INVALIDFUNCTION;
        pos_ = (size_t)to;
        if (out)
            out->QuadPart = pos_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    // The position, which may lie beyond the data after a seek.
    size_t position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace mutation
