// dllmain.cpp - the kernel's entry point.
//
// Keeps the module instance and the attached-thread count.  The ordered
// start-up of the kernel's services is added by the modules as they come.
#include <windows.h>
#include <string.h>
#include "kernelstate.h"
#include "timer_internal.h"
#include "talunk/timer.h"

namespace talunk {

KernelState& kernelState()
{
    static KernelState state;
    return state;
}

static bool hostIsRunDll()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    if (n == 0 || n >= sizeof(path))
        return false;
    const char* base = strrchr(path, '\\');
    base = base ? base + 1 : path;
    return _strnicmp(base, "rundll32", 8) == 0;
}

}  // namespace talunk

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    using namespace talunk;
    KernelState& ks = kernelState();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        clockSetup();  // first: every later step may time itself
        YqTimer_LateInitialize();
        ks.instance = instance;
        ks.hostedByRunDll = hostIsRunDll();
        InterlockedIncrement(&ks.threadCount);
        break;
    case DLL_THREAD_ATTACH:
        InterlockedIncrement(&ks.threadCount);
        break;
    case DLL_THREAD_DETACH:
        InterlockedDecrement(&ks.threadCount);
        break;
    case DLL_PROCESS_DETACH:
        InterlockedDecrement(&ks.threadCount);
        ks.instance = nullptr;
        break;
    }
    return TRUE;
}
