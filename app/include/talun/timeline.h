/* talun/timeline.h - the Tracks window: the main timeline of the program.
 *
 * The Tracks window is the frame's main view: a pane of the frame (id
 * DPID_TRACKS, a plain child of the frame that fills the area between its
 * margins) whose record embeds one track-view control (talun/trackview.h)
 * and the timeline-editing state of that view.  The window fills the view's
 * panes with the event area (pane 0), the time ruler (pane 6) and the
 * time-field bar (pane 8), and installs the view's host table (the
 * transport: Play, Stop, re-target, Record, the play position) and owner
 * table (help, commands, tooltips, the loop region).
 *
 * The event area shows one row per track with the track's events; the
 * row at a y, the hit test of a point (a hit code and the view's hit
 * record), the cursor and help of each hit code are here.  Beside the
 * track view's time selection the window keeps a selection of events (a
 * list and the events' selected bit), a selection of tracks (their
 * selected bit), the focused track and the anchor track of Shift ranges.
 *
 * Every subsystem that edits "the timeline" reaches the window's view
 * through MainFrame_GetTracksView (talun/viewservices.h), which names it
 * exactly while the window exists; the window registers the timeline's
 * services table while it exists.
 *
 * Threads: UI thread only; nothing here takes a lock.  Transport requests
 * go to the transport wrapper (talun/engine.h), which owns the engine
 * calls.
 */
#ifndef TALUN_TIMELINE_H
#define TALUN_TIMELINE_H

#include <windows.h>
#include "talun/trackview.h"
#include "talun/records.h"

struct tDOCPANE;
struct tMAINFRAME;

/* ---- Hit codes of the event area (pane 0: no pane bits) ---- */
#define TLHIT_NONE          1      /* no row under the point, or a hidden track */
#define TLHIT_ROW           2      /* a track row, no event */
#define TLHIT_BODY          4      /* an event's body */
#define TLHIT_LEFTEDGE      5      /* an event's left edge (trim start) */
#define TLHIT_RIGHTEDGE     6      /* an event's right edge (trim end) */
#define TLHIT_SNAPOFFSET    7      /* an event's snap-offset handle */
#define TLHIT_LOCKED        8      /* a locked event, or one being recorded */
#define TLHIT_SELSTART      253    /* left edge of the time selection */
#define TLHIT_SELEND        254    /* right edge of the time selection */
#define TLHIT_EVENTENV      0x100  /* + n: point n of an event's own envelope */
#define TLHIT_FADE          0x400  /* + n: fade or gain handle n of an event */
#define TLHIT_TRACKENV      0x800  /* + n: point n of a track envelope */

/* Row indexes of Timeline_TrackIndexAtY beside the rows. */
#define TLROW_NONE          (-2)
#define TLROW_ABOVE         (-3)
#define TLROW_BELOW         (-4)
#define TLROW_VIDEORULER    ((LONG)0x80000000)

/* The width of the track header column that new Tracks windows start
 * with, a value of the program's settings kept from the last drag of the
 * headers' splitter; without one the headers start TLHEADER_DEFAULTWIDTH
 * wide. */
#define TLSET_HEADERWIDTH     1401
#define TLHEADER_DEFAULTWIDTH 200

/* Settings the window reads. */
#define TLPREF_MINLENGTH    10075  /* minimum timeline length (120 s) */
#define TLPREF_POSTROLL     10104  /* time played past the project's end (2 s) */
#define TLPREF_SNAPPING     10190  /* snapping on */
#define TLPREF_SNAPGRID     10062  /* snap to grid */
#define TLPREF_GRIDSPACING  10063  /* the grid setting */
#define TLPREF_FADEHANDLES  10047  /* fade and gain handles shown */

/* The last hit test of the event area. */
typedef struct tTIMELINEHIT {
    LONG          ixTrack;   /* -1 none */
    YQTRACK*      track;
    LONG          ixEvent;   /* within its track; -1 none */
    YQTRACKEVENT* event;
} tTIMELINEHIT;

/* The timeline-editing state of the Tracks window's view. */
typedef struct tTIMELINESTATE {
    LONG        eDragState;
    POINT       ptPress, ptLast;
    NANOTIME    ntPress;
    LONG        cyPress;
    NANOTIME    ntDelta, ntGrab, ntDeltaMin, ntDeltaMax;
    NANOTIME    ntSnapTolerance;
    double      dGridStep;
    tTIMELINEHIT hit;
    LONG        ixAnchorTrack;   /* anchor of Shift ranges of events */
    NANOTIME    ntAnchor;
    LONG        ixSweepTrack;    /* the last range applied */
    NANOTIME    ntSweep;
    LONG        ixFocusTrack;    /* keyboard edge navigation */
    HYQLIST     selected;        /* the selected events (pointer list) */
    HYQLIST     clipItems;       /* the window's own clipboard items */
    HYQLIST     dragList;
    HGLOBAL     dragSnapshot;    /* what is dragged over the view, locked while held */
    LONG        dropMode;        /* of a drag of files: 0 across tracks, 1 across time, 2 as takes */
    NANOTIME    ntEnd;           /* the timeline end */
    LONG        ixFocusedTrack;  /* the focused track (-2, -1: none) */
    LONG        ixAnchorTrackSel; /* the anchor of Shift ranges of tracks */
    BOOL        recording;       /* a recording runs (the transport's answer when 0) */
} tTIMELINESTATE;

#define TRACKSWINDOW_SIGNATURE 0x4B525454u /* "TTRK" */

/* The tail of the Tracks window's pane record. */
struct tTRACKSWINDOW {
    HWND           frameWindow;  /* first word: the view's owner window (the frame) */
    DWORD          signature;
    struct tDOCPANE* pane;
    HWND           parent;
    tTRACKVIEW     view;
    tTIMELINESTATE state;
    DWORD          headerMode;   /* bit 0 row layout stale, bit 1 every row minimised */
    double         scrubRate;
    double         playRate;
    struct tTRACKHEADERS* headers; /* the header pane's state (talun/trackheaders.h) */
};
typedef struct tTRACKSWINDOW tTRACKSWINDOW;

/* The Tracks window of a view (null for another view). */
tTRACKSWINDOW* Timeline_FromView(tTRACKVIEW* view);
/* The timeline state of a view (null for a view that is not a Tracks view). */
tTIMELINESTATE* Timeline_State(tTRACKVIEW* view);

/* ---- The window ---- */
/* The pane's slots: a new parent window (or none); creating and destroying
 * the view's panes (-1 when a pane refuses). */
LONG     Timeline_SetTracksParent(tTRACKSWINDOW* window, HWND parent);
LONG     Timeline_CreateTracksPanes(tTRACKSWINDOW* window);
LONG     Timeline_DestroyTracksPanes(tTRACKSWINDOW* window);
/* The pane kind of the Tracks window for the frame's pane framework: its
 * class, the size of its record (the tail of the pane record), its default
 * placement and its title. */
const struct tDOCPANECLASS* Timeline_TracksPaneClass(void);
LONG     Timeline_TracksPaneExtra(void);
void     Timeline_TracksPanePlacement(WINDOWPLACEMENT* placement);
void     Timeline_TracksPaneTitle(LPSTR title, int size);
/* The Tracks window's view, or null while there is none. */
tTRACKVIEW* Timeline_GetMainView(void);
/* Prepares a view and its state for a window (the panes, tables and
 * options) without making the window; tests bind one to a project. */
void     Timeline_InitTracksView(tTRACKSWINDOW* window, HWND frameWindow);

void     Timeline_BindProject(tTRACKVIEW* view, struct YQPROJECT* project);
void     Timeline_OnProjectChange(tTRACKVIEW* view, DWORD bits);
NANOTIME Timeline_GetEndTime(tTRACKVIEW* view);
void     Timeline_Refresh(tTRACKVIEW* view);
void     Timeline_UpdateExtent(tTRACKVIEW* view);
void     Timeline_SyncCursorToPlayPosition(tTRACKVIEW* view);
BOOL     TrackView_GetLoopRegion(tTRACKVIEW* view, NANOTIME* start, NANOTIME* length);
void     TrackView_SetGridSetting(tTRACKVIEW* view, NANOTIME gridSetting);

/* ---- The host table: the transport ---- */
void     Timeline_HostPlay(tTRACKVIEW* view, int mode);
BOOL     Timeline_HostStop(tTRACKVIEW* view, int moveCursor);
void     Timeline_HostUpdatePlay(tTRACKVIEW* view, NANOTIME position);
void     Timeline_HostTransportChanged(tTRACKVIEW* view, int started);
NANOTIME Timeline_HostGetPlayPosition(tTRACKVIEW* view);
void     Timeline_HostRecord(tTRACKVIEW* view, int mode);
/* The range Play would ask of the transport: start, end, loop region
 * (-1, -1 without loop) and the loop flag. */
typedef struct tTIMELINEPLAYRANGE {
    NANOTIME start, end, loopStart, loopLength;
    BOOL     loop;
    double   rate;
} tTIMELINEPLAYRANGE;
void     Timeline_ComputePlayRange(tTRACKVIEW* view, NANOTIME candidate, tTIMELINEPLAYRANGE* range);
/* The start a re-target to a position asks for (-1: keep the position). */
NANOTIME Timeline_RetargetStart(tTRACKVIEW* view, NANOTIME position, const tTIMELINEPLAYRANGE* range);

/* ---- Rows of the event area ---- */
LONG     Timeline_TrackIndexAtY(tTRACKVIEW* view, LONG y);
LONG     Timeline_TrackIndexAtYExtended(tTRACKVIEW* view, LONG y);
LONG     Timeline_GetRowHeight(tTRACKVIEW* view, LONG index);
LONG     Timeline_SumTrackHeights(tTRACKVIEW* view, LONG* tallest);
/* A row's top and bottom in client pixels; FALSE for no row. */
BOOL     Timeline_GetRowPixels(tTRACKVIEW* view, LONG index, LONG* top, LONG* bottom);
/* The row holding a content offset (the offset moves to the row's top);
 * the content height of the vertical scroll range (0 unless the view is
 * the main view and has tracks); a row's content top and height (row -1:
 * the last). */
LONG     Timeline_RowAtOffset(tTRACKVIEW* view, LONG* offset, LONG* rowHeight);
LONG     Timeline_ContentHeight(tTRACKVIEW* view);
BOOL     Timeline_RowExtent(tTRACKVIEW* view, LONG row, LONG* top, LONG* height);
/* Lays out every row's rectangle in its track's row block. */
void     Timeline_LayoutRows(tTRACKVIEW* view);
/* Fits the rows a content range covers to the view's height (the Zoom
 * tool's band): one row fills the view alone, several share its height
 * (24 to 500 each, minimised at 24); returns the number of rows fitted. */
LONG     Timeline_ZoomTracksToRange(tTRACKVIEW* view, LONG top, LONG height);

/* ---- The event area's pane slots ---- */
extern const tTVPANECLASS Timeline_DataPaneClass;
BOOL     Timeline_DataPaneCreate(tTRACKVIEW* view, tTVPANE* pane, int destroy);
DWORD    Timeline_DataPaneHitTest(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
UINT     Timeline_DataPaneCursor(tTRACKVIEW* view, tTVPANE* pane, DWORD hitCode);
void     Timeline_DataPaneHelp(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
/* The help topic of a hit code: (context help, topic); popup topics have
 * context 0. */
DWORD    Timeline_HelpTopic(DWORD hitCode, BOOL* contextHelp);

/* ---- Event selection and clipboard availability ---- */
HYQLIST  Timeline_GetSelectedEvents(tTRACKVIEW* view);
LONG     Timeline_CountSelectedEvents(tTRACKVIEW* view);
void     Timeline_SelectEvent(tTRACKVIEW* view, YQTRACKEVENT* event);
void     Timeline_DeselectEvents(tTRACKVIEW* view, YQTRACKEVENT* event, BOOL withGroup);
BOOL     Timeline_SelectOnly(tTRACKVIEW* view, const tTIMELINEHIT* hit, NANOTIME time);
BOOL     Timeline_ToggleEventSelection(tTRACKVIEW* view, LONG track, LONG event);
void     Timeline_SelectEventRange(tTRACKVIEW* view, LONG track, NANOTIME time);
void     Timeline_SelectEventsInBand(tTRACKVIEW* view, NANOTIME a, NANOTIME b, LONG trackA, LONG trackB, BOOL toggle);
void     Timeline_SaveBandSelection(tTRACKVIEW* view);
void     Timeline_RestoreBandSelection(tTRACKVIEW* view);
void     Timeline_ClearSelectedFlags(tTRACKVIEW* view);
void     Timeline_ClearSelectionAndRepaint(tTRACKVIEW* view);
void     Timeline_SelectAllEvents(tTRACKVIEW* view);
void     Timeline_SelectAll(tTRACKVIEW* view, BOOL all);
void     Timeline_ClearEventSelection(tTRACKVIEW* view);
void     Timeline_RebuildEventSelection(tTRACKVIEW* view);
HYQLIST  Timeline_GetClipboardItems(tTRACKVIEW* view);
BOOL     Timeline_CanPaste(tTRACKVIEW* view);
BOOL     Timeline_CanCutCopy(tTRACKVIEW* view);
BOOL     Timeline_HasTimeSelection(tTRACKVIEW* view);
/* The name of the private clipboard format. */
#define TIMELINE_CLIPFORMAT "Halvorn Ostrel Talun Data"

/* ---- Track focus and selection ---- */
void     Timeline_DeselectAllTracks(tTRACKVIEW* view);
LONG     TrackHeader_SelectOnlyTrack(tTRACKVIEW* view, YQTRACK* track);
void     Timeline_SelectAllTracks(tTRACKVIEW* view);
LONG     Timeline_GetFocusTrack(tTRACKVIEW* view);
void     TrackHeader_SetFocusTrack(tTRACKVIEW* view, LONG index, DWORD mode, BOOL reveal);
void     TrackHeader_SelectTrackRange(tTRACKVIEW* view, LONG index, BOOL add);
LONG     Timeline_RemapFocusTrack(tTRACKVIEW* view, LONG oldIndex, LONG newIndex);
void     TrackHeader_MoveFocus(tTRACKVIEW* view, LONG delta, BOOL extend);

/* ---- Mouse clicks on the event area: selecting events and tracks ---- */
/* A press at a client point with the key state of the message (MK_*). */
void     Timeline_ClickSelect(tTRACKVIEW* view, int x, int y, DWORD keys);

#endif
