/* talun/shell.h - what the project document and the job system use of the
 * application shell: the main frame, its status bar and busy overlay, the
 * program's preferences and its language resources. */
#ifndef TALUN_SHELL_H
#define TALUN_SHELL_H

#include <windows.h>
#include "talunk/language.h"

struct YQPROJECT;

/* The current document (the one the main frame shows), or null. */
struct YQPROJECT* App_GetCurrentProject(void);

/* The main frame window, or null while there is none. */
HWND    MainFrame_GetWindow(void);
/* Takes the pending refresh bits (exchanged with 0) and applies them to every view. */
void    MainFrame_FlushPendingRefresh(void);
/* The main frame's pending-refresh word, which the current document designates. */
DWORD*  MainFrame_GetPendingRefreshWord(void);
void    MainFrame_ShowBusyOverlay(void);
void    MainFrame_HideBusyOverlay(void);
void    Splash_Close(void);
void    StatusBar_ShowProgress(BOOL on, LPCSTR text);
void    StatusBar_SetProgress(int percent, int done, int total);
BOOL    StatusBar_IsProgressShown(void);

/* The program's language resources: its texts are loaded from them by number. */
HYQLANG App_GetLanguage(void);

/* Copies the value of the preference with that setting number (its field of
 * the preferences record, size bytes at most); the bytes copied, 0 when the
 * program has no preference of that number. */
DWORD   Prefs_Read(LONG setting, void* out, DWORD size);

/* The program's current time settings and record path, which the current
 * document's own are copied into. */
void    App_SetRecordPath(LPCSTR path);
/* The path the program shows as the current project's (empty: untitled). */
void    App_SetTitlePath(LPCSTR path);
/* The whole path of a file named on the command line or in a dialog: a
 * relative path from the current folder, a path of the host system on the
 * drive that shows it; FALSE (out empty) when it does not fit. */
BOOL    App_MakeWholePath(LPCSTR path, LPSTR out, int size);

/* Whether the program runs without a window (/NOWINDOW): no one is there
 * to answer a message box. */
BOOL    App_IsNoWindow(void);

/* The id of the UI thread, kept by start-up. */
DWORD   App_GetUIThreadId(void);
/* The one timed idle callback of the message loops: called with its
 * argument at most once per period; answering FALSE it may remove itself. */
typedef BOOL (CALLBACK* YQIDLEPROC)(void* argument);
void    App_SetTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument);
/* The installed timed idle callback, or null. */
YQIDLEPROC App_GetTimedIdleCallback(void);
void    TimeDisplay_Update(void);
/* Recomputes the status bar's record-time read-out and shows it. */
void    StatusBar_UpdateResourceInfo(void);
/* The kernel's error box (YqErrorHandler_MsgBox) owned by the main frame. */
int     MainFrame_ErrorBox(UINT flags, int context, HRESULT hr, LPCSTR detail);
/* The Tracks window's track view, or null while there is none. */
void*   MainFrame_GetTracksView(void);

#endif
