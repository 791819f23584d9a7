// pluginstore.cpp - folders, files and names of the preset and effect
// package stores.
#include <string.h>
#include <ctype.h>
#include "pluginhost.h"
#include "pluginstore.h"

namespace talunk::plugins {

// Turns typed names into file names, finds the store folder through the registry, and moves states
// between files, buffers and memory streams. resolveStoreFolder asks getStoreFolder first; when
// that finds nothing usable it picks a folder itself and records it with setStoreFolder, so later
// calls can read the same value. Loading runs from fileToStream through a buffer into
// bytesToStream, and saving runs from streamToFile through streamBytes into a buffer and then to
// disk. Nothing is kept in memory between calls; the registry and the files hold the state.
bool safeFileName(const char* name, char* out, int size)
{
    if (!name || size < 8)
        return false;
    char buf[MAX_PATH];
    lstrcpynA(buf, name, 200);  // room left for the folder and the extension
    YqValidateFileName(buf, TRUE);
    // The cast keeps bytes of 128 and above from being negative as plain char, which would make
    // them count as control characters.
    for (char* p = buf; *p; ++p)
        if ((unsigned char)*p < 32)
            *p = '_';
    size_t n = strlen(buf);
    // Dots and spaces are stripped in one loop because they can alternate: "a. ." becomes "a". A
    // name made only of them ends empty and is refused.
    while (n > 0 && (buf[n - 1] == '.' || buf[n - 1] == ' '))
        buf[--n] = 0;
    if (n == 0)
        return false;
    // A device name, alone or before an extension, names no file.
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                          "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                          "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    char stem[MAX_PATH];
    lstrcpynA(stem, buf, sizeof stem);
    // The cut is at the first dot, not the last, so "con.tar.gz" is compared as "con" and becomes
    // "_con.tar.gz". Spaces before the dot go too, so "NUL .txt" is also caught.
    char* dot = strchr(stem, '.');
    if (dot)
        *dot = 0;
    size_t s = strlen(stem);
    while (s > 0 && stem[s - 1] == ' ')
        stem[--s] = 0;
    bool device = false;
    for (const char* d : devices)
        device = device || lstrcmpiA(stem, d) == 0;
    if (device)
        wsprintfA(out, "_%s", buf);
    else
        lstrcpynA(out, buf, size);
    out[size - 1] = 0;
    return true;
}

// Compares resolved paths as text, so neither the file nor the folder has to exist. With the
// folder "C:\S", base becomes "C:\S\" with bl = 5, and "C:\S\a.x" passes because its file part
// starts at offset 5. "C:\S\sub\a.x" fails with offset 9, and "C:\S\..\a.x" fails because the dots
// are resolved first.
bool pathInside(const char* path, const char* folder, const char* extension)
{
    char full[MAX_PATH], base[MAX_PATH];
    char* file = nullptr;
    if (!path || !folder)
        return false;
    DWORD n = GetFullPathNameA(path, sizeof full, full, &file);
    DWORD m = GetFullPathNameA(folder, sizeof base, base, nullptr);
    // A result at or above the buffer size is the length that would have been needed, so the
    // buffer can't be used. The file pointer is null when the path ends in a backslash and so
    // names no file.
    if (!n || n >= sizeof full || !m || m >= sizeof base || !file)
        return false;
    size_t bl = strlen(base);
    if (bl && base[bl - 1] != '\\') {
        if (bl + 1 >= sizeof base)
            return false;
        base[bl++] = '\\';
        base[bl] = 0;
    }
    // Directly in the folder: the file part starts right after it.
    if ((size_t)(file - full) != bl || _strnicmp(full, base, bl) != 0)
        return false;
    size_t fl = strlen(full), el = strlen(extension);
    // The strict comparison demands at least one character before the extension, and it also keeps
    // full + fl - el within the file part.
    return fl > el + bl && lstrcmpiA(full + fl - el, extension) == 0;
}

HRESULT getStoreFolder(const char* keyPath, char* dst, DWORD size)
{
    if (!dst)
        return E_POINTER;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_FALSE;
    char raw[MAX_PATH * 2];
    // One byte is held back because registry strings need not be stored with a terminator; the
    // code adds its own at raw[len].
    DWORD type = 0, len = sizeof raw - 1;
    LONG r = RegQueryValueExA(key, "DefLocation", nullptr, &type, (BYTE*)raw, &len);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_EXPAND_SZ)
        return S_FALSE;
    raw[len < sizeof raw ? len : sizeof raw - 1] = 0;
    DWORD need = ExpandEnvironmentStringsA(raw, dst, size);
    // A result larger than size means that the expanded text did not fit, so dst must not be used
    // on S_FALSE.
    if (!need || need > size)
        return S_FALSE;
    return S_OK;
}

HRESULT setStoreFolder(const char* keyPath, const char* folder)
{
    if (!folder)
        return E_POINTER;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return S_FALSE;
    // The length includes the terminating zero, as registry string values expect. The type must
    // stay REG_EXPAND_SZ, since getStoreFolder rejects every other type.
    LONG r = RegSetValueExA(key, "DefLocation", 0, REG_EXPAND_SZ, (const BYTE*)folder, (DWORD)strlen(folder) + 1);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? S_OK : S_FALSE;
}

void resolveStoreFolder(const char* keyPath, const char* tail, const char* fallback, char* out, DWORD size)
{
    if (getStoreFolder(keyPath, out, size) == S_OK) {
        YqAddSlashToPathName(out, (int)size);
        return;
    }
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n && n < sizeof exe) {
        char* name = YqGetFileNamePtr(exe);
        // Cutting the path at the file name leaves the program's folder with its trailing
        // backslash, so tail is appended without a separator.
        if (name)
            *name = 0;
        wsprintfA(out, "%s%s", exe, tail);
    } else {
        lstrcpynA(out, fallback, (int)size);
    }
    YqCreateDirectory(out, nullptr);
    setStoreFolder(keyPath, out);
}

void idFolder(const char* storeFolder, const GUID& id, char* out, DWORD size)
{
    char text[40];
    clsidText(id, text);
    char buf[MAX_PATH];
    lstrcpynA(buf, storeFolder, sizeof buf);
    YqAddSlashToPathName(buf, sizeof buf);
    wsprintfA(out, "%s%s\\", buf, text);
    out[size - 1] = 0;
}

HRESULT bytesToStream(const void* data, ULONG size, IStream** out)
{
    *out = nullptr;
    IStream* s = nullptr;
    // TRUE ties the memory block to the stream: the last Release frees it, and callers have only
    // the stream to let go of.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    if (size)
        hr = writeExact(s, data, size);
    if (SUCCEEDED(hr))
        hr = seekTo(s, 0);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *out = s;
    return S_OK;
}

HRESULT streamBytes(IStream* stream, void* out, ULONG size)
{
    HRESULT hr = seekTo(stream, 0);
    if (SUCCEEDED(hr) && size)
        hr = readExact(stream, out, size);
    return hr;
}

HRESULT fileToStream(const char* path, IStream** out, DWORD limit)
{
    *out = nullptr;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    LARGE_INTEGER size{};
    HRESULT hr = S_OK;
    // The limit is tested before allocation, which also guarantees that the size fits the DWORD
    // casts below.
    if (!GetFileSizeEx(f, &size) || size.QuadPart > limit)
        hr = YQ_E_READ;
    // An empty file still gets a one-byte buffer, so a null pointer can only mean that memory ran
    // out. The read is then skipped and an empty stream results.
    BYTE* bytes = SUCCEEDED(hr) ? new (std::nothrow) BYTE[size.QuadPart ? (size_t)size.QuadPart : 1] : nullptr;
    if (SUCCEEDED(hr) && !bytes)
        hr = E_OUTOFMEMORY;
    DWORD got = 0;
    if (SUCCEEDED(hr) && size.QuadPart &&
        (!ReadFile(f, bytes, (DWORD)size.QuadPart, &got, nullptr) || got != (DWORD)size.QuadPart))
        hr = YQ_E_READ;
    CloseHandle(f);
    if (SUCCEEDED(hr))
        hr = bytesToStream(bytes, (ULONG)size.QuadPart, out);
    delete[] bytes;
    return hr;
}

HRESULT streamToFile(IStream* stream, ULONG size, const char* path)
{
    BYTE* bytes = new (std::nothrow) BYTE[size ? size : 1];
    if (!bytes)
        return E_OUTOFMEMORY;
    // The stream is read completely before any file is opened, so a short or failing stream leaves
    // the disk untouched.
    HRESULT hr = streamBytes(stream, bytes, size);
    if (FAILED(hr)) {
        delete[] bytes;
        return hr;
    }
    // Written beside the old file first, so that a failed write never
    // destroys the previous state.
    char temp[MAX_PATH + 8];
    wsprintfA(temp, "%s.new", path);
    HANDLE f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        delete[] bytes;
        return YQ_E_CANTCREATE;
    }
    DWORD put = 0;
    BOOL ok = size == 0 || (WriteFile(f, bytes, size, &put, nullptr) && put == size);
    CloseHandle(f);
    delete[] bytes;
    // The temporary file sits in the same folder as the target, so the move is a rename within one
    // volume. The handle has to be closed first, because it was opened without sharing.
    if (!ok || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temp);
        return YQ_E_WRITE;
    }
    return S_OK;
}

}  // namespace talunk::plugins
