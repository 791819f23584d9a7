/* talunk/fader.h - the kernel's level slider with one or two thumbs, as the
 * window class "YqKrn_Fader_Class" and as a windowless instance.
 *
 * Without the notification style a window reports by WM_VSCROLL (vertical)
 * or WM_HSCROLL: the code in the low word of wParam, for codes 4 and 5 the
 * low 16 bits of channel 0's value in the high word, the fader in lParam;
 * with it by WM_NOTIFY YQCN_SCROLL (tCTLSCROLLNOTIFY).  Codes 0 and 2 run
 * toward the maximum. */
#ifndef TALUNK_FADER_H
#define TALUNK_FADER_H
#include "controls.h"

/* Style bits. */
#define YQFS_VERTICAL   0x0001 /* maximum at the top */
#define YQFS_NOTIFY     0x0002 /* moves itself on keys and presses, reports by WM_NOTIFY */
#define YQFS_NOFOCUS    0x0008 /* a press does not take the focus */
#define YQFS_SMALLTHUMB 0x0010 /* thumb 10 pixels long (else 20, with grip lines) */
#define YQFS_STEREO     0x0040 /* two channels; forces YQFS_NOTIFY */
#define YQFS_TAPER      0x0080 /* audio taper */
#define YQFS_SLOT       0x0100 /* narrow groove (with 0x0200 clear); else the sunken box */
#define YQFS_GRADIENT   0x0200 /* gradient track */
#define YQFS_TICKS      0x1000 /* any bit of 0xF000: tick marks */

/* Private messages besides controls.h's. */
#define YQFM_SETUP       0x62D /* lParam: YQFADERSETUP*; 0 */
#define YQFM_SETACTIVE   0x62E /* lParam: active channel mask */
#define YQFM_SETVALUES   0x62F /* high word of wParam n: lParam is channel n-1's value; 0: an array */
#define YQFM_GETVALUES   0x630 /* high word of wParam n: channel n-1's value; 0: fills the array */

typedef struct YQFADERSETUP {
    int minimum, maximum, defaultValue;
    int lineStep, pageStep;  /* page 0: (maximum - minimum + 5) / 10, at least 1 */
    DWORD styleBits, styleMask;
    DWORD unused;
    const LONG* values;      /* one per channel */
} YQFADERSETUP;

YQEXPORT int YQAPI FaderInst_GetSize(void);
/* The smallest size for the instance's style; returns the length. */
YQEXPORT int YQAPI FaderInst_GetMinSize(void* inst, SIZE* size);
YQEXPORT BOOL YQAPI FaderInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id, tSCROLLPROC proc,
                                  LONG_PTR callerWord);
YQEXPORT void YQAPI FaderInst_Deinit(void* inst);
YQEXPORT void YQAPI FaderInst_SetId(void* inst, int id);
YQEXPORT void YQAPI FaderInst_SetOwnerHwnd(void* inst, HWND window);
YQEXPORT void YQAPI FaderInst_SetScrollProc(void* inst, tSCROLLPROC proc, LONG_PTR callerWord);
/* Returns the previous bitmap; the caller keeps both bitmaps. */
YQEXPORT HBITMAP YQAPI FaderInst_SetThumbBitmap(void* inst, HBITMAP bitmap, HBITMAP mask);
YQEXPORT void YQAPI FaderInst_Move(void* inst, const RECT* rect);
/* Track and thumbs (no background, no ticks). */
YQEXPORT void YQAPI FaderInst_Draw(void* inst, HDC dc);
YQEXPORT void YQAPI FaderInst_DrawThumb(void* inst, HDC dc);
/* Input and private messages; WM_ERASEBKGND paints the whole instance into
 * the DC of wParam; WM_SETCURSOR answers 1 when it set the cursor. */
YQEXPORT LRESULT YQAPI FaderInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam);
YQEXPORT int YQAPI FaderInst_DefScrollProc(void* inst, WPARAM code, LPARAM ignored, int lineStep, int pageStep);
/* The default step applied to a fader window's channel 0, then its group
 * follows (YqGroup_Drag); returns the new position. */
YQEXPORT int YQAPI Fader_DefScrollProc(UINT message, WPARAM code, HWND fader, int lineStep, int pageStep);

#endif
