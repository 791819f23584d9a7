// testsink.h - test doubles built on the project's DirectShow layer: a
// renderer that keeps every byte it receives, and a source whose samples
// the test pushes by hand.
#pragma once
#include <basefilter.h>
#include <basepin.h>

#include <vector>

namespace effects_test {

const CLSID CLSID_EffectsTestSink = {0x9c1d8f52, 0x6b0e, 0x4e34, {0x9a, 0x57, 0x1f, 0x2e, 0x7e, 0x0c, 0x4a, 0x11}};
const CLSID CLSID_EffectsTestSource = {0x9c1d8f53, 0x6b0e, 0x4e34, {0x9a, 0x57, 0x1f, 0x2e, 0x7e, 0x0c, 0x4a, 0x11}};

class TestSink : public dshow::BaseFilter, public IAMFilterMiscFlags {
public:
    TestSink();
    ~TestSink() override;
    DSHOW_DELEGATING_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int pinCount() override { return 1; }
    dshow::BasePin* pin(int index) override;

    // The bytes received so far, and the sample pointers seen.
    std::vector<BYTE> data();
    std::vector<BYTE*> pointers();
    std::vector<long> lengths();
    // Waits for end of stream; false after timeoutMs.
    bool waitEnd(DWORD timeoutMs);
    IBaseFilter* filter() { return this; }

private:
    class InputPin;
    friend class InputPin;
    InputPin* input_;
    talun::CriticalSection dataLock_;
    std::vector<BYTE> data_;
    std::vector<BYTE*> pointers_;
    std::vector<long> lengths_;
    HANDLE ended_;
};

class TestSource : public dshow::BaseFilter {
public:
    explicit TestSource(const AM_MEDIA_TYPE& mt);
    ~TestSource() override;
    int pinCount() override { return 1; }
    dshow::BasePin* pin(int index) override;
    dshow::BaseOutputPin& output();
    IBaseFilter* filter() { return this; }

private:
    class OutputPin;
    OutputPin* output_;
};

}  // namespace effects_test
