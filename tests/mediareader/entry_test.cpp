// entry_test.cpp - the reader's entry points and its answers to bad calls
// and to files DirectShow cannot parse: every answer comes within the
// reader's time-outs.
#include "readerfixture.h"

#include "temp_file.h"

namespace {

typedef HRESULT(WINAPI* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(WINAPI* CanUnloadFn)();

HMODULE reader() { return GetModuleHandleA("darvix.dll"); }

}  // namespace

TEST(DarvixEntry, TheClassFactoryCreatesNothing)
{
    ComScope com;
    // Keep the library loaded: the test links it.
    DARVIX_INFO unused = {};
    DarvixFreeStruct(&unused);
    auto getClass = (GetClassObjectFn)GetProcAddress(reader(), "DllGetClassObject");
    auto canUnload = (CanUnloadFn)GetProcAddress(reader(), "DllCanUnloadNow");
    ASSERT_TRUE(getClass && canUnload);
    const CLSID any = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(any, IID_IClassFactory, (void**)&factory), S_OK);
    void* object = (void*)1;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    void* other = (void*)1;
    EXPECT_EQ(getClass(any, IID_IBaseFilter, &other), E_NOINTERFACE);
    EXPECT_EQ(canUnload(), S_FALSE);
}

TEST(DarvixErrors, BadCallsAreRefused)
{
    ComScope com;
    DARVIX_INFO info = {};
    EXPECT_EQ(DarvixOpenRaw(L"x.avi", &info, 0), E_FAIL);
    EXPECT_EQ(DarvixWriteData(&info, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(DarvixOpenStream(&info, 0), E_INVALIDARG);
    EXPECT_EQ(DarvixGetFastInfo(L"x.mpg", nullptr), E_UNEXPECTED);
    // Freeing twice is harmless; the fast graph's count never goes below 0.
    EXPECT_EQ(DarvixFreeFastGraph(), S_OK);
    EXPECT_EQ(DarvixInitFastGraph(), S_OK);
    EXPECT_EQ(DarvixInitFastGraph(), S_OK);
    EXPECT_EQ(DarvixFreeFastGraph(), S_OK);
    YQFASTFILE_INFO fast = {};
    EXPECT_NE(DarvixGetFastInfo(L"Z:\\no\\such\\file.mpg", &fast), E_UNEXPECTED);
    EXPECT_EQ(DarvixFreeFastGraph(), S_OK);
    EXPECT_EQ(DarvixFreeFastGraph(), S_OK);
    EXPECT_FALSE(DarvixIsType(L"x.avi", GUID_NULL));
    // A class that is no filter.
    info.clsid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_TRUE(FAILED(DarvixOpen(L"x.avi", &info, DARVIX_OPEN_READ)));
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(info.pFilter, nullptr);
    EXPECT_EQ(DarvixGetFormatInfo(&info, nullptr), E_FAIL);
    EXPECT_FALSE(DarvixIsMoreFileInfo(info.clsid));
}

TEST(DarvixErrors, AFileTheSplitterCannotParseFailsAtOnce)
{
    ComScope com;
    // Files that are not AVI files at all, or whose header lies.
    const std::string garbage(4000, '\x5A');
    const std::string lying0 = std::string("RIFF\xF0\xFF\x00\x00" "AVI LIST\xF0\xFF\x00\x00hdrlavih\x38\x00\x00\x00", 32);
    const std::string lying = lying0 + std::string(4000, '\x01');
    for (const std::string* bytes : std::initializer_list<const std::string*>{&garbage, &lying}) {
        TempFile f(std::vector<unsigned char>(bytes->begin(), bytes->end()));
        const DWORD start = GetTickCount();
        Record r;
        HRESULT hr = DarvixOpenRaw(widen(f.path()).c_str(), &r.info, DARVIX_OPEN_READ);
        ASSERT_EQ(hr, S_OK) << "the file reader opens any file";
        r.opened = true;
        hr = DarvixAddFilter(&r.info, kAviSplitter, 0);
        if (SUCCEEDED(hr)) {
            r.info.streamKind = DARVIX_KIND_AUDIO;
            hr = DarvixStartRaw(&r.info);
        }
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_LT(GetTickCount() - start, 10000u);
    }
}

// The playing build keeps its renderer where this build keeps its push
// source: a record whose push source, renderer or end filter is not this
// library's object is refused, and what it holds is neither used nor
// released.
TEST(DarvixErrors, TakesNoRecordOfTheOtherBuild)
{
    ComScope com;
    IUnknown* foreign = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&foreign));
    auto refs = [&] {
        foreign->AddRef();
        return foreign->Release();
    };
    for (int variant = 0; variant < 3; ++variant) {
        DARVIX_INFO info = {};
        ASSERT_EQ(S_OK, foreign->QueryInterface(IID_IGraphBuilder, (void**)&info.pGraph));
        info.streamKind = variant == 1 ? DARVIX_KIND_AUDIO : DARVIX_KIND_VIDEO;
        if (variant == 0)
            info.pSource = foreign;
        else if (variant == 1)
            info.pRenderer = foreign;
        else
            info.pEndFilter = (IBaseFilter*)foreign;  // never called: the record is refused first
        const DARVIX_INFO before = info;
        const ULONG held = refs();
        BYTE data[64] = {};
        DWORD n = 0;
        const void* bits = nullptr;
        LONG size = 0;
        const struct {
            const char* name;
            HRESULT hr;
        } results[] = {
            {"WriteData", DarvixWriteData(&info, data, sizeof data)},
            {"ReadAudioSamples", DarvixReadAudioSamples(&info, data, 4, &n)},
            {"GetFrameBits", DarvixGetFrameBits(&info, &bits, &size)},
            {"StopRaw", DarvixStopRaw(&info)},
            {"CloseStream", DarvixCloseStream(&info)},
            {"Close", DarvixClose(&info)},
        };
        for (const auto& r : results)
            EXPECT_EQ(E_INVALIDARG, r.hr) << r.name << " took the other build's record (" << variant << ")";
        DarvixFreeStruct(&info);
        EXPECT_EQ(0, memcmp(&before, &info, sizeof before)) << "the record was changed";
        EXPECT_EQ(held, refs()) << "what the record holds was released";
        info.pGraph->Release();
    }
    foreign->Release();
}
