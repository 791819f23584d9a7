// The mixer manager: stored configurations in the registry, their remapping
// to the devices of this machine, and the mixers it makes.  Every test that
// touches the "Kernel\Mixers" key is in the one suite MixerManager, so that
// no two of them run at once.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talunk/mixermanager.h"
#include "../../kernel/engine/mixerremap.h"
#include "atonce.h"

namespace {

using Values = std::vector<LONG>;

TEST(MixerManagerRemap, SavedIdsMoveToDevicesThatExist)
{
    struct Case {
        Values saved;
        LONG savedMapper;
        DWORD devices;
        LONG mapper;
        Values expected;
    } cases[] = {
        {{5, 6, 1}, 0, 3, 0, {1, 2, 1}},   // beyond the devices: the next devices, passing the mapper
        {{5, 6, 1}, 1, 3, 0, {0, 0, 0}},   // it played through the mapper: it stays there
        {{0, 1, 2}, 7, 3, 0, {0, 1, 2}},   // in range: kept
        {{9, 9, 9, 9}, 7, 3, -1, {0, 1, 2, 0}},
        {{4, 5}, 7, 0, -1, {4, 5}},        // no devices: nothing moves
    };
    for (const Case& c : cases) {
        Values v = c.saved;
        talunk::engine::remapValues(v, c.savedMapper, c.devices, c.mapper);
        EXPECT_EQ(c.expected, v);
    }
    EXPECT_EQ(1, talunk::engine::remapPreview(7, 5, 3, 0));
    EXPECT_EQ(0, talunk::engine::remapPreview(7, 5, 3, 2));
    EXPECT_EQ(2, talunk::engine::remapPreview(7, 7, 3, 2));
    EXPECT_EQ(2, talunk::engine::remapPreview(2, 7, 3, 0));
}

// The key of the stored configurations, as the system's registry holds it.
const char kKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel\\Mixers";

void deleteStore()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
}

void seed(LONG id, DWORD value, const char* sub = nullptr)
{
    std::string path = kKey;
    if (sub)
        path += std::string("\\") + sub;
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &k, nullptr));
    char name[16];
    snprintf(name, sizeof name, "%ld", (long)id);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

DWORD stored(LONG id, const char* sub = nullptr)
{
    std::string path = kKey;
    if (sub)
        path += std::string("\\") + sub;
    char name[16];
    snprintf(name, sizeof name, "%ld", (long)id);
    DWORD value = 0xDEADBEEF, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0xDEADBEEF;
    return value;
}

// The outputs of this machine as the manager counts them.
struct Outputs {
    DWORD count = 0;
    LONG mapper = -1;
};

Outputs countOutputs()
{
    Outputs o;
    IAudioClasses* classes = nullptr;
    if (FAILED(YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes))))
        return o;
    IEnumAudioOutputDevices* e = nullptr;
    if (SUCCEEDED(classes->EnumOutputs(&e)) && e) {
        IAudioOutputDevice* d = nullptr;
        while (e->Next(1, &d, nullptr) == S_OK && d) {
            LONG number = 0;
            if (SUCCEEDED(d->GetParam(0, &number)) && number == -1 && o.mapper < 0)
                o.mapper = (LONG)o.count;
            o.count++;
            d->Release();
            d = nullptr;
        }
        e->Release();
    }
    classes->Release();
    return o;
}

IYQMixerManager* makeManager()
{
    IYQMixerManager* m = nullptr;
    EXPECT_EQ(S_OK, YqAudio_CreateMixerManager(reinterpret_cast<void**>(&m)));
    return m;
}

Values config(IYQMixerManager* m, DWORD layout, DWORD count)
{
    Values v(count, -99);
    EXPECT_EQ(S_OK, m->GetConfigData(layout, v.data(), count)) << layout;
    return v;
}

TEST(MixerManager, AnOldFormatIsDiscardedForTheDefaults)
{
    deleteStore();
    seed(10000, 9);
    seed(10005, 3);
    seed(10003, 1);
    const Outputs outputs = countOutputs();
    IYQMixerManager* m = makeManager();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0xDEADBEEF, stored(10005)); // the old values went with the key
    const LONG mapper = outputs.mapper;
    EXPECT_EQ(Values(2, mapper), config(m, 2, 2));
    EXPECT_EQ(Values(26, mapper), config(m, 1, 26));
    EXPECT_EQ(Values(4, mapper), config(m, 3, 4));
    EXPECT_EQ(Values(6, mapper), config(m, 4, 6));
    EXPECT_EQ(S_FALSE, m->GetConfigData(5, nullptr, 0));
    LONG preview = 99;
    m->GetPreviewDevice(&preview);
    EXPECT_EQ(mapper, preview);
    DWORD buses = 0;
    EXPECT_EQ(S_OK, m->GetProperty(16, &buses));
    EXPECT_EQ(26u, buses);
    EXPECT_EQ(0u, m->Release());
    deleteStore();
}

TEST(MixerManager, SaveWritesTheStoreAndLoadReadsItBack)
{
    deleteStore();
    IYQMixerManager* m = makeManager();
    ASSERT_NE(nullptr, m);
    const LONG two[2] = {0, 0};
    EXPECT_EQ(S_OK, m->SetConfigData(2, two, 2));
    ASSERT_EQ(S_OK, m->Save());
    EXPECT_EQ(10u, stored(10000));
    EXPECT_EQ(4u, stored(10005));
    EXPECT_EQ(26u, stored(10002));
    EXPECT_EQ(2u, stored(20000, "0"));
    EXPECT_EQ(2u, stored(20100, "0"));
    EXPECT_EQ(0u, stored(11000, "0"));
    EXPECT_EQ(1u, stored(20000, "1"));
    EXPECT_EQ(26u, stored(20100, "1"));
    EXPECT_EQ(4u, stored(20000, "3"));
    EXPECT_EQ(6u, stored(20100, "3"));
    m->Release();

    // Counts from the registry are held to what the layouts take.
    seed(10002, 100);
    IYQMixerManager* again = makeManager();
    DWORD buses = 0;
    again->GetProperty(16, &buses);
    EXPECT_EQ(32u, buses);
    EXPECT_EQ(Values({0, 0}), config(again, 2, 2));
    again->Release();
    seed(10002, 0);
    again = makeManager();
    again->GetProperty(16, &buses);
    EXPECT_EQ(1u, buses);
    again->Release();
    deleteStore();
}

TEST(MixerManager, StoredCountsAreBounded)
{
    deleteStore();
    seed(10000, 10);
    seed(10005, 5000);
    seed(20000, 4, "0");
    seed(20100, 0x7FFFFFFF, "0");
    IYQMixerManager* m = makeManager();
    ASSERT_NE(nullptr, m);
    // At most 32 values of a configuration are kept; the rest read as 0.
    Values v = config(m, 4, 40);
    EXPECT_EQ(0, v[39]);
    m->Release();
    deleteStore();
}

TEST(MixerManager, ConfigDataAndProperties)
{
    deleteStore();
    seed(10000, 10);
    seed(10002, 4);
    seed(10005, 2);
    seed(20000, 1, "0");
    seed(20100, 4, "0");
    seed(20000, 4, "1");
    seed(20100, 6, "1");
    const Outputs outputs = countOutputs();
    for (int j = 0; j < 6; j++)
        seed(11000 + j, outputs.count ? (DWORD)(j % outputs.count) : 0, "1");
    IYQMixerManager* m = makeManager();
    ASSERT_NE(nullptr, m);
    // Eight values of a configuration of six: the six, then zeros.
    Values eight = config(m, 4, 8);
    EXPECT_EQ(0, eight[6]);
    EXPECT_EQ(0, eight[7]);
    const LONG mine[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(S_OK, m->SetConfigData(4, mine, 8)); // only six are taken
    EXPECT_EQ(S_FALSE, m->SetConfigData(6, mine, 1));

    // Property 16 resizes the multiple-stereo configuration.
    DWORD six = 6;
    EXPECT_EQ(S_OK, m->SetProperty(16, &six));
    Values grown = config(m, 1, 6);
    EXPECT_EQ(0, grown[5]);
    DWORD flag = 1;
    EXPECT_EQ(E_FAIL, m->SetProperty(133, &flag)); // stored all the same
    DWORD back = 0;
    EXPECT_EQ(E_FAIL, m->GetProperty(133, &back));
    EXPECT_EQ(1u, back);
    EXPECT_EQ(E_FAIL, m->GetProperty(5, &back));
    EXPECT_EQ(E_NOTIMPL, m->Reserved(0, 0));

    void* classes = nullptr;
    EXPECT_EQ(S_OK, m->GetInterface(IID_IAudioClasses, &classes));
    static_cast<IUnknown*>(classes)->Release();
    EXPECT_EQ(E_NOINTERFACE, m->GetInterface(IID_IYQMixer, &classes));
    m->Release();
    deleteStore();
}

TEST(MixerManager, MixersOfALayout)
{
    deleteStore();
    IYQMixerManager* m = makeManager();
    ASSERT_NE(nullptr, m);
    IYQMixer* mixer = nullptr;
    ASSERT_LE(0, m->GetMixer(&mixer, 2, 5, 7));
    ASSERT_NE(nullptr, mixer);
    DWORD layout = 99, channels = 0, buses = 0;
    mixer->GetLayout(&layout, &channels, &buses, nullptr, nullptr);
    EXPECT_EQ(2u, layout);
    char name[64];
    mixer->GetName(name, sizeof name);
    if (countOutputs().count > 0) {
        EXPECT_STREQ("Stereo", name);
        EXPECT_EQ(2u, channels); // the stereo layout fixes its counts
        EXPECT_EQ(1u, buses);
    }
    void* classes = nullptr;
    ASSERT_EQ(S_OK, mixer->GetInterface(IID_IAudioClasses, &classes));
    void* managerClasses = nullptr;
    ASSERT_EQ(S_OK, m->GetInterface(IID_IAudioClasses, &managerClasses));
    EXPECT_EQ(managerClasses, classes); // the mixer plays through the manager's devices
    static_cast<IUnknown*>(classes)->Release();
    static_cast<IUnknown*>(managerClasses)->Release();
    EXPECT_EQ(0u, mixer->Release());

    // No operation registers mixers: the list is empty and removal refuses.
    IEnumMixerConfigs* e = nullptr;
    ASSERT_EQ(S_OK, m->EnumMixers(&e));
    IYQMixer* got = nullptr;
    EXPECT_EQ(S_FALSE, e->Next(1, &got, nullptr));
    e->Release();
    EXPECT_EQ(E_FAIL, m->RemoveMixer(mixer));
    m->Release();
    deleteStore();
}

TEST(MixerManager, TheTransportOpensAudioThroughAManager)
{
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, 0xFF000000, nullptr, 0));
    void* manager = nullptr;
    ASSERT_EQ(S_OK, t->GetInterface(IID_IYQMixerManager, &manager));
    void* classes = nullptr;
    EXPECT_EQ(S_OK, t->GetInterface(IID_IAudioClasses, &classes));
    if (classes)
        static_cast<IUnknown*>(classes)->Release();
    static_cast<IUnknown*>(manager)->Release();
    t->Close();
    EXPECT_EQ(0u, t->Release());
}

} // namespace

namespace {

// A device's number and name, as the audio classes hand it out.
struct Listed {
    LONG id;
    std::wstring name;
    bool operator==(const Listed& o) const { return id == o.id && name == o.name; }
};

std::vector<Listed> listOutputs(IAudioClasses* classes)
{
    std::vector<Listed> listed;
    IEnumAudioOutputDevices* e = nullptr;
    if (FAILED(classes->EnumOutputs(&e)) || !e)
        return listed;
    IAudioOutputDevice* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK && d) {
        Listed l{-2, L""};
        WCHAR name[32] = {};
        d->GetParam(YQADP_DEVICEID, &l.id);
        d->GetName(name);
        l.name = name;
        listed.push_back(l);
        d->Release();
        d = nullptr;
    }
    e->Release();
    return listed;
}

// The system's wave outputs in the wave class's order: the mapper, then
// each device by number.
std::vector<Listed> systemOutputs()
{
    std::vector<Listed> system;
    const UINT n = waveOutGetNumDevs();
    for (LONG id = -1; n && id < (LONG)n; ++id) {
        WAVEOUTCAPSW caps = {};
        if (waveOutGetDevCapsW((UINT_PTR)(INT_PTR)id, &caps, sizeof caps) == MMSYSERR_NOERROR || id == -1)
            system.push_back({id, caps.szPname});
    }
    return system;
}

IAudioClasses* makeClasses()
{
    IAudioClasses* classes = nullptr;
    EXPECT_EQ(S_OK, YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes)));
    return classes;
}

}  // namespace

// The wave devices are found when first asked for, not when the audio
// classes, the mixer manager or the transport are made: a transport opened
// as the program opens it, its sync settings loaded and saved, its
// manager's store saved and the transport closed, never loads the system's
// audio drivers (the look loads mmdevapi.dll) and writes no assignments it
// never read.  Asked then, the devices are the system's own in the class's
// order, the same list to two threads asking first at once, and a settings
// load that came before the first ask is in the devices found.
TEST(WaveDeviceDiscovery, DevicesAreFoundOnTheFirstAskWithTheSystemsAnswers)
{
    ASSERT_EQ(nullptr, GetModuleHandleA("mmdevapi.dll")) << "nothing in this process has looked for devices yet";
    deleteStore();
    {
        IYQTransport* t = nullptr;
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
        DWORD period = 4;
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0xFF000000, nullptr, 0));
        IYQMixerManager* manager = nullptr;
        ASSERT_EQ(S_OK, t->GetInterface(IID_IYQMixerManager, reinterpret_cast<void**>(&manager)));
        EXPECT_EQ(S_OK, t->LoadSyncSettings());
        EXPECT_EQ(S_OK, manager->Save());
        manager->Release();
        t->SaveSyncSettings();
        EXPECT_EQ(S_OK, t->Close());
        t->Release();
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("mmdevapi.dll")) << "opened, loaded, saved and closed without a look";
    EXPECT_EQ(0xDEADBEEF, stored(10000)) << "no assignments written that were never read";

    const std::vector<Listed> system = systemOutputs();
    ASSERT_FALSE(system.empty()) << "the test prefix has a sound device (the file sink)";
    IAudioClasses* classes = makeClasses();
    ASSERT_NE(nullptr, classes);
    struct Asker {
        IAudioClasses* classes;
        std::vector<Listed> listed;
        static DWORD WINAPI run(void* p)
        {
            Asker* a = static_cast<Asker*>(p);
            a->listed = listOutputs(a->classes);
            return 0;
        }
    };
    Asker askers[2] = {{classes}, {classes}};
    ASSERT_TRUE(runAtOnce(askers));
    for (const Asker& a : askers) {
        ASSERT_GE(a.listed.size(), system.size());
        // Registered driver classes' devices follow the wave class's.
        EXPECT_EQ(system, std::vector<Listed>(a.listed.begin(), a.listed.begin() + (ptrdiff_t)system.size()));
    }
    EXPECT_EQ(askers[0].listed, askers[1].listed);

    // A bias stored for the first output: loaded by a class told to load
    // before its first ask, not by one that was not told.
    IEnumAudioOutputDevices* e = nullptr;
    ASSERT_EQ(S_OK, classes->EnumOutputs(&e));
    IAudioOutputDevice* first = nullptr;
    ASSERT_EQ(S_OK, e->Next(1, &first, nullptr));
    e->Release();
    LONG bias = 64;
    first->SetParam(65, &bias);
    ASSERT_EQ(S_OK, first->SaveSettings());
    first->Release();
    classes->Release();
    for (bool load : {true, false}) {
        IAudioClasses* later = makeClasses();
        ASSERT_NE(nullptr, later);
        if (load) {
            EXPECT_EQ(S_OK, later->LoadSettings());
        }
        ASSERT_EQ(S_OK, later->EnumOutputs(&e));
        IAudioOutputDevice* d = nullptr;
        ASSERT_EQ(S_OK, e->Next(1, &d, nullptr));
        e->Release();
        LONG got = -1;
        d->GetParam(65, &got);
        EXPECT_EQ(load ? 64 : 0, got) << (load ? "loaded before the first ask" : "never loaded");
        d->Release();
        later->Release();
    }
}
