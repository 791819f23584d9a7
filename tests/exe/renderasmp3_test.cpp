// The Windows halves of interop/renderasmp3_test.py: talun.exe opens the
// project TALUN_PROJECT; File > Render As with the menu's keys; in the Save
// As dialog the MP3 type and the template TALUN_TEMPLATE are chosen with a
// click and the arrow keys and the name TALUN_RENDERED given; the render runs in the
// program, and when the file is there the frame closes with code 0.
#include "programdriver.h"
#include "renderasdriver.h"
#include <commdlg.h>
#include <dlgs.h>
#include "talun/render.h"

using namespace programdriver;

TEST(DISABLED_Program, RenderAsWritesTheChosenMp3Template)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* rendered = getenv("TALUN_RENDERED");
    const char* templ = getenv("TALUN_TEMPLATE");
    ASSERT_TRUE(project && rendered && templ);
    Program program(std::string("\"") + project + "\"");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND name = nullptr;
    HWND dlg = openRenderAs(program, frame, &name);
    ASSERT_NE(dlg, nullptr);
    HWND child = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (child = renderdialog::templateChild(dlg, IDC_RENDER_TEMPLATE)) != nullptr; },
                                    15000))
        << "the template child is in the dialog \"" << guitest::windowText(dlg) << "\": " << childTexts(dlg);
    ASSERT_TRUE(chooseInList(GetDlgItem(dlg, cmb1), "(*.mp3)")) << "the type list offers and takes the MP3 type";
    ASSERT_TRUE(dialogtest::waitFor([&] { return itemsOf(GetDlgItem(child, IDC_RENDER_TEMPLATE)).size() >= 10; }))
        << "its templates are listed";
    ASSERT_TRUE(chooseInList(GetDlgItem(child, IDC_RENDER_TEMPLATE), templ)) << templ;
    EXPECT_EQ(guitest::shoot(dlg, "renderas_mp3_exe", {cmb1, IDOK}), "") << "the dialog as shown";
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rendered));
    dialogtest::pressButton(dlg, IDOK);
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000));
    // The render ends with the file in its place (written under a work name
    // first).
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(rendered) != INVALID_FILE_ATTRIBUTES; }, 120000))
        << "the render writes " << rendered;
    Sleep(1000);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

namespace {

// A click with the mouse at the middle of a dialog's control.
void clickControl(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    RECT r{};
    GetClientRect(c, &r);
    clickWith(c, POINT{r.right / 2, r.bottom / 2}, {});
}

// The visible dialog of the caption on the program's thread.
HWND dialogOf(const Program& program, const char* caption)
{
    return dialogtest::waitForDialog(program.uiThread(), caption, 15000);
}

}  // namespace

// The Windows half of interop/renderasmp3_test.py's second run: in the
// Render As dialog with the MP3 type, "Custom..." is clicked with the mouse;
// in the MP3 templates' dialog "Settings..." is clicked; in the codec's
// settings "9" picks 96 kbps in the bit rate list, Alt+M checks "Mono
// output" and Enter is OK; OK of the templates' dialog keeps
// the edit as "<untitled>", which the Render As dialog then shows; the
// render writes TALUN_RENDERED with it.
TEST(DISABLED_Program, RenderAsWithTheCodecsSettingsChosenInItsDialog)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* rendered = getenv("TALUN_RENDERED");
    ASSERT_TRUE(project && rendered);
    Program program(std::string("\"") + project + "\"");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND name = nullptr;
    HWND dlg = openRenderAs(program, frame, &name);
    ASSERT_NE(dlg, nullptr);
    HWND child = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (child = renderdialog::templateChild(dlg, IDC_RENDER_TEMPLATE)) != nullptr; },
                                    15000))
        << "the template child is in the dialog \"" << guitest::windowText(dlg) << "\": " << childTexts(dlg);
    ASSERT_TRUE(chooseInList(GetDlgItem(dlg, cmb1), "(*.mp3)")) << "the type list offers and takes the MP3 type";
    ASSERT_TRUE(dialogtest::waitFor([&] { return IsWindowEnabled(GetDlgItem(child, IDC_RENDER_CUSTOM)) != FALSE; }));
    clickControl(child, IDC_RENDER_CUSTOM);
    HWND templates = dialogOf(program, "MPEG 1 Layer 3 Templates");
    ASSERT_NE(templates, nullptr) << "Custom... opens the MP3 templates' dialog";
    clickControl(templates, 1023);
    HWND codec = dialogOf(program, "MP3 Encoder Settings");
    ASSERT_NE(codec, nullptr) << "Settings... opens the codec's settings";
    EXPECT_EQ(guitest::shoot(codec, "mp3_codec_settings_exe", {1001, 1002, 1003, IDOK, IDCANCEL}), "")
        << "the codec's settings as shown";
    // The keys a user types: the bit rate list has the focus first, "9"
    // picks 96 kbps, Alt+M checks "&Mono output", Enter is OK.
    SetForegroundWindow(codec);
    Sleep(300);
    guitest::typeKeys({'9'});
    Sleep(300);
    EXPECT_EQ(renderdialog::comboTexts(GetDlgItem(codec, 1001))[(size_t)SendMessageA(GetDlgItem(codec, 1001),
                                                                                      CB_GETCURSEL, 0, 0)],
              "96 kbps") << "the typed bit rate";
    guitest::typeKeys({VK_MENU, 'M'});
    Sleep(300);
    EXPECT_EQ(SendMessageA(GetDlgItem(codec, 1003), BM_GETCHECK, 0, 0), BST_CHECKED) << "Alt+M checks Mono";
    guitest::typeKeys({VK_RETURN});
    ASSERT_TRUE(dialogtest::waitFor([&] { return !IsWindow(codec); }, 10000)) << "OK closes the settings";
    clickControl(templates, IDOK);
    ASSERT_TRUE(dialogtest::waitFor([&] { return !IsWindow(templates); }, 10000)) << "OK closes the templates";
    std::string chosen;
    dialogtest::waitFor([&] {
        HWND combo = GetDlgItem(child, IDC_RENDER_TEMPLATE);
        const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        const std::vector<std::string> items = renderdialog::comboTexts(combo);
        chosen = at >= 0 && (size_t)at < items.size() ? items[(size_t)at] : "";
        return chosen == "<untitled>";
    }, 10000);
    EXPECT_EQ(chosen, "<untitled>") << "the edited template is the one chosen";
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rendered));
    dialogtest::pressButton(dlg, IDOK);
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(rendered) != INVALID_FILE_ATTRIBUTES; }, 120000))
        << "the render writes " << rendered;
    Sleep(1000);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
