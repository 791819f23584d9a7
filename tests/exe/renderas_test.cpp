// The Windows halves of interop/renderas_test.py: talun.exe renders its
// project from the File menu as a user does, through the menu's keys
// (Alt+F, R), the Save As dialog with its template list and file name, and
// the status bar's progress; and a long render is stopped with Escape and
// with the status bar's cancel button.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "programdriver.h"
#include "renderasdriver.h"

using namespace programdriver;

namespace {

constexpr int kTemplateList = 1003;
}  // namespace

// TALUN_PROJECT opened; File > Render As with the template TALUN_TEMPLATE
// into TALUN_RENDER; the progress shows while it renders and goes when the
// file is there.
TEST(DISABLED_ProgramRenderAs, RendersFromTheFileMenuWithATemplate)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* render = getenv("TALUN_RENDER");
    const char* templ = getenv("TALUN_TEMPLATE");
    ASSERT_TRUE(project && render && templ);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND bar = statusBarOf(frame);
    ASSERT_NE(bar, nullptr);
    HWND name = nullptr;
    HWND dlg = openRenderAs(program, frame, &name);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(guitest::windowText(dlg), "Save As");
    // The type list (the system's "Save as type" box), then the type's templates.
    ASSERT_TRUE(chooseInList(descendantWithId(dlg, 0x470), "(*.wav)")) << "the type list offers and takes the WAV type";
    ASSERT_TRUE(chooseInList(descendantWithId(dlg, kTemplateList), templ))
        << "the template list offers and takes \"" << templ << "\"";
    EXPECT_EQ(guitest::shoot(dlg, "program_renderas_dialog"), "");
    confirmName(program, dlg, name, render);
    // Progress, then the file.
    bool sawProgress = false;
    EXPECT_TRUE(dialogtest::waitFor(
        [&] {
            sawProgress = sawProgress || progressShown(bar);
            return GetFileAttributesA(render) != INVALID_FILE_ATTRIBUTES && !progressShown(bar);
        },
        120000))
        << "the render ends with its file";
    printf("progress seen: %d\n", sawProgress);
    EXPECT_EQ(dialogtest::waitForDialog(program.uiThread(), nullptr, 0), nullptr) << "no message after the render";
    closeProgram(program, frame);
}

namespace {

// A render of TALUN_PROJECT into TALUN_RENDER started from the File menu,
// once its progress shows.
bool startLongRender(const Program& program, HWND frame, HWND bar, const char* render)
{
    HWND name = nullptr;
    HWND dlg = openRenderAs(program, frame, &name);
    if (!dlg)
        return false;
    confirmName(program, dlg, name, render);
    return dialogtest::waitFor([&] { return progressShown(bar); }, 30000);
}

// Whether the render stops within ten seconds, with no message shown.
void expectStopped(const Program& program, HWND bar, const char* how)
{
    const DWORD t0 = GetTickCount();
    EXPECT_TRUE(dialogtest::waitFor([&] { return !progressShown(bar); }, 10000)) << how << " stops the render";
    printf("%s: the progress went after %lu ms\n", how, (unsigned long)(GetTickCount() - t0));
    Sleep(500);
    HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 0);
    EXPECT_EQ(box, nullptr) << how << ": a cancelled render shows no message: " << (box ? childTexts(box) : "");
    if (box)
        dialogtest::pressButton(box, IDOK);
}

}  // namespace

// TALUN_PROJECT (long) opened; a render into TALUN_RENDER (a file that is
// already there) started from the File menu stops on Escape, and a second
// one on a click of the status bar's cancel button; the status bar after
// each is pictured.
TEST(DISABLED_ProgramRenderAs, EscapeAndTheCancelButtonStopALongRender)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* render = getenv("TALUN_RENDER");
    ASSERT_TRUE(project && render);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND bar = statusBarOf(frame);
    ASSERT_NE(bar, nullptr);

    const char* kept = getenv("TALUN_KEPT");
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(startLongRender(program, frame, bar, render)) << "the render's progress shows";
    Sleep(300);
    EXPECT_TRUE(progressShown(bar)) << "the render still runs";
    guitest::typeKeys({VK_ESCAPE});
    expectStopped(program, bar, "Escape");
    EXPECT_TRUE(readWholeText(render) == kept) << "Escape: the file is left as it was";
    EXPECT_EQ(guitest::shoot(bar, "program_render_escaped"), "");

    ASSERT_TRUE(startLongRender(program, frame, bar, render)) << "the second render's progress shows";
    Sleep(300);
    EXPECT_TRUE(progressShown(bar)) << "the second render still runs";
    HWND cancel = GetDlgItem(bar, kCancelButton);
    RECT r;
    GetWindowRect(cancel, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(centre), cancel) << "the cancel button is the window under the mouse";
    clickAt(centre);
    expectStopped(program, bar, "the cancel button");
    EXPECT_TRUE(readWholeText(render) == kept) << "the cancel button: the file is left as it was";
    EXPECT_EQ(guitest::shoot(bar, "program_render_cancelled"), "");
    // The last job was cancelled: the exit code says so (the job system's).
    closeProgram(program, frame, 1);
}

// A render that the command line starts in the window (/RENDERAS without
// /NOWINDOW) stops on Escape as well, and the program stays.
TEST(DISABLED_ProgramRenderAs, EscapeStopsTheCommandLinesRenderInTheWindow)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* render = getenv("TALUN_RENDER");
    ASSERT_TRUE(project && render);
    Program program(std::string("\"/OPEN:") + project + "\" \"/RENDERAS:" + render + "\"");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND bar = statusBarOf(frame);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(dialogtest::waitFor([&] { return progressShown(bar); }, 30000)) << "the render's progress shows";
    Sleep(300);
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_ESCAPE});
    expectStopped(program, bar, "Escape on the command line's render");
    EXPECT_EQ(program.waitForExit(0), (DWORD)STILL_ACTIVE) << "the program stays after the cancel";
    EXPECT_TRUE(readWholeText(render) == getenv("TALUN_KEPT")) << "the file is left as it was";
    // The command line's job was cancelled: the exit code says so.
    closeProgram(program, frame, 1);
}
