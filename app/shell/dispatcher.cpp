// dispatcher.cpp - the main frame's commands and the state of its menus.
//
// One table names every command that has an action, with the error box
// context its failure is reported in; a failing command reports once, here.
// The menu state greys the items whose command is not in the table, so that
// the menu offers only what the program does.
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "talun/engine.h"
#include "talun/undo.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "talun/projectcmd.h"
#include "talun/render.h"
#include "talun/undo.h"

namespace {

// Result of a command that did its work without a result of its own.
constexpr HRESULT kDone = 1;

// Project media types of the solo switch.
constexpr LONG kSoloAudio = 3;
constexpr LONG kSoloVideo = 2;
constexpr LONG kAudioTrack = 2;
// The undo action of a track added, and what its undo record saves of it.
constexpr LONG kUndoAddTrack = 30;
constexpr LONG kUndoWhatNewTrack = 9;

typedef HRESULT (*CommandAction)(tMAINFRAME* frame, UINT command, HWND control, UINT code);

struct CommandRow {
    UINT first, last;
    int context;
    CommandAction action;
};

HRESULT cancelJob(tMAINFRAME*, UINT, HWND, UINT)
{
    Job_RequestCancel();
    Job_RunModalLoop();
    return kDone;
}

HRESULT exitProgram(tMAINFRAME* frame, UINT, HWND, UINT)
{
    PostMessageA(frame->hwnd, WM_CLOSE, 0, 0);
    return kDone;
}

// Cut, Copy, Paste and Delete go to the window with the focus.
HRESULT clipboardToFocus(tMAINFRAME*, UINT command, HWND, UINT)
{
    UINT message = WM_CLEAR;
    switch (command) {
    case TALUN_CMD_CUT: message = WM_CUT; break;
    case TALUN_CMD_COPY: message = WM_COPY; break;
    case TALUN_CMD_PASTE: message = WM_PASTE; break;
    default: break;
    }
    if (HWND focus = GetFocus())
        SendMessageA(focus, message, 0, 0);
    return kDone;
}

// New and Close: a new project, once the question about the current one's
// changes is answered; New with the properties a new project starts with.
HRESULT newProject(tMAINFRAME*, UINT command, HWND, UINT)
{
    if (!Project_QuerySaveChanges(TRUE))
        return kDone;
    const HRESULT hr = ProjectCmd_New(command == TALUN_CMD_NEW);
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return hr;
}

HRESULT openProject(tMAINFRAME* frame, UINT, HWND, UINT) { return ProjectCmd_Open(frame->hwnd); }

HRESULT saveProject(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    return command == TALUN_CMD_SAVE ? ProjectCmd_Save(frame->hwnd) : ProjectCmd_SaveAs(frame->hwnd, TRUE);
}

// Render As: the project's sound and picture written to a media file.
HRESULT renderAs(tMAINFRAME* frame, UINT, HWND, UINT) { return ProjectCmd_SaveAs(frame->hwnd, FALSE); }

// Mix to New Track and Mix to Preview.
HRESULT mixDown(tMAINFRAME*, UINT command, HWND, UINT)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    return command == TALUN_CMD_MIXTONEWTRACK ? Render_MixToNewTrack(project, 1, 1) : Render_MixToPreview(project);
}

HRESULT deleteSelectedTracks(tMAINFRAME*, UINT, HWND, UINT)
{
    YQPROJECT* project = App_GetCurrentProject();
    return project ? TrackCmd_DeleteTracks(project, nullptr) : E_UNEXPECTED;
}

HRESULT openRecentFile(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    return RecentFiles_Open(frame->hwnd, (LONG)(command - TALUN_CMD_RECENT1), RecentFiles_Get());
}

// Automatic crossfades and ripple edits: switches of the preferences.
HRESULT editSwitch(tMAINFRAME*, UINT command, HWND, UINT)
{
    LONG& value = command == TALUN_CMD_RIPPLE ? g_Prefs.v10024 : g_Prefs.v10025;
    value = value ? 0 : 1;
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

HRESULT addAudioTrack(tMAINFRAME*, UINT, HWND, UINT)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    YQTRACK* track = nullptr;
    HRESULT hr = Project_AddTrack(&track, project, kAudioTrack, -1, nullptr);
    if (FAILED(hr) || !track)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    // One undo step removes the track again; the project is modified.
    Undo_BeginAction(project, kUndoAddTrack);
    Undo_SaveTrack(project, nullptr, track, kUndoWhatNewTrack, FALSE);
    Undo_MarkChanged(project);
    Undo_EndAction(project, FALSE);
    // The new track is the only one selected.
    for (LONG i = 0; project->hTracks && i < project->hTracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(project->hTracks->storage)[i];
        if (t)
            t->fdwState = t == track ? t->fdwState | YQTS_SELECTED : t->fdwState & ~(DWORD)YQTS_SELECTED;
    }
    MainFrame_AddRefresh(YQPR_TRACKSTATE | YQPR_TITLE);
    return kDone;
}

HRESULT soloMediaType(tMAINFRAME*, UINT command, HWND, UINT)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    HRESULT hr = Project_SetSoloMediaType(project, command == TALUN_CMD_MUTEAUDIO ? kSoloAudio : kSoloVideo);
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return hr;
}

HRESULT syncSwitch(tMAINFRAME*, UINT command, HWND, UINT)
{
    HRESULT hr = command == TALUN_CMD_CHASE    ? TransportCtl_SetChase(FALSE)
                 : command == TALUN_CMD_MTCOUT ? TransportCtl_ToggleMtcOutput()
                                               : TransportCtl_ToggleMidiClockOutput();
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return hr;
}

HRESULT simultaneousPlayRecord(tMAINFRAME*, UINT, HWND, UINT)
{
    TransportCtl_SetSimultaneousPlayRecord(!TransportCtl_GetSimultaneousPlayRecord());
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

HRESULT helpContents(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    if (command == TALUN_CMD_KEYBOARDHELP)
        YqHelp_ContextHelp(1, frame->hwnd, 1001, 15, nullptr);
    else
        YqHelp_ContextHelp(1, frame->hwnd, 0, 0, nullptr);
    return kDone;
}

// The maker's pages; the kernel holds their addresses and opens only web
// addresses.
HRESULT webPage(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    int page = YQWEB_PRODUCT;
    switch (command) {
    case TALUN_CMD_WEBNEWS: page = YQWEB_NEWS; break;
    case TALUN_CMD_WEBFAQ: page = YQWEB_FAQ; break;
    case TALUN_CMD_WEBSUPPORT: page = YQWEB_SUPPORT; break;
    case TALUN_CMD_WEBMAKER: page = YQWEB_HOME; break;
    default: break;
    }
    Internet_BrowseWebPage(frame->hwnd, page);
    return kDone;
}

HRESULT sendFeedback(tMAINFRAME* frame, UINT, HWND, UINT)
{
    return Internet_SendFeedback(frame->hwnd, App_GetFullTitle());
}

HRESULT forceAllocationFailures(tMAINFRAME*, UINT, HWND, UINT)
{
    const DWORD on = App_GetFlags() & APPF_FAILALLOC;
    App_ChangeFlags(APPF_FAILALLOC, on ? 0 : APPF_FAILALLOC);
    return kDone;
}

// Undo, Redo, Undo All and Clear Edit History; the high word of the
// command's parameter (the history list's choice) is the number of steps.
HRESULT undoCommand(tMAINFRAME*, UINT command, HWND, UINT code)
{
    return Undo_OnCommand((LONG)command, (LONG)code);
}

const CommandRow kCommands[] = {
    {TALUN_CMD_CANCEL, TALUN_CMD_CANCEL, YQERR_CTX_GENERAL, cancelJob},
    {TALUN_CMD_EXIT, TALUN_CMD_EXIT, YQERR_CTX_GENERAL, exitProgram},
    {TALUN_CMD_NEW, TALUN_CMD_NEW, YQERR_CTX_NEWPROJECT, newProject},
    {TALUN_CMD_CLOSE, TALUN_CMD_CLOSE, YQERR_CTX_NEWPROJECT, newProject},
    {TALUN_CMD_CLOSE2, TALUN_CMD_CLOSE2, YQERR_CTX_NEWPROJECT, newProject},
    {TALUN_CMD_OPEN, TALUN_CMD_OPEN, YQERR_CTX_OPENFILES, openProject},
    {TALUN_CMD_SAVE, TALUN_CMD_SAVEAS, YQERR_CTX_SAVEFILES, saveProject},
    {TALUN_CMD_RENDERAS, TALUN_CMD_RENDERAS, YQERR_CTX_MEDIACREATE, renderAs},
    {TALUN_CMD_MIXTONEWTRACK, TALUN_CMD_MIXTOPREVIEW, YQERR_CTX_GENERAL, mixDown},
    {TALUN_CMD_DELETETRACKS, TALUN_CMD_DELETETRACKS, YQERR_CTX_GENERAL, deleteSelectedTracks},
    {TALUN_CMD_CUT, TALUN_CMD_PASTE, YQERR_CTX_GENERAL, clipboardToFocus},
    {TALUN_CMD_DELETE, TALUN_CMD_DELETE, YQERR_CTX_GENERAL, clipboardToFocus},
    {TALUN_CMD_RECENT1, TALUN_CMD_RECENT10, YQERR_CTX_OPENFILES, openRecentFile},
    {TALUN_CMD_AUDIOTRACK, TALUN_CMD_AUDIOTRACK, YQERR_CTX_NEWTRACK, addAudioTrack},
    {TALUN_CMD_AUTOCROSSFADE, TALUN_CMD_RIPPLE, YQERR_CTX_GENERAL, editSwitch},
    {TALUN_CMD_MUTEAUDIO, TALUN_CMD_MUTEVIDEO, YQERR_CTX_GENERAL, soloMediaType},
    {TALUN_CMD_SIMULPLAYREC, TALUN_CMD_SIMULPLAYREC, YQERR_CTX_GENERAL, simultaneousPlayRecord},
    {TALUN_CMD_CHASE, TALUN_CMD_CHASE, YQERR_CTX_TIMECODEIN, syncSwitch},
    {TALUN_CMD_MTCOUT, TALUN_CMD_MTCOUT, YQERR_CTX_MTCOUT, syncSwitch},
    {TALUN_CMD_MIDICLOCK, TALUN_CMD_MIDICLOCK, YQERR_CTX_MIDICLOCK, syncSwitch},
    {TALUN_CMD_HELPCONTENTS, TALUN_CMD_HELPCONTENTS, YQERR_CTX_GENERAL, helpContents},
    {TALUN_CMD_KEYBOARDHELP, TALUN_CMD_KEYBOARDHELP, YQERR_CTX_GENERAL, helpContents},
    {TALUN_CMD_WEBNEWS, TALUN_CMD_WEBPRODUCT, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_WEBMAKER, TALUN_CMD_WEBMAKER, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_WEBUPDATES, TALUN_CMD_WEBUPDATES, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_FEEDBACK, TALUN_CMD_FEEDBACK, YQERR_CTX_GENERAL, sendFeedback},
    {TALUN_CMD_FAILALLOC, TALUN_CMD_FAILALLOC, YQERR_CTX_GENERAL, forceAllocationFailures},
    {TALUN_CMD_UNDO, TALUN_CMD_REDO, YQERR_CTX_UNDO, undoCommand},
    {TALUN_CMD_UNDOALL, TALUN_CMD_CLEARHISTORY, YQERR_CTX_UNDO, undoCommand},
};

const CommandRow* findCommand(UINT command)
{
    for (const CommandRow& row : kCommands)
        if (command >= row.first && command <= row.last)
            return &row;
    return nullptr;
}

void checkItem(HMENU popup, UINT id, bool on)
{
    CheckMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Greys every command item of the popup (and its sub-popups) that has no action.
void greyUnavailable(HMENU popup)
{
    const int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(popup, i)) {
            greyUnavailable(sub);
            continue;
        }
        const UINT id = GetMenuItemID(popup, i);
        if (id != 0 && id != (UINT)-1)
            EnableMenuItem(popup, (UINT)i, MF_BYPOSITION | (Command_HasAction(id) ? MF_ENABLED : MF_GRAYED));
    }
}

// The first command id of each popup of the main menu, by index.
const UINT kPopupFirstIds[] = {40100, 40109, 40200, 40430, 40599, 42900, 40503, 40900, 41103, 41122,
                               42868, 40516, 40550, 40227, 41450, 41600, 40914, 41650, 41800};

}  // namespace

BOOL Command_HasAction(UINT command) { return findCommand(command) != nullptr; }

void Command_Dispatch(tMAINFRAME* frame, UINT command, HWND control, UINT code)
{
    // A command's details start empty: what the last one left was shown by it.
    YqErrorHandler_DetailsInit();
    HRESULT hr = kDone;
    int context = YQERR_CTX_GENERAL;
    BOOL detail = FALSE;
    if (const CommandRow* row = findCommand(command)) {
        context = row->context;
        if (frame)
            hr = row->action(frame, command, control, code);
    }
    if (hr >= 0) {
        hr = YqErrorHandler_GetLastError();
        detail = TRUE;
    }
    if (hr < 0 || hr == YQ_S_NOTCONFIGURED)
        YqErrorHandler_MsgBox(nullptr, MB_ICONEXCLAMATION, context, hr, nullptr, detail);
}

int Menu_IdentifyPopup(HMENU popup)
{
    const int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id == 0 || id == 0xFFFF || id == (UINT)-1)
            continue;
        for (size_t k = 0; k < sizeof(kPopupFirstIds) / sizeof(kPopupFirstIds[0]); ++k)
            if (kPopupFirstIds[k] == id)
                return (int)k;
        return -1;
    }
    return -1;
}

void Menu_UpdatePopup(tMAINFRAME* frame, HMENU popup, UINT, BOOL systemMenu)
{
    if (systemMenu || !popup)
        return;
    greyUnavailable(popup);
    switch (Menu_IdentifyPopup(popup)) {
    case TALUN_POPUP_EDIT:
        Undo_UpdateEditMenu(popup);
        break;
    case TALUN_POPUP_VIEW:
        checkItem(popup, 40425, frame && frame->cyStatusBar > 0);
        break;
    case TALUN_POPUP_TOOLS:
        checkItem(popup, TALUN_CMD_MUTEAUDIO, Project_GetSoloMediaType() == kSoloAudio);
        checkItem(popup, TALUN_CMD_MUTEVIDEO, Project_GetSoloMediaType() == kSoloVideo);
        break;
    case TALUN_POPUP_OPTIONS:
        TransportCtl_UpdateSyncMenu(popup, TALUN_CMD_MTCOUT, TALUN_CMD_MIDICLOCK, TALUN_CMD_CHASE);
        checkItem(popup, TALUN_CMD_SIMULPLAYREC, TransportCtl_GetSimultaneousPlayRecord() != FALSE);
        checkItem(popup, TALUN_CMD_AUTOCROSSFADE, g_Prefs.v10025 != 0);
        checkItem(popup, TALUN_CMD_RIPPLE, g_Prefs.v10024 != 0);
        break;
    case TALUN_POPUP_HELP:
        checkItem(popup, TALUN_CMD_FAILALLOC, (App_GetFlags() & APPF_FAILALLOC) != 0);
        break;
    default:
        break;
    }
}
