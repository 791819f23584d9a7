/* talunk/meter.h - the kernel's level meter, as the window class
 * "YqKrn_Meter_Class" (and "YqCtlLib_Meter_Class" for plug-ins) and as a
 * windowless instance that a host draws.
 *
 * The meter shows the last levels it was given (no ballistics of its own),
 * peak and valley hold lines, an optional dB scale and a label band per
 * channel that shows the highest level since the last reset ("Clip" when it
 * clipped).  Levels are integers on 0..R (R 32768 at first) or 32-bit
 * floats (bit 16 of 0x60D's wParam). */
#ifndef TALUNK_METER_H
#define TALUNK_METER_H
#include "controls.h"

/* Style bits. */
#define YQMS_VERTICAL     0x0001 /* vertical bars, label band on top */
#define YQMS_REDUCTION    0x0002 /* lit from full scale down to the level */
#define YQMS_MENU         0x0004 /* context menu; takes mouse hits */
#define YQMS_LABELTEXT    0x0008 /* the band shows the held maximum as text */
#define YQMS_LABELS       0x0010 /* label band; a click on it resets the clip memory */
#define YQMS_SHAREDBITMAP 0x0020
#define YQMS_WIDEGAP      0x0040
#define YQMS_GAP          0x0080 /* gap between channels */
#define YQMS_FARLABELS    0x0100
#define YQMS_HOLDVALLEYS  0x0400
#define YQMS_HOLDPEAKS    0x0800
#define YQMS_SCALELABELS  0x1000 /* with YQMS_DBSCALE */
#define YQMS_DBSCALE      0x2000
#define YQMS_GRADIENT     0x4000
#define YQMS_AUTOSHAPE    0x8000
#define YQMS_PLAINLABELS  0x10000
#define YQMS_TALLBAND     0x20000
#define YQMS_ONELABEL     0x40000

/* Private messages (the low word of wParam nonzero: update at once). */
#define YQMM_REBUILD     0x601
#define YQMM_GETLEVELS   0x60A /* high word n: copy n levels to lParam */
#define YQMM_GETRANGE    0x60B
#define YQMM_SETLEVELS   0x60C /* high word n, lParam an array; 0: lParam is channel 0's level */
#define YQMM_SETRANGE    0x60D /* bit 16 of wParam: float levels */
#define YQMM_GETFLOOR    0x60E
#define YQMM_SETFLOOR    0x60F
#define YQMM_GETSTYLE    0x610
#define YQMM_SETSTYLE    0x611 /* low word of wParam: bits; lParam nonzero sets, 0 clears */
#define YQMM_GETCHANNELS 0x612
#define YQMM_SETCHANNELS 0x613
#define YQMM_GETFORMAT   0x614
#define YQMM_SETFORMAT   0x615
#define YQMM_GETMAXIMA   0x616
#define YQMM_SETMAXIMA   0x617
#define YQMM_LABELWIDTH  0x618

/* lParam of WM_NOTIFY YQCN_MENUHELP. */
typedef struct YQMETERMENUHELP {
    NMHDR hdr;
    HMENU menu;
    UINT command;
    UINT flags;
    LPCSTR text;
} YQMETERMENUHELP;

/* Paints the background the labels are drawn on: the instance, the DC of
 * the meter's bitmap, the band in it, 1 and the caller's data. */
typedef void (WINAPI* YQMETERLABELPROC)(void* meter, HDC dc, const RECT* band, int one, LPARAM data);

YQEXPORT int YQAPI MeterInst_GetSize(void);
/* The rectangle stays empty until MeterInst_Move places it. */
YQEXPORT BOOL YQAPI MeterInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id);
YQEXPORT void YQAPI MeterInst_Deinit(void* inst);
YQEXPORT void YQAPI MeterInst_SetOwnerHwnd(void* inst, HWND window);
YQEXPORT void YQAPI MeterInst_Draw(void* inst, HDC dc, YQMETERLABELPROC labelBackground, LPARAM data);
YQEXPORT void YQAPI MeterInst_Move(void* inst, const RECT* rect);
YQEXPORT LRESULT YQAPI MeterInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam);

#endif
