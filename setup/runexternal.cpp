// runexternal.cpp - running a program and waiting until it has ended.
#include <yqis.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup.h"

namespace {

constexpr DWORD kFailed = 0x80004005;
constexpr DWORD kRestartRequired = 3010;

// The system's message for a code, in the user's default language.
void systemMessage(DWORD code, char* text)
{
    if (!text)
        return;
    text[0] = 0;
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, (DWORD)yqsetup::kTextMax, nullptr);
}

// A program file found as the system finds programs (".exe" added to a
// name without extension); empty when there is none.
std::string findProgram(const std::string& name)
{
    if (name.empty() || name.size() >= MAX_PATH)
        return std::string();
    char found[MAX_PATH];
    DWORD n = SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    DWORD attributes = GetFileAttributesA(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string();
    return found;
}

// The program a command line starts.  A quoted path is taken as it stands.
// An unquoted path may hold blanks: of the texts that end at a blank, the
// longest that names a program is taken, so that a program planted at a
// shorter path ("C:\Program.exe" for "C:\Program Files\x.exe") is never
// started in its place.
std::string programOf(const char* commandLine)
{
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '"') {
        const char* end = strchr(p + 1, '"');
        if (!end)
            return std::string();
        return findProgram(std::string(p + 1, end));
    }
    std::string line(p, strnlen(p, MAX_PATH));
    for (size_t end = line.size(); end > 0; --end) {
        if (end < line.size() && line[end] != ' ' && line[end] != '\t')
            continue;
        if (line[end - 1] == ' ' || line[end - 1] == '\t')
            continue;
        std::string program = findProgram(line.substr(0, end));
        if (!program.empty())
            return program;
    }
    return std::string();
}

}  // namespace

extern "C" DWORD WINAPI YQSetup_SilentRunExternalWait(const char* commandLine, char* errorText)
{
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DWORD result = kFailed;
    std::string program = commandLine ? programOf(commandLine) : std::string();
    if (program.empty()) {
        systemMessage(ERROR_FILE_NOT_FOUND, errorText);
        SetCursor(previous);
        return kFailed;
    }
    // CreateProcessA may write into the command line: it gets a copy.
    std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        systemMessage(GetLastError(), errorText);
        SetCursor(previous);
        return kFailed;
    }
    // Blocks until the end: a program that exits with STILL_ACTIVE's value
    // ends the wait as well.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
        result = code;
        if (code != 0 && code != kRestartRequired)
            systemMessage(code, errorText);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetCursor(previous);
    return result;
}
