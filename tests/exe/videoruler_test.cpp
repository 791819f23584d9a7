// The Windows half of interop/videoruler_test.py: talun.exe opens the
// script's project with a video file beside it on the command line (its
// video goes on the video ruler), pictures the Tracks window, then works
// the lane as each of the script's steps says and saves with Ctrl+S after
// each (a copy of every save kept), and closes.  A step is one line:
//   drag x0 y0 x1 y1        a left-button drag
//   shiftdrag x0 y0 x1 y1   the same with Shift held
//   menu x y KEY            a right click, then KEY typed in the menu
//   undo                    Ctrl+Z
//   redo                    Ctrl+Shift+Z
//   open                    Ctrl+O, the video file's name typed into the
//                           Open dialog
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

void holdShift(bool down)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    in.ki.wScan = (WORD)MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(INPUT));
    Sleep(100);
}

void runStep(const Program& program, HWND frame, HWND tracks, const char* clip, const std::string& script,
             const char* step)
{
    char verb[16] = "";
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char key = 0;
    ASSERT_EQ(1, sscanf(script.c_str(), "%15s", verb)) << step;
    const std::string v = verb;
    if (v == "drag" || v == "shiftdrag") {
        ASSERT_EQ(4, sscanf(script.c_str(), "%*s %d %d %d %d", &x0, &y0, &x1, &y1)) << step;
        if (v == "shiftdrag")
            holdShift(true);
        dragFromTo(tracks, POINT{x0, y0}, POINT{x1, y1});
        if (v == "shiftdrag")
            holdShift(false);
    } else if (v == "menu") {
        ASSERT_EQ(3, sscanf(script.c_str(), "%*s %d %d %c", &x0, &y0, &key)) << step;
        rightClickAt(tracks, POINT{x0, y0});
        Sleep(800);
        guitest::typeKeys({(WORD)key});
    } else if (v == "undo") {
        guitest::typeKeys({VK_CONTROL, 'Z'});
    } else if (v == "redo") {
        guitest::typeKeys({VK_CONTROL, VK_SHIFT, 'Z'});
    } else if (v == "open") {
        ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'O'}, clip)) << step;
    } else {
        FAIL() << "unknown step " << script;
    }
}

}  // namespace

TEST(DISABLED_ProgramRuler, WorksTheRulerEvent)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* clip = getenv("TALUN_CLIP");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(clip, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\" \"" + clip + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRulerLane(program, &frame, &tracks));
    for (int n = 1;; ++n) {
        const std::string step = "step" + std::to_string(n);
        const std::string script = waitForScript((step + ".txt").c_str());
        if (script.rfind("done", 0) == 0)
            break;
        SetForegroundWindow(frame);
        ASSERT_NO_FATAL_FAILURE(runStep(program, frame, tracks, clip, script, step.c_str()));
        Sleep(700);
        guitest::typeKeys({VK_CONTROL, 'S'});
        Sleep(2000);
        EXPECT_TRUE(pictureSettles(tracks));
        EXPECT_TRUE(CopyFileA(project, outPath((step + ".tal").c_str()).c_str(), FALSE)) << step;
        ASSERT_TRUE(writePicture(tracks, (step + ".pic").c_str()));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
