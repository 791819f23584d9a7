/* talun/toolbar.h - the program's toolbars: one master table of forty
 * buttons, the default layouts of the toolbar kinds and the layouts the
 * user saved, the common-control toolbars made from them, and the tooltip
 * text of every command that can sit on a toolbar.  The toolbar panes of
 * the main frame are talun/toolbarpane.h.
 *
 * A kind's saved layout is binary setting kind + 199 (300, 301, 302): up
 * to 87 master-table indices, 32-bit little-endian, in button order; it is
 * absent while the layout is the default.
 *
 * Threads: UI thread only.  Nothing here takes a lock.
 */
#ifndef TALUN_TOOLBAR_H
#define TALUN_TOOLBAR_H

#include <windows.h>
#include <commctrl.h>

#define TOOLBAR_MASTERCOUNT   40  /* entries of the master table (0 a separator) */
#define TOOLBAR_MAXBUTTONS    87  /* the longest layout */
#define TOOLBAR_KIND_MAIN     101 /* the main toolbar (command 40430) */
#define TOOLBAR_KIND_TRANSPORT 102 /* the transport toolbar (command 40431) */
#define TOOLBAR_KIND_TRANSPORTNOREC 103 /* the transport buttons without Record */
#define TOOLBAR_LAYOUTSETTING(kind) ((kind) + 199)

/* The skin's toolbar images: a bitmap id in this range takes the skin's
 * lists (normal, hot, disabled) instead of the language resources'. */
#define TOOLBAR_SKINBITMAP_FIRST 84
#define TOOLBAR_SKINBITMAP_LAST  91

#define TALUN_CMD_TOOLBARFIRST   40430 /* toggles toolbar pane 101 + (command - 40430) */
#define TALUN_CMD_TOOLBARLAST    40441
#define TALUN_CMD_CUSTOMIZETOOLBAR 40590
#define TALUN_CMD_WHATSTHIS      40901

/* The master record of an index (0 to 39); FALSE outside the table. */
BOOL    Toolbar_GetMasterButton(LONG index, TBBUTTON* out);
/* The master-table index of a command, -1 when none. */
LONG    Toolbar_IndexOfCommand(UINT command);

/* A toolbar under parent with the buttons and the images of bitmapId (84
 * to 91: the skin's), each button buttonWidth wide; null when it cannot
 * be made. */
HWND    Toolbar_Create(HWND parent, UINT controlId, UINT bitmapId, int buttonWidth, const TBBUTTON* buttons,
                       int count);
/* The kind's layout (saved or default, at most 87 and at most max) as
 * master-table records; the count. */
int     Toolbar_BuildButtonArray(LONG kind, TBBUTTON* out, int max);
/* Moves the toolbar in *toolbar under a new parent by re-creating it with
 * its buttons, style, id, position and image lists; *toolbar becomes the
 * new control.  1 on success. */
BOOL    Toolbar_Recreate(HWND* toolbar, HWND newParent);
/* The command's tooltip text ("" when none): the program's own string. */
LPCSTR  Toolbar_GetCommandTip(UINT command);
/* Sets a button's state, keeping its pressed bit. */
void    Toolbar_SetButtonStateKeepPressed(HWND toolbar, UINT command, BYTE state);
/* Takes the image lists off a toolbar about to be destroyed, freeing those
 * that are its own (the skin keeps its lists). */
void    Toolbar_ReleaseImages(HWND toolbar);

/* Layouts. */
int     Toolbar_GetDefaultButtons(LONG kind, LONG* out);
BOOL    Toolbar_IsDefaultLayout(LONG kind, const LONG* indices, int count);
int     Toolbar_LoadLayout(LONG kind, LONG* out, int max);
void    Toolbar_SaveLayout(LONG kind, const LONG* indices, int count);
int     Toolbar_ReadLayout(HWND toolbar, LONG* out, int max);
void    Toolbar_SetButtons(HWND toolbar, const LONG* indices, int count);

#endif
