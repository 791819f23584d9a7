// driverclassload.h - the class array of a classes object (audio, MIDI,
// video): the built-in class first, then every driver class registered for
// the kind, in the order of the driver-class list.
#pragma once
#include <windows.h>
#include <new>
#include "kernelcom.h"
#include "talunk/driverclasses.h"

namespace talunk::engine {

// The registry names at most this many driver classes for one kind; more
// are left out rather than loaded.
constexpr DWORD kMaxDriverClasses = 64;

// Fills *out with the built-in class (when given; the array takes its own
// reference) and one instance of every registered class of the kind that
// can be created, each handed to attach(class, kernel object) once.  A
// class that cannot be created is left out; with no class at all the answer
// is the last creation failure (S_FALSE with nothing registered and no
// built-in class) and *out is null.
template <class Class, class Attach>
HRESULT loadClassArray(IUnknown* builtin, DWORD kind, REFIID iid, Class*** out, ULONG* n, Attach attach)
{
    *out = nullptr;
    *n = 0;
    IYqEnumDriverClasses* list = nullptr;
    DriverClassList_Init(&list);
    DWORD listed = list ? DriverClassList_Load(list, kind) : 0;
    if (listed > kMaxDriverClasses)
        listed = kMaxDriverClasses;
    Class** classes = new (std::nothrow) Class*[1 + listed]();
    if (!classes) {
        if (list)
            list->Release();
        return E_OUTOFMEMORY;
    }
    HRESULT result = builtin ? S_OK : S_FALSE;
    if (builtin) {
        result = builtin->QueryInterface(iid, (void**)&classes[*n]);
        if (SUCCEEDED(result))
            ++*n;
    }
    HRESULT last = result;
    CLSID id;
    for (DWORD k = 0; list && k < listed && list->Next(1, &id, nullptr) == S_OK; ++k) {
        Class* cls = nullptr;
        last = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, (void**)&cls);
        if (FAILED(last) || !cls)
            continue;
        // The class reaches the kernel's services through a kernel object of its own.
        IUnknown* kernel = nullptr;
        talunk::createKernelObject(&kernel);
        attach(cls, kernel);
        if (kernel)
            kernel->Release();
        classes[(*n)++] = cls;
    }
    if (list)
        list->Release();
    if (*n == 0) {
        delete[] classes;
        return listed ? last : result;
    }
    *out = classes;
    return S_OK;
}

}  // namespace talunk::engine
