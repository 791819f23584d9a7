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
#include "fileopensubmit.h"

namespace {

// Gathers the shell's entry points into one constant table of function pointers and puts it, like
// the tables of the panes, into per-kind slots through viewservices::exchange.
// Shell_RegisterFrameServices starts this for the frame, then has the panes and the busy overlay
// register. The table has static storage, so its address stays good for the whole run. The entries
// run only when called: GetHandleFont asks MainFrame_GetSkin each time, which first loads a skin
// that a frame without a window had put off. A member left out of the initializer would be null
// unless its declaration gives a default.
const FRAMESERVICES kShellFrame = {
    .GetCurrentProject = shell::getCurrentProject,
    .GetWindow = shell::getWindow,
    .FlushPendingRefresh = shell::flushPendingRefresh,
    .GetPendingRefreshWord = shell::getPendingRefreshWord,
    .GetLanguage = shell::getLanguage,
    .PrefsRead = shell::prefsRead,
    .PrefsWriteLong = shell::prefsWriteLong,
    .SetRecordPath = shell::setRecordPath,
    .SetTitlePath = shell::setTitlePath,
    .IsNoWindow = shell::isNoWindow,
    .GetUIThreadId = shell::getUIThreadId,
    .SetTimedIdleCallback = shell::setTimedIdleCallback,
    .GetTimedIdleCallback = shell::getTimedIdleCallback,
    .ErrorBox = shell::errorBox,
    .GetTracksView = shell::getTracksView,
    .GetFlags = shell::getFlags,
    .ChangeFlags = shell::changeFlags,
    .RunDialog = shell::runDialog,
    .EndDialog = shell::endDialog,
    .SetModelessDialog = shell::setModelessDialog,
    .TrackPopupAndDestroy = shell::trackPopupAndDestroy,
    .SaveProjectAs = shell::saveProjectAs,
    .QueueProjectSave = shell::queueProjectSave,
    .SetMessageFilter = App_SetMessageFilter,
    .InplaceEdit = InplaceEdit_Run,
    .BuildToolbarButtons = [](LONG kind, struct _TBBUTTON* buttons, int max) {
        // A lambda without captures converts to a plain function pointer, so it can fill the slot;
        // it may not capture state.
        return Toolbar_BuildButtonArray(kind, buttons, max);
    },
    .GetHandleFont = []() -> HFONT { return MainFrame_GetSkin()->hfontHandle; },
    .PrefsWrite = shell::prefsWrite,
    .GetSkin = MainFrame_GetSkin,
    .GetCommandTip = Toolbar_GetCommandTip,
    .RunTrackPopup = shell::runTrackPopup,
    .OpenPanWindow = widgets::openPanWindow,
    .RunColorChooser = widgets::runColorChooser,
    .OpenSelectPopup = widgets::openSelectPopup,
    .SubmitFileList = FileOpen_SubmitList,
    .OpenEventProperties = shell::openEventProperties,
    .ClassifyFileList = FileOpen_ClassifyList,
    .CreateToolbar = Toolbar_Create,
    .ReleaseToolbarImages = Toolbar_ReleaseImages,
    .GetPalette = Palette_GetCurrent,
    .HandlePaletteMessage = Palette_HandleMessage,
    .ApplyPreferences = Prefs_ApplyChanges,
};

}  // namespace

// Gives the same address that registration installs; the caller must not free it.
const FRAMESERVICES* Shell_GetFrameServices(void) { return &kShellFrame; }
void Shell_RegisterFrameServices(void)
{
    // The returned pointer is dropped, so nothing here can later put back a table that was
    // registered before.
    Frame_RegisterServices(&kShellFrame);
    Shell_RegisterPaneServices();
    MainFrame_RegisterBusyOverlay();
}

// The table is passed on by pointer with no check here, null included.
const FRAMESERVICES* Frame_RegisterServices(const FRAMESERVICES* table)
{
    return viewservices::exchange(viewservices::frame, table);
}
const STATUSBARSERVICES* StatusBar_RegisterServices(const STATUSBARSERVICES* table)
{
    return viewservices::exchange(viewservices::statusBar, table);
}
const TIMEDISPLAYSERVICES* TimeDisplay_RegisterServices(const TIMEDISPLAYSERVICES* table)
{
    return viewservices::exchange(viewservices::timeDisplay, table);
}
const SPLASHSERVICES* Splash_RegisterServices(const SPLASHSERVICES* table)
{
    return viewservices::exchange(viewservices::splash, table);
}
// Differs from its siblings only in slot and table type, which must match.
const BUSYOVERLAYSERVICES* BusyOverlay_RegisterServices(const BUSYOVERLAYSERVICES* table)
{
    return viewservices::exchange(viewservices::busyOverlay, table);
}
