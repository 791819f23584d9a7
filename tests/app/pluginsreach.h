// pluginsreach.h - what the tests read of the plug-in chooser and the
// Plug-Ins window, and put into the plug-in catalogue (defined in app/mixer
// beside what they read; nothing in the program calls them).
#pragma once
#include <windows.h>
#include "talun/plugintree.h"

/* Puts an audio list in place of the host's (a test's own list; the
 * catalogue frees neither it nor the one it replaces). Null restores. */
void PlugInCatalog_SetAudioListForTest(tPLUGINNODE* list);

/* The modal chooser's window and its explorer while one runs (null
 * otherwise). */
HWND    PlugInChooser_GetModalWindow(void);
HWND    PlugInChooser_GetModalExplorer(void);
/* A folder id kept per mode ("PChooserFolderId" and the mode in three
 * digits of the plug-in tree's settings); 0 when none is kept. */
LONG    PlugInChooser_GetFolderId(LONG mode);
HRESULT PlugInChooser_SetFolderId(LONG mode, LONG id);

/* The explorer control of the open window, or null. */
HWND PluginsWnd_Control(void);
/* The tree the open window shows (null without one), and whether the user
 * changed it since it was built or last saved. */
tPLUGINTREENODE* PluginsWnd_Tree(void);
BOOL PluginsWnd_TreeChanged(void);

/* Where the tree reads whether Shift and Control are both held (null
 * restores the system's GetAsyncKeyState). */
void    PlugInTree_SetKeyProc(PLUGINTREEKEYPROC proc);
