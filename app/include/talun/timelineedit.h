/* talun/timelineedit.h - editing on the Tracks window's timeline: the
 * Normal tool's mouse gestures and event drags (move, a copy or move
 * across tracks as a ghost, trims, stretches, the offset drag), the
 * timeline clipboard and its private format, cut, copy, paste, moving and
 * nudging events, and the range edits (delete, trim/crop, split, insert
 * time).
 *
 * Every edit records one undoable action of the document (talun/undo.h):
 *   52 Cut Event, 53 Delete Event, 54 Paste Event, 55 Move Event,
 *   56 Move Events, 57 Size Event, 58 Split Event, 59 Split Events,
 *   60 Insert Silence, 61 Crop Event, 62 Crop Events, 63 Stretch Event,
 *   90 Event Offset Change.
 * A drag holds its action open from the moment it starts until the button
 * is released (commit) or Escape / WM_CANCELMODE arrives (revert).
 *
 * Threads: UI thread only.  Changes to the document take its exclusive
 * lock around each change; copies are made under the shared lock.  Nothing
 * here waits for a render thread or calls out while holding the lock.
 */
#ifndef TALUN_TIMELINEEDIT_H
#define TALUN_TIMELINEEDIT_H

#include <windows.h>
#include <objidl.h>
#include "talun/timeline.h"

/* ---- Drag states (tTIMELINESTATE.eDragState) ---- */
#define TLDRAG_IDLE        0
#define TLDRAG_PRESSED     1   /* pressed on an event: a drag past the threshold, else a click */
#define TLDRAG_MOVE        4   /* moving events in place, or as a ghost across tracks */
#define TLDRAG_OFFSET      5   /* moving the media inside an event */
#define TLDRAG_TRIMSTART   6
#define TLDRAG_TRIMEND     7
#define TLDRAG_HANDLED     19  /* the press did what it does; nothing until release */
#define TLDRAG_STRETCHSTART 21
#define TLDRAG_STRETCHEND  22

/* ---- Flags of a running drag (Timeline_GetDragFlags) ---- */
#define TLDF_GHOST         0x800000   /* a ghost drag across tracks */
#define TLDF_COPY          0x100000   /* the ghost drag copies */
#define TLDF_RIGHT         0x1000000  /* the drag runs with the right button */
#define TLDF_RULER         0x2000000  /* the drag carries the video ruler's event */

/* The commands of a right-button drag's menu. */
#define TLCMD_MOVEHERE     41110
#define TLCMD_COPYHERE     41111

/* The edit commands of the Tracks window. */
#define TLCMD_CUT          40203
#define TLCMD_COPY         40204
#define TLCMD_PASTE        40205
#define TLCMD_TRIMCROP     40206
#define TLCMD_DELETE       40207
#define TLCMD_PASTEREPEAT  40213
#define TLCMD_INSERTTIME   40233
#define TLCMD_SPLIT        41114
#define TLCMD_SPLITMENU    40232  /* the event menu's Split */
#define TLCMD_TRIMCROP2    41115
#define TLCMD_PASTEINSERT  41421

/* Settings the edits read. */
#define TLPREF_RIPPLE          10024  /* Ripple Edits */
#define TLPREF_AUTOXFADE       10025  /* Automatic Crossfades */
#define TLPREF_ALWAYSCLIPBOARD 10233  /* "Always use windows clipboard" */
#define TLPREF_PR_EVEN         10245  /* "Paste Repeat Even Spacing": 1 end to end, 0 even spacing */
#define TLPREF_PR_FORMAT       10246  /* "Paste Repeat Default Format" */
#define TLPREF_PR_COUNT        10247  /* "Paste Repeat Object Count" */
#define TLPREF_PR_SPACING      10248  /* "Paste Repeat Default Spacing" (float, 100 ns) */
#define TLPREF_PR_MAXCOUNT     10279  /* "Paste Repeat Maximum Count" */

/* The view-private message of Paste Repeat (wParam 1) and Paste Insert (0). */
#define TLM_PASTESPECIAL   0x7F07
/* The view-private message of Select All (wParam 0: every track and event;
 * 1, Shift held: none). */
#define TLM_SELECTALL      0x7F09

/* ---- The Normal tool ---- */
/* The event pane's message procedure under the Normal tool: presses,
 * drags, releases, WM_CANCELMODE and the auto-scroll tick.  Returns TRUE
 * when the message was handled here (FALSE: the pane's default handling,
 * the time selection, goes on). */
BOOL     Timeline_NormalToolMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
/* The same for the Selection and Zoom tools: rubber bands that select the
 * events they touch (Ctrl toggles) or zoom to their time span; a press on
 * a selected event under the Selection tool still moves it. */
BOOL     Timeline_BandToolMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
/* Draws a held rubber band again over a picture the pane has just painted
 * (a repaint, such as a scroll under the band, erased it). */
void     Timeline_RedrawRubberBand(tTRACKVIEW* view, HDC dc);
/* The same for the Envelope tool: presses on envelope points go to the
 * envelope lane; other presses select the event or track under them, put
 * the cursor there (snapped) and hand the press to the envelopes of that
 * event or track; no event drags and no time selection. */
BOOL     Timeline_EnvelopeToolMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
/* The Envelope tool's menu of a track, the envelopes an audio or a video
 * track can have, each checked while the track has it; *root gets the menu
 * bar to destroy.  Null (and *root null) for another kind of track. */
HMENU    Timeline_LoadEnvelopeToolMenu(tTRACKVIEW* view, YQTRACK* track, HMENU* root);
/* The edit keys of the event pane (S split, keypad moves and nudges); TRUE
 * when the key was one of them. */
BOOL     Timeline_EditKeyDown(tTRACKVIEW* view, WPARAM key);
/* The edit commands of the Tracks window; TRUE when the command was one. */
BOOL     Timeline_EditCommand(tTRACKVIEW* view, UINT id);
/* The clipboard and undo messages of the view (WM_CUT .. WM_DESTROYCLIPBOARD
 * and the private 0x7F00 range). */
LRESULT  Timeline_EditMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
DWORD    Timeline_GetDragFlags(tTRACKVIEW* view);
/* The event a crossfade at the event's start fades from: the latest of the
 * events on its track that start before it and end after its start (null
 * when none). */
YQTRACKEVENT* Timeline_GetCrossfadePartner(tTRACKVIEW* view, YQTRACKEVENT* event);
/* Frees what a view's drags keep (called when the event pane goes). */
void     Timeline_FreeEditState(tTRACKVIEW* view);

/* ---- Event drags ---- */
HYQLIST  Timeline_CollectDragEvents(tTRACKVIEW* view, HYQLIST selection, BOOL* rulerAdded);
BOOL     Timeline_BeginEventDrag(tTRACKVIEW* view, HYQLIST selection);
BOOL     Timeline_BeginGhostDrag(tTRACKVIEW* view, HYQLIST selection);
BOOL     Timeline_SwitchToGhostDrag(tTRACKVIEW* view, int x, int y);
BOOL     Timeline_BeginTrim(tTRACKVIEW* view, LONG dragState);
BOOL     Timeline_BeginOffsetDrag(tTRACKVIEW* view);
void     Timeline_DragMoveTo(tTRACKVIEW* view, DWORD keys, int x, int y);
void     Timeline_DragUpdate(tTRACKVIEW* view, int x, int y, BOOL noSnap);
NANOTIME Timeline_ApplyMoveDelta(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap);
NANOTIME Timeline_GhostDragTo(tTRACKVIEW* view, NANOTIME offset, int y, BOOL noSnap);
NANOTIME Timeline_ApplyTrimDelta(tTRACKVIEW* view, LONG dragState, NANOTIME offset, BOOL noSnap);
NANOTIME Timeline_ApplyOffsetDelta(tTRACKVIEW* view, NANOTIME offset);
void     Timeline_CancelDrag(tTRACKVIEW* view, BOOL revert);
/* Ends a ghost drag at a client point: with the menu (Move Here / Copy
 * Here, through the frame's Menu_TrackPopupAndDestroy) or as the drag
 * says; cancelled only cleans up.  The command that ran (41110, 41111)
 * or 0. */
UINT     Timeline_EndGhostDrag(tTRACKVIEW* view, POINT point, BOOL showMenu, BOOL cancelled);
void     Timeline_EndTrim(tTRACKVIEW* view, BOOL revert);
void     Timeline_EndOffsetDrag(tTRACKVIEW* view, BOOL revert);
void     Timeline_DestroyDragList(tTRACKVIEW* view, HYQLIST* slot);

/* ---- Clipboard items and the private format ---- */
#define TLCLIP_HEADER  48
#define TLCLIP_EVENT   49
/* The stream caps what one clipboard blob may declare. */
#define TLCLIP_MAXITEMS    65536
#define TLCLIP_MAXTAKES    256
#define TLCLIP_MAXNAME     (2 * (YQ_EVENT_NAME_MAX + 1))

#pragma pack(push, 4)
typedef struct tCLIPHEADER {
    LONG     kind;          /* 48 */
    LONG     itemKind;      /* 49 */
    LONG     count;         /* event items that follow */
    LONG     lowestTrack;
    LONG     trackSpan;
    LONG     reserved1;
    NANOTIME origin;
    NANOTIME length;
    LONG     listKind;      /* 1 the timeline's events */
    LONG     firstRow;
    LONG     reserved2;
    LONG     wholeRows;     /* 1 */
    LONG     column;
    LONG     reserved3;
} tCLIPHEADER;

typedef struct tCLIPEVENT {
    LONG     kind;          /* 49 */
    LONG     mediaType;
    LONG     reserved;
    LONG     group;         /* -1 no group */
    LONG     track;         /* source track index */
    DWORD    state;
    NANOTIME start;
    NANOTIME length;
    NANOTIME snapOffset;
    double   rate;
    YQFADE   fade;
    LONG     activeTake;
    LONG     takeCount;
    LONG     nameBytes;     /* UTF-16 bytes with the terminating zero; 0 no name */
} tCLIPEVENT;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(YQFADE) == 56, "the fade record is 56 bytes");
static_assert(sizeof(tCLIPHEADER) == 64, "the clipboard header is 64 bytes");
static_assert(sizeof(tCLIPEVENT) == 124, "a clipboard event record is 124 bytes");
#endif

/* An event item of the own list: the record, then what it holds. */
typedef struct tCLIPEVENTITEM {
    tCLIPEVENT   rec;
    LPSTR        name;       /* own copy, or null */
    tENVELOPESET envelopes;  /* own copy (tag 65) */
    YQREGION**   takes;      /* rec.takeCount own take copies (no event link) */
} tCLIPEVENTITEM;

HRESULT TimelineClip_AddEvents(YQPROJECT* doc, HYQLIST events, HYQLIST items, NANOTIME start, NANOTIME length);
HRESULT TimelineClip_AddHeader(HYQLIST items, BOOL fromRange, NANOTIME start, NANOTIME length);
/* Appends an event item made from a take (start 0, the take's length, one
 * copy of the take); E_OUTOFMEMORY empties the list. */
HRESULT TimelineClip_AddTake(HYQLIST items, const YQREGION* take, LONG relativeTrack, LONG mediaType);
void    TimelineClip_GetBounds(HYQLIST items, NANOTIME* origin, LONG* lowestTrack, NANOTIME* length,
                               LONG* trackSpan, tCLIPHEADER** header);
HRESULT TimelineClip_WriteStream(HYQLIST items, IStream* stream);
HRESULT TimelineClip_ReadStream(YQPROJECT* doc, HYQLIST items, IStream* stream);
HRESULT TimelineClip_WriteEventItem(const tCLIPEVENTITEM* item, IStream* stream);
HRESULT TimelineClip_ReadEventItem(IStream* stream, YQPROJECT* doc, HYQLIST items);
/* Reads a whole blob (a clipboard block's bytes): the items, or an error
 * with the list left empty. */
HRESULT TimelineClip_ReadBlob(YQPROJECT* doc, HYQLIST items, const void* data, SIZE_T size);
void    TimelineClip_ClearItems(HYQLIST items);
void    TimelineClip_FreeEventItem(tCLIPEVENTITEM* item);
/* A new own-items list (owns its variable-size items). */
HRESULT TimelineClip_CreateList(HYQLIST* out);
void    TimelineClip_OfferFormat(tTRACKVIEW* view);
LRESULT TimelineClip_RenderFormat(tTRACKVIEW* view, UINT format);
LRESULT TimelineClip_LoadFromClipboard(tTRACKVIEW* view);
void    Timeline_FreeClipboardItems(tTRACKVIEW* view);
UINT    TimelineClip_Format(void);

/* ---- Cut, copy, paste, moving and nudging ---- */
HRESULT Timeline_Copy(tTRACKVIEW* view);
HRESULT Timeline_Cut(tTRACKVIEW* view);
/* insert: open room on every track first; count <= 0: Paste Repeat with
 * the stored count and spacing (or the dialog's answer). */
HRESULT Timeline_Paste(tTRACKVIEW* view, BOOL insert, LONG count);
HRESULT Timeline_PasteItems(tTRACKVIEW* view, HYQLIST items, HYQLIST created, NANOTIME position, NANOTIME* end,
                            LONG targetTrack, BOOL groupsSaved);
void    Timeline_MarkPasteTracks(tTRACKVIEW* view, HYQLIST items, LONG targetTrack);
HRESULT Timeline_CopyDraggedEvents(tTRACKVIEW* view, HYQLIST events, NANOTIME dt, LONG dk);
HRESULT Timeline_MoveEvents(tTRACKVIEW* view, HYQLIST events, NANOTIME dt, LONG dk, LONG layer, BOOL inAction);
void    Timeline_NudgeSelection(tTRACKVIEW* view, int direction, BOOL pixel);
LONG    Timeline_LayerAtY(tTRACKVIEW* view, YQTRACK* track, LONG y);

/* The Paste Repeat dialog: count, spacing (100 ns), mode (1 end to end)
 * and spacing unit in and out; 0 confirmed, 1 cancelled, -1 failed. */
int     PasteRepeat_Run(HWND owner, LONG* count, NANOTIME* spacing, LONG* mode, LONG* unit);
/* The Insert Time dialog: the amount in and out; 0 confirmed, 1 cancelled. */
int     InsertTime_Run(HWND owner, NANOTIME* amount);

/* ---- Range edits ---- */
HRESULT Timeline_Delete(tTRACKVIEW* view);
HRESULT Timeline_TrimCrop(tTRACKVIEW* view);
HRESULT Timeline_Split(tTRACKVIEW* view);
/* Insert Time: asks for the amount (the time selection's length proposed). */
HRESULT Timeline_InsertTime(tTRACKVIEW* view);
/* Insert Time of an amount (the dialog's answer). */
HRESULT Timeline_InsertTimeAmount(tTRACKVIEW* view, NANOTIME amount);
HRESULT Timeline_DeleteRange(tTRACKVIEW* view, NANOTIME start, NANOTIME length, BOOL ripple, LONG code);
HRESULT Timeline_TrimToRange(tTRACKVIEW* view, NANOTIME start, NANOTIME end, LONG code);
LONG    Timeline_MakeRoom(tTRACKVIEW* view, DWORD trackMask, NANOTIME time, NANOTIME length, BOOL ripple);
LONG    Timeline_SplitSelectedAtRange(tTRACKVIEW* view, NANOTIME start, NANOTIME length);
LONG    Timeline_InsertTimeInSelection(tTRACKVIEW* view, NANOTIME time, NANOTIME length, BOOL ripple);
HRESULT Timeline_DeleteSelectedEvents(tTRACKVIEW* view, LONG code, BOOL inAction);

#endif
