// paneimpl.h - what the shell's pane code shares inside the shell: the
// standard panes, the docker, the frame's layout of its docked area, and
// the empty panes of the kinds whose windows the program does not hold
// yet.  The pane record itself is the widgets' (talun/docpane.h); it
// reaches the docker and the layout through the table the shell registers
// (DOCKSERVICES, talun/viewservices.h).
//
// Threads: UI thread only; no locks.
#pragma once
#include <windows.h>
#include "talun/docpane.h"

/* ---- The standard panes ---- */
/* Opens (or brings forward) the standard pane of a command 40410-40416;
 * a pane whose window is not in the program yet opens as an empty pane of
 * its kind.  Returns the pane, or null. */
tDOCPANE* DocPane_OpenStandard(tMAINFRAME* frame, UINT command);
/* The View command of a standard pane: an open pane closes when the
 * command comes from the menu or a key, and comes forward when it comes
 * from a control; a closed one opens.  1, or 0 when nothing could open. */
LONG      DocPane_ToggleStandard(tMAINFRAME* frame, UINT command, BOOL fromControl);
/* 1 while the standard pane of a View command 40410-40416 is open. */
BOOL      DocPane_IsStandardOpen(tMAINFRAME* frame, UINT command);
/* The command that opens a standard pane id, 0 for other ids. */
UINT      DocPane_CommandForId(LONG id);

/* ---- The docker ---- */
tDOCPANE* Docker_Create(tMAINFRAME* frame, LONG id);
void      Docker_ActivatePane(tDOCPANE* docker, LONG id);
void      Docker_UpdatePane(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement);
void      Docker_RemovePane(tDOCPANE* docker, tDOCPANE* pane);
void      Docker_DockRectForPoint(tDOCPANE* docker, tDOCPANE* pane, RECT* rect, DWORD* position, BOOL fresh);
void      Docker_ToggleMaximize(tDOCPANE* docker, tDOCPANE* pane);
void      Docker_Layout(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement);

/* ---- The frame's layout ---- */
void      MainFrame_ComputeLayout(tMAINFRAME* frame);
void      MainFrame_Layout(tMAINFRAME* frame, WPARAM sizeType);
void      MainFrame_ToggleStatusBar(tMAINFRAME* frame);
void      MainFrame_LayoutBand(tMAINFRAME* frame, tDOCPANE* pane, RECT* proposed);
LRESULT   MainFrame_OnSplitterMouse(tMAINFRAME* frame, UINT message, WPARAM wParam, LPARAM lParam);
/* The frame's WM_NCHITTEST on a client point: the splitter hit code. */
void      MainFrame_SetSplitterHit(tMAINFRAME* frame, POINT client);

namespace shell {

// The kind's operations of the empty pane a standard pane id opens as
// while its window is not in the program.
const tDOCPANECLASS* emptyPaneClass(void);

// A pane that holds the kernel's explorer control: moved to a new pane
// window, the control goes with it and notifies that window (FALSE when
// there is no control to move).  Escape ends the control's drag.
bool attachExplorer(HWND control, HWND window);
bool explorerCommand(HWND control, WPARAM wParam);

}  // namespace shell
