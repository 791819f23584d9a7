// The wave device class's group operations and persisted state over devices
// of the test's own: the master output started last with a start time of 0,
// every output stopped when one fails to start, a start refused while a cue
// runs, a partial cue undone, and the devices' records loaded by name with
// unknown entries skipped.  The class's source is built into this program
// (its devices are the system's otherwise); its property page is not this
// test's.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "waveclass.h"

namespace talunk::engine {
// The class's page is not built into this program.
AudioDevicesPage* createAudioDevicesPage(WaveClass*) { return nullptr; }
void destroyAudioDevicesPage(AudioDevicesPage*) {}
HPROPSHEETPAGE makeAudioDevicesSheetPage(AudioDevicesPage*) { return nullptr; }
}  // namespace talunk::engine

using talunk::engine::WaveClass;

namespace {

// One log shared by every fake, so the order of calls across devices can be compared. Group's
// constructor empties it; a test clears it again where earlier calls would get in the way.
std::vector<std::string> g_log;

// Keeps the low byte of each character, so device names here have to be plain ASCII and
// null-terminated.
std::string narrow(const WCHAR* w)
{
    std::string s;
    for (; *w; ++w)
        s += (char)*w;
    return s;
}

// The device calls the class makes, logged as "name.Call(argument)"; the
// answers of Start and Cue are the test's, and a hook may run inside them.
template <class Iface>
class FakeDevice : public Iface {
public:
    // The flags stand in for a real open: YQWAVE_OPEN makes the device count as open, 0 as closed.
    // Names are cut to 31 characters and the null.
    explicit FakeDevice(const wchar_t* name, DWORD flags = YQWAVE_OPEN) : flags_(flags) { lstrcpynW(name_, name, 32); }
    virtual ~FakeDevice() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid())) {
            *out = static_cast<Iface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    // The result comes from the decrement and not from refs_, which is gone once the object has
    // deleted itself. Because of that delete a fake must be made with new.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    // The record: a word of its own and the device's value.
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override
    {
        // Zeroed first, so a field that a short read leaves out is logged as 0: with loadBytes of
        // 4 only the first word arrives and the log says "Load(0)".
        DWORD record[2] = {};
        ULONG got = 0;
        // loadBytes must not exceed 8, the size of the record.
        s->Read(record, loadBytes, &got);
        log("Load(" + std::to_string(record[1]) + ")");
        // Only a complete record with the right first word changes value; the answer is loadAnswer
        // either way.
        if (got == sizeof(record) && record[0] == 0x7E57)
            value = record[1];
        return loadAnswer;
    }
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override
    {
        const DWORD record[2] = {0x7E57, value};
        return s->Write(record, sizeof(record), nullptr);
    }
    // Has to match the 8 bytes that Save writes, as the load test compares the class's total with
    // the stream's length.
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        *size = 8;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        lstrcpynW(name, name_, 32);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    // Clears running and cued but keeps YQWAVE_OPEN, so the device stays a member of later group
    // operations.
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        log("Stop()");
        flags_ &= ~(YQWAVE_RUNNING | YQWAVE_CUED);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRate(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MeasureRate(double*, INT64*) override { return E_NOTIMPL; }
    // The one way for the class to see a fake's state; other parameter ids are refused.
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (id != YQADP_FLAGS)
            return E_INVALIDARG;
        *(DWORD*)value = flags_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD, void*) override { return E_NOTIMPL; }
    // Logs who was told, not which master was passed.
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown*) override
    {
        log("SetMaster()");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return S_OK; }

    HRESULT startAnswer = S_OK, cueAnswer = S_OK, loadAnswer = S_OK;
    ULONG loadBytes = 8;  // what Load reads of its record
    DWORD value = 0;
    std::function<void()> during;  // runs inside Start or Cue

protected:
    static REFIID iid();
    void log(const std::string& call) { g_log.push_back(narrow(name_) + "." + call); }
    // The hook runs after the call is logged and before the flag is set, so a call made from
    // inside it sees this device as not yet running or cued. Only an exact S_OK sets the flag:
    // S_FALSE is a success code, yet leaves the device unstarted.
    HRESULT started(const std::string& call, HRESULT answer, DWORD flag)
    {
        log(call);
        if (during)
            during();
        if (answer == S_OK)
            flags_ |= flag;
        return answer;
    }
    DWORD flags_;

private:
    volatile LONG refs_ = 1;
    WCHAR name_[32] = {};
};

// An interface's id can't be derived from the template argument, so each interface gets its own
// specialisation. They stand before the derived classes because a specialisation has to be
// declared before the first use that would instantiate it.
template <>
REFIID FakeDevice<IAudioOutputDevice>::iid() { return IID_IAudioOutputDevice; }
template <>
REFIID FakeDevice<IAudioInputDevice>::iid() { return IID_IAudioInputDevice; }

// Only Start and Cue do anything here. Open is not implemented, so a test picks the open state
// through the constructor's flags.
class FakeOutput : public FakeDevice<IAudioOutputDevice> {
public:
    using FakeDevice::FakeDevice;
    HRESULT STDMETHODCALLTYPE GetNearestFormat(WAVEFORMATEX*, const WAVEFORMATEX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX*, INT64, void*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(WAVEFORMATEX*, void**, DWORD*, DWORD*, INT64*, YQWAVEOUTCALLBACK, DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReservedC() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start(DWORD ms) override
    {
        return started("Start(" + std::to_string(ms) + ")", startAnswer, YQWAVE_RUNNING);
    }
    HRESULT STDMETHODCALLTYPE Cue() override { return started("Cue()", cueAnswer, YQWAVE_CUED); }
    HRESULT STDMETHODCALLTYPE ReservedD() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Write(void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSkipTime(INT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPlayedTime(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPlayedFrames(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrerollTime(INT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrerollTime(INT64*) override { return E_NOTIMPL; }
};

class FakeInput : public FakeDevice<IAudioInputDevice> {
public:
    using FakeDevice::FakeDevice;
    HRESULT STDMETHODCALLTYPE OpenWithBuffers(WAVEFORMATEX*, void**, DWORD*, DWORD*, YQWAVEINCALLBACK, DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX*, INT64, YQWAVEINCALLBACK, DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CloseWithBuffers(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start() override { return started("Start()", startAnswer, YQWAVE_RUNNING); }
    // Logged only; the flags stay as they were.
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        log("Reset()");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddBuffer(void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPositionSamples(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDuration(INT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(INT64*) override { return E_NOTIMPL; }
};

// A wave class over the given devices, with one reference.
struct Group {
    WaveClass* c = nullptr;
    // Takes over the first reference of each device passed in. A test may go on using its pointers
    // while the Group lives, but must not release them.
    Group(std::vector<FakeOutput*> outs, std::vector<FakeInput*> ins = {})
    {
        c = new (std::nothrow) WaveClass();
        // An array of FakeOutput pointers can't be passed as an array of interface pointers, so
        // each element is converted into a new vector.
        std::vector<IAudioOutputDevice*> o(outs.begin(), outs.end());
        std::vector<IAudioInputDevice*> i(ins.begin(), ins.end());
        c->adopt(o.data(), (ULONG)o.size(), i.data(), (ULONG)i.size());
        c->AddRef();
        // Must come after adopt: a fake starts with a count of 1, so without the class's own
        // reference this Release would delete it.
        for (FakeOutput* d : outs)
            d->Release();  // the class holds them
        for (FakeInput* d : ins)
            d->Release();
        // Drops whatever adopting the devices logged, and the calls of an earlier case.
        g_log.clear();
    }
    ~Group() { c->Release(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(WaveClassGroup, TheMasterStartsLastAtZeroAndAFailedStartStopsEveryOutput)
{
    struct Case {
        HRESULT second;  // the second output's answer to Start
        HRESULT result;
        Log calls;
    } cases[] = {
        {S_OK, S_OK, {"A.Start(500)", "B.Start(500)", "M.Start(0)"}},
        {E_FAIL, E_FAIL, {"A.Start(500)", "B.Start(500)", "A.Stop()", "M.Stop()"}},
        // A positive answer goes on to the other outputs, but the master is
        // not started and all are stopped.
        {S_FALSE, S_FALSE, {"A.Start(500)", "B.Start(500)", "C.Start(500)", "A.Stop()", "C.Stop()", "M.Stop()"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "second output answers 0x" << std::hex << k.second);
        FakeOutput* a = new FakeOutput(L"A");
        FakeOutput* m = new FakeOutput(L"M");
        FakeOutput* b = new FakeOutput(L"B");
        FakeOutput* closed = new FakeOutput(L"Closed", 0);
        FakeOutput* c = new FakeOutput(L"C");
        b->startAnswer = k.second;
        // The master is second in the list, so its start coming last is due to its role and not
        // its place. "Closed" hears of the master but gets no Start or Stop.
        Group g({a, m, b, closed, c});
        EXPECT_EQ(g.c->SetMaster(m, 0), S_OK);
        EXPECT_EQ(g_log, (Log{"A.SetMaster()", "B.SetMaster()", "Closed.SetMaster()", "C.SetMaster()"}))
            << "every output but the master hears of it";
        g_log.clear();
        EXPECT_EQ(g.c->StartOutputs(500), k.result);
        Log want = k.calls;
        // The table's first row leaves out C. Inserting at index 2 gives A, B, C at 500 and then M
        // at 0.
        if (k.second == S_OK)
            want.insert(want.begin() + 2, "C.Start(500)");
        EXPECT_EQ(g_log, want);
    }
}

TEST(WaveClassGroup, AStartWhileACueRunsIsRefused)
{
    FakeOutput* a = new FakeOutput(L"A");
    FakeOutput* b = new FakeOutput(L"B");
    Group g({a, b});
    // Starts as S_OK so that the check below also fails if the hook did not run.
    HRESULT inside = S_OK;
    // Runs inside A's Cue, before B is cued. B.Cue() in the log shows that the refused start does
    // not break off the cue.
    a->during = [&] { inside = g.c->StartOutputs(0); };
    EXPECT_EQ(g.c->CueOutputs(), S_OK);
    EXPECT_EQ(inside, E_UNEXPECTED);
    EXPECT_EQ(g_log, (Log{"A.Cue()", "B.Cue()"})) << "nothing was started";
}

TEST(WaveClassGroup, APartialCueIsUndone)
{
    struct Case {
        HRESULT third;
        HRESULT result;
    } cases[] = {{E_FAIL, E_FAIL}, {S_FALSE, S_FALSE}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "third output answers 0x" << std::hex << k.third);
        FakeOutput* a = new FakeOutput(L"A");
        FakeOutput* b = new FakeOutput(L"B");
        FakeOutput* c = new FakeOutput(L"C");
        // C is the last to be cued, so A and B already carry the cued flag when it answers. C
        // itself gets no Stop, with S_FALSE as with E_FAIL.
        c->cueAnswer = k.third;
        Group g({a, b, c});
        EXPECT_EQ(g.c->CueOutputs(), k.result);
        EXPECT_EQ(g_log, (Log{"A.Cue()", "B.Cue()", "C.Cue()", "A.Stop()", "B.Stop()"}))
            << "the two cued outputs are stopped again";
    }
    // Every open output cued: nothing is undone.
    FakeOutput* a = new FakeOutput(L"A");
    FakeOutput* b = new FakeOutput(L"B");
    Group g({a, b});
    EXPECT_EQ(g.c->CueOutputs(), S_OK);
    EXPECT_EQ(g_log, (Log{"A.Cue()", "B.Cue()"}));
}

TEST(WaveClassGroup, LoadFindsTheDevicesByNameAndSkipsTheRest)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    {
        // Saved on a machine with the outputs "Gone", "Short", "Kept" and
        // the inputs "Line", "Mic".
        FakeOutput* gone = new FakeOutput(L"Gone");
        FakeOutput* shortOne = new FakeOutput(L"Short");
        FakeOutput* kept = new FakeOutput(L"Kept");
        FakeInput* line = new FakeInput(L"Line");
        FakeInput* mic = new FakeInput(L"Mic");
        // Each value differs, so the log of the load shows which record reached which device.
        gone->value = 1;
        shortOne->value = 2;
        kept->value = 3;
        line->value = 4;
        mic->value = 5;
        Group saved({gone, shortOne, kept}, {line, mic});
        UINT64 size = 0;
        EXPECT_EQ(saved.c->GetSizeMax(&size), S_OK);
        EXPECT_EQ(saved.c->Save(stream, TRUE), S_OK);
        ULARGE_INTEGER end = {};
        // A move of 0 from the current place only reports the position, here the number of bytes
        // that Save wrote.
        stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
        EXPECT_EQ(end.QuadPart, size);
    }
    // This machine has "Kept" and "Short" (which reads half its record and
    // answers S_FALSE), no "Gone", and the input "Mic".
    FakeOutput* kept = new FakeOutput(L"Kept");
    FakeOutput* shortOne = new FakeOutput(L"Short");
    FakeInput* mic = new FakeInput(L"Mic");
    // Short takes the first word of its record and leaves 4 bytes unread. Unless the class steps
    // over them, the entry for Kept would be read from the wrong place.
    shortOne->loadBytes = 4;
    shortOne->loadAnswer = S_FALSE;
    // The outputs are in the opposite order to the saved ones. The log below follows the stream,
    // Short before Kept, so entries are matched by name and not by index.
    Group g({kept, shortOne}, {mic});
    // Save left the stream at its end.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // S_OK although Short answers S_FALSE: one device's answer does not become the result of the
    // whole load.
    EXPECT_EQ(g.c->Load(stream), S_OK);
    EXPECT_EQ(g_log, (Log{"Short.Load(0)", "Kept.Load(3)", "Mic.Load(5)"}))
        << "an unknown entry and the rest of a short read are skipped by the recorded size";
    EXPECT_EQ(kept->value, 3u);
    EXPECT_EQ(mic->value, 5u);

    // A stream of another version loads nothing.
    IStream* other = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &other), S_OK);
    // The count promises one entry but none follows, so the load has to stop at the version.
    const DWORD version = 1, count = 1;
    other->Write(&version, 4, nullptr);
    other->Write(&count, 4, nullptr);
    other->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // The three loads above are still in the log and would hide an empty result.
    g_log.clear();
    EXPECT_EQ(g.c->Load(other), S_OK);
    EXPECT_TRUE(g_log.empty());
    other->Release();
    stream->Release();
}
