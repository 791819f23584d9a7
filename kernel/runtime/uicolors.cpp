// uicolors.cpp - the UI colour table: colours 100-153 by number, kept in
// the kernel's settings 500-553, each an RGB value, a system colour or a
// deepened system colour.
#include "talunk.h"
#include "uiobjects.h"

namespace {

using namespace talunk;

// Added to the colour id, not to the table index, so id 120 lives in setting 520. uiColorsOn and
// YqSetUIColor must use the same sum, or a stored colour would not be found again.
constexpr int kColorSettingOffset = 400;

// COLORREF order, 0x00BBGGRR, so 0x640000 is a dark blue. Every entry has a zero top byte, so a
// default is returned as plain RGB.
const COLORREF kDefaultColors[kUIColorCount] = {
    0x640000, 0xC80000, 0x640000, 0xC80000, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x000064, 0x0000C8, 0x000064, 0x0000C8, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x004800, 0x00C100, 0x004800, 0x00C100, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x0000FF, 0xFFFFFF, 0x808000, 0x008000, 0x008000, 0x808000, 0x0000FF, 0xFF0000, 0x808000, 0xFFFF00,
    0x5C5C5C, 0x0000FF, 0xFF0000, 0xFF8000, 0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00C000, 0xC00000, 0x008000,
    0x008080, 0x800000, 0x00DCDC, 0xFF6121,
};

struct ColorTable {
    DWORD colors[kUIColorCount];
    bool loaded;
};

ColorTable g_colors;

// Depth is read from a 1 x 1 bitmap made compatible with the screen. Failure gives 0, which the
// caller's test for 8 or fewer treats as a low-colour screen.
int screenBitsPerPixel()
{
    ScreenDC screen;
    if (!screen.get())
        return 0;
    HBITMAP probe = CreateCompatibleBitmap(screen.get(), 1, 1);
    if (!probe)
        return 0;
    BITMAP bm = {};
    GetObjectA(probe, sizeof(bm), &bm);
    DeleteObject(probe);
    return bm.bmPlanes * bm.bmBitsPixel;
}

}  // namespace

namespace talunk {

void uiColorsOn()
{
    for (int i = 0; i < kUIColorCount; ++i) {
        // -1 stands for no stored colour; white, 0x00FFFFFF, stays distinct from it.
        LONG v = YqGetMetricEx(YQ_KERNEL_METRICS, kFirstUIColor + i + kColorSettingOffset, -1, 0x7FFFFFFF, -1);
        g_colors.colors[i] = v == -1 ? kDefaultColors[i] : (DWORD)v;
    }
    g_colors.loaded = true;
}

}  // namespace talunk

YQEXPORT COLORREF YQAPI YqGetUIColorAbsolute(int id)
{
    // A negative id asks for the built-in default: -105 reads entry 5, black, without loading the
    // table.
    const bool defaults = id < 0;
    int n = defaults ? -id : id;
    if (n < kFirstUIColor)
        return GetSysColor(n);
    if (n > kLastUIColor)
        return 0xFFFFFFFF;
    if (!defaults && !g_colors.loaded)
        talunk::uiColorsOn();
    DWORD v = defaults ? kDefaultColors[n - kFirstUIColor] : g_colors.colors[n - kFirstUIColor];
    switch (v & 0xFF000000) {
    case 0x00000000:
        return v;
    case YQUICOLOR_SYSTEM:
        return GetSysColor((int)(v & 0x00FFFFFF));
    case YQUICOLOR_DEEPENED: {
        COLORREF c = GetSysColor((int)(v & 0x00FFFFFF));
        if (screenBitsPerPixel() <= 8)
            return c;
        DWORD hsl = YqRGBtoHSL(c);
        DWORD h = hsl & 0xFF, s = (hsl >> 8) & 0xFF, l = (hsl >> 16) & 0xFF;
        // Near-greys of middle lightness change. System grey 0x808080 has s 0 and l 120, so its
        // lightness drops to 90; from 121 it would rise to 150.
        if (s < 20 && l > 90 && l < 150)
            return YqHSLtoRGB(((l > 120 ? 150u : 90u) << 16) | (h << 8) | h);
        return c;
    }
    default:
        return v;
    }
}

YQEXPORT COLORREF YQAPI YqGetUIColor(int id)
{
    COLORREF c = YqGetUIColorAbsolute(id);
    ScreenDC screen;
    if (!screen.get())
        return c;
    COLORREF nearest = GetNearestColor(screen.get(), c);
    return nearest == CLR_INVALID ? c : nearest;
}

YQEXPORT BOOL YQAPI YqSetUIColor(int id, DWORD value)
{
    if (id < kFirstUIColor || id > kLastUIColor)
        return 0;
    // Load before storing, or the first later read would refill the table over this entry.
    if (!g_colors.loaded)
        talunk::uiColorsOn();
    g_colors.colors[id - kFirstUIColor] = value;
    YqSetMetric(YQ_KERNEL_METRICS, id + kColorSettingOffset, value);
    return 1;
}
