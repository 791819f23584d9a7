/* talunk/windowhelpers.h - keeping windows on the desktop, saved window
 * placement, centring, dialog-control helpers, the process's OLE
 * initialisation and an empty toolbar.
 *
 * The work area of a rectangle is the work rectangle of the monitor nearest
 * to it (the screen's clip box when no monitor information is had).
 * A stored placement is a WINDOWPLACEMENT of 44 bytes in one binary metric. */
#ifndef TALUNK_WINDOWHELPERS_H
#define TALUNK_WINDOWHELPERS_H
#include "base.h"
#include "metrics.h"
#include "language.h"

/* YqWndCenter flags (the low four bits choose the position). */
#define YQWC_CENTER        0x0000 /* centred in the reference */
#define YQWC_UPPERTHIRD    0x0001 /* centred across, top at a third of the reference */
#define YQWC_MOUSE         0x0002 /* centred on the mouse cursor */
#define YQWC_POINT         0x0003 /* centred on the given point */
#define YQWC_CLIENT        0x1000 /* the reference's client area */
#define YQWC_PARENT        0x8000 /* the reference is the window's parent */

/* YqLoadWindowPlacement and YqWindowPlacement modes. */
#define YQWP_SAVE          0 /* store the window's placement */
#define YQWP_LOAD          1 /* apply the stored placement */
#define YQWP_LOADDEFAULT   2 /* apply it, or the default placement */

/* Moves rect (size kept) inside the work area shrunk by the margins; TRUE. */
YQEXPORT BOOL YQAPI YqForceRectOntoDesktop(RECT* rect, int marginX, int marginY);
/* Places popup at the corner of anchor on the side with more room; TRUE. */
YQEXPORT BOOL YQAPI YqForcePopupRectOntoDesktop(RECT* popup, const RECT* anchor, int marginX, int marginY);
/* Whether enough of the window's caption strip lies on a monitor. */
YQEXPORT BOOL YQAPI YqIsWindowCaptionVisible(const RECT* windowRect);
/* Turns a minimised show command into normal and brings a lost caption back. */
YQEXPORT void YQAPI YqFixWindowPlacement(WINDOWPLACEMENT* wp);
/* Reads the stored placement: 0 when read (mode 2: also when the default is given), else 1. */
YQEXPORT HRESULT YQAPI YqLoadWindowPlacement(HYQMETRIC metrics, int id, int mode, WINDOWPLACEMENT* wp);
/* Saves (mode 0) or applies (modes 1 and 2) the window's placement; E_FAIL for a bad mode or refusal. */
YQEXPORT HRESULT YQAPI YqWindowPlacement(HWND wnd, HYQMETRIC metrics, int id, int mode);
/* Places the window (size kept) by the flags; the positioning call's result. */
YQEXPORT BOOL YQAPI YqWndCenter(HWND wnd, HWND reference, const POINT* point, DWORD flags);
/* Whether the point lies in the control (dialog client or screen coordinates). */
YQEXPORT BOOL YQAPI YqIsMouseInControl(HWND dialog, int controlId, int x, int y, BOOL clientCoordinates);
/* The client rectangle with the scroll bars of the window's styles added. */
YQEXPORT BOOL YQAPI YqGetRealClientRect(HWND wnd, RECT* rect);
/* Moves the control by (dx, dy); 0 when there is no such control. */
YQEXPORT BOOL YQAPI YqDlgDeltaControlMove(HWND dialog, int controlId, int dx, int dy);
/* Sizes the control to its client size plus the deltas; 0 when there is no such control. */
YQEXPORT BOOL YQAPI YqDlgDeltaControlSize(HWND dialog, int controlId, int dWidth, int dHeight);
/* Enables or disables each listed control. */
YQEXPORT void YQAPI YqDlgEnableControls(HWND dialog, const int* ids, int count, BOOL enable);
/* Shows (without activating) or hides each listed control. */
YQEXPORT void YQAPI YqDlgShowControls(HWND dialog, const int* ids, int count, BOOL show);
/* The first checked button from firstId to lastId, else defaultId. */
YQEXPORT int YQAPI YqDlgWhichRadioButton(HWND dialog, int firstId, int lastId, int defaultId);
/* Closes the dropped list of the combo box that has the focus; 1 when closed. */
YQEXPORT BOOL YQAPI YqDlgUndropComboBox(void* reserved);
/* Brings the running window of that class to the front; the window or null. */
YQEXPORT HWND YQAPI YqActivatePrevAppInstance(LPCSTR className);
/* A new movable block with a copy of the block; null on failure. */
YQEXPORT HGLOBAL YQAPI YqCopyHandle(HGLOBAL block);
/* Initialises (1 on success) or uninitialises (0) OLE for the process, once. */
YQEXPORT BOOL YQAPI YqOleInit(BOOL initialise);
/* An empty toolbar of zero size, child of parent; null on failure. */
YQEXPORT HWND YQAPI YqCreateToolbarEmpty(HYQLANG lang, HWND parent, DWORD style, UINT controlId);

#endif
