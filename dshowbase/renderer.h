// renderer.h - the renderer filter base: one input pin whose samples are
// handed to the filter one at a time.  For each sample that arrives the
// filter is asked whether to render it (scheduleSample); the streaming
// thread then waits on the render event until the filter lets it go on, and
// the sample is rendered (doRenderSample).  The filter answers the graph's
// seeking through the upstream pin.
//
// Threads: the upstream streaming thread calls Receive, EndOfStream and the
// flush calls; the graph's thread changes the state.  Locks: the filter lock
// guards the state; the streaming thread never takes it.  The wait for the
// render event also ends at the abort event, which Stop and BeginFlush set,
// so a stop or a flush always frees the streaming thread.
#pragma once
#include "basefilter.h"
#include "basepin.h"
#include "positionpassthru.h"

namespace dshow {

class BaseRenderer : public BaseFilter {
public:
    BaseRenderer(const wchar_t* name, IUnknown* outer, REFCLSID clsid, const wchar_t* pinName = L"In");
    ~BaseRenderer() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    int pinCount() override { return 1; }
    BasePin* pin(int index) override;
    BaseInputPin& inputPin();

    // The media type checks and the connection's changes.
    virtual HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) = 0;
    virtual HRESULT setMediaType(const AM_MEDIA_TYPE& mt);
    virtual void breakConnect() {}
    // Asked before each sample: false drops it.  The default lets it be
    // rendered at once (no clock).
    virtual bool scheduleSample(IMediaSample* sample);
    // Renders one sample on the streaming thread.
    virtual HRESULT doRenderSample(IMediaSample* sample) = 0;
    // The stream ended; the default tells the graph (EC_COMPLETE).
    virtual HRESULT endOfStream();
    // A flush begins (the upstream seeks) and ends.
    virtual void beginFlush() {}
    virtual void endFlush() {}
    // Streaming starts (the filter leaves Stopped) and stops.
    virtual HRESULT onStartStreaming() { return S_OK; }
    virtual HRESULT onStopStreaming() { return S_OK; }

    // Lets the waiting streaming thread render its sample.
    void setRenderEvent() { SetEvent(renderEvent_); }
    // The start and stop times of a sample (E_FAIL when the sample has none
    // or its stop lies before its start).
    static HRESULT sampleTimes(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop);

protected:
    HANDLE renderEvent_;  // automatic reset
    HANDLE abortEvent_;   // manual reset: set while stopped or flushing

private:
    class InputPin;
    HRESULT receive(IMediaSample* sample);
    InputPin* input_;
    PositionPassThru* position_;
};

}  // namespace dshow
