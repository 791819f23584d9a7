// filterframe_test.cpp - what the four filters share: interfaces, presets,
// notifications, persistence (with damaged streams), the float interface's
// guards and the input types they take.
#include <cstring>

#include "effectsfixture.h"

using namespace effects_test;

namespace {

// Runs each test below once per FilterCase. SetUp makes one new filter and asks it for its
// persistence, preset and float interfaces, so all four pointers act on the same parameters: a
// preset applied through presets shows up in what save() returns.
class FilterFrame : public ::testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests may
        // use the four pointers without checking them.
        ASSERT_EQ(S_OK, createEffect(GetParam().clsid, IID_IBaseFilter, filter.outVoid()));
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IPersistStream, persist.outVoid()));
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IYqPresetList, presets.outVoid()));
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
    }
    // Writes the filter into an empty stream and returns its bytes. The TRUE clears the dirty
    // state, so a test that checks IsDirty must mind whether save() ran first.
    std::vector<BYTE> save()
    {
        Ref<IStream> s = streamOf({});
        EXPECT_EQ(S_OK, persist->Save(s.get(), TRUE));
        return bytesOf(s.get());
    }
    // Declared first so that it is built before the interface pointers and destroyed after them.
    ComScope com;
    Ref<IBaseFilter> filter;
    Ref<IPersistStream> persist;
    Ref<IYqPresetList> presets;
    Ref<IYqFloatProcess> process;
};

TEST_P(FilterFrame, AnswersItsInterfacesAndDelegatesToOneObject)
{
    Ref<IUnknown> params, pages, a, b;
    EXPECT_EQ(S_OK, filter->QueryInterface(GetParam().params, params.outVoid()));
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_ISpecifyPropertyPages, pages.outVoid()));
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IDispatch, a.outVoid()));
    // Every face answers the same identity.
    ASSERT_EQ(S_OK, params->QueryInterface(IID_IUnknown, a.outVoid()));
    // COM requires a query for IUnknown to give the same pointer from every interface of an
    // object, so equal pointers here prove a single object.
    ASSERT_EQ(S_OK, process->QueryInterface(IID_IUnknown, b.outVoid()));
    EXPECT_EQ(a.get(), b.get());
    CLSID clsid;
    EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, GetParam().clsid));
    CAUUID cauuid = {};
    Ref<ISpecifyPropertyPages> spp;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_ISpecifyPropertyPages, spp.outVoid()));
    ASSERT_EQ(S_OK, spp->GetPages(&cauuid));
    ASSERT_EQ(1u, cauuid.cElems);
    EXPECT_TRUE(IsEqualCLSID(cauuid.pElems[0], GetParam().page));
    // GetPages allocates the array with the COM task allocator and leaves it to the caller to
    // free.
    CoTaskMemFree(cauuid.pElems);
    IPin* pin = nullptr;
    ASSERT_EQ(S_OK, filter->FindPin(L"Input", &pin));
    // FindPin returns a counted reference and pin is a raw pointer, so each lookup needs its own
    // Release before pin is used again.
    pin->Release();
    ASSERT_EQ(S_OK, filter->FindPin(L"Output", &pin));
    pin->Release();
}

// IsUnchanged reads backwards: S_OK (0) means there are changes to take up, S_FALSE (1) means
// none. UpdateParams takes them up, so its first call gives S_OK and its second, with nothing new,
// S_FALSE.
TEST_P(FilterFrame, NewFilterIsDirtyAndChanged)
{
    EXPECT_EQ(S_OK, persist->IsDirty());
    EXPECT_EQ(S_OK, process->IsUnchanged());  // 0: changed
    EXPECT_EQ(S_OK, process->UpdateParams(0, 0.0));
    EXPECT_EQ(S_FALSE, process->IsUnchanged());
    EXPECT_EQ(S_FALSE, process->UpdateParams(0, 0.0));
}

TEST_P(FilterFrame, PresetListIsExactlyThePartsList)
{
    const auto& want = GetParam().presets;
    LONG count = -1;
    ASSERT_EQ(S_OK, presets->GetPresetCount(&count));
    ASSERT_EQ(LONG(want.size()), count);
    for (LONG i = 0; i < count; ++i) {
        WCHAR name[64] = {};
        ASSERT_EQ(S_OK, presets->GetPresetName(i, name, 64));
        char ansi[64] = {};
        WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, 64, nullptr, nullptr);
        EXPECT_EQ(want[i], ansi) << i;
    }
    WCHAR name[64];
    // Valid indexes run from 0 to count - 1, so count and -1 are the nearest wrong values on
    // either side.
    EXPECT_EQ(E_INVALIDARG, presets->GetPresetName(count, name, 64));
    EXPECT_EQ(E_INVALIDARG, presets->GetPresetName(-1, name, 64));
    EXPECT_EQ(E_INVALIDARG, presets->ApplyPreset(count));
    // A short buffer gets a terminated prefix.
    WCHAR small[4] = {1, 1, 1, 1};
    // The array starts as all ones, so a zero in small[3] can come only from the call; at most
    // three characters fit before it.
    ASSERT_EQ(S_OK, presets->GetPresetName(0, small, 4));
    EXPECT_EQ(0, small[3]);
}

// A filter has room for two windows. The steps build on each other: fill both slots, see a third
// window refused, destroy one of the two, and show that the next notification frees its slot.
// Draining the sinks between steps keeps each count to the messages of one step.
TEST_P(FilterFrame, NotifiesRegisteredWindowsAndDropsDeadOnes)
{
    MessageSink one, two, three;
    Ref<IUnknown> params;
    ASSERT_EQ(S_OK, filter->QueryInterface(GetParam().params, params.outVoid()));
    // SetNotify sits in the same slot after GetParams/SetParams/GetFormat for
    // every filter but the compressor, which has two older setters first.
    auto setNotify = [&](HWND w, UINT id) {
        if (IsEqualIID(GetParam().params, IID_IYqCompressorParams))
            return reinterpret_cast<IYqCompressorParams*>(params.get())->SetNotify(w, id);
        // The other filters' interfaces are called through IYqEqParams, which works only as long
        // as SetNotify keeps the same slot and signature in all of them.
        return reinterpret_cast<IYqEqParams*>(params.get())->SetNotify(w, id);
    };
    ASSERT_TRUE(one.hwnd() && two.hwnd() && three.hwnd());
    EXPECT_EQ(S_OK, setNotify(one.hwnd(), 32700));
    EXPECT_EQ(S_OK, setNotify(two.hwnd(), 32701));
    EXPECT_EQ(E_OUTOFMEMORY, setNotify(three.hwnd(), 32702));
    EXPECT_EQ(S_OK, setNotify(three.hwnd(), 0));  // removing an unregistered window
    // A window of another process is refused.
    EXPECT_EQ(E_INVALIDARG, setNotify(GetDesktopWindow(), 5)) << "desktop belongs to another process";
    ASSERT_EQ(S_OK, presets->ApplyPreset(1));
    auto m1 = one.drain();
    auto m2 = two.drain();
    ASSERT_EQ(1u, m1.size());
    EXPECT_EQ(UINT(WM_COMMAND), m1[0].msg);
    // The low word of wParam is the id given at registration and the high word is the filter's
    // code, so the two windows see the same code with different ids.
    EXPECT_EQ(MAKEWPARAM(32700, GetParam().replacedCode), m1[0].wParam);
    ASSERT_EQ(1u, m2.size());
    EXPECT_EQ(MAKEWPARAM(32701, GetParam().replacedCode), m2[0].wParam);
    // A destroyed window leaves its slot at the next notification.
    two.destroy();
    ASSERT_EQ(S_OK, presets->ApplyPreset(0));
    EXPECT_EQ(1u, one.drain().size());
    // The same window was refused with E_OUTOFMEMORY before; it fits now because the notification
    // from ApplyPreset(0) dropped the destroyed one.
    EXPECT_EQ(S_OK, setNotify(three.hwnd(), 7));
    EXPECT_EQ(S_OK, setNotify(one.hwnd(), 0));
    // Preset 0 is already in force, yet three still gets its message: applying a preset notifies
    // even when it changes no value.
    ASSERT_EQ(S_OK, presets->ApplyPreset(0));
    EXPECT_EQ(0u, one.drain().size());
    EXPECT_EQ(1u, three.drain().size());
}

TEST_P(FilterFrame, SaveLoadRoundTripsAndNotifiesOnce)
{
    LONG count = 0;
    presets->GetPresetCount(&count);
    ASSERT_EQ(S_OK, presets->ApplyPreset(count - 1));
    std::vector<BYTE> saved = save();
    ASSERT_EQ(GetParam().streamSize, saved.size());
    // The stream is a 4-byte total size that counts itself, the 16-byte id of the parameter
    // interface, and from byte 20 on the parameter record.
    ULONG size;
    memcpy(&size, saved.data(), 4);
    EXPECT_EQ(GetParam().streamSize, size);
    EXPECT_EQ(0, memcmp(saved.data() + 4, &GetParam().params, 16));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    ULARGE_INTEGER max = {};
    EXPECT_EQ(S_OK, persist->GetSizeMax(&max));
    EXPECT_EQ(GetParam().streamSize, max.QuadPart);

    Ref<IPersistStream> other;
    ASSERT_EQ(S_OK, createEffect(GetParam().clsid, IID_IPersistStream, other.outVoid()));
    MessageSink sink;
    Ref<IUnknown> params;
    ASSERT_EQ(S_OK, other->QueryInterface(GetParam().params, params.outVoid()));
    if (IsEqualIID(GetParam().params, IID_IYqCompressorParams))
        reinterpret_cast<IYqCompressorParams*>(params.get())->SetNotify(sink.hwnd(), 1);
    else
        reinterpret_cast<IYqEqParams*>(params.get())->SetNotify(sink.hwnd(), 1);
    Ref<IStream> s = streamOf(saved);
    ASSERT_EQ(S_OK, other->Load(s.get()));
    EXPECT_EQ(1u, sink.drain().size());
    Ref<IStream> again = streamOf({});
    ASSERT_EQ(S_OK, other->Save(again.get(), FALSE));
    EXPECT_EQ(saved, bytesOf(again.get()));
    // A new filter starts dirty, Load does not clear that, and Save with FALSE leaves the state
    // alone, so it is still dirty here.
    EXPECT_EQ(S_OK, other->IsDirty());
}

// Damaged streams: each fails and leaves the parameters as they were.
TEST_P(FilterFrame, DamagedStreamsFailAndKeepTheParameters)
{
    std::vector<BYTE> good = save();
    std::vector<BYTE> before = good;
    struct Damage {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Damage> damages;
    damages.push_back({"empty", {}});
    // Ten bytes hold the size field and only six of the sixteen id bytes.
    damages.push_back({"header cut", std::vector<BYTE>(good.begin(), good.begin() + 10)});
    damages.push_back({"record cut", std::vector<BYTE>(good.begin(), good.end() - 1)});
    // Only the size field lies here; the bytes after it stay whole. 19 is one less than the
    // 20-byte header, 20 leaves no room for a record, and the last two are the largest signed and
    // unsigned values.
    for (ULONG size : {ULONG(0), ULONG(19), ULONG(20), ULONG(GetParam().streamSize + 4), ULONG(0x7FFFFFFF), ULONG(0xFFFFFFFF)}) {
        std::vector<BYTE> b = good;
        memcpy(b.data(), &size, 4);
        damages.push_back({"size field", b});
    }
    {
        std::vector<BYTE> b = good;
        b[4] ^= 0x55;
        // The compressor's older layouts do not check the id; its own does.
        damages.push_back({"id", b});
    }
    {
        std::vector<BYTE> b = good;
        // The first record byte is changed and the last two are missing. A Load that stored values
        // while still reading would fail but leave the new byte behind, which the comparison with
        // before would show.
        b[20] ^= 0xFF;
        b.resize(good.size() - 2);
        damages.push_back({"changed record cut", b});
    }
    // The same filter takes every damaged stream in turn, so each comparison also covers the loads
    // before it.
    for (const Damage& d : damages) {
        Ref<IStream> s = streamOf(d.bytes);
        EXPECT_TRUE(FAILED(persist->Load(s.get()))) << d.what;
        EXPECT_EQ(before, save()) << d.what;
    }
}

// Values out of range in a stream are clamped, never refused.
TEST_P(FilterFrame, HostileValuesInAStreamAreClamped)
{
    std::vector<BYTE> b = save();
    // Only bytes from 20 on are overwritten, so size and id still pass and Load reaches the
    // values. Four such bytes are 2139062143 as an int and about 3.4e38 as a float.
    for (size_t i = 20; i < b.size(); ++i)
        b[i] = 0x7F;  // huge positive ints and floats
    Ref<IStream> s = streamOf(b);
    ASSERT_EQ(S_OK, persist->Load(s.get()));
    std::vector<BYTE> clamped = save();
    EXPECT_NE(b, clamped);
    // Clamped values are a fixed point: loading them again changes nothing.
    Ref<IStream> s2 = streamOf(clamped);
    ASSERT_EQ(S_OK, persist->Load(s2.get()));
    EXPECT_EQ(clamped, save());
    // NaN compares false with every bound, so a range check made of plain comparisons treats it
    // unlike any other value.
    for (size_t i = 20; i < b.size(); ++i)
        b[i] = 0xFF;  // -1 ints, NaN floats
    Ref<IStream> s3 = streamOf(b);
    ASSERT_EQ(S_OK, persist->Load(s3.get()));
    std::vector<BYTE> low = save();
    Ref<IStream> s4 = streamOf(low);
    ASSERT_EQ(S_OK, persist->Load(s4.get()));
    EXPECT_EQ(low, save());
}

// Process gives one error before any format was accepted and another after Stop, and a new
// SetFormat makes it usable again. The refused formats in between do not count as a format.
TEST_P(FilterFrame, FloatInterfaceRefusesBadFormatsAndProcessingBeforeOne)
{
    float buffer[8] = {};
    LONG frames = 4;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, process->Process(buffer, &frames, 0));
    EXPECT_EQ(E_INVALIDARG, process->SetFormat(0, 44100));
    EXPECT_EQ(E_INVALIDARG, process->SetFormat(2, 49));
    EXPECT_EQ(E_INVALIDARG, process->SetFormat(-1, 44100));
    // No format is set yet, but the null buffer is reported first.
    EXPECT_EQ(E_POINTER, process->Process(nullptr, &frames, 0));
    ASSERT_EQ(S_OK, process->SetFormat(2, 44100));
    frames = 4;
    EXPECT_TRUE(SUCCEEDED(process->Process(buffer, &frames, 0)));
    LONG tail = 5;
    // tail starts at 5, so the 0 must have been written by the call, even though it returns
    // S_FALSE.
    EXPECT_EQ(S_FALSE, process->GetTail(0, &tail));
    EXPECT_EQ(0, tail);
    EXPECT_EQ(S_OK, process->Stop());
    EXPECT_EQ(VFW_E_WRONG_STATE, process->Process(buffer, &frames, 0));
    // A format with more channels than the stereo pins is sized for them.
    ASSERT_EQ(S_OK, process->SetFormat(6, 48000));
    std::vector<float> six(6 * 256, 0.25f);
    frames = 256;
    EXPECT_TRUE(SUCCEEDED(process->Process(six.data(), &frames, 0)));
    process->Stop();
}

// Fills wfx and returns a media type that points into it, so wfx must outlive the result and the
// format block must not be freed. For 2 channels of 16 bits the block is 4 bytes and the rate
// 176400 bytes per second.
AM_MEDIA_TYPE audioType(WAVEFORMATEX& wfx, WORD tag, WORD channels, WORD bits)
{
    wfx = {};
    wfx.wFormatTag = tag;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = 44100;
    wfx.wBitsPerSample = bits;
    wfx.nBlockAlign = WORD(channels * bits / 8);
    wfx.nAvgBytesPerSec = wfx.nBlockAlign * 44100;
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof wfx;
    mt.pbFormat = reinterpret_cast<BYTE*>(&wfx);
    return mt;
}

// The pin takes one or two channels of 8, 16 or 32-bit integers (tag 1) or 32 or 64-bit floats
// (tag 3). Six channels are refused here although the float interface accepts them.
TEST_P(FilterFrame, InputPinTakesOnlyTheAudioTypesOfTheFrame)
{
    IPin* pin = nullptr;
    ASSERT_EQ(S_OK, filter->FindPin(L"Input", &pin));
    struct Case {
        WORD tag, channels, bits;
        bool ok;
    } cases[] = {
        {1, 1, 8, true},   {1, 2, 16, true},  {1, 2, 32, true},  {3, 2, 32, true},  {3, 1, 64, true},
        {1, 2, 24, false}, {1, 6, 16, false}, {1, 0, 16, false}, {3, 2, 16, false}, {2, 2, 4, false},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX wfx;
        AM_MEDIA_TYPE mt = audioType(wfx, c.tag, c.channels, c.bits);
        // A refused type is answered with S_FALSE, which SUCCEEDED would count as success, so the
        // exact code is compared.
        EXPECT_EQ(c.ok ? S_OK : S_FALSE, pin->QueryAccept(&mt)) << c.tag << "/" << c.channels << "/" << c.bits;
    }
    WAVEFORMATEX wfx;
    AM_MEDIA_TYPE mt = audioType(wfx, 1, 2, 16);
    // WAVEFORMATEX has 18 bytes; a block of 14 ends before wBitsPerSample.
    mt.cbFormat = 14;
    EXPECT_EQ(S_FALSE, pin->QueryAccept(&mt));
    // The type is built afresh to restore cbFormat, so that the major type is the only thing
    // wrong.
    mt = audioType(wfx, 1, 2, 16);
    mt.majortype = MEDIATYPE_Video;
    EXPECT_EQ(S_FALSE, pin->QueryAccept(&mt));
    pin->Release();
}

// The test framework appends this to each test's name, so the case names must be unique and hold
// only letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, FilterFrame, ::testing::ValuesIn(filterCases()), caseName);

// Calls the library's exports directly and uses DllCanUnloadNow as a probe for live objects: S_OK
// when there are none, S_FALSE while a factory or page is held.
TEST(EffectsServer, FactoryServesEightClassesAndUnloadsWhenIdle)
{
    ComScope com;
    HMODULE module = LoadLibraryA("yqcorv1.dll");
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<CanUnload>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(get && canUnload);
    EXPECT_EQ(S_OK, canUnload());
    for (const FilterCase& c : filterCases()) {
        for (const CLSID& id : {c.clsid, c.page}) {
            Ref<IClassFactory> f;
            ASSERT_EQ(S_OK, get(id, IID_IClassFactory, f.outVoid()));
            EXPECT_EQ(S_FALSE, canUnload());
        }
        // Aggregation hands out only the inner unknown.
        Ref<IClassFactory> f;
        ASSERT_EQ(S_OK, get(c.clsid, IID_IClassFactory, f.outVoid()));
        Ref<IUnknown> agg;
        // The factory merely serves as a non-null outer pointer for a call that must be refused.
        IUnknown* fakeOuter = reinterpret_cast<IUnknown*>(f.get());
        EXPECT_EQ(CLASS_E_NOAGGREGATION, f->CreateInstance(fakeOuter, IID_IBaseFilter, agg.outVoid()));
        // Every filter's page is made by the library and holds it while alive.
        Ref<IClassFactory> pf;
        ASSERT_EQ(S_OK, get(c.page, IID_IClassFactory, pf.outVoid()));
        Ref<IPropertyPage> page;
        EXPECT_EQ(S_OK, pf->CreateInstance(nullptr, IID_IPropertyPage, page.outVoid()));
        EXPECT_NE(nullptr, page.get());
        EXPECT_EQ(S_FALSE, canUnload()) << "a live page holds the library";
    }
    Ref<IClassFactory> none;
    // An interface id stands in as a class id that the library does not serve.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(IID_IDispatch, IID_IClassFactory, none.outVoid()));
    // The objects of the loop went out of scope with it, so S_OK shows that none of them left a
    // count behind.
    EXPECT_EQ(S_OK, canUnload());
}

}  // namespace
