// basefilter.h - the filter base of the DirectShow layer: IBaseFilter
// (with IMediaFilter and IPersist) and IAMovieSetup over a fixed set of pins.
//
// Threads: the graph's thread changes state and joins the graph; streaming
// threads read the state.  Locks: the filter lock (one critical section per
// filter, shared by its pins) guards the state, the clock, the graph, the
// name and the pins' connections.  A filter with a streaming (receive) lock
// takes the filter lock first and the receive lock second, never the other
// way round; the streaming thread never takes the filter lock.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <common/lock.h>

#include "registration.h"
#include "unknown.h"

namespace dshow {

class BasePin;

class BaseFilter : public Unknown, public IBaseFilter, public IAMovieSetup {
public:
    BaseFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid);
    ~BaseFilter() override;

    DSHOW_DELEGATING_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** out) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;
    // IAMovieSetup: registers the filter's setup data through the mapper.
    HRESULT STDMETHODCALLTYPE Register() override;
    HRESULT STDMETHODCALLTYPE Unregister() override;

    // The pins, in their fixed order.
    virtual int pinCount() = 0;
    virtual BasePin* pin(int index) = 0;
    // The setup data that registration uses; none by default.
    virtual const FilterSetup* setupData() { return nullptr; }

    FILTER_STATE state() const { return state_; }
    CRITICAL_SECTION& filterLock() { return lock_.get(); }
    REFCLSID classId() const { return clsid_; }
    // Tells the graph about an event (EC_COMPLETE and kin); S_FALSE
    // outside a graph.
    HRESULT notifyEvent(long code, LONG_PTR p1, LONG_PTR p2);

protected:
    talun::CriticalSection lock_;
    FILTER_STATE state_ = State_Stopped;
    REFERENCE_TIME start_ = 0;
    IReferenceClock* clock_ = nullptr;
    // Not referenced: the graph holds the filter, not the other way round.
    IFilterGraph* graph_ = nullptr;
    IMediaEventSink* events_ = nullptr;
    WCHAR name_[MAX_FILTER_NAME] = {};
    CLSID clsid_;
};

}  // namespace dshow
