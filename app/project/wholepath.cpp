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
        if (WCHAR* dos = hostToDos(path)) {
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
