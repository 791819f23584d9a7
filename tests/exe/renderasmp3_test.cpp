// The Windows half of interop/renderasmp3_test.py: talun.exe opens the
// project TALUN_PROJECT; the frame gets the Render As command; in the Save
// As dialog the MP3 type and the template TALUN_TEMPLATE
// are chosen and the name TALUN_RENDERED given; the render runs in the
// program, and when the file is there the frame closes with code 0.
#include "programdriver.h"
#include "renderdialogdriver.h"
#include <commdlg.h>
#include <dlgs.h>
#include "talun/render.h"
#include "talun/commandline.h"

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
    HWND dlg = nullptr, name = nullptr;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        // The command the File menu's Render As sends.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(YQCMD_RENDERAS, 0), 0);
        dlg = waitForFileDialog(program, 10000, &name, &seen);
    }
    ASSERT_NE(dlg, nullptr) << "Render As opens its dialog; the visible windows:\n" << seen;
    HWND child = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (child = renderdialog::templateChild(dlg, IDC_RENDER_TEMPLATE)) != nullptr; }))
        << "the template child is in the dialog";
    std::string types;
    for (const std::string& t : renderdialog::comboTexts(GetDlgItem(dlg, cmb1)))
        types += t + "; ";
    ASSERT_TRUE(renderdialog::chooseItem(dlg, cmb1, ".mp3")) << "the MP3 type is offered: " << types;
    ASSERT_TRUE(dialogtest::waitFor([&] { return renderdialog::comboTexts(GetDlgItem(child, IDC_RENDER_TEMPLATE)).size() >= 10; }))
        << "its templates are listed";
    ASSERT_TRUE(renderdialog::chooseItem(child, IDC_RENDER_TEMPLATE, templ)) << templ;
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
