// dispatcher.cpp - the main frame's commands and the state of its menus.
//
// One table names every command that has an action, with the error box
// context its failure is reported in; a failing command reports once, here.
// The menu state greys the items whose command is not in the table, and
// those that work on the Tracks window's view while there is none, so that
// the menu offers only what the program does.  The view switches (snapping,
// grid spacing, rulers, the envelopes shown) are values of the preferences
// record, which the settings store keeps across runs.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/explorerwnd.h"
#include "talun/fxchain.h"
#include "talun/dispatcher.h"
#include "talun/engine.h"
#include "talun/undo.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "prefsheet.h"
#include "talun/projectcmd.h"
#include "talun/render.h"
#include "talun/trackview.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/docpane.h"
#include "paneimpl.h"
#include "talun/toolbarpane.h"
#include "talun/statusbar.h"
#include "talun/shellextras.h"
#include "recentfiles.h"

namespace {

// Result of a command that did its work without a result of its own.
constexpr HRESULT kDone = 1;
constexpr UINT kIdsNoHelpFile = 29901;  // the help file is not installed

// Project media types of the solo switch.
constexpr LONG kSoloAudio = 3;
constexpr LONG kSoloVideo = 2;
constexpr LONG kAudioTrack = 2;
// The undo action of a track added, and what its undo record saves of it.
constexpr LONG kUndoAddTrack = 30;
constexpr LONG kUndoWhatNewTrack = 9;

typedef HRESULT (*CommandAction)(tMAINFRAME* frame, UINT command, HWND control, UINT code);

// Row flags: the command works on the Tracks window's view, and is greyed
// while there is none.
constexpr DWORD kOnTracksView = 0x1;

struct CommandRow {
    UINT first, last;
    int context;
    CommandAction action;
    DWORD flags;
};

// Commands of the view switches, the editing tools and the transport.
constexpr UINT kCmdPlay = 40301, kCmdStop = 40302, kCmdPause = 40303, kCmdSkipBack = 40304;
constexpr UINT kCmdGoToStart = 40305, kCmdGoToEnd = 40306, kCmdSkipForward = 40307, kCmdPlayFromStart = 40308;
constexpr UINT kCmdRecord = 40310, kCmdLoop = 40314, kCmdPlayLooped = 40315, kCmdTogglePlay = 40316;
constexpr UINT kCmdFocusTracks = 40410;
constexpr UINT kCmdCloseActivePanes = 40602;
constexpr UINT kCmdToolFirst = 40227, kCmdToolLast = 40230;
constexpr UINT kCmdVideoRuler = 40501, kCmdCommandsRuler = 40502, kCmdKeyFramesRuler = 42864;
constexpr UINT kCmdSnapping = 40503, kCmdSnapGrid = 40504, kCmdSnapMarkers = 40505;
constexpr UINT kCmdGridFirst = 40510, kCmdGridLast = 40526;
constexpr UINT kCmdFormatFirst = 40550, kCmdFormatLast = 40566;
constexpr UINT kCmdLockKey = 40225, kCmdLock = 41106;
constexpr UINT kCmdTrimCrop = 40206, kCmdPasteRepeat = 40213, kCmdPasteInsert = 41421;
constexpr UINT kCmdInsertTime = 40233, kCmdSplit = 41114;
// What the Tracks window takes for Paste Repeat (wParam 1) and Paste Insert (0).
constexpr UINT kMsgPasteSpecial = 0x7F07;
constexpr UINT kCmdSelectAll = 40208, kMsgSelectAll = 0x7F09;
constexpr UINT kCmdMarker = 41304, kCmdRegion = 41307, kCmdMinimizeAll = 40406, kCmdRebuildPeaks = 40407;
constexpr UINT kCmdEnvVolume = 41450, kCmdEnvPan = 41451;
constexpr UINT kCmdEnvFxFirst = 41475, kCmdEnvFxLast = 41506;
constexpr UINT kCmdEnvBusFirst = 41550, kCmdEnvBusLast = 41575;
constexpr UINT kCmdEnvComposite = 41600, kCmdEnvFade = 41601;
constexpr UINT kCmdSoundEditor = 42872;

// Envelope show bits.
constexpr DWORD kShowVolume = 0x1, kShowPan = 0x6, kShowPanCheck = 0x2;
constexpr DWORD kShowComposite = 0x20000000, kShowFade = 0x40000000;
constexpr int kShowBusShift = 3;

// Grid spacing by command, from 40510 on: intervals in 100-nanosecond units,
// 0 and negative values are codes (ruler marks, frames, measures, notes).
const LONGLONG kGridSpacing[kCmdGridLast - kCmdGridFirst + 1] = {
    10000, 10000000, 600000000, 1, 1, 1, 0, -1, -2, -4, -5, -8, -9, -16, -17, -32, -33,
};

// Texts of the envelope items added for the buses and assignable effects,
// and of the sound editor command by the editor's kind.
constexpr UINT kIdsBusEnvelope = 20270, kIdsFxEnvelope = 20271, kIdsFxEnvelope10 = 20272,
               kIdsFxEnvelopeMore = 20273, kIdsSoundEditorFull = 20274, kIdsSoundEditorLight = 20275,
               kIdsSoundEditorOther = 20276;
// The mixer configuration with several buses, and the kinds of nodes counted.
constexpr LONG kMultiBusConfig = 1;
constexpr LONG kNodeBus = 1, kNodeAssignableFx = 4;
constexpr UINT kCmdRemoveAssignableFx = 40598, kCmdInsertAssignableFx = 40599;
// The room the kernel's formatting may fill.
constexpr size_t kFormatRoom = 2048;

tTRACKVIEW* tracksView() { return MainFrame_GetTracksView(); }

// The grid the Tracks view snaps to follows the spacing setting.
void applyGrid(tTRACKVIEW* view)
{
    if (!view)
        return;
    view->gridSetting = g_Prefs.GridSpacing;
    view->gridStep = TrackView_GetGridStep(view, g_Prefs.GridSpacing);
    TrackView_Invalidate(view, TVI_ALL);
}

void toggle(LONG& value) { value = value ? 0 : 1; }

// Cancel (Escape on the busy overlay): the running job stops and the
// queue empties.  What the stopped work left in the error details (the
// mixer's abort of a render) is no failure of this command: the job system
// has shown the job's end, "Cancelled", and the command reports nothing.
HRESULT cancelJob(tMAINFRAME*, UINT, HWND, UINT)
{
    Job_RequestCancel();
    Job_RunModalLoop();
    YqErrorHandler_DetailsInit();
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

// Properties: the current project's properties sheet.
HRESULT projectProperties(tMAINFRAME* frame, UINT, HWND, UINT) { return ProjectCmd_ShowProperties(frame->hwnd, 0); }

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
    LONG& value = command == TALUN_CMD_RIPPLE ? g_Prefs.RippleEdits : g_Prefs.AutoCrossfades;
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
            Track_MarkStateBits(t, t == track ? YQTS_SELECTED : 0, YQTS_SELECTED);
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

// Help > Contents (F1) and Keyboard Shortcuts: the program's help file,
// or, when it is not there, a message that says so and names it.
HRESULT helpContents(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    char path[MAX_PATH] = "";
    YqHelp_GetHelpFilePath(YQHELP_HTMLHELP, path, sizeof(path));
    if (!path[0])
        YqHelp_CreateHelpFilePath(YQHELP_HTMLHELP, nullptr, path, sizeof(path));
    if (!path[0] || !YqDoesFileExist(path)) {
        char format[512] = "", text[MAX_PATH + 512];
        YqLoadString(App_GetLanguage(), kIdsNoHelpFile, format, sizeof(format));
        snprintf(text, sizeof(text), format, path);
        MessageBoxA(frame->hwnd, text, TALUN_PRODUCT_TITLE, MB_OK | MB_ICONINFORMATION);
        return kDone;
    }
    if (command == TALUN_CMD_KEYBOARDHELP)
        YqHelp_ContextHelp(1, frame->hwnd, 1001, 15, nullptr);
    else
        YqHelp_ContextHelp(1, frame->hwnd, 0, 0, nullptr);
    return kDone;
}

HRESULT whatsThis(tMAINFRAME* frame, UINT, HWND, UINT)
{
    ContextHelp_Enter(frame);
    return kDone;
}

HRESULT tipOfDay(tMAINFRAME*, UINT, HWND, UINT)
{
    TipOfDay_Show(nullptr, TRUE);
    return kDone;
}

HRESULT aboutBox(tMAINFRAME* frame, UINT, HWND, UINT)
{
    AboutBox_Show(frame->hwnd);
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

HRESULT preferences(tMAINFRAME* frame, UINT, HWND, UINT)
{
    return Prefs_Open(frame->hwnd) ? kDone : E_OUTOFMEMORY;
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

// The editing tools: Normal, Envelope, Selection, Zoom.
HRESULT editTool(tMAINFRAME*, UINT command, HWND, UINT)
{
    if (tTRACKVIEW* view = tracksView())
        TrackView_SetEditTool(view, (LONG)(command - kCmdToolFirst));
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

// Play, stop, record and the cursor moves of the transport bar; the skip
// buttons step while they are held (code 2 pressed, 3 released).
HRESULT transport(tMAINFRAME*, UINT command, HWND, UINT code)
{
    tTRACKVIEW* view = tracksView();
    if (!view)
        return kDone;
    switch (command) {
    case kCmdPlay: TrackView_HostPlay(view, 0); break;
    case kCmdPlayFromStart: TrackView_HostPlay(view, 1); break;
    case kCmdPlayLooped: TrackView_HostPlay(view, 2); break;
    case kCmdStop: TrackView_HostStop(view, 0); break;
    case kCmdPause: TrackView_HostStop(view, 1); break;
    case kCmdTogglePlay: TrackView_HostTogglePlay(view, 0); break;
    case kCmdRecord: TrackView_HostRecord(view, 0); break;
    case kCmdLoop: TrackView_ToggleLoop(view); break;
    case kCmdGoToStart:
    case kCmdGoToEnd:
        TrackView_MoveCursor(view, command == kCmdGoToStart ? 0 : Project_GetLength(App_GetCurrentProject()), 1);
        TrackView_RevealCursor(view, FALSE);
        break;
    case kCmdSkipBack:
    case kCmdSkipForward:
        if (code == 2)
            TrackView_StepCursor(view, command == kCmdSkipBack ? -100 : 100, FALSE, FALSE);
        else if (code == 3)
            TrackView_StepCursor(view, 0, FALSE, TRUE);
        return kDone;
    default: break;
    }
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

HRESULT focusTracksView(tMAINFRAME*, UINT, HWND, UINT)
{
    if (tTRACKVIEW* view = tracksView()) {
        TrackView_SetFocusPane(view, 0);
        if (view->hwnd)
            SetFocus(view->hwnd);
    }
    return kDone;
}

// The Tracks window's own commands (time insertion, event switches, split,
// takes, empty event, groups, normalise, command marker, key frame, ruler
// formats) go to it whatever has the focus.
HRESULT toTracksWindow(tMAINFRAME*, UINT command, HWND control, UINT code)
{
    tTRACKVIEW* view = tracksView();
    if (view && view->hwnd)
        SendMessageA(view->hwnd, WM_COMMAND, MAKEWPARAM(command, code), (LPARAM)control);
    return kDone;
}

bool holdsFocus(HWND window)
{
    const HWND focus = GetFocus();
    return window && focus && (focus == window || IsChild(window, focus));
}

// Edit commands that act on the Tracks window only while it holds the
// focus; elsewhere they do nothing.
HRESULT toFocusedTracksWindow(tMAINFRAME*, UINT command, HWND, UINT)
{
    tTRACKVIEW* view = tracksView();
    if (!view || !holdsFocus(view->hwnd))
        return kDone;
    const HWND window = view->hwnd;
    switch (command) {
    case kCmdLockKey: SendMessageA(window, WM_COMMAND, kCmdLock, 0); break;
    case kCmdTrimCrop: SendMessageA(window, WM_COMMAND, kCmdTrimCrop, 0); break;
    case kCmdPasteRepeat: SendMessageA(window, kMsgPasteSpecial, 1, 0); break;
    case kCmdPasteInsert: SendMessageA(window, kMsgPasteSpecial, 0, 0); break;
    case kCmdSelectAll: SendMessageA(window, kMsgSelectAll, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0); break;
    case kCmdMarker:
    case kCmdRegion: SendMessageA(window, WM_COMMAND, command, 0); break;
    default: {
        // Inserting an envelope: the focus track's index rides in the high
        // word, the track itself in lParam (none when out of range).
        const LONG index = Timeline_GetFocusTrack(view);
        HYQLIST tracks = view->project ? Project_GetTrackList(view->project) : nullptr;
        YQTRACK* track =
            tracks && index >= 0 && index < tracks->count ? reinterpret_cast<YQTRACK**>(tracks->storage)[index] : nullptr;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, track ? index : 0), (LPARAM)track);
        break;
    }
    }
    return kDone;
}

HRESULT minimizeAllTracks(tMAINFRAME*, UINT, HWND, UINT)
{
    if (tTRACKVIEW* view = tracksView())
        TrackHeader_ToggleMinimizeAllTracks(view, TRUE);
    return kDone;
}

HRESULT rebuildPeaks(tMAINFRAME*, UINT, HWND, UINT)
{
    if (tTRACKVIEW* view = tracksView())
        Timeline_Refresh(view);
    return kDone;
}

// The Insert menu's assignable effects: a new one through the plug-in
// chooser, or some removed from a list; the menus follow.
HRESULT assignableFx(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    const LONG done = command == kCmdInsertAssignableFx ? AssignableFx_InsertCommand(TRUE)
                                                        : AssignableFx_RemoveCommand(frame ? frame->hwnd : nullptr);
    if (done)
        MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

// The video, commands and key frames rulers of the Tracks window.
HRESULT rulerSwitch(tMAINFRAME*, UINT command, HWND, UINT)
{
    toggle(command == kCmdVideoRuler      ? g_Prefs.ShowVideoRuler
           : command == kCmdCommandsRuler ? g_Prefs.ShowCommandsRuler
                                          : g_Prefs.ShowKeyFramesRuler);
    TrackView_InvalidateAndRelayout(0);
    return kDone;
}

// The envelopes the Tracks window shows: volume, pan, the buses' and the
// assignable effects', composite and fade to colour.
HRESULT envelopeSwitch(tMAINFRAME*, UINT command, HWND, UINT)
{
    if (command >= kCmdEnvFxFirst && command <= kCmdEnvFxLast)
        g_Prefs.FxEnvelopeShowBits ^= 1u << (command - kCmdEnvFxFirst);
    else if (command >= kCmdEnvBusFirst && command <= kCmdEnvBusLast)
        g_Prefs.EnvelopeShowBits ^= 1u << (kShowBusShift + (command - kCmdEnvBusFirst));
    else
        g_Prefs.EnvelopeShowBits ^= command == kCmdEnvVolume ? kShowVolume
                                    : command == kCmdEnvPan  ? kShowPan
                                    : command == kCmdEnvFade ? kShowFade
                                                             : kShowComposite;
    TrackView_InvalidateAndRelayout(0);
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

// Snapping, snapping to the grid and to markers, and the grid spacing.
HRESULT snapSwitch(tMAINFRAME*, UINT command, HWND, UINT)
{
    if (command >= kCmdGridFirst && command <= kCmdGridLast) {
        g_Prefs.GridSpacing = kGridSpacing[command - kCmdGridFirst];
        applyGrid(tracksView());
        return kDone;
    }
    if (command == kCmdSnapMarkers) {
        toggle(g_Prefs.SnapToMarkers);
        TrackView_InvalidateAndRelayout(0);
        return kDone;
    }
    toggle(command == kCmdSnapping ? g_Prefs.SnappingOn : g_Prefs.SnapToGrid);
    applyGrid(tracksView());
    if (command == kCmdSnapping)
        MainFrame_AddRefresh(YQPR_TOOLBAR);
    return kDone;
}

// The View menu's panes: a command from the menu or a key opens a closed
// pane and closes an open one; one from a control brings it forward.
HRESULT togglePane(tMAINFRAME* frame, UINT command, HWND control, UINT)
{
    return DocPane_ToggleStandard(frame, command, control != nullptr) ? kDone : E_OUTOFMEMORY;
}

// The toolbar panes: a command closes an open one and opens a closed one.
HRESULT toolbarPane(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    Toolbar_TogglePane(frame, (LONG)(command - TALUN_CMD_TOOLBARFIRST));
    return kDone;
}

HRESULT toggleStatusBar(tMAINFRAME* frame, UINT, HWND, UINT)
{
    MainFrame_ToggleStatusBar(frame);
    return kDone;
}

HRESULT customizeToolbar(tMAINFRAME* frame, UINT, HWND, UINT)
{
    Toolbar_CustomizeMain(frame);
    return kDone;
}

// Float or dock the active pane: its window gets the dock command.
HRESULT paneDockCommand(tMAINFRAME* frame, UINT command, HWND, UINT)
{
    tDOCPANE* pane = static_cast<tDOCPANE*>(frame->pActivePane);
    if (pane && pane->hwnd)
        SendMessageA(pane->hwnd, WM_SYSCOMMAND, command, 0);
    return kDone;
}

// Closes the active pane, and the one active after it, until none is
// active; a pane that stays active on WM_CLOSE (one that refuses to close)
// ends it, and so does the number of panes there were.
HRESULT closeActivePanes(tMAINFRAME* frame, UINT, HWND, UINT)
{
    const LONG bound = frame->hPanes ? frame->hPanes->count : 0;
    for (LONG i = 0; i < bound && frame->pActivePane; ++i) {
        void* before = frame->pActivePane;
        tDOCPANE* pane = static_cast<tDOCPANE*>(before);
        if (!pane->hwnd)
            break;
        SendMessageA(pane->hwnd, WM_CLOSE, 0, 0);
        if (frame->pActivePane == before)
            break;
    }
    return kDone;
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
    {TALUN_CMD_PROPERTIES, TALUN_CMD_PROPERTIES, YQERR_CTX_GENERAL, projectProperties},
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
    {TALUN_CMD_WHATSTHIS, TALUN_CMD_WHATSTHIS, YQERR_CTX_GENERAL, whatsThis},
    {TALUN_CMD_TIPOFDAY, TALUN_CMD_TIPOFDAY, YQERR_CTX_GENERAL, tipOfDay},
    {TALUN_CMD_ABOUT, TALUN_CMD_ABOUT, YQERR_CTX_GENERAL, aboutBox},
    {TALUN_CMD_WEBNEWS, TALUN_CMD_WEBPRODUCT, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_WEBMAKER, TALUN_CMD_WEBMAKER, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_WEBUPDATES, TALUN_CMD_WEBUPDATES, YQERR_CTX_GENERAL, webPage},
    {TALUN_CMD_FEEDBACK, TALUN_CMD_FEEDBACK, YQERR_CTX_GENERAL, sendFeedback},
    {TALUN_CMD_FAILALLOC, TALUN_CMD_FAILALLOC, YQERR_CTX_GENERAL, forceAllocationFailures},
    {TALUN_CMD_PREFERENCES, TALUN_CMD_PREFERENCES, YQERR_CTX_GENERAL, preferences},
    {TALUN_CMD_UNDO, TALUN_CMD_REDO, YQERR_CTX_UNDO, undoCommand},
    {TALUN_CMD_UNDOALL, TALUN_CMD_CLEARHISTORY, YQERR_CTX_UNDO, undoCommand},
    {kCmdToolFirst, kCmdToolLast, YQERR_CTX_GENERAL, editTool, kOnTracksView},
    {kCmdPlay, kCmdPlayFromStart, YQERR_CTX_GENERAL, transport, kOnTracksView},
    {kCmdRecord, kCmdRecord, YQERR_CTX_GENERAL, transport, kOnTracksView},
    {kCmdLoop, kCmdTogglePlay, YQERR_CTX_GENERAL, transport, kOnTracksView},
    {kCmdFocusTracks, kCmdFocusTracks, YQERR_CTX_GENERAL, focusTracksView, kOnTracksView},
    {kCmdVideoRuler, kCmdCommandsRuler, YQERR_CTX_GENERAL, rulerSwitch},
    {kCmdKeyFramesRuler, kCmdKeyFramesRuler, YQERR_CTX_GENERAL, rulerSwitch},
    {kCmdEnvVolume, kCmdEnvPan, YQERR_CTX_GENERAL, envelopeSwitch},
    {kCmdEnvFxFirst, kCmdEnvFxLast, YQERR_CTX_GENERAL, envelopeSwitch},
    {kCmdEnvBusFirst, kCmdEnvBusLast, YQERR_CTX_GENERAL, envelopeSwitch},
    {kCmdEnvComposite, kCmdEnvFade, YQERR_CTX_GENERAL, envelopeSwitch},
    {kCmdSnapping, kCmdSnapMarkers, YQERR_CTX_GENERAL, snapSwitch},
    {kCmdGridFirst, kCmdGridLast, YQERR_CTX_GENERAL, snapSwitch},
    {TALUN_CMD_VIEWEXPLORER, TALUN_CMD_VIEWVIDEOPREVIEW, YQERR_CTX_GENERAL, togglePane},
    {kCmdRemoveAssignableFx, kCmdInsertAssignableFx, YQERR_CTX_GENERAL, assignableFx},
    {DPCMD_FLOAT, DPCMD_FLOAT, YQERR_CTX_GENERAL, paneDockCommand},
    {kCmdCloseActivePanes, kCmdCloseActivePanes, YQERR_CTX_GENERAL, closeActivePanes},
    {kCmdInsertTime, kCmdInsertTime, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {41103, 41103, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {kCmdLock, kCmdLock, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {kCmdSplit, kCmdSplit, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {41120, 41122, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {41425, 41425, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {42868, 42870, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {42875, 42876, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {42890, 42890, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {kCmdSoundEditor, kCmdSoundEditor, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {42911, 42911, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {42914, 42914, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {kCmdFormatFirst, 40562, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {40565, kCmdFormatLast, YQERR_CTX_GENERAL, toTracksWindow, kOnTracksView},
    {kCmdLockKey, kCmdLockKey, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdTrimCrop, kCmdTrimCrop, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdPasteRepeat, kCmdPasteRepeat, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdPasteInsert, kCmdPasteInsert, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdSelectAll, kCmdSelectAll, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdMarker, kCmdMarker, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdRegion, kCmdRegion, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {41650, 41651, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {41675, 41706, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {41750, 41775, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {41800, 41801, YQERR_CTX_GENERAL, toFocusedTracksWindow, kOnTracksView},
    {kCmdMinimizeAll, kCmdMinimizeAll, YQERR_CTX_GENERAL, minimizeAllTracks, kOnTracksView},
    {kCmdRebuildPeaks, kCmdRebuildPeaks, YQERR_CTX_GENERAL, rebuildPeaks, kOnTracksView},
    {TALUN_CMD_TOOLBARFIRST, TALUN_CMD_TOOLBARLAST, YQERR_CTX_GENERAL, toolbarPane},
    {TALUN_CMD_CUSTOMIZETOOLBAR, TALUN_CMD_CUSTOMIZETOOLBAR, YQERR_CTX_GENERAL, customizeToolbar},
    {TALUN_CMD_STATUSBAR, TALUN_CMD_STATUSBAR, YQERR_CTX_GENERAL, toggleStatusBar},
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

// Whether a command can run now: it has an action, and the view it works
// on is there.
bool available(UINT command)
{
    const CommandRow* row = findCommand(command);
    return row && (!(row->flags & kOnTracksView) || tracksView());
}

// Greys every command item of the popup (and its sub-popups) that cannot run.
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
            EnableMenuItem(popup, (UINT)i, MF_BYPOSITION | (available(id) ? MF_ENABLED : MF_GRAYED));
    }
}

void greyItem(HMENU popup, UINT id, bool grey)
{
    EnableMenuItem(popup, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

// Radio-checks the item of `checked` among the items first..last of the
// popup (none when it is 0 or not in the popup).
void radioCheck(HMENU popup, UINT first, UINT last, UINT checked)
{
    const int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id < first || id > last)
            continue;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        if (!GetMenuItemInfoA(popup, (UINT)i, TRUE, &info))
            continue;
        info.fType |= MFT_RADIOCHECK;
        info.fState = (info.fState & ~(UINT)MFS_CHECKED) | (id == checked ? MFS_CHECKED : 0);
        SetMenuItemInfoA(popup, (UINT)i, TRUE, &info);
    }
}

// The grid spacing item of the current setting, 0 when no row holds it.
UINT gridItem()
{
    for (UINT i = 0; i < sizeof(kGridSpacing) / sizeof(kGridSpacing[0]); ++i)
        if (kGridSpacing[i] == g_Prefs.GridSpacing)
            return kCmdGridFirst + i;
    return 0;
}

std::string languageText(UINT id)
{
    char text[128] = "";
    YqLoadString(App_GetLanguage(), id, text, sizeof(text));
    return text;
}

// The Audio Envelopes popup: volume and pan, then one item per bus of a
// mixer with several buses and one per assignable effect, each starting a
// column of its own.
void updateAudioEnvelopes(HMENU popup)
{
    checkItem(popup, kCmdEnvVolume, (g_Prefs.EnvelopeShowBits & kShowVolume) != 0);
    checkItem(popup, kCmdEnvPan, (g_Prefs.EnvelopeShowBits & kShowPanCheck) != 0);
    for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(popup, i);
        if (!((id >= kCmdEnvBusFirst && id <= kCmdEnvBusLast) || (id >= kCmdEnvFxFirst && id <= kCmdEnvFxLast)))
            break;
        DeleteMenu(popup, (UINT)i, MF_BYPOSITION);
    }
    const LONG buses = Engine_CountNodes(kNodeBus);
    if (Engine_GetMixerConfigKey(Engine_GetMixer()) == kMultiBusConfig && buses != 1) {
        const std::string format = languageText(kIdsBusEnvelope);
        for (LONG i = 0; i < buses && i <= (LONG)(kCmdEnvBusLast - kCmdEnvBusFirst); ++i) {
            char text[kFormatRoom];
            YqPrintF(text, format.c_str(), 'A' + (int)i);
            const UINT id = kCmdEnvBusFirst + (UINT)i;
            const bool on = (g_Prefs.EnvelopeShowBits & (1u << (kShowBusShift + i))) != 0;
            AppendMenuA(popup, MF_STRING | (i == 0 ? MF_MENUBARBREAK : 0) | (on ? MF_CHECKED : 0), id, text);
        }
    }
    const LONG effects = Engine_CountNodes(kNodeAssignableFx);
    for (LONG i = 0; i < effects && i <= (LONG)(kCmdEnvFxLast - kCmdEnvFxFirst); ++i) {
        char text[kFormatRoom];
        const UINT format = i < 9 ? kIdsFxEnvelope : i == 9 ? kIdsFxEnvelope10 : kIdsFxEnvelopeMore;
        YqPrintF(text, languageText(format).c_str(), (int)i + 1);
        const UINT id = kCmdEnvFxFirst + (UINT)i;
        const bool on = (g_Prefs.FxEnvelopeShowBits & (1u << i)) != 0;
        AppendMenuA(popup, MF_STRING | (i == 0 ? MF_MENUBARBREAK : 0) | (on ? MF_CHECKED : 0), id, text);
    }
}

// The sound editor command names the editor that is set up; the tab of
// the text becomes the menu's right-align mark.
void labelSoundEditor(HMENU popup)
{
    if (!g_Prefs.SoundEditorKind)
        return;
    const UINT id = g_Prefs.SoundEditorKind == 1   ? kIdsSoundEditorFull
                    : g_Prefs.SoundEditorKind == 2 ? kIdsSoundEditorLight
                                                   : kIdsSoundEditorOther;
    std::string text = languageText(id);
    if (text.empty())
        return;
    for (char& c : text)
        if (c == '\t')
            c = '\b';
    ModifyMenuA(popup, kCmdSoundEditor, MF_BYCOMMAND | MF_STRING, kCmdSoundEditor, text.c_str());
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
    tTRACKVIEW* view = tracksView();
    switch (Menu_IdentifyPopup(popup)) {
    case TALUN_POPUP_EDIT:
        Undo_UpdateEditMenu(popup);
        break;
    case TALUN_POPUP_VIEW:
        checkItem(popup, TALUN_CMD_STATUSBAR, frame && frame->cyStatusBar > 0);
        for (UINT command = TALUN_CMD_TOOLBARFIRST; command <= TALUN_CMD_TOOLBARLAST; ++command) {
            tDOCPANE* bar = Toolbar_FindPane(frame, TOOLBAR_KIND_MAIN + (LONG)(command - TALUN_CMD_TOOLBARFIRST));
            checkItem(popup, command, bar && bar->hwnd);
        }
        checkItem(popup, kCmdVideoRuler, g_Prefs.ShowVideoRuler != 0);
        checkItem(popup, kCmdCommandsRuler, g_Prefs.ShowCommandsRuler != 0);
        checkItem(popup, kCmdKeyFramesRuler, g_Prefs.ShowKeyFramesRuler != 0);
        for (UINT command = TALUN_CMD_VIEWEXPLORER; command <= TALUN_CMD_VIEWVIDEOPREVIEW; ++command)
            checkItem(popup, command, frame && DocPane_IsStandardOpen(frame, command));
        // The Explorer does not close while it opens its first folder.
        if (!ExplorerWnd_IsReady())
            greyItem(popup, TALUN_CMD_VIEWEXPLORER, true);
        break;
    case TALUN_POPUP_INSERT:
        FxChainWindow_UpdateMenu(popup);
        break;
    case TALUN_POPUP_TOOLS:
        checkItem(popup, TALUN_CMD_MUTEAUDIO, Project_GetSoloMediaType() == kSoloAudio);
        checkItem(popup, TALUN_CMD_MUTEVIDEO, Project_GetSoloMediaType() == kSoloVideo);
        labelSoundEditor(popup);
        greyItem(popup, kCmdSoundEditor, !tracksView() || Timeline_CountSelectedEvents(tracksView()) == 0);
        break;
    case TALUN_POPUP_OPTIONS:
        TransportCtl_UpdateSyncMenu(popup, TALUN_CMD_MTCOUT, TALUN_CMD_MIDICLOCK, TALUN_CMD_CHASE);
        checkItem(popup, kCmdSnapping, g_Prefs.SnappingOn != 0);
        checkItem(popup, kCmdSnapGrid, g_Prefs.SnapToGrid != 0);
        checkItem(popup, kCmdSnapMarkers, g_Prefs.SnapToMarkers != 0);
        greyItem(popup, kCmdSnapGrid, !g_Prefs.SnappingOn);
        greyItem(popup, kCmdSnapMarkers, !g_Prefs.SnappingOn);
        checkItem(popup, TALUN_CMD_SIMULPLAYREC, TransportCtl_GetSimultaneousPlayRecord() != FALSE);
        checkItem(popup, TALUN_CMD_AUTOCROSSFADE, g_Prefs.AutoCrossfades != 0);
        checkItem(popup, TALUN_CMD_RIPPLE, g_Prefs.RippleEdits != 0);
        checkItem(popup, kCmdLoop, view && TrackView_IsLoopOn(view));
        break;
    case TALUN_POPUP_HELP:
        checkItem(popup, TALUN_CMD_FAILALLOC, (App_GetFlags() & APPF_FAILALLOC) != 0);
        break;
    case TALUN_POPUP_GRID:
        radioCheck(popup, kCmdGridFirst, kCmdGridLast, gridItem());
        break;
    case TALUN_POPUP_RULERFORMAT: {
        // The project's ruler format carries the radio mark.
        const YQPROJECT* project = App_GetCurrentProject();
        radioCheck(popup, kCmdFormatFirst, kCmdFormatLast,
                   project && project->Time.eFormat >= 0 && project->Time.eFormat <= (LONG)(kCmdFormatLast - kCmdFormatFirst)
                       ? kCmdFormatFirst + (UINT)project->Time.eFormat
                       : 0);
        break;
    }
    case TALUN_POPUP_TOOL:
        radioCheck(popup, kCmdToolFirst, kCmdToolLast, view ? kCmdToolFirst + (UINT)TrackView_GetEditTool(view) : 0);
        break;
    case TALUN_POPUP_AUDIOENVELOPES:
        updateAudioEnvelopes(popup);
        break;
    case TALUN_POPUP_VIDEOENVELOPES:
        checkItem(popup, kCmdEnvComposite, (g_Prefs.EnvelopeShowBits & kShowComposite) != 0);
        checkItem(popup, kCmdEnvFade, (g_Prefs.EnvelopeShowBits & kShowFade) != 0);
        break;
    default:
        break;
    }
}
