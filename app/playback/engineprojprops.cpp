// engineprojprops.cpp - the engine connection's way into the current
// project's properties sheet, opened at its Audio page.  UI thread.
#include <windows.h>
#include "talun/engine.h"
#include "talun/projprops.h"
#include "talun/viewservices.h"

LONG Engine_ShowProjectProperties(HWND owner, DWORD)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return 1;
    const BOOL applied = ProjProps_ShowSheet(owner, PROJPROPS_PAGE_AUDIO, ProjProps_InitFromProject,
                                             ProjProps_ApplyToProject, ProjProps_StoreAsDefaults, project);
    return applied ? 0 : 1;
}
