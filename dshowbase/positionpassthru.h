// positionpassthru.h - IMediaSeeking of a filter without an output (a
// renderer) handed on to the output pin its input is connected to, so that
// the graph can seek and measure through the filter.
//
// Threads: the graph's thread.  Locks: none of its own; the pin's peer is
// read as it is (it changes only while the graph is stopped).
#pragma once
#include <windows.h>
#include <dshow.h>

namespace dshow {

class BasePin;

class PositionPassThru : public IMediaSeeking {
public:
    // owner: the object whose count and interfaces this one shares;
    // input: the pin whose peer is asked.
    PositionPassThru(IUnknown* owner, BasePin* input) : owner_(owner), input_(input) {}
    virtual ~PositionPassThru() = default;
    PositionPassThru(const PositionPassThru&) = delete;
    PositionPassThru& operator=(const PositionPassThru&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return owner_->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* caps) override;
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* caps) override;
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override;
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override;

private:
    // The upstream pin's seeking interface with a reference, or null
    // (E_NOTIMPL for the caller) when the input is not connected or the
    // peer cannot seek.
    IMediaSeeking* upstream();

    IUnknown* owner_;
    BasePin* input_;
};

}  // namespace dshow
