// The self-drawn static: links, mouse transparency, bitmaps set by text
// and by message, the ellipsis, the one-line rectangle and the disabled
// look, judged from what it paints.
#include <gtest/gtest.h>
#include <string>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;
using controltest::printClient;
using controltest::samePictures;
using controltest::solidBitmap;

namespace {

// These bits are passed raw because Windows gives some of them other meanings: 0x1000 is SS_SUNKEN
// for the system static and 0x10000 is WS_TABSTOP. Replacing the constants with system names would
// mislead, and the low style bits stay free for an SS_ type, which the tests OR in.
constexpr DWORD kTakesMouse = 0x0040, kEllipsis = 0x1000, kLink = 0x10000;
constexpr int kW = 120, kH = 24;

// Places the control at (10, 10) in the host, so two statics made by one test overlap; the tests
// therefore print each one into its own picture instead of reading the screen. The module defaults
// to this program, and the bitmap test passes talunk.dll instead.
HWND addStatic(Host& h, DWORD style, const char* text, int id = 100, int w = kW, int hgt = kH,
               HINSTANCE module = GetModuleHandleA(nullptr))
{
    return CreateWindowExA(0, YQKRN_STATIC_CLASS, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, hgt, h.window,
                           (HMENU)(INT_PTR)id, module, nullptr);
}

HFONT guiFont() { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

}  // namespace

TEST(StaticText, LinkIsBlueUnderlinedWithTheHandAndNotifiesAClick)
{
    NEED_DISPLAY();
    Host h;
    HWND link = addStatic(h, kLink | kTakesMouse, "Visit the site", 501);
    ASSERT_TRUE(link);
    // The stock GUI font has no underline, so the underline read back below shows that the link
    // answers WM_GETFONT with a font derived from the one it was given.
    SendMessageA(link, WM_SETFONT, (WPARAM)guiFont(), 1);
    LOGFONTA lf{};
    ASSERT_TRUE(GetObjectA((HFONT)SendMessageA(link, WM_GETFONT, 0, 0), sizeof lf, &lf));
    EXPECT_TRUE(lf.lfUnderline);
    Picture pic(kW, kH);
    printClient(link, pic);
    EXPECT_FALSE(pic.rowsWith(RGB(0, 0, 255)).empty());
    EXPECT_TRUE(pic.rowsWith(RGB(0, 0, 0)).empty());
    // A result of 1 tells Windows the cursor has been set, which keeps later handling from putting
    // the arrow back.
    EXPECT_EQ(SendMessageA(link, WM_SETCURSOR, (WPARAM)link, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(GetCursor(), YqGetUICursor(176));
    // The lParam 0 names screen point (0, 0), not a place worked out from the control, so the
    // answer is expected to follow from the style.
    EXPECT_EQ(SendMessageA(link, WM_NCHITTEST, 0, 0), HTCLIENT);
    Host::click(link, 10, 10);
    ASSERT_EQ(h.log.size(), 1u);
    EXPECT_EQ(h.log[0].code, YQSTN_CLICK);
    EXPECT_EQ(h.log[0].from, link);
}

TEST(StaticText, WithoutMouseInputClicksGoThroughToTheWindowBelow)
{
    NEED_DISPLAY();
    Host h;
    HWND button = CreateWindowExA(0, "BUTTON", "Below", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, kW, kH,
                                  h.window, (HMENU)300, GetModuleHandleA(nullptr), nullptr);
    HWND label = addStatic(h, 0, "Over the button", 501);
    // The label is raised above the button it covers; without this the button might get the click
    // merely by lying on top.
    SetWindowPos(label, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    // In host coordinates both windows span x 10 to 130 and y 10 to 34, so (30, 20) is inside
    // each. WindowFromPoint skips a window of the same thread that answers HTTRANSPARENT and so
    // reports the button.
    POINT p{30, 20};
    ClientToScreen(h.window, &p);
    EXPECT_EQ(WindowFromPoint(p), button);
    // Given only a screen point and no target window, unlike Host::click, so hit testing has to
    // choose the receiver.
    Host::realClick(p);
    ASSERT_EQ(h.commands.size(), 1u);
    EXPECT_EQ((HWND)h.commands[0].second, button);
}

TEST(StaticText, BitmapsByTextAndByMessage)
{
    NEED_DISPLAY();
    Host h;
    const HINSTANCE kernel = GetModuleHandleA("talunk.dll");
    ASSERT_TRUE(kernel);
    // "#" and the kernel's bitmap 300 by number ("#300").
    HWND s = addStatic(h, 0, "", 501, kW, kH, kernel);
    // The first two pictures are references: a bitmap must differ from both the empty control and
    // the text, and each later return to "Plain" must match the text picture exactly.
    Picture empty(kW, kH), text(kW, kH), bitmap(kW, kH), again(kW, kH);
    printClient(s, empty);
    SetWindowTextA(s, "Plain");
    printClient(s, text);
    SetWindowTextA(s, "##300");
    printClient(s, bitmap);
    EXPECT_FALSE(samePictures(bitmap, empty));
    EXPECT_FALSE(samePictures(bitmap, text));
    SetWindowTextA(s, "Plain");
    printClient(s, again);
    EXPECT_TRUE(samePictures(again, text));

    EXPECT_EQ(SendMessageA(s, YQST_LOADBITMAP, (WPARAM)kernel, (LPARAM)MAKEINTRESOURCEA(300)), 1);
    // The load just before succeeded, so the picture taken after this failure also shows that a
    // failed load drops the bitmap already held.
    EXPECT_EQ(SendMessageA(s, YQST_LOADBITMAP, 0, (LPARAM)"NoSuchBitmap"), 0);
    // A bad name leaves the text showing.
    printClient(s, again);
    EXPECT_TRUE(samePictures(again, text));

    // A red bitmap centred; cleared by a null handle.
    EXPECT_EQ(SendMessageA(s, YQST_SETBITMAP, 0, (LPARAM)solidBitmap(20, 10, RGB(255, 0, 0))), 1);
    // Centred, the 20 x 10 bitmap covers x 50 to 69 and y 7 to 16 of the 120 x 24 control. The
    // middle (60, 12) is red, x 48 lies two pixels outside, and ten red rows mean the height was
    // not stretched.
    Picture red(kW, kH);
    printClient(s, red);
    EXPECT_EQ(red.at(kW / 2, kH / 2), RGB(255, 0, 0));
    EXPECT_NE(red.at(kW / 2 - 12, kH / 2), RGB(255, 0, 0));
    EXPECT_EQ(red.rowsWith(RGB(255, 0, 0)).size(), 10u);
    // Disabled: every other pixel lets the background through.
    EnableWindow(s, FALSE);
    Picture grey(kW, kH);
    printClient(s, grey);
    // Destination AND (pattern OR source): the background where the
    // pattern is white, background AND red where it is black.
    const COLORREF background = grey.at(2, 2), through = background & RGB(255, 0, 0);
    // Two neighbours in a row must hold the two possible results, in either order, since the
    // pattern's starting phase is not fixed here. For a background of RGB(240, 240, 240) they
    // would be that grey and RGB(240, 0, 0).
    const COLORREF a = grey.at(kW / 2, kH / 2), b = grey.at(kW / 2 + 1, kH / 2);
    EXPECT_NE(a, b);
    EXPECT_TRUE((a == background && b == through) || (a == through && b == background)) << std::hex << a << " " << b;
    // One row down, the same column holds the other colour, so the pattern is a checkerboard and
    // not vertical stripes.
    EXPECT_EQ(grey.at(kW / 2, kH / 2 + 1), b);
    EnableWindow(s, TRUE);
    EXPECT_EQ(SendMessageA(s, YQST_SETBITMAP, 0, 0), 0);
    printClient(s, again);
    EXPECT_TRUE(samePictures(again, text));
}

// The cut-off point depends on the font, so the test does not fix it: it tries each beginning of
// the text in a second static without the ellipsis style until the pictures agree. Both need the
// same font, size and alignment, or no length could match.
TEST(StaticText, EllipsisEndsATextTooWide)
{
    NEED_DISPLAY();
    Host h;
    const std::string whole = "A text far too wide for this control";
    HWND cut = addStatic(h, kEllipsis | SS_LEFTNOWORDWRAP, whole.c_str(), 501);
    HWND plain = addStatic(h, SS_LEFTNOWORDWRAP, "", 502);
    SendMessageA(cut, WM_SETFONT, (WPARAM)guiFont(), 0);
    SendMessageA(plain, WM_SETFONT, (WPARAM)guiFont(), 0);
    Picture shown(kW, kH);
    printClient(cut, shown);
    // It looks like some beginning of the text followed by "...".
    bool found = false;
    // Stops one short of the full length, so the whole text plus dots is never tried. For example,
    // n = 6 draws "A text...".
    for (size_t n = 1; n < whole.size() && !found; ++n) {
        SetWindowTextA(plain, (whole.substr(0, n) + "...").c_str());
        Picture p(kW, kH);
        printClient(plain, p);
        found = samePictures(p, shown);
    }
    EXPECT_TRUE(found);
}

TEST(StaticText, OneLineRectangleAndFrame)
{
    NEED_DISPLAY();
    Host h;
    // A centred text that wraps to two lines shows only the first line.
    HWND two = addStatic(h, SS_CENTER, "First\nSecond", 501, kW, 60);
    // At 60 pixels high the control has room for a second line, so its absence comes from the text
    // rectangle and not from the window's edge.
    HWND one = addStatic(h, SS_CENTER, "First", 502, kW, 60);
    Picture a(kW, 60), b(kW, 60);
    printClient(two, a);
    printClient(one, b);
    EXPECT_TRUE(samePictures(a, b));
    // Types 4 to 9 draw a frame in the window-frame colour.
    HWND framed = addStatic(h, SS_BLACKRECT, "", 503);
    // The system static fills an SS_BLACKRECT completely; here only the border may carry the frame
    // colour, which is why the middle is checked too.
    Picture f(kW, kH);
    printClient(framed, f);
    EXPECT_EQ(f.at(0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(f.at(kW - 1, kH / 2), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_NE(f.at(kW / 2, kH / 2), GetSysColor(COLOR_WINDOWFRAME));
}

TEST(StaticText, OwnerPaintedBackground)
{
    NEED_DISPLAY();
    Host h;
    HWND s = addStatic(h, 0, "", 501);
    EXPECT_EQ(SendMessageA(s, YQST_GETOWNERBK, 0, 0), 0);
    // The flag travels in lParam, with wParam unused.
    SendMessageA(s, YQST_SETOWNERBK, 0, 1);
    EXPECT_EQ(SendMessageA(s, YQST_GETOWNERBK, 0, 0), 1);
    Picture pic(kW, kH);
    // Printing makes the control ask its parent to paint the background, so the log can only be
    // read after this call.
    printClient(s, pic);
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back().code, YQCN_PAINTBK);
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST(StaticText, WindowScreenshot)
{
    NEED_DISPLAY();
    Host h(300, 170, "Static text");
    // Unlike addStatic, this sets each row's y and creates the controls with talunk.dll as their
    // instance, the module that "##300" is loaded from in the bitmap test.
    auto add = [&](DWORD style, const char* text, int id, int y) {
        HWND w = CreateWindowExA(0, YQKRN_STATIC_CLASS, text, WS_CHILD | WS_VISIBLE | style, 10, y, 270, 22,
                                 h.window, (HMENU)(INT_PTR)id, GetModuleHandleA("talunk.dll"), nullptr);
        SendMessageA(w, WM_SETFONT, (WPARAM)guiFont(), 0);
        return w;
    };
    add(0, "Left-aligned text", 601, 10);
    // SS_CENTER is 1, so the combined type is 5, which falls in the framed range of 4 to 9 while
    // the text is still centred.
    add(SS_CENTER | 4, "Centred in a frame", 602, 36);
    add(kLink | kTakesMouse, "A link to press", 603, 62);
    add(kEllipsis | SS_LEFTNOWORDWRAP, "A long text that ends in an ellipsis because it is too wide", 604, 88);
    HWND bmp = add(0, "##300", 605, 114);
    (void)bmp;
    // An empty result means the screenshot passed. Control 604 is too wide on purpose and 605
    // holds a bitmap's name instead of readable text; these are the two listed with Fit::none.
    EXPECT_EQ(guitest::shoot(h.window, "statictext",
                             {guitest::Control(601), guitest::Control(602), guitest::Control(603),
                              guitest::Control(604, guitest::Fit::none), guitest::Control(605, guitest::Fit::none)}),
              "");
}
