/* talun/plugintreeview.h - the plug-in tree as the kernel's explorer
 * control shows it: the storage that answers the control's requests
 * (folders listed, new folders, renames, deletes and moves done on the
 * tree), the paths of nodes, the control made on a mode's saved view, and
 * the open requests of the rows a user drags out.  The Plug-Ins window and
 * the modal plug-in chooser both show their tree through it.
 *
 * Threads: UI thread only. */
#ifndef TALUN_PLUGINTREEVIEW_H
#define TALUN_PLUGINTREEVIEW_H

#include <windows.h>
#include "talunk.h"
#include "talunk/explorer.h"
#include "talun/plugintree.h"

/* What a window shows: the tree it owns and the folder at the explorer's
 * root.  The storage sets treeChanged on every edit of the tree and, after
 * a rename or a delete, posts command 600 (PTV_CMD_SHOWAGAIN) to notify. */
typedef struct tPLUGINTREEVIEW {
    tPLUGINTREENODE* tree;
    tPLUGINTREENODE* top;
    BOOL             treeChanged;
    HWND             control;  /* the explorer, once made */
    HWND             notify;   /* the window that shows the tree */
} tPLUGINTREEVIEW;

#define PTV_CMD_SHOWAGAIN 600

/* Images of the storage's list. */
#define PTV_IMAGE_FOLDER  0
#define PTV_IMAGE_OPEN    1
#define PTV_IMAGE_PLUGIN  2
#define PTV_IMAGE_VIDEO   3
#define PTV_IMAGE_PACKAGE 4

/* The storage on a view, with a reference count of 0 (the explorer holds
 * the references); null when memory is short.  Detach it before the view
 * goes: it then answers every request with E_FAIL. */
IExpStorage* PlugInTreeView_CreateStorage(tPLUGINTREEVIEW* view);
void         PlugInTreeView_DetachStorage(IExpStorage* storage);

/* The node of a path (the top folder's name first, "\" between names,
 * the later names matched ignoring case), or null. */
tPLUGINTREENODE* PlugInTreeView_Resolve(const tPLUGINTREEVIEW* view, LPCSTR path);
/* The path of a node under the top folder; FALSE (and "") when the node
 * is not under it or the path does not fit. */
BOOL PlugInTreeView_PathOf(const tPLUGINTREEVIEW* view, const tPLUGINTREENODE* node, LPSTR out, int size);
/* The node of the folder the explorer shows, or null. */
tPLUGINTREENODE* PlugInTreeView_CurrentFolder(const tPLUGINTREEVIEW* view);
/* Makes the explorer read the folder it shows again. */
void PlugInTreeView_ShowAgain(const tPLUGINTREEVIEW* view);
/* Takes every node of a deleted package out of the tree and shows the
 * folder again. */
void PlugInTreeView_RemovePackage(tPLUGINTREEVIEW* view, REFGUID id);

/* A mode's saved view ("PExploreState" and the mode in three digits: the
 * explorer's 912-byte state record, then the id of the folder shown):
 * the flag bits 0 to 2, the tree width and the region split into a
 * zero-filled record, and the folder id; without exactly those 916 bytes
 * (or with a damaged record) the defaults, folder 0, and FALSE.  The
 * record never holds a pointer or a start path from the bytes. */
BOOL PlugInTreeView_ReadState(const BYTE* bytes, DWORD size, EXPLORERSTATE* state, LONG* folderId);
/* Makes the explorer (control id, child of parent, the whole client area)
 * on the mode's saved view: at the saved folder when the tree still has it
 * under the top folder, else at start.  view->control is set. */
HWND PlugInTreeView_CreateControl(tPLUGINTREEVIEW* view, IExpStorage* storage, HWND parent, UINT id, LONG mode,
                                  tPLUGINTREENODE* start);
/* Stores the explorer's view and the id of its folder for the mode (only
 * while it shows a folder of the tree). */
void PlugInTreeView_SaveState(const tPLUGINTREEVIEW* view, LONG mode);
/* Builds the tree again (the user's changes saved first) and shows the
 * folder with the same id again, else start (null: the top folder). */
void PlugInTreeView_Rebuild(tPLUGINTREEVIEW* view, IExpStorage* storage, const GUID* topGuid);

/* The open requests of dragged rows (the explorer's file references): a
 * plug-in or a folder as kind 8, a package as kind 9, each with its drag
 * record (talun/pluginchooser.h); null when none names a node. */
HYQLIST PlugInTreeView_DragRequests(const tPLUGINTREEVIEW* view, HYQLIST refs);
/* The explorer's folder under a screen point when it may take the node of
 * the first of the dragged requests (a plug-in, a folder or a package), or
 * null; the explorer itself then moves the rows there when they are its
 * own. */
tPLUGINTREENODE* PlugInTreeView_DropFolder(const tPLUGINTREEVIEW* view, HYQLIST requests, POINT screen);
/* The nodes of the explorer's selected rows, at most max of them; the
 * number found. */
LONG PlugInTreeView_SelectedNodes(const tPLUGINTREEVIEW* view, tPLUGINTREENODE** nodes, LONG max);

#endif
