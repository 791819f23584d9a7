// windowping.cpp - windowping.exe TIMEOUT_MS [NAME]: do the top-level windows
// of the running programs named NAME (talun.exe unless given) answer?
// windowping.exe fault [NAME]: makes such a program fault, as a crash would
// (a thread of its own that starts at address 0), so that a test sees how
// the program reports a crash.
//
// Each visible top-level window of such a process is sent WM_NULL with
// SendMessageTimeout; a line per window says "win <handle> '<title>'" when it
// answered in time and "hung <handle> '<title>'" when it did not.  Exit code
// 0 when every window answered, 3 when one did not, 2 when there is no such
// window.  The random-gesture test on the program runs it between gestures.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Search {
    const char* name;
    UINT timeout;
    int found = 0;
    int hung = 0;
};

bool processNamed(DWORD pid, const char* name)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    char path[MAX_PATH] = "";
    DWORD size = sizeof(path);
    const bool got = QueryFullProcessImageNameA(process, 0, path, &size) != 0;
    CloseHandle(process);
    if (!got)
        return false;
    const char* base = strrchr(path, '\\');
    base = base ? base + 1 : path;
    return lstrcmpiA(base, name) == 0;
}

BOOL CALLBACK pingWindow(HWND w, LPARAM data)
{
    Search* s = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(w))
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (!processNamed(pid, s->name))
        return TRUE;
    ++s->found;
    char title[256] = "";
    GetWindowTextA(w, title, sizeof(title));
    DWORD_PTR result = 0;
    const bool answered =
        SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, s->timeout, &result) != 0;
    if (!answered)
        ++s->hung;
    printf("%s %p '%s'\n", answered ? "win" : "hung", static_cast<void*>(w), title);
    return TRUE;
}

}  // namespace

// Starts a thread at address 0 in the first process named `name`.
int injectFault(const char* name)
{
    struct Found {
        const char* name;
        DWORD pid = 0;
    } found{name};
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            Found* f = reinterpret_cast<Found*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (!processNamed(pid, f->name))
                return TRUE;
            f->pid = pid;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.pid)
        return 2;
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                     PROCESS_VM_WRITE | PROCESS_VM_READ,
                                 FALSE, found.pid);
    if (!process)
        return 1;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    CloseHandle(process);
    printf("fault %lu\n", (unsigned long)found.pid);
    return thread ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc > 1 && !strcmp(argv[1], "fault"))
        return injectFault(argc > 2 ? argv[2] : "talun.exe");
    Search s;
    s.timeout = argc > 1 ? (UINT)atoi(argv[1]) : 5000;
    s.name = argc > 2 ? argv[2] : "talun.exe";
    EnumWindows(pingWindow, reinterpret_cast<LPARAM>(&s));
    fflush(stdout);
    return s.hung ? 3 : s.found ? 0 : 2;
}
