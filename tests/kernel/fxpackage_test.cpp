// Tests of the effect packages: saved chains in the registry or in ".yqg"
// files, listed, loaded, renamed and deleted; a package path planted in the
// registry is neither read nor deleted.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pluginhost_fixture.h"

using namespace pluginhost;

namespace {

// Relative to HKEY_CURRENT_USER. The fixture deletes this whole tree before and after each test,
// including packages that the current user saved there by other means.
const char kPackages[] = "Software\\DirectShow\\Presets\\FX Packages";
const WAVEFORMATEX kFloatStereo = format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);

// The key name is the id in its braced text form: 38 characters and a terminator, which fit the 40
// of both buffers.
std::string packageKey(const GUID& id)
{
    WCHAR w[40];
    StringFromGUID2(id, w, 40);
    char a[40];
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, 40, nullptr, nullptr);
    return std::string(kPackages) + "\\" + a;
}

// Reads the raw value, so that tests see how a package is stored and not only what the API
// reports. For binary data the text ends at the first zero byte, so only the type is useful then.
// A missing key returns false and leaves both outputs untouched; a value over 1099 bytes also
// returns false.
bool readStream(const GUID& id, DWORD* type, std::string* text)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, packageKey(id).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    char buf[1100] = {};
    // Leaves the last byte of the zeroed buffer alone, so the text is terminated even if the
    // stored string is not.
    DWORD len = sizeof buf - 1;
    bool ok = RegQueryValueExA(k, "Stream", nullptr, type, (BYTE*)buf, &len) == ERROR_SUCCESS;
    RegCloseKey(k);
    *text = buf;
    return ok;
}

class Packages : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // Packages left by a run that was cut short would upset the counts, so the tree is cleared
        // here as well as in TearDown.
        RegDeleteTreeA(HKEY_CURRENT_USER, kPackages);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA returns a path that ends in a backslash. The folder ends in one too, so the
        // tests can append an id directly.
        folder = std::string(temp) + "talunpackages\\";
        ASSERT_EQ(S_OK, FXPackage_SetDefaultSavePath(folder.c_str()));
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kPackages); }
    std::string folder;
};

}  // namespace

TEST_F(Packages, SaveListLoadRenameAndDelete)
{
    NEED_TEST_FILTERS();
    IYQGraph* g = openGraph(nullptr, &kFloatStereo);
    // Three plug-ins under a long name push the chain image over the size that is kept in the
    // registry, so this save takes the file route.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"A rather long plug-in name for the image", nullptr));
    tFXPACKAGEINFO info{};
    lstrcpyA(info.name, "Three halves");
    info.type = 7;
    info.flags = 9;
    ASSERT_EQ(S_OK, FXPackage_SavePackage(g, &info));
    EXPECT_FALSE(IsEqualGUID(info.id, GUID_NULL)) << "a new id is written back";
    DWORD type = 0;
    std::string stream;
    ASSERT_TRUE(readStream(info.id, &type, &stream));
    EXPECT_EQ((DWORD)REG_SZ, type) << "a chain image over 256 bytes goes to a file";
    WCHAR w[40];
    StringFromGUID2(info.id, w, 40);
    char idText[40];
    WideCharToMultiByte(CP_ACP, 0, w, -1, idText, 40, nullptr, nullptr);
    const std::string idFolder = folder + idText;
    // The file lies in a folder named after the id, and the file itself is named after the
    // package: folder, {id}, then "Three halves.yqg".
    EXPECT_EQ(idFolder + "\\Three halves.yqg", stream);

    // A small package (an empty chain) stays in the registry.
    IYQGraph* empty = openGraph(nullptr);
    tFXPACKAGEINFO small{};
    lstrcpyA(small.name, "Nothing");
    ASSERT_EQ(S_OK, FXPackage_SavePackage(empty, &small));
    ASSERT_TRUE(readStream(small.id, &type, &stream));
    EXPECT_EQ((DWORD)REG_BINARY, type);

    IEnumYQFXPackage* e = nullptr;
    ASSERT_EQ(S_OK, FXPackage_CreateEnumerator(&e));
    tFXPACKAGEINFO listed[4] = {};
    ULONG got = 0;
    // Four are asked for and two exist, so the enumerator fills two entries and reports the short
    // count with S_FALSE, as COM enumerators do.
    EXPECT_EQ(S_FALSE, e->Next(4, listed, &got));
    EXPECT_EQ(2u, got);
    e->Release();
    LONG count = 5;
    EXPECT_EQ(S_OK, FXPackage_GetPackageCount(nullptr, &count));
    // With a null first argument the count is 0 although two packages are stored. The starting
    // value of 5 shows that the call wrote it.
    EXPECT_EQ(0, count);
    tFXPACKAGEINFO read{};
    ASSERT_EQ(S_OK, FXPackage_GetPackageInfo(info.id, &read));
    EXPECT_STREQ("Three halves", read.name);
    EXPECT_EQ(7u, read.type);
    EXPECT_EQ(9u, read.flags);

    IYQGraph* loaded = openGraph(nullptr);
    ASSERT_EQ(S_OK, FXPackage_LoadPackage(loaded, &info, TRUE, FALSE));
    // Equal saved images mean that the loaded chain matches the source byte for byte.
    EXPECT_EQ(saveGraph(g), saveGraph(loaded));
    tFXPACKAGEINFO held{};
    loaded->GetPackageInfo(&held);
    EXPECT_TRUE(IsEqualGUID(held.id, info.id));

    lstrcpyA(info.name, "Renamed");
    // The id selects the package and the name field carries the new name. Both the stored path and
    // the file on disk must follow it.
    ASSERT_EQ(S_OK, FXPackage_RenamePackage(&info));
    ASSERT_TRUE(readStream(info.id, &type, &stream));
    EXPECT_EQ(idFolder + "\\Renamed.yqg", stream);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(stream.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((idFolder + "\\Three halves.yqg").c_str()));

    ASSERT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
    // stream still holds the path read before the deletion; the registry can no longer supply it.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(stream.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(idFolder.c_str()));
    EXPECT_EQ(S_FALSE, FXPackage_GetPackageInfo(info.id, &read));
    EXPECT_EQ(S_FALSE, FXPackage_DeletePackage(&info.id));
    // An id that is not stored gives S_FALSE, while the null id is refused as a bad argument.
    EXPECT_EQ(E_POINTER, FXPackage_DeletePackage(&GUID_NULL));
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&small.id));
    loaded->Release();
    empty->Release();
    g->Release();
}

TEST_F(Packages, AFailedLoadLeavesTheGraphAsItWas)
{
    NEED_TEST_FILTERS();
    // A package whose plug-in is not installed.
    IYQGraph* source = openGraph(nullptr, &kFloatStereo);
    ASSERT_EQ(S_OK, source->AddFilter(CLSID_TalunTestGain16, nullptr, nullptr));
    std::vector<BYTE> image = saveGraph(source);
    const CLSID missing = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x98}};
    // Tries every byte offset, so the test needs no knowledge of the image layout, and swaps the
    // class id for one that cannot be created. Writing the bound as i + 16 keeps an image shorter
    // than 16 bytes from wrapping the unsigned size.
    for (size_t i = 0; i + 16 <= image.size(); ++i)
        if (memcmp(image.data() + i, &CLSID_TalunTestGain16, 16) == 0)
            memcpy(image.data() + i, &missing, 16);
    tFXPACKAGEINFO info{};
    CoCreateGuid(&info.id);
    lstrcpyA(info.name, "Broken");
    HKEY k = nullptr;
    // The key is written by hand, because saving through the API could only produce a chain whose
    // plug-ins exist.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, packageKey(info.id).c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &k, nullptr));
    RegSetValueExA(k, "Stream", 0, REG_BINARY, image.data(), (DWORD)image.size());
    RegCloseKey(k);

    IYQGraph* target = openGraph(nullptr, &kFloatStereo);
    // The target holds a different plug-in from the package, so a load that cleared or partly
    // replaced the chain would show in the comparison below.
    ASSERT_EQ(S_OK, target->AddFilter(CLSID_TalunTestFloat, L"Kept", nullptr));
    std::vector<BYTE> before = saveGraph(target);
    EXPECT_EQ(YQ_E_PLUGINNOTCREATED, FXPackage_LoadPackage(target, &info, TRUE, FALSE));
    EXPECT_EQ(before, saveGraph(target));

    // A "Stream" path planted outside the package's folder is refused and kept.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string victim = std::string(temp) + "victim.yqg";
    // The file must really exist: the refusal then comes from where it lies, and its survival
    // after the deletion can be checked.
    HANDLE f = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    RegOpenKeyExA(HKEY_CURRENT_USER, packageKey(info.id).c_str(), 0, KEY_WRITE, &k);
    // Replaces the binary image under the same value name, which turns the package into one stored
    // by path. The added 1 stores the terminator.
    RegSetValueExA(k, "Stream", 0, REG_SZ, (const BYTE*)victim.c_str(), (DWORD)victim.size() + 1);
    RegCloseKey(k);
    EXPECT_EQ(E_ACCESSDENIED, FXPackage_LoadPackage(target, &info, TRUE, FALSE));
    // Deleting the package still succeeds, but the file outside its folder must stay, so the test
    // removes that file itself.
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(victim.c_str()));
    DeleteFileA(victim.c_str());
    target->Release();
    source->Release();
}
