/* talun/mainframe.h - the program's start-up and shut-down, the application
 * state, the message loop with its local loops, and the main frame window.
 *
 * Threads: everything here runs on the UI thread, except the pending
 * refresh word, which any thread ORs bits into (InterlockedOr) and only the
 * UI loops take (InterlockedExchange with 0).  No lock is held by this
 * code while it calls out.  The program's thread map is app/threads.md.
 */
#ifndef TALUN_MAINFRAME_H
#define TALUN_MAINFRAME_H

#include "talun/shellheader.h"

#include <windows.h>
#include "talun/viewservices.h"
#include "talunk/metrics.h"
#include "talunk/list.h"
#include "talun/records.h"
#include "talun/palette.h"
#include "talun/product.h"
#include "talun/framerecord.h"

struct YQPROJECT;
struct IYqFileFilterManager;

/* ---- Application state ---- */

/* The product's names and version: talun/product.h. */

/* AppFlags bits: talun/viewservices.h. */

/* Preferences that start-up and the plug-in guard read. */
#define YQPREF_MULTIMONITOR   10054 /* "Use Multi Monitor API's" */
#define YQPREF_PASSEXCEPTIONS 10058 /* "Pass on exceptions" */
#define YQPREF_NOSPLASH       10060 /* no splash window at start */

/* The application flags word, and a change of it (bits cleared, then set). */
DWORD      App_GetFlags(void);
void       App_ChangeFlags(DWORD clear, DWORD set);

HINSTANCE  App_GetInstance(void);
/* The program's settings (product "Talun", version 1.0), or null. */
HYQMETRIC  App_GetMetrics(void);
/* The full product title: the caption of the frame and of message boxes. */
LPCSTR     App_GetFullTitle(void);
/* The file I/O manager obtained at start-up (no reference added), or null. */
struct IYqFileFilterManager* App_GetFileIOManager(void);
/* Makes the document the current one (null: none): the views show it and
 * its refresh bits go to the main frame's pending-refresh word. */
void       App_SetCurrentProject(struct YQPROJECT* project);
/* Asks for a restart of the program at the end of shut-down. */
void       App_RequestRestart(void);
/* The program's current record path (the current document's record
 * folder, App_SetRecordPath), "" before any document. */
LPCSTR     App_GetRecordPath(void);

/* Start-up (returns the frame window, or null when start-up failed) and
 * shut-down (returns the exit code unchanged). */
HWND       App_Init(HINSTANCE instance);
int        App_Shutdown(int exitCode);
/* The whole run of the program, as WinMain runs it: App_Init, the message
 * loop, App_Shutdown; the exit code. */
int        App_Run(HINSTANCE instance);
/* The process's top-level fault filter: a fault no handler takes is written
 * to the standard error (code, address, module and offset) and the process
 * ends with the fault's code, never 0.  App_Run installs it first. */
void       App_InstallFaultReport(void);
/* The display half of start-up: splash decision, the monitor call, the file I/O
 * manager, the placement, DrawDib and its palette, the common controls. */
void       App_InitDisplay(HINSTANCE instance);

/* The filter guarded plug-in calls run under: 0 to pass the exception on
 * (code 0x80000002 or passOn set), else asks the user (string 50) and
 * returns 1, abandoning the guarded call. */
LONG       App_PluginExceptionFilter(EXCEPTION_POINTERS* exception, BOOL passOn);
/* A call that runs under that filter (context: the caller's). */
typedef void (*APPGUARDEDPROC)(void* context);

/* The monitor enumeration bound at start-up (EnumDisplayMonitors, or a
 * single call of the callback with monitor 0 when that is off or missing). */
typedef BOOL (WINAPI* APPENUMMONITORSPROC)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
APPENUMMONITORSPROC App_GetEnumDisplayMonitors(void);

/* The DrawDib handle and the halftone palette of start-up: talun/palette.h. */

/* ---- Message loop and local loops ---- */

/* Installs the one message filter (1), 0 when one is installed; a null
 * routine removes it (1).  Called with a message (non-zero: swallow it) or
 * with null at idle (non-zero: another idle round without waiting). */
typedef BOOL (CALLBACK* APPMSGFILTER)(MSG* message, void* data);
BOOL       App_SetMessageFilter(APPMSGFILTER filter, void* data);
/* As App_SetTimedIdleCallback, with the result: 0 when one is installed. */
BOOL       App_InstallTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument);

/* The window that shows a hot item and hears WM_MOUSELEAVE (lParam -1)
 * when the mouse leaves it; null for none. */
void       App_SetHoverWindow(HWND window);
HWND       App_GetHoverWindow(void);

/* The accelerator table translated against the main frame (keyboard
 * shortcut settings build it). */
void       App_SetAccelerators(HACCEL table);

int        App_MessageLoop(void);
BOOL       ModalLoop_SetModelessDialog(HWND dialog);
BOOL       ModalLoop_SetDialogExemptWindow(HWND window);
int        ModalLoop_RunPopup(HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect,
                              BOOL* clickedInSafeRect, HWND focusAfter);
int        ModalLoop_RunDialog(UINT dialogId, DLGPROC proc, LPARAM init, BOOL closeOnOutside, const RECT* anchor,
                               BOOL* clickedInSafeRect);
/* The popup that ModalLoop_RunPopup runs, or null. */
HWND       ModalLoop_GetPopup(void);
BOOL       ModalLoop_IsDialogClass(HWND window);
void       ModalLoop_EndDialog(HWND window, int result);
/* 0 accepted (the buffer holds the text), 1 cancelled, E_OUTOFMEMORY. */
HRESULT    InplaceEdit_Run(HWND parent, UINT controlId, const RECT* rect, int uiFont, LPSTR text, int size);
LRESULT    App_IdleDuringSystemModal(HWND frame, WPARAM wParam, LPARAM lParam);
HMENU      Menu_LoadSubMenu(UINT menuId, int position);
UINT       Menu_TrackPopupAndDestroy(HWND owner, HMENU menu, const POINT* point, UINT flags);

/* The private-protocol messages of a popup: 0x475 offers it a message
 * (lParam the MSG), 0x476 asks whether it still runs (0: it ended). */
#define UM_POPUPMESSAGE   0x475
#define UM_POPUPRUNNING   0x476

/* ---- Main frame ---- */

/* The frame's record, its window classes, messages and settings:
 * talun/framerecord.h. */

HWND       MainFrame_Create(HINSTANCE instance, const WINDOWPLACEMENT* placement);
BOOL       MainFrame_Destroy(HINSTANCE instance);
tMAINFRAME* MainFrame_GetRecord(void);
LRESULT CALLBACK MainFrame_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void       MainFrame_ApplyRefresh(tMAINFRAME* frame, DWORD bits, BOOL force);
void       MainFrame_FlushPendingRefreshNow(void);
/* ORs bits into the current project's refresh word (the frame's pending word). */
void       MainFrame_AddRefresh(DWORD bits);
/* Passes a change of the system colours or of the skin on to the frame's
 * windows. */
void       MainFrame_OnColorChange(LPARAM skinColour);
void       MainFrame_OnMenuSelect(tMAINFRAME* frame, HMENU menu, UINT id, UINT flags);
/* The frame's busy overlay: its services table registered with the
 * frame's, and its size kept to the client area above the status bar. */
void       MainFrame_RegisterBusyOverlay(void);
void       MainFrame_ResizeBusyOverlay(tMAINFRAME* frame);
/* The frame's handling of WM_CLOSE after the questions: placement table,
 * closing flag, DestroyWindow. */
void       MainFrame_Close(tMAINFRAME* frame);
/* The frame's width and height in no-window mode: 60 widths of UI font 100,
 * and caption, sizing frame and status bar tall. */
SIZE       MainFrame_NoWindowSize(void);
/* Reports a failure of start-up (context 26 and the code): in a box, or,
 * without a window or a display, on the standard error stream. */
void       App_ReportStartupFailure(HRESULT hr);

#endif
