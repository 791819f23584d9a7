// files.cpp - file tests and the copy and rename of files and folders.
#include <yqis.h>

#include <cstdio>

#include "setup.h"

namespace yqsetup {

bool FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace yqsetup

extern "C" BOOL WINAPI YQSetup_CopyFile(const char* source, const char* target, BOOL failIfExists)
{
    return CopyFileA(source, target, failIfExists);
}

// The C library's rename: 0 when done, -1 when not.
extern "C" int WINAPI YqRenameDirectory(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return -1;
    return rename(oldName, newName) == 0 ? 0 : -1;
}
