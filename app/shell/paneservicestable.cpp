// paneservicestable.cpp - the shell's tables of the pane framework's
// services: the one through which the views open and keep their panes, and
// the one through which the pane record reaches the frame, its docker and
// its band layout (talun/viewservices.h); registered with the frame's
// table at start-up.
#include "talun/viewservices.h"
#include "talun/docpane.h"
#include "talun/droptarget.h"
#include "talun/mainframe.h"
#include "paneimpl.h"

namespace {

tDOCPANE* findPane(LONG id)
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    if (!frame)
        return nullptr;
    for (LONG i = 0; i < widgets::count(frame->hPanes); ++i) {
        tDOCPANE* pane = static_cast<tDOCPANE*>(widgets::at(frame->hPanes, i));
        if (pane && pane->idPane == id)
            return pane;
    }
    return nullptr;
}

const PANESERVICES kShellPanes = {
    .CreateFloating = DocPane_CreateFloating,
    .Find = findPane,
    .SavePlacement = DocPane_SavePlacement,
    .LoadPlacement = DocPane_LoadPlacement,
    .SetDockState = DocPane_SetDockState,
    .ResizeFloatingToClient = DocPane_ResizeFloatingToClient,
    .RunPopup = ModalLoop_RunPopup,
    .BringToFront = DocPane_BringToFront,
    .GetPopup = ModalLoop_GetPopup,
    .RunDialog = DocPane_CreateDialogPane,
};

const DOCKSERVICES kShellDock = {
    .GetFrame = MainFrame_GetRecord,
    .ActivatePane = Docker_ActivatePane,
    .UpdatePane = Docker_UpdatePane,
    .RemovePane = Docker_RemovePane,
    .Layout = Docker_Layout,
    .RectForPoint = Docker_DockRectForPoint,
    .LayoutBand = MainFrame_LayoutBand,
    .GetHoverWindow = App_GetHoverWindow,
    .SetHoverWindow = App_SetHoverWindow,
};

}  // namespace

void Shell_RegisterPaneServices(void)
{
    Dock_RegisterServices(&kShellDock);
    Panes_RegisterServices(&kShellPanes);
}
