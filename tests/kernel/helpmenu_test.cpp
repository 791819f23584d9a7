// Tip of the day and About box driven through their windows; mail without
// a mail system; web links that are not web addresses.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shellapi.h>
#include <string>
#include "talunk.h"
#include "dialogdriver.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

// A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, so both handles
// start as null and never hold garbage.
class HelpMenuTest : public ::testing::Test {
protected:
    // Each test gets its own owner window and language handle, so a test that changes one cannot
    // affect the next.
    void SetUp() override
    {
        // WS_POPUP has no frame, so the window rectangle is exactly 120,90 to 920,690. The
        // placement checks in the tip test depend on that: its centre is at x = 520 and a third of
        // its height ends at y = 290.
        owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 120, 90, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_EQ(YqLang_Open(&lang_, GetModuleHandleA("talunk.dll"), 0, 0), S_OK);
    }
    void TearDown() override
    {
        YqLang_Close(lang_);
        DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
    HYQLANG lang_ = nullptr;
};

// Kernel strings used as tips.
const char* const kTip303 = "An error occurred while loading the project file %s.";
// The number in each name is the string's number in the 303 to 305 range given to tYQTIPINFO. The
// %s is part of the expected text, since tips are shown unformatted.
const char* const kTip304 = "An error occurred while saving the project file %s.";
const char* const kTip305 = "An error occurred while creating the media file %s.";

// A COLORREF keeps red in its lowest byte, while the shot's pixels are compared as 0xRRGGBB, so
// red and blue change places: COLORREF 0x00804020 becomes 0x204080.
uint32_t rgbOf(COLORREF c)
{
    return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
}

// The tip panel as painted: the band at the left in the inactive-caption
// colour with the light bulb in it, "Did you know..." above the line at a
// quarter of the height, the tip below it.
void expectTipPanel(Driver& d, const guitest::Shot& shot, HWND panel)
{
    // GetWindowRect answers in screen coordinates; fromScreen turns them into positions within the
    // picture, which at() and colours() work on.
    RECT screen;
    GetWindowRect(panel, &screen);
    const RECT p = shot.fromScreen(screen);
    const int w = p.right - p.left, h = p.bottom - p.top, band = w / 8, quarter = h / 4;
    // Sampled near the bottom of the band because the bulb's rectangle ends 64 pixels below the
    // top and would hide the background colour.
    d.expect(shot.at(p.left + band / 2, p.bottom - 4) == rgbOf(GetSysColor(COLOR_INACTIVECAPTION)),
             "band in the inactive-caption colour");
    const RECT bulb{p.left + 1, p.top + 16, p.left + band, p.top + 16 + 48};
    d.expect(shot.colours(bulb, 3) >= 3, "light bulb in the band");
    // The title area stops just above the line and the text area starts 9 pixels below it, so the
    // line cannot count as a second colour in either.
    const RECT title{p.left + band + 8, p.top + 2, p.right - 9, p.top + quarter - 1};
    // An empty area has one flat colour; a second one proves that something was drawn, without
    // tying the test to a font.
    d.expect(shot.colours(title) >= 2, "\"Did you know...\" shown");
    const RECT text{p.left + band + 8, p.top + quarter + 9, p.right - 9, p.bottom - 2};
    d.expect(shot.colours(text) >= 2, "tip text shown");
    d.expect(shot.at(p.right - 20, p.top + quarter) == rgbOf(GetSysColor(COLOR_BTNSHADOW)), "line under the title");
}

}  // namespace

// Four calls share one record, so each part starts from what the one before left in tip, except
// where current is set again. The driver must exist before the call because YqTipOfDay returns
// only once the dialog has been closed.
TEST_F(HelpMenuTest, TipOfTheDayShowsAndAdvances)
{
    tYQTIPINFO tip{};
    tip.lang = lang_;
    tip.first = 303;
    tip.last = 305;
    // Starting on the last tip makes the first press of Next cross the end of the range.
    tip.current = 305;
    tip.showAtStartup = TRUE;
    RECT box{};
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Tip of the Day");
        if (!d.expect(dlg != nullptr, "tip dialog shown"))
            return;
        // Taken while the dialog exists; the placement check runs after it has been closed.
        GetWindowRect(dlg, &box);
        d.expectEq(itemText(dlg, YQTIP_ID_PANEL), kTip305, "last tip shown");
        d.expect(IsDlgButtonChecked(dlg, YQTIP_ID_STARTUP) == BST_CHECKED, "check box set");
        // The panel paints the tip in its own fonts: its text is not measured as a label's.
        const guitest::Shot shot = guitest::capture(dlg);
        d.expect(guitest::savePng(shot, "tipoftheday"), "screenshot saved");
        d.expectEq(guitest::check(shot, {{YQTIP_ID_PANEL, guitest::Fit::none}, YQTIP_ID_STARTUP, YQTIP_ID_NEXT,
                                         YQTIP_ID_CLOSE}),
                   "", "tip of the day as shown");
        expectTipPanel(d, shot, GetDlgItem(dlg, YQTIP_ID_PANEL));
        pressButton(dlg, YQTIP_ID_NEXT);
        // Polls for the new text, so the check does not depend on the press having been handled
        // when pressButton returns.
        d.expect(waitFor([&] { return itemText(dlg, YQTIP_ID_PANEL) == kTip303; }), "next tip wraps to the first");
        // SendMessage returns after the click has been handled, so the box is already cleared when
        // Close is pressed and showAtStartup comes back false.
        SendMessageA(GetDlgItem(dlg, YQTIP_ID_STARTUP), BM_CLICK, 0, 0);
        pressButton(dlg, YQTIP_ID_CLOSE);
    });
    UINT after = YqTipOfDay(owner_, &tip, FALSE);
    EXPECT_EQ(driver.failures(), "");
    // The result is the tip after the one last shown: 305 was shown, Next wrapped to 303, and
    // closing there gives 304.
    EXPECT_EQ(after, 304u);
    EXPECT_EQ(tip.current, 304u);
    EXPECT_FALSE(tip.showAtStartup);
    EXPECT_EQ(tip.picture, nullptr);  // the picture is freed with the dialog
    RECT o;
    GetWindowRect(owner_, &o);
    // Centred across the owner, but a third of the way down it: for a dialog 300 high the top is
    // 90 + 200 - 100 = 190. The tolerance of 1 absorbs the rounding of the divisions.
    EXPECT_NEAR((box.left + box.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR(box.top, o.top + (o.bottom - o.top) / 3 - (box.bottom - box.top) / 3, 1);

    // Not at start-up: nothing; forced: the last tip, the record wraps.
    bool appeared = false;
    {
        // The null title accepts whatever dialog turns up. The inner scope ends the driver before
        // appeared is read, and appeared is declared outside it so that the lambda's reference
        // stays valid.
        Driver quiet([&](Driver&, DWORD thread) { appeared = waitForDialog(thread, nullptr, 500) != nullptr; });
        // showAtStartup was cleared by the first dialog, so an unforced call returns 0, which is
        // no tip number.
        EXPECT_EQ(YqTipOfDay(owner_, &tip, FALSE), 0u);
    }
    EXPECT_FALSE(appeared);
    tip.current = 305;
    Driver closing([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Tip of the Day");
        if (!d.expect(dlg != nullptr, "forced tip dialog shown"))
            return;
        d.expectEq(itemText(dlg, YQTIP_ID_PANEL), kTip305, "tip 305");
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    // Only the record wraps: the result is 305 + 1 = 306, one past the range, while tip.current
    // goes back to 303.
    EXPECT_EQ(YqTipOfDay(owner_, &tip, TRUE), 306u);
    EXPECT_EQ(closing.failures(), "");
    EXPECT_EQ(tip.current, 303u);
    // A current tip below the first starts at the first.
    tip.current = 1;
    Driver low([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Tip of the Day");
        if (!d.expect(dlg != nullptr, "tip dialog shown"))
            return;
        d.expectEq(itemText(dlg, YQTIP_ID_PANEL), kTip303, "first tip");
        pressButton(dlg, YQTIP_ID_CLOSE);
    });
    // Current 1 is raised to 303 before showing, so the result is 304 and not 2.
    EXPECT_EQ(YqTipOfDay(owner_, &tip, TRUE), 304u);
    EXPECT_EQ(low.failures(), "");
}

namespace {

// The page window differs from tab to tab, so callers ask again after switching instead of keeping
// the handle.
HWND currentPage(HWND sheet)
{
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

}  // namespace

TEST_F(HelpMenuTest, AboutBoxPages)
{
    tYQABOUTINFO info{};
    info.startPage = YQABOUT_GENERAL;
    info.appName = "Talun";
    info.version = "Version 1.0 (build 208)";
    info.copyright = "Copyright 1998-2000";
    info.comments = "Multi-track audio and video editing.";
    info.linkText = "Visit the support pages";
    info.linkPage = YQWEB_SUPPORT;
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "About Talun");
        if (!d.expect(sheet != nullptr, "About box shown"))
            return;
        // GetDlgItem finds direct children only: the texts belong to the page, while OK, Cancel
        // and Apply belong to the sheet.
        HWND page = currentPage(sheet);
        d.expectEq(itemText(page, YQABOUT_ID_APPNAME), "Talun", "name");
        d.expectEq(itemText(page, YQABOUT_ID_VERSION), "Version 1.0 (build 208)", "version");
        d.expectEq(itemText(page, YQABOUT_ID_COPYRIGHT), "Copyright 1998-2000", "copyright");
        d.expectEq(itemText(page, YQABOUT_ID_COMMENTS), "Multi-track audio and video editing.", "comments");
        d.expectEq(itemText(page, YQABOUT_ID_LINK), "Visit the support pages", "link");
        d.expect(itemText(page, YQABOUT_ID_LEGAL).find("Halvorn Ostrel. All rights reserved. This program") !=
                     std::string::npos,
                 "legal notice: " + itemText(page, YQABOUT_ID_LEGAL));
        d.expect(GetDlgItem(sheet, 0x3021 /* Apply */) == nullptr || !IsWindowVisible(GetDlgItem(sheet, 0x3021 /* Apply */)),
                 "no Apply button");
        d.expectEq(guitest::shoot(sheet, "aboutbox",
                                  {YQABOUT_ID_PICTURE, YQABOUT_ID_APPNAME, YQABOUT_ID_VERSION, YQABOUT_ID_COPYRIGHT,
                                   YQABOUT_ID_COMMENTS, YQABOUT_ID_LINK, YQABOUT_ID_LEGAL, IDOK, IDCANCEL}),
                   "", "general page as shown");
        // The picture is the program's own icon.
        HICON program = (HICON)LoadImageA(GetModuleHandleA("talunk.dll"), MAKEINTRESOURCEA(YQICON_PROGRAM),
                                          IMAGE_ICON, 32, 32, 0);
        // The control keeps ownership of this handle, so only the icon loaded above is destroyed.
        // The two handles differ even for the same picture, which is why pixels are compared.
        HICON shown = (HICON)SendDlgItemMessageA(page, YQABOUT_ID_PICTURE, STM_GETICON, 0, 0);
        d.expect(program && guitest::iconPixels(shown, 32) == guitest::iconPixels(program, 32),
                 "the program icon is shown");
        if (program)
            DestroyIcon(program);
        // Page indexes count from 0, so 1 selects the second page.
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        d.expect(waitFor([&] { return GetDlgItem(currentPage(sheet), YQABOUT_ID_SYSINFO) != nullptr; }),
                 "computer page");
        std::string info = itemText(currentPage(sheet), YQABOUT_ID_SYSINFO);
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // prefix test. The run of blanks is part of the expected layout.
        d.expect(info.rfind("Operating System\r\n    Platform:                Windows NT\r\n", 0) == 0,
                 "system information starts: " + info.substr(0, 80));
        // The leading blank line in the first three shows that each opens a new section and is not
        // a word inside another line.
        for (const char* heading : {"\r\n\r\nProcessor\r\n", "\r\n\r\nDisplay\r\n", "\r\n\r\nMemory\r\n",
                                    "    Primary:                 ", "    Number of processors:    "})
            d.expect(info.find(heading) != std::string::npos, std::string("has ") + heading);
        d.expect(info.find(" MB\r\n") != std::string::npos, "memory in MB");
        // The information scrolls down; every line fits across.
        d.expectEq(guitest::shoot(sheet, "aboutbox_computer", {{YQABOUT_ID_SYSINFO, guitest::Fit::width}, IDOK}), "",
                   "computer page as shown");
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(YqAboutBox(owner_, &info, sizeof(info)), 0);
    EXPECT_EQ(driver.failures(), "");

    // The page that was active last time comes back when asked for.
    info.startPage = 0;
    // Start page 0 asks for the remembered page. The first box was closed on the computer page, so
    // its control must be found; 0 would mean that another page came up.
    int pageControl = 0;
    Driver again([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "About Talun");
        if (!d.expect(sheet != nullptr, "About box shown again"))
            return;
        pageControl = GetDlgItem(currentPage(sheet), YQABOUT_ID_SYSINFO) ? YQABOUT_ID_SYSINFO : 0;
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(YqAboutBox(owner_, &info, sizeof(info)), 0);
    EXPECT_EQ(again.failures(), "");
    EXPECT_EQ(pageControl, YQABOUT_ID_SYSINFO);
}

// Page mask 1 leaves out the computer page that is asked for. The result is 0 just as after a
// normal close, so only the absence of a window shows the refusal.
TEST_F(HelpMenuTest, AboutBoxRefusesAnExcludedStartPage)
{
    tYQABOUTINFO info{};
    info.startPage = YQABOUT_COMPUTER;
    info.pages = 1;
    bool appeared = false;
    Driver driver([&](Driver&, DWORD thread) { appeared = waitForDialog(thread, nullptr, 500) != nullptr; });
    EXPECT_EQ(YqAboutBox(owner_, &info, sizeof(info)), 0);
    // YqAboutBox comes back without a dialog, so the driver may still be waiting out its 500 ms;
    // joining makes appeared final before it is read.
    driver.join();
    EXPECT_FALSE(appeared);
}

TEST(HelpMenuMail, NoMailSystemIsReported)
{
    // A profile without mail entries (the test prefix's own win.ini, restored after).
    char mapi[8], mapix[8];
    GetProfileStringA("MAIL", "MAPI", "", mapi, sizeof(mapi));
    GetProfileStringA("MAIL", "MAPIX", "", mapix, sizeof(mapix));
    // A null value deletes the entry, which is different from storing an empty one.
    WriteProfileStringA("MAIL", "MAPI", nullptr);
    WriteProfileStringA("MAIL", "MAPIX", nullptr);
    // EXPECT and not ASSERT: the entries must be written back below even when a check fails.
    EXPECT_EQ(Internet_SendMail(nullptr, "Subject", "Someone", "SMTP:someone@example.org"), YQ_S_NOSYNC);
    EXPECT_EQ(Internet_SendFeedback(nullptr, "Feedback"), YQ_S_NOSYNC);
    // E_POINTER although the mail entries are still absent: the arguments are judged before the
    // mail system.
    EXPECT_EQ(Internet_MailFile(nullptr, nullptr, "a.wav", "s"), E_POINTER);
    // An entry that read as empty is put back by deleting it, so none is created where none was.
    WriteProfileStringA("MAIL", "MAPI", mapi[0] ? mapi : nullptr);
    WriteProfileStringA("MAIL", "MAPIX", mapix[0] ? mapix : nullptr);
}

namespace {

const char* const kKernelKey = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel";

// Stores an address for the home page under the current user, or removes it when given null. The
// key is created if absent, and the stored length includes the terminating zero, as REG_SZ needs.
void setWebAddress(const char* address)
{
    HKEY k;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kKernelKey, &k) != ERROR_SUCCESS)
        return;
    if (address)
        RegSetValueExA(k, "S171", 0, REG_SZ, (const BYTE*)address, (DWORD)strlen(address) + 1);
    else
        RegDeleteValueA(k, "S171");
    RegCloseKey(k);
}

}  // namespace

TEST(HelpMenuWeb, OnlyWebAddressesAreOpened)
{
    // Numbers outside the known pages give 0, which keeps them apart from a known page with a
    // refused address.
    EXPECT_EQ(Internet_BrowseWebPage(nullptr, 100), 0);  // not a page
    EXPECT_EQ(Internet_BrowseWebPage(nullptr, 106), 0);
    char notepad[MAX_PATH];
    GetWindowsDirectoryA(notepad, MAX_PATH);
    strcat(notepad, "\\notepad.exe");
    // Covers a plain path, three schemes other than web ones, a blank inside a web address and a
    // quoted address followed by a switch. The cast gives all elements one type; a char array
    // among literals would stop the list's type from being deduced.
    for (const char* address : {(const char*)notepad, "file:///C:/windows/notepad.exe", "javascript:alert(1)",
                                "https://example.org/a b", "\"https://example.org\" -x", "ftp://example.org/"}) {
        setWebAddress(address);
        EXPECT_EQ(Internet_BrowseWebPage(nullptr, YQWEB_HOME), SE_ERR_ACCESSDENIED) << address;
    }
    // Removes the last refused address, so that it does not outlast the test.
    setWebAddress(nullptr);
}
