// The self-drawn button as a user drives it (mouse with capture, Space),
// its button messages, the bitmap it shows by window text and by message,
// and who owns the bitmap.
#include <gtest/gtest.h>
#include "controlhost.h"
#include "windowcapture.h"

using controltest::Host;
using controltest::Picture;
using controltest::printClient;
using controltest::samePictures;
using controltest::solidBitmap;

namespace {

// Puts buttons of the kernel's class into a host window, drives them with mouse, key and button
// messages, and checks their answers, the commands that reach the host and the pixels they paint.
// Clicks arrive as posted messages, so a test pumps before it looks at h.commands. Bitmaps in
// plain red, blue and green let the pictures be judged by searching for a colour. The ownership
// test asks GDI whether a bitmap handle still exists.
constexpr DWORD kCallerBitmap = 0x0400, kTwoImages = 0x2000;
constexpr int kW = 80, kH = 40;
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

// The module matters for texts that name a bitmap resource: "##300" is used with talunk.dll as the
// module, while the default is the test program itself.
HWND addButton(Host& h, DWORD style, const char* text, int id = 100, HINSTANCE module = GetModuleHandleA(nullptr))
{
    return CreateWindowExA(0, YQKRN_BUTTON_CLASS, text, WS_CHILD | WS_VISIBLE | style, 10, 10, kW, kH, h.window,
                           (HMENU)(INT_PTR)id, module, nullptr);
}

// A bitmap of two 20 x 16 images: red on the left and blue on the right,
// each inside a green border (the background colour, at the top left).
HBITMAP twoImages()
{
    HBITMAP b = solidBitmap(40, 16, kGreen);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
    // FillRect leaves out the right and bottom edges, so red covers columns 2 to 17 and blue 22 to
    // 37, each with 2 green pixels around it in its 20-pixel half.
    RECT l{2, 2, 18, 14}, r{22, 2, 38, 14};
    FillRect(dc, &l, red);
    FillRect(dc, &r, blue);
    DeleteObject(red);
    DeleteObject(blue);
    // The bitmap must leave the DC before it is returned, as a bitmap can be selected into only
    // one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return b;
}

bool shows(const Picture& p, COLORREF c) { return !p.rowsWith(c).empty(); }

// Rows of the face (inside the relief) that hold the colour.
std::vector<int> faceRowsWith(const Picture& p, COLORREF c)
{
    // Rows are added from top to bottom, each at most once, so front() is the highest row with the
    // colour and back() the lowest. The 4-pixel margin keeps edge lines out, which may share the
    // text colour.
    std::vector<int> rows;
    for (int y = 4; y < p.height() - 4; ++y)
        for (int x = 4; x < p.width() - 4; ++x)
            if (p.at(x, y) == c) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace

TEST(BitmapButton, MouseClickCountsOnlyWhenReleasedInside)
{
    NEED_DISPLAY();
    Host h;
    HWND b = addButton(h, BS_PUSHBUTTON, "OK", 77);
    ASSERT_TRUE(b);
    // Out and released outside: no click.
    Host::mouse(b, WM_LBUTTONDOWN, 10, 10);
    // The capture is what brings moves and the release outside the button back to it.
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // x = 200 lies beyond the 80-pixel width: the button pops up but the press is not over.
    Host::mouse(b, WM_MOUSEMOVE, 200, 10);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    Host::mouse(b, WM_LBUTTONUP, 200, 10);
    // A wrongly posted command needs time to arrive; without the pump the empty list would prove
    // nothing.
    Host::pump(20);
    EXPECT_TRUE(h.commands.empty());
    EXPECT_NE(GetCapture(), b);
    // Out and back in: one click, posted with the id and the button.
    Host::mouse(b, WM_LBUTTONDOWN, 10, 10);
    Host::mouse(b, WM_MOUSEMOVE, 200, 10);
    Host::mouse(b, WM_MOUSEMOVE, 20, 20);
    Host::mouse(b, WM_LBUTTONUP, 20, 20);
    Host::pump(20);
    ASSERT_EQ(h.commands.size(), 1u);
    // The high word is 0, which is BN_CLICKED, and the low word is the id.
    EXPECT_EQ(h.commands[0].first, MAKEWPARAM(77, 0));
    EXPECT_EQ((HWND)h.commands[0].second, b);
    // The press took the focus.
    EXPECT_EQ(GetFocus(), b);
    // Compared without a mask, so a leftover pushed bit would fail here.
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), BST_FOCUS);
}

TEST(BitmapButton, SpaceClicksAnEnabledButtonOnly)
{
    NEED_DISPLAY();
    Host h;
    HWND b = addButton(h, BS_PUSHBUTTON, "OK", 78);
    SetFocus(b);
    PostMessageA(b, WM_KEYDOWN, VK_SPACE, 1);
    Host::pump();
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    // The top two bits of lParam mark a key that was down and is now going up, as in a real
    // release.
    PostMessageA(b, WM_KEYUP, VK_SPACE, 0xC0000001);
    Host::pump(20);
    ASSERT_EQ(h.commands.size(), 1u);
    EXPECT_EQ(LOWORD(h.commands[0].first), 78);
    h.commands.clear();
    EnableWindow(b, FALSE);
    // Sent straight to the window, because the system gives no keyboard input to a disabled one.
    // This tests the button's own check.
    SendMessageA(b, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    SendMessageA(b, WM_KEYUP, VK_SPACE, 0xC0000001);
    Host::mouse(b, WM_LBUTTONDOWN, 10, 10);
    Host::mouse(b, WM_LBUTTONUP, 10, 10);
    Host::pump(20);
    EXPECT_TRUE(h.commands.empty());
}

TEST(BitmapButton, DialogCodesStatesAndStyles)
{
    NEED_DISPLAY();
    Host h;
    HWND b = addButton(h, BS_PUSHBUTTON, "OK");
    // DLGC_BUTTON (0x2000) with DLGC_UNDEFPUSHBUTTON (0x20); the default style answers 0x10,
    // DLGC_DEFPUSHBUTTON, in its place.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), 0x2020);
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & 0xFFFF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), 0x2010);
    // Style 5 is neither of the two push styles, so only DLGC_BUTTON is left.
    SendMessageA(b, BM_SETSTYLE, 5, 0);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), 0x2000);
    SendMessageA(b, BM_SETSTYLE, BS_PUSHBUTTON, 0);
    SendMessageA(b, BM_SETSTATE, 1, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // A cancelled mode during a press clicks as a release does.
    Host::mouse(b, WM_LBUTTONDOWN, 10, 10);
    SendMessageA(b, WM_CANCELMODE, 0, 0);
    Host::pump(20);
    EXPECT_EQ(h.commands.size(), 1u);
    EXPECT_NE(GetCapture(), b);
    EXPECT_EQ(SendMessageA(b, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0), 0);
    EXPECT_EQ((HGDIOBJ)SendMessageA(b, WM_GETFONT, 0, 0), GetStockObject(DEFAULT_GUI_FONT));
    // A pressed standard button looks different from a released one.
    Picture up(kW, kH), down(kW, kH);
    // The state was left pushed or released by the steps above, so it is set outright before each
    // picture.
    SendMessageA(b, BM_SETSTATE, 0, 0);
    printClient(b, up);
    SendMessageA(b, BM_SETSTATE, 1, 0);
    printClient(b, down);
    EXPECT_FALSE(samePictures(up, down));
    EXPECT_EQ(up.at(kW - 1, kH - 1), GetSysColor(COLOR_WINDOWFRAME));
    // The top left pixel goes from highlight to shadow when pressed, which makes the relief look
    // sunken.
    EXPECT_EQ(up.at(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(down.at(0, 0), GetSysColor(COLOR_BTNSHADOW));
}

TEST(BitmapButton, TwoImagesShowTheLeftEnabledAndTheRightDisabled)
{
    NEED_DISPLAY();
    Host h;
    HWND b = addButton(h, BS_PUSHBUTTON | kTwoImages, "");
    // The answer is the bitmap held before, and here there was none.
    EXPECT_EQ(SendMessageA(b, YQBTN_SETBITMAP, 1, (LPARAM)twoImages()), 0);
    Picture on(kW, kH), off(kW, kH);
    printClient(b, on);
    EXPECT_TRUE(shows(on, kRed));
    EXPECT_FALSE(shows(on, kBlue));
    // The background colour became button face.
    EXPECT_FALSE(shows(on, kGreen));
    // The middle of the button, (40, 20), falls inside the red area of a centred 20 x 16 image.
    EXPECT_EQ(on.at(kW / 2, kH / 2), kRed);
    // No new bitmap is set: the enabled state alone picks the half at the next paint.
    EnableWindow(b, FALSE);
    printClient(b, off);
    EXPECT_TRUE(shows(off, kBlue));
    EXPECT_FALSE(shows(off, kRed));
}

TEST(BitmapButton, TextAndBitmapPlacedByTheWindowText)
{
    NEED_DISPLAY();
    Host h;
    const HINSTANCE kernel = GetModuleHandleA("talunk.dll");
    ASSERT_TRUE(kernel);
    HWND bare = addButton(h, BS_PUSHBUTTON, "##300", 101, kernel);
    HWND mnemonic = addButton(h, BS_PUSHBUTTON, "&S##300", 102, kernel);
    // The reference with neither text nor bitmap; without it, two buttons that both failed to load
    // would still look alike.
    HWND none = addButton(h, BS_PUSHBUTTON, "", 103, kernel);
    Picture a(kW, kH), b(kW, kH), c(kW, kH);
    printClient(bare, a);
    printClient(mnemonic, b);
    printClient(none, c);
    // The mnemonic form draws no text: the same picture as the bitmap alone.
    EXPECT_TRUE(samePictures(a, b));
    EXPECT_FALSE(samePictures(a, c));
    // A bitmap name that does not load leaves no bitmap.
    EXPECT_EQ(SendMessageA(none, YQBTN_LOADBITMAP, 0, (LPARAM)"NoSuchBitmap"), 0);
    // wParam is the module and lParam a name or a resource number; 1 means loaded and 0 means not.
    EXPECT_EQ(SendMessageA(none, YQBTN_LOADBITMAP, (WPARAM)kernel, (LPARAM)MAKEINTRESOURCEA(300)), 1);

    // "@B": the word at the bottom, the bitmap above it.
    HWND below = addButton(h, BS_PUSHBUTTON, "@BSave#", 104);
    SendMessageA(below, YQBTN_SETBITMAP, 0, (LPARAM)solidBitmap(10, 8, kRed));
    SetWindowTextA(below, "@BSave#x");  // a name that loads nothing
    // This button lacks the two-image style, and its red part is what the search below looks for.
    SendMessageA(below, YQBTN_SETBITMAP, 0, (LPARAM)twoImages());
    Picture p(kW, kH);
    printClient(below, p);
    const std::vector<int> red = faceRowsWith(p, kRed), dark = faceRowsWith(p, GetSysColor(COLOR_BTNTEXT));
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(dark.empty());
    // The lowest red row lies above the first row of text, so the two do not overlap.
    EXPECT_LT(red.back(), dark.front());
    // An "@" text without "#" draws neither.
    HWND nothing = addButton(h, BS_PUSHBUTTON, "@LWord", 105);
    Picture q(kW, kH), blank(kW, kH);
    printClient(nothing, q);
    HWND empty = addButton(h, BS_PUSHBUTTON, "", 106);
    printClient(empty, blank);
    EXPECT_TRUE(samePictures(q, blank));
}

TEST(BitmapButton, WhoOwnsTheBitmap)
{
    NEED_DISPLAY();
    Host h;
    HBITMAP first = solidBitmap(8, 8, kRed), second = solidBitmap(8, 8, kBlue);
    BITMAP info{};
    HWND kept = addButton(h, BS_PUSHBUTTON | kCallerBitmap, "");
    EXPECT_EQ(SendMessageA(kept, YQBTN_SETBITMAP, 0, (LPARAM)first), 0);
    // With the caller-owns style the replaced bitmap is handed back, still alive.
    EXPECT_EQ((HBITMAP)SendMessageA(kept, YQBTN_SETBITMAP, 0, (LPARAM)second), first);
    DestroyWindow(kept);
    // GetObjectA answers 0 for a deleted handle, so a non-zero size shows that the bitmap outlived
    // the window.
    EXPECT_NE(GetObjectA(first, sizeof info, &info), 0);
    EXPECT_NE(GetObjectA(second, sizeof info, &info), 0);
    // Without the style the button deletes what it held.
    HWND owner = addButton(h, BS_PUSHBUTTON, "");
    SendMessageA(owner, YQBTN_SETBITMAP, 0, (LPARAM)first);
    // The answer is 0 and not first, since the button deletes the old bitmap during this call and
    // a returned handle would be dead.
    EXPECT_EQ(SendMessageA(owner, YQBTN_SETBITMAP, 0, (LPARAM)second), 0);
    EXPECT_EQ(GetObjectA(first, sizeof info, &info), 0);
    // Destroying the window deletes the bitmap it still holds, so nothing is left for the test to
    // free.
    DestroyWindow(owner);
    EXPECT_EQ(GetObjectA(second, sizeof info, &info), 0);
}

TEST(BitmapButton, WindowScreenshot)
{
    NEED_DISPLAY();
    Host h(380, 130, "Buttons");
    const HINSTANCE kernel = GetModuleHandleA("talunk.dll");
    // The kernel is the module of each button here, so that "##300" finds its bitmap.
    auto add = [&](DWORD style, const char* text, int id, int x, int y) {
        HWND w = CreateWindowExA(0, YQKRN_BUTTON_CLASS, text, WS_CHILD | WS_VISIBLE | style, x, y, 110, 40,
                                 h.window, (HMENU)(INT_PTR)id, kernel, nullptr);
        SendMessageA(w, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
        return w;
    };
    add(BS_PUSHBUTTON, "&Open", 701, 10, 10);
    add(BS_DEFPUSHBUTTON, "Default", 702, 130, 10);
    HWND pressed = add(BS_PUSHBUTTON | 0x0800, "Thin", 703, 250, 10);
    SendMessageA(pressed, BM_SETSTATE, 1, 0);
    add(BS_PUSHBUTTON, "@RNext##300", 704, 10, 60);
    add(BS_PUSHBUTTON | 0x0200, "Bands", 705, 130, 60);
    // Disabled from the start, so the picture shows the right, blue image.
    HWND two = add(BS_PUSHBUTTON | kTwoImages | WS_DISABLED, "", 706, 250, 60);
    SendMessageA(two, YQBTN_SETBITMAP, 1, (LPARAM)twoImages());
    EXPECT_EQ(guitest::shoot(h.window, "bitmapbutton",
                             {guitest::Control(701), guitest::Control(702), guitest::Control(703),
                              guitest::Control(704, guitest::Fit::none), guitest::Control(705),
                              guitest::Control(706, guitest::Fit::none)}),
              "");
}
