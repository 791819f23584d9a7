/* talun/trackview.h - the track view: a timeline control for any owner.
 *
 * One record, tTRACKVIEW, holds what one timeline display shows (the time
 * range, the edit cursor and selection, the loop region, the play cursor,
 * zoom and scroll) and sixteen rectangular panes that share its window.
 * The view knows nothing of projects, tracks or events: its owner embeds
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

#define TRACKVIEW_CLASSNAME "HalvornOstrel_TrackView"
#define TV_PANES 16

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

#define TV_NOPLAYCURSOR    (-0x7FFF)

typedef struct tTRACKVIEW tTRACKVIEW;
typedef struct tTVPANE tTVPANE;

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
    HWND tooltip;
    char tipText[60];
    DWORD menuHitCode, menuFlags;
    POINT menuPoint;
    tTVPANE pane1;
    HWND pane1Window;
    void* ownerData;
    tTVPANE pane2;              /* horizontal scroll bar */
    NANOTIME projectLength;
    LONG zoomLevel, zoomLevelMax;
    tTVPANE pane3;              /* vertical scroll bar */
    LONG contentHeight, vZoomLevel, vZoomLevelMax, vZoomDefault;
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

/* Keyboard, caret and focus. */
LRESULT  TrackView_OnKey(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
BOOL     TrackView_HideCaret(tTRACKVIEW* view);
void     TrackView_CreateCaret(tTRACKVIEW* view);
void     TrackView_UpdateCaret(tTRACKVIEW* view);
void     TrackView_EnableCaret(tTRACKVIEW* view);
void     TrackView_SetFocusPane(tTRACKVIEW* view, LONG index);
LONG     TrackView_GetFocusPane(tTRACKVIEW* view);
/* Edit tools: 0 Normal, 1 Envelope, 2 Selection, 3 Zoom. */
void     TrackView_SetEditTool(tTRACKVIEW* view, LONG tool);
LONG     TrackView_GetEditTool(tTRACKVIEW* view);



#endif
