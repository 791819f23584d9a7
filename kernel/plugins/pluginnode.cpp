// pluginnode.cpp - one audio plug-in in the kernel's pretend filter graph:
// the "Source Proxy" output pin that feeds it, the "Input" sink pin that
// collects its output, the format search and conversions between the
// chain's format and the plug-in's, bypass, and the node's stream record.
#include <string.h>
#include "pluginhost.h"

namespace talunk::plugins {

namespace {

// ---- one-item enumerators ------------------------------------------------------

// An enumerator of at most one item; Item::hand(held, out) hands the item
// out (a copy or a new reference), false when it cannot.
template <class Iface, class Element, class Item> class OneItemEnum final : public ComObject<Iface> {
public:
    // Item::take gives the enumerator its own copy or reference, so it does not depend on the
    // caller's object. When there is nothing to hold, it is a valid, empty enumerator.
    explicit OneItemEnum(typename Item::Held held) : held_(Item::take(held)) {}
    ~OneItemEnum() override { Item::drop(held_); }
    REFIID interfaceId() const override { return Item::id(); }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Element** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        // The position moves only after the item was really handed out, so a failed copy can be
        // asked for again.
        if (count > 0 && held_ && pos_ < 1 && Item::hand(held_, &out[0])) {
            n = 1;
            ++pos_;
        }
        if (fetched)
            *fetched = n;
        // S_OK only when the full number was delivered. Next(3) on a fresh enumerator gives one
        // item, fetched = 1 and S_FALSE; the following Next(1) gives none.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        ULONG size = held_ ? 1 : 0;
        // Skipping past the end changes nothing: the first Skip(1) on a held item succeeds, a
        // second returns S_FALSE with the position still at 1.
        if (pos_ + count > size)
            return S_FALSE;
        pos_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Iface**) override { return E_NOTIMPL; }

private:
    typename Item::Held held_;
    ULONG pos_ = 0;
};

// A copy of one media type, handed out as copies.
struct TypeItem {
    using Held = AM_MEDIA_TYPE*;
    static Held take(const AM_MEDIA_TYPE* type) { return copyMediaType(type); }
    static void drop(Held type) { freeMediaType(type); }
    static REFIID id() { return IID_IEnumMediaTypes; }
    static bool hand(Held type, AM_MEDIA_TYPE** out)
    {
        *out = copyMediaType(type);
        return *out != nullptr;
    }
};

// One filter, handed out with a new reference.
struct FilterItem {
    using Held = IBaseFilter*;
    static Held take(IBaseFilter* filter)
    {
        if (filter)
            filter->AddRef();
        return filter;
    }
    static void drop(Held filter)
    {
        if (filter)
            filter->Release();
    }
    static REFIID id() { return IID_IEnumFilters; }
    static bool hand(Held filter, IBaseFilter** out)
    {
        // QueryInterface adds the reference that the receiver will release.
        return SUCCEEDED(filter->QueryInterface(IID_IBaseFilter, (void**)out));
    }
};

using MediaTypeEnum = OneItemEnum<IEnumMediaTypes, AM_MEDIA_TYPE, TypeItem>;
using FilterEnum = OneItemEnum<IEnumFilters, IBaseFilter, FilterItem>;

// Expects an object fresh from new, with null standing for a failed allocation. The temporary
// reference keeps it alive during QueryInterface; after the Release only the caller's new
// reference counts, and if the interface was refused the object is let go.
template <class T> HRESULT handOut(T* object, REFIID riid, void** out)
{
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

// The first pin of the plug-in in that direction, with a reference.
IPin* findPin(IBaseFilter* filter, PIN_DIRECTION want)
{
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    ULONG got = 0;
    // Each pin arrives with a reference. The match keeps it and passes it to the caller, the
    // others are released on the spot.
    while (!found && pins->Next(1, &pin, &got) == S_OK && got == 1) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == want)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

WAVEFORMATEX formatOrDefault(const AM_MEDIA_TYPE* type)
{
    const WAVEFORMATEX* f = waveFormatOf(type);
    if (f) {
        WAVEFORMATEX c{};
        // The first 16 bytes run up to and including wBitsPerSample. cbSize stays zero, so the
        // copy never claims extra format bytes it does not hold. A type without a wave format
        // falls back to 44100 Hz, 16-bit stereo PCM.
        memcpy(&c, f, 16);
        return c;
    }
    return makeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
}

// Takes ownership of value and frees what the slot held. When value comes from another slot, the
// caller must overwrite that slot afterwards, or two slots would own one type.
void replaceType(AM_MEDIA_TYPE*& slot, AM_MEDIA_TYPE* value)
{
    freeMediaType(slot);
    slot = value;
}

}  // namespace

// ---- the shared proxy state ------------------------------------------------------

ProxyBase::ProxyBase(PluginNode* node, PIN_DIRECTION direction) : node_(node), direction_(direction) {}

// Gives up the counted references and owned buffers. The pointer to the node is not counted and is
// left alone.
ProxyBase::~ProxyBase()
{
    if (connectedPin_)
        connectedPin_->Release();
    if (allocatorFace_)
        allocatorFace_->Release();
    if (allocator_)
        allocator_->Release();
    freeMediaType(ownType_);
    freeMediaType(altType_);
    freeMediaType(targetType_);
    delete[] scratch_;
}

// One object is both the filter and its only pin. The casts matter, as the two interfaces lie at
// different addresses within the object; IUnknown is always answered through IBaseFilter, which
// COM needs to compare identities.
HRESULT STDMETHODCALLTYPE ProxyBase::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) ||
        IsEqualIID(riid, IID_IPersist))
        *out = static_cast<IBaseFilter*>(this);
    else if (IsEqualIID(riid, IID_IPin))
        *out = static_cast<IPin*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ProxyBase::Release()
{
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    // Returns the local value, as the members are gone once the object has been deleted.
    return (ULONG)n;
}

HRESULT STDMETHODCALLTYPE ProxyBase::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = GUID_NULL;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ProxyBase::QueryDirection(PIN_DIRECTION* out)
{
    if (!out)
        return E_POINTER;
    *out = direction_;
    return S_OK;
}

// Drops the reference that the node has held since creation. A plug-in that still holds the pin
// keeps the object alive beyond this.
void ProxyBase::destroy()
{
    Release();
}

// The new reference is taken before the old one is dropped, so setting the same allocator again
// cannot destroy it in between. A null argument just clears the slot.
void ProxyBase::setAllocator(PoolAllocator* allocator)
{
    if (allocator)
        allocator->AddRef();
    if (allocator_)
        allocator_->Release();
    allocator_ = allocator;
}

// Takes over the caller's reference and adds none, so callers AddRef the pin first.
void ProxyBase::takeConnection(IPin* pin)
{
    if (connectedPin_)
        connectedPin_->Release();
    connectedPin_ = pin;
    connected_ = TRUE;
}

// Holds the allocator agreed on for the connection, apart from the pool allocator in allocator_
// that the proxy takes its own samples from.
void ProxyBase::setAllocatorFace(IMemAllocator* allocator)
{
    if (allocator)
        allocator->AddRef();
    if (allocatorFace_)
        allocatorFace_->Release();
    allocatorFace_ = allocator;
}

// Never fails: a type without a wave format yields a zeroed static format, whose zero block size
// convertSample refuses. The reference points into the type, so it is valid only until that type
// is replaced.
const WAVEFORMATEX& ProxyBase::formatOf(const AM_MEDIA_TYPE* type)
{
    static const WAVEFORMATEX none{};
    const WAVEFORMATEX* f = waveFormatOf(type);
    return f ? *f : none;
}

HRESULT ProxyBase::setMediaType(const AM_MEDIA_TYPE* type, PoolAllocator* allocator)
{
    // Copied before anything is changed, so running out of memory leaves the old state intact.
    // After that, the results of an earlier format search are dropped and the proxy is back to the
    // chain's format.
    AM_MEDIA_TYPE* copy = copyMediaType(type);
    if (type && !copy)
        return E_OUTOFMEMORY;
    replaceType(ownType_, copy);
    replaceType(altType_, nullptr);
    replaceType(targetType_, nullptr);
    convert_ = FALSE;
    setAllocator(allocator);
    return S_OK;
}

HRESULT ProxyBase::setBypass(BOOL bypass)
{
    bypass_ = bypass;
    return S_OK;
}

// One buffer that only grows and is reused between calls. Growing discards its contents and
// invalidates earlier pointers; if the allocation fails, the old buffer remains and null is
// returned.
BYTE* ProxyBase::scratchFor(SIZE_T bytes)
{
    if (bytes <= scratchSize_)
        return scratch_;
    BYTE* grown = new (std::nothrow) BYTE[bytes];
    if (!grown)
        return nullptr;
    delete[] scratch_;
    scratch_ = grown;
    scratchSize_ = bytes;
    return scratch_;
}

// Replaces the pool allocator by one whose buffers fit another format. If a pool is missing or
// refuses, the present allocator stays in use.
void ProxyBase::remakeAllocator(const WAVEFORMATEX& format)
{
    GraphHost* g = node_->graph_;
    if (!g || !g->bufferPool() || !format.nBlockAlign)
        return;
    const WAVEFORMATEX chain = formatOrDefault(g->graphType());
    ALLOCATOR_PROPERTIES p = allocator_ ? allocator_->current() : g->graphProps();
    // One chain buffer's frames in the new format: the rates only fall in the
    // format search, so the frames of the chain's format are the most needed.
    LONG frames = chain.nBlockAlign ? g->graphProps().cbBuffer / chain.nBlockAlign : 0;
    // With a chain buffer of 17640 bytes and 4 bytes per frame there are 4410 frames; stereo float
    // at 8 bytes per frame then needs 35280 bytes, 8-bit mono 4410. The other properties, such as
    // the buffer count, carry over.
    p.cbBuffer = frames * format.nBlockAlign;
    p.cbAlign = format.nBlockAlign;
    p.cbPrefix = 0;
    PoolAllocator* a = g->bufferPool()->createAllocator(g->graphFlags(), p);
    if (!a)
        return;
    setAllocator(a);
    // setAllocator took its own reference, so the one from creation is dropped here.
    a->Release();
}

// Copies data, discontinuity mark and media time into a sample from the proxy's own pool. The
// caller releases the result; null means no allocator, no readable source or no free sample. Data
// beyond the target buffer is cut off.
KernelSample* ProxyBase::copySample(IMediaSample* source)
{
    if (!allocator_)
        return nullptr;
    BYTE* src = nullptr;
    if (FAILED(source->GetPointer(&src)) || !src)
        return nullptr;
    KernelSample* dst = allocator_->take();
    if (!dst)
        return nullptr;
    LONG n = source->GetActualDataLength();
    if (n > dst->GetSize())
        n = dst->GetSize();
    if (n > 0)
        memcpy(dst->header()->data, src, (size_t)n);
    dst->SetActualDataLength(n > 0 ? n : 0);
    dst->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
    LONGLONG ms = 0, me = 0;
    if (SUCCEEDED(source->GetMediaTime(&ms, &me)))
        dst->SetMediaTime(&ms, &me);
    return dst;
}

// Converts in a fixed order: the rate first, then sample type and channels. The source is only
// read. The result belongs to the caller; on null the callers drop the sample.
KernelSample* ProxyBase::convertSample(IMediaSample* source, const WAVEFORMATEX& from, const WAVEFORMATEX& to)
{
    if (!allocator_ || !from.nBlockAlign || !to.nBlockAlign || !from.nSamplesPerSec)
        return nullptr;
    BYTE* src = nullptr;
    if (FAILED(source->GetPointer(&src)) || !src)
        return nullptr;
    KernelSample* out = allocator_->take();
    if (!out)
        return nullptr;
    BYTE* dst = out->header()->data;
    LONG cap = out->GetSize();
    LONG valid = source->GetActualDataLength();
    // Only whole frames count: 10 valid bytes at 4 bytes per frame make 2 frames.
    long frames = valid > 0 ? valid / from.nBlockAlign : 0;
    long maxFrames = cap / to.nBlockAlign;
    const BYTE* cur = src;
    WAVEFORMATEX curFmt = from;
    if (from.nSamplesPerSec != to.nSamplesPerSec && frames > 0) {
        // Two roundings, as the time of the buffer goes through 100-ns units.
        LONGLONG t = (LONGLONG)((long double)frames / from.nSamplesPerSec * 1e7L + 0.5L);
        // For 4410 frames going from 44100 to 22050 Hz, t is 1000000 units, or 0.1 s, and n is
        // 2205.
        long n = (long)((long double)t * 1e-7L * to.nSamplesPerSec + 0.5L);
        if (n > maxFrames)
            n = maxFrames;
        // A very short input can round to zero frames: one frame from 48000 to 8000 Hz gives t =
        // 208 and n = 0. That takes the same exit as a failed allocation.
        BYTE* tmp = n > 0 ? scratchFor((SIZE_T)n * from.nBlockAlign) : nullptr;
        if (!tmp) {
            out->Release();
            return nullptr;
        }
        YqAudio_Resample(&from, tmp, n, src, frames);
        cur = tmp;
        frames = n;
        // Resampling changed only the rate; sample type, channels and block size are still the
        // source's, and the next steps rely on curFmt saying so.
        curFmt.nSamplesPerSec = to.nSamplesPerSec;
        curFmt.nAvgBytesPerSec = curFmt.nSamplesPerSec * curFmt.nBlockAlign;
    }
    // Without a rate change nothing has been limited yet; this keeps the writes below inside the
    // output buffer.
    if (frames > maxFrames)
        frames = maxFrames;
    if (frames > 0) {
        if (curFmt.nChannels == to.nChannels) {
            YqAudio_Copy(&to, dst, &curFmt, cur, (DWORD)frames, 1.0f);
        } else if (to.nChannels > curFmt.nChannels) {
            // The sample type first, in the source's channels, then the channels in place.
            WAVEFORMATEX mid = makeFormat(to.wFormatTag, curFmt.nChannels, to.nSamplesPerSec, to.wBitsPerSample);
            // From 16-bit mono to float stereo, dst first receives 4-byte mono float frames and is
            // then widened to 8 bytes per frame. It is large enough throughout, as frames was
            // limited by the size of the final format.
            YqAudio_Copy(&mid, dst, &curFmt, cur, (DWORD)frames, 1.0f);
            YqAudio_ChannelChange(dst, to.nChannels, dst, &mid, (DWORD)frames);
        } else {
            // The channels first, in the source's sample type, then the sample type.
            WAVEFORMATEX mid = makeFormat(curFmt.wFormatTag, to.nChannels, curFmt.nSamplesPerSec,
                                          curFmt.wBitsPerSample);
            // After resampling, cur already lies in the scratch buffer and is reduced in place.
            // Asking for scratch again could reallocate the buffer and free the data still to be
            // read. Otherwise the source must stay untouched, so scratch takes the result.
            BYTE* tmp = cur == src ? scratchFor((SIZE_T)frames * mid.nBlockAlign) : const_cast<BYTE*>(cur);
            if (!tmp) {
                out->Release();
                return nullptr;
            }
            YqAudio_ChannelChange(tmp, to.nChannels, cur, &curFmt, (DWORD)frames);
            YqAudio_Copy(&to, dst, &mid, tmp, (DWORD)frames, 1.0f);
        }
    }
    out->SetActualDataLength(frames > 0 ? (LONG)(frames * to.nBlockAlign) : 0);
    out->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
    LONGLONG ms = 0, me = 0;
    if (SUCCEEDED(source->GetMediaTime(&ms, &me)))
        out->SetMediaTime(&ms, &me);
    return out;
}

// ---- the sink ------------------------------------------------------------------------

SinkProxy::SinkProxy(PluginNode* node) : ProxyBase(node, PINDIR_INPUT) {}

SinkProxy::~SinkProxy()
{
    if (pluginOutput_)
        pluginOutput_->Release();
    if (rememberedAllocator_)
        rememberedAllocator_->Release();
    freeMediaType(rememberedType_);
}

HRESULT STDMETHODCALLTYPE SinkProxy::QueryInterface(REFIID riid, void** out)
{
    if (out && IsEqualIID(riid, IID_IMemInputPin)) {
        *out = static_cast<IMemInputPin*>(this);
        AddRef();
        return S_OK;
    }
    return ProxyBase::QueryInterface(riid, out);
}

// unlink comes first because it writes to the next plug-in's source proxy, held by a plain
// pointer; that neighbour must still exist at this point.
void SinkProxy::destroy()
{
    unlink();
    Disconnect();
    Release();
}

// Also forgets that connectOutput swapped the formats, so a new chain format starts the
// negotiation afresh.
HRESULT SinkProxy::setMediaType(const AM_MEDIA_TYPE* type, PoolAllocator* allocator)
{
    replaceType(rememberedType_, nullptr);
    convertBack_ = FALSE;
    return ProxyBase::setMediaType(type, allocator);
}

// The plug-in's output pin calls this from within its own Connect, started by connectOutput. The
// type is not examined here, as connectOutput has asked the pin about it beforehand.
HRESULT STDMETHODCALLTYPE SinkProxy::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE*)
{
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (!connector)
        return E_POINTER;
    connector->AddRef();
    takeConnection(connector);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::Connect(IPin* receiver, const AM_MEDIA_TYPE* type)
{
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (!receiver)
        return E_POINTER;
    receiver->AddRef();
    HRESULT hr = receiver->ReceiveConnection(static_cast<IPin*>(this), type);
    if (FAILED(hr)) {
        receiver->Release();
        return hr;
    }
    takeConnection(receiver);
    return hr;
}

// Clears only this side. The plug-in's output pin has to be told separately, which
// PluginNode::disconnect does first. Calling it again returns S_FALSE and changes nothing.
HRESULT STDMETHODCALLTYPE SinkProxy::Disconnect()
{
    if (!connected_)
        return S_FALSE;
    if (connectedPin_)
        connectedPin_->Release();
    connectedPin_ = nullptr;
    setAllocatorFace(nullptr);
    connected_ = FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::ConnectedTo(IPin** out)
{
    if (!out)
        return E_POINTER;
    *out = connectedPin_;
    if (!connectedPin_)
        return VFW_E_NOT_CONNECTED;
    connectedPin_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::ConnectionMediaType(AM_MEDIA_TYPE* out)
{
    if (!out)
        return E_POINTER;
    if (!connected_ || !ownType_)
        return VFW_E_NOT_CONNECTED;
    AM_MEDIA_TYPE* c = copyMediaType(ownType_);
    if (!c)
        return E_OUTOFMEMORY;
    *out = *c;
    CoTaskMemFree(c);  // the format block and pUnk now belong to out
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::QueryPinInfo(PIN_INFO* out)
{
    if (!out)
        return E_POINTER;
    memset(out, 0, sizeof *out);
    out->dir = PINDIR_INPUT;
    lstrcpyW(out->achName, L"Input");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::QueryId(LPWSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = (LPWSTR)CoTaskMemAlloc(2 * sizeof(WCHAR));
    if (!*out)
        return E_OUTOFMEMORY;
    (*out)[0] = L'0';
    (*out)[1] = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::QueryAccept(const AM_MEDIA_TYPE* type)
{
    // Accepts exactly the format the plug-in is expected to deliver. S_FALSE is the polite
    // refusal, so callers have to compare with S_OK.
    return sameFormat(type, ownType_) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE SinkProxy::EnumMediaTypes(IEnumMediaTypes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return handOut(new (std::nothrow) MediaTypeEnum(ownType_), IID_IEnumMediaTypes, (void**)out);
}

HRESULT STDMETHODCALLTYPE SinkProxy::EndOfStream()
{
    // Passed along only when another plug-in follows; for the last one in the chain the notice
    // ends here.
    if (downstream_)
        downstream_->EndOfStream();
    return S_OK;
}

// Prefers the allocator agreed on with the plug-in and falls back to the pool's own. The caller
// receives a reference.
HRESULT STDMETHODCALLTYPE SinkProxy::GetAllocator(IMemAllocator** out)
{
    if (!out)
        return E_POINTER;
    *out = allocatorFace_ ? allocatorFace_ : static_cast<IMemAllocator*>(allocator_);
    if (!*out)
        return VFW_E_NO_ALLOCATOR;
    (*out)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::NotifyAllocator(IMemAllocator* allocator, BOOL)
{
    setAllocatorFace(allocator);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* out)
{
    if (!out)
        return E_POINTER;
    if (!allocator_)
        return VFW_E_NO_ALLOCATOR;
    *out = allocator_->current();
    return S_OK;
}

const WAVEFORMATEX& SinkProxy::pluginFormat() const
{
    return formatOf(ownType_);
}

// The format of what leaves this sink: the one chosen by link for the next plug-in if there is
// one, else the chain's format in altType_, and without conversion just what the plug-in delivers.
const WAVEFORMATEX& SinkProxy::outputFormat() const
{
    if (convert_) {
        const WAVEFORMATEX* f = waveFormatOf(targetType_);
        if (!f)
            f = waveFormatOf(altType_);
        if (f)
            return *f;
    }
    return pluginFormat();
}

// Goes to the next plug-in's source proxy, or from the last plug-in to the graph's output.
void SinkProxy::deliver(IMediaSample* sample)
{
    if (downstream_)
        downstream_->deliver(sample);
    else if (node_->graph_)
        node_->graph_->toOutput(sample);
}

void SinkProxy::receiveOne(IMediaSample* sample)
{
    // The plug-in keeps running while bypassed, but its output is discarded: SourceProxy::deliver
    // has already sent the input on through passOn, and letting both pass would deliver each
    // buffer twice.
    if (bypass_ || !sample)
        return;  // the input was passed on already
    IMediaSample* s = sample;
    if (convert_) {
        KernelSample* c = convertSample(sample, pluginFormat(), outputFormat());
        if (!c)
            return;
        s = c;
    } else {
        // Matches the reference that a converted sample comes with, so the single Release below
        // serves both branches.
        s->AddRef();
    }
    deliver(s);
    s->Release();
}

HRESULT STDMETHODCALLTYPE SinkProxy::Receive(IMediaSample* sample)
{
    receiveOne(sample);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkProxy::ReceiveMultiple(IMediaSample** samples, long count, long* processed)
{
    for (long i = 0; samples && i < count; ++i)
        receiveOne(samples[i]);
    if (processed)
        *processed = count;
    return S_OK;
}

// The bypass path: brings the unprocessed input into the format this sink normally delivers, so
// whatever follows sees no change of format. Even with equal formats the data is copied, because
// the plug-in may work on the input buffer afterwards.
void SinkProxy::passOn(IMediaSample* input, const WAVEFORMATEX& inputFormat)
{
    const WAVEFORMATEX& out = outputFormat();
    KernelSample* s = sameFormat(inputFormat, out) ? copySample(input) : convertSample(input, inputFormat, out);
    if (!s)
        return;
    deliver(s);
    s->Release();
}

// Runs after SourceProxy::Connect, which may have set this sink's ownType_ to the plug-in's format
// and altType_ to the chain's. The plug-in is asked for the same format that it is fed; only if it
// refuses that is the chain's format tried.
HRESULT SinkProxy::connectOutput(IBaseFilter* plugin)
{
    IPin* output = findPin(plugin, PINDIR_OUTPUT);
    if (!output)
        return E_FAIL;
    if (output->QueryAccept(ownType_) != S_OK) {
        if (!convert_) {
            output->Release();
            return E_FAIL;
        }
        // The plug-in is fed another format: perhaps it gives the chain's back.
        replaceType(rememberedType_, ownType_);
        // Pointers move here, nothing is copied: rememberedType_ now owns the former type,
        // ownType_ takes over altType_, and altType_ is cleared so that each type has one owner.
        // For a float plug-in in a 16-bit chain, the second question is thus for 16-bit output.
        ownType_ = altType_;
        altType_ = nullptr;
        convert_ = FALSE;
        if (output->QueryAccept(ownType_) != S_OK) {
            output->Release();
            return E_FAIL;
        }
        convertBack_ = TRUE;
    }
    // During this call the plug-in calls back into ReceiveConnection, so ownType_ must already be
    // final.
    HRESULT hr = output->Connect(static_cast<IPin*>(this), ownType_);
    if (FAILED(hr)) {
        output->Release();
        return hr;
    }
    if (pluginOutput_)
        pluginOutput_->Release();
    // The reference from findPin is kept here until the node disconnects.
    pluginOutput_ = output;
    // Converted samples leave in the chain's format, so the pool's buffers have to be sized for
    // that one.
    if (convert_ && waveFormatOf(altType_))
        remakeAllocator(*waveFormatOf(altType_));
    return S_OK;
}

// Decides where conversion happens between two neighbouring plug-ins, so that at most one is done.
// In a 16-bit chain, two plug-ins that both run in float pass float straight through; if the
// second wants 16-bit mono instead, this sink converts directly to that and the next proxy
// converts nothing.
void SinkProxy::link(SourceProxy* next)
{
    if (!next)
        return;
    if (!next->altType_) {
        // The next plug-in takes the chain's format, so it is enough to see whether this one
        // delivers it directly or by way of altType_.
        if (sameFormat(ownType_, next->ownType_)) {
            convert_ = FALSE;
        } else if (altType_ && sameFormat(altType_, next->ownType_)) {
            convert_ = TRUE;
            replaceType(targetType_, copyMediaType(altType_));
        }
    } else if (sameFormat(next->altType_, ownType_)) {
        // The plug-in's output already is what the next plug-in takes.
        convert_ = FALSE;
        next->convert_ = FALSE;
    } else {
        if (!(altType_ && sameFormat(altType_, next->altType_))) {
            // Only the first replacement is remembered, so linking again without an unlink still
            // keeps the original allocator.
            if (!rememberedAllocator_ && allocator_) {
                rememberedAllocator_ = allocator_;
                rememberedAllocator_->AddRef();
            }
            // The direct conversion may need larger frames than the chain's format, hence buffers
            // sized for the next plug-in's format. The branch is skipped when altType_ already is
            // that format.
            remakeAllocator(*waveFormatOf(next->altType_));
        }
        convert_ = TRUE;
        replaceType(targetType_, copyMediaType(next->altType_));
        next->convert_ = FALSE;
    }
    // A plain pointer without a reference: unlink must be called before the next node goes away.
    downstream_ = next;
}

// Undoes link: the next proxy converts from the chain's format again, the original allocator
// returns, and this sink goes back to converting whenever it has an alternative format.
void SinkProxy::unlink()
{
    if (downstream_ && downstream_->altType_)
        downstream_->convert_ = TRUE;
    if (rememberedAllocator_) {
        setAllocator(rememberedAllocator_);
        rememberedAllocator_->Release();
        rememberedAllocator_ = nullptr;
    }
    replaceType(targetType_, nullptr);
    convert_ = altType_ != nullptr;
    downstream_ = nullptr;
}

// ---- the Source Proxy --------------------------------------------------------------

SourceProxy::SourceProxy(PluginNode* node, SinkProxy* sink) : ProxyBase(node, PINDIR_OUTPUT), sink_(sink)
{
    // A counted reference, so the sink outlives the source proxy that passes bypassed input to it.
    if (sink_)
        sink_->AddRef();
}

SourceProxy::~SourceProxy()
{
    if (pluginInput_)
        pluginInput_->Release();
    if (sink_)
        sink_->Release();
}

void SourceProxy::destroy()
{
    Disconnect();
    Release();
}

// What the plug-in is fed: the format found by the search if there was one, else the chain's own.
const WAVEFORMATEX& SourceProxy::pluginFormat() const
{
    return formatOf(altType_ ? altType_ : ownType_);
}

// What arrives at this proxy. With convert_ off it is already the plug-in's format, either because
// it equals the chain's or because the previous sink converts directly to it.
const WAVEFORMATEX& SourceProxy::inputFormat() const
{
    return convert_ ? formatOf(ownType_) : pluginFormat();
}

HRESULT STDMETHODCALLTYPE SourceProxy::EnumMediaTypes(IEnumMediaTypes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return handOut(new (std::nothrow) MediaTypeEnum(altType_ ? altType_ : ownType_), IID_IEnumMediaTypes,
                   (void**)out);
}

HRESULT STDMETHODCALLTYPE SourceProxy::EndOfStream()
{
    return connectedPin_ ? connectedPin_->EndOfStream() : E_UNEXPECTED;
}

HRESULT SourceProxy::setBypass(BOOL bypass)
{
    // Only the change from bypassed to active is reported to the graph, not a repeated setting.
    bool activating = bypass_ && !bypass;
    bypass_ = bypass;
    // Both proxies need the same value. If only the source were bypassed, input and processed
    // output would both go on; if only the sink were, neither would.
    if (sink_)
        sink_->setBypass(bypass);
    if (activating && node_->graph_)
        node_->graph_->bypassActivated();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SourceProxy::Disconnect()
{
    if (!connected_)
        return S_FALSE;
    if (connectedPin_) {
        IPin* other = nullptr;
        // The plug-in's pin is told to disconnect only while it still reports a connection.
        // ConnectedTo hands out a reference, which is not needed and goes back at once.
        if (connectedPin_->ConnectedTo(&other) == S_OK) {
            if (other)
                other->Release();
            connectedPin_->Disconnect();
        }
        connectedPin_->Release();
        connectedPin_ = nullptr;
    }
    setAllocatorFace(nullptr);
    if (pluginInput_)
        pluginInput_->Release();
    pluginInput_ = nullptr;
    connected_ = FALSE;
    return S_OK;
}

// Tries neighbouring formats on the plug-in's pin until one is accepted. For 44100 Hz 16-bit
// stereo PCM the order is: 8 bits, then tag 0xFE00 with 32 bits; the same three sample types in
// mono; then 22050, 11025 and 8000 Hz in the offered type. After that, types and channels are gone
// through once more before it gives up.
bool SourceProxy::searchFormat(IPin* receiver, WAVEFORMATEX* found)
{
    const WAVEFORMATEX offered = formatOrDefault(ownType_);
    WORD tag = offered.wFormatTag, channels = offered.nChannels, bits = offered.wBitsPerSample;
    DWORD rate = offered.nSamplesPerSec;
    enum Kind { None, SampleType, Channels, Rate } kind = None;
    // Bits of progress: 1 says that the channels were changed, 4 that the rates were, and 2 and 8
    // together that the sample types are used up. Their combinations select the next step in the
    // switch below.
    unsigned tried = 0;
    // True whenever the current format is the offered one, which the receiver has already refused:
    // on the first round and after each return to the offer.
    bool skip = true;
    // Every path of the search ends well within this many rounds; a format
    // without a successor ends it at once.
    for (int round = 0; round < 256; ++round) {
        if (!skip) {
            WAVEFORMATEX c = makeFormat(tag, channels, rate, bits);
            // The search has come full circle. This happens when the offer itself has tag 0xFE00,
            // as the PCM sizes lead back to it.
            if (sameFormat(c, offered))
                return false;
            AM_MEDIA_TYPE* t = makeAudioType(c);
            if (!t)
                return false;
            HRESULT hr = receiver->QueryAccept(t);
            freeMediaType(t);
            if (hr == S_OK) {
                *found = c;
                return true;
            }
        }
        skip = false;
        // 10 means the types are used up, so the channels change; 11 that both are, so the rate
        // changes; 14 starts the channels again with the rate bit kept, and 15 ends the search.
        // Other values continue with the previous kind of step.
        switch (tried) {
        case 0: case 1: case 5: kind = SampleType; break;
        case 10: kind = Channels; tried = 0; break;
        case 11: kind = Rate; tried = 0; break;
        case 14: kind = Channels; tried = 4; break;
        case 15: return false;
        default: break;
        }
        switch (kind) {
        case Channels:
            // Stereo becomes mono; any other channel count becomes stereo.
            channels = channels == 2 ? 1 : 2;
            tried |= 1;
            break;
        case SampleType:
            // Goes from 64-bit float to 32-bit float, then through PCM with 32, 24, 16 and 8 bits,
            // and on to tag 0xFE00 with 32 bits.
            if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 64) {
                bits = 32;
            } else if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32) {
                tag = WAVE_FORMAT_PCM;
            } else if (tag == WAVE_FORMAT_PCM || tag == 0xFE01) {
                if (bits == 32) bits = 24;
                else if (bits == 24) bits = 16;
                else if (bits == 16) bits = 8;
                else if (bits == 8) { tag = 0xFE00; bits = 32; }
                else return false;
            } else if (tag == 0xFE00) {
                if (offered.wFormatTag == 0xFE00) {
                    tag = WAVE_FORMAT_PCM;
                } else {
                    // The types have been tried for this channel count. The offer is restored as
                    // the starting point of the next kind of step, and skip keeps it from being
                    // tested again.
                    tag = offered.wFormatTag; channels = offered.nChannels;
                    rate = offered.nSamplesPerSec; bits = offered.wBitsPerSample;
                    tried |= 2 | 8;
                    skip = true;
                }
            } else {
                return false;
            }
            break;
        case Rate:
            tried |= 4;
            // 48000 steps through 44100, 22050 and 11025 to 8000. A rate that is not named here,
            // such as 88200, has no successor and ends the search.
            if (rate == 11025) rate = 8000;
            else if (rate == 22050 || rate == 44100 || rate == 96000) rate /= 2;
            else if (rate == 32000 || rate == 48000) rate = 44100;
            else if (rate == 8000) {
                tag = offered.wFormatTag; channels = offered.nChannels;
                rate = offered.nSamplesPerSec; bits = offered.wBitsPerSample;
                kind = SampleType;
                skip = true;
            } else {
                return false;
            }
            break;
        case None:
            return false;
        }
    }
    return false;
}

// Connects to the plug-in's input pin with the offered type or with the best alternative the
// search finds. A failed search returns S_FALSE, which is a success code, so the caller has to
// test for S_OK.
HRESULT STDMETHODCALLTYPE SourceProxy::Connect(IPin* receiver, const AM_MEDIA_TYPE* type)
{
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (!receiver)
        return E_POINTER;
    receiver->AddRef();
    IMemInputPin* mem = nullptr;
    receiver->QueryInterface(IID_IMemInputPin, (void**)&mem);
    // Each exit after this point has to give back both the receiver and the optional sample
    // interface.
    auto fail = [&](HRESULT hr) {
        if (mem)
            mem->Release();
        receiver->Release();
        return hr;
    };
    const AM_MEDIA_TYPE* offer = type ? type : ownType_;
    bool alternative = false;
    // Only S_OK is consent; S_FALSE is the usual refusal.
    if (receiver->QueryAccept(offer) != S_OK) {
        WAVEFORMATEX found;
        if (!searchFormat(receiver, &found))
            return fail(S_FALSE);
        AM_MEDIA_TYPE* alt = makeAudioType(found);
        if (!alt)
            return fail(E_OUTOFMEMORY);
        // ownType_ keeps the chain's format and altType_ becomes the plug-in's. The allocator must
        // change with it, as converted samples are written into its buffers.
        replaceType(altType_, alt);
        remakeAllocator(found);
        convert_ = TRUE;
        alternative = true;
    }
    HRESULT hr = receiver->ReceiveConnection(static_cast<IPin*>(this), altType_ ? altType_ : offer);
    if (FAILED(hr))
        return fail(hr);
    ALLOCATOR_PROPERTIES req;
    // Only whether the pin answers matters; the properties are not used. A pin without
    // requirements is told of the pool allocator at once.
    if (!mem || FAILED(mem->GetAllocatorRequirements(&req))) {
        hr = mem ? mem->NotifyAllocator(allocator_, FALSE) : S_OK;
        if (allocator_)
            setAllocatorFace(allocator_);
    }
    if (alternative && sink_) {
        // The sink converts the plug-in's output back into the chain's format.
        replaceType(sink_->altType_, sink_->ownType_);
        // The sink's altType_ has just taken over the old pointer, so it is overwritten here
        // without being freed. From now on the sink expects the plug-in's format and gives back
        // the chain's.
        sink_->ownType_ = copyMediaType(altType_);
        sink_->convert_ = TRUE;
    }
    // The reference added to the receiver at the start passes to the connection, and the one on
    // mem to pluginInput_, so neither is released here.
    takeConnection(receiver);
    if (pluginInput_)
        pluginInput_->Release();
    pluginInput_ = mem;
    return hr;
}

// Takes one sample from the graph or from the previous sink, converts it if needed, serves the
// bypass path and then feeds the plug-in. When conversion fails the sample is dropped and S_OK
// returned, so the stream goes on.
HRESULT SourceProxy::deliver(IMediaSample* sample)
{
    if (!sample)
        return S_OK;
    IMediaSample* s = sample;
    if (convert_) {
        KernelSample* c = convertSample(sample, inputFormat(), pluginFormat());
        if (!c)
            return S_OK;
        s = c;
    } else {
        s->AddRef();
    }
    // Must come before the plug-in receives the data: one that works in place would overwrite the
    // buffer, and the bypass would no longer pass on the original.
    if (bypass_ && sink_)
        sink_->passOn(sample, inputFormat());  // the unprocessed input, as it arrived
    if (pluginInput_) {
        IYQMediaSample* kernel = nullptr;
        IMediaSample** subs = nullptr;
        ULONG count = 0;
        if (SUCCEEDED(s->QueryInterface(IID_IYQMediaSample, (void**)&kernel)) && kernel &&
            kernel->GetSubSamples(&subs, &count) == S_OK && count > 0) {
            // A kernel sample can be divided into sub-samples. Two or more go to the plug-in in
            // one call, a single one through Receive. Each comes with a reference that is released
            // afterwards.
            if (count >= 2) {
                long done = 0;
                pluginInput_->ReceiveMultiple(subs, (long)count, &done);
            } else {
                pluginInput_->Receive(subs[0]);
            }
            for (ULONG i = 0; i < count; ++i)
                subs[i]->Release();
        } else {
            // Samples of other kinds, and kernel samples without parts, are passed on whole.
            pluginInput_->Receive(s);
        }
        if (kernel)
            kernel->Release();
    }
    s->Release();
    return S_OK;
}

// ---- the plug-in node ------------------------------------------------------------

PluginNode::PluginNode(GraphHost* graph) : graph_(graph) {}

// Frees only the allocator. Plug-in and proxies are let go in destroy, so a node is ended through
// that method and not by a bare Release.
PluginNode::~PluginNode()
{
    if (allocator_)
        allocator_->Release();
}

HRESULT STDMETHODCALLTYPE PluginNode::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFilterGraph)) {
        *out = static_cast<IFilterGraph*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE PluginNode::Release()
{
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    return (ULONG)n;
}

// Takes a plug-in into this one-filter graph and collects the interfaces the node needs. The
// result is that of the IPersistStream query: when it fails there, the plug-in is already stored
// in the node, and the caller has to call releasePlugin. Without an input pin it returns S_FALSE
// and stores nothing.
HRESULT STDMETHODCALLTYPE PluginNode::AddFilter(IBaseFilter* filter, LPCWSTR name)
{
    if (!filter)
        return E_POINTER;
    // Joined before anything else; the early exits below must therefore leave the graph again, or
    // the plug-in would keep a pointer to this node.
    HRESULT hr = filter->JoinFilterGraph(this, name);
    if (FAILED(hr))
        return hr;
    IPin* input = findPin(filter, PINDIR_INPUT);
    if (!input) {
        filter->JoinFilterGraph(nullptr, nullptr);
        return S_FALSE;
    }
    IMediaFilter* media = nullptr;
    hr = filter->QueryInterface(IID_IMediaFilter, (void**)&media);
    if (FAILED(hr) || !media) {
        filter->JoinFilterGraph(nullptr, nullptr);
        input->Release();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    if (graph_ && graph_->clock())
        media->SetSyncSource(graph_->clock());
    IYqPresetList* presets = nullptr;
    if (FAILED(filter->QueryInterface(IID_IYqPresetList, (void**)&presets)))
        presets = nullptr;
    IPersistStream* persist = nullptr;
    HRESULT result = filter->QueryInterface(IID_IPersistStream, (void**)&persist);
    if (FAILED(result))
        persist = nullptr;
    pluginInput_ = input;
    mediaFilter_ = media;
    presets_ = presets;
    persist_ = persist;
    filter->AddRef();
    plugin_ = filter;
    memset(&info_, 0, sizeof info_);
    // QueryFilterInfo returns its graph pointer with a reference, and that graph is this node.
    // Keeping it would make the node hold itself alive.
    if (SUCCEEDED(filter->QueryFilterInfo(&info_)) && info_.pGraph) {
        info_.pGraph->Release();
        info_.pGraph = nullptr;
    }
    // recordSize and save measure this name with lstrlenW and need the terminator.
    info_.achName[127] = 0;
    return result;
}

HRESULT STDMETHODCALLTYPE PluginNode::RemoveFilter(IBaseFilter* filter)
{
    if (!filter || filter != plugin_)
        return S_FALSE;
    releasePlugin();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PluginNode::EnumFilters(IEnumFilters** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return handOut(new (std::nothrow) FilterEnum(plugin_), IID_IEnumFilters, (void**)out);
}

// Disconnects while the pins and interfaces still exist, then releases the interfaces, then the
// filter itself. Calling it without a plug-in does nothing, since each pointer is tested and
// cleared.
void PluginNode::releasePlugin()
{
    if (connected_)
        disconnect();
    if (pluginInput_)
        pluginInput_->Release();
    pluginInput_ = nullptr;
    if (mediaFilter_)
        mediaFilter_->Release();
    mediaFilter_ = nullptr;
    if (presets_)
        presets_->Release();
    presets_ = nullptr;
    if (persist_)
        persist_->Release();
    persist_ = nullptr;
    if (plugin_) {
        IBaseFilter* p = plugin_;
        // Cleared before the calls into the plug-in, so that one of them leading back into
        // RemoveFilter finds nothing left to remove.
        plugin_ = nullptr;
        p->SetSyncSource(nullptr);
        // The node's reference is given up only once the plug-in has left the graph.
        if (SUCCEEDED(p->JoinFilterGraph(nullptr, nullptr)))
            p->Release();
    }
}

// Can be called again for a new chain format: the proxies are created once and then only reset.
// The sink comes first because the source proxy takes a reference to it. Resetting drops the
// negotiated formats, so connect has to follow.
HRESULT PluginNode::prepare(const AM_MEDIA_TYPE* type, PoolAllocator* allocator)
{
    if (!sink_) {
        sink_ = new (std::nothrow) SinkProxy(this);
        if (!sink_)
            return E_OUTOFMEMORY;
    }
    if (!source_) {
        source_ = new (std::nothrow) SourceProxy(this, sink_);
        if (!source_)
            return E_OUTOFMEMORY;
    }
    if (allocator)
        allocator->AddRef();
    if (allocator_)
        allocator_->Release();
    allocator_ = allocator;
    HRESULT hr = sink_->setMediaType(type, allocator);
    if (SUCCEEDED(hr))
        hr = source_->setMediaType(type, allocator);
    return hr;
}

HRESULT PluginNode::connect()
{
    if (!source_ || !sink_ || !plugin_ || !pluginInput_)
        return E_FAIL;
    // The input side goes first, as the format agreed there decides what the sink asks of the
    // plug-in's output.
    HRESULT hr = source_->Connect(pluginInput_, source_->ownType_);
    if (hr != S_OK)
        return E_FAIL;  // every format refused, or the plug-in refused the connection
    hr = sink_->connectOutput(plugin_);
    if (FAILED(hr))
        source_->Disconnect();
    connected_ = TRUE;
    return hr;
}

// Each connection has two ends. The source proxy disconnects the plug-in's input itself; for the
// output, the plug-in's pin is disconnected here before the sink clears its own side.
void PluginNode::disconnect()
{
    if (source_)
        source_->Disconnect();
    if (sink_) {
        if (sink_->pluginOutput_) {
            sink_->pluginOutput_->Disconnect();
            sink_->pluginOutput_->Release();
            sink_->pluginOutput_ = nullptr;
        }
        sink_->Disconnect();
    }
    connected_ = FALSE;
}

HRESULT PluginNode::run()
{
    if (!mediaFilter_)
        return S_FALSE;
    // A DirectShow filter goes from stopped to running by way of paused.
    mediaFilter_->Pause();
    return mediaFilter_->Run(0);
}

HRESULT PluginNode::pause()
{
    return mediaFilter_ ? mediaFilter_->Pause() : S_FALSE;
}

HRESULT PluginNode::stop()
{
    return mediaFilter_ ? mediaFilter_->Stop() : S_FALSE;
}

// releasePlugin disconnects through the proxies, so they may go only after it. The Release at the
// end may delete the node, so nothing can follow it.
void PluginNode::destroy()
{
    freePages();
    releasePlugin();
    if (source_)
        source_->destroy();
    source_ = nullptr;
    if (sink_)
        sink_->destroy();
    sink_ = nullptr;
    Release();
}

// Must agree with what save writes: name length, name, CLSID, state size, state and preset. For
// the name "Echo" and 100 bytes of state that is 4 + 10 + 16 + 4 + 100 + 4 = 138.
ULONGLONG PluginNode::recordSize()
{
    ULONG nameBytes = (ULONG)(lstrlenW(info_.achName) + 1) * 2;
    ULARGE_INTEGER data{};
    if (persist_)
        persist_->GetSizeMax(&data);
    return 4 + nameBytes + 16 + 4 + (ULONGLONG)data.LowPart + 4;
}

// The state size is written before the state, using the plug-in's own maximum. What the plug-in
// really writes is measured by stream positions, not taken from its return value.
HRESULT PluginNode::save(IStream* stream)
{
    if (!persist_)
        return E_NOINTERFACE;
    ULONG nameBytes = (ULONG)(lstrlenW(info_.achName) + 1) * 2;
    HRESULT hr = writeExact(stream, &nameBytes, 4);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, info_.achName, nameBytes);
    CLSID clsid = GUID_NULL;
    persist_->GetClassID(&clsid);
    if (SUCCEEDED(hr))
        hr = WriteClassStm(stream, clsid);
    ULARGE_INTEGER max{};
    persist_->GetSizeMax(&max);
    ULONG size = max.LowPart;
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &size, 4);
    if (FAILED(hr))
        return hr;
    ULONGLONG start = streamPosition(stream);
    HRESULT saved = persist_->Save(stream, TRUE);
    ULONGLONG end = streamPosition(stream);
    // The block is exactly the size written before it, whatever the plug-in
    // did: a plug-in that wrote more fails the save, and the stream is always
    // left at the block's end so that the following records stay readable.
    if (end > start + size)
        return YQ_E_WRITE;
    // With 100 bytes announced and 60 written, 40 zeros follow. A gap of 600 is filled in pieces
    // of 256, 256 and 88.
    if (end < start + size) {
        static const BYTE zeros[256] = {};
        ULONGLONG left = start + size - end;
        seekTo(stream, end);
        while (left > 0 && SUCCEEDED(hr)) {
            ULONG n = left > sizeof zeros ? (ULONG)sizeof zeros : (ULONG)left;
            hr = writeExact(stream, zeros, n);
            left -= n;
        }
        if (FAILED(hr))
            return hr;
    }
    // The preset is written even when the plug-in's Save failed, so that the record is complete;
    // the failure is reported after that.
    hr = writeExact(stream, &currentPreset_, 4);
    return FAILED(saved) ? saved : hr;
}

// Reads one record in the order save writes it, then creates the plug-in and gives it its state.
// The caller's name buffer must hold 256 characters. A damaged record gives an error, a plug-in
// that cannot be created its own code.
HRESULT PluginNode::load(IStream* stream, WCHAR* name, const ListedPlugins& listed)
{
    ULONG nameBytes = 0;
    HRESULT hr = readExact(stream, &nameBytes, 4);
    if (FAILED(hr))
        return hr;
    // Every length is bounded by what the stream still holds; the name is cut
    // to the node's field.
    if (nameBytes > streamRemaining(stream) || nameBytes % 2)
        return YQ_E_READ;
    WCHAR stored[128] = {};
    // The field holds 256 bytes. From a name of 300 bytes, 256 are read and 44 skipped, and the
    // last kept character gives way to the terminator.
    ULONG keep = nameBytes < sizeof stored ? nameBytes : (ULONG)sizeof stored;
    hr = readExact(stream, stored, keep);
    if (SUCCEEDED(hr) && nameBytes > keep)
        hr = seekTo(stream, streamPosition(stream) + (nameBytes - keep));
    stored[127] = 0;
    // Filled before the plug-in is created, so the caller can name a plug-in that fails to appear.
    lstrcpynW(name, stored, 256);
    CLSID clsid;
    if (SUCCEEDED(hr))
        hr = ReadClassStm(stream, &clsid);
    ULONG size = 0;
    if (SUCCEEDED(hr))
        hr = readExact(stream, &size, 4);
    if (FAILED(hr))
        return FAILED(hr) ? hr : YQ_E_READ;
    // The preset's 4 bytes must follow the block: with size 100 and 103 bytes left only 3 would
    // remain, and the record is refused. The first test keeps the subtraction from wrapping.
    if (size > streamRemaining(stream) || streamRemaining(stream) - size < 4)
        return YQ_E_READ;
    ULONGLONG blockEnd = streamPosition(stream) + size;
    // The plug-in reads its state from a copy of its own block: it can
    // neither read past it nor leave the stream elsewhere.
    IStream* block = nullptr;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, &block);
    if (FAILED(hr))
        return hr;
    if (size > 0) {
        BYTE buffer[4096];
        ULONG left = size;
        // Copies in pieces, so a state of 10000 bytes takes 4096, 4096 and 1808. An error in
        // either stream ends the loop through hr.
        while (left > 0 && SUCCEEDED(hr)) {
            ULONG n = left > sizeof buffer ? (ULONG)sizeof buffer : left;
            hr = readExact(stream, buffer, n);
            if (SUCCEEDED(hr))
                hr = writeExact(block, buffer, n);
            left -= n;
        }
    }
    LONG preset = -1;
    if (SUCCEEDED(hr)) {
        seekTo(stream, blockEnd);
        // Read before the plug-in is created, which leaves the stream at the end of the record;
        // whatever fails later, the next record can still be read.
        hr = readExact(stream, &preset, 4);
    }
    if (FAILED(hr)) {
        block->Release();
        return hr;
    }
    currentPreset_ = preset;
    // Copying left the position at the end of the block; the plug-in has to start reading at its
    // beginning.
    seekTo(block, 0);
    // A stored class is created only when it is an enumerated audio plug-in,
    // and only in this process.
    IPersistStream* persist = nullptr;
    hr = YQ_E_PLUGINNOTCREATED;
    if (listed.has(clsid)) {
        resetFloatingPoint();
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream, (void**)&persist)))
            persist = nullptr;
    }
    if (!persist) {
        block->Release();
        return YQ_E_PLUGINNOTCREATED;
    }
    // A failure here does not stop the load. The plug-in is added with whatever state it has, and
    // the caller learns of it through YQ_S_PLUGINNOSTATE.
    HRESULT loaded = persist->Load(block);
    block->Release();
    IBaseFilter* filter = nullptr;
    hr = persist->QueryInterface(IID_IBaseFilter, (void**)&filter);
    persist->Release();
    if (FAILED(hr) || !filter)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = AddFilter(filter, stored);
    filter->Release();
    // AddFilter can return S_FALSE, or fail with the plug-in already stored. Both count as not
    // created, and in the second case the plug-in must be taken out again.
    if (hr != S_OK) {
        if (plugin_)
            releasePlugin();
        return YQ_E_PLUGINNOTCREATED;
    }
    currentPreset_ = preset;
    return FAILED(loaded) ? YQ_S_PLUGINNOSTATE : S_OK;
}

}  // namespace talunk::plugins
