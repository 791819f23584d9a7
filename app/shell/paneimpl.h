// paneimpl.h - what the shell's pane code shares inside the shell: pointer
// lists of panes, the frame's re-layout of its docked area, and the empty
// panes of the kinds whose windows the program does not hold yet.
//
// Threads: UI thread only; no locks.
#pragma once
#include <windows.h>
#include "talun/docpane.h"

namespace panes {

// A kernel list of pointers (the frame's and the docker's lists).
inline LONG count(HYQLIST list) { return list ? list->count : 0; }
inline void* at(HYQLIST list, LONG index) { return reinterpret_cast<void**>(list->storage)[index]; }
inline LONG find(HYQLIST list, const void* item)
{
    for (LONG i = 0; i < count(list); ++i)
        if (at(list, i) == item)
            return i;
    return -1;
}
inline bool insert(HYQLIST list, LONG index, const void* item)
{
    return list && SUCCEEDED(YqList_InsertList(list, index, &item, 1));
}
inline void removeAt(HYQLIST list, LONG index)
{
    if (list && index >= 0 && index < list->count)
        YqList_DeleteList(list, index, 1, FALSE);
}
inline void remove(HYQLIST list, const void* item) { removeAt(list, find(list, item)); }
inline HYQLIST create(LONG initial)
{
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), initial, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    return list;
}

inline bool isDocked(const tDOCPANE* pane) { return (pane->fdwDock & DPF_DOCKED) == DPF_DOCKED; }
inline bool isBar(const tDOCPANE* pane) { return (pane->fdwDock & DPF_BAR) != 0; }
inline DWORD stateOf(DWORD dock) { return dock & DPF_STATEMASK; }

// The docker pane of the frame, or null.
inline tDOCPANE* docker(const tMAINFRAME* frame)
{
    return frame ? static_cast<tDOCPANE*>(frame->pDockerPane) : nullptr;
}

// The frame re-lays out its docked area (band and docker) with a pane whose
// dock state changed and the placement it takes (the docker writes the
// pane's rectangle into it).
void relayoutDocked(tMAINFRAME* frame, tDOCPANE* pane, WINDOWPLACEMENT* placement);

// The window styles of a dock state (without the scroll bars).
DWORD styleOf(DWORD dock);
DWORD exStyleOf(DWORD dock);

// The default placement: shown normally at (40, 20, 440, 320).
void defaultPlacement(WINDOWPLACEMENT* placement);

// The kind's operations of the empty pane a standard pane id opens as
// while its window is not in the program.
const tDOCPANECLASS* emptyPaneClass(void);

// A pane that holds the kernel's explorer control: moved to a new pane
// window, the control goes with it and notifies that window (FALSE when
// there is no control to move).  Escape ends the control's drag.
bool attachExplorer(HWND control, HWND window);
bool explorerCommand(HWND control, WPARAM wParam);

}  // namespace panes
