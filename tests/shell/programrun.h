// programrun.h - a suite that runs the program's shell in this test
// program: its messages handled as the loop would, and at its end a frame
// still open closed through its message loop, then shut-down takes every
// part down.
#pragma once
#include <windows.h>
#include "talun/mainframe.h"
#include "talun/undo.h"

// Lets the frame handle what is queued for it (posted commands, refresh).
inline void pumpFrame()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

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
