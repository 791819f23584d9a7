// templatefixture.h - a template store of the test's own (registry path
// and folder, removed afterwards) and the file type objects of the
// manager, for the tests of render templates.
#pragma once
#include "wavfixture.h"
#include <string>
#include <vector>

// A store under HKCU "Software\Talun Tests\Templates<pid>\" whose template
// files go to a fresh folder; the default path comes back afterwards.
class TemplateStoreScope {
public:
    explicit TemplateStoreScope(bool withFolder = true)
    {
        char old[MAX_PATH] = {};
        YqTemplate_GetDefaultRegPath(old, sizeof(old));
        previous_ = old;
        key_ = "Software\\Talun Tests\\Templates" + std::to_string(GetCurrentProcessId()) + "\\";
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        YqTemplate_SetDefaultRegPath(key_.c_str(), (int)key_.size() + 1, 0);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "yqt" + std::to_string(GetCurrentProcessId()) + "\\";
        removeFolder(folder_);
        if (withFolder) {
            CreateDirectoryA(folder_.c_str(), nullptr);
            YqTemplate_SetDefaultSavePath(folder_.c_str());
        }
    }
    ~TemplateStoreScope()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        removeFolder(folder_);
        YqTemplate_SetDefaultRegPath(previous_.c_str(), (int)previous_.size() + 1, 0);
    }
    const std::string& key() const { return key_; }
    const std::string& folder() const { return folder_; }
    // The key of one format's templates, as the registry names it.
    std::string formatKey(const char* classId) const { return key_ + classId; }

    static void removeFolder(const std::string& dir)
    {
        WIN32_FIND_DATAA d;
        HANDLE f = FindFirstFileA((dir + "*").c_str(), &d);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                std::string name = d.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string path = dir + name;
                if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeFolder(path + "\\");
                else
                    DeleteFileA(path.c_str());
            } while (FindNextFileA(f, &d));
            FindClose(f);
        }
        RemoveDirectoryA(dir.c_str());
    }

private:
    std::string previous_, key_, folder_;
};

// The manager of the writable types and its objects in enumeration order.
struct ManagerTypes {
    IYqFileFilterManager* manager = nullptr;
    std::vector<IYqFileTypeObject*> types;
    explicit ManagerTypes(DWORD caps = 2, DWORD kinds = 3, DWORD flags = 0x101)
    {
        if (FAILED(YqGetFileIOManager(&manager, flags)) || !manager)
            return;
        IYqEnumFileTypeFilters* e = nullptr;
        if (FAILED(manager->GetFilterEnum(&e, caps, kinds, FALSE)) || !e)
            return;
        IYqFileTypeObject* o = nullptr;
        ULONG got = 0;
        while (e->Next(1, &o, &got) == S_OK && got == 1)
            types.push_back(o);
        e->Release();
    }
    ~ManagerTypes()
    {
        for (IYqFileTypeObject* o : types)
            o->Release();
        if (manager)
            manager->Release();
    }
    // The object whose default extension is ext, or null.
    IYqFileTypeObject* byExtension(const char* ext) const
    {
        for (IYqFileTypeObject* o : types) {
            char e[32] = {};
            if (o->GetDefaultExtension(e, sizeof(e)) == S_OK && !lstrcmpiA(e, ext))
                return o;
        }
        return nullptr;
    }
};

// The template interface of the list's filter at a cookie (a reference
// the caller releases), or null.
inline IYqTemplateFilter* listTemplates(LONG cookie)
{
    IYqFileFilter* f = nullptr;
    IYqTemplateFilter* t = nullptr;
    if (SUCCEEDED(YqFileIO_GetFilter(&f, cookie)) && f)
        f->QueryInterface(IID_IYqTemplateFilter, (void**)&t);
    return t;
}

// The project settings the tests render with.
inline WAVEFORMATEX projectFormat(WORD channels, DWORD rate = 44100, WORD bits = 16)
{
    return waveFormat(WAVE_FORMAT_PCM, channels, rate, bits);
}

inline std::string templateName(IYqFileTypeObject* o, LONG position)
{
    char b[300] = {};
    o->GetTemplateName(position, b, sizeof(b));
    return b;
}

inline std::vector<std::string> templateNames(IYqFileTypeObject* o)
{
    std::vector<std::string> names;
    LONG n = 0;
    o->GetTemplateCount(&n);
    for (LONG i = 0; i < n; ++i)
        names.push_back(templateName(o, i));
    return names;
}
