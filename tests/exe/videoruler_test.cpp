// The Windows half of interop/videoruler_test.py: talun.exe opens the
// script's project with a video file beside it on the command line (its
// video goes on the video ruler), pictures the Tracks window, then drags
// the ruler event's right edge where the script says and saves with
// Ctrl+S, twice (a copy of the first save kept), and closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

TEST(DISABLED_ProgramRuler, TrimsTheRulerEvent)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* clip = getenv("TALUN_CLIP");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(clip, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\" \"" + clip + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRulerLane(program, &frame, &tracks));
    for (const char* step : {"drag1.txt", "drag2.txt"}) {
        const std::string script = waitForScript(step);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(4, sscanf(script.c_str(), "drag %d %d %d %d", &x0, &y0, &x1, &y1)) << step;
        SetForegroundWindow(frame);
        dragFromTo(tracks, POINT{x0, y0}, POINT{x1, y1});
        Sleep(700);
        guitest::typeKeys({VK_CONTROL, 'S'});
        Sleep(2000);
        EXPECT_TRUE(pictureSettles(tracks));
        const std::string copy = std::string(step).substr(0, 5) + ".tal";
        EXPECT_TRUE(CopyFileA(project, outPath(copy.c_str()).c_str(), FALSE)) << copy;
        ASSERT_TRUE(writePicture(tracks, (std::string(step).substr(0, 5) + ".pic").c_str()));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
