// docpaneimpl.h - what the pane record's two files share: the window
// styles of a dock state, and the re-layout of the frame's docked area
// (band and docker) that the shell does through its table
// (DOCKSERVICES, talun/viewservices.h).
//
// Threads: UI thread only; no locks.
#pragma once
#include <windows.h>
#include "talun/docpane.h"

namespace widgets {

// The frame re-lays out its docked area (band and docker) with a pane whose
// dock state changed and the placement it takes (the docker writes the
// pane's rectangle into it).
void relayoutDocked(tMAINFRAME* frame, tDOCPANE* pane, WINDOWPLACEMENT* placement);

// The window styles of a dock state (without the scroll bars).
DWORD styleOf(DWORD dock);
DWORD exStyleOf(DWORD dock);

// The instance the pane window class was registered with (null while it
// is not): the pane windows are made with it.
HINSTANCE classInstance(void);

}  // namespace widgets
