// comobject.h - the reference-counted object base shared by every module's
// COM-style objects, and the zero-filled global-memory allocation that the
// kernel's objects live in.
//
// Internal to the project's own modules (kernel, file library, effects):
// callers outside see only the interfaces.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <new>

namespace talun {

// Objects that live in zero-filled movable global memory, locked for their
// lifetime.  Allocate with new (std::nothrow).
struct GlobalObject {
    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!mem)
            return nullptr;
        void* p = GlobalLock(mem);
        if (!p)
            GlobalFree(mem);
        return p;
    }
    static void operator delete(void* p) noexcept
    {
        if (!p)
            return;
        HGLOBAL mem = GlobalHandle(p);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
};

// A reference-counted object with one interface besides IUnknown; the
// final Release deletes it through its virtual destructor.  A class that
// answers more interfaces overrides queryOther().
template <class Iface>
class ComObject : public Iface, public GlobalObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if ((IsEqualIID(riid, IID_IUnknown) && answersUnknown()) || IsEqualIID(riid, interfaceId())) {
            *out = static_cast<Iface*>(this);
            this->AddRef();
            return S_OK;
        }
        void* other = queryOther(riid);
        if (other) {
            *out = other;
            this->AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            finalRelease();
        return (ULONG)n;
    }
    virtual ~ComObject() = default;

protected:
    ComObject() = default;
    // Objects whose interface hands them out with a reference already counted.
    explicit ComObject(LONG initialRefs) : refs_(initialRefs) {}

    virtual REFIID interfaceId() const = 0;
    // Further interfaces of the object: the pointer to hand out, or null.
    virtual void* queryOther(REFIID) { return nullptr; }
    // Interfaces that do not answer IUnknown itself (their callers ask for
    // the interface id only) return false.
    virtual bool answersUnknown() const { return true; }
    // The last Release: deletes the object; classes whose interfaces tell
    // someone of the release, or keep the memory while a thread may still
    // reach it, override.
    virtual void finalRelease() { delete this; }
    LONG refCount() const { return refs_; }

private:
    volatile LONG refs_ = 0;
};

}  // namespace talun
