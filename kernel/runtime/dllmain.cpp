// dllmain.cpp - the kernel's entry point: the start-up and shutdown of the
// kernel's services in their one order, and the hook through which the
// program passes system colour changes on.
//
// Inside a RunDLL32 host (the plug-in enumeration child) only the time
// source, the Windows 95 flag, the module instance, the scratch buffer list
// and the thread count come up: the enumeration entry point needs no
// settings, language or tokens.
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
//
// The kernel's COM class is registered by DllRegisterServer only (regsvr32
// or the installer), never here: a copy loaded from elsewhere must not
// re-point the machine-wide class to itself, and a user who may not write
// the class keys can still load the kernel.  The start-up result is that of
// the token list and the language instance.
static HRESULT startKernelServices(KernelState& ks)
{
    HYQMETRIC settings = nullptr;
    if (SUCCEEDED(YqMetric_Open(&settings, "Talun", TALUNK_VERSION, "Kernel")))
        ks.settings = settings;
    // The steps below read many of the kernel's settings, most of them not
    // stored: one listing of the key's value names answers for those.
    YqMetric_ReadBatch(YQ_KERNEL_METRICS, TRUE);
    YqGetCPUSupport(0);
    HRESULT hr = tokenListStartup();
    if (SUCCEEDED(hr)) {
        HYQLANG language = nullptr;
        hr = YqLang_Open(&language, ks.instance, 0, 0);
        if (SUCCEEDED(hr)) {
            ks.language = language;
            // The locale's names and separators and the tokens made from
            // them, with the labels from the kernel's strings.
            YqLang_GetInternationals(nullptr, 0);
            // The UI colour table from the kernel's settings, then the
            // control classes, which draw with it.
            uiColorsOn();
            YqInitControls();
        }
    }
    // Whatever the steps above gave.  The image library starts with an
    // empty stock table registry; the summary item descriptions come from
    // the language instance's texts; the monitor functions are bound before
    // any window placement service runs.
    DibInitVideoDSP();
    YqSummary_LoadResources();
    bindMonitorFunctions();
    YqVideoDSP_ForceExternRef();
    YqMetric_ReadBatch(YQ_KERNEL_METRICS, FALSE);
    return hr;
}

static void stopKernelServices(KernelState& ks)
{
    // The monitor slots stay bound: there is nothing to undo.
    YqSummary_FreeResources();
    // The cached UI objects (fonts, colours, brushes, pens, cursors, icons).
    uiObjectsShutdown();
    dialogFontShutdown();
    YqTerminateControls();
    YqLang_Close(ks.language);
    ks.language = nullptr;
    tokenListShutdown();
    YqMetric_Close(ks.settings);
    ks.settings = nullptr;
}

// ---- end of the kernel's own services ----------------------------------------

}  // namespace talunk

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    using namespace talunk;
    KernelState& ks = kernelState();
    BOOL result = TRUE;
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        clockSetup();  // first: every later step may time itself
        YqTimer_LateInitialize();
        YqIsWin95();
        ks.instance = instance;
        ks.hostedByRunDll = hostIsRunDll();
        HRESULT hr = S_OK;
        if (!ks.hostedByRunDll)
            hr = startKernelServices(ks);
        // Last step of the attach, also inside RunDLL32: the scratch buffers.
        YqThreadBuf_CreateList();
        InterlockedIncrement(&ks.threadCount);
        // A failed start-up fails the load; the loader then detaches the
        // library, which takes down what did come up.
        result = SUCCEEDED(hr) ? TRUE : FALSE;
        break;
    }
    case DLL_THREAD_ATTACH:
        InterlockedIncrement(&ks.threadCount);
        break;
    case DLL_THREAD_DETACH:
        InterlockedDecrement(&ks.threadCount);
        YqThreadBuf_FreeCurrent();
        break;
    case DLL_PROCESS_DETACH:
        InterlockedDecrement(&ks.threadCount);
        // At the process's end (reserved set) the system has already ended
        // every other thread wherever it was, perhaps holding the window
        // system's or the heap's lock, which the steps below take: the exit
        // would hang on it.  The process's end frees what they free; the
        // kernel lets go of its buffers, objects and classes only when it is
        // unloaded.
        if (reserved)
            break;
        YqThreadBuf_FreeAll();
        if (!ks.hostedByRunDll)
            stopKernelServices(ks);
        ks.instance = nullptr;
        break;
    }
    return result;
}

// The program's main window procedure passes every message here; a system
// colour change reaches the kernel's cached colours and its controls.
YQEXPORT LRESULT YQAPI YqKernel_UserPrefChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE) {
        talunk::highColorChanged();
        talunk::uiSystemColorsChanged();
        YqControls_UserPrefChanges(window, WM_SYSCOLORCHANGE, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
