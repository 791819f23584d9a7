// vfxsetup.h - makes the test video plug-ins reachable in a test program:
// videotestfx.dll registered into the test prefix, and the kernel's class
// served in this process (the video plug-in host is created through COM by
// class id; the kernel is not registered in the test prefix).
#pragma once
#include <windows.h>
#include <objbase.h>
#include "talunk/guids.h"
#include "talunk/videoplugin.h"
#include "registration.h"

// Serves the kernel's class to the calling thread's apartment (class
// objects registered in one apartment are not seen from another).
inline bool serveKernelClass()
{
    typedef HRESULT(WINAPI * GetClassObject)(REFCLSID, REFIID, void**);
    GetClassObject get = (GetClassObject)(void*)GetProcAddress(GetModuleHandleA("talunk.dll"), "DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_YqKernel, IID_IClassFactory, (void**)&factory)) || !factory)
        return false;
    DWORD cookie = 0;
    HRESULT hr = CoRegisterClassObject(CLSID_YqKernel, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->Release();
    return SUCCEEDED(hr);
}

inline bool setUpTestVideoPlugins()
{
    return registerTestDll("videotestfx.dll") && serveKernelClass();
}

// The test plug-ins ready for the calling thread (set up once per process).
inline bool testVideoPluginsReady()
{
    CoInitialize(nullptr);
    static int state = -1;
    if (state < 0)
        state = setUpTestVideoPlugins() ? 1 : 0;
    return state == 1;
}

// A catalogue entry of a plug-in of the kind.
inline tYQVIDEOPLUGINENTRY testPluginEntry(const CLSID& clsid, LONG kind)
{
    tYQVIDEOPLUGINENTRY e{};
    e.clsid = clsid;
    e.kind = kind;
    return e;
}
