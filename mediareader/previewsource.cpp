// previewsource.cpp - the preview's push source and its "Preview Stream" pin.
#include "talunk/dibcopy.h"
#include "talunk/dibfill.h"

#include "previewsource.h"

#include <uuids.h>
#include <new>

#include "darvixstate.h"

namespace darvix {

// {FD501041-8EBE-11CE-8183-00AA00577DA1}
const CLSID PreviewSource::kClassId = {0xFD501041, 0x8EBE, 0x11CE, {0x81, 0x83, 0x00, 0xAA, 0x00, 0x57, 0x7D, 0xA1}};

namespace {

LONG absHeight(const BITMAPINFOHEADER& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

LONGLONG durationOf(double fps) { return (LONGLONG)(10000000.0 / fps + 0.5); }

const GUID& subtypeOf(WORD bits)
{
    switch (bits) {
    case 1: return MEDIASUBTYPE_RGB1;
    case 4: return MEDIASUBTYPE_RGB4;
    case 8: return MEDIASUBTYPE_RGB8;
    case 16: return MEDIASUBTYPE_RGB555;
    case 32: return MEDIASUBTYPE_RGB32;
    default: return MEDIASUBTYPE_RGB24;
    }
}

}  // namespace

class PreviewSource::Pin : public dshow::SourceStream {
public:
    explicit Pin(PreviewSource* source) : dshow::SourceStream(source, L"Preview Stream"), source_(source) {}

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        talun::Lock lock(filter_->filterLock());
        if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video) || !mt.bFixedSizeSamples)
            return E_INVALIDARG;
        if (!IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
            return E_INVALIDARG;
        static const GUID* const kTaken[] = {&MEDIASUBTYPE_RGB8, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555,
                                             &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32};
        bool known = false;
        for (const GUID* g : kTaken)
            known = known || IsEqualGUID(mt.subtype, *g);
        const VIDEOINFOHEADER* vih = (const VIDEOINFOHEADER*)mt.pbFormat;
        if (!known || vih->bmiHeader.biBitCount != source_->out_.bmiHeader.biBitCount)
            return E_INVALIDARG;
        return S_OK;
    }

    HRESULT getMediaType(int position, AM_MEDIA_TYPE& mt) override
    {
        talun::Lock lock(filter_->filterLock());
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        const VIDEOINFO& out = source_->out_;
        if (!out.bmiHeader.biSize)
            return E_UNEXPECTED;
        ZeroMemory(&mt, sizeof mt);
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = subtypeOf(out.bmiHeader.biBitCount);
        mt.bFixedSizeSamples = TRUE;
        mt.bTemporalCompression = FALSE;
        mt.lSampleSize = out.bmiHeader.biSizeImage;
        mt.formattype = FORMAT_VideoInfo;
        mt.pbFormat = (BYTE*)CoTaskMemAlloc(sizeof out);
        if (!mt.pbFormat)
            return E_OUTOFMEMORY;
        memcpy(mt.pbFormat, &out, sizeof out);
        mt.cbFormat = sizeof out;
        return S_OK;
    }

    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override
    {
        {
            talun::Lock lock(filter_->filterLock());
            if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
                VIDEOINFO& out = source_->out_;
                const DWORD n = mt.cbFormat < sizeof out ? mt.cbFormat : (DWORD)sizeof out;
                memcpy(&out, mt.pbFormat, n);
                if (!out.bmiHeader.biSizeImage)
                    out.bmiHeader.biSizeImage = videoImageSize(&out.bmiHeader);
            }
        }
        return dshow::SourceStream::setMediaType(mt);
    }

    HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES&) override
    {
        talun::Lock lock(filter_->filterLock());
        ALLOCATOR_PROPERTIES want = {}, got = {};
        want.cBuffers = 1;
        want.cbBuffer = (long)source_->out_.bmiHeader.biSizeImage;
        want.cbAlign = 1;
        if (want.cbBuffer <= 0)
            return E_FAIL;
        HRESULT hr = allocator->SetProperties(&want, &got);
        if (FAILED(hr))
            return hr;
        return got.cbBuffer >= want.cbBuffer ? S_OK : E_FAIL;
    }

    HRESULT onThreadCreate() override
    {
        CoInitialize(nullptr);
        talun::Lock lock(pinLock_);
        streamTime_ = previousTime_ = 0;
        return S_OK;
    }
    HRESULT onThreadDestroy() override
    {
        {
            talun::Lock lock(pinLock_);
            streamTime_ = previousTime_ = 0;
        }
        CoUninitialize();
        return S_OK;
    }

    HRESULT fillBuffer(IMediaSample* sample) override;

    void restart()
    {
        talun::Lock lock(pinLock_);
        streamTime_ = previousTime_ = 0;
    }
    LONGLONG streamTime()
    {
        talun::Lock lock(pinLock_);
        return streamTime_;
    }
    // Later frames are chosen when the renderer reports them late.
    void late(REFERENCE_TIME lateness)
    {
        if (lateness <= 0)
            return;
        talun::Lock lock(pinLock_);
        streamTime_ += lateness;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out && IsEqualIID(riid, IID_IQualityControl)) {
            *out = static_cast<IQualityControl*>(&quality_);
            AddRef();
            return S_OK;
        }
        return dshow::SourceStream::QueryInterface(riid, out);
    }

private:
    struct QualitySink : IQualityControl {
        Pin* pin;
        explicit QualitySink(Pin* p) : pin(p) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return pin->QueryInterface(riid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return pin->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return pin->Release(); }
        HRESULT STDMETHODCALLTYPE Notify(IBaseFilter*, Quality q) override
        {
            pin->late(q.Late);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return S_OK; }
    };

    PreviewSource* source_;
    talun::CriticalSection pinLock_;
    LONGLONG streamTime_ = 0;
    LONGLONG previousTime_ = 0;
    QualitySink quality_{this};

    friend class PreviewSource;
};

HRESULT PreviewSource::Pin::fillBuffer(IMediaSample* sample)
{
    talun::Lock lock(pinLock_);
    PreviewSource& s = *source_;
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits)) || !bits)
        return E_FAIL;
    const long size = sample->GetSize();
    const LONGLONG frame = s.frameNowLocked(streamTime_);

    s.rates_[s.rateNext_] = streamTime_ == previousTime_ ? s.fps_ : 1.0 / ((double)(streamTime_ - previousTime_) * 1e-7);
    s.rateNext_ = (s.rateNext_ + 1) % 10;
    if (s.rateCount_ < 10)
        ++s.rateCount_;

    // The output format changes only while the graph is stopped, so the
    // stream thread reads it without the filter lock (which Stop holds
    // while it waits for this thread).
    const BITMAPINFOHEADER outHeader = s.out_.bmiHeader;
    const long needed = (long)outHeader.biSizeImage;
    if (needed <= 0 || size < needed)
        return E_FAIL;

    if (!s.callback_) {
        const YQRGBAFLOAT fill{0, 0, 1.0f, 1.0f};
        YqDibFillRect(&outHeader, bits, nullptr, nullptr, &fill, 3);
        sample->SetActualDataLength(size);
        return S_OK;
    }
    const DWORD* values = s.hasValues_ ? s.values_ : nullptr;
    HRESULT hr;
    if (!s.converting_) {
        hr = s.callback_(frame, s.user_, &outHeader, values, bits, &s.lastFrame_, 0);
    } else {
        hr = s.callback_(frame, s.user_, s.callerHeader_, values, s.convertBuffer_, &s.lastFrame_, 0);
        if (SUCCEEDED(hr))
            hr = YqDibCopy(&outHeader, bits, nullptr, nullptr, s.callerHeader_, s.convertBuffer_, nullptr, nullptr, 4);
    }
    if (FAILED(hr))
        ZeroMemory(bits, (size_t)size);
    previousTime_ = streamTime_;
    if (s.owner_ && s.owner_->anyOverlay())
        s.owner_->drawOverlays(&outHeader, bits);
    sample->SetActualDataLength(size);
    REFERENCE_TIME start = streamTime_, stop = streamTime_ + s.frameDuration_;
    sample->SetTime(&start, &stop);
    streamTime_ = stop;
    sample->SetSyncPoint(TRUE);
    if (s.still_ && s.owner_)
        s.owner_->queueCommand(5);
    return S_OK;
}

PreviewSource::PreviewSource() : dshow::BaseFilter(L"Preview Source", nullptr, kClassId), pin_(new (std::nothrow) Pin(this)) {}

PreviewSource* PreviewSource::create()
{
    PreviewSource* s = new (std::nothrow) PreviewSource();
    if (!s)
        return nullptr;
    if (!s->pin_) {
        delete s;
        return nullptr;
    }
    s->NonDelegatingAddRef();
    return s;
}

PreviewSource::~PreviewSource()
{
    if (pin_)
        pin_->inactive();
    delete pin_;
    freeConversion();
    if (clock_)
        clock_->Release();
    if (clockMutex_)
        CloseHandle(clockMutex_);
}

dshow::BasePin* PreviewSource::pin(int index) { return index == 0 ? pin_ : nullptr; }

void PreviewSource::freeConversion()
{
    freeBlock(callerHeader_);
    freeBlock(convertBuffer_);
    callerHeader_ = nullptr;
    convertBuffer_ = nullptr;
    convertSize_ = 0;
    converting_ = false;
}

HRESULT PreviewSource::setFormat(const BITMAPINFOHEADER* h, const DWORD* values, double fps)
{
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 || !(fps > 0))
        return E_INVALIDARG;
    if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS)
        return E_INVALIDARG;
    const LONG height = absHeight(*h);
    // Pictures whose rows or frames do not fit 32 bits are refused.
    if ((ULONGLONG)h->biWidth * 32 > 0x7FFFFFFF || (ULONGLONG)h->biWidth * 4 * (ULONGLONG)height > 0x7FFFFFFF)
        return E_INVALIDARG;
    talun::Lock lock(filterLock());
    freeConversion();
    ZeroMemory(&out_, sizeof out_);
    fps_ = fps;
    frameDuration_ = durationOf(fps);
    out_.AvgTimePerFrame = frameDuration_;
    const DWORD headerSize = videoHeaderSize(h);
    const WORD bits = h->biBitCount;
    if (bits == 8 || bits == 24 || bits == 32) {
        const DWORD room = sizeof out_ - offsetof(VIDEOINFO, bmiHeader);
        memcpy(&out_.bmiHeader, h, headerSize < room ? headerSize : room);
        out_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        out_.bmiHeader.biSizeImage = videoImageSize(h);
    } else {
        callerHeader_ = (BITMAPINFOHEADER*)copyBlock(h, headerSize);
        convertSize_ = videoImageSize(h);
        convertBuffer_ = convertSize_ ? (BYTE*)allocBlock(convertSize_) : nullptr;
        if (!callerHeader_ || !convertBuffer_) {
            freeConversion();
            return E_OUTOFMEMORY;
        }
        if (!callerHeader_->biSizeImage)
            callerHeader_->biSizeImage = convertSize_;
        out_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        out_.bmiHeader.biWidth = h->biWidth;
        out_.bmiHeader.biHeight = h->biHeight;
        out_.bmiHeader.biPlanes = 1;
        out_.bmiHeader.biBitCount = 32;
        out_.bmiHeader.biCompression = BI_RGB;
        out_.bmiHeader.biSizeImage = (DWORD)height * ((((DWORD)h->biWidth * 32 + 31) & ~31u) / 8);
        converting_ = true;
    }
    hasValues_ = values != nullptr;
    if (values)
        memcpy(values_, values, sizeof values_);
    return S_OK;
}

void PreviewSource::setFrameRate(double fps)
{
    if (!(fps > 0))
        return;
    talun::Lock lock(filterLock());
    fps_ = fps;
    frameDuration_ = durationOf(fps);
    out_.AvgTimePerFrame = frameDuration_;
}

void PreviewSource::setPosition(LONGLONG time)
{
    position_ = time;
    pin_->restart();
}

HANDLE PreviewSource::clockMutex()
{
    if (!clockMutex_)
        clockMutex_ = CreateMutexW(nullptr, FALSE, nullptr);
    return clockMutex_;
}

HRESULT PreviewSource::replaceClock(IClock* clock)
{
    HANDLE m = clockMutex();
    if (!m)
        return E_FAIL;
    WaitForSingleObject(m, INFINITE);
    if (clock)
        clock->AddRef();
    if (clock_)
        clock_->Release();
    clock_ = clock;
    ReleaseMutex(m);
    return S_OK;
}

LONGLONG PreviewSource::frameNowLocked(LONGLONG streamTime)
{
    LONGLONG t = 0;
    bool fromClock = false;
    if (clockMutex_ && clock_) {
        WaitForSingleObject(clockMutex_, INFINITE);
        if (clock_) {
            INT64 now = 0;
            if (SUCCEEDED(clock_->GetTime(&now))) {
                t = now;
                fromClock = true;
            }
        }
        ReleaseMutex(clockMutex_);
    }
    if (!fromClock)
        t = still_ ? position_ : position_ + streamTime;
    return (LONGLONG)((double)t * 0.0000001 * fps_ + 0.00001);
}

LONGLONG PreviewSource::frameNow() { return frameNowLocked(pin_->streamTime()); }

double PreviewSource::measuredRate()
{
    talun::Lock lock(pin_->pinLock_);
    if (!rateCount_)
        return fps_;
    double sum = 0;
    for (int i = 0; i < rateCount_; ++i)
        sum += rates_[i];
    return sum / rateCount_;
}

}  // namespace darvix
