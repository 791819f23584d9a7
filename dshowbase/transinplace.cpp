// transinplace.cpp - the in-place transform filter and its two pins.
#include "transinplace.h"

#include <cstring>

namespace dshow {

namespace {

// Input and output carry one stream: the output's type must describe the
// same samples as the input's.
bool sameStream(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    if (!IsEqualGUID(a.majortype, b.majortype))
        return false;
    if (a.cbFormat != b.cbFormat)
        return false;
    return a.cbFormat == 0 || (a.pbFormat && b.pbFormat && memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

}  // namespace

class TransInPlaceFilter::InputPin : public BaseInputPin {
public:
    explicit InputPin(TransInPlaceFilter* f) : BaseInputPin(f, L"Input"), owner_(f) {}

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        HRESULT hr = owner_->checkInputType(mt);
        if (hr != S_OK)
            return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
        BaseOutputPin& out = owner_->outputPin();
        if (out.isConnected() && out.connected()->QueryAccept(&mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override
    {
        HRESULT hr = BasePin::setMediaType(mt);
        return SUCCEEDED(hr) ? owner_->setMediaType(PINDIR_INPUT, mt) : hr;
    }

    // Upstream gets the downstream allocator when there is one, so that
    // samples can be changed where they lie.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** out) override
    {
        if (!out)
            return E_POINTER;
        talun::Lock lock(filter_->filterLock());
        IMemAllocator* downstream = owner_->outputPin().allocator();
        if (downstream) {
            *out = downstream;
            downstream->AddRef();
            return S_OK;
        }
        return BaseInputPin::GetAllocator(out);
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override
    {
        HRESULT hr = BaseInputPin::NotifyAllocator(allocator, readOnly);
        if (FAILED(hr))
            return hr;
        talun::Lock lock(filter_->filterLock());
        BaseOutputPin& out = owner_->outputPin();
        // Offer a writable upstream allocator downstream too; when it is
        // refused the samples are copied.
        if (!readOnly && out.peerInput() && out.allocator() != allocator &&
            SUCCEEDED(out.peerInput()->NotifyAllocator(allocator, FALSE)))
            out.keepAllocator(allocator);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override
    {
        BaseOutputPin& out = owner_->outputPin();
        if (out.peerInput())
            return out.peerInput()->GetAllocatorRequirements(props);
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override
    {
        if (!sample)
            return E_POINTER;
        talun::Lock lock(owner_->receiveLock_);
        HRESULT hr = checkStreaming();
        if (hr != S_OK)
            return hr;
        return owner_->receive(sample);
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override
    {
        talun::Lock lock(owner_->receiveLock_);
        HRESULT hr = checkStreaming();
        if (hr != S_OK)
            return hr;
        return owner_->outputPin().isConnected() ? owner_->outputPin().deliverEndOfStream() : S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override
    {
        BaseInputPin::BeginFlush();
        return owner_->outputPin().isConnected() ? owner_->outputPin().deliverBeginFlush() : S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override
    {
        HRESULT hr = owner_->outputPin().isConnected() ? owner_->outputPin().deliverEndFlush() : S_OK;
        BaseInputPin::EndFlush();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        BasePin::NewSegment(start, stop, rate);
        return owner_->outputPin().isConnected() ? owner_->outputPin().deliverNewSegment(start, stop, rate) : S_OK;
    }

private:
    TransInPlaceFilter* owner_;
};

class TransInPlaceFilter::OutputPin : public BaseOutputPin {
public:
    explicit OutputPin(TransInPlaceFilter* f) : BaseOutputPin(f, L"Output"), owner_(f) {}

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        BaseInputPin& in = owner_->inputPin();
        if (!in.isConnected())
            return VFW_E_NOT_CONNECTED;
        if (owner_->checkInputType(mt) != S_OK || !sameStream(in.mediaType(), mt))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return owner_->checkTransform(in.mediaType(), mt);
    }
    HRESULT getMediaType(int position, AM_MEDIA_TYPE& mt) override
    {
        BaseInputPin& in = owner_->inputPin();
        if (!in.isConnected())
            return VFW_E_NOT_CONNECTED;
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        return copyMediaType(mt, in.mediaType());
    }
    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override
    {
        HRESULT hr = BasePin::setMediaType(mt);
        return SUCCEEDED(hr) ? owner_->setMediaType(PINDIR_OUTPUT, mt) : hr;
    }

    // The input's allocator when it is writable and downstream takes it;
    // else an allocator of our own sized at least like the input's.
    HRESULT decideAllocator(IMemInputPin* peer, IMemAllocator** out) override
    {
        *out = nullptr;
        BaseInputPin& in = owner_->inputPin();
        IMemAllocator* upstream = in.allocator();
        if (upstream && !in.readOnly() && SUCCEEDED(peer->NotifyAllocator(upstream, FALSE))) {
            upstream->AddRef();
            *out = upstream;
            return S_OK;
        }
        ALLOCATOR_PROPERTIES request = {};
        peer->GetAllocatorRequirements(&request);
        ALLOCATOR_PROPERTIES inProps = {};
        if (upstream && SUCCEEDED(upstream->GetProperties(&inProps))) {
            if (inProps.cBuffers > request.cBuffers)
                request.cBuffers = inProps.cBuffers;
            if (inProps.cbBuffer > request.cbBuffer)
                request.cbBuffer = inProps.cbBuffer;
            if (inProps.cbAlign > request.cbAlign)
                request.cbAlign = inProps.cbAlign;
        }
        return negotiate(peer, request, out);
    }

private:
    TransInPlaceFilter* owner_;
};

TransInPlaceFilter::TransInPlaceFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid)
    : BaseFilter(name, outer, clsid), input_(new InputPin(this)), output_(new OutputPin(this))
{
}

TransInPlaceFilter::~TransInPlaceFilter()
{
    delete input_;
    delete output_;
}

BasePin* TransInPlaceFilter::pin(int index)
{
    if (index == 0)
        return input_;
    if (index == 1)
        return output_;
    return nullptr;
}

BaseInputPin& TransInPlaceFilter::inputPin() { return *input_; }
BaseOutputPin& TransInPlaceFilter::outputPin() { return *output_; }

HRESULT TransInPlaceFilter::checkTransform(const AM_MEDIA_TYPE&, const AM_MEDIA_TYPE&) { return S_OK; }
HRESULT TransInPlaceFilter::setMediaType(PIN_DIRECTION, const AM_MEDIA_TYPE&) { return S_OK; }
HRESULT TransInPlaceFilter::startStreaming() { return S_OK; }
HRESULT TransInPlaceFilter::stopStreaming() { return S_OK; }

HRESULT STDMETHODCALLTYPE TransInPlaceFilter::Stop()
{
    talun::Lock lock(filterLock());
    if (state_ == State_Stopped)
        return S_OK;
    HRESULT hr = BaseFilter::Stop();
    // Waits for a Receive in progress; later ones see the stopped state.
    talun::Lock receive(receiveLock_);
    HRESULT stop = stopStreaming();
    return FAILED(hr) ? hr : stop;
}

HRESULT STDMETHODCALLTYPE TransInPlaceFilter::Pause()
{
    talun::Lock lock(filterLock());
    bool starting = state_ == State_Stopped;
    HRESULT hr = BaseFilter::Pause();
    if (FAILED(hr) || !starting || !input_->isConnected())
        return hr;
    talun::Lock receive(receiveLock_);
    hr = startStreaming();
    if (FAILED(hr)) {
        BaseFilter::Stop();
        return hr;
    }
    return S_OK;
}

bool TransInPlaceFilter::needsCopy()
{
    return input_->readOnly() || input_->allocator() != output_->allocator();
}

HRESULT TransInPlaceFilter::copySample(IMediaSample* sample, IMediaSample** out)
{
    *out = nullptr;
    IMemAllocator* allocator = output_->allocator();
    if (!allocator)
        return VFW_E_NO_ALLOCATOR;
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    IMediaSample* copy = nullptr;
    HRESULT hr = allocator->GetBuffer(&copy, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    long length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&src)) || FAILED(copy->GetPointer(&dst)) || length < 0 ||
        length > copy->GetSize()) {
        copy->Release();
        return E_FAIL;
    }
    CopyMemory(dst, src, length);
    copy->SetActualDataLength(length);
    if (timed)
        copy->SetTime(&start, &stop);
    LONGLONG mstart = 0, mstop = 0;
    if (SUCCEEDED(sample->GetMediaTime(&mstart, &mstop)))
        copy->SetMediaTime(&mstart, &mstop);
    copy->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    copy->SetPreroll(sample->IsPreroll() == S_OK);
    copy->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    *out = copy;
    return S_OK;
}

HRESULT TransInPlaceFilter::receive(IMediaSample* sample)
{
    IMediaSample* work = sample;
    IMediaSample* copy = nullptr;
    if (needsCopy()) {
        HRESULT hr = copySample(sample, &copy);
        if (FAILED(hr))
            return hr;
        work = copy;
    }
    HRESULT hr = transform(work);
    if (hr == S_OK)
        hr = output_->deliver(work);
    else if (hr == S_FALSE)
        hr = S_OK;
    if (copy)
        copy->Release();
    return hr;
}

}  // namespace dshow
