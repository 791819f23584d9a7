// talun.exe's start-up windows and its Help menu as a user meets them: the
// Windows half of interop/extras_test.py.  The program starts with the
// splash and the tip of the day on (the script wrote the settings); the
// splash shows first, then the tip of the day with the tip the settings
// named; the user clicks Next Tip, clears "Show tips at startup" and
// closes it with the mouse, opens Help > About with the keyboard and
// closes it with Enter, then presses Shift+F1 (What's This?) and Escape,
// which the main toolbar's What's This button follows.  The script reads
// the next tip and the cleared box from the registry afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {

struct ThreadWindow {
    const char* cls;
    HWND found;
};

HWND threadWindowOfClass(DWORD thread, const char* cls)
{
    ThreadWindow s{cls, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<ThreadWindow*>(p);
            if (IsWindowVisible(w) && guitest::className(w) == s->cls) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&s);
    return s.found;
}

// The program's own text of a string id, read from its file.
std::string programString(UINT id)
{
    HMODULE program = LoadLibraryExA(besideThisProgram("talun.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[1024] = "";
    if (program) {
        LoadStringA(program, id, text, sizeof(text));
        FreeLibrary(program);
    }
    return text;
}

// The toolbar in the frame's band that holds a command's button.
HWND toolbarWith(HWND frame, UINT command)
{
    for (HWND pane = GetWindow(frame, GW_CHILD); pane; pane = GetWindow(pane, GW_HWNDNEXT)) {
        if (!IsWindowVisible(pane) || guitest::className(pane) != "Talun.Class.Doc")
            continue;
        for (HWND c = GetWindow(pane, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (_stricmp(guitest::className(c).c_str(), TOOLBARCLASSNAMEA) == 0 &&
                SendMessageA(c, TB_COMMANDTOINDEX, command, 0) >= 0)
                return c;
    }
    return nullptr;
}

}  // namespace

TEST(DISABLED_ProgramExtras, SplashTipAboutAndWhatsThisAsAUserMeetsThem)
{
    Program program("", false);
    ASSERT_TRUE(program.started());
    HWND splash = nullptr;
    dialogtest::waitFor([&] { return (splash = threadWindowOfClass(program.uiThread(), "Talun.Splash")) != nullptr; },
                        kStartMs);
    ASSERT_NE(splash, nullptr) << "no splash at start-up";
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) << "the splash stays above the frame";

    HWND tip = dialogtest::waitForDialog(program.uiThread(), "Tip of the Day", kStartMs);
    ASSERT_NE(tip, nullptr) << "no tip of the day at start-up";
    EXPECT_FALSE(IsWindow(splash) && IsWindowVisible(splash)) << "the splash covers the tip";
    HWND panel = GetDlgItem(tip, 1225);
    EXPECT_EQ(guitest::windowText(panel), programString(10040));
    EXPECT_EQ(guitest::shoot(tip, "program_tipofday", {1222, 1223, 1224}), "");
    clickAt(centreOf(GetDlgItem(tip, 1223)));
    EXPECT_TRUE(dialogtest::waitFor([&] { return guitest::windowText(panel) == programString(10041); }, 10000))
        << "Next Tip shows " << guitest::windowText(panel);
    clickAt(centreOf(GetDlgItem(tip, 1224)));
    EXPECT_TRUE(dialogtest::waitFor([&] { return SendDlgItemMessageA(tip, 1224, BM_GETCHECK, 0, 0) == BST_UNCHECKED; },
                                    10000))
        << "the box stays on";
    clickAt(centreOf(GetDlgItem(tip, 1222)));
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(tip); }, 10000)) << "Close did not close the tip";

    HWND frame = program.waitForFrame(kStartMs);
    ASSERT_NE(frame, nullptr);
    SetForegroundWindow(frame);
    Sleep(200);
    guitest::typeKeys({VK_MENU, (WORD)'H'});
    guitest::typeKeys({(WORD)'A'});
    HWND about = dialogtest::waitForDialog(program.uiThread(), "About Halvorn Ostrel Talun", 20000);
    EXPECT_NE(about, nullptr) << "Help > About did not open the About box";
    if (about) {
        EXPECT_EQ(guitest::shoot(about, "program_aboutbox"), "");
        SetForegroundWindow(about);
        guitest::typeKeys({VK_RETURN});
        EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(about); }, 10000)) << "Enter did not close it";
    }

    // Shift+F1 turns What's This? on: its toolbar button shows it; Escape
    // turns it off again.
    HWND toolbar = toolbarWith(frame, 40901);
    ASSERT_NE(toolbar, nullptr) << "the main toolbar's What's This button";
    SetForegroundWindow(frame);
    Sleep(200);
    guitest::typeKeys({VK_SHIFT, VK_F1});
    EXPECT_TRUE(dialogtest::waitFor([&] { return SendMessageA(toolbar, TB_ISBUTTONCHECKED, 40901, 0) != 0; }, 10000))
        << "What's This? did not start";
    guitest::typeKeys({VK_ESCAPE});
    EXPECT_TRUE(dialogtest::waitFor([&] { return SendMessageA(toolbar, TB_ISBUTTONCHECKED, 40901, 0) == 0; }, 10000))
        << "Escape did not end What's This?";

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(60000), 0u);
}
