// frameservices.cpp - the shell's table of the frame's services and the
// registration of the frame's and its panes' tables (talun/viewservices.h).
#include "viewslots.h"
#include "frameimpl.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "talun/prefs.h"
#include "talun/shellextras.h"
#include "talun/skin.h"
#include "talun/toolbar.h"

namespace {

const FRAMESERVICES kShellFrame = {
    shellframe::App_GetCurrentProject,
    shellframe::MainFrame_GetWindow,
    shellframe::MainFrame_FlushPendingRefresh,
    shellframe::MainFrame_GetPendingRefreshWord,
    shellframe::App_GetLanguage,
    shellframe::Prefs_Read,
    shellframe::Prefs_WriteLong,
    shellframe::App_SetRecordPath,
    shellframe::App_SetTitlePath,
    shellframe::App_IsNoWindow,
    shellframe::App_GetUIThreadId,
    shellframe::App_SetTimedIdleCallback,
    shellframe::App_GetTimedIdleCallback,
    shellframe::MainFrame_ErrorBox,
    shellframe::MainFrame_GetTracksView,
    shellframe::App_GetFlags,
    shellframe::App_ChangeFlags,
    shellframe::ModalLoop_RunDialog,
    shellframe::ModalLoop_EndDialog,
    shellframe::ModalLoop_SetModelessDialog,
    shellframe::Menu_TrackPopupAndDestroy,
    shellframe::ProjectCmd_SaveAs,
    shellframe::ProjectCmd_QueueSave,
    App_SetMessageFilter,
    InplaceEdit_Run,
    [](LONG kind, struct _TBBUTTON* buttons, int max) { return Toolbar_BuildButtonArray(kind, buttons, max); },
    []() -> HFONT { return MainFrame_GetSkin()->hfontHandle; },
    shellframe::Prefs_Write,
    MainFrame_GetSkin,
    Toolbar_GetCommandTip,
    shellframe::TrackPopup_Run,
    widgets::PanWnd_Open,
    widgets::ColorChooser_Run,
    widgets::SelectPopup_Open,
    FileOpen_SubmitList,
    shellframe::EventProps_Open,
    FileOpen_ClassifyList,
    Toolbar_Create,
    Toolbar_ReleaseImages,
    Palette_GetCurrent,
    Palette_HandleMessage,
    Prefs_ApplyChanges,
};

}  // namespace

const FRAMESERVICES* Shell_GetFrameServices(void) { return &kShellFrame; }
void Shell_RegisterFrameServices(void)
{
    Frame_RegisterServices(&kShellFrame);
    Shell_RegisterPaneServices();
    MainFrame_RegisterBusyOverlay();
}

const FRAMESERVICES* Frame_RegisterServices(const FRAMESERVICES* table)
{
    return talun::views::exchange(talun::views::frame, table);
}
const STATUSBARSERVICES* StatusBar_RegisterServices(const STATUSBARSERVICES* table)
{
    return talun::views::exchange(talun::views::statusBar, table);
}
const TIMEDISPLAYSERVICES* TimeDisplay_RegisterServices(const TIMEDISPLAYSERVICES* table)
{
    return talun::views::exchange(talun::views::timeDisplay, table);
}
const SPLASHSERVICES* Splash_RegisterServices(const SPLASHSERVICES* table)
{
    return talun::views::exchange(talun::views::splash, table);
}
const BUSYOVERLAYSERVICES* BusyOverlay_RegisterServices(const BUSYOVERLAYSERVICES* table)
{
    return talun::views::exchange(talun::views::busyOverlay, table);
}
