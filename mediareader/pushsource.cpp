// pushsource.cpp - the push source for writing.
#include "pushsource.h"

#include <uuids.h>
#include <new>

#include "darvixstate.h"

namespace darvix {

// Feeds a caller's audio or video buffers into a filter graph, one at a time. MiniSource holds the
// format and the current buffer, and the stream thread of its pin moves that buffer into samples.
// The caller sets a format before the pin connects, because the pin offers a type built from it.
// writeData then copies the buffer, signals dataAvailable_ and waits; fillBuffer cuts the copy
// into samples and reports it consumed on the call after the last piece. Setting stop_ wakes both
// sides.
class MiniSource::Pin : public dshow::SourceStream {
public:
    explicit Pin(MiniSource* source) : dshow::SourceStream(source, L"YQ Mini Audio Source"), source_(source) {}

    // Puts the events and byte counts into the state of an empty source before the base class is
    // called. stop_ is set outside a run, and left set it would end fillBuffer at its first wait.
    HRESULT active() override
    {
        MiniSource& s = *source_;
        {
            talun::Lock lock(s.streamLock_);
            if (WaitForSingleObject(s.dataAvailable_, 0) == WAIT_OBJECT_0)
                s.pending_ = 0;  // a buffer of the last run is dropped
            ResetEvent(s.stop_);
            ResetEvent(s.dataAvailable_);
            SetEvent(s.bufferFree_);
            s.carried_ = 0;
        }
        return dshow::SourceStream::active();
    }
    HRESULT inactive() override
    {
        // stop_ is set before the base class is called, because the stream thread may be in
        // fillBuffer's wait, which has no timeout and ends only on data or stop.
        SetEvent(source_->stop_);
        return dshow::SourceStream::inactive();
    }

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        talun::Lock lock(filter_->filterLock());
        const bool audio = IsEqualGUID(mt.majortype, MEDIATYPE_Audio);
        const bool video = IsEqualGUID(mt.majortype, MEDIATYPE_Video);
        // Sixteen bytes reach to the end of wBitsPerSample, the last wave field read below, so a
        // PCM format without cbSize passes.
        if ((!audio && !video) || !mt.pbFormat || mt.cbFormat < 16 || mt.bTemporalCompression)
            return E_INVALIDARG;
        if (audio) {
            const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)mt.pbFormat;
            // An extensible format has a tag of its own and is refused; audio_ has room for a
            // plain 18-byte WAVEFORMATEX only. The subtype is not looked at, as getMediaType
            // offers GUID_NULL for audio.
            const bool ok = (wfx->wFormatTag == WAVE_FORMAT_PCM && (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16)) ||
                            (wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx->wBitsPerSample == 32);
            return ok ? S_OK : E_INVALIDARG;
        }
        if (!IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || mt.cbFormat < sizeof(VIDEOINFOHEADER) ||
            !mt.bFixedSizeSamples)
            return E_INVALIDARG;
        const VIDEOINFOHEADER* vih = (const VIDEOINFOHEADER*)mt.pbFormat;
        if (vih->bmiHeader.biBitCount != source_->video_.bmiHeader.biBitCount)
            return E_INVALIDARG;
        static const GUID* const kTaken[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB555,
                                             &MEDIASUBTYPE_RGB8,  &MEDIASUBTYPE_RGB4,  &MEDIASUBTYPE_RGB1};
        for (const GUID* g : kTaken)
            if (IsEqualGUID(mt.subtype, *g))
                return S_OK;
        return E_INVALIDARG;
    }

    // Offers a single type, at position 0, built from the format the caller set. Until
    // setAudioFormat or setVideoFormat has run, kind_ matches neither case and there is nothing to
    // connect with.
    HRESULT getMediaType(int position, AM_MEDIA_TYPE& mt) override
    {
        talun::Lock lock(filter_->filterLock());
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        MiniSource& s = *source_;
        ZeroMemory(&mt, sizeof mt);
        const BYTE* format;
        DWORD size;
        if (s.kind_ == DARVIX_KIND_AUDIO) {
            mt.majortype = MEDIATYPE_Audio;
            mt.subtype = GUID_NULL;
            mt.formattype = FORMAT_WaveFormatEx;
            const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)s.audio_;
            mt.lSampleSize = wfx->nBlockAlign;
            mt.bFixedSizeSamples = TRUE;
            format = s.audio_;
            size = sizeof s.audio_;
        } else if (s.kind_ == DARVIX_KIND_VIDEO) {
            mt.majortype = MEDIATYPE_Video;
            switch (s.video_.bmiHeader.biBitCount) {
            case 1: mt.subtype = MEDIASUBTYPE_RGB1; break;
            case 4: mt.subtype = MEDIASUBTYPE_RGB4; break;
            case 8: mt.subtype = MEDIASUBTYPE_RGB8; break;
            // Uncompressed 16-bit bitmaps are laid out 5-5-5 unless their header carries colour
            // masks.
            case 16: mt.subtype = MEDIASUBTYPE_RGB555; break;
            case 32: mt.subtype = MEDIASUBTYPE_RGB32; break;
            default: mt.subtype = MEDIASUBTYPE_RGB24; break;
            }
            mt.formattype = FORMAT_VideoInfo;
            mt.bFixedSizeSamples = TRUE;
            mt.lSampleSize = videoImageSize(&s.video_.bmiHeader);
            format = (const BYTE*)&s.video_;
            size = sizeof s.video_;
        } else {
            return E_INVALIDARG;
        }
        // The block comes from CoTaskMemAlloc because the receiver of a media type frees pbFormat
        // with CoTaskMemFree.
        mt.pbFormat = (BYTE*)CoTaskMemAlloc(size);
        if (!mt.pbFormat)
            return E_OUTOFMEMORY;
        memcpy(mt.pbFormat, format, size);
        mt.cbFormat = size;
        return S_OK;
    }

    // Copies the agreed format back into the source, cut to what the field can hold, so that
    // buffer sizes and time stamps follow what the peer accepted. kind_ stays as the setter left
    // it.
    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override
    {
        talun::Lock lock(filter_->filterLock());
        MiniSource& s = *source_;
        if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat) {
            const DWORD n = mt.cbFormat < sizeof s.video_ ? mt.cbFormat : (DWORD)sizeof s.video_;
            memcpy(&s.video_, mt.pbFormat, n);
        } else if (IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) && mt.pbFormat) {
            const DWORD n = mt.cbFormat < sizeof s.audio_ ? mt.cbFormat : (DWORD)sizeof s.audio_;
            memcpy(s.audio_, mt.pbFormat, n);
        }
        HRESULT hr = dshow::SourceStream::setMediaType(mt);
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES&) override
    {
        talun::Lock lock(filter_->filterLock());
        MiniSource& s = *source_;
        ALLOCATOR_PROPERTIES want = {}, got = {};
        want.cBuffers = 2;
        // A video sample has to hold a whole picture. Audio asks for a fixed size, and fillBuffer
        // spreads longer buffers over several samples.
        want.cbBuffer = s.kind_ == DARVIX_KIND_VIDEO ? (long)videoImageSize(&s.video_.bmiHeader) : 16384;
        want.cbAlign = 1;
        if (want.cbBuffer <= 0)
            return E_FAIL;
        HRESULT hr = allocator->SetProperties(&want, &got);
        if (FAILED(hr))
            return hr;
        // An allocator may settle on other numbers than those asked for: a single buffer will do,
        // a smaller one will not.
        return got.cbBuffer >= want.cbBuffer && got.cBuffers >= 1 ? S_OK : E_FAIL;
    }

    HRESULT onThreadCreate() override
    {
        talun::Lock lock(source_->streamLock_);
        time_ = 0;
        return S_OK;
    }

    HRESULT fillBuffer(IMediaSample* sample) override
    {
        MiniSource& s = *source_;
        // Delivery happens between two calls, so bufferFree_ found set on entry means the pieces
        // handed out earlier are gone and writeData may return. The event is manual-reset, so this
        // poll leaves it set for the next writer.
        if (WaitForSingleObject(s.bufferFree_, 0) == WAIT_OBJECT_0)
            SetEvent(s.consumed_);  // the last buffer has gone downstream
        const HANDLE waits[2] = {s.dataAvailable_, s.stop_};
        // With both events set the wait reports the lower index, so a buffer already handed over
        // is taken before the stop is noticed.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ResetEvent(s.dataAvailable_);
            SetEvent(s.bufferFree_);
            sample->SetActualDataLength(0);
            return S_FALSE;
        }
        talun::Lock lock(s.streamLock_);
        BYTE* out = nullptr;
        sample->GetPointer(&out);
        const DWORD room = (DWORD)sample->GetSize();
        DWORD copied = 0;
        const bool fromCarry = s.carried_ > 0;
        BYTE* from = fromCarry ? s.carry_ : s.data_;
        const DWORD available = fromCarry ? s.carried_ : s.pending_;
        if (out && from && available) {
            // A buffer larger than the sample is cut. With 16384-byte samples, 40000 bytes go out
            // as 16384 from data_, with 23616 kept in carry_, then 16384 from carry_, with 7232
            // moved to its front, then the last 7232.
            if (room < available) {
                memcpy(out, from, room);
                copied = room;
                const DWORD rest = available - room;
                if (fromCarry) {
                    memmove(s.carry_, s.carry_ + room, rest);
                } else {
                    if (s.carryCapacity_ < rest) {
                        freeBlock(s.carry_);
                        s.carry_ = (BYTE*)allocBlock(rest);
                        s.carryCapacity_ = s.carry_ ? rest : 0;
                    }
                    if (s.carry_)
                        memcpy(s.carry_, from + room, rest);
                }
                s.carried_ = s.carry_ ? rest : 0;
            } else {
                memcpy(out, from, available);
                copied = available;
                s.carried_ = 0;
            }
            // What did not fit is in carry_ by now, so data_ is read in one pass only.
            if (!fromCarry)
                s.pending_ = 0;
        }
        // While a rest is carried, dataAvailable_ stays set and the next call passes its wait
        // without a new write.
        if (!s.pending_ && !s.carried_) {
            ResetEvent(s.dataAvailable_);
            SetEvent(s.bufferFree_);
        }
        sample->SetActualDataLength((long)copied);
        REFERENCE_TIME start = time_;
        if (s.kind_ == DARVIX_KIND_AUDIO) {
            const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)s.audio_;
            const LONGLONG perSecond = (LONGLONG)(wfx->wBitsPerSample / 8) * wfx->nChannels * wfx->nSamplesPerSec;
            // The length is worked out in whole milliseconds and then scaled to 100-ns units:
            // 19200 bytes at 192000 bytes per second are 100 ms, or 1000000. A format with a zero
            // rate would divide by zero, so the stamp then stands still.
            if (perSecond > 0)
                time_ += (LONGLONG)copied * 1000 / perSecond * 10000;
        } else {
            time_ += s.video_.AvgTimePerFrame;
        }
        REFERENCE_TIME stop = time_;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out && IsEqualIID(riid, IID_IQualityControl)) {
            *out = static_cast<IQualityControl*>(&quality_);
            // quality_ is a part of the pin and forwards its reference calls there, so the
            // reference is counted on the pin.
            AddRef();
            return S_OK;
        }
        return dshow::SourceStream::QueryInterface(riid, out);
    }

private:
    // Quality notices are not acted on.
    struct QualitySink : IQualityControl {
        Pin* pin;
        explicit QualitySink(Pin* p) : pin(p) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return pin->QueryInterface(riid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return pin->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return pin->Release(); }
        HRESULT STDMETHODCALLTYPE Notify(IBaseFilter*, Quality) override { return S_FALSE; }
        HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return S_OK; }
    };
    MiniSource* source_;
    REFERENCE_TIME time_ = 0;
    QualitySink quality_{this};
};

// The events are manual-reset, so a wait changes nothing and the code resets them itself.
// bufferFree_ starts set because no buffer is held; stop_ starts set so that a write before the
// first run fails and does not wait for a thread that is not there.
MiniSource::MiniSource()
    : dshow::BaseFilter(L"YQ Mini Audio Source", nullptr, CLSID_YqMiniAudioSource),
      dataAvailable_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      bufferFree_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      stop_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),  // set while not streaming
      consumed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      pin_(new Pin(this))
{
}

// Returns a source with one reference for the caller, or null when memory or one of the four
// events cannot be had.
MiniSource* MiniSource::create()
{
    MiniSource* s = new (std::nothrow) MiniSource();
    if (!s)
        return nullptr;
    if (!s->dataAvailable_ || !s->bufferFree_ || !s->stop_ || !s->consumed_) {
        delete s;
        return nullptr;
    }
    s->NonDelegatingAddRef();
    return s;
}

MiniSource::~MiniSource()
{
    if (stop_)
        SetEvent(stop_);
    // The stream thread ends while the pin is whole.
    if (pin_)
        pin_->inactive();
    // The pin goes before the buffers and the events, since its thread uses both.
    delete pin_;
    freeBlock(data_);
    freeBlock(carry_);
    for (HANDLE h : {dataAvailable_, bufferFree_, stop_, consumed_})
        if (h)
            CloseHandle(h);
}

HRESULT STDMETHODCALLTYPE MiniSource::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    // The class id serves as an interface id, by which DarvixWriteData finds this object behind an
    // end filter. The pointer handed out is an IBaseFilter and must be cast back through that
    // type.
    if (IsEqualIID(riid, CLSID_YqMiniAudioSource)) {
        *out = static_cast<IBaseFilter*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    return dshow::BaseFilter::NonDelegatingQueryInterface(riid, out);
}

dshow::BasePin* MiniSource::pin(int index) { return index == 0 ? pin_ : nullptr; }

HRESULT MiniSource::setAudioFormat(const WAVEFORMATEX* wfx)
{
    if (!wfx)
        return E_INVALIDARG;
    talun::Lock lock(filterLock());
    ZeroMemory(audio_, sizeof audio_);
    memcpy(audio_, wfx, waveFormatSize(wfx) < sizeof audio_ ? waveFormatSize(wfx) : sizeof audio_);
    if (waveFormatSize(wfx) == 16)
        ((WAVEFORMATEX*)audio_)->cbSize = 0;
    kind_ = DARVIX_KIND_AUDIO;
    return S_OK;
}

HRESULT MiniSource::setVideoFormat(const BITMAPINFOHEADER* bih, double framesPerSecond)
{
    // Written as a negation so that a rate that is not a number is refused along with zero and
    // negative ones.
    if (!bih || !(framesPerSecond > 0))
        return E_INVALIDARG;
    talun::Lock lock(filterLock());
    ZeroMemory(&video_, sizeof video_);
    // Rounded to the nearest 100 ns: 15 frames per second give 666667.
    video_.AvgTimePerFrame = (REFERENCE_TIME)(10000000.0 / framesPerSecond + 0.5);
    DWORD size = videoHeaderSize(bih);
    const DWORD room = sizeof video_ - offsetof(VIDEOINFO, bmiHeader);
    // The header may bring a colour table; the copy ends where VIDEOINFO ends.
    memcpy(&video_.bmiHeader, bih, size < room ? size : room);
    if (!video_.bmiHeader.biSizeImage)
        video_.bmiHeader.biSizeImage = videoImageSize(bih);
    // A negative height marks a top-down picture; the rectangles need the plain number of rows.
    const LONG height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    SetRect(&video_.rcSource, 0, 0, bih->biWidth, height);
    video_.rcTarget = video_.rcSource;
    video_.dwBitRate = (DWORD)((double)video_.bmiHeader.biSizeImage * 8 * framesPerSecond);
    kind_ = DARVIX_KIND_VIDEO;
    return S_OK;
}

// Copies the buffer, hands it to the stream thread and blocks until it has gone downstream or
// streaming stops. With bytes at 0 the buffer pointer is not read and an empty sample goes out.
HRESULT MiniSource::writeData(const BYTE* buffer, DWORD bytes)
{
    const HANDLE freeOrStop[2] = {bufferFree_, stop_};
    DWORD w = WaitForMultipleObjects(2, freeOrStop, FALSE, INFINITE);
    ResetEvent(bufferFree_);
    if (w == WAIT_OBJECT_0) {
        {
            talun::Lock lock(streamLock_);
            // The block only grows, so writes of equal size allocate once.
            if (dataCapacity_ < bytes) {
                freeBlock(data_);
                data_ = (BYTE*)allocBlock(bytes);
                dataCapacity_ = data_ ? bytes : 0;
            }
            if (!data_ && bytes) {
                // No buffer was handed over, so the event reset above is set again; otherwise the
                // next write would wait for a stop.
                SetEvent(bufferFree_);
                return E_OUTOFMEMORY;
            }
            if (bytes)
                memcpy(data_, buffer, bytes);
            pending_ = bytes;
        }
        // consumed_ may still be set from an earlier fillBuffer call and is cleared before the
        // data is announced. In the reverse order the stream thread's signal could be wiped out,
        // and this wait would last until a stop.
        ResetEvent(consumed_);
        SetEvent(dataAvailable_);
        const HANDLE consumedOrStop[2] = {consumed_, stop_};
        w = WaitForMultipleObjects(2, consumedOrStop, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0)
            return S_OK;
    }
    // After a stop the events are put back to "no buffer held", so a later write does not hang on
    // bufferFree_.
    SetEvent(bufferFree_);
    SetEvent(consumed_);
    ResetEvent(dataAvailable_);
    return E_FAIL;
}

}  // namespace darvix
