// module.cpp - the library's entry point: it keeps the module handle.
#include "setup.h"

namespace yqsetup {
namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE ModuleHandle()
{
    return g_module;
}

void SetModuleHandle(HINSTANCE module)
{
    g_module = module;
}

}  // namespace yqsetup

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        yqsetup::SetModuleHandle(module);
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        yqsetup::SetModuleHandle(nullptr);
    }
    return TRUE;
}
