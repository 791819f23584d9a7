// droptarget.cpp - files dropped on the main frame from the shell, and
// drags inside the program routed to the pane under the cursor: the pane's
// drop operation hears the drag over it, its leaving and the drop; a list
// of projects, edit lists or plug-in libraries goes through the file-open
// path, unless it is dropped back on the pane it came from.  The look-ups
// of the frame's panes by id, by window and the active one.
#include <windows.h>
#include <shellapi.h>
#include "talunk.h"
#include "talun/droptarget.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "paneimpl.h"
#include "fileopensubmit.h"

namespace {

// Kinds of the file-open path by their bit in a kind set (1 << (kind - 1)).
constexpr DWORD kAcceptableKinds = 0x3FE;  // media, audio, video, both, project, plug-in, edit list
constexpr DWORD kMediaKinds = 0x19C;       // audio, video, both, and the media kinds' neighbours
constexpr UINT kIdsNoneOpened = 41652;
constexpr LONG kNoSource = 0;

tDOCPANE* pane(void* p) { return static_cast<tDOCPANE*>(p); }

LONG callDrop(tDOCPANE* target, HYQLIST requests, LONG x, LONG y, int code)
{
    if (!target || !target->pClass || !target->pClass->Drop)
        return 0;
    return target->pClass->Drop(target, requests, x, y, code);
}

// The window under a screen point and its pane (none for the frame itself).
HWND windowAt(LONG x, LONG y) { return WindowFromPoint(POINT{x, y}); }

// Tells the drop target that the drag left it, and forgets it.
void leaveTarget(tMAINFRAME* frame, HYQLIST requests, LONG x, LONG y)
{
    tDOCPANE* target = pane(frame->pDropTargetPane);
    frame->pDropTargetPane = nullptr;
    callDrop(target, requests, x, y, DPDROP_LEAVE);
}

}  // namespace

tDOCPANE* DocPane_FindById(LONG id)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    if (!frame)
        return nullptr;
    for (LONG i = 0; i < widgets::count(frame->hPanes); ++i) {
        tDOCPANE* p = pane(widgets::at(frame->hPanes, i));
        if (p && p->idPane == id)
            return p;
    }
    return nullptr;
}

tDOCPANE* DocPane_FindByWindow(HWND window)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    if (!frame || !window)
        return nullptr;
    tDOCPANE* lastWithoutArea = nullptr;
    for (LONG i = 0; i < widgets::count(frame->hPanes); ++i) {
        tDOCPANE* p = pane(widgets::at(frame->hPanes, i));
        if (!p || !p->hwnd || (p->hwnd != window && !IsChild(p->hwnd, window)))
            continue;
        if (!(p->fdwDock & DPF_NOGRIPPER))
            return p;
        lastWithoutArea = p;
    }
    return lastWithoutArea;
}

HWND DocPane_GetActiveWindow(void)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    tDOCPANE* active = frame ? pane(frame->pActivePane) : nullptr;
    return active ? active->hwnd : nullptr;
}

void DocPane_BringToFront(tDOCPANE* p)
{
    if (!p)
        return;
    if (widgets::isDocked(p) && !widgets::isBar(p) && widgets::docker(p->pFrame))
        Docker_ActivatePane(widgets::docker(p->pFrame), p->idPane);
    else if (p->hwnd)
        BringWindowToTop(p->hwnd);
}

LONG DropTarget_CheckFiles(tMAINFRAME* frame, HYQLIST requests, LONG sourcePaneId)
{
    DWORD kinds = 0;
    FileOpen_ClassifyList(requests, TRUE, &kinds);
    if (!(kinds & kAcceptableKinds))
        return 0;
    if (frame) {
        frame->idDragSourcePane = sourcePaneId;
        frame->fRefuseDrop = (kinds & kMediaKinds) ? 0 : 1;
    }
    return 1;
}

LONG DocPane_DispatchDragOver(tMAINFRAME* frame, HYQLIST requests, LONG x, LONG y)
{
    HWND under = windowAt(x, y);
    if (!under || !frame)
        return DROPCURSOR_NO;
    // A list without media opens through the file-open path wherever it drops.
    if (frame->fRefuseDrop)
        return DROPCURSOR_OPEN;
    if (under == frame->hwnd)
        return DROPCURSOR_NO;
    tDOCPANE* over = DocPane_FindByWindow(under);
    if (frame->pDropTargetPane && frame->pDropTargetPane != over)
        leaveTarget(frame, nullptr, x, y);
    if (!over || !over->pClass || !over->pClass->Drop)
        return DROPCURSOR_NO;
    const LONG cursor = callDrop(over, requests, x, y, DPDROP_OVER);
    frame->pDropTargetPane = over;
    return cursor;
}

LONG DocPane_DispatchDrop(tMAINFRAME* frame, HYQLIST requests, LONG x, LONG y, BOOL fromInside)
{
    if (!frame)
        return 1;
    HWND under = windowAt(x, y);
    tDOCPANE* target = under && under != frame->hwnd ? DocPane_FindByWindow(under) : nullptr;
    if (frame->pDropTargetPane) {
        if (frame->pDropTargetPane != target)
            leaveTarget(frame, requests, x, y);
        frame->pDropTargetPane = nullptr;
    }
    // Dropped back on the pane the drag came from, the list is that pane's.
    const bool ontoSource = target && frame->idDragSourcePane != kNoSource && target->idPane == frame->idDragSourcePane;
    if (!ontoSource) {
        FileOpen_RegisterPlugIns(requests, frame->hwnd);
        if (widgets::count(requests) == 0)
            return 1;
        FileOpen_OpenDocuments(requests, frame->hwnd);
        if (widgets::count(requests) == 0 || frame->fRefuseDrop || !target)
            return 1;
    }
    callDrop(target, requests, x, y, fromInside ? DPDROP_DROP : DPDROP_SHELL);
    return 1;
}

LONG DocPane_QueryDrop(tMAINFRAME* frame, LONG x, LONG y)
{
    HWND under = windowAt(x, y);
    if (!frame || !under || under == frame->hwnd)
        return 0;
    tDOCPANE* target = DocPane_FindByWindow(under);
    if (!target)
        return 0;
    const LONG answer = callDrop(target, nullptr, x, y, DPDROP_QUERY);
    // Back onto its own source a drag is always taken.
    if (frame->idDragSourcePane != kNoSource && target->idPane == frame->idDragSourcePane)
        return 1;
    return answer;
}

LONG DropTarget_Leave(tMAINFRAME* frame)
{
    if (!frame)
        return 1;
    if (frame->pDropTargetPane)
        leaveTarget(frame, nullptr, -1, -1);
    frame->idDragSourcePane = kNoSource;
    return 1;
}

LRESULT MainFrame_OnDropFiles(tMAINFRAME* frame, HDROP drop)
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HYQLIST requests = nullptr;
    const UINT files = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < files; ++i) {
        char path[MAX_PATH];
        if (!DragQueryFileA(drop, i, path, sizeof(path)))
            continue;
        // A whole file, from its start.
        if (FAILED(FileOpen_AddFile(&requests, path, 0, -1, YQOPEN_UNCLASSIFIED, nullptr)))
            break;
    }
    if (requests && frame) {
        POINT at{0, 0};
        if (!DragQueryPoint(drop, &at) || !ClientToScreen(frame->hwnd, &at))
            GetCursorPos(&at);
        if (!DropTarget_CheckFiles(frame, requests, DROPSOURCE_SHELL))
            // Nothing of the list can be opened: the message says so, and
            // nothing else happens.
            YqMsgBoxId(App_GetLanguage(), frame->hwnd, MB_ICONEXCLAMATION, kIdsNoneOpened);
        else
            DocPane_DispatchDrop(frame, requests, at.x, at.y, FALSE);
        frame->idDragSourcePane = kNoSource;
        FileOpen_FreeList(requests);
    }
    DragFinish(drop);
    SetCursor(previous);
    return 0;
}
