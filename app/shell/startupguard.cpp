// startupguard.cpp - the guard around calls into audio and video plug-ins.
//
// A guarded call runs under the shared fault guard (common/faultguard.h):
// a fault that nothing inside the plug-in handles comes to the plug-in
// filter, and when it answers 1 the plug-in call is abandoned and the
// program goes on.  Otherwise the fault is left to the system (the whole run
// is in pass-on mode).
#include <windows.h>
#include "talunk.h"
#include "common/faultguard.h"
#include "talun/mainframe.h"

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
    const DWORD fault = talun::callGuarded(
        fn, context,
        [](EXCEPTION_POINTERS* exception, void* passOn) {
            return App_PluginExceptionFilter(exception, *static_cast<BOOL*>(passOn));
        },
        &passOn);
    return fault ? E_UNEXPECTED : S_OK;
}
