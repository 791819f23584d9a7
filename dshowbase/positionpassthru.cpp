// positionpassthru.cpp - seeking handed on upstream.
#include "positionpassthru.h"

#include "basepin.h"

namespace dshow {

IMediaSeeking* PositionPassThru::upstream()
{
    IPin* peer = input_ ? input_->connected() : nullptr;
    IMediaSeeking* seeking = nullptr;
    if (!peer || FAILED(peer->QueryInterface(IID_IMediaSeeking, (void**)&seeking)))
        return nullptr;
    return seeking;
}

// Each operation asks the upstream pin, or answers E_NOTIMPL without one.
#define DSHOW_PASS(call)                      \
    IMediaSeeking* s = upstream();            \
    if (!s)                                   \
        return E_NOTIMPL;                     \
    HRESULT hr = s->call;                     \
    s->Release();                             \
    return hr

HRESULT STDMETHODCALLTYPE PositionPassThru::GetCapabilities(DWORD* caps) { DSHOW_PASS(GetCapabilities(caps)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::CheckCapabilities(DWORD* caps) { DSHOW_PASS(CheckCapabilities(caps)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::IsFormatSupported(const GUID* f) { DSHOW_PASS(IsFormatSupported(f)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::QueryPreferredFormat(GUID* f) { DSHOW_PASS(QueryPreferredFormat(f)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetTimeFormat(GUID* f) { DSHOW_PASS(GetTimeFormat(f)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::IsUsingTimeFormat(const GUID* f) { DSHOW_PASS(IsUsingTimeFormat(f)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::SetTimeFormat(const GUID* f) { DSHOW_PASS(SetTimeFormat(f)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetDuration(LONGLONG* d) { DSHOW_PASS(GetDuration(d)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetStopPosition(LONGLONG* p) { DSHOW_PASS(GetStopPosition(p)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetCurrentPosition(LONGLONG* p) { DSHOW_PASS(GetCurrentPosition(p)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                              LONGLONG source, const GUID* sourceFormat)
{
    DSHOW_PASS(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
HRESULT STDMETHODCALLTYPE PositionPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                         DWORD stopFlags)
{
    DSHOW_PASS(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT STDMETHODCALLTYPE PositionPassThru::GetPositions(LONGLONG* c, LONGLONG* s_) { DSHOW_PASS(GetPositions(c, s_)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) { DSHOW_PASS(GetAvailable(e, l)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::SetRate(double rate) { DSHOW_PASS(SetRate(rate)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetRate(double* rate) { DSHOW_PASS(GetRate(rate)); }
HRESULT STDMETHODCALLTYPE PositionPassThru::GetPreroll(LONGLONG* p) { DSHOW_PASS(GetPreroll(p)); }

#undef DSHOW_PASS

}  // namespace dshow
