// dllmain.cpp - the kernel's entry point.
//
// Keeps the module instance and the attached-thread count.  The ordered
// start-up of the kernel's services is added by the modules as they come.
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"
#include "internationals.h"
#include "printfn.h"
#include "imagestartup.h"
#include "timer_internal.h"
#include "uiobjects.h"
#include "monitorbinding.h"
#include "internationaltokens.h"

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
    return _stricmp(YqGetFileNamePtr(path), "RunDLL32.exe") == 0;
}

// ---- Start-up and shutdown of the kernel's own services --------------------
// The kernel's settings ("Kernel" under the application "Talun", version 1.0)
// come first: the processor detection and the language code read them.

// The kernel's COM class is registered by DllRegisterServer only (regsvr32
// or the installer), never here: a copy loaded from elsewhere must not
// re-point the machine-wide class to itself.
static void startKernelServices(KernelState& ks)
{
    HYQMETRIC settings = nullptr;
    if (SUCCEEDED(YqMetric_Open(&settings, "Talun", TALUNK_VERSION, "Kernel")))
        ks.settings = settings;
    YqGetCPUSupport(0);
    // The monitor functions, before any window placement service runs.
    bindMonitorFunctions();
    // The locale's separators are read before the language instance opens,
    // so that the language code it records stays in the record.
    readInternationals();
    HYQLANG language = nullptr;
    if (SUCCEEDED(YqLang_Open(&language, ks.instance, 0, 0)))
        ks.language = language;
    // The separator tokens and labels, from the record and the kernel's strings.
    defineInternationalTokens();
    // The UI colour table, read from the kernel's settings.
    uiColorsOn();
    // The control classes, once the UI colours exist.
    YqInitControls();
    // The summary item descriptions come from the language instance's texts.
    YqSummary_LoadResources();
    // The image library starts with an empty stock table registry.
    DibInitVideoDSP();
    YqVideoDSP_ForceExternRef();
}

static void stopKernelServices(KernelState& ks)
{
    YqSummary_FreeResources();
    YqTerminateControls();
    // The cached UI objects (brushes, pens, cursors, icons, fonts).
    uiObjectsShutdown();
    dialogFontShutdown();
    YqLang_Close(ks.language);
    ks.language = nullptr;
    tokenListShutdown();
    YqMetric_Close(ks.settings);
    ks.settings = nullptr;
}

// ---- end of the kernel's own services ----------------------------------------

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
        if (!ks.hostedByRunDll)
            startKernelServices(ks);
        // Last step of the attach, also inside RunDLL32: the scratch buffers.
        YqThreadBuf_CreateList();
        InterlockedIncrement(&ks.threadCount);
        break;
    case DLL_THREAD_ATTACH:
        InterlockedIncrement(&ks.threadCount);
        break;
    case DLL_THREAD_DETACH:
        YqThreadBuf_FreeCurrent();
        InterlockedDecrement(&ks.threadCount);
        break;
    case DLL_PROCESS_DETACH:
        YqThreadBuf_FreeAll();
        InterlockedDecrement(&ks.threadCount);
        if (!ks.hostedByRunDll)
            stopKernelServices(ks);
        ks.instance = nullptr;
        break;
    }
    return TRUE;
}
