// minirenderer.cpp - the sample-grabbing renderer.
#include "minirenderer.h"

#include <uuids.h>
#include <new>

#include "darvixstate.h"

namespace darvix {
namespace {

#ifndef DARVIX_PRAVEX
const DWORD kSampleWaitMs = 2000;
#else
const DWORD kSampleWaitMs = 4000;
#endif

bool audioFormatTaken(const WAVEFORMATEX* wfx)
{
    return (wfx->wFormatTag == WAVE_FORMAT_PCM && (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16)) ||
           (wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx->wBitsPerSample == 32);
}

bool videoBitsTaken(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The uncompressed RGB subtype of a bit count (16 bits: RGB555).
const GUID* rgbSubtype(WORD bits)
{
    switch (bits) {
    case 1: return &MEDIASUBTYPE_RGB1;
    case 4: return &MEDIASUBTYPE_RGB4;
    case 8: return &MEDIASUBTYPE_RGB8;
    case 16: return &MEDIASUBTYPE_RGB555;
    case 24: return &MEDIASUBTYPE_RGB24;
    case 32: return &MEDIASUBTYPE_RGB32;
    default: return nullptr;
    }
}

}  // namespace

void MiniRenderer::Slot::release()
{
    if (sample)
        sample->Release();
    sample = nullptr;
    data = nullptr;
    remaining = consumed = 0;
}

MiniRenderer::MiniRenderer()
    : dshow::BaseRenderer(L"YQ Mini Renderer", nullptr, CLSID_YqMiniRenderer),
      dataReady_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopped_(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
}

MiniRenderer* MiniRenderer::create()
{
    MiniRenderer* r = new (std::nothrow) MiniRenderer();
    if (!r)
        return nullptr;
    if (!r->dataReady_ || !r->stopped_ || !r->renderEvent_ || !r->abortEvent_) {
        delete r;
        return nullptr;
    }
    r->NonDelegatingAddRef();
    return r;
}

MiniRenderer::~MiniRenderer()
{
    if (stopped_)
        SetEvent(stopped_);
    {
        talun::Lock lock(slotLock_);
        current_.release();
        spare_.release();
    }
    delete[] expected_;
    if (dataReady_)
        CloseHandle(dataReady_);
    if (stopped_)
        CloseHandle(stopped_);
}

HRESULT STDMETHODCALLTYPE MiniRenderer::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, CLSID_YqMiniRenderer)) {
        *out = static_cast<IBaseFilter*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    return dshow::BaseRenderer::NonDelegatingQueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE MiniRenderer::Pause()
{
    HRESULT hr = dshow::BaseRenderer::Pause();
    if (SUCCEEDED(hr)) {
        talun::Lock lock(slotLock_);
        endOfStream_ = false;
    }
    return hr;
}

HRESULT MiniRenderer::setExpectedFormat(DWORD kind, const void* format, DWORD size)
{
    bool ok = false;
    if (format && kind == DARVIX_KIND_AUDIO && size >= 16)
        ok = audioFormatTaken((const WAVEFORMATEX*)format);
    else if (format && kind == DARVIX_KIND_VIDEO && size >= sizeof(BITMAPINFOHEADER))
        ok = videoBitsTaken(((const BITMAPINFOHEADER*)format)->biBitCount);
    delete[] expected_;
    expected_ = nullptr;
    expectedKind_ = 0;
    expectedSize_ = 0;
    if (ok) {
        expected_ = new (std::nothrow) BYTE[size];
        if (expected_) {
            memcpy(expected_, format, size);
            expectedKind_ = kind;
            expectedSize_ = size;
        }
    }
    return S_OK;
}

HRESULT MiniRenderer::checkMediaType(const AM_MEDIA_TYPE& mt)
{
    const bool audio = IsEqualGUID(mt.majortype, MEDIATYPE_Audio);
    const bool video = IsEqualGUID(mt.majortype, MEDIATYPE_Video);
    if ((!audio && !video) || !mt.pbFormat || mt.cbFormat < 16)
        return E_INVALIDARG;
    if (audio) {
        if (mt.bTemporalCompression)
            return E_INVALIDARG;
        if (expectedKind_ == DARVIX_KIND_VIDEO || !IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx))
            return E_INVALIDARG;
        const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)mt.pbFormat;
        if (expectedKind_ == DARVIX_KIND_AUDIO) {
            const WAVEFORMATEX* want = (const WAVEFORMATEX*)expected_;
            return wfx->wFormatTag == want->wFormatTag && wfx->wBitsPerSample == want->wBitsPerSample ? S_OK
                                                                                                         : E_INVALIDARG;
        }
        return audioFormatTaken(wfx) ? S_OK : E_INVALIDARG;
    }
    // Video: the RGB subtypes are uncompressed whatever the type's temporal
    // flag says (splitters set it for any stream).
    if (expectedKind_ == DARVIX_KIND_AUDIO)
        return E_INVALIDARG;
    if (expectedKind_ == DARVIX_KIND_VIDEO) {
        const GUID* want = rgbSubtype(((const BITMAPINFOHEADER*)expected_)->biBitCount);
        return want && IsEqualGUID(mt.subtype, *want) ? S_OK : E_INVALIDARG;
    }
    static const GUID* const kTaken[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB555,
                                         &MEDIASUBTYPE_RGB8,  &MEDIASUBTYPE_RGB4,  &MEDIASUBTYPE_RGB1};
    for (const GUID* g : kTaken)
        if (IsEqualGUID(mt.subtype, *g))
            return S_OK;
    return E_INVALIDARG;
}

HRESULT MiniRenderer::setMediaType(const AM_MEDIA_TYPE& mt)
{
    blockAlign_ = 1;
    bytesPerSecond_ = 0;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Audio) && IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) &&
        mt.pbFormat && mt.cbFormat >= 16) {
        const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)mt.pbFormat;
        blockAlign_ = wfx->nBlockAlign ? wfx->nBlockAlign : 1;
        bytesPerSecond_ = wfx->nAvgBytesPerSec;
    }
    return S_OK;
}

bool MiniRenderer::scheduleSample(IMediaSample* sample)
{
    REFERENCE_TIME start, stop;
    if (!sample || FAILED(sampleTimes(sample, &start, &stop)))
        return false;
    talun::Lock lock(slotLock_);
    // The sample belongs to the stream as it is now: a seek or a flush
    // while it waits for the slot makes it stale.
    scheduledGeneration_ = generation_;
    if (!current_.data)
        setRenderEvent();
    return true;
}

HRESULT MiniRenderer::doRenderSample(IMediaSample* sample)
{
    const long length = sample->GetActualDataLength();
    if (length <= 0)
        return S_OK;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return S_OK;
    DWORD skip = 0;
    // Audio that starts before the segment (after a seek the upstream
    // starts at the block holding the position) is cut to the position.
    REFERENCE_TIME start, stop;
    if (bytesPerSecond_ && SUCCEEDED(sampleTimes(sample, &start, &stop)) && start < 0) {
        const LONGLONG early = (-start * (LONGLONG)bytesPerSecond_ + 5000000) / 10000000;
        skip = (DWORD)(early / blockAlign_ * blockAlign_);
        if (skip >= (DWORD)length)
            return S_OK;
    }
    const HANDLE waits[2] = {renderEvent_, abortEvent_};
    DWORD generation;
    {
        talun::Lock lock(slotLock_);
        generation = scheduledGeneration_;
    }
    for (;;) {
        {
            talun::Lock lock(slotLock_);
            // A flush or a seek while this sample waited: it is from before
            // them and goes.
            if (generation != generation_)
                return S_OK;
            if (!current_.data) {
                sample->AddRef();
                current_.sample = sample;
                current_.data = data + skip;
                current_.remaining = (DWORD)length - skip;
                current_.consumed = 0;
                SetEvent(dataReady_);
                return S_OK;
            }
        }
        // The slot is still full: wait until the reader empties it.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            return S_OK;
    }
}

HRESULT MiniRenderer::endOfStream()
{
    talun::Lock lock(slotLock_);
    endOfStream_ = true;
    SetEvent(dataReady_);
    return S_OK;
}

void MiniRenderer::dropSamples()
{
    talun::Lock lock(slotLock_);
    ++generation_;
    spare_.release();
    current_.release();
    ResetEvent(dataReady_);
}

void MiniRenderer::beginFlush()
{
    dropSamples();
    talun::Lock lock(slotLock_);
    endOfStream_ = false;
}

HRESULT MiniRenderer::onStartStreaming()
{
    talun::Lock lock(slotLock_);
    endOfStream_ = false;
    ResetEvent(stopped_);
    ResetEvent(dataReady_);
    return S_OK;
}

HRESULT MiniRenderer::onStopStreaming()
{
    dropSamples();
    talun::Lock lock(slotLock_);
    SetEvent(stopped_);
    ResetEvent(dataReady_);
    endOfStream_ = false;
    return S_OK;
}

DWORD MiniRenderer::waitForData()
{
    {
        talun::Lock lock(slotLock_);
        if (endOfStream_ || current_.remaining)
            return current_.remaining;
        setRenderEvent();
    }
    const HANDLE waits[2] = {dataReady_, stopped_};
    if (WaitForMultipleObjects(2, waits, FALSE, kSampleWaitMs) != WAIT_OBJECT_0)
        return 0;
    talun::Lock lock(slotLock_);
    return current_.remaining;
}

// Under the slot lock: copies from the current slot, releasing its sample
// once used up.
DWORD MiniRenderer::copyOut(BYTE* to, DWORD bytes)
{
    if (!current_.data)
        return 0;
    const DWORD n = bytes < current_.remaining ? bytes : current_.remaining;
    memcpy(to, current_.data + current_.consumed, n);
    current_.remaining -= n;
    current_.consumed += n;
    if (!current_.remaining) {
        current_.release();
        ResetEvent(dataReady_);
    }
    return n;
}

HRESULT MiniRenderer::readData(void* buffer, DWORD bytes, DWORD* read)
{
    DWORD got = 0;
    if (read)
        *read = 0;
    BYTE* to = (BYTE*)buffer;
    while (got < bytes) {
        bool ended;
        {
            talun::Lock lock(slotLock_);
            ended = endOfStream_;
            got += copyOut(to + got, bytes - got);
        }
        if (got >= bytes || ended)
            break;
        if (!waitForData())
            break;
    }
    if (read)
        *read = got;
    return S_OK;
}

void MiniRenderer::discardSamples() { dropSamples(); }

HRESULT MiniRenderer::getFrame(const void** bits, DWORD* size, LONGLONG* start, LONGLONG* stop)
{
    *bits = nullptr;
    if (size)
        *size = 0;
    {
        talun::Lock lock(slotLock_);
        spare_.release();
    }
    if (!waitForData())
        return E_FAIL;
    talun::Lock lock(slotLock_);
    if (!current_.data)
        return E_FAIL;
    *bits = current_.data;
    if (size)
        *size = current_.remaining;
    if (start && stop) {
        REFERENCE_TIME t0 = -1, t1 = -1;
        if (!current_.sample || FAILED(current_.sample->GetTime(&t0, &t1)))
            t0 = t1 = -1;
        *start = t0;
        *stop = t1;
    }
    // The sample stays held in the spare slot until the next frame.
    spare_ = current_;
    current_ = Slot();
    ResetEvent(dataReady_);
    return S_OK;
}

}  // namespace darvix
