// basepin.cpp - IPin, the input pin and the output pin.
#include "basepin.h"

#include <cwchar>
#include <uuids.h>

#include "basefilter.h"

namespace dshow {

// --- BasePin ---------------------------------------------------------------

BasePin::BasePin(BaseFilter* filter, const wchar_t* name, PIN_DIRECTION dir)
    : filter_(filter), dir_(dir)
{
    wcsncpy(name_, name, MAX_PIN_NAME - 1);
}

// Only the peer is released. The filter is a plain back pointer, since a counted one would be a
// count the filter holds on itself.
BasePin::~BasePin()
{
    if (connected_)
        connected_->Release();
}

HRESULT STDMETHODCALLTYPE BasePin::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin))
        return getInterface(static_cast<IPin*>(this), out);
    return E_NOINTERFACE;
}

// Whoever holds a pin keeps the whole filter alive; the pin has no count of its own and goes when
// its filter deletes it.
ULONG STDMETHODCALLTYPE BasePin::AddRef() { return filter_->AddRef(); }
ULONG STDMETHODCALLTYPE BasePin::Release() { return filter_->Release(); }

// VFW_S_NO_MORE_ITEMS is a success code, so the loop in EnumMediaTypes has to compare with S_OK;
// SUCCEEDED would never end it.
HRESULT BasePin::getMediaType(int, AM_MEDIA_TYPE&) { return VFW_S_NO_MORE_ITEMS; }
HRESULT BasePin::setMediaType(const AM_MEDIA_TYPE& mt) { return mt_.set(mt); }
HRESULT BasePin::completeConnect(IPin*) { return S_OK; }
void BasePin::breakConnect() {}

// Callers run breakConnect first, so that an override can still reach the peer and the media type
// before they go.
void BasePin::dropConnection()
{
    if (connected_) {
        connected_->Release();
        connected_ = nullptr;
    }
    mt_.clear();
}

// Tries one full type with the filter lock held by Connect. It checks the type here, records the
// peer, offers the type to the receiver and completes the connection; any failure after the peer
// is recorded undoes this side and returns the error.
HRESULT BasePin::attemptConnection(IPin* receiver, const AM_MEDIA_TYPE& mt)
{
    PIN_DIRECTION peerDir;
    if (FAILED(receiver->QueryDirection(&peerDir)) || peerDir == dir_)
        return VFW_E_INVALID_DIRECTION;
    HRESULT hr = checkMediaType(mt);
    // Any success code but S_OK, such as S_FALSE, is a refusal too and is turned into a real
    // error, or callers would take it for a connection.
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    // Set before the receiver is called, so the pin already reports its peer in setMediaType and
    // if the receiver asks back during ReceiveConnection.
    connected_ = receiver;
    connected_->AddRef();
    hr = setMediaType(mt);
    if (SUCCEEDED(hr))
        hr = receiver->ReceiveConnection(this, &mt);
    if (SUCCEEDED(hr)) {
        hr = completeConnect(receiver);
        if (SUCCEEDED(hr))
            return S_OK;
        // Needed only once the receiver has accepted, for it then holds a connection of its own.
        // When ReceiveConnection itself fails, a BasePin receiver has already undone its side.
        receiver->Disconnect();
    }
    breakConnect();
    dropConnection();
    return hr;
}

namespace {

// A partial type matches when each of its set GUIDs agrees.
bool matchesPartial(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE& mt)
{
    if (!partial)
        return true;
    if (!IsEqualGUID(partial->majortype, GUID_NULL) && !IsEqualGUID(partial->majortype, mt.majortype))
        return false;
    if (!IsEqualGUID(partial->subtype, GUID_NULL) && !IsEqualGUID(partial->subtype, mt.subtype))
        return false;
    if (!IsEqualGUID(partial->formattype, GUID_NULL) && !IsEqualGUID(partial->formattype, mt.formattype))
        return false;
    return true;
}

bool isPartial(const AM_MEDIA_TYPE* mt)
{
    // A missing subtype alone doesn't make a type partial: with major type and format set, it is
    // offered as it stands and no enumeration takes place.
    return !mt || IsEqualGUID(mt->majortype, GUID_NULL) || IsEqualGUID(mt->formattype, GUID_NULL);
}

}  // namespace

// Stops at the first type that connects. Otherwise the error is that of the last type looked at,
// and VFW_E_TYPE_NOT_ACCEPTED if that one didn't match the partial type; an empty list gives
// VFW_E_NO_ACCEPTABLE_TYPES.
HRESULT BasePin::tryTypes(IPin* receiver, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types)
{
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    while (types->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
        HRESULT hr = matchesPartial(partial, *mt) ? attemptConnection(receiver, *mt) : VFW_E_TYPE_NOT_ACCEPTED;
        // The enumerator hands each type over to its caller, so it is freed whether or not the
        // attempt succeeded.
        deleteMediaType(mt);
        if (SUCCEEDED(hr))
            return S_OK;
        last = hr;
    }
    return last;
}

HRESULT STDMETHODCALLTYPE BasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt)
{
    if (!receiver)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_->state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // A full type gets a single attempt, and its error goes straight back without a look at other
    // types.
    if (!isPartial(mt))
        return attemptConnection(receiver, *mt);
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    // Our own types first, then the receiver's.
    IEnumMediaTypes* types = nullptr;
    if (SUCCEEDED(EnumMediaTypes(&types))) {
        result = tryTypes(receiver, mt, types);
        types->Release();
        if (SUCCEEDED(result))
            return result;
    }
    if (SUCCEEDED(receiver->EnumMediaTypes(&types))) {
        HRESULT hr = tryTypes(receiver, mt, types);
        types->Release();
        // The receiver's error replaces ours only if our own list gave no more than
        // VFW_E_NO_ACCEPTABLE_TYPES. If our types ended in VFW_E_TYPE_NOT_ACCEPTED, that stays the
        // answer even when the receiver's list fails differently.
        if (SUCCEEDED(hr) || result == VFW_E_NO_ACCEPTABLE_TYPES)
            result = hr;
    }
    return result;
}

// The receiving half of attemptConnection: the same checks on this pin, but the connector isn't
// called to connect back. A refused type is reported as VFW_E_TYPE_NOT_ACCEPTED, whatever
// checkMediaType returned.
HRESULT STDMETHODCALLTYPE BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt)
{
    if (!connector || !mt)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_->state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION peerDir;
    if (FAILED(connector->QueryDirection(&peerDir)) || peerDir == dir_)
        return VFW_E_INVALID_DIRECTION;
    HRESULT hr = checkMediaType(*mt);
    if (hr != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    connected_ = connector;
    connected_->AddRef();
    hr = setMediaType(*mt);
    if (SUCCEEDED(hr))
        hr = completeConnect(connector);
    // The connector learns of the failure from the result, so only this side is undone here.
    if (FAILED(hr)) {
        breakConnect();
        dropConnection();
    }
    return hr;
}

// Breaks this side only; the peer keeps its half until its own Disconnect is called. An
// unconnected pin answers S_FALSE, which isn't a failure.
HRESULT STDMETHODCALLTYPE BasePin::Disconnect()
{
    talun::Lock lock(filter_->filterLock());
    if (filter_->state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!connected_)
        return S_FALSE;
    breakConnect();
    dropConnection();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    *pin = connected_;
    if (!connected_)
        return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    if (!connected_) {
        // Zeroed so that a caller who frees the type after a failure finds no stray format
        // pointer.
        ZeroMemory(mt, sizeof *mt);
        return VFW_E_NOT_CONNECTED;
    }
    return copyMediaType(*mt, mt_.get());
}

HRESULT STDMETHODCALLTYPE BasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    info->pFilter = filter_;
    // The caller owns this reference and must release pFilter.
    filter_->AddRef();
    info->dir = dir_;
    // name_ always ends in a zero within MAX_PIN_NAME, so the full-length copy is terminated as
    // well.
    wcsncpy(info->achName, name_, MAX_PIN_NAME);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryDirection(PIN_DIRECTION* dir)
{
    if (!dir)
        return E_POINTER;
    *dir = dir_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryId(LPWSTR* id)
{
    if (!id)
        return E_POINTER;
    // The terminator is counted: a two-letter name takes (2 + 1) * 2 = 6 bytes. The caller frees
    // the block with CoTaskMemFree.
    size_t bytes = (wcslen(name_) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id)
        return E_OUTOFMEMORY;
    CopyMemory(*id, name_, bytes);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryAccept(const AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    // A refusal is S_FALSE and not an error code, so callers must compare with S_OK.
    return checkMediaType(*mt) == S_OK ? S_OK : S_FALSE;
}

// Asks getMediaType for positions 0, 1, 2 and so on until one isn't S_OK, and builds the
// enumerator from the list. Connect uses it on both pins. If memory runs out, the list simply ends
// with the types gathered so far.
HRESULT STDMETHODCALLTYPE BasePin::EnumMediaTypes(IEnumMediaTypes** out)
{
    if (!out)
        return E_POINTER;
    std::vector<MediaType*> owned;
    std::vector<const AM_MEDIA_TYPE*> types;
    {
        talun::Lock lock(filter_->filterLock());
        for (int i = 0;; ++i) {
            auto* mt = new (std::nothrow) MediaType;
            if (!mt)
                break;
            if (getMediaType(i, mt->get()) != S_OK) {
                // The object for the position past the end isn't in owned yet, so the loop at the
                // end wouldn't free it.
                delete mt;
                break;
            }
            owned.push_back(mt);
            // This points into the heap object and not into a vector, so it stays valid while both
            // vectors grow.
            types.push_back(&mt->get());
        }
    }
    HRESULT hr = createMediaTypeEnum(types, out);
    // The MediaType objects live only until the enumerator has been made, and are freed even if
    // making it failed.
    for (MediaType* mt : owned)
        delete mt;
    return hr;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE BasePin::EndOfStream() { return S_OK; }
HRESULT STDMETHODCALLTYPE BasePin::BeginFlush() { return S_OK; }
HRESULT STDMETHODCALLTYPE BasePin::EndFlush() { return S_OK; }

HRESULT STDMETHODCALLTYPE BasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    segStart_ = start;
    segStop_ = stop;
    segRate_ = rate;
    return S_OK;
}

// --- BaseInputPin ----------------------------------------------------------

BaseInputPin::BaseInputPin(BaseFilter* filter, const wchar_t* name) : BasePin(filter, name, PINDIR_INPUT) {}

BaseInputPin::~BaseInputPin()
{
    if (allocator_)
        allocator_->Release();
}

HRESULT STDMETHODCALLTYPE BaseInputPin::QueryInterface(REFIID riid, void** out)
{
    // A null out goes on to the base version, which answers E_POINTER.
    if (out && IsEqualIID(riid, IID_IMemInputPin))
        return getInterface(static_cast<IMemInputPin*>(this), out);
    return BasePin::QueryInterface(riid, out);
}

HRESULT createMemoryAllocator(IMemAllocator** out)
{
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(out));
}

// The allocator is made on the first request and kept, so later calls hand out the same one, each
// time with a reference for the caller.
HRESULT STDMETHODCALLTYPE BaseInputPin::GetAllocator(IMemAllocator** out)
{
    if (!out)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    if (!allocator_) {
        HRESULT hr = createMemoryAllocator(&allocator_);
        if (FAILED(hr)) {
            *out = nullptr;
            return hr;
        }
    }
    *out = allocator_;
    allocator_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    talun::Lock lock(filter_->filterLock());
    // The allocator named here is often the one GetAllocator gave out, which negotiate passes
    // back; referencing before releasing keeps it alive when old and new are the same.
    allocator->AddRef();
    if (allocator_)
        allocator_->Release();
    allocator_ = allocator;
    readOnly_ = readOnly != FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT BaseInputPin::checkStreaming()
{
    if (!isConnected())
        return VFW_E_NOT_CONNECTED;
    if (filter_->state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    // S_FALSE tells the upstream filter to stop sending without treating the flush as an error.
    if (flushing_)
        return S_FALSE;
    return S_OK;
}

// Only decides whether a sample may come in now and does nothing with its data; an override that
// processes samples can begin with the same check.
HRESULT STDMETHODCALLTYPE BaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    return checkStreaming();
}

HRESULT STDMETHODCALLTYPE BaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* done)
{
    if (!samples || !done)
        return E_POINTER;
    HRESULT hr = S_OK;
    *done = 0;
    // Stops at the first result other than S_OK and doesn't count that sample: of five, if the
    // third gives S_FALSE, done is 2 and S_FALSE is returned. A count of zero or less returns S_OK
    // with done 0.
    while (*done < count) {
        hr = Receive(samples[*done]);
        if (hr != S_OK)
            break;
        ++*done;
    }
    return hr;
}

// S_OK says that Receive may block; a pin that never does would return S_FALSE.
HRESULT STDMETHODCALLTYPE BaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT STDMETHODCALLTYPE BaseInputPin::BeginFlush()
{
    // From here until EndFlush, checkStreaming turns samples away.
    flushing_ = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseInputPin::EndFlush()
{
    flushing_ = false;
    return S_OK;
}

void BaseInputPin::breakConnect()
{
    if (allocator_) {
        allocator_->Release();
        allocator_ = nullptr;
    }
    readOnly_ = false;
}

HRESULT BaseInputPin::inactive()
{
    // A flush that was begun but not ended before the stop must not make the pin refuse samples
    // after the next start.
    flushing_ = false;
    return S_OK;
}

// --- BaseOutputPin ---------------------------------------------------------

BaseOutputPin::BaseOutputPin(BaseFilter* filter, const wchar_t* name) : BasePin(filter, name, PINDIR_OUTPUT) {}

BaseOutputPin::~BaseOutputPin()
{
    if (allocator_)
        allocator_->Release();
    if (peerInput_)
        peerInput_->Release();
}

void BaseOutputPin::keepAllocator(IMemAllocator* allocator)
{
    // Same order as in NotifyAllocator, for the case that the allocator is the one already kept.
    // Passing null just drops the old one.
    if (allocator)
        allocator->AddRef();
    if (allocator_)
        allocator_->Release();
    allocator_ = allocator;
}

// Gets the two things delivery needs: the peer's IMemInputPin for samples and an agreed allocator.
// A peer without that interface can't be fed, whatever error its query gave.
HRESULT BaseOutputPin::completeConnect(IPin* peer)
{
    IMemInputPin* input = nullptr;
    HRESULT hr = peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
    if (FAILED(hr))
        return VFW_E_NO_TRANSPORT;
    IMemAllocator* allocator = nullptr;
    hr = decideAllocator(input, &allocator);
    if (FAILED(hr)) {
        input->Release();
        return hr;
    }
    keepAllocator(allocator);
    // decideAllocator returned a reference and keepAllocator added the pin's own, so the first is
    // given up here. The reference on input isn't released but passes to peerInput_.
    allocator->Release();
    if (peerInput_)
        peerInput_->Release();
    peerInput_ = input;
    return S_OK;
}

void BaseOutputPin::breakConnect()
{
    if (allocator_) {
        // Decommitted before it is let go, since the peer may hold a reference of its own and the
        // allocator can outlive this pin's.
        allocator_->Decommit();
        keepAllocator(nullptr);
    }
    if (peerInput_) {
        peerInput_->Release();
        peerInput_ = nullptr;
    }
}

// Fills in what the peer left at zero: an empty request becomes 4 buffers of 65536 bytes, 262144
// in all, with alignment 1. Buffers smaller than asked for are a failure; a smaller number of
// buffers is not checked.
HRESULT BaseOutputPin::decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    if (request.cBuffers < 1)
        request.cBuffers = 4;
    if (request.cbBuffer < 1)
        request.cbBuffer = 65536;
    if (request.cbAlign < 1)
        request.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT BaseOutputPin::decideAllocator(IMemInputPin* peer, IMemAllocator** out)
{
    ALLOCATOR_PROPERTIES request = {};
    // The result is ignored on purpose: BaseInputPin answers E_NOTIMPL, the request stays zero and
    // decideBufferSize supplies its defaults.
    peer->GetAllocatorRequirements(&request);
    return negotiate(peer, request, out);
}

// Tries the peer's allocator first and a new memory allocator second; each must take the size and
// be accepted by NotifyAllocator. On success the caller owns one reference in out; on failure out
// stays null.
HRESULT BaseOutputPin::negotiate(IMemInputPin* peer, ALLOCATOR_PROPERTIES request, IMemAllocator** out)
{
    *out = nullptr;
    IMemAllocator* allocator = nullptr;
    HRESULT hr = peer->GetAllocator(&allocator);
    if (SUCCEEDED(hr)) {
        hr = decideBufferSize(allocator, request);
        if (SUCCEEDED(hr))
            hr = peer->NotifyAllocator(allocator, FALSE);
        if (SUCCEEDED(hr)) {
            *out = allocator;
            return S_OK;
        }
        // The peer's allocator failed on size or was refused, so its reference is dropped before
        // the second try reuses the pointer.
        allocator->Release();
        allocator = nullptr;
    }
    hr = createMemoryAllocator(&allocator);
    if (FAILED(hr))
        return hr;
    hr = decideBufferSize(allocator, request);
    if (SUCCEEDED(hr))
        hr = peer->NotifyAllocator(allocator, FALSE);
    if (FAILED(hr)) {
        allocator->Release();
        return hr;
    }
    *out = allocator;
    return S_OK;
}

// Commits the allocator so that buffers can be had while streaming. A connected pin without one
// fails, which makes the filter's Pause fail as well; an unconnected pin has nothing to do.
HRESULT BaseOutputPin::active()
{
    if (!allocator_)
        return isConnected() ? VFW_E_NO_ALLOCATOR : S_OK;
    return allocator_->Commit();
}

HRESULT BaseOutputPin::inactive()
{
    if (!allocator_)
        return S_OK;
    // Decommitting also wakes a thread that waits in GetBuffer, which then fails, so a streaming
    // thread isn't left hanging after the stop.
    return allocator_->Decommit();
}

// Runs without the filter lock and passes the peer's answer on unchanged. The caller has to look
// at it, because S_FALSE means the peer wants no more samples.
HRESULT BaseOutputPin::deliver(IMediaSample* sample)
{
    if (!peerInput_)
        return VFW_E_NOT_CONNECTED;
    return peerInput_->Receive(sample);
}

// Samples go through IMemInputPin, but end of stream, flushes and segments are calls of IPin, so
// these use connected_ instead of peerInput_.
HRESULT BaseOutputPin::deliverEndOfStream()
{
    return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverBeginFlush()
{
    return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverEndFlush()
{
    return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return connected_ ? connected_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

}  // namespace dshow
