// skin_test.cpp - the skin: built-in skins, skins.ini with resources, files
// and damaged bitmaps, inheritance of the header images, recolouring that
// never touches the files, glyph strips, and the drawing helpers as a
// window shows them.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "windowcapture.h"
#include "talun/prefs.h"
#include "talun/skin.h"

#include "skinreach.h"
namespace {

// An 8-bit bottom-up BMP file whose palette index at (x, y) (y from the top)
// is pixel(x, y); the palette is a grey ramp with magenta at 255.
std::vector<uint8_t> bmpFile(int w, int h, uint8_t (*pixel)(int, int))
{
    // Rows of a BMP are padded to a multiple of four bytes: a width of 90 takes 92.
    const int stride = (w + 3) & ~3;
    // File header, info header, 256 colours of four bytes, then the rows. The pixels start at byte
    // 1078, and a 16 x 16 image makes a file of 1334 bytes. Padding stays zero.
    std::vector<uint8_t> b(14 + 40 + 1024 + (size_t)stride * h, 0);
    BITMAPFILEHEADER fh{};
    // The letters "BM", low byte first.
    fh.bfType = 0x4D42;
    fh.bfSize = (DWORD)b.size();
    fh.bfOffBits = 14 + 40 + 1024;
    memcpy(b.data(), &fh, 14);
    BITMAPINFOHEADER ih{};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 8;
    ih.biClrUsed = 256;
    memcpy(b.data() + 14, &ih, 40);
    RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(b.data() + 54);
    for (int i = 0; i < 255; ++i)
        pal[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
    // An RGBQUAD holds blue, green, red in that order; magenta reads the same both ways.
    pal[255] = {255, 0, 255, 0};
    // The rows are stored from the bottom up: in a 16 x 16 image the top row is the sixteenth in
    // the file, at byte 1078 + 15 * 16 = 1318.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[fh.bfOffBits + (size_t)(h - 1 - y) * stride + x] = pixel(x, y);
    return b;
}

// Blocks of 4 x 8 pixels with the values 40, 80, 120, 160 and 200; the pixel (4, 8) gives (1 + 1)
// % 5 = 2 and so 120. The index 255, magenta, never occurs.
uint8_t stripes(int x, int y) { return (uint8_t)(40 + ((x / 4 + y / 8) % 5) * 40); }

std::string scratchFolder()
{
    // The temporary path ends in a backslash already. The folder stays between tests, so creating
    // it fails most times, and that does no harm.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string folder = std::string(dir) + "talunskin\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // CREATE_ALWAYS empties a file that exists, so nothing of a longer earlier content remains.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(h);
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    // A file that cannot be opened has no size to ask for, and the result is an empty vector.
    if (GetFileSizeEx(h, &size)) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ReadFile(h, bytes.data(), (DWORD)bytes.size(), &got, nullptr);
    }
    CloseHandle(h);
    return bytes;
}

// Loading a skin with an ini can change the time display settings in g_Prefs, so the fixture keeps
// a copy and puts it back. Each test starts with a zeroed skin and without a skins.ini.
class Skin : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_Prefs;
        folder = scratchFolder();
        ini = folder + "skins.ini";
        DeleteFileA(ini.c_str());
    }
    void TearDown() override
    {
        // Several tests free the skin themselves. Freeing leaves it all zero, and a zeroed skin
        // can be freed again.
        Skin_Free(&skin);
        DeleteFileA(ini.c_str());
        g_Prefs = saved;
    }
    // Replaces the whole ini, so no key of an earlier case lives on. The text goes out byte for
    // byte, and callers write their own \r\n.
    void writeIni(const std::string& text) { writeFile(ini, std::vector<uint8_t>(text.begin(), text.end())); }
    tSKIN skin{};
    tPREFS saved{};
    std::string folder, ini;
};

}  // namespace

TEST_F(Skin, BuiltInSkinHasItsImagesAndGlyphLists)
{
    // Without an ini path only the skin's own resources count.
    Skin_LoadWithIni(&skin, 2, nullptr);
    ASSERT_NE(skin.imgBackground.dib, nullptr);
    EXPECT_EQ(skin.imgBackground.flags,
              (DWORD)(SKINIMG_TILE | SKINIMG_COLORIZE | SKINIMG_BUILTIN | SKINIMG_PRIVATECOPY))
        << "a recoloured resource is a copy: the resource itself is never written";
    EXPECT_EQ(skin.imgScribblePad.flags, (DWORD)(SKINIMG_MASK | SKINIMG_BUILTIN));
    EXPECT_EQ(skin.imgVertStereoFaderSilk.dib, nullptr) << "skin 2 has no stereo fader silk";
    EXPECT_NE(skin.imgVertFaderSilk.dib, nullptr);
    // Two images may point at the same pixels, so a pointer in the skin does not by itself mean a
    // bitmap of its own.
    EXPECT_EQ(skin.imgTrackHeader.dib, skin.imgSelectedTrackHeader.dib) << "skin 2 uses resource 145 twice";
    EXPECT_EQ(skin.cxScribblePadEdge, 5);
    EXPECT_EQ(skin.cxHorzFaderSilkEdge, 3);
    EXPECT_EQ(skin.cMainButtons, 88) << "the main buttons' strip holds the toolbar's 88 pictures";
    EXPECT_EQ(skin.cxMainButton, 18);
    EXPECT_EQ(skin.cyMainButton, 18);
    for (HIMAGELIST l : skin.himlMainButtons)
        EXPECT_NE(l, nullptr);
    EXPECT_EQ(skin.cTrackButtons, 32) << "the track buttons' strip holds a picture for every glyph the headers and strips name";
    EXPECT_EQ(skin.cPanSpeakers, 8);
    EXPECT_EQ(skin.cyPanSpeaker, 25);
    for (HIMAGELIST l : skin.himlLetters) {
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(l), 26);
    }
    EXPECT_NE(skin.imgBackground.hbm, nullptr);
    EXPECT_EQ(skin.hfontHandle, nullptr) << "the program's fonts are not installed";
    Skin_Free(&skin);
    // Every byte must be zero, not just the pointers, since the comparison runs over the whole
    // structure.
    const tSKIN zero{};
    EXPECT_EQ(memcmp(&skin, &zero, sizeof(skin)), 0);
}

// With the program's fonts installed the skin has its handle font, and its
// marks are the corner shapes the event area draws with: the fade-in
// handle's outline "(" and fill "*" in the top-left corner, the fade-out
// handle's "K" and "M" mirrored at the right, the crossfade mark "r".
TEST(HandleFont, DrawsTheCornerMarks)
{
    // A process of its own: the system keeps the face it found for a font
    // asked for before the program's fonts were installed.
    tSKIN skin{};
    // The fonts must be installed before the load, because the skin makes its handle font while
    // loading.
    Fonts_Install();
    Skin_LoadWithIni(&skin, 2, nullptr);
    ASSERT_NE(skin.hfontHandle, nullptr) << "the handle font's face is installed";
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, b);
    HGDIOBJ oldFont = SelectObject(dc, skin.hfontHandle);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The cell size is checked first, because the marks below are read as a grid of exactly 10 x
    // 10 pixels.
    EXPECT_EQ(tm.tmHeight, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 10);
    // The marks as rows of '#' (set) and '.' over the 10 x 10 cell.
    auto mark = [&](char c) {
        // Clears the whole bitmap, so that nothing of the mark before remains. The transparent
        // background then leaves black only where the glyph has pixels.
        RECT all{0, 0, 16, 16};
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 0, 0, &c, 1);
        std::string rows;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x)
                rows += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '#' : '.';
            rows += '\n';
        }
        return rows;
    };
    const std::string outline = mark('('), fill = mark('*'), rightOutline = mark('K'), rightFill = mark('M'),
                      cross = mark('r');
    // A row is 11 characters long with its line break, so row n starts at 11 * n: substr(11 * 4,
    // 11) is the fifth row.
    EXPECT_EQ(outline.substr(0, 11), "######....\n") << outline;
    EXPECT_EQ(outline.substr(11 * 4, 11), "##........\n") << outline;
    EXPECT_EQ(outline.substr(11 * 6, 11), "..........\n") << outline;
    EXPECT_EQ(fill.substr(11 * 1, 11), ".###......\n") << fill;
    EXPECT_EQ(rightOutline.substr(0, 11), "...######.\n") << rightOutline;
    EXPECT_EQ(rightFill.substr(11 * 1, 11), ".....###..\n") << rightFill;
    EXPECT_EQ(cross.substr(11 * 4, 11), ".#######..\n") << cross;
    EXPECT_EQ(mark('A'), std::string(10, '.') + "\n" + mark('A').substr(11)) << "other characters are blank";
    // A font or bitmap still selected into a device context cannot be deleted properly. Both come
    // out first, then the skin frees its font, and the installed fonts go last.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(b);
    DeleteDC(dc);
    Skin_Free(&skin);
    Fonts_Remove();
}

TEST_F(Skin, ChoosingTheSkin)
{
    struct Case {
        int chosen, base;
        BOOL high;
        int index;
    };
    // A base skin replaces the chosen one only where both are usable: 2 with base 5 gives 5, but
    // skin 0 stays 0, and the bases -1, 0 and 9 are ignored. A chosen 12 or -1 falls back to 0,
    // and so does skin 2 when high is FALSE.
    const Case cases[] = {{0, 5, TRUE, 0}, {2, 5, TRUE, 5}, {2, 5, FALSE, 0}, {2, -1, TRUE, 2},
                          {3, 9, TRUE, 3}, {12, -1, TRUE, 0}, {8, 0, TRUE, 8}, {-1, -1, TRUE, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Skin_ResolveIndex(c.chosen, c.base, c.high), c.index) << c.chosen << " " << c.base;
    // The same rule through the ini: skin 1 is asked for, and the flags found are those of skin 3.
    writeIni("[skins]\r\nBaseSkin=3\r\n");
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    EXPECT_EQ(skin.imgBackground.flags, (DWORD)(SKINIMG_TILE | SKINIMG_BUILTIN)) << "skin 3's background is not colorized";
}

TEST_F(Skin, IniNamesResourcesAndFiles)
{
    writeFile(folder + "99", bmpFile(32, 16, stripes));
    writeFile(folder + "bg.bmp", bmpFile(24, 24, stripes));
    // Skin 1 without an ini, to compare the pixels of resource 140 with.
    tSKIN reference{};
    Skin_LoadWithIni(&reference, 1, nullptr);
    struct Case {
        const char* value;
        bool builtin;
        int width;
    };
    const Case cases[] = {
        {"140", true, 64},      // a resource of three digits
        {"99", false, 32},      // two digits: a file beside the ini
        {"bg.bmp", false, 24},
        {"1000", true, 64},     // no such file: the skin's own image
        {"090", true, 64},      // below 100 and no file
        {"missing.bmp", true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // UseSection sends the reading on to another section, so the Background key is found under
        // [mine] and not under [skins].
        writeIni(std::string("[skins]\r\nUseSection=mine\r\n[mine]\r\nBackground=") + c.value + "\r\n");
        Skin_LoadWithIni(&skin, 1, ini.c_str());
        ASSERT_NE(skin.imgBackground.dib, nullptr);
        // The flag tells where the image came from and the width tells which it is: 64 for the
        // built-in one, 32 and 24 for the two files.
        EXPECT_EQ((skin.imgBackground.flags & SKINIMG_BUILTIN) != 0, c.builtin);
        EXPECT_EQ(Dib_Width(skin.imgBackground.dib), c.width);
        if (!strcmp(c.value, "140")) {
            // Rows of 64 pixels need no padding, so the pixels are exactly 64 * 64 bytes.
            EXPECT_EQ(memcmp(Dib_Bits(skin.imgBackground.dib), Dib_Bits(reference.imgBackground.dib), 64 * 64), 0);
        }
    }
    Skin_Free(&reference);
    DeleteFileA((folder + "99").c_str());
    DeleteFileA((folder + "bg.bmp").c_str());
}

TEST_F(Skin, DamagedBitmapFilesAreRefused)
{
    const std::vector<uint8_t> good = bmpFile(16, 16, stripes);
    // Gives a copy of the good file with one change, so that each case is damaged in a single
    // place and the good bytes stay as they are.
    auto with = [&](void (*change)(std::vector<uint8_t>&)) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    auto setDword = [](std::vector<uint8_t>& b, size_t at, DWORD v) { memcpy(&b[at], &v, 4); };
    (void)setDword;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Offsets from 14 on lie in the info header: 4 is the width, 8 the height, 14 the bits a
    // pixel, 16 the compression, 32 the colour count. In the file header 2 is the file size and 10
    // the start of the pixels. The good file has 1334 bytes: "cut short" has 1324 and still claims
    // 1334, and the case after it claims 1434.
    const Case cases[] = {
        {"whole", good, true},
        {"54 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 54), false},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), false},
        {"claims more than the file", with([](std::vector<uint8_t>& b) { DWORD v = (DWORD)b.size() + 100; memcpy(&b[2], &v, 4); }), false},
        {"not BM", with([](std::vector<uint8_t>& b) { b[0] = 'X'; }), false},
        {"huge colour count", with([](std::vector<uint8_t>& b) { DWORD v = 0x10000000; memcpy(&b[14 + 32], &v, 4); }), false},
        {"huge width", with([](std::vector<uint8_t>& b) { LONG v = 0x7FFFFFFF; memcpy(&b[14 + 4], &v, 4); }), false},
        {"top-down rows", with([](std::vector<uint8_t>& b) { LONG v = -16; memcpy(&b[14 + 8], &v, 4); }), false},
        {"compressed", with([](std::vector<uint8_t>& b) { DWORD v = BI_RLE8; memcpy(&b[14 + 16], &v, 4); }), false},
        {"rows elsewhere", with([](std::vector<uint8_t>& b) { DWORD v = 60; memcpy(&b[10], &v, 4); }), false},
        {"3 bits a pixel", with([](std::vector<uint8_t>& b) { b[14 + 14] = 3; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is tried twice, by the check alone and through a whole load, so the loader
        // must come to the same verdict as the check.
        EXPECT_EQ(Skin_IsValidBmpFile(c.bytes.data(), c.bytes.size()) != 0, c.accepted);
        Skin_Free(&skin);  // the skin maps its files: a mapped file cannot be rewritten
        writeFile(folder + "damaged.bmp", c.bytes);
        writeIni("[skins]\r\nBackground=damaged.bmp\r\n");
        Skin_LoadWithIni(&skin, 1, ini.c_str());
        EXPECT_EQ((skin.imgBackground.flags & SKINIMG_BUILTIN) == 0, c.accepted);
        ASSERT_NE(skin.imgBackground.dib, nullptr) << "a refused file leaves the skin's own image";
    }
    Skin_Free(&skin);
    DeleteFileA((folder + "damaged.bmp").c_str());
}

TEST_F(Skin, RecolouringNeverChangesTheFileAndRepeatsTheSame)
{
    const std::string file = folder + "colour.bmp";
    writeFile(file, bmpFile(16, 16, stripes));
    const std::vector<uint8_t> before = readFile(file);
    writeIni("[skins]\r\nBackground=colour.bmp\r\nColorizeBackground=1\r\nTileBackground=1\r\nMaskBackground=1\r\n");
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    ASSERT_TRUE(skin.imgBackground.flags & SKINIMG_COLORIZE);
    // In a packed bitmap the colour table follows the 40-byte header directly.
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(skin.imgBackground.dib) + 40);
    // A copy, because recolouring rewrites the table in place and the pointer would only show the
    // new colours.
    std::vector<RGBQUAD> once(table, table + 256);
    Skin_Recolor(&skin);
    // Recolouring its own result would shift the colours again: 128, once turned into the shadow
    // colour, is no longer the grey that stands for it. The original colours are kept in
    // savedColors.
    EXPECT_EQ(memcmp(once.data(), table, 256 * sizeof(RGBQUAD)), 0) << "a second recolouring gives the same colours";
    // Grey 128 becomes the shadow colour and 192 the face colour.
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(RGB(table[128].rgbRed, table[128].rgbGreen, table[128].rgbBlue), shadow);
    EXPECT_EQ(RGB(table[192].rgbRed, table[192].rgbGreen, table[192].rgbBlue), face);
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(RGB(table[255].rgbRed, table[255].rgbGreen, table[255].rgbBlue), RGB(255, 0, 255))
        << "magenta stays in a masked image";
    Skin_Free(&skin);
    EXPECT_EQ(readFile(file), before) << "the file itself never changes";
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    // The load made a new bitmap, so the table pointer from before the free must be fetched again.
    table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(skin.imgBackground.dib) + 40);
    ASSERT_NE(skin.imgBackground.savedColors, nullptr);
    // Byte 54 is where the palette starts in the file, after the two headers of 14 and 40 bytes.
    EXPECT_EQ(memcmp(skin.imgBackground.savedColors, before.data() + 54, 256 * sizeof(RGBQUAD)), 0)
        << "the reload starts from the file's own colours";
    Skin_Free(&skin);
    DeleteFileA(file.c_str());
}

TEST_F(Skin, HeadersInheritTheBackgroundFile)
{
    const std::string file = folder + "inherit.bmp";
    writeFile(file, bmpFile(16, 16, stripes));
    writeIni("[skins]\r\nBackground=inherit.bmp\r\n");
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    ASSERT_NE(skin.imgTrackHeader.dib, nullptr);
    // Recolouring changes a bitmap's own colour table. If the header shared the background's
    // bitmap, the two could not have different colours.
    EXPECT_NE(skin.imgTrackHeader.dib, skin.imgBackground.dib) << "colorized: a private copy carries its own colours";
    EXPECT_TRUE(skin.imgTrackHeader.flags & SKINIMG_PRIVATECOPY);
    EXPECT_FALSE(skin.imgTrackHeader.flags & SKINIMG_BUILTIN);
    EXPECT_EQ(Dib_Width(skin.imgTrackHeader.dib), 16);
    // Only the colours are the copy's own; its pixels equal the background's.
    EXPECT_EQ(memcmp(Dib_Bits(skin.imgTrackHeader.dib), Dib_Bits(skin.imgBackground.dib), 16 * 16), 0);
    EXPECT_TRUE(skin.imgSelectedTrackHeader.flags & SKINIMG_PRIVATECOPY);
    // Not colorized: the headers share the background's pixels, released once.
    writeIni("[skins]\r\nBackground=inherit.bmp\r\nColorizeBackground=0\r\n");
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    // The pointers are equal, which is how sharing differs from the copies above, whose pixels
    // were merely the same.
    EXPECT_EQ(skin.imgTrackHeader.dib, skin.imgBackground.dib);
    EXPECT_EQ(skin.imgSelectedTrackHeader.dib, skin.imgBackground.dib);
    Skin_Free(&skin);
    DeleteFileA(file.c_str());
}

TEST_F(Skin, IniSettingsAndTimeDisplayOverrides)
{
    // Colours are written as decimal COLORREF values, red in the low byte: 255 is pure red and
    // 65280, 0x00FF00, pure green.
    writeIni("[skins]\r\nFrameHotButtons=1\r\nHorzFaderSilkEdge=7\r\nMainButtonGlyphSize=9\r\n"
             "TimeTextColor=255\r\nTimeBackColor=65280\r\nTimeFontFaceName=Courier New\r\n");
    Skin_LoadWithIni(&skin, 1, ini.c_str());
    EXPECT_EQ(skin.fFrameHotButtons, 1);
    EXPECT_EQ(skin.cxHorzFaderSilkEdge, 7);
    EXPECT_EQ(skin.cxMainButton, 9);
    // 1584 / 9 = 176; with the built-in width of 18 the same strip gives 88.
    EXPECT_EQ(skin.cMainButtons, 176) << "the 1584-pixel strip holds 176 glyphs of 9";
    EXPECT_EQ(g_Prefs.TimeTextColor, 255);
    EXPECT_EQ(g_Prefs.TimeBackgroundColor, 65280);
    EXPECT_STREQ(g_Prefs.FontForTimeDisplay, "Courier New");
    // With the ini switched off nothing of it is read.
    g_Prefs = saved;
    g_Prefs.SkinOptionFlags = SKINOPT_NOINI;
    Skin_Load(&skin, 1);
    EXPECT_EQ(skin.fFrameHotButtons, 0);
    EXPECT_EQ(g_Prefs.TimeTextColor, saved.TimeTextColor);
}

TEST_F(Skin, GlyphStripRows)
{
    struct Case {
        int w, h, glyph, row;
        bool made;
        int count, cy;
    };
    // A strip 90 wide holds 90 / 18 = 5 glyphs, and a height of 38 makes two rows of 19, numbered
    // 0 and 1. A row outside that gives no list but still reports the height 19; a strip 8 high or
    // a glyph width of 0 leaves the height at 0.
    const Case cases[] = {
        {90, 38, 18, 0, true, 5, 19}, {90, 38, 18, 1, true, 5, 19}, {90, 38, 18, 2, false, 0, 19},
        {90, 8, 18, 0, false, 0, 0},  {90, 38, 0, 0, false, 0, 0},   {90, 38, 18, -1, false, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " glyph " << c.glyph << " row " << c.row);
        std::vector<uint8_t> file = bmpFile(c.w, c.h, stripes);
        tSKINIMAGE image{};
        // The bitmap starts behind the 14-byte file header. The image only points into the vector,
        // which must live as long as it is used.
        image.dib = reinterpret_cast<BITMAPINFOHEADER*>(file.data() + 14);
        // The width goes in and the height comes back through the same structure.
        SIZE size = {c.glyph, 0};
        HIMAGELIST list = Skin_CreateGlyphImageList(&image, &size, c.row);
        EXPECT_EQ(list != nullptr, c.made);
        if (list) {
            EXPECT_EQ(ImageList_GetImageCount(list), c.count);
            int cx = 0, cy = 0;
            ImageList_GetIconSize(list, &cx, &cy);
            EXPECT_EQ(cx, c.glyph);
            EXPECT_EQ(cy, c.cy);
            // The list belongs to the caller.
            ImageList_Destroy(list);
        }
        EXPECT_EQ(size.cy, c.cy);
    }
    SIZE size = {18, 0};
    tSKINIMAGE none{};
    EXPECT_EQ(Skin_CreateGlyphImageList(&none, &size, 0), nullptr);
}

namespace {

// A window that paints with the skin helpers, the way the program's panes
// and strips do.
struct Painted {
    // The two bitmap pairs are kept from one painting to the next, and the test frees them at its
    // end. The rectangles left and right share the edge at x = 74.
    tSKINBITMAP groove{};
    tSKINBITMAP thumb{};
    RECT left{10, 10, 74, 110}, right{74, 10, 170, 110}, fader{180, 20, 380, 60}, knob{200, 70, 216, 98},
        edge{240, 70, 380, 110};
};
// Global, because the window procedure has no other way to it; the test reads the fader's
// rectangle from it too.
Painted g_painted;

void paint(HDC dc)
{
    Painted& p = g_painted;
    RECT client{0, 0, 400, 130};
    // The window does not erase its background, so the whole client area is filled here first.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // Two rectangles side by side tile as one.
    POINT leftOrigin{p.left.left, p.left.top}, rightOrigin{p.right.left, p.right.top};
    Gdi_FillWithSkinBitmap(dc, &p.left, &leftOrigin, &g_Skin.imgBackground);
    Gdi_FillWithSkinBitmap(dc, &p.right, &rightOrigin, &g_Skin.imgBackground);
    Gdi_DrawCenteredSkinBitmap(dc, &p.fader, &g_Skin.cxHorzFaderSilkEdge, &p.thumb, &g_Skin.imgHorzFaderSilk,
                               &p.groove);
    Gdi_DrawStretchedSkinBitmap(dc, &p.knob, nullptr, &g_Skin.imgScrubSetThumb, &p.thumb);
    // BF_ADJUST asks for the rectangle to be shrunk to the inside of the edge. Working on a copy
    // keeps p.edge the same for every painting.
    RECT e = p.edge;
    Gdi_DrawSkinnedEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
}

LRESULT CALLBACK paintProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // BeginPaint and EndPaint mark the window as painted; without them Windows would send WM_PAINT
    // again and again.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        paint(BeginPaint(w, &ps));
        EndPaint(w, &ps);
        return 0;
    }
    // A window asked to print itself gets the device context in wParam and draws the same picture
    // as on the screen.
    if (m == WM_PRINTCLIENT) {
        paint((HDC)wp);
        return 0;
    }
    if (m == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

TEST_F(Skin, HelpersAsAWindowShowsThem)
{
    g_Prefs.SkinOptionFlags = SKINOPT_NOINI;
    // Painting reads g_Skin and not the fixture's skin, so this test loads that one and must free
    // it itself.
    Skin_Load(&g_Skin, 1);
    ASSERT_NE(g_Skin.imgBackground.dib, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = paintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunSkinPainted";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "Skin", WS_POPUP | WS_VISIBLE, 50, 50, 400, 130, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    // Paints at once, without a message loop, so the window has its content before it is captured.
    UpdateWindow(w);
    EXPECT_EQ(guitest::shoot(w, "skin_helpers"), "");
    const guitest::Shot shot = guitest::capture(w);
    ASSERT_FALSE(shot.empty());
    const int period = Dib_Width(g_Skin.imgBackground.dib);  // 64
    // The tiles repeat with the image's width and run on across the two rectangles.
    int compared = 0;
    // With a period of 64, x runs from 10 to 105 in 20 steps and y from 10 to 108 in 15, which
    // makes 300 comparisons. Starting at x = 10 the partner is at 74, already in the right
    // rectangle.
    for (int y = 10; y < 110; y += 7)
        for (int x = 10; x + period < 170; x += 5, ++compared)
            ASSERT_EQ(shot.at(x, y), shot.at(x + period, y)) << x << "," << y;
    // With a much wider image the loop would compare little or nothing and still pass; this count
    // catches that.
    EXPECT_GT(compared, 100);
    EXPECT_GT(shot.colours(RECT{10, 10, 170, 110}, 3), 2) << "the background shows its texture";
    // No magenta anywhere: masked images show what is beneath them.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            ASSERT_NE(shot.at(x, y), 0xFF00FFu) << x << "," << y;
    // The groove lies where the centring rule puts it, across the fader.
    const RECT g = Gdi_CenteredGrooveRect(&g_painted.fader, (int)g_Skin.cxHorzFaderSilkEdge, 16,
                                          Dib_Height(g_Skin.imgHorzFaderSilk.dib));
    EXPECT_EQ(g.bottom - g.top, 8);
    // Four pixels at each end are left out, so the colours counted come from the middle of the
    // groove.
    EXPECT_GT(shot.colours(RECT{g.left + 4, g.top, g.right - 4, g.bottom}, 3), 1);
    // A point inside the fader's rectangle but near its top, where the window colour shows.
    const uint32_t window = shot.at(185, 22);
    EXPECT_EQ(shot.at(185, g.top - 2), window) << "nothing is drawn above the groove";
    Gdi_FreeBitmapPair(&g_painted.groove);
    Gdi_FreeBitmapPair(&g_painted.thumb);
    // The window goes before the skin is freed, because its painting uses the images of g_Skin.
    DestroyWindow(w);
    Skin_Free(&g_Skin);
}

TEST_F(Skin, FillWithoutAnImageDrawsTheButtonFace)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // A positive height puts the bottom row first, and a row is 8 values of 32 bits. Index 9 read
    // below is therefore the second pixel of the second row from the bottom.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT r{0, 0, 8, 8};
    tSKINIMAGE none{};
    Gdi_FillWithSkinBitmap(dc, &r, nullptr, &none);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF has red in the low byte, a 32-bit DIB pixel has blue there: RGB(1, 2, 3) is
    // 0x030201 as a COLORREF and 0x010203 in the bitmap. The top byte carries no colour and is
    // masked off.
    const uint32_t expected = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    EXPECT_EQ(static_cast<uint32_t*>(bits)[9] & 0xFFFFFF, expected);
    // Without a bitmap both stretch helpers return 0.
    EXPECT_EQ(Gdi_StretchDibSlicedH(dc, &r, nullptr, 2), 0);
    EXPECT_EQ(Gdi_StretchDibSlicedV(dc, &r, nullptr, 2), 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(Skin, ResourcesWrittenToFiles)
{
    const std::string path = folder + "written.bin";
    EXPECT_EQ(Res_WriteToFile(MAKEINTRESOURCEA(140), MAKEINTRESOURCEA(2), path.c_str()), S_OK);
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GE(bytes.size(), 40u);
    // A bitmap resource has no file header, so the info header stands at byte 0, not at 14 as in
    // the files bmpFile makes.
    const BITMAPINFOHEADER* written = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    EXPECT_EQ(written->biWidth, 64);
    EXPECT_TRUE(Skin_IsValidPackedDib(written, bytes.size()));
    // Writing again over a longer file cuts it to the resource.
    writeFile(path, std::vector<uint8_t>(bytes.size() + 5000, 0xEE));
    EXPECT_EQ(Res_WriteToFile(MAKEINTRESOURCEA(140), MAKEINTRESOURCEA(2), path.c_str()), S_OK);
    EXPECT_EQ(readFile(path), bytes);
    // Font 1, the handle font, is a raster font file of face "YqHandle";
    // there is no font 2 (the logo).
    EXPECT_EQ(Res_WriteToFile(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(8), path.c_str()), S_OK);
    const std::vector<uint8_t> font = readFile(path);
    // Makes sure that the header bytes read below, up to 108, are there.
    ASSERT_GT(font.size(), 118u);
    EXPECT_EQ(font[0] | font[1] << 8, 0x200) << "a version 2 font file";
    // The header holds the offset of the face name as four bytes, low byte first. It is checked
    // against the file's size before the name is read through it.
    const size_t face = font[105] | font[106] << 8 | font[107] << 16 | (size_t)font[108] << 24;
    ASSERT_LT(face, font.size());
    EXPECT_STREQ((const char*)&font[face], "YqHandle");
    // The two failures have codes of their own: a resource that does not exist, and a file that
    // cannot be created.
    EXPECT_EQ(Res_WriteToFile(MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(8), path.c_str()), YQ_E_NOTFOUND);
    EXPECT_EQ(Res_WriteToFile(MAKEINTRESOURCEA(140), MAKEINTRESOURCEA(2), "Q:\\no\\such\\folder\\x.bin"),
              YQ_E_CANTOPEN);
    DeleteFileA(path.c_str());
    // The program writes the handle font beside itself, and no logo files
    // without the logo font; it removes what it wrote.
    Fonts_Install();
    char program[MAX_PATH];
    // Gives the program's folder; the slash is added so that file names can be put straight behind
    // it.
    YqGetModulePath(GetModuleHandleA(nullptr), program, sizeof(program));
    YqAddSlashToPathName(program, sizeof(program));
    // The file must equal the resource written out above, byte for byte.
    EXPECT_EQ(readFile(std::string(program) + "YqHandle.fnt"), font);
    for (const char* name : {"YqLogo.ttf", "YqLogo.fot"})
        EXPECT_EQ(GetFileAttributesA((std::string(program) + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    Fonts_Remove();
    for (const char* name : {"YqHandle.fnt", "YqLogo.ttf", "YqLogo.fot"})
        EXPECT_EQ(GetFileAttributesA((std::string(program) + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
}
