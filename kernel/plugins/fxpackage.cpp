// fxpackage.cpp - effect packages: named, saved plug-in chains kept per
// user under HKCU "Software\DirectShow\Presets\FX Packages\{GUID}", their
// graph image in the registry value when small, else in a ".yqg" file.
#include <string.h>
#include "pluginhost.h"
#include "pluginstore.h"
#include "talunk/fxpackage.h"

using namespace talunk::plugins;

namespace {

// Saves, loads, lists, renames and deletes plug-in chains as packages, each under a registry key
// named by its GUID. "Name", "Type" and "Flags" describe a package, and "Stream" holds either the
// graph image or the path of a file with it. Saving chooses the form by size, and the other
// functions follow the type of the "Stream" value. Paths read back from the registry are used only
// if they lie in the package's own folder. Functions that open a package's key return S_FALSE when
// it can't be opened.
const char kPackagesKey[] = "Software\\DirectShow\\Presets\\FX Packages\\";
constexpr DWORD kPackageFileLimit = 64 * 1024 * 1024;

// out needs room for the key prefix and the class id text; callers pass 128 characters.
void packageKeyPath(const GUID& id, char* out)
{
    char text[40];
    clsidText(id, text);
    wsprintfA(out, "%s%s", kPackagesKey, text);
}

void packageFolder(const GUID& id, char* out, DWORD size)
{
    char base[MAX_PATH];
    resolveStoreFolder(kPackagesKey, "Presets\\FX Packages\\", "C:\\Program Files\\DirectShow Presets\\FX Packages\\",
                       base, sizeof base);
    idFolder(base, id, out, size);
}

// The package file's path for a name; false when the name is unusable.
bool packageFile(const GUID& id, const char* name, char* out)
{
    char folder[MAX_PATH], file[MAX_PATH];
    if (!safeFileName(name, file, sizeof file))
        return false;
    packageFolder(id, folder, sizeof folder);
    // The 5 stands for ".yqg" and the terminator. A folder of 100 characters takes a file name of
    // up to 154 (259 in all), while 155 reaches 260 and is refused.
    if (strlen(folder) + strlen(file) + 5 >= MAX_PATH)
        return false;
    wsprintfA(out, "%s%s.yqg", folder, file);
    return true;
}

// Stops at the first value that can't be written, so a false result may leave the earlier ones
// changed.
bool writeInfo(HKEY key, const tFXPACKAGEINFO* info)
{
    char name[260];
    memcpy(name, info->name, sizeof name);
    name[259] = 0;
    // The whole 260-byte buffer is stored, which is exactly the most that FXPackage_GetPackageInfo
    // reads back.
    return RegSetValueExA(key, "Name", 0, REG_SZ, (const BYTE*)name, sizeof name) == ERROR_SUCCESS &&
           RegSetValueExA(key, "Type", 0, REG_DWORD, (const BYTE*)&info->type, 4) == ERROR_SUCCESS &&
           RegSetValueExA(key, "Flags", 0, REG_DWORD, (const BYTE*)&info->flags, 4) == ERROR_SUCCESS;
}

// Reads "Stream": its type and value (a path is terminated).
bool readStream(HKEY key, DWORD* type, BYTE* value, DWORD* len)
{
    *len = 1024;
    // value must have 1025 bytes: up to 1024 are read and the last is kept for the terminator. A
    // longer value makes the query fail and counts as not readable.
    if (RegQueryValueExA(key, "Stream", nullptr, type, value, len) != ERROR_SUCCESS)
        return false;
    if (*type == REG_SZ)
        value[*len < 1024 ? *len : 1024] = 0;
    return true;
}

// Walks the package subkeys live, one registry query per step, rather than over a snapshot. The
// object takes over the key passed in and closes it when destroyed. pos_ is a subkey index, not a
// count of packages returned.
class PackageEnum final : public ComObject<IEnumYQFXPackage> {
public:
    explicit PackageEnum(HKEY key) : key_(key) {}
    ~PackageEnum() override { RegCloseKey(key_); }
    REFIID interfaceId() const override { return IID_IEnumYQFXPackage; }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, tFXPACKAGEINFO* out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        while (n < count) {
            char name[64];
            DWORD len = sizeof name;
            LONG r = RegEnumKeyExA(key_, pos_, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            // Advanced before the checks, so a subkey that is skipped is not met again. If subkey
            // 1 of 0, 1 and 2 is no GUID, a request for 2 returns packages 0 and 2 and leaves pos_
            // at 3.
            ++pos_;
            if (r != ERROR_SUCCESS)
                continue;
            WCHAR wide[64];
            GUID id;
            toWide(name, wide, 64);
            if (FAILED(CLSIDFromString(wide, &id)))
                continue;
            // Cleared first because FXPackage_GetPackageInfo leaves name and type untouched when
            // their values are missing. If it fails, n stays and the next package reuses the slot.
            memset(&out[n], 0, sizeof out[n]);
            if (FXPackage_GetPackageInfo(id, &out[n]) == S_OK)
                ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // Moves past subkeys without looking at them, so those that Next() would pass over count
        // too. Going beyond the end is no error here; the following Next() finds nothing.
        pos_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumYQFXPackage**) override { return E_NOTIMPL; }

private:
    HKEY key_;
    DWORD pos_ = 0;
};

}  // namespace

YQEXPORT HRESULT YQAPI FXPackage_SetDefaultSavePath(const char* folder)
{
    if (!folder)
        return E_POINTER;
    return setStoreFolder(kPackagesKey, folder);
}

YQEXPORT HRESULT YQAPI FXPackage_GetDefaultSavePath(char* dst, DWORD size)
{
    if (!dst)
        return E_POINTER;
    return getStoreFolder(kPackagesKey, dst, size);
}

// A null GUID is E_FAIL. Missing values are no error: flags become 0, while name and type keep
// what the caller had in them.
YQEXPORT HRESULT YQAPI FXPackage_GetPackageInfo(GUID id, tFXPACKAGEINFO* out)
{
    if (!out || IsEqualGUID(id, GUID_NULL))
        return E_FAIL;
    char path[128];
    packageKeyPath(id, path);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_FALSE;
    out->id = id;
    char name[261];
    DWORD type = 0, len = 260;
    if (RegQueryValueExA(key, "Name", nullptr, &type, (BYTE*)name, &len) == ERROR_SUCCESS && type == REG_SZ) {
        // A full read of 260 bytes gives up its last character for the terminator; a shorter one
        // is terminated at its length.
        name[len < 260 ? len : 259] = 0;
        memcpy(out->name, name, sizeof out->name);
        out->name[259] = 0;
    }
    DWORD v = 0;
    len = 4;
    if (RegQueryValueExA(key, "Type", nullptr, &type, (BYTE*)&v, &len) == ERROR_SUCCESS && type == REG_DWORD)
        out->type = v;
    len = 4;
    v = 0;
    if (RegQueryValueExA(key, "Flags", nullptr, &type, (BYTE*)&v, &len) != ERROR_SUCCESS || type != REG_DWORD)
        v = 0;
    out->flags = v;
    RegCloseKey(key);
    return S_OK;
}

// Saves the graph under info->id, replacing what that package held before. Only after the image
// and the description are stored is the graph told which package it belongs to.
YQEXPORT HRESULT YQAPI FXPackage_SavePackage(IPersistStreamInit* graph, tFXPACKAGEINFO* info)
{
    if (!graph || !info)
        return E_POINTER;
    // A null id asks for a new package; the generated id is written back into info, so the caller
    // can find the package again.
    if (IsEqualGUID(info->id, GUID_NULL)) {
        HRESULT hr = CoCreateGuid(&info->id);
        if (FAILED(hr))
            return hr;
    }
    info->name[259] = 0;
    char path[128];
    packageKeyPath(info->id, path);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return S_FALSE;
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) {
        hr = graph->Save(stream, TRUE);
        // Only S_OK counts as saved further down, so a mere success code from the graph is evened
        // out here.
        if (hr == S_FALSE)
            hr = S_OK;
    }
    if (FAILED(hr)) {
        if (stream)
            stream->Release();
        RegCloseKey(key);
        return hr;
    }
    ULONG size = (ULONG)streamPosition(stream);
    if (size <= kStoreInline) {
        BYTE bytes[kStoreInline];
        hr = streamBytes(stream, bytes, size);
        if (SUCCEEDED(hr))
            hr = writeInfo(key, info) &&
                         RegSetValueExA(key, "Stream", 0, REG_BINARY, bytes, size) == ERROR_SUCCESS
                     ? S_OK
                     : S_FALSE;
    } else {
        char file[MAX_PATH], folder[MAX_PATH];
        if (!packageFile(info->id, info->name, file)) {
            hr = E_INVALIDARG;
        } else {
            packageFolder(info->id, folder, sizeof folder);
            YqCreateDirectory(folder, nullptr);
            // The file is written before the registry names it, so a failed write does not leave
            // "Stream" pointing at a file that was not finished.
            hr = streamToFile(stream, size, file);
            if (SUCCEEDED(hr))
                hr = writeInfo(key, info) && RegSetValueExA(key, "Stream", 0, REG_SZ, (const BYTE*)file,
                                                            (DWORD)strlen(file) + 1) == ERROR_SUCCESS
                         ? S_OK
                         : S_FALSE;
        }
    }
    stream->Release();
    RegCloseKey(key);
    if (hr != S_OK)
        return hr;
    IYQGraph* g = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IYQGraph, (void**)&g)) && g) {
        g->SetPackageInfo(info);
        g->Release();
    }
    return S_OK;
}

// Replaces the graph's content with the saved image. clearOnFailure and report apply to this load
// only. When clearOnFailure is set and the load fails, the former content is put back from a
// backup, but the failure code is still returned.
YQEXPORT HRESULT YQAPI FXPackage_LoadPackage(IPersistStreamInit* object, tFXPACKAGEINFO* info, BOOL clearOnFailure,
                                             BOOL report)
{
    if (!object || !info || IsEqualGUID(info->id, GUID_NULL))
        return E_POINTER;
    char path[128];
    packageKeyPath(info->id, path);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_FALSE;
    BYTE value[1025];
    DWORD type = 0, len = 0;
    bool have = readStream(key, &type, value, &len);
    RegCloseKey(key);
    IStream* stream = nullptr;
    HRESULT hr = S_OK;
    // A package without a usable image returns S_OK and leaves the graph alone.
    if (!have || (type != REG_SZ && type != REG_BINARY))
        return S_OK;
    if (type == REG_SZ) {
        char folder[MAX_PATH];
        packageFolder(info->id, folder, sizeof folder);
        // Only a package file of this package's own folder is read.
        if (!pathInside((const char*)value, folder, ".yqg"))
            return E_ACCESSDENIED;
        hr = fileToStream((const char*)value, &stream, kPackageFileLimit);
    } else {
        hr = bytesToStream(value, len, &stream);
    }
    if (FAILED(hr))
        return hr;
    IYQGraph* graph = nullptr;
    if (FAILED(object->QueryInterface(IID_IYQGraph, (void**)&graph)) || !graph) {
        stream->Release();
        return E_NOINTERFACE;
    }
    IStream* backup = nullptr;
    // Saved without clearing the graph's changed state, as this copy is not a real save. If it
    // can't be made, loading goes on without a way back.
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &backup)) && FAILED(graph->Save(backup, FALSE))) {
        backup->Release();
        backup = nullptr;
    }
    // Both setters return the former setting, which is put back right after the load whether it
    // worked or not.
    BOOL oldClear = graph->SetClearOnLoadFailure(clearOnFailure);
    BOOL oldReport = graph->SetReportLoadFailures(report);
    hr = graph->Load(stream);
    graph->SetClearOnLoadFailure(oldClear);
    graph->SetReportLoadFailures(oldReport);
    if (FAILED(hr) && clearOnFailure) {
        if (backup) {
            // Saving left the stream at its end, so it has to be rewound before it can be read.
            seekTo(backup, 0);
            // Reporting is off while restoring, so the user is not told about problems in content
            // that was already there.
            BOOL r = graph->SetReportLoadFailures(FALSE);
            graph->Load(backup);
            graph->SetReportLoadFailures(r);
        }
    } else if (SUCCEEDED(hr)) {
        graph->SetPackageInfo(info);
    }
    if (backup)
        backup->Release();
    stream->Release();
    graph->Release();
    return hr;
}

// Removes the registry key first, then the image file, then the folder. A failure in a later step
// is returned even though the earlier removals stand.
YQEXPORT HRESULT YQAPI FXPackage_DeletePackage(const GUID* id)
{
    if (!id || IsEqualGUID(*id, GUID_NULL))
        return E_POINTER;
    char path[128], text[40];
    packageKeyPath(*id, path);
    clsidText(*id, text);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_FALSE;
    BYTE value[1025];
    DWORD type = 0, len = 0;
    // Read before the key is deleted, since the image file's path is recorded only there.
    bool have = readStream(key, &type, value, &len);
    RegCloseKey(key);
    if (!have)
        return E_FAIL;
    char file[MAX_PATH] = "";
    if (type == REG_SZ) {
        char folder[MAX_PATH];
        packageFolder(*id, folder, sizeof folder);
        // A path that points outside the package's folder is never deleted.
        if (pathInside((const char*)value, folder, ".yqg"))
            lstrcpynA(file, (const char*)value, sizeof file);
    }
    HKEY packages = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPackagesKey, 0, KEY_ALL_ACCESS, &packages) != ERROR_SUCCESS)
        return S_OK;
    LONG r = RegDeleteTreeA(packages, text);
    RegCloseKey(packages);
    if (r != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(r);
    // No file to remove: the image was kept in the registry, or its path was not inside the
    // package's folder.
    if (!file[0])
        return S_OK;
    // A file that is already gone counts as deleted.
    if (!DeleteFileA(file) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(GetLastError());
    char folder[MAX_PATH];
    lstrcpynA(folder, file, sizeof folder);
    char* slash = strrchr(folder, '\\');
    // Cuts the file name off, so "C:\\P\\a.yqg" becomes "C:\\P". RemoveDirectoryA takes only an
    // empty folder, so any other file left in it makes the call return an error.
    if (slash)
        *slash = 0;
    if (!RemoveDirectoryA(folder))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

// Changes the display name and, for an image in a file, the file's name with it. The package keeps
// its id and its key. Without a readable "Stream" value nothing is changed and the result is S_OK.
YQEXPORT HRESULT YQAPI FXPackage_RenamePackage(tFXPACKAGEINFO* info)
{
    if (!info || IsEqualGUID(info->id, GUID_NULL))
        return E_POINTER;
    info->name[259] = 0;
    char path[128];
    packageKeyPath(info->id, path);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return S_FALSE;
    BYTE value[1025];
    DWORD type = 0, len = 0;
    HRESULT hr = S_OK;
    if (readStream(key, &type, value, &len)) {
        if (type == REG_SZ) {
            char folder[MAX_PATH], file[MAX_PATH];
            packageFolder(info->id, folder, sizeof folder);
            if (!pathInside((const char*)value, folder, ".yqg") || !packageFile(info->id, info->name, file)) {
                hr = E_ACCESSDENIED;
            } else if (lstrcmpiA(file, (const char*)value) != 0 && CopyFileA((const char*)value, file, FALSE)) {
                DeleteFileA((const char*)value);
                RegSetValueExA(key, "Stream", 0, REG_SZ, (const BYTE*)file, (DWORD)strlen(file) + 1);
            }
        }
        if (SUCCEEDED(hr)) {
            char name[260];
            memcpy(name, info->name, sizeof name);
            RegSetValueExA(key, "Name", 0, REG_SZ, (const BYTE*)name, sizeof name);
        }
    }
    RegCloseKey(key);
    return hr;
}

YQEXPORT HRESULT YQAPI FXPackage_GetPackageCount(void*, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

YQEXPORT HRESULT YQAPI FXPackage_CreateEnumerator(IEnumYQFXPackage** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HKEY key = nullptr;
    // Created rather than opened, so a user who has saved no packages gets an empty enumerator
    // instead of an error.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPackagesKey, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    PackageEnum* e = new (std::nothrow) PackageEnum(key);
    if (!e) {
        // The enumerator closes the key once it exists; only when it could not be made is that
        // left to this function.
        RegCloseKey(key);
        return E_OUTOFMEMORY;
    }
    e->AddRef();
    *out = e;
    return S_OK;
}
