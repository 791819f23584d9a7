// File-format plug-ins registered under HKLM "File Formats": listed after
// the built-in filters (the last registered first), wrapped by the manager
// only when they offer templates, and never remembered once they fail or
// are gone.  The suite runs alone: every list built meanwhile would see
// the plug-ins.
#include <gtest/gtest.h>
#include "mp3fixture.h"
#include "formatplugin.h"
#include "templatefixture.h"

namespace {

const char kFormats[] = "SOFTWARE\\Halvorn Ostrel\\File Formats";

std::string guidText(REFCLSID id)
{
    WCHAR w[40];
    char a[40];
    StringFromGUID2(id, w, 40);
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, 40, nullptr, nullptr);
    return a;
}

std::string pluginPath()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    *strrchr(exe, '\\') = 0;
    return std::string(exe) + "\\formatplugin.dll";
}

// Registers classes in the test prefix and removes them again.
class Registration {
public:
    Registration() { clear(); }
    ~Registration() { clear(); }
    // A plug-in key (with a name unless empty) and its class (with the
    // access and stream values unless told otherwise).
    void add(const std::string& id, const char* name, const std::string& server, bool values = true)
    {
        ids_.push_back(id);
        HKEY k;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kFormats) + "\\" + id).c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &k, nullptr);
        if (name)
            RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)name, lstrlenA(name) + 1);
        RegCloseKey(k);
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + id + "\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &k, nullptr);
        RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)server.c_str(), (DWORD)server.size() + 1);
        RegSetValueExA(k, "ThreadingModel", 0, REG_SZ, (const BYTE*)"Both", 5);
        RegCloseKey(k);
        if (!values)
            return;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + id).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        DWORD access = 3, kinds = YQSTREAM_AUDIO;
        RegSetValueExA(k, "Access", 0, REG_DWORD, (const BYTE*)&access, 4);
        RegSetValueExA(k, "StreamType", 0, REG_DWORD, (const BYTE*)&kinds, 4);
        RegCloseKey(k);
    }
    void clear()
    {
        const std::string all[] = {guidText(CLSID_TalunTestFormat), guidText(CLSID_TalunTestPlainFormat),
                                   "{6B1E2F10-4C1D-4E8A-9A11-3D52701A2003}", "{6B1E2F10-4C1D-4E8A-9A11-3D52701A2004}",
                                   "{4A2286E0-7BEF-11CE-9BD9-0000E202599C}"};
        for (const std::string& id : all) {
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kFormats) + "\\" + id).c_str());
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + id).c_str());
        }
    }

private:
    std::vector<std::string> ids_;
};

std::vector<std::string> listFilterStrings()
{
    std::vector<std::string> v;
    for (LONG i = 0;; ++i) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, i)))
            break;
        char s[128] = {};
        f->GetFilterString(s, sizeof(s));
        v.push_back(s);
    }
    return v;
}

const std::vector<std::string> kBuiltIns = {"Wave (Microsoft) (*.wav)|*.wav|", "Video for Windows (*.avi)|*.avi|",
                                            "AIFF (*.aif)|*.aif|", "MP3 Audio (*.mp3)|*.mp3|",
                                            "DIB Format (*.bmp,*.dib)|*.bmp;*.dib|",
                                            "DX Video for Windows (*.avi)|*.avi|",
                                            "Talun Project (*.tal)|*.tal|", "Talun EDL (*.txt)|*.txt|"};

}  // namespace

TEST(FilePlugins, ListedAfterTheBuiltInsLastRegisteredFirst)
{
    ASSERT_TRUE(mp3CodecReady());
    Registration r;
    const std::string dll = pluginPath();
    ASSERT_NE(GetFileAttributesA(dll.c_str()), INVALID_FILE_ATTRIBUTES) << dll;
    r.add(guidText(CLSID_TalunTestFormat), "Test format", dll);
    r.add(guidText(CLSID_TalunTestPlainFormat), "Plain format", dll);
    // Ignored: no name; no access values; a class the library never takes.
    r.add("{6B1E2F10-4C1D-4E8A-9A11-3D52701A2003}", nullptr, dll);
    r.add("{6B1E2F10-4C1D-4E8A-9A11-3D52701A2004}", "No values", dll, false);
    r.add("{4A2286E0-7BEF-11CE-9BD9-0000E202599C}", "Excluded", dll);
    {
        FileTypes list(0x101);
        std::vector<std::string> want = kBuiltIns;
        want.push_back("Zz Plain Format (*.zzp)|*.zzp|");
        want.push_back("Zz Test Format (*.zzt)|*.zzt|");
        EXPECT_EQ(listFilterStrings(), want);
        // Type detection asks them too, after the built-ins, without harm.
        TempFile junk(std::vector<uint8_t>(64, 0x5A));
        LONG cookie = -1;
        EXPECT_EQ(YqGetFileInfoCookie(nullptr, junk.path().c_str(), &cookie), YQ_E_BADFILEKIND);
    }
    // The manager takes the plug-in with templates, prepares it once and
    // gives it its file type object as site.
    ManagerTypes m;
    std::vector<std::string> exts;
    for (IYqFileTypeObject* o : m.types) {
        char e[16] = {};
        o->GetDefaultExtension(e, sizeof(e));
        exts.push_back(e);
    }
    EXPECT_EQ(exts, (std::vector<std::string>{"aif", "mp3", "avi", "wav", "zzt"}));
    IYqFileTypeObject* zzt = m.byExtension("zzt");
    ASSERT_TRUE(zzt);
    LONG n = 0;
    EXPECT_EQ(zzt->GetTemplateCount(&n), S_OK);
    EXPECT_EQ(n, 1) << "prepared once, with a site";
    EXPECT_EQ(templateName(zzt, 0), "Plug-in Default");
}

// A plug-in whose server is missing is left out, and found as soon as it
// can be created: nothing of a failed attempt is kept.
TEST(FilePlugins, FailedPluginsAreNotRemembered)
{
    ASSERT_TRUE(mp3CodecReady());
    Registration r;
    r.add(guidText(CLSID_TalunTestFormat), "Test format", pluginPath() + ".missing");
    {
        FileTypes list(0x101);
        EXPECT_EQ(listFilterStrings(), kBuiltIns);
        ManagerTypes m;
        EXPECT_EQ(m.types.size(), 4u) << "WAV, AIFF, MP3 and AVI";
    }
    r.add(guidText(CLSID_TalunTestFormat), "Test format", pluginPath());
    {
        FileTypes list(0x101);
        std::vector<std::string> want = kBuiltIns;
        want.push_back("Zz Test Format (*.zzt)|*.zzt|");
        EXPECT_EQ(listFilterStrings(), want);
    }
    r.clear();
    FileTypes list(0x101);
    EXPECT_EQ(listFilterStrings(), kBuiltIns) << "an unregistered plug-in is gone";
}
