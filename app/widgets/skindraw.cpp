// skindraw.cpp - recolouring skin images from the system colours and the
// GDI helpers every painter draws skin images with.  UI thread only.
#include <stdlib.h>
#include <string.h>
#include "talun/skin.h"

namespace {

// Maps the greys of a skin palette onto system colours through one ramp per channel, then draws
// the image tiled, stretched in slices or from a cached device bitmap. Skin_ColorizePalette
// rewrites the colour table inside the packed bitmap, so whatever is drawn from that bitmap
// afterwards picks up the new colours. Gdi_DrawStretchedSkinBitmap goes through a tSKINBITMAP that
// Gdi_CacheStretchedBitmap fills and Gdi_BlitMasked paints. That cache is checked by size alone,
// so after a recolour the pair must be freed with Gdi_FreeBitmapPair before the new colours show.
struct Rgb {
    int r, g, b;
};

Rgb sysColor(int index)
{
    const COLORREF c = GetSysColor(index);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Returns 0 above 8 bits per pixel, which makes Skin_ColorizePalette leave such images alone. A
// biClrUsed of 0 means a full table: at 8 bits, 0 gives 256 entries and 16 gives 16.
int paletteEntries(const BITMAPINFOHEADER* h)
{
    if (h->biBitCount != 1 && h->biBitCount != 4 && h->biBitCount != 8)
        return 0;
    const int full = 1 << h->biBitCount;
    return h->biClrUsed && (int)h->biClrUsed < full ? (int)h->biClrUsed : full;
}

// Steps by biSize rather than sizeof, because the header may be a longer variant.
RGBQUAD* colorTable(BITMAPINFOHEADER* h) { return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(h) + h->biSize); }

const BITMAPINFO* infoOf(const BITMAPINFOHEADER* dib) { return reinterpret_cast<const BITMAPINFO*>(dib); }

// Tiles a device bitmap over a rectangle from image point (ox, oy).
void tileBitmap(HDC dc, int x, int y, int cx, int cy, int ox, int oy, HDC source, int w, int h, DWORD rop)
{
    if (w <= 0 || h <= 0)
        return;
    // The remainder of a negative number is negative in C++, so the height is added and the
    // remainder taken again: oy = -3 with h = 10 gives row 7.
    int sy = ((oy % h) + h) % h;
    for (int ty = y; ty < y + cy;) {
        // Each strip ends at the image edge or the target edge, whichever comes first. With h =
        // 10, sy = 7 and cy = 25 the strips are 3, 10, 10 and 2 rows high.
        const int rowH = h - sy < y + cy - ty ? h - sy : y + cy - ty;
        int sx = ((ox % w) + w) % w;
        for (int tx = x; tx < x + cx;) {
            const int colW = w - sx < x + cx - tx ? w - sx : x + cx - tx;
            BitBlt(dc, tx, ty, colW, rowH, source, sx, sy, rop);
            tx += colW;
            sx = 0;
        }
        ty += rowH;
        sy = 0;
    }
}

// StretchDIBits with its source given top-down, as the image is seen.
void drawPart(HDC dc, int x, int y, int cx, int cy, const BITMAPINFOHEADER* dib, int sx, int sy, int scx, int scy)
{
    if (cx <= 0 || cy <= 0 || scx <= 0 || scy <= 0)
        return;
    // Rows are stored bottom-up and the source y counts from the bottom, so it is flipped: height
    // 20, sy = 5 and scy = 4 give 11.
    StretchDIBits(dc, x, y, cx, cy, sx, Dib_Height(dib) - sy - scy, scx, scy, Dib_Bits(dib), infoOf(dib),
                  DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

// Needs 0 < lo < hi < 255, and dark and light within 0 to 255. Greys 0, lo, hi and 255 are fixed
// points, and the rest is interpolated between them.
void Skin_BuildRamp(BYTE ramp[256], int dark, int light, int lo, int hi)
{
    ramp[0] = 0;
    ramp[lo] = (BYTE)dark;
    ramp[hi] = (BYTE)light;
    ramp[255] = 255;
    // The divisor is one more than the span, so a segment stops just short of its next fixed
    // point. With dark = lo = 128, entry 127 becomes 126.
    const double first = (double)dark / (lo + 1);
    for (int i = 1; i < lo; ++i)
        ramp[i] = (BYTE)(int)(i * first);
    const double second = (double)(light - dark) / (hi - lo + 1);
    for (int i = lo + 1; i < hi; ++i)
        ramp[i] = (BYTE)(int)(dark + (i - lo) * second);
    const double third = (double)(255 - light) / (256 - hi);
    for (int i = hi + 1; i < 255; ++i)
        ramp[i] = (BYTE)(int)(light + (i - hi) * third);
}

void Skin_ColorizePalette(BITMAPINFOHEADER* dib, RGBQUAD** savedColors, int kind, BOOL keepMagenta)
{
    const int n = dib ? paletteEntries(dib) : 0;
    if (!n || !savedColors)
        return;
    RGBQUAD* table = colorTable(dib);
    // Starting again from the saved colours keeps repeated recolouring from compounding. The saved
    // block must come from a table with the same number of entries.
    if (*savedColors)
        memcpy(table, *savedColors, (size_t)n * sizeof(RGBQUAD));
    Rgb dark = sysColor(COLOR_BTNSHADOW), light = sysColor(COLOR_BTNFACE);
    int lo = 128, hi = 192;
    // Other kinds send grey 128 to the button shadow and grey 192 to the button face. Kind 3
    // derives both colours from a half-and-half mix of shadow and highlight.
    if (kind == 3) {
        const Rgb s = dark, l = sysColor(COLOR_HIGHLIGHT);
        const int m = (s.r + s.g + s.b) / 3;
        Rgb mix = {(s.r + l.r) / 2, (s.g + l.g) / 2, (s.b + l.b) / 2};
        const int w = (mix.r + mix.g + mix.b) / 3;
        // Brings the mix back to the brightness of the shadow; w > 0 also prevents a division by
        // zero. Shadow (128,128,128) and highlight (0,0,128) mix to (64,64,128) with mean 85,
        // which scales to (96,96,192).
        if (abs(w - m) > 20 && w > 0) {
            auto scale = [&](int v) { return v * m / w > 255 ? 255 : v * m / w; };
            mix = {scale(mix.r), scale(mix.g), scale(mix.b)};
        }
        dark = mix;
        auto lift = [](int v) { return v > 170 ? 255 : v * 3 / 2; };
        light = {lift(dark.r), lift(dark.g), lift(dark.b)};
        // A mix that stays close to the shadow in every channel gets fixed points chosen by the
        // shadow's brightness instead.
        if (abs(dark.r - s.r) > 20 || abs(dark.g - s.g) > 20 || abs(dark.b - s.b) > 20) {
            lo = 128;
            hi = 192;
        } else if (m > 127) {
            lo = 146;
            hi = 204;
        } else {
            lo = 110;
            hi = 180;
        }
    }
    BYTE red[256], green[256], blue[256];
    Skin_BuildRamp(red, dark.r, light.r, lo, hi);
    Skin_BuildRamp(green, dark.g, light.g, lo, hi);
    Skin_BuildRamp(blue, dark.b, light.b, lo, hi);
    // The copy has to be taken before the loop below overwrites the table. It is allocated with
    // malloc and stays with the caller.
    if (!*savedColors) {
        *savedColors = static_cast<RGBQUAD*>(malloc((size_t)n * sizeof(RGBQUAD)));
        if (*savedColors)
            memcpy(*savedColors, table, (size_t)n * sizeof(RGBQUAD));
    }
    for (int i = 0; i < n; ++i) {
        RGBQUAD& c = table[i];
        // Exact magenta must survive, since Gdi_CacheStretchedBitmap builds its mask from it. Its
        // mean of 170 would otherwise turn it into an ordinary tint.
        if (keepMagenta && c.rgbRed == 255 && c.rgbGreen == 0 && c.rgbBlue == 255)
            continue;
        const int grey = (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3;
        c.rgbRed = red[grey];
        c.rgbGreen = green[grey];
        c.rgbBlue = blue[grey];
    }
}

void Gdi_TileDib(HDC dc, int x, int y, int cx, int cy, int ox, int oy, const void* bits, const BITMAPINFO* info,
                 UINT usage, DWORD rop)
{
    if (cx <= 0 || cy <= 0 || !info)
        return;
    const int w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
    if (w <= 0 || h <= 0)
        return;
    // An area that lies wholly inside the image needs no tiling and is copied directly, with y
    // flipped as in drawPart.
    if (ox >= 0 && oy >= 0 && ox + cx <= w && oy + cy <= h) {
        StretchDIBits(dc, x, y, cx, cy, ox, h - oy - cy, cx, cy, bits, info, usage, rop);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The image is rendered once with a plain copy; the caller's rop applies only when the
        // tiles reach the target.
        StretchDIBits(memory, 0, 0, w, h, 0, 0, w, h, bits, info, usage, SRCCOPY);
        tileBitmap(dc, x, y, cx, cy, ox, oy, memory, w, h, rop);
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
}

void Gdi_FillWithSkinBitmap(HDC dc, const RECT* rect, const POINT* origin, const tSKINIMAGE* image)
{
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    if (W <= 0 || H <= 0)
        return;
    if (!image || !image->dib) {
        RECT r = *rect;
        DrawEdge(dc, &r, 0, BF_MIDDLE);
        return;
    }
    // Without an origin the rectangle's own corner is the image offset, so neighbouring rectangles
    // continue one pattern: left = 130 with a 64-pixel tile starts at column 2.
    const int ox = origin ? origin->x : rect->left, oy = origin ? origin->y : rect->top;
    const int w = Dib_Width(image->dib), h = Dib_Height(image->dib);
    if (!(image->flags & SKINIMG_TILE)) {
        // A target larger than the image stretches it, while a smaller one takes only that many
        // pixels unscaled.
        drawPart(dc, rect->left, rect->top, W, H, image->dib, ox, oy, W < w ? W : w, H < h ? H : h);
    } else if (image->hbm) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, image->hbm);
        tileBitmap(dc, rect->left, rect->top, W, H, ox, oy, memory, w, h, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        Gdi_TileDib(dc, rect->left, rect->top, W, H, ox, oy, Dib_Bits(image->dib), infoOf(image->dib), DIB_RGB_COLORS,
                    SRCCOPY);
    }
}

// Keeps both ends e pixels wide and stretches only their height. The left end is drawn last and
// wins where the two overlap.
int Gdi_StretchDibSlicedH(HDC dc, const RECT* rect, const BITMAPINFOHEADER* dib, int e)
{
    if (!dib)
        return 0;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    const int w = Dib_Width(dib), h = Dib_Height(dib);
    if (e < 0)
        e = 0;
    if (e) {
        drawPart(dc, rect->right - e, rect->top, e, H, dib, w - e, 0, e, h);
        drawPart(dc, rect->left, rect->top, e, H, dib, 0, 0, e, h);
    }
    const int middle = W - 2 * e;
    // The middle is never squeezed: with w = 50 and e = 4, a middle of 92 stretches 42 columns,
    // while one of 22 copies 22 columns.
    if (middle > 0)
        drawPart(dc, rect->left + e, rect->top, middle, H, dib, e, 0, middle < w - 2 * e ? middle : w - 2 * e, h);
    return 1;
}

// Unlike the horizontal version, the whole middle band is scaled to fit, even when the target is
// shorter.
int Gdi_StretchDibSlicedV(HDC dc, const RECT* rect, const BITMAPINFOHEADER* dib, int e)
{
    if (!dib)
        return 0;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    const int w = Dib_Width(dib), h = Dib_Height(dib);
    if (e < 0)
        e = 0;
    if (e) {
        drawPart(dc, rect->left, rect->top, W, e, dib, 0, 0, w, e);
        drawPart(dc, rect->left, rect->bottom - e, W, e, dib, 0, h - e, w, e);
    }
    if (H - 2 * e > 0)
        drawPart(dc, rect->left, rect->top + e, W, H - 2 * e, dib, 0, e, w, h - 2 * e);
    return 1;
}

int Gdi_FreeBitmapPair(tSKINBITMAP* pair)
{
    if (pair->hbm)
        DeleteObject(pair->hbm);
    if (pair->hbmMask)
        DeleteObject(pair->hbmMask);
    // Clearing the handles makes a second call harmless. The pair must be zeroed before first use,
    // or stray handles would be deleted.
    memset(pair, 0, sizeof(*pair));
    return 0;
}

// The old pair is dropped first, so a missing image or a zero size leaves it empty. A negative cx
// or cy means the image's own size.
void Gdi_CacheStretchedBitmap(tSKINBITMAP* pair, int cx, int cy, const tSKINIMAGE* image, int edge, BOOL vertical)
{
    Gdi_FreeBitmapPair(pair);
    if (!image || !image->dib)
        return;
    const int w = Dib_Width(image->dib), h = Dib_Height(image->dib);
    if (cx < 0)
        cx = w;
    if (cy < 0)
        cy = h;
    if (!cx || !cy)
        return;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would be monochrome too.
    pair->hbm = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    if (!dc || !pair->hbm) {
        if (dc)
            DeleteDC(dc);
        Gdi_FreeBitmapPair(pair);
        return;
    }
    pair->cx = cx;
    pair->cy = cy;
    HGDIOBJ old = SelectObject(dc, pair->hbm);
    const RECT all = {0, 0, cx, cy};
    if (cx == w && cy == h)
        drawPart(dc, 0, 0, w, h, image->dib, 0, 0, w, h);
    else if (vertical)
        Gdi_StretchDibSlicedV(dc, &all, image->dib, edge);
    else
        Gdi_StretchDibSlicedH(dc, &all, image->dib, edge);
    if (image->flags & SKINIMG_MASK) {
        pair->hbmMask = CreateBitmap(cx, cy, 1, 1, nullptr);
        HDC maskDc = CreateCompatibleDC(dc);
        if (pair->hbmMask && maskDc) {
            HGDIOBJ oldMask = SelectObject(maskDc, pair->hbmMask);
            // Magenta becomes 1 in the mask.
            SetBkColor(dc, RGB(255, 0, 255));
            BitBlt(maskDc, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
            // The transparent pixels turn black in the colour bitmap.
            SetBkColor(dc, RGB(0, 0, 0));
            // Mask bits of 1 expand to the background colour and 0 to the text colour, so the AND
            // blackens magenta and keeps the rest. Gdi_BlitMasked relies on that black.
            SetTextColor(dc, RGB(255, 255, 255));
            BitBlt(dc, 0, 0, cx, cy, maskDc, 0, 0, SRCAND);
            SelectObject(maskDc, oldMask);
        }
        if (maskDc)
            DeleteDC(maskDc);
    }
    // A bitmap can be selected into only one DC at a time, so it is released here for
    // Gdi_BlitMasked.
    SelectObject(dc, old);
    DeleteDC(dc);
}

void Gdi_BlitMasked(HDC dc, const RECT* rect, const tSKINBITMAP* pair, int xSrc, int ySrc)
{
    if (!pair->hbm)
        return;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, pair->hbm);
    if (!pair->hbmMask) {
        BitBlt(dc, rect->left, rect->top, W, H, memory, xSrc, ySrc, SRCCOPY);
    } else {
        // With these colours the AND keeps the target where the mask is 1 and blackens it
        // elsewhere. The XOR then leaves transparent pixels alone, as they are black in the image,
        // and puts the image colour on the blackened ones.
        const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        SelectObject(memory, pair->hbmMask);
        BitBlt(dc, rect->left, rect->top, W, H, memory, xSrc, ySrc, SRCAND);
        SelectObject(memory, pair->hbm);
        BitBlt(dc, rect->left, rect->top, W, H, memory, xSrc, ySrc, SRCINVERT);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

void Gdi_DrawStretchedSkinBitmap(HDC dc, const RECT* rect, const LONG* edge, const tSKINIMAGE* image,
                                 tSKINBITMAP* pair)
{
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    // Rebuilt only when empty or of another size, so repeated paints reuse the bitmap.
    if (image && image->dib && (!pair->hbm || pair->cx != W || pair->cy != H))
        Gdi_CacheStretchedBitmap(pair, W, H, image, edge ? (int)*edge : 0, FALSE);
    if (pair->hbm) {
        Gdi_BlitMasked(dc, rect, pair, 0, 0);
    } else {
        RECT r = *rect;
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_MIDDLE | BF_RECT);
    }
}

// Insets the groove by half the thumb width t, less half the edge e, at each end. For a width of
// 200, t = 32 and e = 4 it runs from 14 to 186.
RECT Gdi_CenteredGrooveRect(const RECT* rect, int e, int t, int gh)
{
    RECT g;
    g.left = rect->left + t / 2 - e / 2;
    g.right = g.left + (rect->right - rect->left) - t + e;
    g.top = (rect->top + rect->bottom + 1) / 2 - (gh + 1) / 2;
    g.bottom = g.top + gh;
    return g;
}

void Gdi_DrawCenteredSkinBitmap(HDC dc, const RECT* rect, const LONG* edge, const tSKINBITMAP* thumb,
                                const tSKINIMAGE* image, tSKINBITMAP* pair)
{
    const int e = edge ? (int)*edge : 0;
    // Without a thumb bitmap a width of 32 is assumed, and without an image the groove is 2 pixels
    // high.
    const int t = thumb && thumb->hbm ? thumb->cx : 32;
    const int gh = image && image->dib ? Dib_Height(image->dib) : 2;
    const RECT g = Gdi_CenteredGrooveRect(rect, e, t, gh);
    Gdi_DrawStretchedSkinBitmap(dc, &g, edge, image, pair);
}
