// unknown.cpp - the aggregatable object base and the module's object count.
#include "unknown.h"

namespace dshow {

namespace {
// Counts the module's live objects and server locks, and implements the reference counting of
// objects that may be aggregated. Each Unknown joins the object count in its constructor and
// leaves it in its destructor, so moduleCanUnload answers false while one exists.
volatile LONG g_objects = 0;
volatile LONG g_locks = 0;
}  // namespace

void moduleAddObject() { InterlockedIncrement(&g_objects); }
void moduleReleaseObject() { InterlockedDecrement(&g_objects); }

void moduleLockServer(BOOL lock)
{
    if (lock)
        InterlockedIncrement(&g_locks);
    else
        InterlockedDecrement(&g_locks);
}

bool moduleCanUnload() { return g_objects == 0 && g_locks <= 0; }

HRESULT getInterface(IUnknown* iface, void** out)
{
    if (!out)
        return E_POINTER;
    *out = iface;
    iface->AddRef();
    return S_OK;
}

// refs_ starts at 0, so the creator must add the first reference. The cast relies on the
// non-delegating slots matching IUnknown's order.
Unknown::Unknown(IUnknown* outer)
    : outer_(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)))
{
    moduleAddObject();
}

Unknown::~Unknown() { moduleReleaseObject(); }

HRESULT STDMETHODCALLTYPE Unknown::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *out = static_cast<INonDelegatingUnknown*>(this);
        // Counts on the object itself; going through outer_ would charge the aggregating object
        // instead.
        NonDelegatingAddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Unknown::NonDelegatingAddRef() { return (ULONG)InterlockedIncrement(&refs_); }

ULONG STDMETHODCALLTYPE Unknown::NonDelegatingRelease()
{
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
        // Guard against re-entry while the destructor releases what it holds.
        refs_ = 1;
        delete this;
        return 0;
    }
    return (ULONG)n;
}

}  // namespace dshow
