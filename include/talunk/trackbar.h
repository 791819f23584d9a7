/* talunk/trackbar.h - the kernel's one-value slider, as the window class
 * "YqKrn_Trackbar_Class" and as a windowless instance.
 *
 * The trackbar moves its thumb itself only while it is dragged; keys, page
 * presses and arrow buttons report a scroll code and the owner applies the
 * step (Trackbar_DefScrollProc).  A window reports by WM_HSCROLL (WM_VSCROLL
 * when vertical): the code in the low word of wParam, the position's low 16
 * bits in the high word, the trackbar in lParam.  Line and page codes run
 * toward the minimum for 0 and 2 (Left, Up, Page Up). */
#ifndef TALUNK_TRACKBAR_H
#define TALUNK_TRACKBAR_H
#include "controls.h"

/* Style bits. */
#define YQTBS_VERTICAL     0x0001 /* minimum at the bottom */
#define YQTBS_NOAUTOFINE   0x0004 /* no automatic fine drag */
#define YQTBS_NOFOCUS      0x0008 /* a click does not take the focus */
#define YQTBS_SMALLTHUMB   0x0010 /* thumb 8 pixels thick (else 10) */
#define YQTBS_TAPER        0x0080 /* taper scale */
#define YQTBS_GROOVE       0x0100 /* groove look (with 0x0200 clear) */
#define YQTBS_GRADIENT     0x0200 /* channel filled with a gradient */
#define YQTBS_NOBUTTONS    0x0400 /* no arrow buttons (with 0x0800 clear) */
#define YQTBS_TICKS        0x1000 /* any bit of 0xF000: tick marks */

/* Private messages besides controls.h's: 0x61E gets MAKELONG(track length,
 * channel left edge). */
#define YQTBM_GETTRACKINFO 0x61E

/* Notification procedure of an instance: record, id, caller word, code and
 * the position (codes 4 and 5; 0 otherwise). */
typedef void (WINAPI* tTRACKBARPROC)(void* trackbar, int id, LONG_PTR callerWord, int code, int position);

YQEXPORT int YQAPI TrackbarInst_GetSize(void);
YQEXPORT BOOL YQAPI TrackbarInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id,
                                     tTRACKBARPROC proc, LONG_PTR callerWord);
YQEXPORT void YQAPI TrackbarInst_SetId(void* inst, int id);
YQEXPORT void YQAPI TrackbarInst_Move(void* inst, const RECT* rect);
/* Keeps the caller's bitmap and mask; returns the previous bitmap. */
YQEXPORT HBITMAP YQAPI TrackbarInst_SetThumbBitmap(void* inst, HBITMAP bitmap, HBITMAP mask);
YQEXPORT RECT YQAPI TrackbarInst_GetThumbRect(void* inst);
/* Ticks, channel, thumb and buttons; no background. */
YQEXPORT void YQAPI TrackbarInst_Draw(void* inst, HDC dc);
YQEXPORT void YQAPI TrackbarInst_DrawThumb(void* inst, HDC dc);
/* Input and private messages; WM_ERASEBKGND paints the whole control into
 * the DC of wParam. */
YQEXPORT LRESULT YQAPI TrackbarInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam);
/* The default step applied to the window's position (set by 0x610 with
 * redraw, then YqGroup_Drag); returns the new position. */
YQEXPORT int YQAPI Trackbar_DefScrollProc(UINT message, WPARAM code, HWND trackbar, int lineStep, int pageStep);
/* The same on an instance (no group). */
YQEXPORT int YQAPI TrackbarInst_DefScrollProc(void* inst, WPARAM code, LPARAM ignored, int lineStep, int pageStep);

#endif
