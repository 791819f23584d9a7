// Tests of the video classes and their devices: the class list and its
// enumerations against what the system lists, the screen outputs' commands
// as a preview player sees them, their open and close rules, the class
// fan-out to open outputs only, the sinks, and the transport driving an
// output through its runs.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "atonce.h"
#include "testplayer.h"
#include "display_check.h"

namespace {

using Calls = std::vector<std::string>;
using testplayer::LogPlayer;

// Takes the pointer by reference so that it can be nulled after the Release. A null pointer passes
// through, which lets TearDown run after a SetUp that stopped halfway.
template <class T> void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// The names the system's own device enumerator gives the video capture
// devices, in category order.
std::vector<std::wstring> systemCaptureNames()
{
    std::vector<std::wstring> names;
    ICreateDevEnum* devices = nullptr;
    // A failure here gives an empty list, the same answer as a system without capture devices, so
    // the caller has to have COM initialized.
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                (void**)&devices)))
        return names;
    IEnumMoniker* monikers = nullptr;
    // For an empty category CreateClassEnumerator answers S_FALSE with a null enumerator, so a
    // SUCCEEDED test alone would let the null through.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK && monikers) {
        IMoniker* m = nullptr;
        while (monikers->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag))) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_BSTR;
                // A device whose FriendlyName can't be read is left out, so the list can be
                // shorter than the category.
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
                    names.push_back(v.bstrVal);
                // Frees the BSTR; names already holds its own copy of the text.
                VariantClear(&v);
                bag->Release();
            }
            m->Release();
        }
        monikers->Release();
    }
    devices->Release();
    return names;
}

// Reads from the enumerator's current position to its end and leaves it there, so a caller has to
// Reset it before reading the list again. The enumerator stays the caller's to release.
std::vector<std::wstring> outputNames(IEnumVideoOutputDevices* e)
{
    std::vector<std::wstring> names;
    IVideoOutputDevice* d = nullptr;
    // Next also reads this value as its capacity: 9 goes into the first call, and the 1 left by
    // each device goes into the following one.
    ULONG fetched = 9;
    while (e->Next(1, &d, &fetched) == S_OK) {
        EXPECT_EQ(1u, fetched);
        WCHAR name[64];
        EXPECT_EQ(S_OK, d->GetName(name, 64));
        names.push_back(name);
        d->Release();
    }
    EXPECT_EQ(0u, fetched) << "the end of the list fetches nothing";
    return names;
}

// Gives each test a new classes object and one held reference on each of its three screen outputs.
// TearDown expects the last Release of the classes object to return 0, so a test that takes a
// further reference on it has to give that back first.
class VideoClassesObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        created = YqCreateVideoObject(reinterpret_cast<void**>(&classes));
        // Tests for success instead of S_OK, because creation answers S_FALSE when no driver class
        // is listed.
        ASSERT_TRUE(SUCCEEDED(created));
        ASSERT_NE(nullptr, classes);
        IEnumVideoOutputDevices* e = nullptr;
        ASSERT_EQ(S_OK, classes->EnumOutputDevices(&e));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(S_OK, e->Next(1, &out[i], nullptr));
        e->Release();
    }
    void TearDown() override
    {
        // A slot is still null if SetUp stopped early. Close on an output that a test has closed
        // already just answers an error code, which is ignored here.
        for (auto& o : out) {
            if (o)
                o->Close();
            release(o);
        }
        if (classes) {
            EXPECT_EQ(0u, classes->Release());
        }
        CoUninitialize();
    }
    HRESULT created = E_FAIL;
    IVideoClasses* classes = nullptr;
    IVideoOutputDevice* out[3] = {};
};

TEST_F(VideoClassesObject, ListsThreeScreenOutputsAndTheSystemsCaptureDevices)
{
    EXPECT_EQ(S_FALSE, created) << "no video driver class is registered in the test prefix";
    IEnumVideoOutputDevices* outputs = nullptr;
    ASSERT_EQ(S_OK, classes->EnumOutputDevices(&outputs));
    const std::vector<std::wstring> expected{L"Screen Video Out 1", L"Screen Video Out 2", L"Screen Video Out 3"};
    EXPECT_EQ(expected, outputNames(outputs));
    EXPECT_EQ(S_OK, outputs->Reset());
    EXPECT_EQ(S_FALSE, outputs->Skip(2)) << "the joined enumeration does not skip";
    EXPECT_EQ(expected, outputNames(outputs)) << "after Reset, from the first output again";
    outputs->Release();

    std::vector<std::wstring> system = systemCaptureNames();
    // The comparison covers at most 20 names: if the system lists 23 devices, the last three are
    // dropped before it.
    if (system.size() > 20)
        system.resize(20);
    IEnumVideoInputDevices* inputs = nullptr;
    ASSERT_EQ(S_OK, classes->EnumInputDevices(&inputs));
    std::vector<std::wstring> listed;
    IVideoInputDevice* d = nullptr;
    while (inputs->Next(1, &d, nullptr) == S_OK) {
        WCHAR name[300];
        EXPECT_EQ(S_OK, d->GetName(name, 300));
        listed.push_back(name);
        d->Release();
    }
    inputs->Release();
    EXPECT_EQ(system, listed);
    printf("capture devices listed: %u\n", (unsigned)listed.size());
}

// The capture devices are looked for on the first ask, not when the classes
// are made: the system's device enumerator (devenum.dll, which the look
// loads) is not in the process until then.  Two threads asking first at
// once get one list, the system's own, each device once.
TEST(VideoCaptureDiscovery, TheFirstAskLooksAndEveryAskerGetsTheSystemsList)
{
    // A precondition of the test: systemCaptureNames() and EnumInputDevices both bring the library
    // in, and it can stay loaded, so neither may have run earlier in this process.
    ASSERT_EQ(nullptr, GetModuleHandleA("devenum.dll")) << "nothing in this process has listed devices yet";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IVideoClasses* classes = nullptr;
    ASSERT_TRUE(SUCCEEDED(YqCreateVideoObject(reinterpret_cast<void**>(&classes))));
    ASSERT_NE(nullptr, classes);
    IEnumVideoOutputDevices* outputs = nullptr;
    ASSERT_EQ(S_OK, classes->EnumOutputDevices(&outputs));
    EXPECT_EQ(3u, outputNames(outputs).size());
    outputs->Release();
    EXPECT_EQ(nullptr, GetModuleHandleA("devenum.dll")) << "made and its outputs listed: no capture look yet";

    // Each asker enters COM for its own thread, walks its own enumerator and writes to its own
    // fields, so the two threads share nothing but the classes object.
    struct Asker {
        IVideoClasses* classes;
        std::vector<std::wstring> names;
        HRESULT hr = E_FAIL;
        static DWORD WINAPI run(void* p)
        {
            Asker* a = static_cast<Asker*>(p);
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            IEnumVideoInputDevices* inputs = nullptr;
            a->hr = a->classes->EnumInputDevices(&inputs);
            IVideoInputDevice* d = nullptr;
            // If the ask fails and inputs stays null, names stays empty and hr carries the failure
            // to the checks.
            while (inputs && inputs->Next(1, &d, nullptr) == S_OK) {
                // Zeroed so that a GetName which fails without writing gives an empty name, which
                // then shows up in the comparison, and not whatever was on the stack.
                WCHAR name[300] = {};
                d->GetName(name, 300);
                a->names.push_back(name);
                d->Release();
            }
            if (inputs)
                inputs->Release();
            CoUninitialize();
            return 0;
        }
    };
    Asker askers[2] = {{classes}, {classes}};
    ASSERT_TRUE(runAtOnce(askers));
    EXPECT_NE(nullptr, GetModuleHandleA("devenum.dll")) << "the first ask looked";
    // Taken only now, because systemCaptureNames() loads devenum.dll itself and would have spoilt
    // the earlier checks that the library is absent.
    std::vector<std::wstring> system = systemCaptureNames();
    if (system.size() > 20)
        system.resize(20);
    for (const Asker& a : askers) {
        EXPECT_EQ(S_OK, a.hr);
        EXPECT_EQ(system, a.names);
    }
    EXPECT_EQ(0u, classes->Release());
    CoUninitialize();
}

// The value in fetched goes in as the capacity and comes out as the number handed over. Asked for
// 4 with a capacity of 2, Next gives two outputs; asked for 4 with a capacity of 4, it gives the
// one that is left and still answers S_OK. S_FALSE comes when there is nothing left to hand out.
TEST_F(VideoClassesObject, NextWithACountHandsOutAtMostTheCapacityGiven)
{
    IEnumVideoOutputDevices* e = nullptr;
    ASSERT_EQ(S_OK, classes->EnumOutputDevices(&e));
    IVideoOutputDevice* got[4] = {};
    ULONG fetched = 2;  // capacity on entry
    EXPECT_EQ(S_OK, e->Next(4, got, &fetched));
    EXPECT_EQ(2u, fetched);
    // Compares pointers, not names: a new enumeration hands out the same output objects that SetUp
    // got from its own.
    EXPECT_EQ(out[0], got[0]);
    EXPECT_EQ(out[1], got[1]);
    EXPECT_EQ(nullptr, got[2]);
    fetched = 4;
    EXPECT_EQ(S_OK, e->Next(4, got + 2, &fetched));
    EXPECT_EQ(1u, fetched) << "one output is left";
    EXPECT_EQ(out[2], got[2]);
    fetched = 4;
    EXPECT_EQ(S_FALSE, e->Next(4, got, &fetched));
    EXPECT_EQ(0u, fetched);
    // Relies on the S_FALSE call having left got[0] and got[1] as they were; together with got[2]
    // they are the three references taken above.
    for (int i = 0; i < 3; ++i)
        got[i]->Release();
    e->Release();
}

// One command (or several) given to an output that was opened with the
// player, and the calls the player gets for it.
struct CommandCase {
    const char* name;
    std::function<void(IVideoOutputDevice*)> before;  // brings the output into its state; calls not checked
    std::function<HRESULT(IVideoOutputDevice*)> command;
    HRESULT result;
    // The player calls expected from command alone, in order; an extra call fails the case as much
    // as a missing one.
    Calls calls;
};

// Each case opens the output with a new player, brings it into its state, empties the log and only
// then gives the command. The Close at the end keeps the state of one case out of the next.
TEST_F(VideoClassesObject, ScreenOutputForwardsEachCommandToThePlayer)
{
    auto none = [](IVideoOutputDevice*) {};
    auto started = [](IVideoOutputDevice* o) { o->Start(10); };
    auto prepared = [](IVideoOutputDevice* o) { o->Prepare(10); };
    // What Locate does depends on the state. Stopped or prepared, it passes on a single Seek.
    // Started, it goes through Stop, Prepare and Start at the new position, so the position is
    // sought twice: once after Pause, as in Prepare, and once before Play, as in Start.
    // LocatePreview follows the same pattern with the preview calls.
    const CommandCase cases[] = {
        {"Start", none, [](IVideoOutputDevice* o) { return o->Start(5000000); }, S_OK, {"Seek 5000000", "Play"}},
        {"Stop", started, [](IVideoOutputDevice* o) { return o->Stop(); }, S_OK, {"Stop"}},
        {"Prepare", none, [](IVideoOutputDevice* o) { return o->Prepare(7); }, S_OK, {"Pause", "Seek 7"}},
        {"Locate, stopped", none, [](IVideoOutputDevice* o) { return o->Locate(30); }, S_OK, {"Seek 30"}},
        {"Locate, prepared", prepared, [](IVideoOutputDevice* o) { return o->Locate(31); }, S_OK, {"Seek 31"}},
        {"Locate, started", started, [](IVideoOutputDevice* o) { return o->Locate(40000000); }, S_OK,
         {"Stop", "Pause", "Seek 40000000", "Seek 40000000", "Play"}},
        {"StartPreview", none, [](IVideoOutputDevice* o) { return o->StartPreview(9); }, S_OK,
         {"SeekPreview 9", "PlayPreview"}},
        {"StopPreview", none, [](IVideoOutputDevice* o) { return o->StopPreview(); }, S_OK, {"StopPreview"}},
        {"PreparePreview", none, [](IVideoOutputDevice* o) { return o->PreparePreview(8); }, S_OK,
         {"PausePreview", "SeekPreview 8"}},
        {"LocatePreview, stopped", none, [](IVideoOutputDevice* o) { return o->LocatePreview(3); }, S_OK,
         {"SeekPreview 3"}},
        {"LocatePreview, started", [](IVideoOutputDevice* o) { o->StartPreview(1); },
         [](IVideoOutputDevice* o) { return o->LocatePreview(4); }, S_OK,
         {"StopPreview", "PausePreview", "SeekPreview 4", "SeekPreview 4", "PlayPreview"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogPlayer player;
        YQVIDEOPLAYEROPEN record{};
        ASSERT_EQ(S_OK, out[0]->Open(nullptr, &player, &record));
        c.before(out[0]);
        // Throws away the calls made by Open and by before, so that the log compared below holds
        // just those of the command.
        player.take();
        EXPECT_EQ(c.result, c.command(out[0]));
        EXPECT_EQ(c.calls, player.take());
        // Close answers S_FALSE after closing an open output, so a comparison with S_OK would fail
        // although the call succeeded.
        EXPECT_EQ(S_FALSE, out[0]->Close());
        EXPECT_EQ(1, player.refs) << "the output gave its reference back at Close";
    }
}

TEST_F(VideoClassesObject, ScreenOutputAnswersThePlayersAnswers)
{
    // A player whose Play and Seek answer something else: the output hands it on.
    struct Refusing : LogPlayer {
        HRESULT STDMETHODCALLTYPE Play() override { return E_ACCESSDENIED; }
        HRESULT STDMETHODCALLTYPE Seek(INT64) override { return E_INVALIDARG; }
    } player;
    YQVIDEOPLAYEROPEN record{};
    ASSERT_EQ(S_OK, out[1]->Open(nullptr, &player, &record));
    // Seek comes first and answers E_INVALIDARG, yet Start goes on to Play and returns Play's
    // answer. A failed Seek neither ends Start nor shows in its result.
    EXPECT_EQ(E_ACCESSDENIED, out[1]->Start(1));
    // Refusing does not override Pause, so this E_INVALIDARG is the one from Seek.
    EXPECT_EQ(E_INVALIDARG, out[1]->Prepare(1));
    EXPECT_EQ(S_OK, out[1]->Locate(1)) << "Locate answers S_OK whatever the player says";
}

TEST_F(VideoClassesObject, OpenAndCloseRules)
{
    LogPlayer player;
    YQVIDEOPLAYEROPEN record{};
    // 0x8004E001 is the answer of a closed output and 0x8004E004 the answer to an Open on one that
    // is open already. The cast is needed for a clean comparison, because the literal does not fit
    // a signed 32-bit int and is therefore unsigned, while HRESULT is signed.
    EXPECT_EQ((HRESULT)0x8004E001, out[0]->Close()) << "close while closed";
    EXPECT_EQ((HRESULT)0x8004E001, out[0]->Locate(0));
    EXPECT_EQ((HRESULT)0x8004E001, out[0]->LocatePreview(0));
    EXPECT_EQ(S_OK, out[0]->Start(0)) << "commands other than Locate do not check that the output is open";

    ASSERT_EQ(S_OK, out[0]->Open(nullptr, nullptr, nullptr)) << "open without a player";
    // Without a player there is nobody to pass the command to, and that counts as success.
    EXPECT_EQ(S_OK, out[0]->Start(0));
    EXPECT_EQ(S_OK, out[0]->Locate(0));
    EXPECT_EQ((HRESULT)0x8004E004, out[0]->Open(nullptr, &player, &record)) << "open twice";
    EXPECT_EQ(1, player.refs) << "a refused open keeps no player";
    EXPECT_EQ(S_FALSE, out[0]->Close());

    // A player that refuses to open is dropped; the output stays open until Close.
    LogPlayer refusing;
    refusing.openAnswer = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, out[0]->Open(nullptr, &refusing, &record));
    EXPECT_EQ(1, refusing.refs);
    EXPECT_EQ((HRESULT)0x8004E004, out[0]->Open(nullptr, &player, &record));
    // Empties the log of what the refused Open left in it, so that a call found afterwards could
    // come only from Start.
    refusing.take();
    EXPECT_EQ(S_OK, out[0]->Start(3));
    EXPECT_TRUE(refusing.calls.empty()) << "a dropped player gets no commands";
    EXPECT_EQ(S_FALSE, out[0]->Close());

    // The reserved slots.
    void* p = &p;
    INT64 v = 5;
    EXPECT_EQ(E_POINTER, out[0]->ReservedA(0, nullptr));
    EXPECT_EQ(E_NOTIMPL, out[0]->ReservedB(0, &p));
    EXPECT_EQ(S_OK, out[0]->ReservedC(0, 0));
    EXPECT_EQ(E_NOTIMPL, out[0]->ReservedD(0, 0));
    EXPECT_EQ(E_POINTER, out[0]->ReservedE(nullptr));
    EXPECT_EQ(E_NOTIMPL, out[0]->ReservedE(&v));
    // ReservedE clears the value before it answers E_NOTIMPL: v went in as 5, so a method that
    // left it alone would fail here.
    EXPECT_EQ(0, v);
    EXPECT_EQ(E_FAIL, out[0]->SetPreviewClock(nullptr));
}

TEST_F(VideoClassesObject, GetNameFitsTheCallersBuffer)
{
    WCHAR name[8];
    // Filled with x so that a missing terminator would show in the string comparison.
    wmemset(name, L'x', 8);
    // A cut name still answers S_OK, so the result does not tell the caller that just 7 of the 18
    // characters in "Screen Video Out 3" have arrived.
    EXPECT_EQ(S_OK, out[2]->GetName(name, 8));
    EXPECT_STREQ(L"Screen ", name) << "cut to the buffer, the last character null";
    EXPECT_EQ(E_POINTER, out[2]->GetName(nullptr, 8));
    EXPECT_EQ(E_INVALIDARG, out[2]->GetName(name, 0));
}

// A clock that answers a fixed time.
struct FixedClock : IClock {
    // Starts at 1 for the test's own reference. Release never deletes, because the object lives on
    // the test's stack; the count is there for the test to see who still holds the clock.
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
    HRESULT STDMETHODCALLTYPE GetTime(INT64* t) override
    {
        *t = 1234;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* t) override
    {
        *t = 0;
        return S_OK;
    }
};

// Output 0 is open, output 1 was never opened and output 2 was opened and closed again, so the
// fan-out meets each of these states. The log of player a then shows what an open output does with
// every call, and the empty log of b that a closed one is skipped.
TEST_F(VideoClassesObject, ClassesDriveOnlyOpenOutputsAndHandThemTheClock)
{
    LogPlayer a, b;
    YQVIDEOPLAYEROPEN ra{}, rb{};
    ASSERT_EQ(S_OK, out[0]->Open(nullptr, &a, &ra));
    ASSERT_EQ(S_OK, out[2]->Open(nullptr, &b, &rb));
    ASSERT_EQ(S_FALSE, out[2]->Close());
    a.take();
    b.take();

    FixedClock clock;
    EXPECT_EQ(S_OK, classes->SetPlayClock(&clock));
    EXPECT_EQ(&clock, a.clock) << "the open output hands the clock to its player";
    EXPECT_EQ(S_OK, classes->PrepareOutputs(20));
    EXPECT_EQ(S_OK, classes->StartOutputs(20));
    EXPECT_EQ(S_OK, classes->LocateOutputs(25));
    EXPECT_EQ(S_OK, classes->StopOutputs());
    // SetPlayClock gives SetClock, PrepareOutputs the Pause and the first Seek 20, and
    // StartOutputs the second Seek 20 and Play. LocateOutputs finds the output started and so
    // gives the five calls from Stop to the next Play; StopOutputs gives the last Stop.
    EXPECT_EQ((Calls{"SetClock", "Pause", "Seek 20", "Seek 20", "Play", "Stop", "Pause", "Seek 25", "Seek 25", "Play",
                     "Stop"}),
              a.take());
    EXPECT_TRUE(b.take().empty()) << "a closed output is never driven";

    // A preview stops and moves through the outputs' timeline commands.
    EXPECT_EQ(S_OK, classes->StartPreview(4));
    EXPECT_EQ(S_OK, classes->StopPreview());
    EXPECT_EQ(S_OK, classes->LocatePreview(6));
    // The output's timeline is stopped at this point, so LocatePreview ends in a single Seek 6 and
    // not in the restart that a started output would go through.
    EXPECT_EQ((Calls{"SeekPreview 4", "PlayPreview", "Stop", "Seek 6"}), a.take());

    // The capture devices are not driven by the built-in class.
    EXPECT_EQ(E_NOTIMPL, classes->StartInputs());
    EXPECT_EQ(E_NOTIMPL, classes->PrepareInputs());
    EXPECT_EQ(S_OK, classes->StopAll());
    EXPECT_EQ(E_NOTIMPL, classes->Control(0, 0, 0));
    EXPECT_EQ(E_NOTIMPL, classes->Reserved(0));
    // Covers StopAll as well, which answers S_OK but leaves no call in the player's log here.
    EXPECT_TRUE(a.take().empty());

    // A player opened after the clock was set finds it in the open record.
    LogPlayer c;
    YQVIDEOPLAYEROPEN rc{};
    ASSERT_EQ(S_FALSE, out[0]->Close());
    ASSERT_EQ(S_OK, out[0]->Open(nullptr, &c, &rc));
    EXPECT_EQ(&clock, c.clockAtOpen);
    EXPECT_EQ(&clock, rc.clock);
    // Held by the test, the output and player a (a test double that keeps its own).
    EXPECT_EQ(3, clock.refs) << "the record's clock is not counted";
    c.take();
    classes->SetPlayClock(nullptr);
    EXPECT_EQ((Calls{"SetClock"}), c.take()) << "the open output tells its player the clock is gone";
    EXPECT_EQ(2, clock.refs) << "the output gave its reference back";
    // Player a has kept its reference past the Close of its output. As clock is declared after a
    // and is destroyed before it, the drop has to come while the clock still exists.
    a.dropClock();
    EXPECT_EQ(1, clock.refs);
}

// Counts the notices a sink receives.
struct CountingSink : IAudioDeviceSink {
    LONG refs = 1;
    std::vector<std::string> got;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
    HRESULT STDMETHODCALLTYPE OnOpened(IUnknown*, DWORD_PTR u) override { return note("opened", u); }
    HRESULT STDMETHODCALLTYPE OnClosed(IUnknown*, DWORD_PTR u) override { return note("closed", u); }
    HRESULT STDMETHODCALLTYPE OnStarted(IUnknown*, INT64 t, DWORD_PTR u) override
    {
        return note("started " + std::to_string(t), u);
    }
    // Unlike OnStarted, this leaves the time out of the log, so a test can't check the position of
    // the notice.
    HRESULT STDMETHODCALLTYPE OnCued(IUnknown*, INT64, DWORD_PTR u) override { return note("cued", u); }
    HRESULT STDMETHODCALLTYPE OnStopped(IUnknown*, INT64, DWORD_PTR u) override { return note("stopped", u); }
    HRESULT STDMETHODCALLTYPE OnSettingsChanged(IUnknown*, DWORD, INT64, DWORD_PTR u) override
    {
        return note("settings", u);
    }
    HRESULT STDMETHODCALLTYPE OnServiced(IUnknown*, DWORD_PTR u, DWORD) override { return note("serviced", u); }
    // Adds the user value given to Advise, which tells registrations apart: a stop notice for a
    // sink registered with 8 is logged as "stopped @8".
    HRESULT note(const std::string& s, DWORD_PTR user)
    {
        got.push_back(s + " @" + std::to_string(user));
        return S_OK;
    }
};

TEST_F(VideoClassesObject, SinksGetCookiesInOrderAndTheNotices)
{
    CountingSink first, second;
    DWORD c1 = 99, c2 = 99;
    ASSERT_EQ(S_OK, out[1]->Advise(&first, 7, &c1));
    ASSERT_EQ(S_OK, out[1]->Advise(&second, 8, &c2));
    EXPECT_EQ(0u, c1);
    EXPECT_EQ(1u, c2);
    // The first argument picks the notice: as the logs below show, 2 is started, 4 is stopped and
    // 0 is opened. The third is the time passed on, here 4321.
    EXPECT_EQ(S_OK, out[1]->Notify(2, 0, 4321));
    EXPECT_EQ(S_OK, out[1]->Unadvise(0));
    EXPECT_EQ(1, first.refs);
    // Cookie 0 has been taken back, so this notice and the next reach second alone.
    EXPECT_EQ(S_OK, out[1]->Notify(4, 0, 0));
    EXPECT_EQ(S_OK, out[1]->Notify(0, 0, 0));
    EXPECT_EQ((Calls{"started 4321 @7"}), first.got);
    EXPECT_EQ((Calls{"started 4321 @8", "stopped @8", "opened @8"}), second.got);
    DWORD c3 = 99;
    ASSERT_EQ(S_OK, out[1]->Advise(&first, 9, &c3));
    // Cookie 0 is free again but is not reused: the last sink in the list has 1, so the new one
    // gets 2.
    EXPECT_EQ(2u, c3) << "a cookie one above the last one's; existing cookies never change";
    EXPECT_EQ(E_POINTER, out[1]->Advise(nullptr, 0, &c3));
    // Both sinks are locals of this test while the output lives on until TearDown, so their
    // registrations have to end here.
    out[1]->Unadvise(1);
    out[1]->Unadvise(2);
    EXPECT_EQ(1, second.refs);
    EXPECT_EQ(1, first.refs);
}

TEST_F(VideoClassesObject, OpenHandsThePlayerTheWindowsClientArea)
{
    NEED_DISPLAY();
    // A plain WS_POPUP window has no border or caption, so its client area is as large as the
    // window; that is why the right edge is 400 below.
    HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, w);
    RECT client;
    GetClientRect(w, &client);
    LogPlayer player;
    YQVIDEOPLAYEROPEN record{};
    ASSERT_EQ(S_OK, out[0]->Open(w, &player, &record));
    EXPECT_EQ((Calls{"Open", "SetDestRect"}), player.take());
    EXPECT_TRUE(EqualRect(&client, &player.dest));
    EXPECT_EQ(400, player.dest.right);
    // Closed first, so that the output is not left open on a window that no longer exists.
    out[0]->Close();
    DestroyWindow(w);
}

// The transport drives an open screen output through its play runs.
struct NoEvents {
    // Stands in where the transport's Open takes a callback: it ignores each event and answers
    // S_OK.
    static HRESULT CALLBACK callback(IYQTransport*, DWORD, DWORD*, DWORD_PTR, LONGLONG*, HRESULT) { return S_OK; }
};

TEST(VideoTransport, PlayLocateAndStopReachThePlayer)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, YQRUN_VIDEOOUT, NoEvents::callback, 0));
    IUnknown* e = nullptr;
    ASSERT_EQ(S_OK, t->EnumVideoOutputs(&e));
    IVideoOutputDevice* output = nullptr;
    // The transport hands the enumerator out as a plain IUnknown. The cast makes no QueryInterface
    // call, so it is right only as long as the pointer really is an IEnumVideoOutputDevices.
    ASSERT_EQ(S_OK, static_cast<IEnumVideoOutputDevices*>(e)->Next(1, &output, nullptr));
    e->Release();
    IUnknown* inputs = nullptr;
    EXPECT_EQ(S_OK, t->EnumVideoInputs(&inputs));
    release(inputs);

    LogPlayer player;
    YQVIDEOPLAYEROPEN record{};
    ASSERT_EQ(S_OK, output->Open(nullptr, &player, &record));
    player.take();

    ASSERT_EQ(S_OK, t->Play(YQRUN_VIDEOOUT, 20000000));
    Calls calls = player.take();
    // The run prepares, hands out its clock, then starts.
    EXPECT_EQ((Calls{"Pause", "Seek 20000000", "SetClock", "Seek 20000000", "Play"}), calls);
    EXPECT_NE(nullptr, player.clock) << "the transport's play position clock";
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_TRUE(state & YQTS_PLAYING);

    ASSERT_EQ(S_OK, t->Stop(YQRUN_VIDEOOUT));
    calls = player.take();
    // Has to be an ASSERT, as front() on an empty vector is undefined. Just the first call is
    // compared, so the player may get others after Stop.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("Stop", calls.front());

    // While nothing plays, a new position moves the picture.
    EXPECT_EQ(S_OK, t->UpdatePlay(YQRUN_VIDEOOUT, 30000000, -1, nullptr));
    calls = player.take();
    EXPECT_EQ((Calls{"Seek 30000000"}), calls);

    // The order matters: whatever was taken from the transport, first the output and then the
    // clock kept by the player, goes back before the last Release, which is expected to return 0.
    output->Close();
    output->Release();
    player.dropClock();  // the player's reference on the transport's clock goes with the player
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
    EXPECT_EQ(1, player.refs);
    CoUninitialize();
}

}  // namespace

namespace {

// A video driver class made in this process: it logs the calls it gets and
// answers PrepareOutputs as told.
struct FakeVideoClass : IVideoClass {
    std::string name;
    // Shared by the fakes of a test, so the order of calls across classes can be read from it. It
    // belongs to the test and has to outlive them.
    Calls* log;
    HRESULT prepareAnswer = S_OK;
    // Kept without an AddRef, and nothing in the fake calls through it.
    IUnknown* owner = nullptr;
    bool kernelGiven = false;
    LONG refs = 1;
    FakeVideoClass(const char* n, Calls* l) : name(n), log(l) {}
    // Logs before it answers, so a refused call leaves its entry too: "A PrepareOutputs" is there
    // even when the answer is E_ACCESSDENIED.
    HRESULT note(const char* what, HRESULT answer = S_OK)
    {
        log->push_back(name + " " + what);
        return answer;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IVideoClass) {
            *out = static_cast<IVideoClass*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Never deletes, since the fakes are locals of the test, which reads refs at the end to see
    // that it is back at 1.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* o, IUnknown* kernel) override
    {
        owner = o;
        kernelGiven = kernel != nullptr;
        return note("SetOwner");
    }
    HRESULT STDMETHODCALLTYPE SetPlayClock(IClock*) override { return note("SetPlayClock"); }
    HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock*) override { return note("SetPreviewClock"); }
    // Answers 5, a success code other than S_OK, so that the test can recognize this answer when
    // it comes back through the classes object.
    HRESULT STDMETHODCALLTYPE Control(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return note("Control", 5); }
    HRESULT STDMETHODCALLTYPE StartOutputs(INT64) override { return note("StartOutputs"); }
    HRESULT STDMETHODCALLTYPE PrepareOutputs(INT64) override { return note("PrepareOutputs", prepareAnswer); }
    HRESULT STDMETHODCALLTYPE StopOutputs() override { return note("StopOutputs"); }
    HRESULT STDMETHODCALLTYPE LocateOutputs(INT64) override { return note("LocateOutputs"); }
    HRESULT STDMETHODCALLTYPE StartPreview(INT64) override { return note("StartPreview"); }
    HRESULT STDMETHODCALLTYPE PreparePreview(INT64) override { return note("PreparePreview"); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return note("StopPreview"); }
    HRESULT STDMETHODCALLTYPE LocatePreview(INT64) override { return note("LocatePreview"); }
    HRESULT STDMETHODCALLTYPE StartInputs() override { return note("StartInputs"); }
    HRESULT STDMETHODCALLTYPE PrepareInputs() override { return note("PrepareInputs"); }
    HRESULT STDMETHODCALLTYPE StopInputs() override { return note("StopInputs"); }
    HRESULT STDMETHODCALLTYPE LocateInputs(INT64) override { return note("LocateInputs"); }
    HRESULT STDMETHODCALLTYPE StartAll() override { return note("StartAll"); }
    HRESULT STDMETHODCALLTYPE PrepareAll() override { return note("PrepareAll"); }
    HRESULT STDMETHODCALLTYPE StopAll() override { return note("StopAll"); }
    HRESULT STDMETHODCALLTYPE LocateAll(INT64) override { return note("LocateAll"); }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumVideoInputDevices** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // The null and E_NOTIMPL mean that this class has no outputs to add, so the joined list stays
    // at the three screen outputs.
    HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumVideoOutputDevices** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE Destruct(DWORD) override {}
};

// Hands out one fake class to CoCreateInstance.
struct FakeFactory : IClassFactory {
    // Held without a reference; each CreateInstance adds one for its caller through the fake's own
    // QueryInterface.
    FakeVideoClass* made;
    explicit FakeFactory(FakeVideoClass* c) : made(c) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Fixed answers in place of a count: the factory is a member of RegisteredDrivers and its
    // lifetime does not depend on who holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        // Hands out the same fake each time, so the test can inspect the very object that the
        // classes object calls.
        return outer ? CLASS_E_NOAGGREGATION : made->QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Two video driver classes, registered for this process for as long as it lives.
class RegisteredDrivers {
public:
    // A driver class has to be found in two places: a registry key lists its CLSID, and COM has to
    // be able to make it. The constructor sets up both for each fake, and COM must be initialized
    // on this thread before it runs.
    RegisteredDrivers(FakeVideoClass* first, FakeVideoClass* second) : factories_{FakeFactory(first), FakeFactory(second)}
    {
        for (int i = 0; i < 2; ++i) {
            // CoCreateInstance finds a class object registered this way within the process, so the
            // CLSID needs no server entry in the registry. REGCLS_MULTIPLEUSE lets one
            // registration serve repeated creations.
            CoRegisterClassObject(kIds[i], &factories_[i], CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies_[i]);
            HKEY k = nullptr;
            // A key that can't be created is not reported here; it shows later as a class missing
            // from the test's log.
            if (RegCreateKeyExA(HKEY_CURRENT_USER, key(i).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) ==
                ERROR_SUCCESS) {
                DWORD type = 4;  // video
                RegSetValueExA(k, "Type", 0, REG_DWORD, (const BYTE*)&type, sizeof type);
                RegCloseKey(k);
            }
        }
    }
    // The classes are listed only at creation: the keys go right after.
    void unlist()
    {
        // Runs a second time from the destructor when the test has called it already. Deleting a
        // key that is gone just returns an error, which is ignored. The keys lie in the user's
        // registry, not in the process, so a leftover would be listed by later runs.
        for (int i = 0; i < 2; ++i)
            RegDeleteKeyA(HKEY_CURRENT_USER, key(i).c_str());
    }
    ~RegisteredDrivers()
    {
        unlist();
        // COM holds pointers into factories_, so the registrations have to be revoked before the
        // members are destroyed, which happens right after this body.
        for (int i = 0; i < 2; ++i)
            CoRevokeClassObject(cookies_[i]);
    }

private:
    // Each string has to spell the CLSID that kIds holds at the same index. If the two differ, the
    // class is listed under an id for which no factory is registered.
    static std::string key(int i)
    {
        return i == 0 ? "Software\\Halvorn Ostrel\\Drivers\\{1D0E5A01-6F1B-4C38-9C0E-5A3D2B8E7F01}"
                      : "Software\\Halvorn Ostrel\\Drivers\\{2D0E5A02-6F1B-4C38-9C0E-5A3D2B8E7F02}";
    }
    static constexpr CLSID kIds[2] = {{0x1D0E5A01, 0x6F1B, 0x4C38, {0x9C, 0x0E, 0x5A, 0x3D, 0x2B, 0x8E, 0x7F, 0x01}},
                                      {0x2D0E5A02, 0x6F1B, 0x4C38, {0x9C, 0x0E, 0x5A, 0x3D, 0x2B, 0x8E, 0x7F, 0x02}}};
    // COM keeps the addresses of these elements from the constructor to the destructor, so a
    // RegisteredDrivers object must stay where it was made.
    FakeFactory factories_[2];
    DWORD cookies_[2] = {};
};

}  // namespace

TEST_F(VideoClassesObject, DriverClassesFollowTheBuiltInClassAndAFailedPrepareStopsThere)
{
    Calls log;
    // Declared before drivers and so destroyed after it, because the factories in there point to
    // these two fakes.
    FakeVideoClass failing("A", &log), after("B", &log);
    failing.prepareAnswer = E_ACCESSDENIED;
    RegisteredDrivers drivers(&failing, &after);
    // The classes object of the fixture was made before the fakes were registered and does not
    // know them, so the test needs one of its own.
    IVideoClasses* withDrivers = nullptr;
    ASSERT_EQ(S_OK, YqCreateVideoObject(reinterpret_cast<void**>(&withDrivers))) << "driver classes were listed";
    drivers.unlist();
    EXPECT_EQ((Calls{"A SetOwner", "B SetOwner"}), log) << "each class is told its owner, in list order";
    EXPECT_TRUE(failing.kernelGiven) << "with a kernel object of its own";
    log.clear();

    LogPlayer player;
    YQVIDEOPLAYEROPEN record{};
    IEnumVideoOutputDevices* e = nullptr;
    ASSERT_EQ(S_OK, withDrivers->EnumOutputDevices(&e));
    EXPECT_EQ(3u, outputNames(e).size()) << "the driver classes without outputs add none";
    // outputNames() has read the enumerator to its end, so without the Reset the Next below would
    // answer S_FALSE.
    e->Reset();
    IVideoOutputDevice* first = nullptr;
    ASSERT_EQ(S_OK, e->Next(1, &first, nullptr));
    e->Release();
    ASSERT_EQ(S_OK, first->Open(nullptr, &player, &record));
    player.take();

    EXPECT_EQ(E_ACCESSDENIED, withDrivers->PrepareOutputs(10));
    EXPECT_EQ((Calls{"A PrepareOutputs", "A StopOutputs"}), log) << "the failing class is stopped, B not asked";
    // No Stop follows in the player's log: the refusal stops class A alone, not the output that
    // the built-in class had prepared before it.
    EXPECT_EQ((Calls{"Pause", "Seek 10"}), player.take()) << "the built-in class came first";
    log.clear();
    // The earlier refusal has no lasting effect on the list: A is asked again, and B after it.
    EXPECT_EQ(S_OK, withDrivers->StartOutputs(11));
    EXPECT_EQ((Calls{"A StartOutputs", "B StartOutputs"}), log);
    log.clear();
    // The built-in class alone answers Control with E_NOTIMPL, so the 5 shows that its refusal
    // neither ends the round nor decides the result.
    EXPECT_EQ((HRESULT)5, withDrivers->Control(1, 2, 3)) << "the last class's answer";
    EXPECT_EQ(S_OK, withDrivers->StopPreview());
    // StopPreview reaches the driver classes as StopOutputs, just as it reaches the screen outputs
    // as Stop, so no "StopPreview" entry appears.
    EXPECT_EQ((Calls{"A Control", "B Control", "A StopOutputs", "B StopOutputs"}), log);

    // The output gives up the player and its own reference goes back before the classes object is
    // released, whose count is expected to reach 0.
    first->Close();
    first->Release();
    EXPECT_EQ(0u, withDrivers->Release());
    EXPECT_EQ(1, failing.refs) << "the classes object gave its reference back";
    EXPECT_EQ(1, after.refs);
}
