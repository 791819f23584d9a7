/* talun/explorerwnd.h - the program's Explorer window: standard pane 1,
 * one kernel explorer control on the file-system storage, its three
 * settings (1102 the control's state, 1103 the favourites, 1104 the file
 * patterns), the filter and the summary of a file.
 *
 * Threads: the UI thread. */
#ifndef TALUN_EXPLORERWND_H
#define TALUN_EXPLORERWND_H

#include "talun/shellheader.h"
#include "talunk.h"
#include "talun/docpane.h"

#define EXPLORER_STATE_SETTING    1102
#define EXPLORER_PATTERNS_SETTING 1104
#define EXPLORER_CONTROL_ID       0x432

/* The pane class of the Explorer window. */
const tDOCPANECLASS* ExplorerWnd_Class(void);
/* The size of the pane's tail (the title, the control, the preview take). */
LONG     ExplorerWnd_TailSize(void);
/* The explorer control of the open Explorer window, or null. */
HWND     ExplorerWnd_Control(void);
BOOL     ExplorerWnd_IsReady(void);
struct YQMEDIA* ExplorerWnd_GetPreviewMedia(void);
/* Adds the file to the current project's media pool and plays it through
 * the preview into the take (a take record of the caller's). */
HRESULT  ExplorerWnd_PreviewFile(struct YQREGION* take, LPCSTR path);
/* Writes favourites, state and patterns while the window is open. */
void     ExplorerWnd_SaveState(void);
/* ".yql", ".tal" and the extensions of the readable file types. */
HYQLIST  ExplorerWnd_BuildKnownExtensions(void);
BOOL YQAPI ExplorerWnd_FilterFile(HYQLIST patterns, LONG_PTR knownExtensions, BOOL knownOnly, LPCSTR name);
/* Fills the summary text and the regions of a file; the region count. */
int      ExplorerWnd_GetFileInfo(EXPFILEINFO* info);
HYQLIST  ExplorerWnd_LoadPatterns(void);
void     ExplorerWnd_SavePatterns(HYQLIST patterns);
/* Setting 1102 as a state record, or the defaults of a first start for a
 * pane of the given client height; TRUE when the setting was taken. */
BOOL     ExplorerWnd_LoadState(EXPLORERSTATE* state, int clientHeight);
void     Explorer_NoteFileWritten(LPCSTR path);

#endif
