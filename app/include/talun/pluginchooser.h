/* talun/pluginchooser.h - the plug-in chooser: the plug-in tree shown
 * folder by folder in a modal window for an effect chain, whose plug-ins
 * it shows as tabs and edits live (Add, Delete, moves, packages), with OK
 * keeping and Cancel putting back what the chain held; the drag records
 * of plug-ins and packages as open requests carry them; and the drops of
 * those onto track chains.
 *
 * Threads: UI thread only.
 */
#ifndef TALUN_PLUGINCHOOSER_H
#define TALUN_PLUGINCHOOSER_H

#include <windows.h>
#include "talunk.h"
#include "talunk/plugingraph.h"
#include "talun/plugintree.h"
#include "talun/fileopen.h"
#include "talun/records.h"

/* A chain as a list: the graph's chain state. */
typedef tYQGRAPHSTATE tCHAINDESC;
typedef tYQGRAPHSTATEITEM tCHAINENTRY;

/* Modes of a chooser. */
#define PLUGINCHOOSER_MODE_GRAPH   0  /* a bus or assignable FX chain */
#define PLUGINCHOOSER_MODE_TRACK   1  /* a track chain */
#define PLUGINCHOOSER_MODE_VIDEO   2
#define PLUGINCHOOSER_MODE_BROWSER 3  /* the docked "Plug-Ins" pane */

/* Panes. */
#define PLUGINCHOOSER_PANE_DOCKED 5
#define PLUGINCHOOSER_PANE_MODAL  301

/* Kinds of the open requests of a drag out of the chooser. */
#define YQOPEN_PLUGINREF  8
#define YQOPEN_FXPACKAGE  9
/* Bits of a classified list (FileOpen_ClassifyList). */
#define YQOPENSET_PLUGINS  0x80
#define YQOPENSET_PACKAGES 0x100

/* Drag record flags. */
#define PCDRAG_VIDEO  0x1
#define PCDRAG_TRACK  0x2  /* a package whose plug-ins are all track-enabled */
#define PCDRAG_FOLDER 0x4

/* The drag record of a kind-8 request (a plug-in or a folder). */
typedef struct tPLUGINDRAG {
    DWORD            flags;     /* PCDRAG_VIDEO, PCDRAG_FOLDER */
    void*            installed; /* tPLUGINNODE (audio) or the video record; null for folders */
    tPLUGINTREENODE* node;      /* may be null when the tree is gone */
} tPLUGINDRAG;

/* The drag record of a kind-9 request (an effect package). */
typedef struct tPACKAGEDRAG {
    DWORD            flags;     /* PCDRAG_VIDEO, PCDRAG_TRACK */
    tPLUGINTREENODE* node;
    char             name[260];
    GUID             id;
} tPACKAGEDRAG;

/* Adds a plug-in or package request with its record to a list (the
 * request's text is "Plug-In" or "Plug-In Package").  The list owns the
 * record from then on: free it with PlugInChooser_FreeDragList. */
HRESULT PlugInChooser_AddPluginRequest(HYQLIST* list, const tPLUGINDRAG* record);
HRESULT PlugInChooser_AddPackageRequest(HYQLIST* list, const tPACKAGEDRAG* record);
/* The record of a kind-8 or kind-9 request, or null. */
tPLUGINDRAG*  PlugInChooser_GetPluginRecord(const tOPENREQUEST* request);
tPACKAGEDRAG* PlugInChooser_GetPackageRecord(const tOPENREQUEST* request);
/* Frees the records of the list's requests, then the list. */
void PlugInChooser_FreeDragList(HYQLIST list);

/* The request a chain editor opens the modal chooser with. */
typedef struct tCHOOSERREQUEST {
    HWND      owner;
    char      title[260];
    LONG      mode;
    IYQGraph* graph;
    LONG      one1, one2;
    LONG*     selection;  /* in: the plug-in shown first; out: the one the user ended on */
} tCHOOSERREQUEST;

tCHOOSERREQUEST* PlugInChooser_NewRequest(HWND owner, LPCSTR title, LONG mode, IYQGraph* graph, LONG one1,
                                          LONG one2, LONG* selection);
void    PlugInChooser_FreeRequest(tCHOOSERREQUEST* request);
/* The graph's chain-state callback: runs the modal chooser on the chain,
 * as a dialog pane (pane id 301) of the frame's pane framework.  0 when
 * the user accepted a changed chain, 1 otherwise, YQ_E_NODIALOG when no
 * pane framework can run it, or a failure. */
HRESULT YQAPI PlugInChooser_EditCallback(void* request, tCHAINDESC* chain);
/* Runs the modal chooser on a graph with a request (the usual way in). */
HRESULT PlugInChooser_Run(tCHOOSERREQUEST* request);

/* Deletes the package of a kind-9 record, and its nodes from the tree of
 * an open chooser or else from the cached tree (E_INVALIDARG for a video
 * item). */
HRESULT PlugInChooser_DeleteChain(const tPACKAGEDRAG* record);
/* Refreshes an open docked chooser after the catalogue was rescanned. */
void    PlugInChooser_RefreshAfterRescan(void);

/* The docked "Plug-Ins" pane's part in the tree's upkeep: the shell, which
 * holds the pane, registers these while the pane exists (null after).
 * SaveTree writes its tree to the cache when it changed; Refresh builds
 * its tree again and shows it; RemovePackage takes a deleted package's
 * nodes out of its tree (TRUE when it holds a tree). */
typedef struct tPLUGINBROWSERHOOKS {
    void (*SaveTree)(void);
    void (*Refresh)(void);
    BOOL (*RemovePackage)(REFGUID id);
} tPLUGINBROWSERHOOKS;
void    PlugInChooser_SetBrowserHooks(const tPLUGINBROWSERHOOKS* hooks);
/* Registers the chooser's entries of the view services (deleting a
 * dragged package for the libraries below); the shell calls it at start-up. */
void    PlugInChooser_InstallServices(void);
/* The modal chooser's drop handler, as its explorer's drags reach it: the
 * requests of a drag over (DPDROP_OVER, the cursor id), leaving
 * (DPDROP_LEAVE) or dropped (DPDROP_SHELL) at a screen point.  Plug-ins
 * go into the chain at the strip's gap under the point, a package over
 * the chain's box is loaded into it. */
LONG    PlugInChooser_DropOnModal(HYQLIST requests, POINT screen, int phase);

/* Called by a track-mode chooser after each change it gave the graph:
 * when the shared effect chain window shows a track's chain, that chain is
 * rebuilt from the graph. */
void    FxChainWindow_SyncTrackChain(IYQGraph* graph);
/* Makes a window's track chain hold the graph's track-enabled plug-ins (in
 * order, with their bypass states); -1 when the graph cannot be listed. */
HRESULT FxChainView_RebuildTrackChain(YQPROJECT* doc, YQTRACK* track, IYQGraph* graph);
/* Runs the modal chooser on a temporary graph made from a track's chain,
 * as one undo action ("Track Insert FX Chain Change"), and rebuilds the
 * chain from it.  1 cancelled, 0 accepted, or a failure. */
HRESULT FxChainView_RunTrackChooser(YQPROJECT* doc, YQTRACK* track, HWND owner, LPCSTR label, LONG* selection);
/* Runs the modal chooser on a bus's (node kind 1) or an assignable FX's
 * (kind 4) graph as one undo action (601 + bus, 950 + FX).  1 cancelled,
 * 0 accepted, or a failure. */
HRESULT FxChainView_RunGraphChooser(YQPROJECT* doc, LONG nodeKind, LONG index, IYQGraph* graph, HWND owner,
                                    LPCSTR label, LONG* selection);

/* ---- drops of plug-ins and packages onto a track's chain ---- */

/* Whether an installed plug-in can go on a track's chain (it processes
 * float samples without a graph). */
BOOL    PlugInChooser_IsTrackPlugin(const tPLUGINNODE* installed);
/* Inserts the requests' plug-ins into an audio track's chain from a
 * position (-1 at the end), one undo action ("Track Insert FX Chain
 * Change") covering what loaded; failures are listed in the kernel's error
 * details and shown in one box (context 25) unless report is FALSE.
 * *added receives the number inserted.  The transport is suspended around
 * the insertions. */
HRESULT TrackChain_DropPlugins(YQPROJECT* doc, YQTRACK* track, HYQLIST requests, LONG position, BOOL report,
                               LONG* added);
/* Loads a package into a track's chain: the chain is replaced by the
 * package's track-enabled plug-ins.  strict: a plug-in that fails to load,
 * or lacks the track interface, fails the load and leaves the chain as it
 * was; report: those plug-ins are listed in the error details.  The
 * transport is suspended while the chain changes. */
HRESULT TrackChain_LoadPackage(YQPROJECT* doc, YQTRACK* track, REFGUID id, BOOL strict, BOOL report);
/* The whole package drop on a track: undo action 1100, the question when
 * plug-ins fail (try again leniently / delete the package), the message
 * when nothing loaded.  owner: the windows of the boxes. */
HRESULT TrackChain_DropPackage(YQPROJECT* doc, YQTRACK* track, const tPACKAGEDRAG* record, HWND owner);

#endif
