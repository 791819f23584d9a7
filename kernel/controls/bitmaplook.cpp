// bitmaplook.cpp - how the self-drawn button and static show a bitmap:
// copied when enabled, let through a checkerboard when disabled; the
// registration the small controls share.
#include "controlkit.h"
#include "talunk/uiresources.h"

namespace talunk {
namespace controls {

namespace {

// Draws bitmaps and grey text for the self-drawn controls and registers window classes. The
// checkerboard brush is shared and counted: holdChecker makes it for the first holder and deletes
// it with the last, and drawBitmapLook draws disabled bitmaps through it.
HBRUSH gChecker = nullptr;
int gCheckerHolders = 0;

}  // namespace

void holdChecker(bool on)
{
    if (on && gCheckerHolders++ == 0) {
        const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        if (HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows)) {
            // The brush keeps its own copy of the pattern, so the bitmap can go at once. If
            // creation fails gChecker stays null and disabled bitmaps are drawn plain.
            gChecker = CreatePatternBrush(pattern);
            DeleteObject(pattern);
        }
    } else if (!on && gCheckerHolders > 0 && --gCheckerHolders == 0) {
        if (gChecker)
            DeleteObject(gChecker);
        gChecker = nullptr;
    }
}

bool registerClassOf(HINSTANCE instance, const char* name, WNDPROC proc, UINT style, int extraBytes,
                     HBRUSH background, LPCSTR cursor)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.hInstance = instance;
    wc.hCursor = YqLoadCursor(nullptr, cursor ? cursor : IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

void drawBitmapLook(HDC dc, const RECT& dest, HBITMAP bitmap, int srcX, int srcWidth, bool enabled,
                    const COLORREF* background)
{
    HBRUSH checker = gChecker;
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(source, bitmap);
    // The background colour is translated on a copy: the bitmap may be the
    // caller's.
    HBITMAP copy = nullptr;
    // One-bit bitmaps are left out: they take their two colours from the DC's text and background
    // colours when drawn.
    if (background && info.bmBitsPixel > 1) {
        copy = CreateCompatibleBitmap(dc, info.bmWidth, info.bmHeight);
        HDC copyDc = copy ? CreateCompatibleDC(dc) : nullptr;
        if (copyDc) {
            HGDIOBJ oldCopy = SelectObject(copyDc, copy);
            BitBlt(copyDc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
            // A bitmap can be selected into only one DC at a time, so the copy leaves this DC
            // before it goes into source.
            SelectObject(copyDc, oldCopy);
            DeleteDC(copyDc);
            SelectObject(source, copy);
            BITMAP copyInfo{};
            GetObjectA(copy, sizeof copyInfo, &copyInfo);
            YqBitmapColorTranslate(source, &copyInfo, *background);
        }
    }
    SetStretchBltMode(dc, info.bmBitsPixel == 1 ? BLACKONWHITE : COLORONCOLOR);
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (enabled || !checker) {
        StretchBlt(dc, dest.left, dest.top, w, h, source, srcX, 0, srcWidth, info.bmHeight, SRCCOPY);
    } else {
        // Destination AND (pattern OR source): the face shows through every
        // other pixel.
        const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
        // Black text and white background turn a 0 bit into all zeros and a 1 bit into all ones,
        // for the pattern as for a one-bit source. Where the pattern is white the destination then
        // stays as it was.
        const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
        HGDIOBJ oldBrush = SelectObject(dc, checker);
        StretchBlt(dc, dest.left, dest.top, w, h, source, srcX, 0, srcWidth, info.bmHeight, 0xA803A9);
        SelectObject(dc, oldBrush);
        SetBkColor(dc, oldBk);
        SetTextColor(dc, oldText);
    }
    SelectObject(source, oldBitmap);
    DeleteDC(source);
    if (copy)
        DeleteObject(copy);
}

void drawGrayText(HDC dc, int x, int y, const char* text, int length)
{
    // Without an output function GrayString takes the pointer as the text, and zero width and
    // height make it measure the text itself.
    GrayStringA(dc, (HBRUSH)GetStockObject(BLACK_BRUSH), nullptr, (LPARAM)text, length, x, y, 0, 0);
}

}  // namespace controls
}  // namespace talunk
