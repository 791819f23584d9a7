/* talun/plugintree.h - the plug-in catalogue and the plug-in tree.
 *
 * The catalogue is the program's two lists of installed plug-ins (audio
 * effects from the plug-in host's list, video effects from the video
 * plug-in enumeration), kept for the whole run and asked for names by
 * class id.  The tree arranges the installed audio effects and the saved
 * effect packages in folders for the plug-in chooser; it is cached in the
 * user's settings ("PlugInManagerCache", version 1) so that the user's
 * folders, order and names survive restarts, and reconciled with what is
 * installed on every build.
 *
 * Threads: UI thread only; no locks.  Settings are written without
 * coordination between two processes of the program.
 */
#ifndef TALUN_PLUGINTREE_H
#define TALUN_PLUGINTREE_H

#include <windows.h>
#include "talunk.h"
#include "talunk/pluginlist.h"

/* Node flags (the low byte is used). */
#define PTN_VIDEO      0x01  /* a video plug-in */
#define PTN_FOLDER     0x02
#define PTN_BUILTIN    0x04  /* cannot be renamed, deleted or moved */
#define PTN_SUBFOLDERS 0x08  /* user folders may be created in it */
#define PTN_MISSING    0x20  /* not installed any more (dropped while reading the cache) */
#define PTN_MARK       0x40
#define PTN_PACKAGE    0x80

/* The part of a node that the accessors copy in and out as a whole. */
typedef struct tPLUGINTREEDATA {
    GUID  guid;        /* class id, package id, built-in folder id, or zero */
    char  name[260];
    DWORD flags;       /* PTN_* */
    void* installed;   /* the matching installed entry (tPLUGINNODE or video record); not stored */
} tPLUGINTREEDATA;

typedef struct tPLUGINTREENODE {
    LONG            id;       /* from the id counter; the root keeps 0 */
    tPLUGINTREEDATA data;
    HYQLIST         children; /* node pointers in insertion order, or null */
} tPLUGINTREENODE;

/* The built-in folders, always found by GUID. */
extern const GUID PTG_AUDIO;          /* "Audio" */
extern const GUID PTG_EFFECTS;        /* "Audio" / "FX" */
extern const GUID PTG_PACKAGES;       /* "Audio" / "FX Chains" */
extern const GUID PTG_TRACK;          /* "Audio" / "Track Enabled" */
extern const GUID PTG_TRACKEFFECTS;   /* "Track Enabled" / "FX" */
extern const GUID PTG_TRACKPACKAGES;  /* "Track Enabled" / "FX Chains" */
extern const GUID PTG_VIDEO;          /* the video top folder (never created by a build) */

/* The settings of the tree and of the chooser. */
#define PTREE_SETTINGS_NAME    "PlugInManagerCache"
#define PTREE_SETTINGS_VERSION 1
#define PTREE_KEY_TREE         "PlugInTree"
#define PTREE_KEY_NEXTID       "PlugInTreeNextNodeId"
#define PTREE_LAYOUT           7
#define PTREE_FIRSTID          4096

/* ---- the catalogue ---- */
int  PlugInCatalog_Create(void);
int  PlugInCatalog_Free(void);
int  PlugInCatalog_Rescan(void);
/* 1 when found (the name cut to capacity - 1 and terminated), else 0 and
 * the destination untouched. */
int  PlugInCatalog_GetVideoPluginName(LPSTR destination, REFCLSID clsid, int capacity);
int  PlugInCatalog_GetAudioPluginName(LPSTR destination, REFCLSID clsid, int capacity);
/* The text shown for a plug-in in chain strips and tabs: the maker's name
 * left out, shortened with "..." to fit; 1 when the name was changed. */
int  PlugInCatalog_MakeDisplayName(LPCSTR source, LPSTR destination, int capacity);
/* The video record with that class id (video set), else the first audio
 * effect (kind 4) with it; null when none. */
void* PlugInCatalog_FindInstalled(REFCLSID clsid, BOOL video);
/* The installed audio list (null before Create and after Free). */
tPLUGINNODE* PlugInCatalog_GetAudioList(void);

/* ---- the tree ---- */
tPLUGINTREENODE* PlugInTree_Build(BOOL rebuildOnKeys);
HRESULT PlugInTree_Save(tPLUGINTREENODE* root);
HRESULT PlugInTree_Load(tPLUGINTREENODE* root);
BOOL    PlugInTree_IsCacheValid(void);
HRESULT PlugInTree_AddInstalled(tPLUGINTREENODE* root, BOOL merge);
tPLUGINTREENODE* PlugInTree_AddChild(tPLUGINTREENODE* parent, const tPLUGINTREEDATA* data);
HRESULT PlugInTree_Free(tPLUGINTREENODE* node);
LONG    PlugInTree_GetChildCount(const tPLUGINTREENODE* node);
tPLUGINTREENODE* PlugInTree_GetChild(const tPLUGINTREENODE* node, LONG index);
HRESULT PlugInTree_GetData(const tPLUGINTREENODE* node, tPLUGINTREEDATA* data);
HRESULT PlugInTree_SetData(tPLUGINTREENODE* node, const tPLUGINTREEDATA* data);
tPLUGINTREENODE* PlugInTree_FindByGuid(tPLUGINTREENODE* node, REFGUID guid);
tPLUGINTREENODE* PlugInTree_FindById(tPLUGINTREENODE* node, LONG id);
tPLUGINTREENODE* PlugInTree_FindParent(tPLUGINTREENODE* root, const tPLUGINTREENODE* node);
HRESULT PlugInTree_DeleteChild(tPLUGINTREENODE* root, tPLUGINTREENODE* node);
HRESULT PlugInTree_MoveNode(tPLUGINTREENODE* root, tPLUGINTREENODE* newParent, tPLUGINTREENODE* node);
tPLUGINTREENODE* PlugInTree_CopySubtree(tPLUGINTREENODE* newParent, const tPLUGINTREENODE* source);
/* 1 when the node may be moved into the target folder. */
int     PlugInTree_CanMove(tPLUGINTREENODE* root, tPLUGINTREENODE* target, tPLUGINTREENODE* node);
/* The GUID of the nearest folder at or above the node with a non-zero
 * GUID (below the root); zero when none. */
GUID    PlugInTree_GetSectionId(tPLUGINTREENODE* root, tPLUGINTREENODE* node);
/* 1 when a child of the folder has the node's name, ignoring case. */
int     PlugInTree_HasChildNamed(const tPLUGINTREENODE* node, const tPLUGINTREENODE* folder);
/* 1 when a child of the folder is named so, ignoring case. */
int     PlugInTree_HasChildName(const tPLUGINTREENODE* folder, LPCSTR name);
/* A new user folder in a folder: "New Folder", or "New Folder (n)" with
 * the first n from 2 on that no child has (names compared ignoring case). */
tPLUGINTREENODE* PlugInTree_AddNewFolder(tPLUGINTREENODE* folder);
int     PlugInTree_IsFolderTreeDeletable(const tPLUGINTREENODE* node);
HRESULT PlugInTree_RenameNode(tPLUGINTREENODE* node, LPCSTR name);
void    PlugInTree_Mark(tPLUGINTREENODE* node);
void    PlugInTree_ClearMarks(tPLUGINTREENODE* node);
tPLUGINTREENODE* PlugInTree_FindMarked(tPLUGINTREENODE* node);

/* Whether Shift and Control are both held. */
typedef BOOL (*PLUGINTREEKEYPROC)(void);

#endif
