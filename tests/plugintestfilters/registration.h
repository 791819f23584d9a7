// registration.h - registers a test DLL (testfilters.dll, videotestfx.dll),
// from the folder of the running program, with the system folder's
// regsvr32 (bounded wait).
#pragma once
#include <windows.h>
#include <string>

inline bool registerTestDll(const char* name)
{
    char exe[MAX_PATH], system[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.rfind('\\') + 1);
    GetSystemDirectoryA(system, MAX_PATH);
    std::string app = std::string(system) + "\\regsvr32.exe";
    std::string cmd = "\"" + app + "\" /s \"" + dir + name + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(app.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code == 0;
}

inline bool registerTestFilters()
{
    return registerTestDll("testfilters.dll");
}
