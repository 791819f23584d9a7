/* talun/undo.h - the undo history of a project document and the recording
 * of undoable actions.
 *
 * The history is two temporary RIFF files of type "UEDL", the undo file and
 * the redo file, each a stack of actions: a 172-byte header (code, display
 * name, previous-action and end offsets) and items, each a 32-byte header
 * naming one object of the project followed by that object's project stream
 * record taken before the change.  Only the newest header of each file is
 * held in memory.
 *
 * Editing code brackets each action: begin with an action code, save every
 * object before its first change, mark that something changed, end.
 *
 * Results are HRESULTs; 0x8004E006 a history file cannot be created,
 * 0x8004E007 it cannot be opened, 0x8004E008 a short or inconsistent read,
 * 0x8004E009 a failed write, 0x8004E00D no temporary file name.
 */
#ifndef TALUN_UNDO_H
#define TALUN_UNDO_H

#include "talun/records.h"
#include "talun/job.h"
#include "talun/results.h"

#define IDM_EDIT_UNDO        40200
#define IDM_EDIT_REDO        40201
#define IDM_EDIT_UNDOALL     41403
#define IDM_EDIT_CLEARHIST   41404

#ifdef __cplusplus
#pragma pack(push, 1)
#endif
typedef struct tUNDOACTIONHEADER {
    DWORD ckidList;      /* "LIST" */
    DWORD cbList;        /* 164 + the items' bytes */
    DWORD fccType;       /* "edit" */
    DWORD ckidFmt;       /* "fmt " */
    DWORD cbFmt;         /* 152 */
    DWORD cbHeader;      /* 172 */
    DWORD dwReserved;
    LONG  lCode;
    LONG  cItems;
    char  szName[128];
    DWORD dwPrevious;    /* offset of the older action's header; the oldest holds its own */
    DWORD dwEnd;         /* offset just past the last item */
} tUNDOACTIONHEADER;

typedef struct tUNDOITEM {
    FOURCC tag;
    DWORD  cbSize;       /* 24 + the payload's bytes */
    LONG   lKey;
    LONG   lMode;
    LONG   lNodeKind;
    LONG   lSecond;
    LONG   lIndex;
    LONG   lCount;
} tUNDOITEM;
#ifdef __cplusplus
#pragma pack(pop)
static_assert(sizeof(tUNDOACTIONHEADER) == 172, "an action header is 172 bytes");
static_assert(sizeof(tUNDOITEM) == 32, "an item header is 32 bytes");
#endif

/* Request types of UndoHist_Record. */
#define YQUNDO_ONESHOT 0
#define YQUNDO_BEGIN   1
#define YQUNDO_ADD     2
#define YQUNDO_END     3

typedef struct tUNDOREQUEST {
    LONG   lCode;
    LONG   lKey;
    LONG   cKeys;
    LONG*  pKey;
    LONG   lNodeKind;
    LONG   lSecond;
    LONG   lIndex;
    LONG   lMode;
    LONG   eType;
} tUNDOREQUEST;

/* Flags of a history file. */
#define YQUNDOF_STREAM     0x01
#define YQUNDOF_HELDOPEN   0x02
#define YQUNDOF_NORESET    0x04
#define YQUNDOF_RECORDING  0x08
#define YQUNDOF_BUSY       0x10
#define YQUNDOF_RESUME     0x20

typedef struct tUNDOFILE {
    LONG              eKind;      /* 0 undo, 1 redo */
    char              szPath[MAX_PATH];
    DWORD             fdwFlags;
    HANDLE            hFile;      /* null when closed */
    tUNDOACTIONHEADER Newest;
    LONG              lWritePos;
    LONG              cActions;
} tUNDOFILE;

typedef struct tUNDOHISTORY {
    tUNDOFILE Undo;
    LONG      cbPending;
    tUNDOFILE Redo;
    LONG      fRecording;        /* the transport was recording when the step began */
    LONG      ixFxSnapshot;      /* the effect index of the effect snapshot */
} tUNDOHISTORY;

/* Step bits: what an undo step's items touched (by their tags), read back
 * to refresh the program once the step is done. */
#define YQUS_MARKERS      0x001 /* markers, commands, key frames */
#define YQUS_TRACKLIST    0x002 /* a whole track, a track's events */
#define YQUS_TRACKHEADER  0x004 /* a track's own fields or audio settings, a whole track */
#define YQUS_SETTINGS     0x008 /* the project's settings */
#define YQUS_PROJECTMIXER 0x010 /* the project's mixer state */
#define YQUS_GROUPS       0x020 /* the event groups */
#define YQUS_MIXERNODE    0x040 /* a mixer node's settings */
#define YQUS_MIXERFX      0x080 /* an effect of a mixer node */
#define YQUS_MIXERGRAPH   0x100 /* a mixer node's effect graph */
#define YQUS_FXCHAIN      0x200 /* an assignable effect chain */
#define YQUS_TRACKCHAIN   0x400 /* a track's effect chain */
#define YQUS_TRACKFX      0x800 /* one effect of a track's chain */

/* The undo/redo job: the job thread's record and its own fields. */
typedef struct tUNDOJOB {
    tJOB       common;
    YQPROJECT* doc;
    DWORD      stepBits;     /* union of the step bits of the steps done */
    LONG       command;      /* 40200 undo, 40201 redo */
    LONG       currentStep;  /* 1-based, 0 before the first */
    LONG       steps;
    char       name[128];    /* display name of the action being done */
    LONG       stepsDone;    /* index of the first step still to do */
} tUNDOJOB;

/* ---- The history files ---- */
HRESULT UndoHist_Create(YQPROJECT* doc, LPCSTR folder);
HRESULT UndoHist_Destroy(YQPROJECT* doc);
HRESULT UndoHist_Clear(YQPROJECT* doc);
HRESULT UndoHist_ResetFile(tUNDOFILE* file);
HRESULT UndoHist_OpenFile(tUNDOFILE* file, BOOL fWrite);
void    UndoHist_CloseFile(tUNDOFILE* file);
HRESULT UndoHist_Record(YQPROJECT* doc, tUNDOREQUEST* request);
HRESULT UndoHist_BeginRecord(YQPROJECT* doc, tUNDOREQUEST* request);
HRESULT UndoHist_AddItem(YQPROJECT* doc, tUNDOREQUEST* request);
HRESULT UndoHist_EndRecord(YQPROJECT* doc);
HRESULT UndoHist_RecordCode(YQPROJECT* doc, LONG code);
/* which 0/2: the undo/redo count into the first DWORD of out; 1/3: the
 * header of that file at index (-1 the in-memory newest, 0 the newest on disk). */
HRESULT UndoHist_GetActionInfo(YQPROJECT* doc, LONG which, LONG index, void* out);
HRESULT UndoHist_GetNewestActionCode(YQPROJECT* doc, LONG* code);
HRESULT UndoHist_UndoRedoStep(YQPROJECT* doc, LONG command, DWORD* stepBits);
DWORD   UndoHist_GetStepRefreshBits(YQPROJECT* doc, LONG command);
HRESULT UndoHist_RevertPendingAction(YQPROJECT* doc);
HRESULT UndoHist_DiscardNewestUndo(YQPROJECT* doc);
HRESULT UndoHist_DiscardNewestRedo(YQPROJECT* doc);
LONG    UndoHist_ReadNewestActionItems(YQPROJECT* doc, LONG code, HGLOBAL* out);
BOOL    UndoHist_MarkIdSeen(LONG count, LONG* pairs, LONG key);
BOOL    UndoHist_AnyIdUnseen(LONG count, const LONG* pairs);
/* The display name of an action code ("" for a code without one). */
void    UndoHist_GetActionName(LONG code, LPSTR buffer, int size);

/* ---- Modified state ---- */
HRESULT Project_AdjustEditCount(YQPROJECT* doc, LONG delta);
LONG    Project_GetEditCount(YQPROJECT* doc);
HRESULT Project_SaveCleanState(YQPROJECT* doc);
void    Project_FreeCleanState(YQPROJECT* doc);
BOOL    Project_IsCleanState(YQPROJECT* doc);
BOOL    Project_IsModified(YQPROJECT* doc);

/* ---- Effect edits recorded after the fact ----
 * The snapshot keeps one effect's stored state: node kind below 1 the
 * track's own effect chain (the track must be one), 1 a bus and 4 an
 * assignable effect chain (by node index); an effect index below 0 is the
 * previous snapshot's.  Recording compares the effect's present state with
 * the snapshot: 1 when it is byte for byte the same (or setting 10289 is
 * off), else one action whose item carries the snapshot, the edit count
 * raised and the present state the new snapshot; E_POINTER without one. */
HRESULT Undo_SnapshotPluginState(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, YQTRACK* track);
HRESULT Undo_RecordPluginStateChange(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, YQTRACK* track);

/* ---- Recording: track-keyed family ---- */
HRESULT Undo_BeginAction(YQPROJECT* doc, LONG code);
HRESULT Undo_NoteTrack(YQPROJECT* doc, HYQLIST list, LONG key, BOOL force);
HRESULT Undo_SaveTrack(YQPROJECT* doc, HYQLIST list, YQTRACK* track, LONG what, BOOL force);
HRESULT Undo_SaveTrackValue(YQPROJECT* doc, HYQLIST list, LONG key, LONG undoSource, LONG redoDest,
                            LONG redoSource, LONG what, BOOL force);
HRESULT Undo_SaveBusState(YQPROJECT* doc, HYQLIST list, LONG nodeKind, LONG nodeIndex, LONG what, BOOL force);
void    Undo_MarkChanged(YQPROJECT* doc);
HRESULT Undo_EndAction(YQPROJECT* doc, BOOL revert);
HRESULT Undo_SaveTrackList(YQPROJECT* doc, LONG code, HYQLIST events, BOOL withinAction);
HRESULT Undo_SaveAllTracks(YQPROJECT* doc, LONG code, BOOL withinAction);

/* ---- Event-keyed family ---- */
HRESULT Undo_BeginEventAction(YQPROJECT* doc, LONG code);
HRESULT Undo_NoteEvent(YQPROJECT* doc, LONG first, LONG second);
HRESULT Undo_SaveEvent(YQPROJECT* doc, YQTRACKEVENT* event, LONG what);
HRESULT Undo_SaveGroupList(YQPROJECT* doc);
HRESULT Undo_SaveEventItem(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, LONG what);
HRESULT Undo_SaveTrackPart(YQPROJECT* doc, YQTRACK* track, LONG index, LONG what);
HRESULT Undo_SaveEventValue(YQPROJECT* doc, YQTRACK* track, LONG fxIndex, LONG what);
void    Undo_MarkEventActionChanged(YQPROJECT* doc);
HRESULT Undo_EndEventAction(YQPROJECT* doc, BOOL revert, BOOL force);

/* ---- Project family ---- */
HRESULT Undo_BeginProjectAction(YQPROJECT* doc, LONG code);
HRESULT Undo_SaveProjectItem(YQPROJECT* doc, HYQLIST list, YQTRACK* track, LONG what, BOOL force);
void    Undo_MarkProjectActionChanged(YQPROJECT* doc);
HRESULT Undo_EndProjectAction(YQPROJECT* doc, BOOL revert);

/* ---- Marker family ---- */
HRESULT Undo_BeginMarkerAction(YQPROJECT* doc, LONG code);
HRESULT Undo_SaveMarkerItem(YQPROJECT* doc, void* entry, LONG what);
void    Undo_MarkMarkerActionChanged(YQPROJECT* doc);
HRESULT Undo_EndMarkerAction(YQPROJECT* doc, BOOL revert);

/* ---- Commands ---- */
/* The commands work on the shell's current project. */
HRESULT Undo_OnCommand(LONG command, LONG steps);
HRESULT Undo_UpdateEditMenu(HMENU menu);
/* The drop-down history list of 40200 or 40201 at the anchor (screen
 * coordinates of the toolbar button): a call while it is open closes it.
 * The choice, (steps << 16) | command, or 41404 from its context menu, is
 * sent to the main frame as a command and returned; 1 when cancelled. */
int     Undo_ShowHistoryListDialog(LONG command, const RECT* anchor);
void    Undo_UpdateToolbarButtons(HWND toolbar, YQPROJECT* doc);
int     Undo_JobStatusText(tJOB* job, LPSTR buffer, int size);
/* After a failure of the history: the paths of both files go to the error
 * details and the history is cleared (the present state counts as saved). */
void    Undo_ClearAfterFailure(YQPROJECT* doc, HRESULT hr);
/* 1 go on, 0 stop.  Answers 1 for a modified project only when it was saved. */
int     Project_QuerySaveChanges(BOOL allowCancel);

#endif
