// dockservices.cpp - the entry points through which the pane record reaches
// the frame's docker and band layout, and what they answer while no shell
// registered its table (talun/viewservices.h).
#include "viewslots.h"

namespace {

std::atomic<const DOCKSERVICES*> g_dock{nullptr};

const DOCKSERVICES kNoDock = {
    .GetFrame = []() -> tMAINFRAME* { return nullptr; },
    .ActivatePane = [](tDOCPANE*, LONG) {},
    .UpdatePane = [](tDOCPANE*, tDOCPANE*, WINDOWPLACEMENT*) {},
    .RemovePane = [](tDOCPANE*, tDOCPANE*) {},
    .Layout = [](tDOCPANE*, tDOCPANE*, WINDOWPLACEMENT*) {},
    .RectForPoint = [](tDOCPANE*, tDOCPANE*, RECT*, DWORD*, BOOL) {},
    .LayoutBand = [](tMAINFRAME*, tDOCPANE*, RECT*) {},
    .GetHoverWindow = []() -> HWND { return nullptr; },
    .SetHoverWindow = [](HWND) {},
};

using talun::views::pick;

}  // namespace

const DOCKSERVICES* Dock_RegisterServices(const DOCKSERVICES* table) { return talun::views::exchange(g_dock, table); }

tMAINFRAME* Dock_GetFrame(void) { return pick(g_dock, kNoDock, &DOCKSERVICES::GetFrame)(); }
void Dock_ActivatePane(tDOCPANE* docker, LONG id) { pick(g_dock, kNoDock, &DOCKSERVICES::ActivatePane)(docker, id); }
void Dock_UpdatePane(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement)
{
    pick(g_dock, kNoDock, &DOCKSERVICES::UpdatePane)(docker, pane, placement);
}
void Dock_RemovePane(tDOCPANE* docker, tDOCPANE* pane) { pick(g_dock, kNoDock, &DOCKSERVICES::RemovePane)(docker, pane); }
void Dock_Layout(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement)
{
    pick(g_dock, kNoDock, &DOCKSERVICES::Layout)(docker, pane, placement);
}
void Dock_RectForPoint(tDOCPANE* docker, tDOCPANE* pane, RECT* rect, DWORD* position, BOOL fresh)
{
    pick(g_dock, kNoDock, &DOCKSERVICES::RectForPoint)(docker, pane, rect, position, fresh);
}
void Dock_LayoutBand(tMAINFRAME* frame, tDOCPANE* pane, RECT* proposed)
{
    pick(g_dock, kNoDock, &DOCKSERVICES::LayoutBand)(frame, pane, proposed);
}
HWND Dock_GetHoverWindow(void) { return pick(g_dock, kNoDock, &DOCKSERVICES::GetHoverWindow)(); }
void Dock_SetHoverWindow(HWND window) { pick(g_dock, kNoDock, &DOCKSERVICES::SetHoverWindow)(window); }
