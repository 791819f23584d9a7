// Help file names per language, stored paths, and the calls that must not
// reach the help system (no help files exist here, so opening help fails
// and is reported as such).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "talunk.h"
#include "display_check.h"

namespace {

const char* const kKernelKey = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel";

std::string kernelPath()
{
    char p[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("talunk.dll"), p, MAX_PATH);
    return p;
}

std::string folderOf(const std::string& p)
{
    return p.substr(0, p.rfind('\\') + 1);
}

// Opens a language instance with the code so that the kernel records it, then
// takes the setting away again at once (other test programs read it too).
void recordLanguage(const char* code)
{
    HKEY k;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kKernelKey, &k) != ERROR_SUCCESS)
        return;
    RegSetValueExA(k, "S157", 0, REG_SZ, (const BYTE*)code, (DWORD)strlen(code) + 1);
    HYQLANG lang = nullptr;
    YqLang_Open(&lang, GetModuleHandleA(nullptr), 0, 0);
    RegDeleteValueA(k, "S157");
    RegCloseKey(k);
    YqLang_Close(lang);
}

class HelpLanguage : public ::testing::Test {
protected:
    void TearDown() override { recordLanguage("ENU"); }
};

}  // namespace

TEST_F(HelpLanguage, EnglishUsesTheModuleName)
{
    recordLanguage("ENU");
    char path[MAX_PATH];
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    EXPECT_FALSE(YqHelp_CreateHelpFilePath(YQHELP_HTMLHELP, kernel, path, sizeof(path)));
    EXPECT_EQ(path, folderOf(kernelPath()) + "talunk.chm");
    EXPECT_FALSE(YqHelp_CreateHelpFilePath(YQHELP_WINHELP, kernel, path, sizeof(path)));
    EXPECT_EQ(path, folderOf(kernelPath()) + "talunk.hlp");
    strcpy(path, "C:\\help\\program.hlp");
    EXPECT_FALSE(YqHelp_AlterHelpFilePath(path, sizeof(path)));
    EXPECT_STREQ(path, "C:\\help\\program.hlp");
    strcpy(path, "unchanged");
    EXPECT_FALSE(YqHelp_CreateHelpFilePath(5, kernel, path, sizeof(path)));
    EXPECT_STREQ(path, "unchanged");
}

TEST_F(HelpLanguage, OtherLanguagesUseTheirFileWhenItExists)
{
    recordLanguage("DEU");
    const std::string folder = folderOf(kernelPath());
    char path[MAX_PATH];
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    // No talunDEU.hlp: the plain name.
    EXPECT_FALSE(YqHelp_CreateHelpFilePath(YQHELP_WINHELP, kernel, path, sizeof(path)));
    EXPECT_EQ(path, folder + "talunk.hlp");
    const std::string localised = folder + "talunDEU.hlp";
    HANDLE f = CreateFileA(localised.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_TRUE(YqHelp_CreateHelpFilePath(YQHELP_WINHELP, kernel, path, sizeof(path)));
    EXPECT_EQ(path, localised);
    // Rewriting a given path: short names keep their whole name.
    const std::string shortName = folder + "tlDEU.chm";
    f = CreateFileA(shortName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    strcpy(path, (folder + "tl.chm").c_str());
    EXPECT_TRUE(YqHelp_AlterHelpFilePath(path, sizeof(path)));
    EXPECT_EQ(path, shortName);
    strcpy(path, (folder + "nothing.chm").c_str());
    EXPECT_FALSE(YqHelp_AlterHelpFilePath(path, sizeof(path)));
    EXPECT_EQ(path, folder + "nothing.chm");
    DeleteFileA(localised.c_str());
    DeleteFileA(shortName.c_str());
}

TEST(HelpPaths, StoredPerKind)
{
    char buffer[300];
    YqHelp_SetHelpFilePath(YQHELP_WINHELP, "C:\\help\\talun.hlp");
    YqHelp_SetHelpFilePath(YQHELP_HTMLHELP, "C:\\help\\talun.chm");
    YqHelp_GetHelpFilePath(YQHELP_WINHELP, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "C:\\help\\talun.hlp");
    YqHelp_GetHelpFilePath(YQHELP_HTMLHELP, buffer, 8);
    EXPECT_STREQ(buffer, "C:\\help");
    std::string longPath(400, 'p');
    YqHelp_SetHelpFilePath(YQHELP_HTMLHELP, longPath.c_str());
    YqHelp_GetHelpFilePath(YQHELP_HTMLHELP, buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), std::string(259, 'p'));
    strcpy(buffer, "kept");
    YqHelp_GetHelpFilePath(2, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "kept");
    YqHelp_SetHelpFilePath(YQHELP_WINHELP, "");
    YqHelp_SetHelpFilePath(YQHELP_HTMLHELP, "");
}

TEST(HelpCalls, NothingToOpenIsReported)
{
    YqHelp_SetHelpFilePath(YQHELP_WINHELP, "");
    YqHelp_SetHelpFilePath(YQHELP_HTMLHELP, "");
    // Empty stored paths and bad kinds open nothing.
    EXPECT_EQ(YqHelp_ContextHelp(YQHELP_WINHELP, nullptr, 1, HELP_CONTEXT, nullptr), 0);
    EXPECT_EQ(YqHelp_ContextHelp(YQHELP_HTMLHELP, nullptr, 1, 0x000F, nullptr), 0);
    EXPECT_EQ(YqHelp_ContextHelp(3, nullptr, 1, 0, "C:\\x.chm"), 0);
    // A missing help file: the HTML Help control opens no window.
    char missing[MAX_PATH];
    GetTempPathA(MAX_PATH, missing);
    strcat(missing, "no-such-help-file.chm");
    EXPECT_EQ(YqHelp_ContextHelp(YQHELP_HTMLHELP, nullptr, 0, 0x0000 /* HH_DISPLAY_TOPIC */, missing), 0);
    // Controls without a real id, and help ids of 0, never reach the help system.
    const YQHELPMAP map[] = {{100, 0}, {101, 55}, {0, 0}};
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, nullptr, 9, -1, map, missing), 0);
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, nullptr, 9, 0, map, missing), 0);
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_WINHELP, nullptr, 9, 100, map, "C:\\x.hlp"), 0);
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_WINHELP, nullptr, 9, -1, map, "C:\\x.hlp"), 0);
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_WINHELP, nullptr, 9, 5, nullptr, nullptr), 0);  // no path
    EXPECT_EQ(YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, nullptr, 0, 7, nullptr, missing), 0);
}

TEST(HelpCalls, HtmlHelpComesFromTheSystemFolder)
{
    char missing[MAX_PATH];
    GetTempPathA(MAX_PATH, missing);
    strcat(missing, "no-such-help-file.chm");
    YqHelp_ContextHelp(YQHELP_HTMLHELP, nullptr, 0, 0, missing);
    HMODULE hh = GetModuleHandleA("hhctrl.ocx");
    ASSERT_NE(hh, nullptr);
    char loaded[MAX_PATH], system[MAX_PATH];
    GetModuleFileNameA(hh, loaded, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(_strnicmp(loaded, system, strlen(system)), 0) << loaded;
}

// The toolbar is a visible window on the shared display: the suite holds
// the display with the other suites that show windows, so that its window
// lies under nobody else's pointer or screenshots.
TEST(HelpToolbar, HitTestFindsTheButton)
{
    NEED_DISPLAY();
    // The test program does not link the common controls: bind them by name.
    typedef BOOL(WINAPI * InitFn)(const INITCOMMONCONTROLSEX*);
    InitFn init = (InitFn)(void*)GetProcAddress(LoadLibraryA("comctl32.dll"), "InitCommonControlsEx");
    ASSERT_NE(init, nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
    init(&icc);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 200, 200, 400, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0,
                              400, 40, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tb, nullptr);
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {};
    buttons[0] = {I_IMAGENONE, 501, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0};
    buttons[2] = {I_IMAGENONE, 502, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    SendMessageA(tb, TB_ADDBUTTONSA, 3, (LPARAM)buttons);
    auto centreOf = [&](int index) {
        RECT r;
        SendMessageA(tb, TB_GETITEMRECT, index, (LPARAM)&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tb, &p);
        return p;
    };
    HELPINFO info{};
    info.cbSize = sizeof(info);
    info.iCtrlId = 77;
    info.MousePos = centreOf(2);
    EXPECT_EQ(YqHelp_HitTestToolbar(tb, &info), 1);
    EXPECT_EQ(info.iCtrlId, 502);
    info.iCtrlId = 77;
    info.MousePos = centreOf(1);  // the separator
    EXPECT_EQ(YqHelp_HitTestToolbar(tb, &info), 0);
    EXPECT_EQ(info.iCtrlId, 77);
    info.MousePos = POINT{0, 0};
    EXPECT_EQ(YqHelp_HitTestToolbar(tb, &info), 0);
    DestroyWindow(parent);
}
