// The library's static picture and logo controls: text, bitmaps and DIBs
// fitted by style, the greyed look, and the logo's colour ramp and click.
#include <cstring>

#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

// A packed 24-bit DIB of one colour.
std::vector<BYTE> solidDib(int w, int h, COLORREF c)
{
    const int row = (w * 3 + 3) & ~3;
    std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + size_t(row) * h);
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = 24;
    BYTE* bits = bytes.data() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bits[y * row + 3 * x] = GetBValue(c);
            bits[y * row + 3 * x + 1] = GetGValue(c);
            bits[y * row + 3 * x + 2] = GetRValue(c);
        }
    return bytes;
}

// A device bitmap of one colour inside a white frame, so that the
// background replacement (the top-left pixel's colour) leaves the middle.
HBITMAP framedBitmap(int w, int h, COLORREF c)
{
    std::vector<BYTE> dib = solidDib(w, h, c);
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER);
    const int row = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                memset(bits + y * row + 3 * x, 0xFF, 3);
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateDIBitmap(screen, hdr, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(hdr), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return b;
}

// The bounding box of the pixels of one colour in a shot.
RECT boxOf(const guitest::Shot& shot, uint32_t colour)
{
    RECT r{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y) == colour) {
                r.left = x < r.left ? x : r.left;
                r.top = y < r.top ? y : r.top;
                r.right = x + 1 > r.right ? x + 1 : r.right;
                r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
            }
    return r;
}

}  // namespace

TEST(CorvStatic, DibFittingRules)
{
    struct Case {
        DWORD style;
        int w, h, W, H;
        RECT expect;
    } cases[] = {
        {STCS_ENLARGE, 300, 200, 100, 50, {50, 50, 250, 150}},   // up to twice the size, centred
        {STCS_ENLARGE, 150, 200, 100, 50, {0, 62, 150, 137}},    // limited by the width
        {STCS_FITWIDTH, 300, 200, 100, 50, {100, 75, 200, 125}}, // never wider than the image
        {STCS_FITWIDTH, 50, 200, 100, 50, {0, 87, 50, 112}},
        {STCS_SHRINKTOFIT, 50, 200, 100, 50, {0, 87, 50, 112}},  // larger than the control: as fit-width
        {STCS_SHRINKTOFIT, 300, 200, 100, 50, {100, 75, 200, 125}},
        {0, 300, 200, 100, 50, {100, 75, 200, 125}},
    };
    for (const Case& c : cases) {
        RECT r = Static_FitDib(c.style, c.w, c.h, c.W, c.H);
        EXPECT_EQ(c.expect.left, r.left) << c.style << " " << c.w;
        EXPECT_EQ(c.expect.top, r.top) << c.style << " " << c.w;
        EXPECT_EQ(c.expect.right, r.right) << c.style << " " << c.w;
        EXPECT_EQ(c.expect.bottom, r.bottom) << c.style << " " << c.w;
    }
}

TEST(CorvStatic, TextBitmapAndDibAsShown)
{
    NEED_DISPLAY();
    Library lib;
    Host h(520, 300, "Static pictures");
    const std::string cls = Library::className("Static");
    HWND text = h.add(cls, STCS_CENTER | 4, 10, 10, 160, 40, 201, nullptr, nullptr, "Centred text in a frame");
    HWND grey = h.add(cls, STCS_CENTER | WS_DISABLED, 10, 60, 160, 40, 202, nullptr, nullptr, "Disabled text");
    HWND bitmap = h.add(cls, 0, 180, 10, 100, 80, 203);
    HWND dib = h.add(cls, STCS_ENLARGE, 200, 100, 300, 180, 204);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(1, SendMessageA(bitmap, STC_SETBITMAP, 0, LPARAM(framedBitmap(40, 30, RGB(0, 160, 0)))));
    std::vector<BYTE> red = solidDib(100, 50, RGB(255, 0, 0));
    EXPECT_EQ(1, SendMessageA(dib, STC_SETDIB, 0, LPARAM(red.data())));
    EXPECT_EQ(0, SendMessageA(dib, STC_SETDIB, 0, 0));
    SendMessageA(dib, STC_SETDIB, 0, LPARAM(red.data()));
    EXPECT_EQ(LRESULT(HTTRANSPARENT), SendMessageA(text, WM_NCHITTEST, 0, 0));
    EXPECT_EQ(LRESULT(DLGC_STATIC), SendMessageA(text, WM_GETDLGCODE, 0, 0));
    EXPECT_EQ("", guitest::shoot(h.window, "corv_static_pictures", {201, 203}));
    // The DIB of 100 x 50 fills 200 x 100 in the middle of the 300 x 180 control.
    RECT r = boxOf(guitest::capture(dib), 0xFF0000);
    EXPECT_NEAR(200, r.right - r.left, 2);
    EXPECT_NEAR(100, r.bottom - r.top, 2);
    EXPECT_NEAR(50, r.left, 2);
    EXPECT_NEAR(40, r.top, 2);
    // The bitmap shows centred at its size, its frame colour replaced.
    RECT g = boxOf(guitest::capture(bitmap), 0x00A000);
    EXPECT_EQ(38, g.right - g.left);
    EXPECT_EQ(28, g.bottom - g.top);
    EXPECT_EQ(31, g.left);
    // Text shows in the enabled control; the disabled one shows its text
    // greyed, and something of it.
    guitest::Shot t = guitest::capture(text), d = guitest::capture(grey);
    EXPECT_GE(t.colours(RECT{2, 2, 158, 38}, 3), 2);
    EXPECT_GE(d.colours(RECT{0, 0, 160, 40}, 3), 2);
    // Text beginning with "#" names a bitmap: none here, so nothing shows.
    SetWindowTextA(text, "#NoSuchBitmap");
    UpdateWindow(text);
    guitest::Shot none = guitest::capture(text);
    EXPECT_EQ(1, none.colours(RECT{2, 2, 158, 38}, 3)) << "a missing bitmap shows nothing, not its name";
}

TEST(CorvLogo, RampFollowsThe3DColours)
{
    BYTE ramp[3][256];
    Logo_Ramp(RGB(128, 64, 32), RGB(192, 192, 192), ramp);
    EXPECT_EQ(0, ramp[0][0]);
    EXPECT_EQ(128 * 100 / 129, ramp[0][100]);
    EXPECT_EQ(128, ramp[0][128]);
    EXPECT_EQ(64, ramp[1][128]);
    EXPECT_EQ(192, ramp[2][192]);
    EXPECT_EQ(255, ramp[1][255]);
    for (int c = 0; c < 3; ++c)
        for (int i = 1; i < 256; ++i)
            EXPECT_GE(ramp[c][i], ramp[c][i - 1]) << c << " " << i;
}

// Without its pictures the logo is a white area; a real click on it posts
// its message to the parent.
TEST(CorvLogo, ClickPostsToTheParent)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND logo = h.add(Library::className("Logo"), 0, 20, 20, 120, 60, 301);
    ASSERT_NE(nullptr, logo) << "a true-colour display takes the logo";
    guitest::Shot shot = guitest::capture(logo);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(0xFFFFFFu, shot.at(60, 30));
    Host::realClick(logo, POINT{60, 30});
    Host::pump(100);
    EXPECT_EQ(1u, h.only(LOGO_CLICKED).size());
    // A right click tells nothing.
    Host::realClick(logo, POINT{60, 30}, true);
    Host::pump(100);
    EXPECT_EQ(1u, h.only(LOGO_CLICKED).size());
    EXPECT_EQ("", guitest::shoot(h.window, "corv_logo"));
}

namespace {

int g_clicks = 0;
void countClick(HWND) { ++g_clicks; }

// The colour a hover picture shows at its middle, painted into memory.
COLORREF shownColour(corv::HoverPicture& hp, HWND dialog)
{
    HDC screen = GetDC(dialog);
    HDC mem = CreateCompatibleDC(screen);
    RECT c;
    GetClientRect(dialog, &c);
    HBITMAP bmp = CreateCompatibleBitmap(screen, c.right, c.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    HoverPicture_Paint(&hp, mem);
    COLORREF at = GetPixel(mem, (hp.place.left + hp.place.right) / 2, (hp.place.top + hp.place.bottom) / 2);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(dialog, screen);
    return at;
}

}  // namespace

// The hover picture stands in for its placeholder in the 3-D colours, lights
// up while the pointer is over it and calls back when clicked.
TEST(CorvHoverPicture, LightsUpAndCallsBack)
{
    NEED_DISPLAY();
    Host h(300, 200, "Hover picture");
    HWND placeholder = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 40, 40, 32, 32, h.window,
                                       reinterpret_cast<HMENU>(950), nullptr, nullptr);
    HoverPicture hp;
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_EQ(E_FAIL, HoverPicture_Init(&hp, h.window, 951, self, "HOVERNORMAL", "HOVERLIT", 77, countClick));
    EXPECT_EQ(E_FAIL, HoverPicture_Init(&hp, h.window, 950, self, "HOVERNORMAL", "NOSUCH", 77, countClick));
    ASSERT_EQ(S_OK, HoverPicture_Init(&hp, h.window, 950, self, "HOVERNORMAL", "HOVERLIT", 77, countClick));
    EXPECT_FALSE(IsWindowVisible(placeholder));
    BYTE ramp[3][256];
    HoverPicture_Ramp(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE), ramp);
    EXPECT_EQ(RGB(ramp[0][100], ramp[1][100], ramp[2][100]), shownColour(hp, h.window));
    EXPECT_EQ(0, ramp[0][0]);
    EXPECT_EQ(GetRValue(GetSysColor(COLOR_BTNFACE)), ramp[0][192]);
    EXPECT_EQ(255, ramp[2][255]);
    // The pointer over it: the next tick shows the hover picture.
    Host::moveTo(h.window, POINT{56, 56});
    EXPECT_TRUE(HoverPicture_Message(&hp, WM_TIMER, 77, 0));
    EXPECT_FALSE(HoverPicture_Message(&hp, WM_TIMER, 78, 0)) << "another timer is not the picture's";
    EXPECT_EQ(RGB(ramp[0][220], ramp[1][220], ramp[2][220]), shownColour(hp, h.window));
    EXPECT_TRUE(HoverPicture_Message(&hp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(56, 56)));
    EXPECT_TRUE(HoverPicture_Message(&hp, WM_LBUTTONUP, 0, MAKELPARAM(56, 56)));
    EXPECT_EQ(1, g_clicks);
    EXPECT_FALSE(HoverPicture_Message(&hp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 150))) << "off the picture";
    // The pointer away: back to the normal picture.
    Host::moveTo(h.window, POINT{200, 150});
    HoverPicture_Message(&hp, WM_TIMER, 77, 0);
    EXPECT_EQ(RGB(ramp[0][100], ramp[1][100], ramp[2][100]), shownColour(hp, h.window));
    HoverPicture_Release(&hp);
    DestroyWindow(placeholder);
}
