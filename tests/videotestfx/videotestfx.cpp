// videotestfx.cpp - video plug-ins for the video plug-in host's tests:
// image transforms written as plain COM against the host's surfaces, and
// registered with regsvr32 in the image-transform category.
//
//   Invert     one input; each colour channel c becomes c + (255 - 2c) x
//              amount, rounded (amount 1: 255 - c); alpha is kept.  Its
//              amount can be keyframed (the state is the 4-byte float), it
//              has one property page that shows the amount and two presets
//              of its own, "Full" (amount 1) and "Half" (amount 0.5).
//   CrossFade  two inputs; each channel a x (1 - progress) + b x progress,
//              rounded.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <new>

#include "talunk/dxtransform.h"
#include "talunk/videoplugin.h"
#include "yqplugincontract.h"
#include "videotestfx.h"

namespace {

// Implements two image transforms and a property page as in-process COM classes, with the code
// that registers them. The host calls Setup with surfaces and then Execute, which unpacks the
// inputs row by row, passes the rows to the subclass's render and packs the result into the
// output. CrossFade takes its mix from the progress set beforehand; Invert takes its strength from
// a stored amount or, with keyframes on, from two states and a position. InvertPage edits the
// amount of the Invert given to SetObjects, and changeAmount then notifies the sink.
HMODULE g_module = nullptr;
// Raised and lowered by the constructors and destructors of Transform and InvertPage;
// DllCanUnloadNow lets the module go at zero.
volatile LONG g_objects = 0;

const IID kIID_IDXTransform = {0x30A5FB78, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
const IID kIID_IDXEffect = {0xE31FB81B, 0x1335, 0x11D1, {0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
const IID kIID_IDXSurface = {0xB39FD73F, 0xE139, 0x11D1, {0x90, 0x65, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
const IID kIID_ReadPtr = {0xEAAAC2D6, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
const IID kIID_ReadWritePtr = {0xEAAAC2D7, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
// Asked of an Invert, this id yields its IYqKeyframeBlend. changeAmount asks the owner's sink for
// the same id and uses the answer as an IYqVideoFxChangeSink.
const IID kIID_KeyframeBlend = {0x8D506FC4, 0x9541, 0x11D2, {0x96, 0x01, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
// DllRegisterServer writes this category under each transform's class key, but not under the
// property page's.
const GUID kCategory = {0xC501EDBE, 0x9E70, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// Limits to 0..255 before rounding, since converting an out-of-range double to BYTE is undefined.
// Halves go up: 127.5 becomes 128.
inline BYTE roundByte(double v) { return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : floor(v + 0.5)); }

float readFloat(IStream* s, float fallback)
{
    float v = fallback;
    ULONG got = 0;
    // The byte count is checked as well, because a stream at its end can report success with fewer
    // bytes than asked for. A null stream is allowed and gives the fallback.
    if (!s || FAILED(s->Read(&v, sizeof v, &got)) || got != sizeof v)
        return fallback;
    return v;
}

// Writes the same four raw bytes that readFloat expects.
HRESULT writeFloat(IStream* s, float v)
{
    ULONG done = 0;
    return s ? s->Write(&v, sizeof v, &done) : E_POINTER;
}

// The image transform base: set-up with a fixed number of inputs and one
// output, progress, site; the subclass renders rows of samples.
class Transform : public IDXTransform, public IDXEffect, public IObjectWithSite {
public:
    // inputs must be 1 or 2: in_ and the pointers in Execute have two places, and the row buffer
    // has room for two inputs and the result.
    explicit Transform(ULONG inputs) : inputs_(inputs) { InterlockedIncrement(&g_objects); }
    virtual ~Transform()
    {
        clear();
        if (site_)
            site_->Release();
        InterlockedDecrement(&g_objects);
    }

    // Shared by the subclasses; query() decides which interfaces exist, so a subclass adds its own
    // there. The reference is counted here, not in query().
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = query(riid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IDXBaseObject
    HRESULT STDMETHODCALLTYPE GetGenerationId(ULONG* id) override { if (id) *id = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE IncrementGenerationId(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetObjectSize(ULONG* size) override { if (size) *size = sizeof *this; return S_OK; }
    // IDXTransform
    HRESULT STDMETHODCALLTYPE Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs,
                                    ULONG outputCount, DWORD) override
    {
        // The former surfaces go first, so after a failed Setup nothing is set up and Execute
        // answers E_UNEXPECTED.
        clear();
        // No inputs and no outputs is the host's way to make the transform let go of its surfaces.
        if (inputCount == 0 && outputCount == 0)
            return S_OK;
        if (inputCount != inputs_ || outputCount != 1 || !outputs || !outputs[0] || (inputCount && !inputs))
            return E_INVALIDARG;
        // Each successful query leaves a reference that is held until clear(). If a later surface
        // fails, clear() gives back those already taken.
        for (ULONG i = 0; i < inputCount; ++i)
            if (!inputs[i] || FAILED(inputs[i]->QueryInterface(kIID_IDXSurface, (void**)&in_[i]))) {
                clear();
                return E_INVALIDARG;
            }
        if (FAILED(outputs[0]->QueryInterface(kIID_IDXSurface, (void**)&out_))) {
            clear();
            return E_INVALIDARG;
        }
        return S_OK;
    }
    // The first input's picture goes to the placement in the output (its
    // top left; none: the output's origin), cut at the output's edges.
    HRESULT STDMETHODCALLTYPE Execute(const GUID*, const DXBNDS*, const DXVEC* place) override
    {
        if (!out_ || !in_[0])
            return E_UNEXPECTED;
        DXBNDS b = {}, ib = {};
        out_->GetBounds(&b);
        in_[0]->GetBounds(&ib);
        // D[0] is the horizontal axis and D[1] the vertical one.
        const LONG x0 = place ? place->u.D[0] : 0, y0 = place ? place->u.D[1] : 0;
        // What is left of the output to the right of and below the placement.
        LONG w = b.u.D[0].Max - b.u.D[0].Min - x0, h = b.u.D[1].Max - b.u.D[1].Min - y0;
        if (x0 < 0 || y0 < 0)
            return E_INVALIDARG;
        // A placed picture is also limited to the first input's size. With an output 720 wide, x0
        // = 600 and an input 200 wide, w is the smaller of 120 and 200, so 120 columns are drawn.
        if (x0 > 0 || y0 > 0) {
            w = w < ib.u.D[0].Max - ib.u.D[0].Min ? w : ib.u.D[0].Max - ib.u.D[0].Min;
            h = h < ib.u.D[1].Max - ib.u.D[1].Min ? h : ib.u.D[1].Max - ib.u.D[1].Min;
        }
        // A placement wholly past the output's right or bottom edge is no error; there is just
        // nothing to draw.
        if (w <= 0 || h <= 0)
            return S_OK;
        // Start as null so that the clean-up at the end can tell which locks were obtained,
        // whatever step failed.
        IDXARGBReadPtr* r[2] = {};
        IDXARGBReadWritePtr* o = nullptr;
        HRESULT hr = out_->LockSurface(nullptr, INFINITE, 0, kIID_ReadWritePtr, (void**)&o, nullptr);
        for (ULONG i = 0; i < inputs_ && SUCCEEDED(hr); ++i)
            hr = in_[i]->LockSurface(nullptr, INFINITE, 0, kIID_ReadPtr, (void**)&r[i], nullptr);
        // One allocation for three rows of w samples: the first input at 0, the second at w and
        // the result at 2w.
        DXSAMPLE* rows = SUCCEEDED(hr) ? new (std::nothrow) DXSAMPLE[(size_t)w * 3] : nullptr;
        if (SUCCEEDED(hr) && !rows)
            hr = E_OUTOFMEMORY;
        for (LONG y = 0; y < h && SUCCEEDED(hr); ++y) {
            for (ULONG i = 0; i < inputs_; ++i) {
                // Inputs are read from their own top left; the placement shifts the output
                // position alone.
                r[i]->MoveToRow((ULONG)y);
                r[i]->Unpack(rows + (size_t)w * i, (ULONG)w, FALSE);
            }
            // With a single input the second row was never filled, so a one-input render must not
            // read b.
            render(rows + (size_t)w * 2, rows, rows + w, w);
            o->MoveToXY((ULONG)x0, (ULONG)(y0 + y));
            o->PackAndMove(rows + (size_t)w * 2, (ULONG)w);
        }
        delete[] rows;
        // Releasing these pointers also ends the locks on the surfaces, so it has to happen on the
        // failure paths too.
        for (IDXARGBReadPtr* p : r)
            if (p)
                p->Release();
        if (o)
            o->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE MapBoundsIn2Out(const DXBNDS*, ULONG, ULONG, DXBNDS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapBoundsOut2In(ULONG, const DXBNDS*, ULONG, DXBNDS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMiscFlags(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMiscFlags(DWORD* f) override { if (f) *f = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetInOutInfo(BOOL, ULONG, DWORD*, GUID*, ULONG*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetQuality(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetQuality(float* q) override { if (q) *q = 1.0f; return S_OK; }
    // IDispatch (not used by the host)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { if (n) *n = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // IDXEffect
    HRESULT STDMETHODCALLTYPE get_Capabilities(LONG* caps) override { if (caps) *caps = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Progress(float* p) override { if (p) *p = progress_; return S_OK; }
    // Kept as given, without a range check; render reads it at the next Execute.
    HRESULT STDMETHODCALLTYPE put_Progress(float p) override { progress_ = p; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_StepResolution(float* s) override { if (s) *s = 100.0f; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Duration(float* d) override { if (d) *d = 1.0f; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Duration(float) override { return S_OK; }
    // IObjectWithSite
    HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override
    {
        // The new site gets its reference before the old one loses its own; otherwise setting the
        // same site again could destroy it in between. Null just clears the site.
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSite(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return site_ ? site_->QueryInterface(riid, out) : E_FAIL;
    }

protected:
    // Gives the pointer for an interface id, or null. IUnknown always goes through the
    // IDXTransform base: COM needs one identity per object, and the several bases would give
    // different addresses. A subclass handles its own ids and passes the rest here.
    virtual void* query(REFIID riid)
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIID_IDXTransform))
            return static_cast<IDXTransform*>(this);
        if (IsEqualIID(riid, kIID_IDXEffect) || IsEqualIID(riid, IID_IDispatch))
            return static_cast<IDXEffect*>(this);
        if (IsEqualIID(riid, IID_IObjectWithSite))
            return static_cast<IObjectWithSite*>(this);
        return nullptr;
    }
    // out = the row rendered from row a (and row b of a second input).
    virtual void render(DXSAMPLE* out, const DXSAMPLE* a, const DXSAMPLE* b, LONG w) = 0;
    // Set by the host through put_Progress; CrossFade uses it as the share of the second input.
    float progress_ = 0.0f;

private:
    // Sets each pointer to null after its release, so that Setup and the destructor can call this
    // in any state.
    void clear()
    {
        for (IDXSurface*& s : in_)
            if (s) {
                s->Release();
                s = nullptr;
            }
        if (out_) {
            out_->Release();
            out_ = nullptr;
        }
    }
    LONG refs_ = 1;
    ULONG inputs_;
    IDXSurface* in_[2] = {};
    IDXSurface* out_ = nullptr;
    IUnknown* site_ = nullptr;
};

class CrossFade final : public Transform {
public:
    CrossFade() : Transform(2) {}

protected:
    void render(DXSAMPLE* out, const DXSAMPLE* a, const DXSAMPLE* b, LONG w) override
    {
        // With p = 0.25, a channel of 200 in the first input and 100 in the second becomes 150 +
        // 25 = 175. Alpha is mixed like the colours. A progress outside 0..1 extrapolates, and
        // roundByte limits the result.
        const double p = progress_;
        for (LONG x = 0; x < w; ++x) {
            out[x].Blue = roundByte(a[x].Blue * (1 - p) + b[x].Blue * p);
            out[x].Green = roundByte(a[x].Green * (1 - p) + b[x].Green * p);
            out[x].Red = roundByte(a[x].Red * (1 - p) + b[x].Red * p);
            out[x].Alpha = roundByte(a[x].Alpha * (1 - p) + b[x].Alpha * p);
        }
    }
};

// The one-input transform with a state. amount_ is the value that is saved, shown on the page and
// set by presets; while keyframes are on, render uses from_, to_ and position_ instead.
class Invert final : public Transform,
                     public IPersistStreamInit,
                     public IYqKeyframeBlend,
                     public ISpecifyPropertyPages,
                     public IYqPresetList {
public:
    Invert() : Transform(1) {}
    // The added interfaces each bring their own IUnknown methods. These three overrides send them
    // all to Transform, so the object has one reference count and one list of interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return Transform::QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return Transform::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Transform::Release(); }

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { if (id) *id = CLSID_TalunTestInvert; return S_OK; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    // A missing or short stream keeps the present amount and still counts as success;
    // LoadParameters does the same.
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override { amount_ = readFloat(s, amount_); return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override { return writeFloat(s, amount_); }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override
    {
        if (size)
            size->QuadPart = sizeof(float);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { amount_ = 1.0f; return S_OK; }
    // IYqKeyframeBlend
    HRESULT STDMETHODCALLTYPE EnableKeyframes(BOOL enable) override { keyframed_ = enable != 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveParameters(IStream* s) override { return writeFloat(s, amount_); }
    HRESULT STDMETHODCALLTYPE LoadParameters(IStream* s) override { amount_ = readFloat(s, amount_); return S_OK; }
    // Writes the state between two others without changing this object: from 0.2 and to 0.6 at
    // position 0.25 give 0.2 + 0.4 x 0.25 = 0.3. A stream that cannot be read stands for the
    // present amount.
    HRESULT STDMETHODCALLTYPE Blend(IStream* dst, IStream* from, IStream* to, double position) override
    {
        const float a = readFloat(from, amount_), b = readFloat(to, amount_);
        return writeFloat(dst, (float)(a + (b - a) * position));
    }
    // Keeps the two ends for render, which works out the same mix as Blend at the position last
    // given to SetPosition.
    HRESULT STDMETHODCALLTYPE SetStates(IStream* from, IStream* to) override
    {
        from_ = readFloat(from, amount_);
        to_ = readFloat(to, amount_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPosition(double position) override { position_ = position; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetChangeSink(IUnknown* sink) override
    {
        if (sink)
            sink->AddRef();
        if (sink_)
            sink_->Release();
        sink_ = sink;
        return S_OK;
    }
    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override
    {
        if (!pages)
            return E_POINTER;
        // The array comes from the COM task allocator because the caller has to free it with
        // CoTaskMemFree.
        pages->pElems = (GUID*)CoTaskMemAlloc(sizeof(GUID));
        if (!pages->pElems)
            return E_OUTOFMEMORY;
        pages->cElems = 1;
        pages->pElems[0] = CLSID_TalunTestInvertPage;
        return S_OK;
    }

    // IYqPresetList
    HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) override
    {
        if (index < 0 || index > 1 || !name || length <= 0)
            return E_INVALIDARG;
        // length counts the terminator, so a short buffer gets a cut name: with length 3, "Fu".
        lstrcpynW(name, index == 0 ? L"Full" : L"Half", length);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ApplyPreset(LONG index) override
    {
        if (index < 0 || index > 1)
            return E_INVALIDARG;
        // The sink is not called here; changeAmount is the one place that reports a change.
        amount_ = index == 0 ? 1.0f : 0.5f;
        return S_OK;
    }

    float amount() const { return amount_; }
    // The user's new amount (the page's Apply): the owner's sink hears of it.
    void changeAmount(float amount)
    {
        // Stored before the notification, so an owner that saves the parameters from within
        // OnChange gets the new value.
        amount_ = amount;
        IYqVideoFxChangeSink* sink = nullptr;
        // Without a sink, or with one that does not answer to this id, the amount changes
        // silently.
        if (sink_ && SUCCEEDED(sink_->QueryInterface(kIID_KeyframeBlend, (void**)&sink)) && sink) {
            sink->OnChange();
            sink->Release();
        }
    }
    ~Invert() override
    {
        if (sink_)
            sink_->Release();
    }

protected:
    void* query(REFIID riid) override
    {
        // IPersist is the base of IPersistStreamInit, so the same pointer serves both ids.
        if (IsEqualIID(riid, IID_IPersistStreamInit) || IsEqualIID(riid, IID_IPersist))
            return static_cast<IPersistStreamInit*>(this);
        if (IsEqualIID(riid, kIID_KeyframeBlend))
            return static_cast<IYqKeyframeBlend*>(this);
        if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
            return static_cast<ISpecifyPropertyPages*>(this);
        if (IsEqualIID(riid, IID_IYqPresetList))
            return static_cast<IYqPresetList*>(this);
        return Transform::query(riid);
    }
    void render(DXSAMPLE* out, const DXSAMPLE* a, const DXSAMPLE*, LONG w) override
    {
        // One strength for the whole row. From 0 to 1 at position 0.5, k is 0.5 and every colour
        // value becomes 127.5, rounded to 128: an even grey. With k = 0.25 a value of 200 becomes
        // 200 - 36.25, rounded to 164.
        const double k = keyframed_ ? from_ + (to_ - from_) * position_ : amount_;
        for (LONG x = 0; x < w; ++x) {
            out[x].Blue = roundByte(a[x].Blue + (255.0 - 2.0 * a[x].Blue) * k);
            out[x].Green = roundByte(a[x].Green + (255.0 - 2.0 * a[x].Green) * k);
            out[x].Red = roundByte(a[x].Red + (255.0 - 2.0 * a[x].Red) * k);
            out[x].Alpha = a[x].Alpha;
        }
    }

private:
    float amount_ = 1.0f;
    IUnknown* sink_ = nullptr;
    bool keyframed_ = false;
    // Used only while keyframed_ is set; position_ runs from 0 at from_ to 1 at to_.
    float from_ = 0, to_ = 0;
    double position_ = 0;
};

// IUnknown of an object with one interface besides it.
template <class Iface>
class Unknown : public Iface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The subclass names its one interface through interfaceId(); any other id leaves *out
        // null.
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, interfaceId()))
            return E_NOINTERFACE;
        *out = static_cast<Iface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    // Virtual because Release deletes the object through this base, and the subclass's destructor
    // must run.
    virtual ~Unknown() = default;

protected:
    virtual REFIID interfaceId() const = 0;

private:
    // Counts the creator's reference from the start; the factories release it after their query.
    LONG refs_ = 1;
};

// The invert's page: a label and the amount as text.
class InvertPage final : public Unknown<IPropertyPage> {
public:
    InvertPage() { InterlockedIncrement(&g_objects); }
    ~InvertPage() override
    {
        // Uses the page's own ways of letting go: Deactivate destroys the window, and SetObjects
        // with no objects releases the Invert.
        Deactivate();
        SetObjects(0, nullptr);
        if (site_)
            site_->Release();
        InterlockedDecrement(&g_objects);
    }
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override
    {
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override
    {
        if (!rect)
            return E_POINTER;
        // A plain static control serves as the page's container. WS_EX_CONTROLPARENT lets the
        // dialog's keyboard navigation reach the edit field inside it.
        window_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                  rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, g_module,
                                  nullptr);
        if (!window_)
            return E_FAIL;
        HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        HWND label = CreateWindowExW(0, L"STATIC", L"Amount:", WS_CHILD | WS_VISIBLE, 8, 12, 60, 16, window_,
                                     (HMENU)(INT_PTR)VIDEOTESTFX_ID_LABEL, g_module, nullptr);
        wchar_t text[32];
        // The text is made once per activation, so the object should be set before; without one
        // the field shows 0.00. A later change of the amount does not reach the field until the
        // page is activated again.
        swprintf(text, 32, L"%.2f", object_ ? object_->amount() : 0.0f);
        HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 72, 10,
                                    80, 20, window_, (HMENU)(INT_PTR)VIDEOTESTFX_ID_AMOUNT, g_module, nullptr);
        SendMessageW(label, WM_SETFONT, (WPARAM)font, FALSE);
        SendMessageW(edit, WM_SETFONT, (WPARAM)font, FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Deactivate() override
    {
        // Destroys the label and the edit field too, as they are its children. Clearing window_
        // makes Show, Move and Apply do nothing from then on.
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        static const wchar_t title[] = L"Invert";
        // The caller frees the title with CoTaskMemFree. sizeof covers the terminator; if the
        // allocation fails, the title is null and the call still succeeds.
        info->pszTitle = (LPOLESTR)CoTaskMemAlloc(sizeof title);
        if (info->pszTitle)
            memcpy(info->pszTitle, title, sizeof title);
        info->size.cx = 200;
        info->size.cy = 44;
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override
    {
        // The former object is released first, so a call with count 0 simply detaches the page.
        if (object_)
            object_->Release();
        object_ = nullptr;
        IPersistStreamInit* p = nullptr;
        // Only the first object is used, and the reference from the query is kept in object_. The
        // cast down to Invert is unchecked: the page must be given an Invert of this module
        // directly, not a proxy or another class.
        if (count >= 1 && objects && objects[0] &&
            SUCCEEDED(objects[0]->QueryInterface(IID_IPersistStreamInit, (void**)&p)))
            object_ = static_cast<Invert*>(p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(UINT show) override
    {
        if (window_)
            ShowWindow(window_, show);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override
    {
        if (!rect)
            return E_POINTER;
        if (window_)
            MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override
    {
        // With nothing to change or no field to read, applying counts as done.
        if (!object_ || !window_)
            return S_OK;
        char text[32] = {};
        GetDlgItemTextA(window_, VIDEOTESTFX_ID_AMOUNT, text, sizeof text);
        float amount = 0;
        // Takes a number from 0 to 1: "1.5" and "abc" are refused and the amount stays. Text after
        // the number is ignored, so "0.5x" gives 0.5.
        if (sscanf(text, "%f", &amount) != 1 || amount < 0 || amount > 1)
            return E_INVALIDARG;
        object_->changeAmount(amount);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

protected:
    REFIID interfaceId() const override { return IID_IPropertyPage; }

private:
    IPropertyPageSite* site_ = nullptr;
    Invert* object_ = nullptr;
    HWND window_ = nullptr;
};

// Creates any class that has a default constructor and starts with one reference, as the three
// classes here do.
template <class T>
class Factory final : public Unknown<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T();
        if (!object)
            return E_OUTOFMEMORY;
        // If the query fails, the Release after it drops the only reference and deletes the
        // object; otherwise the caller's reference remains.
        HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

protected:
    REFIID interfaceId() const override { return IID_IClassFactory; }
};

// One row per registered class; transform tells whether it is also entered in the image-transform
// category.
struct ClassInfo {
    const CLSID* clsid;
    const char* name;
    bool transform;
};
// Registering and unregistering both walk this table. A new class needs a row here and a branch in
// DllGetClassObject.
const ClassInfo kClasses[] = {
    {&CLSID_TalunTestInvert, "Talun Test Invert", true},
    {&CLSID_TalunTestCrossFade, "Talun Test Cross-Fade", true},
    {&CLSID_TalunTestInvertPage, "Talun Test Invert Page", false},
};

// text must have room for 48 characters; the braced form takes 38 and a terminator.
void braced(const GUID& id, char* text)
{
    WCHAR wide[48];
    StringFromGUID2(id, wide, 48);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, 48, nullptr, nullptr);
}

// A null name sets the key's default value; a null value only creates the key, which is all a
// category entry needs.
bool setValue(const char* path, const char* name, const char* value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = value ? RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) : ERROR_SUCCESS;
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Kept for the path written at registration and for the page's windows.
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Each class has its own Factory instantiation; an id that is not one of the three is refused
    // before anything is allocated.
    IClassFactory* f = nullptr;
    if (IsEqualCLSID(clsid, CLSID_TalunTestInvert))
        f = new (std::nothrow) Factory<Invert>();
    else if (IsEqualCLSID(clsid, CLSID_TalunTestCrossFade))
        f = new (std::nothrow) Factory<CrossFade>();
    else if (IsEqualCLSID(clsid, CLSID_TalunTestInvertPage))
        f = new (std::nothrow) Factory<InvertPage>();
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    if (!f)
        return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, out);
    f->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow(void)
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    char module[MAX_PATH];
    GetModuleFileNameA(g_module, module, MAX_PATH);
    char cat[48];
    braced(kCategory, cat);
    for (const ClassInfo& c : kClasses) {
        // The longest path is the category one: 6 + 38 + 24 + 38 = 106 characters, well within
        // 200.
        char id[48], path[200];
        braced(*c.clsid, id);
        snprintf(path, sizeof path, "CLSID\\%s", id);
        bool ok = setValue(path, nullptr, c.name);
        snprintf(path, sizeof path, "CLSID\\%s\\InprocServer32", id);
        // Once a write has failed, && skips the remaining ones for this class.
        ok = ok && setValue(path, nullptr, module) && setValue(path, "ThreadingModel", "Both");
        if (c.transform) {
            snprintf(path, sizeof path, "CLSID\\%s\\Implemented Categories\\%s", id, cat);
            ok = ok && setValue(path, nullptr, nullptr);
        }
        // Stops at the first class that fails; entries already written stay until
        // DllUnregisterServer removes them.
        if (!ok)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    for (const ClassInfo& c : kClasses) {
        char id[48], path[200];
        braced(*c.clsid, id);
        snprintf(path, sizeof path, "CLSID\\%s", id);
        // Removes the class key with everything below it, the category entry included. The result
        // is ignored, so unregistering classes that are not there succeeds as well.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, path);
    }
    return S_OK;
}
