/* talun/trackview.h - the track view: a timeline control for any owner.
 *
 * One record, tTRACKVIEW, holds what one timeline display shows (the time
 * range, the edit cursor and selection, the loop region, the play cursor,
 * zoom and scroll) and sixteen rectangular panes that share its window.
 * The view knows nothing of projects, tracks or events (it carries only the
 * editing context that the envelope lanes drawn in it share, bound to its
 * window and project when the window is made, talun/envlane.h): its owner embeds
 * the record, calls TrackView_Init, installs pane classes, a host table
 * (transport operations) and an owner table (messages and notices), and
 * creates a window of class "HalvornOstrel_TrackView" with the record as
 * its creation parameter.  The window registers the view's services
 * (talun/viewservices.h) under its handle when it is created and withdraws
 * them when it is destroyed.
 *
 * Times are signed 64-bit counts of 100 ns units; pixels are client
 * coordinates of the view window.
 *
 * Threads: every call runs on the UI thread that owns the window; the
 * record has no lock.  Other threads reach a view only through the view
 * services, whose handle list is a leaf lock (app/threads.md).
 */
#ifndef TALUN_TRACKVIEW_H
#define TALUN_TRACKVIEW_H

#include <windows.h>
#include <commctrl.h>
#include "talunk/timeformat.h"
#include "talun/viewservices.h"
#include "talun/envlane.h"

#define TRACKVIEW_CLASSNAME "HalvornOstrel_TrackView"
#define TV_PANES 16
/* The height of a minimised track's row. */
#define TV_MINIMISEDHEIGHT 24

/* View flags. */
#define TVF_CARETSHOWN     0x1
#define TVF_PLAYMODE       0x2
#define TVF_SCRUBKEY       0x4
#define TVF_OWNERBIT       0x8
#define TVF_EDITCURSOR     0x10
#define TVF_RESTOREORIGIN  0x20
#define TVF_CENTREFOLLOW   0x40
#define TVF_FOLLOWPENDING  0x80
#define TVF_LOOPON         0x100
#define TVF_FROZEN         0x200
#define TVF_RULERDRAG      0x400
#define TVF_TIPACTIVE      0x800
#define TVF_SELDRAG        0x1000
#define TVF_DOUBLECLICK    0x2000
#define TVF_TRIPLECLICK    0x4000
#define TVF_FIXEDROWS      0x8000
#define TVF_TIPWANTED      0x10000
#define TVF_LIVESCROLL     0x20000
#define TVF_BARPRESSED     0x40000
#define TVF_TIPCHANGED     0x200000
#define TVF_SNAPMARKERS    0x4000000
#define TVF_HITSTALE       0x8000000
#define TVF_ALTDOWN        0x10000000
#define TVF_ALTINDRAG      0x20000000

/* Selection flags (TrackView_SetSelection). */
#define TVSEL_MOVESPLAY    0x1
#define TVSEL_NORECUE      0x2
#define TVSEL_SNAP         0x8
#define TVSEL_EXTEND       0x10
#define TVSEL_LOOPFOLLOWS  0x20
#define TVSEL_NOHISTORY    0x40
#define TVSEL_COMMITONLY   0x80

/* Invalidation flags (TrackView_Invalidate). */
#define TVI_ALL            0x7FFF
#define TVI_MARKERS        0x1
#define TVI_PANE5          0x2
#define TVI_RULER          0x4
#define TVI_PANE7          0x8
#define TVI_TIMEBOXES      0x400
#define TVI_PANE9          0x800
#define TVI_HEADERS        0x1000
#define TVI_VBAR           0x2000
#define TVI_HBAR           0x4000
#define TVI_NODATA         0x8000
#define TVI_UPDATENOW      0x100000

/* Pane messages. */
#define TVPM_CONTEXTMENU   0x7B
#define TVPM_CARETSIZE     0x401
#define TVPM_CARETPOS      0x402
#define TVPM_FOCUS         0x403
#define TVPM_AUTOSCROLL    0x404

/* Pane slots with a fixed use. */
#define TVPANE_DATA        0
#define TVPANE_HEADERS     1
#define TVPANE_HSCROLL     2
#define TVPANE_VSCROLL     3
#define TVPANE_RULER       6
#define TVPANE_TIMEBAR     8

#define TVPANEF_FOCUSABLE  0x8000000

/* Time ruler pane flags. */
#define TVRULER_INVERTSEL  0x1
#define TVRULER_TOP        0x2
#define TVRULER_SAMPLES    0x4
#define TVRULER_LOOPBITS   0xF0000000

/* Scroll-bar pane flags: bits 0-2 the corner box's kind (1 size grip,
 * 3 switches to the Zoom tool, 4 a button with triangles); 0x40 zoom
 * changes only the level (vertical: zoom disabled); 0x80 no thumb edges. */
#define TVBAR_KINDMASK     0x7
#define TVBAR_LEVELONLY    0x40
#define TVBAR_NOEDGES      0x80

/* Auto-scroll flags. */
#define TVAS_HORZ          0x1
#define TVAS_ROWS          0x2
#define TVAS_UPDATE        0x8
#define TVAS_REVERSE       0x10
#define TVAS_PASTEND       0x20     /* asked: may scroll beyond the project end */
#define TVAS_FAST          0x20     /* kept: the slower mode a right click toggles */
#define TVAS_BEYOND        0x40
#define TVAS_RUNNING       0x80

/* Time-bar hit codes (with the pane id 0x80000). */
#define TVBAR_BOX1         0x1
#define TVBAR_BOX2         0x2
#define TVBAR_BOX3         0x3
#define TVBAR_SEPARATOR    0x7F
#define TVBAR_BUTTON       0x80

#define TV_NOPLAYCURSOR    (-0x7FFF)

typedef struct tTRACKVIEW tTRACKVIEW;
typedef struct tTVPANE tTVPANE;

/* Draws (mode 1) or erases (mode 0) a highlighted rectangle. */
typedef void (*TVHOTDRAWPROC)(tTRACKVIEW* view, HDC dc, const RECT* rect, int mode);

/* One button of the time-field bar. */
#define TVBTN_CHECKED      0x1
#define TVBTN_PRESSED      0x2
#define TVBTN_ENABLED      0x4
#define TVBTN_HIDDEN       0x8
#define TVBTNS_SEPARATOR   0x1
#define TVBTNS_CHECK       0x2
#define TVBTNS_REPEAT      0x80
typedef struct tTVBARBUTTON {
    RECT rect;
    LONG image;
    LONG command;
    BYTE state;
    BYTE style;
} tTVBARBUTTON;

/* The time-field bar: three boxes (start or cursor, end, length) and up to
 * sixteen buttons. */
typedef struct tTVTIMEBAR {
    RECT boxes[3];
    LONG barKind;
    LONG buttonCount;
    tTVBARBUTTON buttons[16];
    RECT hotButtonRect;
    DWORD pressedPart;
    HIMAGELIST images[3];       /* normal, hot, disabled (null: none) */
    LONG glyphWidth, glyphHeight;
    BOOL hotEdge;               /* hot buttons get a raised edge */
} tTVTIMEBAR;

/* The parts along a scroll bar (offsets from the pane's start along it). */
typedef struct tTVSCROLLBAR {
    LONG arrowEnd;              /* end of the first arrow */
    LONG trackEnd;              /* end of the track (start of the second arrow) */
    LONG zoomIn, zoomHandle, zoomOut, corner; /* starts of the zoom parts and the corner box; -1 absent */
    LONG barEnd;
    RECT thumb;                 /* as last computed */
    LONG trackLength;           /* usable track length in pixels */
    DWORD pressedPart;
    LONG handleBase;            /* zoom-handle drag: the press offset less the level's */
} tTVSCROLLBAR;

typedef struct tTVPANECLASS {
    BOOL (*Create)(tTRACKVIEW* view, tTVPANE* pane, int mode);
    void (*Layout)(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining);
    DWORD (*HitTest)(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
    LRESULT (*Message)(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
    void (*Paint)(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip);
    UINT (*Cursor)(tTRACKVIEW* view, tTVPANE* pane, DWORD hitCode);
    void (*ToolActivate)(tTRACKVIEW* view, tTVPANE* pane, int phase, int tool);
    LRESULT (*Focus)(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
    void (*Help)(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
} tTVPANECLASS;

struct tTVPANE {
    const tTVPANECLASS* paneClass;
    DWORD paneFlags;
    RECT paneRect;
    LONG paneWidth, paneHeight;
    DWORD paneId;
    LONG data[12];
};

typedef struct tTVHOSTCALLBACKS {
    void (*Play)(tTRACKVIEW* view, int fromStart);
    BOOL (*Stop)(tTRACKVIEW* view, int park);
    void (*Recue)(tTRACKVIEW* view, NANOTIME time);
    void (*ScrubStart)(tTRACKVIEW* view, int forward);
    void (*ScrubStop)(tTRACKVIEW* view);
    void (*PlayStateChanged)(tTRACKVIEW* view, int started);
    NANOTIME (*GetPlayPosition)(tTRACKVIEW* view);
    void (*Record)(tTRACKVIEW* view, int argument);
} tTVHOSTCALLBACKS;

typedef struct tTVOWNEROPS {
    LRESULT (*Help)(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT (*Command)(tTRACKVIEW* view, WPARAM wParam, LPARAM lParam);
    LRESULT (*Notify)(tTRACKVIEW* view, WPARAM wParam, LPARAM lParam);
    LRESULT (*EditMessage)(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT (*ColorChange)(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT (*Palette)(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT (*OwnerDraw)(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
    void (*SelectionChanged)(tTRACKVIEW* view, DWORD flags);
    void (*LoopChanged)(tTRACKVIEW* view, int toggled);
    void (*TimeToText)(tTRACKVIEW* view, NANOTIME time, LPSTR text);
    void (*AdjustView)(tTRACKVIEW* view, NANOTIME* left, NANOTIME* span);
    void (*AdjustSelection)(tTRACKVIEW* view, NANOTIME* anchor, NANOTIME* length);
} tTVOWNEROPS;

typedef struct tTVSELHISTORY {
    NANOTIME anchor[5];
    NANOTIME length[5];
    LONG readIndex, count, pending, writeIndex;
} tTVSELHISTORY;

struct tTRACKVIEW {
    HWND hwnd;
    HFONT font;
    void* owner;
    LONG clientWidth, clientHeight;
    DWORD flags;
    _yqposfmt timeFormat;
    tTVPANE* panes[TV_PANES];
    LONG dragStartX, dragStartY;
    NANOTIME dragAnchorTime;
    LONG dragMode;
    LONG lastMouseX, lastMouseY;
    LONG dragThresholdX, dragThresholdY;
    DWORD autoScrollFlags;
    DWORD autoScrollLastTick, autoScrollLastVTick;
    LONG autoScrollSpeed, autoScrollVRate;
    RECT autoScrollRect;
    DWORD hitCode;
    LONG hitX, hitY;
    void (*timerCallback)(tTRACKVIEW* view);
    UINT_PTR timerId;
    NANOTIME snapTolerance;
    NANOTIME dragLimits[4];
    double gridStep;
    double gridInterval;
    NANOTIME gridSetting;       /* the grid setting the owner chose */
    DWORD hotHitCode;
    RECT hotRect;
    const RECT* hotClip;
    TVHOTDRAWPROC hotDraw;
    HWND tooltip;
    TOOLINFOA toolInfo;
    char tipText[60];
    DWORD menuHitCode, menuFlags;
    POINT menuPoint;
    tTVPANE pane1;
    HWND pane1Window;
    tTVTIMEBAR timeBar;
    void* ownerData;
    tTVPANE pane2;              /* horizontal scroll bar */
    NANOTIME projectLength;
    LONG zoomLevel, zoomLevelMax;
    tTVSCROLLBAR hBar;
    tTVPANE pane3;              /* vertical scroll bar */
    LONG contentHeight, vZoomLevel, vZoomLevelMax, vZoomDefault;
    tTVSCROLLBAR vBar;
    tTVPANE slots[12];          /* panes 4..15 */
    const tTVHOSTCALLBACKS* host;
    const tTVOWNEROPS* ownerOps;
    tTVPANE dataPane;
    RECT dataRect;
    LONG dataWidth, dataHeight;
    LONG editTool;
    const tTVPANECLASS* toolClasses[4];
    LONG toolBeforeZoom;
    RECT clientRect, layoutRect;
    LONG scrollPhase;
    LONG caretWidth, caretHeight;
    LONG focusPane;
    LONG playCursorX;
    LONG pageFollowOffset;
    NANOTIME playPosition;
    NANOTIME savedLeftTime, savedCursor;
    BOOL followPlayback;        /* the view scrolls during playback (owner's option; 1 at init) */
    NANOTIME loopStart, loopLength;
    NANOTIME savedLoop[2];
    NANOTIME selAnchor, selLength;
    LONG selPixelX, selPixelWidth;
    NANOTIME leftTime, viewSpan;
    LONG scaleWidth, rightMargin;
    double timePerPixel;
    LONG vScroll, vSpan, vScaleHeight, bottomMargin;
    double vUnitsPerPixel;
    LONG firstRow, topRowHeight;
    struct YQPROJECT* project;
    tTVSELHISTORY selHistory;
    LONG historyPending;
    HDC tempDC;                 /* the paint pass's buffer, kept until the size changes */
    HBITMAP tempBitmap, tempOldBitmap;
    LONG tempWidth, tempHeight;
    HDC backBuffer;
    HBITMAP backBufferBitmap, backBufferOldBitmap;
    LONG backBufferWidth, backBufferHeight, backBufferMode;
    LONG scrolledSincePaint;
    /* What the event painters keep in the view (talun/eventpaint.h). */
    struct tEVENTPAINTLIST* paintList;  /* built by every paint, freed with the data pane */
    LONG rowEnd;                        /* the row after the last one the owner shows */
    struct YQTRACKEVENT* hotEvent;      /* the event under the mouse */
    HYQLIST selectedEvents;             /* the owner's selected events, or null */
    RECT backBufferValidRect;           /* the part of the back buffer the layers were painted into */
    LONG trackColorCount;               /* colours the owner's tracks cycle through (0: one) */
    tENVEDITCONTEXT envEditContext; /* the editing context of the envelope lanes drawn in the view */
};


/* Record, class and window. */
void     TrackView_Init(tTRACKVIEW* view, void* ownerFrame);
ATOM     TrackView_RegisterClass(HINSTANCE instance);
BOOL     TrackView_FreeClassResources(HINSTANCE instance);
LRESULT CALLBACK TrackView_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT  TrackView_HandleMessage(tTRACKVIEW* view, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void     TrackView_Layout(tTRACKVIEW* view, int width, int height);
void     TrackView_Relayout(tTRACKVIEW* view);
DWORD    TrackView_HitTestPoint(tTRACKVIEW* view, int x, int y);
void     TrackView_UpdateHitTest(tTRACKVIEW* view, int x, int y);
void     TrackView_InvalidateHitTest(tTRACKVIEW* view);
void     TrackView_SetTimer(tTRACKVIEW* view, void (*routine)(tTRACKVIEW* view));
void     TrackView_KillTimer(tTRACKVIEW* view);
extern const tTVPANECLASS TrackView_EmptyPaneClass;
extern const tTVPANECLASS TimeRuler_PaneClass;
extern const tTVPANECLASS HScrollBar_PaneClass;
extern const tTVPANECLASS VScrollBar_PaneClass;
/* Embedded mode: an owner whose window's messages all go to the view
 * starts its record with this header. */
typedef struct tTVEMBEDOWNER {
    HWND hwnd;
    tTRACKVIEW* view;
} tTVEMBEDOWNER;
void     TrackView_ShowContextMenu(tTRACKVIEW* view, int x, int y, DWORD hitCode, BOOL byMouse);

/* Selection, cursor and loop region. */
void     TrackView_SetSelection(tTRACKVIEW* view, NANOTIME anchor, NANOTIME length, DWORD flags);
void     TrackView_SetCursor(tTRACKVIEW* view, NANOTIME time, DWORD flags);
void     TrackView_MoveCursor(tTRACKVIEW* view, NANOTIME time, DWORD flags);
void     TrackView_SelectRange(tTRACKVIEW* view, NANOTIME anchor, NANOTIME length);
void     TrackView_SelectRangeFromEnd(tTRACKVIEW* view, NANOTIME start, NANOTIME length);
void     TrackView_CollapseSelection(tTRACKVIEW* view);
void     TrackView_SwapSelectionEnds(tTRACKVIEW* view);
void     TrackView_StepCursor(tTRACKVIEW* view, int step, BOOL extend, BOOL movesPlayback);
void     TrackView_MoveToEdge(tTRACKVIEW* view, BOOL towardsStart, BOOL ctrl, BOOL shift);
NANOTIME TrackView_GetCursorTime(tTRACKVIEW* view);
NANOTIME TrackView_GetPlayOrCursorTime(tTRACKVIEW* view, LPSTR text);
void     TrackView_GetSelectionRaw(tTRACKVIEW* view, NANOTIME* anchor, NANOTIME* length);
NANOTIME* TrackView_GetSelectionRange(tTRACKVIEW* view, NANOTIME* start, NANOTIME* length);
void     TrackView_SetLoopRegion(tTRACKVIEW* view, NANOTIME start, NANOTIME length);
void     TrackView_ToggleLoop(tTRACKVIEW* view);
BOOL     TrackView_IsLoopOn(tTRACKVIEW* view);
void     TrackView_PrevSelection(tTRACKVIEW* view);
void     TrackView_ClearSelectionHistory(tTRACKVIEW* view);
double   TrackView_GetGridStep(tTRACKVIEW* view, NANOTIME gridSetting);

/* The time-selection drag (drag modes 16 pressed, 17 selecting). */
LRESULT  TimeRuler_SelectMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
void     TimeRuler_BeginSelect(tTRACKVIEW* view, DWORD keyState, int x, int y, DWORD hitCode);
void     TimeRuler_DragSelect(tTRACKVIEW* view, tTVPANE* pane, DWORD keyState, int x, int y);
void     TimeRuler_EndSelect(tTRACKVIEW* view, tTVPANE* pane, int x, int y, BOOL cancel);
void     TrackView_BeginDragSelect(tTRACKVIEW* view, BOOL byMarkers, int x, DWORD hitCode);
void     TrackView_DragSelectTo(tTRACKVIEW* view, int x, int y, BOOL final);
void     TrackView_EndDragSelect(tTRACKVIEW* view, int x, int y);

/* Zoom and scrolling. */
LONG     TrackView_TimeToX(const tTRACKVIEW* view, NANOTIME time);
LONG     TrackView_TimeToXAfter(const tTRACKVIEW* view, NANOTIME upper);
NANOTIME TrackView_XToTime(const tTRACKVIEW* view, LONG x);
NANOTIME TrackView_ZoomLevelToSpan(const tTRACKVIEW* view, LONG level);
LONG     TrackView_SpanToZoomLevel(const tTRACKVIEW* view, NANOTIME span);
void     TrackView_ScrollTo(tTRACKVIEW* view, NANOTIME left, NANOTIME span, DWORD mode);
BOOL     TrackView_EnsureTimeVisible(tTRACKVIEW* view, NANOTIME deltaTime, LONG deltaY);
void     TrackView_ScrollToCursor(tTRACKVIEW* view, int mode);
void     TrackView_RevealCursor(tTRACKVIEW* view, BOOL centre);
BOOL     TrackView_ZoomStep(tTRACKVIEW* view, LONG horizontalStep, LONG verticalStep);
void     TrackView_KeyZoom(tTRACKVIEW* view, BOOL zoomIn, BOOL ctrl);
BOOL     TrackView_CenterSelection(tTRACKVIEW* view);
void     TrackView_SetProjectLength(tTRACKVIEW* view, NANOTIME length);
void     TrackView_SetContentHeight(tTRACKVIEW* view, LONG height);
void     TrackView_SetVerticalScroll(tTRACKVIEW* view, LONG offset, LONG span, DWORD flags);
LONG     TrackView_VLevelToSpan(const tTRACKVIEW* view, LONG level);
LONG     TrackView_VSpanToLevel(const tTRACKVIEW* view, LONG span);
BOOL     TrackView_EnsureTrackVisible(tTRACKVIEW* view, LONG row, BOOL duringDrag);
/* Edge auto-scroll during a drag: margins widen the rectangle (left, top,
 * right, bottom); the tick runs from the loops' message filter. */
void     TrackView_AutoScrollCheck(tTRACKVIEW* view, int x, int y, const RECT* rect, const RECT* margins, DWORD flags);
void     TrackView_StopAutoScroll(tTRACKVIEW* view);
/* One idle step of the auto-scroll at time now (ms) with the mouse at a
 * client point; FALSE when it stopped. */
BOOL     TrackView_AutoScrollStep(tTRACKVIEW* view, DWORD now, POINT mouse);
/* The shared zoom-button glyphs. */
BOOL     TrackView_CreateGlyphs(void);
void     TrackView_FreeGlyphs(void);
HDC      TrackView_GetGlyphs(void);

/* Painting and the play display. */
BOOL     TrackView_Invalidate(tTRACKVIEW* view, DWORD flags);
void     TrackView_InvalidateRelayout(tTRACKVIEW* view, BOOL now);
void     TrackView_Paint(tTRACKVIEW* view, HDC dc, const RECT* clip, BOOL useTempBuffer);
void     TrackView_FreeTempBuffer(tTRACKVIEW* view);
void     TrackView_ComputeSelectionPixels(tTRACKVIEW* view);
void     TrackView_Freeze(tTRACKVIEW* view);
void     TrackView_Unfreeze(tTRACKVIEW* view);
void     TrackView_PlayStarted(tTRACKVIEW* view, NANOTIME startTime);
void     TrackView_PlayStopped(tTRACKVIEW* view);
void     TrackView_ShowPlayPosition(tTRACKVIEW* view, NANOTIME time);
BOOL     TrackView_IsPlaying(tTRACKVIEW* view);
void     TrackView_FollowPlayCursor(tTRACKVIEW* view);
void     TrackView_HostPlay(tTRACKVIEW* view, int fromStart);
BOOL     TrackView_HostStop(tTRACKVIEW* view, int park);
void     TrackView_HostTogglePlay(tTRACKVIEW* view, int fromStart);
void     TrackView_HostRecord(tTRACKVIEW* view, int argument);

/* Time ruler. */
double   TimeRuler_TickStep(const _yqposfmt* format, double minimumStep, BOOL* coarse, LONG* subdivisions);
void     TimeRuler_MinorSpacing(double stepPixels, LONG* subdivisions, double* spacing);
LRESULT  TimeRuler_FormatCommand(tTRACKVIEW* view, tTVPANE* pane, UINT command);
void     TimeRuler_SetTimeAtCursor(tTRACKVIEW* view, tTVPANE* pane);
/* Sets the offset so that the cursor reads as the text; TRUE when it changed. */
BOOL     TimeRuler_ApplyOffsetText(tTRACKVIEW* view, LPCSTR text);
void     TimeRuler_FormatLabel(tTRACKVIEW* view, LPSTR text, NANOTIME time, BOOL coarse);
void     TimeRuler_FormatSampleLabel(tTRACKVIEW* view, LPSTR text, NANOTIME samples, BOOL coarse);
/* The ruler's major step for the view's zoom (time units). */
double   TimeRuler_ViewStep(tTRACKVIEW* view, HDC dc, BOOL* coarse, LONG* subdivisions);
void     TimeRuler_DrawTickLines(tTRACKVIEW* view, HDC dc, const RECT* rect);
/* The grid lines into the data area (the ruler's tick lines with grid
 * setting 0), as the data painters draw them over the backgrounds. */
void     TrackView_DrawGridLines(tTRACKVIEW* view, HDC dc, const RECT* rect);
#define  TVGRID_DOTTED     0x1
#define  TVGRID_SHOWN      0x2
/* The grid-line options the ruler's lines share with the grid (settings). */
DWORD    TrackView_GridLineOptions(void);

/* The envelope label ruler (the Trimmer's pane 9) and its one mode. */
extern const tTVPANECLASS LabelRuler_PaneClass;
void     LabelRuler_SetDbMode(BOOL db);
/* Full scale in pixels from a lane's centre at a vertical zoom level, and
 * the division count for a text height. */
LONG     LabelRuler_FullScale(LONG laneHeight, LONG level);
LONG     LabelRuler_Divisions(LONG fullScale, LONG textHeight);
/* The label of a percentage in the current mode. */
void     LabelRuler_FormatLabel(LONG percent, BOOL db, LPSTR text, int size);

/* The time-field bar (pane 8) and its position box. */
extern const tTVPANECLASS TimeBar_PaneClass;
extern const tTVPANECLASS TimeBar_TrimmerPaneClass;
void     TrackView_LayoutTimeFields(tTRACKVIEW* view, tTVPANE* pane);
void     TrackView_DrawPositionBox(tTRACKVIEW* view, HDC dc);
/* The text a box (1..3) shows now. */
void     TrackView_GetPositionBoxText(tTRACKVIEW* view, int box, LPSTR text, int size);
void     TrackView_ApplyTimeFieldColors(tTRACKVIEW* view, tTVPANE* pane);
LRESULT  TimeBar_Command(tTRACKVIEW* view, tTVPANE* pane, UINT command);
/* Edits box 1..3 in place; TRUE when the selection changed. */
BOOL     TimeBar_EditTime(tTRACKVIEW* view, int box);
/* Applies a typed text to a box as editing does; TRUE when it changed. */
BOOL     TimeBar_ApplyText(tTRACKVIEW* view, int box, LPCSTR text);

/* Keyboard, caret and focus. */
LRESULT  TrackView_OnKey(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
BOOL     TrackView_HideCaret(tTRACKVIEW* view);
void     TrackView_CreateCaret(tTRACKVIEW* view);
void     TrackView_UpdateCaret(tTRACKVIEW* view);
void     TrackView_EnableCaret(tTRACKVIEW* view);
void     TrackView_SetFocusPane(tTRACKVIEW* view, LONG index);
void     TrackView_FocusPane(tTRACKVIEW* view, LONG index);
/* Tooltip, hot rectangle, mouse cursor and help. */
void     TrackView_CreateTooltip(tTRACKVIEW* view);
void     TrackView_UpdateTooltip(tTRACKVIEW* view);
/* A pane's HitTest asks for a tooltip with this text. */
void     TrackView_WantTip(tTRACKVIEW* view, LPCSTR text);
void     TrackView_WantTipString(tTRACKVIEW* view, UINT stringId);
void     TrackView_SetHotRect(tTRACKVIEW* view, const RECT* rect, DWORD hitCode, TVHOTDRAWPROC draw, const RECT* clip);
BOOL     TrackView_OnSetCursor(tTRACKVIEW* view, HWND window, UINT hitTest);
DWORD    TrackView_RefreshHitTest(tTRACKVIEW* view);
void     TrackView_PaneHelp(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
/* Edit tools: 0 Normal, 1 Envelope, 2 Selection, 3 Zoom. */
void     TrackView_SetEditTool(tTRACKVIEW* view, LONG tool);
LONG     TrackView_GetEditTool(tTRACKVIEW* view);



#endif
