/* talun/timedisplay.h - the time display: one time in large digits (the
 * play position or the cursor in the program's time format, or the MIDI
 * time code in or out, or the MIDI clock out) with a small title and a
 * synchronisation status line for the MIDI modes.  It is pane 95 of the
 * main frame, whose record lives for the whole run; the pane docks into
 * the docker, floats, and docks into the frame's band.
 *
 * Settings: 10236 mode, 10199 width in characters (4 to 20), 10197 lazy
 * paint, 10198 off-screen paint, 10133 and 10141 text and background
 * colours (bit 0x04000000: a system colour index), 10066 the font; binary
 * setting 3000 the pane's placement, 3001 the colour dialog's 16 custom
 * colours.
 *
 * Threads: UI thread only.
 */
#ifndef TALUN_TIMEDISPLAY_H
#define TALUN_TIMEDISPLAY_H

#include "talun/shellheader.h"

#include <windows.h>
#include "talunk/timeformat.h"
#include "talun/docpane.h"

#define TIMEDISPLAY_PLACEMENTSETTING 3000
#define TIMEDISPLAY_COLOURSSETTING   3001
#define TIMEDISPLAY_SYSCOLOR         0x04000000u

/* Modes. */
#define TDM_CURSOR    0 /* the time at the cursor (or play position) */
#define TDM_MTCIN     1
#define TDM_MTCOUT    2
#define TDM_CLOCKOUT  3

/* Commands of its context menu (menu 131). */
#define TD_CMD_MODEFIRST       40350
#define TD_CMD_MODELAST        40353
#define TD_CMD_DEFAULTTEXT     50360
#define TD_CMD_CUSTOMTEXT      50361
#define TD_CMD_DEFAULTBACK     50362
#define TD_CMD_CUSTOMBACK      50363

typedef struct tTIMEDISPLAY {
    LONG    mode;
    HDC     hdcMemory;
    HBITMAP hbmBack;
    HFONT   hfont;
    RECT    rcArea;
    LONG    xAnchor, yAnchor;
    DWORD   dwStatus;       /* the transport's state word at the last refresh */
    LONG    fTextFresh;
    char    szText[32];
    char    szTitle[32];
    char    szStatus[64];
    LONG    cchText;
    LONG    cchMinimum;
} tTIMEDISPLAY;

/* close and createOnly both: tear-down.  Otherwise makes the record when
 * missing (createOnly stops there); then creates the window, closes it
 * (close) or brings it forward.  1, or 0 when the record cannot be made. */
BOOL    TimeDisplay_Toggle(HWND frame, BOOL close, BOOL createOnly);
/* The record, or null before the frame made it. */
tDOCPANE* TimeDisplay_GetPane(void);
/* Creates the window floating over a screen rectangle; with startDrag the
 * user's drag goes on as a move of the new window. */
HWND    TimeDisplay_ShowFloating(tDOCPANE* pane, const RECT* screen, BOOL startDrag);
void    TimeDisplay_SavePlacement(void);
/* For the frame's refresh bit 0x800000: text, width and layout again. */
void    TimeDisplay_Refresh(tDOCPANE* pane);
void    TimeDisplay_Layout(tDOCPANE* pane, const RECT* rect);
void    TimeDisplay_Paint(tDOCPANE* pane, HDC dc, const RECT* rect);
void    TimeDisplay_SetMode(tDOCPANE* pane, LONG mode);
void    TimeDisplay_ShowMenu(tDOCPANE* pane, int x, int y);
/* The program's current time format: the main view's, as the frame's
 * refresh last took it. */
const _yqposfmt* TimeDisplay_GetTimeFormat(void);
/* Registers (or withdraws) the display's services: the transport's and
 * the timeline's updates reach it. */
void    TimeDisplay_Install(BOOL on);
/* The text a mode shows now (for the tests of the MIDI formats). */
void    TimeDisplay_ComputeText(tDOCPANE* pane, LPSTR text, int size);

#endif
