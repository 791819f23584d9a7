// helpwrap.cpp - the note of the pop-up help requests that the program
// makes of the kernel, in the app tests' program, which links with --wrap
// for it.
#include <stdio.h>
#include "playdoubles.h"
#include "talun/viewservices.h"
#include "talunk/help.h"

extern "C" {
// A pop-up help request is noted with its window (the main frame or
// another), context id, control id and the help id its table gives the
// control, then reaches the kernel.
LONG_PTR WINAPI __real_YqHelp_ContextPopupHelp(int kind, HWND window, DWORD contextId, int controlId,
                                               const YQHELPMAP* map, LPCSTR path);
LONG_PTR WINAPI __wrap_YqHelp_ContextPopupHelp(int kind, HWND window, DWORD contextId, int controlId,
                                               const YQHELPMAP* map, LPCSTR path)
{
    DWORD helpId = 0;
    for (const YQHELPMAP* m = map; m && m->controlId; ++m)
        if (m->controlId == (DWORD)controlId) {
            helpId = m->helpId;
            break;
        }
    char text[120];
    snprintf(text, sizeof(text), "YqHelp_ContextPopupHelp %d %s %lu %d %lu", kind,
             window && window == MainFrame_GetWindow() ? "frame" : "other", (unsigned long)contextId, controlId,
             (unsigned long)helpId);
    playdoubles::note(text);
    return __real_YqHelp_ContextPopupHelp(kind, window, contextId, controlId, map, path);
}
}
