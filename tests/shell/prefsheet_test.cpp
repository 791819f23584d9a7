// The Preferences sheet in the running program: the command opens it over
// the stored settings, its pages show them, Apply and OK write what the
// pages changed to the settings store (read back from the registry), the
// Internal page is there only while Shift is held as it opens, and a
// stored value of the wrong kind shows its default.  The suite runs in a
// child started as the program (see childrun.h), one program per test;
// each page is pictured.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <math.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "prefsprogram.h"
#include "talun/dispatcher.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/prefs.h"
#include "prefsheet.h"
#include "talun/engine.h"
#include "talun/routingpage.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "typedkeys.h"
#include "childrun.h"
#include "quietstart.h"

#include "prefsheetreach.h"
namespace {

constexpr char kMetricsKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics";
constexpr int kApplyButton = 0x3021;

// A value as the registry holds it, read apart from the program's store.
bool registryDword(const char* name, DWORD* value)
{
    DWORD size = sizeof(*value);
    return RegGetValueA(HKEY_CURRENT_USER, kMetricsKey, name, RRF_RT_REG_DWORD, nullptr, value, &size) == ERROR_SUCCESS;
}
bool registryInt64(const char* name, LONGLONG* value)
{
    DWORD size = sizeof(*value);
    return RegGetValueA(HKEY_CURRENT_USER, kMetricsKey, name, RRF_RT_REG_BINARY, nullptr, value, &size) ==
               ERROR_SUCCESS &&
           size == sizeof(*value);
}

int tabCount(HWND sheet)
{
    return (int)SendMessageA((HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0), TCM_GETITEMCOUNT, 0, 0);
}

std::vector<std::string> tabTitles(HWND sheet)
{
    std::vector<std::string> titles;
    for (int i = 0; i < tabCount(sheet); ++i)
        titles.push_back(dialogtest::tabTitle(sheet, i));
    return titles;
}

bool hasTab(HWND sheet, const char* title)
{
    for (const std::string& t : tabTitles(sheet))
        if (t == title)
            return true;
    return false;
}

int tabIndex(HWND sheet, const char* title)
{
    const std::vector<std::string> titles = tabTitles(sheet);
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title)
            return (int)i;
    return -1;
}

// The first pages: General, Routing, then Audio.
bool routingAfterGeneral(HWND sheet)
{
    const std::vector<std::string> titles = tabTitles(sheet);
    return titles.size() >= 3 && titles[0] == "General" && titles[1] == "Routing" && titles[2] == "Audio";
}

// Brings the page of the title forward, as a click on its tab does.
HWND showPage(HWND sheet, const char* title)
{
    const int index = tabIndex(sheet, title);
    if (index < 0)
        return nullptr;
    SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)index, 0);
    Sleep(100);
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// Types a text into an edit as the keyboard would: the edit's text is
// replaced and the page hears the change.
void typeInto(HWND page, int id, const char* text)
{
    HWND edit = GetDlgItem(page, id);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)text);
}

// A Space on a row of the check list, which clicks its box.
void clickCheckRow(HWND page, int row)
{
    HWND grid = GetDlgItem(page, IDC_PREFS_GROUP);
    SendMessageA(grid, SPM_SETCURRENTCELL, (WPARAM)row, 0);
    PostMessageA(grid, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(grid, WM_KEYUP, VK_SPACE, 0xC0000000);
}

// Shift as the sheet sees it at opening.  The display's keyboard state
// overrides keys injected into the program (the X server reports Shift up
// when a window takes the focus), so the suite holds Shift through the
// sheet's key-state source; talun.exe's suite holds it on the display.
volatile bool g_shiftHeld = false;
SHORT WINAPI heldKeys(int key) { return key == VK_SHIFT && g_shiftHeld ? (SHORT)0x8000 : GetAsyncKeyState(key); }
void shiftKey(bool down)
{
    g_shiftHeld = down;
    Prefs_SetKeyStateSource(heldKeys);
}

// The sheet once it shows, as the driver finds it.
HWND waitForSheet(dialogtest::Driver& d, DWORD thread)
{
    HWND sheet = dialogtest::waitForDialog(thread, "Preferences");
    d.expect(sheet != nullptr, "the Preferences sheet shows");
    return sheet;
}

class DISABLED_PrefsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        store_ = Settings_GetStore();
        ASSERT_NE(store_, nullptr);
    }
    void TearDown() override
    {
        Prefs_SetKeyStateSource(nullptr);
        Job_RunModalLoop();
        // The suite's settings go back to the defaults for the next program.
        tPREFS defaults = g_DefaultPrefs;
        Prefs_WriteStore(store_, &defaults);
        g_Prefs = g_DefaultPrefs;
        if (MainFrame_GetWindow()) {
            PostMessageA(MainFrame_GetWindow(), WM_CLOSE, 0, 0);
            App_MessageLoop();
        }
        App_Shutdown(0);
        // Except that the next start shows no tip of the day and no splash.
        quietstart::quiet();
    }
    // Loads the record from the store as start-up does.
    void reload() { Prefs_Load(&g_Prefs); }
    void setInt64(LONG setting, LONGLONG value) { YqSetMetricBinary(store_, setting, &value, sizeof(value)); }
    void setFloat(LONG setting, float value)
    {
        DWORD bits;
        memcpy(&bits, &value, sizeof(bits));
        YqSetMetric(store_, setting, bits);
    }
    // The Preferences command as the menu sends it; returns when the sheet
    // has closed.
    void openPreferences() { SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_PREFERENCES, 0), 0); }
    HWND frame_ = nullptr;
    HYQMETRIC store_ = nullptr;
};

}  // namespace

TEST_F(DISABLED_PrefsSheet, PagesShowTheStoredSettingsAndApplyWritesTheChanges)
{
    YqSetMetric(store_, 10070, 4);
    YqSetMetric(store_, 10004, 0);
    YqSetMetric(store_, 10249, 1);
    setInt64(10250, 500000);  // 50 ms
    setInt64(10081, 5000000);
    setInt64(10268, 5000000);
    setFloat(10140, 0.5f);
    reload();
    ASSERT_EQ(g_Prefs.MaximumRecentFilesInMenu, 4);

    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        d.expectEq(dialogtest::tabTitle(sheet, 0), "General", "first page");
        d.expect(hasTab(sheet, "Audio"), "an Audio page");
        d.expect(!hasTab(sheet, "Internal"), "no Internal page without Shift");

        HWND general = showPage(sheet, "General");
        d.expectEq(dialogtest::itemText(general, IDC_PREFS_RECENTCOUNT), "4", "the stored recent-files maximum");
        d.expect(IsDlgButtonChecked(general, IDC_PREFS_RECENT) == BST_CHECKED, "the recent-files list is on");
        d.expect(!IsWindowVisible(GetDlgItem(general, IDC_PREFS_LANGUAGE)),
                 "without language files beside the program the language choice is hidden");
        d.expectEq(guitest::shoot(sheet, "prefs_general", {IDC_PREFS_GROUP, IDC_PREFS_RECENT, IDC_PREFS_RECENTCOUNT,
                                                            IDC_PREFS_DEFAULTALL}),
                   "", "the General page as shown");
        clickCheckRow(general, 0);  // "Automatically open last project on startup", stored off
        typeInto(general, IDC_PREFS_RECENTCOUNT, "7");
        d.expect(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) != FALSE, "the change enables Apply");
        dialogtest::pressButton(sheet, kApplyButton);
        DWORD recent = 0;
        d.expect(dialogtest::waitFor([&] { return registryDword("10070", &recent) && recent == 7; }, 5000),
                 "Apply writes the recent-files maximum: " + std::to_string(recent));
        DWORD reopen = 0;
        // On again is the default: the store drops the value.
        d.expect(dialogtest::waitFor([&] { return !registryDword("10004", &reopen) || reopen == 1; }, 5000),
                 "Apply writes the flipped check box");

        HWND audio = showPage(sheet, "Audio");
        if (!d.expect(audio != nullptr && GetDlgItem(audio, IDC_PREFS_BUFFERING), "the Audio page"))
            return;
        d.expectEq(dialogtest::itemText(audio, IDC_PREFS_BUFFERTEXT), "0.50", "stored playback buffering");
        d.expectEq(dialogtest::itemText(audio, IDC_PREFS_FADELENGTH), "50", "stored edge fade length");
        d.expect(IsDlgButtonChecked(audio, IDC_PREFS_QUICKFADES) == BST_CHECKED, "edge fades on");
        d.expect(dialogtest::itemText(audio, IDC_PREFS_NORMALIZE).rfind("-6.0", 0) == 0,
                 "a peak level of 0.5 shows -6.0 dB: " + dialogtest::itemText(audio, IDC_PREFS_NORMALIZE));
        d.expectEq(guitest::shoot(sheet, "prefs_audio", {IDC_PREFS_BUFFERING, IDC_PREFS_BUFFERTEXT,
                                                          IDC_PREFS_FADELENGTH, IDC_PREFS_NORMALIZE,
                                                          {IDC_PREFS_EDITOR, guitest::Fit::none}}),
                   "", "the Audio page as shown");
        HWND bar = GetDlgItem(audio, IDC_PREFS_BUFFERING);
        PostMessageA(bar, WM_KEYDOWN, VK_RIGHT, 0);
        PostMessageA(bar, WM_KEYUP, VK_RIGHT, 0xC0000000);
        d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(audio, IDC_PREFS_BUFFERTEXT) == "0.51"; }),
                 "one step right is 10 ms more: " + dialogtest::itemText(audio, IDC_PREFS_BUFFERTEXT));
        // Below the floor of -12 dB: stored as -12.0 dB.
        typeInto(audio, IDC_PREFS_NORMALIZE, "-15");
        dialogtest::pressButton(sheet, IDOK);
    });
    openPreferences();
    EXPECT_EQ(driver.failures(), "");
    LONGLONG buffering = 0, copy = 0;
    EXPECT_TRUE(registryInt64("B10081", &buffering));
    EXPECT_TRUE(registryInt64("B10268", &copy));
    EXPECT_EQ(buffering, 5100000);
    EXPECT_EQ(copy, 5100000);
    DWORD bits = 0;
    ASSERT_TRUE(registryDword("10140", &bits));
    float level;
    memcpy(&level, &bits, sizeof(level));
    EXPECT_NEAR(level, pow(10.0, -12.0 / 20.0), 1e-5);
    EXPECT_NEAR(g_Prefs.NormalizePeakLevel, level, 1e-7) << "the program follows what was applied";
    EXPECT_EQ(g_Prefs.MaximumRecentFilesInMenu, 7);
    EXPECT_EQ(g_Prefs.ReopenLastProject, 1);
}

TEST_F(DISABLED_PrefsSheet, TheInternalPageAppearsOnlyWithShiftHeldAtOpening)
{
    reload();
    // Without Shift: General, Audio and the engine's pages.
    dialogtest::Driver plain([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        d.expect(!hasTab(sheet, "Internal"), "no Internal page");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    EXPECT_EQ(plain.failures(), "");

    int labelled = 0;
    for (const YQPREFFIELD& f : g_PrefFields)
        labelled += f.label != nullptr;
    dialogtest::Driver shifted([labelled](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Preferences");
        shiftKey(false);
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        const std::vector<std::string> titles = tabTitles(sheet);
        d.expect(!titles.empty() && titles.back() == "Internal", "the Internal page comes last");
        HWND internal = showPage(sheet, "Internal");
        HWND grid = internal ? GetDlgItem(internal, IDC_PREFS_GROUP) : nullptr;
        if (!d.expect(grid != nullptr, "the Internal page holds the settings grid"))
            return;
        d.expect((int)SendMessageA(grid, SPM_GETROWCOUNT, 0, 0) == labelled,
                 "one row per labelled setting and separator: " +
                     std::to_string(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0)) + " of " + std::to_string(labelled));
        d.expectEq(guitest::shoot(sheet, "prefs_internal", {IDC_PREFS_GROUP}), "", "the Internal page as shown");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    shiftKey(true);
    openPreferences();
    EXPECT_EQ(shifted.failures(), "");
    EXPECT_FALSE(g_shiftHeld) << "released while the sheet showed";
}

TEST_F(DISABLED_PrefsSheet, StoredValuesOfTheWrongKindShowTheirDefaults)
{
    // A text where the number belongs, under the number's own name.
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kMetricsKey, "10070", REG_SZ, "99999999999", 12), ERROR_SUCCESS);
    const BYTE shortTime[3] = {1, 2, 3};
    YqSetMetricBinary(store_, 10081, shortTime, sizeof(shortTime));
    YqSetMetric(store_, 10140, 0x7FC00000);  // not a number
    YqSetMetric(store_, 10250, 7);           // a time stored as a word
    reload();
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        HWND general = showPage(sheet, "General");
        d.expectEq(dialogtest::itemText(general, IDC_PREFS_RECENTCOUNT), "6", "the recent-files default");
        HWND audio = showPage(sheet, "Audio");
        d.expectEq(dialogtest::itemText(audio, IDC_PREFS_BUFFERTEXT), "0.25", "the buffering default");
        d.expectEq(dialogtest::itemText(audio, IDC_PREFS_FADELENGTH), "10", "the edge fade default");
        d.expect(dialogtest::itemText(audio, IDC_PREFS_NORMALIZE).rfind("-0.1", 0) == 0,
                 "the peak level default 0.98: " + dialogtest::itemText(audio, IDC_PREFS_NORMALIZE));
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    EXPECT_EQ(driver.failures(), "");
}

TEST_F(DISABLED_PrefsSheet, DefaultAllOnTheGeneralPageKeepsTheEffectUndoSwitch)
{
    YqSetMetric(store_, 10289, 0);  // "Create Undos for FX parameter changes" off
    YqSetMetric(store_, 10060, 1);  // no splash
    YqSetMetric(store_, 10070, 3);
    reload();
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        HWND general = showPage(sheet, "General");
        dialogtest::pressButton(general, IDC_PREFS_DEFAULTALL);
        d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(general, IDC_PREFS_RECENTCOUNT) == "6"; }),
                 "Default All shows the default maximum");
        dialogtest::pressButton(sheet, IDOK);
    });
    openPreferences();
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(g_Prefs.UndoFxParameterChanges, 0) << "the effect undo switch keeps its value";
    EXPECT_EQ(g_Prefs.HideSplashOnStartup, 0) << "the splash is shown again";
    EXPECT_EQ(g_Prefs.MaximumRecentFilesInMenu, 6);
    DWORD undo = 1;
    EXPECT_TRUE(registryDword("10289", &undo));
    EXPECT_EQ(undo, 0u);
    DWORD splash = 0;
    EXPECT_TRUE(!registryDword("10060", &splash) || splash == 0) << splash;
}

// Shift held at opening gives the Internal page, where the record folder
// is typed; Apply refuses a folder that does not exist, shows the Audio
// page with the message and keeps the sheet open; the store keeps the old.
TEST_F(DISABLED_PrefsSheet, ARecordFolderThatDoesNotExistIsRefusedOnTheAudioPage)
{
    reload();
    const std::string before = g_Prefs.RecordPath;
    static std::vector<std::string> boxes;
    boxes.clear();
    ASSERT_TRUE(YqMsgBoxSetHook(
        [](LPARAM, HWND, LPCSTR text, LPCSTR, UINT) -> int {
            boxes.push_back(text ? text : "");
            return IDOK;
        },
        0));
    int row = 0;
    for (const YQPREFFIELD& f : g_PrefFields) {
        if (f.setting == 10193)
            break;
        row += f.label != nullptr;
    }
    char missing[MAX_PATH];
    GetTempPathA(sizeof(missing), missing);
    lstrcatA(missing, "talun-no-such-folder\\");
    const std::string typed = missing;
    dialogtest::Driver driver([row, typed](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Preferences");
        shiftKey(false);
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        HWND internal = showPage(sheet, "Internal");
        HWND grid = internal ? GetDlgItem(internal, IDC_PREFS_GROUP) : nullptr;
        if (!d.expect(grid != nullptr, "the Internal page"))
            return;
        SetFocus(grid);
        SendMessageA(grid, SPM_SETCURRENTCELL, (WPARAM)row, 1);
        SendMessageA(grid, SPM_BEGINEDIT, 0, 0);
        HWND editor = (HWND)SendMessageA(grid, SPM_GETEDITWINDOW, 0, 0);
        if (!d.expect(editor != nullptr, "the grid's editor opens on the Record Path row"))
            return;
        SetWindowTextA(editor, typed.c_str());
        PostMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
        Sleep(300);
        dialogtest::pressButton(sheet, kApplyButton);
        d.expect(dialogtest::waitFor([&] { return !boxes.empty(); }), "the folder message shows");
        d.expect(dialogtest::waitFor([&] {
                     HWND current = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
                     return current && GetDlgItem(current, IDC_PREFS_BUFFERING);
                 }),
                 "the Audio page is brought forward");
        d.expect(IsWindowVisible(sheet) != FALSE, "the sheet stays open");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    shiftKey(true);
    openPreferences();
    EXPECT_EQ(driver.failures(), "");
    YqMsgBoxSetHook(nullptr, 0);
    ASSERT_EQ(boxes.size(), 1u);
    // The message names the folder without its trailing backslash.
    EXPECT_EQ(boxes[0], "The folder specified is not valid.\n\n" + typed.substr(0, typed.size() - 1));
    EXPECT_EQ(std::string(g_Prefs.RecordPath), before) << "the refused folder is not applied";
}

// A language file beside the program puts its language in the list, after
// Default and English; choosing it marks the sheet changed.  (Cancel: the
// program keeps its language.)
TEST_F(DISABLED_PrefsSheet, LanguageFilesBesideTheProgramAreOffered)
{
    reload();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string file = exe;
    file = file.substr(0, file.find_last_of('.')) + ".FRA";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
    CloseHandle(h);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        HWND general = showPage(sheet, "General");
        d.expect(IsWindowVisible(GetDlgItem(general, IDC_PREFS_LANGUAGE)) != FALSE, "the language choice shows");
        const std::vector<std::string> items = dialogtest::comboItems(general, IDC_PREFS_LANGUAGE);
        d.expect(items == std::vector<std::string>{"Default", "English", "French"},
                 "Default, English and the file's French: " + std::to_string(items.size()) + " items");
        d.expectEq(guitest::shoot(sheet, "prefs_general_languages", {IDC_PREFS_LANGLABEL, IDC_PREFS_LANGUAGE}), "",
                   "the General page with languages");
        HWND combo = GetDlgItem(general, IDC_PREFS_LANGUAGE);
        SendMessageA(combo, CB_SETCURSEL, 2, 0);
        SendMessageA(general, WM_COMMAND, MAKEWPARAM(IDC_PREFS_LANGUAGE, CBN_SELCHANGE), (LPARAM)combo);
        d.expect(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) != FALSE, "choosing it enables Apply");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    DeleteFileA(file.c_str());
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(g_Prefs.LanguageIndex, 0) << "Cancel keeps the language";
}

// A page source (as the mixer registers its routing page) adds its page
// after the General page and before the Audio page at every opening, sees
// the sheet's working copy, and is released when the sheet has closed.
struct SourceLog {
    int added = 0, released = 0;
    bool sawWorkingCopy = false;
};
SourceLog g_source;

// An empty child dialog template of 200 by 100 units.
struct EmptyPage {
    DLGTEMPLATE t;
    WORD menu, cls, title;
};
alignas(4) EmptyPage g_emptyPage = {
    {DS_CONTROL | WS_CHILD | WS_CAPTION, 0, 0, 0, 0, 200, 100}, 0, 0, 0};

HRESULT addRoutingPage(LPFNADDPROPSHEETPAGE addPage, LPARAM data, tPREFS* working, void* context)
{
    ++g_source.added;
    g_source.sawWorkingCopy = working != nullptr && working != &g_Prefs && context == &g_source;
    PROPSHEETPAGEA psp{};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    psp.pResource = &g_emptyPage.t;
    psp.pszTitle = "Routing";
    psp.pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
    HPROPSHEETPAGE page = CreatePropertySheetPageA(&psp);
    if (!page)
        return E_FAIL;
    if (!addPage(page, data)) {
        DestroyPropertySheetPage(page);
        return E_FAIL;
    }
    return S_OK;
}

TEST_F(DISABLED_PrefsSheet, APageSourceAddsItsPageAfterTheGeneralPage)
{
    reload();
    g_source = SourceLog{};
    // The program's own Routing page makes way for the test's.
    Prefs_RemovePageSource(RoutingPage_PreferencesSource()->add);
    tPREFSPAGESOURCE source{addRoutingPage, [](void* context) { ++static_cast<SourceLog*>(context)->released; },
                            &g_source};
    ASSERT_TRUE(Prefs_AddPageSource(&source));
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        d.expect(routingAfterGeneral(sheet), "General, the added page, Audio");
        d.expect(g_source.released == 0, "not released while the sheet shows");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    Prefs_RemovePageSource(addRoutingPage);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(g_source.added, 1);
    EXPECT_EQ(g_source.released, 1);
    EXPECT_TRUE(g_source.sawWorkingCopy) << "the source gets the sheet's working copy and its context";
    // Removed: the next sheet has no such page and calls nothing.
    dialogtest::Driver again([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        d.expect(!hasTab(sheet, "Routing"), "no added page after removal");
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    EXPECT_EQ(again.failures(), "");
    EXPECT_EQ(g_source.added, 1);
}

// The mixer's Routing page comes right after the General page in the
// program's sheet, with its matrix of device ports and buses, and the
// page's choice between the Sound Mapper and custom routing.
TEST_F(DISABLED_PrefsSheet, TheRoutingPageFollowsTheGeneralPage)
{
    reload();
    ASSERT_NE(Engine_GetMixerManager(), nullptr) << "the program's engine has its mixer manager";
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = waitForSheet(d, thread);
        if (!sheet)
            return;
        d.expect(routingAfterGeneral(sheet), "General, Routing, Audio");
        HWND routing = showPage(sheet, "Routing");
        d.expect(routing != nullptr && GetDlgItem(routing, 1100) != nullptr, "the page shows its matrix");
        if (routing) {
            const bool mapper = IsDlgButtonChecked(routing, 1134) == BST_CHECKED;
            const bool custom = IsDlgButtonChecked(routing, 1135) == BST_CHECKED;
            d.expect(mapper != custom, "one of Sound Mapper and custom routing is chosen");
            d.expectEq(guitest::shoot(sheet, "prefs_routing", {}), "", "the Routing page as shown");
        }
        dialogtest::pressButton(sheet, IDCANCEL);
    });
    openPreferences();
    EXPECT_EQ(driver.failures(), "");
}

// Another sheet (the mixer's configuration) takes the Audio page: a
// callback that refuses it gets the failure and the page is destroyed;
// one that accepts it shows the page over the live settings.
TEST_F(DISABLED_PrefsSheet, TheAudioPageJoinsAnotherSheet)
{
    setInt64(10081, 7500000);
    setInt64(10268, 7500000);
    reload();
    EXPECT_EQ(Prefs_CreateAudioPage([](HPROPSHEETPAGE, LPARAM) -> BOOL { return FALSE; }, 0, nullptr),
              (HRESULT)0x8004E00F);
    static HPROPSHEETPAGE taken;
    taken = nullptr;
    ASSERT_EQ(Prefs_CreateAudioPage(
                  [](HPROPSHEETPAGE page, LPARAM) -> BOOL {
                      taken = page;
                      return TRUE;
                  },
                  0, nullptr),
              S_OK);
    ASSERT_NE(taken, nullptr);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Mixer Configuration");
        if (!d.expect(sheet != nullptr, "the other sheet shows"))
            return;
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        d.expectEq(dialogtest::itemText(page, IDC_PREFS_BUFFERTEXT), "0.75", "the live buffering");
        d.expectEq(dialogtest::tabTitle(sheet, 0), "Audio", "the page's title");
        HWND bar = GetDlgItem(page, IDC_PREFS_BUFFERING);
        PostMessageA(bar, WM_KEYDOWN, VK_LEFT, 0);
        PostMessageA(bar, WM_KEYUP, VK_LEFT, 0xC0000000);
        d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(page, IDC_PREFS_BUFFERTEXT) == "0.74"; }),
                 "one step left");
        dialogtest::pressButton(sheet, IDOK);
    });
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof(header);
    header.hwndParent = frame_;
    header.pszCaption = "Mixer Configuration";
    header.nPages = 1;
    header.phpage = &taken;
    header.dwFlags = PSH_NOAPPLYNOW;
    PropertySheetA(&header);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(g_Prefs.PlaybackBuffering, 7400000) << "OK applies the page's change";
    LONGLONG stored = 0;
    EXPECT_TRUE(registryInt64("B10081", &stored));
    EXPECT_EQ(stored, 7400000);
}

TEST(PrefsRuns, PreferencesSheetInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_PrefsSheet.*", "", &ran), 0u);
    EXPECT_EQ(ran, 9);
}
