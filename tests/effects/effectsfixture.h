// effectsfixture.h - shared helpers of the track effects tests: creating a
// filter of the library by class id, memory streams, a small reference
// holder, a message-only window that collects posted messages, and the
// table of the four filters.
#pragma once
// dshow.h brings strsafe.h, whose deprecations break the C++ library's string.
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>
#include <yqcorv1.h>

#include <ostream>
#include <string>
#include <vector>

namespace effects_test {

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out()
    {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    void reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Creates a filter of the library (loaded by the test program) without the
// registry: through its DllGetClassObject.
inline HRESULT createEffect(REFCLSID clsid, REFIID iid, void** out)
{
    // Loaded once for the test program and kept.
    static HMODULE module = LoadLibraryA("yqcorv1.dll");
    if (!module)
        return E_FAIL;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    if (!get)
        return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, iid, out);
    factory->Release();
    return hr;
}

template <class T>
Ref<T> create(REFCLSID clsid, REFIID iid)
{
    Ref<T> r;
    EXPECT_EQ(S_OK, createEffect(clsid, iid, r.outVoid()));
    return r;
}

// A stream on global memory holding bytes.
inline Ref<IStream> streamOf(const std::vector<BYTE>& bytes)
{
    Ref<IStream> s;
    CreateStreamOnHGlobal(nullptr, TRUE, s.out());
    if (!bytes.empty())
        s->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

// The whole content of a stream.
inline std::vector<BYTE> bytesOf(IStream* s)
{
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> out(size_t(st.cbSize.QuadPart));
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!out.empty())
        s->Read(out.data(), ULONG(out.size()), &got);
    out.resize(got);
    return out;
}

// A message-only window that records what is posted to it.
class MessageSink {
public:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    MessageSink();
    ~MessageSink();
    HWND hwnd() const { return hwnd_; }
    // Takes every queued message of the window.
    std::vector<Message> drain();
    void destroy();

private:
    HWND hwnd_ = nullptr;
};

// The four filters and what the tests expect of each.
struct FilterCase {
    const char* name;
    CLSID clsid;
    CLSID page;
    IID params;
    ULONG streamSize;
    WORD replacedCode;
    std::vector<std::string> presets;
};
const std::vector<FilterCase>& filterCases();
inline void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// A file in the interop script's scratch folder (TALUN_OUT).
std::string outPath(const char* name);
bool writeFile(const char* name, const void* data, size_t size);
std::vector<BYTE> readFile(const char* name);

// Runs a filter of the library on interleaved float frames: SetFormat,
// then Process in blocks of block frames.
std::vector<float> runFloat(IYqFloatProcess* p, int channels, int rate, std::vector<float> samples,
                            long block = 1024);

// Com initialised for a test.
class ComScope {
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace effects_test
