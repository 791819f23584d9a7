/* talun/palette.h - the program's palette on displays of 256 colours: the
 * DrawDib handle that dithers pictures to the screen's halftone palette,
 * that palette, and the handling of a window's palette messages.  Start-up
 * opens them (Palette_Open) and shut-down closes them (Palette_Close).
 * UI thread only. */
#ifndef TALUN_PALETTE_H
#define TALUN_PALETTE_H

#include <windows.h>

/* Opens DrawDib and the screen's halftone palette, and begins DrawDib's
 * halftone drawing with that palette's entries. */
void     Palette_Open(void);
/* Closes both; either may be missing. */
void     Palette_Close(void);
/* The DrawDib handle and the halftone palette Palette_Open made, or null. */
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
