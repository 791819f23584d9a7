// faderamps.cpp - the program's eight grey ramp bitmaps, stretched with
// DrawDib to paint fade shapes, and the round handle of fades and
// keyframes.
#include <math.h>
#include <string.h>
#include "talun/faderamps.h"
#include "talunk.h"

// Builds eight greyscale DIBs from three 256-entry curves and stretches a horizontal slice of one
// onto a DC. FadeRamps_Create fills a set, FadeRamps_Draw reads the shared g_FadeRamps and opens
// its DrawDib handle when first needed, and FadeRamps_Destroy releases both. A set must be created
// before built-in shapes can appear, since a null ramp draws nothing. The ellipse routine at the
// end is independent of that state.
tFADERAMPS g_FadeRamps;

namespace {

const BYTE kEdgeGrey = 128;

// The ramp number for a shape: rising (null selector) or falling.
int rampFor(int shape, bool falling)
{
    // Falling ramps of shapes 2 and 3 are complements, not mirrors, of the rising ones. Shape 2
    // rises through t1[n] and falls through t2[255 - n]: at n = 128 that is 24 and 230, together
    // almost full scale.
    static const int kRising[4] = {2, 0, 4, 6}, kFalling[4] = {3, 1, 5, 7};
    return falling ? kFalling[shape] : kRising[shape];
}

// n indexes 256-entry tables directly, so FADERAMP_WIDTH must not exceed 256.
BYTE valueOf(int ramp, int n, const BYTE* t0, const BYTE* t1, const BYTE* t2)
{
    switch (ramp) {
    case 0: return t0[0];
    case 1: return t0[255];
    case 2: return t0[n];
    case 3: return t0[255 - n];
    case 4: return t1[n];
    case 5: return t2[255 - n];
    case 6: return t2[n];
    default: return t1[255 - n];
    }
}

}  // namespace

BYTE* FadeRamps_Bits(BITMAPINFOHEADER* dib)
{
    // Pixels follow the header, optional masks and colour table. An 8-bit DIB with a 40-byte
    // header and biClrUsed 0 implies 256 colours, so its bits begin at 40 + 1024 = 1064.
    DWORD extra = dib->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
    DWORD colours = dib->biClrUsed ? dib->biClrUsed : (dib->biBitCount <= 8 ? 1u << dib->biBitCount : 0);
    return reinterpret_cast<BYTE*>(dib) + dib->biSize + extra + colours * sizeof(RGBQUAD);
}

void FadeRamps_Tables(BYTE linear[256], BYTE slow[256], BYTE fast[256])
{
    const double step = 1.0 / 255;
    for (int i = 0; i < 256; ++i) {
        const double x = i * step;
        linear[i] = (BYTE)(int)(x * 255);
        // The cast truncates. For i = 128, x is about 0.502, giving 24 here and 231 in the fast
        // table.
        slow[i] = (BYTE)(int)(pow(x, 3.4) * 255);
        fast[i] = (BYTE)(int)((1 - pow(1 - x, 3.4)) * 255);
    }
}

HRESULT FadeRamps_Create(tFADERAMPS* set, HPALETTE palette)
{
    // Clearing first lets FadeRamps_Destroy run on a half-built set. It also forgets earlier
    // handles, so destroy a used set before creating it again.
    memset(set, 0, sizeof *set);
    set->palette = palette;
    BYTE t0[256], t1[256], t2[256];
    FadeRamps_Tables(t0, t1, t2);
    // Room for the header, bit masks and the rows.
    const SIZE_T bytes = sizeof(BITMAPINFOHEADER) + 16 * sizeof(DWORD) + FADERAMP_WIDTH * FADERAMP_HEIGHT * 4;
    for (int r = 0; r < FADERAMP_COUNT; ++r) {
        BITMAPINFOHEADER* dib = static_cast<BITMAPINFOHEADER*>(GlobalAlloc(GPTR, bytes));
        HRESULT hr = dib ? YqVideo_InitBitmapInfo(dib, YQPIXEL_RGB32, FADERAMP_WIDTH, FADERAMP_HEIGHT, nullptr, 0,
                                                  nullptr)
                         : E_OUTOFMEMORY;
        // Stored before the result is checked, so that the failure path frees this block too.
        if (dib)
            set->ramps[r] = dib;
        if (FAILED(hr)) {
            FadeRamps_Destroy(set);
            return hr;
        }
        BYTE* bits = FadeRamps_Bits(dib);
        for (int row = 0; row < FADERAMP_HEIGHT; ++row)
            for (int n = 0; n < FADERAMP_WIDTH; ++n) {
                const BYTE v = (row == 0 || row == FADERAMP_HEIGHT - 1) ? kEdgeGrey : valueOf(r, n, t0, t1, t2);
                // Equal bytes in all four positions make grey whatever the channel order, and
                // 32-bit rows need no padding.
                memset(bits + ((size_t)row * FADERAMP_WIDTH + n) * 4, v, 4);
            }
    }
    return S_OK;
}

void FadeRamps_Destroy(tFADERAMPS* set)
{
    for (BITMAPINFOHEADER*& dib : set->ramps) {
        if (dib)
            GlobalFree(dib);
        dib = nullptr;
    }
    if (set->drawDib)
        DrawDibClose(set->drawDib);
    set->drawDib = nullptr;
    // The palette is only forgotten, not deleted; it stays the caller's.
    set->palette = nullptr;
}

void FadeRamps_Draw(HDC dc, const RECT* dest, double start, double end, int shape, const void* selector)
{
    tFADERAMPS* set = &g_FadeRamps;
    const BITMAPINFOHEADER* dib = nullptr;
    // For shapes 0 to 3 only the selector's nullness matters; for other shapes it is itself the
    // DIB to draw.
    if (shape >= 0 && shape <= 3)
        dib = set->ramps[rampFor(shape, selector != nullptr)];
    else
        dib = static_cast<const BITMAPINFOHEADER*>(selector);
    if (!dib)
        return;
    // DrawDib is opened at the first drawing: a run that paints no fade
    // does not load the video library.
    if (!set->drawDib) {
        set->drawDib = DrawDibOpen();
        if (!set->drawDib)
            return;
        if (set->palette)
            DrawDibSetPalette(set->drawDib, set->palette);
    }
    HPALETTE old = nullptr;
    if (set->palette) {
        old = SelectPalette(dc, set->palette, FALSE);
        RealizePalette(dc);
    }
    int f = (int)(FADERAMP_WIDTH * start), e = (int)(FADERAMP_WIDTH * end);
    f = f < 0 ? 0 : (f > FADERAMP_WIDTH ? FADERAMP_WIDTH : f);
    e = e < 0 ? 0 : (e > FADERAMP_WIDTH ? FADERAMP_WIDTH : e);
    // An empty slice is widened to one column: start = end = 1 gives f = e = FADERAMP_WIDTH, so f
    // steps back by one.
    if (e - f < 1) {
        if (f + 1 <= FADERAMP_WIDTH)
            e = f + 1;
        else
            f = e - 1;
    }
    BITMAPINFOHEADER* header = const_cast<BITMAPINFOHEADER*>(dib);
    DrawDibDraw(set->drawDib, dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, header,
                FadeRamps_Bits(header), f, 0, e - f, dib->biHeight < 0 ? -dib->biHeight : dib->biHeight, 0);
    if (old)
        SelectPalette(dc, old, FALSE);
}

void Gdi_DrawHandleEllipse(HDC dc, int x, int y, int width, int height, BOOL dark)
{
    HBRUSH brush = CreateSolidBrush(dark ? 0x000000 : 0xFFFFFF);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(dark ? WHITE_PEN : BLACK_PEN));
    Ellipse(dc, x - width / 2, y - height / 2, x + width / 2, y + height / 2);
    SelectObject(dc, oldPen);
    // The brush must leave the DC before DeleteObject can delete it; the stock pen needs no
    // deletion.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}
