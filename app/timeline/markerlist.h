// markerlist.h - the marker lists of a track view (markers and regions, the
// Command Ruler's command markers, the Key Frames Ruler's key frames), the
// numbering of markers, adding entries, the text of command markers, the
// sorted snap times built from every shown entry, the nearest snap time in
// either direction, and the entries' lines drawn across other panes.
//
// A view's lists live in one record per view (tMARKERLISTS) kept by this
// module and found by the view's handle; the markers bar makes it when it is
// created (Marker_CreateLists) and frees it when it goes
// (Marker_DestroyLists).  Binding a project gives the record the project's
// lists (Marker_SetList borrowed, Marker_SetBarList).
//
// Threads: the UI thread only (or a test's main thread).  No lock is taken
// here; the lists handed in belong to the project, whose entries are edited
// on the UI thread too.
#ifndef TIMELINE_MARKERLIST_H
#define TIMELINE_MARKERLIST_H

#include <windows.h>
#include "talun/records.h"
#include "talun/viewservices.h"
#include "yqfileio/markers.h"

// Bars of a view: the markers bar, the Command Ruler, the Key Frames Ruler.
#define MARKERBAR_MARKERS   0
#define MARKERBAR_COMMANDS  1
#define MARKERBAR_KEYFRAMES 2

// Scratch flags of an entry above the 16 stored bits (drags of the bars).
#define MARKERF_DRAGSTART   0x40000
#define MARKERF_DRAGEND     0x80000

// Which entries Marker_DrawPaneLines draws over a pane (pane flags).
#define MARKERLINES_MARKERS   0x10000000u
#define MARKERLINES_COMMANDS  0x20000000u
#define MARKERLINES_KEYFRAMES 0x40000000u

// Settings that decide which lists take part.
#define MARKER_PREF_SNAPPING      10190 // "Enable Snapping"
#define MARKER_PREF_SNAPMARKERS   10191 // "Snap To Markers"
#define MARKER_PREF_SHOWCOMMANDS  10131 // the Command Ruler is shown
#define MARKER_PREF_SHOWKEYFRAMES 10232 // the Key Frames Ruler is shown

// UI colours of the lines.
#define MARKER_COLOR_MARKER   130
#define MARKER_COLOR_REGION   149
#define MARKER_COLOR_LOOP     151
#define MARKER_COLOR_COMMAND  153
#define MARKER_COLOR_KEYFRAME 150

// The longest name an added entry keeps.
#define MARKER_NAME_MAX 259
// The buffer the callers give CommandMarker_ComposeText.
#define COMMANDMARKER_TEXT_MAX 4000

typedef struct tMARKERLISTS {
    HYQLIST markerList;         // markers and regions
    BOOL    fBorrowedMarkers;   // markerList belongs to someone else (the project)
    HYQLIST barLists[3];        // a bar's own list: [0] unused, Command Ruler, Key Frames Ruler
    BOOL    barShown[3];        // whether the ruler currently has a height
    HYQLIST snapTimes;          // 8-byte times, sorted
    _yqmarker* hitEntry;        // the entry under the mouse at the last bar hit test
    _yqmarker* dragEntry;       // the entry being dragged
    BOOL    fShowMarkers;       // the view shows its bars' entries
    NANOTIME ntLength;          // the view's own length, used without a project
    LONG    loopStartX, loopEndX; // the loop region's x positions, as last drawn
} tMARKERLISTS;

// The record of a view, or null when it has none.
tMARKERLISTS* Marker_GetLists(HTRACKVIEW view);
// The record of a view, made (empty, fShowMarkers on) when it has none; null when out of memory.
tMARKERLISTS* Marker_EnsureLists(HTRACKVIEW view);
// The markers bar's create slot: the record, an owned marker list when the
// view has none, and the snap list.  FALSE when out of memory.
BOOL Marker_CreateLists(HTRACKVIEW view);
// The markers bar's destroy slot: an owned marker list is destroyed, the
// snap list always, the rulers' list pointers dropped, and the record freed.
void Marker_DestroyLists(HTRACKVIEW view);

// Gives the view a marker list (none: an owned empty one); sorts it,
// rebuilds the snap list and repaints.  The result of TrackView_Invalidate.
BOOL Marker_SetList(HTRACKVIEW view, HYQLIST list, BOOL borrowed);
// Gives a ruler (0 Command Ruler, 1 Key Frames Ruler) its list; the texts of
// a different old list are freed and its items deleted.
BOOL Marker_SetBarList(HTRACKVIEW view, HYQLIST list, int which);
// Tells whether a ruler has a height now (its lines are drawn only then).
void Marker_SetBarShown(HTRACKVIEW view, int bar, BOOL shown);
// A bar's list: its own, or the view's marker list when it has none.
HYQLIST Marker_GetBarList(HTRACKVIEW view, int bar);

// The number a new marker of the bar gets.
LONG Marker_NextFreeNumber(HTRACKVIEW view, int bar);
// The first entry of the bar with that number, or null.
_yqmarker* Marker_FindByNumber(HTRACKVIEW view, int bar, LONG number);
// Adds a marker or region (number -1: the next free one); 0 or the list's
// negative error (the list is then unchanged).
HRESULT Marker_AddEntry(HTRACKVIEW view, int bar, BOOL region, LONG number, NANOTIME position, NANOTIME length,
                        LPCSTR name);

// Rebuilds the snap times from the markers, and from the rulers' entries
// when the rulers are shown.
void Marker_RebuildSnapList(HTRACKVIEW view);
// The snap time n steps after (n > 0) or before (n < 0) t, skipping times
// equal to t; n = 0 gives t limited to the length.  Past the last time: the
// larger of the length and the last time; before the first: 0; the index
// out (when given) is then -1.  With no snap times: 0 for n < 0, else the
// length, and the index is not written.
NANOTIME Marker_FindNearestSnap(HTRACKVIEW view, NANOTIME t, LONG n, LONG* index);
// The length nearest times are bounded by: the project's, else the view's own.
NANOTIME Marker_GetLength(HTRACKVIEW view);

// The command marker text "type:parameter" with the type's colons and tabs
// escaped by a tab; 0, or E_INVALIDARG when it does not fit the buffer.
HRESULT CommandMarker_ComposeText(LPSTR out, int size, LPCSTR type, LPCSTR parameter);
// Splits a stored text back into type and parameter (both always terminated).
void CommandMarker_SplitText(LPSTR type, int typeSize, LPSTR parameter, int parameterSize, LPCSTR text);

// Draws the entries' lines over a pane whose flags (MARKERLINES_*) say which;
// clip may be null.
void Marker_DrawPaneLines(HTRACKVIEW view, DWORD paneFlags, const RECT* paneRect, HDC dc, const RECT* clip);

// Sort orders of entries and of snap times: -1, 0, 1.
int YQAPI Marker_CompareEntries(LONG_PTR criterion, LPVOID a, LPVOID b);
int YQAPI Marker_CompareSnapTimes(LONG_PTR criterion, LPVOID a, LPVOID b);

// What the Tracks window's services table points at.
void     Tracks_RebuildSnapPoints(void);
BOOL     Tracks_FindNearestMarkerTime(HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found);
void     Tracks_DrawMarkerLines(HTRACKVIEW view, HDC dc, const RECT* rect);
const struct tTVPANECLASS* Tracks_GetMarkersBarClass(void);
BOOL     Tracks_SetViewMarkerList(HTRACKVIEW view, HYQLIST list);
BOOL     Tracks_MarkerCommand(HTRACKVIEW view, UINT command);
HRESULT  Tracks_PutClipboard(const YQREGION* audioTake, const YQREGION* videoTake);

#endif
