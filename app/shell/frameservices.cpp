// frameservices.cpp - the shell's table of the frame's services and the
// registration of the frame's and its panes' tables (talun/viewservices.h).
#include "viewslots.h"
#include "frameimpl.h"
#include "prefsprogram.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "talun/prefs.h"
#include "talun/shellextras.h"
#include "talun/skin.h"
#include "talun/toolbar.h"

namespace {

const FRAMESERVICES kShellFrame = {
    .GetCurrentProject = shellframe::getCurrentProject,
    .GetWindow = shellframe::getWindow,
    .FlushPendingRefresh = shellframe::flushPendingRefresh,
    .GetPendingRefreshWord = shellframe::getPendingRefreshWord,
    .GetLanguage = shellframe::getLanguage,
    .PrefsRead = shellframe::prefsRead,
    .PrefsWriteLong = shellframe::prefsWriteLong,
    .SetRecordPath = shellframe::setRecordPath,
    .SetTitlePath = shellframe::setTitlePath,
    .IsNoWindow = shellframe::isNoWindow,
    .GetUIThreadId = shellframe::getUIThreadId,
    .SetTimedIdleCallback = shellframe::setTimedIdleCallback,
    .GetTimedIdleCallback = shellframe::getTimedIdleCallback,
    .ErrorBox = shellframe::errorBox,
    .GetTracksView = shellframe::getTracksView,
    .GetFlags = shellframe::getFlags,
    .ChangeFlags = shellframe::changeFlags,
    .RunDialog = shellframe::runDialog,
    .EndDialog = shellframe::endDialog,
    .SetModelessDialog = shellframe::setModelessDialog,
    .TrackPopupAndDestroy = shellframe::trackPopupAndDestroy,
    .SaveProjectAs = shellframe::saveProjectAs,
    .QueueProjectSave = shellframe::queueProjectSave,
    .SetMessageFilter = App_SetMessageFilter,
    .InplaceEdit = InplaceEdit_Run,
    .BuildToolbarButtons = [](LONG kind, struct _TBBUTTON* buttons, int max) {
        return Toolbar_BuildButtonArray(kind, buttons, max);
    },
    .GetHandleFont = []() -> HFONT { return MainFrame_GetSkin()->hfontHandle; },
    .PrefsWrite = shellframe::prefsWrite,
    .GetSkin = MainFrame_GetSkin,
    .GetCommandTip = Toolbar_GetCommandTip,
    .RunTrackPopup = shellframe::runTrackPopup,
    .OpenPanWindow = widgets::openPanWindow,
    .RunColorChooser = widgets::runColorChooser,
    .OpenSelectPopup = widgets::openSelectPopup,
    .SubmitFileList = FileOpen_SubmitList,
    .OpenEventProperties = shellframe::openEventProperties,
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
