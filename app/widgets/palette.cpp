// palette.cpp - the program's palette on displays of 256 colours: a window
// that gains the focus realises it in the foreground, every other window
// in the background when the system palette changes, and repaints when
// entries changed.  The program's palette is the video preview's when it
// has one (it keeps none of its own today), else the halftone palette of
// start-up that DrawDib dithers to; every palette message hands it to the
// preview's player again.  Start-up makes the halftone palette and
// shut-down closes it; DrawDib is opened when first needed (a palette
// message on a display of 256 colours), so that a run that never needs it
// does not load the video library.
#include <windows.h>
#include <vfw.h>
#include <string.h>
#include "talunk.h"
#include "talun/palette.h"
#include "talun/viewservices.h"

namespace {

// What start-up opens for the program's drawing.
struct PaletteState {
    HDRAWDIB drawDib;
    HPALETTE halftone;
};
PaletteState g_palette;

}  // namespace

// The screen's halftone palette, which 8-bit drawing dithers to.
void Palette_Open(void)
{
    HDC screen = GetDC(nullptr);
    g_palette.halftone = screen ? CreateHalftonePalette(screen) : nullptr;
    if (screen)
        ReleaseDC(nullptr, screen);
}

void Palette_Close(void)
{
    if (g_palette.drawDib)
        DrawDibClose(g_palette.drawDib);
    g_palette.drawDib = nullptr;
    if (g_palette.halftone)
        DeleteObject(g_palette.halftone);
    g_palette.halftone = nullptr;
}

// DrawDib, opened at the first call and begun for halftone drawing with the
// halftone palette's entries.
HANDLE App_GetDrawDib(void)
{
    if (g_palette.drawDib)
        return g_palette.drawDib;
    g_palette.drawDib = DrawDibOpen();
    if (!g_palette.drawDib || !g_palette.halftone)
        return g_palette.drawDib;
    PALETTEENTRY entries[256];
    UINT count = GetPaletteEntries(g_palette.halftone, 0, 256, entries);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info;
    memset(&info, 0, sizeof(info));
    YqVideo_PaletteRGBAFromEntry(info.colours, entries, (int)count);
    if (SUCCEEDED(YqVideo_InitBitmapInfo(&info.header, 27, 64, 64, info.colours, (int)count, nullptr))) {
        DrawDibBegin(g_palette.drawDib, nullptr, -1, -1, &info.header, -1, -1, DDF_HALFTONE);
    }
    return g_palette.drawDib;
}

HPALETTE App_GetHalftonePalette(void) { return g_palette.halftone; }

HPALETTE Palette_GetCurrent(void)
{
    if (HPALETTE preview = VideoPreview_GetPalette())
        return preview;
    return App_GetHalftonePalette();
}

LRESULT Palette_HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_QUERYNEWPALETTE && message != WM_PALETTECHANGED)
        return 0;
    if (!window)
        return 0;
    const BOOL background = message == WM_PALETTECHANGED;
    VideoPreview_SetPalette();
    // DrawDib's own palette matters only where the screen has one.
    if (HDC dc = GetDC(window)) {
        HDRAWDIB drawDib =
            (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) ? static_cast<HDRAWDIB>(App_GetDrawDib()) : nullptr;
        if (drawDib) {
            if (DrawDibRealize(drawDib, dc, background) > 0)
                InvalidateRect(window, nullptr, FALSE);
        }
        ReleaseDC(window, dc);
    }
    // A change this very window made needs nothing more.
    if (message == WM_PALETTECHANGED && (HWND)wParam == window)
        return 0;
    HPALETTE palette = Palette_GetCurrent();
    if (!palette)
        return 0;
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HPALETTE old = SelectPalette(dc, palette, background);
    const UINT changed = RealizePalette(dc);
    if ((changed != 0 && changed != GDI_ERROR) || background)
        InvalidateRect(window, nullptr, TRUE);
    if (old)
        SelectPalette(dc, old, TRUE);
    ReleaseDC(window, dc);
    return changed == GDI_ERROR ? 0 : (LRESULT)changed;
}
