// uibrushes.cpp - brushes and pens by number: solid brushes and pens of the
// system colours 0-24 and the UI colours 100-153 (two pen styles, solid and
// dotted), the dither brush 10000 and the pattern brushes 10001-10015.
#include "talunk.h"
#include "kernelstate.h"
#include "uiobjects.h"

namespace {

using namespace talunk;

// Hands out shared brushes and pens by number, creating each on first request and keeping it in
// g_brushes. Callers must not delete the handles, since later requests return the same ones. An
// unknown number or a failed creation yields a stock black object instead of null.
// uiBrushesAndPensDelete releases the whole cache; until then an object keeps the colour it was
// created with, even if the system or UI colour changes.
constexpr int kPatternCount = 15;  // brushes 10001-10015
constexpr int kDitherBrush = 10000;

// Rows of the pattern brushes 10001-10015, top to bottom, leftmost pixel in
// the most significant bit.
const BYTE kPatterns[kPatternCount][8] = {
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00},
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
    {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
};

struct BrushCache {
    HBRUSH systemBrushes[kSystemColorCount];
    HBRUSH colorBrushes[kUIColorCount];
    HBRUSH ditherBrush;
    HBITMAP ditherBitmap;
    HBRUSH patternBrushes[kPatternCount];
    // The second index is the style: 0 solid, 1 dotted.
    HPEN systemPens[kSystemColorCount][2];
    HPEN colorPens[kUIColorCount][2];
};

// Static storage starts zeroed, and a null handle means the object has not been created yet.
BrushCache g_brushes;

HBRUSH blackBrush()
{
    return (HBRUSH)GetStockObject(BLACK_BRUSH);
}

HPEN blackPen()
{
    return (HPEN)GetStockObject(BLACK_PEN);
}

}  // namespace

namespace talunk {

void uiBrushesAndPensDelete()
{
    deleteAll(g_brushes.systemBrushes, kSystemColorCount);
    deleteAll(g_brushes.colorBrushes, kUIColorCount);
    HGDIOBJ o = g_brushes.ditherBrush;
    deleteObject(o);
    g_brushes.ditherBrush = nullptr;
    // The brush goes before the bitmap it was made from. Both fields are cleared so that the next
    // request builds them again.
    o = g_brushes.ditherBitmap;
    deleteObject(o);
    g_brushes.ditherBitmap = nullptr;
    deleteAll(g_brushes.patternBrushes, kPatternCount);
    // The pens of a two-dimensional array lie one after another, so the table is passed as a flat
    // list of twice the length.
    deleteAll(&g_brushes.systemPens[0][0], kSystemColorCount * 2);
    deleteAll(&g_brushes.colorPens[0][0], kUIColorCount * 2);
}

}  // namespace talunk

YQEXPORT HBRUSH YQAPI YqGetUIBrush(int id)
{
    // Stays null for a number outside every range, which the last line turns into the black brush.
    // A failed creation leaves a null in the slot, so the next call tries again.
    HBRUSH* slot = nullptr;
    if (id >= 0 && id < kSystemColorCount) {
        slot = &g_brushes.systemBrushes[id];
        if (!*slot)
            *slot = CreateSolidBrush(GetSysColor(id));
    } else if (id >= kFirstUIColor && id <= kLastUIColor) {
        slot = &g_brushes.colorBrushes[id - kFirstUIColor];
        if (!*slot)
            *slot = CreateSolidBrush(YqGetUIColor(id));
    } else if (id == kDitherBrush) {
        slot = &g_brushes.ditherBrush;
        if (!*slot) {
            // The bitmap is kept apart from the brush, so a failed brush creation can be retried
            // without loading it again.
            if (!g_brushes.ditherBitmap) {
                HYQLANG lang = talunk::kernelState().language;
                g_brushes.ditherBitmap = lang ? YqLoadBitmap(lang, MAKEINTRESOURCEA(101))
                                         : LoadBitmapA(talunk::kernelState().instance, MAKEINTRESOURCEA(101));
            }
            if (g_brushes.ditherBitmap)
                *slot = CreatePatternBrush(g_brushes.ditherBitmap);
        }
    } else if (id > kDitherBrush && id <= kDitherBrush + kPatternCount) {
        // Pattern numbers start one above the dither brush: 10001 uses row 0 and 10015 row 14.
        slot = &g_brushes.patternBrushes[id - kDitherBrush - 1];
        if (!*slot) {
            // 16 x 8 pixels, each row the pattern byte twice (word-aligned rows).
            const BYTE* rows = kPatterns[id - kDitherBrush - 1];
            BYTE bits[16];
            // Row 3, for example, fills bytes 6 and 7.
            for (int r = 0; r < 8; ++r)
                bits[2 * r] = bits[2 * r + 1] = rows[r];
            // One bit per pixel carries no colour of its own; the brush is painted in the text and
            // background colours of the DC it is used in.
            HBITMAP bm = CreateBitmap(16, 8, 1, 1, bits);
            if (bm) {
                *slot = CreatePatternBrush(bm);
                DeleteObject(bm);  // the brush keeps its own copy of the pattern
            }
        }
    }
    return slot && *slot ? *slot : blackBrush();
}

YQEXPORT HPEN YQAPI YqGetUIPenWithStyle(int id, int style)
{
    // Tested first because style is used directly as an array index.
    if (style != 0 && style != 1)
        return blackPen();
    HPEN* slot;
    COLORREF colour;
    if (id >= 0 && id < kSystemColorCount) {
        slot = &g_brushes.systemPens[id][style];
        colour = GetSysColor(id);
    } else if (id >= kFirstUIColor && id <= kLastUIColor) {
        slot = &g_brushes.colorPens[id - kFirstUIColor][style];
        colour = YqGetUIColor(id);
    } else {
        return blackPen();
    }
    // The width has to stay 1, as GDI draws PS_DOT pens dotted only at that width or less.
    if (!*slot)
        *slot = CreatePen(style == 0 ? PS_SOLID : PS_DOT, 1, colour);
    return *slot ? *slot : blackPen();
}
