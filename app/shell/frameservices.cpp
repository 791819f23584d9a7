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
    .GetCurrentProject = shellframe::App_GetCurrentProject,
    .GetWindow = shellframe::MainFrame_GetWindow,
    .FlushPendingRefresh = shellframe::MainFrame_FlushPendingRefresh,
    .GetPendingRefreshWord = shellframe::MainFrame_GetPendingRefreshWord,
    .GetLanguage = shellframe::App_GetLanguage,
    .PrefsRead = shellframe::Prefs_Read,
    .PrefsWriteLong = shellframe::Prefs_WriteLong,
    .SetRecordPath = shellframe::App_SetRecordPath,
    .SetTitlePath = shellframe::App_SetTitlePath,
    .IsNoWindow = shellframe::App_IsNoWindow,
    .GetUIThreadId = shellframe::App_GetUIThreadId,
    .SetTimedIdleCallback = shellframe::App_SetTimedIdleCallback,
    .GetTimedIdleCallback = shellframe::App_GetTimedIdleCallback,
    .ErrorBox = shellframe::MainFrame_ErrorBox,
    .GetTracksView = shellframe::MainFrame_GetTracksView,
    .GetFlags = shellframe::App_GetFlags,
    .ChangeFlags = shellframe::App_ChangeFlags,
    .RunDialog = shellframe::ModalLoop_RunDialog,
    .EndDialog = shellframe::ModalLoop_EndDialog,
    .SetModelessDialog = shellframe::ModalLoop_SetModelessDialog,
    .TrackPopupAndDestroy = shellframe::Menu_TrackPopupAndDestroy,
    .SaveProjectAs = shellframe::ProjectCmd_SaveAs,
    .QueueProjectSave = shellframe::ProjectCmd_QueueSave,
    .SetMessageFilter = App_SetMessageFilter,
    .InplaceEdit = InplaceEdit_Run,
    .BuildToolbarButtons = [](LONG kind, struct _TBBUTTON* buttons, int max) {
        return Toolbar_BuildButtonArray(kind, buttons, max);
    },
    .GetHandleFont = []() -> HFONT { return MainFrame_GetSkin()->hfontHandle; },
    .PrefsWrite = shellframe::Prefs_Write,
    .GetSkin = MainFrame_GetSkin,
    .GetCommandTip = Toolbar_GetCommandTip,
    .RunTrackPopup = shellframe::TrackPopup_Run,
    .OpenPanWindow = widgets::PanWnd_Open,
    .RunColorChooser = widgets::ColorChooser_Run,
    .OpenSelectPopup = widgets::SelectPopup_Open,
    .SubmitFileList = FileOpen_SubmitList,
    .OpenEventProperties = shellframe::EventProps_Open,
    .ClassifyFileList = FileOpen_ClassifyList,
    .CreateToolbar = Toolbar_Create,
    .ReleaseToolbarImages = Toolbar_ReleaseImages,
    .GetPalette = Palette_GetCurrent,
    .HandlePaletteMessage = Palette_HandleMessage,
    .ApplyPreferences = Prefs_ApplyChanges,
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
