// unknown.h - the aggregatable object base of the DirectShow layer.
//
// An object that can be aggregated answers two faces of IUnknown: its
// non-delegating one (NonDelegatingQueryInterface and kin), which owns the
// reference count, and the delegating one of its interfaces, which forwards
// to the outer unknown: the aggregating object, or the object's own
// non-delegating face when it stands alone.
//
// Threads: any.  Locks: none here; the count of live objects and of server
// locks is kept with interlocked operations.
#pragma once
#include <windows.h>
#include <objbase.h>

namespace dshow {

// The non-delegating face.  Its slots have the layout of IUnknown, so a
// pointer to it serves as the outer unknown of an object that stands alone.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Live objects and server locks of the module, for DllCanUnloadNow.
void moduleAddObject();
void moduleReleaseObject();
void moduleLockServer(BOOL lock);
bool moduleCanUnload();

// Hands out one interface of an object with a reference added.
HRESULT getInterface(IUnknown* iface, void** out);

class Unknown : public INonDelegatingUnknown {
public:
    // outer: the aggregating object, or null for an object that stands alone.
    explicit Unknown(IUnknown* outer);
    virtual ~Unknown();
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    IUnknown* outer() const { return outer_; }

private:
    IUnknown* outer_;
    volatile LONG refs_ = 0;
};

}  // namespace dshow

// The delegating IUnknown of a class deriving from dshow::Unknown and from
// one or more interfaces: one definition overrides the three slots of every
// interface base.
#define DSHOW_DELEGATING_UNKNOWN                                                    \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override      \
    {                                                                               \
        return outer()->QueryInterface(riid, out);                                  \
    }                                                                               \
    ULONG STDMETHODCALLTYPE AddRef() override { return outer()->AddRef(); }         \
    ULONG STDMETHODCALLTYPE Release() override { return outer()->Release(); }
