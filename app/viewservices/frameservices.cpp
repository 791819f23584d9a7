// frameservices.cpp - the entry points of the main frame and the
// application state, and what they answer while there is no frame (a
// program or test that has not registered the shell's table): both are
// rows of TALUN_FRAME_SERVICES (talun/viewservices.h), the helpers of the
// answers are here.
#include <stdio.h>
#include "talunk.h"
#include "viewslots.h"
#include "talun/prefs.h"
#include "talun/panwnd.h"
#include "talun/selectpopup.h"

namespace viewservices {
std::atomic<const FRAMESERVICES*> frame{nullptr};
}  // namespace viewservices

namespace {

// The word that the current document's changes go to while no frame shows
// them; flushing drops its bits.
LONG g_noFrameRefresh = 0;
LONG* noFrameRefreshWord() { return &g_noFrameRefresh; }

HYQLANG moduleLanguage()
{
    static HYQLANG language = [] {
        HYQLANG l = nullptr;
        if (FAILED(YqLang_Open(&l, GetModuleHandleA(nullptr), 0, 8192)))
            l = nullptr;
        return l;
    }();
    return language;
}

int noFrameErrorBox(int context, HRESULT hr, LPCSTR detail)
{
    char text[400];
    snprintf(text, sizeof(text), "error box without a frame: context %d, 0x%08lX %s\n", context, (unsigned long)hr,
             detail ? detail : "");
    OutputDebugStringA(text);
    return IDOK;
}

}  // namespace

#define FRAME_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(viewservices::frame), FRAMESERVICES, __VA_ARGS__)
TALUN_FRAME_SERVICES(FRAME_ENTRY)
#undef FRAME_ENTRY
