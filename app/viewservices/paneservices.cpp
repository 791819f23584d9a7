// paneservices.cpp - the entry points of the frame's pane framework as the
// views reach it, and what they answer while no shell registered its table
// (talun/viewservices.h).
#include "viewslots.h"

namespace {

std::atomic<const PANESERVICES*> g_panes{nullptr};

const PANESERVICES kNoPanes = {
    .CreateFloating = [](const tDOCPANECLASS*, LONG, LPCSTR, const WINDOWPLACEMENT*, LONG, BOOL, LPARAM) -> tDOCPANE* {
        return nullptr;
    },
    .Find = [](LONG) -> tDOCPANE* { return nullptr; },
    .SavePlacement = [](tDOCPANE*, LONG) -> HRESULT { return E_UNEXPECTED; },
    .LoadPlacement = [](tDOCPANE*, LONG, WINDOWPLACEMENT*) -> LONG { return 1; },
    .SetDockState = [](tDOCPANE*, DWORD, DWORD, BOOL) -> LONG { return 0; },
    .ResizeFloatingToClient = [](tDOCPANE*, LONG, LONG) {},
    .RunPopup = [](HWND, BOOL, BOOL, const RECT*, BOOL*, HWND) -> int { return -1; },
    .BringToFront = [](tDOCPANE*) {},
    .GetPopup = []() -> HWND { return nullptr; },
    .RunDialog = [](HWND, DWORD, LPARAM, const tDOCPANECLASS*, LPCSTR, const WINDOWPLACEMENT*, LONG, LPARAM, LONG,
                    LPARAM) -> INT_PTR { return -1; },
};

using talun::views::pick;

}  // namespace

const PANESERVICES* Panes_RegisterServices(const PANESERVICES* table) { return talun::views::exchange(g_panes, table); }

tDOCPANE* Panes_CreateFloating(const tDOCPANECLASS* cls, LONG id, LPCSTR title, const WINDOWPLACEMENT* placement,
                               LONG extra, BOOL toolWindow, LPARAM createParam)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::CreateFloating)(cls, id, title, placement, extra, toolWindow,
                                                                   createParam);
}
tDOCPANE* Panes_Find(LONG id) { return pick(g_panes, kNoPanes, &PANESERVICES::Find)(id); }
HRESULT Panes_SavePlacement(tDOCPANE* pane, LONG setting)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::SavePlacement)(pane, setting);
}
LONG Panes_LoadPlacement(tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::LoadPlacement)(pane, setting, placement);
}
LONG Panes_SetDockState(tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::SetDockState)(pane, toggles, position, drag);
}
void Panes_ResizeFloatingToClient(tDOCPANE* pane, LONG width, LONG height)
{
    pick(g_panes, kNoPanes, &PANESERVICES::ResizeFloatingToClient)(pane, width, height);
}
int Panes_RunPopup(HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect,
                   BOOL* clickedInSafeRect, HWND focusAfter)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::RunPopup)(popup, closeOnOutside, privateProtocol, safeRect,
                                                             clickedInSafeRect, focusAfter);
}
void Panes_BringToFront(tDOCPANE* pane) { pick(g_panes, kNoPanes, &PANESERVICES::BringToFront)(pane); }
HWND Panes_GetPopup(void) { return pick(g_panes, kNoPanes, &PANESERVICES::GetPopup)(); }
INT_PTR Panes_RunDialog(HWND owner, DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, LPCSTR title,
                        const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra, LPARAM createParam)
{
    return pick(g_panes, kNoPanes, &PANESERVICES::RunDialog)(owner, dock, ownerData, cls, title, placement, id,
                                                              reserved, extra, createParam);
}
