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
#include "talun/eventprops.h"
#include "talun/panwnd.h"
#include "talun/selectpopup.h"

namespace shellframe {

// Each has the signature of the entry point of its name.
decltype(::App_GetCurrentProject) App_GetCurrentProject;
decltype(::MainFrame_GetWindow) MainFrame_GetWindow;
decltype(::MainFrame_FlushPendingRefresh) MainFrame_FlushPendingRefresh;
decltype(::MainFrame_GetPendingRefreshWord) MainFrame_GetPendingRefreshWord;
decltype(::App_GetLanguage) App_GetLanguage;
decltype(::Prefs_Read) Prefs_Read;
decltype(::Prefs_WriteLong) Prefs_WriteLong;
decltype(::Prefs_Write) Prefs_Write;
decltype(::App_SetRecordPath) App_SetRecordPath;
decltype(::App_SetTitlePath) App_SetTitlePath;
decltype(::App_IsNoWindow) App_IsNoWindow;
decltype(::App_GetUIThreadId) App_GetUIThreadId;
decltype(::App_SetTimedIdleCallback) App_SetTimedIdleCallback;
decltype(::App_GetTimedIdleCallback) App_GetTimedIdleCallback;
decltype(::MainFrame_ErrorBox) MainFrame_ErrorBox;
decltype(::MainFrame_GetTracksView) MainFrame_GetTracksView;
decltype(::App_GetFlags) App_GetFlags;
decltype(::App_ChangeFlags) App_ChangeFlags;
decltype(::ModalLoop_RunDialog) ModalLoop_RunDialog;
decltype(::ModalLoop_EndDialog) ModalLoop_EndDialog;
decltype(::ModalLoop_SetModelessDialog) ModalLoop_SetModelessDialog;
decltype(::Menu_TrackPopupAndDestroy) Menu_TrackPopupAndDestroy;
decltype(::ProjectCmd_SaveAs) ProjectCmd_SaveAs;
decltype(::ProjectCmd_QueueSave) ProjectCmd_QueueSave;
decltype(::TrackPopup_Run) TrackPopup_Run;
decltype(::EventProps_Open) EventProps_Open;

}  // namespace shellframe

// The skin, loaded first when a frame without a window meets its first
// drawing (UI thread).
const struct tSKIN* MainFrame_GetSkin(void);

// Tells the system's debug output that a phase of start-up, the run or
// shut-down has ended (startup.cpp).
void App_NotePhase(LPCSTR phase);

// The shell's table of the frame's services.
const FRAMESERVICES* Shell_GetFrameServices(void);
// Registers the shell's table (start-up, and the shell's test program).
void Shell_RegisterFrameServices(void);
/* The pane framework's table (called by Shell_RegisterFrameServices). */
void Shell_RegisterPaneServices(void);
