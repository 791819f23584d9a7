// openplugin.cpp - a library that says in its version resource that it
// registers itself.  Its DllMain writes a marker file beside itself when it
// is loaded to run, so a test can tell whether anything ran its code.
#include <windows.h>
#include <string.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(instance, path, MAX_PATH - 8);
        if (n && n < MAX_PATH - 8) {
            strcpy(path + n, ".ran");
            HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    }
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) { return S_OK; }
extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) { return S_OK; }
