// filestream.cpp - an IStream over an open Win32 file handle, with an
// optional window, so that the project stream's records can be read and
// written inside a project file.  A bounded window keeps a record's reader
// inside its chunk: reads stop at the window's end and the stream's end is
// the window's end.
//
// Threads: a file stream belongs to the job that opened the file and is
// used by that one thread; it has no lock.
#include <limits.h>
#include "common/streamadapter.h"
#include "talun/projfile.h"

namespace {

class FileStream : public talun::StreamAdapter {
public:
    explicit FileStream(HANDLE file) : talun::StreamAdapter(1), file_(file) {}

    HRESULT setFile(HANDLE file)
    {
        file_ = file;
        return S_OK;
    }
    HRESULT setWindow(BOOL bounded, BOOL based, ULONGLONG start, ULONGLONG length)
    {
        if ((bounded && bounded_) || (based && based_))
            return E_INVALIDARG;
        bounded_ = bounded != FALSE;
        based_ = based != FALSE;
        start_ = start;
        length_ = length;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!file_ || file_ == INVALID_HANDLE_VALUE)
            return STG_E_READFAULT;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        ULONGLONG pos = 0;
        if (!filePos(&pos))
            return STG_E_READFAULT;
        ULONG want = cb;
        if (bounded_) {
            if (pos < start_ || pos > start_ + length_)
                return STG_E_ACCESSDENIED;
            const ULONGLONG left = start_ + length_ - pos;
            if (want > left)
                want = (ULONG)left;
        }
        DWORD got = 0;
        if (want && !ReadFile(file_, pv, want, &got, nullptr))
            return STG_E_READFAULT;
        if (pcbRead)
            *pcbRead = got;
        return got < cb ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!file_ || file_ == INVALID_HANDLE_VALUE)
            return STG_E_WRITEFAULT;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        ULONGLONG pos = 0;
        if (!filePos(&pos))
            return STG_E_WRITEFAULT;
        if (based_ && pos < start_)
            return STG_E_ACCESSDENIED;
        DWORD put = 0;
        if (!WriteFile(file_, pv, cb, &put, nullptr) || put != cb)
            return STG_E_WRITEFAULT;
        if (pcbWritten)
            *pcbWritten = put;
        if (bounded_ && pos + put > start_ + length_)
            length_ = pos + put - start_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        if (!file_ || file_ == INVALID_HANDLE_VALUE)
            return STG_E_INVALIDFUNCTION;
        const bool windowed = bounded_ || based_;
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = windowed ? (LONGLONG)start_ : 0;
            break;
        case STREAM_SEEK_CUR: {
            ULONGLONG pos = 0;
            if (!filePos(&pos))
                return STG_E_INVALIDFUNCTION;
            base = (LONGLONG)pos;
            break;
        }
        case STREAM_SEEK_END:
            if (bounded_) {
                base = (LONGLONG)(start_ + length_);
            } else {
                LARGE_INTEGER size;
                if (!GetFileSizeEx(file_, &size))
                    return STG_E_INVALIDFUNCTION;
                base = size.QuadPart;
            }
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // The target is computed without overflow and kept inside the window.
        if ((move.QuadPart > 0 && base > LLONG_MAX - move.QuadPart) || base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        const ULONGLONG target = (ULONGLONG)(base + move.QuadPart);
        if (windowed && target < start_)
            return STG_E_INVALIDFUNCTION;
        if (bounded_ && target > start_ + length_)
            return STG_E_INVALIDFUNCTION;
        LARGE_INTEGER to;
        to.QuadPart = (LONGLONG)target;
        if (!SetFilePointerEx(file_, to, nullptr, FILE_BEGIN))
            return STG_E_INVALIDFUNCTION;
        if (newPos)
            newPos->QuadPart = windowed ? target - start_ : target;
        return S_OK;
    }

    // The size is the window's when it is bounded: a record's reader sees
    // its chunk as the whole stream.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override
    {
        if (!st)
            return STG_E_INVALIDPOINTER;
        if (!file_ || file_ == INVALID_HANDLE_VALUE)
            return STG_E_INVALIDFUNCTION;
        ULONGLONG bytes = length_;
        if (!bounded_) {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(file_, &size))
                return STG_E_INVALIDFUNCTION;
            bytes = (ULONGLONG)size.QuadPart;
            if (based_)
                bytes = bytes > start_ ? bytes - start_ : 0;
        }
        ZeroMemory(st, sizeof *st);
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = bytes;
        return S_OK;
    }

private:
    bool filePos(ULONGLONG* pos) const
    {
        LARGE_INTEGER zero{}, at{};
        if (!SetFilePointerEx(file_, zero, &at, FILE_CURRENT))
            return false;
        *pos = (ULONGLONG)at.QuadPart;
        return true;
    }

    HANDLE file_;
    ULONGLONG start_ = 0;
    ULONGLONG length_ = 0;
    bool bounded_ = false;
    bool based_ = false;
};

FileStream* ours(IStream* stream) { return static_cast<FileStream*>(stream); }

}  // namespace

HRESULT FileStream_Init(IStream** out, HANDLE file)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) FileStream(file);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT FileStream_SetFile(IStream* stream, HANDLE file)
{
    return stream ? ours(stream)->setFile(file) : E_INVALIDARG;
}

HRESULT FileStream_SetWindow(IStream* stream, BOOL fBounded, BOOL fBased, ULONGLONG start, ULONGLONG length)
{
    return stream ? ours(stream)->setWindow(fBounded, fBased, start, length) : E_INVALIDARG;
}

void FileStream_Uninit(IStream* stream)
{
    if (stream)
        stream->Release();
}
