// The screenshot helper of the GUI tests: a window is pictured as it draws
// itself, whatever lies over it on the display, and the checks catch a
// clipped label, a hidden or covered control, a blank window and an empty
// or one-colour icon.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string>
#include "display_check.h"
#include "windowcapture.h"

namespace {

const char* const kPanelClass = "TalunCaptureTestPanel";
// A COLORREF keeps red in its lowest byte, so this value is 0x281EC8 as a number, while the
// pictures keep red in the highest of three bytes and show it as 0xC81E28. Any comparison with a
// picture has to swap the channels first.
const COLORREF kPanelColour = RGB(200, 30, 40);

// A custom control that paints itself red with a blue bar, in WM_PAINT and
// WM_PRINTCLIENT alike.
void paintPanel(HWND w, HDC dc)
{
    RECT r;
    GetClientRect(w, &r);
    HBRUSH red = CreateSolidBrush(kPanelColour);
    FillRect(dc, &r, red);
    DeleteObject(red);
    // FillRect leaves out the right and bottom edges, so the bar covers rows 0 to 3 and the red
    // body starts at row 4. The cover test samples rows 1 and 40 and relies on this split.
    RECT bar{0, 0, r.right, 4};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &bar, blue);
    DeleteObject(blue);
}

LRESULT CALLBACK panelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintPanel(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    // A print request brings its own device context in wParam. BeginPaint would hand back a
    // context for the screen, so the drawing is shared through paintPanel instead of going through
    // the WM_PAINT branch.
    case WM_PRINTCLIENT:
        paintPanel(w, (HDC)wp);
        return 0;
    // The class has no background brush, and paintPanel fills the whole client area anyway.
    // Returning 1 tells the system that no erasing is left to do.
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// A window that paints nothing at all.
LRESULT CALLBACK blankProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PAINT) {
        // Nothing is drawn, but the update region still has to be cleared; otherwise the system
        // would go on producing WM_PAINT for this window without end.
        ValidateRect(w, nullptr);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// SetUp calls this before every test of the fixture. When the process already has the class,
// RegisterClassA fails and the first registration stays in use, which is why the result is not
// looked at.
void registerClass(const char* name, WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// A 32 x 32 icon, fully opaque: one colour, or red above blue.
HICON makeIcon(bool twoColours)
{
    const int n = 32;
    // The colour bitmap takes 4 bytes a pixel, the mask one bit: 32 * 32 / 8 = 128 bytes, 4 to a
    // row. Zero bits in the mask mean that the colour bitmap is drawn there, so the all-zero mask
    // hides no pixel.
    std::string colour((size_t)n * n * 4, '\0'), mask((size_t)n * n / 8, '\0');
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            unsigned char* p = (unsigned char*)&colour[((size_t)y * n + x) * 4];
            // With two colours, rows 0 to 15 are red and 16 to 31 blue. With one colour the second
            // half of the condition holds for every row, so all of them get the red.
            const bool top = y < n / 2 || !twoColours;
            p[0] = top ? 0x40 : 0xFF;  // blue, green, red
            p[1] = top ? 0x40 : 0x00;
            p[2] = top ? 0xE0 : 0x00;
        }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(n, n, 1, 32, colour.data());
    info.hbmMask = CreateBitmap(n, n, 1, 1, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they still belong to this function and are
    // deleted here. The icon itself belongs to the caller.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// Child window ids, running from 101 to 107. Controls that single tests add use 900, 950 and 960,
// and 999 stands for a control that is never created, so new ids must stay clear of those.
enum Id { kLabel = 101, kButton, kEdit, kIcon, kPanel, kCheck, kLines };

// Builds a dialog with one control of each kind under test, and destroys it again after each test.
// The damage test also calls TearDown and SetUp by hand, so the pair has to work repeatedly on one
// fixture object. The tests either capture dlg_ and compare pixels, or go through checked() and
// look at the problem text.
class WindowCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        registerClass(kPanelClass, panelProc);
        registerClass("TalunCaptureTestBlank", blankProc);
        font_ = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        // "#32770" is the system's dialog class, created here without a template or dialog
        // procedure. The 420 by 300 are outer measures that include caption and border, so the
        // client area the controls share is smaller.
        dlg_ = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", "Capture test", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               200, 150, 420, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dlg_, nullptr);
        add("STATIC", "A label that fits", SS_LEFT, 10, 10, 200, 16, kLabel);
        add("BUTTON", "&Press", BS_PUSHBUTTON, 10, 40, 90, 26, kButton);
        add("EDIT", "value", ES_AUTOHSCROLL, 10, 80, 150, 22, kEdit, WS_EX_CLIENTEDGE);
        icon_ = add("STATIC", "", SS_ICON, 300, 10, 32, 32, kIcon);
        twoColours_ = makeIcon(true);
        oneColour_ = makeIcon(false);
        // The static control only borrows the icon. The fixture keeps ownership of both icons and
        // destroys them in TearDown, after the dialog that may still show one.
        SendMessageA(icon_, STM_SETICON, (WPARAM)twoColours_, 0);
        add(kPanelClass, "", 0, 220, 120, 150, 80, kPanel);
        add("BUTTON", "&Remember", BS_AUTOCHECKBOX, 10, 120, 150, 20, kCheck);
        add("EDIT", "first line\r\nsecond line", ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL, 10, 150, 180, 60, kLines,
            WS_EX_CLIENTEDGE);
        ShowWindow(dlg_, SW_SHOWNOACTIVATE);
        UpdateWindow(dlg_);
    }
    void TearDown() override
    {
        // The cover is a top-level window without an owner, so it does not go away with the
        // dialog, as the child controls do. The null tests matter because googletest runs TearDown
        // even when SetUp stopped at a failed assertion.
        if (cover_)
            DestroyWindow(cover_);
        if (dlg_)
            DestroyWindow(dlg_);
        if (twoColours_)
            DestroyIcon(twoColours_);
        if (oneColour_)
            DestroyIcon(oneColour_);
    }
    HWND add(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id, DWORD ex = 0)
    {
        // For a child window the menu argument carries the control id, which is what GetDlgItem
        // later searches for.
        HWND c = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg_,
                                 (HMENU)(INT_PTR)id, nullptr, nullptr);
        // Controls start out with the system font. Whether a text fits its control depends on the
        // font, so each one gets the same GUI font. It is a stock object and is never deleted.
        SendMessageA(c, WM_SETFONT, (WPARAM)font_, FALSE);
        return c;
    }
    HWND item(int id) const { return GetDlgItem(dlg_, id); }
    std::string checked(const std::vector<guitest::Control>& controls)
    {
        // Takes a new picture on every call, so changes made to the dialog since the last call are
        // judged. An empty result means that no problem was found.
        return guitest::check(guitest::capture(dlg_), controls);
    }

    HFONT font_ = nullptr;
    HWND dlg_ = nullptr;
    HWND icon_ = nullptr;
    HWND cover_ = nullptr;
    HICON twoColours_ = nullptr;
    HICON oneColour_ = nullptr;
};

}  // namespace

TEST_F(WindowCapture, AWholeWindowPasses)
{
    EXPECT_EQ(guitest::shoot(dlg_, "capturetest", {kLabel, kButton, kEdit, kIcon, kPanel, kCheck, kLines}), "");
}

TEST_F(WindowCapture, TheWindowDrawsItselfWhateverCoversItOnTheDisplay)
{
    // A topmost window of the same size lies over the whole dialog.
    RECT r;
    GetWindowRect(dlg_, &r);
    // The cover is solid black, so a picture copied from the display would miss every colour
    // expected below. The handle goes into the fixture, so TearDown removes the window even when
    // an assertion ends the test early.
    cover_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "cover", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(cover_, nullptr);
    UpdateWindow(cover_);
    const guitest::Shot shot = guitest::capture(dlg_);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot.width, r.right - r.left);
    EXPECT_EQ(shot.height, r.bottom - r.top);
    // The panel's red body and blue bar are where the panel is.
    RECT panel;
    GetWindowRect(item(kPanel), &panel);
    const RECT p = shot.fromScreen(panel);
    // Row 1 lies inside the four-row bar. Blue is the lowest byte of a picture's pixel, hence
    // 0x0000FF; row 40 below lies in the red body.
    EXPECT_EQ(shot.at(p.left + 10, p.top + 1), 0x0000FFu);
    EXPECT_EQ(shot.at(p.left + 10, p.top + 40), (uint32_t)((GetRValue(kPanelColour) << 16) |
                                                           (GetGValue(kPanelColour) << 8) | GetBValue(kPanelColour)));
    // The dialog's face shows around its controls, the label's text on it.
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    RECT client;
    GetClientRect(dlg_, &client);
    // The rectangle is passed as two points, its top left and bottom right corners. The null
    // target stands for the screen, the coordinates that fromScreen starts from.
    MapWindowPoints(dlg_, nullptr, (POINT*)&client, 2);
    const RECT c = shot.fromScreen(client);
    // Right and bottom lie just past the last pixel, so the sample is taken three pixels in. No
    // control reaches this corner, so only the dialog's face can show there.
    EXPECT_EQ(shot.at(c.right - 3, c.bottom - 3), faceRgb);
    RECT label;
    GetWindowRect(item(kLabel), &label);
    // One colour would mean bare background; a second one shows that the text was drawn.
    EXPECT_GE(shot.colours(shot.fromScreen(label)), 2);
    EXPECT_EQ(guitest::check(shot, {kLabel, kPanel}), "");
}

// One way to spoil the window. The apply member is a plain function pointer, so its lambdas cannot
// capture anything, and the one-colour icon is handed in as an argument.
struct Damage {
    const char* what;
    void (*apply)(HWND dlg, HICON oneColour);
    int control;
    const char* expected;  // a piece of the problem reported
};

// Each row changes one thing and names the control to check and the words the report must contain.
// Sizes are chosen against SetUp: the button moved to x = 380 with width 90 would end at 470, past
// even the dialog's outer width of 420.
const Damage kDamages[] = {
    {"clipped label",
     [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kLabel, "A label far too long for the room it was given here"); },
     kLabel, "text does not fit"},
    {"label cut at the bottom", [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kLabel, "Line one\nLine two"); }, kLabel,
     "text does not fit"},
    {"hidden control", [](HWND dlg, HICON) { ShowWindow(GetDlgItem(dlg, kButton), SW_HIDE); }, kButton, "is hidden"},
    {"control covered by a sibling",
     [](HWND dlg, HICON) {
         // The button spans 10 to 100 across and 40 to 66 down. This static spans 30 to 70 and 45
         // to 65, so it lies wholly within the button and covers only part of it.
         HWND over = CreateWindowExA(0, "STATIC", "over", WS_CHILD | WS_VISIBLE | SS_GRAYRECT, 30, 45, 40, 20, dlg,
                                     (HMENU)900, nullptr, nullptr);
         // Overlapping alone does not decide which sibling is in front; this raises the new one
         // above the button and leaves its place and size alone.
         SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
     },
     kButton, "is covered by control 900"},
    {"control beyond the client area",
     [](HWND dlg, HICON) { SetWindowPos(GetDlgItem(dlg, kButton), nullptr, 380, 40, 90, 26, SWP_NOZORDER); },
     kButton, "lies outside the client area"},
    {"edit text wider than the edit", [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kEdit, "C:\\Projects\\Harbour\\Night takes\\take 12.wav"); },
     kEdit, "text does not fit"},
    {"edit line wider than the edit",
     [](HWND dlg, HICON) {
         SetDlgItemTextA(dlg, kLines, "Writing chunk 3 of take.wav to the disk that is full\r\nshort");
     },
     kLines, "a line needs"},
    {"edit lines below the edit",
     [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kLines, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"); }, kLines,
     "lines need"},
    {"button caption cut", [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kButton, "&Press here to go on"); }, kButton,
     "text does not fit"},
    {"check box caption cut",
     [](HWND dlg, HICON) { SetDlgItemTextA(dlg, kCheck, "&Remember this answer for every take"); }, kCheck,
     "text does not fit"},
    {"icon of one colour",
     [](HWND dlg, HICON one) { SendDlgItemMessageA(dlg, kIcon, STM_SETICON, (WPARAM)one, 0); }, kIcon,
     "has a picture of a single colour"},
    {"icon control without an icon", [](HWND dlg, HICON) { SendDlgItemMessageA(dlg, kIcon, STM_SETICON, 0, 0); },
     kIcon, "has no picture"},
    {"control that is not there", [](HWND, HICON) {}, 999, "control 999 is missing"},
};

TEST_F(WindowCapture, DamagedWindowsFailTheCheck)
{
    // Each damage is made on a fresh copy of the window.
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        TearDown();
        // TearDown destroys the objects but keeps the old handle values. They are cleared here so
        // that, if SetUp stops early, the last TearDown does not destroy them a second time.
        dlg_ = nullptr;
        twoColours_ = oneColour_ = nullptr;
        SetUp();
        // The untouched window must pass first, so that a problem found afterwards comes from the
        // damage.
        ASSERT_EQ(checked({kLabel, kButton, kEdit, kIcon, kPanel, kCheck, kLines}), "") << "before the damage";
        d.apply(dlg_, oneColour_);
        const std::string problems = checked({d.control});
        EXPECT_NE(problems.find(d.expected), std::string::npos) << problems;
    }
}

TEST_F(WindowCapture, ScrollingEditMayRunDownButNotAcross)
{
    SetDlgItemTextA(dlg_, kLines, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    // Eight lines are too many for the 60 pixel high edit, which the default fit reports in the
    // damage table as "lines need". Fit::width accepts them, since the user can scroll down, but
    // still reports a line that is too wide; Fit::none lets that pass too.
    EXPECT_EQ(checked({{kLines, guitest::Fit::width}}), "");
    SetDlgItemTextA(dlg_, kLines, "Writing chunk 3 of take.wav to the disk that is full");
    EXPECT_NE(checked({{kLines, guitest::Fit::width}}).find("a line needs"), std::string::npos);
    EXPECT_EQ(checked({{kLines, guitest::Fit::none}}), "");
}

TEST_F(WindowCapture, AWindowThatPaintsNothingIsASingleColour)
{
    HWND blank = CreateWindowExA(0, "TalunCaptureTestBlank", "blank", WS_POPUP | WS_VISIBLE, 100, 100, 200, 120,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(blank, nullptr);
    // With no controls listed, the check judges the window as a whole.
    const std::string problems = guitest::check(guitest::capture(blank));
    DestroyWindow(blank);
    EXPECT_NE(problems.find("the window is a single colour"), std::string::npos) << problems;
    // A control whose area shows one colour only fails even on a window that is not blank.
    add("TalunCaptureTestBlank", "has text", 0, 220, 60, 100, 30, 950);
    const std::string flatProblems = checked({950});
    EXPECT_NE(flatProblems.find("is drawn as a single colour"), std::string::npos) << flatProblems;
    EXPECT_EQ(guitest::check(guitest::Shot{}), "no picture of the window\n");
}

TEST_F(WindowCapture, ToolbarButtonsShowTheirPictures)
{
    ASSERT_NE(LoadLibraryA("comctl32.dll"), nullptr);  // registers the toolbar class
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER, 200,
                               230, 150, 30, dlg_, (HMENU)960, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // The toolbar has to know the size of TBBUTTON before any button is added, so this message
    // comes first.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Loads the standard small pictures of the common controls library; STD_FILENEW and
    // STD_FILEOPEN are indexes into that set.
    SendMessageA(bar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, (LPARAM)HINST_COMMCTRL);
    TBBUTTON buttons[2] = {};
    buttons[0].iBitmap = STD_FILENEW;
    buttons[0].idCommand = 1;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[1].iBitmap = STD_FILEOPEN;
    buttons[1].idCommand = 2;
    buttons[1].fsState = TBSTATE_ENABLED;
    SendMessageA(bar, TB_ADDBUTTONS, 2, (LPARAM)buttons);
    EXPECT_EQ(checked({960}), "");
    TBBUTTON bare{};
    bare.iBitmap = I_IMAGENONE;
    bare.idCommand = 3;
    bare.fsState = TBSTATE_ENABLED;
    SendMessageA(bar, TB_ADDBUTTONS, 1, (LPARAM)&bare);
    const std::string problems = checked({960});
    // The report counts buttons from zero. The first two are 0 and 1, so the added one is button
    // 2, although its command id is 3.
    EXPECT_NE(problems.find("button 2 has no picture"), std::string::npos) << problems;
}

// The Windows half of windowcapture_png_test.py: a picture of known pixels
// saved as a PNG for the script to read back.
TEST(DISABLED_WindowCaptureFiles, WritesAKnownPicture)
{
    guitest::Shot shot;
    shot.width = 300;
    shot.height = 260;  // more than 64 KB of pixels: several stored blocks
    shot.pixels.resize((size_t)shot.width * shot.height);
    // Each channel follows a different rule, so swapped channels or shifted rows change the
    // values: x = 5, y = 3 gives 0x050306. Columns from 256 on wrap, so x = 256 has red 0 again.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels[(size_t)y * shot.width + x] =
                ((uint32_t)(x & 0xFF) << 16) | ((uint32_t)(y & 0xFF) << 8) | (uint32_t)((x ^ y) & 0xFF);
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(guitest::savePngFile(shot, std::string(out) + "\\capture_known_pixels.png"));
}

// The close box and the scroll arrows show the symbols of the system's
// symbol font; drawn as letters (the font missing) they fail the check.
TEST_F(WindowCapture, FrameSymbolsShowAsGlyphsNotLetters)
{
    HWND frame = CreateWindowExA(0, "TalunCaptureTestBlank", "Frame symbols",
                                 WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 120, 120, 320, 220, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    for (int bar : {SB_VERT, SB_HORZ}) {
        // A page of 20 in a range of 0 to 100 leaves something to scroll, so the bar stays
        // visible; a page covering the whole range would hide it. Position 30 keeps the thumb away
        // from both ends.
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 30, 0};
        SetScrollInfo(frame, bar, &si, TRUE);
    }
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    UpdateWindow(frame);
    const guitest::Shot shot = guitest::capture(frame);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "framesymbols"));
    std::string kinds;
    // Each glyph has a one-letter kind: x for the close box, and u, d, l and r for the up, down,
    // left and right arrows. Their order does not matter here.
    for (const guitest::Glyph& g : shot.glyphs)
        kinds += g.kind;
    for (char k : std::string("xudlr"))
        EXPECT_NE(kinds.find(k), std::string::npos) << "symbol " << k << " not pictured (" << kinds << ")";
    // The window paints no client area; only the frame's symbols are judged.
    std::string problems = guitest::check(shot);
    const std::string blank = "the window is a single colour\n";
    // Only this one expected message is cut out. Whatever else the check reports stays in the text
    // and fails the comparison.
    if (problems.find(blank) != std::string::npos)
        problems.erase(problems.find(blank), blank.size());
    EXPECT_EQ(problems, "");
    DestroyWindow(frame);

    // The same boxes holding letters, as the frame shows them without the font.
    const int size = 18;
    guitest::detail::Canvas letters(size * 5, size);
    ASSERT_TRUE(letters.ok());
    RECT all{0, 0, size * 5, size};
    FillRect(letters.dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
    // Without smoothing, the letters consist of the text colour alone on the button face, with no
    // blended shades at their edges.
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ old = SelectObject(letters.dc(), font);
    SetBkMode(letters.dc(), TRANSPARENT);
    SetTextColor(letters.dc(), GetSysColor(COLOR_BTNTEXT));
    guitest::Shot fake;
    fake.window = dlg_;
    const char* text[] = {"r", "^", "v", "<", ">"};
    const char kind[] = {'x', 'u', 'd', 'l', 'r'};
    for (int i = 0; i < 5; ++i) {
        // The boxes stand side by side, 18 pixels each: box 2 runs from 36 up to, but not
        // including, 54. Each is recorded as a glyph with the kind a real frame would give it.
        RECT box{i * size, 0, (i + 1) * size, size};
        DrawTextA(letters.dc(), text[i], 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        fake.glyphs.push_back(guitest::Glyph{dlg_, kind[i], box});
    }
    // GDI may hold back drawing calls in a batch. They have to be finished before the loop below
    // reads the pixels straight from memory.
    GdiFlush();
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(letters.dc(), old);
    DeleteObject(font);
    fake.width = size * 5;
    fake.height = size;
    fake.pixels.resize((size_t)fake.width * fake.height);
    // The top byte of a bitmap pixel is no part of the colour and is masked off, leaving the red,
    // green and blue form the pictures use.
    for (size_t i = 0; i < fake.pixels.size(); ++i)
        fake.pixels[i] = letters.bits()[i] & 0xFFFFFF;
    const std::string lettered = guitest::check(fake);
    EXPECT_NE(lettered.find("close box shows a letter"), std::string::npos) << lettered;
    size_t arrows = 0;
    // Counts the reports by searching again from one character past each find. Four are expected,
    // one for each arrow, because the close box is reported in other words.
    for (size_t at = lettered.find("scroll arrow"); at != std::string::npos; at = lettered.find("scroll arrow", at + 1))
        ++arrows;
    EXPECT_EQ(arrows, 4u) << lettered;
}
