// deadrunfiles.h - the work files that a run of the program which has since
// died (killed in the middle of a save or a render) left in a folder.
//
// The program's work files carry the id of the process that writes them
// ("~demo.tal.123-0.tmp" of a project save, "out.wav.123.rendering" of a
// render, "out.wav.123.old" of a file set aside while the new one takes its
// place, "UND123-0.tmp" and "RED123-0.tmp" of a session's undo history).  A file whose id names no running process is a dead run's: its
// work file is deleted, and a file it set aside goes back under its own
// name when nothing took that name, else it is deleted.  A file whose id
// is a running process, or that has no id where one belongs, is left; an
// undo history also stays until it has not been written for an hour.
//
// Threads: any; nothing here locks.
#pragma once
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace talun {

// True when no running process has this id (this process is running).
inline bool processGone(DWORD pid)
{
    if (pid == 0 || pid == GetCurrentProcessId())
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that id
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

namespace deadrun {

// The id in the digits between the last `before` ahead of `end` and `end`
// (those of "name.<id>.rendering"), or 0 when they are not all digits.
inline DWORD idBefore(const std::string& name, size_t end, char before)
{
    const size_t start = name.rfind(before, end ? end - 1 : 0);
    if (start == std::string::npos || start + 1 >= end)
        return 0;
    DWORD id = 0;
    for (size_t i = start + 1; i < end; ++i) {
        if (name[i] < '0' || name[i] > '9' || id > 0x0FFFFFFF)
            return 0;
        id = id * 10 + (DWORD)(name[i] - '0');
    }
    return id;
}

// How long a dead session's undo history must have been left unwritten.
inline constexpr LONGLONG kHistoryIdleSeconds = 3600;

// True when the file found was last written at least `seconds` ago.
inline bool idleFor(const WIN32_FIND_DATAA& found, LONGLONG seconds)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = now.dwLowDateTime;
    a.HighPart = now.dwHighDateTime;
    b.LowPart = found.ftLastWriteTime.dwLowDateTime;
    b.HighPart = found.ftLastWriteTime.dwHighDateTime;
    return a.QuadPart > b.QuadPart && (LONGLONG)((a.QuadPart - b.QuadPart) / 10000000ULL) >= seconds;
}

inline bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = strlen(tail);
    return s.size() > n && _stricmp(s.c_str() + s.size() - n, tail) == 0;
}

}  // namespace deadrun

// Removes from the folder (ending in a backslash, or empty for the current
// one) the work files of the program's runs that are no longer running.
inline void removeDeadRunFiles(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    const std::string pattern = folder + "*";
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string name = found.cFileName;
        const std::string path = folder + name;
        DWORD id = 0;
        if (deadrun::endsWith(name, ".rendering")) {
            id = deadrun::idBefore(name, name.size() - 10, '.');
            if (id && processGone(id))
                DeleteFileA(path.c_str());
        } else if (name[0] == '~' && deadrun::endsWith(name, ".tmp")) {
            // "~name.<id>-<n>.tmp": an id, then a number of one digit or more.
            const size_t dash = name.rfind('-');
            const size_t end = name.size() - 4;
            id = dash != std::string::npos && dash + 1 < end ? deadrun::idBefore(name, dash, '.') : 0;
            for (size_t i = dash + 1; id && i < end; ++i)
                if (name[i] < '0' || name[i] > '9')
                    id = 0;
            if (id && processGone(id))
                DeleteFileA(path.c_str());
        } else if ((!_strnicmp(name.c_str(), "UND", 3) || !_strnicmp(name.c_str(), "RED", 3)) &&
                   deadrun::endsWith(name, ".tmp")) {
            // "UND<id>-<n>.tmp", "RED<id>-<n>.tmp": a session's undo history.
            const size_t dash = name.find('-', 3);
            const size_t end = name.size() - 4;
            bool digits = dash != std::string::npos && dash > 3 && dash + 1 < end && dash - 3 <= 9;
            for (size_t i = 3; digits && i < end; ++i)
                digits = i == dash || (name[i] >= '0' && name[i] <= '9');
            id = digits ? (DWORD)strtoul(name.substr(3, dash - 3).c_str(), nullptr, 10) : 0;
            // A history is written at every edit and may sit idle for long; a
            // process id is only known among the processes this one can see
            // (under Wine, those of its own prefix), while the program's
            // folder, where histories live by default, may be shared: a
            // history also has to be left alone for an hour before it goes.
            if (id && processGone(id) && deadrun::idleFor(found, deadrun::kHistoryIdleSeconds))
                DeleteFileA(path.c_str());
        } else if (deadrun::endsWith(name, ".old")) {
            const size_t end = name.size() - 4;
            id = deadrun::idBefore(name, end, '.');
            if (!id || !processGone(id))
                continue;
            const size_t dot = name.rfind('.', end - 1);
            const std::string original = folder + name.substr(0, dot);
            // Set aside while a new file took its place: it is the good one
            // when the new one never arrived.
            if (GetFileAttributesA(original.c_str()) == INVALID_FILE_ATTRIBUTES)
                MoveFileExA(path.c_str(), original.c_str(), MOVEFILE_WRITE_THROUGH);
            else
                DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace talun
