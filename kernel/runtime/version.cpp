// version.cpp - the kernel's version number, the version check of its
// clients and the thread count.
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"

YQEXPORT DWORD YQAPI YqKernel_GetVersion(void)
{
    return TALUNK_VERSION;
}

YQEXPORT LONG YQAPI YqKernelGetThreadCount(void)
{
    return talunk::kernelState().threadCount;
}

namespace {

const char kCheckCaption[] = "Halvorn Ostrel Kernel";

// The check kind with which a client asks for "this version or a newer one".
constexpr DWORD kCheckAtLeast = 2;

}  // namespace

// Every client runs the check at its own start-up: a refusal shows why and
// the client ends.
YQEXPORT HRESULT YQAPI YqKernel_CheckVersion(HWND owner, LPCSTR client, DWORD required, DWORD kind, DWORD)
{
    char text[512];
    OSVERSIONINFOA vi;
    memset(&vi, 0, sizeof(vi));
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (GetVersionExA(&vi) && vi.dwMajorVersion < 4) {
        strcpy(text, "This product requires Windows 95 or Windows NT 4.0 or later.");
    } else if (kind == kCheckAtLeast) {
        if (required <= TALUNK_VERSION)
            return S_OK;
        strcpy(text, "The version of the Halvorn Ostrel Kernel is too old.");
    } else {
        // The client's name is text of the caller: an argument, never the format.
        snprintf(text, sizeof(text), "The version of the Halvorn Ostrel Kernel is incompatible with the following "
                                     "client:\n\n%s.",
                 client ? client : "");
    }
    YqMessageBox(owner, text, kCheckCaption, MB_ICONINFORMATION);
    return E_FAIL;
}
