// Tests of the UI objects by number: colours, fonts, cursors, icons,
// brushes, pens, HSL conversion and UI bitmaps.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "display_check.h"
#include "test_paths.h"

namespace {

// GetModuleHandleA finds the DLL among the modules already loaded and adds no reference, so
// callers must not free this handle. The tests use it to load cursors straight from the resources
// and to find the file to copy.
HMODULE kernelModule()
{
    return GetModuleHandleA("talunk.dll");
}

// The vertical resolution is read because font heights are vertical. Tests feed it to
// MulDiv(points, dpi, 72), which rounds to the nearest pixel: 8 points at 96 dpi is 10.67, so 11.
int screenDpi()
{
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

}  // namespace

// ---- colours ------------------------------------------------------------------

TEST(UiColors, NegativeIdsReadSystemColoursAndDefaults)
{
    EXPECT_EQ(YqGetUIColorAbsolute(-5), GetSysColor(5));
    EXPECT_EQ(YqGetUIColorAbsolute(5), GetSysColor(5));
    // 153 is the last UI colour. The number after it gives 0xFFFFFFFF under either sign, a value
    // that no plain RGB colour can equal since its top byte is set.
    EXPECT_EQ(YqGetUIColorAbsolute(154), 0xFFFFFFFFu);
    EXPECT_EQ(YqGetUIColorAbsolute(-154), 0xFFFFFFFFu);
    // Values are COLORREFs, so the low byte is red: 0x0000C8 is red 200. The negative number asks
    // for the built-in default, which does not depend on what was set under the positive one.
    const struct { int id; COLORREF value; } defaults[] = {
        {100, 0x640000}, {109, 0xFF00FF}, {111, 0x0000C8}, {121, 0x00C100}, {130, 0x0000FF},
        {140, 0x5C5C5C}, {143, 0xFF8000}, {151, 0x800000}, {152, 0x00DCDC}, {153, 0xFF6121},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(YqGetUIColorAbsolute(-d.id), d.value) << d.id;
}

TEST(UiColors, SetStoresValueAndSettingButNotDefaults)
{
    // The colour is shared by the whole process, so the current value is kept and put back at the
    // end of the test.
    const DWORD before = YqGetUIColorAbsolute(100);
    ASSERT_TRUE(YqSetUIColor(100, 0x123456));
    EXPECT_EQ(YqGetUIColorAbsolute(100), 0x123456u);
    EXPECT_EQ(YqGetUIColorAbsolute(-100), 0x640000u);
    // The setting number is the colour number plus 400, so colour 100 is stored under 500. The
    // clean-up below and the checks on 499 and 554 rest on the same offset.
    EXPECT_EQ(YqGetMetric(YQ_KERNEL_METRICS, 500), 0x123456u);
    // Kind 0x04: the system colour of that index, now.
    ASSERT_TRUE(YqSetUIColor(100, YQUICOLOR_SYSTEM | COLOR_WINDOW));
    EXPECT_EQ(YqGetUIColorAbsolute(100), GetSysColor(COLOR_WINDOW));
    // Another top byte: the value as it stands.
    ASSERT_TRUE(YqSetUIColor(100, 0x7F000001));
    EXPECT_EQ(YqGetUIColorAbsolute(100), 0x7F000001u);
    ASSERT_TRUE(YqSetUIColor(100, before));
    // This has to follow the restore: YqSetUIColor writes the setting as well, so deleting first
    // would leave a fresh setting 500 behind.
    YqDeleteMetric(YQ_KERNEL_METRICS, 500, YQMETRIC_DWORD);

    // 99 and 154 are the numbers just outside the settable range 100 to 153. A refused call must
    // also leave no trace, so settings 499 and 554 are expected to be absent.
    EXPECT_FALSE(YqSetUIColor(99, 0x111111));
    EXPECT_FALSE(YqSetUIColor(154, 0x111111));
    EXPECT_EQ(YqDoesMetricExist(YQ_KERNEL_METRICS, 499, YQMETRIC_DWORD), S_FALSE);
    EXPECT_EQ(YqDoesMetricExist(YQ_KERNEL_METRICS, 554, YQMETRIC_DWORD), S_FALSE);
}

TEST(UiColors, DeepenedSystemColourTurnsMidGreyBlue)
{
    NEED_DISPLAY();
    // Find a system colour that is a mid grey (saturation below 20, 90 < L < 150).
    int index = -1;
    // The search stops at the first match, since the loop also ends once index is no longer
    // negative. Which colour it finds, if any, depends on the desktop's colour scheme.
    for (int i = 0; i < 31 && index < 0; ++i) {
        DWORD hsl = YqRGBtoHSL(GetSysColor(i));
        // A packed HSL value holds hue in the low byte, saturation in the second and lightness in
        // the third.
        int s = (hsl >> 8) & 0xFF, l = (hsl >> 16) & 0xFF;
        if (s < 20 && l > 90 && l < 150)
            index = i;
    }
    if (index < 0)
        GTEST_SKIP() << "no mid-grey system colour";
    const DWORD before = YqGetUIColorAbsolute(152);
    ASSERT_TRUE(YqSetUIColor(152, YQUICOLOR_DEEPENED | index));
    DWORD hsl = YqRGBtoHSL(GetSysColor(index));
    DWORD h = hsl & 0xFF, l = (hsl >> 16) & 0xFF;
    // The hue goes into both the hue and the saturation byte, and lightness moves to 150 or 90.
    // For the grey 0x808080, hue is 160 and lightness 120, which is not above 120, so the packed
    // value is 0x5AA0A0.
    COLORREF expected = YqHSLtoRGB(((l > 120 ? 150u : 90u) << 16) | (h << 8) | h);
    COLORREF got = YqGetUIColorAbsolute(152);
    EXPECT_EQ(got, expected);
    EXPECT_NE(got, GetSysColor(index));
    EXPECT_GT(GetBValue(got), GetRValue(got));  // grey has hue 160: blue
    // A colour that is not grey stays as it is.
    ASSERT_TRUE(YqSetUIColor(152, YQUICOLOR_DEEPENED | COLOR_HIGHLIGHT));
    DWORD hl = YqRGBtoHSL(GetSysColor(COLOR_HIGHLIGHT));
    // The scheme may have a highlight colour that is itself close to grey. The unchanged result is
    // therefore only required when its saturation is 20 or more.
    if (((hl >> 8) & 0xFF) >= 20) {
        EXPECT_EQ(YqGetUIColorAbsolute(152), GetSysColor(COLOR_HIGHLIGHT));
    }
    ASSERT_TRUE(YqSetUIColor(152, before));
    YqDeleteMetric(YQ_KERNEL_METRICS, 552, YQMETRIC_DWORD);
}

TEST(UiColors, HslKnownValues)
{
    // The scale runs to 240, not 255 or 360: a third of the hue circle is 80, which puts red at 0,
    // green at 80 and blue at 160. Greys, black and white have no hue of their own and report 160.
    const struct { COLORREF rgb; DWORD h, s, l; } cases[] = {
        {0x00FF0000, 160, 240, 120},  // blue
        {0x000000FF, 0, 240, 120},    // red
        {0x0000FF00, 80, 240, 120},   // green
        {0x00808080, 160, 0, 120},    // grey
        {0x00000000, 160, 0, 0},
        {0x00FFFFFF, 160, 0, 239},    // the lightness is halved by 512
    };
    for (const auto& c : cases) {
        DWORD hsl = YqRGBtoHSL(c.rgb);
        EXPECT_EQ(hsl & 0xFF, c.h) << std::hex << c.rgb;
        EXPECT_EQ((hsl >> 8) & 0xFF, c.s) << std::hex << c.rgb;
        EXPECT_EQ((hsl >> 16) & 0xFF, c.l) << std::hex << c.rgb;
    }
    EXPECT_EQ(YqHSLtoRGB(0x00780000 | (240 << 8) | 160), 0x00FF0000u);
    EXPECT_EQ(YqHSLtoRGB(0x00F00000), 0x00FFFFFFu);  // S 0: L x 255 / 240
    // Lightness 0x78 is 120, and 120 x 255 / 240 is 127.5. The fraction is dropped, giving 0x7F,
    // so mid grey 0x80 does not survive a round trip through HSL.
    EXPECT_EQ(YqHSLtoRGB(0x00780000), 0x007F7F7Fu);
}

// Windows half of the HSL interop check: RGB to HSL over a colour grid and
// HSL to RGB over an HSL grid, compared with python's colorsys.
TEST(DISABLED_UiHslTables, Write)
{
    // The DISABLED_ prefix keeps this out of normal runs; it has to be asked for with gtest's
    // option for disabled tests. Without an output directory it stops before opening a file.
    std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    FILE* f = fopen((dir + "\\rgb2hsl.txt").c_str(), "w");
    ASSERT_TRUE(f);
    // The steps 17, 15 and 51 all divide 255, so both ends of each channel are covered. That makes
    // 16 x 18 x 6 = 1728 lines, each with r, g, b and then h, s, l.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                DWORD hsl = YqRGBtoHSL(RGB(r, g, b));
                fprintf(f, "%d %d %d %lu %lu %lu\n", r, g, b, hsl & 0xFF, (hsl >> 8) & 0xFF, (hsl >> 16) & 0xFF);
            }
    fclose(f);
    f = fopen((dir + "\\hsl2rgb.txt").c_str(), "w");
    ASSERT_TRUE(f);
    // Hue stops short of 240 because the circle closes there, while saturation and lightness
    // include it. The grid gives 35 x 11 x 13 = 5005 lines.
    for (int h = 0; h < 240; h += 7)
        for (int s = 0; s <= 240; s += 24)
            for (int l = 0; l <= 240; l += 20) {
                COLORREF c = YqHSLtoRGB(((DWORD)l << 16) | ((DWORD)s << 8) | (DWORD)h);
                fprintf(f, "%d %d %d %d %d %d\n", h, s, l, GetRValue(c), GetGValue(c), GetBValue(c));
            }
    fclose(f);
}

// ---- fonts -------------------------------------------------------------------

TEST(UiFonts, StockIdsAndUnknownIds)
{
    const int stock[] = {10, 11, 12, 13, 14, 16, 17};
    for (int id : stock)
        EXPECT_EQ(YqGetUIFont(id), (HFONT)GetStockObject(id)) << id;
    // Font numbers in this range are GetStockObject indices, but index 15 is the default palette
    // and not a font. It falls back to the system font, as do 99 and 105, which lie outside the
    // kernel's own font numbers.
    EXPECT_EQ(YqGetUIFont(15), (HFONT)GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(YqGetUIFont(99), (HFONT)GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(YqGetUIFont(105), (HFONT)GetStockObject(SYSTEM_FONT));
}

TEST(UiFonts, KernelFontsCarryTheirDescription)
{
    NEED_DISPLAY();
    const int dpi = screenDpi();
    // A null face marks the fonts whose face depends on the pixel height; the loop works out the
    // expected name. Orientation is in tenths of a degree, so 900 is text turned by 90 degrees.
    const struct {
        int id, points, weight, pitch, outPrecision, orientation;
        const char* face;
    } fonts[] = {
        {100, 8, FW_DONTCARE, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, 0, "Helv"},
        {101, 8, FW_DONTCARE, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, 900, "Helv"},
        {102, 9, FW_DONTCARE, FIXED_PITCH, OUT_DEFAULT_PRECIS, 0, "Courier New"},
        {103, 9, FW_DONTCARE, FIXED_PITCH, OUT_DEFAULT_PRECIS, 900, "Courier New"},
        {104, 8, FW_BOLD, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, 0, "Helv"},
        {110, 7, FW_DONTCARE, VARIABLE_PITCH, OUT_TT_PRECIS, 0, nullptr},
        {111, 7, FW_DONTCARE, VARIABLE_PITCH, OUT_TT_PRECIS, 900, nullptr},
        {112, 7, FW_BOLD, VARIABLE_PITCH, OUT_TT_PRECIS, 0, nullptr},
        {120, 8, FW_DONTCARE, FIXED_PITCH, OUT_TT_PRECIS, 0, "Courier New"},
        {121, 8, FW_DONTCARE, FIXED_PITCH, OUT_TT_PRECIS, 900, "Courier New"},
    };
    for (const auto& f : fonts) {
        HFONT font = YqGetUIFont(f.id);
        ASSERT_EQ(GetObjectType(font), (DWORD)OBJ_FONT) << f.id;
        EXPECT_EQ(YqGetUIFont(f.id), font) << "cached " << f.id;
        LOGFONTA lf;
        ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), (int)sizeof(lf)) << f.id;
        // A negative lfHeight asks for the height of the characters without internal leading,
        // which is what a point size means. A positive value would be matched against the whole
        // cell.
        EXPECT_EQ(lf.lfHeight, -MulDiv(f.points, dpi, 72)) << f.id;
        EXPECT_EQ(lf.lfWeight, f.weight) << f.id;
        EXPECT_EQ(lf.lfPitchAndFamily, f.pitch | FF_SWISS) << f.id;
        EXPECT_EQ(lf.lfOutPrecision, f.outPrecision) << f.id;
        EXPECT_EQ(lf.lfQuality, PROOF_QUALITY) << f.id;
        EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET) << f.id;
        EXPECT_EQ(lf.lfOrientation, f.orientation) << f.id;
        // The small fonts change face with the screen. At 96 dpi, 7 points is 9 pixels, not above
        // 9, so Small Fonts is expected; at 120 dpi it is 12 pixels and Helv is expected.
        const char* face = f.face ? f.face : (MulDiv(f.points, dpi, 72) > 9 ? "Helv" : "Small Fonts");
        EXPECT_STREQ(lf.lfFaceName, face) << f.id;
    }
}

TEST(UiFonts, SizesAreExtentsOfZeroAndCached)
{
    NEED_DISPLAY();
    const SIZE* s = YqGetUIFontSize(100);
    ASSERT_NE(s, nullptr);
    SIZE direct;
    YqGetFontSize(YqGetUIFont(100), &direct);
    EXPECT_EQ(s->cx, direct.cx);
    EXPECT_EQ(s->cy, direct.cy);
    EXPECT_GT(s->cx, 0);
    // The same pointer comes back on a second call, so the SIZE belongs to the kernel and callers
    // must neither free nor change it.
    EXPECT_EQ(YqGetUIFontSize(100), s);
    ASSERT_NE(YqGetUIFontSize(13), nullptr);
    EXPECT_EQ(YqGetUIFontSize(18), nullptr);
    // An unknown number yields null here, whereas YqGetUIFont(99) yields the system font. Callers
    // must check the size pointer before using it.
    EXPECT_EQ(YqGetUIFontSize(99), nullptr);
    SIZE whole, part;
    // A count of 0 measures the whole string, a positive count only that many characters. With
    // digits 7 pixels wide, part is 14 and whole is 35, which equals 5 x 14 / 2.
    YqGetTextExtent(YqGetUIFont(102), "00000", 0, &whole);
    YqGetTextExtent(YqGetUIFont(102), "00000", 2, &part);
    EXPECT_EQ(whole.cx, 5 * part.cx / 2);  // a fixed font
}

// Windows half of the font size limits check: run in a prefix of its own
// whose kernel settings 1004 and 1003 hold 100 and 0 points.
TEST(DISABLED_UiFontSizeLimits, SettingsAreClamped)
{
    NEED_DISPLAY();
    // These checks stop the test in an ordinary environment, where the clamping would not be
    // exercised. For 1003 only the presence of the setting is checked, not its value.
    ASSERT_EQ(YqGetMetric(YQ_KERNEL_METRICS, 1004), 100u);
    ASSERT_EQ(YqDoesMetricExist(YQ_KERNEL_METRICS, 1003, YQMETRIC_DWORD), S_OK);
    LOGFONTA big, bold, small;
    ASSERT_TRUE(GetObjectA(YqGetUIFont(130), sizeof(big), &big));
    ASSERT_TRUE(GetObjectA(YqGetUIFont(134), sizeof(bold), &bold));
    ASSERT_TRUE(GetObjectA(YqGetUIFont(120), sizeof(small), &small));
    // 100 points is cut to 48 and 0 is raised to 1. At 96 dpi the heights become -64 and -1.
    EXPECT_EQ(big.lfHeight, -MulDiv(48, screenDpi(), 72));
    EXPECT_EQ(big.lfWeight, FW_MEDIUM);
    EXPECT_EQ(bold.lfHeight, -MulDiv(48, screenDpi(), 72));
    EXPECT_EQ(small.lfHeight, -MulDiv(1, screenDpi(), 72));
}

// ---- cursors and icons ------------------------------------------------------------

TEST(UiCursors, KernelCursorsAre32x32WithTheirHotSpots)
{
    NEED_DISPLAY();
    const struct { int id, x, y; } cursors[] = {
        {101, 10, 0}, {103, 9, 8}, {105, 15, 18}, {106, 15, 15}, {107, 15, 15}, {108, 15, 15},
        {109, 15, 14}, {110, 16, 15}, {111, 13, 13}, {112, 15, 15}, {113, 15, 15}, {114, 15, 15},
        {115, 15, 15}, {116, 15, 15}, {117, 15, 15}, {118, 15, 15}, {119, 15, 15}, {150, 3, 7},
        {151, 3, 15}, {152, 3, 7}, {153, 0, 0}, {154, 0, 0}, {175, 0, 15}, {176, 6, 0}, {177, 0, 11},
        {178, 4, 0}, {179, 1, 1}, {180, 2, 11}, {200, 0, 0}, {201, 0, 0}, {202, 0, 0}, {203, 0, 0},
        {204, 0, 0}, {205, 31, 0}, {206, 31, 0}, {207, 31, 0}, {208, 31, 0}, {209, 31, 0}, {210, 31, 0},
        {211, 31, 0}, {212, 31, 0}, {213, 31, 0}, {214, 0, 0}, {215, 0, 0}, {216, 0, 0}, {217, 0, 0},
        {218, 0, 0}, {219, 0, 0}, {220, 0, 0}, {221, 0, 0}, {223, 4, 0}, {224, 4, 0}, {225, 4, 0},
        {230, 15, 7}, {231, 16, 15}, {232, 0, 0}, {233, 0, 0}, {234, 19, 13},
    };
    HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    std::vector<HCURSOR> seen;
    for (const auto& c : cursors) {
        HCURSOR h = YqGetUICursor(c.id);
        // The arrow is what an unknown number gets, so receiving it here would mean that the
        // cursor failed to load.
        ASSERT_NE(h, arrow) << c.id;
        EXPECT_EQ(YqGetUICursor(c.id), h) << "cached " << c.id;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(h, &info)) << c.id;
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ((int)info.xHotspot, c.x) << c.id;
        EXPECT_EQ((int)info.yHotspot, c.y) << c.id;
        BITMAP bm;
        ASSERT_TRUE(GetObjectA(info.hbmMask, sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, 32) << c.id;
        EXPECT_EQ(bm.bmHeight, info.hbmColor ? 32 : 64) << c.id;  // monochrome: AND and XOR halves
        // GetIconInfo hands over new copies of the bitmaps, which the caller must delete; a
        // monochrome cursor has no colour bitmap. The cursor itself is cached and stays alive.
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        // Two numbers that wrongly shared one picture could still pass the hot spot check, as many
        // hot spots are alike. Comparing handles with the earlier ones catches that.
        for (HCURSOR other : seen)
            EXPECT_NE(other, h) << c.id;
        seen.push_back(h);
    }
}

// The pictures' masks: an inverting pixel turns white to black and black
// to white, a transparent one leaves the screen, a white one is white.
TEST(UiCursors, MasksInvertAndShowThrough)
{
    NEED_DISPLAY();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a 1 x 1 monochrome
    // bitmap, and one compatible with that would be monochrome too.
    HBITMAP bm = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    const COLORREF grounds[2] = {RGB(255, 255, 255), RGB(0, 0, 0)};
    for (COLORREF ground : grounds) {
        HBRUSH b = CreateSolidBrush(ground);
        RECT r = {0, 0, 32, 32};
        FillRect(dc, &r, b);
        DeleteObject(b);
        // The I-beam inverts; its stem runs through the hot spot (3, 7).
        ASSERT_TRUE(DrawIconEx(dc, 0, 0, YqGetUICursor(150), 32, 32, 0, nullptr, DI_NORMAL));
        // The XOR flips all colour bits: white 0xFFFFFF becomes 0 and black becomes 0xFFFFFF.
        EXPECT_EQ(GetPixel(dc, 3, 7), ground ^ 0xFFFFFF);
        EXPECT_EQ(GetPixel(dc, 20, 20), ground);
        // The ground is painted afresh so that no pixel of the I-beam remains under the arrow.
        FillRect(dc, &r, (HBRUSH)GetStockObject(ground ? WHITE_BRUSH : BLACK_BRUSH));
        // The arrow is white inside a black edge, with its tip at (0, 0).
        ASSERT_TRUE(DrawIconEx(dc, 0, 0, YqGetUICursor(200), 32, 32, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, 2, 8), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 30, 2), ground);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(UiCursors, SystemAndUnknownIds)
{
    HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    EXPECT_EQ(YqGetUICursor(222), arrow);  // only a language file supplies it
    EXPECT_EQ(YqGetUICursor(999), arrow);
    EXPECT_EQ(YqGetUICursor(0), arrow);
    // Numbers of the system's own cursors pass through: 32513 is the value of IDC_IBEAM and 32651
    // that of IDC_HELP.
    EXPECT_EQ(YqGetUICursor(32513), LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM));
    EXPECT_EQ(YqGetUICursor(32651), LoadCursorA(nullptr, (LPCSTR)IDC_HELP));
}

TEST(UiCursors, CursorsOutsideTheTableLoadByNumberAndName)
{
    NEED_DISPLAY();
    // Resource numbers are not UI cursor numbers. YqGetUICursor(150) has its hot spot at (3, 7),
    // while the resource numbered 150 has it at (0, 0).
    const struct { const char* name; int x, y; } extra[] = {
        {MAKEINTRESOURCEA(149), 0, 0}, {MAKEINTRESOURCEA(150), 0, 0}, {"IDC_RC_DRAG_SPREAD_PLUS", 15, 16}};
    for (const auto& e : extra) {
        HCURSOR h = LoadCursorA(kernelModule(), e.name);
        ASSERT_NE(h, nullptr);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(h, &info));
        EXPECT_EQ((int)info.xHotspot, e.x);
        EXPECT_EQ((int)info.yHotspot, e.y);
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
}

TEST(UiIcons, KernelIconsAtTheirSizes)
{
    NEED_DISPLAY();
    const struct { int id, size; } icons[] = {{100, 32}, {101, 16}};
    for (const auto& i : icons) {
        HICON h = YqGetUIIcon(i.id);
        ASSERT_NE(h, LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION)) << i.id;
        EXPECT_EQ(YqGetUIIcon(i.id), h);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(h, &info));
        EXPECT_TRUE(info.fIcon);
        BITMAP bm;
        // An icon without a colour bitmap has a mask of double height holding both halves. Its
        // width is still that of the icon, so only the width is compared.
        ASSERT_TRUE(GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, i.size) << i.id;
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
    EXPECT_EQ(YqGetUIIcon(32514), LoadIconA(nullptr, (LPCSTR)IDI_QUESTION));
    EXPECT_EQ(YqGetUIIcon(32517), LoadIconA(nullptr, (LPCSTR)IDI_WINLOGO));
    EXPECT_EQ(YqGetUIIcon(102), LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION));
}

// ---- brushes and pens --------------------------------------------------------------

namespace {

// Paints an 8 x 8 area with the brush (black on white) and reads back which
// pixels came out white, one byte per row, leftmost pixel in the top bit.
std::vector<int> paintBrushRows(HBRUSH brush)
{
    std::vector<int> rows;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    // A monochrome pattern takes the text colour for its 0 bits and the background colour for its
    // 1 bits. With black text on white, a pixel read back as white is a set bit, so alternate
    // white pixels from the left give 0xAA.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    RECT r = {0, 0, 8, 8};
    FillRect(dc, &r, brush);
    for (int y = 0; y < 8; ++y) {
        int row = 0;
        for (int x = 0; x < 8; ++x)
            row = (row << 1) | (GetPixel(dc, x, y) == RGB(255, 255, 255) ? 1 : 0);
        rows.push_back(row);
    }
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    return rows;
}

}  // namespace

TEST(UiBrushes, SolidBrushesOfSystemAndUiColours)
{
    NEED_DISPLAY();
    const int ids[] = {0, 5, 24, 100, 130, 153};
    for (int id : ids) {
        HBRUSH b = YqGetUIBrush(id);
        EXPECT_EQ(YqGetUIBrush(id), b);
        LOGBRUSH lb;
        ASSERT_EQ(GetObjectA(b, sizeof(lb), &lb), (int)sizeof(lb)) << id;
        EXPECT_EQ(lb.lbStyle, (UINT)BS_SOLID) << id;
        EXPECT_EQ(lb.lbColor, id < 100 ? GetSysColor(id) : YqGetUIColor(id)) << id;
    }
    // These sit at the edges of the accepted ranges: 25 and 99 lie between the system and UI
    // colours, 154 follows the last UI colour, and 9999 and 10016 enclose the pattern brushes
    // 10000 to 10015.
    const int unknown[] = {25, 99, 154, 9999, 10016};
    for (int id : unknown)
        EXPECT_EQ(YqGetUIBrush(id), (HBRUSH)GetStockObject(BLACK_BRUSH)) << id;
}

TEST(UiBrushes, PatternBrushesPaintTheirRows)
{
    NEED_DISPLAY();
    const BYTE patterns[16][8] = {
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // dither brush 10000
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},
        {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0},
        {0xFF, 0, 0, 0, 0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
        {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
        {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
        {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}, {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},
        {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
    };
    for (int i = 0; i < 16; ++i) {
        HBRUSH b = YqGetUIBrush(10000 + i);
        ASSERT_NE(b, (HBRUSH)GetStockObject(BLACK_BRUSH)) << 10000 + i;
        LOGBRUSH lb;
        ASSERT_TRUE(GetObjectA(b, sizeof(lb), &lb));
        EXPECT_EQ(lb.lbStyle, (UINT)BS_PATTERN) << 10000 + i;
        std::vector<int> rows = paintBrushRows(b);
        // The dither brush is a one-pixel checkerboard of either phase.
        if (i == 0 && rows[0] == 0x55) {
            // All eight rows are flipped together, turning 0x55 into 0xAA, so a faulty
            // checkerboard still fails below. Brush 10001 gets no such allowance and must start
            // with 0xAA.
            for (int& r : rows)
                r ^= 0xFF;
        }
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(rows[y], patterns[i][y]) << "brush " << 10000 + i << " row " << y;
    }
}

TEST(UiPens, StylesAndColours)
{
    NEED_DISPLAY();
    const struct { int id, style; UINT penStyle; } pens[] = {
        {5, 0, PS_SOLID}, {5, 1, PS_DOT}, {100, 0, PS_SOLID}, {153, 1, PS_DOT}};
    for (const auto& p : pens) {
        HPEN h = YqGetUIPenWithStyle(p.id, p.style);
        EXPECT_EQ(YqGetUIPenWithStyle(p.id, p.style), h);
        LOGPEN lp;
        ASSERT_EQ(GetObjectA(h, sizeof(lp), &lp), (int)sizeof(lp));
        EXPECT_EQ(lp.lopnStyle, p.penStyle);
        // Windows draws dotted pens as dots only at a width of one pixel.
        EXPECT_EQ(lp.lopnWidth.x, 1);
        EXPECT_EQ(lp.lopnColor, p.id < 100 ? GetSysColor(p.id) : YqGetUIColor(p.id));
    }
    HPEN black = (HPEN)GetStockObject(BLACK_PEN);
    // Styles other than 0 and 1, and colour numbers outside the known ranges, give the stock black
    // pen and not null.
    EXPECT_EQ(YqGetUIPenWithStyle(100, 2), black);
    EXPECT_EQ(YqGetUIPenWithStyle(100, -1), black);
    EXPECT_EQ(YqGetUIPenWithStyle(30, 0), black);
    EXPECT_NE(YqGetUIPenWithStyle(5, 0), YqGetUIPenWithStyle(5, 1));
}

TEST(UiClasses, RegisterAndUnregister)
{
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = inst;
    wc.lpszClassName = "UiClassesTestClass";
    ATOM atom = YqRegisterClass(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_FALSE(YqUnregisterClass(nullptr, inst));
    EXPECT_FALSE(YqUnregisterClass("UiClassesNoSuchClass", inst));
    // The second call with the same name must fail, which shows that the first really removed the
    // class.
    EXPECT_TRUE(YqUnregisterClass("UiClassesTestClass", inst));
    EXPECT_FALSE(YqUnregisterClass("UiClassesTestClass", inst));
}

// ---- UI bitmaps ------------------------------------------------------------------

namespace {

// A 16-colour 4 x 2 bitmap: the top row holds palette indices 0, 7, 8, 15,
// the bottom row 11, 10, 1, 2 (rows stored bottom-up).
std::vector<BYTE> sixteenColourDib()
{
    // The layout is that of a bitmap resource, which has no file header: 40 bytes of header, 64 of
    // palette and 8 of pixels. Four pixels need 2 bytes, but each row is padded to 4.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 16 * 4 + 8);
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 4;
    memcpy(dib.data(), &h, sizeof(h));
    RGBQUAD* table = (RGBQUAD*)(dib.data() + sizeof(h));
    // RGBQUAD stores blue first, so entry 1 is blue 16, green 8, red 4. The test reads it back as
    // RGB(4, 8, 16).
    for (int i = 0; i < 16; ++i)
        table[i] = RGBQUAD{(BYTE)(i * 16), (BYTE)(i * 8), (BYTE)(i * 4), 0};
    BYTE* bits = dib.data() + sizeof(h) + 64;
    // The high half of a byte is the left pixel, so 0xBA is index 11 and then 10. The top row
    // starts at byte 4 because of the row padding.
    bits[0] = 0xBA; bits[1] = 0x12;  // bottom row
    bits[4] = 0x07; bits[5] = 0x8F;  // top row
    return dib;
}

}  // namespace

TEST(UiBitmaps, RefusesMissingAndNonSixteenColourBitmaps)
{
    // Bitmap 101 is the one-bit dither pattern.
    EXPECT_EQ(YqLoadUIBitmapEx(nullptr, 101, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(YqLoadUIBitmapEx(nullptr, 4321, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST(UiBitmaps, ReplacesTheSixPaletteEntries)
{
    NEED_DISPLAY();
    // A copy of the kernel with a 16-colour bitmap added, mapped without
    // running its start-up, serves as the language instance's module.
    char dir[MAX_PATH], path[MAX_PATH], kernelPath[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    // GetTempPathA ends the path with a backslash, so none is added. The process number keeps
    // parallel runs from using the same file.
    snprintf(path, sizeof(path), "%suibitmap_%lu.dll", dir, GetCurrentProcessId());
    GetModuleFileNameA(kernelModule(), kernelPath, sizeof(kernelPath));
    ASSERT_TRUE(CopyFileA(kernelPath, path, FALSE));
    std::vector<BYTE> dib = sixteenColourDib();
    // FALSE keeps the resources already in the copy. The update has to be finished before the file
    // is mapped below, since a mapped module cannot be rewritten.
    HANDLE update = BeginUpdateResourceA(path, FALSE);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(UpdateResourceA(update, (LPCSTR)RT_BITMAP, MAKEINTRESOURCEA(700), 0, dib.data(), (DWORD)dib.size()));
    // A damaged one: the pixels are missing.
    ASSERT_TRUE(UpdateResourceA(update, (LPCSTR)RT_BITMAP, MAKEINTRESOURCEA(701), 0, dib.data(), 60));
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
    HMODULE module = LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    HYQLANG lang = nullptr;
    ASSERT_EQ(YqLang_Open(&lang, module, 0, 0), S_OK);

    EXPECT_EQ(YqLoadUIBitmapEx(lang, 701, 0, 0, 0, 0, 0, 0), nullptr);
    const COLORREF c0 = RGB(255, 0, 0), c7 = RGB(0, 255, 0), c8 = RGB(0, 0, 255), c15 = RGB(255, 255, 0),
                   c11 = RGB(0, 255, 255), c10 = RGB(255, 0, 255);
    // The colours are passed for palette entries 0, 7, 8, 15, 11 and 10, in that order and not
    // ascending. Six distinct values make a swapped pair show up in the pixel checks.
    HBITMAP bm = YqLoadUIBitmapEx(lang, 700, c0, c7, c8, c15, c11, c10);
    ASSERT_NE(bm, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    const COLORREF top[4] = {c0, c7, c8, c15};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(GetPixel(dc, x, 0), top[x]) << x;
    EXPECT_EQ(GetPixel(dc, 0, 1), c11);
    EXPECT_EQ(GetPixel(dc, 1, 1), c10);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(4, 8, 16));  // entry 1 kept (RGBQUAD order)

    // Colour translation: every pixel of the colour at (0, 0) takes the new one.
    BITMAP info;
    GetObjectA(bm, sizeof(info), &info);
    // A second pixel of the corner's colour is placed in the opposite corner, on another row. It
    // shows that the translation covers the whole area given by info and not just (0, 0) or a
    // connected patch.
    SetPixel(dc, 3, 1, c0);
    EXPECT_TRUE(YqBitmapColorTranslate(dc, &info, RGB(10, 20, 30)));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 1, 0), c7);
    EXPECT_EQ(GetPixel(dc, 0, 1), c11);
    // Nothing to do when (0, 0) already has the colour.
    EXPECT_TRUE(YqBitmapColorTranslate(dc, &info, RGB(10, 20, 30)));
    EXPECT_EQ(GetPixel(dc, 1, 0), c7);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);

    // The order matters: the language instance was opened on the module and is closed before the
    // module is unloaded, and the file can only be deleted once it is no longer mapped.
    YqLang_Close(lang);
    FreeLibrary(module);
    DeleteFileA(path);
}
