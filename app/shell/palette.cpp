// palette.cpp - the program's palette on displays of 256 colours: a window
// that gains the focus realises it in the foreground, every other window
// in the background when the system palette changes, and repaints when
// entries changed.  The program's palette is the video preview's when it
// has one (it keeps none of its own today), else the halftone palette of
// start-up that DrawDib dithers to; every palette message hands it to the
// preview's player again.
#include <windows.h>
#include <vfw.h>
#include "talunk.h"
#include "talun/shellextras.h"
#include "talun/viewservices.h"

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
    if (HDRAWDIB drawDib = static_cast<HDRAWDIB>(App_GetDrawDib())) {
        if (HDC dc = GetDC(window)) {
            if (DrawDibRealize(drawDib, dc, background) > 0)
                InvalidateRect(window, nullptr, FALSE);
            ReleaseDC(window, dc);
        }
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
