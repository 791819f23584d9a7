// The library's static picture and logo controls: text, bitmaps and DIBs
// fitted by style, the greyed look, and the logo's colour ramp and click.
#include <algorithm>
#include <cstring>
#include <set>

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

namespace {

// The distinct colours of a shot inside a rectangle.
size_t coloursIn(const guitest::Shot& shot, const RECT& r)
{
    std::set<uint32_t> seen;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            seen.insert(shot.at(x, y));
    return seen.size();
}

}  // namespace

// The logo shows its picture (the library's bitmaps 113 and 114), lit while
// the pointer is over it; a real click on it posts its message to the parent.
TEST(CorvLogo, ShowsItsPictureLitUnderThePointerAndAClickPostsToTheParent)
{
    NEED_DISPLAY();
    Library lib;
    Host h;
    HWND logo = h.add(Library::className("Logo"), 0, 20, 20, 58, 58, 301);
    ASSERT_NE(nullptr, logo) << "a true-colour display takes the logo";
    Host::moveTo(logo, POINT{200, 200});
    Host::pump(300);
    InvalidateRect(logo, nullptr, FALSE);
    UpdateWindow(logo);
    const guitest::Shot normal = guitest::capture(logo);
    ASSERT_FALSE(normal.empty());
    const RECT image{3, 3, 51, 51};
    EXPECT_GE(coloursIn(normal, image), 8u) << "the logo shows a picture, not a white area";
    EXPECT_NE(0xFFFFFFu, normal.at(27, 27));
    Host::moveTo(logo, POINT{27, 27});
    Host::post(logo, WM_MOUSEMOVE, 27, 27);
    Host::pump(200);
    UpdateWindow(logo);
    const guitest::Shot lit = guitest::capture(logo);
    ASSERT_FALSE(lit.empty());
    int changed = 0;
    for (LONG y = image.top; y < image.bottom; ++y)
        for (LONG x = image.left; x < image.right; ++x)
            changed += normal.at(x, y) != lit.at(x, y);
    EXPECT_GE(changed, 200) << "the pointer over the logo lights it";
    Host::realClick(logo, POINT{27, 27});
    Host::pump(100);
    EXPECT_EQ(1u, h.only(LOGO_CLICKED).size());
    // A right click tells nothing.
    Host::realClick(logo, POINT{27, 27}, true);
    Host::pump(100);
    EXPECT_EQ(1u, h.only(LOGO_CLICKED).size());
    EXPECT_EQ("", guitest::shoot(h.window, "corv_logo"));
}

namespace {

// A cursor drawn on a grey square: its pixels, top row first.
std::vector<COLORREF> cursorPixels(HCURSOR cursor)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 32, 32};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(mem, &all, grey);
    DeleteObject(grey);
    DrawIconEx(mem, 0, 0, cursor, 32, 32, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> px;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            px.push_back(GetPixel(mem, x, y));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return px;
}

int differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

}  // namespace

// The library's own cursors: the pointing hand (105) and the hand with a
// plus (106), black outlines filled white, pointing with the fingertip.
TEST(CorvCursors, ThePointingHandAndTheHandWithAPlus)
{
    NEED_DISPLAY();
    Library lib;
    HCURSOR hand = LoadCursorA(Library::module(), MAKEINTRESOURCEA(105));
    HCURSOR plus = LoadCursorA(Library::module(), MAKEINTRESOURCEA(106));
    ASSERT_NE(nullptr, hand);
    ASSERT_NE(nullptr, plus);
    for (HCURSOR c : {hand, plus}) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(c, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(4u, info.xHotspot) << "the fingertip points";
        EXPECT_EQ(0u, info.yHotspot);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
    const std::vector<COLORREF> handPx = cursorPixels(hand), plusPx = cursorPixels(plus),
                                arrowPx = cursorPixels(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_GE(std::count(handPx.begin(), handPx.end(), RGB(0, 0, 0)), 40);
    EXPECT_GE(std::count(handPx.begin(), handPx.end(), RGB(255, 255, 255)), 60);
    EXPECT_GE(differing(handPx, arrowPx), 40) << "the hand is not the arrow";
    EXPECT_GE(differing(plusPx, handPx), 12) << "the second hand carries its plus";
    for (int i = 0; i < 32 * 32; ++i) {
        if (handPx[(size_t)i] != plusPx[(size_t)i]) {
            EXPECT_GE(i / 32, 16) << "the plus lies below the hand, pixel " << i;
        }
    }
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
