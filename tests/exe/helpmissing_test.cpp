// The Windows half of interop/helpmissing_test.py: talun.exe without its
// help file answers F1 and Help > Keyboard Shortcuts with a message that
// says the help is not installed and names the file it looked for.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

// The message the keys bring up (a few tries: a key may come before the
// frame takes it); its texts, or "" when none shows.
std::string messageAfter(const Program& program, HWND frame, const std::vector<std::vector<WORD>>& keys)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        for (const std::vector<WORD>& k : keys) {
            guitest::typeKeys(k);
            Sleep(400);
        }
        if (HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 5000)) {
            const std::string texts = childTexts(box);
            EXPECT_EQ(guitest::shoot(box, "program_help_missing"), "");
            dialogtest::pressButton(box, IDOK);
            dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
            return texts;
        }
    }
    return "";
}

}  // namespace

TEST(DISABLED_ProgramHelp, F1AndKeyboardShortcutsSayThereIsNoHelpFile)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    const std::string f1 = messageAfter(program, frame, {{VK_F1}});
    EXPECT_NE(f1.find("not installed"), std::string::npos) << "F1: " << f1;
    EXPECT_NE(f1.find("talun.chm"), std::string::npos) << "the message names the help file: " << f1;
    const std::string keys = messageAfter(program, frame, {{VK_MENU, 'H'}, {'K'}});
    EXPECT_NE(keys.find("not installed"), std::string::npos) << "Help > Keyboard Shortcuts: " << keys;
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
