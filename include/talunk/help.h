/* talunk/help.h - help files and context help.
 *
 * Help kind 0 is WinHelp (".hlp"), kind 1 HTML Help (".chm"); calls given
 * another kind do nothing and return 0.  The HTML Help control is loaded
 * from the system folder on first use and kept for the process.
 */
#ifndef TALUNK_HELP_H
#define TALUNK_HELP_H

#include "base.h"

#define YQHELP_WINHELP  0
#define YQHELP_HTMLHELP 1

/* One pair of a control-to-help map; a control id of 0 ends the map. */
typedef struct tYQHELPMAP {
    DWORD controlId;
    DWORD helpId;
} YQHELPMAP;

/* Builds the module's help path for the current language; non-zero when a
 * language-specific file exists, 0 for "ENU" or when the plain name is used. */
YQEXPORT BOOL YQAPI YqHelp_CreateHelpFilePath(int kind, HMODULE module, LPSTR path, int size);
/* Rewrites a help path for the current language when that file exists
 * (non-zero); else leaves it unchanged and returns 0. */
YQEXPORT BOOL YQAPI YqHelp_AlterHelpFilePath(LPSTR path, int size);
/* Stores the kind's help path (at most 259 characters). */
YQEXPORT void YQAPI YqHelp_SetHelpFilePath(int kind, LPCSTR path);
/* Copies the kind's stored help path (at most size - 1 characters). */
YQEXPORT void YQAPI YqHelp_GetHelpFilePath(int kind, LPSTR buffer, int size);
/* Opens help at data with the help command; the system call's result (0 when nothing was opened). */
YQEXPORT LONG_PTR YQAPI YqHelp_ContextHelp(int kind, HWND window, DWORD_PTR data, UINT command, LPCSTR path);
/* Shows the pop-up help of a dialog control; the system call's result, 0 when nothing was shown. */
YQEXPORT LONG_PTR YQAPI YqHelp_ContextPopupHelp(int kind, HWND window, DWORD contextId, int controlId,
                                                const YQHELPMAP* map, LPCSTR path);
/* 1 when the what's-this point lies on a toolbar button with a command id
 * (written into the request's control id), else 0. */
YQEXPORT int YQAPI YqHelp_HitTestToolbar(HWND toolbar, HELPINFO* helpInfo);

#endif
