/* talun/palette.h - the program's palette on displays of 256 colours: the
 * DrawDib handle that dithers pictures to the screen's halftone palette,
 * that palette, and the handling of a window's palette messages.  Start-up
 * makes the palette (Palette_Open), DrawDib is opened at its first use, and
 * shut-down closes both (Palette_Close).  UI thread only. */
#ifndef TALUN_PALETTE_H
#define TALUN_PALETTE_H

#include <windows.h>

/* Makes the screen's halftone palette. */
void     Palette_Open(void);
/* Closes both; either may be missing. */
void     Palette_Close(void);
/* The DrawDib handle, opened at the first call and begun for halftone
 * drawing with the palette's entries, and the halftone palette
 * Palette_Open made; null when missing. */
HANDLE   App_GetDrawDib(void);
HPALETTE App_GetHalftonePalette(void);

/* The palette of the program's drawing: the video preview's when it has
 * one, else the halftone palette of start-up. */
HPALETTE Palette_GetCurrent(void);
/* WM_QUERYNEWPALETTE and WM_PALETTECHANGED of a window: hands the
 * program's palette to the video preview (VideoPreview_SetPalette) and
 * realises it on the window; the number of entries realised (0 for any
 * other message and for a change the window itself caused). */
LRESULT  Palette_HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
