// childrun.h - runs suites of this test program in a child process whose
// command line holds only the program's own switches (the suite to run is
// named in the environment), as the program's start-up reads its command
// line.  The child's exit code (0 when its tests passed), and the number
// of tests it ran, read from its report.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

inline DWORD runShellChild(const char* filter, const char* switches, int* testsRun, DWORD timeoutMs = 240000)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string cl = "\"" + std::string(exe) + "\"" + switches;
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    const std::string report = std::string(tmp) + "talun_shellchild_" + std::to_string(GetCurrentProcessId()) + ".xml";
    DeleteFileA(report.c_str());
    SetEnvironmentVariableA("GTEST_OUTPUT", ("xml:" + report).c_str());
    SetEnvironmentVariableA("GTEST_FILTER", filter);
    SetEnvironmentVariableA("GTEST_ALSO_RUN_DISABLED_TESTS", "1");
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(exe, &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("GTEST_OUTPUT", nullptr);
    SetEnvironmentVariableA("GTEST_FILTER", nullptr);
    SetEnvironmentVariableA("GTEST_ALSO_RUN_DISABLED_TESTS", nullptr);
    if (!started)
        return 0xDEAD0001;
    DWORD code = 0xDEAD0002;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 0xDEAD0003);
        WaitForSingleObject(pi.hProcess, 10000);
    }
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    *testsRun = 0;
    if (FILE* f = fopen(report.c_str(), "rb")) {
        char head[512] = "";
        const size_t n = fread(head, 1, sizeof(head) - 1, f);
        head[n] = 0;
        fclose(f);
        if (const char* at = strstr(head, "<testsuites tests=\""))
            *testsRun = atoi(at + strlen("<testsuites tests=\""));
    }
    DeleteFileA(report.c_str());
    return code;
}
