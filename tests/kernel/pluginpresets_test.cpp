// Tests of the preset store and the filter wrapper: small states in the
// registry, large ones in ".dxp" files of the plug-in's folder, names made
// safe as file names, paths from the registry acted on only inside the
// store, and the wrapper's index space of built-in and user presets.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pluginhost_fixture.h"

using namespace pluginhost;

namespace {

// Saves plug-in states through the preset store and looks at both places they can land, the
// registry key of the class and the files in its folder. StateObject plays the plug-in: the store
// learns the class from GetClassID, and the bytes pass through Save and Load. The id here and the
// text in kStateKey must therefore name the same class. The PresetStore fixture empties that key
// and redirects the folder before each test, while the PluginWrapper tests reach presets through a
// wrapper around a real test filter.
const CLSID kStateClass = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x30}};
const char kStateKey[] = "Software\\DirectShow\\Presets\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A1030}";

// A plug-in state of a chosen size: its bytes are what Save writes and Load reads back.
class StateObject : public IPersistStream {
public:
    // Size 0 makes a pure reader, used where only Load matters.
    explicit StateObject(size_t size) : bytes(size)
    {
        // Gives 1, 14, 27 and so on. As 13 is odd, 256 neighbouring bytes are all different, so a
        // shifted or shortened copy does not compare equal.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (BYTE)(i * 13 + 1);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersistStream)) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The tests keep these objects on the stack, so the counts are constants and Release never
    // deletes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override
    {
        *id = kStateClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override
    {
        // Kept apart from bytes, so a test can compare what one object loaded with what another
        // saved. Each Load replaces the previous result.
        loaded = streamBytes(s);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override
    {
        ULONG put = 0;
        // An empty state succeeds without a Write, since data() of an empty vector may be null.
        return bytes.empty() ? S_OK : s->Write(bytes.data(), (ULONG)bytes.size(), &put);
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override
    {
        size->QuadPart = bytes.size();
        return S_OK;
    }
    std::vector<BYTE> bytes;
    std::vector<BYTE> loaded;
};

// GetTempPathA returns a path ending in a backslash, so the name can follow directly. The folder
// is only named here, not created.
std::string tempFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + name + "\\";
}

// Returns false and leaves data alone when the key or value is missing, or when the value is
// larger than the 2048-byte buffer.
bool readValue(const char* name, DWORD* type, std::vector<BYTE>* data)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kStateKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    BYTE buf[2048];
    // Holds the capacity on the way in and the number of bytes stored on the way out.
    DWORD len = sizeof buf;
    bool ok = RegQueryValueExA(k, name, nullptr, type, buf, &len) == ERROR_SUCCESS;
    RegCloseKey(k);
    if (ok)
        data->assign(buf, buf + len);
    return ok;
}

class PresetStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // Presets left by an earlier run would upset the preset count checked below.
        RegDeleteTreeA(HKEY_CURRENT_USER, kStateKey);
        // The folder is given through an environment variable, read expanded.
        folder = tempFolder("talunpresets");
        SetEnvironmentVariableA("TALUNPRESETS", folder.c_str());
        ASSERT_EQ(S_OK, YqDSFilter_SetDefaultSavePath("%TALUNPRESETS%", FALSE));
        char expanded[MAX_PATH];
        ASSERT_EQ(S_OK, YqDSFilter_GetDefaultSavePath(expanded, sizeof expanded, FALSE));
        // The variable's text already ends in a backslash, so the expanded path must come back
        // with exactly that one.
        EXPECT_EQ(folder, std::string(expanded));
        classFolder = folder + "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1030}\\";
    }
    // gtest calls this even after a failed ASSERT in the test body, so the key does not leak into
    // the next test.
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kStateKey); }
    std::string folder, classFolder;
};

}  // namespace

TEST_F(PresetStore, StatesUpTo256BytesStayInTheRegistryLargerOnesGoToDxpFiles)
{
    // One byte either side of the limit: 256 must stay in the registry and 257 must go to a file.
    StateObject small(256), large(257);
    ASSERT_EQ(S_OK, YqDSFilter_SavePreset(&small, "Small", FALSE));
    DWORD type = 0;
    std::vector<BYTE> value;
    ASSERT_TRUE(readValue("Small", &type, &value));
    EXPECT_EQ((DWORD)REG_BINARY, type);
    EXPECT_EQ(small.bytes, value);

    ASSERT_EQ(S_OK, YqDSFilter_SavePreset(&large, "Big/One", FALSE));
    ASSERT_TRUE(readValue("Big/One", &type, &value));
    EXPECT_EQ((DWORD)REG_SZ, type);
    std::string path((const char*)value.data(), value.size());
    // The registry data counts its terminator, so the string is cut at the first zero before it is
    // compared.
    path.resize(strlen(path.c_str()));
    EXPECT_EQ(classFolder + "Big_One.dxp", path) << "the slash becomes an underscore in the file name";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    // Exactly the 257 state bytes, so the file carries no header or padding.
    EXPECT_EQ(257u, GetFileSize(f, nullptr));
    CloseHandle(f);

    StateObject reader(0);
    ASSERT_EQ(S_OK, YqDSFilter_LoadPreset(&reader, "Big/One", FALSE));
    EXPECT_EQ(large.bytes, reader.loaded);
    ASSERT_EQ(S_OK, YqDSFilter_LoadPreset(&reader, "Small", FALSE));
    EXPECT_EQ(small.bytes, reader.loaded);

    LONG count = 0;
    // The object passed in only identifies the class, so small also counts the preset that large
    // saved.
    ASSERT_EQ(S_OK, YqDSFilter_GetPresetCount(&small, &count, FALSE));
    EXPECT_EQ(2, count);
    char name[64] = "unchanged";
    DWORD len = sizeof name;
    // Index 5 is past the two presets: the answer is S_FALSE, not an error, and the buffer keeps
    // its text.
    EXPECT_EQ(S_FALSE, YqDSFilter_GetPresetName(&small, 5, name, &len, FALSE));
    EXPECT_STREQ("unchanged", name);

    // Deleting must remove both halves, the file and the registry value that points to it.
    ASSERT_EQ(S_OK, YqDSFilter_DeletePreset(&large, "Big/One", FALSE));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_FALSE(readValue("Big/One", &type, &value));
}

TEST_F(PresetStore, UnsafeNamesBecomeSafeFileNames)
{
    // 300 bytes is over the registry limit, so each case is forced to produce a file name.
    StateObject large(300);
    // Windows reserves CON and NUL even with an extension, hence the leading underscore. Trailing
    // dots and spaces are dropped, and characters not allowed in file names become underscores one
    // for one.
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"CON", "_CON.dxp"}, {"nul.txt", "_nul.txt.dxp"}, {"Warm...  ", "Warm.dxp"},
                 {"a:b*c?", "a_b_c_.dxp"}};
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, YqDSFilter_SavePreset(&large, c.name, FALSE)) << c.name;
        DWORD type = 0;
        std::vector<BYTE> value;
        // The registry value keeps the name exactly as given; only the file name is altered.
        ASSERT_TRUE(readValue(c.name, &type, &value));
        std::string path((const char*)value.data());
        EXPECT_EQ(classFolder + c.file, path) << c.name;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << c.name;
    }
    // Stripping dots and spaces leaves an empty name, which is refused instead of producing a bare
    // ".dxp".
    EXPECT_EQ(E_INVALIDARG, YqDSFilter_SavePreset(&large, " . ", FALSE)) << "nothing usable is left";
}

TEST_F(PresetStore, PathsOutsideTheStoreAreNeitherReadNorDeleted)
{
    std::string outside = tempFolder("talunoutside");
    CreateDirectoryA(outside.c_str(), nullptr);
    // The file has the store's own extension and really exists, so its location alone must cause
    // the refusal.
    std::string victim = outside + "victim.dxp";
    HANDLE f = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(f, "secret", 6, &put, nullptr);
    CloseHandle(f);
    HKEY k = nullptr;
    // SetUp deleted the key, so it has to be created before a value can be planted.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kStateKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                                             nullptr));
    RegSetValueExA(k, "Planted", 0, REG_SZ, (const BYTE*)victim.c_str(), (DWORD)victim.size() + 1);
    RegCloseKey(k);
    StateObject reader(0);
    EXPECT_EQ(E_ACCESSDENIED, YqDSFilter_LoadPreset(&reader, "Planted", FALSE));
    EXPECT_TRUE(reader.loaded.empty());
    // Deleting still reports success for the preset, yet the file it names has to survive.
    EXPECT_EQ(S_OK, YqDSFilter_DeletePreset(&reader, "Planted", FALSE));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(victim.c_str())) << "the planted path was deleted";
    // The file goes first, because RemoveDirectoryA fails on a folder that is not empty.
    DeleteFileA(victim.c_str());
    RemoveDirectoryA(outside.c_str());
}

TEST(PluginWrapper, BuiltInAndUserPresetsShareOneIndexSpace)
{
    NEED_TEST_FILTERS();
    // Old user presets would raise the count above the expected three.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\DirectShow\\Presets\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002}");
    Output out;
    const WAVEFORMATEX floats = format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    IYQGraph* g = openGraph(&out, &floats);
    IYQFilterWrapper* w = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, nullptr, &w));
    LONG count = 0;
    ASSERT_EQ(S_OK, w->GetPresetCount(&count));
    EXPECT_EQ(3, count);
    WCHAR name[64];
    // S_FALSE still fills in the name, so a caller must not treat it as a failure.
    EXPECT_EQ(S_FALSE, w->GetPresetName(0, name, 64));
    EXPECT_STREQ(L"(Untitled)", name);
    EXPECT_EQ(S_OK, w->GetPresetName(2, name, 64));
    EXPECT_STREQ(L"Quarter", name);
    // The names of built-in presets are reserved. An empty name gives S_FALSE and adds nothing, as
    // the count of 4 after the one real save confirms.
    EXPECT_EQ(E_ACCESSDENIED, w->SavePreset(L"Half"));
    EXPECT_EQ(E_ACCESSDENIED, w->SavePreset(L"(Untitled)"));
    EXPECT_EQ(S_FALSE, w->SavePreset(L""));
    ASSERT_EQ(S_OK, w->LoadPreset(2));
    ITalunTestGain* gain = gainOf(w);
    // 0.25 and 0.125 are exact in a float, so plain equality is enough.
    EXPECT_EQ(0.25f, gain->GetGain());
    LONG current = -1;
    w->GetCurrentPreset(&current);
    EXPECT_EQ(2, current);
    // A user preset comes after the built-in ones.
    gain->SetGain(0.125f);
    ASSERT_EQ(S_OK, w->SavePreset(L"Eighth"));
    // Moves the gain away from the saved value, so the 0.125 read back can only come from loading
    // preset 3.
    gain->SetGain(1.0f);
    ASSERT_EQ(S_OK, w->GetPresetCount(&count));
    EXPECT_EQ(4, count);
    EXPECT_EQ(S_OK, w->GetPresetName(3, name, 64));
    EXPECT_STREQ(L"Eighth", name);
    ASSERT_EQ(S_OK, w->LoadPreset(3));
    EXPECT_EQ(0.125f, gain->GetGain());
    EXPECT_EQ(S_OK, w->DeletePreset(L"Eighth"));
    gain->Release();
    w->Release();
    g->Release();
}

TEST(PluginWrapper, StandAloneWrapperHasPagesButNoBypass)
{
    NEED_TEST_FILTERS();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\DirectShow\\Presets\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A1001}");
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TalunTestGain16, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     (void**)&filter));
    IYQFilterWrapper* w = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateFilterWrapper((void**)&w));
    // The wrapper needs its own reference to the filter: the test gives up its reference on the
    // next line and keeps using the wrapper.
    ASSERT_EQ(S_OK, w->SetFilter(filter));
    filter->Release();
    BOOL b = TRUE;
    // Outside a graph both bypass calls answer S_FALSE, which is neither success nor an error
    // code.
    EXPECT_EQ(S_FALSE, w->GetBypass(0, &b));
    EXPECT_EQ(S_FALSE, w->SetBypassed(TRUE));
    CLSID id;
    EXPECT_EQ(E_INVALIDARG, w->GetClassID(nullptr));
    EXPECT_EQ(S_OK, w->GetClassID(&id));
    // SetFilter received an instance and no class id, so there is only GUID_NULL to report.
    EXPECT_TRUE(IsEqualCLSID(id, GUID_NULL));
    tYQPAGEINFO* pages = nullptr;
    LONG count = 0;
    ASSERT_EQ(S_OK, w->GetPages(&pages, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ((ULONG)sizeof(PROPPAGEINFO), pages[0].info.cb);
    EXPECT_STREQ(L"Gain", pages[0].info.pszTitle);
    EXPECT_TRUE(IsEqualCLSID(pages[0].clsid, CLSID_TalunTestGainPage));
    // A plug-in without any preset gets "(Untitled)" holding its state.
    LONG presets = 0;
    ASSERT_EQ(S_OK, w->GetPresetCount(&presets));
    EXPECT_EQ(1, presets);
    WCHAR name[64];
    // S_OK here, unlike the S_FALSE for index 0 of the plug-in with built-in presets: this entry
    // can be loaded like any other.
    EXPECT_EQ(S_OK, w->GetPresetName(0, name, 64));
    EXPECT_STREQ(L"(Untitled)", name);
    w->Release();
}
