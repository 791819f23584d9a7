// transformhost.cpp - the kernel's transform factory host: creates video
// plug-ins by class id and is their site, handing out a surface factory of
// DIB surfaces and a task manager that runs a plug-in's one task on the
// calling thread.
#include <stdlib.h>
#include "videohost.h"

namespace talunk::plugins {

namespace {

// Creates video plug-ins and serves them as their site, giving out surfaces and a task manager on
// request. A plug-in made by CreateTransform receives the host through SetSite and can then ask
// it, by QueryInterface or QueryService, for a surface factory or the task manager. The task
// manager is made on first need and shared for the host's lifetime, while every request for a
// surface factory makes a new one. Objects start with one reference, which belongs to whoever
// created them. The host's last Release deletes it and then calls the released callback.
class CYqTaskManager final : public talun::ComObject<IDXTaskManager> {
public:
    CYqTaskManager() : talun::ComObject<IDXTaskManager>(1) {}
    HRESULT STDMETHODCALLTYPE QueryNumProcessors(ULONG* count) override
    {
        if (count)
            *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetThreadPoolSize(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetThreadPoolSize(ULONG* size) override
    {
        if (size)
            *size = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetConcurrencyLimit(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetConcurrencyLimit(ULONG* limit) override
    {
        if (limit)
            *limit = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ScheduleTasks(DXTMTASKINFO* tasks, HANDLE*, DWORD*, ULONG count, ULONG wait) override
    {
        // Only a single task with an unlimited wait is accepted, because the task runs right here
        // and has finished when the call returns. Several tasks, or a caller that wants to go on
        // meanwhile, get E_NOTIMPL.
        if (count != 1 || wait != INFINITE || !tasks || !tasks->pfnTaskProc)
            return E_NOTIMPL;
        // The flag stays TRUE for the whole run, so a task that polls it is never told to stop.
        BOOL keepGoing = TRUE;
        tasks->pfnTaskProc(tasks->pTaskData, &keepGoing);
        return S_OK;
    }
    // Tasks end inside ScheduleTasks, so there is none left to stop and success is reported at
    // once.
    HRESULT STDMETHODCALLTYPE TerminateTasks(DWORD*, ULONG, ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TerminateRequest(REFIID, ULONG) override { return S_OK; }

protected:
    REFIID interfaceId() const override { return IID_IDXTaskManager; }
};

class CYqSurfaceFactory final : public talun::ComObject<IDXSurfaceFactory> {
public:
    CYqSurfaceFactory() : talun::ComObject<IDXSurfaceFactory>(1) {}
    // Makes an empty DIB surface from the bounds and the format alone; the other arguments are
    // ignored. Only IID_IDXSurface is accepted, and LoadImage relies on that when it casts the
    // result back to CYqDibSurface. The caller takes over the surface's first reference.
    HRESULT STDMETHODCALLTYPE CreateSurface(IUnknown*, const void*, const GUID* format, const DXBNDS* bounds, DWORD,
                                            IUnknown*, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IDXSurface))
            return E_NOINTERFACE;
        CYqDibSurface* s = nullptr;
        HRESULT hr = CYqDibSurface::createEmpty(bounds, format, &s);
        if (FAILED(hr))
            return hr;
        *out = static_cast<IDXSurface*>(s);
        return S_OK;
    }
    // Surfaces of other kinds are not made: the output is cleared.
    HRESULT STDMETHODCALLTYPE CreateFromDDSurface(IUnknown*, const GUID*, DWORD, IUnknown*, REFIID,
                                                  void** out) override
    {
        return notProvided(out);
    }
    // The file is not read: a 220 by 220 placeholder image.
    HRESULT STDMETHODCALLTYPE LoadImage(const LPWSTR, IUnknown*, const void*, const GUID* format, REFIID riid,
                                        void** out) override
    {
        // The bounds describe one 220 by 220 image: the first two dimensions are width and height,
        // and the remaining two have an extent of 1. The minimums stay 0 from the initializer.
        DXBNDS b = {};
        b.eType = DXBT_DISCRETE;
        b.u.D[0].Max = 220;
        b.u.D[1].Max = 220;
        b.u.D[2].Max = 1;
        b.u.D[3].Max = 1;
        HRESULT hr = CreateSurface(nullptr, nullptr, format, &b, 1, nullptr, riid, out);
        if (FAILED(hr))
            return hr;
        // The two-step cast undoes exactly the conversion made in CreateSurface. A direct cast
        // from void* to the class could give a wrong address if IDXSurface is not its first base.
        CYqDibSurface* s = static_cast<CYqDibSurface*>(static_cast<IDXSurface*>(*out));
        YqDibSet(s->header(), s->bits(), nullptr, nullptr, 0.5f, (float)(rand() % 100) * 0.01f, 0.5f, 1.0f, 3);
        // The second fill covers 110 of 220 pixels each way, a quarter of the area. Both fills
        // draw their own random value from 0.00 to 0.99, so the quarter usually stands out from
        // the rest.
        RECT quarter = {0, 0, 110, 110};
        YqDibSet(s->header(), s->bits(), &quarter, nullptr, 0.5f, (float)(rand() % 100) * 0.01f, 0.5f, 1.0f, 3);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadImageFromStream(IStream*, IUnknown*, const void*, const GUID*, REFIID,
                                                  void** out) override
    {
        return notProvided(out);
    }
    HRESULT STDMETHODCALLTYPE CopySurfaceToNewFormat(IDXSurface*, IUnknown*, const void*, const GUID*,
                                                     IDXSurface** out) override
    {
        return notProvided((void**)out);
    }
    HRESULT STDMETHODCALLTYPE CreateD3DRMTexture(IDXSurface*, IUnknown*, IUnknown*, REFIID, void** out) override
    {
        return notProvided(out);
    }
    HRESULT STDMETHODCALLTYPE BitBlt(IDXSurface*, const DXVEC*, IDXSurface*, const DXBNDS*, DWORD) override
    {
        return E_NOTIMPL;
    }

protected:
    REFIID interfaceId() const override { return IID_IDXSurfaceFactory; }

private:
    // Clears the output before failing, so that a caller who looks only at the pointer does not
    // use a stale one. A null out is tolerated.
    static HRESULT notProvided(void** out)
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
};

// The site object given to plug-ins. It keeps no reference to the transforms it creates, so a
// plug-in that holds its site forms no reference cycle with the host.
class CYqTransformFactoryHost final : public talun::ComObject<IDXTransformFactory> {
public:
    explicit CYqTransformFactoryHost(YQOBJECTRELEASED released)
        : talun::ComObject<IDXTransformFactory>(1), released_(released) {}
    ~CYqTransformFactoryHost() override
    {
        if (tasks_)
            tasks_->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<IDXTransformFactory*>(this);
            AddRef();
            return S_OK;
        }
        // The surface factory is a separate object with its own reference count. It keeps no link
        // to the host and can outlive it.
        if (IsEqualIID(riid, IID_IDXSurfaceFactory))
            return newSurfaceFactory(out);
        // One pointer answers all three interfaces, so each must be reachable through the
        // IDXTransformFactory vtable. The task manager is prepared here as well, before a caller
        // starts to use the host.
        if (IsEqualIID(riid, IID_IDXTransformFactory) || IsEqualIID(riid, IID_IYqVideoPluginHost) ||
            IsEqualIID(riid, IID_IServiceProvider)) {
            *out = static_cast<IDXTransformFactory*>(this);
            AddRef();
            return ensureTasks();
        }
        return E_NOINTERFACE;
    }
    // The service id is ignored and the interface id alone decides what is returned. Unlike
    // QueryInterface, this also hands out the task manager, with a reference added for the caller.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(riid, IID_IDXTransformFactory) || IsEqualIID(riid, IID_IYqVideoPluginHost)) {
            *out = static_cast<IDXTransformFactory*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IDXTaskManager)) {
            HRESULT hr = ensureTasks();
            if (FAILED(hr))
                return hr;
            tasks_->AddRef();
            *out = tasks_;
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IDXSurfaceFactory))
            return newSurfaceFactory(out);
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetService(REFGUID, IUnknown*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateTransform(IUnknown**, ULONG, IUnknown**, ULONG, IPropertyBag*, IErrorLog*,
                                              REFCLSID clsid, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown* object = nullptr;
        // No outer object is passed, so plug-ins are never aggregated, and only in-process servers
        // are considered.
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, riid,
                                      (void**)&object);
        if (FAILED(hr))
            return hr;
        if (!object)
            return E_FAIL;
        // A plug-in that takes no site cannot be hosted: it is let go.
        IObjectWithSite* site = nullptr;
        hr = object->QueryInterface(IID_IObjectWithSite, (void**)&site);
        if (SUCCEEDED(hr) && site) {
            // The site is set before the caller sees the object, so the plug-in can already reach
            // the host's services when it is first used. The plug-in takes its own reference to
            // the host if it wants to keep it.
            hr = site->SetSite(static_cast<IDXTransformFactory*>(this));
            site->Release();
        } else if (SUCCEEDED(hr)) {
            // A success code with a null pointer is turned into a failure, so that the common exit
            // below releases the object.
            hr = E_NOINTERFACE;
        }
        if (FAILED(hr)) {
            object->Release();
            return hr;
        }
        *out = object;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE InitializeTransform(IDXTransform*, IUnknown**, ULONG, IUnknown**, ULONG, IPropertyBag*,
                                                  IErrorLog*) override
    {
        return S_OK;
    }

protected:
    REFIID interfaceId() const override { return IID_IDXTransformFactory; }
    // The callback is copied to a local because the member is gone after delete. It runs last,
    // when the destructor has already released the task manager, and it gets a null pointer since
    // no object remains.
    void finalRelease() override
    {
        YQOBJECTRELEASED released = released_;
        delete this;
        if (released)
            released(nullptr);
    }

private:
    HRESULT ensureTasks()
    {
        if (tasks_)
            return S_OK;
        CYqTaskManager* t = new (std::nothrow) CYqTaskManager();
        if (!t)
            return E_OUTOFMEMORY;
        // Two threads can both find tasks_ empty and each make a manager. The exchange stores only
        // the first; the other thread gets a non-null result and releases its own. Once set, the
        // pointer does not change until the destructor, which is why the test above needs no lock.
        if (InterlockedCompareExchangePointer((void**)&tasks_, static_cast<IDXTaskManager*>(t), nullptr))
            t->Release();
        return S_OK;
    }
    static HRESULT newSurfaceFactory(void** out)
    {
        CYqSurfaceFactory* f = new (std::nothrow) CYqSurfaceFactory();
        if (!f)
            return E_OUTOFMEMORY;
        *out = static_cast<IDXSurfaceFactory*>(f);
        return S_OK;
    }

    // Null until ensureTasks succeeds; the host owns one reference and each caller of QueryService
    // gets another.
    IDXTaskManager* tasks_ = nullptr;
    YQOBJECTRELEASED released_ = nullptr;
};

}  // namespace

// Hands the new host to the caller with its initial reference. The released callback may be null.
HRESULT createTransformHost(IDXTransformFactory** out, YQOBJECTRELEASED released)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CYqTransformFactoryHost* h = new (std::nothrow) CYqTransformFactoryHost(released);
    if (!h)
        return E_OUTOFMEMORY;
    *out = h;
    return S_OK;
}

HRESULT createVideoPluginHost(REFIID riid, void** out, YQOBJECTRELEASED released)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IYqVideoPluginHost))
        return E_NOINTERFACE;
    IDXTransformFactory* host = nullptr;
    HRESULT hr = createTransformHost(&host, released);
    if (FAILED(hr))
        return hr;
    hr = host->QueryInterface(riid, out);
    // Drops the creation reference; the one added by QueryInterface is then the caller's, and its
    // release ends the host.
    host->Release();
    return hr;
}

// The caller owns a reference to the result in both cases and releases it the same way, whether
// the host was passed in or created from the kernel class.
HRESULT hostForCall(IUnknown* given, IUnknown** out)
{
    *out = nullptr;
    if (given) {
        given->AddRef();
        *out = given;
        return S_OK;
    }
    return CoCreateInstance(CLSID_YqKernel, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                            IID_IYqVideoPluginHost, (void**)out);
}

}  // namespace talunk::plugins
