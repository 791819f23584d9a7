// filestream.cpp - an IStream over an open Win32 file handle, with an
// optional window, so that the project stream's records can be read and
// written inside a project file.  A bounded window keeps a record's reader
// inside its chunk: reads stop at the window's end and the stream's end is
// the window's end.
//
// A stream that only reads (the project file's open) may keep a read
// cache: its position is its own, and reads are served from a buffer that
// one read of the file fills, so that the many small records of a large
// project cost a copy each, not two calls into the system.  A stream that
// writes a new file (the project file's save) may keep a write cache in the
// same way: its bytes go to the file a megabyte at a time, and the sizes
// that a chunk's completion stores behind it are patched in the buffer
// while they are still there.
//
// Threads: a file stream belongs to the job that opened the file and is
// used by that one thread; it has no lock.
#include <limits.h>
#include <string.h>
#include <new>
#include <vector>
#include "common/streamadapter.h"
#include "talun/projfile.h"
#include "talunk/riff64.h"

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

    HRESULT setReadCache(BOOL on)
    {
        if (!on) {
            cached_ = false;
            std::vector<BYTE>().swap(buffer_);
            bufferLength_ = 0;
            return S_OK;
        }
        if (cached_)
            return S_OK;
        if (writing_)
            return E_UNEXPECTED;
        LARGE_INTEGER size{};
        if (!file_ || file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || !filePos(&pos_))
            return E_FAIL;
        try {
            buffer_.resize(kCacheBytes);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        size_ = (ULONGLONG)size.QuadPart;
        bufferStart_ = 0;
        bufferLength_ = 0;
        cached_ = true;
        return S_OK;
    }

    HRESULT setWriteCache(BOOL on)
    {
        if (!on) {
            if (!writing_)
                return S_OK;
            const bool flushed = flush();
            writing_ = false;
            std::vector<BYTE>().swap(pending_);
            LARGE_INTEGER to;
            to.QuadPart = (LONGLONG)pos_;
            return flushed && SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) ? S_OK : STG_E_WRITEFAULT;
        }
        if (writing_ || cached_)
            return writing_ ? S_OK : E_UNEXPECTED;
        LARGE_INTEGER size{};
        if (!file_ || file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || !filePos(&pos_))
            return E_FAIL;
        try {
            pending_.reserve(kFlushBytes + 64 * 1024);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        size_ = (ULONGLONG)size.QuadPart;
        pendingStart_ = pos_;
        pending_.clear();
        writing_ = true;
        return S_OK;
    }

    // The write cache's chunks: a header whose size the completion stores,
    // and the completion, which pads the chunk to a multiple of 8 bytes.
    HRESULT writeHeader(const GUID& id, const GUID* type, ULONGLONG* start)
    {
        tYQRIFF64CHUNKHEADER h{};
        h.id = id;
        h.size = 24;
        *start = pos_;
        HRESULT hr = Write(&h, sizeof(h), nullptr);
        if (SUCCEEDED(hr) && type)
            hr = Write(type, sizeof(*type), nullptr);
        return FAILED(hr) ? YQ_E_WRITE : S_OK;
    }
    HRESULT completeChunk(ULONGLONG start)
    {
        static const BYTE zeros[8] = {};
        const ULONGLONG amount = pos_ - start;
        const ULONG pad = (ULONG)((8 - amount % 8) % 8);
        if (pad && FAILED(Write(zeros, pad, nullptr)))
            return YQ_E_WRITE;
        const ULONGLONG size = pos_ - start;
        return putAt(start + 16, &size, sizeof(size)) ? S_OK : YQ_E_WRITE;
    }
    bool writing() const { return writing_; }

    // Bytes at a file position (not the window's), through the cache when
    // it is on; FALSE when the system refused the read.
    BOOL readAt(ULONGLONG at, void* pv, ULONG cb, ULONG* got)
    {
        *got = 0;
        BYTE* out = static_cast<BYTE*>(pv);
        while (*got < cb) {
            const ULONGLONG pos = at + *got;
            const ULONG left = cb - *got;
            if (cached_ && pos >= bufferStart_ && pos < bufferStart_ + bufferLength_) {
                const ULONGLONG inBuffer = bufferStart_ + bufferLength_ - pos;
                const ULONG n = inBuffer < left ? (ULONG)inBuffer : left;
                memcpy(out + *got, buffer_.data() + (pos - bufferStart_), n);
                *got += n;
                continue;
            }
            if ((cached_ || writing_) && pos >= (writing_ ? writtenSize() : size_))
                break;
            const bool direct = !cached_ || left >= buffer_.size();
            OVERLAPPED o{};
            o.Offset = (DWORD)pos;
            o.OffsetHigh = (DWORD)(pos >> 32);
            DWORD n = 0;
            if (!ReadFile(file_, direct ? out + *got : buffer_.data(), direct ? left : (DWORD)buffer_.size(), &n,
                          &o) && GetLastError() != ERROR_HANDLE_EOF)
                return FALSE;
            if (direct) {
                *got += n;
                if (n < left)
                    break;
                continue;
            }
            bufferStart_ = pos;
            bufferLength_ = n;
            if (n == 0)
                break;
        }
        return TRUE;
    }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!file_ || file_ == INVALID_HANDLE_VALUE)
            return STG_E_READFAULT;
        if (writing_ && !flush())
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
        if (cached_ || writing_) {
            ULONG n = 0;
            if (want && !readAt(pos, pv, want, &n))
                return STG_E_READFAULT;
            got = n;
            pos_ = pos + n;
        } else if (want && !ReadFile(file_, pv, want, &got, nullptr)) {
            return STG_E_READFAULT;
        }
        if (pcbRead)
            *pcbRead = got;
        return got < cb ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!file_ || file_ == INVALID_HANDLE_VALUE || cached_)
            return STG_E_WRITEFAULT;  // a cached stream only reads
        if (!pv)
            return STG_E_INVALIDPOINTER;
        ULONGLONG pos = 0;
        if (!filePos(&pos))
            return STG_E_WRITEFAULT;
        if (based_ && pos < start_)
            return STG_E_ACCESSDENIED;
        DWORD put = 0;
        if (writing_) {
            if (!putAt(pos, pv, cb))
                return STG_E_WRITEFAULT;
            put = cb;
            pos_ = pos + cb;
        } else if (!WriteFile(file_, pv, cb, &put, nullptr) || put != cb) {
            return STG_E_WRITEFAULT;
        }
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
            } else if (cached_) {
                base = (LONGLONG)size_;
            } else if (writing_) {
                base = (LONGLONG)writtenSize();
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
        if (cached_ || writing_)
            pos_ = target;
        else if (!SetFilePointerEx(file_, to, nullptr, FILE_BEGIN))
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
            size.QuadPart = (LONGLONG)(writing_ ? writtenSize() : size_);
            if (!cached_ && !writing_ && !GetFileSizeEx(file_, &size))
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
    // The write cache: the file's size with what waits in the buffer.
    ULONGLONG writtenSize() const
    {
        const ULONGLONG end = pendingStart_ + pending_.size();
        return end > size_ ? end : size_;
    }
    // Writes the buffer's bytes to the file at their place.
    bool flush()
    {
        if (pending_.empty())
            return true;
        const bool ok = writeThrough(pendingStart_, pending_.data(), (ULONG)pending_.size());
        pendingStart_ += pending_.size();
        pending_.clear();
        return ok;
    }
    bool writeThrough(ULONGLONG at, const void* pv, ULONG cb)
    {
        OVERLAPPED o{};
        o.Offset = (DWORD)at;
        o.OffsetHigh = (DWORD)(at >> 32);
        DWORD put = 0;
        if (!WriteFile(file_, pv, cb, &put, &o) || put != cb)
            return false;
        if (at + cb > size_)
            size_ = at + cb;
        return true;
    }
    // Bytes at a file position: into the buffer where they join or overlay
    // it, else straight to the file (a size behind the buffer's start).
    bool putAt(ULONGLONG at, const void* pv, ULONG cb)
    {
        const ULONGLONG end = pendingStart_ + pending_.size();
        if (at >= pendingStart_ && at <= end) {
            const size_t offset = (size_t)(at - pendingStart_);
            const BYTE* bytes = static_cast<const BYTE*>(pv);
            try {
                if (offset == pending_.size()) {
                    // The usual case: the bytes follow the buffer's.
                    pending_.insert(pending_.end(), bytes, bytes + cb);
                } else {
                    if (offset + cb > pending_.size())
                        pending_.resize(offset + cb);
                    memcpy(pending_.data() + offset, bytes, cb);
                }
            } catch (...) {
                return false;
            }
            return pending_.size() < kFlushBytes || flush();
        }
        if (at + cb <= pendingStart_)
            return writeThrough(at, pv, cb);
        // Elsewhere (a write beyond a gap): the buffer goes first and starts anew after it.
        if (!flush() || !writeThrough(at, pv, cb))
            return false;
        pendingStart_ = at + cb;
        return true;
    }
    bool filePos(ULONGLONG* pos) const
    {
        if (cached_ || writing_) {
            *pos = pos_;
            return true;
        }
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
    // The read cache: the stream's own position, the file's size when the
    // cache was set, and the buffer of the file's bytes from bufferStart_.
    static constexpr size_t kCacheBytes = 256 * 1024;
    bool cached_ = false;
    ULONGLONG pos_ = 0;
    ULONGLONG size_ = 0;
    std::vector<BYTE> buffer_;
    ULONGLONG bufferStart_ = 0;
    ULONG bufferLength_ = 0;
    static constexpr size_t kFlushBytes = 1024 * 1024;
    bool writing_ = false;
    std::vector<BYTE> pending_;
    ULONGLONG pendingStart_ = 0;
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

HRESULT FileStream_SetReadCache(IStream* stream, BOOL fOn)
{
    return stream ? ours(stream)->setReadCache(fOn) : E_INVALIDARG;
}

HRESULT FileStream_ReadAt(IStream* stream, ULONGLONG position, void* buffer, ULONG bytes, ULONG* got)
{
    if (!stream || !buffer || !got)
        return E_INVALIDARG;
    return ours(stream)->readAt(position, buffer, bytes, got) ? S_OK : STG_E_READFAULT;
}

HRESULT FileStream_SetWriteCache(IStream* stream, BOOL fOn)
{
    return stream ? ours(stream)->setWriteCache(fOn) : E_INVALIDARG;
}

HRESULT FileStream_PrepareChunk(IStream* stream, HANDLE file, const GUID* id, const GUID* listType, ULONGLONG* start)
{
    if (!id || !start)
        return E_INVALIDARG;
    if (stream && ours(stream)->writing()) {
        static const GUID kList = YQRIFF64_GUID_LIST_INIT;
        return listType ? ours(stream)->writeHeader(kList, listType, start) : ours(stream)->writeHeader(*id, nullptr,
                                                                                                         start);
    }
    return listType ? riff64_PrepareList(file, *listType, start) : riff64_PrepareChunk(file, *id, start);
}

HRESULT FileStream_CompleteChunk(IStream* stream, HANDLE file, ULONGLONG start)
{
    if (stream && ours(stream)->writing())
        return ours(stream)->completeChunk(start);
    return riff64_CompleteChunk(file, start);
}

void FileStream_Uninit(IStream* stream)
{
    if (stream)
        stream->Release();
}
