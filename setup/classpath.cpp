// classpath.cpp - where the in-process server of a COM class lives.
#include <yqis.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "setup.h"

namespace {

// The file the system would load for a bare library name, found without
// loading it (loading would run the library's code): a library already in
// the process, else the program's folder, the system folders and the path.
std::string findLibrary(const std::string& name)
{
    char path[MAX_PATH];
    HMODULE loaded = GetModuleHandleA(name.c_str());
    if (loaded) {
        DWORD n = GetModuleFileNameA(loaded, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            return path;
    }
    char folders[3 * MAX_PATH + 3] = "";
    char folder[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        char* slash = strrchr(folder, '\\');
        if (slash)
            *slash = 0;
        strcat(folders, folder);
        strcat(folders, ";");
    }
    n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        strcat(folders, folder);
        strcat(folders, ";");
    }
    n = GetWindowsDirectoryA(folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        strcat(folders, folder);
    n = SearchPathA(folders, name.c_str(), ".dll", MAX_PATH, path, nullptr);
    if (n == 0 || n >= MAX_PATH)
        n = SearchPathA(nullptr, name.c_str(), ".dll", MAX_PATH, path, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return path;
}

}  // namespace

extern "C" int WINAPI YQSetup_GetDLLPathFromCLSID(const char* classId, char* buffer, int size)
{
    std::string path;
    if (classId && yqsetup::IsKeyName(classId)) {
        char subkey[yqsetup::kTextMax + 32];
        snprintf(subkey, sizeof subkey, "CLSID\\%s\\InprocServer32", classId);
        yqsetup::Key key;
        if (key.open(HKEY_CLASSES_ROOT, subkey, KEY_READ) == ERROR_SUCCESS &&
            yqsetup::ReadText(key.get(), nullptr, path) && !path.empty() && path.find('\\') == std::string::npos)
            path = findLibrary(path);
    }
    if (!buffer || size <= 0)
        return 0;
    size_t n = path.size() < (size_t)size - 1 ? path.size() : (size_t)size - 1;
    memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return (int)n;
}
