// transinplace.h - the in-place transform filter: one input and one output
// pin carrying the same media type; each sample that arrives is handed to
// transform() and delivered downstream.
//
// A sample is processed where it lies when the input's allocator is the
// output's and the upstream filter did not declare its samples read-only;
// otherwise it is first copied into a sample of the output's allocator, so
// that buffers upstream still owns are never changed.
//
// Threads: as basefilter.h; Receive, EndOfStream and NewSegment on the
// upstream streaming thread.  Locks: the filter lock, then the receive lock
// (taken by every streaming call and by Stop around stopStreaming, so that
// streaming resources are never freed under a running Receive).  transform()
// runs under the receive lock only.
#pragma once
#include "basefilter.h"
#include "basepin.h"

namespace dshow {

class TransInPlaceFilter : public BaseFilter {
public:
    TransInPlaceFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid);
    ~TransInPlaceFilter() override;

    int pinCount() override { return 2; }
    BasePin* pin(int index) override;

    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    // S_OK when the filter takes the media type on its input.
    virtual HRESULT checkInputType(const AM_MEDIA_TYPE& mt) = 0;
    virtual HRESULT checkTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out);
    // A pin's media type was set (dir: the pin's direction).
    virtual HRESULT setMediaType(PIN_DIRECTION dir, const AM_MEDIA_TYPE& mt);
    // Processes a sample in place: S_OK delivers it, S_FALSE drops it, a
    // failure is returned upstream.
    virtual HRESULT transform(IMediaSample* sample) = 0;
    virtual HRESULT startStreaming();
    virtual HRESULT stopStreaming();
    // One sample arrived: transform, then deliver.
    virtual HRESULT receive(IMediaSample* sample);

    BaseInputPin& inputPin();
    BaseOutputPin& outputPin();

protected:
    // True when a sample must be copied before it is changed.
    bool needsCopy();
    // A sample of the output's allocator holding a copy of sample's data
    // and properties.
    HRESULT copySample(IMediaSample* sample, IMediaSample** out);

    talun::CriticalSection receiveLock_;

private:
    class InputPin;
    class OutputPin;
    InputPin* input_;
    OutputPin* output_;
};

}  // namespace dshow
