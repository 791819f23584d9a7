/* talunk/pan.h - the kernel's surround pan pad, as the window class
 * "YqKrn_Pan_Class" and as a windowless instance.
 *
 * One source on a square pad (x -1 left .. +1 right, y -1 front .. +1 rear)
 * among up to eight speakers; zones restrict the sound to a side or a
 * corner.  Every change is reported through the scroll procedure, the
 * window's by WM_NOTIFY YQCN_SCROLL with one value per present speaker. */
#ifndef TALUNK_PAN_H
#define TALUNK_PAN_H
#include "controls.h"
#include <commctrl.h>

/* Speaker bits, in the order of every mask and of the value slots. */
#define YQPAN_FRONTLEFT  0x01
#define YQPAN_FRONT      0x02
#define YQPAN_FRONTRIGHT 0x04
#define YQPAN_RIGHT      0x08
#define YQPAN_REARRIGHT  0x10
#define YQPAN_REAR       0x20
#define YQPAN_REARLEFT   0x40
#define YQPAN_LEFT       0x80

/* Style bits. */
#define YQPS_SWAPBANDS  0x0001 /* inner and outer bands exchange roles */
#define YQPS_TABSPEAKERS 0x0002 /* Tab, Shift+Tab and Space walk the speakers */
#define YQPS_NOTOOLTIP  0x0008 /* no tooltip while dragging */
#define YQPS_FRAME      0x0010 /* sunken frame of 3 pixels */

/* Keyboard step codes besides the scroll codes. */
#define YQPAN_STEPLEFT   10
#define YQPAN_STEPFRONT  11
#define YQPAN_STEPRIGHT  12
#define YQPAN_STEPREAR   13
#define YQPAN_PAGEFRONT  14
#define YQPAN_PAGEREAR   15
#define YQPAN_PAGELEFT   16
#define YQPAN_PAGERIGHT  17

/* Private messages. */
#define YQPM_GETVALUES   0x600 /* high word of wParam n (1-8): slot n-1; 0: copy all to lParam */
#define YQPM_GETSTATE    0x601
#define YQPM_SETSTATE    0x602
#define YQPM_GETMUTES    0x603
#define YQPM_SETMUTES    0x604
#define YQPM_GETPRESENT  0x605
#define YQPM_SETPRESENT  0x606
#define YQPM_GETTEXT     0x607 /* lParam: a buffer of 64 characters */
#define YQPM_GETTOGGLES  0x608
#define YQPM_SETTOGGLES  0x609
#define YQPM_GETPOSITION 0x60A
#define YQPM_SETPOSITION 0x60B
#define YQPM_SETSKIN     0x60C

typedef struct tPANSTATE {
    double x, y;
    DWORD zone, userMutes, present, zoneToggles;
} tPANSTATE;

typedef struct tPANPOSITION {
    double x, y;
    DWORD zone, sounding;
} tPANPOSITION;

typedef struct tPANSKIN {
    const BITMAPINFO* background;
    const void* bits;
    HIMAGELIST images; /* the caller's: 0 puck, 1 its focus shape, 2i+2 silent, 2i+3 sounding */
    int outerBand, innerBand, puckWidth, puckHeight;
    DWORD lines, frame; /* bit 0: draw the band lines, the frame over the skin */
} tPANSKIN;

YQEXPORT int YQAPI PanInst_GetSize(void);
YQEXPORT void YQAPI PanInst_GetMinSize(void* inst, SIZE* size);
YQEXPORT BOOL YQAPI PanInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id, tSCROLLPROC proc,
                                LONG_PTR callerWord);
YQEXPORT void YQAPI PanInst_Deinit(void* inst);
YQEXPORT void YQAPI PanInst_SetId(void* inst, int id);
YQEXPORT void YQAPI PanInst_SetOwnerHwnd(void* inst, HWND window);
YQEXPORT void YQAPI PanInst_Draw(void* inst, HDC dc);
YQEXPORT void YQAPI PanInst_Move(void* inst, const RECT* rect);
YQEXPORT LRESULT YQAPI PanInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam);

#endif
