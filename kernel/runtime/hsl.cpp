// hsl.cpp - conversion between RGB colours and the 0-240 hue, saturation
// and luminance of the system's colour chooser.
#include "talunk.h"

YQEXPORT DWORD YQAPI YqRGBtoHSL(COLORREF colour)
{
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int l = ((mx + mn) * 240 + 256) >> 9;
    if (mx == mn)
        return ((DWORD)l << 16) | 160;
    const int d = mx - mn;
    const int sum = l <= 120 ? mx + mn : 512 - (mx + mn);
    const int s = (d * 240 + sum / 2) / sum;
    const int rd = ((mx - r) * 40 + d / 2) / d;
    const int gd = ((mx - g) * 40 + d / 2) / d;
    const int bd = ((mx - b) * 40 + d / 2) / d;
    int h;
    if (r == mx)
        h = bd - gd;
    else if (g == mx)
        h = 80 + rd - bd;
    else
        h = 160 + gd - rd;
    if (h < 0)
        h += 240;
    if (h > 240)
        h -= 240;
    return ((DWORD)l << 16) | ((DWORD)s << 8) | (DWORD)h;
}

namespace {

int hslStep(int m1, int m2, int h)
{
    while (h < 0)
        h += 240;
    while (h > 239)
        h -= 240;
    if (h < 40)
        return m1 + ((m2 - m1) * h + 20) / 40;
    if (h < 120)
        return m2;
    if (h < 160)
        return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
    return m1;
}

}  // namespace

YQEXPORT COLORREF YQAPI YqHSLtoRGB(DWORD hsl)
{
    const int h = (int)(hsl & 0xFF), s = (int)((hsl >> 8) & 0xFF), l = (int)((hsl >> 16) & 0xFF);
    if (s == 0) {
        const int v = l * 255 / 240;
        return RGB(v, v, v);
    }
    const int m2 = l <= 120 ? (l * (240 + s) + 120) / 240 : l + s - (l * s + 120) / 240;
    const int m1 = 2 * l - m2;
    const int r = (hslStep(m1, m2, h + 80) * 255 + 120) / 240;
    const int g = (hslStep(m1, m2, h) * 255 + 120) / 240;
    const int b = (hslStep(m1, m2, h - 80) * 255 + 120) / 240;
    return RGB(r, g, b);
}
