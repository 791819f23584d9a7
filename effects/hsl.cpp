// hsl.cpp - colour conversion between RGB and hue, saturation and lightness
// on the 0..240 scale, the library's own copy.
#include "controlset.h"

#include <algorithm>

namespace corv {

namespace {
// Converts colours in integer arithmetic between a COLORREF and a DWORD with hue in byte 0,
// saturation in byte 1 and lightness in byte 2. Red lies at hue 0, green at 80 and blue at 160.
// Rounding makes a round trip inexact: grey 128 becomes lightness 120 and returns as 127.
constexpr int kHslMax = 240;

// Gives one channel's level between n1 (low) and n2 (high): rising up to hue 40, high up to 120,
// falling up to 160, then low. Callers shift the hue by at most 80, so one wrap is enough.
int hueToRgb(int n1, int n2, int hue)
{
    if (hue < 0)
        hue += kHslMax;
    if (hue > kHslMax)
        hue -= kHslMax;
    if (hue < kHslMax / 6)
        return n1 + ((n2 - n1) * hue + kHslMax / 12) / (kHslMax / 6);
    if (hue < kHslMax / 2)
        return n2;
    if (hue < kHslMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHslMax * 2 / 3 - hue) + kHslMax / 12) / (kHslMax / 6);
    return n1;
}

int toByte(int v) { return std::min(255, std::max(0, (v * 255 + kHslMax / 2) / kHslMax)); }
}  // namespace

DWORD RgbToHsl(COLORREF color)
{
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    int mx = std::max(r, std::max(g, b));
    int mn = std::min(r, std::min(g, b));
    int l = ((mx + mn) * kHslMax + 256) >> 9;
    int h, s;
    // Greys go apart because diff would be a zero divisor below; their hue is a fixed 160, which
    // HslToRgb ignores at saturation 0.
    if (mx == mn) {
        s = 0;
        h = 160;
    } else {
        int sum = mx + mn, diff = mx - mn;
        if (l <= kHslMax / 2)
            s = (diff * kHslMax + sum / 2) / sum;
        else
            s = (diff * kHslMax + (510 - sum) / 2) / (510 - sum);
        int rd = ((mx - r) * (kHslMax / 6) + diff / 2) / diff;
        int gd = ((mx - g) * (kHslMax / 6) + diff / 2) / diff;
        int bd = ((mx - b) * (kHslMax / 6) + diff / 2) / diff;
        if (r == mx)
            h = bd - gd;
        else if (g == mx)
            h = kHslMax / 3 + rd - bd;
        else
            h = kHslMax * 2 / 3 + gd - rd;
        // Reds leaning to blue come out negative: RGB(255, 0, 128) gives 20 - 40 = -20, stored as
        // 220.
        if (h < 0)
            h += kHslMax;
        if (h > kHslMax)
            h -= kHslMax;
    }
    return (DWORD(l) << 16) | (DWORD(s) << 8) | DWORD(h);
}

COLORREF HslToRgb(DWORD hsl)
{
    int h = hsl & 0xFF, s = (hsl >> 8) & 0xFF, l = (hsl >> 16) & 0xFF;
    if (s == 0) {
        int grey = std::min(255, (l * 136) >> 7);
        return RGB(grey, grey, grey);
    }
    int m2 = l <= kHslMax / 2 ? (l * (kHslMax + s) + kHslMax / 2) / kHslMax
                              : l + s - ((l * s) + kHslMax / 2) / kHslMax;
    int m1 = 2 * l - m2;
    return RGB(toByte(hueToRgb(m1, m2, h + kHslMax / 3)), toByte(hueToRgb(m1, m2, h)),
               toByte(hueToRgb(m1, m2, h - kHslMax / 3)));
}

}  // namespace corv
