// videoclasses.cpp - the video classes object: the built-in video class
// and the registered video driver classes behind one interface.  Every
// command fans out to the classes in list order; the device enumerations
// join the classes' enumerations into one sequence.
//
// THREADS AND LOCKS: none; every call comes from the thread that drives
// the transport.
#include "videoclass.h"
#include "wavedevice.h"
#include "aggregateenum.h"
#include "kernelcom.h"
#include "talunk/driverclasses.h"

namespace talunk::engine {

namespace {

// Owns one array of counted class pointers that build() fills once and Destruct() empties; in
// between, the commands only read it. A plain command goes through each(), and a prepare that has
// to be undone on failure goes through prepareEach(). The factory at the end keeps the order the
// class depends on: construct, build(), then QueryInterface for the caller's reference. Until that
// last step no reference has been handed out, so a failure is cleaned up with Destruct(1) and not
// with Release.
class VideoClasses final : public ComObject<IVideoClasses> {
public:
    HRESULT build()
    {
        IVideoClass* builtIn = createBuiltInVideoClass();
        // The class arrives uncounted, so the array's own reference is taken here; the paths below
        // either store it or release it.
        if (builtIn)
            builtIn->AddRef();
        IYqEnumDriverClasses* list = nullptr;
        DriverClassList_Init(&list);
        const DWORD listed = list ? DriverClassList_Load(list, YQDRIVER_VIDEO) : 0;
        // One slot for the built-in class and one per listed class, so 4 for three listed. n_
        // counts only the filled slots, and a class that cannot be created leaves no gap.
        classes_ = new (std::nothrow) IVideoClass*[1 + listed]();
        if (!classes_) {
            if (builtIn)
                builtIn->Release();
            if (list)
                list->Release();
            return E_OUTOFMEMORY;
        }
        if (builtIn)
            classes_[n_++] = builtIn;
        // Returned only when the array ends up empty: S_FALSE if no creation was tried, otherwise
        // the result of the last one. A failure makes the factory drop the object; S_FALSE gives
        // the caller an object without classes, whose commands answer with their default.
        HRESULT last = S_FALSE;
        CLSID id;
        DWORD yielded = 0;
        // The bound on yielded keeps the loop within the slots allocated from listed, however many
        // entries Next would deliver.
        while (list && yielded < listed && list->Next(1, &id, nullptr) == S_OK) {
            ++yielded;
            IVideoClass* cls = nullptr;
            last = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IVideoClass,
                                    (void**)&cls);
            if (FAILED(last) || !cls)
                continue;  // a class that cannot be created is left out
            // The class reaches the kernel's services through a kernel object of its own.
            IUnknown* kernel = nullptr;
            talunk::createKernelObject(&kernel);
            cls->SetOwner(static_cast<IVideoClasses*>(this), kernel);
            // Only the local reference is dropped; a class that keeps the kernel object needs a
            // reference of its own.
            if (kernel)
                kernel->Release();
            classes_[n_++] = cls;
        }
        if (list)
            list->Release();
        if (n_ == 0) {
            delete[] classes_;
            classes_ = nullptr;
            return last;
        }
        // Only the built-in class: the build answers S_FALSE.
        return listed ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) override
    {
        return each([clock](IVideoClass* c) { return c->SetPlayClock(clock); });
    }
    HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock* clock) override
    {
        return each([clock](IVideoClass* c) { return c->SetPreviewClock(clock); });
    }
    HRESULT STDMETHODCALLTYPE StartOutputs(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->StartOutputs(t); });
    }
    HRESULT STDMETHODCALLTYPE PrepareOutputs(INT64 t) override
    {
        return prepareEach([t](IVideoClass* c) { return c->PrepareOutputs(t); },
                           [](IVideoClass* c) { return c->StopOutputs(); }, S_OK);
    }
    HRESULT STDMETHODCALLTYPE StopOutputs() override
    {
        return each([](IVideoClass* c) { return c->StopOutputs(); });
    }
    HRESULT STDMETHODCALLTYPE LocateOutputs(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->LocateOutputs(t); });
    }
    HRESULT STDMETHODCALLTYPE StartInputs() override
    {
        return each([](IVideoClass* c) { return c->StartInputs(); });
    }
    HRESULT STDMETHODCALLTYPE PrepareInputs() override
    {
        // With no classes the answer is S_FALSE, while the output and preview prepares answer
        // S_OK.
        return prepareEach([](IVideoClass* c) { return c->PrepareInputs(); },
                           [](IVideoClass* c) { return c->StopInputs(); }, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE StopInputs() override
    {
        return each([](IVideoClass* c) { return c->StopInputs(); });
    }
    HRESULT STDMETHODCALLTYPE LocateInputs(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->LocateInputs(t); });
    }
    HRESULT STDMETHODCALLTYPE StartPreview(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->StartPreview(t); });
    }
    HRESULT STDMETHODCALLTYPE PreparePreview(INT64 t) override
    {
        return prepareEach([t](IVideoClass* c) { return c->PreparePreview(t); },
                           [](IVideoClass* c) { return c->StopPreview(); }, S_OK);
    }
    // A preview stops and moves through the classes' output commands, so
    // that players without preview operations of their own follow it too.
    HRESULT STDMETHODCALLTYPE StopPreview() override
    {
        return each([](IVideoClass* c) { return c->StopOutputs(); });
    }
    HRESULT STDMETHODCALLTYPE LocatePreview(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->LocateOutputs(t); });
    }
    HRESULT STDMETHODCALLTYPE StartAll() override
    {
        return each([](IVideoClass* c) { return c->StartAll(); });
    }
    HRESULT STDMETHODCALLTYPE PrepareAll() override
    {
        // Goes through each(), so a failing class is not stopped and the classes after it are
        // still asked, unlike in the separate prepares.
        return each([](IVideoClass* c) { return c->PrepareAll(); });
    }
    HRESULT STDMETHODCALLTYPE StopAll() override
    {
        return each([](IVideoClass* c) { return c->StopAll(); });
    }
    HRESULT STDMETHODCALLTYPE LocateAll(INT64 t) override
    {
        return each([t](IVideoClass* c) { return c->LocateAll(t); });
    }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Control(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) override
    {
        return each([=](IVideoClass* k) { return k->Control(a, b, c); }, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumVideoInputDevices** out) override
    {
        return AggregateEnum<IEnumVideoInputDevices, IVideoInputDevice, IID_IEnumVideoInputDevices>::create(
            classes_, n_, [](IVideoClass* c, IEnumVideoInputDevices** e) { return c->EnumInputDevices(e); }, out);
    }
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumVideoOutputDevices** out) override
    {
        return AggregateEnum<IEnumVideoOutputDevices, IVideoOutputDevice, IID_IEnumVideoOutputDevices>::create(
            classes_, n_, [](IVideoClass* c, IEnumVideoOutputDevices** e) { return c->EnumOutputDevices(e); }, out);
    }
    void STDMETHODCALLTYPE Destruct(DWORD flags) override
    {
        for (ULONG i = 0; i < n_; ++i)
            classes_[i]->Release();
        // Clearing the pointer and the count makes a second call find nothing to release. Bit 0 of
        // flags also frees the object, so no member may be touched after that.
        delete[] classes_;
        classes_ = nullptr;
        n_ = 0;
        if (flags & 1)
            delete this;
    }

private:
    REFIID interfaceId() const override { return IID_IVideoClasses; }
    void finalRelease() override { Destruct(1); }

    // Every class in list order; the last class's answer.
    template <class Fn> HRESULT each(Fn fn, HRESULT none = S_OK)
    {
        // With two classes answering E_FAIL and then S_OK, the caller sees S_OK; the default
        // stands only for an empty list.
        HRESULT hr = none;
        for (ULONG i = 0; i < n_; ++i)
            hr = fn(classes_[i]);
        return hr;
    }
    // Each class in order; the first to fail is stopped again and its
    // failure returned, and the classes after it are not asked.
    template <class Prepare, class Stop> HRESULT prepareEach(Prepare prepare, Stop stop, HRESULT none)
    {
        HRESULT hr = none;
        for (ULONG i = 0; i < n_; ++i) {
            hr = prepare(classes_[i]);
            if (FAILED(hr)) {
                // Classes before this one stay prepared: if the second of three fails, the first
                // remains prepared, the second is stopped and the third is not called. The stop's
                // own answer is dropped, so the caller gets the prepare's failure.
                stop(classes_[i]);
                return hr;
            }
        }
        return hr;
    }

    IVideoClass** classes_ = nullptr;
    ULONG n_ = 0;
};

}  // namespace

}  // namespace talunk::engine

using namespace talunk::engine;

YQEXPORT HRESULT YQAPI VideoClasses_CreateInstance(IUnknown*, REFIID riid, void** out, DWORD_PTR)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Tested before anything is built, so a request for another interface creates no driver
    // classes.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IVideoClasses))
        return E_NOINTERFACE;
    auto* classes = new (std::nothrow) VideoClasses();
    if (!classes)
        return E_OUTOFMEMORY;
    HRESULT built = classes->build();
    if (FAILED(built)) {
        classes->Destruct(1);
        return built;
    }
    HRESULT hr = classes->QueryInterface(riid, out);
    if (FAILED(hr)) {
        classes->Destruct(1);
        return hr;
    }
    // Passes on the success code of build(), so S_FALSE reaches the caller as a success when no
    // driver class is listed.
    return built;
}

YQEXPORT HRESULT YQAPI YqCreateVideoObject(void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = VideoClasses_CreateInstance(nullptr, IID_IVideoClasses, out, 0);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}
