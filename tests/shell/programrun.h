// programrun.h - the end of a suite that ran the program's shell in this
// test program: a frame still open is closed through its message loop,
// then shut-down takes every part down.
#pragma once
#include <windows.h>
#include "talun/mainframe.h"
#include "talun/undo.h"

inline void closeProgram(HWND startedFrame)
{
    if (!startedFrame)
        return;
    if (MainFrame_GetWindow()) {
        // What the suite changed is not kept: the close asks nothing.
        if (YQPROJECT* project = App_GetCurrentProject())
            Project_SaveCleanState(project);
        PostMessageA(MainFrame_GetWindow(), WM_CLOSE, 0, 0);
        App_MessageLoop();
    }
    App_Shutdown(0);
}
