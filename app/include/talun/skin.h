/* talun/skin.h - the skin: the bitmaps the program draws its track headers,
 * bus strips, faders, scrub and pan controls, toolbar buttons and pane
 * backgrounds from, chosen from nine built-in skins and "skins.ini" beside
 * the program, recoloured from the system colours; the GDI helpers every
 * painter draws skin images with; and the program's two private fonts.
 * UI thread only. */
#ifndef TALUN_SKIN_H
#define TALUN_SKIN_H

#include <windows.h>
#include <commctrl.h>
#include "talunk.h"

/* Image flags. */
#define SKINIMG_TILE        0x01 /* tile the image */
#define SKINIMG_BUILTIN     0x02 /* a locked bitmap resource: never unmapped or freed */
#define SKINIMG_COLORIZE    0x04 /* recolour from the system colours */
#define SKINIMG_MASK        0x08 /* magenta, RGB(255, 0, 255), is transparent */
#define SKINIMG_PRIVATECOPY 0x10 /* a private copy in global memory */

/* "Skin Option Flags" bits. */
#define SKINOPT_CREATEDIBITMAP 0x00000001u /* device bitmaps with CreateDIBitmap */
#define SKINOPT_NOINI          0x80000000u /* skins.ini is not read */

#define SKIN_BUILTINS 9

/* One skin image.  dib is a packed device-independent bitmap (header,
 * colour table, bottom-up pixel rows), or null when the image is absent. */
typedef struct tSKINIMAGE {
    BITMAPINFOHEADER* dib;
    RGBQUAD*          savedColors; /* the image's own colours, kept at the first recolouring */
    DWORD             flags;
    HBITMAP           hbm;
} tSKINIMAGE;

/* The built-in default of one image. */
typedef struct tSKINDEFAULT {
    LONG resource; /* bitmap resource number, 0 for none */
    BYTE tile;
    BYTE colorize;
    BYTE mask;
    BYTE edge;
} tSKINDEFAULT;

/* A device bitmap cached at one size: where the image is masked, its
 * transparent pixels are black in hbm and 1 in the monochrome hbmMask. */
typedef struct tSKINBITMAP {
    HBITMAP hbm;
    HBITMAP hbmMask;
    LONG    cx;
    LONG    cy;
} tSKINBITMAP;

typedef struct tSKIN {
    tSKINIMAGE imgBackground;
    tSKINIMAGE imgTrackHeader;
    tSKINIMAGE imgSelectedTrackHeader;
    tSKINIMAGE imgScribblePad;
    tSKINIMAGE imgBusBackground;
    tSKINIMAGE imgHorzFaderSilk;
    tSKINIMAGE imgVertFaderSilk;
    tSKINIMAGE imgVertStereoFaderSilk;
    tSKINIMAGE imgHorzAssignSilk;
    tSKINIMAGE imgHorzScrubSilk;
    tSKINIMAGE imgHorzFaderThumb;
    tSKINIMAGE imgVertFaderThumb;
    tSKINIMAGE imgVertStereoFaderThumb;
    tSKINIMAGE imgHorzAssignThumb;
    tSKINIMAGE imgScrubThumb;
    tSKINIMAGE imgScrubSetThumb;
    tSKINIMAGE imgTrackButtonGlyphs;
    tSKINIMAGE imgMainButtonGlyphs;
    LONG       cTrackButtons, cxTrackButton, cyTrackButton;
    HIMAGELIST himlTrackButtons[2];
    LONG       cMainButtons, cxMainButton, cyMainButton;
    HIMAGELIST himlMainButtons[3];
    LONG       cPanSpeakers, cxPanSpeaker, cyPanSpeaker;
    HIMAGELIST himlPanSpeakers;
    tSKINIMAGE imgPanSpeakers;
    tSKINIMAGE imgPanBackground;
    LONG       cxScribblePadEdge, cxHorzFaderSilkEdge, cxHorzAssignSilkEdge, cxHorzScrubSilkEdge,
               cyVertFaderSilkEdge;
    LONG       fFrameHotButtons;
    HFONT      hfontHandle;
    LONG       cLetters, cxLetter, cyLetter;
    HIMAGELIST himlLetters[3];
    SIZE       sizeTabEdges[2];
    HIMAGELIST himlTabEdges[2];
} tSKIN;

extern tSKIN g_Skin;
/* The built-in defaults: 16 images of each skin, in the order of tSKIN. */
extern const tSKINDEFAULT g_SkinDefaults[SKIN_BUILTINS][16];

/* Frees and rebuilds the skin for a built-in skin index and the program's
 * skins.ini (with its option flags and the live preferences). */
void    Skin_Load(tSKIN* skin, int skinIndex);
/* The same with a given ini path (null: none); relative image paths in the
 * ini resolve against the ini's own folder. */
void    Skin_LoadWithIni(tSKIN* skin, int skinIndex, LPCSTR iniPath);
void    Skin_Recolor(tSKIN* skin);
void    Skin_Free(tSKIN* skin);
HBRUSH  Skin_GetBackgroundBrush(void);
/* The skin index the load settles on for a chosen index, the ini's
 * "BaseSkin" (-1 when none) and the display's colour class. */
int     Skin_ResolveIndex(int chosen, int baseSkin, BOOL highColor);
/* Whether the bytes of a .bmp file describe a whole packed bitmap that fits
 * in them: header, colour table and rows, nothing claimed past the end. */
BOOL    Skin_IsValidBmpFile(const BYTE* bytes, SIZE_T size);
/* The same for a packed bitmap of size bytes (a resource). */
BOOL    Skin_IsValidPackedDib(const BITMAPINFOHEADER* dib, SIZE_T size);
/* Recolours a palette image's colour table (kinds 1 background, 2 control,
 * 3 selection), starting from its own colours, which it keeps in savedColors. */
void    Skin_ColorizePalette(BITMAPINFOHEADER* dib, RGBQUAD** savedColors, int kind, BOOL keepMagenta);
/* The 256-entry ramp of one channel: 0, dark at lo, light at hi, 255. */
void    Skin_BuildRamp(BYTE ramp[256], int dark, int light, int lo, int hi);
HIMAGELIST Skin_CreateGlyphImageList(const tSKINIMAGE* image, SIZE* size, int row);

/* Drawing helpers. */
void    Gdi_FillWithSkinBitmap(HDC dc, const RECT* rect, const POINT* origin, const tSKINIMAGE* image);
void    Gdi_TileDib(HDC dc, int x, int y, int cx, int cy, int ox, int oy, const void* bits, const BITMAPINFO* info,
                    UINT usage, DWORD rop);
int     Gdi_StretchDibSlicedH(HDC dc, const RECT* rect, const BITMAPINFOHEADER* dib, int edge);
int     Gdi_StretchDibSlicedV(HDC dc, const RECT* rect, const BITMAPINFOHEADER* dib, int edge);
void    Gdi_CacheStretchedBitmap(tSKINBITMAP* pair, int cx, int cy, const tSKINIMAGE* image, int edge, BOOL vertical);
void    Gdi_BlitMasked(HDC dc, const RECT* rect, const tSKINBITMAP* pair, int xSrc, int ySrc);
int     Gdi_FreeBitmapPair(tSKINBITMAP* pair);
void    Gdi_DrawStretchedSkinBitmap(HDC dc, const RECT* rect, const LONG* edge, const tSKINIMAGE* image,
                                    tSKINBITMAP* pair);
/* The rectangle Gdi_DrawCenteredSkinBitmap draws its groove into. */
RECT    Gdi_CenteredGrooveRect(const RECT* rect, int edge, int thumbWidth, int grooveHeight);

/* Width and height of a packed bitmap (0 for none). */
int     Dib_Width(const BITMAPINFOHEADER* dib);
int     Dib_Height(const BITMAPINFOHEADER* dib);
/* The bytes of a packed bitmap: header, colour table and rows. */
SIZE_T  Dib_Size(const BITMAPINFOHEADER* dib);
/* The pixel rows of a packed bitmap (after its colour table). */
const void* Dib_Bits(const BITMAPINFOHEADER* dib);

/* The program's private fonts beside it ("YqHandle.fnt", "YqLogo.ttf" and
 * "YqLogo.fot"), installed at main frame creation and removed at tear-down. */
void    Fonts_Install(void);
void    Fonts_Remove(void);
/* The packed bitmap (its BITMAPINFOHEADER first) of a bitmap resource of
 * the language resources, locked, with its width and height; null and a
 * zero size when it is missing or not a whole bitmap. */
const BITMAPINFOHEADER* Res_LockBitmap(UINT id, LONG* width, LONG* height);
/* Writes a resource of the language module to a file: S_OK, 0x8004E00A (no
 * such resource), E_UNEXPECTED, 0x8004E007 or 0x8004E009. */
HRESULT Res_WriteToFile(LPCSTR id, LPCSTR type, LPCSTR path);

#endif
