// apprunning.cpp - whether a program is running: a top-level window of its
// class, or its program file held open by another process.
#include <yqis.h>

#include <cstdio>
#include <string>

#include "setup.h"

extern "C" BOOL WINAPI YQSetup_CheckIfAppIsRunning(const char* windowClass)
{
    if (!windowClass || !*windowClass)
        return FALSE;
    return FindWindowA(windowClass, nullptr) != nullptr;
}

extern "C" BOOL WINAPI YQSetup_CheckIfAppIsRunningEx(const char* windowClass, const char* programFile)
{
    if (YQSetup_CheckIfAppIsRunning(windowClass))
        return TRUE;
    // The program's registered path, under the key of its file name.
    if (!yqsetup::IsKeyName(programFile))
        return FALSE;
    char subkey[yqsetup::kTextMax + 80];
    snprintf(subkey, sizeof subkey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\%s", programFile);
    yqsetup::Key key;
    if (key.open(HKEY_LOCAL_MACHINE, subkey, KEY_READ) != ERROR_SUCCESS)
        return FALSE;
    std::string path;
    if (!yqsetup::ReadText(key.get(), nullptr, path) || path.empty() || !yqsetup::FileExists(path.c_str()))
        return FALSE;
    // A program being run is held open: an open without sharing fails.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    CloseHandle(file);
    return FALSE;
}
