// entry.cpp - the library's entry points: the module handle, registration
// under the reader's class id, and a class factory that creates nothing
// (the reader makes its renderer and push source itself).
// The kernel's header comes before DirectShow's, whose macros rename
// some of its operations.
#include "talunk/kernelobject.h"

#include "darvixstate.h"

#include <new>

namespace darvix {
namespace {

// {8831E674-589B-11D2-89ED-00C04F8EF356}
const CLSID kReaderClass = {0x8831E674, 0x589B, 0x11D2, {0x89, 0xED, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};
const char kDescription[] = "Talun DirectShow Media Reader";

// Set once at process attach and read from then on; madeHere compares against it, so before attach
// no object counts as this library's.
HMODULE g_module = nullptr;
volatile LONG g_serverLocks = 0;

// The count starts at 0, so whoever creates a factory must take the first reference before handing
// it out; the Release that brings the count back to 0 deletes the object.
class NullFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because the object, and refs_ with it, may be
        // gone by the time the count is returned.
        const LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_serverLocks);
        else
            InterlockedDecrement(&g_serverLocks);
        return S_OK;
    }

private:
    // Private, so a factory can't live on the stack or be deleted from outside; Release is the way
    // it ends.
    virtual ~NullFactory() = default;
    volatile LONG refs_ = 0;
};

}  // namespace

HMODULE module() { return g_module; }

bool madeHere(const void* object)
{
    if (!object)
        return false;
    // A COM object starts with the pointer to its method table, so the first word is read without
    // calling the object. The pointer must therefore be null or a live object.
    const void* methods = *(const void* const*)object;
    HMODULE owner = nullptr;
    // The lookup maps the table's address to the module containing it. The reference count of that
    // module is left unchanged, so there is no handle to free afterwards.
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              (LPCWSTR)methods, &owner) &&
           owner == g_module;
}

// Null fields pass each test, so a freshly zeroed record counts as ours; one foreign object is
// enough to refuse it.
bool recordIsOurs(const DARVIX_INFO* info)
{
    // A stream's end filter is always this library's renderer or source.
    if (info->pEndFilter && !madeHere(info->pEndFilter))
        return false;
#ifndef DARVIX_PRAVEX
    if (info->pSource && !madeHere(info->pSource))
        return false;
#else
    if (info->reserved[0] || info->reserved[1])
        return false;
#endif
    return !info->pRenderer || madeHere(info->pRenderer);
}

}  // namespace darvix

using namespace darvix;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

YQEXPORT HRESULT YQAPI DllRegisterServer(void) { return YqRegisterServer(g_module, kReaderClass, kDescription, TRUE); }
YQEXPORT HRESULT YQAPI DllUnregisterServer(void) { return YqRegisterServer(g_module, kReaderClass, kDescription, FALSE); }

YQEXPORT HRESULT YQAPI DllGetClassObject(REFCLSID, REFIID iid, void** out)
{
    // The class id is ignored: a request for any class gets a factory, and the refusal comes
    // later, from CreateInstance.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
        return E_NOINTERFACE;
    NullFactory* f = new (std::nothrow) NullFactory();
    if (!f)
        return E_OUTOFMEMORY;
    f->AddRef();
    *out = static_cast<IClassFactory*>(f);
    return S_OK;
}

// The library stays loaded while the process lives.
YQEXPORT HRESULT YQAPI DllCanUnloadNow(void) { return S_FALSE; }

YQEXPORT void YQAPI DllInitClasses(BOOL) {}
