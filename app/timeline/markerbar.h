// markerbar.h - the three marker bar panes of a track view (the markers bar
// with its loop band, the Command Ruler, the Key Frames Ruler): their
// layout, glyphs, painting, hit test, cursors and help; the mouse on them
// (entry drags, loop drags, clicks, double clicks, context menus); the
// marker commands, the mark-in and mark-out keys, the marker keys of the
// event area, and the Command Properties dialog.
//
// State: the entries, hitEntry and dragEntry live in the view's marker
// lists (markerlist.h); a bar's glyph strip lives in a record per pane kept
// here from its first paint until the bar is destroyed; the drag of a view
// (press point, press time, grab, offset and its limits) lives in a record
// per view kept here while the view has bars; the view's dragMode is the
// drag state (0 idle, 1 pressed, 4 dragging, 16 and 17 a time selection of
// the time ruler's handler).  One move action may be pending program-wide.
//
// Threads: the UI thread only; no lock is taken here.
#ifndef TIMELINE_MARKERBAR_H
#define TIMELINE_MARKERBAR_H

#include <windows.h>
#include "markerlist.h"
#include "talun/trackview.h"

// Panes of the bars.
#define MARKERBAR_PANE_MARKERS   4
#define MARKERBAR_PANE_COMMANDS  10
#define MARKERBAR_PANE_KEYFRAMES 11

// Pane flags of the markers bar.
#define MARKERBAR_LOOPBAND  0x40        // it shows the loop band
#define MARKERBAR_SELECTS   0x10        // a drag outside entries selects time

// Part codes of the bars' hit test (low byte).
#define MBHIT_NONE        0
#define MBHIT_MARKER      1
#define MBHIT_MARKERLABEL 2
#define MBHIT_REGIONLABEL 4
#define MBHIT_REGIONSTART 5
#define MBHIT_REGIONEND   6
#define MBHIT_LOOP        8
#define MBHIT_LOOPSTART   9
#define MBHIT_LOOPEND     10

// Drag states (the view's dragMode).
#define MBDRAG_PRESSED    1
#define MBDRAG_MOVING     4

// Commands of the bars.
#define MBCMD_LOOPPLAY        40314
#define MBCMD_HIDECOMMANDS    40502
#define MBCMD_SETPROJECT      41301
#define MBCMD_SETVIEW         41302
#define MBCMD_GOTO            41303
#define MBCMD_INSERTMARKER    41304
#define MBCMD_DELETE          41305
#define MBCMD_RENAME          41306
#define MBCMD_INSERTREGION    41307
#define MBCMD_GOTOSTART       41308
#define MBCMD_GOTOEND         41309
#define MBCMD_GOTONUMBER1     41310
#define MBCMD_GOTONUMBER10    41319
#define MBCMD_SELECTREGION    41399
#define MBCMD_HIDEKEYFRAMES   42864
#define MBCMD_EDITCOMMAND     42880
#define MBCMD_INSERTCOMMAND   42911
#define MBCMD_INSERTKEYFRAME  42914
#define MBCMD_MIXTONEWTRACK   42900

// The setting "Slave Loop to Selection" (the track view's too): 0 off, 1
// while a selection exists, 2 always (the default).
#define MARKER_PREF_SLAVELOOP 10158

// The cancel code of a dialog that was cancelled or refused.
#define MARKER_E_CANCELLED ((HRESULT)0x8004E00CL)
#define MARKER_E_NODIALOG  ((HRESULT)0x8004E00FL)

// The pane classes of the three bars.
extern const tTVPANECLASS MarkerBar_MarkersPaneClass;
extern const tTVPANECLASS MarkerBar_CommandsPaneClass;
extern const tTVPANECLASS MarkerBar_KeyFramesPaneClass;

// Installs the three bars in a view's panes 4, 10 and 11 (the markers bar
// with its flags; withCommandLines adds the command marker lines over it).
void MarkerBar_Install(tTRACKVIEW* view, BOOL withCommandLines);

// Gives the rulers the lists of the view's project (none without one).
void MarkerBar_BindProject(tTRACKVIEW* view);

// The project's entries changed (maybe as new records): the view's
// references to entries are dropped and its snap times rebuilt.
void MarkerBar_OnMarkersChanged(tTRACKVIEW* view);

// The bar of a pane: MARKERBAR_MARKERS, _COMMANDS or _KEYFRAMES.
int  MarkerBar_BarOf(const tTVPANE* pane);
// The pane of a bar in a view.
tTVPANE* MarkerBar_PaneOf(tTRACKVIEW* view, int bar);

// Pane slots.
BOOL  MarkerBar_CreateDestroy(tTRACKVIEW* view, tTVPANE* pane, int destroy);
void  MarkerBar_LayoutMarkers(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining);
void  MarkerBar_LayoutCommands(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining);
void  MarkerBar_LayoutKeyFrames(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining);
DWORD MarkerBar_HitTest(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
LRESULT MarkerBar_OnMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
void  MarkerBar_Paint(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip);
UINT  MarkerBar_Cursor(tTRACKVIEW* view, tTVPANE* pane, DWORD hitCode);
void  MarkerBar_HelpMarkers(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
void  MarkerBar_HelpCommands(tTRACKVIEW* view, tTVPANE* pane, int x, int y);

// The glyph cell width of a bar (the digit 0 of UI font 110, plus 4).
LONG  MarkerBar_CellWidth(void);
// The entry under x on a bar's entries, with its part; null when none.
_yqmarker* MarkerBar_HitTestEntries(tTRACKVIEW* view, tTVPANE* pane, LONG cell, int x, int* part);
// The pixel of a time on the bars (clamped to the drawable range).
LONG  MarkerBar_TimeToX(tTRACKVIEW* view, NANOTIME t);
// A time in the view's time format.
void  MarkerBar_FormatTime(tTRACKVIEW* view, LPSTR text, NANOTIME t);

// Drags.
void  Marker_BeginEntryDrag(tTRACKVIEW* view, tTVPANE* pane, _yqmarker* entry, int x, int y, BOOL byEnd);
void  Marker_BeginLoopDrag(tTRACKVIEW* view, int x, int y, int part);
void  MarkerBar_DragMove(tTRACKVIEW* view, tTVPANE* pane, WPARAM keys, int x, int y, BOOL first);
NANOTIME MarkerBar_DragUpdate(tTRACKVIEW* view, tTVPANE* pane, int x, int y, BOOL noSnap, BOOL first);
NANOTIME Marker_EntryDragTo(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap, BOOL first);
NANOTIME Marker_LoopDragTo(tTRACKVIEW* view, NANOTIME offset, BOOL noSnap, BOOL first);
void  MarkerBar_EndDrag(tTRACKVIEW* view, tTVPANE* pane, BOOL cancel);
// Forgets the drag record of a view (its bars went).
void  MarkerBar_ForgetDrag(tTRACKVIEW* view);

// Commands.
LRESULT Marker_Command(tTRACKVIEW* view, tTVPANE* pane, UINT command, const POINT* point, _yqmarker* entry);
HRESULT CommandMarker_Insert(tTRACKVIEW* view, tTVPANE* pane, NANOTIME position, LPCSTR comment);
void    Marker_MarkIn(tTRACKVIEW* view, tTVPANE* pane);
void    Marker_MarkOut(tTRACKVIEW* view, tTVPANE* pane);
// The marker keys of the event area (M, R, C, K, 0 to 9, I, [, O, ]):
// TRUE when the key was one of them.
BOOL    Marker_OnKey(tTRACKVIEW* view, WPARAM key);
// Insert Marker, Region, Command and Key Frame from the menus, at the
// cursor on their bars; FALSE for any other command.
BOOL    Marker_OnMenuCommand(tTRACKVIEW* view, UINT command);
// Whether the loop follows the selection now (setting 10158).
BOOL    Marker_LoopFollowsSelection(tTRACKVIEW* view);
// The time an insertion without a point takes: the play position while
// playing without the edit caret, else the cursor.
NANOTIME Marker_InsertionTime(tTRACKVIEW* view, const POINT* point);

// The Command Properties record handed to dialog 414: the comment's
// buffer of 1024 bytes, the type's and the parameter's as large as a
// composed command text may be (so an edit never cuts a stored one).
#define COMMANDPROPS_TEXT 1024
typedef struct tCOMMANDPROPS {
    HWND     dialog;
    NANOTIME position;
    char     comment[COMMANDPROPS_TEXT];
    char     parameter[COMMANDMARKER_TEXT_MAX];
    char     type[COMMANDMARKER_TEXT_MAX];
    _yqposfmt format;   // the time format the position is shown and read in
} tCOMMANDPROPS;

// Dialog 414 and its controls.
#define IDD_COMMANDPROPS     414
#define IDC_CMDPROPS_TYPE    2000
#define IDC_CMDPROPS_PARAM   2043
#define IDC_CMDPROPS_POS     2044
#define IDC_CMDPROPS_COMMENT 2045

// Runs dialog 414 over the record: 0 (OK), MARKER_E_CANCELLED (cancelled,
// or refused while it is already open: the open one is then cancelled),
// MARKER_E_NODIALOG (it could not be made).
HRESULT CommandProps_Run(HWND owner, tCOMMANDPROPS* record);
// The dialog procedure (tests drive it through the frame's dialog runner).
INT_PTR CALLBACK CommandProps_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
