// The Windows halves of interop/helpmissing_test.py and
// interop/saveasreplace_test.py, openfocus_test.py, customizelists_test.py and
// panecentre_test.py: talun.exe without its
// help file answers F1 and Help > Keyboard Shortcuts with a message that
// says the help is not installed and names the file it looked for; the
// project's Save As asks before it replaces a file, in a box titled as the
// dialog; the Open dialog takes a name typed at once; Customize Toolbar's
// lists are tall; a floating pane without a placement opens over the frame.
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

// The project's Save As onto a file that is there: the system's question
// before it is replaced carries the dialog's title, "Save As", and Yes
// replaces the file with the project.  TALUN_MEDIA is opened first (the
// project has something to save), TALUN_SAVED is the file that is there.
TEST(DISABLED_ProgramSaveAs, TheReplaceQuestionIsTitledSaveAs)
{
    const char* media = getenv("TALUN_MEDIA");
    const char* saved = getenv("TALUN_SAVED");
    ASSERT_TRUE(media && saved);
    Program program(std::string("\"") + media + "\"");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    Sleep(1000);
    std::string asked;
    HWND name = nullptr, dlg = nullptr;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        guitest::typeKeys({VK_CONTROL, 'S'});
        dlg = waitForFileDialog(program, 10000, &name, &seen);
    }
    ASSERT_NE(dlg, nullptr) << seen;
    EXPECT_EQ(guitest::windowText(dlg), "Save As");
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(saved));
    dialogtest::pressButton(dlg, IDOK);
    HWND box = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            box = dialogtest::waitForDialog(program.uiThread(), nullptr, 0);
            return box && box != dlg && GetDlgItem(box, IDYES);
        },
        15000))
        << "the replace question shows";
    EXPECT_EQ(guitest::windowText(box), "Save As") << childTexts(box);
    EXPECT_EQ(guitest::shoot(box, "program_saveas_replace"), "");
    dialogtest::pressButton(box, IDYES);
    EXPECT_TRUE(dialogtest::waitFor([&] { return readWholeText(saved).compare(0, 4, "riff") == 0; }, 30000))
        << "Yes replaces the file with the project";
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!ask)
            break;
        dialogtest::pressButton(ask, IDNO);
        dialogtest::waitFor([&] { return !IsWindow(ask); }, 5000);
        Sleep(1000);
    }
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}


// File > Open (Ctrl+O) and the file's name typed at once, then Return: the
// typed name lands in the dialog's name box (the focus is there, not on
// its panel's recent folders) and the file is opened into the project.
TEST(DISABLED_ProgramOpen, ANameTypedAtOnceOpensTheFile)
{
    const char* media = getenv("TALUN_MEDIA");
    ASSERT_NE(media, nullptr);
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND name = nullptr, dlg = nullptr;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        guitest::typeKeys({VK_CONTROL, 'O'});
        dlg = waitForFileDialog(program, 10000, &name, &seen);
    }
    ASSERT_NE(dlg, nullptr) << seen;
    Sleep(500);
    const HWND focus = programFocus(program);
    EXPECT_TRUE(focus == name || IsChild(name, focus)) << "the focus is in the name box, not on "
                                                       << guitest::className(focus);
    typeCharacters(media);
    guitest::typeKeys({VK_RETURN});
    auto modified = [&] {
        const std::string caption = guitest::windowText(frame);
        return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
    };
    EXPECT_TRUE(dialogtest::waitFor(modified, 20000)) << "the typed file is opened: " << guitest::windowText(frame);
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!ask)
            break;
        dialogtest::pressButton(ask, IDNO);
        dialogtest::waitFor([&] { return !IsWindow(ask); }, 5000);
        Sleep(1000);
    }
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// Options > Customize Toolbar (Alt+O, T): both button lists of the
// customise dialog show many rows, not the handful of the system's
// template, and the dialog keeps its buttons below or beside them.
TEST(DISABLED_ProgramToolbar, TheCustomizeListsShowManyRows)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND dlg = nullptr;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        guitest::typeKeys({VK_MENU, 'O'});
        Sleep(400);
        guitest::typeKeys({'T'});
        dlg = dialogtest::waitForDialog(program.uiThread(), nullptr, 8000);
    }
    ASSERT_NE(dlg, nullptr) << "the customise dialog opens";
    Sleep(500);
    std::vector<HWND> lists;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "ListBox")
            lists.push_back(c);
    ASSERT_EQ(lists.size(), 2u) << childTexts(dlg);
    RECT outer;
    GetWindowRect(dlg, &outer);
    for (HWND list : lists) {
        RECT client, r;
        GetClientRect(list, &client);
        GetWindowRect(list, &r);
        const LRESULT item = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        ASSERT_GT(item, 0);
        EXPECT_GE(client.bottom / item, 12) << "rows shown: " << client.bottom / item;
        EXPECT_LE(r.bottom, outer.bottom) << "the list lies inside the dialog";
    }
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        if (IsWindowVisible(c)) {
            EXPECT_LE(r.bottom, outer.bottom) << guitest::windowText(c) << " lies inside the dialog";
        }
    }
    EXPECT_EQ(guitest::shoot(dlg, "program_customize_toolbar"), "");
    dialogtest::pressButton(dlg, IDCANCEL);
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    dialogtest::waitFor([&] { return !IsWindow(dlg); }, 5000);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// View > Edit Details (Alt+4) with no placement saved for it: the pane
// opens floating over the middle of the main frame, not at the screen's
// top-left corner.
TEST(DISABLED_ProgramPanes, AFloatingPaneWithoutAPlacementOpensOverTheFrame)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    SetWindowPos(frame, nullptr, 200, 150, 900, 700, SWP_NOZORDER);
    Sleep(500);
    HWND pane = nullptr;
    for (int attempt = 0; attempt < 3 && !pane; ++attempt) {
        SetForegroundWindow(frame);
        guitest::typeKeys({VK_MENU, '4'});
        dialogtest::waitFor([&] { return (pane = paneTitled(paneWindows(program, frame), "Edit Details")) != nullptr; },
                            5000);
    }
    ASSERT_NE(pane, nullptr) << "Alt+4 opens Edit Details";
    Sleep(500);
    HWND top = GetAncestor(pane, GA_ROOT);
    ASSERT_NE(top, frame) << "the pane floats";
    RECT f, p;
    GetWindowRect(frame, &f);
    GetWindowRect(top, &p);
    const POINT centre{(p.left + p.right) / 2, (p.top + p.bottom) / 2};
    printf("frame %ld,%ld-%ld,%ld pane %ld,%ld-%ld,%ld\n", f.left, f.top, f.right, f.bottom, p.left, p.top, p.right,
           p.bottom);
    EXPECT_LT(labs(centre.x - (f.left + f.right) / 2), 60) << "the pane is centred over the frame";
    EXPECT_LT(labs(centre.y - (f.top + f.bottom) / 2), 60) << "the pane is centred over the frame";
    EXPECT_EQ(guitest::shoot(top, "program_editdetails_floating"), "");
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
