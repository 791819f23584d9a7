// wholepath.cpp - the whole path of a file the user names: from the current
// folder, or from a path of the host system the program runs on.
#include <windows.h>
#include "talun/viewservices.h"
#include "talun/fileopen.h"

BOOL App_MakeWholePath(LPCSTR path, LPSTR out, int size)
{
    if (!path || !out || size <= 0)
        return FALSE;
    out[0] = 0;
    char given[MAX_PATH];
    lstrcpynA(given, path, sizeof(given));
    // A path of the host system that runs the program (a shell's completion
    // gives "/home/..."), when the system offers its conversion: the name
    // of the same file on one of the program's drives.
    typedef WCHAR*(CDECL * HostToDos)(const char*);
    static const HostToDos hostToDos = reinterpret_cast<HostToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (path[0] == '/' && path[1] != '/' && hostToDos) {
        // The call takes the host's own (UTF-8) spelling of the path; the
        // program's text is in the system's code page ("tönë déjà" has
        // letters whose bytes differ between the two).
        WCHAR wide[MAX_PATH];
        char host[4 * MAX_PATH];
        const bool spelled = MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) > 0 &&
                             WideCharToMultiByte(CP_UTF8, 0, wide, -1, host, sizeof(host), nullptr, nullptr) > 0;
        if (WCHAR* dos = spelled ? hostToDos(host) : nullptr) {
            char converted[MAX_PATH];
            if (WideCharToMultiByte(CP_ACP, 0, dos, -1, converted, sizeof(converted), nullptr, nullptr) > 0)
                lstrcpynA(given, converted, sizeof(given));
            HeapFree(GetProcessHeap(), 0, dos);
        }
    }
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(given, sizeof(full), full, nullptr);
    if (n == 0 || n >= sizeof(full) || (int)n >= size)
        return FALSE;
    lstrcpynA(out, full, size);
    return TRUE;
}
