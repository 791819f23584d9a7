/* talunk/uiresources.h - UI fonts, cursors, icons, colours, brushes and pens
 * by number, RGB/HSL conversion and UI bitmaps.
 *
 * Every object is created on first request and owned by the kernel until it
 * unloads: callers never delete what these functions return.
 *
 * Fonts: 10-14, 16, 17 stock fonts; 100 UI font, 101 turned, 102 fixed,
 * 103 fixed turned, 104 UI bold, 110 small, 111 small turned, 112 small bold,
 * 120 small fixed, 121 small fixed turned, 130 large, 134 large bold.
 * Colours: below 100 system colours; 100-153 the UI colour table, whose
 * values are COLORREFs, or with top byte 0x04 a system colour index, with
 * top byte 0x05 a system colour index deepened on screens of more than 8 bits.
 * Brushes: 0-24 system colours, 100-153 UI colours, 10000 dither,
 * 10001-10015 monochrome patterns. */
#ifndef TALUNK_UIRESOURCES_H
#define TALUNK_UIRESOURCES_H
#include "base.h"
#include "language.h"

/* Colour value kinds (top byte of a UI colour table value). */
#define YQUICOLOR_SYSTEM   0x04000000 /* system colour index in bits 0-23 */
#define YQUICOLOR_DEEPENED 0x05000000 /* system colour index, deepened */

/* The font of that number; the stock system font for unknown ids. */
YQEXPORT HFONT YQAPI YqGetUIFont(int id);
/* The extent of "0" in the font on a screen DC. */
YQEXPORT void YQAPI YqGetFontSize(HFONT font, SIZE* out);
/* The extent of the text; a length of 0 or less measures the whole text. */
YQEXPORT void YQAPI YqGetTextExtent(HFONT font, LPCSTR text, int length, SIZE* out);
/* The cached extent of "0" in font id; null for unknown ids or no font. */
YQEXPORT const SIZE* YQAPI YqGetUIFontSize(int id);
/* The cursor of that number; the system arrow for unknown ids or failures. */
YQEXPORT HCURSOR YQAPI YqGetUICursor(int id);
/* The icon of that number; the system application icon otherwise. */
YQEXPORT HICON YQAPI YqGetUIIcon(int id);
/* The colour without palette mapping; a negative id reads the built-in defaults. */
YQEXPORT COLORREF YQAPI YqGetUIColorAbsolute(int id);
/* The colour mapped to the nearest colour of the screen. */
YQEXPORT COLORREF YQAPI YqGetUIColor(int id);
/* Stores a colour value in entry 100-153 and its kernel setting (id + 400); 1, or 0. */
YQEXPORT BOOL YQAPI YqSetUIColor(int id, DWORD value);
/* The brush of that number; the stock black brush otherwise. */
YQEXPORT HBRUSH YQAPI YqGetUIBrush(int id);
/* A pen of width 1 (style 0 solid, 1 dotted); the stock black pen otherwise. */
YQEXPORT HPEN YQAPI YqGetUIPenWithStyle(int id, int style);
/* RegisterClassA: the class atom. */
YQEXPORT ATOM YQAPI YqRegisterClass(const WNDCLASSA* windowClass);
/* UnregisterClassA; 0 for a null name or a class not registered for the instance. */
YQEXPORT BOOL YQAPI YqUnregisterClass(LPCSTR className, HINSTANCE instance);
/* Packed HSL: hue bits 0-7 (0-239), saturation 8-15 and lightness 16-23 (0-240). */
YQEXPORT DWORD YQAPI YqRGBtoHSL(COLORREF colour);
/* The COLORREF of a packed HSL value. */
YQEXPORT COLORREF YQAPI YqHSLtoRGB(DWORD hsl);
/* A 16-colour bitmap with palette entries 0, 7, 8, 15, 11, 10 replaced; null on failure. */
YQEXPORT HBITMAP YQAPI YqLoadUIBitmapEx(HYQLANG lang, int bitmapId, COLORREF c0, COLORREF c7, COLORREF c8,
                                       COLORREF c15, COLORREF c11, COLORREF c10);
/* Paints every pixel of the colour at (0, 0) of the bitmap selected into dc
 * with colour; 1 when done or nothing to do, 0 when no mask can be made. */
YQEXPORT BOOL YQAPI YqBitmapColorTranslate(HDC dc, const BITMAP* bitmap, COLORREF colour);

#endif
