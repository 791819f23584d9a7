// The MIDI classes object through the kernel's export: the built-in class
// over the machine's MIDI ports (Wine offers none here), the registered MIDI
// driver classes taken from the driver-class list (the test driver class),
// their devices as one enumeration and the group operations.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midifixture.h"
#include "talunk.h"
#include "atonce.h"

namespace {

const char kDrivers[] = "Software\\Halvorn Ostrel\\Drivers";

IMIDIClasses* createClasses()
{
    void* p = nullptr;
    if (FAILED(YqAudio_CreateMIDIObject(&p)))
        return nullptr;
    return static_cast<IMIDIClasses*>(p);
}

std::vector<std::string> outputNames(IMIDIClasses* c)
{
    std::vector<std::string> names;
    IEnumMIDIOutputDevices* e = nullptr;
    if (FAILED(c->EnumOutputDevices(&e)) || !e)
        return names;
    IMIDIOutputDevice* d = nullptr;
    ULONG fetched = 7;
    while (e->Next(1, &d, &fetched) == S_OK) {
        EXPECT_EQ(fetched, 1u);
        names.push_back(deviceName(d, true));
        d->Release();
    }
    EXPECT_EQ(fetched, 0u);
    e->Release();
    return names;
}

std::vector<std::string> inputNames(IMIDIClasses* c)
{
    std::vector<std::string> names;
    IEnumMIDIInputDevices* e = nullptr;
    if (FAILED(c->EnumInputDevices(&e)) || !e)
        return names;
    IMIDIInputDevice* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK) {
        names.push_back(deviceName(d, false));
        d->Release();
    }
    e->Release();
    return names;
}

void setDriverType(const char* clsidText, DWORD type)
{
    std::string key = std::string(kDrivers) + "\\" + clsidText;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, "Type", 0, REG_DWORD, (const BYTE*)&type, sizeof type);
    RegCloseKey(k);
}

void removeDriver(const char* clsidText)
{
    std::string key = std::string(kDrivers) + "\\" + clsidText;
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

const char kTestClassText[] = "{5C1E7A10-3B2D-4E6F-9A41-7D2C5B8E9F01}";

// A client that accepts the open and fills nothing.
LONG_PTR CALLBACK quietClient(IMIDIOutputDevice*, DWORD message, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return message <= YQMIDI_CLOSING ? 1 : 0;
}

}  // namespace

// No driver class registered: only the built-in class, which Wine leaves empty.
TEST(MidiClassesBuiltin, EmptyMachineAnswersGroupOperationsAndEnumeratesNothing)
{
    TestMidiDriver driver;
    ASSERT_TRUE(driver.load());
    driver.unregisterClass();
    ASSERT_EQ(midiOutGetNumDevs(), 0u) << "this machine has MIDI ports; the expectations below assume none";

    IMIDIClasses* c = createClasses();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StartOutputs(), S_FALSE);
    EXPECT_EQ(c->PauseOutputs(), S_FALSE);
    EXPECT_EQ(c->StopOutputs(), S_FALSE);
    EXPECT_EQ(c->StartInputs(), S_FALSE);
    EXPECT_EQ(c->StopInputs(), S_FALSE);
    EXPECT_EQ(c->ResetInputs(), S_FALSE);
    EXPECT_EQ(c->SetTempoAll(500000), S_FALSE);
    EXPECT_EQ(c->SetTimeDivisionAll(240), S_FALSE);
    EXPECT_EQ(c->StartAll(), S_OK);
    EXPECT_EQ(c->PauseAll(), S_OK);
    EXPECT_EQ(c->StopAll(), S_OK);
    EXPECT_EQ(c->Reserved1(), E_NOTIMPL);
    EXPECT_EQ(c->Reserved2(1, 2, 3), E_NOTIMPL);
    EXPECT_TRUE(outputNames(c).empty());
    EXPECT_TRUE(inputNames(c).empty());
    EXPECT_EQ(c->Release(), 0u);
}

// The built-in class looks for the system's ports on the first ask, not
// when it is made: the system's MIDI set-up (its mapper, midimap.dll, which
// the look loads) is not in the process until then.  Two threads asking
// first at once get one list, the system's ports and then its mapper.
TEST(MidiPortDiscovery, TheFirstAskLooksAndEveryAskerGetsTheSystemsPorts)
{
    TestMidiDriver driver;
    ASSERT_TRUE(driver.load());
    driver.unregisterClass();
    ASSERT_EQ(nullptr, GetModuleHandleA("midimap.dll")) << "nothing in this process has asked for MIDI ports yet";
    IMIDIClasses* c = createClasses();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(nullptr, GetModuleHandleA("midimap.dll")) << "made: no look yet";

    struct Asker {
        IMIDIClasses* c;
        std::vector<std::string> outputs, inputs;
        static DWORD WINAPI run(void* p)
        {
            Asker* a = static_cast<Asker*>(p);
            a->outputs = outputNames(a->c);
            a->inputs = inputNames(a->c);
            return 0;
        }
    };
    Asker askers[2] = {{c}, {c}};
    ASSERT_TRUE(runAtOnce(askers));
    EXPECT_NE(nullptr, GetModuleHandleA("midimap.dll")) << "the first ask looked";

    // The system's own answers: its ports, then the mapper when there are any.
    std::vector<std::string> outs, ins;
    const UINT nOut = midiOutGetNumDevs(), nIn = midiInGetNumDevs();
    for (UINT i = 0; nOut && i <= nOut; ++i) {
        MIDIOUTCAPSA caps = {};
        midiOutGetDevCapsA(i < nOut ? i : (UINT)-1, &caps, sizeof caps);
        outs.push_back(caps.szPname);
    }
    for (UINT i = 0; nIn && i <= nIn; ++i) {
        MIDIINCAPSA caps = {};
        midiInGetDevCapsA(i < nIn ? i : (UINT)-1, &caps, sizeof caps);
        ins.push_back(caps.szPname);
    }
    for (const Asker& a : askers) {
        EXPECT_EQ(outs, a.outputs);
        EXPECT_EQ(ins, a.inputs);
    }
    // The group operations answer as over the ports found.
    EXPECT_EQ(c->SetTempoAll(500000), nOut ? S_OK : S_FALSE);
    EXPECT_EQ(c->StartInputs(), nIn ? S_OK : S_FALSE);
    EXPECT_EQ(c->Release(), 0u);
}

TEST(MidiClassesBuiltin, CreatorAnswersOnlyItsInterfaces)
{
    void* p = (void*)1;
    EXPECT_EQ(MIDIClasses_CreateInstance(nullptr, IID_IMIDIClass, &p, 0), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    IUnknown* outer = nullptr;
    ASSERT_EQ(MIDIClasses_CreateInstance(nullptr, IID_IUnknown, (void**)&outer, 0), S_OK);
    IMIDIClasses* c = nullptr;
    ASSERT_EQ(outer->QueryInterface(IID_IMIDIClasses, (void**)&c), S_OK);
    IUnknown* other = (IUnknown*)1;
    EXPECT_EQ(c->QueryInterface(IID_IMIDIClass, (void**)&other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    c->Release();
    EXPECT_EQ(outer->Release(), 0u);
    EXPECT_EQ(YqAudio_CreateMIDIObject(nullptr), E_POINTER);
}

class MidiClassesDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(driver().load());
        driver().configure(2, 2);
        ASSERT_TRUE(driver().registerClass());
    }
    static void TearDownTestSuite() { driver().unregisterClass(); }
    static TestMidiDriver& driver()
    {
        static TestMidiDriver d;
        return d;
    }
};

TEST_F(MidiClassesDriver, DriverPortsFollowTheBuiltinClassInOneEnumeration)
{
    IMIDIClasses* c = createClasses();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(outputNames(c), (std::vector<std::string>{"Test MIDI Out 1", "Test MIDI Out 2"}));
    EXPECT_EQ(inputNames(c), (std::vector<std::string>{"Test MIDI In 1", "Test MIDI In 2"}));

    // Reset starts the walk again; Skip of the combined walk answers S_FALSE.
    IEnumMIDIOutputDevices* e = nullptr;
    ASSERT_EQ(c->EnumOutputDevices(&e), S_OK);
    IMIDIOutputDevice* d = nullptr;
    ASSERT_EQ(e->Next(1, &d, nullptr), S_OK);
    d->Release();
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    ASSERT_EQ(e->Next(1, &d, nullptr), S_OK);
    EXPECT_EQ(deviceName(d, true), "Test MIDI Out 1");
    d->Release();
    IEnumMIDIOutputDevices* clone = nullptr;
    EXPECT_EQ(e->Clone(&clone), E_NOTIMPL);
    e->Release();
    EXPECT_EQ(c->Release(), 0u);
}

// The group operations reach the driver class after the built-in one and
// answer with the last class's result.
TEST_F(MidiClassesDriver, GroupOperationsReachTheDriverPorts)
{
    IMIDIClasses* c = createClasses();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StartOutputs(), S_OK);
    EXPECT_EQ(c->SetTempoAll(400000), S_OK);
    IMIDIOutputDevice* out = findOutput(c, "Test MIDI Out 2");
    ASSERT_NE(out, nullptr);
    DWORD tempo = 0;
    ASSERT_EQ(out->GetTempo(&tempo), S_OK);
    EXPECT_EQ(tempo, 400000u);
    EXPECT_EQ(c->SetTimeDivisionAll(480), S_OK);
    DWORD division = 0;
    out->GetTimeDivision(&division);
    EXPECT_EQ(division, 480u);
    out->Release();
    EXPECT_EQ(c->Release(), 0u);
}

// A registered class that cannot be created is left out; a class of
// another kind is not taken at all.
TEST_F(MidiClassesDriver, UncreatableAndOtherKindClassesAreLeftOut)
{
    const char bogus[] = "{0BADC0DE-0000-4000-8000-000000000001}";
    setDriverType(bogus, YQDRIVER_MIDI);
    IMIDIClasses* c = createClasses();
    removeDriver(bogus);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(outputNames(c).size(), 2u);
    c->Release();

    setDriverType(kTestClassText, YQDRIVER_AUDIO);
    c = createClasses();
    setDriverType(kTestClassText, YQDRIVER_MIDI);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(outputNames(c).empty());
    c->Release();
}

// The driver's ports do what their client asks through the interface.
TEST_F(MidiClassesDriver, DriverOutputLogsShortMessages)
{
    IMIDIClasses* c = createClasses();
    ASSERT_NE(c, nullptr);
    IMIDIOutputDevice* out = findOutput(c, "Test MIDI Out 1");
    ASSERT_NE(out, nullptr);
    LONGLONG target = 0;
    ASSERT_EQ(out->Open(nullptr, nullptr, nullptr, &target, quietClient, 0), S_OK);
    driver().clearLog(0);
    out->SendShortMessage(0x7F3C90);
    out->SendShortMessage(0xFC);
    std::vector<TestMidiLogEntry> log = driver().log(0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(std::vector<BYTE>(log[0].data, log[0].data + log[0].length), (std::vector<BYTE>{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(std::vector<BYTE>(log[1].data, log[1].data + log[1].length), (std::vector<BYTE>{0xFC}));
    EXPECT_LE(log[0].timeUs, log[1].timeUs);
    EXPECT_EQ(out->Close(nullptr), S_OK);
    out->Release();
    c->Release();
}
