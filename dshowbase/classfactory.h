// classfactory.h - the class factory table of a DirectShow server module
// and the entry points that serve it.
//
// Threads: any.  Locks: none; the module's object and lock counts are
// interlocked (unknown.h).
#pragma once
#include <windows.h>
#include <objbase.h>

#include "registration.h"
#include "unknown.h"

namespace dshow {

// Creates an object for the outer unknown; on failure returns null and
// writes the reason (E_OUTOFMEMORY) to *hr.
using CreateFunction = INonDelegatingUnknown* (*)(IUnknown* outer, HRESULT* hr);
// Called with TRUE when the module loads and FALSE when it unloads.
using InitFunction = void (*)(BOOL loading, const CLSID* clsid);

struct FactoryTemplate {
    const wchar_t* name;
    const CLSID* clsid;
    CreateFunction create;
    InitFunction init;
    const FilterSetup* setup;  // filters only
};

// DllGetClassObject over a table.
HRESULT getClassObject(const FactoryTemplate* templates, int count, REFCLSID clsid, REFIID riid,
                       void** out);
// DllCanUnloadNow: S_OK when no object and no server lock remain.
HRESULT canUnloadNow();

// The module entry of a server: records the module instance on attach and
// runs the templates' init functions.
void moduleEntry(HINSTANCE instance, DWORD reason, const FactoryTemplate* templates, int count);
HINSTANCE moduleInstance();

}  // namespace dshow
