/* talun/faderamps.h - the grey ramp bitmaps the timeline and the keyframe
 * strip stretch to paint fade shapes, and the round handle they draw.
 *
 * The program builds the ramps once at start-up (after the display's
 * palette) and frees them at shut-down; their DrawDib handle is opened at
 * the first drawing.  Every drawing runs on the UI thread.
 */
#ifndef TALUN_FADERAMPS_H
#define TALUN_FADERAMPS_H

#include <windows.h>
#include <vfw.h>

#define FADERAMP_COUNT   8
#define FADERAMP_WIDTH   256
#define FADERAMP_HEIGHT  8

/* Ramps: 0 black, 1 white, 2 linear rising, 3 linear falling, 4 slow start
 * rising, 5 its falling mirror, 6 fast start rising, 7 its falling mirror. */
typedef struct tFADERAMPS {
    BITMAPINFOHEADER* ramps[FADERAMP_COUNT]; /* packed 32-bit DIBs */
    HDRAWDIB          drawDib;               /* opened at the first drawing */
    HPALETTE          palette;               /* the program's palette, not owned */
} tFADERAMPS;

/* The program's ramp set. */
extern tFADERAMPS g_FadeRamps;

/* The three value tables the ramps are made of: linear, x^3.4 and
 * 1 - (1 - x)^3.4, each x = i / 255 scaled to 0..255 and truncated. */
void    FadeRamps_Tables(BYTE linear[256], BYTE slow[256], BYTE fast[256]);
/* Keeps the palette (may be null), allocates and fills the eight bitmaps;
 * a failure frees everything and is returned. */
HRESULT FadeRamps_Create(tFADERAMPS* set, HPALETTE palette);
void    FadeRamps_Destroy(tFADERAMPS* set);
/* Stretches columns [256 x start, 256 x end) of a ramp over the rectangle
 * (at least one column).  Shapes 0..3 pick ramps 2, 0, 4, 6 of the
 * program's set with a null selector and 3, 1, 5, 7 with another; any
 * other shape draws the selector itself as the bitmap. */
void    FadeRamps_Draw(HDC dc, const RECT* dest, double start, double end, int shape, const void* selector);
/* A round handle centred at (x, y): white with a black edge, or black with
 * a white edge when dark. */
void    Gdi_DrawHandleEllipse(HDC dc, int x, int y, int width, int height, BOOL dark);

/* The pixel rows of a packed DIB (after its masks and colour table). */
BYTE*   FadeRamps_Bits(BITMAPINFOHEADER* dib);

#endif
