// basepin.h - the pin bases of the DirectShow layer: IPin with connection
// and media type handling, the input pin with IMemInputPin, and the output
// pin that negotiates an allocator and delivers downstream.
//
// A pin is part of its filter: its reference count is the filter's, and
// its state is guarded by the filter lock.
//
// Threads: connections are made and broken on the graph's thread while the
// filter is stopped; Receive, EndOfStream and NewSegment arrive on the
// upstream filter's streaming thread; BeginFlush and EndFlush on the
// graph's thread.  Locks: the filter lock guards the connection, the media
// type and the allocator; streaming calls read them without it (they
// change only while stopped).
#pragma once
#include <windows.h>
#include <dshow.h>

#include "mediatype.h"

namespace dshow {

class BaseFilter;

class BasePin : public IPin {
public:
    BasePin(BaseFilter* filter, const wchar_t* name, PIN_DIRECTION dir);
    virtual ~BasePin();
    BasePin(const BasePin&) = delete;
    BasePin& operator=(const BasePin&) = delete;

    // IUnknown: the filter's count; the pin's own interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // S_OK when the pin takes the media type, else an error.
    virtual HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) = 0;
    // The media type the pin proposes at a position; VFW_S_NO_MORE_ITEMS past the end.
    virtual HRESULT getMediaType(int position, AM_MEDIA_TYPE& mt);
    // The connection's media type was chosen.
    virtual HRESULT setMediaType(const AM_MEDIA_TYPE& mt);
    // The peer took the connection; a failure breaks it again.
    virtual HRESULT completeConnect(IPin* peer);
    // The connection is going.
    virtual void breakConnect();
    // The filter starts (Active) and stops (Inactive) streaming.
    virtual HRESULT active() { return S_OK; }
    virtual HRESULT inactive() { return S_OK; }

    bool isConnected() const { return connected_ != nullptr; }
    IPin* connected() const { return connected_; }
    const AM_MEDIA_TYPE& mediaType() const { return mt_.get(); }
    const wchar_t* name() const { return name_; }
    PIN_DIRECTION direction() const { return dir_; }
    BaseFilter* filter() const { return filter_; }

protected:
    HRESULT attemptConnection(IPin* receiver, const AM_MEDIA_TYPE& mt);
    HRESULT tryTypes(IPin* receiver, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);
    void dropConnection();

    BaseFilter* filter_;
    WCHAR name_[MAX_PIN_NAME] = {};
    PIN_DIRECTION dir_;
    IPin* connected_ = nullptr;
    MediaType mt_;
    REFERENCE_TIME segStart_ = 0, segStop_ = 0;
    double segRate_ = 1.0;
};

class BaseInputPin : public BasePin, public IMemInputPin {
public:
    BaseInputPin(BaseFilter* filter, const wchar_t* name);
    ~BaseInputPin() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return BasePin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return BasePin::Release(); }

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** out) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* done) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    void breakConnect() override;
    HRESULT inactive() override;

    // S_OK when a sample may be received now: the filter runs or pauses,
    // and the pin is not flushing.
    HRESULT checkStreaming();
    IMemAllocator* allocator() const { return allocator_; }
    bool readOnly() const { return readOnly_; }

protected:
    IMemAllocator* allocator_ = nullptr;
    bool readOnly_ = false;
    volatile bool flushing_ = false;
};

class BaseOutputPin : public BasePin {
public:
    BaseOutputPin(BaseFilter* filter, const wchar_t* name);
    ~BaseOutputPin() override;

    // An output pin is told nothing by the stream: these are refused.
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

    HRESULT completeConnect(IPin* peer) override;
    void breakConnect() override;
    HRESULT active() override;
    HRESULT inactive() override;

    // Chooses the allocator of the connection: by default the peer's (or a
    // memory allocator when it has none), sized by decideBufferSize, and
    // tells the peer with NotifyAllocator.
    virtual HRESULT decideAllocator(IMemInputPin* peer, IMemAllocator** out);
    // Sets the allocator's properties from the peer's requirements.
    virtual HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request);

    HRESULT deliver(IMediaSample* sample);
    HRESULT deliverEndOfStream();
    HRESULT deliverBeginFlush();
    HRESULT deliverEndFlush();
    HRESULT deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    IMemAllocator* allocator() const { return allocator_; }
    IMemInputPin* peerInput() const { return peerInput_; }

    // Sets allocator_ (with a reference), releasing any previous one.
    void keepAllocator(IMemAllocator* allocator);

protected:
    // The peer's allocator, or a new memory allocator when the peer has
    // none or refuses it, sized for request and notified to the peer.
    HRESULT negotiate(IMemInputPin* peer, ALLOCATOR_PROPERTIES request, IMemAllocator** out);

    IMemInputPin* peerInput_ = nullptr;
    IMemAllocator* allocator_ = nullptr;
};

// A new memory allocator of the system.
HRESULT createMemoryAllocator(IMemAllocator** out);

}  // namespace dshow
