// timelinedrop.h - media files dropped or opened onto the timeline: each
// file goes into the media pool and becomes events across tracks, across
// time or as takes, audio on audio tracks and video on the Video Ruler,
// audio and video of one file grouped.  The window's part (hit-testing the
// point, drawing the outlines while a drag is over the view) hands this
// module where the drop landed as a tDROPTARGET.
//
// Threads: the UI thread.  Every change goes through the project's own
// calls, which take its exclusive lock; each added event is one undoable
// action.
#ifndef TIMELINE_TIMELINEDROP_H
#define TIMELINE_TIMELINEDROP_H

#include <windows.h>
#include "talun/records.h"
#include "talun/timelinedrop.h"
#include "talun/trackview.h"

// Drop modes.
#define TLDROP_ACROSSTRACKS 0
#define TLDROP_ACROSSTIME   1
#define TLDROP_ASTAKES      2

// Commands of the drop menus.
#define TLDROP_CMD_ACROSSTRACKS 41116 // "&Add Across Tracks"
#define TLDROP_CMD_ACROSSTIME   41117 // "A&dd Across Time"
#define TLDROP_CMD_ASTAKES      41118 // "Add as &Takes"
#define TLDROP_CMD_AUDIOONLY    41160 // "Drop Audio Only"
#define TLDROP_CMD_AUDIOVIDEO   41161 // "Drop Audio and Video"
#define TLDROP_CMD_DROPHERE     41429 // "&Drop Here" (the Video Ruler's lane)
#define TLDROP_CMD_REPLACE      41430 // "&Replace Current Event"
#define TLDROP_CMD_CANCEL       2

// The menus of a drop with the right button: menu 125 holds "Explorer
// Drop" and "Explorer Drop with Video", menu 129 "VidRule Drop Menu".
#define TLDROP_MENU_EXPLORER    125
#define TLDROP_MENU_VIDEORULER  129

// Hit codes of a drop point.
#define TLDROP_HIT_TRACK   0 // on a track (the next file of a list across time)
#define TLDROP_HIT_OUTSIDE 1 // outside the tracks
#define TLDROP_HIT_ROW     2 // on a track row, no event under the point
#define TLDROP_HIT_EVENT   4 // on an event

// Panes that take media.
#define TLDROP_PANE_DATA       0
#define TLDROP_PANE_VIDEORULER 5

// Undo action codes.
#define TLDROP_UNDO_ADDTRACK      30 // "Add Track"
#define TLDROP_UNDO_ADDEVENT      50 // "Add Event"
#define TLDROP_UNDO_ADDTAKE       64 // "Add Take"
#define TLDROP_UNDO_ADDVIDEOEVENT 65 // "Add Video Event"

// The default length of a still picture (setting "ntDefVideoStillLength").
#define TLDROP_PREF_STILLLENGTH 10154

// The detail line of a file whose video is not placed because the Video
// Ruler shows another file.
#define TLDROP_IDS_RULERTAKEN 22090

// Where a drop landed.
typedef struct tDROPTARGET {
    LONG          pane;       // TLDROP_PANE_*
    DWORD         hitCode;    // TLDROP_HIT_*
    LONG          trackIndex; // the hit track's index; the track count below the tracks
    NANOTIME      time;       // the drop time (snapped by the window unless Shift is held)
    YQTRACKEVENT* hitEvent;   // the event under the point (TLDROP_HIT_EVENT), or null
} tDROPTARGET;

// Carries out a drop command (TLDROP_CMD_*) on the requests' files; mode
// is the drop mode the drag ended in (for the audio-only and audio-and-
// video commands).  0 when every file was placed, else the last failure
// (each one also recorded in the error details).
HRESULT TimelineDrop_Drop(YQPROJECT* doc, HYQLIST requests, UINT command, LONG mode, const tDROPTARGET* target);
// Adds the files across tracks (the next file on the next track) or across
// time (the next file where this one ends, on the same track).
HRESULT TimelineDrop_AddFiles(YQPROJECT* doc, HYQLIST requests, const tDROPTARGET* target, BOOL acrossTime,
                              BOOL audioOnly);
// Adds one file of the pool at the target; *placed (when given) receives
// the length the next file across time starts after, *event the event
// placed (the audio one of a file with audio and video), or null.
HRESULT TimelineDrop_AddFile(YQPROJECT* doc, YQMEDIA* media, const tOPENREQUEST* request,
                             const tDROPTARGET* target, BOOL audioOnly, NANOTIME* placed, YQTRACKEVENT** event);
// Adds every file as takes: one event per media type at the drop time, or
// the hit event's takes.
HRESULT TimelineDrop_AddAsTakes(YQPROJECT* doc, HYQLIST requests, const tDROPTARGET* target);
// The lengths of a file's first audio and first video streams, read with
// the file library (0 for a kind the file lacks; a single-frame video
// stream lasts the still length): what a dragged file's outline shows.
HRESULT TimelineDrop_ProbeFile(LPCSTR path, NANOTIME* audioLength, NANOTIME* videoLength);
// One event of the media's stream of the type on the track (null, or a
// track of another type that holds events: a new track at index, -1 at
// the end), in its own undo action.  *out gets the event.
HRESULT TimelineDrop_AddEvent(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME time, const YQREGION* take,
                              YQMEDIA* media, LONG mediaType, YQTRACKEVENT** out);

// ---- The window's side: the drag over the Tracks view and the drop ----

// Phases of the drop slot of the Tracks window's pane.
#define TLDROP_PHASE_OVER   0 // drag over: the answer is a cursor id
#define TLDROP_PHASE_LEAVE  1
#define TLDROP_PHASE_RDROP  2 // dropped with the right button: the menu chooses
#define TLDROP_PHASE_DROP   3
#define TLDROP_PHASE_CYCLE  4 // the drop mode moves on: across tracks, across time, as takes

// Cursor ids of a drag over the view.
#define TLDROP_CURSOR_YES 201
#define TLDROP_CURSOR_NO  32648

// Flags of a snapshot item.
#define TLSNAP_DRAWN 0x1 // its outline is drawn
#define TLSNAP_BOX   0x2 // drawn as a 24-pixel box centred in a two-layer row
#define TLSNAP_RULER 0x4 // drawn on the Video Ruler
#define TLSNAP_LANE  0x8 // drawn as an inverted span on the Video Ruler's lane

// What is dragged over the view (dragged events or dropped files), with
// the outline drawn for each: one zero-filled movable block, locked while
// the view holds it, with room for eight items beyond the dragged ones.
typedef struct tDRAGSNAPSHOTITEM {
    DWORD    fdwFlags;   // TLSNAP_*
    NANOTIME ntLength;   // the event's length, or the file's
    NANOTIME ntStart;    // the event's start; 0 for a file
    RECT     rcDrawn;
    LONG     eMediaType; // the event's; 0 for a file
    YQTRACK* pTrack;     // the event's track; for a file the track of its index, or null
    LONG     ixSource;   // the event's track index, or the file's index
    LONG     ixRelative; // ixSource less the first item's
    LONG     ixLayer;
} tDRAGSNAPSHOTITEM;

typedef struct tDRAGSNAPSHOT {
    LONG     cItems;
    BOOL     fAsTakes;    // the outlines are doubled
    LONG     ixHitTrack;  // set by an event drag; 0 for files
    YQTRACK* pHitTrack;
    NANOTIME ntPress;
    LONG     ixReference; // the item under the mouse
    tDRAGSNAPSHOTITEM items[1];
} tDRAGSNAPSHOT;

// The pane's drop slot (screen coordinates; TLDROP_PHASE_*): the cursor id
// for a drag over, non-zero for a handled drop or mode change.
LONG TimelineDrop_OnDrop(struct tDOCPANE* pane, HYQLIST requests, int x, int y, int phase);
// The same for a Tracks view.
LONG TimelineDrop_OnViewDrop(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase);
// Plug-ins and effect packages of the plug-in chooser dropped on the view
// (the phases and answers of TimelineDrop_OnViewDrop).
LONG TimelineDrop_DropPlugins(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase);
LONG TimelineDrop_DropFxPackage(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase);
// Loads a package into a track's chain (talun/pluginchooser.h,
// TrackChain_LoadPackage).
HRESULT TimelineDrop_LoadFxPackage(YQTRACK* track, REFGUID package, BOOL strict, BOOL report);
// The drop mode the view's drag is in (TLDROP_ACROSSTRACKS, ...).
LONG TimelineDrop_GetDropMode(tTRACKVIEW* view);

// Where a screen point lands in the view: the pane (TLDROP_PANE_*, or
// another pane's index), the target and the client point; the time is
// snapped against the track at the point (for the length given) unless
// Shift is held.  FALSE when the point is off the view.
BOOL TimelineDrop_Locate(tTRACKVIEW* view, int x, int y, NANOTIME length, tDROPTARGET* target, POINT* client);
// Chooses the command of a drop: without the menu 41116 + the drop mode;
// with it the command picked from the menu of the pane (0 when none
// applies or it was dismissed).
UINT TimelineDrop_ChooseCommand(tTRACKVIEW* view, HYQLIST requests, const tDROPTARGET* target, POINT screen,
                                BOOL menu);
// The popup a right-button drop shows on a pane, its items greyed as they
// apply; *root receives the menu to destroy.  Null for a pane without one.
HMENU TimelineDrop_LoadDropMenu(YQPROJECT* doc, HYQLIST requests, LONG pane, HMENU* root);

// The snapshot the view holds (null when none).
tDRAGSNAPSHOT* TimelineDrop_GetSnapshot(tTRACKVIEW* view);
// Makes the view's snapshot of the dropped files (a file's length is its
// region's, else its first audio stream's, else its video stream's).
HRESULT TimelineDrop_CreateSnapshot(tTRACKVIEW* view, HYQLIST requests, LONG mode);
// Draws the outlines for the mouse at a client y and a time; the ones
// drawn before are erased first.
void TimelineDrop_ShowFeedback(tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot, LONG y, NANOTIME time, LONG mode);
// Over the Video Ruler's lane: the span the first file's event would cover
// from the time, inverted between the lane's top and bottom less 2 pixels
// (the outlines drawn before are erased first).
void TimelineDrop_ShowRulerFeedback(tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot, NANOTIME time);
// Erases the outlines; with the free flag also frees the snapshot.
void TimelineDrop_HideFeedback(tTRACKVIEW* view, BOOL free);
// Inverts the drawn outlines again into a device context (after the event
// area painted over them).
void TimelineDrop_DrawFeedback(HDC dc, tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot);
// Two inverted frames, the second moved right and down.
void TimelineDrop_DrawThickFrame(HDC dc, const RECT* rect, LONG thickness);
// Inverts the drawn outlines back and clears their flags.
void TimelineDrop_EraseOutlines(HDC dc, tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot);
void TimelineDrop_EraseThickOutlines(HDC dc, tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot);

#endif
