// renderer.cpp - the renderer filter base and its input pin.
#include "renderer.h"

namespace dshow {

class BaseRenderer::InputPin : public BaseInputPin {
public:
    InputPin(BaseRenderer* filter, const wchar_t* name) : BaseInputPin(filter, name), renderer_(filter) {}

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override { return renderer_->checkMediaType(mt); }
    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override
    {
        HRESULT hr = BaseInputPin::setMediaType(mt);
        if (FAILED(hr))
            return hr;
        return renderer_->setMediaType(mt);
    }
    void breakConnect() override
    {
        renderer_->breakConnect();
        BaseInputPin::breakConnect();
    }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override
    {
        HRESULT hr = BaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        return renderer_->receive(sample);
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override
    {
        if (flushing_)
            return S_OK;
        if (!isConnected())
            return VFW_E_NOT_CONNECTED;
        return renderer_->endOfStream();
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override
    {
        SetEvent(renderer_->abortEvent_);
        BaseInputPin::BeginFlush();
        renderer_->beginFlush();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override
    {
        renderer_->endFlush();
        if (renderer_->state() != State_Stopped)
            ResetEvent(renderer_->abortEvent_);
        return BaseInputPin::EndFlush();
    }

private:
    BaseRenderer* renderer_;
};

BaseRenderer::BaseRenderer(const wchar_t* name, IUnknown* outer, REFCLSID clsid, const wchar_t* pinName)
    : BaseFilter(name, outer, clsid),
      renderEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      abortEvent_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      input_(new InputPin(this, pinName)),
      position_(nullptr)
{
    position_ = new PositionPassThru(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)), input_);
}

BaseRenderer::~BaseRenderer()
{
    delete position_;
    delete input_;
    CloseHandle(renderEvent_);
    CloseHandle(abortEvent_);
}

HRESULT STDMETHODCALLTYPE BaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaSeeking)) {
        *out = static_cast<IMediaSeeking*>(position_);
        NonDelegatingAddRef();
        return S_OK;
    }
    return BaseFilter::NonDelegatingQueryInterface(riid, out);
}

BasePin* BaseRenderer::pin(int index) { return index == 0 ? input_ : nullptr; }
BaseInputPin& BaseRenderer::inputPin() { return *input_; }

HRESULT BaseRenderer::setMediaType(const AM_MEDIA_TYPE&) { return S_OK; }
bool BaseRenderer::scheduleSample(IMediaSample*)
{
    SetEvent(renderEvent_);
    return true;
}

HRESULT BaseRenderer::endOfStream()
{
    notifyEvent(EC_COMPLETE, S_OK, (LONG_PTR) static_cast<IBaseFilter*>(this));
    return S_OK;
}

HRESULT BaseRenderer::sampleTimes(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    *start = *stop = 0;
    HRESULT hr = sample->GetTime(start, stop);
    if (FAILED(hr))
        return E_FAIL;
    if (hr == VFW_S_NO_STOP_TIME)
        *stop = *start + 1;
    return *stop < *start ? E_FAIL : S_OK;
}

HRESULT BaseRenderer::receive(IMediaSample* sample)
{
    if (!scheduleSample(sample))
        return S_OK;
    const HANDLE waits[2] = {renderEvent_, abortEvent_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        return S_OK;  // stopped or flushed: the sample is dropped
    return doRenderSample(sample);
}

HRESULT STDMETHODCALLTYPE BaseRenderer::Stop()
{
    SetEvent(abortEvent_);
    const bool wasStreaming = state_ != State_Stopped;
    HRESULT hr = BaseFilter::Stop();
    if (wasStreaming)
        onStopStreaming();
    return hr;
}

HRESULT STDMETHODCALLTYPE BaseRenderer::Pause()
{
    talun::Lock lock(filterLock());
    if (state_ == State_Stopped) {
        HRESULT hr = onStartStreaming();
        if (FAILED(hr))
            return hr;
        ResetEvent(abortEvent_);
    }
    return BaseFilter::Pause();
}

}  // namespace dshow
