// The Windows half of interop/locatemedia_test.py: talun.exe opens a
// project whose media were moved to another folder, asks for the first
// missing file, is shown where it is in the file library's Open dialog
// (answered with the mouse and the keyboard), finds the other files there
// without asking, renders the project the command line asks for, plays it
// and saves it with the media's new paths.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {

const char kQuestion[] = "This file could not be found";

// The program's visible dialog whose texts hold the words, or null.
struct BoxSearch {
    const char* words;
    HWND found;
};

BOOL CALLBACK findBox(HWND w, LPARAM data)
{
    BoxSearch* s = reinterpret_cast<BoxSearch*>(data);
    if (IsWindowVisible(w) && guitest::className(w) == "#32770" &&
        (guitest::windowText(w) + "\n" + childTexts(w)).find(s->words) != std::string::npos) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND boxWith(const Program& program, const char* words)
{
    BoxSearch s{words, nullptr};
    EnumThreadWindows(program.uiThread(), findBox, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A click in the middle of a dialog's button, as the user makes it.
void clickButton(HWND dlg, int id)
{
    HWND button = GetDlgItem(dlg, id);
    ASSERT_NE(button, nullptr) << "button " << id;
    RECT r;
    GetWindowRect(button, &r);
    SetForegroundWindow(dlg);
    Sleep(200);
    clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool fileThere(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

HWND statusBarOf(HWND frame) { return FindWindowExA(frame, nullptr, "YqStatusBar", nullptr); }

bool jobShown(HWND frame)
{
    HWND cancel = GetDlgItem(statusBarOf(frame), 2);
    return cancel && IsWindowVisible(cancel);
}

}  // namespace

// TALUN_PROJECT names the moved media's first file TALUN_MISSING (its name
// only) and the others after it; TALUN_FOUND is where the first one is now.
// The command line renders into TALUN_RENDER; TALUN_SAVED tells the script
// that the project was saved.
TEST(DISABLED_LocateMedia, MovedMediaAreAskedForOnceAndFound)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* missing = getenv("TALUN_MISSING");
    const char* found = getenv("TALUN_FOUND");
    const char* render = getenv("TALUN_RENDER");
    ASSERT_TRUE(project && missing && found && render);
    Program program(std::string("\"/OPEN:") + project + "\" \"/RENDERAS:" + render + "\"");
    ASSERT_TRUE(program.started());
    // The question names the first missing file: Yes, with the mouse.
    HWND box = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (box = boxWith(program, kQuestion)) != nullptr; }, kStartMs))
        << "the program asks for the missing file";
    const std::string question = childTexts(box);
    printf("asked: %s\n", question.c_str());
    EXPECT_NE(question.find(missing), std::string::npos) << "the question names " << missing;
    EXPECT_NE(GetDlgItem(box, 102), nullptr) << "the question offers No to All";
    Sleep(300);
    ASSERT_NO_FATAL_FAILURE(clickButton(box, IDYES));
    // The file library's Open dialog, titled for the file; its new place
    // typed into the name box and Enter pressed.
    HWND dlg = nullptr, name = nullptr;
    std::string seen;
    dlg = waitForFileDialog(program, 20000, &name, &seen);
    ASSERT_NE(dlg, nullptr) << "no Open dialog after Yes; the windows:\n" << seen;
    EXPECT_EQ(guitest::windowText(dlg), std::string("Find Missing File: ") + missing);
    bool panel = false;
    for (HWND w = FindWindowExA(dlg, nullptr, "#32770", nullptr); w; w = FindWindowExA(dlg, w, "#32770", nullptr))
        panel = panel || (GetDlgItem(w, 1000) && GetDlgItem(w, 1002) && GetDlgItem(w, 1011));
    EXPECT_TRUE(panel) << "the dialog is the file library's, with its panel";
    // The name box is an edit, or a combo box (of a combo box) with one.
    HWND edit = name;
    for (int depth = 0; edit && guitest::className(edit) != "Edit" && depth < 3; ++depth)
        edit = GetWindow(edit, GW_CHILD);
    ASSERT_TRUE(edit && guitest::className(edit) == "Edit") << guitest::className(name);
    RECT r;
    GetWindowRect(edit, &r);
    SetForegroundWindow(dlg);
    Sleep(200);
    clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Sleep(200);
    guitest::typeKeys({VK_END});
    guitest::typeKeys({VK_SHIFT, VK_HOME});
    Sleep(100);
    typeCharacters(found);
    Sleep(200);
    guitest::typeKeys({VK_RETURN});
    ASSERT_TRUE(dialogtest::waitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000))
        << "the dialog takes the typed path";
    // The other files are found beside it without a question, and the
    // command line's render runs with them.
    HWND frame = program.waitForFrame(kStartMs);
    ASSERT_NE(frame, nullptr);
    HWND asked = nullptr;
    const bool rendered = dialogtest::waitFor(
        [&] {
            if (!asked)
                asked = boxWith(program, kQuestion);
            return asked || (fileThere(render) && !jobShown(frame));
        },
        90000);
    EXPECT_EQ(asked, nullptr) << "asked again: " << (asked ? childTexts(asked) : "");
    if (asked)
        dialogtest::pressButton(asked, IDCANCEL);
    EXPECT_TRUE(rendered) << "the render is written";
    EXPECT_EQ(boxWith(program, "could not be located"), nullptr) << "no file is reported missing";
    const std::string caption = guitest::windowText(frame);
    EXPECT_TRUE(caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0)
        << "the relinked project is modified: " << caption;
    // Played for a second with the space bar.
    SetForegroundWindow(frame);
    Sleep(500);
    guitest::typeKeys({VK_SPACE});
    Sleep(2000);
    guitest::typeKeys({VK_SPACE});
    Sleep(500);
    // Saved in place with Ctrl+S.
    guitest::typeKeys({VK_CONTROL, 'S'});
    EXPECT_TRUE(dialogtest::waitFor(
        [&] {
            const std::string now = guitest::windowText(frame);
            return now.size() > 2 && now.compare(now.size() - 2, 2, " *") != 0;
        },
        30000))
        << "the project is saved: " << guitest::windowText(frame);
    closeProgram(program, frame);
}
