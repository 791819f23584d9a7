// datastream.cpp - reader objects over the streams of an open file: a thin
// layer over the filter's stream operations that keeps the stream handle,
// caches the format, serialises seek-and-read pairs and converts times to
// positions for filters that cannot seek by time.
#include "fileiostate.h"
#include "common/streamadapter.h"
#include "common/lock.h"
#include <new>

using namespace yqfileio;

namespace {

// A mutex held for a scope (a null mutex is not taken).
class MutexHold {
public:
    // The wait has no time limit. Windows lets the owning thread take the same mutex again, but
    // every wait then needs a release of its own, from that same thread.
    explicit MutexHold(HANDLE m) : m_(m) { if (m_) WaitForSingleObject(m_, INFINITE); }
    ~MutexHold() { if (m_) ReleaseMutex(m_); }
private:
    HANDLE m_;
};

// The common part of every stream object: the file, the filter's stream
// handle, the reference count, and the IStream operations.
template <class Iface>
class StreamObject : public talun::StreamAdapterOf<Iface> {
public:
    // Only the file handle is stored, without a reference, so the file has to stay open until the
    // stream object is gone. The interface id is held by reference and must outlive the object, as
    // the IID constants do.
    StreamObject(HYQFILE file, DWORD kind, REFIID kindIid)
        : talun::StreamAdapterOf<Iface>(1), file_(file), kind_(kind), kindIid_(kindIid) {}
    // Derived destructors have already freed their cached formats when this runs. A zero handle
    // means that attach was not called, as after a failed OpenStream, and there is nothing to
    // close.
    virtual ~StreamObject()
    {
        if (stream_)
            filter()->CloseStream(stream_);
    }

    // Hands the stream to the object, which closes it on destruction. An earlier handle would not
    // be closed, so this is to be called once.
    void attach(YQFILTERSTREAM stream) { stream_ = stream; }
    IYqFileFilter* filter() const { return file_->filter; }

    REFIID interfaceId() const override { return kindIid_; }
    // Every stream answers the stream and data stream ids beside its kind's.
    void* queryOther(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_IYqDataStream) ? static_cast<Iface*>(this)
                                                                                  : nullptr;
    }

    // Bytes are read through the kind's own operations.
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override
    {
        if (read)
            *read = 0;
        return E_INVALIDARG;
    }
    // The unit of the move follows the kind: audio and video move in the filter's own positions,
    // through Seek and SeekReport, and the other kinds move in bytes.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        if (!stream_)
            return E_INVALIDARG;
        LONGLONG pos = 0;
        HRESULT hr;
        if (kind_ == YQSTREAM_AUDIO)
            hr = filter()->Seek(stream_, move.QuadPart, origin, &pos);
        else if (kind_ == YQSTREAM_VIDEO)
            hr = filter()->SeekReport(stream_, move.QuadPart, origin, &pos);
        else
            hr = filter()->SeekBytes(stream_, move.QuadPart, origin, &pos);
        // The caller's position is written only after a seek that succeeded.
        if (SUCCEEDED(hr) && newPosition)
            newPosition->QuadPart = (ULONGLONG)pos;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE SeekStream(LONGLONG position, DWORD origin, LONGLONG* newPosition) override
    {
        if (!stream_)
            return E_INVALIDARG;
        // Unlike the IStream Seek above, video also goes through the filter's plain Seek here, and
        // the caller's pointer is handed on as it is, null included.
        if (kind_ == YQSTREAM_AUDIO || kind_ == YQSTREAM_VIDEO)
            return filter()->Seek(stream_, position, origin, newPosition);
        LONGLONG pos = 0;
        HRESULT hr = filter()->SeekBytes(stream_, position, origin, &pos);
        if (newPosition)
            *newPosition = pos;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQSTREAMINFO* info, DWORD flags) override
    {
        if (!stream_ || !info)
            return E_INVALIDARG;
        HRESULT hr = filter()->GetStreamInfo(stream_, info, flags);
        // The extension is added only to information that the filter did fill. Otherwise the
        // filter's own code is returned, so a success code other than S_OK reaches the caller.
        if (SUCCEEDED(hr)) {
            HRESULT ext = addDefaultExtension(info);
            if (FAILED(ext))
                return ext;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override { return YqFreeStreamInfo(info); }

protected:
    HYQFILE file_;
    YQFILTERSTREAM stream_ = 0;
    DWORD kind_;
    const IID& kindIid_;
};

class AudioStream : public StreamObject<IYqAudioDataStream> {
public:
    explicit AudioStream(HYQFILE file) : StreamObject(file, YQSTREAM_AUDIO, IID_IYqAudioDataStream) {}
    ~AudioStream() override
    {
        freeBlock(format_);
        freeBlock(extension_);
    }

    void STDMETHODCALLTYPE ReservedDestroy() override {}

    HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) override
    {
        LONGLONG n = 0;
        // Goes through a local so that a null pointer is accepted and the caller's value stays
        // unchanged on failure. QueryLength passes the pointer straight to the filter.
        HRESULT hr = QueryLength(&n);
        if (SUCCEEDED(hr) && frames)
            *frames = n;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE QueryLength(LONGLONG* frames) override
    {
        if (!stream_)
            return E_INVALIDARG;
        return filter()->GetLength(stream_, frames);
    }
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX** format, YQAUDIOEXTENSION** extension) override
    {
        HRESULT hr = loadFormat();
        if (FAILED(hr))
            return hr;
        // The caller gets the object's cached blocks, not copies. They must not be freed by the
        // caller and are gone once the stream object is destroyed.
        if (format)
            *format = format_;
        if (extension)
            *extension = extension_;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, LONG frames, LONG* read) override
    {
        if (read)
            *read = 0;
        if (!stream_)
            return E_INVALIDARG;
        return readFrames(buffer, frames, read);
    }
    HRESULT STDMETHODCALLTYPE ReadAt(LONGLONG position, void* buffer, LONG frames, LONG* read) override
    {
        if (read)
            *read = 0;
        if (!stream_)
            return E_INVALIDARG;
        // The seek and the read have to be one step: without the lock, a second ReadAt could move
        // the position between them and this caller would receive frames from elsewhere.
        talun::Lock hold(readLock_);
        HRESULT hr = filter()->Seek(stream_, position, YQSEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        return readFrames(buffer, frames, read);
    }
    HRESULT STDMETHODCALLTYPE ReadBuffer(void** data, LONG* count) override
    {
        if (data)
            *data = nullptr;
        if (count)
            *count = 0;
        if (!stream_)
            return E_INVALIDARG;
        void* p = nullptr;
        LONG n = 0;
        // A null buffer and a count of 0 let the filter supply a block of its own, whose address
        // comes back in p. The outputs are set by whether there is a block, not by the result
        // code.
        HRESULT hr = filter()->Read(stream_, &p, 0, &n);
        if (p) {
            if (data)
                *data = p;
            if (count)
                *count = n;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetRawDataInfo(LONGLONG* dataStart, LONGLONG* dataSize, HANDLE* file) override
    {
        if (!stream_)
            return E_INVALIDARG;
        return filter()->GetRawDataInfo(stream_, dataStart, dataSize, file);
    }
    HRESULT STDMETHODCALLTYPE SeekTime(LONGLONG time, DWORD origin, LONGLONG* newTime) override
    {
        if (!stream_)
            return E_INVALIDARG;
        // The filter is asked first; only when it fails is the time turned into a sample position,
        // for which the sample rate from the cached format is needed.
        HRESULT hr = filter()->SeekTime(stream_, time, origin, newTime);
        if (SUCCEEDED(hr))
            return hr;
        hr = loadFormat();
        if (FAILED(hr))
            return hr;
        const double rate = format_->nSamplesPerSec;
        // Times are in units of 100 ns: 15000000 is 1.5 s, which at 44100 samples per second gives
        // position 66150. The 0.5 rounds to the nearest sample.
        LONGLONG position = (LONGLONG)((double)time * 1e-7 * rate + 0.5);
        LONGLONG reached = 0;
        hr = filter()->Seek(stream_, position, origin, &reached);
        if (FAILED(hr))
            return hr;
        // The time is worked out from the position the filter reached, not from the one asked for,
        // so it can differ from the request. A rate of 0 reports time 0 rather than dividing by
        // it.
        if (newTime)
            *newTime = rate == 0 ? 0 : (LONGLONG)((double)reached / rate * 1e7 + 0.5);
        return hr;
    }

private:
    // Shared by Read and ReadAt, which have already cleared the count and checked the stream; the
    // count therefore stays 0 on every failure here.
    HRESULT readFrames(void* buffer, LONG frames, LONG* read)
    {
        LONG n = 0;
        HRESULT hr = filter()->Read(stream_, buffer, frames, &n);
        if (FAILED(hr))
            return hr;
        // A read that succeeds but yields no frames becomes an error code, so a caller's loop can
        // end on the result alone.
        if (n <= 0)
            return YQ_E_ENDOFDATA;
        if (read)
            *read = n;
        return hr;
    }

    HRESULT loadFormat()
    {
        // A cached format means that an earlier load was complete, because a load that fails
        // halfway clears format_ again.
        if (format_)
            return S_OK;
        if (!stream_)
            return E_INVALIDARG;
        YQSTREAMINFO info = {};
        HRESULT hr = filter()->GetStreamInfo(stream_, &info, 0);
        if (FAILED(hr))
            return hr;
        HRESULT result = S_OK;
        if (info.format) {
            format_ = (WAVEFORMATEX*)copyBlock(info.format, waveFormatSize((WAVEFORMATEX*)info.format));
            if (!format_)
                result = E_OUTOFMEMORY;
        } else {
            result = E_FAIL;
        }
        if (SUCCEEDED(result)) {
            extension_ = (YQAUDIOEXTENSION*)allocBlock(sizeof(YQAUDIOEXTENSION));
            if (extension_)
                extension_->size = sizeof(YQAUDIOEXTENSION);
            else
                result = E_OUTOFMEMORY;
        }
        // Freed only now because the format was copied out of this block. The filter's release
        // comes first, then the library's.
        filter()->FreeStreamInfo(&info);
        YqFreeStreamInfo(&info);
        // Without this, a format that was copied while its extension could not be allocated would
        // pass for a finished load, and GetFormat would hand out a null extension with a success
        // code.
        if (FAILED(result)) {
            freeBlock(format_);
            format_ = nullptr;
        }
        return result;
    }

    WAVEFORMATEX* format_ = nullptr;
    YQAUDIOEXTENSION* extension_ = nullptr;
    // Serialises the seek-and-read pairs of ReadAt among the object's
    // callers.  A critical section: taking it costs no call into the system
    // unless two threads meet, where a mutex costs two on every read.
    talun::CriticalSection readLock_;
};

class VideoStream : public StreamObject<IYqVideoDataStream> {
public:
    explicit VideoStream(HYQFILE file) : StreamObject(file, YQSTREAM_VIDEO, IID_IYqVideoDataStream)
    {
        // The two mutexes are separate so that a frame left locked by a caller does not stop other
        // threads from asking for the format. If creation fails the handle is null and the code
        // goes on without that lock.
        frameMutex_ = CreateMutexA(nullptr, FALSE, nullptr);
        formatMutex_ = CreateMutexA(nullptr, FALSE, nullptr);
    }
    ~VideoStream() override
    {
        freeBlock(format_);
        freeBlock(extension_);
        if (frameMutex_)
            CloseHandle(frameMutex_);
        if (formatMutex_)
            CloseHandle(formatMutex_);
    }

    void STDMETHODCALLTYPE ReservedDestroy() override {}

    HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) override
    {
        if (!stream_)
            return E_INVALIDARG;
        return filter()->GetLength(stream_, frames);
    }
    HRESULT STDMETHODCALLTYPE GetFormatSize(DWORD* size) override
    {
        // The result is not needed: a load that brought no format leaves format_ null, which the
        // next test turns into E_INVALIDARG.
        loadFormat();
        if (!format_ || !size)
            return E_INVALIDARG;
        *size = bitmapFormatSize(format_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImageSize(DWORD* size) override
    {
        loadFormat();
        if (!format_ || !size)
            return E_INVALIDARG;
        *size = format_->biSizeImage;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormat(BITMAPINFOHEADER** format, YQVIDEOEXTENSION** extension) override
    {
        HRESULT hr = loadFormat();
        if (FAILED(hr))
            return hr;
        // loadFormat can succeed without a format when the filter gives none, so the pointers are
        // tested here as well. Those handed out stay the object's property.
        if (!format_ || !extension_)
            return E_FAIL;
        if (format)
            *format = format_;
        if (extension)
            *extension = extension_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReadFrame(void** frame, DWORD* value, DWORD flags) override
    {
        return readFrame(false, 0, frame, value, flags);
    }
    HRESULT STDMETHODCALLTYPE ReadFrameAt(LONGLONG position, void** frame, DWORD* value, DWORD flags) override
    {
        return readFrame(true, position, frame, value, flags);
    }
    HRESULT STDMETHODCALLTYPE UnlockFrame(DWORD flag) override
    {
        // Ends the hold left by a read with flag bit 1. It has to come from the thread that read
        // the frame, since Windows refuses a release by a thread that does not own the mutex. A
        // flag of 0 does nothing.
        if (flag && frameMutex_)
            ReleaseMutex(frameMutex_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SeekTime(LONGLONG time, DWORD origin, LONGLONG* newTime) override
    {
        loadFormat();
        if (!stream_)
            return E_INVALIDARG;
        // No conversion by frame rate is tried here: if the filter cannot seek by time, its error
        // is the answer.
        return filter()->SeekTime(stream_, time, origin, newTime);
    }

private:
    // Seeks if asked, then reads one frame, all under the frame mutex. With bit 1 of flags set, a
    // successful read returns with the mutex still held, so that other threads cannot read over
    // the frame until UnlockFrame is called.
    HRESULT readFrame(bool seek, LONGLONG position, void** frame, DWORD* value, DWORD flags)
    {
        if (frame)
            *frame = nullptr;
        if (!stream_)
            return YQ_E_READ;
        // Taken by hand and not through MutexHold, because the hold may have to outlast this call.
        if (frameMutex_)
            WaitForSingleObject(frameMutex_, INFINITE);
        HRESULT hr = S_OK;
        if (seek)
            hr = filter()->Seek(stream_, position, YQSEEK_SET, nullptr);
        void* bits = nullptr;
        if (SUCCEEDED(hr)) {
            hr = filter()->ReadFrame(stream_, &bits, &lastValue_);
            // Success without a frame counts as a read error, so a caller that gets a success code
            // also gets a frame.
            if (SUCCEEDED(hr) && !bits)
                hr = YQ_E_READ;
        }
        // A failed read releases the mutex even when the caller asked to keep it, so UnlockFrame
        // must be called only after a success.
        if (FAILED(hr) || !(flags & 1)) {
            if (frameMutex_)
                ReleaseMutex(frameMutex_);
        }
        if (FAILED(hr))
            return hr;
        if (frame)
            *frame = bits;
        if (value)
            *value = lastValue_;
        return hr;
    }

    HRESULT loadFormat()
    {
        // Held for the whole load, so that two threads asking at once do not both fill the cache;
        // the second finds format_ set and returns.
        MutexHold hold(formatMutex_);
        if (format_)
            return S_OK;
        if (!stream_)
            return E_INVALIDARG;
        YQSTREAMINFO info = {};
        HRESULT hr = filter()->GetStreamInfo(stream_, &info, 0);
        if (FAILED(hr))
            return hr;
        HRESULT result = S_OK;
        if (info.format) {
            BITMAPINFOHEADER* bih = (BITMAPINFOHEADER*)info.format;
            format_ = (BITMAPINFOHEADER*)copyBlock(bih, bitmapFormatSize(bih));
            if (!format_)
                result = E_OUTOFMEMORY;
        }
        extension_ = (YQVIDEOEXTENSION*)allocBlock(sizeof(YQVIDEOEXTENSION));
        if (!extension_) {
            result = E_OUTOFMEMORY;
        } else if (info.extension && ((YQVIDEOEXTENSION*)info.extension)->cbSize >= sizeof(YQVIDEOEXTENSION)) {
            // Copied only when the filter's block states at least the full size, since a shorter
            // one would be read past its end. Otherwise only the frame rate is taken from the
            // stream information.
            memcpy(extension_, info.extension, sizeof(YQVIDEOEXTENSION));
        } else {
            extension_->dFPS = info.frameRate;
        }
        filter()->FreeStreamInfo(&info);
        YqFreeStreamInfo(&info);
        return result;
    }

    BITMAPINFOHEADER* format_ = nullptr;
    YQVIDEOEXTENSION* extension_ = nullptr;
    // Passed to the filter by address at each frame read, so it keeps the value of the previous
    // read until the filter changes it.
    DWORD lastValue_ = 0;
    HANDLE frameMutex_ = nullptr;
    HANDLE formatMutex_ = nullptr;
};

// Adds no operations of its own: seeking goes by bytes through the common part, and the IStream
// Read answers E_INVALIDARG. The text stream is built the same way.
class MidiStream : public StreamObject<IYqMidiDataStream> {
public:
    explicit MidiStream(HYQFILE file) : StreamObject(file, YQSTREAM_MIDI, IID_IYqMidiDataStream) {}
};

class TextStream : public StreamObject<IYqTextDataStream> {
public:
    explicit TextStream(HYQFILE file) : StreamObject(file, YQSTREAM_TEXT, IID_IYqTextDataStream) {}
};

template <class T>
HRESULT openObject(IYqDataStream** out, HYQFILE file, LONG index, DWORD mode, YQSTREAMINFO* wanted)
{
    // The object is made before the stream is opened, so running out of memory here leaves no open
    // filter stream behind.
    T* object = new (std::nothrow) T(file);
    if (!object)
        return E_OUTOFMEMORY;
    YQFILTERSTREAM stream = 0;
    HRESULT hr = file->filter->OpenStream(file->file, index, mode, wanted, &stream);
    if (FAILED(hr)) {
        // No stream is attached yet, so destroying the object does not call CloseStream. The
        // caller's pointer keeps the null that YqGetStream gave it.
        object->Release();
        return hr;
    }
    object->attach(stream);
    *out = object;
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqGetStream(IYqDataStream** stream, HYQFILE file, LONG index, DWORD mode,
                                   YQSTREAMINFO* wanted)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!file)
        return E_INVALIDARG;
    // The filter's answer for the index picks the class, and with it the interface the object
    // offers. A kind outside these four, whatever the filter returns for it, ends in YQ_E_CANTOPEN
    // with a null stream.
    switch (file->filter->GetStreamKind(file, index)) {
    case YQSTREAM_AUDIO: return openObject<AudioStream>(stream, file, index, mode, wanted);
    case YQSTREAM_VIDEO: return openObject<VideoStream>(stream, file, index, mode, wanted);
    case YQSTREAM_MIDI: return openObject<MidiStream>(stream, file, index, mode, wanted);
    case YQSTREAM_TEXT: return openObject<TextStream>(stream, file, index, mode, wanted);
    }
    return YQ_E_CANTOPEN;
}
