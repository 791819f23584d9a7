/* talunk/msgbox.h - message boxes and formatted text setters.
 *
 * Formats go through the token printf (YqVPrintF) only when they contain
 * "%" or "$"; otherwise they are used as they stand.  Outside text (file,
 * marker or plug-in names, user input) must never be the format: pass it
 * as the argument of "%s", which puts it into the result unchanged.
 */
#ifndef TALUNK_MSGBOX_H
#define TALUNK_MSGBOX_H

#include "base.h"
#include "language.h"

/* Answering callback: returns -1 to let the box appear, else the box's answer. */
typedef int (CALLBACK* YQMSGBOXHOOK)(LPARAM user, HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/* Flags of YqMsgBox_Custom beside the MessageBox layout: both add the details part. */
#define YQMB_DETAILS 0xC000

/* Control ids of the kernel's own message box. */
#define YQMB_ID_ICON          1187 /* the icon */
#define YQMB_ID_TEXT          1188 /* the text */
#define YQMB_ID_MODELBUTTON   1189 /* hidden button giving the button size */
#define YQMB_ID_DETAILS       200  /* "&Details >>" / "No &Details" */
#define YQMB_ID_DETAILSEDIT   201  /* read-only edit holding the details */
#define YQMB_ID_YESTOALL      100
#define YQMB_ID_DELETE        101
#define YQMB_ID_NOTOALL       102

/* Records the application's instance, main window and title (at most 127
 * characters) and the calling thread as the message-box thread; clears the
 * answering callback; TRUE. */
YQEXPORT BOOL YQAPI YqMsgBoxSetAppData(HINSTANCE instance, HWND mainWindow, LPCSTR title);
/* Installs the answering callback; TRUE, FALSE from another thread than the message-box thread. */
YQEXPORT BOOL YQAPI YqMsgBoxSetHook(YQMSGBOXHOOK callback, LPARAM user);
/* The button pressed (MessageBoxA) or the callback's answer; the box is centred over its owner. */
YQEXPORT int YQAPI YqMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
/* Formats and calls YqMessageBox with the application title as caption. */
YQEXPORT int __cdecl YqMsgBox(HWND owner, UINT type, LPCSTR format, ...);
/* As YqMsgBox with the format loaded by number from the language instance. */
YQEXPORT int __cdecl YqMsgBoxId(HYQLANG lang, HWND owner, UINT type, UINT stringId, ...);
/* The kernel's own message box; the id of the button pressed, 0 when the
 * flags ask for details and none are given (or the box cannot be shown). */
YQEXPORT int __cdecl YqMsgBox_Custom(HWND owner, UINT flags, LPCSTR details, LPCSTR format, ...);
/* SetWindowTextA of the formatted text; its length, 0 when the system call fails. */
YQEXPORT int __cdecl YqSetWindowText(HWND window, LPCSTR format, ...);
/* Likewise with the format loaded by number. */
YQEXPORT int __cdecl YqSetWindowTextId(HYQLANG lang, HWND window, UINT stringId, ...);
/* SetDlgItemTextA of the formatted text; its length, 0 when the system call fails. */
YQEXPORT int __cdecl YqSetDlgItemText(HWND dialog, int itemId, LPCSTR format, ...);
/* Likewise with the format loaded by number. */
YQEXPORT int __cdecl YqSetDlgItemTextId(HYQLANG lang, HWND dialog, int itemId, UINT stringId, ...);
/* Appends a formatted line to a multi-line edit ("~" prefixes suppress the
 * line break; a null format empties it and returns 0); the formatted length. */
YQEXPORT int __cdecl YqMEditPrintF(HWND edit, LPCSTR format, ...);

#endif
