// startupguard.cpp - the guard around calls into audio and video plug-ins.
//
// A guarded call runs with a per-thread guard record.  An exception that
// no handler of the call's own frames takes reaches the process's top-level
// filter; with a guard on the thread the plug-in filter decides, and when it
// answers 1 the thread resumes at the guard's jump point: the plug-in call
// is abandoned and the program goes on.  Without a guard the exception is
// left to the system (the whole run is in pass-on mode).
#include <windows.h>
#include "talunk.h"
#include "talun/mainframe.h"

namespace {

struct Guard {
    void* jump[5];  // __builtin_setjmp buffer
    BOOL passOn;
    BOOL deciding;  // the filter runs: a second exception is not ours
    Guard* outer;
};

thread_local Guard* t_guard = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
INIT_ONCE g_filterOnce = INIT_ONCE_STATIC_INIT;

// Where a thread resumes after the filter abandoned its guarded call.
[[noreturn]] void resumeAtGuard()
{
    __builtin_longjmp(t_guard->jump, 1);
}

LONG WINAPI topLevelFilter(EXCEPTION_POINTERS* exception)
{
    Guard* guard = t_guard;
    if (!guard || guard->deciding)
        return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
    guard->deciding = TRUE;
    LONG decision = App_PluginExceptionFilter(exception, guard->passOn);
    guard->deciding = FALSE;
    if (decision != EXCEPTION_EXECUTE_HANDLER)
        return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
    // Resume on a fresh, aligned stretch below the faulting frame.
    CONTEXT* context = exception->ContextRecord;
    context->Rsp = ((context->Rsp - 512) & ~(DWORD64)15) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&resumeAtGuard);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

LONG App_PluginExceptionFilter(EXCEPTION_POINTERS* exception, BOOL passOn)
{
    const DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
    if (code == EXCEPTION_DATATYPE_MISALIGNMENT || passOn)
        return EXCEPTION_CONTINUE_SEARCH;
    HWND owner = GetCurrentThreadId() == App_GetUIThreadId() ? MainFrame_GetWindow() : nullptr;
    // String 50: "Fatal error in a DirectX plug-in. $(AppName) will try to continue."
    if (YqMsgBoxId(App_GetLanguage(), owner, MB_OKCANCEL | MB_ICONEXCLAMATION, 50) == IDOK)
        UnhandledExceptionFilter(exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

HRESULT App_CallGuarded(APPGUARDEDPROC fn, void* context, BOOL passOn)
{
    if (!fn)
        return E_POINTER;
    InitOnceExecuteOnce(
        &g_filterOnce,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            g_previousFilter = SetUnhandledExceptionFilter(topLevelFilter);
            return TRUE;
        },
        nullptr, nullptr);
    Guard guard = {};
    guard.passOn = passOn;
    guard.outer = t_guard;
    t_guard = &guard;
    HRESULT hr = S_OK;
    if (__builtin_setjmp(guard.jump) == 0)
        fn(context);
    else
        hr = E_UNEXPECTED;
    t_guard = guard.outer;
    return hr;
}
