// registration.h - the setup data of a filter and the registration of a
// module's classes: in-process server keys and the filter mapper's entries.
//
// Threads: the caller's (regsvr32, an installer).  Locks: none.
#pragma once
#include <windows.h>
#include <dshow.h>

namespace dshow {

// A filter's setup data: what the filter mapper records for it.  The pins
// have the mapper's version-1 pin layout.
struct FilterSetup {
    const CLSID* clsid;
    const wchar_t* name;
    DWORD merit;
    UINT pinCount;
    const REGFILTERPINS* pins;
};

struct FactoryTemplate;

// Registers (reg true) or removes (reg false) every template's class as an
// in-process server of module under its name, and every template that has
// setup data as a filter in the DirectShow filter category.  Registration
// stops at the first failure and returns it; removal goes on past failures
// and returns the first.
HRESULT registerServers(HMODULE module, const FactoryTemplate* templates, int count, bool reg);

// Registers or removes one filter's mapper entry (COM must be initialised).
HRESULT registerFilter(const FilterSetup& setup, bool reg);

}  // namespace dshow
