// filterframe.cpp - the frame shared by the four filters.
#include "filterframe.h"

#include <cstring>

#include "controlset.h"
#include "filters.h"

namespace corv {

// --- notification slots -----------------------------------------------------

HRESULT ParamState::setNotify(HWND window, UINT id)
{
    // Only windows of this process receive the filter's messages.
    if (id != 0 && window) {
        DWORD pid = 0;
        if (!GetWindowThreadProcessId(window, &pid) || pid != GetCurrentProcessId())
            return E_INVALIDARG;
    }
    talun::Lock l(lock);
    Slot* slot = nullptr;
    Slot* empty = nullptr;
    for (Slot& s : slots) {
        if (s.window == window && window) {
            slot = &s;
            break;
        }
        if (!s.window)
            empty = &s;
    }
    if (!slot)
        slot = empty;
    if (!slot)
        return id ? E_OUTOFMEMORY : S_OK;
    slot->id = id;
    slot->window = id ? window : nullptr;
    return S_OK;
}

void ParamState::notify(WORD code)
{
    talun::Lock l(lock);
    for (Slot& s : slots) {
        if (!s.window)
            continue;
        if (IsWindow(s.window))
            PostMessageW(s.window, WM_COMMAND, MAKEWPARAM(WORD(s.id), code), 0);
        else
            s.window = nullptr;
    }
}

HWND ParamState::liveWindow()
{
    talun::Lock l(lock);
    for (Slot& s : slots) {
        if (!s.window)
            continue;
        if (IsWindow(s.window))
            return s.window;
        s.window = nullptr;
    }
    return nullptr;
}

// --- construction -------------------------------------------------------------

CorvFilter::CorvFilter(IUnknown* outer, REFCLSID clsid, REFCLSID page, REFIID paramIid)
    : TransInPlaceFilter(nullptr, outer, clsid), page_(page), paramIid_(paramIid)
{
    Controls_Init("YqCorv1");
}

CorvFilter::~CorvFilter()
{
    Controls_Term();
}

HRESULT STDMETHODCALLTYPE CorvFilter::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, paramIid_))
        return dshow::getInterface(paramInterface(), out);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return dshow::getInterface(static_cast<ISpecifyPropertyPages*>(this), out);
    if (IsEqualIID(riid, IID_IPersistStream))
        return dshow::getInterface(static_cast<IPersistStream*>(this), out);
    if (IsEqualIID(riid, IID_IYqPresetList))
        return dshow::getInterface(static_cast<IYqPresetList*>(this), out);
    if (IsEqualIID(riid, IID_IYqFloatProcess))
        return dshow::getInterface(static_cast<FloatProcessFace*>(this), out);
    return TransInPlaceFilter::NonDelegatingQueryInterface(riid, out);
}

// --- parameters ---------------------------------------------------------------

HRESULT CorvFilter::setRecord(const void* rec)
{
    if (!rec)
        return E_POINTER;
    talun::Lock l(params_.lock);
    std::memcpy(record(), rec, recordSize());
    params_.changed = true;
    params_.persistDirty = true;
    {
        talun::Lock nested(params_.lock);
        clampRecord(record());
    }
    return S_OK;
}

HRESULT CorvFilter::getRecord(void* rec)
{
    if (!rec)
        return E_POINTER;
    talun::Lock l(params_.lock);
    std::memcpy(rec, record(), recordSize());
    return S_OK;
}

HRESULT CorvFilter::getFormat(YqFilterFormat* out)
{
    if (!out)
        return E_POINTER;
    talun::Lock l(params_.lock);
    if (!params_.format)
        return VFW_E_NOT_CONNECTED;
    std::memset(out, 0, sizeof *out);
    out->wfx = *params_.format;
    return S_OK;
}

bool CorvFilter::takeParams()
{
    talun::Lock l(params_.lock);
    std::memcpy(processCopy(), record(), recordSize());
    bool was = params_.changed;
    params_.changed = false;
    return was;
}

HRESULT CorvFilter::refreshParams(int keepGain)
{
    bool was = takeParams();
    if (was || !params_.designed)
        return recompute(keepGain);
    return S_OK;
}

void CorvFilter::prepareBlock(int keepGain, bool fromProcess)
{
    if (!fromProcess) {
        bool was = takeParams();
        if (was || !params_.designed || !keepGain)
            recompute(keepGain);
    } else if (!params_.designed) {
        takeParams();
        recompute(keepGain);
    }
}

HRESULT CorvFilter::noTail(long& frames)
{
    frames = 0;
    params_.designed = false;
    return S_FALSE;
}

// --- formats and samples ------------------------------------------------------

namespace {

// The sample format's tag: PCM (1) or IEEE float (3), also when the format
// block is the extensible form carrying one of them; else the tag as it is.
WORD sampleTag(const AM_MEDIA_TYPE& mt)
{
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    if (wfx->wFormatTag != WAVE_FORMAT_EXTENSIBLE || mt.cbFormat < sizeof(WAVEFORMATEXTENSIBLE))
        return wfx->wFormatTag;
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mt.pbFormat);
    if (ext->Samples.wValidBitsPerSample != 0 && ext->Samples.wValidBitsPerSample != wfx->wBitsPerSample)
        return wfx->wFormatTag;
    if (IsEqualGUID(ext->SubFormat, MEDIASUBTYPE_PCM))
        return WAVE_FORMAT_PCM;
    if (IsEqualGUID(ext->SubFormat, MEDIASUBTYPE_IEEE_FLOAT))
        return WAVE_FORMAT_IEEE_FLOAT;
    return wfx->wFormatTag;
}

}  // namespace

HRESULT CorvFilter::checkInputType(const AM_MEDIA_TYPE& mt)
{
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio) || mt.bTemporalCompression)
        return E_INVALIDARG;
    if (!mt.pbFormat || mt.cbFormat < 16)
        return E_INVALIDARG;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    if (wfx->nChannels < 1 || wfx->nChannels > 2)
        return E_INVALIDARG;
    if (wfx->nSamplesPerSec < DWORD(kMinRate))
        return E_INVALIDARG;
    WORD tag = sampleTag(mt);
    if (tag == WAVE_FORMAT_PCM &&
        (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16 || wfx->wBitsPerSample == 32))
        return S_OK;
    if (tag == WAVE_FORMAT_IEEE_FLOAT && (wfx->wBitsPerSample == 32 || wfx->wBitsPerSample == 64))
        return S_OK;
    return E_INVALIDARG;
}

HRESULT CorvFilter::setMediaType(PIN_DIRECTION dir, const AM_MEDIA_TYPE& mt)
{
    const auto* in = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    {
        talun::Lock l(params_.lock);
        wfx_.wFormatTag = sampleTag(mt);
        wfx_.nChannels = in->nChannels;
        wfx_.nSamplesPerSec = in->nSamplesPerSec;
        wfx_.wBitsPerSample = in->wBitsPerSample;
        wfx_.nBlockAlign = WORD((wfx_.wBitsPerSample / 8) * wfx_.nChannels);
        wfx_.nAvgBytesPerSec = wfx_.nSamplesPerSec * wfx_.nBlockAlign;
        wfx_.cbSize = 0;
        params_.format = &wfx_;
    }
    params_.notify(dir == PINDIR_INPUT ? 0 : 1);
    return S_OK;
}

void CorvFilter::setFloatFormat(LONG ch, LONG r)
{
    talun::Lock l(params_.lock);
    wfx_.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    wfx_.nChannels = WORD(ch);
    wfx_.nSamplesPerSec = DWORD(r);
    wfx_.wBitsPerSample = 32;
    wfx_.nBlockAlign = WORD(4 * ch);
    wfx_.nAvgBytesPerSec = wfx_.nBlockAlign * wfx_.nSamplesPerSec;
    wfx_.cbSize = 0;
    params_.format = &wfx_;
}

HRESULT CorvFilter::transform(IMediaSample* sample)
{
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    long length = sample->GetActualDataLength();
    if (!params_.format || wfx_.nBlockAlign == 0 || length <= 0)
        return S_OK;
    long frames = length / wfx_.nBlockAlign;
    int continuity = sample->IsDiscontinuity() == S_OK ? 0 : 1;
    HRESULT hr = processBlock(data, frames, continuity, false, 0);
    sample->SetActualDataLength(frames * wfx_.nBlockAlign);
    return hr;
}

const dshow::FilterSetup* CorvFilter::setupData() { return filterSetup(classId()); }

// --- ISpecifyPropertyPages ------------------------------------------------------

HRESULT STDMETHODCALLTYPE CorvFilter::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = page_;
    pages->cElems = 1;
    return S_OK;
}

// --- IPersistStream --------------------------------------------------------------

namespace {
constexpr ULONG kHeaderSize = 20;
}

HRESULT CorvFilter::readExact(IStream* stream, void* buffer, ULONG size)
{
    ULONG got = 0;
    HRESULT hr = stream->Read(buffer, size, &got);
    if (FAILED(hr))
        return hr;
    return got == size ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CorvFilter::IsDirty()
{
    talun::Lock l(params_.lock);
    return params_.persistDirty ? S_OK : S_FALSE;
}

HRESULT CorvFilter::loadRecord(IStream* stream, ULONG size, const GUID& id)
{
    if (size != kHeaderSize + recordSize() || !IsEqualGUID(id, paramIid_))
        return E_FAIL;
    BYTE rec[128];
    HRESULT hr = readExact(stream, rec, recordSize());
    if (SUCCEEDED(hr))
        setRecord(rec);
    params_.notify(replacedCode());
    return hr;
}

HRESULT STDMETHODCALLTYPE CorvFilter::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    BYTE header[kHeaderSize];
    HRESULT hr = readExact(stream, header, kHeaderSize);
    if (FAILED(hr))
        return hr;
    ULONG size;
    GUID id;
    std::memcpy(&size, header, 4);
    std::memcpy(&id, header + 4, 16);
    return loadRecord(stream, size, id);
}

HRESULT STDMETHODCALLTYPE CorvFilter::Save(IStream* stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    BYTE buffer[kHeaderSize + 128];
    ULONG total = kHeaderSize + recordSize();
    std::memcpy(buffer, &total, 4);
    std::memcpy(buffer + 4, &paramIid_, 16);
    getRecord(buffer + kHeaderSize);
    ULONG written = 0;
    HRESULT hr = stream->Write(buffer, kHeaderSize, &written);
    if (SUCCEEDED(hr) && written != kHeaderSize)
        hr = STG_E_MEDIUMFULL;
    if (SUCCEEDED(hr)) {
        hr = stream->Write(buffer + kHeaderSize, recordSize(), &written);
        if (SUCCEEDED(hr) && written != recordSize())
            hr = STG_E_MEDIUMFULL;
    }
    if (SUCCEEDED(hr)) {
        talun::Lock l(params_.lock);
        params_.persistDirty = !clearDirty;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CorvFilter::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    size->QuadPart = kHeaderSize + recordSize();
    return S_OK;
}

// --- IYqPresetList ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CorvFilter::GetPresetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = presetCount();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CorvFilter::GetPresetName(LONG index, WCHAR* name, LONG length)
{
    if (index < 0 || index >= presetCount())
        return E_INVALIDARG;
    if (!name || length <= 0)
        return E_POINTER;
    WCHAR wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, presetName(index), -1, wide, 64);
    wide[63] = 0;
    lstrcpynW(name, wide, length);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CorvFilter::ApplyPreset(LONG index)
{
    if (index < 0 || index >= presetCount())
        return E_INVALIDARG;
    HRESULT hr = setRecord(presetRecord(index));
    if (hr == S_OK)
        params_.notify(replacedCode());
    return hr;
}

// --- IYqFloatProcess -------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CorvFilter::SetFormat(LONG ch, LONG r)
{
    if (ch < 1 || ch > kMaxChannels || r < kMinRate)
        return E_INVALIDARG;
    talun::Lock receive(receiveLock_);
    if (params_.streaming)
        stopStreaming();
    setFloatFormat(ch, r);
    return startStreaming();
}

HRESULT STDMETHODCALLTYPE CorvFilter::Process(float* buffer, LONG* frames, LONG tailOnly)
{
    if (!buffer || !frames)
        return E_POINTER;
    if (*frames < 0)
        return E_INVALIDARG;
    talun::Lock receive(receiveLock_);
    if (!params_.format)
        return VFW_E_NOT_CONNECTED;
    if (!params_.streaming || kind() != SampleKind::Float32)
        return VFW_E_WRONG_STATE;
    long n = *frames;
    HRESULT hr = processBlock(reinterpret_cast<BYTE*>(buffer), n, 1, true, tailOnly);
    *frames = n;
    return hr;
}

HRESULT STDMETHODCALLTYPE CorvFilter::GetTail(LONG, LONG* out)
{
    if (out)
        *out = 0;
    return S_FALSE;
}

HRESULT CorvFilter::floatStop()
{
    talun::Lock receive(receiveLock_);
    return stopStreaming();
}

HRESULT STDMETHODCALLTYPE CorvFilter::IsUnchanged()
{
    talun::Lock l(params_.lock);
    return params_.changed ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CorvFilter::UpdateParams(LONG force, double)
{
    talun::Lock receive(receiveLock_);
    bool was = takeParams();
    if (!was && !force)
        return S_FALSE;
    // Without a format there is nothing to derive yet; streaming starts
    // with a full recomputation.
    if (!params_.format || !params_.streaming) {
        params_.designed = false;
        return S_OK;
    }
    return recompute(force ? 0 : 1);
}

}  // namespace corv
