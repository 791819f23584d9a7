/* talun/framerecord.h - the main frame's record: its windows, its layout
 * values, its pane lists and its splitter drag, with the frame's window
 * classes, private messages and settings.  The shell owns the frame
 * (talun/mainframe.h); the pane record beneath the views (talun/docpane.h)
 * keeps the frame's pane lists in it.
 *
 * Threads: UI thread only. */
#ifndef TALUN_FRAMERECORD_H
#define TALUN_FRAMERECORD_H

#include <windows.h>
#include "talunk/list.h"

#define TALUN_FRAME_CLASS "Talun.Class.Frame"
#define TALUN_DOC_CLASS   "Talun.Class.Doc"

#define UM_POSTSTART      0x600
#define UM_APPACTIVATED   0x601
#define UM_RECORDFILESCLOSE 0x61A

/* State flags of the frame record. */
#define MFS_CLOSING       0x2
#define MFS_NOMEDIACHECK  0x4

/* Settings of the frame. */
#define YQSET_MAINPLACEMENT 100
#define YQSET_PANEPLACEMENT 101

typedef struct tMAINFRAME {
    HWND  hwnd;
    DWORD dwState;
    LONG  cxClient, cyClient;
    LONG  cxSplitter, cySplitter;
    HWND  hwndMainView;
    HWND  hwndFocusRestore;
    RECT  rcMainView;
    HWND  hwndDocker;
    void* pDockerPane;
    LONG  cxLeft, cyTopGap, cxRight;
    LONG  cyDocker, cyDockerRestore;
    LONG  xMainViewLeft, yMainViewTop, xMainViewRight, yDockerSplitter;
    LONG  cyBand;
    LONG  cyStatusBar;
    LONG  yStatusBar;
    void* apStandardPanes[7];
    void* apVideoPanes[2];
    void* pTracksPane;
    void* pTimeDisplay;
    HWND  hwndBusyOverlay;
    HWND  hwndTooltip;
    HWND  hwndStatusBar;
    void* pActivePane;
    HYQLIST hPanes;
    HYQLIST hDockedPanes;
    void* pDropTargetPane;
    LONG  fRefuseDrop;
    LONG  idDragSourcePane;
    /* The splitter drag: hit code (0 none, 1 left margin, 2 gap below the
     * band, 3 right margin, 4 docker splitter, 6 band area), press point,
     * grip offset, phase (0 idle, 1 pressed, 2 dragging), double-click, and
     * the five layout values when the drag began. */
    LONG  iSplitHit;
    POINT ptSplitPress;
    POINT ptSplitGrip;
    LONG  iSplitPhase;
    LONG  fSplitDoubleClick;
    LONG  cxLeftStart, cyTopGapStart, cxRightStart, cyDockerStart, cyDockerRestoreStart;
    LONG  fContextHelp, fContextHelpArmed;
    DWORD dwDeferredRefresh;
} tMAINFRAME;

#endif
