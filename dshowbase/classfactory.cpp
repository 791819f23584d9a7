// classfactory.cpp - the class factory over the template table.
#include "classfactory.h"

#include <common/comobject.h>

namespace dshow {

namespace {

HINSTANCE g_instance = nullptr;

class ClassFactory : public talun::ComObject<IClassFactory> {
public:
    explicit ClassFactory(const FactoryTemplate& t) : template_(t) { moduleAddObject(); }
    ~ClassFactory() override { moduleReleaseObject(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // An aggregated object hands out only its non-delegating unknown.
        if (outer && !IsEqualIID(riid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        HRESULT hr = S_OK;
        INonDelegatingUnknown* obj = template_.create(outer, &hr);
        if (!obj)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete static_cast<Unknown*>(obj);
            return hr;
        }
        obj->NonDelegatingAddRef();
        hr = obj->NonDelegatingQueryInterface(riid, out);
        obj->NonDelegatingRelease();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        moduleLockServer(lock);
        return S_OK;
    }

protected:
    REFIID interfaceId() const override { return IID_IClassFactory; }

private:
    const FactoryTemplate& template_;
};

}  // namespace

HRESULT getClassObject(const FactoryTemplate* templates, int count, REFCLSID clsid, REFIID riid,
                       void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < count; ++i) {
        if (!IsEqualCLSID(*templates[i].clsid, clsid))
            continue;
        auto* factory = new (std::nothrow) ClassFactory(templates[i]);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(riid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT canUnloadNow() { return moduleCanUnload() ? S_OK : S_FALSE; }

void moduleEntry(HINSTANCE instance, DWORD reason, const FactoryTemplate* templates, int count)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
        for (int i = 0; i < count; ++i)
            if (templates[i].init)
                templates[i].init(TRUE, templates[i].clsid);
    } else if (reason == DLL_PROCESS_DETACH) {
        for (int i = 0; i < count; ++i)
            if (templates[i].init)
                templates[i].init(FALSE, templates[i].clsid);
    }
}

HINSTANCE moduleInstance() { return g_instance; }

}  // namespace dshow
