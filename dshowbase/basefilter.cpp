// basefilter.cpp - IBaseFilter, IMediaFilter and IAMovieSetup.
#include "basefilter.h"

#include <cwchar>
#include <vector>

#include "basepin.h"

namespace dshow {

BaseFilter::BaseFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid) : Unknown(outer), clsid_(clsid)
{
    // Copying one character less than the array holds keeps the zero that name_ was initialised
    // with as the terminator, however long the name is.
    if (name)
        wcsncpy(name_, name, MAX_FILTER_NAME - 1);
}

// The clock is the only interface held with a reference; releasing graph_ or events_ here would
// take away a count the filter never added.
BaseFilter::~BaseFilter()
{
    if (clock_)
        clock_->Release();
}

HRESULT STDMETHODCALLTYPE BaseFilter::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer answers
    // for all three.
    if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
        return getInterface(static_cast<IBaseFilter*>(this), out);
    if (IsEqualIID(riid, IID_IAMovieSetup))
        return getInterface(static_cast<IAMovieSetup*>(this), out);
    return Unknown::NonDelegatingQueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE BaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

// Stops each connected pin even after one has failed and returns the first failure. The state
// becomes stopped in any case, so a failing pin can't leave the filter running.
HRESULT STDMETHODCALLTYPE BaseFilter::Stop()
{
    talun::Lock lock(filterLock());
    HRESULT result = S_OK;
    if (state_ != State_Stopped) {
        for (int i = 0; i < pinCount(); ++i) {
            BasePin* p = pin(i);
            if (p->isConnected()) {
                HRESULT hr = p->inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    state_ = State_Stopped;
    return result;
}

// Only the step from stopped activates pins; coming from running, they are active already and just
// the state changes. The state is set last, so pins still see State_Stopped inside active().
HRESULT STDMETHODCALLTYPE BaseFilter::Pause()
{
    talun::Lock lock(filterLock());
    if (state_ == State_Stopped) {
        for (int i = 0; i < pinCount(); ++i) {
            BasePin* p = pin(i);
            if (!p->isConnected())
                continue;
            HRESULT hr = p->active();
            if (FAILED(hr)) {
                // Undoes the pins before the failing one: if pin 2 fails, pins 0 and 1 are made
                // inactive. The failing pin gets no inactive() call, so its active() must clean up
                // after itself.
                for (int j = 0; j < i; ++j)
                    if (pin(j)->isConnected())
                        pin(j)->inactive();
                return hr;
            }
        }
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseFilter::Run(REFERENCE_TIME start)
{
    talun::Lock lock(filterLock());
    start_ = start;
    if (state_ == State_Stopped) {
        // Going through Pause activates the pins first. It takes the filter lock again, which
        // works because a critical section may be re-entered by the thread that owns it.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    state_ = State_Running;
    return S_OK;
}

// Answers at once and ignores the timeout, as the state changes here are complete when Stop, Pause
// or Run returns.
HRESULT STDMETHODCALLTYPE BaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseFilter::SetSyncSource(IReferenceClock* clock)
{
    talun::Lock lock(filterLock());
    // The new clock is referenced before the old one is released, so setting the same clock again
    // can't destroy it in between.
    if (clock)
        clock->AddRef();
    if (clock_)
        clock_->Release();
    clock_ = clock;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    talun::Lock lock(filterLock());
    *clock = clock_;
    if (clock_)
        clock_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseFilter::EnumPins(IEnumPins** out)
{
    std::vector<IPin*> pins;
    for (int i = 0; i < pinCount(); ++i)
        pins.push_back(pin(i));
    return createPinEnum(pins, out);
}

// The id is compared with the pin's name, the same string that BasePin::QueryId hands out. The pin
// returned carries a reference for the caller.
HRESULT STDMETHODCALLTYPE BaseFilter::FindPin(LPCWSTR id, IPin** out)
{
    if (!id || !out)
        return E_POINTER;
    *out = nullptr;
    for (int i = 0; i < pinCount(); ++i) {
        if (wcscmp(pin(i)->name(), id) == 0) {
            *out = pin(i);
            (*out)->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE BaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    talun::Lock lock(filterLock());
    wcsncpy(info->achName, name_, MAX_FILTER_NAME);
    info->achName[MAX_FILTER_NAME - 1] = 0;
    info->pGraph = graph_;
    // The caller gets its own reference and must release pGraph, though the filter itself holds
    // none.
    if (graph_)
        graph_->AddRef();
    return S_OK;
}

// A null graph means leaving: the event sink and the name are cleared too, and notifyEvent then
// answers S_FALSE.
HRESULT STDMETHODCALLTYPE BaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    talun::Lock lock(filterLock());
    graph_ = graph;
    events_ = nullptr;
    if (graph) {
        // Held without a reference, as the graph itself is.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            events_ = sink;
            sink->Release();
        }
    }
    // Clearing the whole array covers a null name and restores the last terminator, which the copy
    // below never writes.
    ZeroMemory(name_, sizeof name_);
    if (name)
        wcsncpy(name_, name, MAX_FILTER_NAME - 1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT BaseFilter::notifyEvent(long code, LONG_PTR p1, LONG_PTR p2)
{
    // events_ is read once without the lock, so the test and the call use the same pointer.
    IMediaEventSink* sink = events_;
    if (!sink)
        return S_FALSE;
    return sink->Notify(code, p1, p2);
}

HRESULT STDMETHODCALLTYPE BaseFilter::Register()
{
    const FilterSetup* setup = setupData();
    return setup ? registerFilter(*setup, true) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE BaseFilter::Unregister()
{
    const FilterSetup* setup = setupData();
    return setup ? registerFilter(*setup, false) : S_FALSE;
}

}  // namespace dshow
