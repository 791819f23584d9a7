// filters.h - the four filters' create functions for the class factory.
#pragma once
#include <registration.h>
#include <unknown.h>

namespace corv {

dshow::INonDelegatingUnknown* createCompressor(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createEq(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createDither(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createNoiseGate(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createNoiseGatePage(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createCompressorPage(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createDitherPage(IUnknown* outer, HRESULT* hr);
dshow::INonDelegatingUnknown* createEqPage(IUnknown* outer, HRESULT* hr);

// The registration setup data of a filter class, or null.
const dshow::FilterSetup* filterSetup(REFCLSID clsid);

}  // namespace corv
