// frameimpl.h - the shell's own implementations of the frame's services:
// the program reaches them through the entry points of
// talun/viewservices.h once Shell_RegisterFrameServices has registered
// them (start-up does, before anything else).
//
// Threads: UI thread, but for the flags (interlocked), the language, the
// UI thread id, the current project and the pending-refresh word (any
// thread ORs it with InterlockedOr).  The program's thread map is
// app/threads.md.
#pragma once
#include "talun/viewservices.h"
#include "eventprops.h"
#include "talun/panwnd.h"
#include "talun/selectpopup.h"

namespace shell {

// The shell's answer to each member of the frame's table, named after the
// member (getFlags answers FRAMESERVICES::GetFlags), with the signature of
// the entry point that reaches it (App_GetFlags).  Inside the shell they are
// called as shellframe's own; elsewhere through the entry points.
decltype(::App_GetCurrentProject) getCurrentProject;
decltype(::MainFrame_GetWindow) getWindow;
decltype(::MainFrame_FlushPendingRefresh) flushPendingRefresh;
decltype(::MainFrame_GetPendingRefreshWord) getPendingRefreshWord;
decltype(::App_GetLanguage) getLanguage;
decltype(::Prefs_Read) prefsRead;
decltype(::Prefs_WriteLong) prefsWriteLong;
decltype(::Prefs_Write) prefsWrite;
decltype(::App_SetRecordPath) setRecordPath;
decltype(::App_SetTitlePath) setTitlePath;
decltype(::App_IsNoWindow) isNoWindow;
decltype(::App_GetUIThreadId) getUIThreadId;
decltype(::App_SetTimedIdleCallback) setTimedIdleCallback;
decltype(::App_GetTimedIdleCallback) getTimedIdleCallback;
decltype(::MainFrame_ErrorBox) errorBox;
decltype(::MainFrame_GetTracksView) getTracksView;
decltype(::App_GetFlags) getFlags;
decltype(::App_ChangeFlags) changeFlags;
decltype(::ModalLoop_RunDialog) runDialog;
decltype(::ModalLoop_EndDialog) endDialog;
decltype(::ModalLoop_SetModelessDialog) setModelessDialog;
decltype(::Menu_TrackPopupAndDestroy) trackPopupAndDestroy;
decltype(::ProjectCmd_SaveAs) saveProjectAs;
decltype(::ProjectCmd_QueueSave) queueProjectSave;
decltype(::TrackPopup_Run) runTrackPopup;
decltype(::EventProps_Open) openEventProperties;

}  // namespace shell

// The skin, loaded first when a frame without a window meets its first
// drawing (UI thread).
const struct tSKIN* MainFrame_GetSkin(void);

// The engine's buses for the start-up project, when a run without a window
// left them for its command line's work (startup.cpp; UI thread).
void App_SetUpPendingBuses(void);

// Tells the system's debug output that a phase of start-up, the run or
// shut-down has ended (startup.cpp).
void App_NotePhase(LPCSTR phase);

// The shell's table of the frame's services.
const FRAMESERVICES* Shell_GetFrameServices(void);
// Registers the shell's table (start-up, and the shell's test program).
void Shell_RegisterFrameServices(void);
/* The pane framework's table (called by Shell_RegisterFrameServices). */
void Shell_RegisterPaneServices(void);
