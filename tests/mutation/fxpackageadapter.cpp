// fxpackageadapter.cpp - effect packages in the campaign, as a user's
// package store holds them and the Tracks window and the effect chain
// window load them into a track's chain (TrackChain_LoadPackage): the
// package's stored graph image (its "Stream" value) is replaced by each
// mutant, then loaded strictly (a failure must leave the chain as it was)
// and leniently (the chain may take only track plug-ins, at most 32).  The
// sample package holds the test float filter and the 16-bit one, which
// setUp registers and lists.
#include <string.h>
#include "campaign.h"
#include "talunk.h"
#include "talunk/fxpackage.h"
#include "talun/pluginchooser.h"
#include "talun/project.h"
#include "talun/trackchain.h"

namespace mutation {
namespace {

const CLSID kGain16 = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x01}};
const CLSID kFloat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x02}};

GUID g_package{};

}  // namespace

void setUpTestFilters();  // graphimageadapter.cpp

namespace {

std::string keyPath()
{
    WCHAR wide[64];
    StringFromGUID2(g_package, wide, 64);
    char text[64];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return std::string("Software\\DirectShow\\Presets\\FX Packages\\") + text;
}

std::vector<uint8_t> storedStream()
{
    std::vector<uint8_t> bytes;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, "Stream", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        bytes.resize(size);
        RegQueryValueExA(key, "Stream", nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

void setUp()
{
    if (!IsEqualGUID(g_package, GUID_NULL))
        return;
    CoInitialize(nullptr);
    setUpTestFilters();
    IYQGraph* g = nullptr;
    if (FAILED(YqAudio_CreateGraphObject((void**)&g)) || !g)
        return;
    g->InitNew();
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 32;
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = 44100 * 8;
    g->SetFormat(&f);
    g->Open(0, nullptr, 0);
    g->AddFilter(kFloat, L"Level", nullptr);
    g->AddFilter(kGain16, L"Half", nullptr);
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(g->QueryInterface(IID_IPersistStreamInit, (void**)&persist)) && persist) {
        tFXPACKAGEINFO info{};
        lstrcpynA(info.name, "Campaign package", sizeof info.name);
        if (SUCCEEDED(FXPackage_SavePackage(persist, &info)))
            g_package = info.id;
        persist->Release();
    }
    g->Release();
}

void tearDown()
{
    if (!IsEqualGUID(g_package, GUID_NULL))
        FXPackage_DeletePackage(&g_package);
}

std::vector<Sample> samples()
{
    // The campaign asks for the samples before its set-up runs.
    setUp();
    std::vector<Sample> all;
    Sample s{"two plug-ins", storedStream(), {}, {}};
    if (s.bytes.size() > 60) {
        // The graph image: version, tag, name length, then its header.
        s.fields = {{0, 4, "version"}, {20, 4, "nameLength"}};
        s.boundaries = {4, 20, 24};
    }
    all.push_back(s);
    return all;
}

void read(Mutant& m)
{
    CoInitialize(nullptr);
    const std::vector<uint8_t>& bytes = m.bytes();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath().c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        m.fail("the package's key cannot be opened");
        return;
    }
    RegSetValueExA(key, "Stream", 0, REG_BINARY, bytes.data(), (DWORD)bytes.size());
    RegCloseKey(key);
    YQPROJECT* doc = Project_Create();
    YQTRACK* track = nullptr;
    if (!doc || FAILED(Project_AddTrack(&track, doc, YQMT_AUDIO, -1, "Campaign")) || !track) {
        m.fail("no project to load into");
        if (doc)
            Project_Destroy(doc);
        return;
    }
    YqErrorHandler_DetailsInit();
    const HRESULT strict = TrackChain_LoadPackage(doc, track, g_package, TRUE, TRUE);
    if (FAILED(strict) && TrackChain_GetCount(track) != 0)
        m.fail("a strict load that failed (0x%08lX) changed the chain", (unsigned long)strict);
    m.require(strict == (HRESULT)0x8004E02FL, "pristine package, strict: the 16-bit plug-in named");
    YqErrorHandler_DetailsInit();
    const HRESULT lenient = TrackChain_LoadPackage(doc, track, g_package, FALSE, FALSE);
    const LONG n = TrackChain_GetCount(track);
    if (n < 0 || n > 32)
        m.fail("the chain holds %ld entries", (long)n);
    for (LONG i = 0; i < n; ++i) {
        const YQCHAINENTRY* e = TrackChain_GetEntryRecord(track, i);
        if (!e || !e->pProcess)
            m.fail("entry %ld has no plug-in", (long)i);
    }
    m.require(SUCCEEDED(lenient) && n == 1, "pristine package, lenient: the float plug-in alone");
    YqErrorHandler_DetailsInit();
    TrackChain_FreeChain(track);
    Project_Destroy(doc);
}

}  // namespace

extern const Adapter fxPackageAdapter = {".yqpkg", samples, read, setUp, tearDown, nullptr};

}  // namespace mutation
