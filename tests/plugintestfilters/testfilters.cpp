// testfilters.cpp - audio plug-ins for the plug-in host's tests: in-place
// DirectShow transform filters written as plain COM, registered with
// regsvr32 as audio filters (HKCR\Filter and the pins' media types).
//
//   Gain16   accepts only 16-bit PCM; gain 0.5 by default; one page.
//   Float    accepts only 32-bit float; gain 1.0 (pass-through) by default;
//            two pages, three built-in presets; its float-processing object
//            multiplies interleaved float frames by the gain.
//   Unlisted the 16-bit filter under a class that is registered for COM but
//            not as a filter, so the plug-in enumeration never lists it.
//   Mono     (COM only) accepts only one channel of float.
//   Rate22   (COM only) accepts only 22,050 Hz float.
//
// The one parameter (the gain) is the filter's persisted state: 4 bytes.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <mmreg.h>
#include <math.h>
#include <string.h>
#include <new>

#include "testfilters.h"
#include "yqplugincontract.h"

namespace {

// Implements a COM server whose filters scale audio by one gain, with property pages that show it
// and the entry points that register it. DllGetClassObject makes a Factory, which creates a
// TestFilter or a TestPage. Samples enter through InputPin::Receive, are changed in place by
// TestFilter::process and go on through the output pin's connection. The float filter also hands
// out FloatProcess objects that apply the same gain to plain buffers. The pins are members of the
// filter and share its reference count, while enumerators, processing objects and pages keep their
// own.
HMODULE g_module = nullptr;
// Counts live filters, pin enumerators, float-processing objects and pages. Each constructor adds
// one and its destructor takes it away; DllCanUnloadNow() reads the result.
volatile LONG g_objects = 0;
volatile LONG g_filtersMade = 0;  // filters made since the library was loaded

const IID IID_IYqPresetListT = {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};

// Callers reach these methods by their place in the vtable, so the order of the declarations is
// part of the interface.
struct IPresetList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) = 0;
    virtual HRESULT STDMETHODCALLTYPE ApplyPreset(LONG index) = 0;
};

enum Kind { Gain16, Float, Mono, Rate22 };

// One creatable filter class. The kind selects the accepted format, default gain and extra
// interfaces; filterEntry decides whether DllRegisterServer() also writes a key under Filter.
struct ClassInfo {
    const CLSID* clsid;
    Kind kind;
    const char* name;
    bool filterEntry;
};

// DllGetClassObject() and DllRegisterServer() both walk this table, and every filter keeps a
// reference to its entry. Two entries share the kind Gain16 and differ only in class, name and
// filter entry.
const ClassInfo kClasses[] = {
    {&CLSID_TalunTestGain16, Gain16, "Talun Test Gain 16", true},
    {&CLSID_TalunTestFloat, Float, "Talun Test Float", true},
    {&CLSID_TalunTestUnlisted, Gain16, "Talun Test Unlisted", false},
    {&CLSID_TalunTestMono, Mono, "Talun Test Mono", false},
    {&CLSID_TalunTestRate22, Rate22, "Talun Test 22 kHz", false},
};

// The one format test behind both pins. A null type is refused. Sixteen bytes of format are
// enough, because wBitsPerSample, the last member read, ends there.
bool accepts(Kind kind, const AM_MEDIA_TYPE* mt)
{
    if (!mt || !IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) ||
        !mt->pbFormat || mt->cbFormat < 16)
        return false;
    const WAVEFORMATEX* f = (const WAVEFORMATEX*)mt->pbFormat;
    if (kind == Gain16)
        return f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16;
    bool floats = f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f->wBitsPerSample == 32;
    if (kind == Mono)
        return floats && f->nChannels == 1;
    if (kind == Rate22)
        return floats && f->nSamplesPerSec == 22050;
    return floats;
}

// Makes a deep copy that freeType() can release, or returns null if the structure itself can't be
// allocated.
AM_MEDIA_TYPE* copyType(const AM_MEDIA_TYPE* src)
{
    AM_MEDIA_TYPE* t = (AM_MEDIA_TYPE*)CoTaskMemAlloc(sizeof *t);
    if (!t)
        return nullptr;
    *t = *src;
    // The plain assignment copied the source's pointers. The copy takes no reference on pUnk, and
    // must not keep the source's format block, which freeType() would otherwise free a second
    // time.
    t->pUnk = nullptr;
    t->pbFormat = nullptr;
    if (src->cbFormat) {
        t->pbFormat = (BYTE*)CoTaskMemAlloc(src->cbFormat);
        if (t->pbFormat)
            memcpy(t->pbFormat, src->pbFormat, src->cbFormat);
    }
    return t;
}

// Null is allowed, since a pin has no type before its first connection.
void freeType(AM_MEDIA_TYPE* t)
{
    if (!t)
        return;
    CoTaskMemFree(t->pbFormat);
    CoTaskMemFree(t);
}

class TestFilter;

// ---- pins ----------------------------------------------------------------------

class PinBase : public IPin {
public:
    // The pin stores the filter without a reference: it is a member of that filter, so a reference
    // would keep the filter alive for good. The name must fit 16 characters with its terminator.
    PinBase(TestFilter* f, PIN_DIRECTION d, const WCHAR* name) : filter_(f), dir_(d) { lstrcpyW(name_, name); }
    virtual ~PinBase()
    {
        if (connected_)
            connected_->Release();
        freeType(type_);
    }
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Ends only this side of the connection; the other pin needs its own call. The media type
    // stays until the next connection or the destructor replaces or frees it.
    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        if (!connected_)
            return S_FALSE;
        connected_->Release();
        connected_ = nullptr;
        return S_OK;
    }
    // Writes null to the caller's pointer when unconnected; otherwise the caller receives a
    // reference to release.
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** out) override
    {
        *out = connected_;
        if (!connected_)
            return VFW_E_NOT_CONNECTED;
        connected_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* d) override
    {
        *d = dir_;
        return S_OK;
    }
    // Allocates the whole 32-byte name buffer whatever the length of the name. The caller frees it
    // with CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override
    {
        *id = (LPWSTR)CoTaskMemAlloc(sizeof(name_));
        if (!*id)
            return E_OUTOFMEMORY;
        lstrcpyW(*id, name_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    TestFilter* filter_;
    PIN_DIRECTION dir_;
    WCHAR name_[16];
    // An owned reference to the other pin. Two of these filters joined together hold each other's
    // counts, so neither is destroyed until one end disconnects.
    IPin* connected_ = nullptr;
    AM_MEDIA_TYPE* type_ = nullptr;
};

class OutputPin final : public PinBase {
public:
    explicit OutputPin(TestFilter* f) : PinBase(f, PINDIR_OUTPUT, L"Out") {}
    ~OutputPin() override
    {
        if (memInput_)
            memInput_->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
            *out = static_cast<IPin*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The caller must supply a complete media type, as the pins don't enumerate any. The receiver
    // is asked before anything is stored, so a refusal leaves this pin as it was.
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override
    {
        if (connected_)
            return VFW_E_ALREADY_CONNECTED;
        if (!receiver || !mt || QueryAccept(mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        HRESULT hr = receiver->ReceiveConnection(this, mt);
        if (FAILED(hr))
            return hr;
        receiver->AddRef();
        connected_ = receiver;
        if (memInput_)
            memInput_->Release();
        memInput_ = nullptr;
        // process() delivers samples through this interface, not through the IPin pointer. It is
        // fetched once for each connection.
        receiver->QueryInterface(IID_IMemInputPin, (void**)&memInput_);
        freeType(type_);
        type_ = copyType(mt);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    // Drops the sample interface before the base class lets go of the pin, so process() no longer
    // passes samples on.
    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        if (memInput_)
            memInput_->Release();
        memInput_ = nullptr;
        return PinBase::Disconnect();
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }

    IMemInputPin* memInput_ = nullptr;
};

class InputPin final : public PinBase, public IMemInputPin {
public:
    explicit InputPin(TestFilter* f) : PinBase(f, PINDIR_INPUT, L"In") {}
    ~InputPin() override
    {
        if (allocator_)
            allocator_->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
            *out = static_cast<IPin*>(this);
        } else if (IsEqualIID(riid, IID_IMemInputPin)) {
            *out = static_cast<IMemInputPin*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // IPin and IMemInputPin each bring their own AddRef and Release. These overrides serve both,
    // so a reference taken through either interface counts on the filter.
    ULONG STDMETHODCALLTYPE AddRef() override { return PinBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return PinBase::Release(); }
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    // The receiving half of OutputPin::Connect(). It takes a reference on the connector and its
    // own copy of the type; a null type fails in QueryAccept().
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override
    {
        if (connected_)
            return VFW_E_ALREADY_CONNECTED;
        if (!connector || QueryAccept(mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        connector->AddRef();
        connected_ = connector;
        freeType(type_);
        type_ = copyType(mt);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    // The new allocator is referenced before the old one is released, so passing the same one
    // again can't destroy it in between. Null just clears the stored allocator.
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* a, BOOL) override
    {
        if (a)
            a->AddRef();
        if (allocator_)
            allocator_->Release();
        allocator_ = a;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long n, long* done) override
    {
        long i = 0;
        for (; i < n; ++i)
            Receive(samples[i]);
        if (done)
            *done = i;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

    IMemAllocator* allocator_ = nullptr;
};

class PinEnum final : public IEnumPins {
public:
    // References on the pins count on the filter, so the filter lives at least as long as its
    // enumerator.
    PinEnum(IPin* a, IPin* b) : pins_{a, b}
    {
        a->AddRef();
        b->AddRef();
        InterlockedIncrement(&g_objects);
    }
    ~PinEnum()
    {
        pins_[0]->Release();
        pins_[1]->Release();
        InterlockedDecrement(&g_objects);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumPins)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    // Hands out the input pin, then the output pin, each with a reference for the caller. Asking
    // for 3 from the start gives 2 pins and S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** out, ULONG* fetched) override
    {
        ULONG n = 0;
        while (n < count && pos_ < 2) {
            out[n] = pins_[pos_++];
            out[n++]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // The position may pass the end: Skip(2) from the start returns S_OK, Skip(3) returns
        // S_FALSE, and after either Next() gives no pin until Reset().
        pos_ += count;
        return pos_ <= 2 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins**) override { return E_NOTIMPL; }

private:
    // Starts at 1 because EnumPins() gives the new object to its caller without another AddRef.
    LONG refs_ = 1;
    IPin* pins_[2];
    ULONG pos_ = 0;
};

// ---- the filter ----------------------------------------------------------------

class TestFilter final : public IBaseFilter, public IPersistStream, public ISpecifyPropertyPages,
                         public IPresetList, public ITalunTestGain {
public:
    // The pins receive a pointer to a filter still under construction, which works because they
    // only store it. The float filter starts at gain 1.0, the other kinds at 0.5.
    TestFilter(const ClassInfo& info) : info_(info), input_(this), output_(this)
    {
        gain_ = info.kind == Float ? 1.0f : 0.5f;
        InterlockedIncrement(&g_objects);
        InterlockedIncrement(&g_filtersMade);
    }
    ~TestFilter() { InterlockedDecrement(&g_objects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // IUnknown must give the same pointer on every call, so it always goes through
        // IBaseFilter. IPersist is a base of both IBaseFilter and IPersistStream, so the cast has
        // to choose one.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBaseFilter) ||
            IsEqualIID(riid, IID_IMediaFilter))
            *out = static_cast<IBaseFilter*>(this);
        else if (IsEqualIID(riid, IID_IPersist))
            *out = static_cast<IBaseFilter*>(this);
        else if (IsEqualIID(riid, IID_IPersistStream))
            *out = static_cast<IPersistStream*>(this);
        else if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
            *out = static_cast<ISpecifyPropertyPages*>(this);
        else if (IsEqualIID(riid, IID_ITalunTestGain))
            *out = static_cast<ITalunTestGain*>(this);
        else if (info_.kind == Float && IsEqualIID(riid, IID_IYqPresetListT))
            *out = static_cast<IPresetList*>(this);
        else if (info_.kind == Float && IsEqualIID(riid, IID_IYqFloatProcess))
            return makeFloatProcess(out);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The float-processing branch returns before this line: its object already starts with one
        // reference for the caller.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local variable because the object's members can't be read after
        // the delete.
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }

    // IPersist / IBaseFilter
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override
    {
        *id = *info_.clsid;
        return S_OK;
    }
    // Stop, Pause and Run only record the state for GetState(). process() doesn't look at it, so
    // samples are treated alike in every state.
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        state_ = State_Stopped;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        state_ = State_Paused;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override
    {
        state_ = State_Running;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* s) override
    {
        *s = state_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** c) override
    {
        *c = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override
    {
        *out = new (std::nothrow) PinEnum(&input_, &output_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return VFW_E_NOT_FOUND; }
    // The graph pointer is handed out with a reference that the caller must release, although the
    // filter holds none itself.
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override
    {
        lstrcpynW(info->achName, name_, 128);
        info->pGraph = graph_;
        if (graph_)
            graph_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override
    {
        graph_ = graph;  // not held: the graph holds the filter
        // A null or empty name falls back to the class's name in kClasses, such as "Talun Test
        // Float".
        if (name && *name)
            lstrcpynW(name_, name, 128);
        else
            MultiByteToWideChar(CP_ACP, 0, info_.name, -1, name_, 128);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // IPersistStream
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override
    {
        float g = 0;
        ULONG got = 0;
        // The range test is written as a negation so that a NaN, for which both comparisons are
        // false, is refused too. The gain changes only after every check has passed.
        if (FAILED(s->Read(&g, 4, &got)) || got != 4 || !(g >= 0.0f && g <= 16.0f))
            return E_FAIL;
        gain_ = g;
        return S_OK;
    }
    // Writes the float's four raw bytes, the layout Load() reads and the size GetSizeMax()
    // reports. IsDirty() keeps answering S_OK after a save.
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override
    {
        ULONG put = 0;
        return SUCCEEDED(s->Write(&gain_, 4, &put)) && put == 4 ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override
    {
        size->QuadPart = 4;
        return S_OK;
    }

    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override
    {
        ULONG n = info_.kind == Float ? 2 : 1;
        pages->pElems = (GUID*)CoTaskMemAlloc(sizeof(GUID) * n);
        if (!pages->pElems)
            return E_OUTOFMEMORY;
        pages->cElems = n;
        pages->pElems[0] = CLSID_TalunTestGainPage;
        if (n > 1)
            pages->pElems[1] = CLSID_TalunTestInfoPage;
        return S_OK;
    }

    // IPresetList (the float filter)
    HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) override
    {
        *count = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) override
    {
        static const WCHAR* names[] = {L"Unity", L"Half", L"Quarter"};
        if (index < 0 || index >= 3 || length <= 0)
            return E_INVALIDARG;
        // The length includes the terminator, and a longer name is cut: a length of 3 turns
        // "Unity" into "Un".
        lstrcpynW(name, names[index], length);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ApplyPreset(LONG index) override
    {
        // The entries match the names in GetPresetName() by index, so index 1 is "Half" and 0.5. A
        // new preset needs both tables, both range checks and the count in GetPresetCount()
        // changed.
        static const float gains[] = {1.0f, 0.5f, 0.25f};
        if (index < 0 || index >= 3)
            return E_INVALIDARG;
        gain_ = gains[index];
        return S_OK;
    }

    // The float processing object of the filter (its own object: it
    // multiplies the frames by the filter's gain, and answers the filter's
    // other interfaces through the filter).
    HRESULT makeFloatProcess(void** out);

    // ITalunTestGain
    float STDMETHODCALLTYPE GetGain() override { return gain_; }
    void STDMETHODCALLTYPE SetGain(float g) override { gain_ = g; }
    LONG STDMETHODCALLTYPE GetReceived() override { return received_; }

    void process(IMediaSample* sample)
    {
        // Counted before the buffer is fetched, so GetReceived() includes samples that have no
        // usable pointer.
        ++received_;
        BYTE* p = nullptr;
        if (FAILED(sample->GetPointer(&p)) || !p)
            return;
        LONG n = sample->GetActualDataLength();
        if (info_.kind == Gain16) {
            short* s = (short*)p;
            for (LONG i = 0; i < n / 2; ++i) {
                // Rounds first, then limits to the 16-bit range, because a plain cast would wrap.
                // At gain 2.0, 30000 becomes 60000 and is stored as 32767; at 0.5, 16000 becomes
                // 8000.
                long v = lrintf(s[i] * gain_);
                s[i] = (short)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
            }
        } else if (gain_ != 1.0f) {
            // Reached only when the gain isn't 1.0, so at unity the buffer keeps its exact bits.
            // Float results aren't limited: 0.75 at gain 2.0 is stored as 1.5.
            float* f = (float*)p;
            for (LONG i = 0; i < n / 4; ++i)
                f[i] *= gain_;
        }
        // The changed buffer itself is passed on, not a copy. Without a connected sample interface
        // the sample ends here.
        if (output_.memInput_)
            output_.memInput_->Receive(sample);
    }

    const ClassInfo& info_;
    InputPin input_;
    OutputPin output_;

private:
    // Starts at 0, unlike the enumerator and the factory: CreateInstance() adds the first
    // reference itself.
    LONG refs_ = 0;
    float gain_;
    LONG received_ = 0;
    FILTER_STATE state_ = State_Stopped;
    IFilterGraph* graph_ = nullptr;
    WCHAR name_[128] = {};
};

// The pin methods from here on are defined after TestFilter because they need its complete type.
ULONG STDMETHODCALLTYPE PinBase::AddRef()
{
    return static_cast<IBaseFilter*>(filter_)->AddRef();
}

ULONG STDMETHODCALLTYPE PinBase::Release()
{
    return static_cast<IBaseFilter*>(filter_)->Release();
}

HRESULT STDMETHODCALLTYPE PinBase::QueryPinInfo(PIN_INFO* info)
{
    info->pFilter = static_cast<IBaseFilter*>(filter_);
    // The caller must release the filter pointer it gets in the structure.
    info->pFilter->AddRef();
    info->dir = dir_;
    lstrcpyW(info->achName, name_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PinBase::QueryAccept(const AM_MEDIA_TYPE* mt)
{
    // S_FALSE is a success code, so callers have to compare with S_OK, as both connect methods do;
    // SUCCEEDED would let a refused type through.
    return accepts(filter_->info_.kind, mt) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE InputPin::EndOfStream()
{
    // The end of the stream is passed to the next filter's pin, or simply accepted when nothing is
    // connected.
    return filter_->output_.connected_ ? filter_->output_.connected_->EndOfStream() : S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    filter_->process(sample);
    return S_OK;
}

// ---- the property pages ----------------------------------------------------------

class FloatProcess final : public IYqFloatProcess {
public:
    // The reference keeps the filter alive while this object reads its gain, even after the host
    // has released the filter.
    explicit FloatProcess(TestFilter* filter) : filter_(filter)
    {
        filter_->AddRef();
        InterlockedIncrement(&g_objects);
    }
    ~FloatProcess()
    {
        filter_->Release();
        InterlockedDecrement(&g_objects);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IYqFloatProcess)) {
            *out = static_cast<IYqFloatProcess*>(this);
            AddRef();
            return S_OK;
        }
        // This includes IUnknown, so the object and its filter show one identity while keeping
        // separate counts. A pointer obtained here is counted on the filter.
        return filter_->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    // Must come before Process(), which handles no frames while the channel count is 0. The rate
    // is checked but not stored, since a gain doesn't depend on it.
    HRESULT STDMETHODCALLTYPE SetFormat(LONG channels, LONG rate) override
    {
        if (channels <= 0 || rate < 50)
            return E_INVALIDARG;
        channels_ = channels;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Process(float* buffer, LONG* frames, LONG tailOnly) override
    {
        if (!frames)
            return E_POINTER;
        // A gain leaves no tail, so a request for only the tail yields zero frames and S_FALSE.
        if (tailOnly || !buffer || channels_ <= 0) {
            *frames = 0;
            return S_FALSE;
        }
        // Read once per call, so a whole block gets one gain and a later SetGain() shows in the
        // next block.
        const float g = filter_->GetGain();
        // Frames are interleaved: 480 frames of 2 channels are 960 floats. The frame count stays
        // unchanged.
        for (LONG i = 0; i < *frames * channels_; ++i)
            buffer[i] *= g;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTail(LONG, LONG* out) override
    {
        if (out)
            *out = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        // Clearing the channel count means that SetFormat() is needed again before more frames are
        // processed.
        channels_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsUnchanged() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE UpdateParams(LONG, double) override { return S_FALSE; }

private:
    TestFilter* filter_;
    LONG refs_ = 1;
    LONG channels_ = 0;
};

// Every query for the interface makes a new object, which reaches the caller with a count of 1.
HRESULT TestFilter::makeFloatProcess(void** out)
{
    FloatProcess* p = new (std::nothrow) FloatProcess(this);
    *out = p ? static_cast<IYqFloatProcess*>(p) : nullptr;
    return p ? S_OK : E_OUTOFMEMORY;
}

class TestPage final : public IPropertyPage {
public:
    // One class serves both pages: true gives the About page with fixed text, false the page that
    // shows the gain.
    explicit TestPage(bool info) : info_(info) { InterlockedIncrement(&g_objects); }
    ~TestPage()
    {
        if (object_)
            object_->Release();
        if (site_)
            site_->Release();
        InterlockedDecrement(&g_objects);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPage)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // twice is harmless.
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    // Takes one window at a time; Deactivate() must come before a second call. The object may be
    // set before or after, because SetObjects() refreshes the text as well.
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT r, BOOL) override
    {
        if (window_)
            return E_UNEXPECTED;
        window_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_BORDER | SS_LEFT, r->left, r->top,
                                  r->right - r->left, r->bottom - r->top, parent, nullptr, g_module, nullptr);
        if (!window_)
            return E_FAIL;
        refresh();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Deactivate() override
    {
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override
    {
        const WCHAR* title = info_ ? L"About" : L"Gain";
        // The strings are allocated for the caller to free. The extra character is the terminator,
        // so "Gain" takes 10 bytes.
        info->pszTitle = (LPOLESTR)CoTaskMemAlloc((lstrlenW(title) + 1) * sizeof(WCHAR));
        if (info->pszTitle)
            lstrcpyW(info->pszTitle, title);
        info->size.cx = info_ ? 220 : 260;
        info->size.cy = info_ ? 90 : 120;
        info->pszDocString = nullptr;
        // The About page names a help file without a folder; the gain page none.
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        if (info_) {
            const WCHAR help[] = L"TalunTestInfo.CHM";
            // The array's size already includes the terminator: 18 characters, 36 bytes.
            info->pszHelpFile = (LPOLESTR)CoTaskMemAlloc(sizeof(help));
            if (info->pszHelpFile)
                memcpy(info->pszHelpFile, help, sizeof(help));
            info->dwHelpContext = 7;
        }
        return S_OK;
    }
    // Only the first object is used, through ITalunTestGain. The old one is released first, so a
    // call with no objects leaves the gain page showing 0 %.
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG n, IUnknown** objects) override
    {
        if (object_)
            object_->Release();
        object_ = nullptr;
        if (n >= 1 && objects && objects[0] &&
            FAILED(objects[0]->QueryInterface(IID_ITalunTestGain, (void**)&object_)))
            return E_NOINTERFACE;
        refresh();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(UINT cmd) override
    {
        if (window_)
            ShowWindow(window_, cmd);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Move(LPCRECT r) override
    {
        if (window_)
            MoveWindow(window_, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    // Does nothing without a window. The text is a snapshot: a gain changed later shows only after
    // another Activate() or SetObjects().
    void refresh()
    {
        if (!window_)
            return;
        char text[128];
        if (info_)
            lstrcpyA(text, "Talun test plug-in: an in-place gain.");
        else
            wsprintfA(text, "Gain: %d %%", object_ ? (int)(object_->GetGain() * 100.0f + 0.5f) : 0);
        SetWindowTextA(window_, text);
    }
    LONG refs_ = 0;
    bool info_;
    HWND window_ = nullptr;
    IPropertyPageSite* site_ = nullptr;
    ITalunTestGain* object_ = nullptr;
};

// ---- class factory and registration ----------------------------------------------

class Factory final : public IClassFactory {
public:
    // A non-null class entry makes filters. With null, the number picks the page: 0 for the gain,
    // 1 for the info page.
    Factory(const ClassInfo* filter, int page) : filter_(filter), page_(page) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IUnknown* object = nullptr;
        if (filter_)
            object = static_cast<IBaseFilter*>(new (std::nothrow) TestFilter(*filter_));
        else
            object = new (std::nothrow) TestPage(page_ == 1);
        if (!object)
            return E_OUTOFMEMORY;
        // The new object starts with a count of 0. This reference protects it during the query;
        // after the release the caller's reference remains, or, if the query failed, the object
        // deletes itself.
        object->AddRef();
        HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    LONG refs_ = 1;
    const ClassInfo* filter_;
    int page_;
};

// A null value creates just the key, and a null name sets the key's default value. The stored
// length includes the terminator.
bool setValue(HKEY root, const char* path, const char* name, const char* value)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = !value || RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value, lstrlenA(value) + 1) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

bool setDword(const char* path, const char* name, DWORD value)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(k, name, 0, REG_DWORD, (const BYTE*)&value, 4) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

// The output buffer must hold 40 characters; the text with its braces takes 38 and a terminator.
void clsidString(const CLSID& id, char* out)
{
    WCHAR w[40];
    StringFromGUID2(id, w, 40);
    WideCharToMultiByte(CP_ACP, 0, w, -1, out, 40, nullptr, nullptr);
}

// Writes the class name, the library's path and the threading model. After a failed write the
// remaining ones are skipped and the result is false.
bool registerServer(const CLSID& id, const char* name, const char* path)
{
    char text[40], key[128];
    clsidString(id, text);
    wsprintfA(key, "CLSID\\%s", text);
    bool ok = setValue(HKEY_CLASSES_ROOT, key, nullptr, name);
    wsprintfA(key, "CLSID\\%s\\InprocServer32", text);
    ok = ok && setValue(HKEY_CLASSES_ROOT, key, nullptr, path) &&
         setValue(HKEY_CLASSES_ROOT, key, "ThreadingModel", "Both");
    return ok;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Needed later for the library's own path in DllRegisterServer() and for creating the page
        // window.
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    *out = nullptr;
    Factory* f = nullptr;
    for (const ClassInfo& c : kClasses)
        if (IsEqualCLSID(clsid, *c.clsid))
            f = new (std::nothrow) Factory(&c, 0);
    if (IsEqualCLSID(clsid, CLSID_TalunTestGainPage))
        f = new (std::nothrow) Factory(nullptr, 0);
    if (IsEqualCLSID(clsid, CLSID_TalunTestInfoPage))
        f = new (std::nothrow) Factory(nullptr, 1);
    // An unknown class and a failed allocation both end here with the same error.
    if (!f)
        return CLASS_E_CLASSNOTAVAILABLE;
    HRESULT hr = f->QueryInterface(riid, out);
    // Drops the reference the factory was made with. If the query failed, this deletes the
    // factory.
    f->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow(void)
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

// How many filters were made since the library was loaded.
extern "C" LONG WINAPI TalunTest_FiltersMade(void) { return g_filtersMade; }

extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    char path[MAX_PATH];
    if (!GetModuleFileNameA(g_module, path, MAX_PATH))
        return E_FAIL;
    // Once a write fails, the flag blocks all later ones, and the call ends with SELFREG_E_CLASS.
    // Keys written before that stay.
    bool ok = true;
    for (const ClassInfo& c : kClasses) {
        ok = ok && registerServer(*c.clsid, c.name, path);
        // Classes without a filter entry stop here, with only their COM registration.
        if (!c.filterEntry)
            continue;
        char text[40], key[256];
        clsidString(*c.clsid, text);
        wsprintfA(key, "Filter\\%s", text);
        ok = ok && setValue(HKEY_CLASSES_ROOT, key, nullptr, c.name);
        static const char* pins[] = {"Input", "Output"};
        // The index is also the stored direction: 0 for input and 1 for output, the values of
        // PIN_DIRECTION.
        for (DWORD d = 0; d < 2; ++d) {
            wsprintfA(key, "CLSID\\%s\\Pins\\%s", text, pins[d]);
            ok = ok && setDword(key, "Direction", d);
            // The major type and subtype are the key names themselves, so the key is created
            // without a value. The path takes 140 characters for "Output", more than the 128-byte
            // buffers used elsewhere.
            wsprintfA(key,
                      "CLSID\\%s\\Pins\\%s\\Types\\{73647561-0000-0010-8000-00AA00389B71}\\"
                      "{00000000-0000-0000-0000-000000000000}",
                      text, pins[d]);
            ok = ok && setValue(HKEY_CLASSES_ROOT, key, nullptr, nullptr);
        }
    }
    ok = ok && registerServer(CLSID_TalunTestGainPage, "Talun Test Gain Page", path);
    ok = ok && registerServer(CLSID_TalunTestInfoPage, "Talun Test Info Page", path);
    return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    // This list is separate from kClasses, so a class added there must be added here too, or its
    // keys remain after unregistering.
    const CLSID* all[] = {&CLSID_TalunTestGain16, &CLSID_TalunTestFloat, &CLSID_TalunTestUnlisted,
                          &CLSID_TalunTestMono, &CLSID_TalunTestRate22, &CLSID_TalunTestGainPage,
                          &CLSID_TalunTestInfoPage};
    for (const CLSID* id : all) {
        char text[40], key[128];
        clsidString(*id, text);
        wsprintfA(key, "CLSID\\%s", text);
        // Removes the key with its subkeys, including Pins. Results are ignored because some keys
        // are normally absent, such as the Filter key of a page.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        wsprintfA(key, "Filter\\%s", text);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    }
    return S_OK;
}
